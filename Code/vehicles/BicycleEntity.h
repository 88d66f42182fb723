#pragma once
#include <cstdint>

#include "Code/vehicles/MotorbikeEntity.h"

struct CAnimBlendAssociation;

// The pedal bicycle: vehicle kind 10 on the motorbike's physics class. The rider's pedal animations drive the crank,
// a sprint pushes it on, a bunny hop lifts it and pedalling sways the chassis. It cannot blow up, burst a tyre,
// catch fire or burn out.
class CBicycleEntity : public CMotorbikeEntity {
public:
    static constexpr int32_t kAnimBunnyHop = 206;
    static constexpr int32_t kAnimCruise = 207;
    static constexpr int32_t kAnimSprint = 208;
    static constexpr float kHopChargeMax = 25.0f;
    static constexpr float kPedalTimerMax = 0.5f;
    // Part ids of the bicycle model beside the motorbike's forks and wheels; 6 is the handlebars.
    static constexpr int32_t kPartChassis = 1;
    static constexpr int32_t kPartChainset = 7;
    static constexpr int32_t kPartPedalRight = 8;
    static constexpr int32_t kPartPedalLeft = 9;

    // Seconds until any bicycle may hop again, shared by all of them.
    inline static float pedalTimer = 0.0f;

    float hopCharge = 0.0f;
    float pedalRate = 0.0f;      // 0 none, 4.9 pedalling, above 5 sprinting
    float pedalWobble = 0.0f;    // radians
    float crankAngle = 0.0f;     // radians
    float pedalAngle[2] = {};    // right and left
    float wheelBase = 0.0f;
    float frontWheelShare = 0.0f;
    uint8_t freewheeling = 0;

    CBicycleEntity(int32_t modelIndex, uint8_t creationSource);

    void ControlStep() override;
    int32_t ProcessDriverControl(uint32_t* stepFlags) override;
    float RoadWheelRollTime() const override { return 1.0f; }
    void ChooseSeatAnims(CPedEntity* ped, int32_t forceDriveAnim) override;
    void PrepareDraw() override;
    // A bicycle is never blown up.
    void Wreck(CWorldEntity*, bool) override {}
    void WreckQuietly(bool, bool, bool, bool) override {}
    bool BuildWheelSpheres(CCollisionShape&) override { return false; }
    bool PunctureTyre(int32_t, bool) override { return false; }
    static float HandlingFactor() { return 0.07f; }
    float WheelWidth(bool) override { return HandlingFactor(); }

    void ProcessBunnyHop();
    // The hop itself, when animation 206 ends with both wheels down.
    void OnHopAnimEnd();
    static void HopAnimEndCallback(CAnimBlendAssociation* association, void* bicycle);

private:
    void PedalPush();
};
static_assert(sizeof(CBicycleEntity) <= CEntityPools::kVehicleSlotSize);
