#pragma once
#include <cstddef>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PhysicalEntity.h"

// INTERIM: the object entity; only the per-frame model animation of the world update.
class CObjectEntity : public CPhysicalEntity {
public:
    CObjectEntity() { SetType(ENTITY_TYPE_OBJECT); }
    // INTERIM: the per-frame model animation of an object on the animated list.
    static void AnimateStep(CWorldEntity*) {}
    // INTERIM: the temporary-object list; nothing is listed yet.
    static void InitTemporaryList() {}
    static void RemoveAllTemporary() {}

    static void* operator new(size_t) noexcept { return CEntityPools::ms_objectPool->Allocate(); }
    static void operator delete(void* p) { CEntityPools::ms_objectPool->Release(p); }
};
static_assert(sizeof(CObjectEntity) <= CEntityPools::kObjectSlotSize);
