/*
 * Runs a timed challenge in which players must make a set number of kills with a given weapon or
 * against given targets. Start records the limit, the targets and the weapon slot it is about to
 * overwrite, then hands out the frenzy weapon. Kill and wreck reports lower killsLeft but never
 * end the run themselves; Update, meant to be called regularly, compares time and kills and moves
 * the state to failed or passed. Both endings go through RestoreWeapons once, which relies on what
 * Start saved. Kill tallies by model and player, and the general statistics, are kept whether or
 * not a frenzy runs.
 */
#include "Code/gameplay/KillFrenzy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedSquad.h"
#include "Code/audio/AudioSystem.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TripSkip.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kSoundKill = 43;
constexpr int32_t kSoundCountdown = 33;
constexpr int32_t kHighestHandedWeapon = 46;
constexpr int32_t kFlamethrower = 37;
constexpr int32_t kMolotov = 18;
constexpr int32_t kBlowUp = 51;
constexpr int32_t kSecondHandedModel = 52;
constexpr int32_t kSubmachineGun = 28;
constexpr int32_t kTankModel = 432;
// Compared with the second that has just ended, so the first tick sounds as the clock goes from 11
// to 10 and the last as it goes from 1 to 0.
constexpr int32_t kCountdownFrom = 11;

int32_t Now() { return static_cast<int32_t>(CFrameClock::gameTimeMs); }

void Sound(int32_t id) { CAudioSystem::PlayFrontEndSound(id, 0.0f, 1.0f); }

// Gives null when the ped is missing or is not of the player type, so the cast is made on a real
// player ped only.
CPlayerPedEntity* PlayerPed(int32_t index)
{
    CPedEntity* ped = CPlayerRecord::GetPed(index);
    return ped && ped->IsPlayerType() ? static_cast<CPlayerPedEntity*>(ped) : nullptr;
}

int32_t FirstModelOf(int32_t type)
{
    // Types outside the weapon table give -1, which ModelOfWeapon turns into null instead of a
    // lookup.
    return type >= 0 && type < CWeaponData::kRecordCount ? CWeaponData::Get(type, 1).modelId1 : -1;
}

CModelDef* ModelOfWeapon(int32_t type)
{
    const int32_t model = FirstModelOf(type);
    return model >= 0 ? CModelDefStore::Get(model) : nullptr;
}

bool InSquadOf(const CPedEntity* ped, int32_t player)
{
    if (!ped || player < 0 || player >= CKillFrenzy::kPlayers)
        return false;
    // The squad index may be out of range when the player has no squad, so it is checked before it
    // indexes the table.
    const int32_t squad = CPlayerRecord::Get(player).playerData.squadIndex;
    return squad >= 0 && squad < CPedSquad::kSquads && CPedSquad::squadTable[squad].InUse() &&
           CPedSquad::squadTable[squad].Contains(ped);
}

// The ped types whose deaths raise statistic 239.
bool IsOtherGangType(int32_t t) { return t == 7 || (t >= 9 && t <= 16); }

// Shared by both death reports when a member of the player's squad dies, whoever made the kill.
void BannerForSquadLoss()
{
    CStatTracker::AddValue(163, 1.0f);
    CStatTracker::DisplayStatIncrease(0, 336, 1.0f);
}

// The second of the handling's two class bits.
bool IsOfSecondCheckClass(const CVehicleEntity* vehicle)
{
    return vehicle->handling && (vehicle->handling->CategoryByte() & 4) != 0;
}

// The frenzy weapon counts for a kill made with `used`.
bool KillCountsForWeapon(int32_t frenzyWeapon, int32_t used)
{
    // The group tests below have no lower bound, so without this exit -1 would pass as less than
    // 16 or less than 46.
    if (used == -1)
        return false;
    if (frenzyWeapon == CKillFrenzy::kAnyWeaponUpTo15 && used < 16)
        return true;
    if (frenzyWeapon == CKillFrenzy::kAnyWeaponUpTo45 && (used < 46 || used == 51 || used == 52))
        return true;
    // Blow-ups count for any frenzy weapon, and 49 and 50 stand in for each other. The
    // flamethrower rule goes one way: a kill with 37 counts in a frenzy for 18, but a kill with 18
    // does not count in one for 37.
    return used == kBlowUp || used == frenzyWeapon || (used == kSecondHandedModel && frenzyWeapon == kSubmachineGun) ||
           (used == 49 && frenzyWeapon == 50) || (used == 50 && frenzyWeapon == 49) ||
           (used == kFlamethrower && frenzyWeapon == kMolotov);
}

// Text settings of the two timer boxes.
void SetBoxTextStyle(float h)
{
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetTypeface(2);
    CTextRenderer::SetRightWrapLimit(0.0f);
    CTextRenderer::SetOutlineSize(0);
    CTextRenderer::SetWrapLimit(static_cast<float>(renderWidth));
    CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, 255));
    CTextRenderer::SetTextColour(CHudColours::GetColour(5));
    CTextRenderer::SetTextScale(0.0325f * h);
}

// A label left and a value right in a box from top to top + h, both centred vertically.
void DrawBoxLine(const uint16_t* label, const char* value, float x0, float x1, float top, float h)
{
    const float margin = 0.03f * std::fabs(x1 - x0);
    // Reads the line height of the current text settings, so SetBoxTextStyle must have set the
    // scale for this box height first.
    const float y = top + (h - CTextRenderer::GetLineHeight()) * 0.5f;
    if (label) {
        CTextRenderer::SetAlignment(1);
        CTextRenderer::DrawString(label, x0 + margin, y);
    }
    if (value) {
        // Holds 15 characters and the terminator, the same as the char buffers Draw fills; a
        // longer value would need both enlarged.
        uint16_t wide[16];
        AsciiToWide(value, wide);
        CTextRenderer::SetAlignment(2);
        CTextRenderer::DrawString(wide, x1 - margin, y);
    }
}

} // namespace

// Resets the state alone; Start fills the run's other fields, and the kill counts stay until
// ClearKillCounts.
void CKillFrenzy::Init() { state = STATE_IDLE; }

// The weapon actually put in the player's hands, or -1 when the frenzy hands out none. For example
// 52 gives 28, while 51 is above 46 and gives -1. Start and RestoreWeapons both ask here, so
// weapon must not change during a run, or the wrong slot would be emptied.
int32_t CKillFrenzy::HandedWeapon()
{
    const int32_t w = weapon == kSecondHandedModel ? kSubmachineGun : weapon;
    return w >= 0 && w <= kHighestHandedWeapon ? w : -1;
}

// A negative limit means the time never runs out; a limit of 0 fails at the next Update. The
// options pack two bytes: the low one delays the text and asks for the passed message, the next
// one makes only special kills count. So 0x0100 sets specialKillsOnly and leaves delayText 0.
void CKillFrenzy::Start(int32_t weaponType, int32_t limit, int16_t kills, int32_t target1, const uint16_t* message,
                        int32_t target2, int32_t target3, int32_t target4, int32_t options)
{
    CTripSkip::Cancel(0);
    if (CTwoPlayerGame::IsActive()) {
        state = STATE_RUNNING_TWO_PLAYER;
        // Has to come before the loop below gives both players the frenzy weapon.
        CTwoPlayerGame::SaveFirstPlayerWeapons(false);
    } else {
        state = STATE_RUNNING;
    }
    weapon = weaponType;
    killsLeft = kills;
    targets[0] = target1;
    targets[1] = target2;
    targets[2] = target3;
    targets[3] = target4;
    delayText = static_cast<uint8_t>(options & 0xFF);
    specialKillsOnly = static_cast<uint8_t>((options >> 8) & 0xFF);
    timeLimit = limit;
    startTime = Now();
    lastSecond = limit / 1000;
    text = message;
    fromMenu = 0;
    // A missing key reads as the empty text, which must not pass for the menu's.
    const uint16_t* menuText = CTextTable::Lookup("PAGE_00");
    // The menu's text is never shown as a message: text becomes null, which Draw skips, and
    // fromMenu makes Pass raise statistic 168.
    if (message && message == menuText && menuText[0] != 0) {
        text = nullptr;
        fromMenu = 1;
    }

    // The frenzy is already running at this point, so a missing player ped only skips the weapon
    // handout.
    CPlayerPedEntity* player = PlayerPed(-1);
    if (!player)
        return;
    const int32_t w = HandedWeapon();
    if (w >= 0) {
        // The current weapon and the contents of the target slot must be read before ReceiveWeapon
        // changes them. They are saved for this one ped, the one RestoreWeapons gives them back
        // to.
        savedCurrentWeapon = player->CurrentWeaponType();
        player->BlendOutWeaponAnims(savedCurrentWeapon, -1000.0f);
        const int32_t slot = CPedEntity::SlotForWeaponType(w);
        const CWeaponInstance* held = slot >= 0 && slot < CPedEntity::kWeaponSlots ? &player->weapons[slot] : nullptr;
        savedSlotWeapon = held ? static_cast<int32_t>(held->weaponType) : 0;
        savedSlotAmmo = held ? held->ammoTotal : 0;
        // Holds a reference to the set-aside weapon's model while the player does not carry it;
        // RestoreWeapons releases it.
        if (savedSlotWeapon != 0)
            if (CModelDef* model = ModelOfWeapon(savedSlotWeapon))
                model->AddRef();
        for (int32_t i = 0; i < kPlayers; ++i)
            if (CPlayerPedEntity* ped = PlayerPed(i)) {
                ped->ReceiveWeapon(w, kRounds);
                ped->MakeChosenSlotCurrent(w);
            }
    }
    if (player->IsInVehicle() && player->playerData) {
        player->SwitchToSlot(player->playerData->chosenWeaponSlot);
        // Fetched after the switch, so it refers to the chosen slot. The clip is then filled up to
        // its size or the ammunition left: 20 rounds with a clip of 50 load 20.
        CWeaponInstance& current = player->CurrentWeapon();
        const int32_t type = static_cast<int32_t>(current.weaponType);
        if (type >= 0 && type < CWeaponData::kRecordCount)
            current.ammoInClip =
                std::min<int32_t>(current.ammoTotal, CWeaponData::Get(type, player->WeaponSkillFor(type)).clipSize);
        player->DropLockOn();
    }
}

void CKillFrenzy::Update()
{
    if (!IsRunning())
        return;
    // Read before Fail changes the state, because Pass below may still need it in the same update.
    const bool twoPlayer = state == STATE_RUNNING_TWO_PLAYER;
    // Summed in 64 bits, so a large limit added to a late start cannot overflow. A limit of 60000
    // started at 5000 has 500 ms left at 64500.
    const int64_t remaining = int64_t{timeLimit} + startTime - Now();
    bool failed = false;
    // A two-player frenzy also fails as soon as the second player's ped is gone.
    if ((timeLimit >= 0 && remaining <= 0) || (twoPlayer && !CPlayerRecord::GetPed(1))) {
        Fail(twoPlayer);
        failed = true;
    } else {
        const int32_t seconds = static_cast<int32_t>(remaining / 1000);
        if (seconds != lastSecond) {
            // Tests the old second before it is replaced, so the tick marks a second's end and
            // sounds once per change, not once per frame.
            if (lastSecond <= kCountdownFrom)
                Sound(kSoundCountdown);
            lastSecond = seconds;
        }
    }
    // A frenzy whose last kill falls in the update its time runs out ends passed; the weapons went back once.
    if (killsLeft <= 0)
        Pass(twoPlayer, !failed);
}

// Takes twoPlayer from the caller, since the state that tells it is overwritten here.
void CKillFrenzy::Fail(bool twoPlayer)
{
    if (twoPlayer) {
        CTwoPlayerGame::restartState = 3;
        CTwoPlayerGame::restartTime = Now();
    }
    state = STATE_FAILED;
    CPedSpawner::forcedPedType = -1;
    startTime = Now();
    RestoreWeapons();
}

// Pass restore as false when Fail has run in the same update. A second RestoreWeapons would
// release the model reference twice and empty the slot just given back.
void CKillFrenzy::Pass(bool twoPlayer, bool restore)
{
    if (twoPlayer) {
        CTwoPlayerGame::restartState = 4;
        CTwoPlayerGame::restartTime = Now();
    }
    state = STATE_PASSED;
    CPedSpawner::forcedPedType = -1;
    if (fromMenu)
        CStatTracker::AddValue(168, 1.0f);
    // From here startTime marks the end of the frenzy, and Draw measures the passed message's 5
    // seconds from it.
    startTime = Now();
    if (CPlayerPedEntity* player = PlayerPed(-1))
        player->ForceWantedLevel(0);
    if (restore)
        RestoreWeapons();
}

// In two-player mode the restart is requested even when no frenzy runs, which
// EndForPlayerDeathOrArrest does not do.
void CKillFrenzy::Cancel()
{
    if (CTwoPlayerGame::IsActive()) {
        CTwoPlayerGame::restartState = 3;
        CTwoPlayerGame::restartTime = Now();
    }
    CHudDisplay::ShowHelp(nullptr, nullptr);
    if (IsRunning())
        Fail(state == STATE_RUNNING_TWO_PLAYER);
}

void CKillFrenzy::EndForPlayerDeathOrArrest()
{
    CHudDisplay::ShowHelp(nullptr, nullptr);
    if (IsRunning())
        Fail(state == STATE_RUNNING_TWO_PLAYER);
}

// Undoes Start's handout for the one ped whose weapons were saved. It does nothing if no weapon
// was handed out. The old weapon belongs in the very slot the frenzy weapon used, so that slot
// must be emptied before ReceiveWeapon; the other way round would wipe what was returned.
void CKillFrenzy::RestoreWeapons()
{
    const int32_t w = HandedWeapon();
    CPlayerPedEntity* player = PlayerPed(-1);
    if (w < 0 || !player)
        return;
    if (savedSlotWeapon != 0)
        if (CModelDef* model = ModelOfWeapon(savedSlotWeapon); model && model->refCount > 0)
            model->RemoveRef();
    player->DiscardWeaponClump(FirstModelOf(w));
    const int32_t slot = CPedEntity::SlotForWeaponType(w);
    // Emptying the slot releases the references its weapon took.
    if (slot >= 0 && slot < CPedEntity::kWeaponSlots)
        player->weapons[slot].Shutdown();
    player->BlendOutWeaponAnims(w, -1000.0f);
    if (player->playerData)
        player->playerData->chosenWeaponSlot = static_cast<int8_t>(CPedEntity::SlotForWeaponType(savedCurrentWeapon));
    if (savedSlotWeapon != 0)
        player->ReceiveWeapon(savedSlotWeapon, savedSlotAmmo);
    if (player->IsInVehicle()) {
        player->DiscardWeaponClump(-1);
        // In a vehicle the player ends on slot 4 if it holds a weapon, otherwise on slot 0,
        // whatever was current before the frenzy.
        const int32_t back = player->weapons[4].weaponType != 0 ? 4 : 0;
        player->SwitchToSlot(back);
        player->MakeChosenSlotCurrent(static_cast<int32_t>(player->weapons[back].weaponType));
    }
}

// Compares plain model numbers; the special values for any ped, vehicle or motorbike are tested by
// the callers, in targets[0] only.
bool CKillFrenzy::IsTargetModel(int32_t model)
{
    return std::find(std::begin(targets), std::end(targets), model) != std::end(targets);
}

// Counts stop at INT16_MAX instead of wrapping to negative, and out-of-range models or players are
// ignored.
void CKillFrenzy::AddKill(int32_t model, int32_t player)
{
    if (model >= 0 && model < kModelCount && player >= 0 && player < kPlayers && killCounts[model][player] < INT16_MAX)
        ++killCounts[model][player];
}

// Updates the frenzy first, then the tallies and statistics, which count the kill even when it
// does not help the frenzy.
void CKillFrenzy::RegisterPedKill(CPedEntity* victim, int32_t weaponUsed, bool special, int32_t player)
{
    if (!victim)
        return;
    const int32_t t = victim->pedType;
    if (IsOtherGangType(t)) {
        CStatTracker::AddValue(68, 0.75f);
        CStatTracker::AddValue(239, 1.0f);
    } else if (t == 6 || t == 17) {
        CStatTracker::AddValue(68, 1.5f);
    } else if (t == 8) {
        CStatTracker::SubtractValue(68, 5.0f);
        CStatTracker::AddValue(240, 1.0f);
        if (InSquadOf(victim, player))
            BannerForSquadLoss();
    }

    if (IsRunning() && KillCountsForWeapon(weapon, weaponUsed)) {
        const int32_t stat = t == 6 ? 206 : 205;
        // A victim that is no target only raises the statistic. Ped types 0 and 1 never lower
        // killsLeft, even when any ped is a target, which matches IsTargetPed.
        if (targets[0] != kAnyPed && !IsTargetModel(victim->m_modelIndex)) {
            CStatTracker::AddValue(stat, 1.0f);
        } else if (t >= 2) {
            // With specialKillsOnly set, an ordinary kill of a target still raises the statistic
            // but leaves killsLeft alone.
            if (!specialKillsOnly || special) {
                --killsLeft;
                Sound(kSoundKill);
            }
            CStatTracker::AddValue(stat, 1.0f);
        } else {
            CStatTracker::AddValue(205, 1.0f);
        }
    }

    AddKill(victim->m_modelIndex, player);
    CStatTracker::AddValue(121, 1.0f);
    // Separately counted victims go to counter 20 instead of their own type's; the bound check
    // guards the array for both.
    const int32_t counter = victim->killCountedSeparately ? 20 : t;
    if (counter >= 0 && counter < CStatTracker::kKillCounters)
        ++CStatTracker::killsByPedType[counter];
    if (special)
        CStatTracker::AddValue(130, 1.0f);
    CStatTracker::AddValue(176, 1.0f);

    // Gang wars hear only of kills credited to player 0 while that player's ped exists and is not
    // in a vehicle.
    if (player == 0)
        if (const CPedEntity* ped = CPlayerRecord::GetPed(0); ped && !ped->IsInVehicle())
            CGangWarManager::OnGangMemberKilled(t);
    if (t >= 17)
        CPedSpawner::DecrementSpecialCount();
}

// For deaths not credited to a player: killsLeft and the per-model counts stay as they are. Losing
// a squad member costs 2 of statistic 68 here, against 5 for a type 8 victim in RegisterPedKill.
// The player's own ped is not counted as a squad loss.
void CKillFrenzy::RegisterOtherPedDeath(CPedEntity* victim, int32_t)
{
    if (!victim)
        return;
    if (victim != CPlayerRecord::GetPed(-1) && InSquadOf(victim, CPlayerRecord::currentPlayer)) {
        CStatTracker::SubtractValue(68, 2.0f);
        BannerForSquadLoss();
    }
    CStatTracker::AddValue(120, 1.0f);
    const int32_t t = victim->pedType;
    if (IsOtherGangType(t))
        CStatTracker::AddValue(239, 1.0f);
    else if (t == 8)
        CStatTracker::AddValue(240, 1.0f);
}

// The weapon is not asked for, so any destruction of a target vehicle reported here lowers
// killsLeft.
void CKillFrenzy::RegisterVehicleDestroyed(CVehicleEntity* vehicle, int32_t player)
{
    if (!vehicle)
        return;
    if (IsRunning() && IsTargetVehicle(vehicle)) {
        --killsLeft;
        Sound(kSoundKill);
    }
    AddKill(vehicle->m_modelIndex, player);
    switch (vehicle->HandlingCategory()) {
    case 3: case 5: CStatTracker::AddValue(124, 1.0f); break;
    case 4: CStatTracker::AddValue(123, 1.0f); break;
    case 1: case 2: CStatTracker::AddValue(122, 1.0f); break;
    default: break;
    }
    // Still true after the last needed kill, since only Update ends the run; that vehicle is
    // therefore counted too, target or not.
    if (IsRunning()) {
        if (vehicle->m_modelIndex == kTankModel)
            CStatTracker::AddValue(209, 1.0f);
        else if (IsOfSecondCheckClass(vehicle))
            CStatTracker::AddValue(208, 1.0f);
        else
            CStatTracker::AddValue(207, 1.0f);
    }
}

bool CKillFrenzy::IsTargetPed(const CPedEntity* ped)
{
    return ped && IsRunning() && (targets[0] == kAnyPed || IsTargetModel(ped->m_modelIndex)) && ped->pedType > 1;
}

bool CKillFrenzy::IsTargetVehicle(const CVehicleEntity* vehicle)
{
    if (!vehicle || !IsRunning())
        return false;
    return targets[0] == kAnyVehicle || IsTargetModel(vehicle->m_modelIndex) ||
           (targets[0] == kAnyMotorbike && vehicle->physicsClass == 9);
}

// Knows the two weapon groups only; a single weapon type passed as the group gives false, even if
// it equals weaponType.
bool CKillFrenzy::IsWeaponOfGroup(int32_t weaponType, int32_t group)
{
    if (weaponType == -1)
        return false;
    if (group == kAnyWeaponUpTo45)
        return (weaponType >= 0 && weaponType <= 45) || weaponType == 51 || weaponType == 52;
    if (group == kAnyWeaponUpTo15)
        return weaponType >= 0 && weaponType <= 15;
    return false;
}

void CKillFrenzy::ClearKillCounts(int32_t player)
{
    if (player < 0 || player >= kPlayers)
        return;
    for (auto& counts : killCounts)
        counts[player] = 0;
}

int32_t CKillFrenzy::GetKillCount(int32_t model, int32_t player)
{
    if (model < 0 || model >= kModelCount || player < 0 || player >= kPlayers)
        return 0;
    return killCounts[model][player];
}

// Adds up models 0 to 399. Vehicles share the table, so the bound keeps entries such as the
// tank's, at 432, out of the total.
int32_t CKillFrenzy::GetTotalPedKills(int32_t player)
{
    if (player < 0 || player >= kPlayers)
        return 0;
    int32_t total = 0;
    for (int32_t model = 0; model < 400; ++model)
        total += killCounts[model][player];
    return total;
}

void CKillFrenzy::Draw()
{
    const int32_t elapsed = Now() - startTime;
    if (IsRunning()) {
        // Both windows last 8 seconds; delayText moves the window to begin 3 seconds after the
        // start.
        const bool shown = delayText ? elapsed >= 3000 && elapsed < 11000 : elapsed >= 0 && elapsed < 8000;
        if (text && shown)
            CScreenMessages::ShowBigMessage(text, 3000, 0);
        const CTouchWidget* widget = CTouchControls::GetWidget(kTimerWidget);
        // Without a positive time limit neither box is drawn, so the kills left are not shown
        // either.
        if (!widget || !CHudDisplay::hudFlag || timeLimit <= 0)
            return;
        const CWidgetRect& r = widget->screenRect;
        const float x0 = r.left, y0 = r.bottom, x1 = r.right, y1 = r.top;
        // Splits the widget into three rows with two 1-unit gaps, of which two rows are used. A
        // height of 92 gives rows of 30: time from 0 to 30, kills from 31 to 61.
        const float h = (std::fabs(y0 - y1) - 2.0f) / 3.0f;
        const CColourRgba light(0, 0, 0, 128), dark(0, 0, 0, 255);
        CScreenSprite::DrawRectGradient(x0, y1 + h, x1, y1, light, light, dark, dark);
        CScreenSprite::DrawRectGradient(x0, y1 + 2.0f * h + 1.0f, x1, y1 + h + 1.0f, light, light, dark, dark);
        SetBoxTextStyle(h);

        // Held at 0 because the limit may have passed before Update ends the run. 125000 ms prints
        // as 2:05.
        const int64_t remaining = std::max<int64_t>(int64_t{timeLimit} + startTime - Now(), 0);
        char time[16];
        std::snprintf(time, sizeof time, "%d:%02d", static_cast<int32_t>(remaining / 60000),
                      static_cast<int32_t>(remaining / 1000 % 60));
        // In the last 4 seconds the value is drawn on odd frames only, so it flickers while its
        // label stays.
        const bool showTime = remaining > 4000 || (CFrameClock::frameCounter & 1) != 0;
        DrawBoxLine(CTextTable::Lookup("RAC_TIM"), showTime ? time : nullptr, x0, x1, y1, h);
        char kills[16];
        // Several kills can land before Update ends the run and take killsLeft below zero, so the
        // display stops at 0.
        std::snprintf(kills, sizeof kills, "%d", std::max(killsLeft, 0));
        DrawBoxLine(CTextTable::Lookup("COOPKIL"), kills, x0, x1, y1 + h + 1.0f, h);
        return;
    }
    if (state == STATE_PASSED && delayText && elapsed < 5000)
        CScreenMessages::ShowBigMessage(CTextTable::Lookup("KILLPA"), 3000, 0);
}
