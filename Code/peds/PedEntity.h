#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/ai/PedMind.h"
#include "Code/tasks/PedTaskManager.h"

class CVehicleEntity;
class CControlPad;
struct CPlayerData;

// INTERIM: the ped entity; only the fields and queries the game core reads.
class CPedEntity : public CPhysicalEntity {
public:
    int32_t pedState = 0;        // 54 dying, 55 dead
    int32_t pedType = 4;         // 0 and 1 the two players, 6 police
    uint8_t ownerKind = 1;       // 1 random, 2 script
    uint8_t inVehicle = 0;       // flag 8 of the flag block
    CVehicleEntity* vehicle = nullptr;
    CPlayerData* playerData = nullptr;
    float health = 100.0f;
    float maxHealth = 100.0f;
    CPedMind* mind = nullptr;
    // INTERIM: the ped's flag block (flags numbered from bit 0) and the type of its current primary task (-1 none).
    uint32_t pedFlags[5] = {};
    int32_t primaryTaskType = -1;

    // INTERIM: the ped's task manager and a mind that reads it.
    CPedTaskManager taskManager;
    CPedMind ownMind;

    CPedEntity()
    {
        SetType(ENTITY_TYPE_PED);
        ownMind.tasks = &taskManager;
        mind = &ownMind;
    }
    // INTERIM: the player facts the enter-exit step reads: a special state (climbing, falling and the like), the
    // enter-exit flag bits' refusal, the on-foot mode of the enter request and the one flag bit set on leaving a boat.
    uint8_t specialState = 0;
    uint8_t enterExitBlocked = 0;
    uint8_t onFootMode = 0;
    uint8_t leavingBoat = 0;
    bool IsInSpecialState() const { return specialState != 0; }
    // INTERIM: the held weapons: the current type and the last weapon received with its ammunition.
    int32_t currentWeaponType = 0;
    int32_t lastReceivedWeapon = -1;
    int32_t lastReceivedAmmo = 0;
    void ReceiveWeapon(int32_t type, int32_t ammo)
    {
        lastReceivedWeapon = type;
        lastReceivedAmmo = ammo > 99999 ? 99999 : ammo;
    }
    void SetCurrentWeapon(int32_t type) { currentWeaponType = type; }
    // INTERIM: the control pad of a player ped (player types 0 and 1), else null.
    CControlPad* GetControlPad() const;
    // INTERIM: the ped facts the area operations read: burning, the vehicle-contact reference, disposability.
    uint8_t burning = 0;
    CVehicleEntity* vehicleContact = nullptr;
    uint8_t disposable = 1;
    // INTERIM: hurt events lower the health; the count lets callers see each event once.
    int32_t hurtEvents = 0;

    bool IsPlayerType() const { return pedType == 0 || pedType == 1; }
    bool IsDisposable() const { return disposable != 0; }
    // Quadrant 0..3 of a direction relative to the ped's heading: 0 ahead, 1 left, 2 behind, 3 right.
    int32_t GetSideOfDirection(const CVec3& direction) const;
    // INTERIM: a damage or hurt event applied to the ped and posted to its event queue: lowers the health.
    void ApplyHurt(CWorldEntity*, int32_t, int32_t, int32_t, float damage)
    {
        health -= damage;
        ++hurtEvents;
    }
    // INTERIM: the target of the ped's task of a type (1000 kill on foot, 1003 attack vehicle): no such task.
    CWorldEntity* TaskTarget(int32_t) const { return nullptr; }
    // INTERIM: speech lines; the last one asked for is kept.
    int32_t lastSpeech = -1;
    void Speak(int32_t line) { lastSpeech = line; }
    // INTERIM: a weapon given to the ped; no weapon slots yet, the last one given is kept.
    int32_t lastWeaponReceived = 0;
    int32_t lastAmmoReceived = 0;
    void ReceiveWeapon(int32_t type, int32_t ammo, int32_t)
    {
        lastWeaponReceived = type;
        lastAmmoReceived += ammo;
    }
    // INTERIM: a script order carrying an endless hold-still task: none given.
    void GiveHoldStillOrder() {}
    bool IsLiving() const { return pedState != 54 && pedState != 55; }
    bool HasPedFlag(int32_t n) const { return (pedFlags[n >> 5] >> (n & 31)) & 1; }
    void SetPedFlag(int32_t n, bool on)
    {
        if (on)
            pedFlags[n >> 5] |= 1u << (n & 31);
        else
            pedFlags[n >> 5] &= ~(1u << (n & 31));
    }
    // INTERIM: the ped classes' static tables; none yet.
    static void InitStatics() {}
    // INTERIM: placement of an attached ped at its attachment; the position is left as it is.
    void PlaceAtAttachment() {}
    // INTERIM: the ped's reaction to a vehicle hit; counts the reaction and keeps the impulse in its physics record.
    static void ReactToVehicleHit(CWorldEntity* ped, CWorldEntity* vehicle, int32_t piece, float impulse);
    // INTERIM: the ped code's global lighting switch: off.
    static bool GlobalLightingSwitch() { return false; }

    static void* operator new(size_t) noexcept { return CEntityPools::ms_pedPool->Allocate(); }
    static void operator delete(void* p) { CEntityPools::ms_pedPool->Release(p); }
};
static_assert(sizeof(CPedEntity) <= CEntityPools::kPedSlotSize);
