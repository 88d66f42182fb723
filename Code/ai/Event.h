#pragma once
#include <cstdint>

class CWorldEntity;

// INTERIM: the event base of the events Parts: only its type; events are not pooled yet.
class CEvent {
public:
    CEvent() = default;
    virtual ~CEvent() = default;
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;
    virtual int32_t GetEventType() const = 0;
};

// INTERIM: event type 36, posted when every ped turns on the player: a source entity and a 16-bit value.
class CEventKind36 : public CEvent {
public:
    CEventKind36(CWorldEntity* source, int16_t value) : source(source), value(value) {}
    int32_t GetEventType() const override { return 36; }
    CWorldEntity* source;
    int16_t value;
};
