#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CCarPedPlacement;
class CPedEntity;
class CVehicleEntity;

// The vehicle steps that change who sits where at once, without an anim, and the small waits and hand-overs around
// them. The seat changes are also built on the stack and performed once by code that moves a ped in or out
// instantly.

// Type 812: makes the ped the driver.
class CTaskSimplePlaceInCar : public CTaskSimple {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    CCarPedPlacement* placement;         // not owned
    bool warp = false;
    uint8_t releaseDoorBits = 0;         // of the doors-entering set
    uint8_t releasePedCount = 0;

    CTaskSimplePlaceInCar(CVehicleEntity* vehicle, CCarPedPlacement* placement);
    ~CTaskSimplePlaceInCar() override;
    CTask* Duplicate() const override
    {
        auto* copy = new CTaskSimplePlaceInCar(vehicle, placement);
        if (copy)
            copy->warp = warp;
        return copy;
    }
    int32_t GetTypeId() const override { return 812; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return false; }
    bool Perform(CPedEntity* ped) override;
};

// Type 811: puts the ped into the passenger seat behind the door (any free seat for vehicles that fill from the
// front).
class CTaskSimplePlaceInCarAsPassenger : public CTaskSimple {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t door;
    CCarPedPlacement* placement;         // not owned
    bool warp = false;
    uint8_t releaseDoorBits = 0;
    uint8_t releasePedCount = 0;

    CTaskSimplePlaceInCarAsPassenger(CVehicleEntity* vehicle, int32_t door, CCarPedPlacement* placement);
    ~CTaskSimplePlaceInCarAsPassenger() override;
    CTask* Duplicate() const override
    {
        auto* copy = new CTaskSimplePlaceInCarAsPassenger(vehicle, door, placement);
        if (copy)
            copy->warp = warp;
        return copy;
    }
    int32_t GetTypeId() const override { return 811; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return false; }
    bool Perform(CPedEntity* ped) override;
};

// Type 816: takes the ped out of its seat.
class CTaskSimpleRemoveFromCar : public CTaskSimple {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t door;
    uint8_t dropDriverMode;              // 0 keeps the engine running
    uint8_t keepSpeed = 0;
    uint8_t stayInPlace = 0;
    uint8_t releaseDoorBits = 0;         // of the doors-leaving set
    uint8_t releasePedCount = 0;

    CTaskSimpleRemoveFromCar(CVehicleEntity* vehicle, int32_t door, uint8_t dropDriverMode);
    ~CTaskSimpleRemoveFromCar() override;
    CTask* Duplicate() const override { return new CTaskSimpleRemoveFromCar(vehicle, door, dropDriverMode); }
    int32_t GetTypeId() const override { return 816; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return false; }
    bool Perform(CPedEntity* ped) override;
    // Puts the ped's default task on foot back into its default slot: the player's control, a mission ped's hold,
    // else its roam.
    static void RestoreDefaultTask(CPedEntity* ped);
};

// Type 815: puts the ped outside beside its door once the way out is free.
class CTaskSimpleCarSetPedOut : public CTaskSimple {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t door;

    CTaskSimpleCarSetPedOut(CVehicleEntity* vehicle, int32_t door);
    ~CTaskSimpleCarSetPedOut() override;
    CTask* Duplicate() const override { return new CTaskSimpleCarSetPedOut(vehicle, door); }
    int32_t GetTypeId() const override { return 815; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return false; }
    bool Perform(CPedEntity* ped) override;
};

// Type 809: a driver brings the vehicle to rest before leaving it.
class CTaskSimpleCarWaitToSlowDown : public CTaskSimple {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t mode;                        // 0 wait or leave early, 1 wait for rest, 2 finish

    CTaskSimpleCarWaitToSlowDown(CVehicleEntity* vehicle, int32_t mode);
    ~CTaskSimpleCarWaitToSlowDown() override;
    CTask* Duplicate() const override { return new CTaskSimpleCarWaitToSlowDown(vehicle, mode); }
    int32_t GetTypeId() const override { return 809; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;
    bool AlignPed(CPedEntity* ped) override;
};

// Type 827: hands the ped's vehicle to the road network as traffic.
class CTaskSimpleCarSetUpAsTraffic : public CTaskSimple {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked

    explicit CTaskSimpleCarSetUpAsTraffic(CVehicleEntity* vehicle);
    ~CTaskSimpleCarSetUpAsTraffic() override;
    CTask* Duplicate() const override { return new CTaskSimpleCarSetUpAsTraffic(vehicle); }
    int32_t GetTypeId() const override { return 827; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return false; }
    bool Perform(CPedEntity* ped) override;
};

// Type 832: makes a vehicle at the road nearest a point, out of the camera's view, and seats the ped as its driver.
class CTaskSimpleCreateCarAndGetIn : public CTaskSimple {
public:
    CVec3 point;
    int32_t model;
    CVehicleEntity* createdVehicle = nullptr;   // tracked
    CVec3 roadsidePoint{0.0f, 0.0f, 0.0f};
    uint32_t waitStart = 0;
    int32_t waitTime = 2000;
    bool waiting = false;

    CTaskSimpleCreateCarAndGetIn(const CVec3& point, int32_t model) : point(point), model(model) {}
    ~CTaskSimpleCreateCarAndGetIn() override;
    CTask* Duplicate() const override { return new CTaskSimpleCreateCarAndGetIn(point, model); }
    int32_t GetTypeId() const override { return 832; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity* ped) override;

private:
    void ReleaseVehicle();
    bool m_standing = false;
};

// Type 829: faces a point until another ped is out of its vehicle.
class CTaskSimpleWaitForPedToLeaveCar : public CTaskSimple {
public:
    CPedEntity* otherPed = nullptr;   // tracked
    bool turnPending = true;
    CVec3 faceDirection;

    CTaskSimpleWaitForPedToLeaveCar(CPedEntity* ped, const CVec3& faceDirection);
    ~CTaskSimpleWaitForPedToLeaveCar() override;
    CTask* Duplicate() const override { return new CTaskSimpleWaitForPedToLeaveCar(otherPed, faceDirection); }
    int32_t GetTypeId() const override { return 829; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity* ped) override;
};

// Type 833: stands still until another ped is in a vehicle.
class CTaskSimpleWaitForPedToEnterCar : public CTaskSimple {
public:
    CPedEntity* otherPed = nullptr;   // tracked
    bool sawEntry = false;

    explicit CTaskSimpleWaitForPedToEnterCar(CPedEntity* ped);
    ~CTaskSimpleWaitForPedToEnterCar() override;
    CTask* Duplicate() const override { return new CTaskSimpleWaitForPedToEnterCar(otherPed); }
    int32_t GetTypeId() const override { return 833; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskSimplePlaceInCar) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimplePlaceInCarAsPassenger) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleRemoveFromCar) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleCreateCarAndGetIn) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleWaitForPedToLeaveCar) <= CEntityPools::kTaskSlotSize);
