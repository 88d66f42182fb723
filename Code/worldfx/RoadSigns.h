#pragma once

#include "Code/Core/Vec3.h"

struct SgAtomic;
struct C2dEffect;

class CRoadSigns {
public:
    // INTERIM: the text atomic of a road sign (with a frame of its own); none can be made yet.
    static SgAtomic* CreateAtomic(const C2dEffect*) { return nullptr; }
    static void Draw(const C2dEffect*, const CVec3&) {}
    static void Shutdown();
};
