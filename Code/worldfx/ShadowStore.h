#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;
class CVehicleEntity;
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

// A ground decal added once with a lifetime; it refreshes a static shadow of its own until it expires.
struct CPersistentDecal {
    CVec3 position;
    float front[2];
    float side[2];
    float depth;
    float textureScale;
    uint32_t created;
    uint32_t lifetime;
    SgTexture* texture;
    int16_t intensity;
    uint8_t kind; // 0 free; 1 ordinary; 4, 8 petrol; 5 igniting; 6 burnt; 7 set alight in this update
    uint8_t red, green, blue;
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

    // Persistent decals.
    static constexpr int32_t kDecals = 48;
    static CPersistentDecal decals[kDecals];
    static void AddPersistentDecal(uint8_t kind, SgTexture* texture, const CVec3& position, int16_t intensity,
                                   uint8_t red, uint8_t green, uint8_t blue, uint32_t lifetimeMs, float frontX,
                                   float frontY, float sideX, float sideY, float depth, float textureScale);
    static void IgniteDecalOnLine(const CVec3& start, const CVec3& end);
    static void ClearPetrolInRect(float minX, float maxX, float minY, float maxY);
    static void ClearPersistentDecals();
    static void QueueScriptShadow(int32_t type, const CVec3& position, int16_t intensity, uint8_t red, uint8_t green,
                                  uint8_t blue, float frontX, float frontY, float sideX, float sideY);
    static void UpdateLampPostShadow(CWorldEntity* entity, uint32_t keyOffset, float armRight, float armForward,
                                     float heightOffset, float length, float width);
    static void QueuePedShadow(CWorldEntity* ped, float offsetX, float offsetY, float frontX, float frontY,
                               float sideX, float sideY);
    static void QueueVehicleShadow(CVehicleEntity* vehicle, int32_t type);
    static void QueueVehicleShadowsFromLights();
    // A headlight pool in front of a vehicle, kept as a static shadow keyed by the vehicle and the key offset; a bike
    // casts it only when it is the player's and touches the ground. Nothing when the spot lies further behind the
    // camera than the behind limit. The static shadow's result, or 0 when nothing was cast.
    static int32_t UpdateVehicleLightSpot(CVehicleEntity* vehicle, uint32_t keyOffset, SgTexture* texture,
                                          const CVec3& position, uint8_t red, uint8_t green, uint8_t blue, float frontX,
                                          float frontY, float sideX, float sideY, float behindLimit);
    // Queues an entity's real-time shadow as a kind-3 frame shadow cast away from the sun; 1 when its silhouette
    // should be drawn this frame, 0 when it has no record or is out of view.
    static int32_t QueueRealTimeShadow(CWorldEntity* entity);
};
