#include "Code/ai/AttractorPoint.h"

#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/AttractorSeeker.h"

// INTERIM: see the declaration.
CAttractorPoint::CAttractorPoint(const C2dEffect* attractorEffect, CWorldEntity* owner)
    : effect(attractorEffect), entity(owner)
{
    CAttractorRegistry::AddPoint(this);
}

// INTERIM: see the declaration.
CAttractorPoint::~CAttractorPoint() { CAttractorRegistry::RemovePoint(this); }

// INTERIM: see the declaration.
int32_t CAttractorPoint::GetKind() const { return effect ? CAttractorSeeker::KindOf(effect) : -1; }

// INTERIM: see the declaration.
bool CAttractorPoint::AddToQueue(CPedEntity* ped)
{
    if (queueCount >= kMaxQueue)
        return false;
    queue[queueCount++] = ped;
    return true;
}

// INTERIM: see the declaration.
bool CAttractorPoint::RemoveFromQueue(const CPedEntity* ped)
{
    for (int32_t i = 0; i < queueCount; ++i) {
        if (queue[i] != ped)
            continue;
        for (int32_t k = i + 1; k < queueCount; ++k)
            queue[k - 1] = queue[k];
        queue[--queueCount] = nullptr;
        return true;
    }
    return false;
}
