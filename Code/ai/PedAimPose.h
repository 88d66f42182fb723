#pragma once
#include <cstdint>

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
};
