/*
 * Checks how a motorbike is built from its model, how it settles on the ground and how it answers
 * the general vehicle interface. A test shapes a model with BikeModel and then constructs bikes
 * with NewBike, in that order, because construction reads the model's frames, wheel sizes and
 * collision box. It also writes four suspension lines back into the model's shared collision
 * shape. The expected numbers are worked out from the handling record and frame offsets of the
 * base fixture, so a change there moves them too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/scene/AnimLibrary.h"
#include "tests/Code/vehicles/MotorbikeTestWorld.h"

namespace {

class MotorbikeEntityTest : public MotorbikeTestWorld {};

// The rider's animation group is the group drawing on the model's animation block, kept within the motorbike
// groups 2..6.
TEST_F(MotorbikeEntityTest, TheRiderGroupIsTheGroupOfTheModelsAnimationBlock)
{
    struct Case {
        const char* block;   // null: the model names none
        int32_t group;
    } const cases[] = {{"bikev", 3}, {"biked", 5}, {"wayfarer", 6}, {"choppa", 2}, {nullptr, 2}};
    // One definition serves the whole table: the group is settled during construction, so changing
    // the block index and building a fresh bike is enough.
    FrameListCarDef& def = BikeModel();
    for (const Case& c : cases) {
        def.animFileIndex = c.block ? CAnimLibrary::RegisterBlock(c.block) : -1;
        CMotorbikeEntity* bike = NewBike();
        EXPECT_EQ(bike->riderState.animGroup, c.group) << (c.block ? c.block : "none");
    }
    def.animFileIndex = -1;
}

TEST_F(MotorbikeEntityTest, ConstructionBuildsWheelLinesAndSwingArmFromTheFrames)
{
    struct Case {
        const char* what;
        bool swingArm;
        float swingArmLength;
    };
    // The arm runs from its frame at y -0.1, z 0.1 to the rear wheel at y -0.7, z -0.02. The
    // differences are 0.6 and 0.12, which gives a length of about 0.612.
    const Case cases[] = {
        {"with forks_rear", true, std::sqrt(0.6f * 0.6f + 0.12f * 0.12f)},
        {"without forks_rear", false, 0.0f},
    };
    int32_t model = kBikeModel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A model id of its own, 461 and then 462, gives the second case a shape that the first
        // bike has not yet filled with lines.
        FrameListCarDef& def = BikeModel(model, BikeParts(c.swingArm));
        CMotorbikeEntity* bike = NewBike(model++);
        EXPECT_EQ(bike->physicsClass, 9);
        EXPECT_EQ(bike->vehicleKind, 9);
        EXPECT_EQ(bike->GetStatus(), VEHICLE_STATUS_TRAFFIC);
        EXPECT_EQ(bike->riderState.animGroup, 2);   // the model names no animation block
        // The y comes from value5 of the handling record. The z is 0.1 although value6 is -0.1, so
        // it is not a copy of that field.
        EXPECT_FLOAT_EQ(bike->m_centreOfMass.y, 0.05f);
        EXPECT_FLOAT_EQ(bike->m_centreOfMass.z, 0.1f);
        EXPECT_FLOAT_EQ(bike->m_airResistance, 5.0f * 0.5f / 1000.0f);
        EXPECT_FLOAT_EQ(bike->forkRakeTangent, std::tan(30.0f * kDeg));

        const CCollisionShape* shape = def.colShape;
        ASSERT_NE(shape->data, nullptr);
        ASSERT_EQ(shape->data->numLines, 4);
        const CCollisionLine* lines = shape->data->Lines();
        // Worked for the front wheel, centre y 0.7, z -0.05, size 0.6: y is 0.7 plus or minus
        // 0.15, the top is -0.05 + 0.15 = 0.1 and the bottom is -0.05 - 0.2 - 0.3 = -0.55.
        struct Line {
            float y, top, bottom;
        };
        // 0.25 wheel sizes ahead of and behind each wheel centre, from z + 0.15 down to z - 0.2 - size / 2.
        const Line expected[4] = {{0.7f + 0.15f, 0.1f, -0.55f},
                                  {0.7f - 0.15f, 0.1f, -0.55f},
                                  {-0.7f + 0.16f, 0.13f, -0.54f},
                                  {-0.7f - 0.16f, 0.13f, -0.54f}};
        for (int32_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(lines[i].start.y, expected[i].y, 1e-6f);
            EXPECT_NEAR(lines[i].start.z, expected[i].top, 1e-6f);
            EXPECT_NEAR(lines[i].end.z, expected[i].bottom, 1e-6f);
            // The travel is the upper limit minus the lower one, 0.15 - (-0.2) = 0.35, and does
            // not depend on the wheel. The line is longer by the wheel's radius: 0.65 in front,
            // 0.67 behind.
            EXPECT_NEAR(bike->suspensionTravel[i], 0.35f, 1e-6f);
            EXPECT_NEAR(bike->probeLineLength[i], expected[i].top - expected[i].bottom, 1e-6f);
        }
        EXPECT_NEAR(bike->swingArmLength, c.swingArmLength, 1e-6f);
        EXPECT_NEAR(bike->forkPivot[0], 0.5f, 1e-6f);
        EXPECT_NEAR(bike->forkPivot[1], 0.3f, 1e-6f);
        EXPECT_NEAR(bike->wheelPartHeight[0], -0.05f, 1e-6f);
        EXPECT_NEAR(bike->wheelPartHeight[1], -0.02f, 1e-6f);
        // 1 - 1/(4 x 1.5) of the travel.
        const float ride = 0.3f + 0.35f * (1.0f - 1.0f / 6.0f) - 0.1f;
        // Front radius 0.3 plus 5/6 of the 0.35 travel, less the line's top at 0.1, gives about
        // 0.4917. The hubs then sit at radius minus ride height, about -0.1917 and -0.1717.
        EXPECT_NEAR(bike->rideHeight, ride, 1e-6f);
        EXPECT_NEAR(bike->RideHeight(), ride, 1e-6f);
        EXPECT_NEAR(bike->wheelHubHeight[0], 0.3f - ride, 1e-6f);
        EXPECT_NEAR(bike->wheelHubHeight[1], 0.32f - ride, 1e-6f);
        // The box reaches down to the front line's end; the sphere covers the box.
        EXPECT_NEAR(shape->box.min.z, -0.55f, 1e-6f);
        // The upper corner (0.4, 1, 0.8) lies further out than the lowered bottom corner, so it
        // sets the radius: the root of 1.8, about 1.342.
        EXPECT_NEAR(shape->sphere.radius, shape->box.max.Length(), 1e-6f);
    }
}

TEST_F(MotorbikeEntityTest, BikesOfOneModelRebuildTheSharedLinesAlike)
{
    std::vector<FrameListCarDef::Part> parts = BikeParts();
    parts.push_back({12, CVec3(0.0f, 0.0f, 0.0f)});   // no bike part id: ignored when the frames are bound
    FrameListCarDef& def = BikeModel(kBikeModel, parts);
    CMotorbikeEntity* first = NewBike();
    // This pointer is used again after the second construction, so the test also relies on the
    // constructor refilling the existing line array instead of replacing it.
    CCollisionLine* lines = def.colShape->data->Lines();
    CCollisionLine kept[4];
    for (int32_t i = 0; i < 4; ++i)
        kept[i] = lines[i];
    // Spoiling one shared line shows that the second bike computes the lines afresh. Without this,
    // a constructor that left existing lines alone would pass as well.
    lines[2].start = CVec3(5.0f, 5.0f, 5.0f);
    CMotorbikeEntity* second = NewBike();
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].start, kept[i].start);
        EXPECT_EQ(lines[i].end, kept[i].end);
    }
    // Exact equality is meant here: the same inputs through the same arithmetic must give the same
    // bits, so bikes of one model cannot drift apart.
    EXPECT_EQ(second->rideHeight, first->rideHeight);
    EXPECT_EQ(second->swingArmLength, first->swingArmLength);
    EXPECT_FALSE(second->HasPart(12));
    EXPECT_TRUE(second->HasPart(4));

    // A suspension force of 0 leaves the settling term out: the ride height stays finite.
    CHandlingData::Store().cars[kBikeHandling].value21to27[0] = 0.0f;
    CMotorbikeEntity* third = NewBike();
    EXPECT_NEAR(third->rideHeight, 0.3f - 0.1f, 1e-6f);
}

TEST_F(MotorbikeEntityTest, SettlesOnASlopeFromTwoTraces)
{
    BikeModel();
    Ground(0.0f, 0.4f);   // 0.4 higher ahead of y = 0
    CMotorbikeEntity* bike = NewBike();
    // The start height of 1 lies above both ground levels, 0 and 0.4, so the ground is found below
    // the bike on either side of the step.
    bike->GetFullMatrix().position = CVec3(3.0f, 0.0f, 1.0f);
    bike->SettleOnGround();
    const CPlacementMatrix& m = bike->GetFullMatrix();
    // The box reaches 1 ahead and 1 behind: the ground rises 0.4 over 2.
    const float pitch = std::atan(0.4f / 2.0f);
    EXPECT_NEAR((m.forward - CVec3(0.0f, std::cos(pitch), std::sin(pitch))).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((m.right - CVec3(1.0f, 0.0f, 0.0f)).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((m.up - CVec3::Cross(m.right, m.forward)).Length(), 0.0f, 1e-6f);
    // The position takes the mean of the two ground heights, (0.4 + 0) / 2 = 0.2, plus the ride
    // height of about 0.4917. The x and y stay where they were.
    EXPECT_NEAR((m.position - CVec3(3.0f, 0.0f, 0.2f + bike->rideHeight)).Length(), 0.0f, 1e-5f);
}

TEST_F(MotorbikeEntityTest, SlotsAnswerAsATwoWheeler)
{
    BikeModel();
    CMotorbikeEntity* bike = NewBike();
    // Calling through the base type checks the overrides that general vehicle code reaches. A door
    // reports passable and missing, but neither shut nor fully open, so boarding code does not
    // wait for it to move.
    CVehicleEntity* v = bike;
    EXPECT_FLOAT_EQ(CMotorbikeEntity::HandlingFactor(), 0.15f);
    EXPECT_FLOAT_EQ(v->WheelWidth(false), 0.15f);
    EXPECT_TRUE(v->IsDoorPassable(2));
    EXPECT_TRUE(v->IsDoorMissing(2));
    EXPECT_FALSE(v->IsDoorShut(2));
    EXPECT_FALSE(v->IsDoorFullyOpen(2));
    EXPECT_EQ(v->DoorOpenAmountById(8), 0.0f);
    EXPECT_TRUE(v->IsDoorPassableById(8));
    EXPECT_FALSE(v->IsDoorShutById(8));
    EXPECT_TRUE(v->HasWheels());
    EXPECT_FALSE(v->AttachToTower(nullptr, false));
    EXPECT_EQ(v->GetTwoWheelerState(), &bike->bikeFlags);

    // A part the model lacks leaves the output untouched.
    CVec3 out(7.0f, 7.0f, 7.0f);
    v->PartPosition(3 + 5, out);
    EXPECT_EQ(out, CVec3(7.0f, 7.0f, 7.0f));
    v->PartPosition(4, out);
    EXPECT_NE(out, CVec3(7.0f, 7.0f, 7.0f));

    bike->tyreState[0] = 1;
    bike->tyreState[1] = 2;
    // Of these two marks only the kept fire culprit is dropped by a repair. Standing on the stand
    // is not damage and has to survive it.
    bike->bikeFlags = CMotorbikeEntity::kFireCulpritKept | CMotorbikeEntity::kOnStand;
    bike->vehicleFlags |= VehicleFlag::showsPartDamage;
    v->Repair();
    EXPECT_EQ(bike->tyreState[0], 0);
    EXPECT_EQ(bike->tyreState[1], 0);
    EXPECT_EQ(bike->bikeFlags, CMotorbikeEntity::kOnStand);
    EXPECT_FALSE(bike->HasVehicleFlag(VehicleFlag::showsPartDamage));

    // Placing upright clears the wheels' motion.
    bike->GetFullMatrix().MakeRotationY(0.5f);
    // Nonzero values go in first, so the zeros read back must come from PlaceAt. Compression is
    // the exception: its resting value is 1, not 0.
    bike->moveSpeed = CVec3(1.0f, 0.0f, 0.0f);
    bike->wheelRotation[1] = 2.0f;
    bike->wheelContactTimer[2] = 3.0f;
    bike->wheelCompression[3] = 0.5f;
    bike->PlaceAt(true, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(bike->GetPosition(), CVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(bike->GetFullMatrix().up, CVec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(bike->moveSpeed, CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(bike->wheelRotation[1], 0.0f);
    EXPECT_EQ(bike->wheelContactTimer[2], 0.0f);
    EXPECT_EQ(bike->wheelCompression[3], 1.0f);
    bike->RemoveFromWorld();

    // The wheel spheres of a simple model: front piece 13, rear piece 15, half the wheel sizes.
    CCollisionShape simple;
    ASSERT_TRUE(bike->SetupCollisionModel(simple));
    ASSERT_EQ(simple.data->numSpheres, 2);
    EXPECT_EQ(simple.data->spheres[0].piece, 13);
    EXPECT_EQ(simple.data->spheres[1].piece, 15);
    EXPECT_FLOAT_EQ(simple.data->spheres[0].radius, 0.3f);
    EXPECT_FLOAT_EQ(simple.data->spheres[1].radius, 0.32f);
    EXPECT_NEAR(simple.data->spheres[0].centre.y, 0.7f, 1e-6f);
    // The spheres were allocated into a local shape that the fixture does not know of, so the test
    // has to release them itself.
    simple.RemoveData();
}

} // namespace
