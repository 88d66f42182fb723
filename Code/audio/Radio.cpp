/*
 * Builds each station's programme as a short sequence of track numbers and feeds its first two
 * items to the audio device's stream. StartStation puts a resumed or newly drawn programme in
 * nextSequence and sets startPending; Update, given the stream state, stops the old track first
 * and copies nextSequence over currentSequence only once the state is kIdle. While a track plays,
 * Advance shifts the sequence and refills it, and RecordPlaying notes what was heard in the
 * histories the pickers avoid. Stop leaves a continuity record from which ResumeProgramme works
 * out where the station would be by now. Vehicles, retuning and the pause menu act through the
 * same start and stop calls.
 */
#include "Code/audio/Radio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/PedVoiceEmitter.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/StreamChannel.h"
#include "Code/audio/TrackPlayers.h"
#include "Code/audio/UserMusicLibrary.h"
#include "Code/audio/VehicleSoundEmitter.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/hud/HelpWidget.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/render/SceneUtils.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/worldfx/WeatherSystem.h"
#include "OS/OsThread.h"
#include "OS/OsUserMusic.h"

namespace {

// The mark of an empty range or unused song slot in the tables. The range pickers turn it into -1,
// the value a sequence uses for no item, but SongTrack and the Get...Range functions hand it out
// as it is.
constexpr int32_t kNo = CRadio::kNoTrack;

// Songs per station; the last entry counts the talk station's segments. Song indexes run from 0 to
// this count minus 1, and BuildSongTables lays out exactly this many.
constexpr int32_t kSongCounts[CRadio::kTableStations] = {2, 12, 15, 17, 17, 16, 16, 15, 13, 16, 18, 31};

// {min, max} per station and range list: DJ talk, idents, night, morning, evening, storm, weather 9, news A, news C.
constexpr int32_t kRanges[CRadio::kTableStations][CRadio::kRangeLists][2] = {
    {{kNo, kNo}, {0, 38}, {39, 59}, {kNo, kNo}, {kNo, kNo}, {kNo, kNo}, {kNo, kNo}, {kNo, kNo}, {kNo, kNo}},
    {{220, 230}, {188, 205}, {210, 211}, {208, 209}, {206, 207}, {215, 217}, {212, 214}, {185, 185}, {186, 187}},
    {{356, 364}, {318, 339}, {347, 348}, {345, 346}, {kNo, kNo}, {351, 353}, {349, 350}, {315, 315}, {316, 317}},
    {{502, 512}, {473, 484}, {493, 495}, {490, 492}, {488, 489}, {498, 499}, {496, 497}, {470, 470}, {471, 472}},
    {{819, 826}, {770, 802}, {810, 811}, {807, 809}, {805, 806}, {815, 816}, {812, 814}, {767, 767}, {768, 769}},
    {{kNo, kNo}, {949, 971}, {978, 980}, {975, 977}, {972, 974}, {kNo, kNo}, {kNo, kNo}, {946, 946}, {947, 948}},
    {{1100, 1110}, {1064, 1081}, {1090, 1091}, {1088, 1089}, {1086, 1087}, {1094, 1097}, {1092, 1093}, {1061, 1061},
     {1062, 1063}},
    {{1248, 1258}, {1216, 1230}, {1239, 1240}, {1237, 1238}, {1235, 1236}, {1243, 1245}, {1241, 1242}, {1213, 1213},
     {1214, 1215}},
    {{1391, 1398}, {1363, 1376}, {1383, 1384}, {1381, 1382}, {1380, 1380}, {1387, 1388}, {1385, 1386}, {1360, 1360},
     {1361, 1362}},
    {{1532, 1541}, {1493, 1514}, {1523, 1524}, {1521, 1522}, {1519, 1520}, {1527, 1529}, {1525, 1526}, {1490, 1490},
     {1491, 1492}},
    {{1698, 1705}, {1654, 1680}, {1690, 1691}, {1688, 1689}, {1686, 1687}, {1695, 1696}, {1692, 1693}, {1651, 1651},
     {1652, 1653}},
    {{1821, 1828}, {kNo, kNo}, {kNo, kNo}, {kNo, kNo}, {kNo, kNo}, {kNo, kNo}, {kNo, kNo}, {kNo, kNo}, {kNo, kNo}},
};

// Where each station's songs start in the stream pack's numbering (station 0's two songs are fixed). Stations 1..10
// lay out every song as two intros, the song and an outro; the talk station as one intro, the segment and one
// outro; blocked tracks are passed over.
constexpr int32_t kSongAreaStart[CRadio::kTableStations] = {60,   231,  365,  513,  827,  981,
                                                            1111, 1259, 1399, 1542, 1706, 1829};

// Adverts a station never plays (-1 ends the list).
constexpr int32_t kExcludedAdverts[CRadio::kTableStations][CRadio::kAdvertExclusions] = {
    {-1},
    {70, 71, 72, 77, 94, 95, 103, 106, 107, 120, 121, 122, 125, 127, 128, 129, -1},
    {67, 80, 81, 99, 110, 131, -1},
    {68, 75, 88, 101, 115, 116, 133, -1},
    {69, 73, 90, 104, 118, 126, -1},
    {74, 76, 92, 100, 112, 119, 130, -1},
    {78, 83, 97, 108, 117, -1},
    {79, 86, 96, 109, 123, 134, -1},
    {82, 87, 98, 111, 124, -1},
    {84, 89, 93, 105, 113, 132, -1},
    {85, 91, 102, 114, -1},
    {66, 67, 68, 69, 70, 71, 72, 73, 74, 75, -1},
};

// The news flash per station and news index, -1 none.
struct NewsEntry {
    // index is the newsIndex of a story window, which is the position in kNewsStatIds of the stat
    // that opened it.
    int32_t station, index, track;
};
// Only indexes 16 to 20 have flashes here, and not on every station: index 20 exists for stations
// 2 and 10 alone. For a pair without a row NewsTrack gives -1, and PickIdent goes on to its other
// lines.
constexpr NewsEntry kNewsEntries[] = {
    {2, 16, 344},   {2, 17, 341},   {2, 18, 343},   {2, 20, 340},   {3, 16, 485},   {3, 17, 486},   {3, 18, 487},
    {4, 16, 803},   {4, 17, 804},   {6, 16, 1082},  {6, 17, 1083},  {6, 18, 1084},  {6, 19, 1085},  {7, 16, 1231},
    {7, 17, 1232},  {7, 18, 1233},  {7, 19, 1234},  {8, 16, 1377},  {8, 17, 1378},  {8, 18, 1379},  {9, 16, 1515},
    {9, 17, 1516},  {9, 18, 1517},  {9, 19, 1518},  {10, 16, 1681}, {10, 17, 1682}, {10, 18, 1683}, {10, 19, 1684},
    {10, 20, 1685},
};

// Intro and outro entries are inclusive {min, max} pairs. Where there is a single track both
// halves hold the same number, so a draw between them needs no special case.
struct SongTables {
    int32_t songs[CRadio::kTableStations][CRadio::kMaxSongs];
    int32_t intro[CRadio::kTableStations][CRadio::kMaxSongs][2];
    int32_t outro[CRadio::kTableStations][CRadio::kMaxSongs][2];
};

// Deals out track numbers in order from each station's start. With nothing blocked, station 1
// begins with intros 231 and 232, song 233 and outro 234, and its second song starts at 235. Each
// blocked number moves everything after it in that station up by one or more, so the tables are
// right only for the blocked set they were built with.
SongTables BuildSongTables()
{
    SongTables t{};
    // Zero is a real track number, the first of station 0's idents, so slots past a station's song
    // count must be marked kNo and not left zeroed.
    for (int32_t s = 0; s < CRadio::kTableStations; ++s)
        for (int32_t i = 0; i < CRadio::kMaxSongs; ++i) {
            t.songs[s][i] = kNo;
            t.intro[s][i][0] = t.intro[s][i][1] = kNo;
            t.outro[s][i][0] = t.outro[s][i][1] = kNo;
        }
    // Station 0: 60 and 63, each with its intro before and outro after.
    for (int32_t i = 0; i < 2; ++i) {
        t.songs[0][i] = 60 + 3 * i;
        // The numbers run song, intro, outro: i = 1 gives song 63, intro 64 and outro 65. The
        // order of play is set by AddProgrammeItems, not by the numbering.
        t.intro[0][i][0] = t.intro[0][i][1] = 61 + 3 * i;
        t.outro[0][i][0] = t.outro[0][i][1] = 62 + 3 * i;
    }
    for (int32_t s = 1; s < CRadio::kTableStations; ++s) {
        int32_t next = kSongAreaStart[s];
        // Gives the next number that is not blocked and moves past it, so no two items of a
        // station share a track.
        auto take = [&next]() {
            while (IsTrackBlocked(next))
                ++next;
            return next++;
        };
        const int32_t intros = s == 11 ? 1 : 2;
        for (int32_t i = 0; i < kSongCounts[s]; ++i) {
            // The two intros are neighbours: a range holds no blocked track.
            int32_t intro = take();
            // If the second number of the pair is blocked, the first is given up as well. With 232
            // blocked, 231 is dropped and the search goes on from 233, giving 233 and 234 if both
            // are free.
            while (intros == 2 && IsTrackBlocked(intro + 1))
                intro = take();
            // take() has moved past the first intro only; this steps over the second, which would
            // otherwise be dealt out as the song.
            if (intros == 2)
                next = intro + 2;
            t.intro[s][i][0] = intro;
            t.intro[s][i][1] = intro + intros - 1;
            t.songs[s][i] = take();
            t.outro[s][i][0] = t.outro[s][i][1] = take();
        }
    }
    return t;
}

// The tables are built on the first call and kept for the rest of the run, so whatever decides
// IsTrackBlocked has to be in place before a song, intro or outro is first looked up.
const SongTables& Tables()
{
    static const SongTables tables = BuildSongTables();
    return tables;
}

// Guards the tables, which have rows for station 0, the music stations and the talk station. The
// user station takes its tracks from CUserMusicLibrary and has no row.
bool ValidTableStation(int32_t station) { return station >= 0 && station < CRadio::kTableStations; }

bool StatSet(int32_t id) { return static_cast<int32_t>(CStatTracker::ReadValue(id)) != 0; }
int32_t StatValue(int32_t id) { return static_cast<int32_t>(CStatTracker::ReadValue(id)); }

// Looks at the newest `count` entries; a count of zero or less finds nothing. Callers keep the
// count below the number of choices so that a draw cannot be refused everywhere.
template <typename T, int32_t N>
bool InFirst(const T (&history)[N], int32_t count, int32_t value)
{
    for (int32_t i = 0; i < std::min(count, N); ++i)
        if (history[i] == value)
            return true;
    return false;
}

// Puts a value at the front of a history unless it is already there; true when it was added.
template <typename T, int32_t N>
bool PushFront(T (&history)[N], int32_t value)
{
    // Only the front entry is compared, so an older copy further back does not stop the push:
    // pushing A, B, A leaves A, B, A. RecordItem relies on the false result to count a song's
    // intro, song and outro as one.
    if (history[0] == static_cast<T>(value))
        return false;
    // Runs from the back so that each entry is copied before it is overwritten; the oldest one
    // drops out.
    for (int32_t i = N - 1; i > 0; --i)
        history[i] = history[i - 1];
    history[0] = static_cast<T>(value);
    return true;
}

// Draws beyond the repeat-avoiding ones before a picker walks its range for any acceptable value.
constexpr int32_t kExtraDraws = 64;

// Draws in min..max until `refused` passes a value; while fewer than `recentDraws` draws were made `recent` refuses
// too. When the draws run out the range is walked once from a random point for a value `refused` passes; -1 when
// there is none.
template <typename Refused, typename Recent>
int32_t DrawBounded(int32_t min, int32_t max, int32_t recentDraws, Refused refused, Recent recent)
{
    // With recentDraws 12 there are up to 76 draws: the first 12 also refuse recent values, the
    // other 64 refuse only what `refused` names.
    const int32_t draws = std::max(recentDraws, 0) + kExtraDraws;
    for (int32_t attempt = 0; attempt < draws; ++attempt) {
        const int32_t value = AudioRandomInt(min, max);
        if (attempt < recentDraws && recent(value))
            continue;
        if (refused(value))
            continue;
        return value;
    }
    // Bounds the search when nearly everything is refused. For 356..364 the width is 9, and a
    // start of 7 tries 363, 364, 356, 357 and so on, so each value is tested once.
    const int32_t width = max - min + 1;
    const int32_t start = AudioRandomInt(0, width - 1);
    for (int32_t i = 0; i < width; ++i) {
        const int32_t value = min + (start + i) % width;
        if (!refused(value))
            return value;
    }
    return -1;
}

// In-game hours from (day, hour) to now, counting a month end with the month's length.
int32_t HoursSince(int32_t day, int32_t hour)
{
    // Only the day of the month is kept, so a negative difference means a month end has passed.
    // From day 30 at 22:00 to day 1 at 3:00 after a 31-day month: 1 - 30 + 31 = 2 days, 48 + 3 -
    // 22 = 29 hours. The result holds for gaps shorter than a month.
    int32_t days = CTimeOfDay::day - day;
    if (days < 0) {
        const int32_t previousMonth = CTimeOfDay::month == 1 ? 12 : CTimeOfDay::month - 1;
        days += CTimeOfDay::DaysInMonth(previousMonth);
    }
    return days * 24 + CTimeOfDay::hours - hour;
}

// Turns a track number back into a song index, which a continuity record does not store. An intro
// matches anywhere in its song's range; every kind other than song and intro is looked up among
// the outros. Gives -1 when no song of the station owns the track.
int32_t FindSongOfItem(int32_t station, int32_t track, uint8_t kind)
{
    if (!ValidTableStation(station))
        return -1;
    const SongTables& t = Tables();
    for (int32_t i = 0; i < kSongCounts[station]; ++i) {
        const int32_t* range = kind == kRadioIntro ? t.intro[station][i] : t.outro[station][i];
        if ((kind == kRadioSong && t.songs[station][i] == track) ||
            (kind != kRadioSong && track >= range[0] && track <= range[1]))
            return i;
    }
    return -1;
}

int32_t PickOutro(int32_t station, int32_t song)
{
    int32_t min = kNo, max = kNo;
    CRadio::GetOutroRange(station, song, &min, &max);
    if (min == kNo)
        return -1;
    // Up to twelve draws; where min equals max they all give the same track, so a blocked single
    // outro ends in -1 and the song goes without one.
    for (int32_t draw = 0; draw <= 11; ++draw) {
        const int32_t outro = AudioRandomInt(min, max);
        if (!IsTrackBlocked(outro))
            return outro;
    }
    return -1;
}

// The pad button of the user-music next-track control.
constexpr int32_t kNextTrackButton = 19;
// The wait for the stopped user station to go idle: 2 ms steps for at most five seconds.
constexpr int32_t kNextTrackWaitSteps = 2500;

// The talk station's segment lengths after their intros, ms.
constexpr int32_t kSegmentLengths[CRadio::kMaxSongs] = {
    156000, 167000, 178000, 356000, 282000, 400000, 21000,  334000, 272000, 219000, 178000,
    318000, 58000,  80000,  241000, 351000, 128000, 117000, 100000, 112000, 141000, 129000,
    129000, 120000, 46000,  58000,  165000, 355000, 243000, 325000, 351000};

// A loud line plays in a speech slot.
bool LoudSpeechPlaying() { return CPedVoiceEmitter::LoudSpeechPlaying != 0; }

// Mission speech of slot 0 or 1 still plays, unplaced or within 15 units of the listener.
bool MissionSpeechNearby()
{
    for (int32_t slot = 0; slot < 2; ++slot) {
        if (CAudioSystem::HasMissionAudioFinished(slot) || CAudioSystem::GetMissionAudioId(slot) == 0)
            continue;
        const CVec3* at = CAudioSystem::GetMissionAudioPosition(slot);
        if (!at || (*at - CGameCamera::GetPosition()).LengthSquared() < 15.0f * 15.0f)
            return true;
    }
    return false;
}

// The dialogue the radio ducks under.
bool DialogueDucksRadio() { return LoudSpeechPlaying() || MissionSpeechNearby(); }

// Types 0, 2 and 3 are the ones whose radio is heard and named on screen. IsVehicleRadioOn accepts
// type 1 too, so the two tests are not interchangeable. Null settings count as no radio.
bool RadioVehiclePlays(const CVehicleAudioSettings* settings)
{
    return settings && (settings->radioType == 0 || settings->radioType == 2 || settings->radioType == 3);
}

// Player 0's pad reports the user-music next-track control newly pressed.
bool NextTrackPressed()
{
    const CControlPad* pad = CControlPad::ForPlayer(0);
    return pad && pad->currentState.Button[kNextTrackButton] != 0 && pad->previousState.Button[kNextTrackButton] == 0;
}

// Stations 1..13 on a ring.
int32_t WrapStation(int32_t station) { return ((station - 1) % 13 + 13) % 13 + 1; }

// Station 0, the table stations and the user station: the ones with a continuity record worth
// filling. The off station is not one of them.
bool IsRealStation(int32_t station) { return station >= 0 && station < CRadio::kOffStation; }

}   // namespace

// Leaves station, filterMode and filterParam alone. Code that starts another station has to set
// them afterwards, while the failed-load path in Update relies on the filter surviving.
void RadioSequence::Clear()
{
    for (int32_t i = 0; i < kItems; ++i) {
        items[i] = -1;
        kinds[i] = kRadioNone;
        songIndexes[i] = -1;
    }
    playingTrack = -1;
    previousItem = -1;
    position = 0;
    length = 0;
    loop = 2;
    lastKind = previousKind = kRadioNone;
    lastSongIndex = previousSongIndex = -1;
}

// A stopTime of -1 means there is nothing to resume, a playStart of -1 that no listening time is
// running, and a day or hour of 255 that none is known. playStart is wiped too, so FillContinuity
// copies it out first.
void RadioContinuity::Clear()
{
    remaining = nextLength = afterLength = 0;
    playStart = -1;
    stopTime = -1;
    stopPosition = 0;
    for (int32_t i = 0; i < 3; ++i) {
        items[i] = -1;
        kinds[i] = kRadioNone;
    }
    stopDay = stopHour = 255;
}

int32_t CRadio::SongCount(int32_t station) { return ValidTableStation(station) ? kSongCounts[station] : 0; }

// Gives kNo, not -1, both for an index outside the table and for a slot the station does not use.
int32_t CRadio::SongTrack(int32_t station, int32_t song)
{
    if (!ValidTableStation(station) || song < 0 || song >= kMaxSongs)
        return kNo;
    return Tables().songs[station][song];
}

// The results are set to kNo before the checks, so a caller need only test min, whether the
// arguments were out of range or the station has no such list.
void CRadio::GetRange(int32_t station, int32_t list, int32_t* min, int32_t* max)
{
    *min = *max = kNo;
    if (!ValidTableStation(station) || list < 0 || list >= kRangeLists)
        return;
    *min = kRanges[station][list][0];
    *max = kRanges[station][list][1];
}

void CRadio::GetIntroRange(int32_t station, int32_t song, int32_t* min, int32_t* max)
{
    *min = *max = kNo;
    if (!ValidTableStation(station) || song < 0 || song >= kMaxSongs)
        return;
    *min = Tables().intro[station][song][0];
    *max = Tables().intro[station][song][1];
}

void CRadio::GetOutroRange(int32_t station, int32_t song, int32_t* min, int32_t* max)
{
    *min = *max = kNo;
    if (!ValidTableStation(station) || song < 0 || song >= kMaxSongs)
        return;
    *min = Tables().outro[station][song][0];
    *max = Tables().outro[station][song][1];
}

bool CRadio::IsAdvertExcluded(int32_t station, int32_t track)
{
    // Stations outside the table, the user station among them, have no exclusions and may play any
    // advert that is not blocked.
    if (!ValidTableStation(station))
        return false;
    // A row shorter than the array is padded with zeros after its -1, so the walk has to stop at
    // the -1 and not run to the end.
    for (const int32_t excluded : kExcludedAdverts[station]) {
        if (excluded == -1)
            break;
        if (excluded == track)
            return true;
    }
    return false;
}

int32_t CRadio::NewsTrack(int32_t station, int32_t index)
{
    for (const NewsEntry& entry : kNewsEntries)
        if (entry.station == station && entry.index == index)
            return entry.track;
    return -1;
}

// Returns a song index, not a track number; SongTrack and the range functions turn it into tracks.
// The talk station follows the player's progress instead of drawing freely.
int32_t CRadio::PickSong(int32_t station)
{
    if (station == 11)
        return PickTalkShowSegment();
    if (!ValidTableStation(station))
        return -1;
    const int32_t count = kSongCounts[station];
    // Leaves at least two songs outside the refused set. Station 1 with 12 songs refuses at most
    // its 10 latest; station 0 with 2 songs refuses none, so its songs may repeat.
    const int32_t recent = std::min(count - 2, kSongHistory);
    return DrawBounded(
        0, count - 1, count, [station](int32_t index) { return IsTrackBlocked(Tables().songs[station][index]); },
        [station, recent](int32_t index) { return InFirst(songHistory[station], recent, index); });
}

int32_t CRadio::PickDjLine(int32_t station)
{
    int32_t min = kNo, max = kNo;
    GetRange(station, kRangeDj, &min, &max);
    if (min == kNo)
        return -1;
    // Both ends of the range are included, so this leaves at least two lines free: for 1100..1110,
    // at most 9 of the 11 are refused as recent.
    const int32_t recent = std::min(max - min - 1, kDjHistory);
    // Track 1100 on station 6 is held back until stat 338 is set. That test and the blocked test
    // stand in every draw, while the history is dropped after the first max - min draws.
    return DrawBounded(
        min, max, max - min,
        [station](int32_t t) { return (station == 6 && t == 1100 && !StatSet(338)) || IsTrackBlocked(t); },
        [station, recent](int32_t t) { return InFirst(djHistory[station], recent, t); });
}

// Checks against kStations and not the table size because the user station plays adverts too.
// Exclusions and blocked tracks are refused for good, recent adverts only in the first
// kAdvertHistory draws, so -1 comes back only when the whole range is refused.
int32_t CRadio::PickAdvert(int32_t station)
{
    if (station < 0 || station >= kStations)
        return -1;
    return DrawBounded(
        kFirstAdvert, kLastAdvert, kAdvertHistory,
        [station](int32_t t) { return IsAdvertExcluded(station, t) || IsTrackBlocked(t); },
        [station](int32_t t) { return InFirst(advertHistory[station], kAdvertHistory, t); });
}

// Draws one random starting point and walks the range from there. Recent lines are passed over
// only in the first 15 steps and blocked ones throughout. A range of up to 15 lines can therefore
// end in -1 when all of them were heard lately, and PickIdent then tries its next list.
int32_t CRadio::PickFromRange(int32_t station, int32_t list)
{
    int32_t min = kNo, max = kNo;
    GetRange(station, list, &min, &max);
    if (min == kNo)
        return -1;
    int32_t identMin = kNo, identMax = kNo;
    GetRange(station, kRangeIdent, &identMin, &identMax);
    // The history depth comes from the station's ident range whichever list is asked for, since
    // all these lines share one history. Station 1 has idents 188..205, so d is 17 and at most 16
    // entries are looked at.
    const int32_t d = identMin == kNo ? 0 : identMax - identMin;
    const int32_t recent = d >= 2 ? std::min(d - 1, kIdentHistory) : 0;
    const int32_t width = max - min + 1;
    const int32_t start = AudioRandomInt(0, max - min);
    for (int32_t i = 0; i < width; ++i) {
        const int32_t t = min + (start + i) % width;
        if (i < 15 && InFirst(identHistory[station], recent, t))
            continue;
        if (IsTrackBlocked(t))
            continue;
        return t;
    }
    return -1;
}

// Tries the news first, then the weather, the time of day and last a plain ident. A result of -1
// is normal here: AddIdentOrAdvert fills the slot with an advert instead.
int32_t CRadio::PickIdent(int32_t station)
{
    if (!ValidTableStation(station))
        return -1;
    int32_t news = -1;
    int32_t min = kNo, max = kNo;
    switch (newsState) {
    case kNewsOrdinary:
        GetRange(station, kRangeNewsA, &min, &max);
        news = min;
        break;
    case kNewsStory:
        news = NewsTrack(station, newsIndex);
        break;
    case kNewsFirst:
        GetRange(station, kRangeNewsC, &min, &max);
        // newsIndex is 0 or 1 in this state. On station 1 the range is 186..187, so index 0 gives
        // 186 and index 1 gives 187; a range of one track gives that track for both.
        news = (newsIndex == 1 && max != min) ? max : min;
        break;
    default:
        break;
    }
    // The state stays open for hours, so the ident history is what keeps a flash from filling
    // every slot: it returns only after enough other lines have pushed it out.
    if (news != kNo && news != -1 && !InFirst(identHistory[station], kIdentHistory, news))
        return news;

    if (station == 0)
        return PickFromRange(0, IsPlayerInRiotArea() ? kRangeNight : kRangeIdent);

    // Other stations say a line only outdoors, and then six times in ten; otherwise the slot gets none.
    if (!AudioRandomChance(0.6f) || currentArea != 0)
        return -1;
    // Each step below runs only if the one before left pick at -1, either because its chance
    // failed or because PickFromRange found nothing new.
    int32_t pick = -1;
    if (CWeatherSystem::IsWeatherDueSoon(16, 3) || CWeatherSystem::IsWeatherDueSoon(8, 3)) {
        if (AudioRandomChance(0.5f))
            pick = PickFromRange(station, kRangeStorm);
    } else if (CWeatherSystem::IsWeatherDueSoon(9, 3)) {
        if (AudioRandomChance(0.5f))
            pick = PickFromRange(station, kRangeWeather9);
    }
    if (pick == -1) {
        // The three spans do not overlap, and a failed chance drops through to the plain ident. At
        // 7:00 outdoors, with no news or weather due, a morning line is tried in 0.6 x 0.3 = 18 of
        // 100 slots. The night test uses `or` because its span crosses midnight: both 23 and 1
        // match.
        const int32_t hour = CTimeOfDay::hours;
        if (hour >= 6 && hour <= 8 && AudioRandomChance(0.3f))
            pick = PickFromRange(station, kRangeMorning);
        else if (hour >= 18 && hour <= 20 && AudioRandomChance(0.3f))
            pick = PickFromRange(station, kRangeEvening);
        else if ((hour >= 22 || hour <= 2) && AudioRandomChance(0.3f))
            pick = PickFromRange(station, kRangeNight);
    }
    if (pick == -1)
        pick = PickFromRange(station, kRangeIdent);
    return pick;
}

// Each of the ten threads below offers at most one segment that fits the current stats, and one of
// the offers is drawn. The result is an index into the talk station's songs.
int32_t CRadio::PickTalkShowSegment()
{
    // Nine calls of add plus the story make ten, exactly the size of the array; a further thread
    // needs a larger one.
    int32_t candidates[10];
    int32_t n = 0;
    auto add = [&candidates, &n](int32_t segment) {
        if (segment >= 0)
            candidates[n++] = segment;
    };
    // In each thread the conditions are read from the left and the first that holds wins; -1
    // offers nothing. Here segment 14 is offered while 310 is set and 311 is not, and once that no
    // longer holds, 15 if 312 is set.
    add(StatSet(310) && !StatSet(311) ? 14 : StatSet(312) ? 15 : -1);
    add(!StatSet(313) ? 12 : !StatSet(312) ? 13 : -1);
    add(StatSet(315) && !StatSet(316) ? 6 : -1);
    add(StatSet(302) && !StatSet(314) ? 3 : StatSet(316) && !StatSet(317) ? 4 : StatSet(317) ? 5 : -1);
    add(!StatSet(318) ? 7 : 8);
    add(!StatSet(319) ? 9 : !StatSet(304) && !StatSet(320) ? 10 : StatSet(320) ? 11 : -1);
    add(!StatSet(321) ? 27 : 28);
    add(!StatSet(322) ? 29 : 30);
    add(!StatSet(323) ? 0 : StatSet(324) && !StatSet(325) ? 1 : StatSet(326) ? 2 : -1);
    // The story so far: the first step not reached, each step after the one before it.
    constexpr int32_t kChain[][2] = {{302, 16}, {303, 17}, {323, 18}, {304, 19}, {305, 20},
                                     {306, 21}, {307, 22}, {308, 23}, {309, 24}};
    // The default once every step of the chain is reached. Otherwise the first unset stat decides:
    // with 302 and 303 set and 323 not, the story is segment 18, whatever the later stats say.
    int32_t story = StatValue(181) == 4 ? 26 : 25;
    for (const auto& step : kChain)
        if (!StatSet(step[0])) {
            story = step[1];
            break;
        }
    add(story);

    if (n == 0)
        return -1;
    const int32_t recentDraws = n >= 2 ? kSongCounts[n] : 0;
    // Refusing the last n - 1 segments leaves at least one of the n candidates free. Nothing is
    // refused for good, so a candidate is found even when the early draws all hit recent ones.
    const int32_t index = DrawBounded(
        0, n - 1, recentDraws, [](int32_t) { return false; },
        [&candidates, n](int32_t i) { return InFirst(songHistory[11], n - 1, candidates[i]); });
    return index < 0 ? -1 : candidates[index];
}

// A track of -1 writes an empty entry without moving the count, so the next item added takes that
// same place and a failed pick leaves no gap. Items beyond the end of the sequence are dropped.
void CRadio::AddItem(RadioSequence* sequence, int32_t* count, int32_t track, uint8_t kind, int32_t songIndex)
{
    if (*count >= RadioSequence::kItems)
        return;
    sequence->items[*count] = track;
    sequence->kinds[*count] = track < 0 ? static_cast<uint8_t>(kRadioNone) : kind;
    sequence->songIndexes[*count] = static_cast<int8_t>(track < 0 ? -1 : songIndex);
    if (track >= 0)
        ++*count;
}

// Adds one song block. Type 3 starts with the song's intro and type 4 with the song itself; an
// outro follows either when one can be had. The user station knows only type 4 and gets a single
// track. Returns whether anything was added.
bool CRadio::AddProgrammeItems(int32_t station, int32_t* count, int32_t type, RadioSequence* sequence)
{
    const int32_t before = *count;
    if (station == kUserStation) {
        if (type != 4)
            return false;
        // A user track has no song table behind it, so its own number stands in as the song index
        // for the history.
        const int32_t track = CUserMusicLibrary::PickNextTrack();
        AddItem(sequence, count, track, kRadioUserTrack, track);
        return *count > before;
    }
    const int32_t song = PickSong(station);
    if (song < 0)
        return false;
    if (type == 3) {
        int32_t min = kNo, max = kNo;
        GetIntroRange(station, song, &min, &max);
        if (min != kNo)
            AddItem(sequence, count, AudioRandomInt(min, max), kRadioIntro, song);
    }
    AddItem(sequence, count, SongTrack(station, song), kRadioSong, song);
    AddItem(sequence, count, PickOutro(station, song), kRadioOutro, song);
    return *count > before;
}

void CRadio::RememberSong(int32_t station, int32_t songIndex)
{
    if (station >= 0 && station < kStations && songIndex >= 0)
        PushFront(songHistory[station], songIndex);
}

// Called for what is heard, not for what is planned, so items that are replaced before they play
// do not enter the histories.
void CRadio::RecordItem(int32_t station, uint8_t kind, int32_t track, int32_t songIndex)
{
    if (station < 0 || station >= kStations || track < 0)
        return;
    switch (kind) {
    case kRadioIntro:
    case kRadioSong:
    case kRadioOutro:
    case kRadioUserTrack:
        // The intro, song and outro of song 4 arrive as three items, but only the first changes
        // the front of the history, so songsSinceIdent rises by one. It stops at 255 and does not
        // wrap to 0, which would read as an ident just played.
        if (songIndex >= 0 && PushFront(songHistory[station], songIndex) && songsSinceIdent[station] < 255)
            ++songsSinceIdent[station];
        break;
    case kRadioDjTalk:
        PushFront(djHistory[station], track);
        break;
    case kRadioAdvert:
        PushFront(advertHistory[station], track);
        // An advert counts as a break just as an ident does. DJ talk does not reset the counter,
        // so Advance still steers towards a break after it.
        songsSinceIdent[station] = 0;
        break;
    case kRadioIdent:
        PushFront(identHistory[station], track);
        songsSinceIdent[station] = 0;
        break;
    default:
        break;
    }
}

void CRadio::AddDjLine(int32_t station, int32_t* count, RadioSequence* sequence)
{
    AddItem(sequence, count, PickDjLine(station), kRadioDjTalk, -1);
}

// The advert takes the slot whenever PickIdent declines. With no news that is every indoor slot
// and about four in ten outdoors on stations other than 0.
void CRadio::AddIdentOrAdvert(int32_t station, int32_t* count, RadioSequence* sequence)
{
    const int32_t ident = PickIdent(station);
    if (ident >= 0)
        AddItem(sequence, count, ident, kRadioIdent, -1);
    else
        AddItem(sequence, count, PickAdvert(station), kRadioAdvert, -1);
}

// An outro alone of a picked song, then an ident (station 0), or by two even chances drawn up front a DJ line and
// either an ident or a song block with its intro.
void CRadio::AddOutroLeadIn(int32_t station, int32_t* count, RadioSequence* sequence)
{
    const int32_t song = PickSong(station);
    if (song >= 0) {
        AddItem(sequence, count, PickOutro(station, song), kRadioOutro, song);
        // Recorded now and not when the outro plays, so that the song block this sequence may go
        // on to does not readily pick the same song.
        RememberSong(station, song);
    }
    if (station == 0) {
        AddIdentOrAdvert(station, count, sequence);
        return;
    }
    const bool songNext = AudioRandomChance(0.5f);
    const bool djLine = AudioRandomChance(0.5f);
    if (djLine)
        AddDjLine(station, count, sequence);
    if (!songNext)
        AddIdentOrAdvert(station, count, sequence);
    else
        AddProgrammeItems(station, count, 3, sequence);
}

// Fills nextSequence from scratch for a station with nothing to resume. It leaves the start
// position at 0 for StartStation to set and does not start anything itself.
void CRadio::NewProgramme(int32_t station)
{
    nextSequence.Clear();
    nextSequence.station = static_cast<uint8_t>(station);
    if (station < 0 || station >= kOffStation)
        return;
    int32_t count = 0;
    // On stations other than the user station 0.95 x 0.9 = 85.5 in 100 programmes open on a song
    // without its intro, and 4.75 in 100 each on DJ talk or on an outro. The other 5 open with a
    // break.
    if (AudioRandomChance(0.95f)) {
        if (station == kUserStation) {
            // Two tracks, because RequestCurrent hands the device the item after the current one
            // as well.
            AddProgrammeItems(station, &count, 4, &nextSequence);
            AddProgrammeItems(station, &count, 4, &nextSequence);
            if (CUserMusicLibrary::GetPlayMode() == 0 && AudioRandomChance(0.17f))
                AddItem(&nextSequence, &count, PickAdvert(station), kRadioAdvert, -1);
        } else if (AudioRandomChance(0.9f)) {
            AddProgrammeItems(station, &count, 4, &nextSequence);
        } else if (AudioRandomChance(0.5f)) {
            AddDjLine(station, &count, &nextSequence);
            if (AudioRandomChance(0.5f))
                AddDjLine(station, &count, &nextSequence);
            AddProgrammeItems(station, &count, 3, &nextSequence);
        } else {
            AddOutroLeadIn(station, &count, &nextSequence);
        }
        return;
    }
    if (station == 0) {
        AddIdentOrAdvert(station, &count, &nextSequence);
        AddProgrammeItems(station, &count, 3, &nextSequence);
        return;
    }
    if (station != kUserStation && AudioRandomChance(0.5f))
        AddDjLine(station, &count, &nextSequence);
    if (station == kUserStation)
        AddItem(&nextSequence, &count, PickAdvert(station), kRadioAdvert, -1);
    else
        AddIdentOrAdvert(station, &count, &nextSequence);
    AddProgrammeItems(station, &count, station == kUserStation ? 4 : 3, &nextSequence);
}

// Gives the device the current item and the one to follow. It must be called again whenever either
// of the first two items changes, or the device goes on with the old pair.
void CRadio::RequestCurrent(int32_t startMs)
{
    const RadioSequence& s = currentSequence;
    CAudioDevice::RequestTrack(s.items[0], s.items[1], startMs, s.loop, 0, s.kinds[0] == kRadioUserTrack ? 1 : 0,
                               s.kinds[1] == kRadioUserTrack ? 1 : 0);
}

// Runs on each playing update. Once the device has loaded item 1 the sequence moves up one place,
// is refilled if nothing is left behind the new front, and is requested again.
void CRadio::Advance()
{
    RadioSequence& s = currentSequence;
    const int32_t station = s.station;
    if (station == kUserStation) {
        if (OsUserMusicIsPlaying())
            return;
        const uint8_t mode = static_cast<uint8_t>(CUserMusicLibrary::GetPlayMode());
        if (mode != userPlayMode) {
            // A switch into or out of mode 2 makes the track already lined up the wrong one. The
            // library is told what plays now, so that its next pick follows on from there, and the
            // device gets the new pair. Other mode changes are only noted.
            if (mode == 2 || userPlayMode == 2) {
                CUserMusicLibrary::SetLastTrack(s.items[0]);
                const int32_t track = CUserMusicLibrary::PickNextTrack();
                s.items[1] = track;
                s.kinds[1] = track < 0 ? static_cast<uint8_t>(kRadioNone) : static_cast<uint8_t>(kRadioUserTrack);
                s.songIndexes[1] = static_cast<int8_t>(track);
                RequestCurrent(0);
            }
            userPlayMode = mode;
        }
    }
    // Until the loaded track is item 1 there is nothing to move up. An empty item 1 also ends
    // here, because -1 must not match a device that has nothing loaded.
    if (s.items[1] < 0 || s.items[1] != CAudioDevice::GetLoadedTrackId())
        return;

    // Loading runs ahead of playing: the old item may still be heard after the shift, and
    // RecordPlaying and FillContinuity need its number, kind and song to handle it.
    s.previousItem = s.items[0];
    s.previousKind = s.kinds[0];
    s.previousSongIndex = s.songIndexes[0];
    for (int32_t i = 0; i + 1 < RadioSequence::kItems; ++i) {
        s.items[i] = s.items[i + 1];
        s.kinds[i] = s.kinds[i + 1];
        s.songIndexes[i] = s.songIndexes[i + 1];
    }
    s.items[RadioSequence::kItems - 1] = -1;
    s.kinds[RadioSequence::kItems - 1] = kRadioNone;
    s.songIndexes[RadioSequence::kItems - 1] = -1;

    if (s.items[1] < 0) {
        // Starts at 1 so that the new front item is kept and additions go in behind it.
        int32_t count = 1;
        const uint8_t k = s.kinds[0];
        const bool songPart = k == kRadioIntro || k == kRadioSong || k == kRadioOutro;
        if (station == kUserStation) {
            if (CUserMusicLibrary::GetPlayMode() == 0 && AudioRandomChance(0.17f))
                AddItem(&s, &count, PickAdvert(station), kRadioAdvert, -1);
            AddProgrammeItems(station, &count, 4, &s);
            AddProgrammeItems(station, &count, 4, &s);
        } else if (!songPart) {
            AddProgrammeItems(station, &count, 3, &s);
        } else if (station == 0) {
            // For table stations other than 0: after a song part, with fewer than two songs since
            // the last break, there is an even chance of going on with another song. From the
            // second song on this test fails and an ident or advert follows, perhaps after a DJ
            // line.
            AddIdentOrAdvert(station, &count, &s);
        } else if (songsSinceIdent[station] < 2 && AudioRandomChance(0.5f)) {
            if (AudioRandomChance(0.5f))
                AddDjLine(station, &count, &s);
            AddProgrammeItems(station, &count, 3, &s);
        } else {
            if (AudioRandomChance(0.5f))
                AddDjLine(station, &count, &s);
            AddIdentOrAdvert(station, &count, &s);
        }
    }
    RequestCurrent(0);
}

// Puts one remembered item at the front of nextSequence at the given position and then adds what
// belongs after it, depending on its kind. The caller must have cleared nextSequence and set its
// station.
void CRadio::ResumeItem(int32_t station, const RadioContinuity& record, int32_t slot, int32_t position,
                        int32_t* count)
{
    RadioSequence* s = &nextSequence;
    const int32_t item = record.items[slot];
    const uint8_t kind = record.kinds[slot];
    const bool user = station == kUserStation;
    // The remembered item after this one, when there is one of the given kind.
    auto remembered = [&record, slot](uint8_t wanted) {
        return slot + 1 < 3 && record.kinds[slot + 1] == wanted ? record.items[slot + 1] : -1;
    };
    s->position = position;
    switch (kind) {
    case kRadioIntro:
    case kRadioSong: {
        const int32_t song = FindSongOfItem(station, item, kind);
        AddItem(s, count, item, kind, song);
        if (kind == kRadioIntro)
            AddItem(s, count, SongTrack(station, song), kRadioSong, song);
        // A remembered outro is kept so that the song ends as it was going to. After an intro the
        // slot that follows holds the song, so there the outro is drawn anew.
        int32_t outro = kind == kRadioSong ? remembered(kRadioOutro) : -1;
        if (outro < 0)
            outro = PickOutro(station, song);
        AddItem(s, count, outro, kRadioOutro, song);
        break;
    }
    case kRadioOutro:
        AddItem(s, count, item, kind, FindSongOfItem(station, item, kind));
        if (AudioRandomChance(0.5f)) {
            if (user)
                AddItem(s, count, PickAdvert(station), kRadioAdvert, -1);
            else
                AddDjLine(station, count, s);
        }
        AddIdentOrAdvert(station, count, s);
        break;
    case kRadioUserTrack: {
        AddItem(s, count, item, kind, item);
        int32_t next = remembered(kRadioUserTrack);
        if (next < 0)
            next = CUserMusicLibrary::PickNextTrack();
        AddItem(s, count, next, kRadioUserTrack, next);
        break;
    }
    default:
        // DJ talk, adverts and idents are followed by a new song block.
        AddItem(s, count, item, kind, -1);
        AddProgrammeItems(station, count, user ? 4 : 3, s);
        break;
    }
}

// Works out what would be on the air if the station had played on since it was stopped. The time
// away is measured against the rest of the stopped item and the one or two after it, and beyond
// those against a made-up block. Returns false, leaving the caller to make a new programme, when
// there is no record or it is too old.
bool CRadio::ResumeProgramme(int32_t station, bool keepGoing)
{
    if (station < 0 || station >= kOffStation)
        return false;
    const RadioContinuity& record = continuity[station];
    if (record.stopTime < 0 || record.items[0] < 0)
        return false;
    // A jump of the in-game clock ages the record as well, even if little game time in ms has
    // passed.
    if (record.stopDay != 255 && record.stopHour != 255 && HoursSince(record.stopDay, record.stopHour) > 5)
        return false;
    const int32_t total = record.remaining + record.nextLength + record.afterLength;
    // The subtraction is done unsigned so that it stays right if the millisecond counter wraps.
    const int32_t away = static_cast<int32_t>(CFrameClock::gameTimeMs - static_cast<uint32_t>(record.stopTime));
    if (away - total > 160000)
        return false;
    // Even a short absence moves the programme on by seven seconds. With keepGoing the time is
    // pushed past the rest of the stopped item, so that one is not resumed.
    int32_t e = std::max(away, 7000);
    if (keepGoing)
        e = std::max(e, record.remaining + 1);

    nextSequence.Clear();
    nextSequence.station = static_cast<uint8_t>(station);
    const bool user = station == kUserStation;
    int32_t count = 0;
    // Say a song had 60000 ms left and its outro counts 5000. After 20000 ms the song resumes
    // 20000 further on; after 62000 the outro starts at 2000; after 70000 both are over and the
    // offset below is 5000.
    if (e <= record.remaining) {
        ResumeItem(station, record, 0, record.stopPosition + e, &count);
    } else if (e <= record.remaining + record.nextLength && record.items[1] >= 0) {
        ResumeItem(station, record, 1, e - record.remaining, &count);
    } else if (e <= total && record.items[2] >= 0) {
        ResumeItem(station, record, 2, e - record.remaining - record.nextLength, &count);
    } else {
        const int32_t offset = e - total;
        if (offset <= 7000) {
            AddProgrammeItems(station, &count, user ? 4 : 3, &nextSequence);
            if (user)
                AddProgrammeItems(station, &count, 4, &nextSequence);
            // The offset can be negative when a remembered item is missing although its length
            // still counts, hence the lower bound of 0. The first five seconds of the made-up
            // block stand for its intro.
            nextSequence.position = std::clamp(offset, 0, 5000);
        } else if (offset <= 155000) {
            AddProgrammeItems(station, &count, 4, &nextSequence);
            // Takes off the five seconds allowed for the intro: an offset of 35000 starts the song
            // at 30000.
            nextSequence.position = offset - 5000;
        } else {
            if (user) {
                AddProgrammeItems(station, &count, 4, &nextSequence);
                if (AudioRandomChance(0.17f))
                    AddItem(&nextSequence, &count, PickAdvert(station), kRadioAdvert, -1);
            } else {
                AddOutroLeadIn(station, &count, &nextSequence);
            }
            // Past the made-up song, so the programme opens on an outro or the next user track: an
            // offset of 157000 starts it at 2000. Offsets above 160000 were refused at the top.
            nextSequence.position = offset - 155000;
        }
    }
    return true;
}

// Compares the news stats with the last values seen and opens a news window when one rises. An
// outdated window is closed first, so that one opened in the same call is not ended by the old day
// and hour.
void CRadio::CheckNewsStats()
{
    if (newsState != kNewsNone && newsDay >= 0 && newsHour >= 0 && HoursSince(newsDay, newsHour) >= newsHours)
        newsState = kNewsNone;

    auto openWindow = [](uint8_t state, int32_t index, uint8_t hours) {
        newsState = state;
        newsIndex = static_cast<uint8_t>(index);
        newsDay = static_cast<int8_t>(CTimeOfDay::day);
        newsHour = static_cast<int8_t>(CTimeOfDay::hours);
        newsHours = hours;
    };
    const int32_t first = StatValue(181);
    if (first > newsSnapshot[0]) {
        // The snapshot is raised for every increase, but only a value of 1 or 2 makes news. The
        // cap at 255 keeps the cast from wrapping a large value to a small one.
        newsSnapshot[0] = static_cast<uint8_t>(std::min(first, 255));
        if (first == 1 || first == 2)
            openWindow(kNewsFirst, first - 1, 24);
    }
    // A stat that jumps from 0 straight to 2 is noted without a story. If several reach 1 in the
    // same call, each overwrites the window of the one before, so the last in the list is
    // reported. The 168 hours are seven days.
    for (int32_t i = 0; i < kNewsStats; ++i) {
        const int32_t value = StatValue(kNewsStatIds[i]);
        if (value > newsSnapshot[i + 1]) {
            newsSnapshot[i + 1] = static_cast<uint8_t>(std::min(value, 255));
            if (value == 1)
                openWindow(kNewsStory, i, 168);
        }
    }
}

void CRadio::ClearNewsStats()
{
    for (uint8_t& value : newsSnapshot)
        value = 0;
    // A day or story flash lasts only as long as its window.
    if (newsState == kNewsFirst || newsState == kNewsStory)
        newsState = kNewsNone;
    // Without a day and hour CheckNewsStats cannot time a window out, so a state of kNewsOrdinary
    // kept above stays until something else changes it.
    newsDay = -1;
    newsHour = -1;
    newsHours = 0;
}

void CRadio::ResetProgrammes()
{
    nextSequence.Clear();
    currentSequence.Clear();
    nextSequence.station = currentSequence.station = kOffStation;
    for (int32_t s = 0; s < kStations; ++s) {
        continuity[s].Clear();
        songsSinceIdent[s] = 0;
        for (int8_t& v : songHistory[s])
            v = -1;
        for (int32_t& v : djHistory[s])
            v = -1;
        for (int32_t& v : advertHistory[s])
            v = -1;
        for (int32_t& v : identHistory[s])
            v = -1;
    }
    // Takes the current mode as already known, so that the first Advance on the user station does
    // not see a change and replace the lined-up track.
    userPlayMode = static_cast<uint8_t>(CUserMusicLibrary::GetPlayMode());
    newsState = kNewsNone;
    newsIndex = 255;
    ClearNewsStats();
}

// Changes the running sequence only. UpdateVolume uses the new mode at its next call, but the
// device learns of it when Update next passes through state 0; a retune carries it over to the
// next station.
void CRadio::SetFilter(int32_t mode, float param)
{
    currentSequence.filterMode = static_cast<int8_t>(mode);
    currentSequence.filterParam = param;
}

bool CRadio::IsBusy() { return state != kIdle || startPending || retuneOffset != 0 || previousRetuneOffset != 0; }

bool CRadio::IsVehicleRadioOn() { return radioSettings && radioSettings->radioType >= 0 && radioSettings->radioType <= 3; }

int32_t CRadio::GetStation() { return IsRealStation(currentSequence.station) ? currentSequence.station : kOffStation; }

// The pointer stays valid because each station has its own static buffer. Keys count from 0, so
// station 1 gives FEA_R0 and station 11 FEA_R10, which with its terminator fills the eight
// characters exactly.
const char* CRadio::GetStationTextKey(int32_t station)
{
    static char keys[kOffStation][8];
    if (station == kUserStation)
        return "FEA_MP3";
    if (station < 1 || station > 11)
        return "FEA_NON";
    std::snprintf(keys[station], sizeof(keys[station]), "FEA_R%d", static_cast<int>(station - 1));
    return keys[station];
}

// Only leaves a wish behind: UpdateRetune picks up `request`, and UpdatePaused picks up
// `pausedRequest`. Each call in a pause restarts the real-time wait there, so stepping quickly
// through stations starts only the last one.
void CRadio::SetStation(int32_t station)
{
    if (station == kUserStation && !CUserMusicLibrary::available)
        station = kOffStation;
    if (CFrameClock::IsPaused()) {
        pausedRequest = station;
        pausedRequestTime = CFrameClock::realTimeMs;
    } else {
        request = station;
    }
}

// Prepares nextSequence and asks for a start; the switch itself happens in Update. The continuity
// record of a station being left is written by Stop, not here, so a caller that wants it kept must
// stop first.
void CRadio::StartStation(int32_t station, int32_t filterMode, bool keepGoing, float filterParam)
{
    if (station > kOffStation)
        station = kOffStation;
    const bool paused = CFrameClock::IsPaused();
    if (paused) {
        startedWhilePaused = true;
        // The station is already up, so its programme is left alone and only the listening clock
        // starts afresh.
        if (station != kOffStation && state <= 2 && currentSequence.station == station) {
            continuity[station].playStart = static_cast<int32_t>(CFrameClock::realTimeMs);
            return;
        }
    }
    if (station != kOffStation && CAmbientTrackPlayer::IsBusy()) {
        // The ambient track keeps the stream only while it silences the radio and the game runs.
        if (paused || !CAmbientTrackPlayer::silenceRadio) {
            CAmbientTrackPlayer::StopForMenu();
        } else {
            CAudioSystem::frontEnd.OnEvent(35, 0.0f, 1.0f);
            return;
        }
    }
    if (station == kOffStation) {
        nextSequence.Clear();
    } else if (continuity[station].stopTime < 0 || !ResumeProgramme(station, keepGoing)) {
        NewProgramme(station);
        // A fresh programme starts up to five minutes in, so the station seems to have been on the
        // air already.
        nextSequence.position = AudioRandomInt(0, 300000);
    }
    nextSequence.station = static_cast<uint8_t>(station);
    // Set after the fill because neither Clear nor the programme builders touch the filter, and
    // nextSequence would otherwise keep that of its last use.
    nextSequence.filterMode = static_cast<int8_t>(filterMode);
    nextSequence.filterParam = filterParam;
    startPending = true;
    // Sends a loading or playing track to its stop. A state above 2 is already stopping or idle
    // and must not be set back.
    if (state <= 2)
        state = 3;
    if (station != kOffStation)
        continuity[station].playStart = -1;
}

// Keeps the settings pointer, not a copy, so the settings must outlive the radio's use of them;
// Stop with the same pointer lets go of it. Type 3 plays station 0 and type 0 the vehicle's own or
// the last heard station; other types start nothing here.
void CRadio::StartForVehicle(const CVehicleAudioSettings* settings)
{
    if (!settings)
        return;
    radioSettings = const_cast<CVehicleAudioSettings*>(settings);
    if (settings->radioType == 3) {
        StartStation(0, settings->radioParam, false, settings->radioLevel);
        return;
    }
    if (settings->radioType != 0)
        return;
    int32_t station = settings->radioStation;
    // The station last heard wins over the vehicle's own within 60 seconds of game time and five
    // in-game hours. Leaving one car on station 7 and entering one set to 4 after 40 seconds goes
    // on with 7. Station 0 and off are not carried over.
    const bool recent = lastStation > 0 && lastStation < kOffStation && lastStation != settings->radioStation &&
                        CFrameClock::gameTimeMs - stopTime <= 60000 && stopDay != 255 &&
                        HoursSince(stopDay, stopHour) <= 5;
    if (autoRetune && recent) {
        station = lastStation;
        CAudioSystem::frontEnd.OnEvent(34, 0.0f, 1.0f);
    }
    StartStation(station, settings->radioParam, false, settings->radioLevel);
}

// Writes down what was playing, how much of it was left and what was to come, in the form
// ResumeProgramme reads. The lengths of later items are estimates, since only the current track's
// length is known.
void CRadio::FillContinuity()
{
    const RadioSequence& s = currentSequence;
    if (!IsRealStation(s.station))
        return;
    const int32_t station = s.station;
    RadioContinuity& r = continuity[station];
    // Saved before Clear wipes it. As it is then -1 in the record, a further call without a new
    // start adds no listening time.
    const int32_t playStart = r.playStart;
    r.Clear();
    r.stopTime = static_cast<int32_t>(CFrameClock::gameTimeMs);
    r.stopDay = CTimeOfDay::day;
    r.stopHour = CTimeOfDay::hours;
    if (station >= 1 && station <= kUserStation && playStart >= 0)
        listeningTimes[station] += static_cast<int32_t>(CFrameClock::realTimeMs) - playStart;
    // Counts the item as over 100 ms before its real end: 200000 long and stopped at 140000 leaves
    // 59900.
    r.remaining = s.length - s.position - 100;
    r.stopPosition = s.position;
    // The item that played: item 0, or the one before it when the stream still plays that.
    const bool previousPlays = s.previousItem >= 0 && s.previousItem == s.playingTrack && s.items[0] != s.playingTrack;
    const int32_t played = previousPlays ? s.previousItem : s.items[0];
    // RecordPlaying sets lastKind only while item 0 is the one heard, so it is the right kind for
    // `played` even when the sequence has already moved up.
    const uint8_t kind = s.lastKind;
    r.items[0] = played;
    r.kinds[0] = kind;
    // The items after it in the sequence.
    const int32_t after = previousPlays ? 0 : 1;
    switch (kind) {
    case kRadioSong:
    case kRadioUserTrack:
        r.items[1] = s.items[after];
        r.kinds[1] = s.items[after] < 0 ? static_cast<uint8_t>(kRadioNone) : s.kinds[after];
        // Five seconds is the allowance for whatever follows, normally the outro.
        r.nextLength = 5000;
        break;
    case kRadioIntro:
        for (int32_t i = 1; i < 3 && after + i - 1 < RadioSequence::kItems; ++i) {
            r.items[i] = s.items[after + i - 1];
            r.kinds[i] = r.items[i] < 0 ? static_cast<uint8_t>(kRadioNone) : s.kinds[after + i - 1];
        }
        // After an intro comes the song itself: talk segments have known lengths and any other
        // song counts as 150 seconds. The five seconds after it are for the outro.
        r.nextLength = station == 11 && s.lastSongIndex >= 0 ? kSegmentLengths[s.lastSongIndex] : 150000;
        r.afterLength = 5000;
        break;
    case kRadioNone:
        // Nothing was heard yet, so the record holds only the time of the stop. With item 0 at -1,
        // ResumeProgramme refuses it.
        r.Clear();
        r.stopTime = static_cast<int32_t>(CFrameClock::gameTimeMs);
        r.stopDay = CTimeOfDay::day;
        r.stopHour = CTimeOfDay::hours;
        r.items[0] = -1;
        break;
    default:
        break;
    }
}

// Null settings stop the sound but keep the vehicle's radio, as in a retune; given settings mean
// the vehicle is done with, so station and filter are written back to them. Safe to call
// repeatedly: once the state is above 2 no second record is taken.
void CRadio::Stop(CVehicleAudioSettings* settings, bool wait)
{
    const bool wasIdle = state == kIdle && !startPending;
    if (state <= 2) {
        // A record is only taken of a station that was playing: the radio is stopped every frame it may not play.
        FillContinuity();
        // While the clock counts as paused only a call with `wait` ends the track; otherwise it
        // ends unless code alone holds the pause and `wait` is not set.
        const bool codeOnly = CFrameClock::codePause.load() != 0 && CFrameClock::userPause.load() == 0;
        if (CFrameClock::IsPaused() ? wait : !(codeOnly && !wait))
            state = 3;
    }
    startPending = false;
    startedWhilePaused = false;
    if (CFrameClock::codePause.load() && !CFrameClock::userPause.load())
        pausedRequest = -1;
    if (!settings) {
        if (wait) {
            // A stop that waits also drops a retune in progress; without `wait` the offsets stay,
            // because UpdateRetune itself calls this while its steps are still being counted.
            retuneOffset = previousRetuneOffset = 0;
            retuneShown = false;
        }
        return;
    }
    retuneOffset = previousRetuneOffset = 0;
    request = -1;
    showName = false;
    retuneShown = false;
    CAudioSystem::frontEnd.OnEvent(35, 0.0f, 1.0f);
    int32_t station = GetStation();
    // Only a radio that was really on sets the last station and the time of the stop, which
    // StartForVehicle uses to carry the station over.
    if (!wasIdle) {
        stopTime = CFrameClock::gameTimeMs;
        stopDay = CTimeOfDay::day;
        stopHour = CTimeOfDay::hours;
        lastStation = station;
    }
    // Station 0 is not stored as a vehicle's station; a random one from 1 up to and including off
    // takes its place.
    if (station == 0)
        station = AudioRandomInt(1, kOffStation);
    settings->radioStation = static_cast<uint8_t>(station);
    settings->radioParam = currentSequence.filterMode;
    if (radioSettings == settings)
        radioSettings = nullptr;
}

// Runs on every playing update, so the same item is recorded many times; PushFront ignoring a
// value already in front keeps the histories and the song counter right.
void CRadio::RecordPlaying()
{
    RadioSequence& s = currentSequence;
    if (s.playingTrack < 0)
        return;
    int32_t slot = -1;
    if (s.items[0] == s.playingTrack)
        slot = 0;
    if (slot == 0) {
        if (s.lastKind != s.kinds[0] || s.lastSongIndex != s.songIndexes[0] || s.items[0] != s.previousItem)
            RecordItem(s.station, s.kinds[0], s.items[0], s.songIndexes[0]);
        s.lastKind = s.kinds[0];
        s.lastSongIndex = s.songIndexes[0];
    } else if (s.previousItem == s.playingTrack) {
        // The sequence has moved up but the old item is still heard, so its saved kind and song
        // are used and lastKind is left as it is.
        RecordItem(s.station, s.previousKind, s.previousItem, s.previousSongIndex);
    }
}

// One step of the state machine. v is the play position when it is zero or more and a stream state
// when negative: -2 lets a loaded track start, -8 marks a failed load, and -6 or -8 ends a stop.
void CRadio::Update(int32_t v)
{
    RadioSequence& s = currentSequence;
    s.position = v;
    s.length = CAudioDevice::GetTrackLength();
    s.playingTrack = CAudioDevice::GetPlayingTrackId();
    const bool paused = CFrameClock::IsPaused();
    if (paused) {
        UpdatePaused();
    } else {
        CheckNewsStats();
        UpdateRetune();
    }

    // The swap waits for kIdle, so the old track is fully stopped before its sequence is
    // overwritten. A start also waits for the ambient player to give up the stream; switching to
    // off does not.
    if (startPending && state == kIdle) {
        if (nextSequence.station == kOffStation || !CAmbientTrackPlayer::IsBusy()) {
            const int32_t position = nextSequence.position;
            currentSequence = nextSequence;
            currentSequence.position = position;
            startPending = false;
            // The switch below runs state 0 in this same call, before the next update overwrites
            // the start position with v. For the off station the state stays idle.
            if (nextSequence.station != kOffStation)
                state = 0;
            if (radioSettings &&
                (radioSettings->radioType == 0 || radioSettings->radioType == 2 || radioSettings->radioType == 3))
                showName = true;
        }
    }

    // 0 requests the tracks, 1 waits for them, 2 plays, 4 passes on to 5, 3 and 5 stop the track,
    // and 6 waits for the stream to end. Code elsewhere tests state <= 2 for loading or playing,
    // so new values must respect that split.
    switch (state) {
    case 0:
        // When the state came back here from 1 or 2, position holds this call's v, which may be a
        // negative stream state.
        if (s.position < 0)
            s.position = 0;
        CAudioDevice::SetUserTrackMode(filterEnabled ? s.filterMode : 0, s.filterParam);
        RequestCurrent(s.position);
        userNotPlaying = 0;
        state = 1;
        break;
    case 1: {
        bool start = false;
        // With a user track among the first two items the start does not wait for -2, only for the
        // pause to end or for a start made within the pause.
        if (s.station == kUserStation && (s.kinds[0] == kRadioUserTrack || s.kinds[1] == kRadioUserTrack)) {
            start = startedWhilePaused || !paused;
        } else if (v == -2) {
            start = true;
        } else if (v == -8) {
            // Only a failure of the item the device was working on counts. The programme is then
            // replaced by an advert and a song and requested again.
            const int32_t failed = CAudioDevice::GetLoadedTrackId();
            if ((s.items[1] >= 0 && failed == s.items[1]) || (s.items[1] < 0 && failed == s.items[0]) ||
                (s.items[1] < 0 && failed < 0)) {
                s.Clear();
                s.station = static_cast<uint8_t>(currentSequence.station);
                int32_t count = 0;
                AddItem(&s, &count, PickAdvert(s.station), kRadioAdvert, -1);
                AddProgrammeItems(s.station, &count, 4, &s);
                state = 0;
            }
        }
        if (start) {
            CAudioSystem::frontEnd.OnEvent(35, 0.0f, 1.0f);
            CAudioDevice::SetChannelFlags(group, 0, 55);
            CAudioDevice::PlayTrack();
            UpdateVolume();
            playStartTime = CFrameClock::gameTimeMs;
            // Real time, not game time, so listening in the pause menu counts as well.
            continuity[s.station].playStart = static_cast<int32_t>(CFrameClock::realTimeMs);
            state = 2;
        }
        break;
    }
    case 2: {
        // Requests the tracks again on the eleventh silent update. The count is reset only in
        // state 0, so silent updates add up even when they do not follow one another.
        if (s.station == kUserStation && !paused && !OsUserMusicIsPlaying() && ++userNotPlaying > 10) {
            state = 0;
            break;
        }
        if (v == -6) {
            int32_t count = 1;
            if (s.items[0] != CAudioDevice::GetLoadedTrackId() || s.items[1] < 0) {
                for (int32_t i = 1; i < RadioSequence::kItems; ++i)
                    AddItem(&s, &count, -1, kRadioNone, -1);
                count = 1;
                AddProgrammeItems(s.station, &count, 4, &s);
                AddProgrammeItems(s.station, &count, 4, &s);
            } else {
                // The loaded track was item 0 and it has ended: item 1 becomes the front,
                // everything behind it is dropped, and a fresh song is added before the pair is
                // requested again.
                for (int32_t i = 0; i + 1 < RadioSequence::kItems; ++i) {
                    s.items[i] = s.items[i + 1];
                    s.kinds[i] = s.kinds[i + 1];
                    s.songIndexes[i] = s.songIndexes[i + 1];
                }
                for (int32_t i = 1; i < RadioSequence::kItems; ++i) {
                    s.items[i] = -1;
                    s.kinds[i] = kRadioNone;
                    s.songIndexes[i] = -1;
                }
                AddProgrammeItems(s.station, &count, 4, &s);
            }
            s.position = 0;
            state = 0;
            break;
        }
        RecordPlaying();
        if (s.station == kUserStation && (s.kinds[0] == kRadioUserTrack || userPlayMode == 0) &&
            NextTrackPressed()) {
            // The next user track: the station stops and starts again past the track that played.
            const int32_t filterMode = s.filterMode;
            const float filterParam = s.filterParam;
            Stop(nullptr, true);
            // Drives the stop from inside this update. The nested calls cannot come back here,
            // since the state is already above 2, and cannot start anything, since Stop cleared
            // startPending.
            for (int32_t step = 0; step < kNextTrackWaitSteps && state != kIdle; ++step) {
                Update(CAudioDevice::GetStreamState());
                CAudioDevice::Service();
                OsSleepMicroseconds(2000);
            }
            StartStation(kUserStation, filterMode, true, filterParam);
            break;
        }
        UpdateEnable();
        UpdateVolume();
        Advance();
        CAudioSystem::frontEnd.OnEvent(35, 0.0f, 1.0f);
        break;
    }
    case 3:
    case 5:
        CAudioDevice::StopTrack();
        state = 6;
        break;
    case 4:
        state = 5;
        break;
    // A stream still at -7 or -2 is told to stop again; without that the state would stay at 6 and
    // a pending start would keep waiting.
    case 6:
        if (v == -8 || v == -6)
            state = kIdle;
        else if (v == -7 || v == -2)
            CAudioDevice::StopTrack();
        break;
    default:
        break;
    }
}

// Returns everything to the state before any radio was heard, except the listening times, which
// are loaded from the stat tracker or start at 0.
void CRadio::Reset()
{
    state = kIdle;
    startPending = false;
    const int32_t* times = CStatTracker::GetRadioListenTimes();
    for (int32_t i = 0; i < kStations; ++i)
        listeningTimes[i] = times ? times[i] : 0;
    ResetProgrammes();
    // Comes after ResetProgrammes, which sets both sequences to the off station.
    nextSequence.station = static_cast<uint8_t>(AudioRandomInt(1, kOffStation));
    nextSequence.filterMode = 0;
    nextSequence.filterParam = 0.0f;
    retuneOffset = previousRetuneOffset = 0;
    request = pausedRequest = lastStation = -1;
    autoRetune = true;
    filterEnabled = true;
    showName = retuneShown = startedWhilePaused = false;
    userNotPlaying = 0;
    radioSettings = nullptr;
}

void CRadio::UpdateEnable()
{
    if (CFrameClock::IsPaused()) {
        // A track that was playing when the pause began gets a pitch scale of 0 and keeps its
        // place; one started within the pause plays on at 1. The last line of the function
        // restores 1 after the pause.
        CAudioDevice::SetChannelPitchScale(group, 0, startedWhilePaused ? 1.0f : 0.0f);
        return;
    }
    // Without a vehicle whose radio plays, only a zone station keeps the radio going.
    if (!RadioVehiclePlays(radioSettings) && !CAmbientTrackPlayer::HasZoneStation()) {
        Stop(nullptr, false);
        CAudioSystem::frontEnd.OnEvent(35, 0.0f, 1.0f);
        return;
    }
    CAudioDevice::SetChannelPitchScale(group, 0, 1.0f);
}

// Computes the level in dB from scratch on each call, apart from the ducking, which is carried
// over in duckLevel. A radio started within a pause keeps the plain -4.
float CRadio::UpdateVolume()
{
    float volume = -4.0f;
    const bool paused = CFrameClock::IsPaused();
    if (!(paused && startedWhilePaused)) {
        if (CFrameClock::timeScale < 1.0f) {
            volume = -100.0f;
        } else if (CGameCamera::cinemaBorders) {
            // unused
            volume = -16.0f;
        } else if (CAudioDevice::GetMusicVolume() <= 0.0f || CAudioDevice::GetEffectsVolume() <= 0.0f) {
            volume = -4.0f;
        } else {
            if (DialogueDucksRadio()) {
                // With equal effects and music volumes this is 20 x log10(1) - 9 = -9, so the
                // channel goes to -13; louder music is pulled down further. The test for zero
                // volumes above protects the division and the logarithm.
                duckLevel = std::min(
                    20.0f * std::log10(CAudioDevice::GetEffectsVolume() / CAudioDevice::GetMusicVolume()) - 9.0f, 0.0f);
                // A fiftieth of the drop, so after the dialogue the level climbs back to 0 in 50
                // calls: 0.18 dB each from -9.
                duckStep = duckLevel / -50.0f;
            } else {
                duckLevel = std::min(duckLevel + duckStep, 0.0f);
            }
            volume = duckLevel - 4.0f;
        }
        if (CAmbientTrackPlayer::HasZoneStation())
            volume -= 20.0f;
        if (filterEnabled && currentSequence.filterMode == 2)
            volume += 1.5f;
        else if (filterEnabled && currentSequence.filterMode == 1)
            volume -= 2.0f;
    }
    CAudioDevice::SetChannelVolume(group, 0, volume);
    return volume;
}

// Serves the station wish made in a pause. The old station is silenced at once, but the new one
// starts only when the wish has stood for 700 ms of real time.
void CRadio::UpdatePaused()
{
    if (currentSequence.station == 0 && state != kIdle)
        return;
    if (pausedRequest == kOffStation) {
        CAudioSystem::frontEnd.OnEvent(38, 0.0f, 1.0f);
        CAudioSystem::frontEnd.OnEvent(35, 0.0f, 1.0f);
        startedWhilePaused = true;
        if (!(IsBusy() && currentSequence.station == kOffStation)) {
            nextSequence.Clear();
            nextSequence.station = kOffStation;
            startPending = true;
            if (state <= 2)
                state = 3;
        }
        pausedRequest = -1;
        return;
    }
    if (pausedRequest < 0)
        return;
    if (currentSequence.station == kOffStation) {
        CAudioSystem::frontEnd.OnEvent(37, 0.0f, 1.0f);
        // Leaving the off station marks it as left, so event 37 is sent once and later updates of
        // the same wait take the other branch.
        currentSequence.station = kNoStation;
    } else {
        Stop(nullptr, true);
    }
    CAudioSystem::frontEnd.OnEvent(34, 0.0f, 1.0f);
    if (CFrameClock::realTimeMs - pausedRequestTime >= 700) {
        StartStation(pausedRequest, currentSequence.filterMode, false, currentSequence.filterParam);
        pausedRequest = -1;
    }
}

// Collects station steps into an offset from the current station and starts the target only when
// the steps have settled. Station 0 cannot be left this way.
void CRadio::UpdateRetune()
{
    // Left behind while retuning, the off station still counts as off for the steps.
    const int32_t station = currentSequence.station == kNoStation ? kOffStation : currentSequence.station;
    if (station == 0)
        return;
    const bool playingOrStarting =
        state <= 2 || startPending || retuneOffset != 0 || previousRetuneOffset != 0 || station == kOffStation;
    if (playingOrStarting && CMissionTrackPlayer::GetStage() == 0 && radioSettings &&
        radioSettings->radioType == 0) {
        bool retuned = false;
        if (request >= 0) {
            // Turns an absolute wish into steps: a request for 9 while on 4 gives 5, and from
            // there it is handled like swipes.
            retuneOffset = request - station;
            request = -1;
            retuned = true;
        } else if (CControlPad* pad = CControlPad::ForPlayer(0)) {
            if (pad->IsRadioSwipedRight()) {
                ++retuneOffset;
                retuned = true;
            } else if (pad->IsRadioSwipedLeft()) {
                --retuneOffset;
                retuned = true;
            }
            if (retuned)
                CHelpWidget::NotifyAction(64);
        }
        if (retuned) {
            // Each step restarts the 1500 ms wait, so stations passed on the way are not started.
            retuneTime = CFrameClock::gameTimeMs;
            showName = true;
            retuneShown = true;
        }
    }
    if (retuneOffset == 0 && previousRetuneOffset == 0)
        return;

    // 12 is passed over without user tracks.
    int32_t target = WrapStation(station + retuneOffset);
    // Goes on in the direction of the step: from 11 one step up lands on 13, and from 13 one step
    // down lands on 11.
    if (target == kUserStation && !CUserMusicLibrary::available)
        target = WrapStation(target + (retuneOffset < 0 ? -1 : 1));
    previousRetuneOffset = retuneOffset;

    // Off needs no settling time and takes effect in this call.
    if (target == kOffStation) {
        Stop(nullptr, false);
        CAudioSystem::frontEnd.OnEvent(38, 0.0f, 1.0f);
        CAudioSystem::frontEnd.OnEvent(35, 0.0f, 1.0f);
        StartStation(kOffStation, currentSequence.filterMode, false, currentSequence.filterParam);
        retuneOffset = previousRetuneOffset = 0;
        return;
    }
    if (currentSequence.station == kOffStation) {
        CAudioSystem::frontEnd.OnEvent(37, 0.0f, 1.0f);
        currentSequence.station = kNoStation;
    } else {
        Stop(nullptr, false);
    }
    CAudioSystem::frontEnd.OnEvent(34, 0.0f, 1.0f);
    // The second wait counts from the last start of a track: two seconds, or four when the
    // camera's average speed is above 0.9. Both waits must be over before the new station starts.
    const uint32_t itemWait = CGameCamera::averageSpeed > 0.9f ? 4000 : 2000;
    if (CFrameClock::gameTimeMs - retuneTime < 1500 || CFrameClock::gameTimeMs - playStartTime < itemWait)
        return;
    StartStation(target, currentSequence.filterMode, false, currentSequence.filterParam);
    retuneOffset = previousRetuneOffset = 0;
}

void CRadio::DrawStationName()
{
    if (CFrameClock::IsPaused() || CGameCamera::cinemaBorders)
        return;
    const CVehicleEntity* vehicle = GetPlayerVehicleForAudio();
    if (!vehicle || vehicle->vehicleKind == 10 || vehicle->vehicleKind == 6)
        return;
    // showName stays set until a vehicle with a playing radio is there, and only then do the 2500
    // ms begin.
    if (showName && RadioVehiclePlays(radioSettings)) {
        nameDisplayEnd = CFrameClock::gameTimeMs + 2500;
        showName = false;
    }
    if (CFrameClock::gameTimeMs >= nameDisplayEnd)
        return;
    // While retuning, nextSequence still holds the station being left, so adding the offset gives
    // the target before it starts: 11 and three steps make 14, shown as station 1. A sum of 0 has
    // no name to show.
    const int32_t sum = nextSequence.station + retuneOffset;
    if (sum == 0)
        return;
    const float w = static_cast<float>(renderWidth), h = static_cast<float>(renderHeight);
    const bool retuning = retuneOffset != 0 || previousRetuneOffset != 0;
    CTextRenderer::SetAlignment(2);
    CTextRenderer::SetTextScale(h / 448.0f * 0.9f);
    CTextRenderer::SetTextColour(CHudColours::GetColour(retuning ? 9 : 7));
    // Right-aligned at the screen's right edge, 100 pixels in on very wide screens.
    const float x = w - (w > 1.9f * h ? 100.0f : 0.0f);
    // Sizes are given for a screen 448 lines high, so at 896 lines the text sits 40 pixels above
    // the bottom, or a full text line above it if that is taller.
    const float y = std::min(h - 20.0f * h / 448.0f, h - CTextRenderer::GetLineHeight());
    CTextRenderer::DrawString(CTextTable::Lookup(GetStationTextKey(WrapStation(sum))), x, y);
}
