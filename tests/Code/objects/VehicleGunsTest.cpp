#include <gtest/gtest.h>

#include "Code/Core/WorldGrid.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

// The aim assist moves a gun's end point onto the best candidate ahead when its score is under the threshold of
// the vehicle's model angle: tan(angle) above 0.5 degrees, else 2.5.
TEST(VehicleAimAssistTest, ThresholdFollowsTheModelsAngle)
{
    TaskTestWorld world;
    ASSERT_TRUE(world.Ok());
    CPedEntity* shooter = world.AddPed(0);
    shooter->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    const struct Case {
        const char* what;
        int32_t kind, model;
        CVec3 candidate;
        bool taken;
    } cases[] = {
        {"ground gun, angle 0: 2 + 0.15 x 30 is not under 2.5", 0, 400, CVec3(2.0f, 30.0f, 0.0f), false},
        {"ground gun, angle 0: 0.5 + 0.15 x 10 is", 0, 400, CVec3(0.5f, 10.0f, 0.0f), true},
        {"flying, 25 degrees: 6 / 30.6 is under tan 25", 3, 425, CVec3(6.0f, 30.0f, 0.0f), true},
        {"flying, 10 degrees: 6 / 30.6 is over tan 10", 3, 447, CVec3(6.0f, 30.0f, 0.0f), false},
        {"behind the gun", 3, 425, CVec3(0.5f, -10.0f, 0.0f), false},
    };
    for (const Case& c : cases) {
        auto* vehicle = new CVehicleEntity;
        ASSERT_NE(vehicle, nullptr);
        vehicle->vehicleKind = c.kind;
        vehicle->m_modelIndex = static_cast<int16_t>(c.model);
        vehicle->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        CPedEntity* target = world.AddPed(4);
        target->SetPosition(c.candidate);
        CWorldGrid::AddEntity(target);

        const CVec3 start(0.0f, 0.0f, 0.0f);
        CVec3 end(0.0f, 40.0f, 0.0f);
        CWeaponInstance::VehicleAimAssist(shooter, vehicle, start, end, false);
        const CVec3 expected = c.taken ? c.candidate * (40.0f / c.candidate.Length()) : CVec3(0.0f, 40.0f, 0.0f);
        EXPECT_NEAR((end - expected).Length(), 0.0f, 1e-4f) << c.what;

        CWorldGrid::RemoveEntity(target);
        target->SetPosition(CVec3(500.0f, 500.0f, 0.0f));   // out of the later cases' reach
        delete vehicle;
    }
    // Without a shooter nothing moves.
    auto* vehicle = new CVehicleEntity;
    CVec3 end(0.0f, 40.0f, 0.0f);
    CWeaponInstance::VehicleAimAssist(nullptr, vehicle, CVec3(0.0f, 0.0f, 0.0f), end, true);
    EXPECT_EQ(end.y, 40.0f);
    delete vehicle;
}

} // namespace
