/*
 * Runs the script commands numbered from 1000 to 1099 for one script thread. A command's operands
 * are read from the script stream into the shared ScriptParams array, handles are turned into
 * entities through the pools, and the entity is then changed or queried. Results go back through
 * the front of that same array, so operands still needed must be used or copied before a result is
 * stored over them. Conditions answer through the thread's compare flag instead, and a handle that
 * finds no entity makes them false.
 */
#include <algorithm>
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/CreditsRoll.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/paths/VehicleDriveState.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/script/ScriptArithmetic.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/Task.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// The pad bit the script sets to lock the player, and the radius of the safe state it takes.
constexpr uint16_t kBlock10PadLockBit = 1u << 7;
constexpr float kBlock10LockRadius = 10000.0f;
// Radius of the sphere round the player in which command 1012 resets vehicles when its operand is
// zero.
constexpr float kBlock10SecureRadius = 4000.0f;
// The statistic the script writes directly.
constexpr int32_t kBlock10ScriptStat = 148;
// The divisor of the unit conversions, as the nearest float.
constexpr float kBlock10UnitDivisor = 0.3f;
// The drive task and the task a ped in a car runs while it shoots from it.
constexpr int32_t kBlock10DriveTask = 709;
constexpr int32_t kBlock10CarShootTask = 1022;

// The number of the script's mission-audio slots, 1-4; the audio system counts them from 0.
bool Block10AudioSlot(int32_t slot) { return slot >= 1 && slot <= 4; }

// The passenger slot a seat operand names; null for a seat outside the vehicle's seats.
CPedEntity* const* Block10Seat(const CVehicleEntity* vehicle, int32_t seat)
{
    // The upper bound is the smaller of the vehicle's own limit and kSeats: with maxPassengers 3,
    // seats 0 to 2 pass and 3 is refused, while a limit above kSeats still stops at kSeats - 1.
    // Negative seats are refused too, so the index below stays in range.
    if (!vehicle || seat < 0 || seat >= std::min<int32_t>(vehicle->maxPassengers, CVehicleEntity::kSeats))
        return nullptr;
    // The address of the slot is returned, not its occupant, so that callers can tell a seat that
    // does not exist (null result) from an empty one (a slot holding null).
    return &vehicle->passengers[seat];
}

// The leaf of the ped's current primary task chain runs the drive task or shoots from the car.
bool Block10DrivesOrShoots(const CPedEntity* ped)
{
    // Only the leaf is looked at: if the drive task has handed over to a subtask of another type,
    // the answer is false. A ped without a mind has no tasks and counts as neither.
    const CTask* leaf = ped->mind ? ped->mind->taskManager.CurrentLeaf() : nullptr;
    if (!leaf)
        return false;
    const int32_t type = leaf->GetTypeId();
    return type == kBlock10DriveTask || type == kBlock10CarShootTask;
}

// The world point of an offset in the entity's frame.
CVec3 Block10OffsetPoint(CWorldEntity* entity, const CVec3& offset)
{
    // The offset goes through the matrix as a direction and the position is added separately, so
    // the entity's translation is counted once.
    return entity->GetPosition() + MultiplyDirection(entity->GetFullMatrix(), offset);
}

} // namespace

// Returns 0 for a command that has a case, even if it found nothing to act on, and -1 for any
// other number; command 1047 passes on the result of the mission start. Early returns come after
// ReadParameters, so the operands are consumed even when the handle is stale.
int8_t CScriptThread::HandleOpcodeBlock10(int32_t op)
{
    switch (op) {
    // Accepted without reading operands or changing state; without these cases the numbers would
    // reach the default and return -1.
    case 1000:
    case 1002:
        return 0;
    case 1003:
        CScreenMessages::ClearBriefs();
        return 0;
    case 1005: {
        ReadParameters(2);
        // A dynamic_cast of null gives null, so a stale handle and a vehicle that is not a
        // CCarEntity both end here without effect.
        if (auto* car = dynamic_cast<CCarEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i))) {
            if (ScriptParams[1].i != 0)
                car->carFlags |= CCarEntity::kCarFlagNoUpsideDownImpactDamage;
            else
                car->carFlags &= static_cast<uint8_t>(~CCarEntity::kCarFlagNoUpsideDownImpactDamage);
        }
        return 0;
    }
    case 1006: {
        ReadParameters(1);
        CPedEntity* ped = CPlayerRecord::GetPed(ScriptParams[0].i);
        // The order of the tests matters: the static_cast is reached only after IsPlayerType has
        // confirmed the ped's type.
        UpdateCompareFlag(ped && ped->IsPlayerType() && static_cast<CPlayerPedEntity*>(ped)->IsFreeToInteract());
        return 0;
    }
    case 1007: {
        ReadParameters(1);
        const int32_t player = ScriptParams[0].i;
        // A player without a pad misses only the lock bit; the safe state and the engine-wide
        // scene lock below are set either way. The bit is OR-ed in, so other reasons for which the
        // pad is disabled stay in force.
        if (CControlPad* pad = CControlPad::ForPlayer(player))
            pad->disableFlags |= kBlock10PadLockBit;
        CPlayerRecord::SetSafeState(player, true, kBlock10LockRadius);
        CScriptEngine::sceneLocked = 1;
        return 0;
    }
    case 1008:
        ReadParameters(1);
        // The request is stored as 2 for a nonzero operand and 1 for zero, so this command never
        // leaves the value at 0.
        CScriptEngine::drawListClear = ScriptParams[0].i != 0 ? 2 : 1;
        return 0;
    case 1011: {
        ReadParameters(1);
        const CVehicleEntity* car = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!car) {
            // The result variables follow the operands in the script stream. They must be stepped
            // over, or the thread would read them as its next command; the script's variables keep
            // their old values.
            SkipResultVariables(2);
            return 0;
        }
        ScriptParams[0].i = car->colours[0];
        ScriptParams[1].i = car->colours[1];
        WriteParameters(2);
        return 0;
    }
    case 1012:
        ReadParameters(1);
        // The two halves are not mirror images: a nonzero operand only sets the flag on all
        // vehicles, while zero clears it and then also resets the vehicles near the player.
        if (ScriptParams[0].i != 0) {
            CWorldGrid::SetVehicleFlag21ForAll(true);
        } else {
            CWorldGrid::SetVehicleFlag21ForAll(false);
            const CVec3 at = CPlayerRecord::GetPosition(-1);
            CWorldGrid::ResetVehiclesInSphere(at.x, at.y, at.z, kBlock10SecureRadius);
        }
        return 0;
    case 1013: {
        ReadParameters(2);
        CVehicleEntity* car = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!car)
            return 0;
        // A zero operand makes the vehicle undamageable, so it is first put out and repaired;
        // otherwise it would enter that state still burning or damaged.
        if (ScriptParams[1].i == 0)
            car->ExtinguishAndRepair();
        car->SetVehicleFlag(VehicleFlag::canBeDamaged, ScriptParams[1].i != 0);
        return 0;
    }
    case 1021:
        ReadParameters(2);
        if (CControlPad* pad = CControlPad::ForPlayer(ScriptParams[0].i))
            pad->SetScriptValue(ScriptParams[1].i);
        return 0;
    case 1022: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i)) {
            // Only the low 16 bits are kept: 65537 is stored as 1 and -1 as 65535. Flag 49 is set
            // with the value, even when the value is 0.
            ped->scriptValue = static_cast<uint16_t>(ScriptParams[1].i);
            ped->SetPedFlag(49, true);
        }
        return 0;
    }
    case 1024:
    case 1031: {
        ReadParameters(4);
        const int32_t handle = ScriptParams[0].i;
        // Both pool results are cast to the common base so that the conditional has one type; a
        // null stays null through the cast, and one test below covers both commands.
        CWorldEntity* entity = op == 1024 ? static_cast<CWorldEntity*>(CEntityPools::ObjectFromHandle(handle))
                                          : static_cast<CWorldEntity*>(CEntityPools::VehicleFromHandle(handle));
        if (!entity) {
            SkipResultVariables(3);
            return 0;
        }
        // The point is finished before any result is stored, because the results reuse the slots:
        // ScriptParams[1] holds the x offset here and the y result two lines later.
        const CVec3 p = Block10OffsetPoint(entity, CVec3(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f));
        ScriptParams[0].f = p.x;
        ScriptParams[1].f = p.y;
        ScriptParams[2].f = p.z;
        WriteParameters(3);
        return 0;
    }
    case 1033:
    case 1035:
        return 0;
    case 1036:
        UpdateCompareFlag(CContentOptions::IsRestrictedEdition());
        return 0;
    case 1037:
        ReadParameters(1);
        // Slot 4 clears index 3, while 0 or 5 is ignored.
        if (Block10AudioSlot(ScriptParams[0].i))
            CAudioSystem::ClearMissionAudio(ScriptParams[0].i - 1);
        return 0;
    case 1044:
        ReadParameters(2);
        CPlayerRecord::Get(ScriptParams[0].i).scriptSwitch = ScriptParams[1].i != 0 ? 1 : 0;
        return 0;
    case 1046:
        return 0;
    case 1047:
        ReadParameters(1);
        return CScriptEngine::StartMission(this, ScriptParams[0].i);
    case 1048: {
        ReadParameters(2);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i))
            object->m_flags = ScriptParams[1].i != 0 ? (object->m_flags | ENTITY_FLAG_MODEL_BIT1)
                                                     : (object->m_flags & ~ENTITY_FLAG_MODEL_BIT1);
        return 0;
    }
    case 1050: {
        ReadParameters(2);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        int32_t ammo = 0;
        // A missing ped ends the loop at once and leaves the ammo at 0. The search does not stop
        // at a match, so if two slots held the same type, the later slot's total would be
        // returned, not the sum.
        for (int32_t slot = 0; ped && slot < CPedEntity::kWeaponSlots; ++slot)
            if (static_cast<int32_t>(ped->weapons[slot].weaponType) == ScriptParams[1].i)
                ammo = ped->weapons[slot].ammoTotal;
        ScriptParams[0].i = ammo;
        WriteParameters(1);
        return 0;
    }
    case 1053:
        ReadParameters(1);
        CGameCamera::SetNearClipOverride(ScriptParams[0].f);
        return 0;
    case 1054: {
        ReadParameters(1);
        int32_t station = ScriptParams[0].i;
        // The value -1 leaves the current station as it is.
        if (station == -1)
            return 0;
        // Stations 11 and 12 end up the same: 10 is passed on as 11, but 11 first becomes 12 and
        // is passed on as 13, just as 12 is.
        if (station == 11)
            station = 12;
        CAudioSystem::SetRadioStation(station + 1);
        return 0;
    }
    case 1059: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        const float value = ScriptParams[1].f;
        if (!vehicle)
            return 0;
        // Only records that have the factor take it: the plain car its grip factor, the two-wheelers theirs.
        if (auto* bike = dynamic_cast<CMotorbikeEntity*>(vehicle))
            bike->tractionScale = value;
        else if (auto* car = dynamic_cast<CCarEntity*>(vehicle); car && vehicle->vehicleKind == 0)
            car->nitroTimer = value;
        return 0;
    }
    case 1060:
        UpdateCompareFlag(CFrontEndOptions::languageIndex != 0);
        return 0;
    case 1061:
        ReadParameters(1);
        // Dividing by 0.3 turns 3.0 into about 10.0. The value stays a float here; command 1069 is
        // the integer form.
        ScriptParams[0].f = ScriptParams[0].f / kBlock10UnitDivisor;
        WriteParameters(1);
        return 0;
    case 1064: {
        ReadParameters(2);
        if (CVehicleEntity* car = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            car->driveState.SetFlag(DRIVE_FLAG_BIT2, ScriptParams[1].i != 0);
        return 0;
    }
    case 1067: {
        ReadParameters(6);
        const ScriptParam* p = ScriptParams;
        // The script may give any two opposite corners, so each axis is sorted on its own: x
        // values of 10 and -5 become a box from -5 to 10.
        CWorldGrid::ClearPedsInBox(CVec3(std::min(p[0].f, p[3].f), std::min(p[1].f, p[4].f), std::min(p[2].f, p[5].f)),
                                   CVec3(std::max(p[0].f, p[3].f), std::max(p[1].f, p[4].f), std::max(p[2].f, p[5].f)));
        return 0;
    }
    case 1068:
        ReadParameters(1);
        CStatTracker::WriteValue(kBlock10ScriptStat, static_cast<float>(ScriptParams[0].i));
        return 0;
    case 1069: {
        ReadParameters(1);
        // An operand of 10 gives 33.33, which is stored as 33. A float holds whole numbers exactly
        // only up to 16777216, so larger operands are already rounded before the division.
        const float converted = static_cast<float>(ScriptParams[0].i) / kBlock10UnitDivisor;
        // Beyond some 644 million the quotient leaves the integer range: it saturates.
        ScriptParams[0].i = script_arith::Truncate(converted);
        WriteParameters(1);
        return 0;
    }
    case 1070:
        ReadParameters(2);
        CStatTracker::SetIfLess(ScriptParams[0].i, ScriptParams[1].i);
        return 0;
    case 1071:
        return 0;
    case 1072: {
        ReadParameters(3);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        CVehicleEntity* car = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        const int32_t seat = ScriptParams[2].i;
        if (!ped || !car)
            return 0;
        // The ped's running tasks are flushed before it is seated, so that they do not carry on
        // for a ped that is suddenly in a car.
        if (ped->mind)
            ped->mind->FlushAll(false);
        // The task lives on the stack and is run directly by Perform instead of being given to the
        // task manager, so it ends with this case. A negative seat passes door 0 instead of
        // looking one up.
        CTaskSimplePlaceInCarAsPassenger place(car, seat >= 0 ? CCarDoorAccess::DoorOfPassengerSeat(car, seat) : 0,
                                               nullptr);
        // Must be set before Perform, which runs the task with the values it has at that moment.
        place.warp = true;
        place.Perform(ped);
        return 0;
    }
    case 1073: {
        ReadParameters(2);
        CPedEntity* const* seat = Block10Seat(CEntityPools::VehicleFromHandle(ScriptParams[0].i), ScriptParams[1].i);
        // False for a seat outside the vehicle and for a stale handle as well, so false does not
        // prove that somebody sits there.
        UpdateCompareFlag(seat && !*seat);
        return 0;
    }
    case 1074: {
        ReadParameters(2);
        CPedEntity* const* seat = Block10Seat(CEntityPools::VehicleFromHandle(ScriptParams[0].i), ScriptParams[1].i);
        // The value -1 covers an empty seat, a seat outside the vehicle and a missing vehicle
        // alike.
        ScriptParams[0].i = seat && *seat ? CEntityPools::PedHandle(*seat) : -1;
        WriteParameters(1);
        return 0;
    }
    case 1075:
    case 1094: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i)) {
            const bool on = ScriptParams[1].i != 0;
            // The commands have opposite senses: 1075 stores its operand in flag 42 as given,
            // while 1094 stores the inverse in flag 44, so an operand of 1 clears that flag.
            if (op == 1075)
                ped->SetPedFlag(42, on);
            else
                ped->SetPedFlag(44, !on);
        }
        return 0;
    }
    case 1076:
        CCreditsRoll::Start();
        return 0;
    case 1077:
        CCreditsRoll::Stop();
        return 0;
    case 1078:
        // Holds while the credits are not running, which lets a script that started them with
        // command 1076 wait for their end.
        UpdateCompareFlag(!CCreditsRoll::IsRunning());
        return 0;
    case 1084:
        ReadParameters(1);
        // Stored inverted: an operand of 0 sets the byte to 1, and any other operand sets it to 0.
        CGameCamera::scriptFlagByte = ScriptParams[0].i == 0 ? 1 : 0;
        return 0;
    case 1086:
    case 1087:
    case 1088:
        return 0;
    case 1089: {
        ReadParameters(1);
        const CVehicleEntity* car = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        ScriptParams[0].i = car ? car->m_modelIndex : -1;
        WriteParameters(1);
        return 0;
    }
    case 1093:
        // One of the three flags is enough; the script does not learn which.
        UpdateCompareFlag(CCheatCodes::flags[35] || CCheatCodes::flags[41] || CCheatCodes::flags[42]);
        return 0;
    case 1096: {
        ReadParameters(2);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        const CVehicleEntity* car = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        // The vehicle pointer alone is not taken as proof of sitting in it: IsInVehicle must
        // agree. Block10DrivesOrShoots comes last because it needs a ped that is not null.
        UpdateCompareFlag(ped && car && ped->IsInVehicle() && ped->vehicle == car && Block10DrivesOrShoots(ped));
        return 0;
    }
    case 1097: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(ped && ped->IsInVehicle() && ped->vehicle && Block10DrivesOrShoots(ped));
        return 0;
    }
    case 1099: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        bool free = ped && !ped->IsInVehicle();
        // On foot, a ped without a mind counts as free, since it has no tasks to stand in the way.
        if (free && ped->mind) {
            const CPedTaskManager& tasks = ped->mind->taskManager;
            // Either task makes the ped not free. They are looked up by type with
            // FindCurrentTaskOfType, not just compared with the leaf as in Block10DrivesOrShoots.
            free = !tasks.FindCurrentTaskOfType(700) && !tasks.FindCurrentTaskOfType(701);
        }
        UpdateCompareFlag(free);
        return 0;
    }
    default:
        // Numbers inside the range that have no case, such as 1001 and 1004, end here too.
        return -1;
    }
}
