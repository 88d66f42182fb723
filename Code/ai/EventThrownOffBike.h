#pragma once
#include <cstdint>

#include "Code/ai/Event.h"

// INTERIM: event type 8, a rider thrown off a bike: the bike and the cause (a weapon type or an impact code); its
// tests keep the base behaviour.
class CEventThrownOffBike : public CEvent {
public:
    CEventThrownOffBike(CWorldEntity* vehicle, int32_t cause) : vehicle(vehicle), cause(cause) {}
    int32_t TypeId() const override { return 8; }
    int32_t PriorityLevel() const override { return 70; }
    CEvent* Copy() const override { return new CEventThrownOffBike(*this); }
    float SoundLevel() const override { return 60.0f; }
    CEventRef vehicle;
    int32_t cause;
};
VRX_EVENT_FITS(CEventThrownOffBike);
