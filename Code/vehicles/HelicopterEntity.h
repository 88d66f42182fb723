#pragma once
#include <cstdint>

#include "Code/vehicles/CarEntity.h"

class CFxEffectInstance;

// The car kind with vehicle kind 3: a main and a tail rotor instead of driven wheels, flown by the player's pad or by
// the AI's flying drive missions. It may carry a search light that trails a target, shoot at a hunted player and let
// police officers down on up to four ropes.
class CHelicopterEntity : public CCarEntity {
public:
    // heliFlags bits.
    static constexpr uint8_t kSearchLightOnTarget = 1u << 1;
    // Set by the AI's flight law while its forward probe finds an obstacle.
    static constexpr uint8_t kObstacleAhead = 1u << 2;

    static constexpr int32_t kRopeSlots = 4;
    static constexpr int32_t kTrailSamples = 6;
    // Rope slot points (x, y; z is -0.5) and the outward push a rope gets when it is let go.
    static constexpr float kRopeX[kRopeSlots] = {-1.2f, 1.2f, -1.2f, 1.2f};
    static constexpr float kRopeY[kRopeSlots] = {-1.0f, -1.0f, 1.0f, 1.0f};
    static constexpr float kRopeReleaseX[kRopeSlots] = {-0.06f, 0.06f, -0.06f, 0.06f};
    static constexpr float kRopeReleaseY[kRopeSlots] = {-0.05f, -0.05f, 0.05f, 0.05f};
    // The rope frames and the model that abseils from them.
    static constexpr uint8_t kRopeFrames = 170;
    static constexpr int32_t kAbseilerModel = 285;
    static constexpr int32_t kAbseilerPoliceKind = 3;   // the police kind of that model
    // Where the pilot sits and the gun and light hang, in the helicopter's frame.
    static constexpr float kRotorFullSpeed = 0.22f;
    static constexpr float kRotorFlightSpeed = 0.15f;

    uint8_t heliFlags = 0;
    float yawControl = 0.0f;
    float pitchControl = 0.0f;
    float rollControl = 0.0f;
    float throttleControl = 0.0f;
    float reservedFloat = 0.0f;
    float mainRotorAngle = 0.0f;
    float tailRotorAngle = 0.0f;
    float flightHeight = 10.0f;
    float wantedHeight = 10.0f;
    float minGroundClearance = 10.0f;
    float wantedHeading = 0.0f;
    uint8_t reservedByte = 0;
    uint8_t ropeDescentsLeft = kRopeSlots;
    uint8_t ropeTimers[kRopeSlots] = {};
    float lightTrailX[kTrailSamples] = {};
    float lightTrailY[kTrailSamples] = {};
    uint32_t lightTrailTime = 0;
    CVec3 lightPoint{0.0f, 0.0f, 0.0f};
    float lightIntensity = 0.0f;
    uint32_t lastLostSightTime = 0;
    uint32_t reservedTime = 0;
    // Created by the vehicle weapons with one entry per muzzle flash of the model; owned here.
    CFxEffectInstance** weaponFxArray = nullptr;
    int32_t weaponFxCount = 0;
    // The rate of fire of its gun: 16 normal, the shot interval divided by rate / 16.
    uint8_t fireRate = 16;
    uint8_t searchLightOn = 0;
    float crashYawRate = 0.0f;
    // The wheel-1 angle at the last blade slap and the pilot-hit float (read outside this class).
    float bladeSlapAngle = 0.0f;
    float pilotHit = 0.0f;
    // The wheel heights the wheel frames are drawn at.
    float wheelHeight[4] = {};

    CHelicopterEntity(int32_t model, uint8_t creationSource);
    ~CHelicopterEntity() override;

    void ControlStep() override;
    void PrepareDraw() override;
    void Draw() override;
    void ProcessPlayerControls(int32_t player) override;
    void Wreck(CWorldEntity* culprit, bool explosionFlag) override;
    bool BuildWheelSpheres(CCollisionShape&) override { return false; }
    bool PunctureTyre(int32_t, bool) override { return false; }
    void Repair() override;
    void ShowPartDamage() override;
    // The helicopter's flight step (the car's flight slot): rotor speed, flight model, rotor strikes, downwash and
    // blade slap.
    void ProcessFlight() override;
    using CCarEntity::ProcessFlight;

    // True when a police officer started down a rope this frame.
    bool TryDropAbseiler();

    // The control step's work after the car's own step: the engine's exhaust, the search light, its target, the
    // gun, the ropes and the sightings.
    void ProcessSearchLightAndGun();
    // The rotor speed's change for one step: spin-up while driven, wind-down otherwise.
    void UpdateRotorSpeed();
    // The rotor-strike factor of the model (0.5, 0.8, 0.9, else 1).
    float RotorStrikeFactor() const;
    bool IsRemoteControlModel() const { return m_modelIndex == 465 || m_modelIndex == 501; }
    bool IsAmphibious() const { return m_modelIndex == 417 || m_modelIndex == 447; }
    bool IsInWater() const;
    bool IsWrecked() const;
    // The helicopter's matrix applied to a point of its frame.
    CVec3 LocalToWorld(float x, float y, float z);

    // The main and tail rotor frames (and their second frames).
    static constexpr int32_t kMainRotorPart = 12;
    static constexpr int32_t kMainRotor2Part = 13;
    static constexpr int32_t kTailRotorPart = 14;
    static constexpr int32_t kTailRotor2Part = 15;

private:
    // Control steps 5-9: the light's target, aim, trail and intensity and the gun; true while hunting.
    bool AimSearchLight();
    // The model's height of a wheel (its frame's z).
    float ModelWheelHeight(int32_t wheel) const;
    // Control step 7: the trail of predicted aim points and the light point that trails them.
    void UpdateLightTrail(const CVec3& aim, const CVec3& predicted);
    // Control step 9: the gun at a hunted target.
    void ShootAtTarget(CWorldEntity* target, const CVec3& aim);
    // Control step 11: the hanging ropes.
    void UpdateRopes();
};
static_assert(sizeof(CHelicopterEntity) <= CEntityPools::kVehicleSlotSize);
