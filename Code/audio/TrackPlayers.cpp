/*
 * Steps two state machines, mission and ambient, that take turns on one music stream. Load or
 * ChooseTrack only sets the wanted track and state 0; Update, given the stream's value v, makes
 * the request, waits for -2, starts playback and later sees the stop through to idle. While the
 * mission player is busy the ambient one makes no new choice, though its current state is still
 * stepped. For the ambient choice a script track outranks rain and rain outranks sound zones;
 * water and riots count when none of these gives a track.
 */
#include "Code/audio/TrackPlayers.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/Radio.h"
#include "Code/audio/SoundList.h"
#include "Code/audio/SoundZones.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/LoadingScreen.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"
#include "OS/OsLog.h"
#include "OS/OsThread.h"

namespace {

constexpr int32_t kScriptTrackTable[CMissionTrackPlayer::kScriptTracks] = {180, 175, 178, 179, 178, 175, 175, 175,
                                                                            175, 176, 184, 183, 182, 181, 0,   0};
// The wait of a mission track load: 1 ms steps, for at most about ten seconds.
constexpr int32_t kLoadWaitSteps = 10000;
constexpr int32_t kRadioHoldMs = 30000;

// A negative group means no channel has been assigned, and the call does nothing; the three
// helpers below follow the same rule.
void ChannelVolume(int16_t group, float db)
{
    if (group >= 0)
        CAudioDevice::SetChannelVolume(group, 0, db);
}
void ChannelPitch(int16_t group, float scale)
{
    if (group >= 0)
        CAudioDevice::SetChannelPitchScale(group, 0, scale);
}
void ChannelFlags(int16_t group, int32_t flags)
{
    if (group >= 0)
        CAudioDevice::SetChannelFlags(group, 0, flags);
}
void ChannelStop(int16_t group)
{
    if (group >= 0)
        CAudioDevice::StopChannel(group, 0);
}

// The stopping states both players share (4 is each player's own).
bool StepStop(int32_t* state, int16_t group, int32_t v)
{
    switch (*state) {
    case 5:
        ChannelStop(group);
        *state = 6;
        return true;
    case 6:
        CAudioDevice::StopTrack();
        *state = 7;
        return true;
    // The state stays 7 for as many updates as the stream needs: -7 or -2 repeats the stop, -6 or
    // -8 ends in idle, and other values just wait.
    case 7:
        // A failed request (-8) has nothing left to stop: the stream keeps reporting it until the next request.
        if (v == -7 || v == -2)
            CAudioDevice::StopTrack();
        else if (v == -6 || v == -8)
            *state = 8;
        return true;
    default:
        return false;
    }
}

// Lands exactly on the target instead of overshooting: -20.3 towards -20 by 1 gives -20.
float MoveTowards(float value, float target, float step)
{
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

} // namespace

// ---- mission track ----

void CMissionTrackPlayer::Init(int16_t streamGroup)
{
    group = streamGroup;
    state = kIdle;
    track = -1;
    loop = 0;
    playRequested = paused = false;
}

int32_t CMissionTrackPlayer::ScriptTrack(int32_t index)
{
    // An index outside 0..15 gives track 0, the same as the last two table entries.
    return index >= 0 && index < kScriptTracks ? kScriptTrackTable[index] : 0;
}

void CMissionTrackPlayer::Load(int32_t t, bool wait)
{
    startMs = 0;
    state = 0;
    track = t;
    CAudioSystem::HoldRadio(kRadioHoldMs);
    // Whatever holds the stream is stopped before the new request, which Update makes from state
    // 0. Without wait, Load returns before that request is made.
    CAudioDevice::StopTrack();
    CAudioDevice::Service();
    if (wait) {
        // A track that never prepares ends the wait when the stream reports it failed.
        int32_t step = 0;
        // Update moves the state on, so the wait has to call it: one pass makes the request, and a
        // later pass that sees -2 reaches state 2.
        for (; step < kLoadWaitSteps && state != 2; ++step) {
            const int32_t v = CAudioDevice::GetStreamState();
            // In state 0 a -8 can still belong to an earlier request, so it counts as this track's
            // failure only once the state is 1.
            if (state == 1 && v == -8)
                break;
            Update(v);
            CAudioDevice::Service();
            OsSleepMicroseconds(1000);
        }
        if (step == kLoadWaitSteps)
            OsLogFormat("audio: track %d did not prepare, carrying on", static_cast<int>(t));
    }
    // Renews the hold, as the wait may have used up about ten of its thirty seconds.
    CAudioSystem::HoldRadio(kRadioHoldMs);
}

void CMissionTrackPlayer::LoadScriptTrack(int32_t index, bool wait) { Load(ScriptTrack(index), wait); }

void CMissionTrackPlayer::Play()
{
    // Only records the wish, which Update honours in state 2, so Play may be called before the
    // track is prepared.
    playRequested = true;
    paused = false;
}

void CMissionTrackPlayer::Stop()
{
    // An idle player must not become busy again, nor a stop under way start over, so states 4 to 8
    // are left alone.
    if (state >= 0 && state <= 3)
        state = 4;
    playRequested = paused = false;
}

int32_t CMissionTrackPlayer::GetStage()
{
    switch (state) {
    case 0:
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 3;
    case 4:
    case 5:
    case 6:
    case 7:
        return 4;
    default:
        return 0;
    }
}

void CMissionTrackPlayer::Update(int32_t v)
{
    playingTrack = CAudioDevice::GetPlayingTrackId();
    streamValue = v;
    lengthMs = CAudioDevice::GetTrackLength();
    switch (state) {
    case 0:
        CAudioDevice::RequestTrack(track, -1, startMs, loop, 0, 0, 0);
        // Moving on at once keeps the next update from requesting the track again.
        state = 1;
        break;
    case 1:
        if (v == -2)
            state = 2;
        break;
    case 2:
        if (playRequested) {
            CAudioDevice::ClearUserTrackMode();
            // Flags and volume are set before PlayTrack so that the track starts with them.
            ChannelFlags(group, 39);
            ChannelVolume(group, -3.0f);
            CAudioDevice::PlayTrack();
            playRequested = false;
            state = 3;
        }
        break;
    case 3:
        // A pitch scale of 0 holds the track while the state stays 3, so playback resumes without
        // a new request.
        ChannelPitch(group, CFrameClock::IsPaused() || paused ? 0.0f : 1.0f);
        // The script's mute holds the track silent.
        ChannelVolume(group, CAudioSystem::scriptTrackMute ? -100.0f : -3.0f);
        // A track that ends by itself goes straight to idle, with no stopping steps.
        if (v == -6)
            state = kIdle;
        break;
    case 4:
        CAudioDevice::StopTrack();
        state = 7;
        break;
    default:
        StepStop(&state, group, v);
        break;
    }
}

// ---- ambient track ----

void CAmbientTrackPlayer::Init(int16_t streamGroup)
{
    group = streamGroup;
    state = kIdle;
    volume = -100.0f;
    pitch = 1.0f;
    track = -1;
    loop = 3;
}

void CAmbientTrackPlayer::Reset()
{
    // Clears what was chosen and remembered, but not track, state or volume: a track still playing
    // has to be stopped separately.
    silenceRadio = radioSilenced = startAtZero = false;
    zoneStation = -1;
    scriptTrack = -1;
    keptPosition = -1;
    keptTime = 0;
}

void CAmbientTrackPlayer::StopForMenu()
{
    if (state >= 0 && state <= 3)
        state = 4;
    silenceRadio = radioSilenced = startAtZero = false;
}

void CAmbientTrackPlayer::ClearScriptTrack()
{
    // Tested first, because the two calls below change state and clear scriptTrack.
    const bool scriptPlays = scriptTrack >= 0 && track == scriptTrack && state >= 0 && state <= 3;
    StopForMenu();
    Reset();
    // The script's track keeps no position: its stop begins now, while it is still known as the script's.
    if (scriptPlays)
        BeginStop(-1);
}

void CAmbientTrackPlayer::BeginStop(int32_t v)
{
    // A v of 0 or more is a play position; negative values are stream states and hold no place to
    // resume from.
    if (track == scriptTrack || v < 0) {
        keptPosition = -1;
        keptTime = 0;
    } else {
        keptPosition = v;
        keptTime = CFrameClock::gameTimeMs;
    }
    volume = -100.0f;
    CAudioDevice::StopTrack();
    state = 7;
}

CAmbientTrackPlayer::ZoneChoice CAmbientTrackPlayer::ForZone(int32_t zoneId, float distance, float height)
{
    struct Row {
        int16_t id, track;
    };
    // Zones with a fixed track at -6 dB.
    static constexpr Row kFixed[] = {{8, 165},  {12, 168}, {15, 164}, {17, 146}, {19, 138}, {20, 136}, {21, 135},
                                     {23, 148}, {24, 159}, {25, 158}, {26, 154}, {28, 147}, {29, 147}, {34, 162},
                                     {36, 155}, {37, 144}, {39, 163}, {41, 169}, {44, 152}, {48, 137}, {50, 173},
                                     {51, 156}, {64, 151}, {66, 170}, {67, 171}};
    // The distance is divided by 5 before the rolloff, and -6 dB is then added: a rolloff of -10
    // dB gives -16 dB.
    const float rolled = AudioDistanceRolloff(distance / 5.0f) - 6.0f;
    ZoneChoice c;
    switch (zoneId) {
    case 4:
        c.track = 143;
        // Below height 1372 the level drops 9 dB per unit: 1370 gives -24 dB.
        c.volume = height > 1372.0f ? -6.0f : -6.0f - 9.0f * (1372.0f - height);
        return c;
    case 5:
        c.track = 140;
        c.volume = rolled;
        return c;
    case 10:
        c.track = 139;
        c.volume = rolled;
        return c;
    case 13:
        c.track = 157;
        c.volume = rolled;
        c.silenceRadio = true;
        return c;
    case 30:
        c.station = CStatTracker::FavouriteRadioStation();
        return c;
    default:
        break;
    }
    if (zoneId >= 52 && zoneId <= 62) {
        // Zone 52 asks for station 1 and zone 62 for station 11; track stays -1.
        c.station = zoneId - 51;
        return c;
    }
    for (const Row& r : kFixed)
        if (r.id == zoneId) {
            c.track = r.track;
            c.silenceRadio = zoneId == 41;
            c.startAtZero = zoneId == 37;
            return c;
        }
    // An unlisted zone returns the defaults, with neither track nor station, and so acts like no
    // zone.
    return c;
}

void CAmbientTrackPlayer::ChooseTrack()
{
    silenceRadio = false;
    startAtZero = false;
    // Kept so that leaving a station zone can be noticed below, after zoneStation is cleared.
    const int8_t previousStation = zoneStation;
    zoneStation = -1;

    const CVec3& camera = CGameCamera::GetPosition();
    int32_t t = -1;
    float target = -6.0f;
    const float rain = CWeatherSystem::rain;
    if (scriptTrack >= 0) {
        t = scriptTrack;
        startAtZero = true;
        silenceRadio = true;
    } else if (rain > 0.0f && currentArea == 0 && !CAttributeZones::PlayerInNoWeatherZone() &&
               !CAttributeZones::CameraInNoWeatherZone()) {
        t = kRainTrack;
        // Rain of 1 gives -6 dB and 0.1 gives -26 dB; the test for rain above 0 keeps the
        // logarithm finite.
        target = 20.0f * std::log10(rain) - 6.0f;
    } else {
        int32_t zoneId = -1;
        float distance = 0.0f;
        // Distances are the listener's, where the zones were found.
        if (CSoundZones::sphereHitCount > 0) {
            // Only the first hit is used, and spheres go before boxes.
            const SoundSphereZone& z = CSoundZones::spheres[CSoundZones::sphereHits[0]];
            zoneId = z.id;
            distance = AudioListenerOffset(CVec3(z.centre[0], z.centre[1], z.centre[2])).Length();
        } else if (CSoundZones::boxHitCount > 0) {
            // A box keeps no centre: the distance is that of the world origin.
            zoneId = CSoundZones::boxes[CSoundZones::boxHits[0]].id;
            distance = AudioListenerOffset(CVec3(0.0f, 0.0f, 0.0f)).Length();
        }
        if (zoneId >= 0) {
            const ZoneChoice c = ForZone(zoneId, distance, camera.z);
            t = c.track;
            target = c.volume;
            silenceRadio = c.silenceRadio;
            startAtZero = c.startAtZero;
            zoneStation = static_cast<int8_t>(c.station);
        }
    }

    const bool radioBusy = CRadio::IsBusy();
    // A wrong station is only stopped here; a later call that finds the radio free starts the
    // zone's own. The return leaves the ambient track as it is.
    if (zoneStation >= 0) {
        if (!radioBusy)
            CAudioSystem::PlayRadioStation(zoneStation, 2);
        else if (CRadio::GetStation() != zoneStation)
            CAudioSystem::StopRadio(nullptr, 0);
        return;
    }
    // The first call after leaving a station zone just stops the radio; the next one chooses
    // normally.
    if (previousStation >= 0) {
        if (radioBusy)
            CAudioSystem::StopRadio(nullptr, 0);
        return;
    }
    // A playing radio keeps the stream unless the choice silences it. Even then the track starts
    // in a later call, once the radio is no longer busy.
    if (radioBusy) {
        if (silenceRadio) {
            CAudioSystem::StopRadio(nullptr, 0);
            CAudioSystem::PlayFrontEndSound(35, 0.0f, 1.0f);
        }
        radioSilenced = silenceRadio;
        return;
    }

    const bool idle = state == kIdle;
    const auto start = [](int32_t which, float db, float speed) {
        track = which;
        state = 0;
        volume = db;
        pitch = speed;
    };
    // Another track fades to -40 dB, then stops.
    const auto fadeOut = [] {
        // From -6 dB this takes about 85 calls to reach -40 dB, and the call after that begins the
        // stop.
        if (volume > -40.0f)
            volume -= 0.4f;
        else if (state >= 0 && state <= 3)
            state = 4;
    };
    if (t >= 0) {
        // The script's track starts at -2 dB without a fade, and any other track is stopped for it
        // at once.
        if (t == scriptTrack) {
            if (idle)
                start(t, -2.0f, 1.0f);
            else if (track != t)
                StopForMenu();
        } else if (idle) {
            start(t, -34.0f, 1.0f);
        } else if (track == t) {
            // Rises 1 dB per call, so -34 to -6 dB takes 28 calls; a lower target applies
            // immediately.
            volume = std::min(volume + 1.0f, target);
        } else {
            fadeOut();
        }
        return;
    }

    // Open air: the water, a riot, or nothing.
    const bool underWater = cameraUnderwaterFactor >= 0.5f;
    float waterVolume = 14.0f, waterPitch = 0.0625f;
    if (!underWater) {
        const float a = CWaterSurface::nearestWaterDistance;
        const float dz = camera.z - CWaterSurface::nearestWaterHeight;
        // The two offsets combine as the legs of a right triangle: 3 and 4 give a distance of 5.
        waterVolume = AudioDistanceRolloff(std::sqrt(a * a + dz * dz) / 1.75f) - 12.0f;
        waterPitch = 1.0f;
    }
    // The limit equals the starting volume, so water that would be quieter than its own fade-in is
    // not started.
    const bool waterUsable = underWater || waterVolume > -34.0f;
    if (waterUsable && !CAudioSystem::IsRadioHeld()) {
        if (idle)
            start(kWaterTrack, -34.0f, underWater ? 0.0625f : 1.0f);
        else if (track == kWaterTrack)
            volume = MoveTowards(volume, waterVolume, 1.0f);
        else
            fadeOut();
        // Diving takes the pitch from 1 to 0.0625 in four calls: 0.75, 0.5, 0.25, 0.0625.
        pitch = MoveTowards(pitch, waterPitch, 0.25f);
    } else if (IsPlayerInRiotArea() && currentArea == 0) {
        if (idle)
            start(kRiotTrack, -34.0f, 1.0f);
        else if (track == kRiotTrack)
            volume = std::min(volume + 1.0f, -12.0f);
        else
            fadeOut();
    } else if (!idle) {
        if (track == kWaterTrack) {
            // Unusable water is muted at once but stopped only below -40 dB, so between -40 and
            // -34 dB it runs on silently and can return without a new request.
            volume = -100.0f;
            if (waterVolume < -40.0f && state >= 0 && state <= 3)
                state = 4;
        } else if (rain > 0.0f && volume > -40.0f) {
            // Reached when rain falls but was not chosen, for example in a no-weather zone; the
            // track fades before the branch below stops it.
            volume -= 0.4f;
        } else {
            if (state >= 0 && state <= 3)
                state = 4;
            if (CAudioSystem::VehicleHasRadio())
                CAudioSystem::PlayRadioStation(CRadio::GetStation(), 0);
        }
        pitch = 1.0f;
    }
}

void CAmbientTrackPlayer::Update(int32_t v)
{
    const bool paused = CFrameClock::IsPaused();
    // Only the choice is suspended here; the switch still runs, so a stop already begun can
    // finish.
    if (!CMissionTrackPlayer::IsBusy() && !paused && !CGameFlow::firstStartPending && !CLoadingScreen::IsUp())
        ChooseTrack();
    switch (state) {
    case 0:
        // The state stays 0, so the request is tried again on each update until the hold ends.
        if (CAudioSystem::IsRadioHeld())
            break;
        if (startAtZero) {
            startMs = 0;
        } else if (keptPosition < 0) {
            startMs = AudioRandomInt(0, 600000);
        } else {
            const int32_t elapsed = keptTime != 0 ? static_cast<int32_t>(CFrameClock::gameTimeMs - keptTime) : 0;
            // Resumes as if the track had played on, but at least 7 seconds further: kept at
            // 50000, it resumes at 57000 after 3000 ms away and at 70000 after 20000 ms.
            startMs = std::max(keptPosition + elapsed, keptPosition + 7000);
        }
        CAudioDevice::RequestTrack(track, -1, startMs, loop, 0, 0, 0);
        state = 1;
        break;
    case 1:
        if (v == -2)
            state = 2;
        break;
    case 2:
        CAudioDevice::ClearUserTrackMode();
        ChannelVolume(group, volume);
        ChannelFlags(group, 33);
        CAudioDevice::PlayTrack();
        state = 3;
        break;
    case 3:
        ChannelPitch(group, paused || CGameFlow::firstStartPending ? 0.0f : pitch);
        ChannelVolume(group, volume);
        break;
    case 4:
        // If the track was playing, v is still its position here, which BeginStop keeps for the
        // next start.
        BeginStop(v);
        break;
    default:
        StepStop(&state, group, v);
        break;
    }
}
