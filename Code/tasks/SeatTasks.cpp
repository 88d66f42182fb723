/*
 * Seats a ped and later gets it up again. The 223 task runs a short hold, the sit-down, the idle
 * and the get-up as successive children, and for step seats repeats the hold until it has a
 * reference on the "attractors" anim block. The three anim tasks start an anim on the ped's clump
 * and learn of its end through callbacks that carry a raw task pointer, so a task must take its
 * callback off before it goes. An abort that is not immediate cuts the sitting short but still
 * lets the ped get up.
 */
#include "Code/tasks/SeatTasks.h"

#include <cmath>

#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/PedIk.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/TaskSaveRecord.h"

namespace {

constexpr int32_t kGroupDefault = 0;
constexpr int32_t kGroupAttractors = 53;
constexpr int32_t kAnimStepSitIn = 308;    // "Stepsit_in"
constexpr int32_t kAnimStepSitOut = 309;   // "Stepsit_out"
constexpr int32_t kAnimStepSitLoop = 310;  // "Stepsit_loop"
constexpr int32_t kAnimSeatDown = 148;     // "SEAT_down"
constexpr int32_t kAnimSeatUp = 149;       // "SEAT_up"
constexpr int32_t kAnimSeatIdle = 150;     // "SEAT_idle"
constexpr float kSeatBlend = 4.0f;
constexpr float kIdleBlend = 256.0f;
constexpr float kRemoveAtOnce = -1000.0f;
constexpr float kFadeOut = -4.0f;

constexpr int32_t kLookChancePercent = 5;
constexpr int32_t kLookAtPedChancePercent = 25;
constexpr int32_t kLookBlendMs = 750;
constexpr int32_t kPedHeadBone = 5;

constexpr int32_t kHoldMs = 100;
constexpr float kSeatHoldBlend = 8.0f;
constexpr int32_t kAnimBlockResourceBase = 25575;
constexpr uint8_t kSeatKeepRequest = 0x08;

float RandomFull() { return static_cast<float>(GameRandom()) / 2147483648.0f; }

// Puts the empty callback back and forgets the anim.
void Detach(CAnimBlendAssociation*& anim)
{
    // The callback data is the task itself; left in place, the anim would write into a deleted
    // task when it finishes.
    if (anim)
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    anim = nullptr;
}

// The abort of the sit-down and get-up anims, which differ only in their anims.
bool AbortSeatAnim(CAnimBlendAssociation*& anim, AbortUrgency urgency)
{
    // An immediate abort removes the anim with a delta of -1000, and an urgent one lets it play on
    // without the task. An ask starts a -4 fade but keeps the callback and answers false, so the
    // task goes on until done is set.
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        if (anim) {
            anim->flags |= ANIM_ASSOC_DELETE_FADED;
            anim->blendDelta = kRemoveAtOnce;
        }
        Detach(anim);
        return true;
    }
    if (urgency == ABORT_URGENCY_URGENT) {
        Detach(anim);
        return true;
    }
    if (anim) {
        anim->flags |= ANIM_ASSOC_DELETE_FADED;
        anim->blendDelta = kFadeOut;
    }
    return false;
}

template <class T>
void SeatAnimFinishedCB(CAnimBlendAssociation*, void* data)
{
    auto* task = static_cast<T*>(data);
    task->done = 1;
    // Cleared so that neither a later abort nor the destructor touches the anim after its end.
    task->anim = nullptr;
}

template <class T>
bool PerformSeatAnim(T& task, CPedEntity* ped, int32_t stepAnim, int32_t seatAnim)
{
    if (task.done)
        return true;
    // Without a clump or an anim the start is tried again on the next call; once it has succeeded,
    // later calls only wait for the callback.
    if (!task.anim)
        if (SgClump* clump = ped ? ped->GetClump() : nullptr) {
            task.anim = task.stepSeat ? AnimClumpBlendAnimation(clump, kGroupAttractors, stepAnim, kSeatBlend)
                                      : AnimClumpBlendAnimation(clump, kGroupDefault, seatAnim, kSeatBlend);
            if (task.anim)
                task.anim->SetFinishCallback(SeatAnimFinishedCB<T>, &task);
        }
    return false;
}

void IdleAnimDeletedCB(CAnimBlendAssociation*, void* data) { static_cast<CTaskSimpleSitIdle*>(data)->anim = nullptr; }

int32_t AttractorsBlock() { return CAnimLibrary::GetBlockIndex("attractors"); }

} // namespace

// ---- Sit down (220) and get up (222) ----

CTaskSimpleSitDown::~CTaskSimpleSitDown() { Detach(anim); }

bool CTaskSimpleSitDown::RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*)
{
    return AbortSeatAnim(anim, urgency);
}

void CTaskSimpleSitDown::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, 220))
        CTaskSaveRecord::WriteU8(stepSeat);
}

bool CTaskSimpleSitDown::Perform(CPedEntity* ped)
{
    return PerformSeatAnim(*this, ped, kAnimStepSitIn, kAnimSeatDown);
}

CTaskSimpleGetUpFromSeat::~CTaskSimpleGetUpFromSeat() { Detach(anim); }

bool CTaskSimpleGetUpFromSeat::RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*)
{
    return AbortSeatAnim(anim, urgency);
}

void CTaskSimpleGetUpFromSeat::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, 222))
        CTaskSaveRecord::WriteU8(stepSeat);
}

bool CTaskSimpleGetUpFromSeat::Perform(CPedEntity* ped)
{
    return PerformSeatAnim(*this, ped, kAnimStepSitOut, kAnimSeatUp);
}

// ---- Sit idle (221) ----

// The idle anim loops and may be removed by others, so the task hears of its deletion and lets go of it at the end.
CTaskSimpleSitIdle::~CTaskSimpleSitIdle()
{
    if (anim)
        anim->SetDeleteCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    anim = nullptr;
}

bool CTaskSimpleSitIdle::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent*)
{
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        if (anim) {
            anim->flags |= ANIM_ASSOC_DELETE_FADED;
            anim->blendDelta = kRemoveAtOnce;
            anim->SetDeleteCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
            anim = nullptr;
        }
        if (ped && CPedIkRequests::HasLookAt(ped))
            CPedIkRequests::CancelLookAt(ped, kLookBlendMs);
        return true;
    }
    // The idle does not stop here: the spent timer makes the next Perform cancel the look and
    // finish, after which the sit task builds the get-up.
    duration = -1;
    timer.Start(-1);
    return false;
}

void CTaskSimpleSitIdle::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 221))
        return;
    CTaskSaveRecord::WriteI32(duration);
    CTaskSaveRecord::WriteU8(stepSeat);
}

bool CTaskSimpleSitIdle::Perform(CPedEntity* ped)
{
    // The first step is told by the timer: an abort before it leaves the timer run out and no anim is started.
    if (!timer.started) {
        timer.Start(duration);
        if (SgClump* clump = ped->GetClump()) {
            anim = stepSeat ? AnimClumpBlendAnimation(clump, kGroupAttractors, kAnimStepSitLoop, kIdleBlend)
                            : AnimClumpBlendAnimation(clump, kGroupDefault, kAnimSeatIdle, kIdleBlend);
            if (anim) {
                // The speed lies between 0.9 and 1.5, so peds seated side by side do not loop in
                // step; a draw of 0.5 gives 1.2.
                anim->speed = 0.9f + 0.6f * RandomFull();
                anim->SetDeleteCallback(IdleAnimDeletedCB, this);
            }
        }
    }

    if (!CPedIkRequests::HasLookAt(ped) && GameRandomBelow(100) < kLookChancePercent) {
        const int32_t lookMs = 3000 + GameRandomBelow(5000);
        const float h = ped->heading;
        // Without a matrix the axes come from the heading: 0 gives forward (0, 1, 0) and right (1,
        // 0, 0).
        const CVec3 forward = ped->m_matrix ? ped->m_matrix->forward : CVec3(-std::sin(h), std::cos(h), 0.0f);
        const CVec3 right = ped->m_matrix ? ped->m_matrix->right : CVec3(std::cos(h), std::sin(h), 0.0f);
        const CVec3& own = ped->GetPosition();
        CWorldEntity* nearest = ped->mind ? ped->mind->pedScanner.Closest() : nullptr;
        bool lookAtPed = false;
        if (nearest) {
            // The product is not divided by the length, so it measures how far ahead the other ped
            // is, not the angle. At heading 0 an offset of (10, 3, 0) gives 3 and passes, while
            // (0.5, 0.1, 0) gives 0.1 and fails.
            const CVec3 to = nearest->GetPosition() - own;
            lookAtPed = to.x * forward.x + to.y * forward.y + to.z * forward.z > 0.2f &&
                        GameRandomBelow(100) < kLookAtPedChancePercent;
        }
        if (lookAtPed) {
            CPedIkRequests::RequestLookAt("TaskSitIdle", ped, nearest, lookMs, kPedHeadBone, nullptr, 0,
                                          kLookBlendMs, 3, 0.25f, false);
        } else {
            // The point lies 1 to 5 units ahead and up to 4 to either side; two draws of 0.5 give
            // 3 ahead and 0 aside.
            const float ahead = 1.0f + 4.0f * RandomFull();
            const float aside = -4.0f + 8.0f * RandomFull();
            const SgV3d at{own.x + forward.x * ahead + right.x * aside, own.y + forward.y * ahead + right.y * aside,
                           own.z + forward.z * ahead + right.z * aside};
            CPedIkRequests::RequestLookAt("TaskSitIdle", ped, nullptr, lookMs, -1, &at, 0, kLookBlendMs, 3, 0.25f,
                                          false);
        }
    }

    // Tested after the look code, so a look begun in this very call is cancelled as well.
    if (!timer.IsDone())
        return false;
    if (CPedIkRequests::HasLookAt(ped))
        CPedIkRequests::CancelLookAt(ped, kLookBlendMs);
    return true;
}

// ---- Sit (223) ----

CTaskComplexSit::~CTaskComplexSit()
{
    // Gives back the one reference that SuperviseChild took; blockHeld keeps the two calls in
    // balance.
    if (blockHeld)
        CAnimLibrary::RemoveBlockRef(AttractorsBlock());
    blockHeld = 0;
}

bool CTaskComplexSit::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_IMMEDIATE)
        return child ? child->RequestAbort(ped, urgency, event) : true;
    // Even an urgent abort reaches the child as an ask, so the chain still runs on to the get-up.
    // The zero duration is for an idle child that has not been built yet.
    duration = 0;
    if (child)
        child->RequestAbort(ped, ABORT_URGENCY_ASK, event);
    return false;
}

void CTaskComplexSit::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 223))
        return;
    CTaskSaveRecord::WriteI32(duration);
    CTaskSaveRecord::WriteU8(stepSeat);
    CTaskSaveRecord::WriteU8(alreadySeated);
}

CTask* CTaskComplexSit::MakeFirstChild(CPedEntity*) { return new CTaskSimpleHoldStill(kHoldMs, 0, 0, kSeatHoldBlend); }

CTask* CTaskComplexSit::MakeNextChild(CPedEntity*)
{
    switch (child ? child->GetTypeId() : -1) {
    case 203:
        // The hold is repeated until the block is held, so no step anim starts without it. A block
        // that loads during the third hold lets the ped sit down when that hold ends.
        if (stepSeat && !blockHeld)
            return new CTaskSimpleHoldStill(kHoldMs, 0, 0, kSeatHoldBlend);
        if (!alreadySeated)
            return new CTaskSimpleSitDown(stepSeat);
        return new CTaskSimpleSitIdle(duration, stepSeat);
    case 220:
        return new CTaskSimpleSitIdle(duration, stepSeat);
    case 221:
        return new CTaskSimpleGetUpFromSeat(stepSeat);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexSit::SuperviseChild(CPedEntity*)
{
    // Skipped once the block is held, so at most one reference is taken however often this is
    // called.
    if (stepSeat && !blockHeld) {
        const int32_t block = AttractorsBlock();
        const CAnimBlock* record = CAnimLibrary::GetBlock(block);
        if (record && record->loaded) {
            CAnimLibrary::AddBlockRef(block);
            blockHeld = 1;
        } else if (block >= 0) {
            // Block 12, for example, is requested as resource 25587. The request is repeated on
            // each call until the block is loaded.
            CResourceStreamer::RequestResource(kAnimBlockResourceBase + block, kSeatKeepRequest);
        }
    }
    return child;
}
