// How an object takes damage and breaks, its own explosion, the burning of the grass plants and their dust.
#include <algorithm>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/audio/AudioSystem.h"
#include "Code/objects/BreakingObjectManager.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/SgMatrix.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxDefinitions.h"
#include "Code/worldfx/FxInstance.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/ShadowStore.h"

namespace {

// breakKind holds one of these, copied by ApplyTuning from the tuning record's byte1. A kind not
// listed here takes the default case in TakeDamage and breaks nothing.
constexpr int32_t kBreakNone = 0;
constexpr int32_t kBreakChangeModel = 1;
constexpr int32_t kBreakSmash = 20;
constexpr int32_t kBreakChangeThenSmash = 21;
constexpr int32_t kBreakIntoPieces = 200;
constexpr int32_t kBreakIntoPiecesAndRemove = 202;

// TakeDamage narrows the weapon code to a byte in lastDamageWeapon, whose starting value is 255,
// so a code has to stay below 255 to be told apart from that start.
constexpr int32_t kWeaponHitByVehicle = 50;
constexpr int32_t kWeaponExplosion = 51;
constexpr int32_t kWeaponHitBySomething = 55;

// The one vehicle that breaks the "imy_shash_wall" model, and the model whose hits do nothing further.
constexpr int32_t kWallBreakerModel = 601;
constexpr int32_t kHarmlessAttackerModel = 530;

// An id table entry of zero or below matches no entity, because the entity's own index must be
// above zero first.
bool IsModel(const CWorldEntity* entity, CModelIdTable::Name id)
{
    return entity->m_modelIndex > 0 && entity->m_modelIndex == CModelIdTable::ids[id];
}

// Compares name keys, not text, so the model's key must have been built the same way as the one
// made here.
bool ModelNamed(const CWorldEntity* entity, const char* name)
{
    const CModelDef* model = entity->GetModel();
    return model && model->nameKey == NameKeyUpperCase(name);
}

bool IsPlayer(const CWorldEntity* attacker)
{
    // Without this test a null attacker would count as the player whenever one of the two lookups
    // below gives null.
    if (!attacker)
        return false;
    return attacker == CPlayerRecord::GetPed(-1) || attacker == CPlayerRecord::GetVehicle(-1, false);
}

bool IsBreakerVehicle(const CWorldEntity* entity)
{
    // The null test lets BreaksWall pass a ped's vehicle pointer unchecked.
    return entity && entity->GetType() == ENTITY_TYPE_VEHICLE && entity->m_modelIndex == kWallBreakerModel;
}

// The attacker is the wall breaker or a ped inside it.
bool BreaksWall(const CWorldEntity* attacker)
{
    if (IsBreakerVehicle(attacker))
        return true;
    if (!attacker || attacker->GetType() != ENTITY_TYPE_PED)
        return false;
    // The cast is valid only because of the type test above.
    const auto* ped = static_cast<const CPedEntity*>(attacker);
    return ped->IsInVehicle() && IsBreakerVehicle(ped->vehicle);
}

// Gone: no collision, not drawn, at rest, ignoring explosions and without a render object.
void Smash(CObjectEntity& o)
{
    // The resting state is read first and the moving list is left while the at-rest bit is still
    // clear; the bit is set only afterwards.
    const bool moving = !(o.m_flags & ENTITY_FLAG_AT_REST_MASK);
    o.m_flags &= ~(ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE);
    if (moving)
        o.LeaveMovingList();
    o.m_flags |= ENTITY_FLAG_AT_REST;
    o.m_physicalFlags |= PHYS_IMMUNE_TO_EXPLOSIONS;
    o.moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    o.turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    // Only the render object goes; the entity itself stays in its pool with its collision switched
    // off.
    o.DestroyDrawable();
}

void BreakIntoPieces(CObjectEntity& o, bool hard)
{
    const CObjectTuning& t = o.Tuning();
    // Breaking starts before Smash, while the object still has its render object and its speeds,
    // both of which Smash wipes.
    CBreakingObjectManager::StartBreaking(&o, CVec3(t.value12, t.value13, t.value14), hard, t.value15);
    Smash(o);
    o.objectFlags |= CObjectEntity::kBrokenIntoPieces;
}

// The tuning's effect, at the hit point facing the normal when the offset's x is below -500 (and a point is known),
// else at the offset in the object's space; it destroys itself when done.
void PlayModelEffect(CObjectEntity& o, const CVec3* point, const CVec3& normal, bool atOffset)
{
    const CObjectTuning& t = o.Tuning();
    if (!t.effectBlueprint[0])
        return;
    CFxEffectInstance* effect = nullptr;
    // This branch needs a hit point and plays nothing without one; atOffset lets
    // DoExplosionDamage, which has none to give, go straight to the offset.
    if (!atOffset && t.effectOffset.x < -500.0f) {
        if (!point)
            return;
        SgMatrix placement;
        CFxSystem::BuildEffectMatrix(&placement, *point, normal);
        effect = gFxCore.CreateEffectWithMatrix(t.effectBlueprint, &placement, nullptr, false);
    } else {
        const CVec3 at = MultiplyPoint(o.GetFullMatrix(), t.effectOffset);
        effect = gFxCore.CreateEffectByName(t.effectBlueprint, at, nullptr, false);
    }
    if (effect)
        effect->StartAndAutoDestroy();
}

} // namespace

void CObjectEntity::TakeDamage(const CVec3* point, const CVec3& normal, CWorldEntity* attacker, int32_t weapon,
                               float damage)
{
    // Smash clears this flag, so a smashed object takes no more damage, even from a nested call
    // out of DoExplosionDamage.
    if (!HasFlag(ENTITY_FLAG_USES_COLLISION))
        return;
    // The code is changed before CanBeDamagedBy, so immunity is judged against a vehicle hit and
    // not against the general one.
    if (attacker && weapon == kWeaponHitBySomething && attacker->GetType() == ENTITY_TYPE_VEHICLE)
        weapon = kWeaponHitByVehicle;
    if (!CanBeDamagedBy(weapon, nullptr))
        return;
    const CObjectTuning& t = Tuning();
    // Health falls even for objects that cannot break. With value7 at 0.5, damage of 200 takes a
    // fresh object from 1000 to 900.
    health = std::max(health - damage * t.value7, 0.0f);
    if (breakKind == kBreakNone)
        return;
    // This refusal and the next two come after the loss of health. A refused attacker can thus
    // bring health to 0, and the next accepted hit, however weak, then breaks the object.
    if (HasPhys(PHYS_ONLY_PLAYER_HARMS) && !IsPlayer(attacker))
        return;
    if (ModelNamed(this, "imy_shash_wall") && !BreaksWall(attacker))
        return;
    if (attacker && attacker->m_modelIndex == kHarmlessAttackerModel)
        return;
    lastDamageWeapon = static_cast<uint8_t>(weapon);
    const float hit = damage * t.value7;

    bool destroyed = false;
    // One strong hit is enough: a scaled hit of 160 breaks an object that still has 840 health
    // left.
    if (hit > 150.0f || health == 0.0f) {
        switch (breakKind) {
        case kBreakChangeModel:
            // The flag makes this happen once; later hits leave `destroyed` false and so bring no
            // explosion and no sound report.
            if (!HasFlag(ENTITY_FLAG_DAMAGED)) {
                DestroyDrawable();
                m_flags |= ENTITY_FLAG_DAMAGED;
                destroyed = true;
            }
            break;
        case kBreakSmash:
            Smash(*this);
            destroyed = true;
            break;
        // Breaks in two stages. The first only marks the object damaged and leaves `destroyed`
        // false, so the explosion and the sound report wait for the second.
        case kBreakChangeThenSmash:
            if (HasFlag(ENTITY_FLAG_DAMAGED)) {
                Smash(*this);
                destroyed = true;
            } else {
                DestroyDrawable();
                m_flags |= ENTITY_FLAG_DAMAGED;
            }
            break;
        case kBreakIntoPieces:
        case kBreakIntoPiecesAndRemove:
            // value11 scales the limit for a hard break: at 2.0 the scaled hit must exceed 300.
            BreakIntoPieces(*this, hit > 150.0f * t.value11);
            destroyed = true;
            break;
        default:
            break;
        }
        // A strong hit can smash an object with health left; with both flags gone its health is
        // brought to 0 as well.
        if (!HasFlag(ENTITY_FLAG_USES_COLLISION) && !HasFlag(ENTITY_FLAG_VISIBLE))
            health = 0.0f;
        if (destroyed) {
            // The flag goes up before DoExplosionDamage, which can call TakeDamage again and would
            // otherwise start a second explosion. The return skips the effect switch below, since
            // DoExplosionDamage plays effect kind 2 itself.
            if (t.byte4 && !(objectFlags & kReactionUsed)) {
                objectFlags |= kReactionUsed;
                DoExplosionDamage();
                CAudioSystem::ReportObjectDamaged(this);
                return;
            }
            CAudioSystem::ReportObjectDamaged(this);
        }
    }

    // Kind 1 plays on hits that do not destroy and whose unscaled damage is above 30, kind 2 only
    // on destruction, and kind 3 on each hit that gets this far.
    switch (t.effectKind) {
    case 1:
        if (destroyed || damage <= 30.0f)
            return;
        break;
    case 2:
        if (!destroyed)
            return;
        break;
    case 3:
        break;
    default:
        return;
    }
    PlayModelEffect(*this, point, normal, false);
}

// True only when this call set off the explosion; a second call finds kReactionUsed set and gives
// false.
bool CObjectEntity::Explode()
{
    if (!Tuning().byte4 || (objectFlags & kReactionUsed))
        return false;
    objectFlags |= kReactionUsed;
    DoExplosionDamage();
    return true;
}

void CObjectEntity::DoExplosionDamage()
{
    const CVec3 p = GetPosition() + CVec3(0.0f, 0.0f, 0.5f);
    CExplosionManager::StartExplosion(this, CPlayerRecord::GetPed(-1), 9, p, 100, true, false, -1.0f);
    if (breakKind == kBreakIntoPieces || breakKind == kBreakIntoPiecesAndRemove) {
        // p lies 0.5 above the object's position, so this point is 0.5 below it. Both callers have
        // set kReactionUsed by now, which keeps the nested TakeDamage from exploding again.
        const CVec3 below = p - CVec3(0.0f, 0.0f, 1.0f);
        TakeDamage(&below, CVec3(0.0f, 0.0f, 1.0f), this, kWeaponExplosion, 10000.0f);
    } else if (!HasPhys(PHYS_FIXED)) {
        moveSpeed.z += 0.5f;
        // The random part runs from -128 to 127, so each sideways push lies between -0.0256 and
        // 0.0254.
        moveSpeed.x += static_cast<float>((GameRandom() & 255) - 128) * 0.0002f;
        moveSpeed.y += static_cast<float>((GameRandom() & 255) - 128) * 0.0002f;
        // A resting object is woken and put on the moving list so that the speeds just given take
        // effect.
        if (m_flags & ENTITY_FLAG_AT_REST_MASK) {
            SetAtRest(false);
            JoinMovingList();
        }
    }
    if (Tuning().effectKind == 2)
        PlayModelEffect(*this, nullptr, CVec3(0.0f, 0.0f, 1.0f), true);
}

void CObjectEntity::TakePlantDamage(CWorldEntity* attacker, float damage)
{
    const bool grassPlant = IsModel(this, CModelIdTable::GrassPlant);
    if (!grassPlant && !IsModel(this, CModelIdTable::GrassHouse))
        return;
    // Plants lose the damage unscaled by value7, and they break only at zero health, not by one
    // strong hit.
    health = std::max(health - damage, 0.0f);
    if (breakKind == kBreakNone)
        return;
    if (HasPhys(PHYS_ONLY_PLAYER_HARMS) && !IsPlayer(attacker))
        return;
    if (grassPlant) {
        // PrepareDraw emits dust until this time, 3000 ms from the latest hit. The strength grows
        // as health falls: 0.5 at 1000 health, 0.75 at 500 and 1 at 0.
        dustUntil = CFrameClock::gameTimeMs + 3000;
        dustStrength = health / -2000.0f + 1.0f;
    }
    if (health != 0.0f)
        return;
    // A plant that has run out of health stops giving dust at once.
    dustUntil = 0;
    if (breakKind == kBreakChangeModel) {
        if (!HasFlag(ENTITY_FLAG_DAMAGED)) {
            m_flags |= ENTITY_FLAG_DAMAGED;
            DestroyDrawable();
            CShadowStore::AddPersistentDecal(1, CShadowStore::textures[CShadowStore::TEX_HELI], GetPosition(), 200, 0,
                                             0, 0, 30000, 3.0f, 0.0f, 0.0f, -3.0f, 10.0f, 1.0f);
        }
    } else if (breakKind == kBreakIntoPieces || breakKind == kBreakIntoPiecesAndRemove) {
        // BreakIntoPieces sets this flag, so it is tested beforehand and the sound is reported for
        // the first break only.
        if (!(objectFlags & kBrokenIntoPieces))
            CAudioSystem::ReportObjectDamaged(this);
        BreakIntoPieces(*this, true);
    }
}

void CObjectEntity::EmitDust()
{
    const CCollisionShape* shape = GetCollisionShape();
    CFxEffectInstance* smoke = CFxSystem::preCreatedEffects[CFxSystem::FX_SMOKE_EXPAND];
    if (!shape || !smoke)
        return;
    const CVec3 lo = shape->box.min, size = shape->box.max - shape->box.min;
    // One particle for each 20 units of box volume at full strength, rounded down: a box of 10 by
    // 10 by 4 at strength 0.75 gives 15. Small boxes can give none.
    const int32_t n = static_cast<int32_t>(dustStrength * (size.x * size.y * size.z) / 20.0f);
    if (n < 1)
        return;
    const CPlacementMatrix& m = GetFullMatrix();
    const CFxParticleParams params(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.4f);
    // Points are picked in the object's own box and then transformed, so the dust follows a turned
    // object.
    for (int32_t i = 0; i < n; ++i) {
        const float x = lo.x + size.x * GameRandomUnit();
        const float y = lo.y + size.y * GameRandomUnit();
        const float z = lo.z + size.z * GameRandomUnit();
        smoke->EmitParticle(MultiplyPoint(m, CVec3(x, y, z)), CVec3(0.0f, 0.0f, 0.02f), params, 0, 0.0f, -1.0f, 1.2f,
                            0.6f);
    }
}
