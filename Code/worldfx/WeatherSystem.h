#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/audio/WeatherSoundEmitter.h"

// The world's weather: which weather types are blended this hour and the per-frame amounts everything else reads.
class CWeatherSystem {
public:
    static constexpr int32_t kTypeCount = 23;
    static constexpr int32_t kRegionCount = 5;
    static constexpr int32_t kCycleLength = 64;
    static constexpr int32_t kDownwashCapacity = 16;
    static constexpr int32_t kRainDropCount = 128;

    struct CDownwashSource {
        CVec3 position;
        int32_t kind;
        float strength;
    };

    inline static uint16_t oldWeatherType = 0;
    inline static uint16_t newWeatherType = 0;
    inline static int16_t forcedWeatherType = -1;
    inline static uint16_t weatherRegion = 0;
    inline static int32_t cycleIndex = 0;
    inline static float interpolation = 0.0f;
    inline static float stormAmount = 0.0f;
    inline static float cloudCoverage = 0.0f;
    inline static float foggyness = 0.0f;
    inline static float fogOnly = 0.0f;
    inline static float extraSunny = 0.0f;
    // Written each frame by the game camera: how far it is under water.
    inline static float underwaterness = 0.0f;
    inline static float enclosedAmount = 0.0f;
    inline static float rain = 0.0f;
    inline static float sandstorm = 0.0f;
    inline static float wind = 0.0f;
    inline static CVec3 windVector{0.0f, 0.0f, 0.0f};
    inline static float windClamped = 0.0f;
    inline static float waveScale = 0.3f;
    inline static float rainbow = 0.0f;
    inline static float sunGlare = 0.0f;
    inline static float rainOrFog = 0.0f;
    inline static uint8_t lightningBurst = 0;
    // The sky is lit by lightning this frame.
    inline static uint8_t lightningFlash = 0;
    inline static uint32_t burstStartFrame = 0;
    inline static uint32_t burstLength = 0;
    inline static uint32_t thunderTime = 0;
    inline static uint32_t flashToggleTime = 0;
    inline static int32_t rainStreakCount = 0;
    // The falling rain streaks' slots (whole world units) and whether the first draw has cleared them.
    struct CRainDrop {
        int32_t x, y, z;
        uint8_t alpha;
    };
    inline static CRainDrop rainDrops[kRainDropCount] = {};
    inline static bool rainDropsReady = false;
    inline static float lampAmount = 0.0f;
    inline static float rainMist = 0.0f;
    inline static CWeatherSoundEmitter soundEmitter;

    // The two values the storm cheat sets.
    inline static float intensityA = 0.0f;
    inline static float intensityB = 0.0f;

    // The frame's downwash sources, cleared by the world update at the start of every frame.
    inline static CDownwashSource downwashSources[kDownwashCapacity] = {};
    inline static int32_t downwashSourceCount = 0;

    static const float kWindByType[kTypeCount];
    static const uint8_t kRegionCycles[kRegionCount][kCycleLength];

    static void Init();
    static void Update();
    static void RenderRainStreaks();
    // Splashes, mist and blown sand around the camera, once a frame after the wind.
    static void AddRainEffects();
    static void AddSandParticles();
    // Types outside 0..22 are refused.
    static void ForceWeather(int16_t type);
    static void SetWeatherImmediately(int16_t type);
    static void ReleaseWeather();
    static void ResetToPlayerRegion();
    static bool IsWeatherDueSoon(int32_t type, int32_t hours);
    static void AddDownwashSource(int32_t kind, const CVec3& position, float strength);
    static bool GetDownwashPush(float* x, float* y, const CVec3& point);

    static uint16_t RegionAt(float x, float y);
    // The weather's category: 2 (rain) while the weather being left or the one being entered is a storm type (8,
    // 16), else 0.
    static int32_t Category()
    {
        auto storm = [](uint16_t type) { return type == 8 || type == 16; };
        return storm(oldWeatherType) || storm(newWeatherType) ? 2 : 0;
    }
    // Restored weather fields outside their ranges fall back to the start values.
    static void ValidateRestored();

private:
    static void UpdateLightning();
    static void UpdateThunder();
    static void UpdateWeights();
    static void UpdateWind();
    static void UpdateEnclosedAmount();
};
