/*
 * Runs an ambulance crew and its treatment of patients. The driver cruises, claims an entry from
 * CAccidentList and drives to it; the passenger follows by reading the driver's crew task, and
 * both get out near the patient and run there. CTaskComplexTreatAccident then turns the medic to
 * the patient and CTaskSimpleTreatAccident plays the anim and marks the entry treated. The tasks
 * share that entry through a plain pointer, and its claimed and treated marks pass between them. A
 * task restored from a save uses an entry stored inside itself instead.
 */
#include "Code/tasks/MedicTasks.h"

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/WorldEntity.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedGeometry.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/gameplay/AccidentList.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/PedIk.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kHoldStillType = 203;
constexpr int32_t kCarEntry700 = 700;
constexpr int32_t kCarEntry701 = 701;
constexpr int32_t kGetOutType = 704;
constexpr int32_t kRideType = 709;
constexpr int32_t kDriveToType = 710;
constexpr int32_t kDriveAroundType = 711;
constexpr int32_t kHeadingType = 902;
constexpr int32_t kRunType = 903;

constexpr int32_t kDriveMission = 2;
constexpr float kDriveSpeed = 30.0f;
constexpr int32_t kPassengerDoor = 11;
constexpr float kStopDistanceSq = 10.0f * 10.0f;
constexpr float kSlowDistanceSq = 5.0f * 5.0f;
// Used both as the radius of a fresh run and as the margin when looking for vehicles parked over
// the patient.
constexpr float kRunRadius = 0.125f;
constexpr float kNearRadius = 0.5f;
constexpr float kSlowDown = 2.0f;
constexpr int32_t kStandMs = 10000;
constexpr int32_t kSightingMedic = 12;
constexpr int32_t kSightingRevived = 11;
constexpr int32_t kSpeechStop = 231;
constexpr int32_t kSpeechTreat = 232;
constexpr float kMinHealth = 10.0f;
constexpr float kMaxHealthLoss = 40.0f;
constexpr uint64_t kMarkedForRemoval = 1ull << 11;   // entity flag

// Both the state and the pointer are tested, because MakeNextChild hands the vehicle on straight
// afterwards.
bool MedicSitsInVehicle(const CPedEntity* ped) { return ped->IsInVehicle() && ped->vehicle; }

// A marked patient is treated like a missing one: both steps of CTaskComplexTreatAccident give up
// on it.
bool IsMarked(const CPedEntity* ped) { return (ped->m_flags & kMarkedForRemoval) != 0; }

CVec3 BoneMidpoint(CPedEntity* ped, int32_t a, int32_t b)
{
    CVec3 p, q;
    ped->BoneWorldPosition(p, a, false);
    ped->BoneWorldPosition(q, b, false);
    return (p + q) * 0.5f;
}

// The heading from the medic toward the middle of the patient's bones 5 and 1.
float HeadingToPatient(const CPedEntity* medic, CPedEntity* patient)
{
    const CVec3 m = BoneMidpoint(patient, 5, 1);
    return WrapAngleRadians(DirectionAngleRadians(m.x, m.y, medic->GetPosition().x, medic->GetPosition().y));
}

// Events after which the treatment stops whatever the medic's health.
bool StopsTreatment(int32_t type)
{
    switch (type) {
    case 10: case 41: case 52: case 58: case 64: case 66: case 73:
        return true;
    default:
        return false;
    }
}

constexpr int32_t kMedicHurtEvent = 9;

// Points the task at an entry of its own holding the patient.
void HoldOwnEntry(CAccident*& accident, CAccident& own, CPedEntity* patient, uint8_t claimed, uint8_t treated)
{
    // The patient is tracked through the entry inside the task, so the task's destructor has to
    // untrack it there. The accident pointer then aims into the task itself and must not be copied
    // to another one.
    TrackRef(own.ped, patient);
    own.claimed = claimed;
    own.treated = treated;
    accident = &own;
}

} // namespace

// ---- The crew ----

CTaskComplexMedicCrew::CTaskComplexMedicCrew(CVehicleEntity* ambulance, CPedEntity* otherMedic, bool drives)
    : driver(drives)
{
    TrackRef(vehicle, ambulance);
    TrackRef(partner, otherMedic);
}

CTaskComplexMedicCrew::~CTaskComplexMedicCrew()
{
    // An entry left untreated is released, so that it doesn't stay claimed by a task that is gone.
    // One already treated keeps its claim.
    if (accident && accident->ped && !accident->treated)
        accident->claimed = 0;
    UntrackRef(vehicle);
    UntrackRef(partner);
}

void CTaskComplexMedicCrew::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, kTypeId))
        return;
    // The order of these writes is the layout of the record. The claimed accident and the
    // treatment point are left out of it.
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WritePedHandle(partner);
    CTaskSaveRecord::WriteU8(driver ? 1 : 0);
}

// Needs an entry with a patient. This is where the medic runs to; the direction it faces later
// comes from other bones, in HeadingToPatient.
CVec3 CTaskComplexMedicCrew::PatientPoint(const CAccident* entry)
{
    return BoneMidpoint(entry->ped, 41, 51);
}

void CTaskComplexMedicCrew::Claim(CAccident* entry)
{
    entry->claimed = 1;
    accident = entry;
    // The point is taken once, at the moment of the claim. A patient that moves afterwards isn't
    // followed until another claim is made.
    treatmentPoint = PatientPoint(entry);
}

CTask* CTaskComplexMedicCrew::RunStep() const
{
    return new CTaskComplexReachPointAndWait(6, treatmentPoint, false, false, kRunRadius, kSlowDown);
}

// Each medic has its own way in: the driver's entry task takes just the vehicle, the partner's
// also names the door.
CTask* CTaskComplexMedicCrew::BackToVehicle() const
{
    if (driver)
        return new CTaskComplexCarEntry701(vehicle);
    return new CTaskComplexCarEntry700(vehicle, kPassengerDoor, false);
}

// Follows a treatment, so one stop can serve several patients before the crew goes back to the
// car.
CTask* CTaskComplexMedicCrew::ClaimNearestAndRun(CPedEntity* ped)
{
    CAccident* entry = CAccidentList::Get().FindNearest(ped->GetPosition(), true);
    if (!entry)
        return BackToVehicle();
    Claim(entry);
    return RunStep();
}

CTask* CTaskComplexMedicCrew::MakeFirstChild(CPedEntity* ped)
{
    (void)ped;
    if (!vehicle)
        return new CTaskComplexRoamMedic(4, static_cast<uint8_t>(GameRandomBelow(8)), true, 0.5f);
    if (driver)
        return new CTaskComplexDrive711(vehicle, kDriveMission, kDriveSpeed);
    // The passenger simply sits in this step; SuperviseChild watches the driver from there and
    // decides when to get out.
    return new CTaskSimpleDriveCar(vehicle, nullptr, false);
}

// Chooses the step after one that has ended, while SuperviseChild replaces steps still running. A
// null result ends the crew task.
CTask* CTaskComplexMedicCrew::MakeNextChild(CPedEntity* ped)
{
    const int32_t type = child ? child->GetTypeId() : -1;
    switch (type) {
    case CTaskComplexTreatAccident::kTypeId:
        return ClaimNearestAndRun(ped);
    case kHoldStillType:
        return BackToVehicle();
    case kCarEntry700:
    case kCarEntry701:
        // Back in the car, both medics get the ride step. For the driver SuperviseChild turns it
        // into driving around once the partner is aboard.
        if (MedicSitsInVehicle(ped))
            return new CTaskSimpleDriveCar(ped->vehicle, nullptr, false);
        return new CTaskComplexRoamMedic(4, static_cast<uint8_t>(GameRandomBelow(8)), true, 0.5f);
    case kGetOutType: {
        CPlayerSightings::Offer(kSightingMedic, ped);
        CAccident* entry = nullptr;
        // The driver keeps the entry it claimed on the road, if the patient is still there. The
        // passenger holds no claim from the ride and looks up the nearest entry from where it
        // stands.
        if (driver && accident && accident->ped && accident->claimed)
            entry = accident;
        else
            entry = CAccidentList::Get().FindNearest(ped->GetPosition(), true);
        if (!entry) {
            if (driver)
                return new CTaskComplexCarEntry701(vehicle);
            // With nothing to treat, the passenger waits here first and then goes back to the car,
            // while the driver goes back at once.
            return new CTaskSimpleHoldStill(kStandMs, 0, 0, 8.0f);
        }
        Claim(entry);
        return RunStep();
    }
    case kRunType: {
        const CVec3 d = ped->GetPosition() - treatmentPoint;
        // Arrival allows less than 1 unit sideways and less than 2 in height. An offset of (0.6,
        // 0.7) gives 0.85 and starts the treatment; (0.8, 0.8) gives 1.28, so the medic looks for
        // another patient.
        if (accident && d.x * d.x + d.y * d.y < 1.0f && std::fabs(d.z) < 2.0f)
            return new CTaskComplexTreatAccident(accident);
        return RetargetAccident(ped);
    }
    default:
        return nullptr;
    }
}

// Gives up the present patient for the nearest other one, or for the car if there is none. The
// current entry is passed in to be left out of the search, or the medic could be sent straight
// back to it.
CTask* CTaskComplexMedicCrew::RetargetAccident(CPedEntity* ped)
{
    CAccident* entry = CAccidentList::Get().FindNearestOther(ped->GetPosition(), accident, true);
    if (!entry || !entry->ped)
        return BackToVehicle();
    Claim(entry);
    if (child && child->GetTypeId() == kRunType) {
        auto* run = static_cast<CTaskComplexReachPointAndWait*>(child);
        run->SetTarget(treatmentPoint, kNearRadius, kSlowDown);
        // SuperviseChild may have lowered the mode to 4 near the last patient. Going back to 6
        // also makes it run its approach test again for the new one.
        run->moveMode = 6;
        return child;
    }
    return RunStep();
}

// Returning the same child lets it go on; returning another task replaces it. The car steps are
// only judged while the medic really sits in the vehicle.
CTask* CTaskComplexMedicCrew::SuperviseChild(CPedEntity* ped)
{
    const int32_t type = child ? child->GetTypeId() : -1;
    const bool inVehicle = MedicSitsInVehicle(ped);
    if (type == kRideType && inVehicle) {
        if (driver) {
            // The driver doesn't set off until the partner is in the car. Without a partner or a
            // vehicle it stays in the ride step.
            if (vehicle && partner && vehicle->CarriesPassenger(partner))
                return new CTaskComplexDrive711(vehicle, kDriveMission, kDriveSpeed);
            return child;
        }
        if (gotOut || !partner || !partner->mind)
            return child;
        const CTask* primary = partner->mind->taskManager.CurrentPrimary();
        // The type test must come before the cast below, as the partner may be busy with some
        // other primary task.
        if (!primary || primary->GetTypeId() != kTypeId)
            return child;
        const auto* crew = static_cast<const CTaskComplexMedicCrew*>(primary);
        if (!crew->accident || !crew->accident->ped)
            return child;
        // Only the point is copied, not the driver's entry. Both medics thus measure the distance
        // from the same car to the same place and get out at about the same time.
        treatmentPoint = crew->treatmentPoint;
        if (vehicle && (vehicle->GetPosition() - treatmentPoint).LengthSquared() < kStopDistanceSq) {
            ped->Speak(kSpeechStop);
            gotOut = true;
            return new CTaskComplexGetOutOfCar(vehicle, 0, 0, true, false);
        }
        return child;
    }
    if (type == kDriveToType && inVehicle) {
        if (accident && accident->ped) {
            // The distance is squared on both sides and includes height: a car 6 along, 7 across
            // and 2 up gives 89, under 100, so the medic gets out.
            if (vehicle && (vehicle->GetPosition() - treatmentPoint).LengthSquared() < kStopDistanceSq) {
                ped->Speak(kSpeechStop);
                gotOut = true;
                return new CTaskComplexGetOutOfCar(vehicle, 0, 0, true, false);
            }
            return child;
        }
        // The patient vanished during the drive. The entry is dropped so that it can't be taken up
        // again on getting out, and the cruise starts over.
        accident = nullptr;
        return new CTaskComplexDrive711(vehicle, kDriveMission, kDriveSpeed);
    }
    if (type == kDriveAroundType && inVehicle) {
        CAccident* entry = CAccidentList::Get().FindNearest(ped->GetPosition(), true);
        if (!entry)
            return child;
        // The claim sets treatmentPoint, which the drive on the next line needs as its target.
        Claim(entry);
        return new CTaskComplexDriveToPosition(vehicle, treatmentPoint, kDriveMission, -1, 0, kDriveSpeed, -1.0f);
    }
    if (type == kRunType) {
        if (!accident || !accident->ped)
            return RetargetAccident(ped);
        auto* run = static_cast<CTaskComplexReachPointAndWait*>(child);
        // Mode 4 marks an approach already tested, so the vehicle search below is done once per
        // target, on first coming within 5 units of it.
        if (run->moveMode == 4 || (ped->GetPosition() - treatmentPoint).LengthSquared() >= kSlowDistanceSq)
            return child;
        if (ped->mind)
            for (CWorldEntity* v : ped->mind->vehicleScanner.entities)
                if (v && CPedGeometry::IsPointDeepInsideEntity(v, treatmentPoint, kRunRadius))
                    return RetargetAccident(ped);
        run->moveMode = 4;
        // A wider arrival radius goes with the slower mode: 0.5 instead of the 0.125 the run began
        // with.
        run->SetTarget(treatmentPoint, kNearRadius, kSlowDown);
    }
    return child;
}

// ---- Turning to the patient ----

CTaskComplexTreatAccident::~CTaskComplexTreatAccident()
{
    // Only the entry inside the task holds a reference of its own. An entry from the list is
    // merely pointed to and stays as it is.
    UntrackRef(ownEntry.ped);
}

// A save holds just the patient's handle, so the list entry can't be found again. The task gets a
// private one, and treating the patient then marks that one rather than the list's.
CTaskComplexTreatAccident* CTaskComplexTreatAccident::FromSave(CPedEntity* patient)
{
    auto* task = new CTaskComplexTreatAccident(nullptr);
    if (task)
        HoldOwnEntry(task->accident, task->ownEntry, patient, 0, 0);
    return task;
}

// A copy of a task with its own entry gets an entry of its own too, so that it never points into this one.
CTask* CTaskComplexTreatAccident::Duplicate() const
{
    auto* copy = new CTaskComplexTreatAccident(accident);
    if (copy && accident == &ownEntry)
        HoldOwnEntry(copy->accident, copy->ownEntry, ownEntry.ped, ownEntry.claimed, ownEntry.treated);
    return copy;
}

void CTaskComplexTreatAccident::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, kTypeId))
        return;
    // An entry whose patient is gone is saved as a null handle.
    CTaskSaveRecord::WritePedHandle(accident ? accident->ped : nullptr);
}

CTask* CTaskComplexTreatAccident::MakeFirstChild(CPedEntity* ped)
{
    CPedEntity* patient = accident ? accident->ped : nullptr;
    // The empty task stands in for the turn. When it ends, MakeNextChild finds a child that isn't
    // the heading step and finishes the whole task.
    if (!patient || IsMarked(patient))
        return new CTaskSimpleNone;
    patient->removalHoldTime = static_cast<int32_t>(CFrameClock::gameTimeMs);
    ped->Speak(kSpeechTreat);
    CPedIkRequests::RequestLookAt("TaskTreatAccident", ped, patient, 5000, 5, nullptr, 1, 500, 3, 0.25f, false);
    return new CTaskSimpleAchvHeading(HeadingToPatient(ped, patient), 0.5f, 0.2f);
}

CTask* CTaskComplexTreatAccident::MakeNextChild(CPedEntity* ped)
{
    CPedEntity* patient = accident ? accident->ped : nullptr;
    // The patient is tested again because it may have gone or been marked while the medic was
    // turning.
    if (!child || child->GetTypeId() != kHeadingType || !patient || IsMarked(patient))
        return nullptr;
    // Stamped a second time, so that the time counts from the start of the treatment and not from
    // the start of the turn.
    patient->removalHoldTime = static_cast<int32_t>(CFrameClock::gameTimeMs);
    // The angle is worked out afresh in case the patient moved, and set directly. Setting the
    // desired heading too keeps the medic from turning back during the anim.
    ped->heading = HeadingToPatient(ped, patient);
    ped->desiredHeading = ped->heading;
    // For a task restored from a save this passes a pointer to the ownEntry in here, so this task
    // must outlive its child.
    return new CTaskSimpleTreatAccident(accident);
}

// ---- The treatment ----

CTaskSimpleTreatAccident::~CTaskSimpleTreatAccident()
{
    // The anim may play on after the task is deleted, and its callback would then write into freed
    // memory.
    if (anim)
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    UntrackRef(ownEntry.ped);
}

CTaskSimpleTreatAccident* CTaskSimpleTreatAccident::FromSave(CPedEntity* patient)
{
    auto* task = new CTaskSimpleTreatAccident(nullptr);
    if (task)
        HoldOwnEntry(task->accident, task->ownEntry, patient, 0, 0);
    return task;
}

CTask* CTaskSimpleTreatAccident::Duplicate() const
{
    // Only the entry goes along. A copy made halfway through plays its anim from the beginning.
    auto* copy = new CTaskSimpleTreatAccident(accident);
    if (copy && accident == &ownEntry)
        HoldOwnEntry(copy->accident, copy->ownEntry, ownEntry.ped, ownEntry.claimed, ownEntry.treated);
    return copy;
}

void CTaskSimpleTreatAccident::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, kTypeId))
        return;
    CTaskSaveRecord::WritePedHandle(accident ? accident->ped : nullptr);
}

// Leaves the actual result to the next Perform. The pointer is cleared because the anim is over
// and must not be touched by a later abort.
void CTaskSimpleTreatAccident::OnAnimFinished(CAnimBlendAssociation*, void* task)
{
    auto* t = static_cast<CTaskSimpleTreatAccident*>(task);
    t->flags |= TREAT_ANIM_FINISHED;
    t->anim = nullptr;
}

void CTaskSimpleTreatAccident::FinishTreatment()
{
    CPedEntity* patient = accident ? accident->ped : nullptr;
    if (!patient)
        return;
    // Set before the body part test, so a patient that can't be revived still counts as treated
    // and the crew doesn't release its claim on it.
    accident->treated = 1;
    if (patient->HasPedFlag(PED_FLAG_BODY_PART_REMOVED))
        return;
    CPlayerSightings::Offer(kSightingRevived, patient);
    // The patient gets up by its own reaction to this event; nothing here changes its state
    // directly.
    if (patient->mind)
        patient->mind->eventQueue.Post(CEventKind18(), 0);
}

bool CTaskSimpleTreatAccident::Perform(CPedEntity* ped)
{
    if (flags & TREAT_FIRST_STEP) {
        // Kept from the first step as the base from which RequestAbort measures the medic's loss
        // of health.
        startHealth = ped->health;
        flags &= static_cast<uint8_t>(~TREAT_FIRST_STEP);
    }
    // Must be tested before the anim pointer: the callback has cleared that, so the code below
    // would start the anim a second time.
    if (flags & TREAT_ANIM_FINISHED) {
        FinishTreatment();
        return true;
    }
    if (anim)
        return false;
    // If no clump or anim is to be had, the task stays alive and tries again on the next call.
    if (SgClump* clump = ped->GetClump()) {
        anim = AnimClumpBlendAnimation(clump, kAnimGroup, kAnimId, 4.0f);
        if (anim)
            anim->SetFinishCallback(OnAnimFinished, this);
    }
    return false;
}

// Without an event (a parent or the manager asking) only the urgency and the health decide.
bool CTaskSimpleTreatAccident::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    const int32_t type = event ? event->TypeId() : -1;
    // Only a hurt event counts here. A medic who began with 100 health works on at 65, a loss of
    // 35, and stops at 60, a loss of 40; one who began with 30 stops at 10.
    const bool hurtTooMuch = type == kMedicHurtEvent &&
                             (ped->health <= kMinHealth || startHealth - ped->health >= kMaxHealthLoss);
    // Refuses only if all four hold: the abort isn't immediate, the event isn't a stopping one,
    // the harm is small and the medic is alive. A dead medic therefore always gives way.
    if (urgency != ABORT_URGENCY_IMMEDIATE && !StopsTreatment(type) && !hurtTooMuch && ped->health > 0.0f)
        return false;
    if (anim) {
        // The callback goes first, so that the anim's end can't report a finished treatment to a
        // task that was stopped. The steep negative blend then takes the anim off almost at once.
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
        anim->blendDelta = -1000.0f;
        anim = nullptr;
    }
    return true;
}
