#include <gtest/gtest.h>

#include <memory>
#include <numbers>

#include "Code/Core/PlacementMatrix.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/SeekTargetPoint.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "TaskTestNames.h"

namespace {

using testkit::TaskTestWorld;


class SeekTargetPointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
        ped->SetPosition(CVec3(0.0f, -20.0f, 0.0f));
        // A car 2 wide and 5 long, its origin 1 from the rear of its box.
        car.reset(new CVehicleEntity);
        car->SetModelIndexOnly(world.BoxModel(CVec3(-1.0f, -1.0f, -0.5f), CVec3(1.0f, 4.0f, 1.0f)));
    }
    void TearDown() override { car.reset(); }

    void PlaceCar(const CVec3& at, float heading)
    {
        CPlacementMatrix& m = car->GetFullMatrix();
        m.SetHeadingRotation(heading);
        m.position = at;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    std::unique_ptr<CVehicleEntity> car;
};

void ExpectNear(const CVec3& got, const CVec3& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

TEST_F(SeekTargetPointTest, RadialAngleZeroIsBehindAndPiInFront)
{
    // Facing +y, then facing -x (heading pi/2).
    for (const float heading : {0.0f, kPi / 2.0f}) {
        PlaceCar(CVec3(10.0f, 10.0f, 2.0f), heading);
        const CVec3 forward = car->GetFullMatrix().forward;
        CVec3 out;
        CSeekTargetPointRadial(3.0f, 0.0f).ComputePoint(ped, car.get(), out);
        ExpectNear(out, CVec3(10.0f - 3.0f * forward.x, 10.0f - 3.0f * forward.y, 2.0f), "angle 0");
        CSeekTargetPointRadial(3.0f, kPi).ComputePoint(ped, car.get(), out);
        ExpectNear(out, CVec3(10.0f + 3.0f * forward.x, 10.0f + 3.0f * forward.y, 2.0f), "angle pi");
    }
}

TEST_F(SeekTargetPointTest, BoxSidesLieHalfAUnitOutsideTheLongSides)
{
    struct Case {
        int32_t side;
        float across;   // along the right axis
        float along;    // along the forward axis
    };
    // Left at min x - 0.5, right at max x + 0.5; front quarter half of max y, rear quarter half of min y.
    const Case cases[] = {{0, -1.5f, 2.0f}, {1, -1.5f, 0.0f}, {2, -1.5f, -0.5f},
                          {3, 1.5f, 2.0f},  {4, 1.5f, 0.0f},  {5, 1.5f, -0.5f}};
    for (const float heading : {0.0f, kPi / 2.0f}) {
        PlaceCar(CVec3(5.0f, -3.0f, 1.0f), heading);
        const CPlacementMatrix& m = car->GetFullMatrix();
        for (const Case& c : cases) {
            CVec3 out;
            CSeekTargetPointBoxSide(c.side).ComputePoint(ped, car.get(), out);
            ExpectNear(out, m.position + m.right * c.across + m.forward * c.along, "side");
        }
    }
    // Side 1 of the car facing +y: beside the middle of its left side.
    PlaceCar(CVec3(0.0f, 0.0f, 0.0f), 0.0f);
    CVec3 out;
    CSeekTargetPointBoxSide(1).ComputePoint(ped, car.get(), out);
    ExpectNear(out, CVec3(-1.5f, 0.0f, 0.0f), "side 1");
}

} // namespace
