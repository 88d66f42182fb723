#include "Code/tasks/RoamTasks.h"

#include "Code/Core/GameRandom.h"
#include "Code/tasks/HoldStillTasks.h"

// INTERIM: a walk task of the ped's move mode in a random compass direction.
CTaskComplexRoam* CTaskComplexRoam::CreateForPed(const CPedEntity*)
{
    return new CTaskComplexRoam(4, static_cast<int32_t>((GameRandom() & 0xFFFF) / 65536.0f * 8.0f), 1, 0.5f);
}

CTask* CTaskComplexRoam::Duplicate() const
{
    CTaskComplexRoam* copy = new CTaskComplexRoam(moveMode, direction, flag, value);
    if (copy)
        copy->variant = variant;
    return copy;
}

// INTERIM: the roam never completes; the ped holds still under it.
CTask* CTaskComplexRoam::MakeNextChild(CPedEntity*) { return new CTaskSimpleHoldStill(0, 1, 0, 8.0f); }

// INTERIM: the ped holds still under the roam task.
CTask* CTaskComplexRoam::MakeFirstChild(CPedEntity*) { return new CTaskSimpleHoldStill(0, 1, 0, 8.0f); }

CTask* CTaskComplexRoam::SuperviseChild(CPedEntity*) { return child; }
