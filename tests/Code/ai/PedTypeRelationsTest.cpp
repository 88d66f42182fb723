/*
 * Checks the table of attitudes between ped types, from parsing its text file to the friend and
 * foe queries made by single peds. An attitude is a bit mask with one bit per ped type, and five
 * such words are kept for each type and copied into each new ped. Tests either load a text through
 * Read or edit the words directly, then compare whole words, so stray bits show up as failures.
 * The type table is static and is shut down after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Code/Core/FileAccess.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedStats.h"
#include "OS/OsFile.h"
#include "testkit/DecisionFileWriter.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/TempFolders.h"
#include "testkit/TextTableWriter.h"

namespace {

// The type must be within 0..31, since shifting a 32-bit value by 32 is undefined. Tests of the
// invalid type 32 go through TypeBit instead.
constexpr uint32_t Bit(int32_t type) { return 1u << type; }

class PedTypeRelationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        folders.Install();
        OsBundleIndexReset();
        CFileAccess::SelectDataFolder("");
    }
    void TearDown() override { CPedTypeRelations::Shutdown(); }
    void Read(const std::string& text)
    {
        // Init loads the table from this file, so the text has to be written first.
        folders.WriteData("DATA/PED.DAT", text);
        OsBundleIndexReset();
        CPedTypeRelations::Init();
    }

    testkit::TaskTestWorld world;
    testkit::TempFolders folders;
};

TEST_F(PedTypeRelationsTest, TheFileSetsWordsOfTheCurrentTypeOnly)
{
    // A line naming a type selects it for the relation lines that follow. In the COP block the
    // unknown name BOGUS is skipped while GANG1 and GANG3 still count, giving bits 7 and 9.
    // NOT_A_TYPE leaves no type selected, so the lines after it do not reach GANG1.
    Read(testkit::TextLines({
        "Hate GANG5",                      // before any type line: ignored
        "# comment",
        "",
        "COP",
        "\tHate GANG1 GANG2",
        "\tLike GANG1, BOGUS, GANG3",
        "\tRespect MEDIC FIREMAN",
        "GANG1",
        "\tHate COP",
        "\tDislike CIVMALE",
        "\tHate GANG2\tPLAYER1",           // replaces the first hate line
        "NOT_A_TYPE",
        "\tHate COP",                      // after an unknown type: ignored
        "\tLike PLAYER1",
        "GANG3 trailing words",
        "   Respect GANG3",
    }));
    // Word 0 holds Respect, 1 Like, 3 Dislike and 4 Hate; no line in this text sets word 2. For
    // GANG1 (7) the hate word is bits 8 and 0 without bit 6, because its second Hate line replaces
    // the first instead of adding to it.
    struct Case {
        int32_t type;
        uint32_t words[5];
    } cases[] = {
        {6, {Bit(18) | Bit(19), Bit(7) | Bit(9), 0, 0, Bit(7) | Bit(8)}},
        {7, {0, 0, 0, Bit(4), Bit(8) | Bit(0)}},
        {9, {Bit(9), 0, 0, 0, 0}},
        {11, {0, 0, 0, 0, 0}},
        {31, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        for (int32_t w = 0; w < 5; ++w)
            EXPECT_EQ(CPedTypeRelations::WordsOf(c.type)[w], c.words[w]) << "type " << c.type << " word " << w;
    // An invalid type still yields words that can be read, and they are zero.
    EXPECT_EQ(CPedTypeRelations::WordsOf(32)[4], 0u);

    // New peds copy their type's words; changing the type later leaves them alone.
    CPedEntity* cop = world.AddPed(6);
    // The word index comes first and the type second. The ped was created before this call, so its
    // own copy must keep the old bits.
    CPedTypeRelations::ClearTypeWord(4, 6);
    EXPECT_EQ(cop->relationWords[4], Bit(7) | Bit(8));
    EXPECT_EQ(CPedTypeRelations::TypeWord(4, 6), 0u);

    // The written form reads back the same.
    Read(testkit::PedTypesText({{"BUM", {{"Dislike", {"COP", "MEDIC"}}, {"Hate", {"GANG10"}}}}}));
    // BUM is type 21, and the bits are COP 6, MEDIC 18 and GANG10 16.
    EXPECT_EQ(CPedTypeRelations::TypeWord(3, 21), Bit(6) | Bit(18));
    EXPECT_EQ(CPedTypeRelations::TypeWord(4, 21), Bit(16));
    EXPECT_EQ(CPedTypeRelations::TypeWord(4, 6), 0u) << "a new read starts from a cleared table";
}

TEST_F(PedTypeRelationsTest, AddingARelationMovesTheMaskUnlessTheWordSharesABit)
{
    struct Case {
        const char* what;
        uint32_t before[5];
        int32_t word;
        uint32_t mask;
        uint32_t after[5];
    } cases[] = {
        {"like GANG2 moves to hate", {0, Bit(8), 0, 0, 0}, 4, Bit(8), {0, 0, 0, 0, Bit(8)}},
        {"again: unchanged", {0, 0, 0, 0, Bit(8)}, 4, Bit(8), {0, 0, 0, 0, Bit(8)}},
        {"a shared bit blocks the whole mask", {Bit(8), 0, 0, 0, Bit(7)}, 4, Bit(7) | Bit(8),
         {Bit(8), 0, 0, 0, Bit(7)}},
        {"every other word loses it", {Bit(3), Bit(3), Bit(3), Bit(3), 0}, 4, Bit(3), {0, 0, 0, 0, Bit(3)}},
        {"word outside 0..4", {1, 1, 1, 1, 1}, 5, 2, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        uint32_t words[5];
        std::memcpy(words, c.before, sizeof words);
        // If the target word already has a bit of the mask, nothing changes at all. Otherwise the
        // mask is removed from the other words and added to the target. In the third case bit 7 is
        // already in word 4, so bit 8 stays in word 0 although it was asked for too.
        CPedTypeRelations::AddRelation(words, c.word, c.mask);
        for (int32_t w = 0; w < 5; ++w)
            EXPECT_EQ(words[w], c.after[w]) << c.what << " word " << w;
    }

    // The same rule on a type's words, and the other word operations.
    CPedTypeRelations::Shutdown();
    CPedTypeRelations::AddTypeRelation(1, 6, Bit(8));
    // Word 4 is still empty, so the whole mask goes in, and bit 8 is taken out of word 1 on the
    // way.
    CPedTypeRelations::AddTypeRelation(4, 6, Bit(8) | Bit(9));
    EXPECT_EQ(CPedTypeRelations::TypeWord(1, 6), 0u);
    EXPECT_EQ(CPedTypeRelations::TypeWord(4, 6), Bit(8) | Bit(9));
    CPedTypeRelations::RemoveTypeRelation(4, 6, Bit(9));
    EXPECT_EQ(CPedTypeRelations::TypeWord(4, 6), Bit(8));
    CPedTypeRelations::AddTypeRelation(4, 32, Bit(1));   // no such type
    EXPECT_EQ(CPedTypeRelations::TypeWord(4, 32), 0u);

    uint32_t words[5] = {1, 2, 3, 4, 5};
    // Removes mask 1 from word 2, so 3 (binary 11) becomes 2 (binary 10).
    CPedTypeRelations::RemoveRelation(words, 2, 1);
    CPedTypeRelations::ClearWord(words, 4);
    CPedTypeRelations::SetWord(words, 0, 0xF0);
    EXPECT_EQ(words[0], 0xF0u);
    EXPECT_EQ(words[2], 2u);
    EXPECT_EQ(words[4], 0u);
}

TEST_F(PedTypeRelationsTest, FriendsAndFoesBetweenPeds)
{
    CPedEntity* a = world.AddPed(7);
    CPedEntity* b = world.AddPed(7);
    CPedEntity* c = world.AddPed(9);
    // New peds carry the words of their type. Clearing them makes each check below depend only on
    // the bits it sets.
    for (CPedEntity* p : {a, b, c})
        std::memset(p->relationWords, 0, sizeof p->relationWords);

    EXPECT_TRUE(a->mind->RespectsOrLikes(b)) << "same type, empty words";
    EXPECT_TRUE(PedsAreFriendly(a, b));
    EXPECT_FALSE(PedsAreFriendly(a, c));

    // The bit stands for the type of the other ped: 7 is the type of a. Friendship holds if either
    // side respects or likes the other, while the PedMind queries look at one side only.
    c->relationWords[1] = Bit(7);
    EXPECT_TRUE(PedsAreFriendly(a, c)) << "only c likes a";
    EXPECT_TRUE(PedsAreFriendly(c, a));
    EXPECT_FALSE(a->mind->RespectsOrLikes(c));
    // Word 1 is liking, and Respects looks at word 0 alone.
    EXPECT_FALSE(c->mind->Respects(a));
    c->relationWords[0] = Bit(7);
    EXPECT_TRUE(c->mind->Respects(a));

    EXPECT_FALSE(a->mind->DislikesOrHates(c));
    a->relationWords[3] = Bit(9);
    EXPECT_TRUE(a->mind->DislikesOrHates(c));
    // Dislike is cleared before hate is set, to show that either word is enough by itself.
    a->relationWords[3] = 0;
    a->relationWords[4] = Bit(9);
    EXPECT_TRUE(a->mind->DislikesOrHates(c));
    EXPECT_FALSE(a->mind->DislikesOrHates(nullptr));
}

TEST_F(PedTypeRelationsTest, NamesAndTypeClasses)
{
    // Names must match exactly, including case, and 32 is the answer for an unknown name.
    const struct {
        const char* name;
        int32_t type;
    } names[] = {{"PLAYER1", 0}, {"PLAYER_NETWORK", 2}, {"GANG10", 16}, {"PROSTITUTE", 22},
                 {"MISSION8", 31}, {"gang1", 32}, {"", 32}, {"GANG11", 32}};
    for (const auto& n : names)
        EXPECT_EQ(CPedTypeRelations::TypeFromName(n.name), n.type) << n.name;
    EXPECT_EQ(CPedTypeRelations::TypeFromName(nullptr), 32);
    EXPECT_EQ(CPedTypeRelations::TypeBit(32), 0u);
    EXPECT_EQ(CPedTypeRelations::TypeBit(31), 0x80000000u);

    // The loop runs past both ends of the valid range 0..31, so values that are no type at all
    // must be refused too.
    for (int32_t type = -1; type <= 33; ++type) {
        const bool expected = (type >= 7 && type <= 17) || type == 20;
        EXPECT_EQ(IsGangOrCriminalType(type), expected) << type;
    }

    // The whole record is saved because the table is static and later tests would otherwise see
    // the changed name.
    const CPedStats kept = CPedStats::ms_stats[5];
    std::strcpy(CPedStats::ms_stats[5].name, "STAT_TEST");
    EXPECT_EQ(PedStatIndexFromName("STAT_TEST"), 5);
    EXPECT_EQ(PedStatIndexFromName("NO_SUCH_STAT"), 16);
    CPedStats::ms_stats[5] = kept;
}

} // namespace
