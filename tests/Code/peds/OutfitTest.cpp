// The outfit record and the clothes rules read from the rule file and run over an outfit.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Code/Core/NameKey.h"
#include "Code/peds/Outfit.h"
#include "OS/OsFile.h"
#include "testkit/OutfitWriter.h"
#include "testkit/TempFolders.h"

namespace {

// The key ignores case, so "vest" and "VEST" give the same number and expected values can be
// written either way.
uint32_t OutfitKey(const char* name) { return NameKeyUpperCase(name); }

// An outfit from model names by slot and texture names by part.
COutfit OutfitOf(const std::map<int32_t, const char*>& models, const std::map<int32_t, const char*>& textures = {})
{
    // Clear has to come before the loops: an entry named in neither map must be 0, because the
    // rule tests compare whole outfits slot by slot and part by part.
    COutfit o;
    o.Clear();
    for (const auto& [slot, name] : models)
        o.modelKeys[slot] = OutfitKey(name);
    for (const auto& [part, name] : textures)
        o.textureKeys[part] = OutfitKey(name);
    return o;
}

class ClothesRulesTest : public ::testing::Test {
protected:
    void SetUp() override { m_folders.Install(); }

    // The text must be on disk and the bundle index reset before Load runs. A test that changes
    // the file again has to repeat that order.
    void LoadRules(const std::string& text)
    {
        m_folders.WriteData("data/CLOTHES.DAT", text);
        OsBundleIndexReset();
        CClothesRules::Load();
    }

    testkit::TempFolders m_folders;
};

TEST(OutfitRecord, PartsStoreTheirKeysBySlotAndTexturePart)
{
    EXPECT_EQ(sizeof(COutfit), 120u);
    // Slot 10 stands for "no model": parts 4 to 12 are overlays, and 18 and 19 lie past the last
    // stored part. In the reverse table below, part 18 stands for "no texture", which is what slot
    // 2, the hands, gives. The other slots map both ways, so part 2 leads to slot 3 and slot 3
    // back to part 2.
    const int32_t slotOfPart[] = {0, 1, 3, 4, 10, 10, 10, 10, 10, 10, 10, 10, 10, 5, 6, 7, 8, 9, 10, 10};
    for (int32_t part = 0; part < 20; ++part)
        EXPECT_EQ(COutfit::ModelSlotOfTexturePart(part), slotOfPart[part]) << part;
    const int32_t partOfSlot[] = {0, 1, 18, 2, 3, 13, 14, 15, 16, 17, 18};
    for (int32_t slot = 0; slot < 11; ++slot)
        EXPECT_EQ(COutfit::TexturePartOfModelSlot(slot), partOfSlot[slot]) << slot;

    COutfit o;
    o.Clear();
    // SetPart takes the texture name first, then the model name, and returns the model's key. The
    // index is a texture part, so with part 2 the model lands in slot 3.
    EXPECT_EQ(o.SetPart("jeans_tex", "jeans", 2), OutfitKey("jeans"));
    EXPECT_EQ(o.textureKeys[2], OutfitKey("JEANS_TEX"));
    EXPECT_EQ(o.modelKeys[3], OutfitKey("jeans"));
    o.SetPart("tattoo", "ignored", 7);   // an overlay has no model slot
    EXPECT_EQ(o.textureKeys[7], OutfitKey("tattoo"));
    // Null names stand for key 0. Part 16 belongs to slot 8, so both entries are checked.
    o.SetPart(nullptr, nullptr, 16);
    EXPECT_EQ(o.textureKeys[16], 0u);
    EXPECT_EQ(o.modelKeys[8], 0u);

    // Valid parts run from 0 to 17. The first value past the end and a negative one must both be
    // ignored, and comparing the whole record also catches a write that lands in some other field.
    const COutfit before = o;
    o.SetPartKeys(1, 2, 18);
    o.SetPartKeys(1, 2, -1);
    EXPECT_EQ(std::memcmp(&before, &o, sizeof(o)), 0);

    // SetModelName takes a model slot, not a texture part. It can therefore reach the hands, which
    // no texture part leads to, and a null name empties the slot again.
    o.SetModelName("gloves", 2);
    EXPECT_EQ(o.modelKeys[2], OutfitKey("gloves"));
    o.SetModelName(nullptr, 2);
    EXPECT_EQ(o.modelKeys[2], 0u);

    // The result is a model slot number. An unknown name gives 0, which is also a valid slot, so
    // the caller can't tell the two apart.
    EXPECT_EQ(COutfit::BodyPartIndex("extra1"), 9);
    EXPECT_EQ(COutfit::BodyPartIndex("hands"), 2);
    EXPECT_EQ(COutfit::BodyPartIndex("elbow"), 0);
}

TEST(OutfitRecord, HairBalaclavaAndOverlayQueries)
{
    // The head goes to slot 1, the hat to slot 8 and the extra to slot 9. The flag hair is the
    // answer for any hair style, afroHair the answer when only an afro counts; a hat or a
    // balaclava makes both false.
    struct Case {
        const char* head;
        const char* hat;
        const char* extra;
        bool hair, afroHair, balaclava;
    };
    const Case cases[] = {
        {"afro", nullptr, nullptr, true, true, false},
        {"cornrows", nullptr, nullptr, true, false, false},
        {"head", nullptr, nullptr, false, false, false},
        {"afro", "cap", nullptr, false, false, false},
        {"afro", nullptr, "balaclava", false, false, true},
    };
    for (const Case& c : cases) {
        std::map<int32_t, const char*> models = {{1, c.head}};
        // A null name must stay out of the map, since OutfitOf hands each name it finds to
        // OutfitKey. A slot left out keeps key 0.
        if (c.hat)
            models[8] = c.hat;
        if (c.extra)
            models[9] = c.extra;
        const COutfit o = OutfitOf(models);
        EXPECT_EQ(o.HasVisibleHairStyle(false), c.hair) << c.head;
        EXPECT_EQ(o.HasVisibleHairStyle(true), c.afroHair) << c.head;
        EXPECT_EQ(o.IsWearingBalaclava(), c.balaclava) << c.head;
    }
    // Parts 3 and 13 sit right beside the overlay range of 4 to 12, so they must not count, while
    // part 12, the last one inside it, must.
    EXPECT_FALSE(OutfitOf({}, {{3, "boots"}, {13, "chain"}}).HasOverlayTextures());
    EXPECT_TRUE(OutfitOf({}, {{12, "tattoo"}}).HasOverlayTextures());
    EXPECT_TRUE(OutfitOf({{0, "vest"}}).TorsoItemIs("VEST"));
}

TEST_F(ClothesRulesTest, RuleTextsActOnTheOutfitAsTheRecordsSay)
{
    struct Case {
        const char* what;
        std::string rules;
        bool cutscene;
        COutfit in;
        COutfit out;
    };
    using testkit::ClothesRulesFile;
    const std::map<int32_t, const char*> jeansAndBoots = {{0, "vest"}, {3, "jeans"}, {4, "boots"}};
    const std::map<int32_t, const char*> shortsAndBoots = {{0, "vest"}, {3, "shorts"}, {4, "boots"}};
    const std::map<int32_t, const char*> bareLegsAndBoots = {{0, "vest"}, {4, "boots"}};
    // The hide line clears slot 3 when boots are worn. Under "exclusive jeans" it acts only if
    // slot 3 holds jeans, so jeans go and shorts stay; under "ignore jeans" it is the other way
    // round.
    const std::string exclusive = ClothesRulesFile({{"exclusive jeans", "hide boots legs", "ENDEXCLUSIVE jeans"}});
    const std::string ignore = ClothesRulesFile({{"ignore jeans", "hide boots legs", "ENDIGNORE jeans"}});
    // The lower-case end line only closes the block: the condition stays for the next block.
    const std::string lowerEnd =
        ClothesRulesFile({{"exclusive jeans", "endexclusive jeans"}, {"hide boots legs"}});
    std::string nineIgnores;
    {
        // Eight conditions fit. With i8 in slot 3 the eighth condition stops the hide line and the
        // legs stay; with i9 the ninth was never kept, nothing stops the line, and slot 3 becomes
        // 0.
        std::vector<std::string> block;
        for (int i = 1; i <= 9; ++i)
            block.push_back("ignore i" + std::to_string(i));
        block.push_back("hide boots legs");
        nineIgnores = ClothesRulesFile({block});
    }

    // Each row gives the rule text, the cutscene flag, the outfit before and the outfit after. A
    // line with an unknown first token runs under the previous opcode: "whatever helmet glasses"
    // after a hide line clears slot 7 because a helmet is worn. In setc lines "-" leaves the old
    // model or texture in place, except for the hands model, where it empties slot 2. The rows
    // with raw text show that lines before "rule" are not read and that commas separate operands
    // just as blanks do.
    const Case cases[] = {
        {"no rule line", "cuts vest vest_c\nhide boots legs\n", true, OutfitOf(jeansAndBoots),
         OutfitOf(jeansAndBoots)},
        {"cuts outside a cutscene", ClothesRulesFile({{"cuts vest vest_c"}}), false, OutfitOf(jeansAndBoots),
         OutfitOf(jeansAndBoots)},
        {"cuts in a cutscene", ClothesRulesFile({{"cuts vest vest_c"}}), true, OutfitOf(jeansAndBoots),
         OutfitOf({{0, "vest_c"}, {3, "jeans"}, {4, "boots"}})},
        {"exclusive, tested part holds A", exclusive, false, OutfitOf(jeansAndBoots), OutfitOf({{0, "vest"}, {4, "boots"}})},
        {"exclusive, tested part differs", exclusive, false, OutfitOf(shortsAndBoots), OutfitOf(shortsAndBoots)},
        {"ignore, tested part holds A", ignore, false, OutfitOf(jeansAndBoots), OutfitOf(jeansAndBoots)},
        {"ignore, tested part differs", ignore, false, OutfitOf(shortsAndBoots), OutfitOf(bareLegsAndBoots)},
        {"lower-case end keeps the condition", lowerEnd, false, OutfitOf(shortsAndBoots), OutfitOf(shortsAndBoots)},
        {"capital end ends it", ClothesRulesFile({{"exclusive jeans", "ENDEXCLUSIVE jeans"}, {"hide boots legs"}}),
         false, OutfitOf(shortsAndBoots), OutfitOf(bareLegsAndBoots)},
        {"ninth condition dropped", nineIgnores, false, OutfitOf({{3, "i9"}, {4, "boots"}}), OutfitOf({{4, "boots"}})},
        {"eighth condition kept", nineIgnores, false, OutfitOf({{3, "i8"}, {4, "boots"}}),
         OutfitOf({{3, "i8"}, {4, "boots"}})},
        {"unknown first token keeps the opcode", ClothesRulesFile({{"hide boots legs", "whatever helmet glasses"}}),
         false, OutfitOf({{7, "shades"}, {8, "helmet"}}), OutfitOf({{8, "helmet"}})},
        {"opcode carries over blocks", ClothesRulesFile({{"tex vest vesttex"}, {"x jeans denim"}}), false,
         OutfitOf(jeansAndBoots), OutfitOf(jeansAndBoots, {{0, "vesttex"}, {2, "denim"}})},
        {"setc hands with a model", ClothesRulesFile({{"setc vest hands gloves -"}}), false,
         OutfitOf({{0, "vest"}, {2, "hands"}}), OutfitOf({{0, "vest"}, {2, "gloves"}})},
        {"setc hands with -", ClothesRulesFile({{"setc vest hands - -"}}), false, OutfitOf({{0, "vest"}, {2, "hands"}}),
         OutfitOf({{0, "vest"}})},
        {"setc keeps what - stands for", ClothesRulesFile({{"setc vest legs - denim", "setc vest feet sandals -"}}),
         false, OutfitOf(jeansAndBoots, {{3, "boottex"}}),
         OutfitOf({{0, "vest"}, {3, "jeans"}, {4, "sandals"}}, {{2, "denim"}, {3, "boottex"}})},
        {"tex on the hands stores nothing", ClothesRulesFile({{"tex gloves glovetex"}}), false,
         OutfitOf({{2, "gloves"}}), OutfitOf({{2, "gloves"}})},
        {"later records see earlier changes", ClothesRulesFile({{"cuts vest vest_c", "tex vest_c cuttex"}}), true,
         OutfitOf({{0, "vest"}}), OutfitOf({{0, "vest_c"}}, {{0, "cuttex"}})},
        {"lines short of operands are skipped", ClothesRulesFile({{"hide boots", "setc vest hands gloves", "tex"}}),
         false, OutfitOf(jeansAndBoots), OutfitOf(jeansAndBoots)},
        {"commas and case", "# comment\nrule\n  HIDE,boots,legs\nend\n", false, OutfitOf(jeansAndBoots),
         OutfitOf({{0, "vest"}, {4, "boots"}})},
    };
    for (const Case& c : cases) {
        LoadRules(c.rules);
        // Apply changes the outfit in place, so it works on a copy and the row keeps its input.
        COutfit o = c.in;
        CClothesRules::Apply(o, c.cutscene);
        for (int32_t slot = 0; slot < COutfit::kModelSlots; ++slot)
            EXPECT_EQ(o.modelKeys[slot], c.out.modelKeys[slot]) << c.what << ", slot " << slot;
        for (int32_t part = 0; part < COutfit::kTextureParts; ++part)
            EXPECT_EQ(o.textureKeys[part], c.out.textureKeys[part]) << c.what << ", part " << part;
    }
}

TEST_F(ClothesRulesTest, TheProgramHoldsOneRecordPerRuleLine)
{
    LoadRules(testkit::ClothesRulesFile({{"setc vest hands - gloves_t", "hide boots legs"}}));
    // A setc record takes five words: opcode 1, the key to look for, the part, the model key and
    // the texture key, with "-" stored as 0. A hide record takes three: opcode 3, the key and the
    // part. Legs are written as slot 3, not as texture part 2.
    const std::vector<uint32_t> expected = {1, OutfitKey("vest"), 2, 0, OutfitKey("gloves_t"), 3,
                                            OutfitKey("boots"), 3};
    EXPECT_EQ(CClothesRules::Program(), expected);

    // Without the file the program is empty and applying it changes nothing.
    testkit::RemoveTree(m_folders.DataFolder() + "/data/CLOTHES.DAT");
    OsBundleIndexReset();
    CClothesRules::Load();
    // The load before this one left eight words, so 0 also shows that Load drops the old program
    // when there is no file to read.
    EXPECT_EQ(CClothesRules::WordCount(), 0);
}

} // namespace
