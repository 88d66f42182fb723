// The frame shadows' first pass with 48 car-sized blob shadows over a 12 x 12 grid of buildings whose ground meshes
// come in triangle groups, on a real GL context; against the same 48 rectangles drawn unclipped as quads (their four
// corners lifted over the ground, one batch), so the ratio is what finding, clipping and lighting the buildings'
// triangles adds to drawing the rectangles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <span>
#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/DataFileLoader.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldGrid.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgIm3d.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/render/RqCaps.h"
#include "bench/BenchRatio.h"
#include "bench/QueueRun.h"
#include "testkit/CollisionWriter.h"
#include "testkit/Rng.h"
#include "testkit/SceneEngine.h"

namespace {

// The entry of ms_models that all the buildings share; the grid fills it and sets it back to null.
constexpr int32_t kModel = 100;
constexpr int32_t kSide = 12;         // buildings per row
constexpr float kBuilding = 20.0f;    // a building's width
constexpr int32_t kCells = 8;         // ground cells per row of a building
// One batch covers 10 x 48 = 480 shadows, the item count given to AgainstBaseline.
constexpr int32_t kPasses = 10;       // passes a batch

// One building's collision: a gently rolling ground of 8 x 8 cells (two triangles each) in four groups of quadrants,
// and a group of eight wall triangles round its edge (walls receive nothing).
testkit::ColModel BuildingCollision()
{
    // Builds 97 vertices and 136 faces: 9 x 9 ground vertices and 16 for the walls, 4 x 32 ground
    // faces and 8 wall faces. The faces of a group must be pushed together, because a group is
    // stored as a range of face indices.
    testkit::ColModel m;
    m.name = "shadow_block";
    const float h = kBuilding * 0.5f, cell = kBuilding / kCells;
    for (int32_t i = 0; i < 3; ++i) {
        // The third axis is height: -1 to 3 holds the ground, which stays within 0.25 of zero, and
        // the walls, which reach 3.
        m.boxMin[i] = i == 2 ? -1.0f : -h;
        m.boxMax[i] = i == 2 ? 3.0f : h;
    }
    // 15 units, which covers the farthest wall corner at sqrt(10 * 10 + 10 * 10 + 3 * 3), about
    // 14.5.
    m.radius = h * 1.5f;
    auto height = [](int32_t x, int32_t y) { return 0.25f * std::sin(0.9f * x) * std::cos(0.7f * y); };
    for (int32_t y = 0; y <= kCells; ++y)
        for (int32_t x = 0; x <= kCells; ++x)
            m.vertices.insert(m.vertices.end(), {-h + cell * x, -h + cell * y, height(x, y)});
    // Follows the order in which the loop above stored the ground, row by row with 9 vertices a
    // row: vertex(1, 1) is 10.
    auto vertex = [](int32_t x, int32_t y) { return static_cast<uint32_t>(y * (kCells + 1) + x); };
    const int32_t half = kCells / 2;
    for (int32_t q = 0; q < 4; ++q) {
        // The low bit of q picks the half in x and the high bit the half in y, so q = 3 starts at
        // cell (4, 4).
        const int32_t x0 = (q % 2) * half, y0 = (q / 2) * half;
        const int16_t first = static_cast<int16_t>(m.faces.size());
        for (int32_t y = y0; y < y0 + half; ++y)
            for (int32_t x = x0; x < x0 + half; ++x) {
                // Both triangles share the diagonal from (x, y) to (x + 1, y + 1) and run
                // anticlockwise seen from above, so their normals point up.
                m.faces.push_back({vertex(x, y), vertex(x + 1, y), vertex(x + 1, y + 1), 0, 0x3c});
                m.faces.push_back({vertex(x, y), vertex(x + 1, y + 1), vertex(x, y + 1), 0, 0x3c});
            }
        // The last index is inclusive, hence the - 1: the second quadrant covers faces 32 to 63.
        m.faceGroups.push_back({-h + cell * x0, -h + cell * y0, -1.0f, -h + cell * (x0 + half),
                                -h + cell * (y0 + half), 1.0f, first, static_cast<int16_t>(m.faces.size() - 1)});
    }
    // The walls: two upright triangles on each edge.
    const int16_t firstWall = static_cast<int16_t>(m.faces.size());
    const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    for (int32_t e = 0; e < 4; ++e) {
        const float* a = corners[e];
        const float* b = corners[(e + 1) % 4];
        // vertices is a flat list of floats, three to a vertex. The first wall starts at 243 / 3 =
        // 81, just after the ground. The walls bring their own corners and share none with the
        // ground.
        const uint32_t base = static_cast<uint32_t>(m.vertices.size() / 3);
        m.vertices.insert(m.vertices.end(), {a[0], a[1], 0.0f, b[0], b[1], 0.0f, b[0], b[1], 3.0f, a[0], a[1], 3.0f});
        m.faces.push_back({base, base + 1, base + 2, 0, 0x3c});
        m.faces.push_back({base, base + 2, base + 3, 0, 0x3c});
    }
    m.faceGroups.push_back({-h, -h, 0.0f, h, h, 3.0f, firstWall, static_cast<int16_t>(m.faces.size() - 1)});
    return m;
}

// Owns the world the shadows fall on: 144 buildings that share one model and one collision shape.
// The constructor can give up early and leave ok false; the destructor still runs then, with an
// empty building list.
struct ShadowGrid {
    CCollisionShape shape;
    CAtomicModelDef model;
    std::vector<CBuildingEntity*> buildings;
    // front and side are half extents, so the corners lie at position plus or minus front plus or
    // minus side.
    struct Rect {
        CVec3 position;
        float front[2], side[2];
    };
    std::vector<Rect> rects;
    bool ok = false;

    ShadowGrid()
    {
        // The stores come up before any building is made, and the destructor takes them down in
        // reverse.
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CTrianglePlaneCache::Init();
        CWorldGrid::Initialise();
        currentArea = 0;
        const std::vector<uint8_t> chunk = testkit::WriteCollisionChunk(BuildingCollision(), 3);
        // Five groups are the four quadrants and the walls. A shape read without them would make
        // the pass search the faces in another way than the one meant to be measured.
        if (!CDataFileLoader::ReadCollisionChunk(std::span<const uint8_t>(chunk.data(), chunk.size()), shape) ||
            !shape.data || shape.data->GetFaceGroupCount() != 5)
            return;
        shape.flags |= COLSHAPE_NOT_EMPTY;
        model.SetCollision(&shape, false);
        CModelDefStore::ms_models[kModel] = &model;
        // -110 for 12 buildings of 20 units, so the centres run from -110 to 110 and the grid lies
        // centred on the origin.
        const float origin = -0.5f * kBuilding * (kSide - 1);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                auto* b = new CBuildingEntity;
                b->SetModelIndexOnly(kModel);
                // Position, model and flag are set before AddEntity, so the grid receives the
                // building in its final state.
                b->m_placement.position = CVec3(origin + kBuilding * x, origin + kBuilding * y, 0.0f);
                b->m_flags |= ENTITY_FLAG_USES_COLLISION;
                CWorldGrid::AddEntity(b);
                buildings.push_back(b);
            }
        // Car-sized rectangles (2.2 long, 0.9 wide each way) at any heading, some over the buildings' edges.
        testkit::SeededRng rng(11);
        // 117 units. A corner lies at most sqrt(2.2 * 2.2 + 0.9 * 0.9), about 2.4, from its
        // centre, so no rectangle hangs over the grid's outer edge at 120.
        const float extent = 0.5f * kBuilding * kSide - 3.0f;
        for (int32_t i = 0; i < CShadowStore::kFrameShadows; ++i) {
            const float a = rng.Float(0.0f, 6.2831853f);
            const float c = std::cos(a), s = std::sin(a);
            // side is front's direction turned by a right angle: a heading of 0 gives front (2.2,
            // 0) and side (0, -0.9). The height of 1 puts the source above the highest ground.
            rects.push_back({CVec3(rng.Float(-extent, extent), rng.Float(-extent, extent), 1.0f),
                             {2.2f * c, 2.2f * s},
                             {0.9f * s, -0.9f * c}});
        }
        ok = true;
    }
    ~ShadowGrid()
    {
        // Each building leaves the world grid before it is deleted, so the grid is not left with a
        // pointer to freed memory. The model entry is cleared after the last building is gone.
        for (CBuildingEntity* b : buildings) {
            CWorldGrid::RemoveEntity(b);
            delete b;
        }
        CWorldGrid::Shutdown();
        CModelDefStore::ms_models[kModel] = nullptr;
        CTrianglePlaneCache::Shutdown();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }

    void Queue() const
    {
        // Starting from zero, the 48 rectangles fill the frame list exactly. The benchmark calls
        // this once, and the timed passes draw that same list again and again.
        CShadowStore::numFrameShadows = 0;
        for (const Rect& r : rects)
            CShadowStore::QueueFrameShadow(1, nullptr, r.position, 128, 128, 128, 128, false, r.front[0], r.front[1],
                                           r.side[0], r.side[1], 4.5f, 1.0f, nullptr, false);
    }

    // The projected polygons of all the rectangles, each projected alone as a static shadow.
    int32_t ProjectedPolygons() const
    {
        int32_t polygons = 0;
        for (const Rect& r : rects) {
            // Empties the store, so each rectangle's polygons are counted once. As this also
            // resets shared state, the benchmark counts before it calls Queue.
            CShadowStore::Init();
            CShadowStore::UpdateStaticShadow(1, 1, nullptr, r.position, 128, 128, 128, 128, r.front[0], r.front[1],
                                             r.side[0], r.side[1], 4.5f, 1.0f, 0.0f, 0.0f, false);
            for (const CStaticShadow& s : CShadowStore::staticShadows)
                for (const CShadowPolygon* p = s.polygons; p; p = p->next)
                    ++polygons;
        }
        CShadowStore::Init();
        return polygons;
    }
};

void BM_FrameShadowsOverBuildings(benchmark::State& state)
{
    // Declared before the scene and the grid, so the GL context outlives both.
    bench::QueueRun run;
    if (!run.gl.Ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    testkit::SceneEngineScope scene;
    if (!scene.Ok()) {
        state.SkipWithError("the scene library did not start");
        return;
    }
    ShadowGrid grid;
    if (!grid.ok) {
        state.SkipWithError("the buildings' collision was not read");
        return;
    }
    const int32_t polygons = grid.ProjectedPolygons();
    // Fewer polygons than shadows would mean that some fell on nothing, and the pass would be
    // timed with too little to clip.
    if (polygons < CShadowStore::kFrameShadows) {
        state.SkipWithError("the shadows fall on no building");
        return;
    }
    grid.Queue();

    // The baseline's quads: the rectangles' corners on the ground under their centres, lifted like the shadows.
    std::vector<SgIm3DVertex> quads(4 * grid.rects.size());
    std::vector<uint16_t> indices;
    for (size_t i = 0; i < grid.rects.size(); ++i) {
        const uint16_t first = static_cast<uint16_t>(4 * i);
        // The corners below run clockwise seen from above; 0, 2, 1 and 0, 3, 2 turn both triangles
        // anticlockwise, so they face up. The highest index is 4 * 48 - 1 = 191, well within 16
        // bits.
        for (uint16_t k : {0, 2, 1, 0, 3, 2})
            indices.push_back(static_cast<uint16_t>(first + k));
    }
    // Works out the vertices again in each pass, so the baseline pays for building the rectangles
    // as well as for drawing them.
    auto baseline = [&] {
        for (int32_t n = 0; n < kPasses; ++n) {
            for (size_t i = 0; i < grid.rects.size(); ++i) {
                const ShadowGrid::Rect& r = grid.rects[i];
                const float fx = r.front[0], fy = r.front[1], sx = r.side[0], sy = r.side[1];
                const float corners[4][4] = {{fx - sx, fy - sy, 0.0f, 0.0f},
                                             {fx + sx, fy + sy, 1.0f, 0.0f},
                                             {-fx + sx, -fy + sy, 1.0f, 1.0f},
                                             {-fx - sx, -fy - sy, 0.0f, 1.0f}};
                for (int32_t k = 0; k < 4; ++k) {
                    SgIm3DVertex& v = quads[4 * i + static_cast<size_t>(k)];
                    v = {};
                    v.position = {r.position.x + corners[k][0], r.position.y + corners[k][1], 0.06f};
                    v.colour[0] = v.colour[1] = v.colour[2] = v.colour[3] = 128;
                    v.u = corners[k][2];
                    v.v = corners[k][3];
                }
            }
            // The draw and the matching End run only when the transform succeeded.
            if (SgIm3DTransform(quads.data(), static_cast<uint32_t>(quads.size()), nullptr, SG_IM3D_VERTEX_UV)) {
                SgIm3DRenderIndexedPrimitive(SG_PRIM_TRI_LIST, indices.data(), static_cast<int32_t>(indices.size()));
                SgIm3DEnd();
            }
        }
    };
    bench::AgainstBaseline(
        state, static_cast<int64_t>(kPasses) * CShadowStore::kFrameShadows,
        [] {
            for (int32_t n = 0; n < kPasses; ++n)
                CShadowStore::RenderFrameShadows(0);
        },
        baseline, [] { RenderQueue::Finish(gRenderQueue); });
    // Leaves no queued shadow behind for whatever uses the store next.
    CShadowStore::numFrameShadows = 0;
    RenderQueue::Finish(gRenderQueue);
    state.counters["polygons per pass"] = polygons;
    state.counters["buildings"] = static_cast<double>(grid.buildings.size());
}
BENCHMARK(BM_FrameShadowsOverBuildings)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
