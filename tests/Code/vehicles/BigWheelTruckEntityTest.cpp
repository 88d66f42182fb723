/*
 * Checks a truck whose wheels collide as discs, from the shape it is built with to the pose it is
 * drawn in. The central path runs from CollideWith, which finds the car under a wheel and raises
 * that wheel's hub height, through CompressionOfHeight, which turns the height into a compression,
 * to ProcessWheels, which damages the car and presses it down. CollideWith must come before the
 * conversion and the conversion before ProcessWheels, because the crush is worked out from the
 * compression. Other tests feed ProcessWheels a contact by hand, or run ControlStep and
 * PrepareDraw alone, so that each stage is measured without the others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/vehicles/BigWheelTruckEntity.h"
#include "tests/Code/vehicles/CarKindTestWorld.h"

namespace {

constexpr int32_t kTruck = 444;
constexpr int32_t kParkedCar = 401;

// A car that records the impact damage it takes.
class DamageRecordingCar : public CCarEntity {
public:
    DamageRecordingCar(int32_t model, uint8_t source) : CCarEntity(model, source, false) {}
    struct Hit {
        CWorldEntity* culprit;
        int32_t type;
        float amount;
    };
    std::vector<Hit> hits;
    void ApplyImpactDamage(int32_t, CWorldEntity* culprit, const CVec3&, const CVec3&, int32_t type,
                           float amount) override
    {
        // The base class is not called, so a hit only lengthens the list and the car's own damage
        // handling never runs.
        hits.push_back({culprit, type, amount});
    }
};

// Trucks on wheels of radius 0.5 at (+-1, +-1.5, 0), with limits 0.2 above and 0.3 below the wheel.
class BigWheelTruckTest : public CarKindTestWorld {
protected:
    CBigWheelTruckEntity* Truck()
    {
        // The model is registered on the first call and reused after that, so one test can build
        // several trucks.
        if (!CModelDefStore::ms_models[kTruck])
            KindModel(kTruck, 1);
        CBigWheelTruckEntity* truck = NewKind<CBigWheelTruckEntity>(kTruck);
        truck->SetStatus(VEHICLE_STATUS_ABANDONED);
        return truck;
    }
    // A parked car whose box top lies 0.45 below the truck's front-left wheel centre.
    DamageRecordingCar* ParkedCarUnderFrontLeftWheel()
    {
        if (!CModelDefStore::ms_models[kParkedCar]) {
            FrameListCarDef& def = KindModel(kParkedCar, 0);
            CCollisionShape* shape = def.GetCollision();
            shape->AllocateData(0, 1, 0, 0, 0, false);
            shape->data->boxes[0].Set(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 0.5f), 0, 0, 0x30);
            // The outer box has to match the single collision box, since the two are set
            // separately.
            shape->box.Set(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 0.5f));
        }
        DamageRecordingCar* car = NewKind<DamageRecordingCar>(kParkedCar);
        car->m_mass = 1000.0f;
        car->GetFullMatrix().position = CVec3(-1.0f, 1.5f, -0.95f);
        return car;
    }
};

TEST_F(BigWheelTruckTest, WheelDiscsReplaceTheProbeLines)
{
    CBigWheelTruckEntity* truck = Truck();
    EXPECT_EQ(truck->vehicleKind, 1);
    EXPECT_TRUE(truck->carFlags & CCarEntity::kCarFlagRawProbeFractions);
    const CCollisionShapeData* d = truck->GetCollisionShape()->data;
    ASSERT_TRUE(d->HasDiscs());
    ASSERT_EQ(d->numLines, 4);
    // Wheels are numbered front left, rear left, front right, rear right, which is why the piece
    // numbers do not run in sequence.
    const uint8_t pieces[4] = {13, 15, 14, 16};
    const CVec3 at[4] = {{-1, 1.5f, 0}, {-1, -1.5f, 0}, {1, 1.5f, 0}, {1, -1.5f, 0}};
    for (int32_t j = 0; j < 4; ++j) {
        const CCollisionDisc& disc = d->Discs()[j];
        EXPECT_EQ(disc.centre, at[j]) << j;
        // The disc's second point lies one unit outward along the axle, to the left for wheels 0
        // and 1 and to the right for 2 and 3.
        EXPECT_EQ(disc.second - disc.centre, CVec3(j < 2 ? -1.0f : 1.0f, 0, 0)) << j;
        EXPECT_FLOAT_EQ(disc.radius, 0.5f) << j;
        EXPECT_FLOAT_EQ(disc.secondRadius, 0.3f) << j;
        EXPECT_EQ(disc.piece, pieces[j]) << j;
        EXPECT_EQ(disc.surface, 60) << j;
        EXPECT_FLOAT_EQ(truck->upperLimit[j], 0.2f) << j;
        EXPECT_FLOAT_EQ(truck->lowerLimit[j], -0.3f) << j;
        // Ride height 0.5 + 0.5 x (1 - 1 / 2) - 0.2 = 0.55.
        EXPECT_FLOAT_EQ(truck->wheelHubHeight[j], 0.5f - 0.55f) << j;
    }
    EXPECT_FLOAT_EQ(truck->rideHeightFront, 0.55f);
    EXPECT_FLOAT_EQ(truck->rideHeightRear, 0.55f);
    CCollisionShape shape;
    EXPECT_FALSE(truck->BuildWheelSpheres(shape));
    EXPECT_FALSE(truck->PunctureTyre(0, true));

    // Start from a ratio other than 1 so that the reset shows: clearing drops the hub to its lower
    // limit and puts the ratio back to 1, meaning no contact.
    truck->diskContactRatios[2] = 0.4f;
    truck->ClearWheelContacts();
    EXPECT_FLOAT_EQ(truck->wheelHubHeight[2], -0.3f);
    EXPECT_EQ(truck->diskContactRatios[2], 1.0f);
}

TEST_F(BigWheelTruckTest, AWheelClimbsOntoAParkedCarAndCrushesItButNeverTouchesAPed)
{
    CBigWheelTruckEntity* truck = Truck();
    DamageRecordingCar* car = ParkedCarUnderFrontLeftWheel();
    CCollisionContact contacts[CCollisionTests::NUM_CONTACT_SLOTS];
    EXPECT_EQ(truck->CollideWith(car, contacts), 0);
    // The disc rests on the roof at -0.45 + 0.5, above the wheel's height -0.05: the wheel climbs.
    EXPECT_EQ(truck->wheelCompression[0], 0.0f);
    EXPECT_NEAR(truck->wheelHubHeight[0], 0.05f, 1e-5f);
    EXPECT_EQ(truck->wheelGroundEntity[0], car);
    EXPECT_EQ(truck->wheelLightLevels[0], car->wheelLightLevels[0]);
    // A compression of 1 marks a wheel that met nothing, so only the wheel above the car may
    // differ.
    for (int32_t j = 1; j < 4; ++j)
        EXPECT_EQ(truck->wheelCompression[j], 1.0f) << j;
    EXPECT_TRUE(truck->HasTouched(car));

    // The collision pass turns the height into a compression: (0.2 - 0.05) / 0.5.
    truck->wheelCompression[0] = truck->CompressionOfHeight(0);
    EXPECT_NEAR(truck->wheelCompression[0], 0.3f, 1e-5f);
    truck->ProcessWheels();
    ASSERT_EQ(car->hits.size(), 1u);
    EXPECT_EQ(car->hits[0].culprit, truck);
    EXPECT_EQ(car->hits[0].type, 49);
    EXPECT_NEAR(car->hits[0].amount, 0.7f * 0.05f * 2000.0f, 1e-3f);
    EXPECT_LT(car->moveSpeed.z, 0.0f);
    // The step lets go of the car once it has crushed it, so a new contact is needed before the
    // next crush.
    EXPECT_EQ(truck->wheelGroundEntity[0], nullptr);

    // A step higher than 0.35 radius is met by the body too; the wheel still climbs it, unless the truck does not
    // use collision (entity flag bit 0).
    car->GetFullMatrix().position.z = -0.8f;
    // The roof is now at -0.3 and the wheel's underside at -0.05 - 0.5 = -0.55, a step of 0.25
    // against a threshold of 0.35 x 0.5 = 0.175. Before, the step was 0.1. The hub ends at -0.3 +
    // 0.5 = 0.2, exactly its upper limit.
    CBigWheelTruckEntity* stepped = Truck();
    ASSERT_TRUE(stepped->m_flags & ENTITY_FLAG_USES_COLLISION);
    EXPECT_EQ(stepped->CollideWith(car, contacts), 1);
    EXPECT_EQ(stepped->wheelCompression[0], 0.0f);
    EXPECT_NEAR(stepped->wheelHubHeight[0], 0.2f, 1e-5f);
    // ProcessWheels is not run on this truck, so its hold on the car is released by hand.
    stepped->Track(stepped->wheelGroundEntity[0], static_cast<CWorldEntity*>(nullptr));
    CBigWheelTruckEntity* inert = Truck();
    inert->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
    EXPECT_EQ(inert->CollideWith(car, contacts), 1);
    EXPECT_EQ(inert->wheelCompression[0], 1.0f);

    CBigWheelTruckEntity* other = Truck();
    CPedEntity* ped = Ped();
    // The ped borrows the car's model and position, so it offers the same box that a wheel has
    // just climbed and only the kind of entity differs.
    ped->SetModelIndexOnly(kParkedCar);
    ped->EnsureMatrix();
    ped->GetFullMatrix().position = car->GetPosition();
    EXPECT_EQ(other->CollideWith(ped, contacts), 0);
    for (float c : other->wheelCompression)
        EXPECT_EQ(c, 1.0f);
    // The ped pass must leave all four wheel probes in the shape for later collisions.
    EXPECT_EQ(other->GetCollisionShape()->data->numLines, 4);
    delete ped;
}

TEST_F(BigWheelTruckTest, CrushDamageAndPressDownPerStep)
{
    struct Case {
        // Damage is (1 - c) x 0.05 x 2000 below a compression of 0.5 and stops there abruptly: 51
        // at 0.49, nothing at 0.5.
        float compression;
        // The push also needs a steep enough normal: at 0.4 the car is still damaged but not
        // pressed down.
        float normalZ;
        float damage;   // 0: none
        bool pressed;
    } cases[] = {
        {0.2f, 1.0f, 0.8f * 0.05f * 2000.0f, true},
        {0.49f, 1.0f, 0.51f * 0.05f * 2000.0f, true},
        {0.3f, 0.4f, 0.7f * 0.05f * 2000.0f, false},
        {0.5f, 1.0f, 0.0f, false},
        {0.9f, 1.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        // A fresh truck and car for each case keep speed and recorded hits from carrying over.
        CBigWheelTruckEntity* truck = Truck();
        DamageRecordingCar* car = ParkedCarUnderFrontLeftWheel();
        // CollideWith is not run, so the contact can be given to wheel 1 although the car stands
        // under wheel 0.
        truck->wheelCompression[1] = c.compression;
        truck->wheelContacts[1] = CCollisionContact{};
        truck->wheelContacts[1].point = CVec3(-1.0f, -1.5f, -0.3f);
        // The y part makes the normal unit length: for z = 0.4 it is the root of 0.84, about
        // 0.917.
        truck->wheelContacts[1].normal = CVec3(0.0f, std::sqrt(1.0f - c.normalZ * c.normalZ), c.normalZ);
        truck->Track(truck->wheelGroundEntity[1], static_cast<CWorldEntity*>(car));
        truck->ProcessWheels();
        if (c.damage > 0.0f) {
            ASSERT_EQ(car->hits.size(), 1u) << c.compression;
            EXPECT_NEAR(car->hits[0].amount, c.damage, 1e-3f) << c.compression;
        } else {
            EXPECT_TRUE(car->hits.empty()) << c.compression;
        }
        if (c.pressed) {
            // Impulse -0.05 x (1 - c) x mass along the normal's z: that much speed.
            EXPECT_NEAR(car->moveSpeed.z, -0.05f * (1.0f - c.compression), 1e-4f) << c.compression;
        } else {
            EXPECT_EQ(car->moveSpeed.z, 0.0f) << c.compression;
        }
    }
}

TEST_F(BigWheelTruckTest, AMovingTrucksFreeWheelsDropToTheirLowerLimit)
{
    struct Case {
        const char* what;
        CVec3 speed;
        float height;
        float after;
    } cases[] = {
        {"moving", {0, 0.1f, 0}, -0.05f, -0.1f},
        {"at the limit", {0, 0.1f, 0}, -0.28f, -0.3f},
    };
    for (const Case& c : cases) {
        CBigWheelTruckEntity* truck = Truck();
        truck->moveSpeed = c.speed;
        // No collision pass inside the step: only the step's own relaxing moves the wheels.
        truck->vehicleFlags |= 1ull << 24;
        for (float& h : truck->wheelHubHeight)
            h = c.height;
        // One step lowers a free wheel by 0.05. From -0.28 that would reach -0.33, so the lower
        // limit holds it at -0.3.
        truck->ControlStep();
        for (int32_t j = 0; j < 4; ++j)
            EXPECT_NEAR(truck->wheelHubHeight[j], c.after, 1e-5f) << c.what << " " << j;
    }
}

TEST_F(BigWheelTruckTest, DrawingHoldsTheFrontLeftWheelUnderItsLimitAndTiltsTheAxles)
{
    // This model names the two axle parts, whose frames are read back after drawing.
    KindModel(445, 1, {{CBigWheelTruckEntity::kFrontAxlePart, CVec3(0.0f, 1.5f, 0.0f)},
                       {CBigWheelTruckEntity::kRearAxlePart, CVec3(0.0f, -1.5f, 0.0f)}});
    CBigWheelTruckEntity* truck = NewKind<CBigWheelTruckEntity>(445);
    // Set above the 0.2 limit on purpose: the clamp has to come before the axle roll, or the
    // height difference would be 0.7 instead of 0.4.
    truck->wheelHubHeight[0] = 0.5f;
    truck->wheelHubHeight[2] = -0.2f;
    truck->wheelHubHeight[1] = truck->wheelHubHeight[3] = -0.1f;
    truck->PrepareDraw();
    EXPECT_FLOAT_EQ(truck->wheelHubHeight[0], 0.2f);
    // The front axle rolls by atan2(0.2 - -0.2, 2 x 1); the level rear axle does not.
    const SgMatrix* front = SgFrameGetMatrix(truck->partFrames[CBigWheelTruckEntity::kFrontAxlePart]);
    const SgMatrix* rear = SgFrameGetMatrix(truck->partFrames[CBigWheelTruckEntity::kRearAxlePart]);
    const float roll = std::atan2(0.4f, 2.0f);
    // Only the size of the roll is checked, about 0.196, not its direction.
    EXPECT_NEAR(std::fabs(front->right.z), std::sin(roll), 1e-4f);
    EXPECT_NEAR(rear->right.z, 0.0f, 1e-5f);
    EXPECT_NEAR(front->pos.y, 1.5f, 1e-5f);
}

} // namespace
