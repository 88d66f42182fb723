#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// INTERIM: the weather values the game core reads; dry and still until the weather runs.
struct CWeatherSystem {
    inline static float roadWetness = 0.0f;
    // INTERIM: the wind; still until the weather runs.
    inline static float windStrength = 0.0f;
    inline static float windDirectionX = 0.0f;
    inline static float windDirectionY = 0.0f;
    // INTERIM: the weather state's reset and update and the flash byte; nothing changes yet.
    inline static uint8_t flashOn = 0;
    // INTERIM: the world's light level (0..10); full until the weather computes it.
    inline static float lightLevel = 10.0f;
    // INTERIM: the sky's light scale.
    inline static float skyLightScale = 1.0f;
    // INTERIM: the old and new weather types (8 and 16 are rain); dry until the weather runs.
    inline static int16_t oldWeatherType = 0;
    inline static int16_t newWeatherType = 0;
    // INTERIM: the weather region at the player's position (0..4); region 0 until the weather update keeps it.
    inline static uint16_t weatherRegion = 0;
    // INTERIM: the rain strength; dry until the weather runs.
    inline static float rain = 0.0f;
    // INTERIM: the weather type a script or cheat forces, -1 while none is forced; none until the weather runs.
    inline static int16_t forcedWeatherType = -1;
    // INTERIM: the fog level; clear until the weather runs.
    inline static float fog = 0.0f;
    // INTERIM: two intensity values of the weather that a cheat sets to 1.0; nothing reads them until the weather
    // runs.
    inline static float intensityA = 0.0f;
    inline static float intensityB = 0.0f;
    // INTERIM: the push of the active wind sources within a range of a point; none exist yet.
    static bool WindSourcePushAt(const CVec3& point, float range, float* push)
    {
        (void)point, (void)range, (void)push;
        return false;
    }
    static void Init() {}
    static void Update() {}
    // INTERIM: the script's and cheats' weather choice; only the types are kept until the weather runs.
    static void ForceWeather(int16_t type) { forcedWeatherType = type; }
    static void SetWeatherImmediately(int16_t type) { forcedWeatherType = oldWeatherType = newWeatherType = type; }
    static void ReleaseWeather() { forcedWeatherType = -1; }
    // INTERIM: the weather back to the region the player is in, without a forced weather; the region rectangles and
    // their weather lists are not there yet, so only the forced weather is released and the resets counted.
    inline static int32_t regionResets = 0;
    static void ResetForRegion()
    {
        forcedWeatherType = -1;
        ++regionResets;
    }
};
