#pragma once
#include <cstdint>

// INTERIM: a vehicle's damage state; only the engine status byte.
struct CVehicleDamage {
    uint8_t engineStatus = 0;
    void SetEngineStatus(uint32_t value) { engineStatus = static_cast<uint8_t>(value > 250 ? 250 : value); }
};
