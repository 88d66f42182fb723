#pragma once
#include <cstdint>

class CEvent;
class CPedEntity;
class CTask;

// The kind of the event's source for the ped's decision tables: 0 no ped (or a neutral one), 1 a player, 2 a
// respected or liked ped or one of the ped's own type, 3 a disliked or hated ped.
int32_t EventSourceKind(const CEvent& event, const CPedEntity* ped);

// INTERIM: the contact-class test of the event responder: event types 1 to 6, 12, 13, 33, 44, 46, 56, 59, 67, 74
// and 93 (false for no event).
bool IsCollisionClassEvent(const CEvent* event);

// INTERIM: a ped's event responder: the events it holds and the tasks it built; it takes no event yet.
class CPedEventResponder {
public:
    static constexpr int32_t kBuiltTasks = 5;

    CPedEntity* ped;
    CEvent* currentEvent = nullptr;   // owned
    CTask* builtTasks[kBuiltTasks] = {};
    CTask* awaitedTask = nullptr;

    explicit CPedEventResponder(CPedEntity* owner) : ped(owner) {}
    ~CPedEventResponder() { ClearEvents(); }
    CPedEventResponder(const CPedEventResponder&) = delete;
    CPedEventResponder& operator=(const CPedEventResponder&) = delete;

    // INTERIM: the responder's step; no event is taken yet.
    void Process() {}
    bool HasEventOfType(int32_t type) const;
    // Deletes the held events.
    void ClearEvents();
    // Forgets the built tasks and the awaited task without deleting them.
    void ForgetTasks();
};
