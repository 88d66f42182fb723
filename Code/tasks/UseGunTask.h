#pragma once

// INTERIM: the gun task's two shared target pointers.
class CTaskSimpleUseGun {
public:
    static void ClearSharedTargets();
    // INTERIM: whether a use-gun task (type 1017) aims at a target with its flag bit 1; no such task exists yet.
    static bool TargetsWithFlag1(const void* task)
    {
        (void)task;
        return false;
    }
};
