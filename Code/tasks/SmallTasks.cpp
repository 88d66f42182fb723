/*
 * Gives the small tasks their timed steps and save records. Tasks with a duration start their
 * timer on the first Perform, so time counts from when the task runs, not from when it was built.
 * Each WriteSave puts the type id first and adds its fields only when MatchesType accepts that id.
 */
#include "Code/tasks/SmallTasks.h"

#include "Code/Core/FrameClock.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/TaskSaveRecord.h"

bool CTaskSimpleTimedWait::RequestAbort(CPedEntity*, AbortUrgency, const CEvent*)
{
    // An interval of -1 puts the end one millisecond before now. The started mark is needed too,
    // since Perform would otherwise start the full duration afresh.
    timer.start = CFrameClock::gameTimeMs;
    timer.interval = -1;
    timer.started = 1;
    return true;
}

void CTaskSimpleTimedWait::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, 202))
        CTaskSaveRecord::WriteI32(duration);
}

bool CTaskSimpleTimedWait::Perform(CPedEntity*)
{
    if (!timer.started)
        timer.Start(duration);
    return timer.IsDone();
}

void CTaskSimpleSpeakLine::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 301))
        return;
    CTaskSaveRecord::WriteI32(speechId);
    CTaskSaveRecord::WriteI32(duration);
}

bool CTaskSimpleSpeakLine::Perform(CPedEntity* ped)
{
    if (!timer.started)
        timer.Start(duration);
    // Without a ped only the speech is skipped; the time still runs out.
    if (ped)
        ped->Speak(speechId, 0, 0, 0, 0, 0, 1.0f);
    return timer.IsDone();
}

void CTaskSimpleCar719::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 719))
        return;
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteI32(duration);
}

bool CTaskSimpleCar719::Perform(CPedEntity* ped)
{
    if (!timer.started)
        timer.Start(duration);
    // Tested before the drive step, so the step that finds the time used up no longer drives.
    if (timer.IsDone())
        return true;
    return CTaskSimpleDriveCar::Perform(ped);
}

void CTaskComplexCar726::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, 726))
        CTaskSaveRecord::WriteVehicleHandle(vehicle);
}

void CTaskComplexCar729::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 729))
        return;
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteEntityRef(targetEntity, CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT);
}
