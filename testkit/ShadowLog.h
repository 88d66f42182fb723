#pragma once
#include <cstdint>
#include <vector>

#include "Code/Core/Vec3.h"

struct SgTexture;

// The static shadows the game refreshed through CShadowStore::UpdateStaticShadow and the decals it added through
// CShadowStore::AddPersistentDecal, in order; each call still goes on to the real operation. Calls made inside the
// shadow store itself are not seen. Only binaries linked with the --wrap options of tests/CMakeLists.txt see the
// calls; others must not use this.
struct ShadowLog {
    struct StaticShadow {
        uint64_t key;
        uint8_t kind;
        SgTexture* texture;
        CVec3 position;
        int16_t intensity;
        uint8_t red, green, blue;
        float front[2], side[2];
        float depth, textureScale, drawDistance, moveTolerance;
        bool keep;
    };
    struct Decal {
        uint8_t kind;
        SgTexture* texture;
        CVec3 position;
        int16_t intensity;
        uint8_t red, green, blue;
        uint32_t lifetime;
        float front[2], side[2];
        float depth, textureScale;
    };
    static std::vector<StaticShadow>& StaticShadows();
    static std::vector<Decal>& Decals();
    static void Clear()
    {
        StaticShadows().clear();
        Decals().clear();
    }
};
