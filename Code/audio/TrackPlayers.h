#pragma once
#include <cstdint>

// Both players share the stream with the radio. Their states: 0 request, 1 requested, 2 prepared, 3 playing,
// 4..7 stopping, 8 idle.

// The track of a mission or a cut-scene: loaded, played when told and stopped; while it is busy the radio and the
// ambient player keep off the stream.
class CMissionTrackPlayer {
public:
    static constexpr int32_t kIdle = 8;
    static constexpr int32_t kScriptTracks = 16;

    // The state the audio front end gives it at its initialisation.
    static void Init(int16_t streamGroup);
    // Requests the track; with `wait` the game thread waits until it is prepared (or the stream reports it failed).
    static void Load(int32_t track, bool wait);
    // Loads the track the script names by index 0..15.
    static void LoadScriptTrack(int32_t index, bool wait);
    static int32_t ScriptTrack(int32_t index);
    static void Play();
    static void Stop();
    static void SetPaused(bool on) { paused = on; }
    static bool IsBusy() { return state != kIdle; }
    // 0 idle, 1 loading, 2 loaded, 3 playing, 4 stopping.
    static int32_t GetStage();
    static void Update(int32_t streamValue);

    inline static bool playRequested = false;
    inline static bool paused = false;
    inline static int16_t group = -1;
    inline static int32_t state = kIdle;
    inline static int32_t track = -1;
    inline static int32_t startMs = 0;
    inline static uint8_t loop = 0;
    inline static int32_t playingTrack = -1;
    inline static int32_t streamValue = 0;
    inline static int32_t lengthMs = 0;
};

// The looping ambient track of the listener's place (sound zones), rain, a riot or the water, faded in and out
// frame by frame; a zone may instead ask the radio for a station.
class CAmbientTrackPlayer {
public:
    static constexpr int32_t kIdle = 8;
    static constexpr int32_t kRainTrack = 167;
    static constexpr int32_t kRiotTrack = 166;
    static constexpr int32_t kWaterTrack = 174;

    static void Init(int16_t streamGroup);
    static void Reset();
    static void SetScriptTrack(int32_t t) { scriptTrack = t; }
    static void ClearScriptTrack();
    static void StopForMenu();
    static bool IsBusy() { return state != kIdle; }
    static bool HasZoneStation() { return zoneStation >= 0; }
    static void ChooseTrack();
    static void Update(int32_t streamValue);
    // State 4: keeps where a zone track stopped (only a playing track, v its position, has one), then stops it.
    static void BeginStop(int32_t v);

    // What a sound zone asks for: a track at a volume (dB) with its flags, or a radio station.
    struct ZoneChoice {
        int32_t track = -1;
        float volume = -6.0f;
        bool silenceRadio = false;
        bool startAtZero = false;
        int32_t station = -1;
    };
    // The zone table; `distance` is that of the zone's centre from the listener, `height` the camera's.
    static ZoneChoice ForZone(int32_t zoneId, float distance, float height);

    inline static bool silenceRadio = false;
    inline static bool radioSilenced = false;
    inline static bool startAtZero = false;
    inline static int8_t zoneStation = -1;
    inline static int16_t group = -1;
    inline static int32_t state = kIdle;
    inline static int32_t scriptTrack = -1;
    inline static int32_t keptPosition = -1;
    inline static uint32_t keptTime = 0;
    inline static float volume = -100.0f;
    inline static float pitch = 1.0f;
    inline static int32_t track = -1;
    inline static uint8_t loop = 3;
    // The start offset of the last request (ms).
    inline static int32_t startMs = 0;
};
