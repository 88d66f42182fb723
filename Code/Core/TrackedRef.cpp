/*
 * Keeps for each entity a linked list of the addresses of pointers to it, so that those pointers
 * can be set to null together. TrackPointer takes a record from a shared free list and hangs it on
 * the entity; untracking, pruning and clearing give records back. When the free list is empty,
 * stale records are reclaimed from the entity pools before more memory is allocated.
 * DetachPlayerReferences uses the same lists to drop what others hold on the player while keeping
 * the seat links.
 */
#include "Code/Core/TrackedRef.h"

#include <cstdio>

#include "Code/Core/EntityPools.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/paths/DriveTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/OsLog.h"

CTrackedRef CTrackedRefStore::ms_records[kCount];
CTrackedRef* CTrackedRefStore::ms_freeList = nullptr;
// Init leaves this count alone, because the grown blocks stay in use.
int32_t CTrackedRefStore::ms_grownRecords = 0;

namespace {

// Blocks added when the store ran dry; they live for the run and join the free list at every Init.
struct GrownBlock {
    CTrackedRef records[CTrackedRefStore::kGrowBlock];
    GrownBlock* next;
};
GrownBlock* s_grownBlocks = nullptr;
bool s_initDone = false;

} // namespace

// Threads every record back onto the free list without visiting the entities, so no entity may
// still hold registrations when this runs.
void CTrackedRefStore::Init()
{
    ms_freeList = nullptr;
    for (GrownBlock* b = s_grownBlocks; b; b = b->next)
        for (int32_t i = kGrowBlock - 1; i >= 0; --i) {
            b->records[i].slot = nullptr;
            b->records[i].next = ms_freeList;
            ms_freeList = &b->records[i];
        }
    // The static records go on last and backwards, so ms_records[0] is handed out first and grown
    // blocks come after them.
    for (int32_t i = kCount - 1; i >= 0; --i) {
        ms_records[i].slot = nullptr;
        ms_records[i].next = ms_freeList;
        ms_freeList = &ms_records[i];
    }
    s_initDone = true;
}

bool CTrackedRefStore::IsVisualQualitySet()
{
    return CMobileSettings::GetValue(CMobileSettings::kVisualQuality) != 0;
}

void CTrackedRefStore::Give(CTrackedRef* r)
{
    // The caller must have unlinked the record already: next is overwritten here.
    r->slot = nullptr;
    r->next = ms_freeList;
    ms_freeList = r;
}

int32_t CTrackedRefStore::CountFree()
{
    int32_t n = 0;
    for (CTrackedRef* r = ms_freeList; r; r = r->next)
        ++n;
    return n;
}

// Stops at the first entity that yields a record. Take calls this with an empty free list, so the
// counts stay short until something is found.
bool CTrackedRefStore::ReclaimFromPool(CWorldEntity* (*at)(int32_t), int32_t count)
{
    for (int32_t i = count - 1; i >= 0; --i) {
        CWorldEntity* e = at(i);
        if (!e || !e->m_trackedRefs)
            continue;
        int32_t before = CountFree();
        e->PruneTrackedPointers();
        if (CountFree() > before)
            return true;
    }
    return false;
}

void CTrackedRefStore::Grow()
{
    GrownBlock* b = new GrownBlock;
    b->next = s_grownBlocks;
    s_grownBlocks = b;
    for (int32_t i = kGrowBlock - 1; i >= 0; --i)
        Give(&b->records[i]);
    ms_grownRecords += kGrowBlock;
    OsLogFormat("Tracked reference store full: grown to %d records", kCount + ms_grownRecords);
}

CTrackedRef* CTrackedRefStore::Take()
{
    // Allows tracking before an explicit Init.
    if (!s_initDone)
        Init();
    if (!ms_freeList) {
        const CEntityPool* peds = CEntityPools::ms_pedPool;
        const CEntityPool* vehicles = CEntityPools::ms_vehiclePool;
        const CEntityPool* objects = CEntityPools::ms_objectPool;
        // Short-circuiting stops the search at the first pool that frees a record; a pool not yet
        // created is skipped.
        bool got = (peds && ReclaimFromPool(CEntityPools::PedAt, peds->m_count)) ||
                   (vehicles && ReclaimFromPool(CEntityPools::VehicleAt, vehicles->m_count)) ||
                   (objects && ReclaimFromPool(CEntityPools::ObjectAt, objects->m_count));
        if (!got)
            Grow();
    }
    CTrackedRef* r = ms_freeList;
    ms_freeList = r->next;
    r->next = nullptr;
    return r;
}

void CTrackedRefStore::PruneAll()
{
    CWorldEntity* (*pools[3])(int32_t) = {CEntityPools::PedAt, CEntityPools::VehicleAt, CEntityPools::ObjectAt};
    const CEntityPool* records[3] = {CEntityPools::ms_pedPool, CEntityPools::ms_vehiclePool,
                                     CEntityPools::ms_objectPool};
    for (int32_t p = 0; p < 3; ++p) {
        if (!records[p])
            continue;
        for (int32_t i = records[p]->m_count - 1; i >= 0; --i)
            if (CWorldEntity* e = pools[p](i))
                e->PruneTrackedPointers();
    }
}

// Records the slot but does not write it; the entity is returned so that the caller can assign it
// in the same expression, as SeatLinks::Restore does.
CWorldEntity* CWorldEntity::TrackPointer(CWorldEntity** slot)
{
    // Such a building gets no record, so ClearTrackedReferences will not null pointers to it.
    if (GetType() == ENTITY_TYPE_BUILDING && m_placementSlot == 0 &&
        !(m_flags & (ENTITY_FLAG_TRACKED_22 | ENTITY_FLAG_TRACKED_26)))
        return this;
    // A slot is registered once per entity, however often the same pointer is tracked.
    for (CTrackedRef* r = m_trackedRefs; r; r = r->next)
        if (r->slot == slot)
            return this;
    CTrackedRef* r = CTrackedRefStore::Take();
    r->slot = slot;
    r->next = m_trackedRefs;
    m_trackedRefs = r;
    return this;
}

void CWorldEntity::UntrackPointer(CWorldEntity** slot)
{
    // Walking the links rather than the records lets the head be removed like any other record.
    // The holder's pointer is left as it is, and an unknown slot changes nothing.
    for (CTrackedRef** link = &m_trackedRefs; *link; link = &(*link)->next) {
        if ((*link)->slot == slot) {
            CTrackedRef* r = *link;
            *link = r->next;
            CTrackedRefStore::Give(r);
            return;
        }
    }
}

void CWorldEntity::PruneTrackedPointers()
{
    CTrackedRef** link = &m_trackedRefs;
    while (*link) {
        CTrackedRef* r = *link;
        // A slot that now holds null or another entity is stale. The test reads the holder's
        // memory, so a holder must untrack its slot before that memory goes away.
        if (*r->slot != this) {
            *link = r->next;
            CTrackedRefStore::Give(r);
        } else {
            link = &r->next;
        }
    }
}

void CWorldEntity::ClearTrackedReferences()
{
    while (m_trackedRefs) {
        CTrackedRef* r = m_trackedRefs;
        m_trackedRefs = r->next;
        // A holder may have pointed its slot elsewhere since; that newer value must survive.
        if (*r->slot == this)
            *r->slot = nullptr;
        CTrackedRefStore::Give(r);
    }
}

namespace {

// The links between a vehicle and the peds seated in it: its seat slots, each occupant's vehicle slot and the
// vehicle of the occupant's in-vehicle task.
struct SeatLinks {
    // Room for the player, the driver and kSeats passengers, each with a vehicle slot and
    // kPrimarySlots task slots, plus the driver slot and the passenger slots of the vehicle.
    static constexpr int32_t kMax =
        (2 + CVehicleEntity::kSeats) * (1 + CPedTaskManager::kPrimarySlots) + 1 + CVehicleEntity::kSeats;
    CWorldEntity** slots[kMax] = {};
    CWorldEntity* entities[kMax] = {};
    int32_t count = 0;

    void Add(void* slot)
    {
        auto** s = static_cast<CWorldEntity**>(slot);
        if (*s && count < kMax) {
            slots[count] = s;
            entities[count++] = *s;
        }
    }
    // Takes only a ped whose own vehicle pointer names this vehicle, and only driving tasks aimed
    // at it.
    void AddOccupant(CVehicleEntity* vehicle, CPedEntity* ped)
    {
        if (!ped || ped->vehicle != vehicle)
            return;
        Add(&ped->vehicle);
        if (!ped->mind)
            return;
        for (int32_t slot = 0; slot < CPedTaskManager::kPrimarySlots; ++slot)
            if (auto* drive = dynamic_cast<CTaskSimpleDriveCar*>(ped->mind->taskManager.LeafOfPrimary(slot));
                drive && drive->vehicle == vehicle)
                Add(&drive->vehicle);
    }
    // Must run before the references are cleared, since it copies the pointers still in place. A
    // player who also drives is added twice, which is harmless: TrackPointer ignores the second
    // registration. A null vehicle gives an empty list.
    SeatLinks(CVehicleEntity* vehicle, CPedEntity* player)
    {
        if (!vehicle)
            return;
        AddOccupant(vehicle, player);
        Add(&vehicle->driver);
        AddOccupant(vehicle, vehicle->driver);
        for (CPedEntity*& passenger : vehicle->passengers) {
            Add(&passenger);
            AddOccupant(vehicle, passenger);
        }
    }
    // Registers every link again; the clear has left its slot null.
    void Restore() const
    {
        for (int32_t i = 0; i < count; ++i)
            *slots[i] = entities[i]->TrackPointer(slots[i]);
    }
};

} // namespace

// Returns the player's ped, or null without one. The order matters: seat links and squad are
// noted, references cleared, and then the links and the squad's leader put back.
CWorldEntity* CWorldEntity::DetachPlayerReferences()
{
    // A vehicle is found only with a player ped in it.
    CPedEntity* ped = CPlayerRecord::GetPed(-1);
    if (!ped)
        return nullptr;
    CVehicleEntity* vehicle = CPlayerRecord::GetVehicle(-1, true);
    // The player and the peds with him keep their seats: only the references of others are given up.
    const SeatLinks seats(vehicle, ped);
    // Covers a ped whose own vehicle pointer differs from the vehicle found above; when they
    // match, this list stays empty.
    const SeatLinks ownSeats(ped->vehicle != vehicle ? ped->vehicle : nullptr, ped);
    if (vehicle)
        vehicle->ClearTrackedReferences();
    // Found first: the squad's slots are tracked references too and are cleared with the rest.
    CPedSquad* squad = FindSquadOfPed(ped);
    ped->ClearTrackedReferences();
    seats.Restore();
    ownSeats.Restore();
    if (squad) {
        squad->AppointLeader(ped);
        squad->Update();
    }
    return ped;
}

int32_t CWorldEntity::CountTrackedPointers() const
{
    int32_t n = 0;
    for (const CTrackedRef* r = m_trackedRefs; r; r = r->next)
        ++n;
    return n;
}
