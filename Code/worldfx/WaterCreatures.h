#pragma once
#include <cstdint>

class CWaterCreatures {
public:
    static void Init();
    static void Update(float step);
    static void Shutdown();
    // INTERIM: frees up to max creatures that are out of view and answers how many; none exist yet.
    static int32_t FreeUnseen(int32_t max)
    {
        (void)max;
        return 0;
    }
};
