/*
 * Works a ped loose by chaining child tasks: a hold, a knock-down, a leap or a short flight. The
 * stuck watch in the ped's mind is the state the steps share: its result picks the first child,
 * decides what follows a finished one and can replace one that still runs. BuildChild makes each
 * child together with the ped flags and record resets it needs, so the three callbacks go through
 * it. A null from MakeNextChild or SuperviseChild ends the response.
 */
#include "Code/tasks/UnstuckTasks.h"

#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/LeapTasks.h"

namespace {

constexpr int32_t kUnstuckHoldType = 203;
constexpr int32_t kKnockedDownType = 208;
constexpr int32_t kLyingType = 207;
constexpr int32_t kUnstuckLeapType = 211;
constexpr int32_t kInAirType = 241;
constexpr int32_t kFleeType = 908;
constexpr int32_t kSkidBackAnim = 26;   // "KO_skid_back"
constexpr int32_t kFirstJumpAnim = 116;   // "JUMP_launch" .. "FALL_glide"
constexpr int32_t kLastJumpAnim = 121;
constexpr int16_t kToppleState = 2;

CPedStuckWatch* StuckRecord(CPedEntity* ped) { return ped->mind ? &ped->mind->stuckWatch : nullptr; }

int16_t StuckState(CPedEntity* ped)
{
    const CPedStuckWatch* record = StuckRecord(ped);
    return record ? record->result : 0;
}

// The result has to be cleared before a knock-down or a leap starts: a value left from before
// would pass for a new one, and SuperviseChild would turn the leap back into a hold as soon as it
// is in the air.
void ClearStuckRecord(CPedEntity* ped)
{
    if (CPedStuckWatch* record = StuckRecord(ped)) {
        record->frames = 0;
        record->result = CPedStuckWatch::RESULT_NONE;
    }
}

void SetOnGround(CPedEntity* ped) { ped->SetPedFlag(PED_FLAG_ON_GROUND, true); }

// Fades the jump and fall anims that still show.
void FadeJumpAnims(CPedEntity* ped)
{
    SgClump* clump = ped->GetClump();
    if (!clump)
        return;
    // Only anims that show and are not fading yet are touched, so a fade already under way keeps
    // its own speed.
    for (int32_t id = kFirstJumpAnim; id <= kLastJumpAnim; ++id)
        if (CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, id); a && a->blendAmount > 0.0f &&
                                                                           a->blendDelta >= 0.0f)
            a->blendDelta = -8.0f;
}

int32_t TypeOf(const CTask* task) { return task ? task->GetTypeId() : -1; }

} // namespace

CTask* CTaskComplexStuckResponse::BuildChild(int32_t type, CPedEntity* ped)
{
    switch (type) {
    case kUnstuckHoldType:
        SetOnGround(ped);
        return new CTaskSimpleHoldStill(5000, 0, 0, 8.0f);
    case kKnockedDownType:
        ClearStuckRecord(ped);
        return new CTaskComplexKnockedDown(kSkidBackAnim, 0, 1000);
    case kUnstuckLeapType:
        SetOnGround(ped);
        ClearStuckRecord(ped);
        return new CTaskComplexLeap(-1);
    case kFleeType: {
        SetOnGround(ped);
        const CPlacementMatrix& m = ped->GetFullMatrix();
        const float aside = (GameRandom() & 1) ? 0.5f : -0.5f;
        // The point to flee lies half a unit behind and half a unit to a random side: for a ped at
        // the origin with forward +y and right +x it is (0.5, -0.5) or (-0.5, -0.5).
        const CVec3 point = ped->GetPosition() - m.forward * 0.5f + m.right * aside;
        return new CTaskComplexFleePoint(point, 0, 10000, 5.0f);
    }
    default:
        return nullptr;
    }
}

CTask* CTaskComplexStuckResponse::MakeFirstChild(CPedEntity* ped)
{
    return BuildChild(StuckState(ped) == kToppleState ? kKnockedDownType : kUnstuckHoldType, ped);
}

CTask* CTaskComplexStuckResponse::MakeNextChild(CPedEntity* ped)
{
    const bool stuck = StuckState(ped) != 0;
    switch (TypeOf(child)) {
    case kUnstuckHoldType:
        if (!stuck)
            return nullptr;
        // A player holds again, since for a player only the jump button turns the hold into a
        // leap; other peds leap by themselves.
        if (ped->IsPlayerType())
            return BuildChild(kUnstuckHoldType, ped);
        return BuildChild(kUnstuckLeapType, ped);
    case kKnockedDownType:
    case kFleeType:
        return stuck ? BuildChild(kUnstuckHoldType, ped) : nullptr;
    case kUnstuckLeapType:
        if (stuck)
            return BuildChild(kUnstuckHoldType, ped);
        return ped->IsPlayerType() ? nullptr : BuildChild(kFleeType, ped);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexStuckResponse::SuperviseChild(CPedEntity* ped)
{
    const bool stuck = StuckState(ped) != 0;
    switch (TypeOf(child)) {
    case kUnstuckHoldType: {
        if (!stuck)
            return nullptr;
        CTask* next = child;
        if (CControlPad* pad = ped->IsPlayerType() ? ped->GetControlPad() : nullptr) {
            const float x = static_cast<float>(pad->GetPedMoveX());
            const float y = static_cast<float>(pad->GetPedMoveY());
            // A centred stick keeps the old heading; otherwise its direction is taken relative to
            // the camera's view heading.
            if (x != 0.0f || y != 0.0f)
                ped->desiredHeading =
                    WrapAngleRadians(DirectionAngleRadians(0.0f, 0.0f, -x, y) - CGameCamera::viewHeading);
            if (pad->IsJumpPressed())
                next = BuildChild(kUnstuckLeapType, ped);
        }
        ped->SetPedFlag(PED_FLAG_FALLING, false);
        SetOnGround(ped);
        FadeJumpAnims(ped);
        return next;
    }
    case kKnockedDownType:
        if (stuck) {
            // The ped counts as on the ground only once the lying task's anim has finished; until
            // then the knock-down runs on untouched.
            const CTask* lying = child->GetChild();
            if (TypeOf(lying) == kLyingType && static_cast<const CTaskSimpleKnockedDown*>(lying)->animFinished)
                SetOnGround(ped);
        }
        return child;
    case kUnstuckLeapType:
        if (stuck) {
            // The in-air task can sit directly under the leap or one level deeper, so both are
            // looked at.
            const CTask* step = child->GetChild();
            if (TypeOf(step) == kInAirType || (step && TypeOf(step->GetChild()) == kInAirType))
                return BuildChild(kUnstuckHoldType, ped);
        }
        return child;
    case kFleeType:
        return stuck ? BuildChild(kUnstuckHoldType, ped) : child;
    default:
        return child;
    }
}
