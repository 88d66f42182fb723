#pragma once
#include <cstdint>

// A named sphere of ambient sound; bit 0 of `flags` is the active flag.
struct SoundSphereZone {
    char name[8];
    int16_t id;
    uint8_t flags;
    float centre[3];
    float radius;
};

// A named box of ambient sound; the corners are kept in 1/8 units (value x 8, truncated).
struct SoundBoxZone {
    char name[8];
    int16_t id;
    uint8_t flags;
    int16_t minCorner[3];
    int16_t maxCorner[3];
};

// Named ambient-sound spheres and boxes of the map, and which of them hold the listener.
class CSoundZones {
public:
    static constexpr int32_t kMaxSpheres = 3;
    static constexpr int32_t kMaxBoxes = 158;
    static constexpr int32_t kMaxHits = 10;

    // Empties both zone lists and both hit lists before the placement files are read.
    static void Clear();
    // A zone of an "auzo" line of a placement file. Names are cut to 7 characters; a zone beyond the room of its
    // kind is refused and logged.
    static void AddSphere(const char* name, int32_t id, bool active, float x, float y, float z, float radius);
    static void AddBox(const char* name, int32_t id, bool active, float x1, float y1, float z1, float x2, float y2,
                       float z2);
    // Switches every zone of the name (any case) on or off.
    static void SetActive(const char* name, bool active);
    // Re-tests the zones at a position: at once when forced, on a moving of 20 units or more, or on every frame
    // whose counter modulo 16 is 6.
    static void Update(int32_t force, float x, float y, float z);

    inline static SoundSphereZone spheres[kMaxSpheres]{};
    inline static SoundBoxZone boxes[kMaxBoxes]{};
    inline static int32_t sphereCount = 0;
    inline static int32_t boxCount = 0;
    inline static int32_t sphereHits[kMaxHits]{};
    inline static int32_t boxHits[kMaxHits]{};
    inline static int32_t sphereHitCount = 0;
    inline static int32_t boxHitCount = 0;
    inline static float lastPosition[3]{};
};
