#include "Code/objects/WeaponInstance.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxInstance.h"

namespace {

constexpr int32_t kMolotov = 18;

bool HasRecord(int32_t type) { return type >= 0 && type < CWeaponData::kRecordCount; }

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

CWeaponInstance::CWeaponInstance(int32_t type, int32_t ammo)
    : weaponType(static_cast<uint32_t>(type)), ammoTotal(std::min(ammo, kMaxAmmo))
{
    if (ammo != 0 && HasRecord(type))
        ammoInClip = std::min<int32_t>(ammoTotal, CWeaponData::Get(type, 1).clipSize);
}

int32_t CWeaponInstance::ClipSizeFor(int32_t type, const CPedEntity* ped)
{
    if (!HasRecord(type))
        return 0;
    return CWeaponData::Get(type, ped ? ped->WeaponSkillFor(type) : 1).clipSize;
}

void CWeaponInstance::Initialise(int32_t type, int32_t ammo, const CPedEntity* ped)
{
    weaponType = static_cast<uint32_t>(type);
    state = STATE_READY;
    ammoTotal = std::min(ammo, kMaxAmmo);
    ammoInClip = ammo != 0 ? std::min(ammoTotal, ClipSizeFor(type, ped)) : 0;
    nextShotTime = 0;
    reserved8 = 0;
    effect = nullptr;
    if (HasRecord(type)) {
        const CWeaponData& data = CWeaponData::Get(type, 1);
        AddModelRef(data.modelId1);
        AddModelRef(data.modelId2);
    }
}

void CWeaponInstance::Shutdown()
{
    const int32_t type = static_cast<int32_t>(weaponType);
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

void CWeaponInstance::RefillClip(const CPedEntity* ped)
{
    if (ammoTotal > 0)
        ammoInClip = std::min(ammoTotal, ClipSizeFor(static_cast<int32_t>(weaponType), ped));
}

void CWeaponInstance::StopEffect()
{
    if (!effect || weaponType == kMolotov)
        return;
    CFxInstance::MarkForDestruction(effect);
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
    if (t == 0)
        return;
    const uint32_t at = start + t;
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
        if (now > nextShotTime)
            state = (record.fireType == WEAPON_FIRE_MELEE || ammoTotal > 0) ? STATE_READY : STATE_OUT_OF_AMMO;
        return;
    case STATE_RELOADING:
        if (ped && type <= 46)
            UpdateReload(ped, record, previous, now);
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

void CWeaponInstance::UpdateReload(CPedEntity* ped, const CWeaponData& record, uint32_t previous, uint32_t now)
{
    uint16_t first, second;
    ReloadSoundTimes(record, ped, first, second);
    const auto timerRule = [&] {
        const uint32_t start = nextShotTime - CWeaponData::GetReloadTime(record);
        SoundAt(ped, kReloadSound1, start, first, previous, now);
        SoundAt(ped, kReloadSound2, start, second, previous, now);
    };
    if (!(record.flags & kFlagAnimatedReload) || IsCurrentPlayersFastReload(ped)) {
        timerRule();
        return;
    }
    SgClump* clump = ped->GetClump();
    CAnimBlendAssociation* anim = clump ? AnimClumpGetAssociation(clump, kAnimReload) : nullptr;
    if (!anim && clump && (record.flags & kFlagCrouchAnims))
        anim = AnimClumpGetAssociation(clump, kAnimCrouchReload);
    const CTask* useGun = ped->mind ? ped->mind->UseGunTask() : nullptr;
    if (anim) {
        const float t = anim->currentTime;
        const float last = anim->timeStep;
        for (const auto& [event, ms] : {std::pair<int32_t, uint16_t>{kReloadSound1, first}, {kReloadSound2, second}}) {
            const float at = static_cast<float>(ms) * 0.001f;
            if (ms != 0 && t >= at && t - last < at)
                ped->weaponSoundEmitter.OnPedWeaponEvent(event);
        }
        const float length = anim->clip ? anim->clip->length : 0.0f;
        if (now > nextShotTime && length > 0.0f && t / length < 0.9f)
            nextShotTime = now;
    } else if (useGun) {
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

bool CWeaponInstance::IsUsable() const
{
    const uint32_t t = weaponType;
    return t <= 5 || (t >= 8 && t <= 14) || t == 46 || ammoTotal > 0;
}

// INTERIM: see the declaration.
void CWeaponInstance::ApplyHit(CWorldEntity*, CWorldEntity* hitEntity, const CVec3& source, const CVec3& end,
                               CCollisionContact&, int32_t)
{
    ++appliedHits;
    lastHitEntity = hitEntity;
    lastHitSource = source;
    lastHitEnd = end;
}

// INTERIM: see the declaration.
void CWeaponInstance::RefineVehicleHit(CWorldEntity*&, CCollisionContact&, const CVec3&, const CVec3&) {}

// INTERIM: see the declaration.
void CWeaponInstance::ShootPellets(CWorldEntity* shooter, CWorldEntity* hitEntity, const CVec3& source,
                                   const CVec3& end, CCollisionContact& hit)
{
    ++pelletPasses;
    ApplyHit(shooter, hitEntity, source, end, hit, 0);
}

// INTERIM: see the declaration.
bool CWeaponInstance::FireProjectile(CWorldEntity*, const CVec3& source, CWorldEntity*, const CVec3*, float strength)
{
    ++projectilesFired;
    lastProjectileSource = source;
    lastProjectileStrength = strength;
    return true;
}

// INTERIM: see the declaration.
bool CWeaponInstance::FireAreaEffect(CWorldEntity*, const CVec3&)
{
    ++areaEffects;
    return true;
}

// INTERIM: see the declaration.
bool CWeaponInstance::TakePhoto(CWorldEntity*, const CVec3& source)
{
    ++photos;
    lastPhotoPoint = source;
    return true;
}

// INTERIM: see the declaration.
void CWeaponInstance::VehicleAimAssist(CPedEntity*, CVehicleEntity*, const CVec3&, CVec3&, bool) {}

// INTERIM: see the declaration.
bool CWeaponInstance::RaiseDamageEvent(CPedEntity* victim, CWorldEntity*, int32_t, float damage, int32_t, int32_t)
{
    if (!victim)
        return false;
    victim->health -= damage;
    return true;
}

namespace {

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
    if (!g_pelletShape.data)
        g_pelletShape.AllocateData(0, 0, kMaxPellets, 0, 0, false);
}

void CWeaponInstance::FreePelletShape() { g_pelletShape.RemoveData(); }

void CWeaponInstance::BuildPelletSpread(int32_t count, const CWorldEntity* shooter, const CWorldEntity* hitEntity,
                                        const CVec3& start, const CCollisionContact& hit, CPlacementMatrix& out)
{
    CreatePelletShape();
    const float g = (hit.point - start).Length() * kPelletBundleWidth * CWorldGrid::lineShapeInflation;
    count = std::clamp(count, 1, kMaxPellets);
    if (CCollisionShapeData* data = g_pelletShape.data) {
        data->numLines = static_cast<uint8_t>(count);
        CCollisionLine* lines = data->Lines();
        lines[0].Set(CVec3(0.0f, -g, 0.0f), CVec3(0.0f, g, 0.0f));
        for (int32_t k = 1; k < count; ++k) {
            const float a = GameRandomUnit() * 6.2831855f - 3.1415927f;
            const float w = 0.2f * g + GameRandomUnit() * 0.8f * g;
            const float x = w * std::cos(a);
            const float z = w * std::sin(a);
            lines[k].Set(CVec3(x, -2.0f * g, z), CVec3(x, 2.0f * g, z));
        }
    }
    g_pelletShape.box.Set(CVec3(-g, -2.0f * g, -g), CVec3(g, 2.0f * g, g));
    g_pelletShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.5f * g);

    const CVec3& n = hit.normal;
    if (hitEntity && hitEntity->GetType() == ENTITY_TYPE_BUILDING) {
        out.forward = n * -1.0f;
        const CVec3 u = std::fabs(n.x) < 0.9f ? CVec3(1.0f, 0.0f, 0.0f) : CVec3(0.0f, 1.0f, 0.0f);
        out.right = Unit(CVec3::Cross(n, u));
        out.up = CVec3::Cross(out.right, out.forward);
        out.position = hit.point;
        return;
    }
    const CVec3 d = Unit(hit.point - start);
    out.forward = d;
    if (std::fabs(d.z) <= 0.9f)
        out.right = Unit(CVec3::Cross(d, CVec3(0.0f, 0.0f, 1.0f)));
    else if (const CPedEntity* ped = AsPed(shooter); ped && ped->m_matrix)
        out.right = Unit(CVec3::Cross(ped->m_matrix->forward, d));
    else
        out.right = Unit(CVec3::Cross(d, CVec3(1.0f, 0.0f, 0.0f)));
    out.up = CVec3::Cross(out.right, out.forward);
    out.position = hit.point + d * (g * CVec3::Dot(d, n));
}

// INTERIM: the vehicles' can-be-locked flag is not kept yet, so every live vehicle takes part.
CVehicleEntity* CWeaponInstance::FindHeatSeekTarget(const CWorldEntity* shooter, bool preferFlying,
                                                    const CVehicleEntity* preferred, const CVec3& position,
                                                    const CVec3& direction, float coneFactor)
{
    if (!CEntityPools::ms_vehiclePool)
        return nullptr;
    const CVec3 start = position + direction * 5.0f;
    CVehicleEntity* best = nullptr;
    float bestScore = 99999.9f;
    for (int32_t i = CEntityPools::ms_vehiclePool->m_count - 1; i >= 0; --i) {
        CVehicleEntity* v = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i));
        if (!v || v == shooter || v->health <= 0.0f)
            continue;
        const float score = HeatSeekScore(v, start, direction, preferFlying, preferred, coneFactor);
        if (score >= 0.0f && score < bestScore) {
            bestScore = score;
            best = v;
        }
    }
    return best;
}

float CWeaponInstance::HeatSeekScore(const CVehicleEntity* vehicle, const CVec3& start, const CVec3& direction,
                                     bool preferFlying, const CVehicleEntity* preferred, float coneFactor)
{
    const CVec3 end = start + direction * 250.0f;
    const CVec3 p = vehicle->GetPosition();
    const CVec3 seg = end - start;
    const float len2 = seg.LengthSquared();
    float t = len2 > 0.0f ? CVec3::Dot(p - start, seg) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float d = (p - (start + seg * t)).Length();
    const float b = (p - start).Length();
    if (b <= d * coneFactor)
        return -1.0f;
    float s = std::sqrt(b) * 0.1f + d / b;
    if (preferFlying && (vehicle->vehicleKind == 3 || vehicle->vehicleKind == 4))
        s *= 0.25f;
    if (vehicle == preferred)
        s *= 0.25f;
    return s;
}
