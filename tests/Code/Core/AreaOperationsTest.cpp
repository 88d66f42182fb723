#include <gtest/gtest.h>

#include "Code/Core/NameKey.h"
#include "Code/ai/EventThrownOffBike.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "WorldTestEntities.h"

namespace {

class AreaOperationsTest : public ::testing::Test, public WorldFixtureBase {
protected:
    CAtomicModelDef barrier;

    void SetUp() override
    {
        SetUpWorld();
        shape.AllocateData(0, 1, 0, 0, 0, false);
        shape.data->boxes[0].Set(CVec3(-1, -1, -1), CVec3(1, 1, 1), 0, 0, 0);
        barrier.SetCollision(&shape, false);
        barrier.nameKey = NameKeyUpperCase("bar_barrier12");
        CModelDefStore::ms_models[kModel + 1] = &barrier;
    }
    void TearDown() override
    {
        CModelDefStore::ms_models[kModel + 1] = nullptr;
        TearDownWorld();
    }
    template <class T>
    T* Add(float x, float y, float mass)
    {
        T* e = Place<T>(x, y);
        e->m_flags |= ENTITY_FLAG_USES_COLLISION;
        e->m_mass = mass;
        e->m_turnMass = mass;
        CWorldGrid::AddEntity(e);
        return e;
    }
};

} // namespace

TEST_F(AreaOperationsTest, BlastTreatsAVehicleOncePerCellLinkWithFalloffAndSourceShare)
{
    struct Case {
        const char* what;
        float x;            // vehicle position on the line y = 25; the blast is at (44, 25) with radius 10 and force 100
        bool isSource;
        float health;       // after 1100 x falloff of damage per link, from 3000 so that no blast wrecks it
        float pushX;        // P / mass per link, P = min(mass / 3000, 1) x force x falloff at the hit point
    } cases[] = {
        // Its footprint crosses x = 50, so two cells of the blast list it: pushed and damaged twice.
        {"spanning two cells", 50.0f, false, 3000.0f - 2.0f * 0.8f * 1100.0f, 2.0f * 50.0f / 1500.0f},
        {"the exploded vehicle gets a fifth of each push", 50.0f, true, 3000.0f - 2.0f * 0.8f * 1100.0f,
         2.0f * 10.0f / 1500.0f},
        {"within half the radius: full falloff", 48.0f, false, 3000.0f - 1100.0f, 50.0f / 1500.0f},
        {"exactly at the radius: untouched", 54.0f, false, 3000.0f, 0.0f},
    };
    for (const Case& c : cases) {
        CVehicleEntity* v = Add<CVehicleEntity>(c.x, 25.0f, 1500.0f);
        v->health = 3000.0f;
        CWorldGrid::BlastArea(CVec3(44, 25, 0), c.isSource ? v : nullptr, nullptr, false, 10.0f, 100.0f, 1.0f);
        EXPECT_FLOAT_EQ(v->health, c.health) << c.what;
        EXPECT_NEAR(v->moveSpeed.x, c.pushX, 1e-6f) << c.what;
        EXPECT_FLOAT_EQ(v->moveSpeed.y, 0.0f) << c.what;
        CWorldGrid::RemoveEntity(v);
        delete v;
    }
}

TEST_F(AreaOperationsTest, BlastHurtsPedsThrowsRidersOffAndWakesBarriers)
{
    // Each entity lies within one cell (row 60, column 60), so each is met once.
    CPedEntity* ped = Add<CPedEntity>(48, 25, 70.0f);  // within half the radius: full falloff
    CPedEntity* inCar = Add<CPedEntity>(46, 25, 70.0f);
    inCar->SetPedFlag(PED_FLAG_IN_VEHICLE, 1);
    CObjectEntity* resting = Add<CObjectEntity>(47, 28, 100.0f);
    resting->SetModelIndexOnly(kModel + 1);
    resting->m_flags |= ENTITY_FLAG_AT_REST;
    resting->LeaveMovingList();
    CObjectEntity* immune = Add<CObjectEntity>(45, 25, 100.0f);
    immune->m_physicalFlags |= PHYS_IMMUNE_TO_EXPLOSIONS;
    CVehicleEntity* bike = Add<CVehicleEntity>(44, 22, 200.0f);
    bike->vehicleKind = 10;
    CPedEntity* rider = Place<CPedEntity>(44, 22);
    rider->SetPedFlag(PED_FLAG_IN_VEHICLE, 1);
    CVehicleEntity::Track(bike->driver, rider);

    CWorldGrid::BlastArea(CVec3(44, 25, 0), nullptr, nullptr, false, 10.0f, 100.0f, 1.0f);

    // 250 of damage kills the ped; the hurt event carrying the result is queued.
    const auto* hurt = static_cast<const CEventHurt*>(ped->mind->eventQueue.FindByType(9));
    ASSERT_NE(hurt, nullptr);
    EXPECT_EQ(hurt->weaponType, 51);
    EXPECT_EQ(hurt->result.killed, 1);
    EXPECT_FLOAT_EQ(ped->health, 0.0f);
    EXPECT_GT(ped->moveSpeed.x, 0.0f);
    EXPECT_EQ(inCar->mind->eventQueue.FindByType(9), nullptr);
    EXPECT_FLOAT_EQ(inCar->health, 100.0f);
    // The rider is thrown off the bike by the explosion and takes its damage.
    const auto* thrown = static_cast<const CEventThrownOffBike*>(rider->mind->eventQueue.FindByType(8));
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(thrown->cause, 51);
    EXPECT_LT(rider->health, 100.0f);
    // The resting barrier wakes whatever its uproot threshold and is then pushed.
    EXPECT_FALSE(resting->m_flags & ENTITY_FLAG_AT_REST);
    EXPECT_NE(resting->m_movingListNode, nullptr);
    EXPECT_GT(resting->moveSpeed.x, 0.0f);
    EXPECT_LT(resting->health, 1000.0f);   // the blast damaged it (break kind 0: the weapon is not kept)
    EXPECT_EQ(immune->moveSpeed.x, 0.0f);
    CVehicleEntity::Track(bike->driver, static_cast<CPedEntity*>(nullptr));
    delete rider;
}

TEST_F(AreaOperationsTest, AreaOperationsReachEntitiesLinkedBeyondTheWorldEdge)
{
    // Past x = 3000 a vehicle is linked into repeat column 120 & 15 = 8; the blast must look there, not at 119 & 15.
    CVehicleEntity* v = Add<CVehicleEntity>(3010.0f, 25.0f, 1500.0f);
    CWorldGrid::BlastArea(CVec3(3010, 25, 0), nullptr, nullptr, false, 5.0f, 100.0f, 1.0f);
    EXPECT_LT(v->health, 1000.0f);
    CWorldGrid::RemoveEntity(v);
    delete v;
}

TEST_F(AreaOperationsTest, ClearPedsKeepsPlayersAndKeepers)
{
    CPedEntity* random = Add<CPedEntity>(10, 0, 70.0f);
    CPedEntity* keeper = Add<CPedEntity>(11, 0, 70.0f);
    keeper->creatorKind = PED_CREATOR_MISSION;
    CPedEntity* player = Add<CPedEntity>(12, 0, 70.0f);
    player->pedType = 0;
    CPedEntity* outside = Add<CPedEntity>(40, 0, 70.0f);
    const int32_t before = CEntityPools::ms_pedPool->CountInUse();
    CWorldGrid::ClearPedsInBox(CVec3(0, -5, -5), CVec3(20, 5, 5));
    EXPECT_EQ(CEntityPools::ms_pedPool->CountInUse(), before - 1);
    EXPECT_EQ(CEntityPools::PedAt(CEntityPools::ms_pedPool->IndexOf(random)), nullptr);
    (void)keeper, (void)player, (void)outside;
}

// Peds chasing the player inside the rectangle are told to hold still; others are left alone.
TEST_F(AreaOperationsTest, HoldingBackStopsThePedsThatAttackThePlayer)
{
    CPedEntity* player = Add<CPedEntity>(0, 0, 70.0f);
    player->pedType = 0;
    CPlayerRecord::ms_players[0].ped = player;
    CPlayerRecord::currentPlayer = 0;
    CPedEntity* bystander = Add<CPedEntity>(5, 0, 70.0f);
    CPedEntity* attacker = Add<CPedEntity>(6, 0, 70.0f);
    CPedEntity* brawler = Add<CPedEntity>(7, 0, 70.0f);
    attacker->mind->taskManager.AssignPrimary(new CTaskComplexAttackPed(player, -1, 0, 0, 0, 0), 3);
    brawler->mind->taskManager.AssignPrimary(new CTaskComplexAttackPed(bystander, -1, 0, 0, 0, 0), 3);
    ASSERT_EQ(attacker->TaskTarget(1000), player);
    ASSERT_EQ(brawler->TaskTarget(1000), bystander);
    CWorldGrid::HoldBackAtRectangle(-20.0f, -20.0f, 20.0f, 20.0f);
    const auto* order = static_cast<const CEventScriptOrder*>(attacker->mind->eventQueue.FindByType(32));
    ASSERT_NE(order, nullptr);
    ASSERT_NE(order->task, nullptr);
    EXPECT_EQ(order->task->GetTypeId(), 203);
    EXPECT_EQ(order->orderMode, 3);
    const auto* hold = static_cast<const CTaskSimpleHoldStill*>(order->task);
    EXPECT_EQ(hold->endless, 1) << "held until something else is ordered";
    EXPECT_FLOAT_EQ(hold->blendDelta, 8.0f);
    EXPECT_EQ(brawler->mind->eventQueue.FindByType(32), nullptr);
    EXPECT_EQ(bystander->mind->eventQueue.FindByType(32), nullptr);
    CPlayerRecord::ms_players[0].ped = nullptr;
}
