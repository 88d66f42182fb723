/*
 * Thins out peds and objects away from the focus point and swaps map objects with their dummies. A
 * dummy that comes within exchange distance turns into a real object; once that object is far away
 * it is deleted and its dummy returns. Temporary objects have no such return and are simply
 * deleted. Peds are judged by rings around the focus, by whether they are in view and by a hold
 * time renewed at each sighting. The regular scan spreads objects and dummies over 32 frames but
 * looks at all peds each time, while other entry points sweep whole pools at once.
 */
#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/DummyEntity.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/objects/DummyObjectEntity.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PedSpawnerShared.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgEngine.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/vehicles/VehicleEntity.h"

using namespace spawner;

namespace {

constexpr uint32_t kDeadRemovalMs = 30000;
constexpr uint32_t kDeadRemovalFrenzyMs = 15000;
constexpr uint32_t kDeadRemovalGangFightMs = 8000;
constexpr int32_t kPoliceHoldMs = 10000;
constexpr int32_t kOtherHoldMs = 4000;
constexpr float kFarRing = 105.0f;
constexpr float kOuterRing = 75.5f;
constexpr float kNearRing = 25.0f;
constexpr float kGangExtraDistance = 30.0f;
constexpr float kExchangeDistance = 80.0f;
constexpr float kLongExchangeDistance = 750.0f;
constexpr float kNoRelatedEntity = 100000.0f;
constexpr int32_t kMinFreePedSlots = 8;
constexpr uint8_t kEveryArea = 13;
// Set on an object when ConvertDummyToObject starts it moving.
constexpr uint32_t kPhysFloating = 1u << 27;

// Before the pools exist (and after they are gone) there is nothing to look at.
bool PoolsReady()
{
    return CEntityPools::ms_pedPool && CEntityPools::ms_objectPool && CEntityPools::ms_dummyPool;
}

int32_t IdOf(CModelIdTable::Name name) { return CModelIdTable::ids[name]; }

// An id that is not set matches no model, so a missing table entry cannot pick out a model by
// accident.
bool IsModel(int32_t model, CModelIdTable::Name name)
{
    const int32_t id = IdOf(name);
    return CModelIdTable::IsSet(id) && model == id;
}

float ExchangeDistance(int32_t model)
{
    return IsModel(model, CModelIdTable::MilSamsite) || IsModel(model, CModelIdTable::SamsiteSfxrf)
               ? kLongExchangeDistance
               : kExchangeDistance;
}

bool IsLongKeptTemporary(int32_t model)
{
    return IsModel(model, CModelIdTable::DynRoadbarrier6) || IsModel(model, CModelIdTable::LaFuckcar1) ||
           IsModel(model, CModelIdTable::LaFuckcar2) || IsModel(model, CModelIdTable::Beachball);
}

// A range test: it counts on the ids from the first towel to the last being consecutive, with no
// other model between them.
bool IsTowel(int32_t model)
{
    const int32_t first = IdOf(CModelIdTable::Beachtowel01);
    const int32_t last = IdOf(CModelIdTable::Beachtowel04);
    return CModelIdTable::IsSet(first) && CModelIdTable::IsSet(last) && model >= first && model <= last;
}

// Definition flags whose kind bits (12 to 14) are 2 while bit 11 is clear: such models are hidden as dummies and
// objects alike.
bool IsHiddenKind(int32_t model)
{
    const CModelDef* def = CModelDefStore::Get(model);
    // Flags 0x2000 have kind 2 with bit 11 clear and give true; 0x2800 has the same kind but bit
    // 11 set and gives false.
    return def && ((def->flags >> 12) & 7) == 2 && (def->flags & 0x7800) != 0x2800;
}

float Distance2D(const CVec3& a, const CVec3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The entity leaves the world grid before it is freed, so the grid keeps no pointer to it. Callers
// must not touch the pointer afterwards.
void RemoveAndDelete(CWorldEntity* entity)
{
    CWorldGrid::RemoveEntity(entity);
    delete entity;
}

// A ped without a clump shows nothing, so it counts as faded out.
int32_t PedAlpha(const CPedEntity* ped)
{
    const SgClump* clump = ped->GetClump();
    return clump ? GetClumpAlpha(clump) : 0;
}

bool IsAttachedToVehicle(const CPedEntity* ped)
{
    return ped->attachedTo && ped->attachedTo->GetType() == ENTITY_TYPE_VEHICLE;
}

// Out of view the ped goes at once; in view it is marked and fades out first.
void RemoveFarPed(CPedEntity* ped)
{
    if (!ped->IsBoundingSphereInView())
        RemoveAndDelete(ped);
    else
        ped->SetPedFlag(PED_FLAG_REMOVE_WHEN_UNSEEN, true);
}

// Renewed whenever the ped is near or in view, so the time counts from the last sighting: type 6
// gets 10 seconds, others 4.
void HoldForSight(CPedEntity* ped)
{
    ped->removalHoldTime =
        static_cast<int32_t>(CFrameClock::gameTimeMs) + (ped->pedType == 6 ? kPoliceHoldMs : kOtherHoldMs);
}

// The camera views in which peds out of sight in the middle ring are kept.
bool CameraKeepsMiddleRing()
{
    const int16_t mode = CGameCamera::GetActiveMode();
    return mode == 7 || mode == 39 || mode == 46 || CGameCamera::ActiveViewLooksAway();
}

bool DummyWantsObject(CDummyEntity* dummy, const CVec3& focus)
{
    if (dummy->m_area != kEveryArea && dummy->m_area != currentArea)
        return false;
    // ConvertDummyToObject clears this flag while the dummy stays in its pool, so the test stops a
    // dummy whose object exists from being converted again.
    if (!dummy->HasFlag(ENTITY_FLAG_VISIBLE))
        return false;
    // Measured in three dimensions, whereas peds are measured on the ground plane.
    return (dummy->GetPosition() - focus).Length() < ExchangeDistance(dummy->m_modelIndex);
}

void VisitDummy(int32_t slot, const CVec3& focus)
{
    const CEntityPool* pool = CEntityPools::ms_dummyPool;
    if (!pool->IsInUse(slot))
        return;
    CDummyEntity* dummy = static_cast<CDummyEntity*>(pool->Slot(slot));
    if (DummyWantsObject(dummy, focus))
        CPedSpawner::ConvertDummyToObject(dummy);
}

// Scratch for the place test's shape contacts (one line result per line of the vehicle's shape).
CCollisionContact g_contacts[32];
CCollisionContact g_lineContacts[256];
float g_lineValues[256];

} // namespace

void CPedSpawner::ScanSlices()
{
    if (!PoolsReady())
        return;
    const CVec3 focus = Focus();
    const int32_t s = static_cast<int32_t>(CFrameClock::frameCounter & 31);

    const CEntityPool* objects = CEntityPools::ms_objectPool;
    // Multiplying before dividing makes the slices meet without gap or overlap, even if the pool
    // size is no multiple of 32: 350 slots give 0 to 9, then 10 to 20, and the last slice ends at
    // 350.
    const int32_t objectEnd = (s + 1) * objects->m_count / 32;
    for (int32_t i = s * objects->m_count / 32; i < objectEnd; ++i)
        if (objects->IsInUse(i))
            ProcessObject(static_cast<CObjectEntity*>(objects->Slot(i)), focus);

    const CEntityPool* dummies = CEntityPools::ms_dummyPool;
    const int32_t dummyEnd = (s + 1) * dummies->m_count / 32;
    for (int32_t i = s * dummies->m_count / 32; i < dummyEnd; ++i)
        VisitDummy(i, focus);

    const CEntityPool* peds = CEntityPools::ms_pedPool;
    // ProcessPed may delete the ped, so the slot is tested for use at each step and nothing is
    // kept from one ped to the next.
    for (int32_t i = peds->m_count - 1; i >= 0; --i)
        if (peds->IsInUse(i))
            ProcessPed(static_cast<CPedEntity*>(peds->Slot(i)), focus);
}

void CPedSpawner::RelievePedPool()
{
    // Does its work on one frame in eight and deletes at most one ped each time.
    if ((CFrameClock::frameCounter & 7) != 5 || !PoolsReady())
        return;
    const CEntityPool* pool = CEntityPools::ms_pedPool;
    const int32_t used = pool->CountInUse();
    // With 140 slots, 132 in use leave 8 free and nothing happens; the 133rd ped starts the
    // relief.
    if (used == 0 || pool->m_count - used >= kMinFreePedSlots)
        return;
    const CVec3& camera = CGameCamera::GetPosition();
    CPedEntity* nearest = nullptr;
    float best = 0.0f;
    for (int32_t i = 0; i < pool->m_count; ++i) {
        if (!pool->IsInUse(i))
            continue;
        CPedEntity* ped = static_cast<CPedEntity*>(pool->Slot(i));
        // The player's ped counts as disposable by its creator kind, yet it is never the population's to delete.
        if (ped->IsPlayerType() || !ped->IsDisposable())
            continue;
        const float d = (ped->GetPosition() - camera).Length();
        if (!nearest || d < best) {
            nearest = ped;
            best = d;
        }
    }
    if (nearest)
        RemoveAndDelete(nearest);
}

void CPedSpawner::ProcessPed(CPedEntity* ped, const CVec3& focus)
{
    // Peds in or attached to a vehicle are left alone even if they are already marked for removal.
    if (ped->IsPlayerType() || !ped->IsDisposable() || ped->IsInVehicle() || IsAttachedToVehicle(ped))
        return;

    if (ped->pedState == PED_DEAD) {
        // A dead ped's time of death shares its field with the bloody-footprint count of the living.
        const uint32_t dead = CFrameClock::gameTimeMs - static_cast<uint32_t>(ped->bloodyFootprintCountdown);
        // Unsigned subtraction keeps the age right when the clock wraps. After 12 seconds a body
        // is marked only during a gang fight; a kill frenzy waits for 15. Marking alone does not
        // delete it: the alpha test below decides that.
        if (dead > kDeadRemovalMs || (KillFrenzyRunning() && dead > kDeadRemovalFrenzyMs) ||
            (CGangWarManager::IsFightInProgress() && dead > kDeadRemovalGangFightMs))
            ped->SetPedFlag(PED_FLAG_REMOVE_WHEN_UNSEEN, true);
    }

    // The ped is gone after this, so the function has to return at once.
    if (ped->HasPedFlag(PED_FLAG_REMOVE_WHEN_UNSEEN) && PedAlpha(ped) == 0) {
        RemoveAndDelete(ped);
        return;
    }

    float d = ped->removalDistanceFactor * Distance2D(ped->GetPosition(), focus);
    // Types 7 to 16 are treated as 30 units closer: at 100 they count as 70 and stay inside the
    // outer ring at scale 1. A ped held by its vehicle link counts as being at the focus itself.
    if (ped->pedType >= 7 && ped->pedType <= 16)
        d -= kGangExtraDistance;
    else if (ped->HasPedFlag(PED_FLAG_KEPT_BY_VEHICLE_LINK) && ped->secondVehicleLink)
        d = 0.0f;

    const float m = CGameCamera::lodScale;
    // With a scale near zero the outer radii would shrink to nothing and peds all around would be
    // removed, so no judgement is made.
    if (m <= 0.0001f)
        return;
    const float f = SpawnDistanceFactor();

    // At scales of 1 a ped at 90 units goes unless it is flagged to stay up to the far radius of
    // 105. Past 105 the flag no longer helps.
    if (d > kFarRing * m * f || (!ped->HasPedFlag(PED_FLAG_KEEP_TO_FAR_RADIUS) && d > kOuterRing * f * m)) {
        RemoveFarPed(ped);
        return;
    }
    // The near ring ignores the view scale, and being inside it renews the hold just as being seen
    // does.
    if (d <= kNearRing * f) {
        HoldForSight(ped);
        return;
    }
    if (ped->IsBoundingSphereInView()) {
        HoldForSight(ped);
        return;
    }
    // What remains is the middle ring, out of view: the ped stays until its hold runs out, and
    // longer in camera modes that keep this ring.
    if (static_cast<int32_t>(CFrameClock::gameTimeMs) > ped->removalHoldTime && !CameraKeepsMiddleRing())
        RemoveFarPed(ped);
}

void CPedSpawner::ProcessObject(CObjectEntity* object, const CVec3& focus)
{
    if (!object->CanBeRemoved())
        return;
    const float e = (object->GetPosition() - focus).Length();

    // Owner kind 3 marks the temporary objects, which are deleted below instead of being turned
    // back into dummies.
    if (object->ownerKind != 3) {
        // The vehicle a script linked the object to keeps it too while that vehicle is near.
        const float r =
            object->linkedVehicle ? (object->linkedVehicle->GetPosition() - focus).Length() : kNoRelatedEntity;
        const float exchange = ExchangeDistance(object->m_modelIndex);
        // Both distances must be exceeded. An object 100 units away with a limit of 80 stays if
        // its vehicle is 60 away; without a vehicle the huge stand-by distance lets it go.
        if (e > exchange && r > exchange)
            ConvertObjectToDummy(object);
        return;
    }

    const int32_t model = object->m_modelIndex;
    bool remove;
    // These models and the towels are judged by distance and view alone; expiry time and fading do
    // not end them.
    if (IsLongKeptTemporary(model)) {
        remove = e > 120.0f;
    } else if (IsTowel(model)) {
        remove = e > 85.5f || (e > 35.0f && !object->IsBoundingSphereInView());
    } else if (e > kOuterRing || (e > kNearRing && !object->IsBoundingSphereInView())) {
        // Past 75.5 units it goes in any case, between 25 and 75.5 only when out of view.
        remove = true;
    } else if (CFrameClock::gameTimeMs > object->savedWord) {
        remove = true;
    } else {
        const SgObject* drawable = object->m_renderObject;
        // The type test comes before the cast, because only a clump can be asked for its alpha. A
        // fading object goes once it is fully transparent or no longer seen.
        remove = drawable && drawable->type == SG_OBJECT_CLUMP && object->IsFadingOut() &&
                 (GetClumpAlpha(reinterpret_cast<const SgClump*>(drawable)) == 0 || !object->IsDrawnAndInView());
    }
    if (remove)
        RemoveAndDelete(object);
}

CDummyEntity* CPedSpawner::ConvertObjectToDummy(CObjectEntity* object)
{
    // An object without a source dummy skips the place test and is just deleted, with null
    // returned. Null also comes back when the place is blocked, but then the object still exists.
    CDummyEntity* dummy = static_cast<CDummyEntity*>(object->sourceDummy);
    if (dummy) {
        const CModelDef* def = CModelDefStore::Get(dummy->m_modelIndex);
        const CCollisionShape* shape = def ? def->colShape : nullptr;
        int16_t count = 0;
        // Two entries are enough: one may be the object itself, so a second entity already proves
        // that something else is in the way.
        CWorldEntity* found[2];
        CWorldGrid::GatherOverlappingRadius(dummy->GetBoundingSphereCentre(), shape ? shape->sphere.radius : 0.0f,
                                            false, &count, 2, found, false, true, true, true, false);
        // The object stands on its dummy's place itself.
        for (int32_t i = 0; i < count && i < 2; ++i)
            if (found[i] != object)
                return nullptr;
        // The dummy takes over from the object while the object still exists, hence before the
        // deletion below.
        CDummyObjectEntity::TakeBackFromObject(dummy, object);
        if (IsHiddenKind(dummy->m_modelIndex))
            dummy->m_flags &= ~ENTITY_FLAG_VISIBLE;
    }
    // The object leaves the grid before the dummy enters it, so the two do not stand in the same
    // place together.
    RemoveAndDelete(object);
    if (dummy)
        CWorldGrid::AddEntity(dummy);
    return dummy;
}

CObjectEntity* CPedSpawner::ConvertDummyToObject(CDummyEntity* dummy)
{
    if (!IsDummyPlaceFree(dummy))
        return nullptr;
    // Up to here the dummy has not left the grid, so a failed conversion leaves it standing and a
    // later scan can try again.
    CObjectEntity* object = CDummyObjectEntity::ConvertToObject(dummy);
    if (!object)
        return nullptr;
    CWorldGrid::RemoveEntity(dummy);
    dummy->m_flags &= ~ENTITY_FLAG_VISIBLE;
    dummy->ClearTrackedReferences();
    // This link is what ConvertObjectToDummy follows to bring the dummy back.
    object->SetSourceDummy(dummy);
    CWorldGrid::AddEntity(object);
    if (IsHiddenKind(object->m_modelIndex))
        object->m_flags &= ~ENTITY_FLAG_VISIBLE;
    // A new object of this kind is woken with a slight downward speed and put on the moving list.
    if (IsModel(object->m_modelIndex, CModelIdTable::Bouy) || (object->m_physicalFlags & PHYS_AFFECTED_BY_GRAVITY)) {
        object->SetAtRest(false);
        object->moveSpeed.x = 0.0f;
        object->moveSpeed.z = -0.001f;
        object->m_physicalFlags |= kPhysFloating;
        object->JoinMovingList();
    }
    return object;
}

// Looks for vehicles only; peds and other objects on the spot do not block it. A dummy without a
// collision shape has nothing to collide with and counts as free.
bool CPedSpawner::IsDummyPlaceFree(CDummyEntity* dummy)
{
    const CModelDef* def = CModelDefStore::Get(dummy->m_modelIndex);
    CCollisionShape* shape = def ? def->colShape : nullptr;
    if (!shape)
        return true;
    const float r = shape->sphere.radius;
    const CVec3 centre = dummy->GetBoundingSphereCentre();
    const CVec3& at = dummy->GetPosition();
    // Clamping keeps the indices on the grid when the radius reaches past the edge of the world.
    const auto cell = [](float v) { return CWorldGrid::ClampSector(CWorldGrid::SectorColumn(v)); };
    const int32_t row0 = cell(at.y - r), row1 = cell(at.y + r);
    const int32_t col0 = cell(at.x - r), col1 = cell(at.x + r);
    // One vehicle can be listed in several sectors; the mark makes sure it is tested once per
    // search.
    const uint16_t mark = CWorldGrid::ClaimScanValue();
    for (int32_t row = row0; row <= row1; ++row) {
        for (int32_t col = col0; col <= col1; ++col) {
            for (CEntityDListNode* n = CWorldGrid::GetRepeatSector(col, row)->vehicles; n; n = n->next) {
                CWorldEntity* vehicle = static_cast<CWorldEntity*>(n->item);
                if (vehicle->m_scanMark == mark)
                    continue;
                vehicle->m_scanMark = mark;
                CCollisionShape* theirs = vehicle->GetCollisionShape();
                if (!theirs)
                    continue;
                // A cheap sphere test spares most vehicles the costly shape test. Radii 2 and 3
                // give a reach of 5, compared as 25 with the squared distance; exactly 25 counts
                // as apart.
                const float reach = theirs->sphere.radius + r;
                if ((vehicle->GetBoundingSphereCentre() - centre).LengthSquared() >= reach * reach)
                    continue;
                if (CCollisionTests::ShapeVsShape(vehicle->GetFullMatrix(), *theirs, dummy->GetFullMatrix(), *shape,
                                                  g_contacts, g_lineContacts, g_lineValues, false) > 0)
                    return false;
            }
        }
    }
    return true;
}

// Does in one call what ScanSlices spreads over 32 frames, for objects and dummies but not peds.
void CPedSpawner::RefreshObjectsAroundPlayer()
{
    if (!PoolsReady())
        return;
    const CVec3 focus = Focus();
    const CWorldEntity* carried = nullptr;
    const CPedEntity* player = CPlayerRecord::GetPed(0);
    if (player && player->mind) {
        const CTaskSimpleHoldEntity* hold = player->mind->Task307To309(false);
        // The object in the player's hands is left out below, since ProcessObject could delete it
        // while the hold task still points to it.
        if (hold && hold->GetTypeId() == 307 && hold->entity && hold->entity->GetType() == ENTITY_TYPE_OBJECT)
            carried = hold->entity;
    }

    const CEntityPool* objects = CEntityPools::ms_objectPool;
    for (int32_t i = 0; i < objects->m_count; ++i) {
        if (!objects->IsInUse(i))
            continue;
        CObjectEntity* object = static_cast<CObjectEntity*>(objects->Slot(i));
        if (object != carried)
            ProcessObject(object, focus);
    }
    for (int32_t i = CEntityPools::ms_dummyPool->m_count - 1; i >= 0; --i)
        VisitDummy(i, focus);
}

void CPedSpawner::RemoveAllDisposablePeds()
{
    if (!PoolsReady())
        return;
    const CEntityPool* pool = CEntityPools::ms_pedPool;
    for (int32_t i = 0; i < pool->m_count; ++i) {
        if (!pool->IsInUse(i))
            continue;
        CPedEntity* ped = static_cast<CPedEntity*>(pool->Slot(i));
        // Unlike ProcessPed this asks for no distance, view or fading, and it also takes
        // disposable peds that sit in vehicles.
        if (!ped->IsPlayerType() && ped->IsDisposable())
            RemoveAndDelete(ped);
    }
}

void CPedSpawner::ReturnObjectsToDummies()
{
    if (!PoolsReady())
        return;
    const CEntityPool* pool = CEntityPools::ms_objectPool;
    for (int32_t i = pool->m_count - 1; i >= 0; --i) {
        if (!pool->IsInUse(i))
            continue;
        CObjectEntity* object = static_cast<CObjectEntity*>(pool->Slot(i));
        // Distance does not matter here, but an object whose place is blocked remains an object,
        // because ConvertObjectToDummy then gives up.
        if (object->ownerKind == 1)
            ConvertObjectToDummy(object);
    }
}
