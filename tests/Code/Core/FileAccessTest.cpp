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
        if (!f)
            return {"<no file>"};
        while (const char* line = CDataFileLoader::NextCleanLine(f))
            lines.emplace_back(line);
        CFileAccess::Close(f);
        return lines;
    }

    testkit::TempFolders m_folders;
};

TEST_F(FileAccessTest, CleanLinesTable)
{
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
    char buf[5];
    std::vector<std::string> lines;
    while (CFileAccess::GetTextLine(f, buf, sizeof buf))
        lines.emplace_back(buf);
    // Near the end the bytes are taken one at a time and the newline stays in the line.
    EXPECT_EQ(lines, (std::vector<std::string>{"abcd", "efgh", "\n", "ij"}));
    EXPECT_EQ(CFileAccess::GetTextLine(f, buf, 1), 0);
    CFileAccess::Close(f);
}

TEST_F(FileAccessTest, FoldersAndPathRules)
{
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
    EXPECT_EQ(CFileAccess::ReadWholeFile("ZONE.IPL", buf, 15), 4);
    EXPECT_STREQ(buf, "zone");
    EXPECT_EQ(CFileAccess::ReadWholeFile("ZONE.IPL", buf, 2), 2);   // cut at the maximum, terminated
    EXPECT_STREQ(buf, "zo");
    EXPECT_EQ(CFileAccess::ReadWholeFile("missing.ipl", buf, 15), -1);
    // A name with a colon is a complete path: no directory prefix ("C:" is just part of the name here).
    m_folders.WriteData("c:/x.dat", "colon");
    OsBundleIndexReset();
    EXPECT_EQ(CFileAccess::ReadWholeFile("C:\\X.DAT", buf, 15), 5);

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
    EXPECT_EQ(CFileAccess::GetLastError(), 0);
    CFileAccess::Close(f);
    CFileAccess::UseDataDirectory();
    EXPECT_EQ(CFileAccess::Open("blocks.bin", "rb"), nullptr);
}

} // namespace
