#pragma once
#include <cstdint>

#include "Code/paths/DriveTasks.h"
#include "Code/tasks/LeapTasks.h"
#include "Code/tasks/ScriptBrainTasks.h"
#include "Code/tasks/Task.h"

class CVehicleEntity;
class CWorldEntity;

// Small tasks that their creators build in place: trivial leaves (waiting, speaking, finishing at once) and existing
// task classes given fixed arguments and an id of their own. Timers are never copied.

// Type 201: parks the ped's chain; only an immediate abort stops it.
class CTaskSimpleWaitForever : public CTaskSimple {
public:
    CTask* Duplicate() const override { return new CTaskSimpleWaitForever; }
    int32_t GetTypeId() const override { return 201; }
    bool RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*) override
    {
        return urgency == ABORT_URGENCY_IMMEDIATE;
    }
    bool Perform(CPedEntity*) override { return false; }
};

// Type 202: waits the duration from its first step.
class CTaskSimpleTimedWait : public CTaskSimple {
public:
    CTaskTimer timer;
    int32_t duration;   // ms

    explicit CTaskSimpleTimedWait(int32_t durationMs) : duration(durationMs) {}
    CTask* Duplicate() const override { return new CTaskSimpleTimedWait(duration); }
    int32_t GetTypeId() const override { return 202; }
    // Runs the timer out now: the next step ends the wait.
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override;
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
};

// Type 301, in the ped's secondary speech slot: says the line every step for the duration.
class CTaskSimpleSpeakLine : public CTaskSimple {
public:
    int32_t speechId;
    int32_t duration;   // ms
    CTaskTimer timer;

    CTaskSimpleSpeakLine(int32_t speech, int32_t durationMs) : speechId(speech), duration(durationMs) {}
    CTask* Duplicate() const override { return new CTaskSimpleSpeakLine(speechId, duration); }
    int32_t GetTypeId() const override { return 301; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
};

// Type 1801: given to a brain script's ped when the script ends; finishes on its first step.
class CTaskSimpleFinishNow : public CTaskSimple {
public:
    CTask* Duplicate() const override { return new CTaskSimpleFinishNow; }
    int32_t GetTypeId() const override { return 1801; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
};

// Type 719: drives the vehicle (no driving style, no flags) for the duration, then finishes.
class CTaskSimpleCar719 : public CTaskSimpleDriveCar {
public:
    int32_t duration;   // ms
    CTaskTimer timer;

    CTaskSimpleCar719(CVehicleEntity* car, int32_t durationMs) : CTaskSimpleDriveCar(car, nullptr, 0), duration(durationMs)
    {
    }
    CTask* Duplicate() const override { return new CTaskSimpleCar719(vehicle, duration); }
    int32_t GetTypeId() const override { return 719; }
    // Vehicle handle (-1 none), duration.
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
};

// Type 267, the script's leap: a leap in mode 1 (forced), saved as its type id alone.
class CTaskComplexScriptLeap : public CTaskComplexLeap {
public:
    CTaskComplexScriptLeap() : CTaskComplexLeap(1) {}
    CTask* Duplicate() const override { return new CTaskComplexScriptLeap; }
    int32_t GetTypeId() const override { return 267; }
    void WriteSave() const override { CTask::WriteSave(); }
};

// Types 261 and 262: the nearest-script-attractor task in modes 6 and 7.
class CTaskComplexBasic261 : public CTaskComplexUseNearestScriptAttractor {
public:
    CTaskComplexBasic261() { mode = 6; }
    CTask* Duplicate() const override { return new CTaskComplexBasic261; }
    int32_t GetTypeId() const override { return 261; }
};

class CTaskComplexBasic262 : public CTaskComplexUseNearestScriptAttractor {
public:
    CTaskComplexBasic262() { mode = 7; }
    CTask* Duplicate() const override { return new CTaskComplexBasic262; }
    int32_t GetTypeId() const override { return 262; }
};

// Type 726: drives the vehicle with no target (mission 1, style 2, speed 40).
class CTaskComplexCar726 : public CTaskComplexDriveToEntity {
public:
    explicit CTaskComplexCar726(CVehicleEntity* car) : CTaskComplexDriveToEntity(car, nullptr, 1, 2, 40.0f) {}
    CTask* Duplicate() const override { return new CTaskComplexCar726(vehicle); }
    int32_t GetTypeId() const override { return 726; }
    // Vehicle handle (-1 none).
    void WriteSave() const override;
};

// Type 729: drives the vehicle to the target entity (mission 54, style 3, speed 40).
class CTaskComplexCar729 : public CTaskComplexDriveToEntity {
public:
    CTaskComplexCar729(CVehicleEntity* car, CWorldEntity* targetEntity)
        : CTaskComplexDriveToEntity(car, targetEntity, 54, 3, 40.0f)
    {
    }
    CTask* Duplicate() const override { return new CTaskComplexCar729(vehicle, targetEntity); }
    int32_t GetTypeId() const override { return 729; }
    // Vehicle handle (-1 none), target entity (kind, handle).
    void WriteSave() const override;
};

static_assert(sizeof(CTaskSimpleWaitForever) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleTimedWait) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleSpeakLine) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleFinishNow) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleCar719) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexScriptLeap) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexBasic261) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexBasic262) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexCar726) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexCar729) <= CEntityPools::kTaskSlotSize);
