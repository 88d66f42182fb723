#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

// A short glowing streak along a shot.
struct CBulletTracer {
    CVec3 start;
    CVec3 end;
    uint8_t active;
    uint32_t created;
    uint32_t lifetime;
    float width;
    uint8_t alpha;
};

// The short glowing streaks drawn along shots, with a fly-by sound when a shot passes close to the camera.
class CBulletTracers {
public:
    static constexpr int32_t kTracers = 16;
    static CBulletTracer tracers[kTracers];

    static void Clear();
    // Stores a tracer (its lifetime shortened while many are active) and plays the fly-by sound.
    static void Add(const CVec3& start, const CVec3& end, int32_t lifetimeMs, uint8_t alpha, float width);
    // A short random tracer along a shot; none from the player aiming through a scope while nearly still.
    static void AddShotTracer(const CVec3& start, const CVec3& end, CWorldEntity* shooter);
    // Ends the tracers whose lifetime has passed.
    static void Update();
    static void Render();
};
