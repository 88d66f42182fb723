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
