// The damage rules every vehicle class shares: which hits count, weapon damage, tyre punctures, the weak point, the
// player's protection, the delayed blow-up, car bombs, engine smoke and the occupants' events.
#include <cmath>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/PedIk.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"

namespace {

// Engine smoke shows from 250 up to, but not including, 650 health. The repaired values lie just
// on the good side of the burning ones: health 300 against 250, engine damage 215 against 225.
constexpr float kSmokeHealth = 650.0f;
constexpr float kRepairedHealth = 300.0f;
constexpr float kBurningHealth = 250.0f;
constexpr float kWeakPointCap = 1100.0f;
constexpr float kWeakPointRange = 0.25f;
constexpr uint8_t kBurningEngineDamage = 225;
constexpr uint8_t kRepairedEngineDamage = 215;

constexpr uint32_t kPlayerOnlyDamage = 1u << 22;   // second entity flag word
constexpr uint64_t kNoPuncture = 1ull << 31;       // vehicle flag word
// The low three bits of bombState hold the bomb's state; the other bits must survive a change of
// it.
constexpr uint8_t kBombMask = 7;

constexpr int32_t kWeaponBlowUp = 51;
constexpr int32_t kStatVehicleDamage = 125;
constexpr int32_t kPoliceBikeModel = 523;
constexpr int32_t kPedTypePolice = 6;
constexpr int32_t kEngineDummy = 7;
constexpr int32_t kWeakPointDummy = 8;

bool IsPedEntity(const CWorldEntity* e) { return e && e->GetType() == ENTITY_TYPE_PED; }

// The tyre-puncture chance of a weapon, of 128.
int32_t PunctureChance(int32_t weaponType)
{
    // The caller compares this with a random number from 0 to 127, so 64 punctures half the time
    // and 5 about one time in 26.
    switch (weaponType) {
    case 22: case 23: case 25: case 28: case 29: case 32: case 52: return 5;
    case 24: return 64;
    case 30: case 31: return 10;
    default: return 0;
    }
}

CVehicleModelDef* VehicleModel(const CWorldEntity* v)
{
    // The type test guards the cast: a model of another type gives null.
    CModelDef* model = CModelDefStore::Get(v->m_modelIndex);
    return model && model->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<CVehicleModelDef*>(model) : nullptr;
}

// A dummy point of the vehicle's model; zero without a model structure.
CVec3 ModelDummy(const CWorldEntity* v, int32_t index)
{
    const CVehicleModelDef* model = VehicleModel(v);
    return model && model->structure ? model->structure->dummies[index] : CVec3(0.0f, 0.0f, 0.0f);
}

// The look-at a harmed vehicle's occupant gives.
void LookAt(CPedEntity* ped, CWorldEntity* target)
{
    if (!ped || !target)
        return;
    // Gives 2000 to 4999 ms.
    const int32_t timeMs = 2000 + (GameRandom() & 0xFFFF) * 3000 / 65536;
    CPedIkRequests::RequestLookAt("ReactToVhclDam", ped, target, timeMs, 5, nullptr, 0, 500, 3, 0.25f, false);
}

bool CoinFlip() { return (GameRandom() & 1) != 0; }

} // namespace

// Runs the refusals in order, from the vehicle's own flags to the weapon test. The early ones
// return before *isRangedHit is written, so a caller must initialise it or read it only after a
// true result.
bool CVehicleEntity::CanTakeDamageFrom(CWorldEntity* attacker, int32_t weaponType, bool* isRangedHit)
{
    if (!(vehicleFlags & VehicleFlag::canBeDamaged))
        return false;
    CPedEntity* playerPed = CPlayerRecord::GetPed(-1);
    // With this flag set, only the player's ped or the player's current vehicle can do harm, and a
    // hit without an attacker is refused. A vehicle with player status skips the test.
    if (GetStatus() != VEHICLE_STATUS_PLAYER && (m_physicalFlags & kPlayerOnlyDamage)) {
        const CWorldEntity* playerVehicle = CPlayerRecord::GetVehicle(-1, false);
        if (!attacker || (attacker != playerPed && attacker != playerVehicle))
            return false;
    }
    // The player cannot damage the vehicle he is attached to.
    if (playerPed && attacker == playerPed && playerPed->attachedTo == this)
        return false;
    int32_t ranged = 0;
    if (isRangedHit)
        *isRangedHit = false;
    if (!CanBeDamagedBy(weaponType, &ranged))
        return false;
    if (isRangedHit)
        *isRangedHit = ranged != 0;
    // Once the player's vehicle is below 250 health, ranged hits no longer count, while other
    // damage still does.
    if (GetStatus() == VEHICLE_STATUS_PLAYER && health < kBurningHealth && ranged)
        return false;
    return true;
}

void CVehicleEntity::ScaleDamageForPlayer(float& amount) const
{
    if (GetStatus() != VEHICLE_STATUS_PLAYER)
        return;
    // This factor combines with the one below: 100 damage becomes 25, then 23.75 below full
    // completion or 10.5 at 100 percent.
    if (std::strcmp(CScriptEngine::GetRunningScriptName(), "strap3") == 0)
        amount *= 0.25f;
    amount *= CStatTracker::GetCompletionPercent() < 100.0f ? 0.95f : 0.42f;
}

void CVehicleEntity::TakeWeaponDamage(CWorldEntity* attacker, int32_t weaponType, float amount, const CVec3& hitPoint)
{
    bool ranged = false;
    if (!CanTakeDamageFrom(attacker, weaponType, &ranged))
        return;
    // Scaling comes before every test on the amount, so the tests below see what the vehicle would
    // really lose.
    ScaleDamageForPlayer(amount);

    CPedEntity* playerPed = CPlayerRecord::GetPed(-1);
    const CWorldEntity* playerVehicle = CPlayerRecord::GetVehicle(-1, false);
    const bool byPlayer = attacker && (attacker == playerPed || attacker == playerVehicle);
    if (amount > 10.0f && byPlayer && GetStatus() != VEHICLE_STATUS_WRECKED) {
        CPlayerRecord& record = CPlayerRecord::Get(-1);
        record.mayhemCount += 2;
        record.chaosLevel += 1.0f;
        CStatTracker::AddValue(kStatVehicleDamage, static_cast<float>(GameRandom() % 20 + 5));
    }

    // Random tyre puncture by gunfire.
    if (IsPedEntity(attacker) && (physicsClass == 0 || IsTwoWheeler())) {
        const CPedEntity* shooter = static_cast<const CPedEntity*>(attacker);
        // Players get no random punctures; the chance is for other peds' shots.
        int32_t chance = shooter->IsPlayerType() ? 0 : PunctureChance(weaponType);
        const CVehicleEntity* ridden = shooter->IsInVehicle() ? shooter->vehicle : nullptr;
        // A shooter riding in a vehicle of kind 9 drops to 1 in 128, whatever the weapon, but a
        // weapon with no chance stays at none.
        if (chance != 0 && ridden && ridden->vehicleKind == 9)
            chance = 1;
        if (m_modelIndex == kPoliceBikeModel && driver && driver->pedType == kPedTypePolice)
            chance = 0;
        if (vehicleFlags & kNoPuncture)
            chance = 0;
        if (chance > 0 && (GameRandom() & 127) < chance) {
            const CPlacementMatrix& m = GetFullMatrix();
            const CVec3 d = hitPoint - GetPosition();
            // The signs of the dot products with the vehicle's axes pick the wheel nearest to the
            // hit: 13 is front, 15 rear, and cars add 1 for the right side. A hit behind and to
            // the right gives 16.
            const bool ahead = CVec3::Dot(d, m.forward) > 0.0f;
            if (IsTwoWheeler())
                PunctureTyre(ahead ? 13 : 15, false);
            else if (HandlingCategory() == 1)
                PunctureTyre((ahead ? 13 : 15) + (CVec3::Dot(d, m.right) > 0.0f ? 1 : 0), true);
        }
    }

    // The model's weak point: a player's ranged hit there takes all the health.
    if ((vehicleFlags & VehicleFlag::hasWeakPoint) && IsPedEntity(attacker) &&
        static_cast<const CPedEntity*>(attacker)->IsPlayerType() && ranged) {
        const CVec3 weak = ModelDummy(this, kWeakPointDummy);
        // A dummy at the model's origin counts as no weak point.
        if (weak.x != 0.0f || weak.y != 0.0f || weak.z != 0.0f) {
            const CVec3 world = MultiplyPoint(GetFullMatrix(), weak);
            // The hit must land within 0.25 units. A 40-point hit at 1000 health is raised to
            // 1000; the raise stops at 1100, and a hit that is already stronger keeps its amount.
            if ((hitPoint - world).Length() < kWeakPointRange)
                amount = std::fmax(amount, std::fmin(health, kWeakPointCap));
        }
    }

    if (Flies() && !(vehicleFlags & VehicleFlag::isRemoteControlModel) && weaponType != 16 && weaponType != 19 &&
        weaponType != 20 && weaponType != kWeaponBlowUp)
        amount *= 0.4f;

    // A vehicle already at zero health skips this block, so it is not wrecked or reported again
    // and a running blow-up timer is not restarted.
    if (health > 0.0f) {
        lastDamageWeapon = static_cast<uint8_t>(weaponType);
        Track(lastDamageEntity, attacker);
        // Damage equal to the remaining health takes the other branch, so a vehicle that survives
        // a hit keeps health above zero.
        if (amount < health) {
            const float before = health;
            health -= amount;
            const uint8_t status = GetStatus();
            if ((status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_TRAFFIC ||
                 status == VEHICLE_STATUS_PHYSICS) &&
                IsPedEntity(attacker)) {
                // One event serves the driver and every passenger with a mind; only an attack by a
                // ped raises it.
                const CEventKind41 event(this, attacker, weaponType);
                if (driver && driver->mind)
                    driver->mind->eventQueue.Post(event, 0);
                for (CPedEntity* p : passengers)
                    if (p && p->mind)
                        p->mind->eventQueue.Post(event, 0);
            }
            CCarEntity* car = physicsClass == 0 ? dynamic_cast<CCarEntity*>(this) : nullptr;
            // Only the hit that crosses 250 marks the engine and names the culprit. Going from 260
            // to 240 does; a later hit from 240 to 220 leaves the culprit as it was.
            if (car && before >= kBurningHealth && health < kBurningHealth) {
                car->damageState.SetEngineDamage(kBurningEngineDamage);
                Track(car->fireCulprit, attacker);
            }
        } else {
            health = 0.0f;
            if (playerPed && attacker == playerPed) {
                const int32_t kind = vehicleKind == 4 ? 16 : vehicleKind == 3 ? 12 : 20;
                CCrimeReporter::Report(kind, this, attacker);
            }
            if (weaponType == kWeaponBlowUp) {
                // A blast does not wreck the vehicle at once but after 1000 to 3047 ms, so
                // vehicles caught in one explosion go up at different times. UpdateBlowUpTimer
                // does the wrecking and blames the culprit stored here.
                blowUpTimer = static_cast<uint16_t>(1000 + (GameRandom() & 2047));
                Track(blowUpCulprit, attacker);
            } else {
                Wreck(attacker, false);
            }
        }
    }

    // This stands outside the health test, so an accepted hit by the player counts even when the
    // vehicle has no health left.
    if ((vehicleFlags & VehicleFlag::countedAsPolice) && playerPed && attacker == playerPed &&
        playerPed->IsPlayerType())
        static_cast<CPlayerPedEntity*>(playerPed)->RaiseWantedLevel(1);
}

// Zero means no blow-up is due. The early return and the test after the countdown together make
// Wreck run once, on the step that reaches zero.
void CVehicleEntity::UpdateBlowUpTimer()
{
    if (blowUpTimer == 0)
        return;
    // One unit of timeStep is 16.67 ms: a timer of 1000 at timeStep 1 becomes 983, the fraction
    // being dropped.
    const float left = static_cast<float>(blowUpTimer) - CFrameClock::timeStep * 16.666666f;
    blowUpTimer = left > 0.0f ? static_cast<uint16_t>(left) : 0;
    if (blowUpTimer == 0)
        Wreck(blowUpCulprit, false);
}

void CVehicleEntity::NotifyOccupantsWrecked()
{
    auto notify = [this](CPedEntity* ped) {
        if (!ped)
            return;
        // Kills are not registered for the frenzy in a two-player game, but the occupants still
        // get their event.
        if (!CTwoPlayerGame::IsActive())
            CKillFrenzy::RegisterPedKill(ped, kWeaponBlowUp, false, 0);
        if (ped->mind)
            ped->mind->eventQueue.Post(CEventVehicleWrecked(this), 0);
    };
    notify(driver);
    for (CPedEntity* p : passengers)
        notify(p);
}

// Deals with peds whose car-entry task targets this vehicle, which NotifyOccupantsWrecked does not
// reach unless they already hold a seat.
void CVehicleEntity::HurtPedsEnteringOnBlowUp()
{
    CEntityPool* pool = CEntityPools::ms_pedPool;
    if (!pool)
        return;
    for (int32_t i = pool->m_count - 1; i >= 0; --i) {
        if (!pool->IsInUse(i))
            continue;
        CPedEntity* ped = static_cast<CPedEntity*>(pool->Slot(i));
        if (!ped->IsLiving() || !ped->mind)
            continue;
        if (ped->HasPedFlag(PED_FLAG_UNTARGETABLE_A) || ped->HasPedFlag(PED_FLAG_UNTARGETABLE_B))
            continue;
        if (ped->mind->CarEntryTaskVehicle() != this)
            continue;
        CPedDamageInfo hit(this, kWeaponBlowUp, 3, 0, 1000.0f);
        CEventHurt event(this, CFrameClock::gameTimeMs, kWeaponBlowUp, 3, 0);
        // ApplyToPed fills in the event's result, so it has to run before the event is posted. A
        // ped the event does not concern takes no damage, and its event goes out already marked as
        // handled.
        if (event.ConcernsPed(ped))
            hit.ApplyToPed(ped, event.result, true);
        else
            event.result.handled = 1;
        ped->mind->eventQueue.Post(event, 0);
    }
}

void CVehicleEntity::ExtinguishAndRepair()
{
    if (GetStatus() == VEHICLE_STATUS_WRECKED)
        return;
    // Only lifts health that is too low; a vehicle above 300 keeps what it has.
    if (health < kRepairedHealth)
        health = kRepairedHealth;
    if (fire) {
        fire->fireFlags = static_cast<uint8_t>(fire->fireFlags & ~2u);
        fire->PutOut();
        fire = nullptr;
    }
    CCarEntity* car = physicsClass == 0 ? dynamic_cast<CCarEntity*>(this) : nullptr;
    // Health alone is not enough: the engine damage must also drop below the burning value and the
    // burn timer restart from zero.
    if (car && car->damageState.EngineDamage() >= kBurningEngineDamage) {
        car->damageState.SetEngineDamage(kRepairedEngineDamage);
        car->burnTimer = 0.0f;
    }
}

void CVehicleEntity::ArmBomb()
{
    const uint8_t state = bombState & kBombMask;
    // State 1 becomes 4, a timed bomb that goes off after 7 seconds with the player as culprit.
    // State 2 becomes 5, which waits for UpdateIgnitionBomb. Any other state returns without a
    // message.
    if (state == 1) {
        bombState = static_cast<uint8_t>((bombState & ~kBombMask) | 4);
        blowUpTimer = 7000;
        Track(blowUpCulprit, static_cast<CWorldEntity*>(CPlayerRecord::GetPed(-1)));
    } else if (state == 2) {
        bombState = static_cast<uint8_t>((bombState & ~kBombMask) | 5);
    } else {
        return;
    }
    CGarageManager::ShowMessage("GA_12", -1, 3000, -1);
}

void CVehicleEntity::UpdateIgnitionBomb()
{
    if (!driver) {
        vehicleFlags &= ~VehicleFlag::hadDriver;
        return;
    }
    // Acts only on the change from empty seat to driver, which hadDriver remembers between calls.
    // If someone was already at the wheel when the bomb was armed, nothing happens until the seat
    // has been empty for a call and is taken again.
    if (!(vehicleFlags & VehicleFlag::hadDriver) && (bombState & kBombMask) == 5) {
        blowUpTimer = 1000;
        Track(blowUpCulprit, static_cast<CWorldEntity*>(bombOwner));
    }
    vehicleFlags |= VehicleFlag::hadDriver;
}

void CVehicleEntity::UpdateEngineSmoke()
{
    if (vehicleKind == 4)
        return;
    // Outside the smoke range or in water the effect is released and the pointer cleared, so that
    // a later call can create a new one.
    if (health >= kSmokeHealth || health < kBurningHealth || HasPhys(PHYS_IN_WATER)) {
        if (engineSmokeFx) {
            engineSmokeFx->MarkForDestruction();
            engineSmokeFx = nullptr;
        }
        return;
    }
    if (!engineSmokeFx && m_renderObject) {
        const bool electric = handling && handling->transmission.engineType == 'E';
        SgFrame* frame = reinterpret_cast<SgFrame*>(m_renderObject->parent);
        SgMatrix at{};
        const CVec3 engine = ModelDummy(this, kEngineDummy);
        // The matrix starts as zeros, so setting the diagonal makes it an identity rotation; the
        // position then moves the effect to the engine dummy.
        at.right.x = at.up.y = at.at.z = 1.0f;
        at.pos = {engine.x, engine.y, engine.z};
        const char* name = electric ? "overheat_car_electric" : "overheat_car";
        engineSmokeFx = gFxCore.CreateEffectWithMatrix(name, &at, frame ? &frame->ltm : nullptr, false);
        // If creation fails the pointer stays null and the next call tries again.
        if (engineSmokeFx)
            engineSmokeFx->StartPlaying();
    }
    if (engineSmokeFx) {
        // The effect is held at a point that follows health instead of running freely: 650 gives
        // 0, 450 gives 0.5 and 250 gives 1.
        engineSmokeFx->FreezeAtTime(1, 1.0f - (health - kBurningHealth) / 400.0f);
        engineSmokeFx->SetVelocity(moveSpeed * 50.0f);
    }
}

// The driver and the first passenger each look at the other half of the time and at the culprit
// otherwise. Someone alone always gets the culprit, and without a culprit LookAt does nothing.
void CVehicleEntity::ReactToDamageLookAt(CWorldEntity* culprit)
{
    CPedEntity* first = passengers[0];
    if (driver)
        LookAt(driver, first && CoinFlip() ? static_cast<CWorldEntity*>(first) : culprit);
    if (first)
        LookAt(first, driver && CoinFlip() ? static_cast<CWorldEntity*>(driver) : culprit);
}
