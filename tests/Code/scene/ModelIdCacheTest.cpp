#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/scene/ModelDefStore.h"
#include "OS/OsFile.h"
#include "testkit/ByteWriter.h"
#include "testkit/TempFolders.h"

namespace {

constexpr const char* kCacheFile = "MINFO.BIN";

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
        CModelIdCache::ResetForLoad();
        CModelIdCache::Open(kCacheFile, CModelIdCache::DefinitionTableKey());
        if (replayed)
            *replayed = CModelIdCache::IsLoaded();
        std::vector<int32_t> ids;
        for (const std::string& name : entries) {
            int32_t id = -5;
            CModelDef* def = CModelIdCache::Lookup(name.c_str(), &id);
            EXPECT_EQ(def, id >= 0 ? CModelDefStore::Get(id) : nullptr) << name;
            ids.push_back(id);
        }
        CModelIdCache::Close();
        return ids;
    }
    std::vector<uint8_t> CacheBytes() const { return testkit::ReadFile(m_folders.UserFolder() + "/" + kCacheFile); }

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
    const std::vector<uint8_t> header = testkit::ByteWriter()
                                            .U32(CModelIdCache::kMagic)
                                            .U32(CModelIdCache::kVersion)
                                            .U32(CModelIdCache::DefinitionTableKey())
                                            .U32(4)
                                            .U16(10)
                                            .U16(0xFFFF)
                                            .U16(400)
                                            .U16(20)
                                            .Take();
    EXPECT_EQ(file, header);
    EXPECT_FALSE(testkit::FileExists(m_folders.DataFolder() + "/" + kCacheFile));

    // The second load replays the file and leaves it as it was.
    const int64_t written = OsFileModificationTime(OS_FILE_USER, kCacheFile);
    EXPECT_EQ(ReadDirectories(entries, &replayed), expect);
    EXPECT_TRUE(replayed);
    EXPECT_EQ(CacheBytes(), file);
    EXPECT_EQ(OsFileModificationTime(OS_FILE_USER, kCacheFile), written);

    // Closed caches stay closed: later lookups search by name.
    int32_t id = -1;
    EXPECT_NE(CModelIdCache::Lookup("male01", &id), nullptr);
    EXPECT_EQ(id, 20);
}

TEST_F(ModelIdCacheTest, StaleCachesAreRebuiltNotResolvedToNull)
{
    const std::vector<std::string> before = {"lamp", "male01", "special01"};
    ReadDirectories(before);

    struct Case {
        const char* what;
        std::vector<std::string> entries;
        std::vector<int32_t> expect;
    };
    const Case cases[] = {
        {"entries moved", {"male01", "lamp", "special01"}, {20, 10, -1}},
        {"a recorded miss now names a model", {"lamp", "male01", "landstal"}, {10, 20, 400}},
        {"more entries than recorded", {"lamp", "male01", "special01", "landstal"}, {10, 20, -1, 400}},
        {"fewer entries", {"lamp"}, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadDirectories(before); // back to the first layout
        EXPECT_EQ(ReadDirectories(c.entries), c.expect);
        // The rewritten file replays the new layout cleanly.
        bool replayed = false;
        EXPECT_EQ(ReadDirectories(c.entries, &replayed), c.expect);
        EXPECT_TRUE(replayed);
    }

    // Definitions changed since the file was made: the header does not match, so the file is not replayed.
    ReadDirectories(before);
    CModelDefStore::AddAtomic(11)->SetName("lamp2");
    bool replayed = true;
    EXPECT_EQ(ReadDirectories({"lamp2", "lamp"}, &replayed), (std::vector<int32_t>{11, 10}));
    EXPECT_FALSE(replayed);
    EXPECT_EQ(ReadDirectories({"lamp2", "lamp"}, &replayed), (std::vector<int32_t>{11, 10}));
    EXPECT_TRUE(replayed);
}

TEST_F(ModelIdCacheTest, DamagedFilesAreIgnoredAndRebuilt)
{
    const uint32_t key = CModelIdCache::DefinitionTableKey();
    auto withHeader = [key](uint32_t magic, uint32_t version, uint32_t count, int32_t ids) {
        testkit::ByteWriter w;
        w.U32(magic).U32(version).U32(key).U32(count);
        for (int32_t i = 0; i < ids; ++i)
            w.U16(10);
        return w.Take();
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"short header", {1, 2, 3}},
        {"wrong magic", withHeader(0x12345678, CModelIdCache::kVersion, 1, 1)},
        {"wrong version", withHeader(CModelIdCache::kMagic, 9, 1, 1)},
        {"count beyond the ids", withHeader(CModelIdCache::kMagic, CModelIdCache::kVersion, 5, 1)},
        {"count beyond the capacity", withHeader(CModelIdCache::kMagic, CModelIdCache::kVersion, 0xFFFFFFFF, 1)},
        {"trailing bytes", withHeader(CModelIdCache::kMagic, CModelIdCache::kVersion, 1, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_folders.WriteUser(kCacheFile, c.bytes);
        bool replayed = true;
        EXPECT_EQ(ReadDirectories({"male01"}, &replayed), std::vector<int32_t>{20});
        EXPECT_FALSE(replayed);
        EXPECT_EQ(CacheBytes().size(), static_cast<size_t>(CModelIdCache::kHeaderSize + 2));
    }
}

TEST_F(ModelIdCacheTest, RecordsNoMoreIdsThanItsCapacity)
{
    std::vector<std::string> entries(CModelIdCache::kIdCapacity + 3, "lamp");
    entries.back() = "male01";
    const std::vector<int32_t> ids = ReadDirectories(entries);
    EXPECT_EQ(ids.back(), 20);
    EXPECT_EQ(CacheBytes().size(), static_cast<size_t>(CModelIdCache::kHeaderSize + 2 * CModelIdCache::kIdCapacity));
    bool replayed = false;
    const std::vector<int32_t> again = ReadDirectories(entries, &replayed);
    EXPECT_TRUE(replayed);
    EXPECT_EQ(again, ids);
}

} // namespace
