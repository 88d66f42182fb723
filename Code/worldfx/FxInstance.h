#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/scene/SgMatrix.h"

// What a single emitted particle looks like: colour and alpha, the size and rotation-speed factors (each 0-1) and the
// factor on the life the emitter draws.
struct CFxParticleParams {
    float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;
    float sizeFactor = 1.0f, rotationFactor = 1.0f, lifeFactor = 1.0f;

    CFxParticleParams() = default;
    CFxParticleParams(float r, float g, float b, float a, float size, float rotation, float life)
        : red(r), green(g), blue(b), alpha(a), sizeFactor(size), rotationFactor(rotation), lifeFactor(life)
    {
    }
    void SetDefaults() { *this = CFxParticleParams(); }
};

// Makes a matrix safe to hand on: an element beyond +-70000 turns it into the identity; then an axis with a component
// that is not finite, or with all three 0, becomes its unit axis, and a position that is not finite becomes 0.
// Null does nothing.
void RepairSceneMatrix(SgMatrix* matrix);
