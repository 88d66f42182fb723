#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/Core/WorldEntity.h"
#include "Code/tasks/Task.h"

class CCarPedPlacement;
class CVehicleEntity;
struct CWaypointList;
struct CAnimBlendAssociation;

// Type 709: the ped's side of sitting in a vehicle, driver or passenger, for as long as it stays there. It does not
// steer: it shuts a door left open, reacts to an overturned vehicle, reports a stolen police car, lets a random
// passenger take over a driverless car, looks around, smokes now and then and nods to the radio.
class CTaskSimpleDriveCar : public CTaskSimple {
public:
    enum : uint8_t {
        kNodding = 0x01,
        kArmOnWindow = 0x02,
        kFollowPedVehicle = 0x04,
        kTakeOverPlacement = 0x08,
        kPassengerAnimDone = 0x10,
        kClosingDoor = 0x20,
    };
    static constexpr int32_t kCloseDoorAnim = 386;
    static constexpr uint32_t kTakeOverMs = 4000;
    static constexpr uint32_t kPoliceReportMs = 2000;
    static constexpr uint32_t kOverturnedMs = 2000;

    CVehicleEntity* vehicle = nullptr;              // tracked
    CAnimBlendAssociation* closeDoorAnim = nullptr;
    CCarPedPlacement* placement = nullptr;          // owned
    CTaskTimer takeOverTimer;
    int32_t beatStart = -1;
    int32_t beatPeriod = 0;
    float beatPhase = 0.0f;
    int32_t beatParity = 0;
    uint32_t bobStart = 0;
    int32_t bobStyle = 0;
    float bobValue = 0.0f;
    float bobAmplitude = 0.0f;
    float bobBlend = 0.0f;
    uint32_t armStart = 0;
    uint32_t overturnedTime = 0;
    CTaskTimer policeReportTimer;
    uint8_t driveTaskFlags = 0;

    CTaskSimpleDriveCar(CVehicleEntity* vehicle, const CCarPedPlacement* placement, bool followPedVehicle);
    ~CTaskSimpleDriveCar() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 709; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    static CTask* ReadSave();
    bool Perform(CPedEntity* ped) override;
    bool AlignPed(CPedEntity* ped) override;

    bool HasFlag(uint8_t bit) const { return (driveTaskFlags & bit) != 0; }
    void SetFlag(uint8_t bit, bool on)
    {
        driveTaskFlags = static_cast<uint8_t>(on ? (driveTaskFlags | bit) : (driveTaskFlags & ~bit));
    }
    void SetVehicle(CVehicleEntity* v);
    void LookAround(CPedEntity* ped);
    void VibeToRadio(CPedEntity* ped, bool allowed);
    // Copies a beat from another occupant's drive task, or starts one at 60 to 119 beats a minute.
    void FindBeat(CPedEntity* ped);

    // Tests replace these: the radio layer's state handed to the seat anims, and whether the camera is near enough
    // (squared distance below 64) for the nod and the tapping arm to turn bones.
    static int32_t (*ms_radioState)();
    static bool (*ms_nearCamera)(const CPedEntity* ped);

private:
    bool CloseDriverDoor(CPedEntity* ped);
    void RunNod(CPedEntity* ped, bool allowed);
    void RunArmPose(CPedEntity* ped, bool allowed);
};

// The finish callback of the seated door-closing anim; data is the drive task.
void CDriveCarCloseDoorFinished(CAnimBlendAssociation* anim, void* task);

// Type 723: a 709 that hands the vehicle one manoeuvre and ends when the vehicle has done it.
class CTaskSimpleCarDriveManoeuvre : public CTaskSimpleDriveCar {
public:
    int32_t manoeuvre;
    int32_t manoeuvreTime;   // ms

    CTaskSimpleCarDriveManoeuvre(CVehicleEntity* vehicle, int32_t manoeuvre, int32_t manoeuvreTime);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 723; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    static CTask* ReadSave();
    bool Perform(CPedEntity* ped) override;
};

// Type 725 and the base of the complex drive tasks: gets the ped into a vehicle, hands the vehicle the member's
// driving orders and runs a 709 under them; the orders it replaced go back into the vehicle when it is deleted.
class CTaskComplexDrive : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked; null: the one the ped sits in, or one found
    float speed;
    int32_t fallbackModel;
    int32_t driveStyle;
    uint8_t asDriver;
    uint8_t savedStyle = 0;
    uint8_t savedMission = 0;
    uint8_t savedCruiseSpeed = 0;
    uint8_t saved = 0;

    CTaskComplexDrive(CVehicleEntity* vehicle, int32_t fallbackModel, int32_t driveStyle, float speed,
                      bool asDriver = true);
    // Speed 0, no fallback model, style 0.
    CTaskComplexDrive(CVehicleEntity* vehicle, bool asDriver);
    ~CTaskComplexDrive() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 725; }
    void WriteSave() const override;
    static CTask* ReadSave();
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // The member's orders to the vehicle; every member first stores the vehicle's style, mission and cruise speed.
    virtual void SetUpVehicle(CPedEntity* ped);
    // The step when no vehicle can be had; null ends the task.
    virtual CTask* MakeNoVehicleChild(CPedEntity* ped);
    // Every frame with a 709 child: the child to keep, or null to end.
    virtual CTask* SuperviseDriving(CPedEntity* ped);

    // Replaces the tracked vehicle; the previous reference is released first.
    void SetVehicle(CVehicleEntity* v);

protected:
    void SaveVehicleOrders();
    // Adopts the ped's vehicle, gives it its orders and builds the 709.
    CTask* DriveVehicleOfPed(CPedEntity* ped);
};

// Type 711: cruise the roads at the task's speed and style.
class CTaskComplexDrive711 : public CTaskComplexDrive {
public:
    CTaskComplexDrive711(CVehicleEntity* vehicle, int32_t driveStyle, float speed, bool asDriver = true);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 711; }
    void WriteSave() const override;
    static CTask* ReadSave();
    void SetUpVehicle(CPedEntity* ped) override;
    CTask* MakeNoVehicleChild(CPedEntity* ped) override;
};

// Type 724 (and the framework's 726 and 729): a given mission with a target entity, speed and style.
class CTaskComplexDriveToEntity : public CTaskComplexDrive {
public:
    CWorldEntity* targetEntity = nullptr;   // tracked
    int32_t mission;

    CTaskComplexDriveToEntity(CVehicleEntity* vehicle, CWorldEntity* targetEntity, int32_t mission,
                              int32_t driveStyle, float speed, bool asDriver = true);
    ~CTaskComplexDriveToEntity() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 724; }
    void WriteSave() const override;
    static CTask* ReadSave();
    void SetUpVehicle(CPedEntity* ped) override;
    CTask* MakeNoVehicleChild(CPedEntity*) override { return nullptr; }
};

// Type 710: drive to a point by the mission family of the destination kind (0..3) and stop within a radius.
class CTaskComplexDriveToPosition : public CTaskComplexDrive {
public:
    CVec3 targetPoint;
    int32_t destinationKind;
    float arrivalRadius;
    uint8_t arrived = 0;

    CTaskComplexDriveToPosition(CVehicleEntity* vehicle, const CVec3& point, int32_t destinationKind,
                                int32_t fallbackModel, int32_t driveStyle, float speed, float arrivalRadius,
                                bool asDriver = true);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 710; }
    void WriteSave() const override;
    static CTask* ReadSave();
    void SetUpVehicle(CPedEntity* ped) override;
    CTask* MakeNoVehicleChild(CPedEntity* ped) override;
    CTask* SuperviseDriving(CPedEntity* ped) override;

private:
    CTask* Arrive();
};

// Type 721: drives a route of up to eight points, one 710 step per point.
class CTaskComplexDriveWaypoints : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    CWaypointList* waypoints = nullptr;  // owned, from its pool
    float speed;
    int32_t destinationKind;
    int32_t fallbackModel;
    float arrivalRadius;
    int32_t driveStyle;
    int32_t current = 0;

    // The route is copied into a list of the pool; a full pool leaves none and the task ends at once.
    CTaskComplexDriveWaypoints(CVehicleEntity* vehicle, const CWaypointList& route, int32_t destinationKind,
                               int32_t fallbackModel, int32_t driveStyle, float speed, float arrivalRadius);
    ~CTaskComplexDriveWaypoints() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 721; }
    void WriteSave() const override;
    static CTask* ReadSave();
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }

private:
    CTask* StepToCurrent() const;
};

// Type 717: takes a usable vehicle near the ped and enters it as its driver.
class CTaskComplexStealNearbyCar : public CTaskComplex {
public:
    CTask* Duplicate() const override { return new CTaskComplexStealNearbyCar; }
    int32_t GetTypeId() const override { return 717; }
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
    // The vehicle the ped would take: the scanner's nearest when it may be taken, else the nearest that may.
    static CVehicleEntity* FindVehicle(CPedEntity* ped);
};

static_assert(sizeof(CTaskSimpleDriveCar) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleCarDriveManoeuvre) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexDrive711) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexDriveToEntity) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexDriveToPosition) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexDriveWaypoints) <= CEntityPools::kTaskSlotSize);
