/*
 * Drives a ped that wanders the footpaths as a chain of child tasks. The first child leaves a
 * vehicle or walks to a node; when a child finishes, its type id decides the next one, so the ids,
 * the two stored nodes and the direction carry the state from step to step. While a child runs,
 * the supervision applies changes requested from outside, checks for crowding, and calls the
 * variant's scan, which reacts to the surroundings mainly by posting events to the ped's mind. The
 * police variant places a chase or a held task ahead of that walk and falls back on it when
 * neither applies.
 */
#include "Code/tasks/RoamTasks.h"

#include <cmath>
#include <cstdlib>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/WantedState.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/peds/PolicePed.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/CrossingTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/PoliceTasks.h"
#include "Code/tasks/ProstituteTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/gameplay/RestrictedAreas.h"

namespace {

// These ids must equal what GetTypeId returns for the tasks BuildChild creates. MakeNextChild
// picks the following step by them, and SuperviseChild casts the child to a reach-point task on
// the strength of kGoToType alone.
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
constexpr float kRoamHoldBlend = 8.0f;
constexpr float kAnimBlend = 4.0f;
constexpr float kGoToHeight = 1.0f;
constexpr float kCrowdReach = 3.0f;
constexpr float kCrowdMargin = 1.0f;
constexpr float kMissingNodeDistanceSq = 999999.0f;
constexpr int32_t kRoamStuckMax = 30;
constexpr int32_t kWalkSpeech = 45;
constexpr float kWalkSpeechChance = 0.1f;
constexpr int32_t kScanIntervalMs = 50;
constexpr int32_t kScanPostponeMs = 100000;
constexpr float kGroupReach = 5.0f;
constexpr int16_t kAvoidGroupTask = 940;
constexpr float kChatReach = 10.0f;
constexpr float kAttractiveReach = 5.0f;
constexpr int32_t kAttractiveValue = 40000;
constexpr float kAttractiveHealth = 500.0f;
constexpr int32_t kCopCheckMs = 2000;
constexpr int32_t kClientValueDraw = 50000;
constexpr int16_t kBusinessTask = 1309;
constexpr int32_t kVehicleLookMs = 30000;
constexpr float kVehicleLookChance = 0.2f;
constexpr int32_t kPursuitType = 1103;
constexpr float kAlarmReach = 20.0f;
constexpr float kCriminalReach = 10.0f;
constexpr int32_t kCriminalScanMs = 30000;
constexpr int32_t kRoadBlockHoldMs = 100000;
constexpr int32_t kPursuitCooldownMs = 3000;
constexpr int32_t kTalkPartnerEvent = 19;
constexpr int32_t kChatTask = 1204;
constexpr int32_t kCoupleTask = 1215;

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

// The test is flat: height is ignored. The reach is the radius of the entity's collision sphere
// plus the margin, or the margin alone without a shape. A radius of 0.5 gives a reach of 1.5, so
// an entity blocks the point when the squared distance is below 2.25.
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

// Heading 0 looks along +y and grows counter-clockwise, so a heading of pi/2 gives (-1, 0). The
// compass direction of a roam runs the other way, clockwise from +y, so the two must not be mixed.
CVec3 RoamForward(const CPedEntity* ped)
{
    const float h = ped->GetHeading();
    return CVec3(-std::sin(h), std::cos(h), 0.0f);
}

bool RoamLineClear(const CVec3& from, const CVec3& to)
{
    return CWorldGrid::IsLineClear(from, to, true, false, false, true, false);
}

bool OnChatSurface(const CPedEntity* ped) { return CSurfaceTable::ms_table.GetFlagBit22(ped->StandingSurface()) != 0; }

// A vehicle without handling data counts as worth 0, which fails both the attractive-vehicle
// threshold and the client draw.
int32_t VehicleValue(const CVehicleEntity* v) { return v->handling ? v->handling->value30 : 0; }

// Neither chatting, in a couple, about to talk, nor of a type that never chats.
bool MayChat(const CPedEntity* ped)
{
    // The mind is used below without a check, so callers must know that it exists.
    // ScanForChatPartner tests it for the scanning ped, and for the other ped a current primary
    // task proves it.
    const int32_t type = ped->pedType;
    if (type == 6 || type == 20 || ped->IsPlayerType() || (type >= 7 && type <= 16))
        return false;
    return !ped->mind->FindTaskInPrimaryChains(kChatTask) && !ped->mind->FindTaskInPrimaryChains(kCoupleTask) &&
           !ped->mind->eventQueue.FindByType(kTalkPartnerEvent);
}

bool IsRoadBlockCop(const CPedEntity* ped)
{
    // The cast yields null for a ped that is not a CPolicePed, whatever its ped type says, and
    // such a ped counts as no road-block cop.
    const auto* cop = dynamic_cast<const CPolicePed*>(ped);
    return cop && cop->roadBlockCop;
}

// Sector difference round the compass: 0 (same) to 4 (opposite).
int32_t SectorDistance(int32_t a, int32_t b)
{
    // The shorter way round is taken: sectors 7 and 1 differ by 6, which becomes 8 - 6 = 2.
    const int32_t d = std::abs((a & 7) - (b & 7));
    return d > 4 ? 8 - d : d;
}

} // namespace

// ---- Construction ----

CTaskComplexRoam::CTaskComplexRoam(int32_t mode, uint8_t compassDirection, bool habits, float radius)
    : moveMode(mode), direction(compassDirection), nodeRadius(radius), flags(habits ? ROAM_HABITS : 0)
{
}

// The variant follows from the ped type; a null ped gets the normal roam. Every roam made here
// walks (mode 4), has habits on and starts in one of the eight compass sectors at random.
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

// The copy takes over the mode, the direction and the habits. Nodes, scan timer and pending flags
// start fresh, so it looks for its own way when it builds its first child.
CTask* CTaskComplexRoamNormal::Duplicate() const
{
    return new CTaskComplexRoamNormal(moveMode, direction, HasHabits(), kNodeRadius);
}

CTaskComplexRoamCop::~CTaskComplexRoamCop()
{
    // The held task belongs to this roam and only duplicates of it are handed out as children, so
    // deleting it here cannot pull a running child away. The tracked reference set by
    // ScanForCriminals is released as well.
    delete heldTask;
    UntrackRef(lastCriminal);
}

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
    // The duration is also kept in a field, because Duplicate needs it: a copy begins with the
    // full time again, not with the time left.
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

// ---- Scans ----

bool CTaskComplexRoamNormal::RunScans(CTaskComplexRoam* roam, CTaskTimer& timer, int32_t nextScanTime,
                                      CPedEntity* ped)
{
    // The first call merely arms the timer. Timer and next-scan time come in as parameters because
    // the prostitute's roam keeps its own pair and does not derive from the normal one.
    if (!timer.started)
        timer.Start(kScanIntervalMs);
    if (static_cast<int32_t>(CFrameClock::gameTimeMs) < nextScanTime || !timer.IsDone())
        return false;
    timer.Start(kScanIntervalMs);
    // The order is a priority: the first scan that posts an event stops the others, so at most one
    // of the three fires per round.
    if (!ScanForGroups(roam, ped) && !ScanForChatPartner(roam, ped) && !ScanForAttractiveVehicle(ped))
        return false;
    // The next-scan time was passed by value, so the delay has to be written into the task itself,
    // which PostponeScans finds through the ped.
    PostponeScans(ped, roam->GetVariantKind());
    return true;
}

void CTaskComplexRoamNormal::PostponeScans(CPedEntity* ped, int32_t kind)
{
    // Works on whatever the ped is doing now, which need not be a roam. The type id has to be
    // checked before the first cast and the kind before the second, since only the normal and the
    // prostitute kinds have a next-scan time. Other kinds are left alone.
    CTask* task = ped->mind ? ped->mind->taskManager.CurrentPrimary() : nullptr;
    if (!task || task->GetTypeId() != 912)
        return;
    auto* roam = static_cast<CTaskComplexRoam*>(task);
    if (roam->GetVariantKind() != kind)
        return;
    // At game time 20000 the scans resume at 120000.
    const int32_t later = static_cast<int32_t>(CFrameClock::gameTimeMs) + kScanPostponeMs;
    if (kind == KIND_NORMAL)
        static_cast<CTaskComplexRoamNormal*>(roam)->SetNextScanTime(later);
    else if (kind == KIND_PROSTITUTE)
        static_cast<CTaskComplexRoamProstitute*>(roam)->nextScanTime = later;
}

bool CTaskComplexRoamNormal::ScanForGroups(CTaskComplexRoam* roam, CPedEntity* ped)
{
    if (!ped->mind || FindSquadOfPed(ped) || roam->nextNode.IsNone())
        return false;
    // Positions are taken relative to the point the ped is walking to. A positive dot product
    // means the other ped is on the same side of that point, so squads beyond the node are
    // ignored. With the point at the origin, the ped at (0, -6) and another at (1, -3), all level,
    // the product is 18 and the squared distance 10, below 25, so the other one counts.
    const CVec3 n = GoToPoint(ped, roam->nextNode);
    const CVec3 mine = ped->GetPosition() - n;
    for (CWorldEntity* e : ped->mind->pedScanner.entities) {
        if (!e || e == ped)
            continue;
        const CVec3 theirs = e->GetPosition() - n;
        if (CVec3::Dot(mine, theirs) <= 0.0f || theirs.LengthSquared() >= kGroupReach * kGroupReach)
            continue;
        // A ped without a squad, or in a squad without followers, gives no reason to react.
        const CPedSquad* squad = FindSquadOfPed(static_cast<CPedEntity*>(e));
        if (!squad || squad->FollowerTotal() <= 0)
            continue;
        CEventKind37 seen(e);
        seen.responseTaskType = kAvoidGroupTask;
        ped->mind->eventQueue.Post(seen, 0);
        return true;
    }
    return false;
}

bool CTaskComplexRoamNormal::ScanForChatPartner(CTaskComplexRoam* roam, CPedEntity* ped)
{
    // Chatting needs a suitable surface, a pace no faster than walking, an idle streamer and a
    // player outside a riot area.
    if (!ped->mind || !OnChatSurface(ped) || roam->moveMode > 4 || CResourceStreamer::IsBusy() ||
        IsPlayerInRiotArea())
        return false;
    if (const CVehicleEntity* v = CPlayerRecord::GetVehicle(-1, false))
        if (v->moveSpeed.LengthSquared() > 0.04f)
            return false;
    if (!MayChat(ped))
        return false;
    for (CWorldEntity* e : ped->mind->pedScanner.entities) {
        if (!e || e == ped)
            continue;
        auto* other = static_cast<CPedEntity*>(e);
        // Only a ped whose current primary task is itself a roam may be drawn into a chat. The
        // check also proves that its mind exists, which the calls below rely on.
        const CTask* primary = other->mind ? other->mind->taskManager.CurrentPrimary() : nullptr;
        if (!OnChatSurface(other) || !primary || primary->GetTypeId() != 912)
            continue;
        if (!MayChat(other) || !PedsAreFriendly(ped, other))
            continue;
        // The vector runs from this ped to the other, so the two signs together mean that they
        // face each other. With this ped looking along +y and the other 5 units ahead looking
        // back, the products are 5 and -5. The costlier line test comes last.
        const CVec3 d = other->GetPosition() - ped->GetPosition();
        if (d.LengthSquared() >= kChatReach * kChatReach || CVec3::Dot(RoamForward(ped), d) <= 0.0f ||
            CVec3::Dot(RoamForward(other), d) >= 0.0f || !RoamLineClear(ped->GetPosition(), other->GetPosition()))
            continue;
        // The first argument tells the two sides apart: 0 goes to the ped that was found, 1 to the
        // one that scanned.
        other->mind->eventQueue.Post(CEventTalkPartner(0, ped), 0);
        ped->mind->eventQueue.Post(CEventTalkPartner(1, other), 0);
        // The cast holds because the partner's primary task was seen to be type 912 above. Its own
        // kind is passed, as it may differ from this roam's; the scanning ped is postponed by
        // RunScans when this returns true.
        const CTask* theirs = other->mind->taskManager.CurrentPrimary();
        PostponeScans(other, static_cast<const CTaskComplexRoam*>(theirs)->GetVariantKind());
        return true;
    }
    return false;
}

bool CTaskComplexRoamNormal::ScanForAttractiveVehicle(CPedEntity* ped)
{
    if (!ped->mind)
        return false;
    for (CWorldEntity* e : ped->mind->vehicleScanner.entities) {
        // Scanner entries may be null, so the cast result is tested before anything is read from
        // it. The ped's own vehicle is skipped.
        auto* v = static_cast<CVehicleEntity*>(e);
        if (!v || v == ped->vehicle || VehicleValue(v) <= kAttractiveValue || v->health <= kAttractiveHealth)
            continue;
        const CVec3 d = v->GetPosition() - ped->GetPosition();
        if (d.LengthSquared() >= kAttractiveReach * kAttractiveReach || CVec3::Dot(RoamForward(ped), d) <= 0.0f ||
            !RoamLineClear(ped->GetPosition(), v->GetPosition()))
            continue;
        ped->mind->eventQueue.Post(CEventAttractiveVehicle(v), 0);
        return true;
    }
    return false;
}

void CTaskComplexRoamNormal::ScanSurroundings(CPedEntity* ped) { RunScans(this, scanTimer, nextScanTime, ped); }

void CTaskComplexRoamProstitute::ScanSurroundings(CPedEntity* ped)
{
    // This has to be worked out before RunScans, which restarts the timer; asked afterwards, the
    // timer would no longer be done and the look for a client would not come up.
    const bool due = scanTimer.started && static_cast<int32_t>(CFrameClock::gameTimeMs) >= nextScanTime &&
                     scanTimer.IsDone();
    CTaskComplexRoamNormal::RunScans(this, scanTimer, nextScanTime, ped);
    if (due && static_cast<int32_t>(CFrameClock::gameTimeMs) > nextCopCheck)
        ScanForClient(ped);
}

bool CTaskComplexRoamProstitute::ScanForClient(CPedEntity* ped)
{
    // Set before any test, so a look that finds nothing also uses up the two seconds.
    nextCopCheck = static_cast<int32_t>(CFrameClock::gameTimeMs) + kCopCheckMs;
    if (!ped->mind)
        return false;
    // One police ped anywhere among the scanned peds calls off the whole look, hence a separate
    // pass before any client is considered.
    for (CWorldEntity* e : ped->mind->pedScanner.entities)
        if (e && static_cast<CPedEntity*>(e)->pedType == 6)
            return false;
    for (CWorldEntity* e : ped->mind->pedScanner.entities) {
        auto* client = static_cast<CPedEntity*>(e);
        CPlayerRecord* record = client ? CPlayerRecord::ForPed(client) : nullptr;
        const CVehicleEntity* v = client ? client->vehicle : nullptr;
        // Only peds with a player record and a vehicle qualify, and not a player whose last
        // prostitute was this ped.
        if (!record || !v || record->playerData.lastProstitute == ped)
            continue;
        // The dearer the car, the likelier the offer: a value of 20000 passes for draws 0 to 19999
        // out of 50000, about 40 percent of looks, and from 50000 up it passes every time. The
        // speed test is (50 * speed) squared below 4, that is a speed under 0.04.
        if (GameRandomBelow(kClientValueDraw) >= VehicleValue(v) || v->moveSpeed.LengthSquared() * 2500.0f >= 4.0f)
            continue;
        if (!CTaskComplexProzzy::ClientCanDoBusiness(ped, client))
            continue;
        CEventKind39 offer(client);
        offer.responseTaskType = kBusinessTask;
        ped->mind->eventQueue.Post(offer, 0);
        return true;
    }
    return false;
}

void CTaskComplexRoamCriminal::ScanForVehicles(CPedEntity* ped)
{
    const int32_t now = static_cast<int32_t>(CFrameClock::gameTimeMs);
    if (!scanTimer.started) {
        scanTimer.Start(kScanIntervalMs);
        // The random first delay, up to 30 s, keeps criminals created together from looking at the
        // same moment.
        nextLookTime = now + GameRandomBelow(kVehicleLookMs);
        return;
    }
    if (!scanTimer.IsDone())
        return;
    scanTimer.Start(kScanIntervalMs);
    if (now < nextLookTime || !ped->mind)
        return;
    // The nearest vehicle is found by comparing distances among those the ped can take, so the
    // result does not depend on the scanner's order.
    CVehicleEntity* nearest = nullptr;
    float best = 0.0f;
    for (CWorldEntity* e : ped->mind->vehicleScanner.entities) {
        auto* v = static_cast<CVehicleEntity*>(e);
        if (!v || !CCarDoorAccess::CanPedTakeVehicle(v, ped))
            continue;
        const float d2 = (v->GetPosition() - ped->GetPosition()).LengthSquared();
        if (!nearest || d2 < best) {
            nearest = v;
            best = d2;
        }
    }
    // Without a fit vehicle the look time stays as it is, and the search repeats at the next timer
    // round instead of 30 s later.
    if (!nearest)
        return;
    // The wait starts before the draw, so a look that posts nothing, about four in five, costs the
    // same 30 s.
    nextLookTime = now + kVehicleLookMs;
    if (static_cast<float>(GameRandom()) / 2147483648.0f < kVehicleLookChance)
        ped->mind->eventQueue.Post(CEventKind28(nearest), 0);
}

void CTaskComplexRoamCop::ScanSurroundings(CPedEntity* ped)
{
    if (!scanTimer.started)
        scanTimer.Start(kScanIntervalMs);
    // Nothing is scanned during a chase.
    if (child && child->GetTypeId() == kPursuitType)
        return;
    if (!scanTimer.IsDone())
        return;
    scanTimer.Start(kScanIntervalMs);
    CheckPlayerVehicle(ped);
    if (static_cast<int32_t>(CFrameClock::gameTimeMs) >= nextCriminalScan)
        ScanForCriminals(ped);
}

void CTaskComplexRoamCop::CheckPlayerVehicle(CPedEntity* ped)
{
    const CVehicleEntity* v = CPlayerRecord::GetVehicle(-1, false);
    auto* player = dynamic_cast<CPlayerPedEntity*>(CPlayerRecord::GetPed(-1));
    if (!v || !player)
        return;
    // Only a horn timer other than 0 and 0xFFFF counts as sounding, and a wreck is ignored.
    if (v->vehicleKind == 0 && v->hornTimer != 0 && v->hornTimer != 0xFFFF &&
        v->GetStatus() != VEHICLE_STATUS_WRECKED &&
        (v->GetPosition() - ped->GetPosition()).LengthSquared() < kAlarmReach * kAlarmReach)
        player->RaiseWantedLevel(1);
    // The level is read after the alarm test, so a raise made there is already taken into account.
    // A player who is wanted already gains nothing more for sitting in a police vehicle.
    const CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    if (wanted && wanted->level == 0 && v->IsPoliceModel())
        player->RaiseWantedLevel(1);
}

bool CTaskComplexRoamCop::ScanForCriminals(CPedEntity* ped)
{
    if (!ped->mind)
        return false;
    for (CWorldEntity* e : ped->mind->pedScanner.entities) {
        auto* other = static_cast<CPedEntity*>(e);
        // Skipping the ped reported last keeps the cop from reporting the same one twice in a row.
        if (!other || other == ped || other == lastCriminal)
            continue;
        if (other->pedType != 20 && !(other->pedType >= 7 && other->pedType <= 16))
            continue;
        const CTask* primary = other->mind ? other->mind->taskManager.CurrentPrimary() : nullptr;
        if (!primary || primary->GetTypeId() != 912)
            continue;
        const CVec3 d = other->GetPosition() - ped->GetPosition();
        if (d.LengthSquared() >= kCriminalReach * kCriminalReach || CVec3::Dot(RoamForward(ped), d) <= 0.0f ||
            !RoamLineClear(ped->GetPosition(), other->GetPosition()))
            continue;
        // Both sides are told: the cop about the criminal and the criminal about the cop. The
        // other's mind exists, as its primary task was found through it.
        ped->mind->eventQueue.Post(CEventKind25(other), 0);
        other->mind->eventQueue.Post(CEventKind26(ped), 0);
        // Only a hit delays the next scan, by 30 s; fruitless scans repeat with the 50 ms timer.
        nextCriminalScan = static_cast<int32_t>(CFrameClock::gameTimeMs) + kCriminalScanMs;
        RetargetRef(lastCriminal, other);
        return true;
    }
    return false;
}

// ---- The cop's pursuit ----

CTask* CTaskComplexRoamCop::MakeFirstChild(CPedEntity* ped)
{
    // The choices are in order of rank: the road block, then the chase, then the held task, then
    // the plain roam. A ped in this roam that is not type 6 behaves like any other walker.
    if (ped->pedType != 6)
        return CTaskComplexRoam::MakeFirstChild(ped);
    if (IsRoadBlockCop(ped))
        return new CTaskSimpleHoldStill(kRoadBlockHoldMs, 1, 0, kRoamHoldBlend);
    CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    if (wanted && wanted->level > 0 && !(child && child->GetTypeId() == kPursuitType) &&
        wanted->MakeRoomForPursuer(ped))
        return new CTaskComplexPoliceChasePlayer;
    // A copy is handed out, so the original is still there to be started again after a chase.
    if (heldTask)
        return heldTask->Duplicate();
    return CTaskComplexRoam::MakeFirstChild(ped);
}

CTask* CTaskComplexRoamCop::MakeNextChild(CPedEntity* ped)
{
    if (ped->pedType != 6)
        return CTaskComplexRoam::MakeNextChild(ped);
    if (IsRoadBlockCop(ped))
        return nullptr;
    const int32_t finished = child ? child->GetTypeId() : -1;
    if (finished == kPursuitType) {
        // The cooldown starts as the chase ends; SuperviseChild reads it and leaves the current
        // child alone until the 3 s are over.
        pursuitCooldown.Start(kPursuitCooldownMs);
        return heldTask ? heldTask->Duplicate() : CTaskComplexRoam::MakeFirstChild(ped);
    }
    if (heldTask)
        return finished == heldTask->GetTypeId() ? nullptr : heldTask->Duplicate();
    return CTaskComplexRoam::MakeNextChild(ped);
}

CTask* CTaskComplexRoamCop::SuperviseChild(CPedEntity* ped)
{
    if (ped->pedType != 6)
        return CTaskComplexRoam::SuperviseChild(ped);
    const int32_t type = child->GetTypeId();
    CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    if (wanted && wanted->level > 0 && type != kPursuitType && wanted->MakeRoomForPursuer(ped)) {
        if (pursuitCooldown.started && !pursuitCooldown.IsDone())
            return child;
        // The running child may refuse the abort. It is then kept, and the attempt is repeated on
        // a later supervision.
        if (child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return new CTaskComplexPoliceChasePlayer;
        return child;
    }
    // A chase or a held task runs without the base supervision, so no scans, crowd checks or
    // direction changes touch it.
    if (type == kPursuitType || heldTask)
        return child;
    return CTaskComplexRoam::SuperviseChild(ped);
}

// ---- Outside changes ----

void CTaskComplexRoam::SetDirection(uint8_t compassDirection)
{
    if (compassDirection == direction)
        return;
    // Only a note is left here. SuperviseChild acts on it once a go-to is running, so a wait at a
    // crossing or a head scratch is not cut short.
    direction = compassDirection;
    flags |= ROAM_DIRECTION_CHANGED;
}

void CTaskComplexRoam::CopyTarget(const CTaskComplexRoam& other)
{
    // Equal nodes mean there is nothing to retarget, and then the other roam's direction is not
    // taken over either.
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
    // Also the ceiling of the result: a node farther off than about 1000 units reports the same
    // 999999.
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
    // The seed is the low byte of the ped's own random number, so one ped gets the same spot on a
    // node at every call, while different peds can spread out.
    CVec3 p = CRoadNetwork::PedPositionOnNode(node, PedSeed(ped));
    p.z += kGoToHeight;
    return p;
}

// Both node pointers are read and written, so a caller that only wants to look ahead must pass
// copies. The direction goes in by value, which lets callers name the same field as the sector
// output: the ped then carries on in the sector of the link it took.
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
    // Fewer than three links is a mere bend or an end, with nothing to choose.
    const CRoadNode* junction = CRoadNetwork::NodeAt(nextNode);
    if (!junction || junction->LinkCount() < 3)
        return;
    const int32_t frame = static_cast<int32_t>(CFrameClock::frameCounter);
    if (frame == lastTurnFrame || !HasHabits())
        return;
    lastTurnFrame = frame;
    // The frame and the ped's number replace a random draw, and unsigned arithmetic lets the
    // product wrap harmlessly. Frame 1000 with number 85 gives 3085 % 100 = 85, a right turn. Left
    // comes up for 9 of the 100 values, right for 10.
    const int32_t r = static_cast<int32_t>((static_cast<uint32_t>(frame) * 3u + ped->m_random) % 100u);
    int32_t turn;
    if (r >= 91)
        turn = 6;   // 90 degrees left
    else if (r >= 81)
        turn = 2;   // 90 degrees right
    else
        return;
    const uint8_t turned = static_cast<uint8_t>((direction + turn) & 7);
    // The turn is tried on copies, so the real nodes stay put; the caller takes the actual step
    // afterwards. With direction 1, sector 5 is refused (distance 4) and sector 6 accepted
    // (distance 3).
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
    // Crowding matters only within 3 units of the point. Closer in, just the nearest ped and the
    // nearest vehicle are tested, not the whole scan.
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
    // Stopping here lets MakeNextChild move on to the node after. That node is examined on copies
    // first; if it leads back or is crowded too, the flag turns the next step into a head scratch.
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
    // Needs its data ready: nextNode for the walking and crossing tasks, ped->vehicle for 704 and
    // 719.
    switch (type) {
    case kGoToType:
        return new CTaskSimpleReachPoint(moveMode, GoToPoint(ped, nextNode), nodeRadius);
    case kWaitForLightsType:
    case kLookBeforeCrossingType: {
        const CVec3 point = CRoadNetwork::PedPositionOnNode(nextNode, PedSeed(ped));
        const CVec3& p = ped->GetPosition();
        // The inverse of RoamForward: a point straight along +x gives atan2(-1, 0), which is
        // -pi/2, and RoamForward of that heading is (1, 0).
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
        list->AddStep(new CTaskSimpleHoldStill(kDeadEndHoldMs, 0, 0, kRoamHoldBlend));
        list->AddStep(new CTaskSimplePlayAnim(ped->animGroup, kRoadCrossAnim, false, kAnimBlend));
        list->AddStep(new CTaskSimpleScratchHead);
        // By now nextNode is already the node the ped came from, so this last step walks it back.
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
    // The turn is decided before the step, since the step uses the direction and then overwrites
    // it with the sector of the link taken.
    StepToNextNode(ped, direction, &previousNode, &nextNode, &direction);
    // Without a node there is nowhere to walk to: the ped scratches its head and tries again.
    if (nextNode.IsNone())
        return BuildChild(ped, kScratchHeadType);
    return BuildChild(ped, kGoToType);
}

CTask* CTaskComplexRoam::MakeNextChild(CPedEntity* ped)
{
    // The finished child's type is the whole state of the walk; a type not listed gives no next
    // child.
    const int32_t finished = child ? child->GetTypeId() : -1;
    switch (finished) {
    case kWaitForLightsType:
    case kLookBeforeCrossingType:
        // The step was already made before the crossing was waited for, so the nodes must not move
        // again here.
        return BuildChild(ped, kGoToType);
    case kGoToType:
    case kTaskListType: {
        if (flags & ROAM_CROWDED_AHEAD) {
            flags &= static_cast<uint8_t>(~ROAM_CROWDED_AHEAD);
            return BuildChild(ped, kScratchHeadType);
        }
        MaybeTurnAtJunction(ped);
        // Kept from before the step to spot a dead end. Walking from A to B, the step makes B the
        // previous node; if the new next node is A, the path only leads back.
        const CNodeAddress remembered = previousNode;
        StepToNextNode(ped, direction, &previousNode, &nextNode, &direction);
        if (nextNode == remembered)
            return BuildChild(ped, kTaskListType);
        if (nextNode.IsValid() && previousNode.IsValid() && !(nextNode == previousNode)) {
            // The light crossing is tested first, so a pair of nodes that answers to both gets the
            // wait for the lights. Without habits the ped walks straight across.
            if (HasHabits() && CRoadNetwork::IsLightCrossing(previousNode, nextNode))
                return BuildChild(ped, kWaitForLightsType);
            if (HasHabits() && CRoadNetwork::IsCrossing(previousNode, nextNode))
                return BuildChild(ped, kLookBeforeCrossingType);
            return BuildChild(ped, kGoToType);
        }
        return BuildChild(ped, kScratchHeadType);
    }
    case kScratchHeadType:
        // One sector is 45 degrees clockwise, with 7 wrapping to 0. The step starts from the new
        // direction, and the ped scratches its head again if no usable pair of nodes comes out.
        direction = static_cast<uint8_t>((direction + 1) & 7);
        StepToNextNode(ped, direction, &previousNode, &nextNode, &direction);
        if (nextNode.IsNone() || previousNode.IsNone() || nextNode == previousNode)
            return BuildChild(ped, kScratchHeadType);
        return BuildChild(ped, kGoToType);
    case kLeaveVehicleType:
        // If the ped still sits in the vehicle after trying to leave, it drives for 2 s, and
        // MakeFirstChild then has it try again.
        return SittingInVehicle(ped) ? BuildChild(ped, kTimedDriveType) : MakeFirstChild(ped);
    case kTimedDriveType:
        return MakeFirstChild(ped);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexRoam::SuperviseChild(CPedEntity* ped)
{
    // Expects a running child. Leaving a vehicle and the short drive are exempt from everything
    // below.
    const int32_t type = child->GetTypeId();
    if (type == kLeaveVehicleType || type == kTimedDriveType)
        return child;
    if ((flags & ROAM_DIRECTION_CHANGED) && type == kGoToType) {
        flags &= static_cast<uint8_t>(~ROAM_DIRECTION_CHANGED);
        // Clearing both nodes drops the old route, so the step in MakeFirstChild starts from the
        // ped's position in the new direction.
        previousNode = CNodeAddress{};
        nextNode = CNodeAddress{};
        return MakeFirstChild(ped);
    }
    if ((flags & ROAM_PATH_COPIED) && type == kGoToType) {
        flags &= static_cast<uint8_t>(~ROAM_PATH_COPIED);
        // The go-to keeps running and only gets a new target. Crowd check and scans are skipped
        // for this one supervision.
        static_cast<CTaskSimpleReachPoint*>(child)->Retarget(GoToPoint(ped, nextNode), kNodeRadius);
    } else {
        CheckCrowdedNode(ped);
        ScanSurroundings(ped);
    }
    if (type == kGoToType) {
        // Copied each time, so a change of the roam's pace reaches a walk already under way.
        static_cast<CTaskSimpleReachPoint*>(child)->moveMode = moveMode;
        if (moveMode <= 4 && GameRandomUnit() < kWalkSpeechChance)
            ped->Speak(kWalkSpeech);
    }
    // The abort is requested only once the ped counts as stuck for more than 30 frames, as it
    // stands last in the condition. If it is refused, the child goes on. The head scratch then
    // leads to a new direction.
    if (ped->mind && ped->mind->stuckFrames > kRoamStuckMax && child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return BuildChild(ped, kScratchHeadType);
    return child;
}
