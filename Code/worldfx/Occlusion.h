#pragma once
#include <cstdint>

// Box occluders placed by the level data: what they hide is not drawn.
class CWorldEntity;

class COcclusion {
public:
    // INTERIM: no occluder is active yet.
    static void SelectActiveOccluders() {}
    // INTERIM: nothing is hidden yet.
    static bool IsEntityOccluded(CWorldEntity*) { return false; }
    // An occluder of an "occl" line of a placement file: flags, interior, centre, width, length, height and the
    // three angles in degrees (about z, y and x).
    static void AddOccluder(int32_t flags, bool interior, float x, float y, float z, float width, float length,
                            float height, float rotationZ, float rotationY, float rotationX);

    // INTERIM: what the occluder table will hold; the occluders added are counted and the last one kept.
    struct CAddedOccluder {
        int32_t flags;
        bool interior;
        float values[9]; // x, y, z, width, length, height, rotations about z, y and x
    };
    inline static int32_t occludersAdded = 0;
    inline static CAddedOccluder lastAdded{};

    // INTERIM: no occluder table yet, so nothing is hidden.
    static bool IsPointOccluded(float, float, float, float) { return false; }
};
