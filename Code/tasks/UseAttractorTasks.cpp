#include "Code/tasks/UseAttractorTasks.h"

#include "Code/Core/WorldEntity.h"
#include "Code/peds/PedEntity.h"

CTaskComplexUseAttractor::CTaskComplexUseAttractor(const C2dEffect* e, CWorldEntity* owner) : effect(e)
{
    TrackRef(entity, owner);
}

CTaskComplexUseAttractor::~CTaskComplexUseAttractor()
{
    UntrackRef(entity);
    UntrackRef(ped);
}
