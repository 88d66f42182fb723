/*
 * Walks a ped to an entity that may be moving, by running one child task after another.
 * MakeFirstChild picks the opening child from the ped's situation, MakeNextChild picks a successor
 * from the type id of the child that ended, and SuperviseChild can swap a child that is still
 * running. Destinations come from ComputeTarget, which asks the subclass for its seek point, so
 * the logic here is the same for all sub-types. Two timers pace the work: one spaces out the
 * retargeting, the other limits the whole attempt. SuperviseChild replaces a running child only
 * after that child has agreed to an abort.
 */
#include "Code/tasks/SeekEntityTasks.h"

#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PlacementQueries.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/ai/PedSquad.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// These ids both select what BuildChild makes and are compared with the child's GetTypeId(). They
// must equal the ids the child classes report, or MakeNextChild drops to its default case and ends
// the task.
constexpr int32_t kHoldStill = 203;
constexpr int32_t kTiredIdle = 219;
constexpr int32_t kArrivalList = 244;
constexpr int32_t kGetOut = 704;
constexpr int32_t kDriveAway = 719;
constexpr int32_t kReachAndWait = 903;
constexpr int32_t kReachOrWarp = 906;
constexpr int32_t kFaceTarget = 920;

constexpr int32_t kMountHoldMs = 2000;
constexpr int32_t kTiredMs = 1000;
constexpr int32_t kArrivalHoldMs = 100;
constexpr float kBlend = 8.0f;
constexpr float kFaceRate = 0.5f;
constexpr float kFaceTolerance = 0.2f;
constexpr int32_t kBoatKind = 5;
constexpr float kMountStep = 0.25f;
constexpr float kMountArc = 0.2f;
constexpr int32_t kSpeechFollowing = 91;

// Factory values of a rebuilt member.
constexpr int32_t kSavedGiveUpMs = 50000;
constexpr int32_t kSavedReplanMs = 1000;
constexpr float kSavedArrival = 1.0f;
constexpr float kSavedSlowDown = 2.0f;
// Zero turns the distance test off, so a reloaded task travels with the go-to-or-warp child.
constexpr float kSavedApproach = 0.0f;
constexpr float kSavedWarp = 2.0f;
constexpr int32_t kSavedMoveMode = 6;
constexpr uint8_t kSavedFlags = CTaskComplexSeekEntity::SEEK_TIRED_ON_GIVE_UP | CTaskComplexSeekEntity::SEEK_FACE_ON_ARRIVAL;

// Height is left out, so a ped directly above or below the target counts as being there. The
// result is squared: compare it with a squared radius.
float HorizontalDistanceSq(const CPedEntity* ped, const CVec3& target)
{
    const CVec3& p = ped->GetPosition();
    const float dx = p.x - target.x;
    const float dy = p.y - target.y;
    return dx * dx + dy * dy;
}

bool InVehicle(const CPedEntity* ped) { return ped->HasPedFlag(PED_FLAG_IN_VEHICLE) && ped->vehicle; }

// The vehicle both peds stand on or touch, or null.
CVehicleEntity* SharedVehicle(const CPedEntity* ped, const CPedEntity* other)
{
    // The other ped's ground entity is tried before its contact entity. The null test comes first
    // so that two peds touching nothing do not match on null.
    for (CWorldEntity* candidate : {other->groundEntity, other->contactEntity}) {
        if (candidate && candidate->GetType() == ENTITY_TYPE_VEHICLE &&
            (candidate == ped->groundEntity || candidate == ped->contactEntity))
            return static_cast<CVehicleEntity*>(candidate);
    }
    return nullptr;
}

// The empty braces value-initialise the seek point, since the save record carries no angle,
// offset, side or fixed point.
template <class T>
CTaskComplexSeekEntity* MakeSaved(CWorldEntity* target)
{
    return new T({}, target, kSavedGiveUpMs, kSavedReplanMs, kSavedArrival, kSavedSlowDown, kSavedApproach, kSavedWarp,
                 kSavedMoveMode, kSavedFlags);
}

bool InPlayersSquad(const CPedEntity* ped)
{
    // The index is checked against 0..7 before it is used on the squad table; a player without a
    // valid squad index simply gives false.
    const int32_t index = CPlayerRecord::Get(-1).playerData.squadIndex;
    return index >= 0 && index < 8 && CPedSquad::squadTable[index].Contains(ped);
}

} // namespace

CTaskComplexSeekEntity::CTaskComplexSeekEntity(CWorldEntity* target, int32_t giveUpMs, int32_t replanMs, float arrival,
                                               float slowDown, float approach, float warp, int32_t mode,
                                               uint8_t flagBits)
    : giveUpTime(giveUpMs), replanInterval(replanMs), arrivalRadius(arrival), slowDownDistance(slowDown),
      approachDistance(approach), warpValue(warp), moveMode(mode), flags(flagBits)
{
    // Registers the address of this member, so entity can turn null while the task lives, and the
    // methods below test it again on each use. A memberwise copy would hold an unregistered
    // pointer, which is why Duplicate goes through the constructor.
    if (target)
        entity = target->TrackPointer(&entity);
}

CTaskComplexSeekEntity::~CTaskComplexSeekEntity()
{
    if (entity)
        entity->UntrackPointer(&entity);
}

bool CTaskComplexSeekEntity::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_ASK) {
        // The next supervision of a go-to child gives up.
        giveUpTime = -1;
        // giveUpTime is cleared as well because MakeFirstChild would otherwise restart this timer
        // with the full period and lose the request.
        giveUpTimer.Start(-1);
    }
    const bool agreed = CTaskComplex::RequestAbort(ped, urgency, event);
    // Drops what is left of the replan interval, so that no old wait delays the next retargeting.
    if (agreed)
        replanTimer.Start(0);
    return agreed;
}

void CTaskComplexSeekEntity::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    // The payload follows only when the type matches. ReadSave must read the same fields in the
    // same order and with the same entity kinds.
    if (!CTaskSaveRecord::MatchesType(*this, 907))
        return;
    CTaskSaveRecord::WriteI32(SubType());
    CTaskSaveRecord::WriteEntityRef(entity, CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT);
}

CTaskComplexSeekEntity* CTaskComplexSeekEntity::CreateOfSubType(int32_t subType, CWorldEntity* target)
{
    // The numbers must agree with the kSubType arguments of the class aliases, because SubType()
    // is what WriteSave stores. Renumbering them would make existing records load as another
    // member.
    switch (subType) {
    case 0: return MakeSaved<CTaskComplexSeekEntityAny>(target);
    case 1: return MakeSaved<CTaskComplexSeekEntityPosition>(target);
    case 2: return MakeSaved<CTaskComplexSeekEntityRadial>(target);
    case 3: return MakeSaved<CTaskComplexSeekEntityOffset>(target);
    case 4: return MakeSaved<CTaskComplexSeekEntityBoxNearest>(target);
    case 5: return MakeSaved<CTaskComplexSeekEntityBoxSide>(target);
    case 6: return MakeSaved<CTaskComplexSeekEntityClear>(target);
    case 7: return MakeSaved<CTaskComplexSeekEntityFixed>(target);
    default: return nullptr;
    }
}

CTask* CTaskComplexSeekEntity::ReadSave()
{
    const int32_t subType = CTaskSaveRecord::ReadI32();
    CWorldEntity* target = CTaskSaveRecord::ReadEntityRef(CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT);
    if (CTaskSaveRecord::ReadFailed())
        return nullptr;
    return CreateOfSubType(subType, target);
}

CVec3 CTaskComplexSeekEntity::ComputeTarget(const CPedEntity* ped) const
{
    // Without an entity the answer is the ped's own position, which makes the distance to the
    // target zero.
    CVec3 out = ped->GetPosition();
    if (entity)
        TargetPoint().ComputePoint(ped, entity, out);
    return out;
}

bool CTaskComplexSeekEntity::IsMounted(const CPedEntity* ped) const { return ped->attachedTo != nullptr; }

// Makes a child from the current parameters and flags. The ped's vehicle is read for the two car
// children, so the caller picks those only where one is expected; an unlisted id gives null.
CTask* CTaskComplexSeekEntity::BuildChild(int32_t type, CPedEntity* ped)
{
    switch (type) {
    case kHoldStill:
        return new CTaskSimpleHoldStill(kMountHoldMs, 0, 0, kBlend);
    case kTiredIdle:
        return new CTaskSimpleTiredIdle(kTiredMs);
    case kArrivalList: {
        auto* list = new CTaskComplexTaskList;
        if (!list)
            return nullptr;
        if (flags & SEEK_FACE_ON_ARRIVAL)
            list->AddStep(new CTaskComplexFaceTarget(entity, kFaceRate, kFaceTolerance));
        list->AddStep(new CTaskSimpleHoldStill(kArrivalHoldMs, 0, 0, kBlend));
        return list;
    }
    case kGetOut:
        return new CTaskComplexGetOutOfCar(ped->vehicle, 0, 0, true, false);
    case kDriveAway:
        return new CTaskSimpleCar719(ped->vehicle, 2000);
    case kReachAndWait: {
        auto* walk = new CTaskComplexReachPointAndWait(moveMode, ComputeTarget(ped), 0, 0, arrivalRadius,
                                                       slowDownDistance);
        // Replaces bit 3 alone and keeps the child's other bits: child flags 0x14 with our bit set
        // become 0x1C.
        if (walk)
            walk->flags = static_cast<uint8_t>((walk->flags & ~SEEK_WAIT_FLAG3) | (flags & SEEK_WAIT_FLAG3));
        return walk;
    }
    case kReachOrWarp:
        return new CTaskComplexReachPointOrWarp(moveMode, ComputeTarget(ped), 0, -1, 1, arrivalRadius,
                                                slowDownDistance, warpValue);
    case kFaceTarget:
        return new CTaskComplexFaceTarget(entity, kFaceRate, kFaceTolerance);
    default:
        return nullptr;
    }
}

// Also called again by MakeNextChild after a mount or after getting out of a car, so both periods
// start over then. The order of the tests matters: a missing entity is handled before anything is
// measured, and a seated ped gets out before distances count.
CTask* CTaskComplexSeekEntity::MakeFirstChild(CPedEntity* ped)
{
    replanTimer.Start(replanInterval);
    if (giveUpTime != -1)
        giveUpTimer.Start(giveUpTime);
    if (!entity)
        return BuildChild(kTiredIdle, ped);
    if (InVehicle(ped))
        return BuildChild(kGetOut, ped);
    const float d2 = HorizontalDistanceSq(ped, ComputeTarget(ped));
    // Strictly inside the radius here, while MakeNextChild also accepts a distance equal to it.
    if (d2 < arrivalRadius * arrivalRadius) {
        flags |= SEEK_ARRIVED;
        ped->RequestMoveState(1);
        return BuildChild(kArrivalList, ped);
    }
    // With an approach distance of 10, a ped 12 away gets the go-to-or-warp child and one 8 away
    // the walk-and-wait child.
    if (approachDistance == 0.0f || d2 > approachDistance * approachDistance)
        return BuildChild(kReachOrWarp, ped);
    return BuildChild(kReachAndWait, ped);
}

CTask* CTaskComplexSeekEntity::MakeNextChild(CPedEntity* ped)
{
    if (!entity)
        return nullptr;
    // The arrival list and the face-target child have no case below, so the task ends once either
    // has finished.
    const int32_t finished = child ? child->GetTypeId() : -1;
    switch (finished) {
    case kHoldStill:
        // A mounted ped gets one 2000 ms hold after another; the first hold to end after the
        // dismount leads to a fresh plan.
        if (IsMounted(ped))
            return BuildChild(kHoldStill, ped);
        return MakeFirstChild(ped);
    case kDriveAway:
        return MakeFirstChild(ped);
    case kTiredIdle: {
        // Blends the idle back in before the task ends.
        CTaskSimpleHoldStill hold(0, 1, 0, kBlend);
        // Performed once from the stack; it never becomes a child.
        hold.Perform(ped);
        return nullptr;
    }
    case kGetOut:
        // Still being in the vehicle means the exit did not work, and the task ends instead of
        // trying again.
        if (ped->HasPedFlag(PED_FLAG_IN_VEHICLE))
            return nullptr;
        return BuildChild(kDriveAway, ped);
    case kReachAndWait:
    case kReachOrWarp: {
        // The entity may have moved during the walk, so arrival is judged against a newly computed
        // point and the ped sets off again if that is out of reach.
        const float d2 = HorizontalDistanceSq(ped, ComputeTarget(ped));
        if (d2 > arrivalRadius * arrivalRadius) {
            if (approachDistance == 0.0f || d2 > approachDistance * approachDistance)
                return BuildChild(kReachOrWarp, ped);
            return BuildChild(kReachAndWait, ped);
        }
        flags |= SEEK_ARRIVED;
        return (flags & SEEK_FACE_ON_ARRIVAL) ? BuildChild(kFaceTarget, ped) : nullptr;
    }
    default:
        return nullptr;
    }
}

// Attaches the ped to a boat it shares with a squad mate it is seeking, and detaches it when that
// no longer holds. The answer is changed only when a mount took place, which SuperviseChild uses
// to decide whether Follow runs.
void CTaskComplexSeekEntity::BoatRide(CPedEntity* ped, CTask*& answer)
{
    CPedEntity* other = AsPed(entity);
    if (!other || !ArePedsInSameSquad(ped, other))
        return;
    CVehicleEntity* boat = SharedVehicle(ped, other);
    if (boat && boat->vehicleKind == kBoatKind && !other->HasPhys(PHYS_IN_WATER)) {
        // An existing mount or hold is left alone, and a child that refuses the abort postpones
        // the mount to a later supervision.
        if (IsMounted(ped) || !child || child->GetTypeId() == kHoldStill ||
            !child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return;
        const CVec3& from = ped->GetPosition();
        const CVec3& to = boat->GetPosition();
        CVec3 u = to - from;
        const float length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
        // The fallback axis avoids a division by zero when the ped is exactly at the boat's
        // origin.
        u = length > 0.0f ? CVec3(u.x / length, u.y / length, u.z / length) : CVec3(1.0f, 0.0f, 0.0f);
        CVec3 point(from.x + kMountStep * u.x, from.y + kMountStep * u.y, from.z + kMountStep * u.z);
        CVec3 snapped = point;
        if (SnapPointToGround(snapped))
            point = snapped;
        const CPlacementMatrix& m = boat->GetFullMatrix();
        // Turns the world point into the boat's own axes, so the attachment follows the boat as it
        // moves and turns.
        const CVec3 offset = MultiplyDirectionTransposed(point - m.position, m);
        // The side of the boat the mount point lies on: 0 front, 1 left, 2 back, 3 right.
        int32_t direction;
        // The larger component decides, and a tie goes to front or back: (-1.0, 0.4) gives 1,
        // (1.5, -2.0) gives 2.
        if (std::fabs(offset.y) >= std::fabs(offset.x))
            direction = offset.y >= 0.0f ? 0 : 2;
        else
            direction = offset.x < 0.0f ? 1 : 3;
        ped->MountOnEntity(boat, static_cast<int16_t>(direction), ped->CurrentWeaponType(), offset.x, offset.y,
                           offset.z, kMountArc);
        answer = BuildChild(kHoldStill, ped);
        return;
    }
    if (IsMounted(ped))
        ped->DismountFromEntity();
}

// Acts on the two travelling children only; others run to their own end. A refused abort keeps the
// current child, and the give-up or lost-entity test is repeated at the next supervision.
CTask* CTaskComplexSeekEntity::Follow(CPedEntity* ped, CTask* current)
{
    const int32_t type = child ? child->GetTypeId() : -1;
    if (type != kReachOrWarp && type != kReachAndWait)
        return current;
    if (!entity)
        return child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr) ? nullptr : current;
    if (giveUpTimer.IsDone()) {
        if (!child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return current;
        return (flags & SEEK_TIRED_ON_GIVE_UP) ? BuildChild(kTiredIdle, ped) : nullptr;
    }
    if (!replanTimer.IsDone())
        return current;
    replanTimer.Start(replanInterval);
    const CVec3 target = ComputeTarget(ped);
    const float d2 = HorizontalDistanceSq(ped, target);
    if (type == kReachOrWarp) {
        // The one-unit margins keep the ped from flipping between children at the boundary. With
        // an approach distance of 10 the change to walk-and-wait comes below 9 and the change back
        // above 11, so at 10.5 either child stays.
        const float near = approachDistance - 1.0f;
        if (approachDistance != 0.0f && d2 < near * near && child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return BuildChild(kReachAndWait, ped);
        static_cast<CTaskComplexReachPointOrWarp*>(child)->SetTarget(ped, target, 0, arrivalRadius, slowDownDistance,
                                                                      warpValue);
        return current;
    }
    auto* walk = static_cast<CTaskComplexReachPointAndWait*>(child);
    // Leaves the child untouched for this round; the replan timer has already restarted, so the
    // next try is a full interval away.
    if (walk->flags & 0x10)
        return current;
    const float far = approachDistance + 1.0f;
    if (approachDistance == 0.0f || d2 <= far * far) {
        walk->target = target;
        walk->radius = arrivalRadius;
        walk->slowDownDistance = slowDownDistance;
        walk->flags |= 0x04;
        return current;
    }
    return child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr) ? BuildChild(kReachOrWarp, ped) : current;
}

CTask* CTaskComplexSeekEntity::SuperviseChild(CPedEntity* ped)
{
    CTask* answer = child;
    BoatRide(ped, answer);
    // Follow must not run after a mount, since the old child has been aborted and the answer
    // already holds its replacement.
    if (answer == child)
        answer = Follow(ped, answer);

    // The mask lets the line through on one frame in 16384, and m_random shifts that frame per
    // ped: with 100 it falls on frame 16284, so followers do not all speak together.
    CPedEntity* other = AsPed(entity);
    if (other && other->IsPlayerType() && InPlayersSquad(ped) && ped->requestedMoveState >= 5 &&
        ped->requestedMoveState <= 7 && ((CFrameClock::frameCounter + ped->m_random) & 0x3FFF) == 0)
        ped->Speak(kSpeechFollowing);
    return answer;
}
