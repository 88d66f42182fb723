/*
 * Covers what a ped does on meeting a wall: play a hit anim, hit the wall and then leap, turn and
 * cower, or find a way along a building. The building task is the large one. While a short opening
 * child plays, its SuperviseChild calls SearchStep, which probes a little further along the wall
 * on each call until it has a route or falls back to a spare one. ROUTE_FOUND, ROUTE_STARTED and
 * GIVEN_UP carry the progress between SearchStep, SuperviseChild and MakeNextChild, and once
 * GIVEN_UP is set the current child is the last.
 */
#include "Code/tasks/WallTasks.h"

#include <initializer_list>

#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WaypointList.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/LeapTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/PointRouteTask.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskSaveRecord.h"

namespace {

constexpr int32_t kWallHitAnim = 38;   // "HIT_wall"
constexpr float kBlendIn = 8.0f;
constexpr float kFadeOut = -4.0f;
constexpr int32_t kStuckLimit = 30;
constexpr int32_t kLookAboutMs = 1000;
// A squared distance: the chased entity's target point may drift 4 units before the route is
// dropped.
constexpr float kChasedMovedSq = 16.0f;
constexpr float kProbeDrop = 0.5f;
constexpr float kWallGap = 0.35f;

bool LineClear(const CVec3& a, const CVec3& b) { return CWorldGrid::IsLineClear(a, b, true, false, false, false, false); }

CVec3 Unit(const CVec3& v)
{
    const float len = v.Length();
    return len > 0.0f ? v * (1.0f / len) : CVec3(0.0f, 0.0f, 0.0f);
}

// Drops the height before scaling, so the result is level. A vector pointing straight up or down
// becomes zero.
CVec3 FlatUnit(CVec3 v)
{
    v.z = 0.0f;
    return Unit(v);
}

void SetIgnoreHeight(CPedEntity* ped, bool on) { ped->SetPedFlag(PED_FLAG2_IGNORE_ARRIVAL_HEIGHT, on); }

} // namespace

// ---- Running into a wall (500) ----

CTaskSimpleRunIntoWall::~CTaskSimpleRunIntoWall()
{
    // The anim can outlive the task, and its callback holds a pointer to this object. Putting the
    // default callback back keeps it from calling into a deleted task.
    if (anim)
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
}

void CTaskSimpleRunIntoWall::OnAnimFinished(CAnimBlendAssociation*, void* task)
{
    auto* t = static_cast<CTaskSimpleRunIntoWall*>(task);
    t->finished = true;
    // The association has finished, so the pointer is dropped and neither the destructor nor an
    // abort touches it again.
    t->anim = nullptr;
}

// The first call starts the anim, later calls wait for the callback, and the call after it reports
// the end. If no anim could be started, the next call tries again.
bool CTaskSimpleRunIntoWall::Perform(CPedEntity* ped)
{
    if (finished)
        return true;
    if (anim)
        return false;
    if (SgClump* clump = ped->GetClump())
        anim = AnimClumpBlendAnimation(clump, 0, kWallHitAnim, kBlendIn);
    if (anim)
        anim->SetFinishCallback(OnAnimFinished, this);
    return false;
}

bool CTaskSimpleRunIntoWall::RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*)
{
    if (anim)
        anim->blendDelta = kFadeOut;
    // A mere request starts the fade but is refused with the callback still in place, so the task
    // goes on until OnAnimFinished runs. Greater urgency detaches the anim and ends the task at
    // once.
    if (urgency == ABORT_URGENCY_ASK)
        return false;
    if (anim) {
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
        anim = nullptr;
    }
    finished = true;
    return true;
}

// ---- Hitting a wall, then climbing (511) ----

CTask* CTaskComplexHitWallThenClimb::MakeFirstChild(CPedEntity*) { return new CTaskSimpleHitWall; }

CTask* CTaskComplexHitWallThenClimb::MakeNextChild(CPedEntity*)
{
    // The leap follows the wall hit; after the leap there is no further child and the task ends.
    if (child && child->GetTypeId() == CTaskSimpleHitWall::kTypeId)
        return new CTaskComplexLeap(0);
    return nullptr;
}

// ---- Turning away and cowering (512) ----

CTaskComplexTurnAndCower::CTaskComplexTurnAndCower(CWorldEntity* from, const CVec3& away) : direction(away)
{
    TrackRef(entity, from);
}

CTaskComplexTurnAndCower::~CTaskComplexTurnAndCower() { UntrackRef(entity); }

CTask* CTaskComplexTurnAndCower::MakeFirstChild(CPedEntity*)
{
    // The negated direction makes the ped face the opposite way. The building task passes its
    // direction without the minus to face its first waypoint.
    return new CTaskSimpleAchvHeading(DirectionAngleRadians(-direction.x, -direction.y, 0.0f, 0.0f), 2.0f, 0.2f);
}

CTask* CTaskComplexTurnAndCower::MakeNextChild(CPedEntity*)
{
    if (child && child->GetTypeId() == 902)
        return new CTaskSimpleCower;
    return nullptr;
}

void CTaskComplexTurnAndCower::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 512))
        return;
    CTaskSaveRecord::WriteEntityRef(entity, CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT);
    CTaskSaveRecord::WriteVec3(direction);
}

// ---- Walking along a building (509) ----

CTaskComplexWalkRoundBuilding::CTaskComplexWalkRoundBuilding(uint8_t moveState, const CVec3& target,
                                                             const CVec3& contactPoint, const CVec3& contactNormal,
                                                             bool bothSides)
    : route(new CWaypointList), fallback(new CWaypointList), target(target), contactPoint(contactPoint),
      normal(FlatUnit(contactNormal)), moveState(moveState), flags(bothSides ? SEARCH_BOTH_SIDES : 0)
{
}

// Delegates with a zero target, then replaces it with the point worked out from the chased entity.
// If there is none, MakeFirstChild ends the task before the zero target is used.
CTaskComplexWalkRoundBuilding::CTaskComplexWalkRoundBuilding(uint8_t moveState, CPedEntity* chased,
                                                             const CVec3& offset, const CVec3& contactPoint,
                                                             const CVec3& contactNormal, bool bothSides)
    : CTaskComplexWalkRoundBuilding(moveState, CVec3(0.0f, 0.0f, 0.0f), contactPoint, contactNormal, bothSides)
{
    this->offset = offset;
    flags |= FOLLOWS_ENTITY;
    TrackRef(entity, chased);
    if (entity)
        target = EntityTarget();
}

CTaskComplexWalkRoundBuilding::~CTaskComplexWalkRoundBuilding()
{
    delete route;
    delete fallback;
    UntrackRef(entity);
}

CTask* CTaskComplexWalkRoundBuilding::Duplicate() const
{
    return new CTaskComplexWalkRoundBuilding(moveState, target, contactPoint, normal, Has(SEARCH_BOTH_SIDES));
}

// The offset is in the entity's own axes, so an offset of (0, 2, 0) stays 2 units ahead of it as
// it turns. Callers have to check the entity first.
CVec3 CTaskComplexWalkRoundBuilding::EntityTarget() const
{
    const CPlacementMatrix& m = entity->GetFullMatrix();
    return m.position + m.right * offset.x + m.forward * offset.y + m.up * offset.z;
}

bool CTaskComplexWalkRoundBuilding::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    const bool agreed = CTaskComplex::RequestAbort(ped, urgency, event);
    // The height flag is cleared only when the abort goes through, because a task that carries on
    // still needs it.
    if (agreed)
        SetIgnoreHeight(ped, false);
    return agreed;
}

CTask* CTaskComplexWalkRoundBuilding::MakeFirstChild(CPedEntity* ped)
{
    if (Has(FOLLOWS_ENTITY)) {
        if (!entity) {
            SetIgnoreHeight(ped, false);
            return nullptr;
        }
        target = EntityTarget();
    }
    if (!route || !fallback)
        return nullptr;
    SetIgnoreHeight(ped, true);
    // States 1 to 4 open with a scratch of the head, 6 and 7 with a hit against the wall. Any
    // other state ends the task and takes the height flag back.
    if (moveState >= 1 && moveState <= 4)
        return new CTaskSimpleScratchHead;
    if (moveState == 6 || moveState == 7)
        return new CTaskSimpleHitWall;
    SetIgnoreHeight(ped, false);
    return nullptr;
}

CTask* CTaskComplexWalkRoundBuilding::MakeNextChild(CPedEntity* ped)
{
    const int32_t type = child ? child->GetTypeId() : -1;
    if (!Has(GIVEN_UP)) {
        switch (type) {
        case CTaskSimpleHitWall::kTypeId:
        case CTaskSimpleScratchHead::kTypeId:
        case CTaskSimpleLookAbout::kTypeId:
        case 900:
            // Until the search is done the ped keeps looking about, one spell of 1000 after
            // another.
            if (!Has(ROUTE_FOUND))
                return new CTaskSimpleLookAbout(kLookAboutMs);
            // A search that found no point at all gives up against the wall.
            if (route->count <= 0) {
                flags |= GIVEN_UP | ROUTE_STARTED;
                return new CTaskSimpleHitWall;
            }
            {
                // Reached when an opening child ends after the route was found but before
                // SuperviseChild has handed over to it.
                const CVec3 d = Unit(route->points[0] - ped->GetPosition());
                return new CTaskSimpleAchvHeading(WrapAngleRadians(DirectionAngleRadians(d.x, d.y, 0.0f, 0.0f)), 1.0f,
                                                  0.1f);
            }
        case 902:
            return new CTaskComplexPointRoute(moveState, route, CTaskComplexPointRoute::ROUTE_ONCE, false, false, true,
                                              0.5f, 0.5f);
        case 905:
            return nullptr;
        default:
            break;
        }
    }
    SetIgnoreHeight(ped, false);
    return nullptr;
}

CTask* CTaskComplexWalkRoundBuilding::SuperviseChild(CPedEntity* ped)
{
    // The closing child is left to run out; MakeNextChild then skips its switch and ends the task.
    if (Has(GIVEN_UP))
        return child;
    // The null test comes first because EntityTarget dereferences the entity. A chased entity that
    // is gone or has moved too far makes the found route useless, so the ped stops.
    if (Has(FOLLOWS_ENTITY) && (!entity || (EntityTarget() - target).LengthSquared() > kChasedMovedSq)) {
        flags |= GIVEN_UP;
        return new CTaskSimpleHoldStill(1000, 0, 0, 8.0f);
    }
    if (!Has(ROUTE_FOUND)) {
        // One step per call spreads the line tests over time while the opening child keeps
        // playing.
        SearchStep(ped);
        return child;
    }
    if (!Has(ROUTE_STARTED)) {
        // ROUTE_STARTED is not set yet, so a child that refuses to stop is simply asked again on
        // the next call.
        if (child && !child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return child;
        flags |= ROUTE_STARTED;
        if (route->count > 0)
            return new CTaskComplexPointRoute(moveState, route, CTaskComplexPointRoute::ROUTE_ONCE, false, false, true,
                                              0.5f, 0.5f);
        flags |= GIVEN_UP;
        return new CTaskSimpleHitWall;
    }
    // The abort is the last condition, so the route child is asked to stop only when the ped
    // really is stuck.
    if (child && child->GetTypeId() == 905 && ped->mind && ped->mind->stuckFrames > kStuckLimit &&
        child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr)) {
        flags |= GIVEN_UP;
        return new CTaskSimpleHitWall;
    }
    return child;
}

// Each call tests one distance along the wall, on one side or both. A point that sees the target,
// or a passage past the wall that does, becomes the route; once the attempts are used up the
// stored fallback is taken instead.
void CTaskComplexWalkRoundBuilding::SearchStep(CPedEntity* ped)
{
    if (!route || !fallback)
        return;
    route->Clear();
    ++attempts;
    const CVec3& position = ped->GetPosition();
    CVec3 P = position;
    P.z -= kProbeDrop;
    const CVec3& N = normal;

    if (attempts < kMaxAttempts) {
        int32_t tried = 0, blocked = 0;
        for (const float side : {1.0f, -1.0f}) {
            if (side < 0.0f && !Has(SEARCH_BOTH_SIDES))
                break;
            ++tried;
            CVec3 v = target - position;
            // Removes the part that points into the wall, leaving the direction along it. With N =
            // (1, 0, 0), a target at (-5, 3, 0) from the ped gives (0, 3, 0).
            v = v - N * CVec3::Dot(v, N);
            v.z = 0.0f;
            // A target straight behind the wall leaves nothing along it, so the ped's right serves
            // as the direction.
            if (v.LengthSquared() < 1e-8f)
                v = ped->GetFullMatrix().right;
            else
                v = Unit(v);
            // The reach grows by about one unit per attempt with a random shift of up to 0.2; the
            // third attempt probes between 2.8 and 3.2.
            const float r = GameRandomUnit() * 0.4f - 0.2f + static_cast<float>(attempts);
            const CVec3 o = N * kWallGap + v * (r * side);
            // Y lies 0.7 back from X toward the contact point. Testing both lines past the wall
            // demands a gap with some width, not just a slit at X.
            const CVec3 q = Unit(o) * 0.7f;
            CVec3 X = contactPoint + o;
            X.z -= kProbeDrop;
            const CVec3 Y = X - q;
            if (!LineClear(P, X)) {
                ++blocked;
                continue;
            }
            if (LineClear(X, target)) {
                route->Add(X);
                flags |= ROUTE_FOUND;
                return;
            }
            // X stands 0.35 in front of the wall, so this point ends up 1.65 behind its face.
            const CVec3 past = X - N * 2.0f;
            if (LineClear(X, past) && LineClear(Y, Y - N * 2.0f)) {
                // Only the first passage is kept. It counts even if the target cannot be seen from
                // its far end, as it at least leads past the wall.
                if (!Has(FALLBACK_STORED)) {
                    fallback->Clear();
                    fallback->Add(X);
                    fallback->Add(past);
                    flags |= FALLBACK_STORED;
                }
                if (LineClear(past, target)) {
                    route->Add(X);
                    route->Add(past);
                    flags |= ROUTE_FOUND;
                }
            }
        }
        // If the first and nearest probe is blocked on every side tried, further ones are skipped
        // and the next call goes straight to the fallback.
        if (blocked == tried && attempts == 1)
            attempts = kMaxAttempts;
        return;
    }

    if (!Has(FALLBACK_STORED)) {
        // With no passage known, the ped steps away from the wall: 1 to 2 units out and up to 1 to
        // either side. Random values of 0.5 and 0.75 give s = 1.5 and w = 0.5.
        const float s = 1.0f + GameRandomUnit();
        const float w = GameRandomUnit() * 2.0f - 1.0f;
        const CVec3 across = CVec3::Cross(N, CVec3(0.0f, 0.0f, 1.0f));
        CVec3 point = P + N * s + across * w;
        bool add = true;
        CCollisionContact hit{};
        CWorldEntity* hitEntity = nullptr;
        if (CWorldGrid::TraceLine(P, point, hit, hitEntity, true, false, false, false, false)) {
            const CVec3 back = P - hit.point;
            const float len = back.Length();
            // An obstacle 1.0 away puts the point 0.65 from the ped, keeping a gap of 0.35. With
            // less room than the gap no point is added at all.
            add = len >= kWallGap;
            point = hit.point + Unit(back) * kWallGap;
        }
        if (add) {
            fallback->Add(point);
            flags |= FALLBACK_STORED;
        }
    }
    *route = *fallback;
    // Set even when the fallback is empty, which ends the search; SuperviseChild and MakeNextChild
    // then see a count of zero and give up.
    flags |= ROUTE_FOUND;
}

void CTaskComplexWalkRoundBuilding::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 509))
        return;
    CTaskSaveRecord::WritePedHandle(entity);
    CTaskSaveRecord::WriteU8(moveState);
    CTaskSaveRecord::WriteVec3(target);
    CTaskSaveRecord::WriteVec3(contactPoint);
    CTaskSaveRecord::WriteVec3(normal);
    CTaskSaveRecord::WriteVec3(offset);
    // Of the flags only this bit is written, so a loaded task begins its search again.
    CTaskSaveRecord::WriteU8(flags & SEARCH_BOTH_SIDES);
}

// Reads the fields in the order WriteSave puts them after the type id, so the two have to change
// together.
CTask* CTaskComplexWalkRoundBuilding::ReadSave()
{
    CPedEntity* chased = CTaskSaveRecord::ReadPed();
    const uint8_t moveState = CTaskSaveRecord::ReadU8();
    const CVec3 target = CTaskSaveRecord::ReadVec3();
    const CVec3 contact = CTaskSaveRecord::ReadVec3();
    const CVec3 normal = CTaskSaveRecord::ReadVec3();
    const CVec3 offset = CTaskSaveRecord::ReadVec3();
    const bool bothSides = CTaskSaveRecord::ReadU8() != 0;
    // Checked once after all the reads and before anything is allocated, so a broken record yields
    // no task.
    if (CTaskSaveRecord::ReadFailed())
        return nullptr;
    // If the chased ped cannot be found again, the task walks to the last target point saved.
    if (chased)
        return new CTaskComplexWalkRoundBuilding(moveState, chased, offset, contact, normal, bothSides);
    return new CTaskComplexWalkRoundBuilding(moveState, target, contact, normal, bothSides);
}
