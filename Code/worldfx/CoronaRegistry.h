#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/Vec3.h"

struct SgRaster;

class CCoronaRegistry {
public:
    // INTERIM: one corona for this frame; none are drawn yet.
    static void RequestCorona(const void*, int32_t, CColourRgba, const CVec3&, float, float) {}
    // INTERIM: the raster of a corona texture slot; no corona textures are loaded yet.
    static SgRaster* TextureRaster(int32_t) { return nullptr; }
    static void UpdateSun();
    static void UpdateLensFlare();
    static void Render();
    static void RenderReflections();
    static void Shutdown();
};
