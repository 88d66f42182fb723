#include "Code/Core/DummyEntity.h"

#include "Code/Core/EntityPools.h"

CDummyEntity::CDummyEntity() { SetType(ENTITY_TYPE_DUMMY); }

void* CDummyEntity::operator new(size_t) noexcept { return CEntityPools::ms_dummyPool->Allocate(); }

void CDummyEntity::operator delete(void* p) { CEntityPools::ms_dummyPool->Release(p); }

bool CDummyEntity::IsValidPointer(const void* pointer)
{
    const CEntityPool* pool = CEntityPools::ms_dummyPool;
    if (!pointer || !pool)
        return false;
    return pool->IsInUse(pool->IndexOf(pointer));
}
