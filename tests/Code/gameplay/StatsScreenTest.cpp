/*
 * Drives CStatTracker through its stat screens and checks the text left in the static buffers
 * screenLabel and screenValue. A test writes stats, kill counts, money or flags, formats a line or
 * asks for the criminal rating, and reads the result before the next call can overwrite it. Tests
 * that compare text install a table in which each key is its own text, so an expected string shows
 * which key was chosen. The fixture starts with the stats at 0, which leaves the always-shown rows
 * as the base for the line counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/TextTable.h"
#include "Code/peds/PedEntity.h"
#include "testkit/PlayerPools.h"
#include "testkit/TempFolders.h"
#include "tests/Code/hud/KeyedTexts.h"

namespace {

// Texts that read as their own keys.
std::vector<std::pair<std::string, std::string>> Self(const std::vector<std::string>& keys)
{
    std::vector<std::pair<std::string, std::string>> texts;
    for (const std::string& key : keys)
        texts.emplace_back(key, key);
    return texts;
}

// Keeps the low byte of each 16-bit character up to the terminating zero, so it is exact for plain
// ASCII only. The pointer must not be null.
std::string Ascii(const uint16_t* text)
{
    std::string s;
    for (; *text; ++text)
        s.push_back(static_cast<char>(*text));
    return s;
}

class StatsScreenTest : public ::testing::Test {
protected:
    testkit::TempFolders folders;
    CPedEntity* ped = nullptr;

    // The ped is made after the pools start and deleted before they stop. Stats 0 to 342 and the
    // kill counts are zeroed after Init, so the line counts do not depend on what Init leaves
    // behind.
    void SetUp() override
    {
        testkit::StartPlayerPools();
        folders.Install();
        ped = new CPedEntity(0);
        CPlayerRecord::ms_players[0].ped = ped;
        CStatTracker::Init();
        for (int32_t id = 0; id < 343; ++id)
            CStatTracker::WriteValue(id, 0.0f);
        std::fill(std::begin(CStatTracker::killsByPedType), std::end(CStatTracker::killsByPedType), 0);
    }
    void TearDown() override
    {
        CStatTracker::metricUnits = 0;
        CCheatCodes::flags[CCheatCodes::kCheatUsed] = 0;
        CContentOptions::restrictedEdition = 0;
        CPlayerRecord::ms_players[0].ped = nullptr;
        delete ped;
        CStatTracker::Init();
        testkit::StopPlayerPools();
    }
    static int32_t Lines(int32_t category) { return CStatTracker::FormatScreenLine(1000, category); }
    // The label and value of a line, "|" between them.
    static std::string Line(int32_t line, int32_t category)
    {
        EXPECT_EQ(CStatTracker::FormatScreenLine(line, category), 0);
        return Ascii(CStatTracker::screenLabel) + "|" + Ascii(CStatTracker::screenValue);
    }
};

TEST_F(StatsScreenTest, RowsAreListedWhenAlwaysShownOrAboveZero)
{
    // All stats 0: only the always-shown rows; the radio rows need a listened station.
    EXPECT_EQ(Lines(3), 15);
    EXPECT_EQ(Lines(7), 5);
    EXPECT_EQ(Lines(42), 5);   // any other index is the last category
    CStatTracker::WriteValue(137, 1.0f);
    CStatTracker::WriteValue(195, 2.0f);
    EXPECT_EQ(Lines(7), 7);
    // Stat 177 is always shown, but never in the restricted edition.
    CContentOptions::restrictedEdition = 1;
    EXPECT_EQ(Lines(3), 14);
    CStatTracker::WriteValue(205, 3.0f);
    const int32_t restricted = Lines(5);
    CContentOptions::restrictedEdition = 0;
    EXPECT_EQ(Lines(5), restricted + 1);
    // A line beyond the end writes nothing and answers the count.
    CStatTracker::screenLabel[0] = 'x';
    EXPECT_EQ(CStatTracker::FormatScreenLine(15, 3), 15);
    EXPECT_EQ(CStatTracker::screenLabel[0], 'x');
}

TEST_F(StatsScreenTest, ValuesFollowTheirFormatTypes)
{
    KeyedTexts texts(Self({"K", "FEST_OO", "ST_MILE"}));
    struct Case {
        float value;
        int32_t type;
        bool metric;
        const char* expected;
    };
    // Type 0 cuts instead of rounding: 12.7 gives 12. Type 9 splits by 60, so 65 gives 1:05 with
    // the remainder padded to two digits. Type 7 turns 3.0 into 10.00 ft, so a foot counts as
    // about 0.3; the exact 0.3048 would give 9.84.
    const Case cases[] = {
        {12.7f, 0, false, "12"},     {1.5f, 1, false, "1.50"},       {2.25f, 3, false, "$2.25"},
        {7.0f, 4, false, "7|"},      {100.0f, 5, false, "100lbs"},   {100.0f, 5, true, "45kgs"},
        {1.5f, 6, false, "1.50 ST_MILE"}, {3.0f, 7, false, "10.00 ft"}, {3.0f, 7, true, "3.00 m"},
        {65.0f, 9, false, "1:05"},   {600.0f, 9, false, "10:00"},    {130.0f, 9, false, "2:10"},
        {8.0f, 10, false, "8"},
    };
    for (const Case& c : cases) {
        CStatTracker::metricUnits = c.metric ? 1 : 0;
        CStatTracker::FormatValue("K", c.value, c.type, nullptr, 0);
        EXPECT_EQ(Ascii(CStatTracker::screenValue), c.expected) << c.type << " " << c.value;
        EXPECT_EQ(Ascii(CStatTracker::screenLabel), "K");
    }
    // A second value makes a pair joined by the FEST_OO text, both parts in the format of the
    // type. With the last argument at 1 the pair reads as a clock instead: 7 and 2 give 2:07, the
    // second value first.
    const float twelve = 12.0f, two = 2.0f;
    CStatTracker::FormatValue("K", 3.0f, 0, &twelve, 0);
    EXPECT_EQ(Ascii(CStatTracker::screenValue), " 3 FEST_OO 12");
    CStatTracker::FormatValue("K", 1.5f, 3, &twelve, 0);
    EXPECT_EQ(Ascii(CStatTracker::screenValue), "$1.50 FEST_OO $12.00");
    CStatTracker::FormatValue("K", 7.0f, 0, &two, 1);
    EXPECT_EQ(Ascii(CStatTracker::screenValue), "2:07");
}

TEST_F(StatsScreenTest, LongTextsAreCutToTheBuffer)
{
    const std::string longKey(300, 'w');
    KeyedTexts texts(Self({longKey}));
    CStatTracker::FormatValue(longKey.c_str(), 1.0f, 0, nullptr, 0);
    EXPECT_EQ(WideStrLength(CStatTracker::screenLabel), CStatTracker::kScreenTextSize - 1);
}

TEST_F(StatsScreenTest, SpecialRowsComputeTheirValues)
{
    KeyedTexts texts(Self({"STAT330", "ST_PR01", "ST_PR02", "ST_PR03", "ST_PR05", "ST_PR07", "ST_PR09", "ST_PR16",
                    "ST_PR19", "STAT323", "ST_GNG2", "ST_LAB1", "ST_GNG0", "STAT334"}));
    // Play-time title on the second line of row 330 (lines 11 and 12 of category 0 with the other stats at 0),
    // not listed below five minutes.
    const struct {
        int32_t minutes;
        const char* key;
    } titles[] = {{5, "ST_PR01"},  {15, "ST_PR02"},  {25, "ST_PR03"},  {45, "ST_PR19"},  {61, "ST_PR05"},
                  {90, "ST_PR19"}, {130, "ST_PR07"}, {200, "ST_PR09"}, {241, "ST_PR16"}, {3000, "ST_PR19"}};
    for (const auto& t : titles) {
        // Stat 169 counts milliseconds, so 5 minutes are stored as 300000. The row takes two
        // lines, label and title, which is why four minutes remove two lines further down.
        CStatTracker::WriteValue(169, static_cast<float>(t.minutes * 60000));
        EXPECT_EQ(Line(11, 0), "STAT330|");
        EXPECT_EQ(Line(12, 0), std::string("|") + t.key) << t.minutes;
    }
    const int32_t listed = Lines(0);
    CStatTracker::WriteValue(169, 4.0f * 60000.0f);
    EXPECT_EQ(Lines(0), listed - 2);

    // The most killed gang: ties keep the lower ped type; hidden when nobody was killed.
    EXPECT_EQ(Lines(4), 0 + 2 * 3);
    // The category had 6 lines so far, two for each of three territory rows. The kill row puts two
    // more in front of them, and the tie at 4 goes to type 9 with ST_GNG2.
    CStatTracker::killsByPedType[9] = 4;
    CStatTracker::killsByPedType[12] = 4;
    EXPECT_EQ(Line(1, 4), "|ST_GNG2");
    // The territory rows: a negative entry is not listed; the value line shows the gang and its count.
    CGangWarManager::rankingGangs[0] = -1;
    CGangWarManager::rankingGangs[1] = 0;
    CGangWarManager::rankingCounts[1] = 17;
    EXPECT_EQ(Lines(4), 2 + 2 * 2);
    EXPECT_EQ(Line(2, 4), "ST_LAB1|");
    EXPECT_EQ(Line(3, 4), "ST_GNG0|17");
    CGangWarManager::rankingGangs[0] = 1;
    CGangWarManager::rankingGangs[1] = 0;
    CGangWarManager::rankingCounts[1] = 0;

    // Stat 35 less stat 37, never below 0 (after eleven always-shown rows and rows 35 and 37).
    CStatTracker::WriteValue(35, 50.0f);
    CStatTracker::WriteValue(37, 80.0f);
    // Raises stat 334 above 0 so that its row is listed; the 1.0 itself is not shown. The text
    // comes from the other two stats: 50 - 80 is held at 0, and 50 - 20.5 gives 29.50.
    CStatTracker::WriteValue(334, 1.0f);
    EXPECT_EQ(Line(13, 1), "STAT334|$0.00");
    CStatTracker::WriteValue(37, 20.5f);
    EXPECT_EQ(Line(13, 1), "STAT334|$29.50");
}

TEST_F(StatsScreenTest, CriminalRatingAndItsTitle)
{
    std::vector<std::string> keys;
    for (int32_t i = 1; i <= 57; ++i)
        keys.push_back("RATNG" + std::to_string(i));
    KeyedTexts texts(Self(keys));
    struct Case {
        float stat177;
        float stat133;
        float stat137;
        bool cheated;
        int32_t rating;
        const char* key;
    };
    // One unit of stat 137 costs 10 points, so 50 give -500, while 2000 stop at -10000 instead of
    // -20000. The two rows rated 1150 get different titles, so a title cannot be told from the
    // whole-number rating alone.
    const Case cases[] = {
        {1004, 0, 0, false, 1004, "RATNG23"}, {1005, 0, 0, false, 1005, "RATNG24"},
        {0, 0, 50, true, -500, "RATNG54"},    {1, 0, 50, true, -499, "RATNG53"},
        {0, 0, 2000, true, -10000, "RATNG57"},
        {1153, 1, 0, false, 1150, "RATNG25"}, {1150, 0, 0, false, 1150, "RATNG24"},
        {0, 10, 0, false, 0, "RATNG1"},       // a negative sum without cheating is 0
        {0, 0, 0, false, 0, "RATNG1"},
    };
    for (const Case& c : cases) {
        CStatTracker::WriteValue(177, c.stat177);
        CStatTracker::WriteValue(133, c.stat133);
        CStatTracker::WriteValue(137, c.stat137);
        CCheatCodes::flags[CCheatCodes::kCheatUsed] = c.cheated ? 1 : 0;
        EXPECT_EQ(CStatTracker::GetCriminalRating(), c.rating) << c.stat177;
        EXPECT_EQ(Ascii(CStatTracker::GetCriminalRatingText()), c.key) << c.stat177;
    }
    // Stat 137 alone marks a cheat; money counts by whole 5000s.
    CCheatCodes::flags[CCheatCodes::kCheatUsed] = 0;
    CStatTracker::WriteValue(177, 0.0f);
    CStatTracker::WriteValue(133, 0.0f);
    // 14999 holds two whole 5000s, worth 2 points, and one unit of stat 137 takes 10: 2 - 10 = -8.
    // The sum stays negative although the cheat flag is 0.
    CStatTracker::WriteValue(137, 1.0f);
    CPlayerRecord::ms_players[0].money = 14999;
    EXPECT_EQ(CStatTracker::GetCriminalRating(), -8);
    // The top titles need a long play time and a fortune shown.
    CStatTracker::WriteValue(137, 0.0f);
    CPlayerRecord::ms_players[0].money = 0;
    CStatTracker::WriteValue(177, 400000.0f);
    EXPECT_EQ(Ascii(CStatTracker::GetCriminalRatingText()), "RATNG49");
    // A rating of 400000 without play time got RATNG49. Eleven hours in stat 169 bring the next
    // title, a rating of 2000000 the one after, and the last comes from displayedMoney while money
    // stays 0.
    CStatTracker::WriteValue(169, 11.0f * 3600000.0f);
    EXPECT_EQ(Ascii(CStatTracker::GetCriminalRatingText()), "RATNG50");
    CStatTracker::WriteValue(177, 2000000.0f);
    EXPECT_EQ(Ascii(CStatTracker::GetCriminalRatingText()), "RATNG51");
    CPlayerRecord::ms_players[0].displayedMoney = 10000001;
    EXPECT_EQ(Ascii(CStatTracker::GetCriminalRatingText()), "RATNG52");
}

} // namespace
