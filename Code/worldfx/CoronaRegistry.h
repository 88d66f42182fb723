#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;
struct SgRaster;
struct SgTexture;

// One light glow requested frame by frame; it fades in toward its target and out when no longer requested.
struct CCorona {
    CVec3 position;
    uint64_t id = 0;   // 0: free slot
    SgTexture* texture = nullptr;
    float size = 0.0f;
    float angle = 0.0f;
    float range = 0.0f;
    float pullIn = 0.0f;
    float heightAboveGround = 0.0f;
    float fadeSpeed = 0.0f;
    uint8_t red = 0, green = 0, blue = 0;
    uint8_t targetIntensity = 0;
    uint8_t intensity = 0;
    bool requested = false;
    uint8_t flareType = 0;
    uint8_t reflectionType = 0;
    uint8_t stateFlags = 0;
    bool justCreated = false;
    uint8_t optionFlags = 0;
    CWorldEntity* entity = nullptr;
};

class CCoronaRegistry {
public:
    static constexpr int32_t kCoronaCount = 64;
    static constexpr int32_t kTextureCount = 10;
    // Fixed ids.
    static constexpr uint64_t kSunId = 1;
    static constexpr uint64_t kSunGlareId = 2;
    // State flags.
    static constexpr uint8_t kStateCheckObstacles = 1;
    static constexpr uint8_t kStateOffScreen = 2;
    // Option flags.
    static constexpr uint8_t kOptionFadeNearCamera = 1;
    static constexpr uint8_t kOptionHiddenAbove = 2;
    static constexpr uint8_t kOptionGroundKnown = 4;
    static constexpr uint8_t kOptionFurther = 8;
    static constexpr uint8_t kOptionAttached = 16;
    static constexpr int32_t kFlareElements = 26;

    struct CFlareElement {
        float position, size;
        int16_t red, green, blue, alpha;
    };
    static const CFlareElement kFlares[2][kFlareElements];

    inline static CCorona coronas[kCoronaCount] = {};
    inline static int32_t numCoronas = 0;
    inline static SgTexture* textures[kTextureCount] = {};
    inline static int32_t cameraCutCounter = 0;
    inline static uint32_t lastViewSignature = 0;
    // The scale of the colour cycle's ambient and light queries: 1, lowered toward 0.6 while the sun glare shows.
    inline static float ambientScale = 1.0f;
    // The corona distance setting that scales the far distances of vehicle lamps; no setting changes it from 1.
    inline static float distanceSetting = 1.0f;

    static void Init();
    static void Shutdown();
    // One corona for this frame. The position is the offset from the entity when one is given.
    static void RequestCorona(uint64_t id, CWorldEntity* entity, uint8_t red, uint8_t green, uint8_t blue,
                              uint8_t intensity, const CVec3& position, int32_t textureSlot, float size, float range,
                              float angle = 0.0f, float pullIn = 1.5f, float fadeSpeed = 15.0f, uint8_t flareType = 0,
                              uint8_t reflectionType = 0, uint8_t checkObstacles = 0, uint8_t ignored = 0,
                              uint8_t fadeNearCamera = 0, uint8_t startFull = 0, uint8_t hiddenAbove = 0,
                              uint8_t furtherFlag = 0);
    static void RequestCoronaWithTexture(uint64_t id, CWorldEntity* entity, uint8_t red, uint8_t green, uint8_t blue,
                                         uint8_t intensity, const CVec3& position, SgTexture* texture, float size,
                                         float range, float angle = 0.0f, float pullIn = 1.5f,
                                         float fadeSpeed = 15.0f, uint8_t flareType = 0, uint8_t reflectionType = 0,
                                         uint8_t checkObstacles = 0, uint8_t ignored = 0, uint8_t fadeNearCamera = 0,
                                         uint8_t startFull = 0, uint8_t hiddenAbove = 0, uint8_t furtherFlag = 0);
    static void UpdateCoronaPosition(uint64_t id, const CVec3& position, float range, float angle);
    static void Update();
    static void RequestSunCoronas();
    static void Render();
    static void RenderReflections();

    // The used record of an id, or null.
    static const CCorona* Find(uint64_t id);
    // The raster of a corona texture slot, or null when the slot is empty.
    static SgRaster* TextureRaster(int32_t slot);
    // The world position a record is drawn at (attached records follow their entity, a motorbike's leaned body).
    static CVec3 WorldPosition(const CCorona& corona);
};
