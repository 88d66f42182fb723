#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OS/OsCloud.h"
#include "OS/OsHostPaths.h"
#include "testkit/TempFolders.h"

namespace {

double g_cloudNow = 1000.0;
double FakeClock()
{
    return g_cloudNow;
}

std::string Text(const iCloudSaveData* d)
{
    return d ? std::string(d->m_pData.begin(), d->m_pData.end()) : "<none>";
}

class OsCloudTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        OsCloudReset();
        g_cloudNow = 1000.0;
        OsCloudSetClock(FakeClock);
    }
    void TearDown() override
    {
        OsCloudReset();
        OsCloudSetClock(nullptr);
    }
    void WriteDoc(const std::string& name, const std::string& text)
    {
        m_folders.WriteUser("iCloud/Documents/" + name, text);
    }

    testkit::TempFolders m_folders;
};

TEST_F(OsCloudTest, ASlotIsTheFirstBaseNameAndNumberFoundInTheDocumentsAddress)
{
    // Loaded in name order; a later document of the same slot replaces an earlier one.
    WriteDoc("QZCloudSave1.mps", "one");
    WriteDoc("QZCloudSave7.mps", "seven");          // no slot 7: dropped
    WriteDoc("QZCloudSave10.mps", "ten");           // holds "QZCloudSave1": slot 1
    WriteDoc("QZCloudSave10.mps.tmp", "cut");       // a write a crash left behind: not a document
    WriteDoc("QZCloudSave21.mps", "twenty-one");    // holds "QZCloudSave2": slot 2
    WriteDoc("qzcloudsave0.mps", "lower");          // the query's prefix test minds the case
    WriteDoc("Other0.mps", "other");

    OsCloudSetContainerName("QZCloudSave");
    OsCloudStartQuery();
    EXPECT_EQ(Text(OsCloudSaveSlot(0)), "<none>");
    EXPECT_EQ(Text(OsCloudSaveSlot(1)), "ten");
    EXPECT_TRUE(OsCloudSaveSlot(1)->m_bHasUpdate);
    EXPECT_EQ(Text(OsCloudSaveSlot(2)), "twenty-one");
    EXPECT_EQ(OsCloudSaveSlot(3), nullptr);
    EXPECT_EQ(OsCloudSaveSlot(-1), nullptr);
}

TEST_F(OsCloudTest, UpdatesReloadAtMostEveryThirtySeconds)
{
    WriteDoc("QZCloudSave0.mps", "first");
    OsCloudSetContainerName("QZCloudSave");
    OsCloudStartQuery();
    ASSERT_EQ(Text(OsCloudSaveSlot(0)), "first");

    g_cloudNow = 1010.0;
    WriteDoc("QZCloudSave0.mps", "second!");
    OsCloudService();
    EXPECT_EQ(Text(OsCloudSaveSlot(0)), "first");   // 10 seconds after the load: dropped

    g_cloudNow = 1030.0;
    WriteDoc("QZCloudSave0.mps", "third!!!");
    OsCloudService();
    EXPECT_EQ(Text(OsCloudSaveSlot(0)), "third!!!");

    g_cloudNow = 1100.0;
    OsCloudService();   // nothing changed: no notice, the slot stays
    EXPECT_EQ(Text(OsCloudSaveSlot(0)), "third!!!");
}

TEST_F(OsCloudTest, SavedSlotDocumentIsFoundByTheQuery)
{
    OsCloudSetContainerName("QZCloudSave");
    OsCloudStartQuery();
    EXPECT_EQ(OsCloudSaveSlot(2), nullptr);

    const uint8_t bytes[] = {0, 1, 2, 255};
    OsCloudAccess()->SaveDataToCloud(2, bytes, 4);
    EXPECT_EQ(testkit::ReadFile(m_folders.UserFolder() + "/iCloud/Documents/QZCloudSave2.mps"),
              std::vector<uint8_t>(bytes, bytes + 4));
    g_cloudNow += 30.0;
    OsCloudService();
    ASSERT_NE(OsCloudSaveSlot(2), nullptr);
    EXPECT_EQ(OsCloudSaveSlot(2)->m_pData, std::vector<uint8_t>(bytes, bytes + 4));
}

TEST_F(OsCloudTest, WithoutAContainerTheQueryOnlyLogs)
{
    OsHostFolders none;   // no user folder: no container can be made
    OsHostSetFolders(none);
    testing::internal::CaptureStdout();
    OsCloudStartQuery();
    OsCloudService();
    OsCloudAccess()->SaveDataToCloud(0, reinterpret_cast<const uint8_t*>("x"), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("No iCloud access\n"), std::string::npos);
    EXPECT_EQ(out.find("No iCloud access\n"), out.rfind("No iCloud access\n"));
    EXPECT_NE(out.find("No Cloud Access\n"), std::string::npos);
    EXPECT_EQ(OsCloudAccess()->baseCloudName, "iCloudSave");
    for (int32_t s = 0; s < kCloudSaveSlotCount; ++s)
        EXPECT_EQ(OsCloudSaveSlot(s), nullptr);
}

TEST_F(OsCloudTest, KeyValueStoreKeepsValuesAndSeesOutsideChanges)
{
    OsCloudKeyValueStart();   // key-value mode off: nothing
    EXPECT_EQ(OsCloudAccess(), nullptr);

    OsCloudSetKeyValueMode(true);
    OsCloudKeyValueStart();
    iCloudKeyValueStore* store = OsCloudAccess()->store;
    ASSERT_NE(store, nullptr);
    store->setString("slot", "2");
    EXPECT_FALSE(store->synchronize());
    EXPECT_FALSE(OsCloudKeyValueChanged());

    // Another writer replaces the file (a longer text, so the change shows within the same second).
    m_folders.WriteUser("iCloud/KeyValueStore.json", R"({"slot": "1", "name": "outside", "n": 5})");
    OsCloudService();
    EXPECT_TRUE(OsCloudKeyValueChanged());
    EXPECT_EQ(store->stringForKey("name"), "outside");
    EXPECT_EQ(store->stringForKey("n"), "");   // not text
    OsCloudKeyValueStop();

    // A broken file is not taken; the values stand.
    m_folders.WriteUser("iCloud/KeyValueStore.json", "{\"slot\": ");
    store->synchronize();
    EXPECT_EQ(store->stringForKey("slot"), "1");
}

} // namespace
