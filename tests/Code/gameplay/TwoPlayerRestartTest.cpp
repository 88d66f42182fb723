#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "Code/Core/DummyEntity.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/RespawnPoints.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/gameplay/WantedState.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/StreamerState.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/EnvironmentCycleTables.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WorldRenderer.h"
#include "OS/OsHostPaths.h"
#include "testkit/TempFolders.h"
#include "tests/Code/Core/WorldTestEntities.h"

namespace {

constexpr uint32_t kTprStart = 200000;
constexpr int32_t kTprDaysStat = 134;
constexpr int32_t kTprProgressStat = 181;
const CVec3 kTprHospital(300.0f, 40.0f, 2.0f);
const CVec3 kTprPolice(-250.0f, 80.0f, 3.0f);

// The first player's ped on foot at the origin (a second one on request), a hospital and a police station, the clock
// at 13:25 on day 7 of the week and one pickup waiting to come back; the clock, statistics, pickups, camera fade
// and the two-player state are put back after. The model id list the streamer writes at its start goes to a user
// folder of the test's own.
class TwoPlayerRestartTest : public ::testing::Test, public WorldFixtureBase {
protected:
    testkit::TempFolders folders;
    OsHostFolders savedFolders;
    CPlayerPedEntity* first = nullptr;
    CPlayerPedEntity* second = nullptr;
    float savedDays = 0.0f;
    float savedProgress = 0.0f;
    CPickup savedPickup{};
    uint8_t savedHours = 0, savedMinutes = 0, savedWeekday = 0;

    void SetUp() override
    {
        savedFolders = OsHostGetFolders();
        folders.Install();
        SetUpWorld();
        CResourceStreamer::Init();
        ResetPlayerRecords();
        CFrameClock::gameTimeMs = kTprStart;
        CFrameClock::history[0] = kTprStart;
        savedDays = CStatTracker::ReadValue(kTprDaysStat);
        savedProgress = CStatTracker::ReadValue(kTprProgressStat);
        CStatTracker::WriteValue(kTprProgressStat, 0.0f);
        savedHours = CTimeOfDay::hours;
        savedMinutes = CTimeOfDay::minutes;
        savedWeekday = CTimeOfDay::weekday;
        CTimeOfDay::SetTime(13, 25, 7);
        savedPickup = CPickupManager::ms_pickups[0];
        CPickupManager::ms_pickups[0].kind = 3;
        CPickupManager::ms_pickups[0].timer = 1000000;
        CRespawnPoints::Reset();
        CRespawnPoints::AddHospitalPoint(kTprHospital, 0, 90.0f);
        CRespawnPoints::AddPolicePoint(kTprPolice, 0, 180.0f);
        CTwoPlayerGame::Init();
        CTwoPlayerGame::Reset(0);
        CGameCamera::fading = false;
        first = CPlayerPedEntity::CreatePlayer(0);
        ASSERT_NE(first, nullptr);
        first->SetModelIndexOnly(kModel);
        first->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
    }
    void TearDown() override
    {
        for (int32_t i : {1, 0})
            if (CPlayerRecord::ms_players[i].ped)
                CPlayerPedEntity::DeletePlayer(i);
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            CPlayerRecord::FreeOwnedRecords(&r.playerData);
        ResetPlayerRecords();
        CTwoPlayerGame::Init();
        CTwoPlayerGame::Reset(0);
        CTwoPlayerGame::leashEnabled = 1;
        CTwoPlayerGame::leashDistance = 20.0f;
        CTwoPlayerGame::hospitalFeeEnabled = 1;
        CTwoPlayerGame::policeFeeEnabled = 1;
        CTwoPlayerGame::restartPoint = CVec3(0.0f, 0.0f, 0.0f);
        CTwoPlayerGame::restartHeading = 0.0f;
        for (CTwoPlayerGame::CSavedWeapon& w : CTwoPlayerGame::savedWeapons)
            w = {};
        CRespawnPoints::Reset();
        CPickupManager::ms_pickups[0] = savedPickup;
        CTimeOfDay::SetTime(savedHours, savedMinutes, savedWeekday);
        CStatTracker::WriteValue(kTprDaysStat, savedDays);
        CStatTracker::WriteValue(kTprProgressStat, savedProgress);
        CGameCamera::fading = false;
        CControlPad::ForPlayer(0)->disableFlags = 0;
        CFrameClock::gameTimeMs = 0;
        CFrameClock::history[0] = 0;
        CResourceStreamer::Shutdown();
        TearDownWorld();
        OsHostSetFolders(savedFolders);
    }

    void AddSecond(const CVec3& at)
    {
        second = CPlayerPedEntity::CreatePlayer(1);
        ASSERT_NE(second, nullptr);
        second->SetModelIndexOnly(kModel);
        second->SetPosition(at);
    }
    // One frame at the game time start + ms; a fade the restart started is let run out unless told otherwise.
    static void UpdateAt(uint32_t ms, bool finishFade = true)
    {
        CFrameClock::history[0] = CFrameClock::gameTimeMs;
        CFrameClock::gameTimeMs = kTprStart + ms;
        CTwoPlayerGame::Update();
        if (finishFade)
            CGameCamera::fading = false;
    }
    CPlayerRecord& Record() { return CPlayerRecord::ms_players[0]; }
};

// Wasted and busted restarts: the wait, the fees by visit and wanted level, the weapons, the twelve hours and the
// restart point.
TEST_F(TwoPlayerRestartTest, RestartTable)
{
    struct Case {
        const char* what;
        int32_t pedState;
        int32_t wanted;
        uint8_t freeVisit;
        uint8_t feeOn;
        int32_t money;
        uint32_t restartAt;   // ms after the end of life of the first update that restarts (the fade has ended)
        int32_t expectMoney;
        bool weaponsKept;
        CVec3 point;
    } cases[] = {
        {"wasted pays the hospital", PED_DEAD, 0, 0, 1, 1000, 3501, 900, true, kTprHospital},
        {"wasted never goes below 0", PED_DEAD, 0, 0, 1, 60, 3501, 0, true, kTprHospital},
        {"a free hospital visit", PED_DEAD, 0, 1, 1, 1000, 3501, 1000, true, kTprHospital},
        {"hospital fee off", PED_DEAD, 0, 0, 0, 1000, 3501, 1000, true, kTprHospital},
        {"busted at level 1", PED_ARRESTED, 1, 0, 1, 1000, 4000, 900, false, kTprPolice},
        {"busted at level 2", PED_ARRESTED, 2, 0, 1, 1000, 4000, 800, false, kTprPolice},
        {"busted at level 3", PED_ARRESTED, 3, 0, 1, 1000, 4000, 600, false, kTprPolice},
        {"busted at level 4", PED_ARRESTED, 4, 0, 1, 1000, 4000, 400, false, kTprPolice},
        {"busted at level 5", PED_ARRESTED, 5, 0, 1, 1000, 4000, 100, false, kTprPolice},
        {"busted at level 6", PED_ARRESTED, 6, 0, 1, 2000, 4000, 500, false, kTprPolice},
        {"busted at level 6 short of money", PED_ARRESTED, 6, 0, 1, 1000, 4000, 0, false, kTprPolice},
        {"a free arrest", PED_ARRESTED, 6, 1, 1, 1000, 4000, 1000, true, kTprPolice},
        {"police fee off", PED_ARRESTED, 6, 0, 0, 1000, 4000, 1000, true, kTprPolice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFrameClock::gameTimeMs = kTprStart;
        CTimeOfDay::SetTime(13, 25, 7);
        CStatTracker::WriteValue(kTprDaysStat, 10.0f);
        CPickupManager::ms_pickups[0].timer = 1000000;
        CTwoPlayerGame::hospitalFeeEnabled = CTwoPlayerGame::policeFeeEnabled = c.feeOn;
        Record().money = c.money;
        Record().freeHospitalVisit = Record().freeArrest = c.freeVisit;
        Record().arrestOutcome = 0;
        CPlayerRecord::GetWanted(0)->SetLevel(c.wanted);
        first->ReceiveWeapon(22, 30);
        first->SetPosition(CVec3(5.0f, 5.0f, 1.0f));
        first->pedState = c.pedState;

        UpdateAt(0);
        const uint8_t expectState = c.pedState == PED_DEAD ? 1 : 2;
        ASSERT_EQ(CTwoPlayerGame::restartState, expectState);
        EXPECT_EQ(Record().deathState, expectState);
        EXPECT_EQ(CTwoPlayerGame::restartTime, static_cast<int32_t>(kTprStart));

        UpdateAt(2999);
        EXPECT_FALSE(CGameCamera::IsFadeActive());
        UpdateAt(3000);
        EXPECT_FALSE(CGameCamera::IsFadeActive());
        EXPECT_EQ(CTwoPlayerGame::restartState, expectState);
        UpdateAt(3001, false);
        EXPECT_TRUE(CGameCamera::IsFadeActive()) << "the fade to black starts 3000 ms after the end of life";
        EXPECT_EQ(CGameCamera::fadeDirection, 0);
        UpdateAt(3500, false);
        EXPECT_EQ(CTwoPlayerGame::restartState, expectState) << "no restart while the fade runs";
        CGameCamera::fading = false;
        if (c.pedState == PED_ARRESTED) {
            UpdateAt(3999);
            ASSERT_EQ(CTwoPlayerGame::restartState, expectState) << "a busted restart waits 4000 ms";
        }
        UpdateAt(c.restartAt, false);
        ASSERT_EQ(CTwoPlayerGame::restartState, 0);
        EXPECT_TRUE(CGameCamera::IsFadeActive());
        EXPECT_EQ(CGameCamera::fadeDirection, 1) << "the restart fades back in";
        CGameCamera::fading = false;

        EXPECT_EQ(Record().deathState, 0);
        EXPECT_EQ(Record().money, c.expectMoney);
        EXPECT_EQ(Record().freeHospitalVisit, c.pedState == PED_DEAD ? 0 : c.freeVisit);
        EXPECT_EQ(Record().freeArrest, c.pedState == PED_ARRESTED ? 0 : c.freeVisit);
        EXPECT_EQ(first->HasWeapon(22), c.weaponsKept);
        EXPECT_EQ(first->GetPosition().x, c.point.x);
        EXPECT_EQ(first->GetPosition().y, c.point.y);
        EXPECT_TRUE(first->IsLiving());
        EXPECT_EQ(first->pedState, PED_IDLE);
        EXPECT_EQ(first->health, static_cast<float>(Record().maxHealth));
        EXPECT_EQ(CPlayerRecord::GetWanted(0)->level, 0);
        EXPECT_EQ(CTimeOfDay::hours, 1) << "13:25 plus twelve hours";
        EXPECT_EQ(CTimeOfDay::minutes, 25);
        EXPECT_EQ(CTimeOfDay::weekday, 1);
        EXPECT_EQ(CStatTracker::ReadValue(kTprDaysStat), 11.0f);
        EXPECT_EQ(CPickupManager::ms_pickups[0].timer, 1000000u - 720000u);
        if (c.pedState == PED_ARRESTED) {
            EXPECT_NE(Record().arrestOutcome, 0) << "the arrest outcome is decided while waiting";
        }
        first->RemoveAllWeapons();
    }
}

// A wasted restart from inside a police station leaves no police at its attractors; the object made from a dummy far
// away goes back to its dummy; the world is reloaded at the restart point with its far clip from the environment.
TEST_F(TwoPlayerRestartTest, TheRestartClearsTheStationAndTheObjectsAndReloadsAtThePoint)
{
    CDummyEntity* dummy = Place<CDummyEntity>(-200.0f, 0.0f, 0.0f);
    CObjectEntity* object = CPedSpawner::ConvertDummyToObject(dummy);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->ownerKind, 1);
    CPedSpawner::policeAtAttractors = 1;
    // Every table entry gives a far clip of 400, below every quality cap.
    const CEnvironmentCycleTables savedTables = environmentCycleTables;
    for (auto& slot : environmentCycleTables.words[0])
        for (int16_t& clip : slot)
            clip = 400;
    viewFarClip = 0.0f;
    CWorldRenderer::cameraPosition = CVec3(0.0f, 0.0f, 0.0f);
    CWorldRenderer::farClip = 800.0f;

    first->pedState = PED_DEAD;
    UpdateAt(0);
    UpdateAt(3001);
    UpdateAt(3002);
    ASSERT_EQ(CTwoPlayerGame::restartState, 0);
    EXPECT_EQ(CPedSpawner::policeAtAttractors, 0);
    EXPECT_FALSE(CEntityPools::ms_objectPool->IsInUse(CEntityPools::ms_objectPool->IndexOf(object)))
        << "the object went back to its dummy";
    EXPECT_TRUE(dummy->HasFlag(ENTITY_FLAG_VISIBLE));
    // The models visible from the hospital were asked for: the query looked from there, 300 deep.
    EXPECT_FLOAT_EQ(CWorldRenderer::cameraPosition.x, kTprHospital.x);
    EXPECT_FLOAT_EQ(CWorldRenderer::cameraPosition.y, kTprHospital.y);
    EXPECT_FLOAT_EQ(CWorldRenderer::farClip, CWorldRenderer::kQueryDepth);
    EXPECT_FLOAT_EQ(viewFarClip, 400.0f);

    environmentCycleTables = savedTables;
    CWorldGrid::RemoveEntity(dummy);
    delete dummy;
}

// The restart's clear-out takes every ped the population may remove, however far away, and keeps a mission's; the
// traffic's car top-up and the population's first fill come ten frames on, the first fill thinned after a death.
TEST_F(TwoPlayerRestartTest, TheRestartEmptiesThePopulationAndRefillsItSoon)
{
    struct Case {
        const char* what;
        int32_t pedState;
        uint32_t restartAt;
        uint8_t thinOut;
    } cases[] = {
        {"wasted", PED_DEAD, 3501, 1},
        {"busted", PED_ARRESTED, 4000, 0},
    };
    uint32_t at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Beyond the 4000 units that the restart clears around the player, the hospital and the police station.
        CPedEntity* stray = new CPedEntity(4);
        stray->SetPosition(CVec3(-2950.0f, -2950.0f, 1.0f));
        CPedEntity* missionPed = new CPedEntity(4);
        missionPed->creatorKind = PED_CREATOR_MISSION;
        missionPed->SetPosition(CVec3(-2950.0f, -2940.0f, 1.0f));
        const int32_t straySlot = CEntityPools::ms_pedPool->IndexOf(stray);
        CResourceStreamer::SetVehicleTopUpCountdown(300);
        CPedSpawner::framesToFirstFill = 0;
        CPedSpawner::thinOut = 0;
        first->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
        first->pedState = c.pedState;
        UpdateAt(at);
        UpdateAt(at + 3001);
        UpdateAt(at + c.restartAt);
        ASSERT_EQ(CTwoPlayerGame::restartState, 0);
        EXPECT_FALSE(CEntityPools::ms_pedPool->IsInUse(straySlot)) << "the far street ped is gone";
        EXPECT_TRUE(CEntityPools::ms_pedPool->IsInUse(CEntityPools::ms_pedPool->IndexOf(missionPed)));
        EXPECT_EQ(CResourceStreamer::VehicleTopUpCountdown(), 10);
        EXPECT_EQ(CPedSpawner::framesToFirstFill, 10);
        EXPECT_EQ(CPedSpawner::thinOut, c.thinOut);
        delete missionPed;
        at += 10000;
    }
    CPedSpawner::framesToFirstFill = 5;
    CPedSpawner::thinOut = 0;
}

// Respawning finds the nearest water at once instead of on the water's next periodic look.
TEST_F(TwoPlayerRestartTest, TheRespawnFindsTheNearestWaterAtOnce)
{
    const CWaterFileVertex water[4] = {{100, 0, 4, 0, 0, 0.5f, 0}, {200, 0, 4, 0, 0, 0.5f, 0},
                                       {100, 100, 4, 0, 0, 0.5f, 0}, {200, 100, 4, 0, 0, 0.5f, 0}};
    CWaterSurface::AddQuad(water, 1);
    const CVec3 savedCamera = CGameCamera::cameraMatrix.position;
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 10.0f, 50.0f);
    CWaterSurface::nearestWaterDistance = CWaterSurface::kNoWaterDistance;
    CTwoPlayerGame::RespawnPlayer(first, 0.0f, 10.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(CWaterSurface::nearestWaterDistance, 100.0f);
    CGameCamera::cameraMatrix.position = savedCamera;
    CWaterSurface::Clear();
    CWaterSurface::nearestWaterDistance = 0.0f;
}

// A player who dies at the wheel leaves the vehicle abandoned, or wrecked when it was; a passenger leaves its seat.
TEST_F(TwoPlayerRestartTest, TheRestartTakesThePlayerOutOfItsVehicle)
{
    struct Case {
        const char* what;
        bool driver;
        uint8_t status;
        uint8_t expectStatus;
    } cases[] = {
        {"driver", true, 1, VEHICLE_STATUS_ABANDONED},
        {"driver of a wreck", true, VEHICLE_STATUS_WRECKED, VEHICLE_STATUS_WRECKED},
        {"passenger", false, 1, 1},
    };
    uint32_t at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVehicleEntity* car = Place<CVehicleEntity>(5.0f, 5.0f, 1.0f);
        car->vehicleFlags |= 0x8;   // kept by the restart's area clear
        car->SetStatus(c.status);
        if (c.driver)
            car->SetDriver(first);
        else
            ASSERT_TRUE(car->AddPassenger(first));
        first->SetVehicle(car);
        first->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        first->pedState = PED_DEAD;
        UpdateAt(at);
        UpdateAt(at + 3001);
        UpdateAt(at + 3002);
        ASSERT_EQ(CTwoPlayerGame::restartState, 0);
        EXPECT_FALSE(first->IsInVehicle());
        EXPECT_EQ(first->vehicle, nullptr);
        EXPECT_EQ(car->driver, nullptr);
        EXPECT_FALSE(car->CarriesPassenger(first));
        EXPECT_EQ(car->GetStatus(), c.expectStatus);
        delete car;
        at += 10000;
    }
}

// The clock by minutes: hours, days (statistic 134) and weekdays carry; the pickups move by a second a minute.
TEST_F(TwoPlayerRestartTest, AdvanceClockCarriesAcrossMidnight)
{
    struct Case {
        int32_t hours, minutes, weekday, advance;
        int32_t expectHours, expectMinutes, expectWeekday;
        float expectDays;
    } cases[] = {
        {13, 25, 3, 720, 1, 25, 4, 1.0f},
        {11, 59, 3, 720, 23, 59, 3, 0.0f},
        {23, 50, 7, 73, 1, 3, 1, 1.0f},
        {6, 0, 2, 3000, 8, 0, 4, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hours << ":" << c.minutes << " + " << c.advance);
        CTimeOfDay::SetTime(c.hours, c.minutes, c.weekday);
        CStatTracker::WriteValue(kTprDaysStat, 0.0f);
        CPickupManager::ms_pickups[0].timer = 5000000;
        CTwoPlayerGame::AdvanceClock(c.advance);
        EXPECT_EQ(CTimeOfDay::hours, c.expectHours);
        EXPECT_EQ(CTimeOfDay::minutes, c.expectMinutes);
        EXPECT_EQ(CTimeOfDay::weekday, c.expectWeekday);
        EXPECT_EQ(CStatTracker::ReadValue(kTprDaysStat), c.expectDays);
        EXPECT_EQ(CPickupManager::ms_pickups[0].timer, 5000000u - static_cast<uint32_t>(c.advance) * 1000u);
    }
}

// The script's forced restart counts as a death 3001 ms ago: no second fade, the restart after the wait.
TEST_F(TwoPlayerRestartTest, ForcedWastedRestart)
{
    Record().money = 500;
    CTwoPlayerGame::ForceWastedRestart();
    EXPECT_EQ(CTwoPlayerGame::restartState, 1);
    EXPECT_EQ(CTwoPlayerGame::restartTime, static_cast<int32_t>(kTprStart - 3001));
    EXPECT_EQ(Record().deathState, 1);
    EXPECT_TRUE(CGameCamera::IsFadeActive());
    EXPECT_FLOAT_EQ(CGameCamera::fadeDuration, 4.0f);
    CGameCamera::fading = false;
    UpdateAt(10, false);
    EXPECT_EQ(CTwoPlayerGame::restartState, 0);
    EXPECT_EQ(Record().money, 400);
    EXPECT_EQ(first->GetPosition().x, kTprHospital.x);
}

// Two players: up to five warnings, the first at the leash distance and repeats at least 60 s apart; a leader
// holds further warnings back.
TEST_F(TwoPlayerRestartTest, DistanceWarnings)
{
    AddSecond(CVec3(10.0f, 0.0f, 1.0f));
    ASSERT_TRUE(CTwoPlayerGame::IsActive());
    struct Step {
        uint32_t at;
        float distance;
        int32_t count;
        uint32_t nextWarning;   // ms after the start; 0 none
    } steps[] = {
        {0, 10.0f, 0, 0},
        {100, 25.0f, 1, 100 + 15000},        // crossing the leash distance
        {5000, 26.0f, 1, 100 + 15000},       // too soon
        {15101, 26.0f, 2, 15101 + 60000},    // a repeat
        {60000, 10.0f, 2, 15101 + 60000},    // back within the leash
        {60100, 25.0f, 2, 15101 + 60000},    // crossing again, but the time has not passed
        {75102, 25.0f, 3, 75102 + 60000},
        {135103, 25.0f, 4, 135103 + 60000},
        {195104, 25.0f, 5, 195104 + 60000},
        {255105, 25.0f, 5, 195104 + 60000},  // no sixth
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        second->SetPosition(CVec3(s.distance, 0.0f, 1.0f));
        UpdateAt(s.at);
        EXPECT_EQ(CTwoPlayerGame::twoPlayerWarningCount, s.count);
        EXPECT_EQ(CTwoPlayerGame::twoPlayerWarningTime, s.nextWarning ? kTprStart + s.nextWarning : 0u);
        EXPECT_FLOAT_EQ(CTwoPlayerGame::lastDistance, s.distance);
    }

    CTwoPlayerGame::Reset(0);
    CTwoPlayerGame::leader = 0;
    second->SetPosition(CVec3(25.0f, 0.0f, 1.0f));
    UpdateAt(300000);
    EXPECT_EQ(CTwoPlayerGame::twoPlayerWarningCount, 1);
    for (uint32_t at = 301000; at <= 420000; at += 1000)
        UpdateAt(at);
    EXPECT_EQ(CTwoPlayerGame::twoPlayerWarningCount, 1) << "a leader pushes the next warning on every frame";
    EXPECT_EQ(CTwoPlayerGame::twoPlayerWarningTime, kTprStart + 420000 + 30000);
    CTwoPlayerGame::leader = CTwoPlayerGame::kNoLeader;
    UpdateAt(421000);
    EXPECT_EQ(CTwoPlayerGame::twoPlayerWarningCount, 1);
    UpdateAt(450001);
    EXPECT_EQ(CTwoPlayerGame::twoPlayerWarningCount, 2) << "without a leader the warnings come again";
}

// Passing 100 units ends the game; about 3 s later both are back at the two-player point as one player, without
// fees or twelve hours, with the first player's saved weapons.
TEST_F(TwoPlayerRestartTest, DriftingApartEndsTheTwoPlayerGame)
{
    AddSecond(CVec3(50.0f, 0.0f, 1.0f));
    Record().money = 1000;
    CTwoPlayerGame::restartPoint = CVec3(70.0f, -20.0f, 4.0f);
    CTwoPlayerGame::restartHeading = 0.5f * 3.14159265f;
    // The pistol's model is loaded, the gun's is not: only loaded weapons come back.
    CWeaponData& pistol = CWeaponData::Get(22, 1);
    CWeaponData& gun = CWeaponData::Get(28, 1);
    const int32_t savedModels[] = {pistol.modelId1, pistol.modelId2, gun.modelId1, gun.modelId2};
    const int32_t savedSlots[] = {pistol.slot, gun.slot};
    pistol.slot = 2;
    gun.slot = 4;
    pistol.modelId1 = 1262;
    pistol.modelId2 = gun.modelId2 = -1;
    gun.modelId1 = 1260;
    auto& pistolModel = const_cast<CResourceRecord&>(CResourceStreamer::GetRecord(1262));
    pistolModel.state = RESSTATE_LOADED;
    first->ReceiveWeapon(22, 30);
    first->ReceiveWeapon(28, 60);
    ASSERT_TRUE(first->HasWeapon(28));
    CTwoPlayerGame::SaveFirstPlayerWeapons(true);
    EXPECT_TRUE(second->HasWeapon(22)) << "the copy goes to the second player";
    EXPECT_TRUE(second->HasWeapon(28));
    first->RemoveAllWeapons();
    CTwoPlayerGame::leader = 1;
    first->SetPedFlag(PED_FLAG2_BONES_CURRENT, true);
    first->SetPedFlag(PED_FLAG2_BONES_POSED, true);

    UpdateAt(0);
    EXPECT_EQ(CTwoPlayerGame::restartState, 0);
    second->SetPosition(CVec3(100.0f, 0.0f, 1.0f));
    UpdateAt(10);
    EXPECT_EQ(CTwoPlayerGame::restartState, 0) << "100 units apart is not yet too far";
    second->SetPosition(CVec3(100.5f, 0.0f, 1.0f));
    UpdateAt(20);
    EXPECT_EQ(CTwoPlayerGame::restartState, 3);
    EXPECT_EQ(CTwoPlayerGame::restartTime, static_cast<int32_t>(kTprStart + 20));
    UpdateAt(40);
    EXPECT_EQ(CTwoPlayerGame::restartTime, static_cast<int32_t>(kTprStart + 20)) << "the end time is kept";
    UpdateAt(3020);
    EXPECT_EQ(CTwoPlayerGame::restartState, 3);
    UpdateAt(3021, false);
    EXPECT_TRUE(CGameCamera::IsFadeActive()) << "3 s after the end the screen fades out";
    CGameCamera::fading = false;
    UpdateAt(3022);
    EXPECT_EQ(CTwoPlayerGame::restartState, 0);

    second = nullptr;
    EXPECT_EQ(CPlayerRecord::ms_players[1].ped, nullptr);
    EXPECT_FALSE(CTwoPlayerGame::IsActive());
    EXPECT_EQ(first->GetPosition().x, 70.0f);
    EXPECT_EQ(first->GetPosition().y, -20.0f);
    EXPECT_NEAR(first->GetHeading(), 0.5f * 3.14159265f, 1e-4f);
    EXPECT_EQ(Record().money, 1000);
    EXPECT_EQ(CTimeOfDay::hours, 13);
    EXPECT_FALSE(first->HasPedFlag(PED_FLAG2_BONES_CURRENT)) << "the rebuilt clump's bones are not posed yet";
    EXPECT_FALSE(first->HasPedFlag(PED_FLAG2_BONES_POSED));
    EXPECT_TRUE(first->HasWeapon(22)) << "the first player's saved weapons are given back";
    EXPECT_FALSE(first->HasWeapon(28)) << "a weapon whose model is not loaded is left out";
    first->RemoveAllWeapons();
    pistolModel.state = RESSTATE_NOT_LOADED;
    pistol.modelId1 = savedModels[0];
    pistol.modelId2 = savedModels[1];
    gun.modelId1 = savedModels[2];
    gun.modelId2 = savedModels[3];
    pistol.slot = savedSlots[0];
    gun.slot = savedSlots[1];
    EXPECT_EQ(CTwoPlayerGame::leader, CTwoPlayerGame::kNoLeader);
}

// Starting the two-player game gives the second player the first player's weapons and pick, but not a pick the
// two-player game does not allow.
TEST_F(TwoPlayerRestartTest, TheSecondPlayerTakesOnlyAnAllowedPick)
{
    AddSecond(CVec3(5.0f, 0.0f, 1.0f));
    CWeaponData& pistol = CWeaponData::Get(22, 1);
    CWeaponData& minigun = CWeaponData::Get(35, 1);   // one of the types two players may not use
    const int32_t savedSlots[] = {pistol.slot, minigun.slot};
    pistol.slot = 2;
    minigun.slot = 7;
    first->ReceiveWeapon(22, 30);
    first->ReceiveWeapon(35, 500);
    struct Case {
        int8_t firstPick;
        int8_t secondPick;
    } cases[] = {{2, 2}, {7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstPick);
        first->playerData->chosenWeaponSlot = c.firstPick;
        CTwoPlayerGame::SaveFirstPlayerWeapons(true);
        EXPECT_TRUE(second->HasWeapon(35));
        EXPECT_EQ(second->playerData->chosenWeaponSlot, c.secondPick);
        EXPECT_EQ(first->playerData->chosenWeaponSlot, c.firstPick);
    }
    first->RemoveAllWeapons();
    second->RemoveAllWeapons();
    pistol.slot = savedSlots[0];
    minigun.slot = savedSlots[1];
}

// The leash on velocities: beyond the leash distance a driven vehicle or a jetpack flight loses the part of its
// velocity that takes it away from the other player; a plain walk is left to the movement test.
TEST_F(TwoPlayerRestartTest, LeashOnVelocities)
{
    AddSecond(CVec3(30.0f, 0.0f, 1.0f));
    CVehicleEntity* car = Place<CVehicleEntity>(0.0f, 0.0f, 1.0f);
    struct Case {
        const char* what;
        bool driving, jetpack, leashOn;
        float distance;
        CVec3 velocity, expected;
    } cases[] = {
        {"driving away", true, false, true, 30.0f, {-1.0f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}},
        {"driving towards", true, false, true, 30.0f, {1.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f}},
        {"within the leash", true, false, true, 15.0f, {-1.0f, 0.5f, 0.0f}, {-1.0f, 0.5f, 0.0f}},
        {"leash off", true, false, false, 30.0f, {-1.0f, 0.5f, 0.0f}, {-1.0f, 0.5f, 0.0f}},
        {"jetpack away", false, true, true, 30.0f, {-0.4f, 0.0f, 0.3f}, {0.0f, 0.0f, 0.3f}},
        {"walking away", false, false, true, 30.0f, {-0.4f, 0.0f, 0.0f}, {-0.4f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTwoPlayerGame::leashEnabled = c.leashOn;
        second->SetPosition(CVec3(c.distance, 0.0f, 1.0f));
        first->SetPedFlag(PED_FLAG_IN_VEHICLE, c.driving);
        first->SetVehicle(c.driving ? car : nullptr);
        first->SetPedFlag(PED_FLAG2_USING_JETPACK, c.jetpack);
        CPhysicalEntity* body = c.driving ? static_cast<CPhysicalEntity*>(car) : first;
        body->moveSpeed = c.velocity;
        UpdateAt(0);
        EXPECT_NEAR(body->moveSpeed.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(body->moveSpeed.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(body->moveSpeed.z, c.expected.z, 1e-5f);
        first->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        car->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    }
    first->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    first->SetVehicle(nullptr);
    first->SetPedFlag(PED_FLAG2_USING_JETPACK, false);
    delete car;

    // The second player is held back the other way: away is +x for it.
    CTwoPlayerGame::leashEnabled = 1;
    second->SetPosition(CVec3(30.0f, 0.0f, 1.0f));
    second->SetPedFlag(PED_FLAG2_USING_JETPACK, true);
    second->moveSpeed = CVec3(0.6f, 0.2f, 0.0f);
    UpdateAt(0);
    EXPECT_NEAR(second->moveSpeed.x, 0.0f, 1e-5f);
    EXPECT_NEAR(second->moveSpeed.y, 0.2f, 1e-5f);
    second->moveSpeed = CVec3(-0.6f, 0.2f, 0.0f);
    UpdateAt(0);
    EXPECT_NEAR(second->moveSpeed.x, -0.6f, 1e-5f);
    second->SetPedFlag(PED_FLAG2_USING_JETPACK, false);
}

// The movement test: free within the leash (and its slack), beyond it each player may only head for the other; a
// leader is always free.
TEST_F(TwoPlayerRestartTest, MovementLeash)
{
    EXPECT_TRUE(CTwoPlayerGame::CanPlayerMoveInDirection(first, -1.0f, 0.0f, 0.0f, 0.0f)) << "one player";
    AddSecond(CVec3(25.0f, 0.0f, 1.0f));
    struct Case {
        const char* what;
        bool secondPed;
        float dx, slack;
        bool leashOn;
        bool allowed;
    } cases[] = {
        {"first away", false, -1.0f, 0.0f, true, false},
        {"first towards", false, 1.0f, 0.0f, true, true},
        {"second away", true, 1.0f, 0.0f, true, false},
        {"second towards", true, -1.0f, 0.0f, true, true},
        {"within the slack", false, -1.0f, 5.5f, true, true},
        {"leash off", false, -1.0f, 0.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTwoPlayerGame::leashEnabled = c.leashOn;
        const CPedEntity* ped = c.secondPed ? static_cast<CPedEntity*>(second) : first;
        EXPECT_EQ(CTwoPlayerGame::CanPlayerMoveInDirection(ped, c.dx, 0.0f, 0.0f, c.slack), c.allowed);
    }
    CTwoPlayerGame::leashEnabled = 1;
    CTwoPlayerGame::leader = 0;
    EXPECT_TRUE(CTwoPlayerGame::CanPlayerMoveInDirection(first, -1.0f, 0.0f, 0.0f, 0.0f)) << "the leader is free";
    EXPECT_FALSE(CTwoPlayerGame::IsLeashedPed(first));
    EXPECT_TRUE(CTwoPlayerGame::IsLeashedPed(second));
    CTwoPlayerGame::leader = CTwoPlayerGame::kNoLeader;
    EXPECT_TRUE(CTwoPlayerGame::IsLeashedPed(first));
}

} // namespace
