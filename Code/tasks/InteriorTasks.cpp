/*
 * Keeps peds busy inside houses, offices and shops by sending them from one interior point to the
 * next. The house, office and shopkeeper tasks pick a point of their group and hand it to the
 * point task (1400), which claims it, brings the ped there through 1401 and runs one step that
 * fits the point's type. When that step ends, the parent is asked for its next child and picks
 * again, or waits a second if it has no point. Customers in a shop roam instead and post an event
 * when a point nearby takes their interest. Customer and shopkeeper meet through the keeper's
 * served flag.
 */
#include "Code/tasks/InteriorTasks.h"

#include <cmath>

#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/Interior.h"
#include "Code/objects/InteriorGroup.h"
#include "Code/objects/InteriorManager.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/PedIk.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/FurnitureTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskLists.h"

namespace {

constexpr int32_t kInteriorHouseBlock = 0;
constexpr int32_t kShopBlock = 1;
constexpr int32_t kInteriorOfficeBlock = 2;
// The anim group to play from; kShopBlock is the separate number used to ask whether the shop's
// anims are loaded.
constexpr int32_t kShopGroup = 86;
constexpr float kInteriorHoldBlend = 8.0f;
// Used both as the walks' tolerance and as the arrival test in 1401's MakeNextChild. With a
// tolerance wider than the test, a ped could finish its walk outside the radius and be sent off
// again and again.
constexpr float kPointRadius = 0.2f;

// Heading 0 looks along +y and grows counter-clockwise: direction (0, 1) gives 0, (1, 0) gives
// -pi/2.
float PointHeading(const CInteriorInfoPoint& p) { return WrapAngleToPi(std::atan2(-p.direction.x, p.direction.y)); }

int32_t RandomPercent() { return static_cast<int32_t>(GameRandomUnit() * 100.0f); }

// 5000 to 30000 ms.
int32_t LongStay() { return 5000 + static_cast<int32_t>(GameRandomUnit() * 25000.0f); }

// Both outputs are cleared first, so a failed pick also wipes the caller's previous point; callers
// count on that null to fall into the wait.
bool Pick(CInteriorGroup* group, int32_t type, CInteriorInfoPoint** point, CInterior** interior)
{
    *point = nullptr;
    *interior = nullptr;
    return group && group->GetRandomSpot(type, point, interior) && *point;
}

// A ped has a single slot for this, so null lifts the exemption whatever it was set to.
void ExemptFurniture(CPedEntity* ped, CWorldEntity* furniture) { ped->ignoredEntity = furniture; }

// With no free point the ped holds still a second before it looks again: a point task for no point would end at once
// and its parent would be asked for the next one at once, without end.
constexpr int32_t kNoPointWaitMs = 1000;
CTask* UsePointOrWait(CInteriorInfoPoint* point, CInterior* interior, int32_t duration, uint8_t placed)
{
    if (!point)
        return new CTaskSimpleHoldStill(kNoPointWaitMs, 0, 0, kInteriorHoldBlend);
    return new CTaskComplexUseInteriorPoint(point, interior, duration, placed);
}

} // namespace

// ---- Using a point (1400) ----

CTaskComplexUseInteriorPoint::~CTaskComplexUseInteriorPoint()
{
    // The claim is given back on destruction, not when the step ends.
    if (point)
        point->inUse = 0;
}

bool CTaskComplexUseInteriorPoint::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // Lifted before the base class decides. If the abort is refused and the task runs on, the next
    // SuperviseChild sets it again.
    if (point && point->furniture)
        ExemptFurniture(ped, nullptr);
    return CTaskComplex::RequestAbort(ped, urgency, event);
}

CTask* CTaskComplexUseInteriorPoint::SuperviseChild(CPedEntity* ped)
{
    if (!point)
        return nullptr;
    if (point->furniture)
        ExemptFurniture(ped, point->furniture);
    return child;
}

CTask* CTaskComplexUseInteriorPoint::MakeFirstChild(CPedEntity* ped)
{
    (void)ped;
    if (!point)
        return nullptr;
    // Claimed before the walk starts, so the point is already marked as taken while the ped is on
    // its way.
    point->inUse = 1;
    return new CTaskComplexGoToInteriorPoint(point, interior, firstFlag);
}

CTask* CTaskComplexUseInteriorPoint::MakeNextChild(CPedEntity* ped)
{
    if (!point)
        return nullptr;
    // Only the end of the approach (1401) leads to a step. When the step itself ends, or none is
    // possible, the exemption is lifted and the task ends, so each task covers one visit.
    if (child && child->GetTypeId() == 1401)
        if (CTask* step = StepAtPoint(ped))
            return step;
    if (point->furniture)
        ExemptFurniture(ped, nullptr);
    return nullptr;
}

// Null means the point can't be used now, for instance because its anims aren't loaded; the visit
// then ends and the parent chooses anew.
CTask* CTaskComplexUseInteriorPoint::StepAtPoint(CPedEntity* ped)
{
    switch (point->type) {
    case 1:
        return new CTaskSimpleSitInChair(duration, point, firstFlag);
    case 2:
        // Ignores the chosen duration: 9999999 ms is about 2 h 46 min, in effect until something
        // interrupts the ped.
        return new CTaskSimpleHoldStill(9999999, 0, 0, kInteriorHoldBlend);
    case 3:
        return new CTaskSimpleUseHouseFurniture(duration, point, firstFlag, 337);
    case 4:
        return new CTaskSimpleUseHouseFurniture(duration, point, firstFlag, 340);
    case 5:
        if (!CInteriorManager::IsAnimBlockLoaded(kInteriorHouseBlock))
            return nullptr;
        return new CTaskSimplePlayAnimTimed(84, 346, duration, false, firstFlag ? 1000.0f : 4.0f, 4.0f);
    case 6:
        return new CTaskSimpleUseOfficeSeat(duration, point, firstFlag);
    case 7:
        if (!CInteriorManager::IsAnimBlockLoaded(kInteriorOfficeBlock))
            return nullptr;
        return new CTaskSimpleHoldStill(5000, 0, 0, kInteriorHoldBlend);
    case 8:
        if (!CInteriorManager::IsAnimBlockLoaded(kShopBlock))
            return nullptr;
        ped->Speak(188, 0, 0, 0, 0, 0, 1.0f);
        return new CTaskSimplePlayAnim(kShopGroup, 325, false, 4.0f);
    case 9: {
        if (!CInteriorManager::IsAnimBlockLoaded(kShopBlock))
            return nullptr;
        CInteriorGroup* group = interior ? interior->group : nullptr;
        CPedEntity* keeper = group ? group->GetPed(0) : nullptr;
        CTask* duty = keeper && keeper->mind ? keeper->mind->taskManager.GetPrimary(CPedTaskManager::kSlotDefault)
                                             : nullptr;
        // The sale needs a keeper on duty: the group's ped 0 with task 1405 in its default slot.
        // The type check is also what makes the cast below valid.
        if (!duty || duty->GetTypeId() != 1405)
            return nullptr;
        // The keeper reacts in its own SuperviseChild, which clears the flag again.
        static_cast<CTaskComplexShopkeeper*>(duty)->served = 1;
        ped->Speak(189, 0, 0, 0, 0, 0, 1.0f);
        auto* list = new CTaskComplexTaskList;
        if (list)
            list->AddStep(new CTaskSimplePlayAnim(kShopGroup, 326, false, 4.0f));
        return list;
    }
    case 10:
        return new CTaskSimpleHoldStill(0, 1, 0, kInteriorHoldBlend);
    default:
        return nullptr;
    }
}

// ---- Going to a point (1401) ----

CTask* CTaskComplexGoToInteriorPoint::WalkTo(const CVec3& target, CPedEntity* ped) const
{
    (void)ped;
    return new CTaskComplexReachPointOrWarp(4, target, 0, -1, 1, kPointRadius, 3.0f, 2.0f);
}

CTask* CTaskComplexGoToInteriorPoint::MakeFirstChild(CPedEntity* ped)
{
    if (!point)
        return nullptr;
    // A ped to be placed is put there without a walk, and null ends this task at once, so the
    // parent goes straight on to the step.
    if (firstFlag) {
        ped->SetPosition(point->position);
        // Current and desired heading are set together, or the ped would start turning back to its
        // old one.
        ped->heading = ped->desiredHeading = PointHeading(*point);
        ped->GetFullMatrix().SetHeadingRotation(ped->heading);
        return nullptr;
    }
    CInterior* own = CInteriorManager::FindInteriorOfPed(ped);
    if (own && own == interior)
        return new CTaskSimpleReachPoint(4, point->position, kPointRadius);
    // From outside the target interior the walk goes to its entry node first; MakeNextChild then
    // finds the ped still far from the point and adds the second leg.
    const CVec3 door = interior ? CRoadNetwork::NodePosition(CNodeAddress::FromRaw(interior->entryNode))
                                : point->position;
    auto* walk = static_cast<CTaskComplexReachPointOrWarp*>(WalkTo(door, ped));
    // A ped leaving another interior starts its route at that interior's entry node.
    if (walk)
        walk->currentNode = own ? CNodeAddress::FromRaw(own->entryNode) : CNodeAddress{};
    return walk;
}

CTask* CTaskComplexGoToInteriorPoint::MakeNextChild(CPedEntity* ped)
{
    if (!point || !child)
        return nullptr;
    const int32_t finished = child->GetTypeId();
    // Only a finished walk has a follow-up; after the turn to the point's heading the task is
    // done.
    if (finished != 906 && finished != 900)
        return nullptr;
    const CVec3& at = ped->GetPosition();
    const float dx = point->position.x - at.x;
    const float dy = point->position.y - at.y;
    // Height is left out. An offset of (0.1, 0.1) gives 0.02 against 0.04 and the ped turns; (0.2,
    // 0.1) gives 0.05 and it walks again.
    if (dx * dx + dy * dy <= kPointRadius * kPointRadius)
        return new CTaskSimpleAchvHeading(PointHeading(*point), 0.5f, 0.2f);
    return WalkTo(point->position, ped);
}

// ---- House (1402) ----

int32_t CTaskComplexBeInHouse::ChoosePoint(CPedEntity* ped)
{
    const int32_t r = RandomPercent();
    const bool gang = ped->pedType >= 7 && ped->pedType <= 16;
    // Ped types 7 to 16 skip this branch. The others try types 3 and 4 in random order; 7 - first
    // is the other of the two.
    if (!gang && r < 90) {
        const int32_t first = (GameRandom() & 1) ? 3 : 4;
        if (Pick(group, first, &point, &interior) || Pick(group, 7 - first, &point, &interior))
            return -1;
    }
    if (Pick(group, 1, &point, &interior))
        return -1;
    if (Pick(group, 5, &point, &interior))
        return LongStay();
    if (Pick(group, 1, &point, &interior) || Pick(group, 2, &point, &interior))
        return -1;
    return -1;
}

CTask* CTaskComplexBeInHouse::MakeFirstChild(CPedEntity* ped)
{
    const int32_t duration = ChoosePoint(ped);
    // The first point is taken up by placing the ped there; later ones are walked to.
    return UsePointOrWait(point, interior, duration, 1);
}

CTask* CTaskComplexBeInHouse::MakeNextChild(CPedEntity* ped)
{
    ped->SetPedFlag(PED_FLAG2_IN_SHOP, true);
    const int32_t duration = ChoosePoint(ped);
    return UsePointOrWait(point, interior, duration, 0);
}

// ---- Office (1403) ----

int32_t CTaskComplexBeInOffice::ChoosePoint()
{
    // Alternates between 6 and 7. The old point must be read here, before Pick overwrites it;
    // after a wait it is null and the choice is 6.
    const int32_t type = point && point->type == 6 ? 7 : 6;
    if (Pick(group, type, &point, &interior)) {
        const float x = GameRandomUnit();
        if (type == 7)
            return 5000 + static_cast<int32_t>(x * 5000.0f);
        // 0 to 20 passes, so about 21 in 100 get the long stay: x = 0.15 gives 15 and 5000 + a
        // random part, x = 0.5 gives -1.
        return static_cast<int32_t>(x * 100.0f) <= 20 ? LongStay() : -1;
    }
    if (Pick(group, 6, &point, &interior))
        return RandomPercent() <= 20 ? LongStay() : -1;
    return -1;
}

CTask* CTaskComplexBeInOffice::MakeFirstChild(CPedEntity* ped)
{
    (void)ped;
    const int32_t duration = ChoosePoint();
    return UsePointOrWait(point, interior, duration, 1);
}

CTask* CTaskComplexBeInOffice::MakeNextChild(CPedEntity* ped)
{
    ped->SetPedFlag(PED_FLAG2_IN_SHOP, true);
    const int32_t duration = ChoosePoint();
    return UsePointOrWait(point, interior, duration, 0);
}

// ---- Shopkeeper (1405) ----

CTaskComplexShopkeeper::~CTaskComplexShopkeeper()
{
    if (point)
        point->inUse = 0;
}

CTask* CTaskComplexShopkeeper::Duplicate() const
{
    auto* copy = new CTaskComplexShopkeeper(group, firstFlag);
    if (copy) {
        // The copy keeps the same post, and since MakeFirstChild picks only without a point, it
        // returns there.
        copy->point = point;
        copy->interior = interior;
    }
    return copy;
}

CTask* CTaskComplexShopkeeper::MakeFirstChild(CPedEntity* ped)
{
    (void)ped;
    if (!point)
        Pick(group, 10, &point, &interior);
    if (point)
        point->inUse = 1;
    uint8_t placed = 0;
    // Here the flag means already placed, the reverse of its sense in the point task: the first
    // start puts the keeper at the post, later ones make it walk.
    if (!firstFlag) {
        firstFlag = 1;
        placed = 1;
    }
    return UsePointOrWait(point, interior, 0, placed);
}

CTask* CTaskComplexShopkeeper::MakeNextChild(CPedEntity* ped)
{
    (void)ped;
    // Also reached after the serving anim; the keeper then goes back to the point it holds.
    if (!point && Pick(group, 10, &point, &interior))
        point->inUse = 1;
    return UsePointOrWait(point, interior, 0, 0);
}

CTask* CTaskComplexShopkeeper::SuperviseChild(CPedEntity* ped)
{
    (void)ped;
    if (!served)
        return child;
    // Cleared before the anim is returned, so one sale plays it once.
    served = 0;
    return new CTaskSimplePlayAnim(kShopGroup, 327, false, 4.0f);
}

// ---- Shop customer (1404) ----

CTaskComplexBeInShop::CTaskComplexBeInShop(CInteriorGroup* interiorGroup)
    : CTaskComplexRoam(4, static_cast<uint8_t>(GameRandomBelow(8)), true, 0.2f), group(interiorGroup)
{
}

void CTaskComplexBeInShop::ScanSurroundings(CPedEntity* ped)
{
    if (!browsing || !group)
        return;
    CInteriorInfoPoint* near = nullptr;
    CInterior* room = nullptr;
    float d2 = 0.0f;
    const CVec3& at = ped->GetPosition();
    // lastPoint stops the dice from being rolled on every scan while the ped lingers by one point.
    if (!group->FindNearestSpot(-1, &near, &room, &d2, at.x, at.y, at.z, 2.0f) || !near || near == lastPoint)
        return;
    const auto postVisit = [&] {
        if (ped->mind)
            ped->mind->eventQueue.Post(CEventKind81(near, room, 0, 0), 0);
    };
    if (near->type == 9) {
        // 81 and above passes, roughly one in five. The ped then stops browsing, and the check at
        // the top ends further scans.
        if (RandomPercent() > 80) {
            browsing = 0;
            postVisit();
        }
    } else if (near->type == 8) {
        // About half the time the ped just looks at the point for 3 seconds while roaming on;
        // otherwise it posts a visit and keeps browsing.
        if (RandomPercent() <= 50) {
            const SgV3d target{near->position.x, near->position.y, near->position.z};
            CPedIkRequests::RequestLookAt("TaskBeInShop", ped, nullptr, 3000, -1, &target, 1, 500, 3, 0.25f, false);
        } else {
            postVisit();
        }
    }
    // Set for points of any type and whatever the roll gave. Only the latest is kept, so a point
    // can be rolled for again once another has come between.
    lastPoint = near;
}
