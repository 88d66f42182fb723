#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/Vec3.h"

struct SgRaster;

class CCoronaRegistry {
public:
    // INTERIM: one corona for this frame; none are drawn yet.
    static void RequestCorona(const void*, int32_t, CColourRgba, const CVec3&, float, float) {}
    // INTERIM: a corona with its texture, far distance, intensity and fade; none are drawn yet, each request is
    // handed to the observer when one is set.
    struct Request {
        const void* owner;
        uint32_t id;
        CColourRgba colour;
        CVec3 position;
        int32_t texture;
        float size, farDistance, intensity, fade;
    };
    inline static void (*ms_observer)(const Request& request) = nullptr;
    static void RequestCorona(const void* owner, uint32_t id, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                              const CVec3& position, int32_t texture, float size, float farDistance, float intensity,
                              float fade)
    {
        if (ms_observer)
            ms_observer(Request{owner, id, CColourRgba{r, g, b, a}, position, texture, size, farDistance, intensity,
                                fade});
    }
    // INTERIM: the corona distance setting that scales the far distances of vehicle lamps; 1 until it is kept.
    inline static float distanceSetting = 1.0f;
    // INTERIM: the raster of a corona texture slot; no corona textures are loaded yet.
    static SgRaster* TextureRaster(int32_t) { return nullptr; }
    static void UpdateSun();
    static void UpdateLensFlare();
    static void Render();
    static void RenderReflections();
    static void Shutdown();
};
