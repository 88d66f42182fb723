/*
 * Checks how CTextTable loads text files and looks keys up, then the free functions that convert,
 * compare and copy wide strings. A fixture test builds a file in memory with the KTF writer, Write
 * stores it in a temporary folder, LoadLanguage or LoadMissionText reads it, and Lookup shows what
 * was kept. The language index picks the file, so it has to be set before LoadLanguage. Table,
 * index and active mission pack are static state, which the fixture resets around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <zlib.h>

#include "Code/Core/NameKey.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/script/ScriptEngine.h"
#include "OS/OsFile.h"
#include "OS/OsInput.h"
#include "testkit/KtfWriter.h"
#include "testkit/TempFolders.h"

namespace {

std::u16string Text(const uint16_t* text)
{
    std::u16string out;
    for (; *text; ++text)
        out.push_back(static_cast<char16_t>(*text));
    return out;
}

// Text files in a temporary data folder; the table is emptied and the language and pack reset around each test.
class TextTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        // Index 0 reads AMERICAN.KTF, 1 FRENCH.KTF and 2 GERMAN.KTF.
        CFrontEndOptions::languageIndex = 0;
        CScriptEngine::activeMissionPack = 0;
        CTextTable::Unload(false);
    }
    void TearDown() override
    {
        CTextTable::Unload(false);
        CFrontEndOptions::languageIndex = 0;
        CScriptEngine::activeMissionPack = 0;
        OsBundleIndexReset();
        // The Return key injected by the mission pack test must not stay queued for a later test.
        OsInputReset();
    }
    void Write(const char* file, const std::vector<uint8_t>& bytes)
    {
        folders.WriteData(std::string("TEXT/") + file, bytes);
        // Reset after the write, so that the next load finds the new file even when a test
        // replaces it several times.
        OsBundleIndexReset();
    }
    // BOTH is in the main text and in INTRO, to show which one wins. ONLYM has a different text in
    // each mission, to show which mission is loaded.
    static testkit::KtfFile Sample()
    {
        testkit::KtfFile f;
        f.main = {{"HELLO", u"Hello"}, {"BOTH", u"main"}, {"FEM_OK", u"OK"}, {"A", u"a"}};
        f.missions = {{"INTRO", {{"BOTH", u"mission"}, {"ONLYM", u"only in the mission"}}},
                      {"intro2", {{"ONLYM", u"second"}}}};
        return f;
    }
    testkit::TempFolders folders;
};

TEST_F(TextTableTest, KeysHashAsTheComplementOfTheUsualCrcOfTheUpperCasedKey)
{
    for (const char* key : {"FEM_OK", "a", "Mixed_1", "SEVEN77"}) {
        std::string upper = key;
        for (char& c : upper)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        // zlib's crc32 inverts its register as a last step, so the complement gives the value
        // before that step. Taking it from zlib checks NameKeyUpperCase and the test's own file
        // writer independently of each other.
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(upper.data()), static_cast<uInt>(upper.size())));
        EXPECT_EQ(NameKeyUpperCase(key), ~crc) << key;
        EXPECT_EQ(testkit::KtfKeyHash(key), ~crc) << key;
    }
}

TEST_F(TextTableTest, TheMainTextLoadsInEitherBlockOrderAroundOtherBlocks)
{
    for (bool dataFirst : {false, true}) {
        testkit::KtfFile f = Sample();
        f.dataFirst = dataFirst;
        f.extraBlocks = true;
        Write("AMERICAN.KTF", f.Bytes());
        // Static, because a big-message slot keeps this pointer and does not copy the text.
        static const uint16_t kLive[] = {'l', 'i', 'v', 'e', 0};
        CScreenMessages::QueueBrief("LIVE", kLive, 10000, 0, false);
        CScreenMessages::ShowBigMessage(kLive, 10000, 1);
        CTextTable::LoadLanguage(false);
        // Messages point into the text: a language load drops them all.
        EXPECT_EQ(CScreenMessages::briefs[0].text, nullptr);
        EXPECT_EQ(CScreenMessages::bigMessages[1][0].text, nullptr);
        ASSERT_EQ(CTextTable::loaded, 1) << dataFirst;
        EXPECT_EQ(CTextTable::directoryCount, 2);
        for (const char* key : {"HELLO", "hello", "HeLLo"})
            EXPECT_EQ(Text(CTextTable::Lookup(key)), u"Hello") << key;
        EXPECT_EQ(Text(CTextTable::Lookup("a")), u"a");
    }
    // The language index picks the file.
    testkit::KtfFile french;
    french.main = {{"HELLO", u"Bonjour"}};
    Write("FRENCH.KTF", french.Bytes());
    CFrontEndOptions::languageIndex = 1;
    CTextTable::LoadLanguage(false);
    EXPECT_EQ(Text(CTextTable::Lookup("HELLO")), u"Bonjour");
}

TEST_F(TextTableTest, MissesGiveTheSameEmptyBufferClearedEachTime)
{
    Write("AMERICAN.KTF", Sample().Bytes());
    CTextTable::LoadLanguage(false);
    for (const char* key : {"", " HELLO", "NOSUCH"})
        EXPECT_EQ(CTextTable::Lookup(key)[0], 0) << key;
    // Writing at 0 and 24 shows that the next miss returns the same buffer, cleared again in both
    // places. The pointer from a miss is therefore shared, and anything stored in it is lost at
    // the next miss.
    uint16_t* first = const_cast<uint16_t*>(CTextTable::Lookup("NOSUCH"));
    first[0] = 'x';
    first[24] = 'y';
    const uint16_t* second = CTextTable::Lookup("OTHER");
    EXPECT_EQ(second, first);
    EXPECT_EQ(second[0], 0);
    EXPECT_EQ(second[24], 0);
}

TEST_F(TextTableTest, MissionTextsLoadByExactNameAndSurviveALanguageChange)
{
    Write("AMERICAN.KTF", Sample().Bytes());
    testkit::KtfFile german = Sample();
    german.missions[0].second = {{"ONLYM", u"nur in der Mission"}};
    Write("GERMAN.KTF", german.Bytes());
    CTextTable::LoadLanguage(false);
    // The mission's rows are in the file already, but Lookup does not find them before
    // LoadMissionText has run.
    EXPECT_EQ(CTextTable::Lookup("ONLYM")[0], 0);

    // A wrong case, a prefix, and two eight-character names that begin with INTRO: none may match.
    for (const char* missing : {"intro", "INTR", "INTRO123", "INTROXYZ"}) {
        CTextTable::LoadMissionText(missing);
        EXPECT_EQ(CTextTable::missionTextLoaded, 0) << missing;
        EXPECT_EQ(CTextTable::missionName[0], 0);
    }
    static const uint16_t kLive[] = {'l', 'i', 'v', 'e', 0};
    CScreenMessages::QueueBrief("LIVE", kLive, 10000, 0, false);
    CScreenMessages::ShowBigMessage(kLive, 10000, 1);
    CTextTable::LoadMissionText("INTRO");
    ASSERT_EQ(CTextTable::missionTextLoaded, 1);
    // A mission text load keeps big-message slots 1 and 4.
    EXPECT_EQ(CScreenMessages::briefs[0].text, nullptr);
    // The slot still has the very pointer it was given, so a message kept there must not point
    // into the mission text being replaced.
    EXPECT_EQ(CScreenMessages::bigMessages[1][0].text, kLive);
    CScreenMessages::Init();
    EXPECT_EQ(Text(CTextTable::Lookup("ONLYM")), u"only in the mission");
    EXPECT_EQ(Text(CTextTable::Lookup("BOTH")), u"main");   // the main text wins
    char name[8];
    CTextTable::GetMissionTableName(name);
    EXPECT_STREQ(name, "INTRO");
    CTextTable::LoadMissionText("intro2");
    EXPECT_EQ(Text(CTextTable::Lookup("ONLYM")), u"second");

    // The menu's language change: name kept, language reloaded, mission text reloaded from the new file.
    CTextTable::LoadMissionText("INTRO");
    CTextTable::GetMissionTableName(name);
    CFrontEndOptions::languageIndex = 2;
    CTextTable::LoadLanguage(false);
    CTextTable::LoadMissionText(name);
    EXPECT_EQ(Text(CTextTable::Lookup("ONLYM")), u"nur in der Mission");

    // Without a directory in the main file the mission rows are not searched.
    testkit::KtfFile plain = Sample();
    plain.directory = false;
    Write("GERMAN.KTF", plain.Bytes());
    // With true the mission text stays loaded across the language load, so the miss below comes
    // from the absent directory and not from an unloaded mission.
    CTextTable::LoadLanguage(true);
    EXPECT_EQ(CTextTable::missionTextLoaded, 1);
    EXPECT_EQ(CTextTable::Lookup("ONLYM")[0], 0);
}

TEST_F(TextTableTest, MalformedFilesFailCleanly)
{
    using testkit::KtfBlock;
    const testkit::KtfKeysAndData good = testkit::KtfTextBlocks({{"HELLO", u"Hello"}, {"BYE", u"Bye"}});
    auto file = [](std::vector<std::vector<uint8_t>> blocks) {
        std::vector<uint8_t> out = testkit::KtfHeader();
        for (const auto& b : blocks)
            out.insert(out.end(), b.begin(), b.end());
        return out;
    };
    std::vector<uint8_t> oddOffset = good.keys, pastData = good.keys;
    // Byte 0 is the low byte of the first row's text offset. Characters are two bytes each, so
    // offset 1 would start halfway through one.
    oddOffset[0] = 1;
    // An offset equal to the data size is the first one outside the block. Writing just the low
    // byte is enough, because two texts this short take far fewer than 256 bytes.
    pastData[0] = static_cast<uint8_t>(good.data.size());
    std::vector<uint8_t> unterminated = good.data;
    // The last byte is the high half of the closing zero. With 'z', 0x7A, that unit reads 0x7A00
    // and the text has no end inside its block.
    unterminated.back() = 'z';
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The third argument of KtfBlock replaces the stored size, so 4000 claims more bytes than the
    // file has. 0xFFFFFFF8 + 8 is 0 in 32 bits, so a block end computed in that width would seem
    // to be in range. Directory entries take 12 bytes and rows 8.
    const Case cases[] = {
        {"a block past the end", file({KtfBlock("TKEY", good.keys), KtfBlock("TDAT", good.data, 4000)})},
        {"no data block", file({KtfBlock("TKEY", good.keys)})},
        {"a header only", testkit::KtfHeader()},
        {"a short header", {0x04}},
        {"a directory of 201 entries", file({KtfBlock("TABL", std::vector<uint8_t>(201 * 12, 0)),
                                             KtfBlock("TKEY", good.keys), KtfBlock("TDAT", good.data)})},
        {"32768 rows", file({KtfBlock("TKEY", std::vector<uint8_t>(32768 * 8, 0)), KtfBlock("TDAT", good.data)})},
        {"an odd row offset", file({KtfBlock("TKEY", oddOffset), KtfBlock("TDAT", good.data)})},
        {"a row offset past the data", file({KtfBlock("TKEY", pastData), KtfBlock("TDAT", good.data)})},
        {"an unterminated last text", file({KtfBlock("TKEY", good.keys), KtfBlock("TDAT", unterminated)})},
        {"a block size near 4 GiB", file({KtfBlock("TKEY", good.keys, 0xFFFFFFF8)})},
    };
    for (const Case& c : cases) {
        Write("AMERICAN.KTF", c.bytes);
        CTextTable::LoadLanguage(false);
        // Flag, row count and lookup are all checked, so a load that fails halfway cannot leave
        // rows behind unnoticed.
        EXPECT_EQ(CTextTable::loaded, 0) << c.what;
        EXPECT_EQ(CTextTable::mainRowCount, 0u) << c.what;
        EXPECT_EQ(CTextTable::Lookup("HELLO")[0], 0) << c.what;
    }
    // The same blocks well formed load.
    Write("AMERICAN.KTF", file({KtfBlock("TKEY", good.keys), KtfBlock("TDAT", good.data)}));
    CTextTable::LoadLanguage(false);
    EXPECT_EQ(Text(CTextTable::Lookup("BYE")), u"Bye");

    // A directory entry pointing past the end loads no mission text.
    testkit::KtfFile f;
    f.main = {{"HELLO", u"Hello"}};
    f.missions = {{"LOST", {{"X", u"x"}}}};
    std::vector<uint8_t> bytes = f.Bytes();
    // The cut hits the mission's blocks at the end of the file, while the main text before them
    // still loads.
    bytes.resize(bytes.size() - 10);
    Write("AMERICAN.KTF", bytes);
    CTextTable::LoadLanguage(false);
    ASSERT_EQ(CTextTable::loaded, 1);
    CTextTable::LoadMissionText("LOST");
    EXPECT_EQ(CTextTable::missionTextLoaded, 0);
}

TEST_F(TextTableTest, AMissionPackTextComesFromTheUserFolderAndABrokenOneIsDropped)
{
    Write("AMERICAN.KTF", Sample().Bytes());
    folders.WriteUser("MPACK/MPACK3/SCR.SCM", std::string("script"));
    struct Case {
        const char* what;
        bool text, broken;
        bool loaded;
    };
    const Case cases[] = {
        {"missing", false, false, false},
        {"good", true, false, true},
        {"present but broken", true, true, false},
    };
    for (const Case& c : cases) {
        testkit::RemoveTree(folders.UserFolder() + "/MPACK/MPACK3/TEXT.KTF");
        if (c.text) {
            testkit::KtfFile pack;
            pack.main = {{"PACKKEY", u"from the pack"}};
            // The pack's rows take the place of the mission text. Lookup reaches them because the
            // language file has a directory, even though the pack file has none.
            pack.directory = false;
            std::vector<uint8_t> bytes = pack.Bytes();
            if (c.broken)
                bytes.resize(bytes.size() - 3);
            folders.WriteUser("MPACK/MPACK3/TEXT.KTF", bytes);
        }
        CScriptEngine::activeMissionPack = 3;
        // The key goes in before the load, because the message is shown and confirmed inside that
        // call.
        if (!c.loaded)
            OsKeyboardInjectKey('\r');   // Return confirms the "NO_PAK" message
        CTextTable::LoadLanguage(false);   // returns: a broken pack is dropped, not asked for forever
        EXPECT_EQ(CTextTable::missionTextLoaded, c.loaded ? 1 : 0) << c.what;
        // A dropped pack sets the active pack back to 0, so a later language load does not try it
        // again.
        EXPECT_EQ(CScriptEngine::activeMissionPack, c.loaded ? 3 : 0) << c.what;
        if (c.loaded) {
            EXPECT_STREQ(CTextTable::missionName, "MPNAME");
            EXPECT_EQ(Text(CTextTable::Lookup("PACKKEY")), u"from the pack");
            // While a pack is active the language file's mission texts are not loaded.
            CTextTable::LoadMissionText("INTRO");
            EXPECT_STREQ(CTextTable::missionName, "MPNAME");
        }
        CScriptEngine::activeMissionPack = 0;
        CTextTable::Unload(false);
    }
}

TEST(WideText, ConversionsAndBoundedCopies)
{
    const uint16_t codes[] = {0x41, 0x80, 0x8B, 0xCD, 0xD5, 0};
    EXPECT_EQ(std::string(WideToAscii(codes)), "\x41\xC0\xCD\xD1\x23");
    // The second argument is the start position: from 3, only 0xCD and 0xD5 remain. A start past
    // the end gives an empty text.
    EXPECT_EQ(std::string(WideToAscii(codes, 3)), "\xD1\x23");
    EXPECT_EQ(std::string(WideToAscii(codes, 200)), "");
    EXPECT_EQ(std::string(WideToAscii(nullptr)), "");
    // Each range of the table at its ends; 0xA9 to 0xCC wrap, and the 0x00 of 0xB0 ends the text.
    struct Range {
        uint16_t code;
        uint8_t byte;
    };
    // Both ends of a range move by the same amount: 0x84 and 0x8D each gain 0x42. 0xB0 gains 0x50,
    // which makes 0x100, and its low byte is 0.
    for (const Range r : {Range{0x7F, 0x7F}, {0x83, 0xC3}, {0x84, 0xC6}, {0x8D, 0xCF}, {0x8E, 0xD2}, {0x91, 0xD5},
                          {0x92, 0xD9}, {0x95, 0xDC}, {0x96, 0xDF}, {0x9A, 0xE3}, {0x9B, 0xE6}, {0xA4, 0xEF},
                          {0xA5, 0xF2}, {0xA8, 0xF5}, {0xA9, 0xF9}, {0xAF, 0xFF}, {0xCC, 0x1C}, {0xCE, 0xF1},
                          {0xCF, 0xBF}, {0x400, 0x23}}) {
        const uint16_t one[2] = {r.code, 0};
        EXPECT_EQ(static_cast<uint8_t>(WideToAscii(one)[0]), r.byte) << r.code;
    }
    const uint16_t wrap[] = {0x41, 0xB0, 0x42, 0};
    EXPECT_EQ(std::string(WideToAscii(wrap)), "A");
    std::vector<uint16_t> longText(300, 'x');
    longText.push_back(0);
    EXPECT_EQ(std::string(WideToAscii(longText.data())).size(), 255u);

    uint16_t buffer[6] = {9, 9, 9, 9, 9, 9};
    // The count includes the terminator: 1 leaves room for nothing else, and 4 takes three
    // characters. The 9s show which units stay untouched.
    WideStrCopyBounded(buffer, codes, 1);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 9);
    WideStrCopyBounded(buffer, nullptr, 4);
    EXPECT_EQ(std::vector<uint16_t>(buffer, buffer + 5), (std::vector<uint16_t>{0, 0, 0, 0, 9}));
    WideStrCopyBounded(buffer, codes, 4);
    EXPECT_EQ(std::vector<uint16_t>(buffer, buffer + 4), (std::vector<uint16_t>{0x41, 0x80, 0x8B, 0}));

    uint16_t a[8], b[8];
    AsciiToWide("ABC", a);
    AsciiToWide("ABD", b);
    struct Equal {
        const uint16_t* x;
        const uint16_t* y;
        int32_t n;
        bool equal;
    };
    const uint16_t empty[1] = {0};
    uint16_t ab[4];
    AsciiToWide("AB", ab);
    // At most n units are compared, and the comparison ends where both texts end, so the one-unit
    // empty array is not read past its end at n = 4. ABC and AB agree for 2 units but not for 3,
    // where C meets the terminator. With n = 0 the result is true.
    for (const Equal e : {Equal{a, b, 2, true}, {a, b, 3, false}, {a, ab, 2, true}, {a, ab, 3, false},
                          {ab, a, 5, false}, {a, b, 0, true}, {empty, empty, 4, true}})
        EXPECT_EQ(WideStrEqualN(e.x, e.y, e.n), e.equal) << e.n;

    WideStrAppend(a, b);
    EXPECT_EQ(WideStrLength(a), 6);
    EXPECT_EQ(WideStrLength16(a), 6);
    uint16_t c[8];
    // The result points at the new terminator, so another copy could go on from there; WideStrCopy
    // returns the start instead.
    EXPECT_EQ(WideStrCopyEnd(c, ab), c + 2);
    EXPECT_EQ(WideStrCopy(c, b), c);
    // An array and not a pointer to a literal, because the text is changed in place.
    char upper[] = "mIx_9z";
    AsciiToUpper(upper);
    EXPECT_STREQ(upper, "MIX_9Z");
}

} // namespace
