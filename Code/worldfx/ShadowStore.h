#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

class CShadowStore {
public:
    // INTERIM: the coronas and shadows start; none are kept yet.
    static void Init() {}
    static uint8_t shadowsDisabled;
    // INTERIM: lights the flammable decals a shot line passes; no decals are kept yet, the calls are counted.
    inline static int32_t shotLines = 0;
    static void IgniteDecalOnLine(const CVec3&, const CVec3&) { ++shotLines; }
    // INTERIM: the sun's shadow offset, front and side vectors for the colour cycle's current sun slot; the rings
    // keep their values until the shadows compute them.
    static void ComputeSunShadowVectors(float, float) {}
    static uint8_t shadowIntensity;
    // INTERIM: ground shadows, light pools and lamp light pools for this frame; none are drawn yet.
    static void QueueFrameShadow(int32_t, const CVec3&, float, uint8_t, uint8_t, uint8_t, uint8_t, float) {}
    // INTERIM: a vehicle's ground shadow of a shadow kind (0, 2, 3, 5); none is drawn, the calls are counted.
    inline static int32_t vehicleShadows = 0;
    static void QueueVehicleShadow(const CWorldEntity*, int32_t) { ++vehicleShadows; }
    // INTERIM: a frame shadow with its texture, colour, additive flag, two edge vectors and distance (at most 48 a
    // frame); none is drawn yet, the calls are counted and the last one kept.
    enum { TEXTURE_SEARCH_LIGHT_SPOT = 7 };
    struct FrameShadowCall {
        int32_t kind, texture;
        CVec3 position;
        uint8_t r, g, b, a, additive;
        float edgeA[2], edgeB[2];
        float distance;
    };
    inline static int32_t frameShadows = 0;
    inline static FrameShadowCall lastFrameShadow{};
    static void QueueFrameShadow(int32_t kind, int32_t texture, const CVec3& position, uint8_t r, uint8_t g,
                                 uint8_t b, uint8_t a, uint8_t additive, float ax, float ay, float bx, float by,
                                 float distance)
    {
        ++frameShadows;
        lastFrameShadow = FrameShadowCall{kind, texture, position, r, g, b, a, additive, {ax, ay}, {bx, by}, distance};
    }
    // INTERIM: the player's vehicle's shadows from the frame's lights; none are queued yet, the calls are counted.
    inline static int32_t vehicleLightShadowCalls = 0;
    static void QueueVehicleShadowsFromLights() { ++vehicleLightShadowCalls; }
    static void QueueLampLight(const CWorldEntity*, float, float, float, float, float) {}
    // INTERIM: a shadow projected for this frame by a named texture, with its two edge vectors; none are drawn yet,
    // each one is handed to the observer when one is set.
    struct Projected {
        int32_t kind;
        const char* texture;
        CVec3 position;
        uint8_t r, g, b, a;
        float edgeA[2], edgeB[2];
        float distance;
    };
    inline static void (*ms_projectedObserver)(const Projected& shadow) = nullptr;
    static void QueueFrameShadow(int32_t kind, const char* texture, const CVec3& position, uint8_t r, uint8_t g,
                                 uint8_t b, uint8_t a, float edgeAX, float edgeAY, float edgeBX, float edgeBY,
                                 float distance)
    {
        if (ms_projectedObserver)
            ms_projectedObserver(Projected{kind, texture, position, r, g, b, a, {edgeAX, edgeAY}, {edgeBX, edgeBY},
                                           distance});
    }
    // INTERIM: real-time shadow records; none exist, so every entity falls back to the simple shadow, counted here.
    inline static int32_t simpleShadows = 0;
    static bool RegisterRealTimeShadow(const CWorldEntity*) { return false; }
    static void CastSimpleShadow(const CWorldEntity*) { ++simpleShadows; }
    // INTERIM: persistent ground decals (blood drops, footprints); none are drawn yet, the calls are counted and the
    // last one kept. Textures: 0 blood, 1 footprint.
    enum { DECAL_BLOOD = 0, DECAL_FOOTPRINT = 1, DECAL_BLOOD_POOL = 2 };
    struct DecalCall {
        int32_t texture;
        CVec3 point;
        uint8_t intensity1, intensity2, colour1, colour2;
        uint32_t lifetimeMs;
        float sizeA[2], sizeB[2];
        float height;
    };
    inline static int32_t decalsAdded = 0;
    inline static DecalCall lastDecal{};
    static void AddPersistentDecal(int32_t kind, int32_t texture, const CVec3& point, uint8_t intensity1,
                                   uint8_t intensity2, uint8_t colour1, uint8_t colour2, uint32_t lifetimeMs,
                                   float ax, float ay, float bx, float by, float height, bool flag)
    {
        (void)kind, (void)flag;
        ++decalsAdded;
        lastDecal = DecalCall{texture, point, intensity1, intensity2, colour1, colour2, lifetimeMs, {ax, ay}, {bx, by},
                              height};
    }
    // INTERIM: static shadows refreshed each frame under a key (a corpse's growing blood pool); none are drawn yet,
    // the calls are counted and the last one kept.
    struct StaticShadowCall {
        const void* key;
        int32_t kind, texture;
        CVec3 point;
        uint8_t intensity, r, g, b;
        float front[2], side[2];
        float depth, textureScale, drawDistance;
    };
    inline static int32_t staticShadowUpdates = 0;
    inline static StaticShadowCall lastStaticShadow{};
    static int32_t UpdateStaticShadow(const void* key, int32_t kind, int32_t texture, const CVec3& point,
                                      uint8_t intensity, uint8_t r, uint8_t g, uint8_t b, float frontX, float frontY,
                                      float sideX, float sideY, float depth, float textureScale, float drawDistance,
                                      float moveTolerance, bool keep)
    {
        (void)moveTolerance, (void)keep;
        ++staticShadowUpdates;
        lastStaticShadow = StaticShadowCall{key,       kind,  texture,        point,        intensity,
                                            r,         g,     b,              {frontX, frontY}, {sideX, sideY},
                                            depth,     textureScale, drawDistance};
        return 1;
    }
    // INTERIM: a permanent shadow decal (kind 1-6, two axis vectors, intensity, colour) in one of 48 slots; none is
    // drawn yet, the calls are counted and the last one kept.
    struct PermanentShadowCall {
        uint8_t kind;
        CVec3 position;
        float front[2], side[2];
        int16_t intensity;
        uint8_t r, g, b;
    };
    inline static int32_t permanentShadows = 0;
    inline static PermanentShadowCall lastPermanentShadow{};
    static void AddPermanentShadow(uint8_t kind, const CVec3& position, float frontX, float frontY, float sideX,
                                   float sideY, int16_t intensity, uint8_t r, uint8_t g, uint8_t b)
    {
        ++permanentShadows;
        lastPermanentShadow = PermanentShadowCall{kind, position, {frontX, frontY}, {sideX, sideY}, intensity, r, g, b};
    }
    // Peds nearer the camera than this cast shadows (32 at shadow quality 2, else 15).
    inline static float pedShadowDistance = 15.0f;
    // INTERIM: a real-time ped shadow from the sun; none are cast yet, the calls are counted.
    inline static int32_t pedShadows = 0;
    static void AddPedShadow(const CWorldEntity*) { ++pedShadows; }
    // INTERIM: frees the permanent shadows of kinds 4 and 8 strictly inside a rectangle (corners in any order); none
    // are kept yet, so the calls are counted and the last sorted rectangle kept.
    inline static int32_t permanentShadowClears = 0;
    inline static float lastPermanentShadowClear[4] = {};   // x min, y min, x max, y max
    static void RemovePermanentShadowsInArea(float x1, float y1, float x2, float y2)
    {
        ++permanentShadowClears;
        lastPermanentShadowClear[0] = x1 < x2 ? x1 : x2;
        lastPermanentShadowClear[1] = y1 < y2 ? y1 : y2;
        lastPermanentShadowClear[2] = x1 < x2 ? x2 : x1;
        lastPermanentShadowClear[3] = y1 < y2 ? y2 : y1;
    }
    static void Update();
    static void PrepareRender();
    static void RenderStatic(int32_t pass);
    static void RenderDynamic(int32_t pass);
    static void Shutdown();
};
