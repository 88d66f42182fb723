#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "OS/ui/UiView.h"

// One sub-image of a packed image as its description gives it.
class PackedData {
public:
    PackedData(UiRect r, std::shared_ptr<const std::string> packPath, int32_t level)
        : packedPath(std::move(packPath)), rect(r), mipLevel(level)
    {
    }
    std::shared_ptr<const std::string> packedPath;
    UiRect rect;
    int32_t mipLevel = 0;
    int32_t mXOffset = 0, mYOffset = 0;
    // The untrimmed frame.
    int32_t mWidth = 0, mHeight = 0;
};

// A cached sub-image: the whole packed image and the sub-image's rectangle and placement in it.
class cachedImage {
public:
    cachedImage(UiRect rect, std::shared_ptr<UiImage> image) : mRect(rect), mImage(std::move(image)) {}
    UiRect mRect;
    std::shared_ptr<UiImage> mImage;
    std::string mPath;
    std::string mPackImage;
    int32_t mipLevel = 0, mXOffset = 0, mYOffset = 0, mWidth = 0, mHeight = 0;
    double mLastUsed = 0.0;
};

// The process-wide store of bundle images: loose PNGs kept until the cache is emptied, and sub-images of packed
// images by name and category, dropped by a clean-up every 3 seconds when unused for longer. UI thread only.
class ImageCache {
public:
    static ImageCache& instance();

    // "<name>.png" of the bundle, cached; null when missing or unreadable.
    std::shared_ptr<UiImage> loadImage(const std::string& name);
    // Adds the sub-images described by "<name>.json" to the category; an unreadable description changes nothing.
    void loadPackedImageFile(const std::string& name, const std::string& category);
    // The sub-image "<name>.png" of the category; null when the category does not describe it.
    std::shared_ptr<cachedImage> getCachedImage(const std::string& name, const std::string& category);
    // Empties the three image tables; aggressive makes every later clean-up empty them too.
    void emptyCache(bool aggressive);
    // One clean-up run; schedules the next.
    void cleanupCaches();

    const std::map<std::string, std::shared_ptr<UiImage>>& mCache() const { return m_cache; }
    const std::map<std::string, std::shared_ptr<cachedImage>>& mImageCache() const { return m_imageCache; }
    const std::map<std::string, std::shared_ptr<UiImage>>& mPackedImageCache() const { return m_packedImageCache; }
    bool cleanupStarted() const { return m_cleanupStarted; }

    // Back to the state at creation (tests).
    static void resetForTests();

private:
    using CategoryTable = std::map<size_t, std::shared_ptr<PackedData>>;

    std::map<std::string, std::shared_ptr<UiImage>> m_cache;
    std::map<std::string, std::shared_ptr<cachedImage>> m_imageCache;
    std::map<std::string, std::shared_ptr<UiImage>> m_packedImageCache;
    std::map<std::string, CategoryTable> m_packDataCategorys;
    bool mAggressivelyClearCache = false;

    std::map<std::string, std::shared_ptr<const std::string>> m_packedPaths;
    std::map<std::string, double> m_packedLastUsed;
    bool m_cleanupStarted = false;
    int32_t m_cleanupRuns = 0;
};
