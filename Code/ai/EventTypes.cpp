/*
 * Answers, for many event types, whether an event concerns a given ped or squad, whether it is
 * still valid and whether it outranks another. Ped tests mostly come down to a living ped plus the
 * entity the event refers to, while squad tests walk the follower slots and look at seats, running
 * tasks, areas or the squad's current event. Squad events travel inside a wrapper that owns the
 * event it carries, so copying and ranking go through to that inner event.
 */
#include "Code/ai/EventTypes.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

bool Living(const CPedEntity* ped) { return ped && ped->IsLiving(); }

// Gives -1 for a null ped, a ped without a mind or one with no primary task, so comparing the
// result with a task id needs no null checks.
int32_t CurrentPrimaryType(const CPedEntity* ped)
{
    const CTask* primary = ped && ped->mind ? ped->mind->taskManager.CurrentPrimary() : nullptr;
    return primary ? primary->GetTypeId() : -1;
}

// The type is checked before the cast, since the reference may hold another kind of entity. Null
// also comes back when the vehicle has no driver.
CWorldEntity* DriverOf(CWorldEntity* vehicle)
{
    return vehicle && vehicle->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(vehicle)->driver
                                                                : nullptr;
}

// With a ped: valid exactly while it lives; without one, the base rule.
bool ValidWhileLiving(const CEvent& event, CPedEntity* ped)
{
    // Age plays no part once a ped is given. Without one, an event whose age equals MaxAge still
    // counts as valid.
    if (ped)
        return ped->IsLiving();
    return event.keepAlive || event.MaxAge() >= event.age;
}

} // namespace

bool CEventPulledOutOfVehicle::ConcernsPed(CPedEntity* ped) const { return Living(ped) && puller; }

bool CEventPulledOutOfVehicle::ConcernsSquad(CPedSquad* squad) const
{
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    // The player is tested for null first; otherwise a squad without a leader would match a
    // missing player, null against null.
    return squad && player && squad->LeaderPed() == player;
}

CEventKind10::CEventKind10(uint8_t flag) : flag(flag), time(CFrameClock::gameTimeMs) {}

CEventKind63::CEventKind63(const CEventKind63& other)
    : CEventWithEntity(other), time(other.time), position(other.position)
{
    // A time of -1 marks an event not yet stamped. The first copy takes the current game time and
    // the entity's position; copies of that copy keep both, so the position stays where the entity
    // was at the stamp.
    if (time != -1)
        return;
    time = static_cast<int32_t>(CFrameClock::gameTimeMs);
    if (entity)
        position = entity->GetPosition();
}

bool CEventVehicleComing::ConcernsPed(CPedEntity* ped) const
{
    if (!Living(ped) || ped->attachedTo || ped->IsInVehicle() || !vehicle)
        return false;
    // Entities other than vehicles pass; only a vehicle of physics class 5 is ruled out.
    return vehicle->GetType() != ENTITY_TYPE_VEHICLE || static_cast<CVehicleEntity*>(vehicle.Get())->physicsClass != 5;
}

CWorldEntity* CEventVehicleComing::SourceEntity() const { return DriverOf(vehicle); }

bool CEventKind14::ConcernsPed(CPedEntity* p) const { return Living(p); }

// Reverses the usual test: it applies to peds that are no longer living, and never to mission
// peds.
bool CEventKind18::ConcernsPed(CPedEntity* ped) const
{
    if (!ped || ped->creatorKind == PED_CREATOR_MISSION)
        return false;
    return !ped->IsLiving();
}

bool CEventTalkPartner::ConcernsPed(CPedEntity* ped) const { return Living(ped) && partner; }
bool CEventAttractiveVehicle::ConcernsPed(CPedEntity* ped) const { return Living(ped) && vehicle; }
bool CEventKind25::ConcernsPed(CPedEntity* ped) const { return Living(ped); }
bool CEventKind26::ConcernsPed(CPedEntity* ped) const { return Living(ped); }
bool CEventKind50::ConcernsPed(CPedEntity* ped) const { return Living(ped); }
bool CEventKind51::ConcernsPed(CPedEntity* ped) const { return Living(ped); }
bool CEventKind52::ConcernsPed(CPedEntity* ped) const { return Living(ped); }
bool CEventKind53::ConcernsPed(CPedEntity* ped) const { return Living(ped); }

bool CEventKind43::ConcernsPed(CPedEntity* ped) const { return vehicle && ped && !ped->IsPlayerType() && Living(ped); }
CWorldEntity* CEventKind43::SourceEntity() const { return DriverOf(vehicle); }

bool CEventForGroup::IsSquadOnlyType(int32_t type)
{
    switch (type) {
    case 7: case 54: case 55: case 57: case 71: case 76: case 77:
        return true;
    default:
        return false;
    }
}

CEvent* CEventForGroup::Copy() const
{
    // The wrapper is copied only once its inner event has been, so a null result leaves nothing
    // allocated behind.
    CEvent* wrappedCopy = wrapped ? wrapped->Copy() : nullptr;
    if (!wrappedCopy)
        return nullptr;
    CEventForGroup* copy = new CEventForGroup(*this, wrappedCopy);
    if (!copy)
        delete wrappedCopy;
    return copy;
}

bool CEventForGroup::ConcernsSquad(CPedSquad* squad) const
{
    const CWorldEntity* source = sourcePed;
    return squad && source && source->GetType() == ENTITY_TYPE_PED &&
           squad->Contains(static_cast<const CPedEntity*>(source));
}

// Squad-only types beat all others, whatever their priority levels. With 54 here and 8 in the
// other the answer is true, the reverse gives false, and two squad-only events give true both ways
// round. Only two ordinary events are compared by their own ranking.
bool CEventForGroup::OutranksForSquad(const CEventForGroup& other) const
{
    // A wrapper without an inner event never wins, not even against another empty one.
    if (!wrapped || !other.wrapped)
        return wrapped != nullptr;
    const bool mineSquadOnly = IsSquadOnlyType(wrapped->TypeId());
    if (IsSquadOnlyType(other.wrapped->TypeId()))
        return mineSquadOnly;
    if (mineSquadOnly)
        return true;
    return wrapped->Outranks(*other.wrapped);
}

namespace {

// The followers present (slots 0 to 6).
template <typename Test>
bool AnyFollower(const CPedSquad* squad, Test test)
{
    // Empty slots are skipped, so the tests can use the ped without a null check; a squad with no
    // followers gives false.
    for (int32_t i = 0; i < CPedSquad::kLeaderSlot; ++i)
        if (squad->members.slots[i] && test(squad->members.slots[i]))
            return true;
    return false;
}

bool SeatedIn(const CPedEntity* ped, const CWorldEntity* vehicle)
{
    return vehicle && ped->IsInVehicle() && reinterpret_cast<const CWorldEntity*>(ped->vehicle) == vehicle;
}

} // namespace

bool CEventKind54::ConcernsSquad(CPedSquad* squad) const
{
    const CWorldEntity* v = vehicle;
    if (!squad || !v)
        return false;
    return AnyFollower(squad, [v](const CPedEntity* p) {
        // A follower already in the seat still counts while task 704 is in his primary chains.
        return !SeatedIn(p, v) || (p->mind && p->mind->FindTaskInPrimaryChains(704));
    });
}

bool CEventKind55::ConcernsSquad(CPedSquad* squad) const
{
    if (!squad)
        return false;
    const CPedEntity* leader = squad->LeaderPed();
    const CWorldEntity* leaderVehicle =
        leader && leader->IsInVehicle() ? reinterpret_cast<const CWorldEntity*>(leader->vehicle) : nullptr;
    // With the leader on foot leaderVehicle is null and SeatedIn fails for everyone, leaving just
    // tasks 700 and 718 to decide.
    return AnyFollower(squad, [leaderVehicle](const CPedEntity* p) {
        return SeatedIn(p, leaderVehicle) ||
               (p->mind && (p->mind->FindTaskInPrimaryChains(700) || p->mind->FindTaskInPrimaryChains(718)));
    });
}

bool CEventKind57::ConcernsSquad(CPedSquad* squad) const
{
    const CEvent* current = squad ? squad->orders.currentEvent : nullptr;
    // Type 47 is checked before the cast, because other events have no wrapped member.
    return current && current->TypeId() == 47 && static_cast<const CEventForGroup*>(current)->wrapped &&
           static_cast<const CEventForGroup*>(current)->wrapped->TypeId() == 54;
}

bool CEventAboutSquad::ConcernsSquad(CPedSquad* squad) const
{
    const CPedEntity* leader = squad ? squad->LeaderPed() : nullptr;
    if (!leader || !leader->IsPlayerType())
        return false;
    const uint8_t area = leader->m_area;
    // One follower in another area is enough to refuse; a player leader with no followers passes.
    return !AnyFollower(squad, [area](const CPedEntity* p) { return p->m_area != area; });
}

bool CEventKind71::ConcernsSquad(CPedSquad* squad) const
{
    // Also needs a follower without ped flag 69, so unlike the base test it fails for a squad with
    // no followers.
    return CEventAboutSquad::ConcernsSquad(squad) &&
           AnyFollower(squad, [](const CPedEntity* p) { return !p->HasPedFlag(64 + 5); });
}

bool CEventKind64::ConcernsPed(CPedEntity* ped) const { return Living(ped) && CurrentPrimaryType(ped) != 208; }

bool CEventKind66::ConcernsPed(CPedEntity* ped) const
{
    // A player running task 268 is still concerned.
    if (ped && !ped->IsPlayerType() && CurrentPrimaryType(ped) == 268)
        return false;
    return Living(ped);
}

bool CEventKind66::Outranks(const CEvent& other) const
{
    const int32_t type = other.TypeId();
    // Types 8 and 9 are beaten outright, type 93 only by a value above 1.0; at exactly 1.0 the
    // base ranking decides.
    if (type == 8 || type == 9 || (type == 93 && value > 1.0f))
        return true;
    return CEvent::Outranks(other);
}

bool CEventKind81::IsStillValid(CPedEntity* ped) const { return ValidWhileLiving(*this, ped); }
bool CEventKind89::IsStillValid(CPedEntity* ped) const { return ValidWhileLiving(*this, ped); }
bool CEventKind92::IsStillValid(CPedEntity* ped) const { return ValidWhileLiving(*this, ped); }

