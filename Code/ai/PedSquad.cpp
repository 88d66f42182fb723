#include "Code/ai/PedSquad.h"

#include <algorithm>

#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/peds/PedEntity.h"

bool CPedSquad::TakeEvent(const CEvent* event)
{
    if (!event)
        return false;
    const CEvent* inner = event;
    if (event->TypeId() == 47)
        if (const CEvent* wrapped = static_cast<const CEventForGroup*>(event)->wrapped)
            inner = wrapped;
    ++eventsTaken;
    lastEventType = inner->TypeId();
    return true;
}

void CPedSquad::Enlist(CPedEntity* ped)
{
    if (!ped || Contains(ped))
        return;
    for (int32_t i = 0; i < kLeaderSlot; ++i)
        if (!members[i]) {
            members[i] = ped;
            return;
        }
}

void CPedSquad::ExpelAll(bool keepMissionPeds)
{
    for (int32_t i = 0; i < kLeaderSlot; ++i)
        if (members[i] && !(keepMissionPeds && members[i]->creatorKind == PED_CREATOR_MISSION))
            members[i] = nullptr;
    if (members[kLeaderSlot] && !members[kLeaderSlot]->IsPlayerType())
        members[kLeaderSlot] = nullptr;
}

void CPedSquad::Reset()
{
    for (int32_t i = 0; i < kMembers; ++i) {
        CPedEntity* m = members[i];
        if (m && !m->IsLiving() && !(i == kLeaderSlot && m->IsPlayerType()))
            members[i] = nullptr;
    }
}

float CPedSquad::FarthestFollowerDistance() const
{
    const CPedEntity* leader = Leader();
    if (!leader)
        return 0.0f;
    float farthest = 0.0f;
    for (int32_t i = 0; i < kLeaderSlot; ++i)
        if (const CPedEntity* m = members[i])
            farthest = std::max(farthest, (m->GetPosition() - leader->GetPosition()).Length());
    return farthest;
}

bool IsMemberOfSquadZero(const CPedEntity* ped)
{
    if (!ped || ped->playerData)
        return false;
    for (const CPedEntity* m : pedSquads[0].members)
        if (m == ped)
            return true;
    return false;
}

bool IsInPlayerSquad(const CPedEntity* ped)
{
    if (!ped || ped->IsPlayerType())
        return false;
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    const int32_t index = player && player->playerData ? player->playerData->squadIndex : -1;
    return index >= 0 && index < 8 && pedSquads[index].Contains(ped);
}
