#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "Code/scene/VehicleModelDef.h"
#include "testkit/Rng.h"

namespace {

TEST(VehicleModelDefTest, ColourCombinationsWrapFromTheLastOne)
{
    CVehicleModelDef def;
    EXPECT_TRUE(def.AddColourCombination(1, 2, 0, 0));
    EXPECT_TRUE(def.AddColourCombination(3, 4, 0, 0));
    EXPECT_TRUE(def.AddColourCombination(5, 6, 7, 8));
    def.lastCombination = 2;
    uint8_t c[4];
    def.ChooseColours(&c[0], &c[1], &c[2], &c[3], 1);
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(def.lastCombination, 0);
    for (int i = 3; i < CVehicleModelDef::kMaxCombinations; ++i)
        EXPECT_TRUE(def.AddColourCombination(0, 0, 0, 0));
    EXPECT_FALSE(def.AddColourCombination(9, 9, 9, 9));

    CVehicleModelDef none;
    none.ChooseColours(&c[0], &c[1], &c[2], &c[3], 1);
    EXPECT_EQ(c[0] | c[1] | c[2] | c[3], 0);
}

TEST(VehicleModelDefTest, RuleKindThreePicksNoneOrAGroupEvenly)
{
    // Rule 1 of 0x3021: kind 3, groups 1 and 2 (the 0 above them does not count).
    testkit::SeededRng rng(1234);
    std::map<int32_t, int32_t> counts;
    for (int i = 0; i < 3000; ++i)
        ++counts[CVehicleModelDef::PickExtraByRule(3, 0x021, static_cast<float>(rng.NextU32() & 0xFFFF) / 65536.0f)];
    ASSERT_EQ(counts.size(), 3u);
    for (int32_t v : {-1, 1, 2})
        EXPECT_NEAR(counts[v], 1000, 120) << v;
    EXPECT_EQ(CVehicleModelDef::PickExtraByRule(1, 0, 0.9f), 0);
    EXPECT_EQ(CVehicleModelDef::PickExtraByRule(4, 0, 0.99f), 4);
    EXPECT_EQ(CVehicleModelDef::PickExtraByRule(7, 0x123, 0.5f), -1);
}

TEST(VehicleModelDefTest, PlateTextIsCopiedByLength)
{
    CVehicleModelDef def;
    EXPECT_EQ(def.GetPlateText(), nullptr);
    def.SetPlateText("ABCDEFGHIJKL");
    ASSERT_NE(def.GetPlateText(), nullptr);
    EXPECT_EQ(std::memcmp(def.GetPlateText(), "ABCDEFGH", 8), 0);
    def.SetPlateText("XY");
    EXPECT_EQ(std::memcmp(def.GetPlateText(), "XY\0\0\0\0\0\0", 8), 0);
    def.SetPlateText(nullptr);
    EXPECT_EQ(def.GetPlateText(), nullptr);
}

TEST(VehicleModelDefTest, CapacitiesOfRemapsUpgradesWheelsAndLinks)
{
    CVehicleModelDef def;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(def.AddRemap("remap"));
    EXPECT_FALSE(def.AddRemap("fifth"));
    EXPECT_EQ(def.CountRemaps(), 4);
    for (int i = 0; i < CVehicleModelDef::kMaxUpgrades; ++i)
        EXPECT_TRUE(def.AddUpgrade(static_cast<int16_t>(1000 + i)));
    EXPECT_FALSE(def.AddUpgrade(2000));

    CVehicleWheelSets::Clear();
    for (int i = 0; i < CVehicleWheelSets::kPerSet; ++i)
        EXPECT_TRUE(CVehicleWheelSets::Add(2, static_cast<int16_t>(i)));
    EXPECT_FALSE(CVehicleWheelSets::Add(2, 99));
    EXPECT_FALSE(CVehicleWheelSets::Add(4, 99));
    EXPECT_EQ(CVehicleWheelSets::Get(2, 15), -1);

    CUpgradeLinkTable::Clear();
    EXPECT_TRUE(CUpgradeLinkTable::Add(1, 2));
    EXPECT_TRUE(CUpgradeLinkTable::Add(3, 1));
    EXPECT_EQ(CUpgradeLinkTable::FindPartner(1), 3);   // the last pair first
    EXPECT_EQ(CUpgradeLinkTable::FindPartner(2), 1);
    EXPECT_EQ(CUpgradeLinkTable::FindPartner(9), -1);
    CUpgradeLinkTable::Clear();
}

} // namespace
