#pragma once

class CWaterSurface {
public:
    // INTERIM: the water start; no water is loaded yet.
    static void Init() {}
    // INTERIM: the water height at a point; no water is loaded, so none can be sampled.
    static bool SampleBaseHeight(float, float, float*) { return false; }
    static void Update();
    static void Render();
    static void Shutdown();
};
