#pragma once
#include <cstdint>

class CWorldEntity;

// INTERIM: the pickups; none exist, so the table reset, the per-frame step and the money messages do nothing.
struct CPickupManager {
    static void Reset() {}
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
};
