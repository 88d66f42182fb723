#include <gtest/gtest.h>

#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/BicycleEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "testkit/InputFakes.h"
#include "tests/Code/vehicles/MotorbikeTestWorld.h"

namespace {

class BicycleEntityTest : public MotorbikeTestWorld {
protected:
    void SetUp() override
    {
        MotorbikeTestWorld::SetUp();
        CBicycleEntity::pedalTimer = 0.0f;
        BikeModel();
    }
    void TearDown() override
    {
        CBicycleEntity::pedalTimer = 0.0f;
        CInputDevices::Shutdown();
        for (CPedEntity* p : peds)
            delete p;
        peds.clear();
        MotorbikeTestWorld::TearDown();
    }
    CBicycleEntity* NewBicycle()
    {
        auto* b = new CBicycleEntity(kBikeModel, 1);
        b->GetFullMatrix().MakeIdentity();
        b->m_physicalFlags &= ~PHYS_AFFECTED_BY_GRAVITY;
        m_bikes.push_back(b);
        return b;
    }
    std::vector<CPedEntity*> peds;
};

TEST_F(BicycleEntityTest, KindAnimGroupAndWheelBase)
{
    CBicycleEntity* b = NewBicycle();
    EXPECT_EQ(b->vehicleKind, 10);
    EXPECT_EQ(b->physicsClass, 9);
    EXPECT_EQ(b->riderState.animGroup, 7) << "outside 7..9 the first bicycle group";
    // The test model's wheels sit at y 0.7 and -0.7 under the chassis.
    EXPECT_NEAR(b->wheelBase, 1.4f, 1e-5f);
    EXPECT_NEAR(b->frontWheelShare, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(CBicycleEntity::HandlingFactor(), 0.07f);

    // Never blown up, no tyre bursts.
    b->health = 100.0f;
    b->Wreck(nullptr, false);
    EXPECT_NE(b->GetStatus(), VEHICLE_STATUS_WRECKED);
    EXPECT_FALSE(b->PunctureTyre(0, true));
}

TEST_F(BicycleEntityTest, HopLiftsOnlyWithBothWheelsDownAndBlocksEveryBicycle)
{
    CBicycleEntity* a = NewBicycle();
    CBicycleEntity* other = NewBicycle();
    a->SetStatus(VEHICLE_STATUS_PHYSICS);
    struct Case {
        float front, rear;
        bool hops;
    } cases[] = {{4.0f, 0.0f, false}, {0.0f, 4.0f, false}, {4.0f, 4.0f, true}};
    for (const Case& c : cases) {
        a->moveSpeed = CVec3(0, 0, 0);
        CBicycleEntity::pedalTimer = 0.0f;
        a->wheelContactTimer[0] = c.front;
        a->wheelContactTimer[2] = c.rear;
        a->hopCharge = 25.0f;
        a->OnHopAnimEnd();
        if (c.hops) {
            // b = 2 at full charge: 500 x 2 x 0.06 up on a 500 kg bike.
            EXPECT_NEAR(a->moveSpeed.z, 0.12f, 1e-5f);
            EXPECT_EQ(CBicycleEntity::pedalTimer, 0.5f);
        } else {
            EXPECT_EQ(a->moveSpeed.z, 0.0f);
            EXPECT_EQ(CBicycleEntity::pedalTimer, 0.0f);
        }
    }
    // The timer is shared: each bicycle's step counts it down by its own step, and neither may hop meanwhile.
    other->SetStatus(VEHICLE_STATUS_ABANDONED);
    a->SetStatus(VEHICLE_STATUS_ABANDONED);
    CFrameClock::timeStep = 5.0f;   // 0.1 s
    a->ControlStep();
    EXPECT_NEAR(CBicycleEntity::pedalTimer, 0.4f, 1e-5f);
    other->ControlStep();
    EXPECT_NEAR(CBicycleEntity::pedalTimer, 0.3f, 1e-5f);
    for (int32_t i = 0; i < 4; ++i)
        other->ControlStep();
    EXPECT_EQ(CBicycleEntity::pedalTimer, 0.0f) << "kept within 0..0.5";
}

TEST_F(BicycleEntityTest, NoBurnoutAndThePedalPush)
{
    CBicycleEntity* b = NewBicycle();
    CPedEntity* rider = Player();
    peds.push_back(rider);
    rider->pedState = PED_DRIVING;
    b->SetDriver(rider);
    b->SetStatus(VEHICLE_STATUS_PLAYER);
    auto* h = new testkit::FakeInputDevice(0);
    CInputDevices::handler[0] = h;
    h->down[MAPPING_ACCELERATE] = 200.5f / 255.0f;
    h->down[MAPPING_BRAKE] = 160.5f / 255.0f;
    uint32_t flags = 0;
    b->ProcessDriverControl(&flags);
    EXPECT_EQ(b->burnout, 0);
    EXPECT_FLOAT_EQ(b->gasPedal, 40.0f / 255.0f);
    EXPECT_FLOAT_EQ(b->brakePedal, 0.0f);
    EXPECT_NE(flags & CMotorbikeEntity::kStepRidden, 0u);
    EXPECT_FLOAT_EQ(b->pedalRate, 5.0001f) << "the accelerate control alone sprints";

    // A sprinting rider with the rear wheel down is pushed forward; at a standstill Q = 2.4 is held to 2.
    b->moveSpeed = CVec3(0, 0, 0);
    b->wheelCompression[2] = 0.5f;
    h->down.erase(MAPPING_BRAKE);
    b->ProcessDriverControl(&flags);
    EXPECT_NEAR(b->moveSpeed.y, 0.008f * 2.0f * 0.25f, 1e-5f);

    // Statuses 4, 5 and 9 stop pedalling.
    b->SetStatus(VEHICLE_STATUS_ABANDONED);
    b->ProcessDriverControl(&flags);
    EXPECT_EQ(b->pedalRate, 0.0f);
    b->SetDriver(nullptr);
}

} // namespace
