/*
 * Checks where pedestrians and cars may be placed on the network: spawn points on footpath links,
 * high footpaths, lane offsets and density, node pairs, and the spread of pedestrians across a
 * path. Spawn points depend on the loaded network, the ground in the world grid, the camera and
 * the game's random numbers, so the fixture builds the first three and each search is preceded by
 * a seed. The lane and spread tests need the network alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Code/Core/GameRandom.h"
#include "Code/camera/GameCamera.h"
#include "RoadFixture.h"
#include "tests/Code/Core/WorldTestEntities.h"

namespace {

// Footpaths over flat ground: a building whose box top is the ground height over a square.
class SpawnTest : public RoadFixture, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        // The network comes up first and the world second, and TearDown takes them down the other
        // way round.
        RoadFixture::SetUp();
        SetUpWorld();
        CGameCamera::SetSphereTestRadius(0.0f);
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        CGameCamera::SetSphereTestRadius(0.0f);
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        for (Ground& g : m_grounds) {
            // The building leaves the grid before it is deleted, and its model entry is cleared
            // before m_grounds releases the model, so neither table is left with a dangling
            // pointer.
            CWorldGrid::RemoveEntity(g.building);
            delete g.building;
            CModelDefStore::ms_models[g.modelIndex] = nullptr;
        }
        m_grounds.clear();
        TearDownWorld();
        RoadFixture::TearDown();
    }

    // Adds a square of ground whose surface is at height top and which reaches half to each side
    // of (cx, cy).
    void AddGround(float cx, float cy, float top, float half)
    {
        // The reference is good until the next ground is added, which may move the vector. The
        // pointers handed out below stay valid even then, since shape and model are on the heap.
        Ground& g = m_grounds.emplace_back();
        g.modelIndex = kModel + static_cast<int32_t>(m_grounds.size());
        g.shape = std::make_unique<CCollisionShape>();
        g.shape->AllocateData(0, 1, 0, 0, 0, false);
        // The box reaches from -1 to 0 in the model's own height, so placing the building at top
        // puts the surface there.
        g.shape->data->boxes[0].Set(CVec3(-half, -half, -1), CVec3(half, half, 0), 0, 0, 0);
        g.shape->flags |= COLSHAPE_NOT_EMPTY;
        g.shape->box.Set(CVec3(-half, -half, -1), CVec3(half, half, 0));
        // The corner of the square is about 1.42 * half from the middle, so 1.5 * half encloses
        // the box.
        g.shape->sphere.Set(CVec3(0, 0, 0), half * 1.5f);
        g.model = std::make_unique<CAtomicModelDef>();
        g.model->SetCollision(g.shape.get(), false);
        CModelDefStore::ms_models[g.modelIndex] = g.model.get();
        g.building = new TestBuilding;
        g.building->SetModelIndexOnly(g.modelIndex);
        g.building->SetPosition(CVec3(cx, cy, top));
        CWorldGrid::AddEntity(g.building);
    }

    // A seed whose first footpath node drawn in area 36 is `index`.
    static uint32_t SeedDrawing(uint32_t index)
    {
        const uint32_t peds = CRoadNetwork::ms_areas[36].pedNodeCount;
        const uint32_t cars = CRoadNetwork::ms_areas[36].carNodeCount;
        for (uint32_t seed = 1;; ++seed) {
            GameRandomSeed(seed);
            GameRandom();
            if (cars + static_cast<uint32_t>(GameRandom()) % peds == index)
                return seed;
        }
    }

    struct Spawn {
        bool found;
        CVec3 position;
        CNodeAddress a, b;
        float fraction;
    };
    static Spawn Find(bool allowSwitchedOff, float x = 100, float y = 100, float radius = 20, float minHidden = 0,
                      float maxHidden = 100)
    {
        // The outputs start at values no search here returns, so one left untouched can be
        // noticed.
        Spawn s{false, CVec3(-1, -1, -1), {}, {}, -1};
        s.found = CRoadNetwork::FindPedSpawnPoint(&s.position, &s.a, &s.b, &s.fraction, allowSwitchedOff, x, y, 0.0f,
                                                  radius, minHidden, maxHidden);
        return s;
    }

    struct Ground {
        int32_t modelIndex = 0;
        std::unique_ptr<CCollisionShape> shape;
        std::unique_ptr<CAtomicModelDef> model;
        TestBuilding* building = nullptr;
    };
    std::vector<Ground> m_grounds;
};

TEST_F(SpawnTest, SpawnRatesCrossingsAndSwitchedOffNodesDecideWhichLinksYieldPoints)
{
    AddGround(100, 100, 0, 200);
    const int32_t a = w.AddPedNode(100, 100, 0.5f), b = w.AddPedNode(110, 100, 0.5f);
    w.Connect(a, b, 10);
    Load();
    CRoadNode& na = N(a);
    CRoadNode& nb = N(b);
    auto rates = [&](uint32_t ra, uint32_t rb) {
        // The spawn rate is a four-bit field in the flags; its old bits are cleared first so that
        // the other flags survive.
        na.flags = (na.flags & ~(15u << NODE_SPAWN_RATE_SHIFT)) | (ra << NODE_SPAWN_RATE_SHIFT);
        nb.flags = (nb.flags & ~(15u << NODE_SPAWN_RATE_SHIFT)) | (rb << NODE_SPAWN_RATE_SHIFT);
    };
    const CRoadArea& area = CRoadNetwork::ms_areas[36];
    struct Case {
        const char* what;
        uint32_t rateA, rateB;
        bool offA, offB, crossing, allowOff;
        int32_t foundOf40;   // -1: some but not all
    } cases[] = {
        {"rate 15 always passes", 15, 15, false, false, false, false, 40},
        {"rate 0 at one end", 0, 15, false, false, false, false, 0},
        {"rate 0 at the other end", 15, 0, false, false, false, false, 0},
        {"a mid rate passes sometimes", 8, 15, false, false, false, false, -1},
        {"crossing links never", 15, 15, false, false, true, false, 0},
        {"on to off", 15, 15, false, true, false, false, 0},
        {"off to on", 15, 15, true, false, false, false, 0},
        {"switched off while wanted", 15, 15, true, true, false, true, 40},
    };
    for (const Case& c : cases) {
        rates(c.rateA, c.rateB);
        na.Set(NODE_SWITCHED_OFF, c.offA);
        nb.Set(NODE_SWITCHED_OFF, c.offB);
        // Connect writes a link in each direction, and either may be drawn, so the flag goes on
        // all links of the area.
        for (uint32_t k = 0; k < area.linkCount; ++k)
            area.linkFlags[k] = c.crossing ? LINK_CROSSING : 0;
        int32_t found = 0;
        // Forty fixed seeds make the counts repeatable, and a case with a middle rate must both
        // succeed and fail among them.
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            GameRandomSeed(seed);
            const Spawn s = Find(c.allowOff);
            if (!s.found)
                continue;
            ++found;
            // The nodes are at 0.5 and the ground at 0, so this shows the point was moved down.
            ASSERT_EQ(s.position.z, 0.0f) << c.what << ": on the ground";
            const float d = std::hypot(s.position.x - 100.0f, s.position.y - 100.0f);
            ASSERT_TRUE(d > 0.0f && d < 40.0f) << c.what;
            ASSERT_TRUE((s.a == A(a) && s.b == A(b)) || (s.a == A(b) && s.b == A(a))) << c.what;
            // Either node may come back as A, and the fraction runs from A to B: with A at 100 and
            // B at 110, 0.25 means x = 102.5.
            const CVec3 along = N(s.a == A(a) ? a : b).Position() * (1.0f - s.fraction) +
                                N(s.a == A(a) ? b : a).Position() * s.fraction;
            ASSERT_FLOAT_EQ(along.x, s.position.x) << c.what << ": the point at the fraction from A";
        }
        if (c.foundOf40 < 0) {
            EXPECT_GT(found, 0) << c.what;
            EXPECT_LT(found, 40) << c.what;
        } else {
            EXPECT_EQ(found, c.foundOf40) << c.what;
        }
    }
}

TEST_F(SpawnTest, HiddenPointsNeedTheHiddenRingAndAnotherDraw)
{
    AddGround(100, 100, 0, 200);
    const int32_t a = w.AddPedNode(100, 100, 0), b = w.AddPedNode(140, 100, 0);
    w.Connect(a, b, 40);
    Load();
    // Every sphere is out of view of a camera far above with a tiny test radius.
    CGameCamera::SetSphereTestRadius(0.001f);
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 1.0e6f);
    int32_t found = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        GameRandomSeed(seed);
        const Spawn s = Find(false, 100, 100, 20, 25, 35);
        if (!s.found)
            continue;
        ++found;
        // The hidden ring is 25 to 35 from x = 100 and the link runs along x, so points must lie
        // between 125 and 135.
        EXPECT_GT(s.position.x, 125.0f);
        EXPECT_LT(s.position.x, 135.0f);
    }
    EXPECT_GT(found, 0);
    GameRandomSeed(1);
    // The link ends 40 from the point, short of the ring's inner edge at 50.
    EXPECT_FALSE(Find(false, 100, 100, 20, 50, 60).found) << "nothing of the link lies in the hidden ring";
    GameRandomSeed(1);
    EXPECT_FALSE(Find(false, 300, 100).found) << "the drawn node is too far from the point";
}

TEST_F(SpawnTest, GroundFourBelowGivesUpAtOnce)
{
    // Two footpaths within reach: a-b over ground 4 below the path, c-d over ground level with it.
    AddGround(100, 100, -4, 20);
    AddGround(100, 140, 0, 15);
    const int32_t a = w.AddPedNode(100, 100, 0), b = w.AddPedNode(110, 100, 0);
    const int32_t c = w.AddPedNode(100, 140, 0), d = w.AddPedNode(110, 140, 0);
    w.Connect(a, b, 10);
    w.Connect(c, d, 10);
    w.Connect(a, c, 40);
    Load();

    // Drawing a first makes the search begin over the low ground. It must then stop, although c
    // and d would offer a good point.
    GameRandomSeed(SeedDrawing(A(a).index));
    Spawn s = Find(false, 100, 120, 40);
    EXPECT_FALSE(s.found) << "the first point taken lies 4 above its ground";
    EXPECT_EQ(s.a, A(a));
    EXPECT_EQ(s.position.z, 0.0f) << "the point as found, not moved to the ground";

    GameRandomSeed(SeedDrawing(A(c).index));
    s = Find(false, 100, 120, 40);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.a, A(c));
    EXPECT_EQ(s.position.z, 0.0f);

    // High footpaths: above 900, within 50 of the point, on a roof.
    AddGround(400, 400, 950, 30);
    const int32_t roofA = w.AddPedNode(400, 400, 950.5f), roofB = w.AddPedNode(410, 400, 950.5f);
    w.Connect(roofA, roofB, 10);
    // The writer still holds the earlier footpaths, so this load brings them back along with the
    // roof.
    Load();
    CVec3 p(0, 0, 0);
    float f = -1;
    GameRandomSeed(3);
    ASSERT_TRUE(CRoadNetwork::FindHighPedSpawnPoint(&p, &f, 400, 400));
    EXPECT_EQ(p.z, 950.0f);
    // The fraction may run from either end, which gives 400 + 10f or 410 - 10f.
    EXPECT_TRUE(std::fabs(p.x - (400.0f + 10.0f * f)) < 0.001f || std::fabs(p.x - (410.0f - 10.0f * f)) < 0.001f);
    EXPECT_FALSE(CRoadNetwork::FindHighPedSpawnPoint(&p, &f, 100, 100)) << "street-level footpaths";
}

using LaneTest = RoadFixture;

TEST_F(LaneTest, LaneOffsetsDensityAndSpawnPairs)
{
    struct Case {
        uint16_t toA, fromA;
        uint8_t median;
        float offset;
    } cases[] = {{3, 0, 0, -1.0f}, {0, 3, 0, -1.0f}, {1, 0, 0, 0.0f},  {1, 1, 0, 0.5f},
                 {2, 2, 43, 43 / 86.4f + 0.5f}, {0, 0, 9, 0.5f}};
    for (const Case& c : cases) {
        CNavLink l{};
        // Lanes toward A take the lowest three bits and lanes from A the next three, so 2 and 2
        // are stored as 2 + 16 = 18.
        l.laneBits = static_cast<uint16_t>(c.toA | (c.fromA << 3));
        l.medianWidth = c.median;
        EXPECT_FLOAT_EQ(CRoadNetwork::LaneOffset(l), c.offset) << c.toA << "/" << c.fromA;
    }

    // Density: every link of a car node within 80 in x and y, both ends counted, lanes times 2-D length.
    const int32_t p = w.AddCarNode(100, 100, 0), q = w.AddCarNode(130, 100, 5);
    w.Connect(p, q, 30, 0, w.AddNavLink(p, q, 2, 1));
    const int32_t r = w.AddCarNode(100, 110, 0);
    const int32_t s = w.AddCarNode(100, 125, 0);
    w.AddCarNode(100, 150, 0);
    w.Connect(r, s, 15);
    Load();
    // The link from p to q is 30 long in the plane with 2 + 1 lanes, and is counted once from each
    // end: 180 / 2500. The height of q doesn't count, and r-s adds nothing because it has no
    // navigation link.
    EXPECT_FLOAT_EQ(CRoadNetwork::LaneDensityAround(100, 100), 2 * 30 * 3 / 2500.0f);
    EXPECT_FLOAT_EQ(CRoadNetwork::LaneDensityAround(200, 100), 30 * 3 / 2500.0f) << "only q within 80";
    EXPECT_FLOAT_EQ(CRoadNetwork::LaneDensityAround(400, 400), 0.0f);

    // From (100, 112) the nearest are r, s (r's neighbour), then p: B is the third.
    CNodeAddress a, b;
    CRoadNetwork::FindSpawnNodePair(false, 100, 112, 0, &a, &b);
    EXPECT_EQ(a, A(r));
    EXPECT_EQ(b, A(p));
    CRoadNetwork::Init();
    // After Init no area is loaded. The preset addresses show that both outputs are cleared.
    a = b = CNodeAddress{7, 7};
    CRoadNetwork::FindSpawnNodePair(false, 100, 102, 0, &a, &b);
    EXPECT_TRUE(a.IsNone());
    EXPECT_TRUE(b.IsNone());
}

TEST_F(LaneTest, PedsSpreadAcrossThePathBySeed)
{
    testkit::RoadNetworkWriter::NodeRecord record;
    record.pedestrian = true;
    record.x = 100;
    record.y = 200;
    record.z = 3;
    record.width = 40;
    const int32_t wide = w.AddNode(record);
    record.x = 120;
    record.width = 20;
    const int32_t narrow = w.AddNode(record);
    Load();
    const float step = 40 * 0.00775f;
    // Each half of the seed byte gives one axis, the low half x and the high half y, as its value
    // less 7 times the step. 0x77 is therefore the middle, and 0xF0 gives -7 steps in x and 15 - 7
    // = 8 in y.
    EXPECT_EQ(CRoadNetwork::PedPositionOnNode(A(wide), 0x77), CVec3(100, 200, 3));
    const CVec3 shifted = CRoadNetwork::PedPositionOnNode(A(wide), 0xF0);
    EXPECT_FLOAT_EQ(shifted.x, 100 - 7 * step);
    EXPECT_FLOAT_EQ(shifted.y, 200 + 8 * step);
    // The area has two nodes, so index 9 doesn't exist and the origin is returned.
    EXPECT_EQ(CRoadNetwork::PedPositionOnNode({36, 9}, 0xF0), CVec3(0, 0, 0));

    float x = 10, y = 20;
    // The low half of 0x18 is 8 and the high half 1, which gives +1 and -6 steps of 20 * 0.00775 =
    // 0.155.
    CRoadNetwork::SpreadBySeed(A(wide), A(narrow), 0x18, &x, &y);
    EXPECT_FLOAT_EQ(x, 10 + 1 * 20 * 0.00775f) << "the narrower width";
    EXPECT_FLOAT_EQ(y, 20 - 6 * 20 * 0.00775f);
    CRoadNetwork::SpreadBySeed(A(wide), CNodeAddress{}, 0x18, &x, &y);
    EXPECT_FLOAT_EQ(x, 10 + 1 * 20 * 0.00775f) << "unchanged without both nodes";
}

} // namespace
