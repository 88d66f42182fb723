#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PhysicalEntity.h"

class CVehicleEntity;
struct CPlayerData;
struct CPedMind;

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
    CPedMind* mind = nullptr;

    CPedEntity() { SetType(ENTITY_TYPE_PED); }
    bool IsPlayerType() const { return pedType == 0 || pedType == 1; }
    bool IsLiving() const { return pedState != 54 && pedState != 55; }
    // INTERIM: the ped classes' static tables; none yet.
    static void InitStatics() {}
    // INTERIM: placement of an attached ped at its attachment; the position is left as it is.
    void PlaceAtAttachment() {}

    static void* operator new(size_t) noexcept { return CEntityPools::ms_pedPool->Allocate(); }
    static void operator delete(void* p) { CEntityPools::ms_pedPool->Release(p); }
};
static_assert(sizeof(CPedEntity) <= CEntityPools::kPedSlotSize);

// INTERIM: the player ped; its constructor ties it to the player record of its index.
class CPlayerPedEntity : public CPedEntity {
public:
    explicit CPlayerPedEntity(int32_t playerIndex);
    // INTERIM: raises the wanted level kept in the player's wanted state.
    void RaiseWantedLevel(int32_t level);
    // INTERIM: the player ped's statics and HUD drawing; nothing drawn yet.
    static void InitStatics() {}
    static void DrawHud(CPedEntity*) {}
    static void DrawTargetInfo(CPedEntity*, int32_t, float, float) {}
    static void RenderTargeting(CPedEntity*) {}
};
static_assert(sizeof(CPlayerPedEntity) <= CEntityPools::kPedSlotSize);

// INTERIM: the player's outfit record.
struct COutfit {
    uint8_t bytes[120];
    void Clear()
    {
        for (uint8_t& b : bytes)
            b = 0;
    }
};

// INTERIM: the ped population's removal of one ped.
struct CPedSpawner {
    static void DestroyPed(CPedEntity* ped);
    // INTERIM: the population's reset and per-frame steps; no population yet.
    static void Init() {}
    static void Update(int32_t) {}
    static void UpdateGroups() {}
};
