#pragma once
#include <cstdint>

// INTERIM: the manager records of vehicle kind 3 and their effects.
class CVehicleKind3 {
public:
    static void ResetManager();
    static int32_t UpdateManager();
    static bool HasRecords();
    static void BeginRender();
    static void Render();
    static void EndRender();
};
