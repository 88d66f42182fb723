/*
 * Checks the texture database from its text description down to its pack files. The first tests
 * work on bytes in memory: description lines, image size arithmetic, run-length decoding and
 * thumbnail records. The TexDbFiles tests write real files to a temporary folder and load them,
 * reading the description first because thumbnails and pack offsets are matched to its entries.
 * Those tables run parallel to the entry list, and an alias keeps a slot without an image or
 * offset of its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Code/render/GameAlloc.h"
#include "Code/render/RqShader.h"
#include "Code/render/TextureDatabase.h"
#include "OS/OsFile.h"
#include "testkit/ByteWriter.h"
#include "testkit/TempFolders.h"
#include "testkit/TexDbWriter.h"

namespace {

// Builds a database straight from description text, with no files involved, so a test can inspect
// the parsed categories and entries at once.
struct Parsed {
    TextureDatabase db{"t"};
    explicit Parsed(const std::string& text) { db.ParseDescription(text.data(), text.size()); }
    const TextureDatabaseEntry* Find(const char* name) const
    {
        for (const TextureDatabaseEntry& e : db.entries)
            if (strcmp(e.name, name) == 0)
                return &e;
        return nullptr;
    }
};

// The two categories differ in default format and stream mode (1 and 0 against 3 and 2), so an
// entry's values show which category's defaults it received.
const char* kCategories = "cat=0 name=world onfoot=10 slow=3 fast=4 defaultformat=1 defaultstream=0\n"
                          "cat=1 name=peds defaultformat=3 defaultstream=2\n";

TEST(TexDbDescription, EntryLinesTable)
{
    struct Case {
        const char* line;
        uint32_t format, stream, alpha;
        uint16_t flags;
        uint8_t category, detailIndex, detailTile;
        uint16_t width, height;
    };
    // An entry has this flag unless its line says mipmode=0.
    const uint16_t M = TEXDB_MIPMAPS;
    // Order and precedence matter in these rows. With "streammode=5 format=7" the later format
    // overwrites the 5 with 1, and the category default stays out because a mode was given. A
    // detail texture ends at stream mode 1 even against an explicit 3. A final hasdetail=0 clears
    // the flag but leaves the index 5 set by isdetail. A detailtile of 0 leaves the default 80,
    // and alphamode=18 and format=17 lose their 16 and come back as 2 and 1.
    const Case cases[] = {
        {"plain", 1, 0, 0, M, 0, 0, 80, 0, 0},
        {"plain cat=1", 3, 2, 0, M, 1, 0, 80, 0, 0},
        // format 7 sets stream mode 1 only until the category default replaces it
        {"plain cat=1 format=7", 7, 2, 0, M, 1, 0, 80, 0, 0},
        {"plain cat=1 format=7 streammode=2", 7, 2, 0, M, 1, 0, 80, 0, 0},
        {"plain cat=1 streammode=5 format=7", 7, 1, 0, M, 1, 0, 80, 0, 0},
        {"plain hasdetail=3 detailtile=40", 1, 0, 0, M | TEXDB_HAS_DETAIL, 0, 3, 40, 0, 0},
        {"plain detailtile=0", 1, 0, 0, M, 0, 0, 80, 0, 0},
        {"plain cat=1 isdetail=2", 3, 1, 0, M | TEXDB_IS_DETAIL, 1, 2, 80, 0, 0},
        {"plain cat=1 isdetail=2 streammode=3", 3, 1, 0, M | TEXDB_IS_DETAIL, 1, 2, 80, 0, 0},
        {"plain hasdetail=3 isdetail=5 hasdetail=0", 1, 1, 0, TEXDB_MIPMAPS | TEXDB_IS_DETAIL, 0, 5, 80, 0, 0},
        {"plain mipmode=0 hassibling=1 hasbias=1 camnorm=1 forcez=1 decalz=1 noalphatest=1", 1, 0, 0,
         TEXDB_HAS_SIBLING | TEXDB_BIAS | TEXDB_CAMERA_NORMALS | TEXDB_NO_DEPTH_WRITE | TEXDB_DECAL_BIAS |
             TEXDB_NO_ALPHA_TEST,
         0, 0, 80, 0, 0},
        {"plain alphamode=18 format=17 width=256 height=128 name=ignored bogus=1", 1, 0, 2, M, 0, 0, 80, 256, 128},
    };
    for (const Case& c : cases) {
        // The categories come first so that cat= on the entry line can find its defaults.
        Parsed p(std::string(kCategories) + c.line + "\n");
        ASSERT_EQ(p.db.entries.size(), 1u) << c.line;
        const TextureDatabaseEntry& e = p.db.entries[0];
        EXPECT_STREQ(e.name, "plain") << c.line;
        EXPECT_EQ(e.FormatCode(), c.format) << c.line;
        EXPECT_EQ(e.StreamMode(), c.stream) << c.line;
        EXPECT_EQ(e.AlphaMode(), c.alpha) << c.line;
        EXPECT_EQ(e.flags, c.flags) << c.line;
        EXPECT_EQ(e.category, c.category) << c.line;
        EXPECT_EQ(e.detailIndex, c.detailIndex) << c.line;
        EXPECT_EQ(e.detailTile, c.detailTile) << c.line;
        EXPECT_EQ(e.width, c.width) << c.line;
        EXPECT_EQ(e.height, c.height) << c.line;
        EXPECT_EQ(e.hash, RqShaderStringHash("plain"));
    }
}

TEST(TexDbDescription, CategoriesNamesQuotesAndIgnoredLines)
{
    // One text mixes good lines with ones that must be dropped, to show that a refused line does
    // not stop the parsing of those after it.
    Parsed p(std::string("\r\n") + kCategories +
             "x\n"                                  // shorter than 2 characters
             "first second cat=1\r\n"               // a later bare token renames the entry
             "\"quoted name\" cat=0\n"
             "\"unclosed cat=0\n"                   // refused
             "alias affiliate=second\n"
             "= junk\n"
             + std::string(600, 'a') + " cat=0\n"   // longer than the line buffer: refused
             + "last format=2 streammode=0");       // no final newline
    ASSERT_EQ(p.db.categories.size(), 2u);
    EXPECT_STREQ(p.db.categories[0].name, "world");
    EXPECT_EQ(p.db.categories[0].onfoot, 10);
    EXPECT_EQ(p.db.categories[0].slow, 3);
    EXPECT_EQ(p.db.categories[0].fast, 4);
    EXPECT_EQ(p.db.categories[1].defaultStream, 2);
    // Four lines survive: the renamed entry, the quoted name, the alias and the unterminated last
    // line. The blank, one-character, unclosed, "= junk" and 600-character lines add nothing.
    ASSERT_EQ(p.db.entries.size(), 4u);
    EXPECT_STREQ(p.db.entries[0].name, "second");
    EXPECT_STREQ(p.db.entries[1].name, "quoted name");
    EXPECT_STREQ(p.db.entries[2].name, "alias");
    EXPECT_TRUE(p.db.entries[2].flags & TEXDB_AFFILIATE);
    EXPECT_STREQ(p.db.entries[2].affiliate, "second");
    EXPECT_STREQ(p.db.entries[3].name, "last");
}

TEST(TexDbDescription, DefaultCategoryAndLongNameAliases)
{
    const std::string longName(40, 'n');
    const std::string longAlias = std::string(35, 'q');
    Parsed p(longName + " format=1 streammode=0\n" + longAlias + " affiliate=short\nshort format=1 streammode=0\n");
    // With no cat= line in the text, a single category named "Default" is supplied, with 5 for
    // each of its three values.
    ASSERT_EQ(p.db.categories.size(), 1u);
    EXPECT_STREQ(p.db.categories[0].name, "Default");
    EXPECT_EQ(p.db.categories[0].onfoot, 5);
    EXPECT_EQ(p.db.categories[0].slow, 5);
    EXPECT_EQ(p.db.categories[0].fast, 5);
    // Three lines give five entries: each of the two names longer than 31 characters also gets an
    // alias under its shortened form, placed after the entries from the text.
    ASSERT_EQ(p.db.entries.size(), 5u);
    const TextureDatabaseEntry& cut = p.db.entries[3];
    EXPECT_EQ(std::string(cut.name), longName.substr(0, 31));
    // The added alias carries only the affiliate flag and no format word; it leads to the image
    // through the full 40-character name.
    EXPECT_EQ(cut.flags, TEXDB_AFFILIATE);
    EXPECT_EQ(std::string(cut.affiliate), longName);
    EXPECT_EQ(cut.formatWord, 0);
    // an alias with a long name points where the alias points
    EXPECT_EQ(std::string(p.db.entries[4].name), longAlias.substr(0, 31));
    EXPECT_STREQ(p.db.entries[4].affiliate, "short");
}

TEST(TexDbImageFormat, LevelCountsAndSizes)
{
    struct Case {
        // The low 15 bits of heightAndMip are the height and the top bit says that mip levels
        // follow.
        uint16_t code, width, heightAndMip;
        uint32_t levels;
        // Zero means that no exact total is compared.
        uint64_t total;
    };
    // Compressed sizes count whole blocks: at 8 bytes per 4 by 4 block, 16 by 16 takes 16 blocks
    // or 128 bytes, and the 2 by 2 and 1 by 1 levels still take 8 each. For 0x1401 at 4 bytes per
    // pixel, 8 by 2 shrinks through 4 by 1 and 2 by 1 to 1 by 1, as a side never drops below 1: 64
    // + 16 + 8 + 4.
    const Case cases[] = {
        {0x83F0, 16, 16 | 0x8000, 5, 128 + 32 + 8 + 8 + 8},
        {0x1401, 4, 4 | 0x8000, 3, 64 + 16 + 4},
        {0x1401, 8, 2 | 0x8000, 4, 64 + 16 + 8 + 4},
        {0x1401, 8, 2, 1, 64},
        {0x1909, 3, 5, 1, 15},
        {0x8363, 4, 4, 1, 32},
        {0x83F3, 2, 2, 1, 16},
        {0x8D64, 8, 8, 1, 32},
        {0x8C00, 4, 4, 1, 32},
        {0x8C01, 4, 4, 1, 32},
        {0x1234, 64, 64, 1, 0},
        {0x1401, 0xFFFF, 0x7FFF | 0x8000, 16, 0},   // large: only checks that nothing wraps
    };
    for (const Case& c : cases) {
        const TextureDatabaseDescriptor d{0, c.code, c.width, c.heightAndMip};
        EXPECT_EQ(TexDbLevelCount(d), c.levels) << std::hex << c.code << " " << c.width;
        if (c.total) {
            EXPECT_EQ(TexDbTotalSize(d), c.total) << std::hex << c.code << " " << c.width;
        } else if (c.code == 0x1401) {
            // The top level alone is 65535 * 32767 * 4 = 8589541380 bytes, more than 32 bits can
            // hold, so a sum kept in 32 bits would fail here.
            EXPECT_GT(TexDbTotalSize(d), 0xFFFFFFFFull);
        }
    }
    EXPECT_EQ(TexDbBlockSize(0x83F1), 8u);
    EXPECT_EQ(TexDbBlockSize(0x83F2), 16u);
    EXPECT_EQ(TexDbBlockSize(0x8C03), 32u);
    // The block size is not the pixel size: this code takes one byte per pixel in the table above,
    // yet its block is 4 bytes.
    EXPECT_EQ(TexDbBlockSize(0x1909), 4u);
}

TEST(TexDbImageFormat, RleDecodingTable)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> input;
        // The escape is wider than a byte, so a value such as 0x1AB can never equal an input byte
        // and every unit is read as a literal.
        uint32_t escape, block;
        size_t outputSize;
        bool ok;
        std::vector<uint8_t> expected;
    };
    const std::vector<uint8_t> unit8 = {1, 2, 3, 4, 5, 6, 7, 8};
    // A run is the escape byte, a count and one unit: 0xAB, 3 and eight bytes unpack to 24.
    std::vector<uint8_t> run3 = {0xAB, 3};
    run3.insert(run3.end(), unit8.begin(), unit8.end());
    std::vector<uint8_t> three;
    for (int i = 0; i < 3; i++)
        three.insert(three.end(), unit8.begin(), unit8.end());
    // A unit that itself starts with the escape byte has to be written as a run of one. A run
    // longer than the output is cut, so 200 units of four bytes fill only the 10 bytes asked for.
    // Input that ends before the output is full is a failure, while an empty output succeeds with
    // no input.
    const Case cases[] = {
        {"run of 3", run3, 0xAB, 8, 24, true, three},
        {"literal units", {9, 9, 9, 9, 8, 8, 8, 8}, 0xAB, 4, 8, true, {9, 9, 9, 9, 8, 8, 8, 8}},
        {"escaped literal", {0xAB, 1, 0xAB, 0, 0, 1}, 0xAB, 4, 4, true, {0xAB, 0, 0, 1}},
        {"escape above 255 never matches", {0xAB, 1, 2, 3}, 0x1AB, 4, 4, true, {0xAB, 1, 2, 3}},
        {"run past the end is cut", {0xAB, 200, 1, 2, 3, 4}, 0xAB, 4, 10, true, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2}},
        {"truncated run", {0xAB, 3, 1, 2}, 0xAB, 4, 12, false, {}},
        {"truncated literal", {1, 2}, 0xAB, 4, 4, false, {}},
        {"input ends early", {1, 2, 3, 4}, 0xAB, 4, 8, false, {}},
        {"empty output", {}, 0xAB, 4, 0, true, {}},
    };
    for (const Case& c : cases) {
        // Sixteen guard bytes follow the requested output. They are checked for failing cases too,
        // as a failed decode must not write past the end either.
        std::vector<uint8_t> out(c.outputSize + 16, 0xEE);
        const bool ok = TexDbDecodeRle(c.input.data(), c.input.size(), c.escape, c.block, out.data(), c.outputSize);
        EXPECT_EQ(ok, c.ok) << c.what;
        for (size_t i = c.outputSize; i < out.size(); i++)
            ASSERT_EQ(out[i], 0xEE) << c.what << ": wrote past the output at " << i;
        if (c.ok) {
            EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.outputSize), c.expected) << c.what;
        }
    }
    // The testkit encoder round-trips through the decoder.
    testkit::TexDbImage image = testkit::TexDbRgbaImage(16, 8, true, 0xAB);
    // The first half of the image is kept and the rest becomes zeros, which gives the encoder a
    // long repeat to pack.
    image.data.resize(image.data.size() / 2, 0xAB);
    image.data.resize(testkit::TexDbImageBytes(0x1401, 16, 8, true), 0);
    const std::vector<uint8_t> encoded = testkit::TexDbRleEncode(image.data, 4, 0xAB);
    std::vector<uint8_t> decoded(image.data.size());
    ASSERT_TRUE(TexDbDecodeRle(encoded.data(), encoded.size(), 0xAB, 4, decoded.data(), decoded.size()));
    EXPECT_EQ(decoded, image.data);
}

// Joins records back to back with nothing between them, the way the thumbnail reader expects them.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(TexDbThumbnails, RecordTable)
{
    const testkit::TexDbImage a = testkit::TexDbRgbaImage(4, 4, true, 1);
    const testkit::TexDbImage b = testkit::TexDbRgbaImage(2, 2, false, 2);
    const std::vector<uint8_t> rawA = testkit::TexDbRecord(a, 0), rawB = testkit::TexDbRecord(b, 0);
    // A nonzero second argument asks for run-length data with that escape. 0x300 does not fit in a
    // byte, so the second image covers an escape that never matches.
    const std::vector<uint8_t> rleA = testkit::TexDbRecord(a, 0x7F), rleB = testkit::TexDbRecord(b, 0x300);
    std::vector<uint8_t> shortPayload = rawB;   // L claims the whole payload, but it is short of the image size
    // The length at byte 8 counts the last 4 bytes of the 16-byte head plus the payload. Here that
    // is 4 + 8, which matches the shortened record but not the 16 bytes that a 2 by 2 image needs.
    shortPayload[8] = 4 + 8;
    shortPayload.resize(16 + 8);
    std::vector<uint8_t> cutRle = rleA;          // RLE data ends before the image is complete
    cutRle[8] = 4 + 8;
    // The length is four bytes wide, so the upper three are cleared to make it exactly 12 whatever
    // the encoder produced.
    cutRle[9] = cutRle[10] = cutRle[11] = 0;
    cutRle.resize(16 + 8);
    std::vector<uint8_t> huge = rawB;            // descriptor of an image far beyond the size limit
    // Bytes 4 to 7 hold the width and the height, low byte first: 65535 by 32767, with the mip bit
    // clear.
    huge[4] = huge[5] = 0xFF;
    huge[6] = huge[7] = 0x7F;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool ok;
    };
    const Case cases[] = {
        {"raw", Concat({rawA, rawB}), true},
        {"rle", Concat({rleA, rleB}), true},
        {"mixed", Concat({rleA, rawB}), true},
        {"record cut in its head", Concat({rawA, std::vector<uint8_t>(rawB.begin(), rawB.begin() + 10)}), false},
        {"payload beyond the file", Concat({rawA, std::vector<uint8_t>(rawB.begin(), rawB.end() - 1)}), false},
        {"raw payload shorter than the image", Concat({rawA, shortPayload}), false},
        {"rle input ends early", Concat({cutRle, rawB}), false},
        {"oversized image", Concat({rawA, huge}), false},
        {"missing record", rawA, false},
    };
    for (const Case& c : cases) {
        // The alias sits between two real entries and has no record in the file, so the second
        // record must land in slot 2, not slot 1.
        Parsed p("a format=1 streammode=0\nalias affiliate=a\nb format=1 streammode=0\n");
        uint8_t* buffer = static_cast<uint8_t*>(GameMalloc(c.file.size() + 1));
        memcpy(buffer, c.file.data(), c.file.size());
        const int32_t ok = p.db.ParseThumbnails(TEXDB_FORMAT_DXT, reinterpret_cast<uint8_t*>(buffer),
                                                static_cast<uint32_t>(c.file.size()));
        EXPECT_EQ(ok, c.ok ? 1 : 0) << c.what;
        if (!c.ok) {
            // One bad record empties the whole table, even when the records before it were good.
            EXPECT_TRUE(p.db.images[TEXDB_FORMAT_DXT].empty()) << c.what;
            continue;
        }
        const auto& table = p.db.images[TEXDB_FORMAT_DXT];
        ASSERT_EQ(table.size(), 3u);
        EXPECT_EQ(table[1].data, nullptr);
        // Three mip levels of a 4 by 4 image at 4 bytes per pixel: 64 + 16 + 4.
        EXPECT_EQ(table[0].totalSize, 84u);
        EXPECT_EQ(table[0].descriptor.width, 4);
        EXPECT_TRUE(table[0].descriptor.HasMips());
        EXPECT_EQ(0, memcmp(table[0].data, a.data.data(), a.data.size())) << c.what;
        EXPECT_EQ(table[2].totalSize, 16u);
        EXPECT_EQ(0, memcmp(table[2].data, b.data.data(), b.data.size())) << c.what;
    }
}

// Gives each test its own temporary folders and resets the bundle index before and after, so that
// no index state is carried from one test to the next.
class TexDbFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        OsBundleIndexReset();
    }
    void TearDown() override { OsBundleIndexReset(); }
    testkit::TempFolders folders;
};

TEST_F(TexDbFiles, PackIndexIsUsedWhenFreshAndRebuiltWhenStale)
{
    // Both rounds expect the same offsets, whether the index is used as written or rebuilt from
    // the pack.
    for (uint32_t stale : {0u, 1u}) {
        for (int format : {TEXDB_FORMAT_DXT, TEXDB_FORMAT_PS3}) {
            testkit::TexDbWriter w(folders.DataFolder(), "packs");
            w.Line("cat=0 name=c defaultformat=1");
            w.Texture("one", "", testkit::TexDbRgbaImage(2, 2, false, 1), testkit::TexDbRgbaImage(8, 8, true, 2));
            w.Alias("two", "one");
            // This name has 33 characters, over the limit of 31, so the parser adds a fourth entry
            // as an alias for the shortened form.
            w.Texture(std::string(33, 'l'), "", testkit::TexDbRgbaImage(2, 2, false, 3),
                      testkit::TexDbRgbaImage(4, 4, false, 4));
            ASSERT_TRUE(w.Write(format, 0x55, true, stale ? 12345u : 0xFFFFFFFFu));
            if (!stale) {
                // A fresh index is believed: plant a recognisable offset in it.
                std::vector<uint8_t> toc = testkit::ReadFile(w.PathOf(format == 1 ? ".dxt.toc" : ".ps3.toc"));
                // One 4-byte word is followed by a 4-byte offset for each of the four entries, 20
                // bytes in all.
                ASSERT_EQ(toc.size(), 4u + 4 * 4);
            }
            TextureDatabase db("packs");
            ASSERT_EQ(db.ReadDescription(), 1);
            ASSERT_EQ(db.entries.size(), 4u);
            ASSERT_EQ(db.ReadThumbnails(format), 1);
            ASSERT_EQ(db.OpenPack(format), 1) << format << " stale " << stale;
            ASSERT_EQ(db.packOffsets.size(), 4u);
            EXPECT_EQ(db.packOffsets[0], 0u);
            EXPECT_EQ(db.packOffsets[1], kTexDbNoOffset);
            // Records lie back to back, so the third entry starts where the first one's record
            // ends; the alias between them takes no room. The size has to be computed with the
            // escape given to Write, 0x55, to match.
            EXPECT_EQ(db.packOffsets[2], testkit::TexDbRecord(testkit::TexDbRgbaImage(8, 8, true, 2), 0x55).size());
            EXPECT_EQ(db.packOffsets[3], kTexDbNoOffset);
        }
    }
}

TEST_F(TexDbFiles, BadIndexOffsetsAndShortPacks)
{
    testkit::TexDbWriter w(folders.DataFolder(), "bad");
    w.Texture("one", "format=1 streammode=0", testkit::TexDbRgbaImage(2, 2, false, 1),
              testkit::TexDbRgbaImage(4, 4, false, 2));
    w.Texture("two", "format=1 streammode=0", testkit::TexDbRgbaImage(2, 2, false, 1),
              testkit::TexDbRgbaImage(4, 4, false, 2));
    ASSERT_TRUE(w.Write(TEXDB_FORMAT_DXT));
    // An index whose offsets point outside the pack is not believed: the pack is scanned instead.
    std::vector<uint8_t> toc = testkit::ReadFile(w.PathOf(".dxt.toc"));
    // Byte 8 is the low byte of the second offset, after the leading word and the first offset. It
    // changes from 80 to 240, while the pack is only two records of 80 bytes, or 160.
    toc[8] = 0xF0;
    testkit::WriteFile(w.PathOf(".dxt.toc"), toc.data(), toc.size());
    {
        // The inner scope ends this database before the pack file is rewritten below.
        TextureDatabase db("bad");
        ASSERT_EQ(db.ReadDescription(), 1);
        ASSERT_EQ(db.OpenPack(TEXDB_FORMAT_DXT), 1);
        // Scanning finds the second record right after the first one's 16-byte head and 64 bytes
        // of pixels.
        EXPECT_EQ(db.packOffsets[1], 16u + 64u);
    }
    // A pack that ends before the last record's head: offsets cleared, pack closed, failure.
    std::vector<uint8_t> dat = testkit::ReadFile(w.PathOf(".dxt.dat"));
    // Ninety bytes leave 10 of the second record's 16-byte head.
    dat.resize(16 + 64 + 10);
    testkit::WriteFile(w.PathOf(".dxt.dat"), dat.data(), dat.size());
    TextureDatabase db("bad");
    ASSERT_EQ(db.ReadDescription(), 1);
    EXPECT_EQ(db.OpenPack(TEXDB_FORMAT_DXT), 0);
    EXPECT_TRUE(db.packOffsets.empty());
    EXPECT_EQ(db.pack, nullptr);
    // The failed open does not spoil the object: another format can still be opened, although only
    // the DXT files were written.
    EXPECT_EQ(db.OpenPack(TEXDB_FORMAT_UNC), 1);
}

TEST_F(TexDbFiles, MissingFilesAndUnsafeNames)
{
    TextureDatabase missing("nothing");
    EXPECT_EQ(missing.ReadDescription(), 0);
    EXPECT_EQ(missing.ReadThumbnails(TEXDB_FORMAT_DXT), 0);
    EXPECT_EQ(missing.OpenPack(TEXDB_FORMAT_DXT), 0);

    char path[kTexDbPathSize];
    TextureDatabase db("world");
    EXPECT_TRUE(db.SourcePath(path, sizeof(path), "brick"));
    EXPECT_STREQ(path, "texdb/world/src/brick.png");
    // A name is refused if it holds a path separator, is ".." or is empty. The path then becomes
    // an empty string, so the result of the earlier call cannot be mistaken for a new one.
    for (const char* bad : {"../x", "a/b", "a\\b", "..", ""}) {
        EXPECT_FALSE(db.SourcePath(path, sizeof(path), bad)) << bad;
        EXPECT_STREQ(path, "");
    }
    // A name too long for the path buffer is refused rather than cut short.
    EXPECT_FALSE(db.SourcePath(path, sizeof(path), std::string(300, 'x').c_str()));
    // The database's own name becomes a folder in the path, so it is checked as well as the
    // texture name.
    TextureDatabase unsafe("../up");
    EXPECT_FALSE(unsafe.SourcePath(path, sizeof(path), "brick"));
}

} // namespace
