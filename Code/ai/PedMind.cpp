#include "Code/ai/PedMind.h"

#include "Code/Core/PlayerRecord.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/UseGunTask.h"

CTaskSimpleHoldEntity* CPedMind::Task307To309(bool secondaryOnly) const
{
    if (CTask* t = SecondaryOfType(4, 307))
        return static_cast<CTaskSimpleHoldEntity*>(t);
    CTask* active = taskManager.CurrentLeaf();
    if (secondaryOnly || !active)
        return nullptr;
    const int32_t type = active->GetTypeId();
    // The lift and put-down steps derive from the hold step.
    return type == 308 || type == 309 ? static_cast<CTaskSimpleHoldEntity*>(active) : nullptr;
}

CTaskSimpleCrouch* CPedMind::CrouchTask(bool secondaryOnly) const
{
    if (CTask* t = SecondaryOfType(1, 415))
        return static_cast<CTaskSimpleCrouch*>(t);
    if (secondaryOnly)
        return nullptr;
    return static_cast<CTaskSimpleCrouch*>(ActiveOfType(415));
}

namespace {

void ResetGunTask(CTask* gun, CPedEntity* ped)
{
    if (gun)
        static_cast<CTaskSimpleUseGun*>(gun)->Reset(ped);
}

} // namespace

void CPedMind::StartCrouching(int32_t durationMs)
{
    if (CTaskSimpleCrouch* held = CrouchTask(true); held && held->mode == CTaskSimpleCrouch::MODE_KEEP)
        return;
    auto* crouch = new CTaskSimpleCrouch(CTaskSimpleCrouch::MODE_NEEDS_INPUT, durationMs, -1);
    if (!crouch)
        return;
    taskManager.AssignSecondary(crouch, CPedTaskManager::kSlotCrouch);
    ResetGunTask(UseGunTask(), ped);
    if (taskManager.GetSecondary(CPedTaskManager::kSlotCrouch) == crouch)
        crouch->Perform(ped);
}

void CPedMind::StopCrouching()
{
    if (CTask* crouch = taskManager.GetSecondary(CPedTaskManager::kSlotCrouch))
        crouch->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
    if (ped->IsPlayerType() && ped->playerData)
        ped->playerData->moveBlend = 0.0f;
    else
        ped->RequestMoveState(1);
    ResetGunTask(UseGunTask(), ped);
}
