#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CVehicleEntity;
struct SgFrame;

// A part on a hinge (door, hatch, bonnet) that swings between its closed and open angles under the body's jolts,
// bounces at its stops and can latch when slammed shut.
class CVehicleDoor {
public:
    float openAngle = 0.0f;
    float closedAngle = 0.0f;
    uint16_t doorFlags = 0;
    uint8_t axis = 0;          // hinge axis in vehicle space: 0 x, 1 y, 2 z
    uint8_t stopState = 0;     // 0 swinging, 1 at the open stop, 2 bounced off the closed stop, 4 latched
    float angle = 0.0f;
    float previousAngle = 0.0f;
    float angularSpeed = 0.0f; // radians per time-step unit

    // doorFlags bits.
    static constexpr uint16_t kLeverMask = 0x000F;   // 0 +x, 1 +y, 2 +z, 3 -x, 4 -y, 5 -z
    static constexpr uint16_t kLatching = 1u << 4;
    static constexpr uint16_t kSoft = 1u << 5;       // weak gravity pull, lively bounce
    static constexpr uint16_t kSpringBack = 1u << 6;
    static constexpr uint16_t kNoStopState = 1u << 7;
    static constexpr uint16_t kSlow = 1u << 8;

    void Open(float ratio);
    float OpenRatio() const { return openAngle == 0.0f ? 0.0f : angle / openAngle; }
    bool IsClosed() const { return angle == closedAngle; }
    bool IsFullyOpen() const;
    // One step; 1 when the part latched shut in it. hingeOffset is the hinge relative to the vehicle's centre in
    // world orientation; the old speeds are the vehicle's before this frame's physics.
    int32_t Process(CVehicleEntity* vehicle, const CVec3& oldMoveSpeed, const CVec3& oldTurnSpeed,
                    const CVec3& hingeOffset);
    // Whether the body's jolt would throw the part open.
    bool ShouldSwingOpen(CVehicleEntity* vehicle, const CVec3& oldMoveSpeed, const CVec3& oldTurnSpeed,
                         const CVec3& hingeOffset) const;
};

// A damaged panel flapping on a spring about its rest position. A slot is free while partId is 0xFFFF.
class CVehicleLoosePanel {
public:
    uint16_t partId = 0xFFFF;
    uint16_t panelAxis = 0;
    float pushFactor = 0.0f;
    float offsets[3] = {};
    float offsetSpeeds[3] = {};

    void Init(int32_t partId, int32_t panelAxis, float pushFactor);
    // One step; stiffness and damping of -1 or below take the axis's defaults.
    void Process(CVehicleEntity* vehicle, SgFrame* partFrame, const CVec3& oldMoveSpeed, const CVec3& oldTurnSpeed,
                 float stiffness, float damping);
};
