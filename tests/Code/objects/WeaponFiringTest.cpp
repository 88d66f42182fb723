#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ProjectileManager.h"
#include "Code/objects/SniperBullets.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/BulletTracers.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/Sky.h"
#include "Code/worldfx/WaterSurface.h"
#include "testkit/CollisionSoundLog.h"
#include "testkit/FxTestEffects.h"
#include "testkit/ProjectileWatch.h"
#include "testkit/ShotEvents.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/WorldEffectsLog.h"

namespace {

// Where the last shot tracer the game added ends; the origin when none was added.
CVec3 LastShotTracerEnd()
{
    return TracerLog::ShotTracers().empty() ? CVec3(0.0f, 0.0f, 0.0f) : TracerLog::ShotTracers().back().end;
}

using testkit::TaskTestWorld;

constexpr int32_t kPistol = 22;
constexpr int32_t kShotgun = 25;
constexpr uint32_t kLoopMs = 360;   // (0.6 - 0.2) x 900

// The live effects of a loaded blueprint.
int32_t EffectsNamed(const char* name)
{
    int32_t n = 0;
    for (CIntrusiveListNode* node = gFxCore.effects.head; node; node = node->next)
        n += reinterpret_cast<const CFxEffectInstance*>(node)->blueprint == gFxCore.HasBlueprint(name);
    return n;
}

class WeaponFiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        std::memcpy(savedRecords, CWeaponData::ms_records, sizeof savedRecords);
        savedStats[0] = CStatTracker::ReadValue(0);
        savedStats[1] = CStatTracker::ReadValue(1);
        savedView = CGameCamera::ActiveView();
        savedCrosshair[0] = crosshairPosition[0];
        savedCrosshair[1] = crosshairPosition[1];
        // Every type from 16 and every skill row alike.
        for (int32_t record = 16; record < CWeaponData::kRecordCount; ++record) {
            CWeaponData& w = CWeaponData::ms_records[record];
            w.clipSize = 10;
            w.animLoopStart = 0.2f;
            w.animLoopEnd = 0.6f;
            w.weaponRange = 35.0f;
            w.accuracy = 1.0f;
            w.damage = 25;
            w.flags = 0;
            w.slot = 3;
            w.aimRecordIndex = -1;   // no aim record: the default reload time, whatever weapon file was read before
        }
        CWeaponData::ms_records[39].slot = 8;
        CWeaponData::ms_records[40].slot = 12;
        CGlobalEventQueue::Flush();
        CGameCamera::weaponViewMode = 0;
        CGameCamera::ActiveView().mode = 4;
        CPlayerRecord::currentPlayer = 0;
        ped = world.AddPed(4);
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        ped->accuracy = 100;
    }
    void TearDown() override
    {
        if (player) {
            player->playerData = nullptr;
            CPlayerRecord::ms_players[0].ped = nullptr;
            CPlayerRecord::ms_players[0].playerData.aimBuildUp = 0.0f;
            CPlayerRecord::ms_players[0].fastReload = 0;
        }
        std::memcpy(CWeaponData::ms_records, savedRecords, sizeof savedRecords);
        CStatTracker::WriteValue(0, savedStats[0]);
        CStatTracker::WriteValue(1, savedStats[1]);
        CGameCamera::ActiveView() = savedView;
        crosshairPosition[0] = savedCrosshair[0];
        crosshairPosition[1] = savedCrosshair[1];
        CGameCamera::weaponViewMode = 0;
        CCheatCodes::infiniteAmmo = 0;
        CWeaponData::photoTaken = CWeaponData::photoFlash = CWeaponData::photoFlashFrames = 0;   // the camera's shot
        CGlobalEventQueue::Flush();
        CProjectileManager::RemoveAll();
        for (CVehicleEntity* v : vehicles)
            delete v;
    }

    // A ped of type 0 that is the current player, with its player data.
    CPedEntity* Player()
    {
        player = world.AddPed(0);
        player->playerData = &CPlayerRecord::ms_players[0].playerData;
        CPlayerRecord::ms_players[0].ped = player;
        player->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        return player;
    }
    static CWeaponInstance Slot(int32_t type, int32_t clip, int32_t total)
    {
        CWeaponInstance w;
        w.weaponType = static_cast<uint32_t>(type);
        w.ammoInClip = clip;
        w.ammoTotal = total;
        return w;
    }
    CVehicleEntity* Car(const CVec3& at, int32_t physicsClass)
    {
        CVehicleEntity* v = new CVehicleEntity;
        EXPECT_NE(v, nullptr);
        v->physicsClass = physicsClass;
        v->SetPosition(at);
        vehicles.push_back(v);
        return v;
    }
    static void SetCompletion(float percent)
    {
        CStatTracker::WriteValue(0, percent);
        CStatTracker::WriteValue(1, 100.0f);
    }
    static void LookAlong(const CVec3& position, const CVec3& front, int16_t mode)
    {
        CCameraView& v = CGameCamera::ActiveView();
        v.mode = mode;
        v.source = position;
        v.front = front;
        v.up = CVec3(0.0f, 0.0f, 1.0f);
        v.fov = 70.0f;
        CGameCamera::cameraMatrix.position = position;
        crosshairPosition[0] = crosshairPosition[1] = 0.5f;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    CPedEntity* player = nullptr;
    std::vector<CVehicleEntity*> vehicles;
    CWeaponData savedRecords[CWeaponData::kRecordCount];
    float savedStats[2] = {};
    CCameraView savedView;
    float savedCrosshair[2];
};

// The slot's state, ammunition and timer after one shot, by owner and case.
TEST_F(WeaponFiringTest, FireSpendsRoundsAndSetsTheStateAndTimer)
{
    CPedEntity* me = Player();
    const uint32_t now = TaskTestWorld::Time();
    const uint32_t reload = CWeaponData::GetReloadTime(CWeaponData::Get(kShotgun, 1));
    struct Case {
        const char* what;
        int32_t type;
        bool byPlayer;
        float completion;
        bool cheat;
        bool fastReload;
        uint32_t stateBefore;
        int32_t clip, total;
        bool fires;
        uint32_t state;
        int32_t clipAfter, totalAfter;
        uint32_t next;
    };
    const Case cases[] = {
        {"AI ped with 30000 rounds keeps them", kShotgun,
         false, 0, false, false, 0, 5, 30000, true, 1, 4, 30000, now + kLoopMs},
        {"AI ped below 25000 spends", kShotgun, false, 0, false, false, 0, 5, 100, true, 1, 4, 99, now + kLoopMs},
        {"player below 100 % spends", kShotgun, true, 50, false, false, 0, 5, 30000, true, 1, 4, 29999, now + kLoopMs},
        {"player at 100 % keeps the total", kShotgun, true, 100, false, false, 0, 5, 40, true, 1, 4, 40, now + kLoopMs},
        {"infinite ammunition keeps both", kShotgun, true, 50, true, false, 0, 5, 40, true, 1, 5, 40, now + kLoopMs},
        {"reloading refuses", kShotgun, false, 0, false, false, 2, 5, 40, false, 2, 5, 40, 0},
        {"out of ammunition refuses", kShotgun, false, 0, false, false, 3, 0, 0, false, 3, 0, 0, 0},
        {"empty clip refills at once", kShotgun, false, 0, false, false, 0, 0, 25, true, 1, 9, 24, now + kLoopMs},
        {"nothing at all refuses", kShotgun, false, 0, false, false, 0, 0, 0, false, 0, 0, 0, 0},
        {"last round of the clip reloads", kShotgun, false, 0, false, false, 0, 1, 20, true, 2, 0, 19, now + reload},
        {"fast reload takes a quarter", kShotgun, true, 50, false, true, 0, 1, 20, true, 2, 0, 19, now + reload / 4},
        {"a ped's pistol on foot is untimed", kPistol, false, 0, false, false, 0, 5, 40, true, 1, 4, 39, now},
        {"the very last round stays firing", kShotgun, false, 0, false, false, 0, 1, 1, true, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SetCompletion(c.completion);
        CCheatCodes::infiniteAmmo = c.cheat ? 1 : 0;
        CPlayerRecord::ms_players[0].fastReload = c.fastReload ? 1 : 0;
        CWeaponInstance w = Slot(c.type, c.clip, c.total);
        w.state = c.stateBefore;
        const CVec3 at(0.0f, 0.0f, 1.0f);
        EXPECT_EQ(w.Fire(c.byPlayer ? me : ped, &at, &at, nullptr, nullptr, nullptr), c.fires) << c.what;
        EXPECT_EQ(w.state, c.state) << c.what;
        EXPECT_EQ(w.ammoInClip, c.clipAfter) << c.what;
        EXPECT_EQ(w.ammoTotal, c.totalAfter) << c.what;
        EXPECT_EQ(w.nextShotTime, c.next) << c.what;
        CGlobalEventQueue::Flush();
    }
}

// The per-type routines: thrown strength, rockets near the target, the untimed and camera timers, the detonator and
// the satchel's detonator, and the statistics a player's shots count.
TEST_F(WeaponFiringTest, FireHandsEachTypeToItsRoutine)
{
    const uint32_t now = TaskTestWorld::Time();
    const CVec3 at(0.0f, 0.0f, 1.0f);

    // Thrown: clamp((d - 10) x 0.1, 0.2, 1) with a target point, else 0.3 for an AI ped; the grenade flies at
    // 0.15 + 0.22 x strength.
    const struct {
        bool withPoint;
        CVec3 point;
        float strength;
    } throws[] = {{true, CVec3(0.0f, 13.0f, 0.0f), 0.3f}, {true, CVec3(0.0f, 30.0f, 0.0f), 1.0f},
                  {true, CVec3(0.0f, 5.0f, 0.0f), 0.2f}, {false, CVec3(0.0f, 0.0f, 0.0f), 0.3f}};
    for (const auto& t : throws) {
        CWeaponInstance grenade = Slot(16, 5, 10);
        CProjectileManager::RemoveAll();
        EXPECT_TRUE(grenade.Fire(ped, &at, &at, nullptr, t.withPoint ? &t.point : nullptr, nullptr));
        ASSERT_EQ(testkit::ProjectilesInFlight().size(), 1u);
        EXPECT_NEAR(testkit::ProjectilesInFlight()[0].speed.Length2D(), 0.15f + 0.22f * t.strength, 1e-5f);
    }

    // A rocket 5 units from its target: an AI ped holds fire, a player fires.
    CWeaponInstance rocket = Slot(35, 5, 10);
    const CVec3 near(0.0f, 5.0f, 0.0f);
    CProjectileManager::RemoveAll();
    EXPECT_FALSE(rocket.Fire(ped, &at, &at, nullptr, &near, nullptr));
    EXPECT_EQ(rocket.ammoTotal, 10);
    CPedEntity* me = Player();
    SetCompletion(0.0f);
    CGameCamera::ActiveView().mode = 7;   // a player aims rockets through a launcher view
    EXPECT_TRUE(rocket.Fire(me, &at, &at, nullptr, &near, nullptr));
    ASSERT_EQ(testkit::ProjectilesInFlight().size(), 1u);
    EXPECT_EQ(testkit::ProjectilesInFlight()[0].type, 19);
    CGameCamera::ActiveView().mode = 4;

    // The spray is untimed; the camera waits 1100 ms.
    CWeaponInstance spray = Slot(41, 5, 10);
    EXPECT_TRUE(spray.Fire(ped, &at, &at, nullptr, nullptr, nullptr));
    EXPECT_EQ(spray.nextShotTime, now);
    CWeaponInstance camera = Slot(43, 5, 10);
    EXPECT_FALSE(camera.Fire(ped, &at, &at, nullptr, nullptr, nullptr));   // only in the photo view
    CGameCamera::ActiveView().mode = 46;
    EXPECT_TRUE(camera.Fire(ped, &at, &at, nullptr, nullptr, nullptr));
    EXPECT_EQ(camera.nextShotTime, now + 1100);
    CGameCamera::ActiveView().mode = 4;

    // The detonator leaves one round, which the player's shot then spends.
    CWeaponInstance detonator = Slot(40, 3, 7);
    EXPECT_TRUE(detonator.Fire(ped, &at, &at, nullptr, nullptr, nullptr));
    EXPECT_EQ(detonator.ammoInClip, 0);
    EXPECT_EQ(detonator.ammoTotal, 0);

    // The satchel gives the detonator and selects it once the satchels are down to the last.
    me->weapons[8] = Slot(39, 2, 2);
    me->currentSlot = 8;
    EXPECT_TRUE(me->weapons[8].Fire(me, &at, &at, nullptr, nullptr, nullptr));
    EXPECT_EQ(me->weapons[12].weaponType, 40u);
    EXPECT_EQ(me->currentSlot, 8) << "two satchels were left";
    me->weapons[12].state = CWeaponInstance::STATE_RELOADING;
    EXPECT_TRUE(me->weapons[8].Fire(me, &at, &at, nullptr, nullptr, nullptr));
    EXPECT_EQ(me->weapons[12].state, CWeaponInstance::STATE_READY);
    EXPECT_EQ(me->currentSlot, 12);

    // Statistics: 126 for a player's gun shot, 127 for a grenade; none for an AI ped.
    const float shots = CStatTracker::ReadValue(126);
    const float explosives = CStatTracker::ReadValue(127);
    CWeaponInstance pistol = Slot(kPistol, 5, 10);
    pistol.Fire(ped, &at, &at, nullptr, nullptr, nullptr);
    pistol.Fire(me, &at, &at, nullptr, nullptr, nullptr);
    CWeaponInstance grenade = Slot(16, 5, 10);
    grenade.Fire(me, &at, &at, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(126), shots + 1.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(127), explosives + 1.0f);
    EXPECT_TRUE(me->HasPedFlag(16)) << "fired recently";
}

// Without a fire point the shot starts 0.6 above the owner; the shifted muzzle moves 0.15 along the heading.
TEST_F(WeaponFiringTest, TheFirePointDefaultsAboveTheOwnerAndShiftsAlongTheHeading)
{
    ped->SetPosition(CVec3(2.0f, 3.0f, 4.0f));
    for (bool shift : {false, true}) {
        CGlobalEventQueue::Flush();
        CWeaponInstance w = Slot(kPistol, 5, 10);
        w.shiftMuzzle = shift ? 1 : 0;
        ASSERT_TRUE(w.Fire(ped, nullptr, nullptr, nullptr, nullptr, nullptr));
        const CEventShotFired* shot = testkit::LastShotFired();
        ASSERT_NE(shot, nullptr);
        EXPECT_NEAR(shot->shotStart.x, 2.0f, 1e-5f);
        EXPECT_NEAR(shot->shotStart.y, shift ? 3.15f : 3.0f, 1e-5f);
        EXPECT_NEAR(shot->shotStart.z, 4.6f, 1e-5f);
    }
}

// A targeted shot at a car reaches three times the weapon's range; a two-wheeler and a point keep the range.
TEST_F(WeaponFiringTest, ATargetedShotAtACarReachesThreeTimesAsFar)
{
    const CVec3 start(0.0f, 0.0f, 1.0f);
    const struct {
        int32_t physicsClass;
        float length;
    } cases[] = {{0, 105.0f}, {9, 35.0f}};
    for (const auto& c : cases) {
        CVehicleEntity* car = Car(CVec3(0.0f, 20.0f, 1.0f), c.physicsClass);
        CGlobalEventQueue::Flush();
        CWeaponInstance w = Slot(kPistol, 5, 10);
        w.ShootInstantHit(ped, start, start, car, nullptr, nullptr, true, false);
        const CEventShotFired* shot = testkit::LastShotFired();
        ASSERT_NE(shot, nullptr);
        EXPECT_NEAR((shot->shotEnd - shot->shotStart).Length(), c.length, 1e-3f) << c.physicsClass;
        EXPECT_NEAR(shot->shotEnd.x, 0.0f, 1e-4f);
        EXPECT_FLOAT_EQ(CWeaponInstance::GetRangeFactor(car, ped), c.physicsClass == 9 ? 1.0f : 3.0f);
    }
    // Without the aim flag or the forcing argument the shot goes along the ped's facing.
    CGlobalEventQueue::Flush();
    CWeaponInstance w = Slot(kPistol, 5, 10);
    const CVec3 point(20.0f, 0.0f, 1.0f);
    w.ShootInstantHit(ped, start, start, nullptr, &point, nullptr, false, false);
    const CVec3 forward = ped->GetFullMatrix().forward;
    EXPECT_NEAR(testkit::LastShotFired()->shotEnd.x, start.x + forward.x * 35.0f, 1e-4f);
    EXPECT_NEAR(testkit::LastShotFired()->shotEnd.y, start.y + forward.y * 35.0f, 1e-4f);
}

// The range factor: vehicles but two-wheelers, peds in them, then the player's camera views 49 and 45.
TEST_F(WeaponFiringTest, TheRangeFactorFollowsVehiclesAndThePlayersView)
{
    CPedEntity* me = Player();
    CVehicleEntity* car = Car(CVec3(0.0f, 10.0f, 0.0f), 0);
    CPedEntity* rider = world.AddPed(4);
    rider->vehicle = car;
    rider->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    EXPECT_FLOAT_EQ(CWeaponInstance::GetRangeFactor(rider, ped), 3.0f);
    EXPECT_FLOAT_EQ(CWeaponInstance::GetRangeFactor(nullptr, me), 1.0f);
    const struct {
        int16_t mode;
        float mine, theirs;
    } views[] = {{49, 2.0f, 1.0f}, {45, 3.0f, 1.0f}, {4, 1.0f, 1.0f}};
    for (const auto& v : views) {
        CGameCamera::ActiveView().mode = v.mode;
        EXPECT_FLOAT_EQ(CWeaponInstance::GetRangeFactor(ped, me), v.mine) << v.mode;
        EXPECT_FLOAT_EQ(CWeaponInstance::GetRangeFactor(me, ped), v.theirs) << v.mode;
    }
    rider->vehicle = nullptr;
    rider->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
}

// An AI ped's spread stays within +-0.2 x inaccuracy sideways and +-0.1 x inaccuracy in height, and varies.
TEST_F(WeaponFiringTest, AnAiPedsSpreadStaysWithinItsBounds)
{
    ped->accuracy = 60;   // inaccuracy (100 - 60) / 1 = 40
    const CVec3 start(0.0f, 0.0f, 1.0f);
    const CVec3 point(0.0f, 10.0f, 1.0f);
    GameRandomSeed(11);
    float minX = 1e9f, maxX = -1e9f;
    for (int32_t i = 0; i < 40; ++i) {
        CGlobalEventQueue::Flush();
        CWeaponInstance w = Slot(kPistol, 5, 10);
        w.ShootInstantHit(ped, start, start, nullptr, &point, nullptr, true, false);
        const CVec3 end = testkit::LastShotFired()->shotEnd;
        EXPECT_LE(std::fabs(end.x), 0.2f * 40.0f + 1e-3f);
        EXPECT_LE(std::fabs(end.y - 35.0f), 0.2f * 40.0f + 1e-3f);
        EXPECT_LE(std::fabs(end.z - 1.0f), 0.1f * 40.0f + 1e-3f);
        minX = std::min(minX, end.x);
        maxX = std::max(maxX, end.x);
    }
    EXPECT_GT(maxX - minX, 4.0f) << "the spread varies";
}

// The player's crosshair shot sways by the camera's axes at one turn a second and charges the accumulator; a hit
// farther than the reach is dropped.
TEST_F(WeaponFiringTest, TheCrosshairShotSwaysAndDropsHitsBeyondItsReach)
{
    ped->SetPosition(CVec3(60.0f, -60.0f, 0.0f));
    CPedEntity* me = Player();
    me->accuracy = 0;   // inaccuracy 100 / 100 = 1
    CWeaponData::Get(kPistol, me->WeaponSkillFor(kPistol)).accuracy = 100.0f;
    CPlayerData& data = *me->playerData;
    const CVec3 eye(0.0f, -2.0f, 1.0f);
    LookAlong(eye, CVec3(0.0f, 1.0f, 0.0f), 53);
    const CVec3 start(0.0f, 0.0f, 1.0f);
    for (uint32_t t : {100000u, 100250u, 100500u}) {
        TaskTestWorld::SetTime(t);
        data.aimBuildUp = 1.0f;
        CGlobalEventQueue::Flush();
        CWeaponInstance w = Slot(kPistol, 5, 10);
        w.ShootInstantHit(me, start, start, nullptr, nullptr, nullptr, false, false);
        // s = 1 x min(15 / 35, 1) x 0.75 x 1; right (1, 0, 0), up (0, 0, 1).
        const float s = 15.0f / 35.0f * 0.75f;
        const float p = 0.006283f * static_cast<float>(t);
        const CVec3 end = testkit::LastShotFired()->shotEnd;
        EXPECT_NEAR(end.x, s * std::sin(p), 1e-3f) << t;
        EXPECT_NEAR(end.y, 105.0f, 1e-3f) << t;
        EXPECT_NEAR(end.z, 1.0f + s * std::cos(p), 1e-3f) << t;
        EXPECT_FLOAT_EQ(data.aimBuildUp, 2.0f) << "damage 25 / 25";
    }

    // A wall 50 units ahead is beyond the reach of 35 (horizontal, from the camera line's start); then one 20
    // ahead is hit.
    data.aimBuildUp = 0.0f;
    const int32_t wall = world.BoxModel(CVec3(-5.0f, -0.5f, -5.0f), CVec3(5.0f, 0.5f, 5.0f));
    ASSERT_GE(wall, 0);
    for (float y : {50.0f, 20.0f}) {
        CBuildingEntity* building = world.AddBuilding(wall, CVec3(0.0f, y, 0.0f));
        CWeaponInstance w = Slot(kPistol, 5, 10);
        me->playerData->lastShotBuilding = -1;
        w.ShootInstantHit(me, start, start, nullptr, nullptr, nullptr, false, false);
        EXPECT_EQ(me->playerData->lastShotBuilding, y < 35.0f ? building->m_modelIndex : -1) << y;
    }
}

// Muzzle effects: the light, flash and smoke for the guns of the table, none with effects off or for other types, and
// for fast guns only every second shot across all shooters.
TEST_F(WeaponFiringTest, MuzzleEffectsShowByTypeAndOnEverySecondFastShot)
{
    LookAlong(CVec3(0.0f, -3.0f, 1.0f), CVec3(0.0f, 1.0f, 0.0f), 4);
    testkit::FxTestEffects fx(std::vector<std::string>{"gunflash", "gunsmoke"});
    ASSERT_TRUE(fx.Ok());
    // The shooter's scene object: the effects follow its frame.
    SgClump* clump = SgClumpCreate();
    SgFrame* frame = SgFrameCreate();
    SgClumpSetFrame(clump, frame);
    ped->m_renderObject = reinterpret_cast<SgObject*>(clump);
    const CVec3 start(0.0f, 0.0f, 1.0f);
    auto lightsFor = [&](int32_t type, bool effects, CPedEntity* shooter) {
        CDynamicLights::lightCount = 0;
        gFxCore.DestroyAllEffects();
        CWeaponInstance w = Slot(type, 5, 10);
        w.ShootInstantHit(shooter, start, start, nullptr, nullptr, nullptr, false, effects);
        CGlobalEventQueue::Flush();
        return CDynamicLights::lightCount;
    };
    EXPECT_EQ(lightsFor(kPistol, true, ped), 1);
    EXPECT_EQ(EffectsNamed("gunflash"), 1);
    EXPECT_EQ(EffectsNamed("gunsmoke"), 1);
    for (CIntrusiveListNode* node = gFxCore.effects.head; node; node = node->next) {
        const CFxEffectInstance* e = reinterpret_cast<const CFxEffectInstance*>(node);
        EXPECT_EQ(e->parent, SgFrameGetMatrix(frame));
        EXPECT_EQ(e->killState, 1) << "gone when done";
    }
    // The flash of a ped holding a flash object is its own: smoke only.
    ped->muzzleFlashFrame = frame;
    lightsFor(kPistol, true, ped);
    EXPECT_EQ(EffectsNamed("gunflash"), 0);
    EXPECT_EQ(EffectsNamed("gunsmoke"), 1);
    ped->muzzleFlashFrame = nullptr;
    EXPECT_EQ(lightsFor(kPistol, false, ped), 0);
    for (int32_t type : {33, 35, 36, 37})
        EXPECT_EQ(lightsFor(type, true, ped), 0) << type;

    // A 45 ms loop: every second shot, whoever fires it.
    CWeaponData::ms_records[30].animLoopEnd = 0.25f;
    CPedEntity* other = world.AddPed(4);
    CWeaponInstance::fastShotCounter = 0;
    std::vector<int32_t> shown;
    for (int32_t i = 0; i < 4; ++i)
        shown.push_back(lightsFor(30, true, i % 2 ? other : ped));
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 0, 1}));
    // A slower loop shows them every time.
    CWeaponData::ms_records[30].animLoopEnd = 0.6f;
    EXPECT_EQ(lightsFor(30, true, ped), 1);
    EXPECT_EQ(lightsFor(30, true, ped), 1);
    gFxCore.DestroyAllEffects();
    ped->m_renderObject = nullptr;
    SgClumpDestroy(clump);
}

// A player's downward shot splashes where it crosses the water, unless it hits something above the water first; an
// upward shot never does.
TEST_F(WeaponFiringTest, ADownwardShotSplashesWhereItMeetsTheWater)
{
    ped->SetPosition(CVec3(60.0f, -60.0f, 0.0f));
    CPedEntity* me = Player();
    // Beyond the water grid, where the open sea lies at height 0.
    const float x = 3200.0f;
    const CVec3 start(x, 0.0f, 5.0f);
    const struct {
        const char* what;
        CVec3 point;
        bool ground;
        bool splash;
    } cases[] = {
        {"down into the water", CVec3(x, 10.0f, -5.0f), false, true},
        {"up into the air", CVec3(x, 10.0f, 10.0f), false, false},
        {"down onto a roof above the water", CVec3(x, 10.0f, -5.0f), true, false},
    };
    // The roof reaches back over the world's edge at 3000, where the world lists it.
    const int32_t roofModel = world.BoxModel(CVec3(-250.0f, -20.0f, -1.0f), CVec3(20.0f, 20.0f, 0.0f));
    ASSERT_GE(roofModel, 0);
    CollisionSoundLog sounds;
    for (const auto& c : cases) {
        CBuildingEntity* roof = c.ground ? world.AddBuilding(roofModel, CVec3(x, 0.0f, 2.0f)) : nullptr;
        sounds.Clear();
        CWeaponInstance w = Slot(kPistol, 5, 10);
        w.ShootInstantHit(me, start, start, nullptr, &c.point, nullptr, true, false);
        // A roof hit sounds its own impact on the roof, never the water's.
        int32_t onWater = 0, onRoof = 0;
        for (const CSoundInstance* s : sounds.Entries()) {
            EXPECT_EQ(s->bankSlot, 3) << c.what;
            onWater += std::fabs(s->position.z) < 1e-4f;
            onRoof += std::fabs(s->position.z - 2.0f) < 1e-4f;
        }
        EXPECT_EQ(onWater, c.splash ? 1 : 0) << c.what;
        EXPECT_EQ(onRoof, c.ground ? 1 : 0) << c.what;
        (void)roof;
        CGlobalEventQueue::Flush();
    }
}

// The sniper rifle fires from the camera only for the first player in weapon view 7, and only in a scope view; a
// shot at the moon steps its size.
TEST_F(WeaponFiringTest, TheSniperRifleFiresFromTheCameraInItsScopeViews)
{
    CPedEntity* me = Player();
    SetCompletion(0.0f);
    const CVec3 at(0.0f, 0.0f, 1.0f);
    LookAlong(CVec3(1.0f, 2.0f, 3.0f), CVec3(0.0f, 1.0f, 0.0f), 7);

    // Not in weapon view 7: an ordinary instant-hit shot.
    CSniperBullets::Init();
    const auto flying = [] {
        int32_t n = 0;
        for (const CSniperBullets::Bullet& b : CSniperBullets::ms_bullets)
            n += b.active ? 1 : 0;
        return n;
    };
    CWeaponInstance rifle = Slot(34, 5, 10);
    EXPECT_TRUE(rifle.Fire(me, &at, &at, nullptr, nullptr, nullptr));
    EXPECT_EQ(flying(), 0);
    EXPECT_EQ(testkit::CountShotsFired(), 1);
    CGlobalEventQueue::Flush();

    // In weapon view 7 the bullet leaves the camera at 16 a step along its front.
    CGameCamera::weaponViewMode = 7;
    EXPECT_TRUE(rifle.Fire(me, &at, &at, nullptr, nullptr, nullptr));
    ASSERT_EQ(flying(), 1);
    EXPECT_EQ(CSniperBullets::ms_bullets[0].position, CVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(CSniperBullets::ms_bullets[0].velocity, CVec3(0.0f, 16.0f, 0.0f));
    ASSERT_NE(testkit::LastShotFired(), nullptr);
    EXPECT_NEAR(testkit::LastShotFired()->shotEnd.y, 42.0f, 1e-4f);

    // The active view is not a scope view: no shot, and the slot keeps its rounds.
    CGameCamera::ActiveView().mode = 4;
    const int32_t total = rifle.ammoTotal;
    EXPECT_FALSE(rifle.Fire(me, &at, &at, nullptr, nullptr, nullptr));
    EXPECT_EQ(rifle.ammoTotal, total);

    // At the moon the size steps, wrapping after 7.
    LookAlong(CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, -0.9894f, 0.145f), 7);
    CSky::moonSize = 7;
    EXPECT_TRUE(rifle.FireSniperFromCamera(me));
    EXPECT_EQ(CSky::moonSize, 0);
    LookAlong(CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 1.0f, 0.0f), 7);
    EXPECT_TRUE(rifle.FireSniperFromCamera(me));
    EXPECT_EQ(CSky::moonSize, 0);
}

// First-person shots: only in their views; the recoil turns the view by at most 64 steps of the type's size (0.3 of
// it crouched), and the pad rumbles by the firing loop.
TEST_F(WeaponFiringTest, AFirstPersonShotRecoilsAndRumbles)
{
    CPedEntity* me = Player();
    const int32_t vibration = 29;   // "MOB_VIB"
    const int32_t savedVibration = CMobileSettings::rows[vibration].value;
    CMobileSettings::rows[vibration].value = 1;
    CWeaponInstance gun = Slot(31, 5, 10);
    LookAlong(CVec3(0.0f, 0.0f, 1.0f), CVec3(0.0f, 1.0f, 0.0f), 4);
    EXPECT_FALSE(gun.FireFirstPerson(me));

    const struct {
        int32_t type;
        bool crouched;
        float step;
    } cases[] = {{30, false, 0.00015f}, {31, false, 0.0003f}, {22, false, 0.0002f}, {31, true, 0.0003f * 0.3f}};
    GameRandomSeed(5);
    for (const auto& c : cases) {
        LookAlong(CVec3(0.0f, 0.0f, 1.0f), CVec3(0.0f, 1.0f, 0.0f), 45);
        me->SetPedFlag(PED_FLAG_CROUCHING, c.crouched);
        CCameraView& view = CGameCamera::ActiveView();
        view.orbitHeading = view.orbitPitch = 0.0f;
        CWeaponInstance w = Slot(c.type, 5, 10);
        EXPECT_TRUE(w.FireFirstPerson(me));
        EXPECT_LE(std::fabs(view.orbitHeading), 64.0f * c.step + 1e-7f) << c.type;
        EXPECT_LE(std::fabs(view.orbitPitch), 64.0f * c.step + 1e-7f) << c.type;
        EXPECT_NE(view.orbitHeading, 0.0f) << c.type;
        CGlobalEventQueue::Flush();
    }
    me->SetPedFlag(PED_FLAG_CROUCHING, false);

    // A 360 ms loop gives g < 0: strength 130 for step x 20000 / 130. The player stands beyond the reach of the
    // shot's own rumble, which would otherwise outlast this one.
    me->SetPosition(CVec3(0.0f, -500.0f, 0.0f));
    CControlPad* pad = CControlPad::ForPlayer(0);
    pad->rumbleDuration = 0;
    pad->rumbleStrength = 0;
    pad->rumbleUntil = 0;
    pad->rumbleLastStrength = 0;
    CWeaponInstance w = Slot(kPistol, 5, 10);
    LookAlong(CVec3(0.0f, 0.0f, 1.0f), CVec3(0.0f, 1.0f, 0.0f), 45);
    EXPECT_TRUE(w.FireFirstPerson(me));
    EXPECT_EQ(pad->rumbleStrength, 130);
    // The pad keeps half of the asked duration.
    EXPECT_EQ(pad->rumbleDuration, static_cast<int16_t>(CFrameClock::timeStep * 20000.0f / 130.0f) / 2);
    // A firing loop of no length: g = 20 / 80, strength 0.25 x 80 + 130.
    CWeaponData::ms_records[kPistol].animLoopEnd = CWeaponData::ms_records[kPistol].animLoopStart;
    pad->rumbleDuration = 0;
    pad->rumbleStrength = 0;
    pad->rumbleUntil = 0;
    pad->rumbleLastStrength = 0;
    CWeaponInstance quick = Slot(kPistol, 5, 10);
    EXPECT_TRUE(quick.FireFirstPerson(me));
    EXPECT_EQ(pad->rumbleStrength, 150);
    CMobileSettings::rows[vibration].value = savedVibration;
}

} // namespace

namespace {

// The auto-aim height: a forward shot's end rises or falls onto the nearest ped ahead that is not too steep above or
// below, 0.8 lower for a crouching one; a ped behind or too steep changes nothing. Ahead is what the shooter's heading
// faces.
TEST_F(WeaponFiringTest, AutoAimRaisesTheShotOntoThePedAhead)
{
    CPedEntity* target = world.AddPed(4);
    const CVec3 start(0.0f, 0.0f, 1.0f);
    const struct {
        const char* what;
        CVec3 at;
        bool crouched;
        float endZ;
        float heading = 0.0f;
    } cases[] = {
        {"ahead and above", CVec3(0.0f, 10.0f, 3.0f), false, 1.0f + 3.0f * 2.3f},
        {"crouching", CVec3(0.0f, 10.0f, 3.0f), true, 1.0f + 3.0f * 1.5f},
        {"too steep", CVec3(0.0f, 2.0f, 3.0f), false, 1.0f},
        {"behind", CVec3(0.0f, -10.0f, 3.0f), false, 1.0f},
        {"ahead, the shooter turned away", CVec3(0.0f, 10.0f, 3.0f), false, 1.0f, 3.14159265f},
        {"within an eighth turn of the heading", CVec3(3.0f, 10.0f, 3.0f), false,
         1.0f + 30.0f / std::sqrt(109.0f) * 2.3f, -0.2f},
        {"beyond an eighth turn of the heading", CVec3(3.0f, 10.0f, 3.0f), false, 1.0f, 0.2f},
    };
    for (const auto& c : cases) {
        ped->heading = c.heading;
        target->SetPosition(c.at);
        target->SetPedFlag(PED_FLAG_CROUCHING, c.crouched);
        CWorldGrid::AddEntity(target);
        CVec3 end(0.0f, 30.0f, 1.0f);
        CWeaponInstance::PedAutoAimHeight(ped, start, end);
        EXPECT_NEAR(end.z, c.endZ, 1e-4f) << c.what;
        EXPECT_EQ(end.y, 30.0f) << c.what;
        CWorldGrid::RemoveEntity(target);
    }
    ped->heading = 0.0f;
}

} // namespace

namespace {

// A ped in the world grid shaped by one sphere of a test model and without the uses-collision flag, so that only the
// shot line test's options let a line reach it; its model is put back and it leaves the grid at the end.
class ShotLineOptionsTest : public WeaponFiringTest {
protected:
    void TearDown() override
    {
        if (mark) {
            CWorldGrid::RemoveEntity(mark);
            mark->m_modelIndex = markModel;
        }
        for (CVehicleEntity* v : vehicles)
            if (v->m_sectorLinks)
                CWorldGrid::RemoveEntity(v);
        WeaponFiringTest::TearDown();
    }
    CPedEntity* Mark(const CVec3& at)
    {
        mark = world.AddPed(4);
        markModel = mark->m_modelIndex;
        mark->m_modelIndex = static_cast<int16_t>(world.SphereModel(CVec3(0.0f, 0.0f, 0.0f), 0.5f));
        mark->SetPosition(at);
        mark->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
        CWorldGrid::AddEntity(mark);
        return mark;
    }
    static bool OptionsClear()
    {
        return CWorldGrid::includeDeadPeds == 0 && CWorldGrid::includeFlaggedPeds == 0 &&
               CWorldGrid::useVehicleLineShape == 0 && CWorldGrid::lineTestIgnoredEntity == nullptr &&
               CWorldGrid::lineShapeInflation == 0.0f;
    }

    CPedEntity* mark = nullptr;
    int16_t markModel = -1;
};

// Every shot reaches dead peds; only a player's targeted or crosshair shot reaches the peds marked for players'
// shots; the options are cleared after the shot.
TEST_F(ShotLineOptionsTest, ShotsReachDeadPedsAndPlayersShotsTheMarkedOnes)
{
    CPedEntity* me = Player();
    me->accuracy = 100;
    const CVec3 start(0.0f, 0.0f, 1.0f);
    Mark(CVec3(0.0f, 10.0f, 1.0f));
    const CVec3 aim(0.0f, 20.0f, 1.0f);
    me->SetHeading(0.0f);
    ped->SetHeading(0.0f);
    ASSERT_NEAR(ped->GetFullMatrix().forward.y, 1.0f, 1e-4f);
    enum Shot { FORWARD, TARGETED, CROSSHAIR };
    const struct {
        const char* what;
        bool byPlayer;
        Shot shot;
        bool dead, marked;
        bool hits;
    } cases[] = {
        {"a living unmarked ped is passed", false, TARGETED, false, false, false},
        {"an AI ped's forward shot reaches a dead ped", false, FORWARD, true, false, true},
        {"an AI ped's targeted shot reaches a dead ped", false, TARGETED, true, false, true},
        {"an AI ped's shot passes a marked ped", false, TARGETED, false, true, false},
        {"the player's forward shot passes a marked ped", true, FORWARD, false, true, false},
        {"the player's targeted shot reaches a marked ped", true, TARGETED, false, true, true},
        {"the player's crosshair shot reaches a marked ped", true, CROSSHAIR, false, true, true},
        {"the player's crosshair shot reaches a dead ped", true, CROSSHAIR, true, false, true},
    };
    for (const auto& c : cases) {
        mark->pedState = c.dead ? PED_DEAD : 0;
        mark->SetPedFlag(116, c.marked);
        if (c.shot == CROSSHAIR)
            LookAlong(CVec3(0.0f, -2.0f, 1.0f), CVec3(0.0f, 1.0f, 0.0f), 53);
        else
            CGameCamera::ActiveView().mode = 4;
        CWeaponInstance w = Slot(kPistol, 5, 10);
        TracerLog::Clear();
        w.ShootInstantHit(c.byPlayer ? me : ped, start, start, nullptr, c.shot == TARGETED ? &aim : nullptr,
                          nullptr, c.shot == TARGETED, false);
        EXPECT_NEAR(LastShotTracerEnd().y, c.hits ? 9.5f : (c.shot == CROSSHAIR ? 105.0f : 35.0f), 1e-3f)
            << c.what;
        EXPECT_TRUE(OptionsClear()) << c.what;
    }
    mark->pedState = 0;
    mark->SetPedFlag(116, false);
}

// A ped's aimed shot passes through its own vehicle unless the vehicle keeps itself in shot tests; a forward shot
// always passes through it.
TEST_F(ShotLineOptionsTest, AnAimedShotPassesTheShootersVehicleUnlessItKeepsItself)
{
    const int32_t box = world.BoxModel(CVec3(-2.0f, -2.0f, -1.0f), CVec3(2.0f, 2.0f, 2.0f));
    ASSERT_GE(box, 0);
    CVehicleEntity* car = Car(CVec3(0.0f, 0.0f, 0.0f), 0);
    car->m_modelIndex = static_cast<int16_t>(box);
    car->m_flags |= ENTITY_FLAG_USES_COLLISION;
    CWorldGrid::AddEntity(car);
    ped->vehicle = car;
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    ped->SetHeading(0.0f);
    const CVec3 start(0.0f, 0.0f, 1.0f);
    const CVec3 aim(0.0f, 20.0f, 1.0f);
    const struct {
        bool targeted, keep, hitsCar;
    } cases[] = {{true, false, false}, {true, true, true}, {false, true, false}};
    for (const auto& c : cases) {
        car->keepInShotTests = c.keep ? 1 : 0;
        CWeaponInstance w = Slot(kPistol, 5, 10);
        TracerLog::Clear();
        w.ShootInstantHit(ped, start, start, nullptr, c.targeted ? &aim : nullptr, nullptr, c.targeted, false);
        EXPECT_EQ(LastShotTracerEnd().y < 34.0f, c.hitsCar) << c.targeted << c.keep;
    }
    ped->vehicle = nullptr;
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
}

// A forward shot rises onto the ped ahead only for a ped with the auto-aim flag, and not for an armed player whose
// weapon has flag bit 0.
TEST_F(ShotLineOptionsTest, AutoAimingPedsRaiseTheirForwardShots)
{
    CPedEntity* me = Player();
    CPedEntity* target = world.AddPed(4);
    target->SetPosition(CVec3(0.0f, 10.0f, 3.0f));
    CWorldGrid::AddEntity(target);
    const CVec3 start(0.0f, 0.0f, 1.0f);
    const struct {
        const char* what;
        bool byPlayer, autoAim;
        uint32_t weaponFlags;
        float endZ;
    } cases[] = {
        {"without the flag", false, false, 0, 1.0f},
        {"with the flag", false, true, 0, 1.0f + 35.0f / 10.0f * 2.3f},
        {"a player with the flag", true, true, 0, 1.0f + 35.0f / 10.0f * 2.3f},
        {"a player whose weapon has bit 0", true, true, 1, 1.0f},
    };
    for (const auto& c : cases) {
        CPedEntity* shooter = c.byPlayer ? me : ped;
        shooter->SetHeading(0.0f);
        shooter->autoAim = c.autoAim ? 1 : 0;
        CWeaponData::Get(kPistol, shooter->WeaponSkillFor(kPistol)).flags = c.weaponFlags;
        CGlobalEventQueue::Flush();
        CWeaponInstance w = Slot(kPistol, 5, 10);
        w.ShootInstantHit(shooter, start, start, nullptr, nullptr, nullptr, false, false);
        ASSERT_NE(testkit::LastShotFired(), nullptr) << c.what;
        EXPECT_NEAR(testkit::LastShotFired()->shotEnd.z, c.endZ, 1e-3f) << c.what;
        shooter->autoAim = 0;
    }
    CWorldGrid::RemoveEntity(target);
}

// With its use-gun task aiming along the weapon, a ped's shot ignores its target and reaches a dead ped on its line.
TEST_F(ShotLineOptionsTest, AShotAlongTheWeaponIgnoresTheTarget)
{
    ASSERT_NE(ped->mind, nullptr);
    auto* gun = new CTaskSimpleUseGun(nullptr, USEGUN_AIM, 1, false, 0.0f, 0.0f, 0.0f);
    gun->aimAlongWeapon = true;
    ped->mind->taskManager.AssignSecondary(gun, 0);
    ped->SetHeading(0.0f);
    Mark(CVec3(0.0f, 10.0f, 1.0f))->pedState = PED_DEAD;
    const CVec3 start(0.0f, 0.0f, 1.0f);
    const CVec3 aim(20.0f, 0.0f, 1.0f);
    CGlobalEventQueue::Flush();
    CWeaponInstance w = Slot(kPistol, 5, 10);
    w.ShootInstantHit(ped, start, start, nullptr, &aim, nullptr, true, false);
    EXPECT_NEAR(testkit::LastShotFired()->shotEnd.x, 0.0f, 1e-3f);
    EXPECT_NEAR(LastShotTracerEnd().y, 9.5f, 1e-3f);
    EXPECT_TRUE(OptionsClear());
    ped->mind->taskManager.AssignSecondary(nullptr, 0);
    mark->pedState = 0;
}

} // namespace
