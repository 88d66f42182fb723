/*
 * Runs script commands with numbers between 400 and 499: corner and point locate tests, weapons,
 * weather, mission release, text messages, roads and vehicle properties. It also defines helpers
 * that other script commands rely on, namely the stopped tests for peds and vehicles and the pair
 * MakePedOfType and AddCreatedPed, which create a ped and then register it. HandleOpcodeBlock04
 * picks the case, and operands and results share ScriptParams. A command that cannot deliver its
 * results must still step over the result variables, or the script position would be wrong for the
 * next command.
 */
#include <algorithm>
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PolicePed.h"
#include "Code/peds/RescuePed.h"
#include "Code/peds/StreetPed.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptLocateArea.h"
#include "Code/script/ScriptThread.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

// Where a locate test looks for a ped: its vehicle while it sits in one, else the ped.
CVec3 PedLocatePosition(const CPedEntity* ped)
{
    // ped must not be null. If the flag says in a vehicle but the pointer is null, the ped's own
    // position is used.
    return ped->IsInVehicle() && ped->vehicle ? ped->vehicle->GetPosition() : ped->GetPosition();
}

// 0 any means, 1 on foot, 2 in a vehicle: by the in-vehicle flag alone.
bool PedMeansMatch(const CPedEntity* ped, int32_t means)
{
    // Because the pointer is not looked at, a ped flagged as seated with no vehicle set still
    // counts as in a vehicle, although its position is then its own.
    if (means == 1)
        return !ped->IsInVehicle();
    if (means == 2)
        return ped->IsInVehicle();
    return true;
}

// The model of a weapon type's first skill record, -1 for a type without one.
int32_t WeaponModelOf(int32_t type)
{
    // The bounds are checked before the table is read, as Get is handed the type directly.
    return type >= 0 && type < CWeaponData::kRecordCount ? CWeaponData::Get(type, 1).modelId1 : -1;
}

// A player ped takes the slot up through its control; any other ped switches to it at once.
void ChooseWeaponSlot(CPedEntity* ped, int32_t slot)
{
    // The player's slot is only noted as a choice, so the current weapon need not have changed
    // when this returns. Without playerData there is nowhere to note it and nothing happens.
    if (ped->IsPlayerType()) {
        if (ped->playerData)
            ped->playerData->chosenWeaponSlot = static_cast<int8_t>(slot);
    } else {
        ped->SwitchToSlot(slot);
    }
}

// The buoyancy value the car and two-wheeler kinds keep from their handling record, or null.
float* BuoyancyValueOf(CVehicleEntity* vehicle)
{
    // A pointer to the field is returned so that the caller can write it. The casts give null for
    // a vehicle of another class, and null here tells the caller to leave buoyancy alone.
    if (auto* car = dynamic_cast<CCarEntity*>(vehicle))
        return &car->buoyancyValue;
    if (auto* bike = dynamic_cast<CMotorbikeEntity*>(vehicle))
        return &bike->buoyancyValue;
    return nullptr;
}

// A heavy vehicle has the heavy bit and three times the handling's mass, five times its turn mass and twice its
// buoyancy; otherwise the three come from the handling record as they are.
void SetVehicleHeavy(CVehicleEntity* vehicle, bool heavy)
{
    // The bit is set or cleared before the handling record is looked at, so a vehicle without one
    // still changes its collision flag.
    if (heavy)
        vehicle->m_physicalFlags |= PHYS_HEAVY_IN_COLLISIONS;
    else
        vehicle->m_physicalFlags &= ~PHYS_HEAVY_IN_COLLISIONS;
    const CCarHandling* h = vehicle->handling;
    if (!h)
        return;
    // The values are worked out from the handling record and not from the vehicle's present ones,
    // so repeating the command does not multiply them again: a mass of 1500 becomes 4500 each time
    // and returns to 1500 when heavy is switched off.
    vehicle->m_mass = h->mass * (heavy ? 3.0f : 1.0f);
    vehicle->m_turnMass = h->value2 * (heavy ? 5.0f : 1.0f);
    if (float* buoyancy = BuoyancyValueOf(vehicle))
        *buoyancy = h->buoyancy * (heavy ? 2.0f : 1.0f);
}

} // namespace

// Turns the model operand of a type 6 ped into the value CPolicePed is built with. 283, 285, 286
// and 287 have their own kinds; the remaining numbers from 280 to 287 give 0, so 284 becomes 0. A
// number outside that range is returned unchanged, so 3 stays 3.
int32_t CScriptEngine::PoliceKindFromModel(int32_t model)
{
    switch (model) {
    case 283: return 7;
    case 285: return 2;
    case 286: return 4;
    case 287: return 5;
    default: return model >= 280 && model <= 287 ? 0 : model;
    }
}

bool CScriptEngine::IsVehicleStopped(const CVehicleEntity* vehicle)
{
    // The limit grows with the time step, and taking the smaller of the last two keeps one long
    // frame from raising it. Steps of 1.0 and 2.0 give a limit of 0.01, not 0.02.
    const float step = std::min(CFrameClock::timeStep, CFrameClock::previousTimeStep);
    return vehicle->moveSpeed.Length() <= 0.01f * step;
}

// A seated ped is judged by its vehicle alone. On foot, each check can only rule the ped out: the
// player's animations, the move state, the flags and the animation velocity must all agree before
// it counts as stopped. ped must not be null.
bool CScriptEngine::IsPedStopped(const CPedEntity* ped)
{
    // The limit here uses the current time step only, whereas IsVehicleStopped takes the smaller
    // of two, so the two can differ for the same vehicle in one frame.
    if (ped->IsInVehicle() && ped->vehicle)
        return ped->vehicle->moveSpeed.Length() <= 0.01f * CFrameClock::timeStep;
    if (ped->IsPlayerType()) {
        // Any one of these four animations on the clump means the player is not stopped. With no
        // clump there is nothing to look up, and the checks below decide.
        if (const SgClump* clump = ped->GetClump()) {
            for (int32_t anim : {6, 7, 116, 118})
                if (AnimClumpGetAssociation(clump, anim))
                    return false;
        }
    }
    if (ped->currentMoveState > 3)
        return false;
    const uint64_t flags = ped->pedFlags[0];
    // Bit 0 must be set and bits 9 and 10 clear: a word of 1 passes, while 0 and 513 (bits 0 and
    // 9) fail.
    if (!(flags & 1u) || (flags & (1u << 9)) || (flags & (1u << 10)))
        return false;
    // The test is for exactly zero on both axes, with no tolerance.
    return ped->animVelocity[0] == 0.0f && ped->animVelocity[1] == 0.0f;
}

// 417-421 on a rectangle, 422-426 on a box: on foot, in a vehicle, stopped, stopped on foot, stopped in a vehicle.
void CScriptThread::TestPedInBox(int32_t op)
{
    const bool threeD = op >= 422;
    // The distance from the first command of the group is the form. 425 gives 3: on foot and
    // stopped. 418 gives 1: in a vehicle, moving or not. 419 gives 2: stopped by any means.
    const int32_t form = op - (threeD ? 422 : 417);
    ReadParameters(threeD ? 8 : 6);
    const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
    // The corners start at slot 1, behind the ped handle, and the marker flag comes last: slot 7
    // for a box, slot 5 for a rectangle, which has no z values.
    const LocateArea area = CornerArea(1, threeD);
    const int32_t marker = ScriptParams[threeD ? 7 : 5].i;
    const int32_t means = form == 0 || form == 3 ? 1 : (form == 1 || form == 4 ? 2 : 0);
    const bool stopped = form >= 2;
    bool result = false;
    if (ped && (!stopped || CScriptEngine::IsPedStopped(ped)))
        result = InLocateArea(PedLocatePosition(ped), area, threeD) && PedMeansMatch(ped, means);
    // The flag is written for a dead handle too, as false. The marker does not depend on the
    // result and uses the same area as the test.
    UpdateCompareFlag(result);
    if (marker != 0)
        PlaceLocateMarker(this, area, threeD);
}

// 427 on a rectangle, 428 on a box; both ask for the car to be stopped.
void CScriptThread::TestCarInBox(int32_t op)
{
    const bool threeD = op == 428;
    ReadParameters(threeD ? 8 : 6);
    // The operands are laid out as in TestPedInBox, with a car handle in slot 0. A car that is
    // gone or still moving gives false.
    const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
    const LocateArea area = CornerArea(1, threeD);
    const int32_t marker = ScriptParams[threeD ? 7 : 5].i;
    bool result = false;
    if (vehicle && CScriptEngine::IsVehicleStopped(vehicle))
        result = InLocateArea(vehicle->GetPosition(), area, threeD);
    UpdateCompareFlag(result);
    if (marker != 0)
        PlaceLocateMarker(this, area, threeD);
}

// 429 and 430 flat, 431 and 432 in 3-D; 430 and 432 also ask for the car to be stopped.
void CScriptThread::TestCarNearPoint(int32_t op)
{
    const bool threeD = op >= 431;
    const bool stopped = op == 430 || op == 432;
    ReadParameters(threeD ? 8 : 6);
    const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
    // The slots are the same as for the corner tests, but PointArea builds the area from them
    // instead of CornerArea, so the two calls cannot be swapped.
    const LocateArea area = PointArea(1, threeD);
    const int32_t marker = ScriptParams[threeD ? 7 : 5].i;
    bool result = false;
    // The stopped test is skipped for 429 and 431, so a car passing through the area is enough for
    // them.
    if (vehicle && (!stopped || CScriptEngine::IsVehicleStopped(vehicle)))
        result = InLocateArea(vehicle->GetPosition(), area, threeD);
    UpdateCompareFlag(result);
    if (marker != 0)
        PlaceLocateMarker(this, area, threeD);
}

// 456: a mission ped of a type and model made a passenger of the car (seat < 0: by door 0).
void CScriptThread::CreatePassengerCommand()
{
    ReadParameters(4);
    CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
    const int32_t type = ScriptParams[1].i;
    const int32_t model = ScriptParams[2].i;
    const int32_t seat = ScriptParams[3].i;
    // The car is looked up first so that no ped is created when there is nothing to seat it in.
    CPedEntity* ped = vehicle ? MakePedOfType(type, model) : nullptr;
    if (!ped) {
        ScriptParams[0].i = -1;
        WriteParameters(1);
        return;
    }
    ped->SetCreatorKind(PED_CREATOR_MISSION);
    ped->SetPedFlag(31, false);
    // In a vehicle with bit 9 set the ped is marked as not drawn. This is done before the ped is
    // seated.
    if (vehicle->HasVehicleFlag(1ull << 9))
        ped->SetPedFlag(PED_FLAG_DRAWN_IN_VEHICLE, false);
    // A seat number is turned into its door first, because the task is told a door and not a seat;
    // any negative seat uses door 0.
    const int32_t door = seat >= 0 ? CCarDoorAccess::DoorOfPassengerSeat(vehicle, seat) : 0;
    CTaskSimplePlaceInCarAsPassenger place(vehicle, door, nullptr);
    // warp must be set before Perform, as the task is a local that runs once and is then gone.
    place.warp = true;
    place.Perform(ped);
    AddCreatedPed(ped);
}

// Chooses the class by type: 6 is police, 18 and 19 rescue, anything else a street ped. Type 6
// comes before the range check because its model operand is first mapped to a police kind. The
// others return null for a model outside 0 to kModelCount - 1, and callers must handle that. The
// new ped is not in the world until AddCreatedPed runs.
CPedEntity* CScriptThread::MakePedOfType(int32_t type, int32_t model)
{
    if (type == 6)
        return new CPolicePed(CScriptEngine::PoliceKindFromModel(model));
    if (model < 0 || model >= kModelCount)
        return nullptr;
    if (type == 18 || type == 19)
        return new CRescuePed(type, model);
    return new CStreetPed(type, model);
}

// The last step for a ped made by script: it is counted, put in the world and its handle written
// to the script's variable. In a mission it is also listed as kind 2 for cleanup. ScriptParams[0]
// is overwritten, so operands must have been used by now.
void CScriptThread::AddCreatedPed(CPedEntity* ped)
{
    ++CPedSpawner::scriptCount;
    CWorldGrid::AddEntity(ped);
    const int32_t handle = CEntityPools::PedHandle(ped);
    ScriptParams[0].i = handle;
    WriteParameters(1);
    if (isMission)
        CMissionCleanupList::Add(handle, 2);
}

void CScriptThread::SkipResultVariables(int32_t count)
{
    // Each call is made for its side effect of moving the script position past one variable; the
    // pointer is dropped and the variables keep their old values. Without this the next command
    // would be read from the middle of the operands.
    for (int32_t i = 0; i < count; ++i)
        GetVariablePointer();
}

// Returns 0 for a number handled here, including commands whose handle was dead, and -1 for any
// other.
int8_t CScriptThread::HandleOpcodeBlock04(int32_t op)
{
    switch (op) {
    case 400:
        ReadParameters(1);
        // Only a car that exists is put on watch. Command 401 makes no such check, so a car that
        // has since been destroyed can still be taken off.
        if (CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            CScriptEngine::WatchUpsideDownCar(ScriptParams[0].i);
        return 0;
    case 401:
        ReadParameters(1);
        CScriptEngine::UnwatchUpsideDownCar(ScriptParams[0].i);
        return 0;
    case 417: case 418: case 419: case 420: case 421:
    case 422: case 423: case 424: case 425: case 426:
        TestPedInBox(op);
        return 0;
    case 427:
    case 428:
        TestCarInBox(op);
        return 0;
    case 429: case 430: case 431: case 432:
        TestCarNearPoint(op);
        return 0;
    case 434: {
        ReadParameters(3);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped)
            return 0;
        // The weapon's slot is known only from this call, so the ped has to receive the weapon
        // before the slot can be chosen.
        const int32_t slot = ped->ReceiveWeapon(ScriptParams[1].i, ScriptParams[2].i);
        ChooseWeaponSlot(ped, slot);
        // This comes after the slot change because it looks up the model of the weapon that is
        // current by then. It applies to seated peds other than the player.
        if (!ped->IsPlayerType() && ped->IsInVehicle())
            ped->DiscardWeaponClump(WeaponModelOf(ped->CurrentWeaponType()));
        return 0;
    }
    case 436:
        ReadParameters(2);
        // The operand and the safe state run opposite ways: nonzero gives control back and ends
        // the safe state, zero begins it. Only giving control back clears loadingTextShown.
        if (ScriptParams[1].i != 0) {
            CScriptEngine::loadingTextShown = 0;
            CPlayerRecord::SetSafeState(ScriptParams[0].i, false, 10.0f);
        } else {
            CPlayerRecord::SetSafeState(ScriptParams[0].i, true, 10.0f);
        }
        return 0;
    case 437:
        ReadParameters(1);
        CWeatherSystem::ForceWeather(static_cast<int16_t>(ScriptParams[0].i));
        return 0;
    case 438:
        ReadParameters(1);
        CWeatherSystem::SetWeatherImmediately(static_cast<int16_t>(ScriptParams[0].i));
        return 0;
    case 439:
        CWeatherSystem::ReleaseWeather();
        return 0;
    case 441: {
        ReadParameters(2);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        const int32_t weapon = ScriptParams[1].i;
        if (!ped)
            return 0;
        // Empty slots hold type 0 too: unarmed is slot 0 whatever lies there.
        if (weapon == 0) {
            ChooseWeaponSlot(ped, 0);
            return 0;
        }
        // The search goes through every slot and does not stop at a match, so the highest matching
        // slot is the one that stays chosen. With no match the ped keeps its weapon.
        for (int32_t slot = 0; slot < CPedEntity::kWeaponSlots; ++slot)
            if (static_cast<int32_t>(ped->weapons[slot].weaponType) == weapon)
                ChooseWeaponSlot(ped, slot);
        return 0;
    }
    case 443: {
        ReadParameters(1);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        // The three result variables follow in the script even if the object is gone, so they have
        // to be stepped over.
        if (!object) {
            SkipResultVariables(3);
            return 0;
        }
        const CVec3 p = object->GetPosition();
        ScriptParams[0].f = p.x;
        ScriptParams[1].f = p.y;
        ScriptParams[2].f = p.z;
        WriteParameters(3);
        return 0;
    }
    case 444: {
        ReadParameters(4);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        if (!object)
            return 0;
        // Unlike command 263, z is passed on as given: no ground height is looked up here and no
        // base height added.
        const CVec3 at(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        object->PlaceAt(at.x, at.y, at.z);
        CScriptEngine::RemoveBlockersAt(at, object);
        return 0;
    }
    case 445:
        ScriptParams[0].u = CFrameClock::gameTimeMs;
        WriteParameters(1);
        return 0;
    case 448: {
        ReadParameters(1);
        const CWantedState* wanted = CPlayerRecord::GetWanted(ScriptParams[0].i);
        // No wanted state reads as level 0.
        ScriptParams[0].i = wanted ? wanted->level : 0;
        WriteParameters(1);
        return 0;
    }
    case 449: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(vehicle && CScriptEngine::IsVehicleStopped(vehicle));
        return 0;
    }
    case 450: {
        ReadParameters(1);
        const int32_t handle = ScriptParams[0].i;
        if (CPedEntity* ped = CEntityPools::PedFromHandle(handle))
            CScriptEngine::ReleaseMissionPed(ped);
        // The entry is removed even if the ped no longer exists, so no stale handle stays on the
        // list. 451 and 452 work the same way for vehicles and objects.
        if (isMission)
            CMissionCleanupList::Remove(handle, 2);
        return 0;
    }
    case 451: {
        ReadParameters(1);
        const int32_t handle = ScriptParams[0].i;
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(handle))
            CScriptEngine::ReleaseMissionVehicle(vehicle);
        if (isMission)
            CMissionCleanupList::Remove(handle, 1);
        return 0;
    }
    case 452: {
        ReadParameters(1);
        const int32_t handle = ScriptParams[0].i;
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(handle))
            CScriptEngine::ReleaseMissionObject(object);
        if (isMission)
            CMissionCleanupList::Remove(handle, 3);
        return 0;
    }
    case 453:
        ReadParameters(1);
        // Only the list entry goes; the ped itself is not released as it is in 450. The same holds
        // for objects in 455.
        CMissionCleanupList::Remove(ScriptParams[0].i, 2);
        return 0;
    case 455:
        ReadParameters(1);
        CMissionCleanupList::Remove(ScriptParams[0].i, 3);
        return 0;
    case 456:
        CreatePassengerCommand();
        return 0;
    case 483:
    case 484:
    case 485: {
        // Nine zeroed bytes keep a terminator behind a label of eight characters. The label
        // precedes the numbers in the script and is read first.
        char key[9] = {};
        ReadTextLabel(key, 8);
        ReadParameters(3);
        const int32_t number = ScriptParams[0].i;
        const int32_t time = ScriptParams[1].i;
        const uint16_t* text = CTextTable::Lookup(key);
        if (op == 483) {
            // Scripts count styles from 1 and the call from 0, so 2 is passed as 1. The -1 values
            // fill the number places that are not used. This path returns before printHistory is
            // touched.
            CScreenMessages::ShowBigMessageWithNumbers(text, time, static_cast<int16_t>(ScriptParams[2].i - 1), number,
                                                       -1, -1, -1, -1, -1);
            return 0;
        }
        const uint16_t value = static_cast<uint16_t>(ScriptParams[2].i);
        // printHistory works for one message: if it is 0, this message is shown without being
        // remembered, and the value goes back to 1 below so that the next one is remembered again.
        const bool remember = CScriptEngine::printHistory != 0;
        if (op == 484)
            CScreenMessages::QueueBriefWithNumbers(key, text, time, value, number, -1, -1, -1, -1, -1, remember);
        else
            CScreenMessages::ShowBriefNowWithNumbers(text, time, value, number, -1, -1, -1, -1, -1, remember);
        CScriptEngine::printHistory = 1;
        return 0;
    }
    case 487:
    case 488: {
        ReadParameters(6);
        // No handle comes before the corners here, so the area starts at slot 0 instead of slot 1.
        const LocateArea box = CornerArea(0, true);
        CRoadNetwork::SwitchRoadsInBox(op == 488 ? 1 : 0, 1, false, box.min.x, box.max.x, box.min.y, box.max.y,
                                       box.min.z, box.max.z);
        return 0;
    }
    case 489:
    case 490: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle) {
            SkipResultVariables(1);
            return 0;
        }
        // 489 gives the passengers aboard now, 490 how many the vehicle can take. A missing
        // vehicle steps over the single result variable instead.
        ScriptParams[0].i = op == 489 ? vehicle->passengerCount : vehicle->maxPassengers;
        WriteParameters(1);
        return 0;
    }
    case 491:
        ReadParameters(1);
        CTrafficControl::carDensityMultiplier = ScriptParams[0].f;
        return 0;
    case 492: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            SetVehicleHeavy(vehicle, ScriptParams[1].i != 0);
        return 0;
    }
    case 496:
        ReadParameters(1);
        CWantedState::SetMaximumLevel(ScriptParams[0].i);
        return 0;
    case 499: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // Starts as true only for a vehicle that exists, so a dead handle gives false even though
        // nothing is touched.
        bool clear = vehicle != nullptr;
        if (vehicle) {
            // Both bounds matter: the count says how many entries are in use, and 6 keeps the
            // index within the first six whatever the count says. Empty entries are skipped, and
            // contacts with anything but buildings and vehicles do not spoil the result.
            for (int32_t i = 0; i < vehicle->m_touchedCount && i < 6; ++i) {
                const CWorldEntity* e = vehicle->m_touched[i];
                if (e && (e->GetType() == ENTITY_TYPE_BUILDING || e->GetType() == ENTITY_TYPE_VEHICLE))
                    clear = false;
            }
        }
        UpdateCompareFlag(clear);
        return 0;
    }
    default:
        return -1;
    }
}
