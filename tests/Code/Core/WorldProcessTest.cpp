/*
 * Runs whole frames of CWorldGrid::Process and checks the order of its passes and what it does
 * with marked, resting, mounted and fallen entities. Logged entities replace their step methods
 * with ones that append a line to g_log, and the pass tests compare that log with an exact list.
 * The other tests read positions, speeds and pool counts afterwards. Process also depends on
 * static state such as the frame counter, the time step and the player records, so SetUp gives
 * these known values before entities join the moving list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/vehicles/VehicleEntity.h"
#include "WorldTestEntities.h"

namespace {

// Shared by the logged entities. SetUp and TearDown empty it, and a test that runs a second frame
// clears it in between.
std::vector<std::string> g_log;

// World state as each step sees it: which pass, and the option bytes.
std::string Stamp(const char* who, const char* step, uint64_t flags)
{
    // The text is compared as a whole, so a change to its spacing or order breaks each expected
    // list. A last collision step reads "car:collide c0 f1 s1 final p0", where "final" stands for
    // flag 0x10 on the entity.
    return std::string(who) + ":" + step + " c" + std::to_string(CWorldGrid::secondControlPass) + " f" +
           std::to_string(CWorldGrid::firstCollisionPassDone) + " s" + std::to_string(CWorldGrid::secondSeparationPass) +
           ((flags & 0x10) ? " final" : "") + " p" + std::to_string(CInputDevices::currentSlot);
}

// Works for peds and vehicles alike. Members of the base are reached through this-> because the
// base depends on the template parameter. The overrides do not call the base steps, so a change in
// position or speed comes from Process itself.
template <class Base>
class Logged : public Base {
public:
    const char* name = "?";
    // Counted down before the test, so a value of 3 sets flag 0x20 during the third collision
    // step. The default of 99 is more than a frame ever uses here.
    int collisionsBeforeDone = 99;   // collision steps after which the entity reports it needs no more
    uint64_t controlSets = 0;        // flags the control step sets
    void ControlStep() override
    {
        // The line is written before the flags change, so the stamp shows the state in which the
        // step was entered.
        g_log.push_back(Stamp(name, "control", this->m_flags));
        this->m_flags |= controlSets;
        // Applied once only. With 0x40 the second control step would otherwise ask for yet another
        // one.
        controlSets = 0;
    }
    void CollisionStep() override
    {
        g_log.push_back(Stamp(name, "collide", this->m_flags));
        if (--collisionsBeforeDone <= 0)
            this->m_flags |= 0x20;
    }
    void SeparateStep() override { g_log.push_back(Stamp(name, "separate", this->m_flags)); }
    void PlaceAt(float x, float y, float z) override { this->SetPosition(CVec3(x, y, z)); }
};
using LoggedPed = Logged<CPedEntity>;
// The logging members make the class larger than a plain ped, yet it is allocated from the ped
// pool, whose slots have a fixed size.
static_assert(sizeof(LoggedPed) <= CEntityPools::kPedSlotSize);
using LoggedVehicle = Logged<CVehicleEntity>;

class WorldProcessTest : public ::testing::Test, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        SetUpWorld();
        g_log.clear();
        // 3 modulo 8 is neither 1, the frame that checks fallen peds, nor 5, the one for vehicles,
        // so those checks stay out of the other tests.
        CFrameClock::frameCounter = 3;
        CFrameClock::timeStep = 1.0f;
        CPlayerRecord::currentPlayer = 0;
        // Between frames both bytes stay set: each is 0 only during its first pass.
        CWorldGrid::firstCollisionPassDone = 1;
        CWorldGrid::secondSeparationPass = 1;
    }
    void TearDown() override
    {
        // The records are cleared before the world is torn down, so that nothing there follows
        // them to a ped the test has already deleted.
        CPlayerRecord::ms_players[0].ped = nullptr;
        CPlayerRecord::ms_players[1].ped = nullptr;
        TearDownWorld();
        g_log.clear();
    }
    template <class T>
    T* Moving(const char* name, float z = 0.0f)
    {
        T* e = new T;
        e->name = name;
        e->SetPosition(CVec3(0, 0, z));
        // The entity joins only the moving list and is in no cell. New entries go to the front, so
        // the one created last is processed first.
        e->JoinMovingList();
        return e;
    }
    static int CountMoving()
    {
        int n = 0;
        for (CEntityDListNode* node = CWorldGrid::movingList; node; node = node->next)
            ++n;
        return n;
    }
};

TEST_F(WorldProcessTest, PassesRunInOrderWithTheirWorldFlags)
{
    LoggedPed* ped = Moving<LoggedPed>("ped");
    ped->controlSets = 0x40;   // asks for a second control step
    ped->collisionsBeforeDone = 3;
    CWorldGrid::Process();
    const std::vector<std::string> expected = {
        "ped:control c0 f1 s1 p0",
        "ped:control c1 f1 s1 p0",
        "ped:collide c0 f0 s1 p0",
        "ped:collide c0 f1 s1 p0",
        "ped:collide c0 f1 s1 p0",   // done after this one
    };
    // One control pass, a second one for the entity that asked, then collision steps until the ped
    // reports it is done. Because it finishes in time there is neither a final collision step nor
    // a separation.
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(CWorldGrid::secondSeparationPass, 1);

    g_log.clear();
    LoggedVehicle* car = Moving<LoggedVehicle>("car");
    car->m_flags &= ~0x40ull;
    car->moveSpeed = CVec3(1, 0, 0);
    car->SetStatus(0);
    // Clears the request for a second control step and the done mark, both left over from the
    // frame before.
    ped->m_flags &= ~0x60ull;
    ped->collisionsBeforeDone = 99;
    CPedEntity driver;
    // Ped type 1 selects pad 1, hence p1 in the car's control line and p0 again in the ped's line
    // after it.
    driver.pedType = 1;
    CVehicleEntity::Track(car->driver, &driver);
    CWorldGrid::Process();
    const std::vector<std::string> expected2 = {
        "car:control c0 f1 s1 p1",   // the driving player's pad is read during its control step
        "ped:control c0 f1 s1 p0",
        "car:collide c0 f0 s1 p0",   "ped:collide c0 f0 s1 p0",
        "car:collide c0 f1 s1 p0",   "ped:collide c0 f1 s1 p0",
        "car:collide c0 f1 s1 p0",   "ped:collide c0 f1 s1 p0",
        "car:collide c0 f1 s1 p0",   "ped:collide c0 f1 s1 p0",
        "car:collide c0 f1 s1 p0",   "ped:collide c0 f1 s1 p0",
        "car:collide c0 f1 s1 final p0", "ped:collide c0 f1 s1 final p0",
        "car:separate c0 f1 s0 final p0", "ped:separate c0 f1 s0 final p0",
        "car:separate c0 f1 s1 final p0", "ped:separate c0 f1 s1 final p0",
    };
    // Neither entity ever reports done, so the full course runs: six collision passes, the sixth
    // with the final flag, then two separation passes. The car comes first throughout because it
    // joined the list last.
    EXPECT_EQ(g_log, expected2);
    // Status 0 entities are damped by 0.707 ^ time step and moved once more.
    EXPECT_NEAR(car->moveSpeed.x, 0.707f, 1e-5f);
    // The step overrides do not move the car, so its x comes from the extra move alone: speed
    // 0.707 times time step 1.
    EXPECT_NEAR(car->GetPosition().x, 0.707f, 1e-5f);
    EXPECT_EQ(CInputDevices::currentSlot, 0);
    delete car;
    delete ped;
}

// A ped mounted on a vehicle is put back at its mount point after the vehicle moved.
TEST_F(WorldProcessTest, AMountedPedFollowsTheVehicleItIsMountedOn)
{
    auto* car = new CVehicleEntity;
    car->EnsureMatrix();
    car->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    auto* ped = new CPedEntity(4);
    ped->EnsureMatrix();
    ped->SetPosition(CVec3(0.0f, 1.0f, 2.0f));
    ASSERT_EQ(ped->MountOnEntityEx(car, 0, 0, 0.0f, 1.0f, 2.0f, 3.1415927f, 0.0f), car);
    ped->JoinMovingList();
    // Only the car is moved here. The ped keeps its old place until Process adds the mount offset
    // (0, 1, 2) to (10, -5, 1), giving (10, -4, 3).
    car->SetPosition(CVec3(10.0f, -5.0f, 1.0f));
    CWorldGrid::Process();
    EXPECT_NEAR(ped->GetPosition().x, 10.0f, 1e-4f);
    EXPECT_NEAR(ped->GetPosition().y, -4.0f, 1e-4f);
    EXPECT_NEAR(ped->GetPosition().z, 3.0f, 1e-4f);
    ped->DismountFromEntity();
    ped->LeaveMovingList();
    delete ped;
    delete car;
}

TEST_F(WorldProcessTest, MarkedEntitiesGoInTheControlPassAndRestingOnesLeaveTheList)
{
    LoggedPed* marked = Moving<LoggedPed>("marked");
    marked->m_flags |= 0x0800;
    LoggedVehicle* resting = Moving<LoggedVehicle>("resting");
    // The vehicle comes to rest during its own control step, so it is logged once and then leaves
    // the list without a collision step.
    resting->controlSets = ENTITY_FLAG_AT_REST;
    LoggedPed* player = Moving<LoggedPed>("player");
    player->m_flags |= 0x0800;
    // Makes this ped the player's, the one difference that saves it from being destroyed for flag
    // 0x0800.
    CPlayerRecord::ms_players[0].ped = player;
    CWorldGrid::Process();
    EXPECT_EQ(CEntityPools::ms_pedPool->CountInUse(), 1);   // the marked random ped was destroyed
    EXPECT_EQ(CountMoving(), 0);
    EXPECT_EQ(player->m_movingListNode, nullptr);           // the player's ped only leaves the lists
    const std::vector<std::string> expected = {"resting:control c0 f1 s1 p0"};
    // Neither marked ped appears: they are dealt with instead of taking their control step.
    EXPECT_EQ(g_log, expected);
    delete resting;
    // The record must let go of the ped before it is deleted, or it would hold a dangling pointer.
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete player;
}

TEST_F(WorldProcessTest, FallenPedsAreRescuedOrDestroyedOnTheirFrame)
{
    LoggedPed* random = Moving<LoggedPed>("random", -100.1f);
    // Exactly at the limit. Only heights below -100 count as fallen, so this ped stays where it
    // is.
    LoggedPed* edge = Moving<LoggedPed>("edge", -100.0f);
    LoggedPed* script = Moving<LoggedPed>("script", -150.0f);
    script->creatorKind = PED_CREATOR_MISSION;
    script->moveSpeed = CVec3(0, 0, -3);
    LoggedPed* player = Moving<LoggedPed>("player", -101.0f);
    player->pedType = 0;
    player->m_flags |= 0x20;

    // 61 modulo 8 is 5, and the ped check runs when the remainder is 1, as for 57 below. All four
    // peds therefore survive this frame.
    CFrameClock::frameCounter = 8 * 7 + 5;   // not the ped frame
    CWorldGrid::Process();
    EXPECT_EQ(CEntityPools::ms_pedPool->CountInUse(), 4);

    CFrameClock::frameCounter = 8 * 7 + 1;
    CWorldGrid::Process();
    EXPECT_EQ(CEntityPools::ms_pedPool->CountInUse(), 3);
    (void)random;
    EXPECT_EQ(edge->GetPosition().z, -100.0f);
    EXPECT_EQ(script->GetPosition().z, -95.0f);   // no road node: lifted to -95
    // The downward speed is cleared too, since the ped would otherwise go on falling from its new
    // height.
    EXPECT_EQ(script->moveSpeed.z, 0.0f);
    EXPECT_EQ(player->GetPosition().z, -95.0f);
    delete edge;
    delete script;
    delete player;
}

TEST_F(WorldProcessTest, AMountedPedFollowsTheVehicleItStandsOnAfterTheMove)
{
    LoggedVehicle* truck = Moving<LoggedVehicle>("truck");
    LoggedPed* gunner = Moving<LoggedPed>("gunner");
    ASSERT_EQ(gunner->MountOnEntityEx(truck, 0, 0, 0.0f, -1.0f, 1.5f, 3.0f, 0.0f), truck);
    // The offset (0, -1, 1.5) from the new position gives (10, 19, 1.5). Both entities are on the
    // moving list, and the gunner, who joined last, comes before the truck he depends on.
    truck->SetPosition(CVec3(10.0f, 20.0f, 0.0f));   // the truck drives on; the gunner has not moved yet
    CWorldGrid::Process();
    EXPECT_NEAR(gunner->GetPosition().x, 10.0f, 1e-3f);
    EXPECT_NEAR(gunner->GetPosition().y, 19.0f, 1e-3f);
    EXPECT_NEAR(gunner->GetPosition().z, 1.5f, 1e-3f);
    gunner->DismountFromEntity();
    delete gunner;
    delete truck;
}

TEST_F(WorldProcessTest, FallenVehiclesAreRescuedOrDeletedOnTheirFrame)
{
    // The creation source decides first: 1 and 3 are deleted, 2 is put back and 0 is left alone. A
    // player at the wheel turns deletion into rescue, and the physical flag turns rescue into
    // leaving the vehicle where it is.
    struct Case {
        uint8_t creationSource;
        uint32_t physicalFlags;
        bool playerDriver;
        int outcome;   // 0 deleted, 1 put back on the road, 2 left where it is
    } cases[] = {
        {1, 0, false, 0}, {3, 0, false, 0}, {2, 0, false, 1}, {2, 0x20000000u, false, 2}, {1, 0, true, 1}, {0, 0, false, 2},
    };
    CPedEntity driver;
    driver.pedType = 0;
    std::vector<LoggedVehicle*> cars;
    for (const Case& c : cases) {
        LoggedVehicle* v = Moving<LoggedVehicle>("car", -120.0f);
        v->GetPosition().x = 7.0f;
        v->creationSource = c.creationSource;
        v->m_physicalFlags = c.physicalFlags;
        CVehicleEntity::Track(v->driver, c.playerDriver ? &driver : nullptr);
        v->m_flags |= 0x20;
        cars.push_back(v);
    }
    CFrameClock::frameCounter = 8 * 3 + 5;
    CWorldGrid::Process();
    // Six vehicles less the two with outcome 0.
    EXPECT_EQ(CEntityPools::ms_vehiclePool->CountInUse(), 4);
    for (size_t i = 0; i < cars.size(); ++i) {
        // These vehicles are already destroyed, so their pointers in the vector must not be
        // followed.
        if (cases[i].outcome == 0)
            continue;
        // A rescued vehicle ends at height 0 and keeps its x of 7; one that is left alone stays at
        // -120.
        const float z = cases[i].outcome == 2 ? -120.0f : 0.0f;
        EXPECT_EQ(cars[i]->GetPosition().z, z) << i;
        EXPECT_EQ(cars[i]->GetPosition().x, 7.0f) << i;
        delete cars[i];
    }
}

TEST_F(WorldProcessTest, CutsceneOnlyModeStopsAfterTheEvents)
{
    LoggedPed* ped = Moving<LoggedPed>("ped");
    // Both bytes are set for this mode and reset below, because they are static and would carry
    // over into later tests.
    CWorldGrid::cutsceneOnlyUpdate = 1;
    CCutscenePlayer::cutsceneRunning = 1;
    CWorldGrid::Process();
    EXPECT_TRUE(g_log.empty());
    CWorldGrid::cutsceneOnlyUpdate = 0;
    CCutscenePlayer::cutsceneRunning = 0;
    delete ped;
}

} // namespace
