/*
 * Turns weapon-icon swipes and empty guns into a change of the player's weapon.
 * ProcessWeaponSwitch stores the slot found by FindCycleSlot in playerData->chosenWeaponSlot, then
 * lets a result from FindFallbackSlot replace it. That field is a request: while it differs from
 * currentSlot, the fire animation is ended and MakeChosenSlotCurrent selects the weapon, then
 * writes currentSlot back so that the two agree. Dropping aim spans three places that must stay in
 * step: the ped's target, the camera's weapon view and the reticle of player 0 or 1.
 */
#include <algorithm>

#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/UseGunTask.h"

namespace {

constexpr int32_t kSlots = CPedEntity::kWeaponSlots;
// Bits of playerData->flags. kWeaponKeepsLockOn has the same value as this one but is tested
// against the weapon data's flags.
constexpr uint32_t kFlagLockOnKept = 1u << 3;
constexpr uint32_t kFlagNoCycling = 1u << 11;
constexpr int32_t kAnimWeaponFire = 224;
constexpr int32_t kAnimIdle = 3;
constexpr uint16_t kAssocPlaying = 0x1;
constexpr uint16_t kAssocDeleteWhenOut = 0x4;
constexpr uint16_t kAssocHeld = 0x8;
constexpr uint16_t kAssocPartial = 0x10;
constexpr uint32_t kWeaponAims = 1u << 0;
constexpr uint32_t kWeaponKeepsLockOn = 1u << 3;

bool OneOf(int32_t v, std::initializer_list<int32_t> list) { return std::find(list.begin(), list.end(), v) != list.end(); }

// Camera views in which the cycle steps over the heavy and thrown weapons.
bool StepsOverInView() { return OneOf(CGameCamera::GetActiveMode(), {48, 49, 50, 54}); }

void ResetWeaponView() { CGameCamera::SetWeaponViewMode(0, 0.0f, 0.0f); }

} // namespace

void CPlayerPedEntity::DropLockOn(CPedEntity* ped)
{
    const int32_t index = CPlayerRecord::IndexOfPed(ped);
    if (index != 0 && index != 1)
        return;
    ped->SetTargetEntity(nullptr);
    ResetWeaponView();
    CLockOnReticles::ExpireSoon(index);
}

bool CPlayerPedEntity::IsSlotUsableForCycling(int32_t slot) const
{
    const CWeaponInstance& w = weapons[slot];
    const int32_t type = static_cast<int32_t>(w.weaponType);
    if (type == 0)
        return false;
    // Types 1 to 5, 8 to 14 and 46 stay selectable at zero ammo; another type, such as 22, is
    // passed over once ammoTotal is 0.
    const bool needsNoAmmo = (type >= 1 && type <= 5) || (type >= 8 && type <= 14) || type == 46;
    if (!needsNoAmmo && w.ammoTotal == 0)
        return false;
    return !CTwoPlayerGame::IsActive() || CWeaponData::IsTwoPlayerType(type);
}

int32_t CPlayerPedEntity::FindCycleSlot(bool right) const
{
    const int32_t dir = right ? 1 : -1;
    const auto typeAt = [this](int32_t slot) {
        return slot >= 0 && slot < kSlots ? static_cast<int32_t>(weapons[slot].weaponType) : -1;
    };
    // Slot 0 ends the walk in both directions without a usability test, so the loop finishes even
    // when no slot is usable. Going left from slot 0 gives -1, which wraps to kSlots - 1; going
    // right past the last slot gives 0.
    int32_t chosen = currentSlot + dir;
    for (;;) {
        if (StepsOverInView()) {
            if (OneOf(typeAt(chosen), {33, 34}))
                chosen += dir;
            // The step above can land on one of these types, so this test comes second. typeAt
            // gives -1 outside the array, which matches neither list.
            if (OneOf(typeAt(chosen), {19, 20, 35, 36}))
                chosen += dir;
        }
        if (right) {
            if (chosen >= kSlots)
                return 0;
        } else {
            if (chosen < 0)
                chosen = kSlots - 1;
            if (chosen == 0)
                return 0;
        }
        if (IsSlotUsableForCycling(chosen))
            return chosen;
        chosen += dir;
    }
}

// Returns -1 to keep the current weapon, otherwise the slot to change to.
int32_t CPlayerPedEntity::FindFallbackSlot(CControlPad* pad) const
{
    const CWeaponInstance& current = weapons[currentSlot];
    const int32_t type = static_cast<int32_t>(current.weaponType);
    if (current.IsMelee() || current.ammoTotal > 0)
        return -1;
    if (type == 38 && pad && pad->GetAimTargeting(const_cast<CPlayerPedEntity*>(this)))
        return -1;
    if (OneOf(CGameCamera::weaponViewMode, {7, 8, 34, 51}))
        return -1;
    int32_t start;
    if (type == 40 && weapons[8].weaponType == 39) {
        // Limits the search to slots 1 and 0.
        start = 1;
    } else if (mind && mind->JetpackTask()) {
        if (weapons[2].weaponType == 0 || weapons[2].ammoTotal <= 0)
            return -1;
        start = 2;
    } else if (weapons[5].weaponType != 0) {
        // Only the presence of a weapon is tested here; ammunition is left to the loop. With slot
        // 5 holding an empty type 30 and slot 4 holding 60 rounds, the search starts at 5 and
        // returns 4.
        start = 5;
    } else if (weapons[4].weaponType != 0) {
        start = 4;
    } else if (weapons[3].weaponType != 0) {
        start = 3;
    } else {
        start = currentSlot - 1;
    }
    for (int32_t slot = start; slot >= 0; --slot)
        if ((slot == 5 && weapons[5].weaponType == 5) || weapons[slot].ammoTotal > 0)
            return slot;
    return 0;
}

void CPlayerPedEntity::ProcessWeaponSwitch(CControlPad* pad)
{
    if (!playerData || CKillFrenzy::IsRunning() || attachedTo)
        return;
    CPlayerData& data = *playerData;
    const bool jetpack = mind && mind->JetpackTask();

    // These conditions block swipes only. The fallback below still runs under a lock-on or with a
    // jetpack.
    if (pad && !target && !(data.flags & (kFlagLockOnKept | kFlagNoCycling)) && !data.lockOnManual && !jetpack) {
        bool swiped = false;
        if (pad->IsWeaponIconSwipedRight() &&
            !OneOf(CGameCamera::weaponViewMode, {7, 8, 34, 39, 40, 42, 46, 51, 52})) {
            data.chosenWeaponSlot = static_cast<int8_t>(FindCycleSlot(true));
            swiped = true;
        } else if (pad->IsWeaponIconSwipedLeft() && !OneOf(CGameCamera::weaponViewMode, {7, 8, 34, 46, 51})) {
            data.chosenWeaponSlot = static_cast<int8_t>(FindCycleSlot(false));
            swiped = true;
        }
        if (swiped) {
            if (CPedEntity* player = CPlayerRecord::GetPed(-1); player == this)
                DropLockOn(this);
            CPlayerRecord::Get(-1).playerData.flags &= ~kFlagLockOnKept;
        }
    }

    // Comes after the swipe so that it wins: if the current gun is empty, a fallback slot replaces
    // the swiped one.
    const int32_t fallback = FindFallbackSlot(pad);
    if (fallback >= 0)
        data.chosenWeaponSlot = static_cast<int8_t>(fallback);

    if (data.chosenWeaponSlot == currentSlot)
        return;
    // The request stays in chosenWeaponSlot, so a later call can carry it out after the reload.
    if (mind && CTaskSimpleUseGun::IsReloadingWithAnim(mind->UseGunTask()))
        return;
    StopFireAnims(-1000.0f);
    if (data.chosenWeaponSlot != -1)
        MakeChosenSlotCurrent(static_cast<int32_t>(weapons[data.chosenWeaponSlot].weaponType));
}

void CPlayerPedEntity::MakeChosenSlotCurrent(int32_t weaponType)
{
    CWeaponInstance& old = CurrentWeapon();
    if (old.weaponType != 18)
        old.StopEffect();
    if (pedState == PED_SNIPER_MODE)
        ResetWeaponView();
    SelectWeapon(weaponType);
    if (playerData) {
        // Without this copy the next ProcessWeaponSwitch could see a difference again and repeat
        // the switch.
        playerData->chosenWeaponSlot = static_cast<int8_t>(currentSlot);
        playerData->aimBuildUp = 0.0f;
    }
    CurrentWeapon().RefillClip(this);
    const CWeaponData& info = CWeaponData::Get(weaponType, WeaponSkillFor(weaponType));
    if (!(info.flags & kWeaponAims) && IsPlayerType()) {
        SetTargetEntity(nullptr);
        ResetWeaponView();
        CLockOnReticles::ExpireSoon(pedType == 1 ? 1 : 0);
    }
    if (!(info.flags & kWeaponKeepsLockOn) && playerData)
        playerData->flags &= ~kFlagLockOnKept;
    if (SgClump* clump = GetClump()) {
        // StopFireAnims only starts a blend-out, so the association can still be present here.
        if (CAnimBlendAssociation* fire = AnimClumpGetAssociation(clump, kAnimWeaponFire)) {
            fire->flags |= kAssocPlaying | kAssocHeld;
            ResetWeaponView();
        }
    }
}

void CPedEntity::StopFireAnims(float blendDelta)
{
    SgClump* clump = GetClump();
    if (!clump)
        return;
    CAnimBlendAssociation* fire = AnimClumpGetAssociation(clump, kAnimWeaponFire);
    if (!fire)
        return;
    fire->flags |= kAssocDeleteWhenOut;
    // A partial animation can fade by itself. A full one needs another pose to replace it, so idle
    // is blended in at the opposite rate: -1000 becomes 1000.
    if (fire->flags & kAssocPartial)
        fire->blendDelta = blendDelta;
    else
        AnimClumpBlendAnimation(clump, animGroup, kAnimIdle, -blendDelta);
}

bool CPlayerPedEntity::CanSwitchToWeapon(int32_t weaponType, bool force) const
{
    const int32_t slot = CWeaponData::Get(weaponType, 1).slot;
    if (slot < 0 || slot >= kSlots)
        return false;
    const int32_t held = static_cast<int32_t>(weapons[slot].weaponType);
    if (held == 0 || held == weaponType)
        return true;
    // With force set, a slot holding a different weapon is refused whatever the ped state.
    if (force)
        return false;
    return !((pedState == 22 || pedState == 16) && slot == currentSlot);
}

// Returns false only when it has just reset the choice to slot 0; a negative choice counts as
// valid. currentSlot is not touched.
bool CPlayerPedEntity::ValidateChosenSlot()
{
    if (!playerData || playerData->chosenWeaponSlot < 0)
        return true;
    if (weapons[playerData->chosenWeaponSlot].IsTwoPlayerWeapon())
        return true;
    playerData->chosenWeaponSlot = 0;
    return false;
}
