#pragma once
#include <cstdint>

#include "Code/ai/Event.h"

// INTERIM: event type 49, a shot that passed close to the ped: its source entity and the response task type chosen
// for it (200 none; 311 answers with crouching).
class CEventShotLine : public CEvent {
public:
    CEventShotLine(CWorldEntity* source, int16_t responseTaskType) : source(source), responseTaskType(responseTaskType)
    {
    }
    int32_t GetEventType() const override { return 49; }
    CWorldEntity* source;
    int16_t responseTaskType;
};
