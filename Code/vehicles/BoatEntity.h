#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/vehicles/VehicleDoor.h"
#include "Code/vehicles/VehicleEntity.h"

struct CBoatHandling;
class CFxEffectInstance;
struct SgFrame;

// The boat: vehicle kind and physics class 5, also the amphibious plane (model 460), which flies once it moves. It
// runs the vehicle's water model with its own boat handling record, turns its propellers and rudders, leaves a wake
// that the water renderer draws, holds still at anchor, burns out below 250 health, and sinks when wrecked.
//
// Part frames: 1 a spinning part and the part a wreck throws off; 3, 6, 7 rudders; 4 model 484's hatch; 8 and 10 the
// propellers' blades, 9 and 11 their blurred discs.
class CBoatEntity : public CVehicleEntity {
public:
    static constexpr int32_t kPartCount = 12;
    static constexpr int32_t kWakeSize = 32;
    static constexpr float kNoAnchorHeading = -9999.99f;
    static constexpr float kWakeLife = 150.0f;   // time-step units

    // boatFlags bits: 0 and 1 set in water (bit 1 the rudder in the water, kept by the water model), 2 anchored.
    static constexpr uint8_t kFlagInWater = 1u << 0;
    static constexpr uint8_t kFlagRudderInWater = 1u << 1;
    static constexpr uint8_t kFlagAnchored = 1u << 2;

    float propellerSpeed = 0.0f;   // radians per time-step unit
    float propellerAngle = 0.0f;   // in [0, 2 pi]
    uint8_t boatFlags = 0;
    SgFrame* partFrames[kPartCount] = {};
    CVehicleDoor hatch;
    float anchorHeading = kNoAnchorHeading;
    float burnTime = 0.0f;                  // ms
    CWorldEntity* wreckCulprit = nullptr;   // tracked
    CVec3 previousMoveSpeed{0.0f, 0.0f, 0.0f};
    CVec3 previousTurnSpeed{0.0f, 0.0f, 0.0f};
    CFxEffectInstance* propellerFx[2] = {};
    CVec3 waterImpact{0.0f, 0.0f, 0.0f};   // the last buoyancy impulse of the water model
    const CBoatHandling* boatHandling = nullptr;
    uint8_t controllingPlayer = 0;
    uint16_t wakeCount = 0;
    float wakePoints[kWakeSize][2] = {};   // newest first
    float wakeTimes[kWakeSize] = {};
    uint8_t wakeSpeeds[kWakeSize] = {};
    // The physical entity's buoyancy constant: the handling's, lowered while the wreck sinks.
    float buoyancyConstant = 0.0f;
    // The water level the water model last saw under the hull.
    float lastWaterLevel = 0.0f;

    CBoatEntity(int32_t model, uint8_t creationSource);
    ~CBoatEntity() override;

    void SetModel(int32_t index) override;
    void ControlStep() override;
    void PlaceAt(float x, float y, float z) override { PlaceAt(x, y, z, false); }
    void PlaceAt(float x, float y, float z, bool resetRotation);
    void PrepareDraw() override;
    void Draw() override;
    void ProcessPlayerControls(int32_t player) override;
    void PartPosition(int32_t part, CVec3& out) override;
    bool HasPart(int32_t) override { return true; }
    void DriveDoorByAnim(CPedEntity*, int32_t, int32_t, int32_t, float) override {}
    void Wreck(CWorldEntity* culprit, bool quiet) override;

    // Called by the water model while the boat moves on water.
    void AddWakePoint(float x, float y);

    // The boats whose wakes the water renderer draws this frame, filled once per frame; null slots are empty.
    static constexpr int32_t kVisibleWakeSlots = 4;
    inline static CBoatEntity* visibleWakes[kVisibleWakeSlots] = {};
    static void CollectVisibleWakes();

    // The quad drawn inside the hull after the boat: corners in the boat's space, in drawing order. Models without
    // an entry answer 0 quads.
    static int32_t HullQuads(int32_t model, CVec3 corners[2][4]);

private:
    void AgeWake();
    void ProcessPropeller();
    void ProcessCollisionDamage();
    void ProcessFire();
    void HoldAtAnchor();
    void UpdatePropellerEffects();
    void DrawHullQuads();
    void ThrowOffPart();
};
static_assert(sizeof(CBoatEntity) <= CEntityPools::kVehicleSlotSize);
