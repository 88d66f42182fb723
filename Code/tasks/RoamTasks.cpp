#include "Code/tasks/RoamTasks.h"

#include <cmath>
#include <cstdlib>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/WorldEntity.h"
#include "Code/ai/PedMind.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/CrossingTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskLists.h"

namespace {

constexpr int32_t kGoToType = 900;
constexpr int32_t kWaitForLightsType = 225;
constexpr int32_t kLookBeforeCrossingType = 227;
constexpr int32_t kScratchHeadType = 421;
constexpr int32_t kLeaveVehicleType = 704;
constexpr int32_t kTimedDriveType = 719;
constexpr int32_t kTaskListType = 244;
constexpr int32_t kFootpathKind = 1;
constexpr int32_t kCrossingWaitMs = 2000;
constexpr int32_t kTimedDriveMs = 2000;
constexpr int32_t kDeadEndHoldMs = 500;
constexpr int32_t kRoadCrossAnim = 4;
constexpr float kHoldBlend = 8.0f;
constexpr float kAnimBlend = 4.0f;
constexpr float kGoToHeight = 1.0f;
constexpr float kCrowdReach = 3.0f;
constexpr float kCrowdMargin = 1.0f;
constexpr float kMissingNodeDistanceSq = 999999.0f;
constexpr int32_t kStuckLimit = 30;
constexpr int32_t kWalkSpeech = 45;
constexpr float kWalkSpeechChance = 0.1f;

bool SittingInVehicle(const CPedEntity* ped) { return ped->IsInVehicle() && ped->vehicle; }

uint8_t PedSeed(const CPedEntity* ped) { return static_cast<uint8_t>(ped->m_random & 0xFF); }

// The nearest entry of a scanner (entries are nearest first and may be none).
CWorldEntity* ClosestScanned(const CNearbyEntityScan& scan)
{
    for (CWorldEntity* e : scan.entities)
        if (e)
            return e;
    return nullptr;
}

bool StandsNear(const CWorldEntity* entity, const CVec3& point)
{
    if (!entity)
        return false;
    const CCollisionShape* shape = entity->GetCollisionShape();
    const float reach = (shape ? shape->sphere.radius : 0.0f) + kCrowdMargin;
    const CVec3& p = entity->GetPosition();
    const float dx = p.x - point.x, dy = p.y - point.y;
    return dx * dx + dy * dy < reach * reach;
}

// Sector difference round the compass: 0 (same) to 4 (opposite).
int32_t SectorDistance(int32_t a, int32_t b)
{
    const int32_t d = std::abs((a & 7) - (b & 7));
    return d > 4 ? 8 - d : d;
}

} // namespace

// ---- Construction ----

CTaskComplexRoam::CTaskComplexRoam(int32_t mode, uint8_t compassDirection, bool habits, float radius)
    : moveMode(mode), direction(compassDirection), nodeRadius(radius), flags(habits ? ROAM_HABITS : 0)
{
}

CTaskComplexRoam* CTaskComplexRoam::CreateForPed(const CPedEntity* ped)
{
    const uint8_t heading = static_cast<uint8_t>(GameRandomBelow(8));
    switch (ped ? ped->pedType : -1) {
    case 6:
        return new CTaskComplexRoamCop(4, heading, true, kNodeRadius);
    case 18:
        return new CTaskComplexRoamMedic(4, heading, true, kNodeRadius);
    case 20:
        return new CTaskComplexRoamCriminal(4, heading, true, kNodeRadius);
    case 22:
        return new CTaskComplexRoamProstitute(4, heading, true, kNodeRadius);
    default:
        return new CTaskComplexRoamNormal(4, heading, true, kNodeRadius);
    }
}

CTask* CTaskComplexRoamNormal::Duplicate() const
{
    return new CTaskComplexRoamNormal(moveMode, direction, HasHabits(), kNodeRadius);
}

CTaskComplexRoamCop::~CTaskComplexRoamCop() { delete heldTask; }

CTask* CTaskComplexRoamCop::Duplicate() const { return new CTaskComplexRoamCop(moveMode, direction, true, kNodeRadius); }

CTask* CTaskComplexRoamMedic::Duplicate() const
{
    return new CTaskComplexRoamMedic(moveMode, direction, HasHabits(), kNodeRadius);
}

CTask* CTaskComplexRoamCriminal::Duplicate() const
{
    return new CTaskComplexRoamCriminal(moveMode, direction, HasHabits(), kNodeRadius);
}

CTaskComplexRoamTimed::CTaskComplexRoamTimed(int32_t mode, uint8_t compassDirection, int32_t durationMs, bool habits,
                                             float radius)
    : CTaskComplexRoam(mode, compassDirection, habits, radius), duration(durationMs)
{
    timer.Start(durationMs);
}

CTask* CTaskComplexRoamTimed::Duplicate() const
{
    return new CTaskComplexRoamTimed(moveMode, direction, duration, HasHabits(), kNodeRadius);
}

bool CTaskComplexRoamTimed::IsTimeUp() { return timer.IsDone(); }

CTask* CTaskComplexRoamFlee::Duplicate() const { return new CTaskComplexRoamFlee(moveMode, direction, kNodeRadius); }

CTask* CTaskComplexRoamProstitute::Duplicate() const
{
    return new CTaskComplexRoamProstitute(moveMode, direction, HasHabits(), kNodeRadius);
}

// INTERIM: the normal ped's scans for groups, chat partners and attractive vehicles; nothing is looked for yet.
void CTaskComplexRoamNormal::ScanSurroundings(CPedEntity* ped) { (void)ped; }

// INTERIM: the cop's player checks and criminal scan; nothing is looked for yet.
void CTaskComplexRoamCop::ScanSurroundings(CPedEntity* ped) { (void)ped; }

// INTERIM: the criminal's look for a vehicle to take; nothing is looked for yet.
void CTaskComplexRoamCriminal::ScanSurroundings(CPedEntity* ped) { (void)ped; }

// INTERIM: the prostitute's scans and look for clients; nothing is looked for yet.
void CTaskComplexRoamProstitute::ScanSurroundings(CPedEntity* ped) { (void)ped; }

// ---- Outside changes ----

void CTaskComplexRoam::SetDirection(uint8_t compassDirection)
{
    if (compassDirection == direction)
        return;
    direction = compassDirection;
    flags |= ROAM_DIRECTION_CHANGED;
}

void CTaskComplexRoam::CopyTarget(const CTaskComplexRoam& other)
{
    if (other.previousNode == previousNode && other.nextNode == nextNode)
        return;
    previousNode = other.previousNode;
    nextNode = other.nextNode;
    direction = other.direction;
    flags |= ROAM_PATH_COPIED;
}

float CTaskComplexRoam::RouteDistanceSquared(const CWorldEntity* entity) const
{
    const CVec3& p = entity->GetPosition();
    float best = kMissingNodeDistanceSq;
    for (const CNodeAddress node : {previousNode, nextNode}) {
        const CRoadNode* n = CRoadNetwork::NodeAt(node);
        if (!n)
            continue;
        const CVec3 d = n->Position() - p;
        const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        if (d2 < best)
            best = d2;
    }
    return best;
}

// ---- Stepping along the footpaths ----

CVec3 CTaskComplexRoam::GoToPoint(const CPedEntity* ped, CNodeAddress node)
{
    CVec3 p = CRoadNetwork::PedPositionOnNode(node, PedSeed(ped));
    p.z += kGoToHeight;
    return p;
}

void CTaskComplexRoam::StepToNextNode(CPedEntity* ped, int32_t heading, CNodeAddress* previous, CNodeAddress* next,
                                      uint8_t* sectorOut)
{
    *previous = *next;
    *next = CNodeAddress{};
    int32_t sector = 0;
    const CVec3& p = ped->GetPosition();
    CRoadNetwork::ChooseNextNodeByDirection(kFootpathKind, previous, next, heading, &sector, p.x, p.y, p.z);
    *sectorOut = static_cast<uint8_t>(sector & 7);
}

void CTaskComplexRoam::MaybeTurnAtJunction(CPedEntity* ped)
{
    const CRoadNode* junction = CRoadNetwork::NodeAt(nextNode);
    if (!junction || junction->LinkCount() < 3)
        return;
    const int32_t frame = static_cast<int32_t>(CFrameClock::frameCounter);
    if (frame == lastTurnFrame || !HasHabits())
        return;
    lastTurnFrame = frame;
    const int32_t r = static_cast<int32_t>((static_cast<uint32_t>(frame) * 3u + ped->m_random) % 100u);
    int32_t turn;
    if (r >= 91)
        turn = 6;   // 90 degrees left
    else if (r >= 81)
        turn = 2;   // 90 degrees right
    else
        return;
    const uint8_t turned = static_cast<uint8_t>((direction + turn) & 7);
    CNodeAddress previousCopy = previousNode;
    CNodeAddress nextCopy = nextNode;
    uint8_t sector = 0;
    StepToNextNode(ped, turned, &previousCopy, &nextCopy, &sector);
    // Measured round the compass, so that a turn is judged alike from every direction; only a way that leads back
    // against the old direction is refused.
    if (SectorDistance(sector, direction) < 4)
        direction = turned;
}

// ---- Crowded nodes ----

bool CTaskComplexRoam::IsNodeCrowded(CPedEntity* ped, CNodeAddress node) const
{
    if (!ped->mind)
        return false;
    const CVec3 point = CRoadNetwork::PedPositionOnNode(node, PedSeed(ped));
    const CVec3& p = ped->GetPosition();
    const float dx = p.x - point.x, dy = p.y - point.y;
    if (dx * dx + dy * dy >= kCrowdReach * kCrowdReach)
        return false;
    return StandsNear(ClosestScanned(ped->mind->pedScanner), point) ||
           StandsNear(ClosestScanned(ped->mind->vehicleScanner), point);
}

void CTaskComplexRoam::CheckCrowdedNode(CPedEntity* ped)
{
    if (!child || child->GetTypeId() != kGoToType || nextNode.IsNone())
        return;
    if (!IsNodeCrowded(ped, nextNode))
        return;
    child->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
    CNodeAddress previousCopy = previousNode;
    CNodeAddress nextCopy = nextNode;
    uint8_t sector = 0;
    StepToNextNode(ped, direction, &previousCopy, &nextCopy, &sector);
    if (nextCopy == previousNode || IsNodeCrowded(ped, nextCopy))
        flags |= ROAM_CROWDED_AHEAD;
}

// ---- Children ----

CTask* CTaskComplexRoam::BuildChild(CPedEntity* ped, int32_t type)
{
    switch (type) {
    case kGoToType:
        return new CTaskSimpleReachPoint(moveMode, GoToPoint(ped, nextNode), nodeRadius);
    case kWaitForLightsType:
    case kLookBeforeCrossingType: {
        const CVec3 point = CRoadNetwork::PedPositionOnNode(nextNode, PedSeed(ped));
        const CVec3& p = ped->GetPosition();
        const float heading = WrapAngleRadians(std::atan2(-(point.x - p.x), point.y - p.y));
        if (type == kWaitForLightsType)
            return new CTaskComplexFaceAndWaitForLights(kCrossingWaitMs, heading);
        return new CTaskComplexLookBeforeCrossing(kCrossingWaitMs, heading);
    }
    case kScratchHeadType:
        return new CTaskSimpleScratchHead;
    case kLeaveVehicleType:
        return new CTaskComplexGetOutOfCar(ped->vehicle, 0, 0, true, false);
    case kTimedDriveType:
        return new CTaskSimpleCar719(ped->vehicle, kTimedDriveMs);
    case kTaskListType: {
        // The dead end: pause, look along the road, scratch the head and walk back.
        auto* list = new CTaskComplexTaskList;
        if (!list)
            return nullptr;
        list->AddStep(new CTaskSimpleHoldStill(kDeadEndHoldMs, 0, 0, kHoldBlend));
        list->AddStep(new CTaskSimplePlayAnim(ped->animGroup, kRoadCrossAnim, false, kAnimBlend));
        list->AddStep(new CTaskSimpleScratchHead);
        list->AddStep(BuildChild(ped, kGoToType));
        return list;
    }
    default:
        return nullptr;
    }
}

CTask* CTaskComplexRoam::MakeFirstChild(CPedEntity* ped)
{
    if (SittingInVehicle(ped))
        return BuildChild(ped, kLeaveVehicleType);
    MaybeTurnAtJunction(ped);
    StepToNextNode(ped, direction, &previousNode, &nextNode, &direction);
    // Without a node there is nowhere to walk to: the ped scratches its head and tries again.
    if (nextNode.IsNone())
        return BuildChild(ped, kScratchHeadType);
    return BuildChild(ped, kGoToType);
}

CTask* CTaskComplexRoam::MakeNextChild(CPedEntity* ped)
{
    const int32_t finished = child ? child->GetTypeId() : -1;
    switch (finished) {
    case kWaitForLightsType:
    case kLookBeforeCrossingType:
        return BuildChild(ped, kGoToType);
    case kGoToType:
    case kTaskListType: {
        if (flags & ROAM_CROWDED_AHEAD) {
            flags &= static_cast<uint8_t>(~ROAM_CROWDED_AHEAD);
            return BuildChild(ped, kScratchHeadType);
        }
        MaybeTurnAtJunction(ped);
        const CNodeAddress remembered = previousNode;
        StepToNextNode(ped, direction, &previousNode, &nextNode, &direction);
        if (nextNode == remembered)
            return BuildChild(ped, kTaskListType);
        if (nextNode.IsValid() && previousNode.IsValid() && !(nextNode == previousNode)) {
            if (HasHabits() && CRoadNetwork::IsLightCrossing(previousNode, nextNode))
                return BuildChild(ped, kWaitForLightsType);
            if (HasHabits() && CRoadNetwork::IsCrossing(previousNode, nextNode))
                return BuildChild(ped, kLookBeforeCrossingType);
            return BuildChild(ped, kGoToType);
        }
        return BuildChild(ped, kScratchHeadType);
    }
    case kScratchHeadType:
        direction = static_cast<uint8_t>((direction + 1) & 7);
        StepToNextNode(ped, direction, &previousNode, &nextNode, &direction);
        if (nextNode.IsNone() || previousNode.IsNone() || nextNode == previousNode)
            return BuildChild(ped, kScratchHeadType);
        return BuildChild(ped, kGoToType);
    case kLeaveVehicleType:
        return SittingInVehicle(ped) ? BuildChild(ped, kTimedDriveType) : MakeFirstChild(ped);
    case kTimedDriveType:
        return MakeFirstChild(ped);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexRoam::SuperviseChild(CPedEntity* ped)
{
    const int32_t type = child->GetTypeId();
    if (type == kLeaveVehicleType || type == kTimedDriveType)
        return child;
    if ((flags & ROAM_DIRECTION_CHANGED) && type == kGoToType) {
        flags &= static_cast<uint8_t>(~ROAM_DIRECTION_CHANGED);
        previousNode = CNodeAddress{};
        nextNode = CNodeAddress{};
        return MakeFirstChild(ped);
    }
    if ((flags & ROAM_PATH_COPIED) && type == kGoToType) {
        flags &= static_cast<uint8_t>(~ROAM_PATH_COPIED);
        static_cast<CTaskSimpleReachPoint*>(child)->Retarget(GoToPoint(ped, nextNode), kNodeRadius);
    } else {
        CheckCrowdedNode(ped);
        ScanSurroundings(ped);
    }
    if (type == kGoToType) {
        static_cast<CTaskSimpleReachPoint*>(child)->moveMode = moveMode;
        if (moveMode <= 4 && GameRandomUnit() < kWalkSpeechChance)
            ped->Speak(kWalkSpeech);
    }
    if (ped->mind && ped->mind->stuckFrames > kStuckLimit && child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return BuildChild(ped, kScratchHeadType);
    return child;
}
