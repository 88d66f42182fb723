/*
 * Checks how a ped flinches, dies and turns into a corpse, from the task that picks a death step
 * to the body's blood pool. A dying task chooses a child by damage kind, seat and throw; the death
 * step plays its anim, waits for the body to settle and posts one event of type 10; the ped's
 * responder answers that event with the corpse task. Some cases call the tasks' methods directly,
 * others put a task in primary slot 3 and run frames of 20 ms. TearDown unlinks peds from vehicles
 * before deleting the vehicles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/BuildingEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/Event.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/SoundList.h"
#include "Code/frontend/SerialStream.h"
#include "Code/gameplay/AccidentList.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/InAirTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/WaterSurface.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/ShadowLog.h"
#include "testkit/WaterFileWriter.h"
#include "testkit/SaveStream.h"
#include "testkit/PedSoundLog.h"
#include "testkit/SpeechLog.h"

namespace {

using testkit::TaskTestWorld;

// A bit of the physical flags that, like water or a missing collision flag, lets a death step
// treat an airborne body as settled.
constexpr uint32_t kHeldInPlace = 0x2000;

// The peds come from the world and are only listed here, while the vehicles are owned by their
// list and deleted in TearDown. Ped and Vehicle fill the lists, so what a case creates through
// them is cleaned up for it.
class HitReactionTest : public ::testing::Test {
protected:
    SpeechLog speech;
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        testkit::savestream::StartWriting();
        TaskTestWorld::SetTimeStep(1.0f);
        testkit::ClearWater();
    }
    // Runs before the world is destroyed, so its peds are still alive. The global event queue is
    // emptied while the peds its events refer to exist, and a ped still seated is taken out before
    // its vehicle is deleted.
    void TearDown() override
    {
        testkit::savestream::StartWriting();
        testkit::ClearWater();
        CGlobalEventQueue::Flush();
        for (CVehicleEntity* v : vehicles) {
            for (CPedEntity* p : peds)
                if (p->vehicle == v) {
                    p->SetVehicle(nullptr);
                    p->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
                }
            delete v;
        }
    }

    // Gives a ped in the air with collision on, the start from which a body does not count as
    // settled. The collision flag is set explicitly because its absence alone would settle the
    // body.
    CPedEntity* Ped(int32_t type = 4)
    {
        CPedEntity* p = world.AddPed(type);
        SpeechLog::Hush();   // the slots free for the new ped
        SpeechLog::Voice(p);
        p->m_flags |= ENTITY_FLAG_USES_COLLISION;
        peds.push_back(p);
        return p;
    }
    CVehicleEntity* Vehicle(int32_t kind)
    {
        auto* v = new CVehicleEntity;
        v->vehicleKind = kind;
        vehicles.push_back(v);
        return v;
    }
    static void Seat(CPedEntity* p, CVehicleEntity* v, bool driver)
    {
        p->SetVehicle(v);
        p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        if (driver)
            v->SetDriver(p);
        else
            v->AddPassenger(p);
    }
    // Checks each slot for null before reading its type. A count, rather than a yes or no, tells a
    // single event from a repeated one.
    static int32_t Events(const CPedEntity* p, int32_t type)
    {
        int32_t n = 0;
        for (const CEvent* e : p->mind->eventQueue.events)
            n += e && e->TypeId() == type ? 1 : 0;
        return n;
    }
    // Null while no death event waits in the queue, so cases check the pointer before reading its
    // flag or time.
    static const CEventKind10* DeathEvent(const CPedEntity* p)
    {
        return static_cast<const CEventKind10*>(p->mind->eventQueue.FindByType(10));
    }

    TaskTestWorld world;
    std::vector<CPedEntity*> peds;
    std::vector<CVehicleEntity*> vehicles;
};

// ---- Death steps ----

TEST_F(HitReactionTest, ADeathStepWithoutAnimPostsTheDeathEventOnlyOnceTheBodyHasSettled)
{
    struct Case {
        const char* what;
        // Changes a ped from the same airborne start, so the case shows what settles the body. The
        // vehicle matters in the two cases that stand the ped on it.
        void (*set)(CPedEntity*, CVehicleEntity*);
        bool settled;
    };
    const Case cases[] = {
        {"in the air", [](CPedEntity*, CVehicleEntity*) {}, false},
        {"in water", [](CPedEntity* p, CVehicleEntity*) { p->m_physicalFlags |= PHYS_IN_WATER; }, true},
        {"held in place", [](CPedEntity* p, CVehicleEntity*) { p->m_physicalFlags |= kHeldInPlace; }, true},
        {"without collision", [](CPedEntity* p, CVehicleEntity*) { p->m_flags &= ~uint64_t(ENTITY_FLAG_USES_COLLISION); },
         true},
        {"on the ground", [](CPedEntity* p, CVehicleEntity*) { p->SetPedFlag(PED_FLAG_ON_GROUND, true); }, true},
        {"on a vehicle that may move",
         [](CPedEntity* p, CVehicleEntity* v) {
             // Ground contact alone is not enough: with a vehicle that may move as the ground
             // entity, the event has to wait.
             p->SetPedFlag(PED_FLAG_ON_GROUND, true);
             p->SetGroundEntity(v);
         },
         false},
        {"on something fixed",
         [](CPedEntity* p, CVehicleEntity* v) {
             // With this physical flag the vehicle counts as fixed, so standing on it settles the
             // body.
             v->m_physicalFlags |= 4;
             p->SetPedFlag(PED_FLAG_ON_GROUND, true);
             p->SetGroundEntity(v);
         },
         true},
    };
    for (const Case& c : cases) {
        CPedEntity* ped = Ped();
        CVehicleEntity* under = Vehicle(0);
        c.set(ped, under);
        // With no anim to play, the first Perform goes straight to the question of settling. The
        // step lives on the stack and no task manager is involved.
        CTaskSimpleDie die(0, CTaskSimpleDie::kNoAnim, 4.0f, 0.0f);
        EXPECT_FALSE(die.Perform(ped)) << c.what << ": a death step never ends by itself";
        EXPECT_TRUE(ped->HasPedFlag(PED_FLAG_ALIGN_TO_GROUND)) << c.what;
        EXPECT_EQ(Events(ped, 10), c.settled ? 1 : 0) << c.what;
        // After this one Perform the flag is the reverse of the event: a body with no anim left to
        // wait for that has not settled keeps it up while it waits.
        EXPECT_EQ(ped->HasPedFlag(PED_FLAG2_DEATH_ANIM_OVER), !c.settled) << c.what;
        EXPECT_EQ(ped->pedState, PED_IDLE) << c.what << ": no anim, nothing started";
        // The vehicle is deleted in TearDown while the ped lives on, so the link is dropped here.
        ped->SetGroundEntity(nullptr);
    }
    // A player counts as settled on anything.
    CPedEntity* player = Ped(0);
    // Standing on a movable vehicle held the event back for an ordinary ped; for a player it is
    // posted at once.
    player->SetPedFlag(PED_FLAG_ON_GROUND, true);
    player->SetGroundEntity(Vehicle(0));
    CTaskSimpleDie die(0, CTaskSimpleDie::kNoAnim, 4.0f, 0.0f);
    die.Perform(player);
    EXPECT_EQ(Events(player, 10), 1);
    player->SetGroundEntity(nullptr);
}

TEST_F(HitReactionTest, TheDeathEventIsPostedOnceAndFlaggedDrownedOnlyForTheDrownAnim)
{
    struct Case {
        const char* what;
        // Makes a fresh step for the case, because the task manager takes it over and deletes it.
        CTaskSimpleDie* (*make)();
        uint8_t drowned;
    };
    const Case cases[] = {
        {"shot", [] { return new CTaskSimpleDie(0, 15, 4.0f, 0.0f); }, 0},
        {"drowned", []() -> CTaskSimpleDie* { return new CTaskSimpleDrown; }, 1},
        {"in a seat", []() -> CTaskSimpleDie* { return new CTaskSimpleDieInCar(0, 187); }, 0},
    };
    for (const Case& c : cases) {
        CPedEntity* ped = Ped();
        ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
        CTaskSimpleDie* die = c.make();
        // The manager owns the step from here; die stays usable until slot 3 is cleared at the end
        // of the loop.
        ped->mind->taskManager.AssignPrimary(die, 3);
        world.Frame();
        ASSERT_TRUE(die->anim) << c.what;
        EXPECT_EQ(ped->pedState, PED_DIE) << c.what;
        EXPECT_EQ(ped->health, 0.0f) << c.what;
        // This field holds the time of death here. The frame ran at the old time and then moved
        // the clock on, so one frame is taken off.
        EXPECT_EQ(ped->bloodyFootprintCountdown, static_cast<int32_t>(TaskTestWorld::Time() - TaskTestWorld::FrameMs()))
            << c.what << ": the time of death";
        EXPECT_FALSE(die->anim->flags & ANIM_ASSOC_DELETE_AT_END) << c.what << ": it holds its last frame";
        EXPECT_TRUE(die->anim->flags & ANIM_ASSOC_PLAYING) << c.what;
        EXPECT_EQ(Events(ped, 10), 0) << c.what << ": the anim is still playing";
        // 60 frames of 20 ms are 1200 ms, enough for the anim to end and the event to be posted.
        world.Frames(60);
        EXPECT_TRUE(die->animFinished) << c.what;
        ASSERT_NE(DeathEvent(ped), nullptr) << c.what;
        EXPECT_EQ(DeathEvent(ped)->flag, c.drowned) << c.what;
        // With the event removed, a step that posted again while the body lies there would show up
        // within the next five frames.
        ped->mind->eventQueue.FlushAll(false);
        world.Frames(5);
        EXPECT_EQ(Events(ped, 10), 0) << c.what << ": posted once only";
        EXPECT_TRUE(ped->HasPedFlag(PED_FLAG2_DEATH_ANIM_OVER)) << c.what;
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
    }
}

TEST_F(HitReactionTest, ADeathStepAgreesToAnUrgentAbortOnlyForTheDeathEventAndAnImmediateOneRevivesThePed)
{
    CPedEntity* ped = Ped();
    CTaskSimpleDie die(0, 15, 4.0f, 0.0f);
    // One Perform starts the anim and sets the state. The flag below is raised by hand to stand
    // for an anim that is over.
    die.Perform(ped);
    ASSERT_TRUE(die.anim);
    ped->SetPedFlag(PED_FLAG2_DEATH_ANIM_OVER, true);
    const CEventHurt hurt(nullptr, 0, 22, 3, 0);
    const CEventKind10 death(0);
    // Short of an immediate abort, a missing cause and a hurt event are both refused, and a
    // refusal leaves the flag as it was.
    EXPECT_FALSE(die.RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
    EXPECT_FALSE(die.RequestAbort(ped, ABORT_URGENCY_URGENT, &hurt));
    EXPECT_FALSE(die.RequestAbort(ped, ABORT_URGENCY_ASK, &hurt));
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG2_DEATH_ANIM_OVER));
    EXPECT_TRUE(die.RequestAbort(ped, ABORT_URGENCY_URGENT, &death));
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG2_DEATH_ANIM_OVER));
    EXPECT_EQ(ped->pedState, PED_DIE) << "the corpse takes over";

    // Raised again, since the accepted abort has just lowered it.
    ped->SetPedFlag(PED_FLAG2_DEATH_ANIM_OVER, true);
    CAnimBlendAssociation* anim = die.anim;
    EXPECT_TRUE(die.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
    // The anim fades at a rate of 1000 or more, which removes it practically at once, and the ped
    // goes back to idle with move state 1.
    EXPECT_LE(anim->blendDelta, -1000.0f);
    EXPECT_EQ(ped->pedState, PED_IDLE);
    EXPECT_EQ(ped->requestedMoveState, 1);
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG2_DEATH_ANIM_OVER));

    CTaskSimpleDrownInCar inCar;
    // Drowning in a seat is not given up: even an immediate abort with the death event as cause is
    // refused.
    EXPECT_FALSE(inCar.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, &death));
}

TEST_F(HitReactionTest, TheResponderAnswersTheDeathEventWithTheCorpse)
{
    CPedEntity* ped = Ped();
    ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
    // On the ground and without an anim the body settles in its first frame, so one frame is
    // enough for the event.
    ped->mind->taskManager.AssignPrimary(new CTaskComplexDying(22, 0, CTaskSimpleDie::kNoAnim, 0, 0, 0, 0, 4.0f, 0.0f),
                                         CPedTaskManager::kSlotEventResponse);
    world.Frame();
    ASSERT_NE(DeathEvent(ped), nullptr);
    // Taken before the responder runs, since that may use up the event. The corpse counts from
    // this time and not from its own start.
    const uint32_t posted = DeathEvent(ped)->time;
    ped->mind->RunResponder();
    const CTask* corpse = ped->mind->taskManager.GetPrimary(CPedTaskManager::kSlotEventResponse);
    ASSERT_NE(corpse, nullptr);
    ASSERT_EQ(corpse->GetTypeId(), 218);
    EXPECT_EQ(static_cast<const CTaskSimpleDead*>(corpse)->timeOfDeath, static_cast<int32_t>(posted));
    // The state becomes PED_DEAD once the corpse task has run.
    world.Frame();
    EXPECT_EQ(ped->pedState, PED_DEAD);
}

// ---- The dying task ----

TEST_F(HitReactionTest, DyingSaysItsLineByDamageKindAndPicksTheDeathStep)
{
    // The damage kind picks the spoken line. Step 212 is the plain death, 213 the drowning for
    // kind 53, and 277 the fall chosen by the throw flag, which changes the step of kind 0 but not
    // its line.
    struct Case {
        int32_t kind;
        bool thrown;
        int32_t line;   // 0 none
        int32_t step;
        bool extraSound;
    };
    const Case cases[] = {
        {0, false, 343, 212, false}, {22, false, 343, 212, false}, {49, false, 342, 212, false},
        {50, false, 342, 212, false}, {51, false, 0, 212, false},  {53, false, 341, 213, false},
        {54, false, 342, 212, true},  {0, true, 343, 277, false},
    };
    PedSoundLog sounds;
    for (const Case& c : cases) {
        CPedEntity* ped = Ped();
        sounds.Clear();
        CTaskComplexDying dying(c.kind, 0, 16, 0, c.thrown ? 1 : 0, 0, 0, 4.0f, 0.0f);
        // MakeFirstChild alone sets the state, says the line and plays the sounds; the returned
        // step is not run.
        std::unique_ptr<CTask> step(dying.MakeFirstChild(ped));
        ASSERT_TRUE(step) << c.kind;
        EXPECT_EQ(step->GetTypeId(), c.step) << c.kind;
        EXPECT_EQ(ped->pedState, PED_DIE) << c.kind;
        EXPECT_EQ(SpeechLog::Said(ped), c.line ? c.line : -1) << c.kind;
        // The gore sound: 29 and one of 47..49 of bank 39, at the ped.
        const auto played = sounds.Sounds(&ped->soundEmitter);
        // The size is asserted first because the entries are indexed below.
        ASSERT_EQ(played.size(), c.extraSound ? 2u : 0u) << c.kind;
        if (c.extraSound) {
            EXPECT_EQ(played[0]->soundIndex, 29);
            EXPECT_EQ(played[0]->eventId, 119);
            EXPECT_GE(played[1]->soundIndex, 47);
            EXPECT_LE(played[1]->soundIndex, 49);
            EXPECT_EQ(played[1]->eventId, 121);
        }
        if (c.step == 212) {
            const auto* die = static_cast<const CTaskSimpleDie*>(step.get());
            EXPECT_EQ(die->animId, 16);
            EXPECT_EQ(die->blendDelta, 4.0f);
        }
    }
}

TEST_F(HitReactionTest, AThrownDeathPushesAlongTheSideOfTheBlow)
{
    CPedEntity* ped = Ped();
    const CPlacementMatrix& m = ped->GetFullMatrix();
    // Side 0 pushes forward, 1 to the left, 2 backwards and 3 to the right. These are the ped's
    // own axes, so the expectation does not depend on its heading.
    const CVec3 expected[4] = {m.forward, -m.right, -m.forward, m.right};
    for (int32_t side = 0; side < 4; ++side) {
        // The flag for a high throw is passed for side 2 alone, to show that it travels apart from
        // the side.
        CTaskComplexDying dying(0, 0, 15, 0, 1, side, side == 2, 4.0f, 0.0f);
        std::unique_ptr<CTask> step(dying.MakeFirstChild(ped));
        ASSERT_TRUE(step);
        ASSERT_EQ(step->GetTypeId(), 277);
        const auto* air = static_cast<const CTaskComplexDieInAir*>(step.get());
        EXPECT_EQ(air->side, side);
        EXPECT_EQ(air->pushDirection, expected[side]) << side;
        EXPECT_EQ(air->high != 0, side == 2);
    }
}

// A thrown death records the time of death as the fall starts, as a death anim does: the corpse is not taken for one
// long dead when it lands.
TEST_F(HitReactionTest, AThrownDeathRecordsTheTimeOfDeath)
{
    CPedEntity* ped = Ped();
    // Cleared first, so the 123456 found later can only come from this death.
    ped->bloodyFootprintCountdown = 0;
    // The game clock is static and shared with the other cases, so it is put back at the end.
    const uint32_t savedTime = CFrameClock::gameTimeMs;
    CFrameClock::gameTimeMs = 123456;
    CTaskComplexDying dying(0, 0, 15, 0, 1, 0, false, 4.0f, 0.0f);
    std::unique_ptr<CTask> fall(dying.MakeFirstChild(ped));
    ASSERT_TRUE(fall);
    ASSERT_EQ(fall->GetTypeId(), 277);
    // Making the fall's own first child is what starts the fall.
    std::unique_ptr<CTask> inAir(static_cast<CTaskComplex*>(fall.get())->MakeFirstChild(ped));
    EXPECT_EQ(ped->bloodyFootprintCountdown, 123456);
    CFrameClock::gameTimeMs = savedTime;
}

TEST_F(HitReactionTest, ADrowningPedGetsOutOfAnOrdinaryCarFirstAndDrownsOnFootOrInItsSeat)
{
    struct Case {
        const char* what;
        int32_t vehicleKind;
        bool stays;
        int32_t first;
    };
    // An ordinary car is left first, with step 704. A helicopter, a plane or the flag to stay
    // leads to 215 instead, which lets the ped die in its seat.
    const Case cases[] = {
        {"an ordinary car", 0, false, 704},
        {"a helicopter", 3, false, 215},
        {"a plane", 4, false, 215},
        {"staying in the vehicle when dead", 0, true, 215},
    };
    for (const Case& c : cases) {
        CPedEntity* ped = Ped();
        CVehicleEntity* car = Vehicle(c.vehicleKind);
        Seat(ped, car, true);
        ped->SetPedFlag(PED_FLAG2_STAY_IN_VEHICLE_WHEN_DEAD, c.stays);
        auto* dying = new CTaskComplexDying(53, 0, 140, 0, 0, 0, 0, 4.0f, 0.0f);
        ped->mind->taskManager.AssignPrimary(dying, 3);
        world.Frame();
        ASSERT_TRUE(dying->child) << c.what;
        EXPECT_EQ(dying->child->GetTypeId(), c.first) << c.what;
        EXPECT_EQ(SpeechLog::Said(ped), 341) << c.what;
        if (c.first == 704) {
            EXPECT_NE(ped->pedState, PED_DIE) << c.what << ": getting out comes first";
            // Still inside when the exit ends: it drowns in the seat, flagged drowned.
            CTask* inSeat = dying->MakeNextChild(ped);
            ASSERT_TRUE(inSeat);
            EXPECT_EQ(inSeat->GetTypeId(), 216);
            // SetChild puts the seat step in place of the exit. The next frame runs it to its end:
            // the event is posted, the dying task finishes and slot 3 is emptied.
            dying->SetChild(inSeat);
            world.Frame();
            EXPECT_EQ(ped->pedState, PED_DIE);
            ASSERT_NE(DeathEvent(ped), nullptr);
            EXPECT_EQ(DeathEvent(ped)->flag, 1);
            EXPECT_TRUE(ped->HasPedFlag(PED_FLAG2_DYING_FINISHED)) << "the dying task ended after its step";
            EXPECT_EQ(ped->mind->taskManager.GetPrimary(3), nullptr);
        } else {
            EXPECT_EQ(ped->pedState, PED_DIE) << c.what;
            // Step 215 wraps a step of its own, so the death in the seat, 214, is found one level
            // further down.
            ASSERT_TRUE(dying->child->GetChild()) << c.what;
            EXPECT_EQ(dying->child->GetChild()->GetTypeId(), 214) << c.what << ": dies in the seat";
        }
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
    }

    // Out of the car, the same task drowns the ped on foot.
    CPedEntity* ped = Ped();
    CVehicleEntity* car = Vehicle(0);
    Seat(ped, car, true);
    auto* dying = new CTaskComplexDying(53, 0, 140, 0, 0, 0, 0, 4.0f, 0.0f);
    ped->mind->taskManager.AssignPrimary(dying, 3);
    world.Frame();
    ASSERT_EQ(dying->child->GetTypeId(), 704);
    // The exit is completed by hand, so the next child is chosen for a ped that is no longer in a
    // vehicle.
    ped->SetVehicle(nullptr);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    CTask* onFoot = dying->MakeNextChild(ped);
    ASSERT_TRUE(onFoot);
    EXPECT_EQ(onFoot->GetTypeId(), 213);
    EXPECT_EQ(ped->pedState, PED_DIE);
    // This step was not handed to the task, so the case deletes it.
    delete onFoot;
    ped->mind->taskManager.AssignPrimary(nullptr, 3);
}

TEST_F(HitReactionTest, DyingTaskAbortsAndSaveRecords)
{
    CPedEntity* ped = Ped();
    CTaskComplexDying dying(0, 0, 15, 0, 0, 0, 0, 4.0f, 0.0f);
    dying.SetChild(dying.MakeFirstChild(ped));
    const CEventKind10 death(0);
    // The cause makes no difference when the task is merely asked. An urgent request gets the
    // answer of the death step, which wants the death event.
    EXPECT_FALSE(dying.RequestAbort(ped, ABORT_URGENCY_ASK, &death)) << "asking is always refused";
    EXPECT_FALSE(dying.RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr)) << "the death step refuses";
    EXPECT_TRUE(dying.RequestAbort(ped, ABORT_URGENCY_URGENT, &death));

    // Both settings of the sync flag must give the same records back, so the whole round trip runs
    // twice.
    for (const bool sync : {false, true}) {
        testkit::savestream::StartWriting();
        CSerialStream::syncFlag = sync;
        // Reading back follows the order of writing: this record returns as read[0], and the order
        // of the lines below must match the indices checked later.
        CTaskComplexDying(54, 3, 17, 1, 1, 3, 1, 8.0f, 1.5f).WriteSave();
        CTaskSimpleDead(123456, true).WriteSave();
        CTaskSimpleDieInCar(0, 188).WriteSave();
        CTaskComplexDieInCar(51).WriteSave();
        CTaskSimpleDrown().WriteSave();
        CTaskSimpleDrownInCar().WriteSave();
        CTaskComplexHitResponse(2).WriteSave();
        CTaskComplexHitByGunResponse(1).WriteSave();
        // The plain death step goes last. Nothing is created for it, so read[8] stays null.
        CTaskSimpleDie(0, 15, 4.0f, 0.0f).WriteSave();
        std::unique_ptr<CTask> read[9];
        testkit::savestream::ReadBack();
        for (auto& t : read)
            t.reset(CTaskFactory::CreateFromSave());
        ASSERT_TRUE(read[0] && read[0]->GetTypeId() == 217);
        const auto* d = static_cast<const CTaskComplexDying*>(read[0].get());
        EXPECT_EQ(d->damageKind, 54);
        EXPECT_EQ(d->animGroup, 3);
        EXPECT_EQ(d->animId, 17);
        EXPECT_EQ(d->blendDelta, 8.0f);
        EXPECT_EQ(d->speed, 1.5f);
        // Kind, group, anim, blend and speed survive a save, but the throw and its side do not:
        // the direction was given as 3 and comes back as 0.
        EXPECT_FALSE(d->flagA || d->thrown || d->thrownFlag) << "a thrown death comes back plain";
        EXPECT_EQ(d->direction, 0);
        ASSERT_TRUE(read[1] && read[1]->GetTypeId() == 218);
        EXPECT_EQ(static_cast<const CTaskSimpleDead*>(read[1].get())->timeOfDeath, 123456);
        EXPECT_TRUE(static_cast<const CTaskSimpleDead*>(read[1].get())->thrown);
        ASSERT_TRUE(read[2] && read[2]->GetTypeId() == 214);
        EXPECT_EQ(static_cast<const CTaskSimpleDieInCar*>(read[2].get())->animId, 188);
        ASSERT_TRUE(read[3] && read[3]->GetTypeId() == 215);
        EXPECT_EQ(static_cast<const CTaskComplexDieInCar*>(read[3].get())->damageKind, 51);
        ASSERT_TRUE(read[4] && read[4]->GetTypeId() == 213);
        ASSERT_TRUE(read[5] && read[5]->GetTypeId() == 216);
        ASSERT_TRUE(read[6] && read[6]->GetTypeId() == 230);
        EXPECT_EQ(static_cast<const CTaskComplexHitResponse*>(read[6].get())->direction, 2);
        ASSERT_TRUE(read[7] && read[7]->GetTypeId() == 231);
        EXPECT_EQ(static_cast<const CTaskComplexHitByGunResponse*>(read[7].get())->direction, 1);
        EXPECT_EQ(read[8], nullptr) << "a plain death step is not restored";
    }
    // The flag is static and the loop leaves it true, so it is reset for the next case.
    CSerialStream::syncFlag = false;
}

// ---- Dying in a vehicle ----

TEST_F(HitReactionTest, ADyingOccupantLeavesAStillVehicleAndADyingDriverRollsOnForTwoSeconds)
{
    CCarHandling handling{};   // category byte 0: handling category 1
    struct Case {
        const char* what;
        bool moving;
        bool driver;
        bool mission;
        int32_t first;
        int32_t after;   // the child once the two seconds are over; 0 none
    };
    // First it counts whether the vehicle moves, then who sits where. After the two seconds a
    // mission driver goes on to leave the vehicle, while an ordinary one dies in the seat.
    const Case cases[] = {
        {"a vehicle standing still", false, true, false, 705, 0},
        {"a moving passenger", true, false, false, 214, 0},
        {"a moving ordinary driver", true, true, false, 709, 214},
        {"a moving mission driver", true, true, true, 709, 705},
    };
    for (const Case& c : cases) {
        CPedEntity* ped = Ped();
        CVehicleEntity* car = Vehicle(0);
        car->handling = &handling;
        car->SetStatus(2);
        Seat(ped, car, c.driver);
        // Getting in dips the body; the speed is set once seated.
        car->moveSpeed = CVec3(0.0f, c.moving ? 0.5f : 0.0f, 0.0f);
        if (c.mission)
            ped->SetCreatorKind(PED_CREATOR_MISSION);
        auto* dying = new CTaskComplexDieInCar(22);
        ped->mind->taskManager.AssignPrimary(dying, 3);
        world.Frame();
        ASSERT_TRUE(dying->child) << c.what;
        EXPECT_EQ(dying->child->GetTypeId(), c.first) << c.what;
        EXPECT_EQ(ped->pedState, PED_DIE) << c.what;
        if (c.first == 214) {
            // The one case that starts with 214 is the passenger, so 188 is the anim checked here.
            EXPECT_EQ(static_cast<const CTaskSimpleDieInCar*>(dying->child)->animId, c.driver ? 187 : 188);
        }
        if (c.first == 709) {
            EXPECT_EQ(car->GetStatus(), 3) << c.what << ": made undriven";
            EXPECT_EQ(car->driveState.driveMission, 6) << c.what;
            // The frame ran one step before the present clock, so its time is Time() minus one
            // frame, and the end lies 2000 ms after that.
            EXPECT_EQ(car->driveState.manoeuvreEndTime, TaskTestWorld::Time() - TaskTestWorld::FrameMs() + 2000);
            const uint32_t at = TaskTestWorld::Time() - TaskTestWorld::FrameMs();
            EXPECT_EQ(car->driveState.lastUnblockedTime, at + 2000) << c.what << ": unblocking timer started";
            EXPECT_EQ(car->driveState.lastMovingTime, at) << c.what;
            // The first frame ran at 0 and these 99 reach 1980 ms, just short of the end. The two
            // after them run at 2000 and 2020, by which time the child has changed.
            world.Frames(99);
            EXPECT_EQ(dying->child->GetTypeId(), 709) << c.what << ": still rolling on";
            world.Frames(2);
            EXPECT_EQ(dying->child->GetTypeId(), c.after) << c.what;
        }
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
    }

    // Once out, a leave-and-die child ends the task; still seated, it dies in the seat.
    CPedEntity* ped = Ped();
    CVehicleEntity* car = Vehicle(0);
    Seat(ped, car, false);
    car->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    CTaskComplexDieInCar dieInCar(22);
    // The speed is zero, so the first child is the leave-and-die step and not the seat death a
    // moving passenger gets.
    dieInCar.SetChild(dieInCar.MakeFirstChild(ped));
    ASSERT_EQ(dieInCar.child->GetTypeId(), 705);
    std::unique_ptr<CTask> next(dieInCar.MakeNextChild(ped));
    ASSERT_TRUE(next);
    EXPECT_EQ(static_cast<const CTaskSimpleDieInCar*>(next.get())->animId, 188);
    // Clearing the flag is enough to count as out, although the ped's vehicle pointer is still
    // set.
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    EXPECT_EQ(dieInCar.MakeNextChild(ped), nullptr);
    EXPECT_FALSE(dieInCar.RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    // Other urgencies are the child's answer: the leave-and-die step refuses an urgent abort without a cause.
    EXPECT_FALSE(dieInCar.RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
    EXPECT_TRUE(dieInCar.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
}

TEST_F(HitReactionTest, TheHurtThatKillsAnOccupantIsPassedToTheOthersInTheVehicle)
{
    CPedEntity* victim = Ped();
    CPedEntity* driver = Ped();
    CPedEntity* rear = Ped();
    CVehicleEntity* car = Vehicle(0);
    Seat(driver, car, true);
    Seat(victim, car, false);
    Seat(rear, car, false);
    victim->SetPedFlag(PED_FLAG2_STAY_IN_VEHICLE_WHEN_DEAD, true);
    auto* hurt = new CEventHurt(nullptr, 0, 22, 3, 0);
    // The original is flagged keepAlive. The copies must come out with 0, so the mark does not
    // spread to the other queues.
    hurt->keepAlive = 1;
    // The dying task takes the hurt from the event the responder is handling; nothing else in this
    // case hands it over.
    victim->mind->responder.currentEvent = hurt;
    CTaskComplexDieInCar dying(22);
    std::unique_ptr<CTask> step(dying.MakeFirstChild(victim));
    // Driver and rear passenger both get a copy, so the seat makes no difference. The victim
    // itself gets none, as the last check shows.
    for (CPedEntity* other : {driver, rear}) {
        const CEvent* copy = other->mind->eventQueue.FindByType(9);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->keepAlive, 0);
    }
    EXPECT_EQ(Events(victim, 9), 0);
}

// ---- The corpse ----

TEST_F(HitReactionTest, TheCorpseLiesStillAnnouncesItselfAndLeansWithTheGround)
{
    CPedEntity* ped = Ped();
    ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
    // A unit normal leaning towards +x. For a ped facing +y the roll is asin(0.6), about 0.64, and
    // the pitch asin(0) = 0.
    ped->groundNormal = CVec3(0.6f, 0.0f, 0.8f);
    // Speed and health start away from zero, so the checks see the corpse clear them.
    ped->moveSpeed = CVec3(0.1f, 0.0f, -0.2f);
    ped->health = 10.0f;
    // Emptied so that the ped must land in the first slot.
    CAccidentList::Get().Clear();
    CTaskSimpleDead dead(static_cast<int32_t>(TaskTestWorld::Time()), false);
    EXPECT_FALSE(dead.Perform(ped));
    EXPECT_EQ(ped->pedState, PED_DEAD);
    EXPECT_EQ(ped->health, 0.0f);
    EXPECT_FALSE(ped->HasFlag(ENTITY_FLAG_USES_COLLISION));
    EXPECT_EQ(ped->moveSpeed, CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG_ALIGN_TO_GROUND));
    const CPlacementMatrix& m = ped->GetFullMatrix();
    EXPECT_NEAR(ped->bodyRoll, std::asin(CVec3::Dot(ped->groundNormal, m.right)), 1e-6f);
    EXPECT_NEAR(ped->bodyPitch, std::asin(CVec3::Dot(ped->groundNormal, m.forward)), 1e-6f);
    EXPECT_EQ(CAccidentList::Get().slots[0].ped, ped);
    CAccidentList::Get().Clear();
    // The body is announced in the global queue, not in the ped's own, as an event of type 11.
    const auto* body = static_cast<const CEventDeadBody*>(CGlobalEventQueue::Instance()->FindByType(11));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->deadPed.Get(), ped);
    EXPECT_EQ(body->flag, 0);

    // A player's lock-on target keeps its collision.
    CPedEntity* target = Ped();
    CPedEntity* player = Ped(0);
    // The player record is static. Its ped is swapped for this check and put back afterwards.
    CPedEntity* kept = CPlayerRecord::ms_players[0].ped;
    CPlayerRecord::ms_players[0].ped = player;
    player->SetTargetEntity(target);
    CTaskSimpleDead(0, false).Perform(target);
    EXPECT_TRUE(target->HasFlag(ENTITY_FLAG_USES_COLLISION));
    player->SetTargetEntity(nullptr);
    CPlayerRecord::ms_players[0].ped = kept;
}

// A killed civilian drops its money; police officers, medics and firefighters keep theirs.
TEST_F(HitReactionTest, TheCorpseDropsMoneyUnlessItServedTheCity)
{
    for (const int32_t type : {4, 6, 18, 19}) {
        SCOPED_TRACE(type);
        CPedEntity* ped = Ped(type);
        // The sums are equal, so the type alone decides: type 4 ends with 0 and the others keep
        // 60.
        ped->money = 60;
        CTaskSimpleDead(static_cast<int32_t>(TaskTestWorld::Time()), false).Perform(ped);
        EXPECT_EQ(ped->money, type == 4 ? 0 : 60);
    }
    // Clears the pickups made by the dropped money, so they do not last into another case.
    CPickupManager::Shutdown();
}

TEST_F(HitReactionTest, AThrownCorpseKeepsItsCollisionInTheAirAndPlaysTheFloorHitWhenItLands)
{
    CPedEntity* ped = Ped();
    // The second argument marks a thrown body. The manager owns the corpse, and the reference
    // below stays valid while it sits in slot 3.
    auto* corpse = new CTaskSimpleDead(static_cast<int32_t>(TaskTestWorld::Time()), true);
    CTaskSimpleDead& dead = *corpse;
    const size_t shadows = ShadowLog::StaticShadows().size();
    ped->mind->taskManager.AssignPrimary(corpse, 3);
    // 150 frames are 3000 ms, a second past the age at which a pool starts, so its absence is due
    // to the flight and not to the time.
    world.Frames(150);
    EXPECT_TRUE(ped->HasFlag(ENTITY_FLAG_USES_COLLISION));
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_ON_GROUND)) << "flying";
    EXPECT_EQ(ShadowLog::StaticShadows().size(), shadows) << "no pool under a flying body";
    EXPECT_EQ(TaskTestWorld::Anim(ped, 39), nullptr);
    // Landing is nothing more than this flag here. The next frame drops the collision, starts anim
    // 39 and, as the corpse is already older than two seconds, draws the pool at once.
    ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
    world.Frame();
    EXPECT_FALSE(dead.thrown);
    EXPECT_FALSE(ped->HasFlag(ENTITY_FLAG_USES_COLLISION));
    CAnimBlendAssociation* hit = TaskTestWorld::Anim(ped, 39);
    ASSERT_NE(hit, nullptr);
    // The floor hit is not deleted at its end, so the body can go on lying in its last frame.
    EXPECT_FALSE(hit->flags & ANIM_ASSOC_DELETE_AT_END);
    EXPECT_GT(ShadowLog::StaticShadows().size(), shadows) << "landed, it bleeds";
    ped->mind->taskManager.AssignPrimary(nullptr, 3);
}

TEST_F(HitReactionTest, TheBloodPoolGrowsForFiveSecondsThenStaysAsADecalButNeverInWater)
{
    struct Sample {
        int32_t t;
        float radius;
    };
    struct Case {
        const char* what;
        bool water;
        float level;   // relative to the body
    };
    const Case cases[] = {{"dry", false, 0.0f}, {"water below the body", true, -0.5f}, {"in water", true, 0.0f}};
    for (const Case& c : cases) {
        CPedEntity* ped = Ped();
        CPedEntity* near = Ped();
        near->SetPosition(ped->GetPosition() + CVec3(0.3f, 0.0f, 0.0f));
        // The corpse looks for feet among the peds of its scanner, so the neighbour is entered
        // there by hand, through a tracked pointer.
        ped->mind->pedScanner.entities[0] = near->TrackPointer(&ped->mind->pedScanner.entities[0]);
        if (c.water)
            testkit::SetFlatWater(ped->GetPosition().z + c.level);
        else
            testkit::ClearWater();
        // Water half a unit under the body changes nothing; water level with it suppresses both
        // the shadow and the decal.
        const bool pool = !(c.water && c.level >= 0.0f);

        const size_t shadows = ShadowLog::StaticShadows().size();
        const size_t decals = ShadowLog::Decals().size();
        auto* dead = new CTaskSimpleDead(static_cast<int32_t>(TaskTestWorld::Time()), false);
        ped->mind->taskManager.AssignPrimary(dead, 3);
        // 101 frames cover 0 to 2000 inclusive. At 2000 the radius is still 0, so nothing is drawn
        // yet.
        world.Frames(101);   // t = 0 .. 2000
        EXPECT_EQ(ShadowLog::StaticShadows().size(), shadows) << c.what << ": nothing before two seconds";
        EXPECT_FALSE(near->HasPedFlag(PED_FLAG_BLOODY_FEET)) << c.what;
        world.Frames(50);    // .. 3000
        if (pool) {
            // One update a frame from 2020 to 3000 makes 50. The last was drawn at 3000 with a
            // radius of (3000 - 2000) x 0.00015 = 0.15.
            EXPECT_EQ(ShadowLog::StaticShadows().size(), shadows + 50u) << c.what;
            const ShadowLog::StaticShadow& last = ShadowLog::StaticShadows().back();
            // The task itself is the key, which ties the repeated updates to this one body's pool.
            EXPECT_EQ(last.key, CShadowStore::KeyOf(dead));
            EXPECT_EQ(last.texture, CShadowStore::textures[CShadowStore::TEX_BLOODPOOL]);
            EXPECT_NEAR(last.front[0], 1000 * 0.00015f, 1e-5f) << c.what;
            EXPECT_NEAR(last.side[1], -1000 * 0.00015f, 1e-5f) << c.what;
            EXPECT_EQ(last.red, 200);
            EXPECT_EQ(last.intensity, 255);
            EXPECT_EQ(last.depth, 4.0f);
            EXPECT_EQ(last.drawDistance, 40.0f);
        } else {
            EXPECT_EQ(ShadowLog::StaticShadows().size(), shadows) << c.what;
        }
        // At 4200 the radius is 2200 x 0.00015 = 0.33, past the neighbour at 0.3.
        world.Frames(60);    // .. 4200: the pool reaches the ped 0.3 away past 4000
        EXPECT_TRUE(near->HasPedFlag(PED_FLAG_BLOODY_FEET)) << c.what << ": the radius counts in water too";
        EXPECT_EQ(near->bloodyFootprintCountdown, 200) << c.what;
        world.Frames(139);   // .. 6980
        EXPECT_EQ(ShadowLog::Decals().size(), decals) << c.what;
        // These frames run at 7000 and 7020. Growth ends at 5000 x 0.00015 = 0.75, the size at
        // which the decal is laid.
        world.Frames(2);     // 7000: the decal
        EXPECT_EQ(ShadowLog::Decals().size(), decals + (pool ? 1 : 0)) << c.what;
        if (pool) {
            const ShadowLog::Decal& decal = ShadowLog::Decals().back();
            EXPECT_EQ(decal.texture, CShadowStore::textures[CShadowStore::TEX_BLOODPOOL]);
            EXPECT_EQ(decal.front[0], 0.75f);
            EXPECT_EQ(decal.side[1], -0.75f);
            EXPECT_EQ(decal.lifetime, 40000u);
        }
        // After the decal the static shadow is no longer updated, so both counts must stand still.
        const size_t updates = ShadowLog::StaticShadows().size();
        world.Frames(20);
        EXPECT_EQ(ShadowLog::Decals().size(), decals + (pool ? 1 : 0)) << c.what << ": one decal";
        EXPECT_EQ(ShadowLog::StaticShadows().size(), updates) << c.what;
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
        // Drops the neighbour pointer that was entered by hand above.
        ped->mind->pedScanner.ReleaseAll();
    }
    // Nothing up to 2000, then 0.00015 a millisecond: 2000 x 0.00015 = 0.3 at 4000, and held at
    // 0.75 from 7000 on.
    const Sample radii[] = {{0, 0.0f}, {1999, 0.0f}, {2000, 0.0f}, {4000, 0.3f}, {7000, 0.75f}, {90000, 0.75f}};
    for (const Sample& s : radii)
        EXPECT_NEAR(CTaskSimpleDead::PoolRadius(s.t), s.radius, 1e-6f) << s.t;
}

// ---- The throw over a drop ----

class ThrowSideTest : public HitReactionTest {
protected:
    // The ped at the origin (facing +y) on a platform whose top is 1 below it and whose edge is 0.8 to its right.
    void Platform() { world.AddBuilding(world.BoxModel(CVec3(-20, -20, -5), CVec3(0.8f, 20, 0)), CVec3(0, 0, -1)); }
    // The sides in the order the draws of the seed put them.
    static void Shuffled(uint32_t seed, int32_t order[4])
    {
        // Repeats the shuffle that ChooseThrowSide is expected to make: 0 to 3 in order, then
        // eight swaps of two drawn positions. It uses up random numbers, so a caller must seed
        // again before the real call to get the same order.
        GameRandomSeed(seed);
        for (int32_t i = 0; i < 4; ++i)
            order[i] = i;
        for (int32_t i = 0; i < 8; ++i) {
            // Two separate statements fix which draw comes first. As arguments of one call their
            // order would be open, and it has to match.
            const int32_t a = GameRandomBelow(4);
            const int32_t b = GameRandomBelow(4);
            std::swap(order[a], order[b]);
        }
    }
};

TEST_F(ThrowSideTest, OnlyTheFirstTwoShuffledSidesAreTriedAndTheDropMustBeDeep)
{
    CPedEntity* ped = Ped();
    Platform();
    int32_t chosen = 0, missed = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        int32_t order[4];
        Shuffled(seed, order);
        // Side 3, the right, is the only one with a drop, so it must be among the first two of the
        // order to be found.
        const bool reachable = order[0] == 3 || order[1] == 3;
        GameRandomSeed(seed);
        // Start values that a found side has to overwrite, with 3 and with false.
        uint8_t side = 255;
        bool high = true;
        EXPECT_EQ(CTaskComplexDieInAir::ChooseThrowSide(ped, side, high), reachable) << seed;
        if (reachable) {
            EXPECT_EQ(side, 3) << "only the right side has a drop";
            EXPECT_FALSE(high) << "no lip";
            ++chosen;
        } else {
            ++missed;
        }
    }
    // Both outcomes must occur among the 40 seeds, or one branch of the loop would go untested.
    ASSERT_GT(chosen, 0);
    ASSERT_GT(missed, 0);

    // Look for a seed that puts the right side first. The later checks reuse it, so their result
    // depends on the surroundings and the ped's state and not on the draw.
    uint32_t seed = 1;
    int32_t order[4];
    Shuffled(seed, order);
    while (order[0] != 3)
        Shuffled(++seed, order);
    uint8_t side = 255;
    bool high = false;
    // A lip at the edge must be cleared.
    world.AddBuilding(world.BoxModel(CVec3(0.5f, -20, -1), CVec3(0.8f, 20, 0.7f)), CVec3(0, 0, -1));
    // The lip rises from the platform top at -1 to 0.7 - 1 = -0.3, so a throw over it has to be
    // high.
    GameRandomSeed(seed);
    ASSERT_TRUE(CTaskComplexDieInAir::ChooseThrowSide(ped, side, high));
    EXPECT_TRUE(high);
    // A floor 3.375 below the probe point is no drop; 3.7 below the ped it is.
    const int32_t floor = world.BoxModel(CVec3(0.8f, -20, -5), CVec3(20, 20, 0));
    // The top of this box is at its own zero, so its position gives the floor's height: here 3
    // below the ped, too shallow to count as a drop.
    CBuildingEntity* lower = world.AddBuilding(floor, CVec3(0, 0, -3.0f));
    GameRandomSeed(seed);
    EXPECT_FALSE(CTaskComplexDieInAir::ChooseThrowSide(ped, side, high));
    // Taken out of the grid before it is moved and added again after, so that the grid holds it at
    // its new place.
    CWorldGrid::RemoveEntity(lower);
    lower->SetPosition(CVec3(0, 0, -3.7f));
    CWorldGrid::AddEntity(lower);
    GameRandomSeed(seed);
    EXPECT_TRUE(CTaskComplexDieInAir::ChooseThrowSide(ped, side, high));

    // Nobody is thrown from a vehicle seat or in water.
    ped->m_physicalFlags |= PHYS_IN_WATER;
    // The same seed and floor have just given a throw, so the refusal comes from the water alone.
    // The seat is tested the same way once the water flag is cleared.
    GameRandomSeed(seed);
    EXPECT_FALSE(CTaskComplexDieInAir::ChooseThrowSide(ped, side, high));
    ped->m_physicalFlags &= ~PHYS_IN_WATER;
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    GameRandomSeed(seed);
    EXPECT_FALSE(CTaskComplexDieInAir::ChooseThrowSide(ped, side, high));
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
}

// ---- Hit responses ----

TEST_F(HitReactionTest, HitResponsesFlinchByDirectionAndEndWithTheirAnim)
{
    // The direction picks the flinch, with separate step types and anims for a blow and a shot.
    // Direction 4 has no flinch, so its entries are -1.
    struct Case {
        int32_t direction;
        int32_t blowType, blowAnim, gunType, gunAnim;
    };
    const Case cases[] = {
        {0, 404, 32, 408, 28}, {1, 405, 33, 409, 29}, {2, 403, 34, 407, 30}, {3, 406, 35, 410, 31}, {4, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        for (const bool gun : {false, true}) {
            CPedEntity* ped = Ped();
            CTaskComplex* response = gun ? static_cast<CTaskComplex*>(new CTaskComplexHitByGunResponse(c.direction))
                                         : new CTaskComplexHitResponse(c.direction);
            // Made once to look at its type and then dropped; the manager later has the response
            // make a child of its own.
            std::unique_ptr<CTask> step(response->MakeFirstChild(ped));
            const int32_t type = gun ? c.gunType : c.blowType;
            if (type < 0) {
                EXPECT_EQ(step, nullptr) << c.direction;
                // Without a flinch nothing runs: a blow's response gives way even when merely asked.
                EXPECT_EQ(response->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr), !gun);
                EXPECT_TRUE(response->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
                // This response was not given to the manager, so it is deleted here.
                delete response;
                continue;
            }
            ASSERT_TRUE(step);
            EXPECT_EQ(step->GetTypeId(), type);
            step.reset();
            ped->mind->taskManager.AssignPrimary(response, 3);
            world.Frame();
            ASSERT_NE(TaskTestWorld::Anim(ped, gun ? c.gunAnim : c.blowAnim), nullptr) << type;
            // 80 frames are 1600 ms, long enough for the anim to finish and the response to leave
            // slot 3.
            world.Frames(80);
            EXPECT_EQ(ped->mind->taskManager.GetPrimary(3), nullptr) << type << ": ends with its anim";
        }
    }
}

} // namespace
