#pragma once
#include <cstdint>

#include "Code/vehicles/CarEntity.h"

class CFxEffectInstance;

// The car kind with vehicle kind 4: a fixed-wing aircraft with an engine that follows the throttle, propellers,
// control surfaces, a retractable landing gear and part damage that shakes the controls. It keeps the car's wheels
// for ground running; the player flies it with the pad and the AI through the plane drive missions.
class CPlaneEntity : public CCarEntity {
public:
    // The rudder and throttle controls the pad or the AI set.
    float throttleControl = 0.0f;
    float rudderControl = 0.0f;
    // The hover pad's (model 539) lift: its throttle, which stiffens its springs and raises its engine sound.
    float HoverLift() const { return throttleControl; }
    static constexpr float kLowestPower = 0.05f;
    static constexpr float kIdlePower = 0.18f;
    static constexpr float kFullPower = 0.34f;
    static constexpr float kPowerSmoothing = 0.01f;
    static constexpr float kGearSpeed = 0.02f;
    static constexpr float kGearToggleHeight = 30.0f;
    static constexpr float kPartDamageSpeed = 500.0f;
    static constexpr float kWreckSpeed = 5000.0f;
    static constexpr float kReferenceMass = 10000.0f;
    static constexpr int32_t kNozzleModel = 520;
    static constexpr int32_t kHoverPadModel = 539;
    static constexpr int32_t kCollisionDamageType = 49;
    static constexpr int32_t kRemoteModel = 464;
    static constexpr uint16_t kNozzleMax = 5000;
    // Part frames and the model dummies the control surfaces hinge toward.
    static constexpr int32_t kFirstPropellerPart = 12;
    static constexpr int32_t kRudderPart = 16;
    static constexpr int32_t kElevatorPart = 17;
    static constexpr int32_t kAileronPart = 19;
    static constexpr int32_t kFirstGearDoorPart = 21;
    static constexpr int32_t kAileronDummy = 9;
    static constexpr int32_t kElevatorDummy = 10;
    static constexpr int32_t kRudderDummy = 11;
    static constexpr int32_t kWingTipDummy = 12;

    float pitchControl = 0.0f;
    float rollControl = 0.0f;
    // The throttle the AI's flight law flies with.
    float throttleSetting = 1.0f;
    float reservedFloat2 = 0.0f;
    uint32_t pendingFlightSoundMs = 0;
    float groundHeading = 0.0f;
    float flightHeight = 15.0f;
    float wantedHeight = 25.0f;
    float minGroundClearance = 20.0f;
    float wantedHeading = 0.0f;
    float steeringHeading = 0.0f;
    uint32_t reservedWord1 = 0;
    uint32_t takeOffTime = 0;
    float enginePower = 0.0f;
    float propellerAngle = 0.0f;
    // 0 down, 1 up; negative while lowering, the magnitude the retraction.
    float gearPosition = 0.0f;
    uint32_t flightTime = 0;
    CFxEffectInstance** weaponFxArray = nullptr;
    int32_t weaponFxCount = 0;
    // The rate of fire of its guns: 16 normal, the shot interval divided by rate / 16.
    uint8_t fireRate = 16;
    uint32_t reservedWord2 = 0;
    uint64_t reservedWide = 0;
    CFxEffectInstance* jetThrustFx[4] = {};
    CFxEffectInstance* damageSmokeFx = nullptr;
    int32_t damageSmokeTime = 0;
    uint8_t trailOn = 0;
    // The swivelling nozzles (0..5000) of model 520 and their value of the previous step.
    uint16_t nozzle = 0;
    uint16_t previousNozzle = 0;
    // The keyboard's nozzle direction (+1 or -1), reversed when the descend key is released.
    int8_t keyboardNozzleDirection = 1;
    // The AI's pitch angle of the previous flight-law step and its roll angle.
    float previousPitchAngle = 0.0f;
    float previousRollAngle = 0.0f;
    // The target the player's model 520 locks on to and when the lock started.
    CWorldEntity* lockTarget = nullptr;   // tracked
    uint32_t lockStartTime = 0;
    // The last line-of-sight test to a found lock target: when it ran and whether the line was clear.
    uint32_t lockSightTime = 0;
    uint8_t lockInSight = 0;
    // The control step: trail, the car's step, the flight sound, the weapons and the damage smoke.
    void ControlStep() override;
    // The flight step: flight time, burning and damaged controls, engine power and the flight model in plane mode.
    void ProcessFlight() override;
    using CCarEntity::ProcessFlight;

    CPlaneEntity(int32_t model, uint8_t creationSource);
    ~CPlaneEntity() override;

    void ProcessPlayerControls(int32_t player) override;
    void Draw() override;
    // Drawing: wheels, propellers and the control surfaces turned by the controls.
    void PrepareDraw() override;
    void Wreck(CWorldEntity* culprit, bool explosionFlag) override;
    bool BuildWheelSpheres(CCollisionShape&) override { return false; }
    bool PunctureTyre(int32_t, bool) override { return false; }
    void Repair() override;
    void ShowPartDamage() override;
    void ApplyImpactDamage(int32_t piece, CWorldEntity* other, const CVec3& point, const CVec3& normal,
                           int32_t weaponType, float impulse) override;

    // Completes the gear's travel: down (wheels shown, car drag) or up (wheels hidden, the flying handling's drag).
    void SetGearDown();
    void SetGearUp();
    // Counts the plane as long airborne for the AI's take-off rule.
    void MarkAirborne();
    // The landing-gear step of the player's controls: the automatic toggle by the height above the ground or the
    // toggle button, then the gear's travel.
    void UpdateLandingGear(bool buttonReleased, bool accelerating);
    // Whether the gear may toggle now: no wheel touches, a flying handling that retracts and not model 464.
    bool MayToggleGear() const;
    // The component a hit near `component` damages: the tail (16) picks among 16, 17 and 18 that exist.
    int32_t ChooseDamagedComponent(int32_t component) const;
    // Whether the model has the component's frame; tests may replace it.
    inline static bool (*hasComponentFrame)(const CPlaneEntity* plane, int32_t component) = nullptr;
    bool HasComponent(int32_t component) const;
    // The nearest existing component frame 12..24 to a point (within 1000), -1 when none.
    int32_t NearestComponent(const CVec3& point) const;

    // One smoke puff from a damaged component's frame, spread at random by up to `spread` and living as long.
    void EmitPartSmoke(int32_t component, float spread);
    // The hinge axis of a control surface: from its frame toward the model's dummy, or the fallback without one.
    CVec3 HingeAxis(int32_t part, int32_t dummy, const CVec3& fallback) const;
    bool IsRemoteControlModel() const { return m_modelIndex == kRemoteModel; }
    bool IsSunk() const { return HasVehicleFlag(kFlagUnderWater); }
};
static_assert(sizeof(CPlaneEntity) <= CEntityPools::kVehicleSlotSize);
