#pragma once
#include <cstdint>
#include <cstdio>

#include "Code/Core/Vec3.h"

class CWorldEntity;

// INTERIM: the pickups; none exist, so the table reset, the per-frame step and the money messages do nothing.
struct CPickupManager {
    static void Reset() {}
    // INTERIM: the weapons dropped in a mission (kind 22) go; none exist.
    static void RemoveDroppedWeapons() {}
    // INTERIM: the pickups of an area cleared by the world: none exist.
    static void ProcessArea(float, float, float, float) {}
    static void Update() {}
    static void RenderMessages() {}
    // Money scattered round a knocked parking meter: none.
    static void ScatterMoney(float, float, float, int32_t) {}
    // INTERIM: the glow and spin of pickup objects; none are animated yet.
    static void AnimatePackage(CWorldEntity*) {}
    static void AnimateMoney(CWorldEntity*) {}
    static void AnimateBarrel(CWorldEntity*) {}
    static void AnimateGeneric(CWorldEntity*) {}

    // INTERIM: what the pickup table will hold; the pickups created are counted and the last one kept.
    struct CCreatedPickup {
        int32_t model;
        uint8_t kind;
        uint32_t amount, rate;
        uint8_t noDefaultAmmo;
        char textKey[8];
        CVec3 position;
    };
    // INTERIM: the slot of a pickup handle (-1 none) and its position; no pickup table exists yet.
    static int32_t ResolveHandle(int32_t) { return -1; }
    static CVec3 GetPosition(int32_t) { return CVec3(0.0f, 0.0f, 0.0f); }
    // INTERIM: a free spot on the ground near the point for a dropped item; no ground search yet, the point itself.
    static CVec3 FindDropPosition(const CVec3& near) { return near; }
    inline static int32_t pickupsCreated = 0;
    inline static CCreatedPickup lastCreated{};
    // INTERIM: a pickup (model, kind, amount, rate, no-default-ammunition flag, text key or null, position); no pickup
    // is made, the call is counted and kept; its handle, the count so far.
    static int32_t CreatePickup(int32_t model, uint8_t kind, uint32_t amount, uint32_t rate, uint8_t noDefaultAmmo,
                                const char* textKey, float x, float y, float z)
    {
        lastCreated = {model, kind, amount, rate, noDefaultAmmo, {}, CVec3(x, y, z)};
        std::snprintf(lastCreated.textKey, sizeof(lastCreated.textKey), "%s", textKey ? textKey : "");
        return pickupsCreated++;
    }
};
