#include "Code/tasks/SpeedGoToTasks.h"

#include <algorithm>

#include "Code/Core/GeneralMaths.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/CrouchTasks.h"

namespace {

constexpr int32_t kWalkAnim = 0;
constexpr int32_t kRunAnim = 1;
constexpr int32_t kSprintAnim = 2;
constexpr int32_t kIdleAnim = 3;
constexpr int32_t kTiredIdleAnim = 10;

// Removed at the clump's next blend update.
void RemoveAnim(CAnimBlendAssociation* a)
{
    if (!a)
        return;
    a->blendDelta = -1000.0f;
    a->flags |= ANIM_ASSOC_DELETE_FADED;
}

void RestartAnim(CAnimBlendAssociation* a)
{
    if (a)
        a->SetCurrentTime(0.0f);
}

// Plays the association at the amount, adding it when missing.
void PlayAt(SgClump* clump, int32_t group, int32_t animId, float amount)
{
    CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, animId);
    if (!a) {
        a = AnimClumpAddAssociation(clump, group, animId);
        if (!a)
            return;
        a->blendAmount = 0.0f;
        a->speed = 1.0f;
    }
    a->flags = static_cast<uint16_t>((a->flags | ANIM_ASSOC_PLAYING) & ~ANIM_ASSOC_DELETE_FADED);
    a->blendDelta = 0.0f;
    a->blendAmount = amount;
}

} // namespace

float CTaskSimpleReachPointAtSpeed::SpeedForMoveMode(int32_t mode)
{
    switch (mode) {
    case 4:
        return 1.0f;
    case 6:
        return 2.0f;
    case 7:
        return 3.0f;
    default:
        return 0.0f;
    }
}

void CTaskSimpleReachPointAtSpeed::SetMoveAnimsBySpeed(CPedEntity* ped)
{
    const float v = speed;
    if (ped->HasPedFlag(PED_FLAG_CROUCHING) && ped->mind) {
        if (CTaskSimpleCrouch* crouch = ped->mind->CrouchTask(false)) {
            crouch->SetMoveInput(0.0f, -std::min(v * 0.5f, 1.0f));
            return;
        }
    }
    SgClump* clump = ped->GetClump();
    if (!clump)
        return;
    const int32_t group = ped->animGroup;
    if (ped->HasPedFlag(PED_FLAG2_RESTART_MOVE_ANIMS)) {
        RestartAnim(AnimClumpGetAssociation(clump, kWalkAnim));
        RestartAnim(AnimClumpGetAssociation(clump, kRunAnim));
        RestartAnim(AnimClumpGetAssociation(clump, kSprintAnim));
        ped->SetPedFlag(PED_FLAG2_RESTART_MOVE_ANIMS, false);
    }
    int32_t state;
    if (v == 0.0f) {
        if (!AnimClumpGetAssociation(clump, kIdleAnim))
            AnimClumpBlendAnimation(clump, group, kIdleAnim, 4.0f);
        RemoveAnim(AnimClumpGetAssociation(clump, kWalkAnim));
        RemoveAnim(AnimClumpGetAssociation(clump, kRunAnim));
        RemoveAnim(AnimClumpGetAssociation(clump, kSprintAnim));
        state = 1;
    } else {
        if (CAnimBlendAssociation* idle = AnimClumpGetAssociation(clump, kIdleAnim)) {
            RestartAnim(AnimClumpGetAssociation(clump, kWalkAnim));
            RestartAnim(AnimClumpGetAssociation(clump, kRunAnim));
            RemoveAnim(idle);
        }
        if (CAnimBlendAssociation* tired = AnimClumpGetAssociation(clump, kTiredIdleAnim)) {
            tired->blendDelta = -4.0f;
            tired->flags |= ANIM_ASSOC_DELETE_FADED;
        }
        if (v <= 1.0f) {
            PlayAt(clump, group, kWalkAnim, 1.0f);
            RemoveAnim(AnimClumpGetAssociation(clump, kRunAnim));
            RemoveAnim(AnimClumpGetAssociation(clump, kSprintAnim));
            state = 4;
        } else if (v <= 2.0f) {
            PlayAt(clump, group, kWalkAnim, 2.0f - v);
            PlayAt(clump, group, kRunAnim, v - 1.0f);
            RemoveAnim(AnimClumpGetAssociation(clump, kSprintAnim));
            state = 6;
        } else if (v <= 3.0f) {
            RemoveAnim(AnimClumpGetAssociation(clump, kWalkAnim));
            PlayAt(clump, group, kRunAnim, 3.0f - v);
            PlayAt(clump, group, kSprintAnim, v - 2.0f);
            state = 7;
        } else {
            return;
        }
    }
    ped->RequestMoveState(state);
    ped->currentMoveState = state;
    moveMode = state;
}

void CTaskSimpleReachPointAtSpeed::Stop(CPedEntity* ped)
{
    CancelGoToLookAt(ped);
    ped->RequestMoveState(1);
    ped->UpdateMoveAnim();
    ped->RequestMoveState(moveMode);
    ped->UpdateMoveAnim();
}

bool CTaskSimpleReachPointAtSpeed::Perform(CPedEntity* ped)
{
    const CVec3& p = ped->GetPosition();
    const float dx = target.x - p.x;
    const float dy = target.y - p.y;
    if (dx * dx + dy * dy < radius * radius || PassedAllSides(ped)) {
        Stop(ped);
        return true;
    }
    SetMoveAnimsBySpeed(ped);
    ped->desiredHeading = WrapAngleRadians(DirectionAngleRadians(target.x, target.y, p.x, p.y));
    RequestGoToLookAt(ped);
    return false;
}

bool CTaskSimpleReachPointAtSpeed::RequestAbort(CPedEntity* ped, AbortUrgency, const CEvent*)
{
    Stop(ped);
    return true;
}
