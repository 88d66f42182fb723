#include "Code/peds/PedSpawner.h"

#include "Code/Core/DataFileLoader.h"

// INTERIM: removes the ped from the world and deletes it.
void CPedSpawner::DestroyPed(CPedEntity* ped)
{
    ped->RemoveFromWorld();
    ped->LeaveMovingList();
    delete ped;
}

void CPedSpawner::Init()
{
    CDataFileLoader::LoadPedGroups();
    CDataFileLoader::LoadCarGroups();
}

namespace {

// The count a ped type belongs to, or null for types that are marked but not counted.
int32_t* CounterOf(int32_t type)
{
    switch (type) {
    case 4:
    case 20:
        return &CPedSpawner::civilianMen;
    case 5:
    case 22:
        return &CPedSpawner::civilianWomen;
    case 6:
        return &CPedSpawner::police;
    case 17:
        return &CPedSpawner::dealers;
    case 18:
    case 19:
        return &CPedSpawner::emergency;
    default:
        return type >= 7 && type <= 16 ? &CPedSpawner::gangCounts[type - 7] : nullptr;
    }
}

} // namespace

// INTERIM: the population's counting of one ped.
void CPedSpawner::CountPed(CPedEntity* ped, bool remove)
{
    if (!ped || ped->HasPedFlag(PED_FLAG2_POPULATION_COUNTED) != remove)
        return;
    ped->SetPedFlag(PED_FLAG2_POPULATION_COUNTED, !remove);
    if (int32_t* counter = CounterOf(ped->pedType))
        *counter += remove ? -1 : 1;
}
