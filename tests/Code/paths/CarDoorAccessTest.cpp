/*
 * Drives the static functions of CCarDoorAccess, plus PlayerStickTowardDoor, against vehicles and
 * peds the fixture places at known spots, so expected doors and points can be worked out by hand.
 * The first tests cover the mapping between seats, doors and in-use bits; the door positions,
 * clearance checks and door choices that follow are built on it. Later tests cover the player's
 * stick, forced seating, which vehicles a ped may take and who hears of a boarding. Tests steer
 * the code by writing vehicle fields, the shared handling record and the fake probe flags
 * directly. Table tests must therefore undo a case's changes to shared state before the next case
 * runs.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/ai/EventTypes.h"
#include "Code/ai/NoOpTask.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/camera/GameCamera.h"
#include "Code/input/ControlPad.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "tests/Code/paths/CarDoorFixture.h"
#include "testkit/TaskTestWorld.h"

namespace {

using CarDoorAccessTest = CarDoorFixture;

// Multiply degrees by this to get the radians the heading code takes.
constexpr float kDeg = 3.14159265f / 180.0f;

// Compares component by component, so a failure names the axis that is off. The tolerance absorbs
// float rounding in the matrix work.
void ExpectNear(const CVec3& a, const CVec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Each row pins one seating kind across the mappings in both directions. For the plain car they
// agree: seat 1 gives door 11 and door 11 gives seat 1. The other kinds bend only some of the
// functions, so a rule changed in one mapping must not be assumed to hold in the others.
TEST_F(CarDoorAccessTest, DoorRulesOverSeatingKinds)
{
    struct Row {
        const char* name;
        int32_t physicsClass;
        uint32_t modelFlags;
        uint8_t animGroup;
        bool flag9;
        int32_t doorOfSeat[4];      // DoorOfPassengerSeat 0..3
        int32_t seatOfDoor[5];      // SeatOfDoor 8, 9, 10, 11, 18
        uint32_t inUse8[2];         // DoorInUseBit (8) without / with the two-wheeler table
        uint32_t inUse9Table;       // DoorInUseBit (9) with the table
        int32_t doorOfOccupant[4];  // DoorOfOccupant of the driver and passengers 0..2
    };
    // Doors 8, 9 and 11 own bits 4, 8 and 2. The two-wheeler table joins a pair, so door 8 answers
    // 5 (4 + 1) and door 9 answers 10 (8 + 2), but only for the two rows seated like a bike; a car
    // asked with the table still answers 4 and 8. Flag 9 sends each passenger seat, even seat 3,
    // to door 8, yet leaves DoorOfOccupant alone, while groups 15 and 16 do the reverse.
    const Row rows[] = {
        {"car", 0, 0, 0, false, {8, 11, 9, -1}, {0, 2, -1, 1, -1}, {4, 4}, 8, {10, 8, 11, 9}},
        {"motorbike", 9, 0, 0, false, {11, 11, 9, -1}, {-1, 0, -1, 0, -1}, {4, 5}, 10, {10, 11, 11, 9}},
        {"flag 0x200 body", 0, 0x200, 0, false, {11, 11, 9, -1}, {-1, 0, -1, 0, -1}, {4, 5}, 10, {10, 11, 11, 9}},
        {"anim group 16", 0, 0, 16, false, {8, 11, 9, -1}, {0, 2, -1, 1, -1}, {4, 4}, 8, {10, 8, 8, 8}},
        {"anim group 15", 0, 0, 15, false, {8, 11, 9, -1}, {0, 2, -1, 1, -1}, {4, 4}, 8, {10, 8, 8, 8}},
        {"vehicle flag 9", 0, 0, 0, true, {8, 8, 8, 8}, {0, 2, -1, 1, -1}, {4, 4}, 8, {10, 8, 11, 9}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PartsVehicle* v = MakeVehicle(r.physicsClass, r.physicsClass == 9 ? 9 : 0);
        // The vehicle holds a pointer to this record, so writing it after MakeVehicle still takes
        // effect. Both fields are written for each row, which keeps one row's values out of the
        // next.
        m_handling.modelFlags = r.modelFlags;
        m_handling.enterExitAnimGroup = r.animGroup;
        v->SetVehicleFlag(VehicleFlag::anyFreeSeatFromFront, r.flag9);
        for (int32_t seat = 0; seat < 4; ++seat)
            EXPECT_EQ(CCarDoorAccess::DoorOfPassengerSeat(v, seat), r.doorOfSeat[seat]) << "seat " << seat;
        const int32_t doors[5] = {8, 9, 10, 11, 18};
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(CCarDoorAccess::SeatOfDoor(v, doors[i]), r.seatOfDoor[i]) << "door " << doors[i];
        EXPECT_EQ(CCarDoorAccess::DoorInUseBit(v, 8, false), r.inUse8[0]);
        EXPECT_EQ(CCarDoorAccess::DoorInUseBit(v, 8, true), r.inUse8[1]);
        EXPECT_EQ(CCarDoorAccess::DoorInUseBit(v, 9, true), r.inUse9Table);
        // Door 14 has no bit, so it yields 0 and can't match any in-use mask.
        EXPECT_EQ(CCarDoorAccess::DoorInUseBit(v, 14, false), 0u);

        CPedEntity* peds[4] = {Ped(), Ped(), Ped(), Ped()};
        v->driver = peds[0];
        for (int32_t seat = 0; seat < 3; ++seat)
            v->passengers[seat] = peds[seat + 1];
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(CCarDoorAccess::DoorOfOccupant(v, peds[i]), r.doorOfOccupant[i]) << "occupant " << i;
        CPedEntity* stranger = Ped();
        // A ped in none of the seats gives -1, not a default door.
        EXPECT_EQ(CCarDoorAccess::DoorOfOccupant(v, stranger), -1);
        // The seats were filled by bare pointer writes, so they are emptied the same way before
        // the next row makes its vehicle.
        v->driver = nullptr;
        for (CPedEntity*& p : v->passengers)
            p = nullptr;
    }
}

TEST_F(CarDoorAccessTest, SeatOccupancyBehindDoors)
{
    PartsVehicle* v = MakeVehicle();
    CPedEntity* driver = Ped();
    CPedEntity* front = Ped();
    v->driver = driver;
    v->passengers[0] = front;
    // Door 8 leads to passenger seat 0 and door 10 to the driver. Door 11 leads to seat 1, which
    // is empty here.
    EXPECT_TRUE(CCarDoorAccess::IsDoorSeatOccupied(v, 8));
    EXPECT_EQ(CCarDoorAccess::OccupantOfDoor(v, 10), driver);
    EXPECT_FALSE(CCarDoorAccess::IsDoorSeatOccupied(v, 11));
    // The groups whose passengers all use door 8 answer only for the driver's door.
    m_handling.enterExitAnimGroup = 15;
    EXPECT_FALSE(CCarDoorAccess::IsDoorSeatOccupied(v, 8));
    EXPECT_TRUE(CCarDoorAccess::IsDoorSeatOccupied(v, 10));
    // OccupantOfDoor still finds the front passenger in these groups, so the two functions can
    // disagree about the same door: one returns a ped while the other says the seat is free.
    EXPECT_EQ(CCarDoorAccess::OccupantOfDoor(v, 8), front);

    // Bit 4 marks door 8 as being entered and bit 2 marks door 11 as being left. AreDoorsInUse
    // looks at both masks and accepts a hit on either door argument, with 0 standing for no door;
    // doors 10 and 9 own neither bit.
    v->doorsEntering = 4;
    v->doorsLeaving = 2;
    EXPECT_TRUE(CCarDoorAccess::AreDoorsInUse(v, 0, 8));
    EXPECT_TRUE(CCarDoorAccess::AreDoorsInUse(v, 11, 0));
    EXPECT_FALSE(CCarDoorAccess::AreDoorsInUse(v, 10, 9));
    // CheckExitDoor only writes an output when its bit is set, so the caller has to zero both
    // first. Door 11 raises leaving through bit 2, and the later call for door 10 leaves that 1
    // standing.
    uint8_t entering = 0, leaving = 0;
    CCarDoorAccess::CheckExitDoor(v, 11, &entering, &leaving);
    EXPECT_EQ(entering, 0);
    EXPECT_EQ(leaving, 1);
    CCarDoorAccess::CheckExitDoor(v, 10, &entering, &leaving);   // never clears
    EXPECT_EQ(leaving, 1);
}

TEST_F(CarDoorAccessTest, DoorPositionMirrorsTheSeatForLeftDoorsAndAddsTheDisplacement)
{
    PartsVehicle* v = MakeVehicle();
    // The front seat lies at x 0.5 and the handling record adds 0.5 sideways, giving 1.0 for door
    // 8. Doors 10 and 11 are the same points with x negated. Door 12 gets neither step and returns
    // the bare front seat point.
    ExpectNear(CCarDoorAccess::DoorPosition(v, 8), CVec3(1.0f, 0.6f, 0.1f));
    ExpectNear(CCarDoorAccess::DoorPosition(v, 10), CVec3(-1.0f, 0.6f, 0.1f));
    ExpectNear(CCarDoorAccess::DoorPosition(v, 9), CVec3(1.0f, -0.6f, 0.1f));
    ExpectNear(CCarDoorAccess::DoorPosition(v, 11), CVec3(-1.0f, -0.6f, 0.1f));
    ExpectNear(CCarDoorAccess::DoorPosition(v, 12), kFrontSeat);

    // The displacement is added outward in x but taken off in y and z: 1.0 + 0.1 = 1.1, 0.6 - 0.2
    // = 0.4 and 0.1 - 0.3 = -0.2. Mirroring comes after it, so door 10 moves to -1.1, away from
    // the body and not into it.
    CCarAnimGroupRecord::Get(0).displacement[0] = CVec3(0.1f, 0.2f, 0.3f);
    ExpectNear(CCarDoorAccess::DoorPosition(v, 8), CVec3(1.1f, 0.4f, -0.2f));
    ExpectNear(CCarDoorAccess::DoorPosition(v, 10), CVec3(-1.1f, 0.4f, -0.2f));

    // In the world: turned a quarter to the left and moved.
    v->GetFullMatrix().SetHeadingRotation(90.0f * kDeg);
    v->GetFullMatrix().SetPositionRow(10.0f, 20.0f, 1.0f);
    const CVec3 world = CCarDoorAccess::DoorPosition(v, 8);
    ExpectNear(world, MultiplyPoint(v->GetFullMatrix(), CVec3(1.1f, 0.4f, -0.2f)));
    // A quarter turn to the left maps (x, y) to (-y, x), so (1.1, 0.4) becomes (-0.4, 1.1) before
    // the position is added. These two checks don't go through MultiplyPoint, so they would also
    // catch an error shared with the check above.
    EXPECT_NEAR(world.x, 10.0f - 0.4f, 1e-4f);
    EXPECT_NEAR(world.y, 20.0f + 1.1f, 1e-4f);

    // Big-wheel trucks stand their peds at a fixed height under the body.
    PartsVehicle* truck = MakeVehicle(0, 1);
    EXPECT_NEAR(CCarDoorAccess::DoorPosition(truck, 8).z, 0.95f - truck->RideHeight(), 1e-5f);
}

TEST_F(CarDoorAccessTest, DoorIsClearOnlyWithHeadRoomAndGround)
{
    PartsVehicle* car = MakeVehicle();
    EXPECT_TRUE(CCarDoorAccess::IsDoorClear(car, 8, nullptr));
    // The ceiling height counts only while this flag is up, because the fake returns the flag as
    // its answer. Room of 0.5 above the probed point is too little and 0.7 is enough, so the limit
    // lies between them.
    s_hasCeiling = true;
    s_ceilingAbove = 0.5f;
    EXPECT_FALSE(CCarDoorAccess::IsDoorClear(car, 8, nullptr));
    s_ceilingAbove = 0.7f;
    EXPECT_TRUE(CCarDoorAccess::IsDoorClear(car, 8, nullptr));
    s_hasCeiling = false;
    EXPECT_FALSE(CCarDoorAccess::IsDoorClear(car, 12, nullptr));   // no such door on a four-wheeler
    EXPECT_FALSE(CCarDoorAccess::IsDoorClear(car, 18, nullptr));
    s_hasGround = false;
    EXPECT_FALSE(CCarDoorAccess::IsDoorClear(car, 10, nullptr));

    // Boats never probe for ground.
    PartsVehicle* boat = MakeVehicle(5, 5, kBoatModel);
    // Ground is still switched off from the car check, so the boat passes only because it never
    // asks. The counter starts from zero here, as the car checks above have already raised it.
    s_groundProbes = 0;
    EXPECT_TRUE(CCarDoorAccess::IsDoorClear(boat, 8, nullptr));
    EXPECT_EQ(s_groundProbes, 0);
    s_hasGround = true;

    // Something in the way: a line to the door, or a body at the entry point other than what the car hangs on.
    s_lineClear = false;
    EXPECT_FALSE(CCarDoorAccess::IsDoorClear(car, 8, nullptr));
    s_lineClear = true;
    PartsVehicle* other = MakeVehicle();
    s_contact = other;
    EXPECT_FALSE(CCarDoorAccess::IsDoorClear(car, 8, nullptr));
    // The fake contact probe ignores its arguments and keeps returning the other vehicle. The
    // exemption therefore has to come from the door code comparing the hit with attachedTo.
    car->attachedTo = other;
    EXPECT_TRUE(CCarDoorAccess::IsDoorClear(car, 8, nullptr));
    car->attachedTo = nullptr;
    s_contact = nullptr;
}

TEST_F(CarDoorAccessTest, PassengerDoorChoiceKeepsDoor8OnTiesAndSkipsBusyOrBlockedDoors)
{
    PartsVehicle* v = MakeVehicle();
    CPedEntity* ped = Ped();
    // From the origin the squared distance to each of the three doors is 1 + 0.36 + 0.01 = 1.37,
    // so the result shows the order of the search and not a nearer door.
    ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));   // as far from 8, 9 and 11
    CVec3 point;
    int32_t door = 0;
    ASSERT_TRUE(CCarDoorAccess::FindPassengerDoor(ped, v, &point, &door, true, true, true));
    EXPECT_EQ(door, 8);
    ExpectNear(point, CVec3(1.0f, 0.6f, 0.1f));

    // With seat 0 taken, door 8 drops out while the first bool is true. Door 11 is then tried
    // before door 9 and keeps the tie.
    v->passengers[0] = Ped();
    ASSERT_TRUE(CCarDoorAccess::FindPassengerDoor(ped, v, &point, &door, true, true, true));
    EXPECT_EQ(door, 11);   // 9 ties with 11 and is not strictly nearer
    ASSERT_TRUE(CCarDoorAccess::FindPassengerDoor(ped, v, &point, &door, false, true, true));
    EXPECT_EQ(door, 8);    // an occupied seat counts when not skipped
    v->passengers[0] = nullptr;

    v->doorsEntering = 4 | 2;   // 8 and 11 being entered
    ASSERT_TRUE(CCarDoorAccess::FindPassengerDoor(ped, v, &point, &door, true, true, true));
    EXPECT_EQ(door, 9);
    v->doorsEntering = 0;

    // A ped nearer the rear right door gets it.
    ped->SetPosition(CVec3(2.0f, -1.0f, 0.0f));
    ASSERT_TRUE(CCarDoorAccess::FindPassengerDoor(ped, v, &point, &door, true, true, true));
    EXPECT_EQ(door, 9);

    // Two doors: only 8.
    m_carModel->doorCount = 2;
    ASSERT_TRUE(CCarDoorAccess::FindPassengerDoor(ped, v, &point, &door, true, true, true));
    EXPECT_EQ(door, 8);
    s_hasGround = false;   // nowhere clear to stand
    EXPECT_FALSE(CCarDoorAccess::FindPassengerDoor(ped, v, &point, &door, true, true, true));
    // The last bool asks for a clear door. With it off, the same door is accepted although there
    // is no ground to stand on.
    EXPECT_TRUE(CCarDoorAccess::FindPassengerDoor(ped, v, &point, &door, true, true, false));
    m_carModel->doorCount = 4;
    s_hasGround = true;

    // Model flag 0x8000: rear doors only where the car has their parts.
    m_handling.modelFlags = 0x8000;
    // Clearing bit 9 removes only the rear right door. The passengers in seats 0 and 1 rule out
    // doors 8 and 11, so the result hangs on door 9 alone: nothing is found without the part, and
    // door 9 once it is back.
    v->parts = ~(1u << 9);
    v->passengers[0] = Ped();
    v->passengers[1] = Ped();
    EXPECT_FALSE(CCarDoorAccess::FindPassengerDoor(ped, v, &point, &door, true, true, true));
    v->parts = ~0u;
    ASSERT_TRUE(CCarDoorAccess::FindPassengerDoor(ped, v, &point, &door, true, true, true));
    EXPECT_EQ(door, 9);
}

TEST_F(CarDoorAccessTest, AnimGroups15And16OfferOnlyDoor8)
{
    PartsVehicle* v = MakeVehicle();
    m_handling.enterExitAnimGroup = 16;
    v->passengers[0] = Ped();   // not tested for these groups
    CPedEntity* ped = Ped();
    // The ped stands beside door 11 on the far side, which a plain car would offer. Door 8 is
    // still chosen although seat 0 is taken, but a ped already entering through it does block it.
    ped->SetPosition(CVec3(-2.0f, -1.0f, 0.0f));
    CVec3 point;
    int32_t door = 0;
    ASSERT_TRUE(CCarDoorAccess::FindPassengerDoor(ped, v, &point, &door, true, true, true));
    EXPECT_EQ(door, 8);
    v->doorsEntering = 4;
    EXPECT_FALSE(CCarDoorAccess::FindPassengerDoor(ped, v, &point, &door, true, true, true));
}

// A wish of 0 leaves the choice between doors 8 and 10 to distance and the rules; 8 is honoured
// even from the far side, and 9 is refused outright because it doesn't lead to the driver's seat.
TEST_F(CarDoorAccessTest, DriverDoorChoice)
{
    struct Case {
        const char* name;
        CVec3 pedAt;
        int32_t wish;
        // A plain function pointer, so the lambdas can't capture the fixture and receive it as an
        // argument instead. Null means the case needs no extra set-up.
        void (*setUp)(CarDoorAccessTest& t, PartsVehicle* v, CPedEntity* ped);
        bool found;
        int32_t door;
    };
    const Case cases[] = {
        {"nearer the driver's door", {-3.0f, 0.6f, 0.0f}, 0, nullptr, true, 10},
        {"nearer door 8", {3.0f, 0.6f, 0.0f}, 0, nullptr, true, 8},
        {"wished door 8 from the driver's side", {-3.0f, 0.6f, 0.0f}, 8, nullptr, true, 8},
        {"wished door 9", {-3.0f, 0.6f, 0.0f}, 9, nullptr, false, 0},
        {"driver is a squad mate", {-3.0f, 0.6f, 0.0f}, 0,
         [](CarDoorAccessTest& t, PartsVehicle* v, CPedEntity* ped) {
             v->driver = t.Ped();
             CPedSquad::squadInUse[0] = 1;
             CPedSquad::squadTable[0].members.slots[0] = ped;
             CPedSquad::squadTable[0].members.slots[1] = v->driver;
         },
         false, 0},
        {"driver carries the friendly flag", {-3.0f, 0.6f, 0.0f}, 0,
         [](CarDoorAccessTest& t, PartsVehicle* v, CPedEntity*) {
             v->driver = t.Ped();
             v->driver->friendly = 1;
         },
         false, 0},
        {"mission car with a front passenger", {3.0f, 0.6f, 0.0f}, 0,
         [](CarDoorAccessTest& t, PartsVehicle* v, CPedEntity*) {
             // The ped stands next to door 8, so the answer 10 comes from the seated passenger in
             // a car with creationSource 2 and not from distance.
             v->passengers[0] = t.Ped();
             v->creationSource = 2;
         },
         true, 10},
        {"door 8 being entered", {3.0f, 0.6f, 0.0f}, 0,
         [](CarDoorAccessTest&, PartsVehicle* v, CPedEntity*) { v->doorsEntering = 4; }, true, 10},
        {"flag 0x8000, left door only", {3.0f, 0.6f, 0.0f}, 0,
         [](CarDoorAccessTest& t, PartsVehicle* v, CPedEntity*) {
             // With this flag a front door counts only if HasPart reports it. The ped is placed
             // beside the missing door each time, so picking by distance alone would give the
             // wrong answer.
             t.m_handling.modelFlags = 0x8000;
             v->parts = ~(1u << 8);
         },
         true, 10},
        {"flag 0x8000, right door only", {-3.0f, 0.6f, 0.0f}, 0,
         [](CarDoorAccessTest& t, PartsVehicle* v, CPedEntity*) {
             t.m_handling.modelFlags = 0x8000;
             v->parts = ~(1u << 10);
         },
         true, 8},
        {"flag 0x8000, no front doors", {-3.0f, 0.6f, 0.0f}, 0,
         [](CarDoorAccessTest& t, PartsVehicle* v, CPedEntity*) {
             t.m_handling.modelFlags = 0x8000;
             v->parts = ~((1u << 8) | (1u << 10));
         },
         false, 0},
        {"no ground anywhere", {-3.0f, 0.6f, 0.0f}, 0,
         [](CarDoorAccessTest&, PartsVehicle*, CPedEntity*) { s_hasGround = false; }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases change the handling flags and the ground flag, which outlive the vehicle and ped
        // made for each case, so both are put back first.
        m_handling.modelFlags = 0;
        s_hasGround = true;
        PartsVehicle* v = MakeVehicle();
        CPedEntity* ped = Ped();
        ped->SetPosition(c.pedAt);
        if (c.setUp)
            c.setUp(*this, v, ped);
        CVec3 point(0.0f, 0.0f, 0.0f);
        // The door argument works both ways: it carries the wish in and the chosen door out. It is
        // compared only when a door was found.
        int32_t door = c.wish;
        EXPECT_EQ(CCarDoorAccess::FindDriverDoor(ped, v, &point, &door), c.found);
        if (c.found) {
            EXPECT_EQ(door, c.door);
            ExpectNear(point, CCarDoorAccess::DoorPosition(v, c.door));
        }
        // The squad tables are static, so a squad formed by one case would otherwise still be
        // there for the next.
        testkit::ResetPedSquads();
    }
}

TEST_F(CarDoorAccessTest, BreakOffStickTable)
{
    // The stick (0, y) points at -pi before the camera's heading is taken off.
    struct Case {
        float y;
        float offDegrees;
        float reference;
        bool breaks;
    };
    // The limit lies between 40 and 50 degrees on either side. A reference of 3.0 radians plus 50
    // degrees gives 3.873, past pi, which as a wrapped heading is about -2.41; the stick must
    // still count as 50 degrees off and not as almost a full turn.
    const Case cases[] = {
        {100.0f, 50.0f, 0.0f, true}, {100.0f, -50.0f, 0.0f, true}, {100.0f, 40.0f, 0.0f, false},
        {89.6f, 50.0f, 0.0f, false},   // magnitude 0.7
        {100.0f, 50.0f, 3.0f, true},   {100.0f, 170.0f, 3.0f, true}, {100.0f, 0.0f, -2.0f, false},
    };
    for (const Case& c : cases) {
        // Solved backwards from the wanted heading: -pi minus this camera angle leaves exactly
        // reference + offDegrees, so each row can state its offset directly.
        const float camera = -3.14159265f - (c.reference + c.offDegrees * kDeg);
        EXPECT_EQ(CCarDoorAccess::StickBreaksOff(0.0f, c.y, camera, c.reference), c.breaks)
            << c.y << " " << c.offDegrees << " " << c.reference;
        // A stick pushed far enough heads toward the reference exactly when it does not break off.
        EXPECT_EQ(CCarDoorAccess::StickHeadsToward(0.0f, c.y, camera, c.reference), c.y > 90.0f && !c.breaks)
            << c.y << " " << c.offDegrees << " " << c.reference;
    }
}

TEST_F(CarDoorAccessTest, APlayersStickTowardTheDoorIsSeenFromWhereHeStands)
{
    PartsVehicle* v = MakeVehicle();
    CPedEntity* player = Player();
    CPedEntity* other = Ped();
    const CVec3 door = CCarDoorAccess::DoorPosition(v, DOOR_LEFT_FRONT);
    // Five units along -x from the door: the door lies along +x, the stick's right.
    player->SetPosition(door - CVec3(5.0f, 0.0f, 0.0f));
    // He shares the player's spot, so a refusal can't be blamed on direction or distance.
    other->SetPosition(player->GetPosition());
    // The view heading is static and outlives the test. The checks below are EXPECTs, which don't
    // leave the function, so the restore at the end is reached.
    const float savedHeading = CGameCamera::viewHeading;
    CGameCamera::viewHeading = 0.0f;
    CTaskSimpleNoOp running;
    struct Case {
        const char* what;
        int16_t x, y;
        // Pushing (100, -40) is about 22 degrees off the door and still counts, while straight
        // forward is 90 degrees off and doesn't. A push of 90 points the right way but is too
        // weak, where 100 is enough.
        bool toward;
    } cases[] = {
        {"right, at the door", 100, 0, true},
        {"right and a little forward", 100, -40, true},
        {"forward, 90 degrees off", 0, -100, false},
        {"left, away", -100, 0, false},
        {"right, barely pushed", 90, 0, false},
    };
    CControlPad* pad = CControlPad::ForPlayer(0);
    for (const Case& c : cases) {
        pad->currentState.LeftStickX = c.x;
        pad->currentState.LeftStickY = c.y;
        EXPECT_EQ(PlayerStickTowardDoor(player, v, DOOR_LEFT_FRONT, &running), c.toward) << c.what;
        EXPECT_FALSE(PlayerStickTowardDoor(other, v, DOOR_LEFT_FRONT, &running)) << c.what << ": not a player";
    }
    pad->currentState.LeftStickX = 100;
    pad->currentState.LeftStickY = 0;
    EXPECT_FALSE(PlayerStickTowardDoor(player, v, DOOR_LEFT_FRONT, nullptr)) << "no walk runs";
    pad->currentState.LeftStickX = 0;
    CGameCamera::viewHeading = savedHeading;
    delete v;
}

TEST_F(CarDoorAccessTest, BurningVehicleAlwaysBreaksOff)
{
    PartsVehicle* v = MakeVehicle();
    CPedEntity* player = Player();
    v->fire = reinterpret_cast<CFireInstance*>(v);   // any fire
    // The start time passed is the current clock, so no time has gone by. Fire overrides that
    // wait; without it the same call returns false.
    EXPECT_TRUE(CCarDoorAccess::PlayerWantsToBreakOff(player, v, CFrameClock::gameTimeMs, nullptr));
    v->fire = nullptr;
    EXPECT_FALSE(CCarDoorAccess::PlayerWantsToBreakOff(player, v, CFrameClock::gameTimeMs, nullptr));   // too soon
}

TEST_F(CarDoorAccessTest, ForcedPassengerSitsBehindItsDoorAndRespectsTheCrew)
{
    PartsVehicle* v = MakeVehicle();
    v->maxPassengers = 3;
    CPedEntity* driver = Ped(7);
    CPedEntity* front = Ped(8);
    v->SetDriver(driver);
    v->AddPassengerAtSeat(front, 0);
    CPedEntity* ped = Ped(9);
    // Door 11 leads to seat 1, so the ped lands behind the front passenger. The last argument
    // chooses the seat: false for a passenger, true for the driver.
    EXPECT_TRUE(CCarDoorAccess::ForcePedIntoVehicle(ped, v, 11, false));
    EXPECT_EQ(v->passengers[1], ped);
    EXPECT_EQ(ped->vehicle, v);
    EXPECT_TRUE(ped->IsInVehicle());
    // Bit n of the word stands for ped type n. The new passenger, type 9, gains the bits of driver
    // 7 and front passenger 8, and the driver gains bit 9 in return.
    EXPECT_TRUE(ped->relationWords[0] & (1u << 7));
    EXPECT_TRUE(driver->relationWords[0] & (1u << 9));
    EXPECT_TRUE(ped->relationWords[0] & (1u << 8));   // seat 0 lies below seat 1

    PartsVehicle* empty = MakeVehicle();
    CPedEntity* newDriver = Ped();
    EXPECT_TRUE(CCarDoorAccess::ForcePedIntoVehicle(newDriver, empty, 10, true));
    EXPECT_EQ(empty->driver, newDriver);
    // These ASSERTs stop the test before a null mind or task is dereferenced. Slot 3 has to hold
    // the driving task, or the ped would sit at the wheel with nothing to do there.
    ASSERT_NE(newDriver->mind, nullptr);
    CTask* drive = newDriver->mind->taskManager.GetPrimary(3);
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->GetTypeId(), 711);
}

} // namespace

namespace {

// The starting point is a car the ped may take, and each case changes one condition, so a refusal
// points at that condition. Two cases show exceptions: being the ped's own vehicle lifts the
// mission refusal, and a driver alone doesn't refuse him.
TEST_F(CarDoorAccessTest, WhichVehiclesAPedMayTake)
{
    struct Case {
        const char* name;
        void (*setUp)(CarDoorAccessTest& t, PartsVehicle* v, CPedEntity* ped);
        bool takes;
    };
    const Case cases[] = {
        {"a random car", nullptr, true},
        {"a mission car", [](CarDoorAccessTest&, PartsVehicle* v, CPedEntity*) { v->creationSource = 2; }, false},
        {"the ped's own mission car",
         [](CarDoorAccessTest&, PartsVehicle* v, CPedEntity* ped) {
             v->creationSource = 2;
             ped->vehicle = v;
         },
         true},
        {"a helicopter", [](CarDoorAccessTest&, PartsVehicle* v, CPedEntity*) { v->vehicleKind = 3; }, false},
        {"a boat", [](CarDoorAccessTest&, PartsVehicle* v, CPedEntity*) { v->physicsClass = 5; }, false},
        {"a badly hurt car", [](CarDoorAccessTest&, PartsVehicle* v, CPedEntity*) { v->health = 600.0f; }, false},
        {"a car without a seat point",
         [](CarDoorAccessTest& t, PartsVehicle*, CPedEntity*) { t.m_carStructure.dummies[4] = CVec3(0, 0, 0); }, false},
        {"a car with a mission driver",
         [](CarDoorAccessTest& t, PartsVehicle* v, CPedEntity*) {
             v->driver = t.Ped(9);
             v->driver->creatorKind = PED_CREATOR_MISSION;
         },
         false},
        {"a car whose driver the ped respects",
         [](CarDoorAccessTest& t, PartsVehicle* v, CPedEntity* ped) {
             v->driver = t.Ped(9);
             // Bit 9 matches the driver's ped type. The next case seats the same type without the
             // bit and is accepted, so the relation decides and not the driver's presence.
             ped->relationWords[0] = 1u << 9;
         },
         false},
        {"a car with a stranger driving", [](CarDoorAccessTest& t, PartsVehicle* v, CPedEntity*) { v->driver = t.Ped(9); },
         true},
        {"a car a squad mate is entering",
         [](CarDoorAccessTest& t, PartsVehicle* v, CPedEntity* ped) {
             CPedEntity* mate = t.Ped(4);
             CPedSquad::squadInUse[1] = 1;
             CPedSquad::squadTable[1].members.slots[0] = ped;
             CPedSquad::squadTable[1].members.slots[1] = mate;
             // Sharing a squad is not enough by itself: the mate's primary task in slot 3 has to
             // be an entry into this very vehicle.
             mate->mind->taskManager.AssignPrimary(new CTaskComplexCarEntry701(v), 3);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One case zeroes this seat point in the structure that each car of the model shares, so
        // it is restored before the next vehicle is tried.
        m_carStructure.dummies[4] = kFrontSeat;
        PartsVehicle* v = MakeVehicle();
        CPedEntity* ped = Ped(4);
        if (c.setUp)
            c.setUp(*this, v, ped);
        EXPECT_EQ(CCarDoorAccess::CanPedTakeVehicle(v, ped), c.takes);
        ped->vehicle = nullptr;
        testkit::ResetPedSquads();
    }
}

} // namespace

namespace {

// Four occupants, one listener: the driver is left out, so is the ped passed as second argument,
// and flag 55 silences another. Only the front passenger notes event type 17.
TEST_F(CarDoorAccessTest, PassengersHearOfABoardingButNotTheDriver)
{
    PartsVehicle* v = MakeVehicle();
    v->maxPassengers = 3;
    CPedEntity* driver = Ped();
    CPedEntity* front = Ped();
    CPedEntity* rear = Ped();
    CPedEntity* deaf = Ped();
    CPedEntity* boarder = Ped();
    v->driver = driver;
    v->passengers[0] = front;
    v->passengers[1] = rear;
    v->passengers[2] = deaf;
    deaf->SetPedFlag(55, true);
    // The seats were written as bare pointers, so each passenger's own vehicle link and in-vehicle
    // flag must be set by hand to match.
    for (CPedEntity* p : {front, rear, deaf}) {
        p->SetVehicle(v);
        p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    }
    // Without decision tables no response is kept, but each ped's mind notes the events that reached it.
    CCarDoorAccess::TellOccupantsOfBoarding(v, rear, boarder);
    EXPECT_EQ(front->mind->topEventTypeSinceScript, 17);
    EXPECT_EQ(rear->mind->topEventTypeSinceScript, 0);
    EXPECT_EQ(deaf->mind->topEventTypeSinceScript, 0);
    EXPECT_EQ(driver->mind->topEventTypeSinceScript, 0);
}

} // namespace
