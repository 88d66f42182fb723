#include <gtest/gtest.h>

#include <cmath>

#include "Code/objects/ObjectEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/HandlingData.h"
#include "tests/Code/vehicles/VehicleTestWorld.h"

namespace {

// A vehicle that records being detached from its tower.
class TowedVehicle : public CVehicleEntity {
public:
    TowedVehicle() : CVehicleEntity(1) {}
    bool DetachFromTower(bool) override
    {
        ++detaches;
        return true;
    }
    int32_t detaches = 0;
};

class VehicleFrictionTest : public VehicleTestWorld {
protected:
    void SetUp() override
    {
        VehicleTestWorld::SetUp();
        ResetHandlingData();
        CHandlingData::Store().cars[0].mass = 1000.0f;   // the reference mass
        record = &CHandlingData::Store().cars[5];
        record->mass = 1500.0f;
        record->value9 = 0.8f;   // traction loss
        car = Car();
        car->handling = record;
        car->m_mass = 1500.0f;
        car->m_turnMass = 3000.0f;
        car->GetFullMatrix().MakeIdentity();
        car->SetStatus(VEHICLE_STATUS_PHYSICS);
    }
    void TearDown() override
    {
        CModelDefStore::ms_models[400] = nullptr;
        delete car;
        ResetHandlingData();
        VehicleTestWorld::TearDown();
    }
    // One wheel along +y with the given contact speeds, grip 1 over four wheels; returns the skid state.
    int32_t Wheel(float vFwd, float vSide, float drive, float brake, int32_t skid = 0, int32_t wheelState = 0)
    {
        car->moveSpeed = CVec3();
        car->turnSpeed = CVec3();
        car->ApplyWheelFriction(CVec3(0, 1, 0), CVec3(1, 0, 0), CVec3(vSide, vFwd, 0), CVec3(1, 1, -0.5f), 4.0f,
                                wheelState, drive, brake, 1.0f, skid, 0);
        return skid;
    }
    CCarHandling* record = nullptr;
    CVehicleEntity* car = nullptr;
};

TEST_F(VehicleFrictionTest, FourWheelFrictionStatesAndImpulses)
{
    // No contact speed and no drive: no impulse at all.
    EXPECT_EQ(Wheel(0.0f, 0.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(car->moveSpeed.Length(), 0.0f);
    EXPECT_EQ(car->turnSpeed.Length(), 0.0f);

    // A parked car (no gas, no brake) is held by the rolling resistance reference mass / mass.
    EXPECT_EQ(Wheel(4.0f, 0.0f, 0.0f, 0.0f), 0);
    EXPECT_NEAR(car->moveSpeed.y, -1000.0f / 1500.0f, 1e-5f);
    EXPECT_NE(car->turnSpeed.Length(), 0.0f);
    // Within the resistance the wheel just stops its share of the speed.
    Wheel(0.4f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(car->moveSpeed.y, -0.1f, 1e-6f);

    // Braking harder than the grip while still moving locks the wheel: the full stop, inside the circle.
    EXPECT_EQ(Wheel(0.01f, 0.0f, 0.0f, 2.0f), 3);
    EXPECT_NEAR(car->moveSpeed.y, -0.0025f, 1e-6f);
    // Nearly still: no lock.
    EXPECT_EQ(Wheel(0.004f, 0.0f, 0.0f, 2.0f), 0);
    // Locked and beyond the circle: scaled to the grip x traction loss, still locked.
    EXPECT_EQ(Wheel(8.0f, 0.0f, 0.0f, 2.0f), 3);
    EXPECT_NEAR(car->moveSpeed.y, -0.8f, 1e-5f);

    // Wheel spin only when the drive exceeds 0.6 of the grip above 0.15 (0.3 below, or a burst tyre).
    struct Case {
        float vFwd;
        float drive;
        int32_t wheelState;
        int32_t skid;
    } cases[] = {{0.2f, 0.5f, 0, 2}, {0.2f, 0.7f, 0, 1}, {0.2f, 0.5f, 2, 2},
                 {0.2f, 0.5f, 1, 1}, {0.1f, 0.5f, 0, 1}, {0.1f, 0.25f, 0, 2}};
    for (const Case& c : cases) {
        // A sideways slide of 8 is clamped to the grip, so the circle is always exceeded.
        EXPECT_EQ(Wheel(c.vFwd, 8.0f, c.drive, 0.0f, 0, c.wheelState), c.skid)
            << c.vFwd << " " << c.drive << " " << c.wheelState;
        const float scale = 1.0f / std::sqrt(c.drive * c.drive + 1.0f) * 0.8f;
        EXPECT_NEAR(car->moveSpeed.y, c.drive * scale, 1e-5f);
        EXPECT_NEAR(car->moveSpeed.x, -scale, 1e-5f);
    }

    // A wheel that entered skidding has its grip cut by the traction loss (and by the gas for a player's spin).
    EXPECT_EQ(Wheel(0.4f, 0.0f, 0.0f, 0.0f, 2), 0);
    EXPECT_NEAR(car->moveSpeed.y, -0.1f, 1e-6f);
    Wheel(0.0f, 4.0f, 0.0f, 0.0f, 2);   // s = -1 against a grip of 0.8: scaled by F / |s| x 1
    EXPECT_NEAR(car->moveSpeed.x, -0.8f, 1e-5f);
    car->SetStatus(VEHICLE_STATUS_PLAYER);
    car->gasPedal = 1.0f;
    Wheel(0.0f, 4.0f, 0.0f, 0.0f, 1);
    EXPECT_NEAR(car->moveSpeed.x, -0.8f * 0.8f, 1e-5f);
}

TEST_F(VehicleFrictionTest, SameInputsGiveTheSameImpulses)
{
    for (int32_t noise : {0, 1}) {
        CVec3 speeds[2];
        for (int32_t run = 0; run < 2; ++run) {
            GameRandomSeed(11);
            car->moveSpeed = CVec3();
            car->turnSpeed = CVec3();
            int32_t skid = 0;
            car->ApplyWheelFriction(CVec3(0, 1, 0), CVec3(1, 0, 0), CVec3(0.3f, 0.2f, 0), CVec3(1, 1, -0.5f), 4.0f, 0,
                                    0.0f, 0.0f, 1.0f, skid, noise);
            speeds[run] = car->moveSpeed + car->turnSpeed;
        }
        EXPECT_EQ(speeds[0].x, speeds[1].x);
        EXPECT_EQ(speeds[0].y, speeds[1].y);
        EXPECT_EQ(speeds[0].z, speeds[1].z);
    }
}

TEST_F(VehicleFrictionTest, TwoWheelerFriction)
{
    car->physicsClass = 9;
    car->vehicleKind = 9;
    auto wheel = [&](float vFwd, float vSide, float drive, float brake, float lateralGrip, int32_t surface) {
        car->moveSpeed = CVec3();
        car->turnSpeed = CVec3();
        int32_t skid = 0;
        car->ApplyTwoWheelerFriction(CVec3(0, 1, 0), CVec3(1, 0, 0), CVec3(vSide, vFwd, 0), CVec3(0, 1, -0.5f), 2.0f,
                                     0, drive, brake, 1.0f, skid, surface, lateralGrip, true);
        return skid;
    };
    // Rolling resistance of a motorbike: reference x 0.6 / (mass + 200).
    EXPECT_EQ(wheel(4.0f, 0.0f, 0.0f, 0.0f, 0.9f, 0), 0);
    EXPECT_NEAR(car->moveSpeed.y, -1000.0f * 0.6f / 1700.0f, 1e-5f);
    // Surfaces 2 and 3 give no lateral correction.
    wheel(0.0f, 1.0f, 0.0f, 0.0f, 0.9f, 2);
    EXPECT_EQ(car->moveSpeed.x, 0.0f);
    // Inside the circle the lateral part is limited by the lean grip (x the traction loss).
    wheel(0.0f, 1.8f, 0.0f, 0.0f, 0.9f, 0);   // s = -0.9 > 0.72
    EXPECT_NEAR(car->moveSpeed.x, -0.72f, 1e-5f);
    // Beyond the circle: a slow driven wheel spins, and the lean grip cuts the lateral part again.
    EXPECT_EQ(wheel(0.05f, 8.0f, 1.5f, 0.0f, 0.9f, 0), 1);
    EXPECT_EQ(wheel(0.2f, 8.0f, 1.5f, 0.0f, 0.9f, 0), 2);
    const float scale = 1.0f / std::sqrt(1.5f * 1.5f + 1.0f) * 0.8f;
    EXPECT_NEAR(car->moveSpeed.x, -scale * 0.9f, 1e-5f);
    EXPECT_NEAR(car->moveSpeed.y, 1.5f * scale, 1e-5f);
}

TEST_F(VehicleFrictionTest, WheelRotationAndTyreAtAPoint)
{
    EXPECT_EQ(CVehicleEntity::WheelAngularSpeed(1, CVec3(0, 1, 0), CVec3(0, 5, 0), 0.5f), -1.1f);
    EXPECT_EQ(CVehicleEntity::WheelAngularSpeed(3, CVec3(0, 1, 0), CVec3(0, 5, 0), 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(CVehicleEntity::WheelAngularSpeed(0, CVec3(0, 1, 0), CVec3(0, 0.5f, 0), 0.5f), -1.0f);

    car->SetPosition(CVec3(10, 20, 0));
    struct Case {
        float x, y;
        int32_t car, bike;
    } cases[] = {{9, 21, 0, 0}, {11, 21, 1, 0}, {9, 19, 2, 2}, {11, 19, 3, 2}, {10, 20, 2, 2}};
    for (const Case& c : cases) {
        car->physicsClass = 0;
        EXPECT_EQ(car->TyreAt(c.x, c.y), c.car) << c.x << "," << c.y;
        car->physicsClass = 9;
        EXPECT_EQ(car->TyreAt(c.x, c.y), c.bike) << c.x << "," << c.y;
    }
}

TEST_F(VehicleFrictionTest, CollisionSubsteps)
{
    CCollisionShape box;
    box.box.Set(CVec3(-1, -2, -0.5f), CVec3(1, 2, 1));
    CVehicleModelDef model;
    model.SetCollision(&box, false);
    CModelDefStore::ms_models[400] = &model;

    struct Case {
        const char* what;
        uint8_t status;
        int32_t physicsClass;
        float timeStep;
        CVec3 speed;
        int32_t count;
        uint8_t small, medium;
    } cases[] = {
        {"player car 1.0 a step", 0, 0, 1.0f, CVec3(0, 1, 0), 5, 1, 0},
        {"AI car 1.0 a step", 3, 0, 1.0f, CVec3(0, 1, 0), 4, 1, 0},
        {"AI car 0.5 a step", 3, 0, 1.0f, CVec3(0, 0.5f, 0), 2, 1, 0},
        {"AI car 0.5 a step over two step units", 3, 0, 2.0f, CVec3(0, 0.25f, 0), 2, 1, 0},
        {"player bike 0.55 a step", 0, 9, 1.0f, CVec3(0, 0.55f, 0), 4, 1, 0},
        {"slower than 0.4 a step", 0, 0, 1.0f, CVec3(0, 0.39f, 0), 1, 0, 0},
        {"sideways 2.9: more than the width", 3, 0, 1.0f, CVec3(2.9f, 0, 0), 10, 0, 1},
        {"sideways 5.0: more than twice the width", 3, 0, 1.0f, CVec3(5, 0, 0), 17, 0, 0},
    };
    for (const Case& c : cases) {
        CFrameClock::timeStep = c.timeStep;
        car->SetStatus(c.status);
        car->physicsClass = c.physicsClass;
        car->moveSpeed = c.speed;
        uint8_t small = 0, medium = 0;
        EXPECT_EQ(car->CountCollisionSubsteps(&small, &medium), c.count) << c.what;
        EXPECT_EQ(small, c.small) << c.what;
        EXPECT_EQ(medium, c.medium) << c.what;
    }
    CFrameClock::timeStep = 1.0f;
    car->m_physicalFlags |= 1u << 2;
    car->moveSpeed = CVec3(0, 1, 0);
    EXPECT_EQ(car->CountCollisionSubsteps(nullptr, nullptr), 1);
}

TEST_F(VehicleFrictionTest, TowLinkHoldsWithinItsReach)
{
    struct Case {
        const char* what;
        float timeStep;
        float gap;
        float towedHeading;
        int32_t detaches;
    } cases[] = {
        {"0.8 apart at step 0.5: beyond 0.7", 0.5f, 0.8f, 0.0f, 1},
        {"0.8 apart at step 1: within 1", 1.0f, 0.8f, 0.0f, 0},
        {"0.6 apart at step 0.5", 0.5f, 0.6f, 0.0f, 0},
        {"turned round", 1.0f, 0.0f, 3.1415927f, 1},
    };
    for (const Case& c : cases) {
        CFrameClock::timeStep = c.timeStep;
        CVehicleEntity* tower = Car();
        tower->GetFullMatrix().MakeIdentity();
        TowedVehicle* towed = new TowedVehicle();
        towed->m_mass = 1000.0f;
        towed->m_turnMass = 2000.0f;
        towed->GetFullMatrix().MakeRotationZ(c.towedHeading);
        // The tower's coupling is 1 behind it, the towed car's hook 1 ahead of it.
        const float y = c.towedHeading == 0.0f ? -2.0f - c.gap : 0.0f;
        towed->GetFullMatrix().SetPositionRow(0.0f, y, 0.0f);
        towed->SetStatus(VEHICLE_STATUS_TOWED);
        CVehicleEntity::Track(towed->tower, tower);
        CVehicleEntity::Track(tower->towed, static_cast<CVehicleEntity*>(towed));
        // The tower pulls forward: the towed car is pulled after it.
        tower->moveSpeed = CVec3(0, 0.1f, 0);
        towed->FollowTower(false, false);
        EXPECT_EQ(towed->detaches, c.detaches) << c.what;
        if (!c.detaches) {
            EXPECT_GT(towed->moveSpeed.y, 0.0f) << c.what;
        }
        // The tower feels the towed car hanging back.
        towed->moveSpeed = CVec3();
        tower->PullTowed(false, false);
        if (c.towedHeading == 0.0f) {
            EXPECT_NEAR(tower->moveSpeed.y, 0.1f - 0.025f, 1e-6f) << c.what;
        }
        delete towed;
        EXPECT_EQ(tower->towed, nullptr);
        delete tower;
    }
    CFrameClock::timeStep = 1.0f;
}

TEST_F(VehicleFrictionTest, ContactClasses)
{
    auto classify = [&](CWorldEntity* other, int32_t firstPass) {
        uint8_t flags[4] = {};
        car->ClassifyContact(other, firstPass, &flags[0], &flags[1], &flags[2], &flags[3]);
        return flags[0] | flags[1] << 1 | flags[2] << 2 | flags[3] << 3;
    };
    constexpr int kIgnore = 1, kTouch = 2, kForce = 4, kWheel = 8;

    CPedEntity* rider = Ped(4);
    car->SetDriver(rider);
    rider->vehicle = car;
    rider->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    EXPECT_EQ(classify(rider, 0), kIgnore);
    rider->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    EXPECT_EQ(classify(rider, 0), 0);
    rider->m_flags |= 1ull << 4;
    EXPECT_EQ(classify(rider, 0), kForce);
    car->DropDriver(false);

    CVehicleEntity* other = Car(401);
    car->ignoredEntity = other;
    EXPECT_EQ(classify(other, 0), kTouch);
    EXPECT_TRUE(car->m_physicalFlags & (1u << 12));
    car->ignoredEntity = nullptr;
    CVehicleEntity::Track(car->towed, other);
    EXPECT_EQ(classify(other, 0), kWheel);
    CVehicleEntity::Track(car->towed, static_cast<CVehicleEntity*>(nullptr));
    other->m_physicalFlags |= 1u << 6;
    EXPECT_EQ(classify(other, 1), kTouch);
    EXPECT_EQ(classify(other, 0), 0);
    car->m_flags |= 1ull << 4;
    EXPECT_EQ(classify(other, 0), kWheel);
    other->m_physicalFlags &= ~(1u << 6);
    other->m_physicalFlags |= 1u << 2;
    EXPECT_EQ(classify(other, 0), kTouch);   // bit 4 here, bit 2 without bit 3 there
    car->m_physicalFlags |= 1u << 2;
    EXPECT_EQ(classify(other, 0), kIgnore);   // both with bit 2
    other->SetModelIndexOnly(441);            // the toy car
    car->m_physicalFlags &= ~(1u << 2);
    other->m_physicalFlags &= ~(1u << 2);
    EXPECT_EQ(classify(other, 0), kTouch);
    delete other;
    delete rider;
}

TEST_F(VehicleFrictionTest, ASmallObjectBelowTheVehicleOnlyTouchesItAtAnyHeight)
{
    // A loose object of 0.3 a side: its extent's far corner, placed in the world, against the vehicle's height.
    constexpr int32_t kSmallObjectModel = 150;
    CCollisionShape shape;
    shape.box.Set(CVec3(-0.15f, -0.15f, -0.15f), CVec3(0.15f, 0.15f, 0.15f));
    CAtomicModelDef model;
    model.SetCollision(&shape, false);
    CModelDefStore::ms_models[kSmallObjectModel] = &model;
    CObjectEntity* object = new CObjectEntity;
    object->SetModelIndexOnly(kSmallObjectModel);
    object->EnsureMatrix();
    object->objectFlags |= 1u << 6;
    struct Case {
        float carZ, objectZ;
        bool touchOnly;
    } cases[] = {
        {0.0f, -0.5f, true},    // under a car at the origin
        {10.0f, 9.5f, true},    // under a car high up
        {10.0f, 10.5f, false},  // above a car high up
        {-5.0f, -4.5f, false},  // above a car below sea level
    };
    for (const Case& c : cases) {
        car->GetFullMatrix().position = CVec3(0.0f, 0.0f, c.carZ);
        object->GetFullMatrix().position = CVec3(1.0f, 0.0f, c.objectZ);
        uint8_t flags[4] = {};
        car->ClassifyContact(object, 0, &flags[0], &flags[1], &flags[2], &flags[3]);
        EXPECT_EQ(flags[1] != 0, c.touchOnly) << "car at " << c.carZ << ", object at " << c.objectZ;
    }
    delete object;
    CModelDefStore::ms_models[kSmallObjectModel] = nullptr;
    model.SetCollision(nullptr, false);
}

} // namespace
