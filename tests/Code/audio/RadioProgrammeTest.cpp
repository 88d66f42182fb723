#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/Radio.h"
#include "Code/audio/StreamChannel.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

// Every statistic the programmes read, cleared before and after each test.
constexpr int32_t kWatchedStats[] = {181, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313, 314,
                                     315, 316, 317, 318, 319, 320, 321, 322, 323, 324, 325, 326, 327, 328,
                                     329, 330, 331, 332, 333, 335, 336, 337, 338, 339, 340, 341, 342};

class RadioProgrammeTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean()
    {
        for (const int32_t id : kWatchedStats)
            CStatTracker::WriteValue(id, 0.0f);
        CRadio::ResetProgrammes();
        CAudioDevice::streamThread.loadedTrack = -1;
        currentArea = 1;   // indoors: other stations say no line but their news
        CWeatherSystem::weatherRegion = 0;
        CWeatherSystem::cycleIndex = 0;   // no storm or weather 9 in the next steps
        CTimeOfDay::month = 3;
        CTimeOfDay::day = 10;
        CTimeOfDay::hours = 12;
        CFrameClock::gameTimeMs = 0;
        GameRandomSeed(5);
    }
    static bool InRange(int32_t station, int32_t list, int32_t t)
    {
        int32_t min = 0, max = 0;
        CRadio::GetRange(station, list, &min, &max);
        return min != CRadio::kNoTrack && t >= min && t <= max;
    }
    // Outdoors at noon a station's ident slot holds one of its default idents or, four times in ten, none; true when
    // 50 picks gave nothing else and some gave an ident.
    static bool PicksOrdinaryIdents(int32_t station)
    {
        const int32_t area = currentArea;
        const uint8_t hour = CTimeOfDay::hours;
        currentArea = 0;
        CTimeOfDay::hours = 12;
        bool ident = false, other = false;
        for (int32_t i = 0; i < 50; ++i) {
            const int32_t t = CRadio::PickIdent(station);
            ident |= InRange(station, CRadio::kRangeIdent, t);
            other |= t != -1 && !InRange(station, CRadio::kRangeIdent, t);
        }
        currentArea = area;
        CTimeOfDay::hours = hour;
        return ident && !other;
    }
};

TEST_F(RadioProgrammeTest, StationTablesOwnDistinctPlayableTracks)
{
    std::set<int32_t> seen;
    for (int32_t station = 0; station < CRadio::kTableStations; ++station) {
        ASSERT_GE(CRadio::SongCount(station), 2);
        for (int32_t song = 0; song < CRadio::kMaxSongs; ++song) {
            int32_t introMin = 0, introMax = 0, outroMin = 0, outroMax = 0;
            CRadio::GetIntroRange(station, song, &introMin, &introMax);
            CRadio::GetOutroRange(station, song, &outroMin, &outroMax);
            const int32_t track = CRadio::SongTrack(station, song);
            if (song >= CRadio::SongCount(station)) {
                EXPECT_EQ(track, CRadio::kNoTrack);
                continue;
            }
            std::vector<int32_t> tracks{track};
            for (int32_t t = introMin; t <= introMax; ++t)
                tracks.push_back(t);
            for (int32_t t = outroMin; t <= outroMax; ++t)
                tracks.push_back(t);
            for (const int32_t t : tracks) {
                SCOPED_TRACE(testing::Message() << "station " << station << " song " << song << " track " << t);
                EXPECT_GE(t, 0);
                EXPECT_LT(t, CRadio::kNoTrack);
                EXPECT_FALSE(IsTrackBlocked(t));
                EXPECT_FALSE(t >= CRadio::kFirstAdvert && t <= CRadio::kLastAdvert);
                for (int32_t s = 0; s < CRadio::kTableStations; ++s)
                    for (int32_t list = 0; list < CRadio::kRangeLists; ++list)
                        EXPECT_FALSE(InRange(s, list, t));
                EXPECT_TRUE(seen.insert(t).second);
            }
        }
    }
    EXPECT_EQ(CRadio::SongTrack(0, 0), 60);
    EXPECT_EQ(CRadio::SongTrack(0, 1), 63);
    EXPECT_EQ(CRadio::NewsTrack(2, 16), 344);
    EXPECT_EQ(CRadio::NewsTrack(2, 20), 340);
    EXPECT_EQ(CRadio::NewsTrack(1, 16), -1);
}

// The repeat rules: a value among the recent ones is taken only once `draws` draws in a row have hit recent values.
// `expect` replays the seeded draws.
struct RepeatCase {
    const char* name;
    int32_t min, max, draws;
    std::function<void()> fillHistory;
    std::function<bool(int32_t)> recent;
    std::function<bool(int32_t)> refused;
    std::function<int32_t()> pick;
    bool recentReachable;   // whether a run of recent draws long enough is likely in 400 seeds
};

TEST_F(RadioProgrammeTest, RecentPiecesComeBackOnlyAfterTheirDrawCount)
{
    const std::set<int32_t> recentSongs = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};   // station 1: min(12 - 2, 20)
    const std::set<int32_t> recentDj = {220, 221, 222, 223, 224, 225, 226, 227};   // min(10 - 1, 8)
    std::set<int32_t> recentAdverts;
    const RepeatCase cases[] = {
        {"songs", 0, 11, 12,
         [] {
             // Eleven remembered songs: the eleventh (10) lies beyond the recent ten and is free.
             for (int32_t song = 10; song >= 0; --song)
                 CRadio::RememberSong(1, song);
         },
         [&](int32_t v) { return recentSongs.count(v) != 0; }, [](int32_t) { return false; },
         [] { return CRadio::PickSong(1); }, true},
        {"dj lines", 220, 230, 10,
         [] {
             for (int32_t t = 228; t >= 220; --t)
                 CRadio::RecordItem(1, kRadioDjTalk, t, -1);
         },
         [&](int32_t v) { return recentDj.count(v) != 0; }, [](int32_t) { return false; },
         [] { return CRadio::PickDjLine(1); }, true},
        {"adverts", 66, 134, 40,
         [&] {
             // Every advert station 3 may play but the last three is recent.
             std::vector<int32_t> playable;
             for (int32_t t = 66; t <= 134; ++t)
                 if (!CRadio::IsAdvertExcluded(3, t))
                     playable.push_back(t);
             for (size_t i = 0; i + 3 < playable.size() && i < 40; ++i) {
                 CRadio::RecordItem(3, kRadioAdvert, playable[i], -1);
                 recentAdverts.insert(playable[i]);
             }
         },
         [&](int32_t v) { return recentAdverts.count(v) != 0; },
         [](int32_t v) { return CRadio::IsAdvertExcluded(3, v); }, [] { return CRadio::PickAdvert(3); }, false},
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRadio::ResetProgrammes();
        c.fillHistory();
        int32_t recentTaken = 0, freshTaken = 0;
        for (uint32_t seed = 1; seed <= 400; ++seed) {
            GameRandomSeed(seed);
            int32_t expected = -1;
            for (int32_t attempt = 0; expected < 0; ++attempt) {
                const int32_t v = AudioRandomInt(c.min, c.max);
                if ((attempt < c.draws && c.recent(v)) || c.refused(v))
                    continue;
                expected = v;
            }
            GameRandomSeed(seed);
            const int32_t picked = c.pick();
            ASSERT_EQ(picked, expected) << "seed " << seed;
            ++(c.recent(picked) ? recentTaken : freshTaken);
        }
        if (c.recentReachable) {
            EXPECT_GT(recentTaken, 0);
        }
        EXPECT_GT(freshTaken, 0);
    }
}

TEST_F(RadioProgrammeTest, ExcludedAndBlockedTracksAreNeverPicked)
{
    for (int32_t i = 0; i < 2000; ++i) {
        const int32_t advert = CRadio::PickAdvert(1);
        ASSERT_FALSE(CRadio::IsAdvertExcluded(1, advert));
        ASSERT_FALSE(IsTrackBlocked(advert));
        EXPECT_NE(advert, 70);
        // Station 6's DJ line 1100 waits for statistic 338.
        ASSERT_NE(CRadio::PickDjLine(6), 1100);
    }
    CStatTracker::WriteValue(338, 1.0f);
    bool reached = false;
    for (int32_t i = 0; i < 2000 && !reached; ++i)
        reached = CRadio::PickDjLine(6) == 1100;
    EXPECT_TRUE(reached);
    EXPECT_EQ(CRadio::PickDjLine(0), -1);   // station 0 has no DJ talk
    EXPECT_EQ(CRadio::PickDjLine(5), -1);
    EXPECT_EQ(CRadio::PickSong(13), -1);
}

TEST_F(RadioProgrammeTest, RangeWalkSkipsRecentIdentsAndAnswersNoneWhenAllAreRecent)
{
    CRadio::RecordItem(1, kRadioIdent, 210, -1);
    for (int32_t i = 0; i < 50; ++i)
        ASSERT_EQ(CRadio::PickFromRange(1, CRadio::kRangeNight), 211);
    CRadio::RecordItem(1, kRadioIdent, 211, -1);
    EXPECT_EQ(CRadio::PickFromRange(1, CRadio::kRangeNight), -1);
    EXPECT_EQ(CRadio::PickFromRange(2, CRadio::kRangeEvening), -1);   // station 2 has no evening lines
    EXPECT_EQ(CRadio::PickFromRange(11, CRadio::kRangeIdent), -1);
    // Station 0's 39 idents: the last 15 played are skipped.
    for (int32_t t = 14; t >= 0; --t)
        CRadio::RecordItem(0, kRadioIdent, t, -1);
    for (int32_t i = 0; i < 200; ++i)
        ASSERT_GE(CRadio::PickFromRange(0, CRadio::kRangeIdent), 15);
}

// Outside the news a station other than 0 says a line only outdoors and then six times in ten; station 0 always
// says one of its own.
TEST_F(RadioProgrammeTest, OtherStationsSayALineOnlyOutdoorsAndSixTimesInTen)
{
    for (int32_t i = 0; i < 200; ++i) {
        ASSERT_EQ(CRadio::PickIdent(1), -1) << "indoors";
        ASSERT_TRUE(InRange(0, CRadio::kRangeIdent, CRadio::PickIdent(0)));
    }
    currentArea = 0;
    struct Case {
        int32_t hour;
        int32_t list;   // the time-of-day list the hour may use besides the default one
    };
    const Case cases[] = {{12, CRadio::kRangeIdent}, {7, CRadio::kRangeMorning}, {23, CRadio::kRangeNight}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        CTimeOfDay::hours = static_cast<uint8_t>(c.hour);
        int32_t none = 0, lines = 0;
        for (uint32_t seed = 1; seed <= 400; ++seed) {
            GameRandomSeed(seed);
            const bool says = AudioRandomChance(0.6f);
            GameRandomSeed(seed);
            const int32_t t = CRadio::PickIdent(3);
            ASSERT_EQ(t != -1, says) << "seed " << seed;
            if (t == -1) {
                ++none;
                continue;
            }
            ++lines;
            EXPECT_TRUE(InRange(3, CRadio::kRangeIdent, t) || InRange(3, c.list, t)) << t;
        }
        EXPECT_GT(none, 100);
        EXPECT_GT(lines, 180);
    }
}

TEST_F(RadioProgrammeTest, NewsFlashesOpenTheirWindowsAndLeadTheIdents)
{
    // Reset: no news.
    EXPECT_EQ(CRadio::newsState, CRadio::kNewsNone);
    EXPECT_TRUE(PicksOrdinaryIdents(1));

    // A story statistic reaching 1: one week of its flash on every station with an entry.
    CStatTracker::WriteValue(302, 1.0f);   // news index 16
    CRadio::CheckNewsStats();
    EXPECT_EQ(CRadio::newsState, CRadio::kNewsStory);
    EXPECT_EQ(CRadio::newsIndex, 16);
    EXPECT_EQ(CRadio::newsHours, 168);
    EXPECT_EQ(CRadio::PickIdent(2), 344);
    EXPECT_EQ(CRadio::PickIdent(10), 1681);
    EXPECT_TRUE(PicksOrdinaryIdents(1)) << "station 1 has no entry";
    // Once per station: the ident history keeps it from repeating.
    CRadio::RecordItem(2, kRadioIdent, 344, -1);
    EXPECT_TRUE(PicksOrdinaryIdents(2));
    // The statistic growing further opens nothing new.
    CStatTracker::WriteValue(302, 2.0f);
    CStatTracker::WriteValue(338, 2.0f);
    CRadio::CheckNewsStats();
    EXPECT_EQ(CRadio::newsIndex, 16);

    // The week ends across a month end (day 10 of March + 7 days, then into April).
    CTimeOfDay::day = 17;
    CTimeOfDay::hours = 11;
    CRadio::CheckNewsStats();
    EXPECT_EQ(CRadio::newsState, CRadio::kNewsStory);
    CTimeOfDay::hours = 12;
    CRadio::CheckNewsStats();
    EXPECT_EQ(CRadio::newsState, CRadio::kNewsNone);

    // Statistic 181: one day of news C, its first entry for 1 and its second for 2.
    CTimeOfDay::day = 31;
    CTimeOfDay::hours = 23;
    CStatTracker::WriteValue(181, 1.0f);
    CRadio::CheckNewsStats();
    EXPECT_EQ(CRadio::newsState, CRadio::kNewsFirst);
    EXPECT_EQ(CRadio::PickIdent(1), 186);
    CStatTracker::WriteValue(181, 2.0f);
    CRadio::CheckNewsStats();
    EXPECT_EQ(CRadio::PickIdent(1), 187);
    CTimeOfDay::month = 4;
    CTimeOfDay::day = 1;
    CTimeOfDay::hours = 22;
    CRadio::CheckNewsStats();
    EXPECT_EQ(CRadio::newsState, CRadio::kNewsFirst);
    CTimeOfDay::hours = 23;
    CRadio::CheckNewsStats();
    EXPECT_EQ(CRadio::newsState, CRadio::kNewsNone);

    // Ordinary news: news A until it has played.
    CRadio::newsState = CRadio::kNewsOrdinary;
    EXPECT_EQ(CRadio::PickIdent(1), 185);
    CRadio::RecordItem(1, kRadioIdent, 185, -1);
    EXPECT_TRUE(PicksOrdinaryIdents(1));

    // A new world forgets the snapshot and the window: ordinary news stays, a flash ends with its window, and the
    // statistic back at 1 opens its flash again.
    CAudioSystem::ResetRadioSession();
    EXPECT_EQ(CRadio::newsState, CRadio::kNewsOrdinary);
    EXPECT_EQ(CRadio::newsDay, -1);
    CStatTracker::WriteValue(302, 1.0f);
    CRadio::CheckNewsStats();
    EXPECT_EQ(CRadio::newsState, CRadio::kNewsStory);
    EXPECT_EQ(CRadio::newsIndex, 16);
    CAudioSystem::ResetRadioSession();
    EXPECT_EQ(CRadio::newsState, CRadio::kNewsNone);
    EXPECT_EQ(CRadio::newsHours, 0);
    CRadio::CheckNewsStats();
    EXPECT_EQ(CRadio::newsState, CRadio::kNewsStory);
}

TEST_F(RadioProgrammeTest, TalkShowPicksOnlyTheSegmentsItsStatisticsAllow)
{
    // Nothing set: 12, 7, 9, 27, 29, 0 and the story's first step 16.
    const std::set<int32_t> fresh = {12, 7, 9, 27, 29, 0, 16};
    std::set<int32_t> seen;
    for (int32_t i = 0; i < 500; ++i) {
        const int32_t segment = CRadio::PickSong(11);
        ASSERT_TRUE(fresh.count(segment)) << segment;
        seen.insert(segment);
    }
    EXPECT_EQ(seen, fresh);

    // Far into the story: every chain step set, statistic 181 at 4.
    for (const int32_t id : {302, 303, 323, 304, 305, 306, 307, 308, 309, 310, 312, 313, 318, 319, 320, 321, 322, 324})
        CStatTracker::WriteValue(id, 1.0f);
    CStatTracker::WriteValue(181, 4.0f);
    const std::set<int32_t> late = {14, 3, 8, 11, 28, 30, 1, 26};
    seen.clear();
    for (int32_t i = 0; i < 500; ++i)
        seen.insert(CRadio::PickSong(11));
    EXPECT_EQ(seen, late);

    // Recent segments wait: with seven of the eight remembered, the draws favour the eighth.
    CRadio::ResetProgrammes();
    for (const int32_t segment : {14, 3, 8, 11, 28, 30, 1})
        CRadio::RememberSong(11, segment);
    int32_t fresher = 0;
    for (int32_t i = 0; i < 200; ++i)
        fresher += CRadio::PickSong(11) == 26 ? 1 : 0;
    EXPECT_GT(fresher, 150);
}

// Plays a sequence through: each advance the stream has loaded item 1.
std::vector<RadioSequence> PlayThrough(int32_t steps)
{
    std::vector<RadioSequence> seen;
    for (int32_t i = 0; i < steps; ++i) {
        RadioSequence& s = CRadio::currentSequence;
        CRadio::RecordItem(s.station, s.kinds[0], s.items[0], s.songIndexes[0]);
        CAudioDevice::streamThread.loadedTrack = s.items[1];
        CRadio::Advance();
        seen.push_back(s);
    }
    return seen;
}

TEST_F(RadioProgrammeTest, StationZeroAlternatesSongBlocksAndIdents)
{
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        GameRandomSeed(seed);
        CRadio::ResetProgrammes();
        CRadio::NewProgramme(0);
        CRadio::currentSequence = CRadio::nextSequence;
        ASSERT_NE(CRadio::currentSequence.items[0], -1);
        int32_t songsSinceIdent = 0;
        for (const RadioSequence& s : PlayThrough(60)) {
            const uint8_t kind = s.kinds[0];
            ASSERT_TRUE(kind == kRadioIdent || kind == kRadioIntro || kind == kRadioSong || kind == kRadioOutro)
                << int(kind);
            if (kind == kRadioSong) {
                ASSERT_LE(++songsSinceIdent, 1) << "two songs without an ident, seed " << seed;
                ASSERT_TRUE(s.items[0] == 60 || s.items[0] == 63);
            }
            if (kind == kRadioIdent) {
                ASSERT_TRUE(InRange(0, CRadio::kRangeIdent, s.items[0]));
                songsSinceIdent = 0;
            }
            ASSERT_NE(s.items[1], -1);
        }
    }
}

TEST_F(RadioProgrammeTest, MusicStationsKeepSongsWholeAndTopUpAfterEachMove)
{
    currentArea = 0;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        GameRandomSeed(seed);
        CRadio::ResetProgrammes();
        CRadio::NewProgramme(4);
        CRadio::currentSequence = CRadio::nextSequence;
        const std::vector<RadioSequence> played = PlayThrough(80);
        for (size_t i = 0; i < played.size(); ++i) {
            const RadioSequence& s = played[i];
            ASSERT_NE(s.items[1], -1);
            ASSERT_FALSE(IsTrackBlocked(s.items[0]));
            ASSERT_EQ(s.previousItem, i == 0 ? s.previousItem : played[i - 1].items[0]);
            // An intro is followed by its song, a song by its outro.
            if (s.kinds[0] == kRadioIntro) {
                ASSERT_EQ(s.kinds[1], kRadioSong);
                ASSERT_EQ(s.items[1], CRadio::SongTrack(4, s.songIndexes[0]));
            }
            if (s.kinds[0] == kRadioSong) {
                ASSERT_EQ(s.kinds[1], kRadioOutro);
            }
            if (s.kinds[0] == kRadioDjTalk) {
                ASSERT_TRUE(InRange(4, CRadio::kRangeDj, s.items[0]));
            }
        }
    }
    // Nothing moves while the stream has not loaded item 1.
    const RadioSequence before = CRadio::currentSequence;
    CAudioDevice::streamThread.loadedTrack = before.items[0];
    CRadio::Advance();
    EXPECT_EQ(CRadio::currentSequence.items[0], before.items[0]);
    EXPECT_EQ(CRadio::currentSequence.items[1], before.items[1]);
}

TEST_F(RadioProgrammeTest, NewProgrammesStartWithASongBlockMostly)
{
    int32_t plainBlocks = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        GameRandomSeed(seed);
        CRadio::NewProgramme(7);
        const RadioSequence& s = CRadio::nextSequence;
        ASSERT_EQ(s.station, 7);
        ASSERT_NE(s.items[0], -1);
        int32_t used = 0;
        while (used < RadioSequence::kItems && s.items[used] != -1)
            ++used;
        for (int32_t i = used; i < RadioSequence::kItems; ++i)
            ASSERT_EQ(s.kinds[i], kRadioNone);
        if (s.kinds[0] == kRadioSong && s.kinds[1] == kRadioOutro && used == 2)
            ++plainBlocks;
    }
    // 0.95 x 0.9 of the programmes.
    EXPECT_GT(plainBlocks, 230);
    EXPECT_LT(plainBlocks, 290);
    CRadio::NewProgramme(13);
    EXPECT_EQ(CRadio::nextSequence.items[0], -1);
}

TEST_F(RadioProgrammeTest, ResumeFollowsTheTimeAwayFromTheStation)
{
    const int32_t song = 0;
    int32_t outroMin = 0, outroMax = 0;
    CRadio::GetOutroRange(2, song, &outroMin, &outroMax);
    auto remember = [&] {
        RadioContinuity& r = CRadio::continuity[2];
        r.Clear();
        r.items[0] = CRadio::SongTrack(2, song);
        r.kinds[0] = kRadioSong;
        r.items[1] = outroMin;
        r.kinds[1] = kRadioOutro;
        r.items[2] = 320;
        r.kinds[2] = kRadioIdent;
        r.remaining = 60000;
        r.nextLength = 5000;
        r.afterLength = 5000;
        r.stopTime = 1000;
        r.stopPosition = 30000;
        r.stopDay = 10;
        r.stopHour = 12;
    };
    struct Case {
        uint32_t away;
        int32_t item;       // -1: a new block
        int32_t position;
    };
    const Case cases[] = {
        {120000 - 60000, CRadio::SongTrack(2, song), 30000 + 60000},   // within the song
        {2000, CRadio::SongTrack(2, song), 30000 + 7000},              // at least 7 s on
        {62000, outroMin, 2000},                                       // in the outro
        {67000, 320, 2000},                                            // in the ident
        {70000 + 3000, -1, 3000},                                      // a new block, at most 5 s in
        {70000 + 6000, -1, 5000},
        {70000 + 100000, -1, 95000},                                   // a song block past its intro
        {70000 + 158000, -1, 3000},                                    // an outro lead-in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.away);
        remember();
        CFrameClock::gameTimeMs = 1000 + c.away;
        ASSERT_TRUE(CRadio::ResumeProgramme(2, false));
        const RadioSequence& s = CRadio::nextSequence;
        EXPECT_EQ(s.position, c.position);
        if (c.item >= 0)
            EXPECT_EQ(s.items[0], c.item);
        else
            EXPECT_NE(s.items[0], -1);
        if (c.item == CRadio::SongTrack(2, song)) {
            EXPECT_EQ(s.items[1], outroMin);
        }
        if (c.item == 320) {
            EXPECT_EQ(s.kinds[1], kRadioIntro);
        }
    }
    // More than 160 s past the remembered items, or more than five in-game hours: a new programme instead.
    remember();
    CFrameClock::gameTimeMs = 1000 + 70000 + 160001;
    EXPECT_FALSE(CRadio::ResumeProgramme(2, false));
    remember();
    CFrameClock::gameTimeMs = 1000 + 10000;
    CTimeOfDay::hours = 17;
    EXPECT_TRUE(CRadio::ResumeProgramme(2, false));
    CTimeOfDay::hours = 18;
    EXPECT_FALSE(CRadio::ResumeProgramme(2, false));
    // Keep going: at least past the item that played.
    CTimeOfDay::hours = 12;
    remember();
    CFrameClock::gameTimeMs = 1000 + 10000;
    ASSERT_TRUE(CRadio::ResumeProgramme(2, true));
    EXPECT_EQ(CRadio::nextSequence.items[0], outroMin);
    EXPECT_EQ(CRadio::nextSequence.position, 1);
    // A station never left has nothing to resume.
    EXPECT_FALSE(CRadio::ResumeProgramme(3, false));
}

}   // namespace
