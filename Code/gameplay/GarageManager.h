/*
 * Keeps a fixed table of garages, each a box with a door and a state, and beside it a store of
 * vehicle snapshots. CGarageManager holds both as static data: AddGarage fills the records,
 * ResetGarages puts them in their resting state, and Update then runs those of non-zero type once
 * a frame. Door objects keep only an index into the table and take their position from the
 * record's door value. Save and Load copy the counters, the store and the placed garages as raw
 * bytes, so field sizes, enum values and table dimensions here are also the save format.
 */
#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/audio/DoorSoundEmitter.h"

class CVehicleEntity;
class CWorldEntity;
class CObjectEntity;
class CPedEntity;

// A snapshot of a vehicle kept by a storage or impound garage; model 0 is an empty record. 64 bytes, saved as is.
struct CStoredCar {
    float position[3];
    uint32_t upgradeFlags;
    uint16_t storedFlags;
    // Zero marks the whole record as empty, whatever the other fields hold.
    uint16_t model;
    int16_t upgrades[15];
    uint8_t colours[4];
    uint8_t radioStation;
    uint8_t extras[2];
    uint8_t bombKind;
    int8_t variant;
    uint8_t nitroCharges;
    int8_t forward[3];
    // Fills the last byte, so the fields add up to 64 with no hidden gaps.
    uint8_t padding;

    // These are single-bit masks of the same width as storedFlags, running from 1 to 128.
    static constexpr uint16_t kBulletProof = 1u << 0;
    static constexpr uint16_t kFireProof = 1u << 1;
    static constexpr uint16_t kExplosionProof = 1u << 2;
    static constexpr uint16_t kCollisionProof = 1u << 3;
    static constexpr uint16_t kMeleeProof = 1u << 4;
    static constexpr uint16_t kVehicleFlag52 = 1u << 5;
    static constexpr uint16_t kUpgradeBit17 = 1u << 6;
    static constexpr uint16_t kNitroFitted = 1u << 7;

    void Clear() { model = 0; }
    bool IsEmpty() const { return model == 0; }
    void StoreFrom(CVehicleEntity* vehicle);
    CVehicleEntity* RestoreCar();
};
// Save and Load copy records by their size in memory while kSaveStoreSize counts 64 bytes each; a
// new field that changed the size would shift everything behind the store.
static_assert(sizeof(CStoredCar) == 64);

// One garage: a box-shaped volume with a door that reacts to the player.
class CGarage {
public:
    // The corner is the point both floor sides start from; bottomZ and topZ bound the height.
    float cornerX = 0.0f, cornerY = 0.0f, bottomZ = 0.0f;
    // Unit vectors along the two floor sides, which need not follow the world axes. Multiplied by
    // lengthA and lengthB they give the far ends of the sides.
    float axisAX = 1.0f, axisAY = 0.0f, axisBX = 0.0f, axisBY = 1.0f;
    float topZ = 0.0f;
    float lengthA = 0.0f, lengthB = 0.0f;
    // World-aligned bounds of the four floor corners. For a turned garage they cover more ground
    // than the floor itself.
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    // Runs from 0 when closed to 1 when open; UpdateDoorObject turns it into height, slide or
    // angle.
    float door = 0.0f;
    uint32_t timer = 0;
    // Change it through SetTarget, not by assignment, so that the tracking follows. It is not
    // saved.
    CVehicleEntity* targetVehicle = nullptr;   // tracked
    // Seven characters and a terminator.
    char name[8] = {};
    // Type 0 is an unused record, skipped by the frame and the point queries. SetType may change
    // it during play.
    uint8_t type = 0;
    uint8_t state = 0;
    uint8_t flags = 0;
    // The type given at placement, kept apart so that ResetGarages can restore it.
    uint8_t placedType = 0;
    CDoorSoundEmitter doorSound;

    // Saved as one byte, so the numbers must not be reordered.
    enum : uint8_t {
        STATE_CLOSED = 0,
        STATE_OPEN = 1,
        STATE_CLOSING = 2,
        STATE_OPENING = 3,
        STATE_SERVICED = 4,
        STATE_CLOSED_WITH_VEHICLE = 5,
    };
    // All eight bits of the saved flags byte are taken. Bits 3 to 5 come from the placement, and
    // AddGarage relies on those three being adjacent and in this order.
    enum : uint8_t {
        FLAG_CLOSED_WITHOUT_TARGET = 1u << 0,
        FLAG_DEACTIVATED = 1u << 1,
        FLAG_SERVICED = 1u << 2,
        FLAG_SWINGING_DOOR = 1u << 3,
        FLAG_SWING_REVERSED = 1u << 4,
        FLAG_NOT_DETECTED = 1u << 5,
        FLAG_DOOR_COLLIDES = 1u << 6,
        FLAG_SHOWS_GA_22 = 1u << 7,
    };

    // Sets or clears the tracked target vehicle.
    void SetTarget(CVehicleEntity* vehicle);

    // Volume and distances.
    bool IsPointInside(const CVec3& p) const;
    bool IsPointInside(const CVec3& p, float margin) const;
    float GroundDistanceSqToBox(float x, float y) const;
    float GroundDistanceToBox(float x, float y) const;
    // Halfway between the bounds on each axis. This is also the centre of a turned floor, because
    // opposite corners are symmetric about it.
    CVec3 BoxCentre() const { return CVec3((minX + maxX) * 0.5f, (minY + maxY) * 0.5f, (bottomZ + topZ) * 0.5f); }
    CVec3 FloorCentre() const;
    float DistanceToCentre(float x, float y) const;

    // Geometric tests on entities.
    bool IsEntityEntirelyInside(CWorldEntity* entity, float margin) const;
    bool IsEntityEntirelyOutside(CWorldEntity* entity, float margin) const;
    bool IsEntityTouching(CWorldEntity* entity) const;
    bool IsEntityPartlyOutside(CWorldEntity* entity, float margin) const;
    bool IsPlayerCarStoppedInside() const;
    bool IsAnyCarStraddlingDoor() const;
    bool IsAnyOtherCarTouching(const CVehicleEntity* except) const;
    int32_t CountCarsInside(const CVehicleEntity* except) const;
    void PushCarsOutOfDoorway(const CVehicleEntity* except) const;
    void RemoveOneStraddlingCar() const;
    void RemoveDerelictsInside() const;
    void RemoveWrecksTouching() const;
    static CVec3 FindNearestDoors(const CGarage* garage, CObjectEntity*& first, CObjectEntity*& second);

    // Door motion and control.
    bool StepDoorOpening();
    bool StepDoorClosing();
    void Open();
    void Close();

    // The vehicle store.
    void StoreCarsInside(int32_t table, int32_t limit) const;
    void StoreImpoundedCars(int32_t table, int32_t limit) const;
    static bool RestoreStoredCars(int32_t table);
    static bool RestoreImpoundedCars(int32_t table);
    void LineUpImpoundedCars(int32_t table) const;
    static int32_t StoreTableOfType(int32_t type);
    static bool IsStorageType(int32_t type);
    // Both ends count, so 33, 34 and 35 are impound types. They lie within the range that
    // RestGarage closes.
    static bool IsImpoundType(int32_t type) { return type >= 33 && type <= 35; }

    // The frame.
    void Update(int32_t index);

private:
    void DetectPlayer();
    void UpdateByType(int32_t index);
    void UpdateStorage();
    void UpdateBombShop();
    void UpdateRespray(int32_t index);
    void Respray();
    void UpdateDeliveryType1();
    void UpdateDeliveryKeeping();
    void UpdateDeliveryType20();
    void UpdateDeliveryType23();
    void UpdateClassGarage();
    void UpdateType11();
    void UpdateType43();
    void UpdateImpound();
    void CloseWithTarget();
    void CloseWithoutTarget();
    void FinishDeliveryClose(bool keepVehicle);
    bool IsPlayerVehicleOfClass() const;
    bool AnythingTouchingInBox() const;
    void DoorSoundEvent(int32_t event);
};

// Everything is static and the table never moves, so pointers from Get and previousGarage keep
// pointing at the same record, though that record may be emptied or reused.
class CGarageManager {
public:
    static constexpr int32_t kMaxGarages = 50;
    static constexpr int32_t kStoreTables = 20;
    static constexpr int32_t kStoreSlots = 4;
    static constexpr int32_t kCounters = 7;
    // The fields end at byte 77 and zeros round the record up to 80.
    static constexpr int32_t kGarageRecordSize = 80;
    // The garage count, three single bytes, seven counters and a time: 4 + 3 + 28 + 4 = 39 bytes.
    // Adding a counter moves all that follows.
    static constexpr int32_t kSaveHeaderSize = 4 + 3 + kCounters * 4 + 4;
    // 20 tables of 4 slots make 80 records, or 5120 bytes, written whether or not they are empty.
    static constexpr int32_t kSaveStoreSize = kStoreTables * kStoreSlots * 64;

    inline static CGarage ms_garages[kMaxGarages];
    // Placed garages fill indices 0 to ms_count - 1 without gaps; single garages are not removed.
    inline static uint32_t ms_count = 0;
    // The garage message: window, key and numbers (-1 none).
    inline static uint32_t messageStart = 0;
    // Drawing stops when the clock reaches this value.
    inline static uint32_t messageEnd = 0;
    inline static char messageKey[8] = {};
    inline static int32_t messageNumber1 = -1;
    inline static int32_t messageNumber2 = -1;
    // Flags and counters kept in the save.
    inline static uint8_t freeBombs = 0;
    inline static uint8_t freeResprays = 0;
    // Cleared by Init and by ResetGarages, and otherwise carried through the save.
    inline static uint8_t respraysDisabled = 0;
    inline static int32_t counters[kCounters] = {};
    inline static uint32_t lastFullMessageTime = 0;
    inline static int32_t resprayIndex = -1;
    // Holds for one frame only: Update clears it before the garages run.
    inline static uint8_t playerInGarage = 0;
    // The camera's garage link as it stood before this frame's Update cleared it.
    inline static CGarage* previousGarage = nullptr;
    // Index of the last record tidied; it steps on and wraps from 49 to 0.
    inline static int32_t tidyIndex = 0;
    // The stored-vehicle tables.
    inline static CStoredCar ms_storedCars[kStoreTables][kStoreSlots] = {};

    static void Init();
    static int16_t AddGarage(int32_t type, const char* name, uint32_t placementFlags, float x1, float y1, float z1,
                             float x2, float y2, float x3, float y3, float z2);
    static void ResetGarages();
    static void Shutdown();
    static void Update();
    static void DrawMessage();
    static void ShowMessage(const char* key, int32_t number1, uint32_t duration, int32_t number2);
    // Looks at the key, not the clock, so an expired message still counts as pending until
    // DrawMessage has run.
    static bool IsMessagePending() { return messageKey[0] != 0; }
    static void SettleDoorsOnRespawn();

    // Script services.
    static int32_t FindByName(const char* name);
    static CGarage* Get(int32_t index);
    static void SetType(int32_t index, int32_t type);
    static void SetTargetCar(int32_t index, CVehicleEntity* vehicle);
    static void Deactivate(int32_t index);
    static void Activate(int32_t index);
    static bool IsOpen(int32_t index);
    static bool IsClosed(int32_t index);
    static void SetAllResprayStates(int32_t state);

    // Queries.
    static bool IsPlayerInGarage() { return playerInGarage != 0; }
    static bool IsPointNearAnyGarage(float x, float y, float z);
    static bool IsPointInAnyGarage(const CVec3& point);
    static bool IsPointInStorageGarage(const CVec3& point);
    static bool IsGarageDoorModel(int32_t model);
    static int32_t FindGarageForDoor(const CObjectEntity* object);
    static void UpdateDoorObject(CObjectEntity* object);
    static void SetDoorAngle(CObjectEntity* object, float door);

    // The vehicle store.
    static int32_t CountStoredCars(int32_t type);
    static void StoreAllCarsInStorageGarages();
    static void ImpoundVehicle(CVehicleEntity* vehicle);

    // The save block: the number of bytes written (or needed when out is null) and the loader.
    static int32_t SaveBlockSize();
    static int32_t Save(uint8_t* out);
    static bool Load(const uint8_t* data, int32_t size);

    // The player's ped and vehicle as the garages see them.
    static CPedEntity* PlayerPed();
    static CVehicleEntity* PlayerVehicle();
    static CVec3 PlayerPosition();
};
