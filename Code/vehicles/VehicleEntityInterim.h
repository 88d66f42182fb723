#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PhysicalEntity.h"

class CPedEntity;

// INTERIM: the vehicle entity; only the fields and operations the game core reads.
class CVehicleEntity : public CPhysicalEntity {
public:
    uint8_t ownerKind = 1;        // 1 random, 2 script, 3 temporary
    uint8_t physicsClass = 0;     // 6 train
    uint8_t vehicleKind = 0;
    uint32_t vehicleFlags = 0;
    CPedEntity* driver = nullptr;

    CVehicleEntity() { SetType(ENTITY_TYPE_VEHICLE); }
    // INTERIM: the base vehicle's blow-up does nothing.
    virtual void BlowUp(CPedEntity*) {}

    // INTERIM: the byte mission-script commands set and the release of the classes' shared resources.
    inline static uint8_t scriptCommandByte = 0;
    static void ShutdownShared() {}

    static void* operator new(size_t) noexcept { return CEntityPools::ms_vehiclePool->Allocate(); }
    static void operator delete(void* p) { CEntityPools::ms_vehiclePool->Release(p); }
};
static_assert(sizeof(CVehicleEntity) <= CEntityPools::kVehicleSlotSize);
