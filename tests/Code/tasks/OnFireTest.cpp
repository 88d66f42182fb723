/*
 * Drives the burning tasks by hand against a ped in a small test world, checking damage per frame,
 * the flee child, the ways a burn ends, and which task the responder and the factory build. The
 * fixture ties one fire to one ped in both directions; the tasks work through that link and clear
 * it when the fire goes out. The player slot, the gore option and the event queue are global, so
 * they are restored or flushed around each test. Game time and time step are set explicitly,
 * because damage scales with the step and the player's burn is limited by the clock.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventResponses.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedMind.h"
#include "Code/frontend/SerialStream.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/OnFireTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/vehicles/Buoyancy.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TaskTestWorld;
using TaskPtr = std::unique_ptr<CTask>;

class OnFireTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        CGlobalEventQueue::Flush();
        ped = world.AddPed();
        lighter = world.AddPed();
        ped->health = 100.0f;
        fire.creator = lighter;
        // The fire burns on the ped, which it lets go of when it goes out.
        TrackRef(fire.entity, ped);
        // The second half of the link: the fire knows the ped, and here the ped learns of the
        // fire. Putting the fire out is expected to null this pointer.
        ped->fire = &fire;
        savedPlayer = CPlayerRecord::ms_players[0].ped;
        savedGore = CContentOptions::goreAllowed;
        CContentOptions::goreAllowed = 1;
        // At step 1.0 and damage factor 1.0 a frame of fire costs 0.5 health, the figure that the
        // tests below count with.
        TaskTestWorld::SetTimeStep(1.0f);
    }
    void TearDown() override
    {
        // The link is cut while both ends exist. fire is declared after world and so is destroyed
        // before it, which would leave the ped pointing at a dead object.
        ped->fire = nullptr;
        UntrackRef(fire.entity);
        CPlayerRecord::ms_players[0].ped = savedPlayer;
        // Turned off by hand, since SetUp saves only the ped pointer of this slot and one test
        // sets the mark.
        CPlayerRecord::ms_players[0].fireproof = 0;
        CContentOptions::goreAllowed = savedGore;
        ped->mind->taskManager.DeleteAll();
        CGlobalEventQueue::Flush();
    }
    // Attaches the first child but leaves the task outside the ped's task manager, so a test plays
    // each frame by calling SuperviseChild. The child is built at this moment; whoever needs a
    // particular player in the slot must put it there first, as the flee test does. The caller
    // owns the task and its child.
    std::unique_ptr<CTaskComplexOnFire> Burning()
    {
        std::unique_ptr<CTaskComplexOnFire> task(new CTaskComplexOnFire);
        task->SetChild(task->MakeFirstChild(ped));
        return task;
    }
    void SetFireProof(bool on)
    {
        if (on)
            ped->m_physicalFlags |= PHYS_IMMUNE_TO_FIRE;
        else
            ped->m_physicalFlags &= ~static_cast<uint32_t>(PHYS_IMMUNE_TO_FIRE);
    }
    // Type 9 is the id under which the fatal burn test finds its CEventHurt. Only this ped's own
    // queue is counted, not the global one.
    int32_t HurtEvents() const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < ped->mind->eventQueue.count; ++i)
            n += ped->mind->eventQueue.events[i]->TypeId() == 9;
        return n;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    CPedEntity* lighter = nullptr;
    CFireInstance fire;
    CPedEntity* savedPlayer = nullptr;
    uint8_t savedGore = 1;
};

TEST_F(OnFireTest, FireDamagePerFrame)
{
    // lost is step x factor x 0.5: 1.667 x 1.0 x 0.5 = 0.8335 and 3.0 x 0.5 x 0.5 = 0.75. The
    // immunity flag brings it to 0 whatever the step.
    struct Case {
        float step;
        float factor;
        bool fireProof;
        float lost;
    };
    const Case cases[] = {
        {1.667f, 1.0f, false, 0.8335f},   // 30 frames a second: 25 health a second
        {1.0f, 1.0f, false, 0.5f},
        {1.0f, 2.0f, false, 1.0f},
        {3.0f, 0.5f, false, 0.75f},
        {1.667f, 1.0f, true, 0.0f},
    };
    for (const Case& c : cases) {
        TaskTestWorld::SetTimeStep(c.step);
        // Refilled for each row, so the losses do not add up.
        ped->health = 100.0f;
        ped->burnDamageFactor = c.factor;
        SetFireProof(c.fireProof);
        CPedDamageResult result;
        CTaskComplexOnFire::ApplyFireDamage(ped, result);
        EXPECT_NEAR(100.0f - ped->health, c.lost, 1e-4f) << c.step << " " << c.factor;
        // The loss is reported in the result as well as taken from the health, and the two must
        // agree.
        EXPECT_NEAR(result.healthLost, c.lost, 1e-4f);
        EXPECT_FALSE(result.killed);
    }
}

TEST_F(OnFireTest, TheBurningPedFleesThePlayerAndScreams)
{
    CPlayerRecord::ms_players[CPlayerRecord::currentPlayer].ped = lighter;
    auto task = Burning();
    ASSERT_NE(task->GetChild(), nullptr);
    const auto& flee = *static_cast<const CTaskComplexSmartFleeEntity*>(task->GetChild());
    EXPECT_EQ(flee.GetTypeId(), 911);
    EXPECT_EQ(flee.entity, lighter);
    EXPECT_EQ(flee.scream, 0);
    EXPECT_EQ(flee.duration, 100000);
    EXPECT_EQ(flee.recheckInterval, 1000);
    EXPECT_EQ(flee.safeDistance, 1000.0f);
    EXPECT_EQ(flee.moveThreshold, 1.0f);
    // Getting the same child back means the flee goes on. The frame still costs its 0.5, from 100
    // to 99.5.
    EXPECT_EQ(task->SuperviseChild(ped), task->GetChild());
    EXPECT_NEAR(ped->health, 99.5f, 1e-4f);
}

TEST_F(OnFireTest, WaterPutsTheFireOutAndStopsTheFleeInTheSameFrame)
{
    auto task = Burning();
    // Makes the fire active for certain, so that the IsActive check further down shows a change.
    fire.fireFlags = CFireInstance::FIRE_ACTIVE;
    // The ped walks into deep water: its water step marks it in water.
    CBuoyancy::ms_water.sampleHeight = [](float, float, float, bool, float* h) {
        *h = 10.0f;
        return true;
    };
    ped->ProcessWater();
    // Put back at once, as ms_water is static and the raised surface would reach later code. The
    // ped keeps the in-water flag from the step it has just made.
    CBuoyancy::ms_water = CBuoyancyWater::Defaults();
    ASSERT_TRUE(ped->HasPhys(PHYS_IN_WATER));
    // Null means that nothing follows, so the flee child is over too. Water counts before damage:
    // the health is still exactly 100 after this frame.
    EXPECT_EQ(task->SuperviseChild(ped), nullptr);
    EXPECT_FALSE(fire.IsActive());
    EXPECT_EQ(ped->fire, nullptr);
    EXPECT_EQ(ped->health, 100.0f);
    ped->m_physicalFlags &= ~(PHYS_IN_WATER | PHYS_TOUCHING_WATER);
}

TEST_F(OnFireTest, AFatalBurnTurnsIntoDyingAndIsRecordedAsBurned)
{
    auto task = Burning();
    // Less than the 0.5 that one frame costs, so the first supervised frame is fatal.
    ped->health = 0.3f;
    // The statistic is global: it is compared with its value from before the burn and written back
    // at the end.
    const float deaths = CStatTracker::ReadValue(120);
    // Here the return value is a new task that belongs to the caller. In the frames where the ped
    // burns on, it is the child that the task already holds, which must not be deleted.
    TaskPtr next(task->SuperviseChild(ped));
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(next->GetTypeId(), CTaskComplexDying(0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0f).GetTypeId());
    const auto& dying = static_cast<const CTaskComplexDying&>(*next);
    EXPECT_EQ(dying.damageKind, 0);
    EXPECT_EQ(dying.animGroup, 0);
    EXPECT_EQ(dying.animId, 15);
    EXPECT_EQ(dying.blendDelta, 4.0f);
    EXPECT_EQ(dying.speed, 0.0f);
    EXPECT_FALSE(dying.thrown);
    EXPECT_EQ(CStatTracker::ReadValue(120), deaths + 1.0f) << "the lighter is no player";
    CStatTracker::WriteValue(120, deaths);
}

TEST_F(OnFireTest, AFireProofPedBurnsOnWithoutHarm)
{
    SetFireProof(true);
    // One frame of damage would be fatal at this health, so any leak through the immunity shows at
    // once.
    ped->health = 0.3f;
    auto task = Burning();
    for (int32_t f = 0; f < 10; ++f)
        EXPECT_EQ(task->SuperviseChild(ped), task->GetChild());
    EXPECT_EQ(ped->health, 0.3f);
}

TEST_F(OnFireTest, ThePlayerBurnsAtMostFiveSecondsAndPostsTheFatalHurtOnce)
{
    // A known start for the clock; the second half counts 5000 ms from here.
    TaskTestWorld::SetTime(100000);
    CTaskSimplePlayerOnFire burn;
    // Three frames take it from 2.2 to 1.7, to 1.2 and to 0.7, so the third is the fatal one.
    ped->health = 2.2f;   // a hit leaving less than 1.0 kills
    EXPECT_FALSE(burn.Perform(ped));   // 0.5 lost
    EXPECT_FALSE(burn.Perform(ped));
    EXPECT_EQ(HurtEvents(), 0);
    EXPECT_FALSE(burn.Perform(ped));   // fatal: the hurt goes out
    EXPECT_EQ(HurtEvents(), 1);
    auto* hurt = static_cast<CEventHurt*>(ped->mind->eventQueue.FindByType(9));
    ASSERT_NE(hurt, nullptr);
    EXPECT_EQ(hurt->weaponType, 37);
    EXPECT_EQ(hurt->bodyPart, 3);
    EXPECT_TRUE(hurt->result.killed);
    for (int32_t f = 0; f < 5; ++f)
        burn.Perform(ped);   // the dead player burns on: no second event
    EXPECT_EQ(HurtEvents(), 1);
    // Even an immediate abort is refused, so the burn has to end by its own conditions, such as
    // the time limit or a missing fire.
    EXPECT_FALSE(burn.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));

    CTaskSimplePlayerOnFire timed;
    // The ped died in the first half; with full health only the clock can end this second burn. It
    // still burns at 104999 and is done at 105000, so exactly 5000 ms counts as over.
    ped->health = 100.0f;
    fire.fireFlags = CFireInstance::FIRE_ACTIVE;
    EXPECT_FALSE(timed.Perform(ped));
    TaskTestWorld::SetTime(104999);
    EXPECT_FALSE(timed.Perform(ped));
    TaskTestWorld::SetTime(105000);
    EXPECT_TRUE(timed.Perform(ped));
    EXPECT_FALSE(fire.IsActive());
    EXPECT_EQ(ped->fire, nullptr);
    EXPECT_TRUE(CTaskSimplePlayerOnFire().Perform(ped));   // no fire: done at once
}

TEST_F(OnFireTest, AFireProofFirstPlayerTakesNoDamage)
{
    // This mark belongs to the player slot and not to the ped's physical flags, so the ped has to
    // sit in slot 0 for it to apply.
    CPlayerRecord::ms_players[0].ped = ped;
    CPlayerRecord::ms_players[0].fireproof = 1;
    CTaskSimplePlayerOnFire burn;
    ped->health = 0.2f;
    for (int32_t f = 0; f < 5; ++f)
        EXPECT_FALSE(burn.Perform(ped));
    EXPECT_EQ(ped->health, 0.2f);
    EXPECT_EQ(HurtEvents(), 0);
}

TEST_F(OnFireTest, TheResponderAndTheTaskFactoryBuildTheFireTasks)
{
    CPedEventResponder responder(ped);
    // An ordinary ped's answer lands in eventResponseTask and a player's in partialAnimTask, and
    // the other pointer stays null.
    RespondToKind58(responder, CEventKind58());
    ASSERT_NE(responder.eventResponseTask, nullptr);
    EXPECT_EQ(responder.eventResponseTask->GetTypeId(), 250);
    EXPECT_EQ(responder.partialAnimTask, nullptr);
    delete responder.eventResponseTask;

    CPedEntity* player = world.AddPed(0);
    CPedEventResponder forPlayer(player);
    RespondToKind58(forPlayer, CEventKind58());
    EXPECT_EQ(forPlayer.eventResponseTask, nullptr);
    ASSERT_NE(forPlayer.partialAnimTask, nullptr);
    EXPECT_EQ(forPlayer.partialAnimTask->GetTypeId(), 255);
    delete forPlayer.partialAnimTask;
    // Cleared so that the null check after the next response proves that nothing new was built.
    forPlayer.partialAnimTask = nullptr;
    // With the task already running in secondary slot 4, the same event must not start a second
    // burn. The manager owns this task until DeleteAll.
    player->mind->taskManager.AssignSecondary(new CTaskSimplePlayerOnFire, 4);
    RespondToKind58(forPlayer, CEventKind58());
    EXPECT_EQ(forPlayer.partialAnimTask, nullptr);
    player->mind->taskManager.DeleteAll();

    testkit::savestream::StartWriting();
    CTaskComplexOnFire().WriteSave();
    CTaskSimplePlayerOnFire().WriteSave();
    // Each record is a type id alone, 4 bytes. The reads that follow have to keep the order of the
    // writes.
    EXPECT_EQ(testkit::savestream::Bytes().size(), 8u);
    testkit::savestream::ReadBack();
    TaskPtr a(CTaskFactory::CreateFromSave());
    TaskPtr b(CTaskFactory::CreateFromSave());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetTypeId(), 250);
    EXPECT_EQ(b->GetTypeId(), 255);
    EXPECT_EQ(TaskPtr(a->Duplicate())->GetTypeId(), 250);
    EXPECT_EQ(TaskPtr(b->Duplicate())->GetTypeId(), 255);
    // Leaves the shared stream writing again after it was read back.
    testkit::savestream::StartWriting();
}

} // namespace
