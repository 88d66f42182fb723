#pragma once
#include <cstdint>

#include "Code/streaming/EngineStart.h"
#include "Code/streaming/ModelGroups.h"

// The collision shapes left in the shape pool once the model definitions have let theirs go.
class CCollisionShapeStore {
public:
    // Destroys every shape still in the pool (with its data).
    static void FreeAll();
};

// The collision files (around the game's focus) and the placement files around the player, loaded at once.
class CStaticWorld {
public:
    static void LoadAroundPlayer();
};
