/*
 * Turns contact and approach events into tasks for the ped that received them. Each responder
 * reads the event together with the ped's walk leaf, squad and running tasks, then fills the main
 * task slot, often with a spoken complaint, a look or a gesture beside it. The slots own their
 * tasks, so the old one is deleted before a new one goes in; where no case fits, they stay as they
 * were. Some paths act directly instead, adjusting the running squad tasks or the ped's heading
 * and flags.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WaypointList.h"
#include "Code/ai/EventResponses.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedGeometry.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/paths/CarEntryVariantTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedStats.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/scene/PedIk.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/ClimbTasks.h"
#include "Code/tasks/EvadeTasks.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/FollowLeaderTasks.h"
#include "Code/tasks/GangTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/LeapTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/PartnerTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PointRouteTask.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/VehicleImpactTasks.h"
#include "Code/tasks/WalkRoundTasks.h"
#include "Code/tasks/WallTasks.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kPedFlagVehiclePush = 59;
constexpr int32_t kPedFlagVehicleHitAlways = 9;
constexpr int32_t kFlag2SquadContact = 64 + 31;

// Null stands for no mind, no task or a leaf of another sort. The detours take their goal from
// this leaf, so callers must test it first.
CTaskSimpleReachBase* WalkLeaf(const CPedEntity* me)
{
    CTask* leaf = me->mind ? me->mind->taskManager.CurrentLeaf() : nullptr;
    return IsReachPointTask(leaf) ? static_cast<CTaskSimpleReachBase*>(leaf) : nullptr;
}

// State 5 is in neither this set nor the running one.
bool IsMoving(int32_t s) { return s == 4 || s == 6 || s == 7; }
bool IsRunning(int32_t s) { return s == 6 || s == 7; }

// (O - me) along me's forward: O is ahead when not negative.
float AheadOf(CPedEntity* me, const CWorldEntity* o)
{
    return CVec3::Dot(o->GetPosition() - me->GetPosition(), me->GetFullMatrix().forward);
}

// (O - me) along O's forward: O heads at me when not positive.
float TowardOf(const CPedEntity* me, CWorldEntity* o)
{
    // With me at the origin and O at (0, 2, 0): O facing -Y gives -2 and comes at me, O facing +Y
    // gives 2 and moves away.
    return CVec3::Dot(o->GetPosition() - me->GetPosition(), o->GetFullMatrix().forward);
}

float StatNine(const CPedEntity* p) { return p->pedStats ? p->pedStats->value4 : 0.0f; }

bool YieldsTo(const CPedEntity* me, const CPedEntity* o)
{
    const float mine = StatNine(me);
    const float theirs = StatNine(o);
    // True when me is the one to fall: 2.0 against 1.0 yes, 2.0 against 3.0 no, 1.2 against 1.0
    // no. Equal values yield on neither side, and a ped without stats reads as 0 and never yields.
    return mine > 1.5f && (theirs <= 1.5f || mine > theirs);
}

void Complain(CPedEventResponder& responder)
{
    delete responder.speechTask;
    responder.speechTask = new CTaskSimpleSpeakLine(28, -1);
}

// Peds are looked at with the default bone 5; the callers looking at a vehicle pass -1.
void LookAt(const char* tag, CPedEntity* me, CWorldEntity* o, int32_t ms, int32_t bone = 5)
{
    CPedIkRequests::RequestLookAt(tag, me, o, ms, bone, nullptr, 1, 500, 3, 0.25f, false);
}

void SetMain(CPedEventResponder& responder, CTask* task)
{
    // A pointer read from the slot before this call is dead after it; RespondToVehicleContact
    // therefore reads the slot again at its end.
    delete responder.eventResponseTask;
    responder.eventResponseTask = task;
}

// The route around O to the walk leaf's target.
CTask* Detour(CPedEntity* me, CWorldEntity* o, const CTaskSimpleReachBase* walk)
{
    CWaypointList route;
    // Planned once from the present positions; the walk's target stays the goal, so the ped goes
    // on to where it was heading.
    CPedGeometry::PlanRouteAroundEntityFromPed(me, o, walk->target, route, 0);
    return new CTaskComplexPointRoute(4, &route, 0, false, true, true, 0.5f, 5.0f);
}

CTask* Stumble(const CPedEntity* me, const CWorldEntity* o)
{
    return new CTaskComplexHitResponse(CPedGeometry::SideOfEntityBoxForEntity(o, me));
}

CTask* KnockDown(const CPedEntity* me, const CWorldEntity* o)
{
    return new CTaskComplexKnockedDown(CPedGeometry::SideOfEntityBoxForEntity(o, me), 0);
}

// A ped's walking move state: that of its walk leaf, 1 without one.
int32_t WalkState(const CPedEntity* p)
{
    const CTaskSimpleReachBase* walk = WalkLeaf(p);
    return walk ? walk->moveMode : 1;
}

CTask* FindInChains(const CPedEntity* me, int32_t type)
{
    return me->mind ? me->mind->FindTaskInPrimaryChains(type) : nullptr;
}

bool InVehicleTask(const CPedEntity* me)
{
    const CTask* t = me->mind ? me->mind->taskManager.CurrentLeaf() : nullptr;
    // Looks at the leaf, its parent and its grandparent; a task 800 further up is not seen.
    for (int32_t i = 0; i < 3 && t; ++i, t = t->parent)
        if (t->GetTypeId() == 800)
            return true;
    return false;
}

// The sideways step of the squad branch: me's forward turned a quarter to the left on the ground.
CVec3 SideStepOf(CPedEntity* me)
{
    const CVec3& f = me->GetFullMatrix().forward;
    CVec3 side(-f.y, f.x, 0.0f);
    const float len = side.Length();
    // A forward pointing straight up or down leaves no ground direction; +X then stands in and
    // avoids a division by zero.
    return len > 0.0f ? side / len : CVec3(1.0f, 0.0f, 0.0f);
}

// O's forward turned a quarter to the left on the ground.
CVec3 LeftOf(CWorldEntity* o)
{
    const CVec3& f = o->GetFullMatrix().forward;
    CVec3 left(-f.y, f.x, 0.0f);
    const float len = left.Length();
    return len > 0.0f ? left / len : CVec3(1.0f, 0.0f, 0.0f);
}

// The squad spacing adjustment: the follower keeps a little more than its present distance from the ped it follows.
// Applies only with the 1207 and 907 tasks, a target ped and a 917 or 900 task.
bool SquadSpacing(CPedEntity* me, CTask* gang)
{
    auto* follower = static_cast<CTaskComplexGangFollower*>(gang);
    auto* seek = static_cast<CTaskComplexSeekEntity*>(FindInChains(me, 907));
    CTask* avoid = FindInChains(me, 917);
    CTask* reach = FindInChains(me, 900);
    CPedEntity* target = follower ? follower->leader : nullptr;
    // The casts above are harmless on null; nothing is read or changed until all the needed tasks
    // and the leader are known to exist.
    if (!follower || !seek || !target || (!avoid && !reach))
        return false;
    const CVec3 gap = me->GetPosition() - target->GetPosition();
    const float d = gap.Length2D();
    if (avoid)
        static_cast<CTaskComplexAvoidOthPed*>(avoid)->flags |= CTaskComplexAvoidOthPed::AVOID_STOP;
    // At a gap of 2.0 the radius becomes 2.1, so the ped already lies within it where it stands
    // and need not press closer.
    if (reach)
        static_cast<CTaskSimpleReachBase*>(reach)->radius = d + 0.1f;
    // The timer is restarted only when the radius changes; otherwise each repeated contact at the
    // same distance would force a new plan.
    if (seek->arrivalRadius != d + 0.1f) {
        seek->arrivalRadius = d + 0.1f;
        seek->replanTimer.Start(0);
    }
    // Within 8 units the present place, without height, becomes the ped's place in the formation;
    // further off the old offset stays.
    if (d < 8.0f)
        follower->offset = CVec3(gap.x, gap.y, 0.0f);
    return true;
}

// Scales by 2 to the power -31, so a 31-bit draw lands between 0 and 1; the topmost values round
// to exactly 1 as a float.
float Draw01() { return static_cast<float>(GameRandom()) * (1.0f / 2147483648.0f); }

void RaiseTemper(CPedEntity* me)
{
    // The cast fails for any other ped, so callers need not ask whether me is a player.
    if (auto* player = dynamic_cast<CPlayerPedEntity*>(me))
        player->RaiseTemperByte(false);
}

} // namespace

void RespondToVehicleContact(CPedEventResponder& responder, const CEventVehicleContact& event)
{
    CPedEntity* me = responder.ped;
    CWorldEntity* other = event.other;
    CVehicleEntity* v = other && other->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(other) : nullptr;
    if (!v)
        return;
    static constexpr char kTag[] = "CompVehicleCollResp";
    // Cleared at each vehicle contact and set again only below, for a moving vehicle other than
    // the ignored entity, so the flag speaks of the latest contact.
    me->SetPedFlag(kPedFlagVehiclePush, false);
    CTaskSimpleReachBase* walk = WalkLeaf(me);
    const bool player = me->IsPlayerType();
    if (v->moveSpeed.Length() > 0.05f) {
        float impact = event.impact;
        if (player) {
            if (me->HasPedFlag(PED_FLAG_ON_GROUND)) {
                // The player's own walking speed against the car is taken out of the impact.
                // `along` is negative when moving into the surface: impact 30, along -0.1 and mass
                // 70 leave 23, which the cap below brings to 20.
                const float along = CVec3::Dot(me->GetFullMatrix().forward * me->animVelocity[1], event.normal);
                if (along < 0.0f)
                    impact = std::max(0.0f, impact + along * me->m_mass);
            }
            impact = std::min(impact, 20.0f);
        }
        SetMain(responder, new CTaskComplexHitByVehicle(v, impact));
        if (me->ignoredEntity != v)
            me->SetPedFlag(kPedFlagVehiclePush, true);
    } else if (walk && (!player || (me->mind && me->mind->taskManager.GetPrimary(3)))) {
        if (v == me->contactEntity) {
            // The ped leaps only once it has finished turning, to within 0.01 radians, and the way
            // ahead is clear; until then the contact changes nothing.
            if (std::fabs(me->heading - me->desiredHeading) < 0.01f && CPedGeometry::IsWayAheadClear(me, v))
                SetMain(responder, new CTaskComplexLeap(0));
        } else if (event.moveState != 1) {
            // A squad member walks round in state 6 whatever its present state; other peds keep
            // theirs.
            const int32_t kind = FindSquadOfPed(me) ? 6 : event.moveState;
            SetMain(responder, new CTaskComplexWalkRoundCar(static_cast<uint8_t>(kind), walk->target, v,
                                                            InVehicleTask(me), 0));
        }
    } else if (!player || me->HasPedFlag(kPedFlagVehicleHitAlways)) {
        // Reached at speeds up to 0.05: a car creeping at 0.02 still hits a ped that is not
        // walking to a point, one at 0.0005 does not.
        if (v->moveSpeed.Length() > 0.001f)
            SetMain(responder, new CTaskComplexHitByVehicle(v, event.impact));
    } else if (me->playerData && me->playerData->moveInputMagnitude == 0.0f && v->driver) {
        // A player giving no movement input is touched by a slow car that has a driver: it takes
        // offence instead of being knocked about.
        RaiseTemper(me);
        LookAt(kTag, me, v, 1300, -1);
        const int32_t weapon = me->CurrentWeaponType();
        const int32_t slot = me->currentSlot;
        // Other weapons and slots leave out the gesture but keep the look and the temper.
        if (weapon == 0 || slot == 1 || slot == 2 || slot == 4) {
            delete responder.partialAnimTask;
            responder.partialAnimTask = new CTaskSimpleRudeGesture;
        }
    } else {
        LookAt(kTag, me, v, 800, -1);
    }

    // A player's car pushing the ped counts as bumping it, at most once per bump interval.
    const CTask* main = responder.eventResponseTask;
    // 505 is the type of the hit task set above, so a walk round the car or a leap counts as no
    // bump.
    if (main && main->GetTypeId() == 505 && v->driver && v->driver->IsPlayerType() && me->mind) {
        CPedBumpWatch& watch = me->mind->bumpWatch;
        const uint32_t now = CFrameClock::gameTimeMs;
        // The timer must be running already; a watch whose timer was not started counts nothing
        // here.
        if (watch.bumpTimer.enabled && watch.bumpTimer.HasRunOut(now)) {
            watch.bumpTimer.Set(now, CPedBumpWatch::kBumpCountMs);
            watch.playerBumps = static_cast<uint8_t>(watch.playerBumps + 2);
        }
    }
}

void RespondToPedContact(CPedEventResponder& responder, const CEventPedContact& event)
{
    CPedEntity* me = responder.ped;
    CPedEntity* o = AsPed(event.other);
    if (!o)
        return;
    static constexpr char kTag[] = "CompPedCollPedResp";
    const int32_t m1 = event.moveState;
    const int32_t m2 = event.otherMoveState;
    const float ahead = AheadOf(me, o);
    const float toward = TowardOf(me, o);
    const CTaskSimpleReachBase* walk = WalkLeaf(me);
    CPedSquad* squad = FindSquadOfPed(me);

    // Without a squad the answer rests on both move states and the two signs: `ahead` not negative
    // puts O in front of me, `toward` not positive has O heading at me, and both together are a
    // head-on meeting.
    if (!squad) {
        const bool bothRunning = IsRunning(m1) && IsRunning(m2);
        if (m1 == 4 && m2 <= 1) {
            // Walking into a ped that stands: one behind gets only a look, one in front a detour
            // if there is a walk to continue. The complaint comes either way.
            if (ahead < 0.0f) {
                LookAt(kTag, me, o, 2000);
            } else if (walk) {
                SetMain(responder, Detour(me, o, walk));
            }
            Complain(responder);
        } else if (m1 == 4 && m2 == 4) {
            // Two walkers: O in front is walked round, O coming up from behind gets a look and a
            // complaint, and O moving away behind gets nothing.
            if (ahead >= 0.0f) {
                if (walk)
                    SetMain(responder, Detour(me, o, walk));
                LookAt(kTag, me, o, 2000);
                Complain(responder);
            } else if (toward <= 0.0f) {
                LookAt(kTag, me, o, 2000);
                Complain(responder);
            }
        } else if (!bothRunning) {
            if (m1 <= 1 && IsMoving(m2) && toward <= 0.0f) {
                // Only a runner can knock down a standing ped; a walker brings just the complaint
                // and the look, without the stumble.
                if (IsRunning(m2) && YieldsTo(me, o)) {
                    SetMain(responder, KnockDown(me, o));
                } else {
                    Complain(responder);
                    LookAt(kTag, me, o, 2000);
                    if (m2 != 4)
                        SetMain(responder, Stumble(me, o));
                }
            } else if (IsMoving(m1) && m2 <= 1 && toward <= 0.0f) {
                Complain(responder);
                LookAt(kTag, me, o, 2000);
                if (m1 != 4)
                    SetMain(responder, Stumble(me, o));
            }
        } else if (ahead >= 0.0f && toward <= 0.0f) {
            // Each ped answers its own event: with 2.0 against 1.0 the first falls and the other
            // stumbles, and with equal values both stumble.
            if (YieldsTo(me, o)) {
                SetMain(responder, KnockDown(me, o));
            } else {
                Complain(responder);
                LookAt(kTag, me, o, 2000);
                SetMain(responder, Stumble(me, o));
            }
        } else if (!(ahead < 0.0f && toward > 0.0f)) {
            // Among two runners only one case stays without an answer: O behind me and moving
            // away.
            Complain(responder);
            LookAt(kTag, me, o, 2000);
        }
        return;
    }

    CPedSquad* theirs = FindSquadOfPed(o);
    if (theirs == squad) {
        // Whichever of the two leads their common squad is marked; this comes before the returns
        // below, so it holds for a player leader too.
        if (squad->IsLedBy(o))
            o->SetPedFlag(kFlag2SquadContact, true);
        if (squad->IsLedBy(me))
            me->SetPedFlag(kFlag2SquadContact, true);
    }
    const bool stillContact = m1 == 1 || m2 == 1;
    // A player gets the complaint and no evasion, whether in the squad or not.
    if (o->IsPlayerType()) {
        Complain(responder);
        return;
    }
    if (!theirs) {
        if (stillContact)
            SetMain(responder, new CTaskComplexEvadeStep(o, SideStepOf(me)));
        return;
    }
    if (!stillContact)
        return;
    if (theirs == squad && !squad->IsLedBy(o)) {
        // Members of one squad make way for each other only while the leader stands; on the march
        // their contacts are passed over. Contact with the leader itself skips this test.
        const CPedEntity* leader = squad->LeaderPed();
        if (!leader || WalkState(leader) != 1)
            return;
    }
    // A quarter of the contacts with another squad draw a reaction, split in thirds between look,
    // complaint and nothing, so a look comes in about 8 of 100.
    if (theirs != squad && Draw01() < 0.25f) {
        const float r = Draw01();
        if (r < 0.33f)
            LookAt(kTag, me, o, 2000);
        else if (r < 0.66f)
            Complain(responder);
    }
    CTask* gang = FindInChains(me, 1207);
    // A follower changes the distances in its running tasks and gets no new main task; everyone
    // else steps aside.
    if (theirs == squad && gang)
        SquadSpacing(me, gang);
    else
        SetMain(responder, new CTaskComplexEvadeStep(o, SideStepOf(me)));
}

void RespondToPlayerContact(CPedEventResponder& responder, const CEventKind3& event)
{
    CPedEntity* me = responder.ped;
    CPedEntity* o = AsPed(event.other);
    if (!o || !me->mind)
        return;
    static constexpr char kTag[] = "CompPedCollPlayerResp";
    const CTask* primary = me->mind->taskManager.CurrentPrimary();
    const int32_t h = o->currentMoveState;
    CTask* gang = FindInChains(me, 1207);
    const CTask* reach = FindInChains(me, 900);
    const CTask* seek = FindInChains(me, 907);
    const auto* orders = static_cast<const CTaskComplexFollowGroupOrders*>(FindInChains(me, 243));
    const CTask* avoid = me->mind->taskManager.FindCurrentTaskOfType(917);
    // `group` stands for following the orders of squad 0; it decides below between staying near
    // the player and simply getting out of the way.
    const bool group = orders && orders->squadIndex == 0;
    // With fewer than three members the contact is passed over before anything is said.
    if (group && CPedSquad::squadTable[0].MemberTotal() < 3)
        return;
    me->Speak(28, 0, 0, 0, 0, 0, 1.0f);

    // Spacing needs the follower and seek tasks, an avoid or reach task to adjust, and a player
    // who is not moving; beside a moving one the distance would be out of date at once.
    const bool spacing = gang && seek && group && (avoid || reach) && !IsMoving(h);
    const float ahead = AheadOf(me, o);
    const float toward = TowardOf(me, o);
    const CTaskSimpleReachBase* walk = WalkLeaf(me);
    const int32_t m1 = event.moveState;
    // Set by the branches that go on to the shared last step; those that return have already given
    // their whole answer.
    bool toSeven = false;

    if (primary && primary->GetTypeId() == 913) {
        Complain(responder);
        const auto* follow = static_cast<const CTaskComplexFollowLeaderInFormation*>(primary);
        // Outside the group a formation follower makes way only for its own leader, and only when
        // that leader is not moving away from it.
        if (!group && (toward > 0.0f || follow->leader != o))
            return;
        toSeven = true;
    } else if (ahead < 0.0f && toward > 0.0f) {
        // The player is behind and moving off, so only a group member still adjusts its place.
        if (!group)
            return;
        toSeven = true;
    } else if (ahead < 0.0f || !IsMoving(m1)) {
        Complain(responder);
        LookAt(kTag, me, o, 2000);
        if (!group) {
            // Sideways as seen from the player: one facing +Y gives (-1, 0, 0), which takes the
            // ped off the player's path rather than along it.
            SetMain(responder, new CTaskComplexEvadeStep(o, LeftOf(o)));
            return;
        }
        toSeven = true;
    } else if (spacing) {
        SquadSpacing(me, gang);
        Complain(responder);
        LookAt(kTag, me, o, 2000);
        toSeven = true;
    } else if (gang && group) {
        Complain(responder);
        LookAt(kTag, me, o, 2000);
        // The detour is worth planning only while the player moves; beside a standing one the
        // follower goes on to the last step, which then leaves it where it is.
        if (walk && IsMoving(h)) {
            SetMain(responder, Detour(me, o, walk));
            return;
        }
        toSeven = true;
    } else {
        if (walk)
            SetMain(responder, Detour(me, o, walk));
        Complain(responder);
        LookAt(kTag, me, o, 2000);
        // With a walk the detour was the answer, and outside the group there is nothing more to
        // do; a group member without a walk falls through to the step.
        if (walk || !group)
            return;
        toSeven = true;
    }
    if (!toSeven)
        return;
    if (spacing) {
        // After the spacing branch this is a second call at the same distance: the radius already
        // matches, so no new plan is forced.
        SquadSpacing(me, gang);
    } else if (!gang || !group || IsMoving(h)) {
        // Left out for one case only: a group follower running 1207 while the player is not
        // moving.
        SetMain(responder, new CTaskComplexEvadeStep(o, LeftOf(o)));
    }
}

void RespondToContactAsPlayer(CPedEventResponder& responder, const CEventKind4& event)
{
    CPedEntity* me = responder.ped;
    CPedEntity* o = AsPed(event.other);
    if (!o)
        return;
    static constexpr char kTag[] = "CompPlayerCollPedResp";
    // A ped following in formation gets a complaint and nothing more, so the player is not knocked
    // about by followers.
    if (const CTask* theirs = o->mind ? o->mind->taskManager.CurrentPrimary() : nullptr;
        theirs && theirs->GetTypeId() == 913) {
        Complain(responder);
        return;
    }
    const int32_t m1 = event.moveState;
    const int32_t m2 = event.otherMoveState;
    const float ahead = AheadOf(me, o);
    const float toward = TowardOf(me, o);
    // Collects the cases that raise the player's temper. Each has O heading at the player, though
    // two walkers meeting with O in front leave it unset.
    bool step = false;
    if (m1 == 4 && m2 == 4) {
        if (ahead >= 0.0f) {
            LookAt(kTag, me, o, 2000);
            Complain(responder);
        } else if (toward <= 0.0f) {
            LookAt(kTag, me, o, 2000);
            Complain(responder);
            step = true;
        }
    } else if (IsRunning(m1) && IsMoving(m2)) {
        if (ahead >= 0.0f && toward <= 0.0f) {
            // A fall needs O to be running as well; against a walker the player complains and, at
            // state 7 only, stumbles.
            if (m2 != 4 && YieldsTo(me, o)) {
                SetMain(responder, KnockDown(me, o));
            } else {
                Complain(responder);
                LookAt(kTag, me, o, 2000);
                if (m1 == 7)
                    SetMain(responder, Stumble(me, o));
            }
            step = true;
        } else if (ahead >= 0.0f) {
            Complain(responder);
            LookAt(kTag, me, o, 2000);
        } else if (toward <= 0.0f) {
            Complain(responder);
            LookAt(kTag, me, o, 2000);
            step = true;
        }
    } else if (m1 <= 1 && IsMoving(m2) && toward <= 0.0f) {
        // O walking into a standing player makes it complain but not stumble.
        if (m2 != 4)
            SetMain(responder, Stumble(me, o));
        Complain(responder);
        LookAt(kTag, me, o, 2000);
        step = true;
    } else if (m1 == 7 && m2 <= 1 && ahead >= 0.0f) {
        // The player itself ran into a standing ped, so the look is shorter and the temper stays
        // as it is.
        LookAt(kTag, me, o, 1000);
        Complain(responder);
    }
    if (step)
        RaiseTemper(me);
}

void RespondToObjectContact(CPedEventResponder& responder, const CEventObjectContact& event)
{
    CWorldEntity* o = event.other;
    const CTaskSimpleReachBase* walk = WalkLeaf(responder.ped);
    // Without a walk leaf there is no target to lead the ped on to, and a ped in state 1 is not
    // pushing against the object.
    if (!o || !walk || event.moveState == 1)
        return;
    SetMain(responder, new CTaskComplexWalkRoundObject(event.moveState, walk->target, o));
}

void RespondToBuildingContact(CPedEventResponder& responder, const CEventBuildingContact& event)
{
    CPedEntity* me = responder.ped;
    CWorldEntity* b = event.other;
    if (!b || !me->mind || !me->mind->taskManager.CurrentPrimary())
        return;
    const int32_t k = event.moveState;
    if (k == 1)
        return;
    static constexpr char kTag[] = "CompBldgCollResp";
    CVec3 flat(event.normal.x, event.normal.y, 0.0f);
    const float flatLength = flat.Length();
    // A vertical normal stays zero here, gives a dot product of 0 and so never counts as head-on.
    if (flatLength > 0.0f)
        flat = flat / flatLength;
    // The same 30 degree bound as CEventBuildingContact::IsHeadOn, here against the direction of
    // the full matrix.
    const bool headOn = CVec3::Dot(flat, me->GetFullMatrix().forward) < -0.866f;

    auto* attack = static_cast<CTaskComplexAttackPed*>(FindInChains(me, 1000));
    auto* seek = static_cast<CTaskComplexSeekEntity*>(FindInChains(me, 907));
    CTask* carTask = FindInChains(me, 718);
    const CTaskSimpleReachBase* walk = WalkLeaf(me);
    const uint8_t ks = static_cast<uint8_t>(k);

    // A small building is walked round like an object. The return also covers a ped without a
    // walk, so none of the wall answers apply to it.
    if (event.IsSmallObstacle()) {
        if (walk)
            SetMain(responder, new CTaskComplexWalkRoundObject(k, walk->target, b));
        return;
    }
    // On the ground and touching a surface tilted less than 45 degrees: that is floor, not wall.
    if (me->HasPedFlag(PED_FLAG_ON_GROUND) && event.normal.z > 0.707f)
        return;

    CPedEntity* attackTarget = attack ? attack->target : nullptr;
    CVec3 t;
    bool hasTarget = false;
    // The ped under attack goes before the walk's point, as the walk may be only one leg of the
    // way to it.
    if (attackTarget) {
        t = attackTarget->GetPosition();
        hasTarget = true;
    } else if (walk) {
        t = walk->target;
        // `t` is filled either way and is the fallback of aimedAt; hasTarget tells only whether an
        // attack lies behind it.
        hasTarget = attack != nullptr;
    } else {
        // With nothing to reach, only a fast ped (state 5 up) meeting the wall head-on with no
        // landing ahead runs into it; any other contact is left alone.
        if (headOn && !CPedGeometry::HasLandingAhead(me, b, event.normal) && k >= 5)
            SetMain(responder, new CTaskSimpleRunIntoWall);
        return;
    }
    // The wall walk aimed at a ped, or at a point.
    auto aimedAt = [&](CWorldEntity* e, bool both) -> CTask* {
        // A ped is handed over as itself; any other entity gives only its position at this moment,
        // and null gives `t`.
        if (CPedEntity* p = AsPed(e))
            return new CTaskComplexWalkRoundBuilding(ks, p, CVec3(0.0f, 0.0f, 0.0f), event.point, event.normal, both);
        const CVec3 at = e ? e->GetPosition() : t;
        return new CTaskComplexWalkRoundBuilding(ks, at, event.point, event.normal, both);
    };
    // A glancing contact needs no leap or climb, only a way along the wall. The seek task's entity
    // is the aim only when no attack target is set.
    if (!headOn) {
        CWorldEntity* aim = nullptr;
        if (hasTarget && attackTarget)
            aim = attackTarget;
        else if (!hasTarget && seek && seek->entity)
            aim = seek->entity;
        SetMain(responder, aimedAt(aim, false));
        return;
    }
    // n runs from 0 to 1023 and its low four bits are all set in 1 of 16 draws. So 15 of 16
    // head-on contacts of a ped with no errand go straight to the wall walk, and the rest go on to
    // the tests below.
    const int32_t n = (GameRandom() % 65536) * 1024 / 65536;
    if ((n & 0xF) != 0xF && !carTask && !seek && !hasTarget) {
        SetMain(responder, aimedAt(nullptr, true));
        return;
    }
    // With a landing ahead the obstacle can be crossed: below state 5 by a leap, from 5 on by
    // hitting the wall and then climbing.
    if (CPedGeometry::HasLandingAhead(me, b, event.normal)) {
        if (k < 5)
            SetMain(responder, new CTaskComplexLeap(0));
        else
            SetMain(responder, new CTaskComplexHitWallThenClimb);
        return;
    }
    if (hasTarget) {
        // An attacker that still sees its target keeps its course; only one that has lost sight of
        // it goes round the wall.
        if (attackTarget && !CPedGeometry::CanPedSeePed(me, attackTarget, true))
            SetMain(responder, aimedAt(attackTarget, true));
        return;
    }
    if (!seek && !carTask) {
        SetMain(responder, aimedAt(nullptr, true));
        return;
    }
    CWorldEntity* e = seek ? seek->entity : nullptr;
    if (!e && carTask) {
        const CVehicleEntity* car = static_cast<const CTaskComplexJoinCarAsPassenger*>(carTask)->vehicle;
        // A ped on its way to join a car has no entity to seek, so the car's driver serves as the
        // aim; without a driver the contact is dropped.
        e = car ? car->driver : nullptr;
    }
    if (!e)
        return;
    CVec3 point;
    float ledgeHeading = 0.0f;
    uint8_t grab = 0;
    // Climbing is kept to members of squad 0; for the others, and when no ledge is found, the walk
    // round the wall follows.
    if (IsMemberOfSquadZero(me)) {
        if (CWorldEntity* ledge = CTaskSimpleClimb::FindClimbableEntity(me, point, ledgeHeading, grab, false)) {
            // A ledge at least 1.4 above the ped's position takes mode 1, a lower one mode 2: for
            // a ped at z 10, 11.5 gives 1 and 11.0 gives 2.
            const int8_t mode = point.z >= me->GetPosition().z + 1.4f ? 1 : 2;
            SetMain(responder, new CTaskSimpleClimb(ledge, point, grab, mode, true, ledgeHeading));
            return;
        }
    }
    // Asked first so that a look already under way is not replaced.
    if (AsPed(e) && !CPedIkRequests::HasLookAt(me))
        LookAt(kTag, me, e, 3000);
    SetMain(responder, aimedAt(e, true));
}

namespace {

float HeadingToward(const CWorldEntity* from, const CWorldEntity* to)
{
    const CVec3 a = from->GetPosition();
    const CVec3 b = to->GetPosition();
    return WrapAngleRadians(DirectionAngleRadians(a.x, a.y, b.x, b.y));
}

// The faraway answer of a random ped to a honking player's car: mostly nothing, else a look, a stare or a gesture,
// rarely a short flight.
void RespondToFarHorn(CPedEventResponder& responder, CVehicleEntity* v)
{
    CPedEntity* me = responder.ped;
    static constexpr char kTag[] = "CompVehiclePotCollResp";
    // n runs from 0 to 999: below 25 flight, to 99 turn and gesture, to 199 turn and look, to 399
    // a look, and from 400 on, in six of ten draws, nothing. A ped of type 6 drawing below 25 gets
    // the gesture instead.
    const int32_t n = (GameRandom() % 65536) * 1000 / 65536;
    if (n < 25 && me->pedType != 6) {
        const float r = static_cast<float>(GameRandom() % 65536) / 65536.0f;
        // The flight lasts between 750 and 1250 ms.
        SetMain(responder,
                new CTaskComplexFleeEntity(v, 0, static_cast<int32_t>(750.0f + r * 500.0f), 1000, 60.0f, 1.0f));
    } else if (n <= 99) {
        auto* list = new CTaskComplexTaskList;
        // Turning comes first in the list, so the gesture is made facing the car.
        list->AddStep(new CTaskSimpleAchvHeading(HeadingToward(me, v), 0.5f, 0.2f));
        list->AddStep(new CTaskSimpleRudeGesture);
        SetMain(responder, list);
    } else if (n <= 199) {
        SetMain(responder, new CTaskSimpleAchvHeading(HeadingToward(me, v), 0.5f, 0.2f));
        LookAt(kTag, me, v, 1300, -1);
    } else if (n <= 399) {
        LookAt(kTag, me, v, 1300, -1);
    }
}

} // namespace

void RespondToVehicleComing(CPedEventResponder& responder, const CEventVehicleComing& event)
{
    CPedEntity* me = responder.ped;
    CWorldEntity* other = event.vehicle;
    CVehicleEntity* v = other && other->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(other) : nullptr;
    if (!v || me->IsInVehicle())
        return;
    CVec3 corners[4];
    CPedGeometry::EntityOutlineCorners(v, corners, me->GetPosition().z);
    CVec3 away(0.0f, 0.0f, 0.0f);
    CPedGeometry::SideNormalTowardPed(me, v, away);
    const CPlacementMatrix& vm = v->GetFullMatrix();
    const float s = CVec3::Dot(vm.forward, v->moveSpeed);
    // The middle of the side that leads: one pair of corners when the vehicle moves along its
    // forward direction, the other pair when it backs up.
    const CVec3 lead = s > 0.0f ? (corners[0] + corners[3]) * 0.5f : (corners[1] + corners[2]) * 0.5f;
    // Measured along the vehicle's axis only; the sideways distance is judged separately below.
    const float d = std::fabs(CVec3::Dot(vm.forward, me->GetPosition() - lead));
    const CCollisionShape* shape = v->GetCollisionShape();
    // Without a shape the width is 0, and the test for standing in the vehicle's path cannot hold,
    // since the margin is positive.
    const float halfWidth = shape ? shape->box.max.x : 0.0f;
    const float speed = std::fabs(s);

    if (me->IsPlayerType()) {
        const float push = me->playerData ? me->playerData->moveInputMagnitude : 0.0f;
        // The vehicle must be near but slow for its distance: at d = 2.5 a speed of 0.04 gives 2.0
        // and annoys the player, while 0.1 gives 5.0 and does not.
        if (d < 3.0f && speed * 50.0f < d && push < 1.0f && !CPedIkRequests::HasLookAt(me)) {
            RaiseTemper(me);
            LookAt("CompVhclPotCollResp", me, v, 1500, -1);
            const int32_t weapon = me->CurrentWeaponType();
            if (weapon == 0 || weapon == 5 || weapon == 22 || weapon == 23 || weapon == 28) {
                delete responder.partialAnimTask;
                responder.partialAnimTask = new CTaskSimpleRudeGesture;
            }
        }
        return;
    }
    const bool horn = v->hornLevel != 0;
    // A vehicle counts as far while 100 times its speed does not exceed the distance: at 0.2 that
    // is from 20 units on. A standing one lands here at any distance, so it can bring at most the
    // horn answer.
    if (speed * 50.0f * 2.0f <= d) {
        if (v->GetStatus() == 0 && me->creatorKind == PED_CREATOR_RANDOM && horn && responder.CurrentEventType() != 12)
            RespondToFarHorn(responder, v);
        return;
    }
    const float r = Draw01();
    float margin;
    float pDive;
    float pIgnore;
    float pStand;
    if (speed > 0.3f) {
        // The margin narrows the strip that counts as the vehicle's path: with a half width of 1.0
        // it is 0.825 to each side for a fast vehicle and 0.3 for a slow one. Speed also raises
        // all three chances.
        margin = 0.175f;
        pDive = 0.05f;
        pIgnore = 0.1f;
        pStand = 0.2f;
    } else if (speed > 0.05f) {
        margin = 0.7f;
        pDive = 0.02f;
        pIgnore = 0.05f;
        pStand = 0.1f;
    } else {
        return;
    }
    if (CVec3::Dot(v->GetPosition() - me->GetPosition(), me->GetFullMatrix().forward) <= 0.0f) {
        // The vehicle is behind the ped, and one draw serves both bounds. Above 0.3 of speed and
        // without a horn, r up to 0.05 dives, up to 0.1 steps aside and beyond that does nothing;
        // with the horn, doing nothing becomes a step.
        if (r > pIgnore && !horn)
            return;
        if (r <= pDive)
            SetMain(responder, new CTaskComplexEvadeDive(v, 0, away, 1));
        else
            SetMain(responder, new CTaskComplexEvadeStep(v, away));
        return;
    }
    const float lateral = std::fabs(CVec3::Dot(vm.right, me->GetPosition() - lead));
    // The ped sees the vehicle and stands in its path: a step would not be enough, so it dives or,
    // on a low draw, freezes.
    if (lateral <= halfWidth - margin) {
        if (r >= pStand) {
            SetMain(responder, new CTaskComplexEvadeDive(v, 0, away, 1));
        } else {
            const float heading = HeadingToward(me, v);
            // Heading, wanted heading and matrix are set together so that they agree and the ped
            // faces the vehicle at once, with no turn to wait for.
            me->heading = heading;
            me->desiredHeading = heading;
            me->GetFullMatrix().SetHeadingRotation(heading);
            SetMain(responder, new CTaskSimpleHandsUp(3000));
        }
    } else if (r >= pStand * 0.5f) {
        // Beside the path a step is enough. The gesture has half the chance of freezing: 0.1 for a
        // fast vehicle, 0.05 for a slow one.
        SetMain(responder, new CTaskComplexEvadeStep(v, away));
    } else {
        // Unlike above only the wanted heading is set, so the ped is not snapped round.
        me->desiredHeading = HeadingToward(me, v);
        SetMain(responder, new CTaskSimpleRudeGesture);
    }
}

void RespondToPedComing(CPedEventResponder& responder, const CEventPedComing& event)
{
    CPedEntity* me = responder.ped;
    CPedEntity* p = AsPed(event.ped);
    if (!p)
        return;
    // Without a walk leaf the event's value is not used and 4 takes its place.
    int32_t mode = WalkLeaf(me) ? event.flag : 4;
    switch (event.responseTaskType) {
    case 1209:
        SetMain(responder,
                new CTaskComplexPartnerShove("CompPotPedCollResp", p, 1, 1, 0.5f, CVec3(0.0f, 0.0f, 0.0f)));
        break;
    case 917: {
        auto* gang = static_cast<CTaskComplexGangFollower*>(
            me->mind ? me->mind->taskManager.FindCurrentTaskOfType(1207) : nullptr);
        CPedEntity* t = gang ? gang->leader : nullptr;
        if (mode > 4 && t) {
            const int32_t theirs = t->IsPlayerType() ? t->currentMoveState : WalkState(t);
            const auto* seek = static_cast<const CTaskComplexSeekEntity*>(me->mind->taskManager.FindCurrentTaskOfType(907));
            if (theirs < 6 && seek) {
                const float q = seek->slowDownDistance;
                const float d = (t->GetPosition() - me->GetPosition()).Length2D();
                // The faster mode is kept only while the leader is far off. With a slow-down
                // distance of 3 the bound is 18: at 5 units (25) the mode stays, at 4 units (16)
                // it drops to 4. A leader in state 6 or above skips this.
                if (!(2.0f * q * q <= d * d))
                    mode = 4;
            }
        }
        auto* avoid = new CTaskComplexAvoidOthPed(p, event.position, mode);
        // Set only for a gang follower, so that avoiding the other ped does not cost it its place.
        if (gang)
            avoid->flags |= CTaskComplexAvoidOthPed::AVOID_KEEP_FORMATION;
        SetMain(responder, avoid);
        break;
    }
    default: break;
    }
}

void RespondToKind44(CPedEventResponder& responder, const CEventKind44& event)
{
    CPedEntity* me = responder.ped;
    CWorldEntity* o = event.entity;
    const CTaskSimpleReachBase* walk = WalkLeaf(me);
    if (!o || me->IsInVehicle() || event.flag == 1 || !walk)
        return;
    // `flag` goes where RespondToObjectContact passes the move state, which is why 1 is turned
    // away above as it is there.
    SetMain(responder, new CTaskComplexWalkRoundObject(event.flag, walk->target, o));
}

void RespondToKind46(CPedEventResponder& responder, const CEventKind46& event)
{
    const CTaskSimpleReachBase* walk = WalkLeaf(responder.ped);
    if (!walk)
        return;
    switch (event.responseTaskType) {
    case 514:
        // Only this answer keeps the walk's target; the two flights below are built from the
        // event's position alone and give it up.
        SetMain(responder, new CTaskComplexWalkRoundFire(event.moveState, event.position, walk->target, event.radius));
        break;
    case 908: SetMain(responder, new CTaskComplexFleePoint(event.position, 0, 1000000, 60.0f)); break;
    case 910: SetMain(responder, new CTaskComplexSmartFleePoint(event.position, 0, 1000000, 60.0f)); break;
    default: break;
    }
}

void RespondToKind56(CPedEventResponder& responder, const CEventKind56& event)
{
    CPedEntity* me = responder.ped;
    CWorldEntity* o = event.entity;
    CVehicleEntity* v = o && o->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(o) : nullptr;
    const CTaskSimpleReachBase* walk = WalkLeaf(me);
    if (!v || !walk || me->IsInVehicle() || event.flag == 1)
        return;
    // The same rule as at a vehicle contact: squad members go round in state 6, others in the
    // state the event brings.
    const int32_t kind = FindSquadOfPed(me) ? 6 : event.flag;
    SetMain(responder,
            new CTaskComplexWalkRoundCar(static_cast<uint8_t>(kind), walk->target, v, InVehicleTask(me), 0));
}
