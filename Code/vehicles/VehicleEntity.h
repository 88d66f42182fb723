#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/audio/VehicleSoundEmitter.h"
#include "Code/paths/VehicleDriveState.h"
#include "Code/streaming/Collision.h"
#include "Code/vehicles/VehicleDamageState.h"
#include "Code/vehicles/VehicleDoor.h"

class CPedEntity;
class CCollisionShape;
class CFireInstance;
struct CCarHandling;
struct CBoatHandling;
class CFxEffectInstance;
struct SgTexture;
struct SgFrame;
class CVehicleEntity;
struct SgAtomic;

// Vehicle statuses (the entity status bits).
enum : uint8_t {
    VEHICLE_STATUS_PLAYER = 0,
    VEHICLE_STATUS_TRAFFIC = 2,
    VEHICLE_STATUS_PHYSICS = 3,
    VEHICLE_STATUS_ABANDONED = 4,
    VEHICLE_STATUS_WRECKED = 5,
    VEHICLE_STATUS_RAILS = 6,
    VEHICLE_STATUS_REMOTE = 8,
    VEHICLE_STATUS_PLAYER_REMOTE_HOME = 9,
    VEHICLE_STATUS_TOWED = 10,
    VEHICLE_STATUS_PHYSICS_FROZEN = 12,
};

// Bits of the 64-bit vehicle flag word.
namespace VehicleFlag {
constexpr uint64_t countedAsPolice = 1ull << 0;
constexpr uint64_t countedAsMedic = 1ull << 1;
constexpr uint64_t countedAsFirefighter = 1ull << 2;
constexpr uint64_t placedVehicle = 1ull << 3;
constexpr uint64_t engineOn = 1ull << 4;
constexpr uint64_t handbrake = 1ull << 5;
constexpr uint64_t lightsOn = 1ull << 6;
constexpr uint64_t entryRewardPending = 1ull << 7;
constexpr uint64_t anyFreeSeatFromFront = 1ull << 9;
constexpr uint64_t lowSeating = 1ull << 11;
constexpr uint64_t showsPartDamage = 1ull << 16;
constexpr uint64_t hydraulicsFitted = 1ull << 17;
constexpr uint64_t fadeOutForRemoval = 1ull << 18;
constexpr uint64_t roadBlockCrewPending = 1ull << 20;
constexpr uint64_t canBeDamaged = 1ull << 21;
constexpr uint64_t occupantsCreated = 1ull << 22;
constexpr uint64_t convoyFollower = 1ull << 27;
constexpr uint64_t copCreatedByTraffic = 1ull << 32;
constexpr uint64_t pullingOver = 1ull << 34;
constexpr uint64_t hadDriver = 1ull << 37;
constexpr uint64_t chasingCop = 1ull << 38;
constexpr uint64_t isRemoteControlModel = 1ull << 39;
constexpr uint64_t engineLockedOff = 1ull << 41;
constexpr uint64_t sirenOn = 1ull << 47;
constexpr uint64_t recklessDriver = 1ull << 51;
constexpr uint64_t hasWeakPoint = 1ull << 54;
constexpr uint64_t keepPrimaryColour = 1ull << 58;
// Set while a ped leans on the vehicle (the first of the bits the base leaves free).
constexpr uint64_t leanReserved = 1ull << 59;
} // namespace VehicleFlag

// Door-lock states.
enum : int32_t {
    DOOR_LOCK_NONE = 0,
    DOOR_LOCK_UNLOCKED = 1,
    DOOR_LOCK_LOCKED = 2,
    DOOR_LOCK_LOCKED_FOR_PLAYER = 3,
    DOOR_LOCK_LOCKED_PLAYER_EXIT = 4,
    DOOR_LOCK_POLICE = 5,
    DOOR_LOCK_DOORS_SHUT = 6,
    DOOR_LOCK_LOCKED_SWINGING = 7,
};

// A collision shape of its own that a vehicle may hold: four for the whole run.
struct CVehicleCollisionSlot {
    CCollisionShape* Shape();
    CVehicleEntity* owner = nullptr;   // tracked
    float scale = 100.0f;
    void* extra[2] = {};
};

// The renderer and model services the vehicle's drawing reaches through; tests replace them with recording fakes.
struct CVehicleDrawHooks {
    void (*setRenderState)(int32_t state, intptr_t value);
    // The current value of a render state, to be set back after a draw (the texture raster as a pointer).
    intptr_t (*getRenderState)(int32_t state);
    void (*carPreRender)(CVehicleEntity* car);
    void (*carPostRender)(CVehicleEntity* car);
    // Hands the colours, lamps and paint texture to the model's materials / writes back what was overridden.
    void (*applyMaterials)(CVehicleEntity* vehicle);
    void (*restoreMaterials)(CVehicleEntity* vehicle);
    SgTexture* (*findPaintTexture)(const char* name);
    void (*setDirtLevel)(CVehicleEntity* vehicle, int32_t level);
    void (*setReflectionFade)(float fade);
    void (*setMaterialLighting)(CVehicleEntity* vehicle, float level);
    void (*lightGlow)(CVehicleEntity* vehicle);
    void (*drawVehicleBody)(CVehicleEntity* vehicle);   // the inherited draw
    void (*drawPed)(CPedEntity* ped);
    void (*prepareSeatedPed)(CPedEntity* ped);
    int32_t (*renderPassMode)();
    float (*effectsLevel)();
    int32_t (*visualQuality)();
    float (*cameraDistance)(const CVehicleEntity* vehicle);
    float (*dayNightBlend)();
    bool (*hasOwnLights)(const CVehicleEntity* vehicle);

    static CVehicleDrawHooks Defaults();
};

// The base of every vehicle: cars and their kinds, two-wheelers, boats and train carriages. One pool slot holds the
// whole record of a vehicle with its subclass fields; the pool has 110 slots.
class CVehicleEntity : public CPhysicalEntity {
public:
    static constexpr int32_t kPoolSize = 110;
    static constexpr int32_t kSeats = 8;
    static constexpr int32_t kUpgradeSlots = 15;
    static constexpr int32_t kCollisionSlots = 4;

    CVehicleSoundEmitter soundEmitter;
    CCarHandling* handling = nullptr;
    void* specialHandling = nullptr;
    uint32_t handlingFlags = 0;
    CVehicleDriveState driveState;
    static constexpr uint64_t kFlagUnderWater = 1ull << 30;   // sunk or sinking in water
    uint64_t vehicleFlags = 0;
    uint32_t creationTime = 0;
    uint8_t colours[4] = {};
    uint8_t radioStation = 0;
    uint8_t extras[2] = {};
    int16_t upgrades[kUpgradeSlots];
    float upgradeFactor = 1.0f;
    uint16_t hornTimer = 0;
    uint16_t pathSeed = 0;
    CPedEntity* driver = nullptr;                // tracked
    CPedEntity* passengers[kSeats] = {};         // tracked
    uint8_t passengerCount = 0;
    uint8_t pedsAtDoors = 0;
    uint8_t doorsEntering = 0;
    uint8_t doorsLeaving = 0;
    uint8_t maxPassengers = kSeats;
    uint8_t stopHere = 0;   // stops for peds waiting at a stop attractor
    int8_t nitroCharges = 0;
    int8_t collisionSlot = -1;
    CWorldEntity* groundEntity = nullptr;
    // The ground triangles last hit under the front and rear ends by the path-coupled placement.
    CCollisionHitTriangle pathGroundTriangles[2] = {};
    CFireInstance* fire = nullptr;
    float steerAngle = 0.0f;
    float rearSteerAngle = 0.0f;
    float gasPedal = 0.0f;
    float brakePedal = 0.0f;
    // The forward speed of the previous frame and the smoothed throttle (0..1), written by the vehicle audio.
    float audioPreviousSpeed = 0.0f;
    float smoothedThrottle = 0.0f;
    // The drive-wheel slip level: the smoothed spin of the driven wheels, kept by the car's control step (0 for
    // vehicles without one) and read by the engine sound.
    float driveWheelSlip = 0.0f;
    uint8_t creationSource = 0;
    uint16_t cullDistance = 0;
    uint8_t bombState = 0;
    uint8_t weaponState = 0;
    uint8_t roadBlockSide = 0;
    uint8_t roadBlockCrew = 0;
    float dirtLevel = 0.0f;
    uint8_t gear = 1;
    float health = 1000.0f;
    CVehicleEntity* tower = nullptr;             // tracked
    CVehicleEntity* towed = nullptr;             // tracked
    uint8_t flareRequest = 0;
    CPedEntity* bombOwner = nullptr;            // tracked
    uint32_t lastDrawTime = 0;
    uint32_t lastShotTime = 0;
    // The weapon flags of hits on the vehicle (counts for skill, gives no credit, its windscreen is tested whatever
    // the shot's slope) and of shots from it (its occupants' aimed shots do not pass through it). The weapon code
    // reads them; no vehicle kind sets them, so they keep their defaults.
    uint8_t countsForSkill = 0;
    uint8_t noSkillCredit = 0;
    uint8_t alwaysCheckWindscreen = 0;
    uint8_t keepInShotTests = 0;
    // Weapon flags of the vehicle kinds: heat-seeking rockets may lock on to it; the driver's drive-by uses the
    // alternative side animations; its twin forward gun may not fire; vehicle guns' aim height passes it over.
    uint8_t canBeLocked = 1;
    uint8_t altDriveByAnims = 0;
    uint8_t gunBlocked = 0;
    uint8_t skipGunAimHeight = 0;
    // The twin forward gun: the time of its last burst step (a pause ends in the future) and the shots left in the
    // burst.
    uint32_t lastGunShotTime = 0;
    uint8_t gunBurstShots = 20;
    uint32_t wreckTime = 0;
    uint16_t stillTime = 0;
    uint16_t blowUpTimer = 0;
    CWorldEntity* blowUpCulprit = nullptr;       // tracked
    int32_t doorLock = DOOR_LOCK_UNLOCKED;
    uint32_t lastLaunchTime1 = 0;
    uint32_t lastLaunchTime2 = 0;
    uint32_t nextShotTime = 0;
    uint8_t lastDamageWeapon = 255;
    CWorldEntity* lastDamageEntity = nullptr;    // tracked
    uint8_t builtInWeapon = 0;
    int32_t hornLevel = 0;
    // The horn pattern a traffic vehicle's horn follows, chosen by its sound emitter.
    uint8_t hornPattern = 0;
    uint8_t hornCooldown = 0;
    uint8_t steerWobbleState = 0;
    uint8_t pedSpotBits = 0;
    uint8_t groundLightFront = 0;
    uint8_t groundLightRear = 0;
    uint8_t wheelLightLevels[4] = {0x48, 0x48, 0x48, 0x48};
    // The building a wheel last stood on and the ground surface of the last wheel contact.
    CWorldEntity* buildingUnder = nullptr;
    uint8_t lastSurface = 0;
    // The ground surfaces under the front and rear ends the last settling on the ground found.
    uint8_t frontGroundSurface = 0;
    uint8_t rearGroundSurface = 0;
    CFxEffectInstance* engineSmokeFx = nullptr;
    CFxEffectInstance* fireFx = nullptr;
    CFxEffectInstance* exhaustFx = nullptr;
    uint8_t lightBits = 0;
    SgTexture* plateTexture = nullptr;
    float steerInput = 0.0f;
    int32_t physicsClass = 0;
    int32_t vehicleKind = 0;
    const char* paintVariant = nullptr;
    const char* pendingPaintVariant = nullptr;
    SgTexture* paintTexture = nullptr;

    // The further condition the player's stunts need besides the wheel posture; nothing clears it.
    uint8_t stuntCondition = 1;
    // The three damage-cause bits (bits 0-2), cleared with the burn timer when the vehicle is wrecked.
    uint8_t damageCauseBits = 0;
    // The flag halfword that script commands set, clear and test (bits 4, 6 and 9).
    uint16_t scriptFlagWord = 0;
    // The collision flag word the physics collision step keeps: bit 0 doubles the elasticity of its substeps, bit
    // 0x1000000 is set when the step ends.
    uint32_t collisionFlagWord = 0;
    // Bit 0x2 keeps a vehicle at rest under the collision test.
    uint8_t collisionFlagByte = 0;

    // Pool and life cycle. A full pool gives null; every creator checks it.
    static void* operator new(size_t) noexcept;
    static void operator delete(void* p);
    // Save loading: takes exactly the slot of a saved handle with its reuse counter; null when the slot lies outside
    // the pool or is in use.
    static void* AllocAtHandle(int32_t handle);
    // Frees a slot without destroying a vehicle in it (a half-built vehicle of a failed load).
    static void FreeSlot(void* p);
    // Releases the data of every private collision slot (game shut-down).
    static void ShutdownCollisionSlots();
    static CCollisionShape* CollisionSlotShape(int32_t slot);
    static CVehicleCollisionSlot& CollisionSlotRecord(int32_t slot);

    // The base is only built by the subclasses, which set the physics class and vehicle kind.
    explicit CVehicleEntity(uint8_t creationSource = 1);
    ~CVehicleEntity() override;

    // World entity operations.
    void SetModel(int32_t index) override;
    void DestroyDrawable() override;
    void PrepareDraw() override;
    void Draw() override;
    bool ApplyLighting() override { return ApplyMovingEntityLighting(); }
    void ResetLighting(bool) override { ResetMovingEntityLighting(); }

    // The vehicle operations the subclasses override.
    virtual void ResolveCollisions(bool) {}
    // The collision resolution the wheeled classes share: moves by the speeds and retests up to five times (or tests
    // once in place), with the four wheel-line compressions reset to 1.
    void ResolveWheelCollisions(bool applySpeed, float* wheelCompression);
    // Takes the wheel-line hits of a collision test against another entity: a line whose value is below 1 and below
    // its limit becomes the wheel's compression and contact, with the ground entity, light level, surface and the
    // building underneath. Answers whether any line hit.
    struct CWheelLines {
        float* compression;
        CCollisionContact* contacts;
        CWorldEntity** groundEntity;
        CVec3* groundOffset;
    };
    bool TakeWheelLineHits(CWorldEntity* other, int32_t lines, const float* lineValues,
                           const CCollisionContact* lineContacts, const float* limit, const CWheelLines& wheels);
    // The class's own four wheel lines (compressions, contacts, ground entities and offsets); all null for a vehicle
    // without wheel lines.
    virtual CWheelLines WheelLineArrays() { return CWheelLines{nullptr, nullptr, nullptr, nullptr}; }
    // Every wheel back in the air with its contact state cleared; nothing for a vehicle without wheel lines.
    virtual void ClearWheelContacts() {}
    // Whether a wheel (0 front left, 1 rear left, 2 front right, 3 rear right) touches the ground; true for a vehicle
    // without wheel lines.
    virtual bool IsWheelOnGround(int32_t) const { return true; }
    // Whether the vehicle earns its driver fares: a cab with its light on.
    virtual bool IsFareLightOn() const { return false; }
    virtual void ProcessPlayerControls(int32_t) {}
    virtual void PartPosition(int32_t, CVec3&) {}
    virtual bool HasPart(int32_t) { return false; }
    virtual void SetDoorOpening(CPedEntity*, int32_t, int32_t, bool, float) {}
    virtual void DriveDoorByAnim(CPedEntity* ped, int32_t doorId, int32_t animGroup, int32_t animId, float animTime);
    virtual float DoorOpenAmount(int32_t) { return 0.0f; }
    virtual bool IsDoorPassable(int32_t) { return false; }
    virtual bool IsDoorFullyOpen(int32_t) { return false; }
    virtual bool IsDoorShut(int32_t) { return false; }
    virtual bool IsDoorMissing(int32_t) { return false; }
    virtual float DoorOpenAmountById(int32_t) { return 0.0f; }
    virtual bool IsDoorPassableById(int32_t) { return false; }
    virtual bool IsDoorFullyOpenById(int32_t) { return false; }
    virtual bool IsDoorShutById(int32_t) { return false; }
    virtual bool IsDoorMissingById(int32_t) { return false; }
    virtual bool HasBothExtras() { return false; }
    virtual void ForgetEntity(CWorldEntity*) {}
    virtual void Wreck(CWorldEntity*, bool) {}
    virtual void WreckQuietly(bool /*noShake*/, bool /*keepParts*/, bool /*quiet*/, bool /*explosionFlag*/) {}
    virtual bool BuildWheelSpheres(CCollisionShape&) { return false; }
    virtual bool PunctureTyre(int32_t, bool) { return false; }
    // The wheel on the side of a point: 0 front left, 1 front right, 2 rear left, 3 rear right (tyre components
    // 13-16); two-wheelers 0 (front) or 2 (rear).
    int32_t WheelNearestPoint(float x, float y) const
    {
        const CVec3 d(x - GetPosition().x, y - GetPosition().y, 0.0f);
        const float h = GetHeading();
        const CVec3 forward = m_matrix ? m_matrix->forward : CVec3(-std::sin(h), std::cos(h), 0.0f);
        const CVec3 right = m_matrix ? m_matrix->right : CVec3(std::cos(h), std::sin(h), 0.0f);
        const int32_t rear = CVec3::Dot(d, forward) < 0.0f ? 2 : 0;
        if (IsTwoWheeler())
            return rear;
        return rear + (CVec3::Dot(d, right) > 0.0f ? 1 : 0);
    }
    virtual bool HasWheels() { return false; }
    virtual void ChooseSeatAnims(CPedEntity* ped, int32_t forceDriveAnim);
    virtual void* GetTwoWheelerState() { return nullptr; }
    virtual void BuildWheelProbeLines() {}
    virtual CVec3 MovingPartPointSpeed(const CVec3&) const { return CVec3(0.0f, 0.0f, 0.0f); }
    virtual void Repair() {}
    virtual void ShowPartDamage() {}
    virtual void UpdateWheelsForDraw() {}
    virtual float RideHeight();
    virtual void RandomHornOrSpeech() {}
    virtual int32_t WheelsOnGround() { return 4; }
    // A collision or explicit hit (piece, other entity, point, normal, weapon type, impulse): the classes that take
    // damage override it; the base does nothing.
    virtual void ApplyImpactDamage(int32_t, CWorldEntity*, const CVec3&, const CVec3&, int32_t, float) {}
    virtual bool IsAtRest(bool ignoreLinear);
    virtual bool CanLeaveNow(CPedEntity* ped);
    virtual bool TowHookPosition(CVec3& out, bool asked);
    virtual bool TowCouplingPosition(CVec3& out, bool asked, CVehicleEntity* towedVehicle);
    virtual bool AttachToTower(CVehicleEntity*, bool) { return false; }
    virtual bool DetachFromTower(bool) { return false; }
    virtual float WheelWidth(bool) { return 0.25f; }
    virtual void SaveRecord();
    virtual void LoadRecord();
    // The vehicle's saved base record: SaveBaseRecord writes the size word (128) and the 128 bytes; ApplyBaseRecord
    // puts such a record back.
    static constexpr int32_t kBaseRecordSize = 128;
    void SaveBaseRecord();
    void ApplyBaseRecord(const uint8_t* record);

    // Drawing hooks the world renderer calls around and after drawing a vehicle.
    void BeginRender();
    void EndRender();
    void DrawOccupants();
    // The global vehicle the player code asks for; null clears it.
    static void SetSpecialVehicle(CVehicleEntity* vehicle);
    static CVehicleEntity* GetSpecialVehicle() { return ms_specialVehicle; }
    // The player driver's built-in vehicle weapon and drive-by firing.
    void ProcessDriverWeapon();
    // The water cannon's heading and pitch in radians relative to the vehicle (models 407 and 601).
    float cannonHeading = 0.0f;
    float cannonPitch = 0.0f;
    // Wheel, exhaust and water effects (VehicleEffects.cpp). Once per wheel per step: smoke, surface particles, rim
    // sparks and the tyre mark by the wheel's skid state (0 gripping, 1 spinning, 2 sliding, 3 locked); options bit 1
    // soft ground, bit 2 a front wheel; skidActive is the wheel's blood-trail flag the mark may clear.
    void ProcessWheelEffects(int32_t skidState, bool rimOnGround, const CCollisionContact& contact,
                             const CVec3& contactPoint, int32_t wheel, uint32_t skidKind, uint8_t& skidActive,
                             float compression, float slipAmount, uint32_t options);
    // The surface's particles under a wheel; whether the caller may add tyre smoke.
    bool WheelSurfaceParticles(const CCollisionContact& contact, bool forced, const CVec3& point, bool water);
    void UpdateDirtLevel(const CCollisionContact& contact);
    void EmitExhaust();
    void EmitRainOnBody();
    void EmitHullSpray(float strength);
    bool HasTwinExhausts() const;
    // The idle exhaust's drift along the forward axis: one factor for the whole program, drawn at first use.
    static float IdleExhaustDrift();
    // The correction the player-control steps add to their smoothed steering: none.
    CVec3 SteeringCorrection() const { return CVec3(0.0f, 0.0f, 0.0f); }

    // Occupants.
    void SetDriver(CPedEntity* ped);
    CPedEntity* DropDriver(bool keepEngine);
    bool AddPassenger(CPedEntity* ped);
    bool AddPassengerAtSeat(CPedEntity* ped, int32_t seat);
    void DropPassenger(CPedEntity* ped);
    bool IsDrivenBy(const CPedEntity* ped) const { return ped && driver == ped; }
    bool CarriesPassenger(const CPedEntity* ped) const;
    // The occupant kind is a ped type, or 14..23 for the gangs 0..9.
    CPedEntity* EnsureDriver(int32_t kind, bool menOnly = false, bool criminal = false);
    CPedEntity* EnsurePassenger(int32_t seat, int32_t kind, bool menOnly = false, bool criminal = false);
    CPedEntity* PickRandomOccupant() const;
    bool OccupantsAreRemovable() const;
    void FixPassengerCount();
    void MarkDoorEntering(uint8_t bits) { doorsEntering |= bits; }
    void ClearDoorEntering(uint8_t bits) { doorsEntering = static_cast<uint8_t>(doorsEntering & ~bits); }
    void MarkDoorLeaving(uint8_t bits) { doorsLeaving |= bits; }
    void ClearDoorLeaving(uint8_t bits) { doorsLeaving = static_cast<uint8_t>(doorsLeaving & ~bits); }
    void DeleteWithOccupants();

    // State, models and tests.
    void SetCreationSource(uint8_t source, bool initialOnly);
    void SetCountedAsPolice(bool on);
    bool IsOpenForPed(const CPedEntity* ped) const;
    bool DoorsCanSwingOpen() const;
    bool HasSiren() const;
    bool IsPoliceModel() const;
    bool UsesCloseInteriorView() const;
    int32_t HandlingCategory() const;
    // The high-camera car test as the camera sees it: a kind-0 vehicle with flag bits 8 to 10 clear and none of the
    // low models.
    bool IsHighCameraCar() const
    {
        if (vehicleKind != 0 || (vehicleFlags & 0x700u) != 0)
            return false;
        switch (m_modelIndex) {
        case 407: case 416: case 427: case 432: case 490: case 528: case 530: case 544: case 583: case 601:
            return false;
        default:
            return true;
        }
    }
    bool HasRoof() const;
    bool AllowsDriveByFor(const CPedEntity* ped) const;
    bool HasSeatPoint() const;
    bool IsOverturned() const;
    bool IsLyingSideways() const;
    bool IsNearlyStill() const;
    // Tipped over and at rest: upside down, or tilted past up z 0.3 with a wheel off the ground.
    bool IsStuckOverturned()
    {
        const float upZ = GetFullMatrix().up.z;
        return (upZ < 0.0f || (upZ < 0.3f && WheelsOnGround() < 4)) && IsAtRest(false);
    }
    // The side windows by door id (8-11): stored state, the last change kept per door.
    uint8_t windowsLowered = 0;
    void LowerWindow(int32_t door)
    {
        if (door >= 8 && door <= 11)
            windowsLowered = static_cast<uint8_t>(windowsLowered | (1u << (door - 8)));
    }
    void RaiseWindow(int32_t door)
    {
        if (door >= 8 && door <= 11)
            windowsLowered = static_cast<uint8_t>(windowsLowered & ~(1u << (door - 8)));
    }
    bool IsPointInBounds(float x, float y, float z, float margin) const;
    // The vehicle lies within the radius of the point: its collision box grown by the radius holds the point (its
    // centre within the radius for a vehicle without collision).
    static bool IsNearPoint(float x, float y, float z, float radius, const CVehicleEntity* vehicle);
    static bool IsLiveWithContacts(const void* p);
    CVec3 ModelPointOrPosition() const;
    int32_t CurrentVariantIndex() const;
    void SetCurrentVariant(int32_t index);
    void SetWheelLightLevels(uint8_t level);
    void CopyGroundLightLevels();
    int32_t FirstFreePedSpot() const;
    void SetPedSpot(int32_t index, bool on);
    void SetRopeKind(int32_t kind);
    int32_t RopeKind() const { return (bombState >> 5) & 3; }
    // The script's headlight override, bits 3-4 of the bomb state byte: 0 the lights' own rule, 1 kept off, 2 kept
    // on (3 acts as 0).
    int32_t HeadlightOverride() const { return (bombState >> 3) & 3; }
    void SetHeadlightOverride(int32_t mode)
    {
        bombState = static_cast<uint8_t>((bombState & ~0x18u) | (static_cast<uint32_t>(mode & 3) << 3));
    }
    void AttachRope();
    float RopeQuery(int32_t query);
    bool TakePrivateCollisionSlot();
    void ProcessHornAndSiren(bool playerInput);
    void UpdateHornTimer();

    bool IsTwoWheeler() const { return physicsClass == 9; }
    // A live vehicle of the pool whose physics class is 8 or that is linked into the world's sectors.
    static bool IsLiveAndKind8OrColliding(const CVehicleEntity* vehicle);
    bool Flies() const { return vehicleKind == 3 || vehicleKind == 4; }
    bool HasVehicleFlag(uint64_t bit) const { return (vehicleFlags & bit) != 0; }
    void SetVehicleFlag(uint64_t bit, bool on) { vehicleFlags = on ? (vehicleFlags | bit) : (vehicleFlags & ~bit); }
    // The handling's enter/exit animation group; 0 without a handling record.
    int32_t EnterExitAnimGroup() const;
    // Replaces one of the vehicle's tracked entity references; null clears it.
    template <class T>
    static void Track(T*& field, T* entity)
    {
        Retrack(reinterpret_cast<CWorldEntity**>(&field), reinterpret_cast<CWorldEntity*>(entity));
    }

    // Upgrades and parts (VehicleEntityUpgrades.cpp). Slots are the upgrade slots of the models' flags.
    // Fits the upgrade model and its partner; answers the upgrade it replaced, or -1. Nothing is fitted (-1) when
    // the upgrade table has no entry left for it.
    int32_t AddUpgrade(int32_t model);
    void RemoveUpgrade(int32_t model);
    void RefitUpgrades();
    int32_t UpgradeInSlot(int32_t slot);
    int32_t UpgradeOnFrame(int32_t slot);
    void RemovePartAtomics(int32_t slot);
    // State 2 (damaged) also marks the vehicle as showing part damage.
    void ShowPartState(SgFrame* frame, int32_t state);
    static void SetFrameRotation(SgFrame* frame, int32_t axis, bool absolute, float angle);
    static void AimFrameBetween(SgFrame* frame, bool flip, float a, float b, float c, float d, float e);
    void UpdateFade();
    static void SetPartMaterialByte(SgAtomic* atomic, uint8_t value);
    void MarkPartAtomics(int32_t slot);
    void UnmarkPartAtomics(int32_t slot);
    // The four seat anims (base, steer left, steer right, reverse) of a vehicle for the driver's skill statistic and
    // the vehicle's speed.
    struct SeatAnimSet {
        int32_t base, steerLeft, steerRight, reverse;
    };
    SeatAnimSet ChooseSeatAnimSet(float skill, float speed) const;
    // The door opening an enter/exit anim gives at a time; false when the anim leaves the door alone. `current` is
    // the door's opening now.
    bool DoorOpeningForAnim(int32_t animGroup, int32_t animId, float animTime, float current, float* amount) const;
    // The upgrade models looked up by name: "nto_b_s", "nto_b_l", "nto_b_tw", "hydralics", "stereo", "wheel_or1".
    static int32_t NamedUpgradeModel(int32_t which);
    // Wheel friction, contacts and towing (VehicleFriction.cpp). Vectors are in world space; contactOffset is the
    // contact point relative to the centre of mass; skidState is the caller's per-wheel state.
    void ApplyWheelFriction(const CVec3& fwd, const CVec3& side, const CVec3& contactVelocity,
                            const CVec3& contactOffset, float wheelsSharing, int32_t wheelState, float drive,
                            float brake, float grip, int32_t& skidState, int32_t surfaceNoise);
    void ApplyTwoWheelerFriction(const CVec3& fwd, const CVec3& side, const CVec3& contactVelocity,
                                 const CVec3& contactOffset, float wheelsSharing, int32_t wheelState, float drive,
                                 float brake, float grip, int32_t& skidState, int32_t surfaceNoise, float lateralGrip,
                                 bool frontWheel);
    static float WheelAngularSpeed(int32_t mode, const CVec3& forward, const CVec3& moveSpeed, float radius);
    int32_t TyreAt(float x, float y);
    void ClassifyContact(CWorldEntity* other, int32_t firstPass, uint8_t* ignore, uint8_t* touchOnly,
                         uint8_t* forceResponse, uint8_t* asWheelContact) override;
    int32_t CountCollisionSubsteps(uint8_t* smallStep, uint8_t* mediumStep) override;
    void FollowTower(bool posAlreadyChecked, bool correctPosition);
    void PullTowed(bool skipPull, bool correctPosition);

    // Flight and water model (FlightWaterModel.cpp). A control input of kReadFromPad is read from the driver's pad.
    static constexpr float kReadFromPad = -9999.99f;
    void ProcessFlight(int32_t mode, float yaw, float pitch, float roll, float throttle);
    static void CeilingExcess(int32_t mode, float height, float* first, float* second);
    bool ProcessWater(const CBoatHandling* boatHandling, float& lastWaterLevel, bool applyTurn, bool suppressed);
    void ApplyHullDrag(const CBoatHandling* boatHandling, float waterFactor);

    // Lights (VehicleLights.cpp). ProcessLights options: bit 0 four lamps, bit 2 every lamp intact, bit 4 no
    // headlights, bit 5 no tail lights. Lamp pairs are the model structure's points 0-3.
    static constexpr uint32_t kLightsFourLamps = 1u << 0;
    static constexpr uint32_t kLightsAllIntact = 1u << 2;
    static constexpr uint32_t kLightsNoHeadlights = 1u << 4;
    static constexpr uint32_t kLightsNoTailLights = 1u << 5;
    float popUpLampAngle = 0.0f;   // model 477
    bool LightsWanted() const;
    void ProcessLights(const CPlacementMatrix& matrix, uint32_t options);
    bool AddHeadlightCorona(int32_t pair, const CPlacementMatrix& matrix, bool right, bool hidden);
    bool AddTailLightCorona(int32_t pair, const CPlacementMatrix& matrix, bool right, bool hidden, bool dim);
    void AddHeadlightShadow(const CPlacementMatrix& matrix, bool right);
    void AddWideHeadlightShadow(const CPlacementMatrix& matrix);
    void DrawHeadlightBeam(int32_t pair, const CPlacementMatrix& matrix, bool right);

    // Damage, bombs and wrecking (VehicleDamageRules.cpp).
    bool CanTakeDamageFrom(CWorldEntity* attacker, int32_t weaponType, bool* isRangedHit);
    void ScaleDamageForPlayer(float& damage) const;
    void TakeWeaponDamage(CWorldEntity* attacker, int32_t weaponType, float damage, const CVec3& hitPoint);
    void UpdateBlowUpTimer();
    void NotifyOccupantsWrecked();
    void HurtPedsEnteringOnBlowUp();
    void ExtinguishAndRepair();
    void ArmBomb();
    void UpdateIgnitionBomb();
    void UpdateEngineSmoke();
    void ReactToDamageLookAt(CWorldEntity* culprit);
    // Whether the ped may enter the vehicle at all: not wrecked and its doors open for the ped.
    bool CanBeEntered(const CPedEntity* ped) const
    {
        return GetStatus() != VEHICLE_STATUS_WRECKED && IsOpenForPed(ped);
    }
    // The vehicle facts the ped's placement and seating read: the drawn lean of a two-wheeler (radians, 0 for
    // other vehicles), the handling record's id (13: sideways rear seats) and whether it is open to the air (no
    // roof).
    float BikeLean() const;
    int32_t HandlingId() const;
    bool IsOpenToAir() const { return !HasRoof(); }
    // Set while the seat view shows a two-wheeler from its side instead of its seat.
    uint8_t exteriorView = 0;
    // The point outside the door where a ped gets in and out; false for a vehicle without a seat point.
    bool GetDoorExitPosition(int32_t door, CVec3& out);
    // The matrix the seats hang from: the leaning body of a two-wheeler, the placement matrix turned by the leaning
    // cab of model 532, else the placement matrix.
    void GetSeatBase(CPlacementMatrix& out);

    // Vehicle flags the pad's driving queries read and no vehicle sets: the no-handbrake flag (the handbrake answers
    // 0), the traction flag (a standing spin needs rear drive) and state flag 2 (the right stick moves the movable
    // part and the controller's look answers 0).
    uint8_t noHandbrake = 0;
    uint8_t tractionFlag = 0;
    uint8_t stateFlag2 = 0;
    // The vehicle's state byte (3 is reported by the police radio); no Part sets it.
    uint8_t stateByte = 0;
    // A byte of the flag block that a script command stores; its meaning belongs to the vehicle code.
    uint8_t scriptFlagByte = 0;
    // The wide-range flag: the renderer keeps the vehicle in its nearby list from further away. No vehicle kind
    // sets it.
    uint8_t wideRange = 0;

    // A byte of the vehicle classes that the game's reload clears; no script command names it.
    inline static uint8_t scriptCommandByte = 0;
    // The release of the classes' shared resources: the private collision slots' data.
    static void ShutdownShared() { ShutdownCollisionSlots(); }
    // A byte a script command stores; its meaning belongs to the vehicle code.
    uint8_t scriptValueByte = 0;

    // The drawing services in use.
    static CVehicleDrawHooks ms_drawHooks;
    // What hangs on the vehicle's own rope (null without a rope or a load), and letting it go.
    CPhysicalEntity* GetRopeAttachment() const;
    void ReleaseRopeAttachment();

    // An integer a script command stores; its meaning belongs to the vehicle code.
    int32_t scriptInteger = 0;
    // The flight power of a flying vehicle: 1.0 on, 0.0 off.
    float flightPower = 0.0f;
    // The state bytes A (cars) and B (two-wheelers) a script command tests; nothing writes them.
    uint8_t stateByteA = 0;
    uint8_t stateByteB = 0;
    // The two script bytes E and F that script commands store and read back.
    uint8_t scriptByteE = 0;
    uint8_t scriptByteF = 0;
    // The target value a script gives with the attack mission (63).
    int32_t scriptTargetValue = 0;
    // Two bytes, an integer and a flag byte more that script commands store; their meanings belong to the vehicle
    // code.
    uint8_t scriptByteA = 0;
    uint8_t scriptByteB = 0;
    int32_t scriptIntegerD = 0;
    uint8_t scriptFlagByteC = 0;
    // Sent by a gang war; handed back to traffic when the war releases it.
    uint8_t gangWarVehicle = 0;

private:
    static void Retrack(CWorldEntity** slot, CWorldEntity* entity);
    void Dip(const CPedEntity* ped, float factor, bool behindCentre);
    static CVehicleEntity* ms_specialVehicle;
};
static_assert(sizeof(CVehicleEntity) <= CEntityPools::kVehicleSlotSize);
