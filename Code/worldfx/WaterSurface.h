#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CObjectEntity;

class CWaterSurface {
public:
    // INTERIM: a beach prop (11 a towel, 6 a lotion bottle, 5 a lounger) at a point; no prop is made yet.
    static CObjectEntity* CreateBeachProp(const CVec3&, int32_t) { return nullptr; }
    // INTERIM: the water start; no water is loaded yet.
    static void Init() {}
    // INTERIM: the water height at a point; no water is loaded, so none is found unless one flat level is set.
    inline static bool flatLevelSet = false;
    inline static float flatLevel = 0.0f;
    // INTERIM: the flat water height at a point; the one flat level when set, else none.
    static bool SampleBaseHeight(float x, float y, float* out)
    {
        (void)x, (void)y;
        if (flatLevelSet)
            *out = flatLevel;
        return flatLevelSet;
    }
    static bool SampleHeight(float* out, bool forced, float x, float y, float z)
    {
        (void)forced, (void)x, (void)y, (void)z;
        if (flatLevelSet)
            *out = flatLevel;
        return flatLevelSet;
    }
    // INTERIM: where a line first meets the sea; only the one flat level is known, met when the line passes it.
    static bool FindSeaCrossing(const CVec3& start, const CVec3& end, CVec3& crossing)
    {
        if (!flatLevelSet || (start.z - flatLevel) * (end.z - flatLevel) > 0.0f || start.z == end.z)
            return false;
        crossing = start + (end - start) * ((start.z - flatLevel) / (start.z - end.z));
        return true;
    }
    static void Update();
    static void Render();
    static void Shutdown();
    // The game time a script last recorded on the water surface.
    inline static uint32_t scriptTimeStamp = 0;
};
