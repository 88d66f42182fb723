#pragma once
#include <cstdint>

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

// Application event 21: the engine start and then the post-start step (texture database sets, main camera and
// scene world). INTERIM: only the engine start; no texture databases, main camera or scene world are made yet.
int32_t EngineStartWithGameData(void* argument);
