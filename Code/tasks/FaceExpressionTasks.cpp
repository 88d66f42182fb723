#include "Code/tasks/FaceExpressionTasks.h"

#include "Code/tasks/TaskSaveRecord.h"

// INTERIM: the expression step's copy.
CTask* CTaskSimpleFaceExpression::Duplicate() const { return new CTaskSimpleFaceExpression(kind, duration); }

void CTaskSimpleFaceExpression::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 303))
        return;
    CTaskSaveRecord::WriteI32(kind);
    CTaskSaveRecord::WriteI32(duration);
}

// INTERIM: the expression step without anims: done when its time is up.
bool CTaskSimpleFaceExpression::Perform(CPedEntity*)
{
    if (!timer.started)
        timer.Start(duration);
    return timer.IsDone();
}

// INTERIM: the face task's copy.
CTask* CTaskComplexFaceExpressions::Duplicate() const { return new CTaskComplexFaceExpressions; }

// INTERIM: the face task's steps are all waits without an expression.
CTask* CTaskComplexFaceExpressions::MakeNextChild(CPedEntity*)
{
    return new CTaskSimpleFaceExpression(kNoExpression, kWaitMs);
}

// INTERIM: the face task's first step.
CTask* CTaskComplexFaceExpressions::MakeFirstChild(CPedEntity*)
{
    return new CTaskSimpleFaceExpression(kNoExpression, kWaitMs);
}
