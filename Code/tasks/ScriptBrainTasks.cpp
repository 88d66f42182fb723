/*
 * Lets a brain script steer its ped through a fixed table that holds at most one task per ped. The
 * 1800 task runs a copy of the stored task, then removes the original and looks again; a task
 * stored in the meantime replaces the running one. The table owns its tasks, while the 1800 task
 * keeps a plain pointer to notice a change. The remaining tasks send a ped to the nearest script
 * effect that fits, or change its mind's settings in a single step.
 */
#include "Code/tasks/ScriptBrainTasks.h"

#include <cstring>

#include "Code/Core/FixedText.h"
#include "Code/Core/WorldEntity.h"
#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/worldfx/ScriptEffectTable.h"

CScriptBrainTaskTable::Entry CScriptBrainTaskTable::entries[kEntries];

CTask* CScriptBrainTaskTable::Assign(CPedEntity* ped, CTask* task)
{
    Entry* slot = nullptr;
    // The ped's existing entry is looked for first, so a ped never holds two entries and
    // TaskForPed can stop at the first match.
    for (Entry& e : entries)
        if (ped && e.ped == ped) {
            slot = &e;
            break;
        }
    if (!slot) {
        for (Entry& e : entries)
            if (!e.ped) {
                slot = &e;
                break;
            }
        // Ownership passes at the call, so a task that cannot be stored is deleted here and the
        // caller must not use its pointer again.
        if (!slot || !ped) {
            delete task;
            return nullptr;
        }
        TrackRef(slot->ped, ped);
    }
    // A free entry may still hold the task of a ped destroyed before running it.
    if (slot->task != task)
        delete slot->task;
    slot->task = task;
    return task;
}

CTask* CScriptBrainTaskTable::TaskForPed(const CPedEntity* ped)
{
    if (!ped)
        return nullptr;
    for (const Entry& e : entries)
        if (e.ped == ped)
            return e.task;
    return nullptr;
}

void CScriptBrainTaskTable::ForgetTask(const CTask* task)
{
    if (!task)
        return;
    // The argument is only compared, never followed, since it may point to a task that Assign has
    // already deleted.
    for (Entry& e : entries)
        if (e.task == task) {
            delete e.task;
            e.task = nullptr;
            UntrackRef(e.ped);
            return;
        }
}

void CScriptBrainTaskTable::Clear()
{
    for (Entry& e : entries) {
        UntrackRef(e.ped);
        delete e.task;
        e.task = nullptr;
    }
}

// ---- Script brain tasks (1800) ----

namespace {

constexpr int32_t kScriptOrderEvent = 32;
constexpr int32_t kUseAttractorTask = 233;
constexpr int32_t kBrainEndTask = 1801;

} // namespace

CTaskComplexScriptBrainTasks::CTaskComplexScriptBrainTasks(const char* name)
{
    CopyTerminated(scriptName, name);
}

CTaskComplexScriptBrainTasks::~CTaskComplexScriptBrainTasks() { DropCurrent(); }

void CTaskComplexScriptBrainTasks::DropCurrent()
{
    // A task that Assign replaced meanwhile was deleted there and is held by no entry.
    CScriptBrainTaskTable::ForgetTask(currentTableTask);
    currentTableTask = nullptr;
}

bool CTaskComplexScriptBrainTasks::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // An order to use an attractor is noted and refused without telling the child; everything else
    // goes to the base class.
    if (event && event->TypeId() == kScriptOrderEvent) {
        const CTask* ordered = static_cast<const CEventScriptOrder*>(event)->task;
        if (ordered && ordered->GetTypeId() == kUseAttractorTask) {
            attractorOrder = 1;
            return false;
        }
    }
    return CTaskComplex::RequestAbort(ped, urgency, event);
}

void CTaskComplexScriptBrainTasks::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, 1800))
        CTaskSaveRecord::WriteText(scriptName, sizeof scriptName);
}

CTask* CTaskComplexScriptBrainTasks::MakeFirstChild(CPedEntity* ped)
{
    currentTableTask = CScriptBrainTaskTable::TaskForPed(ped);
    if (currentTableTask)
        return currentTableTask->Duplicate();
    return new CTaskSimpleTimedWait(kWaitMs);
}

CTask* CTaskComplexScriptBrainTasks::MakeNextChild(CPedEntity* ped)
{
    // The finished task must leave the table first, or MakeFirstChild would find it and run it
    // again. After a wait there is nothing to drop.
    if (currentTableTask)
        DropCurrent();
    if (child && child->GetTypeId() == kBrainEndTask)
        return nullptr;
    return MakeFirstChild(ped);
}

CTask* CTaskComplexScriptBrainTasks::SuperviseChild(CPedEntity* ped)
{
    CTask* stored = CScriptBrainTaskTable::TaskForPed(ped);
    // During a wait currentTableTask is null, so a newly stored task counts as a change and can
    // cut the 2000 ms short.
    if (stored == currentTableTask)
        return child;
    // On a refusal currentTableTask keeps its old value, so the difference shows again and the
    // switch is retried on the next call.
    if (child && !child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return child;
    currentTableTask = stored;
    return stored ? stored->Duplicate() : nullptr;
}

// ---- Nearest script attractor (258) ----

namespace {

constexpr int32_t kSightingAtAttractor = 3;

bool Admits(const CScriptEffectEntry& entry, const CPedEntity* ped)
{
    if (!entry.restricted)
        return true;
    // Each of the four pairs is one rule: -2 compares the ped type, -1 matches nothing, any other
    // value is a model index. With modelIds {-2, 105, -1, -1} and pedTypes[0] at 4, peds of type 4
    // and peds with model 105 are admitted.
    for (int32_t i = 0; i < 4; ++i) {
        if (entry.modelIds[i] == -2 ? entry.pedTypes[i] == ped->pedType
                                    : entry.modelIds[i] != -1 && entry.modelIds[i] == ped->m_modelIndex)
            return true;
    }
    return false;
}

} // namespace

const C2dEffect* CTaskComplexUseNearestScriptAttractor::FindNearest(const CPedEntity* ped)
{
    if (!ped)
        return nullptr;
    const CVec3& at = ped->GetPosition();
    float nearest = 3.4028235e38f;
    const C2dEffect* found = nullptr;
    for (const CScriptEffectEntry& entry : CScriptEffectTable::entries) {
        if (!entry.inUse || !Admits(entry, ped))
            continue;
        const float d = (entry.effect.position - at).LengthSquared();
        // Room is asked about only for an effect nearer than the best so far, and a full one
        // leaves that best unchanged.
        if (d < nearest && CAttractorRegistry::Instance().HasRoom(&entry.effect, nullptr)) {
            nearest = d;
            found = &entry.effect;
        }
    }
    return found;
}

CTask* CTaskComplexUseNearestScriptAttractor::MakeFirstChild(CPedEntity* ped)
{
    const C2dEffect* effect = FindNearest(ped);
    if (!effect)
        return nullptr;
    CPlayerSightings::Offer(kSightingAtAttractor, ped);
    if (mode == 7)
        return new CTaskComplexUseAttractorMode7(effect, nullptr);
    if (mode == 6)
        return new CTaskComplexUseAttractorMode6(effect, nullptr);
    return new CTaskComplexUseAttractor(effect, nullptr);
}

// ---- Setting steps (1301, 271) ----

void CTaskSimpleSetMindFlags::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 1301))
        return;
    for (uint8_t v : values)
        CTaskSaveRecord::WriteU8(v);
}

bool CTaskSimpleSetMindFlags::Perform(CPedEntity* ped)
{
    if (ped && ped->mind)
        for (int32_t i = 0; i < 3; ++i)
            ped->mind->behaviourFlags[i] = values[i];
    // A ped without a mind is left alone, yet the task still counts as finished and is not tried
    // again.
    return true;
}

void CTaskSimpleSetDecisionTable::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, 271))
        CTaskSaveRecord::WriteI32(tableIndex);
}

bool CTaskSimpleSetDecisionTable::Perform(CPedEntity* ped)
{
    if (ped && ped->mind)
        ped->mind->SetDecisionTable(tableIndex);
    return true;
}
