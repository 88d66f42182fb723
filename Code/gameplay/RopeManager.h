#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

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

    // INTERIM: the rope table by rope id: eight slots that remember their id, kind, lifetime, top point and, once let
    // go, the release vector; no rope hangs or is drawn yet.
    static constexpr int32_t kRopes = 8;
    struct CRopeSlot {
        uintptr_t id;
        int32_t type;
        uint32_t lifetime;
        CVec3 top;
        CVec3 release;
        uint8_t inUse;
        uint8_t released;
    };
    inline static CRopeSlot ropes[kRopes] = {};
    // Creates or refreshes the rope of the id; negative when no slot is free.
    static int32_t RegisterRope(uintptr_t id, int32_t type, uint32_t lifetime, const CVec3& top)
    {
        int32_t free = -1;
        for (int32_t i = 0; i < kRopes; ++i) {
            if (ropes[i].inUse && !ropes[i].released && ropes[i].id == id) {
                ropes[i].top = top;
                ropes[i].lifetime = lifetime;
                return i;
            }
            if (free < 0 && !ropes[i].inUse)
                free = i;
        }
        if (free < 0)
            return -1;
        ropes[free] = CRopeSlot{id, type, lifetime, top, CVec3(0.0f, 0.0f, 0.0f), 1, 0};
        return free;
    }
    // Lets the rope of the id go with a push; nothing when no rope has the id.
    static void ReleaseRope(uintptr_t id, const CVec3& push)
    {
        for (CRopeSlot& r : ropes)
            if (r.inUse && !r.released && r.id == id) {
                r.released = 1;
                r.release = push;
                r.inUse = 0;
                return;
            }
    }
    static int32_t FindRope(uintptr_t id)
    {
        for (int32_t i = 0; i < kRopes; ++i)
            if (ropes[i].inUse && ropes[i].id == id)
                return i;
        return -1;
    }
    static void ClearRopes()
    {
        for (CRopeSlot& r : ropes)
            r = CRopeSlot{};
    }
};
