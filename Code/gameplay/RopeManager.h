#pragma once
#include <cstdint>

class CRopeManager {
public:
    static void Init();
    static void Update();
    static void Render();
    static void Shutdown();

    // What Query answers about a rope.
    static constexpr int32_t kQueryExtraLength = 0;
    static constexpr int32_t kQueryLength = 1;
    // INTERIM: the rope of an owner: none exist yet (-1).
    static int32_t FindRopeForEntity(const void*) { return -1; }
    // INTERIM: lets a rope's load go; the calls are counted.
    inline static int32_t loadsReleased = 0;
    static void ReleaseLoad(int32_t) { ++loadsReleased; }
    // INTERIM: creates or refreshes the rope of an owner; the calls are counted.
    inline static int32_t ropesCreated = 0;
    static void CreateRope(const void*, int32_t, int32_t, int32_t, int32_t, const void*, uint32_t, float, float, float)
    {
        ++ropesCreated;
    }
    // INTERIM: a value of a rope: 0.
    static float Query(int32_t, int32_t) { return 0.0f; }
};
