#include <gtest/gtest.h>

#include "OS/ui/UiRunLoop.h"
#include "appsengine/appsengine/ImageCache.h"
#include "testkit/PackedImageWriter.h"
#include "testkit/TempFolders.h"
#include "testkit/TexDbWriter.h"

namespace {

double g_clock = 0.0;
double FakeClock() { return g_clock; }

class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        g_clock = 100.0;
        UiSetClock(FakeClock);
        UiRunLoopReset();
        ImageCache::resetForTests();
        WritePng("pack/sheet.png", 16, 8);
        WritePng("Loose.png", 2, 2);
        testkit::PackedImageEntry level0{0, 0, 8, 8, "pack/sheet.png", 0, 0, 8, 8};
        testkit::PackedImageEntry level1{8, 0, 4, 4, "pack/sheet.png", 1, 2, 6, 7};
        m_folders.WriteData("sheet.json", testkit::WritePackedImageDescription({
                                              {"One.png", {level0}},
                                              {"Two.png", {level0, level1, level0}},
                                              {"Empty.png", {}},
                                              {"Broken.png", {{0, 0, 1, 1, "pack/missing.png", 0, 0, 1, 1}}},
                                          }));
    }
    void TearDown() override
    {
        UiRunLoopReset();
        ImageCache::resetForTests();
    }
    void WritePng(const std::string& name, uint32_t w, uint32_t h)
    {
        ASSERT_TRUE(testkit::WritePng(m_folders.DataFolder() + "/" + name, w, h, 6, 8,
                                      std::vector<uint8_t>(size_t(w) * h * 4, 255)));
    }
    // Moves the fake clock on and runs what fell due.
    static void Advance(double seconds)
    {
        g_clock += seconds;
        UiRunLoopRunDue();
    }
    testkit::TempFolders m_folders;
};

TEST_F(ImageCacheTest, DescriptionsGiveSubImagesByNameAndCategory)
{
    ImageCache& cache = ImageCache::instance();
    cache.loadPackedImageFile("sheet", "menu");
    EXPECT_EQ(cache.getCachedImage("One", "other"), nullptr);
    EXPECT_EQ(cache.getCachedImage("Nothing", "menu"), nullptr);
    EXPECT_EQ(cache.getCachedImage("Empty", "menu"), nullptr);  // an empty entry list stores nothing
    EXPECT_EQ(cache.getCachedImage("Broken", "menu"), nullptr); // nor does an unreadable packed image
    EXPECT_FALSE(cache.cleanupStarted());

    auto one = cache.getCachedImage("One", "menu");
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(cache.cleanupStarted());
    EXPECT_EQ(one->mipLevel, 0);
    EXPECT_EQ(one->mImage->width, 16);
    auto two = cache.getCachedImage("Two", "menu");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->mipLevel, 1); // the second of three levels
    EXPECT_EQ(two->mRect.x, 8.0f);
    EXPECT_EQ(two->mRect.width, 4.0f);
    EXPECT_EQ((std::vector<int32_t>{two->mXOffset, two->mYOffset, two->mWidth, two->mHeight}),
              (std::vector<int32_t>{1, 2, 6, 7}));
    EXPECT_EQ(two->mPath, "Two");
    EXPECT_EQ(two->mPackImage, "pack/sheet.png");
    EXPECT_EQ(cache.getCachedImage("Two", "menu"), two);

    // The same name in a second category: a second entry sharing the packed image.
    cache.loadPackedImageFile("sheet", "hud");
    auto hudOne = cache.getCachedImage("One", "hud");
    ASSERT_NE(hudOne, nullptr);
    EXPECT_NE(hudOne, one);
    EXPECT_EQ(hudOne->mImage, one->mImage);
    EXPECT_EQ(cache.mPackedImageCache().size(), 1u);

    // A description that fails to parse leaves the category as it was.
    m_folders.WriteData("bad.json", "{\"One.png\": [ {\"xPos\": 3,");
    cache.loadPackedImageFile("bad", "menu");
    cache.loadPackedImageFile("absent", "menu");
    EXPECT_EQ(cache.getCachedImage("One", "menu")->mRect.x, 0.0f);
}

TEST_F(ImageCacheTest, CleanupDropsIdleEntriesEveryThreeSecondsAndEverythingAtTheTenthRun)
{
    ImageCache& cache = ImageCache::instance();
    cache.loadPackedImageFile("sheet", "menu");
    ASSERT_NE(cache.loadImage("Loose"), nullptr);
    EXPECT_EQ(cache.loadImage("Missing"), nullptr);
    ASSERT_NE(cache.getCachedImage("One", "menu"), nullptr); // run 1 now, next at 103
    Advance(1.0);
    ASSERT_NE(cache.getCachedImage("Two", "menu"), nullptr); // at 101
    Advance(1.5);                                            // 102.5
    cache.getCachedImage("One", "menu");                     // refreshes only that entry
    Advance(0.5); // run 2 at 103: One used 0.5 s before, Two 2 s before; both stay
    EXPECT_EQ(cache.mImageCache().size(), 2u);
    Advance(3.0); // run 3 at 106: One used 3.5 s before goes, Two 5 s before too; the packed image, 5 s, too
    EXPECT_TRUE(cache.mImageCache().empty());
    EXPECT_TRUE(cache.mPackedImageCache().empty());
    EXPECT_EQ(cache.mCache().size(), 1u); // loose images stay

    auto again = cache.getCachedImage("One", "menu"); // reads the packed image again, at 106
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(cache.mPackedImageCache().size(), 1u);
    Advance(3.0); // run 4 at 109: used 3 s before, not more: stays
    EXPECT_EQ(cache.mImageCache().size(), 1u);
    EXPECT_EQ(cache.mPackedImageCache().size(), 1u);
    for (int run = 5; run <= 9; ++run) {
        cache.getCachedImage("One", "menu");
        Advance(3.0);
    }
    EXPECT_EQ(cache.mImageCache().size(), 1u);
    EXPECT_EQ(cache.mCache().size(), 1u);
    cache.getCachedImage("One", "menu");
    Advance(3.0); // run 10 empties all three tables
    EXPECT_TRUE(cache.mImageCache().empty());
    EXPECT_TRUE(cache.mPackedImageCache().empty());
    EXPECT_TRUE(cache.mCache().empty());

    // Aggressive emptying makes every later run empty the tables.
    cache.loadImage("Loose");
    cache.emptyCache(true);
    EXPECT_TRUE(cache.mCache().empty());
    cache.loadImage("Loose");
    Advance(3.0);
    EXPECT_TRUE(cache.mCache().empty());
}

} // namespace
