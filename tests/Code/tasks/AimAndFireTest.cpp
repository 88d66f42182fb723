/*
 * Checks the task that aims a ped's gun at a target and decides when bursts are fired. Give puts
 * the task in primary slot 3; when it runs it creates a use-gun task in secondary slot 0, which
 * does the shooting and can outlive it for a few frames on its keepAlive count. Tests step the
 * world and read both tasks, or call the static burst and delay draws directly. The weapon record,
 * event queue and save stream are shared by all tests, so the fixture sets them afresh.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "Code/Core/GameRandom.h"
#include "Code/ai/Event.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/frontend/SerialStream.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/tasks/UseGunTask.h"
#include "TaskTestTasks.h"
#include "testkit/TaskTestWorld.h"
#include "TaskTestNames.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TaskTestWorld;
using Aim = CTaskSimpleAimAndFire;

// Used for the weapon record and for the groups given to the test world; both must name the same
// group, or the gun would have no anims to play.
constexpr int32_t kGunGroup = 13;

// An event of a chosen type and priority, for the abort rules.
class AimTestEvent : public CEvent {
public:
    AimTestEvent(int32_t type, int32_t priority) : type(type), priority(priority) {}
    int32_t TypeId() const override { return type; }
    int32_t PriorityLevel() const override { return priority; }
    CEvent* Copy() const override { return nullptr; }
    int32_t type;
    int32_t priority;
};

class AimAndFireTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        testkit::savestream::StartWriting();
        // A reference into the global weapon table. Tests change it, so each field they rely on is
        // set again here.
        CWeaponData& w = Weapon();
        w.fireType = WEAPON_FIRE_INSTANT_HIT;
        w.flags = 0;
        w.animGroup = kGunGroup;
        // Both sets of times are equal, and the fire time of 0.3 lies inside the loop from 0.2 to
        // 0.6, so each pass of the loop reaches it.
        w.animLoopStart = w.anim2LoopStart = 0.2f;
        w.animFireTime = w.anim2FireTime = 0.3f;
        w.animLoopEnd = w.anim2LoopEnd = 0.6f;
        w.animBreakoutTime = 0.5f;
        w.speedFactor = 1.0f;
        w.weaponRange = 30.0f;
        w.clipSize = 30;
        CGlobalEventQueue::Flush();
        ped = world.AddPed();
        target = world.AddPed();
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        // 10 ahead lies within the range of 30 and is far enough that the ped does not back away;
        // the tests of those two rules move the target.
        target->SetPosition(CVec3(0.0f, 10.0f, 0.0f));
        ped->weapons[0].weaponType = kGunType;
        ped->weapons[0].state = CWeaponInstance::STATE_READY;
        ped->weapons[0].ammoTotal = 1000;
        ped->weapons[0].ammoInClip = 30;
        ped->currentSlot = 0;
        // A fixed seed makes the drawn burst lengths and delays the same on each run.
        GameRandomSeed(7);
    }
    void TearDown() override
    {
        CGlobalEventQueue::Flush();
        // The save test leaves the stream in reading mode, so it is put back to writing.
        testkit::savestream::StartWriting();
    }

    CWeaponData& Weapon() { return CWeaponData::ms_records[kGunType]; }
    // The task manager owns the returned task. The pointer is good while the task sits in its slot
    // and dangles once it has ended or DeleteAll has run.
    Aim* Give(int32_t pattern, int32_t burst, int32_t duration, CWorldEntity* at = nullptr)
    {
        auto* aim = new Aim(at ? at : target, nullptr, nullptr, pattern, burst, duration);
        ped->mind->taskManager.AssignPrimary(aim, 3);
        return aim;
    }
    CTask* Slot() const { return ped->mind->taskManager.GetPrimary(3); }
    // Null when there is no gun task, which the tests use to see that the gun has not been made
    // yet or has run out.
    CTaskSimpleUseGun* Gun() const { return static_cast<CTaskSimpleUseGun*>(ped->mind->UseGunTask()); }
    // Frames until the aim task has ended, at most the limit; -1 when it has not.
    int32_t FramesUntilDone(int32_t limit)
    {
        // Counting starts at 1, so a task that ends on the first frame gives 1.
        for (int32_t f = 1; f <= limit; ++f) {
            world.Frame();
            ped->mind->AfterAnimation();
            if (!Slot())
                return f;
        }
        return -1;
    }

    TaskTestWorld world{{{224, 1.0f}, {225, 1.0f}, {226, 0.5f}, {227, 0.5f}, {214, 0.6f}}, {kGunGroup, 33}};
    CPedEntity* ped = nullptr;
    CPedEntity* target = nullptr;
};

TEST_F(AimAndFireTest, AnAbortStopsACrouchedShuffleForward)
{
    auto* crouch = new CTaskSimpleCrouch(CTaskSimpleCrouch::MODE_NEEDS_INPUT, 0, -1);
    ped->mind->taskManager.AssignSecondary(crouch, 1);
    ped->SetPedFlag(PED_FLAG_CROUCHING, true);
    // Starts away from zero so that the check below can see the abort clear it. No frame has run,
    // so the abort also has to work before a gun task exists.
    crouch->forwardInput = -0.5f;
    crouch->sideInput = 0.0f;
    Aim* aim = Give(0, 1, 1000);
    EXPECT_TRUE(aim->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    EXPECT_FLOAT_EQ(crouch->forwardInput, 0.0f);
    ped->mind->taskManager.AssignPrimary(nullptr, 3);
    ped->mind->taskManager.AssignSecondary(nullptr, 1);
    ped->SetPedFlag(PED_FLAG_CROUCHING, false);
}

TEST_F(AimAndFireTest, PatternsEndAsTheyShould)
{
    struct Case {
        const char* name;
        int32_t pattern;
        int32_t duration;
        bool gunFirst;       // a use-gun task already in slot 0
        int32_t minFrames;   // the frame the task ends on lies in [min, max]
        int32_t maxFrames;
    };
    // The lower bounds for timed cases are the duration over 20 ms: 500 gives 25 frames and 1000
    // gives 50. A minimum of -1 means the task must still be there after 200 frames.
    const Case cases[] = {
        {"pattern 6 without a gun ends at once", 6, -1, false, 1, 1},
        {"duration 0 stops the gun first", 1, 0, false, 2, 30},
        {"aim only lasts its duration", 0, 500, false, 25, 60},
        {"one burst then the end", 1, -1, false, 5, 100},
        // The end waits for the gun's last burst, whose timing is drawn at random.
        {"bursts until the duration", 3, 1000, true, 50, 160},
        {"aim forever", 0, -1, false, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The gun goes in before the aim task, which then has to take over a gun it did not
        // create.
        if (c.gunFirst)
            ped->mind->taskManager.AssignSecondary(new CTaskSimpleUseGun(nullptr, USEGUN_AIM, 1, false, 0, 0, 0), 0);
        Give(c.pattern, 3, c.duration);
        const int32_t done = FramesUntilDone(200);
        if (c.minFrames < 0) {
            EXPECT_EQ(done, -1);
        } else {
            EXPECT_GE(done, c.minFrames);
            EXPECT_LE(done, c.maxFrames);
        }
        // Clears the gun as well as the aim task, so the next case does not begin with a leftover
        // gun.
        ped->mind->taskManager.DeleteAll();
    }
}

TEST_F(AimAndFireTest, OneBurstFiresItsShotsAndTheGunRunsOutOnItsKeepAlive)
{
    // Pattern 1 without a duration fires a single burst, here of 3 shots, so the ammunition falls
    // from 1000 to 997.
    Give(1, 3, -1);
    ASSERT_GT(FramesUntilDone(200), 0);
    EXPECT_EQ(1000 - ped->weapons[0].ammoTotal, 3) << "one round a shot";
    ASSERT_NE(Gun(), nullptr) << "the gun lives on";
    // The finished aim task no longer renews the count, so what is left of it runs out within the
    // five frames below.
    EXPECT_LE(Gun()->keepAlive, 2);
    world.Frames(5);
    EXPECT_EQ(Gun(), nullptr);
}

TEST_F(AimAndFireTest, RepeatedBurstsComeADrawnDelayApart)
{
    ped->accuracy = 50;   // bursts of 5 or 6 shots, 750 to 1250 ms apart
    // The burst length of 1 given here is not what gets fired: for this pattern the task draws its
    // own from clip size and accuracy.
    Aim* aim = Give(3, 1, -1);
    std::vector<uint32_t> starts, ends;
    bool inBurst = false;
    for (int32_t f = 0; f < 600; ++f) {
        world.Frame();
        ped->mind->AfterAnimation();
        // nextBurstTime holds either a time or a marker for a burst in progress, so a change to or
        // from the marker is the start or end of a burst.
        const bool now = aim->nextBurstTime == Aim::kBurstUnderWay;
        if (now && !inBurst)
            starts.push_back(TaskTestWorld::Time());
        if (!now && inBurst)
            ends.push_back(TaskTestWorld::Time());
        inBurst = now;
        if (now) {
            EXPECT_GE(aim->burstLength, 5);
            EXPECT_LE(aim->burstLength, 6);
        }
    }
    // Three starts give at least two delays to measure. The check must stop the test, since the
    // loop below would pass without testing anything on an empty list.
    ASSERT_GE(starts.size(), 3u);
    // Each start is paired with the end before it. A new burst cannot start until the last has
    // ended, so ends[i - 1] exists and the unsigned difference does not wrap.
    for (size_t i = 1; i < starts.size(); ++i) {
        // The delay is drawn on the frame the burst is seen over and runs out on a later frame.
        EXPECT_GE(starts[i] - ends[i - 1], 750u - 20u);
        EXPECT_LE(starts[i] - ends[i - 1], 1250u + 20u);
    }
    EXPECT_NE(Slot(), nullptr) << "no duration limit";
}

TEST_F(AimAndFireTest, BurstLengthFollowsAccuracy)
{
    std::set<int32_t> seen;
    // 200 draws are plenty to meet both possible lengths, so the set can be compared exactly and
    // not just for its limits.
    for (int32_t i = 0; i < 200; ++i)
        seen.insert(Aim::ShortenedBurst(30, 40));
    EXPECT_EQ(seen, (std::set<int32_t>{4, 5}));
    struct Case {
        int32_t clip, accuracy;
        std::set<int32_t> bursts;
    };
    // Accuracy above 100 counts as 100 and fires the whole clip. However low the accuracy, at
    // least one shot is left, and a result between two whole numbers gives either of them, as with
    // 2 or 3 for a clip of 3 at 99.
    const Case cases[] = {
        {30, 100, {30}}, {30, 255, {30}}, {1, 40, {1}}, {30, 7, {1}}, {30, 0, {1}}, {3, 99, {2, 3}},
    };
    for (const Case& c : cases) {
        std::set<int32_t> got;
        for (int32_t i = 0; i < 200; ++i)
            got.insert(Aim::ShortenedBurst(c.clip, c.accuracy));
        EXPECT_EQ(got, c.bursts) << c.clip << " " << c.accuracy;
    }
}

TEST_F(AimAndFireTest, DelayBetweenBurstsShrinksWithAccuracyAndAccuracyZeroMeansNoFurtherBurst)
{
    const uint32_t now = 100000;
    struct Case {
        int32_t fireType;
        float rate;
        int32_t accuracy;
        uint32_t lo, hi;
    };
    // The ranges are 50000 / (accuracy * rate) give or take a quarter: accuracy 25 at rate 1 gives
    // 2000, so 1500 to 2500. Fire type 2 doubles this and a rate of 2 halves it.
    const Case cases[] = {
        {WEAPON_FIRE_INSTANT_HIT, 1.0f, 25, 1500, 2500},
        {WEAPON_FIRE_INSTANT_HIT, 1.0f, 50, 750, 1250},
        {2, 1.0f, 25, 3000, 5000},
        {WEAPON_FIRE_INSTANT_HIT, 2.0f, 25, 750, 1250},
    };
    for (const Case& c : cases) {
        Weapon().fireType = c.fireType;
        for (int32_t i = 0; i < 100; ++i) {
            const uint32_t t = Aim::DrawNextBurstTime(now, Weapon(), c.rate, c.accuracy);
            ASSERT_GE(t - now, c.lo);
            ASSERT_LE(t - now, c.hi);
        }
    }
    // An accuracy or rate of zero would mean dividing by zero, so the marker for no further burst
    // is returned instead.
    EXPECT_EQ(Aim::DrawNextBurstTime(now, Weapon(), 1.0f, 0), Aim::kNoFurtherBurst);
    EXPECT_EQ(Aim::DrawNextBurstTime(now, Weapon(), 0.0f, 40), Aim::kNoFurtherBurst);
    // Accuracy 1 asks for a delay of tens of thousands of milliseconds with only 255 left before
    // the clock value wraps. The wrapped time would lie in the past and fire at once, so this too
    // gives the marker.
    EXPECT_EQ(Aim::DrawNextBurstTime(0xFFFFFF00u, Weapon(), 1.0f, 1), Aim::kNoFurtherBurst);

    // A ped of accuracy 0 fires its first burst and no other.
    ped->accuracy = 0;
    Aim* aim = Give(3, 1, -1);
    world.Frames(100);
    // The task has no duration and so stays in its slot, which keeps the pointer valid after 100
    // frames.
    EXPECT_EQ(aim->nextBurstTime, Aim::kNoFurtherBurst);
}

TEST_F(AimAndFireTest, AnotherTaskInTheGunSlotIsAskedToStopAndTheFrameEnds)
{
    // The log is static, so counts from earlier tests are cleared first.
    TaskLog::Reset();
    ped->mind->taskManager.AssignSecondary(new TestLeaf(-1, false, 1016), 0);
    Give(3, 1, -1);
    world.Frame();
    EXPECT_GE(TaskLog::aborts, 1);
    EXPECT_EQ(TaskLog::lastUrgency, ABORT_URGENCY_URGENT);
    EXPECT_EQ(Gun(), nullptr);
    // The test frees the slot itself; the aim task has stayed in its own slot meanwhile and makes
    // the gun on the next frame.
    ped->mind->taskManager.AssignSecondary(nullptr, 0);
    world.Frame();
    EXPECT_NE(Gun(), nullptr) << "made once the slot is free";
}

TEST_F(AimAndFireTest, AFullTaskPoolDelaysTheGunToALaterFrame)
{
    // Made before the pool is drained, since the task needs a block of its own.
    Aim* aim = Give(0, 1, -1);
    std::vector<void*> blocks;
    while (void* b = CEntityPools::ms_taskPool->Allocate())
        blocks.push_back(b);
    // False means not finished: failing to make the gun is no reason to end, and the next call
    // tries again.
    EXPECT_FALSE(aim->Perform(ped));
    EXPECT_EQ(Gun(), nullptr);
    for (void* b : blocks)
        CEntityPools::ms_taskPool->Release(b);
    EXPECT_FALSE(aim->Perform(ped));
    EXPECT_NE(Gun(), nullptr);
}

TEST_F(AimAndFireTest, ANearTargetMakesThePedBackOffUnlessItStaysInPlace)
{
    target->SetPosition(CVec3(0.0f, 2.0f, 0.0f));
    Give(0, 1, -1);
    world.Frames(5);
    ASSERT_NE(Gun(), nullptr);
    // The heading check that follows shows that the ped keeps facing the target while it steps
    // back.
    EXPECT_GT(Gun()->moveY, 0.0f) << "backwards";
    EXPECT_NEAR(ped->desiredHeading, 0.0f, 1e-5f);

    ped->mind->taskManager.DeleteAll();
    ped->SetPedFlag(PED_FLAG_STAY_IN_PLACE, true);
    Give(0, 1, -1);
    world.Frames(5);
    ASSERT_NE(Gun(), nullptr);
    EXPECT_EQ(Gun()->moveY, 0.0f);
}

TEST_F(AimAndFireTest, ATargetOutOfRangeEndsTheTaskUnlessTheFlagAllowsIt)
{
    // 40 is beyond the weapon range of 30. The duration is unlimited, so the distance is what ends
    // the task.
    target->SetPosition(CVec3(0.0f, 40.0f, 0.0f));
    Give(0, 1, -1);
    EXPECT_GT(FramesUntilDone(60), 0);

    ped->mind->taskManager.DeleteAll();
    ped->SetPedFlag(64 + 41, true);
    Give(0, 1, -1);
    EXPECT_EQ(FramesUntilDone(60), -1);
}

TEST_F(AimAndFireTest, UrgentAbortsFromContactOrMinorEventsAreRefused)
{
    struct Case {
        AbortUrgency urgency;
        int32_t type, priority;   // type 0: no event
        bool agrees;
        int32_t keepAlive;
    };
    // A refusal leaves the gun's count at 255. An accepted urgent request cuts it to 2, while ask
    // and immediate set it to 10 and are accepted even with the event that an urgent request
    // refuses.
    const Case cases[] = {
        {ABORT_URGENCY_URGENT, 3, 60, false, 255}, {ABORT_URGENCY_URGENT, 9, 21, false, 255},
        {ABORT_URGENCY_URGENT, 32, 50, true, 2},   {ABORT_URGENCY_URGENT, 0, 0, true, 2},
        {ABORT_URGENCY_ASK, 3, 60, true, 10},      {ABORT_URGENCY_IMMEDIATE, 3, 60, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.urgency << " " << c.type << " " << c.priority);
        Aim* aim = Give(0, 1, -1);
        // One frame is needed for the aim task to create the gun whose count is checked.
        world.Frame();
        ASSERT_NE(Gun(), nullptr);
        Gun()->keepAlive = 255;
        const AimTestEvent event(c.type, c.priority);
        // The event is built for type 0 too, but null is passed then, and an urgent request
        // without an event is accepted.
        EXPECT_EQ(aim->RequestAbort(ped, c.urgency, c.type ? &event : nullptr), c.agrees);
        EXPECT_EQ(Gun()->keepAlive, c.keepAlive);
        ped->mind->taskManager.DeleteAll();
    }
}

TEST_F(AimAndFireTest, ASavedTaskComesBackAsOneBurstWithoutLimit)
{
    const CVec3 point(1.0f, 2.0f, 3.0f), offset(4.0f, 5.0f, 6.0f);
    // Plain and with sync counters: each value read back as it was written.
    for (const bool sync : {false, true}) {
        SCOPED_TRACE(sync ? "sync" : "plain");
        testkit::savestream::StartWriting();
        CSerialStream::syncFlag = sync;
        // Pattern 3, burst 9 and duration 5000 differ from the values expected back, 1, 1 and -1,
        // so the test shows that these three are not restored.
        Aim saved(target, &point, &offset, 3, 9, 5000);
        saved.WriteSave();
        if (!sync) {
            // Nine values of four bytes make 36. The size is checked for the plain form alone, as
            // sync counters add to it.
            EXPECT_EQ(testkit::savestream::Bytes().size(), 4u * 9u);
        }
        testkit::savestream::ReadBack();
        std::unique_ptr<CTask> back(CTaskFactory::CreateFromSave());
        // The flag is static and is cleared before the assertions, which would leave the test
        // early and keep it set for later tests.
        CSerialStream::syncFlag = false;
        ASSERT_NE(back, nullptr);
        // Checked before the static_cast, which relies on the type being right.
        ASSERT_EQ(back->GetTypeId(), 1020);
        const auto* aim = static_cast<const Aim*>(back.get());
        EXPECT_EQ(aim->targetEntity, target);
        EXPECT_EQ(aim->targetPoint.z, 3.0f);
        EXPECT_EQ(aim->offset.y, 5.0f);
        EXPECT_EQ(aim->firePattern, 1);
        EXPECT_EQ(aim->burstLength, 1);
        EXPECT_EQ(aim->duration, -1);
    }
}

} // namespace
