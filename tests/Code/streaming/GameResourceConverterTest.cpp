/*
 * Checks that GetWorldView fills a streamer view from the game's own state: the current player's
 * record, the vehicle, the camera, the zone map, the wanted state, the cheats and the weather. The
 * tests set that state by hand, ask a fresh converter for the view and compare its fields. Much of
 * the state is static and outlives a test, so the fixture resets the player records on both sides
 * and the tests put back or clear what else they change. The last test covers the use counter of a
 * vehicle model.
 */
#include <gtest/gtest.h>

#include "Code/Core/PlayerRecord.h"
#include "Code/Core/ZoneMap.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/ResourceConverter.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WeatherSystem.h"
#include "tests/Code/Core/WorldTestEntities.h"

namespace {

// The records are reset both before and after a test, since a record still holding a deleted ped
// or a local wanted state would be read by the next one.
class GameWorldViewTest : public ::testing::Test, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ResetPlayerRecords();
    }
    void TearDown() override
    {
        ResetPlayerRecords();
        TearDownWorld();
    }
};

TEST_F(GameWorldViewTest, ThePlayerFactsComeFromTheCurrentPlayersRecord)
{
    CStreamerWorldView view;
    GameResourceConverter().GetWorldView(view);
    EXPECT_FALSE(view.hasPlayer);

    CPlayerPedEntity* player = new CPlayerPedEntity(0);
    player->SetPosition(CVec3(100.0f, 200.0f, 10.0f));
    // Area 3 is expected to read as not outdoors; further down the same player in area 0 reads as
    // outdoors.
    player->m_area = 3;
    CPlayerRecord::ms_players[0].ped = player;
    // The view is built anew before each call, so a value left by the previous call cannot pass
    // for one filled in now.
    view = CStreamerWorldView();
    GameResourceConverter().GetWorldView(view);
    EXPECT_TRUE(view.hasPlayer);
    EXPECT_EQ(view.playerPosition, CVec3(100.0f, 200.0f, 10.0f));
    EXPECT_EQ(view.playerArea, 3);
    EXPECT_FALSE(view.playerOutdoors);
    EXPECT_FALSE(view.playerInVehicle);

    // In a vehicle the vehicle's position and speed count.
    CVehicleEntity* car = new CVehicleEntity;
    car->SetPosition(CVec3(-50.0f, 5.0f, 0.0f));
    car->moveSpeed = CVec3(1.5f, 0.0f, 0.0f);
    // The flag and the vehicle pointer are set together. The ped itself stays at (100, 200, 10),
    // so a view showing (-50, 5, 0) can only have taken the car's position.
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    player->SetVehicle(car);
    player->m_area = 0;
    view = CStreamerWorldView();
    GameResourceConverter().GetWorldView(view);
    EXPECT_TRUE(view.playerInVehicle);
    EXPECT_TRUE(view.playerOutdoors);
    EXPECT_EQ(view.playerPosition, CVec3(-50.0f, 5.0f, 0.0f));
    EXPECT_EQ(view.playerVehicleMoveSpeed, CVec3(1.5f, 0.0f, 0.0f));

    // The second player's record is read only while that player is current.
    CPlayerRecord::currentPlayer = 1;
    // Player 0's record still holds its ped here, so finding no player shows that currentPlayer
    // picks the record.
    view = CStreamerWorldView();
    GameResourceConverter().GetWorldView(view);
    EXPECT_FALSE(view.hasPlayer);
    CPlayerRecord::currentPlayer = 0;

    // The record lets go of the ped before the delete, so it never points at freed memory.
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete car;
    delete player;
}

TEST_F(GameWorldViewTest, TheCameraGivesItsForwardRowAndItsHeightAboveTheGround)
{
    // The camera matrix is static, so the whole matrix is kept and put back at the end, not just
    // the two rows changed here.
    const CPlacementMatrix saved = CGameCamera::cameraMatrix;
    CGameCamera::cameraMatrix.position = CVec3(300.0f, 0.0f, 40.0f);
    CGameCamera::cameraMatrix.forward = CVec3(1.0f, 0.0f, 0.0f);
    CStreamerWorldView view;
    GameResourceConverter().GetWorldView(view);
    EXPECT_EQ(view.cameraForward, CVec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(view.cameraTarget, CVec3(300.0f, 0.0f, 40.0f));
    // Nothing below the camera: the ground level stays at its start value, 0.
    EXPECT_FLOAT_EQ(view.cameraHeightAboveGround, 40.0f - CGameCamera::GetTargetGroundLevel(0));
    EXPECT_FLOAT_EQ(view.cameraHeightAboveGround, 40.0f);
    CGameCamera::cameraMatrix = saved;
}

TEST_F(GameWorldViewTest, TheTownIsTheZoneMapsRegionOfThePlayer)
{
    CZoneMap::Init();
    CZoneMap::currentRegion = 2; // kept by the zone map's per-frame update
    CStreamerWorldView view;
    GameResourceConverter().GetWorldView(view);
    EXPECT_EQ(view.town, 2);
    // The zone map is set up once more because region 2 was put there by hand.
    CZoneMap::Init();
}

// The streamer sees the current player's wanted level and its special responses, the vehicle kind, the remote
// vehicle and the population cheats.
TEST_F(GameWorldViewTest, WantedResponsesVehicleKindAndCheatsComeFromTheirOwners)
{
    CStreamerWorldView view;
    GameResourceConverter().GetWorldView(view);
    EXPECT_FALSE(view.hasWanted);
    EXPECT_FALSE(view.populationCheatOn);

    // This state lives on the stack and the record holds only its address, so the record must be
    // cleared before the test returns.
    CWantedState wanted;
    CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
    // Each row gives level and flags, then the expected answers. Level 3 brings one helicopter and
    // no special force; level 4 brings swat and two helicopters. With flag 0x01, level 4 keeps
    // swat but has no helicopters, and flag 0x10 brings the fbi even at level 1.
    struct Case {
        int32_t level;
        uint8_t flags;
        bool swat, fbi, army;
        int32_t helicopters;
    } cases[] = {
        {2, 0, false, false, false, 0}, {3, 0, false, false, false, 1}, {4, 0, true, false, false, 2},
        {5, 0, false, true, false, 2},  {6, 0, false, false, true, 2},  {4, 0x01, true, false, false, 0},
        {1, 0x10, false, true, false, 0},
    };
    for (const Case& c : cases) {
        wanted.level = c.level;
        wanted.flags = c.flags;
        view = CStreamerWorldView();
        GameResourceConverter().GetWorldView(view);
        EXPECT_TRUE(view.hasWanted);
        EXPECT_EQ(view.wantedLevel, c.level);
        EXPECT_EQ(view.swatActive, c.swat) << c.level << " " << int(c.flags);
        EXPECT_EQ(view.fbiActive, c.fbi) << c.level << " " << int(c.flags);
        EXPECT_EQ(view.armyActive, c.army) << c.level << " " << int(c.flags);
        EXPECT_EQ(view.helicopterCount, c.helicopters) << c.level << " " << int(c.flags);
    }
    CPlayerRecord::ms_players[0].playerData.wanted = nullptr;

    CPlayerPedEntity* player = new CPlayerPedEntity(0);
    CPlayerRecord::ms_players[0].ped = player;
    CVehicleEntity* boat = new CVehicleEntity;
    boat->vehicleKind = 5;
    boat->SetPosition(CVec3(7.0f, 8.0f, 0.0f));
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    player->SetVehicle(boat);
    // One boat serves as both the player's vehicle and the remote one, so a single position
    // answers for both.
    CPlayerRecord::ms_players[0].remoteVehicle = boat;
    // Entry 78 is the flag that the view reports as populationCheatOn; it read false before this
    // was set.
    CCheatCodes::flags[78] = 1;
    view = CStreamerWorldView();
    GameResourceConverter().GetWorldView(view);
    EXPECT_EQ(view.playerVehicleKind, 5);
    EXPECT_TRUE(view.hasRemoteVehicle);
    EXPECT_EQ(view.remoteVehiclePosition, CVec3(7.0f, 8.0f, 0.0f));
    EXPECT_TRUE(view.populationCheatOn);

    CCheatCodes::flags[78] = 0;
    CPlayerRecord::ms_players[0].remoteVehicle = nullptr;
    // The player lets go of the boat because the boat is deleted first.
    player->SetVehicle(nullptr);
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete boat;
    delete player;
}

// The streamer's rain group follows the weather: rain while a storm type is being left or entered.
TEST_F(GameWorldViewTest, TheWeatherCategoryIsRainAroundAStorm)
{
    const uint16_t savedOld = CWeatherSystem::oldWeatherType, savedNew = CWeatherSystem::newWeatherType;
    // Type 8 or 16 on either side gives category 2: 0 to 8 enters a storm, 16 to 1 leaves one, and
    // 8 to 16 goes from one to the other. The remaining pairs give 0.
    const struct {
        uint16_t oldType, newType;
        int32_t category;
    } cases[] = {{0, 0, 0}, {0, 8, 2}, {16, 1, 2}, {8, 16, 2}, {9, 19, 0}, {4, 7, 0}};
    for (const auto& c : cases) {
        CWeatherSystem::oldWeatherType = c.oldType;
        CWeatherSystem::newWeatherType = c.newType;
        CStreamerWorldView view;
        GameResourceConverter().GetWorldView(view);
        EXPECT_EQ(view.weatherCategory, c.category) << c.oldType << " to " << c.newType;
    }
    CWeatherSystem::oldWeatherType = savedOld;
    CWeatherSystem::newWeatherType = savedNew;
}

// A vehicle model streamed in starts with its recent-use counter at 0.
TEST_F(GameWorldViewTest, AStreamedInVehicleModelCountsAsUnused)
{
    constexpr int32_t kCar = 412;
    CVehicleModelDef car;
    // Starting at 77 lets the expected 0 show that the call wrote the counter.
    car.recentUses = 77;
    // The store gets the address of a local, so the entry is set back to null before the local
    // goes away.
    CModelDefStore::ms_models[kCar] = &car;
    GameResourceConverter().ResetVehicleModelUses(kCar);
    EXPECT_EQ(car.recentUses, 0);
    CModelDefStore::ms_models[kCar] = nullptr;
}

} // namespace
