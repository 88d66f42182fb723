// The car's impact damage, the visible damage of its panels and doors, parts thrown off as objects, the random
// damage of traffic and road-block cars, and the fire step.
#include <algorithm>
#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/EntityClump.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/Glass.h"

namespace {

// ApplyImpactDamage and ProcessFire share this limit. Below it the first marks the engine as
// burning and the second runs the burn timer, and at exactly 250 the car still counts as not
// burning.
constexpr float kBurningHealth = 250.0f;
constexpr uint8_t kEngineBurning = 225;
constexpr int32_t kMaxDetachedParts = 150;
constexpr int32_t kCheatWreckOnRam = 60;
constexpr int32_t kWindscreenPart = 18;
constexpr uint32_t kModelFlagNoSwingingPanels = 1u << 28;
constexpr uint32_t kModelFlagBootOpensDown = 1u << 7;
constexpr uint32_t kPhysNoDamagedCollision = 1u << 29;

// rand() / 2^31: a float in [0, 1).
float Rand01() { return static_cast<float>(GameRandom()) / 2147483648.0f; }
// (rand() & 0xFFFF) / 65536 scaled to n.
int32_t RandBelow(int32_t n) { return static_cast<int32_t>(static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f * n); }

// Gives null both for an empty model slot and for a model that is not a vehicle, so callers need
// one pointer test before they read the structure.
CVehicleModelDef* CarModel(int32_t index)
{
    CModelDef* model = CModelDefStore::Get(index);
    return model && model->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<CVehicleModelDef*>(model) : nullptr;
}

bool IsVehicleEntity(const CWorldEntity* e) { return e && e->GetType() == ENTITY_TYPE_VEHICLE; }

// Walks every atomic below the frame, the frame's own first.
template <typename F>
void ForEachAtomicBelow(SgFrame* frame, const F& f)
{
    // Accepting null here lets the recursion and the callers pass a frame without checking it.
    // Siblings of the starting frame are not visited; only the chain of its children is followed,
    // level by level.
    if (!frame)
        return;
    ForEachAtomicOf(frame, f);
    for (SgFrame* child = frame->child; child; child = child->next)
        ForEachAtomicBelow(child, f);
}

// The lit panels' part ids (panels 0 to 4) and the plain panels' (5 to 7).
int32_t PanelPart(int32_t panel) { return CVehicleDamageState::PanelPartId(panel); }

} // namespace

// The answer is one bit per part in the model's swapMask, so part 18 tests bit 18. The range test
// has to come before the shift, because shifting a 32-bit value by a negative amount or by 32 and
// more is undefined. It also means a failed part lookup that gives a negative id simply yields
// false.
bool CCarEntity::IsPartDamageable(int32_t partId) const
{
    const CVehicleModelDef* model = CarModel(m_modelIndex);
    if (!model || !model->structure || partId < 0 || partId >= 32)
        return false;
    return (model->structure->swapMask & (1u << partId)) != 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Impact damage

void CCarEntity::ApplyImpactDamage(int32_t piece, CWorldEntity* other, const CVec3& point, const CVec3& normal,
                                   int32_t weaponType, float impulse)
{
    if (!(vehicleFlags & VehicleFlag::canBeDamaged))
        return;
    const uint8_t status = GetStatus();
    CPedEntity* playerPed = CPlayerRecord::GetPed(-1);
    CVehicleEntity* playerVehicle = CPlayerRecord::GetVehicle(-1, false);
    const bool playersCar = playerVehicle == this;
    const CPlacementMatrix& m = GetFullMatrix();
    // A zero impulse selects the collision stored in the m_damage fields, and piece, other, point
    // and normal are then ignored. A non-zero impulse uses the arguments instead. weaponType is
    // read in both cases.
    const bool fromRecord = impulse == 0.0f;

    float I, t, w;
    CVec3 N, P;
    CWorldEntity* o;
    int32_t pc;
    if (fromRecord) {
        I = m_damageImpulse;
        pc = m_damagePiece;
        o = m_damageEntity;
        N = m_damageNormal;
        P = m_damagePoint;
        // The threshold grows with mass: 25 for a mass of 1500, 50 for 3000. Heavier cars
        // therefore shrug off stronger recorded hits, while the explicit path below uses a flat 25
        // and a third of the weight.
        t = m_mass / 1500.0f * 25.0f;
        w = 1.0f;
        // This drain stands before the zero-impulse return on purpose: a car lying on its roof
        // loses health on each call even when nothing has struck it. A time step of 1 costs 4
        // points, and the result stops at zero.
        if (m.up.z < 0.0f && !playersCar) {
            if ((carFlags & kCarFlagNoUpsideDownImpactDamage) || status == VEHICLE_STATUS_REMOTE || HasPhys(PHYS_IN_WATER))
                return;
            if (status != VEHICLE_STATUS_WRECKED)
                health = std::max(0.0f, health - 4.0f * CFrameClock::timeStep);
        }
        if (I == 0.0f || (m_physicalFlags & PHYS_IMMUNE_TO_IMPACTS))
            return;
        // When the rider is knocked off, that uses up the hit and the machine itself takes no
        // damage from it.
        if (vehicleKind == 2 && CMotorbikeEntity::ApplyRiderKnockOff(this, N, I))
            return;
        const float d = CVec3::Dot(N, m.forward);
        // d is the normal measured along the car's length, so below -0.4 the hit came mainly
        // against the front. A car under physics control then changes manoeuvre for four seconds,
        // provided the impulse is over a tenth of its mass, for example over 150 at mass 1500.
        if (status == VEHICLE_STATUS_PHYSICS && d < -0.4f && creationSource != 2 && I / m_mass > 0.1f) {
            driveState.manoeuvre = 19;
            driveState.manoeuvreEndTime = CFrameClock::gameTimeMs + 4000;
        }
        // In a non-zero area a lengthwise hit between two vehicles counts for about a third. The
        // reduction is applied before the threshold test, so many light bumps there do no damage.
        if (currentArea != 0 && o && std::fabs(d) > 0.4f && IsVehicleEntity(o))
            I *= 0.333f;
        if (o && o->GetType() == ENTITY_TYPE_PED) {
            CPedEntity* ped = static_cast<CPedEntity*>(o);
            if (ped->HasPedFlag(PED_FLAG_ON_GROUND)) {
                const CVec3 pedForward = ped->GetFullMatrix().forward;
                // Takes out the part of the impulse that comes from the ped's own walking. With a
                // ped of mass 70 moving forward at 0.1 straight against the normal, the product is
                // -0.1 and the impulse drops by 7, but not below zero.
                const float product = CVec3::Dot(ped->moveSpeed, pedForward) * CVec3::Dot(N, pedForward);
                if (product < 0.0f)
                    I = std::max(0.0f, I + ped->m_mass * product);
            }
        }
    } else {
        bool ranged = false;
        if (!CanTakeDamageFrom(other, weaponType, &ranged))
            return;
        I = impulse;
        pc = piece;
        o = other;
        N = normal;
        P = point;
        // An explicit impulse has the same threshold for any mass, and w scales both its debris
        // and its health loss to about a third of those of a recorded collision.
        t = 25.0f;
        w = 0.333f;
    }
    // A normal that points mostly upwards on a building means the car came down on it, so wheels
    // and underside meeting the ground cost nothing, whichever path supplied the hit.
    if (o && o->GetType() == ENTITY_TYPE_BUILDING && N.z > 0.6f)
        return;

    if (status != VEHICLE_STATUS_PLAYER && (m_physicalFlags & PHYS_ONLY_PLAYER_HARMS) && fromRecord &&
        o != static_cast<CWorldEntity*>(playerPed) && o != static_cast<CWorldEntity*>(playerVehicle))
        return;
    ScaleDamageForPlayer(I);
    // A towing vehicle and its load touch all the time, so their recorded contacts must not wear
    // either of them down.
    if (fromRecord && o &&
        (o == static_cast<CWorldEntity*>(tower) || o == static_cast<CWorldEntity*>(towed)))
        return;

    if (I > t && status != VEHICLE_STATUS_WRECKED) {
        // Police.
        if ((vehicleFlags & VehicleFlag::countedAsPolice) && playerVehicle && o == playerVehicle &&
            status != VEHICLE_STATUS_ABANDONED) {
            // The player is blamed only if his car is the faster of the two and really moving. A
            // police car that drives into a slower or parked player car does not raise his wanted
            // level.
            const float theirs = playerVehicle->moveSpeed.Length();
            if (theirs > moveSpeed.Length() && theirs > 0.1f && playerPed && playerPed->IsPlayerType())
                static_cast<CPlayerPedEntity*>(playerPed)->RaiseWantedLevel(1);
        }
        if (status == VEHICLE_STATUS_PLAYER && I > 50.0f) {
            // The strength is held between 100 and 250, which also keeps it inside the uint8_t.
            // The first rumble argument falls as the strength rises: an impulse of 75 at mass 1500
            // gives 140 and 285, while the cap gives 250 and 160.
            const float s = std::min(I * 0.4f * 2000.0f / m_mass + 100.0f, 250.0f);
            if (CControlPad* pad = CControlPad::ForPlayer(0))
                pad->StartRumble(static_cast<int16_t>(40000.0f / s), static_cast<uint8_t>(s), 2000);
        }
        if (fromRecord && IsVehicleEntity(o)) {
            lastDamageWeapon = 49;
            Track(lastDamageEntity, o);
        }

        // The light states are copied before any component is damaged, so that the loop near the
        // end can tell which lights this hit broke.
        uint8_t lightsBefore[4];
        for (int32_t i = 0; i < 4; ++i)
            lightsBefore[i] = damageState.LightState(i);
        if (status == VEHICLE_STATUS_PLAYER)
            CPlayerRecord::Get(-1).lastVehicleHitTime = CFrameClock::gameTimeMs;
        const float speedSq = moveSpeed.LengthSquared();
        if (speedSq > 0.0004f)
            EmitImpactDebris(w * I, P, weaponType);

        // Gates the bodywork only. A car on its roof that moves slower than about 0.55 keeps its
        // panels as they are, yet still loses health further down.
        if (speedSq > 0.3f || m.up.z > 0.0f) {
            const float amount = I * 4.0f;
            const CCollisionShape* shape = GetCollisionShape();
            const float halfWidth = shape ? shape->box.max.x : 1.0f;
            // Sideways position of the hit as a fraction of the half width: 0 on the centre line,
            // 1 at the right edge, negative on the left. A point 0.8 to the right on a car with
            // half width 1.0 gives 0.8. The zero test avoids a division by zero.
            const float S = halfWidth != 0.0f ? CVec3::Dot(P - GetPosition(), m.right) / halfWidth : 0.0f;
            const float n = CVec3::Dot(N, m.right);
            const bool hard = I > 0.35f * m_mass;
            switch (pc) {
            case 3: {
                // Component 16 must be damaged first, because the panel state read just below
                // decides whether the hit reaches further in. Reading it earlier would delay that
                // spread until the next hit.
                damageState.ApplyComponentDamage(this, 16, amount);
                // A hit beyond 0.7 of the half width reaches the corner by itself. Between 0.5 and
                // 0.7 it also has to be hard and come from that side, so at mass 1500 the impulse
                // must exceed 525.
                const bool right = S > 0.7f || (n < -0.5f && S > 0.5f && hard);
                const bool left = S < -0.7f || (n > 0.5f && S < -0.5f && hard);
                const uint8_t bumper = damageState.PanelState(5);
                // Once the front panel is marked, a strong hit always spreads. A weaker one
                // spreads one time in four, and only for weapon types below 47. The random number
                // is drawn only if the earlier conditions leave the matter open.
                const bool bonnet =
                    bumper != 0 && (I > 0.3f * m_mass || (weaponType < 47 && (GameRandom() & 3) == 0));
                const bool windscreen = bumper >= 2 && I > 0.2f * m_mass;
                if (bonnet)
                    damageState.ApplyComponentDamage(this, 5, amount);
                if (left)
                    damageState.ApplyComponentDamage(this, 11, amount);
                if (right)
                    damageState.ApplyComponentDamage(this, 12, amount);
                if (windscreen)
                    damageState.ApplyComponentDamage(this, 15, amount);
                break;
            }
            case 4: {
                damageState.ApplyComponentDamage(this, 17, amount);
                bool rearRight = false, rearLeft = false;
                // The rear corners can be hurt from behind only on vehicles carrying this flag;
                // for others both stay false, however hard the hit.
                if (HasVehicleFlag(1ull << 8)) {
                    rearRight = S > 0.1f && hard;
                    rearLeft = S < -0.1f && hard;
                }
                // Read after component 17 has taken its damage. From state 2 of that panel on,
                // further rear hits no longer pass to component 6.
                const bool boot = damageState.PanelState(6) < 2;
                if (boot)
                    damageState.ApplyComponentDamage(this, 6, amount);
                if (rearLeft)
                    damageState.ApplyComponentDamage(this, 9, amount);
                if (rearRight)
                    damageState.ApplyComponentDamage(this, 10, amount);
                break;
            }
            case 1: damageState.ApplyComponentDamage(this, 5, amount); break;
            case 2: damageState.ApplyComponentDamage(this, 6, amount); break;
            // These four pieces map to components by a fixed offset, so piece 5 damages component
            // 7 and piece 8 damages component 10.
            case 5: case 6: case 7: case 8: damageState.ApplyComponentDamage(this, pc + 2, amount); break;
            case 9: damageState.ApplyComponentDamage(this, 11, amount); break;
            case 10: damageState.ApplyComponentDamage(this, 12, amount); break;
            case 19: damageState.ApplyComponentDamage(this, 15, amount); break;
            default: break;
            }
        }

        // Health.
        CWorldEntity* collider = m_damageEntity;
        // Only the impulse above the threshold costs health. With a recorded impulse of 125,
        // threshold 25 and a handling factor of 1, h is 100 * 0.6 = 60 before the model factors.
        float h = w * (I - t) * (handling ? handling->value29 : 1.0f) * 0.6f;
        // The model factors below multiply together. Model 428 struck by a player-driven model 432
        // takes 7 * 15 = 105 times the plain amount.
        if (m_modelIndex == 428 && collider && collider->GetStatus() == VEHICLE_STATUS_PLAYER)
            h *= 7.0f;
        if (m_modelIndex == 465 || m_modelIndex == 501 || m_modelIndex == 564)
            h *= 30.0f;
        if (collider && collider->m_modelIndex == 432)
            h *= 15.0f;
        if (h > 0.0f) {
            CVehicleEntity* colliderVehicle = IsVehicleEntity(collider) ? static_cast<CVehicleEntity*>(collider) : nullptr;
            if (colliderVehicle && colliderVehicle->driver && h > 5.0f && driver) {
                // The speed of the other vehicle relative to this one, along the normal, decides
                // who is named victim in the event; a result of exactly zero names the other one.
                const bool theyAreVictim =
                    CVec3::Dot(colliderVehicle->moveSpeed - moveSpeed, N) >= 0.0f;
                CVehicleEntity* victim = theyAreVictim ? colliderVehicle : this;
                CVehicleEntity* attacker = theyAreVictim ? this : colliderVehicle;
                if (victim->driver && victim->driver->mind)
                    victim->driver->mind->eventQueue.Post(CEventKind73(victim, attacker, 49), 0);
                ReactToDamageLookAt(victim->driver);
            }
            if (h > 5.0f) {
                if (driver && colliderVehicle && colliderVehicle->driver &&
                    (!playersCar || colliderVehicle->creationSource != 2)) {
                    const int32_t soundClass = soundEmitter.GetSoundClass();
                    driver->Speak(soundClass == 1 ? 66 : soundClass == 0 ? 67 : 68, 0, 0, 0, 0, 0, 0.66f);
                }
                if (playersCar)
                    if (CPedEntity* occupant = PickRandomOccupant())
                        occupant->Speak(collider && collider->GetType() == ENTITY_TYPE_PED ? 36 : 29, 0, 0, 0, 0,
                                        0, 1.0f);
                CPlayerSightings::Offer(17, this);
            }
            float loss;
            // The share of h that is really lost depends on who is involved. With h = 60 the
            // player's car loses 30, or 10 with flag bit 15. Another car loses 5 with that bit, 40
            // when the player's car hit it, and 15 otherwise. The bit is tested before the
            // player's involvement.
            if (playersCar)
                loss = (vehicleFlags & (1ull << 15)) ? h / 6.0f : h * 0.5f;
            else if (vehicleFlags & (1ull << 15))
                loss = h / 12.0f;
            else if (collider && collider == static_cast<CWorldEntity*>(playerVehicle))
                loss = h / 1.5f;
            else
                loss = h * 0.25f;
            const float before = health;
            health -= loss;
            if (CCheatCodes::flags[kCheatWreckOnRam] && collider &&
                collider == static_cast<CWorldEntity*>(playerVehicle)) {
                Wreck(collider, false);
            } else if (static_cast<int32_t>(before) > 0 && health <= 0.0f) {
                health = 1.0f;
                if (collider && collider->m_modelIndex == 432 && !playersCar)
                    Wreck(collider, false);
            }
        }

        // Stops at the first newly broken light, so a hit that breaks several plays the sound
        // once.
        for (int32_t i = 0; i < 4; ++i) {
            if (lightsBefore[i] == 0 && damageState.LightState(i) == 1) {
                soundEmitter.OnEvent(92, 0.0f);
                break;
            }
        }
    }

    // Engine and fire.
    if (health >= kBurningHealth) {
        if (m_modelIndex == 424) {
            if (health < 400.0f)
                damageState.SetEngineDamage(200);
            else if (health < 600.0f)
                damageState.SetEngineDamage(100);
        }
    } else if (damageState.EngineDamage() < kEngineBurning) {
        // Raising the value to the limit that was just tested makes this branch run once per
        // ignition. Later hits on a burning car therefore neither restart the timer nor change the
        // culprit.
        damageState.SetEngineDamage(kEngineBurning);
        burnTimer = 0.0f;
        Track(fireCulprit, m_damageEntity);
        if (CPedEntity* occupant = PickRandomOccupant())
            occupant->Speak(33, 1500);
    }
}

void CCarEntity::EmitImpactDebris(float amount, const CVec3& point, int32_t weaponType)
{
    const CCollisionShape* shape = GetCollisionShape();
    if (!shape)
        return;
    // The bounding sphere is moved to world space for the view test, so a car off screen spends no
    // particles.
    const CVec3 centre = MultiplyPoint(GetFullMatrix(), shape->sphere.centre);
    if (!CGameCamera::SphereInView(centre, shape->sphere.radius))
        return;
    const float speed = moveSpeed.Length();
    CVec3 direction = moveSpeed;
    if (speed > 0.0f)
        direction = direction * (1.0f / speed);
    if (weaponType != 0 && weaponType != 14) {
        // The count starts at 4 and grows by one per 10 of amount, so 100 gives 14 sparks. The
        // mask keeps it within 0 to 63.
        const int32_t count = (static_cast<int32_t>(amount / 10.0f) + 4) & 63;
        CFxSystem::EmitSparks(point, direction, count, 0, -10.0f * speed, moveSpeed, 0.3f, 1.0f);
    }
    CFxEffectInstance* debris = CFxSystem::PreCreated(CFxSystem::FX_CARDEBRIS);
    if (!debris)
        return;
    // The dust starts 70 percent of the way from the car's position to the hit point, which keeps
    // it within the body instead of in front of it.
    const CVec3 at = GetPosition() + (point - GetPosition()) * 0.7f;
    const int32_t scrapes =
        std::max(1, static_cast<int32_t>(4.0f * moveSpeed.Length() * CFrameClock::timeStep));
    const CFxParticleParams scrape(0.4f, 0.4f, 0.4f, 0.6f, 0.4f, 1.0f, 0.1f);
    for (int32_t i = 0; i < scrapes; ++i)
        debris->EmitParticle(at, CVec3(0.0f, 0.0f, 0.0f), scrape, 0, 0.0f, 1.2f, 0.6f, 0.0f);
    // Paint chips need a speed above 0.25. They take the first body colour, darkened by the local
    // light, and the mask keeps the index between 0 and 127. An amount of 250 gives 3 chips.
    if (moveSpeed.LengthSquared() > 0.0625f) {
        const uint8_t* rgb = CVehicleColourTable::ms_colours[colours[0] & 127];
        const float light = GetLightingLevel();
        const CFxParticleParams chip(rgb[0] / 255.0f * light, rgb[1] / 255.0f * light, rgb[2] / 255.0f * light, 1.0f,
                                     0.06f, 1.0f, 1.0f);
        const int32_t chips = static_cast<int32_t>(amount / 100.0f) + 1;
        for (int32_t i = 0; i < chips; ++i)
            debris->EmitParticle(point, moveSpeed, chip, 0, 0.0f, 0.0f, light, 0.0f);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Visible damage

void CCarEntity::UpdateDoorAppearance(CVehicleEntity* vehicle, int32_t door)
{
    // Accepts any vehicle and ignores those that are not cars. Passing 0 for quiet means a lost
    // door is also thrown off as an object.
    if (CCarEntity* car = dynamic_cast<CCarEntity*>(vehicle))
        car->ShowDoorDamage(door, 0);
}

void CCarEntity::UpdatePanelAppearance(CVehicleEntity* vehicle, int32_t panel, bool withLight)
{
    CCarEntity* car = dynamic_cast<CCarEntity*>(vehicle);
    if (!car)
        return;
    if (withLight)
        car->ShowLitPanelDamage(panel, 0);
    else
        car->ShowPanelDamage(panel, 0);
}

namespace {

// Puts the part into the first free of the three swinging-panel slots, unless it already swings there.
void SwingPanel(CCarEntity* car, int32_t partId, int32_t kind)
{
    CVehicleLoosePanel* slots = car->swingingPanels;
    // The whole array is searched for the part before a free slot is taken, since a free slot may
    // come ahead of the one that already holds it. If no slot is free, the request is dropped and
    // the panel does not swing.
    for (int32_t i = 0; i < CCarEntity::kSwingingPanelCount; ++i)
        if (slots[i].partId == partId)
            return;
    for (int32_t i = 0; i < CCarEntity::kSwingingPanelCount; ++i) {
        if (slots[i].partId == 0xFFFF) {
            // The random value lies between -0.2 and -0.5, so panels do not all hang or move
            // alike.
            slots[i].Init(partId, kind, -Rand01() * 0.3f - 0.2f);
            return;
        }
    }
}

} // namespace

// Brings the model in line with the stored panel state without changing that state. Bit 0 of quiet
// drops the flying object for state 3, but the part still disappears from the car.
void CCarEntity::ShowPanelDamage(int32_t panel, uint32_t quiet)
{
    const int32_t partId = PanelPart(panel);
    if (partId < 0 || !partFrames[partId] || !IsPartDamageable(partId))
        return;
    SgFrame* frame = partFrames[partId];
    switch (damageState.PanelState(panel)) {
    case 1:
        ShowPartState(frame, 2);
        break;
    case 2:
        // Models with this flag keep the look they already have in state 2; the panel just waits
        // for state 3.
        if (handling && (handling->modelFlags & kModelFlagNoSwingingPanels))
            break;
        SwingPanel(this, partId, 0);
        break;
    case 3:
        // The part is thrown before its frame is switched to state 0, because DetachPart copies
        // the atomic and the position from that frame.
        if (!(quiet & 1u))
            DetachPart(partId, 0);
        ShowPartState(frame, 0);
        break;
    default:
        break;
    }
}

void CCarEntity::ShowLitPanelDamage(int32_t panel, uint32_t quiet)
{
    const int32_t partId = PanelPart(panel);
    if (partId < 0 || !partFrames[partId] || !IsPartDamageable(partId))
        return;
    SgFrame* frame = partFrames[partId];
    switch (damageState.PanelState(panel)) {
    case 1:
        ShowPartState(frame, 2);
        if (panel == 4)
            soundEmitter.OnEvent(91, 0.0f);
        break;
    case 2:
        if (handling && (handling->modelFlags & kModelFlagNoSwingingPanels))
            break;
        // Parts 14, 15 and 18 take the damaged look in this state but do not swing.
        if (partId != 14 && partId != 15 && partId != kWindscreenPart)
            SwingPanel(this, partId, 1);
        ShowPartState(frame, 2);
        break;
    case 3:
        if (!(quiet & 1u))
            DetachPart(partId, 5);
        else if (partId == kWindscreenPart)
            CGlass::ShatterVehicleWindscreen(this);
        ShowPartState(frame, 0);
        break;
    default:
        break;
    }
}

void CCarEntity::ShowDoorDamage(int32_t door, uint32_t quiet)
{
    const int32_t partId = CVehicleDamageState::DoorPartId(door);
    if (partId < 0 || !partFrames[partId])
        return;
    SgFrame* frame = partFrames[partId];
    uint8_t state = damageState.DoorState(door);
    // If the doors cannot swing open, a door from index 2 up may not end up open or missing. It is
    // closed and its stored state set back to 2, and the return leaves its present look alone.
    if (door >= 2 && (state == 3 || state == 4) && !DoorsCanSwingOpen()) {
        doors[door].Open(0.0f);
        damageState.SetDoorState(door, 2);
        return;
    }
    const bool damageable = IsPartDamageable(partId);
    // A boot that opens downwards is not left in an open state: 3 becomes 4, and 1 becomes 2, or 4
    // if the part has no damaged look. The result is written back so the stored state matches what
    // is shown.
    if (door == 1 && handling && (handling->modelFlags & kModelFlagBootOpensDown)) {
        if (state == 3)
            state = 4;
        else if (state == 1)
            state = damageable ? 2 : 4;
        damageState.SetDoorState(door, state);
    }
    CVehicleDoor& d = doors[door];
    switch (state) {
    case 2:
        if (damageable)
            ShowPartState(frame, 2);
        // Works as a one-time latch: the angle is cleared here, so the shut sound plays only on
        // the call that closes the door. The sound follows the door index, 86 for door 2.
        if (d.previousAngle != 0.0f) {
            d.previousAngle = 0.0f;
            d.angularSpeed = 0.0f;
            d.angle = 0.0f;
            SetFrameRotation(frame, 0, true, 0.0f);
            soundEmitter.OnEvent(84 + door, 0.0f);
        }
        break;
    case 4:
        if (!(quiet & 1u)) {
            // The kind passed on depends on the door: 3 for door 0, 4 for door 1 and 2 for the
            // rest. DetachPart uses it to choose the model and balance point. It may return null,
            // hence the test before the sound.
            if (door == 0) {
                if (CObjectEntity* bonnet = DetachPart(partId, 3))
                    soundEmitter.PlayDetachedPartSound(93, bonnet);
            } else {
                DetachPart(partId, door == 1 ? 4 : 2);
            }
        }
        ShowPartState(frame, 0);
        break;
    case 1:
    case 3:
        // The bit is added to the existing flags, so the other settings of each atomic survive.
        ForEachAtomicBelow(frame, [](SgAtomic* a) { SetAtomicFlagsValue(a, GetAtomicFlags(a) | 0x400u); });
        if (door == 0)
            d.angularSpeed = 0.2f;
        break;
    default:
        break;
    }
}

// Builds a separate object from a clone of the part's first atomic and sends it off with the car's
// motion. The car's own part is untouched, so the caller must hide it. Returns null when the limit
// is reached, the id is out of range, or the part has no atomic. The finished object belongs to
// the world, and the returned pointer is only for short use.
CObjectEntity* CCarEntity::DetachPart(int32_t partId, int32_t kind)
{
    if (CObjectEntity::temporaryCount >= kMaxDetachedParts || partId < 0 || partId >= kPartCount)
        return nullptr;
    SgFrame* frame = partFrames[partId];
    SgAtomic* atomic = FirstAtomicOf(frame);
    if (!atomic)
        return nullptr;
    CObjectEntity* object = new CObjectEntity();
    if (!object)
        return nullptr;
    SgAtomic* copy = SgAtomicClone(atomic);
    SgFrame* copyFrame = copy ? SgFrameCreate() : nullptr;
    // Undoes the partial work. Either the clone or its frame may have failed, so the clone is
    // destroyed only if it exists. The object is not in the world yet and can be deleted directly.
    if (!copyFrame) {
        if (copy)
            SgAtomicDestroy(copy);
        delete object;
        return nullptr;
    }
    static const int32_t kModels[6] = {375, 379, 374, 377, 378, 376};
    // The windscreen part uses model 377 whatever kind was asked for, and a kind outside 0 to 5
    // falls back to the first entry.
    const int32_t model = partId == kWindscreenPart ? 377 : kModels[kind >= 0 && kind < 6 ? kind : 0];
    object->SetModelIndexOnly(model);

    const CPlacementMatrix& car = GetFullMatrix();
    const SgMatrix* world = SgFrameGetWorldMatrix(frame);
    const CVec3 partAt(world->pos.x, world->pos.y, world->pos.z);
    switch (kind) {
    // Shifts the balance point towards the car's centre line: a part sitting 0.8 to the right gets
    // -0.8, one on the left a positive value.
    case 0: object->m_centreOfMass = CVec3(-CVec3::Dot(partAt - GetPosition(), car.right), 0.0f, 0.0f); break;
    case 2: object->m_centreOfMass = CVec3(0.0f, -0.5f, 0.0f); break;
    case 3: object->m_centreOfMass = CVec3(0.0f, 0.4f, 0.0f); break;
    case 4: object->m_centreOfMass = CVec3(0.0f, -0.3f, 0.0f); break;
    default: break;
    }
    if (kind == 2)
        object->objectFlags |= 0x4000u;

    object->EnsureMatrix();
    CPlacementMatrix& om = object->GetFullMatrix();
    om.right = CVec3(world->right.x, world->right.y, world->right.z);
    // The axes are renamed on the way over: the scene matrix keeps forward in up and up in at.
    // Copying them name by name would tip the part by a quarter turn.
    om.forward = CVec3(world->up.x, world->up.y, world->up.z);
    om.up = CVec3(world->at.x, world->at.y, world->at.z);
    om.position = partAt;
    SgAtomicSetFrame(copy, copyFrame);
    object->m_renderObject = reinterpret_cast<SgObject*>(copy);
    if (CModelDef* def = object->GetModel())
        def->AddRef();
    // Drawn with the car's textures and its first two colours.
    object->SetColourModel(m_modelIndex);
    // The clone would otherwise lose the paint of its car, so the colours and the paint texture
    // are carried over one by one.
    object->colourIndices[0] = colours[0];
    object->colourIndices[1] = colours[1];
    object->SetRemapTexture(paintTexture, true);
    object->objectFlags |= 0x80000u | CObjectEntity::kDrawWithColourModel;
    object->m_mass = 10.0f;
    object->m_turnMass = 25.0f;
    object->m_airResistance = 0.97f;
    object->m_elasticity = 0.1f;
    object->m_field1 = 0.1066667f;
    object->ownerKind = 3;
    object->ownerKind = 3;

    ++CObjectEntity::temporaryCount;
    const int32_t count = CObjectEntity::temporaryCount;
    // The more parts lie about, the shorter the time given. The count already includes this one,
    // so the tenth gets 20 seconds, the eleventh 10, and the twenty-first 4.
    object->savedWord = CFrameClock::gameTimeMs + (count <= 10 ? 20000u : count <= 20 ? 10000u : 4000u);

    const bool upright = car.up.z > 0.0f;
    const bool lid = partId == kWindscreenPart || kind == 3 || kind == 4;
    object->moveSpeed.x = moveSpeed.x * 0.75f;
    object->moveSpeed.y = moveSpeed.y * 0.75f;
    // A rising car throws parts higher than itself. On a falling upright car the lids are turned
    // upwards, so -0.2 becomes 0.34, and the added 0.04 lifts them even at zero vertical speed.
    // Other parts keep a quarter of the fall, here -0.05.
    if (moveSpeed.z > 0.0f)
        object->moveSpeed.z = moveSpeed.z * 1.5f;
    else if (upright && lid)
        object->moveSpeed.z = moveSpeed.z * -1.5f + 0.04f;
    else
        object->moveSpeed.z = moveSpeed.z * 0.25f;
    object->turnSpeed = turnSpeed * 2.0f;

    // Points outwards from the car's position through the part, so each part leaves on its own
    // side.
    CVec3 push = partAt - GetPosition();
    push.MakeUnit();
    if (lid) {
        push += car.up;
        if (upright) {
            // Lids are raised by the car's horizontal speed, 0.5 units at speed 0.5, so that the
            // car can pass beneath them. This changes the position after the pose was copied, so
            // it has to come before the overlap test and the final write to the render object.
            const float flat = std::sqrt(moveSpeed.x * moveSpeed.x + moveSpeed.y * moveSpeed.y);
            om.position += car.up * flat;
        }
    }
    object->ApplyMoveImpulse(push);
    // Placed after the general values and the doubled car spin, because it replaces them for this
    // kind.
    if (kind == 1) {
        object->m_turnMass = 5.0f;
        object->turnSpeed.x = 0.5f;
        object->m_airResistance = 0.99f;
    }
    if (GetStatus() == VEHICLE_STATUS_WRECKED && m_renderObject) {
        const CCollisionShape* shape = GetCollisionShape();
        const CVec3 centre = MultiplyPoint(car, shape ? shape->sphere.centre : CVec3(0.0f, 0.0f, 0.0f));
        if (CGameCamera::SphereInView(centre, shape ? shape->sphere.radius : 1.0f)) {
            CVec3 toCamera = CGameCamera::GetPosition() - om.position;
            toCamera.MakeUnit();
            // Parts of a wreck in view get an extra kick towards the camera, with a little lift,
            // unless they are already heading well away from it. The kick is about five times the
            // normal push.
            if (CVec3::Dot(push, toCamera) > -0.5f) {
                toCamera.z += 0.3f;
                object->ApplyMoveImpulse(toCamera * 5.0f);
            }
        }
    }
    // A part that starts inside the car ignores it in collisions.
    CCollisionShape* partShape = object->GetCollisionShape();
    CCollisionShape* carShape = GetCollisionShape();
    if (partShape && carShape) {
        // The buffers are static, so their contents hold only for the one test below and must not
        // be kept or used by two calls at once.
        static CCollisionContact contacts[32];
        static CCollisionContact lineContacts[32];
        static float lineValues[32];
        // The line count is checked first because the line buffers have room for 32 entries.
        if (partShape->data && partShape->data->numLines <= 32 &&
            CCollisionTests::ShapeVsShape(object->GetFullMatrix(), *partShape, GetFullMatrix(), *carShape, contacts,
                                          lineContacts, lineValues, false) > 0)
            object->ignoredEntity = this;
    }
    // Copies just this one bit from the car and leaves the part's other physical flags as they
    // were.
    object->m_physicalFlags = (object->m_physicalFlags & ~kPhysNoDamagedCollision) |
                              (m_physicalFlags & kPhysNoDamagedCollision);
    // The placement is written out only after all moves are done, so the part is drawn in its
    // final position when it joins the world.
    object->WritePlacementToRenderObject();
    CWorldGrid::AddEntity(object);
    return object;
}

// Light damage tries one panel and no door. Heavy damage draws 0 to 5 doors and some panels. These
// are attempts: a part that is already damaged, missing or without a damaged look is skipped and
// not replaced by another.
void CCarEntity::DamageRandomly(bool heavy)
{
    int32_t doorCount = 0, panelCount = 1;
    if (heavy) {
        doorCount = RandBelow(6);
        const int32_t v = GameRandom() & 0xFFFF;
        const float f = static_cast<float>(v) / 65536.0f;
        // With no doors drawn, 1 to 3 panels are tried, so heavy damage tries at least one part.
        // Otherwise it is 0 to 3. For f = 0.5 both forms give 2.
        panelCount = doorCount == 0 ? static_cast<int32_t>(f * 3.0f) + 1 : static_cast<int32_t>(f * 4.0f);
    }
    int32_t doorsLeft[6] = {0, 1, 2, 3, 4, 5};
    int32_t doorsLeftCount = 6;
    for (int32_t i = 0; i < doorCount && doorsLeftCount > 0; ++i) {
        const int32_t pick = RandBelow(doorsLeftCount);
        const int32_t door = doorsLeft[pick];
        // Fills the gap with the last entry and shortens the list, so no door is picked twice.
        // Picking index 1 from the full list moves door 5 there and leaves five entries.
        doorsLeft[pick] = doorsLeft[--doorsLeftCount];
        const int32_t partId = CVehicleDamageState::DoorPartId(door);
        if (damageState.DoorState(door) == 0 && IsPartDamageable(partId) && partFrames[partId]) {
            // State and look are set directly instead of through ShowDoorDamage, so no sound plays
            // and no part flies off.
            damageState.SetDoorState(door, 2);
            ShowPartState(partFrames[partId], 2);
        }
    }
    int32_t panelsLeft[4] = {0, 1, 5, 6};
    int32_t panelsLeftCount = 4;
    for (int32_t i = 0; i < panelCount && panelsLeftCount > 0; ++i) {
        const int32_t pick = RandBelow(panelsLeftCount);
        const int32_t panel = panelsLeft[pick];
        panelsLeft[pick] = panelsLeft[--panelsLeftCount];
        const int32_t partId = PanelPart(panel);
        if (damageState.PanelState(panel) == 0 && IsPartDamageable(partId) && partFrames[partId]) {
            damageState.SetPanelState(panel, 1);
            ShowPartState(partFrames[partId], 2);
        }
    }
}

// With removeSome, each door and listed panel has a one in three chance of being gone. The rest,
// if intact and damageable, are shown damaged. Missing parts are only hidden, without DetachPart,
// so no loose objects use up the limit.
void CCarEntity::DamageForRoadBlock(bool removeSome)
{
    for (int32_t door = 0; door < 6; ++door) {
        const int32_t partId = CVehicleDamageState::DoorPartId(door);
        if (!partFrames[partId])
            continue;
        // Removal looks at neither the present state nor IsPartDamageable, since a hidden part
        // needs no damaged look. If the draw fails, the part still goes on to the damage test.
        if (removeSome && RandBelow(3) == 0) {
            damageState.SetDoorState(door, 4);
            ShowPartState(partFrames[partId], 0);
        } else if (damageState.DoorState(door) == 0 && IsPartDamageable(partId)) {
            damageState.SetDoorState(door, 2);
            ShowPartState(partFrames[partId], 2);
        }
    }
    for (int32_t panel : {0, 1, 4, 5, 6}) {
        const int32_t partId = PanelPart(panel);
        if (partId < 0 || !partFrames[partId])
            continue;
        if (removeSome && RandBelow(3) == 0) {
            damageState.SetPanelState(panel, 3);
            ShowPartState(partFrames[partId], 0);
        } else if (damageState.PanelState(panel) == 0 && IsPartDamageable(partId)) {
            damageState.SetPanelState(panel, 1);
            ShowPartState(partFrames[partId], 2);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Fire

namespace {

// In ProcessFire these models burn at full rate even in the air, give smaller smoke, and are left
// out of the random explosions.
bool IsBigFlyer(int32_t model)
{
    return model == 441 || model == 464 || model == 465 || model == 501 || model == 564;
}

} // namespace

// Advances the fire by one time step. Health, wreck status and the underwater flag decide between
// putting it out and burning on. explodeNow matters only for vehicle kinds 3 and 4 while they
// burn.
void CCarEntity::ProcessFire(bool explodeNow)
{
    const uint8_t status = GetStatus();
    auto startFire = [this](const char* name) {
        if (m_renderObject) {
            const CVehicleModelDef* model = CarModel(m_modelIndex);
            // The effect sits at the model's dummy 7, or at the car's origin if the model has no
            // structure. Passing the frame's matrix by pointer ties that local offset to the car.
            const CVec3 engine = model && model->structure ? model->structure->dummies[7] : CVec3(0.0f, 0.0f, 0.0f);
            SgMatrix at{};
            at.right.x = at.up.y = at.at.z = 1.0f;
            at.pos = {engine.x, engine.y, engine.z};
            SgFrame* frame = reinterpret_cast<SgFrame*>(m_renderObject->parent);
            fireFx = gFxCore.CreateEffectWithMatrix(name, &at, frame ? &frame->ltm : nullptr, false);
        }
        // Without an effect the next frame starts again; the event goes out once, with the effect.
        if (!fireFx)
            return;
        fireFx->StartPlaying();
        CGlobalEventQueue::Instance()->Post(CEventVehicleBurning(this), 0);
    };

    // Clearing the timer gives a later fire its full time again. The pointer must be cleared with
    // the effect, since both the burn code and startFire read it to see whether a fire is showing.
    if (health >= kBurningHealth || status == VEHICLE_STATUS_WRECKED || (vehicleFlags & kFlagUnderWater)) {
        burnTimer = 0.0f;
        if (fireFx) {
            gFxCore.DestroyEffect(fireFx);
            fireFx = nullptr;
        }
    } else {
        // Time steps are fiftieths of a second, so a step of 1 is 20 ms. The integer cast drops
        // fractions: 1.23 gives 24 ms, not 24.6.
        const float stepMs = static_cast<float>(static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f));
        bool wrecked = false;
        if (vehicleKind != 3 && vehicleKind != 4) {
            burnTimer += stepMs;
            // At 20 ms a step this takes 251 steps, just over five seconds, as the timer must go
            // past 5000.
            if (burnTimer > 5000.0f) {
                Wreck(fireCulprit, false);
                wrecked = true;
            } else if (!fireFx) {
                startFire("fire_car");
            }
        } else {
            // Decided on the first burning step and then kept while non-zero, so a craft that
            // catches fire in the air keeps its slow timer after landing. Airborne means out of
            // water, moving, and no wheel compressed.
            if (fireKind == 0) {
                bool airborne = !HasPhys(PHYS_IN_WATER) && moveSpeed.LengthSquared() > 0.0f;
                for (int32_t i = 0; i < 4 && airborne; ++i)
                    airborne = wheelCompression[i] >= 1.0f;
                fireKind = ((m_physicalFlags & PHYS_FROZEN) || airborne) ? 2 : 1;
            }
            if (explodeNow) {
                Wreck(fireCulprit, false);
                wrecked = true;
            } else {
                const bool big = IsBigFlyer(m_modelIndex);
                // Kind 2 counts at a fifth of the speed, 4 ms for a 20 ms step, which stretches
                // the five seconds to about 25. The listed models ignore this and count in full.
                burnTimer += big || fireKind == 1 ? stepMs : stepMs / 5.0f;
                if (burnTimer > 5000.0f) {
                    Wreck(fireCulprit, false);
                    wrecked = true;
                } else {
                    // Smoke is emitted on every second frame only, which halves the particle load.
                    if ((CFrameClock::frameCounter & 1u) == 0) {
                        CVec3 at = GetPosition();
                        CVec3 velocity;
                        CFxParticleParams smoke(0.0f, 0.0f, 0.0f, 0.4f, 1.0f, 1.0f, 0.3f);
                        if (big) {
                            at.x += 1.4f * Rand01() - 0.7f;
                            at.y += 1.4f * Rand01() - 0.7f;
                            velocity = CVec3(Rand01() - 0.5f, Rand01() - 0.5f, 0.4f * Rand01());
                            smoke.alpha = 0.15f;
                            smoke.sizeFactor = 0.3f;
                            smoke.lifeFactor = 0.3f;
                            // Overrides the three values just set, so it must follow them: the
                            // remote craft gets denser but much smaller and shorter-lived smoke.
                            if (status == VEHICLE_STATUS_REMOTE) {
                                smoke.alpha = 0.5f;
                                smoke.sizeFactor = 0.1f;
                                smoke.lifeFactor = 0.1f;
                            }
                        } else {
                            at.x += 4.0f * Rand01() - 2.0f;
                            at.y += 4.0f * Rand01() - 2.0f;
                            velocity = CVec3(3.0f * Rand01() - 1.5f, 3.0f * Rand01() - 1.5f, Rand01());
                        }
                        if (CFxEffectInstance* emitter = CFxSystem::PreCreated(CFxSystem::FX_SMOKE_HUGE))
                            emitter->EmitParticle(at, velocity, smoke, 0, 0.0f, 0.0f, 0.0f, 0.0f);
                    }
                    // A player or remote craft shows the large fire in the second half of its
                    // timer. Others have a small explosion chance on each call instead, 3 in 250
                    // or about 1.2 percent.
                    if (status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_REMOTE) {
                        if (burnTimer > 2500.0f && !fireFx)
                            startFire("fire_large");
                    } else if (!big && RandBelow(250) <= 2) {
                        CExplosionManager::StartExplosion(this, fireCulprit, 2, GetPosition());
                    }
                }
            }
        }
        // Skipped after a wreck, so the effect is not touched once Wreck has run. The factor 50
        // turns speed per time step into speed per second.
        if (!wrecked && fireFx)
            fireFx->SetVelocity(moveSpeed * 50.0f);
    }

    // Needs more engine damage than the 225 set by ApplyImpactDamage. Each call takes 2 points
    // until health is no longer above 250. From 251 it lands on 249, and the burning starts on the
    // next call, since the test above has already run.
    if (damageState.EngineDamage() >= 226 && health > kBurningHealth)
        health -= 2.0f;
    UpdateBlowUpTimer();
}
