/*
 * Keeps peds driving and riding. A leaf task runs a seated ped's anims, door, gaze and radio
 * movements, while a family of parent tasks gets the ped into a vehicle and gives that vehicle its
 * orders. The base parent picks the next child from where the ped sits; its subclasses replace the
 * set-up, supervision and no-vehicle steps. Set-up copies the vehicle's old orders before new ones
 * go in, and the destructor puts the copy back. A waypoint task chains drive-to-point tasks, and a
 * search task picks a nearby vehicle. Saved fields are read back in the order they were written.
 */
#include "Code/paths/DriveTasks.h"

#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WaypointList.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/NoOpTask.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/input/ControlPad.h"
#include "Code/paths/CarAnimGroupRecord.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/CarPedPlacement.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/PedIk.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/tasks/TravelToPointTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

constexpr int32_t kBoneTurnedFlag = 46;           // main ped flag word: a task turned a bone this frame
constexpr int32_t kTwoWheelerRiderFlag = 64 + 52;
constexpr int32_t kHeadBone = 5;
constexpr int32_t kLeftForearmBone = 22;
constexpr int32_t kRightForearmBone = 32;
constexpr int32_t kDoorBitDriver = 1;
constexpr int32_t kDriverDoor = 10;
constexpr int32_t kSmokeAnim = 169;              // the standard group's smoking anims, seated
constexpr int32_t kPassengerSmokeAnim = 170;

// The damage state of a car door by door id; other vehicles' doors count as shut and intact.
uint8_t CarDoorState(const CVehicleEntity* v, int32_t doorId)
{
    const CCarEntity* car = dynamic_cast<const CCarEntity*>(v);
    return car ? car->damageState.DoorStateById(doorId) : 0;
}

// Whether a train's driver door (door 2) stands open; a vehicle without the train's doors has none open.
bool TrainDriverDoorOpen(const CVehicleEntity* v)
{
    const CTrainEntity* train = dynamic_cast<const CTrainEntity*>(v);
    return train && !train->doors[2].IsClosed();
}

// The entity is given the slot's own address, so the old registration must be removed before the
// slot changes or its owner is freed. The slot must hold null or a tracked entity on entry; an
// uninitialised one would be dereferenced here. Passing null just releases it.
template <typename T>
void Track(T** slot, T* entity)
{
    auto** s = reinterpret_cast<CWorldEntity**>(slot);
    if (*slot)
        (*slot)->UntrackPointer(s);
    *slot = entity ? static_cast<T*>(entity->TrackPointer(s)) : nullptr;
}

// A squad's leader and a ped without a squad in use both give false.
bool InSquadNotLeading(const CPedEntity* ped)
{
    const CPedSquad* squad = FindSquadOfPed(ped);
    return squad && squad->InUse() && squad->LeaderPed() != ped;
}

bool InSquad(const CPedEntity* ped)
{
    const CPedSquad* squad = FindSquadOfPed(ped);
    return squad && squad->InUse();
}

CPedEntity* CurrentPlayerPed() { return CPlayerRecord::GetPed(CPlayerRecord::currentPlayer); }

// Gives -1 for the driver and for a ped that is not aboard, so a result of 0 or more means a
// passenger.
int32_t PassengerSeat(const CVehicleEntity* v, const CPedEntity* ped)
{
    for (int32_t i = 0; i < CVehicleEntity::kSeats; ++i)
        if (v->passengers[i] == ped)
            return i;
    return -1;
}

// A ped of type 1 reads the second pad and other types read the first. The steering stick counts
// as input as well as gas and brake; without a pad there is no input.
bool PadGivesInput(const CPedEntity* ped)
{
    CControlPad* pad = CControlPad::ForPlayer(ped->pedType == 1 ? 1 : 0);
    if (!pad)
        return false;
    return pad->GetAccelerateValue() != 0 || pad->GetBrakeValue() != 0 || pad->currentState.LeftStickX != 0;
}

bool HasLoadedWeapon(const CPedEntity* ped)
{
    const CWeaponInstance& w = ped->CurrentWeapon();
    return w.weaponType != 0 && w.ammoTotal > 0;
}

void OrderShootFromVehicle(CPedEntity* ped, bool passengerSide)
{
    // Tested before the task is allocated, since without a mind there is no queue to hand it to.
    if (!ped->mind)
        return;
    CTask* shoot = new CTaskSimpleShootFromVehicle(nullptr, nullptr, 100, 8, passengerSide ? 1 : 0, 50.0f);
    if (shoot)
        ped->mind->eventQueue.Post(CEventScriptOrder(3, shoot, 0), 0);
}

// The test against kNoPropModel keeps an object from matching while no cigarette model has been
// set.
bool IsCigarette(const CWorldEntity* object)
{
    return object && CPedSquad::cigaretteModel != CPedSquad::kNoPropModel &&
           object->m_modelIndex == static_cast<int16_t>(CPedSquad::cigaretteModel);
}

CAnimBlendAssociation* AnimOnPed(const CPedEntity* ped, int32_t animId)
{
    const SgClump* clump = ped->GetClump();
    return clump ? AnimClumpGetAssociation(clump, animId) : nullptr;
}

// Turns the bone's matrix in the skin hierarchy directly, on top of what is already there. A
// missing clump, hierarchy or bone leaves the ped unchanged and the flag unset.
void TurnBone(CPedEntity* ped, int32_t bone, float xDegrees, float zDegrees)
{
    SgClump* clump = ped->GetClump();
    SgAnimHierarchy* h = clump ? GetClumpSkinHierarchy(clump) : nullptr;
    const int32_t index = h ? SgAnimHierarchyGetNodeIndex(h, bone) : -1;
    if (index < 0)
        return;
    SgMatrix* m = &SgAnimHierarchyGetMatrices(h)[index];
    const SgV3d xAxis{1.0f, 0.0f, 0.0f};
    const SgV3d zAxis{0.0f, 0.0f, 1.0f};
    if (xDegrees != 0.0f)
        SgMatrixRotate(m, &xAxis, xDegrees, SG_COMBINE_PRE);
    if (zDegrees != 0.0f)
        SgMatrixRotate(m, &zAxis, zDegrees, SG_COMBINE_PRE);
    ped->SetPedFlag(kBoneTurnedFlag, true);
}

int32_t DefaultRadioState() { return CAudioSystem::GetRadioState(); }

bool DefaultNearCamera(const CPedEntity* ped)
{
    const CVec3 d = ped->GetPosition() - CGameCamera::GetPosition();
    // Compares squared lengths, so 64 stands for a distance of 8 units and no square root is
    // needed.
    return d.x * d.x + d.y * d.y + d.z * d.z < 64.0f;
}

const CVehicleModelDef* ModelDefOf(const CVehicleEntity* v)
{
    const CModelDef* def = CModelDefStore::Get(v->m_modelIndex);
    // The type is checked before the downcast; a model of another type gives null, which callers
    // have to handle.
    return def && def->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<const CVehicleModelDef*>(def) : nullptr;
}

} // namespace

// The radio state and camera test are reached through these pointers, so other functions can take
// their place without changes to the task.
int32_t (*CTaskSimpleDriveCar::ms_radioState)() = DefaultRadioState;
bool (*CTaskSimpleDriveCar::ms_nearCamera)(const CPedEntity*) = DefaultNearCamera;

// ---- 709

CTaskSimpleDriveCar::CTaskSimpleDriveCar(CVehicleEntity* v, const CCarPedPlacement* p, bool followPedVehicle)
{
    Track(&vehicle, v);
    SetFlag(kFollowPedVehicle, followPedVehicle);
    SetFlag(kTakeOverPlacement, true);
    if (p) {
        // The task takes just the mode and door from the given placement and owns the new one. The
        // end time of now means its blend has no time left to run.
        placement = new CCarPedPlacement(CVec3(0.0f, 0.0f, 0.0f), 0, p->mode, p->door);
        placement->blendEndTime = CFrameClock::gameTimeMs;
    }
}

CTaskSimpleDriveCar::~CTaskSimpleDriveCar()
{
    // The close anim's callback holds a raw pointer to this task, so it has to be replaced before
    // the task is freed. The door bit set by CloseDriverDoor is released too, or the door would
    // stay marked as in use.
    if (HasFlag(kClosingDoor)) {
        if (closeDoorAnim)
            closeDoorAnim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
        if (vehicle)
            vehicle->ClearDoorLeaving(kDoorBitDriver);
    }
    Track<CVehicleEntity>(&vehicle, nullptr);
    delete placement;
}

void CTaskSimpleDriveCar::SetVehicle(CVehicleEntity* v) { Track(&vehicle, v); }

CTask* CTaskSimpleDriveCar::Duplicate() const
{
    // The copy gets no placement, because a placement has one owner that deletes it. The follow
    // flag and the vehicle carry over.
    return new CTaskSimpleDriveCar(vehicle, nullptr, HasFlag(kFollowPedVehicle));
}

void CTaskSimpleDriveCar::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    // The fields follow the type id just when the type matches. ReadSave starts at the vehicle
    // handle, so its caller must have read the type id by then.
    if (CTaskSaveRecord::MatchesType(*this, 709))
        CTaskSaveRecord::WriteVehicleHandle(vehicle);
}

CTask* CTaskSimpleDriveCar::ReadSave()
{
    return new CTaskSimpleDriveCar(CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32()), nullptr, false);
}

// An immediate abort takes the ped out of the vehicle on the spot and succeeds. A milder one is
// refused while the door-closing anim runs, so the caller has to ask again later.
bool CTaskSimpleDriveCar::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        if (ped->IsInVehicle() && ped->vehicle) {
            CVehicleEntity* v = ped->vehicle;
            // The removal task lives on the stack and is performed once here, without going
            // through the task manager. It uses the ped's present vehicle, which may differ from
            // this task's.
            CTaskSimpleRemoveFromCar remove(v, CCarDoorAccess::DoorOfOccupant(v, ped), 0);
            if (event && v->IsTwoWheeler())
                ped->SetPedFlag(PED_FLAG_THROWN_BY_VEHICLE, true);
            remove.Perform(ped);
        }
        CPedIkRequests::CancelLookAt(ped, 250);
        return true;
    }
    // Set even when the abort is refused, so the next AlignPed looks again for a placement to take
    // over.
    SetFlag(kTakeOverPlacement, true);
    return !HasFlag(kClosingDoor);
}

// Uses a placement once: it places the ped by the progress of an entry or shuffle anim, then frees
// it. After that the seat position is updated directly on each call, provided the ped's vehicle is
// still this one.
bool CTaskSimpleDriveCar::AlignPed(CPedEntity* ped)
{
    if (HasFlag(kTakeOverPlacement)) {
        // When another drive task sits in the default slot, its placement moves here. The other
        // pointer is cleared because both destructors delete their placement, and sharing it would
        // free it twice.
        CTask* slot4 = ped->mind ? ped->mind->taskManager.GetPrimary(CPedTaskManager::kSlotDefault) : nullptr;
        if (slot4 && slot4 != this && slot4->GetTypeId() == 709) {
            auto* other = static_cast<CTaskSimpleDriveCar*>(slot4);
            if (other->placement) {
                delete placement;
                placement = other->placement;
                other->placement = nullptr;
            }
        }
        SetFlag(kTakeOverPlacement, false);
    }
    if (!placement) {
        if (vehicle && ped->vehicle == vehicle)
            ped->UpdateSeatPosition();
        return true;
    }
    // The first of these anims found on the ped is used, so their order decides when several are
    // present. With none playing, null is passed on.
    static constexpr int32_t kAnims[] = {359, 360, 361, 362, 363, 367, 368, 369, 370, 371, 372, 386};
    const CAnimBlendAssociation* anim = nullptr;
    for (int32_t id : kAnims)
        if ((anim = AnimOnPed(ped, id)) != nullptr)
            break;
    if (vehicle)
        placement->PlacePedByAnimProgress(ped, vehicle, anim);
    delete placement;
    placement = nullptr;
    return true;
}

// Returns true just in the step that starts closing the door. Later steps move the door along with
// the anim's current time and return false, until CDriveCarCloseDoorFinished clears the flag.
bool CTaskSimpleDriveCar::CloseDriverDoor(CPedEntity* ped)
{
    CVehicleEntity* v = vehicle;
    if (HasFlag(kClosingDoor)) {
        if (closeDoorAnim)
            v->DriveDoorByAnim(ped, kDriverDoor, CCarAnimGroupRecord::ForVehicle(v).GroupForAnim(kCloseDoorAnim),
                               kCloseDoorAnim, closeDoorAnim->currentTime);
        return false;
    }
    // The door is left alone while its bit shows a ped getting in or out, or while the player
    // steers, brakes or accelerates. Closing is tried again in later steps.
    if ((v->doorsEntering | v->doorsLeaving) & kDoorBitDriver || PadGivesInput(ped))
        return false;
    // From here the door counts as in use. The finish callback or the destructor must release the
    // bit, so a new way of ending this task has to do the same.
    v->MarkDoorLeaving(kDoorBitDriver);
    SetFlag(kClosingDoor, true);
    if (SgClump* clump = ped->GetClump()) {
        closeDoorAnim = AnimClumpBlendAnimation(clump, CCarAnimGroupRecord::ForVehicle(v).GroupForAnim(kCloseDoorAnim),
                                                kCloseDoorAnim, 4.0f);
        if (closeDoorAnim)
            closeDoorAnim->SetFinishCallback(CDriveCarCloseDoorFinished, this);
    }
    if (!closeDoorAnim)
        CDriveCarCloseDoorFinished(nullptr, this);   // no anim to play: the door shuts at once
    return true;
}

// Runs as the anim's finish callback, and directly from CloseDriverDoor when no anim could start.
// `data` must be a live CTaskSimpleDriveCar; its destructor unhooks the callback for that reason.
void CDriveCarCloseDoorFinished(CAnimBlendAssociation*, void* data)
{
    auto* task = static_cast<CTaskSimpleDriveCar*>(data);
    // The finished association must not be used again, so the pointer goes first, before the early
    // return for a missing vehicle.
    task->closeDoorAnim = nullptr;
    task->SetFlag(CTaskSimpleDriveCar::kClosingDoor, false);
    CVehicleEntity* v = task->vehicle;
    if (!v)
        return;
    v->ClearDoorLeaving(kDoorBitDriver);
    // Progress 1.0 puts the door at the end of the closing anim, whatever the last step reached.
    // The driver supplies the ped that the call needs, so an empty seat skips it.
    if (v->driver)
        v->DriveDoorByAnim(v->driver, kDriverDoor,
                           CCarAnimGroupRecord::ForVehicle(v).GroupForAnim(CTaskSimpleDriveCar::kCloseDoorAnim),
                           CTaskSimpleDriveCar::kCloseDoorAnim, 1.0f);
}

// Returns true when the ped no longer rides, which ends the task, and false while it does. The
// overturn check comes first, then seat anims and radio movement, then smoking or gaze, and last
// the seat takeover and speech.
bool CTaskSimpleDriveCar::Perform(CPedEntity* ped)
{
    if (HasFlag(kFollowPedVehicle) && ped->IsInVehicle() && ped->vehicle && ped->vehicle != vehicle)
        SetVehicle(ped->vehicle);
    // The in-vehicle flag is also cleared when just the vehicle pointer is gone, so the ped is not
    // left marked as seated in nothing.
    if (!vehicle || !ped->IsInVehicle()) {
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        CPedIkRequests::CancelLookAt(ped, 250);
        return true;
    }
    CVehicleEntity* v = vehicle;
    CPedEntity* player = CurrentPlayerPed();

    if (v->IsStuckOverturned()) {
        if (ped != player && player && player->IsInVehicle() && player->vehicle == v)
            ped->Speak(34);
        // Squad followers do not count up, so the event comes from a leader or from a ped outside
        // a squad. A timeStep of 1 adds 20 ms, and being upright for one step sets the count back
        // to 0.
        if (!InSquadNotLeading(ped)) {
            overturnedTime += static_cast<uint32_t>(CFrameClock::timeStep * 20.0f);
            if (overturnedTime > kOverturnedMs && ped->mind)
                ped->mind->eventQueue.Post(CEventKind45(v), 0);
        }
    } else {
        overturnedTime = 0;
    }

    // An unstarted timer counts as due, so the first step in a police vehicle reports at once.
    // Later reports follow at intervals of kPoliceReportMs while the player stays in.
    if (ped->IsPlayerType() && v->IsPoliceModel() && (!policeReportTimer.started || policeReportTimer.IsDone())) {
        CGlobalEventQueue::Instance()->Post(CEventPoliceCarEntered(ped, v), 0);
        policeReportTimer.Start(kPoliceReportMs);
    }

    if (v->IsTwoWheeler() || v->vehicleKind == 2 || v->m_modelIndex == 531)
        ped->SetPedFlag(kTwoWheelerRiderFlag, true);

    const int32_t seat = PassengerSeat(v, ped);
    if (v->driver == ped && ped->IsPlayerType()) {
        if (CCheatCodes::flags[81] && HasLoadedWeapon(ped) && v->AllowsDriveByFor(ped))
            OrderShootFromVehicle(ped, false);
        // A train's open driver door is shut in one step at progress 1.0 as soon as the pads are
        // idle. Seat anims and radio movement wait until it is shut.
        if (v->physicsClass == 6 && v->m_modelIndex != 570) {
            if (TrainDriverDoorOpen(v)) {
                if (!PadGivesInput(ped))
                    v->DriveDoorByAnim(ped, kDriverDoor,
                                       CCarAnimGroupRecord::ForVehicle(v).GroupForAnim(kCloseDoorAnim),
                                       kCloseDoorAnim, 1.0f);
            } else {
                v->ChooseSeatAnims(ped, ms_radioState());
                VibeToRadio(ped, true);
            }
        } else if (v->physicsClass == 0 && (CarDoorState(v, kDriverDoor) == 1 || HasFlag(kClosingDoor))) {
            if (v->HasPart(kDriverDoor) || HasFlag(kClosingDoor)) {
                const bool closingBefore = HasFlag(kClosingDoor);
                const bool started = CloseDriverDoor(ped);
                VibeToRadio(ped, false);
                // The step that starts the close ends here, so gaze, takeover and speech wait for
                // the next one.
                if (started && !closingBefore)
                    return false;
            }
        } else {
            v->ChooseSeatAnims(ped, ms_radioState());
            VibeToRadio(ped, true);
        }
    } else if (v->driver == ped) {
        v->ChooseSeatAnims(ped, ms_radioState());
        VibeToRadio(ped, true);
    } else if (seat >= 0) {
        // Blends the riding anim once per task. It waits until AlignPed has cleared
        // kTakeOverPlacement, so that it does not start before the placement has been handled.
        if (!HasFlag(kPassengerAnimDone) && !HasFlag(kTakeOverPlacement)) {
            if (v->GetTwoWheelerState())
                if (SgClump* clump = ped->GetClump())
                    AnimClumpBlendAnimation(clump, CMotorbikeEntity::RideAnimGroup(v), 205, 8.0f);
            SetFlag(kPassengerAnimDone, true);
        }
        VibeToRadio(ped, true);
        if (CTwoPlayerGame::IsActive() && ped->IsPlayerType() && HasLoadedWeapon(ped) && v->AllowsDriveByFor(ped) &&
            CGameCamera::ActiveView().mode == 49)
            OrderShootFromVehicle(ped, seat != 1);
    }

    // Smoking: a ped with a cigarette and nothing to look at now and then draws on it.
    if (IsCigarette(ped->GetCarriedObject()) && !CPedIkRequests::HasLookAt(ped) && GameRandomBelow(60) == 0)
        if (auto* hold = static_cast<CTaskSimpleHoldEntity*>(ped->mind->taskManager.FindCurrentTaskOfType(307)))
            hold->SetAnim(seat >= 0 ? kPassengerSmokeAnim : kSmokeAnim, 0);
    // While this anim plays, the gaze is cancelled and the beat is dropped, so a later nod has to
    // find a beat again.
    if (AnimOnPed(ped, kSmokeAnim)) {
        CPedIkRequests::CancelLookAt(ped, 250);
        beatStart = -1;
    } else {
        LookAround(ped);
    }

    // Applies to a random ped outside a squad sitting in seat 0 with nobody at the wheel. It has
    // to hold for kTakeOverMs without a break, as one step outside these terms stops the timer.
    // The ped then gets out and drives off through a two-step list.
    if (ped->creatorKind == PED_CREATOR_RANDOM && !InSquad(ped) && seat == 0 && !v->driver) {
        if (!takeOverTimer.started) {
            takeOverTimer.Start(kTakeOverMs);
        } else if (takeOverTimer.IsDone()) {
            takeOverTimer.started = 0;
            auto* list = new CTaskComplexTaskList;
            if (list) {
                list->AddStep(new CTaskComplexGetOutOfCar(v, 0, 0, true, false));
                list->AddStep(new CTaskComplexDrive711(nullptr, 0, 10.0f));
                if (ped->mind)
                    ped->mind->eventQueue.Post(CEventScriptOrder(3, list, 0), 0);
                else
                    delete list;
            }
        }
    } else {
        takeOverTimer.started = 0;
    }

    // True once in 16384 frames for a given ped. Adding m_random shifts the frame, so that
    // passengers do not tend to speak together.
    if (seat >= 0 && v->driver && v->driver->IsPlayerType() && ((CFrameClock::frameCounter + ped->m_random) & 0x3FFF) == 0) {
        const float h = std::sqrt(v->moveSpeed.x * v->moveSpeed.x + v->moveSpeed.y * v->moveSpeed.y);
        if (h > 0.7f)
            ped->Speak(32);
        else if (h < 0.1f)
            ped->Speak(39);
        ped->Speak(41);
    }
    return false;
}

void CTaskSimpleDriveCar::LookAround(CPedEntity* ped)
{
    // The vehicle is read without a check, so Perform must have found it present before calling
    // this.
    const int32_t mission = vehicle->driveState.driveMission;
    CWorldEntity* target = nullptr;
    int32_t bone = -1;
    if (mission >= 2 && mission <= 6) {
        target = CPlayerRecord::GetPed(0);
    } else if (mission == 15 || mission == 16) {
        // In a chase the ped looks at the head of the target vehicle's driver, or at the vehicle
        // itself when nobody drives it. A target that is not a vehicle gives no look, and the type
        // test also guards the cast.
        CWorldEntity* t = vehicle->driveState.targetEntity;
        if (!t || t->GetType() != ENTITY_TYPE_VEHICLE)
            return;
        auto* tv = static_cast<CVehicleEntity*>(t);
        target = tv->driver ? static_cast<CWorldEntity*>(tv->driver) : tv;
        bone = tv->driver ? kHeadBone : -1;
    } else {
        return;
    }
    // A look lasts 3000 ms and does not interrupt one already running. The random test passes
    // about one step in twenty.
    if (!target || CPedIkRequests::HasLookAt(ped) || GameRandomUnit() >= 0.05f)
        return;
    CPedIkRequests::RequestLookAt("DriveCar", ped, target, 3000, bone, nullptr, 0, 500, 3, 0.25f, false);
}

// Copies the beat of the driver or one of the first three passengers when one of them has it, so
// that the occupants move in time. Otherwise it makes a new beat starting now.
void CTaskSimpleDriveCar::FindBeat(CPedEntity* ped)
{
    CPedEntity* others[4] = {vehicle->driver, vehicle->passengers[0], vehicle->passengers[1], vehicle->passengers[2]};
    for (CPedEntity* other : others) {
        if (!other || other == ped || !other->mind)
            continue;
        CTask* t = other->mind->taskManager.FindCurrentTaskOfType(709);
        if (t && static_cast<CTaskSimpleDriveCar*>(t)->beatStart != -1) {
            beatStart = static_cast<CTaskSimpleDriveCar*>(t)->beatStart;
            beatPeriod = static_cast<CTaskSimpleDriveCar*>(t)->beatPeriod;
            return;
        }
    }
    // The tempo is 60 plus n beats a minute: n = 0 gives a period of 1000 ms, and n = 30 gives
    // 1000 / 1.5, cut to 666 ms.
    const int32_t n = static_cast<int32_t>(GameRandomUnit() * 60.0f);
    beatStart = static_cast<int32_t>(CFrameClock::gameTimeMs);
    beatPeriod = static_cast<int32_t>(1000.0f / ((60.0f + static_cast<float>(n)) / 60.0f));
}

// Keeps nod and arm on one shared beat. It leaves out riders of player 0's vehicle, mission peds
// and vehicles of another physics class, among others. `allowed` stops new movements and ends the
// arm pose, but a running nod goes on.
void CTaskSimpleDriveCar::VibeToRadio(CPedEntity* ped, bool allowed)
{
    CVehicleEntity* v = vehicle;
    if ((v->driver && v->driver == CPlayerRecord::GetPed(0)) || ped->pedType == 6 ||
        (ped->mind && ped->mind->taskManager.FindCurrentTaskOfType(824)) || v->physicsClass != 0 ||
        v->vehicleKind == 2 || ped->creatorKind == PED_CREATOR_MISSION)
        return;
    // beatPhase runs from 0 up to but not including 1 within a beat, and beatParity tells odd
    // beats from even. With a period of 800 and 2000 ms elapsed, the phase is 400 / 800 = 0.5 and
    // the parity 0. The period test prevents a division by zero.
    if (beatStart != -1 && beatPeriod > 0) {
        const uint32_t elapsed = CFrameClock::gameTimeMs - static_cast<uint32_t>(beatStart);
        const uint32_t period = static_cast<uint32_t>(beatPeriod);
        beatPhase = static_cast<float>(elapsed % period) / static_cast<float>(period);
        beatParity = static_cast<int32_t>((elapsed / period) & 1u);
    }
    RunNod(ped, allowed);
    RunArmPose(ped, allowed);
    // The beat is kept while either movement uses it. Once both have stopped, -1 makes the next
    // one call FindBeat again.
    if (!HasFlag(kNodding) && !HasFlag(kArmOnWindow))
        beatStart = -1;
}

void CTaskSimpleDriveCar::RunNod(CPedEntity* ped, bool allowed)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    // The blend must be back at 0, so a new nod cannot start while the last one is fading. Four
    // values in a thousand pass, which makes a start rare on a given step.
    if (allowed && !HasFlag(kNodding) && bobBlend == 0.0f && GameRandomBelow(1000) >= 996) {
        if (beatStart == -1) {
            FindBeat(ped);
            // Counts from the start of the beat. With a beat copied from another occupant that may
            // lie well in the past, so the 5000 ms minimum below can already be over.
            bobStart = static_cast<uint32_t>(beatStart);
        } else {
            bobStart = now;
        }
        bobStyle = GameRandomBelow(2) + 1;
        bobAmplitude = 3.0f + 5.0f * GameRandomUnit();
        bobValue = 0.0f;
        bobBlend = 0.0f;
        SetFlag(kNodding, true);
    }
    float target = 0.0f;
    if (HasFlag(kNodding)) {
        // The phase gives one swing per beat: 0 at its start, 1 at half and back towards 0 at the
        // end. The target is therefore not negative.
        target = std::sin(beatPhase * kPi);
        if (now - bobStart > 5000 && GameRandomBelow(1000) >= 996)
            SetFlag(kNodding, false);
    }
    if (HasFlag(kNodding)) {
        // The blend gains 0.05 per call and reaches 1 after 20 calls, so the head eases into the
        // swing instead of jumping to it.
        bobBlend = std::fmin(bobBlend + 0.05f, 1.0f);
        bobValue += (target - bobValue) * bobBlend;
    } else {
        // Stops at 0: a fade that went below it would never let a nod start again.
        if (bobBlend > 0.0f)
            bobBlend = std::fmax(bobBlend - 0.05f, 0.0f);
        // The lower the blend, the faster the rest shrinks: at 0.5 half of the value goes, at 0
        // the whole of it.
        bobValue += (0.0f - bobValue) * (1.0f - bobBlend);
    }
    if (bobValue > 0.0f && ms_nearCamera(ped)) {
        // The amplitude lies between 3 and 8 degrees. Parity flips the x turn from beat to beat,
        // while the style fixes the direction of the z turn for the whole nod.
        const float degrees = bobValue * bobAmplitude;
        TurnBone(ped, kHeadBone, beatParity ? -degrees : degrees, bobStyle == 1 ? -degrees : degrees);
    }
}

void CTaskSimpleDriveCar::RunArmPose(CPedEntity* ped, bool allowed)
{
    if (ped->IsPlayerType())
        return;
    CVehicleEntity* v = vehicle;
    const int32_t door = CCarDoorAccess::DoorOfOccupant(v, ped);
    // Rain shuts the windows of door ids 8 to 11 and ends an arm pose by clearing `allowed`. When
    // it is dry the ped's own window is lowered on each call, whether or not an arm pose follows.
    if (CWeatherSystem::rain > 0.0f) {
        for (int32_t d = 8; d <= 11; ++d)
            v->RaiseWindow(d);
        allowed = false;
    } else {
        v->LowerWindow(door);
    }
    const int32_t seat = PassengerSeat(v, ped);
    // Seats 0 and 2 use anim 163 and the right forearm; the driver, for whom seat is -1, and the
    // other seats use 162 and the left.
    const int32_t animId = seat == 0 || seat == 2 ? 163 : 162;
    const uint32_t now = CFrameClock::gameTimeMs;
    if (allowed && !HasFlag(kArmOnWindow) && GameRandomBelow(1000) >= 996) {
        // Just vehicles of kind 0 must pass the seat, door and drive-by tests; for other kinds
        // `may` stays true.
        bool may = true;
        if (v->vehicleKind == 0) {
            const CVehicleModelDef* def = ModelDefOf(v);
            // The seat data is the model's front seat point; its height is read as z less y.
            const CVec3 frontSeat = def && def->structure ? def->structure->dummies[4] : CVec3(0.0f, 0.0f, 0.0f);
            const bool seatData = frontSeat.x != 0.0f || frontSeat.y != 0.0f || frontSeat.z != 0.0f;
            const float height = frontSeat.z - frontSeat.y;
            const bool narrow = (CCarAnimGroupRecord::ForVehicle(v).options & CCarAnimGroupRecord::kNarrowSeatWindow) != 0;
            const bool heightOk = narrow ? height >= 0.4f && height <= 0.44f : height >= 0.39f && height <= 0.46f;
            may = seatData && !v->HasVehicleFlag(VehicleFlag::lowSeating) && CarDoorState(v, door) == 0 &&
                  v->IsDoorShutById(door) && v->AllowsDriveByFor(ped) && heightOk;
        }
        if (may) {
            if (SgClump* clump = ped->GetClump())
                AnimClumpBlendAnimation(clump, 0, animId, 4.0f);
            // As in RunNod, the first movement fetches the beat and counts from its start, while a
            // second one joins the beat and counts from now.
            if (beatStart == -1) {
                FindBeat(ped);
                armStart = static_cast<uint32_t>(beatStart);
            } else {
                armStart = now;
            }
            SetFlag(kArmOnWindow, true);
        }
    }
    if (!HasFlag(kArmOnWindow))
        return;
    // Looked up afresh on each call instead of being kept in a member, so an anim that has gone in
    // the meantime shows up as null.
    CAnimBlendAssociation* anim = AnimOnPed(ped, animId);
    // Ends at once when the pose is no longer allowed. Otherwise it lasts at least 5000 ms from
    // armStart, then has 4 chances in 1000 per call to end. The negative blend delta fades the
    // anim out.
    if (!allowed || (now - armStart > 5000 && GameRandomBelow(1000) < 4)) {
        if (anim)
            anim->blendDelta = -4.0f;
        SetFlag(kArmOnWindow, false);
        return;
    }
    // Something else removed the anim, so the flag goes too; the forearm would otherwise keep
    // tapping without the pose.
    if (ped->GetClump() && !anim) {
        SetFlag(kArmOnWindow, false);
        return;
    }
    // Taps in the last quarter of the beat: phase 0.75 gives 0 degrees, 0.9 gives -6.75, and the
    // turn nears -11.25 before the next beat sets it back.
    if (beatPhase >= 0.75f && ms_nearCamera(ped))
        TurnBone(ped, seat == 0 || seat == 2 ? kRightForearmBone : kLeftForearmBone, 0.0f,
                 (beatPhase - 0.75f) * -45.0f);
}

// ---- 723

CTaskSimpleCarDriveManoeuvre::CTaskSimpleCarDriveManoeuvre(CVehicleEntity* v, int32_t code, int32_t timeMs)
    : CTaskSimpleDriveCar(v, nullptr, false), manoeuvre(code), manoeuvreTime(timeMs)
{
}

CTask* CTaskSimpleCarDriveManoeuvre::Duplicate() const
{
    return new CTaskSimpleCarDriveManoeuvre(vehicle, manoeuvre, manoeuvreTime);
}

void CTaskSimpleCarDriveManoeuvre::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 723))
        return;
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteI32(manoeuvre);
    CTaskSaveRecord::WriteI32(manoeuvreTime);
}

CTask* CTaskSimpleCarDriveManoeuvre::ReadSave()
{
    // The reads stand in separate statements because their order must match WriteSave, and C++
    // does not fix the order in which function arguments are evaluated.
    CVehicleEntity* v = CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32());
    const int32_t code = CTaskSaveRecord::ReadI32();
    const int32_t time = CTaskSaveRecord::ReadI32();
    return new CTaskSimpleCarDriveManoeuvre(v, code, time);
}

bool CTaskSimpleCarDriveManoeuvre::Perform(CPedEntity* ped)
{
    // A task made without a vehicle takes the ped's own before the base step runs, which would
    // otherwise finish at once.
    if (!vehicle && ped->vehicle)
        SetVehicle(ped->vehicle);
    // When riding has ended, the manoeuvre is cleared with it so that it does not run on without
    // this task. The vehicle may be the very thing that is missing, hence the check.
    if (CTaskSimpleDriveCar::Perform(ped)) {
        if (vehicle) {
            vehicle->driveState.manoeuvre = 0;
            vehicle->driveState.manoeuvreEndTime = CFrameClock::gameTimeMs;
        }
        return true;
    }
    // The base step returned false, so the vehicle is present from here on. The code is handed
    // over once and then zeroed, which marks it as started; setting it again would keep pushing
    // the end time back.
    if (manoeuvre != 0) {
        vehicle->driveState.manoeuvre = static_cast<int8_t>(manoeuvre);
        vehicle->driveState.manoeuvreEndTime = CFrameClock::gameTimeMs + static_cast<uint32_t>(manoeuvreTime);
        manoeuvre = 0;
        return false;
    }
    // Finished when the vehicle's manoeuvre has been cleared, as CDriveMissions does on expiry. A
    // code of 20 turns into a Wait first, so the task also lasts through those 4000 ms.
    return vehicle->driveState.manoeuvre == 0;
}

bool CTaskSimpleCarDriveManoeuvre::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // The manoeuvre is cleared just when the base class agrees to the abort; a refused abort
    // leaves it running.
    const bool yes = CTaskSimpleDriveCar::RequestAbort(ped, urgency, event);
    if (yes && vehicle) {
        vehicle->driveState.manoeuvre = 0;
        vehicle->driveState.manoeuvreEndTime = CFrameClock::gameTimeMs;
    }
    return yes;
}

// ---- 725 and the family

CTaskComplexDrive::CTaskComplexDrive(CVehicleEntity* v, int32_t fallback, int32_t style, float speedIn, bool driver)
    : speed(speedIn), fallbackModel(fallback), driveStyle(style), asDriver(driver ? 1 : 0)
{
    Track(&vehicle, v);
}

CTaskComplexDrive::CTaskComplexDrive(CVehicleEntity* v, bool driver) : CTaskComplexDrive(v, -1, 0, 0.0f, driver) {}

CTaskComplexDrive::~CTaskComplexDrive()
{
    // The old orders go back if set-up took a copy and the vehicle is still there. This has to
    // come before Track clears the pointer.
    if (saved && vehicle) {
        vehicle->driveState.driveStyle = savedStyle;
        vehicle->driveState.driveMission = static_cast<int8_t>(savedMission);
        vehicle->driveState.cruiseSpeed = savedCruiseSpeed;
    }
    Track<CVehicleEntity>(&vehicle, nullptr);
}

void CTaskComplexDrive::SetVehicle(CVehicleEntity* v)
{
    // Skips releasing and tracking the same vehicle again.
    if (v == vehicle)
        return;
    Track(&vehicle, v);
}

CTask* CTaskComplexDrive::Duplicate() const
{
    return new CTaskComplexDrive(vehicle, fallbackModel, driveStyle, speed, asDriver != 0);
}

void CTaskComplexDrive::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 725))
        return;
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteF32(speed);
    CTaskSaveRecord::WriteI32(fallbackModel);
    CTaskSaveRecord::WriteI32(driveStyle);
}

CTask* CTaskComplexDrive::ReadSave()
{
    CVehicleEntity* v = CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32());
    const float speed = CTaskSaveRecord::ReadF32();
    const int32_t fallback = CTaskSaveRecord::ReadI32();
    const int32_t style = CTaskSaveRecord::ReadI32();
    return new CTaskComplexDrive(v, fallback, style, speed);
}

// Must run before new orders are written, since it copies what the vehicle holds at that moment.
// The destructor relies on `saved` to know that the copy is valid.
void CTaskComplexDrive::SaveVehicleOrders()
{
    savedStyle = vehicle->driveState.driveStyle;
    savedMission = static_cast<uint8_t>(vehicle->driveState.driveMission);
    savedCruiseSpeed = vehicle->driveState.cruiseSpeed;
    saved = 1;
}

// The base class gives no orders of its own; it just takes the copy. Overrides must call
// SaveVehicleOrders before changing the drive state.
void CTaskComplexDrive::SetUpVehicle(CPedEntity*) { SaveVehicleOrders(); }

CTask* CTaskComplexDrive::MakeNoVehicleChild(CPedEntity*) { return nullptr; }

CTask* CTaskComplexDrive::SuperviseDriving(CPedEntity*) { return child; }

CTask* CTaskComplexDrive::DriveVehicleOfPed(CPedEntity* ped)
{
    // Adopts the vehicle the ped really sits in, which may not be the one asked for. Set-up reads
    // the pointer without a check, so the null test has to stand between them.
    SetVehicle(ped->vehicle);
    if (!vehicle)
        return nullptr;
    SetUpVehicle(ped);
    return new CTaskSimpleDriveCar(vehicle, nullptr, false);
}

// Chooses by where the ped is. In the wanted vehicle it drives, in another one it gets out first,
// and on foot it walks to the vehicle and enters. Without a wanted vehicle it drives the one it
// sits in, or as a driver looks for one to take.
CTask* CTaskComplexDrive::MakeFirstChild(CPedEntity* ped)
{
    if (vehicle) {
        if (ped->IsInVehicle() && ped->vehicle == vehicle)
            return DriveVehicleOfPed(ped);
        if (ped->IsInVehicle() && ped->vehicle)
            return new CTaskComplexLeaveAnyCar(0, true, false);
        // An overturned vehicle is not worth entering, so a driver looks for another and a
        // passenger gives up. Two-wheelers are exempt from the test.
        if (!vehicle->IsTwoWheeler() && vehicle->IsStuckOverturned())
            return asDriver ? new CTaskComplexStealNearbyCar : nullptr;
        if (asDriver)
            return new CTaskComplexCarEntry701(vehicle);
        return new CTaskComplexCarEntry700(vehicle, 0, false);
    }
    if (ped->IsInVehicle() && ped->vehicle)
        return DriveVehicleOfPed(ped);
    return asDriver ? new CTaskComplexStealNearbyCar : nullptr;
}

// Carries on from the child that just ended. Entries that put the ped in a seat lead to driving, a
// failed entry as driver leads to a search, and an unlisted child type ends the task.
CTask* CTaskComplexDrive::MakeNextChild(CPedEntity* ped)
{
    const bool inVehicle = ped->IsInVehicle() && ped->vehicle;
    switch (child ? child->GetTypeId() : -1) {
    case 700:
        return inVehicle ? DriveVehicleOfPed(ped) : nullptr;
    case 701:
        return inVehicle ? DriveVehicleOfPed(ped) : new CTaskComplexStealNearbyCar;
    // The drive task ends when the ped is no longer riding, so the choice starts over and can send
    // it back to the vehicle.
    case 709:
        return MakeFirstChild(ped);
    case 714:
        if (!vehicle)
            return asDriver ? new CTaskComplexStealNearbyCar : nullptr;
        if (asDriver)
            return new CTaskComplexCarEntry701(vehicle);
        return new CTaskComplexCarEntry700(vehicle, 0, false);
    case 717:
        if (inVehicle)
            return DriveVehicleOfPed(ped);
        // A negative fallback model means none was given, and the subclass decides what a ped
        // without a vehicle does.
        if (fallbackModel < 0)
            return MakeNoVehicleChild(ped);
        return new CTaskSimpleCreateCarAndGetIn(ped->GetPosition(), fallbackModel);
    case 832:
        return inVehicle ? DriveVehicleOfPed(ped) : MakeNoVehicleChild(ped);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexDrive::SuperviseChild(CPedEntity* ped)
{
    if (!ped->IsInVehicle() || !ped->vehicle)
        return child;
    const int32_t type = child ? child->GetTypeId() : -1;
    // A child of type 918 is replaced by driving as soon as the ped sits in a vehicle. A running
    // drive task is handed to the subclass, which may keep it or end it.
    if (type == 918)
        return DriveVehicleOfPed(ped);
    if (type == 709)
        return SuperviseDriving(ped);
    return child;
}

// ---- 711

CTaskComplexDrive711::CTaskComplexDrive711(CVehicleEntity* v, int32_t style, float speedIn, bool driver)
    : CTaskComplexDrive(v, -1, style, speedIn, driver)
{
}

CTask* CTaskComplexDrive711::Duplicate() const
{
    return new CTaskComplexDrive711(vehicle, driveStyle, speed, asDriver != 0);
}

void CTaskComplexDrive711::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 711))
        return;
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteI32(driveStyle);
    CTaskSaveRecord::WriteF32(speed);
}

CTask* CTaskComplexDrive711::ReadSave()
{
    CVehicleEntity* v = CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32());
    const int32_t style = CTaskSaveRecord::ReadI32();
    return new CTaskComplexDrive711(v, style, CTaskSaveRecord::ReadF32());
}

void CTaskComplexDrive711::SetUpVehicle(CPedEntity*)
{
    SaveVehicleOrders();
    CVehicleEntity* v = vehicle;
    // While traffic occupants are being created, the vehicle keeps the orders it already has; just
    // the engine flag and the unblocked time below are set.
    if (!CTrafficControl::creatingTrafficOccupants) {
        CTrafficControl::LinkVehicleToRoads(v);
        v->SetStatus(VEHICLE_STATUS_PHYSICS);
        v->driveState.driveMission = 1;
        // The cast drops the fraction, and pathSpeed is taken from the stored byte so that the two
        // agree: 12.7 gives 12 for both. The speed has to fit a byte, from 0 to below 256, for the
        // cast to be defined.
        v->driveState.cruiseSpeed = static_cast<uint8_t>(speed);
        v->driveState.pathSpeed = static_cast<float>(v->driveState.cruiseSpeed);
        v->driveState.driveStyle = static_cast<uint8_t>(driveStyle);
    }
    // The engine starts unless it is locked off, in which case the flag is cleared.
    v->SetVehicleFlag(VehicleFlag::engineOn, !v->HasVehicleFlag(VehicleFlag::engineLockedOff));
    v->driveState.lastUnblockedTime = CFrameClock::gameTimeMs;
}

CTask* CTaskComplexDrive711::MakeNoVehicleChild(CPedEntity* ped) { return CTaskComplexRoam::CreateForPed(ped); }

// ---- 724

CTaskComplexDriveToEntity::CTaskComplexDriveToEntity(CVehicleEntity* v, CWorldEntity* target, int32_t missionIn,
                                                     int32_t style, float speedIn, bool driver)
    : CTaskComplexDrive(v, -1, style, speedIn, driver), mission(missionIn)
{
    Track(&targetEntity, target);
}

// Releases this class's own target; the base destructor then restores the orders and releases the
// vehicle.
CTaskComplexDriveToEntity::~CTaskComplexDriveToEntity() { Track<CWorldEntity>(&targetEntity, nullptr); }

CTask* CTaskComplexDriveToEntity::Duplicate() const
{
    return new CTaskComplexDriveToEntity(vehicle, targetEntity, mission, driveStyle, speed, asDriver != 0);
}

void CTaskComplexDriveToEntity::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 724))
        return;
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteEntityRef(targetEntity, CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT);
    CTaskSaveRecord::WriteI32(mission);
}

CTask* CTaskComplexDriveToEntity::ReadSave()
{
    CVehicleEntity* v = CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32());
    CWorldEntity* target = CTaskSaveRecord::ReadEntityRef(CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT);
    const int32_t mission = CTaskSaveRecord::ReadI32();
    // The record holds no style or speed, so a reloaded task drives with style 0 at speed 10.
    return new CTaskComplexDriveToEntity(v, target, mission, 0, 10.0f);
}

void CTaskComplexDriveToEntity::SetUpVehicle(CPedEntity*)
{
    SaveVehicleOrders();
    CVehicleEntity* v = vehicle;
    CTrafficControl::LinkVehicleToRoads(v);
    v->SetStatus(VEHICLE_STATUS_PHYSICS);
    v->driveState.driveMission = static_cast<int8_t>(mission);
    v->driveState.cruiseSpeed = static_cast<uint8_t>(speed);
    v->driveState.pathSpeed = static_cast<float>(v->driveState.cruiseSpeed);
    v->driveState.driveStyle = static_cast<uint8_t>(driveStyle);
    // If the target is gone, a mission that needs one, such as ChaseEntity, is turned into Stopped
    // by CDriveMissions::ApplyMissingTargetRule.
    v->driveState.SetTargetEntity(targetEntity);
    v->driveState.lastUnblockedTime = CFrameClock::gameTimeMs;
    v->SetVehicleFlag(VehicleFlag::engineOn, !v->HasVehicleFlag(VehicleFlag::engineLockedOff));
}

// ---- 710

CTaskComplexDriveToPosition::CTaskComplexDriveToPosition(CVehicleEntity* v, const CVec3& point, int32_t kind,
                                                         int32_t fallback, int32_t style, float speedIn, float radius,
                                                         bool driver)
    : CTaskComplexDrive(v, fallback, style, speedIn, driver), targetPoint(point), destinationKind(kind),
      arrivalRadius(radius)
{
}

CTask* CTaskComplexDriveToPosition::Duplicate() const
{
    return new CTaskComplexDriveToPosition(vehicle, targetPoint, destinationKind, fallbackModel, driveStyle, speed,
                                           arrivalRadius, asDriver != 0);
}

void CTaskComplexDriveToPosition::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 710))
        return;
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteVec3(targetPoint);
    CTaskSaveRecord::WriteF32(speed);
    CTaskSaveRecord::WriteI32(destinationKind);
    CTaskSaveRecord::WriteI32(fallbackModel);
    CTaskSaveRecord::WriteF32(arrivalRadius);
    CTaskSaveRecord::WriteI32(driveStyle);
}

CTask* CTaskComplexDriveToPosition::ReadSave()
{
    CVehicleEntity* v = CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32());
    const CVec3 point = CTaskSaveRecord::ReadVec3();
    const float speed = CTaskSaveRecord::ReadF32();
    const int32_t kind = CTaskSaveRecord::ReadI32();
    const int32_t fallback = CTaskSaveRecord::ReadI32();
    const float radius = CTaskSaveRecord::ReadF32();
    const int32_t style = CTaskSaveRecord::ReadI32();
    return new CTaskComplexDriveToPosition(v, point, kind, fallback, style, speed, radius);
}

void CTaskComplexDriveToPosition::SetUpVehicle(CPedEntity*)
{
    SaveVehicleOrders();
    // A speed of 0 keeps the vehicle's present cruise speed. The mission is not set here;
    // SuperviseDriving sends the order once the drive task runs.
    if (speed > 0.0f)
        vehicle->driveState.cruiseSpeed = static_cast<uint8_t>(speed);
    vehicle->driveState.driveStyle = static_cast<uint8_t>(driveStyle);
    vehicle->driveState.lastUnblockedTime = CFrameClock::gameTimeMs;
}

CTask* CTaskComplexDriveToPosition::MakeNoVehicleChild(CPedEntity*)
{
    return new CTaskComplexTravelToPoint(targetPoint, 6, fallbackModel, 0.5f);
}

// Stops the vehicle, marks the arrival and returns no child, so that the drive task is not
// continued.
CTask* CTaskComplexDriveToPosition::Arrive()
{
    vehicle->driveState.driveMission = 0;
    arrived = 1;
    return nullptr;
}

// Tests for arrival first and sends the driving order afterwards, so a vehicle already at the
// point gets no new order. Returning `child` keeps the drive task going.
CTask* CTaskComplexDriveToPosition::SuperviseDriving(CPedEntity* ped)
{
    CVehicleEntity* v = vehicle;
    if (!v)
        return child;
    const CVec3 d = v->GetPosition() - targetPoint;
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (distance < arrivalRadius)
        return Arrive();
    // Accepts a vehicle that has already stopped close by: with an arrival radius of 1, one
    // standing 2.5 units away counts as arrived.
    if (distance < 3.0f && v->driveState.driveMission == 0)
        return Arrive();
    // A cruise speed that has dropped to 0 would leave the vehicle standing short of the point, so
    // the task's speed is put back.
    if (v->driveState.cruiseSpeed == 0)
        v->driveState.cruiseSpeed = static_cast<uint8_t>(speed);
    const CVec3 pd = ped->GetPosition() - targetPoint;
    // Covers a destination that another vehicle occupies. It is tried once the ped is within 6
    // units, as 36 is the squared distance.
    if (ped->mind && pd.x * pd.x + pd.y * pd.y + pd.z * pd.z <= 36.0f) {
        const float ownRadius = v->BoundingRadius();
        for (CWorldEntity* e : ped->mind->vehicleScanner.entities) {
            if (!e || e == v)
                continue;
            const float r = static_cast<CVehicleEntity*>(e)->BoundingRadius();
            const CVec3 od = e->GetPosition() - targetPoint;
            // The squared reach is 1.5 times the squared sum of both radii. Two vehicles of radius
            // 2 give 1.5 * 16 = 24, so about 4.9 units is near enough. The other vehicle must also
            // have its centre within its own radius of the point.
            const float limit = 1.5f * (ownRadius + r) * (ownRadius + r);
            if (od.x * od.x + od.y * od.y + od.z * od.z < r * r && distance * distance < limit) {
                arrived = 1;
                return nullptr;
            }
        }
    }
    const uint8_t style = static_cast<uint8_t>(driveStyle);
    // The order is sent again on each step that gets this far. A kind outside 0 to 3 sends none,
    // and the vehicle goes on with the mission it has while arrival is still watched.
    switch (destinationKind) {
    case 0: CTrafficControl::DriveToPointOnRoads(v, targetPoint, style, false); break;
    case 1: CTrafficControl::DriveToPointOnRoadsB(v, targetPoint, style, false); break;
    case 2: CTrafficControl::DriveToPointDirect(v, targetPoint, style, false); break;
    case 3: CTrafficControl::DriveToPointByRoute(v, targetPoint, style, false); break;
    default: break;
    }
    return child;
}

// ---- 721

CTaskComplexDriveWaypoints::CTaskComplexDriveWaypoints(CVehicleEntity* v, const CWaypointList& route, int32_t kind,
                                                       int32_t fallback, int32_t style, float speedIn, float radius)
    : speed(speedIn), destinationKind(kind), fallbackModel(fallback), arrivalRadius(radius), driveStyle(style)
{
    Track(&vehicle, v);
    // The route is copied, so the caller keeps its own list and this task deletes the copy.
    waypoints = new CWaypointList;
    if (waypoints)
        *waypoints = route;
}

CTaskComplexDriveWaypoints::~CTaskComplexDriveWaypoints()
{
    Track<CVehicleEntity>(&vehicle, nullptr);
    delete waypoints;
}

CTask* CTaskComplexDriveWaypoints::Duplicate() const
{
    CWaypointList empty;
    return new CTaskComplexDriveWaypoints(vehicle, waypoints ? *waypoints : empty, destinationKind, fallbackModel,
                                          driveStyle, speed, arrivalRadius);
}

void CTaskComplexDriveWaypoints::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 721))
        return;
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    // The record starts zeroed and is written even without a route, so the fields after it keep
    // their place. The index of the current point is not part of the record.
    uint8_t record[CWaypointList::kRecordSize] = {};
    if (waypoints)
        waypoints->ToRecord(record);
    CTaskSaveRecord::WriteBytes(record, CWaypointList::kRecordSize);
    CTaskSaveRecord::WriteF32(speed);
    CTaskSaveRecord::WriteI32(destinationKind);
    CTaskSaveRecord::WriteI32(fallbackModel);
    CTaskSaveRecord::WriteF32(arrivalRadius);
    CTaskSaveRecord::WriteI32(driveStyle);
}

CTask* CTaskComplexDriveWaypoints::ReadSave()
{
    CVehicleEntity* v = CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32());
    CWaypointList route;
    // The result is checked after the remaining fields have been read, so a bad route still leaves
    // the reading position at the end of this record.
    const bool routeRead = CTaskSaveRecord::ReadWaypointList(route);
    const float speed = CTaskSaveRecord::ReadF32();
    const int32_t kind = CTaskSaveRecord::ReadI32();
    const int32_t fallback = CTaskSaveRecord::ReadI32();
    const float radius = CTaskSaveRecord::ReadF32();
    const int32_t style = CTaskSaveRecord::ReadI32();
    // A route holds 1 to 8 points; any other count is a damaged record.
    if (!routeRead || route.count < 1)
        return nullptr;
    return new CTaskComplexDriveWaypoints(v, route, kind, fallback, style, speed, radius);
}

CTask* CTaskComplexDriveWaypoints::StepToCurrent() const
{
    // Running past the last point gives null, which is how the route ends. The index is also
    // checked against the fixed array size, in case the count is too large.
    if (!waypoints || current < 0 || current >= waypoints->count || current >= CWaypointList::kMaxPoints)
        return nullptr;
    return new CTaskComplexDriveToPosition(vehicle, waypoints->points[current], destinationKind, fallbackModel,
                                           driveStyle, speed, arrivalRadius);
}

CTask* CTaskComplexDriveWaypoints::MakeFirstChild(CPedEntity*) { return StepToCurrent(); }

CTask* CTaskComplexDriveWaypoints::MakeNextChild(CPedEntity*)
{
    // Moves on whenever a step ends, without asking whether the point was reached, so a step that
    // gave up also leads to the next point.
    ++current;
    return StepToCurrent();
}

// ---- 717

CVehicleEntity* CTaskComplexStealNearbyCar::FindVehicle(CPedEntity* ped)
{
    if (!ped->mind)
        return nullptr;
    const CNearbyEntityScan& scan = ped->mind->vehicleScanner;
    // The type is tested before the cast, and null entries in the scan are passed over.
    auto takeable = [ped](CWorldEntity* e) {
        return e && e->GetType() == ENTITY_TYPE_VEHICLE &&
               CCarDoorAccess::CanPedTakeVehicle(static_cast<CVehicleEntity*>(e), ped);
    };
    // The scan's closest vehicle is tried first; the list is searched when that one cannot be
    // taken. Null means that nothing nearby will do.
    if (takeable(scan.Closest()))
        return static_cast<CVehicleEntity*>(scan.Closest());
    // The scanned list holds the nearest first.
    for (CWorldEntity* e : scan.entities)
        if (takeable(e))
            return static_cast<CVehicleEntity*>(e);
    return nullptr;
}

CTask* CTaskComplexStealNearbyCar::MakeFirstChild(CPedEntity* ped)
{
    if (CVehicleEntity* v = FindVehicle(ped))
        return new CTaskComplexCarEntry701(v);
    // Without a vehicle to take, the task still returns a child, one that does nothing, rather
    // than null.
    return new CTaskSimpleNoOp;
}
