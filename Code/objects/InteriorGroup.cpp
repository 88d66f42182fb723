#include "Code/objects/InteriorGroup.h"

#include "Code/Core/GameRandom.h"
#include "Code/objects/Interior.h"

// INTERIM: a plain search over the group's interiors.
bool CInteriorGroup::FindNearestFreePoint(int32_t type, CInteriorInfoPoint** point, CInterior** interior,
                                          float* distanceSq, float x, float y, float z, float radius)
{
    const CVec3 at(x, y, z);
    CInteriorInfoPoint* best = nullptr;
    CInterior* bestInterior = nullptr;
    float bestSq = radius * radius;
    for (int32_t i = 0; i < interiorCount; ++i) {
        CInterior* room = interiors[i];
        if (!room || !room->IsPointInside(at, 0.0f, 0.0f, 0.0f))
            continue;
        for (int32_t j = 0; j < room->pointCount; ++j) {
            CInteriorInfoPoint& p = room->points[j];
            if (p.inUse || (type >= 0 && p.type != type))
                continue;
            const float d2 = (p.position - at).LengthSquared();
            if (d2 <= bestSq) {
                best = &p;
                bestInterior = room;
                bestSq = d2;
            }
        }
    }
    if (point)
        *point = best;
    if (interior)
        *interior = bestInterior;
    if (distanceSq && best)
        *distanceSq = bestSq;
    return best != nullptr;
}

// INTERIM: a uniform draw among the free points of the type.
bool CInteriorGroup::PickRandomFreePoint(int32_t type, CInteriorInfoPoint** point, CInterior** interior)
{
    int32_t free = 0;
    for (int32_t i = 0; i < interiorCount; ++i)
        for (int32_t j = 0; interiors[i] && j < interiors[i]->pointCount; ++j)
            if (!interiors[i]->points[j].inUse && interiors[i]->points[j].type == type)
                ++free;
    *point = nullptr;
    if (interior)
        *interior = nullptr;
    if (free == 0)
        return false;
    int32_t pick = GameRandomBelow(free);
    for (int32_t i = 0; i < interiorCount; ++i)
        for (int32_t j = 0; interiors[i] && j < interiors[i]->pointCount; ++j) {
            CInteriorInfoPoint& p = interiors[i]->points[j];
            if (p.inUse || p.type != type || pick-- != 0)
                continue;
            *point = &p;
            if (interior)
                *interior = interiors[i];
            return true;
        }
    return false;
}
