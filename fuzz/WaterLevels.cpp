// The water file ("DATA\\water.dat", or "DATA\\water1.dat" when the input's first byte is odd): the tables it
// fills must stay within their sizes and every cell list must end inside the list array; then the height, wave,
// and sea-crossing queries run over every cell and every vertex read.
#include <cstdint>

#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/SineTable.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"
#include "fuzz/FuzzSupport.h"

namespace {

using W = CWaterSurface;

// Corner indices are signed 16-bit values, so a negative one has to be caught as well as one past
// the vertices read.
void CheckPolygon(const int16_t* corners, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        if (corners[i] < 0 || corners[i] >= W::vertexCount)
            __builtin_trap();
}

// The low 14 bits are an index and the bits under kCellList give the kind. With quadCount 10, a
// quad entry of index 9 passes and one of index 10 traps.
void CheckEntry(uint16_t entry)
{
    const int32_t index = entry & 0x3FFF;
    if ((entry & W::kCellList) == W::kCellQuad && index >= W::quadCount)
        __builtin_trap();
    if ((entry & W::kCellList) == W::kCellTriangle && index >= W::triangleCount)
        __builtin_trap();
}

void CheckTables()
{
    // The counts are checked before the loops below, which use them as bounds for indexing the
    // same tables.
    if (W::vertexCount > W::kMaxVertices || W::quadCount > W::kMaxQuads || W::triangleCount > W::kMaxTriangles ||
        W::listEntryCount > W::kMaxListEntries)
        __builtin_trap();
    for (int32_t q = 0; q < W::quadCount; q++)
        CheckPolygon(W::quads[q].vertices, 4);
    for (int32_t t = 0; t < W::triangleCount; t++)
        CheckPolygon(W::triangles[t].vertices, 3);
    for (uint16_t entry : W::cells) {
        if ((entry & W::kCellList) != W::kCellList) {
            CheckEntry(entry);
            continue;
        }
        // For a list cell the index is the list's first entry, and a zero entry ends the list.
        // Starting at 5 with entries 5 and 6 set and 7 zero, k stops at 7, which passes if
        // listEntryCount is at least 8.
        int32_t k = entry & 0x3FFF;
        for (; k < W::listEntryCount && W::listEntries[k] != 0; k++) {
            // A list may hold quads and triangles but not another list.
            if ((W::listEntries[k] & W::kCellList) == W::kCellList)
                __builtin_trap();
            CheckEntry(W::listEntries[k]);
        }
        // Reaching the count means that no zero was found, or that the list began past the end.
        if (k >= W::listEntryCount)
            __builtin_trap();
    }
}

// The results are dropped: the queries only have to run to their end on whatever tables were
// loaded.
void Query(float x, float y, float z)
{
    float height = 0, big = 0, small = 0;
    CVec3 normal;
    W::SampleBaseHeight(x, y, z, &height, &big, &small);
    W::SampleHeight(x, y, z, &height, 0, &normal);
    W::SampleHeight(x, y, z + 5.0f, &height, W::kAnyDepth, &normal);
    CVec3 point;
    W::FindSeaCrossing(&point, CVec3(x - 30.0f, y + 20.0f, z + 10.0f), CVec3(x + 30.0f, y - 20.0f, z - 10.0f));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::DataFolder();
    InitSineTable();
    CFileAccess::SelectDataFolder("");
    // Wave scale and game time are fixed, so a run does not depend on values left by an earlier
    // input.
    CWeatherSystem::waveScale = 1.0f;
    CFrameClock::gameTimeMs = 123456;
    W::waterFileIndex = data[0] & 1;
    fuzz::WriteDataFile(W::waterFileIndex ? "DATA/water1.dat" : "DATA/water.dat", data + 1, size - 1);
    W::Load();
    CheckTables();
    // Running from -1 to kGridSize inclusive adds a ring of cells outside the grid, and the 0.5
    // puts each query at a cell's centre.
    for (int32_t i = -1; i <= W::kGridSize; i++)
        for (int32_t j = -1; j <= W::kGridSize; j++)
            Query((static_cast<float>(i) + 0.5f) * W::kCellSize - W::kWorldEdge,
                  (static_cast<float>(j) + 0.5f) * W::kCellSize - W::kWorldEdge, 0.0f);
    // Vertices are the polygons' corners, where the edge cases of the height lookup lie.
    for (int32_t v = 0; v < W::vertexCount; v++)
        Query(W::vertices[v].x, W::vertices[v].y, W::vertices[v].height);
    W::Clear();
    return 0;
}
