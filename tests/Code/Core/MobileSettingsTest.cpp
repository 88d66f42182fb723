/*
 * Checks the table of option rows: its initial contents, the values picked for a device, and how
 * the rows are saved and loaded. Save and Load move their bytes through callbacks, here a growing
 * byte buffer, as a row count followed by one 32-bit value per row. The table and the device
 * capabilities are static, so the fixture stores them, starts each test from Init with nothing
 * marked as loaded, and puts them back. That mark matters, since the start defaults leave the
 * values alone after a load.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Code/Core/MobileSettings.h"
#include "Code/render/RqCaps.h"
#include "testkit/ByteWriter.h"
#include "testkit/MobileSettingsTable.h"

namespace {

// Writes append at the end and reads advance readPos, so a buffer just saved into can be loaded
// from its beginning without a rewind.
struct Buffer {
    std::vector<uint8_t> bytes;
    size_t readPos = 0;
};

int32_t WriteTo(void* context, const void* data, int32_t size)
{
    auto* b = static_cast<Buffer*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    b->bytes.insert(b->bytes.end(), p, p + size);
    return size;
}

// Hands out what is left when less than size remains and returns that smaller count, by which Load
// can tell that the data has ended.
int32_t ReadFrom(void* context, void* out, int32_t size)
{
    auto* b = static_cast<Buffer*>(context);
    const size_t left = b->bytes.size() - b->readPos;
    const size_t n = left < static_cast<size_t>(size) ? left : static_cast<size_t>(size);
    // An empty vector may give a null pointer, which memcpy must not receive even for zero bytes.
    if (n > 0)
        std::memcpy(out, b->bytes.data() + b->readPos, n);
    b->readPos += n;
    return static_cast<int32_t>(n);
}

class MobileSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedCaps = gRqCaps;
        // The driver strings belong to the render queue's last start: kept, not dropped.
        RqCaps cleared{};
        cleared.vendor = gRqCaps.vendor;
        cleared.renderer = gRqCaps.renderer;
        gRqCaps = cleared;
        // Load sets this to 1, after which ApplyStartDefaults leaves the values alone, so a mark
        // left by another test would spoil the start-default test.
        CMobileSettings::loaded = 0;
        CMobileSettings::Init();
    }
    void TearDown() override { gRqCaps = m_savedCaps; }
    static int32_t Value(const char* key) { return CMobileSettings::GetValue(CMobileSettings::FindRow(key)); }

    // The options the tests change go back to what they were when the test ends.
    testkit::MobileSettingsTable m_table;
    RqCaps m_savedCaps{};
};

TEST_F(MobileSettingsTest, InitialTableKeysRangesAndChoices)
{
    struct Case {
        int32_t row;
        const char* key;
        // A choice row has one label per value, maximum - minimum + 1: 1 to 13 gives 13. A slider
        // row has a single label for its whole range.
        int32_t minimum, maximum, isSlider, labelCount;
        const char* firstLabel;
        const char* lastLabel;
    } cases[] = {
        {0, "MOB_VS", 0, 3, 0, 4, "MOB_VS0", "MOB_VS3"},
        {1, "MOB_RES", 0, 100, 1, 1, "FM_MC10", "FM_MC10"},
        {14, "FEA_RSS", 1, 13, 0, 13, "FEA_R0", "FEA_NON"},
        {17, "FEH_LAN", 0, 7, 0, 8, "FEL_ENG", "FEL_KOR"},
        {23, "MOB_ANA", 20, 45, 1, 1, "FM_MC10", "FM_MC10"},
        {34, "FEA_CSC", 0, 1, 0, 2, "MOB_STD", "MOB_ORG"},
        {36, "FEA_RPK", 0, 1, 0, 2, "FEM_OFF", "FEM_ON"},
    };
    for (const Case& c : cases) {
        const CMobileSettingRow& row = CMobileSettings::rows[c.row];
        EXPECT_STREQ(row.key, c.key);
        EXPECT_EQ(CMobileSettings::FindRow(c.key), c.row);
        EXPECT_EQ(row.minimum, c.minimum) << c.key;
        EXPECT_EQ(row.maximum, c.maximum) << c.key;
        EXPECT_EQ(row.isSlider, c.isSlider) << c.key;
        ASSERT_EQ(row.labelCount, c.labelCount) << c.key;
        EXPECT_STREQ(row.labels[0], c.firstLabel);
        EXPECT_STREQ(row.labels[row.labelCount - 1], c.lastLabel);
    }
    for (int32_t i = 0; i < CMobileSettings::kRowCount; ++i) {
        // These four rows are set for the device and are not editable; the round trip below shows
        // for row 0 that Load leaves such a row at its default.
        const bool managed = i == 0 || i == 1 || i == 2 || i == 5;
        EXPECT_EQ(CMobileSettings::rows[i].editable, managed ? 0 : 1) << i;
        EXPECT_EQ(CMobileSettings::rows[i].deviceManaged, managed ? 1 : 0) << i;
        EXPECT_EQ(CMobileSettings::rows[i].defaultValue, CMobileSettings::rows[i].value) << i;
    }
    EXPECT_EQ(CMobileSettings::FindRow("NOPE"), -1);
    EXPECT_EQ(Value("FEA_SFX"), 80);
    EXPECT_EQ(Value("MOB_TW2"), 70);
}

TEST_F(MobileSettingsTest, DeviceTierTable)
{
    // vs, res, dd, sh and ref are the values expected in rows 0, 1, 2, 5 and 7. For the tiers that
    // use the width, res is a constant divided by width - 640, cut to a whole number and capped at
    // 100: 16000 / 384 is 41.67, stored as 41. A width of 640 would divide by zero and is answered
    // with 0.
    struct Case {
        int32_t tier;
        bool phone;
        int32_t model, width;
        int32_t vs, res, dd, sh, ref;
    } cases[] = {
        {0, false, 0, 1024, 0, 0, 20, 0, 0},
        {1, true, 0, 1024, 0, 0, 20, 0, 0},
        {2, true, 0, 1024, 1, 75, 65, 1, 1},
        {2, false, 0, 1024, 1, 75, 80, 1, 1},
        {3, false, 0, 1024, 2, 60, 100, 1, 1},
        {4, false, 9, 1024, 1, 75, 65, 1, 1},
        {4, false, 3, 1024, 2, 100, 100, 2, 2},
        {5, false, 0, 1024, 3, 80, 100, 2, 2},
        {8, true, 0, 1024, 3, 100, 100, 2, 3},
        {18, false, 0, 1024, 3, 80, 100, 2, 3},
        {12, false, 0, 1024, 2, 41, 55, 1, 1},     // 16000 / 384; reflections keep the table value
        {13, false, 0, 1024, 2, 100, 80, 1, 2},    // 48000 / 384 = 125 -> 100
        {14, false, 0, 2048, 2, 45, 60, 2, 3},     // 64000 / 1408
        {16, false, 0, 640, 2, 0, 60, 2, 3},       // a 640-pixel screen gives 0
        {17, false, 0, 1024, 1, 50, 55, 1, 1},
        {19, false, 0, 1440, 2, 40, 55, 1, 1},     // 32000 / 800
        {20, false, 0, 1024, 1, 65, 70, 1, 1},     // above the table: all kept
    };
    for (const Case& c : cases) {
        CMobileSettings::Init();   // back to the initial values first
        for (int32_t r : {0, 1, 2, 5, 7})
            CMobileSettings::rows[r].value = CMobileSettings::rows[r].defaultValue = -99;
        // Known starting values, so that a row left alone by a tier can be recognised: tier 20
        // must give back 1, 65, 70, 1 and 1.
        CMobileSettings::rows[0].value = 1, CMobileSettings::rows[1].value = 65, CMobileSettings::rows[2].value = 70;
        CMobileSettings::rows[5].value = 1, CMobileSettings::rows[7].value = 1;
        CMobileSettings::ApplyDeviceDefaults(c.tier, c.phone, c.model, c.width);
        EXPECT_EQ(CMobileSettings::rows[0].value, c.vs) << "tier " << c.tier;
        EXPECT_EQ(CMobileSettings::rows[1].value, c.res) << "tier " << c.tier;
        EXPECT_EQ(CMobileSettings::rows[2].value, c.dd) << "tier " << c.tier;
        EXPECT_EQ(CMobileSettings::rows[5].value, c.sh) << "tier " << c.tier;
        EXPECT_EQ(CMobileSettings::rows[7].value, c.ref) << "tier " << c.tier;
    }
}

TEST_F(MobileSettingsTest, SettingsRoundTrip)
{
    CMobileSettings::rows[3].value = 2;
    CMobileSettings::rows[11].value = 33;
    CMobileSettings::rows[17].value = 5;
    CMobileSettings::rows[0].value = 3;   // device managed: the stored value is not taken back
    Buffer file;
    ASSERT_TRUE(CMobileSettings::Save(WriteTo, &file));
    // One count and 37 values of four bytes each make 152 bytes; the first byte is the low byte of
    // the count.
    ASSERT_EQ(file.bytes.size(), 4u * 38u);
    EXPECT_EQ(file.bytes[0], 37);

    CMobileSettings::Init();
    ASSERT_TRUE(CMobileSettings::Load(ReadFrom, &file));
    EXPECT_EQ(CMobileSettings::loaded, 1);
    EXPECT_EQ(CMobileSettings::rows[3].value, 2);
    EXPECT_EQ(CMobileSettings::rows[11].value, 33);
    EXPECT_EQ(CMobileSettings::rows[17].value, 5);
    EXPECT_EQ(CMobileSettings::rows[0].value, CMobileSettings::rows[0].defaultValue);

    // Once loaded, the start defaults leave the values alone.
    CMobileSettings::ApplyStartDefaults();
    EXPECT_EQ(CMobileSettings::rows[11].value, 33);
}

TEST_F(MobileSettingsTest, LoadBoundsCountAndValues)
{
    // Fewer rows than the table: the rest keep their values.
    {
        testkit::ByteWriter w;
        w.I32(4).I32(0).I32(0).I32(0).I32(1);
        Buffer file{w.Take()};
        CMobileSettings::rows[20].value = 55;
        EXPECT_TRUE(CMobileSettings::Load(ReadFrom, &file));
        EXPECT_EQ(CMobileSettings::rows[3].value, 1);
        EXPECT_EQ(CMobileSettings::rows[20].value, 55);
    }
    // More rows than the table: 37 are taken and the rest read past, so what follows is in step.
    {
        testkit::ByteWriter w;
        w.I32(40);
        for (int i = 0; i < 40; ++i)
            w.I32(i == 12 ? 44 : 0);
        // Four bytes past the last value: readPos must stop at 164, after the count and 40 values,
        // and leave them unread.
        w.U32(0xC0FFEEu);
        Buffer file{w.Take()};
        EXPECT_TRUE(CMobileSettings::Load(ReadFrom, &file));
        EXPECT_EQ(CMobileSettings::rows[12].value, 44);
        EXPECT_EQ(file.readPos, 4u * 41u);
    }
    // Values out of their row's range are refused.
    {
        testkit::ByteWriter w;
        w.I32(24);
        for (int i = 0; i < 24; ++i)
            w.I32(i == 3 ? 7 : i == 17 ? -1 : i == 23 ? 19 : i == 11 ? 100 : 0);
        Buffer file{w.Take()};
        // Values inside their ranges that differ from the stored ones, so refusing 7, -1 or 19
        // shows as no change. Row 23 starts at 20 and 19 is just below it, while 100 in row 11 is
        // accepted.
        CMobileSettings::rows[3].value = 1;
        CMobileSettings::rows[17].value = 2;
        CMobileSettings::rows[23].value = 27;
        EXPECT_TRUE(CMobileSettings::Load(ReadFrom, &file));
        EXPECT_EQ(CMobileSettings::rows[3].value, 1);
        EXPECT_EQ(CMobileSettings::rows[17].value, 2);
        EXPECT_EQ(CMobileSettings::rows[23].value, 27);
        EXPECT_EQ(CMobileSettings::rows[11].value, 100);
    }
    // A file cut short fails and keeps what was read; a huge count ends at the end of the data.
    {
        testkit::ByteWriter w;
        // A count of 2147483647, one whole value for row 0 and two of row 1's four bytes.
        w.I32(0x7FFFFFFF).I32(2).U16(1);
        Buffer file{w.Take()};
        EXPECT_FALSE(CMobileSettings::Load(ReadFrom, &file));
        EXPECT_EQ(CMobileSettings::rows[1].value, CMobileSettings::rows[1].defaultValue);
        Buffer empty;
        EXPECT_FALSE(CMobileSettings::Load(ReadFrom, &empty));
    }
}

TEST_F(MobileSettingsTest, StartDefaultsFollowTheDeviceCapabilitiesAndKeepTheLanguage)
{
    gRqCaps.lowDetail = 1;
    gRqCaps.hasPvrtc = 1;
    // Row 12 must go from 10 to 80, while row 17, the language, must stay 3.
    CMobileSettings::rows[17].value = 3;
    CMobileSettings::rows[12].value = 10;
    CMobileSettings::ApplyStartDefaults();
    EXPECT_EQ(CMobileSettings::rows[0].value, 0);
    EXPECT_EQ(CMobileSettings::rows[5].value, 0);
    EXPECT_EQ(CMobileSettings::rows[7].value, 1);
    EXPECT_EQ(CMobileSettings::rows[30].value, 1);
    EXPECT_EQ(CMobileSettings::rows[12].value, 80);
    EXPECT_EQ(CMobileSettings::rows[17].value, 3);
}

TEST_F(MobileSettingsTest, TargetingOptions)
{
    EXPECT_EQ(CMobileSettings::IsFreeAim(), 0);
    // With the option at 0 the two answers are opposites, and at 1 they swap.
    EXPECT_EQ(CMobileSettings::CheckTargetOption(), 1);
    CMobileSettings::rows[CMobileSettings::kTargeting].value = 1;
    EXPECT_EQ(CMobileSettings::IsFreeAim(), 1);
    EXPECT_EQ(CMobileSettings::CheckTargetOption(), 0);   // two-player mode is off
}

} // namespace
