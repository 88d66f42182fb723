#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CWorldEntity;
class CFxEffectInstance;

// Type 1304: a ped in the water. It treads, swims breaststroke or crawl, dives, swims under water and jumps out onto
// a ledge; a player steers it with the pad, other peds swim to a point or after a ped. It drives the swim anims, the
// velocity and buoyancy, the body tilt drawn with the ped, breath, drowning and the water effects. It ends when the
// ped leaves the water, sits in a vehicle, found a ledge, or (a player being steered) reached its point.
class CTaskSimpleSwim : public CTaskSimple {
public:
    enum : uint16_t {
        SWIM_TREAD = 0,
        SWIM_BREASTSTROKE = 1,
        SWIM_CRAWL = 2,
        SWIM_DIVE = 3,
        SWIM_UNDER_WATER = 4,
        SWIM_JUMP_OUT = 5,
    };
    static constexpr int32_t kNoAnim = 191;
    static constexpr int32_t kSwimGroup = 71;
    static constexpr int32_t kAnimTread = 14;       // "Swim_Tread", group 0
    static constexpr int32_t kAnimBreast = 311;     // "Swim_Breast"
    static constexpr int32_t kAnimCrawl = 312;      // "SWIM_crawl"
    static constexpr int32_t kAnimDiveUnder = 313;  // "Swim_Dive_Under"
    static constexpr int32_t kAnimUnder = 314;      // "Swim_Under"
    static constexpr int32_t kAnimGlide = 315;      // "Swim_Glide"
    static constexpr int32_t kAnimJumpOut = 316;    // "Swim_jumpout"
    static constexpr int32_t kAnimClimbJump = 128;  // "CLIMB_jump", group 0
    static constexpr float kMaxPitch = 1.3962635f;  // 80 degrees
    static constexpr float kLowestZ = -69.0f;
    static constexpr float kLeaveWaterTime = 15.0f;

    bool treadReady = false;
    bool blockReady = false;
    uint16_t state = SWIM_TREAD;
    int32_t currentAnim = kNoAnim;
    float speed = -1.0f;   // AI speed request: above 1 allows the crawl
    CVec3 targetPoint{0.0f, 0.0f, 0.0f};
    CPedEntity* targetPed = nullptr;   // tracked
    float pitch = 0.0f;
    float roll = 0.0f;
    float bendSide = 0.0f;
    float bendForward = 0.0f;
    float pitchRate = 0.0f;   // negative: a fresh dive (-1 from a stroke, -2 from treading)
    int32_t lastEffectTime = 0;
    CWorldEntity* ledgeEntity = nullptr;   // tracked
    CVec3 ledgePoint{0.0f, 0.0f, 0.0f};
    float ledgeHeading = 0.0f;
    uint8_t ledgeSurface = 0;
    bool diveSplashed = false;
    float followDistance = 0.0f;
    float outOfWaterTime = 0.0f;   // kept by the ped's water test
    int32_t approachTime = 0;      // ms a player is steered to the target point
    float sprintMultiplier = 0.0f; // the player's swim sprint of this frame
    CFxEffectInstance* ripples = nullptr;

    CTaskSimpleSwim(const CVec3* point, CPedEntity* ped);
    ~CTaskSimpleSwim() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1304; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;

    // The ped's pre-draw while it swims: torso bend, then the matrix rolled and pitched.
    void ApplyBodyTilt(CPedEntity* ped);
    void SteerToTarget(CPedEntity* ped);
    void ProcessPlayerInput(CPedEntity* ped);
    void UpdateAnims(CPedEntity* ped);
    void UpdateVelocity(CPedEntity* ped);
    void UpdateEffects(CPedEntity* ped);
    void DestroyRipples();
    void SetLedgeEntity(CWorldEntity* entity);
    // The player's steer toward a boarding point for the given time.
    void ApproachPoint(const CVec3& point, int32_t ms)
    {
        targetPoint = point;
        approachTime = ms;
    }

private:
    void SetTargetPed(CPedEntity* ped);
    bool LeaveWater(CPedEntity* ped);
    void Drown(CPedEntity* ped);
};
static_assert(sizeof(CTaskSimpleSwim) <= CEntityPools::kTaskSlotSize);
