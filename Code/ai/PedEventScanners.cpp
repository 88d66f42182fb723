/*
 * Looks at a ped's surroundings and state and posts what it notices as events to the queue in the
 * ped's mind, where the responder picks them up. Process runs the checks in a fixed order once the
 * start time has passed; some run on each call, others wait for their own timer. The path checks
 * share one idea: they take the target of the ped's current walk and test whether something stands
 * across the line to it. The acquaintance scan combines type relations, decision tables, sight and
 * light to choose how the ped regards others nearby. The scans rely on the nearby lists held by
 * the mind, apart from objects and fires, which are looked up on demand.
 */
#include "Code/ai/PedEventScanners.h"

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedGeometry.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedStats.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/gameplay/RestrictedAreas.h"

namespace {

constexpr int32_t kFlagFalling = 9;
constexpr int32_t kFlag2IgnoreVehicleDistance = 64 + 3;
constexpr int32_t kPedTypeCop = 6;
constexpr int32_t kPedTypeMedic = 18;
constexpr int32_t kPedTypeFireman = 19;
constexpr int32_t kPedTypeCivFemale = 5;
constexpr int32_t kVehicleKindTrain = 6;
constexpr int32_t kPhysicsClassBoat = 5;
constexpr int32_t kHurtEventType = 9;
constexpr int32_t kRiotCheat = 22;
// Two bits in one mask; an object with either of them set is passed over.
constexpr uint32_t kObjectIgnoredInPath = 0x401;

uint32_t Now() { return CFrameClock::gameTimeMs; }

// A scanner's timer check: a timer not started yet starts now with the scanner's interval.
bool Due(CAiTimer& timer, int32_t interval)
{
    // Does not restart a timer that has run out, so the scans set it again themselves right after
    // this returns true.
    const uint32_t now = Now();
    if (!timer.enabled)
        timer.Set(now, interval);
    return timer.HasRunOut(now);
}

CVec3 Forward(const CWorldEntity* e)
{
    if (e->m_matrix)
        return e->m_matrix->forward;
    // Without a matrix the direction comes from the heading: 0 gives (0, 1, 0), and a quarter turn
    // of pi/2 gives (-1, 0, 0).
    const float h = e->GetHeading();
    return CVec3(-std::sin(h), std::cos(h), 0.0f);
}

CTaskSimpleReachBase* ReachLeaf(const CPedEntity* ped)
{
    // The walk is recognised in the innermost running task, so a walk that is part of a larger
    // task counts too. The result is null when the ped is doing something else at that moment.
    CTask* leaf = ped->mind->taskManager.CurrentLeaf();
    return IsReachPointTask(leaf) ? dynamic_cast<CTaskSimpleReachBase*>(leaf) : nullptr;
}

// The move state of the walk to a point; 1 (standing) without one.
int32_t WalkMoveState(const CPedEntity* ped)
{
    const CTaskSimpleReachBase* reach = ReachLeaf(ped);
    return reach ? reach->moveMode : 1;
}

CPedEntity* AsPedEntry(CWorldEntity* e)
{
    return e && e->GetType() == ENTITY_TYPE_PED ? static_cast<CPedEntity*>(e) : nullptr;
}

bool IsInVehicle(const CPedEntity* ped) { return ped->vehicle && ped->IsInVehicle(); }

bool IsGangType(int32_t type) { return type >= 7 && type <= 16; }

float HorizontalSpeedSq(const CPedEntity* ped)
{
    // Squared, to avoid a root: a move speed of (0.03, 0.04) becomes (1.5, 2.0) and gives 6.25.
    // Limits compared with it are squared values as well.
    const float x = ped->moveSpeed.x * 50.0f, y = ped->moveSpeed.y * 50.0f;
    return x * x + y * y;
}

// Whether the ped's decision table answers any of the acquaintance events with something.
bool TableAnswersAcquaintances(const CPedEntity* ped)
{
    const CDecisionTableStore& store = CDecisionTableStore::Instance();
    const CDecisionTable* table = store.TableOfPed(ped, false);
    if (!table)
        return false;
    for (int32_t type : {36, 37, 39, 40}) {
        const int32_t row = store.RowOf(type);
        // An event type without a valid row is skipped, which also keeps the index inside the
        // table.
        if (row < 0 || row >= CDecisionTable::kRowCount)
            continue;
        for (int32_t response : table->rows[row].responseTypes)
            if (response >= 0 && response != CDecisionTableRow::kNoResponse)
                return true;
    }
    return false;
}

// Posts the event for relation word w about the candidate; true when something kept it.
bool RaiseAcquaintanceEvent(CPedEntity* ped, CPedEntity* other, int32_t word, float score, bool riot)
{
    // The result matters to the caller: when nothing keeps the event, the scan goes on to try the
    // next lower relation word for the same ped.
    CPedEventQueue& queue = ped->mind->eventQueue;
    switch (word) {
    case 0:
        return queue.Post(CEventKind39(other), 0) != nullptr;
    case 1:
        return queue.Post(CEventKind38(other), 0) != nullptr;
    case 2:
        return other->pedType == kPedTypeCop && queue.Post(CEventKind72(other), 0) != nullptr;
    case 3:
        return queue.Post(CEventKind37(other), 0) != nullptr;
    default:
        break;
    }
    // Comes before the riot test, so a badly lit player leads to the event that carries a position
    // and a time, even in a riot.
    if (score < 0.0f)
        return queue.Post(CEventKind63(other, static_cast<int32_t>(Now()), other->GetPosition()), 0) != nullptr;
    if (CCheatCodes::flags[kRiotCheat] || riot) {
        // In a riot a squad member passes the event to the squad with 1502 and posts nothing
        // itself; a ped without a squad posts it with 1000 instead of the usual 200.
        if (CPedSquad* squad = FindSquadOfPed(ped)) {
            CEventKind36 event(other, 1502);
            return squad->TakeEvent(&event);
        }
        return queue.Post(CEventKind36(other, 1000), 0) != nullptr;
    }
    return queue.Post(CEventKind36(other, 200), 0) != nullptr;
}

// The acquaintance scanner's pre-check.
bool MayScanAcquaintances(CPedEntity* ped, const CPedEventScanners& scanners)
{
    if (!ped->IsLiving())
        return false;
    // Peds created by a mission do not scan unless one of the three switches fits: always, while
    // in a vehicle, or while on a script task. The last two need both the switch and the
    // situation.
    if (ped->creatorKind == PED_CREATOR_MISSION && !scanners.acquaintanceAlways) {
        const bool inVehicle = IsInVehicle(ped) && scanners.acquaintanceInVehicle;
        const bool onScriptTask = CScriptTaskStatusTable::HasPed(ped) && scanners.acquaintanceOnScriptTask;
        if (!inVehicle && !onScriptTask)
            return false;
    }
    CPedMind* mind = ped->mind;
    const CEvent* current = mind->responder.currentEvent;
    // A ped already answering a type 36 event scans on just to inform others, so it needs informs
    // left, a table that allows response 1700 and a respected ped near enough.
    if (current && current->TypeId() == 36) {
        const auto* editable = static_cast<const CEventEditableResponse*>(current);
        return mind->informCount != 0 && editable->AllowsResponse(ped, 1700) &&
               mind->HasRespectedPedWithinInformRadius();
    }
    return true;
}

} // namespace

void CPedEventScanners::Process(CPedEntity* ped)
{
    // The comparison includes equality, so the first checks come strictly after startTime.
    if (Now() <= static_cast<uint32_t>(startTime))
        return;
    ScanVehicleInPath(ped);
    ScanPedInPath(ped);
    ScanObjectInPath(ped);
    ScanAcquaintances(ped);
    attractors.Process(ped);
    ScanFires(ped);
    ped->mind->bumpWatch.Update(ped);
    CheckFalling(ped);
    CheckBurning(ped);
    ScanAttractivePeds(ped);
    CheckTargetInOtherArea(ped);
    CheckEscalator(ped);
    CheckBoardedBoat(ped);
    CheckDying(ped);
}

void CPedEventScanners::ForceVehicleScan(CPedEntity* ped, bool skip)
{
    if (skip || !vehicleTimer.enabled)
        return;
    // Shortens the running timer to the time already passed, so it ends now: started at 5000 with
    // the clock at 5200, it gets a duration of 200. The scan then sets the normal interval again.
    // A timer that was never started is left alone.
    vehicleTimer.duration = static_cast<int32_t>(Now() - static_cast<uint32_t>(vehicleTimer.startTime));
    ScanVehicleInPath(ped);
}

void CPedEventScanners::ScanVehicleInPath(CPedEntity* ped)
{
    if (!Due(vehicleTimer, kPathInterval))
        return;
    // Set before the tests, so a scan that finds nothing also waits a full interval.
    vehicleTimer.Set(Now(), kPathInterval);
    CTaskSimpleReachBase* reach = ReachLeaf(ped);
    CWorldEntity* v = ped->mind->vehicleScanner.Nearest();
    if (!reach || !v || v->GetType() != ENTITY_TYPE_VEHICLE)
        return;
    CCollisionShape* shape = v->GetCollisionShape();
    if (!shape)
        return;
    const CPlacementMatrix& m = v->GetFullMatrix();
    const CVec3 lo = MultiplyPoint(m, shape->box.min), hi = MultiplyPoint(m, shape->box.max);
    const CVec3& u = m.up;
    const CVec3& p = ped->GetPosition();
    const float along = CVec3::Dot(u, p);
    // Heights are measured along the vehicle's own up axis, which keeps the test right on slopes.
    // With a box from 10 to 12 on that axis, the ped has to be above 9.5 and below 12.5.
    if (!(along - CVec3::Dot(u, hi) < 0.5f && CVec3::Dot(u, lo) - along < 0.5f))
        return;
    if (!ped->HasPedFlag(kFlag2IgnoreVehicleDistance)) {
        // Measured from the vehicle's position, not its sides, and trains get twice the reach.
        const float limit = static_cast<CVehicleEntity*>(v)->vehicleKind == kVehicleKindTrain ? 10.0f : 5.0f;
        if (!((v->GetPosition() - p).Length() < limit))
            return;
    }
    float inside = 0.0f;
    // Crossing the vehicle is not enough: the value filled into inside has to exceed 0.5, so a
    // slight touch raises nothing.
    if (CPedGeometry::SegmentMissesEntity(ped, reach->target, v, inside) || !(inside > 0.5f))
        return;
    ped->mind->eventQueue.Post(CEventKind56(v, reach->moveMode), 0);
}

// Has no timer and runs on each Process call. The event goes out for the nearest living ped ahead,
// within 2.5 units, whose 0.7 sphere is cut by the walk line.
void CPedEventScanners::ScanPedInPath(CPedEntity* ped)
{
    CPedMind* mind = ped->mind;
    if (!mind->pedScanner.Nearest() || !ped->HasFlag(ENTITY_FLAG_USES_COLLISION))
        return;
    CTaskSimpleReachBase* reach = ReachLeaf(ped);
    if (!reach || reach->moveMode == 1)
        return;
    const CVec3& p = ped->GetPosition();
    const CVec3 forward = Forward(ped);
    CPedEntity* found = nullptr;
    for (CWorldEntity* e : mind->pedScanner.entities) {
        CPedEntity* other = AsPedEntry(e);
        if (!other || !other->IsLiving() || !other->HasFlag(ENTITY_FLAG_USES_COLLISION))
            continue;
        const CVec3 offset = other->GetPosition() - p;
        // 6.25 is 2.5 squared, compared with a squared length.
        if (!(CVec3::Dot(offset, forward) > 0.0f) || !(offset.LengthSquared() < 6.25f))
            continue;
        CCollisionSphere sphere;
        sphere.Set(other->GetPosition(), 0.7f, 0, 0, 0);
        CVec3 entry, exit;
        if (!CCollisionTests::ClipSegmentToSphere(sphere, p, reach->target, entry, exit))
            continue;
        // The list is nearest first.
        found = other;
        break;
    }
    if (!found)
        return;
    // No event when the other ped also walks to a point, heads within about 22.6 degrees of this
    // one (cosine 0.923), is more than 1 unit away and is not being caught up. If it moves at 2.0,
    // its square plus 0.25 is 4.25: at 2.05 (4.2025) this ped keeps following, at 2.1 (4.41) it
    // reacts.
    if (ReachLeaf(found) && CVec3::Dot(Forward(found), forward) >= 0.923f &&
        (found->GetPosition() - p).LengthSquared() > 1.0f &&
        HorizontalSpeedSq(ped) < HorizontalSpeedSq(found) + 0.25f)
        return;   // a faster walker ahead, going the same way
    mind->eventQueue.Post(CEventPedComing(found, reach->target, reach->moveMode), 0);
}

void CPedEventScanners::ScanObjectInPath(CPedEntity* ped)
{
    if (!Due(objectTimer, kPathInterval))
        return;
    objectTimer.Set(Now(), kPathInterval);
    if (ped->IsPlayerType() || WalkMoveState(ped) == 1)
        return;
    CTaskSimpleReachBase* reach = ReachLeaf(ped);
    if (!reach)
        return;
    // The list is built for this check alone; for a ped in a vehicle or no longer living it stays
    // empty, and the scan ends at the next test.
    CNearbyEntityScan objects;
    if (!IsInVehicle(ped) && ped->IsLiving())
        objects.Scan(CNearbyEntityScan::SCAN_OBJECTS, ped);
    CWorldEntity* o = objects.Nearest();
    if (!o || o->GetType() != ENTITY_TYPE_OBJECT || !o->HasFlag(ENTITY_FLAG_USES_COLLISION) ||
        (static_cast<CObjectEntity*>(o)->objectFlags & kObjectIgnoredInPath))
        return;
    const CVec3& p = ped->GetPosition();
    if (!((o->GetPosition() - p).Length() < 7.5f))
        return;
    CCollisionShape* shape = o->GetCollisionShape();
    const float radius = shape ? shape->sphere.radius : 0.0f;
    const float centreZ = o->GetBoundingSphereCentre().z;
    // The ped has to be level with the object's bounding sphere, give or take 1 unit: a centre at
    // 10 with radius 2 allows heights from 7 to 13. Without a shape the radius is 0 and the band
    // is 9 to 11.
    if (p.z > centreZ + radius + 1.0f || p.z < centreZ - radius - 1.0f)
        return;
    float inside = 0.0f;
    if (CPedGeometry::SegmentMissesEntity(ped, reach->target, o, inside) || !(inside > 0.5f))
        return;
    // The line to the target starts 0.75 below the ped's position, so an object too low to cross a
    // line from the ped's middle can still be found.
    const CVec3 low(p.x, p.y, p.z - 0.75f);
    if (CPedGeometry::LineMissesEntityModel(low, reach->target, o))
        return;
    ped->mind->eventQueue.Post(CEventKind44(o, reach->moveMode), 0);
}

// Decides whether riot hostility applies between the two, whatever their relation words say. It
// spares a player, or a squad member led by a player, when the ped respects that player's type.
bool CPedEventScanners::RiotRuleHolds(const CPedEntity* ped, const CPedEntity* other)
{
    if (!IsPlayerInRiotArea())
        return false;
    if (ped->pedType == kPedTypeCop || ped->pedType == kPedTypeMedic || ped->pedType == kPedTypeFireman ||
        ped->IsPlayerType() || ped->creatorKind == PED_CREATOR_MISSION)
        return false;
    const uint32_t respected = ped->relationWords[0];
    if (other->IsPlayerType())
        return !(respected & CPedTypeRelations::TypeBit(other->pedType));
    if (const CPedSquad* squad = FindSquadOfPed(other)) {
        const CPedEntity* leader = squad->LeaderPed();
        if (leader && leader->IsPlayerType())
            return !(respected & CPedTypeRelations::TypeBit(leader->pedType));
    }
    // Members of the same gang spare each other: types 8 and 8 give false, 8 and 9 give true. Two
    // peds of one type outside 7 to 16 still give true.
    return !(IsGangType(ped->pedType) && IsGangType(other->pedType) && ped->pedType == other->pedType);
}

// ScanAcquaintances reads the sign: positive means noticed, negative can lead only to the type 63
// event through word 4, and zero raises nothing. Anyone but a player gets the full 0.3.
float CPedEventScanners::PlayerVisibilityScore(const CPedEntity* ped, const CPedEntity* other)
{
    if (!other->IsPlayerType())
        return 0.3f;
    const float light = other->ComputeLightLevel(1);
    if (light > 0.3f)
        return 0.3f;
    const float d = (other->GetPosition() - ped->GetPosition()).Length() - 0.7f;
    // Darkness and distance both lower the score. With light 0.2 at a distance of 10.7, d is 10
    // and the result is 0.04 - 0.03 = 0.01; at light 0.2 it reaches zero when d is about 13.3.
    const float a = light * light - 0.09f * d / 30.0f;
    if (a > 0.0f)
        return a;
    const float b = a * a - 0.09f * d / 50.0f;
    return b > 0.0f ? -b : 0.0f;
}

void CPedEventScanners::ScanAcquaintances(CPedEntity* ped)
{
    if (!Due(acquaintanceTimer, kAcquaintanceInterval))
        return;
    acquaintanceTimer.Set(Now(), kAcquaintanceInterval);
    if (!MayScanAcquaintances(ped, *this))
        return;
    CPedMind* mind = ped->mind;
    const CVec3& p = ped->GetPosition();
    const CVec3 forward = Forward(ped);
    const bool pedInVehicle = IsInVehicle(ped);
    bool tableChecked = false, tableAnswers = false;
    int32_t found = -1;
    for (CWorldEntity* e : mind->pedScanner.entities) {
        if (found == 4)
            break;
        CPedEntity* other = AsPedEntry(e);
        if (!other || !other->IsLiving())
            continue;
        const bool otherInVehicle = IsInVehicle(other);
        CVec3 offset = other->GetPosition() - p;
        offset.MakeUnit();
        const bool inFront = CVec3::Dot(offset, forward) > 0.0f;
        // Someone behind the ped is ignored on foot, but not when either of them sits in a
        // vehicle.
        if (!inFront && !pedInVehicle && !otherInVehicle)
            continue;
        const bool riot = RiotRuleHolds(ped, other);
        // Cops skip both the relation and the table test, because word 2 matches them below
        // without any relation bit.
        if (other->pedType != kPedTypeCop) {
            const uint32_t bit = CPedTypeRelations::TypeBit(other->pedType);
            bool related = riot;
            for (uint32_t word : ped->relationWords)
                related = related || (word & bit);
            if (!related)
                continue;
            if (!riot) {
                // The table belongs to the scanning ped and does not change between candidates, so
                // it is looked up at most once per scan, and only when a related candidate turns
                // up.
                if (!tableChecked) {
                    tableAnswers = TableAnswersAcquaintances(ped);
                    tableChecked = true;
                }
                if (!tableAnswers)
                    continue;
            }
        }
        if (!CPedGeometry::CanPedSeePed(ped, other, !pedInVehicle && !otherInVehicle))
            continue;
        const float score = PlayerVisibilityScore(ped, other);
        const uint32_t bit = CPedTypeRelations::TypeBit(other->pedType);
        // After a stored event, the next candidate that gets this far is tried for higher words
        // alone: with word 2 stored, it is tried for 4 and 3. If nothing is stored for it, the one
        // after is tried for all five again. A stored word 4 ends the scan.
        const int32_t lowest = found + 1;
        found = -1;
        for (int32_t w = 4; w >= lowest; --w) {
            // In a riot each word matches, and since the loop starts at 4, hostility is tried
            // first.
            const bool matches = (ped->relationWords[w] & bit) || (w == 2 && other->pedType == kPedTypeCop) || riot;
            if (!matches || !(score > 0.0f || (w == 4 && score != 0.0f)))
                continue;
            const bool stored = RaiseAcquaintanceEvent(ped, other, w, score, riot);
            // The wait changes even if the event was not kept. A barely visible player is checked
            // again after 200 ms, other cases after 3000.
            acquaintanceTimer.Set(Now(), w == 4 && score < 0.0f ? 200 : 3000);
            if (stored) {
                found = w;
                break;
            }
        }
    }
}

void CPedEventScanners::ScanFires(CPedEntity* ped)
{
    // The first check comes at once.
    if (!Due(fireTimer, 0))
        return;
    fireTimer.Set(Now(), kFireInterval);
    const CVec3& p = ped->GetPosition();
    CFireInstance* fire = CFireRegistry::ClosestActiveFire(p, false);
    if (!fire)
        return;
    const float dz = std::fabs(fire->position.z - p.z);
    const float distance = (fire->position - p).Length();
    // Both fire events can come from one scan: the first needs a fire within 20, the second one
    // within 4 while the ped is walking. The height limit of 2 keeps fires on other floors out.
    if (dz < 2.0f && distance < 20.0f)
        ped->mind->eventQueue.Post(CEventKind59(fire->position), 0);
    const CTask* primary = ped->mind->taskManager.CurrentPrimary();
    CTaskSimpleReachBase* reach = ReachLeaf(ped);
    if (primary && primary->GetTypeId() != 514 && reach && dz < 2.0f && distance < 4.0f)
        ped->mind->eventQueue.Post(CEventKind46(fire->position, reach->moveMode, fire->strength), 0);
}

void CPedEventScanners::CheckFalling(CPedEntity* ped)
{
    if (!ped->IsStanding()) {
        if (ped->HasPedFlag(kFlagFalling) || CPedGeometry::IsPedUnsupported(ped))
            ped->mind->eventQueue.Post(CEventKind33(), 0);
        return;
    }
    // The flag outlives the fall while a type 33 event is still being answered, so the landing
    // response is not cut off from it; otherwise a standing ped loses it here.
    if (ped->HasPedFlag(kFlagFalling)) {
        const CEvent* current = ped->mind->responder.CurrentEvent();
        if (!current || current->TypeId() != 33)
            ped->SetPedFlag(kFlagFalling, false);
    }
}

void CPedEventScanners::CheckBurning(CPedEntity* ped)
{
    if (!ped->fire)
        return;
    CEventKind58 event;
    CTask* leaf = ped->mind->taskManager.CurrentLeaf();
    // The innermost task is really asked to stop here, before the event is queued. Players are not
    // asked, because the type test comes first. If the task refuses, the ped takes 5.0 damage
    // credited to whoever started the fire, and no burning event is posted in this call.
    if (!ped->IsPlayerType() && leaf && !leaf->RequestAbort(ped, ABORT_URGENCY_URGENT, &event)) {
        CWeaponInstance::RaiseDamageEvent(ped, ped->fire->creator, 37, 5.0f, 3, 0);
        return;
    }
    ped->mind->eventQueue.Post(event, 0);
}

void CPedEventScanners::ScanAttractivePeds(CPedEntity* ped)
{
    // A ped in a vehicle does not look, unless a mission created it.
    if (ped->creatorKind != PED_CREATOR_MISSION && IsInVehicle(ped))
        return;
    if (!Due(attractivePedTimer, kAttractivePedInterval))
        return;
    attractivePedTimer.Set(Now(), kAttractivePedInterval);
    const int32_t ownValue = ped->pedStats ? ped->pedStats->byte4 : 0;
    const CVec3& p = ped->GetPosition();
    const CVec3 forward = Forward(ped);
    CPedEntity* chosen = nullptr;
    for (CWorldEntity* e : ped->mind->pedScanner.entities) {
        CPedEntity* other = AsPedEntry(e);
        // The other ped's value has to be strictly higher than this ped's own, and a ped without
        // stats counts as 0, so equals are passed over.
        if (!other || other->pedType != kPedTypeCivFemale || !other->pedStats || other->pedStats->byte4 <= ownValue ||
            IsInVehicle(other))
            continue;
        const CVec3 offset = other->GetPosition() - p;
        if (!(offset.Length() < 100.0f))
            continue;
        // This is why the loop does not stop at the first choice: for a player, each candidate in
        // range is offered, whether or not it is in view.
        if (ped->IsPlayerType())
            CPlayerSightings::Offer(9, other);
        // The list is nearest first: the first one in view is the closest.
        if (!chosen && CVec3::Dot(offset, forward) > 0.0f &&
            CWorldGrid::IsLineClear(p, other->GetPosition(), true, false, false, false, false))
            chosen = other;
    }
    // The longer wait applies only if the queue took the event; a rejected one is tried again
    // after the normal interval.
    if (chosen && ped->mind->eventQueue.Post(CEventKind20(chosen), 0))
        attractivePedTimer.Set(Now(), 3000);
}

void CPedEventScanners::CheckTargetInOtherArea(CPedEntity* ped)
{
    // The cast rests on the task id 1000 found in the primary chains.
    const auto* attack = static_cast<const CTaskComplexAttackPed*>(ped->mind->FindTaskInPrimaryChains(1000));
    if (!attack || !attack->target)
        return;
    const CWorldEntity* mine = ped->groundEntity;
    const CWorldEntity* theirs = attack->target->groundEntity;
    // Areas are compared through what each of the two stands on, so nothing is posted while either
    // has no ground entity.
    if (mine && theirs && mine->m_area != theirs->m_area)
        ped->mind->eventQueue.Post(CEventKind67(attack->target), 0);
}

void CPedEventScanners::CheckEscalator(CPedEntity* ped)
{
    const CWorldEntity* ground = ped->groundEntity;
    if (!ground)
        return;
    const int32_t model = ground->m_modelIndex;
    const int32_t a = CModelIdTable::ids[CModelIdTable::EscStep], b = CModelIdTable::ids[CModelIdTable::EscStep8];
    // Both ids have to be set before they are compared, otherwise an unset id could match the
    // ground's model by accident.
    if ((CModelIdTable::IsSet(a) && model == a) || (CModelIdTable::IsSet(b) && model == b))
        ped->mind->eventQueue.Post(CEventKind74(), 0);
}

// Applies to a ped other than a player sitting in a boat that the player stands on, not one the
// player sits in.
void CPedEventScanners::CheckBoardedBoat(CPedEntity* ped)
{
    if (!IsInVehicle(ped) || ped->vehicle->physicsClass != kPhysicsClassBoat || ped->IsPlayerType())
        return;
    CPedEntity* player = CPlayerRecord::GetPed(-1);
    if (!player || player->groundEntity != ped->vehicle)
        return;
    CEventVehicleBoarded event(player, ped->vehicle, 10);
    // The response is fixed on the event before it is posted, as Post is given the finished event.
    event.responseTaskType = 706;
    ped->mind->eventQueue.Post(event, 0);
}

void CPedEventScanners::CheckDying(CPedEntity* ped)
{
    // Catches a ped whose health has run out while it still counts as living.
    if (ped->health > 0.0f || !ped->IsLiving() || Now() < ms_dyingRetryTime)
        return;
    // A hurt event already in the queue is left to do its work, so damage is not raised a second
    // time on top of it.
    if (ped->mind->eventQueue.FindByType(kHurtEventType))
        return;
    CWeaponInstance::RaiseDamageEvent(ped, nullptr, 54, 10.0f, 3, 0);
    // The damage may not end the ped's life at once, so the next attempt waits 2000 ms.
    ms_dyingRetryTime = Now() + 2000;
}
