#pragma once
#include <cstdint>

#include "Code/vehicles/VehicleEntity.h"

// INTERIM: the automobile class; a vehicle of physics class 0 and its model, with no driving of its own yet.
class CCarEntity : public CVehicleEntity {
public:
    CCarEntity(int32_t model, uint8_t creationSource, uint8_t flag, int32_t kind = 0);
    // INTERIM: the random damage of a new traffic car; the calls are counted, nothing is damaged yet.
    inline static int32_t randomDamageCalls = 0;
    void DamageRandomly(bool) { ++randomDamageCalls; }
    // INTERIM: settling the car's wheels on the ground; the car keeps the height it was given.
    void SettleOnGround() {}
};

// INTERIM: the car kinds; each sets its vehicle kind on a car.
class CBigWheelTruckEntity : public CCarEntity {
public:
    CBigWheelTruckEntity(int32_t model, uint8_t source) : CCarEntity(model, source, 1, 1) {}
};
class CQuadBikeEntity : public CCarEntity {
public:
    CQuadBikeEntity(int32_t model, uint8_t source) : CCarEntity(model, source, 1, 2) {}
};
class CHelicopterEntity : public CCarEntity {
public:
    CHelicopterEntity(int32_t model, uint8_t source) : CCarEntity(model, source, 1, 3) {}
};
class CPlaneEntity : public CCarEntity {
public:
    CPlaneEntity(int32_t model, uint8_t source) : CCarEntity(model, source, 1, 4) {}
};
class CTrailerEntity : public CCarEntity {
public:
    CTrailerEntity(int32_t model, uint8_t source) : CCarEntity(model, source, 1, 11) {}
};
