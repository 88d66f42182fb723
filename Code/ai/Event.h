#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/Core/Vec3.h"

class CWorldEntity;
class CPedEntity;
struct CPedSquad;

// An entity pointer kept by an event: registered as a tracked reference while held, so that it reads null once the
// entity is destroyed. Copies register their own slot.
class CEventRef {
public:
    explicit CEventRef(CWorldEntity* entity = nullptr) { Set(entity); }
    CEventRef(const CEventRef& other) { Set(other.m_entity); }
    CEventRef& operator=(const CEventRef&) = delete;
    ~CEventRef() { Set(nullptr); }
    void Set(CWorldEntity* entity);
    CWorldEntity* Get() const { return m_entity; }
    operator CWorldEntity*() const { return m_entity; }
    CWorldEntity* operator->() const { return m_entity; }

private:
    CWorldEntity* m_entity = nullptr;
};

// Base of everything a ped can notice. Queued events live in the 200-slot event pool; raisers build one on the stack
// and the queues store a pool copy of it.
class CEvent {
public:
    int32_t age = 0;
    uint8_t keepAlive = 0;

    CEvent() = default;
    virtual ~CEvent() = default;
    CEvent& operator=(const CEvent&) = delete;

    // A free event-pool slot, or null when every slot is in use.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p);

    virtual int32_t TypeId() const = 0;
    virtual int32_t PriorityLevel() const = 0;
    virtual int32_t MaxAge() const { return 0; }
    // A new pool object with this event's data, age 0 and keepAlive 0; null when the pool is full.
    virtual CEvent* Copy() const = 0;
    virtual bool ConcernsPed(CPedEntity* ped) const
    {
        (void)ped;
        return true;
    }
    virtual bool ConcernsSquad(CPedSquad* squad) const
    {
        (void)squad;
        return true;
    }
    virtual bool IsPlayerCrime() const { return false; }
    virtual void ReportPlayerCrime(CPedEntity* witness) { (void)witness; }
    virtual bool UsesDecisionTables() const { return false; }
    virtual CWorldEntity* SourceEntity() const { return nullptr; }
    virtual bool Outranks(const CEvent& other) const { return PriorityLevel() >= other.PriorityLevel(); }
    virtual float SoundLevel() const { return 0.0f; }
    virtual bool PassesToOccupants(CPedEntity* ped) const
    {
        (void)ped;
        return false;
    }
    virtual bool IsStillValid(CPedEntity* ped) const
    {
        (void)ped;
        return keepAlive || MaxAge() >= age;
    }
    virtual bool RestartsOnRepeat() const { return false; }

    // The event's level in dB heard at a point: 0 when the filter is given and is not the source, or when the event
    // is silent.
    static float HeardLevelAt(const CEvent& event, const CWorldEntity* filter, const CVec3& point);

protected:
    // Copies start fresh: age 0, not kept alive.
    CEvent(const CEvent&) {}
};

// The amount by which a total in dB grows when a level is added to it: 0 for a silent level, the level itself for a
// silent total.
float AddDecibels(float total, float level);

// Base of the events whose response task the decision tables choose.
class CEventEditableResponse : public CEvent {
public:
    uint8_t isFirstHand = 1;
    int16_t responseTaskType = 200;   // 200: not chosen yet
    int16_t facialExpression = -1;

    CEventEditableResponse() = default;
    // CopyBody, then the chosen response and the first-hand flag; null when the pool is full.
    CEvent* Copy() const override;
    bool UsesDecisionTables() const override { return true; }
    // A new pool object of the concrete class with its own fields and the editable defaults, or null.
    virtual CEventEditableResponse* CopyBody() const = 0;

    // Response choice by the decision tables: 200 stays when nothing usable is offered. A response already chosen
    // is kept. The saved-table flag reads the mind's parked index instead of the current one.
    void ChooseResponse(CPedEntity* ped, bool savedTable);
    // Whether the ped's row for this event offers the response code.
    bool AllowsResponse(CPedEntity* ped, int32_t response) const;
    bool HasResponse() const { return responseTaskType != 200; }
    // A group response from the squad's table, asked for the leader or, without one or with a player leader, the
    // first follower.
    void ChooseSquadResponse(CPedSquad* squad);

    // Spreading: copies with no response and isFirstHand 0 go to the ped's squad (false without one), to nearby
    // respected peds (true when one was scheduled) and to the other occupants of the ped's vehicle; the ped may
    // look at the source.
    bool InformSquad(CPedEntity* ped);
    bool InformNearbyFriends(CPedEntity* ped);
    bool LookAtSource(CPedEntity* ped);
    bool InformVehicleOccupants(CPedEntity* ped);
    // A hurt event's flag that keeps it from nearby friends.
    bool SuppressesInformingFriends() const;

protected:
    // The body copy takes the editable defaults; Copy carries the editable fields over.
    CEventEditableResponse(const CEventEditableResponse& other) : CEvent(other) {}
};

// Every event class fits one pool slot.
#define VRX_EVENT_FITS(cls) static_assert(sizeof(cls) <= CEntityPools::kEventSlotSize && alignof(cls) <= 16)
