#include "Code/Core/PlacedEntityInterim.h"

#include <cstddef>

#include "Code/Core/EntityPools.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"

namespace {

class PlacedBuilding : public CWorldEntity {
public:
    PlacedBuilding() { SetType(ENTITY_TYPE_BUILDING); }
    static void* operator new(size_t) noexcept
    {
        return CEntityPools::ms_buildingPool ? CEntityPools::ms_buildingPool->Allocate() : nullptr;
    }
    static void operator delete(void* p) { CEntityPools::ms_buildingPool->Release(p); }
};

class PlacedDummy : public CWorldEntity {
public:
    PlacedDummy() { SetType(ENTITY_TYPE_DUMMY); }
    static void* operator new(size_t) noexcept
    {
        return CEntityPools::ms_dummyPool ? CEntityPools::ms_dummyPool->Allocate() : nullptr;
    }
    static void operator delete(void* p) { CEntityPools::ms_dummyPool->Release(p); }
};

} // namespace

// INTERIM: the animated building variant is a plain building until CBuildingEntity lands.
CWorldEntity* NewPlacedBuildingInterim(bool) { return new PlacedBuilding; }

// INTERIM: a plain dummy until CDummyObjectEntity lands.
CWorldEntity* NewPlacedDummyInterim() { return new PlacedDummy; }

// INTERIM: the entity's own deletion.
void DeletePlacedEntityInterim(CWorldEntity* entity)
{
    if (!entity)
        return;
    CWorldGrid::RemoveEntity(entity);
    delete entity;
}
