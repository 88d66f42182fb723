#pragma once
#include <cstdint>

#include "Code/Core/PlacementMatrix.h"
#include "Code/vehicles/VehicleEntity.h"

// INTERIM: the motorbike and bicycle class; the lean that parent frames of attached entities read, and the
// traffic-made flag.
class CMotorbikeEntity : public CVehicleEntity {
public:
    CMotorbikeEntity(int32_t model, uint8_t creationSource, int32_t kind = 9) : CVehicleEntity(creationSource)
    {
        physicsClass = 9;
        vehicleKind = kind;
        SetModel(model);
    }
    // The two-wheeler's control step: for now only the road AI's part (re-routing, path-coupled traffic along its
    // link curve, the ped warnings) on top of the physical entity's step.
    void ControlStep() override;
    // INTERIM: the bike's leaning render matrix: its placement turned about its forward axis by its lean angle.
    static CPlacementMatrix ApplyLean(CVehicleEntity* bike);
    // INTERIM: the lean-aware point of a seat: the seat point moved back by the displacement, through the leaning
    // render matrix.
    static CVec3 LeanSeatPoint(CVehicleEntity* bike, const CVec3& seat, const CVec3& displacement)
    {
        return MultiplyPoint(ApplyLean(bike), seat - displacement);
    }
    // INTERIM: the anim group of the rider's ride anim: the standard group until the rider record exists.
    static int32_t RideAnimGroup(const CVehicleEntity*) { return 0; }
    // Two-wheelers have no doors: every door is passable and missing.
    bool IsDoorPassable(int32_t) override { return true; }
    bool IsDoorMissing(int32_t) override { return true; }
    bool IsDoorPassableById(int32_t) override { return true; }
    bool IsDoorMissingById(int32_t) override { return true; }
    // INTERIM: settling the bike on the ground; it keeps the height it was given.
    void SettleOnGround() {}
    uint8_t madeByTraffic = 0;
    // INTERIM: the police-bike field (2 for a police bike) and the mark a shooting rider sets, kept as set.
    uint8_t policeBike = 0;
    uint8_t riderShooting = 0;
    // The two-wheeler state byte the ped steps write.
    static constexpr uint8_t kPickedUp = 1u << 3;
    static constexpr uint8_t kParked = 1u << 4;
    static constexpr uint8_t kBeingMounted = 1u << 5;
    uint8_t twoWheelerState = 0;
    void* GetTwoWheelerState() override { return &twoWheelerState; }
};

// INTERIM: the bicycle: a two-wheeler of vehicle kind 10.
class CBicycleEntity : public CMotorbikeEntity {
public:
    CBicycleEntity(int32_t model, uint8_t creationSource) : CMotorbikeEntity(model, creationSource, 10) {}
};
