/*
 * Gets a ped away from a threat on foot, firing on the way if armed, and into a vehicle when one
 * is within reach. The flee-while-shooting task leaves the running to its base class and works a
 * gun task in a secondary slot by means of one timer. The escape task starts with fleeing, roaming
 * or driving and looks for a vehicle while on foot. Once one is chosen, an armed ped approaches it
 * shooting before the entry task, an unarmed one goes straight to the entry task, and driving
 * follows if the ped ends up inside. The chosen vehicle is held through a tracked pointer shared
 * by these steps.
 */
#include "Code/tasks/EscapeTasks.h"

#include "Code/Core/GameRandom.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarEntryVariantTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ReachPointAimingTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kEscapeUseGunType = 1017;
constexpr int32_t kRunMode = 6;
constexpr int32_t kSprintMode = 7;
constexpr int32_t kEscapeWeapon = 22;
constexpr int16_t kEscapeResponse = 706;

// Both parts are needed, since the drive task is built from ped->vehicle.
bool InVehicle(const CPedEntity* ped) { return ped->IsInVehicle() && ped->vehicle; }

// An entity without a collision shape counts as a point, so the approach distance built from this
// shrinks to the 0.35 margin.
float BoundingRadius(const CWorldEntity* entity)
{
    const CCollisionShape* shape = entity->GetCollisionShape();
    return shape ? shape->sphere.radius : 0.0f;
}

// Tells a non-player occupant that the escaper is taking its vehicle.
void TellOccupant(CPedEntity* occupant, CVehicleEntity* vehicle, CPedEntity* escaper)
{
    if (!occupant || occupant->IsPlayerType() || !occupant->mind)
        return;
    CEventKind41 event(vehicle, escaper, kEscapeWeapon);
    event.responseTaskType = kEscapeResponse;
    occupant->mind->eventQueue.Post(event, 0);
}

} // namespace

// ---- Flee while shooting ----

CTaskComplexFleeWhileShooting::CTaskComplexFleeWhileShooting(CWorldEntity* from, uint8_t screamFlag, int32_t durationMs,
                                                             int32_t drawMs, int32_t fireMs, int32_t recheckMs,
                                                             float distance, float threshold)
    : CTaskComplexSmartFleeEntity(from, screamFlag, durationMs, recheckMs, distance, threshold), drawInterval(drawMs),
      fireInterval(fireMs)
{
}

CTask* CTaskComplexFleeWhileShooting::Duplicate() const
{
    return new CTaskComplexFleeWhileShooting(entity, scream, duration, drawInterval, fireInterval, recheckInterval,
                                             safeDistance, moveThreshold);
}

// The gun task sits outside this task's child chain, so the request has to be passed to it
// separately. Its answer is ignored; only the chain decides the result.
bool CTaskComplexFleeWhileShooting::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (CTask* gun = ped->mind ? ped->mind->UseGunTask() : nullptr)
        gun->RequestAbort(ped, urgency, event);
    return CTaskComplex::RequestAbort(ped, urgency, event);
}

void CTaskComplexFleeWhileShooting::WriteSave() const { CTaskSaveRecord::WriteTypeId(*this); }

CTask* CTaskComplexFleeWhileShooting::MakeFirstChild(CPedEntity* ped)
{
    // Over at once: the first chance to draw comes at the first frame.
    fireTimer.Start(-1);
    return CTaskComplexSmartFleeEntity::MakeFirstChild(ped);
}

CTask* CTaskComplexFleeWhileShooting::SuperviseChild(CPedEntity* ped)
{
    // One timer serves both phases. Assigning the gun task starts it with drawInterval and the
    // burst goes on until that runs out; stopping the burst starts it with fireInterval, which has
    // to pass before a new gun task is assigned. The ped runs while the slot is occupied and
    // sprints while it is empty.
    CTask* gun = ped->mind ? ped->mind->taskManager.GetSecondary(0) : nullptr;
    if (gun) {
        moveMode = kRunMode;
        if (gun->GetTypeId() == kEscapeUseGunType) {
            auto* useGun = static_cast<CTaskSimpleUseGun*>(gun);
            if (!fireTimer.started || !fireTimer.IsDone()) {
                useGun->SetCommand(ped, entity, USEGUN_BURST);
            } else if (useGun->state == USEGUN_BURST) {
                fireTimer.Start(fireInterval);
                useGun->SetCommand(ped, entity, USEGUN_STOP);
            }
        }
    } else {
        moveMode = kSprintMode;
        if (fireTimer.started && fireTimer.IsDone() &&
            (CWeaponData::Get(ped->CurrentWeaponType(), ped->CurrentWeaponSkill()).flags & 0x2) && ped->mind) {
            fireTimer.Start(drawInterval);
            ped->mind->taskManager.AssignSecondary(
                new CTaskSimpleUseGun(entity, USEGUN_BURST, 3, false, 0.0f, 0.0f, 0.0f), 0);
        }
    }
    return CTaskComplexSmartFleeEntity::SuperviseChild(ped);
}

// ---- Escape ----

CTaskComplexEscapeEntity::CTaskComplexEscapeEntity(CWorldEntity* from, uint8_t armedFlag, int32_t durationMs,
                                                   int32_t drawMs, int32_t fireMs, int32_t recheckMs, float distance,
                                                   float vehicleRange, float threshold)
    : CTaskComplexSmartFleeEntity(from, 0, durationMs, recheckMs, distance, threshold), armed(armedFlag),
      drawInterval(drawMs), fireInterval(fireMs), vehicleDistance(vehicleRange)
{
}

// The tracking record holds the address of a field in this task, so it must be withdrawn before
// the task's memory goes.
CTaskComplexEscapeEntity::~CTaskComplexEscapeEntity() { SetChosenVehicle(nullptr); }

CTask* CTaskComplexEscapeEntity::Duplicate() const
{
    return new CTaskComplexEscapeEntity(entity, armed, duration, drawInterval, fireInterval, recheckInterval,
                                        safeDistance, vehicleDistance, moveThreshold);
}

// Goes straight to CTaskComplex, past any handling in the flee class between them.
bool CTaskComplexEscapeEntity::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    return CTaskComplex::RequestAbort(ped, urgency, event);
}

void CTaskComplexEscapeEntity::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 927))
        return;
    CTaskSaveRecord::WriteEntityRef(entity, CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT);
    CTaskSaveRecord::WriteU8(armed);
    CTaskSaveRecord::WriteF32(safeDistance);
    CTaskSaveRecord::WriteI32(duration);
    CTaskSaveRecord::WriteI32(drawInterval);
    CTaskSaveRecord::WriteI32(fireInterval);
    CTaskSaveRecord::WriteF32(vehicleDistance);
    CTaskSaveRecord::WriteI32(recheckInterval);
    CTaskSaveRecord::WriteF32(moveThreshold);
}

void CTaskComplexEscapeEntity::SetChosenVehicle(CVehicleEntity* vehicle)
{
    // A vehicle is a world entity at the same address; the tracking record holds the field as an entity pointer.
    auto** slot = reinterpret_cast<CWorldEntity**>(&chosenVehicle);
    // The old vehicle is untracked while the field still points to it; after the assignment there
    // would be no way to reach it.
    if (*slot)
        (*slot)->UntrackPointer(slot);
    *slot = vehicle ? static_cast<CWorldEntity*>(vehicle)->TrackPointer(slot) : nullptr;
}

CTask* CTaskComplexEscapeEntity::BuildChild(CPedEntity* ped, int32_t type)
{
    switch (type) {
    case 928:
        return new CTaskComplexFleeWhileShooting(entity, scream, duration, drawInterval, fireInterval, recheckInterval,
                                                 safeDistance, moveThreshold);
    case 912: {
        // Gives a direction from 0 to 7: a draw of 0x8000 makes 4, and the largest, 0xFFFF, still
        // truncates to 7.
        const uint8_t direction = static_cast<uint8_t>((GameRandom() & 0xFFFF) / 65536.0f * 8.0f);
        return new CTaskComplexRoamFlee(kSprintMode, direction, 0.5f);
    }
    case 901: {
        if (!chosenVehicle)
            return nullptr;
        CWorldEntity* v = chosenVehicle;
        // The approach ends outside the vehicle's bounding sphere: a radius of 2.5 gives a
        // distance of 2.85.
        return new CTaskComplexReachPointShooting(kRunMode, v->GetPosition(), v, 0.0f, 0.0f, 0.0f,
                                                  BoundingRadius(v) + 0.35f, 4.0f);
    }
    case 702:
        return chosenVehicle ? new CTaskComplexCar702(chosenVehicle) : nullptr;
    case 724:
        return InVehicle(ped) ? new CTaskComplexDriveToEntity(ped->vehicle, nullptr, 1, 3, 40.0f) : nullptr;
    default:
        return nullptr;
    }
}

// Also the fallback for MakeNextChild when a vehicle is lost or the entry fails, so it decides
// afresh from the ped's present state.
CTask* CTaskComplexEscapeEntity::MakeFirstChild(CPedEntity* ped)
{
    if (InVehicle(ped))
        return BuildChild(ped, 724);
    return BuildChild(ped, armed ? 928 : 912);
}

CTask* CTaskComplexEscapeEntity::MakeNextChild(CPedEntity* ped)
{
    switch (child ? child->GetTypeId() : -1) {
    case 901:
        // The vehicle can vanish during the approach and the tracked pointer with it, so it is
        // tested again before the entry task is built.
        if (chosenVehicle)
            return BuildChild(ped, 702);
        SetChosenVehicle(nullptr);
        return MakeFirstChild(ped);
    case 702:
        // The entry attempt is over either way, so the choice is dropped. Whether it worked is
        // read from the ped itself.
        SetChosenVehicle(nullptr);
        return InVehicle(ped) ? BuildChild(ped, 724) : MakeFirstChild(ped);
    case 724:
        return InVehicle(ped) ? BuildChild(ped, 724) : MakeFirstChild(ped);
    default:
        // A flee or roam child that ends by itself has no successor, and the escape ends with it.
        return nullptr;
    }
}

CTask* CTaskComplexEscapeEntity::SuperviseChild(CPedEntity* ped)
{
    // Without the threat there is nothing to escape from, but the child is asked politely and may
    // go on until it agrees.
    if (!entity) {
        if (child && child->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr))
            return nullptr;
        return child;
    }
    CWorldEntity* nearest = ped->mind ? ped->mind->vehicleScanner.Closest() : nullptr;
    auto* v = nearest && nearest->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(nearest) : nullptr;
    const int32_t childType = child ? child->GetTypeId() : -1;
    // A vehicle is looked for only while fleeing or roaming; an approach, entry or drive already
    // under way is not disturbed.
    if (!v || (childType != 928 && childType != 912))
        return child;
    const CVec3 fromThreat = ped->GetPosition() - entity->GetPosition();
    // Squared lengths avoid a square root. With a vehicleDistance of 10, a threat 8 away gives 64
    // against 100 and the ped keeps fleeing.
    if (fromThreat.LengthSquared() <= vehicleDistance * vehicleDistance)
        return child;
    CVec3 toVehicle = nearest->GetPosition() - ped->GetPosition();
    const float length = toVehicle.Length();
    if (length > 0.0f)
        toVehicle = toVehicle * (1.0f / length);
    // Only the sign of the dot product counts, so the vehicle must lie ahead of the ped. At zero
    // distance the vector stays zero and the test fails.
    if (!(CVec3::Dot(toVehicle, ped->GetFullMatrix().forward) > 0.0f) || !CCarDoorAccess::CanPedTakeVehicle(v, ped))
        return child;
    SetChosenVehicle(v);
    int32_t next;
    // An armed ped may go for a moving or occupied vehicle and its occupants are told first. An
    // unarmed one takes it only at rest and skips the approach.
    if (armed) {
        TellOccupant(v->driver, v, ped);
        // The second limit keeps the index inside the seat array if maxPassengers is larger.
        for (int32_t seat = 0; seat < v->maxPassengers && seat < CVehicleEntity::kSeats; ++seat)
            TellOccupant(v->passengers[seat], v, ped);
        next = 901;
    } else if (v->IsAtRest(false)) {
        next = 702;
    } else {
        return child;
    }
    // The vehicle is already stored because BuildChild reads it. If the child refuses, it stays
    // and the search runs again at the next call.
    if (child && child->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr))
        return BuildChild(ped, next);
    return child;
}
