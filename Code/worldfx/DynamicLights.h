#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

enum : uint8_t {
    DYNAMIC_LIGHT_POINT = 0,
    DYNAMIC_LIGHT_SPOT = 1,
    DYNAMIC_LIGHT_DARKNESS = 2,
    DYNAMIC_LIGHT_GROUND_ONLY = 3,   // 3 and 4 only make a pool on the ground
    DYNAMIC_LIGHT_GROUND_ONLY_B = 4,
};

// A light of this frame.
struct CDynamicLight {
    CVec3 position;
    CVec3 direction;     // spot lights
    float radius;
    float red, green, blue; // already faded by the distance to the camera
    CWorldEntity* entity;   // a spot light does not light its own entity
    uint8_t kind;
    uint8_t groundSpotMode; // 0 none, 1 radius 9 at the weather's fog amount, 2 radius 3 at 0.4
    uint8_t castsVehicleShadow;
};

// The frame's short-lived point and spot lights: they light the entities drawn near them and leave pools of light on
// the ground. Emptied at the start of every frame; the ground heights below the lights are cached across frames.
class CDynamicLights {
public:
    static constexpr int32_t kMaxLights = 32;
    static constexpr int32_t kGroundCacheSize = 32;
    static constexpr float kCameraReachMargin = 15.0f;

    struct GroundHeight {
        float x, y, z;
        float height;
        bool valid;
    };

    inline static CDynamicLight lights[kMaxLights] = {};
    inline static int32_t lightCount = 0;
    inline static GroundHeight groundCache[kGroundCacheSize] = {};
    inline static int32_t groundCacheNext = 0;

    // Adds a light for this frame, faded toward the edge of its reach from the camera; ignored beyond that reach or
    // when the frame already has 32.
    static void QueueLight(uint8_t kind, uint8_t groundSpotMode, uint8_t castsVehicleShadow, CWorldEntity* entity,
                           const CVec3& position, const CVec3& direction, float radius, float red, float green,
                           float blue);
    // Hands the lights reaching the point to the entity lighting; adds their strength to *brightness when given.
    // Answers the darkness factor (1 when no darkness light reaches the point).
    static float ApplyToEntity(const CVec3& position, float* brightness, const CWorldEntity* entity);
    static void RemoveFromEntity();
    static void RenderGroundSpots();
    static void ClearGroundCache();
    // The ground below a point within 20 units, from the cache or a line test; false when there is none.
    static bool GetGroundHeight(float x, float y, float z, float& height);
};
