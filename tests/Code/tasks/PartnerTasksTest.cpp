/*
 * Plays two peds through the partner tasks: they agree on spots one unit apart, walk there, close
 * what gap remains and then act, each running its own task that names the other. Some tests start
 * a pair of tasks and step the world through Run, which also supplies the walking and the
 * anim-driven movement; others call one stage, such as ComputeStandPoints or MakeActTask,
 * directly. A task's state shows how far the meeting has come, from approach over both there to
 * acting. The running conversation is static and shared between tests, so the fixture ends it
 * before and after each one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/PedConversation.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/PartnerTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/TaskLists.h"
#include "testkit/TaskTestWorld.h"
#include "TaskTestNames.h"
#include "testkit/SpeechLog.h"
#include <algorithm>

namespace {

using testkit::TaskTestWorld;

constexpr int32_t kMeetingSlot = 3;

// The heading that looks from one point to another (heading 0 looks along +y).
float HeadingTo(const CVec3& from, const CVec3& to) { return std::atan2(-(to.x - from.x), to.y - from.y); }

class PartnerTasksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        // The frame counts and the slide of 0.02 a frame are measured at this time step.
        TaskTestWorld::SetTimeStep(1.0f);
        // A conversation left running would keep a spoken chat from starting its own.
        CPedConversation::EndPedConversation();
        a = world.AddPed();
        b = world.AddPed();
        SpeechLog::Voice(a, 0, 0);
        SpeechLog::Voice(b, 0, 1);
    }
    void TearDown() override { CPedConversation::EndPedConversation(); }

    void Place(CPedEntity* ped, const CVec3& at, const CVec3& facing)
    {
        ped->Teleport(at.x, at.y, at.z);
        // Both headings are set together so that no turn is left pending. ApplyHeading follows
        // because Run takes the ped's axes from its matrix.
        ped->heading = ped->desiredHeading = HeadingTo(at, facing);
        ped->ApplyHeading();
    }
    // Both peds stand 'apart' units apart along x, facing each other.
    void PlaceApart(float apart)
    {
        // The headings come out as -pi/2 for a and +pi/2 for b. With a at x 0 and b at x 'apart',
        // positions can be compared by x alone.
        Place(a, CVec3(0.0f, 0.0f, 0.0f), CVec3(apart, 0.0f, 0.0f));
        Place(b, CVec3(apart, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f));
    }
    // Null once the ped runs no task of this type, which is how the tests see that a meeting is
    // over. type has to be the id of a partner task, as the cast is unchecked. The pointer dies
    // with the task, so it is looked up again after frames have run.
    static CTaskComplexPartnerBase* Meeting(CPedEntity* ped, int32_t type)
    {
        return static_cast<CTaskComplexPartnerBase*>(ped->mind->taskManager.FindCurrentTaskOfType(type));
    }
    // Frames as the game runs them for the two peds, with what the test world does not do itself: a ped walking to
    // its spot arrives there at once (turned to its partner) unless walking is held, and an anim move offset moves
    // the ped.
    void Run(int32_t frames, int32_t type, bool walk = true)
    {
        for (int32_t i = 0; i < frames; ++i) {
            // The world steps first; what the tasks decided in this frame is then carried out
            // below, and they find the result in the next one.
            world.Frame();
            for (CPedEntity* ped : {a, b}) {
                CTaskComplexPartnerBase* task = Meeting(ped, type);
                if (!task)
                    continue;
                // Read anew for each ped: a is handled first, so b turns towards the place where a
                // has just been put.
                const CVec3 other = (ped == a ? b : a)->GetPosition();
                if (walk && task->state == CTaskComplexPartnerBase::STATE_APPROACH &&
                    task->GetChild() && task->GetChild()->GetTypeId() == 903)
                    Place(ped, task->standPoint, other);
                if (ped->rootMotion.x != 0.0f || ped->rootMotion.y != 0.0f) {
                    // rootMotion is given in the ped's own axes, x along right and y along
                    // forward. These are references into the live matrix, so the new position must
                    // be worked out before Place turns the ped.
                    const CVec3& right = ped->m_matrix->right;
                    const CVec3& forward = ped->m_matrix->forward;
                    const CVec3 p = ped->GetPosition() + right * ped->rootMotion.x + forward * ped->rootMotion.y;
                    // Used up here; left in place, the same offset would move the ped again in the
                    // next frame.
                    ped->rootMotion = CVec3(0.0f, 0.0f, 0.0f);
                    Place(ped, p, other);
                }
            }
        }
    }
    // The task managers take the tasks over, so a test keeps its raw pointers only to look at
    // them. With a null second, b gets no task and its slot stays as it is.
    void Start(CTaskComplexPartnerBase* first, CTaskComplexPartnerBase* second)
    {
        a->mind->taskManager.AssignPrimary(first, kMeetingSlot);
        if (second)
            b->mind->taskManager.AssignPrimary(second, kMeetingSlot);
    }
    // Empty steps are skipped, so an index into the result matches Step only if no gap comes
    // before it.
    static std::vector<int32_t> StepTypes(const CTask* list)
    {
        std::vector<int32_t> types;
        for (const CTask* step : static_cast<const CTaskComplexTaskList*>(list)->steps)
            if (step)
                types.push_back(step->GetTypeId());
        return types;
    }
    // The index is not checked, and the step belongs to the list, so the pointer is dead once the
    // list is freed.
    static const CTask* Step(const CTask* list, int32_t index)
    {
        return static_cast<const CTaskComplexTaskList*>(list)->steps[index];
    }

    // Lists the two anims that the deal test waits for: 287 on the leader and 288 on its partner.
    TaskTestWorld world{{{287, 0.2f}, {288, 0.2f}}, {kGangsGroup}};
    CPedEntity* a = nullptr;
    CPedEntity* b = nullptr;
    SpeechLog speech;
};

TEST_F(PartnerTasksTest, ADealMeetsOnSpotsOneApartAndBothPlayTheirSide)
{
    PlaceApart(3.0f);
    Start(new CTaskComplexPartnerDeal("x", b, 1, 0.5f, CVec3(0.0f, 0.0f, 0.0f)),
          new CTaskComplexPartnerDeal("x", a, 0, 0.5f, CVec3(0.0f, 0.0f, 0.0f)));
    // Six frames are enough for the spots to be settled. A fraction of 0.5 over 3.0 gives a
    // meeting point at 1.5, and the spots lie 0.5 to either side of it, at 1.0 and 2.0.
    Run(6, 1202);
    CTaskComplexPartnerBase* leader = Meeting(a, 1202);
    CTaskComplexPartnerBase* other = Meeting(b, 1202);
    ASSERT_NE(leader, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_FLOAT_EQ(leader->standPoint.x, 1.0f);
    EXPECT_FLOAT_EQ(other->standPoint.x, 2.0f) << "the leader hands the partner its spot";

    // Gathered over the whole run, because an anim can be seen only in the frames in which it
    // plays.
    bool dealerPlayed = false;
    bool buyerPlayed = false;
    // Holds the last role seen, since the task cannot be asked once the meeting has ended; -1
    // means that none was seen.
    int8_t roles[2] = {-1, -1};
    // The loop ends when both tasks are gone. The 200 only bounds a meeting that gets stuck, which
    // the null checks then report.
    for (int32_t i = 0; i < 200 && (Meeting(a, 1202) || Meeting(b, 1202)); ++i) {
        Run(1, 1202);
        dealerPlayed |= TaskTestWorld::Anim(a, 287) != nullptr;
        buyerPlayed |= TaskTestWorld::Anim(b, 288) != nullptr;
        if (CTaskComplexPartnerBase* t = Meeting(a, 1202))
            roles[0] = t->role;
        if (CTaskComplexPartnerBase* t = Meeting(b, 1202))
            roles[1] = t->role;
    }
    EXPECT_TRUE(dealerPlayed);
    EXPECT_TRUE(buyerPlayed);
    EXPECT_EQ(Meeting(a, 1202), nullptr);
    EXPECT_EQ(Meeting(b, 1202), nullptr);
    EXPECT_EQ(roles[0] + roles[1], 1) << "one waited, one came second";
}

TEST_F(PartnerTasksTest, TheSecondPedSlidesUntilTheTwoStandOneApart)
{
    PlaceApart(3.0f);
    Start(new CTaskComplexPartnerGreet("x", b, 1, 6, 0.5f, CVec3(0.0f, 0.0f, 0.0f)),
          new CTaskComplexPartnerGreet("x", a, 0, 6, 0.5f, CVec3(0.0f, 0.0f, 0.0f)));
    // The leader arrives first; the other is kept off its spot so that it ends up 1.3 from the leader.
    for (int32_t i = 0; i < 100; ++i) {
        Run(1, 1203);
        CTaskComplexPartnerBase* other = Meeting(b, 1203);
        ASSERT_NE(other, nullptr);
        // Written again after each frame of the approach, since the leader hands this ped a spot
        // of its own. With the leader at 1.0, a spot at 2.3 leaves a gap of 1.3.
        if (other->state == CTaskComplexPartnerBase::STATE_APPROACH)
            other->standPoint = CVec3(2.3f, 0.0f, 0.0f);
        if (other->state == CTaskComplexPartnerBase::STATE_BOTH_THERE)
            break;
    }
    // The ped that came second slides; the other waits.
    CTaskComplexPartnerBase* first = Meeting(a, 1203);
    CTaskComplexPartnerBase* second = Meeting(b, 1203);
    ASSERT_EQ(first->role + second->role, 1);
    // Role 0 is the one that moves. It depends on the order of arrival, so it is looked up and not
    // assumed to be b.
    CPedEntity* mover = second->role == 0 ? b : a;
    CPedEntity* still = mover == a ? b : a;
    const CVec3 stillAt = still->GetPosition();
    CVec3 last = mover->GetPosition();
    int32_t frames = 0;
    // The task is fetched again in each condition because a frame may have ended it.
    while (Meeting(mover, 1203) && Meeting(mover, 1203)->state == CTaskComplexPartnerBase::STATE_BOTH_THERE &&
           frames < 100) {
        Run(1, 1203);
        ++frames;
        const CVec3 now = mover->GetPosition();
        // The 1e-5 leaves room for float rounding in the positions.
        EXPECT_LE((now - last).Length(), 0.02f + 1e-5f) << "a step is at most 0.02";
        last = now;
    }
    const float d = std::fabs(b->GetPosition().x - a->GetPosition().x);
    EXPECT_GT(d, 0.99f);
    EXPECT_LT(d, 1.01f);
    // Even if the slide stops at a gap of 1.01, it has covered 0.29, and 0.29 / 0.02 = 14.5 needs
    // 15 frames.
    EXPECT_GE(frames, 15) << "0.3 in steps of 0.02";
    EXPECT_EQ(still->GetPosition().x, stillAt.x) << "the ped that waits does not move";
    ASSERT_NE(Meeting(mover, 1203), nullptr);
    EXPECT_EQ(Meeting(mover, 1203)->state, CTaskComplexPartnerBase::STATE_ACTING);
}

TEST_F(PartnerTasksTest, PedsTooCloseForADealEndButAChatStillMeets)
{
    // Too near for a deal; the table in the next test puts its limit between 1.35 and 1.45.
    PlaceApart(1.2f);
    Start(new CTaskComplexPartnerDeal("x", b, 1, 0.5f, CVec3(0.0f, 0.0f, 0.0f)),
          new CTaskComplexPartnerDeal("x", a, 0, 0.5f, CVec3(0.0f, 0.0f, 0.0f)));
    Run(12, 1202);
    EXPECT_EQ(Meeting(a, 1202), nullptr) << "no room";
    EXPECT_EQ(Meeting(b, 1202), nullptr) << "its partner's task is gone";

    auto* chat = new CTaskComplexChatWithPartner("x", b, 1, 1, 0, 0, 0.5f, CVec3(0.0f, 0.0f, 0.0f));
    Start(chat, new CTaskComplexChatWithPartner("x", a, 0, 1, 0, 0, 0.5f, CVec3(0.0f, 0.0f, 0.0f)));
    // Walking is held, so the meeting stays at the approach while its spots are read.
    Run(6, 1204, false);
    // Comparing the pointer first shows that the task still lives before its fields are read.
    ASSERT_EQ(Meeting(a, 1204), chat);
    // The middle of 1.2 is 0.6, and 0.5 to either side gives 0.1 and 1.1. Unlike the deal, the
    // chat accepts this gap.
    EXPECT_FLOAT_EQ(chat->standPoint.x, 0.1f);
    EXPECT_FLOAT_EQ(chat->partnerStandPoint.x, 1.1f);
    EXPECT_EQ(chat->noRoom, 0);
}

TEST_F(PartnerTasksTest, MeetingPointIsPushedClearOfBothPeds)
{
    // own is the meeting point less 0.5. 3.0 x 0.1 = 0.3 is pushed to 0.75, giving 0.25; 3.0 x 0.9
    // = 2.7 is pushed back to 2.25, giving 1.75. At 1.45 the middle, 0.725, is accepted as it is
    // although it lies nearer than 0.75 to both peds, giving 0.225.
    struct Row {
        float apart;
        float fraction;
        bool room;
        float own;   // x of the leader's spot
    } rows[] = {
        {3.0f, 0.5f, true, 1.0f},
        {3.0f, 0.1f, true, 0.25f},   // pushed to 0.75 from the leader
        {3.0f, 0.9f, true, 1.75f},   // pushed to 0.75 from the partner
        {1.2f, 0.5f, false, 0.0f},
        {1.35f, 0.5f, false, 0.0f},
        {1.45f, 0.5f, true, 0.225f},
        {1.6f, 0.5f, true, 0.3f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.apart);
        PlaceApart(r.apart);
        CTaskComplexPartnerDeal deal("x", b, 1, r.fraction, CVec3(0.0f, 0.0f, 0.0f));
        // Called on a task outside any manager: a is passed as the ped that runs it, and b is the
        // partner it was built with.
        deal.ComputeStandPoints(a);
        EXPECT_EQ(deal.noRoom, r.room ? 0 : 1);
        if (r.room) {
            EXPECT_NEAR(deal.standPoint.x, r.own, 1e-5f);
            EXPECT_NEAR(deal.partnerStandPoint.x, r.own + 1.0f, 1e-5f);
        } else {
            // Without room both spots read 0, which is also where a stands, so only noRoom tells
            // the two cases apart.
            EXPECT_EQ(deal.standPoint.x, 0.0f);
            EXPECT_EQ(deal.partnerStandPoint.x, 0.0f);
        }
    }
}

TEST_F(PartnerTasksTest, AWalkOverOneHundredFiftyFramesIsAbandoned)
{
    PlaceApart(3.0f);
    Start(new CTaskComplexPartnerDeal("x", b, 1, 0.5f, CVec3(0.0f, 0.0f, 0.0f)),
          new CTaskComplexPartnerDeal("x", a, 0, 0.5f, CVec3(0.0f, 0.0f, 0.0f)));
    int32_t walking = 0;
    for (int32_t i = 0; i < 300 && Meeting(a, 1202); ++i) {
        // With walking held neither ped arrives, so the time spent walking is what ends the
        // meeting.
        Run(1, 1202, false);
        if (CTaskComplexPartnerBase* t = Meeting(a, 1202))
            if (t->GetChild() && t->GetChild()->GetTypeId() == 903)
                ++walking;
    }
    EXPECT_EQ(Meeting(a, 1202), nullptr);
    // The band allows one frame either way around 150.
    EXPECT_GE(walking, 149);
    EXPECT_LE(walking, 151);
}

TEST_F(PartnerTasksTest, APartnerWithoutItsTaskEndsTheMeetingAfterTheFirstPause)
{
    PlaceApart(3.0f);
    Start(new CTaskComplexPartnerDeal("x", b, 1, 0.5f, CVec3(0.0f, 0.0f, 0.0f)), nullptr);
    Run(1, 1202);
    // The missing partner is not held against the leader in the first frame; by the fifth the
    // meeting has to be over.
    EXPECT_NE(Meeting(a, 1202), nullptr);
    Run(4, 1202);
    EXPECT_EQ(Meeting(a, 1202), nullptr);

    // A partner running the task for someone else counts as missing too.
    CPedEntity* c = world.AddPed();
    Start(new CTaskComplexPartnerDeal("x", b, 1, 0.5f, CVec3(0.0f, 0.0f, 0.0f)),
          new CTaskComplexPartnerDeal("x", c, 0, 0.5f, CVec3(0.0f, 0.0f, 0.0f)));
    Run(5, 1202);
    EXPECT_EQ(Meeting(a, 1202), nullptr);
}

TEST_F(PartnerTasksTest, ActsOfEachKindForLeaderAndPartner)
{
    PlaceApart(1.0f);
    // A fixed seed makes the drawn step counts and times repeat from run to run; the checks below
    // still accept the whole range.
    GameRandomSeed(7);
    const int32_t kFace = 920, kAnim = 400, kSign = 1214, kHold = 203, kChat = 416;

    CTaskComplexPartnerShove shoveLeader("x", b, 1, 1, 0.5f, CVec3(0.0f, 0.0f, 0.0f));
    CTaskComplexPartnerShove shoved("x", a, 0, 1, 0.5f, CVec3(0.0f, 0.0f, 0.0f));
    // Builds the act without running a meeting, and the caller owns the list. Each later reset
    // frees the one before it, so no step may be kept across a reset.
    std::unique_ptr<CTask> act(shoveLeader.MakeActTask(a));
    EXPECT_EQ(StepTypes(act.get()), (std::vector<int32_t>{kFace, kAnim}));
    EXPECT_EQ(static_cast<const CTaskSimplePlayAnim*>(Step(act.get(), 1))->animId, 164);
    // A shove demands a closer facing than a deal, 0.001 against 0.02.
    EXPECT_EQ(static_cast<const CTaskComplexFaceTarget*>(Step(act.get(), 0))->tolerance, 0.001f);
    act.reset(shoved.MakeActTask(b));
    EXPECT_EQ(static_cast<const CTaskSimplePlayAnim*>(Step(act.get(), 1))->animId, 142) << "hands up";

    CTaskComplexPartnerDeal dealer("x", b, 1, 0.5f, CVec3(0.0f, 0.0f, 0.0f));
    act.reset(dealer.MakeActTask(a));
    EXPECT_EQ(static_cast<const CTaskComplexFaceTarget*>(Step(act.get(), 0))->tolerance, 0.02f);
    EXPECT_EQ(static_cast<const CTaskSimplePlayAnim*>(Step(act.get(), 1))->animGroup, kGangsGroup);

    // The handshake is an optional step after the facing one. Kind 2 has a separate anim for each
    // side, 291 for the leader and 292 for the partner, while kinds 6 and -1 have no handshake at
    // all.
    struct Row {
        int32_t kind;
        uint8_t leader;
        int32_t handshake;   // -1 none
    } rows[] = {{0, 1, 289}, {2, 1, 291}, {2, 0, 292}, {5, 0, 295}, {6, 1, -1}, {-1, 0, -1}};
    for (const Row& r : rows) {
        // Packs the row into one number for the failure text: kind 2 with the leader reads 21, and
        // kind -1 without it reads -10.
        SCOPED_TRACE(r.kind * 10 + r.leader);
        CTaskComplexPartnerGreet greet("x", r.leader ? b : a, r.leader, r.kind, 0.5f, CVec3(0.0f, 0.0f, 0.0f));
        act.reset(greet.MakeActTask(r.leader ? a : b));
        std::vector<int32_t> types = StepTypes(act.get());
        // One facing step and four body steps are the least there can be. The assert also keeps
        // the iterator arithmetic below inside the vector.
        ASSERT_GE(types.size(), 5u);
        // Index of the first body step: 1 straight after the facing step, or 2 when a handshake
        // comes between.
        size_t at = 1;
        if (r.handshake >= 0) {
            EXPECT_EQ(static_cast<const CTaskSimplePlayAnim*>(Step(act.get(), 1))->animId, r.handshake);
            at = 2;
        }
        const std::vector<int32_t> body(types.begin() + static_cast<long>(at), types.begin() + static_cast<long>(at) + 4);
        // The two sides interlock: in each of the four places one ped signs or chats while the
        // other holds still.
        EXPECT_EQ(body, r.leader ? (std::vector<int32_t>{kSign, kHold, kHold, kChat})
                                 : (std::vector<int32_t>{kHold, kSign, kChat, kHold}));
        const size_t tail = types.size() - at - 4;
        // Further steps come as a pair or not at all.
        EXPECT_TRUE(tail == 0 || tail == 2);
        for (size_t i = at + 1; i < types.size(); ++i) {
            const CTask* step = Step(act.get(), static_cast<int32_t>(i));
            // A step that is neither a chat nor a hold counts as 1000, the value that the range
            // check lets pass. Other times have to lie from 3000 up to, but not including, 7000.
            const int32_t ms = step->GetTypeId() == kChat ? static_cast<const CTaskSimpleChat*>(step)->duration
                               : step->GetTypeId() == kHold ? static_cast<const CTaskSimpleHoldStill*>(step)->duration
                                                            : 1000;
            if (step->GetTypeId() != kSign && ms != 1000) {
                EXPECT_GE(ms, 3000);
                EXPECT_LT(ms, 7000);
            }
        }
    }
}

TEST_F(PartnerTasksTest, AMimedChatSplitsItsTimesFromTheStandPoint)
{
    PlaceApart(1.0f);
    // f = (int(1 + 2 + 0 + 16 x 1) & 127) / 128 = 19 / 128.
    CTaskComplexChatWithPartner leader("x", b, 1, 2, 0, 0, 0.5f, CVec3(1.0f, 2.0f, 0.0f));
    // Stands in for the countdown that comes before an act is built: two acts were asked for and
    // one is left.
    leader.actsLeft = 1;
    std::unique_ptr<CTask> act(leader.MakeActTask(a));
    ASSERT_EQ(StepTypes(act.get()), (std::vector<int32_t>{920, 416, 203}));
    const float f = 19.0f / 128.0f;
    // 19 / 128 x 3000 + 3500 = 3945.3, cut to 3945 for the chat. The hold takes the other share,
    // 109 / 128 x 3000 + 3500 = 6054.7, cut to 6054, so the pair lasts about 10000 whatever f is.
    EXPECT_EQ(static_cast<const CTaskSimpleChat*>(Step(act.get(), 1))->duration,
              static_cast<int32_t>(f * 3000.0f + 3500.0f));
    EXPECT_EQ(static_cast<const CTaskSimpleHoldStill*>(Step(act.get(), 2))->duration,
              static_cast<int32_t>((1.0f - f) * 3000.0f + 3500.0f));
}

TEST_F(PartnerTasksTest, ASpokenChatSaysTheConversationsLinePairsAndStopsAfterItsLastLine)
{
    PlaceApart(3.0f);
    auto* leader = new CTaskComplexChatWithPartner("x", b, 1, 9, 1, 0, 0.5f, CVec3(0.0f, 0.0f, 0.0f));
    auto* other = new CTaskComplexChatWithPartner("x", a, 0, 9, 1, 0, 0.5f, CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(leader->actsLeft, 4) << "a conversation has four acts whatever was asked";
    Start(leader, other);
    Run(1, 1204);
    EXPECT_TRUE(leader->conversationStarted);
    ASSERT_TRUE(CPedConversation::IsRunning());
    EXPECT_EQ(CPedConversation::ms_ped.left, a);
    // A known script of two exchanges in place of the drawn one.
    const uint16_t script[CPedConversation::kLines] = {161, 162, 163, 164, 165, 166, 167, 168};
    // This has to wait until the conversation runs, because starting it fills in a script of its
    // own.
    std::copy(std::begin(script), std::end(script), CPedConversation::ms_ped.lines);
    CPedConversation::ms_ped.exchanges = 2;

    // The acts as the two would build them in turn.
    struct Act {
        int16_t leaderLine, otherLine;
        uint8_t actsAfter;
    } acts[] = {{161, 162, 3}, {163, 164, 2}, {165, 166, 0}};
    for (const Act& expected : acts) {
        SCOPED_TRACE(expected.leaderLine);
        // The count goes down before the act is built, on both sides alike. From 4 the leader
        // reaches 3, then 2, then 1; building the act with 165 and 166 turns that 1 into 0, so no
        // fourth act follows.
        --leader->actsLeft;
        --other->actsLeft;
        std::unique_ptr<CTask> mine(leader->MakeActTask(a));
        std::unique_ptr<CTask> theirs(other->MakeActTask(b));
        ASSERT_EQ(StepTypes(mine.get()), (std::vector<int32_t>{920, 1218, 1218}));
        const auto* say = static_cast<const CTaskComplexChatLine*>(Step(mine.get(), 1));
        const auto* listen = static_cast<const CTaskComplexChatLine*>(Step(mine.get(), 2));
        // speaker 1 says the line and 0 listens. The leader talks in the first line step and its
        // partner in the second, so in each step one of them speaks while the other listens.
        EXPECT_EQ(say->speaker, 1);
        EXPECT_EQ(say->speechId, expected.leaderLine);
        EXPECT_EQ(listen->speaker, 0);
        const auto* hear = static_cast<const CTaskComplexChatLine*>(Step(theirs.get(), 1));
        const auto* answer = static_cast<const CTaskComplexChatLine*>(Step(theirs.get(), 2));
        EXPECT_EQ(hear->speaker, 0);
        EXPECT_EQ(answer->speaker, 1);
        EXPECT_EQ(answer->speechId, expected.otherLine);
        EXPECT_EQ(leader->actsLeft, expected.actsAfter);
    }

    // Asked to stop, the leader ends the conversation it started.
    EXPECT_TRUE(leader->RequestAbort(a, ABORT_URGENCY_IMMEDIATE, nullptr));
    EXPECT_FALSE(CPedConversation::IsRunning());
}

TEST_F(PartnerTasksTest, AChatWhoseConversationCannotStartEndsUnlessItMayMime)
{
    PlaceApart(3.0f);
    ASSERT_TRUE(CPedConversation::StartPedConversation(b, a));   // someone else's conversation runs
    // The two arguments after the act count ask for a conversation (1) and refuse miming as a
    // substitute (0). The lenient chat below passes 1 for both.
    auto* strict = new CTaskComplexChatWithPartner("x", b, 1, 4, 1, 0, 0.5f, CVec3(0.0f, 0.0f, 0.0f));
    Start(strict, nullptr);
    Run(1, 1204);
    EXPECT_EQ(Meeting(a, 1204), nullptr);

    auto* lenient = new CTaskComplexChatWithPartner("x", b, 1, 4, 1, 1, 0.5f, CVec3(0.0f, 0.0f, 0.0f));
    Start(lenient, nullptr);
    Run(1, 1204);
    ASSERT_EQ(Meeting(a, 1204), lenient);
    // The chat drops its wish for a conversation and carries on as a mimed one.
    // conversationStarted stays 0, as it has no conversation of its own to end.
    EXPECT_EQ(lenient->conversation, 0);
    EXPECT_EQ(lenient->conversationStarted, 0);
    EXPECT_TRUE(CPedConversation::IsRunning()) << "the other conversation is left alone";
}

TEST_F(PartnerTasksTest, ASilentLineEndsBothSidesAndALoneSpeakerGivesUpAfterFiftyFrames)
{
    PlaceApart(1.0f);
    // A speaker that says nothing while its partner listens: both lines are over at once.
    a->mind->taskManager.AssignPrimary(new CTaskComplexChatLine(1, b, 2, -1), kMeetingSlot);
    // The first argument makes a the speaker and b the listener, each naming the other as partner;
    // the last one, -1, is a line with nothing to say.
    b->mind->taskManager.AssignPrimary(new CTaskComplexChatLine(0, a, 2, -1), kMeetingSlot);
    world.Frames(3);
    EXPECT_EQ(a->mind->taskManager.FindCurrentTaskOfType(1218), nullptr);
    EXPECT_EQ(b->mind->taskManager.FindCurrentTaskOfType(1218), nullptr);

    // Alone, the speaker waits 50 silent frames.
    a->mind->taskManager.AssignPrimary(new CTaskComplexChatLine(1, b, 2, -1), kMeetingSlot);
    int32_t frames = 0;
    // b's line is over by now, so nobody listens. The 200 only stops a speaker that would never
    // give up.
    while (a->mind->taskManager.FindCurrentTaskOfType(1218) && frames < 200) {
        world.Frame();
        ++frames;
    }
    EXPECT_GE(frames, 50);
    // Leaves up to three frames beyond the 50 for the task to start and to be cleared away.
    EXPECT_LE(frames, 53);
}

} // namespace
