/*
 * Runs a street gang as two cooperating tasks, one for the leader and one for each follower, over
 * a shared squad. MakeFirstChild and MakeNextChild choose the next child task; SuperviseChild
 * watches over it and returns the same child to carry on, another to switch to, or null to end.
 * The leader stands, wanders and looks for cars and peds, while a follower seeks an offset from
 * the leader that is worked out anew as the leader walks or stops. Both finish in the shared idle
 * helpers, where gestures wait until the gang anims are held and the ped is in view.
 */
#include "Code/tasks/GangTasks.h"

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/PedIk.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/CoupleTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PartnerTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/SignalTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"

// Rows are indexed by the follower's slot, which must lie in 0 to 7. Slot 2 stands 1.0 along world
// y from the leader, whichever way the leader faces.
const float kGangStandingOffsets[8][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f},  {0.0f, 1.0f},   {-1.0f, 0.0f},
                                          {1.0f, 0.0f},  {-1.0f, -1.0f}, {0.0f, -1.0f}, {1.0f, -1.0f}};
const float kGangMovingOffsets[8][2] = {{-1.0f, 0.0f},   {1.0f, 0.0f},  {0.0f, -1.25f},  {-1.25f, -1.25f},
                                        {1.25f, -1.25f}, {0.0f, -2.5f}, {-1.0f, -2.5f}, {1.0f, -2.5f}};

namespace {

constexpr int32_t kGangsGroup = 52;
constexpr int32_t kPedFlagNoLookAt = 64 + 22;   // the mind makes no glances and look-at requests pass the ped by
constexpr int32_t kSeekType = 907;
constexpr int32_t kExhaleMs = 2700;
constexpr uint8_t kCreatedByMission = 2;   // the creation source of a vehicle a mission script made

CTask* Hold(int32_t ms) { return new CTaskSimpleHoldStill(ms, 0, 0, 8.0f); }

CTask* TimedWander(int32_t durationMs, float radius)
{
    return new CTaskComplexRoamTimed(4, static_cast<uint8_t>(GameRandomBelow(8)), durationMs, true, radius);
}

bool IsProp(const CWorldEntity* object, uint16_t model)
{
    // A prop model still at kNoPropModel matches no object. The cast brings the unsigned id to the
    // signed form of m_modelIndex before they are compared.
    return object && model != CPedSquad::kNoPropModel && object->m_modelIndex == static_cast<int16_t>(model);
}

// Both ends of the id range are included. An anim counts as soon as the clump has an association
// for it, even one that is still blending in or out.
bool AnyAnimRunning(const CPedEntity* ped, int32_t first, int32_t last)
{
    const SgClump* clump = ped->GetClump();
    if (!clump)
        return false;
    for (int32_t id = first; id <= last; ++id)
        if (AnimClumpGetAssociation(clump, id))
            return true;
    return false;
}

int32_t GoToMoveMode(const CPedEntity* ped)
{
    const CTask* leaf = ped->mind ? ped->mind->taskManager.CurrentLeaf() : nullptr;
    // The type test has to come before the cast. A ped without a mind, or one whose leaf is some
    // other task, answers 1.
    return IsReachPointTask(leaf) ? static_cast<const CTaskSimpleReachBase*>(leaf)->moveMode : 1;
}

// The "exhale" puff at the ped's head once the timer set by a smoke anim has run out.
void Exhale(CPedEntity* ped, CTaskTimer& timer)
{
    // A timer that was never set, or has already fired, must not puff. Returning here when the
    // clump is missing leaves the timer armed for a later pass.
    if (!timer.started || !timer.IsDone() || !ped->GetClump())
        return;
    SgFrame* frame = SgClumpGetFrame(ped->GetClump());
    if (CFxEffectInstance* puff = gFxCore.CreateEffectByName("exhale", CVec3(0.0f, 0.1f, 0.0f),
                                                             frame ? &frame->modelling : nullptr, false)) {
        puff->AttachToBone(ped, 5);
        puff->StartAndAutoDestroy();
    }
    // Disarming even when no effect could be created gives one attempt per start and lets the next
    // smoke anim arm the timer again.
    timer.started = 0;
}

void Glance(CPedEntity* ped, CPedSquad* squad, CPedEntity* fallback, const char* tag)
{
    // A roll of 96 to 99 goes on, 4 passes in 100, and a look-at that is already running is left
    // alone.
    if (CPedIkRequests::HasLookAt(ped) || GameRandomBelow(100) <= 95)
        return;
    const int32_t time = 3000 + GameRandomBelow(2000);
    // An empty slot means no glance. A ped that draws itself looks at the fallback, which is the
    // leader for a follower and nothing for the gang leader.
    CPedEntity* member = squad->PedInSlot(GameRandomBelow(8));
    if (member == ped)
        member = fallback;
    if (member)
        CPedIkRequests::RequestLookAt(tag, ped, member, time, 5, nullptr, 1, 500, 3, 0.15f, false);
}

// The gang's idle life: talk and hand signs with nothing carried; drinking, smoking and passing the prop to a near
// member otherwise. Answers the child to go on or a new pass of the prop.
CTask* IdleLife(CTask* current, CPedEntity* ped, CPedSquad* squad, CTaskTimer& exhale, bool isLeader)
{
    CPedTaskManager& tasks = ped->mind->taskManager;
    CWorldEntity* object = ped->GetCarriedObject();
    if (!object) {
        // Gestures go into secondary slot 4, so a task already there blocks a new gesture instead
        // of being replaced by it.
        if (ped->IsGangHandSigning() || tasks.GetSecondary(4))
            return current;
        const bool standing = ped->currentMoveState == 1;
        bool gestured = false;
        const int32_t k = GameRandomBelow(500);
        // Five values of 500 give a talk gesture, about 1% of passes. The single value 100 gives a
        // hand sign, which a follower makes only while standing.
        if (k >= 51 && k <= 55) {
            tasks.AssignSecondary(new CTaskSimplePlayAnim(kGangsGroup, 279 + GameRandomBelow(8), false, 4.0f), 4);
            gestured = true;
        } else if (k == 100 && (isLeader || standing)) {
            tasks.AssignSecondary(new CTaskComplexGangHandSign(-1, 4.0f), 4);
            gestured = true;
        }
        if (!isLeader && gestured && standing) {
            const int32_t line = GameRandomBelow(10);
            // The values 0 to 2 give 45, 3 to 7 give 166, 8 gives 24 and 9 gives 201, that is 30,
            // 50, 10 and 10 percent.
            ped->Speak(line <= 2 ? 45 : line <= 7 ? 166 : line == 8 ? 24 : 201, 0, 0, 0, 0, 0, 1.0f);
        }
        return current;
    }

    const bool bottle = IsProp(object, CPedSquad::bottleModel);
    const bool cigarette = IsProp(object, CPedSquad::cigaretteModel);
    // Anims 299 to 302 are the drinks and smokes ChooseGangIdleAnim can pick. While one runs, the
    // present look-at is cancelled and the flag holds off new ones. SuperviseChild clears the flag
    // at the start of its next pass, so it has to be set again here each time.
    if (AnyAnimRunning(ped, 299, 302)) {
        if (CPedIkRequests::HasLookAt(ped))
            CPedIkRequests::CancelLookAt(ped, 250);
        ped->SetPedFlag(kPedFlagNoLookAt, true);
    }
    if (const SgClump* clump = ped->GetClump()) {
        for (const int32_t smoke : {300, 302}) {
            const CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, smoke);
            // Arming is limited to the first 0.5 of the anim, so the puff follows kExhaleMs after
            // the start of the smoke. When the timer fires the anim is normally past that window,
            // and one play does not arm it twice.
            if (a && a->currentTime < 0.5f && !exhale.started)
                exhale.Start(kExhaleMs);
        }
    }
    if (isLeader) {
        if (bottle)
            ped->Speak(23, 0, 0, 0, 0, 0, 0.2f);
        else if (cigarette)
            ped->Speak(200, 0, 0, 0, 0, 0, 0.2f);
    }
    if (tasks.FindCurrentTaskOfType(1211))
        return current;
    // 499 passes in 500 end inside this block. One in 100 of them draws a new anim for the task
    // that holds the prop; the others change nothing.
    if (GameRandomBelow(500) != 200) {
        if (GameRandomBelow(100) == 50)
            if (auto* hold = static_cast<CTaskSimpleHoldEntity*>(tasks.FindCurrentTaskOfType(307)))
                hold->SetAnim(ChooseGangIdleAnim(ped, object), kGangsGroup);
        return current;
    }

    // Pass the prop to the nearest member.
    if (AnyAnimRunning(ped, 299, 302))
        return current;
    float d2 = 0.0f;
    CPedEntity* member = squad->NearestMemberTo(ped, &d2);
    // The receiver must be nearer than 4.0 (16.0 squared), carry nothing, have current weapon type
    // 0 and own a mind, since an event is posted to it below. A player never passes the prop on
    // from here.
    if (!member || d2 >= 16.0f || ped->IsPlayerType() || member->GetCarriedObject() || member->CurrentWeaponType() != 0 ||
        !member->mind)
        return current;
    // An object that is not the bottle takes the cigarette lines. When the leader gives, the
    // receiver speaks; when a follower gives, an even draw picks the receiver or the giver.
    if (isLeader) {
        member->Speak(bottle ? 24 : 201, 0, 0, 0, 0, 0, 1.0f);
    } else {
        const int32_t k2 = GameRandomBelow(500);
        if (bottle) {
            if (k2 < 250)
                member->Speak(24, 0, 0, 0, 0, 0, 1.0f);
            else
                ped->Speak(23, 1500, 0, 0, 0, 0, 1.0f);
        } else if (k2 > 249) {
            ped->Speak(200, 1500, 0, 0, 0, 0, 1.0f);
        } else {
            member->Speak(201, 0, 0, 0, 0, 0, 1.0f);
        }
    }
    // Both sides have to take part: the receiver learns of the pass through its event queue, while
    // the giver gets the pass task as its new child.
    member->mind->eventQueue.Post(CEventKind89(ped, 0), 0);
    return new CTaskComplexPassObject(member, 1);
}

} // namespace

// With a prop, half the draws give a plain gesture and half the drink or smoke. A bottle gives 279
// to 282 or else 299, a cigarette 279 to 286 or else 300; models 103 and 105 get 301 and 302
// instead. With neither prop the result is 279 to 286.
int32_t ChooseGangIdleAnim(const CPedEntity* ped, const CWorldEntity* object)
{
    const bool bottle = IsProp(object, CPedSquad::bottleModel);
    const bool cigarette = IsProp(object, CPedSquad::cigaretteModel);
    if (!bottle && !cigarette)
        return 279 + GameRandomBelow(8);
    const bool femaleModel = ped->m_modelIndex == 103 || ped->m_modelIndex == 105;
    if (bottle) {
        if ((GameRandom() & 1) == 0)
            return 279 + GameRandomBelow(4);
        return femaleModel ? 301 : 299;
    }
    if ((GameRandom() & 1) == 0)
        return 279 + GameRandomBelow(8);
    return femaleModel ? 302 : 300;
}

// ---- The leader ----

CTaskComplexGangLeader::~CTaskComplexGangLeader() { ReleaseGangAnims(animsHeld); }

bool CTaskComplexGangLeader::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // The child decides first. If it refuses, this task lives on and the flag stays; once it
    // agrees, the flag is cleared here because SuperviseChild may not run again to do it.
    if (child && !child->RequestAbort(ped, urgency, event))
        return false;
    ped->SetPedFlag(kPedFlagNoLookAt, false);
    return true;
}

// Also serves as MakeFirstChild, where child is null and finished is -1, so a new leader goes
// straight to the choice between holding and wandering. After a child of type 203 or 426 it faces
// a random member, and an empty slot falls through to that same choice.
CTask* CTaskComplexGangLeader::MakeNextChild(CPedEntity*)
{
    const int32_t members = squad->MemberTotal();
    const int32_t finished = child ? child->GetTypeId() : -1;
    if (finished == 203 || finished == 426)
        if (CPedEntity* member = squad->PedInSlot(GameRandomBelow(members)))
            return new CTaskComplexFaceTarget(member, 0.5f, 0.2f);
    // A squad of three or more holds for 5 seconds in 96 draws of 100; a smaller one always
    // wanders.
    if (members > 2 && GameRandomBelow(100) < 96)
        return Hold(5000);
    // The range is 15 to just under 30 seconds. SuperviseChild reads this timer to decide when the
    // wander may end.
    wanderTimer.Start(15000 + GameRandomBelow(15000));
    return TimedWander(5000, 0.05f);
}

CTask* CTaskComplexGangLeader::SuperviseChild(CPedEntity* ped)
{
    ped->SetPedFlag(kPedFlagNoLookAt, false);
    // Repeated on every pass, as nothing from group 52 is started by IdleLife until animsHeld is
    // set. The destructor gives the hold back.
    HoldGangAnims(animsHeld);
    const int32_t childType = child ? child->GetTypeId() : -1;
    // The node search runs on one frame in 16. If no node turns up within 2.0, the leader drops
    // its type 203 child and sets off, with the wander timer at 20 to 60 seconds.
    if ((CFrameClock::frameCounter & 15) == 0 && childType == 203) {
        const CVec3& at = ped->GetPosition();
        if (CRoadNetwork::FindNearestNode(0, false, false, false, false, at.x, at.y, at.z, 2.0f).IsNone()) {
            wanderTimer.Start(20000 + GameRandomBelow(40000));
            return TimedWander(5000, 0.05f);
        }
    }
    // Time alone does not end the wander: the squared route distance must also be below 2.0, about
    // 1.41 units, so the leader does not halt far from its route point. The type test is what
    // makes the cast valid.
    if (childType == 912 && wanderTimer.started && wanderTimer.IsDone() &&
        static_cast<CTaskComplexRoam*>(child)->RouteDistanceSquared(ped) < 2.0f) {
        squad->SetDefaultTaskAllocator(5);
        return Hold(500);
    }
    // Puffs and encounters go on while the leader is out of view; glances, gestures and the
    // handling of props wait until it is drawn.
    Exhale(ped, exhaleTimer);
    ScanForEncounters(ped);
    if (!ped->IsDrawnAndInView())
        return child;
    Glance(ped, squad, nullptr, "TaskGangLeader");
    if (!animsHeld || ped->currentMoveState > 5)
        return child;
    return IdleLife(child, ped, squad, exhaleTimer, true);
}

void CTaskComplexGangLeader::ScanForEncounters(CPedEntity* ped)
{
    if (scanTimer.started && !scanTimer.IsDone())
        return;
    // One roll of 100 is made per open pass: 0 to 4 looks for cars, 20 looks for peds, and the
    // rest leave the timer alone so the next pass rolls again.
    const int32_t r = GameRandomBelow(100);
    const CVec3 at = ped->GetPosition();
    if (r < 5) {
        for (CWorldEntity* entity : ped->mind->vehicleScanner.entities) {
            if (!entity || entity->GetType() != ENTITY_TYPE_VEHICLE)
                continue;
            auto* vehicle = static_cast<CVehicleEntity*>(entity);
            // Height is tested on its own, below 5.0 either way, and the full distance must stay
            // under about 17.3. A car 17 away on the level gives 289 and passes; one 18 away gives
            // 324 and does not.
            const CVec3 d = vehicle->GetPosition() - at;
            if (vehicle->vehicleKind != 0 || vehicle->GetStatus() != VEHICLE_STATUS_ABANDONED ||
                CTaskComplexLeanOnVehicle::IsReservedForLeaning(vehicle) ||
                vehicle->creationSource == kCreatedByMission || std::fabs(d.z) >= 5.0f ||
                d.LengthSquared() >= 300.0f)
                continue;
            CEvent* lean = new CEventKind92(vehicle, 10000 + GameRandomBelow(15000));
            if (!lean)
                continue;
            CEventForGroup group(ped, lean);
            squad->TakeEvent(&group);
            // The loop runs on after a hit, so one scan can report several cars. The next scan
            // then waits 60 seconds.
            scanTimer.Start(60000);
        }
        return;
    }
    if (r != 20)
        return;
    for (CWorldEntity* entity : ped->mind->pedScanner.entities) {
        if (!entity || entity->GetType() != ENTITY_TYPE_PED)
            continue;
        auto* other = static_cast<CPedEntity*>(entity);
        // A candidate is a randomly created ped of the leader's own type, on foot and outside both
        // this squad and the player's. It needs a mind because events are posted to it below.
        if (other->creatorKind != PED_CREATOR_RANDOM || other->pedType != ped->pedType || !other->mind ||
            FindSquadOfPed(other) == squad || other->IsInVehicle() || IsInPlayerSquad(other))
            continue;
        // The roam looked up is the leader's own. While a timed wander still has time left no
        // candidate is taken, and the scan timer is not started.
        auto* roam = static_cast<CTaskComplexRoam*>(ped->mind->taskManager.FindCurrentTaskOfType(912));
        if (roam && roam->GetVariantKind() == CTaskComplexRoam::KIND_TIMED &&
            !static_cast<CTaskComplexRoamTimed*>(roam)->IsTimeUp())
            continue;
        // Seven followers at most, so that with eight rows in the offset tables no recruit is left
        // without a place.
        if (!FindSquadOfPed(other) && squad->FollowerTotal() < 7) {
            CEventScriptOrder order(3, new CTaskComplexFollowGroupOrders(CPedSquad::IndexOf(squad), 0), 0);
            other->mind->eventQueue.Post(order, 0);
            squad->Enlist(other);
            squad->Update();
        }
        float d2 = 0.0f;
        CPedEntity* member = squad->NearestMemberTo(other, &d2);
        // The two are paired when 4.0 to 10.0 apart (16.0 and 100.0 squared). Both events carry
        // the same kind and name the other ped, while the third argument, 1 or 0, tells the two
        // sides apart.
        if (member && member->mind && d2 >= 16.0f && d2 <= 100.0f) {
            const int32_t kind = GameRandomBelow(7);
            other->mind->eventQueue.Post(CEventKind70(kind, member, 1, 0.5f), 0);
            member->mind->eventQueue.Post(CEventKind70(kind, other, 0, 0.5f), 0);
        }
        // The first suitable ped ends the scan for 10 seconds, even if it was neither enlisted nor
        // paired.
        scanTimer.Start(10000);
        return;
    }
}

// ---- The followers ----

CTaskComplexGangFollower::CTaskComplexGangFollower(CPedSquad* ownSquad, CPedEntity* followed, int32_t followerSlot,
                                                   const CVec3& place, float stayDistance)
    : squad(ownSquad), offset(place), baseOffset(place), distance(stayDistance),
      slot(static_cast<uint8_t>(followerSlot)), flags(kFollowLeader | FOLLOWER_STANDING_PLACED)
{
    if (followed && followed == CPlayerRecord::GetPed(0))
        flags |= FOLLOWER_LEADER_IS_PLAYER;
    // With the standing flag set from the start and the anchor taken here, the place passed in
    // holds until the leader walks or is 3.0 away from this point.
    if (followed)
        anchor = followed->GetPosition();
    // The reference is tracked, so leader can turn null while the task lives, and the methods test
    // it before use. The destructor has to untrack it.
    TrackRef(leader, followed);
}

CTaskComplexGangFollower::~CTaskComplexGangFollower()
{
    uint8_t held = flags & FOLLOWER_ANIMS_HELD;
    ReleaseGangAnims(held);
    UntrackRef(leader);
}

CTask* CTaskComplexGangFollower::Duplicate() const
{
    // The copy takes the current offset, which becomes its baseOffset too. The constructor turns
    // following on, so a waiting follower's state must be carried over by hand. The leaving mark,
    // the exhale timer and the hold on the anims stay behind.
    auto* copy = new CTaskComplexGangFollower(squad, leader, slot, offset, distance);
    if (copy)
        copy->SetFollowLeader(FollowsLeader());
    return copy;
}

bool CTaskComplexGangFollower::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (child && !child->RequestAbort(ped, urgency, event))
        return false;
    ped->SetPedFlag(kPedFlagNoLookAt, false);
    ped->SetPedFlag(PED_FLAG2_NO_ANIM_SPEED, false);
    return true;
}

CTask* CTaskComplexGangFollower::SeekChild(bool faceOnArrival) const
{
    // The offset given here is just the starting value: SuperviseChild writes newer ones into the
    // running task, so the walk need not be restarted when the formation turns.
    return new CTaskComplexSeekEntityOffset(CSeekTargetPointOffset(offset), leader, 50000, 1000, 0.5f, 5.0f, 0.0f,
                                            2.0f, 7,
                                            faceOnArrival ? CTaskComplexSeekEntity::SEEK_FACE_ON_ARRIVAL : 0);
}

void CTaskComplexGangFollower::UpdateFormationOffset()
{
    if (!leader)
        return;
    const int32_t move = leader->currentMoveState;
    if (move == 4 || move == 6 || move == 7) {
        // For slot 2 the row (0, -1.25) becomes the world offset (-1.25, 0) when the leader faces
        // along world x. Clearing the placed flag afterwards makes the standing pattern be laid
        // out afresh as soon as the leader stops.
        RotateVectorInto(offset, leader->GetFullMatrix(),
                         CVec3(kGangMovingOffsets[slot][0], kGangMovingOffsets[slot][1], 0.0f));
        flags &= static_cast<uint8_t>(~FOLLOWER_STANDING_PLACED);
        return;
    }
    // A standing leader may shift by less than 3.0 (9.0 squared) without sending its followers to
    // new places.
    if ((flags & FOLLOWER_STANDING_PLACED) && (leader->GetPosition() - anchor).LengthSquared() < 9.0f)
        return;
    anchor = leader->GetPosition();
    offset = CVec3(kGangStandingOffsets[slot][0], kGangStandingOffsets[slot][1], 0.0f);
    flags |= FOLLOWER_STANDING_PLACED;
}

CTask* CTaskComplexGangFollower::MakeFirstChild(CPedEntity* ped)
{
    if (!leader) {
        ped->SetPedFlag(PED_FLAG2_NO_ANIM_SPEED, false);
        return nullptr;
    }
    // A follower in the leader's own car stays in it. In another car, or with the leader on foot,
    // it has to get out before it can seek.
    if (ped->IsInVehicle() && ped->vehicle) {
        if (leader->IsInVehicle() && ped->vehicle == leader->vehicle)
            return new CTaskSimpleDriveCar(ped->vehicle, nullptr, false);
        return new CTaskComplexGetOutOfCar(ped->vehicle, 0, 0, true, false);
    }
    if (!FollowsLeader() || ped->mind->stuckFrames > kStuckFrames)
        return Hold(500);
    return SeekChild(true);
}

CTask* CTaskComplexGangFollower::MakeNextChild(CPedEntity* ped)
{
    const int32_t stuck = ped->mind->stuckFrames;
    if (!leader) {
        ped->SetPedFlag(PED_FLAG2_NO_ANIM_SPEED, false);
        return nullptr;
    }
    const int32_t finished = child ? child->GetTypeId() : -1;
    // Leaving takes two steps. A follower marked for it first signals to the leader further down,
    // and is expelled here once a child of type 1210 has finished.
    if ((flags & FOLLOWER_LEAVING) && finished == 1210) {
        squad->Expel(ped);
        // The wander replaces the default task; a follower that itself runs as the default task stays out of it.
        CTask* root = this;
        // The task slots hold root tasks, so the climb to the top is needed before comparing with
        // the default slot.
        while (root->parent)
            root = root->parent;
        CPedTaskManager& tasks = ped->mind->taskManager;
        if (tasks.GetPrimary(CPedTaskManager::kSlotDefault) != root)
            tasks.AssignPrimary(TimedWander(30000, 0.5f), CPedTaskManager::kSlotDefault);
        ped->SetPedFlag(PED_FLAG2_NO_ANIM_SPEED, false);
        return nullptr;
    }
    // With up to 30 stuck frames the follower picks its next move. A finished seek counts as
    // arrival unless the leader's move state is above 3, so it holds at the bottom beside a slow
    // leader and seeks again behind a fast one.
    if (stuck < kStuckFrames + 1 && (finished != kSeekType || leader->currentMoveState > 3)) {
        if (finished == 203 || finished == 426) {
            if (flags & FOLLOWER_LEAVING)
                return new CTaskComplexSignalAtPed(leader, 0, 0);
            // One draw in 30 faces a random member, or the leader if the follower drew itself.
            // Otherwise a 50 ms wait comes before the next choice.
            if (GameRandomBelow(30) == 20) {
                CPedEntity* member = squad->PedInSlot(GameRandomBelow(squad->MemberTotal()));
                if (member == ped)
                    member = squad->LeaderPed();
                if (member)
                    return new CTaskComplexFaceTarget(member, 0.5f, 0.2f);
            }
            return new CTaskSimpleTimedWait(50);
        }
        // After type 709 the choice starts from the beginning, so the vehicle state is looked at
        // again.
        if (finished == 709)
            return MakeFirstChild(ped);
        if (!FollowsLeader())
            return Hold(500);
        return SeekChild(false);
    }
    if (leader->IsPlayerType())
        ped->Speak(90, 0, 0, 0, 0, 0, 0.3f);
    return Hold(500);
}

CTask* CTaskComplexGangFollower::SuperviseChild(CPedEntity* ped)
{
    ped->SetPedFlag(kPedFlagNoLookAt, false);
    if (!leader) {
        // The task ends without a leader, but only when the child lets go. A refusal keeps the
        // child, and the next pass asks again.
        if (!child || child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr)) {
            ped->SetPedFlag(PED_FLAG2_NO_ANIM_SPEED, false);
            return nullptr;
        }
        return child;
    }
    if (child && child->GetTypeId() == 709)
        return child;
    UpdateFormationOffset();

    // Tells whether this pass governs the walk anim's speed. The ped flag is set from it on both
    // ways out below, so it does not outlast the pacing.
    bool paced = false;
    if (child && child->GetTypeId() == kSeekType && FollowsLeader()) {
        auto* seek = static_cast<CTaskComplexSeekEntityOffset*>(child);
        // The offset may have changed in this pass, so the running seek is brought up to date
        // before its go-to point is moved.
        seek->point.offset = offset;
        seek->approachDistance = 2.0f;
        CPedTaskManager& tasks = ped->mind->taskManager;
        auto* goTo = static_cast<CTaskSimpleReachPoint*>(tasks.FindCurrentTaskOfType(900));
        if (goTo && !tasks.FindCurrentTaskOfType(906)) {
            CVec3 spot = leader->GetPosition() + offset;
            const CVec3 forward = leader->GetFullMatrix().forward;
            const int32_t mode = GoToMoveMode(leader);
            const SgClump* clump = ped->GetClump();
            CAnimBlendAssociation* walk = clump ? AnimClumpGetAssociation(clump, 0) : nullptr;
            // Pacing applies to a follower behind its spot along the heading of a walking leader.
            // With the leader at the origin heading along y, slot 2's spot is (0, -1.25). A ped at
            // (0, -2) has a dot of -0.75 and a gap of 0.75, so with a radius of 0.5 it is inside
            // the limit of 1.5. The target moves ahead to (0, 0.75), which keeps the ped walking
            // instead of arriving, while its anim slows toward the minimum.
            if ((mode == 4 || mode == 6 || mode == 7) && CVec3::Dot(ped->GetPosition() - spot, forward) < 0.0f &&
                walk) {
                const CVec3 gap = ped->GetPosition() - spot;
                if (std::hypot(gap.x, gap.y) <= goTo->radius + 1.0f) {
                    spot = spot + forward * 2.0f;
                    walk->speed = std::fmax(walk->speed - CTaskComplexWalkAlongside::kSpeedStep,
                                            CTaskComplexWalkAlongside::kMinWalkSpeed);
                } else {
                    // Further behind than that, the anim steps back toward its natural speed so
                    // the follower can close the gap.
                    CTaskComplexWalkAlongside::StepTowardNaturalSpeed(ped, walk);
                }
                paced = true;
            }
            goTo->Retarget(spot, 0.5f);
        }
        const CVec3 toLeader = leader->GetPosition() - ped->GetPosition();
        // Within 8.0 of the leader (64.0 squared), more than 8 stuck frames are enough to give up
        // the seek and hold for 500 ms, well before kStuckFrames is reached. If the child refuses
        // to stop, the seek goes on.
        if (toLeader.x * toLeader.x + toLeader.y * toLeader.y < 64.0f && ped->mind->stuckFrames > 8 &&
            child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr)) {
            offset = CVec3(toLeader.x, toLeader.y, 0.0f);
            ped->SetPedFlag(PED_FLAG2_NO_ANIM_SPEED, paced);
            return Hold(500);
        }
    }
    ped->SetPedFlag(PED_FLAG2_NO_ANIM_SPEED, paced);

    // The state is one bit of flags here, so it passes through a local variable and is written
    // back without touching the other bits.
    uint8_t held = flags & FOLLOWER_ANIMS_HELD;
    HoldGangAnims(held);
    flags = static_cast<uint8_t>((flags & ~FOLLOWER_ANIMS_HELD) | (held ? FOLLOWER_ANIMS_HELD : 0));

    // The mark is drawn with a chance of 1 in 2000 per pass, in squads of at least four whose
    // leader is not the player. It only records the wish; MakeNextChild carries it out.
    if (!squad->noLeaving && !(flags & FOLLOWER_LEADER_IS_PLAYER) && squad->MemberTotal() > 3 &&
        GameRandomBelow(2000) == 500)
        flags |= FOLLOWER_LEAVING;

    Exhale(ped, exhaleTimer);
    if (!ped->IsDrawnAndInView())
        return child;
    Glance(ped, squad, leader, "TaskGangFollower");
    if (!(flags & FOLLOWER_ANIMS_HELD) || ped->currentMoveState > 5)
        return child;
    return IdleLife(child, ped, squad, exhaleTimer, false);
}
