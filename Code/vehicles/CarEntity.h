#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"

class CFxEffectInstance;
class CObjectEntity;
struct SgFrame;
struct SgMaterial;
struct SgTexture;

// The handling values a car reads, by their place on a handling line.
namespace CarHandling {
inline float TurnMass(const CCarHandling& h) { return h.value2; }
inline float Drag(const CCarHandling& h) { return h.value3; }
inline CVec3 CentreOfMass(const CCarHandling& h) { return CVec3(h.value4, h.value5, h.value6); }
inline float TractionMultiplier(const CCarHandling& h) { return h.value8; }
inline float TractionBias(const CCarHandling& h) { return h.value10; }
inline float BrakeDeceleration(const CCarHandling& h) { return h.value17; }
inline float BrakeBias(const CCarHandling& h) { return h.value18; }
inline float SteeringLock(const CCarHandling& h) { return h.value20; }
inline float SuspensionForceLevel(const CCarHandling& h) { return h.value21to27[0]; }
inline float SuspensionDampingLevel(const CCarHandling& h) { return h.value21to27[1]; }
inline float SuspensionBottoming(const CCarHandling& h) { return h.value21to27[2]; }
inline float SuspensionUpperLimit(const CCarHandling& h) { return h.value21to27[3]; }
inline float SuspensionLowerLimit(const CCarHandling& h) { return h.value21to27[4]; }
inline float SuspensionBias(const CCarHandling& h) { return h.value21to27[5]; }
inline uint8_t DriveType(const CCarHandling& h) { return h.transmission.driveType; }
} // namespace CarHandling

// The hydraulics record kept with each private collision copy (by slot): the probe-line pairs (top, bottom) of the
// normal, raised and resting suspension and the four corner inputs scripts write for status-3 cars. A raised top of
// 100 or more means the record is not computed yet.
struct CHydraulicsRecord {
    float normalTop = 0.0f, normalBottom = 0.0f;
    float raisedTop = 100.0f, raisedBottom = 0.0f;
    float restTop = 0.0f, restBottom = 0.0f;
    float corners[4] = {};
};

// The four-wheeled road vehicle: vehicle kind 0 and physics class 0. It adds its damage state, six hinged parts
// (0 bonnet, 1 boot, 2 front-left, 3 front-right, 4 rear-left, 5 rear-right door), three swinging-panel slots and its
// fire culprit to the vehicle record. Wheels everywhere: 0 front-left, 1 rear-left, 2 front-right, 3 rear-right.
class CCarEntity : public CVehicleEntity {
public:
    static constexpr int32_t kPartCount = 25;

    // carFlags bits.
    static constexpr uint8_t kCarFlagScript0 = 1u << 0;
    static constexpr uint8_t kCarFlagGarage = 1u << 1;
    static constexpr uint8_t kCarFlagKeepNonPlayersWhenSinking = 1u << 2;
    static constexpr uint8_t kCarFlagNoUpsideDownImpactDamage = 1u << 3;
    static constexpr uint8_t kCarFlagShowsImpactDamage = 1u << 4;
    static constexpr uint8_t kCarFlagBit5 = 1u << 5;
    static constexpr uint8_t kCarFlagDriverInputApplied = 1u << 6;
    static constexpr uint8_t kCarFlagRawProbeFractions = 1u << 7;

    // The car unit's colours, its texture-swap record and its fixed model-space points, set at start-up.
    struct TextureSwap {
        CColourRgba colour;
        SgTexture* savedTexture;
    };
    static constexpr CColourRgba kColourRed{255, 0, 0, 255};
    static constexpr CColourRgba kColourYellow{255, 255, 0, 255};
    static constexpr CColourRgba kColourRedTranslucent{255, 0, 0, 100};
    inline static TextureSwap textureSwap{{255, 0, 0, 255}, nullptr};
    // 0: model 443's pivot; 2: model 432's muzzle base (its barrel reaches 4.344 ahead); 5: model 564's gun point.
    static constexpr CVec3 kUnitPoints[6] = {{0.0f, 0.0f, 2.0f},       {0.0f, 1.0f, -0.5f},
                                                {0.0f, -1.394f, 2.296f},  {0.0f, 2.95f, 2.97f},
                                                {0.0f, 4.344f, 0.674f},   {0.0f, 0.5f, 0.2f}};

    // ---- Car entity: record
    CVehicleDamageState damageState;
    CVehicleDoor doors[6];
    // The loose panels that swing on their part frames (part id 0xFFFF: slot free).
    static constexpr int32_t kSwingingPanelCount = 3;
    CVehicleLoosePanel swingingPanels[kSwingingPanelCount];
    CVehicleDoor extraSwingPart;
    SgFrame* partFrames[kPartCount] = {};
    CCollisionContact wheelContacts[4] = {};
    float wheelCompression[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float prevWheelCompression[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float wheelContactTimer[4] = {};
    float gearRevFraction = 0.0f;
    float driveForceFactor = 0.0f;
    uint32_t wheelSkidKind[4] = {};
    uint8_t wheelFlags[4] = {};
    uint8_t wheelOnSoftGround[4] = {};
    float wheelRotation[4] = {};
    float wheelHubHeight[4] = {};
    float wheelSpinRate[4] = {};
    float rotorSpeed = 0.0f;
    uint8_t carFlags = 0;
    uint16_t burnout = 0;
    uint16_t partAngle = 0;
    uint16_t prevPartAngle = 0;
    float suspensionTravel[4] = {};
    float probeLineLength[4] = {};
    float rideHeightFront = 0.0f;
    float rideHeightRear = 0.0f;
    float nitroTimer = 1.0f;
    float scriptHeading = 0.0f;
    CVec3 prevMoveSpeed{0.0f, 0.0f, 0.0f};
    CVec3 prevTurnSpeed{0.0f, 0.0f, 0.0f};
    float randomVariation[6] = {};
    float burnTimer = 0.0f;
    // The length of the buoyancy impulse of the last water step.
    float buoyancyLength = 0.0f;
    CWorldEntity* wheelGroundEntity[4] = {};   // tracked
    CVec3 wheelGroundOffset[4] = {};
    // The entity blamed when the fire wrecks the car (tracked).
    CWorldEntity* fireCulprit = nullptr;
    float turretHeading = 0.0f;
    float turretPitch = 0.05f;
    float specialPartAngle = 0.0f;
    float forcedHeading = -1.0f;
    uint8_t wheelsOnGround = 0;
    uint8_t drivenWheelsOnGround = 0;
    uint8_t prevDrivenWheelsOnGround = 0;
    int32_t wheelState[4] = {};
    CFxEffectInstance* nitroFlameLeft = nullptr;
    CFxEffectInstance* nitroFlameRight = nullptr;
    uint8_t cutterSprayFrames = 0;
    uint8_t fireKind = 0;
    float rotorDustLevel = 0.0f;
    // The flying kinds' two flight parameters, set by the script's flight targets.
    float flightParams[2] = {};
    // Model 432's road-wheel line compressions (lines 4..11).
    float roadWheelCompression[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

    // ---- Car entity: construction, frames, doors, saving, script entry points
    CCarEntity(int32_t modelIndex, uint8_t creationSource, bool buildProbeLines);
    ~CCarEntity() override;

    void SetModel(int32_t index) override;
    void PartPosition(int32_t partId, CVec3& out) override;
    bool HasPart(int32_t partId) override;
    void SetDoorOpening(CPedEntity* ped, int32_t partId, int32_t door, bool withSound, float fraction) override;
    float DoorOpenAmount(int32_t door) override;
    bool IsDoorPassable(int32_t door) override;
    bool IsDoorFullyOpen(int32_t door) override;
    bool IsDoorShut(int32_t door) override;
    bool IsDoorMissing(int32_t door) override;
    bool HasBothExtras() override;
    bool HasWheels() override { return true; }
    void SaveRecord() override;
    void LoadRecord() override;

    void SetFlightTarget(float x, float y, float z, float a, float b);
    void SetFlightTargetMode22(float x, float y, float z, float a, float b);
    void SetForcedHeading(float value) { forcedHeading = value; }
    void ClearForcedHeading() { forcedHeading = -1.0f; }
    void SetFlagBit0(bool on);

    // The damage state's packed 24-byte layout.
    static constexpr int32_t kDamageRecordSize = 24;
    static void PackDamageState(const CVehicleDamageState& state, uint8_t* out);
    static void UnpackDamageState(const uint8_t* in, CVehicleDamageState& state);

    // ---- Car wheels and suspension
    int32_t CollideWith(CWorldEntity* other, CCollisionContact* contacts) override;
    void ResolveCollisions(bool applySpeed) override;
    void ClearWheelContacts() override;
    bool IsWheelOnGround(int32_t wheel) const override { return wheelContactTimer[wheel & 3] > 0.0f; }
    bool IsFareLightOn() const override { return (m_modelIndex == 420 || m_modelIndex == 438) && (carFlags & 1u); }
    CWheelLines WheelLineArrays() override
    {
        return CWheelLines{wheelCompression, wheelContacts, wheelGroundEntity, wheelGroundOffset};
    }
    void ProcessAxle(int32_t a, int32_t b, const CVec3* groundSpeeds, const CVec3* contactOffsets, int32_t axle,
                     float steerAngle, float traction, float driveForce, float brakeForce);
    virtual void ProcessWheels();
    void UpdateWheelsForDraw() override;
    virtual void WheelsInWater();
    float WheelWidth(bool rear) override;
    bool BuildWheelSpheres(CCollisionShape& shape) override;
    void PlaceAt(float x, float y, float z) override { PlaceAt(x, y, z, false); }
    void PlaceAt(float x, float y, float z, bool resetOrientation);
    float RideHeight() override { return rideHeightFront; }
    int32_t WheelsOnGround() override { return wheelsOnGround; }
    float RollDegrees();
    float PitchRadians();
    // Whether the axle (1 front, 0 rear) is driven by the handling's drive type.
    bool IsAxleDriven(int32_t axle) const;

    // ---- Car control step and wheel probe lines
    // The car's control step: driver control, sleep, wheels, axles, water, fire, rumble and the residual motion.
    void ControlStep() override;

private:
    // Step 15 of construction: compressions 1, everything else of the wheels zero.
    void ClearWheelState();
    // One spring and damper pass over four compressions with their contact offsets and ground normals.
    void SpringPass(const float* compression, const CVec3* contactOffsets, const CVec3* normals);

public:
    // ---- Impact damage, visible damage and fire (CarDamage.cpp)
    void ApplyImpactDamage(int32_t piece, CWorldEntity* other, const CVec3& point, const CVec3& normal,
                           int32_t weaponType, float impulse) override;
    void EmitImpactDebris(float amount, const CVec3& point, int32_t weaponType);
    // Visible update of a panel (plain form: panels 5 to 7; lit form: panels 0 to 4) or a door after its state
    // changed; quiet bit 0 keeps the part from being detached as an object.
    void ShowPanelDamage(int32_t panel, uint32_t quiet);
    void ShowLitPanelDamage(int32_t panel, uint32_t quiet);
    void ShowDoorDamage(int32_t door, uint32_t quiet);
    // Turns a part into a separate physics object (kinds: 0 plain panel, 1 wheel, 2 side door, 3 bonnet, 4 boot,
    // 5 lit panel); null when none is made.
    CObjectEntity* DetachPart(int32_t partId, int32_t kind);
    void DamageRandomly(bool heavy);
    void DamageForRoadBlock(bool removeSome);
    void ProcessFire(bool explodeNow);
    // Whether the model marks the part as having a damaged version.
    bool IsPartDamageable(int32_t partId) const;

    // ---- Wreck, repair, part damage and towing (CarWreck.cpp)
    void Wreck(CWorldEntity* culprit, bool explosionFlag) override;
    void WreckQuietly(bool noShake, bool keepParts, bool quiet, bool explosionFlag) override;
    // The end of a flying vehicle's wreck: no health, the shake, the occupants told, fire, the tally and the blast
    // (kind 12 for the remote-controlled models, else 7).
    void BlowUpAircraft(CWorldEntity* culprit, bool remoteModel);
    void Repair() override;
    bool PunctureTyre(int32_t wheel, bool jolt) override;
    void ShowPartDamage() override;
    void ForgetEntity(CWorldEntity* entity) override;
    bool TowHookPosition(CVec3& out, bool want) override;
    bool TowCouplingPosition(CVec3& out, bool want, CVehicleEntity* towedVehicle) override;
    bool AttachToTower(CVehicleEntity* towingVehicle, bool placeNow) override;
    bool DetachFromTower(bool) override;
    void SettleOnGround();
    void FixTyre(int32_t wheel);
    void FixDoor(int32_t partId, int32_t door);
    void PopDoor(int32_t partId, int32_t door, bool makeLoose);
    void FixPanel(int32_t partId, int32_t panel);
    void PopPanel(int32_t partId, int32_t panel, bool makeLoose);
    void OpenBootFully();
    void ShutAllDoors();
    // The boot (door 1), when shut or damaged shut, is put back at its closed angle.
    void ResetDoorOneAngle();

    // Door ids 8-11 give doors 3, 5, 2, 4; -1 for other ids.
    static int32_t DoorIndexOfId(int32_t id) { return CVehicleDamageState::DoorIndexOfId(id); }
    // The door queries by door id (8..11); other ids answer 0, but id 18 counts as shut-or-missing and missing.
    bool IsDoorMissingById(int32_t id) override;
    bool IsDoorShutById(int32_t id) override;
    bool IsDoorFullyOpenById(int32_t id) override;
    bool IsDoorPassableById(int32_t id) override;
    float DoorOpenAmountById(int32_t id) override;

    // The component-damage switch: a car's car flag bit 4 (visible damage allowed); a vehicle without the car's
    // switch always takes component damage.
    static bool ComponentDamageOn(const CVehicleEntity* vehicle)
    {
        if (const CCarEntity* car = dynamic_cast<const CCarEntity*>(vehicle))
            return (car->carFlags & kCarFlagShowsImpactDamage) != 0;
        return true;
    }
    // The visual update after the damage record changed a door or a panel (the lit form for panels 0 to 4); nothing
    // for a vehicle that is not a car.
    static void UpdateDoorAppearance(CVehicleEntity* vehicle, int32_t door);
    static void UpdatePanelAppearance(CVehicleEntity* vehicle, int32_t panel, bool withLight);
    // The movable part's or tow arm's position (`partAngle`) of a car; 0 for other vehicles.
    static int32_t MovablePartPosition(const CVehicleEntity* vehicle)
    {
        const CCarEntity* car = dynamic_cast<const CCarEntity*>(vehicle);
        return car ? car->partAngle : 0;
    }
    // A trailer's leg extension (-1000 for the legless dollies, which swing free on the tow link); 0 for others.
    static float TrailerPivot(const CVehicleEntity* vehicle);
    // Gives the shape's collision data an array of `count` lines (or discs) of its own, unless it already owns one of
    // that kind and size; false when there is no data or no memory.
    static bool TakeOwnedLines(CCollisionShape& shape, int32_t count, bool discs);

    // Driver controls (CarDriverControls.cpp). ProcessDriverControl answers 1 when the control step must end at once.
    virtual int32_t ProcessDriverControl(uint32_t* driveControlBits);
    void ProcessPlayerControls(int32_t player) override;
    void CheckAlarmNearPolice();
    bool IsTouchingCarWheel();
    void ApplySoftGroundDrag(uint32_t* driveControlBits);
    void RandomHornOrSpeech() override;

    // The car AI's horn request (bits 0-1), cleared at the start of every driver control.
    uint8_t hornRequest = 0;
    // The physical entity's buoyancy value (mass x 0.008 x 100 / the handling's floating percentage).
    float buoyancyValue = 0.0f;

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

    // ---- Moving parts, hydraulics, nitro, turret, tow arm and the cheat flight (CarMovingParts.cpp)
    static constexpr int32_t kMovablePartRange = 2500;
    static constexpr int32_t kTowArmRange = 20000;
    static constexpr int32_t kTowArmTowingMinimum = 10000;
    // Moves the model's part from the driver's pad (fraction < 0) or to the fraction of its range (scripts); true
    // when the private collision copy was moved.
    bool ProcessMovablePart(float fraction);
    // The speed a point (relative to the car's position) riding on the moving part gets from the part's motion.
    CVec3 MovingPartPointSpeed(const CVec3& point) const override;
    // The part's current angle or lift and the rate per unit of `partAngle` (both 0 without a part or at rest).
    void MovablePartRate(float* amount, float* rate) const;
    void ProcessHydraulics();
    // The hydraulics record of a collision copy slot (0..3); claiming a copy resets it.
    static CHydraulicsRecord& HydraulicsRecord(int32_t slot);
    static void ResetHydraulicsRecord(int32_t slot);
    void Hop();
    // charges > 0 fits nitro with that many charges, < 0 removes it, 0 runs the per-step update.
    void ProcessNitro(int32_t charges);
    // Fitting (charges > 0) or removing (< 0) nitro on a vehicle of the car class: the car's nitro step, or only the
    // fit and the charges of a vehicle record without the car's timer and flames.
    static void FitNitro(CVehicleEntity* vehicle, int32_t charges);
    void ProcessTurret();
    void ProcessTowArm();
    // The flight a cheat gives ordinary cars.
    virtual void ProcessFlight();
    using CVehicleEntity::ProcessFlight;
    // ---- Special effects (CarEffects.cpp)
    // The nitro flames at the exhaust (and the mirrored one of twin exhausts) at a strength.
    void UpdateNitroFlames(float strength);
    // The dust or spray a rotor throws up under a hovering flying kind.
    void UpdateRotorDust(float strength, float heightScale);
    // Model 532's cutter: mows plants and peds in the strip ahead and sprays what it cut.
    void ProcessCutter();
    // A dead ped under the wheels of the cars and bikes around it; the list form visits one sector list once per
    // scan mark.
    static void CheckRunOver(CPedEntity* ped);
    static void CheckRunOverInList(CPedEntity* ped, CEntityDListNode* list, uint16_t mark);
    CFxEffectInstance* rotorDustEffect = nullptr;
    // Set while a cutter works.
    inline static bool cutterWorking = false;

    // ---- Draw preparation and drawing (CarDraw.cpp)
    void PrepareDraw() override;
    void Draw() override;
    // Poses one wheel frame; flags bit 0 no suspension tilt, bit 1 no steering, bit 2 no flat turn and bit 3 no spray
    // while hovering.
    void PlaceWheel(int32_t partId, int32_t flags);
    // Swings a door, the bonnet or the boot and knocks it open, shut or off.
    void ProcessHingedPart(int32_t partId, int32_t door);
    // Tears the open bonnet off (a ped thrown over the car or struck by it): the loose bonnet, with its torn-off
    // sound, or null when none came off.
    CObjectEntity* KnockBonnetOff();
    // Material callbacks of the draw: put the car's replacement texture on a textured material and back.
    static SgMaterial* ApplyReplacementTexture(SgMaterial* material, void* car);
    static SgMaterial* RestoreReplacementTexture(SgMaterial* material, void* car);
    SgTexture* replacementTexture = nullptr;
    // The bass state of the stereo upgrade (0, 1 or 2) handed to the audio.
    uint8_t bassState = 0;

    // The emergency light bar of a model at a game time: the dynamic light's colour and the four coronas (model
    // space, unscaled colours); `present` is false for models without a bar.
    struct CLightBarState {
        bool present;
        float light[3];
        struct Corona {
            bool lit;
            float x, y, z;
            int32_t r, g, b;
        } coronas[4];
    };
    static CLightBarState LightBarAt(int32_t model, uint32_t gameTimeMs);
    // The drawn size of a wheel part: its scale and the extra factor across its width.
    struct CWheelSize {
        float scale, width;
    };
    CWheelSize WheelDrawSize(int32_t partId) const;
    // The steering angle a wheel part is drawn at (left wheels turned by pi).
    float WheelSteerAngle(int32_t partId, int32_t flags) const;
    // Switching the flight power (the vehicle's flightPower); no motion constant goes with it.
    void SetFlightPowerOn() { flightPower = 1.0f; }
    void SetFlightPowerOff() { flightPower = 0.0f; }

private:
    void UpdateHubHeights();
    bool HasOwnLamps() const;
    void PoseModelParts();
    void HoverSpray(int32_t wheel, float side);
    void EndRotorDust();
    void ThrowBodyPart(int32_t model, const CVec3& point, const CVec3& velocity);
};
static_assert(sizeof(CCarEntity) <= CEntityPools::kVehicleSlotSize);

