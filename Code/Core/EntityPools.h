#pragma once
#include <cstddef>
#include <cstdint>

class CWorldEntity;
class CPedEntity;
class CVehicleEntity;
class CObjectEntity;
struct CRepeatSector;

// A fixed array of equal slots with one flag byte each: bit 7 free, bits 0-6 a reuse counter.
class CEntityPool {
public:
    uint8_t* m_elements = nullptr;
    uint8_t* m_flags = nullptr;
    int32_t m_count = 0;
    int32_t m_lastIndex = -1;
    uint8_t m_ownsMemory = 0;
    int32_t m_elementSize = 0;

    CEntityPool(int32_t count, int32_t elementSize);
    ~CEntityPool();
    CEntityPool(const CEntityPool&) = delete;
    CEntityPool& operator=(const CEntityPool&) = delete;

    // A newly claimed slot, or null when every slot is in use.
    void* Allocate();
    void Release(void* p);
    // Save loading: marks the slot of a saved handle in use with the handle's reuse counter; the resume index becomes
    // the first free slot (the pool's end when none is). False, with nothing changed, for a handle outside the pool.
    bool ClaimHandle(int32_t handle);

    // Slot index of an address inside the array on a slot boundary, else -1.
    int32_t IndexOf(const void* p) const;
    bool IsInUse(int32_t index) const { return index >= 0 && index < m_count && !(m_flags[index] & 0x80); }
    void* Slot(int32_t index) const { return m_elements + static_cast<size_t>(index) * m_elementSize; }
    // (slot index << 8) | flag byte; -1 for an address that is not a slot of this pool.
    int32_t HandleOf(const void* p) const;
    // The element of a live handle; null for negative, out-of-range, stale or free handles.
    void* FromHandle(int32_t handle) const;
    int32_t CountInUse() const;
    // Whether any slot is in use; the flags are read eight at a time.
    bool AnyInUse() const;
    // The first slot at or after `from` that is in use, or the pool's count when none is.
    int32_t NextInUse(int32_t from) const { return NextSlot(from, false); }

private:
    // The first free slot at or after `from`, or the pool's count when none is.
    int32_t NextFree(int32_t from) const { return NextSlot(from, true); }
    // The first slot at or after `from` that is free (or in use), the pool's count when none is; the others are
    // passed over many flags at a time.
    int32_t NextSlot(int32_t from, bool free) const;
};

// Singly linked list node of the sector lists, big-entity cells, area-tree leaves and query results.
struct CEntityListNode {
    void* item;
    CEntityListNode* next;

    static void* operator new(size_t) noexcept;
    static void operator delete(void* p);
};

// Doubly linked list node of the repeat-sector lists, dummy lists and world-wide lists.
struct CEntityDListNode {
    void* item;
    CEntityDListNode* next;
    CEntityDListNode* prev;

    static void* operator new(size_t) noexcept;
    static void operator delete(void* p);
};

// A physical entity's link into one repeat-sector list.
struct CSectorLinkNode {
    CEntityDListNode** listHead;
    CEntityDListNode* node;
    CRepeatSector* cell;
    CSectorLinkNode* prev;
    CSectorLinkNode* next;

    static void* operator new(size_t) noexcept;
    static void operator delete(void* p);
};

// The 17 fixed pools, in creation order.
class CEntityPools {
public:
    // Slot sizes of the pools whose element classes live in other subsystems; each class static_asserts that it fits.
    static constexpr int32_t kPedSlotSize = 2504;
    static constexpr int32_t kVehicleSlotSize = 3200;
    static constexpr int32_t kObjectSlotSize = 768;
    static constexpr int32_t kCollisionShapeSlotSize = 64;
    static constexpr int32_t kTaskSlotSize = 168;
    static constexpr int32_t kEventSlotSize = 88;
    static constexpr int32_t kWaypointListSlotSize = 4 + 8 * 12;
    static constexpr int32_t kRouteSlotSize = 4 + 8 * 16;
    static constexpr int32_t kNodeRouteSlotSize = 4 + 8 * 4;
    static constexpr int32_t kGroupTaskSlotSize = 64;
    static constexpr int32_t kPedMindSlotSize = 1152;
    static constexpr int32_t kAttractorSlotSize = 256;

    static CEntityPool* ms_listNodePool;
    static CEntityPool* ms_dlistNodePool;
    static CEntityPool* ms_sectorLinkPool;
    static CEntityPool* ms_pedPool;
    static CEntityPool* ms_vehiclePool;
    static CEntityPool* ms_buildingPool;
    static CEntityPool* ms_objectPool;
    static CEntityPool* ms_dummyPool;
    static CEntityPool* ms_collisionShapePool;
    static CEntityPool* ms_taskPool;
    static CEntityPool* ms_eventPool;
    static CEntityPool* ms_waypointListPool;
    static CEntityPool* ms_routePool;
    static CEntityPool* ms_nodeRoutePool;
    static CEntityPool* ms_groupTaskPool;
    static CEntityPool* ms_pedMindPool;
    static CEntityPool* ms_attractorPool;

    static void Create();
    static void Destroy();
    static bool IsCreated() { return ms_listNodePool != nullptr; }

    static int32_t PedHandle(const CPedEntity* ped);
    static int32_t VehicleHandle(const CVehicleEntity* vehicle);
    static int32_t ObjectHandle(const CObjectEntity* object);
    static CPedEntity* PedFromHandle(int32_t handle);
    static CVehicleEntity* VehicleFromHandle(int32_t handle);
    static CObjectEntity* ObjectFromHandle(int32_t handle);

    // A live element of the ped, vehicle or object pool at that slot, or null.
    static CWorldEntity* PedAt(int32_t index);
    static CWorldEntity* VehicleAt(int32_t index);
    static CWorldEntity* ObjectAt(int32_t index);

    // Frees the object slot for a caller that must create an object at exactly that slot: a temporary object there is
    // deleted, any other object is moved, with its whole state, to another slot.
    static void ClearObjectSlot(int32_t slot);

    // Debug keyboard queries of the mission script: never pressed.
    static int32_t IsDebugKeyDown(int32_t key);
    static int32_t IsDebugKeyJustDown(int32_t key);
};

void FreeEntityList(CEntityListNode*& head);
bool EntityListContains(const CEntityListNode* head, const void* item);
// Pushes a node carrying the item at the head; false when the node pool is exhausted.
bool PushEntityList(CEntityListNode*& head, void* item);
// Unlinks and releases the first node carrying the item; false when none does.
bool RemoveFromEntityList(CEntityListNode*& head, const void* item);

void FreeEntityDoubleList(CEntityDListNode*& head);
bool PushEntityDoubleList(CEntityDListNode*& head, void* item);
void UnlinkEntityDoubleNode(CEntityDListNode*& head, CEntityDListNode* node);
bool RemoveFromEntityDoubleList(CEntityDListNode*& head, const void* item);

void FreeSectorLinkList(CSectorLinkNode*& head);

// Returns its argument unchanged.
void* PoolPassThrough(void* p);
