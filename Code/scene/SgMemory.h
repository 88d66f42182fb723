#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/scene/SgEngine.h"
#include "Code/scene/SgList.h"

// Fixed-size entry free lists, the byte-limited resource arena and small growable arrays.

struct SgFreeListBlock;

struct SgFreeList {
    uint32_t entrySize;        // rounded up to the alignment
    uint32_t entriesPerBlock;
    uint32_t bitmapBytes;
    uint32_t alignment;
    SgLink blocks;
    uint8_t flags;
    SgLink link;               // in the list of every free list
};

enum : uint8_t {
    SG_FREELIST_CALLER_RECORD = 0x1,
    SG_FREELIST_RELEASE_EMPTY = 0x2,
};

// Installs the memory functions (the C library's when null) and the free list of free-list records.
int32_t SgMemoryOpen(const SgMemoryFunctions* funcs);
// Destroys every free list.
void SgMemoryClose();
// Free-list mode: single allocations instead of blocks (set once, at engine init).
void SgMemorySetSingleAllocations(bool single);
bool SgMemoryIsSingleAllocations();

SgFreeList* SgFreeListCreate(uint32_t entrySize, uint32_t entriesPerBlock, uint32_t alignment,
                             uint32_t blocksToPreallocate, SgFreeList* record);
inline SgFreeList* SgFreeListCreateDefault(uint32_t entrySize, uint32_t entriesPerBlock, uint32_t alignment)
{
    return SgFreeListCreate(entrySize, entriesPerBlock, alignment, 1, nullptr);
}
int32_t SgFreeListDestroy(SgFreeList* list);
void* SgFreeListAlloc(SgFreeList* list);
// The list, or null when the entry lies in no block of it.
SgFreeList* SgFreeListFree(SgFreeList* list, void* entry);
void SgFreeListForAllUsed(SgFreeList* list, void (*callback)(void* entry, void* userData), void* userData);
// Blocks currently held (for tests and statistics).
int32_t SgFreeListBlockCount(const SgFreeList* list);

// Resource arena entries: the data follows the header.
struct SgResourceEntry;
using SgResourceDestroyFn = void (*)(SgResourceEntry* entry);

struct SgResourceEntry {
    SgLink link;
    uint32_t size;
    void* owner;
    SgResourceEntry** ownerSlot;
    SgResourceDestroyFn destroy;
};

inline void* SgResourceData(SgResourceEntry* entry) { return entry + 1; }

struct SgResourceArena {
    uint32_t limit;
    uint32_t used;
    uint32_t evicted;          // bytes evicted from the current generation since the last generation change
    SgLink lists[2];
    SgLink* older;
    SgLink* current;
};

SgResourceEntry* SgResourceAlloc(uint32_t size, void* owner, SgResourceEntry** ownerSlot, SgResourceDestroyFn destroy);
int32_t SgResourceFree(SgResourceEntry* entry);
void SgResourceUse(SgResourceEntry* entry);
void SgResourceNextGeneration();
void SgResourceEmpty();
// The arena of the started engine.
SgResourceArena* SgResourceGetArena();
// Registers the arena as engine plug-in 0x40B.
int32_t SgResourceModuleAttach();

struct SgArray {
    void* data;
    uint32_t count;
    uint32_t capacity;
    uint32_t elementSize;
};

SgArray* SgArrayCreate(uint32_t elementSize);
void* SgArrayAppend(SgArray* array);
void SgArrayRemoveLast(SgArray* array, uint32_t n);
int32_t SgArrayDestroy(SgArray* array);
inline uint32_t SgArrayGetCount(const SgArray* array) { return array->count; }
inline void* SgArrayGetData(const SgArray* array) { return array->data; }
inline void* SgArrayGetItem(const SgArray* array, uint32_t index)
{
    return static_cast<uint8_t*>(array->data) + static_cast<size_t>(index) * array->elementSize;
}
inline void* SgArrayGetEnd(const SgArray* array) { return SgArrayGetItem(array, array->count); }

// Allocation through the engine's memory table.
inline void* SgMalloc(size_t size) { return sgEngine->memoryFuncs.alloc(size); }
inline void SgFree(void* p) { sgEngine->memoryFuncs.free(p); }
inline void* SgRealloc(void* p, size_t size) { return sgEngine->memoryFuncs.realloc(p, size); }
inline void* SgCalloc(size_t count, size_t size) { return sgEngine->memoryFuncs.calloc(count, size); }
