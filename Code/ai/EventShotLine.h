#pragma once
#include <cstdint>

#include "Code/ai/EventTypes.h"

// INTERIM: event type 49, a shot that passed close to the ped: its source entity and the response task type chosen
// for it (200 none; 311 answers with crouching); the hearing tests keep the shot's behaviour.
class CEventShotLine : public CEventShotFired {
public:
    CEventShotLine(CWorldEntity* source, int16_t response) : CEventShotFired(source, 0.0f)
    {
        responseTaskType = response;
    }
    VRX_EVENT_EDITABLE(CEventShotLine, 49, 36)
};
VRX_EVENT_FITS(CEventShotLine);
