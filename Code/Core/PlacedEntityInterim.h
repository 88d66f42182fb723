#pragma once
#include <cstdint>

class CWorldEntity;

// INTERIM: CBuildingEntity (plain and with a per-frame model update) and CDummyObjectEntity taken from their pools
// by the placement reader; plain entities of the right type in the building and dummy pools. Null when the pool is
// full or not created.
CWorldEntity* NewPlacedBuildingInterim(bool animated);
// INTERIM: CDummyObjectEntity from the dummy pool.
CWorldEntity* NewPlacedDummyInterim();
// INTERIM: deletion of a placed building or dummy (removed from the world, destroyed, slot freed).
void DeletePlacedEntityInterim(CWorldEntity* entity);

