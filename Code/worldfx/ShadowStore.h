#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

class CShadowStore {
public:
    // INTERIM: the coronas and shadows start; none are kept yet.
    static void Init() {}
    static uint8_t shadowsDisabled;
    static uint8_t shadowIntensity;
    // INTERIM: ground shadows, light pools and lamp light pools for this frame; none are drawn yet.
    static void QueueFrameShadow(int32_t, const CVec3&, float, uint8_t, uint8_t, uint8_t, uint8_t, float) {}
    static void QueueLampLight(const CWorldEntity*, float, float, float, float, float) {}
    // INTERIM: real-time shadow records; none exist, so every entity falls back to the simple shadow, counted here.
    inline static int32_t simpleShadows = 0;
    static bool RegisterRealTimeShadow(const CWorldEntity*) { return false; }
    static void CastSimpleShadow(const CWorldEntity*) { ++simpleShadows; }
    static void Update();
    static void PrepareRender();
    static void RenderStatic(int32_t pass);
    static void RenderDynamic(int32_t pass);
    static void Shutdown();
};
