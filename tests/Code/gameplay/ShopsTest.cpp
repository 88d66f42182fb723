// The shop data file, the current type's table, the offered lists, overrides, purchases and the preview backups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/ZoneMap.h"
#include "Code/gameplay/Shops.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/OsLog.h"
#include "testkit/ShoppingFileWriter.h"
#include "testkit/TempFolders.h"
#include "tests/Code/Core/WorldTestEntities.h"

namespace {

using testkit::ShoppingFile;
using testkit::ShoppingPriceLine;

// Item ids in the shop tables are signed 32-bit values while the outfit stores its keys unsigned,
// so the tests cast the result back wherever they compare with COutfit.
int32_t ShopKey(const char* name) { return static_cast<int32_t>(NameKeyUpperCase(name)); }

// The defaults write "-" with amount 0 for an effect that is not there, so each line still carries
// both effect columns and the price stays in its place.
ShoppingPriceLine ShopClothesLine(const std::string& item, const std::string& texture, int part, int price,
                          const std::string& e1 = "-", int a1 = 0, const std::string& e2 = "-", int a2 = 0)
{
    // The name key is built from the first four letters, so "jeans" gives "CLO_jean"; a shorter
    // name such as "odd" is used whole, because substr stops at the end of the string. The two
    // values are the texture name and then the part number.
    return {item, "CLO_" + item.substr(0, 4), {texture, std::to_string(part)}, e1, a1, e2, a2, price};
}

// Two clothes, two haircuts, two tattoos, two weapons, food and paint jobs, and shops for them.
ShoppingFile ShopSampleFile()
{
    // Clothes must stay the first group, because several tests reach it as prices[0]. The order of
    // its lines matters too: the bought list comes out in this order.
    ShoppingFile f;
    f.prices = {
        {"Clothes",
         {ShopClothesLine("vestblack", "vest", 0, 100, "sexy", 2, "respect", -1),
          ShopClothesLine("jeans", "jeansdenim", 2, 250), ShopClothesLine("bandana", "bandred", 16, 80, "fat", 3),
          ShopClothesLine("chain", "neckgold", 13, 500), ShopClothesLine("watch", "watchpink", 14, 60)}},
        {"Haircuts",
         {ShopClothesLine("afro", "afro", 1, 50, "sexy", 1), ShopClothesLine("bald", "head", 1, 20, "respect", 2)}},
        {"Tattoos", {{"tatrose", "TAT_ROSE", {"5", "rose"}, "sexy", 1, "-", 0, 75}}},
        {"Weapons",
         {{"pistol", "WEP_PIST", {"34"}, "-", 0, "-", 0, 99}, {"armour", "WEP_ARMR", {"0"}, "-", 0, "-", 0, 200}}},
        {"Food", {{"burger", "FOOD_BRG", {}, "calories", 4, "health", 1, 5}}},
        {"Gifts", {{"flowers", "GIFT_FLW", {}, "-", 0, "-", 0, 20}}},
        {"CarPaintJobs",
         {{"paint1", "PAINT_1", {}, "-", 0, "-", 0, 150}, {"paint2", "PAINT_2", {}, "-", 0, "-", 0, 175}}},
    };
    // "nosuchthing" has no price line on purpose, to show what a shop does with an item it cannot
    // price. Gifts and paint jobs have no shop here; their tests load the type directly.
    f.shops = {
        {"csjeans", "Clothes", {"jeans", "vestblack", "nosuchthing"}},
        {"csgold", "Clothes", {"chain"}},
        {"barber", "Haircuts", {"afro", "bald"}},
        {"tattoo1", "Tattoos", {"tatrose"}},
        {"ammu1", "Weapons", {"pistol", "armour"}},
        {"burger1", "Food", {"burger"}},
    };
    return f;
}

// Each test gets one player whose ped, outfit, wanted state and 10000 in money are known, plus a
// temporary folder for the shop file. The shop, statistics and zone classes keep static state, so
// TearDown has to empty it again or a later test would start with this one's tables.
class ShopsTest : public ::testing::Test, public WorldFixtureBase {
protected:
    testkit::TempFolders folders;
    CPedEntity* ped = nullptr;
    COutfit outfit{};
    CWantedState wanted;
    // Filled by the log sink once CaptureLog has been called; until then it stays empty whatever
    // is logged.
    std::vector<std::string> log;
    uint8_t maxArmour = 0;

    void SetUp() override
    {
        SetUpWorld();
        // Read before the records are reset, because one test raises this field to 150 and
        // TearDown has to put the old value back.
        maxArmour = CPlayerRecord::ms_players[0].maxArmour;
        ResetPlayerRecords();
        folders.Install();
        ped = new CPedEntity(0);
        // The ped uses the record's own player data, and that data points at members of this
        // fixture. Both pointers must be taken out of the record before the fixture goes away.
        ped->playerData = &CPlayerRecord::ms_players[0].playerData;
        ped->playerData->outfit = &outfit;
        ped->playerData->wanted = &wanted;
        CPlayerRecord::ms_players[0].ped = ped;
        CPlayerRecord::ms_players[0].money = 10000;
        CStatTracker::Init();
        CStatTracker::messagesOn = 0;
        CZoneMap::currentRegion = 0;
        CShops::ResetForRestart();
        // A backup left valid by an earlier test would make a purchase look for the replaced item
        // in that old backup and not in the outfit of this test.
        CShops::outfitBackupValid = false;
    }
    void TearDown() override
    {
        // The sink goes first because its user pointer is the log member of this fixture, and the
        // calls that follow may still write log lines.
        OsLogSetSink(nullptr, nullptr);
        CShops::LeaveShop();
        CShops::ResetForRestart();
        CShops::priceCount = 0;
        CShops::recordCount = 0;
        CShops::offeredCount = 0;
        // The record lets go of the ped before it is deleted, so no static pointer to freed memory
        // is left behind.
        CPlayerRecord::ms_players[0].ped = nullptr;
        delete ped;
        CPlayerRecord::ms_players[0].maxArmour = maxArmour;
        // The records are the fixture's own.
        CPlayerRecord::ms_players[0].playerData.outfit = nullptr;
        CPlayerRecord::ms_players[0].playerData.wanted = nullptr;
        ResetPlayerRecords();
        CStatTracker::messagesOn = 1;
        CStatTracker::Init();
        CZoneMap::currentRegion = 0;
        TearDownWorld();
    }

    // Writes the data file and reads the price list from it at once. The temporary folders must be
    // installed before this, which SetUp does. A second call replaces the file, as the test of the
    // shop lists does after it has overwritten the first one.
    void Load(const std::string& text)
    {
        folders.WriteData("data/shopping.dat", text);
        CShops::Init();
    }
    void Load(const ShoppingFile& file) { Load(testkit::ShoppingText(file)); }
    void CaptureLog()
    {
        // The lambda captures nothing, so that it can be passed as a plain function pointer; the
        // vector reaches it through the user argument.
        OsLogSetSink(
            [](const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
            &log);
    }
    std::vector<int32_t> Offered() const
    {
        // Copies the offered list through its public accessors, so a test compares contents, order
        // and length in one step.
        std::vector<int32_t> items;
        for (int32_t i = 0; i < CShops::OfferedCount(); ++i)
            items.push_back(CShops::OfferedItem(i));
        return items;
    }
    static float Stat(int32_t id) { return CStatTracker::ReadValue(id); }
};

TEST_F(ShopsTest, PriceListReadsNestedSectionsCommentsCommasAndTabs)
{
    ShoppingFile f = ShopSampleFile();
    f.commas = true;
    f.tabs = true;
    // "charm" is not a known effect and "SEXY" differs only in case, so this one line tests both
    // the rejected and the accepted name. It brings the clothes to six.
    f.prices[0].lines.push_back(ShopClothesLine("shades", "glasses", 15, 30, "charm", 5, "SEXY", 1));
    // A nested section inside "prices" before the types is skipped by the section search of the shops.
    Load("# leading comment\n\nsection other\nsection prices\nend\nx y\nend\n" + testkit::ShoppingText(f));

    // 6 clothes, 2 haircuts, a tattoo, 2 weapons, food, a gift, 2 paint jobs.
    EXPECT_EQ(CShops::priceCount, 15);
    // The price list stores an effect as an index, with -1 for none, and keeps the sign of the
    // amount. Finding this entry also shows that the empty "prices" section inside "other" was not
    // mistaken for the real one.
    const CShops::PriceEntry* vest = CShops::FindPrice(ShopKey("vestblack"));
    ASSERT_NE(vest, nullptr);
    EXPECT_EQ(vest->effect[0], 2);   // sexy
    EXPECT_EQ(vest->amount[0], 2);
    EXPECT_EQ(vest->effect[1], 1);   // respect
    EXPECT_EQ(vest->amount[1], -1);
    EXPECT_EQ(vest->bought, 0);
    const CShops::PriceEntry* shades = CShops::FindPrice(ShopKey("shades"));
    ASSERT_NE(shades, nullptr);
    EXPECT_EQ(shades->effect[0], -1) << "an unknown effect name has no effect";
    EXPECT_EQ(shades->effect[1], 2) << "effect names ignore letter case";
    const CShops::PriceEntry* pistol = CShops::FindPrice(22);
    ASSERT_NE(pistol, nullptr) << "weapon items are weapon types by name";

    // One call does the whole chain: it finds the shop whatever the letter case, takes the type
    // from its "type" line, fills the record table with the six clothes and then collects the
    // items.
    EXPECT_TRUE(CShops::LoadShopItems("CSJEANS"));
    EXPECT_EQ(CShops::currentType, CShops::SHOP_CLOTHES);
    EXPECT_EQ(CShops::recordCount, 6);
    EXPECT_EQ(Offered(), (std::vector<int32_t>{ShopKey("jeans"), ShopKey("vestblack"), ShopKey("nosuchthing")}));
    EXPECT_EQ(CShops::ItemPrice(ShopKey("jeans")), 250);
    EXPECT_STREQ(CShops::ItemNameKey(ShopKey("jeans")), "CLO_jean");
    EXPECT_EQ(CShops::ItemValue(ShopKey("jeans"), 0), ShopKey("jeansdenim"));
    EXPECT_EQ(CShops::ItemValue(ShopKey("jeans"), 1), 2);
    EXPECT_EQ(CShops::ItemValue(ShopKey("jeans"), 2), 0);
    // An item without a record stays in the offered list but has price 0 and an empty name, so
    // callers get usable values and no null pointer.
    EXPECT_EQ(CShops::ItemPrice(ShopKey("nosuchthing")), 0);
    EXPECT_STREQ(CShops::ItemNameKey(ShopKey("nosuchthing")), "");
}

TEST_F(ShopsTest, TypeFieldsByType)
{
    Load(ShopSampleFile());
    // Used this way, the call makes the named type current and fills the record table from its
    // price lines; no shop has to be entered first. The lower-case name shows that case is ignored
    // here too.
    CShops::LoadShopAnimations("tattoos");
    // Tattoos hold their values the other way round from clothes: the part number comes first and
    // the texture key second.
    EXPECT_EQ(CShops::ItemValue(ShopKey("tatrose"), 0), 5);
    EXPECT_EQ(CShops::ItemValue(ShopKey("tatrose"), 1), ShopKey("rose"));
    CShops::LoadShopAnimations("Weapons");
    EXPECT_EQ(CShops::ItemValue(22, 0), 34) << "a weapon's first value is its ammunition";
    EXPECT_EQ(CShops::ItemValue(48, 0), 0);
    CShops::LoadShopAnimations("CarPaintJobs");
    EXPECT_EQ(CShops::recordCount, 2) << "paint jobs count by their lines";
    EXPECT_EQ(CShops::records[1].price, 175);
    // An unknown type name also drops the two paint job records loaded before, so no price of the
    // earlier type can be read afterwards.
    CShops::LoadShopAnimations("Junk");
    EXPECT_EQ(CShops::currentType, -1);
    EXPECT_EQ(CShops::recordCount, 0);
}

TEST_F(ShopsTest, SectionSearchSkipsNestedSectionsAndEndsAtItsLevel)
{
    // The nesting is a(b(c) d) followed by after. That puts "c" two levels below the top and
    // "after" beside "a".
    folders.WriteData("data/shopping.dat", "section a\nsection b\nsection c\nend\nend\nsection d\nend\nend\n"
                                           "section after\nend\n");
    OsFile* file = CFileAccess::Open(CShops::kFileName, "r");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(CShops::FindSection(file, "A"));
    // The search starts inside "a", skips "b" together with the "c" in it, skips "d" and stops at
    // the end of "a". The file position is then just behind that end, which the next read relies
    // on.
    EXPECT_FALSE(CShops::FindSection(file, "c")) << "c lies one level deeper";
    const char* next = CShops::NextSectionName(file);
    ASSERT_NE(next, nullptr) << "the failed search stops right after the enclosing end";
    EXPECT_STREQ(next, "after");
    // Inside "after" the next line is its own end, so there is no further section at this level
    // and the result is null.
    EXPECT_EQ(CShops::NextSectionName(file), nullptr);
    CFileAccess::Close(file);
}

TEST_F(ShopsTest, MissingSubsectionReadsNothingAfterItsSection)
{
    // Without "Food" in "prices", the search ends at the end of "prices"; the price-like line that follows in the
    // next section must not become a record, and a shop that is not listed offers nothing.
    Load("section prices\nsection Clothes\njeans CLO_JEAN jeansdenim 2 - 0 - 0 250\nend\nend\n"
         "section extra\nburger FOOD_BRG - 0 - 0 5\nend\n"
         "section shops\nsection burger1\ntype Food\nitem burger\nend\nend\n");
    // The type becomes current even though it has no price lines; only the record table is empty.
    CShops::LoadShopAnimations("Food");
    EXPECT_EQ(CShops::currentType, CShops::SHOP_FOOD);
    EXPECT_EQ(CShops::recordCount, 0);

    CShops::LoadShopAnimations("Clothes");
    EXPECT_EQ(CShops::recordCount, 1);
    // An unknown shop name offers nothing and leaves the current type alone. The file does hold a
    // "type Food" line, so a search running too far would show up as a changed type.
    EXPECT_FALSE(CShops::LoadShopItems("nowhere"));
    EXPECT_EQ(CShops::OfferedCount(), 0);
    EXPECT_EQ(CShops::currentType, CShops::SHOP_CLOTHES) << "no stray type line was read";
}

TEST_F(ShopsTest, FullTablesDropExtraLinesWithALogLine)
{
    ShoppingFile f;
    f.comments = false;
    f.prices.push_back({"Food", {}});
    // 305 food lines overflow the 300 records of one type, and with the 260 clothes there are 565
    // lines for 560 prices. Each price equals its line number, which makes the kept lines easy to
    // check.
    for (int i = 0; i < 305; ++i)
        f.prices[0].lines.push_back({"food" + std::to_string(i), "F", {}, "-", 0, "-", 0, i});
    f.prices.push_back({"Clothes", {}});
    for (int i = 0; i < 260; ++i)
        f.prices[1].lines.push_back(ShopClothesLine("c" + std::to_string(i), "t", 0, i));
    CaptureLog();
    Load(f);
    EXPECT_EQ(CShops::priceCount, CShops::kMaxPrices);
    // Food takes the places 0 to 304, so c254 lands at 305 + 254 = 559, the last place, and c255
    // is the first line dropped.
    EXPECT_EQ(CShops::FindPrice(ShopKey("c254")), &CShops::prices[559]);
    EXPECT_EQ(CShops::FindPrice(ShopKey("c255")), nullptr);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.front().find("560"), std::string::npos) << log.front();

    // The log is emptied so that front() is the message about the type table and not the earlier
    // one about the price list.
    log.clear();
    CShops::LoadShopAnimations("Food");
    EXPECT_EQ(CShops::recordCount, CShops::kMaxTypeRecords);
    EXPECT_EQ(CShops::records[299].price, 299);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.front().find("300"), std::string::npos) << log.front();
}

TEST_F(ShopsTest, ShopListsLoadOnceAndSwitchingTypeReplacesTheTable)
{
    Load(ShopSampleFile());
    EXPECT_TRUE(CShops::LoadShopItems("barber"));
    EXPECT_EQ(CShops::currentType, CShops::SHOP_HAIRCUTS);
    EXPECT_EQ(CShops::recordCount, 2);
    EXPECT_EQ(Offered(), (std::vector<int32_t>{ShopKey("afro"), ShopKey("bald")}));

    // The same name again reads nothing, even when the file changed.
    folders.WriteData("data/shopping.dat", "section shops\nsection barber\ntype Food\nend\nend\n");
    // False here means that nothing was read, not that the shop is missing: the list of the first
    // call is still in force. The file now says "type Food", so a second read would have changed
    // the type.
    EXPECT_FALSE(CShops::LoadShopItems("Barber"));
    EXPECT_EQ(CShops::currentType, CShops::SHOP_HAIRCUTS);
    EXPECT_EQ(CShops::OfferedCount(), 2);

    Load(ShopSampleFile());
    // Leaving clears the current type, and the next shop then loads a table of its own in place of
    // the haircuts.
    CShops::LeaveShop();
    EXPECT_EQ(CShops::currentType, CShops::SHOP_NONE);
    EXPECT_TRUE(CShops::LoadShopItems("ammu1"));
    EXPECT_EQ(CShops::currentType, CShops::SHOP_WEAPONS);
    EXPECT_EQ(CShops::recordCount, 2);
    EXPECT_EQ(CShops::ItemPrice(ShopKey("afro")), 0) << "the haircut table is gone";
    EXPECT_EQ(Offered(), (std::vector<int32_t>{22, 48}));
}

TEST_F(ShopsTest, BoughtListsTheBoughtRecordsOfTheCurrentType)
{
    Load(ShopSampleFile());
    CShops::LoadShopAnimations("Clothes");
    // The chain is marked before the vest on purpose: the list checked below follows the order of
    // the records, not the order of buying.
    CShops::SetBought(ShopKey("chain"));
    CShops::SetBought(ShopKey("vestblack"));
    // The flag is kept in the price list, which holds every type, so an item can be marked while
    // another type is current. It does not appear in the list below because only records of the
    // current type are looked at.
    CShops::SetBought(ShopKey("afro"));   // another type
    EXPECT_TRUE(CShops::IsBought(ShopKey("afro")));
    EXPECT_FALSE(CShops::IsBought(ShopKey("jeans")));
    EXPECT_FALSE(CShops::IsBought(12345)) << "items not in the list are not bought";
    // "bought" is a reserved name and no section of the file: the list is made from the flags.
    EXPECT_TRUE(CShops::LoadShopItems("bought"));
    EXPECT_EQ(Offered(), (std::vector<int32_t>{ShopKey("vestblack"), ShopKey("chain")}));

    // A restart clears the flags as well as the current type, so nothing counts as bought in the
    // new game.
    CShops::ResetForRestart();
    EXPECT_FALSE(CShops::IsBought(ShopKey("chain")));
    EXPECT_EQ(CShops::currentType, CShops::SHOP_NONE);
}

TEST_F(ShopsTest, PriceOverridesAndRegionFactor)
{
    Load(ShopSampleFile());
    // The override is only stored at this point, since no record exists yet; loading the type then
    // has to apply it over the 250 of the file.
    CShops::AddPriceOverride(ShopKey("jeans"), 199);   // before the type loads
    CShops::LoadShopAnimations("Clothes");
    EXPECT_EQ(CShops::ItemPrice(ShopKey("jeans")), 199);
    CShops::AddPriceOverride(ShopKey("vestblack"), 999);
    EXPECT_EQ(CShops::ItemPrice(ShopKey("vestblack")), 999) << "the current table follows at once";
    // A second override for the same item replaces its price, so the count stays at two.
    CShops::AddPriceOverride(ShopKey("jeans"), 7);
    EXPECT_EQ(CShops::overrideCount, 2);
    EXPECT_EQ(CShops::ItemPrice(ShopKey("jeans")), 7);

    CShops::RemovePriceOverride(ShopKey("jeans"));
    EXPECT_EQ(CShops::overrideCount, 1);
    // Entries are not kept in order: with jeans at 0 and vestblack at 1, removing jeans copies
    // vestblack to 0. An index into this table must not be held across a removal.
    EXPECT_EQ(CShops::overrides[0].item, ShopKey("vestblack")) << "the last override moves into the freed place";

    struct Case {
        int32_t region;
        int32_t price;
    } cases[] = {{0, 999}, {1, 999}, {2, 999}, {3, 1198}, {7, 999}};
    // Only region 3 raises the price, by a fifth, and the fraction is cut off: 999 * 1.2 = 1198.8
    // gives 1198. The factor is applied on reading and also to an overridden price, so changing
    // the region needs no reload.
    for (const Case& c : cases) {
        CZoneMap::currentRegion = c.region;
        EXPECT_EQ(CShops::ItemPrice(ShopKey("vestblack")), c.price) << "region " << c.region;
    }
    CZoneMap::currentRegion = 3;
    // 500 * 1.2 and 60 * 1.2 are whole numbers and must not come out one too low when the result
    // is cut to an integer.
    EXPECT_EQ(CShops::ItemPrice(ShopKey("chain")), 600);
    EXPECT_EQ(CShops::ItemPrice(ShopKey("watch")), 72);
}

TEST_F(ShopsTest, OverrideTableHoldsTwenty)
{
    Load(ShopSampleFile());
    CaptureLog();
    // The items 1000 to 1019 fill all twenty places in order, so item 1005 is found at index 5
    // below.
    for (int32_t i = 0; i < 20; ++i)
        CShops::AddPriceOverride(1000 + i, i);
    EXPECT_TRUE(log.empty());
    // The twenty-first item is refused with a log line and the table stays as it was, which is why
    // the jeans still cost 250 after the load.
    CShops::AddPriceOverride(ShopKey("jeans"), 1);
    EXPECT_EQ(CShops::overrideCount, 20);
    EXPECT_FALSE(log.empty());
    CShops::AddPriceOverride(1005, 55);   // replacing still works
    EXPECT_EQ(CShops::overrides[5].price, 55);
    CShops::LoadShopAnimations("Clothes");
    EXPECT_EQ(CShops::ItemPrice(ShopKey("jeans")), 250);
}

TEST_F(ShopsTest, BuyingClothesTakesTheMoneyAppliesEffectsAndTakesBackTheOldItem)
{
    Load(ShopSampleFile());
    CShops::LoadShopItems("csjeans");
    // The first argument is the texture key, by which the worn item is recognised, the second the
    // model key and the third the part.
    outfit.SetPartKeys(static_cast<uint32_t>(ShopKey("vestblack")), 1, 0);   // wearing the vest (sexy 2, respect -1)
    CZoneMap::currentRegion = 3;
    CStatTracker::WriteValue(80, 100.0f);
    CStatTracker::WriteValue(66, 100.0f);

    // In region 3 the vest costs 100 * 1.2 = 120, and the statistics record this charged price,
    // not the one in the file. An effect amount of 1 is worth 10 points, so buying the same vest
    // again adds and takes back equal amounts.
    CShops::BuyItem(ShopKey("vestblack"));
    EXPECT_EQ(CPlayerRecord::ms_players[0].money, 10000 - 120);
    EXPECT_FLOAT_EQ(Stat(62), 120.0f);
    EXPECT_FLOAT_EQ(Stat(14), 120.0f);
    // +20 sexy and -10 respect for the new vest, the old vest's taken back.
    EXPECT_FLOAT_EQ(Stat(80), 100.0f);
    EXPECT_FLOAT_EQ(Stat(66), 100.0f);
    EXPECT_TRUE(CShops::IsBought(ShopKey("vestblack")));

    CZoneMap::currentRegion = 0;
    CShops::BuyItem(ShopKey("jeans"));
    // The item's own key goes into the texture slot of its part, while the model key goes into a
    // slot with another number: texture part 2 belongs to model slot 3.
    EXPECT_EQ(outfit.textureKeys[2], static_cast<uint32_t>(ShopKey("jeans")));
    EXPECT_EQ(outfit.modelKeys[3], static_cast<uint32_t>(ShopKey("jeansdenim")));
    EXPECT_EQ(CPlayerRecord::ms_players[0].money, 10000 - 120 - 250);
}

TEST_F(ShopsTest, PartNumbersOutsideTheOutfitChangeNothing)
{
    ShoppingFile f = ShopSampleFile();
    // Replaces all clothes with two whose part numbers lie beyond each end of the outfit. Writing
    // through either as an index would leave the arrays.
    f.prices[0].lines = {ShopClothesLine("odd", "oddtex", 18, 10, "sexy", 1), ShopClothesLine("neg", "t", -1, 10)};
    Load(f);
    CShops::LoadShopAnimations("Clothes");
    const COutfit before = outfit;
    CShops::BuyItem(ShopKey("odd"));
    CShops::BuyItem(ShopKey("neg"));
    // Comparing the whole structure catches a write to the model keys as well as to the texture
    // keys.
    EXPECT_EQ(std::memcmp(&before, &outfit, sizeof(COutfit)), 0);
    EXPECT_FLOAT_EQ(Stat(80), 10.0f) << "the purchase itself still counts";
    EXPECT_EQ(CPlayerRecord::ms_players[0].money, 10000 - 20);
}

TEST_F(ShopsTest, OldItemIsLookedUpInTheBackupWhileItIsValid)
{
    Load(ShopSampleFile());
    CShops::LoadShopAnimations("Clothes");
    // The bandana is worn when the backup is taken and gone from the live outfit afterwards, so
    // the two disagree about what the purchase replaces. Had the empty live part been used, the
    // statistic would have risen above 50.
    outfit.SetPartKeys(static_cast<uint32_t>(ShopKey("bandana")), 1, 16);   // fat 3
    CShops::StoreOutfit();
    EXPECT_TRUE(CShops::outfitBackupValid);
    outfit.SetPartKeys(0, 0, 16);   // previewing without it
    CStatTracker::WriteValue(21, 50.0f);
    CShops::BuyItem(ShopKey("bandana"));
    EXPECT_FLOAT_EQ(Stat(21), 50.0f) << "the bandana of the backup is taken back, the new one given";

    // This change is made after the backup was stored and has to vanish: restoring copies the old
    // outfit back and ends the backup's validity.
    outfit.SetPartKeys(123, 456, 0);
    CShops::RestoreOutfit();
    EXPECT_FALSE(CShops::outfitBackupValid);
    EXPECT_EQ(outfit.textureKeys[16], static_cast<uint32_t>(ShopKey("bandana")));
    EXPECT_EQ(outfit.textureKeys[0], 0u);
}

TEST_F(ShopsTest, WantedLevelIsSuspendedByPartAndType)
{
    Load(ShopSampleFile());
    struct Case {
        const char* type;
        const char* item;
        bool suspends;
    } cases[] = {
        {"Clothes", "vestblack", true},   // part 0
        {"Clothes", "jeans", true},       // part 2
        {"Clothes", "bandana", true},     // part 16
        {"Clothes", "chain", false},      // part 13
        {"Clothes", "watch", false},      // part 14
        {"Haircuts", "afro", true},
        {"Tattoos", "tatrose", false},
    };
    // A suspended level moves from level to levelBeforeSuspend, so both are set again for each
    // item. The seven purchases cost 1115 together, well within the player's money.
    for (const Case& c : cases) {
        CShops::LoadShopAnimations(c.type);
        wanted.level = 2;
        wanted.levelBeforeSuspend = 0;
        CShops::BuyItem(ShopKey(c.item));
        EXPECT_EQ(wanted.level, c.suspends ? 0 : 2) << c.item;
        EXPECT_EQ(wanted.levelBeforeSuspend, c.suspends ? 2 : 0) << c.item;
    }
}

TEST_F(ShopsTest, HaircutsTakeBackTattoosDoNot)
{
    Load(ShopSampleFile());
    CShops::LoadShopAnimations("Haircuts");
    // Hair is part 1, and the worn "bald" carries respect 2. Buying "afro" takes back 20 respect,
    // 100 to 80, and adds 10 for sexy 1, 100 to 110.
    outfit.SetPartKeys(static_cast<uint32_t>(ShopKey("bald")), 0, 1);   // respect 2
    CStatTracker::WriteValue(66, 100.0f);
    CStatTracker::WriteValue(80, 100.0f);
    CShops::BuyItem(ShopKey("afro"));
    EXPECT_FLOAT_EQ(Stat(66), 80.0f);
    EXPECT_FLOAT_EQ(Stat(80), 110.0f);
    EXPECT_FLOAT_EQ(Stat(31), 50.0f);
    EXPECT_EQ(outfit.textureKeys[1], static_cast<uint32_t>(ShopKey("afro")));

    CShops::LoadShopAnimations("Tattoos");
    // The key put on part 5 belongs to an item with sexy 1. If tattoos took back what they
    // replace, the statistic would stay at 110 and not reach 120.
    outfit.SetPartKeys(static_cast<uint32_t>(ShopKey("afro")), 0, 5);   // something already on part 5
    CShops::BuyItem(ShopKey("tatrose"));
    EXPECT_FLOAT_EQ(Stat(80), 120.0f) << "only the tattoo's own effect";
    EXPECT_FLOAT_EQ(Stat(30), 75.0f);
    EXPECT_EQ(outfit.textureKeys[5], static_cast<uint32_t>(ShopKey("tatrose")));
}

TEST_F(ShopsTest, FoodArmourAndGifts)
{
    Load(ShopSampleFile());
    CShops::LoadShopAnimations("Food");
    // The missing model makes the record's item -1, and a purchase with -1 finds that record, so
    // its price and food statistics can be checked without any model.
    CShops::BuyItem(-1);   // food items are models by name; no model is called "burger"
    EXPECT_FLOAT_EQ(Stat(200), 1.0f);
    EXPECT_FLOAT_EQ(Stat(20), 5.0f);

    CShops::LoadShopAnimations("Weapons");
    CPlayerRecord::ms_players[0].maxArmour = 150;
    ped->armour = 10.0f;
    // Armour is filled to the maximum in the player's record, 150 here, not to a fixed amount, and
    // nothing is added to the 10 already there.
    CShops::BuyItem(48);
    EXPECT_FLOAT_EQ(ped->armour, 150.0f);
    EXPECT_FLOAT_EQ(Stat(13), 200.0f);
    EXPECT_EQ(CPlayerRecord::ms_players[0].money, 10000 - 5 - 200);
    CShops::BuyItem(22);
    EXPECT_EQ(ped->CurrentWeaponType(), 22) << "a weapon comes with its ammunition and is taken in hand";
    EXPECT_EQ(ped->CurrentWeapon().ammoTotal, 34);

    CShops::LoadShopAnimations("Gifts");
    CShops::BuyItem(-1);
    EXPECT_TRUE(ped->HasWeapon(14)) << "a gift hands over the flowers";
}

// Car modification over one vehicle model that lists two upgrades.
class ShopsCarModsTest : public ShopsTest {
protected:
    static constexpr int32_t kCar = 400, kSpoiler = 1000, kNitro = 1010, kHydraulics = 1087, kOther = 1001,
                             kWheel = 1025;
    // The model store holds bare pointers to these members. TearDown must therefore clear the
    // entries before the fixture is destroyed.
    CVehicleModelDef carModel;
    CAtomicModelDef parts[5];
    CCarEntity* car = nullptr;

    void SetUp() override
    {
        ShopsTest::SetUp();
        const std::pair<int32_t, const char*> names[] = {
            {kSpoiler, "spl_a_s"}, {kNitro, "nto_b_l"}, {kHydraulics, "hydralics"}, {kOther, "spl_b_x"},
            {kWheel, "wheel_sr6"}};
        for (int32_t i = 0; i < 5; ++i) {
            parts[i].SetName(names[i].second);
            // The kind of upgrade is derived from the part's name, so the names in the table above
            // have to be real part names.
            parts[i].ClassifyUpgradePart(names[i].second);
            CModelDefStore::ms_models[names[i].first] = &parts[i];
        }
        carModel.SetName("carx");
        carModel.vehicleType = 0;
        // The hydraulics and the second spoiler are left off the list: the first is still allowed
        // on this car, the second is refused.
        for (int32_t id : {kSpoiler, kNitro, kWheel})
            carModel.AddUpgrade(static_cast<int16_t>(id));
        CModelDefStore::ms_models[kCar] = &carModel;
        car = new CCarEntity(kCar, 1, false);
        // The shop finds the car through the player's ped, which needs both the tracked pointer
        // and the in-vehicle flag.
        CVehicleEntity::Track(ped->vehicle, static_cast<CVehicleEntity*>(car));
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    }
    void TearDown() override
    {
        // The ped lets go of the car before it is deleted, and the models go only after the car
        // that uses them. The base class comes last because it deletes the ped.
        CVehicleEntity::Track(ped->vehicle, static_cast<CVehicleEntity*>(nullptr));
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        delete car;
        for (int32_t id : {kCar, kSpoiler, kNitro, kHydraulics, kOther, kWheel})
            CModelDefStore::ms_models[id] = nullptr;
        ShopsTest::TearDown();
    }
    ShoppingFile ModFile() const
    {
        ShoppingFile f;
        f.prices = {{"CarMods",
                     {{"spl_a_s", "MOD_SPL", {}, "-", 0, "-", 0, 400},
                      {"nto_b_l", "MOD_NTO", {}, "-", 0, "-", 0, 500},
                      {"hydralics", "MOD_HYD", {}, "-", 0, "-", 0, 1500},
                      {"spl_b_x", "MOD_OTH", {}, "-", 0, "-", 0, 300},
                      {"wheel_sr6", "MOD_WHL", {}, "-", 0, "-", 0, 1000}}}};
        // The last two spoiler-like entries to watch are "spl_b_x", which the car does not list,
        // and "unknown", which has no model; both must be missing from the offered list.
        f.shops = {{"modshop", "CarMods", {"spl_a_s", "nto_b_l", "hydralics", "spl_b_x", "wheel_sr6", "unknown"}}};
        return f;
    }
};

TEST_F(ShopsCarModsTest, OfferedModsFollowTheVehicle)
{
    EXPECT_TRUE(CShops::IsModAllowedForVehicle(kSpoiler, car));
    EXPECT_TRUE(CShops::IsModAllowedForVehicle(kWheel, car)) << "a generic kind listed by the model";
    EXPECT_FALSE(CShops::IsModAllowedForVehicle(kOther, car));
    EXPECT_TRUE(CShops::IsModAllowedForVehicle(kHydraulics, car));
    // Bit 17 of the handling flags marks fitted hydraulics. It is cleared again below, since the
    // offered list expects them to be allowed.
    car->handlingFlags |= 1u << 17;
    EXPECT_FALSE(CShops::IsModAllowedForVehicle(kHydraulics, car)) << "already fitted";
    car->handlingFlags &= ~(1u << 17);
    EXPECT_FALSE(CShops::IsModAllowedForVehicle(-1, car));
    EXPECT_FALSE(CShops::IsModAllowedForVehicle(kSpoiler, nullptr));

    Load(ModFile());
    EXPECT_TRUE(CShops::LoadShopItems("modshop"));
    EXPECT_EQ(Offered(), (std::vector<int32_t>{kSpoiler, kNitro, kHydraulics, kWheel}));
}

TEST_F(ShopsCarModsTest, BuyingFitsTheUpgradeAndRestoreGivesTheOldOnesBack)
{
    Load(ModFile());
    CShops::LoadShopItems("modshop");
    // One panel, one door and one wheel are damaged before the backup, so that all three kinds of
    // state have something to bring back.
    car->damageState.SetPanelState(5, 1);
    car->damageState.SetDoorState(1, 2);
    car->damageState.SetWheelState(2, 1);
    CShops::StoreVehicleMods();

    CShops::BuyItem(kSpoiler);
    EXPECT_EQ(car->upgrades[0], kSpoiler);
    EXPECT_FLOAT_EQ(Stat(55), 400.0f);
    EXPECT_EQ(CPlayerRecord::ms_players[0].money, 10000 - 400);

    car->damageState.SetPanelState(5, 0);
    car->damageState.SetDoorState(1, 0);
    car->damageState.SetWheelState(2, 0);
    CShops::RestoreVehicleMods();
    // A slot with -1 is empty. The car had no upgrades when the backup was taken, so the spoiler
    // bought since then has to go.
    for (int16_t u : car->upgrades)
        EXPECT_EQ(u, -1);
    EXPECT_EQ(car->damageState.PanelState(5), 1);
    EXPECT_EQ(car->damageState.DoorState(1), 2);
    EXPECT_EQ(car->damageState.WheelState(2), 1);

    // The second round starts with the spoiler already fitted, so the backup is not empty:
    // restoring keeps the spoiler and removes only the wheels bought later.
    CShops::BuyItem(kSpoiler);
    CShops::StoreVehicleMods();
    CShops::BuyItem(kWheel);
    CShops::RestoreVehicleMods();
    EXPECT_EQ(car->upgrades[0], kSpoiler);
    EXPECT_EQ(car->upgrades[1], -1);
}

} // namespace
