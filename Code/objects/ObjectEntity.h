#pragma once
#include <cstddef>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/Vec3.h"

// INTERIM: the object entity; only the per-frame model animation of the world update.
class CObjectEntity : public CPhysicalEntity {
public:
    // INTERIM: the object facts the world queries and area operations read: owner kind, health, the object-data
    // record's kind byte and stay-put byte, and the once-flag byte (the uproot threshold is the physics record's).
    uint8_t ownerKind = 1;
    float health = 1000.0f;
    uint8_t dataKind = 0;
    uint8_t stayPut = 0;
    uint8_t onceFlags = 0;
    // INTERIM: whether the player may lift the object.
    uint8_t liftable = 0;
    // INTERIM: the object's flag word and byte value that vehicle contacts read, kept as set.
    uint32_t objectFlags = 0;
    uint8_t byteValue = 0;

    CObjectEntity() { SetType(ENTITY_TYPE_OBJECT); }
    // INTERIM: a live slot of the object pool whose object is big or is in the world.
    static bool IsValidInWorld(const CWorldEntity* object);
    // Objects of a mission or held by an owner (owner kinds 2, 4, 5 and 6) stay.
    bool CanBeRemoved() const { return ownerKind != 2 && ownerKind != 4 && ownerKind != 5 && ownerKind != 6; }
    // INTERIM: the per-frame model animation of an object on the animated list.
    static void AnimateStep(CWorldEntity*) {}
    // INTERIM: the temporary-object list; nothing is listed yet.
    static void InitTemporaryList() {}
    // INTERIM: the object-specific reaction run first for every object within a blast: none.
    void BlastHook() {}
    // INTERIM: the sweep of temporary objects (owner kind 3) within a radius: none cleared.
    static void ClearArea(const CVec3&, float) {}
    static void RemoveAllTemporary() {}
    // INTERIM: the restart clearing of script, temporary and random objects; nothing is cleared.
    static void RemoveObjectsOfOwnerKind(int) {}
    static void RestoreRandomObjects() {}
    // INTERIM: the object's damage; records the call in its physics record, breaks nothing.
    static void TakeDamage(CWorldEntity* object, const CVec3& point, const CVec3& normal, CWorldEntity* by,
                           int32_t weapon, float amount);

    static void* operator new(size_t) noexcept { return CEntityPools::ms_objectPool->Allocate(); }
    static void operator delete(void* p) { CEntityPools::ms_objectPool->Release(p); }
};
static_assert(sizeof(CObjectEntity) <= CEntityPools::kObjectSlotSize);
