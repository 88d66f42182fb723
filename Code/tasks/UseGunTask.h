#pragma once

// INTERIM: the gun task's two shared target pointers.
class CTaskSimpleUseGun {
public:
    static void ClearSharedTargets();
};
