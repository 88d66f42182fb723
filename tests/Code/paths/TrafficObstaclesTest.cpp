#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Code/Core/NameKey.h"
#include "Code/ai/PedMind.h"
#include "TrafficFixture.h"

namespace {

// Scripted vehicles, peds and objects placed in the world grid round a car at (300, 300) facing +x.
class TrafficObstaclesTest : public TrafficFixture {
protected:
    static constexpr float kTop = 20.0f;
    static constexpr int32_t kFirstObjectModel = 150;

    void TearDown() override
    {
        CPlayerRecord::ms_players[0].ped = nullptr;
        for (CWorldEntity* e : m_placed) {
            CWorldGrid::RemoveEntity(e);
            delete e;
        }
        m_placed.clear();
        for (auto& m : m_objectModels)
            CModelDefStore::ms_models[m.id] = nullptr;
        m_objectModels.clear();
        TrafficFixture::TearDown();
    }

    // A car in the world facing along `forward` (horizontal), moving at `speed` units per second along it.
    CCarEntity* Car(float x, float y, const CVec3& forward = CVec3(1, 0, 0), float speed = 0.0f)
    {
        CCarEntity* v = new CCarEntity(kCar, 1, 1);
        v->EnsureMatrix();
        v->m_matrix->forward = forward;
        v->m_matrix->right = CVec3(forward.y, -forward.x, 0.0f);
        v->m_matrix->up = CVec3(0, 0, 1);
        v->SetPosition(CVec3(x, y, 0));
        v->moveSpeed = forward * (speed / 60.0f);
        v->SetStatus(VEHICLE_STATUS_TRAFFIC);
        v->driveState.cruiseSpeed = static_cast<uint8_t>(kTop);
        v->driveState.speedFactor = 1.0f;
        v->driveState.lastMovingTime = CFrameClock::gameTimeMs;
        CWorldGrid::AddEntity(v);
        m_placed.push_back(v);
        return v;
    }
    TestPed* Ped(float x, float y)
    {
        TestPed* p = new TestPed;
        p->SetModelIndexOnly(kModel);
        p->SetPosition(CVec3(x, y, 0));
        CWorldGrid::AddEntity(p);
        m_placed.push_back(p);
        return p;
    }
    // An object of a named model standing upright (or lying down) at a point.
    CObjectEntity* Object(const char* name, float x, float y, bool upright = true, uint16_t modelFlags = 0)
    {
        ObjectModel& m = m_objectModels.emplace_back();
        m.id = kFirstObjectModel + static_cast<int32_t>(m_objectModels.size());
        m.def = std::make_unique<CAtomicModelDef>();
        m.def->SetCollision(&shape, false);
        m.def->nameKey = NameKeyUpperCase(name);
        m.def->flags = static_cast<uint16_t>(m.def->flags | modelFlags);
        CModelDefStore::ms_models[m.id] = m.def.get();
        CObjectEntity* o = new CObjectEntity;
        o->SetModelIndexOnly(m.id);
        o->EnsureMatrix();
        if (!upright) {
            o->m_matrix->up = CVec3(1, 0, 0);
            o->m_matrix->right = CVec3(0, 0, -1);
        }
        o->SetPosition(CVec3(x, y, 0));
        CWorldGrid::AddEntity(o);
        m_placed.push_back(o);
        return o;
    }
    // Puts the player's ped in a vehicle as its driver.
    TestPed* MakePlayerDriver(CVehicleEntity* v)
    {
        TestPed* p = new TestPed;
        p->pedType = 0;
        p->vehicle = v;
        p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        v->driver = p;
        CPlayerRecord::ms_players[0].ped = p;
        m_placed.push_back(p);
        return p;
    }
    // Whether the ped's mind noticed a vehicle-coming event since the last Forget.
    static bool Warned(const CPedEntity* p) { return p->mind && p->mind->topEventTypeSinceScript == 12; }
    static void Forget(CPedEntity* p) { p->mind->topEventTypeSinceScript = p->mind->topEventPrioritySinceScript = 0; }

    struct ObjectModel {
        int32_t id = 0;
        std::unique_ptr<CAtomicModelDef> def;
    };
    std::vector<CWorldEntity*> m_placed;
    std::vector<ObjectModel> m_objectModels;
};

TEST_F(TrafficObstaclesTest, StylesDecideHowMuchACarAheadSlowsTheScanningCar)
{
    struct Case {
        uint8_t style;
        float expected;
    } cases[] = {
        {DriveStyle::Cautious, 12.3077f},       // 0.615 of top: ahead but not closing
        {DriveStyle::CautiousNoSignals, 12.3077f},
        {DriveStyle::Orderly, (12.3077f + kTop) / 2},
        {DriveStyle::Evasive, kTop},
        {DriveStyle::Heedless, kTop},
        {DriveStyle::EvasiveWithSignals, kTop},
        {DriveStyle::EvasivePedSafe, kTop},    // does not scan vehicles; half of nothing found
    };
    CCarEntity* own = Car(300, 300, CVec3(1, 0, 0), kTop);
    CCarEntity* ahead = Car(310, 300, CVec3(1, 0, 0), kTop);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        own->driveState.driveStyle = c.style;
        own->driveState.driveFlags = 0;
        EXPECT_NEAR(CTrafficControl::SlowForObstacles(own), c.expected, 1e-3f);
        const bool scans = c.style != DriveStyle::Evasive && c.style != DriveStyle::Heedless &&
                           c.style != DriveStyle::EvasiveWithSignals;
        EXPECT_EQ(own->driveState.HasFlag(DRIVE_FLAG_BLOCKED_BY_VEHICLE), scans && c.style != 6);
    }
    own->driveState.driveStyle = DriveStyle::Cautious;
    CTrafficControl::SlowForObstacles(own);
    EXPECT_EQ(own->driveState.blockingVehicle, ahead);
    EXPECT_TRUE(own->HasVehicleFlag(1ull << 13));

    // Closing in on a stopped car 10 ahead (5.4 between the boxes) at 20: contact in 0.27 s.
    ahead->moveSpeed = CVec3(0, 0, 0);
    EXPECT_NEAR(CTrafficControl::SlowForObstacles(own), (5.4f / kTop - 0.2f) * 0.7692308f * kTop, 1e-3f);
    // Nose to tail: at once.
    ahead->SetPosition(CVec3(304.7f, 300, 0));
    EXPECT_FLOAT_EQ(CTrafficControl::SlowForObstacles(own), 0.0f);
    // Behind, beside out of the slope, or far above: ignored.
    ahead->SetPosition(CVec3(290, 300, 0));
    EXPECT_FLOAT_EQ(CTrafficControl::SlowForObstacles(own), kTop);
    ahead->SetPosition(CVec3(308, 300, 12));
    EXPECT_FLOAT_EQ(CTrafficControl::SlowForObstacles(own), kTop);
}

TEST_F(TrafficObstaclesTest, APedInFrontCapsTheSpeedAndStartsABrakeOrAWait)
{
    CCarEntity* own = Car(300, 300, CVec3(1, 0, 0), kTop);
    TestPed* ped = Ped(0, 0);
    struct Case {
        const char* what;
        CVec3 at;
        float speed;
        float expected;
        int8_t manoeuvre;
    } cases[] = {
        {"0.5 beyond the front", CVec3(302.8f, 300, 0), kTop, 1.0f, DriveManoeuvre::Brake},
        {"3 beyond the front", CVec3(305.3f, 300, 0), kTop, 2.0f / 13.0f * kTop, DriveManoeuvre::Wait},
        {"8 beyond the front", CVec3(310.3f, 300, 0), kTop, 7.0f / 13.0f * kTop, DriveManoeuvre::None},
        {"beside the lane", CVec3(305.3f, 302, 0), kTop, kTop, DriveManoeuvre::None},
        {"the car is standing", CVec3(305.3f, 300, 0), 0.0f, kTop, DriveManoeuvre::None},
        {"behind the front", CVec3(301.0f, 300, 0), kTop, kTop, DriveManoeuvre::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWorldGrid::RemoveEntity(ped);
        ped->SetPosition(c.at);
        CWorldGrid::AddEntity(ped);
        own->moveSpeed = CVec3(c.speed / 60.0f, 0, 0);
        own->driveState.manoeuvre = DriveManoeuvre::None;
        own->driveState.driveFlags = 0;
        EXPECT_NEAR(CTrafficControl::SlowForObstacles(own), c.expected, 1e-3f);
        EXPECT_EQ(own->driveState.manoeuvre, c.manoeuvre);
        if (c.manoeuvre != DriveManoeuvre::None) {
            EXPECT_EQ(own->driveState.manoeuvreEndTime, CFrameClock::gameTimeMs + 4000);
        }
        EXPECT_EQ(own->driveState.HasFlag(DRIVE_FLAG_PED_AHEAD), c.expected < kTop);
    }
}

TEST_F(TrafficObstaclesTest, ARoadBarrierSlowsFromTwentyAndStopsInsideSeven)
{
    CCarEntity* own = Car(300, 300, CVec3(1, 0, 0), kTop);
    struct Case {
        const char* name;
        CVec3 at;
        float expected;
    } cases[] = {
        {"DYN_ROADBARRIER_6", CVec3(310, 300, 0), 3.0f / 13.0f * kTop},
        {"la_fuckcar1", CVec3(306, 300, 0), 0.0f},
        {"la_fuckcar2", CVec3(313, 300, 0), 6.0f / 13.0f * kTop},
        {"la_fuckcar2", CVec3(315, 300, 0), kTop},            // outside the square of 14
        {"DYN_ROADBARRIER_6", CVec3(306, 303, 0), kTop},     // beside: 3 > radius 1.5 + half-width 1
        {"DYN_ROADBARRIER_6", CVec3(296, 300, 0), kTop},     // behind
        {"lamppost1", CVec3(306, 300, 0), kTop},            // not a barrier
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.at.x << ", " << c.at.y);
        CObjectEntity* o = Object(c.name, c.at.x, c.at.y);
        EXPECT_NEAR(CTrafficControl::SlowForObstacles(own), c.expected, 1e-3f);
        CWorldGrid::RemoveEntity(o);
    }
}

TEST_F(TrafficObstaclesTest, OnlyTheEarlierOfTwoDeadlockedCarsGivesWay)
{
    CFrameClock::gameTimeMs = 100000;
    CCarEntity* first = Car(300, 300, CVec3(1, 0, 0));
    CCarEntity* second = Car(306, 300, CVec3(-1, 0, 0));
    ASSERT_LT(CEntityPools::ms_vehiclePool->IndexOf(first), CEntityPools::ms_vehiclePool->IndexOf(second));
    struct Case {
        const char* what;
        uint32_t stillSince;
        bool givesWay;
    } cases[] = {{"still for 20 s", 80000, true}, {"still for 10 s", 90000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (CCarEntity* v : {first, second}) {
            v->SetStatus(VEHICLE_STATUS_TRAFFIC);
            v->driveState.driveStyle = DriveStyle::Cautious;
            v->driveState.manoeuvreEndTime = 0;
            v->driveState.lastMovingTime = c.stillSince;
        }
        const float slowedSecond = CTrafficControl::SlowForObstacles(second);
        EXPECT_FLOAT_EQ(slowedSecond, 1.0f) << "contact within 3 / top";
        EXPECT_EQ(second->driveState.driveStyle, DriveStyle::Cautious);
        EXPECT_EQ(second->GetStatus(), VEHICLE_STATUS_TRAFFIC);

        const float slowedFirst = CTrafficControl::SlowForObstacles(first);
        if (c.givesWay) {
            EXPECT_FLOAT_EQ(slowedFirst, kTop * 0.2f);
            EXPECT_EQ(first->GetStatus(), VEHICLE_STATUS_PHYSICS);
            EXPECT_EQ(first->driveState.driveStyle, DriveStyle::Evasive);
            EXPECT_EQ(first->driveState.manoeuvreEndTime, 101000u);
        } else {
            EXPECT_FLOAT_EQ(slowedFirst, 1.0f);
            EXPECT_EQ(first->GetStatus(), VEHICLE_STATUS_TRAFFIC);
        }
    }
}

TEST_F(TrafficObstaclesTest, PedsInThePathAreWarnedOncePerScanAndPlayersDrawComplaints)
{
    // The ped stands on the border of two grid cells (x = 300), listed in both; the scan stamps it once with
    // the grid's visit counter.
    CCarEntity* own = Car(290, 300, CVec3(1, 0, 0), 30.0f);
    own->SetStatus(VEHICLE_STATUS_PHYSICS);   // a physically driven car threatens
    TestPed* ped = Ped(300, 300);
    TestPed* aside = Ped(300, 400);
    ASSERT_NE(ped->mind, nullptr);
    const uint16_t before = CWorldGrid::scanCounter;
    CTrafficControl::SlowForObstacles(own);
    EXPECT_EQ(CWorldGrid::scanCounter, static_cast<uint16_t>(before + 1)) << "one visit counter per scan";
    EXPECT_EQ(ped->m_scanMark, CWorldGrid::scanCounter);
    EXPECT_NE(aside->m_scanMark, CWorldGrid::scanCounter) << "in a cell the scan does not cover";
    EXPECT_TRUE(Warned(ped));
    EXPECT_FALSE(Warned(aside));
    EXPECT_EQ(ped->mind->complaintCount, 0) << "no player drives";

    // A player at the wheel: the ped complains, at most once every three seconds.
    MakePlayerDriver(own);
    CTrafficControl::WarnPedsAround(own);
    CTrafficControl::WarnPedsAround(own);
    EXPECT_EQ(ped->mind->complaintCount, 2);
    CFrameClock::gameTimeMs += 3000;
    CTrafficControl::WarnPedsAround(own);
    EXPECT_EQ(ped->mind->complaintCount, 4);
}

TEST_F(TrafficObstaclesTest, WarnPedsAroundReachesFartherForThePlayersCarAndKeepsPedAhead)
{
    CCarEntity* own = Car(300, 300, CVec3(1, 0, 0), 30.0f);
    own->SetStatus(VEHICLE_STATUS_PHYSICS);
    TestPed* near = Ped(305.3f, 300);
    TestPed* far = Ped(320, 300);
    own->driveState.SetFlag(DRIVE_FLAG_PED_AHEAD, false);
    CTrafficControl::WarnPedsAround(own);
    EXPECT_TRUE(Warned(near));
    EXPECT_FALSE(Warned(far)) << "beyond 11";
    EXPECT_FALSE(own->driveState.HasFlag(DRIVE_FLAG_PED_AHEAD)) << "kept as it was";
    EXPECT_TRUE(own->HasVehicleFlag(1ull << 13));

    Forget(near);
    MakePlayerDriver(own);
    own->driveState.SetFlag(DRIVE_FLAG_PED_AHEAD, true);
    CTrafficControl::WarnPedsAround(own);
    EXPECT_TRUE(Warned(near));
    EXPECT_TRUE(Warned(far)) << "within 44 of the player's car";
    EXPECT_TRUE(own->driveState.HasFlag(DRIVE_FLAG_PED_AHEAD));

    // A standing player's car with its horn sounding warns the peds within 7 units.
    Forget(near);
    Forget(far);
    own->moveSpeed = CVec3(0, 0, 0);
    own->hornLevel = 1;
    CTrafficControl::WarnPedsAround(own);
    EXPECT_TRUE(Warned(near));
    EXPECT_FALSE(Warned(far));
}

// Peds all round the car keep moving the window's edges on every pass; the passes stop after 16 and a heading comes
// back.
TEST_F(TrafficObstaclesTest, SteeringRoundARingOfPedsEndsAfterItsLastPass)
{
    CCarEntity* own = Car(300, 300, CVec3(1, 0, 0), 18.0f);
    own->driveState.driveStyle = DriveStyle::Evasive;
    for (int32_t i = 0; i < 36; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 36.0f;
        Ped(300 + 3.0f * std::cos(a), 300 + 3.0f * std::sin(a));
    }
    const float heading = CTrafficControl::SteerAroundObstacles(own, nullptr, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(std::isfinite(heading));
}

TEST_F(TrafficObstaclesTest, SteeringWidensTheWindowRoundPedsPolesAndCars)
{
    CCarEntity* own = Car(300, 300, CVec3(1, 0, 0), 18.0f);
    const float kStep = 0.10471976f;
    auto wrap = [](float a) { return std::remainder(a, 6.2831853f); };

    // Nothing in the way: the wanted heading.
    EXPECT_NEAR(wrap(CTrafficControl::SteerAroundObstacles(own, nullptr, 0.0f, 0.0f, 1.0f)), 0.0f, 1e-5f);

    // A ped 10 ahead: the window opens by (w x 2.4 + 0.8) / d / 2 each way; a tie goes to the ccw edge.
    TestPed* ped = Ped(310, 300);
    EXPECT_NEAR(wrap(CTrafficControl::SteerAroundObstacles(own, nullptr, 0.0f, 0.0f, 1.0f)), 0.16f, 1e-4f);
    // A little to the left: steer right, past its edge.
    CWorldGrid::RemoveEntity(ped);
    ped->SetPosition(CVec3(310, 300.5f, 0));
    CWorldGrid::AddEntity(ped);
    EXPECT_NEAR(wrap(CTrafficControl::SteerAroundObstacles(own, nullptr, 0.0f, 0.0f, 1.0f)),
                std::atan2(0.5f, 10.0f) - 3.2f / std::hypot(10.0f, 0.5f) * 0.5f, 1e-4f);
    // Ignored: as the ignored entity, or by a style that keeps going for peds.
    EXPECT_NEAR(wrap(CTrafficControl::SteerAroundObstacles(own, ped, 0.0f, 0.0f, 1.0f)), 0.0f, 1e-5f);
    own->driveState.driveStyle = DriveStyle::EvasivePedSafe;
    EXPECT_NEAR(wrap(CTrafficControl::SteerAroundObstacles(own, nullptr, 0.0f, 0.0f, 1.0f)), 0.0f, 1e-5f);
    own->driveState.driveStyle = DriveStyle::Evasive;
    CWorldGrid::RemoveEntity(ped);

    // Poles: each model's pole point lies at (310, 300); the window opens by (w x 2.4 + 0.3) / d / 2.
    struct Pole {
        const char* name;
        float right, forward;
        uint16_t flags;
        bool counts;
    } poles[] = {
        {"trafficlight1", 2.957f, 0.147f, 0, true},  {"lamppost1", 0.744f, 0.0f, 0, true},
        {"lamppost2", 0.043f, 0.0f, 0, true},        {"lamppost3", 1.143f, 0.145f, 0, true},
        {"doublestreetlght1", 0.0f, -0.048f, 0, true}, {"bollard", 0.0f, 0.0f, 1 << 11, true},
        {"bin", 0.0f, 0.0f, 3 << 11, false},         {"bench", 0.0f, 0.0f, 0, false},
    };
    for (const Pole& p : poles) {
        SCOPED_TRACE(p.name);
        // Identity axes: right is +x, forward +y.
        CObjectEntity* o = Object(p.name, 310 - p.right, 300 - p.forward, true, p.flags);
        EXPECT_NEAR(wrap(CTrafficControl::SteerAroundObstacles(own, nullptr, 0.0f, 0.0f, 1.0f)),
                    p.counts ? 2.7f / 10.0f * 0.5f : 0.0f, 1e-3f);
        CWorldGrid::RemoveEntity(o);
    }
    CObjectEntity* lying = Object("lamppost1", 310 - 0.744f, 300, false);
    EXPECT_NEAR(wrap(CTrafficControl::SteerAroundObstacles(own, nullptr, 0.0f, 0.0f, 1.0f)), 0.0f, 1e-5f)
        << "only upright objects";
    CWorldGrid::RemoveEntity(lying);

    // A stopped car ahead: the window opens in 6-degree steps until the sweep clears it.
    CCarEntity* ahead = Car(309, 300, CVec3(1, 0, 0));
    const float h = wrap(CTrafficControl::SteerAroundObstacles(own, nullptr, 0.0f, 0.0f, 1.0f));
    EXPECT_GE(std::fabs(h), kStep - 1e-4f);
    EXPECT_LE(std::fabs(h), 8 * kStep + 1e-4f);
    EXPECT_NEAR(std::remainder(std::fabs(h), kStep), 0.0f, 1e-3f);
    // Ignored, or behind: no change.
    EXPECT_NEAR(wrap(CTrafficControl::SteerAroundObstacles(own, ahead, 0.0f, 0.0f, 1.0f)), 0.0f, 1e-5f);
    CWorldGrid::RemoveEntity(ahead);
    ahead->SetPosition(CVec3(291, 300, 0));
    CWorldGrid::AddEntity(ahead);
    EXPECT_NEAR(wrap(CTrafficControl::SteerAroundObstacles(own, nullptr, 0.0f, 0.0f, 1.0f)), 0.0f, 1e-5f);

    // No wanted heading: no scan at all.
    const uint16_t before = CWorldGrid::scanCounter;
    CTrafficControl::SteerAroundObstacles(own, nullptr, CTrafficControl::kNoHeading, 1.0f, 1.0f);
    EXPECT_EQ(CWorldGrid::scanCounter, before);
}

} // namespace
