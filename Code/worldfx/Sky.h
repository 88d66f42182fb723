#pragma once
#include <cstdint>

struct SgRaster;

class CSky {
public:
    static void Update();
    static void UpdateRotation();
    static void Render();
    static void RenderHorizon();
    static void RenderSun();
    static void DrawBackground();
    static void Shutdown();
    // INTERIM: the moon's size step (0..7); no moon is drawn yet.
    inline static uint8_t moonSize = 0;
    // INTERIM: the raster of the sky's "cloud1" texture; no sky textures are loaded yet.
    static SgRaster* CloudRaster() { return nullptr; }
};
