#pragma once
#include <cstdint>

class CTask;
class CWorldEntity;

// What the script's ped task commands share beyond handing a task to a ped: the reserved duration operands, steps
// put straight into the sequence being built, look-at orders and tasks for a ped's secondary slots.
class CScriptPedTasks {
public:
    // A duration operand: -1 gives `defaultMs`, -2 gives `noLimit`, any other value stays as it is.
    static int32_t Duration(int32_t ms, int32_t defaultMs, int32_t noLimit);
    // Adds the task as the next step of the open sequence; without an open sequence, or with a full one, the task is
    // deleted. A null task adds nothing.
    static void AddToOpenSequence(CTask* task);
    // Look at an entity for `ms`: ped -1 adds a look-at step to the open sequence; a live ped is asked to look at
    // once. No task goes through the script's task status table.
    static void LookAt(int32_t pedHandle, CWorldEntity* target, int32_t ms, int32_t bone, const char* tag);
    // A task for a secondary slot: ped -1 adds a step that gives it to the slot; a live ped gets it in the slot at
    // once. The task is deleted when it has nowhere to go.
    static void GiveSecondary(int32_t pedHandle, CTask* task, int32_t slot);
};
