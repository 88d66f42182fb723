#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "Code/Core/EntityPools.h"
#include "Code/Core/Vec3.h"
#include "Code/ai/PedSquadOrders.h"

class CWorldEntity;
class CPedEntity;
class CTask;
struct C2dEffect;

// A growable array of plain records in order of addition: it grows to (count + 1) x 4 / 3 + 3 elements and never
// shrinks; removal shifts the later elements down.
template <class T>
struct CAttractorArray {
    static_assert(std::is_trivially_copyable_v<T>);

    uint32_t capacity = 0;
    uint32_t count = 0;
    T* items = nullptr;

    CAttractorArray() = default;
    ~CAttractorArray() { std::free(items); }
    CAttractorArray(const CAttractorArray&) = delete;
    CAttractorArray& operator=(const CAttractorArray&) = delete;

    // False (nothing added) when the storage cannot grow.
    bool Append(const T& item)
    {
        if (count == capacity) {
            const uint32_t grown = (count + 1) * 4 / 3 + 3;
            auto* bigger = static_cast<T*>(std::realloc(static_cast<void*>(items), grown * sizeof(T)));
            if (!bigger)
                return false;
            items = bigger;
            capacity = grown;
        }
        items[count++] = item;
        return true;
    }
    void RemoveAt(uint32_t index)
    {
        for (uint32_t k = index + 1; k < count; ++k)
            items[k - 1] = items[k];
        --count;
    }
    // Index of the first element equal to the value, or -1.
    int32_t Find(const T& value) const
    {
        for (uint32_t i = 0; i < count; ++i)
            if (items[i] == value)
                return static_cast<int32_t>(i);
        return -1;
    }
    bool Remove(const T& value)
    {
        const int32_t i = Find(value);
        if (i < 0)
            return false;
        RemoveAt(static_cast<uint32_t>(i));
        return true;
    }

    T* begin() { return items; }
    T* end() { return items ? items + count : items; }
    const T* begin() const { return items; }
    const T* end() const { return items ? items + count : items; }
    T& operator[](uint32_t i) { return items[i]; }
    const T& operator[](uint32_t i) const { return items[i]; }
};

// The live record of one attractor effect on one placed entity while peds use it: the peds walking to it, the peds
// queued at it (front first) and the next task of each of them. The point decides every step of its peds.
class CAttractorPoint {
public:
    static constexpr int32_t kNameLength = 8;

    const C2dEffect* effect;
    CWorldEntity* entity = nullptr;          // tracked; null for script-created effects
    CAttractorArray<CPedEntity*> arrivals;   // registered and walking to their slot
    CAttractorArray<CPedEntity*> queue;      // arrived, front first
    CAttractorArray<CPedSquadMemberTask> taskEntries;
    int32_t maxPeds;
    float slotSpacing;
    float approachTime;
    float moveUpTime;
    float slotJitter;
    float headingJitter;
    CVec3 position;
    CVec3 queueDirection;
    CVec3 useDirection;
    int32_t approachMoveState;
    char name[kNameLength + 1] = {};

    CAttractorPoint(const C2dEffect* attractorEffect, CWorldEntity* owner, int32_t moveState, int32_t most,
                    float spacing, float approach, float moveUp, float jitter, float turnJitter);
    CAttractorPoint(const CAttractorPoint&) = delete;
    CAttractorPoint& operator=(const CAttractorPoint&) = delete;

    virtual int32_t GetKind() const = 0;
    // Untracks the entity; the tasks the point still owns are deleted.
    virtual ~CAttractorPoint();
    // Whether the ped is the front of the queue.
    virtual bool IsAtFront(const CPedEntity* ped) const;
    // Queue slot i: the front at the attractor, the others back along the queue direction with a little jitter.
    virtual void SlotPosition(int32_t index, CVec3& out) const;
    // The front faces along the use direction, the others toward the front with a little jitter.
    virtual void SlotHeading(int32_t index, float& out) const;
    // The ped leaves the queue; the peds behind it stand a while and move up one slot each, the arrivals are
    // re-aimed at the new first free slot. False when the ped is not queued.
    virtual bool RemovePed(CPedEntity* ped);

    // Joins the ped to the arrivals and hands it the walk to the first free slot; false when the point is full.
    bool AddArrival(CPedEntity* ped);
    // The ped reached its slot: it enters the queue and gets the use task (front) or the wait task.
    bool OnPedArrived(CPedEntity* ped);
    // Stores the ped's next task; an untaken task stored before is deleted. A null task stores nothing and drops the
    // ped's entry.
    void SetTaskForPed(CPedEntity* ped, CTask* task);
    // The ped's next task, marked as taken; asking again answers the same task; null when the point holds none.
    CTask* TakeTaskForPed(const CPedEntity* ped);
    CPedEntity* FrontPed() const { return queue.count > 0 ? queue[0] : nullptr; }

    // Index of the ped's task entry, or -1.
    int32_t EntryOf(const CPedEntity* ped) const;
    // Drops the ped's entry, deleting its task while the point still owns it.
    void RemoveEntry(const CPedEntity* ped);

    // Points live in the attractor pool; new yields null when all 64 slots are taken.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p);

protected:
    // Points every ped still walking in at the first free slot behind the queue.
    void ReaimArrivals();
};

// The queue kinds: one class per kind.
#define VRX_ATTRACTOR_KIND(Name, kind, most)                                                                          \
    class Name : public CAttractorPoint {                                                                             \
    public:                                                                                                           \
        Name(const C2dEffect* attractorEffect, CWorldEntity* owner, int32_t moveState)                                \
            : CAttractorPoint(attractorEffect, owner, moveState, most, 1.0f, 30000.0f, 3000.0f, 0.1f, 0.1f)           \
        {                                                                                                             \
        }                                                                                                             \
        int32_t GetKind() const override { return kind; }                                                             \
    };                                                                                                                \
    static_assert(sizeof(Name) <= CEntityPools::kAttractorSlotSize)

VRX_ATTRACTOR_KIND(CAttractorAtm, 0, 5);
VRX_ATTRACTOR_KIND(CAttractorSeat, 1, 1);
VRX_ATTRACTOR_KIND(CAttractorPickupPoint, 2, 5);
VRX_ATTRACTOR_KIND(CAttractorScripted, 5, 1);
VRX_ATTRACTOR_KIND(CAttractorPause, 6, 1);
VRX_ATTRACTOR_KIND(CAttractorLinked, 7, 1);
VRX_ATTRACTOR_KIND(CAttractorSunbathe, 8, 1);
VRX_ATTRACTOR_KIND(CAttractorSeatAlt, 9, 1);

#undef VRX_ATTRACTOR_KIND

// Kind 3 carries one more operation after the shared ones: a fixed time of 2000.0 that no caller reads yet.
class CAttractorPurchase : public CAttractorPoint {
public:
    CAttractorPurchase(const C2dEffect* attractorEffect, CWorldEntity* owner, int32_t moveState)
        : CAttractorPoint(attractorEffect, owner, moveState, 5, 1.0f, 30000.0f, 3000.0f, 0.1f, 0.1f)
    {
    }
    int32_t GetKind() const override { return 3; }
    virtual float PurchaseTime() const { return 2000.0f; }
};
static_assert(sizeof(CAttractorPurchase) <= CEntityPools::kAttractorSlotSize);

// Kind 4: up to five peds on spots around the point, in no order; every one of them uses it.
class CAttractorShelter : public CAttractorPoint {
public:
    static constexpr int32_t kSpots = 5;
    static constexpr float kSpotRadius = 2.0f;
    static constexpr float kSpotSpacing = 1.0f;

    CAttractorShelter(const C2dEffect* attractorEffect, CWorldEntity* owner, int32_t moveState)
        : CAttractorPoint(attractorEffect, owner, moveState, 5, 1.0f, 30000.0f, 3000.0f, 0.1f, 0.1f)
    {
    }
    int32_t GetKind() const override { return 4; }
    bool IsAtFront(const CPedEntity*) const override { return true; }
    // The position plus crowd spot i.
    void SlotPosition(int32_t index, CVec3& out) const override;
    // A random heading.
    void SlotHeading(int32_t index, float& out) const override;
    // The ped leaves; the others keep their spots.
    bool RemovePed(CPedEntity* ped) override;

    // Crowd spot i of the table shared by every shelter, filled with five spots on the first request.
    static CVec3 CrowdSpot(int32_t index);
    // The shared table, for tests.
    static const CAttractorArray<CVec3>& CrowdSpots();
};
static_assert(sizeof(CAttractorShelter) <= CEntityPools::kAttractorSlotSize);

// A new point of the kind (0..9) in the attractor pool; null for another kind or a full pool.
CAttractorPoint* NewAttractorPoint(int32_t kind, const C2dEffect* effect, CWorldEntity* entity, int32_t moveState);
