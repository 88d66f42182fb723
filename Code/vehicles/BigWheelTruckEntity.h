#pragma once
#include <cstdint>

#include "Code/vehicles/CarEntity.h"

// The big-wheel truck (vehicle kind 1): its wheels are four collision discs in place of the car's probe lines, so
// they roll over obstacles and onto other vehicles, which they crush. `wheelHubHeight` is each wheel's current
// height in the truck's frame, between its lower and upper limit.
class CBigWheelTruckEntity : public CCarEntity {
public:
    static constexpr uint8_t kDiscSurface = 60;
    static constexpr int32_t kFrontAxlePart = 19;
    static constexpr int32_t kRearAxlePart = 20;
    static constexpr int32_t kTippingBodyPart = 21;   // model 406
    static constexpr int32_t kCrushDamageType = 49;

    float diskContactRatios[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float wheelRadius = 0.0f;
    float upperLimit[4] = {};
    float lowerLimit[4] = {};

    CBigWheelTruckEntity(int32_t model, uint8_t creationSource);

    void ControlStep() override;
    void PrepareDraw() override;
    int32_t CollideWith(CWorldEntity* other, CCollisionContact* contacts) override;
    void ResolveCollisions(bool pass) override;
    bool BuildWheelSpheres(CCollisionShape&) override { return false; }
    bool PunctureTyre(int32_t, bool) override { return false; }
    void BuildWheelProbeLines() override;
    void ClearWheelContacts() override;
    void ProcessWheels() override;

    // Every compression back to 1 and every wheel lowered by 0.1 x radius per time step, within its limits.
    void RelaxWheels();
    // A touching wheel's compression from its height: (upper - height) / (upper - lower).
    float CompressionOfHeight(int32_t wheel) const;
};
static_assert(sizeof(CBigWheelTruckEntity) <= CEntityPools::kVehicleSlotSize);
