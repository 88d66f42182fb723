/*
 * Loads bundle images from the data folder and hands out shared pointers to them. Descriptions
 * come first: loadPackedImageFile fills a category's table, and getCachedImage then finds a
 * sub-image there, loads its packed image if needed and caches the pair. The first entry built
 * starts a clean-up that reschedules itself and drops what has gone unused. Dropping only releases
 * the cache's share, so an image lives on while a caller still holds it.
 */
#include "appsengine/appsengine/ImageCache.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "OS/OsHostPaths.h"
#include "OS/ui/UiRunLoop.h"

namespace {

constexpr double kCleanupInterval = 3.0;
constexpr double kMaxIdle = 3.0;

using Description = nlohmann::ordered_json;

// A member read as an integer: numbers truncated, numeric strings accepted; 0 otherwise.
int32_t EntryInt(const Description& entry, const char* key)
{
    const auto m = entry.find(key);
    if (m == entry.end())
        return 0;
    double d = 0.0;
    if (m->is_number())
        d = m->get<double>();
    else if (m->is_string())
        d = std::strtod(m->get_ref<const std::string&>().c_str(), nullptr);
    // Casting a double outside the 32-bit range is undefined, so infinities, not-a-number and
    // larger values become 0 first. "12.9" passes and is cut to 12.
    if (!std::isfinite(d) || d > 2147483647.0 || d < -2147483648.0)
        return 0;
    return int32_t(d);
}

std::string CacheDataPath(const std::string& relative) { return OsHostGetFolders().dataFolder + "/" + relative; }

std::optional<std::string> ReadDescriptionText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Descriptions are stored and looked up by this hash of the full file name, ".png" included, so
// both sides must go through it.
size_t SubImageHash(const std::string& name) { return std::hash<std::string>{}(name); }

std::unique_ptr<ImageCache> g_imageCache;

} // namespace

ImageCache& ImageCache::instance()
{
    if (!g_imageCache)
        g_imageCache = std::make_unique<ImageCache>();
    return *g_imageCache;
}

void ImageCache::resetForTests() { g_imageCache.reset(); }

std::shared_ptr<UiImage> ImageCache::loadImage(const std::string& name)
{
    auto it = m_cache.find(name);
    if (it != m_cache.end())
        return it->second;
    std::shared_ptr<UiImage> image = UiImage::FromFile(CacheDataPath(name + ".png"));
    // Failures are not stored, so a later call tries the file again.
    if (image)
        m_cache[name] = image;
    return image;
}

void ImageCache::loadPackedImageFile(const std::string& name, const std::string& category)
{
    const std::optional<std::string> text = ReadDescriptionText(CacheDataPath(name + ".json"));
    if (!text)
        return;
    // With exceptions off, malformed text yields a discarded value, which the object test below
    // turns away.
    const Description doc = Description::parse(*text, nullptr, false);
    if (!doc.is_object())
        return;
    CategoryTable& table = m_packDataCategorys[category];
    for (const auto& [key, entries] : doc.items()) {
        // An empty or malformed entry list describes nothing.
        if (!entries.is_array() || entries.empty())
            continue;
        // The second entry is preferred when there is one, and its index is kept as the mip level:
        // two entries give entry 1 and level 1, a single entry gives entry 0 and level 0.
        const int32_t mip = entries.size() >= 2 ? 1 : 0;
        const Description& entry = entries[size_t(mip)];
        if (!entry.is_object())
            continue;
        const auto packed = entry.find("PackedPath");
        const std::string path =
            packed != entry.end() && packed->is_string() ? packed->get<std::string>() : std::string();
        // Sub-images of the same packed image share one path string.
        std::shared_ptr<const std::string>& shared = m_packedPaths[path];
        if (!shared)
            shared = std::make_shared<const std::string>(path);
        const UiRect rect{float(EntryInt(entry, "xPos")), float(EntryInt(entry, "yPos")),
                          float(EntryInt(entry, "Width")), float(EntryInt(entry, "Height"))};
        auto data = std::make_shared<PackedData>(rect, shared, mip);
        data->mXOffset = EntryInt(entry, "xOffset");
        data->mYOffset = EntryInt(entry, "yOffset");
        data->mWidth = EntryInt(entry, "originalWidth");
        data->mHeight = EntryInt(entry, "originalHeight");
        // A name described again in the same category replaces the earlier description.
        table[SubImageHash(key)] = std::move(data);
    }
}

std::shared_ptr<cachedImage> ImageCache::getCachedImage(const std::string& name, const std::string& category)
{
    const std::string key = name + category;
    auto hit = m_imageCache.find(key);
    if (hit != m_imageCache.end()) {
        // A hit renews only the sub-image's stamp. The packed image's stamp moves when an entry is
        // built from it, so the packed table may let go of an image that entries still hold.
        hit->second->mLastUsed = UiNow();
        return hit->second;
    }
    auto table = m_packDataCategorys.find(category);
    if (table == m_packDataCategorys.end())
        return nullptr;
    auto found = table->second.find(SubImageHash(name + ".png"));
    if (found == table->second.end())
        return nullptr;
    const PackedData& data = *found->second;
    const std::string& path = *data.packedPath;
    std::shared_ptr<UiImage> packed;
    auto cached = m_packedImageCache.find(path);
    if (cached != m_packedImageCache.end()) {
        packed = cached->second;
    } else {
        packed = UiImage::FromFile(CacheDataPath(path));
        // An unreadable packed image stores nothing.
        if (!packed)
            return nullptr;
        m_packedImageCache[path] = packed;
    }
    const double now = UiNow();
    m_packedLastUsed[path] = now;
    auto entry = std::make_shared<cachedImage>(data.rect, packed);
    entry->mPath = name;
    entry->mPackImage = path;
    entry->mipLevel = data.mipLevel;
    entry->mXOffset = data.mXOffset;
    entry->mYOffset = data.mYOffset;
    entry->mWidth = data.mWidth;
    entry->mHeight = data.mHeight;
    entry->mLastUsed = now;
    // This runs before the entry is stored, so a first clean-up that empties the tables cannot
    // remove the entry being returned.
    if (!m_cleanupStarted)
        cleanupCaches();
    m_imageCache[key] = entry;
    return entry;
}

void ImageCache::emptyCache(bool aggressive)
{
    if (aggressive)
        mAggressivelyClearCache = true;
    // The category descriptions stay, so sub-images can be loaded again without reading the JSON
    // again.
    m_cache.clear();
    m_packedImageCache.clear();
    m_imageCache.clear();
}

void ImageCache::cleanupCaches()
{
    m_cleanupStarted = true;
    const double now = UiNow();
    ++m_cleanupRuns;
    // Every tenth run empties everything, loose PNGs included, which no idle test covers.
    if (m_cleanupRuns % 10 == 0 || mAggressivelyClearCache) {
        emptyCache(false);
    } else {
        std::vector<std::string> stale;
        for (const auto& [key, entry] : m_imageCache)
            if (entry->mLastUsed < now - kMaxIdle)
                stale.push_back(key);
        // Keys are gathered first because erasing inside the range loop would invalidate its
        // iterator.
        for (const std::string& key : stale)
            m_imageCache.erase(key);
        stale.clear();
        for (const auto& [path, image] : m_packedImageCache) {
            auto used = m_packedLastUsed.find(path);
            if (used != m_packedLastUsed.end() && used->second < now - kMaxIdle)
                stale.push_back(path);
        }
        for (const std::string& path : stale)
            m_packedImageCache.erase(path);
    }
    // The timer fires once, so each run must set the next. The callback looks the cache up again
    // because a reset may have destroyed it meanwhile.
    UiScheduleTimer(kCleanupInterval, false, [] {
        if (g_imageCache)
            g_imageCache->cleanupCaches();
    });
}
