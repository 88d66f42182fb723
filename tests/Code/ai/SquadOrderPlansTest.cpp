/*
 * Tests how squad fight orders are stored, how they pick targets and which task templates they
 * write. Orders come from a fixed static pool; DistributeAttackers and PairSquads match peds by
 * distance; the fight orders then fill the squad's response table according to who carries a gun.
 * A squad gets its leader, followers and an Update before an order plans for it. The weapon
 * records are static, so a changed fire type has to be put back at the end of the test.
 */
#include <gtest/gtest.h>

#include "Code/ai/PedSquad.h"
#include "Code/ai/PedSquadOrder.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "testkit/TaskTestWorld.h"
#include "tests/Code/ai/TypedLeaf.h"

namespace {

using testkit::TaskTestWorld;

// Peds belong to the test world, while squads and orders sit in static tables that outlast it;
// TearDown clears both before the world member is destroyed.
class SquadOrderPlansTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(world.Ok()); }
    void TearDown() override
    {
        testkit::ResetPedSquads();
        CPedSquadOrder::ResetPool();
    }
    CPedEntity* PedAt(float x, float y, int32_t type = 7)
    {
        CPedEntity* ped = world.AddPed(type);
        ped->GetFullMatrix().position = CVec3(x, y, 0.0f);
        return ped;
    }
    TaskTestWorld world;
};

TEST_F(SquadOrderPlansTest, OrdersComeFromAPoolOfSixteenBlocks)
{
    CPedSquadOrder::ResetPool();
    CPedSquadOrder* orders[CPedSquadOrder::kBlocks] = {};
    for (int32_t i = 0; i < CPedSquadOrder::kBlocks; ++i) {
        orders[i] = new CPedSquadOrderFight(nullptr);
        ASSERT_NE(orders[i], nullptr) << i;
        EXPECT_EQ(CPedSquadOrder::BlockOf(orders[i]), i);
        EXPECT_EQ(CPedSquadOrder::blockFlags[i], 1) << "taken, generation 1";
    }
    EXPECT_EQ(new CPedSquadOrderFight(nullptr), nullptr) << "full";

    // A freed block lower than the scan's resume point is the next one handed out, one generation on.
    delete orders[12];
    // Block 12 is freed before block 5, yet 5 is reused first: the block number counts, not the
    // order of release. A flag holds the generation, with 0x80 set while the block is free, so
    // block 5 reads 1, gets 0x80 on delete and reads 2 when taken again.
    delete orders[5];
    CPedSquadOrder* again = new CPedSquadOrderStreetFight(nullptr);
    EXPECT_EQ(CPedSquadOrder::BlockOf(again), 5);
    EXPECT_EQ(CPedSquadOrder::blockFlags[5], 2);
    orders[5] = again;
    CPedSquadOrder* next = new CPedSquadOrderDriveByFight(nullptr);
    EXPECT_EQ(CPedSquadOrder::BlockOf(next), 12);
    orders[12] = next;
    for (CPedSquadOrder* o : orders)
        delete o;
    for (uint8_t f : CPedSquadOrder::blockFlags)
        EXPECT_NE(f & 0x80, 0);
}

TEST_F(SquadOrderPlansTest, AttackersAreSpreadOverTheTargetsNearestFirst)
{
    // Seven on three needs room 3, since room 2 would place only six. Attackers stand at x = 0 to
    // 6, targets at x = 0 to 2: with nearest pairs first, target 2 fills up with attackers 2, 3
    // and 4, and 5 and 6 move on to target 1.
    struct Row {
        const char* what;
        int32_t attackers;
        int32_t targets;
        int32_t most;   // the largest number of attackers on one target
    } rows[] = {
        {"three on one: room max(2, 3)", 3, 1, 3},
        {"seven on three: room 3 each", 7, 3, 3},
        {"two on three: room 2", 2, 3, 1},
        {"no targets", 3, 0, 0},
    };
    for (const Row& r : rows) {
        CPedSquadPedList a;
        CPedSquadPedList b;
        for (int32_t i = 0; i < r.attackers; ++i)
            a.Add(PedAt(static_cast<float>(i), 0.0f));
        for (int32_t i = 0; i < r.targets; ++i)
            b.Add(PedAt(static_cast<float>(i), 10.0f));
        int32_t assignment[CPedSquadPedList::kCapacity];
        DistributeAttackers(a, b, assignment);
        int32_t per[CPedSquadPedList::kCapacity] = {};
        for (int32_t i = 0; i < a.count; ++i) {
            if (r.targets == 0) {
                EXPECT_EQ(assignment[i], -1) << r.what;
                continue;
            }
            ASSERT_GE(assignment[i], 0) << r.what;
            ++per[assignment[i]];
        }
        int32_t most = 0;
        for (int32_t n : per)
            most = std::max(most, n);
        EXPECT_EQ(most, r.most) << r.what;
    }

    // Nearest pairs go first: each of two attackers takes the target right ahead of it.
    CPedSquadPedList a;
    CPedSquadPedList b;
    a.Add(PedAt(0.0f, 0.0f));
    a.Add(PedAt(20.0f, 0.0f));
    // The targets are listed in the opposite order, so pairing by index would give 0 and 1. By
    // distance, attacker 0 is 1 away from target 1 and about 20 from target 0.
    b.Add(PedAt(20.0f, 1.0f));
    b.Add(PedAt(0.0f, 1.0f));
    int32_t assignment[CPedSquadPedList::kCapacity];
    DistributeAttackers(a, b, assignment);
    EXPECT_EQ(assignment[0], 1);
    EXPECT_EQ(assignment[1], 0);
}

TEST_F(SquadOrderPlansTest, SquadsArePairedByDistanceWithTheLeaderAsFallback)
{
    const int32_t own = CPedSquad::Allocate();
    const int32_t other = CPedSquad::Allocate();
    CPedSquad& q = CPedSquad::squadTable[own];
    CPedSquad& s = CPedSquad::squadTable[other];
    CPedEntity* ownLeader = PedAt(0.0f, 0.0f);
    q.AppointLeader(ownLeader);
    CPedEntity* m0 = PedAt(10.0f, 0.0f);
    CPedEntity* m1 = PedAt(20.0f, 0.0f);
    q.Enlist(m0);
    q.Enlist(m1);
    CPedEntity* theirLeader = PedAt(100.0f, 0.0f, 8);
    s.AppointLeader(theirLeader);
    CPedEntity* o0 = PedAt(20.0f, 1.0f, 8);
    CPedEntity* o1 = PedAt(10.0f, 1.0f, 8);
    s.Enlist(o0);
    s.Enlist(o1);

    // Three own members, three living opponents: all paired by distance; the own leader, farthest, gets theirs.
    CPedEntity* targets[8];
    // The result is indexed by the own squad's slots. Slot 0 at x = 10 gets o1, 1 away, although
    // o1 sits in their slot 1; after both close pairs only the leaders, 100 apart, are left.
    PairSquads(&q, &s, targets);
    EXPECT_EQ(targets[0], o1);
    EXPECT_EQ(targets[1], o0);
    EXPECT_EQ(targets[CPedSquad::kLeaderSlot], theirLeader);

    // Their leader dead: two pairs, and the third member falls back to their first living follower.
    theirLeader->pedState = PED_DEAD;
    // Their squad gets no Update after the death, so the dead leader still holds its slot and
    // PairSquads itself has to pass over it.
    PairSquads(&q, &s, targets);
    EXPECT_EQ(targets[0], o1);
    EXPECT_EQ(targets[1], o0);
    // The fallback goes by slot, not by distance: o1 at x = 10 is nearer to the own leader than o0
    // at x = 20, but o0 comes first.
    EXPECT_EQ(targets[CPedSquad::kLeaderSlot], o0);
    for (int32_t i = 2; i < CPedSquad::kLeaderSlot; ++i)
        EXPECT_EQ(targets[i], nullptr) << "an empty slot gets nothing";
}

TEST_F(SquadOrderPlansTest, FightPlansByWeapons)
{
    constexpr int32_t kGun = 22;
    const int32_t savedFireType = CWeaponData::ms_records[kGun].fireType;
    CWeaponData::ms_records[kGun].fireType = WEAPON_FIRE_MELEE + 1;
    CPedSquad& q = CPedSquad::squadTable[CPedSquad::Allocate()];
    CPedEntity* leader = PedAt(0.0f, 0.0f);
    CPedEntity* brawler = PedAt(1.0f, 0.0f);
    CPedEntity* gunner = PedAt(2.0f, 0.0f);
    gunner->CurrentWeapon().weaponType = kGun;
    q.AppointLeader(leader);
    q.Enlist(brawler);
    q.Enlist(gunner);
    q.Update();
    CPedEntity* target = PedAt(5.0f, 0.0f, 9);
    auto type = [&](const CPedEntity* p) {
        const CTask* t = q.orders.TaskInTable(p, q.orders.responseTasks);
        return t ? t->GetTypeId() : -1;
    };

    // A street fight against a gun: melee members go to an armed mate (1034), the gunner attacks (a list).
    struct Row {
        int32_t targetWeapon;
        int32_t brawlerType;
    } rows[] = {{kGun, 1034}, {0, 244}};
    // The leader carries no gun either, so it gets the same task as the brawler. Against a target
    // with weapon 0 all three attack.
    for (const Row& r : rows) {
        target->CurrentWeapon().weaponType = static_cast<uint8_t>(r.targetWeapon);
        CPedSquadOrder* fight = new CPedSquadOrderStreetFight(target);
        EXPECT_EQ(fight->Update(&q.orders), fight) << "plans at the first update";
        EXPECT_EQ(type(brawler), r.brawlerType) << r.targetWeapon;
        EXPECT_EQ(type(leader), r.brawlerType) << r.targetWeapon;
        EXPECT_EQ(type(gunner), 244) << r.targetWeapon;
        EXPECT_FALSE(fight->IsFinished(&q.orders));
        delete fight;
    }

    // The attack plan leaves a gunner that is busy fighting alone and never orders the leader.
    target->CurrentWeapon().weaponType = kGun;
    // The street fights left templates behind; a leftover one for the leader would hide that the
    // attack plan gives it none.
    q.orders.ClearResponseTables();
    const TypedLeaf busy(1020);
    q.orders.SetResponseTasks(gunner, true, &busy, false, nullptr, -1);
    CPedSquadOrderAttackPlan plan(target, -1);
    plan.Assign(&q.orders);
    EXPECT_EQ(type(gunner), 1020);
    // Unlike the street fight, this plan sends the melee member to attack even though the target
    // holds a gun.
    EXPECT_EQ(type(brawler), 244);
    EXPECT_EQ(type(leader), -1);

    target->CurrentWeapon().weaponType = 0;
    gunner->CurrentWeapon().weaponType = 0;
    CWeaponData::ms_records[kGun].fireType = savedFireType;
}

} // namespace
