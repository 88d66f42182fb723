#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPedEntity;

// INTERIM: the per-ped body pose record: slope pitch, pitch limit factor, body roll, body lean and pose flags; its
// per-step work comes with the aim pose's own Part.
class CPedAimPose {
public:
    float slopePitch = 0.0f;
    float pitchLimitFactor = 0.0f;
    float bodyRoll = 0.0f;
    float bodyLean = 0.0f;
    uint32_t poseFlags = 0;
    CPedEntity* owner;

    explicit CPedAimPose(CPedEntity* ped) : owner(ped) {}
    // INTERIM: poses the skeleton from the slope pitch, roll and lean; nothing is posed yet.
    void ApplyToSkeleton() {}
    // INTERIM: the torso aim at a world point, at an absolute yaw and pitch, and the partial torso turn toward a
    // point outside the aim range; the bones are not turned yet, the aims are counted and always within limits.
    int32_t aimCalls = 0;
    bool AimAt(const CVec3&, float)
    {
        ++aimCalls;
        return true;
    }
    bool SetAim(bool, float, float, float)
    {
        ++aimCalls;
        return true;
    }
    void TurnTorsoToward(const CVec3&) {}
    // INTERIM: the torso bend (side, forward) kept as set; no bones are bent yet.
    float torsoSide = 0.0f;
    float torsoForward = 0.0f;
    void SetTorsoAngles(float side, float forward, bool)
    {
        torsoSide = side;
        torsoForward = forward;
    }
};
