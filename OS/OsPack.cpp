/*
 * Serves files stored uncompressed inside one large pack file, by name. Loading fills a pack's
 * entry list from a separate ".idx" file or, when that cannot be opened, by walking the zip
 * headers, and then sorts it ignoring case so that lookups can be binary searches. Opening an
 * entry opens the pack file again and sets a window at the entry's offset and size. Registered
 * packs sit in a process-wide list guarded by a mutex, and OsPackOpenFile searches them in the
 * order they were registered.
 */
#include "OS/OsPack.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "OS/OsByteReader.h"
#include "OS/OsFile.h"
#include "OS/OsThread.h"

namespace {

constexpr uint32_t kZipLocalHeader = 0x04034B50;
constexpr uint32_t kZipDataDescriptor = 0x08074B50;
constexpr uint32_t kZipLocalHeaderSize = 30;
// Checked before the whole index is read into memory.
constexpr int32_t kMaxIndexFileSize = 64 * 1024 * 1024;
constexpr uint32_t kIndexEntryMinSize = 10;   // offset, size, name length

// Folds ASCII letters only and puts a prefix before the longer name. Sorting and searching must
// both use this same order, or the binary search would miss entries.
int CompareIgnoreCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A name of n bytes; false (nothing read) when fewer remain.
bool ReadChars(OsByteReader& r, size_t n, std::string& out)
{
    // Checked before resizing, so a length field larger than the data left causes no allocation.
    if (!r.Has(n))
        return false;
    out.resize(n);
    return r.Bytes(out.data(), n);
}

// An entry name that could be used to leave the pack's namespace (or hides a NUL) is not served.
bool IsServableName(const std::string& name) { return OsPathIsConfined(name); }

// Expects a count followed by that many records of offset, size, name length and name. Truncation
// or a range outside the pack refuses the whole index, while an unusable name drops only its own
// entry.
bool ReadIndexFile(OsPack* pack, OsFile* idx, int64_t packSize)
{
    const int32_t size = OsFileSize(idx);
    if (size < 4 || size > kMaxIndexFileSize) {
        fprintf(stderr, "OsPack: %s: index file of %d bytes refused\n", pack->fileName.c_str(), size);
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (OsFileSeek(idx, 0) != OS_FILE_OK || OsFileRead(idx, bytes.data(), size) != OS_FILE_OK)
        return false;

    OsByteReader r(bytes.data(), bytes.size());
    uint32_t count = 0;
    r.U32(count);
    // Limits the count before memory is reserved for it: with 100 bytes left after the count, at
    // most 10 entries can fit.
    if (count > r.Remaining() / kIndexEntryMinSize) {
        fprintf(stderr, "OsPack: %s: index count %u exceeds the index file\n", pack->fileName.c_str(), count);
        return false;
    }
    std::vector<OsPackEntry> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        OsPackEntry e;
        uint16_t nameLength = 0;
        if (!r.U32(e.offset) || !r.U32(e.size) || !r.U16(nameLength) || !ReadChars(r, nameLength, e.name)) {
            fprintf(stderr, "OsPack: %s: index entry %u truncated\n", pack->fileName.c_str(), i);
            return false;
        }
        // Widened to 64 bits because two 32-bit values can wrap when added and seem to fit.
        if (static_cast<int64_t>(e.offset) + e.size > packSize) {
            fprintf(stderr, "OsPack: %s: index entry \"%s\" lies outside the pack\n", pack->fileName.c_str(),
                    e.name.c_str());
            return false;
        }
        if (!IsServableName(e.name)) {
            fprintf(stderr, "OsPack: %s: index entry %u has an unusable name\n", pack->fileName.c_str(), i);
            continue;
        }
        entries.push_back(std::move(e));
    }
    // Handed over only after the last record has parsed, so a refused index leaves no partial list
    // behind.
    pack->entries = std::move(entries);
    return true;
}

bool ReadAt(OsFile* file, int64_t pos, void* buffer, int32_t length)
{
    return OsFileSeek(file, static_cast<int32_t>(pos)) == OS_FILE_OK && OsFileRead(file, buffer, length) == OS_FILE_OK;
}

// Follows the local headers from the start of the archive instead of using the central directory.
// The walk ends at the first position without a local header signature, which in an ordinary
// archive is where the central directory begins; entries gathered up to there are kept.
void WalkZipHeaders(OsPack* pack, OsFile* file, int64_t packSize)
{
    int64_t pos = 0;
    while (pos + kZipLocalHeaderSize <= packSize) {
        uint8_t h[kZipLocalHeaderSize];
        if (!ReadAt(file, pos, h, sizeof h) || OsReadLE32(h) != kZipLocalHeader)
            break;
        const uint16_t flags = OsReadLE16(h + 6);
        const uint16_t method = OsReadLE16(h + 8);
        const uint32_t compressedSize = OsReadLE32(h + 18);
        const uint16_t nameLength = OsReadLE16(h + 26);
        const uint16_t extraLength = OsReadLE16(h + 28);
        // The name and the extra field lie between header and data. For a header at 0 with a
        // 10-byte name and no extra field, the data starts at 40, and 100 bytes of it end at 140.
        const int64_t dataStart = pos + kZipLocalHeaderSize + nameLength + extraLength;
        const int64_t dataEnd = dataStart + compressedSize;
        if (dataEnd > packSize) {
            fprintf(stderr, "OsPack: %s: zip entry at %lld runs past the end of the archive\n",
                    pack->fileName.c_str(), static_cast<long long>(pos));
            break;
        }
        std::string name(nameLength, '\0');
        if (nameLength && !ReadAt(file, pos + kZipLocalHeaderSize, name.data(), nameLength))
            break;

        int64_t next = dataEnd;
        // Bit 3 announces a descriptor after the data: three 4-byte fields, with or without a
        // signature in front. Data ending at 140 therefore puts the next header at 156 or 152.
        if (flags & 8) {
            uint8_t d[4];
            const bool descriptor =
                dataEnd + 4 <= packSize && ReadAt(file, dataEnd, d, 4) && OsReadLE32(d) == kZipDataDescriptor;
            next += descriptor ? 16 : 12;
        }

        // Directory entries hold no data to serve; one with an empty name is passed over in the
        // same way.
        const bool directory = name.empty() || name.back() == '/' || name.back() == '\\';
        if (!directory) {
            // Entries are read straight from the pack file with no inflating step, so only method
            // 0 yields the real contents.
            if (method != 0) {
                fprintf(stderr, "OsPack: %s: zip entry \"%s\" is compressed (method %u); only stored entries are "
                        "served\n", pack->fileName.c_str(), name.c_str(), method);
            } else if (name.size() > kOsPackMaxZipName || !IsServableName(name)) {
                fprintf(stderr, "OsPack: %s: zip entry at %lld has an unusable name\n", pack->fileName.c_str(),
                        static_cast<long long>(pos));
            } else {
                pack->entries.push_back(OsPackEntry{static_cast<uint32_t>(dataStart), compressedSize, std::move(name)});
            }
        }
        // Reached for skipped entries too, so one that cannot be served does not hide those after
        // it.
        pos = next;
    }
    pack->entries.shrink_to_fit();
}

// The stable sort keeps names that differ only by case in their index order.
void SortIfNeeded(OsPack* pack)
{
    auto less = [](const OsPackEntry& a, const OsPackEntry& b) { return CompareIgnoreCase(a.name, b.name) < 0; };
    if (!std::is_sorted(pack->entries.begin(), pack->entries.end(), less))
        std::stable_sort(pack->entries.begin(), pack->entries.end(), less);
}

// Brings the name to a common form before searching: one leading "./" or ".\" is dropped,
// backslashes become slashes and trailing spaces go, so ".\Data\Map.bin " looks up "Data/Map.bin".
// Returns -1 when nothing matches.
int32_t FindNormalized(const OsPack* pack, const char* name, size_t maxLength)
{
    if (!pack || !name || pack->entries.empty())
        return -1;
    if (name[0] == '.' && (name[1] == '/' || name[1] == '\\'))
        name += 2;
    std::string key(name);
    // Measured after the leading "./" is dropped but before trailing spaces are trimmed, so those
    // spaces count towards the limit.
    if (key.size() > maxLength)
        return -1;
    std::replace(key.begin(), key.end(), '\\', '/');
    while (!key.empty() && key.back() == ' ')
        key.pop_back();

    int32_t low = 0, high = static_cast<int32_t>(pack->entries.size()) - 1;
    while (low <= high) {
        const int32_t mid = low + (high - low) / 2;
        const int c = CompareIgnoreCase(key, pack->entries[static_cast<size_t>(mid)].name);
        if (c == 0)
            return mid;
        if (c < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return -1;
}

// Mounted packs; never destroyed, so mounted packs stay reachable to the end of the process.
struct PackRegistry {
    // Guards the list of packs below; hold it while reading or changing that list.
    OsMutex* mutex = nullptr;
    std::vector<OsPack*> packs;
};

PackRegistry& Registry()
{
    // The initialiser runs once, even if several threads arrive together, so the mutex exists
    // before anyone can lock it.
    static PackRegistry* registry = [] {
        auto* r = new PackRegistry();
        r->mutex = OsMutexCreate("PermStorage");
        return r;
    }();
    return *registry;
}

} // namespace

int32_t OsPack::FindEntry(const char* name) const { return OsPackFindEntry(this, name); }
// Lookups in an asset pack go through the "assets/" prefix and the ".mp3" fallback; a plain pack
// uses the name as given.
int32_t OsAssetPack::FindEntry(const char* name) const { return OsPackFindAssetEntry(this, name); }

OsPack* OsPackCreate(const char* packFileName)
{
    if (!packFileName || strlen(packFileName) > kOsPackMaxFileName)
        return nullptr;
    // The match is case-sensitive and may fall anywhere in the name, not just at its end.
    OsPack* pack = strstr(packFileName, ".apk") ? new OsAssetPack() : new OsPack();
    if (!OsPackLoadIndex(pack, packFileName)) {
        delete pack;
        return nullptr;
    }
    return pack;
}

// Returns 1 as soon as the pack file itself opens. If an index file exists but is refused, the
// pack loads with no entries and the zip walk is not tried instead.
int32_t OsPackLoadIndex(OsPack* pack, const char* packFileName)
{
    if (!pack || !packFileName)
        return 0;
    OsFile* file = nullptr;
    if (OsFileOpen(OS_FILE_DATA, &file, packFileName, OS_FILE_READ) != OS_FILE_OK)
        return 0;
    pack->fileName = packFileName;
    pack->entries.clear();
    const int64_t packSize = OsFileSize(file);

    // The 8 extra bytes leave room for ".idx" and the terminator after a name of the greatest
    // length OsPackCreate accepts.
    char indexName[kOsPackMaxFileName + 8];
    snprintf(indexName, sizeof indexName, "%s.idx", packFileName);
    OsFile* idx = nullptr;
    if (OsFileOpen(OS_FILE_DATA, &idx, indexName, OS_FILE_READ) == OS_FILE_OK) {
        if (!ReadIndexFile(pack, idx, packSize))
            pack->entries.clear();
        OsFileClose(idx);
    } else {
        WalkZipHeaders(pack, file, packSize);
    }
    // Lookups are binary searches: an index written out of order would hide entries.
    SortIfNeeded(pack);
    OsFileClose(file);
    return 1;
}

int32_t OsPackFindEntry(const OsPack* pack, const char* name)
{
    return FindNormalized(pack, name, kOsPackMaxLookupName);
}

// Looks for "music/theme" as "assets/music/theme" first, then as "assets/music/theme.mp3", so an
// exact name wins over the added extension.
int32_t OsPackFindAssetEntry(const OsPack* pack, const char* name)
{
    if (!pack || !name)
        return -1;
    std::string asset = std::string("assets/") + name;
    if (asset.size() > kOsPackMaxAssetName)
        return -1;
    // The limit is 4 above the one just checked, leaving room for ".mp3" in the second lookup.
    const int32_t index = FindNormalized(pack, asset.c_str(), kOsPackMaxAssetName + 4);
    if (index >= 0)
        return index;
    asset += ".mp3";
    return FindNormalized(pack, asset.c_str(), kOsPackMaxAssetName + 4);
}

// Each call opens its own handle, which then belongs to the caller. Null means a bad index or a
// pack file that could not be opened.
OsFile* OsPackOpenEntry(const OsPack* pack, int32_t index, int32_t mode, uint32_t* outSize)
{
    if (!pack || index < 0 || static_cast<size_t>(index) >= pack->entries.size())
        return nullptr;
    // Pack entries are read-only; a read-ahead open keeps its mode, anything else reads plainly.
    const int32_t openMode = mode == OS_FILE_READ_AHEAD ? OS_FILE_READ_AHEAD : OS_FILE_READ;
    OsFile* file = nullptr;
    // A failed open is tried again after a 30 microsecond pause, up to kOsPackOpenAttempts times
    // in all.
    for (int attempt = 0; attempt < kOsPackOpenAttempts; ++attempt) {
        if (OsFileOpen(OS_FILE_DATA, &file, pack->fileName.c_str(), openMode) == OS_FILE_OK)
            break;
        file = nullptr;
        OsSleepMicroseconds(30);
    }
    if (!file)
        return nullptr;
    const OsPackEntry& e = pack->entries[static_cast<size_t>(index)];
    OsFileSetWindow(file, static_cast<int32_t>(e.offset), static_cast<int32_t>(e.size));
    if (outSize)
        *outSize = e.size;
    return file;
}

// Reads the whole entry, so the buffer must hold at least the entry's size. The handle must be
// open on this pack's file, since the offset comes from this pack's index.
int32_t OsPackReadEntry(const OsPack* pack, OsFile* handle, int32_t index, void* buffer)
{
    if (!pack || !handle || index < 0 || static_cast<size_t>(index) >= pack->entries.size())
        return OS_FILE_ERROR;
    const OsPackEntry& e = pack->entries[static_cast<size_t>(index)];
    const int32_t seek = OsFileSeek(handle, static_cast<int32_t>(e.offset));
    if (seek != OS_FILE_OK)
        return seek;
    return OsFileRead(handle, buffer, static_cast<int32_t>(e.size));
}

// A pack whose file name matches a registered one, ignoring case, is refused with 0 and stays with
// the caller. An accepted pack is deleted by OsPackUnmountAll.
int32_t OsPackRegister(OsPack* pack)
{
    if (!pack)
        return 0;
    PackRegistry& reg = Registry();
    OsMutexLockGuard lock(reg.mutex);
    for (const OsPack* p : reg.packs)
        if (CompareIgnoreCase(p->fileName, pack->fileName) == 0)
            return 0;
    reg.packs.push_back(pack);
    return 1;
}

OsFile* OsPackOpenFile(const char* name, int32_t mode)
{
    if (!name)
        return nullptr;
    PackRegistry& reg = Registry();
    const OsPack* found = nullptr;
    int32_t index = -1;
    {
        OsMutexLockGuard lock(reg.mutex);
        // The first pack that has the name wins, so registration order decides between packs
        // holding the same entry.
        for (const OsPack* p : reg.packs) {
            index = p->FindEntry(name);
            if (index >= 0) {
                found = p;
                break;
            }
        }
    }
    return found ? OsPackOpenEntry(found, index, mode, nullptr) : nullptr;
}

// Drops the index but keeps the object and its file name; lookups then find nothing until the
// index is loaded again.
void OsPackRelease(OsPack* pack)
{
    if (!pack)
        return;
    pack->entries.clear();
    pack->entries.shrink_to_fit();
}

// Does not take the pack off the registered list, so use it only for packs that were not
// registered.
void OsPackDestroy(OsPack* pack)
{
    OsPackRelease(pack);
    delete pack;
}

// Deletes each registered pack, so pointers to them that callers still hold are invalid
// afterwards. The registry and its mutex remain, and new packs can be registered.
void OsPackUnmountAll()
{
    PackRegistry& reg = Registry();
    OsMutexLockGuard lock(reg.mutex);
    for (OsPack* p : reg.packs)
        OsPackDestroy(p);
    reg.packs.clear();
}
