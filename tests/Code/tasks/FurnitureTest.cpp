/*
 * Drives the chair, house furniture and office seat tasks frame by frame on one ped and checks
 * which animation plays, where the ped ends up and when the task finishes. SetUp places the ped by
 * an interior point and writes round numbers into the static animation offsets, so that expected
 * positions can be worked out by hand. The tests call Perform and then advance the animations,
 * directly or through Run and RunUntilAnim. Offsets, animation templates and the block's loaded
 * state outlive a test, so changes to them have to be put back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/Interior.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/tasks/FurnitureTasks.h"
#include "testkit/TaskTestWorld.h"
#include "TaskTestNames.h"

namespace {

using testkit::TaskTestWorld;


// Keeps the measured offsets of the one static record as they were, so that no later test sees this one's values.
struct SavedOffsets {
    SavedOffsets()
        : measured(CInteriorAnimOffsets::measured), getup(CInteriorAnimOffsets::getupStart),
          h337(CInteriorAnimOffsets::house337), h340(CInteriorAnimOffsets::house340),
          o328(CInteriorAnimOffsets::office328), h343(CInteriorAnimOffsets::house343),
          fixed(CInteriorAnimOffsets::fixedOffset)
    {
    }
    // Doing this in the destructor means the values also come back when a failed ASSERT leaves the
    // test early.
    ~SavedOffsets()
    {
        CInteriorAnimOffsets::measured = measured;
        CInteriorAnimOffsets::getupStart = getup;
        CInteriorAnimOffsets::house337 = h337;
        CInteriorAnimOffsets::house340 = h340;
        CInteriorAnimOffsets::office328 = o328;
        CInteriorAnimOffsets::house343 = h343;
        CInteriorAnimOffsets::fixedOffset = fixed;
    }
    uint8_t measured;
    CVec3 getup, h337, h340, o328, h343, fixed;
};

class FurnitureTest : public ::testing::Test {
protected:
    // Clip lengths in seconds by animation id, then the animation groups. At 20 ms a frame, 0.2
    // seconds is about 10 frames, which fits the 40-frame limits used below.
    FurnitureTest()
        : world({{343, 0.2f}, {344, 0.2f}, {337, 0.2f}, {339, 0.2f}, {328, 0.2f}, {329, 0.2f}, {333, 0.2f}},
                {84, 85})
    {
    }
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        GameRandomSeed(7);
        TaskTestWorld::SetTimeStep(1.0f);
        ped = world.AddPed();
        ped->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
        ped->heading = ped->desiredHeading = 0.0f;
        ped->EnsureMatrix();
        ped->GetFullMatrix().position = CVec3(0.0f, 0.0f, 1.0f);
        point.type = 1;
        point.position = CVec3(0.0f, 0.5f, 1.0f);
        point.direction = CVec3(0.0f, -1.0f, 0.0f);
        // The z of 0.5 is there to be ignored: the chair tests expect the ped to stay at z 1.0,
        // not to rise to 1.5.
        CInteriorAnimOffsets::house343 = CVec3(0.0f, 1.0f, 0.5f);
        CInteriorAnimOffsets::house340 = CVec3(1.0f, 0.0f, 0.0f);
        CInteriorAnimOffsets::office328 = CVec3(0.0f, 0.5f, 0.0f);
    }

    // Frames of the task alone (its Perform, then the anims and the clock) until it finishes; -1 when it has not
    // within the limit.
    int32_t Run(CTaskSimple& task, int32_t limit)
    {
        // The count starts at 0, so a task that finishes on its first Perform gives 0, and callers
        // check for a result of at least 0.
        for (int32_t i = 0; i < limit; ++i) {
            if (task.Perform(ped))
                return i;
            world.AdvanceAnims();
        }
        return -1;
    }
    // Frames until the anim plays on the ped (at most the limit); false when it never does.
    bool RunUntilAnim(CTaskSimple& task, int32_t id, int32_t limit)
    {
        for (int32_t i = 0; i < limit; ++i) {
            // Looking before Perform leaves the task untouched once the anim plays, so the caller
            // decides when the next Perform happens.
            if (TaskTestWorld::Anim(ped, id))
                return true;
            if (task.Perform(ped))
                return false;
            world.AdvanceAnims();
        }
        return TaskTestWorld::Anim(ped, id) != nullptr;
    }

    // Declared before the world, so it copies the offsets before SetUp writes them and is
    // destroyed after the world.
    SavedOffsets saved;
    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    CInteriorInfoPoint point;
};

TEST_F(FurnitureTest, MeasureTakesRootKeyDifferencesOnce)
{
    // Synthetic clips with root translation keys stand in for the group's own for the measurement.
    struct Clip {
        int32_t group, id;
        CVec3 first, last;
    };
    // For 112 the first key itself is expected, so the 9.0 values must not show up. The others
    // give last minus first: 337 is (1.5 - 1, 2 - 1, -0.25 - 0) = (0.5, 1, -0.25).
    const Clip clips[] = {
        {0, 112, CVec3(0.1f, 0.2f, 0.3f), CVec3(9.0f, 9.0f, 9.0f)},
        {84, 337, CVec3(1.0f, 1.0f, 0.0f), CVec3(1.5f, 2.0f, -0.25f)},
        {84, 340, CVec3(0.0f, 0.0f, 0.0f), CVec3(-1.0f, 0.5f, 0.0f)},
        {85, 328, CVec3(2.0f, 0.0f, 1.0f), CVec3(2.0f, 0.75f, 0.5f)},
        {84, 343, CVec3(0.0f, -1.0f, 0.0f), CVec3(0.25f, 0.0f, 0.0f)},
    };
    // Sized once up front, because the templates keep pointers to the elements and a growing
    // vector would move them.
    std::vector<CAnimClip> made(std::size(clips));
    std::vector<CAnimClip*> kept;
    for (size_t i = 0; i < std::size(clips); ++i) {
        CAnimAssocTemplate* t = CAnimLibrary::GetTemplate(clips[i].group, clips[i].id);
        ASSERT_TRUE(t) << clips[i].id;
        ASSERT_TRUE(made[i].AllocateSequences(1));
        CAnimSequence& root = made[i].sequences[0];
        ASSERT_TRUE(root.SetNumKeys(3, true, false));
        root.Translation(0) = clips[i].first;
        // A middle key that must not affect the result; only the first and last keys count.
        root.Translation(1) = CVec3(7.0f, 7.0f, 7.0f);
        root.Translation(2) = clips[i].last;
        kept.push_back(t->clip);
        t->clip = &made[i];
    }
    CInteriorAnimOffsets::measured = 0;
    CInteriorAnimOffsets::Measure();
    const auto expectVec = [](const CVec3& got, const CVec3& want) {
        EXPECT_NEAR(got.x, want.x, 1e-6f);
        EXPECT_NEAR(got.y, want.y, 1e-6f);
        EXPECT_NEAR(got.z, want.z, 1e-6f);
    };
    EXPECT_EQ(CInteriorAnimOffsets::measured, 1);
    expectVec(CInteriorAnimOffsets::getupStart, CVec3(0.1f, 0.2f, 0.3f));
    expectVec(CInteriorAnimOffsets::house337, CVec3(0.5f, 1.0f, -0.25f));
    expectVec(CInteriorAnimOffsets::house340, CVec3(-1.0f, 0.5f, 0.0f));
    expectVec(CInteriorAnimOffsets::office328, CVec3(0.0f, 0.75f, -0.5f));
    expectVec(CInteriorAnimOffsets::house343, CVec3(0.25f, 1.0f, 0.0f));
    // None of the table's clips yields this value; it is expected whatever the keys hold.
    expectVec(CInteriorAnimOffsets::fixedOffset, CVec3(-1.841797f, -0.326172f, -0.012695f));

    // A later call returns at once.
    made[4].sequences[0].Translation(2) = CVec3(5.0f, 5.0f, 5.0f);
    // Had it measured again, the changed last key would give (5 - 0, 5 + 1, 5 - 0) = (5, 6, 5).
    CInteriorAnimOffsets::Measure();
    expectVec(CInteriorAnimOffsets::house343, CVec3(0.25f, 1.0f, 0.0f));

    // The templates must get their own clips back before the vector goes, or they would point at
    // destroyed ones.
    for (size_t i = 0; i < std::size(clips); ++i) {
        CAnimLibrary::GetTemplate(clips[i].group, clips[i].id)->clip = kept[i];
        made[i].Destroy();
    }
}

TEST_F(FurnitureTest, ChairGetsOnSitsForTheDurationAndGetsOff)
{
    CTaskSimpleSitInChair chair(200, &point, 0);
    ASSERT_FALSE(chair.Perform(ped));
    ASSERT_TRUE(TaskTestWorld::Anim(ped, 343));
    world.AdvanceAnims();
    ASSERT_FALSE(chair.Perform(ped));
    EXPECT_GT(ped->animVelocity[1], 0.0f) << "slides toward the point";
    // A half turn may be stored as plus or minus pi, hence the absolute value.
    EXPECT_NEAR(std::fabs(ped->desiredHeading), kPi, 1e-5f) << "turns to the point's facing";

    ASSERT_TRUE(RunUntilAnim(chair, 345, 40));
    chair.Perform(ped);   // the stay anim's move
    // The ped started at y 0 and the 343 offset adds 1.0 in y.
    EXPECT_NEAR(ped->GetPosition().y, 1.0f, 1e-5f);
    EXPECT_NEAR(ped->GetPosition().z, 1.0f, 1e-5f) << "height kept";
    EXPECT_NEAR(std::fabs(ped->heading), kPi, 1e-5f) << "turned about to sit";

    // The duration of 200 ms is about 10 frames, well within the limit of 40.
    ASSERT_TRUE(RunUntilAnim(chair, 344, 40)) << "the duration ends the stay";
    EXPECT_GE(Run(chair, 40), 0);
}

TEST_F(FurnitureTest, PlacedSeatedStartsInTheStayAnimAndIsMoved)
{
    CTaskSimpleSitInChair chair(-1, &point, 1);
    chair.Perform(ped);
    EXPECT_FALSE(TaskTestWorld::Anim(ped, 343));
    ASSERT_TRUE(TaskTestWorld::Anim(ped, 345));
    world.AdvanceAnims();
    chair.Perform(ped);
    EXPECT_NEAR(ped->GetPosition().y, 1.0f, 1e-5f);
    EXPECT_NEAR(ped->GetPosition().z, 1.0f, 1e-5f);

    // Without a duration the ped stays seated until an abort is asked.
    EXPECT_EQ(Run(chair, 300), -1);
    EXPECT_TRUE(TaskTestWorld::Anim(ped, 345));
    // The request is refused but not lost: it makes the ped get off, so the next run ends within
    // 40 frames where 300 were not enough before.
    EXPECT_FALSE(chair.RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
    EXPECT_GE(Run(chair, 40), 0);
}

TEST_F(FurnitureTest, AbortsAtEachStage)
{
    {
        // Asked while getting on: the get-on anim fades fast; its end finishes the step without a get-off.
        CTaskSimpleSitInChair chair(-1, &point, 0);
        chair.Perform(ped);
        ASSERT_FALSE(chair.RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
        chair.Perform(ped);
        ASSERT_TRUE(TaskTestWorld::Anim(ped, 343));
        EXPECT_FLOAT_EQ(TaskTestWorld::Anim(ped, 343)->blendDelta, -8.0f);
        EXPECT_GE(Run(chair, 40), 0);
        EXPECT_FALSE(TaskTestWorld::Anim(ped, 344));
    }
    {
        // Asked while getting off: the get-off plays three times as fast.
        CTaskSimpleSitInChair chair(0, &point, 1);
        // Placed seated with a duration of 0, the ped goes on to the get-off almost at once.
        ASSERT_TRUE(RunUntilAnim(chair, 344, 10));
        chair.RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
        chair.Perform(ped);
        EXPECT_FLOAT_EQ(TaskTestWorld::Anim(ped, 344)->speed, 3.0f);
        world.AdvanceAnims();
    }
    // Immediate: the anim is cut and the task stops at once.
    CTaskSimpleSitInChair chair(-1, &point, 1);
    chair.Perform(ped);
    // Fetched before the abort, since the task drops its own pointer. It can still be read
    // afterwards because the anims are not advanced in between.
    CAnimBlendAssociation* stay = TaskTestWorld::Anim(ped, 345);
    ASSERT_TRUE(stay);
    EXPECT_TRUE(chair.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
    EXPECT_FLOAT_EQ(stay->blendDelta, -1000.0f);
    EXPECT_EQ(chair.anim, nullptr);
}

TEST_F(FurnitureTest, UnloadedBlockEndsTheStepWhereThePedStands)
{
    CAnimBlock* block = CAnimLibrary::FindBlock("int_house");
    ASSERT_TRUE(block);
    block->loaded = 0;
    // Both ways of starting are tried, since a ped placed seated skips the get-on but needs the
    // block's anims just as much.
    for (const uint8_t seated : {0, 1}) {
        CTaskSimpleSitInChair chair(-1, &point, seated);
        EXPECT_TRUE(chair.Perform(ped));
        CTaskSimpleUseHouseFurniture bed(-1, &point, seated, 337);
        EXPECT_TRUE(bed.Perform(ped));
        EXPECT_EQ(ped->mind->behaviourFlags[0], 1);
    }
    EXPECT_FLOAT_EQ(ped->GetPosition().y, 0.0f);
    EXPECT_FALSE(TaskTestWorld::Anim(ped, 343));
    // The block belongs to the shared library, so later tests would find it unloaded.
    block->loaded = 1;
}

TEST_F(FurnitureTest, HouseFurnitureHoldsTheBehaviourOffWhileInUse)
{
    CTaskSimpleUseHouseFurniture sofa(0, &point, 1, 340);
    sofa.Perform(ped);
    ASSERT_TRUE(TaskTestWorld::Anim(ped, 341));
    // The flag is 0 during use and back to 1 at the end, also when the task finishes without
    // having played anything, as with the unloaded block.
    EXPECT_EQ(ped->mind->behaviourFlags[0], 0);
    world.AdvanceAnims();
    sofa.Perform(ped);
    EXPECT_NEAR(ped->GetPosition().x, 1.0f, 1e-5f) << "moved by the 340 offset";
    EXPECT_GE(Run(sofa, 60), 0);
    EXPECT_EQ(ped->mind->behaviourFlags[0], 1);
}

TEST_F(FurnitureTest, OfficeSeatWorksInLoopsAndTurnsAboutWhenDone)
{
    // Each work loop is one of the three anims with its own time range.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        GameRandomSeed(seed);
        CTaskSimpleUseOfficeSeat seat(-1, &point, 1);
        seat.StartWorkLoop(ped, 1000.0f);
        ASSERT_TRUE(seat.anim);
        const int32_t id = seat.animId;
        const int32_t ms = seat.loopTimer.interval;
        if (id == 331) {
            EXPECT_GE(ms, 7000);
            EXPECT_LT(ms, 12000);
        } else {
            EXPECT_TRUE(id == 330 || id == 332) << id;
            EXPECT_GE(ms, 2000);
            EXPECT_LT(ms, 5000);
        }
        // Cutting the anim and advancing one frame clears it away before the next seed starts
        // another loop on the same ped.
        seat.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr);
        world.AdvanceAnims();
    }

    // Loops give way to variations and loops until the stay is over; then the get-off and the turn about.
    GameRandomSeed(3);
    // A stay of 20000 ms is 1000 frames, so the limit of 1500 leaves 500 for the last loop, the
    // get-off and the turn.
    CTaskSimpleUseOfficeSeat seat(20000, &point, 1);
    std::set<int32_t> seen;
    for (int32_t i = 0; i < 1500 && !seat.Perform(ped); ++i) {
        if (seat.anim)
            seen.insert(seat.animId);
        world.AdvanceAnims();
    }
    EXPECT_TRUE(seen.count(329)) << "got off";
    int32_t variations = 0;
    for (const int32_t id : seen) {
        // The get-on, 328, lies outside the range, so this also shows that a ped placed seated
        // skips it. The ids are 329 for the get-off, 330 to 332 for loops and 333 to 336 for
        // variations.
        EXPECT_TRUE(id >= 329 && id <= 336) << id;
        variations += id >= 333 && id <= 336;
    }
    EXPECT_GT(variations, 0);
    EXPECT_NEAR(std::fabs(ped->heading), kPi, 1e-5f);
}

} // namespace
