#include "Code/objects/WeaponInstance.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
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
    CFxInstance::Destroy(effect);
    effect = nullptr;
}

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

// INTERIM: no line tests, effects or damage yet; the shot is recorded.
void CWeaponInstance::ShootInstantHit(CWorldEntity*, const CVec3& from, const CVec3& to, float range)
{
    ++shots;
    lastType = static_cast<int32_t>(weaponType);
    lastFrom = from;
    lastTo = to;
    lastRange = range;
}

// INTERIM: see the declaration.
bool CWeaponInstance::RaiseDamageEvent(CPedEntity* victim, CWorldEntity*, int32_t, float damage, int32_t, int32_t)
{
    if (!victim)
        return false;
    victim->health -= damage;
    return true;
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
