#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WaterCannons.h"
#include "testkit/SceneEngine.h"
#include "tests/Code/Core/WorldTestEntities.h"

namespace {

// A small world of 2 x 2 x 2 boxes on a fake clock; the jets freed before and after each test.
class WaterCannonsTest : public ::testing::Test, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.Ok());
        SetUpWorld();
        shape.AllocateData(0, 1, 0, 0, 0, false);
        shape.data->boxes[0].Set(CVec3(-1, -1, -1), CVec3(1, 1, 1), 0, 0, 0);
        shape.flags |= COLSHAPE_NOT_EMPTY;
        ResetPlayerRecords();
        CFrameClock::gameTimeMs = 20000;
        CFrameClock::timeStep = 1.0f;
        CFrameClock::frameCounter = 0;
        CWaterCannons::Init();
    }
    void TearDown() override
    {
        CWaterCannons::Init();
        TearDownWorld();
    }
    // An AI cannon truck standing at x along the x axis, facing +y.
    CVehicleEntity* Truck(float x)
    {
        CVehicleEntity* v = Place<CVehicleEntity>(x, 0.0f);
        v->m_modelIndex = 407;
        v->SetStatus(VEHICLE_STATUS_PHYSICS);
        return v;
    }
    static const CWaterCannon* JetOf(const CVehicleEntity* v)
    {
        for (const CWaterCannon& jet : CWaterCannons::jets)
            if (jet.owner == v)
                return &jet;
        return nullptr;
    }
    static void Frame()
    {
        CWaterCannons::Update();
        CFrameClock::gameTimeMs += 20;
        ++CFrameClock::frameCounter;
    }
    testkit::SceneEngineScope engine;
};

TEST_F(WaterCannonsTest, AFourthCannonShootsNoWaterWhileThreeJetsExist)
{
    const CVec3 target(0.0f, 30.0f, 0.0f);
    CVehicleEntity* trucks[4] = {Truck(0.0f), Truck(10.0f), Truck(20.0f), Truck(30.0f)};
    for (CVehicleEntity* t : trucks)
        CWaterCannons::FireFromVehicle(t, &target);
    for (int32_t i = 0; i < 3; ++i) {
        const CWaterCannon* jet = JetOf(trucks[i]);
        ASSERT_NE(jet, nullptr) << i;
        EXPECT_EQ(jet->active[jet->head], 1);
    }
    EXPECT_EQ(JetOf(trucks[3]), nullptr);

    // No target, or a truck that is not standing: nothing is launched.
    CWaterCannons::Init();
    CWaterCannons::FireFromVehicle(trucks[0], nullptr);
    trucks[1]->SetStatus(VEHICLE_STATUS_PLAYER);
    CWaterCannons::FireFromVehicle(trucks[1], &target);
    EXPECT_EQ(JetOf(trucks[0]), nullptr);
    EXPECT_EQ(JetOf(trucks[1]), nullptr);
    for (CVehicleEntity* t : trucks)
        delete t;
}

// The head only starts stepping 150 ms after the jet began, then steps every update: a jet no longer fed is gone
// within 32 updates, and while fed its points fall under gravity.
TEST_F(WaterCannonsTest, AJetNoLongerFedDisappearsWithin32Updates)
{
    CVehicleEntity* truck = Truck(0.0f);
    const CVec3 target(0.0f, 30.0f, 0.0f);
    for (int32_t i = 0; i < 20; ++i) {
        CWaterCannons::FireFromVehicle(truck, &target);
        Frame();
    }
    const CWaterCannon* jet = JetOf(truck);
    ASSERT_NE(jet, nullptr);
    int32_t live = 0;
    for (uint8_t a : jet->active)
        live += a;
    EXPECT_GT(live, 10);
    // The point launched first (slot 0, overwritten until 150 ms) has flown on and lost height speed.
    EXPECT_GT(jet->points[0].y, 2.0f);
    int32_t updates = 0;
    while (JetOf(truck) && updates < 40) {
        Frame();
        ++updates;
    }
    EXPECT_EQ(JetOf(truck), nullptr);
    EXPECT_LE(updates, 32);
    EXPECT_GT(updates, 20);
    delete truck;
}

// A ped inside the jet's box and near a point is pushed along the jet (never against it) and gets event 64, on
// every fourth frame offset by the jet's index.
TEST_F(WaterCannonsTest, APedInTheJetIsPushedAlongItEveryFourthFrame)
{
    struct Case {
        const char* what;
        CVec3 speed;
        CVec3 expected;   // after one push
    };
    const Case cases[] = {
        {"standing", CVec3(0.0f, 0.0f, 0.0f), CVec3(0.001f, 0.0005f, 0.0f)},
        {"moving against the jet", CVec3(-0.3f, 0.2f, 0.0f), CVec3(-0.269f, 0.2f, 0.0f)},
    };
    CVehicleEntity* truck = Truck(50.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPedEntity* ped = Place<TestPed>(0.0f, 0.0f, 0.0f);
        ped->m_flags |= ENTITY_FLAG_USES_COLLISION;
        ped->moveSpeed = c.speed;
        CWaterCannons::Init();
        // Jet 1: points at the corners of a box around the ped and one 0.5 from it, all flying along (0.1, 0.05, 0).
        CWaterCannon& jet = CWaterCannons::jets[1];
        jet.owner = truck;
        jet.startTime = CFrameClock::gameTimeMs + 100000;   // the head stays put
        const CVec3 points[3] = {CVec3(-2.0f, -2.0f, -2.0f), CVec3(2.0f, 2.0f, 2.0f), CVec3(0.5f, 0.0f, 0.0f)};
        for (int32_t i = 0; i < 3; ++i) {
            jet.points[i] = points[i];
            jet.velocities[i] = CVec3(0.1f, 0.05f, 0.0f);
            jet.active[i] = 1;
        }
        CFrameClock::frameCounter = 0;
        for (int32_t frame = 0; frame < 8; ++frame) {
            const CVec3 before = ped->moveSpeed;
            Frame();
            const bool pushed = ped->moveSpeed.x != before.x || ped->moveSpeed.y != before.y;
            // Jet 1 looks at peds when (frame + 1) & 3 is 0.
            if (frame != 3 && frame != 7) {
                EXPECT_FALSE(pushed) << frame;
                continue;
            }
            EXPECT_TRUE(pushed) << frame;
            if (frame == 3) {
                EXPECT_NEAR(ped->moveSpeed.x, c.expected.x, 1e-6f);
                EXPECT_NEAR(ped->moveSpeed.y, c.expected.y, 1e-6f);
                const auto* hit = static_cast<const CEventKind64*>(ped->mind->eventQueue.FindByType(64));
                ASSERT_NE(hit, nullptr);
                EXPECT_NEAR(hit->first.x, 0.5f + 4.0f * 0.1f, 1e-5f) << "the point's place in that frame";
                EXPECT_FLOAT_EQ(hit->second.y, 0.05f);
            }
        }
        delete ped;
    }
    delete truck;
}

// The drawing walks from the head back along the jet and ends at the first segment whose line hits a wall: the
// splash reported to the sound emitter is at the nearer of two walls.
TEST_F(WaterCannonsTest, TheDrawingEndsAtTheFirstSegmentThatHitsAWall)
{
    CVehicleEntity* truck = Truck(50.0f);
    CWorldEntity* nearWall = Place<TestBuilding>(0.0f, 0.0f);
    CWorldEntity* farWall = Place<TestBuilding>(10.0f, 0.0f);
    CWorldGrid::AddEntity(farWall);
    // Head 5 at x = -6, older points farther along +x; both walls lie across the jet.
    auto lay = [&] {
        CWaterCannons::Init();
        CWaterCannon& jet = CWaterCannons::jets[0];
        jet.owner = truck;
        jet.head = 5;
        const float xs[6] = {12.0f, 8.0f, 5.0f, 2.0f, -2.5f, -6.0f};
        for (int32_t i = 0; i < 6; ++i) {
            jet.points[i] = CVec3(xs[i], 0.0f, 0.0f);
            jet.active[i] = 1;
        }
        CWaterCannons::Render();
        return jet.sound.hitValid ? jet.sound.hitPoint.x : -100.0f;
    };
    EXPECT_NEAR(lay(), 11.0f, 1e-4f) << "with the far wall only, the walk reaches it";
    CWorldGrid::AddEntity(nearWall);
    EXPECT_NEAR(lay(), 1.0f, 1e-4f) << "the near wall ends the walk";

    // A gap of 5 or more between two points ends the walk before the walls.
    CWaterCannons::Init();
    CWaterCannon& jet = CWaterCannons::jets[0];
    jet.owner = truck;
    jet.head = 1;
    jet.points[1] = CVec3(-6.0f, 0.0f, 0.0f);
    jet.points[0] = CVec3(-1.0f, 0.0f, 0.0f);
    jet.active[0] = jet.active[1] = 1;
    jet.sound.SetHit(CVec3(0.0f, 0.0f, 0.0f));
    CWaterCannons::Render();
    EXPECT_EQ(jet.sound.hitValid, 0) << "the frame's hit is cleared";
    CWorldGrid::RemoveEntity(nearWall);
    CWorldGrid::RemoveEntity(farWall);
    delete nearWall;
    delete farWall;
    delete truck;
}

} // namespace
