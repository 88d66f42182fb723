#pragma once
#include <cstdint>

#include "Code/Core/WorldEntity.h"
#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CCarPedPlacement;
class CPedEntity;
class CVehicleEntity;

// Getting into a vehicle: walk to a door, wait while it is in use, line up, open it (or find it locked), pull out
// whoever sits behind it, climb in, shut it and, entering on the passenger side to drive, slide across. Each step is
// a task of the 800 range; the family picks the next one, reserves the door on the vehicle, stops the vehicle while
// the ped climbs in and puts everything back when the entry ends or is broken off.
class CTaskComplexCarEntry : public CTaskComplex {
public:
    enum : uint8_t {
        kAsDriver = 0x1,
        kOpenDoorOnly = 0x2,
        kDragOutTarget = 0x4,
        kRestartAfterKnockDown = 0x8,
    };
    static constexpr int32_t kFinish = 1302;

    CVehicleEntity* vehicle = nullptr;   // tracked
    uint8_t modeFlags = 0;               // the low 4 bits above
    int32_t door = 0;
    int32_t shuffleDoor = 0;
    int32_t doorPreference = 0;
    int32_t jackTime = 0;
    int32_t moveState = 6;
    uint8_t inTransit = 0;
    uint8_t cameraMode = 0;
    CVec3 doorPoint{0.0f, 0.0f, 0.0f};
    CCarPedPlacement* placement = nullptr;   // owned
    uint8_t abortRequested = 0;
    CPedEntity* occupant = nullptr;          // tracked
    uint8_t reservedDoorBits = 0;
    float savedCruiseSpeed = -1.0f;
    uint32_t startTime = 0;
    CPedEntity* targetPed = nullptr;         // tracked; type 703 only

    explicit CTaskComplexCarEntry(CVehicleEntity* vehicle);
    ~CTaskComplexCarEntry() override;
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
    virtual CTask* MakeDoorStep(CPedEntity* ped);

    bool AsDriver() const { return modeFlags & kAsDriver; }
    bool OpenDoorOnly() const { return modeFlags & kOpenDoorOnly; }
    bool DragOutTarget() const { return modeFlags & kDragOutTarget; }
    void SetMode(uint8_t bit, bool on) { modeFlags = on ? (modeFlags | bit) : (modeFlags & ~bit); }

    // One step by type id, or Finish (null).
    CTask* BuildChild(int32_t type, CPedEntity* ped);
    void ReserveDoor();
    void MakeEntryPlacement(CPedEntity* ped);
    CVec3 GetTargetPoint() const;
    // The vehicle while the ped is climbing into or out of it, else null.
    CVehicleEntity* GetVehicleInTransit() const;
    // Turns the follow camera round the vehicle while the player's entry runs.
    static void AssistEntryCamera(CTaskComplexCarEntry* task, CPedEntity* ped, float distance, float heading,
                                  float pitch, float* pitchChange, float* headingChange);

    // Whether the help text shown at the player's first drag-out has been shown.
    inline static bool jackHelpShown = false;

protected:
    CTask* DoorReached(CPedEntity* ped, bool afterWait);
    CTask* DoorOpened(CPedEntity* ped);
    CTask* DoorClosed(CPedEntity* ped);
    CTask* GotIn(CPedEntity* ped);
    CTask* DragOut(CPedEntity* ped);
    CTask* FriendOrStranger(CPedEntity* ped);
    CTask* Finish(CPedEntity* ped);
    void TellDriverToLeave(CPedEntity* ped);
    void OccupantsLook(CPedEntity* ped);
    void SendLeaderEvent(CPedEntity* ped, int32_t kind);
    bool VehicleMoving(const CPedEntity* ped) const;
    bool VehicleGoneOrWrecked() const;
    void RestoreCruiseSpeed();
    void ReleaseDoor();
    void SetOccupant(CPedEntity* ped);
    bool m_restartAfterFinish = false;
};

// Type 700: enters as a passenger.
class CTaskComplexCarEntry700 : public CTaskComplexCarEntry {
public:
    CTaskComplexCarEntry700(CVehicleEntity* vehicle, int32_t doorPreference, bool restartAfterKnockDown);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 700; }
    void WriteSave() const override;
    static CTask* ReadSave();
};

// Type 701: enters as the driver.
class CTaskComplexCarEntry701 : public CTaskComplexCarEntry {
public:
    explicit CTaskComplexCarEntry701(CVehicleEntity* vehicle);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 701; }
    void WriteSave() const override;
    static CTask* ReadSave();
};

// Type 703: goes to the door of the seat a target ped occupies and drags the target out.
class CTaskComplexCarEntry703 : public CTaskComplexCarEntry {
public:
    CTaskComplexCarEntry703(CPedEntity* target, int32_t jackTime);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 703; }
    void WriteSave() const override;
    static CTask* ReadSave();
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
};

// Type 722: walks to the driver's door and opens it.
class CTaskComplexCarEntry722 : public CTaskComplexCarEntry {
public:
    explicit CTaskComplexCarEntry722(CVehicleEntity* vehicle);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 722; }
    void WriteSave() const override;
    static CTask* ReadSave();
};

// Type 728: walks to a given door and opens it.
class CTaskComplexCarEntry728 : public CTaskComplexCarEntry {
public:
    CTaskComplexCarEntry728(CVehicleEntity* vehicle, int32_t doorPreference);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 728; }
    void WriteSave() const override;
    static CTask* ReadSave();
};

static_assert(sizeof(CTaskComplexCarEntry700) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexCarEntry703) <= CEntityPools::kTaskSlotSize);
