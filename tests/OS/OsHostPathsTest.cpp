/*
 * Checks how the data and user folders are chosen from options and environment variables, and how
 * folders are created and accepted on disk. Parse carries the command-line cases; the disk cases
 * build small trees under a temporary root.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "OS/OsHostPaths.h"
#include "testkit/TempFolders.h"

namespace {

// Puts a program name in argv[0], where a bare word is accepted; a bare word among the arguments
// after it is refused.
bool Parse(std::initializer_list<const char*> args, OsHostFolders& out, std::string& error)
{
    std::vector<const char*> argv{"vrx"};
    argv.insert(argv.end(), args.begin(), args.end());
    return OsHostParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, error);
}

TEST(OsHostPaths, CommandLineNamesBothFolders)
{
    OsHostFolders f;
    std::string err;
    ASSERT_TRUE(Parse({"--user", "/u", "--data", "/d"}, f, err));
    EXPECT_EQ(f.dataFolder, "/d");
    EXPECT_EQ(f.userFolder, "/u");
}

TEST(OsHostPaths, DefaultsBesideExecutableAndUnderXdgDataHome)
{
    setenv("XDG_DATA_HOME", "/tmp/xdg-home", 1);
    OsHostFolders f;
    std::string err;
    ASSERT_TRUE(Parse({}, f, err));
    EXPECT_EQ(f.userFolder, "/tmp/xdg-home/vrx");
    // Guards the substr below: on a string shorter than 5, size() - 5 would wrap round and substr
    // would throw.
    ASSERT_GE(f.dataFolder.size(), 5u);
    EXPECT_EQ(f.dataFolder.substr(f.dataFolder.size() - 5), "/data");

    // With the XDG variable gone, the user folder falls back to a path under HOME.
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/someone", 1);
    ASSERT_TRUE(Parse({}, f, err));
    EXPECT_EQ(f.userFolder, "/home/someone/.local/share/vrx");
}

TEST(OsHostPaths, RejectsUnknownOptionsAndMissingValues)
{
    struct Case {
        std::initializer_list<const char*> args;
    };
    // In turn: an unknown option, an option with no value after it, an empty value, and a word
    // that is no option.
    const Case cases[] = {{{"--verbose"}}, {{"--data"}}, {{"--user", ""}}, {{"data"}}};
    for (const Case& c : cases) {
        OsHostFolders f;
        std::string err;
        EXPECT_FALSE(Parse(c.args, f, err));
        EXPECT_FALSE(err.empty());
    }
}

TEST(OsHostPaths, HelpAsksForTheUsage)
{
    for (const char* arg : {"--help", "-h"}) {
        OsHostFolders f;
        std::string err;
        ASSERT_TRUE(Parse({"--data", "/d", arg}, f, err)) << arg;
        EXPECT_TRUE(f.help) << arg;
    }
    OsHostFolders f;
    std::string err;
    ASSERT_TRUE(Parse({"--data", "/d"}, f, err));
    EXPECT_FALSE(f.help);
}

TEST(OsHostPaths, MakeFoldersCreatesParentsAndAcceptsExisting)
{
    testkit::TempFolders tmp;
    std::string deep = tmp.Root() + "/a/b/c";
    EXPECT_TRUE(OsHostMakeFolders(deep));
    EXPECT_TRUE(OsHostMakeFolders(deep));
    EXPECT_TRUE(testkit::FileExists(deep));
    std::string file = testkit::WriteFile(tmp.Root() + "/plain", "x", 1);
    EXPECT_FALSE(OsHostMakeFolders(file));
}

TEST(OsHostPaths, DataFolderMustExistAndHoldADataSubfolder)
{
    testkit::TempFolders tmp;
    const std::string root = tmp.Root();
    testkit::WriteFile(root + "/game/DATA/TIMECYC.DAT", "x", 1);
    testkit::WriteFile(root + "/flat/TIMECYC.DAT", "x", 1);
    // A plain file called data does not count as the subfolder, while DATA in capitals above does:
    // the name is matched without regard to case.
    testkit::WriteFile(root + "/filed/data", "x", 1);
    struct Case {
        std::string folder;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {root + "/game", true, ""},
        {root + "/missing", false, " does not exist"},
        {root + "/flat/TIMECYC.DAT", false, " does not exist"},
        {root + "/flat", false, " has no data/ subfolder"},
        {root + "/filed", false, " has no data/ subfolder"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(OsHostCheckDataFolder(c.folder, error), c.ok) << c.folder;
        // Success must leave the error empty; a failure joins the folder and the reason, as in
        // "data folder ROOT/flat has no data/ subfolder".
        EXPECT_EQ(error, c.ok ? std::string() : "data folder " + c.folder + c.error);
    }
}

} // namespace
