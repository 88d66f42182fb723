/*
 * Feeds short grid-reference texts to CGridRef::Load through a temporary data folder and checks
 * which squares of the static table gridSquareNames they fill. The table outlives each test, so
 * the fixture zeroes it before and after. Tests go through the fixture's own Load, which writes
 * the file first, or call CGridRef::Load directly to run with no file written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Code/Core/FileAccess.h"
#include "Code/worldfx/GridRef.h"
#include "OS/OsFile.h"
#include "testkit/TempFolders.h"

namespace {

class GridRefTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        OsBundleIndexReset();
        CFileAccess::SelectDataFolder("");
        Clear();
    }
    void TearDown() override { Clear(); }
    static void Clear() { std::memset(CGridRef::gridSquareNames, 0, sizeof(CGridRef::gridSquareNames)); }
    void Load(const std::string& text)
    {
        folders.WriteData("DATA/GRIDREF.DAT", text);
        OsBundleIndexReset();
        CGridRef::Load();
    }
    static std::string Entry(int32_t index) { return CGridRef::gridSquareNames[index]; }

    testkit::TempFolders folders;
};

// A square's entry is ten times its letter's distance from A, plus its number less one: C4 gives 2
// * 10 + 3 = 23 and J10 gives 9 * 10 + 9 = 99.
TEST_F(GridRefTest, LinesFillTheirSquaresLowerCased)
{
    Load("# C4 Comment\n"
         "\n"
         "C4 Harbour\n"
         "A1 North_Point\n"
         "J10 FARSIDE\n"
         "B7 Old\n"
         "B7 New\n"
         "  D2 Docks\r\n");
    EXPECT_EQ(Entry(23), "harbour");
    EXPECT_EQ(Entry(0), "north_point");
    EXPECT_EQ(Entry(99), "farside");
    EXPECT_EQ(Entry(16), "new") << "a later line for a square replaces the first";
    EXPECT_EQ(Entry(31), "docks");
    int32_t filled = 0;
    for (int32_t i = 0; i < 100; i++)
        filled += Entry(i).empty() ? 0 : 1;
    // Six lines name a square, but B7 comes twice, so five entries are filled.
    EXPECT_EQ(filled, 5) << "the comment line is skipped";
}

TEST_F(GridRefTest, LinesOffTheGridOrTooLongAreRejected)
{
    const std::string name31(31, 'x');
    const std::string name32(32, 'y');
    // A line needs an upper-case letter from A to J, a number from 1 to 10 and a name. Without the
    // range check A11 would work out as entry 10, which belongs to B1.
    const char* rejected[] = {"K1 Beyond", "a1 Lower", "@1 Before", "A0 Zero", "A11 Eleven", "A-3 Negative", "E5",
                              "E Nothing"};
    std::string text;
    for (const char* line : rejected)
        text += std::string(line) + "\n";
    text += "F6 " + name31 + "\n";
    text += "G7 " + name32 + "\n";
    Load(text);
    for (int32_t i = 0; i < 100; i++) {
        if (i == 55)
            EXPECT_EQ(Entry(i), name31) << "a 31-character name fits";
        else
            EXPECT_EQ(Entry(i), "") << "entry " << i;
    }
    EXPECT_EQ(CGridRef::SquareIndex('A', 1), 0);
    EXPECT_EQ(CGridRef::SquareIndex('J', 10), 99);
    EXPECT_EQ(CGridRef::SquareIndex('J', 11), -1);
    EXPECT_EQ(CGridRef::SquareIndex('K', 1), -1);
}

TEST_F(GridRefTest, MissingFileLeavesTheTableEmptyAndHooksAnswerOne)
{
    CGridRef::Load();
    for (int32_t i = 0; i < 100; i++)
        EXPECT_EQ(Entry(i), "");
    EXPECT_EQ(CCameraEffectHooks::Init(), 1);
    EXPECT_EQ(CCameraEffectHooks::SetCamera(nullptr), 1);
}

} // namespace
