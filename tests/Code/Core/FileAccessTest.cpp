/*
 * Checks how text lines, raw blocks, seeks and folder names behave on files written to temporary
 * folders. Data files are written first, then the bundle index is reset, and only then is the file
 * opened. Line reading has two modes that the expected values turn on: with at least a buffer's
 * worth of bytes left it reads in bulk and drops the newline, while nearer the end it takes single
 * bytes and keeps the newline. Cleaned lines are built on the same behaviour, with a kept newline
 * showing up as a space. The current folder is shared state, so the fixture sets it back to the
 * root around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FileAccess.h"
#include "OS/OsFile.h"
#include "testkit/TempFolders.h"

namespace {

class FileAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        OsBundleIndexReset();
        CFileAccess::SelectDataFolder("");
    }
    void TearDown() override
    {
        CFileAccess::SelectDataFolder("");
        OsBundleIndexReset();
    }

    // Every line NextCleanLine gives for a data file with these contents.
    std::vector<std::string> CleanLines(const std::string& contents)
    {
        m_folders.WriteData("lines.dat", contents);
        OsBundleIndexReset();
        std::vector<std::string> lines;
        OsFile* f = CFileAccess::Open("LINES.DAT", "rb");
        // A file that cannot be opened comes back as a marker line, so the table comparison fails
        // with a readable text and no null handle is read.
        if (!f)
            return {"<no file>"};
        // The caller passes no buffer, so each line is copied before the next call.
        while (const char* line = CDataFileLoader::NextCleanLine(f))
            lines.emplace_back(line);
        CFileAccess::Close(f);
        return lines;
    }

    testkit::TempFolders m_folders;
};

TEST_F(FileAccessTest, CleanLinesTable)
{
    // Lines are cut at 511 characters, so 600 of them come back as 511 and 89. Put after a short
    // line, they also keep that line far enough from the end for a bulk read.
    const std::string ys(600, 'y');
    const struct {
        const char* what;
        std::string contents;
        std::vector<std::string> lines;
    } cases[] = {
        {"CRLF away from the end", "a,b\r\n" + ys, {"a b", std::string(511, 'y'), std::string(89, 'y')}},
        {"CRLF within the last 511 bytes keeps the newline as a space", "a,b\r\n", {"a b "}},
        {"CRLF in a bulk read", "ab\r\ncd\r\n" + ys + "\n", {"ab", "cd", std::string(511, 'y'), std::string(89, 'y') + " "}},
        {"no final newline", "first\nlast", {"first ", "last"}},
        {"controls, commas, leading blanks", "\t key\t1,2\n", {"key 1 2 "}},
        {"blank lines", "\n\r\n", {"", ""}},
        {"lone carriage return dropped", "a\rb\n", {"ab "}},
        {"bytes above 127 kept", "caf\xC3\xA9\n", {"caf\xC3\xA9 "}},
        {"empty file", "", {}},
        {"line of exactly 511 characters then more", std::string(511, 'x') + "\n" + ys,
         {std::string(511, 'x'), "", std::string(511, 'y'), std::string(89, 'y')}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanLines(c.contents), c.lines) << c.what;
}

TEST_F(FileAccessTest, GetTextLineHonoursTheBufferSize)
{
    m_folders.WriteData("t.txt", "abcdefgh\nij");
    OsBundleIndexReset();
    OsFile* f = CFileAccess::Open("t.txt", "rb");
    ASSERT_NE(f, nullptr);
    // Room for four characters and the terminator. The 11 bytes give "abcd" and "efgh" in bulk;
    // three bytes are then left, so the newline is read singly and becomes a line of its own.
    char buf[5];
    std::vector<std::string> lines;
    while (CFileAccess::GetTextLine(f, buf, sizeof buf))
        lines.emplace_back(buf);
    // Near the end the bytes are taken one at a time and the newline stays in the line.
    EXPECT_EQ(lines, (std::vector<std::string>{"abcd", "efgh", "\n", "ij"}));
    EXPECT_EQ(CFileAccess::GetTextLine(f, buf, 1), 0);
    CFileAccess::Close(f);
}

// Lines, block reads, seeks and positions mixed on one handle: each sees where the other left the file.
TEST_F(FileAccessTest, GetTextLineMixedWithReadsAndSeeks)
{
    // 0..27: one CR LF two LF three-long-line LF end (no final newline).
    m_folders.WriteData("mixed.txt", "one\r\ntwo\nthree-long-line\nend");
    OsBundleIndexReset();
    OsFile* f = CFileAccess::Open("mixed.txt", "rb");
    ASSERT_NE(f, nullptr);
    char buf[8];
    char bytes[4] = {};
    const auto line = [&](int32_t size = 8) {
        return CFileAccess::GetTextLine(f, buf, size) ? std::string(buf) : std::string("<none>");
    };
    EXPECT_EQ(line(), "one");
    // Seven bytes from the start would reach into "two", yet the position must be 5, just past the
    // line's CR LF, or the ReadBytes below would not get "tw".
    EXPECT_EQ(OsFileTell(f), 5u);
    ASSERT_EQ(CFileAccess::ReadBytes(f, bytes, 2), 2);
    EXPECT_EQ(std::string(bytes, 2), "tw");
    EXPECT_EQ(line(), "o");
    EXPECT_EQ(line(), "three-l");   // truncated at the buffer: the rest comes next
    EXPECT_EQ(OsFileTell(f), 16u);
    // Moves back from 16 to 14, the first hyphen, so part of the text already returned is read
    // again.
    CFileAccess::SetPosition(f, -2, 1);
    EXPECT_EQ(line(), "-long-l");
    // Exactly seven bytes are left at 21, which still counts as a full read, so the newline at 24
    // is consumed but not returned.
    EXPECT_EQ(line(), "ine");
    EXPECT_EQ(OsFileTell(f), 25u);
    EXPECT_EQ(line(), "end");       // fewer bytes left than the buffer: taken one at a time
    EXPECT_EQ(OsFileTell(f), 28u);
    EXPECT_EQ(line(), "<none>");
    // Position 23 is the last letter of the long line. Only five bytes remain, fewer than the
    // seven that fit.
    CFileAccess::SetPosition(f, -5, 2);
    EXPECT_EQ(line(), "e\n");       // ... and the newline stays in the line
    ASSERT_EQ(CFileAccess::ReadBlock(f, bytes, 3), 3);
    EXPECT_EQ(std::string(bytes, 3), "end");
    CFileAccess::SetPosition(f, 0, 0);
    EXPECT_EQ(line(2), "o");
    EXPECT_EQ(OsFileTell(f), 1u);
    // A size of 1 has room for the terminator only, so no line is read and the position stays at
    // 1, even in the middle of a line.
    EXPECT_EQ(line(1), "<none>");
    EXPECT_EQ(OsFileTell(f), 1u);
    CFileAccess::Close(f);
}

TEST_F(FileAccessTest, GetTextLineCarriageReturnsAndWindows)
{
    // Carriage returns are dropped from the text but still use up the read. With size 5 the first
    // four bytes are "abc" and a CR, giving "abc"; the next four are two CRs and "de", giving
    // "de". The end position is checked as well because a tail made only of CRs yields no line but
    // is still consumed.
    const struct {
        const char* what;
        std::string contents;
        int32_t size;
        std::vector<std::string> lines;
        uint32_t endPosition;
    } cases[] = {
        {"carriage returns count towards a full read", "abc\r\r\rdefgh\n0123456789\n", 5,
         {"abc", "de", "fgh", "0123", "4567", "89\n"}, 23},
        {"CRLF near the end keeps the newline, a last CR is dropped", "x\r\ny\r", 8, {"x\n", "y"}, 5},
        {"a tail of carriage returns alone is no line", "a\n\r\r", 8, {"a\n"}, 4},
        {"carriage returns inside lines", "a\rb\r\rc\nd\re\r\n0123\r45\r", 16, {"abc", "de\n", "012345"}, 20},
        {"empty lines in a full read", "\n\r\n\n0123456789", 4, {"", "", "", "012", "345", "678", "9"}, 14},
    };
    for (const auto& c : cases) {
        m_folders.WriteData("cr.txt", c.contents);
        OsBundleIndexReset();
        OsFile* f = CFileAccess::Open("cr.txt", "rb");
        ASSERT_NE(f, nullptr) << c.what;
        std::vector<char> buf(static_cast<size_t>(c.size));
        std::vector<std::string> lines;
        while (CFileAccess::GetTextLine(f, buf.data(), c.size))
            lines.emplace_back(buf.data());
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_EQ(OsFileTell(f), c.endPosition) << c.what;
        CFileAccess::Close(f);
    }

    // A handle narrowed to a window ends its lines at the window's end.
    m_folders.WriteData("win.txt", "XXab\ncd\nefghYYYY\n");
    OsBundleIndexReset();
    OsFile* f = CFileAccess::Open("win.txt", "rb");
    ASSERT_NE(f, nullptr);
    // The window covers "ab", "cd" and "efgh" with their two newlines, ten bytes from offset 2.
    // Positions count from the window's start, so the end is 10 and not 12.
    ASSERT_EQ(OsFileSetWindow(f, 2, 10), OS_FILE_OK);
    char buf[8];
    std::vector<std::string> lines;
    while (CFileAccess::GetTextLine(f, buf, sizeof buf))
        lines.emplace_back(buf);
    EXPECT_EQ(lines, (std::vector<std::string>{"ab", "cd", "efgh"}));
    EXPECT_EQ(OsFileTell(f), 10u);
    CFileAccess::Close(f);
}

TEST_F(FileAccessTest, FoldersAndPathRules)
{
    // Each step starts from the directory the one before it left. Selecting replaces the directory
    // and adds a closing backslash only if it is missing; entering appends, unless the name begins
    // with a backslash, which starts again from the root.
    const struct {
        bool select;   // SelectDataFolder, else EnterSubFolder
        const char* name;
        const char* directory;
    } steps[] = {
        {true, "DATA", "DATA\\"},          {true, "DATA\\", "DATA\\"},        {true, "", ""},
        {true, "DATA", "DATA\\"},          {false, "MAPS", "DATA\\MAPS\\"},   {false, "", "DATA\\MAPS\\"},
        {false, "\\AUDIO", "AUDIO\\"},     {false, "SFX\\", "AUDIO\\SFX\\"}, {false, "\\", ""},
    };
    for (const auto& s : steps) {
        if (s.select)
            CFileAccess::SelectDataFolder(s.name);
        else
            CFileAccess::EnterSubFolder(s.name);
        EXPECT_EQ(CFileAccess::CurrentDirectory(), s.directory) << s.name;
        EXPECT_EQ(CFileAccess::Location(), 0);
    }

    m_folders.WriteData("data/maps/zone.ipl", "zone");
    m_folders.WriteData("top.dat", "top");
    OsBundleIndexReset();
    CFileAccess::SelectDataFolder("DATA");
    CFileAccess::EnterSubFolder("MAPS");
    char buf[16];
    // The limit is 15 for a 16-byte buffer because the terminator is written after the bytes read
    // and is not part of the count.
    EXPECT_EQ(CFileAccess::ReadWholeFile("ZONE.IPL", buf, 15), 4);
    EXPECT_STREQ(buf, "zone");
    EXPECT_EQ(CFileAccess::ReadWholeFile("ZONE.IPL", buf, 2), 2);   // cut at the maximum, terminated
    EXPECT_STREQ(buf, "zo");
    EXPECT_EQ(CFileAccess::ReadWholeFile("missing.ipl", buf, 15), -1);
    // A name with a colon is a complete path: no directory prefix ("C:" is just part of the name here).
    m_folders.WriteData("c:/x.dat", "colon");
    OsBundleIndexReset();
    EXPECT_EQ(CFileAccess::ReadWholeFile("C:\\X.DAT", buf, 15), 5);

    // Append modes are refused even for a file that exists, and the refusal must not leave a new
    // file behind.
    EXPECT_EQ(CFileAccess::Open("zone.ipl", "ab"), nullptr);
    EXPECT_EQ(CFileAccess::Open("new.dat", "a+"), nullptr);
    EXPECT_FALSE(testkit::FileExists(m_folders.UserFolder() + "/DATA\\MAPS\\new.dat"));
}

TEST_F(FileAccessTest, UserFilesBlocksAndPositions)
{
    CFileAccess::UseUserDirectory();
    OsFile* f = CFileAccess::OpenForWrite("blocks.bin");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(CFileAccess::WriteBytes(f, "0123456789", 10), 10);
    EXPECT_EQ(CFileAccess::Close(f), 0);
    EXPECT_EQ(testkit::ReadFile(m_folders.UserFolder() + "/blocks.bin").size(), 10u);

    f = CFileAccess::Open("blocks.bin", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(CFileAccess::GetSize(f), 10);
    char buf[8] = {};
    // Origins 0, 1 and 2 count from the start, the current position and the end. Each read moves
    // on by one byte, so the second move goes from 4 to 6. Origin 3 is unknown: it answers 0 and
    // leaves the position at 9, where '9' is read.
    const struct {
        int32_t offset, origin, answer;
        char next;   // the byte read after the move
    } moves[] = {{3, 0, 1, '3'}, {2, 1, 1, '6'}, {-2, 2, 1, '8'}, {0, 3, 0, '9'}};
    for (const auto& m : moves) {
        EXPECT_EQ(CFileAccess::SetPosition(f, m.offset, m.origin), m.answer) << m.origin;
        EXPECT_EQ(CFileAccess::ReadBlock(f, buf, 1), 1);
        EXPECT_EQ(buf[0], m.next) << m.origin;
    }
    EXPECT_EQ(CFileAccess::ReadBytes(f, buf, 4), 0);   // past the end
    // Reading at the end gives a count of 0 and is not recorded as an error.
    EXPECT_EQ(CFileAccess::GetLastError(), 0);
    CFileAccess::Close(f);
    CFileAccess::UseDataDirectory();
    // The same name is looked up in the data folder again, where the file was never written.
    EXPECT_EQ(CFileAccess::Open("blocks.bin", "rb"), nullptr);
}

} // namespace
