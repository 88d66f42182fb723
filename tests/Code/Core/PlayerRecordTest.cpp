#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/ZoneMap.h"
#include "Code/Core/ZoneNameDisplay.h"
#include "Code/hud/HudDisplay.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/vehicles/VehicleEntity.h"
#include "WorldTestEntities.h"

namespace {

class PlayerRecordTest : public ::testing::Test, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ResetPlayerRecords();
        CInputDevices::currentSlot = 0;
        m_p1 = new CPlayerPedEntity(0);
        m_p2 = new CPlayerPedEntity(1);
        m_p1->SetPosition(CVec3(1, 2, 3));
        m_p2->SetPosition(CVec3(4, 5, 6));
        CPlayerRecord::ms_players[0].ped = m_p1;
        CPlayerRecord::ms_players[1].ped = m_p2;
        m_car = new CVehicleEntity;
        m_car->SetPosition(CVec3(10, 20, 30));
        m_car->m_matrix->SetHeadingRotation(0.5f);
        m_remote = new CVehicleEntity;
        m_remote->SetPosition(CVec3(-10, -20, -30));
        m_remote->vehicleKind = 4;
    }
    void TearDown() override
    {
        for (CPlayerRecord& r : CPlayerRecord::ms_players) {
            r.SetLastExitedVehicle(nullptr);
            r.Clear();
            CPlayerRecord::FreeOwnedRecords(&r.playerData);
        }
        delete m_p1;
        delete m_p2;
        delete m_car;
        delete m_remote;
        CPlayerRecord::currentPlayer = 0;
        CInputDevices::currentSlot = 0;
        TearDownWorld();
    }
    void Drive(CPedEntity* ped, CVehicleEntity* v)
    {
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, v != nullptr);
        ped->SetVehicle(v);
    }
    CPlayerPedEntity* m_p1 = nullptr;
    CPlayerPedEntity* m_p2 = nullptr;
    CVehicleEntity* m_car = nullptr;
    CVehicleEntity* m_remote = nullptr;
};

TEST_F(PlayerRecordTest, NegativeIndexIsTheCurrentPlayerAndTheSecondSlotAnswersPlayerTwo)
{
    EXPECT_EQ(CPlayerRecord::GetPed(-1), m_p1);
    CPlayerRecord::currentPlayer = 1;
    EXPECT_EQ(CPlayerRecord::GetPed(-1), m_p2);
    EXPECT_EQ(CPlayerRecord::GetPosition(-1).x, 4.0f);
    EXPECT_EQ(CPlayerRecord::GetPed(0), m_p1);
    CPlayerRecord::currentPlayer = 0;
    CInputDevices::currentSlot = 1;
    EXPECT_EQ(CPlayerRecord::GetPed(0), m_p2);
    CInputDevices::currentSlot = 0;
    EXPECT_NE(CPlayerRecord::GetWanted(0), CPlayerRecord::GetWanted(1));
    EXPECT_EQ(m_p2->playerData, &CPlayerRecord::ms_players[1].playerData);
}

TEST_F(PlayerRecordTest, VehicleQueriesFollowTheSeatAndTheRemoteVehicle)
{
    CPlayerRecord& r = CPlayerRecord::ms_players[0];
    r.remoteVehicle = m_remote;
    EXPECT_EQ(CPlayerRecord::GetVehicle(0, true), nullptr);   // on foot
    EXPECT_EQ(CPlayerRecord::GetControlledEntity(0), m_p1);
    EXPECT_EQ(CPlayerRecord::GetVelocity(0), &m_p1->moveSpeed);
    EXPECT_EQ(CPlayerRecord::HasRemoteKind4(), 0);
    Drive(m_p1, m_car);
    EXPECT_EQ(CPlayerRecord::GetVehicle(0, false), m_car);
    EXPECT_EQ(CPlayerRecord::GetVehicle(0, true), m_remote);
    EXPECT_EQ(CPlayerRecord::GetControlledEntity(0), m_car);
    EXPECT_EQ(CPlayerRecord::GetPosition(0).z, 30.0f);
    EXPECT_EQ(CPlayerRecord::GetFocusPosition(0).z, -30.0f);
    EXPECT_FLOAT_EQ(CPlayerRecord::GetHeading(0), 0.0f);   // the remote vehicle's stored heading
    EXPECT_EQ(CPlayerRecord::HasRemoteKind4(), 1);
    EXPECT_EQ(CPlayerRecord::GetTrain(0), nullptr);
    m_car->physicsClass = 6;
    EXPECT_EQ(CPlayerRecord::GetTrain(0), m_car);
    r.remoteVehicle = nullptr;
    EXPECT_FLOAT_EQ(CPlayerRecord::GetHeading(0), 0.5f);
    EXPECT_EQ(r.GetRecordPosition().x, 10.0f);

    CPlayerRecord::ms_players[0].ped = nullptr;
    EXPECT_EQ(CPlayerRecord::GetPosition(0).x, 0.0f);
    EXPECT_EQ(CPlayerRecord::GetFocusPosition(0).x, 0.0f);
    EXPECT_EQ(CPlayerRecord::GetVelocity(0)->Length(), 0.0f);
    EXPECT_EQ(CPlayerRecord::GetControlledEntity(0), nullptr);
    CPlayerRecord::ms_players[0].ped = m_p1;
}

TEST_F(PlayerRecordTest, DeathStatesAreFinal)
{
    CPlayerRecord& r = CPlayerRecord::ms_players[0];
    r.ArrestPlayer();
    EXPECT_TRUE(r.IsBusted());
    r.KillPlayer();
    EXPECT_TRUE(r.IsBusted());
    EXPECT_FALSE(r.IsWasted());
    CPlayerRecord& r2 = CPlayerRecord::ms_players[1];
    r2.KillPlayer();
    r2.ArrestPlayer();
    EXPECT_TRUE(r2.IsWasted());
    r2.Clear();
    EXPECT_EQ(r2.deathState, 0);
}

TEST_F(PlayerRecordTest, HealthRemoteEndAndLastExitedVehicle)
{
    CPlayerRecord& r = CPlayerRecord::ms_players[0];
    m_p1->health = 90.0f;
    r.AddHealth(30.0f);
    EXPECT_EQ(m_p1->health, 100.0f);
    m_p1->health = 150.0f;
    r.AddHealth(5.0f);
    EXPECT_EQ(m_p1->health, 150.0f);   // never lowered

    EXPECT_FALSE(r.IsRemoteControlActive());
    r.remoteVehicle = m_remote;
    m_remote->vehicleFlags = 8;
    r.EndRemoteControl(1);
    EXPECT_EQ(r.remoteEndPending, 0);   // flag 8 set: nothing happens
    m_remote->vehicleFlags = 0;
    CFrameClock::gameTimeMs = 4321;
    r.EndRemoteControl(1);
    EXPECT_EQ(r.remoteEndPending, 1);
    EXPECT_EQ(r.remoteEndBlownUp, 1);
    EXPECT_EQ(r.remoteEndTime, 4321u);
    EXPECT_TRUE(r.IsRemoteControlActive());

    r.SetLastExitedVehicle(m_car);
    EXPECT_EQ(r.lastExitedVehicle, m_car);
    delete m_car;
    m_car = nullptr;
    EXPECT_EQ(r.lastExitedVehicle, nullptr);   // a dying vehicle clears the tracked pointer
}

TEST_F(PlayerRecordTest, ClearResetsTheRecord)
{
    CPlayerRecord& r = CPlayerRecord::ms_players[0];
    r.money = 500;
    r.densityFactor = 1.4f;
    r.maxHealth = 150;
    r.flaggedVehicle = m_car;
    m_car->m_flags |= 0x04000000;
    CFrameClock::gameTimeMs = 777;
    r.Clear();
    EXPECT_EQ(r.ped, nullptr);
    EXPECT_EQ(r.money, 0);
    EXPECT_EQ(r.moneyWordB, 3);
    EXPECT_EQ(r.densityFactor, 1.0f);
    EXPECT_EQ(r.maxHealth, 100);
    EXPECT_EQ(r.fareClearTime, 777u);
    EXPECT_EQ(r.flaggedVehicle, nullptr);
    EXPECT_EQ(m_car->m_flags & 0x04000000, 0u);
    r.ped = m_p1;
    r.playerData.flags = 0xFFFF;
    r.InitPlayerData();
    EXPECT_EQ(r.playerData.flags, (0xE7A0u | 0x1010u) & ~0x80u);
    EXPECT_EQ(r.playerData.topByteWord >> 24, 0x63u);
}

class ZoneNameDisplayTest : public PlayerRecordTest {
protected:
    void SetUp() override
    {
        PlayerRecordTest::SetUp();
        CZoneMap::Init();
        CZoneMap::AddZone("EAST", 0, 0, "DOWNTWN", 0, 0, -100, 100, 100, 100);
        CZoneMap::AddZone("WEST", 0, 0, "DOWNTWN", -100, 0, -100, 0, 100, 100);
        CZoneMap::AddZone("PARK", 0, 0, "PARK", 200, 200, -100, 300, 300, 100);
        CZoneNameDisplay::Init();
        currentArea = 0;
    }
    void TearDown() override
    {
        currentArea = 0;
        CZoneMap::Init();
        CZoneNameDisplay::Init();
        PlayerRecordTest::TearDown();
    }
    void At(float x, float y)
    {
        m_p1->SetPosition(CVec3(x, y, 0));
        CZoneNameDisplay::Update();
    }
    static const char* Shown() { return CZoneNameDisplay::shownZone ? CZoneNameDisplay::shownZone->name : "-"; }
};

TEST_F(ZoneNameDisplayTest, RememberedZoneChangesOnlyForANewTextOutdoors)
{
    At(1000, 1000);
    EXPECT_STREQ(Shown(), "TOR_VEL");   // the first frame takes the world zone
    At(50, 50);
    EXPECT_STREQ(Shown(), "EAST");
    At(-50, 50);
    EXPECT_STREQ(Shown(), "EAST");      // same text key
    currentArea = 2;
    At(250, 250);
    EXPECT_STREQ(Shown(), "EAST");      // inside an interior
    currentArea = 0;
    At(250, 250);
    EXPECT_STREQ(Shown(), "PARK");
}

TEST_F(ZoneNameDisplayTest, VehicleNameFollowsTheSeat)
{
    // The car's model is a vehicle definition; its display name is looked up by its text key.
    constexpr int kCarModel = 400;
    CVehicleModelDef carModel;
    CModelDefStore::ms_models[kCarModel] = &carModel;
    m_car->SetModelIndexOnly(kCarModel);
    Drive(m_p1, m_car);
    int before = CZoneNameDisplay::timers.updates;
    At(0, 0);
    EXPECT_NE(CHudDisplay::vehicleName, nullptr);
    EXPECT_EQ(CZoneNameDisplay::timers.updates, before + 1);
    Drive(m_p1, nullptr);
    At(0, 0);
    EXPECT_EQ(CHudDisplay::vehicleName, nullptr);
    m_car->SetModelIndexOnly(kModel);
    CModelDefStore::ms_models[kCarModel] = nullptr;
}

} // namespace
