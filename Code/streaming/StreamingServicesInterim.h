#pragma once
#include <cstdint>

#include "Code/streaming/EngineStart.h"
#include "Code/streaming/ModelGroups.h"

// INTERIM: the collision-file store's release (the collision files' store is being built as CCollisionFiles).
class CCollisionFileStore {
public:
    static void Shutdown();
};

// INTERIM: the collision shape list's release.
class CCollisionShapeStore {
public:
    static void FreeAll();
};

// INTERIM: loading of the collision and static world around the player.
class CStaticWorld {
public:
    static void LoadAroundPlayer();
};
