/*
 * Runs two complex tasks that steer a ped through child tasks. The avoiding task wraps the other
 * ped and the peds pressed against it in one sphere, takes a detour point round that sphere and
 * walks there with a reach-point child, planning again as it is supervised. A ped that gets stuck
 * is given a hold-still child, after which planning starts anew. Endings go through Finish, which
 * undoes the look-at and the ped flag set on the way. The facing task works out a heading once,
 * then writes new headings into the running turn child while its target is an entity.
 */
#include "Code/tasks/FaceTargetTasks.h"

#include <cmath>

#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WorldEntity.h"
#include "Code/ai/PedGeometry.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/PedIk.h"
#include "Code/scene/SgMatrix.h"
#include "Code/tasks/GangTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskSaveRecord.h"

namespace {

constexpr int32_t kHoldType = 203;
constexpr int32_t kGoToType = 900;
constexpr int32_t kGangFollowerType = 1207;
constexpr int32_t kReplanMs = 200;
constexpr int32_t kSameWayMs = 2000;
constexpr float kDetourRadius = 0.5f;
constexpr float kMaxHeightApart = 3.0f;
// About 22.6 degrees between the two forward directions.
constexpr float kSameWayCos = 0.923f;
// Squared ground distance, so avoiding ends beyond about 2.69 units.
constexpr float kKeepAvoidingDistSq = 7.25f;
constexpr int32_t kStuckFrames = 30;
constexpr float kLookNearSq = 9.0f;
constexpr float kLookAheadCos = 0.9238795f;
constexpr float kLookHeight = 0.61f;
constexpr int32_t kLookBlendOutMs = 250;

// Without a matrix the heading gives the direction: 0 is +y and a quarter turn is -x.
CVec3 ForwardOf(const CPedEntity* ped)
{
    return ped->m_matrix ? ped->m_matrix->forward : CVec3(-std::sin(ped->heading), std::cos(ped->heading), 0.0f);
}

float GroundDistanceSq(const CVec3& a, const CVec3& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The heading the ped faces when looking from its position toward the point.
float HeadingToward(const CPedEntity* ped, const CVec3& point)
{
    CVec3 u = point - ped->GetPosition();
    u.MakeUnit();
    return DirectionAngleRadians(u.x, u.y, 0.0f, 0.0f);
}

} // namespace

// ---- Avoiding another ped (917) ----

CTaskComplexAvoidOthPed::CTaskComplexAvoidOthPed(CPedEntity* avoided, const CVec3& goal, int32_t mode)
    : target(goal), detourPoint(goal), moveMode(mode)
{
    // Tracking works on the address of the field, so the destructor has to hand back this same
    // address.
    if (avoided)
        avoided->TrackPointer(reinterpret_cast<CWorldEntity**>(&other));
    other = avoided;
}

CTaskComplexAvoidOthPed::~CTaskComplexAvoidOthPed()
{
    if (other)
        other->UntrackPointer(reinterpret_cast<CWorldEntity**>(&other));
}

CTask* CTaskComplexAvoidOthPed::Duplicate() const
{
    // The formation bit is carried over alone: the look-at and stop bits belong to this run.
    // Timers and detour start fresh in the copy.
    auto* copy = new CTaskComplexAvoidOthPed(other, target, moveMode);
    if (copy)
        copy->flags = flags & AVOID_KEEP_FORMATION;
    return copy;
}

void CTaskComplexAvoidOthPed::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 917))
        return;
    CTaskSaveRecord::WritePedHandle(other);
    CTaskSaveRecord::WriteI32(moveMode);
    CTaskSaveRecord::WriteVec3(target);
}

// The count must be at least 1, as the mean divides by it. Two peds 2 units apart give a centre
// midway and a radius of 1 + 1.05 = 2.05.
CBoundingSphere CTaskComplexAvoidOthPed::FitSphereToPeds(const CPedEntity* const* peds, int32_t count)
{
    CBoundingSphere sphere;
    CVec3 sum(0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < count; ++i)
        sum = sum + peds[i]->GetPosition();
    const float n = static_cast<float>(count);
    const CVec3 centre(sum.x / n, sum.y / n, sum.z / n);
    float farthestSq = 0.0f;
    for (int32_t i = 0; i < count; ++i)
        farthestSq = std::fmax(farthestSq, GroundDistanceSq(peds[i]->GetPosition(), centre));
    sphere.Set(centre, std::sqrt(farthestSq) + kPedRadius);
    return sphere;
}

// Grows a cluster outward from the other ped, which must not be null; both callers test it first.
// Without a mind there is no scanner, so the sphere covers the other ped alone.
CBoundingSphere CTaskComplexAvoidOthPed::BuildAvoidSphere(const CPedEntity* ped) const
{
    constexpr int32_t kMaxCluster = CNearbyEntityScan::kEntries;
    const CPedEntity* cluster[kMaxCluster];
    int32_t count = 0;
    cluster[count++] = other;
    CBoundingSphere sphere;
    sphere.Set(other->GetPosition(), kPedRadius);
    if (!ped->mind)
        return sphere;

    const CPedEntity* candidates[CNearbyEntityScan::kEntries];
    int32_t candidateCount = 0;
    for (CWorldEntity* e : ped->mind->pedScanner.entities) {
        const CPedEntity* near = AsPed(e);
        if (near && near != other && near != ped && !ArePedsInSameSquad(ped, near))
            candidates[candidateCount++] = near;
    }
    bool joined = true;
    // A pass that adds somebody enlarges the sphere, so peds refused before may touch it now and
    // are tested again. Each further pass has used up a candidate, which bounds the loop.
    while (joined && count < kMaxCluster) {
        joined = false;
        for (int32_t i = 0; i < candidateCount && count < kMaxCluster; ++i) {
            const CVec3 d = candidates[i]->GetPosition() - sphere.centre;
            const float reach = sphere.radius + kPedRadius;
            // Against a lone ped the limit is 1.05 + 1.05 = 2.1 units between centres.
            if (d.LengthSquared() < reach * reach) {
                cluster[count++] = candidates[i];
                // The last candidate fills the gap, and stepping the index back gets it tested in
                // this pass too.
                candidates[i] = candidates[--candidateCount];
                --i;
                joined = true;
            }
        }
        if (joined)
            sphere = FitSphereToPeds(cluster, count);
    }
    return sphere;
}

// Asks at most once per task, and just for a target over 3 units away and more than 22.5 degrees
// off the ped's forward direction.
void CTaskComplexAvoidOthPed::RequestAvoidLookAt(CPedEntity* ped)
{
    if ((flags & AVOID_LOOK_REQUESTED) || !CTaskSimpleReachBase::MayRequestLookAt(ped, this))
        return;
    const CVec3& p = ped->GetPosition();
    CVec3 d = target - p;
    const float lengthSq = d.LengthSquared();
    if (!(lengthSq > kLookNearSq))
        return;
    d.MakeUnit();
    if (CVec3::Dot(d, ForwardOf(ped)) >= kLookAheadCos)
        return;
    // Two units beyond the target on the ground, with the height taken from the ped rather than
    // from the target.
    const SgV3d at{target.x + 2.0f * d.x, target.y + 2.0f * d.y, p.z + 2.0f * d.z + kLookHeight};
    CPedIkRequests::RequestLookAt("TaskAvoidOthPed", ped, nullptr, 5000, -1, &at, 0, 500, 3, 0.25f, false);
    flags |= AVOID_LOOK_REQUESTED;
}

void CTaskComplexAvoidOthPed::DropLookAt(CPedEntity* ped) const
{
    if ((flags & AVOID_LOOK_REQUESTED) && CPedIkRequests::HasLookAt(ped))
        CPedIkRequests::CancelLookAt(ped, kLookBlendOutMs);
}

// Returns null so that callers can end the task by returning the result; RequestAbort calls it for
// the clean-up alone.
CTask* CTaskComplexAvoidOthPed::Finish(CPedEntity* ped) const
{
    DropLookAt(ped);
    ped->SetPedFlag(PED_FLAG2_IGNORE_ARRIVAL_HEIGHT, false);
    return nullptr;
}

// Also runs after a pause, so the start position and the same-way delay are taken anew. When no
// way round is found, the task ends.
CTask* CTaskComplexAvoidOthPed::MakeFirstChild(CPedEntity* ped)
{
    if (!other)
        return Finish(ped);
    start = ped->GetPosition();
    const CBoundingSphere sphere = BuildAvoidSphere(ped);
    if (!CPedGeometry::PointRoundSphere(ped, sphere, start, target, detourPoint))
        return Finish(ped);
    ped->SetPedFlag(PED_FLAG2_IGNORE_ARRIVAL_HEIGHT, true);
    sameWayTimer.Start(kSameWayMs);
    return new CTaskSimpleReachPoint(moveMode, detourPoint, kDetourRadius);
}

CTask* CTaskComplexAvoidOthPed::MakeNextChild(CPedEntity* ped)
{
    if (child && child->GetTypeId() == kHoldType)
        return MakeFirstChild(ped);
    return Finish(ped);
}

CTask* CTaskComplexAvoidOthPed::SuperviseChild(CPedEntity* ped)
{
    if (!other)
        return Finish(ped);
    // A child that refuses to stop is supervised as usual and asked again next time.
    if ((flags & AVOID_STOP) && child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return Finish(ped);
    if (!replanTimer.started)
        replanTimer.Start(kReplanMs);
    RequestAvoidLookAt(ped);
    if (child->GetTypeId() == kHoldType)
        return child;

    // A stuck ped pauses for 500 to 2499 ms. The requested bit stays set, so the look-at dropped
    // here is not asked for again.
    if (ped->mind && ped->mind->stuckFrames > kStuckFrames) {
        DropLookAt(ped);
        const int32_t pause =
            500 + static_cast<int32_t>(static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f * 2000.0f);
        return new CTaskSimpleHoldStill(pause, 0, 0, 8.0f);
    }

    const CVec3& p = ped->GetPosition();
    const CVec3& o = other->GetPosition();
    if (std::fabs(p.z - o.z) > kMaxHeightApart)
        return Finish(ped);
    const float d2 = GroundDistanceSq(p, o);
    const CTask* otherLeaf = other->mind ? other->mind->taskManager.CurrentLeaf() : nullptr;
    // Both speeds are scaled by 50 before squaring, and 0.25 is the slack. If this ped's scaled
    // speed is 2, the other needs about 1.94, since 3.75 + 0.25 = 4.
    if (IsReachPointTask(otherLeaf) && sameWayTimer.IsDone() &&
        CVec3::Dot(ForwardOf(ped), ForwardOf(other)) >= kSameWayCos && d2 > 1.0f &&
        other->moveSpeed.LengthSquared() * 2500.0f + 0.25f >= ped->moveSpeed.LengthSquared() * 2500.0f)
        return Finish(ped);

    if (d2 > kKeepAvoidingDistSq)
        return Finish(ped);
    if (!replanTimer.IsDone())
        return child;
    replanTimer.Start(kReplanMs);
    // The formation place moves with the leader, so the goal is refreshed before the detour is
    // planned.
    if ((flags & AVOID_KEEP_FORMATION) && ped->mind) {
        auto* follower = static_cast<CTaskComplexGangFollower*>(ped->mind->FindTaskInPrimaryChains(kGangFollowerType));
        if (follower && follower->leader) {
            follower->UpdateFormationOffset();
            target = follower->leader->GetPosition() + follower->offset;
        }
    }
    const CBoundingSphere sphere = BuildAvoidSphere(ped);
    CVec3 detour;
    // Without a new detour the child keeps its old point; unlike in MakeFirstChild, this does not
    // end the task.
    if (CPedGeometry::PointRoundSphere(ped, sphere, start, target, detour)) {
        detourPoint = detour;
        if (child->GetTypeId() == kGoToType)
            static_cast<CTaskSimpleReachPoint*>(child)->Retarget(detour, kDetourRadius);
    }
    return child;
}

bool CTaskComplexAvoidOthPed::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // Clean-up waits for the base class to accept: after a refusal the task runs on and still
    // needs its look-at and flag.
    if (!CTaskComplex::RequestAbort(ped, urgency, event))
        return false;
    Finish(ped);
    return true;
}

// ---- Facing a target (920) ----

CTaskComplexFaceTarget::CTaskComplexFaceTarget(CWorldEntity* target, float rate, float tol)
    : entityMode(1), point(0.0f, 0.0f, 0.0f), rateFactor(rate), tolerance(tol)
{
    // Entity mode stays on even for a null target, and MakeFirstChild then ends the task at once.
    if (target)
        entity = target->TrackPointer(&entity);
}

CTaskComplexFaceTarget::CTaskComplexFaceTarget(const CVec3& target, float rate, float tol)
    : entityMode(0), point(target), rateFactor(rate), tolerance(tol)
{
}

CTaskComplexFaceTarget::~CTaskComplexFaceTarget()
{
    if (entity)
        entity->UntrackPointer(&entity);
}

CTask* CTaskComplexFaceTarget::Duplicate() const
{
    return entityMode ? new CTaskComplexFaceTarget(entity, rateFactor, tolerance)
                      : new CTaskComplexFaceTarget(point, rateFactor, tolerance);
}

void CTaskComplexFaceTarget::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 920))
        return;
    CTaskSaveRecord::WriteEntityRef(entity, CTaskSaveRecord::KINDS_VEHICLE_PED);
    CTaskSaveRecord::WriteU8(entityMode);
    CTaskSaveRecord::WriteVec3(point);
}

CTask* CTaskComplexFaceTarget::MakeFirstChild(CPedEntity* ped)
{
    if (entityMode && !entity)
        return nullptr;
    const float heading = HeadingToward(ped, entityMode ? entity->GetPosition() : point);
    return new CTaskSimpleAchvHeading(heading, rateFactor, tolerance);
}

// Edits the running turn in place instead of replacing it. If the entity vanishes midway, the
// ped's present heading becomes the goal, so no turn remains. The type test guards the cast.
CTask* CTaskComplexFaceTarget::SuperviseChild(CPedEntity* ped)
{
    if (!entityMode || !child || child->GetTypeId() != 902)
        return child;
    auto* turn = static_cast<CTaskSimpleAchvHeading*>(child);
    const float heading = entity ? HeadingToward(ped, entity->GetPosition()) : ped->heading;
    if (turn->heading != heading || turn->rateFactor != rateFactor || turn->tolerance != tolerance) {
        turn->heading = heading;
        turn->rateFactor = rateFactor;
        turn->tolerance = tolerance;
    }
    return child;
}
