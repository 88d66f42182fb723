#include "Code/objects/InteriorManager.h"

#include "Code/Core/WorldEntity.h"
#include "Code/objects/FurnitureManager.h"
#include "Code/objects/Interior.h"
#include "Code/objects/InteriorGroup.h"
#include "Code/objects/ObjectEntity.h"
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
        if (group->interiors[i] && group->interiors[i]->IsPointInside(ped->GetPosition(), 0.0f, 0.0f, 0.0f))
            return group->interiors[i];
    return nullptr;
}

CInterior* CInteriorManager::FindInteriorAt(const CVec3& point)
{
    for (CInteriorGroup* group : ms_activeGroups)
        for (int32_t i = 0; group && i < group->interiorCount; ++i)
            if (group->interiors[i] && group->interiors[i]->IsPointInside(point, 0.0f, 0.0f, 0.0f))
                return group->interiors[i];
    return nullptr;
}

bool CInteriorManager::IsFurniture(const CWorldEntity* entity)
{
    return entity && entity->IsBuilding() && entity->HasFlag(kInteriorFurnitureFlag);
}

bool CInteriorManager::GetFurnitureBlockCorners(const CWorldEntity* entity, CVec3 corners[4])
{
    for (CInteriorGroup* group : ms_activeGroups)
        for (int32_t i = 0; group && i < CInteriorGroup::kMaxInteriors; ++i)
            if (CInterior* room = group->interiors[i])
                if (const CPlacedFurniture* record = room->FindPlacedFurniture(entity))
                    return room->GetFurnitureBlockCorners(record, corners);
    return false;
}

bool CInteriorManager::WasFurnished(int32_t roomId)
{
    for (int32_t i = 0; i < ms_furnishedCount; ++i)
        if (ms_furnishedRooms[i] == roomId)
            return true;
    return false;
}

void CInteriorManager::AddFurnishedRoom(int32_t roomId)
{
    if (!WasFurnished(roomId) && ms_furnishedCount < kMaxFurnishedRooms)
        ms_furnishedRooms[ms_furnishedCount++] = roomId;
}

int32_t CInteriorManager::FindRememberedObject(int32_t roomId, int32_t modelId, float x, float y, float z)
{
    for (int32_t i = 0; i < ms_rememberedCount; ++i) {
        const CRememberedObject& r = ms_remembered[i];
        if (r.roomId == roomId && r.modelId == modelId && r.position.x == x && r.position.y == y && r.position.z == z)
            return i;
    }
    return -1;
}

int32_t CInteriorManager::FindRememberedObjectOf(const CWorldEntity* object)
{
    for (int32_t i = 0; object && i < ms_rememberedCount; ++i)
        if (static_cast<const CWorldEntity*>(ms_remembered[i].object) == object)
            return i;
    return -1;
}

void CInteriorManager::SetFurnitureTaken(const CWorldEntity* object, bool taken)
{
    const int32_t i = FindRememberedObjectOf(object);
    if (i >= 0)
        ms_remembered[i].taken = taken ? 1 : 0;
}

void CInteriorManager::RememberObject(CObjectEntity* object, int32_t modelId, int32_t roomId, const CVec3& position)
{
    if (ms_rememberedCount >= kMaxRemembered)
        return;
    ms_remembered[ms_rememberedCount++] = CRememberedObject{object, modelId, roomId, position, 0};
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
