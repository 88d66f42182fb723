#pragma once
#include <cstdint>

class CVehicleEntity;

// INTERIM: event type 8, a rider thrown off a bike: the bike and the cause (a weapon type or an impact code).
struct CEventThrownOffBike {
    CEventThrownOffBike(CVehicleEntity* vehicle, int32_t cause) : vehicle(vehicle), cause(cause) {}
    int32_t GetEventType() const { return 8; }
    CVehicleEntity* vehicle;
    int32_t cause;
};
