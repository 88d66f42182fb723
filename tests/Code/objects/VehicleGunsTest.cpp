#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/TouchControls.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/worldfx/BulletTracers.h"
#include "testkit/ExplosionLog.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/TouchFakes.h"
#include "testkit/WorldEffectsLog.h"

namespace {

using testkit::TaskTestWorld;

// The aim assist moves a gun's end point onto the best candidate ahead when its score is under the threshold of
// the vehicle's model angle: tan(angle) above 0.5 degrees, else 2.5.
TEST(VehicleAimAssistTest, ThresholdFollowsTheModelsAngle)
{
    TaskTestWorld world;
    ASSERT_TRUE(world.Ok());
    CPedEntity* shooter = world.AddPed(0);
    shooter->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    const struct Case {
        const char* what;
        int32_t kind, model;
        CVec3 candidate;
        bool taken;
    } cases[] = {
        {"ground gun, angle 0: 2 + 0.15 x 30 is not under 2.5", 0, 400, CVec3(2.0f, 30.0f, 0.0f), false},
        {"ground gun, angle 0: 0.5 + 0.15 x 10 is", 0, 400, CVec3(0.5f, 10.0f, 0.0f), true},
        {"flying, 25 degrees: 6 / 30.6 is under tan 25", 3, 425, CVec3(6.0f, 30.0f, 0.0f), true},
        {"flying, 10 degrees: 6 / 30.6 is over tan 10", 3, 447, CVec3(6.0f, 30.0f, 0.0f), false},
        {"behind the gun", 3, 425, CVec3(0.5f, -10.0f, 0.0f), false},
    };
    for (const Case& c : cases) {
        auto* vehicle = new CVehicleEntity;
        ASSERT_NE(vehicle, nullptr);
        vehicle->vehicleKind = c.kind;
        vehicle->m_modelIndex = static_cast<int16_t>(c.model);
        vehicle->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        CPedEntity* target = world.AddPed(4);
        target->SetPosition(c.candidate);
        CWorldGrid::AddEntity(target);

        const CVec3 start(0.0f, 0.0f, 0.0f);
        CVec3 end(0.0f, 40.0f, 0.0f);
        CWeaponInstance::VehicleAimAssist(shooter, vehicle, start, end, false);
        const CVec3 expected = c.taken ? c.candidate * (40.0f / c.candidate.Length()) : CVec3(0.0f, 40.0f, 0.0f);
        EXPECT_NEAR((end - expected).Length(), 0.0f, 1e-4f) << c.what;

        CWorldGrid::RemoveEntity(target);
        target->SetPosition(CVec3(500.0f, 500.0f, 0.0f));   // out of the later cases' reach
        delete vehicle;
    }
    // Without a shooter nothing moves.
    auto* vehicle = new CVehicleEntity;
    CVec3 end(0.0f, 40.0f, 0.0f);
    CWeaponInstance::VehicleAimAssist(nullptr, vehicle, CVec3(0.0f, 0.0f, 0.0f), end, true);
    EXPECT_EQ(end.y, 40.0f);
    delete vehicle;
}

class VehicleGunsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        std::memcpy(savedRecords, CWeaponData::ms_records, sizeof savedRecords);
        savedStats[0] = CStatTracker::ReadValue(0);
        savedStats[1] = CStatTracker::ReadValue(1);
        savedView = CGameCamera::ActiveView();
        for (int32_t record = 16; record < CWeaponData::kRecordCount; ++record) {
            CWeaponData& w = CWeaponData::ms_records[record];
            w.clipSize = 10;
            w.weaponRange = 40.0f;
            w.slot = 4;
        }
        CFrameClock::gameTimeMs = 10000;
        BlastLog::Clear();
        BlastLog::randomSet() = true;
        BlastLog::randomValue() = 128;   // every random scatter is 0
        TracerLog::Clear();
        CBulletTracers::Clear();
    }
    void TearDown() override
    {
        for (CVehicleEntity* v : vehicles) {
            CWorldGrid::RemoveEntity(v);
            delete v;
        }
        CPlayerRecord::ms_players[0].ped = nullptr;
        CPlayerRecord::ms_players[0].weaponsInVehicles = 1;
        std::memcpy(CWeaponData::ms_records, savedRecords, sizeof savedRecords);
        CStatTracker::WriteValue(0, savedStats[0]);
        CStatTracker::WriteValue(1, savedStats[1]);
        CGameCamera::ActiveView() = savedView;
        CCheatCodes::infiniteAmmo = 0;
        BlastLog::Clear();
        TracerLog::Clear();
        CBulletTracers::Clear();
    }
    CVehicleEntity* Vehicle(const CVec3& at, int32_t model = -1)
    {
        auto* v = new CVehicleEntity;
        EXPECT_NE(v, nullptr);
        v->SetPosition(at);
        if (model >= 0) {
            v->m_modelIndex = static_cast<int16_t>(model);
            v->m_flags |= ENTITY_FLAG_USES_COLLISION;
            CWorldGrid::AddEntity(v);
        }
        vehicles.push_back(v);
        return v;
    }
    static void SetCompletion(float percent)
    {
        CStatTracker::WriteValue(0, percent);
        CStatTracker::WriteValue(1, 100.0f);
    }

    TaskTestWorld world{std::map<int32_t, float>{{74, 0.1f}}};   // the left drive-by raises the gun in 100 ms
    std::vector<CVehicleEntity*> vehicles;
    CWeaponData savedRecords[CWeaponData::kRecordCount];
    float savedStats[2] = {};
    CCameraView savedView;
};

// The twin gun fires a double shot per 150 ms step from its two gun points straight ahead, 20 steps make a burst,
// then it pauses 1400 ms; with fire released for more than 1400 ms the burst is full again.
TEST_F(VehicleGunsTest, TheTwinGunFiresBurstsOfTwentyThenPauses)
{
    CVehicleEntity* v = Vehicle(CVec3(0.0f, 0.0f, 0.0f));
    std::vector<uint32_t> steps;
    for (uint32_t t = 10000; t <= 14600; t += 10) {
        CFrameClock::gameTimeMs = t;
        const size_t before = TracerLog::Tracers().size();
        CWeaponInstance::FireVehicleGunBurst(v);
        if (TracerLog::Tracers().size() != before) {
            EXPECT_EQ(TracerLog::Tracers().size(), before + 2) << t;
            steps.push_back(t);
        }
    }
    ASSERT_EQ(steps.size(), 21u);
    for (size_t i = 1; i < 20; ++i)
        EXPECT_EQ(steps[i] - steps[i - 1], 160u) << "the first 10 ms frame past 150 ms";
    EXPECT_EQ(steps[20] - steps[19], 1560u) << "the pause after the 20th";

    const TracerLog::Tracer& right = TracerLog::Tracers()[0];
    const TracerLog::Tracer& left = TracerLog::Tracers()[1];
    EXPECT_NEAR((right.start - CVec3(2.0f, 2.5f, 1.0f)).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR((left.start - CVec3(-2.0f, 2.5f, 1.0f)).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR((right.end - CVec3(2.0f, 62.5f, 1.0f)).Length(), 0.0f, 1e-3f);
    EXPECT_EQ(right.lifetimeMs, 750);
    EXPECT_EQ(right.alpha, 150);
    EXPECT_FLOAT_EQ(right.width, 0.02f);

    // One step into the new burst: released fire restores the full burst only after more than 1400 ms.
    ASSERT_EQ(v->gunBurstShots, 19);
    CGameCamera::ActiveView().mode = 4;
    CGameCamera::ActiveView().lookSide = 3;
    CFrameClock::gameTimeMs = v->lastGunShotTime + 1400;
    CWeaponInstance::ProcessVehicleGunControl(v);
    EXPECT_EQ(v->gunBurstShots, 19);
    CFrameClock::gameTimeMs = v->lastGunShotTime + 1401;
    CWeaponInstance::ProcessVehicleGunControl(v);
    EXPECT_EQ(v->gunBurstShots, 20);
}

// A vehicle-gun bullet stops at the first vehicle on its line and damages it; without a hit its tracer runs the
// whole line.
TEST_F(VehicleGunsTest, AGunShotDamagesTheVehicleItHits)
{
    const int32_t box = world.BoxModel(CVec3(-1.0f, -2.0f, 0.0f), CVec3(1.0f, 2.0f, 2.0f));
    ASSERT_GE(box, 0);
    CVehicleEntity* car = Vehicle(CVec3(0.0f, 20.0f, 0.0f), box);
    const float health = car->health;
    CWeaponInstance::FireVehicleGunShot(CVec3(0.0f, 0.0f, 1.0f), CVec3(0.0f, 40.0f, 1.0f), 15);
    ASSERT_EQ(TracerLog::Tracers().size(), 1u);
    EXPECT_NEAR(TracerLog::Tracers()[0].end.y, 18.0f, 1e-3f) << "the tracer ends on the box";
    EXPECT_LT(car->health, health);

    CWeaponInstance::FireVehicleGunShot(CVec3(5.0f, 0.0f, 1.0f), CVec3(5.0f, 40.0f, 1.0f), 15);
    ASSERT_EQ(TracerLog::Tracers().size(), 2u);
    EXPECT_NEAR(TracerLog::Tracers()[1].end.y, 40.0f, 1e-3f);
}

// The gun's end point is raised onto the nearest vehicle near its line, unless that vehicle is the shooter, the
// excluded entity, flagged out of the test, or too high for its distance.
// A turret shell hits every vehicle, ped and object whose bounding sphere its line crosses, also one behind another;
// the firing tank, its driver, a ped beside the line and a vehicle past its end are spared.
TEST_F(VehicleGunsTest, ATurretShellHitsWhatItsLineCrosses)
{
    const int32_t box = world.BoxModel(CVec3(-1.0f, -2.0f, 0.0f), CVec3(1.0f, 2.0f, 2.0f));   // sphere radius 3
    const int32_t ball = world.SphereModel(CVec3(0.0f, 0.0f, 0.0f), 0.5f);
    ASSERT_GE(box, 0);
    ASSERT_GE(ball, 0);
    CVehicleEntity* tank = Vehicle(CVec3(0.0f, 0.0f, 0.0f), box);
    CVehicleEntity* first = Vehicle(CVec3(0.0f, 20.0f, 0.0f), box);
    CVehicleEntity* behind = Vehicle(CVec3(2.0f, 40.0f, 0.0f), box);
    CVehicleEntity* past = Vehicle(CVec3(0.0f, 68.0f, 0.0f), box);
    auto ped = [&](const CVec3& at) {
        CPedEntity* p = world.AddPed(4);
        p->m_modelIndex = static_cast<int16_t>(ball);
        p->SetPosition(at);
        CWorldGrid::AddEntity(p);
        return p;
    };
    CPedEntity* driver = ped(CVec3(0.0f, 1.2f, 1.0f));
    driver->vehicle = tank;
    CPedEntity* crossing = ped(CVec3(0.3f, 30.0f, 1.0f));
    CPedEntity* beside = ped(CVec3(1.0f, 30.0f, 1.0f));
    std::unique_ptr<CObjectEntity> crate(new CObjectEntity);
    crate->SetModelIndexOnly(ball);
    crate->SetPosition(CVec3(0.0f, 50.0f, 1.2f));
    crate->breakKind = 20;
    crate->m_flags |= ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE;
    CWorldGrid::AddEntity(crate.get());
    const float full = first->health;

    FireTankShellAlongLine(tank, driver, CVec3(0.0f, 1.0f, 1.0f), CVec3(0.0f, 61.0f, 1.0f));
    EXPECT_EQ(tank->health, full);
    EXPECT_LT(first->health, full);
    EXPECT_LT(behind->health, full) << "the shell's line goes on past the first vehicle";
    EXPECT_EQ(past->health, full);
    EXPECT_EQ(driver->health, 100.0f);
    EXPECT_LT(crossing->health, 100.0f);
    EXPECT_EQ(beside->health, 100.0f) << "a ball of radius 0.5 a unit from the line";
    EXPECT_FALSE(crate->HasFlag(ENTITY_FLAG_VISIBLE)) << "smashed";

    for (CPedEntity* p : {driver, crossing, beside})
        CWorldGrid::RemoveEntity(p);
    driver->vehicle = nullptr;
    CWorldGrid::RemoveEntity(crate.get());
}

TEST_F(VehicleGunsTest, AimHeightFollowsTheVehicleNearTheLine)
{
    const int32_t box = world.BoxModel(CVec3(-1.0f, -2.0f, 0.0f), CVec3(1.0f, 2.0f, 2.0f));
    ASSERT_GE(box, 0);
    CVehicleEntity* shooter = Vehicle(CVec3(0.0f, 0.0f, 0.0f));
    CVehicleEntity* other = Vehicle(CVec3(0.0f, 30.0f, 2.0f), box);
    const struct Case {
        const char* what;
        float height;
        bool skip, excluded;
        float endZ;
    } cases[] = {
        {"2 above over 30: raised to 0.3 above it, carried to the end", 2.0f, false, false, 1.0f + 1.3f * 2.0f},
        {"flagged out of the test", 2.0f, true, false, 1.0f},
        {"the excluded entity", 2.0f, false, true, 1.0f},
        {"15 above over 30: too steep", 15.0f, false, false, 1.0f},
    };
    for (const Case& c : cases) {
        CWorldGrid::RemoveEntity(other);
        other->SetPosition(CVec3(0.0f, 30.0f, c.height));
        CWorldGrid::AddEntity(other);
        other->skipGunAimHeight = c.skip ? 1 : 0;
        CVec3 end(0.0f, 60.0f, 1.0f);
        CWeaponInstance::VehicleGunAimHeight(shooter, c.excluded ? other : nullptr, CVec3(0.0f, 0.0f, 1.0f), end);
        EXPECT_NEAR(end.z, c.endZ, 1e-4f) << c.what;
    }
}

// A drive-by shot spends a round from the clip, and from the total unless the player at 100 % completion drives;
// an empty clip reloads; a reloading slot or an empty clip refuses.
TEST_F(VehicleGunsTest, DriveByShotsSpendAmmunition)
{
    CVehicleEntity* v = Vehicle(CVec3(0.0f, 0.0f, 0.0f));
    const struct Case {
        const char* what;
        uint8_t status;
        float completion;
        bool cheat;
        uint32_t state;
        int32_t clip, total;
        bool fired;
        int32_t clipAfter, totalAfter;
        uint32_t stateAfter;
    } cases[] = {
        {"player at 100 % keeps the total", 0, 100.0f, false, 0, 5, 50, true, 4, 50, 1},
        {"player below 100 % spends it", 0, 50.0f, false, 0, 5, 50, true, 4, 49, 1},
        {"an AI vehicle spends it", 2, 100.0f, false, 0, 5, 50, true, 4, 49, 1},
        {"25000 rounds are endless", 2, 50.0f, false, 0, 5, 25000, true, 4, 25000, 1},
        {"the cheat spends nothing", 2, 50.0f, true, 0, 5, 50, true, 5, 50, 1},
        {"the last round of the clip reloads", 2, 50.0f, false, 0, 1, 10, true, 0, 9, 2},
        {"reloading refuses", 2, 50.0f, false, 2, 5, 50, false, 5, 50, 2},
        {"an empty clip refuses", 2, 50.0f, false, 0, 0, 50, false, 0, 50, 0},
    };
    for (const Case& c : cases) {
        v->SetStatus(c.status);
        SetCompletion(c.completion);
        CCheatCodes::infiniteAmmo = c.cheat ? 1 : 0;
        CWeaponInstance w;
        w.weaponType = 28;
        w.state = c.state;
        w.ammoInClip = c.clip;
        w.ammoTotal = c.total;
        EXPECT_EQ(CWeaponInstance::FireDriveBy(w, v, true, false), c.fired) << c.what;
        EXPECT_EQ(w.ammoInClip, c.clipAfter) << c.what;
        EXPECT_EQ(w.ammoTotal, c.totalAfter) << c.what;
        EXPECT_EQ(w.state, c.stateAfter) << c.what;
        if (c.fired && c.clipAfter > 0) {
            EXPECT_EQ(w.nextShotTime, CFrameClock::gameTimeMs + 1000) << c.what;
        }
    }
}

// Without a drive-by under way the player driver's slot-4 gun gets a full clip; nothing happens without the
// player record's drive-by flag or with a gun of another slot.
TEST_F(VehicleGunsTest, AnIdleDriveByRefillsTheClip)
{
    CVehicleEntity* v = Vehicle(CVec3(0.0f, 0.0f, 0.0f));
    CPedEntity* driver = world.AddPed(0);
    CPlayerRecord::ms_players[0].ped = driver;
    v->driver = driver;
    CGameCamera::ActiveView().mode = 4;
    CGameCamera::ActiveView().lookSide = 3;
    const struct Case {
        const char* what;
        uint8_t flag;
        int32_t slot;
        int32_t clipAfter;
    } cases[] = {
        {"refilled to the clip size", 1, 4, 10},
        {"the drive-by flag is off", 0, 4, 0},
        {"not a slot-4 gun", 1, 3, 0},
    };
    for (const Case& c : cases) {
        CPlayerRecord::ms_players[0].weaponsInVehicles = c.flag;
        for (int32_t record = 16; record < CWeaponData::kRecordCount; ++record)
            CWeaponData::ms_records[record].slot = c.slot;
        CWeaponInstance& w = driver->CurrentWeapon();
        w.weaponType = 28;
        w.state = 0;
        w.ammoInClip = 0;
        w.ammoTotal = 30;
        CWeaponInstance::ProcessDriveBy(v);
        EXPECT_EQ(w.ammoInClip, c.clipAfter) << c.what;
    }
    v->driver = nullptr;
}

// Looking left blends the left drive-by animation in; with the fire button held, a fully blended drive-by shoots at
// most every 70 ms; looking ahead again fades the animation out and refills the clip.
TEST_F(VehicleGunsTest, ADriveByShootsEvery70MsWhileFireIsHeld)
{
    constexpr int32_t kFireWidget = 16;
    testkit::FakeTouchWidget fire;
    CTouchControls::widgets[kFireWidget] = &fire;
    CVehicleEntity* v = Vehicle(CVec3(0.0f, 0.0f, 0.0f));
    v->SetStatus(2);
    CPedEntity* driver = world.AddPed(0);
    CPlayerRecord::ms_players[0].ped = driver;
    v->driver = driver;
    driver->vehicle = v;
    driver->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CWeaponInstance& w = driver->CurrentWeapon();
    w.weaponType = 28;
    w.ammoInClip = 10;
    w.ammoTotal = 100;
    CGameCamera::ActiveView().mode = 4;
    CGameCamera::ActiveView().lookSide = 1;
    TaskTestWorld::SetTimeStep(0.5f);   // 10 ms frames

    // Fire released: the animation blends in, nothing is shot.
    for (int32_t i = 0; i < 30; ++i) {
        CWeaponInstance::ProcessDriveBy(v);
        world.AdvanceAnims();
    }
    const CAnimBlendAssociation* left = TaskTestWorld::Anim(driver, 74);
    ASSERT_NE(left, nullptr);
    EXPECT_GT(left->blendAmount, 0.99f);
    EXPECT_FALSE(left->flags & ANIM_ASSOC_PLAYING) << "raised and held";
    EXPECT_EQ(w.ammoTotal, 100);

    // Fire held: shots at least 70 ms apart, on the first frame past each 70.
    fire.longPressed = 1;
    std::vector<uint32_t> shots;
    for (int32_t i = 0; i < 50; ++i) {
        const int32_t before = w.ammoTotal;
        CWeaponInstance::ProcessDriveBy(v);
        if (w.ammoTotal != before)
            shots.push_back(CFrameClock::gameTimeMs);
        world.AdvanceAnims();
    }
    ASSERT_GE(shots.size(), 5u);
    for (size_t i = 1; i < shots.size(); ++i)
        EXPECT_EQ(shots[i] - shots[i - 1], 80u);

    // Looking ahead ends it.
    fire.longPressed = 0;
    CGameCamera::ActiveView().lookSide = 3;
    CWeaponInstance::ProcessDriveBy(v);
    EXPECT_EQ(w.ammoInClip, 10);
    EXPECT_LT(left->blendDelta, 0.0f);

    CTouchControls::widgets[kFireWidget] = nullptr;
    driver->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    driver->vehicle = nullptr;
    v->driver = nullptr;
}

// Heat-seeking rockets pass over vehicles that cannot be locked.
TEST_F(VehicleGunsTest, HeatSeekingSkipsVehiclesThatCannotBeLocked)
{
    CVehicleEntity* v = Vehicle(CVec3(0.0f, 30.0f, 0.0f));
    const CVec3 origin(0.0f, 0.0f, 0.0f);
    const CVec3 north(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(CWeaponInstance::FindHeatSeekTarget(nullptr, false, nullptr, origin, north, 1.2f), v);
    v->canBeLocked = 0;
    EXPECT_EQ(CWeaponInstance::FindHeatSeekTarget(nullptr, false, nullptr, origin, north, 1.2f), nullptr);
}

} // namespace
