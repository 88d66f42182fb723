/*
 * Runs the game's sound on top of the device: start-up, the regular update, resets and shutdown,
 * plus the sharing of one stream channel between the radio, the ambient track and the mission or
 * cut-scene track. Initialise sets `active` as its last step, and the lifecycle methods return at
 * once without it. Start then waits for the core banks, and Update moves the players, emitters and
 * sound list on. Before a mission or cut-scene track loads, the current stream user is stopped and
 * waited for. The radio comes back through savedStation, or through the resume flags that Update
 * acts on.
 */
#include "Code/audio/AudioSystem.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/audio/EventVolumeTable.h"
#include "Code/audio/PoliceRadio.h"
#include "Code/audio/Radio.h"
#include "Code/audio/TrackPlayers.h"
#include "Code/audio/UserMusicLibrary.h"
#include "Code/audio/VehicleSoundEmitter.h"
#include "Code/audio/WeatherSoundEmitter.h"
#include "Code/camera/GameCamera.h"
#include "Code/scene/CutscenePlayer.h"
#include "OS/OsLifecycle.h"
#include "OS/OsLog.h"
#include "OS/OsThread.h"

namespace {

struct BankInSlot {
    int32_t bank, slot;
};

// The banks every game needs before it starts.
constexpr BankInSlot kCoreBanks[] = {{39, 2},  {27, 3},   {138, 19}, {0, 41},  {59, 0},   {52, 4},
                                     {143, 5}, {51, 31}, {105, 6},  {74, 17}, {128, 32}, {13, 18}};
// How long Start waits for them: 20 ms steps for at most five seconds.
constexpr int32_t kCoreBankWaitSteps = 250;

// One reading of the stream state goes to all three, so they judge the same moment. WaitUntilIdle
// calls this too, because the players would not advance while it blocks.
void UpdateTrackPlayersAndRadio(int32_t streamState)
{
    CMissionTrackPlayer::Update(streamState);
    CAmbientTrackPlayer::Update(streamState);
    CRadio::Update(streamState);
}
// The settings of the vehicle whose radio the player hears (driving or riding), null when none.
const CVehicleAudioSettings* RadioVehicleSettings() { return CVehicleSoundEmitter::GetRadioVehicleSettings(); }
// The vehicle is looked up at the time of the call and may be null, so both callers ask
// VehicleHasRadio first.
void RestartVehicleRadio() { CRadio::StartForVehicle(RadioVehicleSettings()); }
bool RadioIsBusy() { return CRadio::IsBusy(); }
// With null settings no vehicle gets its station back, which suits the menu and shutdown.
void StopRadio(bool wait) { CRadio::Stop(nullptr, wait); }
// Stops the radio of the vehicle the player hears for a track: its station goes back to the vehicle's settings.
void StopVehicleRadio(bool wait)
{
    // The lookup gives a const pointer, but handing the station back means writing to the
    // settings, hence the cast.
    CRadio::Stop(const_cast<CVehicleAudioSettings*>(RadioVehicleSettings()), wait);
}
void ResetRadio()
{
    // Needs streamGroup to be allocated already, which is why Initialise calls this after
    // AllocateChannelGroup.
    CRadio::group = static_cast<int16_t>(CAudioSystem::streamGroup);
    CRadio::Reset();
}
// A station kept over a track comes back on the radio of the vehicle the player now hears.
void RestartStation(int32_t station)
{
    // The settings are replaced before the station starts, since the player may have changed
    // vehicle during the track. The filter mode and parameter are taken from the current sequence,
    // so the sound keeps its filter.
    CRadio::radioSettings = const_cast<CVehicleAudioSettings*>(RadioVehicleSettings());
    CRadio::StartStation(station, CRadio::currentSequence.filterMode, false, CRadio::currentSequence.filterParam);
}
bool AmbientTrackIsBusy() { return CAmbientTrackPlayer::IsBusy(); }
void StopAmbientTrack() { CAmbientTrackPlayer::StopForMenu(); }
void ResetAmbientTrack() { CAmbientTrackPlayer::Reset(); }
void ResetOtherEmitters()
{
    CAudioSystem::script.Reset();
}

// The mission track player (also the cut-scene track's) is busy while its track is requested, prepared, playing
// or stopping.
bool MissionTrackIsBusy() { return CMissionTrackPlayer::IsBusy(); }

// The waits for the radio or a track player to go idle: 2 ms steps for at most five seconds.
constexpr int32_t kIdleWaitSteps = 2500;

// Stops whichever of the radio, the ambient track and the mission track is busy, first found first, and waits for
// it (the radio's station is kept in `savedStation` when `keepStation`).
void StopBusyStreamUser(bool keepStation)
{
    // One branch is enough because the three users share a single stream channel. The results of
    // the waits are not checked: after a timeout the caller goes on regardless.
    if (RadioIsBusy()) {
        if (keepStation) {
            // Read before the stop, while the radio still has a station to report.
            // StopCutsceneTrack later restarts it.
            CAudioSystem::savedStation = static_cast<int8_t>(CRadio::GetStation());
            StopVehicleRadio(true);
            CAudioSystem::PlayFrontEndSound(35, 0.0f, 1.0f);
        } else {
            StopRadio(true);
        }
        CAudioSystem::WaitUntilIdle(&RadioIsBusy);
    } else if (AmbientTrackIsBusy()) {
        StopAmbientTrack();
        CAudioSystem::WaitUntilIdle(&AmbientTrackIsBusy);
        // A preload leaves the ambient player's state as it is; the menu path clears it.
        if (!keepStation)
            ResetAmbientTrack();
    } else if (MissionTrackIsBusy()) {
        CMissionTrackPlayer::Stop();
        CAudioSystem::WaitUntilIdle(&MissionTrackIsBusy);
    }
}

} // namespace

int32_t CAudioSystem::GetRadioState() { return CRadio::IsRetuning() ? 1 : 0; }

int32_t CAudioSystem::GetRadioStation() { return CRadio::GetStation(); }

void CAudioSystem::SetRadioStation(int32_t station)
{
    // The call returns a stage from 0 to 4, so the station is also refused while a track is
    // requested, prepared or stopping, not just while it plays.
    if (IsMissionTrackPlaying() == 0)
        CRadio::SetStation(station);
}

void CAudioSystem::PlayRadioStation(int32_t station, int32_t flags)
{
    if (IsMissionTrackPlaying() == 0)
        CRadio::StartStation(station, flags, false, CRadio::currentSequence.filterParam);
}

const int32_t* CAudioSystem::GetRadioStats() { return CRadio::GetListeningTimes(); }

const char* CAudioSystem::GetRadioStationTextKey(int32_t station) { return CRadio::GetStationTextKey(station); }

bool CAudioSystem::IsRadioBusy() { return CRadio::IsBusy(); }

bool CAudioSystem::IsRadioOn() { return CRadio::IsVehicleRadioOn(); }

void CAudioSystem::StartVehicleRadio(const CVehicleAudioSettings* settings)
{
    if (IsMissionTrackPlaying() != 0 && !resumeRadioAfterTrack)
        return;
    CRadio::StartForVehicle(settings);
}

void CAudioSystem::StopRadio(CVehicleAudioSettings* settings, int32_t wait) { CRadio::Stop(settings, wait != 0); }

void CAudioSystem::SetRadioFilterEnabled(bool on) { CRadio::SetFilterEnabled(on); }

void CAudioSystem::SetRadioArtOption(int32_t v) { CRadio::SetAutoRetune(v != 0); }

void CAudioSystem::SetRadioFilter(int32_t mode)
{
    // The radio is given the mode even with the filter switched off; the device hears of it only
    // while the filter is on.
    CRadio::SetFilter(mode, 1.0f);
    if (CRadio::filterEnabled)
        CAudioDevice::SetUserTrackMode(mode, 1.0f);
}

bool CAudioSystem::Initialise()
{
    // Cleared first, so a start that fails halfway leaves the other methods doing nothing.
    active = 0;
    eventTableMissing = 0;
    // A failed start leaves nothing of the device behind.
    const auto fail = [] {
        // The sound list goes before the device, the same order as in Shutdown.
        CSoundList::Get().Free();
        CAudioDevice::Shutdown();
        return false;
    };
    if (!CAudioDevice::Initialise())
        return fail();
    // One channel for the whole stream side: the radio and both track players are given this same
    // group.
    streamGroup = CAudioDevice::AllocateChannelGroup(1);
    ResetRadio();
    CMissionTrackPlayer::Init(static_cast<int16_t>(streamGroup));
    CAmbientTrackPlayer::Init(static_cast<int16_t>(streamGroup));
    if (!CSoundList::Get().Initialise())
        return fail();
    if (!CEventVolumeTable::Load()) {
        eventTableMissing = 1;
        return fail();
    }
    // The front end and the two requests below must use the same pick, so it is drawn once. A pick
    // of 2 loads sounds 4 and 5 of bank 82 into slots 2 and 5.
    const auto t = static_cast<int8_t>(AudioRandomInt(0, 3));
    frontEnd.Initialise(t);
    CAudioDevice::RequestBank(60, 1);
    CAudioDevice::RequestBank(59, 0);
    CAudioDevice::RequestBank(28, 42);
    CAudioDevice::RequestSound(82, 2 * t, 2);
    CAudioDevice::RequestSound(82, 2 * t + 1, 5);
    // Effects begin faded out. Update raises the fade only while the game is paused, so otherwise
    // a caller has to do it through SetEffectsFade.
    SetEffectsFade(0.0f);
    CPedVoiceEmitter::ResetSpeechState();
    CPedVoiceEmitter::ResetSpeechTimers();
    globalVoice.Setup();
    CVehicleSoundEmitter::ResetClassState();
    // The police radio starts idle with no cool-down.
    CPoliceRadioEmitter::reportState = 0;
    CPoliceRadioEmitter::cooldownUntil = 0;
    CPoliceRadioEmitter::reportingEmitter = nullptr;
    CPoliceRadioEmitter::currentPhrase = nullptr;
    CPoliceRadioEmitter::currentSound = nullptr;
    CPoliceRadioEmitter::volumeOffset = 0.0f;
    const BankInSlot shared[] = {{0, 41}, {128, 32}, {138, 19}, {13, 18}, {74, 17},
                                 {52, 4}, {105, 6},  {51, 31},  {52, 4}};
    // Nothing here waits for the banks to arrive; Start does the polling.
    for (const BankInSlot& b : shared)
        CAudioDevice::RequestBank(b.bank, b.slot);
    script.InitialiseSlots();
    for (CCollisionRecord& r : collision.records)
        r = CCollisionRecord{};
    collision.recordCount = 0;
    // -1 means no station is kept; StopCutsceneTrack takes 0 and above as a station to restore.
    savedStation = -1;
    resumeRadioAfterTrack = 0;
    active = 1;
    return true;
}

void CAudioSystem::Start()
{
    if (!active)
        return;
    // Comes before the bank loads because the title sounds were requested into slots 2 and 5,
    // which the core banks 39 and 143 need.
    frontEnd.OnEvent(51, 0.0f, 1.0f);
    Update();
    collision.LoadBanks();
    // Made once and kept until Shutdown, so a second Start reuses the emitter instead of leaking
    // it.
    if (!globalWeapon)
        globalWeapon = new CGlobalWeaponSoundEmitter;
    globalWeapon->Prepare();
    const auto allLoaded = [] {
        for (const BankInSlot& b : kCoreBanks)
            if (!CAudioDevice::IsBankLoaded(b.bank, b.slot))
                return false;
        return true;
    };
    // The check comes before the sleep, so banks that are already there cost no delay. If the last
    // one arrives during the third step, the wait is about 60 ms.
    for (int32_t step = 0; step < kCoreBankWaitSteps && !allLoaded(); ++step) {
        OsSleepMicroseconds(20000);
        CAudioDevice::Service();
    }
    // A missing bank does not stop the game; it is logged by number and play starts without it.
    for (const BankInSlot& b : kCoreBanks)
        if (!CAudioDevice::IsBankLoaded(b.bank, b.slot))
            OsLogFormat("audio: bank %d never arrived in slot %d", b.bank, b.slot);
}

void CAudioSystem::Update()
{
    // Without an audio context the whole update is skipped, so the track players stand still too
    // and WaitUntilIdle can run into its time limit.
    if (!active || !OsAudioGetContext())
        return;
    const bool paused = CFrameClock::IsPaused();
    frontEnd.OnEvent(31, 0.0f, 1.0f);
    if (!paused)
        frontEnd.OnEvent(36, 0.0f, 1.0f);
    const int32_t s = CAudioDevice::GetStreamState();
    // The radio's return takes two readings. A -4 with resumeRadioAfterTrack set just arms
    // radioResumePending, and a later -6 restarts the radio. A -6 that was not armed does nothing.
    if (s == -4 && resumeRadioAfterTrack) {
        radioResumePending = 1;
    } else if (s == -6 && radioResumePending) {
        // Cleared before the vehicle is checked, so a player without a radio at this moment loses
        // the resume rather than getting it later.
        radioResumePending = 0;
        if (VehicleHasRadio())
            RestartVehicleRadio();
    }
    UpdateTrackPlayersAndRadio(s);
    // The emitter exists only after Start, and the player may have no ped, so both are tested.
    if (globalWeapon && CPlayerRecord::GetPed(-1))
        globalWeapon->UpdateAmbience();
    collision.ExpireScrapes();
    // While paused the fades are forced to 1 so that a fade in progress cannot mute the menu.
    // Unpaused, they are left to whoever drives them, and only the world factor is set: 0 during a
    // cut-scene, else 1.
    if (paused) {
        SetMusicFade(1.0f);
        SetEffectsFade(1.0f);
        CAudioDevice::SetWorldFactor(1.0f);
    } else {
        CAudioDevice::SetWorldFactor(CCutscenePlayer::cutsceneRunning ? 0.0f : 1.0f);
    }
    script.Update();
    CPedVoiceEmitter::UpdateSpeechSlots();
    CSoundList::Get().Update();
    CPoliceRadioEmitter::Service();
}

void CAudioSystem::ResetForMenu()
{
    if (!active)
        return;
    CSoundList& list = CSoundList::Get();
    list.Update();
    // Stopped and waited for before the resets below, since the wait polls the busy state of the
    // very players that are then reset.
    StopBusyStreamUser(false);
    ResetRadio();
    ResetAmbientTrack();
    frontEnd.OnEvent(36, 0.0f, 1.0f);
    frontEnd.OnEvent(35, 0.0f, 1.0f);
    frontEnd.Reset();
    collision.ClearScrapes();
    ResetOtherEmitters();
    CWeatherSoundEmitter::ResetRain();
    if (globalWeapon)
        globalWeapon->Reset();
    CPoliceRadioEmitter::Reset();
    CPedVoiceEmitter::ResetSpeechTimers();
    list.StopAll();
    // A second list update inside this call, so anything StopAll left to do does not wait for the
    // next regular Update.
    list.Update();
    // The list runs on real time from here until UseGameClock switches it back.
    list.SetRealTimeClock(true);
    // Station and resume flag are dropped together, so a later track stop cannot bring back a
    // radio from before the menu.
    savedStation = -1;
    resumeRadioAfterTrack = 0;
}

void CAudioSystem::StopPoliceRadio(bool immediately) { CPoliceRadioEmitter::Stop(immediately); }

// Narrower than ResetForMenu: the radio, the track players, the global weapon emitter, the police
// radio and savedStation are not touched.
void CAudioSystem::StopAllSounds()
{
    if (!active)
        return;
    CSoundList& list = CSoundList::Get();
    list.Update();
    frontEnd.OnEvent(36, 0.0f, 1.0f);
    frontEnd.OnEvent(35, 0.0f, 1.0f);
    frontEnd.Reset();
    collision.ClearScrapes();
    ResetOtherEmitters();
    CWeatherSoundEmitter::ResetRain();
    CPedVoiceEmitter::ResetSpeechTimers();
    list.StopAll();
    list.Update();
    list.SetRealTimeClock(true);
}

void CAudioSystem::UseGameClock()
{
    if (active)
        CSoundList::Get().SetRealTimeClock(false);
}

void CAudioSystem::Shutdown()
{
    if (!active)
        return;
    CSoundList& list = CSoundList::Get();
    // The :: picks the helper at the top of the file; without it the name would mean the member
    // StopRadio, which takes other arguments. Of the three stream users only the ambient track is
    // waited for here.
    if (RadioIsBusy()) {
        ::StopRadio(false);
    } else if (AmbientTrackIsBusy()) {
        StopAmbientTrack();
        WaitUntilIdle(&AmbientTrackIsBusy);
    } else if (MissionTrackIsBusy()) {
        CMissionTrackPlayer::Stop();
    }
    ResetRadio();
    frontEnd.OnEvent(36, 0.0f, 1.0f);
    frontEnd.OnEvent(35, 0.0f, 1.0f);
    frontEnd.Reset();
    collision.ClearScrapes();
    ResetOtherEmitters();
    CWeatherSoundEmitter::ResetRain();
    // Deleting null is harmless if Start never ran. The pointer is then nulled because
    // PlayWeaponSound and Start test it.
    delete globalWeapon;
    globalWeapon = nullptr;
    CPedVoiceEmitter::ResetSpeechTimers();
    list.StopAll();
    // The list is freed while the device still exists; the reverse order would leave it holding
    // sounds of a closed device.
    list.Free();
    CAudioDevice::Shutdown();
    CEventVolumeTable::Free();
    CUserMusicLibrary::Shutdown();
    // Cleared last, so a repeated Shutdown returns at its first test.
    active = 0;
}

void CAudioSystem::PlayFrontEndSound(int32_t event, float db, float speed)
{
    if (active)
        frontEnd.OnEvent(event, db, speed);
}

void CAudioSystem::PlayFrontEndTheme()
{
    if (!active)
        return;
    frontEnd.OnEvent(50, 0.0f, 1.0f);
    // Updates the list at once, so the theme does not depend on a regular Update following.
    CSoundList::Get().Update();
}

float CAudioSystem::SetMusicVolume(int32_t level)
{
    // Level 64 gives 1.0 and 16 gives 0.25. There is no clamp, so a level above 64 gives a factor
    // above 1.
    const float v = static_cast<float>(level) / 64.0f;
    CAudioDevice::SetMusicVolume(v);
    return v;
}

float CAudioSystem::SetEffectsVolume(int32_t level)
{
    const float v = static_cast<float>(level) / 64.0f;
    CAudioDevice::SetEffectsVolume(v);
    return v;
}

void CAudioSystem::HoldRadio(int32_t ms)
{
    radioHoldSet = 1;
    radioHoldUntil = AudioTimeMs() + static_cast<uint32_t>(ms);
}

bool CAudioSystem::IsRadioHeld()
{
    // The signed difference survives the clock's wrap. A hold of 20 ms set at 4294967290 ends at
    // 14: at 4294967295 the difference is -15 and the hold stays, at 20 it is 6 and the hold is
    // cleared.
    if (radioHoldSet && static_cast<int32_t>(AudioTimeMs() - radioHoldUntil) > 0)
        radioHoldSet = 0;
    // The timer is one of three reasons: cinema borders and a busy mission track hold the radio as
    // well, whatever the time.
    return radioHoldSet || CGameCamera::cinemaBorders || CMissionTrackPlayer::IsBusy();
}

void CAudioSystem::DrawRadioStationName() { CRadio::DrawStationName(); }
void CAudioSystem::ResetRadioSession() { CRadio::ClearNewsStats(); }

bool CAudioSystem::WaitUntilIdle(bool (*busy)())
{
    for (int32_t step = 0; step < kIdleWaitSteps; ++step) {
        if (!busy())
            return true;
        // The caller is blocked here, so the players and the device must be moved on by hand; with
        // a bare sleep `busy` might never change.
        UpdateTrackPlayersAndRadio(CAudioDevice::GetStreamState());
        CAudioDevice::Service();
        OsSleepMicroseconds(2000);
    }
    // Asked once more because the last step's update may have finished the job after its own test.
    if (!busy())
        return true;
    OsLogFormat("audio: the stream did not go idle, carrying on");
    return false;
}

void CAudioSystem::PreloadCutsceneTrack(int32_t track, bool wait)
{
    // True keeps the station of a busy radio for StopCutsceneTrack to restore.
    StopBusyStreamUser(true);
    CMissionTrackPlayer::Load(track, wait);
}

void CAudioSystem::PreloadMissionTrack(int32_t index)
{
    StopBusyStreamUser(true);
    CMissionTrackPlayer::LoadScriptTrack(index, false);
}

void CAudioSystem::PlayCutsceneTrack() { CMissionTrackPlayer::Play(); }

void CAudioSystem::PlayMissionTrack(bool resume)
{
    CMissionTrackPlayer::Play();
    // Written on each play, so a track started without resume cancels what an earlier one asked
    // for.
    resumeRadioAfterTrack = resume ? 1 : 0;
}

int32_t CAudioSystem::IsMissionTrackPlaying() { return CMissionTrackPlayer::GetStage(); }

bool CAudioSystem::IsMissionTrackBusy() { return CMissionTrackPlayer::IsBusy(); }

void CAudioSystem::PauseMissionTrack(bool on) { CMissionTrackPlayer::SetPaused(on); }

bool CAudioSystem::IsAmbientTrackBusy() { return CAmbientTrackPlayer::IsBusy(); }

bool CAudioSystem::DoesAmbientSilenceRadio() { return CAmbientTrackPlayer::silenceRadio; }

bool CAudioSystem::HasZoneStation() { return CAmbientTrackPlayer::HasZoneStation(); }

bool CAudioSystem::VehicleHasRadio()
{
    const CVehicleAudioSettings* settings = RadioVehicleSettings();
    return settings && (settings->radioType == 0 || settings->radioType == 2 || settings->radioType == 3);
}

void CAudioSystem::StopCutsceneTrack(bool wait)
{
    CMissionTrackPlayer::Stop();
    if (wait) {
        // The radio uses the same stream channel, so the track has to let go of it before a
        // station starts.
        WaitUntilIdle(&MissionTrackIsBusy);
        // A station kept by the preload wins over the vehicle's own setting. It is forgotten even
        // if the player now has no radio, so it cannot turn up after a later track.
        if (savedStation >= 0) {
            if (VehicleHasRadio())
                RestartStation(savedStation);
            savedStation = -1;
        } else if (VehicleHasRadio()) {
            RestartVehicleRadio();
        }
    } else if (resumeRadioAfterTrack) {
        radioResumePending = 1;
    }
    // Cleared on both paths, otherwise a later -4 in Update would arm the resume again.
    resumeRadioAfterTrack = 0;
}

const TrackBeatWindow& CAudioSystem::GetTrackBeats()
{
    // Refilled on each call, so the returned reference shows the newest window; copy it to compare
    // two moments.
    CAudioDevice::GetTrackBeats(&beatWindow);
    return beatWindow;
}
