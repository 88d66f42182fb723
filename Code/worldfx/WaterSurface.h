#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CObjectEntity;
class CBoatEntity;
struct SgTexture;
struct SgIm3DVertex;

// Polygon flag bits.
enum : uint8_t {
    WATERPOLY_DRAW = 1,      // seen this frame, cleared when drawn
    WATERPOLY_HIDDEN = 2,    // never drawn; the queries still use it
    WATERPOLY_SHALLOW = 4,   // counts only for points not more than 6 below its surface
};

struct CWaterVertex {
    int16_t x, y;
    float height;
    float bigWaves;
    float smallWaves;
    int8_t flowX, flowY;   // 1/64 units
};

// Corners: 0 (min x, min y), 1 (max x, min y), 2 (min x, max y), 3 (max x, max y).
struct CWaterQuad {
    int16_t vertices[4];
    uint8_t flags;
};

// Corners 0 and 1 on the edge parallel to x (0 the smaller x); corner 2 above corner 0 or corner 1.
struct CWaterTriangle {
    int16_t vertices[3];
    uint8_t flags;
};

// One water polygon's corner as read: x, y, height, flow x, flow y, big-wave and small-wave factors.
struct CWaterFileVertex {
    float x, y, height, flowX, flowY, bigWaves, smallWaves;
};

// Flat height and the two wave factors at a corner of a piece being drawn.
struct CWaterCornerValues {
    float height, bigWaves, smallWaves;
};

// The world's water: flat polygons from the water file in a 12 x 12 grid of 500-unit cells, height queries with
// waves on a 2-unit lattice, the depth under a point and where a shot crosses the sea.
class CWaterSurface {
public:
    static constexpr int32_t kMaxVertices = 1021;
    static constexpr int32_t kMaxQuads = 301;
    static constexpr int32_t kMaxTriangles = 6;
    static constexpr int32_t kMaxListEntries = 700;
    static constexpr int32_t kGridSize = 12;
    static constexpr float kCellSize = 500.0f;
    static constexpr float kWorldEdge = 3000.0f;
    // Cell entry kinds (top two bits).
    static constexpr uint16_t kCellQuad = 0x4000, kCellTriangle = 0x8000, kCellList = 0xC000;
    // SampleHeight flags: bit 0 lifts the depth rule.
    static constexpr uint32_t kAnyDepth = 1;

    inline static CWaterVertex vertices[kMaxVertices];
    inline static CWaterQuad quads[kMaxQuads];
    inline static CWaterTriangle triangles[kMaxTriangles];
    inline static uint16_t cells[kGridSize * kGridSize];
    inline static uint16_t listEntries[kMaxListEntries];
    inline static int32_t vertexCount = 0;
    inline static int32_t quadCount = 0;
    inline static int32_t triangleCount = 0;
    inline static int32_t listEntryCount = 0;
    // Set when the file held more than the tables take; the rest was left out.
    inline static bool fileTooBig = false;

    inline static SgTexture* waterTexture = nullptr;    // "waterclear256"
    inline static SgTexture* seaBedTexture = nullptr;   // "seabd32"
    inline static SgTexture* wakeTexture = nullptr;     // "waterwake"

    // Which water file is read (kept with the save game): 1 "DATA\\water1.dat", anything else "DATA\\water.dat".
    inline static int32_t waterFileIndex = 0;
    // Game time the waves count from.
    inline static uint32_t waveClockOrigin = 0;

    // Reads the water file into fresh tables and the three textures from the "particle" dictionary.
    static void Load();
    // Destroys the three textures.
    static void Shutdown();
    // Empties the tables: no water anywhere inside the grid.
    static void Clear();

    // A polygon of the file: skipped unless it is an axis-aligned rectangle (a quad) or half of one (a triangle) of
    // non-zero size, or when the tables are full. File flags: bit 0 visible, bit 1 shallow.
    static void AddQuad(const CWaterFileVertex (&corners)[4], int32_t fileFlags);
    static void AddTriangle(const CWaterFileVertex (&corners)[3], int32_t fileFlags);
    // Index of the vertex with equal x, y and height, appended when new; -1 when the table is full.
    static int32_t AddVertex(const CWaterFileVertex& vertex);
    // Fills the cell grid and lists from the polygons.
    static void BuildCellLists();

    // Flat height at (x, y) for a point at height z; factor outputs optional. Outside the grid: open sea.
    static bool SampleBaseHeight(float x, float y, float z, float* height, float* bigWaves = nullptr,
                                 float* smallWaves = nullptr);
    // Height with waves; without kAnyDepth a point more than 3 below the flat surface finds none (height 0).
    static bool SampleHeight(float x, float y, float z, float* height, uint32_t flags = 0, CVec3* normal = nullptr);
    // Wave height added at (x, y) for the two wave factors there; the lattice normal when asked.
    static float AddWaves(float x, float y, float bigWaves, float smallWaves, CVec3* normal);
    // Water depth under a point: water level minus the ground (-100 when nothing is below).
    static bool GetDepth(const CVec3& point, float* depth, float* waterLevel, float* groundZ);
    // Where a segment crosses the sea at height 0 over a quad of the grid or the open sea beyond.
    static bool FindSeaCrossing(CVec3* out, const CVec3& start, const CVec3& end);
    static void RestartWaves();

    static bool SampleQuad(const CWaterQuad& quad, float x, float y, float z, float* height, float* bigWaves,
                           float* smallWaves);
    static bool SampleTriangle(const CWaterTriangle& triangle, float x, float y, float z, float* height,
                               float* bigWaves, float* smallWaves);

    // A temporary beach prop of a kind (1 ball, 2 to 5 loungers, 6 lotion, 7 to 10 towels, 11 a random towel) at a
    // point, kept for 12 hours of game time; null when the ambient budget is used up (145 already for towels).
    static CObjectEntity* CreateBeachProp(const CVec3& position, int32_t kind);

    // Frame state of the drawing.
    static constexpr int32_t kMaxOuterCells = 70;
    static constexpr float kNoWaterDistance = 10000000.0f;
    // Cells seen this frame on the grid's border or outside it.
    inline static int16_t outerCells[kMaxOuterCells][2] = {};
    inline static int32_t outerCellCount = 0;
    inline static float flowX = 0.0f, flowY = 0.0f;
    inline static float targetFlowX = 0.0f, targetFlowY = 0.0f;
    // The nearest quad with waves from the camera and its height.
    inline static float nearestWaterDistance = 0.0f;
    inline static float nearestWaterHeight = 0.0f;

    // Per frame, outdoors and in area 5 only: the water time, the visible polygons, the nearest water, the flow.
    static void Update();
    static void Render();
    static void MarkVisibleCells();
    static void VisitViewCell(int32_t x, int32_t y);
    static void MarkCellVisible(int32_t i, int32_t j);
    static void UpdateNearestWater();

    // Drawing. Rectangles have corners 0 (x0, y0), 1 (x1, y0), 2 (x0, y1), 3 (x1, y1) with x0 < x1; triangles corners
    // 0 (x0, yBase), 1 (x1, yBase) and 2 (x0 or x1, yApex).
    static constexpr int32_t kBatchVertices = 2048;
    static constexpr int32_t kBatchIndices = 4096;
    static constexpr float kDetailRange = 48.0f;
    inline static bool waterSubdivideFlat = true;
    inline static int32_t detailMinX = 0, detailMaxX = 0, detailMinY = 0, detailMaxY = 0;
    // Scroll of the two texture layers (base u, v; second u, v) and this frame's offsets.
    inline static float scroll[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    inline static float scrollOffset[4] = {};
    inline static uint8_t waterColour[3] = {};
    inline static float waterAlpha = 0.0f;
    // The limits of the shared batch the water is collected in; a test may watch what each flush draws.
    using BatchObserver = void (*)(const SgIm3DVertex* vertices, int32_t vertexCount, const uint16_t* indices,
                                   int32_t indexCount);
    inline static BatchObserver batchObserver = nullptr;
    static void FlushBatch();

    static void AddSeaBedQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1);
    static void AddSeaBedGrid(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                              int32_t columns, int32_t rows);
    static void RenderRectangle(float x0, float x1, float y0, float y1, const CWaterCornerValues (&c)[4]);
    static void SplitRectangleAtX(float x0, float x1, float y0, float y1, const CWaterCornerValues (&c)[4], float cut);
    static void SplitRectangleAtY(float x0, float x1, float y0, float y1, const CWaterCornerValues (&c)[4], float cut);
    static void RenderDetailedRectangle(float x0, float x1, float y0, float y1, const CWaterCornerValues (&c)[4]);
    static void TessellateRectangle(float x0, float x1, float y0, float y1, const CWaterCornerValues (&c)[4],
                                    int32_t n, int32_t m);
    static void RenderFlatRectangle(float x0, float x1, float y0, float y1, const CWaterCornerValues (&c)[4]);
    static void AddFlatRectangle(float x0, float x1, float y0, float y1, const CWaterCornerValues (&c)[4],
                                 int32_t pass);
    static void RenderTriangle(float x0, float x1, float yBase, float xApex, float yApex,
                               const CWaterCornerValues (&c)[3]);
    static void SplitTriangleAtX(float x0, float x1, float yBase, float xApex, float yApex,
                                 const CWaterCornerValues (&c)[3], float cut);
    static void SplitTriangleAtY(float x0, float x1, float yBase, float xApex, float yApex,
                                 const CWaterCornerValues (&c)[3], float cut);
    static void RenderDetailedTriangle(float x0, float x1, float yBase, float xApex, float yApex,
                                       const CWaterCornerValues (&c)[3]);
    static void TessellateTriangle(float x0, float x1, float yBase, float xApex, float yApex,
                                   const CWaterCornerValues (&c)[3], int32_t n);
    static void RenderFlatTriangle(float x0, float x1, float yBase, float xApex, float yApex,
                                   const CWaterCornerValues (&c)[3]);
    // The waved height at a vertex and its light factor.
    static float WaveVertex(float x, float y, float height, float bigWaves, float smallWaves, float* light);
    static void RenderBoatWakes();
    static void AddWakeSegment(const CVec3 (&a)[5], const CVec3 (&b)[5], float alphaA, float alphaB);

private:
    static void AddToCell(int32_t cell, uint16_t entry);
};
