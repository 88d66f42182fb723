#include "Code/objects/WeaponInstance.h"

#include <algorithm>

#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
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
