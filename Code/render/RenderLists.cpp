#include "Code/render/RenderLists.h"

namespace {

constexpr int32_t kCapacities[RENDER_LIST_COUNT] = {20, 20, 200, 100, 50, 100};
constexpr int32_t kTotalNodes = 20 + 20 + 200 + 100 + 50 + 100;

RenderListNode gNodes[kTotalNodes];
RenderList gLists[RENDER_LIST_COUNT];
bool gCreated = false;

void InitList(RenderList* list, RenderListNode* nodes, int32_t capacity, bool sorted)
{
    list->nodes = nodes;
    list->capacity = capacity;
    list->sorted = sorted;
    list->head = {nullptr, nullptr, 0.0f, nullptr, &list->tail};
    list->tail = {nullptr, nullptr, 1e8f, &list->head, nullptr};
    list->freeList = nullptr;
    for (int32_t i = capacity - 1; i >= 0; --i) {
        nodes[i].next = list->freeList;
        list->freeList = &nodes[i];
    }
}

} // namespace

void CreateRenderLists()
{
    RenderListNode* next = gNodes;
    for (int32_t i = 0; i < RENDER_LIST_COUNT; ++i) {
        InitList(&gLists[i], next, kCapacities[i], i != RENDER_LIST_PED_WEAPONS);
        next += kCapacities[i];
    }
    gCreated = true;
}

void DestroyRenderLists()
{
    for (RenderList& list : gLists)
        list = {};
    gCreated = false;
}

RenderList* GetRenderList(int32_t id)
{
    if (!gCreated || id < 0 || id >= RENDER_LIST_COUNT)
        return nullptr;
    return &gLists[id];
}

bool RenderListInsert(RenderList* list, void* item, RenderListDrawFn draw, float key)
{
    if (!list || !list->freeList)
        return false;
    RenderListNode* node = list->freeList;
    list->freeList = node->next;
    node->item = item;
    node->draw = draw;
    node->key = key;
    RenderListNode* after = &list->tail;
    if (list->sorted) {
        after = list->head.next;
        while (after != &list->tail && after->key < key)
            after = after->next;
    }
    node->next = after;
    node->prev = after->prev;
    after->prev->next = node;
    after->prev = node;
    return true;
}

void RenderListDraw(const RenderList* list)
{
    if (!list || !list->tail.prev)
        return;
    for (RenderListNode* node = list->tail.prev; node != &list->head; node = node->prev)
        if (node->draw)
            node->draw(node->item, node->key);
}

void RenderListClear(RenderList* list)
{
    if (!list || !list->head.next)
        return;
    RenderListNode* node = list->head.next;
    while (node != &list->tail) {
        RenderListNode* next = node->next;
        node->next = list->freeList;
        list->freeList = node;
        node = next;
    }
    list->head.next = &list->tail;
    list->tail.prev = &list->head;
}

int32_t RenderListCount(const RenderList* list)
{
    if (!list || !list->head.next)
        return 0;
    int32_t count = 0;
    for (const RenderListNode* node = list->head.next; node != &list->tail; node = node->next)
        ++count;
    return count;
}

void ClearVehicleAlphaList() { RenderListClear(GetRenderList(RENDER_LIST_VEHICLE_ALPHA)); }

void ClearFrameLists()
{
    for (int32_t id = RENDER_LIST_BOAT_ALPHA; id <= RENDER_LIST_SPECIAL_MODELS; ++id)
        RenderListClear(GetRenderList(id));
}
