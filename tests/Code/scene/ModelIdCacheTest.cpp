/*
 * Tests the file that remembers which model id each directory entry resolved to. The first load
 * searches by name and writes the ids in entry order on closing; later loads take them by
 * position, compare names and search again where they differ. ReadDirectories runs one such load
 * in the order the cache needs: reset, open, one lookup per entry, close. The cache and the model
 * table are static, so the fixture resets both around each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Code/scene/ModelDefStore.h"
#include "OS/OsFile.h"
#include "testkit/ByteWriter.h"
#include "testkit/TempFolders.h"

namespace {

constexpr const char* kCacheFile = "MODELS\\MINFO.BIN";

class ModelIdCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        CModelDefStore::Clear();
        CModelDefStore::AddAtomic(10)->SetName("lamp");
        CModelDefStore::AddPed(20)->SetName("male01");
        CModelDefStore::AddVehicle(400)->SetName("landstal");
        CModelIdCache::ResetForLoad();
    }
    void TearDown() override
    {
        CModelIdCache::ResetForLoad();
        CModelDefStore::Clear();
    }

    // One level load's directory reading: the ids the entries resolve to (-1 for none).
    std::vector<int32_t> ReadDirectories(const std::vector<std::string>& entries, bool* replayed = nullptr)
    {
        // Closing leaves the cache disabled, so without this reset a second load would not use the
        // file.
        CModelIdCache::ResetForLoad();
        CModelIdCache::Open(kCacheFile);
        if (replayed)
            *replayed = CModelIdCache::IsLoaded();
        std::vector<int32_t> ids;
        for (const std::string& name : entries) {
            // Unlike FindByName, Lookup writes -1 on a miss; a leftover -5 would show that it
            // wrote nothing.
            int32_t id = -5;
            CModelDef* def = CModelIdCache::Lookup(name.c_str(), &id);
            EXPECT_EQ(def, id >= 0 ? CModelDefStore::Get(id) : nullptr) << name;
            ids.push_back(id);
        }
        CModelIdCache::Close();
        return ids;
    }
    std::vector<uint8_t> CacheBytes() const { return testkit::ReadFile(m_folders.UserFolder() + "/" + kCacheFile); }
    // The file's form: the ids, then zeros up to the whole list.
    static std::vector<uint8_t> FileOf(const std::vector<uint16_t>& ids)
    {
        testkit::ByteWriter w;
        for (uint16_t id : ids)
            w.U16(id);
        std::vector<uint8_t> bytes = w.Take();
        // The file always has its full size, so unused places read as id 0. Only the name
        // comparison tells such a place from a real entry.
        bytes.resize(CModelIdCache::kFileSize, 0);
        return bytes;
    }

    testkit::TempFolders m_folders;
};

TEST_F(ModelIdCacheTest, WrittenOnceToTheUserFolderThenReplayed)
{
    const std::vector<std::string> entries = {"lamp", "special01", "LANDSTAL", "male01"};
    const std::vector<int32_t> expect = {10, -1, 400, 20};
    bool replayed = true;
    EXPECT_EQ(ReadDirectories(entries, &replayed), expect);
    EXPECT_FALSE(replayed);
    EXPECT_TRUE(CModelIdCache::IsDisabled());

    const std::vector<uint8_t> file = CacheBytes();
    // A miss is recorded as 0xFFFF, which keeps the later ids at their positions.
    EXPECT_EQ(file, FileOf({10, 0xFFFF, 400, 20}));
    EXPECT_FALSE(testkit::FileExists(m_folders.DataFolder() + "/" + kCacheFile));

    // The second load replays the file and leaves it as it was.
    const int64_t written = OsFileModificationTime(OS_FILE_USER, kCacheFile);
    EXPECT_EQ(ReadDirectories(entries, &replayed), expect);
    EXPECT_TRUE(replayed);
    EXPECT_EQ(CacheBytes(), file);
    // Equal bytes alone could hide a rewrite with the same content; the time shows that nothing
    // was written.
    EXPECT_EQ(OsFileModificationTime(OS_FILE_USER, kCacheFile), written);

    // Closed caches stay closed: later lookups search by name.
    int32_t id = -1;
    EXPECT_NE(CModelIdCache::Lookup("male01", &id), nullptr);
    EXPECT_EQ(id, 20);
}

TEST_F(ModelIdCacheTest, StaleEntriesAreSearchedForAndTheListWrittenAgain)
{
    const std::vector<std::string> before = {"lamp", "male01", "special01"};

    struct Case {
        const char* what;
        std::vector<std::string> entries;
        std::vector<int32_t> expect;
    };
    // In the third case the fourth lookup meets a padding zero. No model has id 0 here, so
    // landstal is searched for and recorded as 400.
    const Case cases[] = {
        {"entries moved", {"male01", "lamp", "special01"}, {20, 10, -1}},
        {"a recorded miss now names a model", {"lamp", "male01", "landstal"}, {10, 20, 400}},
        {"more entries than recorded", {"lamp", "male01", "special01", "landstal"}, {10, 20, -1, 400}},
        {"fewer entries", {"lamp"}, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Otherwise the next case would begin from the file corrected by the previous one.
        std::remove((m_folders.UserFolder() + "/" + kCacheFile).c_str());
        ReadDirectories(before); // the file of the first layout
        EXPECT_EQ(ReadDirectories(c.entries), c.expect);
        // The corrected file replays the new layout without a correction.
        bool replayed = false;
        const std::vector<uint8_t> corrected = CacheBytes();
        EXPECT_EQ(ReadDirectories(c.entries, &replayed), c.expect);
        EXPECT_TRUE(replayed);
        EXPECT_EQ(CacheBytes(), corrected);
    }

    // Definitions changed since the file was made: the entry's recorded model has another name now.
    ReadDirectories(before);
    // Position 1 still records 20, but that model's name no longer matches, so the search finds 21
    // and the file is corrected.
    CModelDefStore::Get(20)->SetName("male02");
    CModelDefStore::AddPed(21)->SetName("male01");
    EXPECT_EQ(ReadDirectories(before), (std::vector<int32_t>{10, 21, -1}));
    EXPECT_EQ(CacheBytes(), FileOf({10, 21, 0xFFFF}));
}

TEST_F(ModelIdCacheTest, FilesOfAnotherSizeAreRebuilt)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> longer = FileOf({10});
    longer.push_back(0);
    std::vector<uint8_t> shorter = FileOf({20});
    shorter.pop_back();
    const Case cases[] = {{"empty", {}}, {"one id short", shorter}, {"a byte too long", longer}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_folders.WriteUser(kCacheFile, c.bytes);
        bool replayed = true;
        EXPECT_EQ(ReadDirectories({"male01"}, &replayed), std::vector<int32_t>{20});
        // The whole file is turned down on its size. The right id alone wouldn't prove that, since
        // a wrong entry is also corrected by searching.
        EXPECT_FALSE(replayed);
        EXPECT_EQ(CacheBytes(), FileOf({20}));
    }
}

TEST_F(ModelIdCacheTest, RecordsNoMoreIdsThanItsCapacity)
{
    // The last three entries have no place in the list. The final one differs from the rest, so
    // its id must come from a search, on the replay as well.
    std::vector<std::string> entries(CModelIdCache::kIdCapacity + 3, "lamp");
    entries.back() = "male01";
    const std::vector<int32_t> ids = ReadDirectories(entries);
    EXPECT_EQ(ids.back(), 20);
    EXPECT_EQ(CacheBytes().size(), static_cast<size_t>(CModelIdCache::kFileSize));
    bool replayed = false;
    const std::vector<int32_t> again = ReadDirectories(entries, &replayed);
    EXPECT_TRUE(replayed);
    EXPECT_EQ(again, ids);
}

} // namespace
