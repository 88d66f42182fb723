/*
 * Takes a ped through the use of an attractor, from registering to leaving.
 * CTaskComplexUseAttractor registers the ped and then keeps asking the attractor which task to
 * run, so the registry and the attractor decide the order of walk, queue and activity.
 * CTaskComplexAttractorActivity turns the attractor's kind into a concrete task, settles the money
 * and releases the ped. The registry's record of the ped is the shared state: it is checked before
 * the attractor pointer is used again, because a point the ped has left may no longer exist.
 */
#include "Code/tasks/UseAttractorTasks.h"

#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/ai/AttractorPoint.h"
#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/Event.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/ai/NoOpTask.h"
#include "Code/gameplay/WantedState.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptBrains.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/AttractorApproachTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/ScriptAttractorTasks.h"
#include "Code/tasks/ScriptBrainTasks.h"
#include "Code/tasks/SeatTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/SunbatheTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/ScriptEffectTable.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

constexpr int32_t kPolicePedType = 6;
constexpr int32_t kContactEventA = 2;
constexpr int32_t kContactEventB = 3;
constexpr int32_t kStandingMoveState = 1;
constexpr float kUseAttractorHoldBlend = 8.0f;
constexpr uint64_t kBoardedEntityFlag = 1ull << 11;

enum : int32_t {
    KIND_CASH_MACHINE = 0,
    KIND_SEAT = 1,
    KIND_STOP = 2,
    KIND_PAY_AND_WAIT = 3,
    KIND_SHELTER = 4,
    KIND_SCRIPT_BRAIN = 5,
    KIND_SHORT_STOP = 6,
    KIND_SCRIPT_ATTRACTOR = 7,
    KIND_SUNBATHING = 8,
    KIND_STEP_SEAT = 9,
};

CPedEntity* LocalPlayerPed() { return CPlayerRecord::Get(CPlayerRecord::currentPlayer).ped; }

float GroundDistanceSq(const CVec3& a, const CVec3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Null for a missing point, for a point without an entity and for an owner that is not an object;
// callers must handle all three.
CObjectEntity* OwnerObject(const CAttractorPoint* point)
{
    CWorldEntity* owner = point ? point->entity : nullptr;
    return owner && owner->GetType() == ENTITY_TYPE_OBJECT ? static_cast<CObjectEntity*>(owner) : nullptr;
}

} // namespace

// ---- Use attractor (233) ----

CTaskComplexUseAttractor::CTaskComplexUseAttractor(const C2dEffect* e, CWorldEntity* owner) : effect(e)
{
    TrackRef(entity, owner);
}

CTaskComplexUseAttractor::~CTaskComplexUseAttractor()
{
    // A task that never ran its first child, such as a fresh duplicate, has no ped here and
    // nothing to deregister.
    if (ped && StillAtAttractor(ped))
        CAttractorRegistry::Instance().Deregister(ped, attractor);
    UntrackRef(entity);
    UntrackRef(ped);
}

bool CTaskComplexUseAttractor::StillAtAttractor(const CPedEntity* runner) const
{
    // The stored pointer is only compared with the registry's answer, not read, so this works even
    // when the point behind it is gone.
    return attractor && CAttractorRegistry::Instance().FindPointOfPed(runner, effect, entity) == attractor;
}

void CTaskComplexUseAttractor::LeaveAttractor(CPedEntity* runner)
{
    if (StillAtAttractor(runner))
        CAttractorRegistry::Instance().Deregister(runner, attractor);
    attractor = nullptr;
}

CTask* CTaskComplexUseAttractor::MakeFirstChild(CPedEntity* runner)
{
    RetargetRef(ped, runner);
    // A spot found blocked by RequestAbort, or an effect with neither an entity nor a place in the
    // script effect table, gets a no-op child. With attractor null, MakeNextChild then ends the
    // whole task.
    if (blocked || (!entity && CScriptEffectTable::IndexOf(effect) < 0)) {
        attractor = nullptr;
        return new CTaskSimpleNoOp;
    }
    attractor = CAttractorRegistry::Instance().Register(runner, effect, entity, mode);
    if (!attractor)
        return new CTaskSimpleNoOp;
    return attractor->TakeTaskForPed(runner);
}

CTask* CTaskComplexUseAttractor::MakeNextChild(CPedEntity* runner)
{
    if (!StillAtAttractor(runner)) {
        attractor = nullptr;
        return nullptr;
    }
    CTask* next = attractor->TakeTaskForPed(runner);
    // The point answers the finished task again until it hands out a new one; that one must not run twice.
    return next == child ? nullptr : next;
}

CTask* CTaskComplexUseAttractor::SuperviseChild(CPedEntity* runner)
{
    if (runner->pedType == kPolicePedType) {
        CWantedState* wanted = CPlayerRecord::GetWanted(CPlayerRecord::currentPlayer);
        // The place at the attractor is given up only if the wanted state has room for this ped
        // and the running child agrees to stop; if the child refuses, the normal supervision below
        // goes on.
        if (wanted && wanted->level != 0 && wanted->MakeRoomForPursuer(runner)) {
            if (!child || child->RequestAbort(runner, ABORT_URGENCY_URGENT, nullptr)) {
                LeaveAttractor(runner);
                return nullptr;
            }
        }
    }
    if (!attractor)
        return MakeFirstChild(runner);
    // A ped the attractor let go has nothing more to do there.
    if (!StillAtAttractor(runner)) {
        attractor = nullptr;
        return nullptr;
    }
    // The attractor may hand out another task while the old one still runs; this is how a queued
    // ped moves on to the activity.
    return attractor->TakeTaskForPed(runner);
}

bool CTaskComplexUseAttractor::RequestAbort(CPedEntity* runner, AbortUrgency urgency, const CEvent* event)
{
    // A child that refuses leaves everything as it was, so the ped keeps its registration.
    if (child && !child->RequestAbort(runner, urgency, event))
        return false;
    LeaveAttractor(runner);
    UntrackRef(ped);
    if (child && child->GetTypeId() == 915 && event &&
        (event->TypeId() == kContactEventA || event->TypeId() == kContactEventB)) {
        // Both contact kinds carry the other ped.
        const CWorldEntity* source = static_cast<const CEventPedContact*>(event)->other.Get();
        if (source && source->GetType() == ENTITY_TYPE_PED) {
            const auto* other = static_cast<const CPedEntity*>(source);
            const CVec3& target = static_cast<const CTaskComplexGoToAttractor*>(child)->point;
            // Squared distances are compared with 1.5 * 1.5 = 2.25. With the runner 1.0 and the
            // other ped 1.2 from the target, 1.0 and 1.44 both pass and the spot is blocked; at
            // 1.6 the other gives 2.56 and does not block.
            const float r2 = kBlockedRadius * kBlockedRadius;
            if (other->requestedMoveState == kStandingMoveState &&
                GroundDistanceSq(runner->GetPosition(), target) < r2 &&
                GroundDistanceSq(other->GetPosition(), target) < r2)
                blocked = 1;
        }
    }
    return true;
}

// ---- Wait in the queue (234) ----

CTask* CTaskComplexWaitInAttractorQueue::MakeFirstChild(CPedEntity*)
{
    // This one hold is the whole task, as MakeNextChild returns null. Moving up comes earlier,
    // when CTaskComplexUseAttractor::SuperviseChild swaps this task for the one the attractor
    // hands out.
    return new CTaskSimpleHoldStill(kHoldMs, 0, 0, kUseAttractorHoldBlend);
}

// ---- Attractor activity (235) ----

CTask* CTaskComplexAttractorActivity::BuildActivity(CPedEntity* ped)
{
    // A null result means there is nothing to do here, and MakeFirstChild then releases the ped.
    const int32_t kind = attractor->GetKind();
    switch (kind) {
    case KIND_CASH_MACHINE:
        return new CTaskSimpleUseAtm;
    case KIND_STOP:
        return new CTaskComplexBoardStoppedVehicle;
    case KIND_PAY_AND_WAIT:
        return new CTaskSimpleHoldStill(6000 + GameRandomBelow(6000), 0, 0, kUseAttractorHoldBlend);
    case KIND_SHELTER:
        return new CTaskComplexShelterFromRain;
    case KIND_SCRIPT_BRAIN: {
        CWorldEntity* owner = attractor->entity;
        if (ped->HasPedFlag(PED_FLAG2_ATTRACTOR_BRAIN) || !CScriptBrains::IsNamedBrainLoaded(attractor->name) ||
            !owner)
            break;
        const CObjectEntity* object = OwnerObject(attractor);
        // An owner that is not an object counts as enabled. An object with its attractors switched
        // off skips only the brain's start; the ped still gets the script brain task.
        if (!object || (object->objectFlags & CObjectEntity::kAttractorsEnabled))
            CScriptBrains::StartNamedBrainNow(attractor->name, ped,
                                              ped->HasPedFlag(PED_FLAG2_PLACED_AT_ATTRACTOR) ? 1 : 0);
        CScriptBrainTaskTable::ForgetTask(CScriptBrainTaskTable::TaskForPed(ped));
        return new CTaskComplexScriptBrainTasks(attractor->name);
    }
    case KIND_SHORT_STOP:
        return new CTaskSimpleHoldStill(3000 + GameRandomBelow(3000), 0, 0, kUseAttractorHoldBlend);
    case KIND_SCRIPT_ATTRACTOR:
        return new CTaskComplexScriptAttractorOwnList(attractor);
    case KIND_SUNBATHING:
        return new CTaskComplexSunbathe(nullptr, 1);
    default:
        if (kind > KIND_STEP_SEAT)
            break;
        // Of the 100 equally likely values, 0 to 40 give a sit of 15000 to 59999 ms; the other 59
        // give kSeatEndlessMs, nearly 2.8 hours.
        const int32_t duration =
            GameRandomBelow(100) <= 40 ? 15000 + GameRandomBelow(45000) : kSeatEndlessMs;
        return new CTaskComplexSit(duration, kind == KIND_STEP_SEAT,
                                   ped->HasPedFlag(PED_FLAG2_PLACED_AT_ATTRACTOR));
    }
    return nullptr;
}

CTask* CTaskComplexAttractorActivity::MakeFirstChild(CPedEntity* ped)
{
    CPlayerSightings::Offer(kSightingKind, ped);
    CTask* first = BuildActivity(ped);
    // Leaving: the attractor is done with the ped; so is a full task pool.
    if (!first)
        CAttractorRegistry::Instance().ReleasePed(ped, attractor);
    // Cleared only now, because BuildActivity reads the flag for the script brain and the seat.
    ped->SetPedFlag(PED_FLAG2_PLACED_AT_ATTRACTOR, false);
    return first;
}

CTask* CTaskComplexAttractorActivity::MakeNextChild(CPedEntity* ped)
{
    const int32_t kind = attractor->GetKind();
    // The test keeps the unsigned amount from wrapping below zero: 11 becomes 1, while 10 or less
    // becomes 0.
    if (kind == KIND_PAY_AND_WAIT)
        ped->money = ped->money < kPayment + 1 ? 0 : static_cast<uint16_t>(ped->money - kPayment);
    else if (kind == KIND_CASH_MACHINE)
        ped->money = static_cast<uint16_t>(ped->money + 20 + 20 * GameRandomBelow(50));
    CAttractorRegistry::Instance().ReleasePed(ped, attractor);
    return nullptr;
}

CTask* CTaskComplexAttractorActivity::SuperviseChild(CPedEntity* ped)
{
    const CObjectEntity* object = OwnerObject(attractor);
    // The child is asked again on each pass and stays in place meanwhile, so it can end in its own
    // way before MakeNextChild releases the ped.
    if (object && (object->objectFlags & CObjectEntity::kBrokenIntoPieces) && child)
        child->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
    return child;
}

// ---- Shelter (236) ----

CTask* CTaskComplexShelterFromRain::MakeFirstChild(CPedEntity*)
{
    return new CTaskSimpleHoldStill(kHoldMs, 0, 0, kUseAttractorHoldBlend);
}

CTask* CTaskComplexShelterFromRain::MakeNextChild(CPedEntity*)
{
    // Rain is looked at only between holds, so the ped leaves up to kHoldMs after it drops below
    // the level.
    if (CWeatherSystem::rain >= kRainLevel)
        return new CTaskSimpleHoldStill(kHoldMs, 0, 0, kUseAttractorHoldBlend);
    return nullptr;
}

// ---- Boarding at a stop (237, 238) ----

CTask* CTaskComplexBoardStoppedVehicle::MakeFirstChild(CPedEntity*) { return new CTaskSimpleWaitForStoppedVehicle; }

CTask* CTaskComplexBoardStoppedVehicle::MakeNextChild(CPedEntity* ped)
{
    if (!child)
        return nullptr;
    // The wait has ended with a vehicle stored in the child; it is copied here because the entry
    // and the later passenger check both need it after that child is gone.
    if (child->GetTypeId() == 238) {
        vehicle = static_cast<const CTaskSimpleWaitForStoppedVehicle*>(child)->vehicle;
        return vehicle ? new CTaskComplexCarEntry700(vehicle, 0, false) : nullptr;
    }
    if (child->GetTypeId() == 700) {
        ped->SetPedFlag(PED_FLAG2_BOARDED_AT_STOP, true);
        ped->m_flags |= kBoardedEntityFlag;
        const CPedEntity* player = LocalPlayerPed();
        bool playerAboard = false;
        if (player && vehicle) {
            playerAboard = vehicle->driver == player;
            for (const CPedEntity* passenger : vehicle->passengers)
                playerAboard = playerAboard || passenger == player;
        }
        // Each ped that boards while the local player is the driver or a passenger adds
        // kPlayerCountStep to the player's count.
        if (playerAboard && player->playerData)
            player->playerData->boardedPassengers += kPlayerCountStep;
    }
    return nullptr;
}

bool CTaskSimpleWaitForStoppedVehicle::Perform(CPedEntity* ped)
{
    if (!ped->mind)
        return false;
    for (CWorldEntity* entity : ped->mind->vehicleScanner.entities) {
        if (!entity)
            continue;
        auto* candidate = static_cast<CVehicleEntity*>(entity);
        // The first match in scanner order wins. With maxPassengers 4, a count of 2 passes (3 > 2)
        // and a count of 3 does not. The speed limit is the square of 0.005.
        if (candidate->stopHere && candidate->moveSpeed.LengthSquared() < kStoppedSpeedSq &&
            candidate->maxPassengers - 1 > candidate->passengerCount) {
            vehicle = candidate;
            return true;
        }
    }
    return false;
}
