#pragma once
#include <cstdint>

// Kinds of the pieces a radio programme is made of.
enum RadioItemKind : uint8_t {
    kRadioDjTalk = 0,
    kRadioAdvert = 1,
    kRadioIdent = 2,   // also news flashes, weather and time-of-day lines
    kRadioIntro = 3,
    kRadioSong = 4,
    kRadioOutro = 5,
    kRadioNone = 6,
    kRadioUserTrack = 7,   // the number is the index in the user's playlist
};

// Five items of a programme: item 0 plays, item 1 is queued as the stream's next track.
struct RadioSequence {
    static constexpr int32_t kItems = 5;

    // The start values are those of an empty sequence of no station (13).
    int32_t items[kItems] = {-1, -1, -1, -1, -1};
    int32_t playingTrack = -1;
    int32_t previousItem = -1;
    int32_t position = 0;
    int32_t length = 0;
    uint8_t loop = 2;
    uint8_t station = 13;
    int8_t filterMode = 0;
    float filterParam = 0.0f;
    uint8_t kinds[kItems] = {kRadioNone, kRadioNone, kRadioNone, kRadioNone, kRadioNone};
    uint8_t lastKind = kRadioNone, previousKind = kRadioNone;
    int8_t songIndexes[kItems] = {-1, -1, -1, -1, -1};
    int8_t lastSongIndex = -1, previousSongIndex = -1;

    void Clear();
};

// Where a station's programme stood when it was left.
struct RadioContinuity {
    int32_t remaining = 0;      // ms left in the item that played (length - position - 100)
    int32_t nextLength = 0;     // estimated lengths of the next two remembered items
    int32_t afterLength = 0;
    int32_t playStart = -1;     // running time of the last start, -1 none
    int32_t stopTime = -1;      // game time of the stop, -1 never stopped
    int32_t stopPosition = 0;   // position in the item that played
    int32_t items[3] = {-1, -1, -1};
    uint8_t kinds[3] = {kRadioNone, kRadioNone, kRadioNone};
    uint8_t stopDay = 255, stopHour = 255;

    void Clear();
};

struct CVehicleAudioSettings;

// The radio: programmes built on the fly from songs with their intros and outros, DJ talk, adverts, idents and news
// flashes, with per-station histories that keep recent pieces from repeating.
class CRadio {
public:
    static constexpr int32_t kStations = 14;        // 0..11 tables, 12 the user's tracks, 13 off
    static constexpr int32_t kTableStations = 12;
    static constexpr int32_t kUserStation = 12;
    static constexpr int32_t kOffStation = 13;
    // No station at all: what the off station becomes once a retune away from it has begun. It counts as off
    // everywhere else.
    static constexpr int32_t kNoStation = 14;
    static constexpr int32_t kMaxSongs = 31;
    static constexpr int32_t kNoTrack = 1922;      // a range or song entry without a track
    static constexpr int32_t kFirstAdvert = 66;
    static constexpr int32_t kLastAdvert = 134;
    static constexpr int32_t kAdvertExclusions = 23;
    static constexpr int32_t kNewsStats = 22;
    static constexpr int32_t kSongHistory = 20;
    static constexpr int32_t kDjHistory = 8;
    static constexpr int32_t kAdvertHistory = 40;
    static constexpr int32_t kIdentHistory = 15;

    // The per-station range lists.
    enum RangeList : int32_t {
        kRangeDj,
        kRangeIdent,
        kRangeNight,
        kRangeMorning,
        kRangeEvening,
        kRangeStorm,
        kRangeWeather9,
        kRangeNewsA,
        kRangeNewsC,
        kRangeLists
    };

    // News states.
    static constexpr uint8_t kNewsOrdinary = 0;
    static constexpr uint8_t kNewsFirst = 1;   // statistic 181, one day
    static constexpr uint8_t kNewsStory = 2;   // story statistics, one week
    static constexpr uint8_t kNewsNone = 3;

    static int32_t SongCount(int32_t station);
    static int32_t SongTrack(int32_t station, int32_t song);
    // {min, max} of a station's range list; {1922, 1922} for none.
    static void GetRange(int32_t station, int32_t list, int32_t* min, int32_t* max);
    static void GetIntroRange(int32_t station, int32_t song, int32_t* min, int32_t* max);
    static void GetOutroRange(int32_t station, int32_t song, int32_t* min, int32_t* max);
    static bool IsAdvertExcluded(int32_t station, int32_t track);
    static int32_t NewsTrack(int32_t station, int32_t newsIndex);

    // The pickers answer -1 when nothing can be chosen.
    static int32_t PickSong(int32_t station);
    static int32_t PickDjLine(int32_t station);
    static int32_t PickAdvert(int32_t station);
    static int32_t PickIdent(int32_t station);
    static int32_t PickFromRange(int32_t station, int32_t list);
    static int32_t PickTalkShowSegment();

    // Appends a song block at `*count` (type 3 intro, song and outro; type 4 song and outro, or one user track on
    // station 12) and advances the count; false when nothing was added.
    static bool AddProgrammeItems(int32_t station, int32_t* count, int32_t type, RadioSequence* sequence);
    static void RememberSong(int32_t station, int32_t songIndex);
    // Puts an item that starts playing into its station's history.
    static void RecordItem(int32_t station, uint8_t kind, int32_t track, int32_t songIndex);

    // Builds the next sequence for a station from scratch.
    static void NewProgramme(int32_t station);
    // Builds the next sequence as if the station had played on since it was left; false when too much time passed.
    static bool ResumeProgramme(int32_t station, bool keepGoing);
    // Moves the current sequence on when the stream has moved to its next track and tops it up.
    static void Advance();
    // Asks the stream for item 0 with item 1 as its next track.
    static void RequestCurrent(int32_t startMs);

    // The station machine: started stations wait for the radio to be idle, are requested (0), prepared (1), play
    // (2) and stop (3..6) back to idle (7).
    static void Update(int32_t streamValue);
    static void StartStation(int32_t station, int32_t filterMode, bool keepGoing, float filterParam);
    static void StartForVehicle(const CVehicleAudioSettings* settings);
    static void Stop(CVehicleAudioSettings* settings, bool wait);
    static void SetStation(int32_t station);
    static void Reset();
    static bool IsBusy();
    static bool IsVehicleRadioOn();
    // The current station, 13 when none.
    static int32_t GetStation();
    static const char* GetStationTextKey(int32_t station);
    static bool IsRetuning() { return retuneShown; }
    static const int32_t* GetListeningTimes() { return listeningTimes; }
    static void SetAutoRetune(bool on) { autoRetune = on; }
    static void SetFilterEnabled(bool on) { filterEnabled = on; }
    static void SetFilter(int32_t mode, float param);
    // Lets the stream play only for a radio vehicle (or a zone station); stops the radio otherwise.
    static void UpdateEnable();
    // Sets the stream's volume for pauses, slow motion, cut-scene bars, dialogue and the filter; answers it (dB).
    static float UpdateVolume();
    // Station requests made while the game is paused (the audio options page).
    static void UpdatePaused();
    // The station's name in the corner for 2500 ms after getting in and while retuning.
    static void DrawStationName();
    // Retuning by the pad's radio controls or a station request, while the game runs.
    static void UpdateRetune();

    static void CheckNewsStats();
    static void ClearNewsStats();
    // The programme part of the radio's reset: histories, counters, continuity records and news.
    static void ResetProgrammes();

    static constexpr int32_t kIdle = 7;

    inline static bool startPending = false;
    inline static bool showName = false;
    inline static bool startedWhilePaused = false;
    inline static bool filterEnabled = true;
    inline static bool playingWhilePaused = false;
    inline static bool retuneShown = false;
    inline static bool autoRetune = true;
    inline static uint8_t stopDay = 255, stopHour = 255;
    inline static int32_t listeningTimes[kStations] = {};
    inline static uint32_t retuneTime = 0;
    inline static uint32_t nameDisplayEnd = 0;
    inline static uint32_t stopTime = 0;
    inline static uint32_t pausedRequestTime = 0;
    inline static uint32_t playStartTime = 0;
    inline static int16_t group = -1;
    inline static int32_t state = kIdle;
    inline static int32_t retuneOffset = 0, previousRetuneOffset = 0;
    inline static int32_t lastStation = -1;
    inline static int32_t pausedRequest = -1;
    inline static int32_t request = -1;
    inline static float duckLevel = 0.0f, duckStep = 0.0f;
    inline static int32_t userNotPlaying = 0;
    // The settings of the vehicle whose radio plays, null when none.
    inline static CVehicleAudioSettings* radioSettings = nullptr;

    inline static RadioSequence nextSequence{};
    inline static RadioSequence currentSequence{};
    inline static RadioContinuity continuity[kStations] = {};
    inline static uint8_t songsSinceIdent[kStations] = {};
    inline static uint8_t userPlayMode = 0;

    inline static int8_t songHistory[kStations][kSongHistory] = {};
    inline static int32_t djHistory[kStations][kDjHistory] = {};
    inline static int32_t advertHistory[kStations][kAdvertHistory] = {};
    inline static int32_t identHistory[kStations][kIdentHistory] = {};

    inline static uint8_t newsState = kNewsNone;
    inline static uint8_t newsIndex = 255;
    inline static uint8_t newsSnapshot[kNewsStats + 1] = {};
    inline static int8_t newsDay = -1;
    inline static int8_t newsHour = -1;
    inline static uint8_t newsHours = 0;

    // The statistics watched for news, by news index.
    static constexpr int32_t kNewsStatIds[kNewsStats] = {327, 328, 329, 318, 320, 330, 331, 332, 333, 311, 323,
                                                         308, 310, 335, 336, 337, 302, 338, 339, 340, 341, 342};

private:
    static void AddItem(RadioSequence* sequence, int32_t* count, int32_t track, uint8_t kind, int32_t songIndex);
    static void AddDjLine(int32_t station, int32_t* count, RadioSequence* sequence);
    static void AddIdentOrAdvert(int32_t station, int32_t* count, RadioSequence* sequence);
    static void AddOutroLeadIn(int32_t station, int32_t* count, RadioSequence* sequence);
    static void RecordPlaying();
    static void FillContinuity();
    static void ResumeItem(int32_t station, const RadioContinuity& record, int32_t slot, int32_t position,
                           int32_t* count);
};
