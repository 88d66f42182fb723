#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CCarPedPlacement;
class CPedEntity;
class CVehicleEntity;

// Getting out of a vehicle: sit on for a delay, wait for a free door, wait for the vehicle to slow down, climb or jump
// out, shut the door and leave the seat list. A door that has no room sends the ped to the neighbouring one; with no
// door at all the ped is put outside without an anim. The door is reserved in the vehicle's doors-leaving set while
// the ped is at it, and released whatever way the task ends.
class CTaskComplexGetOutOfCar : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t door;                        // 0: the door of the ped's seat, settled when needed
    int32_t delay;                       // ms sat on before leaving
    uint8_t stopVehicleFirst;
    uint8_t hurry;
    uint8_t dieAfterLeaving = 0;
    CCarPedPlacement* placement = nullptr;   // owned
    uint8_t reservedDoorBits = 0;            // in the vehicle's doors-leaving set
    uint8_t inTransit = 0;                   // counted in the vehicle's pedsAtDoors
    int32_t dieAnim = 15;
    float dieBlend = 4.0f;
    float dieSpeed = 1.0f;
    uint8_t jumpInterrupted = 0;

    CTaskComplexGetOutOfCar(CVehicleEntity* vehicle, int32_t door, int32_t delay, bool stopVehicleFirst = false,
                            bool hurry = false);
    ~CTaskComplexGetOutOfCar() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 704; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    // Vehicle handle, door, delay, stopVehicleFirst, hurry.
    void WriteSave() const override;
    static CTask* ReadSave();
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    CTask* BuildChild(int32_t type, CPedEntity* ped);
    void ReserveExitDoor(CPedEntity* ped);
    void ReleaseExitDoor();

private:
    CTask* AfterSlowDown(CPedEntity* ped);
    CTask* GetOutThrough(CPedEntity* ped);
    int32_t NeighbourDoor() const;
};

// Type 705: the same for a dying ped, which does not wait and dies once outside.
class CTaskComplexLeaveCarAndDie : public CTaskComplexGetOutOfCar {
public:
    CTaskComplexLeaveCarAndDie(CVehicleEntity* vehicle, int32_t door, int32_t delay, bool stopVehicleFirst = false,
                               bool hurry = true);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 705; }
    // Vehicle handle, door, delay.
    void WriteSave() const override;
    static CTask* ReadSave();
    CTask* MakeFirstChild(CPedEntity* ped) override;
};

// Type 706: gets out, then flees from a point (or from the vehicle).
class CTaskComplexCar706 : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t door;
    CVec3 point;
    int32_t delay;
    uint8_t fleeFromVehicle;   // also the exit's stopVehicleFirst

    CTaskComplexCar706(CVehicleEntity* vehicle, int32_t door, const CVec3& point, int32_t delay, uint8_t flag);
    ~CTaskComplexCar706() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 706; }
    void WriteSave() const override;
    static CTask* ReadSave();
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }

private:
    CTask* Flee() const;
};

// Type 707: gets out, then makes sure the ped's default task is a roam task.
class CTaskComplexCar707 : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t door;
    int32_t delay;
    uint8_t stopVehicleFirst;

    CTaskComplexCar707(CVehicleEntity* vehicle, int32_t door, int32_t delay, uint8_t stopVehicleFirst);
    ~CTaskComplexCar707() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 707; }
    void WriteSave() const override;
    static CTask* ReadSave();
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Type 708: sits on for up to 5 s complaining, then gets out and flees (706).
class CTaskComplexCarWaitThenFlee : public CTaskComplex {
public:
    static constexpr int32_t kWaitMs = 5000;

    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t value;                       // carried by the save record only
    CTaskTimer timer;

    CTaskComplexCarWaitThenFlee(CVehicleEntity* vehicle, int32_t value);
    ~CTaskComplexCarWaitThenFlee() override;
    CTask* Duplicate() const override { return new CTaskComplexCarWaitThenFlee(vehicle, value); }
    int32_t GetTypeId() const override { return 708; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    static CTask* ReadSave();
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

private:
    CTask* GetOutAndFlee() const;
};

// Type 714: gets out of whatever vehicle the ped is in.
class CTaskComplexLeaveAnyCar : public CTaskComplex {
public:
    int32_t delay;
    uint8_t stopVehicleFirst;
    uint8_t hurry;

    CTaskComplexLeaveAnyCar(int32_t delay, bool stopVehicleFirst, bool hurry)
        : delay(delay), stopVehicleFirst(stopVehicleFirst), hurry(hurry)
    {
    }
    CTask* Duplicate() const override { return new CTaskComplexLeaveAnyCar(delay, stopVehicleFirst, hurry); }
    int32_t GetTypeId() const override { return 714; }
    void WriteSave() const override;
    static CTask* ReadSave();
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Type 716: leaves a boat; the ped is taken off at once.
class CTaskComplexLeaveBoat : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t value;

    CTaskComplexLeaveBoat(CVehicleEntity* vehicle, int32_t value);
    ~CTaskComplexLeaveBoat() override;
    CTask* Duplicate() const override { return new CTaskComplexLeaveBoat(vehicle, value); }
    int32_t GetTypeId() const override { return 716; }
    void WriteSave() const override;
    static CTask* ReadSave();
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Type 730: a passenger waits until it is the front-most passenger, moves to the front passenger seat, gets out and
// walks a few steps away.
class CTaskComplexPassengerLeaveCar : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked

    explicit CTaskComplexPassengerLeaveCar(CVehicleEntity* vehicle);
    ~CTaskComplexPassengerLeaveCar() override;
    CTask* Duplicate() const override { return new CTaskComplexPassengerLeaveCar(vehicle); }
    int32_t GetTypeId() const override { return 730; }
    void WriteSave() const override;
    static CTask* ReadSave();
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // Whether the ped sits in the first occupied passenger seat.
    bool IsFrontMost(const CPedEntity* ped) const;

private:
    CTask* MoveForwardAndGetOut(CPedEntity* ped);
};

static_assert(sizeof(CTaskComplexGetOutOfCar) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexLeaveCarAndDie) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexCar706) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexCar707) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexCarWaitThenFlee) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexLeaveAnyCar) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexLeaveBoat) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexPassengerLeaveCar) <= CEntityPools::kTaskSlotSize);
