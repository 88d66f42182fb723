/*
 * Checks which task a ped picks when a social event reaches it: chatting, greeting, holding still,
 * fleeing or walking up to someone. The Build helper runs one response function on a fresh
 * responder and hands back its main task, and the tests look at that task's type and settings.
 * Events without a partner or source entity must give no task. A built task belongs to the test,
 * which deletes it or passes it to the ped's task manager.
 */
#include <gtest/gtest.h>

#include "Code/ai/EventResponses.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PartnerTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SpeechLog.h"

namespace {

using testkit::TaskTestWorld;

// Maps a missing task to -1, so a table row can expect no response in the same way as it expects a
// type.
int32_t TypeOfSocialResponse(const CTask* t) { return t ? t->GetTypeId() : -1; }

// Two peds a few steps apart; each built task is deleted after the check.
class SocialResponsesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        me = world.AddPed(4);
        other = world.AddPed(4);
        other->SetPosition(CVec3(2, 0, 0));
        // Two voices that can chat.
        SpeechLog::Voice(me, 0, 0);
        SpeechLog::Voice(other, 0, 1);
    }
    // The main response built for the event, owned by the caller.
    template <class Event, class Builder>
    CTask* Build(const Event& event, Builder builder)
    {
        CPedEventResponder r(me);
        builder(r, event);
        CTask* built = r.eventResponseTask;
        // The responder may have built side tasks as well. They are deleted here because the tests
        // look at the main one only.
        delete r.physicalResponseTask;
        delete r.speechTask;
        delete r.attackTask;
        delete r.partialAnimTask;
        // Clears the responder's pointers, so it no longer names the tasks just deleted or the one
        // that now belongs to the caller.
        r.ForgetTasks();
        return built;
    }

    TaskTestWorld world;
    SpeechLog speech;
    CPedEntity* me = nullptr;
    CPedEntity* other = nullptr;
};

TEST_F(SocialResponsesTest, ATalkPartnerStartsOneChatOnly)
{
    CTask* chat = Build(CEventTalkPartner(1, other), RespondToTalkPartner);
    ASSERT_EQ(TypeOfSocialResponse(chat), 1204);
    const auto* c = static_cast<const CTaskComplexChatWithPartner*>(chat);
    EXPECT_EQ(c->conversation, 1);
    EXPECT_EQ(c->fallback, 0);

    // Chatting already: no second chat.
    me->mind->taskManager.AssignPrimary(chat, 3);
    ASSERT_NE(me->mind->taskManager.FindInPrimaryChainOfType(3, 1204), nullptr);
    EXPECT_EQ(Build(CEventTalkPartner(1, other), RespondToTalkPartner), nullptr);
    EXPECT_EQ(Build(CEventTalkPartner(1, nullptr), RespondToTalkPartner), nullptr) << "nobody to talk to";
}

TEST_F(SocialResponsesTest, PartnerTasksByKind)
{
    struct Case {
        int32_t kind;
        int32_t type;
    } cases[] = {{0, 1202}, {1, 1203}, {6, 1203}, {7, -1}, {-1, -1}};
    // Kinds 1 to 6 give a greeting numbered one lower, so kind 1 becomes greeting 0 and kind 6
    // becomes 5. Kinds 7 and -1 lie just outside the range and give nothing.
    for (const Case& c : cases) {
        CTask* t = Build(CEventKind70(c.kind, other, 1, 1.5f), RespondToPartnerTask);
        EXPECT_EQ(TypeOfSocialResponse(t), c.type) << c.kind;
        if (c.type == 1203) {
            EXPECT_EQ(static_cast<const CTaskComplexPartnerGreet*>(t)->greetKind, c.kind - 1);
        }
        delete t;
    }
    EXPECT_EQ(Build(CEventKind70(0, nullptr, 1, 1.5f), RespondToPartnerTask), nullptr);
}

TEST_F(SocialResponsesTest, AnAttractiveVehicleHoldsTheGazeAndAScareFlees)
{
    CTask* hold = Build(CEventAttractiveVehicle(other), RespondToAttractiveVehicle);
    ASSERT_EQ(TypeOfSocialResponse(hold), 203);
    EXPECT_EQ(static_cast<const CTaskSimpleHoldStill*>(hold)->duration, 5000);
    delete hold;
    EXPECT_EQ(Build(CEventAttractiveVehicle(nullptr), RespondToAttractiveVehicle), nullptr);

    CTask* flee = Build(CEventKind26(other), RespondToKind26);
    ASSERT_EQ(TypeOfSocialResponse(flee), 911);
    delete flee;
    EXPECT_EQ(Build(CEventKind26(nullptr), RespondToKind26), nullptr);
}

TEST_F(SocialResponsesTest, Kind25RunsToTheEntityAndGivesUpAfterThirtySeconds)
{
    CTask* seek = Build(CEventKind25(other), RespondToKind25);
    ASSERT_EQ(TypeOfSocialResponse(seek), 907);
    const auto* s = static_cast<const CTaskComplexSeekEntity*>(seek);
    EXPECT_EQ(s->entity, other);
    EXPECT_EQ(s->SubType(), 1) << "to the entity's own position";
    EXPECT_EQ(s->giveUpTime, 30000);
    EXPECT_EQ(s->replanInterval, 1000);
    EXPECT_EQ(s->arrivalRadius, 1.0f);
    EXPECT_EQ(s->slowDownDistance, 2.0f);
    EXPECT_EQ(s->approachDistance, 0.0f);
    EXPECT_EQ(s->warpValue, 2.0f);
    EXPECT_EQ(s->moveMode, 6);
    EXPECT_EQ(s->flags, 3);
    // Both timers are still stopped, because the task has been built but has not run yet.
    EXPECT_FALSE(s->replanTimer.started);
    EXPECT_FALSE(s->giveUpTimer.started);
    delete seek;
    EXPECT_EQ(Build(CEventKind25(nullptr), RespondToKind25), nullptr);
}

} // namespace
