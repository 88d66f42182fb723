#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/Vec3.h"

// INTERIM: the marker layer of world rendering; only the byte the frame clock reads.
class CMarkers {
public:
    // Set while markers need time steps below the clock's floor of 0.01.
    static uint8_t noMinimumStep;
    // INTERIM: checkpoints and 3-D markers; none are loaded yet.
    static void Init();
    static void Update();
    static void Render();
    static void DrawLabels();
    static void Shutdown();
};

// A checkpoint marker: a race or script checkpoint facing the next point.
struct CCheckpoint {
    static constexpr int16_t kFree = 257;
    int16_t type = kFree;   // 0..8
    uint8_t active = 0;
    uint32_t id = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    uint16_t pulsePeriod = 1024;   // ms
    int16_t rotationRate = 5;
    CVec3 position{0.0f, 0.0f, 0.0f};
    CVec3 direction{0.0f, 0.0f, 0.0f};   // unit, towards the next point
    float pulseFraction = 0.25f;
    float size = 1.0f;
    // The motion (bobbing, sinking, collection) of types 5 to 8: its value and its rising flag.
    float motionValue = 0.0f;
    uint8_t motionFlag = 1;
    // Horizontal distance from the player's focus when last placed.
    float distance = 0.0f;
};

// One locate-ring request.
struct CTripleRingRequest {
    uint64_t ownerId;
    CVec3 position;
    float halfX, halfY;
};

// The world markers placed over things each frame.
class CWorldMarkers {
public:
    static constexpr int32_t kRingRequests = 32;

    // INTERIM: the three locate rings of a script area check; with no marker slots yet the first kRingRequests
    // requests are only kept.
    static void RequestTripleRing(uint64_t ownerId, const CVec3& position, float halfX, float halfY)
    {
        if (ringRequestCount < kRingRequests)
            ringRequests[ringRequestCount++] = {ownerId, position, halfX, halfY};
    }
    inline static CTripleRingRequest ringRequests[kRingRequests] = {};
    inline static int32_t ringRequestCount = 0;

    struct CPlaced {
        uint32_t id;
        int32_t kind;   // -1 for a blip marker
        CVec3 position;
        uint8_t r, g, b, a;
        int32_t rate;
        float size, pulse;
        uint8_t kindFlag;
    };
    // INTERIM: a blip's marker (id, position, colour, an ignored value, rotate value, an ignored value, size, pulse,
    // kind flag); no marker is drawn yet, the calls are counted and the last kept.
    static void PlaceBlipMarker(uint32_t id, const CVec3& position, uint8_t r, uint8_t g, uint8_t b, uint8_t,
                                int32_t rotate, float, float size, float pulse, uint8_t kindFlag)
    {
        ++placed;
        last = CPlaced{id, -1, position, r, g, b, 0, rotate, size, pulse, kindFlag};
    }
    // INTERIM: a marker of a kind (id, kind, position, colour, alpha, rate, size, pulse); counted and kept as above.
    static void PlaceMarker(uint32_t id, int32_t kind, const CVec3& position, uint8_t r, uint8_t g, uint8_t b,
                            uint8_t a, int32_t rate, float size, float pulse)
    {
        ++placed;
        last = CPlaced{id, kind, position, r, g, b, a, rate, size, pulse, 0};
    }
    inline static int32_t placed = 0;
    inline static CPlaced last{};

    static constexpr int32_t kCheckpoints = 32;
    // Creates the checkpoint of the id, or updates the active one of the id (type, position, next position, colour,
    // size, pulse fraction, and the pulse period in the low half and the rotation rate in the high half of the last
    // value). A full table gives the slot of the farthest checkpoint beyond this one's distance, else null.
    static CCheckpoint* PlaceCheckpoint(uint32_t id, uint16_t type, const CVec3& position, const CVec3& next,
                                        uint8_t r, uint8_t g, uint8_t b, uint8_t a, float size, float pulseFraction,
                                        uint32_t periodAndRotation);
    // Frees the checkpoint of the id and type.
    static void RemoveCheckpoint(uint32_t id, int32_t type);
    // Moves the checkpoint of the id to the point: type 7 adds its motion value to z, type 8 keeps its z.
    static void MoveCheckpoint(uint32_t id, const CVec3& point);
    // One update of the checkpoints' motion: type 5 swings its direction, type 6 rises and falls once and is freed,
    // type 7 bobs while the player is away and becomes type 8 (sinking) while he stands inside it.
    static void UpdateCheckpointMotion();
    inline static CCheckpoint checkpoints[kCheckpoints] = {};
    // Points the checkpoint of the id along the heading (degrees): direction x, y = (cos h, sin h), normalised.
    static void SetCheckpointHeading(uint32_t id, float degrees);
    // INTERIM: the far-marker switch (set: markers far from the player's centre of interest are drawn too); kept as
    // set, no marker is drawn yet.
    inline static uint8_t farMarkersShown = 0;
};
