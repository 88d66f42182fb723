#pragma once

#include "Code/Core/Vec3.h"

class CWorldEntity;

// INTERIM: moving-step chains; no chain is owned by an entity.
struct CMovingSteps {
    static void ReleaseOwner(CWorldEntity*) {}
    // INTERIM: a chain of moving steps from four world points; none is made yet.
    static void Create(const CVec3*, bool, CWorldEntity*) {}
};
