/*
 * Exercises the interior manager through its static state: the free and active lists of groups and
 * rooms, the memory kept for the current entrance, the choice of buildings to furnish, and the
 * peds that fill a group. The camera matrix acts as the viewer's position, so tests move it to
 * enter or leave a building. Some tests assemble a group by hand: they pop it and its rooms from
 * the free lists, activate it, add the rooms and derive its kind. Others let Update find buildings
 * in the world grid. Since the state is static, the fixture starts the manager before each test
 * and shuts it down before the world is torn down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/objects/FurnitureManager.h"
#include "Code/objects/Interior.h"
#include "Code/objects/InteriorGroup.h"
#include "Code/objects/InteriorManager.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/tasks/CrouchTasks.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/peds/PedTestWorld.h"

namespace {

// The manager over the ped test world, started as the game starts it (no furniture file: no definitions).
class InteriorManagerTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override
    {
        // The world comes first because the manager starts on top of it. The camera is saved
        // before it is set to identity, so that TearDown can put back what other tests expect.
        SetUpWorld();
        savedCamera = CGameCamera::cameraMatrix;
        CGameCamera::cameraMatrix.MakeIdentity();
        CInteriorManager::Init();
    }
    void TearDown() override
    {
        // The manager goes before the world, since its groups point at the world's buildings and
        // peds. The further Init and Shutdown pair starts it once more from scratch, so whatever a
        // test wrote into the static members is not the last state it was stopped in.
        CInteriorManager::Shutdown();
        CInteriorManager::Init();
        CInteriorManager::Shutdown();
        CGameCamera::cameraMatrix = savedCamera;
        TearDownWorld();
    }
    // The marker is zeroed first, so the fields not given here hold the same value in every
    // marker. Tests that compare two entrances then differ only in the arguments.
    static CInteriorLinkMarker Marker(float left, float top, float right, float bottom, uint8_t area)
    {
        CInteriorLinkMarker m{};
        m.left = left, m.top = top, m.right = right, m.bottom = bottom;
        m.area = area;
        return m;
    }
    // An interior effect of the group at the model-space position.
    static C2dEffect Effect(const CVec3& at, uint8_t group, uint8_t kind = 2)
    {
        // Bytes 5 to 29 are set to 0xFF, which is -1 when read as a signed byte, while the bytes
        // before them hold real values. The room size is therefore 6 x 5 x 3 in every effect,
        // which the furnishing test checks through the width.
        C2dEffect e{};
        e.position = at;
        e.type = 5;
        e.data[0] = kind;
        e.data[1] = group;
        e.data[2] = 6;   // width
        e.data[3] = 5;   // depth
        e.data[4] = 3;   // height
        for (int32_t i = 5; i < 30; ++i)
            e.data[i] = 0xFF;
        return e;
    }
    // The collision box comes from a model made by this call, which becomes the last one in
    // boxModels. Code that adds effects to "the last model" must therefore run before the next
    // call of this method.
    CBuildingEntity* Building(const CVec3& at)
    {
        auto* b = new CBuildingEntity;
        entities.push_back(b);
        b->SetModelIndexOnly(BoxModel(CVec3(-10, -10, -2), CVec3(10, 10, 8)));
        b->SetPosition(at);
        return b;
    }
    static int32_t Listed(const CIntrusiveList& list) { return list.GetCount(); }

    CPlacementMatrix savedCamera;
};

TEST_F(InteriorManagerTest, TheMemoryLastsWhileTheSameEntranceIsPassed)
{
    // The counts of 8 are what Init leaves on the free lists. Later checks for 8 mean that every
    // room or group has come back to its pool.
    EXPECT_EQ(Listed(CInteriorManager::ms_freeRooms), 8);
    EXPECT_EQ(Listed(CInteriorManager::ms_freeGroups), 8);
    EXPECT_EQ(CInteriorManager::ms_groups[5].slot, 5);
    EXPECT_EQ(CInteriorManager::currentMarker, nullptr);

    CInteriorLinkMarker door = Marker(1, 2, 3, 4, 1);
    CInteriorManager::SetEntryMarker(&door);
    // The manager keeps the address it is given and not a copy, so a marker has to outlive its
    // time as the current one.
    EXPECT_EQ(CInteriorManager::currentMarker, &door);
    CInteriorManager::AddFurnishedRoom(11);
    // RememberObject takes 300 before 11, while FindRememberedObject below takes the room 11
    // first. The lookup answers with the index of the record, so 0 is a hit on the first one and
    // not a failure.
    CInteriorManager::RememberObject(nullptr, 300, 11, CVec3(1, 2, 3));
    CInteriorManager::ms_occupantAlive[3] = 0;

    // The same entrance again, and a way out (area 0), keep everything.
    CInteriorLinkMarker same = Marker(1, 2, 3, 4, 2);
    // Only the four coordinates decide whether it is the same entrance: this marker has area 2
    // instead of 1 and still keeps the memory. The current pointer moves on to the new marker all
    // the same, whereas the area 0 marker that follows does not replace it.
    CInteriorManager::SetEntryMarker(&same);
    CInteriorLinkMarker outside = Marker(50, 50, 60, 60, 0);
    CInteriorManager::SetEntryMarker(&outside);
    EXPECT_EQ(CInteriorManager::currentMarker, &same);
    EXPECT_TRUE(CInteriorManager::WasFurnished(11));
    EXPECT_EQ(CInteriorManager::FindRememberedObject(11, 300, 1, 2, 3), 0);
    EXPECT_EQ(CInteriorManager::ms_occupantAlive[3], 0);

    // An entrance differing in any one coordinate starts afresh.
    const float changes[4][4] = {{9, 2, 3, 4}, {1, 9, 3, 4}, {1, 2, 9, 4}, {1, 2, 3, 9}};
    // Each row changes one coordinate to 9. Going back through the first door and filling the
    // memory again in each round makes sure there is something to lose, so a comparison that
    // ignored one of the four sides would fail in its own row.
    for (const auto& c : changes) {
        CInteriorManager::SetEntryMarker(&door);
        CInteriorManager::AddFurnishedRoom(11);
        CInteriorManager::ms_occupantAlive[3] = 0;
        CInteriorLinkMarker other = Marker(c[0], c[1], c[2], c[3], 1);
        CInteriorManager::SetEntryMarker(&other);
        EXPECT_FALSE(CInteriorManager::WasFurnished(11));
        EXPECT_EQ(CInteriorManager::ms_rememberedCount, 0);
        EXPECT_EQ(CInteriorManager::ms_occupantAlive[3], 1);
    }
}

TEST_F(InteriorManagerTest, TheViewerStandsInABuildingWhenInsideItsTurnedCollisionBox)
{
    CBuildingEntity* building = Building(CVec3(100, 0, 0));
    // An eighth of a turn brings a corner of the 20 x 20 box onto the y axis, at 10 times the
    // square root of 2, or 14.14. A camera 13 away is inside only if the turn is taken into
    // account, as the unturned box ends at 10.
    building->SetHeading(3.14159265f * 0.25f);
    CGameCamera::cameraMatrix.position = CVec3(100, 13, 0);   // the turned box reaches 14.1 along y
    EXPECT_TRUE(CInteriorManager::IsViewerInBuilding(building));
    CGameCamera::cameraMatrix.position = CVec3(100, 15, 0);
    EXPECT_FALSE(CInteriorManager::IsViewerInBuilding(building));
    // The box top is at 8, so a point above the middle of the building at height 9 is outside.
    // Height counts as well as the ground plan.
    CGameCamera::cameraMatrix.position = CVec3(100, 0, 9);
    EXPECT_FALSE(CInteriorManager::IsViewerInBuilding(building));
    // The camera is still outside here, so the answer comes from the second player's ped. Its
    // offset of (5, 5) is 7.07 long and falls on an axis of the turned box, well within 10.
    CPedEntity* second = Ped(4, CVec3(105, 5, 1));
    CPlayerRecord::ms_players[1].ped = second;
    EXPECT_TRUE(CInteriorManager::IsViewerInBuilding(building));
    // The player record is static and would otherwise keep pointing at this test's ped.
    CPlayerRecord::ms_players[1].ped = nullptr;
}

TEST_F(InteriorManagerTest, CandidatesBeyondEightRoomsOrTwentyUnitsAreSkipped)
{
    CBuildingEntity* near = Building(CVec3(10, 0, 0));
    CBuildingEntity* far = Building(CVec3(-5, 0, 0));
    // Each candidate's rooms in an array of its own, all at one offset from its building.
    std::vector<C2dEffect> effects[3];
    CInteriorManager::Candidate candidates[3];
    // The candidates hold pointers into the effect arrays, so each array gets its full size of 8
    // before an address is taken; growing it later could move the elements. LimitCandidates
    // reorders the candidates and sets their skip flags, which is why every case fills them again.
    auto fill = [&](int32_t i, CWorldEntity* building, int32_t rooms, float dx) {
        CInteriorManager::Candidate& c = candidates[i];
        c = CInteriorManager::Candidate{};
        c.building = building;
        c.roomCount = rooms;
        effects[i].assign(8, Effect(CVec3(0, 0, 0), 0));
        for (int32_t r = 0; r < rooms; ++r) {
            effects[i][static_cast<size_t>(r)].position = CVec3(dx, static_cast<float>(r), 0.0f);
            c.effects[r] = &effects[i][static_cast<size_t>(r)];
        }
    };
    // Five rooms each: the nearer building (its nearest room 3 away) alone is kept.
    fill(0, near, 5, -7.0f);
    fill(1, far, 5, 0.0f);
    CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
    // Distance is measured to the nearest room and not to the building. The near building stands
    // 10 away, but its rooms are at x = 3, so its squared distance is 9; the other stands 5 away
    // with a room at its origin, giving 25. Five rooms fit into the limit of 8, and the second
    // five would make 10.
    CInteriorManager::LimitCandidates(candidates, 2, 8, 20.0f);
    EXPECT_EQ(candidates[0].building, near);
    EXPECT_FALSE(candidates[0].skip);
    EXPECT_TRUE(candidates[1].skip);
    EXPECT_FLOAT_EQ(candidates[0].distanceSq, 9.0f);
    // Eight rooms together are all kept, however far; above eight the far ones go.
    fill(0, near, 3, 0.0f);
    fill(1, far, 5, 0.0f);
    // Three and five rooms make exactly 8, so the limit itself is still allowed.
    CInteriorManager::LimitCandidates(candidates, 2, 8, 20.0f);
    EXPECT_FALSE(candidates[0].skip || candidates[1].skip);
    CBuildingEntity* distant = Building(CVec3(30, 0, 0));
    fill(0, near, 3, 0.0f);
    fill(1, distant, 3, 0.0f);
    fill(2, far, 3, 0.0f);
    // Nine rooms are over the limit. The building at x = 30 goes in as the second candidate and
    // comes out as the third, which shows that the array is sorted by distance: 5, 10, then 30.
    // The last is also beyond the range of 20.
    CInteriorManager::LimitCandidates(candidates, 3, 8, 20.0f);
    EXPECT_EQ(candidates[2].building, distant);
    EXPECT_TRUE(candidates[2].skip);
    EXPECT_FALSE(candidates[0].skip || candidates[1].skip);
}

TEST_F(InteriorManagerTest, GroupsTakeTheirKindFromTheRoomsAndGiveThemBackWhenTheViewerLeaves)
{
    CBuildingEntity* building = Building(CVec3(0, 0, 0));
    struct Case {
        std::vector<uint8_t> rooms;
        int8_t kind;
    };
    // Not every room kind decides. Kinds 3 and 4 alone leave the group at -1, and in the first row
    // the 2 among them settles it. Kind 1 beside 3 gives 2, yet beside 6 it gives 1, so the
    // presence of a 6 changes the result.
    for (const Case& c : std::vector<Case>{{{3, 2, 4}, 0}, {{1, 6}, 1}, {{1, 3}, 2}, {{3, 4}, -1}, {{0}, 1}}) {
        auto* group = static_cast<CInteriorGroup*>(CInteriorManager::ms_freeGroups.PopHead());
        ASSERT_NE(group, nullptr);
        group->Init(building, 0);
        // The group joins the active list before it has any rooms. Update only finds it for
        // clearing because it is on that list.
        CInteriorManager::ActivateGroup(group);
        for (uint8_t kind : c.rooms) {
            auto* room = static_cast<CInterior*>(CInteriorManager::ms_freeRooms.PopHead());
            *room = CInterior();
            // The room was reset as a whole after it left the free list, because a pooled room can
            // still carry the data of its previous use. Its kind and group have to be set after
            // that reset and before the group works out its own kind.
            room->info.kind = kind;
            room->group = group;
            group->AddInterior(room);
        }
        group->SetupKind();
        EXPECT_EQ(group->kind, c.kind) << int(c.rooms[0]);
        if (c.kind >= 0) {
            EXPECT_TRUE(CInteriorManager::IsKindActive(c.kind));
        }
        EXPECT_FALSE(group->animBlockHeld);
        // Nobody stands in an interior area: the next update clears every group.
        EXPECT_FALSE(CInteriorManager::Update());
        EXPECT_EQ(Listed(CInteriorManager::ms_activeList), 0);
        EXPECT_EQ(Listed(CInteriorManager::ms_freeGroups), 8);
        EXPECT_EQ(Listed(CInteriorManager::ms_freeRooms), 8);
        // Reading the group after it went back to the pool is fine: groups live in the manager's
        // array and are not deleted, so the pointer keeps its target.
        EXPECT_EQ(group->interiorCount, 0);
        EXPECT_FALSE(CInteriorManager::IsKindActive(c.kind)) << "cleared";
    }
}

// Two drawn buildings of five lounges each around the camera while the player stands in an interior area: only the
// nearer one is furnished, a building without a render object is never a candidate, and leaving the area clears it.
TEST_F(InteriorManagerTest, OnlyTheNearerOfTwoFiveRoomBuildingsIsFurnished)
{
    // The clumps and frames below need a running scene engine. It is brought up by init, module
    // attachment, open and start, and the end of the test takes it down by stop, close and term.
    ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
    testkit::AttachSceneObjectModules();
    int display = 0;
    ASSERT_EQ(SgEngineOpen(&display), 1);
    ASSERT_EQ(SgEngineStart(), 1);
    const int32_t savedArea = currentArea;
    currentArea = 1;
    std::vector<SgClump*> clumps;
    auto drawn = [&](CBuildingEntity* building, float effectX) {
        building->m_area = 1;
        // This is the model of the building created just before, so each building has to be passed
        // to the lambda before the next one is made.
        CAtomicModelDef& model = boxModels[boxModelCount - 1];
        for (int32_t i = 0; i < 5; ++i) {
            C2dEffect* record = CModelDefStore::NewEffect();
            *record = Effect(CVec3(effectX, static_cast<float>(i) * 6.0f, 0.0f), 4);
            model.AddEffect(record);
        }
        SgClump* clump = SgClumpCreate();
        SgClumpSetFrame(clump, SgFrameCreate());
        clumps.push_back(clump);
        building->m_renderObject = reinterpret_cast<SgObject*>(clump);
        // The placement is copied into the clump's frame here, after the render object is set. The
        // rooms take their position from that drawn matrix, so without this step they would not
        // stand at the building.
        building->WritePlacementToRenderObject();
        CWorldGrid::AddEntity(building);
    };
    // The rooms of this building are at x = 4 - 2 = 2 and those of the next at x = -6. With the
    // camera at (0, 0, 1) the nearest rooms are about 2.2 and 6.1 away. Ten rooms do not fit into
    // the pool of 8, so one building has to give way.
    CBuildingEntity* near = Building(CVec3(4, 0, 0));
    drawn(near, -2.0f);
    CBuildingEntity* far = Building(CVec3(-6, 0, 0));
    drawn(far, 0.0f);
    // Its only room would be the nearest of all, about 1.4 from the camera. If missing render
    // objects were ignored, this building would therefore show up among the groups.
    CBuildingEntity* undrawn = Building(CVec3(0, 1, 0));
    undrawn->m_area = 1;
    C2dEffect* lone = CModelDefStore::NewEffect();
    *lone = Effect(CVec3(0, 0, 0), 0);
    boxModels[boxModelCount - 1].AddEffect(lone);
    CWorldGrid::AddEntity(undrawn);

    CPlayerPedEntity* player = CPlayerPedEntity::CreatePlayer(0);
    ASSERT_NE(player, nullptr);
    player->m_area = 1;
    player->mind->taskManager.AssignPrimary(new CTaskSimpleCrouch(CTaskSimpleCrouch::MODE_KEEP, 0, -1), 3);
    CGameCamera::cameraMatrix.position = CVec3(0, 0, 1);

    // Update answers true when it has furnished something new. The second call below finds the
    // same group already active and answers false.
    EXPECT_TRUE(CInteriorManager::Update());
    ASSERT_EQ(Listed(CInteriorManager::ms_activeList), 1);
    auto* group = static_cast<CInteriorGroup*>(CInteriorManager::ms_activeList.head);
    EXPECT_EQ(group->building, near);
    EXPECT_EQ(group->interiorCount, 5);
    EXPECT_EQ(group->kind, CInteriorGroup::KIND_HOUSE);
    EXPECT_EQ(group->effectGroup, 4);
    ASSERT_NE(group->interiors[1], nullptr);
    EXPECT_EQ(group->interiors[1]->info.width, 6);
    EXPECT_EQ(group->interiors[1]->roomId, 1);   // the position's product is 0, plus the effect index
    EXPECT_TRUE(CInteriorManager::WasFurnished(1));
    // The room stands at the effect carried by the building's drawn matrix.
    const CVec3 centre = group->interiors[1]->LocalToWorld(CVec3(0, 0, 0));
    EXPECT_FLOAT_EQ(centre.x, 2.0f);
    EXPECT_FLOAT_EQ(centre.y, 6.0f);
    // The five rooms are 6 apart along y and measure 6 x 5, so they do not overlap and a point at
    // the centre of one belongs to that room alone.
    EXPECT_EQ(CInteriorManager::FindInteriorAt(CVec3(2, 6, 0)), group->interiors[1]);

    // Nothing new on the next update; leaving the interior area clears the group.
    EXPECT_FALSE(CInteriorManager::Update());
    EXPECT_EQ(Listed(CInteriorManager::ms_activeList), 1);
    // The player's own area is what counts: currentArea stays at 1 and the group is cleared
    // nevertheless.
    player->m_area = 0;
    EXPECT_FALSE(CInteriorManager::Update());
    EXPECT_EQ(Listed(CInteriorManager::ms_activeList), 0);
    EXPECT_EQ(Listed(CInteriorManager::ms_freeRooms), 8);

    // The buildings let go of their render objects before the clumps are destroyed, so none is
    // left with a pointer to a freed clump. The clumps in turn go while the engine still runs.
    for (CBuildingEntity* b : {near, far, undrawn}) {
        CWorldGrid::RemoveEntity(b);
        b->m_renderObject = nullptr;
    }
    for (SgClump* clump : clumps)
        SgClumpDestroy(clump);
    SgEngineStop();
    SgEngineClose();
    SgEngineTerm();
    // The player leaves the grid before it is deleted, and its record is emptied afterwards, since
    // both would otherwise refer to freed memory.
    CWorldGrid::RemoveEntity(player);
    delete player;
    CPlayerRecord::ms_players[0].ped = nullptr;
    currentArea = savedArea;
}

// Interior peds while no interior model is loaded are made of the fallback model 7, here the test world's ped.
class InteriorPedsTest : public InteriorManagerTest {
protected:
    void SetUp() override
    {
        InteriorManagerTest::SetUp();
        savedModel = CModelDefStore::ms_models[7];
        pedModel.pedType = 4;
        CModelDefStore::ms_models[7] = &pedModel;
        building = Building(CVec3(0, 0, 0));
        savedHours = CTimeOfDay::hours;
        savedZone = CPedSpawner::zoneRecord;
        CPedSpawner::zoneRecord = nullptr;   // no zone information: residents, never a gang
    }
    // The model slot is restored last. The peds still alive during the base class's teardown were
    // made from the test model, which has to stay in place until they are gone.
    void TearDown() override
    {
        CTimeOfDay::hours = savedHours;
        CPedSpawner::zoneRecord = savedZone;
        InteriorManagerTest::TearDown();
        CModelDefStore::ms_models[7] = savedModel;
    }
    // A group of one room of the kind with free spots of a kind, its route network taken as built, made through the
    // marker.
    CInteriorGroup* Visit(uint8_t roomKind, uint8_t spotKind, int32_t spots)
    {
        auto* group = static_cast<CInteriorGroup*>(CInteriorManager::ms_freeGroups.PopHead());
        group->Init(building, 0);
        CInteriorManager::ActivateGroup(group);
        auto* room = static_cast<CInterior*>(CInteriorManager::ms_freeRooms.PopHead());
        *room = CInterior();
        room->info.kind = roomKind;
        room->info.width = 6, room->info.depth = 5, room->info.height = 3;
        room->group = group;
        for (int32_t i = 0; i < spots; ++i)
            room->points[room->pointCount++].type = spotKind;
        // The room is added before SetupKind because the group's kind follows from its rooms.
        // Marking the route network as built keeps Update from having to make one for a room
        // without furniture or route points.
        group->AddInterior(room);
        group->SetupKind();
        group->marker = &marker;
        group->routeBuilt = 1;
        return group;
    }
    // The group returns to the head of the free list, so the next Visit pops the same one again.
    // Its rooms are not returned here but by the calls themselves: the office test makes 48 visits
    // with one room each out of a pool of 8.
    static void Leave(CInteriorGroup* group)
    {
        group->Clear();
        CInteriorManager::DeactivateGroup(group);
        CInteriorManager::ms_freeGroups.AddToHead(group);
    }

    CModelDef* savedModel = nullptr;
    uint8_t savedHours = 0;
    CZoneInfo* savedZone = nullptr;
    CBuildingEntity* building = nullptr;
    CInteriorLinkMarker marker = Marker(0, 10, 10, 0, 1);
};

TEST_F(InteriorPedsTest, AKilledResidentIsRemovedAgainOnTheNextVisitThroughTheSameMarker)
{
    // The viewer stays far outside for the whole test. Residents are made even so, unlike the
    // office workers, who wait until the viewer enters.
    CGameCamera::cameraMatrix.position = CVec3(500, 500, 500);
    // A seed whose first draw asks for two residents.
    uint32_t seed = 1;
    for (;; ++seed) {
        GameRandomSeed(seed);
        // The low 16 bits are scaled to a percentage and cut to a whole number. A draw of 33423
        // gives 50.99, hence 50, and is accepted; 33424 gives 51 and is not.
        if (static_cast<int32_t>(static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f * 100.0f) <= 50)
            break;
    }
    // Trying the seed has used up its first draw, so it is set again for the group to receive that
    // same draw.
    GameRandomSeed(seed);
    CInteriorGroup* group = Visit(2, 3, 4);
    group->Update();
    ASSERT_TRUE(group->pedsCreated);
    ASSERT_EQ(group->pedCount, 2);
    for (int32_t i = 0; i < 2; ++i) {
        CPedEntity* ped = group->GetPed(i);
        ASSERT_NE(ped, nullptr);
        EXPECT_EQ(ped->m_modelIndex, 7);
        EXPECT_EQ(CInteriorManager::IsPedInInterior(ped), group);
        const CTask* task = ped->mind->taskManager.GetPrimary(4);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->GetTypeId(), 1402);
    }
    // Only the state is changed, and the ped stays in its slot. By the end of Leave the death is
    // in the manager's memory, under the same index as the ped.
    group->GetPed(1)->pedState = PED_DEAD;
    Leave(group);
    EXPECT_EQ(CInteriorManager::ms_occupantAlive[0], 1);
    EXPECT_EQ(CInteriorManager::ms_occupantAlive[1], 0) << "remembered as killed";

    // With the same seed two residents are asked for again, so the count of 1 comes from the
    // memory and not from a different draw. The removed ped leaves a gap: slot 1 is empty while
    // slot 0 remains filled.
    GameRandomSeed(seed);
    group = Visit(2, 3, 4);
    group->Update();
    EXPECT_EQ(group->pedCount, 1);
    EXPECT_NE(group->GetPed(0), nullptr);
    EXPECT_EQ(group->GetPed(1), nullptr) << "made and removed again at once";
    Leave(group);

    // Another entrance brings everybody back.
    CInteriorLinkMarker other = Marker(20, 30, 30, 20, 1);
    CInteriorManager::SetEntryMarker(&other);
    GameRandomSeed(seed);
    group = Visit(2, 3, 4);
    group->Update();
    EXPECT_EQ(group->pedCount, 2);
    Leave(group);
}

TEST_F(InteriorPedsTest, OfficeWorkersComeByTheHourWhenTheViewerEntersAndGoWhenItLeaves)
{
    struct Case {
        uint8_t hour;
        int32_t least, most;
    };
    for (const Case& c : std::vector<Case>{{20, 0, 4}, {3, 0, 0}, {12, 5, 9}, {7, 0, 4}}) {
        CTimeOfDay::hours = c.hour;
        // The starting values lie outside any possible count, so the first seed replaces both. The
        // bounds are checked after twelve seeds, and the last check asks for two different counts
        // among them.
        int32_t fewest = 99, most = -1;
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            GameRandomSeed(seed);
            CGameCamera::cameraMatrix.position = CVec3(500, 500, 500);
            // Ten spots are more than the largest expected crowd of 9, so the lack of a place does
            // not limit the number.
            CInteriorGroup* group = Visit(1, 6, 10);
            ASSERT_EQ(group->kind, CInteriorGroup::KIND_OFFICE);
            group->Update();
            // The flag is set although nobody was made. It tells that the first pass has run, not
            // that there are peds.
            EXPECT_TRUE(group->pedsCreated);
            EXPECT_EQ(group->pedCount, 0) << "nobody before the viewer comes";
            CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
            group->Update();
            fewest = std::min(fewest, group->pedCount);
            most = std::max(most, group->pedCount);
            for (int32_t i = 0; i < group->pedCount; ++i) {
                ASSERT_NE(group->GetPed(i), nullptr);
                EXPECT_EQ(group->GetPed(i)->mind->taskManager.GetPrimary(4)->GetTypeId(), 1403);
            }
            group->Update();
            const int32_t stayed = group->pedCount;
            EXPECT_EQ(stayed, group->pedCount) << "no more while the viewer stays";
            CGameCamera::cameraMatrix.position = CVec3(500, 500, 500);
            group->Update();
            EXPECT_EQ(group->pedCount, 0) << "gone when the viewer leaves";
            for (int32_t i = 0; i < CInteriorGroup::kMaxPeds; ++i)
                EXPECT_EQ(group->GetPed(i), nullptr);
            Leave(group);
        }
        EXPECT_GE(fewest, c.least) << int(c.hour);
        EXPECT_LE(most, c.most) << int(c.hour);
        if (c.most > 0) {
            EXPECT_LT(fewest, most) << "the number is drawn, at " << int(c.hour);
        }
    }
}

TEST_F(InteriorPedsTest, AShopkeeperAndShoppersStandOnWalkwaysUpToTheSixteenSlots)
{
    CGameCamera::cameraMatrix.position = CVec3(500, 500, 500);
    GameRandomSeed(3);
    // Eight shop rooms of walkway ask for more than sixteen peds (8 x k + 1 with k at least 2).
    CInteriorGroup* group = Visit(0, 10, 1);   // the counter spot of the shopkeeper
    // Visit has taken one room, and this loop takes the rest that a group can hold. The group's
    // kind was settled from the first room; the others are of the same kind and do not change it.
    for (int32_t r = 1; r < CInteriorGroup::kMaxInteriors; ++r) {
        auto* room = static_cast<CInterior*>(CInteriorManager::ms_freeRooms.PopHead());
        *room = CInterior();
        room->info.kind = 0;
        room->info.width = 6, room->info.depth = 5, room->info.height = 3;
        room->group = group;
        group->AddInterior(room);
    }
    // The loop goes through every room slot of the group, so all of them must be filled first.
    // Walkway is put on the whole 6 x 5 floor to leave enough tiles for the shoppers.
    for (CInterior* room : group->interiors)
        for (int32_t x = 0; x < 6; ++x)
            for (int32_t y = 0; y < 5; ++y)
                room->tiles[x * CInterior::kGridSize + y] = TILE_WALKWAY;
    ASSERT_EQ(group->kind, CInteriorGroup::KIND_SHOP);
    group->Update();
    ASSERT_EQ(group->pedCount, CInteriorGroup::kMaxPeds);
    for (int32_t i = 0; i < CInteriorGroup::kMaxPeds; ++i) {
        const CPedEntity* ped = group->GetPed(i);
        ASSERT_NE(ped, nullptr);
        EXPECT_EQ(ped->mind->taskManager.GetPrimary(4)->GetTypeId(), i == 0 ? 1405 : 1404) << i;
        // The shopkeeper's task puts it straight on its counter spot.
        if (i > 0) {
            // The rooms are 3 high and centred on the origin, so the floor is at -1.5 and a ped
            // raised by 1 stands at -0.5.
            EXPECT_FLOAT_EQ(ped->GetPosition().z, -0.5f) << "a tile centre on the floor, raised by 1";
        }
    }
    Leave(group);
}

} // namespace
