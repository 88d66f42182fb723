#pragma once
#include <cstdint>

// Deferred render lists: fixed node pools kept sorted by ascending key and drawn from the largest key to the smallest
// (back to front). A full list refuses an insertion; the caller then draws at once.

using RenderListDrawFn = void (*)(void* item, float key);

struct RenderListNode {
    void* item;
    RenderListDrawFn draw;
    float key;
    RenderListNode* prev;
    RenderListNode* next;
};

struct RenderList {
    RenderListNode head;
    RenderListNode tail;     // key 1e8
    RenderListNode* freeList;
    RenderListNode* nodes;
    int32_t capacity;
    bool sorted;
};

enum RenderListId : int32_t {
    RENDER_LIST_VEHICLE_ALPHA = 0,   // A
    RENDER_LIST_BOAT_ALPHA,          // B
    RENDER_LIST_FADED,               // C
    RENDER_LIST_FLAGGED,             // D
    RENDER_LIST_SPECIAL_MODELS,      // E
    RENDER_LIST_PED_WEAPONS,         // F (unsorted)
    RENDER_LIST_COUNT
};

// Creates (or empties) the six lists; the pools are fixed and nothing is allocated.
void CreateRenderLists();
void DestroyRenderLists();
RenderList* GetRenderList(int32_t id);

// Inserts keeping keys ascending (appends in an unsorted list); false when the list is full or not created.
bool RenderListInsert(RenderList* list, void* item, RenderListDrawFn draw, float key);
// Draws every node from the largest key to the smallest.
void RenderListDraw(const RenderList* list);
// Moves every node back to the free list.
void RenderListClear(RenderList* list);
int32_t RenderListCount(const RenderList* list);

void ClearVehicleAlphaList();
// Empties lists B, C, D and E.
void ClearFrameLists();
