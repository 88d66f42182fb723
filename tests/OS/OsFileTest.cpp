#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "OS/OsFile.h"
#include "OS/OsPack.h"
#include "testkit/PackWriter.h"
#include "testkit/TempFolders.h"

namespace {

class OsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.WriteData("data/vrx.dat", "vrx");
        m_folders.WriteData("top.dat", "top");
        m_folders.WriteData("audio/config/traklkup.dat", "trak");
        m_folders.WriteData("Models/Gta.IMG", "img");
        m_folders.WriteUser("save.b", "save");
        m_folders.Install();
        OsBundleIndexReset();
    }
    void TearDown() override
    {
        OsPackUnmountAll();
        OsBundleIndexReset();
    }

    std::string Data(const std::string& rel) const { return m_folders.DataFolder() + "/" + rel; }
    std::string User(const std::string& rel) const { return m_folders.UserFolder() + "/" + rel; }

    // Whole contents of a data or user file through the file functions; "<fail>" when it does not open.
    static std::string ReadAll(int32_t location, const char* name)
    {
        OsFile* f = nullptr;
        if (OsFileOpen(location, &f, name, OS_FILE_READ) != OS_FILE_OK)
            return "<fail>";
        std::string s(static_cast<size_t>(OsFileSize(f)), '\0');
        OsFileRead(f, s.data(), static_cast<int32_t>(s.size()));
        OsFileClose(f);
        return s;
    }

    testkit::TempFolders m_folders;
};

TEST_F(OsFileTest, ResolvesEngineNamesAndRefusesNamesThatLeaveTheirFolder)
{
    struct Case {
        int32_t location;
        const char* name;
        int32_t mode;
        std::string expected;   // empty: refused
    };
    const Case cases[] = {
        // data folder: case-insensitive, backslashes, trailing spaces
        {0, "DATA\\VRX.DAT", 0, Data("data/vrx.dat")},
        {0, "data/vrx.dat   ", 0, Data("data/vrx.dat")},
        {0, "AUDIO\\CONFIG\\TRAKLKUP.DAT", 3, Data("audio/config/traklkup.dat")},
        {0, "models\\gta.img", 0, Data("Models/Gta.IMG")},
        // missing in the named directory (or no such directory): the top level is searched
        {0, "DATA\\TOP.DAT", 0, Data("top.dat")},
        {0, "NOWHERE\\TOP.DAT", 0, Data("top.dat")},
        {0, "TOP.DAT", 0, Data("top.dat")},
        // not indexed: the name as given, inside the data folder
        {0, "DATA\\missing.dat", 0, Data("DATA/missing.dat")},
        // user folder, and every write or update whatever the location; backslashes stay
        {1, "save.b", 0, User("save.b")},
        {0, "out.bin", 1, User("out.bin")},
        {0, "SAVES\\slot1", 2, User("SAVES\\slot1")},
        // refusals
        {0, "..\\secret.dat", 0, ""},
        {0, "DATA\\..\\..\\secret.dat", 0, ""},
        {0, "/etc/passwd", 0, ""},
        {0, "\\etc\\passwd", 0, ""},
        {1, "../outside", 1, ""},
        {1, "a/../../outside", 0, ""},
        {1, "", 1, ""},
        {0, "   ", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OsResolvePath(c.location, c.name, c.mode), c.expected) << c.name << " mode " << c.mode;

    EXPECT_FALSE(OsPathIsConfined(std::string_view("a\0b", 3)));
    EXPECT_TRUE(OsPathIsConfined("a..b/..c"));
}

TEST_F(OsFileTest, OpensDataUserAndRefusedNames)
{
    EXPECT_EQ(ReadAll(0, "DATA\\VRX.DAT"), "vrx");
    EXPECT_EQ(ReadAll(1, "save.b"), "save");
    EXPECT_EQ(ReadAll(1, "SAVE.B"), "<fail>");   // the user folder is not indexed
    EXPECT_EQ(ReadAll(0, "nosuch.dat"), "<fail>");

    OsFile* f = reinterpret_cast<OsFile*>(0x1);
    EXPECT_EQ(OsFileOpen(0, &f, "..\\..\\etc\\passwd", OS_FILE_READ), OS_FILE_OPEN_FAILED);
    EXPECT_EQ(OsFileOpen(1, &f, "../escape.bin", OS_FILE_WRITE), OS_FILE_OPEN_FAILED);
    EXPECT_EQ(OsFileOpen(0, &f, "data", OS_FILE_READ), OS_FILE_OPEN_FAILED);   // a directory is not a file
    EXPECT_EQ(f, reinterpret_cast<OsFile*>(0x1));                               // nothing stored on failure
    EXPECT_FALSE(testkit::FileExists(m_folders.Root() + "/escape.bin"));
}

TEST_F(OsFileTest, WriteAndUpdateGoToTheUserFolder)
{
    OsFile* f = nullptr;
    ASSERT_EQ(OsFileOpen(0, &f, "new.bin", OS_FILE_UPDATE), OS_FILE_OK);   // update creates a missing file
    EXPECT_EQ(OsFileWrite(f, "abcdef", 6), OS_FILE_OK);
    OsFileClose(f);
    EXPECT_EQ(ReadAll(1, "new.bin"), "abcdef");

    ASSERT_EQ(OsFileOpen(1, &f, "new.bin", OS_FILE_UPDATE), OS_FILE_OK);   // update keeps what is there
    EXPECT_EQ(OsFileSeek(f, 2), OS_FILE_OK);
    EXPECT_EQ(OsFileWrite(f, "XY", 2), OS_FILE_OK);
    OsFileClose(f);
    EXPECT_EQ(ReadAll(1, "new.bin"), "abXYef");

    ASSERT_EQ(OsFileOpen(1, &f, "new.bin", OS_FILE_WRITE), OS_FILE_OK);    // write truncates
    OsFileClose(f);
    EXPECT_EQ(ReadAll(1, "new.bin"), "");
    EXPECT_FALSE(testkit::FileExists(Data("new.bin")));
}

TEST_F(OsFileTest, RenameAndRemoveWorkInTheUserFolder)
{
    m_folders.WriteUser("old.cfg", "old");
    m_folders.WriteUser("new.tmp", "new");
    EXPECT_EQ(OsFileRename("new.tmp", "old.cfg"), OS_FILE_OK);   // replaces the target
    EXPECT_EQ(ReadAll(1, "old.cfg"), "new");
    EXPECT_FALSE(testkit::FileExists(User("new.tmp")));
    EXPECT_EQ(OsFileRename("new.tmp", "old.cfg"), OS_FILE_ERROR);   // nothing to rename
    EXPECT_EQ(OsFileRename("old.cfg", "../escaped.cfg"), OS_FILE_ERROR);
    EXPECT_EQ(OsFileRename("../user/old.cfg", "x.cfg"), OS_FILE_ERROR);
    EXPECT_EQ(ReadAll(1, "old.cfg"), "new");

    EXPECT_EQ(OsFileRemove("old.cfg"), OS_FILE_OK);
    EXPECT_FALSE(testkit::FileExists(User("old.cfg")));
    EXPECT_EQ(OsFileRemove("old.cfg"), OS_FILE_ERROR);
    EXPECT_EQ(OsFileRemove("/etc/hostname"), OS_FILE_ERROR);
}

TEST_F(OsFileTest, CloseReportsAWriteThatFailsWhenFlushed)
{
    ASSERT_EQ(symlink("/dev/full", User("full.bin").c_str()), 0);
    OsFile* f = nullptr;
    ASSERT_EQ(OsFileOpen(1, &f, "full.bin", OS_FILE_WRITE), OS_FILE_OK);
    EXPECT_EQ(OsFileWrite(f, "abc", 3), OS_FILE_OK);   // still buffered
    EXPECT_EQ(OsFileClose(f), OS_FILE_ERROR);
}

TEST_F(OsFileTest, ReadsReportEndOfFileAndEndOfWindow)
{
    m_folders.WriteData("digits.txt", "0123456789");
    OsBundleIndexReset();
    OsFile* f = nullptr;
    ASSERT_EQ(OsFileOpen(0, &f, "DIGITS.TXT", OS_FILE_READ), OS_FILE_OK);
    char buf[16] = {};
    EXPECT_EQ(OsFileSize(f), 10);
    EXPECT_EQ(OsFileRead(f, buf, 4), OS_FILE_OK);
    EXPECT_EQ(OsFileTell(f), 4u);   // size measurement kept the position

    ASSERT_EQ(OsFileSetWindow(f, 2, 5), OS_FILE_OK);   // bytes "23456"
    EXPECT_EQ(OsFileTell(f), 0u);
    EXPECT_EQ(OsFileSize(f), 5);
    memset(buf, 0, sizeof buf);
    EXPECT_EQ(OsFileRead(f, buf, 5), OS_FILE_OK);      // exactly the rest of the window
    EXPECT_STREQ(buf, "23456");
    EXPECT_EQ(OsFileSeek(f, 3), OS_FILE_OK);
    memset(buf, 0, sizeof buf);
    EXPECT_EQ(OsFileRead(f, buf, 4), OS_FILE_END);     // past the window: the remaining bytes, then 2
    EXPECT_STREQ(buf, "56");

    ASSERT_EQ(OsFileSetWindow(f, 1, 3), OS_FILE_OK);   // a window within the window: "345"
    memset(buf, 0, sizeof buf);
    EXPECT_EQ(OsFileRead(f, buf, 3), OS_FILE_OK);
    EXPECT_STREQ(buf, "345");
    OsFileClose(f);

    ASSERT_EQ(OsFileOpen(0, &f, "digits.txt", OS_FILE_READ), OS_FILE_OK);
    memset(buf, 0, sizeof buf);
    EXPECT_EQ(OsFileRead(f, buf, 12), OS_FILE_END);    // past the end of the file
    EXPECT_STREQ(buf, "0123456789");
    EXPECT_EQ(OsFileSeek(f, -1), OS_FILE_ERROR);
    OsFileClose(f);
}

TEST_F(OsFileTest, LineReadsStopAfterTheNewlineOrTheLimitAndKeepNulBytes)
{
    const std::string text("ab\ncd\0e\n\0\nfghij", 15);
    m_folders.WriteData("lines.txt", text);
    OsBundleIndexReset();
    struct Case {
        int32_t limit;
        std::vector<std::string> lines;   // what each read gives, up to the first empty one
    };
    const Case cases[] = {
        {4, {"ab\n", std::string("cd\0e", 4), "\n", std::string("\0\n", 2), "fghi", "j"}},
        {3, {"ab\n", std::string("cd\0", 3), "e\n", std::string("\0\n", 2), "fgh", "ij"}},
        {2, {"ab", "\n", "cd", std::string("\0e", 2), "\n", std::string("\0\n", 2), "fg", "hi", "j"}},
        {64, {"ab\n", std::string("cd\0e\n", 5), std::string("\0\n", 2), "fghij"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        OsFile* f = nullptr;
        ASSERT_EQ(OsFileOpen(0, &f, "lines.txt", OS_FILE_READ), OS_FILE_OK);
        std::vector<std::string> lines;
        std::vector<char> buf(static_cast<size_t>(c.limit));
        for (int32_t n; (n = OsFileReadLine(f, buf.data(), c.limit)) > 0;)
            lines.emplace_back(buf.data(), static_cast<size_t>(n));
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(OsFileTell(f), static_cast<uint32_t>(text.size()));
        OsFileClose(f);
    }
    // Single bytes, and a read of none that takes nothing.
    OsFile* f = nullptr;
    ASSERT_EQ(OsFileOpen(0, &f, "lines.txt", OS_FILE_READ), OS_FILE_OK);
    char one = 0;
    EXPECT_EQ(OsFileReadLine(f, &one, 0), 0);
    std::string bytes;
    while (OsFileReadLine(f, &one, 1) == 1)
        bytes.push_back(one);
    EXPECT_EQ(bytes, text);
    OsFileClose(f);
}

TEST_F(OsFileTest, ModificationTimeOfExistingAndMissingFiles)
{
    EXPECT_GT(OsFileModificationTime(0, "DATA\\VRX.DAT"), 0);
    EXPECT_GT(OsFileModificationTime(1, "save.b"), 0);
    EXPECT_EQ(OsFileModificationTime(0, "nosuch.dat"), 0);
    EXPECT_EQ(OsFileModificationTime(0, "..\\outside"), 0);
}

TEST_F(OsFileTest, DataOpensFallBackToMountedPacks)
{
    const testkit::IndexedPack p = testkit::BuildIndexedPack({{"data/vrx.dat", "from pack"}, {"extra/only.dat", "only"}});
    m_folders.WriteData("packs/p1.pak", p.pack);
    m_folders.WriteData("packs/p1.pak.idx", p.index);
    OsBundleIndexReset();
    OsPack* pack = OsPackCreate("PACKS\\P1.PAK");
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(OsPackRegister(pack), 1);

    EXPECT_EQ(ReadAll(0, "DATA\\VRX.DAT"), "vrx");           // the data folder comes first
    EXPECT_EQ(ReadAll(0, "EXTRA\\ONLY.DAT"), "only");        // then the packs
    EXPECT_EQ(ReadAll(1, "extra/only.dat"), "<fail>");       // never for the user folder

    OsFile* f = nullptr;
    ASSERT_EQ(OsFileOpen(0, &f, "data\\vrx.dat", OS_FILE_PACKS_ONLY), OS_FILE_OK);   // only the packs
    EXPECT_EQ(OsFileTell(f), 0u);
    EXPECT_EQ(OsFileSize(f), 9);
    char buf[16] = {};
    EXPECT_EQ(OsFileRead(f, buf, 9), OS_FILE_OK);
    EXPECT_STREQ(buf, "from pack");
    OsFileClose(f);
    EXPECT_EQ(OsFileOpen(0, &f, "extra/only.dat", OS_FILE_WRITE), OS_FILE_OPEN_FAILED) << "writes never use packs";
    EXPECT_FALSE(testkit::FileExists(Data("extra/only.dat")));
}

class OsFileReadAheadTest : public OsFileTest {
protected:
    void SetUp() override
    {
        OsFileTest::SetUp();
        m_bytes.resize(200000);
        for (size_t i = 0; i < m_bytes.size(); ++i)
            m_bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        m_folders.WriteData("big.bin", m_bytes);
        OsBundleIndexReset();
    }
    // Only for a buffer no pending read fills any more.
    size_t FilledPrefix(const std::vector<uint8_t>& buf) const
    {
        size_t n = 0;
        while (n < buf.size() && buf[n] == m_bytes[n])
            ++n;
        return n;
    }
    std::vector<uint8_t> m_bytes;
};

TEST_F(OsFileReadAheadTest, ThreadPassesFillAReadInSlices)
{
    OsFile* f = nullptr;
    ASSERT_EQ(OsFileOpen(0, &f, "BIG.BIN", OS_FILE_READ_AHEAD), OS_FILE_OK);
    std::vector<uint8_t> buf(200000, 0);
    EXPECT_EQ(OsFileRead(f, buf.data(), 200000), OS_FILE_OK);   // queued, answered at once
    // Every pass moves the read on by one 61440-byte slice (61440 x 3 + 15680). The process's read-ahead thread, when
    // an earlier test in this process started it, runs passes of its own, so a pass here may find more done. The
    // buffer is looked at once nothing is pending: until then that thread may be writing it.
    int32_t pending = OsFileReadAheadPending(f);
    EXPECT_LE(pending, 200000);
    for (int pass = 0; pass < 4 && pending > 0; ++pass) {
        OsFileReadAheadPass();
        const int32_t now = OsFileReadAheadPending(f);
        EXPECT_LE(now, std::max(pending - kOsReadAheadSlice, 0));
        pending = now;
    }
    EXPECT_EQ(pending, 0);
    EXPECT_TRUE(buf == m_bytes);
    EXPECT_EQ(OsFileTell(f), 200000u);
    OsFileClose(f);
}

TEST_F(OsFileReadAheadTest, SeekCompletesThePendingRead)
{
    OsFile* f = nullptr;
    ASSERT_EQ(OsFileOpen(0, &f, "big.bin", OS_FILE_READ_AHEAD), OS_FILE_OK);
    std::vector<uint8_t> buf(200000, 0);
    OsFileRead(f, buf.data(), 200000);
    OsFileReadAheadPass();
    // At least this pass's slice; the process's read-ahead thread, when an earlier test started it, may add more.
    EXPECT_LE(OsFileReadAheadPending(f), 200000 - kOsReadAheadSlice);
    EXPECT_EQ(OsFileSeek(f, 0), OS_FILE_OK);
    EXPECT_EQ(OsFileReadAheadPending(f), 0);
    EXPECT_EQ(FilledPrefix(buf), 200000u);

    // Closing with a read pending completes it too, and leaves the list empty for the next pass.
    std::vector<uint8_t> again(1000, 0);
    OsFileRead(f, again.data(), 1000);
    OsFileClose(f);
    EXPECT_EQ(FilledPrefix(again), 1000u);
    OsFileReadAheadPass();
}

} // namespace
