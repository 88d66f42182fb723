/*
 * Provides three kinds of storage on top of the engine's replaceable memory functions: fixed-size
 * entries cut from blocks, a byte-limited arena that evicts old resources, and arrays that grow on
 * append. Free-list calls go through two function pointers in the engine, which select either
 * block mode or one plain allocation per entry. The free-list records come from a free list too,
 * so SgMemoryOpen creates that one first and SgMemoryClose destroys it last. The arena lives in
 * engine plug-in data and ages its entries through two lists that swap roles at each generation
 * change.
 */
#include "Code/scene/SgMemory.h"

#include <cstdlib>
#include <cstring>

#include "Code/scene/SgPlugin.h"

struct SgFreeListBlock {
    SgLink link;
    // bitmap, then the entries at the next multiple of the alignment
};

namespace {

// Pointing at itself is the empty state of these circular lists, so the first free list can be
// linked in without a set-up step.
SgLink s_allLists = {&s_allLists, &s_allLists};
// Supplies the SgFreeList records of the other lists. Its own record is this static, so it is
// created as a caller record and FreeRecord leaves it alone.
SgFreeList s_recordList;
bool s_recordListOpen = false;
bool s_singleAllocations = false;
int32_t s_arenaOffset = -1;

// Works for an alignment that is not a power of two, but the alignment must not be zero. For
// example, 13 with alignment 4 gives 16 / 4 * 4 = 16, and 16 stays 16.
uint32_t RoundUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

uint8_t* BlockBitmap(SgFreeListBlock* block)
{
    return reinterpret_cast<uint8_t*>(block + 1);
}

// The start of the entries is computed from the block's address on each call, so bitmapBytes and
// alignment must not change while the list has blocks. With alignment 16 and a bitmap ending at
// 0x1016, the entries start at 0x1020.
uint8_t* BlockEntries(const SgFreeList* list, SgFreeListBlock* block)
{
    const uintptr_t afterBitmap = reinterpret_cast<uintptr_t>(BlockBitmap(block)) + list->bitmapBytes;
    const uintptr_t aligned = (afterBitmap + list->alignment - 1) / list->alignment * list->alignment;
    return reinterpret_cast<uint8_t*>(aligned);
}

// The extra alignment - 1 bytes cover the largest shift BlockEntries can add. The block comes back
// unlinked with all entries marked free; the caller links it.
SgFreeListBlock* BlockCreate(const SgFreeList* list)
{
    const size_t bytes = sizeof(SgFreeListBlock) + list->bitmapBytes + (list->alignment - 1) +
                         static_cast<size_t>(list->entriesPerBlock) * list->entrySize;
    auto* block = static_cast<SgFreeListBlock*>(SgMalloc(bytes));
    if (block)
        memset(BlockBitmap(block), 0, list->bitmapBytes);
    return block;
}

// Takes the first free entry of the first block that has one, and adds a block when all are full.
// Bits count from the top of each byte: entry 0 is 0x80 of byte 0, entry 10 is 0x80 >> 2 = 0x20 of
// byte 1.
void* BlockModeAlloc(SgFreeList* list)
{
    for (SgLink* l = list->blocks.next; l != &list->blocks; l = l->next) {
        SgFreeListBlock* block = SG_LINK_OWNER(l, SgFreeListBlock, link);
        uint8_t* bitmap = BlockBitmap(block);
        for (uint32_t i = 0; i < list->bitmapBytes; i++) {
            if (bitmap[i] == 0xFF)
                continue;
            for (uint32_t bit = 0; bit < 8; bit++) {
                const uint32_t index = i * 8 + bit;
                // The bitmap is padded, so its last bytes can hold bits that have no entry behind
                // them.
                if (index >= list->entriesPerBlock)
                    break;
                const uint8_t mask = static_cast<uint8_t>(0x80u >> bit);
                if (!(bitmap[i] & mask)) {
                    bitmap[i] |= mask;
                    return BlockEntries(list, block) + static_cast<size_t>(index) * list->entrySize;
                }
            }
        }
    }
    SgFreeListBlock* block = BlockCreate(list);
    if (!block)
        return nullptr;
    SgLinkAddBack(&list->blocks, &block->link);
    // Entry 0 of the new block is handed out at once. It exists because SgFreeListCreate refuses
    // zero entries per block.
    BlockBitmap(block)[0] = 0x80;
    return BlockEntries(list, block);
}

// Finds the owning block by address range, so the cost grows with the number of blocks. The null
// result for a foreign pointer is what lets FreeRecord recognise a record that was allocated
// plainly.
SgFreeList* BlockModeFree(SgFreeList* list, void* entry)
{
    const auto* p = static_cast<const uint8_t*>(entry);
    for (SgLink* l = list->blocks.next; l != &list->blocks; l = l->next) {
        SgFreeListBlock* block = SG_LINK_OWNER(l, SgFreeListBlock, link);
        const uint8_t* start = BlockEntries(list, block);
        const uint8_t* end = start + static_cast<size_t>(list->entriesPerBlock) * list->entrySize;
        if (p < start || p >= end)
            continue;
        // The division rounds down, so a pointer inside an entry frees that entry: with 24-byte
        // entries, offset 50 gives index 2.
        const uint32_t index = static_cast<uint32_t>((p - start) / list->entrySize);
        uint8_t* bitmap = BlockBitmap(block);
        bitmap[index >> 3] &= static_cast<uint8_t>(~(0x80u >> (index & 7)));
        // When next equals prev, this is the list's one remaining block. It is kept even if empty,
        // so a list that keeps going between zero and one used entry does not allocate a block
        // each time.
        if ((list->flags & SG_FREELIST_RELEASE_EMPTY) && list->blocks.next != list->blocks.prev) {
            bool empty = true;
            for (uint32_t i = 0; i < list->bitmapBytes && empty; i++)
                empty = bitmap[i] == 0;
            if (empty) {
                SgLinkRemove(&block->link);
                SgFree(block);
            }
        }
        return list;
    }
    return nullptr;
}

// Lists created in this mode hold no blocks, so SgFreeListForAllUsed visits nothing and
// SgFreeListBlockCount returns 0 for them.
void* SingleModeAlloc(SgFreeList* list) { return SgMalloc(list->entrySize); }

SgFreeList* SingleModeFree(SgFreeList* list, void* entry)
{
    SgFree(entry);
    return list;
}

void FreeRecord(SgFreeList* list)
{
    if (list->flags & SG_FREELIST_CALLER_RECORD)
        return;
    // A record made before the record list existed is a plain allocation.
    if (!s_recordListOpen || !SgFreeListFree(&s_recordList, list))
        SgFree(list);
}

void* CallocDefault(size_t count, size_t size) { return calloc(count, size); }

} // namespace

// Both pointers must change together, before entries are handed out: an entry cut from a block
// cannot be given to SgFree, and a single allocation lies in no block.
void SgMemorySetSingleAllocations(bool single)
{
    s_singleAllocations = single;
    sgEngine->freeListAlloc = single ? SingleModeAlloc : BlockModeAlloc;
    sgEngine->freeListFree = single ? SingleModeFree : BlockModeFree;
}

bool SgMemoryIsSingleAllocations() { return s_singleAllocations; }

// The memory functions go in first because creating the record list allocates through them. A
// repeated call replaces the functions but keeps the existing record list. Returns 0 when that
// list cannot be made.
int32_t SgMemoryOpen(const SgMemoryFunctions* funcs)
{
    if (funcs)
        sgEngine->memoryFuncs = *funcs;
    else
        sgEngine->memoryFuncs = SgMemoryFunctions{malloc, free, realloc, CallocDefault};
    SgMemorySetSingleAllocations(s_singleAllocations);
    if (!s_recordListOpen) {
        if (!SgFreeListCreate(sizeof(SgFreeList), 16, alignof(SgFreeList), 1, &s_recordList))
            return 0;
        // The record list is destroyed last, by hand, so it stays out of the list of lists.
        SgLinkRemove(&s_recordList.link);
        s_recordListOpen = true;
    }
    return 1;
}

// The record list stays open during the loop because each destroyed list returns its record there.
// SgFreeListDestroy unlinks the list it is given, which ends the loop.
void SgMemoryClose()
{
    while (!SgLinkIsEmpty(&s_allLists))
        SgFreeListDestroy(SG_LINK_OWNER(s_allLists.next, SgFreeList, link));
    if (s_recordListOpen) {
        s_recordListOpen = false;
        SgFreeListDestroy(&s_recordList);
    }
}

// A null record means the list's record is allocated here and released by SgFreeListDestroy; a
// supplied one stays the caller's. Alignment 0 becomes 4 and entry size 0 becomes 1 before
// rounding. Returns null for zero entries per block or when memory runs out.
SgFreeList* SgFreeListCreate(uint32_t entrySize, uint32_t entriesPerBlock, uint32_t alignment,
                             uint32_t blocksToPreallocate, SgFreeList* record)
{
    if (entriesPerBlock == 0)
        return nullptr;
    SgFreeList* list = record;
    if (!list) {
        list = static_cast<SgFreeList*>(s_recordListOpen ? SgFreeListAlloc(&s_recordList) : SgMalloc(sizeof(SgFreeList)));
        if (!list)
            return nullptr;
    }
    list->alignment = alignment ? alignment : 4;
    list->entrySize = RoundUp(entrySize ? entrySize : 1, list->alignment);
    list->entriesPerBlock = entriesPerBlock;
    // One bit per entry, rounded up to an even number of bytes: 16 entries give 31 >> 3 = 3, then
    // 2 bytes; 17 give 4; 50 give 8.
    list->bitmapBytes = ((entriesPerBlock + 15) >> 3) & ~1u;
    list->flags = SG_FREELIST_RELEASE_EMPTY | (record ? SG_FREELIST_CALLER_RECORD : 0);
    SgLinkInit(&list->blocks);
    if (!s_singleAllocations) {
        for (uint32_t i = 0; i < blocksToPreallocate; i++) {
            SgFreeListBlock* block = BlockCreate(list);
            if (!block) {
                // Undoes a partial preallocation. The list is not yet in s_allLists at this point,
                // so there is only its blocks and its record to give back.
                while (!SgLinkIsEmpty(&list->blocks)) {
                    SgLink* l = list->blocks.next;
                    SgLinkRemove(l);
                    SgFree(SG_LINK_OWNER(l, SgFreeListBlock, link));
                }
                FreeRecord(list);
                return nullptr;
            }
            SgLinkAddFront(&list->blocks, &block->link);
        }
    }
    SgLinkAddFront(&s_allLists, &list->link);
    return list;
}

int32_t SgFreeListDestroy(SgFreeList* list)
{
    SgLinkRemove(&list->link);
    while (!SgLinkIsEmpty(&list->blocks)) {
        SgLink* l = list->blocks.next;
        SgLinkRemove(l);
        SgFree(SG_LINK_OWNER(l, SgFreeListBlock, link));
    }
    FreeRecord(list);
    return 1;
}

void* SgFreeListAlloc(SgFreeList* list) { return sgEngine->freeListAlloc(list); }

SgFreeList* SgFreeListFree(SgFreeList* list, void* entry) { return sgEngine->freeListFree(list, entry); }

void SgFreeListForAllUsed(SgFreeList* list, void (*callback)(void* entry, void* userData), void* userData)
{
    for (SgLink* l = list->blocks.next; l != &list->blocks;) {
        SgLink* next = l->next;   // the callback may free the entry and with it the block
        SgFreeListBlock* block = SG_LINK_OWNER(l, SgFreeListBlock, link);
        const uint8_t* bitmap = BlockBitmap(block);
        uint8_t* entries = BlockEntries(list, block);
        // The bits are copied because a callback that frees its entry may release the whole block,
        // after which its bitmap can no longer be read.
        uint8_t bits[256];
        const uint32_t n = list->bitmapBytes < sizeof(bits) ? list->bitmapBytes : sizeof(bits);
        memcpy(bits, bitmap, n);
        for (uint32_t index = 0; index < list->entriesPerBlock && (index >> 3) < n; index++) {
            if (bits[index >> 3] & (0x80u >> (index & 7)))
                callback(entries + static_cast<size_t>(index) * list->entrySize, userData);
        }
        l = next;
    }
}

int32_t SgFreeListBlockCount(const SgFreeList* list)
{
    int32_t n = 0;
    for (const SgLink* l = list->blocks.next; l != &list->blocks; l = l->next)
        n++;
    return n;
}

// Resource arena

namespace {

// The two list heads lie inside the arena and the links point back at them, so the arena must not
// be moved or copied once opened.
void* ArenaOpen(void* engine, int32_t offset, int32_t)
{
    auto* arena = reinterpret_cast<SgResourceArena*>(static_cast<uint8_t*>(engine) + offset);
    arena->limit = static_cast<SgEngine*>(engine)->resourceArenaSize;
    arena->used = 0;
    arena->evicted = 0;
    SgLinkInit(&arena->lists[0]);
    SgLinkInit(&arena->lists[1]);
    arena->older = &arena->lists[0];
    arena->current = &arena->lists[1];
    return engine;
}

void* ArenaClose(void* engine, int32_t, int32_t)
{
    SgResourceEmpty();
    return engine;
}

// The destroy callback runs while the entry is still linked and its data readable, so it must not
// free the entry itself. The owner's slot is cleared afterwards, which tells the owner that the
// resource is gone.
void Evict(SgResourceArena* arena, SgResourceEntry* entry)
{
    if (entry->destroy)
        entry->destroy(entry);
    if (entry->ownerSlot)
        *entry->ownerSlot = nullptr;
    SgLinkRemove(&entry->link);
    arena->used -= entry->size;
    SgFree(entry);
}

} // namespace

int32_t SgResourceModuleAttach()
{
    s_arenaOffset = SgEngineRegisterPlugin(sizeof(SgResourceArena), SG_PLUGIN_RESOURCES, ArenaOpen, ArenaClose);
    return s_arenaOffset;
}

SgResourceArena* SgResourceGetArena()
{
    return static_cast<SgResourceArena*>(SgEngineData(s_arenaOffset));
}

// Makes room by evicting from the tail of the older list, then of the current one; new and reused
// entries go to the front, so the tail is the least recently used. With limit 1000, used 900 and
// size 200, evicting a 150-byte tail entry leaves 750 + 200 = 950, which fits. Only the data size
// counts against the limit, not the header.
SgResourceEntry* SgResourceAlloc(uint32_t size, void* owner, SgResourceEntry** ownerSlot, SgResourceDestroyFn destroy)
{
    SgResourceArena* arena = SgResourceGetArena();
    // The sum is taken in 64 bits so that a large size cannot wrap around and appear to fit.
    while (static_cast<uint64_t>(arena->used) + size > arena->limit) {
        SgResourceEntry* victim = nullptr;
        if (!SgLinkIsEmpty(arena->older)) {
            victim = SG_LINK_OWNER(arena->older->prev, SgResourceEntry, link);
        } else if (!SgLinkIsEmpty(arena->current)) {
            victim = SG_LINK_OWNER(arena->current->prev, SgResourceEntry, link);
            arena->evicted += victim->size;
        } else {
            if (ownerSlot)
                *ownerSlot = nullptr;
            SgErrorRaise(0, SG_ERR_ARENA_FULL);
            return nullptr;
        }
        Evict(arena, victim);
    }
    auto* entry = static_cast<SgResourceEntry*>(SgMalloc(sizeof(SgResourceEntry) + size));
    if (!entry) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    SgLinkAddFront(arena->current, &entry->link);
    entry->size = size;
    entry->owner = owner;
    entry->ownerSlot = ownerSlot;
    entry->destroy = destroy;
    arena->used += size;
    if (ownerSlot)
        *ownerSlot = entry;
    return entry;
}

int32_t SgResourceFree(SgResourceEntry* entry)
{
    Evict(SgResourceGetArena(), entry);
    return 1;
}

// Also moves an entry from the older list into the current generation, which puts it last in line
// for eviction. The byte count does not change.
void SgResourceUse(SgResourceEntry* entry)
{
    SgLinkRemove(&entry->link);
    SgLinkAddFront(SgResourceGetArena()->current, &entry->link);
}

// Joins both lists into one with the newer entries in front, makes that the older list and starts
// an empty current one. From current A, B and older C, D the result is A, B, C, D, so D is evicted
// first.
void SgResourceNextGeneration()
{
    SgResourceArena* arena = SgResourceGetArena();
    SgLink* older = arena->older;
    SgLink* current = arena->current;
    if (!SgLinkIsEmpty(older)) {
        // splice the older entries behind the current ones
        older->next->prev = current->prev;
        current->prev->next = older->next;
        older->prev->next = current;
        current->prev = older->prev;
        // The entries now belong to the other head. This one must be reset to empty because it
        // becomes the current list below.
        SgLinkInit(older);
    }
    arena->older = current;
    arena->current = older;
    arena->evicted = 0;
}

void SgResourceEmpty()
{
    SgResourceArena* arena = SgResourceGetArena();
    for (SgLink& list : arena->lists) {
        while (!SgLinkIsEmpty(&list))
            Evict(arena, SG_LINK_OWNER(list.next, SgResourceEntry, link));
    }
}

// Growable arrays

SgArray* SgArrayCreate(uint32_t elementSize)
{
    auto* array = static_cast<SgArray*>(SgMalloc(sizeof(SgArray)));
    if (!array) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    array->data = SgMalloc(static_cast<size_t>(elementSize) * 20);
    if (!array->data) {
        SgFree(array);
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    array->count = 0;
    array->capacity = 20;
    array->elementSize = elementSize;
    return array;
}

// Returns the address of a new, uninitialised element. A later append may move the storage, so the
// pointer is good only until then. On failure the array keeps its old data and count.
void* SgArrayAppend(SgArray* array)
{
    if (array->count >= array->capacity) {
        // Grows by a quarter, and by at least 1 so that a capacity below 4 still grows: 20, 25,
        // 31, 38.
        const uint32_t grow = array->capacity / 4 ? array->capacity / 4 : 1;
        const uint32_t capacity = array->capacity + grow;
        void* data = SgRealloc(array->data, static_cast<size_t>(capacity) * array->elementSize);
        if (!data) {
            SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
            return nullptr;
        }
        array->data = data;
        array->capacity = capacity;
    }
    return SgArrayGetItem(array, array->count++);
}

// Removing more elements than there are empties the array instead of wrapping the unsigned count.
// The storage is kept for later appends.
void SgArrayRemoveLast(SgArray* array, uint32_t n)
{
    array->count = n < array->count ? array->count - n : 0;
}

int32_t SgArrayDestroy(SgArray* array)
{
    if (array->capacity)
        SgFree(array->data);
    SgFree(array);
    return 1;
}
