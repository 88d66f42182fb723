/*
 * Gives events their pool storage, their choice of response through the decision tables and their
 * ways of spreading from one ped to others. Spreading works on copies with the response reset and
 * the first-hand mark cleared: squads and nearby friends get theirs through CDelayedEvents,
 * vehicle occupants have theirs posted at once. Friends and occupants are told only of first-hand
 * events, which keeps a handed-on copy from travelling further that way; InformSquad makes no such
 * test. A full pool yields no copy, and that receiver is passed over.
 */
#include "Code/ai/Event.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/DelayedEvents.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/PedIk.h"
#include "Code/vehicles/VehicleEntity.h"

void CEventRef::Set(CWorldEntity* entity)
{
    // The address of m_entity itself is registered, so the old registration has to go before the
    // slot is reused or destroyed; the destructor does this through Set(nullptr).
    if (m_entity)
        m_entity->UntrackPointer(&m_entity);
    m_entity = entity ? entity->TrackPointer(&m_entity) : nullptr;
}

void* CEvent::operator new(size_t size) noexcept
{
    CEntityPool* pool = CEntityPools::ms_eventPool;
    // Because this operator is noexcept, a null return makes the whole new expression null and no
    // constructor runs. Code that creates events must therefore test the result.
    if (!pool || size > static_cast<size_t>(pool->m_elementSize))
        return nullptr;
    return pool->Allocate();
}

void CEvent::operator delete(void* p)
{
    if (p && CEntityPools::ms_eventPool)
        CEntityPools::ms_eventPool->Release(p);
}

CEvent* CEventEditableResponse::Copy() const
{
    CEventEditableResponse* copy = CopyBody();
    if (!copy)
        return nullptr;
    // The copy constructor leaves these fields at their defaults, so they are carried over by
    // hand.
    copy->isFirstHand = isFirstHand;
    copy->responseTaskType = responseTaskType;
    copy->facialExpression = facialExpression;
    return copy;
}

float CEvent::HeardLevelAt(const CEvent& event, const CWorldEntity* filter, const CVec3& point)
{
    const CWorldEntity* source = event.SourceEntity();
    if (filter && filter != source)
        return 0.0f;
    const float level = event.SoundLevel();
    if (level == 0.0f)
        return 0.0f;
    // Used when the event has neither a position of its own nor a source; it takes 70 dB off the
    // level.
    float d = 1000.0f;
    if (event.TypeId() == 62)
        d = (point - static_cast<const CEventNoise&>(event).position).Length();
    else if (source)
        d = (point - source->GetPosition()).Length();
    // Below one unit the logarithm would turn negative and raise the level above that of the
    // source.
    d = std::max(d, 1.0f);
    // A level of 60 is heard as 60 - 20 - 0.1 = 39.9 at 10 units and as 60 - 40 - 1 = 19 at 100.
    // Far away the result can drop below zero.
    return level - 10.0f * std::log10(d * d) - d / 100.0f;
}

bool CEventEditableResponse::AllowsResponse(CPedEntity* ped, int32_t response) const
{
    int16_t pick = 200, second = -1;
    CDecisionTableStore::Instance().PickForPed(ped, TypeId(), EventSourceKind(*this, ped),
                                               ped && ped->IsInVehicle() ? 1 : 0, -1, -1, -1, response, false, &pick,
                                               &second);
    // Only asks: the event's own response stays as it was, unlike in ChooseResponse.
    return pick == response;
}

void CEventEditableResponse::ChooseResponse(CPedEntity* ped, bool savedTable)
{
    if (responseTaskType != 200)
        return;
    int16_t pick = 200, second = -1;
    CDecisionTableStore::Instance().PickForPed(ped, TypeId(), EventSourceKind(*this, ped),
                                               ped && ped->IsInVehicle() ? 1 : 0, 1700, 1200, 300, -1, savedTable,
                                               &pick, &second);
    responseTaskType = pick;
    facialExpression = -1;
}

void CEventEditableResponse::ChooseSquadResponse(CPedSquad* squad)
{
    if (responseTaskType != 200 || !squad)
        return;
    CPedEntity* leader = squad->LeaderPed();
    CPedEntity* asked = leader && !leader->IsPlayerType() ? leader : nullptr;
    // Runs only if there is no leader or a player leads, and stops at the first filled follower
    // slot.
    for (int32_t i = 0; !asked && i < CPedSquad::kLeaderSlot; ++i)
        asked = squad->members.slots[i];
    const CDecisionTableStore& store = CDecisionTableStore::Instance();
    if (asked) {
        // Source kind and vehicle state are taken from the ped being asked for, so the second
        // query below, made for a player leader, can give another answer.
        responseTaskType = static_cast<int16_t>(store.PickForSquad(*squad, TypeId(), EventSourceKind(*this, asked),
                                                                   asked->IsInVehicle() ? 1 : 0, 1200, 1700, 300,
                                                                   -1));
        if (responseTaskType != 200)
            return;
    }
    // A player's squad asks again as its leader sees the event.
    if (leader && leader->IsPlayerType())
        responseTaskType = static_cast<int16_t>(store.PickForSquad(
            *squad, TypeId(), EventSourceKind(*this, leader), leader->IsInVehicle() ? 1 : 0, 1200, 1700, 300, -1));
}

namespace {

// A copy to hand on: no response chosen and not first-hand; null when the pool is full.
CEventEditableResponse* HandedOnCopy(const CEventEditableResponse& event)
{
    // The cast holds because Copy returns the object made by CopyBody, which is of this class.
    auto* copy = static_cast<CEventEditableResponse*>(event.Copy());
    if (copy) {
        copy->responseTaskType = 200;
        copy->isFirstHand = 0;
    }
    return copy;
}

} // namespace

bool CEventEditableResponse::InformSquad(CPedEntity* ped)
{
    CPedSquad* squad = FindSquadOfPed(ped);
    if (!squad)
        return false;
    CEventEditableResponse* copy = HandedOnCopy(*this);
    // A refused event still belongs to the caller, and without the delete its pool slot would stay
    // taken.
    if (copy && !CDelayedEvents::AddForSquad(ped, squad, copy))
        delete copy;
    // True means that the ped has a squad, even if no copy could be made or scheduled.
    return true;
}

bool CEventEditableResponse::InformNearbyFriends(CPedEntity* ped)
{
    if (!isFirstHand || !ped || !ped->mind)
        return false;
    const CPedMind* mind = ped->mind;
    if (mind->informCount == 0)
        return false;
    const uint32_t respected = ped->relationWords[0];
    const CWantedState* wanted = CPlayerRecord::GetWanted(0);
    int32_t scheduled = 0;
    for (CWorldEntity* entry : mind->pedScanner.entities) {
        // The limit counts scheduled copies, not peds looked at, so refused peds do not use it up.
        // Peds earlier in the scanner's list are served first.
        if (scheduled >= mind->informCount)
            break;
        if (!entry || entry->GetType() != ENTITY_TYPE_PED)
            continue;
        CPedEntity* other = static_cast<CPedEntity*>(entry);
        if (ped->pedType == 6) {
            // Cops tell only cops, and only while player 0 is not wanted.
            if (other->pedType != 6 || (wanted && wanted->level != 0))
                continue;
        } else if (ped->IsPlayerType()) {
            // The relation is read the other way round for a player: the other ped must respect
            // the player's type, while below the teller must respect the other's.
            if (!(other->relationWords[0] & CPedTypeRelations::TypeBit(ped->pedType)))
                continue;
        } else if (!(respected & CPedTypeRelations::TypeBit(other->pedType))) {
            continue;
        }
        if ((other->GetPosition() - ped->GetPosition()).Length() >= mind->informRadius)
            continue;
        CEventEditableResponse* copy = HandedOnCopy(*this);
        if (!copy)
            continue;
        if (CDelayedEvents::AddForPed(other, copy))
            ++scheduled;
        else
            delete copy;
    }
    return scheduled > 0;
}

bool CEventEditableResponse::LookAtSource(CPedEntity* ped)
{
    CWorldEntity* source = SourceEntity();
    if (source && ped)
        CPedIkRequests::RequestLookAt("CEventEditableResponse", ped, source, 2000,
                                      source->GetType() == ENTITY_TYPE_PED ? 5 : -1, nullptr, 1, 500, 3, 0.25f,
                                      false);
    return true;
}

bool CEventEditableResponse::InformVehicleOccupants(CPedEntity* ped)
{
    // True is returned whether or not anyone was told.
    if (!ped || !ped->IsInVehicle() || !ped->vehicle || !PassesToOccupants(ped) || isFirstHand != 1)
        return true;
    CVehicleEntity* vehicle = ped->vehicle;
    auto tell = [&](CPedEntity* occupant) {
        if (!occupant || occupant == ped || !occupant->mind)
            return;
        CEventEditableResponse* copy = HandedOnCopy(*this);
        if (!copy)
            return;
        // The queue stores a pool copy of its own, so this one is deleted straight after posting.
        occupant->mind->eventQueue.Post(*copy, 0);
        delete copy;
    };
    tell(vehicle->driver);
    // The vehicle's seat count is capped at the size of the passenger array, so the loop cannot
    // read past its end.
    const int32_t seats = std::min<int32_t>(vehicle->maxPassengers, CVehicleEntity::kSeats);
    for (int32_t i = 0; i < seats; ++i)
        tell(vehicle->passengers[i]);
    return true;
}

bool CEventEditableResponse::SuppressesInformingFriends() const
{
    // The type test must come first, as the cast is valid only for a hurt event.
    return TypeId() == 9 && (static_cast<const CEventHurt*>(this)->hurtFlags & CEventHurt::HURT_FLAG_NO_FRIEND_INFORM);
}
