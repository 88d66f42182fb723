/*
 * Holds the world's water as quads and right triangles over a square grid, answers height, depth
 * and crossing queries, and draws the water, the sea bed and boat wakes. Load must come first: it
 * parses the file, shares vertices between polygons and lists the polygons touching each grid
 * cell. Height queries look up the point's cell, interpolate across the polygon found and may add
 * waves driven by the game clock. Update flags the polygons in view and lists the outer cells;
 * Render draws from both, cutting surfaces at a square around the camera so that waves are
 * modelled near it and flat pieces serve beyond.
 */
#include "Code/worldfx/WaterSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/DataFileLoader.h"
#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/SineTable.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/render/EmuState.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/BoatEntity.h"
#include "Code/worldfx/ConvexGridScan.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/RenderScratchBuffer.h"
#include "Code/worldfx/WeatherSystem.h"
#include "OS/OsLog.h"

namespace {

constexpr float kWaterTwoPi = 6.2831853f;
constexpr float kWaterPi = 3.14159265f;
// Rows for the two axes, picked by WaterAmpIndex and multiplied together, so that neighbouring
// wave crests differ in height. The product lies between 0.73 * 0.7 = 0.511 and 1.0.
constexpr float kWaterAmpX[8] = {1.0f, 0.85f, 0.73f, 0.77f, 0.75f, 0.8f, 0.73f, 0.8f};
constexpr float kWaterAmpY[8] = {0.75f, 0.9f, 0.95f, 0.82f, 0.7f, 0.75f, 0.9f, 1.0f};

// Grid index of a coordinate, -1 outside.
int32_t WaterCellIndex(float v)
{
    // The middle of the world is the border between cells 5 and 6, hence the offset of 6: a
    // coordinate of 1.5 cells gives 7.5 and so cell 7, and -0.5 cells gives cell 5.
    const float c = std::floor(v / CWaterSurface::kCellSize + 6.0f);
    // Written as a negated test so that a NaN also yields -1 and does not reach the integer cast.
    if (!(c >= 0.0f && c < static_cast<float>(CWaterSurface::kGridSize)))
        return -1;
    return static_cast<int32_t>(c);
}

// Cell coordinate truncated toward zero, kept within a range an int holds.
int32_t WaterCellTruncated(float v)
{
    // Below the low edge this differs from WaterCellIndex: -0.5 becomes 0 here, where a floor
    // gives -1, so a point less than one cell beyond that edge counts as cell 0. A NaN would pass
    // through the clamp, which is why FindSeaCrossing rejects non-finite points first.
    return static_cast<int32_t>(std::clamp(v / CWaterSurface::kCellSize + 6.0f, -100000.0f, 100000.0f));
}

// Converts radians to steps of 1/256 turn, the unit of the sine table: 1.0 gives 40.74 and so step
// 40. The angle must not be negative, because a negative float has no defined cast to unsigned;
// the wave formula keeps to this by using |X|, |Y| and phases that start at zero. Callers mask the
// result to the table's range.
uint32_t WaterSineStep(float angle)
{
    float step = angle * 256.0f / kWaterTwoPi;
    // A point beyond the float range (infinite or not a number) takes the table's first step.
    if (!std::isfinite(step))
        return 0;
    // A step of 2^32 or more would not fit the cast. Dropping whole turns of 256 steps leaves the
    // sine as it was.
    if (!(step < 4294967296.0f))
        step = std::fmod(step, 256.0f);
    return static_cast<uint32_t>(step);
}

float WaterSine(float angle) { return SineTable[WaterSineStep(angle) & 255u]; }
// A quarter turn is 64 of the 256 steps, so the cosine is the sine read 64 entries further on. The
// mask wraps the sum: step 200 reads entry 8.
float WaterCosine(float angle) { return SineTable[(WaterSineStep(angle) + 64u) & 255u]; }

// Amplitude row of a lattice coordinate: (|X| / 2) mod 8.
int32_t WaterAmpIndex(float a)
{
    // The argument must not be negative, since fmod would then give a negative index;
    // WaterLatticeValue passes absolute values. A coordinate of 5 gives row 2, and 16 is back at
    // row 0.
    if (!std::isfinite(a))
        return 0;
    return static_cast<int32_t>(std::fmod(std::floor(a / 2.0f), 8.0f));
}

// Packs a flow speed into a signed byte in 1/64 units, which UpdateNearestWater divides out again:
// 0.5 is stored as 32. The byte covers -2 up to just under 2. A NaN or a value too large for an
// int becomes 0.
int8_t WaterFlowByte(float value)
{
    const float scaled = std::trunc(value * 64.0f);
    if (!(std::fabs(scaled) < 2147483648.0f))
        return 0;
    return static_cast<int8_t>(static_cast<int32_t>(scaled));
}

// Stored vertices have whole-unit coordinates: the fraction is cut toward zero, so 12.7 becomes 12
// and -12.7 becomes -12. Clamping to the world edge comes first so that the cast stays in range.
int16_t WaterCoordinate(float v)
{
    return static_cast<int16_t>(std::clamp(v, -CWaterSurface::kWorldEdge, CWaterSurface::kWorldEdge));
}

// Needed because the %f conversion of sscanf accepts words such as "inf" and "nan", which would
// otherwise end up in vertex heights and wave factors.
bool WaterAllFinite(const float* values, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// Gives the three wave trains their phase in radians, from 0 up to a full turn, with periods of 5,
// 3.5 and 3 seconds. At t = 1250 ms they are 1.571, 2.244 and 2.618. The remainder is taken on
// integers, so precision does not fade as the clock grows.
void WaterPhases(float* G, float* H, float* P)
{
    // Unsigned subtraction stays correct when the millisecond clock wraps past its origin.
    const uint32_t t = CFrameClock::gameTimeMs - CWaterSurface::waveClockOrigin;
    *G = static_cast<float>(t % 5000u) * kWaterTwoPi / 5000.0f;
    *H = static_cast<float>(t % 3500u) * kWaterTwoPi / 3500.0f;
    *P = static_cast<float>(t % 3000u) * kWaterTwoPi / 3000.0f;
}

// The wave value of a lattice point; with `slope`, the normal's slope term there.
float WaterLatticeValue(float X, float Y, float c, float d, float G, float H, float P, float W, float* slope)
{
    // Absolute values mirror the waves about both axes and keep the angles and table rows from
    // going negative.
    const float ax = std::fabs(X), ay = std::fabs(Y);
    // The row changes at each 2-unit step, so the amplitude jumps there. Callers that need a
    // smooth surface take values at even coordinates and interpolate between them, as AddWaves
    // does.
    const float e = W * kWaterAmpX[WaterAmpIndex(ax)] * kWaterAmpY[WaterAmpIndex(ay)];
    // Three trains are summed: a long diagonal one repeating after 64 units along either axis, one
    // repeating after 26 units in x and 52 in y, and one along y repeating after 20 units. The
    // big-wave factor c scales the first, the small-wave factor d the other two.
    const float a1 = ax * kWaterPi / 32.0f + ay * kWaterPi / 32.0f + G;
    const float a2 = ax * kWaterTwoPi / 26.0f + ay * kWaterTwoPi / 52.0f + H;
    const float a3 = ay * kWaterPi / 10.0f + P;
    // WaveVertex asks for this term to light the surface; AddWaves passes null and derives its
    // normal from neighbouring lattice values instead.
    if (slope)
        *slope = -2.0f * c * e * (kWaterPi / 32.0f) * WaterCosine(a1) +
                 d * e * (kWaterTwoPi / 26.0f) * WaterCosine(a2) +
                 0.5f * d * e * (kWaterPi / 10.0f) * WaterCosine(a3);
    return e * (2.0f * c * WaterSine(a1) + d * WaterSine(a2) + 0.5f * d * WaterSine(a3));
}

void WaterNoteTooBig()
{
    // Logs once per load however many polygons are dropped, because the flag stays set until Clear
    // resets it.
    if (!CWaterSurface::fileTooBig)
        OsLogString("water file too big: the rest of it is left out");
    CWaterSurface::fileTooBig = true;
}

// Depth window of a polygon with surface H for a point at z.
bool WaterInDepthWindow(uint8_t flags, float H, float z)
{
    // With a surface at 0, a point at -6 is inside for either kind of polygon, one at -7 only if
    // the polygon is not shallow, and one at 21 for neither. This lets water bodies lie above one
    // another and still be told apart by z.
    if (z < H - 6.0f)
        return (flags & WATERPOLY_SHALLOW) == 0;
    return z <= H + 20.0f;
}

void WaterStore(float* out, float value)
{
    // Output pointers of the queries are optional; null means the caller does not want that value.
    if (out)
        *out = value;
}

SgTexture* WaterReadTexture(SgTexture* current, const char* name)
{
    // Keeps a texture that is already held, so that running Load again neither reads it twice nor
    // loses the first one.
    return current ? current : SgTextureRead(name, nullptr);
}

void WaterDestroyTexture(SgTexture*& texture)
{
    if (texture)
        SgTextureDestroy(texture);
    // Nulling the pointer lets a later Load read the texture afresh and makes a second Shutdown do
    // nothing.
    texture = nullptr;
}

} // namespace

// Empties the water data but leaves the textures alone. The arrays keep their old contents, which
// the zeroed counts put out of reach; the cells have to be zeroed themselves, as AddToCell takes
// any non-zero value for an occupied cell.
void CWaterSurface::Clear()
{
    vertexCount = quadCount = triangleCount = listEntryCount = 0;
    fileTooBig = false;
    std::fill(std::begin(cells), std::end(cells), uint16_t{0});
}

// Replaces all water data with that of the file selected by waterFileIndex, then fetches the
// textures still lacking. A missing file is logged and leaves the grid empty, so queries inside it
// find no water while the open sea beyond it remains.
void CWaterSurface::Load()
{
    Clear();
    const char* name = waterFileIndex == 1 ? "DATA\\water1.dat" : "DATA\\water.dat";
    OsFile* file = CFileAccess::Open(name, "rb");
    if (!file)
        CDataNeeds::LogMissing(name);
    if (file) {
        while (const char* line = CDataFileLoader::NextCleanLine(file)) {
            if (line[0] == '\0' || line[0] == '*' || line[0] == ';' || line[0] == 'p')
                continue;
            // Each corner takes seven numbers: x, y, two for flow, height, big waves and small
            // waves, in the order of CWaterFileVertex's initialiser. A quad therefore has 28 and a
            // triangle 21, each with an optional integer of flags after them.
            float v[28] = {};
            int32_t flags = 1;
            // The quad format has to be tried first, because the first 21 numbers of a quad line
            // would also satisfy the triangle scan.
            const int32_t quadWithFlags = std::sscanf(
                line, "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %d", &v[0],
                &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13],
                &v[14], &v[15], &v[16], &v[17], &v[18], &v[19], &v[20], &v[21], &v[22], &v[23], &v[24], &v[25],
                &v[26], &v[27], &flags);
            if (quadWithFlags == 29 || quadWithFlags == 28) {
                // Without a flags column the polygon counts as visible and not shallow, which is
                // what 1 means to AddQuad.
                if (quadWithFlags == 28)
                    flags = 1;
                if (!WaterAllFinite(v, 28))
                    continue;
                CWaterFileVertex corners[4];
                for (int32_t i = 0; i < 4; i++)
                    corners[i] = {v[i * 7], v[i * 7 + 1], v[i * 7 + 2], v[i * 7 + 3],
                                  v[i * 7 + 4], v[i * 7 + 5], v[i * 7 + 6]};
                AddQuad(corners, flags);
                continue;
            }
            flags = 1;
            const int32_t triangle = std::sscanf(
                line, "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %d", &v[0], &v[1], &v[2], &v[3],
                &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16],
                &v[17], &v[18], &v[19], &v[20], &flags);
            // A line short of a whole triangle is no polygon.
            if (triangle < 21 || !WaterAllFinite(v, 21))
                continue;
            if (triangle == 21)
                flags = 1;
            CWaterFileVertex corners[3];
            for (int32_t i = 0; i < 3; i++)
                corners[i] = {v[i * 7], v[i * 7 + 1], v[i * 7 + 2], v[i * 7 + 3], v[i * 7 + 4], v[i * 7 + 5],
                              v[i * 7 + 6]};
            AddTriangle(corners, flags);
        }
        CFileAccess::Close(file);
    }
    // Runs after the whole file is read, since the cell entries refer to polygons by index and
    // each cell's list must be written in one go.
    BuildCellLists();

    // Without a texture pool the water data is still usable for queries; only the textures are
    // skipped.
    if (!CTextureDictPool::IsCreated())
        return;
    // The current dictionary is shared state, so it is saved here and restored by PopCurrent once
    // the three reads are done.
    CTextureDictPool::PushCurrent();
    CTextureDictPool::SetCurrent(CTextureDictPool::FindSlot("particle"), nullptr);
    waterTexture = WaterReadTexture(waterTexture, "waterclear256");
    seaBedTexture = WaterReadTexture(seaBedTexture, "seabd32");
    wakeTexture = WaterReadTexture(wakeTexture, "waterwake");
    CTextureDictPool::PopCurrent();
}

void CWaterSurface::Shutdown()
{
    WaterDestroyTexture(waterTexture);
    WaterDestroyTexture(seaBedTexture);
    WaterDestroyTexture(wakeTexture);
}

namespace {

// Converts a file corner to its stored form. AddVertex and WaterNewVertices both go through it, so
// counting and storing agree on which corners are the same.
CWaterVertex WaterStoredVertex(const CWaterFileVertex& vertex)
{
    CWaterVertex v{};
    v.x = WaterCoordinate(vertex.x);
    v.y = WaterCoordinate(vertex.y);
    const float edge = CWaterSurface::kWorldEdge;
    // A corner on or beyond the world edge gets the values of the open sea, height 0, big waves 1
    // and no small waves, so that the grid's water joins the sea drawn outside it without a step.
    // The test uses the file's coordinates, which may lie past the clamped ones.
    if (vertex.x <= -edge || vertex.x >= edge || vertex.y <= -edge || vertex.y >= edge) {
        v.height = 0.0f;
        v.bigWaves = 1.0f;
        v.smallWaves = 0.0f;
        v.flowX = v.flowY = 0;
    } else {
        v.height = vertex.height;
        v.bigWaves = vertex.bigWaves;
        v.smallWaves = vertex.smallWaves;
        v.flowX = WaterFlowByte(vertex.flowX);
        v.flowY = WaterFlowByte(vertex.flowY);
    }
    return v;
}

// Vertices are shared when position and height agree. Wave factors and flow are not compared, so
// the first vertex stored at a point decides them for each polygon that uses it later.
int32_t WaterFindVertex(const CWaterVertex& v)
{
    for (int32_t i = 0; i < CWaterSurface::vertexCount; i++) {
        const CWaterVertex& o = CWaterSurface::vertices[i];
        if (o.x == v.x && o.y == v.y && o.height == v.height)
            return i;
    }
    return -1;
}

// Vertices a polygon would add to the table.
template <size_t N>
int32_t WaterNewVertices(const CWaterFileVertex (&corners)[N])
{
    // Lets AddQuad and AddTriangle check for room before storing anything, so that a polygon is
    // taken whole or not at all. A quad sharing two corners with a stored neighbour counts 2.
    int32_t count = 0;
    for (size_t i = 0; i < N; i++) {
        const CWaterVertex v = WaterStoredVertex(corners[i]);
        bool earlier = false;
        // Corners of the same polygon can coincide after truncation; such a pair takes one slot
        // and must be counted once.
        for (size_t k = 0; k < i; k++) {
            const CWaterVertex o = WaterStoredVertex(corners[k]);
            earlier = earlier || (o.x == v.x && o.y == v.y && o.height == v.height);
        }
        if (!earlier && WaterFindVertex(v) < 0)
            count++;
    }
    return count;
}

} // namespace

// Returns the index of an equal stored vertex, or appends a new one. It gives -1 when the table is
// full, which the polygon functions rule out beforehand by counting their new vertices.
int32_t CWaterSurface::AddVertex(const CWaterFileVertex& vertex)
{
    const CWaterVertex v = WaterStoredVertex(vertex);
    const int32_t found = WaterFindVertex(v);
    if (found >= 0)
        return found;
    if (vertexCount >= kMaxVertices) {
        WaterNoteTooBig();
        return -1;
    }
    vertices[vertexCount] = v;
    return vertexCount++;
}

// Stores a file quad with its corners in a fixed layout that sampling and drawing depend on: 0 is
// low x and low y, 1 high x and low y, 2 low x and high y, 3 high x and high y. A quad that is not
// such a rectangle is left out without a message.
void CWaterSurface::AddQuad(const CWaterFileVertex (&corners)[4], int32_t fileFlags)
{
    // Corners by y, then x: the two lowest become 0 and 1, the other two 2 and 3.
    int32_t order[4] = {0, 1, 2, 3};
    // File corners (10,20), (0,20), (0,0), (10,0) sort by y into (0,0), (10,0), (10,20), (0,20);
    // the swap of the last pair then puts (0,20) before (10,20).
    std::stable_sort(order, order + 4, [&](int32_t a, int32_t b) { return corners[a].y < corners[b].y; });
    if (corners[order[1]].x < corners[order[0]].x)
        std::swap(order[0], order[1]);
    if (corners[order[3]].x < corners[order[2]].x)
        std::swap(order[2], order[3]);
    // Only an axis-aligned rectangle of non-zero width and depth: the queries divide by both.
    int16_t x[4], y[4];
    // Checked on the stored coordinates, not the file's, because clamping and truncation can
    // shrink a thin or outlying quad to zero width.
    for (int32_t i = 0; i < 4; i++) {
        x[i] = WaterCoordinate(corners[order[i]].x);
        y[i] = WaterCoordinate(corners[order[i]].y);
    }
    if (x[0] != x[2] || x[1] != x[3] || y[0] != y[1] || y[2] != y[3] || x[1] <= x[0] || y[2] <= y[0])
        return;
    if (quadCount >= kMaxQuads || vertexCount + WaterNewVertices(corners) > kMaxVertices) {
        WaterNoteTooBig();
        return;
    }
    CWaterQuad& quad = quads[quadCount];
    for (int32_t i = 0; i < 4; i++)
        quad.vertices[i] = static_cast<int16_t>(AddVertex(corners[order[i]]));
    // Bit 0 of the file's flags means visible and is stored inverted; bit 1 means shallow. So 1
    // becomes no flags, 3 shallow and 0 hidden. The draw flag starts out clear.
    quad.flags =
        static_cast<uint8_t>(((fileFlags & 1) ? 0 : WATERPOLY_HIDDEN) | ((fileFlags & 2) ? WATERPOLY_SHALLOW : 0));
    quadCount++;
}

// Stores a right triangle as base left, base right, apex. The base is the edge parallel to the x
// axis and the apex stands over one of its ends, on either side in y, so later code must allow for
// an apex below the base.
void CWaterSurface::AddTriangle(const CWaterFileVertex (&corners)[3], int32_t fileFlags)
{
    // Looks for the two corners with equal y. If corner 0 shares its y with neither of the others,
    // 1 and 2 are assumed to be the base, and the check on stored coordinates below drops the
    // triangle if they are not.
    int32_t a = 1, b = 2, c = 0;
    if (corners[0].y == corners[1].y)
        a = 0, b = 1, c = 2;
    else if (corners[0].y == corners[2].y)
        a = 0, b = 2, c = 1;
    if (corners[b].x < corners[a].x)
        std::swap(a, b);
    // Only half of an axis-aligned rectangle of non-zero size, its third corner above one end of the edge.
    const int16_t x0 = WaterCoordinate(corners[a].x), x1 = WaterCoordinate(corners[b].x);
    const int16_t x2 = WaterCoordinate(corners[c].x);
    const int16_t y0 = WaterCoordinate(corners[a].y), y1 = WaterCoordinate(corners[b].y);
    const int16_t y2 = WaterCoordinate(corners[c].y);
    if (y0 != y1 || x1 <= x0 || y2 == y0 || (x2 != x0 && x2 != x1))
        return;
    if (triangleCount >= kMaxTriangles || vertexCount + WaterNewVertices(corners) > kMaxVertices) {
        WaterNoteTooBig();
        return;
    }
    CWaterTriangle& triangle = triangles[triangleCount];
    triangle.vertices[0] = static_cast<int16_t>(AddVertex(corners[a]));
    triangle.vertices[1] = static_cast<int16_t>(AddVertex(corners[b]));
    triangle.vertices[2] = static_cast<int16_t>(AddVertex(corners[c]));
    triangle.flags =
        static_cast<uint8_t>(((fileFlags & 1) ? 0 : WATERPOLY_HIDDEN) | ((fileFlags & 2) ? WATERPOLY_SHALLOW : 0));
    triangleCount++;
}

// A cell holds 0 when empty, one polygon entry, or a list entry whose low 14 bits are the start of
// a run in listEntries ended by 0. The tag above those bits keeps the entry for polygon 0 distinct
// from an empty cell.
void CWaterSurface::AddToCell(int32_t cell, uint16_t entry)
{
    const uint16_t current = cells[cell];
    if (current == 0) {
        cells[cell] = entry;
        return;
    }
    if ((current & kCellList) != kCellList) {
        // Turning a single entry into a list takes three slots: the old entry, the new one and the
        // end marker. If they do not fit, the cell keeps its first polygon and the new one is left
        // out.
        if (listEntryCount + 3 > kMaxListEntries) {
            WaterNoteTooBig();
            return;
        }
        cells[cell] = static_cast<uint16_t>(kCellList | listEntryCount);
        listEntries[listEntryCount++] = current;
        listEntries[listEntryCount++] = entry;
        listEntries[listEntryCount++] = 0;
        return;
    }
    // The list being extended is the last one: its end marker is the last entry.
    if (listEntryCount + 1 > kMaxListEntries) {
        WaterNoteTooBig();
        return;
    }
    // The end marker is overwritten and a new one appended: A, B, 0 becomes A, B, C, 0. This would
    // corrupt another cell's list if that list came after it, so a cell must be completed before
    // the next is begun.
    listEntries[listEntryCount - 1] = entry;
    listEntries[listEntryCount++] = 0;
}

// Completes one cell at a time, as AddToCell requires. Within a cell quads are entered before
// triangles, and since queries stop at the first match, a quad wins where both would fit.
void CWaterSurface::BuildCellLists()
{
    for (int32_t i = 0; i < kGridSize; i++) {
        for (int32_t j = 0; j < kGridSize; j++) {
            const float minX = static_cast<float>(i) * kCellSize - kWorldEdge, maxX = minX + kCellSize;
            const float minY = static_cast<float>(j) * kCellSize - kWorldEdge, maxY = minY + kCellSize;
            const int32_t cell = i * kGridSize + j;
            for (int32_t q = 0; q < quadCount; q++) {
                const CWaterVertex& c0 = vertices[quads[q].vertices[0]];
                const CWaterVertex& c3 = vertices[quads[q].vertices[3]];
                // Corners 0 and 3 are the low and high corners of the rectangle. The strict
                // comparisons leave out a polygon that merely touches the cell's border.
                if (c0.x < maxX && c3.x > minX && c0.y < maxY && c3.y > minY)
                    AddToCell(cell, static_cast<uint16_t>(kCellQuad | q));
            }
            for (int32_t t = 0; t < triangleCount; t++) {
                const CWaterVertex& c0 = vertices[triangles[t].vertices[0]];
                const CWaterVertex& c1 = vertices[triangles[t].vertices[1]];
                const CWaterVertex& c2 = vertices[triangles[t].vertices[2]];
                // The apex may lie below the base, so the y range has to be sorted first.
                const float lowY = std::min<float>(c0.y, c2.y), highY = std::max<float>(c0.y, c2.y);
                if (c0.x < maxX && c1.x > minX && lowY < maxY && highY > minY)
                    AddToCell(cell, static_cast<uint16_t>(kCellTriangle | t));
            }
        }
    }
}

// Interpolates the quad's values at a point and tells whether the point is in its footprint and
// depth window. The outputs are already written when the depth test fails, so they mean something
// to the caller only when the result is true.
bool CWaterSurface::SampleQuad(const CWaterQuad& quad, float x, float y, float z, float* height, float* bigWaves,
                               float* smallWaves)
{
    const CWaterVertex* c[4];
    for (int32_t i = 0; i < 4; i++)
        c[i] = &vertices[quad.vertices[i]];
    if (x < c[0]->x || x > c[1]->x || y < c[0]->y || y > c[2]->y)
        return false;
    // Neither division can be by zero, because AddQuad refuses rectangles without width or depth.
    const float u = (x - c[0]->x) / static_cast<float>(c[1]->x - c[0]->x);
    const float v = (y - c[0]->y) / static_cast<float>(c[2]->y - c[0]->y);
    auto value = [&](float CWaterVertex::*field) {
        // The rectangle is split along the diagonal from corner 1 to corner 2, as the drawn
        // triangles are. With corner heights 0, 4, 8, 4, the point u = v = 0.25 gives 0 + 0.25 * 4
        // + 0.25 * 8 = 3, while u = 0.75, v = 0.5 starts from corner 3 and gives 4 + 0.25 * 4 + 0
        // = 5.
        if (u + v <= 1.0f)
            return c[0]->*field + u * (c[1]->*field - c[0]->*field) + v * (c[2]->*field - c[0]->*field);
        return c[3]->*field + (1.0f - u) * (c[2]->*field - c[3]->*field) + (1.0f - v) * (c[1]->*field - c[3]->*field);
    };
    const float H = value(&CWaterVertex::height);
    WaterStore(height, H);
    WaterStore(bigWaves, value(&CWaterVertex::bigWaves));
    WaterStore(smallWaves, value(&CWaterVertex::smallWaves));
    return WaterInDepthWindow(quad.flags, H, z);
}

// Does for a triangle what SampleQuad does for a quad, including writing the outputs before the
// depth test. The bounding rectangle is checked first, then the slanted edge.
bool CWaterSurface::SampleTriangle(const CWaterTriangle& triangle, float x, float y, float z, float* height,
                                   float* bigWaves, float* smallWaves)
{
    const CWaterVertex& c0 = vertices[triangle.vertices[0]];
    const CWaterVertex& c1 = vertices[triangle.vertices[1]];
    const CWaterVertex& c2 = vertices[triangle.vertices[2]];
    if (x < c0.x || x > c1.x || y < std::min(c0.y, c2.y) || y > std::max(c0.y, c2.y))
        return false;
    const float u = (x - c0.x) / static_cast<float>(c1.x - c0.x);
    // Runs from 0 at the base to 1 at the apex whichever side the apex is on, as numerator and
    // divisor change sign together.
    const float v = (y - c0.y) / static_cast<float>(c2.y - c0.y);
    float H, big, small;
    if (c2.x == c0.x) {
        // With the apex over the left end the slanted edge is u + v = 1, and the point must lie on
        // the near side of it.
        if (u + v > 1.0f)
            return false;
        H = c0.height + u * (c1.height - c0.height) + v * (c2.height - c0.height);
        big = c0.bigWaves + u * (c1.bigWaves - c0.bigWaves) + v * (c2.bigWaves - c0.bigWaves);
        small = c0.smallWaves + u * (c1.smallWaves - c0.smallWaves) + v * (c2.smallWaves - c0.smallWaves);
    } else if (c2.x == c1.x) {
        // With the apex over the right end the slanted edge is v = u: u = 0.75, v = 0.5 is inside,
        // u = 0.25, v = 0.5 is not. Interpolation then starts from the right base corner, where
        // the right angle is.
        if (v > u)
            return false;
        H = c1.height + (1.0f - u) * (c0.height - c1.height) + v * (c2.height - c1.height);
        big = c1.bigWaves + (1.0f - u) * (c0.bigWaves - c1.bigWaves) + v * (c2.bigWaves - c1.bigWaves);
        small = c1.smallWaves + (1.0f - u) * (c0.smallWaves - c1.smallWaves) + v * (c2.smallWaves - c1.smallWaves);
    } else {
        return false;
    }
    WaterStore(height, H);
    WaterStore(bigWaves, big);
    WaterStore(smallWaves, small);
    return WaterInDepthWindow(triangle.flags, H, z);
}

// Finds the still water at a point, before waves. The first polygon in the cell that accepts x, y
// and z ends the search. Outputs count only on true, as a rejected polygon may have written its
// own values.
bool CWaterSurface::SampleBaseHeight(float x, float y, float z, float* height, float* bigWaves, float* smallWaves)
{
    const int32_t i = WaterCellIndex(x), j = WaterCellIndex(y);
    // Outside the grid lies open sea at height 0 with full big waves. It is reported for any z,
    // without a depth window.
    if (i < 0 || j < 0) {
        WaterStore(height, 0.0f);
        WaterStore(bigWaves, 1.0f);
        WaterStore(smallWaves, 0.0f);
        return true;
    }
    auto test = [&](uint16_t entry) {
        const uint16_t index = entry & 0x3FFF;
        if ((entry & kCellList) == kCellQuad)
            return SampleQuad(quads[index], x, y, z, height, bigWaves, smallWaves);
        return SampleTriangle(triangles[index], x, y, z, height, bigWaves, smallWaves);
    };
    const uint16_t entry = cells[i * kGridSize + j];
    if (entry == 0)
        return false;
    if ((entry & kCellList) != kCellList)
        return test(entry);
    // The run ends at its 0 marker; the count is a second bound that keeps the loop within the
    // filled part of the table.
    for (int32_t k = entry & 0x3FFF; k < listEntryCount && listEntries[k] != 0; k++)
        if (test(listEntries[k]))
            return true;
    return false;
}

// Gives the wave height to add to the still level at any point, and optionally the unit normal.
// Waves are evaluated at the even coordinates around the point and interpolated over a triangle,
// which matches the 2-unit mesh drawn near the camera. The normal reflects the waves alone, not a
// slope in the still surface.
float CWaterSurface::AddWaves(float x, float y, float c, float d, CVec3* normal)
{
    const float W = CWeatherSystem::waveScale;
    float G, H, P;
    WaterPhases(&G, &H, &P);
    auto w = [&](float X, float Y) { return WaterLatticeValue(X, Y, c, d, G, H, P, W, nullptr); };
    // For x = 5 the lattice square runs from 4 to 6 with fx = 0.5. The floor keeps this right for
    // negative values: x = -1 gives -2 to 0, again with 0.5.
    const float fx0 = std::floor(x / 2.0f), fy0 = std::floor(y / 2.0f);
    const float X0 = 2.0f * fx0, Y0 = 2.0f * fy0, X1 = X0 + 2.0f, Y1 = Y0 + 2.0f;
    const float fx = x / 2.0f - fx0, fy = y / 2.0f - fy0;
    const float w10 = w(X1, Y0), w01 = w(X0, Y1);
    float added;
    CVec3 n;
    // Chooses the half of the square, split along the same diagonal as the mesh, so that the value
    // is continuous across it. The fourth corner is evaluated only in the half that needs it.
    if (fx + fy < 1.0f) {
        const float w00 = w(X0, Y0);
        added = w00 + fx * (w10 - w00) + fy * (w01 - w00);
        n = CVec3::Cross(CVec3(2.0f, 0.0f, w10 - w00), CVec3(0.0f, 2.0f, w01 - w00));
    } else {
        const float w11 = w(X1, Y1);
        added = w11 + (1.0f - fx) * (w01 - w11) + (1.0f - fy) * (w10 - w11);
        // Both edge vectors are reversed here, so their cross product still has z = (-2) * (-2) =
        // 4 and the normal points up, as in the other half.
        n = CVec3::Cross(CVec3(-2.0f, 0.0f, w01 - w11), CVec3(0.0f, -2.0f, w10 - w11));
    }
    if (normal) {
        n.MakeUnit();
        *normal = n;
    }
    return added;
}

// Gives the water height including waves. When no polygon matches, the height is left untouched;
// when the point is too deep, it is set to 0. The normal is written on success alone.
bool CWaterSurface::SampleHeight(float x, float y, float z, float* height, uint32_t flags, CVec3* normal)
{
    float H = 0.0f, big = 0.0f, small = 0.0f;
    if (!SampleBaseHeight(x, y, z, &H, &big, &small))
        return false;
    // Without kAnyDepth the point may be at most 3 units below the still level: with water at 10,
    // z = 7 passes and z = 6.9 fails. The waves do not enter into this test.
    if (!(flags & kAnyDepth) && H - z > 3.0f) {
        WaterStore(height, 0.0f);
        return false;
    }
    WaterStore(height, H + AddWaves(x, y, big, small, normal));
    return true;
}

// Measures from the still water level down to the ground, without waves. Returns false, with
// nothing written, where there is no water.
bool CWaterSurface::GetDepth(const CVec3& point, float* depth, float* waterLevel, float* groundZ)
{
    float level = 0.0f;
    if (!SampleBaseHeight(point.x, point.y, point.z, &level))
        return false;
    CCollisionContact contact{};
    CWorldEntity* entity = nullptr;
    // Stands in for the ground when the trace finds none, so a sea at level 0 then reports a depth
    // of 100.
    float ground = -100.0f;
    if (CWorldGrid::TraceVertical(CVec3(point.x, point.y, point.z + 30.0f), contact, entity, true, false, false, false,
                                  true, -30.0f))
        ground = contact.point.z;
    WaterStore(depth, level - ground);
    WaterStore(waterLevel, level);
    WaterStore(groundZ, ground);
    return true;
}

// Finds where a segment passes through the sea surface at height 0. The crossing is computed
// first, then accepted if it lies over open sea or over a quad in the grid. The out point is
// written as soon as it is known, so it may hold a value even when the result is false.
bool CWaterSurface::FindSeaCrossing(CVec3* out, const CVec3& start, const CVec3& end)
{
    if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(start.z) || !std::isfinite(end.x) ||
        !std::isfinite(end.y) || !std::isfinite(end.z))
        return false;
    // Only a segment crossing height 0 meets the sea; every cell visited then gives the crossing point.
    if (!(start.z * end.z < 0.0f))
        return false;
    const CVec3 C =
        start + (end - start) * (std::fabs(start.z) / (std::max(start.z, end.z) - std::min(start.z, end.z)));
    // The range of cells covers the segment's bounding rectangle. Sorting the ends first makes the
    // direction of travel irrelevant.
    const int32_t i0 = WaterCellTruncated(std::min(start.x, end.x)), i1 = WaterCellTruncated(std::max(start.x, end.x));
    const int32_t j0 = WaterCellTruncated(std::min(start.y, end.y)), j1 = WaterCellTruncated(std::max(start.y, end.y));
    if (out)
        *out = C;
    // Outside the grid: the open sea, found in the cell holding the crossing.
    const int32_t ci = WaterCellTruncated(C.x), cj = WaterCellTruncated(C.y);
    if ((ci < 0 || ci >= kGridSize || cj < 0 || cj >= kGridSize) && ci >= i0 && ci <= i1 && cj >= j0 && cj <= j1)
        return true;
    // Inside: the quads (not the triangles) of the cells visited.
    auto inQuad = [&](uint16_t entry) {
        if ((entry & kCellList) != kCellQuad)
            return false;
        // Only the footprint is compared; the quad's own height plays no part, since the crossing
        // was computed for height 0.
        const CWaterQuad& quad = quads[entry & 0x3FFF];
        const CWaterVertex& c0 = vertices[quad.vertices[0]];
        const CWaterVertex& c3 = vertices[quad.vertices[3]];
        return C.x >= c0.x && C.x <= c3.x && C.y >= c0.y && C.y <= c3.y;
    };
    for (int32_t i = std::max(i0, 0); i <= std::min(i1, kGridSize - 1); i++) {
        for (int32_t j = std::max(j0, 0); j <= std::min(j1, kGridSize - 1); j++) {
            const uint16_t entry = cells[i * kGridSize + j];
            if ((entry & kCellList) != kCellList) {
                if (inQuad(entry))
                    return true;
                continue;
            }
            for (int32_t k = entry & 0x3FFF; k < listEntryCount && listEntries[k] != 0; k++)
                if (inQuad(listEntries[k]))
                    return true;
        }
    }
    return false;
}

// Moving the origin to the present makes the elapsed time 0, so all three wave phases start again
// from 0.
void CWaterSurface::RestartWaves() { waveClockOrigin = CFrameClock::gameTimeMs; }

// Prepares what Render needs and so has to run before it in a frame: the draw flags, the outer
// cells and the eased flow.
void CWaterSurface::Update()
{
    if (!IsWaterArea())
        return;
    // Keeping 20 bits bounds the value below 256 and so preserves float precision; it starts over
    // after 1,048,576 ms, about 17.5 minutes.
    EmuSetWaterSpecs(static_cast<float>(CFrameClock::gameTimeMs & 0xFFFFFu) / 4096.0f);
    MarkVisibleCells();
    // The search walks all quads, so it runs in one frame out of 32. The flow it finds is a target
    // that is approached gradually below, which hides the coarse timing.
    if ((CFrameClock::frameCounter & 31u) == 29u)
        UpdateNearestWater();
    const float most = 0.001f * CFrameClock::timeStep;
    auto approach = [most](float& current, float target) {
        // Snapping to the target within one step prevents swinging around it. With a time step of
        // 1, a change from 0 to 0.5 takes about 500 updates.
        if (std::fabs(target - current) < most)
            current = target;
        else
            current += target > current ? most : -most;
    };
    approach(flowX, targetFlowX);
    approach(flowY, targetFlowY);
}

// Projects the view pyramid onto the ground and visits the grid cells it covers. The list of outer
// cells is emptied first, so without a camera none are left over from an earlier frame.
void CWaterSurface::MarkVisibleCells()
{
    outerCellCount = 0;
    SgCamera* camera = CGameCamera::sceneCamera;
    SgFrame* frame = camera ? SgCameraGetFrame(camera) : nullptr;
    if (!frame)
        return;
    const SgMatrix* world = SgFrameGetWorldMatrix(frame);
    const float f = camera->farPlane;
    const float w = camera->viewWindow.x, h = camera->viewWindow.y;
    // The four corners of the far plane and the camera itself, in camera space. The view window is
    // the half size at distance 1, so multiplying by the far distance gives the half size there:
    // 0.5 at 1000 gives 500.
    const float corners[5][3] = {{-w * f, h * f, f}, {w * f, h * f, f}, {w * f, -h * f, f}, {-w * f, -h * f, f},
                                 {0.0f, 0.0f, 0.0f}};
    CVec2 points[5];
    for (int32_t k = 0; k < 5; k++) {
        const float x = corners[k][0], y = corners[k][1], z = corners[k][2];
        const float wx = world->pos.x + world->right.x * x + world->up.x * y + world->at.x * z;
        const float wy = world->pos.y + world->right.y * x + world->up.y * y + world->at.y * z;
        // Height is dropped and the result is in cell units, with the same offset of 6 as in
        // WaterCellIndex, so whole parts are cell numbers.
        points[k] = {wx / kCellSize + 6.0f, wy / kCellSize + 6.0f};
    }
    // Cells beyond the grid are kept as outer cells: the scan keeps to the grid widened by its own width.
    constexpr ConvexGridWindow kWindow = ConvexGridWindowOf(kGridSize, kGridSize);
    ScanConvexGridCells(points, 5, kWindow, [](int32_t column, int32_t row) { VisitViewCell(column, row); });
}

// Sorts a visible cell into one or both uses. A cell on the grid's rim, such as (0, 3), has its
// polygons marked and is also listed as outer, because Render lays a strip of sea bed there; (-1,
// 3) is listed as outer alone. Once the list is full, further outer cells are dropped.
void CWaterSurface::VisitViewCell(int32_t x, int32_t y)
{
    if (x >= 0 && x < kGridSize && y >= 0 && y < kGridSize)
        MarkCellVisible(x, y);
    if ((x < 1 || x > kGridSize - 2 || y < 1 || y > kGridSize - 2) && outerCellCount < kMaxOuterCells) {
        outerCells[outerCellCount][0] = static_cast<int16_t>(std::clamp(x, -32768, 32767));
        outerCells[outerCellCount][1] = static_cast<int16_t>(std::clamp(y, -32768, 32767));
        outerCellCount++;
    }
}

void CWaterSurface::MarkCellVisible(int32_t i, int32_t j)
{
    // Indoors only the water above 950 is drawn, outdoors only the water at or below it.
    auto mark = [](uint8_t& flags, int16_t firstVertex) {
        // A hidden polygon is kept from being drawn, yet the height queries still find it, as they
        // do not look at this flag.
        if (flags & WATERPOLY_HIDDEN)
            return;
        // The first vertex decides for the whole polygon. A flag is used and not a list because a
        // polygon can be entered in many visible cells and must still be drawn once.
        const bool high = vertices[firstVertex].height > 950.0f;
        if (high == (currentArea != 0))
            flags |= WATERPOLY_DRAW;
    };
    // An empty cell's value 0 carries neither tag, so nothing is marked for it.
    auto markEntry = [&](uint16_t entry) {
        const uint16_t index = entry & 0x3FFF;
        if ((entry & kCellList) == kCellQuad)
            mark(quads[index].flags, quads[index].vertices[0]);
        else if ((entry & kCellList) == kCellTriangle)
            mark(triangles[index].flags, triangles[index].vertices[0]);
    };
    const uint16_t entry = cells[i * kGridSize + j];
    if ((entry & kCellList) != kCellList) {
        markEntry(entry);
        return;
    }
    for (int32_t k = entry & 0x3FFF; k < listEntryCount && listEntries[k] != 0; k++)
        markEntry(listEntries[k]);
}

// Makes two separate choices among the quads: the nearest one with waves gives the distance and
// height, while the nearest of any kind gives the target flow. Triangles are not considered.
void CWaterSurface::UpdateNearestWater()
{
    const CVec3& camera = CGameCamera::GetPosition();
    const float x = camera.x, y = camera.y;
    // Beyond the grid the camera is over open sea, which is at distance 0 and has no flow. The
    // negated test sends a NaN position here too.
    if (!(x > -kWorldEdge && x < kWorldEdge && y > -kWorldEdge && y < kWorldEdge)) {
        nearestWaterDistance = nearestWaterHeight = 0.0f;
        targetFlowX = targetFlowY = 0.0f;
        return;
    }
    if (quadCount == 0) {
        nearestWaterDistance = kNoWaterDistance;
        nearestWaterHeight = 0.0f;
        return;
    }
    nearestWaterDistance = kNoWaterDistance;
    nearestWaterHeight = 0.0f;
    float bestAny = 0.0f;
    int32_t nearest = -1;
    for (int32_t q = 0; q < quadCount; q++) {
        const CWaterQuad& quad = quads[q];
        const CWaterVertex& c0 = vertices[quad.vertices[0]];
        const CWaterVertex& c3 = vertices[quad.vertices[3]];
        // Distance to a rectangle, zero while inside its range: for 0 to 10, x = 13 gives 3 and x
        // = 5 gives 0.
        const float dx = std::max({static_cast<float>(c0.x) - x, 0.0f, x - static_cast<float>(c3.x)});
        const float dy = std::max({static_cast<float>(c0.y) - y, 0.0f, y - static_cast<float>(c3.y)});
        const float d = std::sqrt(dx * dx + dy * dy);
        bool wavy = false;
        for (int16_t v : quad.vertices)
            wavy = wavy || vertices[v].bigWaves != 0.0f || vertices[v].smallWaves != 0.0f;
        // The search starts from kNoWaterDistance, so wavy water at that distance or further is
        // reported as none.
        if (wavy && d < nearestWaterDistance) {
            nearestWaterDistance = d;
            nearestWaterHeight = c0.height;
        }
        // The first quad is taken whatever its distance, so the index is valid after the loop; the
        // early return for an empty table guarantees there is one.
        if (nearest < 0 || d < bestAny) {
            bestAny = d;
            nearest = q;
        }
    }
    // The flow of the nearest quad's corner nearest to the camera.
    const CWaterQuad& quad = quads[nearest];
    // Squared distances suffice for comparing corners.
    float d2[4];
    for (int32_t k = 0; k < 4; k++) {
        const CWaterVertex& v = vertices[quad.vertices[k]];
        const float dx = static_cast<float>(v.x) - x, dy = static_cast<float>(v.y) - y;
        d2[k] = dx * dx + dy * dy;
    }
    int32_t corner;
    if (d2[0] < d2[1] && d2[0] < d2[2] && d2[0] < d2[3])
        corner = 0;
    else if (d2[1] < d2[2] && d2[1] < d2[3])
        corner = 1;
    else
        corner = d2[2] < d2[3] ? 2 : 3;
    const CWaterVertex& v = vertices[quad.vertices[corner]];
    // Undoes the factor of 64 applied by WaterFlowByte.
    targetFlowX = static_cast<float>(v.flowX) / 64.0f;
    targetFlowY = static_cast<float>(v.flowY) / 64.0f;
}

namespace {

// The water, the sea bed and the wakes are collected in the shared batch of the world effects.
CRenderScratchBuffer& g_waterBatch = RenderScratchBuffer;
// AddSeaBedQuad decides when to flush by these constants, so they have to equal the real capacity
// of the shared buffer.
static_assert(CWaterSurface::kBatchVertices == CRenderScratchBuffer::kVertices &&
                  CWaterSurface::kBatchIndices == CRenderScratchBuffer::kIndices,
              "the water's limits are those of the shared batch");

// The floor makes negative values wrap upward: -0.25 gives 0.75. Texture offsets can thus be
// folded near zero whatever the position in the world.
float WaterFrac(float v) { return v - std::floor(v); }

// Clamping matters for wake alphas, which turn negative beyond their fade distance and must end at
// 0.
uint8_t WaterByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

// Appends without checking for room, so callers flush beforehand when their vertices might not
// fit.
SgIm3DVertex& WaterBatchVertex(float x, float y, float z, float u, float v, float r, float g, float b, float a)
{
    SgIm3DVertex& out = g_waterBatch.vertices[g_waterBatch.vertexCount++];
    out = SgIm3DVertex{};
    out.position = SgV3d{x, y, z};
    out.colour[0] = WaterByte(r);
    out.colour[1] = WaterByte(g);
    out.colour[2] = WaterByte(b);
    out.colour[3] = WaterByte(a);
    out.u = u;
    out.v = v;
    return out;
}

void WaterBatchIndex(int32_t index)
{
    // Indices count from the start of the batch, not of the shape; callers add the vertex count
    // they found before appending.
    g_waterBatch.indices[g_waterBatch.indexCount++] = static_cast<uint16_t>(index);
}

// Values on a rectangle's two triangles, as the quad query takes them.
CWaterCornerValues WaterRectangleValues(const CWaterCornerValues (&c)[4], float u, float v)
{
    auto value = [&](float CWaterCornerValues::*f) {
        if (u + v <= 1.0f)
            return c[0].*f + u * (c[1].*f - c[0].*f) + v * (c[2].*f - c[0].*f);
        return c[3].*f + (1.0f - u) * (c[2].*f - c[3].*f) + (1.0f - v) * (c[1].*f - c[3].*f);
    };
    return {value(&CWaterCornerValues::height), value(&CWaterCornerValues::bigWaves),
            value(&CWaterCornerValues::smallWaves)};
}

CWaterCornerValues WaterLerp(const CWaterCornerValues& a, const CWaterCornerValues& b, float t)
{
    return {a.height + (b.height - a.height) * t, a.bigWaves + (b.bigWaves - a.bigWaves) * t,
            a.smallWaves + (b.smallWaves - a.smallWaves) * t};
}

// A right triangle's values at any point of its plane.
struct WaterTrianglePlane {
    // The corners follow the stored triangle order: base left, base right, apex. The apex x must
    // equal x0 or x1 exactly, since which corner is under it is decided by comparison; callers
    // pass the same float on for that reason.
    float x0, x1, yBase, xApex, yApex;
    CWaterCornerValues c[3];
    CWaterCornerValues At(float x, float y) const
    {
        // Corner under the apex and the other base corner.
        const CWaterCornerValues& under = xApex == x0 ? c[0] : c[1];
        // With x0 = 0, x1 = 10 and the apex at 10, the corner under the apex is c[1], and x = 5
        // gives s = 0.5 on the way to c[0].
        const CWaterCornerValues& other = xApex == x0 ? c[1] : c[0];
        const float xOther = xApex == x0 ? x1 : x0;
        const float s = (x - xApex) / (xOther - xApex);
        const float t = (y - yBase) / (yApex - yBase);
        auto value = [&](float CWaterCornerValues::*f) {
            return under.*f + s * (other.*f - under.*f) + t * (c[2].*f - under.*f);
        };
        return {value(&CWaterCornerValues::height), value(&CWaterCornerValues::bigWaves),
                value(&CWaterCornerValues::smallWaves)};
    }
};

// Scales the waves by horizontal distance: full up to three quarters of the detail range, then
// falling evenly to 0 at its end, with 0.5 at seven eighths. The detailed mesh is therefore still
// where it meets the flat water, and no gap opens between them.
float WaterFade(float x, float y)
{
    const CVec3& camera = CGameCamera::GetPosition();
    const float d = std::sqrt((x - camera.x) * (x - camera.x) + (y - camera.y) * (y - camera.y));
    const float full = 0.75f * CWaterSurface::kDetailRange;
    if (d <= full)
        return 1.0f;
    if (d >= CWaterSurface::kDetailRange)
        return 0.0f;
    return (CWaterSurface::kDetailRange - d) / (CWaterSurface::kDetailRange - full);
}

// Lattice steps over a length: about one per 2 units, at least one.
int32_t WaterSteps(float length) { return std::max(1, static_cast<int32_t>(length / 2.0f)); }

// An even coordinate near the middle of a range, strictly inside it when the range allows.
float WaterEvenMiddle(float a, float b)
{
    // An even cut keeps both parts on the 2-unit lattice: 10 to 20 gives 14, not 15. For 1 to 2
    // the even candidate 0 falls outside, so the plain middle 1.5 is used.
    const float middle = 0.5f * (a + b);
    const float even = 2.0f * std::trunc(middle / 2.0f);
    return even > a && even < b ? even : middle;
}

void WaterSetTexture(SgTexture* texture)
{
    SgRenderStateSet(RS_TEXTURE_RASTER, reinterpret_cast<intptr_t>(texture ? texture->raster : nullptr));
}

} // namespace

// Shows a non-empty batch to the observer, if one is set, and then draws it. Callers number their
// vertices from zero afterwards, so the batch must be empty when this returns.
void CWaterSurface::FlushBatch()
{
    if (g_waterBatch.vertexCount > 0 && g_waterBatch.indexCount > 0 && batchObserver)
        batchObserver(g_waterBatch.vertices, g_waterBatch.vertexCount, g_waterBatch.indices, g_waterBatch.indexCount);
    FlushImmediateBatch(SG_PRIM_TRI_LIST);
}

// Draws in layers: sea bed, water, then wakes on top. Each layer is flushed before texture or
// states change, because batched triangles are drawn with whatever is set at the flush.
void CWaterSurface::Render()
{
    if (!IsWaterArea())
        return;
    const CVec3& camera = CGameCamera::GetPosition();
    // The detail square is rounded outward to even coordinates, so its borders lie on the wave
    // lattice and no closer than the detail range: a low bound of 61 becomes 60 and a high bound
    // of 141 becomes 142.
    detailMinX = 2 * static_cast<int32_t>(std::floor((camera.x - kDetailRange) / 2.0f));
    detailMaxX = 2 * static_cast<int32_t>(std::ceil((camera.x + kDetailRange) / 2.0f));
    detailMinY = 2 * static_cast<int32_t>(std::floor((camera.y - kDetailRange) / 2.0f));
    detailMaxY = 2 * static_cast<int32_t>(std::ceil((camera.y + kDetailRange) / 2.0f));
    SetDefaultRenderStates();
    g_waterBatch.Clear();

    // The sea bed under the open sea and the grid's outer strips.
    WaterSetTexture(seaBedTexture);
    SgRenderStateSet(RS_FOG_ENABLE, 1);
    SgRenderStateSet(RS_SRC_BLEND, 5);
    SgRenderStateSet(RS_DEST_BLEND, 6);
    SgRenderStateSet(RS_ALPHA_REF, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    EmuSetWater(1);
    for (int32_t k = 0; k < outerCellCount; k++) {
        const int32_t cx = outerCells[k][0], cy = outerCells[k][1];
        const float x = static_cast<float>(cx) * kCellSize - kWorldEdge;
        const float y = static_cast<float>(cy) * kCellSize - kWorldEdge;
        const float dx = x + 0.5f * kCellSize - camera.x, dy = y + 0.5f * kCellSize - camera.y;
        const bool near = std::sqrt(dx * dx + dy * dy) < 600.0f;
        // Takes a part of the cell as fractions of its size and repeats the texture 8 times per
        // cell. A near cell is divided into 4 by 4 quads, a strip 0.04 wide into 1 by 4, as the
        // count is kept to at least one.
        auto piece = [&](float u0, float v0, float u1, float v1) {
            const float x0 = x + u0 * kCellSize, x1 = x + u1 * kCellSize;
            const float y0 = y + v0 * kCellSize, y1 = y + v1 * kCellSize;
            if (near)
                AddSeaBedGrid(x0, y0, x1, y1, 8 * u0, 8 * v0, 8 * u1, 8 * v1,
                              std::max(1, static_cast<int32_t>(4.0f * (u1 - u0))),
                              std::max(1, static_cast<int32_t>(4.0f * (v1 - v0))));
            else
                AddSeaBedQuad(x0, y0, x1, y1, 8 * u0, 8 * v0, 8 * u1, 8 * v1);
        };
        // Beyond the grid the whole cell gets a bed. A rim cell gets a strip 4 percent wide along
        // each side that faces the open sea, so a corner cell gets two.
        const bool inside = cx >= 0 && cx < kGridSize && cy >= 0 && cy < kGridSize;
        if (!inside) {
            piece(0, 0, 1, 1);
            continue;
        }
        if (cx == 0)
            piece(0, 0, 0.04f, 1);
        if (cx == kGridSize - 1)
            piece(0.96f, 0, 1, 1);
        if (cy == 0)
            piece(0, 0, 1, 0.04f);
        if (cy == kGridSize - 1)
            piece(0, 0.96f, 1, 1);
    }
    FlushBatch();

    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_TEXTURE_ADDRESS, 1);

    // Texture scroll with the flow, and the waves' sway of the base layer.
    const float step = CFrameClock::timeStep * 0.04f;
    // Both layers drift by the same world distance, because each factor equals the texture scale
    // of its layer: 0.08 per unit for the base and 0.04 for the second.
    const float moves[4] = {step * flowX * 0.08f, step * flowY * 0.08f, step * flowX * 0.04f, step * flowY * 0.04f};
    for (int32_t k = 0; k < 4; k++) {
        scroll[k] += moves[k];
        if (scroll[k] > 1.0f)
            scroll[k] -= 1.0f;
    }
    const uint32_t T = CFrameClock::gameTimeMs;
    const float W = CWeatherSystem::waveScale;
    const float angle = static_cast<float>(T & 0xFFFu) * kWaterTwoPi / 4096.0f;
    // The base layer also circles once in 4096 ms. At 0.08 per unit the radius is one world unit
    // times the wave scale. The second layer sways along one axis, with a period of 8192 ms.
    scrollOffset[0] = scroll[0] + W * 0.08f * std::sin(angle);
    scrollOffset[1] = scroll[1] + W * 0.08f * std::cos(angle);
    scrollOffset[2] = scroll[2];
    scrollOffset[3] = scroll[3] + 0.04f * 0.6f * std::cos(static_cast<float>(T & 0x1FFFu) * kWaterTwoPi / 8192.0f);
    for (int32_t k = 0; k < 3; k++)
        waterColour[k] = WaterByte(CEnvironmentCycle::current.water[k]);
    waterAlpha = CEnvironmentCycle::current.water[3];

    // The water.
    WaterSetTexture(waterTexture);
    SgRenderStateSet(RS_FOG_ENABLE, 1);
    SgRenderStateSet(RS_SRC_BLEND, 5);
    SgRenderStateSet(RS_DEST_BLEND, 6);
    for (int32_t t = 0; t < triangleCount; t++) {
        CWaterTriangle& triangle = triangles[t];
        if (!(triangle.flags & WATERPOLY_DRAW))
            continue;
        const CWaterVertex* v[3];
        CWaterCornerValues c[3];
        for (int32_t k = 0; k < 3; k++) {
            v[k] = &vertices[triangle.vertices[k]];
            c[k] = {v[k]->height, v[k]->bigWaves, v[k]->smallWaves};
        }
        RenderTriangle(v[0]->x, v[1]->x, v[0]->y, v[2]->x, v[2]->y, c);
        // The flag serves for one drawing; MarkCellVisible has to set it again before the next.
        // The quads below are treated alike.
        triangle.flags &= static_cast<uint8_t>(~WATERPOLY_DRAW);
    }
    for (int32_t q = 0; q < quadCount; q++) {
        CWaterQuad& quad = quads[q];
        if (!(quad.flags & WATERPOLY_DRAW))
            continue;
        const CWaterVertex* v[4];
        CWaterCornerValues c[4];
        for (int32_t k = 0; k < 4; k++) {
            v[k] = &vertices[quad.vertices[k]];
            c[k] = {v[k]->height, v[k]->bigWaves, v[k]->smallWaves};
        }
        RenderRectangle(v[0]->x, v[1]->x, v[0]->y, v[2]->y, c);
        quad.flags &= static_cast<uint8_t>(~WATERPOLY_DRAW);
    }
    for (int32_t k = 0; k < outerCellCount; k++) {
        const int32_t cx = outerCells[k][0], cy = outerCells[k][1];
        // Rim cells inside the grid are in the list for their sea bed alone; their water comes
        // from the polygons drawn above.
        if (cx >= 0 && cx < kGridSize && cy >= 0 && cy < kGridSize)
            continue;
        const float x = static_cast<float>(cx) * kCellSize - kWorldEdge;
        const float y = static_cast<float>(cy) * kCellSize - kWorldEdge;
        // These are the values WaterStoredVertex gives to corners on the world edge, so sea and
        // grid meet at one height with equal waves.
        const CWaterCornerValues sea[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
        RenderRectangle(x, x + kCellSize, y, y + kCellSize, sea);
    }
    FlushBatch();
    EmuSetWater(0);

    RenderBoatWakes();
    SetDefaultRenderStates();
}

void CWaterSurface::AddSeaBedQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1)
{
    // Flushes while there may no longer be room for four vertices and six indices. The base index
    // is read afterwards, as a flush changes it.
    if (g_waterBatch.indexCount >= kBatchIndices - 6 || g_waterBatch.vertexCount >= kBatchVertices - 4)
        FlushBatch();
    const int32_t base = g_waterBatch.vertexCount;
    WaterBatchVertex(x0, y0, -70.0f, u0, v0, 80, 80, 80, 255);
    WaterBatchVertex(x1, y0, -70.0f, u1, v0, 80, 80, 80, 255);
    WaterBatchVertex(x0, y1, -70.0f, u0, v1, 80, 80, 80, 255);
    WaterBatchVertex(x1, y1, -70.0f, u1, v1, 80, 80, 80, 255);
    for (int32_t i : {0, 1, 2, 1, 3, 2})
        WaterBatchIndex(base + i);
}

// Each border between pieces is computed from the same fraction on both sides, (i + 1) / columns,
// so neighbouring quads share exact positions and no cracks appear.
void CWaterSurface::AddSeaBedGrid(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                                  int32_t columns, int32_t rows)
{
    for (int32_t i = 0; i < columns; i++)
        for (int32_t j = 0; j < rows; j++) {
            const float a = static_cast<float>(i) / static_cast<float>(columns);
            const float b = static_cast<float>(i + 1) / static_cast<float>(columns);
            const float c = static_cast<float>(j) / static_cast<float>(rows);
            const float d = static_cast<float>(j + 1) / static_cast<float>(rows);
            AddSeaBedQuad(x0 + (x1 - x0) * a, y0 + (y1 - y0) * c, x0 + (x1 - x0) * b, y0 + (y1 - y0) * d,
                          u0 + (u1 - u0) * a, v0 + (v1 - v0) * c, u0 + (u1 - u0) * b, v0 + (v1 - v0) * d);
        }
}

// Cuts a rectangle until each piece lies wholly inside or outside the detail square, then hands it
// to the matching drawing path. With a square from 60 to 142, a rectangle from 0 to 200 is cut at
// 142 and its left part at 60. y0 may be greater than y1, as pieces of a triangle with its apex
// below the base arrive that way.
void CWaterSurface::RenderRectangle(float x0, float x1, float y0, float y1, const CWaterCornerValues (&c)[4])
{
    const float minX = static_cast<float>(detailMinX), maxX = static_cast<float>(detailMaxX);
    const float minY = static_cast<float>(detailMinY), maxY = static_cast<float>(detailMaxY);
    const float lowY = std::min(y0, y1), highY = std::max(y0, y1);
    // Strict comparisons make a piece that ends on the square's border count as outside, which is
    // what ends the recursion.
    if (x0 < maxX && x1 > minX && lowY < maxY && highY > minY) {
        if (x1 > maxX)
            SplitRectangleAtX(x0, x1, y0, y1, c, maxX);
        else if (x0 < minX)
            SplitRectangleAtX(x0, x1, y0, y1, c, minX);
        else if (lowY < minY)
            SplitRectangleAtY(x0, x1, y0, y1, c, minY);
        else if (highY > maxY)
            SplitRectangleAtY(x0, x1, y0, y1, c, maxY);
        else
            RenderDetailedRectangle(x0, x1, y0, y1, c);
        return;
    }
    RenderFlatRectangle(x0, x1, y0, y1, c);
}

// Interpolates new corner values on the two edges being cut, so both halves share them, and sends
// each half through RenderRectangle again. The cut must lie inside the width.
void CWaterSurface::SplitRectangleAtX(float x0, float x1, float y0, float y1, const CWaterCornerValues (&c)[4],
                                      float cut)
{
    const float t = (cut - x0) / (x1 - x0);
    const CWaterCornerValues low = WaterLerp(c[0], c[1], t), high = WaterLerp(c[2], c[3], t);
    const CWaterCornerValues left[4] = {c[0], low, c[2], high};
    const CWaterCornerValues right[4] = {low, c[1], high, c[3]};
    RenderRectangle(x0, cut, y0, y1, left);
    RenderRectangle(cut, x1, y0, y1, right);
}

void CWaterSurface::SplitRectangleAtY(float x0, float x1, float y0, float y1, const CWaterCornerValues (&c)[4],
                                      float cut)
{
    // Also holds when y runs downward, since both differences then change sign. The halves keep
    // the direction of the original.
    const float t = (cut - y0) / (y1 - y0);
    const CWaterCornerValues left = WaterLerp(c[0], c[2], t), right = WaterLerp(c[1], c[3], t);
    const CWaterCornerValues first[4] = {c[0], c[1], left, right};
    const CWaterCornerValues second[4] = {left, right, c[2], c[3]};
    RenderRectangle(x0, x1, y0, cut, first);
    RenderRectangle(x0, x1, cut, y1, second);
}

// Drops the rectangle if a sphere around it is out of view, and otherwise makes pieces small
// enough for one batch.
void CWaterSurface::RenderDetailedRectangle(float x0, float x1, float y0, float y1, const CWaterCornerValues (&c)[4])
{
    const float w = x1 - x0, h = std::fabs(y1 - y0);
    if (!CGameCamera::SphereInView(CVec3(0.5f * (x0 + x1), 0.5f * (y0 + y1), c[0].height),
                                   0.5f * std::sqrt(w * w + h * h)))
        return;
    const int32_t n = WaterSteps(w), m = WaterSteps(h);
    // A mesh of n by m steps needs 6nm indices and (n + 1)(m + 1) vertices. A square of 26 steps
    // takes 4056 indices and fits; 27 steps would take 4374, so it is cut across the side with
    // more steps and both parts come back through RenderRectangle.
    if (6 * n * m > 4094 || (n + 1) * (m + 1) > 2047) {
        if (m < n)
            SplitRectangleAtX(x0, x1, y0, y1, c, WaterEvenMiddle(x0, x1));
        else
            SplitRectangleAtY(x0, x1, y0, y1, c, y0 < y1 ? WaterEvenMiddle(y0, y1) : WaterEvenMiddle(y1, y0));
        return;
    }
    TessellateRectangle(x0, x1, y0, y1, c, n, m);
}

// Builds one mesh with waves, fading and lighting worked out at each vertex. The caller must have
// checked that n and m fit one batch.
void CWaterSurface::TessellateRectangle(float x0, float x1, float y0, float y1, const CWaterCornerValues (&c)[4],
                                        int32_t n, int32_t m)
{
    // An empty batch gives the mesh its full capacity and lets the index loop below count vertices
    // from 0.
    FlushBatch();
    // Folded once at the first corner and then extended by distance. Folding at each vertex would
    // make the texture jump backward inside a triangle.
    const float u0 = WaterFrac(x0 * 0.08f + scrollOffset[0]), v0 = WaterFrac(y0 * 0.08f + scrollOffset[1]);
    for (int32_t j = 0; j <= m; j++) {
        const float v = static_cast<float>(j) / static_cast<float>(m);
        const float y = y0 + (y1 - y0) * static_cast<float>(j) / static_cast<float>(m);
        for (int32_t i = 0; i <= n; i++) {
            const float u = static_cast<float>(i) / static_cast<float>(n);
            const float x = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(n);
            const CWaterCornerValues at = WaterRectangleValues(c, u, v);
            const float f = WaterFade(x, y);
            float light = 0.0f;
            const float z = WaveVertex(x, y, at.height, at.bigWaves * f, at.smallWaves * f, &light);
            WaterBatchVertex(x, y, z, u0 + 0.08f * (x - x0), v0 + 0.08f * (y - y0), light * waterColour[0],
                             light * waterColour[1], light * waterColour[2], waterAlpha);
        }
    }
    for (int32_t j = 0; j < m; j++)
        for (int32_t i = 0; i < n; i++) {
            // Rows have n + 1 vertices. With n = 2, row 1 and column 0 give a = 3, b = 4, d = 6, e
            // = 7. The triangles a, b, d and b, e, d share the diagonal used for interpolating
            // values.
            const int32_t a = j * (n + 1) + i, b = a + 1, d = a + n + 1, e = d + 1;
            for (int32_t k : {a, b, d, b, e, d})
                WaterBatchIndex(k);
        }
    FlushBatch();
}

// Halves a large rectangle in x and then in y until each side is under 169 units, so that 500
// becomes pieces of 125, provided waterSubdivideFlat is set. Each piece is then drawn as two
// texture layers, one over the other.
void CWaterSurface::RenderFlatRectangle(float x0, float x1, float y0, float y1, const CWaterCornerValues (&c)[4])
{
    if (waterSubdivideFlat && x1 - x0 >= 169.0f) {
        const float cut = std::trunc(0.5f * (x0 + x1));
        const float t = (cut - x0) / (x1 - x0);
        const CWaterCornerValues low = WaterLerp(c[0], c[1], t), high = WaterLerp(c[2], c[3], t);
        const CWaterCornerValues left[4] = {c[0], low, c[2], high};
        const CWaterCornerValues right[4] = {low, c[1], high, c[3]};
        RenderFlatRectangle(x0, cut, y0, y1, left);
        RenderFlatRectangle(cut, x1, y0, y1, right);
        return;
    }
    if (waterSubdivideFlat && std::fabs(y1 - y0) >= 169.0f) {
        const float cut = std::trunc(0.5f * (y0 + y1));
        const float t = (cut - y0) / (y1 - y0);
        const CWaterCornerValues left = WaterLerp(c[0], c[2], t), right = WaterLerp(c[1], c[3], t);
        const CWaterCornerValues first[4] = {c[0], c[1], left, right};
        const CWaterCornerValues second[4] = {left, right, c[2], c[3]};
        RenderFlatRectangle(x0, x1, y0, cut, first);
        RenderFlatRectangle(x0, x1, cut, y1, second);
        return;
    }
    AddFlatRectangle(x0, x1, y0, y1, c, 0);
    AddFlatRectangle(x0, x1, y0, y1, c, 1);
}

// Adds one layer of a flat piece. Pass 0 uses the base texture scale, its scroll pair and the
// water's own alpha; pass 1 uses half the scale, the second scroll pair and a fixed alpha of 90.
void CWaterSurface::AddFlatRectangle(float x0, float x1, float y0, float y1, const CWaterCornerValues (&c)[4],
                                     int32_t pass)
{
    if (g_waterBatch.indexCount >= 4090 || g_waterBatch.vertexCount >= 2044)
        FlushBatch();
    const float s = pass == 0 ? 0.08f : 0.04f;
    const float offU = scrollOffset[pass == 0 ? 0 : 2], offV = scrollOffset[pass == 0 ? 1 : 3];
    const float alpha = pass == 0 ? waterAlpha : 90.0f;
    // Shifting by 7 centres the coordinates around zero: a width under 169 spans less than 13.52,
    // so u stays between -7 and 7.52. A whole number does not alter how a repeating texture looks.
    // For y running downward the shift has the opposite sign.
    const float u0 = WaterFrac(x0 * s + offU) - 7.0f;
    const float v0 = WaterFrac(y0 * s + offV) + (y1 - y0 > 0.0f ? -7.0f : 7.0f);
    const float r = 0.577f * waterColour[0], g = 0.577f * waterColour[1], b = 0.577f * waterColour[2];
    const int32_t base = g_waterBatch.vertexCount;
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    for (int32_t k = 0; k < 4; k++)
        WaterBatchVertex(xs[k], ys[k], c[k].height, u0 + s * (xs[k] - x0), v0 + s * (ys[k] - y0), r, g, b, alpha);
    for (int32_t i : {0, 1, 2, 1, 3, 2})
        WaterBatchIndex(base + i);
}

// Counterpart of RenderRectangle for right triangles. Cuts produce rectangles as well as
// triangles, so the two functions work through the surface together.
void CWaterSurface::RenderTriangle(float x0, float x1, float yBase, float xApex, float yApex,
                                   const CWaterCornerValues (&c)[3])
{
    const float minX = static_cast<float>(detailMinX), maxX = static_cast<float>(detailMaxX);
    const float minY = static_cast<float>(detailMinY), maxY = static_cast<float>(detailMaxY);
    const float lowY = std::min(yBase, yApex), highY = std::max(yBase, yApex);
    if (x0 >= maxX || x1 <= minX || highY <= minY || lowY >= maxY) {
        // Testing the width is enough to shrink both sides, because a cut at the middle also
        // halves the height of each resulting triangle.
        if (x1 - x0 < 169.0f || !waterSubdivideFlat)
            RenderFlatTriangle(x0, x1, yBase, xApex, yApex, c);
        else
            SplitTriangleAtX(x0, x1, yBase, xApex, yApex, c, 0.5f * (x0 + x1));
        return;
    }
    if (x1 > maxX)
        SplitTriangleAtX(x0, x1, yBase, xApex, yApex, c, maxX);
    else if (x0 < minX)
        SplitTriangleAtX(x0, x1, yBase, xApex, yApex, c, minX);
    else if (highY > maxY)
        SplitTriangleAtY(x0, x1, yBase, xApex, yApex, c, maxY);
    else if (lowY < minY)
        SplitTriangleAtY(x0, x1, yBase, xApex, yApex, c, minY);
    else
        RenderDetailedTriangle(x0, x1, yBase, xApex, yApex, c);
}

// Cuts a right triangle into a rectangle and two smaller right triangles. For a base from 0 to 10,
// an apex at (0, 10) and a cut at 4, the slanted edge is met at y = 6: the rectangle covers 0 to 4
// by 0 to 6, one triangle stands on it up to the apex, and the other runs from 4 to 10 with its
// apex at (4, 6). The cut must lie strictly between x0 and x1, or a piece would have no width to
// divide by.
void CWaterSurface::SplitTriangleAtX(float x0, float x1, float yBase, float xApex, float yApex,
                                     const CWaterCornerValues (&c)[3], float cut)
{
    const WaterTrianglePlane plane{x0, x1, yBase, xApex, yApex, {c[0], c[1], c[2]}};
    const float xOther = xApex == x0 ? x1 : x0;
    // The slanted edge's height over the base at the cut.
    const float yCut = yBase + (yApex - yBase) * (cut - xOther) / (xApex - xOther);
    const CWaterCornerValues baseCut = plane.At(cut, yBase), edgeCut = plane.At(cut, yCut);
    // The apex side: a rectangle under a smaller triangle; the other side: a triangle.
    const float ax0 = xApex == x0 ? x0 : cut, ax1 = xApex == x0 ? cut : x1;
    const CWaterCornerValues rect[4] = {plane.At(ax0, yBase), plane.At(ax1, yBase), plane.At(ax0, yCut),
                                        plane.At(ax1, yCut)};
    RenderRectangle(ax0, ax1, yBase, yCut, rect);
    const CWaterCornerValues top[3] = {plane.At(ax0, yCut), plane.At(ax1, yCut), c[2]};
    RenderTriangle(ax0, ax1, yCut, xApex, yApex, top);
    // The remaining triangle has its right angle at the cut. Its base corners are listed left to
    // right, so the side on which the apex stood decides their order.
    if (xApex == x0) {
        const CWaterCornerValues rest[3] = {baseCut, c[1], edgeCut};
        RenderTriangle(cut, x1, yBase, cut, yCut, rest);
    } else {
        const CWaterCornerValues rest[3] = {c[0], baseCut, edgeCut};
        RenderTriangle(x0, cut, yBase, cut, yCut, rest);
    }
}

// The same division along y. With base 0 to 10, apex (0, 10) and a cut at y = 4, the slanted edge
// is met at x = 6: a rectangle 0 to 6 by 0 to 4, a triangle from 6 to 10 beside it, and one above
// from y = 4 to the apex. The cut must lie strictly between base and apex.
void CWaterSurface::SplitTriangleAtY(float x0, float x1, float yBase, float xApex, float yApex,
                                     const CWaterCornerValues (&c)[3], float cut)
{
    const WaterTrianglePlane plane{x0, x1, yBase, xApex, yApex, {c[0], c[1], c[2]}};
    const float xOther = xApex == x0 ? x1 : x0;
    // The slanted edge at the cut's height.
    const float xCut = xOther + (xApex - xOther) * (cut - yBase) / (yApex - yBase);
    const float rx0 = std::min(xApex, xCut), rx1 = std::max(xApex, xCut);
    // The base side: a rectangle beside a triangle; the apex side: a triangle.
    const CWaterCornerValues rect[4] = {plane.At(rx0, yBase), plane.At(rx1, yBase), plane.At(rx0, cut),
                                        plane.At(rx1, cut)};
    RenderRectangle(rx0, rx1, yBase, cut, rect);
    const float bx0 = std::min(xCut, xOther), bx1 = std::max(xCut, xOther);
    const CWaterCornerValues side[3] = {plane.At(bx0, yBase), plane.At(bx1, yBase), plane.At(xCut, cut)};
    RenderTriangle(bx0, bx1, yBase, xCut, cut, side);
    const CWaterCornerValues top[3] = {plane.At(rx0, cut), plane.At(rx1, cut), c[2]};
    RenderTriangle(rx0, rx1, cut, xApex, yApex, top);
}

// Culls against the view and cuts the triangle until its mesh fits one batch. The number of rows
// equals the number of columns, so the width alone sets n.
void CWaterSurface::RenderDetailedTriangle(float x0, float x1, float yBase, float xApex, float yApex,
                                           const CWaterCornerValues (&c)[3])
{
    const float w = x1 - x0;
    const CVec3 centre((x0 + x1 + xApex) / 3.0f, (2.0f * yBase + yApex) / 3.0f, c[0].height);
    if (!CGameCamera::SphereInView(centre, 0.71f * w))
        return;
    const int32_t n = WaterSteps(w);
    // n steps give n * n small triangles, thus 3 * n * n indices, and (n + 1)(n + 2) / 2 vertices.
    // The indices are the tighter limit: 36 steps take 3888, 37 would take 4107.
    if (3 * n * n > 4095 || n * (n - 1) / 2 + 2 * n + 1 > 2047) {
        SplitTriangleAtX(x0, x1, yBase, xApex, yApex, c, WaterEvenMiddle(x0, x1));
        return;
    }
    TessellateTriangle(x0, x1, yBase, xApex, yApex, c, n);
}

void CWaterSurface::TessellateTriangle(float x0, float x1, float yBase, float xApex, float yApex,
                                       const CWaterCornerValues (&c)[3], int32_t n)
{
    FlushBatch();
    const WaterTrianglePlane plane{x0, x1, yBase, xApex, yApex, {c[0], c[1], c[2]}};
    const float xOther = xApex == x0 ? x1 : x0;
    // Negative when the apex is over the right end, so that each row starts under the apex and
    // runs toward the slanted edge.
    const float column = (xOther - xApex) / static_cast<float>(n);
    const float u0 = WaterFrac(x0 * 0.08f + scrollOffset[0]), v0 = WaterFrac(yBase * 0.08f + scrollOffset[1]);
    const float r = 0.577f * waterColour[0], g = 0.577f * waterColour[1], b = 0.577f * waterColour[2];
    // Rows of n + 1, n, ..., 1 vertices from the base, each starting under the apex.
    int32_t rowStart = g_waterBatch.vertexCount;
    for (int32_t row = 0; row <= n; row++) {
        const float y = yBase + (yApex - yBase) * static_cast<float>(row) / static_cast<float>(n);
        for (int32_t k = 0; k <= n - row; k++) {
            const float x = xApex + column * static_cast<float>(k);
            const CWaterCornerValues at = plane.At(x, y);
            const float f = WaterFade(x, y);
            float light = 0.0f;
            const float z = WaveVertex(x, y, at.height, at.bigWaves * f, at.smallWaves * f, &light);
            WaterBatchVertex(x, y, z, u0 + 0.08f * (x - x0), v0 + 0.08f * (y - yBase), r, g, b, waterAlpha);
        }
    }
    for (int32_t row = 0; row < n; row++) {
        // With n = 2 the rows hold 3, 2 and 1 vertices and start at 0, 3 and 5. The first row
        // yields the triangles 0 1 3, 1 4 3 and 1 2 4, the second 3 4 5.
        const int32_t count = n + 1 - row, next = rowStart + count;
        for (int32_t k = 0; k < count - 1; k++) {
            for (int32_t i : {rowStart + k, rowStart + k + 1, next + k})
                WaterBatchIndex(i);
            // The last place in a row touches the slanted edge and has just one triangle, so the
            // partner that would complete a square is left out.
            if (k < count - 2)
                for (int32_t i : {rowStart + k + 1, next + k + 1, next + k})
                    WaterBatchIndex(i);
        }
        rowStart = next;
    }
    FlushBatch();
}

// Draws the base layer alone, with the same shift by 7 as the flat rectangles.
void CWaterSurface::RenderFlatTriangle(float x0, float x1, float yBase, float xApex, float yApex,
                                       const CWaterCornerValues (&c)[3])
{
    if (g_waterBatch.indexCount > 4092 || g_waterBatch.vertexCount > 2044)
        FlushBatch();
    const float s = 0.08f;
    const float u0 = WaterFrac(x0 * s + scrollOffset[0]) - 7.0f;
    const float v0 = WaterFrac(yBase * s + scrollOffset[1]) + (yApex - yBase > 0.0f ? -7.0f : 7.0f);
    const float r = 0.577f * waterColour[0], g = 0.577f * waterColour[1], b = 0.577f * waterColour[2];
    const int32_t base = g_waterBatch.vertexCount;
    const float xs[3] = {x0, x1, xApex}, ys[3] = {yBase, yBase, yApex};
    for (int32_t k = 0; k < 3; k++)
        WaterBatchVertex(xs[k], ys[k], c[k].height, u0 + s * (xs[k] - x0), v0 + s * (ys[k] - yBase), r, g, b,
                         waterAlpha);
    for (int32_t i : {0, 1, 2})
        WaterBatchIndex(base + i);
}

// Returns the height of a mesh vertex with its wave and works out its brightness. Phases come from
// the same clock as in AddWaves, so drawn and queried water move together. The caller has already
// faded the wave factors by distance.
float CWaterSurface::WaveVertex(float x, float y, float height, float bigWaves, float smallWaves, float* light)
{
    float G, H, P;
    WaterPhases(&G, &H, &P);
    float a = 0.0f;
    const float w = WaterLatticeValue(x, y, bigWaves, smallWaves, G, H, P, CWeatherSystem::waveScale, &a);
    CVec3 n(a, a, 1.0f);
    n.MakeUnit();
    // The factor 0.577 makes (1, 1, 1) a unit light direction. On still water the normal is (0, 0,
    // 1), so the brightness is 0.27 + 0.65 * 0.577 = 0.645; facing the light it nears 0.92, and
    // turned away it stays at 0.27.
    const float dot = 0.577f * (n.x + n.y + n.z);
    if (light)
        *light = dot < 0.0f ? 0.27f : 0.27f + 0.65f * dot;
    return height + w;
}

// Draws a strip of foam along the recorded points behind each collected boat, with the states and
// disabled depth writing that Render has left in place.
void CWaterSurface::RenderBoatWakes()
{
    WaterSetTexture(wakeTexture);
    CBoatEntity::CollectVisibleWakes();
    const CVec3& camera = CGameCamera::GetPosition();
    for (CBoatEntity* boat : CBoatEntity::visibleWakes) {
        // The list is filled from the front, so the first null ends it.
        if (!boat)
            break;
        const CCollisionShape* shape = boat->GetCollisionShape();
        float h = 0.65f * (shape ? shape->box.max.x : 1.0f);
        if (boat->m_modelIndex == 460)
            h *= 1.4f;
        // Capped at the size of the point arrays; a single point gives no segment to draw.
        const int32_t n = std::min<int32_t>(boat->wakeCount, CBoatEntity::kWakeSize);
        if (n < 2)
            continue;
        const CVec3 offset = boat->GetPosition() - camera;
        const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y);
        CVec3 forward = boat->GetFullMatrix().forward;
        forward.z = 0.0f;
        forward.MakeUnit();
        // Points across the strip (edges, quarter lines, centre) and the alpha at each wake point.
        auto across = [&](int32_t j, CVec3 (&out)[5]) {
            // The newest end has no earlier point to take a direction from and uses the boat's
            // heading, flattened to the ground.
            const CVec3 p(boat->wakePoints[j][0], boat->wakePoints[j][1], 0.0f);
            CVec3 along = j == 0 ? forward
                                 : p - CVec3(boat->wakePoints[j - 1][0], boat->wakePoints[j - 1][1], 0.0f);
            if (j > 0 && along.Length() > 3.0f)
                along.MakeUnit();
            // The strip is narrowest, h to each side, when the stored time equals kWakeLife, and
            // widens as it falls to 0. At a speed of 10 the half width then reaches h + 0.9h =
            // 1.9h. The clamp keeps it between these ends.
            const float age = std::clamp(boat->wakeTimes[j], 0.0f, CBoatEntity::kWakeLife);
            const float half = h + (0.04f * boat->wakeSpeeds[j] + 0.5f) * h * (CBoatEntity::kWakeLife - age) /
                                       CBoatEntity::kWakeLife;
            const CVec3 side = CVec3(-along.y, along.x, 0.0f) * half;
            // The factors run 1, 0.5, 0, -0.5, -1 from one edge to the other.
            for (int32_t k = 0; k < 5; k++)
                out[k] = p + side * (1.0f - 0.5f * static_cast<float>(k));
        };
        auto alphaAt = [&](int32_t j) {
            // The strip is invisible at the boat and gains strength over the first three points,
            // so it has no hard front edge.
            if (j == 0)
                return 0.0f;
            // Fades toward the tail and grows with speed: for point 1 of 10 at speed 20 it is 0.9
            // * 160 * 0.35 = 50.4, which the ramp below cuts to 16.8.
            float a = (1.0f - static_cast<float>(j) / static_cast<float>(n)) * 160.0f *
                      (0.01f * boat->wakeSpeeds[j] + 0.15f);
            if (j < 3)
                a *= static_cast<float>(j) / 3.0f;
            // Falls from full at 50 units to nothing at 80. Further away the value is negative,
            // and WaterByte turns it into 0.
            if (distance > 50.0f)
                a *= (80.0f - distance) / 30.0f;
            return a;
        };
        CVec3 previous[5];
        across(0, previous);
        for (int32_t j = 1; j < n; j++) {
            CVec3 current[5];
            across(j, current);
            const float dx = boat->wakePoints[j][0] - boat->wakePoints[j - 1][0];
            const float dy = boat->wakePoints[j][1] - boat->wakePoints[j - 1][1];
            // Points more than 13 units apart are not joined. The current points are still carried
            // over, so the strip resumes with the next pair.
            if (dx * dx + dy * dy <= 13.0f * 13.0f)
                AddWakeSegment(previous, current, alphaAt(j - 1), alphaAt(j));
            for (int32_t k = 0; k < 5; k++)
                previous[k] = current[k];
        }
    }
    FlushBatch();
}

// Joins two rows of five points with four quads. The strength across is highest on the quarter
// lines and low at the edges and centre, which gives two bright bands.
void CWaterSurface::AddWakeSegment(const CVec3 (&a)[5], const CVec3 (&b)[5], float alphaA, float alphaB)
{
    static constexpr float kAcross[5] = {0.4f, 1.0f, 0.2f, 1.0f, 0.4f};
    const uint32_t T = CFrameClock::gameTimeMs;
    const float swell = 0.4f * CWeatherSystem::windClamped + 0.2f;
    auto height = [&](const CVec3& p) {
        // The foam follows a swell of its own around height 0 and does not query the water. The
        // time factor makes one full turn as the 4096 ms mask wraps, so there is no jump; in space
        // the pattern repeats after 32 units.
        return -0.03f + swell * std::sin(static_cast<float>(T & 0xFFFu) * 0.0015339355f +
                                         kWaterTwoPi * (WaterFrac((p.x + 3072.0f) / 32.0f) +
                                                        WaterFrac((p.y + 3072.0f) / 32.0f)));
    };
    for (int32_t k = 0; k < 4; k++) {
        // Leaves room for the six indices and four vertices of one quad.
        if (g_waterBatch.indexCount > 4089 || g_waterBatch.vertexCount > 2043)
            FlushBatch();
        // The corners go round the quad, unlike the row by row order used for the water, hence the
        // different index pattern below.
        const CVec3 corners[4] = {a[k], a[k + 1], b[k + 1], b[k]};
        const float alphas[4] = {alphaA * kAcross[k], alphaA * kAcross[k + 1], alphaB * kAcross[k + 1],
                                 alphaB * kAcross[k]};
        float minU = corners[0].x * 0.25f, minV = corners[0].y * 0.25f;
        for (const CVec3& p : corners) {
            minU = std::min(minU, p.x * 0.25f);
            minV = std::min(minV, p.y * 0.25f);
        }
        // Texture positions are tied to the world, so neighbouring segments line up. Subtracting a
        // whole number common to all four corners keeps them small without moving the image: x
        // from 100 to 104 gives 25 to 26, stored as 0 to 1.
        const float shiftU = std::floor(minU), shiftV = std::floor(minV);
        const int32_t base = g_waterBatch.vertexCount;
        for (int32_t i = 0; i < 4; i++)
            WaterBatchVertex(corners[i].x, corners[i].y, height(corners[i]), corners[i].x * 0.25f - shiftU,
                             corners[i].y * 0.25f - shiftV, 255, 255, 255, alphas[i]);
        for (int32_t i : {0, 2, 1, 0, 3, 2})
            WaterBatchIndex(base + i);
    }
}
