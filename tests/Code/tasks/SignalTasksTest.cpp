/*
 * Lets two peds, a and b, sign to each other, pass an object and answer an invitation, with the
 * tasks under test in primary slot 3 and the carried prop held by a task in secondary slot 4.
 * Passing takes two tasks that work together, one on each ped, and both must run for the prop to
 * change hands. The streamer's missing-model flag is global and decides whether the gang
 * animations can be had, so tests that set it change how these tasks start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/GameRandom.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PartnerTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/SignalTasks.h"
#include "testkit/TaskTestWorld.h"
#include "TaskTestNames.h"

namespace {

using testkit::TaskTestWorld;

constexpr int32_t kSlot = 3;

// The peds stand one unit apart and face each other: a looks along +y and b, turned by pi, looks
// back.
class SignalTasksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        TaskTestWorld::SetTimeStep(1.0f);
        a = world.AddPed(7);
        b = world.AddPed(7);
        Place(a, CVec3(0.0f, 0.0f, 0.0f), 0.0f);
        Place(b, CVec3(0.0f, 1.0f, 0.0f), 3.14159265f);
    }
    void TearDown() override
    {
        // The flag belongs to the streamer and not to the fixture, so it would carry over into
        // later tests.
        CResourceStreamer::SetMissingModelThisFrame(false);
        if (a->mind)
            a->mind->taskManager.AbortAndDeleteAll();
        if (b->mind)
            b->mind->taskManager.AbortAndDeleteAll();
        // Tasks are aborted first because the hold task refers to the object. Without a prop the
        // pointer is null and the delete does nothing.
        delete object;
    }
    static void Place(CPedEntity* ped, const CVec3& at, float heading)
    {
        ped->Teleport(at.x, at.y, at.z);
        // Current and desired heading are set together, otherwise the ped would start turning away
        // from where it was placed.
        ped->heading = ped->desiredHeading = heading;
        ped->ApplyHeading();
    }
    static CTask* Current(CPedEntity* ped, int32_t type) { return ped->mind->taskManager.FindCurrentTaskOfType(type); }
    // The giver holds a small box as a carried prop.
    void GiveProp(CPedEntity* ped)
    {
        // Overwrites the pointer, so a test that calls this again must delete the earlier object
        // first.
        object = new CObjectEntity;
        object->SetModel(world.BoxModel(CVec3(-0.05f, -0.05f, -0.1f), CVec3(0.05f, 0.05f, 0.1f)));
        object->EnsureMatrix();
        object->SetPosition(ped->GetPosition());
        const CVec3 offset(0.0f, 0.0f, 0.0f);
        ped->mind->taskManager.AssignSecondary(
            new CTaskSimpleHoldEntity(object, &offset, 6, 16, CTaskSimpleHoldEntity::kNoAnim, 0, true), 4);
        // The hold task takes the object in hand only when it runs, so a frame has to pass before
        // the ped counts as carrying it.
        world.Frame();
        ASSERT_EQ(ped->GetCarriedObject(), object);
    }

    TaskTestWorld world{{}, {kGangsGroup}};
    CPedEntity* a = nullptr;
    CPedEntity* b = nullptr;
    CObjectEntity* object = nullptr;
};

TEST_F(SignalTasksTest, TheSignWaitsTheHoldTimeAfterTheTurn)
{
    // A hold of 0 means no wait, -1 a random wait below 2000 ms, and a positive value exactly that
    // many ms.
    struct Row {
        int32_t hold;
        int32_t minMs, maxMs;
    } rows[] = {{0, 0, 0}, {-1, 0, 1999}, {700, 700, 700}};
    for (const Row& r : rows) {
        // Several seeds give the random row different draws; the fixed rows must come out the same
        // for each.
        for (uint32_t seed : {3u, 11u, 29u}) {
            SCOPED_TRACE(r.hold * 100 + static_cast<int32_t>(seed));
            GameRandomSeed(seed);
            auto* signal = new CTaskComplexSignalAtPed(b, r.hold, 0);
            a->mind->taskManager.AssignPrimary(signal, kSlot);
            // Stays -1 if no hold step is seen, which is why the row with hold 0 accepts any value
            // up to 0.
            int32_t wait = -1;
            bool signed_ = false;
            // The signal is read only while a 1210 is still current, since the pointer is no
            // longer good after the task has ended.
            for (int32_t i = 0; i < 200 && Current(a, 1210); ++i) {
                const CTask* step = signal->GetChild();
                if (step && step->GetTypeId() == 203 && wait < 0)
                    wait = static_cast<const CTaskSimpleHoldStill*>(step)->duration;
                signed_ |= Current(a, 1214) != nullptr;
                world.Frame();
            }
            if (r.hold == 0) {
                EXPECT_LE(wait, 0) << "a hold of 0 ends within its first frame";
            } else {
                EXPECT_GE(wait, r.minMs);
                EXPECT_LE(wait, r.maxMs);
            }
            EXPECT_TRUE(signed_);
            a->mind->taskManager.AbortAndDeleteAll();
        }
    }
}

TEST_F(SignalTasksTest, NoSignalStartsWhileTheStreamerIsBusy)
{
    CResourceStreamer::SetMissingModelThisFrame(true);
    EXPECT_FALSE(CanStreamGangAnims());
    a->mind->taskManager.AssignPrimary(new CTaskComplexSignalAtPed(b, 0, 1), kSlot);
    // The task gives up in its first frame and leaves no gesture behind in the secondary slot.
    world.Frame();
    EXPECT_EQ(Current(a, 1210), nullptr);
    EXPECT_EQ(a->mind->taskManager.GetSecondary(4), nullptr) << "no gesture";
}

TEST_F(SignalTasksTest, TheReceiverTakesTheObjectOverWhenTheTimeIsUp)
{
    GiveProp(a);
    // The second argument sets the role: 1 gives, 0 receives.
    auto* giving = new CTaskComplexPassObject(b, 1);
    auto* taking = new CTaskComplexPassObject(a, 0);
    a->mind->taskManager.AssignPrimary(giving, kSlot);
    b->mind->taskManager.AssignPrimary(taking, kSlot);
    world.Frame();
    ASSERT_EQ(Current(b, 1211), taking);
    EXPECT_EQ(taking->object, object);
    EXPECT_EQ(giving->object, object);
    // At 20 ms a frame this is 52 frames: the full second of the hand-over and two frames for both
    // tasks to end.
    world.Frames(1000 / static_cast<int32_t>(TaskTestWorld::FrameMs()) + 2);
    EXPECT_EQ(Current(a, 1211), nullptr);
    EXPECT_EQ(Current(b, 1211), nullptr);
    EXPECT_EQ(b->GetCarriedObject(), object);
    EXPECT_EQ(a->GetCarriedObject(), nullptr);
}

TEST_F(SignalTasksTest, NoHandOverWhenTheGiverLetGoTooFarOrAPlayerTakesPart)
{
    // One unit apart works in the test before, so each row changes a single condition from that
    // working case.
    struct Row {
        const char* what;
        float apart;
        bool giverLetsGo;
        int32_t receiverType;
    } rows[] = {
        {"1.6 apart", 1.6f, false, 7},
        {"the giver no longer holds it", 1.0f, true, 7},
        {"a player receives", 1.0f, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Place(b, CVec3(0.0f, r.apart, 0.0f), 3.14159265f);
        b->pedType = r.receiverType;
        GiveProp(a);
        a->mind->taskManager.AssignPrimary(new CTaskComplexPassObject(b, 1), kSlot);
        b->mind->taskManager.AssignPrimary(new CTaskComplexPassObject(a, 0), kSlot);
        world.Frame();
        // The giver lets go only after both tasks have started, which tests the check at the
        // moment of passing; the other two rows already fail at the start.
        if (r.giverLetsGo)
            a->mind->taskManager.AssignSecondary(nullptr, 4);
        else if (r.apart > 1.5f || r.receiverType == 0) {
            EXPECT_EQ(Current(b, 1211), nullptr) << "ended at once";
        }
        // 60 frames are 1200 ms, longer than a successful hand-over would need.
        world.Frames(60);
        EXPECT_EQ(Current(a, 1211), nullptr);
        EXPECT_EQ(b->GetCarriedObject(), nullptr);
        // Both peds drop their tasks before the object is deleted, and the pointer is cleared so
        // that TearDown does not delete it again.
        a->mind->taskManager.AbortAndDeleteAll();
        b->mind->taskManager.AbortAndDeleteAll();
        delete object;
        object = nullptr;
    }
}

TEST_F(SignalTasksTest, AnAnswerWhoseAnimsNeverLoadEndsAfterAboutTwoAndAHalfSeconds)
{
    CResourceStreamer::SetMissingModelThisFrame(true);   // the block is never taken
    a->mind->taskManager.AssignPrimary(new CTaskComplexAnswerInvite(1), kSlot);
    int32_t frames = 0;
    // The limit of 1000 frames stops a task that never ends; its 20 seconds would then fail the
    // upper bound below.
    while (Current(a, 1219) && frames < 1000) {
        world.Frame();
        ++frames;
        EXPECT_EQ(Current(a, 400), nullptr);
    }
    const int32_t ms = frames * static_cast<int32_t>(TaskTestWorld::FrameMs());
    EXPECT_GE(ms, 2500);
    EXPECT_LE(ms, 2700);

    // With the block there it nods at once.
    CResourceStreamer::SetMissingModelThisFrame(false);
    a->mind->taskManager.AssignPrimary(new CTaskComplexAnswerInvite(1), kSlot);
    bool nodded = false;
    for (int32_t i = 0; i < 30 && Current(a, 1219); ++i) {
        world.Frame();
        const CTask* nod = Current(a, 400);
        // The nod must be animation 306 from the gangs group; another 400 task would not count.
        nodded |= nod && static_cast<const CTaskSimplePlayAnim*>(nod)->animId == 306 &&
                  static_cast<const CTaskSimplePlayAnim*>(nod)->animGroup == kGangsGroup;
    }
    EXPECT_TRUE(nodded);
}

} // namespace
