#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// Flags of a water file polygon.
constexpr int32_t kWaterFileVisible = 1;
constexpr int32_t kWaterFileShallow = 2;

// One corner as the water file gives it.
struct WaterCorner {
    float x = 0, y = 0, height = 0;
    float flowX = 0, flowY = 0;
    float bigWaves = 0, smallWaves = 0;
};

// The water file's text: a "processed" line, then one line per polygon (seven values per corner, comma separated,
// then the flags unless left out) and any raw lines, in the order added.
class WaterFileWriter {
public:
    // flags < 0: the line has no flags value.
    WaterFileWriter& Quad(const std::array<WaterCorner, 4>& corners, int32_t flags = kWaterFileVisible);
    WaterFileWriter& Triangle(const std::array<WaterCorner, 3>& corners, int32_t flags = kWaterFileVisible);
    // A flat axis-aligned rectangle from (x0, y0) to (x1, y1).
    WaterFileWriter& Rectangle(float x0, float y0, float x1, float y1, float height, int32_t flags = kWaterFileVisible,
                               float bigWaves = 0, float smallWaves = 0);
    WaterFileWriter& Line(const std::string& text);
    std::string Text() const;

private:
    std::vector<std::string> m_lines;
};

// The water tables set directly: one flat rectangle at `level` over the whole grid, without waves.
void SetFlatWater(float level);
// No water inside the grid (the open sea beyond it stays).
void ClearWater();

} // namespace testkit
