/*
 * Keeps the live attractor points in one list per kind, with one point for each pair of effect and
 * entity, and creates and deletes them as peds come and go. Register joins a ped to a point,
 * making it if needed; PedArrived passes the arrival on; ReleasePed and Deregister take the ped
 * out and delete a point left empty. Tasks can hold a pointer to a point that is already gone, so
 * these calls look it up in the lists before reading it. The remaining functions test whether a
 * ped can reach an effect, place a ped at one, and search for the nearest.
 */
#include "Code/ai/AttractorRegistry.h"

#include <cctype>
#include <cstring>

#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/AttractorSeeker.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedGeometry.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PlacementQueries.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/UseAttractorTasks.h"
#include "Code/worldfx/ScriptEffectTable.h"

int32_t CAttractorRegistry::usedCount = 0;

namespace {

constexpr uint8_t kAttractorType = 3;
constexpr int32_t kMaxKind = 9;
constexpr int32_t kUseOffset = 28;
constexpr int32_t kForwardOffset = 40;
constexpr int32_t kUseTaskType = 235;
// IsQueueSettled casts a task found by this number to CTaskComplexWaitInAttractorQueue, so the
// number must stay that class's type.
constexpr int32_t kWaitTaskType = 234;
constexpr int32_t kKindOffset = 52;
constexpr int32_t kNameOffset = 56;
constexpr int32_t kNameLength = 8;
constexpr int16_t kNearestSearchLimit = 1024;

// The effect's 8-character name equals the wanted one, case aside; no wanted name matches any.
bool AttractorNameMatches(const C2dEffect* effect, const char* name)
{
    if (!name || !name[0])
        return true;
    const char* own = reinterpret_cast<const char*>(effect->data + (kNameOffset - 16));
    // Stops at 8 characters because the stored name may have no terminator. Only the first 8
    // characters of a longer wanted name count, while a shorter one must end where the stored name
    // ends.
    for (int32_t i = 0; i < kNameLength; ++i) {
        // toupper is undefined for negative values other than EOF, hence the cast through unsigned
        // char.
        const int a = std::toupper(static_cast<unsigned char>(own[i]));
        const int b = std::toupper(static_cast<unsigned char>(name[i]));
        if (a != b)
            return false;
        if (a == 0)
            return true;
    }
    return true;
}

CVec3 EffectVector(const C2dEffect* effect, int32_t offset)
{
    CVec3 v;
    std::memcpy(&v.x, effect->data + (offset - 16), 4);
    std::memcpy(&v.y, effect->data + (offset - 12), 4);
    std::memcpy(&v.z, effect->data + (offset - 8), 4);
    return v;
}

int32_t KindOf(const C2dEffect* effect) { return CAttractorSeeker::KindOf(effect); }

bool IsAttractor(const C2dEffect* effect) { return effect && effect->type == kAttractorType; }

} // namespace

CAttractorRegistry& CAttractorRegistry::Instance()
{
    static CAttractorRegistry registry;
    return registry;
}

CAttractorPoint* CAttractorRegistry::FindPoint(const C2dEffect* effect, const CWorldEntity* entity) const
{
    // The kind has to be checked before it is used to index lists.
    if (!IsAttractor(effect) || KindOf(effect) > kMaxKind)
        return nullptr;
    for (CAttractorPoint* point : lists[KindOf(effect)])
        if (point->effect == effect && point->entity == entity)
            return point;
    return nullptr;
}

// Compares addresses only and never reads through the given pointer, so it can be asked about a
// point that has been deleted.
bool CAttractorRegistry::IsListed(const CAttractorPoint* point) const
{
    if (!point)
        return false;
    for (const auto& list : lists)
        for (const CAttractorPoint* p : list)
            if (p == point)
                return true;
    return false;
}

bool CAttractorRegistry::IsPedAtAttractor(const CPedEntity* ped, const C2dEffect* effect,
                                          const CWorldEntity* entity) const
{
    return FindPointOfPed(ped, effect, entity) != nullptr;
}

CAttractorPoint* CAttractorRegistry::FindPointOfPed(const CPedEntity* ped, const C2dEffect* effect,
                                                    const CWorldEntity* entity) const
{
    CAttractorPoint* point = FindPoint(effect, entity);
    // Find takes the array's non-const element type; the ped is only compared, not changed.
    auto* key = const_cast<CPedEntity*>(ped);
    if (point && (point->arrivals.Find(key) >= 0 || point->queue.Find(key) >= 0))
        return point;
    return nullptr;
}

bool CAttractorRegistry::IsPedRegistered(const CPedEntity* ped) const
{
    auto* key = const_cast<CPedEntity*>(ped);
    for (const auto& list : lists)
        for (const CAttractorPoint* point : list)
            if (point->arrivals.Find(key) >= 0 || point->queue.Find(key) >= 0)
                return true;
    return false;
}

CPedEntity* CAttractorRegistry::FrontPedAt(const C2dEffect* effect, const CWorldEntity* entity) const
{
    const CAttractorPoint* point = FindPoint(effect, entity);
    return point ? point->FrontPed() : nullptr;
}

bool CAttractorRegistry::HasRoom(const C2dEffect* effect, const CWorldEntity* entity) const
{
    if (!IsAttractor(effect))
        return false;
    // Kinds above 9 are never registered, so no limit applies to them and the answer is yes.
    if (KindOf(effect) > kMaxKind)
        return true;
    const CAttractorPoint* point = FindPoint(effect, entity);
    // A missing point counts as room, because Register creates it on demand. Peds still walking in
    // use up places too.
    return !point || static_cast<int32_t>(point->arrivals.count + point->queue.count) < point->maxPeds;
}

bool CAttractorRegistry::IsQueueSettled(const C2dEffect* effect, const CWorldEntity* entity) const
{
    if (!IsAttractor(effect))
        return false;
    if (KindOf(effect) > kMaxKind)
        return true;
    const CAttractorPoint* point = FindPoint(effect, entity);
    if (!point || point->queue.count == 0)
        return true;
    // Only the last queued ped is examined; walkers are ignored. With three queued, it must be in
    // the wait task with queueIndex 2, so a ped still moving up, or waiting under an older index,
    // makes the queue unsettled.
    const uint32_t n = point->queue.count;
    const CPedEntity* last = point->queue[n - 1];
    if (!last)
        return true;
    if (!last->mind)
        return false;
    // True for a lone ped and for any ped of a shelter; such a ped must be using the attractor,
    // not waiting.
    if (point->IsAtFront(last))
        return last->mind->taskManager.FindCurrentTaskOfType(kUseTaskType) != nullptr;
    const CTask* wait = last->mind->taskManager.FindCurrentTaskOfType(kWaitTaskType);
    return wait && static_cast<const CTaskComplexWaitInAttractorQueue*>(wait)->queueIndex == static_cast<int32_t>(n - 1);
}

CAttractorPoint* CAttractorRegistry::Register(CPedEntity* ped, const C2dEffect* effect, CWorldEntity* entity,
                                              int32_t approachMoveState)
{
    if (!effect)
        return nullptr;
    // The effect must come from the script table or really belong to the given entity; other pairs
    // get no point.
    if (CScriptEffectTable::IndexOf(effect) < 0 && !IsAttractorEffectOfEntity(effect, entity))
        return nullptr;
    if (IsPedAtAttractor(ped, effect, entity))
        return nullptr;
    if (effect->type != kAttractorType || KindOf(effect) > kMaxKind)
        return nullptr;
    // approachMoveState is not used on this path: a ped joining an existing point walks with the
    // move state given when the point was created.
    if (CAttractorPoint* point = FindPoint(effect, entity)) {
        point->AddArrival(ped);
        return point;
    }
    CAttractorPoint* point = NewAttractorPoint(KindOf(effect), effect, entity, approachMoveState);
    if (!point)
        return nullptr;
    // An unlisted point could not be found again and would hold its pool slot for good.
    if (!lists[KindOf(effect)].Append(point)) {
        delete point;
        return nullptr;
    }
    point->AddArrival(ped);
    return point;
}

bool CAttractorRegistry::PedArrived(CPedEntity* ped, CAttractorPoint* point)
{
    // A walk may outlive its point: the point is looked at only once it is known to be listed.
    if (!point || !IsPedRegistered(ped) || !IsListed(point))
        return false;
    return point->OnPedArrived(ped);
}

// May delete the point, so callers must not touch it afterwards.
void CAttractorRegistry::DeleteIfEmpty(CAttractorPoint* point)
{
    if (point->arrivals.count + point->queue.count != 0)
        return;
    // GetKind is read while the point still exists, and the list drops it before the delete so
    // that no search meets a dead pointer.
    lists[point->GetKind()].Remove(point);
    delete point;
}

bool CAttractorRegistry::ReleasePed(CPedEntity* ped, CAttractorPoint* point)
{
    if (!point || !IsPedRegistered(ped) || !IsListed(point))
        return false;
    // Acts on queued peds only: a ped still walking in stays registered, and Deregister is the
    // call that covers both states.
    point->RemovePed(ped);
    DeleteIfEmpty(point);
    return true;
}

bool CAttractorRegistry::Deregister(CPedEntity* ped, CAttractorPoint* point)
{
    if (!point || !IsPedRegistered(ped) || !IsListed(point))
        return false;
    // Removing a ped from arrivals does not touch its task entry, so the entry is dropped first.
    // For a queued ped, RemovePed then finds no entry, which is harmless.
    point->RemoveEntry(ped);
    // A leaving walker does not change the queue length, so the other walkers keep their target.
    if (!point->arrivals.Remove(ped))
        point->RemovePed(ped);
    DeleteIfEmpty(point);
    return true;
}

bool CanPedUseAttractor(const C2dEffect* effect, const CPlacementMatrix& matrix, const CPedEntity* ped)
{
    const CVec3 at = MultiplyPoint(matrix, effect->position);
    const CVec3& p = ped->GetPosition();
    // Shelter peds may come from any side, so a clear line to the point is enough.
    if (CAttractorSeeker::KindOf(effect) == CAttractorSeeker::kShelterKind)
        return CWorldGrid::IsLineClear(p, at, true, false, false, false, false);
    const CVec3 forward = MultiplyDirection(matrix, EffectVector(effect, kForwardOffset));
    // The ped must be on the forward side of the effect. Writing the test as a negated comparison
    // also rejects NaN.
    if (!(CVec3::Dot(forward, p) - CVec3::Dot(forward, at) > 0.0f))
        return false;
    // Height is dropped before the angle test. With forward (1, 0, 0), a ped offset by (1, 3)
    // scores about 0.32 and passes, while (1, 4) scores about 0.24 and fails.
    CVec3 away(p.x - at.x, p.y - at.y, 0.0f);
    away.MakeUnit();
    if (!(CVec3::Dot(forward, away) > 0.25f))
        return false;
    return CPedGeometry::CheckWalkable(p, at, 0, 2.0f) == CPedGeometry::WALK_OK;
}

void PlacePedAtAttractor(const C2dEffect* effect, CWorldEntity* entity, CPedEntity* ped, float distance)
{
    const CPlacementMatrix& m = entity ? entity->GetFullMatrix() : CPositionedObject::Identity();
    const CVec3 at = MultiplyPoint(m, effect->position);
    const CVec3 use = MultiplyDirection(m, EffectVector(effect, kUseOffset));
    const CVec3 forward = MultiplyDirection(m, EffectVector(effect, kForwardOffset));
    // The ped stands out along the forward vector but faces along the use vector; the two are
    // separate fields of the effect.
    CVec3 spot = at + forward * distance;
    SnapPointToGround(spot);
    ped->SetPosition(spot);
    const float heading = WrapAngleRadians(DirectionAngleRadians(use.x, use.y, 0.0f, 0.0f));
    // Both headings are set, so no turn toward an older desired heading is left over, and
    // ApplyHeading follows once they are final.
    ped->heading = heading;
    ped->desiredHeading = heading;
    ped->ApplyHeading();
}

bool CAttractorRegistry::FindNearest(const CVec3& point, int32_t model, int32_t kind, const char* name,
                                     bool registryTest, const C2dEffect* excluded, const C2dEffect** outEffect,
                                     CWorldEntity** outEntity, float radius)
{
    // Static, so the 1024 pointers stay off the stack; each search overwrites the last, and the
    // function must not run on two threads at once.
    static CWorldEntity* found[kNearestSearchLimit];
    int16_t count = 0;
    // A negative model searches entities of any model.
    if (model < 0)
        CWorldGrid::GatherInRadius(point, radius, false, &count, kNearestSearchLimit, found, true, false, false, true,
                                   false);
    else
        CWorldGrid::GatherModelInRadius(model, point, false, &count, kNearestSearchLimit, found, true, false, false,
                                        true, false, radius);
    const C2dEffect* bestEffect = nullptr;
    CWorldEntity* bestEntity = nullptr;
    float bestDistanceSq = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        CWorldEntity* entity = found[i];
        CModelDef* def = entity->GetModel();
        if (!def)
            continue;
        for (int32_t e = 0; e < def->effectCount; ++e) {
            const C2dEffect* effect = def->GetEffect(e);
            if (!effect || effect->type != kAttractorType || effect == excluded ||
                effect->data[kKindOffset - 16] != kind || !AttractorNameMatches(effect, name))
                continue;
            // Skips effects whose point is full, so the result can be farther away than the
            // nearest match.
            if (registryTest && !Instance().HasRoom(effect, entity))
                continue;
            // Measured to the effect, not to the entity's origin. The radius limits which entities
            // are gathered and is not applied to this distance.
            const float d = (MultiplyPoint(entity->GetFullMatrix(), effect->position) - point).LengthSquared();
            // The first candidate wins without a starting maximum, and on a tie the earlier one is
            // kept.
            if (!bestEffect || d < bestDistanceSq) {
                bestEffect = effect;
                bestEntity = entity;
                bestDistanceSq = d;
            }
        }
    }
    // Both outputs are optional and are written as null when nothing matches, so old values do not
    // survive a failed search.
    if (outEffect)
        *outEffect = bestEffect;
    if (outEntity)
        *outEntity = bestEntity;
    return bestEffect != nullptr;
}
