/*
 * Carries out, for a script thread, a group of commands numbered from 1403 to 1499, in two halves:
 * world, object, label and statistics commands, then commands that give a ped a task. Operands
 * come in through ScriptParams, and answers go back through the same array or the compare flag. A
 * task command builds the task from its operands and hands it over with the ped's handle, keeping
 * no pointer to it. Some state outlives a command and is shared between scripts: the point route,
 * the card shoe and the move state for the next car entry.
 */
#include <cstdint>
#include <cstring>
#include <numbers>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WaypointList.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/HudDisplay.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarEntryVariantTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/GamePlugins.h"
#include "Code/script/ScriptArithmetic.h"
#include "Code/script/ScriptCardShoe.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptGeometry.h"
#include "Code/script/ScriptPedTasks.h"
#include "Code/script/ScriptThread.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/LeapTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PointRouteTask.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/FxSystem.h"

namespace {

constexpr int32_t kBlock14LabelLength = 8;
constexpr int32_t kBlock14DataBlockBytes = 128;
constexpr int32_t kBlock14ZoneSecondName = 2;
constexpr int32_t kBlock14PedFlag26 = 26;
// Render object type 2 is a clump.
constexpr uint8_t kBlock14ClumpObject = 2;

// The 8 bytes of the label variable the next operand names; a plain variable holds the label in it and the slot
// after it. Null (the thread stops) when they leave the storage that holds the variable.
uint8_t* Block14LabelVariable(CScriptThread* thread)
{
    // GetVariablePointer reports here how many bytes are left from the variable to the end of its
    // storage. A label fills two slots, so a variable in the last slot, with 4 bytes left, is
    // refused: writing 8 would run past the end.
    int32_t room = 0;
    auto* var = static_cast<uint8_t*>(thread->GetVariablePointer(&room));
    // The thread has already been stopped by the lookup, so no second error is raised over the
    // first.
    if (thread->scriptError)
        return nullptr;
    if (room >= kBlock14LabelLength)
        return var;
    thread->ScriptError("a label variable that leaves the thread's variables");
    return nullptr;
}

// 0 lets the entity run without the collision around it; otherwise a mission's entity is frozen until that
// collision and the placements there are loaded.
void Block14CollisionWait(CPhysicalEntity* entity, bool wait, bool mission)
{
    if (!wait) {
        entity->m_physicalFlags |= PHYS_NO_COLLISION_WAIT;
        // An entity frozen by an earlier wait has to be released here. It rejoins the moving list
        // unless it is also at rest in the ordinary way, in which case it stays still until
        // something wakes it.
        if (entity->HasFlag(ENTITY_FLAG_AT_REST_HARD)) {
            entity->m_flags &= ~ENTITY_FLAG_AT_REST_HARD;
            if (!entity->HasFlag(ENTITY_FLAG_AT_REST))
                entity->JoinMovingList();
        }
        return;
    }
    entity->m_physicalFlags &= ~static_cast<uint32_t>(PHYS_NO_COLLISION_WAIT);
    // Outside a mission the entity merely goes back to waiting for collision by itself; it is not
    // frozen.
    if (!mission)
        return;
    // A ped in a vehicle is out of the world and stays out.
    const bool inWorld = entity->m_sectorLinks != nullptr;
    // The entity is taken out before its flag changes and added again afterwards, so the grid
    // enters it according to the new flag.
    if (inWorld)
        CWorldGrid::RemoveEntity(entity);
    entity->m_flags |= ENTITY_FLAG_AT_REST_HARD;
    if (inWorld)
        CWorldGrid::AddEntity(entity);
}

// An object at rest starts moving again.
void Block14Wake(CObjectEntity* object)
{
    // An object that is already moving is left as it is and does not join the moving list a second
    // time. The hard rest flag is not looked at, so an object frozen for collision is not released
    // here.
    if (!object->HasFlag(ENTITY_FLAG_AT_REST))
        return;
    object->SetAtRest(false);
    object->JoinMovingList();
}

void Block14SetVehicleAlpha(CVehicleEntity* vehicle, int32_t alpha)
{
    SgObject* drawable = vehicle->m_renderObject;
    // The first byte of a render object tells its type. It must be checked before the cast, since
    // SetClumpAlpha works on a clump and another type has a different layout. A vehicle with no
    // render object is skipped.
    if (drawable && *reinterpret_cast<const uint8_t*>(drawable) == kBlock14ClumpObject)
        SetClumpAlpha(reinterpret_cast<SgClump*>(drawable), alpha);
}

// Durations of the task commands: the default for -1, and the long hold that -2 stands for.
constexpr int32_t kPedTaskDefaultMs = 20000;
constexpr int32_t kPedTaskLongMs = 999999;
constexpr int32_t kPedTaskSeekDefaultMs = 50000;
constexpr float kPedTaskHoldStillBlend = 8.0f;
// The death of 1470: "KO_shot_front" of the standard group.
constexpr int32_t kPedTaskDyingAnim = 15;
constexpr float kPedTaskDyingBlend = 4.0f;
// Drive to a point: model operand 1 stands for this model, 0 for none.
constexpr int32_t kPedTaskDriveFallbackModel = 415;
// Walks to a point and along the route: arrival radius, slow-down distance; the heading turn's rate and tolerance.
constexpr float kPedTaskReachRadius = 0.5f;
constexpr float kPedTaskReachSlowDown = 2.0f;
constexpr float kPedTaskRouteSlowDown = 5.0f;
constexpr float kPedTaskHeadingRate = 0.5f;
constexpr float kPedTaskHeadingTolerance = 0.2f;
// Going to a ped: re-planned every second, slowing 2 units short, run; gives up with a short tired idle.
constexpr int32_t kPedTaskSeekReplanMs = 1000;
constexpr float kPedTaskSeekSlowDown = 2.0f;
constexpr float kPedTaskSeekWarp = 2.0f;
constexpr int32_t kPedTaskSeekMoveMode = 6;
constexpr uint8_t kPedTaskSeekFlags =
    CTaskComplexSeekEntity::SEEK_TIRED_ON_GIVE_UP | CTaskComplexSeekEntity::SEEK_FACE_ON_ARRIVAL;
// Fleeing: screaming, re-checking where the ped runs from every second once it moved a unit.
constexpr uint8_t kPedTaskFleeScream = 1;
constexpr int32_t kPedTaskFleeRecheckMs = 1000;
constexpr float kPedTaskFleeMoveThreshold = 1.0f;

// Gives 20000 for -1 and 999999 for -2. A command that treats -2 specially must test the raw
// operand, because the result no longer shows which was asked for.
int32_t PedTaskMs(int32_t ms) { return CScriptPedTasks::Duration(ms, kPedTaskDefaultMs, kPedTaskLongMs); }

// A car entry goes to its vehicle in the script's chosen move state, which then falls back to the default.
template <class T>
T* WithCarEntryMoveState(T* entry)
{
    // The chosen state serves one entry. It is copied before the reset, and since this runs while
    // the arguments of GivePedTask are prepared, the choice is used up even if the ped handle then
    // finds nobody.
    if (entry) {
        entry->moveState = CScriptEngine::carEntryMoveState;
        CScriptEngine::carEntryMoveState = CScriptEngine::kDefaultCarEntryMoveState;
    }
    return entry;
}

} // namespace

// Returns 0 for a command number listed here and -1 for one outside the block. Operands have to be
// read in script order, including those of commands that then do nothing, because reading moves
// the thread forward.
int8_t CScriptThread::HandleOpcodeBlock14(int32_t op)
{
    switch (op) {
    // Radar, statistics, zone and collision switches, object motion, cards, labels, geometry and the gun flash.
    case 1403:
    case 1405:
    case 1407:
    case 1413:
    case 1421:
    case 1422:
    case 1425:
    case 1426:
    case 1435:
    case 1457:
    case 1458:
    case 1459:
    case 1461:
    case 1463:
    case 1464:
        return 0;
    case 1406:
        ReadParameters(1);
        CScriptEngine::interiorRadar = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 1409:
        ReadParameters(1);
        // The operand says whether to show the radar and the field whether to hide it, so the
        // value is inverted: 1 stores 0.
        CHudDisplay::radarHidden = ScriptParams[0].i == 0 ? 1 : 0;
        return 0;
    case 1410:
        ReadParameters(2);
        CStatTracker::SetIfLessAlt(ScriptParams[0].i, script_arith::Truncate(ScriptParams[1].f));
        return 0;
    case 1411: {
        ReadParameters(1);
        const CVec3 at = CPlayerRecord::Get(ScriptParams[0].i).GetRecordPosition();
        char zone[kBlock14LabelLength] = {};
        // The name is compared as one 64-bit number, so every byte counts. Starting from zeros
        // gives the bytes after a short name a fixed value, and no terminator is needed.
        ReadTextLabel(zone, kBlock14LabelLength);
        uint64_t name;
        std::memcpy(&name, zone, sizeof(name));
        UpdateCompareFlag(CZoneMap::IsPointInZone(at, name, kBlock14ZoneSecondName));
        return 0;
    }
    case 1415:
    case 1416: {
        ReadParameters(2);
        CPhysicalEntity* entity = nullptr;
        if (op == 1415)
            entity = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        else
            entity = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // Whether the entity is really frozen depends on the calling thread being a mission, so
        // the same operands do less from an ordinary script.
        if (entity)
            Block14CollisionWait(entity, ScriptParams[1].i != 0, isMission != 0);
        return 0;
    }
    case 1418: {
        ReadParameters(6);
        const CVec3 from(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f);
        // The second point only gives the direction of the flash; how far away it lies is lost
        // when the vector is made unit length. The light and the muzzle effect both sit at the
        // first point.
        CVec3 direction = CVec3(ScriptParams[3].f, ScriptParams[4].f, ScriptParams[5].f) - from;
        direction.MakeUnit();
        CDynamicLights::QueueLight(DYNAMIC_LIGHT_POINT, 0, 0, nullptr, from, CVec3(0.0f, 0.0f, 0.0f), 5.0f, 1.0f, 0.8f,
                                   0.0f);
        CFxSystem::AddMuzzleEffect(nullptr, from, direction, true);
        return 0;
    }
    case 1420:
        ScriptParams[0].i = script_arith::Truncate(CStatTracker::GetCompletionPercent());
        WriteParameters(1);
        return 0;
    case 1428: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            Block14SetVehicleAlpha(vehicle, ScriptParams[1].i);
        return 0;
    }
    case 1429:
        CStatTracker::AddValue(147, 1.0f);
        // Statistic 176 is added to 177 and then cleared, and the order matters: with 176 at 5 and
        // 177 at 40 the result is 0 and 45. Clearing first would add nothing.
        CStatTracker::AddValue(177, CStatTracker::ReadValue(176));
        CStatTracker::WriteValue(176, 0.0f);
        CScriptEngine::missionPassedTime = CFrameClock::gameTimeMs;
        return 0;
    case 1430:
        // The operand has no influence on the answer, but it must be read so that the thread goes
        // on at the next command.
        ReadParameters(1);
        UpdateCompareFlag(false);
        return 0;
    case 1431: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(ped && ped->HasPedFlag(kBlock14PedFlag26));
        return 0;
    }
    case 1434:
        UpdateCompareFlag(false);
        return 0;
    case 1436: {
        // The counter's variable comes first in the script and is wanted as an offset, not as a
        // value, so it is fetched before ReadParameters reads the switch.
        const uint16_t variable = GetGlobalVarOffset();
        ReadParameters(1);
        COnscreenCounters::SetCounterFlag(variable, ScriptParams[0].i != 0 ? 1 : 0);
        return 0;
    }
    case 1437:
        ReadParameters(1);
        CScriptCardShoe::Shuffle(ScriptParams[0].i);
        return 0;
    case 1438:
        // Cards come from the one shoe that 1437 shuffles, so scripts that deal at the same time
        // draw from the same cards.
        ScriptParams[0].i = CScriptCardShoe::Deal();
        WriteParameters(1);
        return 0;
    case 1439:
    case 1446:
    case 1448: {
        ReadParameters(1);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        // Starting from zero gives a script defined results when the object is gone: zeros are
        // written, and the compare flag is not touched.
        CVec3 value(0.0f, 0.0f, 0.0f);
        if (object && op == 1446)
            value = MultiplyDirectionTransposed(object->turnSpeed, object->GetFullMatrix()) * 50.0f;
        else if (object)
            value = object->moveSpeed * 50.0f;
        // The length of the move speed is a single result, while the other two commands write
        // three. The count must match the variables that follow in the script.
        if (op == 1448) {
            ScriptParams[0].f = value.Length();
            WriteParameters(1);
            return 0;
        }
        ScriptParams[0].f = value.x;
        ScriptParams[1].f = value.y;
        ScriptParams[2].f = value.z;
        WriteParameters(3);
        return 0;
    }
    case 1440:
        UpdateCompareFlag(CGameCamera::scriptTestedState != 0);
        return 0;
    case 1441:
    case 1442: {
        ReadParameters(4);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        if (!object)
            return 0;
        const CVec3 spin(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        const CPlacementMatrix& m = object->GetFullMatrix();
        // The reverse of 1446: the spin is given per second in the object's axes, turned into
        // world axes and divided by 50. Command 1441 adds to the present spin, while 1442 replaces
        // it and scales by the time step, so 25 with a step of 2 gives 1.0.
        if (op == 1441)
            object->turnSpeed += MultiplyDirection(m, spin / 50.0f);
        else
            object->turnSpeed = MultiplyDirection(m, spin * CFrameClock::timeStep) / 50.0f;
        // An object at rest is not on the moving list, so the new spin would have no effect until
        // it is woken.
        Block14Wake(object);
        return 0;
    }
    case 1443: {
        ReadParameters(1);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        // Both kinds of rest count, so an object frozen while it waits for collision is reported
        // as still too. A missing object gives false.
        UpdateCompareFlag(object && (object->HasFlag(ENTITY_FLAG_AT_REST) || object->HasFlag(ENTITY_FLAG_AT_REST_HARD)));
        return 0;
    }
    case 1444:
        ReadParameters(4);
        ScriptParams[0].f =
            script_geometry::AngleBetween2D(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        WriteParameters(1);
        return 0;
    case 1445:
        ReadParameters(8);
        UpdateCompareFlag(script_geometry::RectanglesOverlap(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f,
                                                             ScriptParams[3].f, ScriptParams[4].f, ScriptParams[5].f,
                                                             ScriptParams[6].f, ScriptParams[7].f));
        return 0;
    case 1447: {
        ReadParameters(4);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        // Unlike the spin commands, this one does not wake an object: one at rest gets no push.
        if (!object || object->HasFlag(ENTITY_FLAG_AT_REST))
            return 0;
        // The push is given per second. Multiplying by 0.02 is the same as dividing by 50, and the
        // time step spreads it over the frames: 10 with a step of 1 becomes 0.2.
        const CVec3 push = CVec3(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f) *
                           (CFrameClock::timeStep * 0.02f);
        object->moveSpeed += script_geometry::PushAlongMotion(object->moveSpeed, push);
        return 0;
    }
    case 1449:
    case 1450: {
        // The variable stands before the label in the script, so it is looked up first. The label
        // is read even when the lookup fails, and the copy is then left out.
        uint8_t* var = Block14LabelVariable(this);
        char label[kBlock14LabelLength] = {};
        ReadTextLabel(label, kBlock14LabelLength);
        // Exactly 8 bytes are copied, without a terminator, so a full-length label fills the
        // variable. Code that reads it must limit itself to 8 bytes.
        if (var)
            std::memcpy(var, label, kBlock14LabelLength);
        return 0;
    }
    case 1453:
    case 1454: {
        const uint8_t* var = Block14LabelVariable(this);
        char label[kBlock14LabelLength] = {};
        ReadTextLabel(label, kBlock14LabelLength);
        // The limit is needed because a stored label of 8 letters has no closing zero. Shorter
        // labels compare up to their zero, and bytes after it do not count. A variable that was
        // refused gives false.
        UpdateCompareFlag(var && std::strncmp(reinterpret_cast<const char*>(var), label, kBlock14LabelLength) == 0);
        return 0;
    }
    case 1456: {
        ReadParameters(8);
        float x, y;
        const bool crossing = script_geometry::SegmentIntersection(
            ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f, ScriptParams[4].f,
            ScriptParams[5].f, ScriptParams[6].f, ScriptParams[7].f, &x, &y);
        UpdateCompareFlag(crossing);
        ScriptParams[0].f = x;
        ScriptParams[1].f = y;
        WriteParameters(2);
        return 0;
    }
    case 1462:
        // The 128 bytes after the command are data and not code, so the thread must jump over them
        // before it reads its next command. It moves only if that many bytes are left.
        if (HasCode(kBlock14DataBlockBytes))
            ip += kBlock14DataBlockBytes;
        return 0;

    // The first ped task commands.
    case 1478:
    case 1484:
    case 1486:
    case 1488:
    case 1493:
        return 0;
    case 1465:
        ReadParameters(2);
        // The time is passed on as it stands; the -1 and -2 handling of PedTaskMs does not apply
        // to this command or to 1469.
        GivePedTask(ScriptParams[0].i, new CTaskSimpleTimedWait(ScriptParams[1].i), op);
        return 0;
    case 1466: {
        ReadParameters(2);
        const int32_t ms = ScriptParams[1].i;
        // -2 does two things: it becomes the long time of 999999 ms and it also sets the task's
        // second argument to 1. That is why the raw operand is kept.
        GivePedTask(ScriptParams[0].i, new CTaskSimpleHoldStill(PedTaskMs(ms), ms == -2 ? 1 : 0, 0, kPedTaskHoldStillBlend), op);
        return 0;
    }
    case 1467:
        ReadParameters(3);
        GivePedTask(ScriptParams[0].i, new CTaskComplexKnockedDown(ScriptParams[1].i, ScriptParams[2].i), op);
        return 0;
    case 1468: {
        ReadParameters(2);
        auto* leap = new CTaskComplexLeap(0);
        if (leap)
            leap->highJump = ScriptParams[1].i != 0 ? 1 : 0;
        GivePedTask(ScriptParams[0].i, leap, op);
        return 0;
    }
    case 1469:
        ReadParameters(2);
        GivePedTask(ScriptParams[0].i, new CTaskSimpleTiredIdle(ScriptParams[1].i), op);
        return 0;
    case 1470:
        ReadParameters(1);
        GivePedTask(ScriptParams[0].i, new CTaskComplexDying(0, 0, kPedTaskDyingAnim, 0, 0, 0, 0, kPedTaskDyingBlend, 0.0f), op);
        return 0;
    case 1471:
    case 1472: {
        ReadParameters(3);
        const bool atPed = op == 1471;
        // The cast gives both arms of the choice a common type; pointers to a ped and to a vehicle
        // have none of their own accord.
        CWorldEntity* target = atPed ? static_cast<CWorldEntity*>(CEntityPools::PedFromHandle(ScriptParams[1].i))
                                     : CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        CScriptPedTasks::LookAt(ScriptParams[0].i, target, PedTaskMs(ScriptParams[2].i), atPed ? 5 : -1,
                                atPed ? "COMMAND_TASK_LOOK_AT_CHAR" : "COMMAND_TASK_LOOK_AT_VEHICLE");
        return 0;
    }
    case 1473:
        ReadParameters(2);
        // Speech and the gesture below go through GiveSecondary, each with its own slot, and not
        // through GivePedTask like the tasks around them.
        CScriptPedTasks::GiveSecondary(ScriptParams[0].i, new CTaskSimpleSpeakLine(ScriptParams[1].i, -1),
                                       CPedTaskManager::kSlotSpeech);
        return 0;
    case 1474:
        ReadParameters(1);
        CScriptPedTasks::GiveSecondary(ScriptParams[0].i, new CTaskSimpleRudeGesture, CPedTaskManager::kSlotUpperBody);
        return 0;
    case 1475:
        ReadParameters(1);
        GivePedTask(ScriptParams[0].i, new CTaskSimpleCower, op);
        return 0;
    case 1476:
        ReadParameters(2);
        GivePedTask(ScriptParams[0].i, new CTaskSimpleHandsUp(PedTaskMs(ScriptParams[1].i)), op);
        return 0;
    case 1477:
        ReadParameters(2);
        GivePedTask(ScriptParams[0].i,
                    new CTaskSimpleCrouch(CTaskSimpleCrouch::MODE_COWER,
                                          CScriptPedTasks::Duration(ScriptParams[1].i, kPedTaskDefaultMs, 0), -1),
                    op);
        return 0;
    case 1479:
        ReadParameters(1);
        GivePedTask(ScriptParams[0].i, new CTaskSimpleUseAtm, op);
        return 0;
    case 1480:
        ReadParameters(1);
        GivePedTask(ScriptParams[0].i, new CTaskSimpleScratchHead, op);
        return 0;
    case 1481:
        ReadParameters(2);
        GivePedTask(ScriptParams[0].i, new CTaskSimpleLookAbout(PedTaskMs(ScriptParams[1].i)), op);
        return 0;
    case 1482: {
        ReadParameters(4);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        const int32_t seat = ScriptParams[3].i;
        // Seat -1 leaves the choice of seat open and is passed as door 0. A vehicle that was not
        // found also gives 0, so the door lookup is never called with null.
        const int32_t door = seat == -1 || !vehicle ? 0 : CCarDoorAccess::DoorOfPassengerSeat(vehicle, seat);
        // -1 allows the default 20000 ms, and -2 is handed to the task as -1.
        const int32_t limit = CScriptPedTasks::Duration(ScriptParams[2].i, kPedTaskDefaultMs, -1);
        GivePedTask(ScriptParams[0].i,
                    WithCarEntryMoveState(new CTaskComplexEnterCarAsPassengerTimed(vehicle, door, limit, false)), op);
        return 0;
    }
    case 1483: {
        ReadParameters(3);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        const int32_t limit = CScriptPedTasks::Duration(ScriptParams[2].i, kPedTaskDefaultMs, -1);
        GivePedTask(ScriptParams[0].i, WithCarEntryMoveState(new CTaskComplexEnterCarAsDriverTimed(vehicle, limit)),
                    op);
        return 0;
    }
    case 1485:
        ReadParameters(2);
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexGetOutOfCar(CEntityPools::VehicleFromHandle(ScriptParams[1].i), 0, 0), op);
        return 0;
    case 1487: {
        ReadParameters(5);
        const CVec3 point(ScriptParams[2].f, ScriptParams[3].f, ScriptParams[4].f);
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexCar706(CEntityPools::VehicleFromHandle(ScriptParams[1].i), 0, point, 0, 0), op);
        return 0;
    }
    case 1489: {
        ReadParameters(9);
        CVec3 point(ScriptParams[2].f, ScriptParams[3].f, ScriptParams[4].f);
        // A height of -100 or lower asks for the ground at that point, so a script can give a
        // destination without knowing its height.
        if (point.z <= -100.0f)
            point.z = CWorldGrid::GroundHeightAt(point.x, point.y);
        const float speed = ScriptParams[5].f;
        const int32_t mode = ScriptParams[6].i;
        int32_t model = ScriptParams[7].i;
        // The operand mixes two short codes with real model numbers: 0 becomes -1 for no model, 1
        // becomes 415, and 400 stays 400. Models 0 and 1 themselves cannot be asked for.
        if (model == 0)
            model = -1;
        else if (model == 1)
            model = kPedTaskDriveFallbackModel;
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexDriveToPosition(CEntityPools::VehicleFromHandle(ScriptParams[1].i), point, mode,
                                                    model, ScriptParams[8].i, speed, -1.0f),
                    op);
        return 0;
    }
    case 1490:
        ReadParameters(4);
        // The last two operands change places: the float that comes third in the script is the
        // task's final argument.
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexDrive711(CEntityPools::VehicleFromHandle(ScriptParams[1].i), ScriptParams[3].i,
                                             ScriptParams[2].f),
                    op);
        return 0;
    case 1491: {
        ReadParameters(6);
        const CVec3 point(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        const int32_t moveMode = ScriptParams[4].i;
        const int32_t ms = ScriptParams[5].i;
        CTask* reach = nullptr;
        // -2 picks the task without a timer. The others are timed: -1 gives 20000 ms, and 5000 is
        // used as 5000.
        if (ms == -2)
            reach = new CTaskComplexReachPointAndWait(moveMode, point, false, false, kPedTaskReachRadius, kPedTaskReachSlowDown);
        else
            reach = new CTaskComplexReachPointAndWaitTimed(moveMode, point, ms == -1 ? kPedTaskDefaultMs : ms,
                                                            kPedTaskReachRadius, kPedTaskReachSlowDown);
        GivePedTask(ScriptParams[0].i, reach, op);
        return 0;
    }
    case 1492: {
        ReadParameters(2);
        // Scripts give headings in degrees and the task works in radians: 90 becomes about 1.571.
        const float heading = ScriptParams[1].f * (std::numbers::pi_v<float> / 180.0f);
        GivePedTask(ScriptParams[0].i, new CTaskSimpleAchvHeading(heading, kPedTaskHeadingRate, kPedTaskHeadingTolerance), op);
        return 0;
    }
    case 1494:
        // The route is shared, so a script has to clear it before adding its own points with 1495
        // and handing it out with 1496. Without this, points of an earlier route would stay in
        // front of the new ones.
        CScriptEngine::scriptPointRoute.Clear();
        return 0;
    case 1495:
        ReadParameters(3);
        // A full route keeps its 8 points.
        CScriptEngine::scriptPointRoute.Add(CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f));
        return 0;
    case 1496:
        ReadParameters(3);
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexPointRoute(ScriptParams[1].i, &CScriptEngine::scriptPointRoute, ScriptParams[2].i,
                                               false, true, true, kPedTaskReachRadius, kPedTaskRouteSlowDown),
                    op);
        return 0;
    case 1497: {
        ReadParameters(4);
        CPedEntity* target = CEntityPools::PedFromHandle(ScriptParams[1].i);
        // This command has its own default: -1 gives 50000 ms instead of 20000. -2 reaches the
        // task as -1.
        const int32_t limit = CScriptPedTasks::Duration(ScriptParams[2].i, kPedTaskSeekDefaultMs, -1);
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexSeekEntityPosition(CSeekPosCalculatorEntity(), target, limit, kPedTaskSeekReplanMs,
                                                       ScriptParams[3].f, kPedTaskSeekSlowDown, 0.0f, kPedTaskSeekWarp,
                                                       kPedTaskSeekMoveMode, kPedTaskSeekFlags),
                    op);
        return 0;
    }
    case 1498: {
        ReadParameters(6);
        const CVec3 point(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexFleePoint(point, kPedTaskFleeScream, ScriptParams[5].i, ScriptParams[4].f), op);
        return 0;
    }
    case 1499: {
        ReadParameters(4);
        CPedEntity* target = CEntityPools::PedFromHandle(ScriptParams[1].i);
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexFleeEntity(target, kPedTaskFleeScream, ScriptParams[3].i, kPedTaskFleeRecheckMs,
                                               static_cast<float>(ScriptParams[2].i), kPedTaskFleeMoveThreshold),
                    op);
        return 0;
    }
    default:
        return -1;
    }
}
