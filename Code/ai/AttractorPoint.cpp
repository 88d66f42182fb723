/*
 * Runs one attractor's crowd: peds are admitted as arrivals, join the queue when they reach their
 * slot, and get tasks to walk, wait, use the attractor or move up. AddArrival comes first, then
 * OnPedArrived, then RemovePed once a queued ped is done. Tasks are not pushed to the peds: they
 * are left in taskEntries until TakeTaskForPed collects them, and the taken flag says who owns the
 * task. Walkers are aimed at the slot just behind the queue, so a change in queue length re-aims
 * them. The shelter kind swaps the ordered line for scattered spots shared by all shelters.
 */
#include "Code/ai/AttractorPoint.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/WorldEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/tasks/AttractorApproachTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ScriptAttractorTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/UseAttractorTasks.h"

namespace {

// Places of the attractor fields in the effect record.
constexpr int32_t kQueueOffset = 16;
// Offsets count from the start of the record, while the data array begins at byte 16, so each read
// subtracts 16: this vector is at data + 12.
constexpr int32_t kUseOffset = 28;
constexpr int32_t kNameOffset = 56;

constexpr int32_t kLinkedKind = 7;
constexpr int32_t kMoveUpMoveState = 4;
constexpr int32_t kMoveUpHoldMs = 2000;
constexpr float kHoldBlend = 8.0f;

CVec3 EffectVector(const C2dEffect* effect, int32_t offset)
{
    CVec3 v;
    std::memcpy(&v.x, effect->data + (offset - 16), 4);
    std::memcpy(&v.y, effect->data + (offset - 12), 4);
    std::memcpy(&v.z, effect->data + (offset - 8), 4);
    return v;
}

// rand() / 2^31, kept below 1.
float Unit() { return GameRandomUnit(); }

CAttractorArray<CVec3> g_crowdSpots;

} // namespace

// Being noexcept, a null return makes the whole new expression yield null without running the
// constructor, so callers have to test the result.
void* CAttractorPoint::operator new(size_t size) noexcept
{
    if (size > static_cast<size_t>(CEntityPools::kAttractorSlotSize) || !CEntityPools::ms_attractorPool)
        return nullptr;
    return CEntityPools::ms_attractorPool->Allocate();
}

void CAttractorPoint::operator delete(void* p)
{
    if (p && CEntityPools::ms_attractorPool)
        CEntityPools::ms_attractorPool->Release(p);
}

CAttractorPoint::CAttractorPoint(const C2dEffect* attractorEffect, CWorldEntity* owner, int32_t moveState,
                                 int32_t most, float spacing, float approach, float moveUp, float jitter,
                                 float turnJitter)
    : effect(attractorEffect), maxPeds(most), slotSpacing(spacing), approachTime(approach), moveUpTime(moveUp),
      slotJitter(jitter), headingJitter(turnJitter), approachMoveState(moveState)
{
    // Without an owner the effect's own coordinates are taken as world coordinates. Position and
    // directions are worked out once here, so the slots do not follow an entity that moves later.
    const CPlacementMatrix& m = owner ? owner->GetFullMatrix() : CPositionedObject::Identity();
    position = MultiplyPoint(m, effect->position);
    queueDirection = MultiplyDirection(m, EffectVector(effect, kQueueOffset));
    useDirection = MultiplyDirection(m, EffectVector(effect, kUseOffset));
    std::memcpy(name, effect->data + (kNameOffset - 16), kNameLength);
    // The stored name may fill all 8 bytes and then has no terminator of its own.
    name[kNameLength] = '\0';
    TrackRef(entity, owner);
}

// A task already taken belongs to its taker, so only untaken ones are deleted here.
CAttractorPoint::~CAttractorPoint()
{
    UntrackRef(entity);
    for (CPedSquadMemberTask& entry : taskEntries)
        if (!entry.taken)
            delete entry.task;
}

bool CAttractorPoint::IsAtFront(const CPedEntity* ped) const { return queue.count > 0 && queue[0] == ped; }

void CAttractorPoint::SlotPosition(int32_t index, CVec3& out) const
{
    if (!effect)
        return;
    // With a spacing of 1.0, slot 2 lies 2.0 behind the attractor, against the queue direction.
    const float back = static_cast<float>(index) * slotSpacing;
    out = CVec3(position.x - queueDirection.x * back, position.y - queueDirection.y * back,
                position.z - queueDirection.z * back);
    // The front slot stays exact. Other slots shift by up to slotJitter on x and y, drawn anew on
    // each call, so two calls for one slot give different points.
    if (index != 0) {
        out.x += slotJitter * (2.0f * Unit() - 1.0f);
        out.y += slotJitter * (2.0f * Unit() - 1.0f);
    }
}

void CAttractorPoint::SlotHeading(int32_t index, float& out) const
{
    if (!effect)
        return;
    if (index == 0) {
        out = DirectionAngleRadians(useDirection.x, useDirection.y, 0.0f, 0.0f);
        return;
    }
    out = DirectionAngleRadians(queueDirection.x, queueDirection.y, 0.0f, 0.0f) + headingJitter * (2.0f * Unit() - 1.0f);
}

int32_t CAttractorPoint::EntryOf(const CPedEntity* ped) const
{
    for (uint32_t i = 0; i < taskEntries.count; ++i)
        if (taskEntries[i].ped == ped)
            return static_cast<int32_t>(i);
    return -1;
}

void CAttractorPoint::RemoveEntry(const CPedEntity* ped)
{
    const int32_t i = EntryOf(ped);
    if (i < 0)
        return;
    if (!taskEntries[i].taken)
        delete taskEntries[i].task;
    taskEntries.RemoveAt(static_cast<uint32_t>(i));
}

// Keeps at most one entry per ped and takes ownership of the task in every case.
void CAttractorPoint::SetTaskForPed(CPedEntity* ped, CTask* task)
{
    // A task the pool could not make leaves the ped without an entry: its use of the attractor ends.
    if (!task) {
        RemoveEntry(ped);
        return;
    }
    const int32_t i = EntryOf(ped);
    if (i >= 0) {
        CPedSquadMemberTask& entry = taskEntries[i];
        if (!entry.taken)
            delete entry.task;
        entry.task = task;
        // The entry may have been marked by an earlier TakeTaskForPed; clearing the mark makes the
        // point owner of the new task.
        entry.taken = 0;
        return;
    }
    CPedSquadMemberTask entry;
    entry.ped = ped;
    entry.task = task;
    // With no entry to own it, the task would leak if it were not deleted here.
    if (!taskEntries.Append(entry))
        delete task;
}

CTask* CAttractorPoint::TakeTaskForPed(const CPedEntity* ped)
{
    const int32_t i = EntryOf(ped);
    if (i < 0)
        return nullptr;
    // The entry stays after the task is handed out, so whoever replaces or drops it must test
    // taken before deleting.
    taskEntries[i].taken = 1;
    return taskEntries[i].task;
}

namespace {

// The slot calls are virtual, so a shelter yields a crowd spot and a random heading here.
CTask* GoToSlot(CAttractorPoint* point, int32_t index, int32_t moveState, float time)
{
    CVec3 at(0.0f, 0.0f, 0.0f);
    float heading = 0.0f;
    point->SlotPosition(index, at);
    point->SlotHeading(index, heading);
    return new CTaskComplexGoToAttractor(point, at, index, moveState, heading, time);
}

} // namespace

bool CAttractorPoint::AddArrival(CPedEntity* ped)
{
    // Walkers count as well as queued peds: with maxPeds 5, three queued and two walking refuse a
    // sixth.
    if (static_cast<int32_t>(arrivals.count + queue.count) >= maxPeds)
        return false;
    if (!arrivals.Append(ped))
        return false;
    // The target ignores other walkers: with two queued, every arrival heads for slot 2, and the
    // first to get there takes it.
    SetTaskForPed(ped, GoToSlot(this, static_cast<int32_t>(queue.count), approachMoveState, approachTime));
    return true;
}

// SetTaskForPed alters only taskEntries, so arrivals can be walked safely even when a task could
// not be made.
void CAttractorPoint::ReaimArrivals()
{
    for (CPedEntity* walker : arrivals)
        SetTaskForPed(walker, GoToSlot(this, static_cast<int32_t>(queue.count), kMoveUpMoveState, approachTime));
}

bool CAttractorPoint::OnPedArrived(CPedEntity* ped)
{
    // A ped already queued keeps its place and only gets a task for its present position.
    if (queue.Find(ped) < 0) {
        // Queued before the re-aim, so that queue.count already points the remaining walkers at
        // the next slot.
        queue.Append(ped);
        if (arrivals.count > 0) {
            arrivals.Remove(ped);
            if (arrivals.count > 0)
                ReaimArrivals();
        }
    }
    CTask* task;
    // IsAtFront is virtual: a shelter answers true for every ped, so none of its peds gets the
    // wait task.
    if (IsAtFront(ped)) {
        if (GetKind() == kLinkedKind)
            task = new CTaskComplexScriptAttractor(this);
        else
            task = new CTaskComplexAttractorActivity(this);
    } else {
        task = new CTaskComplexWaitInAttractorQueue(this, queue.Find(ped));
    }
    SetTaskForPed(ped, task);
    return true;
}

bool CAttractorPoint::RemovePed(CPedEntity* ped)
{
    const int32_t a = queue.Find(ped);
    if (a < 0)
        return false;
    // Runs before the removal, so k is the old index and j the new one. If B leaves A, B, C, then
    // C has k = 2 and j = 1: it holds 2000 * 2 = 4000 ms, then walks to slot 1. The growing hold
    // staggers the peds.
    for (int32_t k = a + 1; k < static_cast<int32_t>(queue.count); ++k) {
        const int32_t j = k - 1;
        CTask* hold = new CTaskSimpleHoldStill(kMoveUpHoldMs * (j + 1), 0, 0, kHoldBlend);
        CTask* go = GoToSlot(this, j, kMoveUpMoveState, moveUpTime);
        auto* list = new CTaskComplexTaskList;
        if (hold && go && list) {
            list->AddStep(hold);
            list->AddStep(go);
            SetTaskForPed(queue[k], list);
        } else {
            // Any of the three may be null; the made ones are freed and the ped loses its entry.
            delete hold;
            delete go;
            delete list;
            SetTaskForPed(queue[k], nullptr);
        }
    }
    RemoveEntry(ped);
    queue.RemoveAt(static_cast<uint32_t>(a));
    // Must follow RemoveAt, since the target slot is the new queue length.
    ReaimArrivals();
    return true;
}

// ---- Kind 4 ----

bool CAttractorShelter::RemovePed(CPedEntity* ped)
{
    // Spots have no order, so nobody moves up; only the walkers are re-aimed.
    const int32_t a = queue.Find(ped);
    if (a < 0)
        return false;
    RemoveEntry(ped);
    queue.RemoveAt(static_cast<uint32_t>(a));
    ReaimArrivals();
    return true;
}

CVec3 CAttractorShelter::CrowdSpot(int32_t index)
{
    // Draws points within 2.0 of the centre and rejects one closer than 1.0 to an accepted spot:
    // (1.2, 0) is refused beside (0.5, 0), as 0.49 < 1.0. If storage cannot grow, the table stays
    // short and the next call tries again.
    while (static_cast<int32_t>(g_crowdSpots.count) < kSpots) {
        const float angle = 2.0f * std::numbers::pi_v<float> * Unit();
        const float radius = kSpotRadius * Unit();
        const CVec3 candidate(radius * std::cos(angle), radius * std::sin(angle), 0.0f);
        bool close = false;
        for (const CVec3& spot : g_crowdSpots)
            close = close || (spot - candidate).LengthSquared() < kSpotSpacing * kSpotSpacing;
        if (!close && !g_crowdSpots.Append(candidate))
            break;
    }
    if (index < 0 || index >= static_cast<int32_t>(g_crowdSpots.count))
        return CVec3(0.0f, 0.0f, 0.0f);
    return g_crowdSpots[static_cast<uint32_t>(index)];
}

const CAttractorArray<CVec3>& CAttractorShelter::CrowdSpots() { return g_crowdSpots; }

void CAttractorShelter::SlotPosition(int32_t index, CVec3& out) const
{
    if (!effect)
        return;
    // The offset is added along the world axes, without the entity's rotation.
    const CVec3 spot = CrowdSpot(index);
    out = CVec3(position.x + spot.x, position.y + spot.y, position.z + spot.z);
}

void CAttractorShelter::SlotHeading(int32_t, float& out) const
{
    out = 2.0f * std::numbers::pi_v<float> * Unit();
}

CAttractorPoint* NewAttractorPoint(int32_t kind, const C2dEffect* effect, CWorldEntity* entity, int32_t moveState)
{
    // Each case has to build the class whose GetKind returns the same number, because the registry
    // files a point by the effect's kind and removes it by GetKind.
    switch (kind) {
    case 0: return new CAttractorAtm(effect, entity, moveState);
    case 1: return new CAttractorSeat(effect, entity, moveState);
    case 2: return new CAttractorPickupPoint(effect, entity, moveState);
    case 3: return new CAttractorPurchase(effect, entity, moveState);
    case 4: return new CAttractorShelter(effect, entity, moveState);
    case 5: return new CAttractorScripted(effect, entity, moveState);
    case 6: return new CAttractorPause(effect, entity, moveState);
    case 7: return new CAttractorLinked(effect, entity, moveState);
    case 8: return new CAttractorSunbathe(effect, entity, moveState);
    case 9: return new CAttractorSeatAlt(effect, entity, moveState);
    default: return nullptr;
    }
}
