/*
 * Creates, frees and checks buildings through the shared building pool, and swaps their models. A
 * building is marked as a collision user when constructed. The animated kind brings its render
 * frame and skeleton up to date just before it is drawn.
 */
#include "Code/Core/BuildingEntity.h"

#include "Code/Core/EntityPools.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/ResourceStreamer.h"

CBuildingEntity::CBuildingEntity()
{
    SetType(ENTITY_TYPE_BUILDING);
    m_flags |= ENTITY_FLAG_USES_COLLISION;
}

// Null when the pool is full or not created.
void* CBuildingEntity::operator new(size_t) noexcept
{
    // Being noexcept, a null result makes the new expression yield null without running the
    // constructor.
    return CEntityPools::ms_buildingPool ? CEntityPools::ms_buildingPool->Allocate() : nullptr;
}

void CBuildingEntity::operator delete(void* p)
{
    if (p && CEntityPools::ms_buildingPool)
        CEntityPools::ms_buildingPool->Release(p);
}

bool CBuildingEntity::IsValidPointer(const void* pointer)
{
    const CEntityPool* pool = CEntityPools::ms_buildingPool;
    if (!pointer || !pool)
        return false;
    return pool->IsInUse(pool->IndexOf(pointer));
}

void CBuildingEntity::ReplaceModel(int32_t modelIndex)
{
    DestroyDrawable();
    const int32_t oldIndex = m_modelIndex;
    // Tested after the drawable is gone, so a reference released with it counts, and before
    // m_modelIndex changes, while the old model can still be looked up.
    if (CModelDef* old = GetModel(); old && old->refCount == 0)
        CResourceStreamer::RemoveResource(oldIndex);
    m_modelIndex = static_cast<int16_t>(modelIndex);
}

void CAnimatedBuildingEntity::CollisionStep() { m_flags |= ENTITY_FLAG_COLLISION_DONE; }

void CAnimatedBuildingEntity::PrepareDraw()
{
    if (!m_renderObject)
        return;
    CWorldEntity::PrepareDraw();
    SyncRenderFrame();
    UpdateSkeleton();
}
