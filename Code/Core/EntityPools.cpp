/*
 * Hands out equal-sized slots from preallocated arrays and names them by handles that stop
 * matching once a slot is reused. CEntityPools::Create must run before anything is allocated;
 * until then, and again after Destroy, the node allocators yield null and the handle lookups find
 * nothing. The list helpers draw their nodes from these pools through the node classes' own
 * operator new and delete, so a full pool shows up as a failed push. Handles, slot lookups and
 * ClearObjectSlot all rest on the flag byte kept beside each slot.
 */
#include "Code/Core/EntityPools.h"

#include "Code/ai/GlobalEventQueue.h"

#include <cstring>

#include "Code/Core/DoubleList.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/ProjectileManager.h"
#include "Code/streaming/ResourceStreamer.h"

CEntityPool* CEntityPools::ms_listNodePool = nullptr;
CEntityPool* CEntityPools::ms_dlistNodePool = nullptr;
CEntityPool* CEntityPools::ms_sectorLinkPool = nullptr;
CEntityPool* CEntityPools::ms_pedPool = nullptr;
CEntityPool* CEntityPools::ms_vehiclePool = nullptr;
CEntityPool* CEntityPools::ms_buildingPool = nullptr;
CEntityPool* CEntityPools::ms_objectPool = nullptr;
CEntityPool* CEntityPools::ms_dummyPool = nullptr;
CEntityPool* CEntityPools::ms_collisionShapePool = nullptr;
CEntityPool* CEntityPools::ms_taskPool = nullptr;
CEntityPool* CEntityPools::ms_eventPool = nullptr;
CEntityPool* CEntityPools::ms_waypointListPool = nullptr;
CEntityPool* CEntityPools::ms_routePool = nullptr;
CEntityPool* CEntityPools::ms_nodeRoutePool = nullptr;
CEntityPool* CEntityPools::ms_groupTaskPool = nullptr;
CEntityPool* CEntityPools::ms_pedMindPool = nullptr;
CEntityPool* CEntityPools::ms_attractorPool = nullptr;

CEntityPool::CEntityPool(int32_t count, int32_t elementSize) : m_count(count), m_elementSize(elementSize)
{
    // A pool with no slots keeps both arrays null, which IndexOf and the destructor check for.
    if (count > 0) {
        // Slots are aligned for any element class the pool serves.
        size_t bytes = static_cast<size_t>(count) * elementSize;
        m_elements = static_cast<uint8_t*>(::operator new(bytes, std::align_val_t(16)));
        m_flags = new uint8_t[count];
        // Each slot starts free with reuse counter 0, so its first allocation gives it counter 1.
        std::memset(m_flags, 0x80, count);
        m_ownsMemory = 1;
    }
}

CEntityPool::~CEntityPool()
{
    // Only raw storage is released here. No element destructor runs, so whatever a live element
    // holds must be let go before the pool is deleted.
    if (m_count > 0 && m_ownsMemory) {
        ::operator delete(m_elements, std::align_val_t(16));
        delete[] m_flags;
    }
    m_elements = nullptr;
    m_flags = nullptr;
}

void* CEntityPool::Allocate()
{
    // The first free slot after the last one handed out, else the first free slot from the start.
    int32_t i = m_lastIndex + 1;
    // The quick test of the next slot covers the usual case; the search runs only when that slot
    // is taken or past the end.
    if (i < 0 || i >= m_count || !(m_flags[i] & 0x80)) {
        i = NextFree(i);
        // Wrapping to slot 0 finds slots freed behind the resume index before the pool is declared
        // full.
        if (i >= m_count)
            i = NextFree(0);
        if (i >= m_count) {
            m_lastIndex = 0;
            return nullptr;
        }
    }
    m_lastIndex = i;
    uint8_t f = m_flags[i] & 0x7f;
    // Storing the raised counter also clears bit 7, which marks the slot in use. Flag 0x83 becomes
    // 0x04, so a handle made during the previous use no longer matches. The counter wraps from 127
    // to 0, so after 128 reuses an old handle would match again.
    m_flags[i] = static_cast<uint8_t>((f + 1) & 0x7f);
    return Slot(i);
}

void CEntityPool::Release(void* p)
{
    // Null, addresses outside the array and addresses inside a slot all give -1 and are ignored.
    int32_t index = IndexOf(p);
    if (index < 0)
        return;
    // The counter bits stay as they are, so the next allocation can count on from them.
    m_flags[index] |= 0x80;
    // Moving the resume index back lets earlier gaps be refilled. The search still starts one slot
    // later: with the index at 10, releasing slot 4 makes the next allocation try slot 5 first.
    if (index < m_lastIndex)
        m_lastIndex = index;
}

bool CEntityPool::ClaimHandle(int32_t handle)
{
    const int32_t index = handle >> 8;
    if (handle < 0 || index >= m_count)
        return false;
    // Restoring the saved counter makes HandleOf return the same handle again, so other saved
    // references to it still resolve. Handle 1283 marks slot 5 with counter 3. No object is built
    // here; the caller must fill the slot.
    m_flags[index] = static_cast<uint8_t>(handle & 0x7f);
    m_lastIndex = NextFree(0);
    return true;
}

int32_t CEntityPool::IndexOf(const void* p) const
{
    if (!p || !m_elements)
        return -1;
    const uint8_t* b = static_cast<const uint8_t*>(p);
    // This must come before the subtraction, whose negative result would turn into a huge unsigned
    // offset.
    if (b < m_elements)
        return -1;
    size_t offset = static_cast<size_t>(b - m_elements);
    // An address inside an element is refused rather than rounded down. With 768-byte slots,
    // offset 1536 is slot 2 and offset 1540 is no slot.
    if (offset % m_elementSize != 0)
        return -1;
    size_t index = offset / m_elementSize;
    return index < static_cast<size_t>(m_count) ? static_cast<int32_t>(index) : -1;
}

int32_t CEntityPool::HandleOf(const void* p) const
{
    int32_t index = IndexOf(p);
    // Slot 5 with counter 3 gives (5 << 8) | 3 = 1283. A free slot's handle carries bit 7 as well,
    // and FromHandle turns it down.
    return index < 0 ? -1 : (index << 8) | m_flags[index];
}

void* CEntityPool::FromHandle(int32_t handle) const
{
    if (handle < 0)
        return nullptr;
    int32_t index = handle >> 8;
    // Saves and scripts supply handles: an index past the pool is rejected, not read.
    if (index >= m_count)
        return nullptr;
    // A free slot's flag byte can match too: it names no object.
    if (m_flags[index] != (handle & 0xff) || !IsInUse(index))
        return nullptr;
    return Slot(index);
}

int32_t CEntityPool::CountInUse() const
{
    int32_t n = 0;
    for (int32_t i = 0; i < m_count; ++i)
        n += (m_flags[i] & 0x80) ? 0 : 1;
    return n;
}

bool CEntityPool::AnyInUse() const { return NextInUse(0) < m_count; }

int32_t CEntityPool::NextSlot(int32_t from, bool free) const
{
    // Flipped so that the bit 7 of a wanted slot's flag is set.
    constexpr uint64_t kFreeBits = 0x8080808080808080u;
    // For an in-use search the flip inverts bit 7: flag 0x03 becomes 0x83 and counts as wanted,
    // while a free 0x83 becomes 0x03 and is skipped. One test then serves both searches.
    const uint64_t flip = free ? 0 : kFreeBits;
    const uint8_t flipByte = free ? 0 : 0x80;
    int32_t i = from < 0 ? 0 : from;
    if (i < m_count && ((m_flags[i] ^ flipByte) & 0x80))
        return i;
    // Single steps lead up to an index divisible by 8. From slot 13, slots 13 to 15 are tested
    // alone and the wide reads begin at 16.
    for (; i < m_count && (i & 7) != 0; ++i)
        if ((m_flags[i] ^ flipByte) & 0x80)
            return i;
    // Runs of other slots are passed over 32 flags at a time, then 8.
    for (; i + 32 <= m_count; i += 32) {
        uint64_t flags[4];
        std::memcpy(flags, m_flags + i, sizeof(flags));
        if (((flags[0] ^ flip) | (flags[1] ^ flip) | (flags[2] ^ flip) | (flags[3] ^ flip)) & kFreeBits)
            break;
    }
    // When the 32-flag loop stops on a hit, this narrows it to a group of eight, and the last loop
    // finds the exact slot. That loop also covers a tail of fewer than eight flags.
    for (; i + 8 <= m_count; i += 8) {
        uint64_t flags;
        std::memcpy(&flags, m_flags + i, 8);
        if ((flags ^ flip) & kFreeBits)
            break;
    }
    for (; i < m_count; ++i)
        if ((m_flags[i] ^ flipByte) & 0x80)
            return i;
    return m_count;
}

void CEntityPools::Create()
{
    // IsCreated looks at the list node pool alone, so a second call leaves the existing pools and
    // their contents untouched.
    if (IsCreated())
        return;
    // Each count is a hard limit, since a pool never grows: the 351st object, for example, gets
    // null from Allocate.
    ms_listNodePool = new CEntityPool(75000, sizeof(CEntityListNode));
    ms_dlistNodePool = new CEntityPool(6000, sizeof(CEntityDListNode));
    ms_sectorLinkPool = new CEntityPool(500, sizeof(CSectorLinkNode));
    ms_pedPool = new CEntityPool(140, kPedSlotSize);
    ms_vehiclePool = new CEntityPool(110, kVehicleSlotSize);
    ms_buildingPool = new CEntityPool(14000, sizeof(CWorldEntity));
    ms_objectPool = new CEntityPool(350, kObjectSlotSize);
    ms_dummyPool = new CEntityPool(3500, sizeof(CWorldEntity));
    ms_collisionShapePool = new CEntityPool(10150, kCollisionShapeSlotSize);
    ms_taskPool = new CEntityPool(500, kTaskSlotSize);
    ms_eventPool = new CEntityPool(200, kEventSlotSize);
    ms_waypointListPool = new CEntityPool(64, kWaypointListSlotSize);
    ms_routePool = new CEntityPool(32, kRouteSlotSize);
    ms_nodeRoutePool = new CEntityPool(64, kNodeRouteSlotSize);
    ms_groupTaskPool = new CEntityPool(16, kGroupTaskSlotSize);
    ms_pedMindPool = new CEntityPool(140, kPedMindSlotSize);
    ms_attractorPool = new CEntityPool(64, kAttractorSlotSize);
}

void CEntityPools::Destroy()
{
    // The global event queue outlives the pools; its events go back before their storage does.
    if (ms_eventPool)
        CGlobalEventQueue::Flush();
    // Addresses of the statics are collected so that each one is nulled after its pool goes. A new
    // pool added to Create must be added here too, or it would outlive Destroy.
    CEntityPool** pools[] = {&ms_listNodePool, &ms_dlistNodePool, &ms_sectorLinkPool, &ms_pedPool,
                             &ms_vehiclePool, &ms_buildingPool, &ms_objectPool, &ms_dummyPool,
                             &ms_collisionShapePool, &ms_taskPool, &ms_eventPool, &ms_waypointListPool,
                             &ms_routePool, &ms_nodeRoutePool, &ms_groupTaskPool, &ms_pedMindPool,
                             &ms_attractorPool};
    for (CEntityPool** p : pools) {
        delete *p;
        *p = nullptr;
    }
}

namespace {

int32_t HandleIn(const CEntityPool* pool, const void* p) { return pool ? pool->HandleOf(p) : -1; }
void* FromHandleIn(const CEntityPool* pool, int32_t handle) { return pool ? pool->FromHandle(handle) : nullptr; }
// The slot address is taken directly as a CWorldEntity, which holds only while that base sits at
// the very start of the element class.
CWorldEntity* LiveAt(const CEntityPool* pool, int32_t index)
{
    return pool && pool->IsInUse(index) ? static_cast<CWorldEntity*>(pool->Slot(index)) : nullptr;
}

} // namespace

int32_t CEntityPools::PedHandle(const CPedEntity* ped) { return HandleIn(ms_pedPool, ped); }
int32_t CEntityPools::VehicleHandle(const CVehicleEntity* vehicle) { return HandleIn(ms_vehiclePool, vehicle); }
int32_t CEntityPools::ObjectHandle(const CObjectEntity* object) { return HandleIn(ms_objectPool, object); }

CPedEntity* CEntityPools::PedFromHandle(int32_t handle)
{
    return static_cast<CPedEntity*>(FromHandleIn(ms_pedPool, handle));
}
CVehicleEntity* CEntityPools::VehicleFromHandle(int32_t handle)
{
    return static_cast<CVehicleEntity*>(FromHandleIn(ms_vehiclePool, handle));
}
CObjectEntity* CEntityPools::ObjectFromHandle(int32_t handle)
{
    return static_cast<CObjectEntity*>(FromHandleIn(ms_objectPool, handle));
}

CWorldEntity* CEntityPools::PedAt(int32_t index) { return LiveAt(ms_pedPool, index); }
CWorldEntity* CEntityPools::VehicleAt(int32_t index) { return LiveAt(ms_vehiclePool, index); }
CWorldEntity* CEntityPools::ObjectAt(int32_t index) { return LiveAt(ms_objectPool, index); }

void CEntityPools::ClearObjectSlot(int32_t slot)
{
    CObjectEntity* old = static_cast<CObjectEntity*>(ObjectAt(slot));
    if (!old)
        return;
    if (old->ownerKind == 3) {
        CWorldGrid::RemoveEntity(old);
        delete old;
        return;
    }
    if (CProjectileManager::RemoveForObject(old))
        return;
    // The old object still occupies its slot at this point, so the copy cannot land in the slot
    // being cleared. If no copy can be made, the old object stays where it is, and a caller that
    // needs the slot must check it again.
    CObjectEntity* copy = new CObjectEntity;
    if (!copy)
        return;
    copy->SetModelIndexOnly(old->m_modelIndex);
    // The old object leaves the grid while its own state is still intact; the copy is added only
    // once its pointers have been repaired.
    CWorldGrid::RemoveEntity(old);

    // What the fresh object acquired is let go before its state is overwritten, and the holders' registrations
    // inside the old object are taken back so that they can be made again at the copy's addresses.
    copy->ReleaseMatrix();
    // Registrations are keyed by the address of the pointer field, so a byte copy cannot carry
    // them over.
    if (old->m_damageEntity)
        old->m_damageEntity->UntrackPointer(&old->m_damageEntity);
    if (old->attachedTo)
        old->attachedTo->UntrackPointer(&old->attachedTo);
    if (old->sourceDummy)
        old->sourceDummy->UntrackPointer(&old->sourceDummy);
    if (old->m_lod)
        old->m_lod->UntrackPointer(&old->m_lod);
    std::memcpy(static_cast<void*>(copy), static_cast<const void*>(old), static_cast<size_t>(kObjectSlotSize));

    // The copy continues with the old object's matrix, drawable and registrations.
    if (CMatrixLink* link = copy->GetMatrixLink())
        link->owner = copy;
    // Back pointers held outside the object still name the old address after the byte copy and
    // would dangle once the old object is deleted.
    if (copy->m_streamLink)
        copy->m_streamLink->entity = copy;
    if (copy->m_damageEntity)
        copy->m_damageEntity->TrackPointer(&copy->m_damageEntity);
    if (copy->attachedTo)
        copy->attachedTo->TrackPointer(&copy->attachedTo);
    if (copy->sourceDummy)
        copy->sourceDummy->TrackPointer(&copy->sourceDummy);
    if (copy->m_lod)
        copy->m_lod->TrackPointer(&copy->m_lod);
    if (copy->specialModelNode)
        copy->specialModelNode->item = copy;
    CWorldGrid::AddEntity(copy);

    // The old object gives up what the copy now owns; its destruction clears every reference registered with it.
    old->m_matrix = nullptr;
    old->m_renderObject = nullptr;
    old->m_streamLink = nullptr;
    old->m_lod = nullptr;
    old->m_damageEntity = nullptr;
    old->attachedTo = nullptr;
    old->sourceDummy = nullptr;
    old->m_groundSpot = nullptr;
    // What the object owns went with the copy: the old one releases nothing of it.
    old->specialModelNode = nullptr;
    old->fire = nullptr;
    old->objectFlags &= ~(CObjectEntity::kHoldsCollisionFile | CObjectEntity::kBrainRequested |
                          CObjectEntity::kBrainRunning);
    old->colourModel = -1;
    old->remapTexture = nullptr;
    old->remapOwned = false;
    old->ownerKind = OBJECT_OWNER_NONE;
    old->lastToucher = nullptr;
    old->linkedVehicle = nullptr;
    delete old;
    // The byte copy brought along the old object's list of references to itself. Deleting the old
    // object has dealt with those, so the copy must start with an empty list.
    copy->m_trackedRefs = nullptr;
}

int32_t CEntityPools::IsDebugKeyDown(int32_t) { return 0; }
int32_t CEntityPools::IsDebugKeyJustDown(int32_t) { return 0; }

// Because this operator is noexcept, a null result makes the whole new expression null without
// touching the node. The push functions rely on that to report a full pool.
void* CEntityListNode::operator new(size_t) noexcept
{
    return CEntityPools::ms_listNodePool ? CEntityPools::ms_listNodePool->Allocate() : nullptr;
}
void CEntityListNode::operator delete(void* p)
{
    // A node deleted after Destroy is ignored, as its storage went with the pool.
    if (CEntityPools::ms_listNodePool)
        CEntityPools::ms_listNodePool->Release(p);
}

void* CEntityDListNode::operator new(size_t) noexcept
{
    return CEntityPools::ms_dlistNodePool ? CEntityPools::ms_dlistNodePool->Allocate() : nullptr;
}
void CEntityDListNode::operator delete(void* p)
{
    if (CEntityPools::ms_dlistNodePool)
        CEntityPools::ms_dlistNodePool->Release(p);
}

void* CSectorLinkNode::operator new(size_t) noexcept
{
    return CEntityPools::ms_sectorLinkPool ? CEntityPools::ms_sectorLinkPool->Allocate() : nullptr;
}
void CSectorLinkNode::operator delete(void* p)
{
    if (CEntityPools::ms_sectorLinkPool)
        CEntityPools::ms_sectorLinkPool->Release(p);
}

void FreeEntityList(CEntityListNode*& head)
{
    while (head) {
        // The link is read before the delete, because a released slot may be handed out again.
        CEntityListNode* next = head->next;
        delete head;
        head = next;
    }
}

bool EntityListContains(const CEntityListNode* head, const void* item)
{
    for (const CEntityListNode* n = head; n; n = n->next)
        if (n->item == item)
            return true;
    return false;
}

bool PushEntityList(CEntityListNode*& head, void* item)
{
    // The node is obtained first, so a failed push leaves the list as it was. The list only refers
    // to the item and never frees it.
    CEntityListNode* n = new CEntityListNode;
    if (!n)
        return false;
    n->item = item;
    n->next = head;
    head = n;
    return true;
}

bool RemoveFromEntityList(CEntityListNode*& head, const void* item)
{
    // Walking the links rather than the nodes removes the special case for the head. Taking B out
    // of A, B, C stores C's address in A's next field.
    for (CEntityListNode** link = &head; *link; link = &(*link)->next) {
        if ((*link)->item == item) {
            CEntityListNode* n = *link;
            *link = n->next;
            delete n;
            return true;
        }
    }
    return false;
}

void FreeEntityDoubleList(CEntityDListNode*& head)
{
    while (head) {
        CEntityDListNode* n = head;
        // Unlinking the first node moves head on to its successor, which is what ends the loop.
        UnlinkEntityDoubleNode(head, n);
        delete n;
    }
}

bool PushEntityDoubleList(CEntityDListNode*& head, void* item)
{
    CEntityDListNode* n = new CEntityDListNode;
    if (!n)
        return false;
    n->item = item;
    DListPushFront(head, n);
    return true;
}

void UnlinkEntityDoubleNode(CEntityDListNode*& head, CEntityDListNode* node) { DListUnlink(head, node); }

bool RemoveFromEntityDoubleList(CEntityDListNode*& head, const void* item)
{
    for (CEntityDListNode* n = head; n; n = n->next) {
        if (n->item == item) {
            UnlinkEntityDoubleNode(head, n);
            delete n;
            // Returning at once matters, since the loop step would otherwise read the next field
            // of a released node.
            return true;
        }
    }
    return false;
}

void FreeSectorLinkList(CSectorLinkNode*& head)
{
    while (head) {
        // Only the link nodes are released. The list node that each one names stays in its sector
        // list, so it has to be unlinked separately.
        CSectorLinkNode* n = head;
        head = n->next;
        if (head)
            head->prev = nullptr;
        delete n;
    }
}

void* PoolPassThrough(void* p) { return p; }
