// The task of the commands that play an animation named by clip and block.
#include "Code/script/ScriptThread.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/TaskLists.h"

namespace {

// Association flags the commands build: always 0x10, and by the operands.
constexpr int32_t kNamedAnimBase = 0x10;
constexpr int32_t kNamedAnimLooped = 0x02;
constexpr int32_t kNamedAnimDeleteAtEnd = 0x08;
constexpr int32_t kNamedAnimLockX = 0x40;
constexpr int32_t kNamedAnimLockY = 0x80;
constexpr int32_t kNamedAnimPartialBody = 0x400;
// The secondary slot of the partial-body form.
constexpr int32_t kNamedAnimPartialSlot = 4;

} // namespace

// Reads the ped handle, the two names and then six numbers, or eight for command 2186. Command
// 2586 plays the clip through a secondary slot.
void CScriptThread::PlayNamedAnimTaskHelper(int32_t op)
{
    const bool withOptions = op == 2186;
    const bool partial = op == 2586;
    ReadParameters(1);
    // The handle is copied out here because the second ReadParameters fills ScriptParams from
    // index 0 again.
    const int32_t handle = ScriptParams[0].i;
    // One byte more than the longest name, all zeroed, so a name of full length still ends in a
    // zero.
    char anim[CTaskSimplePlayNamedAnim::kAnimNameSize + 1] = {};
    char block[CTaskSimplePlayNamedAnim::kBlockNameSize + 1] = {};
    ReadTextLabel(anim, CTaskSimplePlayNamedAnim::kAnimNameSize);
    ReadTextLabel(block, CTaskSimplePlayNamedAnim::kBlockNameSize);
    ReadParameters(withOptions ? 8 : 6);
    const float blend = ScriptParams[0].f;
    const bool loop = ScriptParams[1].i != 0;
    const bool lockX = ScriptParams[2].i != 0;
    const bool lockY = ScriptParams[3].i != 0;
    const bool hold = ScriptParams[4].i != 0;
    const int32_t time = ScriptParams[5].i;
    const bool optionA = withOptions && ScriptParams[6].i != 0;
    const bool optionB = withOptions && ScriptParams[7].i != 0;

    int32_t flags = kNamedAnimBase;
    // A timed play without hold loops even when the script did not ask for it, so a short clip can
    // fill the time. With time 5000 and the other operands 0 the flags are 0x10 | 0x02 | 0x08 =
    // 0x1A and the duration is 5000; with only hold set they are 0x10 and -1.
    if (loop || (time > 0 && !hold))
        flags |= kNamedAnimLooped;
    if (lockX)
        flags |= kNamedAnimLockX;
    if (lockY)
        flags |= kNamedAnimLockY;
    if (!hold)
        flags |= kNamedAnimDeleteAtEnd;
    if (partial)
        flags |= kNamedAnimPartialBody;
    const int32_t duration = time <= 0 ? -1 : time;
    const bool notInterruptible = op == 2066 || (withOptions && !optionA);
    // Depends on a sequence being open, not on the ped handle being -1.
    const bool endAtAnimEnd = CScriptTaskListTable::openIndex >= 0;

    CTask* task = new CTaskSimplePlayNamedAnim(anim, block, flags, duration, notInterruptible, endAtAnimEnd, optionB,
                                               blend, false);
    if (task && partial) {
        // The wrapper becomes the task that is handed over, and it carries the animation to
        // secondary slot 4.
        CTask* wrapper = new CTaskSimpleSetSecondaryTask(true, kNamedAnimPartialSlot, task);
        if (!wrapper)
            delete task;
        task = wrapper;
    }
    GivePedTask(handle, task, op);
}
