#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/Vec3.h"

struct SgRaster;

class CCoronaRegistry {
public:
    // INTERIM: one corona for this frame; none are drawn yet.
    static void RequestCorona(const void*, int32_t, CColourRgba, const CVec3&, float, float) {}
    // INTERIM: a glow of an owner id for this frame (entity, colour, position, texture, size, far distance, two
    // further values such as intensity and fade, flags, fade speed); none is drawn yet, the requests are counted, the last one
    // kept and each handed to the observer when one is set.
    struct CRequest {
        uint32_t ownerId;
        const void* entity;
        CColourRgba colour;
        CVec3 position;
        int32_t texture;
        float size, farDistance, valueA, valueB;
        uint32_t flags;
        float fadeSpeed;
    };
    inline static int32_t requests = 0;
    inline static CRequest lastRequest{};
    inline static void (*ms_observer)(const CRequest& request) = nullptr;
    static void RequestCorona(uint32_t ownerId, const void* entity, CColourRgba colour, const CVec3& position,
                              int32_t texture, float size, float farDistance, float valueA, float valueB,
                              uint32_t flags = 0, float fadeSpeed = 0.0f)
    {
        ++requests;
        lastRequest = CRequest{ownerId,     entity, colour, position, texture, size,
                               farDistance, valueA, valueB, flags,    fadeSpeed};
        if (ms_observer)
            ms_observer(lastRequest);
    }
    // INTERIM: the scale of the colour cycle's ambient and light queries (0.6 to 1), lowered while the sun glare shows;
    // 1 until the corona update keeps it.
    inline static float ambientScale = 1.0f;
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
