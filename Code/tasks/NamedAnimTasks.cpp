/*
 * Writes the save records of the named anim tasks: the type id first, then the duration for a
 * matching timed task.
 */
#include "Code/tasks/NamedAnimTasks.h"

#include "Code/tasks/TaskSaveRecord.h"

void CTaskSimpleNamedAnim::WriteNamedRecord(int32_t classType) const
{
    CTaskSaveRecord::WriteTypeId(*this);
    CTaskSaveRecord::MatchesType(*this, classType);
}

void CTaskSimpleNamedAnimTimed::WriteNamedRecord(int32_t classType) const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, classType))
        CTaskSaveRecord::WriteI32(duration);
}
