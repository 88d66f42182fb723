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

class CWorldEntity;
struct SgClump;
struct SgMatrix;

// Entity flags the entity lists read.
constexpr uint64_t kEntityFlagFading = 0x8000;
constexpr uint64_t kEntityFlagListD = 0x100000;
constexpr uint64_t kEntityFlagFarLod = 0x100;
constexpr uint64_t kEntityFlagKeepCulling = 0x8000000;

// Values the world renderer sets for the entity lists.
struct EntityListFactors {
    float fadeFactor; // 1.0 by default
    float lodFactor;  // applied to far-visible entities without a lower-detail link
};
extern EntityListFactors gEntityListFactors;

// Entities of "grasshouse" and "sw_gas01" go to list E (while it has room), others with flag 0x100000 to D, the rest
// to C. The key is the entity's distance from the camera. False when the list is full.
bool AddEntityToSortedList(CWorldEntity* entity, float key);
bool AddEntityToListC(CWorldEntity* entity, float key);
// Into list D, drawn before the water (boats and floating vehicles). False when the list is full.
bool InsertAlphaEntityBeforeWater(CWorldEntity* entity, float key);
// How an entity that does not fade is drawn from the lists: with its lighting and everything its kind draws around
// it (the world renderer installs its entity draw); by default only the entity between its lighting calls.
using ListedEntityDrawFn = void (*)(CWorldEntity* entity);
void SetListedEntityDraw(ListedEntityDrawFn draw);
// The draw of an entity list node: faded by its distance when it fades, else the normal entity draw.
void RenderListedEntity(void* entity, float key);
// The fade alpha of a fading entity at `key` (0 to the model's alpha byte).
int32_t ListedEntityAlpha(CWorldEntity* entity, float key);

void RenderBoatAndFadedLists();
void RenderFlaggedEntityList();
void RenderSpecialModelList();

// Peds holding a weapon object (list F); `drawWeapon` places and draws the ped's weapon (DrawHeldWeapon).
bool AddPedWeapon(void* ped, RenderListDrawFn drawWeapon);
void RenderPedWeapons();
// Places the weapon clump at the right-hand bone (or the bone of weapon type 46 with its offsets) and draws it.
void DrawHeldWeapon(SgClump* weapon, int32_t weaponType, const SgMatrix& handBone);
// The second weapon of a twin pair: placed at the other hand's bone, turned over, and drawn.
void DrawHeldWeaponInOtherHand(SgClump* weapon, const SgMatrix& otherHandBone);
