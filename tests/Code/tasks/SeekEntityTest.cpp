/*
 * Runs entity-seeking tasks on a ped in a small simulated world and reads their progress from the
 * type of the child task under the seek. The behaviour tests put a seek into primary slot 3, move
 * the target or the ped by hand, step the world and look at the slot again, which is empty once
 * the seek has ended. A frame is 20 ms, so frame counts are picked to fall just before or just
 * after a deadline. The record and copy tests build their tasks directly, without the slot. Squad
 * tables, the frame counter and the save stream are shared state that outlives a single test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/frontend/SerialStream.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"
#include "testkit/SpeechLog.h"

namespace {

using testkit::TaskTestWorld;
using Seek = CTaskComplexSeekEntity;

// The ped starts at the origin and the target 20 units ahead along +y, well outside the arrival
// radius of 1, so a plain seek begins by walking.
class SeekEntityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        testkit::savestream::StartWriting();
        ped = world.AddPed();
        other = world.AddPed();
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        other->SetPosition(CVec3(0.0f, 20.0f, 0.0f));
    }
    void TearDown() override
    {
        testkit::savestream::StartWriting();
        // The squad tables are static and the squad tests write to them. Resetting them here also
        // covers a test that a failed assertion left early.
        testkit::ResetPedSquads();
    }

    // A seek of the entity position (sub-type 1) with a 1000 ms re-plan.
    Seek* Give(CWorldEntity* entity, int32_t giveUpMs = 50000, float approach = 0.0f, uint8_t flags = 3)
    {
        auto* seek = new CTaskComplexSeekEntityPosition({}, entity, giveUpMs, 1000, 1.0f, 2.0f, approach, 2.0f, 6,
                                                        flags);
        // The slot takes the seek over; the returned pointer is only for looking inside it and
        // must not be used once the seek has ended or another task has taken the slot.
        ped->mind->taskManager.AssignPrimary(seek, 3);
        return seek;
    }
    CTask* Slot() const { return ped->mind->taskManager.GetPrimary(3); }
    int32_t ChildType() const
    {
        // -1 stands both for an empty slot and for a seek without a child, so tests that expect
        // the end check Slot() itself.
        const CTask* s = Slot();
        return s && s->GetChild() ? s->GetChild()->GetTypeId() : -1;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    CPedEntity* other = nullptr;
};

TEST_F(SeekEntityTest, WithoutAnEntityTheSeekIsATiredSecondThenEnds)
{
    Give(nullptr);
    EXPECT_EQ(ChildType(), 219);
    const uint32_t start = TaskTestWorld::Time();
    // The 3000 ms limit keeps a seek that never ends from hanging the test; the slot check below
    // then fails instead.
    while (Slot() && TaskTestWorld::Time() - start < 3000)
        world.Frame();
    EXPECT_EQ(Slot(), nullptr);
    EXPECT_GE(TaskTestWorld::Time() - start, 1000u);
    // At 20 ms a frame this leaves five frames of slack for starting the child and noticing its
    // end.
    EXPECT_LE(TaskTestWorld::Time() - start, 1100u);
}

TEST_F(SeekEntityTest, FirstChildByDistanceVehicleAndApproach)
{
    struct Case {
        const char* name;
        CVec3 target;
        float approach;
        uint8_t flags;
        bool inVehicle;
        int32_t child;
        int32_t listSteps;   // for 244: the steps' types in order
        int32_t firstStep;
    };
    // With an arrival radius of 1, a target 0.5 away counts as reached and one 1.5 away does not.
    // Flag bit 1 adds the facing step: flags 3 give 920 and then the hold, flags 1 only the hold.
    // An approach of 5 takes in the target at 3 but not the one at 8.
    const Case cases[] = {
        {"arrived, facing", {0.5f, 0.0f, 0.0f}, 0.0f, 3, false, 244, 2, 920},
        {"arrived, not facing", {0.5f, 0.0f, 0.0f}, 0.0f, 1, false, 244, 1, 203},
        {"approach 0 always warps", {0.0f, 1.5f, 0.0f}, 0.0f, 3, false, 906, 0, 0},
        {"within the approach", {0.0f, 3.0f, 0.0f}, 5.0f, 3, false, 903, 0, 0},
        {"beyond the approach", {0.0f, 8.0f, 0.0f}, 5.0f, 3, false, 906, 0, 0},
        {"in a vehicle", {0.0f, 8.0f, 0.0f}, 0.0f, 3, true, 704, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        other->SetPosition(c.target);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, c.inVehicle);
        std::unique_ptr<CVehicleEntity> car(c.inVehicle ? new CVehicleEntity : nullptr);
        ped->vehicle = car.get();
        // Starts from a move state other than 1, so that the check for 1 below shows that arriving
        // stopped the ped.
        ped->RequestMoveState(4);
        Seek* seek = Give(other, 50000, c.approach, c.flags);
        if (c.inVehicle) {
            EXPECT_EQ(static_cast<const CTaskComplexGetOutOfCar*>(seek->child)->vehicle, car.get());
        }
        // The ped lets go of the car before the assertion below, which would leave the test at
        // once and destroy the car with it.
        ped->vehicle = nullptr;
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        ASSERT_EQ(ChildType(), c.child);
        if (c.child == 244) {
            EXPECT_NE(seek->flags & Seek::SEEK_ARRIVED, 0);
            EXPECT_EQ(ped->requestedMoveState, 1);
            const auto* list = static_cast<const CTaskComplexTaskList*>(seek->child);
            int32_t steps = 0;
            // The list has a fixed set of places and unused ones are null, so the steps are
            // counted rather than read from a size.
            for (const CTask* s : list->steps)
                steps += s ? 1 : 0;
            EXPECT_EQ(steps, c.listSteps);
            EXPECT_EQ(list->steps[0]->GetTypeId(), c.firstStep);
            // The hold is the last step: index 1 behind the facing step, or index 0 when it is
            // alone, where it is also the first step checked above.
            const auto* hold = static_cast<const CTaskSimpleHoldStill*>(list->steps[c.listSteps - 1]);
            EXPECT_EQ(hold->duration, 100);
        }
        // Empties the slot while the car still exists, because the child of the vehicle row points
        // to it and the car goes at the end of this round.
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
    }
}

TEST_F(SeekEntityTest, TheGoToChildIsReTargetedInPlaceAtTheReplanInterval)
{
    Seek* seek = Give(other);
    ASSERT_EQ(ChildType(), 906);
    const CTask* walk = seek->child;
    other->SetPosition(CVec3(10.0f, 20.0f, 0.0f));
    world.Frames(45);   // 900 ms
    // 900 ms is short of the 1000 ms interval, so the walk still heads for the old x of 0 although
    // the target has moved.
    EXPECT_EQ(static_cast<const CTaskComplexReachPointOrWarp*>(seek->child)->target.x, 0.0f);
    world.Frames(6);
    // Six more frames make 1020 ms. The pointer comparison comes first because it also proves that
    // walk may still be read below.
    ASSERT_EQ(seek->child, walk) << "the same child, not a new one";
    EXPECT_EQ(static_cast<const CTaskComplexReachPointOrWarp*>(walk)->target.x, 10.0f);

    // With an approach distance the go-to switches to walk-and-wait once the entity is near, and back when far.
    Seek* near = Give(other, 50000, 10.0f);
    ASSERT_EQ(ChildType(), 906);
    other->SetPosition(CVec3(0.0f, 5.0f, 0.0f));
    // 51 frames are 1020 ms, just enough for one re-plan after the move.
    world.Frames(51);
    ASSERT_EQ(ChildType(), 903);
    other->SetPosition(CVec3(0.0f, 9.0f, 0.0f));
    world.Frames(51);
    EXPECT_EQ(ChildType(), 903) << "within approach + 1 the child is re-targeted";
    EXPECT_EQ(static_cast<const CTaskComplexReachPointAndWait*>(near->child)->target.y, 9.0f);
    // The walk-and-wait restarted its go-to toward the new target.
    const CTask* step = near->child->GetChild();
    ASSERT_TRUE(step && step->GetTypeId() == 900);
    EXPECT_EQ(static_cast<const CTaskSimpleReachPoint*>(step)->target.y, 9.0f);
    // 30 is far beyond approach + 1, which is 11 here, so the next re-plan goes back to the plain
    // go-to.
    other->SetPosition(CVec3(0.0f, 30.0f, 0.0f));
    world.Frames(51);
    EXPECT_EQ(ChildType(), 906);
}

TEST_F(SeekEntityTest, GivingUpEndsTiredOrAtOnce)
{
    for (uint8_t flags : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(flags);
        Give(other, 2000, 0.0f, flags);
        // 95 frames are 1900 ms, still under the limit of 2000; the six that follow bring it to
        // 2020.
        world.Frames(95);
        ASSERT_EQ(ChildType(), 906);
        world.Frames(6);
        // Flag bit 0 chooses the ending: set, the seek runs the tired child 219 first; clear, it
        // leaves the slot without one.
        if (flags & 1) {
            EXPECT_EQ(ChildType(), 219);
        } else {
            EXPECT_EQ(Slot(), nullptr);
        }
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
    }
}

TEST_F(SeekEntityTest, ArrivingFacesTheEntityThenEndsAndTheEntityDyingEndsTheSeek)
{
    Give(other);
    ASSERT_EQ(ChildType(), 906);
    // About 3.04 units from the target, so the move alone must not count as arriving.
    ped->SetPosition(CVec3(-3.0f, 19.5f, 0.0f));
    world.Frame();
    ASSERT_EQ(ChildType(), 906) << "outside the arrival radius";
    ped->SetPosition(CVec3(0.0f, 19.5f, 0.0f));
    // A heading of 1 is wrong on purpose: the 0 expected below can then only come from the facing
    // step.
    ped->desiredHeading = 1.0f;
    // The go-and-stand of the walk arrives and stops, the walk ends, the seek faces the entity.
    for (int32_t i = 0; i < 10 && Slot(); ++i)
        world.Frame();
    EXPECT_EQ(Slot(), nullptr) << "faced, then done";
    EXPECT_NEAR(ped->desiredHeading, 0.0f, 1e-5f) << "turned to the entity straight ahead";

    // Back to the origin, so that the next seek has a distance to walk and does not arrive at
    // once.
    ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    CPedEntity* doomed = world.AddPed();
    doomed->SetPosition(CVec3(0.0f, 20.0f, 0.0f));
    Seek* lost = Give(doomed);
    ASSERT_EQ(ChildType(), 906);
    // The address of the field is withdrawn before the field is cleared, so the ped keeps no
    // pointer into a seek that is about to end.
    doomed->UntrackPointer(&lost->entity);   // as the tracked reference does when the entity dies
    lost->entity = nullptr;
    world.Frame();
    EXPECT_EQ(Slot(), nullptr);
}

TEST_F(SeekEntityTest, AnUnurgentAbortMakesTheNextSupervisionGiveUp)
{
    Seek* seek = Give(other, 50000, 0.0f, 1);
    ASSERT_EQ(ChildType(), 906);
    // The walk's go-to refuses to be asked; the seek still gives up at its next supervision.
    EXPECT_FALSE(seek->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    // The refused request still replaces the limit of 50000 ms with -1. One frame later the seek
    // is in its tired ending, which flag bit 0 asks for.
    EXPECT_EQ(seek->giveUpTime, -1);
    world.Frame();
    EXPECT_EQ(ChildType(), 219);
}

TEST_F(SeekEntityTest, SavedRecordIsTypeSubTypeAndEntityAndRebuildsWithFactoryValues)
{
    // These arguments differ from the factory's values, so a field that came back from the record
    // would show up in the checks below.
    CTaskComplexSeekEntityOffset offset(CSeekTargetPointOffset(CVec3(1.0f, 2.0f, 3.0f)), other, 7, 8, 9.0f, 9.0f,
                                        9.0f, 9.0f, 4, 0x0C);
    offset.WriteSave();
    int32_t values[4] = {};
    // Four 32-bit values make 16 bytes, and the size is checked before the copy so that it cannot
    // read past the buffer.
    ASSERT_EQ(testkit::savestream::Bytes().size(), sizeof values);
    std::memcpy(values, testkit::savestream::Bytes().data(), sizeof values);
    EXPECT_EQ(values[0], 907);
    EXPECT_EQ(values[1], 3);
    // The 3 goes ahead of a ped's handle and tells the reader what kind of entity follows.
    EXPECT_EQ(values[2], 3);
    EXPECT_EQ(values[3], CEntityPools::PedHandle(other));

    testkit::savestream::ReadBack();
    std::unique_ptr<CTask> back(CTaskFactory::CreateFromSave());
    ASSERT_NE(back, nullptr);
    const auto* seek = static_cast<const Seek*>(back.get());
    EXPECT_EQ(seek->GetTypeId(), 907);
    EXPECT_EQ(seek->SubType(), 3);
    EXPECT_EQ(seek->entity, other);
    EXPECT_EQ(seek->giveUpTime, 50000);
    EXPECT_EQ(seek->replanInterval, 1000);
    EXPECT_EQ(seek->arrivalRadius, 1.0f);
    EXPECT_EQ(seek->slowDownDistance, 2.0f);
    EXPECT_EQ(seek->approachDistance, 0.0f);
    EXPECT_EQ(seek->warpValue, 2.0f);
    EXPECT_EQ(seek->moveMode, 6);
    EXPECT_EQ(seek->flags, 3);
    // An offset with x 1 would have moved the target away from the entity's own x.
    EXPECT_EQ(seek->ComputeTarget(ped).x, other->GetPosition().x) << "the offset was not saved";

    // A fixed point comes back as the origin; no entity comes back as none; every sub-type is rebuilt as itself.
    for (int32_t sub = 0; sub < 8; ++sub) {
        // The stream was last switched to reading, so each round has to start a new record before
        // it writes.
        testkit::savestream::StartWriting();
        std::unique_ptr<Seek, void (*)(CTask*)> made{Seek::CreateOfSubType(sub, nullptr), [](CTask* t) { delete t; }};
        ASSERT_NE(made, nullptr);
        made->WriteSave();
        testkit::savestream::ReadBack();
        std::unique_ptr<CTask> again(CTaskFactory::CreateFromSave());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(static_cast<const Seek*>(again.get())->SubType(), sub);
        EXPECT_EQ(static_cast<const Seek*>(again.get())->entity, nullptr);
    }
    // Sub-types run from 0 to 7; the first number past them yields null even with a valid entity.
    EXPECT_EQ(Seek::CreateOfSubType(8, other), nullptr);
}

TEST_F(SeekEntityTest, SubTypeZeroSeeksTheEntityPositionAndCopiesKeepParameters)
{
    // Each parameter has its own value, so two that were swapped in the copy would be noticed.
    // 0x0D has bits 0, 2 and 3 set.
    CTaskComplexSeekEntityAny any({}, other, 100, 200, 1.5f, 2.5f, 3.5f, 4.5f, 7, 0x0D);
    const CVec3 t = any.ComputeTarget(ped);
    EXPECT_EQ(t.y, 20.0f);
    std::unique_ptr<CTask> copy(any.Duplicate());
    const auto* c = static_cast<const Seek*>(copy.get());
    EXPECT_EQ(c->SubType(), 0);
    EXPECT_EQ(c->giveUpTime, 100);
    EXPECT_EQ(c->approachDistance, 3.5f);
    EXPECT_EQ(c->moveMode, 7);
    EXPECT_EQ(c->flags, 0x0B) << "bits 0 and 3 kept, bit 1 set, bit 2 clear";
}

} // namespace

namespace {

TEST_F(SeekEntityTest, SquadMatesOnOneBoatRideItMountedOnTheSideTheyStandAndDismountWhenTheyPart)
{
    struct Case {
        CVec3 boatAt;   // relative to the ped; the boat looks along +y
        int32_t direction;
    };
    // The direction tells where the ped stands as seen from the boat, so the signs turn round: a
    // boat at y 3 has the ped behind it, direction 2. In the last row the ped is 2 to the right
    // and 2.5 ahead; the larger part decides, which gives 0.
    const Case cases[] = {
        {{0.0f, 3.0f, 0.0f}, 2}, {{0.0f, -3.0f, 0.0f}, 0}, {{3.0f, 0.0f, 0.0f}, 1}, {{-3.0f, 0.0f, 0.0f}, 3},
        {{-2.0f, -2.5f, 0.0f}, 0},
    };
    // Both peds must be in one squad for the shared ride: the target leads it and the seeking ped
    // is its first member.
    CPedSquad::squadInUse[0] = 1;
    CPedSquad::squadTable[0].members.slots[CPedSquad::kLeaderSlot] = other;
    CPedSquad::squadTable[0].members.slots[0] = ped;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.boatAt.x << " " << c.boatAt.y);
        auto* boat = new CVehicleEntity;
        ASSERT_NE(boat, nullptr);
        boat->vehicleKind = 5;
        boat->GetFullMatrix().position = c.boatAt;
        ped->SetGroundEntity(boat);
        other->SetGroundEntity(boat);
        Give(other);
        ASSERT_EQ(ChildType(), 906);
        // One supervision is enough to swap the walk for the standing child 203 and attach the ped
        // to the boat.
        world.Frame();
        EXPECT_EQ(ChildType(), 203);
        EXPECT_EQ(ped->attachedTo, boat);
        EXPECT_EQ(ped->mountDirection, c.direction);

        other->SetGroundEntity(nullptr);   // the mate leaves the boat
        world.Frame();
        EXPECT_EQ(ped->attachedTo, nullptr);
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
        ped->SetGroundEntity(nullptr);
        // The boat goes last, after both peds have stopped standing on it and the seek that used
        // it has left the slot.
        delete boat;
    }
}

} // namespace

namespace {

TEST_F(SeekEntityTest, APlayersSquadMateRunningAfterThePlayerSpeaksOnceEvery16384Frames)
{
    SpeechLog speech;
    SpeechLog::Voice(ped);
    other->pedType = 0;
    CPedSquad::squadInUse[1] = 1;
    CPedSquad::squadTable[1].members.slots[0] = ped;
    CPlayerData& data = CPlayerRecord::Get(-1).playerData;
    // The player record outlives the test, so its squad index is kept and put back at the end.
    const int32_t oldSquad = data.squadIndex;
    data.squadIndex = 1;
    ped->m_random = 5;
    Give(other);
    int32_t lines = 0;
    std::vector<uint32_t> frames;
    // The line is due when frame counter plus m_random is a multiple of 0x4000. With m_random 5
    // that is counter 16379; starting at 16376, the fourth of the eight frames hits it.
    CFrameClock::frameCounter = 0x4000 - 5 - 3;
    for (int32_t f = 0; f < 8; ++f) {
        // Clears the previous line, so that a line found after the frame was spoken in that frame.
        SpeechLog::Hush();
        const uint32_t frame = CFrameClock::frameCounter;
        world.Frame();
        if (SpeechLog::Said(ped) == 91) {
            ++lines;
            frames.push_back(frame);
        }
    }
    EXPECT_EQ(lines, 1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ((frames[0] + 5) & 0x3FFF, 0u);

    data.squadIndex = oldSquad;
    other->pedType = 4;
}

} // namespace
