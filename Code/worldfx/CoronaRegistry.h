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
    // further values, flags); none is drawn yet, the requests are counted and the last one kept.
    struct CRequest {
        uint32_t ownerId;
        const void* entity;
        CColourRgba colour;
        CVec3 position;
        int32_t texture;
        float size, farDistance, valueA, valueB;
        uint32_t flags;
    };
    inline static int32_t requests = 0;
    inline static CRequest lastRequest{};
    static void RequestCorona(uint32_t ownerId, const void* entity, CColourRgba colour, const CVec3& position,
                              int32_t texture, float size, float farDistance, float valueA, float valueB,
                              uint32_t flags)
    {
        ++requests;
        lastRequest = CRequest{ownerId, entity, colour, position, texture, size, farDistance, valueA, valueB, flags};
    }
    // INTERIM: the raster of a corona texture slot; no corona textures are loaded yet.
    static SgRaster* TextureRaster(int32_t) { return nullptr; }
    static void UpdateSun();
    static void UpdateLensFlare();
    static void Render();
    static void RenderReflections();
    static void Shutdown();
};
