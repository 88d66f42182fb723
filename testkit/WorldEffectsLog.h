#pragma once
#include <cstdint>
#include <vector>

#include "Code/Core/Vec3.h"

class CWorldEntity;
class CPhysicalEntity;

// The tyre-mark points, tracers, signal sprites and glass hits the game adds, in order; each call still goes on to the real
// operation. Calls made inside the effects' own files are not seen. Only binaries linked with the --wrap options of
// tests/CMakeLists.txt see the calls (SkidMarkLog needs the skid-mark one, TracerLog both tracer ones,
// SignalSpriteLog the sprite one, GlassLog all three glass ones); others must not use these.
struct SkidMarkLog {
    struct Point {
        uint32_t ownerId;
        CVec3 position;
        uint32_t surfaceKind;
        uint8_t bloodFlag; // as passed in
        float directionX, directionY, width;
    };
    static std::vector<Point>& Points();
    static void Clear() { Points().clear(); }
};

struct TracerLog {
    struct Tracer {
        CVec3 start, end;
        int32_t lifetimeMs;
        uint8_t alpha;
        float width;
    };
    struct ShotTracer {
        CVec3 start, end;
        CWorldEntity* shooter;
    };
    static std::vector<Tracer>& Tracers();
    static std::vector<ShotTracer>& ShotTracers();
    static void Clear()
    {
        Tracers().clear();
        ShotTracers().clear();
    }
};

struct SignalSpriteLog {
    struct Sprite {
        int32_t kind;
        uint8_t red, green, blue;
        CVec3 corners[4];
        float uv[4][2];
        float maxDistance;
    };
    static std::vector<Sprite>& Sprites();
    static void Clear() { Sprites().clear(); }
};

struct GlassLog {
    struct ObjectHit {
        CWorldEntity* entity;
        CVec3 point;
    };
    struct SphereHit {
        CVec3 centre;
        float radius;
    };
    static std::vector<ObjectHit>& ObjectHits();
    static std::vector<SphereHit>& SphereHits();
    static std::vector<CPhysicalEntity*>& Windscreens();
    static void Clear()
    {
        ObjectHits().clear();
        SphereHits().clear();
        Windscreens().clear();
    }
};

// The world markers the game asks for (RequestSimpleMarker, RequestLinkMarker) and the area-check rings
// (RequestTripleRing), as asked; needs the three marker --wrap options.
struct MarkerLog {
    struct Marker {
        uint64_t id;
        int32_t kind;   // the marker type; a link marker's 5 (kind flag set) or 6
        CVec3 position;
        uint8_t r, g, b, a;
        uint16_t pulsePeriod;
        float size, pulse;
        uint8_t kindFlag;
    };
    struct Ring {
        uint64_t ownerId;
        CVec3 position;
        float halfX, halfY;
    };
    static std::vector<Marker>& Markers();
    static std::vector<Ring>& Rings();
    static int32_t MarkerCount() { return static_cast<int32_t>(Markers().size()); }
    static int32_t RingCount() { return static_cast<int32_t>(Rings().size()); }
    static const Marker& Last() { return Markers().back(); }
    static void Clear()
    {
        Markers().clear();
        Rings().clear();
    }
};
