/*
 * Pins down how a ped entity is built, changed and torn down, by creating real peds in real entity
 * pools and reading back their flags, counters, tasks and references. Every test shares global
 * tables (pools, player records, squads, spawn counters, statistics, cheat flags), so the fixture
 * resets those before each test and empties the pools afterwards. Where a result depends on
 * chance, the test seeds the generator, takes the same draws itself, then seeds again and lets the
 * ped take them. Many tests run a table of cases, with one fresh ped per case so that nothing
 * carries over.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "Code/Core/EntityPools.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/ai/CoverPoints.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/hud/RadarMap.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PedStats.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/script/ScriptBrains.h"
#include "Code/ai/PedMind.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/Task.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"

namespace {

// The one is 64 bits wide because the flag words are: Bit(57) on a plain int would shift past its
// width. n must lie in 0 to 63.
constexpr uint64_t Bit(int n) { return 1ull << n; }

class PedEntityTest : public ::testing::Test {
protected:
    // The pools come first, since any ped, task or mind made later takes its place from them. The
    // counters are zeroed so that tests can compare exact values.
    void SetUp() override
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CCheatCodes::Reset();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CPlayerRecord::currentPlayer = 0;
        testkit::ResetPedSquads();
        CPedSpawner::civilianMen = CPedSpawner::civilianWomen = CPedSpawner::police = 0;
        CPedSpawner::emergency = CPedSpawner::dealers = CPedSpawner::scriptCount = 0;
        for (int32_t& g : CPedSpawner::gangCounts)
            g = 0;
        // Zeroed records would leave value2 at 0. A ped takes its turnRate from value2 in
        // SetModel, and 15 is also the rate the construction test expects of a new ped.
        for (CPedStats& s : CPedStats::ms_stats) {
            std::memset(&s, 0, sizeof s);
            s.value2 = 15.0f;
        }
        // A fixed seed makes the constructor's random draws the same on every run. Tests that care
        // about a particular draw seed again themselves.
        GameRandomSeed(1);
    }
    void TearDown() override
    {
        // The hostile-peds cheat two tests switch on would turn the peds of later tests on the player.
        CCheatCodes::Reset();
        // The records hold plain pointers to peds, so they are cleared before the pools those peds
        // live in are destroyed.
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        // The store points at the fixture's own model member, which dies with the fixture.
        // Clearing the entry keeps the next test from finding a dangling pointer.
        CModelDefStore::ms_models[kModel] = nullptr;
        testkit::ResetPedSquads();   // the squads let go of their members while the pools still hold them
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }
    static int32_t TasksInUse() { return CEntityPools::ms_taskPool->CountInUse(); }
    // Gives -1 for an empty task slot, so one comparison covers both a wrong task and a missing
    // one.
    static int32_t TypeIn(const CTask* t) { return t ? t->GetTypeId() : -1; }

    static constexpr int32_t kModel = 120;
    // Each test gets a new one, so its pedStats and animGroup can be changed freely. SetModel
    // finds it only after a test has put it into the store at kModel.
    CPedModelDef model;
};

TEST_F(PedEntityTest, ConstructionDefaults)
{
    // Flag 17 takes the draw after the entity's random seed: replay both to know the answer for each seed.
    std::set<bool> seen;
    // Goes on until both outcomes of flag 17 have been met. The loop has no upper limit on seeds:
    // it ends because about one draw in four sets the flag.
    for (uint32_t seed = 1; seen.size() < 2; ++seed) {
        GameRandomSeed(seed);
        GameRandom();
        // True when the two low bits of the second draw are both zero: a draw of 8 sets the flag,
        // a draw of 9 does not.
        const bool bit17 = (GameRandom() & 3) == 0;
        GameRandomSeed(seed);
        CPedEntity* ped = new CPedEntity(4);
        ASSERT_NE(ped, nullptr);
        seen.insert(bit17);
        // Compares the whole 64-bit word, so a new default flag fails here just as a missing one
        // does. Anyone adding a default must extend this list.
        EXPECT_EQ(ped->pedFlags[0], Bit(13) | Bit(31) | Bit(52) | Bit(57) | Bit(58) | (bit17 ? Bit(17) : 0));
        // Bit 2 is the population's mark that the ped is counted.
        EXPECT_EQ(ped->pedFlags[1], Bit(2) | Bit(26) | Bit(44) | Bit(49));
        delete ped;
    }

    CPedEntity* ped = new CPedEntity(4);
    EXPECT_EQ(ped->GetType(), ENTITY_TYPE_PED);
    EXPECT_EQ(ped->m_physicalFlags & (PHYS_NO_TURN_RESPONSE | PHYS_KEEP_TOUCHED_LIST),
              PHYS_NO_TURN_RESPONSE | PHYS_KEEP_TOUCHED_LIST);
    EXPECT_FLOAT_EQ(ped->m_mass, 70.0f);
    EXPECT_FLOAT_EQ(ped->m_turnMass, 100.0f);
    EXPECT_FLOAT_EQ(ped->m_airResistance, 0.0057142857f);
    EXPECT_FLOAT_EQ(ped->m_elasticity, 0.05f);
    EXPECT_FLOAT_EQ(ped->health, 100.0f);
    EXPECT_FLOAT_EQ(ped->maxHealth, 100.0f);
    EXPECT_FLOAT_EQ(ped->armour, 0.0f);
    EXPECT_EQ(ped->pedState, PED_IDLE);
    EXPECT_EQ(ped->requestedMoveState, 1);
    EXPECT_EQ(ped->creatorKind, PED_CREATOR_RANDOM);
    EXPECT_FLOAT_EQ(ped->ceilingHeight, 99999.99f);
    EXPECT_FLOAT_EQ(ped->turnRate, 15.0f);
    EXPECT_FLOAT_EQ(ped->turnFactor, 0.1f);
    EXPECT_FLOAT_EQ(ped->groundNormal.z, 1.0f);
    EXPECT_EQ(ped->accuracy, 40);
    EXPECT_EQ(ped->precision, 60);
    EXPECT_EQ(ped->weaponSkill, 1);
    EXPECT_EQ(ped->fightStyle, 4);
    EXPECT_EQ(ped->brain, -1);
    EXPECT_EQ(ped->stowedWeaponType, 55);
    EXPECT_EQ(ped->pendingWeaponType, 55);
    EXPECT_EQ(ped->currentSlot, 0);
    EXPECT_EQ(ped->weapons[0].weaponType, 0u);
    EXPECT_EQ(ped->removedBodyPart, 255);
    EXPECT_EQ(ped->lastDamageWeaponType, 255);
    EXPECT_EQ(ped->attachedWeaponModel, -1);
    EXPECT_TRUE(ped->soundEmitter.enabled);
    EXPECT_EQ(ped->soundEmitter.ped, ped);
    EXPECT_TRUE(ped->weaponSoundEmitter.enabled);
    EXPECT_EQ(ped->weaponSoundEmitter.owner, ped);
    // The base ped leaves the voice emitter unbound, unlike the two sound emitters above, which
    // already point back at the ped.
    EXPECT_FALSE(ped->voiceEmitter.active) << "the concrete class binds the voice";
    EXPECT_EQ(ped->voiceEmitter.ped, nullptr);
    EXPECT_EQ(ped->bodyPose.ped, ped);
    delete ped;
}

TEST_F(PedEntityTest, EachTypeGetsItsTasksAndIsCountedUntilDestroyed)
{
    struct Case {
        int32_t type;
        int32_t* counter;   // null: marked, not counted
        bool face;
    };
    const Case cases[] = {
        {0, nullptr, false},
        {1, nullptr, false},
        {2, nullptr, true},
        {4, &CPedSpawner::civilianMen, true},
        {20, &CPedSpawner::civilianMen, true},
        {5, &CPedSpawner::civilianWomen, true},
        {22, &CPedSpawner::civilianWomen, true},
        {6, &CPedSpawner::police, true},
        {9, &CPedSpawner::gangCounts[2], true},
        {17, &CPedSpawner::dealers, true},
        {19, &CPedSpawner::emergency, true},
        {23, nullptr, true},
    };
    for (const Case& c : cases) {
        // Measured afresh for each case because several types share a counter: 4 and 20 both count
        // as civilianMen, 5 and 22 as civilianWomen.
        const int32_t before = c.counter ? *c.counter : 0;
        CPedEntity* ped = new CPedEntity(c.type);
        ASSERT_NE(ped->mind, nullptr);
        // Primary slot 4 is where a new ped's standing task sits, type 203, the hold-still task.
        // The assertion stops the test if the slot is empty or holds another type.
        const CTask* hold = ped->mind->taskManager.GetPrimary(4);
        ASSERT_EQ(TypeIn(hold), 203) << c.type;
        // Secondary slot 3 holds task 305 for each type in the table except 0 and 1.
        EXPECT_EQ(TypeIn(ped->mind->taskManager.GetSecondary(3)), c.face ? 305 : -1) << c.type;
        EXPECT_TRUE(ped->HasPedFlag(PED_FLAG2_POPULATION_COUNTED)) << c.type;
        if (c.counter) {
            EXPECT_EQ(*c.counter, before + 1) << c.type;
        }
        delete ped;
        if (c.counter) {
            EXPECT_EQ(*c.counter, before) << c.type;
        }
        // Deleting the ped must give back its mind and, through it, both tasks. A leak of one task
        // per ped would show up on the first case.
        EXPECT_EQ(TasksInUse(), 0) << c.type;
        EXPECT_EQ(CEntityPools::ms_pedMindPool->CountInUse(), 0) << c.type;
    }
}

TEST_F(PedEntityTest, DestructionReleasesWhatThePedHeld)
{
    CPedEntity* ped = new CPedEntity(4);
    CVehicleEntity* car = new CVehicleEntity;
    CPedEntity* other = new CPedEntity(4);
    ped->SetVehicle(car);
    // TrackPointer records the address of the field with the entity it points at, so the field and
    // the address passed must be the same one. The counts checked below are the number of such
    // records.
    ped->target = other->TrackPointer(&ped->target);
    ped->lookEntity = car->TrackPointer(&ped->lookEntity);
    // The fire and the cover place are locals, so the ped only refers to them. Destruction has to
    // let go of them without freeing them.
    CFireInstance fire;
    fire.fireFlags = CFireInstance::FIRE_ACTIVE;
    ped->fire = &fire;
    CCoverPlace cover;
    cover.user2 = ped;
    ped->coverPoint = &cover;
    ped->brain = 3;
    ped->SetPedFlag(PED_FLAG2_BRAIN_RUNNING, true);
    // This flag ties the ped to scriptCount: with the count set to 4 by hand, deleting the flagged
    // ped must bring it to 3.
    ped->SetPedFlag(PED_FLAG_POPULATION_EXTRA, true);
    CPedSpawner::scriptCount = 4;
    ped->weapons[3] = CWeaponInstance(24, 50);
    ped->currentSlot = 3;
    // Taken while the ped is alive, because the blip is attached by handle and not by pointer.
    const int32_t handle = CEntityPools::PedHandle(ped);
    CRadarMap::Init();
    const int32_t blip = CRadarMap::AddBlipForEntity(BLIP_PED, handle, 0, 3, "T");
    CScriptBrains::Init();
    TrackRef(CScriptBrains::running[5].entity, static_cast<CWorldEntity*>(ped));
    CScriptBrains::running[5].brain = 3;
    // The car is referred to twice, by SetVehicle and by lookEntity, and the other ped once, by
    // target. Checking this first proves that the zeros after the delete mean something.
    ASSERT_EQ(car->CountTrackedPointers(), 2);
    ASSERT_EQ(other->CountTrackedPointers(), 1);

    delete ped;
    EXPECT_EQ(CScriptBrains::running[5].brain, -1) << "the ped leaves the brain list";
    EXPECT_EQ(CRadarMap::GetBlipIndex(blip), -1) << "the ped's blip went with it";
    EXPECT_FALSE(fire.IsActive()) << "its fire is put out";
    EXPECT_EQ(cover.user2, nullptr);
    EXPECT_EQ(CPedSpawner::scriptCount, 3);
    EXPECT_EQ(car->CountTrackedPointers(), 0);
    EXPECT_EQ(other->CountTrackedPointers(), 0) << "no reference into the freed slot is left behind";
    EXPECT_EQ(CEntityPools::ms_pedMindPool->CountInUse(), 1) << "only the other ped's mind";
    delete other;
    delete car;
    EXPECT_EQ(TasksInUse(), 0);
}

TEST_F(PedEntityTest, FullPoolsLeaveThePedWithoutTasksOrMind)
{
    // Takes tasks until the pool has none left and operator new returns null. The blocks are not
    // given back one by one: TearDown destroys the whole pool.
    while (CTask::operator new(sizeof(CTask))) {
    }
    CPedEntity* ped = new CPedEntity(4);
    // Minds come from a pool of their own, so the ped still has one here, with both default task
    // slots empty.
    ASSERT_NE(ped->mind, nullptr);
    EXPECT_EQ(ped->mind->taskManager.GetPrimary(4), nullptr);
    EXPECT_EQ(ped->mind->taskManager.GetSecondary(3), nullptr);
    delete ped;

    // Now the mind pool is drained as well, with the task pool still full, so the next ped is
    // built without a mind.
    while (CEntityPools::ms_pedMindPool->Allocate()) {
    }
    // With the hostile cheat on, construction, SetCreatorKind, ChangeState and destruction are run
    // on a ped whose mind is null. Beyond the null check, the test passes by getting through them.
    CCheatCodes::flags[22] = 1;
    ped = new CPedEntity(4);
    EXPECT_EQ(ped->mind, nullptr);
    ped->SetCreatorKind(PED_CREATOR_MISSION);
    ped->ChangeState(PED_DEAD);
    delete ped;
}

TEST_F(PedEntityTest, AHoldStillOrderIsAnEndlessHoldStillByScriptOrder)
{
    CPedEntity ped(4);
    ASSERT_NE(ped.mind, nullptr);
    ped.GiveHoldStillOrder();
    // Looks the event up by type 32, which is what makes the cast to CEventScriptOrder valid. A
    // missing event stays null through the cast and is caught by the next assertion.
    const auto* order = static_cast<const CEventScriptOrder*>(ped.mind->eventQueue.FindByType(32));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->orderMode, 3);
    ASSERT_NE(order->task, nullptr);
    // Must stay an assertion: the cast below is only valid for a task of type 203.
    ASSERT_EQ(order->task->GetTypeId(), 203);
    const auto* hold = static_cast<const CTaskSimpleHoldStill*>(order->task);
    EXPECT_EQ(hold->endless, 1);
    EXPECT_FLOAT_EQ(hold->blendDelta, 8.0f);
}

TEST_F(PedEntityTest, StateNames)
{
    EXPECT_STREQ(CPedEntity::StateName(0), "PED_NONE");
    EXPECT_STREQ(CPedEntity::StateName(25), "PED_SEEK_BOAT_POSITION:");
    EXPECT_STREQ(CPedEntity::StateName(54), "PED_DIE");
    EXPECT_STREQ(CPedEntity::StateName(64), "PED_DEPLOY_STINGER");
    // 64 is the last named state, so 65 and -1 test the first value beyond each end of the table.
    // Both must give the fallback text and not read outside it.
    EXPECT_STREQ(CPedEntity::StateName(65), "UNKNOWN STATE");
    EXPECT_STREQ(CPedEntity::StateName(-1), "UNKNOWN STATE");
}

TEST_F(PedEntityTest, StatePredicates)
{
    const std::set<int32_t> notLiving{54, 55};
    const std::set<int32_t> uninterruptible{54, 55, 57, 59, 60, 63};
    const std::set<int32_t> actionable{0, 1, 8, 9, 16, 17, 22, 36, 41};
    const std::set<int32_t> untargetable{54, 55, 63};
    CPedEntity ped(4);
    // Runs two past the last named state, 64, to show how the predicates treat unknown values: 65
    // and 66 count as living, interruptible and targetable, but not as actionable or on foot.
    for (int32_t state = 0; state <= 66; ++state) {
        ped.pedState = state;
        EXPECT_EQ(ped.IsLiving(), !notLiving.count(state)) << state;
        EXPECT_EQ(ped.CanBeInterrupted(), !uninterruptible.count(state)) << state;
        EXPECT_EQ(ped.IsInActionableState(), actionable.count(state) == 1) << state;
        EXPECT_EQ(ped.IsTargetable(), !untargetable.count(state)) << state;
        // On foot is a plain threshold: 46 passes, 47 does not.
        EXPECT_EQ(ped.IsOnFootState(), state < 47) << state;
    }
    // Idle is targetable by state, so in the loop below the flag alone decides. Each flag is
    // cleared again so that the second is tested without the first.
    ped.pedState = PED_IDLE;
    for (int32_t flag : {PED_FLAG_UNTARGETABLE_A, PED_FLAG_UNTARGETABLE_B}) {
        ped.SetPedFlag(flag, true);
        EXPECT_FALSE(ped.IsTargetable()) << flag;
        ped.SetPedFlag(flag, false);
    }
}

TEST_F(PedEntityTest, DisposabilityByCreatorVehicleAndSquad)
{
    CPedEntity* player = new CPedEntity(0);
    CPlayerRecord::ms_players[0].ped = player;
    // Squad 2 is set up by hand with the player as leader. Slot 0 is then filled or emptied per
    // case to put the ped in or out of the player's squad.
    CPedSquad::squadInUse[2] = 1;
    CPedSquad::squadTable[2].members.slots[CPedSquad::kLeaderSlot] = player;
    struct Case {
        const char* what;
        uint8_t kind;
        bool inVehicle, inSquad, disposable, unowned;
    };
    // IsUnowned follows the creator kind alone: only kind 1 passes. IsDisposable asks for more:
    // kind 1, not in a vehicle and not in the player's squad, so a random ped in a car is unowned
    // yet not disposable.
    const Case cases[] = {
        {"random", 1, false, false, true, true},
        {"mission", 2, false, false, false, false},
        {"owned", 3, false, false, false, false},
        {"random in a car", 1, true, false, false, true},
        {"random in the player's squad", 1, false, true, false, true},
        {"mission in a car", 2, true, false, false, false},
    };
    for (const Case& c : cases) {
        CPedEntity* ped = new CPedEntity(4);
        ped->creatorKind = c.kind;
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, c.inVehicle);
        CPedSquad::squadTable[2].members.slots[0] = c.inSquad ? ped : nullptr;
        EXPECT_EQ(ped->IsDisposable(), c.disposable) << c.what;
        EXPECT_EQ(ped->IsUnowned(), c.unowned) << c.what;
        CPedSquad::squadTable[2].members.slots[0] = nullptr;   // set by hand, so not tracked
        delete ped;
    }
    // The leader slot and the player record were written by hand as well, so they are emptied
    // before the player is deleted.
    CPedSquad::squadTable[2].members.slots[CPedSquad::kLeaderSlot] = nullptr;
    CPedSquad::squadInUse[2] = 0;
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete player;
}

TEST_F(PedEntityTest, DecisionTableAndPerceptionByTypeAndKind)
{
    CPedStats::ms_stats[CPedStats::kUnknownIndex].byte5 = 0xfe;   // a signed byte: -2
    CPedStats::ms_stats[30].byte5 = 7;
    model.pedStats = 30;
    struct Case {
        int32_t type;
        uint8_t kind;
        bool withStats;
        int32_t table;
        float range;
        int32_t informCount;
    };
    // The range depends on the kind: 30 for mission peds, 15 for the others. The table comes from
    // the ped's statistics, or from the unknown record when it has none, except that the type 7
    // mission ped gets -1 and informs nobody.
    const Case cases[] = {
        {0, PED_CREATOR_RANDOM, false, -2, 15.0f, 5},
        {1, PED_CREATOR_MISSION, false, -2, 30.0f, 5},
        {7, PED_CREATOR_MISSION, false, -1, 30.0f, 0},
        {4, PED_CREATOR_RANDOM, true, 7, 15.0f, 15},   // table 7 informs 15 friends
        {4, PED_CREATOR_OWNED, true, 7, 15.0f, 15},
        {4, PED_CREATOR_RANDOM, false, -2, 15.0f, 5},
    };
    for (const Case& c : cases) {
        CPedEntity ped(c.type);
        ped.pedStats = c.withStats ? &CPedStats::ms_stats[30] : nullptr;
        // A starting value unlike 0 and 15, so the result shows whether the table changed it:
        // tables 7 and -1 do, while -2 leaves the 5 in place.
        ped.mind->informCount = 5;
        ped.mind->informRadius = 10.0f;
        ped.SetCreatorKind(c.kind);
        EXPECT_EQ(ped.mind->decisionTable, c.table) << c.type << " " << int(c.kind);
        // Applying the table a second time must return the same one, with the mind's values below
        // unchanged by the repeat.
        EXPECT_EQ(ped.ReapplyDecisionTable(), c.table);
        EXPECT_FLOAT_EQ(ped.mind->perceptionRange, c.range);
        EXPECT_FLOAT_EQ(ped.mind->sightRange, c.range);
        EXPECT_EQ(ped.mind->informCount, c.informCount);
        EXPECT_EQ(ped.creatorKind, c.kind);
    }
}

TEST_F(PedEntityTest, SetModelTakesStatisticsAnimGroupAndMoney)
{
    CPedStats::ms_stats[30].value2 = 7.5f;
    CPedStats::ms_stats[30].byte5 = 3;
    model.pedStats = 30;
    model.animGroup = 54;
    CModelDefStore::ms_models[kModel] = &model;

    // Money is the first draw % 25, made 400 when the second draw's roll of 100 is 2 or less.
    std::set<bool> seen;
    for (uint32_t seed = 1; seen.size() < 2 && seed < 5000; ++seed) {
        GameRandomSeed(seed);
        const int32_t first = GameRandom();
        // Scales the low 16 bits to 0 to 99. A draw with 1966 there gives 2.9998, cut to 2, so the
        // ped is rich; 1967 gives 3.001, cut to 3, so it is not. The arithmetic is in float to
        // match the result at such borders.
        const bool rich = static_cast<int32_t>(static_cast<float>(GameRandom() & 0xffff) / 65536.0f * 100.0f) <= 2;
        if (seen.count(rich))
            continue;
        seen.insert(rich);
        // Built before the generator is seeded again, because the constructor takes draws of its
        // own and would shift the two that SetModel uses.
        CPedEntity ped(4);
        // Set before SetModel, which reads the state to choose the sitting pose. The idle ped at
        // the end of the test shows the same bit clear.
        ped.pedState = PED_DRIVING;
        GameRandomSeed(seed);
        ped.SetModel(kModel);
        EXPECT_EQ(ped.m_modelIndex, kModel);
        EXPECT_EQ(ped.pedStats, &CPedStats::ms_stats[30]);
        EXPECT_FLOAT_EQ(ped.turnRate, 7.5f);
        EXPECT_EQ(ped.mind->decisionTable, 3);
        EXPECT_EQ(ped.animGroup, 54);
        EXPECT_EQ(ped.money, rich ? 400 : first % 25) << seed;
        EXPECT_EQ(ped.bodyPose.state & 0x2u, 0x2u) << "a driving ped sits";
    }
    // The search stops at seed 5000, so this makes sure that both the rich and the ordinary case
    // really ran.
    EXPECT_EQ(seen.size(), 2u);

    model.pedStats = 999;   // out of the table: the unknown record
    CPedEntity ped(4);
    ped.SetModel(kModel);
    EXPECT_EQ(ped.pedStats, &CPedStats::ms_stats[CPedStats::kUnknownIndex]);
    EXPECT_EQ(ped.bodyPose.state & 0x2u, 0u);
}

TEST_F(PedEntityTest, DyingStatesReleaseCoverAndBlips)
{
    // Idle and arrested are the controls: they change the state but must keep the cover place and
    // the blip.
    for (int32_t state : {PED_IDLE, PED_DIE, PED_DEAD, PED_ARRESTED}) {
        CPedEntity* ped = new CPedEntity(4);
        // Declared inside the loop so that it outlives the ped, which still points at it when
        // deleted in the idle and arrested rounds.
        CCoverPlace cover;
        cover.user1 = ped;
        ped->coverPoint = &cover;
        ped->SetPedFlag(PED_FLAG2_HAS_BLIPS, true);
        CRadarMap::Init();
        const int32_t blip = CRadarMap::AddBlipForEntity(BLIP_PED, CEntityPools::PedHandle(ped), 0, 3, "T");
        ped->ChangeState(state);
        const bool dying = state == PED_DIE || state == PED_DEAD;
        EXPECT_EQ(ped->pedState, state);
        EXPECT_EQ(ped->coverPoint == nullptr, dying) << state;
        EXPECT_EQ(cover.user1 == nullptr, dying) << state;
        EXPECT_EQ(CRadarMap::GetBlipIndex(blip) == -1, dying) << state;
        // Takes away the blip that the idle and arrested rounds left. In the dying rounds the
        // handle already resolves to -1.
        CRadarMap::RemoveBlip(blip);
        EXPECT_EQ(ped->requestedMoveState, 1) << "no other change";
        delete ped;
    }
}

TEST_F(PedEntityTest, ResetStateForDeath)
{
    struct Case {
        int32_t flag;   // -1 none
        int32_t state;
        bool acts;
    };
    // With no flag, idle and dead peds are reset while dying and arrested ones are left alone.
    // With flag 9 or 10 set, only the dead cases are reset: flag 9 stops the idle ped that would
    // otherwise act.
    const Case cases[] = {
        {-1, PED_IDLE, true},   {-1, PED_DEAD, true},   {-1, PED_DIE, false},  {-1, PED_ARRESTED, false},
        {9, PED_DEAD, true},    {9, PED_IDLE, false},   {10, PED_DIE, false},  {10, PED_DEAD, true},
    };
    // Shared by the rounds, so a reference left behind in one would spoil the count of zero in the
    // next.
    CPedEntity killer(4);
    for (const Case& c : cases) {
        CPedEntity ped(4);
        if (c.flag >= 0)
            ped.SetPedFlag(c.flag, true);
        ped.pedState = c.state;
        // The move state and the three flags start opposite to what a reset leaves, so each check
        // can tell a reset from a call that did nothing.
        ped.requestedMoveState = 6;
        ped.SetPedFlag(PED_FLAG_DEATH_CLEARED_A, true);
        ped.SetPedFlag(PED_FLAG_DEATH_CLEARED_B, true);
        ped.SetPedFlag(PED_FLAG_DRAWN_IN_VEHICLE, false);
        ped.m_damageEntity = killer.TrackPointer(&ped.m_damageEntity);
        ped.ResetStateForDeath();
        const std::string what = std::to_string(c.flag) + " " + std::to_string(c.state);
        EXPECT_EQ(ped.pedState, c.acts ? PED_NONE : c.state) << what;
        EXPECT_EQ(ped.requestedMoveState, c.acts ? 0 : 6) << what;
        EXPECT_EQ(ped.HasPedFlag(PED_FLAG_DEATH_CLEARED_A), !c.acts) << what;
        EXPECT_EQ(ped.HasPedFlag(PED_FLAG_DEATH_CLEARED_B), !c.acts) << what;
        EXPECT_EQ(ped.HasPedFlag(PED_FLAG_DRAWN_IN_VEHICLE), c.acts) << what;
        EXPECT_EQ(ped.m_damageEntity == nullptr, c.acts) << what;
        // When nothing was reset, the killer still holds the address of this ped's field. It is
        // dropped by hand before the ped goes out of scope, and the count below then expects zero
        // either way.
        if (!c.acts)
            killer.UntrackPointer(&ped.m_damageEntity);
        EXPECT_EQ(killer.CountTrackedPointers(), 0) << what;
    }
}

TEST_F(PedEntityTest, HostileCheatTurnsNewPedsOnThePlayer)
{
    CPedEntity* player = new CPedEntity(0);
    // The new peds need a player to turn on, so the record is filled before the loop creates them.
    CPlayerRecord::ms_players[0].ped = player;
    CCheatCodes::flags[22] = 1;
    for (int32_t type : {0, 1, 2, 6}) {
        CPedEntity ped(type);
        // Types 0 and 1 are left out of the cheat. For 2 and 6 the relation word and the queued
        // event of type 36 must appear together.
        const bool turned = type >= 2;
        EXPECT_EQ(ped.relationWords[4], turned ? 1u : 0u) << type;
        EXPECT_EQ(ped.mind->eventQueue.FindByType(36) != nullptr, turned) << type;
    }
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete player;
}

} // namespace

namespace {

TEST_F(PedEntityTest, TaskTargetsAreTheTargetsOfTheCurrentTasks)
{
    CPedEntity* ped = new CPedEntity(4);
    CPedEntity* victim = new CPedEntity(4);
    ASSERT_NE(ped->mind, nullptr);
    EXPECT_EQ(ped->TaskTarget(1000), nullptr);
    // The manager takes over the new task, which is placed in primary slot 3. TaskTarget then
    // finds it by its type, 1000, and returns the victim it was given.
    ped->mind->taskManager.AssignPrimary(new CTaskComplexAttackPed(victim, 0, 0, 0, 0, 0), 3, 0);
    EXPECT_EQ(ped->TaskTarget(1000), victim);
    EXPECT_EQ(ped->TaskTarget(1003), nullptr) << "no task of that type";
    // The attacker goes first, so its task is destroyed while the victim it refers to still
    // exists.
    delete ped;
    delete victim;
}

} // namespace
