/*
 * Checks the state a car is built with and the methods that change it later: door hinges, physical
 * constants, part frames, door movement, the save record and flight targets. The constructor
 * derives much of this from the model's frames and the shared handling record, so the tests fill
 * in both before they call NewCar and make a new car whenever an input changes. Door tests tie
 * together three things that move separately: the hinge angle, the damage state and the signals
 * sent out as sounds and noise events.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Code/ai/EventTypes.h"
#include "Code/frontend/SerialStream.h"
#include "tests/Code/vehicles/CarTestWorld.h"
#include "testkit/SaveStream.h"
#include "testkit/VehicleSoundLog.h"

namespace {

using CarEntityTest = CarTestWorld;

// The expected hinge of one door. The sign of openAngle gives the direction of swing, so the left
// and right doors of a pair have opposite signs.
struct DoorSetup {
    float openAngle;
    uint16_t flags;
    uint8_t axis;
};

// The angles are fractions of pi: 0.942478 is 0.3 pi (54 degrees), 1.25664 is 0.4 pi (72 degrees)
// and 1.5708 is a quarter turn. Doors 0 and 1 are the bonnet and the boot, 2 to 5 the side doors.
// Flags 0x70 set bits 4, 5 and 6 together: bit 4 turns the bonnet's angle negative, and the boot
// gets -1.25664 from bit 5, not the 1.5708 that bit 6 gives alone.
TEST_F(CarEntityTest, HingesFollowTheModelFlags)
{
    struct Case {
        const char* what;
        uint32_t modelFlags;
        uint64_t hingeBits;   // vehicle flag bits 8..11
        DoorSetup doors[6];
    } cases[] = {
        {"plain", 0, 0,
         {{0.942478f, 33, 0}, {-0.942478f, 20, 0}, {-1.25664f, 20, 2}, {1.25664f, 20, 2}, {-1.25664f, 20, 2},
          {1.25664f, 20, 2}}},
        {"rear doors hinged at the back, wide front doors", 0x3, (1ull << 8) | (1ull << 9),
         {{0.942478f, 33, 0}, {-0.942478f, 20, 0}, {-1.5708f, 20, 2}, {1.5708f, 20, 2}, {-1.5708f, 16, 2},
          {1.5708f, 19, 2}}},
        {"bits 2 and 3", 0xC, (1ull << 11) | (1ull << 10),
         {{0.942478f, 33, 0}, {-0.942478f, 20, 0}, {-1.25664f, 20, 2}, {1.25664f, 20, 2}, {-1.25664f, 20, 2},
          {1.25664f, 20, 2}}},
        {"reversed bonnet, boot bit 5 over bit 6", 0x70, 0,
         {{-0.942478f, 36, 0}, {-1.25664f, 21, 0}, {-1.25664f, 20, 2}, {1.25664f, 20, 2}, {-1.25664f, 20, 2},
          {1.25664f, 20, 2}}},
        {"boot bit 6", 0x40, 0,
         {{0.942478f, 33, 0}, {1.5708f, 18, 0}, {-1.25664f, 20, 2}, {1.25664f, 20, 2}, {-1.25664f, 20, 2},
          {1.25664f, 20, 2}}},
    };
    Model(400);
    for (const Case& c : cases) {
        // The hinges are worked out during construction, so the flags have to be in place before
        // the car is made.
        Handling().modelFlags = c.modelFlags;
        CCarEntity* car = NewCar(400);
        // The mask keeps bits 8 to 11 only, so other vehicle flags do not disturb the comparison.
        EXPECT_EQ(car->vehicleFlags & (0xFull << 8), c.hingeBits) << c.what;
        for (int32_t i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(car->doors[i].openAngle, c.doors[i].openAngle) << c.what << " door " << i;
            EXPECT_EQ(car->doors[i].closedAngle, 0.0f) << c.what << " door " << i;
            EXPECT_EQ(car->doors[i].doorFlags, c.doors[i].flags) << c.what << " door " << i;
            EXPECT_EQ(car->doors[i].axis, c.doors[i].axis) << c.what << " door " << i;
            EXPECT_TRUE(car->IsDoorShut(i)) << c.what << " door " << i;
            EXPECT_FALSE(car->IsDoorMissing(i)) << c.what << " door " << i;
        }
    }
}

TEST_F(CarEntityTest, ADoorlessModelAnswersItsSideDoorsMissing)
{
    Model(400);
    // Bit 8 of the model flags makes a model doorless. Doors 2 to 5 then start in damage state 4,
    // missing, while bonnet and boot stay in state 0.
    Handling().modelFlags = 1u << 8;
    CCarEntity* car = NewCar(400);
    car->doors[3].angle = 0.3f;   // neither shut nor open: only the missing door answers
    for (int32_t i = 0; i < 6; ++i) {
        const bool side = i >= 2;
        EXPECT_EQ(car->damageState.DoorState(i), side ? 4 : 0) << i;
        EXPECT_EQ(car->IsDoorMissing(i), side) << i;
        // A missing door also counts as fully open, whatever its angle.
        EXPECT_EQ(car->IsDoorFullyOpen(i), side) << i;
    }
    EXPECT_TRUE(car->IsDoorPassable(3));
    // Door indices past the table read as missing.
    EXPECT_TRUE(car->IsDoorMissing(6));
    EXPECT_TRUE(car->IsDoorPassable(-1));
    // The table holds doors 0 to 5; an index outside it has an open amount of 0 even though it
    // reads as missing.
    EXPECT_EQ(car->DoorOpenAmount(9), 0.0f);
}

TEST_F(CarEntityTest, Model432RearDoorsAreShutAndWideOpenAtOnceAndItsMiddleWheelsAreHidden)
{
    Model(432, {{3, {}}, {6, {}}, {4, {}}});
    CCarEntity* car = NewCar(432);
    for (int32_t i : {4, 5}) {
        // Angle and open angle are both 1.0, so the open amount is 1.0 / 1.0 = 1, yet the doors
        // also answer as shut. Code that takes shut and open as opposites would go wrong on this
        // model.
        EXPECT_EQ(car->doors[i].openAngle, 1.0f);
        EXPECT_EQ(car->doors[i].angle, 1.0f);
        EXPECT_TRUE(car->IsDoorShut(i));
        EXPECT_TRUE(car->IsDoorFullyOpen(i));
        EXPECT_EQ(car->DoorOpenAmount(i), 1.0f);
    }
    // Looks at the first object attached to the frame, so the frame must have one.
    auto shown = [](SgFrame* f) {
        SgFrameObject* o = SG_LINK_OWNER(f->objects.next, SgFrameObject, inFrame);
        return (o->object.flags & SG_ATOMIC_RENDER) != 0;
    };
    EXPECT_FALSE(shown(car->partFrames[3]));
    EXPECT_FALSE(shown(car->partFrames[6]));
    EXPECT_TRUE(shown(car->partFrames[4]));
    // Comparing with the whole mask requires both bits, 18 and 23; a plain test for non-zero would
    // pass with one of them.
    EXPECT_EQ(car->m_flags & 0x840000ull, 0x840000ull);
}

TEST_F(CarEntityTest, ConstructionTakesThePhysicalConstantsAndStartingValues)
{
    Model(400);
    CCarHandling& h = Handling();
    h.mass = 1500.0f;
    h.value2 = 4000.0f;
    h.value4 = 0.1f;
    h.value5 = -0.2f;
    h.value6 = -0.3f;
    h.handlingFlags = 0x1234;
    // A drag of 5.0 is halved and divided by 1000, giving 0.0025. A value of 0.01 or 0 is taken
    // over unchanged.
    struct Drag {
        float d, expected;
    } drags[] = {{5.0f, 0.0025f}, {0.01f, 0.01f}, {0.0f, 0.0f}};
    // The drag is read during construction, so each value needs a car of its own.
    for (const Drag& d : drags) {
        h.value3 = d.d;
        CCarEntity* car = NewCar(400);
        EXPECT_FLOAT_EQ(car->m_airResistance, d.expected) << d.d;
        EXPECT_EQ(car->m_mass, 1500.0f);
        EXPECT_EQ(car->m_turnMass, 4000.0f);
        EXPECT_EQ(car->m_centreOfMass, CVec3(0.1f, -0.2f, -0.3f));
        EXPECT_EQ(car->m_elasticity, 0.05f);
        EXPECT_EQ(car->handling, &h);
        EXPECT_EQ(car->handlingFlags, 0x1234u);
        EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_TRAFFIC);
        EXPECT_EQ(car->vehicleKind, 0);
        EXPECT_EQ(car->physicsClass, 0);
        EXPECT_EQ(car->carFlags, 0x30);
        EXPECT_EQ(car->damageState.burstTyreGrip, 0.5f);
        EXPECT_EQ(car->nitroTimer, 1.0f);
        EXPECT_EQ(car->turretPitch, 0.05f);
        EXPECT_EQ(car->forcedHeading, -1.0f);
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(car->wheelCompression[i], 1.0f);
            EXPECT_EQ(car->prevWheelCompression[i], 1.0f);
            EXPECT_EQ(car->wheelContactTimer[i], 0.0f);
        }
        // 0xFFFF marks a panel slot with no part in it; 0 could not, since part ids are small
        // numbers counted from the table's start.
        for (const CVehicleLoosePanel& p : car->swingingPanels)
            EXPECT_EQ(p.partId, 0xFFFF);
        EXPECT_EQ(car->doorLock, DOOR_LOCK_UNLOCKED);
    }
}

TEST_F(CarEntityTest, RandomVariationsAreSixDrawsInTheirRange)
{
    Model(400);
    // With the generator at its extremes the draws stay inside [-0.15, 0.15).
    for (uint32_t seed = 1; seed < 40; ++seed) {
        // Seeding right before construction ties the car's draws to the seed, so a failure can be
        // repeated.
        GameRandomSeed(seed);
        CCarEntity* car = NewCar(400);
        for (float v : car->randomVariation) {
            EXPECT_GE(v, -0.15f);
            EXPECT_LT(v, 0.15f);
        }
        // Two different values show that the entries are drawn separately and not filled from a
        // single draw.
        EXPECT_NE(car->randomVariation[0], car->randomVariation[1]);
    }
}

TEST_F(CarEntityTest, PartFramesBindByFrameIdWithTheLaterDuplicateAndForeignIdsIgnored)
{
    // Frame 10 twice (the second wins), an id past the table and one far past it.
    Model(400, {{10, {1, 0, 0}}, {25, {}}, {10, {2, 0, 0}}, {200, {}}, {16, {0, 3, 0}}});
    CCarEntity* car = NewCar(400);
    car->EnsureMatrix();
    ASSERT_TRUE(car->HasPart(10));
    EXPECT_TRUE(car->HasPart(16));
    // Id 8 lies inside the table but the model has no such frame; 25 is in the model but past the
    // table. Both read as a missing part, as does a negative id.
    EXPECT_FALSE(car->HasPart(8));
    EXPECT_FALSE(car->HasPart(25));
    EXPECT_FALSE(car->HasPart(-1));
    EXPECT_EQ(car->partFrames[0], nullptr);
    EXPECT_EQ(SgFrameGetMatrix(car->partFrames[10])->pos.x, 2.0f);

    CVec3 at(7, 7, 7);
    car->PartPosition(16, at);
    // The car stands at the origin, so the part's position equals its frame's offset.
    EXPECT_EQ(at, CVec3(0, 3, 0));
    // For a missing part the output is left alone, so a caller must give it a usable value
    // beforehand.
    CVec3 untouched(7, 7, 7);
    car->PartPosition(8, untouched);
    EXPECT_EQ(untouched, CVec3(7, 7, 7));
}

// Shutting makes a noise of 120 and opening one of 60, while moving a door that is already open is
// silent. Fraction 0 on a door that is already shut still signals a shutting. The damage state
// changes only on shutting: 1 goes to 0 and 3 to 2, so damage is kept, and a door opened from
// state 0 stays in state 0.
TEST_F(CarEntityTest, SetDoorOpeningMovesTheHingeAndSignalsOpeningAndShutting)
{
    Model(400, {{10, {}}});
    VehicleSoundLog sounds;
    const VehicleSoundLog::Sound opened = VehicleSoundLog::DoorOpen(400);
    const VehicleSoundLog::Sound shut = VehicleSoundLog::DoorShut(400);
    CPedEntity* ped = Ped();
    struct Case {
        const char* what;
        float startFraction;
        uint8_t startState;
        float fraction;
        int32_t sound;        // 0 none, 1 opening, 2 shutting
        float noise;          // 0 none
        uint8_t endState;
        float endFraction;
    } cases[] = {
        {"shut door, fraction 0", 0.0f, 0, 0.0f, 2, 120.0f, 0, 0.0f},
        {"shut door opened fully", 0.0f, 0, 1.0f, 1, 60.0f, 0, 1.0f},
        {"shut door opened half", 0.0f, 0, 0.5f, 1, 60.0f, 0, 0.5f},
        {"open door shut", 1.0f, 1, 0.0f, 2, 120.0f, 0, 0.0f},
        {"damaged swinging door shut", 0.5f, 3, 0.0f, 2, 120.0f, 2, 0.0f},
        {"open door moved", 0.5f, 1, 0.8f, 0, 0.0f, 1, 0.8f},
    };
    for (const Case& c : cases) {
        CCarEntity* car = NewCar(400);
        CVehicleDoor& d = car->doors[2];
        // openAngle is negative for door 2, so scaling it keeps the direction: half open is
        // -1.25664 * 0.5 = -0.62832.
        d.angle = d.openAngle * c.startFraction;
        car->damageState.SetDoorState(2, c.startState);
        sounds.Clear();
        // Log and queue are emptied for each case, so a sound or noise found afterwards comes from
        // this call.
        CGlobalEventQueue::Flush();
        car->SetDoorOpening(ped, 10, 2, true, c.fraction);
        EXPECT_FLOAT_EQ(car->DoorOpenAmount(2), c.endFraction) << c.what;
        EXPECT_EQ(car->damageState.DoorState(2), c.endState) << c.what;
        const std::vector<VehicleSoundLog::Sound> played = sounds.Sounds();
        if (c.sound == 0)
            EXPECT_TRUE(played.empty()) << c.what;
        else
            EXPECT_EQ(played, std::vector<VehicleSoundLog::Sound>{c.sound == 1 ? opened : shut}) << c.what;
        const CEvent* noise = CGlobalEventQueue::Instance()->FindByType(62);
        EXPECT_EQ(noise ? noise->SoundLevel() : 0.0f, c.noise) << c.what;
        if (noise) {
            EXPECT_EQ(noise->SourceEntity(), ped) << c.what;
        }
        // The part atomics carry game flag 0x400 while the door is off its shut angle.
        SgAtomic* a = reinterpret_cast<SgAtomic*>(SG_LINK_OWNER(car->partFrames[10]->objects.next, SgFrameObject,
                                                                inFrame));
        // The flag is set when the door leaves its shut angle, not on a move between two open
        // angles. The row from 0.5 to 0.8 therefore ends without it, because its starting angle
        // was written directly to the hinge.
        EXPECT_EQ((GetAtomicFlags(a) & 0x400) != 0, c.startFraction == 0.0f && c.fraction != 0.0f) << c.what;
    }

    // Without sound or ped nothing is signalled; without the part frame nothing moves.
    CCarEntity* car = NewCar(400);
    sounds.Clear();
    CGlobalEventQueue::Flush();
    // A null ped is allowed here, both for opening and for shutting.
    car->SetDoorOpening(nullptr, 10, 2, false, 1.0f);
    car->SetDoorOpening(nullptr, 10, 2, false, 0.0f);
    EXPECT_TRUE(sounds.Sounds().empty());
    EXPECT_EQ(CGlobalEventQueue::Instance()->FindByType(62), nullptr);
    // The model has no frame 8, so the call changes neither angle nor sounds, although sound and
    // ped are both given.
    car->SetDoorOpening(ped, 8, 3, true, 1.0f);
    EXPECT_TRUE(car->IsDoorShut(3));
    EXPECT_TRUE(sounds.Sounds().empty());
    // A fully opened door rests at its stop unless its flags keep no stop state.
    car->SetDoorOpening(nullptr, 10, 2, false, 1.0f);
    EXPECT_EQ(car->doors[2].stopState, 1);
    EXPECT_TRUE(car->IsDoorFullyOpen(2));

    delete ped;
}

TEST_F(CarEntityTest, DoorOpenAmountOfAHingeWithoutAnOpenAngleIsZero)
{
    Model(400);
    CCarEntity* car = NewCar(400);
    // An open angle of 0 leaves nothing to divide by, so the amount is 0 even with the hinge at
    // 0.2.
    car->doors[1].openAngle = 0.0f;
    car->doors[1].angle = 0.2f;
    EXPECT_EQ(car->DoorOpenAmount(1), 0.0f);
    car->doors[2].angle = car->doors[2].openAngle * 0.25f;
    EXPECT_FLOAT_EQ(car->DoorOpenAmount(2), 0.25f);
    // Within 0.5 of the open stop counts as wide open.
    car->doors[2].angle = car->doors[2].openAngle + 0.49f;
    EXPECT_TRUE(car->IsDoorFullyOpen(2));
    // The open stop is at -1.25664. The angle above, -0.76664, is 0.49 away and still counts as
    // open; -0.7 is about 0.557 away and does not.
    car->doors[2].angle = -0.7f;
    EXPECT_FALSE(car->IsDoorFullyOpen(2));
}

TEST_F(CarEntityTest, SaveRecordRoundTripsAndABadRecordIsRefused)
{
    Model(400);
    CCarEntity* car = NewCar(400);
    car->EnsureMatrix();
    car->SetPosition(CVec3(10, 20, 30));
    car->health = 640.0f;
    car->colours[2] = 9;
    car->damageState.SetEngineDamage(120);
    car->damageState.SetWheelState(1, 2);
    car->damageState.SetDoorState(5, 3);
    car->damageState.SetLightState(2, 1);
    car->damageState.SetPanelState(6, 2);

    testkit::savestream::StartWriting();
    car->SaveRecord();
    // The record is a 4-byte size word, 128 bytes of base record and 24 bytes of damage state. The
    // size word counts the base record only.
    ASSERT_EQ(testkit::savestream::Bytes().size(), 4u + 128u + 24u);
    uint32_t size;
    std::memcpy(&size, testkit::savestream::Bytes().data(), 4);
    EXPECT_EQ(size, 128u);
    // A copy is kept because the refused records further down are made from these bytes.
    const std::vector<uint8_t> saved = testkit::savestream::Bytes();

    CCarEntity* loaded = NewCar(400);
    testkit::savestream::ReadBack();
    loaded->LoadRecord();
    EXPECT_FALSE(CSerialStream::failed);
    EXPECT_EQ(loaded->GetPosition(), CVec3(10, 20, 30));
    EXPECT_EQ(loaded->health, 640.0f);
    EXPECT_EQ(loaded->colours[2], 9);
    EXPECT_EQ(loaded->damageState.EngineDamage(), 120);
    EXPECT_EQ(loaded->damageState.WheelState(1), 2);
    EXPECT_EQ(loaded->damageState.DoorState(5), 3);
    EXPECT_EQ(loaded->damageState.LightState(2), 1);
    EXPECT_EQ(loaded->damageState.PanelState(6), 2);
    // The grip has its construction value after loading as well.
    EXPECT_EQ(loaded->damageState.burstTyreGrip, 0.5f);

    // A wrong size word or a record that ends early changes nothing.
    struct Bad {
        const char* what;
        uint32_t sizeWord;
        size_t length;
    } bad[] = {{"size word 127", 127, saved.size()}, {"size word 0", 0, saved.size()},
               {"damage state cut short", 128, saved.size() - 1}, {"base record cut short", 128, 60}};
    for (const Bad& b : bad) {
        CCarEntity* fresh = NewCar(400);
        std::vector<uint8_t> bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(b.length));
        // The size word is overwritten after the cut, so each row controls length and size word
        // independently.
        std::memcpy(bytes.data(), &b.sizeWord, 4);
        testkit::savestream::StartReading(bytes);
        fresh->LoadRecord();
        EXPECT_TRUE(CSerialStream::failed) << b.what;
        EXPECT_EQ(fresh->health, 1000.0f) << b.what;
        EXPECT_EQ(fresh->damageState.EngineDamage(), 0) << b.what;
        EXPECT_EQ(fresh->damageState.DoorState(5), 0) << b.what;
    }
    // Takes the shared stream off the last refused record before the next test.
    testkit::savestream::StartWriting();
}

TEST_F(CarEntityTest, FlightTargetsSetTheMissionAndKeepTheFirstHeading)
{
    Model(400);
    CCarEntity* car = NewCar(400);
    car->EnsureMatrix();
    car->m_matrix->forward = CVec3(0, 1, 0);
    car->m_matrix->right = CVec3(1, 0, 0);
    // The first three arguments become the target point and the last two the flight parameters, 40
    // and 50. The call also switches the car to physics status.
    car->SetFlightTarget(1, 2, 3, 40, 50);
    EXPECT_EQ(car->driveState.driveMission, 20);
    EXPECT_EQ(car->driveState.targetPoint, CVec3(1, 2, 3));
    EXPECT_EQ(car->driveState.cruiseSpeed, 100);
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_PHYSICS);
    EXPECT_EQ(car->flightParams[0], 40.0f);
    EXPECT_EQ(car->flightParams[1], 50.0f);
    const float heading = car->scriptHeading;
    // The heading lies above 0 and goes up to a full turn, 2 pi.
    EXPECT_GT(heading, 0.0f);
    EXPECT_LE(heading, 2.0f * 3.14159265f);

    car->SetFlightTargetMode22(4, 5, 60, 7, 8);
    EXPECT_EQ(car->driveState.driveMission, 22);
    EXPECT_EQ(car->driveState.cruiseSpeed, 0);
    // In this mode the third argument, 60, replaces the second flight parameter, which was 50.
    EXPECT_EQ(car->flightParams[1], 60.0f);
    EXPECT_EQ(car->scriptHeading, heading);   // kept once set
    EXPECT_TRUE(car->vehicleFlags & (1ull << 4));

    // Bit 0 is clear in a new car, whose flags start as 0x30, so the first check can only pass
    // through this call.
    car->SetFlagBit0(true);
    EXPECT_TRUE(car->carFlags & 1);
    car->SetFlagBit0(false);
    EXPECT_FALSE(car->carFlags & 1);
}

} // namespace
