#pragma once

class CWaterSurface {
public:
    // INTERIM: the water start; no water is loaded yet.
    static void Init() {}
    // INTERIM: the water height at a point; no water is loaded, so none can be sampled.
    static bool SampleBaseHeight(float, float, float*) { return false; }
    // INTERIM: the water height at a point; no water is loaded, so none is found unless one flat level is set.
    inline static bool flatLevelSet = false;
    inline static float flatLevel = 0.0f;
    static bool SampleHeight(float* out, bool forced, float x, float y, float z)
    {
        (void)forced, (void)x, (void)y, (void)z;
        if (flatLevelSet)
            *out = flatLevel;
        return flatLevelSet;
    }
    static void Update();
    static void Render();
    static void Shutdown();
};
