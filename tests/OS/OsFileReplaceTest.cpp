#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "OS/GameCenterManager.h"
#include "OS/MainHooks.h"
#include "OS/OsCloud.h"
#include "OS/OsFile.h"
#include "OS/OsFileFaults.h"
#include "OS/OsHostPaths.h"
#include "OS/OsLog.h"
#include "OS/OsUserDefaults.h"
#include "testkit/FileFaults.h"
#include "testkit/TempFolders.h"

namespace {

void CaptureLine(const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); }

// Lines logged while it lives.
struct LogCapture {
    LogCapture() { OsLogSetSink(CaptureLine, &lines); }
    ~LogCapture() { OsLogSetSink(nullptr, nullptr); }
    bool Names(const std::string& text) const
    {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

class OsFileReplaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        OsCloudReset();
    }
    void TearDown() override
    {
        OsFileSetFaultHook({});
        OsCloudReset();
    }
    std::string User(const std::string& name) const { return m_folders.UserFolder() + "/" + name; }
    std::string Text(const std::string& name) const
    {
        const std::vector<uint8_t> bytes = testkit::ReadFile(User(name));
        return std::string(bytes.begin(), bytes.end());
    }

    testkit::TempFolders m_folders;
};

// The bytes go to a temporary file beside the file, are flushed, take the name, and the folder is flushed.
TEST_F(OsFileReplaceTest, TheDataReachTheDiskBeforeTheRenameAndTheFolderAfterIt)
{
    const std::string folder = User("GameCenter");
    ASSERT_TRUE(OsHostMakeFolders(folder));
    m_folders.WriteUser("GameCenter/record.json", "old");
    {
        testkit::FileStepLog log;
        ASSERT_EQ(OsFileReplace("GameCenter/record.json", "new content", 11), OS_FILE_OK);
        const std::vector<std::string> expected = {
            "open " + folder + "/record.json.tmp", "write " + folder + "/record.json.tmp",
            "sync " + folder + "/record.json.tmp", "rename " + folder + "/record.json", "sync-folder " + folder};
        EXPECT_EQ(log.Steps(), expected);
    }
    EXPECT_EQ(Text("GameCenter/record.json"), "new content");
    EXPECT_FALSE(testkit::FileExists(User("GameCenter/record.json.tmp")));

    // An empty content is a file too; names that leave the user folder are refused.
    EXPECT_EQ(OsFileReplace("empty.cfg", nullptr, 0), OS_FILE_OK);
    EXPECT_TRUE(testkit::FileExists(User("empty.cfg")));
    EXPECT_EQ(Text("empty.cfg"), "");
    EXPECT_EQ(OsFileReplace("../escaped.cfg", "x", 1), OS_FILE_ERROR);
    EXPECT_EQ(OsFileReplace("", "x", 1), OS_FILE_ERROR);
    EXPECT_FALSE(testkit::FileExists(m_folders.Root() + "/escaped.cfg"));

    // A file written through a handle (a save) is flushed before its rename the same way.
    testkit::FileStepLog log;
    OsFile* handle = nullptr;
    ASSERT_EQ(OsFileOpen(OS_FILE_USER, &handle, "slot.b.tmp", OS_FILE_WRITE), OS_FILE_OK);
    ASSERT_EQ(OsFileWrite(handle, "save", 4), OS_FILE_OK);
    EXPECT_EQ(OsFileSync(handle), OS_FILE_OK);
    EXPECT_EQ(OsFileClose(handle), OS_FILE_OK);
    EXPECT_EQ(OsFileRename("slot.b.tmp", "slot.b"), OS_FILE_OK);
    const std::vector<std::string> expected = {"sync " + User("slot.b.tmp"), "rename " + User("slot.b"),
                                               "sync-folder " + m_folders.UserFolder()};
    EXPECT_EQ(log.Steps(), expected);
    EXPECT_EQ(Text("slot.b"), "save");
}

// A private file is made afresh with mode 0600, whatever the umask and whatever a temporary file left behind.
TEST_F(OsFileReplaceTest, APrivateFileIsTheUsersAlone)
{
    m_folders.WriteUser("key.private.tmp", "left behind");
    ASSERT_EQ(chmod(User("key.private.tmp").c_str(), 0666), 0);
    const mode_t mask = umask(0);
    const int32_t result = OsFileReplace("key.private", "secret", 6, OS_FILE_PRIVATE);
    umask(mask);
    ASSERT_EQ(result, OS_FILE_OK);
    struct stat info {};
    ASSERT_EQ(stat(User("key.private").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Text("key.private"), "secret");
}

// The folder flush fails after the rename: the new file is in place and reads back, so the write (and a rename)
// is done; the unknown durability is logged.
TEST_F(OsFileReplaceTest, AFolderThatCannotBeFlushedAfterTheRenameIsLoggedAndTheWriteStands)
{
    m_folders.WriteUser("a.cfg", "old");
    m_folders.WriteUser("b.tmp", "moved");
    LogCapture log;
    OsFileSetFaultHook([](OsFileStep step, const std::string&, uint64_t, size_t) {
        return OsFileFault{step == OsFileStep::SyncFolder ? EIO : 0};
    });
    EXPECT_EQ(OsFileReplace("a.cfg", "new", 3), OS_FILE_OK);
    EXPECT_EQ(OsFileRename("b.tmp", "b.cfg"), OS_FILE_OK);
    OsFileSetFaultHook({});
    EXPECT_EQ(Text("a.cfg"), "new");
    EXPECT_EQ(Text("b.cfg"), "moved");
    EXPECT_FALSE(testkit::FileExists(User("a.cfg.tmp")));
    EXPECT_FALSE(testkit::FileExists(User("b.tmp")));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find("a.cfg"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[1].find("b.cfg"), std::string::npos) << log.lines[1];
    // A rename that does not happen is still a failure.
    EXPECT_EQ(OsFileRename("b.tmp", "c.cfg"), OS_FILE_ERROR);
}

// Each file the platform keeps for the player, written while a fault strikes at every point tried: the old content
// stays whole (or, once renamed, the new one is whole), a failure leaves no temporary file and logs the file's name,
// and the next write puts the new content in place.
TEST_F(OsFileReplaceTest, EveryPlatformFileKeepsItsOldContentWhenAWriteFailsPartWay)
{
    const auto report = [](const char* id, double percent) {
        GKAchievement a;
        a.identifier = id;
        a.percentComplete = percent;
        GameCenterReportAchievement(a);
    };
    const auto syncStore = [](const char* value) {
        iCloudKeyValueStore store("iCloud/KeyValueStore.json");
        store.synchronize();   // takes the file as it is
        store.setString("slot", value);
        store.synchronize();
    };
    const auto saveDocument = [](const std::string& text) {
        iCloudSaveData document("iCloud/Documents/QZCloudSave1.mps");
        document.m_pData.assign(text.begin(), text.end());
        document.saveForCreating();
    };
    ASSERT_TRUE(OsHostMakeFolders(User("iCloud/Documents")));

    struct Row {
        const char* file;
        std::function<void()> writeOld, writeNew;
        bool random = false;   // the new content differs on every write: any whole one will do
    };
    const std::vector<Row> rows = {
        {"UserDefaults.json", [] { OsUserDefaultsSetJson("AppleLanguages", "[\"fr\"]"); },
         [] { OsUserDefaultsSetJson("AppleLanguages", "[\"de\", \"en\", \"fr\", \"it\", \"es\", \"ja\", \"ru\"]"); }},
        {"Password.private", [] { OsUserPrivateSet("Password", "old secret"); },
         [] { OsUserPrivateSet("Password", "a new and much longer secret of the player's own"); }},
        // The record holds every achievement earned: the next report after a failed one still holds them all.
        {"GameCenter/achievements.json",
         [&] {
             report("ach.first", 50.0);
             report("ach.second", 100.0);
         },
         [&] { report("ach.third", 25.0); }},
        {"iCloud/KeyValueStore.json", [&] { syncStore("old"); }, [&] { syncStore("a new value, somewhat longer"); }},
        {"iCloud/Documents/QZCloudSave1.mps", [&] { saveDocument("old save"); },
         [&] { saveDocument(std::string(300, 'n')); }},
        // Made once; a file that does not hold a whole id is made again.
        {"vendor.id", [this] { m_folders.WriteUser("vendor.id", "0123456789"); },
         [] {
             MainCustomCommand launch;
             launch.finishedLaunching();
         },
         true},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        row.writeOld();
        const std::vector<uint8_t> old = testkit::ReadFile(User(row.file));
        ASSERT_FALSE(old.empty());
        row.writeNew();
        const std::vector<uint8_t> fresh = testkit::ReadFile(User(row.file));
        ASSERT_NE(fresh, old);
        const auto isNew = [&](const std::vector<uint8_t>& bytes) {
            return row.random ? bytes.size() == fresh.size() && bytes != old : bytes == fresh;
        };
        const std::string temporary = User(std::string(row.file) + ".tmp");

        for (const testkit::FileFault& fault : testkit::FileFaultPoints(fresh.size())) {
            SCOPED_TRACE(fault.name);
            m_folders.WriteUser(row.file, old);
            std::remove(temporary.c_str());
            LogCapture log;
            EXPECT_TRUE(testkit::RunWithFault(fault, row.file, row.writeNew)) << "the fault did not strike";
            const std::vector<uint8_t> after = testkit::ReadFile(User(row.file));
            if (fault.keepsOld)
                EXPECT_EQ(after, old);
            else
                EXPECT_TRUE(isNew(after));
            if (!fault.kill) {
                EXPECT_FALSE(testkit::FileExists(temporary));
                // A failure names the file; so does a folder that could not be flushed after the rename.
                EXPECT_EQ(log.Names(row.file), fault.keepsOld || fault.step == OsFileStep::SyncFolder);
            }
            row.writeNew();
            EXPECT_TRUE(isNew(testkit::ReadFile(User(row.file)))) << "the next write";
        }
    }
}

} // namespace
