#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

// A box or panel placed by the level data; what lies wholly behind it is not drawn. Positions and extents are in
// quarter units, angles in 256ths of a turn.
struct COccluder {
    int16_t x, y, z;
    int16_t length, width, height;   // along the local y, x and z axes, never negative
    uint8_t rotationZ, rotationY, rotationX;
    uint8_t spare;
    uint16_t link;   // bits 0-14: the next occluder of its list (all ones: the end); bit 15: the line's flag
};

// An occluder near the camera this frame: its screen outline (edges in pixels, the projected centre on the
// non-negative side of each) and the world planes of its faces turned toward the camera.
struct CActiveOccluder {
    struct Edge {
        float originX, originY;
        float directionX, directionY;   // unit
        float length;
    };
    Edge edges[6];
    int16_t nearDepth;
    int8_t edgeCount;
    int8_t planeCount;
    CVec3 planeNormals[3];
    float planeDistances[3];
};

class COcclusion {
public:
    static constexpr int32_t kWorldCapacity = 1000;
    static constexpr int32_t kInteriorCapacity = 40;
    static constexpr int32_t kActiveCapacity = 28;
    static constexpr int32_t kFarStepsPerFrame = 16;
    static constexpr uint16_t kListEnd = 0x7FFF;
    static constexpr uint16_t kLinkFlag = 0x8000;
    static constexpr float kNearDistance = 250.0f;
    static constexpr float kMaxDepth = 300.0f;

    inline static COccluder worldOccluders[kWorldCapacity] = {};
    inline static int32_t worldCount = 0;
    inline static COccluder interiorOccluders[kInteriorCapacity] = {};
    inline static int32_t interiorCount = 0;
    inline static uint16_t farListHead = kListEnd;
    inline static uint16_t nearListHead = kListEnd;
    // Where the walk of the far list stands (-1: from the head again) and the occluder before it.
    inline static int16_t scanCursor = -1;
    inline static int16_t scanPrevious = -1;
    inline static CActiveOccluder activeOccluders[kActiveCapacity] = {};
    inline static int32_t activeCount = 0;

    // An occluder of an "occl" line of a placement file: flags, interior, centre, width, length, height and the
    // three angles in degrees (about z, y and x). Two or more zero extents, or a full table, ignore it.
    static void AddOccluder(int32_t flags, bool interior, float x, float y, float z, float width, float length,
                            float height, float rotationZ, float rotationY, float rotationX);
    static void Reset();
    // Builds this frame's active occluders for the game camera.
    static void SelectActiveOccluders();
    // True when the occluder is usable this frame; fills `active`.
    static bool ProcessOccluder(const COccluder& occluder, CActiveOccluder& active);
    // True when the entity lies wholly behind an active occluder.
    static bool IsEntityOccluded(CWorldEntity* entity);
    // The sphere test alone.
    static bool IsSphereOccluded(float x, float y, float z, float radius);
};
