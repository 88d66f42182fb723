/*
 * Carries out ped orders either at once or as steps of the sequence being built. Ped handle -1 is
 * the switch: LookAt and GiveSecondary then wrap the order in a step and pass it to
 * AddToOpenSequence, while another handle is looked up and acted on directly. A task passed in is
 * given up by the caller, since it is handed on or deleted.
 */
#include "Code/script/ScriptPedTasks.h"

#include "Code/Core/EntityPools.h"
#include "Code/Core/WaypointList.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/PedIk.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/IkTasks.h"
#include "Code/tasks/TaskLists.h"

namespace {

// The look-at of the task commands: the target's position (no offset), turning the torso too.
constexpr float kScriptLookSpeed = 0.25f;
constexpr int32_t kScriptLookBlendMs = 1000;
constexpr int8_t kScriptLookPriority = 3;
constexpr uint8_t kScriptLookWithTorso = 1;

} // namespace

CWaypointList CScriptEngine::scriptPointRoute;

int32_t CScriptPedTasks::Duration(int32_t ms, int32_t defaultMs, int32_t noLimit)
{
    // Only -1 and -2 are reserved; another negative value, such as -3, passes through unchanged.
    if (ms == -1)
        return defaultMs;
    if (ms == -2)
        return noLimit;
    return ms;
}

void CScriptPedTasks::AddToOpenSequence(CTask* task)
{
    if (!task)
        return;
    if (CTaskComplexTaskList* open = CScriptTaskListTable::Entry(CScriptTaskListTable::openIndex))
        open->AddStep(task);   // a full list deletes the task
    else
        delete task;
}

void CScriptPedTasks::LookAt(int32_t pedHandle, CWorldEntity* target, int32_t ms, int32_t bone, const char* tag)
{
    if (pedHandle == -1) {
        AddToOpenSequence(new CTaskSimpleTriggerLookAt(target, ms, bone, kScriptLookWithTorso, kScriptLookBlendMs, kScriptLookPriority,
                                                        0.0f, 0.0f, 0.0f, kScriptLookSpeed));
        return;
    }
    CPedEntity* ped = CEntityPools::PedFromHandle(pedHandle);
    if (!ped)
        return;
    // Only this direct path uses the tag; the sequence step above carries none.
    CPedIkRequests::RequestLookAt(tag, ped, target, ms, bone, nullptr, kScriptLookWithTorso, kScriptLookBlendMs,
                                  static_cast<uint8_t>(kScriptLookPriority), kScriptLookSpeed, false);
}

void CScriptPedTasks::GiveSecondary(int32_t pedHandle, CTask* task, int32_t slot)
{
    if (!task)
        return;
    if (pedHandle == -1) {
        // The slot number travels inside the step, so it applies to whichever ped runs the
        // sequence.
        auto* step = new CTaskSimpleSetSecondaryTask(true, slot, task);
        if (!step) {
            delete task;
            return;
        }
        AddToOpenSequence(step);
        return;
    }
    CPedEntity* ped = CEntityPools::PedFromHandle(pedHandle);
    // The mind holds the task manager, so a ped without one can't take the task.
    if (!ped || !ped->mind) {
        delete task;
        return;
    }
    ped->mind->taskManager.AssignSecondary(task, slot);
}
