#pragma once
#include <cstdint>

class CWorldEntity;

// Turns the light effects of a drawn entity's model into this frame's coronas and point lights, and puts the sun's
// glint on it.
class CEntityLightEffects {
public:
    // Light flag bits of a light effect.
    enum : uint16_t {
        kCheckObstacles = 1 << 0,
        kPointLightA = 1 << 1,
        kPointLightB = 1 << 2,
        kFadeNearCamera = 1 << 4,
        kLitByDay = 1 << 5,
        kLitByNight = 1 << 6,
        kFlicker = 1 << 7,
        kHiddenAbove = 1 << 8,
        kOneInFour = 1 << 9,
        kLastFlag = 1 << 10,
        kDirectional = 1 << 11,
        kOneInSixtyFour = 1 << 12,
    };
    // Record offsets of a light effect's fields.
    static constexpr int32_t kColourOffset = 16;
    static constexpr int32_t kCoronaRangeOffset = 20;
    static constexpr int32_t kLightRangeOffset = 24;
    static constexpr int32_t kCoronaSizeOffset = 28;
    static constexpr int32_t kFlagsOffset = 36;
    static constexpr int32_t kFlashTypeOffset = 38;
    static constexpr int32_t kReflectionTypeOffset = 39;
    static constexpr int32_t kFlareTypeOffset = 40;
    static constexpr int32_t kDirectionOffset = 43;
    static constexpr int32_t kCoronaTextureOffset = 48;
    // The model whose lights are bigger and brighter.
    static constexpr int32_t kBrightModel = 464;
    // The object flag of a closed crossing barrier.
    static constexpr uint32_t kBarrierClosed = 0x800;

    static void Process(CWorldEntity* entity);
    // 1 at night, 0 by day, ramps from 06:00 to 07:00 and from 20:00 to 21:00 (minutes of the day, with seconds).
    static float NightAmount(float minutes);
    // The clock's time of day in minutes, with seconds.
    static float ClockMinutes();
};
