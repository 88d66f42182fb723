/*
 * Keeps a fixed table of dead peds for medics to visit. AddPed fills a free slot, the searches and
 * the count pass over slots that IsOpen rejects, and Clear gives up the references. A null ped
 * marks a free slot, so gaps may lie between used ones.
 */
#include "Code/gameplay/AccidentList.h"

#include "Code/Core/WorldEntity.h"
#include "Code/peds/PedEntity.h"

void CAccidentList::AddPed(CPedEntity* ped)
{
    if (!ped || ped->creatorKind == PED_CREATOR_MISSION || !ped->accidentFlag)
        return;
    // The whole table is searched for the ped first, since a free slot may come before the one
    // that lists it.
    for (const CAccident& a : slots)
        if (a.ped == ped)
            return;
    for (CAccident& a : slots)
        if (!a.ped) {
            // Flags from the slot's former patient may still be set.
            a.claimed = 0;
            a.treated = 0;
            TrackRef(a.ped, ped);
            return;
        }
}

namespace {

// A patient a medic may still come to.
bool IsOpen(const CAccident& a)
{
    return a.ped && !a.claimed && !a.treated && !a.ped->HasFlag(ENTITY_FLAG_BIT40);
}

} // namespace

int32_t CAccidentList::CountUnattended() const
{
    int32_t n = 0;
    for (const CAccident& a : slots)
        if (IsOpen(a))
            ++n;
    return n;
}

CAccident* CAccidentList::FindNearest(const CVec3& point, bool skipMarked)
{
    return FindNearestOther(point, nullptr, skipMarked);
}

CAccident* CAccidentList::FindNearestOther(const CVec3& point, const CAccident* excluded, bool skipMarked)
{
    CAccident* best = nullptr;
    float bestSq = 0.0f;
    for (CAccident& a : slots) {
        if (&a == excluded || !IsOpen(a))
            continue;
        if (skipMarked && a.ped->HasPedFlag(PED_FLAG_BODY_PART_REMOVED))
            continue;
        const float sq = (a.ped->GetPosition() - point).LengthSquared();
        if (!best || sq < bestSq) {
            best = &a;
            bestSq = sq;
        }
    }
    return best;
}

void CAccidentList::Clear()
{
    for (CAccident& a : slots) {
        UntrackRef(a.ped);
        a = CAccident{};
    }
}
