#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// Named ambient-sound spheres and boxes of the map, and which of them hold the listener.
class CSoundZones {
public:
    // Empties both zone lists before the placement files are read.
    static void Clear();
    // A zone of an "auzo" line of a placement file.
    static void AddBox(const char* name, int32_t id, bool active, const CVec3& corner1, const CVec3& corner2);
    static void AddSphere(const char* name, int32_t id, bool active, const CVec3& centre, float radius);
    static void Update(int32_t force, const CVec3& listener);

    // INTERIM: what the zone store will hold; the zones added are counted and the last of each kind kept.
    struct CAddedZone {
        char name[8];
        int32_t id;
        bool active;
        CVec3 a; // box corner 1, or the sphere's centre
        CVec3 b; // box corner 2
        float radius;
    };
    inline static int32_t boxesAdded = 0;
    inline static int32_t spheresAdded = 0;
    inline static CAddedZone lastBox{};
    inline static CAddedZone lastSphere{};
    // INTERIM: switches every zone of the name on or off; only the kept last box and sphere are switched.
    static void SetActive(const char* name, bool on);
};
