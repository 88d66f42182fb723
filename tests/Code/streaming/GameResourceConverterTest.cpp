#include <gtest/gtest.h>

#include "Code/Core/PlayerRecord.h"
#include "Code/Core/ZoneMap.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/streaming/ResourceConverter.h"
#include "Code/vehicles/VehicleEntity.h"
#include "tests/Code/Core/WorldTestEntities.h"

namespace {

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
    player->m_area = 3;
    CPlayerRecord::ms_players[0].ped = player;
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
    view = CStreamerWorldView();
    GameResourceConverter().GetWorldView(view);
    EXPECT_FALSE(view.hasPlayer);
    CPlayerRecord::currentPlayer = 0;

    CPlayerRecord::ms_players[0].ped = nullptr;
    delete car;
    delete player;
}

TEST_F(GameWorldViewTest, TheCameraGivesItsForwardRowAndItsHeightAboveTheGround)
{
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
    CZoneMap::Init();
}

} // namespace
