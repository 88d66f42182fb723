#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/DummyEntity.h"
#include "Code/Core/RectTree.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/FurnitureManager.h"
#include "Code/objects/Interior.h"
#include "Code/objects/InteriorManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/Core/ZoneMap.h"
#include "Code/Core/GameRandom.h"
#include "Code/gameplay/WantedState.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/worldfx/WaterSurface.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/TestConstants.h"

namespace {

using Transfers = CInteriorLinkMarkers;

// Transfers of the player through marker pairs, over an empty world with the camera's fades driven by hand.
class ImTransfer : public ::testing::Test, public PedTestWorld {
protected:
    CPlayerPedEntity* player = nullptr;
    int32_t savedHours = 0;
    CPlacementMatrix savedCamera;

    void SetUp() override
    {
        SetUpWorld();
        CResourceStreamer::Init();
        CRectTreeNode::InitPool();
        Transfers::Init();
        savedHours = CTimeOfDay::hours;
        savedCamera = CGameCamera::cameraMatrix;
        CTimeOfDay::hours = 12;
        currentArea = 0;
        CControlPad::ForPlayer(0)->disableFlags = 0;
        player = CPlayerPedEntity::CreatePlayer(0);
        ASSERT_NE(player, nullptr);
        player->SetModelIndexOnly(kPedModel);
    }
    void TearDown() override
    {
        Transfers::Shutdown();
        if (player) {
            CWorldGrid::RemoveEntity(player);
            delete player;
        }
        CPlayerRecord::ms_players[0].ped = nullptr;
        CTimeOfDay::hours = savedHours;
        currentArea = 0;
        CControlPad::ForPlayer(0)->disableFlags = 0;
        CGameCamera::cameraMatrix = savedCamera;
        CGameCamera::fading = false;
        CGameCamera::musicFading = false;
        CPedSpawner::framesToFirstFill = 5;
        CPedSpawner::thinOut = 0;
        CInteriorManager::currentMarker = nullptr;
        CInteriorManager::ms_rememberedCount = 0;
        CInteriorManager::ms_furnishedCount = 0;
        CWaterSurface::Clear();
        CWaterSurface::nearestWaterDistance = 0.0f;
        CResourceStreamer::Shutdown();
        TearDownWorld();
    }

    // An outside door at `door` (flags added to 0x0004) linked to an area-1 room marker at `room`; the room's exit
    // point (where the player arrives inside) is `arrival`. Answers the door's index.
    int32_t Pair(const CVec3& door, const CVec3& room, const CVec3& arrival, uint32_t doorFlags = 0)
    {
        Transfers::AddMarker(1, 0, 0, 0, 24, 2, "room", room.x, room.y, room.z, 0.0f, 4.0f, 2.0f, arrival.x,
                             arrival.y, arrival.z - 1.0f, 90.0f, 0u);
        return Transfers::AddMarker(0, 0x0004 | doorFlags, 0, 0, 24, 2, "room", door.x, door.y, door.z, 0.0f, 4.0f,
                                    2.0f, door.x, door.y - 5.0f, door.z, 180.0f, 0u);
    }
    void StandAt(const CVec3& p)
    {
        CWorldGrid::RemoveEntity(player);
        player->SetPosition(p);
        CWorldGrid::AddEntity(player);
    }
    // Frames until the fade that is running ends.
    static void EndFade() { CGameCamera::fading = false; }
    // Through the marker the player stands in, every fade run out at once, until the phase is idle again.
    void TransferFrom(const CVec3& at)
    {
        StandAt(at);
        for (int32_t frame = 0; frame < 5; ++frame) {
            EndFade();
            Transfers::Update();
        }
    }
};

TEST_F(ImTransfer, FarTransferWithoutDoorFadesAndMoves)
{
    const int32_t door = Pair(CVec3(100, 100, 0), CVec3(1000, 1000, 500), CVec3(1000, 1010, 500));
    CInteriorLinkMarker* m = Transfers::GetMarker(door);
    StandAt(CVec3(100, 100, 1));
    Transfers::Update();
    ASSERT_EQ(Transfers::entering, m);
    EXPECT_TRUE(Transfers::farTransfer);
    EXPECT_TRUE(m->flags & 0x0002);   // no walk-in from now on
    EXPECT_TRUE(m->flags & 0x2000);

    Transfers::Update();
    EXPECT_EQ(Transfers::phase, Transfers::PHASE_FADING_OUT);
    EXPECT_TRUE(CGameCamera::fading);
    EXPECT_EQ(CGameCamera::fadeDirection, 0);
    EXPECT_FLOAT_EQ(CGameCamera::fadeDuration, 0.5f);
    Transfers::Update();
    EXPECT_EQ(Transfers::phase, Transfers::PHASE_FADING_OUT);   // waits for the fade
    EXPECT_EQ(currentArea, 0);

    EndFade();
    Transfers::Update();
    EXPECT_EQ(Transfers::entering, nullptr);
    EXPECT_EQ(currentArea, 1);
    EXPECT_EQ(player->m_area, 1);
    EXPECT_EQ(player->interiorLink, m);
    EXPECT_NEAR(player->GetPosition().x, 1000.0f, 1e-3f);
    EXPECT_NEAR(player->GetPosition().y, 1010.0f, 1e-3f);
    EXPECT_NEAR(player->heading, 90.0f * kPi / 180.0f, 1e-4f);
    EXPECT_EQ(Transfers::visitedCount, 1);
    EXPECT_TRUE(CGameCamera::fading);
    EXPECT_EQ(CGameCamera::fadeDirection, 1);
    EXPECT_FLOAT_EQ(CGameCamera::fadeDuration, 1.0f);
    EXPECT_FALSE(m->link->flags & 0x2000);

    // Standing in no marker: the phase runs out over two frames.
    Transfers::Update();
    EXPECT_EQ(Transfers::phase, Transfers::PHASE_ARRIVED);
    Transfers::Update();
    EXPECT_EQ(Transfers::phase, Transfers::PHASE_IDLE);
}

// Arriving, the player loses the flag that keeps a ped's step to the outside world, the population is set to fill in
// around the arrival (thinned out) a few frames on, and the nearest water is found from the arrival at once.
TEST_F(ImTransfer, TheMoveClearsTheOutsideFlagRefillsThePopulationAndFindsTheWater)
{
    Pair(CVec3(100, 100, 0), CVec3(1000, 1000, 500), CVec3(1000, 1010, 500));
    const CWaterFileVertex water[4] = {{1100, 1000, 4, 0, 0, 0.5f, 0}, {1200, 1000, 4, 0, 0, 0.5f, 0},
                                       {1100, 1100, 4, 0, 0, 0.5f, 0}, {1200, 1100, 4, 0, 0, 0.5f, 0}};
    CWaterSurface::AddQuad(water, 1);
    CWaterSurface::nearestWaterDistance = CWaterSurface::kNoWaterDistance;
    player->SetPedFlag(PED_FLAG2_SKIP_STEP_OUTSIDE, true);
    CPedSpawner::framesToFirstFill = 0;
    CPedSpawner::thinOut = 0;
    TransferFrom(CVec3(100, 100, 1));
    ASSERT_EQ(currentArea, 1);
    EXPECT_FALSE(player->HasPedFlag(PED_FLAG2_SKIP_STEP_OUTSIDE));
    EXPECT_EQ(CPedSpawner::framesToFirstFill, 10);
    EXPECT_EQ(CPedSpawner::thinOut, 1);
    EXPECT_FLOAT_EQ(CWaterSurface::nearestWaterDistance, 100.0f) << "from the arrival, not the door";
}

// A player ped with the no-walk-in flag is taken through a near marker without walking to its door: no door, no
// fixed camera, and the marker keeps its flags; the transfer runs on through the fade and the move.
TEST_F(ImTransfer, TheNoWalkInFlagSkipsTheWalkToTheDoor)
{
    const int32_t door = Pair(CVec3(100, 100, 0), CVec3(104, 100, 0), CVec3(104, 104, 0));
    CInteriorLinkMarker* m = Transfers::GetMarker(door);
    CObjectEntity* doorObject = Keep(new CObjectEntity);
    doorObject->SetModelIndexOnly(kPedModel);
    doorObject->objectFlags |= 0x20;
    doorObject->GetFullMatrix().position = CVec3(101, 100, 0);
    CWorldGrid::AddEntity(doorObject);
    player->SetPedFlag(PED_FLAG2_NO_ENTRY_WALK_IN, true);
    CGameCamera::fixedViewPosition = CVec3(0, 0, 0);
    StandAt(CVec3(100, 100, 1));
    Transfers::Update();
    ASSERT_EQ(Transfers::entering, m);
    EXPECT_FALSE(Transfers::farTransfer);
    EXPECT_EQ(Transfers::door, nullptr);
    EXPECT_FLOAT_EQ(CGameCamera::fixedViewPosition.x, 0.0f) << "no camera at the door";
    EXPECT_EQ(m->flags & 0x0002, 0);
    EXPECT_TRUE(CControlPad::ForPlayer(0)->disableFlags & 0x0008);
    for (int32_t frame = 0; frame < 4 && Transfers::entering; ++frame) {
        EndFade();
        Transfers::Update();
    }
    EXPECT_EQ(Transfers::entering, nullptr);
    EXPECT_EQ(player->m_area, 1);
    EXPECT_NEAR(player->GetPosition().y, 104.0f, 1e-3f);
    player->SetPedFlag(PED_FLAG2_NO_ENTRY_WALK_IN, false);
}

// Furniture the player carries out of a house stays away when the player comes back through the same door;
// carried back in, it counts as the house's again. Objects a mission owns, or that are no furniture, are not
// remembered either way.
TEST_F(ImTransfer, FurnitureCarriedOutOfAHouseStaysAwayOnTheNextVisit)
{
    CFurnitureManager::Shutdown();
    for (CPlacedFurniture& record : CFurnitureManager::ms_placed)
        CFurnitureManager::ms_freePlaced.AddToHead(&record);
    CInteriorManager::ms_furnishedCount = 0;
    CInteriorManager::ms_rememberedCount = 0;
    CInteriorManager::currentMarker = nullptr;
    const int32_t door = Pair(CVec3(100, 100, 0), CVec3(1000, 1000, 500), CVec3(1000, 1010, 500));
    CInteriorLinkMarker* room = Transfers::GetMarker(door)->link;
    room->flags = 0x4000 | 0x0002;   // the way back out is usable
    auto carry = [&](CObjectEntity* object) {
        player->mind->taskManager.AssignSecondary(
            object ? new CTaskSimpleHoldEntity(object, nullptr, 6, 16, 191, 0, true) : nullptr, 4);
    };

    TransferFrom(CVec3(100, 100, 1));
    ASSERT_EQ(currentArea, 1);
    // The house: one room with a television that the furnishing remembers.
    CInterior house;
    house.info.kind = 2;
    house.info.width = 8;
    house.info.depth = 6;
    house.info.height = 4;
    house.info.rating = 255;
    house.area = 1;
    house.MarkFixedTiles();
    house.roomId = 4242;
    house.roomMatrix.pos = {1010.0f, 1010.0f, 500.0f};
    CFurnitureItem tv;
    tv.modelId = static_cast<uint16_t>(BoxModel(CVec3(-0.5f, -0.5f, -0.25f), CVec3(0.5f, 0.5f, 1.0f)));
    tv.width = tv.depth = 1;
    CObjectEntity* set = house.PlaceObject(true, &tv, 2.5f, 3.5f, 0.6f, 0.0f);
    ASSERT_NE(set, nullptr);
    CInteriorManager::AddFurnishedRoom(house.roomId);
    const int32_t memory = CInteriorManager::FindRememberedObjectOf(set);
    ASSERT_GE(memory, 0);
    // Pieces that are not the house's: a mission's object with the furniture flag, and a plain object.
    CObjectEntity* missionPiece = Object(CVec3(1000, 1012, 501));
    missionPiece->objectFlags |= CObjectEntity::kRemembered;
    missionPiece->ownerKind = OBJECT_OWNER_MISSION;
    CInteriorManager::RememberObject(missionPiece, tv.modelId, 99, CVec3(0, 0, 0));
    CObjectEntity* plain = Object(CVec3(1000, 1013, 501));
    plain->ownerKind = OBJECT_OWNER_HELD;   // kept by the population's object refresh like the furniture
    CInteriorManager::RememberObject(plain, tv.modelId, 98, CVec3(0, 0, 0));

    // Out of the house with each piece in hand.
    struct Case {
        const char* what;
        CObjectEntity* object;
        int32_t record;
        uint8_t takenAfterOut;
    } cases[] = {
        {"the house's television", set, memory, 1},
        {"a mission's piece", missionPiece, CInteriorManager::FindRememberedObjectOf(missionPiece), 0},
        {"a plain object", plain, CInteriorManager::FindRememberedObjectOf(plain), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(currentArea, 1);
        carry(c.object);
        TransferFrom(room->Centre());
        ASSERT_EQ(currentArea, 0);
        EXPECT_EQ(c.object->m_area, 0) << "the carried object comes along";
        EXPECT_EQ(CInteriorManager::ms_remembered[c.record].taken, c.takenAfterOut);
        carry(nullptr);
        TransferFrom(CVec3(100, 100, 1));
    }

    // The next visit through the same door keeps the memory: the house is furnished without the television.
    ASSERT_EQ(currentArea, 1);
    EXPECT_EQ(CInteriorManager::ms_rememberedCount, 3);
    EXPECT_EQ(house.PlaceObject(true, &tv, 2.5f, 3.5f, 0.6f, 0.0f), nullptr);

    // Carried back in, the television is the house's again.
    TransferFrom(room->Centre());
    ASSERT_EQ(currentArea, 0);
    carry(set);
    TransferFrom(CVec3(100, 100, 1));
    ASSERT_EQ(currentArea, 1);
    EXPECT_EQ(set->m_area, 1);
    EXPECT_EQ(CInteriorManager::ms_remembered[memory].taken, 0);
    carry(nullptr);
    house.Clear();
    CFurnitureManager::Shutdown();
}

// The move refreshes the objects around the player where it arrives (a dummy of the room becomes an object) and the
// object the player carries comes along into the room's area.
TEST_F(ImTransfer, TheMoveRefreshesObjectsAtTheArrivalAndTheCarriedObjectComesAlong)
{
    const int32_t door = Pair(CVec3(100, 100, 0), CVec3(1000, 1000, 500), CVec3(1000, 1010, 500));
    const int32_t box = BoxModel(CVec3(-0.5f, -0.5f, 0.0f), CVec3(0.5f, 0.5f, 1.0f));
    CDummyEntity* dummy = Keep(new CDummyEntity);
    dummy->SetModelIndexOnly(box);
    dummy->SetPosition(CVec3(1005.0f, 1010.0f, 499.0f));
    dummy->m_area = 1;
    CWorldGrid::AddEntity(dummy);
    CObjectEntity* carried = Object(CVec3(100.0f, 101.0f, 1.0f));
    player->mind->taskManager.AssignSecondary(new CTaskSimpleHoldEntity(carried, nullptr, 6, 16, 191, 0, true), 4);

    StandAt(CVec3(100, 100, 1));
    Transfers::Update();
    ASSERT_EQ(Transfers::entering, Transfers::GetMarker(door));
    Transfers::Update();
    EndFade();
    Transfers::Update();
    ASSERT_EQ(currentArea, 1);
    EXPECT_EQ(carried->m_area, 1);
    const CEntityPool* pool = CEntityPools::ms_objectPool;
    int32_t made = 0;
    for (int32_t i = 0; i < pool->m_count; ++i) {
        auto* o = pool->IsInUse(i) ? static_cast<CObjectEntity*>(pool->Slot(i)) : nullptr;
        if (o && o->sourceDummy == dummy) {
            ++made;
            CWorldGrid::RemoveEntity(o);
            delete o;
        }
    }
    EXPECT_EQ(made, 1) << "the room's dummy became an object";
    player->mind->taskManager.AssignSecondary(nullptr, 4);
}

TEST_F(ImTransfer, ArrivingInsideTheDestinationWaitsUntilThePlayerLeavesIt)
{
    // Both ends usable on foot; the room's exit lies inside the room's own marker.
    const int32_t door = Pair(CVec3(100, 100, 0), CVec3(1000, 1000, 500), CVec3(1000, 1000, 501), 0x0002);
    CInteriorLinkMarker* m = Transfers::GetMarker(door);
    CInteriorLinkMarker* room = m->link;
    room->flags = 0x4000 | 0x0002;
    StandAt(CVec3(100, 100, 1));
    Transfers::Update();   // enters
    Transfers::Update();   // fade out
    EndFade();
    Transfers::Update();   // moved
    ASSERT_EQ(currentArea, 1);
    ASSERT_TRUE(room->Contains(player->GetPosition()));
    CGameCamera::fading = false;
    for (int32_t frame = 0; frame < 3; ++frame) {
        Transfers::Update();
        EXPECT_EQ(Transfers::entering, nullptr);
        EXPECT_EQ(Transfers::phase, Transfers::PHASE_FADED);
    }
    StandAt(CVec3(1010, 1010, 501));
    Transfers::Update();
    Transfers::Update();
    EXPECT_EQ(Transfers::phase, Transfers::PHASE_IDLE);
    StandAt(CVec3(1000, 1000, 501));
    Transfers::Update();
    EXPECT_EQ(Transfers::entering, room);
    EXPECT_EQ(Transfers::destination, m);
}

TEST_F(ImTransfer, WalkInThroughADoorHidesNearbyPedsAndGivesThemBack)
{
    const int32_t door = Pair(CVec3(100, 100, 0), CVec3(104, 100, 0), CVec3(104, 104, 0));
    CInteriorLinkMarker* m = Transfers::GetMarker(door);
    CObjectEntity* doorObject = Keep(new CObjectEntity);
    doorObject->SetModelIndexOnly(kPedModel);
    doorObject->objectFlags |= 0x20;
    doorObject->GetFullMatrix().position = CVec3(101, 100, 0);
    CWorldGrid::AddEntity(doorObject);
    CPedEntity* near = Ped(4, CVec3(102, 102, 1));
    CPedEntity* otherArea = Ped(4, CVec3(101, 102, 1));
    otherArea->m_area = 2;
    CPedEntity* far = Ped(4, CVec3(120, 100, 1));
    StandAt(CVec3(100, 100, 1));

    Transfers::Update();
    ASSERT_EQ(Transfers::entering, m);
    EXPECT_FALSE(Transfers::farTransfer);
    EXPECT_EQ(Transfers::door, doorObject);
    EXPECT_TRUE(CControlPad::ForPlayer(0)->disableFlags & 0x0008);
    ASSERT_NE(player->mind, nullptr);
    EXPECT_NE(player->mind->eventQueue.FindByType(32), nullptr);
    // The camera looks from behind the marker's centre towards the door.
    EXPECT_NEAR(CGameCamera::fixedViewPosition.x, 97.0f, 1e-3f);
    EXPECT_NEAR(CGameCamera::fixedViewPosition.z, 2.0f, 1e-3f);
    EXPECT_NEAR(CGameCamera::fixedViewLookAt.x, 101.0f, 1e-3f);

    Transfers::Update();
    EXPECT_EQ(Transfers::phase, Transfers::PHASE_WALKING_IN);
    EXPECT_EQ(currentArea, 1);
    EXPECT_EQ(Transfers::hiddenCount, 1);
    EXPECT_EQ(near->m_area, 13);
    EXPECT_EQ(otherArea->m_area, 2);
    EXPECT_EQ(far->m_area, 0);

    Transfers::Update();   // the walk is not running: the fade starts
    EXPECT_EQ(Transfers::phase, Transfers::PHASE_FADING_OUT);
    EXPECT_FLOAT_EQ(CGameCamera::fadeDuration, 1.0f);
    EndFade();
    Transfers::Update();
    EXPECT_EQ(Transfers::entering, nullptr);
    EXPECT_EQ(near->m_area, 0);
    EXPECT_EQ(Transfers::hiddenCount, 0);
    EXPECT_FALSE(CControlPad::ForPlayer(0)->disableFlags & 0x0008);
    EXPECT_EQ(player->m_area, 1);
    EXPECT_NEAR(player->GetPosition().y, 104.0f, 1e-3f);
}

TEST_F(ImTransfer, AFarWalkInAsksForTheRoadsAroundTheArrival)
{
    const int32_t door = Pair(CVec3(100, 100, 0), CVec3(1000, 1000, 500), CVec3(1000, 1010, 500));
    CObjectEntity* doorObject = Keep(new CObjectEntity);
    doorObject->SetModelIndexOnly(kPedModel);
    doorObject->objectFlags |= 0x20;
    doorObject->GetFullMatrix().position = CVec3(101, 100, 0);
    CWorldGrid::AddEntity(doorObject);
    StandAt(CVec3(100, 100, 1));
    CRoadNetwork::ms_pointRequestPending = false;
    Transfers::Update();
    ASSERT_EQ(Transfers::entering, Transfers::GetMarker(door));
    ASSERT_TRUE(Transfers::farTransfer);
    EXPECT_EQ(Transfers::door, doorObject) << "a walk-in";
    Transfers::Update();
    EXPECT_TRUE(CRoadNetwork::ms_pointRequestPending);
    EXPECT_NEAR(CRoadNetwork::ms_pointRequest.x, 1000.0f, 1e-3f);
    EXPECT_NEAR(CRoadNetwork::ms_pointRequest.y, 1010.0f, 1e-3f);
    CRoadNetwork::ms_pointRequestPending = false;
}

TEST_F(ImTransfer, OnlyVehiclesTheMarkerAllowsDriveThroughAndDrivingSkipsTheWalkIn)
{
    // A near pair: on foot this would be a walk-in.
    const int32_t door = Pair(CVec3(100, 100, 0), CVec3(104, 100, 0), CVec3(104, 104, 0));
    CInteriorLinkMarker* m = Transfers::GetMarker(door);
    CVehicleEntity* car = Vehicle(kPedModel, CVec3(100, 100, 1));
    car->physicsClass = 0;
    player->vehicle = car;
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    StandAt(CVec3(300, 300, 1));   // the vehicle's position counts
    Transfers::Update();
    EXPECT_EQ(Transfers::entering, nullptr);

    m->flags |= 0x0040;   // motorbikes only
    Transfers::Update();
    EXPECT_EQ(Transfers::entering, nullptr);

    m->flags |= 0x0020;
    car->handlingFlags |= 1u << 27;   // a handling that no marker lets through
    Transfers::Update();
    EXPECT_EQ(Transfers::entering, nullptr);
    car->handlingFlags &= ~(1u << 27);
    Transfers::Update();
    ASSERT_EQ(Transfers::entering, m);
    EXPECT_TRUE(CControlPad::ForPlayer(0)->disableFlags & 0x0008);
    Transfers::Update();
    EXPECT_EQ(Transfers::phase, Transfers::PHASE_FADING_OUT);   // no walking in: straight to the short fade
    EXPECT_FLOAT_EQ(CGameCamera::fadeDuration, 0.5f);
    EXPECT_EQ(Transfers::hiddenCount, 0);

    // A restart abandons the transfer.
    Transfers::ResetForNewGame();
    EXPECT_FALSE(Transfers::IsTransferring());
    EXPECT_EQ(Transfers::entering, nullptr);
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    player->vehicle = nullptr;
}

// Moved through a link, the player is let go by whoever held on to him or his car outside; he keeps his seat, and
// his drive task its car.
TEST_F(ImTransfer, TheMoveLetsGoOfThePlayerAndHisCarButKeepsHimSeated)
{
    const int32_t door = Pair(CVec3(100, 100, 0), CVec3(104, 100, 0), CVec3(104, 104, 0), 0x0020);
    CVehicleEntity* car = Vehicle(kPedModel, CVec3(100, 100, 1));
    car->physicsClass = 0;
    player->SetVehicle(car);
    car->SetDriver(player);
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    ASSERT_NE(player->mind, nullptr);
    auto* drive = new CTaskSimpleDriveCar(car, nullptr, false);
    player->mind->taskManager.AssignPrimary(drive, CPedTaskManager::kSlotDefault);
    ASSERT_EQ(player->mind->taskManager.GetPrimary(CPedTaskManager::kSlotDefault), drive);
    CWorldEntity* chasingPlayer = player;
    CWorldEntity* chasingCar = car;
    player->TrackPointer(&chasingPlayer);
    car->TrackPointer(&chasingCar);
    StandAt(CVec3(300, 300, 1));   // the car's position counts
    Transfers::Update();
    ASSERT_EQ(Transfers::entering, Transfers::GetMarker(door));
    car->physicsClass = 7;   // a plain vehicle record, not settled on arrival as a car would be

    for (int32_t frame = 0; frame < 4 && currentArea == 0; ++frame) {
        EndFade();
        Transfers::Update();
    }
    ASSERT_EQ(currentArea, 1);
    EXPECT_EQ(Transfers::GetMarker(door)->link->area, 1);
    EXPECT_EQ(chasingPlayer, nullptr);
    EXPECT_EQ(chasingCar, nullptr);
    EXPECT_EQ(player->vehicle, car);
    EXPECT_EQ(car->driver, player);
    EXPECT_EQ(drive->vehicle, car);
    EXPECT_NEAR(car->GetPosition().x, 104.0f, 1e-3f);

    // Registered again: the car's end would clear them.
    car->ClearTrackedReferences();
    EXPECT_EQ(player->vehicle, nullptr);
    EXPECT_EQ(drive->vehicle, nullptr);

    player->mind->taskManager.DeleteAll();
    car->SetDriver(nullptr);
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
}

TEST_F(ImTransfer, MarkersOutOfHoursOrNotOnFootAreNotEntered)
{
    const int32_t door = Pair(CVec3(100, 100, 0), CVec3(1000, 1000, 500), CVec3(1000, 1010, 500), 0x0002);
    CInteriorLinkMarker* m = Transfers::GetMarker(door);
    StandAt(CVec3(100, 100, 1));
    m->openHour = 20;
    m->closeHour = 6;
    Transfers::Update();
    EXPECT_EQ(Transfers::entering, nullptr);
    m->openHour = 0;
    m->closeHour = 24;
    m->flags |= 0x0800;
    Transfers::Update();
    EXPECT_EQ(Transfers::entering, nullptr);
    m->flags &= static_cast<uint16_t>(~0x0800);
    CControlPad::ForPlayer(0)->disableFlags = 0x80;   // a disabled pad suppresses entering too
    Transfers::Update();
    EXPECT_EQ(Transfers::entering, nullptr);
    CControlPad::ForPlayer(0)->disableFlags = 0;
    Transfers::Update();
    EXPECT_EQ(Transfers::entering, m);
}

} // namespace

namespace {

int32_t CountPedsOfType(int32_t type)
{
    int32_t n = 0;
    const CEntityPool* pool = CEntityPools::ms_pedPool;
    for (int32_t i = 0; i < pool->m_count; ++i)
        if (pool->IsInUse(i) && static_cast<const CPedEntity*>(pool->Slot(i))->pedType == type)
            ++n;
    return n;
}

} // namespace

TEST_F(ImTransfer, ThePopulationFollowsThePlayerInAndOutOfAPoliceStation)
{
    Building(BoxModel(CVec3(-30, -30, -2), CVec3(30, 30, 0)), CVec3(100, 90, 0));   // the ground at the door
    // A police station whose room lies at height 1000 with a ped count of 12, and its door outside.
    const int32_t room = Transfers::AddMarker(1, 0, 0, 0, 24, 12, "POLICE1", 1000, 1000, 1000, 0.0f, 4.0f, 2.0f,
                                              1000, 1010, 999, 90.0f, 0u);
    Transfers::AddMarker(0, 0x0004, 0, 0, 24, 12, "POLICE1", 100, 100, 0, 0.0f, 4.0f, 2.0f,
                                              100, 90, 0, 180.0f, 0u);
    Transfers::GetMarker(room)->flags = 0x4000 | 0x0002;   // the way back out is usable
    CPedSpawner::interiorMaxPeds = 40;
    CPedEntity* stray = CPedSpawner::CreatePed(4, kPedModel, CVec3(60, 60, 1), false);
    ASSERT_NE(stray, nullptr);
    ASSERT_TRUE(stray->IsDisposable());
    // Through the marker with every fade run out at once, until the phase is idle again.
    auto transfer = [&](const CVec3& from) {
        StandAt(from);
        for (int32_t frame = 0; frame < 5; ++frame) {
            EndFade();
            Transfers::Update();
        }
    };

    transfer(CVec3(100, 100, 1));
    ASSERT_EQ(currentArea, 1);
    EXPECT_EQ(CPedSpawner::interiorMaxPeds, 12) << "the marker's ped count";
    EXPECT_EQ(CPedSpawner::policeAtAttractors, 1);
    EXPECT_EQ(CountPedsOfType(4), 0) << "the interior fill clears the disposable peds first";
    // Police at attractors: the category choice makes police seven times in ten.
    CZoneInfo zone{};
    CPedSpawner::zoneRecord = &zone;
    int32_t police = 0;
    for (uint32_t s = 1; s <= 100; ++s) {
        GameRandomSeed(s);
        int32_t type = 0, model = 0;
        if (CPedSpawner::ChooseCategory(&type, &model, true, true) && type == 6)
            ++police;
    }
    EXPECT_GT(police, 50);
    EXPECT_LT(police, 90);

    // Out into area 0 with wanted level 3: four officers wait at the door's exit.
    CPlayerRecord::GetWanted(-1)->level = 3;
    transfer(Transfers::GetMarker(room)->Centre());
    ASSERT_EQ(currentArea, 0);
    EXPECT_EQ(CPedSpawner::interiorMaxPeds, 0);
    EXPECT_EQ(CPedSpawner::policeAtAttractors, 0);
    EXPECT_EQ(CountPedsOfType(6), 4);
    const CEntityPool* pool = CEntityPools::ms_pedPool;
    for (int32_t i = pool->m_count - 1; i >= 0; --i) {
        if (!pool->IsInUse(i))
            continue;
        CPedEntity* ped = static_cast<CPedEntity*>(pool->Slot(i));
        if (ped->pedType != 6)
            continue;
        EXPECT_LT(std::hypot(ped->GetPosition().x - 100.0f, ped->GetPosition().y - 90.0f), 12.0f);
        CWorldGrid::RemoveEntity(ped);
        delete ped;
    }
    CPlayerRecord::GetWanted(-1)->level = 0;
    CPedSpawner::zoneRecord = nullptr;
    CPedSpawner::interiorMaxPeds = 40;
}
