#include "Code/tasks/HoldStillTasks.h"

#include "Code/peds/PedEntity.h"

// INTERIM: the hold-still task's copy.
CTask* CTaskSimpleHoldStill::Duplicate() const
{
    return new CTaskSimpleHoldStill(duration, endless, finishOnIdle, blendDelta);
}

// INTERIM: the hold-still task always stops; asked, a timed hold ends at its next step.
bool CTaskSimpleHoldStill::RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*)
{
    if (urgency == ABORT_URGENCY_ASK)
        timer.Start(-1);
    return true;
}

// INTERIM: the hold-still step without its idle anim: stands still until the time is up.
bool CTaskSimpleHoldStill::Perform(CPedEntity* ped)
{
    if (!timer.started && duration >= 0)
        timer.Start(duration);
    if (ped)
        ped->RequestMoveState(1);
    return !endless && timer.IsDone();
}
