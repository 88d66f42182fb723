/*
 * Applies one hit to a ped and records the outcome in the result. ApplyToPed scales the amount,
 * lets armour absorb what it can, passes the rest to TakeHealth and then updates the player
 * record, squad and last-damage fields from the losses. TakeHealth asks IsInstantKill whether the
 * amount matters at all. The amount is changed in place along the way, so an info object is used
 * up by one application.
 */
#include "Code/ai/PedDamageInfo.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedStats.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/tasks/FightTasks.h"
#include "Code/vehicles/VehicleEntity.h"

#include <cstring>

namespace {

constexpr float kFriendlyCap = 12.5f;
// A marker amount, compared exactly with the value as passed in.
constexpr float kScriptedAmount = 5555.55f;
constexpr int32_t kFirstNonWeapon = 47;
constexpr int32_t kFall = 53;
constexpr int32_t kBikeFall = 54;
constexpr int32_t kHead = 9;


bool IsCurrentPlayer(const CPedEntity* ped) { return ped && ped == CPlayerRecord::GetPed(-1); }

} // namespace

void CPedDamageInfo::ApplyToPed(CPedEntity* ped, CPedDamageResult& result, bool speak)
{
    if (result.handled)
        return;
    result.healthLost = 0.0f;
    result.armourLost = 0.0f;
    result.killed = 0;
    result.instantKill = 0;
    result.handled = 1;
    result.damageApplied = 1;

    // The result is already marked as handled here, so such a hit comes back with zero losses and
    // is not applied later.
    if (playerInvulnerable && ped->IsPlayerType())
        return;

    ScaleAmount(ped);

    // Falls go straight to health. Otherwise armour pays first: 30 against 20 armour takes all 20
    // and leaves 10 for health.
    if (ped->armour != 0.0f && weaponType != kFall && weaponType != kBikeFall) {
        if (IsCurrentPlayer(ped))
            CPlayerRecord::Get(-1).lastArmourLossTime = static_cast<int32_t>(CFrameClock::gameTimeMs);
        if (amount <= ped->armour) {
            result.armourLost = amount;
            ped->armour -= amount;
            amount = 0.0f;
        } else {
            amount -= ped->armour;
            result.armourLost = ped->armour;
            ped->armour = 0.0f;
        }
    }

    // Called even when armour took everything, because an instant kill does not need any amount
    // left.
    TakeHealth(ped, result, speak);

    const float lost = result.healthLost + result.armourLost;
    // Hits of 3 or less in total, and those a ped deals itself, do not count. The player's vehicle
    // counts as the player.
    if (source && source != ped && lost > 3.0f &&
        (source == CPlayerRecord::GetPed(-1) ||
         source == static_cast<CWorldEntity*>(CPlayerRecord::GetVehicle(-1, false))))
        ++CPlayerRecord::Get(-1).hitsDealt;

    // Only a player's own ped keeps a temper and leads a squad to forward to; other peds may carry a player type.
    auto* player = dynamic_cast<CPlayerPedEntity*>(ped);
    if (player && IsCurrentPlayer(ped))
        player->RaiseTemperByte(false);

    if (player && ped->IsPlayerType() && ped->playerData && AsPed(source)) {
        CEventHurt hurt(source, 0, weaponType, bodyPart, 0, 0x8);
        player->ForwardEventToSquad(hurt);
    }

    // A hit that cost neither armour nor health leaves the ped's last-damage fields untouched.
    if (lost > 0.0f) {
        if (!ped->IsPlayerType() && IsBladeWeapon(weaponType))
            ped->bleedCountdown = 200;
        // The loss includes armour, so this time also moves when only armour was hit.
        if (IsCurrentPlayer(ped))
            CPlayerRecord::Get(-1).lastHealthLossTime = static_cast<int32_t>(CFrameClock::gameTimeMs);
        ped->lastDamageWeaponType = static_cast<uint8_t>(weaponType);
        if (source) {
            ped->SetDamageEntity(source);
            ped->lastDamageTime = static_cast<int32_t>(CFrameClock::gameTimeMs);
        }
    }
}

void CPedDamageInfo::ScaleAmount(CPedEntity* ped)
{
    // Kept because the marker test below has to see the amount before scaling.
    const float passedIn = amount;
    if (ped->IsPlayerType())
        amount *= 0.33f;
    else if (ped->pedStats)
        amount *= ped->pedStats->value4;

    const CPedEntity* attacker = AsPed(source);
    bool reduce = false;
    if (attacker && attacker->IsPlayerType() && ArePedsInSameSquad(ped, attacker) && weaponType != 37 &&
        weaponType != 51 && passedIn != kScriptedAmount)
        reduce = true;
    // Unlike the squad cases, this one has no weapon exceptions.
    if (attacker && ped->IsPlayerType() && PedsAreFriendly(ped, attacker))
        reduce = true;
    if (attacker && ped->creatorKind == PED_CREATOR_MISSION && ArePedsInSameSquad(ped, attacker) &&
        weaponType != 37 && weaponType != 51)
        reduce = true;
    // Applied once however many cases match. A scaled amount of 200 becomes 20 and is capped at
    // 12.5; one of 30 becomes 3.
    if (reduce) {
        amount *= 0.1f;
        if (amount > kFriendlyCap)
            amount = kFriendlyCap;
    }
}

void CPedDamageInfo::TakeHealth(CPedEntity* ped, CPedDamageResult& result, bool speak)
{
    // Armour has already been charged by now; the cheat protects health only.
    if (CCheatCodes::flags[CCheatCodes::kNoWeaponHealthLoss] && ped->IsPlayerType() && weaponType < kFirstNonWeapon)
        return;

    const float before = ped->health;
    // Decided before the two adjustments below, so the blast test sees the amount exactly as
    // armour left it.
    result.instantKill = IsInstantKill(ped) ? 1 : 0;

    // Full maximum health as damage is fatal unless the ped has more health than its maximum.
    if (CCheatCodes::flags[CCheatCodes::kDeadlyFists] && IsBareHandWeapon(weaponType))
        amount = ped->maxHealth;
    // The length limit keeps the comparison inside the name array even if the name fills it.
    if (IsCurrentPlayer(ped) && CScriptEngine::activeList && std::strncmp(CScriptEngine::activeList->name, "intro1",
                                                                           sizeof(CScriptEngine::activeList->name)) == 0)
        amount *= 0.77f;

    if (!result.instantKill) {
        if (weaponType == kBikeFall && nonLethal) {
            result.killed = 0;
            // Health stops at 5: with 20 health and an amount of 30 the ped keeps 5 and the
            // recorded loss is 15, not 30.
            ped->health = ped->health - amount > 5.0f ? ped->health - amount : 5.0f;
            result.healthLost = before - ped->health;
            if (speak)
                ped->Speak(345, 0, 0, 0, 0, 0, 1.0f);
            return;
        }
        // Surviving takes at least 1 health left: 10.5 minus 10 leaves 0.5, which counts as death.
        if (ped->health - amount >= 1.0f) {
            result.killed = 0;
            result.healthLost = amount;
            ped->health -= amount;
            if (speak) {
                int32_t line = 344;
                if (weaponType == kFall)
                    line = 357;
                else if (amount < 5.0f && ped->health > 10.0f)
                    line = 345;
                ped->Speak(line, 0, 0, 0, 0, 0, 1.0f);
            }
            return;
        }
    }
    result.killed = 1;
    // Records the health the ped still had, not the size of the blow. It must be read before
    // health is cleared.
    result.healthLost = ped->health;
    ped->health = 0.0f;
}

bool CPedDamageInfo::IsInstantKill(const CPedEntity* ped) const
{
    if (ped->noInstantKill || weaponType > 52)
        return false;
    const CPedEntity* attacker = AsPed(source);
    if (IsFirearmWeapon(weaponType)) {
        bool roll;
        if (ped->IsPlayerType())
            roll = false;
        else if (weaponType == 33 || weaponType == 34)
            roll = true;
        else
            roll = GameRandomBelow(8) == 0;
        // In a vehicle a head hit is enough and the random draw is ignored.
        if (!ped->IsPlayerType() && ped->IsInVehicle() && ped->vehicle)
            return bodyPart == kHead;
        if (!ped->IsPlayerType() && attacker && attacker->IsPlayerType()) {
            const CPlayerData* data = attacker->playerData;
            // A player attacker who is aiming this way makes a head hit certain; otherwise the
            // draw decides.
            const bool aimed = data && (data->aimingMode == 5 || (data->flags & 0x8));
            return bodyPart == kHead && (aimed || roll);
        }
        return roll && bodyPart == kHead;
    }
    if (IsBlastWeapon(weaponType)) {
        if (!CContentOptions::AllowsGore())
            return false;
        // The exact counterpart of the survival test in TakeHealth, so it marks blasts that would
        // be fatal anyway: 50 health against 49.5 leaves less than 1.
        return !ped->IsPlayerType() && !ped->IsInVehicle() && ped->health < amount + 1.0f;
    }
    if (weaponType == 8) {
        if (!attacker || !attacker->IsPlayerType() || !attacker->mind)
            return false;
        // The fight task's style is the current move of the melee data, its move the stage within it.
        const auto* fight = static_cast<const CTaskSimpleFight*>(attacker->mind->SecondaryTask1016());
        if (!fight || fight->style != 11)
            return false;
        // Move 2 gets an extra draw before the common one. With even draws that makes 1/2 + 1/2 x
        // 1/8 = 9/16, against 1/8 for other moves.
        if (fight->move == 2 && GameRandomBelow(2) == 1)
            return true;
        return GameRandomBelow(8) == 0;
    }
    return false;
}
