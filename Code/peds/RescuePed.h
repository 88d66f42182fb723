#pragma once
#include <cstdint>

#include "Code/peds/PedEntity.h"

// Medics (ped type 18) and firefighters (19).
class CRescuePed : public CPedEntity {
public:
    CRescuePed(int32_t type, int32_t model);
    ~CRescuePed() override;
    void ControlStep() override;
};
