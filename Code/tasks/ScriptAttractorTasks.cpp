/*
 * Brings two peds at script-created attractors together for a shared scene. While a controller
 * runs its ped's own list unpaired, it looks for a partner; the ped that finds one takes role A
 * and the pairing is written into both controllers. From then on each controller watches the other
 * ped's current task types to decide when its own meet or exchange child should end. The meet and
 * exchange children pick their list from the shared slot by role, so role and slot must be set
 * before they are built.
 */
#include "Code/tasks/ScriptAttractorTasks.h"

#include "Code/ai/AttractorPoint.h"
#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/TaskLists.h"
#include "Code/worldfx/ScriptEffectTable.h"

namespace {

constexpr int32_t kControllerType = 246;
constexpr int32_t kExchangeType = 247;
constexpr int32_t kMeetType = 248;
constexpr int32_t kOwnListType = 249;
constexpr int32_t kReleaseType = 1302;

// Offsets within a role's values: meet list, exchange list, follow-up.
constexpr int32_t kMeetValue = 1;
constexpr int32_t kExchangeValue = 2;
constexpr int32_t kFollowUpValue = 3;
constexpr int32_t kPartnerValue = 4;

// Any other follow-up value, and the -1 used when no slot is set, ends the controller without
// ReleasePed being called.
constexpr int32_t kFollowUpOwnList = 1;
constexpr int32_t kFollowUpLeave = 0;

// A value of the slot for the role: role A reads values 1-3, role B values 5-7.
int32_t RoleValue(const CScriptPairSlot* slot, uint8_t roleFlag, int32_t offset)
{
    return slot->values[(roleFlag ? 0 : CScriptPairSlot::kRoleBBase) + offset];
}

// A run of a script task list; list entries outside the table make no child.
CTask* UseList(int32_t entry)
{
    if (entry < 0 || entry >= CScriptTaskListTable::kEntries)
        return nullptr;
    return new CTaskComplexUseScriptTaskList(entry);
}

bool HasSteps(int32_t entry)
{
    const CTaskComplexTaskList* list = CScriptTaskListTable::Entry(entry);
    return list && list->steps[0];
}

const C2dEffect* EffectOf(const CAttractorPoint* point) { return point ? point->effect : nullptr; }

CTask* CurrentTaskOfType(const CPedEntity* ped, int32_t type)
{
    return ped && ped->mind ? ped->mind->taskManager.FindCurrentTaskOfType(type) : nullptr;
}

void AskToEnd(CTask* child, CPedEntity* ped)
{
    if (child)
        child->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
}

} // namespace

// Controller

CTaskComplexScriptAttractor::~CTaskComplexScriptAttractor() { UntrackRef(partner); }

void CTaskComplexScriptAttractor::DropPairing()
{
    // Clears this ped's side only. The other controller keeps its partner pointer until its own
    // supervision or next child step drops it.
    UntrackRef(partner);
    roleFlag = 0;
    pairSlot = nullptr;
}

void CTaskComplexScriptAttractor::FindPartner(CPedEntity* ped)
{
    const CScriptPairRecord* record = CScriptEffectTable::PairRecord(EffectOf(attractor));
    if (!record || record->count < 1)
        return;
    // The search wraps round from slotIndex: with four slots, a slotIndex of 2 tries 2, 3, 0 and
    // 1.
    for (int32_t k = 4; k < 8; ++k) {
        const int32_t i = (k + slotIndex) % CScriptPairRecord::kSlots;
        const CScriptPairSlot& slot = record->slots[i];
        const int32_t partnerEffect = slot.values[kPartnerValue];
        if (slot.values[0] == -1 || partnerEffect < 0 || partnerEffect >= CScriptEffectTable::kCount)
            continue;
        CPedEntity* candidate =
            CAttractorRegistry::Instance().FrontPedAt(&CScriptEffectTable::entries[partnerEffect].effect, nullptr);
        // An effect that names itself finds this ped, which cannot be its own partner.
        if (!candidate || candidate == ped)
            continue;
        // The cast rests on the type id alone, so no other task class may report 246.
        auto* other = static_cast<CTaskComplexScriptAttractor*>(CurrentTaskOfType(candidate, kControllerType));
        // Both sides must be unpaired, or a third ped could overwrite a pairing that is still in
        // progress.
        if (!other || other->partner || partner)
            continue;
        slotIndex = i;
        TrackRef(partner, candidate);
        roleFlag = 1;
        pairSlot = &slot;
        TrackRef(other->partner, ped);
        other->roleFlag = 0;
        other->pairSlot = &slot;
        return;
    }
}

CTask* CTaskComplexScriptAttractor::BuildChild(int32_t type, CPedEntity* ped)
{
    switch (type) {
    case kMeetType:
        return new CTaskComplexScriptAttractorMeet(roleFlag, pairSlot);
    case kExchangeType:
        return new CTaskComplexScriptAttractorExchange(roleFlag, pairSlot);
    case kOwnListType:
        DropPairing();
        return new CTaskComplexScriptAttractorOwnList(attractor);
    case kReleaseType:
        CAttractorRegistry::Instance().ReleasePed(ped, attractor);
        return nullptr;
    default:
        return nullptr;
    }
}

CTask* CTaskComplexScriptAttractor::MakeFirstChild(CPedEntity* ped)
{
    DropPairing();
    return BuildChild(kOwnListType, ped);
}

CTask* CTaskComplexScriptAttractor::MakeNextChild(CPedEntity* ped)
{
    switch (child ? child->GetTypeId() : -1) {
    case kOwnListType: {
        // The partner may have been set during the run by this controller's search or by the other
        // ped's.
        if (partner)
            return BuildChild(kMeetType, ped);
        const CScriptEffectEntry* entry = CScriptEffectTable::EntryOf(EffectOf(attractor));
        // An own list with nothing in it would be rebuilt without end in the same frame; it is not repeated.
        const bool repeat = entry && entry->repeatFlag && HasSteps(entry->taskListEntry);
        return BuildChild(repeat ? kOwnListType : kReleaseType, ped);
    }
    case kMeetType:
        return BuildChild(partner ? kExchangeType : kOwnListType, ped);
    case kExchangeType: {
        // Read before DropPairing, which clears both the slot and the role.
        const int32_t followUp = pairSlot ? RoleValue(pairSlot, roleFlag, kFollowUpValue) : -1;
        // Role A's next search starts at the next slot, so that set-up slots take turns.
        if (roleFlag)
            slotIndex = (slotIndex + 1) % CScriptPairRecord::kSlots;
        DropPairing();
        if (followUp == kFollowUpOwnList)
            return BuildChild(kOwnListType, ped);
        if (followUp == kFollowUpLeave)
            return BuildChild(kReleaseType, ped);
        return nullptr;
    }
    default:
        return nullptr;
    }
}

CTask* CTaskComplexScriptAttractor::SuperviseChild(CPedEntity* ped)
{
    if (!child)
        return child;
    switch (child->GetTypeId()) {
    case kOwnListType:
        // A ped that another controller has already paired with does not search for itself.
        if (!partner)
            FindPartner(ped);
        // Without the interrupt flag the own list plays to its end before the meeting. Both peds
        // read the flag from the same slot.
        if (partner && pairSlot && pairSlot->interrupt)
            AskToEnd(child, ped);
        break;
    // With both peds in the meet, role A asks its meet to end and builds the exchange; role B then
    // sees 247 on its partner and follows. Role A is therefore the first into the exchange.
    case kMeetType:
        if (!partner) {
            roleFlag = 0;
            pairSlot = nullptr;
            AskToEnd(child, ped);
        } else if (!CurrentTaskOfType(partner, kControllerType)) {
            DropPairing();
            AskToEnd(child, ped);
        } else if (CurrentTaskOfType(partner, roleFlag ? kMeetType : kExchangeType)) {
            // Role A moves on once the partner meets too, role B once role A is in the exchange.
            AskToEnd(child, ped);
        }
        break;
    case kExchangeType:
        // A partner still in the meet is accepted, because role A enters the exchange before role
        // B has left the meet. A partner in neither ends the exchange early.
        if (!partner || !CurrentTaskOfType(partner, kControllerType) ||
            !(CurrentTaskOfType(partner, kExchangeType) || CurrentTaskOfType(partner, kMeetType)))
            AskToEnd(child, ped);
        break;
    default:
        break;
    }
    return child;
}

// Children

CTask* CTaskComplexScriptAttractorMeet::MakeFirstChild(CPedEntity*)
{
    // Role A takes values[1] and role B values[5]; a null slot gives no child.
    return pairSlot ? UseList(RoleValue(pairSlot, roleFlag, kMeetValue)) : nullptr;
}

CTask* CTaskComplexScriptAttractorExchange::MakeFirstChild(CPedEntity*)
{
    return pairSlot ? UseList(RoleValue(pairSlot, roleFlag, kExchangeValue)) : nullptr;
}

CTask* CTaskComplexScriptAttractorOwnList::MakeFirstChild(CPedEntity*)
{
    const CScriptEffectEntry* entry = CScriptEffectTable::EntryOf(EffectOf(attractor));
    return entry ? UseList(entry->taskListEntry) : nullptr;
}
