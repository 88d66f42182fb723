/*
 * Feeds the furniture manager a definitions text written to a temporary data folder and checks the
 * tables its Init builds from it. Collision boxes are registered in the model store first, because
 * reading an item looks its model up by name and takes the footprint from its box. The manager,
 * the model store and the bundle index are static state, so the fixture resets them around the
 * tests. The cases cover name lookup, a full table of groups, overflow of the fixed tables, and a
 * missing or malformed file.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/Core/GameRandom.h"
#include "Code/objects/FurnitureManager.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"
#include "OS/OsFile.h"
#include "testkit/FurnitureFileWriter.h"
#include "testkit/TempFolders.h"

namespace {

// Model hands out consecutive ids from here in call order, so the second model a test registers is
// 3001.
constexpr int32_t kFirstModel = 3000;

class FurnitureDefinitionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        CModelDefStore::Clear();
    }
    void TearDown() override
    {
        // These tables are static and outlive the fixture; counts left behind would upset the
        // exact totals the next test expects.
        CFurnitureManager::Shutdown();
        CFurnitureManager::ms_subgroupCount = 0;
        CFurnitureManager::ms_itemCount = 0;
        CModelDefStore::Clear();
        OsBundleIndexReset();
    }

    // A model of the name whose collision box spans the corners; its id.
    int32_t Model(const char* name, const CVec3& min, const CVec3& max)
    {
        // The id and the shape slot come from the same counter, so the id is read before the
        // increment in the next statement. The slot is not range checked: a test can register at
        // most 16 models unless shapes grows.
        const int32_t id = kFirstModel + modelCount;
        CCollisionShape& shape = shapes[modelCount++];
        shape.box.Set(min, max);
        CAtomicModelDef* def = CModelDefStore::AddAtomic(id);
        def->SetName(name);
        // The definition is given the address of a fixture member. TearDown clears the model store
        // while that member still exists.
        def->SetCollision(&shape, false);
        return id;
    }
    // Models must be registered before this call, since an item whose model name is not found is
    // dropped. The file is written before the index reset and Init, so Init reads the new text.
    void Read(const testkit::FurnitureFileWriter& file)
    {
        folders.WriteData("data/furnitur.dat", file.Text());
        OsBundleIndexReset();
        CFileAccess::SelectDataFolder("");
        EXPECT_EQ(CFurnitureManager::Init(), 1);
    }
    static int32_t ItemCount(int32_t group, int32_t subgroup)
    {
        const CFurnitureSubgroup* s = CFurnitureManager::Group(group)->FindSubgroup(subgroup);
        // -1 means no such subgroup record, while 0 means a record without items; tests rely on
        // the difference.
        return s ? s->items.GetCount() : -1;
    }
    // The item ids a run of random choices gives.
    static std::set<int32_t> Choices(int32_t group, int32_t subgroup, int32_t rating)
    {
        std::set<int32_t> ids;
        // The fixed seed makes the 64 draws the same in each run, which is plenty for two
        // candidates to both turn up. When nothing suits, GetRandomId gives -1 and the set is
        // exactly {-1}.
        GameRandomSeed(7);
        for (int32_t i = 0; i < 64; ++i)
            ids.insert(CFurnitureManager::GetRandomId(group, subgroup, rating));
        return ids;
    }

    testkit::TempFolders folders;
    CCollisionShape shapes[16];
    int32_t modelCount = 0;
};

TEST_F(FurnitureDefinitionsTest, NamesMapToTheirIdsAndTheFirstMatchWins)
{
    struct Case {
        const char* name;
        int32_t group, subgroup;
    };
    // Names are matched with their case, so it_shop finds nothing, and a group name is not a
    // subgroup name or the reverse. Subgroup ids are numbered within their group:
    // OFFICE_FILINGCABS and BEDROOM_WARDROBES are both 3, so a subgroup id means something only
    // together with its group id.
    for (const Case& c : std::vector<Case>{{"IT_SHOP", 0, -1},
                                           {"IT_KITCHEN", 4, -1},
                                           {"IT_MISC", 8, -1},
                                           {"it_shop", -1, -1},
                                           {"SHOP_LIGHTS", -1, 14},
                                           {"OFFICE_FILINGCABS", -1, 3},
                                           {"LOUNGE_CONSOLES", -1, 9},
                                           {"BEDROOM_WARDROBES", -1, 3},
                                           {"KITCHEN_TVS", -1, 10},
                                           {"MISC_CLOTHES", -1, 6},
                                           {"SHOP_UNIT5_L", -1, -1},
                                           {"", -1, -1}}) {
        EXPECT_EQ(CFurnitureManager::GetGroupId(c.name), c.group) << c.name;
        EXPECT_EQ(CFurnitureManager::GetSubgroupId(c.name), c.subgroup) << c.name;
    }
}

TEST_F(FurnitureDefinitionsTest, DefinitionsTableReadsGroupsSubgroupsAndItems)
{
    Model("shelf", CVec3(0, 0, 0), CVec3(1, 1, 1));
    Model("till", CVec3(0, 0, 0), CVec3(2.0f, 2.01f, 1));
    // The box is 2.5 by 1.5 across but reaches only 2.0 and 1.0 on the positive side, so a
    // footprint of 3 by 2 shows that the minimum was counted.
    Model("desk", CVec3(-0.5f, -0.5f, 0), CVec3(2.0f, 1.0f, 1));
    Model("sofa_a", CVec3(0, 0, 0), CVec3(2.5f, 1.0f, 1));
    // The far negative corner would give a footprint of 6 by 5 if the whole box were measured;
    // LOUNGE_CHAIRS has flag C at 0, so it must not count.
    Model("sofa_b", CVec3(-5, -5, 0), CVec3(1.0f, 0.0f, 1));
    Model("bed", CVec3(0, 0, 0), CVec3(2, 3, 1));
    Model("oven", CVec3(0, 0, 0), CVec3(1, 1, 1));
    Model("plant", CVec3(0, 0, 0), CVec3(0.5f, 0.5f, 1));
    testkit::FurnitureFileWriter file;
    // The numbers after a subgroup name are flags A, B and C; those after an item name are its id,
    // lowest rating, highest rating and rotation spread. An item line adds a copy to each record
    // of the current subgroup read so far in the group, which is why repeated subgroup lines raise
    // the item total.
    file.Comment("furniture")
        .Line("")
        .Line("ITEM: shelf 1 0 255 0")   // before any group: ignored
        .Group("IT_SHOP")
        .Subgroup("SHOP_UNIT1_L", 1, 0, 1)
        .Item("shelf", 3, 0, 255, 0)
        .Subgroup("SHOP_CHECKOUTS", 0, 0, 1)
        .Subgroup("SHOP_CHECKOUTS", 1, 1, 1)
        .Item("till", 5, 0, 255, 10)
        .Item("nomodel", 6, 0, 255, 0)
        .Group("IT_OFFICE")
        .Item("desk", 9, 0, 255, 0)         // before any subgroup of the office: attached to nothing
        .Subgroup("OFFICE_DESKS", 0, 0, 1)
        .Item("desk", 0, 0, 255, 0)
        .Group("IT_LOUNGE")
        .Subgroup("LOUNGE_SOFAS", 0, 1, 1)
        .Item("sofa_a", 1, 0, 50, 0)
        .Subgroup("LOUNGE_CHAIRS", 0, 0, 0)
        .Item("sofa_b", 4, 0, 255, 0)
        .Subgroup("LOUNGE_SOFAS", 0, 0, 1)
        .Item("sofa_a", 1, 0, 50, 0)
        .Item("sofa_b", 2, 40, 100, 0)
        .Group("IT_BEDROOM")
        .Subgroup("BEDROOM_BEDS")
        .Item("bed", 0, 0, 255, 0)
        .Group("IT_KITCHEN")
        .Subgroup("KITCHEN_UNIT_OVENS")
        .Item("oven", 0, 0, 255, 0)
        .Group("IT_MISC")
        .Subgroup("NOT_A_SUBGROUP")
        .Item("plant", 0, 0, 255, 0)
        .Subgroup("MISC_PLANTS", 0, 0, 1)
        .Item("plant", 0, 0, 255, 0)
        .Group("IT_GARAGE")
        .Subgroup("MISC_RUGS")
        .Item("plant", 0, 0, 255, 0);
    Read(file);

    // Every SUBGROUP line of a known group took a record; the missing model, the item before the office's first
    // subgroup and the lines outside a known group took none.
    EXPECT_EQ(CFurnitureManager::ms_subgroupCount, 11);
    // One shelf, two tills, one desk, then five sofa copies in LOUNGE_SOFAS (one from the first
    // sofa_a line, two from each later line), one in LOUNGE_CHAIRS, and one each for bed, oven and
    // the two plants: 14.
    EXPECT_EQ(CFurnitureManager::ms_itemCount, 14);
    EXPECT_EQ(CFurnitureManager::ms_freePlaced.GetCount(), CFurnitureManager::kMaxPlaced);

    // Two checkout records, one copy of the till each; the record read last answers.
    CFurnitureGroup* shop = CFurnitureManager::Group(0);
    // The list must hold three records before the head and its successor are read below.
    ASSERT_EQ(shop->subgroups.GetCount(), 3);
    // Records are added at the head, so the list runs from the last line of the file to the first.
    CFurnitureSubgroup* last = static_cast<CFurnitureSubgroup*>(shop->subgroups.head);
    CFurnitureSubgroup* first = static_cast<CFurnitureSubgroup*>(shop->subgroups.head->next);
    EXPECT_EQ(first->items.GetCount(), 1);
    EXPECT_EQ(last->items.GetCount(), 1);
    CFurnitureItem* till = CFurnitureManager::GetFurniture(0, 12, 5, 0);
    ASSERT_NE(till, nullptr);
    EXPECT_EQ(till, last->items.head);
    EXPECT_EQ(till->modelId, kFirstModel + 1);
    EXPECT_EQ(till->flagA, 1);
    EXPECT_EQ(till->flagB, 1);
    EXPECT_EQ(till->rotationSpread, 10);
    // Item 6 named a model that is not in the store, and no line in the file defines subgroup 13.
    EXPECT_EQ(CFurnitureManager::GetFurniture(0, 12, 6, 0), nullptr);
    EXPECT_EQ(CFurnitureManager::GetFurniture(0, 13, 5, 0), nullptr);
    EXPECT_EQ(CFurnitureManager::GetRandomId(0, 13, 255), -1);
    EXPECT_EQ(ItemCount(1, 0), 1);
    // The desk with id 9 came before the first office subgroup, so it must not have slipped into
    // the record opened after it.
    EXPECT_EQ(CFurnitureManager::GetFurniture(1, 0, 9, 0), nullptr);
    EXPECT_EQ(ItemCount(3, 0), 1);
    EXPECT_EQ(ItemCount(4, 5), 1);
    // The unknown subgroup name kept its record with id -1 and its item; it is never asked for by name.
    EXPECT_EQ(ItemCount(8, -1), 1);
    EXPECT_EQ(ItemCount(8, 0), 1);

    // Footprints: the whole box with flag C, else the maximum plus half a unit.
    struct Footprint {
        int32_t group, subgroup, item;
        uint8_t width, depth;
    };
    // Sizes become whole tiles: 2.01 stays 2, while 2.5 becomes 3 and 0.5 becomes 1.
    for (const Footprint& f : std::vector<Footprint>{{0, 12, 5, 2, 2},   // 2.0 and 2.01
                                                     {1, 0, 0, 3, 2},    // 2.5 and 1.5
                                                     {2, 0, 1, 3, 1},    // 2.5 and 1.0
                                                     {2, 1, 4, 2, 1},    // 1.0 + 0.5 and 0.0 + 0.5
                                                     {0, 0, 3, 1, 1}}) {
        const CFurnitureItem* item = CFurnitureManager::GetFurniture(f.group, f.subgroup, f.item, 0);
        ASSERT_NE(item, nullptr) << f.group << " " << f.subgroup;
        EXPECT_EQ(item->width, f.width) << f.group << " " << f.subgroup;
        EXPECT_EQ(item->depth, f.depth) << f.group << " " << f.subgroup;
    }

    // The sofas read last: items 0-50 and 40-100.
    EXPECT_EQ(ItemCount(2, 0), 2);
    // 45 lies in both ranges, 60 only in 40-100, 0 only in 0-50 and 101 in neither. 255 is outside
    // both ranges too yet yields both items, so it stands for any rating.
    EXPECT_EQ(Choices(2, 0, 45), (std::set<int32_t>{1, 2}));
    EXPECT_EQ(Choices(2, 0, 60), (std::set<int32_t>{2}));
    EXPECT_EQ(Choices(2, 0, 0), (std::set<int32_t>{1}));
    EXPECT_EQ(Choices(2, 0, 101), (std::set<int32_t>{-1}));
    EXPECT_EQ(Choices(2, 0, 255), (std::set<int32_t>{1, 2}));
    // A random choice is the k-th suiting item in list order (the file's reverse) for k = draw x count.
    for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        // Seeding twice with the same value lets the test make the draw itself and then have
        // GetFurniture repeat it. An extra draw inside GetFurniture before the choice would break
        // the match.
        GameRandomSeed(seed);
        const int32_t k = GameRandomBelow(2);
        GameRandomSeed(seed);
        // Item id -1 asks for a random choice. Item 2 was read last and heads the list, so k = 0
        // gives 2 and k = 1 gives 1.
        EXPECT_EQ(CFurnitureManager::GetFurniture(2, 0, -1, 45)->itemId, k == 0 ? 2 : 1) << seed;
    }
    // By id the first in list order, whatever the rating.
    EXPECT_EQ(CFurnitureManager::GetFurniture(2, 0, 1, 99)->itemId, 1);

    // TearDown calls Shutdown again after this, so it has to stand being called on empty tables.
    CFurnitureManager::Shutdown();
    EXPECT_EQ(CFurnitureManager::GetFurniture(2, 0, 1, 0), nullptr);
    EXPECT_EQ(CFurnitureManager::ms_freePlaced.GetCount(), 0);
}

// Fills both fixed tables past their end. The expectations hold while 130 exceeds kMaxSubgroups
// and kMaxItems is twice kMaxSubgroups: 128 records with two items each use up 256. Changing
// either constant means resizing the text written here.
TEST_F(FurnitureDefinitionsTest, RecordsBeyondTheTablesAreDropped)
{
    Model("plant", CVec3(0, 0, 0), CVec3(0.5f, 0.5f, 1));
    testkit::FurnitureFileWriter file;
    file.Group("IT_MISC");
    for (int32_t i = 0; i < 130; ++i)
        file.Subgroup("MISC_PLANTS");
    // 128 copies each; the third line finds the item table full.
    file.Item("plant", 0, 0, 255).Item("plant", 1, 0, 255).Item("plant", 2, 0, 255);
    Read(file);
    EXPECT_EQ(CFurnitureManager::ms_subgroupCount, CFurnitureManager::kMaxSubgroups);
    EXPECT_EQ(CFurnitureManager::ms_itemCount, CFurnitureManager::kMaxItems);
    EXPECT_EQ(CFurnitureManager::Group(8)->subgroups.GetCount(), CFurnitureManager::kMaxSubgroups);
    for (CIntrusiveListNode* n = CFurnitureManager::Group(8)->subgroups.head; n; n = n->next)
        EXPECT_EQ(static_cast<CFurnitureSubgroup*>(n)->items.GetCount(), 2);
    // Item 2 came from the third line and got no copy at all, while the copies of the second line
    // are complete.
    EXPECT_EQ(CFurnitureManager::GetFurniture(8, 0, 2, 0), nullptr);
    EXPECT_NE(CFurnitureManager::GetFurniture(8, 0, 1, 0), nullptr);
}

TEST_F(FurnitureDefinitionsTest, MissingFileOrOverlongWordsGiveNoDefinitions)
{
    // No file has been written to the folder yet. Init still returns 1 and fills the free list of
    // placed records; a missing file just leaves the tables empty.
    OsBundleIndexReset();
    CFileAccess::SelectDataFolder("");
    EXPECT_EQ(CFurnitureManager::Init(), 1);
    EXPECT_EQ(CFurnitureManager::ms_subgroupCount, 0);
    EXPECT_EQ(CFurnitureManager::GetFurniture(0, 0, -1, 255), nullptr);
    EXPECT_EQ(CFurnitureManager::GetRandomId(0, 0, 255), -1);
    EXPECT_EQ(CFurnitureManager::ms_freePlaced.GetCount(), CFurnitureManager::kMaxPlaced);

    // Words longer than the reader keeps are cut, never overrun; a cut name matches nothing.
    Model("plant", CVec3(0, 0, 0), CVec3(0.5f, 0.5f, 1));
    testkit::FurnitureFileWriter file;
    // The cut subgroup name still takes a record with id -1, so the count below is 2. The cut item
    // name finds no model and adds nothing, and the line of X is no known keyword.
    file.Group("IT_MISC")
        .Line("SUBGROUP: " + std::string(300, 'M') + " 0 0 0 0 1 1 1")
        .Line("ITEM: " + std::string(300, 'p') + " 0 0 255 0")
        .Line(std::string(300, 'X'))
        .Subgroup("MISC_PLANTS")
        .Line("ITEM: plant");
    Read(file);
    EXPECT_EQ(CFurnitureManager::ms_subgroupCount, 2);
    // 0 rather than -1: the record exists but holds no item.
    EXPECT_EQ(ItemCount(8, -1), 0);
    // Numbers a line leaves out read as 0.
    const CFurnitureItem* plant = CFurnitureManager::GetFurniture(8, 0, 0, 0);
    ASSERT_NE(plant, nullptr);
    EXPECT_EQ(plant->maxRating, 0);
}

} // namespace
