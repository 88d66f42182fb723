#include <algorithm>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PolicePed.h"
#include "Code/peds/RescuePed.h"
#include "Code/peds/StreetPed.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/script/ScriptArithmetic.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"

using namespace script_arith;

namespace {

// The driving mission of a vehicle, unless it is 57 or 58.
void SetDriveMission(CVehicleEntity* vehicle, int32_t mission)
{
    const int8_t now = vehicle->driveState.driveMission;
    if (now != 57 && now != 58)
        vehicle->driveState.driveMission = static_cast<int8_t>(mission);
}

// A model operand: -k names entry k of the script's model name table.
int32_t ScriptModel(int32_t model)
{
    if (model >= 0)
        return model;
    const int64_t entry = -static_cast<int64_t>(model);
    return entry < CScriptEngine::kModelNameCount ? CScriptEngine::modelNames[entry].modelId : -1;
}

// The police kind of a police model 280..287; any other value is the kind itself.
int32_t PoliceKind(int32_t model)
{
    switch (model) {
    case 283: return 7;
    case 285: return 2;
    case 286: return 4;
    case 287: return 5;
    default: return model >= 280 && model <= 287 ? 0 : model;
    }
}

} // namespace

int8_t CScriptThread::HandleOpcodeBlock01(int32_t op)
{
    switch (op) {
    case 154:
        CreatePedCommand();
        return 0;
    case 155: {
        ReadParameters(1);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped)
            return 0;
        if (isMission)
            CMissionCleanupList::Remove(ped, 2);
        CScriptEngine::DeletePed(ped);
        return 0;
    }
    case 160: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped) {
            // A stale handle leaves the result variables as they are.
            for (int32_t i = 0; i < 3; ++i)
                GetVariablePointer();
            return 0;
        }
        const CWorldEntity* at = ped->IsInVehicle() && ped->vehicle ? static_cast<const CWorldEntity*>(ped->vehicle)
                                                                     : ped;
        const CVec3 p = at->GetPosition();
        ScriptParams[0].f = p.x;
        ScriptParams[1].f = p.y;
        ScriptParams[2].f = p.z;
        WriteParameters(3);
        return 0;
    }
    case 161: {
        ReadParameters(4);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        CScriptEngine::MoveEntityTo(this, ped, true, true, ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        return 0;
    }
    case 166: {
        ReadParameters(1);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        if (isMission)
            CMissionCleanupList::Remove(vehicle, 1);
        CWorldGrid::RemoveEntity(vehicle);
        CWorldGrid::ForgetEntity(vehicle);
        delete vehicle;
        return 0;
    }
    case 169:
        ReadParameters(1);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            SetDriveMission(vehicle, 0);
        return 0;
    case 170: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle) {
            for (int32_t i = 0; i < 3; ++i)
                GetVariablePointer();
            return 0;
        }
        const CVec3 p = vehicle->GetPosition();
        ScriptParams[0].f = p.x;
        ScriptParams[1].f = p.y;
        ScriptParams[2].f = p.z;
        WriteParameters(3);
        return 0;
    }
    case 173: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        float speed = ScriptParams[1].f;
        if (vehicle->handling)
            speed = std::min(speed, vehicle->handling->transmission.topSpeed * 60.0f);
        // The byte holds 0..255; speeds beyond it saturate.
        vehicle->driveState.cruiseSpeed = static_cast<uint8_t>(std::clamp(Truncate(speed), 0, 255));
        return 0;
    }
    case 174:
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->driveState.driveStyle = static_cast<uint8_t>(ScriptParams[1].i);
        return 0;
    case 191:
        ScriptParams[0].i = CTimeOfDay::hours;
        ScriptParams[1].i = CTimeOfDay::minutes;
        WriteParameters(2);
        return 0;
    case 192:
        ReadParameters(2);
        CTimeOfDay::SetTime(ScriptParams[0].i, ScriptParams[1].i, CTimeOfDay::weekday);
        return 0;
    case 193:
        ReadParameters(2);
        ScriptParams[0].i = CTimeOfDay::MinutesUntil(ScriptParams[0].i, ScriptParams[1].i);
        WriteParameters(1);
        return 0;
    case 194: {
        ReadParameters(4);
        CVec3 centre(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f);
        if (centre.z <= -100.0f)
            centre.z = CWorldGrid::GroundHeightAt(centre.x, centre.y);
        UpdateCompareFlag(CGameCamera::SphereInView(centre, ScriptParams[3].f));
        return 0;
    }
    case 195:
    case 196:
        return 0;
    // INTERIM: the vehicle creation, placing, area and driving commands (163-165, 167, 168, 171, 175-177)
    // and the messages (186-188, 190); they have no case yet.
    default:
        return ArithmeticBlock01(op);
    }
}

// Assignment, arithmetic, time-step rates, conversions, absolute values and random numbers of opcodes 100..153.
int8_t CScriptThread::ArithmeticBlock01(int32_t op)
{
    if (op >= 100 && op <= 147) {
        void* var = GetVariablePointer();
        ReadParameters(1);
        const int32_t v = ScriptParams[0].i;
        const float f = ScriptParams[0].f;
        const bool isFloat = op % 2 == 1;
        const float step = CFrameClock::timeStep;
        if (op <= 103) {
            if (isFloat)
                StoreFloat(var, LoadFloat(var) - f);
            else
                StoreInt(var, Sub(LoadInt(var), v));
        } else if (op <= 111) {
            if (isFloat)
                StoreFloat(var, LoadFloat(var) * f);
            else
                StoreInt(var, Mul(LoadInt(var), v));
        } else if (op <= 119) {
            if (isFloat)
                StoreFloat(var, LoadFloat(var) / f);
            else if (op != 114 || v != 0)
                StoreInt(var, Div(LoadInt(var), v));
        } else if (op <= 125) {
            StoreFloat(var, LoadFloat(var) + f * step);
        } else if (op <= 131) {
            StoreFloat(var, LoadFloat(var) - f * step);
        } else if (op <= 139) {
            StoreInt(var, v);
        } else if (op % 2 == 0) {
            StoreInt(var, Truncate(f));
        } else {
            StoreFloat(var, static_cast<float>(v));
        }
        return 0;
    }
    if (op >= 148 && op <= 153) {
        void* var = GetVariablePointer();
        if (op <= 149) {
            StoreInt(var, Abs(LoadInt(var)));
        } else if (op <= 151) {
            StoreFloat(var, std::fabs(LoadFloat(var)));
        } else if (op == 152) {
            for (int32_t i = 0; i < 3; ++i)
                GameRandom();
            StoreFloat(var, static_cast<float>(GameRandom()) / 65536.0f);
        } else {
            StoreInt(var, GameRandom());
        }
        return 0;
    }
    return -1;
}

// Opcode 154: a ped of a type and model made at a point, held still, owned by the script.
void CScriptThread::CreatePedCommand()
{
    ReadParameters(5);
    const int32_t type = ScriptParams[0].i;
    const int32_t model = ScriptModel(ScriptParams[1].i);
    const float x = ScriptParams[2].f, y = ScriptParams[3].f;
    float z = ScriptParams[4].f;
    CPedEntity* ped;
    if (type == 6)
        ped = new CPolicePed(PoliceKind(model));
    else if (type == 18 || type == 19)
        ped = new CRescuePed(type, model);
    else
        ped = new CStreetPed(type, model);
    if (!ped) {
        // A full ped pool: nothing is made and the result names no ped.
        ScriptParams[0].i = -1;
        WriteParameters(1);
        return;
    }
    if (ped->mind)
        ped->mind->taskManager.AssignPrimary(new CTaskSimpleHoldStill(999999, 1, 0, 8.0f), 4);
    ped->SetCreatorKind(2);
    ped->SetPedFlag(31, false);
    if (z <= -100.0f)
        z = CWorldGrid::GroundHeightAt(x, y);
    const CVec3 at(x, y, z + 1.0f);
    if (ped->m_matrix) {
        ped->m_matrix->MakeRotationZ(0.0f);
        ped->m_matrix->position = at;
    } else {
        ped->m_placement.heading = 0.0f;
        ped->m_placement.position = at;
    }
    CScriptEngine::RemoveBlockersAt(at, ped);
    if (isMission)
        ped->m_flags |= ENTITY_FLAG_AT_REST_HARD;
    CWorldGrid::AddEntity(ped);
    ++CPedSpawner::scriptCount;
    const int32_t handle = CEntityPools::PedHandle(ped);
    ScriptParams[0].i = handle;
    WriteParameters(1);
    if (isMission)
        CMissionCleanupList::Add(handle, 2);
}
