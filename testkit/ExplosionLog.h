#pragma once
#include <cstdint>
#include <vector>

#include "Code/Core/Vec3.h"

class CWorldEntity;

// The explosions the game started through CExplosionManager::StartExplosion, in order, with the answer; each call
// still goes on to the real operation. Calls made inside the explosion manager itself (secondary blasts) are not
// seen. Only binaries linked with the StartExplosion --wrap option of tests/CMakeLists.txt see the calls; others
// must not use this.
struct ExplosionLog {
    struct Call {
        CWorldEntity* victim;
        CWorldEntity* creator;
        int32_t kind;
        CVec3 position;
        uint32_t delayMs;
        bool makeSound;
        bool noDamage;
        float cameraShake;
        bool started;
    };
    static std::vector<Call>& Calls();
    static void Clear() { Calls().clear(); }
    static int32_t Count() { return static_cast<int32_t>(Calls().size()); }
    // The last call; a default one (kind -1) when there was none since the last Clear.
    static Call Last() { return Calls().empty() ? Call{nullptr, nullptr, -1, {}, 0, false, false, 0.0f, false} : Calls().back(); }
};

// What an explosion does to the world, as the explosion code asks for it: the blasts, camera shakes, pad rumbles,
// lights and ground fires; each call still goes on to the real operation, except the ground search, the spray-tag
// search and the random generator, which answer the scripted values when they are set. Calls made inside the callee's own files are not seen. Only binaries linked
// with the blast --wrap options of tests/CMakeLists.txt see the calls; others must not use this.
struct BlastLog {
    struct Blast {
        CVec3 centre;
        CWorldEntity* victim;
        CWorldEntity* creator;
        bool vehicleBlast;
        float radius, force, damageScale;
    };
    struct Shake {
        float strength;
        CVec3 point;
    };
    struct Rumble {
        const void* pad;
        int16_t duration;
        uint8_t strength;
        CVec3 point;
    };
    struct Light {
        CVec3 position;
        float radius, red, green, blue;
    };
    struct Fire {
        CWorldEntity* creator;
        uint32_t lifetimeMs;
        int32_t spreadCount;
        CVec3 position;
    };
    static std::vector<Blast>& Blasts();
    static std::vector<Shake>& Shakes();
    static std::vector<Rumble>& Rumbles();
    static std::vector<Light>& Lights();
    static std::vector<Fire>& Fires();
    // When set, the ground below any point is found at this height.
    static bool& groundSet();
    static float& groundHeight();
    // When set, every draw of the game's generator made outside its own file answers this value.
    static bool& randomSet();
    static int32_t& randomValue();
    // The spray-tag search near a point: the calls (radius) and, when set, the scripted answer and wall normal
    // instead of the real search.
    static std::vector<float>& SprayRadii();
    static bool& spraySet();
    static int32_t& sprayResult();
    static CVec3& sprayNormal();
    static void Clear()
    {
        Blasts().clear();
        Shakes().clear();
        Rumbles().clear();
        Lights().clear();
        Fires().clear();
        groundSet() = false;
        randomSet() = false;
        SprayRadii().clear();
        spraySet() = false;
    }
};

// The reticle sprites drawn: rotated quads and triangles, in order; each call still goes on to the real operation.
// Only binaries linked with the sprite --wrap options of tests/CMakeLists.txt see the calls.
struct ReticleSpriteLog {
    struct Quad {
        uint8_t r, g, b, intensity, alpha;
        float x, y, z, halfWidth, halfHeight, angle;
    };
    struct Triangle {
        uint8_t r, g, b, alpha;
        CVec2 p1, p2, p3;
        float z;
    };
    static std::vector<Quad>& Quads();
    static std::vector<Triangle>& Triangles();
    // When set, a world point projects to the screen point (x, y) at depth z with both scales 100 / z, and only a
    // depth above 1 is seen.
    static bool& flatProjection();
    static void Clear()
    {
        Quads().clear();
        Triangles().clear();
        flatProjection() = false;
    }
};
