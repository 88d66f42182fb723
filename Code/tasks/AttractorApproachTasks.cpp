/*
 * Brings a ped onto the exact spot and heading of an attractor point. The complex task makes a
 * list of two steps, a walk that stops near the point and a slide that closes the rest, then
 * reports the ped to the registry and ends. The slide steers through the ped's anim velocity
 * instead of setting its position, and keeps its progress between calls in slideFlags and endTime.
 */
#include "Code/tasks/AttractorApproachTasks.h"

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/AttractorPoint.h"
#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PlacementQueries.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/TaskSaveRecord.h"

// ---- Go to attractor (915) ----

CTask* CTaskComplexGoToAttractor::MakeFirstChild(CPedEntity* ped)
{
    // A missing attractor gives -1, which differs from the shelter kind, so moveMode is used.
    const int32_t kind = attractor ? attractor->GetKind() : -1;
    // A ped placed here skips the walk: it is put on the ground at the point, with both headings
    // equal so that no turn is left over.
    if (ped->HasPedFlag(PED_FLAG2_PLACED_AT_ATTRACTOR)) {
        SnapPointToGround(point);
        ped->SetPosition(point);
        ped->heading = heading;
        ped->desiredHeading = heading;
        return new CTaskSimpleHoldStill(0, 0, 0, kHoldBlend);
    }
    auto* list = new CTaskComplexTaskList;
    if (!list)
        return nullptr;
    const int32_t mode = kind == kShelterKind ? kShelterMoveMode : moveMode;
    // The walk may end up to 0.5 from the point, so the slide has to come after it.
    if (CTask* walk = new CTaskComplexReachPointAndWait(mode, point, false, false, kArrivalRadius, kSlowDown))
        list->AddStep(walk);
    if (CTask* slide = new CTaskSimpleSlideIntoPlace(point, heading, kSlideFactor))
        list->AddStep(slide);
    return list;
}

CTask* CTaskComplexGoToAttractor::MakeNextChild(CPedEntity* ped)
{
    // A point that has gone in the meantime takes no one, and its pointer is not followed.
    const bool handed = CAttractorRegistry::Instance().PedArrived(ped, attractor);
    // FrontPed is reached only when the hand-over succeeded. The flag stays on a ped at the front
    // of the attractor and is taken from one that was refused or has to queue.
    if (ped->HasPedFlag(PED_FLAG2_PLACED_AT_ATTRACTOR) && !(handed && attractor->FrontPed() == ped))
        ped->SetPedFlag(PED_FLAG2_PLACED_AT_ATTRACTOR, false);
    return nullptr;
}

// ---- Slide into place (934) ----

CTaskSimpleSlideIntoPlace::CTaskSimpleSlideIntoPlace(const CVec3& at, float facing, float factor)
    : CTaskSimplePlayNamedAnim("", "", 0, -1, false, false, false, 0.0f, false), point(at), heading(facing),
      slideFactor(factor), slideFlags(SLIDE_FIRST_PERFORM)
{
}

CTaskSimpleSlideIntoPlace::CTaskSimpleSlideIntoPlace(const CVec3& at, const char* anim, const char* block,
                                                     int32_t animFlagsIn, float blend, float facing, float factor)
    : CTaskSimplePlayNamedAnim(anim, block, animFlagsIn, -1, false, false, false, blend, false), point(at),
      heading(facing), slideFactor(factor), slideFlags(SLIDE_FIRST_PERFORM | SLIDE_NAMED_ANIM)
{
}

// The copy goes through a constructor, so it starts over: first-perform flag set, endTime back at
// -1.
CTask* CTaskSimpleSlideIntoPlace::Duplicate() const
{
    if (!PlaysNamedAnim())
        return new CTaskSimpleSlideIntoPlace(point, heading, slideFactor);
    auto* copy = new CTaskSimpleSlideIntoPlace(point, animName, blockName, animFlags, blendDelta, heading, slideFactor);
    // The anim's time limit and its end-at-anim-end setting go with the copy.
    if (copy) {
        copy->timeLimit = timeLimit;
        copy->flags |= flags & NAMED_ANIM_END_AT_ANIM_END;
    }
    return copy;
}

bool CTaskSimpleSlideIntoPlace::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (PlaysNamedAnim())
        return CTaskSimplePlayNamedAnim::RequestAbort(ped, urgency, event);
    return true;
}

void CTaskSimpleSlideIntoPlace::WriteSave() const { CTaskSaveRecord::WriteTypeId(*this); }

bool CTaskSimpleSlideIntoPlace::Perform(CPedEntity* ped)
{
    // The ped is put into its idle before the named anim starts: blending the idle in afterwards would fade the
    // new anim out at once.
    if (slideFlags & SLIDE_FIRST_PERFORM) {
        // This task lives on the stack for one Perform, enough to start the idle; its 20000 ms
        // never run out.
        CTaskSimpleHoldStill idle(kIdleHoldMs, 0, 0, kIdleBlend);
        idle.Perform(ped);
        if (ped->IsPlayerType() && ped->mind) {
            if (CTask* top = ped->mind->taskManager.GetPrimary(kDefaultSlot))
                top->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr);
        }
        ped->desiredHeading = heading;
        slideFlags &= ~SLIDE_FIRST_PERFORM;
    }

    const bool animDone = PlaysNamedAnim() ? CTaskSimplePlayNamedAnim::Perform(ped) : true;
    const int32_t now = static_cast<int32_t>(CFrameClock::gameTimeMs);
    // Set once. Without an anim the limit is 2000 ms from the first call; with one, no limit runs
    // until the anim is done.
    if (endTime == -1) {
        if (!PlaysNamedAnim())
            endTime = now + kTimeLimitMs;
        else if (animDone)
            endTime = now + kAfterAnimMs;
    }

    const CVec3 at = ped->GetPosition();
    const float dx = point.x - at.x, dy = point.y - at.y;
    // Height is ignored for arrival. The limit 0.0025 is 0.05 squared.
    const float d2 = dx * dx + dy * dy;
    if (d2 >= kInPlaceDistanceSq) {
        const CVec3 offset((point.x - at.x) * slideFactor, (point.y - at.y) * slideFactor,
                           (point.z - at.z) * slideFactor);
        // The offset is split along the ped's own right and forward axes: a point 0.4 straight
        // ahead with factor 0.5 gives a forward velocity of 0.2.
        const CPlacementMatrix& frame = ped->GetFullMatrix();
        ped->animVelocity[0] = CVec3::Dot(offset, frame.right);
        ped->animVelocity[1] = CVec3::Dot(offset, frame.forward);
    } else {
        ped->animVelocity[0] = 0.0f;
        ped->animVelocity[1] = 0.0f;
    }

    if (endTime != -1 && now > endTime)
        return true;
    return d2 < kInPlaceDistanceSq && animDone &&
           std::fabs(WrapAngleRadians(ped->heading - ped->desiredHeading)) < kHeadingTolerance;
}
