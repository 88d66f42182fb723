/*
 * Runs both sides of a car or bike jacking on test peds and checks who speaks, who ends up where
 * and what state is left behind. Occupants are seated by the placing tasks; after that a simple
 * task is driven by direct Perform calls, while a complex task is stepped by hand through
 * MakeFirstChild, MakeNextChild and SetChild and its steps are told apart by type number. Speech
 * and ped sounds are read from logs, and the speech test fixes the random draw by seeding.
 */
#include <gtest/gtest.h>

#include "Code/ai/EventThrownOffBike.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/SoundList.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/CarPedPlacement.h"
#include "Code/paths/JackingTasks.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/tasks/FurnitureTasks.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "tests/Code/paths/CarDoorFixture.h"
#include "testkit/PedSoundLog.h"
#include "testkit/SpeechLog.h"

namespace {

class JackingTasksTest : public CarDoorFixture {
protected:
    SpeechLog speech;
    // The get-up start is static and one test changes it; left set, it would shift where later
    // tests expect their victims to be set down.
    void TearDown() override
    {
        CInteriorAnimOffsets::getupStart = CVec3(0.0f, 0.0f, 0.0f);
        CarDoorFixture::TearDown();
    }
    static void SeatDriver(CVehicleEntity* v, CPedEntity* ped)
    {
        CTaskSimplePlaceInCar place(v, nullptr);
        place.Perform(ped);
        Settle(v);
    }
    static void SeatPassenger(CVehicleEntity* v, CPedEntity* ped, int32_t door)
    {
        CTaskSimplePlaceInCarAsPassenger place(v, door, nullptr);
        place.Perform(ped);
        Settle(v);
    }
    // Seating dips the light test vehicles: they are put back at rest.
    static void Settle(CVehicleEntity* v)
    {
        v->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        v->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    }
    // Seeds the generator so that its next draw has the ten low bits given.
    static void SeedNextDrawLowBits(int32_t bits)
    {
        // Tries seeds from 1 upwards until one gives the wanted bits. The draw that proves the
        // match also uses up the value, so the same seed is set again before returning. The loop
        // ends only on a match, so bits must lie in 0..1023.
        for (uint32_t seed = 1;; ++seed) {
            GameRandomSeed(seed);
            if ((GameRandom() & 0x3FF) == bits) {
                GameRandomSeed(seed);
                return;
            }
        }
    }
    // -1 stands for no child, which is how the tests see that a complex task has come to its end.
    static int32_t Type(const CTaskComplex& t) { return t.child ? t.child->GetTypeId() : -1; }
    static int32_t LineOf(const CPedEntity* ped)
    {
        return SpeechLog::Said(ped);
    }
};

TEST_F(JackingTasksTest, TheLinesOfBothSidesFollowTheDrawAndFallBackWhenRefused)
{
    // The pull-out gives draws 0 and 512 to the victim and 513 to the jacker; the knock-off swaps
    // the sides. A picked victim may refuse, and then the jacker speaks instead: in the third row
    // 512 picks the victim, who has no voice, so the jacker says 123. The sound class and the
    // victim's voice flag choose which line is said.
    const struct {
        int32_t step;   // 820 pull-out by the jacker, 826 the rider knocked off
        int32_t draw;
        int32_t soundClass;
        bool voiceFlag;
        bool victimRefuses;
        int32_t victimLine, jackerLine;
    } rows[] = {
        {820, 512, 0, false, false, 118, -1},
        {820, 513, 0, false, false, -1, 123},
        {820, 512, 0, false, true, -1, 123},
        {820, 513, 0, true, false, -1, 122},
        {820, 513, 1, false, false, -1, 121},
        {820, 513, 2, false, false, -1, 124},
        {820, 0, 1, false, false, 119, -1},
        {826, 512, 0, false, false, -1, 123},
        {826, 513, 0, false, false, 118, -1},
        {826, 512, 2, false, false, -1, 124},
    };
    for (const auto& r : rows) {
        CVehicleEntity* v = r.step == 820 ? static_cast<CVehicleEntity*>(MakeVehicle())
                                          : new CMotorbikeEntity(kCarModel, 1);
        v->handling = &m_handling;
        // Speech classes 0, 25 and 255 give the vehicle sound classes 0, 1 and 2.
        constexpr uint8_t kSpeechClass[] = {0, 25, 255};
        v->soundEmitter.vehicle = v;
        v->soundEmitter.initialised = true;
        v->soundEmitter.settings.speechClass = kSpeechClass[r.soundClass];
        CPedEntity* victim = Ped();
        CPedEntity* jacker = Ped();
        SeatDriver(v, victim);
        // All are silenced after seating and then a voice is given to those allowed to speak; the
        // victim that refuses is one who gets none.
        SpeechLog::Hush();
        if (!r.victimRefuses)
            SpeechLog::Voice(victim);
        victim->voiceEmitter.female = r.voiceFlag ? 1 : 0;
        SpeechLog::Voice(jacker);
        // Seeded just before the task is built and run, so that no setup step above can use up the
        // chosen draw.
        SeedNextDrawLowBits(r.draw);
        if (r.step == 820) {
            CTaskSimpleCarPullOut pull(v, DOOR_LEFT_FRONT, nullptr, false);
            pull.Perform(jacker);
        } else {
            CTaskSimpleCarKnockedOffBike knocked(v, DOOR_LEFT_FRONT, 0, jacker, 1);
            knocked.Perform(victim);
        }
        EXPECT_EQ(LineOf(victim), r.victimLine) << r.step << " " << r.draw << " " << r.soundClass;
        EXPECT_EQ(LineOf(jacker), r.jackerLine) << r.step << " " << r.draw << " " << r.soundClass;
    }
}

TEST_F(JackingTasksTest, VehiclesWithoutDragOutLetTheOccupantGetOutByItself)
{
    // In groups 15 and 24 the occupant leaves by the front door opposite the jacked one; in group
    // 16 it leaves by the right front door when jacked there, but is dragged out at the left.
    // Where it is dragged out (823) the cry depends on both group and door: group 0 gives 69 at
    // the left front, 70 at the right front and none at the right rear.
    const struct {
        int32_t group;
        int32_t door;
        int32_t child;
        int32_t exitDoor;   // of the 704
        int32_t cry;        // ped sound event, -1 none
    } rows[] = {
        {15, DOOR_LEFT_FRONT, 704, DOOR_RIGHT_FRONT, -1}, {24, DOOR_RIGHT_FRONT, 704, DOOR_LEFT_FRONT, -1},
        {16, DOOR_RIGHT_FRONT, 704, DOOR_RIGHT_FRONT, -1}, {16, DOOR_LEFT_FRONT, 823, 0, -1},
        {0, DOOR_RIGHT_FRONT, 823, 0, 70},  {0, DOOR_LEFT_FRONT, 823, 0, 69}, {0, DOOR_RIGHT_REAR, 823, 0, -1},
        {1, DOOR_LEFT_FRONT, 823, 0, 71},   {17, DOOR_LEFT_FRONT, 823, 0, 73}, {5, DOOR_LEFT_FRONT, 823, 0, -1},
    };
    PedSoundLog sounds;
    for (const auto& r : rows) {
        sounds.Clear();
        m_handling.enterExitAnimGroup = static_cast<uint8_t>(r.group);
        PartsVehicle* v = MakeVehicle();
        CPedEntity* occupant = Ped();
        if (r.door == DOOR_LEFT_FRONT)
            SeatDriver(v, occupant);
        else
            SeatPassenger(v, occupant, r.door);
        ASSERT_TRUE(occupant->IsInVehicle());

        // The jacker's step ends at once exactly where the occupant leaves by itself; elsewhere it waits for its
        // anim (this ped has none to play).
        CPedEntity* jacker = Ped();
        SpeechLog::Hush();
        // Only the jacker has a voice, so the line comes from it whichever side the draw picks,
        // and the count below needs no seeding.
        SpeechLog::Voice(jacker);
        const int32_t lines = SpeechLog::Lines();
        CTaskSimpleCarPullOut pull(v, r.door, nullptr, false);
        const bool skips = r.child == 704;
        EXPECT_EQ(pull.Perform(jacker), skips);
        EXPECT_EQ(SpeechLog::Lines() - lines, skips ? 0 : 1) << r.group << " " << r.door;

        CTaskComplexCarBeJacked jacked(v, r.door);
        jacked.SetChild(jacked.MakeFirstChild(occupant));
        EXPECT_EQ(Type(jacked), r.child) << r.group << " " << r.door;
        if (skips) {
            const auto* exit = static_cast<const CTaskComplexGetOutOfCar*>(jacked.child);
            EXPECT_EQ(exit->door, r.exitDoor);
            EXPECT_TRUE(exit->hurry);
            EXPECT_FALSE(exit->stopVehicleFirst);
        }
        // The door sequence's sounds carry its event.
        const auto played = sounds.Sounds(&occupant->soundEmitter);
        EXPECT_EQ(played.empty() ? -1 : played[0]->eventId, r.cry) << r.group << " " << r.door;
        jacked.SetChild(nullptr);
    }
    m_handling.enterExitAnimGroup = 0;
}

TEST_F(JackingTasksTest, TheDraggedVictimKeepsItsOwnPositionAfterOnePointSevenSeconds)
{
    PartsVehicle* v = MakeVehicle();
    CPedEntity* victim = Ped();
    SeatDriver(v, victim);
    CCarPedPlacement placement(CVec3(0.0f, 0.0f, 0.0f), 0, 0, DOOR_LEFT_FRONT);
    CAnimBlendAssociation anim;
    anim.flags = 0x800;
    CTaskSimpleCarJacked step(v, DOOR_LEFT_FRONT, &placement, false);
    step.anim = &anim;
    // The limit must be passed, not just reached: at 1.7 seconds the mode is still 0 and at 1.71
    // it is 2. The times rise because nothing here puts the mode back between calls.
    for (const auto& [time, mode] : {std::pair{0.5f, 0}, {1.7f, 0}, {1.71f, 2}}) {
        anim.currentTime = time;
        EXPECT_FALSE(step.Perform(victim));
        EXPECT_EQ(placement.mode, mode) << time;
    }
    EXPECT_TRUE(step.floorHitFront);
    // Once out of the seat the step is over.
    victim->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    EXPECT_TRUE(step.Perform(victim));
    // The anim is a local of this test, so the step lets go of it before its own destructor runs.
    step.anim = nullptr;
}

TEST_F(JackingTasksTest, TheVictimIsSetDownBesideItsDoorByTheDoorsDisplacement)
{
    // The hook supplies made-up displacements in place of anim data: 379 is the right side's, and
    // whatever else is asked for gets the left side's.
    CCarAnimGroupRecord::ms_readRootTranslation = [](int32_t, int32_t animId, CVec3* out) {
        *out = animId == 379 ? CVec3(1.5f, 0.75f, 0.0f) : CVec3(-1.25f, 0.5f, 0.0f);
        return true;
    };
    // The z of 3 shows that only x and y are taken off: the victim's height is expected to stay
    // the same.
    CInteriorAnimOffsets::getupStart = CVec3(0.25f, 0.25f, 3.0f);
    const struct {
        int32_t door;
        CVec3 offset;   // displacement 6 for the right side, 5 otherwise, less the get-up start
    } rows[] = {
        {DOOR_RIGHT_FRONT, CVec3(1.25f, 0.5f, 0.0f)},
        {DOOR_RIGHT_REAR, CVec3(1.25f, 0.5f, 0.0f)},
        {DOOR_LEFT_FRONT, CVec3(-1.5f, 0.25f, 0.0f)},
    };
    for (const auto& r : rows) {
        CCarAnimGroupRecord::ClearAll();
        PartsVehicle* v = MakeVehicle();
        v->doorLock = DOOR_LOCK_POLICE;
        CPedEntity* victim = Ped();
        if (r.door == DOOR_LEFT_FRONT)
            SeatDriver(v, victim);
        else
            SeatPassenger(v, victim, r.door);
        // With heading 0 the offset is added unrotated. At the left front door the displacement
        // (-1.25, 0.5) less (0.25, 0.25) is (-1.5, 0.25), so the victim goes from (4, 5, 1) to
        // (2.5, 5.25, 1).
        const CVec3 start(4.0f, 5.0f, 1.0f);
        victim->SetPosition(start);
        victim->heading = 0.0f;
        victim->ApplyHeading();
        CTaskSimpleCarJackedSetOut setOut(v, r.door);
        EXPECT_TRUE(setOut.Perform(victim));
        const CVec3 p = victim->GetPosition();
        EXPECT_NEAR(p.x, start.x + r.offset.x, 1e-4f) << r.door;
        EXPECT_NEAR(p.y, start.y + r.offset.y, 1e-4f) << r.door;
        EXPECT_NEAR(p.z, start.z, 1e-4f) << r.door;
        EXPECT_FALSE(victim->IsInVehicle());
        EXPECT_FALSE(v->IsDrivenBy(victim));
        EXPECT_FALSE(v->CarriesPassenger(victim));
        EXPECT_EQ(victim->pedState, PED_IDLE);
        EXPECT_EQ(victim->currentMoveState, 1);
        EXPECT_TRUE(victim->HasPedFlag(PED_FLAG2_HEADING_TO_DOOR));
        // Only a dragged-out driver takes the police lock off.
        EXPECT_EQ(v->doorLock, r.door == DOOR_LEFT_FRONT ? DOOR_LOCK_UNLOCKED : DOOR_LOCK_POLICE);
    }
}

TEST_F(JackingTasksTest, ADraggedVictimStandsUpUnlessDeadWhenItGetsTheDeathEvent)
{
    for (bool dead : {false, true}) {
        PartsVehicle* v = MakeVehicle();
        CPedEntity* victim = Ped();
        SeatDriver(v, victim);
        CTaskComplexCarBeJacked jacked(v, DOOR_LEFT_FRONT);
        jacked.SetChild(jacked.MakeFirstChild(victim));
        ASSERT_EQ(Type(jacked), 823);
        // The 823 child is itself a complex task with steps 821 and then 822. Just making 821
        // already leaves the vehicle abandoned, the ped state at none and a placement in being,
        // before any step is performed.
        auto* dragged = static_cast<CTaskComplexCarDraggedOut*>(jacked.child);
        dragged->SetChild(dragged->MakeFirstChild(victim));
        EXPECT_EQ(Type(*dragged), 821);
        EXPECT_EQ(v->GetStatus(), VEHICLE_STATUS_ABANDONED);
        EXPECT_EQ(victim->pedState, PED_NONE);
        ASSERT_NE(dragged->placement, nullptr);
        dragged->SetChild(dragged->MakeNextChild(victim));
        ASSERT_EQ(Type(*dragged), 822);
        EXPECT_TRUE(static_cast<CTaskSimple*>(dragged->child)->Perform(victim));
        EXPECT_EQ(dragged->MakeNextChild(victim), nullptr);

        // Death is set only after the dragging is finished, so both passes share the steps above
        // and differ in the outer task's next choice alone.
        if (dead) {
            victim->health = 0.0f;
            victim->pedState = PED_DEAD;
        }
        // A living victim gets step 206 and no event; a dead one gets no step, and event 10 is in
        // its queue instead.
        jacked.SetChild(jacked.MakeNextChild(victim));
        EXPECT_EQ(Type(jacked), dead ? -1 : 206);
        EXPECT_EQ(victim->mind->eventQueue.FindByType(10) != nullptr, dead);
    }

    // A pillion that falls off is taken off the seat list after the fall.
    PartsVehicle* v = MakeVehicle();
    CPedEntity* pillion = Ped();
    SeatPassenger(v, pillion, DOOR_LEFT_REAR);
    CTaskComplexCarDraggedOut fall(v, DOOR_LEFT_REAR, true);
    fall.SetChild(fall.MakeFirstChild(pillion));
    ASSERT_EQ(Type(fall), 834);
    fall.SetChild(fall.MakeNextChild(pillion));
    ASSERT_EQ(Type(fall), 816);
    EXPECT_EQ(static_cast<CTaskSimpleRemoveFromCar*>(fall.child)->dropDriverMode, 0);
    // Broken off at once, the victim is still set down outside.
    EXPECT_TRUE(fall.RequestAbort(pillion, ABORT_URGENCY_IMMEDIATE, nullptr));
    // Step 816 was made but not performed, so it is the abort itself that takes the pillion out of
    // the vehicle.
    EXPECT_FALSE(pillion->IsInVehicle());
    EXPECT_FALSE(v->CarriesPassenger(pillion));
}

TEST_F(JackingTasksTest, ARiderKnockedOffFallsBySideAndHearsItIsThrown)
{
    const struct {
        int32_t door;
        int32_t fall;
    } rows[] = {{DOOR_LEFT_FRONT, 105}, {DOOR_RIGHT_FRONT, 105}, {DOOR_LEFT_REAR, 106}, {DOOR_RIGHT_REAR, 106}};
    // The rider's model carries two radio stations; the rider tunes the bike to one of them as it falls off.
    constexpr int32_t kRiderModel = 121;
    CPedModelDef riderModel;
    riderModel.radio1 = 3;
    riderModel.radio2 = 7;
    // The table holds a plain pointer to a local, so the entry has to be emptied again before
    // riderModel goes out of scope.
    CModelDefStore::ms_models[kRiderModel] = &riderModel;
    PedSoundLog sounds;
    for (const auto& r : rows) {
        sounds.Clear();
        auto* bike = new CMotorbikeEntity(kCarModel, 1);
        bike->handling = &m_handling;
        bike->moveSpeed = CVec3(0.1f, 0.2f, 0.0f);
        CPedEntity* rider = Ped();
        rider->SetModelIndexOnly(kRiderModel);
        CPedEntity* jacker = Ped();
        SeatDriver(bike, rider);
        // The 1500 comes back in the event's extraInt, and the bit of value 2 in 0x1FF comes back
        // in riderFlags.
        CTaskSimpleCarKnockedOffBike knocked(bike, r.door, 1500, jacker, 0x1FF);
        // 0 is neither of the model's stations, so finding 3 or 7 afterwards proves that the radio
        // was tuned. Which of the two it is stays open, because the draw is not seeded here.
        bike->radioStation = 0;
        // The first call tunes the radio, plays the sounds, picks the fall and makes the
        // placement. After the second the thrown event is in the queue, and only the third reports
        // the end.
        EXPECT_FALSE(knocked.Perform(rider));
        EXPECT_TRUE(bike->radioStation == 3 || bike->radioStation == 7) << int(bike->radioStation);
        EXPECT_EQ(knocked.nextAnim, r.fall) << r.door;
        // Sequence 72: sound 58 and one of 40..43 of the weapon bank, then bank 0's sound 0, held 33 and 366 ms.
        const auto played = sounds.Sounds(&rider->soundEmitter);
        ASSERT_EQ(played.size(), 3u);
        EXPECT_EQ(played[0]->soundIndex, 58);
        EXPECT_EQ(played[2]->bankSlot, 41);
        for (const CSoundInstance* s : played) {
            EXPECT_EQ(s->eventId, 72);
            EXPECT_EQ(s->speed, 0.0f);
        }
        EXPECT_FLOAT_EQ(played[2]->userValue - played[0]->userValue, 333.0f);
        ASSERT_NE(knocked.placement, nullptr);
        EXPECT_EQ(knocked.placement->door, r.door);

        EXPECT_FALSE(knocked.Perform(rider));
        const auto* thrown = static_cast<const CEventThrownOffBike*>(rider->mind->eventQueue.FindByType(8));
        ASSERT_NE(thrown, nullptr);
        EXPECT_EQ(thrown->cause, 55);
        EXPECT_EQ(thrown->extraInt, 1500);
        EXPECT_EQ(thrown->culprit.Get(), jacker);
        EXPECT_EQ(thrown->riderFlags & 2, 2);
        EXPECT_EQ(thrown->riderVelocity, bike->moveSpeed);
        EXPECT_TRUE(knocked.Perform(rider));
        rider->mind->eventQueue.FlushAll(false);
    }
    CModelDefStore::ms_models[kRiderModel] = nullptr;
}

} // namespace
