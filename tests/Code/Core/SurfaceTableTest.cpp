/*
 * Writes small surface, info and audio texts into temporary folders, loads them through
 * CSurfaceTable and checks the numbers and bit fields that come out. The surface text fills a six
 * by six adhesion grid, while info and audio lines fill one record per surface id. The last test
 * joins the two: a surface gives its group, and a pair of groups gives the adhesion. Data folder,
 * bundle index and rain are global, so the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Code/Core/FileAccess.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/worldfx/WeatherSystem.h"
#include "OS/OsFile.h"
#include "testkit/SurfaceFiles.h"
#include "testkit/TempFolders.h"

namespace {

class SurfaceTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        OsBundleIndexReset();
        m_table = std::make_unique<CSurfaceTable>();
    }
    void TearDown() override
    {
        CFileAccess::SelectDataFolder("");
        OsBundleIndexReset();
        CWeatherSystem::rain = 0.0f;
    }
    // True is expected only from the test that supplies all three texts. A false result still
    // leaves the lines that were read in the table, so tests go on to check values after it. The
    // index reset sits between writing and loading so that the load does not work from an index
    // made before the files existed.
    bool Load(const std::string& surface, const std::string& info, const std::string& aud)
    {
        testkit::WriteSurfaceFiles(m_folders, surface, info, aud);
        OsBundleIndexReset();
        return m_table->Load();
    }
    // The index is group + other * 6 with groups 0 to 5, so 8 is 2 + 1 * 6: group 2 against group
    // 1.
    float Adhesion(int i) const { return m_table->adhesion[i]; }

    testkit::TempFolders m_folders;
    std::unique_ptr<CSurfaceTable> m_table;
};

// Column callbacks for SurfInfoLine: each gets a column number and returns the value written
// there. OddColumns gives 1 for column 13 and 0 for column 14.
int AllOnes(int) { return 1; }
int OddColumns(int c) { return c % 2; }
int Threes(int) { return 3; }

// The match is case-sensitive, so "tarmac" misses. Id 0 answers both DEFAULT and a failed lookup,
// null included, so the id alone cannot tell them apart.
TEST(SurfaceIds, NamesMapExactlyAndUnknownIsDefault)
{
    struct Case {
        const char* name;
        int id;
    } cases[] = {{"DEFAULT", 0}, {"TARMAC", 1}, {"tarmac", 0}, {"PED", 62}, {"CAR", 63}, {"RUBBER", 67},
                 {"P_SEAWEED", 157}, {"DOOR", 158}, {"FLOORCONCRETE", 165}, {"GORE", 177}, {"RAILTRACK", 178}, {"NOPE", 0}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CSurfaceTable::GetSurfaceId(c.name), c.id) << c.name;
    EXPECT_EQ(CSurfaceTable::GetSurfaceId(nullptr), 0);
}

TEST_F(SurfaceTableTest, AdhesionRowsFillBothHalvesAndDashIsZero)
{
    // Each data line takes the next row and lists values up to the diagonal; comment and blank
    // lines take no row. Commas separate values as spaces do.
    const std::string surface = "; groups\n"
                                "RUBBER 0.1\n"
                                "\n"
                                "HARD 0.2 0.3\n"
                                "ROAD 0.6 - 0.9\n"
                                "LOOSE 1 2 3 4\n"
                                "SAND 5,6,7,8,9\n"
                                "WET -2 0.5 0.5 0.5 0.5 0.75\n"
                                "EXTRA 9 9 9 9 9 9 9\n";
    EXPECT_FALSE(Load(surface, "", ""));   // the other two files are missing
    EXPECT_FLOAT_EQ(Adhesion(0), 0.1f);
    // HARD is row 1, so its first value, 0.2, is the pair of groups 1 and 0 and has to appear at
    // both 6 and 1.
    EXPECT_FLOAT_EQ(Adhesion(0 + 1 * 6), 0.2f);
    EXPECT_FLOAT_EQ(Adhesion(1 + 0 * 6), 0.2f);
    EXPECT_FLOAT_EQ(Adhesion(2), 0.6f);
    // A dash still uses up its column. If it were skipped, ROAD's 0.9 would land here at 8 instead
    // of at 14.
    EXPECT_FLOAT_EQ(Adhesion(8), 0.0f);
    EXPECT_FLOAT_EQ(Adhesion(14), 0.9f);
    EXPECT_FLOAT_EQ(Adhesion(4 + 4 * 6), 9.0f);
    // A negative number is a dash; the seventh line finds no row.
    EXPECT_FLOAT_EQ(Adhesion(5 * 6), 0.0f);
    EXPECT_FLOAT_EQ(Adhesion(5 + 5 * 6), 0.75f);
}

TEST_F(SurfaceTableTest, InfoLineFillsEveryField)
{
    std::string info = "# name group grip wet skid friction ...\n";
    info += testkit::SurfInfoLine("TARMAC", "ROAD", "1.25", "-0.155", "SANDY", "SPARKS", OddColumns, "DUST");
    info += testkit::SurfInfoLine("GRAVEL", "LOOSE", "0.8", "0.2", "MUDDY", "NONE", Threes, "WOOD");
    EXPECT_FALSE(Load("", info, ""));
    const CSurfaceTable& t = *m_table;
    EXPECT_EQ(t.AdhesionClassOf(1), 2u);
    // Grip is kept in whole tenths and wet grip in whole hundredths, with the remainder dropped:
    // 1.25 becomes 12 and -0.155 becomes -15.
    EXPECT_EQ(t.GetTyreGrip(1), 12u);
    EXPECT_EQ(t.GetWetGrip(1), -15);
    EXPECT_EQ(t.GetSkidMarkKind(1), 2u);
    EXPECT_EQ(t.GetFrictionEffect(1), 1u);
    EXPECT_EQ(t.GetBulletEffect(1), 4u);
    // Odd columns: 1 -> bit 11, 13 -> bits 23-24 (1), 15 -> bit 27, 29 -> bit 41.
    EXPECT_EQ(t.GetFlagBit11(1), 1u);
    EXPECT_EQ(t.GetFlagBit12(1), 0u);
    EXPECT_EQ(t.GetFlagBit21(1), 1u);
    EXPECT_EQ(t.GetFlagBit22(1), 0u);
    EXPECT_EQ(t.GetField23(1), 1u);
    EXPECT_EQ((t.records[1].bits >> 25) & 3, 0u);
    EXPECT_EQ(t.GetFlagBit(1, 27), 1u);
    EXPECT_EQ(t.GetFlagBit28(1), 0u);
    EXPECT_EQ(t.GetFlagBit41(1), 1u);
    EXPECT_EQ(t.GetFlagBit42(1), 0u);

    EXPECT_EQ(t.AdhesionClassOf(6), 3u);
    EXPECT_EQ(t.GetTyreGrip(6), 8u);
    EXPECT_EQ(t.GetField23(6), 3u);
    EXPECT_EQ((t.records[6].bits >> 25) & 3, 3u);
    EXPECT_EQ(t.records[6].bits >> 42, 0u);
    // The mask selects bits 11 to 41. A one-bit column keeps the low bit of 3 and a two-bit column
    // keeps both, so all of them are set and nothing spills into a neighbour.
    EXPECT_EQ(t.records[6].bits & ((1ull << 42) - 1) & ~0x7FFull, ((1ull << 42) - 1) & ~0x7FFull);
}

TEST_F(SurfaceTableTest, UnknownWordsKeepTheirFieldsAndShortLinesAreIgnored)
{
    std::string info = testkit::SurfInfoLine("SAND_DEEP", "SAND", "1", "0", "SANDY", "SPARKS", nullptr, "SAND");
    // None of the four words here is known, so group, skid mark, friction and bullet effect stay
    // as the first line set them. The number is still taken: grip 2 becomes 20.
    info += testkit::SurfInfoLine("SAND_DEEP", "GLUE", "2", "0", "SLIMY", "FIRE", nullptr, "LASER");
    // Were this short line read, the group would become 2 and the grip 90.
    info += "SAND_DEEP ROAD 9 9 DEFAULT NONE 1 1 1\n";
    info += testkit::SurfInfoLine("NOT_A_SURFACE", "WET", "3", "0", "DEFAULT", "NONE", nullptr, "NONE");
    Load("", info, "");
    const int id = CSurfaceTable::GetSurfaceId("SAND_DEEP");
    EXPECT_EQ(m_table->AdhesionClassOf(id), 4u);
    EXPECT_EQ(m_table->GetSkidMarkKind(id), 2u);
    EXPECT_EQ(m_table->GetFrictionEffect(id), 1u);
    EXPECT_EQ(m_table->GetBulletEffect(id), 2u);
    EXPECT_EQ(m_table->GetTyreGrip(id), 20u);
    // Unknown names update the "DEFAULT" record.
    EXPECT_EQ(m_table->AdhesionClassOf(0), 5u);
    EXPECT_EQ(m_table->GetTyreGrip(0), 30u);
}

TEST_F(SurfaceTableTest, AudioLineSetsOnlyItsBits)
{
    std::string info = testkit::SurfInfoLine("GLASS", "HARD", "1", "0", "DEFAULT", "SPARKS", AllOnes, "SPARKS");
    std::string aud = "# audio\nGLASS 1 0 1 0 1 0 1 0 3\n";
    EXPECT_TRUE(Load("RUBBER 1\n", info, aud));
    const int id = CSurfaceTable::GetSurfaceId("GLASS");
    const uint64_t bits = m_table->records[id].bits;
    // 0x155 is 1 0101 0101 in binary: audio columns 1, 3, 5, 7 and 9 sit at bits 42, 44, 46, 48
    // and 50. The info bits below 42 must survive the audio line.
    EXPECT_EQ(bits >> 42, 0x155u);
    EXPECT_EQ(m_table->GetFlagBit11(id), 1u);
    EXPECT_EQ(m_table->GetFlagBit41(id), 1u);
    EXPECT_EQ(m_table->AdhesionClassOf(id), 1u);
    EXPECT_EQ(m_table->GetFlagBit50(id), 1u);
    // The audio columns are numbered 1..9 after the name; "3" keeps its low bit.
    for (int column = 1; column <= 9; ++column)
        EXPECT_EQ(m_table->GetAudioColumn(id, column), column % 2 ? 1u : 0u) << column;
    for (int column : {0, 10, -1})
        EXPECT_EQ(m_table->GetAudioColumn(id, column), 0u) << column;
    EXPECT_EQ(m_table->GetAudioColumn(CSurfaceTable::GetSurfaceId("RUBBER"), 1), 0u);
}

TEST_F(SurfaceTableTest, QueriesOutsideTheIdsAnswerZero)
{
    // 178 is the last id. With its record filled, a query that clamped a larger id to it would
    // give a non-zero answer.
    m_table->records[178].bits = ~0ull;
    m_table->records[178].tyreGrip = 7;
    EXPECT_EQ(m_table->GetFlagBit12(178), 1u);
    for (int id : {-1, 179, 255, 100000}) {
        EXPECT_EQ(m_table->AdhesionClassOf(id), 0u);
        EXPECT_EQ(m_table->GetFlagBit12(id), 0u);
        EXPECT_EQ(m_table->GetBulletEffect(id), 0u);
        EXPECT_EQ(m_table->GetTyreGrip(id), 0u);
        // The factor is a multiplier, so its neutral answer is 1, not 0.
        EXPECT_FLOAT_EQ(m_table->GetWetGripFactor(id), 1.0f);
    }
}

TEST_F(SurfaceTableTest, AdhesionAndWetGripFollowTheGroups)
{
    std::string info = testkit::SurfInfoLine("TARMAC", "ROAD", "1", "-0.5", "DEFAULT", "NONE", nullptr, "NONE");
    info += testkit::SurfInfoLine("MUD_WET", "WET", "1", "0.25", "DEFAULT", "NONE", nullptr, "NONE");
    // Position, not the row name, decides the group, so R and H work as names. TARMAC is group 2
    // and MUD_WET group 5, and the third value of the sixth line serves both argument orders.
    Load("R 1\nH 1 1\nROAD 1 1 1\nL 1 1 1 1\nS 1 1 1 1 1\nW 1 1 0.35 1 1 1\n", info, "");
    EXPECT_FLOAT_EQ(m_table->GetAdhesionOf(1, 24), 0.35f);
    EXPECT_FLOAT_EQ(m_table->GetAdhesionOf(24, 1), 0.35f);
    CWeatherSystem::rain = 0.5f;
    // The factor is 1 + rain * wet grip: 1 + 0.5 * -0.5 = 0.75 here, and 1 + 0.5 * 0.25 = 1.125
    // for MUD_WET.
    EXPECT_FLOAT_EQ(m_table->GetWetGripFactor(1), 0.75f);
    EXPECT_FLOAT_EQ(m_table->GetWetGripFactor(24), 1.125f);
}

} // namespace
