#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/CollisionSoundEmitter.h"
#include "Code/audio/DoorSoundEmitter.h"
#include "Code/audio/FrontEndSoundEmitter.h"
#include "Code/audio/MissionAudio.h"
#include "Code/audio/PedVoiceEmitter.h"
#include "Code/audio/WeaponSoundEmitter.h"

class CWorldEntity;
class CPedEntity;
struct CVehicleAudioSettings;

class CAudioSystem {
public:
    // A front-end audio event (0..101) at a dB offset and speed, played by the front-end emitter.
    static void PlayFrontEndSound(int32_t event, float db, float speed);
    // The radio's state the seated player's anims follow: 1 while the station is being retuned (the hand goes to the
    // radio), else 0.
    static int32_t GetRadioState();
    // The current station, 13 when none.
    static int32_t GetRadioStation();
    // Asks the radio for a station (12 becomes 13 without user tracks); refused while a mission track is staged.
    static void SetRadioStation(int32_t station);
    // Starts a station (the flags are its filter mode), unless a mission track is staged.
    static void PlayRadioStation(int32_t station, int32_t flags);
    // The radio's listening times per station (ms).
    static const int32_t* GetRadioStats();
    static const char* GetRadioStationTextKey(int32_t station);
    static bool IsRadioBusy();
    static bool IsRadioOn();
    // The device, the sound list, the event volume table and the start-up bank requests. False when one of them
    // fails; audio then stays silent and every operation of the lifecycle does nothing.
    static bool Initialise();
    // Set when Initialise stopped at a missing or short event volume table.
    inline static uint8_t eventTableMissing = 0;
    // The game proper starts: the title theme stops and the core banks are waited for.
    static void Start();
    static void Shutdown();
    // Front-end event 50 and one sound-list update: the title music at the front end.
    static void PlayFrontEndTheme();
    static bool IsFrontEndBankBorrowed() { return frontEnd.IsThemePlaying(); }
    // Master volumes: level / 64, returned.
    static float SetMusicVolume(int32_t level);
    static float SetEffectsVolume(int32_t level);
    static void SuspendBankLoading() { CAudioDevice::SuspendBankLoading(); }
    static void ResumeBankLoading() { CAudioDevice::ResumeBankLoading(); }
    // The radio of a vehicle the player gets into; not while a mission track is staged, unless the radio is to come
    // back after it.
    static void StartVehicleRadio(const CVehicleAudioSettings* settings);
    // Stops the radio; with settings (getting out) the station is handed back to them.
    static void StopRadio(CVehicleAudioSettings* settings, int32_t wait);
    // The radio is held for `ms` of real time.
    static void HoldRadio(int32_t ms);
    static bool IsRadioHeld();
    static void ReportObjectSwing(const CWorldEntity* entity) { doors.OnSwingEvent(entity); }
    static void ResetForMenu();

    inline static uint8_t resumeRadioAfterTrack = 0;
    inline static uint8_t radioResumePending = 0;
    inline static int8_t savedStation = -1;
    inline static int32_t streamGroup = -1;
    inline static CFrontEndSoundEmitter frontEnd;
    inline static CDoorSoundEmitter doors;
    inline static CCollisionSoundEmitter collision;
    // Initialise succeeded.
    inline static uint8_t active = 0;
    inline static uint8_t radioHoldSet = 0;
    inline static uint32_t radioHoldUntil = 0;
    // A contact of two entities (B may be null; the normal may be null): impactOnly skips the scrape, weight 0 (a
    // resting contact) makes no sound, gentle makes a quiet scrape.
    static void ReportCollision(const CWorldEntity* a, const CWorldEntity* b, uint8_t surfaceA, uint8_t surfaceB,
                                const CVec3& point, const CVec3* normal, bool impactOnly, float impulse, float weight,
                                bool gentle)
    {
        collision.ReportCollision(a, b, surfaceA, surfaceB, point, normal, impactOnly, impulse, weight, gentle);
    }
    // The radio options: the filter switch, the auto retune option and the filter mode.
    static void SetRadioFilterEnabled(bool on);
    static void SetRadioArtOption(int32_t v);
    static void SetRadioFilter(int32_t mode);
    // The bass state a car's stereo upgrade last handed over when it was fitted or removed (0 none, 1 on, 2 off).
    inline static int32_t bassBoost = 0;
    static void SetBassBoost(int32_t state) { bassBoost = state; }
    // The splash of an entity entering water: forced for a ped falling in; dB -100 takes the level from the
    // entity's speed (and, not forced, needs it to be falling).
    static void ReportSplash(CWorldEntity* entity, bool forced, float db)
    {
        collision.ReportSplash(entity, forced, db);
    }
    static void ReportSplashAt(float x, float y, float z, float db) { collision.ReportSplashAt(x, y, z, db); }
    // A bullet's impact sound on an entity (or none) at a point, by surface and angle in degrees.
    static void ReportBulletHit(const CWorldEntity* entity, int32_t surface, const CVec3& point, float angle)
    {
        collision.ReportBulletHit(entity, surface, point, angle);
    }
    // A glass sound event (123..128: crack, shatter, landing shard) at a point.
    static void ReportGlassSound(int32_t event, const CVec3& point) { collision.PlayGlassSound(event, point); }
    // A weapon sound event of something that fires without a ped of its own (vehicle guns, projectiles, the script).
    static void PlayWeaponSound(int32_t event, int32_t weaponType, CWorldEntity* entity)
    {
        if (globalWeapon)
            globalWeapon->OnWeaponEvent(event, weaponType, entity);
    }
    // Made by Start, freed by Shutdown.
    inline static CGlobalWeaponSoundEmitter* globalWeapon = nullptr;
    // The sound of a damaged or breaking object.
    static void ReportObjectDamaged(const CWorldEntity* object) { collision.ReportObjectDamaged(object); }
    // A line of the announcer voice about an entity (event 52, contexts 173..175): the line's offset, -1 refused.
    static int16_t SayGlobalVoice(int32_t event, int16_t context, CWorldEntity* entity, int32_t delayMs = 0,
                                  bool force = false, bool loud = false, bool play2D = false, float probability = 1.0f)
    {
        return globalVoice.Say(event, context, entity, delayMs, force, loud, play2D, probability);
    }
    inline static CGlobalVoiceEmitter globalVoice;
    // The mission script's sounds: its sound events (104, 1000..1190) at a point, on a ped, vehicle or object (also
    // the physics' event 1016 on objects), and the rope winch's keep-alive event 104 at a level and speed.
    static void ReportMissionSound(int32_t event, const CVec3& point) { script.ReportSoundAt(event, point); }
    static void ReportMissionSoundOnEntity(int32_t event, CWorldEntity* entity)
    {
        script.ReportSoundOn(event, entity, 0.0f, 1.0f);
    }
    static void ReportMissionSoundOnEntityLevel(int32_t event, CWorldEntity* entity, float volumeOffset, float speed)
    {
        script.ReportSoundOn(event, entity, volumeOffset, speed);
    }
    static void SetMusicFade(float f) { CAudioDevice::SetMusicFade(f); }
    static void SetEffectsFade(float f) { CAudioDevice::SetEffectsFade(f); }
    static void Update();
    static void UseGameClock();
    static void StopAllSounds();
    // Stops the police radio report (immediately: cuts its word at once).
    static void StopPoliceRadio(bool immediately);
    // At every world start, after the statistics are cleared: the radio forgets the statistics its news watches (the
    // restart path already runs ResetForMenu for the rest).
    static void ResetRadioSession();
    static void DrawRadioStationName();
    // The script's mission track by index 0..15: a busy radio (its station kept), ambient or mission track is
    // stopped first.
    static void PreloadMissionTrack(int32_t index);
    // Starts the loaded mission track; with `resume` the vehicle radio comes back when it ends.
    static void PlayMissionTrack(bool resume);
    // 0 idle, 1 requested, 2 prepared, 3 playing, 4 stopping.
    static int32_t IsMissionTrackPlaying();
    static bool IsMissionTrackBusy();
    static void PauseMissionTrack(bool on);
    // Stops the mission track, waits for it and brings the radio back.
    static void StopMissionTrack() { StopCutsceneTrack(true); }
    static bool IsAmbientTrackBusy();
    static bool DoesAmbientSilenceRadio();
    static bool HasZoneStation();
    // The current radio vehicle's radio plays a station, is switched off or is an emergency radio.
    static bool VehicleHasRadio();
    // The cut-scene track: a preload stops the radio (keeping its station) or the other tracks first; a stop with
    // wait brings the radio back.
    static void PreloadCutsceneTrack(int32_t track, bool wait);
    static void PlayCutsceneTrack();
    static void StopCutsceneTrack(bool wait);
    // Runs the track players, the device service and 2 ms sleeps until `busy` answers false; gives up after about
    // five seconds (the stream never settles while the platform has taken the context away). True when idle.
    static bool WaitUntilIdle(bool (*busy)());
    // The beat markers around the stream's play position, as the device last found them.
    inline static TrackBeatWindow beatWindow{};
    static const TrackBeatWindow& GetTrackBeats();
    // The script track player's mute: while it is non-zero a playing mission track is held silent.
    inline static uint8_t scriptTrackMute = 0;
    // The script sound emitter: the mission-audio slots 0..3 (bank slots 26..29) and the script sound events.
    inline static CScriptSoundEmitter script;
    static int32_t LoadMissionAudio(int32_t slot, int32_t audioId) { return script.LoadSlot(slot, audioId); }
    static bool IsMissionAudioLoaded(int32_t slot) { return script.IsSlotLoaded(slot); }
    static void PlayMissionAudio(int32_t slot) { script.PlaySlot(slot); }
    static bool HasMissionAudioFinished(int32_t slot) { return script.HasSlotFinished(slot); }
    static void ClearMissionAudio(int32_t slot) { script.ClearSlot(slot); }
    static void SetMissionAudioPosition(int32_t slot, const CVec3& point)
    {
        script.SetSlotPosition(slot, point.x, point.y, point.z);
    }
    static void AttachMissionAudioToPed(int32_t slot, CWorldEntity* ped) { script.AttachSlot(slot, ped); }
    static void AttachMissionAudioToObject(int32_t slot, CWorldEntity* object) { script.AttachSlot(slot, object); }
    static void AttachMissionAudioToVehicle(int32_t slot, CWorldEntity* vehicle) { script.AttachSlot(slot, vehicle); }
    static int32_t GetMissionAudioId(int32_t slot) { return script.GetSlotAudioId(slot); }
    static const CVec3* GetMissionAudioPosition(int32_t slot) { return script.GetSlotPosition(slot); }
};
