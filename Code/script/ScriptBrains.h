#pragma once

// INTERIM: the script brains that ped attractors start; no brain is loaded, so no user is counted.
class CScriptBrains {
public:
    static void AddAttractorUser(const char*) {}
    static void RemoveAttractorUser(const char*) {}
    // INTERIM: the brain table's reset and the per-frame scan around the player; no brain is registered yet.
    static void Init() {}
    static void ScanAroundPlayer() {}
};
