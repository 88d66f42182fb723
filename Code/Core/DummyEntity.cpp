/*
 * Takes the memory of dummies from the shared dummy pool and gives it back there.
 */
#include "Code/Core/DummyEntity.h"

#include "Code/Core/EntityPools.h"

CDummyEntity::CDummyEntity() { SetType(ENTITY_TYPE_DUMMY); }

// Null when the pool is full or not created.
void* CDummyEntity::operator new(size_t) noexcept
{
    // As this operator is noexcept, a null result makes the new expression skip the constructor
    // and yield null.
    return CEntityPools::ms_dummyPool ? CEntityPools::ms_dummyPool->Allocate() : nullptr;
}

void CDummyEntity::operator delete(void* p)
{
    if (p && CEntityPools::ms_dummyPool)
        CEntityPools::ms_dummyPool->Release(p);
}

bool CDummyEntity::IsValidPointer(const void* pointer)
{
    const CEntityPool* pool = CEntityPools::ms_dummyPool;
    if (!pointer || !pool)
        return false;
    return pool->IsInUse(pool->IndexOf(pointer));
}
