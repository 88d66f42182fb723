/*
 * Keeps one weapon slot's ammunition and timing, and turns the hits its shots make into damage,
 * effects, sounds, statistics and crime reports. Update steps the slot through firing, reloading
 * and ready by comparing game time with nextShotTime, and ends the slot's effect outside firing. A
 * struck entity goes to ApplyHit, either once for a single bullet or once per pellet through
 * ShootPellets, and a ped's damage goes on from there to RaiseDamageEvent. RefineVehicleHit can
 * first swap a vehicle for an occupant on the line. Pellet bundles are built in one shape shared
 * by all instances, so each bundle has to be tested before the next is built. The heat-seek
 * functions stand apart and only choose a vehicle by score.
 */
#include "Code/objects/WeaponInstance.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/ShotObjects.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ObjectTuning.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleDamageState.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Birds.h"
#include "Code/worldfx/BulletTracers.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/Glass.h"
#include "Code/worldfx/ShadowStore.h"

namespace {

constexpr int32_t kMolotov = 18;

// Guards the lookups in the record table. The type is stored unsigned, so callers cast it back to
// signed first, which makes a negative type fail here instead of indexing far out of range.
bool HasRecord(int32_t type) { return type >= 0 && type < CWeaponData::kRecordCount; }

// Paired with RemoveModelRef: Initialise adds and Shutdown removes, and both skip an id of -1,
// which stands for no model.
void AddModelRef(int32_t id)
{
    if (id == -1)
        return;
    if (CModelDef* model = CModelDefStore::Get(id))
        model->AddRef();
}

void RemoveModelRef(int32_t id)
{
    if (id == -1)
        return;
    if (CModelDef* model = CModelDefStore::Get(id))
        model->RemoveRef();
}

} // namespace

// Loads the clip from the record of skill 1, since no ped is known yet: 10 rounds with a clip size
// of 17 give a clip of 10. Takes no model references; Initialise does that.
CWeaponInstance::CWeaponInstance(int32_t type, int32_t ammo)
    : weaponType(static_cast<uint32_t>(type)), ammoTotal(std::min(ammo, kMaxAmmo))
{
    if (ammo != 0 && HasRecord(type))
        ammoInClip = std::min<int32_t>(ammoTotal, CWeaponData::Get(type, 1).clipSize);
}

// Gives 0 for a type without a record, which leaves the clip empty in the callers. Without a ped
// the size is that of skill 1.
int32_t CWeaponInstance::ClipSizeFor(int32_t type, const CPedEntity* ped)
{
    if (!HasRecord(type))
        return 0;
    return CWeaponData::Get(type, ped ? ped->WeaponSkillFor(type) : 1).clipSize;
}

// Overwrites the slot without releasing the model references of the type it held, so a slot in use
// has to go through Shutdown first.
void CWeaponInstance::Initialise(int32_t type, int32_t ammo, const CPedEntity* ped)
{
    weaponType = static_cast<uint32_t>(type);
    state = STATE_READY;
    ammoTotal = std::min(ammo, kMaxAmmo);
    ammoInClip = ammo != 0 ? std::min(ammoTotal, ClipSizeFor(type, ped)) : 0;
    nextShotTime = 0;
    reserved8 = 0;
    // Only forgets the pointer; ending a running effect is the work of StopEffect.
    effect = nullptr;
    if (HasRecord(type)) {
        // The clip may follow the ped's skill, but the models are read at skill 1 here and in
        // Shutdown, so that the same ids are added and later removed.
        const CWeaponData& data = CWeaponData::Get(type, 1);
        AddModelRef(data.modelId1);
        AddModelRef(data.modelId2);
    }
}

void CWeaponInstance::Shutdown()
{
    const int32_t type = static_cast<int32_t>(weaponType);
    // Type 0 is what this method leaves behind, so a second call releases nothing and the
    // reference counts stay balanced.
    if (type != 0 && HasRecord(type)) {
        const CWeaponData& data = CWeaponData::Get(type, 1);
        RemoveModelRef(data.modelId1);
        RemoveModelRef(data.modelId2);
    }
    weaponType = 0;
    state = STATE_READY;
    ammoInClip = 0;
    ammoTotal = 0;
    nextShotTime = 0;
}

// ammoTotal includes the rounds in the clip, so filling the clip subtracts nothing: a total of 20
// with a clip size of 30 gives a clip of 20. With no rounds left the clip is not touched.
void CWeaponInstance::RefillClip(const CPedEntity* ped)
{
    if (ammoTotal > 0)
        ammoInClip = std::min(ammoTotal, ClipSizeFor(static_cast<int32_t>(weaponType), ped));
}

void CWeaponInstance::StopEffect()
{
    // A molotov's effect is left running and its pointer kept. For other types the pointer is
    // cleared once the effect is marked, so it can't be marked twice.
    if (!effect || weaponType == kMolotov)
        return;
    effect->MarkForDestruction();
    effect = nullptr;
}

namespace {

constexpr int32_t kReloadSound1 = 146;
constexpr int32_t kReloadSound2 = 147;
constexpr uint32_t kFlagAnimatedReload = 0x1000;
constexpr uint32_t kFlagCrouchAnims = 0x2000;
constexpr int32_t kAnimReload = 226;
constexpr int32_t kAnimCrouchReload = 227;

// A sound at a time after the start fires once: when the previous frame's time < start + t <= now.
void SoundAt(CPedEntity* ped, int32_t event, uint32_t start, uint16_t t, uint32_t previous, uint32_t now)
{
    // Zero means there is no such sound; ReloadSoundTimes also gives zeros when the record has no
    // usable aim record.
    if (t == 0)
        return;
    const uint32_t at = start + t;
    // The lower bound is strict so that two frames never share a moment. With start 1000 and t
    // 300, the frame from 1290 to 1310 plays the sound, and the next one, with previous at 1310,
    // does not.
    if (previous < at && at <= now)
        ped->weaponSoundEmitter.OnPedWeaponEvent(event);
}

// The reload sound times of the record's aim record for the ped's pose: first and second.
void ReloadSoundTimes(const CWeaponData& record, const CPedEntity* ped, uint16_t& first, uint16_t& second)
{
    first = second = 0;
    const int32_t index = record.aimRecordIndex;
    if (index < 0 || index >= CWeaponData::kAimRecordCount)
        return;
    const CWeaponAimRecord& aim = CWeaponData::ms_aimRecords[index];
    const bool crouched = ped->HasPedFlag(PED_FLAG_CROUCHING);
    first = crouched ? aim.crouchReloadSound1 : aim.standReloadSound1;
    second = crouched ? aim.crouchReloadSound2 : aim.standReloadSound2;
}

bool IsCurrentPlayersFastReload(const CPedEntity* ped)
{
    return CPlayerRecord::Get(-1).fastReload && ped->IsPlayerType();
}

} // namespace

// Meant to run once per frame, because the sound tests compare this frame's time with the previous
// one. nextShotTime is the end of the current firing or reloading period, and the state changes
// only once the clock is strictly past it.
void CWeaponInstance::Update(CPedEntity* ped)
{
    const int32_t type = static_cast<int32_t>(weaponType);
    const int32_t skill = ped && HasRecord(type) ? ped->WeaponSkillFor(type) : 1;
    const CWeaponData& record = CWeaponData::Get(type, skill);
    const uint32_t now = CFrameClock::gameTimeMs;
    const uint32_t previous = CFrameClock::history[0];

    switch (state) {
    case STATE_FIRING:
        if (ped && (type == 25 || type == 27)) {
            uint16_t first, second;
            ReloadSoundTimes(record, ped, first, second);
            SoundAt(ped, kReloadSound1, nextShotTime, first, previous, now);
            SoundAt(ped, kReloadSound2, nextShotTime, second, previous, now);
        }
        // Melee weapons return to ready whatever their ammunition, while others with nothing left
        // go to the out-of-ammo state.
        if (now > nextShotTime)
            state = (record.fireType == WEAPON_FIRE_MELEE || ammoTotal > 0) ? STATE_READY : STATE_OUT_OF_AMMO;
        // Returning here skips StopEffect, so the effect lasts as long as the weapon is firing.
        return;
    case STATE_RELOADING:
        if (ped && type <= 46)
            UpdateReload(ped, record, previous, now);
        // UpdateReload has to run before this test: it can move nextShotTime up to now, which
        // makes the test fail and keeps the weapon reloading for another frame.
        if (now > nextShotTime) {
            if (ammoTotal > 0)
                ammoInClip = std::min<int32_t>(ammoTotal, record.clipSize);
            state = STATE_READY;
        }
        break;
    case STATE_BACK_TO_READY:
        state = STATE_READY;
        break;
    default:
        break;
    }
    StopEffect();
}

// Plays the two reload sounds and, for animated reloads, holds the timer back until the animation
// is nearly done. Sounds follow the animation's own time when one is found, otherwise the timer.
void CWeaponInstance::UpdateReload(CPedEntity* ped, const CWeaponData& record, uint32_t previous, uint32_t now)
{
    uint16_t first, second;
    ReloadSoundTimes(record, ped, first, second);
    const auto timerRule = [&] {
        // nextShotTime marks the end of the reload, so its start is found by going back: an end at
        // 5000 with a reload time of 2000 gives 3000, and a sound time of 400 then falls at 3400.
        const uint32_t start = nextShotTime - CWeaponData::GetReloadTime(record);
        SoundAt(ped, kReloadSound1, start, first, previous, now);
        SoundAt(ped, kReloadSound2, start, second, previous, now);
    };
    // A fast reload also takes the plain timer, so the animation can't hold it back.
    if (!(record.flags & kFlagAnimatedReload) || IsCurrentPlayersFastReload(ped)) {
        timerRule();
        return;
    }
    SgClump* clump = ped->GetClump();
    CAnimBlendAssociation* anim = clump ? AnimClumpGetAssociation(clump, kAnimReload) : nullptr;
    // The crouching animation is looked up only when the standing one is absent and the record
    // allows it.
    if (!anim && clump && (record.flags & kFlagCrouchAnims))
        anim = AnimClumpGetAssociation(clump, kAnimCrouchReload);
    const CTask* useGun = ped->mind ? ped->mind->UseGunTask() : nullptr;
    if (anim) {
        const float t = anim->currentTime;
        const float last = anim->timeStep;
        // The crossing rule of SoundAt in animation seconds: a sound at 400 ms is 0.4, and it
        // plays when the animation stands at 0.41 after a step of 0.03, since it was at 0.38
        // before.
        for (const auto& [event, ms] : {std::pair<int32_t, uint16_t>{kReloadSound1, first}, {kReloadSound2, second}}) {
            const float at = static_cast<float>(ms) * 0.001f;
            if (ms != 0 && t >= at && t - last < at)
                ped->weaponSoundEmitter.OnPedWeaponEvent(event);
        }
        const float length = anim->clip ? anim->clip->length : 0.0f;
        // The timer has run out but the animation has not reached nine tenths, so the end is moved
        // to now. For a clip of 2 seconds, 1.5 (0.75) holds the reload and 1.85 (0.925) lets it
        // end. A missing clip gives length 0 and holds nothing.
        if (now > nextShotTime && length > 0.0f && t / length < 0.9f)
            nextShotTime = now;
    } else if (useGun) {
        // The gun task exists but no reload animation plays, so the reload can't finish for as
        // long as that lasts. Without the task, the timer alone decides.
        if (now > nextShotTime)
            nextShotTime = now;
    } else {
        timerRule();
    }
}

bool CWeaponInstance::IsTwoPlayerWeapon() const { return CWeaponData::IsTwoPlayerType(static_cast<int32_t>(weaponType)); }

bool CWeaponInstance::IsMelee() const
{
    const int32_t type = static_cast<int32_t>(weaponType);
    return HasRecord(type) && CWeaponData::Get(type, 1).fireType == WEAPON_FIRE_MELEE;
}

// Types 0 to 5, 8 to 14 and 46 are usable without ammunition; the rest need some left. The
// comparison is unsigned, so a negative type fails the first test.
bool CWeaponInstance::IsUsable() const
{
    const uint32_t t = weaponType;
    return t <= 5 || (t >= 8 && t <= 14) || t == 46 || ammoTotal > 0;
}

namespace {

constexpr int32_t kDyingTask = 218;
constexpr int32_t kPrimaryInVehicle = 1022;
constexpr int32_t kPrimarySeize = 1027;
constexpr int32_t kSilencedPistol = 23;
constexpr int32_t kFallFromObject = 54;
constexpr int32_t kCrimeHurtByPlayer = 2;
constexpr uint16_t kLyingAnimFlag = 0x800;
constexpr int32_t kTwitchLying = 39;
constexpr int32_t kTwitch = 36;
constexpr int32_t kFirstClumpAnim = 28;
constexpr int32_t kLastClumpAnim = 31;

// A ped without a mind or a task gives -1, which matches none of the task kinds tested below.
// PrimaryTaskType does the same.
int32_t LeafTaskType(const CPedEntity* ped)
{
    const CTask* task = ped->mind ? ped->mind->taskManager.CurrentLeaf() : nullptr;
    return task ? task->GetTypeId() : -1;
}

int32_t PrimaryTaskType(const CPedEntity* ped)
{
    const CTask* task = ped->mind ? ped->mind->taskManager.CurrentPrimary() : nullptr;
    return task ? task->GetTypeId() : -1;
}

// The hit-reaction animation the event chose: clump anims 28..31 are found or added and restarted, others blended.
void PlayHitAnim(CPedEntity* victim, CEventHurt& hurt)
{
    SgClump* clump = victim->GetClump();
    if (!clump)
        return;
    if (hurt.animId >= kFirstClumpAnim && hurt.animId <= kLastClumpAnim) {
        CAnimBlendAssociation* anim = AnimClumpGetAssociation(clump, hurt.animId);
        if (!anim)
            anim = AnimClumpAddAssociation(clump, hurt.animGroup, hurt.animId);
        if (!anim)
            return;
        // An animation that was already there is taken back to its beginning, so a second blow
        // shows its reaction in full.
        anim->Start(0.0f);
    } else if (!AnimClumpBlendAnimation(clump, hurt.animGroup, hurt.animId, hurt.blendDelta)) {
        return;
    }
    // Reached only when an animation really plays; the early returns leave the event unmarked.
    hurt.SetAnimStarted();
}

} // namespace

void CWeaponInstance::TwitchDeadPed(CPedEntity* ped)
{
    SgClump* clump = ped->GetClump();
    if (!clump)
        return;
    // The twitch has to suit the pose: an animation carrying the lying flag selects the lying
    // version.
    const int32_t id = AnimClumpGetAssociationWithFlags(clump, kLyingAnimFlag) ? kTwitchLying : kTwitch;
    if (CAnimBlendAssociation* anim = AnimClumpBlendAnimation(clump, 0, id, 8.0f)) {
        anim->Start(0.0f);
        // Looping is cleared so that the body twitches once per shot and then rests.
        anim->flags &= static_cast<uint16_t>(~ANIM_ASSOC_LOOPING);
    }
}

// Applies one hit to a ped and queues the event for its mind. The result says whether the hit
// counts, and ApplyHit draws blood only when it does. A null victim, or one the event does not
// concern, gives false without any damage.
bool CWeaponInstance::RaiseDamageEvent(CPedEntity* victim, CWorldEntity* attacker, int32_t weaponType, float damage,
                                       int32_t bodyPart, int32_t direction)
{
    if (!victim)
        return false;
    const bool inVehicle = victim->IsInVehicle();
    CPedDamageInfo info(attacker, weaponType, bodyPart, 0, damage);
    CEventHurt hurt(attacker, static_cast<int32_t>(CFrameClock::gameTimeMs), weaponType, bodyPart, direction,
                    inVehicle ? CEventHurt::HURT_FLAG_CONSTRUCTOR : 0);

    // A ped already at zero health in its dying task only twitches, and that only where both blood
    // and gore are allowed. The hit still counts, but no damage or event follows.
    if (victim->health <= 0.0f && CContentOptions::AllowsBlood() && CContentOptions::AllowsGore() &&
        LeafTaskType(victim) == kDyingTask) {
        TwitchDeadPed(victim);
        return true;
    }
    if (!victim->IsLiving())
        return true;
    if (!hurt.ConcernsPed(victim))
        return false;

    if (attacker && attacker == CPlayerRecord::GetPed(-1))
        CCrimeReporter::Report(kCrimeHurtByPlayer, victim, attacker);
    // Damage has to come before the reaction, because the health left over decides between a death
    // and a hit reaction below.
    info.ApplyToPed(victim, hurt.result, true);

    bool counted = true;
    const bool melee = HasRecord(weaponType) && CWeaponData::Get(weaponType, 1).fireType == WEAPON_FIRE_MELEE;
    const bool objectFall = weaponType == kFallFromObject && attacker && attacker->GetType() == ENTITY_TYPE_OBJECT;
    // Only melee blows and falls from objects choose and play their animation here, and not inside
    // a vehicle. Other weapons leave this to later handling of the event and always count.
    if ((melee || objectFall) && !inVehicle) {
        if (victim->health <= 0.0f)
            hurt.ChooseDeathReaction(victim, true);
        else
            hurt.ChooseHitReaction(victim, true);
        // A refused reaction makes the hit not count, yet the damage stays applied and the event
        // is still posted. Having no animation is different: the hit counts and nothing plays.
        if (hurt.animId == CEventHurt::kAnimRefused)
            counted = false;
        else if (hurt.animId != CEventHurt::kAnimNone)
            PlayHitAnim(victim, hurt);
    }

    const CPedEntity* pedAttacker = AsPed(attacker);
    const bool silent =
        pedAttacker && (PrimaryTaskType(pedAttacker) == kPrimarySeize || weaponType == kSilencedPistol);
    // The flag is written both ways, so its value depends on this test alone and not on what the
    // event held before.
    if (silent)
        hurt.hurtFlags |= CEventHurt::HURT_FLAG_NO_FRIEND_INFORM;
    else
        hurt.hurtFlags &= static_cast<uint8_t>(~CEventHurt::HURT_FLAG_NO_FRIEND_INFORM);

    // A living occupant still busy with its in-vehicle task loses health but gets no event.
    if (inVehicle && victim->health > 0.0f && PrimaryTaskType(victim) == kPrimaryInVehicle)
        return counted;
    if (victim->mind)
        victim->mind->eventQueue.Post(hurt, 0);
    return counted;
}

namespace {

constexpr int32_t kStatShotsHit = 128;
constexpr int32_t kStatShotsFired = 126;
constexpr int32_t kCrimeShotAt = 1;
constexpr int32_t kCrimeHitPed = 4;
constexpr uint8_t kHeadPiece = 9;
constexpr float kPointBlankDamage = 150.0f;
constexpr float kRadToDeg = 57.29578f;
constexpr int32_t kWindscreenPanel = 4;

// The impact sound of a bullet that meets a surface from its front.
void PlayImpactSound(const CWorldEntity* entity, const CVec3& source, const CVec3& end, const CCollisionContact& hit)
{
    CVec3 d = end - source;
    d.MakeUnit();
    // The normal points out of the surface, so a negative product means the bullet came from the
    // front. The angle runs from 0 for a graze to 90 for a straight hit: a product of -0.5 gives
    // 30 degrees. The cap at 1 keeps rounding from pushing asin out of its range.
    const float dot = CVec3::Dot(d, hit.normal);
    if (dot < 0.0f)
        CAudioSystem::ReportBulletHit(entity, hit.surfaceB, hit.point, std::asin(std::min(-dot, 1.0f)) * kRadToDeg);
}

// A hit that counts for the shooter's weapon skill.
bool IsLiveTarget(CPedEntity* shooter, CWorldEntity* credited, int32_t piece)
{
    switch (credited->GetType()) {
    case ENTITY_TYPE_VEHICLE: {
        auto* v = static_cast<CVehicleEntity*>(credited);
        if (!v->countsForSkill || v->GetStatus() == 5 || v->health <= 0.0f || v->noSkillCredit)
            return false;
        // This is more than a query: a tyre piece is punctured by the test, and the result of that
        // decides the credit.
        return !IsTyrePiece(piece) || v->PunctureTyre(piece, true);
    }
    case ENTITY_TYPE_OBJECT: {
        const auto* o = static_cast<const CObjectEntity*>(credited);
        return o->health > 0.0f && o->breakKind != 0 && o->Tuning().value7 >= 0.5f;
    }
    case ENTITY_TYPE_PED: {
        const auto* p = static_cast<const CPedEntity*>(credited);
        return p->health > 0.0f && !ArePedsInSameSquad(shooter, p);
    }
    default:
        return false;
    }
}

void AddImpact(const CCollisionContact& hit, int32_t count)
{
    // Impacts outside the camera's view are skipped, with a margin of one unit around the point.
    if (CGameCamera::SphereInView(hit.point, 1.0f))
        CFxSystem::AddBulletImpact(hit.point, hit.normal, hit.surfaceB, count, ShotImpactBrightness(hit.lightingB));
}

// The fraction along the segment at which it crosses the triangle, or a value above 1 when it does not.
float SegmentCrossesTriangle(const CVec3& s, const CVec3& d, const CVec3& a, const CVec3& b, const CVec3& c)
{
    // The Möller–Trumbore test, which accepts both faces of the triangle. From (0.2, 0.2, 1) along
    // (0, 0, -2) to the triangle (0,0,0), (1,0,0), (0,1,0), u and v are 0.2 and the result is 0.5,
    // halfway along the segment.
    const CVec3 e1 = b - a;
    const CVec3 e2 = c - a;
    const CVec3 p = CVec3::Cross(d, e2);
    const float det = CVec3::Dot(e1, p);
    // A determinant near zero means the segment runs parallel to the triangle, and dividing by it
    // would give useless values.
    if (std::fabs(det) < 1e-8f)
        return 2.0f;
    const float inv = 1.0f / det;
    const CVec3 t = s - a;
    const float u = CVec3::Dot(t, p) * inv;
    if (u < 0.0f || u > 1.0f)
        return 2.0f;
    const CVec3 q = CVec3::Cross(t, e1);
    const float v = CVec3::Dot(d, q) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return 2.0f;
    // A crossing past the end of the segment comes back as its own value above 1, while one behind
    // the start becomes 2, so callers need only compare with 1.
    const float f = CVec3::Dot(e2, q) * inv;
    return f >= 0.0f ? f : 2.0f;
}

// A car shot from the front, level or downward (or whatever the slope when it always checks): a line that crosses a
// glass triangle of its shape steps the windscreen's damage, twice when the first step leaves it loose.
void ShootWindscreen(CCarEntity* car, const CVec3& start, const CVec3& end)
{
    const CPlacementMatrix& m = car->GetFullMatrix();
    const CVec3 d = end - start;
    // A shot whose direction agrees with the car's forward axis comes from behind and can't meet
    // the windscreen's front.
    if (CVec3::Dot(d, m.forward) >= 0.0f || (CVec3::Dot(d, m.up) > 0.0f && !car->alwaysCheckWindscreen))
        return;
    const CCollisionShape* shape = car->GetCollisionShape();
    const CCollisionShapeData* data = shape ? shape->data : nullptr;
    if (!data || !data->vertices || !data->triangles)
        return;
    // The segment is brought into the car's space once, instead of moving each triangle out into
    // the world.
    const CPlacementMatrix inverse = m.InverseOrthonormal();
    const CVec3 s = MultiplyPoint(inverse, start);
    // Taking the difference of two transformed points cancels the translation and leaves a pure
    // direction.
    const CVec3 dir = MultiplyPoint(inverse, end) - s;
    bool crossed = false;
    for (int32_t i = 0; i < data->numTriangles && !crossed; ++i) {
        const CCollisionTriangle& t = data->triangles[i];
        if (!CSurfaceTable::ms_table.GetFlagBit19(t.surface))
            continue;
        crossed = SegmentCrossesTriangle(s, dir, data->vertices[t.a], data->vertices[t.b], data->vertices[t.c]) <= 1.0f;
    }
    if (!crossed)
        return;
    CVehicleDamageState& damage = car->damageState;
    damage.ProgressPanelDamage(kWindscreenPanel);
    // State 2 is the loose windscreen. The second step has to come before the appearance update,
    // so that the model shows the final state.
    if (damage.PanelState(kWindscreenPanel) == 2)
        damage.ProgressPanelDamage(kWindscreenPanel);
    CCarEntity::UpdatePanelAppearance(car, kWindscreenPanel, false);
}

// The damage a shot does to an object that breaks apart (break kind 200 or above), by the tuning's gun break mode.
float SmashDamage(const CObjectTuning& tuning)
{
    // Mode 2 scales by the tuning: a value11 of 0.5 gives 75.5. Mode 1 does the full 151 and other
    // modes do 50.
    if (tuning.value16 == 2)
        return tuning.value11 * 151.0f;
    return tuning.value16 == 1 ? 151.0f : 50.0f;
}

} // namespace

// pelletCode tells what the call stands for: 0 is a single bullet, 1 a pellet with more to follow,
// and a negative value the last pellet, carrying the number that hit. Five hitting pellets arrive
// as 1, 1, 1, 1, -5. A null hitEntity is a miss, which still draws a tracer.
void CWeaponInstance::ApplyHit(int32_t type, CWorldEntity* shooter, CWorldEntity* hitEntity, const CVec3& source,
                               const CVec3& end, const CCollisionContact& hit, int32_t pelletCode)
{
    CPedEntity* pedShooter = AsPed(shooter);
    const CWeaponData& record = CWeaponData::Get(type, pedShooter ? pedShooter->WeaponSkillFor(type) : 1);
    const bool playerShooter = pedShooter && pedShooter->IsPlayerType();
    if (playerShooter)
        CCrimeReporter::Report(kCrimeShotAt, hitEntity, shooter);

    if (!hitEntity) {
        CBulletTracers::AddShotTracer(source, end, shooter);
    } else {
        // Pellet tracers begin two fifths of the way along, so with a hit 10 units away they start
        // at 4.
        const CVec3 from = pelletCode != 0 ? source + (hit.point - source) * 0.4f : source;
        CBulletTracers::AddShotTracer(from, hit.point, shooter);

        const uint8_t kind = hitEntity->GetType();
        const bool hitsBody =
            kind == ENTITY_TYPE_VEHICLE || kind == ENTITY_TYPE_PED || kind == ENTITY_TYPE_OBJECT;
        // One blast can bring several calls, so hits are added only while they don't exceed the
        // shots fired. With 10 fired the count stops at 11.
        if (((hitEntity != shooter && playerShooter) || (shooter && shooter->GetStatus() == 0)) && hitsBody &&
            CStatTracker::ReadValue(kStatShotsHit) <= CStatTracker::ReadValue(kStatShotsFired))
            CStatTracker::AddValue(kStatShotsHit, 1.0f);

        if (type >= 22 && type <= 32 && pedShooter) {
            // When the shooter holds a target, that entity and not the one struck is judged for
            // skill credit.
            CWorldEntity* credited = pedShooter->target ? pedShooter->target : hitEntity;
            if (IsLiveTarget(pedShooter, credited, hit.pieceB))
                CStatTracker::AddWeaponSkill(type);
        }

        // True for a single bullet and for the final pellet, so work guarded by it happens once
        // per struck entity in a blast.
        const bool last = pelletCode < 1;
        if (CPedEntity* victim = AsPed(hitEntity)) {
            // A shooter can't hurt itself, and a non-player can't hurt its own ped type except for
            // types 4 and 5. A player's shots pass this test for every other ped.
            if (victim == shooter || (pedShooter && pedShooter->pedType == victim->pedType && victim->pedType != 4 &&
                                      victim->pedType != 5 && !playerShooter)) {
                // no harm between members of one gang
            } else {
                bool counted = false;
                // A ped takes the blast as one event with the summed damage: record damage 10 and
                // code -5 give 50. One event per pellet would restart reactions and reports each
                // time.
                if (last) {
                    PlayImpactSound(victim, source, end, hit);
                    const int32_t side = victim->GetSideOfDirection(source - victim->GetPosition());
                    float damage = record.damage * static_cast<float>(pelletCode < 0 ? -pelletCode : 1);
                    // Within one unit of the victim's position, a player's shot does a flat amount
                    // in place of the computed damage. Types 25 and 27 keep their pellet sum.
                    if (playerShooter && (victim->GetPosition() - source).Length() < 1.0f && !victim->noPointBlank &&
                        type != 25 && type != 27)
                        damage = kPointBlankDamage;
                    counted = RaiseDamageEvent(victim, shooter, type, damage, hit.pieceB, side);
                }
                if (playerShooter)
                    CCrimeReporter::Report(kCrimeHitPed, victim, shooter);
                // counted stays false for the pellets before the last, so blood appears once per
                // blast.
                if (counted && CContentOptions::AllowsBlood()) {
                    int32_t count = pelletCode != 0 ? 4 : 8;
                    // A head hit replaces the count whatever the weapon: 16 normally, 32 once
                    // health has dropped below zero.
                    if (hit.pieceB == kHeadPiece)
                        count = victim->health < 0.0f ? 32 : 16;
                    CFxSystem::EmitBlood(hit.point, hit.normal, count, victim->m_lightLevel);
                }
            }
        } else {
            CGlass::HitObjectAt(hitEntity, hit.point.x, hit.point.y, hit.point.z);
            const int32_t particles = pelletCode != 0 ? 2 : 8;
            if (kind == ENTITY_TYPE_BUILDING) {
                AddImpact(hit, particles);
                if (pedShooter && pedShooter->playerData)
                    pedShooter->playerData->lastShotBuilding = hitEntity->m_modelIndex;
            } else if (kind == ENTITY_TYPE_OBJECT) {
                auto* object = static_cast<CObjectEntity*>(hitEntity);
                AddImpact(hit, particles);
                float damage = 50.0f;
                if (object->breakKind < 200) {
                    // The impulse is given only if waking the object succeeds; an object that
                    // can't be woken still takes damage below.
                    if (WakeObjectForShot(object)) {
                        const bool gentle = (object->m_physicalFlags & (PHYS_VERTICAL_AXIS_ONLY | PHYS_NO_VERTICAL_IMPULSE)) != 0;
                        // The factor is negative because the normal points outward, so the push
                        // goes into the object. A pellet has a fifth of it: -0.4, or -0.04 for an
                        // object with restricted movement.
                        float k = gentle ? -0.2f : -2.0f;
                        if (pelletCode != 0)
                            k *= 0.2f;
                        object->ApplyImpulse(true, hit.normal * k, hit.point - object->GetPosition());
                    }
                } else {
                    damage = SmashDamage(object->Tuning());
                }
                object->TakeDamage(&hit.point, hit.normal, shooter, type, damage);
            } else if (kind == ENTITY_TYPE_VEHICLE) {
                auto* vehicle = static_cast<CVehicleEntity*>(hitEntity);
                if (!IsTyrePiece(hit.pieceB)) {
                    // A vehicle takes the record's damage on every pellet call, so here the damage
                    // is not multiplied by the pellet count as it is for a ped.
                    float damage = record.damage;
                    if (playerShooter && CGameCamera::GetActiveMode() == 49)
                        damage *= 2.0f;
                    vehicle->TakeWeaponDamage(shooter, type, damage, hit.point);
                    AddImpact(hit, particles);
                    // The push scales with mass up to 1000 and is constant above it: with -10, a
                    // mass of 500 gives -5 and a mass of 2000 gives -10. It is left out when the
                    // load level is above 1.
                    const float f = (type == 24 || type == 38) ? -20.0f : (type == 25 || type == 27) ? -4.0f : -10.0f;
                    if (CFrameStats::ms_stats.loadLevel <= 1)
                        vehicle->ApplyImpulse(true, hit.normal * (f * std::min(vehicle->m_mass / 1000.0f, 1.0f)),
                                              hit.point - vehicle->GetPosition());
                } else {
                    // A tyre hit does no weapon damage to the vehicle; its occupants are told
                    // through an event instead, provided they have minds.
                    vehicle->PunctureTyre(hit.pieceB, true);
                    CFxSystem::AddTyreBurstSmoke(hit.point, CVec3(0.0f, 0.0f, 0.0f));
                    if (pedShooter) {
                        CEventKind41 harmed(vehicle, shooter, type);
                        if (vehicle->driver && vehicle->driver->mind)
                            vehicle->driver->mind->eventQueue.Post(harmed, 0);
                        for (CPedEntity* passenger : vehicle->passengers)
                            if (passenger && passenger->mind)
                                passenger->mind->eventQueue.Post(harmed, 0);
                    }
                }
            }
            if (last)
                PlayImpactSound(hitEntity, source, end, hit);
        }
    }

    // Runs on every call, so a miss shakes a player's pad as well.
    if (pedShooter && pedShooter->IsPlayerType())
        if (CControlPad* pad = pedShooter->GetControlPad())
            if (const CPedEntity* player = CPlayerRecord::GetPed(-1))
                pad->StartRumbleNear(240, 128, player->GetPosition());
}

namespace {

// One shape serves every weapon, and its lines are valid only until BuildPelletSpread runs again.
CCollisionShape g_pelletShape;

CVec3 Unit(CVec3 v)
{
    v.MakeUnit();
    return v;
}

} // namespace

CCollisionShape& CWeaponInstance::PelletShape() { return g_pelletShape; }

void CWeaponInstance::CreatePelletShape()
{
    // Room for the largest pellet count is reserved once; a smaller blast merely lowers numLines.
    if (!g_pelletShape.data)
        g_pelletShape.AllocateData(0, 0, kMaxPellets, 0, 0, false);
}

void CWeaponInstance::FreePelletShape() { g_pelletShape.RemoveData(); }

// Fills the shared shape with lines along its local y axis and gives in out the matrix that sets
// it at the hit. The lines reach to both sides of the hit point, so the target's shape can be met
// slightly before or behind it.
void CWeaponInstance::BuildPelletSpread(int32_t count, const CWorldEntity* shooter, const CWorldEntity* hitEntity,
                                        const CVec3& start, const CCollisionContact& hit, CPlacementMatrix& out)
{
    CreatePelletShape();
    // The half-width grows in proportion to distance: a hit twice as far away gets a bundle twice
    // as wide.
    const float g = (hit.point - start).Length() * kPelletBundleWidth * CWorldGrid::lineShapeInflation;
    // Keeps the writes below inside the lines reserved by CreatePelletShape.
    count = std::clamp(count, 1, kMaxPellets);
    if (CCollisionShapeData* data = g_pelletShape.data) {
        data->numLines = static_cast<uint8_t>(count);
        CCollisionLine* lines = data->Lines();
        lines[0].Set(CVec3(0.0f, -g, 0.0f), CVec3(0.0f, g, 0.0f));
        for (int32_t k = 1; k < count; ++k) {
            const float a = GameRandomUnit() * 6.2831855f - 3.1415927f;
            // Scattered pellets lie between a fifth of g and all of it, away from the centre line:
            // for g 0.5 that is 0.1 to 0.5.
            const float w = 0.2f * g + GameRandomUnit() * 0.8f * g;
            const float x = w * std::cos(a);
            const float z = w * std::sin(a);
            lines[k].Set(CVec3(x, -2.0f * g, z), CVec3(x, 2.0f * g, z));
        }
    }
    g_pelletShape.box.Set(CVec3(-g, -2.0f * g, -g), CVec3(g, 2.0f * g, g));
    // The farthest line end lies at the root of 1 + 4, about 2.24 times g, so a radius of 2.5 g
    // encloses all of them.
    g_pelletShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.5f * g);

    const CVec3& n = hit.normal;
    if (hitEntity && hitEntity->GetType() == ENTITY_TYPE_BUILDING) {
        // On a building the lines run straight into the wall, so a slanting shot doesn't stretch
        // the pattern across it.
        out.forward = n * -1.0f;
        // The helper axis must not lie nearly along the normal, or the cross product would shrink
        // towards zero and give no usable direction.
        const CVec3 u = std::fabs(n.x) < 0.9f ? CVec3(1.0f, 0.0f, 0.0f) : CVec3(0.0f, 1.0f, 0.0f);
        out.right = Unit(CVec3::Cross(n, u));
        out.up = CVec3::Cross(out.right, out.forward);
        out.position = hit.point;
        return;
    }
    const CVec3 d = Unit(hit.point - start);
    out.forward = d;
    // For a steep shot the world's up axis is nearly parallel to the direction, so the shooter's
    // forward axis or the x axis takes its place.
    if (std::fabs(d.z) <= 0.9f)
        out.right = Unit(CVec3::Cross(d, CVec3(0.0f, 0.0f, 1.0f)));
    else if (const CPedEntity* ped = AsPed(shooter); ped && ped->m_matrix)
        out.right = Unit(CVec3::Cross(ped->m_matrix->forward, d));
    else
        out.right = Unit(CVec3::Cross(d, CVec3(1.0f, 0.0f, 0.0f)));
    out.up = CVec3::Cross(out.right, out.forward);
    // On a hit from the front the product is negative, which draws the bundle back towards the
    // shooter: by the whole of g for a straight hit, by half of it when the surface is tilted 60
    // degrees.
    out.position = hit.point + d * (g * CVec3::Dot(d, n));
}

// Replaces a vehicle hit with an occupant the line also meets, changing hitEntity and hit in
// place. It has to run before ApplyHit for the occupant to take the damage.
void CWeaponInstance::RefineVehicleHit(CWorldEntity*& hitEntity, CCollisionContact& hit, const CVec3& start,
                                       const CVec3& end)
{
    if (!hitEntity || hitEntity->GetType() != ENTITY_TYPE_VEHICLE)
        return;
    auto* vehicle = static_cast<CVehicleEntity*>(hitEntity);
    CCollisionLine line;
    line.Set(start, end);
    // Starts at the full length of the line, not at the vehicle's own hit, and is carried from one
    // occupant's test to the next without a reset.
    float fraction = 1.0f;
    CPedEntity* occupants[1 + CVehicleEntity::kSeats] = {vehicle->driver};
    std::copy(std::begin(vehicle->passengers), std::end(vehicle->passengers), occupants + 1);
    for (CPedEntity* ped : occupants) {
        if (!ped || !ped->HasPedFlag(PED_FLAG_SHOT_INSIDE_VEHICLE))
            continue;
        CCollisionShape* spheres = CWorldGrid::HitShape(ped);
        CCollisionContact contact{};
        if (spheres &&
            CCollisionTests::ProcessLineOfSight(line, ped->GetFullMatrix(), *spheres, contact, fraction, false, false)) {
            hitEntity = ped;
            hit = contact;
        }
    }
    // Uses the vehicle pointer kept from the start, since hitEntity may be an occupant by now; the
    // windscreen is tested in either case.
    if (CCarEntity* car = vehicle->physicsClass == 0 ? dynamic_cast<CCarEntity*>(vehicle) : nullptr)
        ShootWindscreen(car, start, end);
}

void CWeaponInstance::ShootPellets(int32_t type, CWorldEntity* shooter, CWorldEntity* hitEntity, const CVec3& source,
                                   CVec3 start, const CVec3& end, CCollisionContact hit)
{
    const int32_t count = type == 27 ? 8 : kMaxPellets;
    // A blast reaches at most two entities: the one first struck and one behind it.
    for (int32_t pass = 0; pass < 2 && hitEntity; ++pass) {
        CPlacementMatrix bundle;
        BuildPelletSpread(count, shooter, hitEntity, start, hit, bundle);
        float fractions[kMaxPellets];
        std::fill(std::begin(fractions), std::end(fractions), 1.0f);
        CCollisionContact contacts[32];
        CCollisionContact pelletContacts[kMaxPellets] = {};
        CCollisionShape* shape =
            hitEntity->GetType() == ENTITY_TYPE_PED ? CWorldGrid::HitShape(hitEntity) : hitEntity->GetCollisionShape();
        if (shape)
            CCollisionTests::ShapeVsShape(bundle, PelletShape(), hitEntity->GetFullMatrix(), *shape, contacts,
                                          pelletContacts, fractions, false);
        // The hits are counted before any is applied, because the last hitting pellet has to carry
        // the total.
        int32_t hits = 0;
        for (int32_t k = 0; k < count; ++k)
            if (fractions[k] < 1.0f)
                ++hits;
        for (int32_t k = 0, seen = 0; k < count; ++k) {
            if (fractions[k] >= 1.0f)
                continue;
            ++seen;
            ApplyHit(type, shooter, hitEntity, source, pelletContacts[k].point, pelletContacts[k],
                     seen == hits ? -hits : 1);
        }

        const uint8_t kind = hitEntity->GetType();
        if (kind != ENTITY_TYPE_VEHICLE && kind != ENTITY_TYPE_PED) {
            // Buildings, objects and the like also take the original hit as a single bullet, so
            // they are struck even when all pellets miss their shape. The blast ends there.
            ApplyHit(type, shooter, hitEntity, source, end, hit, 0);
            return;
        }
        const bool firstMissed = fractions[0] >= 1.0f;
        // The blast goes on only from the first entity, and only if the centre missed or under
        // half of the pellets hit. Of 8 pellets, 3 hits let it through; 4 hits stop it if the
        // centre is among them.
        if (pass != 0 || !(firstMissed || static_cast<float>(hits) / static_cast<float>(count) < 0.5f))
            return;
        // The rest of the blast goes on through this entity to whatever lies behind it.
        CWorldGrid::lineTestIgnoredEntity = hitEntity;
        // The next spread is measured from here, so an entity 2 units behind the first gets the
        // narrow bundle of 2 units. source stays at the original origin, which tracers and hit
        // direction still use.
        start = hit.point;
        CBirds::HandleShot(start, end);
        CShadowStore::IgniteDecalOnLine(start, end);
        // Left null when the trace finds nothing, which ends the loop through its condition.
        hitEntity = nullptr;
        if (!CWorldGrid::TraceLine(start, end, hit, hitEntity, true, true, true, true, true, false, false, true))
            hitEntity = nullptr;
    }
}

// Goes through the vehicle pool and keeps the lowest score; negative scores are rejections. Of two
// equal scores the first one met wins, which is the higher pool index.
CVehicleEntity* CWeaponInstance::FindHeatSeekTarget(const CWorldEntity* shooter, bool preferFlying,
                                                    const CVehicleEntity* preferred, const CVec3& position,
                                                    const CVec3& direction, float coneFactor)
{
    if (!CEntityPools::ms_vehiclePool)
        return nullptr;
    // The search begins 5 units ahead, which moves the tip of the cone away from the given
    // position.
    const CVec3 start = position + direction * 5.0f;
    CVehicleEntity* best = nullptr;
    float bestScore = 99999.9f;
    for (int32_t i = CEntityPools::ms_vehiclePool->m_count - 1; i >= 0; --i) {
        CVehicleEntity* v = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i));
        if (!v || v == shooter || !v->canBeLocked || v->health <= 0.0f)
            continue;
        const float score = HeatSeekScore(v, start, direction, preferFlying, preferred, coneFactor);
        if (score >= 0.0f && score < bestScore) {
            bestScore = score;
            best = v;
        }
    }
    return best;
}

// Scores by distance and by offset from a 250-unit axis, lower being better, with -1 for a vehicle
// outside the cone. The direction should have unit length, or the axis changes length with it.
float CWeaponInstance::HeatSeekScore(const CWorldEntity* vehicle, const CVec3& start, const CVec3& direction,
                                     bool preferFlying, const CVehicleEntity* preferred, float coneFactor)
{
    const CVec3 end = start + direction * 250.0f;
    const CVec3 p = vehicle->GetPosition();
    const CVec3 seg = end - start;
    const float len2 = seg.LengthSquared();
    float t = len2 > 0.0f ? CVec3::Dot(p - start, seg) / len2 : 0.0f;
    // A vehicle behind the start is measured from the start itself, so d equals b and any
    // coneFactor of 1 or more rejects it.
    t = std::clamp(t, 0.0f, 1.0f);
    const float d = (p - (start + seg * t)).Length();
    const float b = (p - start).Length();
    // With a factor of 4, a vehicle 100 units away must be less than 25 from the axis. A vehicle
    // exactly at the start has both distances zero and is rejected, so the division below never
    // divides by zero.
    if (b <= d * coneFactor)
        return -1.0f;
    // Distance counts by its square root: 100 away and 10 off the axis gives 1.1, while 25 away
    // and 5 off gives 0.7 and wins.
    float s = std::sqrt(b) * 0.1f + d / b;
    const auto* asVehicle = vehicle->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<const CVehicleEntity*>(vehicle)
                                                                       : nullptr;
    if (preferFlying && asVehicle && (asVehicle->vehicleKind == 3 || asVehicle->vehicleKind == 4))
        s *= 0.25f;
    // The two reductions multiply, so a preferred vehicle of a favoured kind keeps a sixteenth of
    // its score.
    if (vehicle == preferred)
        s *= 0.25f;
    return s;
}
