#pragma once
#include <cstdint>

#include "Code/ai/AiTimer.h"

class CEvent;
class CPedEntity;
class CTask;

// The kind of the event's source for the ped's decision tables: 0 no ped (or a neutral one), 1 a player, 2 a
// respected or liked ped or one of the ped's own type, 3 a disliked or hated ped.
int32_t EventSourceKind(const CEvent& event, const CPedEntity* ped);

// Contact-class events (types 1 to 6, 12, 13, 33, 44, 46, 56, 59, 67, 74 and 93; false for no event): their
// responses run in primary slot 1, on top of any other event's response in slot 2.
bool IsCollisionClassEvent(const CEvent* event);

// A ped's event responder, inside its mind. Each frame it takes the most urgent queued event, decides whether it may
// interrupt what the ped does now, builds the response tasks and hands them to the task manager. It keeps copies of
// the events it responds to, and parks a non-contact event while a contact event's response runs.
class CPedEventResponder {
public:
    static constexpr int32_t kParkedEventMs = 2000;
    static constexpr int32_t kFacialExpressionMs = 10000;

    CPedEntity* ped;
    CTask* taskAwaitingAbort = nullptr;      // not owned: the response that refused an urgent abort
    CEvent* currentEvent = nullptr;          // owned: the non-contact event answered in primary slot 2
    CEvent* currentContactEvent = nullptr;   // owned: the contact-class event answered in primary slot 1
    CEvent* parkedEvent = nullptr;           // owned: current again once no contact event is held
    CAiTimer parkedEventTimer;
    // Built by BuildResponse and handed over by ApplyResponseTasks; empty otherwise.
    CTask* physicalResponseTask = nullptr;   // primary slot 0
    CTask* eventResponseTask = nullptr;      // primary slot 1 (contact class) or 2
    CTask* attackTask = nullptr;             // secondary slot 0
    CTask* speechTask = nullptr;             // secondary slot 2
    CTask* partialAnimTask = nullptr;        // secondary slot 4

    explicit CPedEventResponder(CPedEntity* owner) : ped(owner) {}
    ~CPedEventResponder() { ClearEvents(); }
    CPedEventResponder(const CPedEventResponder&) = delete;
    CPedEventResponder& operator=(const CPedEventResponder&) = delete;

    // The per-frame step.
    void Process();
    // Clears the five task fields and builds the tasks for the event; nothing for a type without a response.
    void BuildResponse(const CEvent& event);
    void ApplyResponseTasks(const CEvent& event);
    // Keeps a copy of an event that got a main response (never a script order).
    void StoreRespondedEvent(const CEvent& event);

    // The event the ped reacts to now: the contact event, else the other one; null when none.
    CEvent* CurrentEvent() const { return currentContactEvent ? currentContactEvent : currentEvent; }
    int32_t CurrentEventType() const;
    // -1: whether an event is held or parked; else whether the held or parked event has that type.
    bool HasEventOfType(int32_t type) const;
    // Deletes the three held events.
    void ClearEvents();
    // Deletes the contact and the current event; a parked one stays.
    void ClearHeldEvents();
    // Forgets the built tasks and the awaited task without deleting them.
    void ForgetTasks();

private:
    // Forgets the held contact and current events and the awaited task once nothing responds any more.
    void DropHeldEventsWhenIdle(const CTask* running);
    void PurgeQueue();
};

// What the ped would do about the event: the main response built for it by a temporary responder, or null. Nothing
// reaches the ped's task manager; the caller owns the task.
CTask* PreviewEventResponse(CPedEntity* ped, const CEvent& event);
