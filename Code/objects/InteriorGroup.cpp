#include "Code/objects/InteriorGroup.h"

#include "Code/Core/EntityPools.h"
#include "Code/Core/GameRandom.h"
#include "Code/objects/Interior.h"
#include "Code/objects/InteriorManager.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/streaming/ResourceStreamer.h"

namespace {

// The animation blocks of the group kinds, streamed as resources from this id on.
constexpr const char* kGroupAnimBlocks[3] = {"int_house", "int_shop", "int_office"};
constexpr int32_t kAnimBlockResourceBase = 25575;

} // namespace

void CInteriorGroup::Init(CBuildingEntity* owner, uint8_t group)
{
    for (CInterior*& room : interiors)
        room = nullptr;
    for (CPedEntity*& ped : peds)
        ped = nullptr;
    interiorCount = 0;
    pedCount = 0;
    viewerInside = viewerInsideBefore = 0;
    routeBuilt = pedsCreated = animBlockHeld = 0;
    kind = KIND_NONE;
    marker = nullptr;
    building = owner;
    effectGroup = group;
}

void CInteriorGroup::AddInterior(CInterior* room)
{
    for (CInterior*& free : interiors)
        if (!free) {
            free = room;
            ++interiorCount;
            return;
        }
}

bool CInteriorGroup::HasRoomKind(uint8_t roomKind) const
{
    for (const CInterior* room : interiors)
        if (room && room->info.kind == roomKind)
            return true;
    return false;
}

void CInteriorGroup::SetupKind()
{
    if (HasRoomKind(2))
        kind = KIND_HOUSE;
    else if (HasRoomKind(0) || HasRoomKind(6))
        kind = KIND_SHOP;
    else if (HasRoomKind(1))
        kind = KIND_OFFICE;
    else
        kind = KIND_NONE;
    RequestAnimBlock();
}

void CInteriorGroup::RequestAnimBlock()
{
    if (animBlockHeld || kind < 0 || kind > 2)
        return;
    const int32_t index = CAnimLibrary::GetBlockIndex(kGroupAnimBlocks[kind]);
    const CAnimBlock* block = CAnimLibrary::GetBlock(index);
    if (block && block->loaded) {
        CAnimLibrary::AddBlockRef(index);
        animBlockHeld = 1;
    } else if (index >= 0) {
        CResourceStreamer::RequestResource(kAnimBlockResourceBase + index, 0x08);
    }
}

// INTERIM: the route network and the peds of the group are not built yet; the group only holds its animation block.
void CInteriorGroup::Update() { RequestAnimBlock(); }

void CInteriorGroup::Clear()
{
    for (CInterior*& room : interiors) {
        if (!room)
            continue;
        room->Clear();
        CInteriorManager::ReleaseInterior(room);
        room = nullptr;
    }
    interiorCount = 0;
    for (int32_t i = 0; i < kMaxPeds; ++i) {
        CPedEntity* ped = peds[i];
        if (!ped)
            continue;
        const CEntityPool* pool = CEntityPools::ms_pedPool;
        if (pool && pool->IsInUse(pool->IndexOf(ped))) {
            if (!ped->IsLiving())
                CInteriorManager::ms_occupantAlive[i] = 0;
            CPedSpawner::DestroyPed(ped);
        } else {
            CInteriorManager::ms_occupantAlive[i] = 0;
        }
        peds[i] = nullptr;
    }
    pedCount = 0;
    CRoadNetwork::RemoveInteriorPaths(slot);
    if (animBlockHeld) {
        CAnimLibrary::RemoveBlockRef(CAnimLibrary::GetBlockIndex(kGroupAnimBlocks[kind]));
        animBlockHeld = 0;
    }
}

CInterior* CInteriorGroup::GetRandomInterior() const
{
    int32_t k = GameRandomBelow(interiorCount);
    for (CInterior* room : interiors)
        if (room && k-- == 0)
            return room;
    return nullptr;
}

// INTERIM: a plain search over the group's interiors.
bool CInteriorGroup::FindNearestFreePoint(int32_t type, CInteriorInfoPoint** point, CInterior** interior,
                                          float* distanceSq, float x, float y, float z, float radius)
{
    const CVec3 at(x, y, z);
    CInteriorInfoPoint* best = nullptr;
    CInterior* bestInterior = nullptr;
    float bestSq = radius * radius;
    for (int32_t i = 0; i < interiorCount; ++i) {
        CInterior* room = interiors[i];
        if (!room || !room->IsPointInside(at, 0.0f, 0.0f, 0.0f))
            continue;
        for (int32_t j = 0; j < room->pointCount; ++j) {
            CInteriorInfoPoint& p = room->points[j];
            if (p.inUse || (type >= 0 && p.type != type))
                continue;
            const float d2 = (p.position - at).LengthSquared();
            if (d2 <= bestSq) {
                best = &p;
                bestInterior = room;
                bestSq = d2;
            }
        }
    }
    if (point)
        *point = best;
    if (interior)
        *interior = bestInterior;
    if (distanceSq && best)
        *distanceSq = bestSq;
    return best != nullptr;
}

// INTERIM: a uniform draw among the free points of the type.
bool CInteriorGroup::PickRandomFreePoint(int32_t type, CInteriorInfoPoint** point, CInterior** interior)
{
    int32_t free = 0;
    for (int32_t i = 0; i < interiorCount; ++i)
        for (int32_t j = 0; interiors[i] && j < interiors[i]->pointCount; ++j)
            if (!interiors[i]->points[j].inUse && interiors[i]->points[j].type == type)
                ++free;
    *point = nullptr;
    if (interior)
        *interior = nullptr;
    if (free == 0)
        return false;
    int32_t pick = GameRandomBelow(free);
    for (int32_t i = 0; i < interiorCount; ++i)
        for (int32_t j = 0; interiors[i] && j < interiors[i]->pointCount; ++j) {
            CInteriorInfoPoint& p = interiors[i]->points[j];
            if (p.inUse || p.type != type || pick-- != 0)
                continue;
            *point = &p;
            if (interior)
                *interior = interiors[i];
            return true;
        }
    return false;
}
