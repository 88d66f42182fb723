#pragma once

#include "Code/tasks/Task.h"

// INTERIM: the gun task (type 1017, secondary slot 0): its two shared target pointers and its reset; no gun task is
// built yet.
class CTaskSimpleUseGun : public CTaskSimple {
public:
    // INTERIM: the current time and time step of the task's firing animation; no firing animation plays yet.
    static bool FiringAnimTimes(const void* task, float* time, float* step)
    {
        (void)task, (void)time, (void)step;
        return false;
    }
    static void ClearSharedTargets();
    // INTERIM: blends the fire anim out, returns the state to aiming and ends the arm pointing; nothing to reset yet.
    void Reset(CPedEntity*) {}
    // INTERIM: whether a use-gun task (type 1017) aims at a target with its flag bit 1; no such task exists yet.
    static bool TargetsWithFlag1(const void* task)
    {
        (void)task;
        return false;
    }
    // INTERIM: whether the task reloads (its state 4) with an animation running; no task state is kept yet.
    static bool IsReloadingWithAnim(const CTask* task)
    {
        (void)task;
        return task && reloadingWithAnim != 0;
    }
    inline static uint8_t reloadingWithAnim = 0;
};
