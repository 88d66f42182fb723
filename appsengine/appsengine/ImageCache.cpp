#include "appsengine/appsengine/ImageCache.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include "OS/OsHostPaths.h"
#include "OS/ui/UiRunLoop.h"

namespace {

constexpr double kCleanupInterval = 3.0;
constexpr double kMaxIdle = 3.0;
constexpr int kMaxNesting = 64;

// A parsed JSON value; objects keep their members in file order.
struct DescriptionValue {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0.0;
    std::string text;
    std::vector<DescriptionValue> items;
    // Object members: keys[i] names values[i].
    std::vector<std::string> keys;
    std::vector<DescriptionValue> values;

    const DescriptionValue* member(const char* key) const
    {
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key)
                return &values[i];
        return nullptr;
    }
};

class DescriptionReader {
public:
    explicit DescriptionReader(const std::string& text) : m_s(text) {}

    std::optional<DescriptionValue> document()
    {
        DescriptionValue v;
        if (!value(v, 0))
            return std::nullopt;
        skipSpace();
        if (m_pos != m_s.size())
            return std::nullopt;
        return v;
    }

private:
    void skipSpace()
    {
        while (m_pos < m_s.size() && (m_s[m_pos] == ' ' || m_s[m_pos] == '\t' || m_s[m_pos] == '\n' || m_s[m_pos] == '\r'))
            ++m_pos;
    }
    bool literal(const char* word)
    {
        const std::string w(word);
        if (m_s.compare(m_pos, w.size(), w) != 0)
            return false;
        m_pos += w.size();
        return true;
    }
    static void appendUtf8(std::string& out, uint32_t c)
    {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    bool string(std::string& out)
    {
        if (m_pos >= m_s.size() || m_s[m_pos] != '"')
            return false;
        ++m_pos;
        while (m_pos < m_s.size()) {
            const char c = m_s[m_pos++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_s.size())
                return false;
            const char e = m_s[m_pos++];
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                if (m_pos + 4 > m_s.size())
                    return false;
                uint32_t code = 0;
                for (int i = 0; i < 4; ++i) {
                    const char h = m_s[m_pos++];
                    code <<= 4;
                    if (h >= '0' && h <= '9')
                        code |= uint32_t(h - '0');
                    else if (h >= 'a' && h <= 'f')
                        code |= uint32_t(h - 'a' + 10);
                    else if (h >= 'A' && h <= 'F')
                        code |= uint32_t(h - 'A' + 10);
                    else
                        return false;
                }
                appendUtf8(out, code);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }
    bool value(DescriptionValue& v, int depth)
    {
        if (depth > kMaxNesting)
            return false;
        skipSpace();
        if (m_pos >= m_s.size())
            return false;
        const char c = m_s[m_pos];
        if (c == '{') {
            v.kind = DescriptionValue::Object;
            ++m_pos;
            skipSpace();
            if (m_pos < m_s.size() && m_s[m_pos] == '}')
                return ++m_pos, true;
            for (;;) {
                skipSpace();
                std::string key;
                if (!string(key))
                    return false;
                skipSpace();
                if (m_pos >= m_s.size() || m_s[m_pos] != ':')
                    return false;
                ++m_pos;
                DescriptionValue item;
                if (!value(item, depth + 1))
                    return false;
                v.keys.push_back(std::move(key));
                v.values.push_back(std::move(item));
                skipSpace();
                if (m_pos < m_s.size() && m_s[m_pos] == ',') {
                    ++m_pos;
                    continue;
                }
                if (m_pos < m_s.size() && m_s[m_pos] == '}')
                    return ++m_pos, true;
                return false;
            }
        }
        if (c == '[') {
            v.kind = DescriptionValue::Array;
            ++m_pos;
            skipSpace();
            if (m_pos < m_s.size() && m_s[m_pos] == ']')
                return ++m_pos, true;
            for (;;) {
                DescriptionValue item;
                if (!value(item, depth + 1))
                    return false;
                v.items.push_back(std::move(item));
                skipSpace();
                if (m_pos < m_s.size() && m_s[m_pos] == ',') {
                    ++m_pos;
                    continue;
                }
                if (m_pos < m_s.size() && m_s[m_pos] == ']')
                    return ++m_pos, true;
                return false;
            }
        }
        if (c == '"') {
            v.kind = DescriptionValue::String;
            return string(v.text);
        }
        if (literal("true")) {
            v.kind = DescriptionValue::Bool;
            v.number = 1.0;
            return true;
        }
        if (literal("false")) {
            v.kind = DescriptionValue::Bool;
            return true;
        }
        if (literal("null"))
            return true;
        const size_t start = m_pos;
        while (m_pos < m_s.size() && (std::isdigit(uint8_t(m_s[m_pos])) || m_s[m_pos] == '-' || m_s[m_pos] == '+' ||
                                      m_s[m_pos] == '.' || m_s[m_pos] == 'e' || m_s[m_pos] == 'E'))
            ++m_pos;
        if (m_pos == start)
            return false;
        const std::string number = m_s.substr(start, m_pos - start);
        char* end = nullptr;
        v.kind = DescriptionValue::Number;
        v.number = std::strtod(number.c_str(), &end);
        return end && *end == '\0';
    }

    const std::string& m_s;
    size_t m_pos = 0;
};

// A member read as an integer: numbers truncated, numeric strings accepted; 0 otherwise.
int32_t EntryInt(const DescriptionValue& entry, const char* key)
{
    const DescriptionValue* m = entry.member(key);
    if (!m)
        return 0;
    double d = 0.0;
    if (m->kind == DescriptionValue::Number)
        d = m->number;
    else if (m->kind == DescriptionValue::String)
        d = std::strtod(m->text.c_str(), nullptr);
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
    if (image)
        m_cache[name] = image;
    return image;
}

void ImageCache::loadPackedImageFile(const std::string& name, const std::string& category)
{
    const std::optional<std::string> text = ReadDescriptionText(CacheDataPath(name + ".json"));
    if (!text)
        return;
    const std::optional<DescriptionValue> doc = DescriptionReader(*text).document();
    if (!doc || doc->kind != DescriptionValue::Object)
        return;
    CategoryTable& table = m_packDataCategorys[category];
    for (size_t k = 0; k < doc->keys.size(); ++k) {
        const std::string& key = doc->keys[k];
        const DescriptionValue& entries = doc->values[k];
        // An empty or malformed entry list describes nothing.
        if (entries.kind != DescriptionValue::Array || entries.items.empty())
            continue;
        const int32_t mip = entries.items.size() >= 2 ? 1 : 0;
        const DescriptionValue& entry = entries.items[size_t(mip)];
        if (entry.kind != DescriptionValue::Object)
            continue;
        const DescriptionValue* packed = entry.member("PackedPath");
        const std::string path = packed && packed->kind == DescriptionValue::String ? packed->text : std::string();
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
        table[SubImageHash(key)] = std::move(data);
    }
}

std::shared_ptr<cachedImage> ImageCache::getCachedImage(const std::string& name, const std::string& category)
{
    const std::string key = name + category;
    auto hit = m_imageCache.find(key);
    if (hit != m_imageCache.end()) {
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
    if (!m_cleanupStarted)
        cleanupCaches();
    m_imageCache[key] = entry;
    return entry;
}

void ImageCache::emptyCache(bool aggressive)
{
    if (aggressive)
        mAggressivelyClearCache = true;
    m_cache.clear();
    m_packedImageCache.clear();
    m_imageCache.clear();
}

void ImageCache::cleanupCaches()
{
    m_cleanupStarted = true;
    const double now = UiNow();
    ++m_cleanupRuns;
    if (m_cleanupRuns % 10 == 0 || mAggressivelyClearCache) {
        emptyCache(false);
    } else {
        std::vector<std::string> stale;
        for (const auto& [key, entry] : m_imageCache)
            if (entry->mLastUsed < now - kMaxIdle)
                stale.push_back(key);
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
    UiScheduleTimer(kCleanupInterval, false, [] {
        if (g_imageCache)
            g_imageCache->cleanupCaches();
    });
}
