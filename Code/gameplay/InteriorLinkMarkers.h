#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

struct C2dEffect;

class CInteriorLinkMarkers {
public:
    // INTERIM: markers made from model effects; none can be made yet, so there is nothing to find or adjust.
    static int32_t Create(const C2dEffect*, const CVec3&, const CVec3&, float, float, uint32_t) { return -1; }
    static int32_t FindNearest(const CVec3&, int32_t, float) { return -1; }
    static void Delete(int32_t) {}
    static int32_t GetLinked(int32_t) { return -1; }
    static uint32_t GetFlags(int32_t) { return 0; }
    static void SetFlags(int32_t, uint32_t) {}
    static void Update();
    static void Reset();
    static void Shutdown();
    // INTERIM: the markers' effect set-up at game start; there are no markers to set up yet.
    static void SetUp() {}
};
