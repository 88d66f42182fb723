#pragma once
#include <cstdint>

class CEvent;
class CPedEntity;

// The events a ped has noticed since its responder last looked: at most 16 pool objects owned by the queue, kept in
// the order they were posted. Remove and RemoveExpired leave holes that Compact closes.
class CPedEventQueue {
public:
    static constexpr int32_t kMaxEvents = 16;

    CPedEntity* owner;
    int32_t count = 0;
    CEvent* events[kMaxEvents] = {};

    explicit CPedEventQueue(CPedEntity* owner);
    virtual ~CPedEventQueue();
    CPedEventQueue(const CPedEventQueue&) = delete;
    CPedEventQueue& operator=(const CPedEventQueue&) = delete;

    // Stores a pool copy of the event and returns it; null when nothing was stored. The event passed in stays the
    // caller's.
    CEvent* Post(const CEvent& event, uint8_t keepAlive);
    CEvent* FindByType(int32_t type) const;
    // True for null, or when a stored event has the same type.
    bool HasEventOfSameType(const CEvent* event) const;
    bool Contains(const CEvent* event) const;
    bool HasScriptOrderOfTaskType(int32_t taskType) const;
    // The most urgent stored event that still concerns the owner: later ones win ties, except that a script order
    // needs a strictly higher priority.
    CEvent* TopEvent() const;
    void AgeAll();
    void RemoveExpired(bool flush);
    void Compact();
    void Remove(const CEvent* event);
    // Empties the queue; with the flag the first script order carrying a follow-orders task is kept.
    void FlushAll(bool keepFollowOrders);
};
