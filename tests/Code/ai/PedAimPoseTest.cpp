/*
 * Checks the angles, state bits and bone rotation that a ped's body pose produces when it aims,
 * turns its torso or leans. The fixture swaps in a bone slot of its own as the upper body, so a
 * rotation written by the pose lands in a plain float array that the tests can read back. Tests
 * feed the pose directly, without running frames, and must reset that array between table rows,
 * because one ped serves the whole table. Angles are written in degrees here and converted to
 * radians on the way in and back again on the way out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Code/ai/PedAimPose.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ClumpAnimState.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

// Multiplying by this turns degrees into radians, dividing turns them back: 180 * kRad is pi.
constexpr float kRad = std::numbers::pi_v<float> / 180.0f;

// A unit step at the angle (degrees, counter-clockwise) from north.
CVec3 Ahead(float degrees) { return CVec3(-std::sin(degrees * kRad), std::cos(degrees * kRad), 0.0f); }

class PedAimPoseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
        // The upper-body bone as an identity rotation, so that the turns the pose writes can be read back.
        upper.target = frame;
        upper.nodeId = 3;
        // The ped now points into the fixture itself, at a slot whose target is the frame array
        // below.
        ped->bodyPartFrames[1] = &upper;
        ResetBone();
    }
    // Members are destroyed in reverse order, so the slot goes before the world that holds the
    // ped; clearing the pointer first keeps it from dangling.
    void TearDown() override { ped->bodyPartFrames[1] = nullptr; }

    void ResetBone()
    {
        for (float& f : frame)
            f = 0.0f;
        // A w of 1 with the rest zero is the identity quaternion. A turn by an angle leaves the
        // cosine of half of it here, which TurnDegrees inverts: 60 degrees stores 0.866, whose
        // acos is 30, doubled to 60. Its fabs treats q and -q as the same rotation, and fmin stops
        // rounding from pushing acos out of range.
        frame[3] = 1.0f;
    }
    // The angle the upper-body bone turned through, in degrees, and its axis's x.
    float TurnDegrees() const { return 2.0f * std::acos(std::fmin(1.0f, std::fabs(frame[3]))) / kRad; }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    CAnimBoneSlot upper{};
    float frame[7] = {};
};

TEST_F(PedAimPoseTest, BlendedAimIsClampedToItsLimits)
{
    CPedAimPose& pose = ped->bodyPose;
    const struct {
        // The first three are in degrees; speed is the share of the relative aim that is taken.
        // The 0.5 row follows one that left the aim at 30 and 20, yet gives 15 and 10, so the
        // share scales the request and does not ease from the previous aim.
        float heading, yaw, pitch, speed;
        // What SetAim returns: false once a limit cut the yaw (50 either way) or the pitch (60 and
        // -55). A reduced speed alone still returns true.
        bool within;
        // Relative to the heading and wrapped: -170 less 170 is -340, which becomes 20.
        float aimYaw, aimPitch;
        bool onTarget;
    } cases[] = {
        {0.0f, 70.0f, 0.0f, 1.0f, false, 50.0f, 0.0f, false},
        {0.0f, -70.0f, 0.0f, 1.0f, false, -50.0f, 0.0f, false},
        {0.0f, 30.0f, 70.0f, 1.0f, false, 30.0f, 60.0f, false},
        {0.0f, 30.0f, -70.0f, 1.0f, false, 30.0f, -55.0f, false},
        {0.0f, 30.0f, 20.0f, 1.0f, true, 30.0f, 20.0f, true},
        {0.0f, 30.0f, 20.0f, 0.5f, true, 15.0f, 10.0f, false},      // on target only above 0.9
        {40.0f, 60.0f, 0.0f, 1.0f, true, 20.0f, 0.0f, true},        // relative to the ped's heading
        {170.0f, -170.0f, 0.0f, 1.0f, true, 20.0f, 0.0f, true},     // wrapped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaw);
        ResetBone();
        ped->heading = c.heading * kRad;
        // The on-target bit starts out set, so rows that expect it clear prove that SetAim removed
        // it. 0x10 stands for a bit that SetAim must leave alone.
        pose.state = CPedAimPose::STATE_ON_TARGET | 0x10;
        EXPECT_EQ(pose.SetAim(false, c.yaw * kRad, c.pitch * kRad, c.speed), c.within);
        EXPECT_NEAR(pose.aimYaw / kRad, c.aimYaw, 1e-3f);
        EXPECT_NEAR(pose.aimPitch / kRad, c.aimPitch, 1e-3f);
        EXPECT_EQ((pose.state & CPedAimPose::STATE_ON_TARGET) != 0, c.onTarget);
        EXPECT_EQ(pose.state & 0x12u, 0x12u) << "aiming; other bits kept";
        // With no pitch the yaw is the bone's whole rotation, so the two angles can be compared
        // directly; a mixed turn would not match either one.
        if (c.aimPitch == 0.0f) {
            EXPECT_NEAR(TurnDegrees(), std::fabs(c.aimYaw), 1e-2f) << "the upper body turns by the clamped yaw";
        }
    }
    ped->heading = 0.0f;
}

// A negative speed selects stepping. The yaw needs four calls to reach 10 (3, 6, 9, 10) and the
// pitch three to reach -12 (-5, -10, -12); the ped counts as on target when both have arrived,
// which is the fourth call.
TEST_F(PedAimPoseTest, SteppedAimMovesThreeDegreesOfYawAndFiveOfPitchPerCall)
{
    CPedAimPose& pose = ped->bodyPose;
    const float yaws[] = {3.0f, 6.0f, 9.0f, 10.0f};
    const float pitches[] = {-5.0f, -10.0f, -12.0f, -12.0f};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(pose.SetAim(false, 10.0f * kRad, -12.0f * kRad, -1.0f));
        EXPECT_NEAR(pose.aimYaw / kRad, yaws[i], 1e-3f) << i;
        EXPECT_NEAR(pose.aimPitch / kRad, pitches[i], 1e-3f) << i;
        EXPECT_EQ((pose.state & CPedAimPose::STATE_ON_TARGET) != 0, i == 3) << i;
    }
    // Compared exactly, unlike the lines above: the last step must leave the requested value
    // itself, without rounding from the summed steps.
    EXPECT_EQ(pose.aimYaw, 10.0f * kRad) << "lands exactly";

    // Stepping past a limit clamps it.
    pose.aimYaw = 49.0f * kRad;
    // A step of 3 from 49 would give 52, so the yaw stops at 50 and the call reports the cut. The
    // loop above ended with the on-target bit set, so its absence afterwards shows that this call
    // cleared it.
    EXPECT_FALSE(pose.SetAim(false, 80.0f * kRad, 0.0f, -1.0f));
    EXPECT_NEAR(pose.aimYaw / kRad, 50.0f, 1e-3f);
    EXPECT_EQ(pose.state & CPedAimPose::STATE_ON_TARGET, 0u);
}

// The two sides differ: 50 degrees to the left already turns the torso by 2.5, while 50 to the
// right turns nothing. The turn also grows more slowly than the angle; on the right, going from 70
// to 110 adds just 5 degrees.
TEST_F(PedAimPoseTest, TorsoTurnsPartOfTheWayBeyondTheAimRange)
{
    const struct {
        float angle;   // degrees from the ped's heading, counter-clockwise
        float turn;    // degrees
    } cases[] = {{50.0f, 2.5f}, {100.0f, 22.5f}, {30.0f, 0.0f}, {-50.0f, 0.0f}, {-70.0f, 5.0f}, {-110.0f, 10.0f}};
    for (const auto& c : cases) {
        ResetBone();
        const float a = c.angle * kRad;
        ped->bodyPose.TurnTorsoToward(ped->GetPosition() + CVec3(-std::sin(a), std::cos(a), 0.0f) * 10.0f);
        EXPECT_NEAR(TurnDegrees(), c.turn, 1e-2f) << c.angle;
        // Without a turn the axis has no direction to check.
        if (c.turn != 0.0f) {
            // TurnDegrees drops the sign, so the side is read from the x of the quaternion
            // instead.
            EXPECT_EQ(frame[0] > 0.0f, c.angle > 0.0f) << "about X, the side of the point";
        }
    }
}

TEST_F(PedAimPoseTest, LeanRollAndTwistStayWithinTheirLimits)
{
    CPedAimPose& pose = ped->bodyPose;
    const struct {
        int32_t moveState;
        int32_t pedState;
        // In radians, so 1.0 is 57.3 degrees and lies beyond the limits of 45 for roll and 30 for
        // twist. For a ped in PED_DIE lean and roll come back uncut, but the twist is still held
        // to 30.
        float lean, roll, twist;
        float leanAfter, rollAfter, twistAfter;   // degrees
    } cases[] = {
        {1, PED_IDLE, 1.0f, 1.0f, -1.0f, 3.0f, 45.0f, -30.0f},         // lean within 30 x 0.1
        {4, PED_IDLE, -1.0f, -1.0f, 0.005f, -2.975f, -45.0f, 0.0f},    // -35 x 0.085 while walking
        {1, PED_IDLE, 0.005f, 0.005f, 0.2f, 0.0f, 0.0f, 0.2f / kRad},  // small values count as none
        {1, PED_DIE, 1.0f, 1.0f, 1.0f, 1.0f / kRad, 1.0f / kRad, 30.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lean);
        ped->currentMoveState = c.moveState;
        ped->pedState = c.pedState;
        pose.lean = c.lean;
        pose.roll = c.roll;
        pose.twist = c.twist;
        pose.leanScale = 0.0f;
        // ApplyLean uses up the lean request and must leave the aiming bit standing.
        pose.state = CPedAimPose::STATE_LEAN | CPedAimPose::STATE_AIMING;
        pose.ApplyLean();
        EXPECT_NEAR(pose.lean / kRad, c.leanAfter, 1e-3f);
        EXPECT_NEAR(pose.roll / kRad, c.rollAfter, 1e-3f);
        EXPECT_NEAR(pose.twist / kRad, c.twistAfter, 1e-3f);
        EXPECT_EQ(pose.state, static_cast<uint32_t>(CPedAimPose::STATE_AIMING));
    }
    ped->pedState = PED_IDLE;
}

TEST_F(PedAimPoseTest, TurnedBonesMarkThePoseAdjustedForTheFrame)
{
    CPedAimPose& pose = ped->bodyPose;
    struct Case {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so the ped and the bone
        // arrive as arguments.
        void (*act)(CPedEntity*, CAnimBoneSlot*);
        bool posed;
    };
    const Case cases[] = {
        {"aim", [](CPedEntity* p, CAnimBoneSlot*) { p->bodyPose.SetAim(false, 20.0f * kRad, 0.0f, 1.0f); }, true},
        {"torso angles",
         [](CPedEntity* p, CAnimBoneSlot* bone) { p->bodyPose.SetTorsoAngles(bone, 0.1f, 0.2f, false); }, true},
        {"torso turn 100 degrees",
         [](CPedEntity* p, CAnimBoneSlot*) {
             p->bodyPose.TurnTorsoToward(p->GetPosition() + Ahead(100.0f));
         },
         true},
        {"torso turn 30 degrees: nothing turns",
         [](CPedEntity* p, CAnimBoneSlot*) {
             p->bodyPose.TurnTorsoToward(p->GetPosition() + Ahead(30.0f));
         },
         false},
        {"lean",
         [](CPedEntity* p, CAnimBoneSlot*) {
             p->bodyPose.lean = 0.2f;
             p->bodyPose.ApplyLean();
         },
         true},
        {"roll",
         [](CPedEntity* p, CAnimBoneSlot*) {
             p->bodyPose.roll = 0.2f;
             p->bodyPose.ApplyLean();
         },
         true},
        {"no lean and no roll",
         [](CPedEntity* p, CAnimBoneSlot*) { p->bodyPose.ApplyLean(); }, false},
    };
    for (const Case& c : cases) {
        ResetBone();
        // The lean and roll rows leave their values in the pose, and the last row would otherwise
        // lean with them.
        pose.lean = pose.roll = pose.twist = 0.0f;
        // The flag stays set once raised, so it is cleared per row; otherwise one posed row would
        // hide a later row that fails to raise it.
        ped->SetPedFlag(PED_FLAG_POSE_ADJUSTED, false);
        ped->SetPedFlag(PED_FLAG_LANDED_IN_WATER, false);
        c.act(ped, &upper);
        EXPECT_EQ(ped->HasPedFlag(PED_FLAG_POSE_ADJUSTED), c.posed) << c.name;
        EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_LANDED_IN_WATER)) << c.name << ": a falling ped's water landing is its own";
    }
    pose.lean = pose.roll = 0.0f;
}

} // namespace
