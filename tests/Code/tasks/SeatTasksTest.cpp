/*
 * Checks sitting on a seat as a chain of steps: a hold (203), sitting down (220), idling (221) and
 * getting up (222). Most checks put the whole sitting task into primary slot 3, step the world and
 * record the innermost task's type and the anims on the ped; the last two tests drive single steps
 * by hand. The loaded flag and reference count of the anim block belong to the library, not the
 * fixture, so they carry over from one test to the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/tasks/SeatTasks.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

constexpr int32_t kAttractorsGroup = 53;

class SeatTasksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
        block = CAnimLibrary::GetBlockIndex("attractors");
        ASSERT_GE(block, 0);
        ASSERT_TRUE(CAnimLibrary::GetBlock(block)->loaded);
    }
    // One test ends with the flag cleared, and SetUp would fail in the next test if it stayed so.
    void TearDown() override { SetBlockLoaded(true); }

    CTask* Slot() const { return ped->mind->taskManager.GetPrimary(3); }
    // Follows the children down to the innermost task; -1 means that the slot is empty.
    int32_t LeafType() const
    {
        const CTask* t = Slot();
        while (t && t->GetChild())
            t = t->GetChild();
        return t ? t->GetTypeId() : -1;
    }
    // The leaf types in the order they ran, each once, until the task ends or the frames run out.
    std::vector<int32_t> RunAndRecord(int32_t maxFrames, std::vector<int32_t>* anims = nullptr,
                                      const std::vector<int32_t>& watch = {})
    {
        std::vector<int32_t> leaves;
        for (int32_t i = 0; i < maxFrames && Slot(); ++i) {
            world.Frame();
            const int32_t leaf = LeafType();
            // Only a change is recorded. Holds in a row give a single 203, but a type that came
            // back after another would be listed again. The -1 of the frame on which the task ends
            // is left out.
            if (leaf != -1 && (leaves.empty() || leaves.back() != leaf))
                leaves.push_back(leaf);
            if (anims)
                for (int32_t id : watch)
                    if (TaskTestWorld::Anim(ped, id) && std::find(anims->begin(), anims->end(), id) == anims->end())
                        anims->push_back(id);
        }
        return leaves;
    }
    // Changes only the flag; the anim data itself is neither loaded nor freed.
    void SetBlockLoaded(bool loaded) { CAnimLibrary::GetBlock(block)->loaded = loaded ? 1 : 0; }

    TaskTestWorld world{{}, {kAttractorsGroup}};
    CPedEntity* ped = nullptr;
    int32_t block = -1;
};

TEST_F(SeatTasksTest, SequencesOfPlainAndStepSeats)
{
    struct Case {
        uint8_t stepSeat;
        uint8_t seated;
        std::vector<int32_t> leaves;
        std::vector<int32_t> anims;   // in the order they first showed
    } cases[] = {
        {0, 0, {203, 220, 221, 222}, {148, 150, 149}},
        {1, 0, {203, 220, 221, 222}, {308, 310, 309}},
        // Placed on the seat: no sit-down, but still a get-up.
        {0, 1, {203, 221, 222}, {150, 149}},
        {1, 1, {203, 221, 222}, {310, 309}},
    };
    for (const Case& c : cases) {
        // A fresh ped each time: the anims of the last sitting stay faded out on a clump.
        ped = world.AddPed();
        ped->mind->taskManager.AssignPrimary(new CTaskComplexSit(2000, c.stepSeat, c.seated), 3);
        std::vector<int32_t> anims;
        // 1000 frames of 20 ms are 20 s, far more than the 2000 ms of idling, so an empty slot
        // afterwards means that the task ended by itself.
        const auto leaves = RunAndRecord(1000, &anims, {148, 149, 150, 308, 309, 310});
        EXPECT_EQ(Slot(), nullptr);
        EXPECT_EQ(leaves, c.leaves) << int(c.stepSeat) << int(c.seated);
        EXPECT_EQ(anims, c.anims) << int(c.stepSeat) << int(c.seated);
    }
}

TEST_F(SeatTasksTest, AStepSeatHoldsStillUntilTheBlockLoadsAndReferencesItWhileSitting)
{
    SetBlockLoaded(false);
    ped->mind->taskManager.AssignPrimary(new CTaskComplexSit(1000, 1, 0), 3);
    // 300 frames are 6 s, or about sixty holds of 100 ms, which the recording folds into one
    // entry.
    const auto waiting = RunAndRecord(300);
    EXPECT_EQ(waiting, std::vector<int32_t>{203}) << "100 ms holds, one after the other, for as long as it takes";
    EXPECT_EQ(CAnimLibrary::GetBlockRefCount(block), 0);
    EXPECT_EQ(static_cast<const CTaskComplexSit*>(Slot())->blockHeld, 0);

    SetBlockLoaded(true);
    world.Frame();
    EXPECT_EQ(static_cast<const CTaskComplexSit*>(Slot())->blockHeld, 1);
    const int32_t held = CAnimLibrary::GetBlockRefCount(block);
    // A lower bound only, because playing anims hold references to the block as well.
    EXPECT_GE(held, 1);
    auto rest = RunAndRecord(1000);
    // The block is taken while the last hold may still be running, so a leading 203 is allowed and
    // dropped before comparing.
    if (!rest.empty() && rest.front() == 203)
        rest.erase(rest.begin());
    EXPECT_EQ(rest, (std::vector<int32_t>{220, 221, 222})) << "sits as soon as the block is there";
    EXPECT_EQ(Slot(), nullptr);

    // The task's own reference goes with it; the anims it played keep theirs while they live.
    ped->mind->taskManager.AssignPrimary(new CTaskComplexSit(60000, 1, 1), 3);
    // 10 frames are 200 ms, longer than a 100 ms hold, and the 60000 ms keep the ped seated while
    // the references are counted.
    world.Frames(10);
    const int32_t withTask = CAnimLibrary::GetBlockRefCount(block);
    ped->mind->taskManager.AssignPrimary(nullptr, 3);
    EXPECT_EQ(CAnimLibrary::GetBlockRefCount(block), withTask - 1);

    // A plain seat never waits for the block.
    SetBlockLoaded(false);
    ped->mind->taskManager.AssignPrimary(new CTaskComplexSit(500, 0, 0), 3);
    EXPECT_EQ(RunAndRecord(1000), (std::vector<int32_t>{203, 220, 221, 222}));
    // The count is for the whole block, so zero also means that the step seat's anims from above
    // have let go by now.
    EXPECT_EQ(CAnimLibrary::GetBlockRefCount(block), 0);
}

TEST_F(SeatTasksTest, OnlyAnImmediateAbortCutsTheSitting)
{
    for (const AbortUrgency urgency : {ABORT_URGENCY_ASK, ABORT_URGENCY_URGENT}) {
        ped->mind->taskManager.AssignPrimary(new CTaskComplexSit(60000, 0, 1), 3);
        // Waits out the opening hold; the limit of 20 frames, 400 ms, keeps a failure from looping
        // for ever.
        for (int32_t i = 0; i < 20 && LeafType() != 221; ++i)
            world.Frame();
        ASSERT_EQ(LeafType(), 221);
        world.Frames(5);
        EXPECT_FALSE(Slot()->RequestAbort(ped, urgency, nullptr)) << urgency;
        // The refused request still takes effect: with no time left the idle ends and the get-up
        // follows, which is why 222 is the only leaf recorded next.
        EXPECT_EQ(static_cast<const CTaskComplexSit*>(Slot())->duration, 0);
        EXPECT_EQ(RunAndRecord(500), (std::vector<int32_t>{222})) << "gets up before ending, " << urgency;
        EXPECT_EQ(Slot(), nullptr);
        world.Frames(60);
    }

    ped->mind->taskManager.AssignPrimary(new CTaskComplexSit(60000, 0, 1), 3);
    for (int32_t i = 0; i < 20 && LeafType() != 221; ++i)
        world.Frame();
    world.Frames(5);
    ASSERT_NE(TaskTestWorld::Anim(ped, 150), nullptr);
    EXPECT_TRUE(Slot()->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
    // Advances the anims only if the idle is still attached, so removal at once and removal at the
    // next update both pass.
    TaskTestWorld::Anim(ped, 150) ? world.AdvanceAnims() : void();
    EXPECT_EQ(TaskTestWorld::Anim(ped, 150), nullptr) << "the idle anim is gone at once";
}

TEST_F(SeatTasksTest, GetUpAbortByUrgency)
{
    struct Case {
        AbortUrgency urgency;
        bool agrees;
        bool animStays;   // after the next anim update
        // The change of blend per second, negative when fading out. Over 20 ms, -4 takes off 0.08
        // and the anim stays for now, while -1000 takes off 20, more than the full blend of 1, so
        // it goes in one update. The positive 4 lets the anim play on without the task.
        float blendDelta; // the anim's blend delta right after the request
    } cases[] = {
        {ABORT_URGENCY_ASK, false, true, -4.0f},
        {ABORT_URGENCY_URGENT, true, true, 4.0f},
        {ABORT_URGENCY_IMMEDIATE, true, false, -1000.0f},
    };
    for (const Case& c : cases) {
        ped = world.AddPed();
        CTaskSimpleGetUpFromSeat task(0);
        EXPECT_FALSE(task.Perform(ped));
        ASSERT_NE(task.anim, nullptr);
        for (int32_t i = 0; i < 10; ++i)
            world.AdvanceAnims();
        // Kept apart because two of the three requests clear the task's own pointer.
        CAnimBlendAssociation* anim = task.anim;
        EXPECT_EQ(task.RequestAbort(ped, c.urgency, nullptr), c.agrees) << c.urgency;
        EXPECT_FLOAT_EQ(anim->blendDelta, c.blendDelta) << c.urgency;
        EXPECT_EQ(task.anim == nullptr, c.urgency != ABORT_URGENCY_ASK) << "detached unless only asked";
        world.AdvanceAnims();
        // Looked up again by number, since an immediate abort may have freed the object behind the
        // saved pointer.
        EXPECT_EQ(TaskTestWorld::Anim(ped, 149) != nullptr, c.animStays) << c.urgency;
    }
}

TEST_F(SeatTasksTest, AZeroIdleSitsOneStep)
{
    CTaskSimpleSitIdle idle(0, 0);
    EXPECT_TRUE(idle.Perform(ped)) << "a zero duration is over at the first step";
    EXPECT_NE(idle.anim, nullptr) << "the idle anim was still started";
    const float speed = idle.anim->speed;
    // A range, as the test doesn't rely on one fixed speed: 0.9 itself passes, 1.5 does not.
    EXPECT_GE(speed, 0.9f);
    EXPECT_LT(speed, 1.5f);

    // Asked politely before its first step, the idle ends at that step.
    CTaskSimpleSitIdle asked(60000, 0);
    EXPECT_FALSE(asked.RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
    // The idle refuses but marks itself with -1, which ends the next step just as the zero
    // duration does above.
    EXPECT_EQ(asked.duration, -1);
    EXPECT_TRUE(asked.Perform(ped));
}

} // namespace
