/*
 * Produces water file text from polygons and raw lines, and can also fill the game's water tables
 * without a file. The writer's adding methods each append one line and return the writer, so calls
 * can be chained; Text joins what has been gathered and can be called repeatedly. SetFlatWater and
 * ClearWater bypass the writer and change the shared tables, which keep the result until they are
 * changed again.
 */
#include "testkit/WaterFileWriter.h"

#include <cstdio>

#include "Code/worldfx/WaterSurface.h"

namespace testkit {

namespace {

std::string CornerText(const WaterCorner& c)
{
    char buffer[256];
    // %g keeps six significant digits, so 1234.567 is written as 1234.57.
    std::snprintf(buffer, sizeof(buffer), "%g, %g, %g, %g, %g, %g, %g", static_cast<double>(c.x),
                  static_cast<double>(c.y), static_cast<double>(c.height), static_cast<double>(c.flowX),
                  static_cast<double>(c.flowY), static_cast<double>(c.bigWaves), static_cast<double>(c.smallWaves));
    return buffer;
}

template <size_t N>
std::string PolygonLine(const std::array<WaterCorner, N>& corners, int32_t flags)
{
    std::string line;
    for (size_t i = 0; i < N; i++)
        line += (i ? ", " : "") + CornerText(corners[i]);
    // Zero is a real flags value and is written; only a negative one is left out. A quad thus has
    // 28 values, or 29 with flags.
    if (flags >= 0)
        line += ", " + std::to_string(flags);
    return line;
}

} // namespace

WaterFileWriter& WaterFileWriter::Quad(const std::array<WaterCorner, 4>& corners, int32_t flags)
{
    m_lines.push_back(PolygonLine(corners, flags));
    return *this;
}

WaterFileWriter& WaterFileWriter::Triangle(const std::array<WaterCorner, 3>& corners, int32_t flags)
{
    m_lines.push_back(PolygonLine(corners, flags));
    return *this;
}

WaterFileWriter& WaterFileWriter::Rectangle(float x0, float y0, float x1, float y1, float height, int32_t flags,
                                            float bigWaves, float smallWaves)
{
    auto corner = [&](float x, float y) { return WaterCorner{x, y, height, 0, 0, bigWaves, smallWaves}; };
    // The corners go row by row, not around the edge: both at y0 first, then both at y1.
    return Quad({corner(x0, y0), corner(x1, y0), corner(x0, y1), corner(x1, y1)}, flags);
}

WaterFileWriter& WaterFileWriter::Line(const std::string& text)
{
    m_lines.push_back(text);
    return *this;
}

std::string WaterFileWriter::Text() const
{
    std::string text = "processed\n";
    for (const std::string& line : m_lines)
        text += line + "\n";
    return text;
}

void SetFlatWater(float level)
{
    // Old water goes first so that the new quad is the only one added, and the cell lists are
    // built once it is in.
    CWaterSurface::Clear();
    auto corner = [&](float x, float y) { return CWaterFileVertex{x, y, level, 0, 0, 0, 0}; };
    // Puts the corners one unit inside the world edge on every side.
    const float e = CWaterSurface::kWorldEdge - 1.0f;
    const CWaterFileVertex corners[4] = {corner(-e, -e), corner(e, -e), corner(-e, e), corner(e, e)};
    CWaterSurface::AddQuad(corners, kWaterFileVisible);
    CWaterSurface::BuildCellLists();
}

void ClearWater() { CWaterSurface::Clear(); }

} // namespace testkit
