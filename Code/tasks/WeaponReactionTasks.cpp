#include "Code/tasks/WeaponReactionTasks.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/FightTasks.h"
#include "Code/tasks/MeleeData.h"
#include "Code/tasks/TaskSaveRecord.h"

namespace {

constexpr int32_t kEventHurt = 9;
constexpr int32_t kThrowTask = 1018;
constexpr uint32_t kWeaponThrown = 0x100;
constexpr int32_t kWeaponSatchel = 39;
constexpr float kOverarmDistance = 10.0f;
constexpr int32_t kHandBone = 24;
constexpr int32_t kStateDieByStealth = 56;
constexpr int32_t kSpeechCough = 340;
constexpr int32_t kSpeechHitByPlayer = 16;
constexpr int32_t kSpeechHit = 345;
constexpr int32_t kGang2 = 8;

int32_t FrameMs() { return static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f); }

void Track(CWorldEntity*& slot, CWorldEntity* entity)
{
    if (slot == entity)
        return;
    if (slot)
        slot->UntrackPointer(&slot);
    slot = entity ? entity->TrackPointer(&slot) : nullptr;
}

// The association goes on without the task: it never calls back into it again.
void Detach(CAnimBlendAssociation*& anim)
{
    if (anim)
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    anim = nullptr;
}

void BlendOutAndDetach(CAnimBlendAssociation*& anim, float delta)
{
    if (anim) {
        anim->flags |= ANIM_ASSOC_DELETE_FADED;
        anim->blendDelta = delta;
    }
    Detach(anim);
}

CAnimBlendAssociation* Blend(CPedEntity* ped, int32_t group, int32_t animId, float delta)
{
    SgClump* clump = ped->GetClump();
    return clump ? AnimClumpBlendAnimation(clump, group, animId, delta) : nullptr;
}

float HeadingTo(const CVec3& from, const CVec3& to) { return std::atan2(-(to.x - from.x), to.y - from.y); }

const CWeaponData& CurrentWeaponData(const CPedEntity* ped)
{
    return CWeaponData::Get(ped->CurrentWeaponType(), ped->CurrentWeaponSkill());
}

bool GroupLoaded(int32_t group)
{
    if (group < 0 || group >= CAnimLibrary::GroupCount())
        return false;
    const CAnimBlock* block = CAnimLibrary::GetBlock(CAnimLibrary::GetBlockIndex(CAnimLibrary::GetGroupBlockName(group)));
    return block && block->loaded;
}

// A hurt event that lets a throw be broken off: its damage was applied and a response chosen, or its flag bit 1.
bool HurtBreaksThrow(const CEvent* event)
{
    if (!event || event->TypeId() != kEventHurt)
        return false;
    const auto* hurt = static_cast<const CEventHurt*>(event);
    return (hurt->result.damageApplied && hurt->responseTaskType != 200) || hurt->KnockDown();
}

float Random01() { return static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f; }
int32_t RandomBelow(int32_t n) { return GameRandom() % n; }

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Throw

CTaskSimpleThrowProjectile::CTaskSimpleThrowProjectile(CWorldEntity* target, const CVec3& point)
    : targetPoint(point), holdTime(static_cast<int32_t>(CFrameClock::gameTimeMs))
{
    SetTarget(target);
}

CTaskSimpleThrowProjectile::~CTaskSimpleThrowProjectile()
{
    Detach(anim);
    SetTarget(nullptr);
}

void CTaskSimpleThrowProjectile::SetTarget(CWorldEntity* target) { Track(targetEntity, target); }

bool CTaskSimpleThrowProjectile::Update(bool release, CWorldEntity* target, const CVec3* point)
{
    if (release && !released) {
        holdTime = static_cast<int32_t>(CFrameClock::gameTimeMs) - holdTime;
        released = 1;
    }
    if (target != targetEntity)
        SetTarget(target);
    if (point)
        targetPoint = *point;
    return finished != 0;
}

void CTaskSimpleThrowProjectile::ThrowAnimCB(CAnimBlendAssociation*, void* task)
{
    auto* t = static_cast<CTaskSimpleThrowProjectile*>(task);
    if (!t->started)
        t->started = 1;
    else
        t->finished = 1;
    t->anim = nullptr;
}

void CTaskSimpleThrowProjectile::StartAnim(CPedEntity* ped)
{
    const int32_t group = CurrentWeaponData(ped).animGroup;
    if (!started) {
        anim = Blend(ped, group, kAnimStart, 16.0f);
    } else {
        const CVec3& from = ped->GetPosition();
        const auto far = [&from](const CVec3& p) {
            const CVec3 d = p - from;
            return d.x * d.x + d.y * d.y + d.z * d.z > kOverarmDistance * kOverarmDistance;
        };
        const bool hasPoint = targetPoint.x != 0.0f || targetPoint.y != 0.0f || targetPoint.z != 0.0f;
        int32_t animId;
        if ((targetEntity && far(targetEntity->GetPosition())) || (!targetEntity && hasPoint && far(targetPoint)))
            animId = kAnimOverarm;
        else if (released || ped->CurrentWeaponType() == kWeaponSatchel)
            animId = kAnimUnderarm;
        else
            animId = kAnimOverarm;
        anim = Blend(ped, group, animId, 1000.0f);
    }
    if (anim)
        anim->SetFinishCallback(ThrowAnimCB, this);
}

bool CTaskSimpleThrowProjectile::Perform(CPedEntity* ped)
{
    if (finished)
        return true;
    const CWeaponData& weapon = CurrentWeaponData(ped);
    if (!(weapon.flags & kWeaponThrown))
        return true;
    if (!anim) {
        StartAnim(ped);
        return false;
    }
    if (anim->animId != kAnimUnderarm && anim->animId != kAnimOverarm)
        return false;
    const float release = anim->animId == kAnimUnderarm ? weapon.animFireTime : weapon.anim2FireTime;
    const float before = anim->currentTime - anim->timeStep;
    if (!(before < release && anim->currentTime >= release))
        return false;

    if (ped->IsPlayerType() && ped->playerData) {
        if (!released) {
            holdTime = static_cast<int32_t>(CFrameClock::gameTimeMs) - holdTime;
            released = 1;
        }
        holdTime = std::min(holdTime, kMaxHoldMs);
        ped->playerData->throwPower = static_cast<float>(holdTime) * 50.0f / 1000.0f;
    }
    if (targetEntity)
        targetPoint = targetEntity->GetPosition();
    CVec3 source(weapon.fireOffset[0], weapon.fireOffset[1], weapon.fireOffset[2]);
    if (ped->HasPedFlag(PED_FLAG2_BONES_CURRENT))
        ped->TransformByBone(source, kHandBone, false);
    else
        source = ped->GetPosition() + source;
    const bool hasPoint = targetPoint.x != 0.0f || targetPoint.y != 0.0f || targetPoint.z != 0.0f;
    ped->CurrentWeapon().Fire(ped, &source, &source, nullptr, hasPoint ? &targetPoint : nullptr, nullptr);
    return false;
}

bool CTaskSimpleThrowProjectile::RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        BlendOutAndDetach(anim, -1000.0f);
    } else if (HurtBreaksThrow(event)) {
        BlendOutAndDetach(anim, -4.0f);
        finished = 1;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Aim and throw

CTaskSimpleAimAndThrow::CTaskSimpleAimAndThrow(CWorldEntity* target, const CVec3* point)
    : targetPoint(point ? *point : CVec3(0.0f, 0.0f, 0.0f))
{
    Track(targetEntity, target);
}

CTaskSimpleAimAndThrow::~CTaskSimpleAimAndThrow() { Track(targetEntity, nullptr); }

bool CTaskSimpleAimAndThrow::Perform(CPedEntity* ped)
{
    if (finished)
        return true;
    ped->RequestMoveState(1);
    CPedTaskManager& tasks = ped->mind->taskManager;
    CTask* slot = tasks.GetSecondary(CPedTaskManager::kSlotAttack);
    if (slot && slot->GetTypeId() != kThrowTask) {
        slot->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
        return false;
    }
    if (!slot) {
        if (created) {
            finished = 1;
            return true;
        }
        auto* thrown = new CTaskSimpleThrowProjectile(targetEntity, targetPoint);
        // A full task pool: tried again next frame.
        if (!thrown)
            return false;
        tasks.AssignSecondary(thrown, CPedTaskManager::kSlotAttack);
        slot = thrown;
        created = 1;
    }
    const bool hasPoint = targetPoint.x != 0.0f || targetPoint.y != 0.0f || targetPoint.z != 0.0f;
    if (targetEntity)
        ped->desiredHeading = HeadingTo(ped->GetPosition(), targetEntity->GetPosition());
    else if (hasPoint)
        ped->desiredHeading = HeadingTo(ped->GetPosition(), targetPoint);

    auto* thrown = static_cast<CTaskSimpleThrowProjectile*>(slot);
    if (thrown->finished) {
        finished = 1;
        return true;
    }
    if (hasPoint)
        thrown->targetPoint = targetPoint;
    return false;
}

bool CTaskSimpleAimAndThrow::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    CTask* slot = ped && ped->mind ? ped->mind->taskManager.GetSecondary(CPedTaskManager::kSlotAttack) : nullptr;
    if (slot && slot->GetTypeId() == kThrowTask)
        return slot->RequestAbort(ped, urgency, event);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Choke

CTaskSimpleChoke::CTaskSimpleChoke(CWorldEntity* from, uint8_t tear)
    : timer(1000 + RandomBelow(1000)), startTime(CFrameClock::gameTimeMs), tearGas(tear)
{
    SetSource(from);
}

CTaskSimpleChoke::~CTaskSimpleChoke()
{
    Detach(anim);
    SetSource(nullptr);
}

void CTaskSimpleChoke::SetSource(CWorldEntity* from) { Track(source, from); }

namespace {

void ChokeAnimCB(CAnimBlendAssociation*, void* task)
{
    auto* t = static_cast<CTaskSimpleChoke*>(task);
    t->finished = 1;
    t->anim = nullptr;
}

} // namespace

void CTaskSimpleChoke::Retrigger(CPedEntity* ped, CWorldEntity* from, uint8_t tear)
{
    tearGas = tear;
    SetSource(from);
    finished = 0;
    if (!anim || anim->animId != kAnimCough) {
        Detach(anim);
        anim = Blend(ped, 0, kAnimCough, 4.0f);
        if (anim) {
            anim->SetFinishCallback(ChokeAnimCB, this);
            anim->speed = 0.8f + Random01() * 0.3f;
        }
        startTime = CFrameClock::gameTimeMs - static_cast<uint32_t>(timer);
    }
    timer = 1000 + RandomBelow(1000);
}

bool CTaskSimpleChoke::Perform(CPedEntity* ped)
{
    if (finished)
        return true;
    if (source && !ped->IsPlayerType() && !tearGas) {
        const CVec3& p = ped->GetPosition();
        const CVec3 to = source->GetPosition() - p;
        const float fx = -std::sin(ped->heading);
        const float fy = std::cos(ped->heading);
        if (to.x * fx + to.y * fy > 0.0f)
            ped->desiredHeading = HeadingTo(p, source->GetPosition());
    }
    timer = std::max(0, timer - FrameMs());
    if (!anim) {
        anim = Blend(ped, 0, kAnimCough, 4.0f);
        if (anim) {
            anim->SetFinishCallback(ChokeAnimCB, this);
            anim->speed = 0.75f + Random01() * 0.25f;
        }
    }
    if (timer == 0 && anim) {
        if (anim->animId == kAnimCough) {
            Detach(anim);
            anim = Blend(ped, 0, kAnimTired, 4.0f);
            if (anim)
                anim->SetFinishCallback(ChokeAnimCB, this);
            const int32_t since = static_cast<int32_t>(CFrameClock::gameTimeMs - startTime);
            const int32_t limit = 8000 + RandomBelow(4000);
            timer = since < limit ? since : 8000 + RandomBelow(4000);
        } else if (anim->animId == kAnimTired) {
            // Its fade ends the task through the callback.
            anim->blendDelta = -4.0f;
            anim->flags |= ANIM_ASSOC_DELETE_FADED;
        }
    }
    ped->Speak(kSpeechCough);
    return false;
}

bool CTaskSimpleChoke::RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_ASK) {
        if (anim) {
            anim->flags |= ANIM_ASSOC_DELETE_FADED;
            anim->blendDelta = -4.0f;
        }
        return true;
    }
    if (event && event->PriorityLevel() <= 56)
        return false;
    BlendOutAndDetach(anim, -4.0f);
    finished = 1;
    return true;
}

void CTaskSimpleChoke::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 263))
        return;
    CTaskSaveRecord::WritePedHandle(AsPed(source));
    CTaskSaveRecord::WriteU8(tearGas);
}

CTask* CTaskSimpleChoke::ReadSave()
{
    CPedEntity* from = CEntityPools::PedFromHandle(CTaskSaveRecord::ReadI32());
    const uint8_t tear = CTaskSaveRecord::ReadU8();
    if (CTaskSaveRecord::ReadFailed())
        return nullptr;
    return new CTaskSimpleChoke(from, tear);
}

// ---------------------------------------------------------------------------------------------------------------
// Be hit

namespace {

void HitAnimCB(CAnimBlendAssociation*, void* task)
{
    auto* t = static_cast<CTaskSimpleBeHit*>(task);
    t->finished = 1;
    t->anim = nullptr;
}

} // namespace

CTaskSimpleBeHit::CTaskSimpleBeHit(CWorldEntity* by, int32_t part, int32_t dir, int32_t hitStrength)
    : bodyPart(part), strength(hitStrength), direction(dir)
{
    Track(attacker, by);
}

CTaskSimpleBeHit::~CTaskSimpleBeHit()
{
    Detach(anim);
    Track(attacker, nullptr);
}

void CTaskSimpleBeHit::StartAnim(CPedEntity* ped)
{
    if (animId == kNotChosen) {
        const CPedEntity* by = AsPed(attacker);
        const auto* fight = by && direction == 0 && by->mind
                                ? static_cast<const CTaskSimpleFight*>(by->mind->SecondaryTask1016())
                                : nullptr;
        int32_t level = -1;
        if (fight && fight->style > 3 && fight->move >= 0 && fight->move < 5)
            level = CTaskSimpleFight::Combo(fight->style).hitLevel[fight->move];
        if (level >= 0 && level <= 2) {
            animId = 219 + level;
            animGroup = CTaskSimpleFight::Combo(fight->style).animGroup;
        } else {
            animGroup = 0;
            if (bodyPart == 3)
                animId = 32;
            else if (direction == 3)
                animId = 35;
            else if (direction == 2)
                animId = 34;
            else if (direction == 1)
                animId = 33;
            else
                animId = strength < 6 ? 32 : 37;
        }
    }
    if (started) {
        SgClump* clump = ped->GetClump();
        anim = clump ? AnimClumpGetAssociation(clump, animId) : nullptr;
        if (!anim)
            finished = 1;
    } else {
        anim = Blend(ped, animGroup, animId, 8.0f);
        if (anim)
            anim->SetCurrentTime(0.0f);
        started = 1;
    }
    if (anim)
        anim->SetFinishCallback(HitAnimCB, this);
}

CTask* CTaskSimpleBeHit::Duplicate() const
{
    auto* copy = new CTaskSimpleBeHit(attacker, bodyPart, direction, strength);
    if (copy) {
        copy->animId = animId;
        copy->animGroup = animGroup;
        copy->started = started;
    }
    return copy;
}

bool CTaskSimpleBeHit::Perform(CPedEntity* ped)
{
    if (finished)
        return true;
    if (direction == 0 && attacker && !ped->IsPlayerType())
        ped->desiredHeading = HeadingTo(ped->GetPosition(), attacker->GetPosition());
    if (anim)
        return false;
    const CPedEntity* by = AsPed(attacker);
    bool spoken = false;
    if (by && by->IsPlayerType() && ped->pedType == kGang2) {
        ped->MuteSpeech(true);
        ped->UnmuteSpeech();
        spoken = ped->Speak(kSpeechHitByPlayer, 1000) >= 0;
    }
    if (!spoken)
        ped->Speak(kSpeechHit);
    StartAnim(ped);
    // A reaction whose anim cannot play is over, rather than asking for its line every frame.
    if (!anim)
        finished = 1;
    return false;
}

bool CTaskSimpleBeHit::RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_ASK) {
        if (anim) {
            anim->flags |= ANIM_ASSOC_DELETE_FADED;
            anim->blendDelta = -4.0f;
        }
        return false;
    }
    if (!event || event->PriorityLevel() > 61) {
        Detach(anim);
        finished = 1;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Stealth kill

CTaskSimpleStealthKill::CTaskSimpleStealthKill(uint8_t killer, CPedEntity* otherPed, int32_t group)
    : killerSide(killer), animGroup(group)
{
    Track(other, otherPed);
}

CTaskSimpleStealthKill::~CTaskSimpleStealthKill()
{
    Detach(anim);
    Track(other, nullptr);
}

CTask* CTaskSimpleStealthKill::Duplicate() const
{
    return new CTaskSimpleStealthKill(killerSide, AsPed(other), animGroup);
}

void CTaskSimpleStealthKill::KillAnimCB(CAnimBlendAssociation* association, void* task)
{
    auto* t = static_cast<CTaskSimpleStealthKill*>(task);
    if (association->animId == kAnimKiller || association->animId == kAnimVictimDie)
        t->finished = 1;
    t->anim = nullptr;
}

void CTaskSimpleStealthKill::StartAnim(CPedEntity* ped)
{
    if (!GroupLoaded(animGroup)) {
        waitingTime += FrameMs();
        if (waitingTime > kMaxWaitMs)
            finished = 1;
        return;
    }
    if (killerSide) {
        anim = Blend(ped, animGroup, kAnimKiller, 8.0f);
    } else if (started) {
        anim = Blend(ped, animGroup, kAnimVictimDie, 8.0f);
        CPedEntity* killer = AsPed(other);
        const int32_t weapon = killer ? killer->CurrentWeaponType() : 0;
        CPedDamageInfo damage(other, weapon, 3, 0, kDamage);
        const uint8_t flag = killer && killer->playerData && (killer->playerData->flags & 0x100) ? 1 : 0;
        CEventHurt hurt(other, CFrameClock::gameTimeMs, weapon, 3, 0, flag);
        if (hurt.ConcernsPed(ped)) {
            damage.ApplyToPed(ped, hurt.result, true);
            hurt.animGroup = animGroup;
            hurt.animId = kAnimVictimDie;
            hurt.blendDelta = 8.0f;
            hurt.animSpeed = 1.0f;
            hurt.SetAnimStarted();
            if (ped->mind)
                ped->mind->eventQueue.Post(hurt, 0);
        }
    } else {
        anim = Blend(ped, animGroup, kAnimVictimHit, 8.0f);
    }
    if (anim)
        anim->SetFinishCallback(KillAnimCB, this);
    started = 1;
}

bool CTaskSimpleStealthKill::Perform(CPedEntity* ped)
{
    if (finished || !other)
        return true;
    if (!anim) {
        if (!killerSide)
            ped->ChangeState(kStateDieByStealth);
        StartAnim(ped);
        if (!anim && started)
            return false;
    }
    ped->ikFlags |= 0x08;
    const CVec3& p = ped->GetPosition();
    const CVec3& q = other->GetPosition();
    if (killerSide) {
        const CVec3 d = q - p;
        const float e = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) - 1.0f;
        if (std::fabs(e) > 0.02f) {
            ped->rootMotion.x = 0.0f;
            ped->rootMotion.y = std::min(e, 0.05f * CFrameClock::timeStep);
        }
        ped->desiredHeading = HeadingTo(p, q);
    } else if (!anim || anim->animId == kAnimVictimHit) {
        ped->desiredHeading = HeadingTo(q, p);
    }
    return false;
}

bool CTaskSimpleStealthKill::RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_URGENT) {
        if (killerSide)
            return false;
        if (event && event->TypeId() == kEventHurt && event->SourceEntity() == other && anim &&
            anim->animId == kAnimVictimDie) {
            finished = 1;
            Detach(anim);
            return true;
        }
        return false;
    }
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        if (anim)
            anim->blendDelta = -1000.0f;
        Detach(anim);
        finished = 1;
        return true;
    }
    return false;
}
