/*
 * Checks how the handling file is read into a CHandlingData table. Each test builds the text with
 * a HandlingWriter, and Load writes it to the temporary data folder and runs the real loader on a
 * table that starts as all zero bytes. A line's name is looked up in the static name rows, and the
 * row found decides which record of which kind is filled. The tests then read the records back,
 * down to single words of the animation record, and check which lines are dropped and where
 * reading stops.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FileAccess.h"
#include "Code/vehicles/HandlingData.h"
#include "OS/OsFile.h"
#include "OS/OsLog.h"
#include "testkit/LevelWriter.h"
#include "testkit/TempFolders.h"

namespace {

// Each test gets its own zeroed table and a small set of names at chosen rows. The names are
// static, so TearDown restores them for other tests.
class HandlingFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        OsBundleIndexReset();
        CFileAccess::SelectDataFolder("");
        // The rows are cleared first, so only the six names set below can match.
        for (auto& row : CHandlingData::ms_names)
            std::memset(row, 0, sizeof(row));
        CHandlingData::SetName(0, "LANDSTAL");
        CHandlingData::SetName(1, "LAND");   // a prefix of row 0's name: row 0 is found first for "LANDSTAL"
        CHandlingData::SetName(163, "BIKE");
        CHandlingData::SetName(176, "BOATA");
        CHandlingData::SetName(187, "PLANE");
        CHandlingData::SetName(5, "CARB");
        m_table = std::make_unique<CHandlingData>();
        // Zero bytes everywhere make an untouched record recognisable: a test can compare a field,
        // or the whole table, with zero.
        std::memset(m_table.get(), 0, sizeof(CHandlingData));
    }
    void TearDown() override
    {
        CHandlingData::RestoreNames();
        OsBundleIndexReset();
    }
    void Load(const testkit::HandlingWriter& writer)
    {
        m_folders.WriteData("DATA/HANDLING.CFG", writer.Text());
        // The file index is reset after the write, so the loader does not work from an index taken
        // before the file was there.
        OsBundleIndexReset();
        CDataFileLoader::LoadHandling(m_table.get());
    }

    testkit::TempFolders m_folders;
    std::unique_ptr<CHandlingData> m_table;
};

TEST_F(HandlingFileTest, CarLineFillsTheRecordOfItsPrefixName)
{
    testkit::HandlingWriter w;
    // LANDSTALX is no stored name, but LANDSTAL in row 0 and LAND in row 1 are both prefixes of
    // it. Row 0 comes first and gets the record.
    w.Comment("car lines").Car("LANDSTALX", testkit::HandlingWriter::DefaultCarValues());
    Load(w);
    const CCarHandling& r = m_table->cars[0];
    EXPECT_EQ(r.id, 0);
    EXPECT_FLOAT_EQ(r.mass, 1400.0f);
    EXPECT_FLOAT_EQ(r.value6, -0.1f);
    EXPECT_EQ(r.value7, 75);
    EXPECT_EQ(r.transmission.gearCount, 5);
    // The line is converted to run-time units once read.
    EXPECT_FLOAT_EQ(r.transmission.engineAcceleration, 24.0f * 0.4f * 0.0004f * 0.5f);
    // The cruise speed must come out below 160 / 180, about 0.889, and the top speed is 1.2 times
    // whatever it is.
    EXPECT_LT(r.transmission.cruiseSpeed, 160.0f / 180.0f);
    EXPECT_FLOAT_EQ(r.transmission.topSpeed, r.transmission.cruiseSpeed * 1.2f);
    EXPECT_EQ(r.transmission.driveType, 'F');
    EXPECT_EQ(r.transmission.engineType, 'P');
    EXPECT_FALSE(r.value19);
    EXPECT_EQ(r.value30, 35000);
    EXPECT_EQ(r.modelFlags, 0x40000000u);
    EXPECT_EQ(r.handlingFlags, 0x10008000u);
    EXPECT_EQ(r.transmission.transmissionFlags, 0x10008000u);
    EXPECT_EQ(r.value33, 1);
    EXPECT_EQ(r.enterExitAnimGroup, 0);
    EXPECT_EQ(m_table->cars[1].id, 0);   // row 1 untouched
}

TEST_F(HandlingFileTest, ShortCarLineKeepsTheRemainingFields)
{
    // These values are put in before the load, so the test can tell a field left alone from one
    // overwritten with zero.
    m_table->cars[5].value33 = 77;
    m_table->cars[5].modelFlags = 0x1234;
    testkit::HandlingWriter w;
    // Only three values follow the name: they reach value3, and the fields after it keep what they
    // held.
    w.Car("CARB", {"900", "2000", "3"});
    Load(w);
    EXPECT_FLOAT_EQ(m_table->cars[5].mass, 900.0f);
    EXPECT_FLOAT_EQ(m_table->cars[5].value3, 3.0f);
    EXPECT_EQ(m_table->cars[5].value33, 77);
    EXPECT_EQ(m_table->cars[5].modelFlags, 0x1234u);
}

TEST_F(HandlingFileTest, LinesOutsideTheirTablesAreSkipped)
{
    testkit::HandlingWriter w;
    w.Car("UNKNOWN", testkit::HandlingWriter::DefaultCarValues())   // index 210: no record
        .Bike("LANDSTAL", std::vector<float>(15, 9.0f))            // index 0 is no bike
        .Flying("BIKE", std::vector<float>(21, 9.0f))              // 163 is no flying handling
        .Animation(30, {"1", "2"})                                 // past the 30 records
        .Animation(-1, {"1", "2"});
    std::vector<std::string> log;
    // The sink takes a plain function pointer, so the log vector travels through the user pointer
    // and is cast back inside.
    OsLogSetSink([](const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
                 &log);
    Load(w);
    // The sink is removed before the vector it points to goes out of scope.
    OsLogSetSink(nullptr, nullptr);
    const std::vector<uint8_t> zero(sizeof(CHandlingData), 0);
    // Comparing the whole table covers all five lines at once: not one byte of any record may
    // change, ids included.
    EXPECT_EQ(std::memcmp(m_table.get(), zero.data(), sizeof(CHandlingData)), 0);
    // Each dropped line is told with its number, why, and the name it gave; the animation lines carry no name.
    ASSERT_EQ(log.size(), 3u) << (log.empty() ? "" : log[0]);
    const char* const expected[] = {"not a name of the handling table; the line is dropped: UNKNOWN",
                                    "not a bike's handling name; the line is dropped: ! LANDSTAL",
                                    "not a flying vehicle's handling name; the line is dropped: $ BIKE"};
    for (size_t i = 0; i < 3; ++i) {
        // The data folder and the file name stand in the message with a backslash, whatever the
        // separator used to write the file.
        EXPECT_NE(log[i].find("DATA\\HANDLING.CFG: line "), std::string::npos) << log[i];
        EXPECT_NE(log[i].find(expected[i]), std::string::npos) << log[i];
    }
}

TEST_F(HandlingFileTest, BikeFlyingBoatAndAnimationLines)
{
    std::vector<float> bike(15), flying(21), boat(14);
    // Each value equals its field number in the line, the name being field 1, so a wrong slot
    // shows up as a wrong number: values[14] must hold 16.
    for (int i = 0; i < 15; ++i)
        bike[i] = float(i + 2);
    for (int i = 0; i < 21; ++i)
        flying[i] = float(i + 2);
    for (int i = 0; i < 14; ++i)
        boat[i] = float(i + 2);   // file values 2..15
    std::vector<std::string> anim = {"1", "2"};
    // Fields 4 to 21 are the 18 flags, 1 for odd field numbers and 0 for even ones.
    for (int f = 4; f <= 21; ++f)
        anim.push_back(f % 2 ? "1" : "0");
    // The half added to fields 22 to 34 shows that they are kept as floats and not cut to
    // integers.
    for (int f = 22; f <= 34; ++f)
        anim.push_back(std::to_string(f) + ".5");
    anim.push_back("7");
    testkit::HandlingWriter w;
    w.Bike("BIKE", bike).Flying("PLANE", flying).Boat("BOATA", boat).Boat("LANDSTAL", boat).Animation(3, anim);
    Load(w);

    // The rows are turned into indices of their own tables: 163 lands in bikes[1], 187 in
    // flying[1] and 176 in boats[1].
    EXPECT_EQ(m_table->bikes[1].id, 163);
    EXPECT_FLOAT_EQ(m_table->bikes[1].values[14], 16.0f);
    EXPECT_EQ(m_table->flying[1].id, 187);
    EXPECT_FLOAT_EQ(m_table->flying[1].values[20], 22.0f);
    // Boat values 2..8, then 15, then 9..14.
    const CBoatHandling& b = m_table->boats[1];
    EXPECT_EQ(b.id, 176);
    EXPECT_FLOAT_EQ(b.values[6], 8.0f);
    EXPECT_FLOAT_EQ(b.values[7], 15.0f);
    EXPECT_FLOAT_EQ(b.values[8], 9.0f);
    EXPECT_EQ(m_table->boats[0].id, 0);   // a boat line naming a car writes the first boat record
    EXPECT_FLOAT_EQ(m_table->boats[0].values[0], 2.0f);

    // The record as the enter/exit animation lines fill it: groups + 88, 18 flags, options, five ramps, then the
    // door-swing windows from the start/end pairs 27/28, 29/30, 31/32, 33/34.
    const CCarAnimGroupRecord& a = m_table->anims[3];
    EXPECT_EQ(a.groupA, 89);
    EXPECT_EQ(a.groupB, 90);
    // Field f sets bit f - 4, so field 5 gives bit 1 and field 21 gives bit 17.
    EXPECT_EQ(a.stepFlags, 0x2AAAAu);   // fields 5, 7, ..., 21 set bits 1, 3, ..., 17
    EXPECT_EQ(a.options, 7);
    const float ramps[5] = {a.rampEnter, a.rampRollOut, a.rampGetOut, a.rampJacked, a.rampFallOut};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(ramps[i], 22.5f + float(i)) << i;
    // Start and end take turns in the file but sit in two arrays: fields 27 and 28 become
    // doorSwingStart[0] = 27.5 and doorSwingEnd[0] = 28.5.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(a.doorSwingStart[i], 27.5f + 2.0f * float(i)) << i;
        EXPECT_FLOAT_EQ(a.doorSwingEnd[i], 28.5f + 2.0f * float(i)) << i;
    }
    // Byte for byte: words 2 to 15 hold field 35, then fields 22-27, 29, 31, 33, 28, 30, 32, 34.
    uint32_t words[37];
    std::memcpy(words, &a, sizeof(words));
    // The two group numbers are the lowest bytes of the first word on a little-endian machine: 1 +
    // 88 = 89, then 2 + 88 = 90.
    EXPECT_EQ(words[0] & 0xFFFF, (90u << 8) | 89u);
    EXPECT_EQ(words[2], 7u);
    // Entry w names the file field expected in word 3 + w, so word 9 holds field 29, the second
    // window's start.
    const int fieldOfWord[13] = {22, 23, 24, 25, 26, 27, 29, 31, 33, 28, 30, 32, 34};
    for (int w = 0; w < 13; ++w) {
        float f;
        std::memcpy(&f, &words[3 + w], 4);
        EXPECT_FLOAT_EQ(f, float(fieldOfWord[w]) + 0.5f) << "word " << 3 + w;
    }
    for (int w = 16; w < 37; ++w)
        EXPECT_EQ(words[w], 0u) << "displacements start zero";
}

// Group numbers are stored 88 up in a byte: numbers at the ends of the integer range wrap like any other.
TEST_F(HandlingFileTest, AnimationGroupNumbersAtTheIntegerEndsWrapIntoTheirByte)
{
    testkit::HandlingWriter w;
    w.Animation(2, {"2147483647", "-2147483648"});
    Load(w);
    EXPECT_EQ(m_table->anims[2].groupA, 87);   // 0x7FFFFFFF + 88, cut to a byte
    // The smallest integer is 0x80000000; adding 88 gives 0x80000058, whose low byte is 88.
    EXPECT_EQ(m_table->anims[2].groupB, 88);
}

TEST_F(HandlingFileTest, OnlyTheExactEndLineStopsReading)
{
    testkit::HandlingWriter w;
    // A comment that merely begins like an end mark does not stop the reading, so CARB is still
    // filled. The line written by End() does, so LANDSTAL keeps mass 0.
    w.Raw(";the end of cars").Car("CARB", {"900"}).End().Car("LANDSTAL", {"800"});
    Load(w);
    EXPECT_FLOAT_EQ(m_table->cars[5].mass, 900.0f);
    EXPECT_FLOAT_EQ(m_table->cars[0].mass, 0.0f);
}

} // namespace
