/*
 * Checks the static player queries, the state changes a player record makes on itself, and the
 * zone and vehicle names shown for the player, all against a small world of two player peds and
 * two vehicles. The zone name tests build on the same fixture by deriving from it. Nearly
 * everything checked lives in static data (the two records, the current player, the input slot,
 * the frame clock), so each test starts from what SetUp puts there. What a test changes beyond
 * that it mostly puts back itself, before TearDown clears the records and deletes the entities.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/script/ScriptThread.h"
#include "Code/Core/ZoneMap.h"
#include "Code/Core/ZoneNameDisplay.h"
#include "Code/hud/HudDisplay.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/input/ControlPad.h"
#include "Code/paths/TrafficControl.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgTexture.h"
#include "Code/worldfx/PlayerSkin.h"
#include "testkit/SceneEngine.h"
#include "WorldTestEntities.h"

namespace {

// Owns the two peds and two vehicles through raw pointers. A test may delete one early if it
// leaves a new object or null in the member, because TearDown deletes all four and deleting null
// does nothing.
class PlayerRecordTest : public ::testing::Test, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        SetUpWorld();
        // Constructing a player ped writes into the playerData of its slot, so the records are
        // reset before the peds are made, not after.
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
        // The car gets a heading of 0.5 and the remote vehicle keeps its own, so a heading query
        // shows which of the two it read.
        m_car->m_matrix->SetHeadingRotation(0.5f);
        m_remote = new CVehicleEntity;
        m_remote->SetPosition(CVec3(-10, -20, -30));
        m_remote->vehicleKind = 4;
    }
    void TearDown() override
    {
        // The records let go while the vehicles still exist: Clear writes to the flags of
        // flaggedVehicle, and the last exited vehicle is tracked, so both steps need live objects.
        // Clear also nulls ped, which leaves no record pointing at a deleted ped.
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
    // Sets the seat flag and the vehicle pointer together so that they agree; passing null puts
    // the ped back on foot.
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
    // Index -1 is resolved through currentPlayer at the time of the call, so the same argument now
    // gives the other ped.
    CPlayerRecord::currentPlayer = 1;
    EXPECT_EQ(CPlayerRecord::GetPed(-1), m_p2);
    EXPECT_EQ(CPlayerRecord::GetPosition(-1).x, 4.0f);
    EXPECT_EQ(CPlayerRecord::GetPed(0), m_p1);
    CPlayerRecord::currentPlayer = 0;
    // With the input slot at 1, index 0 gives player two even though currentPlayer is 0.
    CInputDevices::currentSlot = 1;
    EXPECT_EQ(CPlayerRecord::GetPed(0), m_p2);
    // Needed before the next check: with the slot still at 1, index 0 would mean player two and
    // the two calls would no longer ask about different players.
    CInputDevices::currentSlot = 0;
    EXPECT_NE(CPlayerRecord::GetWanted(0), CPlayerRecord::GetWanted(1));
    EXPECT_EQ(m_p2->playerData, &CPlayerRecord::ms_players[1].playerData);
}

TEST_F(PlayerRecordTest, VehicleQueriesFollowTheSeatAndTheRemoteVehicle)
{
    CPlayerRecord& r = CPlayerRecord::ms_players[0];
    // Set while the ped is still on foot, to show that a remote vehicle counts for nothing in
    // these queries until the player has a seat.
    r.remoteVehicle = m_remote;
    EXPECT_EQ(CPlayerRecord::GetVehicle(0, true), nullptr);   // on foot
    EXPECT_EQ(CPlayerRecord::GetControlledEntity(0), m_p1);
    EXPECT_EQ(CPlayerRecord::GetVelocity(0), &m_p1->moveSpeed);
    EXPECT_EQ(CPlayerRecord::HasRemoteKind4(), 0);
    Drive(m_p1, m_car);
    EXPECT_EQ(CPlayerRecord::GetVehicle(0, false), m_car);
    // The second argument lets the remote vehicle take precedence over the seat; with false the
    // same call gives the car.
    EXPECT_EQ(CPlayerRecord::GetVehicle(0, true), m_remote);
    EXPECT_EQ(CPlayerRecord::GetControlledEntity(0), m_car);
    // The two positions part here: GetPosition stays with the car being sat in (z 30), while the
    // focus moves to the remote vehicle (z -30).
    EXPECT_EQ(CPlayerRecord::GetPosition(0).z, 30.0f);
    EXPECT_EQ(CPlayerRecord::GetFocusPosition(0).z, -30.0f);
    EXPECT_FLOAT_EQ(CPlayerRecord::GetHeading(0), 0.0f);   // the remote vehicle's stored heading
    EXPECT_EQ(CPlayerRecord::HasRemoteKind4(), 1);
    EXPECT_EQ(CPlayerRecord::GetTrain(0), nullptr);
    // GetTrain looks at the vehicle of the seat, not the remote one, and answers it once its
    // physicsClass is 6.
    m_car->physicsClass = 6;
    EXPECT_EQ(CPlayerRecord::GetTrain(0), m_car);
    r.remoteVehicle = nullptr;
    EXPECT_FLOAT_EQ(CPlayerRecord::GetHeading(0), 0.5f);
    EXPECT_EQ(r.GetRecordPosition().x, 10.0f);

    // Without a ped the queries still answer: positions are zero, and the velocity is a valid
    // pointer to a zero vector, which callers can dereference. The controlled entity is the one
    // that comes back null.
    CPlayerRecord::ms_players[0].ped = nullptr;
    EXPECT_EQ(CPlayerRecord::GetPosition(0).x, 0.0f);
    EXPECT_EQ(CPlayerRecord::GetFocusPosition(0).x, 0.0f);
    EXPECT_EQ(CPlayerRecord::GetVelocity(0)->Length(), 0.0f);
    EXPECT_EQ(CPlayerRecord::GetControlledEntity(0), nullptr);
    CPlayerRecord::ms_players[0].ped = m_p1;
}

// The first of arrest and death wins and the later call is ignored, in either order. Clear is what
// returns the state to 0.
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
    // 90 + 30 would be 120, so the gain stops at the cap of 100.
    m_p1->health = 90.0f;
    r.AddHealth(30.0f);
    EXPECT_EQ(m_p1->health, 100.0f);
    // Health already above the cap is neither raised by the 5 nor cut back to 100.
    m_p1->health = 150.0f;
    r.AddHealth(5.0f);
    EXPECT_EQ(m_p1->health, 150.0f);   // never lowered

    EXPECT_FALSE(r.IsRemoteControlActive());
    r.remoteVehicle = m_remote;
    m_remote->SetStatus(VEHICLE_STATUS_WRECKED);
    r.EndRemoteControl(1);
    EXPECT_EQ(r.remoteEndPending, 0);   // already wrecked: nothing happens
    m_remote->SetStatus(VEHICLE_STATUS_REMOTE);
    m_remote->vehicleFlags = VehicleFlag::placedVehicle;
    CFrameClock::gameTimeMs = 4321;
    // Ending is a request, not an immediate stop: the call stores its argument and the game time
    // and marks the end as pending, and remote control still counts as active afterwards.
    r.EndRemoteControl(1);
    EXPECT_EQ(r.remoteEndPending, 1);
    EXPECT_EQ(r.remoteEndBlownUp, 1);
    EXPECT_EQ(r.remoteEndTime, 4321u);
    EXPECT_TRUE(r.IsRemoteControlActive());

    r.SetLastExitedVehicle(m_car);
    EXPECT_EQ(r.lastExitedVehicle, m_car);
    delete m_car;
    // Keeps TearDown from deleting the car a second time.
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
    // Assigning flaggedVehicle does not touch the vehicle, so the bit is set by hand. Clear has to
    // take it off the car as well as drop the pointer.
    m_car->m_flags |= 0x04000000;
    CFrameClock::gameTimeMs = 777;
    r.Clear();
    EXPECT_EQ(r.ped, nullptr);
    EXPECT_EQ(r.money, 0);
    // Not every field goes to zero: this one restarts at 3, the density factor at 1.0, and
    // fareClearTime takes the current game time.
    EXPECT_EQ(r.moneyWordB, 3);
    EXPECT_EQ(r.densityFactor, 1.0f);
    EXPECT_EQ(r.maxHealth, 100);
    EXPECT_EQ(r.fareClearTime, 777u);
    EXPECT_EQ(r.flaggedVehicle, nullptr);
    EXPECT_EQ(m_car->m_flags & 0x04000000, 0u);
    r.ped = m_p1;
    // Starting from all ones shows which bits the init drops. The expected value works out to
    // 0xF730, so the bits lost from 0xFFFF are 0x08CF.
    r.playerData.flags = 0xFFFF;
    r.InitPlayerData();
    EXPECT_EQ(r.playerData.flags, (0xE7A0u | 0x1010u) & ~0x80u);
    EXPECT_EQ(r.playerData.topByteWord >> 24, 0x63u);
}

// Each field first gets a nonzero value, so one that Clear skipped would fail its own check.
TEST_F(PlayerRecordTest, ClearZeroesEveryWordMarkedZeroAtClear)
{
    CPlayerRecord& r = CPlayerRecord::ms_players[0];
    r.clearedWord16 = 1;
    r.clearedWord64 = 2;
    r.mayhemCount = 3;
    r.clearedWord16b = 4;
    r.clearedByte = 5;
    r.Clear();
    EXPECT_EQ(r.clearedWord16, 0);
    EXPECT_EQ(r.clearedWord64, 0u);
    EXPECT_EQ(r.mayhemCount, 0);
    EXPECT_EQ(r.clearedWord16b, 0);
    EXPECT_EQ(r.clearedByte, 0);
}

TEST_F(PlayerRecordTest, ThePlayerPedSetsUpItsPlayerData)
{
    // The two values are the statistics' ability values 7 and 8, set when the player ped starts its life.
    CPlayerRecord& r = CPlayerRecord::ms_players[1];
    delete m_p2;
    // Filled with values the constructor must overwrite. From 0xFFFF the reset gives 0xF730, and
    // clearing bits 8 to 10 leaves 0xF030.
    r.playerData.flags = 0xFFFF;
    r.playerData.statValue7 = r.playerData.statValue8 = -1.0f;
    m_p2 = new CPlayerPedEntity(1);
    CPlayerRecord::ms_players[1].ped = m_p2;
    // The per-life reset, then the new squad's command blocks (bits 8 to 10) are cleared.
    EXPECT_EQ(r.playerData.flags, (0xE7A0u | 0x1010u) & ~0x80u & ~0x700u);
    EXPECT_EQ(r.playerData.statValue7, CStatTracker::GetAbilityModifier(7));
    EXPECT_EQ(r.playerData.statValue8, CStatTracker::GetAbilityModifier(8));
    EXPECT_EQ(r.playerData.pairLow, -1);
}

TEST_F(PlayerRecordTest, PlayerIndexLookups)
{
    CPlayerRecord::ms_players[1].remoteVehicle = m_remote;
    EXPECT_EQ(CPlayerRecord::IndexOfPed(m_p1), 0);
    EXPECT_EQ(CPlayerRecord::IndexOfPed(m_p2), 1);
    // Null answers -1, so an empty field in a record is not taken for a match.
    EXPECT_EQ(CPlayerRecord::IndexOfPed(nullptr), -1);
    EXPECT_EQ(CPlayerRecord::IndexOfRemoteVehicle(m_remote), 1);
    EXPECT_EQ(CPlayerRecord::IndexOfRemoteVehicle(m_car), -1);
    EXPECT_EQ(CPlayerRecord::IndexOfRemoteVehicle(nullptr), -1);
    // Only player 2's seat answers 1; a car nobody sits in, or player 1 sits in, answers 0.
    EXPECT_EQ(CPlayerRecord::IndexOfPedVehicle(m_car), 0);
    Drive(m_p1, m_car);
    EXPECT_EQ(CPlayerRecord::IndexOfPedVehicle(m_car), 0);
    Drive(m_p1, nullptr);
    Drive(m_p2, m_car);
    EXPECT_EQ(CPlayerRecord::IndexOfPedVehicle(m_car), 1);
    Drive(m_p2, nullptr);
    CPlayerRecord::ms_players[1].remoteVehicle = nullptr;
}

TEST_F(PlayerRecordTest, FocusFollowsTheDebugCamera)
{
    // Moved while the flag is still off, which shows that the camera's position alone does not
    // shift the focus.
    CGameCamera::cameraMatrix.position = CVec3(7, 8, 9);
    EXPECT_EQ(CPlayerRecord::GetFocusPosition(0), CVec3(1, 2, 3));
    CTrafficControl::focusFollowsCamera = 1;
    EXPECT_EQ(CPlayerRecord::GetFocusPosition(0), CVec3(7, 8, 9));
    EXPECT_EQ(CPlayerRecord::GetFocusPositionCorrected(0), CVec3(7, 8, 9));
    CTrafficControl::Init();   // a new game ends the debug camera's hold
    EXPECT_EQ(CPlayerRecord::GetFocusPosition(0), CVec3(1, 2, 3));
    CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
}

TEST_F(PlayerRecordTest, SafeStateLocksProtectsAndClearsAroundThePlayer)
{
    CPlayerRecord& r = CPlayerRecord::ms_players[0];
    CControlPad* pad = CControlPad::ForPlayer(0);
    pad->disableFlags = 0;
    // Together 0x1A. The safe state leaves 0x2, and lifting it gives 0x12: bit 0x10 comes back,
    // 0x8 does not.
    r.playerData.flags = 0x10u | 0x8u | 0x2u;
    r.playerData.firstAbility = -5.0f;
    r.playerData.slowMotionEnd = 20000;
    CFrameClock::timeScale = 1.0f / 3.0f;
    // A vehicle told to stop (flag bit 0) and a burning one near the player.
    CWorldGrid::AddEntity(m_car);
    m_car->vehicleFlags = 1;
    // The car is about 33.7 units from the ped at (1, 2, 3), so its stop below does not depend on
    // being within 10 units; the burning vehicle is 1 unit away.
    m_car->moveSpeed = CVec3(3, 0, 0);
    CVehicleEntity* burning = Place<CVehicleEntity>(2, 2, 3);
    CFireInstance fire;
    burning->fire = &fire;
    burning->health = 100.0f;
    // Six neighbouring bits, 18 to 23 (0xFC0000). Comparing the masked value with the whole set
    // requires every one of them to be on.
    const uint32_t immunities = 0x400000u | 0x40000u | 0x80000u | 0x800000u | 0x100000u | 0x200000u;

    CPlayerRecord::SetSafeState(0, true, 10.0f);
    EXPECT_EQ(r.playerData.wanted->flags & 0x4u, 0x4u);
    EXPECT_EQ(pad->disableFlags & 0x20, 0x20);
    EXPECT_EQ(m_p1->m_physicalFlags & immunities, immunities);
    // 0x10 and 0x8 cleared; slow motion ended (its flag goes with the next move-anim update).
    EXPECT_EQ(r.playerData.flags, 0x2u);
    EXPECT_EQ(r.playerData.slowMotionEnd, 0u);
    EXPECT_EQ(CFrameClock::timeScale, 1.0f);
    EXPECT_EQ(r.playerData.firstAbility, 0.0f);
    EXPECT_EQ(m_car->moveSpeed, CVec3(0, 0, 0));
    EXPECT_EQ(m_car->vehicleFlags & (1u << 21), 0u);
    EXPECT_EQ(burning->fire, nullptr);
    EXPECT_EQ(burning->health, 300.0f);   // put out and repaired to the floor of a burning wreck

    CPlayerRecord::SetSafeState(0, false, 10.0f);
    EXPECT_EQ(r.playerData.wanted->flags & 0x4u, 0u);
    EXPECT_EQ(pad->disableFlags & 0x20, 0);
    EXPECT_EQ(m_p1->m_physicalFlags & immunities, 0u);
    EXPECT_EQ(r.playerData.flags, 0x12u);
    EXPECT_EQ(m_car->vehicleFlags & (1u << 21), 1u << 21);
    // The test put the car into the grid itself, so it takes it out again before TearDown deletes
    // it.
    CWorldGrid::RemoveEntity(m_car);
    delete burning;
}

TEST_F(PlayerRecordTest, TextureIsLoadedByModelNameAndDestroyed)
{
    testkit::SceneEngineScope engine(true);
    CTextureDictPool::Init();
    CPlayerSkin::CreateDictionary();
    // The skin dictionary answers the texture named after the player's model.
    static SgTexture* skin;
    skin = SgTextureCreate(nullptr);
    SgTextureSetName(skin, "player");
    // The hook captures nothing, and can still name skin because skin is static.
    SgTextureSetFindHook([](const char* name) { return std::strcmp(name, "player") == 0 ? skin : nullptr; });
    CAtomicModelDef playerModel;
    playerModel.SetName("player");
    CModelDefStore::ms_models[kModel + 1] = &playerModel;
    m_p1->SetModelIndexOnly(kModel + 1);

    CPlayerRecord& r = CPlayerRecord::ms_players[0];
    r.LoadTexture();
    EXPECT_EQ(r.texture, skin);
    // One reference from creation and one held by the record. A reload that kept the old reference
    // would make it 3.
    EXPECT_EQ(skin->refCount, 2);
    r.LoadTexture();   // the held texture is given back before the new one is taken
    EXPECT_EQ(skin->refCount, 2);
    r.ReleaseTexture();
    EXPECT_EQ(r.texture, nullptr);
    EXPECT_EQ(skin->refCount, 1);
    r.ped = nullptr;   // without a ped there is no name, so no skin
    r.LoadTexture();
    EXPECT_EQ(r.texture, nullptr);
    r.ped = m_p1;

    // The hook goes first, so that no lookup can return the texture once it is destroyed.
    SgTextureSetFindHook(nullptr);
    SgTextureDestroy(skin);
    // The ped gets its usual model back before the slot is emptied, since playerModel is a local
    // that ends with this test.
    m_p1->SetModelIndexOnly(kModel);
    CModelDefStore::ms_models[kModel + 1] = nullptr;
    CTextureDictPool::Shutdown();
    CPlayerSkin::skinSlot = -1;
}

// Adds three zones to the player fixture. EAST and WEST meet at x = 0 and share one text key,
// while PARK has its own, so a change of zone can be told from a change of text.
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
    // Moves the player and runs one display update, so each call stands for one frame.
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
    // This point is in WEST, yet the remembered zone stays EAST because the text to show would be
    // the same.
    At(-50, 50);
    EXPECT_STREQ(Shown(), "EAST");      // same text key
    currentArea = 2;
    At(250, 250);
    EXPECT_STREQ(Shown(), "EAST");      // inside an interior
    currentArea = 0;
    // Same point as before; the area alone decides that PARK is now accepted.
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
    // The same update advances the mission clock: a counting-up clock gains one 20 ms frame.
    const float step = CFrameClock::timeStep;
    // A step of 1.0 stands for 20 ms, so one update from a zeroed clock must read exactly 20.
    CFrameClock::timeStep = 1.0f;
    constexpr uint32_t kClock = 8;
    std::memset(ScriptSpace + kClock, 0, 4);
    COnscreenCounters::AddTimer(kClock, nullptr, 0);
    At(0, 0);
    EXPECT_NE(CHudDisplay::vehicleNameRequested, nullptr);
    int32_t clock = 0;
    std::memcpy(&clock, ScriptSpace + kClock, 4);
    EXPECT_EQ(clock, 20);
    // Removed before the next update, which would otherwise advance the clock again.
    COnscreenCounters::ClearTimer(kClock);
    std::memset(ScriptSpace + kClock, 0, 4);
    CFrameClock::timeStep = step;
    Drive(m_p1, nullptr);
    At(0, 0);
    EXPECT_EQ(CHudDisplay::vehicleNameRequested, nullptr);
    // The car leaves the temporary model before its slot is emptied, because carModel is a local
    // of this test.
    m_car->SetModelIndexOnly(kModel);
    CModelDefStore::ms_models[kCarModel] = nullptr;
}

} // namespace
