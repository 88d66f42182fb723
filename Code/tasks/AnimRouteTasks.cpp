/*
 * Runs three ped behaviours as chains of child tasks: following a route with anims at its points,
 * passing through a door, and looking into a disturbance. MakeFirstChild starts a chain,
 * MakeNextChild picks the successor from the type id of the child that has just finished, and a
 * null result leaves nothing more to run. SuperviseChild can replace or drop the running child,
 * which is how an interrupted route is resumed and a door walk is given up. The route task works
 * on its own pooled copy of the points, and its index, lap count and flags carry the progress from
 * child to child.
 */
#include "Code/tasks/AnimRouteTasks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Core/GameRandom.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/NoOpTask.h"
#include "Code/ai/PedMind.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/PedIk.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/PointRouteTask.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/TaskSaveRecord.h"

namespace {

constexpr int32_t kNoOpType = 200;
constexpr int32_t kGoToType = 900;
constexpr int32_t kGoAndStandType = 903;
constexpr int32_t kNamedAnimType = 401;
constexpr int32_t kBackToRouteType = 906;
constexpr int32_t kRouteAnimFlags = 88;
constexpr float kRouteAnimBlend = 4.0f;

// Copies the whole fixed-size field and not just up to the terminator, so the source must be at
// least size bytes long. The last byte is overwritten, which cuts a name that fills the field by
// one character.
void CopyName(char* to, const char* from, int32_t size)
{
    std::memcpy(to, from, static_cast<size_t>(size));
    to[size - 1] = '\0';
}

} // namespace

// ---- The route record ----

void CAnimRoute::CopyFrom(const CAnimRoute& other)
{
    count = std::clamp(other.count, 0, kMaxPoints);
    // The slots beyond count are copied too, so a record made from the copy carries the same bytes
    // there.
    for (int32_t i = 0; i < kMaxPoints; ++i) {
        CopyName(entries[i].animName, other.entries[i].animName, kAnimNameSize);
        CopyName(entries[i].blockName, other.entries[i].blockName, kBlockNameSize);
        points[i] = other.points[i];
    }
}

void CAnimRoute::Reverse()
{
    // The clamp keeps the reversal inside the arrays whatever count holds. With a count of 3 the
    // points A, B, C become C, B, A and slots 3 to 7 stay as they are.
    const int32_t n = std::clamp(count, 0, kMaxPoints);
    std::reverse(points, points + n);
    std::reverse(entries, entries + n);
}

void CAnimRoute::ToRecord(uint8_t* out) const
{
    // The count takes bytes 0 to 3, the entries 320 bytes from offset 4, and the points 12 bytes
    // apiece from offset 324, which gives 420 bytes in all. FromRecord depends on the same
    // offsets.
    std::memcpy(out, &count, 4);
    std::memcpy(out + 4, entries, sizeof entries);
    uint8_t* at = out + 4 + sizeof entries;
    for (int32_t i = 0; i < kMaxPoints; ++i) {
        const float xyz[3] = {points[i].x, points[i].y, points[i].z};
        std::memcpy(at + i * 12, xyz, 12);
    }
}

void CAnimRoute::FromRecord(const uint8_t* in)
{
    // The count and names are taken as stored, without a range check or termination. ReadSave
    // passes the result through the constructor, where CopyFrom puts both right.
    std::memcpy(&count, in, 4);
    std::memcpy(entries, in + 4, sizeof entries);
    const uint8_t* at = in + 4 + sizeof entries;
    for (int32_t i = 0; i < kMaxPoints; ++i) {
        float xyz[3];
        std::memcpy(xyz, at + i * 12, 12);
        points[i] = CVec3(xyz[0], xyz[1], xyz[2]);
    }
}

CEntityPool& CAnimRoutePool::Get()
{
    // The pool is built on the first call, so it exists before the first route is allocated from
    // it.
    static CEntityPool pool(kCount, static_cast<int32_t>(sizeof(CAnimRoute)));
    return pool;
}

// Because this is noexcept, a null result makes the new expression skip the constructor and yield
// null; callers must test for it.
void* CAnimRoute::operator new(size_t) noexcept { return CAnimRoutePool::Get().Allocate(); }

void CAnimRoute::operator delete(void* block) { CAnimRoutePool::Get().Release(block); }

// ---- Point route with anims (931) ----

CTaskComplexPointRouteWithAnims::CTaskComplexPointRouteWithAnims(int32_t mode, const CAnimRoute* points,
                                                                 int32_t routeModeIn, float endRadiusIn,
                                                                 float endSlowDownIn)
    : routeMode(static_cast<int16_t>(routeModeIn)), moveMode(static_cast<int16_t>(mode)), endRadius(endRadiusIn),
      endSlowDown(endSlowDownIn)
{
    // With the pool full, route stays null. PointCount then gives 0 and the task goes through a
    // single no-op child instead of walking.
    route = new CAnimRoute;
    if (route) {
        if (points)
            route->CopyFrom(*points);
        else
            route->count = 0;
    }
}

CTaskComplexPointRouteWithAnims::~CTaskComplexPointRouteWithAnims() { delete route; }

CTask* CTaskComplexPointRouteWithAnims::Duplicate() const
{
    // The copy gets the points in their present order, reversed or not, but starts with fresh
    // index, lap count and flags.
    return new CTaskComplexPointRouteWithAnims(moveMode, route, routeMode, endRadius, endSlowDown);
}

void CTaskComplexPointRouteWithAnims::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 931))
        return;
    CTaskSaveRecord::WriteI16(moveMode);
    // Without a route the default record with a count of 0 is written, so the saved block keeps
    // its fixed size.
    CAnimRoute copy;
    if (route)
        copy.CopyFrom(*route);
    uint8_t bytes[CAnimRoute::kRecordSize];
    copy.ToRecord(bytes);
    CTaskSaveRecord::WriteBytes(bytes, CAnimRoute::kRecordSize);
    CTaskSaveRecord::WriteI16(routeMode);
    CTaskSaveRecord::WriteF32(endRadius);
    CTaskSaveRecord::WriteF32(endSlowDown);
}

CTask* CTaskComplexPointRouteWithAnims::ReadSave()
{
    // The reads must follow the order of WriteSave, and the type id must already have been
    // consumed.
    const int16_t mode = CTaskSaveRecord::ReadI16();
    uint8_t bytes[CAnimRoute::kRecordSize];
    CTaskSaveRecord::ReadBytes(bytes, CAnimRoute::kRecordSize);
    CAnimRoute points;
    points.FromRecord(bytes);
    const int16_t routeModeRead = CTaskSaveRecord::ReadI16();
    const float radius = CTaskSaveRecord::ReadF32();
    const float slowDown = CTaskSaveRecord::ReadF32();
    // One test after the last read covers the whole record, so a short record yields no task.
    if (CTaskSaveRecord::ReadFailed())
        return nullptr;
    return new CTaskComplexPointRouteWithAnims(mode, &points, routeModeRead, radius, slowDown);
}

const CVec3& CTaskComplexPointRouteWithAnims::Point(int32_t i) const
{
    // The index is held within the 8 slots, not within count. The route must exist, so callers
    // check PointCount first.
    return route->points[std::clamp(i, 0, CAnimRoute::kMaxPoints - 1)];
}

void CTaskComplexPointRouteWithAnims::ReverseRoute()
{
    if (route)
        route->Reverse();
}

// Picks the type of the next leg from index. With 3 points, index 0 and 1 give a plain walk, index
// 2 a walk that stops, index 3 ends the lap, and anything above gives a no-op. At the end of a lap
// the route mode either finishes or resets index to 0, and the loop then picks the leg for the new
// lap.
int32_t CTaskComplexPointRouteWithAnims::NextStepType()
{
    for (;;) {
        const int32_t n = PointCount();
        if (n == 0)
            return kEnd;
        if (index + 1 < n)
            return kGoToType;
        if (index + 1 == n)
            return kGoAndStandType;
        if (index > n)
            return kNoOpType;
        // Counted in every mode. In mode 1 the first end of the route finds 0 and turns back, the
        // second finds 1 and finishes.
        const int32_t lapsBefore = lapCount++;
        switch (routeMode) {
        case 0:
            return kEnd;
        case 1:
            if (lapsBefore >= 1)
                return kEnd;
            // After the reversal, index 0 is the point the ped has just reached, so that point and
            // its anim come round again.
            ReverseRoute();
            index = 0;
            break;
        case 2:
            ReverseRoute();
            index = 0;
            break;
        case 3:
            index = 0;
            break;
        default:
            return kNoOpType;
        }
    }
}

CTask* CTaskComplexPointRouteWithAnims::BuildChild(CPedEntity* ped, int32_t type)
{
    (void)ped;
    switch (type) {
    case kNoOpType:
        return new CTaskSimpleNoOp;
    case kGoToType:
        return new CTaskSimpleReachPoint(moveMode, Point(index), endRadius);
    case kGoAndStandType: {
        // The slow-down distance is used just where the route ends for good: in mode 0, and in
        // mode 1 on the way back. Modes 2 and 3 go on to another lap and pass 0.
        const bool slowDown = routeMode == 0 || (routeMode == 1 && lapCount != 0);
        return new CTaskComplexReachPointAndWait(moveMode, Point(index), false, false, endRadius,
                                                 slowDown ? endSlowDown : 0.0f);
    }
    case kNamedAnimType: {
        const CAnimRoute::Entry& e = route->entries[std::clamp<int32_t>(index, 0, CAnimRoute::kMaxPoints - 1)];
        // A time limit of -1 starts no timer in the named-anim task, so once the clip plays, its
        // callback is what ends the child.
        return new CTaskSimplePlayNamedAnim(e.animName, e.blockName, kRouteAnimFlags, -1, false, false, false,
                                            kRouteAnimBlend, false);
    }
    case kBackToRouteType: {
        const int32_t n = PointCount();
        if (n == 0)
            return nullptr;
        // An index past the last point is pulled back, and stays so, because NextStepType resumes
        // from it after the way back.
        if (index >= n)
            index = static_cast<int16_t>(n - 1);
        return new CTaskComplexReachPointOrWarp(moveMode, Point(index), 0, -1, 1, 0.5f, 3.0f, 2.0f);
    }
    default:
        return nullptr;
    }
}

void CTaskComplexPointRouteWithAnims::ChooseStartIndex(CPedEntity* ped)
{
    index = static_cast<int16_t>(
        RouteStartIndex(ped->GetPosition(), PointCount(), [this](int32_t j) -> const CVec3& { return Point(j); }));
}

CTask* CTaskComplexPointRouteWithAnims::Advance(CPedEntity* ped)
{
    // The step comes before the choice of leg: leaving the last point makes index equal to the
    // count, which is what NextStepType takes as the end of a lap.
    ++index;
    return BuildChild(ped, NextStepType());
}

CTask* CTaskComplexPointRouteWithAnims::MakeFirstChild(CPedEntity* ped)
{
    // Left set, this flag would make SuperviseChild build a new first child on each call.
    flags &= static_cast<uint8_t>(~ANIM_ROUTE_RESTART);
    if (PointCount() == 0)
        return BuildChild(ped, kNoOpType);
    ChooseStartIndex(ped);
    // The chosen start point is also the goal of the way back. MakeNextChild does not advance
    // after that child, so the ped then walks the normal leg to the same point and plays its anim
    // there.
    if (flags & ANIM_ROUTE_RETURN) {
        flags &= static_cast<uint8_t>(~ANIM_ROUTE_RETURN);
        return BuildChild(ped, kBackToRouteType);
    }
    return BuildChild(ped, NextStepType());
}

CTask* CTaskComplexPointRouteWithAnims::MakeNextChild(CPedEntity* ped)
{
    const int32_t finished = child ? child->GetTypeId() : -1;
    switch (finished) {
    case kNoOpType:
        return nullptr;
    case kBackToRouteType:
        return BuildChild(ped, NextStepType());
    case kNamedAnimType:
        return Advance(ped);
    case kGoToType:
    case kGoAndStandType:
        // The anim belongs to the point just reached, so index moves on after the anim and not
        // before it. At index 1 with an anim the order is walk, anim, then the leg to index 2.
        if (index >= 0 && index < PointCount() && route->HasAnim(index))
            return BuildChild(ped, kNamedAnimType);
        return Advance(ped);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexPointRouteWithAnims::SuperviseChild(CPedEntity* ped)
{
    if (flags & (ANIM_ROUTE_RESTART | ANIM_ROUTE_RETURN)) {
        // MakeFirstChild chooses the index anew when there are points. lapCount and the order of
        // the points are kept, so a mode 1 route interrupted on its way back remains on its last
        // lap.
        index = 0;
        return MakeFirstChild(ped);
    }
    return child;
}

bool CTaskComplexPointRouteWithAnims::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // Emptying the route makes the request stick even if the child refuses: when that child
    // finishes, NextStepType finds no points and ends the task.
    if (urgency == ABORT_URGENCY_ASK && route)
        route->count = 0;
    abortPosition = ped->GetPosition();
    const bool agreed = CTaskComplex::RequestAbort(ped, urgency, event);
    // The flag follows the child's answer, and a refusal also clears one left from earlier. Once
    // set, it makes the next SuperviseChild call replace the child with the way back.
    flags = static_cast<uint8_t>(agreed ? flags | ANIM_ROUTE_RETURN : flags & ~ANIM_ROUTE_RETURN);
    return agreed;
}

// ---- Going through an entry-exit door (932) ----

CTaskComplexGoThroughEntryExit::CTaskComplexGoThroughEntryExit(CWorldEntity* doorEntity) : flags(DOOR_MODE)
{
    // Tracking registers the address of this member, so the destructor must give back the same
    // address.
    door = doorEntity ? doorEntity->TrackPointer(&door) : nullptr;
}

// Without DOOR_MODE the ped goes straight to the second point; the first one is merely kept for
// Duplicate.
CTaskComplexGoThroughEntryExit::CTaskComplexGoThroughEntryExit(const CVec3& first, const CVec3& second)
    : firstPoint(first), secondPoint(second), flags(0)
{
}

CTaskComplexGoThroughEntryExit::~CTaskComplexGoThroughEntryExit()
{
    if (door)
        door->UntrackPointer(&door);
}

CTask* CTaskComplexGoThroughEntryExit::Duplicate() const
{
    if (flags & DOOR_MODE)
        return new CTaskComplexGoThroughEntryExit(door);
    return new CTaskComplexGoThroughEntryExit(firstPoint, secondPoint);
}

bool CTaskComplexGoThroughEntryExit::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // Lesser requests are refused, so they cannot stop the ped halfway through the door.
    // SuperviseChild gives up by aborting the child directly and does not pass through here.
    if (urgency != ABORT_URGENCY_IMMEDIATE)
        return false;
    return CTaskComplex::RequestAbort(ped, urgency, event);
}

void CTaskComplexGoThroughEntryExit::HoldPlayerControls(CPedEntity* ped)
{
    if (!ped->IsPlayerType())
        return;
    // For a player ped the ped type doubles as the number of the pad.
    CControlPad* pad = CControlPad::ForPlayer(ped->pedType);
    pad->disableFlags = static_cast<uint16_t>(pad->disableFlags | kPadDoorBit);
}

CTask* CTaskComplexGoThroughEntryExit::MakeFirstChild(CPedEntity* ped)
{
    HoldPlayerControls(ped);
    CGlobalEventQueue::Instance()->Post(CEventKind67(ped), 0);
    // Started once for the whole passage: the 1000 ms cover both legs together.
    giveUpTimer.Start(kGiveUpMs);
    if (!(flags & DOOR_MODE)) {
        // Marks this single walk as the last leg, so MakeNextChild ends the task after it.
        flags |= SECOND_LEG;
        return new CTaskSimpleReachPoint(4, secondPoint, 0.5f);
    }
    if (!door)
        return nullptr;
    const CPlacementMatrix& m = door->GetFullMatrix();
    const CVec3 p = door->GetPosition();
    const CVec3 centre = p + m.right * 0.75f;
    // A positive dot product means the door's forward axis points away from the ped. With the door
    // at the origin, right along x, forward along y and the ped at (0, -3, 0), the product is 3:
    // the ped lines up at (0.75, -0.5, 0) and walks on to (0.75, 2, 0). From the other side both y
    // values change sign.
    if (CVec3::Dot(m.forward, p - ped->GetPosition()) > 0.0f) {
        firstPoint = centre - m.forward * 0.5f;
        secondPoint = centre + m.forward * 2.0f;
    } else {
        firstPoint = centre + m.forward * 0.5f;
        secondPoint = centre - m.forward * 2.0f;
    }
    if (door->IsPhysical()) {
        auto* physical = static_cast<CPhysicalEntity*>(door);
        if (physical->HasPhys(PHYS_COLLIDES_AS_FIXED))
            physical->m_physicalFlags &= ~(PHYS_COLLIDES_AS_FIXED | PHYS_FIXED);
    }
    if (SgClump* clump = ped->GetClump(); clump && AnimClumpGetAssociation(clump, 2))
        AnimClumpBlendAnimation(clump, 0, 0, 1000.0f);
    return new CTaskSimpleReachPoint(4, firstPoint, 0.35f);
}

CTask* CTaskComplexGoThroughEntryExit::MakeNextChild(CPedEntity* ped)
{
    if (!child || child->GetTypeId() != kGoToType)
        return nullptr;
    if (flags & SECOND_LEG) {
        HoldPlayerControls(ped);
        return nullptr;
    }
    // The door anim runs in secondary slot 4 beside the walk. A task already in that slot is left
    // alone and the anim is skipped.
    if (ped->mind && !ped->mind->taskManager.GetSecondary(4))
        ped->mind->taskManager.AssignSecondary(new CTaskSimplePlayAnim(0, 153, false, 8.0f), 4);
    flags |= SECOND_LEG;
    return new CTaskSimpleReachPoint(4, secondPoint, 0.2f);
}

CTask* CTaskComplexGoThroughEntryExit::SuperviseChild(CPedEntity* ped)
{
    const bool inTime = !giveUpTimer.IsDone();
    const bool doorThere = !(flags & DOOR_MODE) || door;
    if (inTime && doorThere)
        return child;
    // A child that refuses to stop keeps running, and the request is repeated on the next call.
    if (child && !child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return child;
    HoldPlayerControls(ped);
    return nullptr;
}

// ---- Investigating a disturbance (935) ----

CTaskComplexInvDisturb::CTaskComplexInvDisturb(const CVec3& place, CWorldEntity* source) : point(place)
{
    entity = source ? source->TrackPointer(&entity) : nullptr;
}

CTaskComplexInvDisturb::~CTaskComplexInvDisturb()
{
    if (entity)
        entity->UntrackPointer(&entity);
}

CTask* CTaskComplexInvDisturb::MakeFirstChild(CPedEntity* ped)
{
    const int32_t eventType = ped->mind ? ped->mind->responder.CurrentEventType() : -1;
    if (eventType == 62)
        ped->Speak(GameRandomUnit() < 0.2f ? 204 : 202);
    else if (eventType == 63)
        ped->Speak(GameRandomUnit() < 0.2f ? 204 : 203);

    CVec3 u = point - ped->GetPosition();
    const float length = std::sqrt(u.LengthSquared());
    // A ped standing exactly on the place keeps the zero vector, which avoids a division by zero
    // and leads to the look below.
    if (length > 0.0f)
        u = u * (1.0f / length);
    // 0.707 is about the cosine of 45 degrees: a place further off the ped's forward axis gets a
    // look, a nearer one makes it crouch.
    if (CVec3::Dot(u, ped->GetFullMatrix().forward) < 0.707f) {
        const SgV3d at{point.x, point.y, point.z};
        CPedIkRequests::RequestLookAt("TaskInvDisturb", ped, nullptr, 5000, -1, &at, 0, 500, 3, 0.25f, false);
    } else if (ped->mind) {
        ped->mind->StartCrouching(5000);
    }
    if (entity)
        return new CTaskComplexFaceTarget(entity, 3.0f, 0.2f);
    return new CTaskComplexFaceTarget(point, 3.0f, 0.2f);
}

// The chain is turn (920), walk (903 or 907), look around (400), head scratch, end.
CTask* CTaskComplexInvDisturb::BuildChild(CPedEntity* ped)
{
    switch (child ? child->GetTypeId() : -1) {
    case 920:
        if (entity)
            return new CTaskComplexSeekEntityFixed(CSeekTargetPointFixed(point), entity, 50000, 1000, 0.5f, 2.0f,
                                                   0.0f, 2.0f, 6, 0);
        return new CTaskComplexReachPointAndWait(4, point, false, false, 0.5f, 2.0f);
    case 903:
    case 907:
        return new CTaskSimplePlayAnim(ped->animGroup, 4, false, 4.0f);
    case 400:
        ped->Speak(206);
        // The type id 421 ends the chain. With the plain id 400 this anim would match its own case
        // when it finished and be started again without end.
        return new CTaskSimplePlayAnim(0, 135, 421, "ScratchHead", false, 4.0f);
    default:
        return nullptr;
    }
}
