#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/paths/VehicleDriveState.h"
#include "Code/vehicles/VehicleDamage.h"

class CPedEntity;
class CCollisionShape;
struct SgFrame;

// INTERIM: the vehicle entity; only the fields and operations the game core reads.
class CVehicleEntity : public CPhysicalEntity {
public:
    uint8_t ownerKind = 1;        // 1 random, 2 script, 3 temporary
    uint8_t physicsClass = 0;     // 6 train
    uint8_t vehicleKind = 0;
    uint32_t vehicleFlags = 0;
    // INTERIM: the marks a police officer puts on a suspect's vehicle (a byte and flag bit 38); kept, nothing reads
    // them yet.
    uint8_t suspectByte = 0;
    uint8_t suspectFlag38 = 0;
    CPedEntity* driver = nullptr;
    CVehicleDriveState driveState;

    CVehicleEntity() { SetType(ENTITY_TYPE_VEHICLE); }
    // INTERIM: the vehicle's own collision slot (-1 none) and the slots' shapes, which stand for the model's shape.
    static constexpr int32_t kCollisionSlots = 4;
    int8_t collisionSlot = -1;
    static CCollisionShape* CollisionSlotShape(int32_t slot);
    // INTERIM: a live slot of the vehicle pool whose vehicle is of physics class 8 or is in the world.
    static bool IsLiveAndKind8OrColliding(const CWorldEntity* vehicle);
    // INTERIM: a bike's lean about its forward axis (radians), and the carrier's frame that objects attach to (the
    // model-530 carrier's), null when it has none.
    float leanAngle = 0.0f;
    SgFrame* attachmentFrame = nullptr;
    // INTERIM: the creation source (1 random traffic, 2 script, 3 parked-car spawner, 4 trains and helicopters), kept
    // in the owner kind until the vehicle record names it.
    uint8_t GetCreationSource() const { return ownerKind; }
    // INTERIM: the base vehicle's blow-up does nothing.
    virtual void BlowUp(CPedEntity*) {}
    // INTERIM: drops the vehicle's own references to an entity about to be destroyed; the base vehicle holds none.
    virtual void ForgetEntity(CWorldEntity*) {}
    // INTERIM: the extra line-test shape of the vehicle classes; the base vehicle builds none.
    virtual bool FillLineTestShape(CCollisionShape&) { return false; }

    // INTERIM: the vehicle facts the player process reads: handling type (0 car, 5 boat, 9 motorbike), wheel contacts
    // (front left, rear left, front right, rear right), the stunt condition and the fare word.
    uint8_t handlingType = 0;
    uint8_t wheelOnGround[4] = {1, 1, 1, 1};
    uint8_t stuntCondition = 1;
    uint16_t fareWord = 0;

    // INTERIM: the vehicle facts the enter-exit step reads: the lock word (4 locked for the player), the handling
    // category (1..5, 0 none), the vehicle towing this one, whether it may be entered and whether an entry point can
    // be reached, and the answers of the two exit tests.
    uint32_t lockWord = 0;
    uint8_t handlingCategory = 0;
    CVehicleEntity* towingVehicle = nullptr;
    uint8_t enterable = 1;
    uint8_t entryReachable = 1;
    uint8_t stillEnough = 1;
    uint8_t slowEnough = 1;
    int32_t slowForExitCalls = 0;
    CVehicleDamage damage;
    uint16_t damageTimer = 0;
    bool CanBeEntered() const { return enterable != 0; }
    int32_t HandlingCategory() const { return handlingCategory; }
    virtual bool IsStillForExit(int32_t) { return stillEnough != 0; }
    // INTERIM: answers as set; each refusal is counted where the real one would damp the vehicle's speeds.
    virtual bool SlowForExit()
    {
        ++slowForExitCalls;
        return slowEnough != 0;
    }

    // INTERIM: the driver test and the status word (4 while a parachute mission tests it), kept as set.
    bool IsDrivenBy(const CPedEntity* ped) const { return ped && driver == ped; }
    uint8_t statusWord = 0;

    // INTERIM: the vehicle facts the area operations read and write.
    float health = 1000.0f;
    CPedEntity* passengers[8] = {};
    uint8_t bombState = 0;            // three bits; 3 an armed remote bomb
    CPedEntity* bombOwner = nullptr;
    CWorldEntity* bombTrigger = nullptr;
    int32_t bombTimer = 0;
    uint8_t burning = 0;
    int32_t autopilotMission = 0;
    uint8_t autopilotTempAction = 0;
    uint32_t autopilotTempActionUntil = 0;
    // INTERIM: weapon damage only lowers the health.
    virtual void TakeWeaponDamage(CWorldEntity*, int32_t, float amount) { health -= amount; }
    // INTERIM: the blast reaction of the vehicle kinds with loose parts: none.
    virtual void BlastReaction(const CVec3&, const CVec3&, int32_t, float) {}
    // INTERIM: a vehicle's own moving-part speed at a contact: none.
    static CVec3 ContactPointSpeed(const CWorldEntity*, const CVec3&) { return CVec3(0, 0, 0); }
    // INTERIM: the fire-and-health reset puts the fire out and restores full health.
    void ResetFireAndHealth()
    {
        burning = 0;
        health = 1000.0f;
    }
    // INTERIM: every occupant may be removed.
    bool OccupantsAreRemovable() const { return true; }
    // INTERIM: the passenger's seat is emptied.
    void DropPassenger(CPedEntity* ped)
    {
        for (CPedEntity*& p : passengers)
            if (p == ped)
                p = nullptr;
    }

    // INTERIM: the vehicle facts the vehicle model definitions read: colour indices 1 to 4 and the light word (bits 0
    // to 3 the four light-on flags).
    uint8_t colours[4] = {};
    uint32_t lightBits = 0;

    // INTERIM: the vehicle facts the ped's placement and seating read: whether it lies upside down, the bike's lean,
    // the first byte of its handling record (13: sideways rear seats), whether it is open to the air, and the
    // preference byte copied from its driver, kept as set.
    uint8_t upsideDown = 0;
    float bikeLean = 0.0f;
    uint8_t handlingFirstByte = 0;
    uint8_t openToAir = 0;
    uint8_t driverPreference = 0;
    bool IsUpsideDown() const { return upsideDown != 0; }
    bool IsOpenToAir() const { return openToAir != 0; }
    // INTERIM: the exit position of a door; no door positions are known yet.
    virtual bool GetDoorExitPosition(int32_t door, CVec3& out)
    {
        (void)door, (void)out;
        return false;
    }
    // INTERIM: the matrix the seats hang from: the placement matrix (no leaning body or moving part yet).
    virtual void GetSeatBase(CPlacementMatrix& out) { out = GetFullMatrix(); }
    bool CarriesPassenger(const CPedEntity* ped) const
    {
        for (const CPedEntity* p : passengers)
            if (ped && p == ped)
                return true;
        return false;
    }

    // INTERIM: the vehicle facts the pad queries and the vehicle-strike response read, kept as set: the
    // no-handbrake and traction flags, the handling's drive letter, the movable-part position word, state flag 2 and
    // the handling flag byte, the two plane inputs the latched-input query clears, the pedal inputs; vehicle sound events are only recorded (the last one), and no car has a loose front
    // panel yet.
    uint8_t noHandbrake = 0;
    uint8_t tractionFlag = 0;
    char driveLetter = '4';
    uint16_t partPosition = 0;
    uint8_t stateFlag2 = 0;
    uint8_t handlingFlagByte = 0;
    uint8_t planeInputs[2] = {};
    float gasPedal = 0.0f;
    float brakePedal = 0.0f;
    int32_t lastSoundEvent = -1;
    void OnSoundEvent(int32_t event) { lastSoundEvent = event; }
    CWorldEntity* DetachFrontPanel() { return nullptr; }

    // INTERIM: the byte mission-script commands set and the release of the classes' shared resources.
    inline static uint8_t scriptCommandByte = 0;
    static void ShutdownShared() {}

    static void* operator new(size_t) noexcept { return CEntityPools::ms_vehiclePool->Allocate(); }
    static void operator delete(void* p) { CEntityPools::ms_vehiclePool->Release(p); }
};
static_assert(sizeof(CVehicleEntity) <= CEntityPools::kVehicleSlotSize);
