#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;
class CRealTimeShadow;
struct SgTexture;

// One shadow queued for this frame: a rectangle on the ground (centre, half-length front and half-width side
// vectors in X and Y) projected down onto the buildings from position z to position z - depth.
struct CFrameShadow {
    CVec3 position;
    float front[2];
    float side[2];
    float depth;
    float textureScale;
    SgTexture* texture;
    CRealTimeShadow* realTimeSource;
    int16_t intensity;
    uint8_t kind;
    uint8_t red, green, blue;
    uint8_t flags; // bit 0 the caller's also flag, bit 1 done in this pass, bit 2 admits non-colliding buildings
};

// A projected piece of a static shadow: a rectangle clipped by one collision triangle.
struct CShadowPolygon {
    CVec3 vertices[7];
    CShadowPolygon* next;
    int16_t count;
    uint8_t u[7]; // texture coordinates times 200
    uint8_t v[7];
};

// A shadow projected once and kept while its owner refreshes it every frame.
struct CStaticShadow {
    uint64_t key;
    CShadowPolygon* polygons; // empty: the slot is free
    uint32_t time;
    CVec3 position;
    float front[2];
    float side[2];
    float depth;
    float textureScale;
    SgTexture* texture;
    int16_t intensity;
    uint8_t kind;
    uint8_t red, green, blue;
    uint8_t touched;
    uint8_t drawn;
    uint8_t keep;
    uint8_t surfaceLight; // low nibble day light, high nibble night light
};

class CShadowStore {
public:
    static constexpr int32_t kFrameShadows = 48;
    static constexpr int32_t kStaticShadows = 48;
    static constexpr int32_t kPolygonNodes = 360;
    static constexpr int32_t kBatchVertices = 2048;
    static constexpr int32_t kBatchIndices = 4096;

    // The textures read from "particle", in load order.
    enum ETexture {
        TEX_CAR, TEX_PED, TEX_HELI, TEX_BIKE, TEX_RCBARON, TEX_EXP, TEX_HEADLIGHT, TEX_HEADLIGHT1, TEX_BLOODPOOL,
        TEX_HANDMAN, TEX_WINCRACK, TEX_LAMP, kTextureCount
    };
    static SgTexture* textures[kTextureCount];

    static CFrameShadow frameShadows[kFrameShadows];
    static uint16_t numFrameShadows;
    static CStaticShadow staticShadows[kStaticShadows];
    static CShadowPolygon polygonNodes[kPolygonNodes];
    static CShadowPolygon* freePolygons;
    // The shadow quality whose textures are loaded (-1: none yet).
    inline static int32_t texturesQuality = -1;

    static uint8_t shadowsDisabled;
    // Peds nearer the camera than this cast shadows (32 at shadow quality 2, else 15), and its square.
    inline static float pedShadowDistance = 15.0f;
    inline static float pedShadowDistanceSquared = 225.0f;

    static void Init();
    static void Shutdown();
    static void Update();
    static void QueueFrameShadow(uint8_t kind, SgTexture* texture, const CVec3& position, int16_t intensity,
                                 uint8_t red, uint8_t green, uint8_t blue, bool also, float frontX, float frontY,
                                 float sideX, float sideY, float depth, float textureScale,
                                 CRealTimeShadow* realTimeSource, bool include);
    static int32_t UpdateStaticShadow(uint64_t key, uint8_t kind, SgTexture* texture, const CVec3& position,
                                      int16_t intensity, uint8_t red, uint8_t green, uint8_t blue, float frontX,
                                      float frontY, float sideX, float sideY, float depth, float textureScale,
                                      float drawDistance, float moveTolerance, bool keep);
    static void ComputeSunShadowVectors(float& offsetX, float& offsetY, float& frontX, float& frontY, float& sideX,
                                        float& sideY, float sunX, float sunY);
    static void PurgeStaticShadows();
    static void RenderStaticShadows(int32_t pass);
    static void RenderFrameShadows(int32_t pass);
    static void FlushBatch();
    // Projects a static shadow's rectangle onto the buildings under it, filling its polygon list.
    static void ProjectStaticShadow(CStaticShadow& shadow);
    static void NoOpSceneToggle(bool) {}

    // A key for an owner's address plus a small constant.
    static uint64_t KeyOf(const void* owner, uint32_t offset = 0)
    {
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(owner)) + offset;
    }
    static bool InLightGroup(uint8_t kind, const SgTexture* texture);

    // INTERIM: a vehicle's ground shadow of a shadow kind (0, 2, 3, 5); none is drawn, the calls are counted.
    inline static int32_t vehicleShadows = 0;
    static void QueueVehicleShadow(const CWorldEntity*, int32_t) { ++vehicleShadows; }
    // INTERIM: the player's vehicle's shadows from the frame's lights; none are queued yet, the calls are counted.
    inline static int32_t vehicleLightShadowCalls = 0;
    static void QueueVehicleShadowsFromLights() { ++vehicleLightShadowCalls; }
    static void QueueLampLight(const CWorldEntity*, float, float, float, float, float) {}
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
};
