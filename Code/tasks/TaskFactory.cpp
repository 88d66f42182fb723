/*
 * Rebuilds one ped task from the save stream: CreateFromSave reads the type id, picks the case for
 * it, reads the record's fields and constructs the matching class in the task pool. Objects come
 * from Build, from a class's own ReadSave or FromSave, or from a local helper where values need
 * checking. The readers share one stream position and one failure state, so fields must be read in
 * writing order and at their written width, even when a value is dropped. Callers must expect
 * null, which does not always mean an error.
 */
#include "Code/tasks/TaskFactory.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "Code/Core/WaypointList.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/Core/EntityPools.h"
#include "Code/frontend/SaveGame.h"
#include "Code/paths/CarEntryVariantTasks.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/CarStepTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/AnimRouteTasks.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/ApproachAndFollowTasks.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/ClimbTasks.h"
#include "Code/tasks/CrossingTasks.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/EvadeTasks.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/IkTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/FireFightingTasks.h"
#include "Code/tasks/EscapeTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/InAirTasks.h"
#include "Code/tasks/JetpackTasks.h"
#include "Code/tasks/PhoneAndGogglesTasks.h"
#include "Code/tasks/ProstituteTasks.h"
#include "Code/tasks/LeapTasks.h"
#include "Code/tasks/MedicTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/OnFireTasks.h"
#include "Code/tasks/PartnerTasks.h"
#include "Code/tasks/PointRouteTask.h"
#include "Code/tasks/ReachPointAimingTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/ScriptBrainTasks.h"
#include "Code/tasks/SeatTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/SignalTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/tasks/ThreatReactionTasks.h"
#include "Code/tasks/TravelToPointTasks.h"
#include "Code/tasks/UnstuckTasks.h"
#include "Code/tasks/UseAttractorTasks.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/tasks/VehicleImpactTasks.h"
#include "Code/tasks/WalkRoundTasks.h"
#include "Code/tasks/WallTasks.h"
#include "Code/tasks/SwimTasks.h"
#include "Code/tasks/WaterTasks.h"
#include "Code/tasks/WeaponReactionTasks.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/vehicles/VehicleEntity.h"

// Every case reads its type's fields in writing order into locals, then builds through Build, which answers null when
// the stream failed somewhere in the record (the values are zeros then, not the saved ones). A full task pool makes
// `new` answer null without running the constructor, so a case that sets fields after construction tests the result.

namespace {

using R = CTaskSaveRecord;

// The record of type 203 is read without any fields, so a restored hold gets this full time again,
// however much of it had passed when the game was saved.
constexpr int32_t kSavedHoldMs = 20000;
// Stands in for a blend value the records of types 203 and 1308 do not supply.
constexpr float kFactoryHoldBlend = 8.0f;

// The arguments are evaluated before the body runs, so a read written inside a Build call has
// happened by the time the failure test is made. C++ does not fix the order in which several
// arguments are evaluated, so a call may contain one read at most; cases with more fields read
// them into locals first.
template <class T, class... Args>
T* Build(Args&&... args)
{
    if (R::ReadFailed())
        return nullptr;
    return new T(std::forward<Args>(args)...);
}

constexpr uint8_t kPlainScriptThread = 1;          // a thread that is no ped's brain
constexpr int32_t kGiveTimedCarEntryCommand = 1483;

// A task some class reads itself; dropped when the stream failed inside its record.
CTask* Checked(CTask* task)
{
    // The class's ReadSave has already constructed the object by now, so it must be deleted here
    // to give its pool block back. A null from ReadSave passes through unchanged.
    if (task && R::ReadFailed()) {
        delete task;
        return nullptr;
    }
    return task;
}

// The timed car entry takes the script's pending move state, which falls back to its default. While the loader reads
// a ped's tasks, the entry is given to that ped as the script would give it, and no task is returned.
CTask* RebuildTimedCarEntry()
{
    // The cast back down is valid because Checked returns the same pointer that this class's
    // ReadSave produced, or null.
    auto* entry = static_cast<CTaskComplexEnterCarAsDriverTimed*>(Checked(CTaskComplexEnterCarAsDriverTimed::ReadSave()));
    if (!entry)
        return nullptr;
    entry->moveState = CScriptEngine::carEntryMoveState;
    // The pending state is used up by one entry: the next one gets the default unless a script
    // sets it again. A record that could not be read returns earlier and leaves the pending state
    // untouched.
    CScriptEngine::carEntryMoveState = CScriptEngine::kDefaultCarEntryMoveState;
    // This choice rests on the loader having set currentLoadPed. With no ped being loaded, the
    // entry goes back to the caller like any other task.
    if (CPedEntity* ped = CSaveGame::currentLoadPed) {
        // A temporary thread, value-initialised and then marked as a plain one, exists only to
        // make the call below; it is gone when this block ends.
        CScriptThread giver{};
        giver.brainKind = kPlainScriptThread;
        giver.GivePedTask(CEntityPools::PedHandle(ped), entry, kGiveTimedCarEntryCommand);
        // The entry has been handed over to GivePedTask. Returning it as well would leave the
        // caller holding a second pointer to the same task, so null here reports success, not a
        // failed read.
        return nullptr;
    }
    return entry;
}

// The fields of a record whose class is not built yet, so that it can be read whole and the next record stays in step.
enum SavedField : uint8_t {
    F_I32,
    F_I16,
    F_I8,
    F_U8,
    F_F32,
    F_VEC3,
    F_PED,
    F_VEHICLE,
    F_ENTITY,      // kinds 2, 3 and 4
    F_ENTITY_VP,   // kinds 2 and 3
    F_WAYPOINTS,
    F_ANIM_ROUTE,
    F_TEXT8,
    F_TEXT32,
};

[[maybe_unused]] CTask* DropRecord(std::initializer_list<SavedField> fields)
{
    for (const SavedField field : fields) {
        switch (field) {
        case F_I32:
        case F_F32:
        case F_PED:
        case F_VEHICLE:
            R::ReadI32();
            break;
        case F_I16:
            R::ReadI16();
            break;
        case F_I8:
        case F_U8:
            R::ReadU8();
            break;
        case F_VEC3:
            R::ReadVec3();
            break;
        case F_ENTITY:
            R::ReadEntityRef(R::KINDS_VEHICLE_PED_OBJECT);
            break;
        case F_ENTITY_VP:
            R::ReadEntityRef(R::KINDS_VEHICLE_PED);
            break;
        case F_WAYPOINTS: {
            CWaypointList list;
            R::ReadWaypointList(list);
            break;
        }
        case F_ANIM_ROUTE:
            R::ReadAnimRoute();
            break;
        case F_TEXT8: {
            char text[8];
            R::ReadText(text, sizeof text);
            break;
        }
        case F_TEXT32: {
            char text[32];
            R::ReadText(text, sizeof text);
            break;
        }
        }
    }
    return nullptr;
}

// A saved script task-list user is rebuilt only when its entry and its step places name places that exist: the save
// file is outside input.
CTask* ReadScriptListUser()
{
    // All three values are read before any of them is judged, so a rejected record is still
    // consumed whole and the next one starts at the right place.
    const int32_t entry = R::ReadI32();
    const int32_t step = R::ReadI32();
    const int32_t nested = R::ReadI32();
    // The entry must lie in 0 to kEntries - 1 and the step in 0 to kSteps - 1. The nested step may
    // also be -1, so its lower bound is one less than that of the others. Zeros from a failed
    // stream can pass these tests; Build is what stops them.
    if (entry < 0 || entry >= CScriptTaskListTable::kEntries || step < 0 || step >= CTaskComplexTaskList::kSteps ||
        nested < -1 || nested >= CTaskComplexTaskList::kSteps)
        return nullptr;
    auto* task = Build<CTaskComplexUseScriptTaskList>(entry);
    if (task) {
        // The constructor takes only the entry, so the saved progress is written over its initial
        // values afterwards. That makes the null test necessary, since Build may have returned
        // nothing.
        task->stepIndex = step;
        task->nestedStartStep = nested;
    }
    return task;
}

// A climb's entity is found again by its pool handle; a building cannot be, and the climb then lets go at once.
CTask* ReadClimb()
{
    // The heading is the third field in the record but the last constructor argument. Keep the
    // reads in this order and rearrange only the call.
    CWorldEntity* entity = R::ReadEntityRef(R::KINDS_VEHICLE_PED_OBJECT);
    const CVec3 point = R::ReadVec3();
    const float heading = R::ReadF32();
    const uint8_t surface = R::ReadU8();
    const uint8_t stage = R::ReadU8();
    const bool forced = R::ReadU8() != 0;
    // Tested only after the last field, so a rejected climb leaves the stream in step. Stages 1
    // and 6 are accepted, 0 and 7 are not; the accepted range also fits int8_t, so the cast below
    // cannot change the value.
    if (stage < 1 || stage > 6)
        return nullptr;
    return Build<CTaskSimpleClimb>(entity, point, surface, static_cast<int8_t>(stage), forced, heading);
}

// The script's anim: rebuilt only while the block it names is loaded; the saved time limit is not used.
CTask* ReadNamedAnim()
{
    // The buffer sizes double as the lengths passed to ReadText. Changing either class constant
    // therefore changes how this record is read, and existing saves would no longer line up.
    char anim[CTaskSimplePlayNamedAnim::kAnimNameSize];
    char block[CTaskSimplePlayNamedAnim::kBlockNameSize];
    R::ReadText(anim, sizeof anim);
    R::ReadText(block, sizeof block);
    const int32_t animFlags = R::ReadI32();
    const float blend = R::ReadF32();
    // Read only to move past the saved time limit; without this call the next record would begin
    // four bytes early.
    R::ReadI32();
    const CAnimBlock* found = CAnimLibrary::FindBlock(block);
    // Two separate refusals: the library may not know the block at all, or may know it without
    // having it loaded. Both come after the last read, so giving up here does not disturb the
    // stream.
    if (!found || !found->loaded)
        return nullptr;
    // The blend is the only saved number besides the flags that reaches the constructor; the -1
    // and the false values are the same for each restored anim.
    return Build<CTaskSimplePlayNamedAnim>(anim, block, animFlags, -1, false, false, false, blend, false);
}

// The timed anim writes its group, anim and blends but no duration: the rebuilt one plays the anim and lets it go at
// its first step, as a task whose time has run out.
CTask* ReadTimedAnim()
{
    // Group comes before anim here. Both are plain 32-bit integers, so swapping the two reads
    // would still compile and would pick a different animation.
    const int32_t group = R::ReadI32();
    const int32_t anim = R::ReadI32();
    const float blend = R::ReadF32();
    const float blendOut = R::ReadF32();
    return Build<CTaskSimplePlayAnimTimed>(group, anim, 0, false, blend, blendOut);
}

} // namespace

// Consumes one record from the current stream position. The caller receives the new task and has
// to cope with null, which some paths return on purpose.
CTask* CTaskFactory::CreateFromSave()
{
    // The id comes first in a record, as the default CTask::WriteSave writes the id alone. The
    // cases below, and the ReadSave functions they call, start at the field after it.
    const int32_t type = R::ReadI32();
    switch (type) {
    case 100: {
        CVehicleEntity* vehicle = R::ReadVehicle();
        CPedEntity* partner = R::ReadPed();
        const bool driver = R::ReadU8() != 0;
        return Build<CTaskComplexMedicCrew>(vehicle, partner, driver);
    }
    case 101: {
        CPedEntity* patient = R::ReadPed();
        // FromSave is called directly and not through Build, so the stream has to be tested by
        // hand, and before the call, so that no task is made from a ped that was not really read.
        return R::ReadFailed() ? nullptr : CTaskComplexTreatAccident::FromSave(patient);
    }
    case 102: {
        CPedEntity* patient = R::ReadPed();
        return R::ReadFailed() ? nullptr : CTaskSimpleTreatAccident::FromSave(patient);
    }
    case 110:
        // One field can be read right inside the call, because the argument is complete before
        // Build tests the stream.
        return Build<CTaskComplexExtinguishFireOnFoot>(R::ReadVec3());
    case 202:
        return Build<CTaskSimpleTimedWait>(R::ReadI32());
    case 203:
        return Build<CTaskSimpleHoldStill>(kSavedHoldMs, 0, 0, kFactoryHoldBlend);
    case 204:
        return Build<CTaskSimpleSetStayInPlace>(R::ReadU8());
    case 205:
        // No field follows the id for a type like this one. Build is still used, as it also
        // catches a stream that failed earlier.
        return Build<CTaskSimpleStandUp>();
    // The knocked-down lying step comes back as the task that stands the ped up.
    case 207:
        return Build<CTaskComplexStandUp>();
    case 208: {
        // The anim is written before the group here and in type 209, but types 214, 217 and 402
        // have the group first. The values have the same type, so the compiler will not notice a
        // mix-up; compare with the writer before changing any of them.
        const int32_t anim = R::ReadI32();
        const int32_t group = R::ReadI32();
        const int32_t time = R::ReadI32();
        return Build<CTaskComplexKnockedDown>(anim, group, time);
    }
    case 209: {
        const int32_t anim = R::ReadI32();
        const int32_t group = R::ReadI32();
        return Build<CTaskComplexLieDown>(anim, group);
    }
    case 210:
        // Flags are saved as whole bytes and the comparison turns any non-zero byte into true.
        return Build<CTaskSimpleJumpLaunch>(R::ReadU8() != 0);
    case 211:
        return Build<CTaskComplexLeap>(R::ReadI32());
    case 213:
        return Build<CTaskSimpleDrown>();
    case 214: {
        const int32_t group = R::ReadI32();
        const int32_t anim = R::ReadI32();
        return Build<CTaskSimpleDieInCar>(group, anim);
    }
    case 215:
        return Build<CTaskComplexDieInCar>(R::ReadI32());
    case 216:
        return Build<CTaskSimpleDrownInCar>();
    case 217: {
        // A thrown death comes back as a plain one: the flags and the direction are not restored.
        const int32_t kind = R::ReadI32();
        const int32_t group = R::ReadI32();
        const int32_t anim = R::ReadI32();
        const float blend = R::ReadF32();
        const float speed = R::ReadF32();
        // A saved field that is not used, read so that the next record starts in the right place.
        R::ReadI32();
        return Build<CTaskComplexDying>(kind, group, anim, 0, 0, 0, 0, blend, speed);
    }
    case 218: {
        const int32_t time = R::ReadI32();
        const bool thrown = R::ReadU8() != 0;
        return Build<CTaskSimpleDead>(time, thrown);
    }
    case 219:
        return Build<CTaskSimpleTiredIdle>(R::ReadI32());
    case 220:
        return Build<CTaskSimpleSitDown>(R::ReadU8());
    case 221: {
        const int32_t duration = R::ReadI32();
        const uint8_t stepSeat = R::ReadU8();
        return Build<CTaskSimpleSitIdle>(duration, stepSeat);
    }
    case 222:
        return Build<CTaskSimpleGetUpFromSeat>(R::ReadU8());
    case 223: {
        const int32_t duration = R::ReadI32();
        const uint8_t stepSeat = R::ReadU8();
        // Type 223 extends the layout of type 221 by one byte, the seated value; the two share
        // their first two fields.
        const uint8_t seated = R::ReadU8();
        return Build<CTaskComplexSit>(duration, stepSeat, seated);
    }
    case 224:
        return Build<CTaskComplexWaitForLights>();
    case 225: {
        const int32_t duration = R::ReadI32();
        const float heading = R::ReadF32();
        return Build<CTaskComplexFaceAndWaitForLights>(duration, heading);
    }
    case 227: {
        const int32_t duration = R::ReadI32();
        const float heading = R::ReadF32();
        return Build<CTaskComplexLookBeforeCrossing>(duration, heading);
    }
    case 228:
        return Build<CTaskSimpleTurn180>();
    case 229:
        return Build<CTaskSimpleHailTaxi>();
    case 230:
        return Build<CTaskComplexHitResponse>(R::ReadI32());
    case 231:
        return Build<CTaskComplexHitByGunResponse>(R::ReadI32());
    case 236:
        return Build<CTaskComplexShelterFromRain>();
    case 237:
        return Build<CTaskComplexBoardStoppedVehicle>();
    case 238:
        return Build<CTaskSimpleWaitForStoppedVehicle>();
    case 239:
        return Build<CTaskSimpleShortPause>();
    case 240: {
        const bool jump = R::ReadU8() != 0;
        const bool thrown = R::ReadU8() != 0;
        return Build<CTaskComplexInAirAndLand>(jump, thrown);
    }
    case 241: {
        const bool jump = R::ReadU8() != 0;
        const bool thrown = R::ReadU8() != 0;
        // Type 241 has a third flag byte that type 240 does not, so the two cases cannot share
        // their reads.
        const bool spare = R::ReadU8() != 0;
        return Build<CTaskSimpleInAir>(jump, thrown, spare);
    }
    case 242: {
        // A landing anim outside the standard group would never play and so never end: it lands without one.
        const int32_t anim = R::ReadI32();
        // Anims 0 to 190 are kept as saved: 190 stays 190, while 191 or -5 becomes -1. The task is
        // built in either case, so a bad anim costs the ped its landing anim and not the task
        // itself.
        return Build<CTaskSimpleLand>(anim >= 0 && anim <= 190 ? anim : -1);
    }
    case 243: {
        R::ReadI32();   // the ped handle, rebuilt from the ped that runs the task
        const int32_t squad = R::ReadI32();
        const uint8_t leader = R::ReadU8();
        return Build<CTaskComplexFollowGroupOrders>(squad, leader);
    }
    case 250:
        return Build<CTaskComplexOnFire>();
    case 254:
        return ReadClimb();
    case 255:
        return Build<CTaskSimplePlayerOnFire>();
    case 258:
        return Build<CTaskComplexUseNearestScriptAttractor>();
    case 261:
        return Build<CTaskComplexBasic261>();
    case 262:
        return Build<CTaskComplexBasic262>();
    case 263:
        // ReadSave both reads the fields and constructs the task, so the stream can only be tested
        // afterwards; Checked does that and frees the object if the record was cut short.
        return Checked(CTaskSimpleChoke::ReadSave());
    case 268:
        return Build<CTaskComplexInWater>();
    case 269:
        return Checked(CTaskSimpleTriggerLookAt::ReadSave());
    case 270:
        return Build<CTaskSimpleClearLookAt>();
    case 271:
        return Build<CTaskSimpleSetDecisionTable>(R::ReadI32());
    case 274:
        return Build<CTaskComplexWaitInPlace>();
    case 275:
        // Null is returned here for an index outside its table as well as for a failed stream or a
        // full pool.
        return ReadScriptListUser();
    case 276:
        return Build<CTaskSimpleSetNoTaunts>(R::ReadU8());
    case 277: {
        const uint8_t side = R::ReadU8();
        // The record holds a side byte, a direction and two flag bytes, and the constructor takes
        // them in that same order.
        const CVec3 direction = R::ReadVec3();
        const bool high = R::ReadU8() != 0;
        const bool spare = R::ReadU8() != 0;
        return Build<CTaskComplexDieInAir>(side, direction, high, spare);
    }
    case 278:
        return Build<CTaskSimpleFollowIntoArea>(R::ReadPed());
    case 279:
        return Build<CTaskSimpleHailTaxiAndPause>(R::ReadI32());
    case 301: {
        const int32_t speech = R::ReadI32();
        const int32_t duration = R::ReadI32();
        return Build<CTaskSimpleSpeakLine>(speech, duration);
    }
    case 302:
        return Build<CTaskSimpleRudeGesture>();
    case 303: {
        const int32_t kind = R::ReadI32();
        const int32_t duration = R::ReadI32();
        return Build<CTaskSimpleFaceExpression>(kind, duration);
    }
    case 305:
        return Build<CTaskComplexFaceExpressions>();
    // The object's kind and handle are both always there; -1 (or a kind without a pool) is none.
    case 310: {
        const int32_t kind = R::ReadI32();
        const int32_t handle = R::ReadI32();
        const int32_t group = R::ReadI32();
        // Stays null when the kind matches none of the three branches. The task is still built,
        // with no object but with its saved group.
        CWorldEntity* object = nullptr;
        if (kind == ENTITY_TYPE_VEHICLE)
            object = CEntityPools::VehicleFromHandle(handle);
        else if (kind == ENTITY_TYPE_PED)
            object = CEntityPools::PedFromHandle(handle);
        else if (kind == ENTITY_TYPE_OBJECT)
            object = CEntityPools::ObjectFromHandle(handle);
        return Build<CTaskComplexFetchObject>(object, group);
    }
    case 311:
        // Read as 16 bits, where most neighbouring cases read 32; a wider read would swallow the
        // start of the next record.
        return Build<CTaskSimpleDuckFromShots>(R::ReadU16());
    case 401:
        return ReadNamedAnim();
    // Not among the restored types, but its writer saves four fields: they are read so the stream stays in step.
    case 402:
        // The saved group, anim and blends are passed on, so a task is returned for this type too
        // and the caller has to be ready for it.
        return ReadTimedAnim();
    case 403:
        return Build<CTaskSimpleHitFromBack>();
    case 404:
        return Build<CTaskSimpleHitFromFront>();
    case 405:
        return Build<CTaskSimpleHitFromLeft>();
    case 406:
        return Build<CTaskSimpleHitFromRight>();
    case 407:
        return Build<CTaskSimpleHitByGunFromRear>();
    case 408:
        return Build<CTaskSimpleHitByGunFromFront>();
    case 409:
        return Build<CTaskSimpleHitByGunFromLeft>();
    case 410:
        return Build<CTaskSimpleHitByGunFromRight>();
    case 411:
        return Build<CTaskSimpleHitWall>();
    case 412:
        return Build<CTaskSimpleCower>();
    case 413:
        return Build<CTaskSimpleHandsUp>(R::ReadI32());
    case 414:
        return Build<CTaskSimpleHitFromBehind>();
    case 415: {
        // Three widths in a row: one byte, an unsigned 16-bit value and a signed one. The limit
        // can therefore be negative, the duration cannot.
        const uint8_t mode = R::ReadU8();
        const uint16_t duration = R::ReadU16();
        const int16_t limit = R::ReadI16();
        return Build<CTaskSimpleCrouch>(mode, duration, limit);
    }
    case 416:
        return Build<CTaskSimpleChat>(R::ReadI32());
    case 419:
        return Build<CTaskSimpleDetonate>(R::ReadI32());
    case 420:
        return Build<CTaskSimpleUseAtm>();
    case 421:
        return Build<CTaskSimpleScratchHead>();
    case 422:
        return Build<CTaskSimpleLookAbout>(R::ReadI32());
    case 423:
        return Build<CTaskSimpleAbseil>();
    case 425: {
        // The blend is the second field in the record but the last constructor argument, after
        // both flags. Type 426 starts with the same two fields and has no flags.
        const int32_t sign = R::ReadI32();
        const float blend = R::ReadF32();
        const bool secondPair = R::ReadU8() != 0;
        const bool keepAnim = R::ReadU8() != 0;
        return Build<CTaskSimpleGangHandSign>(sign, secondPair, keepAnim, blend);
    }
    case 426: {
        const int32_t sign = R::ReadI32();
        const float blend = R::ReadF32();
        return Build<CTaskComplexGangHandSign>(sign, blend);
    }
    case 500:
        return Build<CTaskSimpleRunIntoWall>();
    case 501:
        return Build<CTaskSimpleEvadeStep>(R::ReadEntityRef(R::KINDS_VEHICLE_PED_OBJECT));
    case 502: {
        CWorldEntity* entity = R::ReadEntityRef(R::KINDS_VEHICLE_PED_OBJECT);
        // The direction is stored whatever the entity reference held, so it is read without
        // looking at the entity first.
        const CVec3 direction = R::ReadVec3();
        return Build<CTaskComplexEvadeStep>(entity, direction);
    }
    case 503:
        return Build<CTaskSimpleEvadeDive>(R::ReadVehicle());
    case 504: {
        CVehicleEntity* vehicle = R::ReadVehicle();
        const int32_t mode = R::ReadI32();
        const CVec3 point = R::ReadVec3();
        const uint8_t flag = R::ReadU8();
        return Build<CTaskComplexEvadeDive>(vehicle, mode, point, flag);
    }
    case 505: {
        CVehicleEntity* vehicle = R::ReadVehicle();
        // Types 505, 506 and 507 share one layout, a vehicle and then a float, and differ only in
        // the class that is built.
        const float strength = R::ReadF32();
        return Build<CTaskComplexHitByVehicle>(vehicle, strength);
    }
    case 506: {
        CVehicleEntity* vehicle = R::ReadVehicle();
        const float strength = R::ReadF32();
        return Build<CTaskSimpleRunDownByVehicle>(vehicle, strength);
    }
    case 507: {
        CVehicleEntity* vehicle = R::ReadVehicle();
        const float strength = R::ReadF32();
        return Build<CTaskSimpleBumpedByVehicle>(vehicle, strength);
    }
    // The passing side is not saved.
    case 508: {
        // The vehicle is the first field but the third argument. The last flag takes a full 32-bit
        // integer in the record, unlike the single-byte flags of most other types.
        CVehicleEntity* vehicle = R::ReadVehicle();
        const uint8_t moveState = R::ReadU8();
        const CVec3 target = R::ReadVec3();
        const bool headsForCar = R::ReadI32() != 0;
        return Build<CTaskComplexWalkRoundCar>(moveState, target, vehicle, headsForCar, static_cast<int8_t>(0));
    }
    case 509:
        return Checked(CTaskComplexWalkRoundBuilding::ReadSave());
    case 510: {
        // The move state is 32 bits wide here and in type 514, but a single byte in type 508.
        // Copying the read from one case to another would shift the fields that follow.
        const int32_t moveState = R::ReadI32();
        const CVec3 target = R::ReadVec3();
        CWorldEntity* entity = R::ReadEntityRef(R::KINDS_VEHICLE_PED_OBJECT);
        return Build<CTaskComplexWalkRoundObject>(moveState, target, entity);
    }
    case 511:
        return Build<CTaskComplexHitWallThenClimb>();
    case 512: {
        CWorldEntity* entity = R::ReadEntityRef(R::KINDS_VEHICLE_PED_OBJECT);
        const CVec3 direction = R::ReadVec3();
        return Build<CTaskComplexTurnAndCower>(entity, direction);
    }
    // The dive away comes back with its saved lying time.
    case 513:
        return Build<CTaskComplexDiveAway>(R::ReadI32());
    case 514: {
        const int32_t moveState = R::ReadI32();
        // The radius sits between the two points in the record and goes last in the call. Both
        // points are CVec3, so exchanging centre and target would compile without complaint.
        const CVec3 centre = R::ReadVec3();
        const float radius = R::ReadF32();
        const CVec3 target = R::ReadVec3();
        return Build<CTaskComplexWalkRoundFire>(moveState, centre, target, radius);
    }
    case 515:
        return Build<CTaskComplexStuckResponse>();
    case 600:
        return Build<CTaskComplexInvDeadPed>(R::ReadPed());
    case 601:
        return Build<CTaskComplexReactToGunAimedAt>(R::ReadPed());
    case 602: {
        // Only the order tells these two peds apart: the first read is the target, the second the
        // watched one.
        CPedEntity* target = R::ReadPed();
        CPedEntity* watched = R::ReadPed();
        const float range = R::ReadF32();
        return Build<CTaskComplexFireAtUntilClose>(target, watched, range);
    }
    case 604:
        return Build<CTaskComplexExtinguishFires>();
    case 700:
        // The car tasks mostly read themselves, since their ReadSave functions know their own
        // fields. The type id has already been consumed when they are called.
        return Checked(CTaskComplexCarEntry700::ReadSave());
    case 701:
        return Checked(CTaskComplexCarEntry701::ReadSave());
    case 702:
        return Checked(CTaskComplexCar702::ReadSave());
    case 703:
        return Checked(CTaskComplexCarEntry703::ReadSave());
    case 704: {
        CVehicleEntity* vehicle = R::ReadVehicle();
        const int32_t door = R::ReadI32();
        const int32_t delay = R::ReadI32();
        // These two flag bytes are what separates this record from that of type 705, which ends
        // after the delay and is given the constants false and true in their place.
        const bool stopFirst = R::ReadU8() != 0;
        const bool hurry = R::ReadU8() != 0;
        return Build<CTaskComplexGetOutOfCar>(vehicle, door, delay, stopFirst, hurry);
    }
    case 705: {
        CVehicleEntity* vehicle = R::ReadVehicle();
        const int32_t door = R::ReadI32();
        const int32_t delay = R::ReadI32();
        return Build<CTaskComplexLeaveCarAndDie>(vehicle, door, delay, false, true);
    }
    case 706:
        return Checked(CTaskComplexCar706::ReadSave());
    case 707:
        return Checked(CTaskComplexCar707::ReadSave());
    case 708:
        return Checked(CTaskComplexCarWaitThenFlee::ReadSave());
    case 709:
        return Checked(CTaskSimpleDriveCar::ReadSave());
    case 710:
        return Checked(CTaskComplexDriveToPosition::ReadSave());
    case 711:
        return Checked(CTaskComplexDrive711::ReadSave());
    case 712:
        return Checked(CTaskComplexEnterCarAsPassengerTimed::ReadSave());
    case 713:
        // Null from this call is the normal outcome while a ped is being loaded, because the ped
        // has then already been given the entry.
        return RebuildTimedCarEntry();
    case 714:
        return Checked(CTaskComplexLeaveAnyCar::ReadSave());
    case 715:
        return Checked(CTaskComplexEnterBoatAsDriver::ReadSave());
    case 716:
        return Checked(CTaskComplexLeaveBoat::ReadSave());
    case 717:
        return Build<CTaskComplexStealNearbyCar>();
    case 718:
        return Checked(CTaskComplexJoinCarAsPassenger::ReadSave());
    case 719: {
        CVehicleEntity* vehicle = R::ReadVehicle();
        const int32_t duration = R::ReadI32();
        return Build<CTaskSimpleCar719>(vehicle, duration);
    }
    case 720:
        return Checked(CTaskComplexShuffleSeats::ReadSave());
    case 721:
        return Checked(CTaskComplexDriveWaypoints::ReadSave());
    case 722:
        return Checked(CTaskComplexCarEntry722::ReadSave());
    case 723:
        return Checked(CTaskSimpleCarDriveManoeuvre::ReadSave());
    case 724:
        return Checked(CTaskComplexDriveToEntity::ReadSave());
    case 725:
        return Checked(CTaskComplexDrive::ReadSave());
    case 726:
        return Build<CTaskComplexCar726>(R::ReadVehicle());
    case 728:
        return Checked(CTaskComplexCarEntry728::ReadSave());
    case 729: {
        CVehicleEntity* vehicle = R::ReadVehicle();
        CWorldEntity* target = R::ReadEntityRef(R::KINDS_VEHICLE_PED_OBJECT);
        return Build<CTaskComplexCar729>(vehicle, target);
    }
    case 730:
        return Checked(CTaskComplexPassengerLeaveCar::ReadSave());
    case 800:
        return Checked(CTaskComplexGoToCarDoor::ReadSave());
    case 901: {
        const int32_t mode = R::ReadI32();
        const CVec3 point = R::ReadVec3();
        CWorldEntity* entity = R::ReadEntityRef(R::KINDS_VEHICLE_PED_OBJECT);
        // The offset is saved as one vector but passed as three separate floats, here and in type
        // 924.
        const CVec3 offset = R::ReadVec3();
        const float radius = R::ReadF32();
        const float slowDown = R::ReadF32();
        return Build<CTaskComplexReachPointShooting>(mode, point, entity, offset.x, offset.y, offset.z, radius,
                                                     slowDown);
    }
    case 902: {
        const float heading = R::ReadF32();
        const float rate = R::ReadF32();
        const float tolerance = R::ReadF32();
        return Build<CTaskSimpleAchvHeading>(heading, rate, tolerance);
    }
    case 903: {
        const int32_t mode = R::ReadI32();
        const CVec3 point = R::ReadVec3();
        const float radius = R::ReadF32();
        const float slowDown = R::ReadF32();
        // The two false values are not in the record; a restored task gets them whatever the saved
        // one was built with.
        return Build<CTaskComplexReachPointAndWait>(mode, point, false, false, radius, slowDown);
    }
    case 904: {
        const int32_t mode = R::ReadI32();
        const CVec3 point = R::ReadVec3();
        const float heading = R::ReadF32();
        // Only mode, point and heading are restored. The three trailing floats are fixed, so any
        // other values the saved task had are lost.
        return Build<CTaskComplexReachPointAndTurn>(mode, point, heading, 0.5f, 0.5f, 0.2f);
    }
    case 905:
        return Checked(CTaskComplexPointRoute::ReadSave());
    case 906: {
        const int32_t mode = R::ReadI32();
        const CVec3 point = R::ReadVec3();
        const float radius = R::ReadF32();
        const float slowDown = R::ReadF32();
        const float warp = R::ReadF32();
        // The comparison yields 0 or 1 even though the result is kept as an integer: a saved 5 is
        // passed on as 1. The same holds for the second flag below.
        const int32_t flag1 = R::ReadI32() != 0;
        const int32_t limit = R::ReadI32();
        const int32_t flag2 = R::ReadI32() != 0;
        // The record has the three floats first and then flag, limit, flag; the constructor wants
        // the integers first. Integers and floats convert silently into each other, so a misplaced
        // argument would not be reported.
        return Build<CTaskComplexReachPointOrWarp>(mode, point, flag1, limit, flag2, radius, slowDown, warp);
    }
    case 907:
        return Checked(CTaskComplexSeekEntity::ReadSave());
    case 911:
        // The entity is the only thing restored. The times and distances after it are constants,
        // so the flight starts over with a full set of limits.
        return Build<CTaskComplexSmartFleeEntity>(R::ReadEntityRef(R::KINDS_VEHICLE_PED_OBJECT), 0, 1000000, 1000,
                                                  60.0f, 1.0f);
    case 917: {
        CPedEntity* other = R::ReadPed();
        // The mode is read before the point but passed after it.
        const int32_t mode = R::ReadI32();
        const CVec3 point = R::ReadVec3();
        return Build<CTaskComplexAvoidOthPed>(other, point, mode);
    }
    case 918: {
        const CVec3 point = R::ReadVec3();
        const int32_t mode = R::ReadI32();
        const float radius = R::ReadF32();
        CVehicleEntity* vehicle = R::ReadVehicle();
        const int32_t model = R::ReadI32();
        // The vehicle decides between two constructors, and they order their first two arguments
        // differently: mode then point with a vehicle, point then mode without one. All five
        // fields have been read by now, so both paths leave the stream at the same place.
        if (vehicle)
            return Build<CTaskComplexTravelToPoint>(mode, point, vehicle, model, radius);
        return Build<CTaskComplexTravelToPoint>(point, mode, model, radius);
    }
    case 920: {
        CWorldEntity* entity = R::ReadEntityRef(R::KINDS_VEHICLE_PED);
        R::ReadU8();   // the entity-mode byte; the constructor chosen sets the mode
        // The point is part of the record even when an entity was found, so it is read before the
        // choice below and simply ignored in that case.
        const CVec3 point = R::ReadVec3();
        // The saved entity wins. If it is null, the task falls back to facing the saved point,
        // with the same two constants.
        if (entity)
            return Build<CTaskComplexFaceTarget>(entity, 0.5f, 0.2f);
        return Build<CTaskComplexFaceTarget>(point, 0.5f, 0.2f);
    }
    case 924: {
        const int32_t mode = R::ReadI32();
        CWorldEntity* entity = R::ReadEntityRef(R::KINDS_VEHICLE_PED_OBJECT);
        const CVec3 offset = R::ReadVec3();
        // The offset comes before the point here, while type 901 has the point before the entity
        // and the offset after it. The two layouts look alike but cannot be exchanged.
        const CVec3 point = R::ReadVec3();
        return Build<CTaskComplexReachPointAiming>(mode, point, entity, offset.x, offset.y, offset.z, 0.5f, 4.0f);
    }
    case 927: {
        CWorldEntity* entity = R::ReadEntityRef(R::KINDS_VEHICLE_PED_OBJECT);
        // The record mixes floats and integers, while the constructor takes the four integer times
        // together and then the three floats. Check each name against its position when changing
        // this call, since a float passed for a time would be converted without an error.
        const uint8_t armed = R::ReadU8();
        const float safeDistance = R::ReadF32();
        const int32_t duration = R::ReadI32();
        const int32_t drawInterval = R::ReadI32();
        const int32_t fireInterval = R::ReadI32();
        const float vehicleDistance = R::ReadF32();
        const int32_t recheckInterval = R::ReadI32();
        const float moveThreshold = R::ReadF32();
        return Build<CTaskComplexEscapeEntity>(entity, armed, duration, drawInterval, fireInterval, recheckInterval,
                                               safeDistance, vehicleDistance, moveThreshold);
    }
    case 931:
        return Checked(CTaskComplexPointRouteWithAnims::ReadSave());
    case 933: {
        CWorldEntity* entity = R::ReadEntityRef(R::KINDS_VEHICLE_PED_OBJECT);
        // Two floats in a row, told apart only by their order: standing range first, then aiming
        // range.
        const float standRange = R::ReadF32();
        const float aimRange = R::ReadF32();
        return Build<CTaskComplexApproachAndAim>(entity, standRange, aimRange);
    }
    case 1000:
        return Checked(CTaskComplexAttackPed::ReadSave());
    case 1003:
        return Checked(CTaskComplexAttackVehicle::ReadSave());
    case 1017: {
        CWorldEntity* target = R::ReadEntityRef(R::KINDS_VEHICLE_PED_OBJECT);
        const CVec3 point = R::ReadVec3();
        // The byte is read unsigned and then made signed, so a saved 255 becomes -1.
        const int8_t command = static_cast<int8_t>(R::ReadU8());
        const int16_t burst = R::ReadI16();
        const bool snap = R::ReadU8() != 0;
        // The burst goes the other way, from signed to unsigned 16 bits: a saved -1 reaches the
        // constructor as 65535. The point is split into its three coordinates and moves to the end
        // of the call.
        return Build<CTaskSimpleUseGun>(target, command, static_cast<uint16_t>(burst), snap, point.x, point.y,
                                        point.z);
    }
    case 1020:
        return Checked(CTaskSimpleAimAndFire::ReadSave());
    case 1022:
        return Checked(CTaskSimpleShootFromVehicle::ReadSave());
    case 1204: {
        CPedEntity* partner = R::ReadPed();
        char tag[32];
        // The tag takes up a fixed 32 bytes in the record, whatever the length of its text. The
        // array is local to this case, so its address is good only until the constructor returns.
        R::ReadText(tag, sizeof tag);
        const uint8_t leader = R::ReadU8();
        const float fraction = R::ReadF32();
        const uint8_t acts = R::ReadU8();
        const uint8_t conversation = R::ReadU8();
        const uint8_t fallback = R::ReadU8();
        const CVec3 point = R::ReadVec3();
        // The tag leads the call although the partner leads the record, and the fraction moves
        // behind the four byte values. Those four have the same type, so only their order keeps
        // them apart.
        return Build<CTaskComplexChatWithPartner>(tag, partner, leader, acts, conversation, fallback, fraction, point);
    }
    case 1219:
        return Build<CTaskComplexAnswerInvite>(R::ReadU8());
    case 1301: {
        const uint8_t first = R::ReadU8();
        const uint8_t second = R::ReadU8();
        const uint8_t third = R::ReadU8();
        return Build<CTaskSimpleSetMindFlags>(first, second, third);
    }
    case 1303: {
        const CVec3 position = R::ReadVec3();
        const float value = R::ReadF32();
        const int32_t mode = R::ReadI32();
        CWorldEntity* target = R::ReadEntityRef(R::KINDS_VEHICLE_PED_OBJECT);
        // The constructor is given the address of a local, valid only while it runs. The float
        // that follows the position in the record becomes the last argument.
        return Build<CTaskSimpleJetpackFlight>(&position, mode, target, value);
    }
    case 1304: {
        CPedEntity* ped = R::ReadPed();
        const CVec3 point = R::ReadVec3();
        // The ped is read first and passed second, and the point goes in by address, as in type
        // 1303.
        return Build<CTaskSimpleSwim>(&point, ped);
    }
    case 1306:
        return Build<CTaskSimpleSetCrouch>(R::ReadI32());
    case 1307:
        return Build<CTaskSimpleWaitForSameArea>(R::ReadPed());
    case 1308:
        // Nothing but the id is read for this type, so a restored task starts from these fixed
        // arguments.
        return Build<CTaskSimpleStandOnEscalator>(0, 1, 0, kFactoryHoldBlend);
    case 1309:
        return Build<CTaskComplexProzzy>(R::ReadPed());
    case 1600:
        return Build<CTaskComplexUseMobilePhone>(R::ReadI32());
    case 1604:
        return Build<CTaskComplexUseGoggles>();
    case 1800: {
        // Eight bytes are read for the name, so a longer buffer here would run into the next
        // record.
        char name[8];
        R::ReadText(name, sizeof name);
        return Build<CTaskComplexScriptBrainTasks>(name);
    }
    case 1801:
        return Build<CTaskSimpleFinishNow>();
    default:
        // Only the id has been consumed at this point. If the unknown type had fields, they are
        // still in the stream and the next read would take them for a new record, so a type that
        // writes fields needs a case here that reads them all.
        return nullptr;
    }
}
