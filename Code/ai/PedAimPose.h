#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPedEntity;
struct CAnimBoneSlot;

// The ped's aim and lean pose: the torso yaw and pitch it aims with and the lean, roll and twist of its body, moved
// toward their targets within fixed limits and written into the bones of its skinned clump.
class CPedAimPose {
public:
    enum : uint32_t {
        STATE_ON_TARGET = 0x1,
        STATE_AIMING = 0x2,
        STATE_AIM_MASK = 0x3,
        STATE_LEAN = 0x8,   // cleared after each lean application
    };

    CPedEntity* ped;
    float aimYaw = 0.0f;      // radians, relative to the ped's heading, within +-50 degrees
    float aimPitch = 0.0f;    // radians, within -55..60 degrees
    float lean = 0.0f;        // radians, forward lean of the body
    float leanScale = 0.0f;   // smoothed limit factor of the lean
    float roll = 0.0f;        // radians, sideways tilt within +-45 degrees
    float twist = 0.0f;       // radians, within +-30 degrees
    uint32_t state = 0;

    explicit CPedAimPose(CPedEntity* owner) : ped(owner) {}

    // Aims at a world point from the aiming origin of the ped's weapon; false when the aim was clamped.
    bool AimAt(const CVec3& target, float speed);
    // Moves the aim toward an absolute yaw and a pitch: blends with a speed of 0 to 1, steps 3 degrees of yaw and 5
    // of pitch with a negative speed. False when a limit clamped it. Turns the upper body (mirrored pitch axis on
    // request).
    bool SetAim(bool mirror, float yaw, float pitch, float speed);
    // Rotates the bone by the first angle about X (before the bone's own turn with the flag, else replacing it) and
    // by the second about Z.
    void SetTorsoAngles(CAnimBoneSlot* frame, float aboutX, float aboutZ, bool combine);
    // Turns both torso bones part of the way toward a point more than 45 degrees left or 60 degrees right.
    void TurnTorsoToward(const CVec3& point);
    // The lean, roll and twist written into the skeleton, or the whole body tilted while the ped dies.
    void ApplyLean();

    // The torso turn in degrees for a point at the angle (radians) from the ped's heading.
    static float TorsoTurnDegrees(float angle);

private:
    void ApplyAim(bool mirror);
};
