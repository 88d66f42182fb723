#pragma once
#include <cstdint>
#include <vector>

#include "Code/Core/Vec3.h"

struct SgTexture;

// The static shadows the game refreshed through CShadowStore::UpdateStaticShadow, in order; each call still goes on
// to the real operation. Only binaries linked with the --wrap option of tests/CMakeLists.txt see the calls; others
// must not use this.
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
    static std::vector<StaticShadow>& StaticShadows();
    static void Clear() { StaticShadows().clear(); }
};
