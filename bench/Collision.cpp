/*
 * Times the collision tests against one mesh building, first with a car shape that reaches through
 * a wall, then with a fixed set of lines. The shape test is timed on its own, while the line test
 * is set against a baseline that runs over the same lines and is chosen at build time. Both
 * benchmarks create the entity pools and the triangle plane cache before they build a shape, and
 * delete their shapes before they shut these down again.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/streaming/Collision.h"
#include "bench/BenchRatio.h"
#include "testkit/Rng.h"

#if VRX_BENCH_BULLET
#include <btBulletCollisionCommon.h>
#endif

namespace {

// A building of 500 triangles: a 10 x 25 grid of quads folded into walls and a roof around a 20 x 20 footprint.
CCollisionShape* MakeBuilding()
{
    // The grid has 26 x 11 vertices. Columns 0 and 25 both fall on (-10, -10), so the wall closes
    // on doubled vertices instead of wrapping its indices.
    const int cols = 25, rows = 10;
    CCollisionShape* s = new CCollisionShape;
    s->AllocateData(0, 0, 0, (cols + 1) * (rows + 1), cols * rows * 2, false);
    for (int r = 0; r <= rows; r++)
        for (int c = 0; c <= cols; c++) {
            // The whole part of u picks the side and the rest the place along it: column 10 gives
            // u = 1.6, which is x = 10 and y = 2.
            float u = c / float(cols) * 4.0f; // perimeter position 0..4
            float x, y;
            if (u < 1) { x = -10 + 20 * u; y = -10; }
            else if (u < 2) { x = 10; y = -10 + 20 * (u - 1); }
            else if (u < 3) { x = 10 - 20 * (u - 2); y = 10; }
            else { x = -10; y = 10 - 20 * (u - 3); }
            s->data->vertices[r * (cols + 1) + c] = CVec3(x, y, r * 1.5f);
        }
    int t = 0;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) {
            // a and b are the lower corners of the quad, d and e the ones above them. The first
            // quad has a = 0, b = 1, d = 26 and e = 27, giving triangles (0, 27, 1) and (0, 26,
            // 27), both wound the same way.
            uint32_t a = r * (cols + 1) + c, b = a + 1, d = a + cols + 1, e = d + 1;
            s->data->triangles[t++] = CCollisionTriangle{a, e, b, 0, 0};
            s->data->triangles[t++] = CCollisionTriangle{a, d, e, 0, 0};
        }
    s->box.Set(CVec3(-10, -10, 0), CVec3(10, 10, 15));
    // The farthest vertices could lie about 16.01 from this centre, at the corners of the box, so
    // a radius of 17 holds the whole mesh.
    s->sphere.Set(CVec3(0, 0, 7.5f), 17);
    return s;
}

// A car: 6 body spheres and 4 wheel lines.
CCollisionShape* MakeCar()
{
    CCollisionShape* s = new CCollisionShape;
    s->AllocateData(6, 0, 4, 0, 0, false);
    // The remainder picks the side and the integer division the row, so sphere 3 lies at x = 0.6,
    // y = 0.
    for (int i = 0; i < 6; i++)
        s->data->spheres[i].Set(CVec3(i % 2 ? 0.6f : -0.6f, -1.5f + (i / 2) * 1.5f, 0.5f), 0.8f, 0, 3, 0);
    for (int i = 0; i < 4; i++) {
        float x = i % 2 ? 0.8f : -0.8f, y = i / 2 ? 1.3f : -1.3f;
        s->data->Lines()[i].Set(CVec3(x, y, 0.2f), CVec3(x, y, -0.4f));
    }
    s->box.Set(CVec3(-1, -2.5f, -0.5f), CVec3(1, 2.5f, 1.5f));
    s->sphere.Set(CVec3(0, 0, 0.5f), 2.8f);
    return s;
}

void BM_ShapeVsShapeBuildingCar(benchmark::State& state)
{
    CEntityPools::Create();
    CTrianglePlaneCache::Init();
    CCollisionShape* building = MakeBuilding();
    CCollisionShape* car = MakeCar();
    CPlacementMatrix mb{}, mc{};
    mb.MakeIdentity();
    mc.MakeIdentity();
    // The wall is at x = 10. The car's right-hand spheres are centred at 10.1 with radius 0.8 and
    // cut through it, while the left-hand ones end at 9.7 and stay clear.
    mc.position = CVec3(9.5f, 0.0f, 0.8f); // parked against a wall
    CCollisionContact contacts[32], lineContacts[4];
    int64_t total = 0;
    for (auto _ : state) {
        // Set to 1 again for every test, so none starts from values an earlier one left behind.
        float lineValues[4] = {1, 1, 1, 1};
        total += CCollisionTests::ShapeVsShape(mc, *car, mb, *building, contacts, lineContacts, lineValues, false);
        benchmark::DoNotOptimize(contacts);
    }
    state.counters["contacts/test"] = double(total) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
    delete car;
    delete building;
    CTrianglePlaneCache::Shutdown();
    CEntityPools::Destroy();
}
BENCHMARK(BM_ShapeVsShapeBuildingCar);

std::vector<CCollisionLine> SeededLines()
{
    // The end points spread to 30 on either side while the building ends at 10, so the set mixes
    // lines that meet it with lines that pass by.
    testkit::SeededRng rng;
    std::vector<CCollisionLine> lines(256);
    for (CCollisionLine& l : lines)
        l.Set(CVec3(rng.Float(-30, 30), rng.Float(-30, 30), rng.Float(0, 15)),
              CVec3(rng.Float(-30, 30), rng.Float(-30, 30), rng.Float(0, 15)));
    return lines;
}

#if VRX_BENCH_BULLET
// The same mesh in the reference library's triangle-mesh shape (its own bounding-volume tree), and the closest hit of
// each line through its single-object ray test.
struct ReferenceMesh {
    // The shape refers to this mesh instead of copying it, so the mesh has to live longer; the
    // destructor deletes the shape before the members go.
    btTriangleMesh mesh;
    btBvhTriangleMeshShape* shape;
    btCollisionObject object;

    explicit ReferenceMesh(const CCollisionShapeData& d)
    {
        for (int32_t i = 0; i < d.numTriangles; i++) {
            const CCollisionTriangle& t = d.triangles[i];
            auto v = [&](uint32_t k) { return btVector3(d.vertices[k].x, d.vertices[k].y, d.vertices[k].z); };
            mesh.addTriangle(v(t.a), v(t.b), v(t.c));
        }
        shape = new btBvhTriangleMeshShape(&mesh, true);
        object.setCollisionShape(shape);
        object.setWorldTransform(btTransform::getIdentity());
    }
    ~ReferenceMesh() { delete shape; }

    bool Closest(const CCollisionLine& l) const
    {
        const btVector3 from(l.start.x, l.start.y, l.start.z), to(l.end.x, l.end.y, l.end.z);
        btCollisionWorld::ClosestRayResultCallback result(from, to);
        // The ray's ends are passed as the positions of two unrotated transforms.
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to),
                                        const_cast<btCollisionObject*>(&object), shape, object.getWorldTransform(),
                                        result);
        return result.hasHit();
    }
};
#endif

// 256 seeded lines against the building: the engine's closest-hit line of sight, against the reference library's ray
// test on the same triangles when it is there (otherwise against the yes-or-no test of the same lines).
void BM_LineOfSightBuilding(benchmark::State& state)
{
    CEntityPools::Create();
    CTrianglePlaneCache::Init();
    CCollisionShape* building = MakeBuilding();
    CPlacementMatrix m{};
    m.MakeIdentity();
    const std::vector<CCollisionLine> lines = SeededLines();
    int64_t hits = 0, referenceHits = 0;
#if VRX_BENCH_BULLET
    ReferenceMesh reference(*building->data);
    auto baseline = [&] {
        for (const CCollisionLine& l : lines)
            referenceHits += reference.Closest(l);
    };
#else
    auto baseline = [&] {
        for (const CCollisionLine& l : lines)
            referenceHits += CCollisionTests::TestLineOfSight(l, m, *building, false, false);
    };
#endif
    bench::AgainstBaseline(
        state, static_cast<int64_t>(lines.size()),
        [&] {
            for (const CCollisionLine& l : lines) {
                CCollisionContact c;
                // A fresh limit for each line, at its far end, so a near hit on one line cannot
                // hide a hit on the next.
                float best = 1.0f;
                hits += CCollisionTests::ProcessLineOfSight(l, m, *building, c, best, false, false);
                benchmark::DoNotOptimize(c);
            }
        },
        baseline);
    // Both ratios count 256 lines to an iteration, so a gap between them shows that the two sides
    // disagree about what is hit.
    state.counters["hit ratio"] = double(hits) / double(state.iterations() * lines.size());
    state.counters["reference hit ratio"] = double(referenceHits) / double(state.iterations() * lines.size());
    delete building;
    CTrianglePlaneCache::Shutdown();
    CEntityPools::Destroy();
}
BENCHMARK(BM_LineOfSightBuilding)->UseManualTime();

} // namespace
