#pragma once

// INTERIM: the basic task family's 64 scratch tasks.
class CTaskPool {
public:
    static void ReleaseScratch();
};

// INTERIM: the gun task's two shared target pointers.
class CTaskSimpleUseGun {
public:
    static void ClearSharedTargets();
};

// INTERIM: the jetpack effects and frames.
class CJetpackTasks {
public:
    static void Shutdown();
};
