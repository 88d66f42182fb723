#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CCarPedPlacement;
class CPedEntity;
class CVehicleEntity;

// The car entry for particular situations: with a time limit after which the ped is put into the seat, following a
// leader into his car, taking the wheel of a boat from its deck, stealing a car to drive off into traffic, and
// moving over to the neighbouring seat.

// The shared part of the timed entries (712, 713): the entry runs under a timer that events pause, unless they are
// of the collision classes; when it runs out the ped is put into its seat at once.
class CTaskComplexEnterCarTimed : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t timeLimit;                   // ms; negative: none
    int32_t moveState = 6;
    CTaskTimer timer;

    CTaskComplexEnterCarTimed(CVehicleEntity* vehicle, int32_t timeLimit);
    ~CTaskComplexEnterCarTimed() override;
    void SuspendTimer(const CEvent* event) override;
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

protected:
    virtual CTask* MakeEntry() = 0;
    // The seat change at once when the time is up, or null when the seat does not allow it.
    virtual CTask* PlaceAtOnce() = 0;
};

// Type 712: enters as a passenger.
class CTaskComplexEnterCarAsPassengerTimed : public CTaskComplexEnterCarTimed {
public:
    int32_t doorPreference;
    uint8_t restartAfterKnockDown;

    CTaskComplexEnterCarAsPassengerTimed(CVehicleEntity* vehicle, int32_t doorPreference, int32_t timeLimit,
                                         bool restartAfterKnockDown);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 712; }
    void WriteSave() const override;
    static CTask* ReadSave();

protected:
    CTask* MakeEntry() override;
    CTask* PlaceAtOnce() override;
};

// Type 713: enters as the driver.
class CTaskComplexEnterCarAsDriverTimed : public CTaskComplexEnterCarTimed {
public:
    CTaskComplexEnterCarAsDriverTimed(CVehicleEntity* vehicle, int32_t timeLimit);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 713; }
    void WriteSave() const override;
    static CTask* ReadSave();

protected:
    CTask* MakeEntry() override;
    CTask* PlaceAtOnce() override;
};

// Type 715: a ped standing on a boat walks to its seat point, sits and is placed at the wheel.
class CTaskComplexEnterBoatAsDriver : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked

    explicit CTaskComplexEnterBoatAsDriver(CVehicleEntity* vehicle);
    ~CTaskComplexEnterBoatAsDriver() override;
    CTask* Duplicate() const override { return new CTaskComplexEnterBoatAsDriver(vehicle); }
    int32_t GetTypeId() const override { return 715; }
    void WriteSave() const override;
    static CTask* ReadSave();
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Type 718: walks to the leader's vehicle, waits for the leader to get in, then enters as a passenger, up to fifteen
// times.
class CTaskComplexJoinCarAsPassenger : public CTaskComplex {
public:
    static constexpr int32_t kMaxRetries = 14;

    CVehicleEntity* vehicle = nullptr;   // tracked
    CPedEntity* leader = nullptr;        // tracked
    int32_t attempts = 0;
    uint8_t takeFrontSeat;
    int32_t moveState;
    uint8_t spoken = 0;

    CTaskComplexJoinCarAsPassenger(CVehicleEntity* vehicle, CPedEntity* leader, bool takeFrontSeat,
                                   int32_t moveState);
    ~CTaskComplexJoinCarAsPassenger() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 718; }
    void WriteSave() const override;
    static CTask* ReadSave();
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    CTask* BuildChild(int32_t type, CPedEntity* ped) const;
    // The point of the vehicle's box outline nearest the ped with radius 1.5, else the vehicle's position with its
    // bounding radius plus 1.5.
    void WalkTarget(const CPedEntity* ped, CVec3* point, float* radius) const;
};

// Type 702: steals the vehicle as its driver within 10 s, hands it to traffic and drives away.
class CTaskComplexCar702 : public CTaskComplex {
public:
    static constexpr int32_t kStealLimitMs = 10000;

    CVehicleEntity* vehicle = nullptr;        // tracked
    CTaskTimer stealTimer;
    CPedEntity* previousDriver = nullptr;     // tracked

    explicit CTaskComplexCar702(CVehicleEntity* vehicle);
    ~CTaskComplexCar702() override;
    CTask* Duplicate() const override { return new CTaskComplexCar702(vehicle); }
    int32_t GetTypeId() const override { return 702; }
    void WriteSave() const override;
    static CTask* ReadSave();
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
};

// Type 720: moves the ped from its seat to the neighbouring one; stops when that seat is taken.
class CTaskComplexShuffleSeats : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;      // tracked
    int32_t sourceDoor = 0;
    int32_t targetDoor = 0;
    CCarPedPlacement* placement = nullptr;  // owned
    uint8_t abortRequested = 0;

    explicit CTaskComplexShuffleSeats(CVehicleEntity* vehicle);
    ~CTaskComplexShuffleSeats() override;
    CTask* Duplicate() const override { return new CTaskComplexShuffleSeats(vehicle); }
    int32_t GetTypeId() const override { return 720; }
    void WriteSave() const override;
    static CTask* ReadSave();
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

private:
    CTask* End(CPedEntity* ped);
};

static_assert(sizeof(CTaskComplexEnterCarAsPassengerTimed) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexEnterCarAsDriverTimed) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexEnterBoatAsDriver) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexJoinCarAsPassenger) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexCar702) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexShuffleSeats) <= CEntityPools::kTaskSlotSize);
