/*
 * Checks the loading of the time, colour and population cycle files from generated text. Generator
 * functions supply a number per position, or a replacement line, and the testkit turns them into
 * files in temporary folders. The loader then fills global tables, which the tests read back to
 * verify column order, rounding, scaling and the handling of damaged input. Because the tables,
 * the selected folders and the bundle index are global, the fixture resets them around each test,
 * and a test that installs other folders puts the fixture's back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/ZoneMap.h"
#include "Code/peds/PedSpawner.h"
#include "Code/streaming/PopulationCycle.h"
#include "Code/worldfx/EnvironmentCycleTables.h"
#include "OS/OsFile.h"
#include "testkit/CycleWriter.h"
#include "testkit/TempFolders.h"

namespace {

// Owns the temporary folders for one test and clears the environment tables, so values loaded by
// an earlier test cannot make a later one pass.
class CycleFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        OsBundleIndexReset();
        CFileAccess::SelectDataFolder("");
        environmentCycleTables = {};
    }
    void TearDown() override
    {
        CFileAccess::SelectDataFolder("");
        OsBundleIndexReset();
    }
    void Write(const std::string& timeCycle, const std::string& colourCycle, const std::string& popCycle)
    {
        testkit::WriteCycleFiles(m_folders, timeCycle, colourCycle, popCycle);
        // The files have just changed, so an index made before this point must not be used by the
        // load that follows.
        OsBundleIndexReset();
    }

    testkit::TempFolders m_folders;
};

// Column c of row r, slot s: distinct per position so a shifted line shows.
double Distinct(int row, int slot, int column)
{
    // The fixed columns hold fractions and signs that tell rounding from truncation. The others
    // follow a running count kept below 200 so that they fit a byte: row 5, slot 3, column 1 gives
    // 44.
    if (column == 22)
        return 2.96;
    if (column == 37)
        return 2.96;
    if (column == 28)
        return -123.9;
    if (column == 29)
        return 700.7;
    if (column == 30)
        return 0.44;
    if (column == 52)
        return 0.5;
    return (row * 8 + slot + column) % 200;
}

// A comment line between slots 3 and 4 of row 5, and a blank line before slot 6.
std::string WithComments(int row, int slot)
{
    // An empty string leaves the writer's normal line in place; other text replaces it.
    if (row != 5 || (slot != 4 && slot != 6))
        return std::string();
    double columns[52];
    for (int c = 1; c <= 52; ++c)
        columns[c - 1] = Distinct(row, slot, c);
    // The replacement must contain the data line as well as the comment or blank line, or the slot
    // itself would be lost.
    return std::string(slot == 4 ? "/ comment between slots\n" : "\n") + testkit::TimeCycleLine(columns);
}

TEST_F(CycleFilesTest, TimeCycleColumnsStoredByKindAndSlotsNotShiftedByComments)
{
    Write(testkit::TimeCycleText(Distinct, WithComments), testkit::ColourCycleText(), testkit::PopCycleText());
    ASSERT_TRUE(CDataFileLoader::LoadTimeCycle());

    const CEnvironmentCycleTables& t = environmentCycleTables;
    // Row 5 has the inserted lines, and the slots checked lie on both sides of them. If a comment
    // were counted as data, slot 4 onwards would hold values from the wrong line.
    for (int row : {0, 5, 22}) {
        for (int slot : {0, 3, 4, 6, 7}) {
            SCOPED_TRACE(testing::Message() << "row " << row << " slot " << slot);
            EXPECT_EQ(t.bytes[1][slot][row], (row * 8 + slot + 1) % 200);
            EXPECT_EQ(t.bytes[21][slot][row], (row * 8 + slot + 21) % 200);
            EXPECT_EQ(t.bytes[22][slot][row], 30);  // 2.96 x 10 + 0.5, floored
            EXPECT_EQ(t.bytes[37][slot][row], 2);   // truncated
            EXPECT_EQ(t.bytes[30][slot][row], 4);   // 4.4 + 0.5, floored
            EXPECT_EQ(t.words[0][slot][row], -123); // toward zero
            EXPECT_EQ(t.words[1][slot][row], 700);
            EXPECT_EQ(t.bytes[51][slot][row], (row * 8 + slot + 51) % 200);
            // The last column is stored times 100, so 0.5 becomes 50.
            EXPECT_EQ(t.bytes[52][slot][row], 50);
        }
    }
    // The load also leaves a light direction of unit length, with z at 0.7071, the sine of 45
    // degrees.
    const float* d = t.lightDirection;
    EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0f, 1e-5f);
    EXPECT_NEAR(d[2], 0.70710677f, 1e-5f);
}

// Slot 2 of row 0 lacks the last column: it keeps slot 1's value; the first line without it keeps 1.28.
std::string LastColumnMissing(int row, int slot)
{
    // Slot 1 keeps the normal line with 0.25 in the last column, so it sits between two shortened
    // lines.
    if (row != 0 || slot > 2 || slot == 1)
        return std::string();
    double columns[52];
    for (int c = 1; c <= 52; ++c)
        columns[c - 1] = c == 52 ? 0.75 : 1;
    std::string line = testkit::TimeCycleLine(columns);
    // Cuts at the last space, which drops the 0.75. Were it read after all, 75 would show up in
    // the table.
    return line.substr(0, line.rfind(' ')) + "\n";
}

double LastColumnQuarter(int, int, int column) { return column == 52 ? 0.25 : 1; }

TEST_F(CycleFilesTest, TimeCycleLineWithoutLastColumnKeepsPreviousValue)
{
    Write(testkit::TimeCycleText(LastColumnQuarter, LastColumnMissing), testkit::ColourCycleText(),
          testkit::PopCycleText());
    ASSERT_TRUE(CDataFileLoader::LoadTimeCycle());
    // With no earlier line to take from, the starting value 1.28 is stored as 128. Slot 2 instead
    // repeats the 25 that came from slot 1.
    EXPECT_EQ(environmentCycleTables.bytes[52][0][0], 128);
    EXPECT_EQ(environmentCycleTables.bytes[52][1][0], 25);
    EXPECT_EQ(environmentCycleTables.bytes[52][2][0], 25);
}

std::string ShortLine(int row, int slot) { return row == 9 && slot == 2 ? std::string("1 2 3 4 5\n") : std::string(); }

TEST_F(CycleFilesTest, TimeCycleLineMissingColumnsKeepsThePreviousLinesValues)
{
    Write(testkit::TimeCycleText(Distinct, ShortLine), testkit::ColourCycleText(), testkit::PopCycleText());
    ASSERT_TRUE(CDataFileLoader::LoadTimeCycle());
    const CEnvironmentCycleTables& t = environmentCycleTables;
    for (int c = 1; c <= 5; ++c)
        EXPECT_EQ(t.bytes[c][2][9], c);
    // Columns that the short line does not reach repeat those of slot 1, the line read just before
    // it.
    for (int c : {6, 10, 21, 25, 31, 50, 51})
        EXPECT_EQ(t.bytes[c][2][9], t.bytes[c][1][9]) << "column " << c;
    EXPECT_EQ(t.bytes[22][2][9], 30);
    EXPECT_EQ(t.bytes[52][2][9], 50);
    EXPECT_EQ(t.words[0][2][9], -123);
    // The next line is read in full again.
    EXPECT_EQ(t.bytes[6][3][9], (9 * 8 + 3 + 6) % 200);
}

// The first line with every float column past the integer range or not a number.
std::string OutOfRangeFloats(int row, int slot)
{
    if (row != 0 || slot != 0)
        return std::string();
    const char* floats[] = {"1e30", "-1e30", "nan", "inf", "-inf", "3e9"};
    std::string line;
    // The counter f moves on only at float columns, so the six bad values take turns there while
    // integer columns get a plain 7.
    for (int c = 1, f = 0; c <= 52; ++c)
        line += std::string(testkit::TimeCycleColumnIsInt(c) ? "7" : floats[f++ % 6]) + " ";
    return line + "\n";
}

TEST_F(CycleFilesTest, TimeCycleFloatsPastTheIntegerRangeStoreZero)
{
    Write(testkit::TimeCycleText(Distinct, OutOfRangeFloats), testkit::ColourCycleText(), testkit::PopCycleText());
    ASSERT_TRUE(CDataFileLoader::LoadTimeCycle());
    const CEnvironmentCycleTables& t = environmentCycleTables;
    for (int c : {22, 23, 24, 30, 37, 45, 49, 52})
        EXPECT_EQ(t.bytes[c][0][0], 0) << "column " << c;
    EXPECT_EQ(t.words[0][0][0], 0);
    EXPECT_EQ(t.words[1][0][0], 0);
    // The integer columns of the same line are still read normally, so one bad float does not
    // spoil its neighbours.
    EXPECT_EQ(t.bytes[1][0][0], 7);
    EXPECT_EQ(t.bytes[22][1][0], 30);   // the next line reads as usual
}

std::string ColourShortLine(int row, int slot)
{
    // Four numbers where a colour line has twelve, placed late so that many good lines are read
    // before the failure.
    return row == 22 && slot == 7 ? std::string("0.5 0.5 0.5 0.5\n") : std::string();
}

TEST_F(CycleFilesTest, MissingOrShortCycleFilesFailTheLoad)
{
    const std::string timeCycle = testkit::TimeCycleText();
    const std::string colourCycle = testkit::ColourCycleText();
    struct Case {
        const char* name;
        std::string time, colour;
    } cases[] = {
        {"no TIMECYC.DAT", "", colourCycle},
        {"no colour-cycle file", timeCycle, ""},
        {"TIMECYC.DAT ends early", timeCycle.substr(0, timeCycle.size() / 2), colourCycle},
        {"colour-cycle line too short", timeCycle, testkit::ColourCycleText(nullptr, ColourShortLine)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets folders of its own, so a file left by the previous case cannot stand in
        // for the missing one.
        testkit::TempFolders folders;
        folders.Install();
        testkit::WriteCycleFiles(folders, c.time, c.colour, "");
        OsBundleIndexReset();
        EXPECT_FALSE(CDataFileLoader::LoadTimeCycle());
    }
    // The folders of the last case are gone once the loop ends, so the fixture's own are made
    // current again.
    m_folders.Install();
}

double ColourGroups(int, int, int column)
{
    // Group 1 sums to 1.5 (no reduction), group 2 to 2.7, group 3 to exactly 1.7.
    static const double kValues[12] = {0.5, 0.5, 0.5, 0.8, 1.0, 1.0, 0.7, 0.8, 0.6, 0.6, 0.5, 0.9};
    // Columns count from 1 and come in fours, red, green, blue and alpha; the sums above leave out
    // alpha.
    return kValues[column - 1];
}

TEST_F(CycleFilesTest, ColourCycleGroupsScaledAndAlphaReducedAboveThreshold)
{
    Write(testkit::TimeCycleText(), testkit::ColourCycleText(ColourGroups), testkit::PopCycleText());
    ASSERT_TRUE(CDataFileLoader::LoadTimeCycle());
    const CColourCycleGroup& a = environmentCycleTables.colourSets[0][3][21];
    const CColourCycleGroup& b = environmentCycleTables.colourSets[1][3][21];
    const CColourCycleGroup& c = environmentCycleTables.colourSets[2][7][22];
    // Colours are scaled by 0.67: 0.5 becomes 0.335.
    EXPECT_NEAR(a.red, 0.335f, 1e-5f);
    EXPECT_NEAR(a.alpha, 0.8f * 0.67f, 1e-5f);
    EXPECT_NEAR(b.green, 0.67f, 1e-5f);
    // The colours sum to 2.7, above the threshold of 1.7, so alpha loses 0.13 before scaling: 0.67
    // x 0.67 = 0.4489. A sum of exactly 1.7 is not above it and keeps the full alpha.
    EXPECT_NEAR(b.alpha, (0.8f - 0.13f) * 0.67f, 1e-4f);
    EXPECT_NEAR(c.alpha, 0.9f * 0.67f, 1e-4f);
}

// Zone 3, weekend, slot 5 carries (1, 1, 1, 0 ...); zone 0 weekday slot 0 shares already summing to 100.
int PopValues(int zone, int day, int slot, int column)
{
    // The first six columns are plain values; the shares of the groups start at column 7.
    if (column <= 6)
        return zone + day + slot + column;
    const int group = column - 7;
    if (zone == 3 && day == 1 && slot == 5)
        return group < 3 ? 1 : 0;
    if (zone == 7 && day == 0 && slot == 11)
        return group == 0 || group == 17 ? 3 : 0;
    return group == 0 ? 55 : group == 9 ? 45 : 0;
}

TEST_F(CycleFilesTest, PopulationCycleTablesAndShareNormalisation)
{
    Write("", "", testkit::PopCycleText(PopValues));
    // The population's state of the zone it was in is forgotten.
    static CZoneInfo zone{};
    // Sets values that differ from the expected ones, so the checks after the load prove that it
    // resets them.
    CPedSpawner::zoneRecord = &zone;
    CPedSpawner::zoneType = 4;
    CPedSpawner::gangHeavyZone = 1;
    CPedSpawner::policeAtAttractors = 1;
    ASSERT_TRUE(CDataFileLoader::LoadPopulationCycle());
    EXPECT_EQ(CPedSpawner::zoneRecord, nullptr);
    EXPECT_EQ(CPedSpawner::zoneType, -1);
    EXPECT_EQ(CPedSpawner::gangHeavyZone, 0);
    EXPECT_EQ(CPedSpawner::policeAtAttractors, 0);

    // Indexed by column, slot, day and zone: the first column for zone 3, weekend, slot 5 is 3 + 1
    // + 5 + 1 = 10.
    EXPECT_EQ(CPopulationCycle::values[0][5][1][3], 3 + 1 + 5 + 1);
    EXPECT_EQ(CPopulationCycle::values[5][11][0][19], 19 + 11 + 6);
    // Three equal shares come to 33.3 each. Storing 33 three times leaves 1 over, and the last of
    // the three takes it so that the total stays 100.
    const uint8_t* thirds = CPopulationCycle::shares[5][1][3];
    EXPECT_EQ(thirds[0], 33);
    EXPECT_EQ(thirds[1], 33);
    EXPECT_EQ(thirds[2], 34);
    // Two shares of 3 out of 6 scale to 50 each, with nothing left over.
    const uint8_t* tie = CPopulationCycle::shares[11][0][7];
    EXPECT_EQ(tie[0], 50);
    EXPECT_EQ(tie[17], 50);
    const uint8_t* kept = CPopulationCycle::shares[0][0][0];
    EXPECT_EQ(kept[0], 55);
    EXPECT_EQ(kept[9], 45);
    for (int slot = 0; slot < POP_CYCLE_SLOTS; ++slot) {
        int total = 0;
        for (int g = 0; g < POP_CYCLE_GROUPS; ++g)
            total += CPopulationCycle::shares[slot][1][12][g];
        EXPECT_EQ(total, 100);
    }
}

int ZeroShares(int zone, int day, int slot, int column)
{
    // One line out of the whole file has shares that are all 0, and that is enough to refuse the
    // load.
    if (zone == 19 && day == 1 && slot == 11 && column > 6)
        return 0;
    return column == 7 ? 100 : 1;
}

int ShortPopLine(int, int, int, int column) { return column == 7 ? 100 : 0; }

TEST_F(CycleFilesTest, PopulationCycleRefusesZeroSharesMissingAndShortFiles)
{
    Write("", "", testkit::PopCycleText(ZeroShares));
    EXPECT_FALSE(CDataFileLoader::LoadPopulationCycle());

    std::string text = testkit::PopCycleText(ShortPopLine);
    // The uncut text would have valid shares of 100, so the refusal comes from the missing end of
    // the file.
    Write("", "", text.substr(0, text.size() - 40));
    EXPECT_FALSE(CDataFileLoader::LoadPopulationCycle());

    testkit::TempFolders empty;
    empty.Install();
    OsBundleIndexReset();
    EXPECT_FALSE(CDataFileLoader::LoadPopulationCycle());
    m_folders.Install();
}

TEST(PopulationCycleShares, ZeroTotalLeavesSharesUntouched)
{
    uint8_t group[POP_CYCLE_GROUPS] = {};
    // A total of 0 cannot be scaled to 100, so the function returns false and leaves the array as
    // it was. The loader's refusal of zero shares matches this result.
    EXPECT_FALSE(CPopulationCycle::NormaliseShares(group));
    for (uint8_t g : group)
        EXPECT_EQ(g, 0);
}

} // namespace
