#pragma once
// The placement-file store's state, shared by its source files only.
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/streaming/PlacementFiles.h"

class CRectTreeNode;

struct PlacementSlotPool {
    CPlacementSlot slots[CPlacementFiles::NUM_SLOTS];
    uint8_t flags[CPlacementFiles::NUM_SLOTS]; // bit 7 free, low 7 bits reuse counter
    int32_t searchStart;
};

struct PlacementLodTable {
    CWorldEntity** entries = nullptr;
    int32_t count = 0;
};

struct PlacementStore {
    PlacementSlotPool* pool = nullptr;
    CRectTreeNode* tree = nullptr;
    PlacementLodTable lodTables[CPlacementFiles::MAX_LOD_TABLES];
    CWorldEntity** collection = nullptr;
    int32_t collectionCapacity = 0;
    int32_t collected = 0;
    CVec3 secondFocus{0.0f, 0.0f, 0.0f};
    bool secondFocusSet = false;
    int32_t lastQueryArea = 0;
    int32_t skipped = 0;
};

PlacementStore& PlacementStoreState();
// Puts a slot's rectangle into the quad tree (again).
void PlacementStoreEnterTree(int32_t slot);
