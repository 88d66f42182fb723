#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

struct SgGeometry;
struct SgStream;
struct SgTexture;

// The breakable version of a model's mesh, carried as a geometry extension: one block holding this record and all
// its arrays. Objects that shatter build their flying pieces from it.
struct CBreakableGeometry {
    static constexpr uint32_t kPluginId = 0x253F2FD;
    static constexpr uint32_t kHeaderSize = 52;
    static constexpr uint32_t kNameSize = 32;
    inline static int32_t offset = -1;

    struct TexCoord {
        float u, v;
    };
    struct Colour {
        uint8_t r, g, b, a;
    };

    // Non-zero: the ground below the pieces is probed from the centre of the collision box.
    uint32_t probeFromBoxCentre = 0;
    uint16_t vertexCount = 0;
    CVec3* vertices = nullptr;
    TexCoord* texCoords = nullptr;
    Colour* colours = nullptr;
    uint16_t triangleCount = 0;
    uint16_t (*triangles)[3] = nullptr;
    uint16_t* triangleMaterials = nullptr;
    uint16_t materialCount = 0;
    SgTexture** textures = nullptr;
    char (*textureNames)[kNameSize] = nullptr;
    char (*maskNames)[kNameSize] = nullptr;
    // Per material: multipliers of the red, green and blue vertex colour.
    CVec3* materialLighting = nullptr;

    // Registers the extension and its stream callbacks; 0 when either registration fails.
    static int32_t RegisterPlugin();
    static void* PluginConstruct(void* object, int32_t offset, int32_t size);
    static void* PluginDestruct(void* object, int32_t offset, int32_t size);
    static SgStream* StreamRead(SgStream* stream, int32_t length, void* object, int32_t offset, int32_t size);
    static SgStream* StreamWrite(SgStream* stream, int32_t length, const void* object, int32_t offset, int32_t size);
    static int32_t StreamSize(const void* object, int32_t offset, int32_t size);

    // The geometry's breakable data, or null.
    static CBreakableGeometry* Of(const SgGeometry* geometry);
    // Makes one block from the counts (arrays zeroed, no textures); freed by Free. Null when a count is out of range.
    static CBreakableGeometry* Allocate(uint32_t vertexCount, uint32_t triangleCount, uint32_t materialCount);
    static void Free(CBreakableGeometry* data);
};
