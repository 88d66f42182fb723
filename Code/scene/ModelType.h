#pragma once
#include <cstdint>

// The kind of a model definition, as CModelDef::GetModelType answers it.
enum EModelType : int32_t {
    MODEL_TYPE_ATOMIC = 1,
    MODEL_TYPE_TIMED = 3,
    MODEL_TYPE_WEAPON = 4,
    MODEL_TYPE_CLUMP = 5,
    MODEL_TYPE_VEHICLE = 6,
    MODEL_TYPE_PED = 7,
    MODEL_TYPE_LOW_DETAIL = 8,
};

// Weapon, clump, vehicle and ped definitions hold a clump; the others an atomic.
inline bool IsClumpModelType(int32_t type) { return type >= MODEL_TYPE_WEAPON && type <= MODEL_TYPE_PED; }
