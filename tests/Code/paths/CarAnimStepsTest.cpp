/*
 * Runs the steps by which a ped opens, enters, closes and leaves a vehicle, one Perform call at a
 * time. No clip plays here: a test attaches its own CAnimBlendAssociation, moves currentTime by
 * hand or calls FinishCB, and then looks at what the step did to the door, the ped and the
 * vehicle. The anim group settings come from the shared record behind Record(), which has to be
 * filled in before the step that reads it. The anim is declared after the step and so destroyed
 * first, which is why step.anim is set to null wherever the callback has not ended it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Code/Core/WorldGrid.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/paths/CarAnimSteps.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "tests/Code/paths/CarDoorFixture.h"
#include "testkit/TaskTestWorld.h"

namespace {

// The protected anim and group choices, opened up for the tables below.
template <typename Step>
struct Open : Step {
    using Step::Step;
    using Step::StepAnim;
    using Step::StepGroup;
};

// A car that lies where the test puts it and is at rest with no wheel on the ground.
class LyingCar : public PartsVehicle {
public:
    // Fixed answers replace the physics, so only the matrix set by the test decides how the car
    // lies.
    int32_t WheelsOnGround() override { return 0; }
    bool IsAtRest(bool) override { return true; }
};

class CarAnimStepsTest : public CarDoorFixture {
protected:
    // Builds a car with door frames that the calling test deletes. It points at the fixture's
    // handling data, which has to outlive it.
    CCarEntity* Car()
    {
        auto* car = new CCarEntity(kCarModel, 1, 1);
        car->handling = &m_handling;
        car->EnsureMatrix();
        GiveDoorFrames(car);
        // A non-zero open angle gives each door a range to swing through; the tests read its
        // position as a share of that range, from 0 to 1.
        for (CVehicleDoor& d : car->doors)
            d.openAngle = 1.0f;
        return car;
    }
    // Record 0 is shared by the cars in a test, so a change made here applies to all of them from
    // the next step that reads it.
    static CCarAnimGroupRecord& Record() { return CCarAnimGroupRecord::Get(0); }
};

TEST_F(CarAnimStepsTest, AnimOfEachStepByDoor)
{
    CPedEntity* ped = Ped();
    PartsVehicle* v = MakeVehicle();
    struct Row {
        int32_t type;
        int32_t anims[5];   // doors 8, 9, 10, 11, 18
    };
    // In most rows door 18 uses the anim of door 10. It gets in with an anim of its own, 363, and
    // for types 803 and 834 it goes with doors 8 and 9.
    const Row rows[] = {
        {802, {356, 358, 355, 357, 355}}, {803, {390, 390, 389, 389, 390}}, {805, {368, 370, 367, 369, 367}},
        {806, {381, 383, 380, 382, 380}}, {807, {360, 362, 359, 361, 363}}, {813, {374, 376, 373, 375, 373}},
        {814, {385, 385, 384, 384, 384}}, {834, {388, 388, 387, 387, 388}},
    };
    const int32_t doors[5] = {8, 9, 10, 11, 18};
    for (const Row& row : rows)
        for (int32_t i = 0; i < 5; ++i) {
            // Starting from -1 makes a row with an unhandled type fail, since no anim has that
            // number.
            int32_t anim = -1;
            switch (row.type) {
            case 802: anim = Open<CTaskSimpleCarOpenDoorFromOutside>(v, doors[i], nullptr, false).StepAnim(ped); break;
            case 803: anim = Open<CTaskSimpleCarOpenLockedDoorFromOutside>(v, doors[i], nullptr).StepAnim(ped); break;
            case 805: anim = Open<CTaskSimpleCarCloseDoorFromInside>(v, doors[i], nullptr).StepAnim(ped); break;
            case 806: anim = Open<CTaskSimpleCarCloseDoorFromOutside>(v, doors[i], nullptr).StepAnim(ped); break;
            case 807: anim = Open<CTaskSimpleCarGetIn>(v, doors[i], nullptr).StepAnim(ped); break;
            case 813: anim = Open<CTaskSimpleCarGetOut>(v, doors[i], nullptr).StepAnim(ped); break;
            case 814: anim = Open<CTaskSimpleCarJumpOut>(v, doors[i], nullptr).StepAnim(ped); break;
            case 834: anim = Open<CTaskSimpleCarFallOut>(v, doors[i], nullptr).StepAnim(ped); break;
            }
            EXPECT_EQ(anim, row.anims[i]) << "type " << row.type << " door " << doors[i];
        }

    // The align anim: the high pair when the door point lies more than 4.4 above the ped.
    ped->SetPosition(CVec3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(Open<CTaskSimpleCarAlign>(v, CVec3(), 10, nullptr).StepAnim(ped), 351);
    EXPECT_EQ(Open<CTaskSimpleCarAlign>(v, CVec3(), 8, nullptr).StepAnim(ped), 352);
    // Lowering the ped by 5 lifts the door point past the 4.4 limit without moving the vehicle.
    ped->SetPosition(CVec3(2.0f, 0.0f, -5.0f));
    EXPECT_EQ(Open<CTaskSimpleCarAlign>(v, CVec3(), 10, nullptr).StepAnim(ped), 353);
    EXPECT_EQ(Open<CTaskSimpleCarAlign>(v, CVec3(), 9, nullptr).StepAnim(ped), 354);
}

TEST_F(CarAnimStepsTest, OpenStepWithoutAnimOpensAtOnceAndAHalfOpenDoorFirstCloses)
{
    CPedEntity* ped = Ped();
    CCarEntity* car = Car();
    Record().options = CCarAnimGroupRecord::kNoOpenDoor;
    CTaskSimpleCarOpenDoorFromOutside instant(car, DOOR_LEFT_FRONT, nullptr, false);
    // With no anim to wait for, the first call opens the door fully and ends the step.
    EXPECT_TRUE(instant.Perform(ped));
    EXPECT_FLOAT_EQ(car->DoorOpenAmountById(DOOR_LEFT_FRONT), 1.0f);

    Record().options = 0;
    // The door swings open during the second half of the anim; the first half is free to close a
    // door that already stands open.
    Record().doorSwingStart[0] = 0.5f;
    Record().doorSwingEnd[0] = 1.0f;
    car->doors[2].Open(0.5f);
    CTaskSimpleCarOpenDoorFromOutside step(car, DOOR_LEFT_FRONT, nullptr, false);
    CAnimBlendAssociation anim;
    step.anim = &anim;
    anim.SetFinishCallback(CTaskSimpleCarAnimStep::FinishCB, &step);
    // Until 0.5 the door closes from its half-open start: at 0.25 it is 0.5 x (1 - 0.25 / 0.5) =
    // 0.25. After that it opens across the swing window: at 0.9 it is (0.9 - 0.5) / 0.5 = 0.8.
    const struct {
        float time;
        float open;
    } frames[] = {{0.0f, 0.5f}, {0.25f, 0.25f}, {0.45f, 0.05f}, {0.75f, 0.5f}, {0.9f, 0.8f}};
    for (const auto& f : frames) {
        anim.currentTime = f.time;
        EXPECT_FALSE(step.Perform(ped));
        EXPECT_NEAR(car->DoorOpenAmountById(DOOR_LEFT_FRONT), f.open, 1e-5f) << f.time;
    }
    // The opening found at the start is kept, because the closing part is measured from it and not
    // from the door's current position.
    EXPECT_FLOAT_EQ(step.startOpening, 0.5f);
    // The last frame left the door at 0.8, so ending the anim has to finish the swing.
    CTaskSimpleCarAnimStep::FinishCB(&anim, &step);   // ends fully open
    EXPECT_FLOAT_EQ(car->DoorOpenAmountById(DOOR_LEFT_FRONT), 1.0f);
    EXPECT_TRUE(step.Perform(ped));
    delete car;
}

TEST_F(CarAnimStepsTest, PickUpSetsThePickedUpBitOnlyLateAndAnAbortClearsIt)
{
    CPedEntity* ped = Ped();
    auto* bike = new CMotorbikeEntity(kCarModel, 1);
    bike->handling = &m_handling;
    CTaskSimplePickUpBike step(bike, DOOR_LEFT_FRONT, nullptr);
    CAnimBlendAssociation anim;
    anim.animId = 351;
    step.anim = &anim;
    // The picked-up bit appears between 0.46 and 0.47 of anim time.
    anim.currentTime = 0.46f;
    EXPECT_FALSE(step.Perform(ped));
    EXPECT_EQ(bike->bikeFlags & CMotorbikeEntity::kPickedUp, 0);
    anim.currentTime = 0.47f;
    step.Perform(ped);
    EXPECT_NE(bike->bikeFlags & CMotorbikeEntity::kPickedUp, 0);
    // An urgent request is refused and changes nothing. Only the immediate one ends the step and
    // takes back the bit.
    EXPECT_FALSE(step.RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
    EXPECT_NE(bike->bikeFlags & CMotorbikeEntity::kPickedUp, 0);
    EXPECT_TRUE(step.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
    EXPECT_EQ(bike->bikeFlags & CMotorbikeEntity::kPickedUp, 0);
    // So large a negative blend delta fades the anim out practically at once.
    EXPECT_EQ(anim.blendDelta, -1000.0f);
    step.anim = nullptr;
    delete bike;
}

TEST_F(CarAnimStepsTest, PlayerHoldingTheStickKeepsTheDoorOpenAndMarksItDamagedOpen)
{
    CPedEntity* player = Player();
    CCarEntity* car = Car();
    car->doors[2].Open(1.0f);
    // Either the stick or the button holds the door. Holding it turns state 0 into 1 and 2 into 3,
    // so earlier damage is kept, and a state already at 1 stays there.
    const struct {
        int16_t stickX;
        int16_t button;
        uint8_t before, after;
        bool animWanted;
    } cases[] = {{40, 0, 0, 1, false}, {0, 255, 2, 3, false}, {40, 0, 1, 1, false}, {0, 0, 0, 0, true}};
    for (const auto& c : cases) {
        // The pad is shared between cases, so both inputs are written each time, zeros included.
        CControlPad* pad = CControlPad::ForPlayer(0);
        pad->currentState.LeftStickX = c.stickX;
        pad->currentState.Button[5] = c.button;
        car->damageState.SetDoorStateById(DOOR_LEFT_FRONT, c.before);
        CTaskSimpleCarCloseDoorFromOutside step(car, DOOR_LEFT_FRONT, nullptr);
        // Without a clump no close anim can start; a held door ends the step at once.
        EXPECT_EQ(step.Perform(player), !c.animWanted);
        EXPECT_EQ(car->damageState.DoorStateById(DOOR_LEFT_FRONT), c.after);
        EXPECT_FLOAT_EQ(car->DoorOpenAmountById(DOOR_LEFT_FRONT), 1.0f);
    }
    // A non-player never holds the door.
    CControlPad::ForPlayer(0)->currentState.LeftStickX = 40;
    car->damageState.SetDoorStateById(DOOR_LEFT_FRONT, 0);
    CTaskSimpleCarCloseDoorFromOutside other(car, DOOR_LEFT_FRONT, nullptr);
    // The stick is still pushed, yet this ped's step goes on to wait for its anim and leaves the
    // door state alone.
    EXPECT_FALSE(other.Perform(Ped()));
    EXPECT_EQ(car->damageState.DoorStateById(DOOR_LEFT_FRONT), 0);
    delete car;
}

TEST_F(CarAnimStepsTest, GetInOnAConvertibleUsesTheStandardGroupThroughAnOpenDriversDoor)
{
    CCarEntity* car = Car();
    Record().groupA = 107;
    // StepGroup looks at the door when it is called, so one step object can answer differently
    // before and after the door opens.
    Open<CTaskSimpleCarGetIn> driver(car, DOOR_LEFT_FRONT, nullptr);
    Open<CTaskSimpleCarGetIn> passenger(car, DOOR_RIGHT_FRONT, nullptr);
    EXPECT_EQ(driver.StepGroup(359), 107);   // shut: the convertible's own anim (over the door)
    car->doors[2].Open(0.5f);
    EXPECT_EQ(driver.StepGroup(359), CAR_ANIM_GROUP_FIRST);
    car->doors[3].Open(0.5f);
    // The passenger's door is open as well, but the switch to the standard group is for the
    // driver's door alone.
    EXPECT_EQ(passenger.StepGroup(360), 107);
    delete car;
}

TEST_F(CarAnimStepsTest, CrawlOutOfACarOnItsSide)
{
    CPedEntity* ped = Ped();
    auto* car = new LyingCar();
    car->SetModelIndexOnly(kCarModel);
    car->handling = &m_handling;
    car->EnsureMatrix();
    CPlacementMatrix& m = car->GetFullMatrix();
    m.right = CVec3(0.0f, 0.0f, 1.0f);   // on its side, right-vector z above 0.5
    m.up = CVec3(-1.0f, 0.0f, 0.0f);
    const struct {
        int32_t door;
        int32_t anim;
        int32_t crawl;
        int32_t group;
    } cases[] = {{10, 108, 1, 0}, {11, 108, 1, 0}, {8, 374, 0, 88}, {9, 376, 0, 88}};
    Record().groupA = 88;
    // With the right vector pointing up, doors 10 and 11 face the ground and their peds crawl out.
    // Doors 8 and 9 face the sky and keep their normal get-out anims. The crawl anim is looked up
    // in group 0, not in the record's group 88.
    for (const auto& c : cases) {
        Open<CTaskSimpleCarGetOut> step(car, c.door, nullptr);
        EXPECT_EQ(step.StepAnim(ped), c.anim) << c.door;
        EXPECT_EQ(step.crawl, c.crawl) << c.door;
        EXPECT_EQ(step.StepGroup(c.anim), c.group) << c.door;
    }
    m.right = CVec3(0.0f, 0.0f, -1.0f);   // the other side: only the right doors crawl, with 109
    Open<CTaskSimpleCarGetOut> right(car, 8, nullptr);
    EXPECT_EQ(right.StepAnim(ped), CTaskSimpleCarGetOut::kCrawlOutRight);
    // The door now facing up goes back to its normal anim.
    Open<CTaskSimpleCarGetOut> left(car, 10, nullptr);
    EXPECT_EQ(left.StepAnim(ped), 373);
    delete car;
}

TEST_F(CarAnimStepsTest, JumpOutLeavesTheSeatPastTheVehiclesThreshold)
{
    CPedEntity* ped = Ped();
    CCarEntity* car = Car();
    auto* bike = new CMotorbikeEntity(kCarModel, 1);
    EXPECT_FLOAT_EQ(CTaskSimpleCarJumpOut::ExitTime(car), 0.07f);
    EXPECT_FLOAT_EQ(CTaskSimpleCarJumpOut::ExitTime(bike), 0.35f);
    delete bike;

    // Being seated takes three things that have to agree: the car's driver, the ped's vehicle and
    // the in-vehicle flag. Leaving the seat has to undo the driver and the flag.
    car->SetDriver(ped);
    car->moveSpeed = CVec3(0.0f, 0.5f, 0.0f);
    ped->SetVehicle(car);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    car->doorsLeaving = 4;
    car->pedsAtDoors = 1;
    CTaskSimpleCarJumpOut step(car, DOOR_LEFT_FRONT, nullptr);
    // The step takes the car's speed when it is constructed, so moveSpeed has to be set before
    // that.
    EXPECT_FLOAT_EQ(step.speed, 0.5f);
    // The step gives back exactly what it is told it holds. These values match the car's door bits
    // and ped count, which therefore both end at 0.
    step.releaseDoorBits = 4;
    step.releasePedCount = 1;
    CAnimBlendAssociation anim;
    anim.animId = 384;
    EXPECT_FALSE(step.Perform(ped));   // first call: the anim would start here
    step.anim = &anim;
    // The car's exit time is 0.07, so the ped is still seated at 0.06 and out at 0.08.
    anim.currentTime = 0.06f;
    EXPECT_FALSE(step.Perform(ped));
    EXPECT_TRUE(ped->IsInVehicle());
    anim.currentTime = 0.08f;
    EXPECT_FALSE(step.Perform(ped));
    EXPECT_FALSE(ped->IsInVehicle());
    EXPECT_EQ(car->driver, nullptr);
    EXPECT_EQ(car->doorsLeaving, 0);
    EXPECT_EQ(car->pedsAtDoors, 0);
    // The ped carries the car's speed along when it leaves, so it does not stop dead beside a
    // moving car.
    EXPECT_EQ(ped->moveSpeed.y, car->moveSpeed.y);
    EXPECT_EQ(ped->ignoredEntity, car);
    EXPECT_EQ(car->damageState.DoorStateById(DOOR_LEFT_FRONT), 1);
    // Once out of the seat the ped is no longer placed relative to it.
    EXPECT_FALSE(step.AlignPed(ped));
    // Out of the seat, the step lasts while its anim plays.
    EXPECT_FALSE(step.Perform(ped));
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG2_LYING));
    step.anim = nullptr;
    EXPECT_TRUE(step.Perform(ped));
    delete car;
}

// A jump whose anim is over before the exit time (the data has no clip for it: it finishes at its first update)
// still takes the ped out of the seat, and then ends.
TEST_F(CarAnimStepsTest, AJumpOutWhoseAnimEndsBeforeTheExitTimeStillLeavesTheSeat)
{
    CPedEntity* ped = Ped();
    CCarEntity* car = Car();
    car->SetDriver(ped);
    car->moveSpeed = CVec3(0.0f, 0.5f, 0.0f);
    ped->SetVehicle(car);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CTaskSimpleCarJumpOut step(car, DOOR_LEFT_FRONT, nullptr);
    CAnimBlendAssociation anim;
    anim.animId = 384;
    EXPECT_FALSE(step.Perform(ped));
    step.anim = &anim;
    anim.SetFinishCallback(CTaskSimpleCarAnimStep::FinishCB, &step);
    CTaskSimpleCarAnimStep::FinishCB(&anim, &step);   // at time 0, short of the car's 0.07
    // This call does the overdue exit and so does not end the step yet; the next one finds nothing
    // left to do.
    EXPECT_FALSE(step.Perform(ped));
    EXPECT_FALSE(ped->IsInVehicle());
    EXPECT_EQ(car->driver, nullptr);
    EXPECT_EQ(ped->moveSpeed.y, car->moveSpeed.y);
    EXPECT_TRUE(step.Perform(ped)) << "out of the seat, the step is over";
    delete car;
}

TEST_F(CarAnimStepsTest, CloseFromInsideDrivesTheDoorShut)
{
    CPedEntity* ped = Ped();
    CCarEntity* car = Car();
    Record().options = CCarAnimGroupRecord::kNoCloseFromInside;
    car->doors[2].Open(1.0f);
    CTaskSimpleCarCloseDoorFromInside noAnim(car, DOOR_LEFT_FRONT, nullptr);
    // With the closing anim switched off, one call shuts the door and ends the step.
    EXPECT_TRUE(noAnim.Perform(ped));
    EXPECT_FLOAT_EQ(car->DoorOpenAmountById(DOOR_LEFT_FRONT), 0.0f);

    Record().options = 0;
    car->doors[2].Open(1.0f);
    CTaskSimpleCarCloseDoorFromInside step(car, DOOR_LEFT_FRONT, nullptr);
    CAnimBlendAssociation anim;
    step.anim = &anim;
    // An immediate abort snaps the door shut but the step stays.
    EXPECT_FALSE(step.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
    EXPECT_FLOAT_EQ(car->DoorOpenAmountById(DOOR_LEFT_FRONT), 0.0f);
    EXPECT_EQ(anim.blendDelta, -1000.0f);
    step.anim = nullptr;
    delete car;
}

} // namespace

namespace {

TEST_F(CarAnimStepsTest, TheVehicleProofCheatProofsAPlayersCarWhileHeSitsInIt)
{
    // Getting in proofs the car only for a player with the cheat on; getting out undoes it.
    struct Case {
        const char* what;
        bool cheat;
        bool player;
        bool proofed;
    };
    const Case cases[] = {{"player, cheat on", true, true, true},
                          {"player, cheat off", false, true, false},
                          {"other ped, cheat on", true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cheat flags are global, so the flag is written for each case and cleared after the
        // loop.
        CCheatCodes::flags[60] = c.cheat ? 1 : 0;
        CPedEntity* ped = c.player ? Player() : Ped();
        CCarEntity* car = Car();
        // The flag starts set so that its removal by the cheat can be seen.
        car->SetVehicleFlag(VehicleFlag::canBeDamaged, true);
        CTaskSimpleCarGetIn in(car, DOOR_LEFT_FRONT, nullptr);
        // Marking the step finished skips the anim, so the next Perform does only the closing work
        // of the step.
        in.finished = 1;
        EXPECT_TRUE(in.Perform(ped));
        // The mask covers two bits, and the comparison asks for both; testing for non-zero would
        // accept either one alone.
        EXPECT_EQ((car->m_physicalFlags & 0x840000u) == 0x840000u, c.proofed);
        EXPECT_EQ(car->HasVehicleFlag(VehicleFlag::canBeDamaged), !c.proofed);
        CTaskSimpleCarGetOut out(car, DOOR_LEFT_FRONT, nullptr);
        out.finished = 1;
        EXPECT_TRUE(out.Perform(ped));
        EXPECT_EQ(car->m_physicalFlags & 0x840000u, 0u);
        EXPECT_TRUE(car->HasVehicleFlag(VehicleFlag::canBeDamaged));
        delete car;
    }
    CCheatCodes::flags[60] = 0;
}

} // namespace

namespace {

// Jumping out, the ped is lifted toward the ground under it as the anim runs; the vehicle it leaves is not that
// ground, even when its body lies under the ped.
TEST(CarJumpOutGroundTest, TheGroundUnderTheJumperLeavesItsVehicleOut)
{
    testkit::TaskTestWorld world;
    ASSERT_TRUE(world.Ok());
    world.AddGround(0.0f);
    // A body from 0.7 below to 0.3 above the vehicle's point, which stands 0.5 over the ground: its top lies under
    // the start of the ground probe.
    const int32_t body = world.BoxModel(CVec3(-1.0f, -2.0f, -0.7f), CVec3(1.0f, 2.0f, 0.3f));
    ASSERT_GE(body, 0);
    auto* v = new CVehicleEntity(1);
    v->SetModelIndexOnly(body);
    v->EnsureMatrix();
    v->SetPosition(CVec3(0.0f, 0.0f, 0.5f));
    v->m_flags |= ENTITY_FLAG_USES_COLLISION;
    // The vehicle has to be in the grid, or the probe could not hit it and the test would pass
    // without the exception.
    CWorldGrid::AddEntity(v);
    CPedEntity* ped = world.AddPed();
    ped->SetVehicle(v);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);

    CTaskSimpleCarJumpOut step(v, 10, nullptr);
    CAnimBlendAssociation anim;
    anim.animId = 384;
    anim.currentTime = 0.035f;   // half of the car's 0.07
    step.anim = &anim;
    // If the vehicle's body counted as ground, its top at 0.8 would make the probe answer 1.8, and
    // half-way from 0.5 would be 1.15.
    EXPECT_TRUE(step.AlignPed(ped));
    // The ground probe answers the slab's top plus 1: half-way from 0.5 to 1.0.
    EXPECT_NEAR(ped->GetPosition().z, 0.75f, 1e-3f);
    // The ignored entity is shared by all line tests, so leaving it set would hide this vehicle
    // from later ones.
    EXPECT_EQ(CWorldGrid::lineTestIgnoredEntity, nullptr) << "the probe's exception is undone";
    step.anim = nullptr;
    // The ped is detached and the vehicle taken out of the grid before the delete, so that neither
    // still refers to freed memory.
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    ped->SetVehicle(nullptr);
    CWorldGrid::RemoveEntity(v);
    delete v;
}

} // namespace

