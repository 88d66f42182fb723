/*
 * Runs the end of a player's life and the rules for two players. Each Update measures the distance
 * between the players, or runs the trip skip when only one plays, then looks for a death or an
 * arrest, moves a pending restart on and last trims the velocities of players too far apart. The
 * steps share restartState and restartTime: detection sets both, and RunRestart waits from that
 * time, respawns the player and clears the state. RespawnPlayer must come before LoadWorldAt,
 * which loads the surroundings of the position the ped then has.
 */
#include "Code/gameplay/TwoPlayerGame.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/SoundZones.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/RespawnPoints.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/gameplay/Shops.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TripSkip.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/OutfitBuilder.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WorldRenderer.h"

namespace {

constexpr float kTwoPlayerPi = 3.14159265358979f;
// The wait after a death is just as long, so one update both starts the fade and passes the wait;
// the 2 s fade then holds the restart back, to about 5 s in all. An arrest takes about as long,
// since its fade outlasts the 3999 ms.
constexpr uint32_t kFadeOutAfterMs = 3000;
constexpr uint32_t kWastedWaitMs = 3000;
constexpr uint32_t kBustedWaitMs = 3999;   // the wait passes at more than this
constexpr float kRestartFadeOutSeconds = 2.0f;
constexpr float kRestartFadeInSeconds = 3.0f;
constexpr float kClearRadius = 4000.0f;
constexpr int32_t kHospitalFee = 100;
constexpr int32_t kDaysStat = 134;
constexpr int32_t kRespawnClearedStat = 176;
constexpr int32_t kArrestContext = 15;
constexpr int32_t kHeadBone = 5;
constexpr int32_t kHatTexturePart = 17;
constexpr int32_t kArrestOutcomes = 28;
constexpr uint8_t kFramesToRefill = 10;

uint32_t TwoPlayerGameNow() { return CFrameClock::gameTimeMs; }

CPedEntity* PlayerPed(int32_t index) { return CPlayerRecord::ms_players[index].ped; }

float DistanceXY(const CVec3& a, const CVec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The ped leaves its vehicle without getting out: a driver leaves the vehicle abandoned (a wreck stays a wreck), a
// passenger is taken out of its seat.
void UnlinkFromVehicle(CPedEntity* ped)
{
    CVehicleEntity* vehicle = ped->IsInVehicle() ? ped->vehicle : nullptr;
    if (!vehicle)
        return;
    if (vehicle->IsDrivenBy(ped)) {
        // Read before the driver is dropped, so that the status written afterwards rests on what
        // the vehicle was with its driver still in it.
        const bool wrecked = vehicle->GetStatus() == VEHICLE_STATUS_WRECKED;
        vehicle->DropDriver(true);
        vehicle->SetStatus(wrecked ? VEHICLE_STATUS_WRECKED : VEHICLE_STATUS_ABANDONED);
    } else {
        vehicle->DropPassenger(ped);
    }
    // Flag and pointer go together. RunRestart unlinks the ped and RespawnPlayer does so again;
    // the second call then finds no vehicle and returns.
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    ped->SetVehicle(nullptr);
}

// The world's transient state before a restart: the object pool's restart sweeps, as the world's clear-out runs
// them (temporary objects, then script objects, then the objects made from dummies go back to them), and every
// ped the population may remove.
void ClearTransientState()
{
    CObjectEntity::RemoveAllTemporary();
    CObjectEntity::RemoveAllScriptOwned();
    CPedSpawner::ReturnObjectsToDummies();
    CPedSpawner::RemoveAllDisposablePeds();
}

// The body whose velocity the leash acts on: the vehicle the player drives, or the ped itself while it moves on its
// own (a special movement state or a jetpack flight); null otherwise.
CPhysicalEntity* LeashedBody(CPedEntity* ped)
{
    // A passenger's vehicle counts as well as a driver's, because the seat is not asked for.
    if (ped->IsInVehicle())
        return ped->vehicle;
    if (ped->specialState != 0 || ped->HasPedFlag(PED_FLAG2_USING_JETPACK))
        return ped;
    return nullptr;
}

// Removes the part of the body's velocity that takes it away along n (n's z kept at 0 or above).
void RemoveOutwardVelocity(CPhysicalEntity* body, CVec3 n)
{
    if (!body)
        return;
    // n points from the body to the other player, so a negative product means moving away. With n
    // = (1, 0, 0) and v = (-3, 2, 0) the product is -3 and v becomes (0, 2, 0): the sideways part
    // stays. When the other player is lower, n.z becomes 0 and a climb is left alone; n is not
    // scaled back to length 1, so only part of the outward speed goes then.
    n.z = std::max(n.z, 0.0f);
    CVec3& v = body->moveSpeed;
    const float along = v.x * n.x + v.y * n.y + v.z * n.z;
    if (along < 0.0f)
        v = v - n * along;
}

// Takes radians. The desired heading is set to the same angle so that the ped has no turn left to
// make.
void SetPedHeading(CPedEntity* ped, float radians)
{
    ped->heading = radians;
    ped->desiredHeading = radians;
    ped->SetHeading(radians);
}

} // namespace

// There is no separate flag for a two-player game: it lasts as long as both peds exist, so
// deleting the second player ends it.
bool CTwoPlayerGame::IsActive() { return PlayerPed(0) != nullptr && PlayerPed(1) != nullptr; }

void CTwoPlayerGame::Init()
{
    restartState = kRestartNone;
    restartTime = 0;
    twoPlayerWarningTime = 0;
    twoPlayerWarningCount = 0;
    CTripSkip::Cancel(0);
}

void CTwoPlayerGame::Reset(int32_t)
{
    restartState = kRestartNone;
    restartTime = 0;
    twoPlayerWarningTime = 0;
    twoPlayerWarningCount = 0;
    lastDistance = 0.0f;
    leader = kNoLeader;
    scriptSwitch = 0;
}

int32_t CTwoPlayerGame::ArrestFee(int32_t wantedLevel)
{
    // The table starts at level 2: level 4 reads entry 2, a fee of 600. Levels 0 and 1 never index
    // it.
    static constexpr int32_t kFees[] = {200, 400, 600, 900, 1500};
    return wantedLevel >= 2 && wantedLevel <= 6 ? kFees[wantedLevel - 2] : 100;
}

void CTwoPlayerGame::Update()
{
    CStatTracker::UpdateStanding(false);
    CStatTracker::UpdateAppeal();
    CRestrictedAreas::Check(false);
    // During a cutscene only the statistics and the restricted areas are kept up; no death is
    // detected, no restart moves on and the leash does not act.
    if (CCutscenePlayer::cutsceneRunning)
        return;
    const uint32_t now = TwoPlayerGameNow();
    if (IsActive())
        UpdateDistance(now);
    else
        CTripSkip::Update();
    // Detection comes before the switch, so a new end of life enters RunRestart in the same
    // update. If both players end in one update, the second player's result stands, as it is
    // written last.
    for (int32_t i = 0; i < 2; ++i)
        DetectEndOfLife(i, now);
    switch (restartState) {
    case kRestartWasted:
    case kRestartTwoPlayerFailed:
    case kRestartTwoPlayerPassed:
        RunRestart(kWastedWaitMs);
        break;
    case kRestartBusted:
        RunRestart(kBustedWaitMs);
        break;
    default:
        break;
    }
    ApplyLeashToVelocities();
}

void CTwoPlayerGame::ShowWarning(const char* key)
{
    CHudDisplay::ShowHelp(key, CTextTable::Lookup(key));
}

void CTwoPlayerGame::UpdateDistance(uint32_t now)
{
    // Height does not count: a player straight above the other is at distance 0.
    const float m = DistanceXY(PlayerPed(0)->GetPosition(), PlayerPed(1)->GetPosition());
    if (m > kEndDistance) {
        // Set once only. The distance stays above the limit in the following updates, and setting
        // the time again in each would keep the wait from ever running out.
        if (restartState != kRestartTwoPlayerFailed) {
            restartState = kRestartTwoPlayerFailed;
            restartTime = static_cast<int32_t>(now);
        }
    } else if (m > kFarWarningDistance && lastDistance <= kFarWarningDistance) {
        // Shown on crossing 85, for example from 84 to 86, whatever the warning count or time.
        // Players who stay beyond it fall through to the next branch.
        ShowWarning("WRN_2P");
    } else if (m > leashDistance && twoPlayerWarningCount < kMostWarnings) {
        // Crossing the leash gives the first text and 15 s of silence, staying beyond it the
        // second text and 60 s. If a crossing at 100000 warns, the second text can follow once the
        // clock is past 115000. Both draw on the same five warnings, and a crossing during the
        // silence shows nothing.
        if (lastDistance <= leashDistance && now > twoPlayerWarningTime) {
            ShowWarning("WRN1_2P");
            twoPlayerWarningTime = now + 15000;
            ++twoPlayerWarningCount;
        } else if (now > twoPlayerWarningTime) {
            ShowWarning("WRN2_2P");
            twoPlayerWarningTime = now + 60000;
            ++twoPlayerWarningCount;
        }
    }
    // With a leader set, each update pushes the silence 30 s ahead, so the leash warnings stay
    // away until 30 s after the leader is gone. A time of 0 is left alone, which still lets the
    // first warning through.
    if (leader != kNoLeader && twoPlayerWarningTime != 0)
        twoPlayerWarningTime = now + 30000;
    // Stored last, because the crossing tests above need the distance of the previous update.
    lastDistance = m;
}

void CTwoPlayerGame::DetectEndOfLife(int32_t playerIndex, uint32_t now)
{
    CPlayerRecord& record = CPlayerRecord::ms_players[playerIndex];
    CPedEntity* ped = record.ped;
    // A player whose end is already recorded is passed over; detecting it again would move
    // restartTime forward in every update and hold up the restart.
    if (!ped || record.deathState != 0)
        return;
    // A dying ped counts only once its dying has finished, so the wait starts at the end of the
    // fall and not at the fatal hit.
    const bool wasted = ped->pedState == PED_DEAD ||
                        (ped->pedState == PED_DIE && ped->HasPedFlag(PED_FLAG2_DYING_FINISHED));
    if (wasted) {
        static_cast<CPlayerPedEntity*>(ped)->ClearSlowMotion();
        record.KillPlayer();
        restartState = kRestartWasted;
        restartTime = static_cast<int32_t>(now);
    } else if (ped->pedState == PED_ARRESTED) {
        static_cast<CPlayerPedEntity*>(ped)->ClearSlowMotion();
        record.ArrestPlayer();
        ped->Speak(kArrestContext);
        restartState = kRestartBusted;
        restartTime = static_cast<int32_t>(now);
        if (playerIndex == 1 && CHudDisplay::hudFlag)
            CScreenMessages::ShowBigMessage(CTextTable::Lookup("BUSTED"), 5000, 2);
    }
}

void CTwoPlayerGame::RunRestart(uint32_t waitMs)
{
    // Kept in a local because restartState is cleared halfway, while the fees, the restart point
    // and the clock below still depend on it.
    const uint8_t state = restartState;
    const uint32_t now = TwoPlayerGameNow();
    const uint32_t since = now - static_cast<uint32_t>(restartTime);
    // Comparing the previous time with the present one starts the fade in just one update. With
    // restartTime 10000, the step from 12990 to 13020 gives 2990 and 3020 and starts it; the next
    // update begins at 3020 and does not. A previous time before restartTime wraps to a huge value
    // and fails the test too.
    const uint32_t previousSince = CFrameClock::history[0] - static_cast<uint32_t>(restartTime);
    if (previousSince <= kFadeOutAfterMs && since > kFadeOutAfterMs) {
        CGameCamera::SetFadeTint(0, 0, 0);
        CGameCamera::StartFade(0, kRestartFadeOutSeconds);
    }

    CPlayerRecord& record = CPlayerRecord::Get(CPlayerRecord::currentPlayer);
    // This runs in every update of the wait, so the test for 0 lets the draw happen once. Three
    // times in four the outcome is 2; otherwise it is 1 and the counter moves on through 1 to 28,
    // where 28 % 28 + 1 gives 1 again.
    if (state == kRestartBusted && !CScriptEngine::IsOnMission() && record.arrestOutcome == 0) {
        if (static_cast<int32_t>(GameRandomUnit() * 4.0f) != 0) {
            record.arrestOutcome = 2;
        } else {
            record.arrestOutcome = 1;
            record.arrestCounter = static_cast<uint16_t>(record.arrestCounter % kArrestOutcomes + 1);
        }
    }

    if (since <= waitMs || CGameCamera::IsFadeActive())
        return;
    // Both players are released before the test for a ped, so that later deaths are detected even
    // when there is no ped to restart.
    for (CPlayerRecord& r : CPlayerRecord::ms_players)
        r.deathState = 0;
    restartState = kRestartNone;

    CPedEntity* ped = record.ped;
    if (!ped)
        return;
    // Asked before the second player is deleted further down; after that the answer would be false
    // and the two-player restart point would not be used.
    const bool twoPlayers = IsActive();
    if (!twoPlayers) {
        // Fees are taken only when one player plays. A free visit is used up in place of the
        // money, and the money stops at 0: 60 less a fee of 100 leaves 0.
        if (state == kRestartWasted && hospitalFeeEnabled) {
            if (record.freeHospitalVisit)
                record.freeHospitalVisit = 0;
            else
                record.money = std::max(0, record.money - kHospitalFee);
        } else if (state == kRestartBusted && policeFeeEnabled) {
            if (record.freeArrest) {
                record.freeArrest = 0;
            } else {
                // The level must be read here, as RespawnPlayer resets the wanted state. Without a
                // state the fee is that of level 0. The weapons go only with a paid arrest; a free
                // one leaves them.
                const CWantedState* wanted = CPlayerRecord::GetWanted(CPlayerRecord::currentPlayer);
                record.money = std::max(0, record.money - ArrestFee(wanted ? wanted->level : 0));
                ped->RemoveAllWeapons();
            }
        }
    }

    // Done before the sweeps below, which deal with vehicles and could otherwise meet one with the
    // player still seated in it.
    UnlinkFromVehicle(ped);

    ClearTransientState();
    CGarageManager::StoreAllCarsInStorageGarages();
    const bool gameEnd = state == kRestartTwoPlayerFailed || state == kRestartTwoPlayerPassed;
    if (!gameEnd)
        CHudDisplay::ShowHelp(nullptr, nullptr);
    CVec3 position = ped->GetPosition();
    // The area is cleared around the ped's own position; only then is the position turned into the
    // one outside the interior, from which the nearest restart is searched.
    CWorldGrid::ClearArea(position, false, kClearRadius);
    CInteriorLinkMarkers::ToOutsidePositionFor(ped->interiorLink, position);

    CVec3 point(0.0f, 0.0f, 0.0f);
    float headingDegrees = 0.0f;
    if (state == kRestartWasted)
        CRespawnPoints::FindHospitalRestart(point, headingDegrees, position.x, position.y, position.z);
    else
        CRespawnPoints::FindPoliceRestart(point, headingDegrees, position.x, position.y, position.z);
    // This asks for two players, not for the end of their game: a death or arrest between two
    // players also leads to restartPoint, with the weapons saved earlier. The heading is turned
    // into degrees for RespawnPlayer, so 1.5708 becomes 90.
    if (twoPlayers) {
        point = restartPoint;
        headingDegrees = restartHeading * 180.0f / kTwoPlayerPi;
        RestoreFirstPlayerWeapons(ped);
    }

    if (PlayerPed(1)) {
        CPlayerPedEntity::DeletePlayer(1);
        COutfitBuilder::RemakePlayerClump(ped, false);
        // The new clump's skeleton is not posed yet: the bone state of the old one no longer holds.
        ped->SetPedFlag(PED_FLAG2_BONES_CURRENT, false);
        ped->SetPedFlag(PED_FLAG2_BONES_POSED, false);
    }

    leader = kNoLeader;
    if (state == kRestartWasted || state == kRestartBusted) {
        AdvanceClock(12 * 60);
        if (state == kRestartWasted)
            record.clearedWord16 = 0;
    }

    RespawnPlayer(ped, point.x, point.y, point.z, headingDegrees);
    LoadWorldAt(ped->GetPosition(), ped->GetHeading());

    CGameCamera::RestoreToPlayer();
    // The disable flags are cleared too, so a control lock set before the restart does not outlast
    // it.
    if (CControlPad* pad = CControlPad::ForPlayer(CPlayerRecord::currentPlayer)) {
        pad->ResetState(false, true);
        pad->disableFlags = 0;
    }
    CResourceStreamer::SetVehicleTopUpCountdown(kFramesToRefill);
    CPedSpawner::framesToFirstFill = kFramesToRefill;
    // After a death the first fill around the hospital is thinned out.
    if (state == kRestartWasted)
        CPedSpawner::thinOut = 1;

    // Comes last, so that the screen stays dark while the player is moved and the world is loaded.
    CGameCamera::StartFade(1, kRestartFadeInSeconds);
}

void CTwoPlayerGame::ApplyLeashToVelocities()
{
    CPedEntity* first = PlayerPed(0);
    CPedEntity* second = PlayerPed(1);
    if (!leashEnabled || !first || !second)
        return;
    const CVec3& a = first->GetPosition();
    const CVec3& b = second->GetPosition();
    if (DistanceXY(a, b) <= leashDistance)
        return;
    CVec3 n = b - a;
    const float length = n.Length();
    if (length <= 0.0f)
        return;
    n = n * (1.0f / length);
    // n runs from the first player to the second, so the second gets it reversed: each body is
    // measured against the direction to the other.
    RemoveOutwardVelocity(LeashedBody(first), n);
    RemoveOutwardVelocity(LeashedBody(second), n * -1.0f);
}

bool CTwoPlayerGame::CanPlayerMoveInDirection(const CPedEntity* ped, float x, float y, float z, float slack)
{
    CPedEntity* first = PlayerPed(0);
    CPedEntity* second = PlayerPed(1);
    if (!first || !second || !leashEnabled)
        return true;
    // With a leader, the leader moves freely and the other player must stay visible: out of view,
    // or with something between the camera and a point 0.2 above the head bone, every direction is
    // refused. A visible follower still has to pass the distance test below.
    if (leader == 0 || leader == 1) {
        if (ped == PlayerPed(leader))
            return true;
        auto* self = const_cast<CPedEntity*>(ped);
        if (!self->IsBoundingSphereInView())
            return false;
        CVec3 head;
        self->BoneWorldPosition(head, kHeadBone, true);
        head.z += 0.2f;
        CCollisionContact contact{};
        CWorldEntity* hit = nullptr;
        if (CWorldGrid::TraceLine(CGameCamera::GetPosition(), head, contact, hit, true, false, false, false, false))
            return false;
    }
    const CVec3& a = first->GetPosition();
    const CVec3& b = second->GetPosition();
    if (DistanceXY(a, b) < leashDistance + slack)
        return true;
    // The vector runs from the second player to the first. With the first at x = 25 and the second
    // at 0, a step of (1, 0, 0) gives 25: refused to the first, allowed to the second. A step
    // exactly sideways gives 0 and is refused to both. Other peds are not held.
    const float along = x * (a.x - b.x) + y * (a.y - b.y) + z * (a.z - b.z);
    if (ped == first)
        return along < 0.0f;
    if (ped == second)
        return along > 0.0f;
    return true;
}

bool CTwoPlayerGame::IsLeashedPed(const CPedEntity* ped)
{
    if (!IsActive())
        return false;
    // Without a leader this is true for whatever ped is passed, so the caller must pass a player's
    // ped.
    return leader == kNoLeader || ped != PlayerPed(leader == 1 ? 1 : 0);
}

void CTwoPlayerGame::SaveFirstPlayerWeapons(bool copyToSecond)
{
    CPedEntity* first = PlayerPed(0);
    if (!first)
        return;
    for (int32_t i = 0; i < kWeaponSlots; ++i) {
        const CWeaponInstance& w = first->weapons[i];
        savedWeapons[i] = {static_cast<int32_t>(w.weaponType), w.ammoTotal, w.ammoInClip,
                           static_cast<int32_t>(w.state)};
    }
    CPedEntity* second = PlayerPed(1);
    if (!copyToSecond || !second)
        return;
    // The weapons are handed over before the slot is copied, so that the check of the chosen slot
    // sees what the second player holds. Type 0 marks an empty slot.
    for (const CSavedWeapon& w : savedWeapons)
        if (w.type != 0)
            second->ReceiveWeapon(w.type, w.ammo);
    if (first->playerData && second->playerData) {
        second->playerData->chosenWeaponSlot = first->playerData->chosenWeaponSlot;
        // A weapon the two-player game does not allow is not the second player's pick.
        static_cast<CPlayerPedEntity*>(second)->ValidateChosenSlot();
    }
}

void CTwoPlayerGame::RestoreFirstPlayerWeapons(CPedEntity* ped)
{
    if (!ped)
        return;
    ped->RemoveAllWeapons();
    for (const CSavedWeapon& w : savedWeapons) {
        if (w.type == 0)
            continue;
        // A negative model id means there is no model to wait for. A weapon whose models are not
        // in memory is left out, though the ped's old weapons are already gone by then.
        const CWeaponData& data = CWeaponData::Get(w.type, 1);
        const bool loaded = (data.modelId1 < 0 || CResourceStreamer::IsModelLoaded(data.modelId1)) &&
                            (data.modelId2 < 0 || CResourceStreamer::IsModelLoaded(data.modelId2));
        if (loaded)
            ped->ReceiveWeapon(w.type, w.ammo);
    }
}

// The time is set 3001 ms back, so the wait has already passed and just the fade holds the restart
// up. The death state is set by hand to keep DetectEndOfLife from starting the wait afresh.
void CTwoPlayerGame::ForceWastedRestart()
{
    CPlayerRecord::Get(CPlayerRecord::currentPlayer).deathState = 1;
    restartState = kRestartWasted;
    restartTime = static_cast<int32_t>(TwoPlayerGameNow() - 3001);
    CGameCamera::SetFadeTint(0, 0, 0);
    CGameCamera::StartFade(0, 4.0f);
}

void CTwoPlayerGame::SkipTwelveHours()
{
    CPedEntity* ped = CPlayerRecord::GetPed(CPlayerRecord::currentPlayer);
    if (!ped)
        return;
    ClearTransientState();
    // A copy, since RespawnPlayer moves the ped and clears around it. The player stays in place
    // but goes through the whole respawn, which refills health, takes the armour and resets the
    // wanted state.
    const CVec3 position = ped->GetPosition();
    CWorldGrid::ClearArea(position, false, kClearRadius);
    AdvanceClock(12 * 60);
    RespawnPlayer(ped, position.x, position.y, position.z, ped->GetHeading() * 180.0f / kTwoPlayerPi);
    LoadWorldAt(ped->GetPosition(), ped->GetHeading());
    CGameCamera::RestoreToPlayer();
    if (CControlPad* pad = CControlPad::ForPlayer(CPlayerRecord::currentPlayer))
        pad->ResetState(false, true);
    restartState = kRestartNone;
}

void CTwoPlayerGame::AdvanceClock(int32_t minutes)
{
    if (minutes <= 0)
        return;
    // At 18:50 on weekday 7, 720 minutes make a total of 770: 12 hours and 50 minutes. The hour 30
    // becomes 6, one day is counted and the weekday wraps to 1, which gives 06:50.
    int32_t total = CTimeOfDay::minutes + minutes;
    int32_t hours = CTimeOfDay::hours + total / 60;
    total %= 60;
    int32_t weekday = CTimeOfDay::weekday;
    while (hours > 23) {
        hours -= 24;
        CStatTracker::AddValue(kDaysStat, 1.0f);
        weekday = weekday >= 7 ? 1 : weekday + 1;
    }
    CTimeOfDay::SetTime(hours, total, weekday);
    CPickupManager::AdvanceRegenTimers(static_cast<uint32_t>(minutes) * 1000u);
}

void CTwoPlayerGame::RespawnPlayer(CPedEntity* ped, float x, float y, float z, float headingDegrees)
{
    if (!ped)
        return;
    // A fading trip skip fades back in and gives pad 0 back.
    CTripSkip::Cancel(0);
    // Asked before the health and the initial state are set, as afterwards the ped would count as
    // living. An arrested player who is alive adds no death.
    if (!ped->IsLiving())
        CStatTracker::CountDeath();
    const int32_t index = std::max(0, CPlayerRecord::IndexOfPed(ped));
    CPlayerRecord& record = CPlayerRecord::ms_players[index];
    ped->health = static_cast<float>(record.maxHealth);
    ped->armour = 0.0f;
    static_cast<CPlayerPedEntity*>(ped)->SetInitialState(true);
    if (ped->fire)
        ped->fire->PutOut();
    UnlinkFromVehicle(ped);
    if (CWantedState* wanted = CPlayerRecord::GetWanted(index))
        wanted->Reset();
    CAudioSystem::StopPoliceRadio(true);
    CPlayerRecord::SetSafeState(index, false, 10000.0f);
    CPlayerPedEntity::DropLockOn(ped);
    // Puts back the relations of the ped's type, dropping whatever this ped had picked up.
    const uint32_t* words = CPedTypeRelations::WordsOf(ped->pedType);
    for (int32_t w = 0; w < CPedTypeRelations::kWords; ++w)
        ped->relationWords[w] = words[w];

    const CVec3 point(x, y, z);
    ped->Teleport(x, y, z);
    ped->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    SetPedHeading(ped, headingDegrees * kTwoPlayerPi / 180.0f);
    CScriptEngine::RemoveBlockersAt(point, ped);
    CWorldGrid::ClearArea(point, false, kClearRadius);
    // Respawn points lie outside, in area 0. The ped, the global area and the streamer are all
    // switched, so that none of them keeps to the interior the player left.
    ped->m_area = 0;
    ped->interiorLink = nullptr;
    CInteriorLinkMarkers::ClearVisited();
    currentArea = 0;
    CPedSpawner::policeAtAttractors = 0;
    CResourceStreamer::DropDrawablesOutsideArea(0);
    CGameCamera::RestoreToPlayer();
    CGarageManager::SettleDoorsOnRespawn();
    CStatTracker::WriteValue(kRespawnClearedStat, 0.0f);
    CShops::LeaveShop();
    // Taken out and put in again so that the grid files the ped under its new position.
    CWorldGrid::RemoveEntity(ped);
    CWorldGrid::AddEntity(ped);
    CEnvironmentCycle::ClearExtraColours(0);
    // Removing part 17 needs a rebuilt clump; without it the clump is rebuilt only if the body has
    // changed. One branch or the other runs, so the work is not done twice.
    if (COutfit* outfit = ped->playerData ? ped->playerData->outfit : nullptr;
        outfit && outfit->textureKeys[kHatTexturePart] != 0) {
        outfit->SetPart(nullptr, nullptr, kHatTexturePart);
        COutfitBuilder::RemakePlayerClump(ped, false);
    } else {
        COutfitBuilder::RemakeIfBodyChanged(ped);
    }
    viewFarClip = CEnvironmentCycle::EvaluateAt(x, y, z);
    CSoundZones::Update(1, point.x, point.y, point.z);
    CWaterSurface::UpdateNearestWater();
    CGameCamera::waterInfo[0] = 99999.9f;
}

void CTwoPlayerGame::LoadWorldAt(const CVec3& position, float heading)
{
    viewFarClip = CEnvironmentCycle::EvaluateAt(position.x, position.y, position.z);
    CResourceStreamer::LoadAroundPointNow(position);
    CWorldRenderer::RequestModelsVisibleFrom(position, 32, heading);
    CResourceStreamer::LoadRequestedNow(false);
    // The loading above blocks, and updating the clock here keeps its duration out of the next
    // frame's step.
    CFrameClock::Update();
}
