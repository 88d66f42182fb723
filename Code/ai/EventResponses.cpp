#include "Code/ai/EventResponses.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventThrownOffBike.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedGeometry.h"
#include "Code/ai/PedSquad.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/InAirTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/PedIk.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PartnerTasks.h"
#include "Code/tasks/UseAttractorTasks.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/tasks/WeaponReactionTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxSystem.h"

#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/OnFireTasks.h"
#include "Code/tasks/PedTaskManager.h"

namespace {

// The thrown-rider flag of a bike: set while a rider was pulled off it.
constexpr uint64_t kThrownRiderFlag = 1ull << 4;
// The second entity flag word, bits counted from 32.
constexpr uint64_t kEntityWordTwoBit8 = 1ull << (32 + 8);
constexpr uint64_t kEntityWordTwoBit27 = 1ull << (32 + 27);
constexpr uint64_t kEntityWrecked = 1ull << (32 + 29);
constexpr int32_t kPedFlagThrownClear = 9;

bool IsTwoWheeler(const CVehicleEntity* v) { return v && (v->physicsClass == 9 || v->vehicleKind == 2); }

CVehicleEntity* VehicleOf(CWorldEntity* e)
{
    return e && e->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(e) : nullptr;
}

bool RidesIn(const CVehicleEntity* v, const CPedEntity* ped)
{
    if (v->driver == ped)
        return true;
    for (int32_t i = 0; i < 3; ++i)
        if (v->passengers[i] == ped)
            return true;
    return false;
}

// The rider's side a throw leaves from: 0 behind, 1 right, 2 ahead, 3 left.
CVec3 ThrowDirection(CPedEntity* me, int32_t side)
{
    const CPlacementMatrix& m = me->GetFullMatrix();
    switch (side) {
    case 0: return m.forward * -1.0f;
    case 1: return m.right;
    case 2: return m.forward;
    default: return m.right * -1.0f;
    }
}

bool HasQueuedThrow(const CPedEntity* ped)
{
    if (!ped || !ped->mind)
        return false;
    const CPedEventQueue& q = ped->mind->eventQueue;
    for (int32_t i = 0; i < q.count; ++i)
        if (q.events[i] && q.events[i]->TypeId() == 8)
            return true;
    return false;
}

CTask* NewLeaveAnyCar() { return new CTaskComplexLeaveAnyCar(0, false, true); }

CTask* NewList(CTask* a, CTask* b)
{
    auto* list = new CTaskComplexTaskList;
    list->AddStep(a);
    if (b)
        list->AddStep(b);
    return list;
}

// The thrown-off answer for a thrown-off event, a hit, a wreck or a fire on a two-wheeler.
void ThrowOffBike(CPedEventResponder& responder, const CEvent& event)
{
    CPedEntity* me = responder.ped;
    CEventThrownOffBike work;
    if (event.TypeId() == 8) {
        const auto& thrown = static_cast<const CEventThrownOffBike&>(event);
        work.CopyFrom(thrown);
        if (CVehicleEntity* bike = VehicleOf(thrown.vehicle)) {
            CEventHurt hit(bike, static_cast<int32_t>(CFrameClock::gameTimeMs), 54, 3, 2, 1);
            if (hit.ConcernsPed(me)) {
                CPedDamageInfo damage(bike, 54, 3, 0, thrown.extra);
                CPedDamageResult result;
                damage.ApplyToPed(me, result, true);
            }
        }
    } else {
        CVehicleEntity* own = me->vehicle;
        int32_t side;
        int32_t cause;
        if (event.TypeId() == 9) {
            const auto& hurt = static_cast<const CEventHurt&>(event);
            side = hurt.direction;
            cause = hurt.weaponType;
        } else {
            side = (GameRandom() % 65536) * 4 / 65536;
            cause = 51;
        }
        work.vehicle.Set(own);
        if (own)
            work.riderVelocity = own->moveSpeed * 0.75f;
        work.pushDirection = ThrowDirection(me, side);
        work.cause = static_cast<uint8_t>(cause);
        work.side = static_cast<uint8_t>(side);
        work.pushForce = 50.0f;
        work.extra = 0.0f;
        if (own && own->driver == me)
            work.riderFlags |= CEventThrownOffBike::kWasDriver;
    }
    CVehicleEntity* bike = VehicleOf(work.vehicle);
    if (!bike || !RidesIn(bike, me))
        return;
    const bool wasDriver = (work.riderFlags & CEventThrownOffBike::kWasDriver) != 0;
    CPlayerSightings::Offer(16, me);
    if (!work.PlaceRiderBeside(me)) {
        if (me->IsInVehicle())
            me->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
        return;
    }
    work.TakeRiderOff(me);
    int32_t anim = work.ThrowRider(me);

    if (work.cause == 53) {
        me->SetPedFlag(PED_FLAG_ON_GROUND, false);
        me->SetPedFlag(PED_FLAG_WAS_ON_GROUND, false);
        me->SetPedFlag(kPedFlagThrownClear, true);
        me->m_flags |= kEntityWordTwoBit8 | kEntityWordTwoBit27;
        if (me->health <= 0.0f)
            responder.eventResponseTask = new CTaskComplexDying(work.cause, 0, anim, 0, 0, 0, 0, 4.0f, 0.0f);
        else
            responder.eventResponseTask = new CTaskComplexInAirAndLand(false, false);
    } else if (me->health > 0.0f) {
        if (work.cause != 0) {
            CTask* knockDown = new CTaskComplexKnockedDown(anim, 0, work.extraInt);
            if (CPedSquad* squad = FindSquadOfPed(me)) {
                CPedEntity* leader = squad->LeaderPed();
                if (leader != me) {
                    if (!wasDriver && leader && leader->IsInVehicle() && !HasQueuedThrow(leader))
                        knockDown = NewList(knockDown, new CTaskComplexCarEntry700(bike, 0, true));
                } else if (auto* wrapped = new CEventKind55) {
                    CEventForGroup forGroup(me, wrapped);
                    squad->TakeEvent(&forGroup);
                }
            }
            responder.eventResponseTask = knockDown;
            me->SetPedFlag(PED_FLAG_ON_GROUND, false);
        }
    } else {
        static constexpr int32_t kDeathAnims[4] = {106, 25, 25, 27};
        if (anim == CEventHurt::kAnimNone && work.side < 4)
            anim = kDeathAnims[work.side];
        responder.eventResponseTask = new CTaskComplexDying(work.cause, 0, anim, 0, 0, 0, 0, 4.0f, 0.0f);
        me->SetPedFlag(PED_FLAG_ON_GROUND, false);
        if (bike->physicsClass == 9)
            bike->SetVehicleFlag(kThrownRiderFlag, false);
        return;
    }
    if (CWorldEntity* puller = work.culprit) {
        if (me->mind)
            me->mind->eventQueue.Post(CEventPulledOutOfVehicle(puller, bike, wasDriver ? 1 : 0), 1);
        if (bike->physicsClass == 9)
            bike->SetVehicleFlag(kThrownRiderFlag, true);
    } else if (bike->physicsClass == 9) {
        bike->SetVehicleFlag(kThrownRiderFlag, false);
    }
}

} // namespace

void RespondToThrownOffBike(CPedEventResponder& responder, const CEventThrownOffBike& event)
{
    ThrowOffBike(responder, event);
}

void RespondToVehicleWrecked(CPedEventResponder& responder, const CEventVehicleWrecked& event)
{
    CVehicleEntity* v = VehicleOf(event.vehicle);
    if (!v)
        return;
    CPedEntity* me = responder.ped;
    me->m_flags |= kEntityWrecked;
    me->health = 0.0f;
    if (IsTwoWheeler(v))
        ThrowOffBike(responder, event);
    else
        responder.eventResponseTask = new CTaskComplexDying(51, 0, 15, 0, 0, 0, 0, 4.0f, 0.0f);
}

void RespondToVehicleBurning(CPedEventResponder& responder, const CEventVehicleBurning& event)
{
    CVehicleEntity* v = VehicleOf(event.vehicle);
    if (!v)
        return;
    CPedEntity* me = responder.ped;
    if ((v->GetStatus() == VEHICLE_STATUS_WRECKED || v->health <= 0.0f) && me->IsInVehicle() && me->vehicle == v) {
        if (IsTwoWheeler(v))
            ThrowOffBike(responder, event);
        else
            responder.eventResponseTask = new CTaskComplexDying(0, 0, 15, 0, 0, 0, 0, 4.0f, 0.0f);
        return;
    }
    switch (event.responseTaskType) {
    case 704:
        responder.eventResponseTask = NewLeaveAnyCar();
        break;
    case 706:
        responder.eventResponseTask =
            NewList(NewLeaveAnyCar(), new CTaskComplexSmartFleeEntity(v, 0, 1000000, 1000, 15.0f, 1.0f));
        break;
    case 707:
        responder.eventResponseTask = NewList(NewLeaveAnyCar(), nullptr);
        break;
    case 726:
        if (me->IsInVehicle() && me->vehicle && me->vehicle->driver == me)
            responder.eventResponseTask = new CTaskComplexCar726(me->vehicle);
        else
            responder.eventResponseTask = new CTaskComplexSmartFleeEntity(v, 0, 1000000, 1000, 60.0f, 1.0f);
        break;
    case 909:
        responder.eventResponseTask = new CTaskComplexFleeEntity(v, 0, 1000000, 1000, 15.0f, 1.0f);
        break;
    case 911:
        responder.eventResponseTask = new CTaskComplexSmartFleeEntity(v, 0, 1000000, 1000, 15.0f, 1.0f);
        break;
    default:
        break;
    }
}

void RespondToRevival(CPedEventResponder& responder, const CEventKind18&)
{
    CPedEntity* me = responder.ped;
    me->health = 100.0f;
    me->m_flags |= ENTITY_FLAG_USES_COLLISION;
    me->SetPedFlag(36, false);
    me->SetPedFlag(63, false);
    me->SetPedFlag(64 + 8, false);
    me->ChangeState(1);
    me->m_flags &= ~kEntityWrecked;
    me->SetAllAnimsRunning();
    responder.eventResponseTask = new CTaskComplexStandUp;
    responder.speechTask = new CTaskSimpleSpeakLine(179, 0);
    if (me->mind) {
        CPedTaskManager& tasks = me->mind->taskManager;
        if (!tasks.GetPrimary(3) && !tasks.GetPrimary(4))
            tasks.AssignPrimary(CTaskComplexRoam::CreateForPed(me), 4);
    }
}

void RespondToKnockBack(CPedEventResponder& responder, const CEventKind64& event)
{
    CPedEntity* me = responder.ped;
    const CVec3 push = event.second;
    me->Speak(344, 0, 0, 0, 0, 0, 1.0f);
    responder.eventResponseTask = new CTaskComplexKnockedDown(CPedGeometry::SideFacing(me, push), 0);
    me->ApplyMoveImpulse(CVec3(0.0f, 0.0f, 2.0f * CFrameClock::timeStep));
    float x = (me->moveSpeed.x + 0.6f * push.x) * 0.5f;
    float y = (me->moveSpeed.y + 0.6f * push.y) * 0.5f;
    const float len = std::sqrt(x * x + y * y);
    if (len > 0.2f) {
        x *= 0.2f / len;
        y *= 0.2f / len;
    }
    me->moveSpeed.x = x;
    me->moveSpeed.y = y;
}
namespace {

CPedEntity* PedOf(CWorldEntity* e)
{
    return e && e->GetType() == ENTITY_TYPE_PED ? static_cast<CPedEntity*>(e) : nullptr;
}

bool IsGasWeapon(int32_t w) { return w == 17 || w == 41 || w == 42; }

bool IsNoAnim(int32_t anim) { return anim == CEventHurt::kAnimNone || anim == CEventHurt::kAnimRefused; }

bool RunsTaskOfType(const CPedEntity* ped, int32_t type)
{
    return ped->mind && ped->mind->taskManager.FindCurrentTaskOfType(type);
}

CTask* CurrentPrimaryOf(const CPedEntity* ped) { return ped->mind ? ped->mind->taskManager.CurrentPrimary() : nullptr; }

// Death anim 39 when the clump plays an anim of flag 0x800 (lying on the floor), else 36.
void FloorDeathAnim(CPedEntity* me, CEventHurt& hurt)
{
    bool onFloor = false;
    if (SgClump* clump = me->GetClump())
        onFloor = AnimClumpGetAssociationWithFlags(clump, 0x800) != nullptr;
    hurt.animGroup = 0;
    hurt.animId = onFloor ? 39 : 36;
    hurt.blendDelta = 4.0f;
    hurt.animSpeed = 1.0f;
}

// The death anim from what the ped is doing when the hit came with none.
void ChooseDeathAnim(CPedEntity* me, CEventHurt& hurt)
{
    CTask* leaf = me->mind ? me->mind->taskManager.CurrentLeaf() : nullptr;
    const int32_t leafType = leaf ? leaf->GetTypeId() : -1;
    if (leafType == 207) {
        auto* lying = static_cast<CTaskSimpleKnockedDown*>(leaf);
        if (hurt.weaponType == 54 && hurt.result.healthLost + hurt.result.armourLost > 20.0f) {
            for (int32_t i = 0; i < 10; ++i) {
                const float dx = static_cast<float>(GameRandom()) / 2147483648.0f - 0.5f;
                const float dy = static_cast<float>(GameRandom()) / 2147483648.0f - 0.5f;
                const CVec3 at = me->GetPosition() + CVec3(dx, dy, 0.0f);
                CFxSystem::EmitBlood(at, CVec3(0.0f, 0.0f, 2.0f), 10, 1.0f);
            }
        }
        const CAnimBlendAssociation* a = lying->anim;
        if (a && a->blendAmount > 0.5f && a->blendDelta >= 0.0f && a->clip && a->currentTime < a->clip->length) {
            hurt.animGroup = a->groupId;
            hurt.animId = a->animId;
            hurt.blendDelta = 4.0f;
            hurt.animSpeed = 1.0f;
        } else if (lying->animFinished) {
            FloorDeathAnim(me, hurt);
        }
    } else if (leafType == 205) {
        auto* standing = static_cast<CTaskSimpleStandUp*>(leaf);
        const CAnimBlendAssociation* a = standing->anim;
        if (a && a->clip && a->currentTime < a->clip->length * 0.5f) {
            hurt.animGroup = 0;
            hurt.animId = a->animId == 115 ? 39 : 36;
            hurt.blendDelta = 4.0f;
            hurt.animSpeed = 1.0f;
        } else if (!standing->animOver) {
            FloorDeathAnim(me, hurt);
        }
    }
    if (IsNoAnim(hurt.animId))
        hurt.ChooseDeathReaction(me, false);
}

// The hit reaction played on the ped's clump without a task.
void PlayHitAnimOnClump(CPedEntity* me, CEventHurt& hurt)
{
    SgClump* clump = me->GetClump();
    if (!clump)
        return;
    CAnimBlendAssociation* a = nullptr;
    if (hurt.animId >= 28 && hurt.animId <= 31) {
        a = AnimClumpGetAssociation(clump, hurt.animId);
        if (!a)
            a = AnimClumpAddAssociation(clump, hurt.animGroup, hurt.animId);
        if (a) {
            a->blendAmount = 0.0f;
            a->blendDelta = hurt.blendDelta;
        }
    } else {
        a = AnimClumpBlendAnimation(clump, hurt.animGroup, hurt.animId, hurt.blendDelta);
    }
    if (!a)
        return;
    a->speed = hurt.animSpeed;
    a->SetCurrentTime(0.0f);
    hurt.SetAnimStarted();
}

} // namespace

void RespondToHurt(CPedEventResponder& responder, const CEventHurt& event)
{
    CPedEntity* me = responder.ped;
    if (!me->IsLiving())
        return;
    // The responder's own copy: the reaction chosen here is written back into it.
    auto& hurt = const_cast<CEventHurt&>(event);
    CWorldEntity* source = hurt.source;
    const int32_t w = hurt.weaponType;
    bool sameAttack = false;
    if (const CEvent* held = responder.CurrentEvent(); held && held->TypeId() == 9)
        sameAttack = hurt.SameAttack(static_cast<const CEventHurt&>(*held));

    if (!hurt.isFirstHand) {
        CPedEntity* attacker = PedOf(source);
        if (RunsTaskOfType(me, 1006) || !attacker || sameAttack || me->IsPlayerType())
            return;
        RespondToAttacker(responder, event, attacker);
        return;
    }

    hurt.Dismember(me);
    if (w == 49 || w == 50)
        CPlayerSightings::Offer(15, me);

    CVehicleEntity* seat = me->IsInVehicle() ? me->vehicle : nullptr;
    if (IsTwoWheeler(seat)) {
        if (hurt.KnockDown() || hurt.result.killed)
            ThrowOffBike(responder, event);
        else if (CPedEntity* attacker = PedOf(source))
            RespondToAttacker(responder, event, attacker);
        return;
    }

    const bool fatal = hurt.result.killed || me->health < 1.0f;
    if (!fatal && !(hurt.KnockDown() && seat)) {
        if (!source || w > 46) {
            if (source && !seat && !IsNoAnim(hurt.animId) && (w == 49 || w == 50 || w == 54)) {
                responder.physicalResponseTask =
                    new CTaskComplexKnockedDown(hurt.animId, hurt.animGroup, me->IsPlayerType() ? 500 : 1000);
                CWorldEntity* car = VehicleOf(source);
                if (CPedEntity* driver = PedOf(source); driver && driver->IsInVehicle())
                    car = driver->vehicle;
                if (car && me->mind)
                    me->mind->eventQueue.Post(CEventKind43(car), 0);
            }
            return;
        }
        CPedEntity* attacker = PedOf(source);
        if (!seat) {
            if (CTask* killing = attacker ? CurrentPrimaryOf(attacker) : nullptr;
                killing && killing->GetTypeId() == 1027) {
                responder.physicalResponseTask = new CTaskSimpleStealthKill(
                    0, attacker, static_cast<CTaskSimpleStealthKill*>(killing)->animGroup);
                me->ChangeState(56);
                return;
            }
            if (hurt.animId == CEventHurt::kAnimNone)
                hurt.ChooseHitReaction(me, false);
            const auto* gun = attacker && attacker->mind
                                  ? static_cast<const CTaskSimpleUseGun*>(attacker->mind->UseGunTask())
                                  : nullptr;
            // A gas hit from no ped has nobody to ask about its gun: no reflex then.
            if (IsGasWeapon(w) && attacker && (!gun || gun->state != 5)) {
                CTask* slot0 = me->mind ? me->mind->taskManager.GetPrimary(0) : nullptr;
                if (slot0 && slot0->GetTypeId() == 263)
                    static_cast<CTaskSimpleChoke*>(slot0)->Retrigger(me, attacker, w == 17);
                else
                    responder.physicalResponseTask = new CTaskSimpleChoke(attacker, w == 17);
            } else if (hurt.KnockDown()) {
                const int32_t skill = me->accuracy ? me->accuracy : 40;
                responder.physicalResponseTask =
                    new CTaskComplexKnockedDown(hurt.animId, hurt.animGroup, 1000 * 40 / skill);
            } else if (!IsNoAnim(hurt.animId)) {
                const CAnimAssocTemplate* t = CAnimLibrary::GetTemplate(hurt.animGroup, hurt.animId);
                if (!t || !(t->flags & ANIM_ASSOC_PARTIAL)) {
                    auto* beHit = new CTaskSimpleBeHit(
                        attacker, hurt.bodyPart, hurt.direction,
                        static_cast<int32_t>(hurt.result.healthLost + hurt.result.armourLost));
                    beHit->animId = hurt.animId;
                    beHit->animGroup = hurt.animGroup;
                    beHit->started = hurt.AnimStarted() ? 1 : 0;
                    responder.physicalResponseTask = beHit;
                } else if (!hurt.AnimStarted()) {
                    PlayHitAnimOnClump(me, hurt);
                }
            }
        }
        if (!RunsTaskOfType(me, 1006) && !sameAttack && !me->IsPlayerType())
            if (CPedEntity* by = PedOf(hurt.SourceEntity()))
                RespondToAttacker(responder, event, by);
        return;
    }

    // Death.
    const bool chosenHere = IsNoAnim(hurt.animId);
    if (chosenHere)
        ChooseDeathAnim(me, hurt);
    uint8_t fallSide = 0;
    bool fallHigh = false;
    bool falls = false;
    if (chosenHere && source && !me->IsPlayerType() && (w == 38 || (w >= 22 && w <= 33))) {
        const CPedEntity* attacker = PedOf(source);
        if (attacker && (attacker->IsPlayerType() || attacker->creatorKind == PED_CREATOR_MISSION))
            falls = CTaskComplexDieInAir::ChooseThrowSide(me, fallSide, fallHigh);
    }
    const CTask* primary = CurrentPrimaryOf(me);
    const bool gettingUp = primary && primary->GetTypeId() == 1027 &&
                           static_cast<const CTaskSimpleStealthKill*>(primary)->killerSide == 0;
    responder.eventResponseTask = new CTaskComplexDying(w, hurt.animGroup, hurt.animId, gettingUp, falls, fallSide,
                                                        fallHigh, hurt.blendDelta, hurt.animSpeed);
    CPlayerSightings::Offer(28, me);
    if (me->mind) {
        CPedTaskManager& tasks = me->mind->taskManager;
        if (CTask* reflex = tasks.GetPrimary(0); reflex && !(reflex->GetTypeId() == 263 && IsGasWeapon(w)))
            tasks.AssignPrimary(nullptr, 0);
    }
    bool fatalBlow = false;
    hurt.IsFatalBlow(fatalBlow);
    if (source)
        RecordPedKill(me, source, w, fatalBlow ? 1 : 0);
}

void RespondToKind25(CPedEventResponder& responder, const CEventKind25& event)
{
    if (CWorldEntity* e = event.entity)
        responder.eventResponseTask = new CTaskComplexSeekEntityPosition(
            CSeekPosCalculatorEntity(), e, 30000, 1000, 1.0f, 2.0f, 0.0f, 2.0f, 6,
            CTaskComplexSeekEntity::SEEK_TIRED_ON_GIVE_UP | CTaskComplexSeekEntity::SEEK_FACE_ON_ARRIVAL);
}
void RespondToPoliceCarEntered(CPedEventResponder& responder, const CEventPoliceCarEntered& event)
{
    CPedEntity* entering = PedOf(event.ped);
    CVehicleEntity* v = VehicleOf(event.vehicle);
    if (!entering || !v)
        return;
    CPedEntity* me = responder.ped;
    if (me->IsInVehicle() && me->vehicle == v)
        responder.eventResponseTask = new CTaskComplexGetOutOfCar(v, 0, 0, true, false);
    if (entering->IsPlayerType() && entering->playerData && entering->playerData->wanted) {
        entering->playerData->wanted->SetLevelNoDrop(1);
    }
}

void RespondToKind45(CPedEventResponder& responder, const CEventKind45& event)
{
    CPedEntity* me = responder.ped;
    if (!me->IsInVehicle() || !me->vehicle || static_cast<CWorldEntity*>(me->vehicle) != event.entity)
        return;
    const int32_t delay = 100 + (GameRandom() % 65536) * 300 / 65536;
    responder.eventResponseTask = new CTaskComplexGetOutOfCar(me->vehicle, 0, delay, true, false);
}

void RespondToKind75(CPedEventResponder& responder, const CEventKind75& event)
{
    CWorldEntity* threat = event.entity;
    if (!threat)
        return;
    CPedEntity* me = responder.ped;
    const int32_t chosen = event.responseTaskType;
    if (chosen == 726 && me->IsInVehicle()) {
        if (me->vehicle && me->vehicle->driver == me)
            responder.eventResponseTask = new CTaskComplexCar726(me->vehicle);
    } else if (chosen == 726 || chosen == 911) {
        responder.eventResponseTask = new CTaskComplexSmartFleeEntity(threat, 1, 1000000, 1000, 100000.0f, 1.0f);
    }
}

void RespondToTalkPartner(CPedEventResponder& responder, const CEventTalkPartner& event)
{
    CPedEntity* partner = PedOf(event.partner);
    CPedEntity* me = responder.ped;
    if (!partner || !me->mind)
        return;
    const CPedTaskManager& tasks = me->mind->taskManager;
    for (int32_t slot : {4, 3, 1, 2})
        if (tasks.FindInPrimaryChainOfType(slot, 1204))
            return;
    responder.eventResponseTask = new CTaskComplexChatWithPartner("EventChatPartnerResponse", partner, event.flag, 4,
                                                                  1, 0, 0.5f, CVec3(0.0f, 0.0f, 0.0f));
}

void RespondToAttractiveVehicle(CPedEventResponder& responder, const CEventAttractiveVehicle& event)
{
    CWorldEntity* v = event.vehicle;
    if (!v)
        return;
    CPlayerSightings::Offer(8, v);
    responder.eventResponseTask = new CTaskSimpleHoldStill(5000, 0, 0, 8.0f);
    CPedIkRequests::RequestLookAt("CompSexyVhclResp", responder.ped, v, 5000, -1, nullptr, 1, 500, 3, 0.25f, false);
}

void RespondToKind26(CPedEventResponder& responder, const CEventKind26& event)
{
    CWorldEntity* e = event.entity;
    if (!e)
        return;
    responder.ped->Speak(69, 0, 0, 0, 0, 0, 1.0f);
    responder.eventResponseTask = new CTaskComplexSmartFleeEntity(e, 1, -1, 1000, 100.0f, 1.0f);
}

void RespondToAttractor(CPedEventResponder& responder, const CEventAttractor& event)
{
    if (event.TypeId() == 27 && !event.entity)
        return;
    if (event.responseTaskType == 233 && CAttractorRegistry::Instance().HasRoom(event.effect, event.entity))
        responder.eventResponseTask = new CTaskComplexUseAttractor(event.effect, event.entity);
}

void RespondToPartnerTask(CPedEventResponder& responder, const CEventKind70& event)
{
    CPedEntity* partner = PedOf(event.partner);
    if (!partner)
        return;
    const CVec3 spot(0.0f, 0.0f, 0.0f);
    if (event.kind == 0)
        responder.eventResponseTask =
            new CTaskComplexPartnerDeal("CompPartnerTaskResp", partner, event.flag, event.distance, spot);
    else if (event.kind >= 1 && event.kind <= 6)
        responder.eventResponseTask = new CTaskComplexPartnerGreet("CompPartnerTaskResp", partner, event.flag,
                                                                   event.kind - 1, event.distance, spot);
}
void RespondToScriptOrder(CPedEventResponder& responder, const CEventScriptOrder& order)
{
    CPedEntity* me = responder.ped;
    CPedTaskManager& tasks = me->mind->taskManager;
    const int32_t slot = order.orderMode == 3 ? CPedTaskManager::kSlotPrimaryTask : CPedTaskManager::kSlotDefault;
    // A busy task is asked to wind down and the order waits in the queue for it.
    if (CTask* current = tasks.GetPrimary(slot); current && !current->RequestAbort(me, ABORT_URGENCY_URGENT, &order)) {
        current->RequestAbort(me, ABORT_URGENCY_ASK, &order);
        CEvent* requeued = me->mind->eventQueue.Post(order, 0);
        if (!requeued) {
            // A full queue or pool: this copy waits in the queue instead, still named by its status entry.
            order.keepQueued = 1;
            return;
        }
        if (CScriptTaskStatusEntry* entry = CScriptTaskStatusTable::FindByOrder(&order))
            entry->OrderRequeued(static_cast<CEventScriptOrder*>(requeued));
        return;
    }
    CTask* task = order.DuplicateTask();
    tasks.ClearEventResponse();
    tasks.AssignPrimary(task, slot);
    if (CScriptTaskStatusEntry* entry = CScriptTaskStatusTable::FindByOrder(&order)) {
        // An order that lost its task (the task pool was full) has started nothing.
        if (task)
            entry->OrderStarted(task);
        else
            entry->Reset();
    }
}
// A burning ped flees; a burning player keeps control under a burn task in secondary slot 4 when that is free.
void RespondToKind58(CPedEventResponder& responder, const CEventKind58&)
{
    CPedEntity* me = responder.ped;
    if (!me->IsPlayerType()) {
        responder.eventResponseTask = new CTaskComplexOnFire;
    } else if (me->mind && !me->mind->taskManager.GetSecondary(4)) {
        responder.partialAnimTask = new CTaskSimplePlayerOnFire;
    }
}
void RecordPedKill(CPedEntity* victim, CWorldEntity* killer, int32_t weaponType, uint8_t fatalBlow)
{
    if (!victim)
        return;
    if (const CPedEntity* by = AsPed(killer); by && by->IsPlayerType() && by != victim) {
        CPlayerRecord& record = CPlayerRecord::Get(-1);
        record.killCount += 10;
        record.killScore += 5.0f;
        CKillFrenzy::RegisterPedKill(victim, weaponType, fatalBlow != 0, std::max(CPlayerRecord::IndexOfPed(by), 0));
        CPedSquad::CountPlayerKill();
        return;
    }
    if (killer && killer == CPlayerRecord::GetVehicle(-1, false)) {
        CStatTracker::AddValue(121, 1.0f);
        return;
    }
    CKillFrenzy::RegisterOtherPedDeath(victim, weaponType);
}
