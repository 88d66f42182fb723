#include "Code/ai/Event.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/WorldEntity.h"
#include "Code/ai/EventTypes.h"

void CEventRef::Set(CWorldEntity* entity)
{
    if (m_entity)
        m_entity->UntrackPointer(&m_entity);
    m_entity = entity ? entity->TrackPointer(&m_entity) : nullptr;
}

void* CEvent::operator new(size_t size) noexcept
{
    CEntityPool* pool = CEntityPools::ms_eventPool;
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
    float d = 1000.0f;
    if (event.TypeId() == 62)
        d = (point - static_cast<const CEventNoise&>(event).position).Length();
    else if (source)
        d = (point - source->GetPosition()).Length();
    d = std::max(d, 1.0f);
    return level - 10.0f * std::log10(d * d) - d / 100.0f;
}

// INTERIM: the decision tables' row test; no row lists a response yet.
bool CEventEditableResponse::AllowsResponse(CPedEntity*, int32_t) const { return false; }

// INTERIM: the decision tables' weighted pick; no response is chosen yet, a chosen one stays.
void CEventEditableResponse::ChooseResponse(CPedEntity*, bool) {}

// INTERIM: the squad's decision-table choice; squads have no tables yet, so no response is chosen.
void CEventEditableResponse::ChooseResponse(CPedSquad*) {}

// INTERIM: the squad spreading; nothing is handed on yet.
void CEventEditableResponse::InformSquad(CPedEntity*) {}

// INTERIM: the nearby-friends spreading; nothing is handed on yet.
void CEventEditableResponse::InformNearbyFriends(CPedEntity*) {}

// INTERIM: the look at the event's source; no look-at is asked yet.
void CEventEditableResponse::LookAtSource(CPedEntity*) {}

// INTERIM: the vehicle occupants' spreading; nothing is handed on yet.
void CEventEditableResponse::InformVehicleOccupants(CPedEntity*) {}

// INTERIM: the hurt event's informing flag; no event keeps itself from friends yet.
bool CEventEditableResponse::SuppressesInformingFriends() const { return false; }
