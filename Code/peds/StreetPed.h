#pragma once
#include <cstdint>

#include "Code/peds/PedEntity.h"

// Every ordinary ped type: civilians, gang members, dealers and the special types.
class CStreetPed : public CPedEntity {
public:
    CStreetPed(int32_t type, int32_t model);
    ~CStreetPed() override;
    void ControlStep() override;
};
