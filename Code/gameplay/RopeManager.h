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
    // INTERIM: the length of a rope by its kind (10, 20, 50 or 68); 0 for an id that names no rope.
    static float TotalLength(int32_t id)
    {
        for (const CRopeSlot& r : ropes)
            if (r.inUse && static_cast<int32_t>(r.id) == id) {
                switch (r.type) {
                case 3: return 10.0f;
                case 4: return 50.0f;
                case 5: case 6: case 7: return 68.0f;
                default: return 20.0f;
                }
            }
        return 0.0f;
    }
    // INTERIM: the point at a fraction (clamped to 0..0.999) of a rope, which hangs straight down from its top; false
    // for an id that names no rope. The velocity, when asked for, is zero.
    static bool GetRopePoint(int32_t id, CVec3& position, CVec3* velocity, float fraction)
    {
        const float length = TotalLength(id);
        if (length <= 0.0f)
            return false;
        for (const CRopeSlot& r : ropes)
            if (r.inUse && static_cast<int32_t>(r.id) == id) {
                const float f = fraction < 0.0f ? 0.0f : (fraction > 0.999f ? 0.999f : fraction);
                position = CVec3(r.top.x, r.top.y, r.top.z - f * length);
                if (velocity)
                    *velocity = CVec3(0.0f, 0.0f, 0.0f);
                return true;
            }
        return false;
    }
};
