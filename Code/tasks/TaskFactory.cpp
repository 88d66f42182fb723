#include "Code/tasks/TaskFactory.h"

#include <cstdint>

#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarEntryVariantTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/CarStepTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/ClimbTasks.h"
#include "Code/tasks/CrossingTasks.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/PointRouteTask.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/tasks/WeaponReactionTasks.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kSavedHoldMs = 20000;
constexpr float kHoldBlend = 8.0f;

// A saved script task-list user is rebuilt only when its entry and its step places name places that exist: the save
// file is outside input.
CTask* ReadScriptListUser()
{
    const int32_t entry = CTaskSaveRecord::ReadI32();
    const int32_t step = CTaskSaveRecord::ReadI32();
    const int32_t nested = CTaskSaveRecord::ReadI32();
    if (entry < -1 || entry >= CScriptTaskListTable::kEntries || step < 0 || step >= CTaskComplexTaskList::kSteps ||
        nested < -1 || nested >= CTaskComplexTaskList::kSteps)
        return nullptr;
    auto* task = new CTaskComplexUseScriptTaskList(entry);
    if (task) {
        task->stepIndex = step;
        task->nestedStartStep = nested;
    }
    return task;
}

// A climb's entity is found again by its pool handle; a building cannot be, and the climb then lets go at once.
CTask* ReadClimb()
{
    CWorldEntity* entity = CTaskSaveRecord::ReadEntityRef(CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT);
    const CVec3 point = CTaskSaveRecord::ReadVec3();
    const float heading = CTaskSaveRecord::ReadF32();
    const uint8_t surface = CTaskSaveRecord::ReadU8();
    const uint8_t stage = CTaskSaveRecord::ReadU8();
    const bool forced = CTaskSaveRecord::ReadU8() != 0;
    if (stage < 1 || stage > 6)
        return nullptr;
    return new CTaskSimpleClimb(entity, point, surface, static_cast<int8_t>(stage), forced, heading);
}

} // namespace

// INTERIM: the task factory knows the types built so far; every other type id reads as none after the type id.
CTask* CTaskFactory::CreateFromSave()
{
    const int32_t type = CTaskSaveRecord::ReadI32();
    switch (type) {
    case 203:
        return new CTaskSimpleHoldStill(kSavedHoldMs, 0, 0, kHoldBlend);
    case 204:
        return new CTaskSimpleSetStayInPlace(CTaskSaveRecord::ReadU8());
    case 205:
        return new CTaskSimpleStandUp;
    case 206:
        return new CTaskComplexStandUp;
    case 208: {
        const int32_t anim = CTaskSaveRecord::ReadI32();
        const int32_t group = CTaskSaveRecord::ReadI32();
        return new CTaskComplexKnockedDown(anim, group, CTaskSaveRecord::ReadI32());
    }
    case 209: {
        const int32_t anim = CTaskSaveRecord::ReadI32();
        return new CTaskComplexLieDown(anim, CTaskSaveRecord::ReadI32());
    }
    case 254:
        return ReadClimb();
    case 219:
        return new CTaskSimpleTiredIdle(CTaskSaveRecord::ReadI32());
    case 224:
        return new CTaskComplexWaitForLights;
    case 225: {
        const int32_t duration = CTaskSaveRecord::ReadI32();
        return new CTaskComplexFaceAndWaitForLights(duration, CTaskSaveRecord::ReadF32());
    }
    case 227: {
        const int32_t duration = CTaskSaveRecord::ReadI32();
        return new CTaskComplexLookBeforeCrossing(duration, CTaskSaveRecord::ReadF32());
    }
    case 228:
        return new CTaskSimpleTurn180;
    case 239:
        return new CTaskSimpleShortPause;
    case 243: {
        CTaskSaveRecord::ReadI32();   // the ped handle, rebuilt from the ped that runs the task
        const int32_t squad = CTaskSaveRecord::ReadI32();
        const uint8_t leader = CTaskSaveRecord::ReadU8();
        return new CTaskComplexFollowGroupOrders(squad, leader);
    }
    case 263:
        return CTaskSimpleChoke::ReadSave();
    case 275:
        return ReadScriptListUser();
    case 276:
        return new CTaskSimpleSetNoTaunts(CTaskSaveRecord::ReadU8());
    case 311:
        return new CTaskSimpleDuckFromShots(CTaskSaveRecord::ReadU16());
    case 415: {
        const uint8_t mode = CTaskSaveRecord::ReadU8();
        const uint16_t duration = CTaskSaveRecord::ReadU16();
        const int16_t limit = CTaskSaveRecord::ReadI16();
        return new CTaskSimpleCrouch(mode, duration, limit);
    }
    case 700:
        return CTaskComplexCarEntry700::ReadSave();
    case 701:
        return CTaskComplexCarEntry701::ReadSave();
    case 702:
        return CTaskComplexCar702::ReadSave();
    case 703:
        return CTaskComplexCarEntry703::ReadSave();
    case 709:
        return CTaskSimpleDriveCar::ReadSave();
    case 710:
        return CTaskComplexDriveToPosition::ReadSave();
    case 711:
        return CTaskComplexDrive711::ReadSave();
    case 712:
        return CTaskComplexEnterCarAsPassengerTimed::ReadSave();
    case 713:
        return CTaskComplexEnterCarAsDriverTimed::ReadSave();
    case 715:
        return CTaskComplexEnterBoatAsDriver::ReadSave();
    case 717:
        return new CTaskComplexStealNearbyCar;
    case 718:
        return CTaskComplexJoinCarAsPassenger::ReadSave();
    case 720:
        return CTaskComplexShuffleSeats::ReadSave();
    case 721:
        return CTaskComplexDriveWaypoints::ReadSave();
    case 723:
        return CTaskSimpleCarDriveManoeuvre::ReadSave();
    case 724:
        return CTaskComplexDriveToEntity::ReadSave();
    case 725:
        return CTaskComplexDrive::ReadSave();
    case 722:
        return CTaskComplexCarEntry722::ReadSave();
    case 728:
        return CTaskComplexCarEntry728::ReadSave();
    case 800:
        return CTaskComplexGoToCarDoor::ReadSave();
    case 902: {
        const float heading = CTaskSaveRecord::ReadF32();
        const float rate = CTaskSaveRecord::ReadF32();
        const float tolerance = CTaskSaveRecord::ReadF32();
        return new CTaskSimpleAchvHeading(heading, rate, tolerance);
    }
    case 903: {
        const int32_t mode = CTaskSaveRecord::ReadI32();
        const CVec3 point = CTaskSaveRecord::ReadVec3();
        const float radius = CTaskSaveRecord::ReadF32();
        const float slowDown = CTaskSaveRecord::ReadF32();
        return new CTaskComplexReachPointAndWait(mode, point, false, false, radius, slowDown);
    }
    case 904: {
        const int32_t mode = CTaskSaveRecord::ReadI32();
        const CVec3 point = CTaskSaveRecord::ReadVec3();
        const float heading = CTaskSaveRecord::ReadF32();
        return new CTaskComplexReachPointAndTurn(mode, point, heading, 0.5f, 0.5f, 0.2f);
    }
    case 905:
        return CTaskComplexPointRoute::ReadSave();
    case 907:
        return CTaskComplexSeekEntity::ReadSave();
    case 917: {
        CPedEntity* other = CEntityPools::PedFromHandle(CTaskSaveRecord::ReadI32());
        const int32_t mode = CTaskSaveRecord::ReadI32();
        return new CTaskComplexAvoidOthPed(other, CTaskSaveRecord::ReadVec3(), mode);
    }
    case 920: {
        CWorldEntity* entity = CTaskSaveRecord::ReadEntityRef(CTaskSaveRecord::KINDS_VEHICLE_PED);
        CTaskSaveRecord::ReadU8();   // the entity-mode byte; the constructor chosen sets the mode
        const CVec3 point = CTaskSaveRecord::ReadVec3();
        if (entity)
            return new CTaskComplexFaceTarget(entity, 0.5f, 0.2f);
        return new CTaskComplexFaceTarget(point, 0.5f, 0.2f);
    }
    case 1000:
        return CTaskComplexAttackPed::ReadSave();
    case 1003:
        return CTaskComplexAttackVehicle::ReadSave();
    case 1020:
        return CTaskSimpleAimAndFire::ReadSave();
    case 1022:
        return CTaskSimpleShootFromVehicle::ReadSave();
    case 1306:
        return new CTaskSimpleSetCrouch(CTaskSaveRecord::ReadI32());
    default:
        return nullptr;
    }
}
