#include "Code/ai/AttractorRegistry.h"

#include <cmath>
#include <cstring>

#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/AttractorPoint.h"
#include "Code/ai/AttractorSeeker.h"
#include "Code/ai/PedGeometry.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/AttractorApproachTasks.h"
#include "Code/tasks/ScriptAttractorTasks.h"
#include "Code/tasks/UseAttractorTasks.h"

int32_t CAttractorRegistry::usedCount = 0;

namespace {

constexpr int32_t kMaxPoints = 64;
CAttractorPoint* g_points[kMaxPoints] = {};

constexpr uint8_t kAttractorType = 3;
constexpr int32_t kQueueOffset = 16;
constexpr int32_t kUseOffset = 28;
constexpr int32_t kForwardOffset = 40;

CVec3 EffectVector(const C2dEffect* effect, int32_t offset)
{
    const uint32_t x = effect->GetU32(offset), y = effect->GetU32(offset + 4), z = effect->GetU32(offset + 8);
    CVec3 v;
    std::memcpy(&v.x, &x, 4);
    std::memcpy(&v.y, &y, 4);
    std::memcpy(&v.z, &z, 4);
    return v;
}

} // namespace

// INTERIM: see the declaration.
bool CAttractorRegistry::HasRoom(const C2dEffect* effect, const CWorldEntity*)
{
    return effect && effect->type == kAttractorType;
}

bool CAttractorRegistry::CanPedUseAttractor(const C2dEffect* effect, const CPlacementMatrix& matrix,
                                            const CPedEntity* ped)
{
    const CVec3 at = MultiplyPoint(matrix, effect->position);
    const CVec3& p = ped->GetPosition();
    if (CAttractorSeeker::KindOf(effect) == CAttractorSeeker::kShelterKind) {
        CCollisionContact contact{};
        CWorldEntity* hit = nullptr;
        return !CWorldGrid::TraceLine(p, at, contact, hit, true, false, false, false, false);
    }
    const CVec3 forward = MultiplyDirection(matrix, EffectVector(effect, kForwardOffset));
    if (!(CVec3::Dot(forward, p) - CVec3::Dot(forward, at) > 0.0f))
        return false;
    CVec3 away(p.x - at.x, p.y - at.y, 0.0f);
    away.MakeUnit();
    if (!(CVec3::Dot(forward, away) > 0.25f))
        return false;
    return CPedGeometry::CheckWalkable(p, at, 0, 2.0f) == CPedGeometry::WALK_OK;
}

// INTERIM: see the declaration.
void CAttractorRegistry::AddPoint(CAttractorPoint* point)
{
    for (CAttractorPoint*& slot : g_points) {
        if (!slot) {
            slot = point;
            return;
        }
    }
}

// INTERIM: see the declaration.
void CAttractorRegistry::RemovePoint(const CAttractorPoint* point)
{
    for (CAttractorPoint*& slot : g_points)
        if (slot == point)
            slot = nullptr;
}

// INTERIM: see the declaration.
CPedEntity* CAttractorRegistry::FrontPedAt(const C2dEffect* effect, const CWorldEntity* entity)
{
    for (const CAttractorPoint* point : g_points)
        if (point && point->effect == effect && point->entity == entity)
            return point->FrontPed();
    return nullptr;
}

namespace {

constexpr int32_t kScriptAttractorKind = 7;
constexpr int32_t kMaxKind = 9;

// The place of the ped at index i of the queue: the attractor's position, one unit back along the queue direction
// per ped ahead; the front faces along the use direction, the others along the queue.
void QueuePlace(const CAttractorPoint* point, int32_t i, CVec3& at, float& heading)
{
    const CPlacementMatrix& m = point->entity ? point->entity->GetFullMatrix() : CPositionedObject::Identity();
    const CVec3 queue = MultiplyDirection(m, EffectVector(point->effect, kQueueOffset));
    const CVec3 facing = i == 0 ? MultiplyDirection(m, EffectVector(point->effect, kUseOffset)) : queue;
    at = MultiplyPoint(m, point->effect->position) - queue * static_cast<float>(i);
    heading = DirectionAngleRadians(facing.x, facing.y, 0.0f, 0.0f);
}

// Whether the task the point holds for the ped is the walk to its place.
bool IsWalking(const CAttractorPoint* point, const CPedEntity* ped)
{
    for (const CAttractorPoint::TaskEntry& entry : point->tasks)
        if (entry.ped == ped)
            return entry.walking != 0;
    return false;
}

CTask* FrontTask(CAttractorPoint* point)
{
    if (point->GetKind() == kScriptAttractorKind)
        return new CTaskComplexScriptAttractor(point);
    return new CTaskComplexAttractorActivity(point);
}

bool LeavePoint(CPedEntity* ped, CAttractorPoint* point)
{
    if (!point)
        return false;
    const bool wasFront = point->FrontPed() == ped;
    if (!point->RemoveFromQueue(ped))
        return false;
    if (point->registryOwned && point->queueCount == 0) {
        delete point;
        return true;
    }
    if (wasFront && point->registryOwned && point->FrontPed() && !IsWalking(point, point->FrontPed()))
        point->SetTaskForPed(point->FrontPed(), FrontTask(point));
    return true;
}

} // namespace

// INTERIM: see the declaration.
bool CAttractorRegistry::ReleasePed(CPedEntity* ped, CAttractorPoint* point) { return LeavePoint(ped, point); }

// INTERIM: see the declaration.
bool CAttractorRegistry::HandOverPed(CPedEntity* ped, CAttractorPoint* point)
{
    // A walk may outlive its point: only a listed point is looked at.
    bool listed = false;
    for (const CAttractorPoint* p : g_points)
        listed = listed || (point && p == point);
    if (!listed || !point->HasPed(ped))
        return false;
    int32_t place = 0;
    while (point->queue[place] != ped)
        ++place;
    point->SetTaskForPed(ped, place == 0 ? FrontTask(point) : new CTaskComplexWaitInAttractorQueue(point, place));
    return true;
}

// INTERIM: see the declaration.
bool CAttractorRegistry::RemovePed(CPedEntity* ped, CAttractorPoint* point) { return LeavePoint(ped, point); }

// INTERIM: see the declaration.
CAttractorPoint* CAttractorRegistry::FindForPed(const CPedEntity* ped, const C2dEffect* effect,
                                                const CWorldEntity* entity)
{
    for (CAttractorPoint* point : g_points)
        if (point && point->effect == effect && point->entity == entity && point->HasPed(ped))
            return point;
    return nullptr;
}

// INTERIM: see the declaration.
CAttractorPoint* CAttractorRegistry::RegisterPed(CPedEntity* ped, const C2dEffect* effect, CWorldEntity* entity,
                                                 int32_t mode)
{
    if (!effect || effect->type != kAttractorType || CAttractorSeeker::KindOf(effect) > kMaxKind)
        return nullptr;
    CAttractorPoint* point = nullptr;
    for (CAttractorPoint* p : g_points)
        if (p && p->effect == effect && p->entity == entity)
            point = p;
    if (point && point->HasPed(ped))
        return nullptr;
    if (!point) {
        bool room = false;
        for (const CAttractorPoint* p : g_points)
            room = room || !p;
        if (!room)
            return nullptr;
        point = new CAttractorPoint(effect, entity);
        point->registryOwned = 1;
    }
    if (!point->AddToQueue(ped)) {
        if (point->queueCount == 0)
            delete point;
        return nullptr;
    }
    const int32_t place = point->queueCount - 1;
    CVec3 at;
    float heading = 0.0f;
    QueuePlace(point, place, at, heading);
    point->SetTaskForPed(ped, new CTaskComplexGoToAttractor(point, at, place, mode, heading, 0.0f));
    return point;
}
