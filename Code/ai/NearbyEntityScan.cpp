/*
 * Collects the entities nearest to a ped from the world grid sectors its sensing range touches,
 * and keeps them sorted by distance. Scan does the search only when its counter is due and
 * otherwise answers from the last result. Every stored pointer is registered with its entity by
 * the address of the slot holding it, so slots must be untracked before they are overwritten.
 */
#include "Code/ai/NearbyEntityScan.h"

#include <cmath>

#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"

namespace {

// Serves x and y alike; the clamp keeps a range reaching past the world's edge on valid sectors.
int32_t GridIndex(float v)
{
    return CWorldGrid::ClampSector(CWorldGrid::SectorColumn(v));
}

} // namespace

void CNearbyEntityScan::ReleaseAll()
{
    for (CWorldEntity*& e : entities) {
        if (e)
            e->UntrackPointer(&e);
        e = nullptr;
    }
    if (nearest)
        nearest->UntrackPointer(&nearest);
    nearest = nullptr;
}

void CNearbyEntityScan::SetNearest(CWorldEntity* entity)
{
    if (nearest)
        nearest->UntrackPointer(&nearest);
    nearest = entity;
    if (entity)
        entity->TrackPointer(&nearest);
}

CWorldEntity* CNearbyEntityScan::Scan(int32_t selector, CPedEntity* ped)
{
    // Only a counter of 0 scans: with an interval of 16 it runs 0 to 16 and wraps, so calls 1, 18
    // and 35 search.
    const int32_t c = frameCounter;
    frameCounter = c >= interval ? 0 : c + 1;
    if (c != 0)
        return nearest;

    ReleaseAll();
    const float r = ped->mind->perceptionRange > ped->mind->sightRange ? ped->mind->perceptionRange
                                                                       : ped->mind->sightRange;
    const CVec3 p = ped->GetPosition();
    const int32_t firstColumn = GridIndex(p.x - r);
    const int32_t lastColumn = GridIndex(p.x + r);
    const int32_t firstRow = GridIndex(p.y - r);
    const int32_t lastRow = GridIndex(p.y + r);
    if (firstRow > lastRow)
        return nearest;

    // An entity can be listed in several sectors, and the mark lets it be considered once per
    // scan. Marking the ped itself first keeps it out of its own list.
    const uint16_t mark = CWorldGrid::ClaimScanValue();
    ped->m_scanMark = mark;
    const bool skipDead = selector == SCAN_PEDS && !ped->IsPlayerType();
    const float rangeSq = r * r;
    // Left unset, because distances[i] is read only where entities[i] is filled, and the two are
    // written together.
    float distances[kEntries];
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        for (int32_t column = firstColumn; column <= lastColumn; ++column) {
            CRepeatSector* cell = CWorldGrid::GetRepeatSector(column, row);
            CEntityDListNode* list = selector == SCAN_VEHICLES ? cell->vehicles
                                     : selector == SCAN_PEDS   ? cell->peds
                                                               : cell->objects;
            for (CEntityDListNode* n = list; n; n = n->next) {
                CWorldEntity* e = static_cast<CWorldEntity*>(n->item);
                if (e->m_scanMark == mark)
                    continue;
                e->m_scanMark = mark;
                if (skipDead && static_cast<CPedEntity*>(e)->pedState == PED_DEAD)
                    continue;
                const float d2 = (e->GetPosition() - p).LengthSquared();
                if (!(d2 < rangeSq))
                    continue;
                // Sorted insertion; the 17th nearest falls off the end.
                for (int32_t i = 0; i < kEntries; ++i) {
                    // Entries fill from the front without gaps, so an empty slot means the end of
                    // the list. With 4, 9 and 25 stored, a squared distance of 16 passes the first
                    // two, moves 25 up one slot and takes its place.
                    if (!entities[i]) {
                        entities[i] = e;
                        distances[i] = d2;
                        break;
                    }
                    if (distances[i] > d2) {
                        for (int32_t j = kEntries - 1; j > i; --j) {
                            entities[j] = entities[j - 1];
                            distances[j] = distances[j - 1];
                        }
                        entities[i] = e;
                        distances[i] = d2;
                        break;
                    }
                }
            }
        }
    }
    // Tracking waits until the order is final, since the insertion above moves pointers between
    // slots.
    for (CWorldEntity*& e : entities)
        if (e)
            e->TrackPointer(&e);
    SetNearest(entities[0]);
    return nearest;
}
