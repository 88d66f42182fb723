/*
 * Makes peds and enters them in the world grid: single peds, walking couples, users of attractors
 * and the people of an interior. CreatePed is the common path: it picks the class from the ped
 * type, arms the ped, places it, registers it and then hands out tasks, and the other makers build
 * on its result. Attractor peds take two steps, one function choosing effect and model and another
 * making the ped and starting its mind. Filling an interior clears disposable peds and loads the
 * surroundings first, then uses attractors and lastly path points. The ped pool, the world grid
 * and the cheat flags are the shared state throughout.
 */
#include <cmath>
#include <cstring>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/Event.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/GangInfo.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PedSpawnerShared.h"
#include "Code/peds/PolicePed.h"
#include "Code/peds/RescuePed.h"
#include "Code/peds/StreetPed.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/CoupleTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/RoamTasks.h"

using namespace spawner;

namespace {

constexpr int32_t kPendingGangAmmo = 25001;
constexpr uint8_t kAttractorEffectType = 3;
// Both the size of the gather buffer and the limit handed to the grid query, so the two cannot
// drift apart.
constexpr int32_t kMaxGathered = 512;
constexpr int32_t kPedFlag2AttractorPed = 64 + 21;

// Scales a random fraction to eight steps and truncates: 0.6 gives 4.8, hence 4.
int32_t CompassDirection() { return static_cast<int32_t>(Uniform16() * 8.0f); }

// Arms by ped type: types 4 and 5 need one of two cheat flags, types 7 to 16 draw from their
// gang's three weapon entries, and other types leave with nothing.
void GiveGangWeapon(CPedEntity* ped)
{
    const int32_t type = ped->pedType;
    int32_t weapon = 0;
    if ((type == 4 || type == 5) && (CCheatCodes::flags[23] || CCheatCodes::flags[21])) {
        static constexpr int32_t kArmed[5] = {22, 5, 25, 31, 35};
        // The unsigned cast keeps the index within 0..4 even for a negative random number.
        weapon = kArmed[static_cast<uint32_t>(GameRandom()) % 5];
    } else if (type >= 7 && type <= 16) {
        if (type == 13 && CCheatCodes::flags[52]) {
            weapon = 8;
        } else if (Roll100() <= 32) {
            // Ped type 7 is gang row 0 and type 16 is row 9.
            const int32_t* w = CGangInfo::gangs[type - 7].weapons;
            const int32_t second = Roll100();
            // With a third weapon the roll splits three ways: 20 takes the first, 50 the second,
            // 80 the third. Without one, a roll above 49 takes the second if it exists, and
            // otherwise the first is used.
            if (w[2] != 0)
                weapon = second <= 32 ? w[0] : (second <= 65 ? w[1] : w[2]);
            else
                weapon = w[1] != 0 && second > 49 ? w[1] : w[0];
        }
    }
    // Zero stands for no weapon, whether the roll failed or the gang's chosen entry is empty.
    if (weapon == 0)
        return;
    ped->SetPendingWeapon(weapon, kPendingGangAmmo);
    ped->currentSlot = static_cast<uint8_t>(CPedEntity::SlotForWeaponType(weapon));
}

// Linear scan of the pool by 3D distance. Returns null when no other ped exists.
CPedEntity* NearestOtherPed(const CPedEntity* ped)
{
    const CEntityPool* pool = CEntityPools::ms_pedPool;
    CPedEntity* best = nullptr;
    float bestDistance = 0.0f;
    for (int32_t i = 0; i < pool->m_count; ++i) {
        if (!pool->IsInUse(i))
            continue;
        CPedEntity* other = static_cast<CPedEntity*>(pool->Slot(i));
        if (other == ped)
            continue;
        const float d = (other->GetPosition() - ped->GetPosition()).Length();
        // The null test lets the first candidate in, since no distance could be below the starting
        // 0.
        if (!best || d < bestDistance) {
            best = other;
            bestDistance = d;
        }
    }
    return best;
}

// Height is ignored, so a ped directly above or below the point also counts as near.
bool AnyPedWithin2D(const CVec3& point, float radius)
{
    const CEntityPool* pool = CEntityPools::ms_pedPool;
    for (int32_t i = 0; i < pool->m_count; ++i) {
        if (!pool->IsInUse(i))
            continue;
        const CVec3 d = static_cast<const CPedEntity*>(pool->Slot(i))->GetPosition() - point;
        // Compares squares to spare the root; a ped exactly at the radius does not count.
        if (d.x * d.x + d.y * d.y < radius * radius)
            return true;
    }
    return false;
}

// Falls back to 0.75 when the model has no definition or no collision shape, so callers get a
// usable radius.
float CollisionRadius(int32_t model)
{
    const CModelDef* def = CModelDefStore::Get(model);
    const CCollisionShape* shape = def ? def->colShape : nullptr;
    return shape ? shape->sphere.radius : 0.75f;
}

float Horizontal(const CVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The grid must let go of the ped before the delete, or it would keep a dangling pointer.
void DiscardPed(CPedEntity* ped)
{
    CWorldGrid::RemoveEntity(ped);
    delete ped;
}

void Fade(CPedEntity* ped)
{
    if (SgClump* clump = ped->GetClump())
        SetClumpAlpha(clump, 0);
}

} // namespace

CPedEntity* CPedSpawner::CreatePed(int32_t type, int32_t model, const CVec3& position, bool defaultTasks)
{
    if (type < 4 || type > 31 || type == 21)
        return nullptr;
    CPedEntity* ped;
    if (type == 6)
        ped = new CPolicePed(model);
    else if (type == 18 || type == 19)
        ped = new CRescuePed(type, model);
    else
        ped = new CStreetPed(type, model);
    if (!ped)
        return nullptr;

    // Police and the two rescue types are left out of the gang and cheat arming.
    if (type != 6 && type != 18 && type != 19)
        GiveGangWeapon(ped);

    ped->heading = ped->desiredHeading = 0.0f;
    // Position and heading are settled before the ped joins the grid; the nearest-ped search
    // further down also measures from this position.
    ped->SetPosition(position);
    ped->ApplyHeading();
    CWorldGrid::AddEntity(ped);

    if (defaultTasks && ped->mind) {
        if (type == 6) {
            // A police ped gets two tasks, the roam in slot 3 and a hold in slot 4. Other peds get
            // their roam in slot 4, which leaves slot 3 free for a couple task.
            CTaskComplexRoam* roam = new CTaskComplexRoamCop(4, static_cast<uint8_t>(CompassDirection()), true, 0.5f);
            ped->mind->taskManager.AssignPrimary(roam, 3, 0);
            CTaskSimpleHoldStill* hold = new CTaskSimpleHoldStill(0, 1, 0, 8.0f);
            ped->mind->taskManager.AssignPrimary(hold, 4, 0);
        } else {
            ped->mind->taskManager.AssignPrimary(CTaskComplexRoam::CreateForPed(ped), 4, 0);
        }
    }

    if (type == 22 && CCheatCodes::flags[53]) {
        if (ped->mind) {
            CEventKind20 event(PlayerPed());
            event.responseTaskType = 1212;
            ped->mind->eventQueue.Post(event, 0);
        }
        // Rolls one of four consecutive weapon types from 10 up. The selection then reads whatever
        // sits in the slot of type 10, so it relies on the rolled weapon landing in that slot.
        ped->ReceiveWeapon(10 + static_cast<int32_t>(Uniform16() * 4.0f), 0);
        ped->SelectWeapon(ped->weapons[CPedEntity::SlotForWeaponType(10)].weaponType);
    }
    if (CCheatCodes::flags[21] && ped->mind) {
        // The new ped is already in the pool and must be skipped in the search; a ped that is
        // alone gets no event.
        if (CPedEntity* nearest = NearestOtherPed(ped))
            ped->mind->eventQueue.Post(CEventKind36(nearest, 1000), 0);
    }
    return ped;
}

// The types act as a gate: anything but 4 and 5 is refused, and so is a riot area. The man is made
// first, the woman on the same spot, and she is moved beside him once that place proves free.
void CPedSpawner::AddCouple(int32_t manType, int32_t manModel, int32_t womanType, int32_t womanModel,
                            const CVec3& point)
{
    if (manType != 4 || womanType != 5 || IsPlayerInRiotArea())
        return;
    const float f = SpawnDistanceFactor();
    // Avoids a couple popping up in plain sight. With a factor of 1, a visible point 30 units from
    // the player is refused, while one at 50 units or out of view goes on.
    if (CGameCamera::SphereInView(point, 1.5f) && PlayerPed() &&
        Horizontal(point - PlayerPed()->GetPosition()) < 42.5f * f)
        return;
    if (!IsAreaFree(point, CollisionRadius(manModel)))
        return;
    uint8_t found = 0;
    // The probe starts one unit up, so ground slightly above the given point is still found.
    const float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, point.x, point.y, point.z + 1.0f);
    if (!found || !IsClumpLoaded(manModel))
        return;
    CVec3 place = point;
    // Keeps the spot at least one unit above ground: ground 10 and point 10.4 give 11.
    place.z = point.z > ground + 1.0f ? point.z : ground + 1.0f;

    CPedEntity* man = CreatePed(4, manModel, place, true);
    if (!man)
        return;
    Fade(man);
    if (!IsClumpLoaded(womanModel))
        return;
    CPedEntity* woman = CreatePed(5, womanModel, place, true);
    if (!woman)
        return;
    const float manSpeed = man->WalkAnimSpeed();
    const float womanSpeed = woman->WalkAnimSpeed();
    if (manSpeed < 0.75f || womanSpeed < 0.75f || std::fabs(manSpeed - womanSpeed) > 0.45f)
        return;

    // The faster walker gets 1 in its task and the partner 0; at equal speeds the man gets the 1.
    const bool womanLeads = womanSpeed > manSpeed;
    if (man->mind)
        man->mind->taskManager.AssignPrimary(new CTaskComplexBeInCouple(woman, womanLeads ? 0 : 1, 1, 1, 10.0f), 3, 0);
    if (woman->mind)
        woman->mind->taskManager.AssignPrimary(new CTaskComplexBeInCouple(man, womanLeads ? 1 : 0, 1, 1, 10.0f), 3, 0);

    const CVec3 manAt = man->GetPosition();
    // One unit along the world x axis, with its own ground check because the terrain may differ
    // from the man's spot.
    CVec3 beside(manAt.x + 1.0f, manAt.y, manAt.z);
    uint8_t groundFound = 0;
    const float besideGround = CWorldGrid::GroundHeightBelow(&groundFound, nullptr, beside.x, beside.y, manAt.z + 1.0f);
    if (beside.z < besideGround + 1.0f)
        beside.z = besideGround + 1.0f;
    bool blocked = !groundFound;
    if (!blocked) {
        int16_t count = 0;
        CWorldEntity* near[4];
        CWorldGrid::GatherOverlappingRadius(beside, CollisionRadius(womanModel), false, &count, 4, near, true, true,
                                            true, true, false);
        // The man and the woman stand within reach of this spot themselves, so they must not count
        // as obstacles.
        for (int32_t i = 0; i < count && i < 4; ++i)
            blocked = blocked || (near[i] != man && near[i] != woman);
    }
    if (blocked) {
        DiscardPed(woman);
        DiscardPed(man);
        return;
    }
    woman->Teleport(beside.x, beside.y, beside.z);
    Fade(woman);
}

// Returns 1 for a ped made and 0 otherwise, so the caller can count. Occupied spots and full
// attractors are turned down before a ped is built.
int32_t CPedSpawner::AddAttractorPed(int32_t model, const C2dEffect* effect, CWorldEntity* owner, int32_t table,
                                     const CVec3& position)
{
    if (AnyPedWithin2D(position, 0.35f))
        return 0;
    if (!CAttractorRegistry::Instance().HasRoom(effect, owner))
        return 0;
    const CPedModelDef* def = PedDef(model);
    // Default tasks are declined because the decision table is set first here and the roam task
    // assigned after it.
    CPedEntity* ped = CreatePed(def ? static_cast<int32_t>(def->pedType) : 4, model, position, false);
    if (!ped)
        return 0;
    ped->SetCreatorKind(PED_CREATOR_RANDOM);
    if (ped->mind) {
        ped->mind->SetDecisionTable(table == -1 ? 2 : table);
        ped->mind->taskManager.AssignPrimary(CTaskComplexRoam::CreateForPed(ped), 4, 0);
    }
    PlacePedAtAttractor(effect, owner, ped, 0.02f);
    ped->SetPedFlag(kPedFlag2AttractorPed, true);
    if (ped->mind) {
        CEventAttractor event(effect, owner, 1);
        event.responseTaskType = 233;
        ped->mind->eventQueue.Post(event, 0);
        // The mind runs at once, so the attractor task starts this frame.
        ped->mind->Process();
    }
    return 1;
}

int32_t CPedSpawner::AddAttractorPeds(int32_t table, int32_t count, const CVec3& centre, float a, float b, float c,
                                      float d)
{
    if (count == 0)
        return 0;
    // Static, so the 512 pointers stay off the stack; the contents are valid for the current call
    // alone.
    static CWorldEntity* gathered[kMaxGathered];
    int16_t n = 0;
    CWorldGrid::GatherInRadius(centre, b, false, &n, kMaxGathered, gathered, true, false, false, true, false);
    int32_t made = 0;
    int32_t idlePasses = 0;
    // An entity's effect is picked at random on each pass, so a fruitless pass may succeed when
    // repeated. Twelve fruitless passes in a row end the search, and one success resets that
    // count.
    while (count > 0 && idlePasses < 12) {
        bool madeThisPass = false;
        for (int32_t i = 0; i < n && count > 0; ++i) {
            CWorldEntity* e = gathered[i];
            if (!e->m_renderObject || e->m_area != currentArea)
                continue;
            C2dEffect* effect = e->PickRandomEffect(kAttractorEffectType, true);
            if (!effect)
                continue;
            // Offsets are written as record positions less 16, so this reads data[36], the flags
            // data[39] and the name data[40] to data[47].
            const uint8_t kind = effect->data[52 - 16];
            const uint8_t flags = effect->data[55 - 16];
            // One byte more than is copied, so an eight-letter name still ends in a zero.
            char name[9] = {};
            std::memcpy(name, effect->data + (56 - 16), 8);
            // These four kinds are in use from 9:00 up to 19:59.
            if ((kind == 0 || kind == 1 || kind == 2 || kind == 8) &&
                (CTimeOfDay::hours < 9 || CTimeOfDay::hours >= 20))
                continue;
            // With this bit set the owner must be an object whose attractors are switched on; the
            // type test has to precede the cast.
            if ((flags & 1) && (e->GetType() != ENTITY_TYPE_OBJECT ||
                                !(static_cast<const CObjectEntity*>(e)->objectFlags & CObjectEntity::kAttractorsEnabled)))
                continue;
            const CVec3 at = MultiplyPoint(e->GetFullMatrix(), effect->position);
            const float dist = (at - centre).Length();
            const bool inView = CGameCamera::SphereInView(at, 2.0f);
            // a to b is the permitted distance band in view, c to d the one out of view.
            if (inView ? (dist < a || dist > b) : (dist < c || dist > d))
                continue;
            int32_t model;
            const int32_t cop = CResourceStreamer::ChooseCopPedModel();
            if (policeAtAttractors && Roll100() <= 70 && cop >= 0 && IsAttractorModelSuitable(cop, name)) {
                model = cop;
                table = 1;
            } else {
                model = ChooseModel(false, false, -1, -1, -1, true, true, true, name);
            }
            if (model <= 0 || model == kFallbackModel)
                continue;
            if (AddAttractorPed(model, effect, e, table, at)) {
                ++made;
                madeThisPass = true;
                if (table == -1)
                    return made;
                --count;
            }
        }
        idlePasses = madeThisPass ? 0 : idlePasses + 1;
    }
    return made;
}

// Heights below 900 are refused before anything is removed, so a street position leaves the
// population untouched.
void CPedSpawner::FillInterior(int32_t count, const CVec3& position)
{
    if (position.z < 900.0f)
        return;
    const CEntityPool* pool = CEntityPools::ms_pedPool;
    for (int32_t i = 0; i < pool->m_count; ++i) {
        if (!pool->IsInUse(i))
            continue;
        CPedEntity* ped = static_cast<CPedEntity*>(pool->Slot(i));
        // Deleting during the scan works because the loop goes by slot index and tests each slot
        // for use.
        if (ped->IsDisposable())
            DestroyPed(ped);
    }
    // Must precede the attractor search, which skips entities that have no render object yet.
    CResourceStreamer::LoadAroundPointNow(position);
    int32_t made = 0;
    // Truncates: a count of 10 asks for 9 attractor peds, and a count of 1 asks for none. Both
    // bands are 0 to 150, so being in view makes no difference.
    if (count >= 1)
        made = AddAttractorPeds(7, static_cast<int32_t>(count * 0.95f), position, 0.0f, 150.0f, 0.0f, 150.0f);
    int32_t jogger = -1, man = -1;
    for (int32_t g = 0; g < CAnimLibrary::GroupCount(); ++g) {
        const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(g);
        if (def && std::strcmp(def->name, "jogger") == 0)
            jogger = g;
        if (def && std::strcmp(def->name, "man") == 0)
            man = g;
    }
    // Failed tries use up the 25 as well, so the interior may end with fewer peds than requested.
    for (int32_t tries = 0; tries < 25 && made < count; ++tries) {
        CVec3 point;
        float fraction = 0.0f;
        if (!CRoadNetwork::FindHighPedSpawnPoint(&point, &fraction, position.x, position.y))
            continue;
        int32_t type = 0, model = 0;
        if (!ChooseCategory(&type, &model, true, true))
            continue;
        point.z += 0.9f;
        CPedEntity* ped = CreatePed(type, model, point, true);
        if (!ped)
            continue;
        ++made;
        if (ped->mind)
            ped->mind->SetDecisionTable(7);
        // Swaps the jogging animations for ordinary walking indoors; if either group was not found
        // by name, the ped keeps its own.
        if (jogger >= 0 && ped->animGroup == jogger && man >= 0)
            ped->animGroup = man;
    }
}

// The ped leaves the world and the moving list before the delete, so neither is left pointing at
// freed memory.
void CPedSpawner::DestroyPed(CPedEntity* ped)
{
    ped->RemoveFromWorld();
    ped->LeaveMovingList();
    delete ped;
}
