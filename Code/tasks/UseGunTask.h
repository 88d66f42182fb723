#pragma once

// INTERIM: the gun task's two shared target pointers.
class CTaskSimpleUseGun {
public:
    // INTERIM: the current time and time step of the task's firing animation; no firing animation plays yet.
    static bool FiringAnimTimes(const void* task, float* time, float* step)
    {
        (void)task, (void)time, (void)step;
        return false;
    }
    static void ClearSharedTargets();
    // INTERIM: whether a use-gun task (type 1017) aims at a target with its flag bit 1; no such task exists yet.
    static bool TargetsWithFlag1(const void* task)
    {
        (void)task;
        return false;
    }
};
