#include "Code/objects/InteriorManager.h"

#include "Code/objects/FurnitureManager.h"
#include "Code/objects/Interior.h"
#include "Code/objects/InteriorGroup.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimLibrary.h"

CInteriorGroup* CInteriorManager::ms_activeGroups[kMaxActiveGroups] = {};

bool CInteriorManager::ActivateGroup(CInteriorGroup* group)
{
    for (CInteriorGroup*& slot : ms_activeGroups)
        if (!slot || slot == group) {
            slot = group;
            return true;
        }
    return false;
}

void CInteriorManager::DeactivateGroup(CInteriorGroup* group)
{
    for (CInteriorGroup*& slot : ms_activeGroups)
        if (slot == group)
            slot = nullptr;
}

CInteriorGroup* CInteriorManager::FindGroupOfPed(const CPedEntity* ped)
{
    for (CInteriorGroup* group : ms_activeGroups)
        for (int32_t i = 0; group && ped && i < group->pedCount; ++i)
            if (group->peds[i] == ped)
                return group;
    return nullptr;
}

CInterior* CInteriorManager::FindInteriorOfPed(const CPedEntity* ped)
{
    CInteriorGroup* group = FindGroupOfPed(ped);
    for (int32_t i = 0; group && i < group->interiorCount; ++i)
        if (group->interiors[i] && group->interiors[i]->Contains(ped->GetPosition()))
            return group->interiors[i];
    return nullptr;
}

CInterior* CInteriorManager::FindInteriorAt(const CVec3& point)
{
    for (CInteriorGroup* group : ms_activeGroups)
        for (int32_t i = 0; group && i < group->interiorCount; ++i)
            if (group->interiors[i] && group->interiors[i]->Contains(point))
                return group->interiors[i];
    return nullptr;
}

bool CInteriorManager::IsAnimBlockLoaded(int32_t index)
{
    static const char* const kBlocks[3] = {"int_house", "int_shop", "int_office"};
    if (index < 0 || index > 2)
        return false;
    const CAnimBlock* block = CAnimLibrary::FindBlock(kBlocks[index]);
    return block && block->loaded;
}

// INTERIM: see the declaration.
int32_t CInteriorManager::Init() { return CFurnitureManager::Init(); }

// INTERIM: nothing to update until the group code exists.
bool CInteriorManager::Update() { return false; }

void CInteriorManager::Shutdown()
{
    CFurnitureManager::Shutdown();
    for (CInteriorGroup*& slot : ms_activeGroups)
        slot = nullptr;
}
