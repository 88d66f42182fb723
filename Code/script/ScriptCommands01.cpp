/*
 * Runs the script opcodes 100..196: ped, vehicle, area, message and clock commands in the switch,
 * arithmetic and random numbers up to 153 in ArithmeticBlock01, which returns -1 for what neither
 * claims. Entity commands turn a pool handle from ScriptParams into a pointer and then act through
 * the engine, traffic or grid code. Area tests of peds and vehicles share one routine that takes
 * the handle lookup as a function. Ped creation runs from CreatePedCommand through PlaceCreatedPed
 * to AddCreatedPed.
 */
#include <algorithm>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/SaveGame.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/paths/TrafficControl.h"
#include "Code/streaming/ResourceStreamer.h"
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

// Where an area test looks: the ped's vehicle while it sits in one, else the ped.
const CWorldEntity* AreaEntity(const CPedEntity* ped)
{
    if (ped->IsInVehicle() && ped->vehicle)
        return ped->vehicle;
    return ped;
}

// The marker of an area command: one per thread and command site.
uint64_t AreaMarkerOwner(const CScriptThread* thread)
{
    // Must be called after the operands are read: ip then stands at the same spot each time the
    // thread repeats the command, which keeps the sum the same.
    return reinterpret_cast<uint64_t>(thread) + reinterpret_cast<uint64_t>(thread->ip);
}

// Opcodes 163, 164, 176 and 177: operands entity, the corners (2-D or 3-D) and the marker switch. The condition is
// false for a handle that names nothing.
void AreaCommand(CScriptThread* thread, const CWorldEntity* (*resolve)(int32_t handle), bool box)
{
    // The box form has corners at 1..3 and 4..6 and the marker switch at 7; the flat form has them
    // at 1..2 and 3..4 and the switch at 5.
    thread->ReadParameters(box ? 8 : 6);
    const CWorldEntity* entity = resolve(ScriptParams[0].i);
    bool inside = false;
    // A flat area has no height of its own and passes -100 to the marker. A box passes its middle:
    // z 10 and 14 give 12.
    float z = -100.0f;
    int32_t marker;
    const float x1 = ScriptParams[1].f, y1 = ScriptParams[2].f;
    float x2, y2;
    if (box) {
        const float z1 = ScriptParams[3].f, z2 = ScriptParams[6].f;
        x2 = ScriptParams[4].f;
        y2 = ScriptParams[5].f;
        marker = ScriptParams[7].i;
        z = (z1 + z2) * 0.5f;
        inside = entity && entity->IsInBox3D(CVec3(x1, y1, z1), CVec3(x2, y2, z2));
    } else {
        x2 = ScriptParams[3].f;
        y2 = ScriptParams[4].f;
        marker = ScriptParams[5].i;
        inside = entity && entity->IsInRect2D(x1, y1, x2, y2);
    }
    thread->UpdateCompareFlag(inside);
    // The marker does not depend on the outcome of the test, but a handle that names nothing draws
    // none.
    if (entity && marker != 0)
        CScriptEngine::DrawAreaMarker(AreaMarkerOwner(thread), x1, y1, x2, y2, z);
}

// The lookup AreaCommand uses for peds; since it can give the vehicle, a seated ped is tested by
// the position of what it sits in.
const CWorldEntity* PedAreaEntity(int32_t handle)
{
    const CPedEntity* ped = CEntityPools::PedFromHandle(handle);
    return ped ? AreaEntity(ped) : nullptr;
}

// Wraps the pool lookup in the signature AreaCommand expects, with the vehicle returned as its
// base class.
const CWorldEntity* VehicleAreaEntity(int32_t handle)
{
    return CEntityPools::VehicleFromHandle(handle);
}

// Opcode 165: a vehicle of a model made at a point through the traffic code, which lists a mission's vehicle for
// the cleanup.
void CreateVehicleCommand(CScriptThread* thread)
{
    thread->ReadParameters(4);
    const int32_t model = CScriptEngine::ModelOperand(ScriptParams[0].i);
    CVehicleEntity* vehicle = nullptr;
    if (model >= 0) {
        // A mission that has just named itself may not have its vehicle streamed in yet.
        if (!CResourceStreamer::IsModelLoaded(model) && CGameFlow::lastAutoSaveReason == 5) {
            // The request only queues the model; the load call after it makes it available before
            // the vehicle is created.
            CResourceStreamer::RequestResource(model, 0x08);
            CResourceStreamer::LoadRequestedNow(false);
        }
        vehicle = CTrafficControl::CreateVehicleAt(model, thread->isMission, ScriptParams[1].f, ScriptParams[2].f,
                                                   ScriptParams[3].f);
    }
    // A full vehicle pool (or a model the name table does not give): nothing is made and the result names no
    // vehicle.
    ScriptParams[0].i = vehicle ? CEntityPools::VehicleHandle(vehicle) : -1;
    thread->WriteParameters(1);
}

bool ThreadNamed(const CScriptThread* thread, const char* name)
{
    // The length bound keeps the compare inside the name field even when the name fills it without
    // a terminator.
    return std::strncmp(thread->name, name, sizeof(thread->name)) == 0;
}

// A mission failure message starts the save flow's failure countdown while a checkpoint save is on offer.
void StartFailureCountdown()
{
    // Only state 0 is moved on, so a repeated failure message does not disturb a save flow already
    // under way.
    if (CSaveGame::saveFlowState == 0 && CSaveGame::offerCheckpointSave)
        CSaveGame::saveFlowState = 2;
}

// Texts beginning "~z~" are shown only with subtitles on.
bool IsHiddenSubtitle(const uint16_t* text)
{
    // The tests run left to right and stop at the first mismatch, so a text shorter than three
    // characters is not read past its terminator.
    return CFrontEndOptions::subtitles == 0 && text[0] == '~' && text[1] == 'z' && text[2] == '~';
}

// Opcodes 186-188: operands label, time and style (186) or flag (187, 188).
void MessageCommand(CScriptThread* thread, int32_t op)
{
    // Eight characters plus one byte that stays 0, so the strcmp calls below find an end even for
    // a full label.
    char label[9] = {};
    thread->ReadTextLabel(label, 8);
    thread->ReadParameters(2);
    const int32_t time = ScriptParams[0].i;
    const int32_t value = ScriptParams[1].i;
    const uint16_t* text = CTextTable::Lookup(label);
    if (op == 186) {
        if (std::strcmp(label, "M_FAIL") == 0 && !ThreadNamed(thread, "desert5"))
            StartFailureCountdown();
        // Sets the state directly, without the two conditions StartFailureCountdown checks.
        if (ThreadNamed(thread, "mtbiker") && std::strcmp(label, "RACES_8") == 0)
            CSaveGame::saveFlowState = 2;
        // Script styles count from 1 and the message styles from 0: style 3 is passed as 2.
        CScreenMessages::ShowBigMessage(text, time, Sub(value, 1));
        return;
    }
    // These label checks come before the subtitle test, so their effects happen even when the text
    // itself is not shown.
    if (op == 187) {
        if (std::strcmp(label, "DES9_42") == 0 && !ThreadNamed(thread, "desert5"))
            StartFailureCountdown();
        if (std::strcmp(label, "WUZ1_DA") == 0 || std::strcmp(label, "GAR2_10") == 0)
            CControlPad::ForPlayer(0)->steeringHelpPending = 1;
    }
    if (IsHiddenSubtitle(text))
        return;
    // A printHistory of 0 holds for one brief only, as it is set back to 1 after the brief is
    // shown. A hidden subtitle returns earlier and leaves the 0 for the next one.
    const bool remember = CScriptEngine::printHistory != 0;
    if (op == 187)
        CScreenMessages::QueueBrief(label, text, time, value, remember);
    else
        CScreenMessages::ShowBriefNow(label, text, time, value, remember);
    CScriptEngine::printHistory = 1;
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
        // The cleanup list has to drop the ped before it is deleted, or it would go on naming a
        // ped that is gone.
        if (isMission)
            CMissionCleanupList::Remove(ped, 2);
        CScriptEngine::DeletePed(ped);
        return 0;
    }
    case 160: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped) {
            // The three result variables still follow in the script and must be passed over, or
            // the next command would be read from the wrong place.
            SkipResultVariables(3);
            return 0;
        }
        // A ped in a vehicle reports the vehicle's position, the same choice AreaEntity makes for
        // the area tests.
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
    case 163:
    case 164:
        AreaCommand(this, PedAreaEntity, op == 164);
        return 0;
    case 165:
        CreateVehicleCommand(this);
        return 0;
    case 166: {
        ReadParameters(1);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        if (isMission)
            CMissionCleanupList::Remove(vehicle, 1);
        // All references go first, from the cleanup list, the grid and whatever ForgetEntity
        // clears, and the delete comes last.
        CWorldGrid::RemoveEntity(vehicle);
        CWorldGrid::ForgetEntity(vehicle);
        delete vehicle;
        return 0;
    }
    case 167: {
        ReadParameters(4);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        // The route has to be set up before the driving mission, because its result picks between
        // missions 9 and 8.
        const bool direct =
            CScriptEngine::RouteVehicleTo(vehicle, ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        CScriptEngine::SetDriveMission(vehicle, direct ? 9 : 8);
        vehicle->SetStatus(3);
        CScriptEngine::DrivingOrderTail(vehicle);
        return 0;
    }
    case 168:
        ReadParameters(1);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i)) {
            // Unlike opcode 167 there is no target point here, so the vehicle is tied to the road
            // network before mission 1 starts.
            CTrafficControl::LinkVehicleToRoads(vehicle);
            CScriptEngine::SetDriveMission(vehicle, 1);
            CScriptEngine::DrivingOrderTail(vehicle);
        }
        return 0;
    case 169:
        ReadParameters(1);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            CScriptEngine::SetDriveMission(vehicle, 0);
        return 0;
    case 170: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle) {
            SkipResultVariables(3);
            return 0;
        }
        const CVec3 p = vehicle->GetPosition();
        ScriptParams[0].f = p.x;
        ScriptParams[1].f = p.y;
        ScriptParams[2].f = p.z;
        WriteParameters(3);
        return 0;
    }
    case 171:
        ReadParameters(4);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            CTrafficControl::TeleportVehicle(vehicle, 0, true, ScriptParams[1].f, ScriptParams[2].f,
                                             ScriptParams[3].f);
        return 0;
    case 173: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        float speed = ScriptParams[1].f;
        // The script's speed is capped by the vehicle's own top speed, which is scaled by 60 to
        // the script's unit: with a topSpeed of 2.0 a request for 150 becomes 120. A vehicle
        // without handling data keeps the request, and the clamp below turns negative speeds into
        // 0.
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
    case 175:
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i)) {
            CScriptEngine::SetDriveMission(vehicle, ScriptParams[1].i);
            CScriptEngine::DrivingOrderStatus(vehicle);
        }
        return 0;
    case 176:
    case 177:
        AreaCommand(this, VehicleAreaEntity, op == 177);
        return 0;
    case 186:
    case 187:
    case 188:
        MessageCommand(this, op);
        return 0;
    case 190:
        CScreenMessages::Clear(false);
        return 0;
    case 191:
        // This command has no operands, only two results, so nothing is read before ScriptParams
        // is filled.
        ScriptParams[0].i = CTimeOfDay::hours;
        ScriptParams[1].i = CTimeOfDay::minutes;
        WriteParameters(2);
        return 0;
    case 192:
        ReadParameters(2);
        // The current weekday is passed back in, so setting the clock does not change the day.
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
        // As in the creation commands, a height of -100 or less is replaced by the ground height
        // at that point.
        if (centre.z <= -100.0f)
            centre.z = CWorldGrid::GroundHeightAt(centre.x, centre.y);
        UpdateCompareFlag(CGameCamera::SphereInView(centre, ScriptParams[3].f));
        return 0;
    }
    // Accepted without any effect: returning 0 keeps them from ending as unknown opcodes.
    case 195:
    case 196:
        return 0;
    default:
        return ArithmeticBlock01(op);
    }
}

// Assignment, arithmetic, time-step rates, conversions, absolute values and random numbers of opcodes 100..153.
int8_t CScriptThread::ArithmeticBlock01(int32_t op)
{
    // The range splits by upper bound: subtract to 103, multiply to 111, divide to 119, timed add
    // to 125, timed subtract to 131, assign to 139, convert to 147. The order of the tests
    // matters, as each relies on the earlier ones having failed.
    if (op >= 100 && op <= 147) {
        void* var = GetVariablePointer();
        ReadParameters(1);
        const int32_t v = ScriptParams[0].i;
        const float f = ScriptParams[0].f;
        // Parity means the operand type only up to 119. From 120 to 139 it is ignored, and from
        // 140 it picks the direction of the conversion.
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
            // Opcode 114 leaves the variable unchanged when the divisor is 0; the other integer
            // divides hand a 0 on to Div.
            if (isFloat)
                StoreFloat(var, LoadFloat(var) / f);
            else if (op != 114 || v != 0)
                StoreInt(var, Div(LoadInt(var), v));
        } else if (op <= 125) {
            // The operand is a rate per unit of time step: 2.0 at a step of 1.5 adds 3.0, so the
            // change follows the frame's length.
            StoreFloat(var, LoadFloat(var) + f * step);
        } else if (op <= 131) {
            StoreFloat(var, LoadFloat(var) - f * step);
        } else if (op <= 139) {
            StoreInt(var, v);
        } else if (op % 2 == 0) {
            // Even opcodes store a float operand as an integer, 2.9 as 2; the odd ones below turn
            // an integer into a float, 7 into 7.0.
            StoreInt(var, Truncate(f));
        } else {
            StoreFloat(var, static_cast<float>(v));
        }
        return 0;
    }
    if (op >= 148 && op <= 153) {
        // These opcodes have no value operand: the variable is the only one, and it is overwritten
        // in place.
        void* var = GetVariablePointer();
        if (op <= 149) {
            StoreInt(var, Abs(LoadInt(var)));
        } else if (op <= 151) {
            StoreFloat(var, std::fabs(LoadFloat(var)));
        } else if (op == 152) {
            // Three numbers are drawn and dropped, so this opcode advances the generator by four.
            // Changing that would shift the random numbers that come after it.
            for (int32_t i = 0; i < 3; ++i)
                GameRandom();
            // Scales the draw by 1/65536, so 32768 becomes 0.5.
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
    const int32_t model = CScriptEngine::ModelOperand(ScriptParams[1].i);
    const float x = ScriptParams[2].f, y = ScriptParams[3].f, z = ScriptParams[4].f;
    CPedEntity* ped;
    // The type picks the class: 6 makes a police ped, whose kind is worked out from the model, 18
    // and 19 a rescue ped, and any other type a street ped.
    if (type == 6)
        ped = new CPolicePed(CScriptEngine::PoliceKindFromModel(model));
    else if (type == 18 || type == 19)
        ped = new CRescuePed(type, model);
    else
        ped = new CStreetPed(type, model);
    if (!ped) {
        // A full ped pool: nothing is made and the result names no ped.
        ScriptParams[0].i = -1;
        // PlaceCreatedPed is not reached on this path, so the result variable has to be filled
        // here.
        WriteParameters(1);
        return;
    }
    PlaceCreatedPed(ped, x, y, z);
}

// Expects a ped that has just been made and is not null. It gives the ped its first task, marks it
// as the mission's, places it, clears the spot and registers it last, when its position and flags
// are set.
void CScriptThread::PlaceCreatedPed(CPedEntity* ped, float x, float y, float z)
{
    // The hold-still task goes in primary slot 4, the slot in which the player's ped gets its
    // control task.
    if (ped->mind)
        ped->mind->taskManager.AssignPrimary(new CTaskSimpleHoldStill(999999, 1, 0, 8.0f), 4);
    ped->SetCreatorKind(PED_CREATOR_MISSION);
    ped->SetPedFlag(31, false);
    if (z <= -100.0f)
        z = CWorldGrid::GroundHeightAt(x, y);
    // The ped is raised by a fixed 1.0, whether the height was given or found: ground at 20 puts
    // it at 21. The player's ped uses its base height instead.
    const CVec3 at(x, y, z + 1.0f);
    // Position and heading live in the matrix when the ped has one and in the simple placement
    // otherwise; both branches leave it with heading 0.
    if (ped->m_matrix) {
        ped->m_matrix->MakeRotationZ(0.0f);
        ped->m_matrix->position = at;
    } else {
        ped->m_placement.heading = 0.0f;
        ped->m_placement.position = at;
    }
    CScriptEngine::RemoveBlockersAt(at, ped);
    // Only a mission's ped gets this flag; one made by an ordinary script thread keeps its flags
    // as they are.
    if (isMission)
        ped->m_flags |= ENTITY_FLAG_AT_REST_HARD;
    AddCreatedPed(ped);
}

