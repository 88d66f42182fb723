#pragma once
#include <cstdint>

#include "Code/vehicles/VehicleEntity.h"
#include "Code/vehicles/VehiclePhysicsState.h"

struct CFxInstance;

// INTERIM: the automobile class: a vehicle of physics class 0 and its model, with no driving of its own yet, and what
// the shared vehicle records and rules call of it, on the vehicle record.
class CCarEntity : public CVehicleEntity {
public:
    CCarEntity(int32_t model, uint8_t creationSource, uint8_t flag, int32_t kind = 0);
    // The car's control step: driver control, sleep, wheels, axles, water, fire, rumble and the residual motion.
    void ControlStep() override;
    // INTERIM: the random damage of a new traffic car; the calls are counted, nothing is damaged yet.
    inline static int32_t randomDamageCalls = 0;
    void DamageRandomly(bool) { ++randomDamageCalls; }
    // INTERIM: settling the car's wheels on the ground; the car keeps the height it was given.
    void SettleOnGround() {}

    // INTERIM: the car's nitro: a positive count sets handling flag 19 and the charges, a negative one clears both,
    // 0 (the per-step update) changes nothing yet.
    static void SetNitroCharges(CVehicleEntity* car, int32_t count)
    {
        if (count > 0) {
            car->handlingFlags |= 1u << 19;
            car->nitroCharges = static_cast<int8_t>(count);
        } else if (count < 0) {
            car->handlingFlags &= ~(1u << 19);
            car->nitroCharges = 0;
        }
    }
    // INTERIM: the reset of the car's suspension state: the wheels back at rest and the vertical speed set.
    static void ResetSuspension(CVehicleEntity* car, float verticalSpeed)
    {
        CVehiclePhysicsState& state = CVehiclePhysicsState::Get(car);
        for (float& c : state.wheelCompression)
            c = 1.0f;
        car->moveSpeed.z = verticalSpeed;
    }
    // INTERIM: the car's door queries, by door index (0-5) and by door id (8-11 give doors 3, 5, 2, 4; 18 is
    // passable and missing), from its damage state and hinge records.
    static int32_t DoorIndexOfId(int32_t id)
    {
        switch (id) {
        case 8: return 3;
        case 9: return 5;
        case 10: return 2;
        case 11: return 4;
        default: return -1;
        }
    }
    bool IsDoorMissing(int32_t door) override { return damage.DoorState(door) == CVehicleDamageState::kDoorMissing; }
    bool IsDoorShut(int32_t door) override { return door >= 0 && door < 6 && doors[door].IsClosed(); }
    bool IsDoorFullyOpen(int32_t door) override
    {
        return IsDoorMissing(door) || (door >= 0 && door < 6 && doors[door].IsFullyOpen());
    }
    bool IsDoorPassable(int32_t door) override { return IsDoorShut(door) || IsDoorMissing(door); }
    float DoorOpenAmount(int32_t door) override { return door >= 0 && door < 6 ? doors[door].OpenRatio() : 0.0f; }
    void SetDoorOpening(int32_t door, float amount, bool) override
    {
        if (door >= 0 && door < 6 && !IsDoorMissing(door))
            doors[door].Open(amount);
    }
    bool IsDoorMissingById(int32_t id) override { return id == 18 || IsDoorMissing(DoorIndexOfId(id)); }
    bool IsDoorShutById(int32_t id) override { return IsDoorShut(DoorIndexOfId(id)); }
    bool IsDoorFullyOpenById(int32_t id) override { return IsDoorFullyOpen(DoorIndexOfId(id)); }
    bool IsDoorPassableById(int32_t id) override { return id == 18 || IsDoorPassable(DoorIndexOfId(id)); }
    float DoorOpenAmountById(int32_t id) override { return DoorOpenAmount(DoorIndexOfId(id)); }

    // INTERIM: the car's six door-hinge records and four loose-panel slots, kept on the vehicle record.
    static CVehicleDoor* Doors(CVehicleEntity* car) { return car->doors; }
    static CVehicleLoosePanel* LoosePanels(CVehicleEntity* car) { return car->loosePanels; }
    // INTERIM: the car's component-damage switch: on unless the vehicle record's byte clears it.
    static bool ComponentDamageOn(const CVehicleEntity* car) { return car->componentDamageOn != 0; }
    // INTERIM: the car's visual updates after damage (damaged, loose or detached parts): nothing is shown yet; the
    // updates are counted with the last index.
    inline static int32_t doorUpdates = 0, panelUpdates = 0, lastDoorUpdated = -1, lastPanelUpdated = -1;
    inline static bool lastPanelHadLight = false;
    static void UpdateDoorAppearance(CVehicleEntity*, int32_t door)
    {
        ++doorUpdates;
        lastDoorUpdated = door;
    }
    static void UpdatePanelAppearance(CVehicleEntity*, int32_t panel, bool withLight)
    {
        ++panelUpdates;
        lastPanelUpdated = panel;
        lastPanelHadLight = withLight;
    }
    // INTERIM: the movable part's position (0..20000) of the kinds that carry one: the physics record's value.
    static int32_t MovablePartPosition(const CVehicleEntity* car) { return CVehiclePhysicsState::Get(car).mechanism1; }
    // INTERIM: the plane and jet facts the flight model reads: the jet nozzle's angle (radians, none turned), the
    // landing gear (taken as up) and the stall time the plane adds up (counted).
    static float NozzleAngle(const CVehicleEntity*) { return 0.0f; }
    static bool LandingGearFullyUp(const CVehicleEntity*) { return true; }
    inline static float stallTimeAdded = 0.0f;
    static void AddStallTime(CVehicleEntity*, float ms) { stallTimeAdded += ms; }
    // INTERIM: the trailer's pivot value (-1000 frees it to swing); no trailer class yet, so no trailer is free.
    static float TrailerPivot(const CVehicleEntity*) { return 0.0f; }

    // Driver controls (CarDriverControls.cpp). ProcessDriverControl answers 1 when the control step must end at once.
    virtual int32_t ProcessDriverControl(uint32_t* driveControlBits);
    void ProcessPlayerControls(int32_t player) override;
    void CheckAlarmNearPolice();
    bool IsTouchingCarWheel();
    void ApplySoftGroundDrag(uint32_t* driveControlBits);
    void RandomHornOrSpeech() override;

    // ---- Car record fields the driver controls and the control step use; the car record's own layout takes them
    // over when it lands (remove these then).
    uint8_t hornRequest = 0;      // bits 0-1: the car AI wants to honk this step
    uint8_t carFlags = 0x30;
    uint16_t burnout = 0;
    uint16_t partAngle = 0;
    uint16_t prevPartAngle = 0;
    CCollisionContact wheelContacts[4] = {};
    float wheelCompression[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float prevWheelCompression[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float wheelContactTimer[4] = {};
    float gearRevFraction = 0.0f;
    float driveForceFactor = 0.0f;
    uint32_t wheelSkidKind[4] = {};
    uint8_t wheelOnSoftGround[4] = {};
    float wheelRotation[4] = {};
    float wheelHubHeight[4] = {};
    float rotorSpeed = 0.0f;
    float suspensionTravel[4] = {};
    float probeLineLength[4] = {};
    float rideHeightFront = 0.0f;
    float rideHeightRear = 0.0f;
    float nitroTimer = 1.0f;
    CWorldEntity* wheelGroundEntity[4] = {};
    CVec3 wheelGroundOffset[4] = {};
    uint8_t wheelsOnGround = 0;
    uint8_t drivenWheelsOnGround = 0;
    uint8_t prevDrivenWheelsOnGround = 0;
    int32_t wheelState[4] = {};
    CFxInstance* nitroFlameLeft = nullptr;
    CFxInstance* nitroFlameRight = nullptr;
    float turretHeading = 0.0f;
    uint8_t fireKind = 0;
    // The physical entity's buoyancy value (mass x 0.008 x 100 / the handling's floating percentage).
    float buoyancyValue = 0.0f;
    // The vehicle base's drive-wheel slip level, kept by the control step.
    float driveWheelSlip = 0.0f;
    // ---- end of the car record fields.

    // Control step and wheel probe lines (CarControlStep.cpp).
    void BuildWheelProbeLines() override;
    // The car's water step: floating, sinking and the occupants' breath.
    void ProcessWater();
    using CVehicleEntity::ProcessWater;
    // The engine acceleration, traction and steering factor the axles get this step (control step 14 to 17).
    struct DriveLimits {
        float acceleration;
        float traction;
        float steerScale;
    };
    DriveLimits ComputeDriveLimits(float forwardSpeed, uint32_t driveControlBits);
    // The steering of the front and rear axles; -999 where an axle does not steer.
    void AxleSteerAngles(float* front, float* rear) const;

    // ---- Wheels and suspension (their own unit replaces these).
    // INTERIM: the suspension springs and dampers of the four wheels; nothing is pushed yet.
    virtual void ProcessWheels() {}
    // INTERIM: the grip, drive and brake forces of one axle; the last call's inputs are kept, nothing is applied.
    struct AxleCall {
        int32_t a, b, axle;
        float steer, traction, drive, brake;
    };
    AxleCall lastAxleCalls[2] = {};
    int32_t axleCallCount = 0;
    void ProcessAxle(int32_t a, int32_t b, const CVec3*, const CVec3*, int32_t axle, float steerAngle, float traction,
                     float driveForce, float brakeForce)
    {
        lastAxleCalls[axleCallCount++ & 1] = {a, b, axle, steerAngle, traction, driveForce, brakeForce};
    }

    // ---- Impact damage, fire, moving parts, nitro, flight and the cutter (their own units replace these).
    // INTERIM: the fire step with its crash-explosion flag; nothing burns, the last flag is kept.
    int32_t lastFireFlag = -1;
    void ProcessFire(bool explodeNow) { lastFireFlag = explodeNow ? 1 : 0; }
    // INTERIM: the model's movable part, the turret, the tow arm, the hop and the hydraulics; nothing moves.
    bool ProcessMovablePart(float) { return false; }
    void ProcessTurret() {}
    void ProcessTowArm() {}
    void Hop() {}
    void ProcessHydraulics() {}
    // INTERIM: the cheat flight of ordinary cars; nothing flies.
    virtual void ProcessFlight() {}
    using CVehicleEntity::ProcessFlight;
    // INTERIM: the water cannon of the fire engine and the riot truck; nothing is sprayed.
    void ProcessVehicleWaterCannon() {}
    // INTERIM: the cutting vehicle's step; nothing is cut.
    void ProcessCutter() {}
};
static_assert(sizeof(CCarEntity) <= CEntityPools::kVehicleSlotSize);

// INTERIM: the car kinds; each sets its vehicle kind on a car.
class CBigWheelTruckEntity : public CCarEntity {
public:
    CBigWheelTruckEntity(int32_t model, uint8_t source) : CCarEntity(model, source, 1, 1) {}
};
class CQuadBikeEntity : public CCarEntity {
public:
    CQuadBikeEntity(int32_t model, uint8_t source) : CCarEntity(model, source, 1, 2) {}
};
class CHelicopterEntity : public CCarEntity {
public:
    CHelicopterEntity(int32_t model, uint8_t source) : CCarEntity(model, source, 1, 3) {}
};
class CPlaneEntity : public CCarEntity {
public:
    CPlaneEntity(int32_t model, uint8_t source) : CCarEntity(model, source, 1, 4) {}
};
class CTrailerEntity : public CCarEntity {
public:
    CTrailerEntity(int32_t model, uint8_t source) : CCarEntity(model, source, 1, 11) {}
};
