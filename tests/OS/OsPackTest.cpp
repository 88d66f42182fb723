/*
 * Builds small archives in temporary folders and loads them as packs in three forms: a data file
 * with a separate .idx file, a zip archive, and an apk. The tests check which entries survive
 * loading, in what order, and what bytes a name leads to. Packs made through the fixture's Create
 * belong to the fixture until a test mounts them, when the registry takes them over. The last test
 * mounts two packs and reads files through the registry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OS/OsFile.h"
#include "OS/OsPack.h"
#include "testkit/PackWriter.h"
#include "testkit/TempFolders.h"

namespace {

using testkit::ZipWriter;

class OsPackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        OsBundleIndexReset();
    }
    void TearDown() override
    {
        // Packs still owned by the test are destroyed here, mounted ones by the unmount below. A
        // pack must not be in both places or it would be released twice, which is why the registry
        // test empties m_owned.
        for (OsPack* p : m_owned)
            OsPackDestroy(p);
        OsPackUnmountAll();
        OsBundleIndexReset();
    }

    // Writes the pack and, if given, its index under the same name plus ".idx", then resets the
    // bundle index so that OsPackCreate can find the new files. The fixture keeps ownership of the
    // result, so callers must not destroy it; it is null when loading fails.
    OsPack* Create(const std::string& name, const std::vector<uint8_t>& pack,
                   const std::vector<uint8_t>* index = nullptr)
    {
        m_folders.WriteData(name, pack);
        if (index)
            m_folders.WriteData(name + ".idx", *index);
        OsBundleIndexReset();
        OsPack* p = OsPackCreate(name.c_str());
        if (p)
            m_owned.push_back(p);
        return p;
    }

    // Returns an entry's contents, or a marker that tells a missing name, a failed open and a
    // failed read apart, so that tables can compare plain strings.
    static std::string Entry(const OsPack* pack, const char* name)
    {
        const int32_t index = pack->FindEntry(name);
        if (index < 0)
            return "<none>";
        uint32_t size = 0;
        OsFile* f = OsPackOpenEntry(pack, index, OS_FILE_READ, &size);
        if (!f)
            return "<fail>";
        std::string s(size, '\0');
        const int32_t r = OsFileRead(f, s.data(), static_cast<int32_t>(size));
        OsFileClose(f);
        return r == OS_FILE_OK ? s : "<short>";
    }

    static std::vector<std::string> Names(const OsPack* pack)
    {
        std::vector<std::string> names;
        for (const OsPackEntry& e : pack->entries)
            names.push_back(e.name);
        return names;
    }

    testkit::TempFolders m_folders;
    std::vector<OsPack*> m_owned;
};

TEST_F(OsPackTest, IndexFilePacksAreFoundIgnoringCaseAndSeparators)
{
    const testkit::IndexedPack p =
        testkit::BuildIndexedPack({{"audio/sfx.osw", "sfx!"}, {"data/vrx.dat", "vrx"}, {"Data/Zone.ipl", "zone"}});
    OsPack* pack = Create("main.pak", p.pack, &p.index);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->EntryCount(), 3u);

    // Case, slash direction, a leading "./" and trailing spaces do not matter, but the folder and
    // the extension do: "vrx.dat" and "data/vrx" find nothing.
    const struct {
        const char* name;
        const char* contents;
    } cases[] = {
        {"DATA\\VRX.DAT", "vrx"},    {"data/vrx.dat", "vrx"},  {".\\data\\vrx.dat", "vrx"},
        {"./DATA/ZONE.IPL", "zone"}, {"audio/sfx.osw  ", "sfx!"}, {"data/vrx", "<none>"},
        {"vrx.dat", "<none>"},       {"", "<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Entry(pack, c.name), c.contents) << c.name;

    // Reading an entry through a caller's own handle on the pack file.
    OsFile* f = nullptr;
    ASSERT_EQ(OsFileOpen(0, &f, "main.pak", OS_FILE_READ), OS_FILE_OK);
    // Zeroed and larger than the entry, so the four bytes read are followed by a terminator for
    // the string comparison.
    char buf[8] = {};
    EXPECT_EQ(OsPackReadEntry(pack, f, pack->FindEntry("data/zone.ipl"), buf), OS_FILE_OK);
    EXPECT_STREQ(buf, "zone");
    // With three entries the last index is 2, so 3 is the first one out of range.
    EXPECT_EQ(OsPackReadEntry(pack, f, 3, buf), OS_FILE_ERROR);
    OsFileClose(f);
    // -1 is what FindEntry returns for an unknown name, so passing a failed lookup straight on
    // gives null.
    EXPECT_EQ(OsPackOpenEntry(pack, -1, OS_FILE_READ, nullptr), nullptr);
    EXPECT_EQ(OsPackOpenEntry(pack, 3, OS_FILE_READ, nullptr), nullptr);
}

TEST_F(OsPackTest, IndexEntriesOutOfOrderAreSortedAtLoad)
{
    testkit::IndexedPack p = testkit::BuildIndexedPack({{"zeta", "z"}, {"Alpha", "a"}, {"mid", "m"}, {"beta", "b"}});
    OsPack* pack = Create("unsorted.pak", p.pack, &p.index);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(Names(pack), (std::vector<std::string>{"Alpha", "beta", "mid", "zeta"}));
    // Looks the names up in mixed case and not in sorted order, as each must still be found after
    // the entries have moved.
    for (const char* n : {"zeta", "alpha", "MID", "beta"})
        EXPECT_NE(pack->FindEntry(n), -1) << n;
}

TEST_F(OsPackTest, BadIndexFilesGiveAnEmptyPack)
{
    const std::vector<uint8_t> data(100, 'x');
    using testkit::PackIndexEntry;
    struct Case {
        const char* what;
        std::vector<uint8_t> index;
    };
    // Index entries are given as offset, size and name.
    std::vector<uint8_t> hugeCount = testkit::BuildPackIndex({{0, 10, "a"}});
    hugeCount[0] = 0xFF;   // count 255 in a file holding one entry
    std::vector<uint8_t> truncatedName = testkit::BuildPackIndex({{0, 10, "abcdef"}});
    truncatedName.resize(truncatedName.size() - 3);
    // The pack holds 100 bytes. 90 + 11 = 101 is one byte too far, and 0xFFFFFFF0 + 0x20 wraps to
    // 16 in 32 bits, which would pass a check made on the sum alone. One bad range rejects the
    // whole index: in the second case the valid "a" is lost too.
    const Case cases[] = {
        {"empty index", testkit::BuildPackIndex({})},
        {"offset past the pack", testkit::BuildPackIndex({{0, 10, "a"}, {200, 4, "b"}})},
        {"size past the pack", testkit::BuildPackIndex({{90, 11, "a"}})},
        {"wrapping offset + size", testkit::BuildPackIndex({{0xFFFFFFF0u, 0x20, "a"}})},
        {"count past the file", hugeCount},
        {"truncated name", truncatedName},
        {"short file", {1, 0}},
    };
    int n = 0;
    for (const Case& c : cases) {
        OsPack* pack = Create("bad" + std::to_string(n++) + ".pak", data, &c.index);
        ASSERT_NE(pack, nullptr) << c.what;
        EXPECT_EQ(pack->EntryCount(), 0u) << c.what;
        EXPECT_EQ(pack->FindEntry("a"), -1) << c.what;
    }
}

TEST_F(OsPackTest, IndexEntriesWithUnusableNamesAreSkipped)
{
    const std::vector<uint8_t> data(20, 'x');
    // Only the entry with the bad name is dropped here, not the whole index. The explicit length 5
    // keeps the zero byte and the x inside the string; a plain literal would end at "nul".
    const std::vector<uint8_t> index = testkit::BuildPackIndex(
        {{0, 4, "../up"}, {4, 4, "/abs"}, {8, 4, std::string("nul\0x", 5)}, {12, 4, "good"}});
    OsPack* pack = Create("names.pak", data, &index);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(Names(pack), (std::vector<std::string>{"good"}));
}

TEST_F(OsPackTest, ZipArchivesWithStoredEntries)
{
    ZipWriter zip;
    zip.Add("data/", "");   // a directory
    zip.Add("data/vrx.dat", "vrx");
    // With a data descriptor, extra bytes follow the data: 12 without the signature, 16 with it.
    // The entries named after12 and after16 come right behind one of each kind, so they are found
    // only if the right number is skipped.
    zip.Add("Audio/Radio.osw", "radio", ZipWriter::Options{0, ZipWriter::DescriptorWithoutSignature, ""});
    zip.Add("c/after12.txt", "twelve");
    // The extra field lies between the name and the data, so ignoring its length would return
    // "EXTRA" bytes in place of "sig".
    zip.Add("b/sig.txt", "sig", ZipWriter::Options{0, ZipWriter::DescriptorWithSignature, "EXTRA"});
    zip.Add("a/after16.txt", "sixteen");
    zip.Add("packed.txt", "xxxxxxxx", ZipWriter::Options{8, ZipWriter::NoDescriptor, ""});   // deflated
    zip.Add("z/last.txt", "last");
    OsPack* pack = Create("archive.zip", zip.Finish());
    ASSERT_NE(pack, nullptr);

    // The directory and the deflated entry are left out. Order ignores case, and "a/" comes before
    // "Audio" because the slash sorts below the letter u.
    EXPECT_EQ(Names(pack), (std::vector<std::string>{"a/after16.txt", "Audio/Radio.osw", "b/sig.txt",
                                                     "c/after12.txt", "data/vrx.dat", "z/last.txt"}));
    EXPECT_EQ(Entry(pack, "DATA\\VRX.DAT"), "vrx");
    EXPECT_EQ(Entry(pack, "audio\\radio.osw"), "radio");
    EXPECT_EQ(Entry(pack, "c/after12.txt"), "twelve");
    EXPECT_EQ(Entry(pack, "b/sig.txt"), "sig");
    EXPECT_EQ(Entry(pack, "a/after16.txt"), "sixteen");
    EXPECT_EQ(Entry(pack, "packed.txt"), "<none>") << "a compressed entry is never served as raw bytes";
    EXPECT_EQ(Entry(pack, "z/last.txt"), "last");
    EXPECT_EQ(Entry(pack, "data/"), "<none>");
}

TEST_F(OsPackTest, ZipEntriesAlreadyInOrderKeepTheirOrder)
{
    ZipWriter zip;
    // Ordered only when case is ignored; by byte value "C" would come before "b".
    zip.Add("A", "1").Add("b", "2").Add("C", "3");
    OsPack* pack = Create("ordered.zip", zip.Finish());
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(Names(pack), (std::vector<std::string>{"A", "b", "C"}));
}

TEST_F(OsPackTest, TruncatedZipKeepsTheEntriesBeforeTheDamage)
{
    ZipWriter zip;
    zip.Add("first", "11111").Add("second", std::string(100, 's'));
    std::vector<uint8_t> bytes = zip.Finish();
    // The cut also removes the central directory, which a zip keeps at its end, so the first entry
    // can only be found from its local header.
    bytes.resize(zip.LastDataOffset() + 10);   // the second entry's data is cut short
    OsPack* pack = Create("cut.zip", bytes);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(Names(pack), (std::vector<std::string>{"first"}));
    EXPECT_EQ(Entry(pack, "first"), "11111");
}

TEST_F(OsPackTest, PlainFileWithoutIndexLoadsEmptyAndMissingPackFails)
{
    // A file that is neither indexed nor a zip still gives a pack, just an empty one; null is kept
    // for packs that cannot be opened.
    OsPack* pack = Create("plain.bin", std::vector<uint8_t>(64, 'p'));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->EntryCount(), 0u);
    EXPECT_EQ(pack->FindEntry("anything"), -1);
    EXPECT_EQ(OsPackCreate("nosuch.pak"), nullptr);
    EXPECT_EQ(OsPackCreate(std::string(300, 'n').c_str()), nullptr);
}

TEST_F(OsPackTest, ApkPacksLookUnderAssets)
{
    ZipWriter zip;
    zip.Add("AndroidManifest.xml", "m").Add("assets/data/vrx.dat", "vrx").Add("assets/audio/theme.mp3", "mp3");
    OsPack* pack = Create("game.apk", zip.Finish());
    ASSERT_NE(pack, nullptr);
    EXPECT_NE(dynamic_cast<OsAssetPack*>(pack), nullptr);
    EXPECT_EQ(Entry(pack, "DATA\\VRX.DAT"), "vrx");
    // The extension may be left out here, unlike in the indexed pack above, where "data/vrx" finds
    // nothing.
    EXPECT_EQ(Entry(pack, "audio\\theme"), "mp3");
    // The manifest lies outside assets/, so no name reaches it.
    EXPECT_EQ(Entry(pack, "AndroidManifest.xml"), "<none>");
}

TEST_F(OsPackTest, RegistryRefusesASecondPackOfTheSameNameAndSearchesInMountingOrder)
{
    const testkit::IndexedPack a = testkit::BuildIndexedPack({{"shared.dat", "from a"}});
    const testkit::IndexedPack b = testkit::BuildIndexedPack({{"shared.dat", "from b"}, {"own.dat", "b only"}});
    OsPack* packA = Create("a.pak", a.pack, &a.index);
    OsPack* packB = Create("b.pak", b.pack, &b.index);
    ASSERT_TRUE(packA && packB);
    m_owned.clear();   // mounted packs belong to the registry
    EXPECT_EQ(OsPackRegister(packA), 1);
    EXPECT_EQ(OsPackRegister(packB), 1);

    // Made without the fixture's Create, so nothing else frees it. The registry compares names
    // ignoring case, and a refused pack stays with the caller, who must destroy it.
    OsPack* again = OsPackCreate("A.PAK");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(OsPackRegister(again), 0);
    OsPackDestroy(again);

    auto readVia = [](const char* name) {
        OsFile* f = OsPackOpenFile(name, OS_FILE_READ);
        if (!f)
            return std::string("<none>");
        std::string s(static_cast<size_t>(OsFileSize(f)), '\0');
        OsFileRead(f, s.data(), static_cast<int32_t>(s.size()));
        OsFileClose(f);
        return s;
    };
    // Both packs hold this name and the one mounted first wins; own.dat shows that the search goes
    // on to the second pack.
    EXPECT_EQ(readVia("SHARED.DAT"), "from a");
    EXPECT_EQ(readVia("own.dat"), "b only");
    EXPECT_EQ(readVia("none.dat"), "<none>");
}

} // namespace
