/*
 * Checks how peds are knocked down, lie, get up and recover from under a vehicle, and when those
 * tasks agree to be aborted or come back from a save. Tasks are mostly placed in primary slot 3
 * and the whole world is run frame by frame; a frame is 20 ms of game time at the time step set
 * here, so a one-second clip takes about 50 frames. The tests empty the slot when done, which
 * destroys the task. The controls' disable flags and the save stream are shared state that
 * TearDown resets.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "Code/Core/FrameClock.h"
#include "Code/ai/Event.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/frontend/SerialStream.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TaskTestWorld;

// An event with whatever type and priority a test needs, to see which of the two decides an abort.
// It is handed straight to RequestAbort and not posted to a queue, since its Copy gives null.
class PriorityEvent : public CEvent {
public:
    PriorityEvent(int32_t t, int32_t p) : type(t), priority(p) {}
    int32_t TypeId() const override { return type; }
    int32_t PriorityLevel() const override { return priority; }
    CEvent* Copy() const override { return nullptr; }
    int32_t type;
    int32_t priority;
};

// Offers an ordinary ped and a player, type 0, in a fresh world. The second constructor lets a
// derived fixture change or leave out clips.
class GetUpTest : public ::testing::Test {
protected:
    GetUpTest() = default;
    // The ped file with the clip lengths given (a negative length leaves a clip out).
    explicit GetUpTest(const std::map<int32_t, float>& lengths) : world(lengths) {}
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        testkit::savestream::StartWriting();
        ped = world.AddPed();
        player = world.AddPed(0);
        TaskTestWorld::SetTimeStep(1.0f);
    }
    void TearDown() override
    {
        testkit::savestream::StartWriting();
        // The pad is static, so controls switched off by one test would otherwise stay off for the
        // next.
        CControlPad::ForPlayer(0)->disableFlags = 0;
    }
    static CTask* Slot(const CPedEntity* p) { return p->mind->taskManager.GetPrimary(3); }
    static int32_t Leaf(const CPedEntity* p)
    {
        // Follows the children down to the task that is actually doing the work, so a wrapper
        // reports its current step. An empty slot gives -1.
        const CTask* t = Slot(p);
        while (t && t->GetChild())
            t = t->GetChild();
        return t ? t->GetTypeId() : -1;
    }
    // Frames until the ped's slot empties (or the limit); the frames run.
    int32_t RunToEnd(const CPedEntity* p, int32_t limit)
    {
        int32_t frames = 0;
        // A task that never ends returns the limit, so callers check the slot as well as the
        // count.
        while (Slot(p) && frames < limit) {
            world.Frame();
            ++frames;
        }
        return frames;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    CPedEntity* player = nullptr;
};

TEST_F(GetUpTest, GetsUpFaceDownOrOnItsBack)
{
    for (const bool faceDown : {false, true}) {
        CPedEntity* lyingPed = world.AddPed();
        // Anim 24 is put on the ped as the lying pose. Bit 0x800 on it is what makes the stand-up
        // task choose 115, for face down, instead of 112.
        CAnimBlendAssociation* lying = AnimClumpBlendAnimation(lyingPed->GetClump(), 0, 24, 1000.0f);
        ASSERT_TRUE(lying);
        if (faceDown)
            lying->flags |= 0x800;
        auto* up = new CTaskSimpleStandUp;
        lyingPed->mind->taskManager.AssignPrimary(up, 3);
        world.Frame();
        EXPECT_TRUE(lyingPed->HasPedFlag(PED_FLAG_ALIGN_TO_GROUND));
        EXPECT_TRUE(lyingPed->HasPedFlag(PED_FLAG2_LYING)) << "not yet upright";
        ASSERT_TRUE(up->anim);
        EXPECT_EQ(up->anim->animId, faceDown ? 115 : 112);
        EXPECT_EQ(lyingPed->pedState, PED_IDLE);
        lyingPed->mind->taskManager.AssignPrimary(nullptr, 3);
    }
}

TEST_F(GetUpTest, TheWrapperStandsUpHoldsAnInstantAndEnds)
{
    ped->mind->taskManager.AssignPrimary(new CTaskComplexStandUp, 3);
    world.Frame();
    EXPECT_EQ(Leaf(ped), 205);
    // The frame already run is not counted, and the wrapper adds a short hold after the clip,
    // hence a range around 50 instead of an exact figure.
    const int32_t frames = RunToEnd(ped, 200);
    EXPECT_EQ(Slot(ped), nullptr);
    EXPECT_GE(frames, 45) << "the one-second get-up anim plays out";
    EXPECT_LE(frames, 55);
}

// A player takes a third of every hit, so each frame under the car costs it a third of the time step.
TEST_F(GetUpTest, APinnedPlayerStaysDownAndLosesTheTimeStepEachFrameUntilTheContactCheck)
{
    auto* car = new CVehicleEntity;
    car->physicsClass = 8;
    player->ignoredEntity = car;   // the collision code skips the car lying on the player
    // The contact check falls on frames where (frame counter + this value) mod 8 is 3, so 5 delays
    // it until the seventh frame.
    player->m_random = 5;
    player->health = 100.0f;
    CFrameClock::frameCounter = 0;   // (0 + 5) mod 8 = 5: no contact check in the first frames
    player->mind->taskManager.AssignPrimary(new CTaskSimpleStandUp, 3);
    for (int32_t i = 0; i < 6; ++i) {
        // The loop stops before 6, so this asserts that none of its frames is a check frame: the
        // sums mod 8 run 5, 6, 7, 0, 1, 2.
        ASSERT_EQ((CFrameClock::frameCounter + 5) % 8 == 3, i == 6);
        world.Frame();
        EXPECT_TRUE(player->HasPedFlag(PED_FLAG_PINNED_UNDER_VEHICLE)) << i;
        // With a time step of 1.0 the loss is 0.33 a frame, so health is 99.67 after the first and
        // 98.02 after the sixth.
        EXPECT_NEAR(player->health, 100.0f - 0.33f * static_cast<float>(i + 1), 1e-4f) << i;
    }
    EXPECT_NE(player->mind->eventQueue.FindByType(9), nullptr) << "each hurt is posted to the ped";
    // Frame 6: (6 + 5) mod 8 = 3, and without collision shapes nothing touches: the ped rises.
    world.Frame();
    // Still the loss of six frames: the check comes before the hurt, so the frame in which the ped
    // is freed costs nothing.
    EXPECT_NEAR(player->health, 100.0f - 0.33f * 6.0f, 1e-4f);
    EXPECT_EQ(player->ignoredEntity, nullptr);
    EXPECT_TRUE(static_cast<const CTaskSimpleStandUp*>(Slot(player))->anim);
    EXPECT_FALSE(player->HasPedFlag(PED_FLAG_PINNED_UNDER_VEHICLE));
    // The task goes before the car is deleted.
    player->mind->taskManager.AssignPrimary(nullptr, 3);
    delete car;

    // An ordinary ped under a vehicle is hurt only while player 0's controls are off, and then fatally.
    auto* truck = new CVehicleEntity;
    truck->physicsClass = 8;
    ped->ignoredEntity = truck;
    // With 0 here and the counter at 0, the two frames give 0 and 1, so no contact check can free
    // the ped in the meantime.
    ped->m_random = 0;
    CFrameClock::frameCounter = 0;
    ped->mind->taskManager.AssignPrimary(new CTaskSimpleStandUp, 3);
    world.Frame();
    EXPECT_FLOAT_EQ(ped->health, 100.0f);
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG_PINNED_UNDER_VEHICLE));
    CControlPad::ForPlayer(0)->disableFlags = 1;
    world.Frame();
    EXPECT_LE(ped->health, 0.0f);
    ped->mind->taskManager.AssignPrimary(nullptr, 3);
    ped->ignoredEntity = nullptr;
    delete truck;
}

TEST_F(GetUpTest, AStrongestCollisionWithACarThatIsNotExemptLetsThePedRise)
{
    auto* car = new CVehicleEntity;
    car->physicsClass = 8;
    // Registered as a tracked pointer, so it must be unregistered again below unless the frame has
    // already cleared it.
    ped->m_damageEntity = car->TrackPointer(&ped->m_damageEntity);
    // This is the difference from the pinned case: a car in the collision record alone does not
    // hold the ped down, as it is not the ignored entity.
    ped->ignoredEntity = nullptr;
    ped->m_random = 0;
    CFrameClock::frameCounter = 0;
    ped->mind->taskManager.AssignPrimary(new CTaskSimpleStandUp, 3);
    world.Frame();
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_PINNED_UNDER_VEHICLE));
    EXPECT_TRUE(static_cast<const CTaskSimpleStandUp*>(Slot(ped))->anim);
    ped->mind->taskManager.AssignPrimary(nullptr, 3);
    if (ped->m_damageEntity)
        ped->m_damageEntity->UntrackPointer(&ped->m_damageEntity);
    ped->m_damageEntity = nullptr;
    delete car;
}

TEST_F(GetUpTest, UrgentAbortsByEvent)
{
    struct Case {
        const char* what;
        int32_t eventType;   // 0 none
        int32_t priority;
        uint32_t ageMs;
        bool killed;
        bool agrees;
    };
    // A hurt is judged by its age and by whether it killed: 60 ms is accepted, 80 ms is not, and a
    // killing one is accepted at any of these ages. Other events need a priority above 60. The
    // priority given in the hurt rows is not passed to the event.
    const Case cases[] = {
        {"no event", 0, 0, 0, false, true},
        {"a fresh hurt", 9, 65, 0, false, true},
        {"a hurt three frames old", 9, 65, 60, false, true},
        {"a hurt four frames old", 9, 65, 80, false, false},
        {"an old hurt that killed", 9, 65, 500, true, true},
        {"priority 60", 20, 60, 0, false, false},
        {"priority 61", 20, 61, 0, false, true},
    };
    for (const Case& c : cases) {
        auto* up = new CTaskSimpleStandUp;
        ped->mind->taskManager.AssignPrimary(up, 3);
        world.Frame();
        ASSERT_TRUE(up->anim) << c.what;
        std::unique_ptr<CEvent> event;
        if (c.eventType == 9) {
            // Dated back from the current time, so that 60 ms makes it three frames old.
            auto* hurt = new CEventHurt(nullptr, TaskTestWorld::Time() - c.ageMs, 0, 3, 0);
            hurt->result.killed = c.killed ? 1 : 0;
            event.reset(hurt);
        } else if (c.eventType) {
            event.reset(new PriorityEvent(c.eventType, c.priority));
        }
        EXPECT_EQ(up->RequestAbort(ped, ABORT_URGENCY_URGENT, event.get()), c.agrees) << c.what;
        EXPECT_EQ(up->anim == nullptr, c.agrees) << c.what << ": the anim goes with an agreed abort";
        // A mere request is refused in all cases, whether or not the urgent abort has already
        // removed the anim.
        EXPECT_FALSE(up->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr)) << c.what;
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
    }
    // Without an anim only an anim already over (or a killing hurt) lets it agree.
    CTaskSimpleStandUp waiting;
    EXPECT_FALSE(waiting.RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
}

TEST_F(GetUpTest, AnImmediateAbortEndsTheWrapperWithoutTheHold)
{
    auto* wrapper = new CTaskComplexStandUp;
    ped->mind->taskManager.AssignPrimary(wrapper, 3);
    world.Frame();
    auto* up = static_cast<CTaskSimpleStandUp*>(wrapper->child);
    EXPECT_TRUE(up->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
    // This is how the wrapper tells an abort from a clip that played out: with the anim not over,
    // it makes no hold and ends.
    EXPECT_FALSE(up->animOver);
    EXPECT_EQ(wrapper->MakeNextChild(ped), nullptr);
    ped->mind->taskManager.AssignPrimary(nullptr, 3);
}

TEST_F(GetUpTest, KnockedDownBySide)
{
    const struct {
        int32_t side;
        int32_t anim;
    } cases[] = {{0, 24}, {1, 25}, {2, 26}, {3, 27}, {4, 24}, {-1, 24}};
    // Sides 0 to 3 map to anims 24 to 27; a side outside that range, such as 4 or -1, falls back
    // to 24.
    for (const auto& c : cases) {
        const CTaskComplexKnockedDown down(c.side, 1000);
        EXPECT_EQ(down.animId, c.anim) << c.side;
        EXPECT_EQ(down.animGroup, 0);
    }
}

TEST_F(GetUpTest, LyingTimeCountsOnlyOnTheGroundAndPlayersGetUpEarly)
{
    struct Case {
        const char* what;
        CPedEntity* pedUnder;
        bool controlsOff;
        int32_t lyingMs;
        int32_t minFrames;
        int32_t maxFrames;
    };
    // The limits count from the end of the anim, 50 frames in. A lying time of 5000 ms is 250
    // frames more, while a player with controls is up after about 25, half a second.
    const Case cases[] = {
        {"a player with controls", player, false, 5000, 50 + 24, 50 + 27},
        {"a player without controls", player, true, 5000, 50 + 249, 50 + 252},
        {"another ped", ped, false, 5000, 50 + 249, 50 + 252},
        {"lying time 0", ped, false, 0, 50, 51},
    };
    for (const Case& c : cases) {
        CPedEntity* p = c.pedUnder;
        CControlPad::ForPlayer(0)->disableFlags = c.controlsOff ? 1 : 0;
        // Kept off the ground at first, to show that the lying time does not start with the end of
        // the anim alone.
        p->SetPedFlag(PED_FLAG_ON_GROUND, false);
        auto* down = new CTaskComplexKnockedDown(2, c.lyingMs);
        p->mind->taskManager.AssignPrimary(down, 3);
        world.Frame();
        ASSERT_TRUE(down->IsLyingDown()) << c.what;
        EXPECT_NE(TaskTestWorld::Anim(p, 26), nullptr) << c.what << ": \"KO_skid_back\"";
        EXPECT_TRUE(p->HasPedFlag(PED_FLAG2_LYING));
        // The anim ends in the air: nothing counts until the ped is on the ground.
        world.Frames(100);
        ASSERT_TRUE(down->IsLyingDown()) << c.what;
        EXPECT_TRUE(static_cast<const CTaskSimpleKnockedDown*>(down->child)->animFinished) << c.what;
        p->SetPedFlag(PED_FLAG_ON_GROUND, true);
        int32_t frames = 0;
        // The cap makes a ped that never gets up fail the upper limit instead of hanging the test.
        while (down->IsLyingDown() && frames < 400) {
            world.Frame();
            ++frames;
        }
        frames += 50;   // as counted from the anim's end
        EXPECT_GE(frames, c.minFrames) << c.what;
        EXPECT_LE(frames, c.maxFrames) << c.what;
        EXPECT_EQ(Leaf(p), 205) << c.what << ": then getting up";
        p->mind->taskManager.AssignPrimary(nullptr, 3);
    }
}

TEST_F(GetUpTest, KnockedDownAborts)
{
    ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
    auto* down = new CTaskComplexKnockedDown(0, 3000);
    ped->mind->taskManager.AssignPrimary(down, 3);
    world.Frame();
    // The bump and the later event 93 have the same priority of 10, so it is the type that makes
    // the lying ped ignore one and agree to the other.
    const PriorityEvent bump(1, 10);
    EXPECT_FALSE(down->RequestAbort(ped, ABORT_URGENCY_URGENT, &bump)) << "a lying ped ignores a bump";
    EXPECT_FALSE(down->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    EXPECT_EQ(down->lyingTime, 3000) << "asked while lying: nothing changes";
    // Being arrested overrides even the event that is accepted right after the flag is cleared.
    ped->SetPedFlag(PED_FLAG_BEING_ARRESTED, true);
    const PriorityEvent stuck(93, 10);
    EXPECT_FALSE(down->RequestAbort(ped, ABORT_URGENCY_URGENT, &stuck)) << "held for arrest";
    ped->SetPedFlag(PED_FLAG_BEING_ARRESTED, false);
    EXPECT_TRUE(down->RequestAbort(ped, ABORT_URGENCY_URGENT, &stuck));
    ped->mind->taskManager.AssignPrimary(nullptr, 3);

    // Asked while getting up: the lying time drops to 0 and the answer is still no.
    auto* again = new CTaskComplexKnockedDown(0, 0);
    ped->mind->taskManager.AssignPrimary(again, 3);
    // A lying time of 0 leaves just the fall to play, about 50 frames, before the get-up step
    // begins.
    for (int32_t i = 0; i < 100 && Leaf(ped) != 205; ++i)
        world.Frame();
    ASSERT_EQ(Leaf(ped), 205);
    // Set to something other than 0 so that the reset can be seen.
    again->lyingTime = 700;
    EXPECT_FALSE(again->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    EXPECT_EQ(again->lyingTime, 0);
    ped->mind->taskManager.AssignPrimary(nullptr, 3);

    // Lying down for good: only an immediate abort ends it.
    auto* lie = new CTaskComplexLieDown(24, 0);
    ped->mind->taskManager.AssignPrimary(lie, 3);
    world.Frames(3);
    // The same event that ended the ordinary knock-down is refused here.
    EXPECT_FALSE(lie->RequestAbort(ped, ABORT_URGENCY_URGENT, &stuck));
    EXPECT_TRUE(lie->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
    ped->mind->taskManager.AssignPrimary(nullptr, 3);
}

TEST_F(GetUpTest, SetDownTimeReachesTheLyingStep)
{
    auto* down = new CTaskComplexKnockedDown(1, 3000);
    ped->mind->taskManager.AssignPrimary(down, 3);
    // Called before any frame has run: placing the task in the slot has already given it its lying
    // step. The new time must reach the wrapper, the step and the step's remaining time.
    down->SetDownTime(9000);
    const auto* lying = static_cast<const CTaskSimpleKnockedDown*>(down->child);
    EXPECT_EQ(lying->lyingTime, 9000u);
    EXPECT_EQ(lying->timeLeft, 9000u);
    EXPECT_EQ(down->lyingTime, 9000);
    ped->mind->taskManager.AssignPrimary(nullptr, 3);
}

TEST_F(GetUpTest, SaveRecords)
{
    // The records have to read back alike with the stream's sync flag off and on.
    for (const bool sync : {false, true}) {
        testkit::savestream::StartWriting();
        CSerialStream::syncFlag = sync;
        CTaskSimpleStandUp().WriteSave();
        CTaskComplexStandUp().WriteSave();
        CTaskSimpleKnockedDown(27, 0, 4500).WriteSave();
        CTaskComplexKnockedDown(27, 0, 4500).WriteSave();
        CTaskComplexLieDown(25, 0).WriteSave();
        testkit::savestream::ReadBack();
        // Records come back in the order written, one per call. The call that gives null must
        // still consume its record, or every later task would be read from the wrong place.
        std::unique_ptr<CTask> a(CTaskFactory::CreateFromSave());
        std::unique_ptr<CTask> none(CTaskFactory::CreateFromSave());
        std::unique_ptr<CTask> b(CTaskFactory::CreateFromSave());
        std::unique_ptr<CTask> c(CTaskFactory::CreateFromSave());
        std::unique_ptr<CTask> d(CTaskFactory::CreateFromSave());
        EXPECT_EQ(none, nullptr) << "206 is not restored";
        ASSERT_TRUE(a && b && c && d);
        EXPECT_EQ(a->GetTypeId(), 205);
        EXPECT_EQ(b->GetTypeId(), 206) << "the lying step comes back as the stand-up task";
        // The knock-down wrapper keeps its anim and lying time, unlike the lying step, whose
        // record does not bring back its own type.
        ASSERT_EQ(c->GetTypeId(), 208);
        const auto* down = static_cast<const CTaskComplexKnockedDown*>(c.get());
        EXPECT_EQ(down->animId, 27);
        EXPECT_EQ(down->lyingTime, 4500);
        ASSERT_EQ(d->GetTypeId(), 209);
        EXPECT_EQ(static_cast<const CTaskComplexLieDown*>(d.get())->animId, 25);
    }
    // The flag is static, so it is put back for whatever runs next.
    CSerialStream::syncFlag = false;
}

} // namespace

namespace {

// The data without the get-up clips: standing up is over at once instead of waiting for ever.
class GetUpWithoutClipsTest : public GetUpTest {
protected:
    // The negative lengths leave out 112 and 115, the clips for rising from the back and from face
    // down. The lying anim 24 remains.
    GetUpWithoutClipsTest() : GetUpTest({{112, -1.0f}, {115, -1.0f}}) {}
};

TEST_F(GetUpWithoutClipsTest, StandingUpWithoutTheClipEndsAtOnce)
{
    for (const bool faceDown : {false, true}) {
        CPedEntity* lying = world.AddPed(faceDown ? 4 : 0);
        CAnimBlendAssociation* down = AnimClumpBlendAnimation(lying->GetClump(), 0, 24, 1000.0f);
        ASSERT_TRUE(down);
        if (faceDown)
            down->flags |= 0x800;
        lying->mind->taskManager.AssignPrimary(new CTaskComplexStandUp, 3);
        // The same wrapper takes about 50 frames when the clips exist, so a count of at most 5
        // shows that it did not wait for one.
        const int32_t frames = RunToEnd(lying, 200);
        EXPECT_EQ(Slot(lying), nullptr) << faceDown;
        EXPECT_LE(frames, 5) << faceDown << ": no get-up clip to play out";
    }
}

} // namespace
