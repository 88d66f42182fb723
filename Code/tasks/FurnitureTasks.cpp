/*
 * Plays a ped's use of interior furniture as get on, stay and get off, for chairs, other house
 * furniture and office seats. Each Perform call looks at the anim in play and starts the next;
 * FinishCB records the anim that ended in lastAnim, and a later Perform reads it to choose what
 * follows. Starting a stay or get-off anim sets movePending, and the ped is then shifted by the
 * offset that Measure read from the get-on anim. Those offsets are zero until Measure has run. An
 * ordinary abort request only sets a flag, which Perform answers by getting the ped off.
 */
#include "Code/tasks/FurnitureTasks.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/Interior.h"
#include "Code/objects/InteriorGroup.h"
#include "Code/objects/InteriorManager.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/PedIk.h"
#include "Code/streaming/ResourceStreamer.h"

namespace {

// Anims are started by group number, while the interior manager is asked about blocks by a
// numbering of its own, so the two pairs must not be mixed.
constexpr int32_t kHouseGroup = 84;
constexpr int32_t kOfficeGroup = 85;
constexpr int32_t kHouseBlock = 0;
constexpr int32_t kOfficeBlock = 2;
// Stay and get-off anims that go with a shift of the ped use this steep blend, as a slow one would
// mix two poses made for different positions.
constexpr float kStartBlend = 1000.0f;
constexpr float kGetOnBlend = 4.0f;
constexpr float kFastBlendOut = -8.0f;

// The root translation of the clip's first and last keys; false without keys.
bool RootKeys(int32_t group, int32_t id, CVec3* first, CVec3* last)
{
    // The outputs are written only on success, so a caller's values survive a missing template,
    // clip or key.
    CAnimAssocTemplate* t = CAnimLibrary::GetTemplate(group, id);
    CAnimClip* clip = t ? t->clip : nullptr;
    if (!clip)
        return false;
    clip->Prepare();
    if (clip->numSequences <= 0 || !clip->sequences)
        return false;
    // The first sequence is taken as the root. With a single key, first and last are the same and
    // the measured offset is zero.
    const CAnimSequence& root = clip->sequences[0];
    if (!root.HasTranslation() || root.numKeys <= 0 || !root.keys)
        return false;
    const int32_t n = root.numKeys - 1;
    *first = root.IsCompressed() ? root.UnpackTranslation(0) : root.Translation(0);
    *last = root.IsCompressed() ? root.UnpackTranslation(n) : root.Translation(n);
    return true;
}

// On failure the offset keeps its earlier value, zero by default, and MoveBy then leaves the ped
// in place.
void MeasureGetOn(int32_t group, int32_t id, CVec3& out)
{
    CVec3 first, last;
    if (RootKeys(group, id, &first, &last))
        out = last - first;
}

// Heading 0 faces +y and grows anticlockwise: direction (0, 1) gives 0, (-1, 0) gives pi/2 and (1,
// 0) gives -pi/2.
float FacingHeading(const CInteriorInfoPoint& p) { return std::atan2(-p.direction.x, p.direction.y); }

} // namespace

// ---- Offsets ----

void CInteriorAnimOffsets::Measure()
{
    if (measured)
        return;
    const int32_t house = CAnimLibrary::GetBlockIndex("int_house");
    const int32_t office = CAnimLibrary::GetBlockIndex("int_office");
    if (office >= 0)
        CResourceStreamer::RequestResource(kFirstAnimBlockId + office, RESFLAG_KEEP);
    if (house >= 0)
        CResourceStreamer::RequestResource(kFirstAnimBlockId + house, RESFLAG_KEEP);
    // Loads before going on, because the keys are read just below. The references taken next hold
    // the blocks during the reading and are given back at the end, under the same index checks.
    if (house >= 0 || office >= 0)
        CResourceStreamer::LoadRequestedNow(false);
    if (house >= 0)
        CAnimLibrary::AddBlockRef(house);
    if (office >= 0)
        CAnimLibrary::AddBlockRef(office);

    CVec3 first, last;
    if (RootKeys(0, 112, &first, &last))
        getupStart = first;
    // A constant, unlike its neighbours, which are read from the clips.
    fixedOffset = CVec3(-1.841797f, -0.326172f, -0.012695f);
    MeasureGetOn(kHouseGroup, 337, house337);
    MeasureGetOn(kHouseGroup, 340, house340);
    MeasureGetOn(kOfficeGroup, 328, office328);
    MeasureGetOn(kHouseGroup, 343, house343);

    if (house >= 0)
        CAnimLibrary::RemoveBlockRef(house);
    if (office >= 0)
        CAnimLibrary::RemoveBlockRef(office);
    // Set even if a block or clip was not found, so the measuring is done once and the offsets
    // concerned stay at zero.
    measured = 1;
}

// ---- Shared furniture steps ----

CTaskSimpleUseFurniture::~CTaskSimpleUseFurniture()
{
    if (anim)
        anim->SetDeleteCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    anim = nullptr;
}

void CTaskSimpleUseFurniture::FinishCB(CAnimBlendAssociation* association, void* data)
{
    auto* task = static_cast<CTaskSimpleUseFurniture*>(data);
    task->lastAnim = association->animId;
    // A finished get-off anim completes the step. So does a finished get-on anim when an abort has
    // been asked, since no stay is to follow. The done flag does not end the step by itself:
    // Perform tests it on its next call.
    if (association->animId == task->GetOffAnim() || (association->animId == task->GetOnAnim() && task->abortAsked)) {
        association->blendDelta = -1000.0f;
        task->done = 1;
    }
    // Cleared without comparing it with the association passed in. A replaced anim that still had
    // this callback would therefore wipe out its successor, which is why ReleaseAnim comes before
    // StartAnim.
    task->anim = nullptr;
    task->animId = -1;
}

CAnimBlendAssociation* CTaskSimpleUseFurniture::Playing(CPedEntity* ped)
{
    SgClump* clump = ped->GetClump();
    // The clump may have dropped the anim or put another in its place under the same id, so the
    // pointer is compared and never followed before this check.
    if (anim && (!clump || AnimClumpGetAssociation(clump, animId) != anim)) {
        anim = nullptr;
        animId = -1;
    }
    return anim;
}

bool CTaskSimpleUseFurniture::AnimPlays(CPedEntity* ped, int32_t id) const
{
    SgClump* clump = ped->GetClump();
    // Finds an anim that the task has already let go of too, so Perform can wait for a fading
    // get-off anim to disappear.
    return clump && AnimClumpGetAssociation(clump, id);
}

void CTaskSimpleUseFurniture::StartAnim(CPedEntity* ped, int32_t group, int32_t id, float blendDelta)
{
    SgClump* clump = ped->GetClump();
    anim = clump ? AnimClumpBlendAnimation(clump, group, id, blendDelta) : nullptr;
    // If no anim could be started, both fields say that nothing plays, and lastAnim is unchanged,
    // so an opening anim is tried again on the next Perform.
    animId = anim ? id : -1;
    if (anim)
        anim->SetFinishCallback(FinishCB, this);
}

void CTaskSimpleUseFurniture::ReleaseAnim()
{
    if (anim)
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
}

void CTaskSimpleUseFurniture::StartStayTimer()
{
    // A negative duration leaves the timer unstarted, so the stay goes on until an abort is asked.
    if (duration >= 0)
        stayTimer.Start(duration);
}

void CTaskSimpleUseFurniture::MoveBy(CPedEntity* ped, const CVec3& offset)
{
    const float z = ped->GetPosition().z;
    CVec3 to = MultiplyPoint(ped->GetFullMatrix(), offset);
    to.z = z;
    ped->SetPosition(to);
}

void CTaskSimpleUseFurniture::TurnAbout(CPedEntity* ped)
{
    // The desired heading turns too, or the ped would swing back to its old one. The matrix is
    // updated at once because the next MoveBy works through it. A heading of 2.0 becomes 5.14,
    // which wraps to about -1.14.
    ped->heading = WrapAngleToPi(ped->heading + kPi);
    ped->desiredHeading = WrapAngleToPi(ped->desiredHeading + kPi);
    ped->GetFullMatrix().SetHeadingRotation(ped->heading);
}

void CTaskSimpleUseFurniture::SlideToPoint(CPedEntity* ped)
{
    if (!point)
        return;
    const CVec3 d = point->position - ped->GetPosition();
    const float length = std::sqrt(d.LengthSquared());
    if (length > 0.0f) {
        // Moves at most 0.02 units per call and does not overshoot: at a distance of 0.5 the
        // factor is 0.04, at 0.01 it is 1. The step is then split along the ped's right and
        // forward axes, as animVelocity is relative to the ped.
        const CVec3 step = d * (std::min(length, 0.02f) / length);
        const CPlacementMatrix& m = ped->GetFullMatrix();
        ped->animVelocity[0] = CVec3::Dot(step, m.right);
        ped->animVelocity[1] = CVec3::Dot(step, m.forward);
    }
    ped->desiredHeading = FacingHeading(*point);
}

bool CTaskSimpleUseFurniture::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    (void)ped;
    (void)event;
    // Returning false keeps the task running so that Perform can play the get-off anim. Only an
    // immediate abort stops here, and it detaches the callback before forgetting the anim.
    if (urgency != ABORT_URGENCY_IMMEDIATE) {
        abortAsked = 1;
        return false;
    }
    if (anim) {
        anim->blendDelta = -1000.0f;
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    }
    anim = nullptr;
    animId = -1;
    return true;
}

// ---- Chair (1407) ----

bool CTaskSimpleSitInChair::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_IMMEDIATE)
        CPedIkRequests::CancelLookAt(ped, 250);
    return CTaskSimpleUseFurniture::RequestAbort(ped, urgency, event);
}

bool CTaskSimpleSitInChair::Perform(CPedEntity* ped)
{
    const int32_t a = Playing(ped) ? animId : -1;
    ped->RequestMoveState(1);
    // The get-off anim may still be fading after its finish callback, so the step waits until it
    // has left the clump.
    if (done && !AnimPlays(ped, 344))
        return true;
    if (abortAsked) {
        // Without the block the get-off anim cannot be played, so the step ends at once.
        if (!CInteriorManager::IsAnimBlockLoaded(kHouseBlock))
            return true;
        // An abort speeds up a get-off already running, fades out a get-on, and cuts a stay short.
        // A stay whose shift is still pending is left for one more call, or the ped would get off
        // from a seat it had not been moved to.
        if (a == 344) {
            anim->speed = 3.0f;
        } else if (a == 343) {
            anim->blendDelta = kFastBlendOut;
        } else if (a == 345 && !movePending) {
            ReleaseAnim();
            StartAnim(ped, kHouseGroup, 344, kStartBlend);
            movePending = 1;
        }
    }
    if (Playing(ped)) {
        if (movePending) {
            // One offset serves both ways because the ped turns about in between. With offset (0,
            // 1, 0) and heading 0 the ped goes from y = 0 to y = 1 and turns; getting off, the
            // same offset points to -y and brings it back to 0. The move has to come before the
            // turn.
            if (animId == 344 || animId == 345)
                MoveBy(ped, CInteriorAnimOffsets::house343);
            if (animId == 345)
                TurnAbout(ped);
            movePending = 0;
        }
        // The check on 344 prevents a restart on every call after the time is up, or just after an
        // abort has started it. A get-off begun here gets its shift on the next Perform.
        if (stayTimer.IsDone() && !AnimPlays(ped, 344)) {
            ReleaseAnim();
            StartAnim(ped, kHouseGroup, 344, kStartBlend);
            movePending = 1;
        }
        if (animId == 343)
            SlideToPoint(ped);
    } else if (CInteriorManager::IsAnimBlockLoaded(kHouseBlock)) {
        // Reached when the get-on anim has ended, or on the first call for a ped placed seated.
        // The stay timer starts here, so getting on does not use up the duration.
        if (lastAnim == 343 || (lastAnim == -1 && startSeated)) {
            StartStayTimer();
            StartAnim(ped, kHouseGroup, 345, kStartBlend);
            movePending = 1;
        } else if (lastAnim == -1) {
            StartAnim(ped, kHouseGroup, 343, kGetOnBlend);
        }
    } else {
        // Nothing plays and nothing can: the ped stands where it is.
        return true;
    }

    // Glancing about while seated.
    const int32_t now = Playing(ped) ? animId : -1;
    // The glance is dropped outside the stay, so the head is free while the ped gets on or off.
    if (now != 345) {
        // Values 981 to 999 pass, so a seated ped without a look-at begins one in about 2 calls
        // out of 100. It lasts 10 to 20 seconds and needs a type 0 spot within 10 units.
        if (CPedIkRequests::HasLookAt(ped))
            CPedIkRequests::CancelLookAt(ped, 250);
    } else if (!CPedIkRequests::HasLookAt(ped) && static_cast<int32_t>(GameRandomUnit() * 1000.0f) > 980) {
        if (CInteriorGroup* group = CInteriorManager::IsPedInInterior(ped)) {
            CInteriorInfoPoint* spot = nullptr;
            CInterior* room = nullptr;
            float d2 = 0.0f;
            const CVec3& at = ped->GetPosition();
            if (group->FindNearestSpot(0, &spot, &room, &d2, at.x, at.y, at.z, 10.0f) && spot) {
                const SgV3d target{spot->position.x, spot->position.y, spot->position.z};
                const int32_t ms = 10000 + static_cast<int32_t>(GameRandomUnit() * 10000.0f);
                CPedIkRequests::RequestLookAt("TaskSitInChair", ped, nullptr, ms, -1, &target, 0, 500, 3, 0.25f,
                                              false);
            }
        }
    }
    return false;
}

// ---- House furniture (1406) ----

void CTaskSimpleUseHouseFurniture::SetBehaviour(CPedEntity* ped, uint8_t first)
{
    if (!ped->mind)
        return;
    // The first flag is 0 while the furniture is in use and goes back to 1 at each way out:
    // finished, anim block gone, or immediate abort. A new exit from Perform must restore it as
    // well.
    ped->mind->behaviourFlags[0] = first;
    ped->mind->behaviourFlags[1] = 0;
    ped->mind->behaviourFlags[2] = 0;
}

bool CTaskSimpleUseHouseFurniture::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    const bool stopped = CTaskSimpleUseFurniture::RequestAbort(ped, urgency, event);
    if (urgency == ABORT_URGENCY_IMMEDIATE)
        SetBehaviour(ped, 1);
    return stopped;
}

bool CTaskSimpleUseHouseFurniture::Perform(CPedEntity* ped)
{
    // The stages are counted from the base: with 337 the ped gets on with 337, stays with 338 and
    // gets off with 339.
    const int32_t b = baseAnim;
    const int32_t a = Playing(ped) ? animId : -1;
    ped->RequestMoveState(1);
    if (done && !AnimPlays(ped, b + 2)) {
        SetBehaviour(ped, 1);
        return true;
    }
    if (abortAsked) {
        if (!CInteriorManager::IsAnimBlockLoaded(kHouseBlock)) {
            SetBehaviour(ped, 1);
            return true;
        }
        if (a == b + 2) {
            anim->speed = 3.0f;
        } else if (a == b) {
            anim->blendDelta = kFastBlendOut;
        } else if (a == b + 1 && !movePending) {
            ReleaseAnim();
            StartAnim(ped, kHouseGroup, b + 2, kStartBlend);
            movePending = 1;
        }
    }
    if (Playing(ped)) {
        if (movePending) {
            // Each stay and get-off pair uses the offset of its own get-on anim: 338 and 339 that
            // of 337, 341 and 342 that of 340. As with the chair, the turn after the stay's shift
            // lets the same offset lead back.
            if (animId == 338 || animId == 339)
                MoveBy(ped, CInteriorAnimOffsets::house337);
            else if (animId == 341 || animId == 342)
                MoveBy(ped, CInteriorAnimOffsets::house340);
            if (animId == b + 1)
                TurnAbout(ped);
            movePending = 0;
        }
        if (stayTimer.IsDone() && !AnimPlays(ped, b + 2)) {
            ReleaseAnim();
            StartAnim(ped, kHouseGroup, b + 2, kStartBlend);
            movePending = 1;
        }
        if (animId == b)
            SlideToPoint(ped);
    } else if (CInteriorManager::IsAnimBlockLoaded(kHouseBlock)) {
        // No anim has finished yet, so this is the start. The behaviour flags are set before
        // either the seated stay or the get-on begins.
        if (lastAnim == -1) {
            SetBehaviour(ped, 0);
            if (startSeated) {
                StartStayTimer();
                StartAnim(ped, kHouseGroup, b + 1, kStartBlend);
                movePending = 1;
            } else {
                StartAnim(ped, kHouseGroup, b, kGetOnBlend);
            }
        } else if (lastAnim == b) {
            StartStayTimer();
            StartAnim(ped, kHouseGroup, b + 1, kStartBlend);
            movePending = 1;
        }
    } else {
        SetBehaviour(ped, 1);
        return true;
    }
    return false;
}

// ---- Office seat (1408) ----

void CTaskSimpleUseOfficeSeat::StartWorkLoop(CPedEntity* ped, float blendDelta)
{
    // Harmless when nothing plays; otherwise it keeps the old loop's finish from clearing the new
    // one.
    ReleaseAnim();
    const int32_t a = static_cast<int32_t>(GameRandomUnit() * 100.0f);
    int32_t id;
    int32_t ms;
    // Of the values 0 to 99, 0 to 10 give 332, 11 to 40 give 330 and the rest 331. The first two
    // run for 2 to 5 seconds, 331 for 7 to 12.
    if (a <= 40) {
        id = a <= 10 ? 332 : 330;
        ms = 2000 + static_cast<int32_t>(GameRandomUnit() * 3000.0f);
    } else {
        id = 331;
        ms = 7000 + static_cast<int32_t>(GameRandomUnit() * 5000.0f);
    }
    StartAnim(ped, kOfficeGroup, id, blendDelta);
    loopTimer.Start(ms);
}

bool CTaskSimpleUseOfficeSeat::Perform(CPedEntity* ped)
{
    const int32_t a = Playing(ped) ? animId : -1;
    ped->RequestMoveState(1);
    // The ped keeps its heading while seated and turns about only here, after the get-off anim has
    // gone.
    if (done && !AnimPlays(ped, 329)) {
        TurnAbout(ped);
        return true;
    }
    if (abortAsked) {
        if (!CInteriorManager::IsAnimBlockLoaded(kOfficeBlock))
            return true;
        if (a == 328) {
            anim->blendDelta = kFastBlendOut;
        } else if (a == 329) {
            anim->speed = 2.0f;
        } else if (a >= 330 && a <= 336 && !movePending) {
            ReleaseAnim();
            StartAnim(ped, kOfficeGroup, 329, kStartBlend);
            movePending = 1;
        }
    }
    if (Playing(ped)) {
        // There is no turn between sitting down and getting up, so the way back needs the offset
        // negated. Variations 333 to 336 start from a ped already seated and ask for no shift.
        if (movePending) {
            if (animId >= 330 && animId <= 332)
                MoveBy(ped, CInteriorAnimOffsets::office328);
            else if (animId == 329)
                MoveBy(ped, CInteriorAnimOffsets::office328 * -1.0f);
            movePending = 0;
        }
        // Keeps the loop timer from replacing the get-off anim with more work once the stay is
        // over.
        bool stayOver = false;
        if (stayTimer.IsDone()) {
            stayOver = true;
            if (!AnimPlays(ped, 329)) {
                ReleaseAnim();
                StartAnim(ped, kOfficeGroup, 329, kStartBlend);
                movePending = 1;
            }
        }
        if (!stayOver && loopTimer.started && loopTimer.IsDone()) {
            // Stopped so that the expired timer does not cut off the variation on the next call.
            // StartWorkLoop sets it again, either straight away or when the variation has ended.
            loopTimer.started = 0;
            if (GameRandom() & 1) {
                ReleaseAnim();
                const int32_t d = static_cast<int32_t>(GameRandomUnit() * 100.0f);
                // Tested from left to right: above 60 gives 335, 36 to 60 gives 334, 0 to 10 gives
                // 333, and what remains, 11 to 35, gives 336. A draw of 20 thus plays 336.
                const int32_t id = d > 60 ? 335 : d > 35 ? 334 : d <= 10 ? 333 : 336;
                StartAnim(ped, kOfficeGroup, id, 4.0f);
            } else {
                StartWorkLoop(ped, 4.0f);
            }
        }
        // Checked again because the anim may have been replaced above, or its replacement may have
        // failed to start.
        if (Playing(ped) && animId == 328)
            SlideToPoint(ped);
    } else if (CInteriorManager::IsAnimBlockLoaded(kOfficeBlock)) {
        if (lastAnim == 328 || (lastAnim == -1 && startSeated)) {
            StartStayTimer();
            StartWorkLoop(ped, kStartBlend);
            movePending = 1;
        } else if (lastAnim == -1) {
            // Only the very first call gets here, or a later one if the get-on anim could not be
            // started before.
            StartAnim(ped, kOfficeGroup, 328, kGetOnBlend);
        } else if (lastAnim >= 333 && lastAnim <= 336) {
            StartWorkLoop(ped, 4.0f);
        }
    } else {
        return true;
    }
    return false;
}
