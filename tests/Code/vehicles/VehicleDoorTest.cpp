#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/GameRandom.h"
#include "Code/camera/GameCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/vehicles/VehicleDoor.h"
#include "tests/Code/vehicles/VehicleTestWorld.h"

namespace {

class VehicleDoorTest : public VehicleTestWorld {
protected:
    void SetUp() override
    {
        VehicleTestWorld::SetUp();
        car = Car();
        car->GetFullMatrix().MakeIdentity();
    }
    void TearDown() override
    {
        CGameCamera::cinemaBorders = false;
        delete car;
        VehicleTestWorld::TearDown();
    }
    // A door hinged on the z axis with its lever along +y, swinging from 0 (shut) to openAngle.
    static CVehicleDoor Door(float openAngle, uint16_t flags, float angle = 0.0f, float speed = 0.0f)
    {
        CVehicleDoor d;
        d.openAngle = openAngle;
        d.closedAngle = 0.0f;
        d.axis = 2;
        d.doorFlags = static_cast<uint16_t>(flags | 1);
        d.angle = angle;
        d.angularSpeed = speed;
        return d;
    }
    // One step of a still body: only the gravity pull acts, which has no torque about z.
    int32_t Step(CVehicleDoor& d) { return d.Process(car, CVec3(), CVec3(), CVec3(1.0f, 0.0f, 0.0f)); }
    CVehicleEntity* car = nullptr;
};

TEST_F(VehicleDoorTest, OpenRatioAndFullyOpen)
{
    CVehicleDoor d = Door(1.2f, 0, 0.3f, 0.2f);
    d.Open(0.5f);
    EXPECT_FLOAT_EQ(d.angle, 0.6f);
    EXPECT_FLOAT_EQ(d.previousAngle, 0.3f);
    EXPECT_FLOAT_EQ(d.angularSpeed, 0.2f);
    EXPECT_FLOAT_EQ(d.OpenRatio(), 0.5f);
    d.Open(0.0f);
    EXPECT_EQ(d.angle, 0.0f);
    EXPECT_EQ(d.angularSpeed, 0.0f);
    EXPECT_TRUE(d.IsClosed());
    d.Open(1.5f);
    EXPECT_FLOAT_EQ(d.angle, 1.2f);
    EXPECT_EQ(d.stopState, 1);
    CVehicleDoor quiet = Door(1.2f, CVehicleDoor::kNoStopState);
    quiet.Open(1.0f);
    EXPECT_EQ(quiet.stopState, 0);
    EXPECT_EQ(Door(0.0f, 0, 0.4f).OpenRatio(), 0.0f);

    struct Case {
        float openAngle, angle;
        bool fullyOpen;
    } cases[] = {{1.5f, 1.0f, true}, {-1.5f, -1.0f, true}, {1.5f, 0.99f, false}, {1.5f, -1.2f, true}};
    for (const Case& c : cases)
        EXPECT_EQ(Door(c.openAngle, 0, c.angle).IsFullyOpen(), c.fullyOpen) << c.openAngle << " " << c.angle;
}

TEST_F(VehicleDoorTest, ClosedStopLatchesOrBounces)
{
    struct Case {
        const char* what;
        uint16_t flags;
        float speed;
        int32_t result;
        uint8_t state;
        float newSpeed;
    } cases[] = {
        {"latching at 0.15", CVehicleDoor::kLatching, -0.15f, 1, 4, 0.0f},
        {"latching at 0.1 bounces", CVehicleDoor::kLatching, -0.1f, 0, 2, 0.1f * 0.4f},
        {"latching, soft, at 0.1", CVehicleDoor::kLatching | CVehicleDoor::kSoft, -0.1f, 0, 2, 0.1f * 0.9f},
        {"not latching", 0, -0.15f, 0, 2, 0.15f * 0.4f},
        {"bit 7 never latches nor records", CVehicleDoor::kLatching | CVehicleDoor::kNoStopState, -0.15f, 0, 9,
         0.15f * 0.4f},
    };
    for (const Case& c : cases) {
        // The body's step does not move the speed: the damping keeps 0.97 of it, so start at speed / 0.97.
        CVehicleDoor d = Door(1.2f, c.flags, 0.05f, c.speed / 0.97f);
        d.stopState = 9;
        EXPECT_EQ(Step(d), c.result) << c.what;
        EXPECT_EQ(d.angle, 0.0f) << c.what;
        EXPECT_EQ(d.stopState, c.state) << c.what;
        EXPECT_NEAR(d.angularSpeed, c.newSpeed, 1e-6f) << c.what;
    }

    // Past the open stop: held there, speed reversed x 0.8.
    CVehicleDoor d = Door(1.2f, 0, 1.15f, 0.1f / 0.97f);
    EXPECT_EQ(Step(d), 0);
    EXPECT_FLOAT_EQ(d.angle, 1.2f);
    EXPECT_NEAR(d.angularSpeed, -0.08f, 1e-6f);
    EXPECT_EQ(d.stopState, 1);
    // A door opening to a negative angle: "beyond" runs the other way.
    CVehicleDoor n = Door(-1.2f, 0, -0.05f, 0.1f / 0.97f);
    Step(n);
    EXPECT_EQ(n.angle, 0.0f);
    EXPECT_EQ(n.stopState, 2);
}

TEST_F(VehicleDoorTest, SpeedClamps)
{
    struct Case {
        uint16_t flags;
        float limit;
    } cases[] = {{0, 0.5f}, {CVehicleDoor::kSlow, 0.05f}, {CVehicleDoor::kSpringBack, 0.02f},
                 {CVehicleDoor::kSpringBack | CVehicleDoor::kSlow, 0.02f}};
    for (const Case& c : cases) {
        CVehicleDoor d = Door(3.0f, c.flags, 1.0f, 0.7f);
        Step(d);
        EXPECT_NEAR(d.angularSpeed, c.limit, 1e-6f) << c.flags;
        EXPECT_NEAR(d.angle, 1.0f + c.limit, 1e-6f) << c.flags;
    }
}

TEST_F(VehicleDoorTest, BodyJoltsSwingTheDoor)
{
    // The car lurches forward (+y) since the old speeds: a door whose lever points back (-y) hinged on z at its
    // side feels no torque, one whose lever points out (+x) swings back.
    car->moveSpeed = CVec3(0.0f, 0.2f, 0.0f);
    CVehicleDoor d = Door(1.2f, 0);
    d.doorFlags = 0;   // lever +x
    d.Process(car, CVec3(), CVec3(), CVec3(1.0f, 0.0f, 0.0f));
    // dv = (0, 0.2, 0.008), lever (1, 0, 0): (dv x lever).z = -0.2, pushing the door into its shut stop.
    EXPECT_NEAR(d.angularSpeed, 0.2f * 0.97f * 0.4f, 1e-6f);
    EXPECT_EQ(d.angle, 0.0f);
    EXPECT_EQ(d.stopState, 2);
    CVehicleDoor o = Door(-1.2f, 0);
    o.doorFlags = 0;
    o.Process(car, CVec3(), CVec3(), CVec3(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(o.angularSpeed, -0.2f * 0.97f, 1e-6f);
    EXPECT_NEAR(o.angle, -0.2f * 0.97f, 1e-6f);
    EXPECT_EQ(o.stopState, 0);

    // Spring-back parts are pulled towards 0, and take no push while the letterbox is on.
    CVehicleDoor s = Door(1.0f, CVehicleDoor::kSpringBack, 0.2f, 0.0f);
    s.doorFlags = CVehicleDoor::kSpringBack;
    car->moveSpeed = CVec3();
    s.Process(car, CVec3(), CVec3(), CVec3(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(s.angularSpeed, 0.2f * -0.06f, 1e-6f);
    CGameCamera::StartCinemaBorders();
    CVehicleDoor t = Door(1.0f, CVehicleDoor::kSpringBack, 0.2f, 0.01f);
    t.doorFlags = CVehicleDoor::kSpringBack;
    car->moveSpeed = CVec3(0.0f, 0.2f, 0.0f);
    t.Process(car, CVec3(), CVec3(), CVec3(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(t.angularSpeed, 0.01f * 0.95f + 0.2f * -0.06f, 1e-6f);

    // The same jolt throws a door open only past the random threshold (0.075..0.15).
    CVehicleDoor w = Door(-1.2f, 0);
    w.doorFlags = 0;
    car->moveSpeed = CVec3(0.0f, 0.2f, 0.0f);
    EXPECT_TRUE(w.ShouldSwingOpen(car, CVec3(), CVec3(), CVec3(1.0f, 0.0f, 0.0f)));
    car->moveSpeed = CVec3(0.0f, 0.07f, 0.0f);
    EXPECT_FALSE(w.ShouldSwingOpen(car, CVec3(), CVec3(), CVec3(1.0f, 0.0f, 0.0f)));
    car->moveSpeed = CVec3(0.0f, -0.2f, 0.0f);
    EXPECT_FALSE(w.ShouldSwingOpen(car, CVec3(), CVec3(), CVec3(1.0f, 0.0f, 0.0f)));
}

TEST_F(VehicleDoorTest, LoosePanelPushIsClampedAndSprings)
{
    // The part frame's modelling matrix is all the panel touches.
    SgFrame part{};
    part.modelling.right.x = part.modelling.up.y = part.modelling.at.z = 1.0f;
    SgFrame* frame = &part;
    CVehicleLoosePanel p;
    p.Init(15, 2, -0.5f);
    EXPECT_EQ(p.partId, 15);
    // A jolt of 0.3 along y is clamped to 0.1 before the push factor: speed[0] = -0.05, damped x 0.98.
    car->moveSpeed = CVec3(0.0f, 0.3f, 0.0f);
    p.Process(car, frame, CVec3(), CVec3(), -1.0f, -1.0f);
    EXPECT_NEAR(p.offsetSpeeds[0], -0.05f * 0.98f, 1e-6f);
    EXPECT_NEAR(p.offsets[0], -0.05f * 0.98f, 1e-6f);
    EXPECT_NEAR(frame->modelling.at.y, p.offsets[0], 1e-6f);   // up row y
    // Own constants, and the spring pulls the panel back.
    car->moveSpeed = CVec3();
    const float expected = p.offsetSpeeds[0] - p.offsets[0] * 0.5f;
    p.Process(car, frame, CVec3(), CVec3(), 0.5f, 1.0f);
    EXPECT_NEAR(p.offsetSpeeds[0], expected, 1e-6f);

    // Axis 0 writes the right row.
    CVehicleLoosePanel q;
    q.Init(14, 0, 1.0f);
    car->moveSpeed = CVec3(0.0f, 0.0f, 0.05f);
    q.Process(car, frame, CVec3(), CVec3(), -1.0f, -1.0f);
    EXPECT_NEAR(frame->modelling.right.z, q.offsets[1], 1e-6f);
    EXPECT_GT(q.offsets[1], 0.0f);
}

} // namespace
