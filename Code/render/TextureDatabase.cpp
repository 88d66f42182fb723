/*
 * Keeps named texture databases and streams their images in and out under a texel budget. Load
 * reads the description, thumbnails and pack, and BuildIndex sorts the entries into hash buckets;
 * LookupTexture then searches the active databases and returns a texture that may at first show
 * only a thumbnail. Such entries wait in queues until UpdateResidency, meant to be called with the
 * seconds passed, evicts released textures and loads full images. An entry's state says which list
 * its index is on, so state and lists must change together. Entries are found again by address, so
 * the entry array must not move once BuildIndex has run.
 */
#include "Code/render/TextureDatabase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Code/Core/GameApp.h"
#include "Code/Core/GameSteps.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqShader.h"
#include "Code/render/RqTexture.h"
#include "Code/render/SgDevice.h"
#include "Code/render/SgDeviceInternal.h"
#include "Code/scene/SgImage.h"
#include "Code/scene/SgImagePng.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsDevice.h"
#include "OS/OsFile.h"
#include "OS/OsLog.h"
#include "OS/OsThread.h"

// Holds the databases that Load finished; TextureDatabaseShutdown deletes what is still in it.
std::vector<TextureDatabase*> TextureDatabase::loaded;
// Borrowed pointers in order of activation. The order matters, because a later database overrides
// an earlier one in LookupTexture.
std::vector<TextureDatabase*> TextureDatabase::active;
// Indexed by detailIndex - 1 and shared by all databases. Each filled slot holds a texture
// reference of its own.
std::vector<SgTexture*> TextureDatabase::detailTextures;
// Counts top-level texels (width times height), not bytes. LoadEntry and EvictUntil only return
// their amounts; their callers adjust this total.
int32_t TextureDatabase::residentTexels = 0;
// Zero or negative: the texels loaded beyond the allowance of earlier updates, still to be paid
// back.
int32_t TextureDatabase::carriedAllowance = 0;
int32_t TextureDatabase::budget = 0x2D00000;
// In texels per second, since UpdateResidency multiplies it by the elapsed seconds.
int32_t TextureDatabase::streamRate = 512000;
// While this is set, NoteDrawn ignores what is drawn, so a loading frame does not change the
// streaming order.
bool TextureDatabase::loadingFrame = false;

namespace {

constexpr size_t kSuffixSize = 128;
char s_siblingSuffix[kSuffixSize] = "";

uint32_t (*s_pumpClock)() = nullptr;
bool s_pumpStarted = false;
uint32_t s_pumpLast = 0;
bool s_pumpDrawing = false;

// Removes one element, putting the last in its place.
bool RemoveSwap(std::vector<uint32_t>& list, uint32_t value)
{
    // The order of the list is not kept: removing 4 from {4, 7, 9} leaves {9, 7}. At most one
    // match is removed, which is enough while an index is on a list only once.
    for (size_t i = 0; i < list.size(); i++) {
        if (list[i] == value) {
            list[i] = list.back();
            list.pop_back();
            return true;
        }
    }
    return false;
}

// Turns the pixel format code stored in the files into the render queue's own format number. A
// code that is not listed becomes format 0.
uint32_t QueueFormatOf(uint32_t code)
{
    switch (code) {
    case 0x1909: return 5;
    case 0x190A: return 6;
    case 0x8033: return 4;
    case 0x8034: return 3;
    case 0x8363: return 2;
    case 0x83F0: return 7;
    case 0x83F1: return 8;
    case 0x83F2: return 9;
    case 0x83F3: return 10;
    case 0x8C00: return 16;
    case 0x8C01: return 14;
    case 0x8C02: return 17;
    case 0x8C03: return 15;
    case 0x8D64: return 18;
    default: return 0;
    }
}

// Zero does not count as a power of two. For 8, 8 & 7 is 0 and the test passes; for 12, 12 & 11 is
// 8 and it fails.
bool IsPowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

RqTexture* QueueTextureOf(const SgTexture* texture)
{
    if (!texture || !texture->raster)
        return nullptr;
    const GlRasterExt* ext = GlRasterGetExt(texture->raster);
    return ext ? ext->texture : nullptr;
}

// Measures the device texture, not the raster, so a thumbnail counts with its own small size and a
// texture without a device texture counts as 0.
uint32_t TexelsOf(const SgTexture* texture)
{
    const RqTexture* q = QueueTextureOf(texture);
    return q ? q->width * q->height : 0;
}

// Whether a holder has the raster locked: its pixels are in use and the raster must stay.
bool RasterLocked(SgRaster* raster)
{
    const GlRasterExt* ext = raster ? GlRasterGetExt(raster) : nullptr;
    return ext && (ext->flags & (GL_RASTER_LOCKED_READ | GL_RASTER_LOCKED_WRITE));
}

// Gives the texture the fresh raster. A locked raster is not destroyed under its holder: it stays the texture's
// raster and takes over the fresh one's device texture, hints and (at the same layout) texels; the fresh shell goes.
SgRaster* ReplaceRaster(SgTexture* texture, SgRaster* fresh)
{
    SgRaster* old = texture->raster;
    if (!RasterLocked(old)) {
        if (old)
            SgRasterDestroy(old);
        SgTextureSetRaster(texture, fresh);
        return fresh;
    }
    GlRasterExt* to = GlRasterGetExt(old);
    GlRasterExt* from = GlRasterGetExt(fresh);
    // The old pixel block is written in place, never swapped, because the lock holder has a
    // pointer into it. Copying needs the same size, stride and depth, and a lock on level 0.
    if (old->pixels && fresh->pixels && to->lockedLevel == 0 && old->width == fresh->width &&
        old->height == fresh->height && old->stride == fresh->stride && old->depth == fresh->depth)
        memcpy(old->pixels, fresh->pixels, static_cast<size_t>(old->stride) * static_cast<size_t>(old->height));
    if (to->texture && !to->target && gRenderQueue)
        RqTextureDelete(to->texture);
    to->texture = from->texture;
    // Ownership of the device texture moves to the old raster, so the destruction of the fresh
    // shell below must not find it there.
    from->texture = nullptr;
    to->compressedFormat = from->compressedFormat;
    to->alpha = from->alpha;
    to->cube = from->cube;
    // The lock and CPU-copy bits describe the old raster's own pixels and stay with it. All other
    // bits describe the texture just taken over and come from the fresh raster.
    const uint32_t own = GL_RASTER_LOCKED_READ | GL_RASTER_LOCKED_WRITE | GL_RASTER_KEEP_CPU_COPY;
    to->flags = (to->flags & own) | (from->flags & ~own);
    old->databaseEntry = fresh->databaseEntry;
    SgRasterDestroy(fresh);
    return old;
}

// width x height RGBA8888 texels of a database image of exactly that size; false when its size or format does not
// allow it.
bool ImageTexels(const TextureDatabaseImage& image, uint32_t width, uint32_t height, uint8_t* out)
{
    // Formats 0 to 4 and 7 to 10 can be converted; others, such as 5 or 14, are refused. The
    // byte-size test keeps the conversion from reading past the end of the image data.
    const uint32_t format = QueueFormatOf(image.descriptor.code);
    const bool converts = format <= 4 || (format >= 7 && format <= 10);
    if (!image.data || !converts || image.descriptor.width != width || image.descriptor.Height() != height ||
        RqTextureByteSize(width, height, format) > image.totalSize)
        return false;
    ConvertToRgba8(out, image.data, width, height, format);
    return true;
}

void ReleaseHook(void* entry, SgTexture*) { TextureDatabase::ReleaseEntryTexture(static_cast<TextureDatabaseEntry*>(entry)); }

// The database name becomes a directory and a file name under texdb, so separators and ".." are
// refused, as are empty names and names too long for a path buffer.
bool NameIsSafe(const char* name)
{
    return name && *name && !strchr(name, '/') && !strchr(name, '\\') && !strstr(name, "..") &&
           strlen(name) < kTexDbPathSize;
}

} // namespace

// The smaller budget is 15,728,640 texels, a third of the larger one, 47,185,920.
int32_t TexDbBudgetFor(int32_t performanceTier, int32_t modelId)
{
    return (performanceTier == 1 || performanceTier == 2 || modelId == 9) ? 0xF00000 : 0x2D00000;
}

// A low-end device gets the lowest rate whether or not it has compressed formats. Otherwise the
// rate is higher without compression.
int32_t TexDbStreamRateFor(bool lowEnd, bool hasCompression)
{
    if (lowEnd)
        return 225280;
    return hasCompression ? 512000 : 768000;
}

// Reads gRqCaps, so the device capabilities must be known before this is called.
void TextureDatabaseInitLimits()
{
    TextureDatabase::budget = TexDbBudgetFor(OsDevicePerformanceTier(), OsDeviceModelId());
    const bool compression = gRqCaps.hasDxt || gRqCaps.hasAtc || gRqCaps.hasPvrtc;
    TextureDatabase::streamRate = TexDbStreamRateFor(gRqCaps.lowEndDevice != 0, compression);
}

void TextureDatabaseShutdown()
{
    // The destructor takes the database out of the loaded list, which is what ends this loop.
    while (!TextureDatabase::loaded.empty())
        delete TextureDatabase::loaded.back();
    TextureDatabase::active.clear();
    TextureDatabase::detailTextures.clear();
    TextureDatabase::residentTexels = 0;
    TextureDatabase::carriedAllowance = 0;
    s_siblingSuffix[0] = 0;
}

// Always 0, so GetByName never turns "player" into "playerhi".
int32_t UseHighDetailPlayerTextures() { return 0; }

void TextureDatabaseSetPumpClock(uint32_t (*clock)())
{
    s_pumpClock = clock;
    // Times from two clocks cannot be compared, so the next pump call only records a new starting
    // time.
    s_pumpStarted = false;
}

// Draws a loading frame at most once every 34 ms while long loads run. With calls at 100, 120 and
// 134, the first only sets the start, the second is too early and the third draws. The unsigned
// difference stays right when the clock wraps past zero.
void TextureDatabasePumpLoading()
{
    const uint32_t now = s_pumpClock ? s_pumpClock() : OsTimeMilliseconds();
    if (!s_pumpStarted) {
        s_pumpStarted = true;
        s_pumpLast = now;
        return;
    }
    // A frame drawn here can load textures itself; its loads do not draw another frame inside it.
    if (now - s_pumpLast < 34 || s_pumpDrawing)
        return;
    s_pumpDrawing = true;
    if (CLoadingProgress::active)
        GAME_STEP(CLoadingProgress::Render());
    else
        GAME_STEP(CGameLoadingFrame());
    s_pumpDrawing = false;
    // This is the time taken before drawing, so the time spent on the frame counts towards the
    // next interval.
    s_pumpLast = now;
}

TextureDatabase::TextureDatabase(const char* databaseName)
{
    const size_t length = strlen(databaseName);
    // If the allocation fails the name stays null; Load checks for that and gives the database up.
    name = static_cast<char*>(GameMalloc(length + 1));
    if (name)
        memcpy(name, databaseName, length + 1);
}

// The order matters. References held by the detail slots go first, because EvictUntil frees only
// textures whose one reference is the database's. What is left after eviction is detached, and
// only then are the entries and their names freed. The database must also leave both static lists,
// or later lookups would reach freed memory.
TextureDatabase::~TextureDatabase()
{
    if (pack)
        OsFileClose(pack);
    pack = nullptr;
    for (TextureDatabaseEntry& e : entries) {
        if (!(e.flags & TEXDB_IS_DETAIL) || e.detailIndex == 0 || e.detailIndex > detailTextures.size())
            continue;
        SgTexture*& slot = detailTextures[e.detailIndex - 1];
        // Another database may have put its own texture in this slot since, so only a slot that
        // still holds this entry's texture is released.
        if (slot && slot == e.texture) {
            SgTextureDestroy(slot);
            slot = nullptr;
        }
    }
    residentTexels -= static_cast<int32_t>(EvictUntil(static_cast<uint32_t>(budget)));
    // Textures still referenced elsewhere outlive the database: they lose the database's reference and their link.
    for (TextureDatabaseEntry& e : entries) {
        if (!(e.flags & TEXDB_AFFILIATE) && e.texture)
            SgTextureDestroy(DetachEntryTexture(e));
        GameFree(e.name);
        GameFree(e.affiliate);
    }
    entries.clear();
    for (size_t i = 0; i < loaded.size(); i++)
        if (loaded[i] == this)
            loaded.erase(loaded.begin() + static_cast<ptrdiff_t>(i));
    Deactivate(this);
    for (TextureDatabaseCategory& c : categories)
        GameFree(c.name);
    FreeImages();
    GameFree(name);
}

TextureDatabase* TextureDatabase::GetByName(const char* databaseName)
{
    if (!databaseName)
        return nullptr;
    if (strcmp(databaseName, "player") == 0 && UseHighDetailPlayerTextures())
        databaseName = "playerhi";
    // Archive names give database names in any case ("TEXDB\\VRX3.IMG" names "vrx3"): data file names are not
    // case-sensitive.
    for (TextureDatabase* db : loaded)
        if (strcasecmp(db->name, databaseName) == 0)
            return db;
    return nullptr;
}

// Returns the finished database, or null if the name, the format or the description is no good.
// Missing thumbnails or a missing pack are only logged, since the database still works with less
// detail.
TextureDatabase* TextureDatabase::Load(const char* databaseName, int32_t fmt)
{
    if (!databaseName)
        return nullptr;
    // A database that is already loaded is returned as it is, whatever format the caller asks for.
    for (TextureDatabase* db : loaded)
        if (strcmp(db->name, databaseName) == 0)
            return db;
    if (!NameIsSafe(databaseName) || fmt < 0 || fmt > TEXDB_FORMAT_AUTO)
        return nullptr;
    auto* db = new TextureDatabase(databaseName);
    if (!db->name) {
        delete db;
        return nullptr;
    }
    // PVRTC is preferred, then the DXT set, which also serves devices with ATC, and ETC is the
    // fallback. After this fmt is a real format and can index the extension table.
    if (fmt == TEXDB_FORMAT_AUTO)
        fmt = gRqCaps.hasPvrtc ? TEXDB_FORMAT_PVR : (gRqCaps.hasDxt || gRqCaps.hasAtc) ? TEXDB_FORMAT_DXT
                                                                                      : TEXDB_FORMAT_ETC;
    db->format = fmt;
    if (!db->ReadDescription()) {
        delete db;
        return nullptr;
    }
    static const char* const kExtensions[TEXDB_FORMAT_COUNT] = {"unc", "dxt", "360", "ps3", "pvr", "etc"};
    if (!db->ReadThumbnails(fmt))
        OsLogFormat("texture database \"%s\": texdb/%s/%s.%s.tmb does not read with its description; the database "
                    "has no thumbnails and no pack",
                    databaseName, databaseName, databaseName, kExtensions[fmt]);
    else if (!db->OpenPack(fmt))
        OsLogFormat("texture database \"%s\": the pack texdb/%s/%s.%s.dat %s; its textures go without their full "
                    "images",
                    databaseName, databaseName, databaseName, kExtensions[fmt],
                    db->packSize ? "ends early" : "cannot be opened");
    // Must come after the thumbnails and pack offsets are read, as it reorders them along with the
    // entries, and before any entry index or address is kept, since both change here.
    db->BuildIndex();
    SgTextureSetDatabaseHooks(LookupTexture, ReleaseHook);
    for (size_t i = 0; i < db->entries.size(); i++) {
        const TextureDatabaseEntry& e = db->entries[i];
        if (!(e.flags & TEXDB_IS_DETAIL) || (e.flags & TEXDB_AFFILIATE) || e.detailIndex == 0)
            continue;
        // detailIndex counts from 1 and 0 means none, so index 5 needs at least five slots and
        // uses slot 4.
        if (detailTextures.size() < e.detailIndex)
            detailTextures.resize(e.detailIndex, nullptr);
        SgTexture* texture = db->GetEntryTexture(static_cast<int32_t>(i));
        SgTexture*& slot = detailTextures[e.detailIndex - 1];
        // The slot already holds a reference to this very texture; going on would release it and
        // then take it again.
        if (slot == texture)
            continue;
        if (slot)
            SgTextureDestroy(slot);
        slot = texture;
        if (texture)
            SgTextureAddRef(texture);
    }
    // Only a complete database is listed, so GetByName never returns one whose loading failed.
    loaded.push_back(db);
    return db;
}

// Activating a database twice changes nothing: it keeps its first place in the order.
void TextureDatabase::Activate(TextureDatabase* db)
{
    if (!db)
        return;
    for (TextureDatabase* a : active)
        if (a == db)
            return;
    active.push_back(db);
}

void TextureDatabase::Deactivate(TextureDatabase* db)
{
    for (size_t i = 0; i < active.size(); i++) {
        if (active[i] == db) {
            active.erase(active.begin() + static_cast<ptrdiff_t>(i));
            return;
        }
    }
}

void TextureDatabase::SetSiblingSuffix(const char* suffix)
{
    // A null suffix becomes the empty string, which turns the variant search in LookupTexture off.
    // Longer suffixes are cut to 127 characters.
    snprintf(s_siblingSuffix, sizeof(s_siblingSuffix), "%s", suffix ? suffix : "");
}

const char* TextureDatabase::GetSiblingSuffix() { return s_siblingSuffix; }

// Sorts the entries by hash bucket, so that a bucket is one contiguous range of the entry array,
// and applies the same order to the tables that run parallel to it.
void TextureDatabase::BuildIndex()
{
    const uint32_t n = static_cast<uint32_t>(entries.size());
    uint32_t b = 8;
    // The bucket count is the smallest power of two above n / 16, but at least 8. For 1000
    // entries, n >> 4 is 62 and b becomes 64; for 100 it is 6 and b is 8.
    if (n >= 16) {
        b = 1;
        while (b <= (n >> 4))
            b <<= 1;
        if (b < 8)
            b = 8;
    }
    bucketCount = b;
    std::vector<EntryIndex> pairs(n);
    // Each pair remembers the entry's old position, from which the other tables are reordered
    // below.
    for (uint32_t i = 0; i < n; i++)
        pairs[i] = EntryIndex{i, entries[i].hash % b};
    if (n)
        qsort(pairs.data(), n, sizeof(EntryIndex), EntryIndex::sort);

    std::vector<TextureDatabaseEntry> sorted(n);
    for (uint32_t i = 0; i < n; i++)
        sorted[i] = entries[pairs[i].entry];
    entries.swap(sorted);
    std::vector<TextureDatabaseImage>& table = images[format];
    // A table is reordered only if it has one element per entry. One of another length, such as an
    // empty one when no thumbnails were read, is left alone.
    if (table.size() == n) {
        std::vector<TextureDatabaseImage> reordered(n);
        for (uint32_t i = 0; i < n; i++)
            reordered[i] = table[pairs[i].entry];
        table.swap(reordered);
    }
    if (packOffsets.size() == n) {
        std::vector<uint32_t> reordered(n);
        for (uint32_t i = 0; i < n; i++)
            reordered[i] = packOffsets[pairs[i].entry];
        packOffsets.swap(reordered);
    }
    // An empty bucket starts where the next non-empty one does, so every range [start b, start b+1) is its own.
    bucketStarts.assign(b + 1, n);
    // Going backwards makes the lowest index of each bucket the last one written, which is its
    // start.
    for (uint32_t i = n; i-- > 0;)
        bucketStarts[pairs[i].bucket] = i;
    // With three entries in buckets 1, 1 and 4 of 8, the starts are first 3 except for start 1 = 0
    // and start 4 = 2. This pass lowers starts 2 and 3 to 2 and start 0 to 0, so bucket 1 is [0,
    // 2) and bucket 2 is the empty range [2, 2).
    for (uint32_t k = b; k-- > 0;)
        if (bucketStarts[k] > bucketStarts[k + 1])
            bucketStarts[k] = bucketStarts[k + 1];
    entries.shrink_to_fit();
    bucketStarts.shrink_to_fit();
    table.shrink_to_fit();
    packOffsets.shrink_to_fit();
}

// Returns the index of the real entry behind a name, or -1. An affiliate entry is only an alias,
// so the search starts again with the name it points to. The sibling flag is only ever set here,
// never cleared, so a caller can gather it over several databases.
int32_t TextureDatabase::FindEntry(const char* textureName, bool* sibling) const
{
    // Before BuildIndex has run there are no buckets, and the modulo below would divide by zero.
    if (!bucketCount || bucketStarts.size() != bucketCount + 1)
        return -1;
    const char* wanted = textureName;
    // An alias chain visits each entry at most once; a longer chain is a loop.
    for (size_t step = 0; step <= entries.size(); step++) {
        const uint32_t hash = RqShaderStringHash(wanted);
        const uint32_t b = hash % bucketCount;
        int32_t found = -1;
        for (uint32_t i = bucketStarts[b]; i < bucketStarts[b + 1]; i++) {
            // Comparing the full hash first avoids most string compares among entries that merely
            // share a bucket.
            if (entries[i].hash == hash && strcmp(entries[i].name, wanted) == 0) {
                found = static_cast<int32_t>(i);
                break;
            }
        }
        if (found < 0)
            return -1;
        const TextureDatabaseEntry& e = entries[static_cast<size_t>(found)];
        // An alias on the way counts too, not just the entry the chain ends at.
        if (e.flags & TEXDB_HAS_SIBLING)
            *sibling = true;
        if (!(e.flags & TEXDB_AFFILIATE))
            return found;
        wanted = e.affiliate;
    }
    return -1;
}

// Asks every active database, and the last one that knows the name wins. If a suffix is set and an
// entry met on the way is marked as having a sibling, "name_suffix" is searched for as well, and a
// hit replaces the plain result even if it lies in another database. Without such a hit the plain
// result stands.
SgTexture* TextureDatabase::LookupTexture(const char* textureName)
{
    if (active.empty() || !textureName)
        return nullptr;
    TextureDatabase* winner = nullptr;
    int32_t index = -1;
    bool sibling = false;
    for (TextureDatabase* db : active) {
        const int32_t i = db->FindEntry(textureName, &sibling);
        if (i >= 0) {
            winner = db;
            index = i;
        }
    }
    if (sibling && s_siblingSuffix[0]) {
        // The variant name is cut to 127 characters.
        char variant[kSuffixSize];
        const size_t nameLength = strnlen(textureName, kSuffixSize - 1);
        memcpy(variant, textureName, nameLength);
        size_t used = nameLength;
        // A name that already fills 127 characters leaves no room for the underscore or the
        // suffix, and the terminator then goes into the last byte.
        if (used < kSuffixSize - 1)
            variant[used++] = '_';
        const size_t suffixLength = strnlen(s_siblingSuffix, kSuffixSize - 1 - used);
        memcpy(variant + used, s_siblingSuffix, suffixLength);
        variant[used + suffixLength] = 0;
        // The variant's own sibling flag is not used, so a variant never leads to a further
        // variant.
        bool ignored = false;
        for (TextureDatabase* db : active) {
            const int32_t i = db->FindEntry(variant, &ignored);
            if (i >= 0) {
                winner = db;
                index = i;
            }
        }
    }
    return winner ? winner->GetEntryTexture(index) : nullptr;
}

// Tells by address alone whether an entry belongs to this database. The static functions use this
// to find an entry's owner among the loaded databases.
int32_t TextureDatabase::IndexOf(const TextureDatabaseEntry* entry) const
{
    if (entries.empty() || entry < entries.data() || entry >= entries.data() + entries.size())
        return -1;
    return static_cast<int32_t>(entry - entries.data());
}

const TextureDatabaseCategory* TextureDatabase::CategoryOf(const TextureDatabaseEntry& entry) const
{
    return entry.category < categories.size() ? &categories[entry.category] : nullptr;
}

// Returns the entry's texture, creating it on first use and reviving it if it had been released.
// No reference is added, so a caller that keeps the texture must add its own, as Load does for the
// detail slots.
SgTexture* TextureDatabase::GetEntryTexture(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        return nullptr;
    TextureDatabaseEntry& e = entries[static_cast<size_t>(index)];
    if (e.flags & TEXDB_AFFILIATE)
        return nullptr;
    if (e.texture) {
        // The full image is still there, so taking the entry off the evictable list is enough and
        // nothing is read again.
        if (e.State() == TEXDB_STATE_RELEASED_LOADED) {
            RemoveSwap(evictableList, static_cast<uint32_t>(index));
            e.SetState(TEXDB_STATE_LOADED);
        } else if (e.State() == TEXDB_STATE_RELEASED_QUEUED) {
            // The texture was released before its full image arrived; it goes back to waiting for
            // it.
            QueueEntry(index);
        }
        return e.texture;
    }
    // Stream mode 1 reads the full image at once. Other modes show the thumbnail first and leave
    // the full image to the queues.
    if (e.StreamMode() == 1) {
        residentTexels += static_cast<int32_t>(LoadEntry(index));
    } else {
        static const TextureDatabaseImage kEmpty{};
        const std::vector<TextureDatabaseImage>& table = images[format];
        // Without a thumbnail an empty image is used, which still gives a texture object to hand
        // out until the full image comes.
        SetEntryTexture(e, static_cast<size_t>(index) < table.size() ? table[static_cast<size_t>(index)] : kEmpty);
        if (e.texture)
            QueueEntry(index);
    }
    return e.texture;
}

void TextureDatabase::QueueEntry(int32_t index)
{
    TextureDatabaseEntry& e = entries[static_cast<size_t>(index)];
    // Mode 2 entries go to the front of a list that is served from the front, and the others to
    // the back of one that is served from the back, so in both the newest request tends to load
    // first.
    if (e.StreamMode() == 2) {
        priorityList.insert(priorityList.begin(), static_cast<uint32_t>(index));
        e.SetState(TEXDB_STATE_PRIORITY);
    } else {
        normalQueue.push_back(static_cast<uint32_t>(index));
        e.SetState(TEXDB_STATE_QUEUED);
    }
}

// Called with the entry of a texture that was drawn. If its full image is still waiting in the
// normal queue, the entry moves to the drawn list, which UpdateResidency serves earlier.
void TextureDatabase::NoteDrawn(const TextureDatabaseEntry* entry)
{
    if (loadingFrame || !entry)
        return;
    for (TextureDatabase* db : loaded) {
        const int32_t index = db->IndexOf(entry);
        if (index < 0)
            continue;
        TextureDatabaseEntry& e = db->entries[static_cast<size_t>(index)];
        if (e.State() == TEXDB_STATE_QUEUED) {
            e.SetState(TEXDB_STATE_PRIORITY);
            RemoveSwap(db->normalQueue, static_cast<uint32_t>(index));
            db->drawnList.push_back(static_cast<uint32_t>(index));
        }
        return;
    }
}

// Being drawn gives precedence for one update only. What did not get loaded returns to the normal
// queue and must be drawn again to move ahead.
void TextureDatabase::RequeueDrawn()
{
    for (uint32_t index : drawnList) {
        entries[index].SetState(TEXDB_STATE_QUEUED);
        normalQueue.push_back(index);
    }
    drawnList.clear();
}

// Does not free anything: the database keeps the texture so that a new request can revive it. An
// entry still waiting leaves its queue, and a loaded one becomes evictable.
void TextureDatabase::ReleaseEntryTexture(TextureDatabaseEntry* entry)
{
    for (TextureDatabase* db : loaded) {
        const int32_t index = db->IndexOf(entry);
        if (index < 0)
            continue;
        const uint32_t i = static_cast<uint32_t>(index);
        switch (entry->State()) {
        case TEXDB_STATE_QUEUED:
        case TEXDB_STATE_PRIORITY:
            entry->SetState(TEXDB_STATE_RELEASED_QUEUED);
            // The priority state covers both the drawn and the priority list, so all the lists are
            // tried; those without the index stay as they are.
            RemoveSwap(db->normalQueue, i);
            RemoveSwap(db->drawnList, i);
            RemoveSwap(db->priorityList, i);
            break;
        case TEXDB_STATE_LOADED:
            entry->SetState(TEXDB_STATE_RELEASED_LOADED);
            db->evictableList.push_back(i);
            break;
        default:
            break;
        }
        return;
    }
}

// Reads the full image and returns its texels, which the caller must add to residentTexels. The
// entry counts as loaded even if reading failed, so a broken image is not tried again at every
// update.
uint32_t TextureDatabase::LoadEntry(int32_t index)
{
    TextureDatabaseEntry& e = entries[static_cast<size_t>(index)];
    if (format == TEXDB_FORMAT_UNC) {
        char path[kTexDbPathSize];
        if (SourcePath(path, sizeof(path), e.name))
            LoadSourcePng(e, path);
    } else {
        TextureDatabaseImage image{};
        uint8_t* buffer = nullptr;
        // Reported only if there is a pack, and at most three times for each database.
        if (!ReadPackImage(index, image, buffer) && pack && ++unreadImages <= 3)
            OsLogFormat("texture database \"%s\": the image of \"%s\" does not read from its pack; the texture "
                        "goes without it%s",
                        name, e.name, unreadImages == 3 ? " (further images are not reported)" : "");
        // Low-tier devices drop the top level of mipmapped images unless the category or format keeps it.
        const TextureDatabaseCategory* category = CategoryOf(e);
        // Format 7 is left whole because its CPU copy is kept only for an image that covers the
        // whole raster, which a halved one would not.
        if (image.data && gRqCaps.lowEndDevice && image.descriptor.HasMips() && image.descriptor.width > 4 &&
            !(category && category->onfoot == 10) && e.FormatCode() != 7) {
            const uint32_t top = TexDbLevelBytes(image.descriptor.code, image.descriptor.width, image.descriptor.Height());
            if (top <= image.totalSize) {
                image.descriptor.width = static_cast<uint16_t>(image.descriptor.width >> 1);
                // Halves the height while keeping the mip bit on top: 0x8080, a height of 128 with
                // mips, becomes 0x8040, a height of 64.
                image.descriptor.heightAndMip =
                    static_cast<uint16_t>(0x8000 | ((image.descriptor.heightAndMip & 0x7FFF) >> 1));
                image.data += top;
                image.totalSize -= top;
            }
        }
        SetEntryTexture(e, image);
        // Freed through the buffer pointer, because image.data may have moved past the dropped
        // level.
        GameFree(buffer);
    }
    e.SetState(TEXDB_STATE_LOADED);
    return TexelsOf(e.texture);
}

// Reads one record: four 16-bit descriptor fields, a 32-bit length and a 32-bit escape value, all
// little-endian, then the payload. On success the caller must free the buffer, into which
// image.data points. On failure the image is empty and the buffer null.
bool TextureDatabase::ReadPackImage(int32_t index, TextureDatabaseImage& image, uint8_t*& buffer)
{
    image = TextureDatabaseImage{};
    buffer = nullptr;
    const uint32_t offset = static_cast<size_t>(index) < packOffsets.size() ? packOffsets[static_cast<size_t>(index)]
                                                                           : kTexDbNoOffset;
    uint8_t head[16];
    // The offset is compared with packSize before the subtraction, which would otherwise wrap
    // round for an offset past the end.
    if (pack && offset != kTexDbNoOffset && offset <= packSize && packSize - offset >= 16 &&
        OsFileSeek(pack, static_cast<int32_t>(offset)) == OS_FILE_OK &&
        OsFileRead(pack, head, sizeof(head)) == OS_FILE_OK) {
        const TextureDatabaseDescriptor d{static_cast<uint16_t>(head[0] | head[1] << 8),
                                          static_cast<uint16_t>(head[2] | head[3] << 8),
                                          static_cast<uint16_t>(head[4] | head[5] << 8),
                                          static_cast<uint16_t>(head[6] | head[7] << 8)};
        // The top byte is made unsigned before it is shifted, since a value of 128 or more does
        // not fit a signed int after a shift by 24.
        const uint32_t length = static_cast<uint32_t>(head[8] | head[9] << 8 | head[10] << 16) |
                                static_cast<uint32_t>(head[11]) << 24;
        const uint32_t escape = static_cast<uint32_t>(head[12] | head[13] << 8 | head[14] << 16) |
                                static_cast<uint32_t>(head[15]) << 24;
        const uint64_t total = TexDbTotalSize(d);
        const uint32_t block = TexDbBlockSize(d.code);
        // The stored length includes the four bytes of the escape value, so a length of 100 means
        // 96 bytes of payload.
        const uint32_t payload = length >= 4 ? length - 4 : 0;
        if (length >= 4 && payload <= packSize - offset - 16 && total <= kTexDbMaxImageBytes) {
            // The size is rounded up to a whole block and then to a multiple of 8: a total of 10
            // with blocks of 3 gives 12, then 16. An empty image still gets 8 bytes, because a
            // non-null data pointer is what marks success.
            size_t size = (total + block - 1) / block * block;
            size = (size + 7) & ~static_cast<size_t>(7);
            buffer = static_cast<uint8_t*>(GameCalloc(1, size ? size : 8));
            bool ok = buffer != nullptr;
            // A non-zero escape means the payload is run-length packed; zero means the bytes are
            // stored as they are.
            if (ok && escape) {
                auto* packed = static_cast<uint8_t*>(GameMalloc(payload ? payload : 1));
                ok = packed && (payload == 0 || OsFileRead(pack, packed, static_cast<int32_t>(payload)) == OS_FILE_OK) &&
                     TexDbDecodeRle(packed, payload, escape, block, buffer, static_cast<size_t>(total));
                GameFree(packed);
            } else if (ok) {
                // A plain payload may be longer than the image, and then only the image's bytes
                // are read.
                ok = payload >= total &&
                     (total == 0 || OsFileRead(pack, buffer, static_cast<int32_t>(total)) == OS_FILE_OK);
            }
            if (ok) {
                image.descriptor = d;
                image.totalSize = static_cast<uint32_t>(total);
                image.data = buffer;
            }
        }
    }
    if (!image.data) {
        GameFree(buffer);
        buffer = nullptr;
        return false;
    }
    return true;
}

// Gives an entry the texels of an image. An existing texture object is kept and only its raster
// changes, so those who hold the texture see the full image replace the thumbnail. If no raster
// can be made, the entry stays as it was.
SgTexture* TextureDatabase::SetEntryTexture(TextureDatabaseEntry& entry, const TextureDatabaseImage& image)
{
    SgRaster* raster = CreateRasterFromImage(image, entry);
    if (!raster)
        return entry.texture;
    if (entry.texture) {
        // The returned raster must be used from here on: if the old one was locked, the fresh one
        // has been destroyed.
        raster = ReplaceRaster(entry.texture, raster);
    } else {
        entry.texture = SgTextureCreate(raster);
        if (!entry.texture) {
            SgRasterDestroy(raster);
            return nullptr;
        }
        SgTextureSetName(entry.texture, entry.name);
    }
    // The entry's flags are applied on every call, since each new raster starts without them.
    GlRasterExt* ext = GlRasterGetExt(raster);
    if (ext) {
        if (entry.flags & TEXDB_BIAS) {
            ext->flags |= 0x80;
            if (ext->texture)
                ext->texture->SetAnisotropy(1);
        }
        if ((entry.flags & TEXDB_HAS_DETAIL) && entry.detailIndex)
            ext->flags |= 0x40;
        if (entry.flags & TEXDB_CAMERA_NORMALS)
            ext->flags |= 0x20;
        if (entry.flags & TEXDB_NO_DEPTH_WRITE)
            ext->flags |= 0x10;
        if (entry.flags & TEXDB_DECAL_BIAS)
            ext->flags |= 0x200;
        if (entry.flags & TEXDB_NO_ALPHA_TEST)
            ext->flags |= 0x400;
    }
    return entry.texture;
}

SgRaster* TextureDatabase::CreateRasterFromImage(const TextureDatabaseImage& image, TextureDatabaseEntry& entry)
{
    const bool translucent = entry.FormatCode() == 7 || entry.AlphaMode() != 0;
    int32_t flags = SG_RASTER_TYPE_TEXTURE | (translucent ? 0x500 : 0x600);
    if (entry.flags & TEXDB_MIPMAPS)
        flags |= SG_RASTER_FORMAT_MIPMAP;
    // The raster takes the entry's size, while the device texture below takes the image's. The two
    // differ for thumbnails and for images whose top level was dropped.
    SgRaster* raster = SgRasterCreate(entry.width, entry.height, 32, flags);
    if (!raster)
        return nullptr;
    GlRasterExt* ext = GlRasterGetExt(raster);
    if (!ext) {
        SgRasterDestroy(raster);
        return nullptr;
    }
    ext->compressedFormat = entry.AlphaMode() ? 5 : 1;
    ext->alpha = entry.AlphaMode() != 0;
    ext->cube = 0;

    const TextureDatabaseDescriptor& d = image.descriptor;
    const uint32_t width = d.width, height = d.Height();
    const uint32_t levels = TexDbLevelCount(d);
    RqTexture* texture = RqTextureCreate(QueueFormatOf(d.code), width, height, levels > 1 ? 1 : 0);
    ext->texture = texture;
    // Textures whose sides are not both powers of two get another wrap mode than the rest.
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
        texture->SetWrap(1, 1);
    else
        texture->SetWrap(0, 0);

    // Format 7 keeps an RGBA8888 copy as the raster's pixels, which read locks return. It must cover the raster, so
    // an image of another size (a thumbnail) keeps none; the full image that replaces it does.
    if (entry.FormatCode() == 7 && image.data && static_cast<int32_t>(width) == raster->width &&
        static_cast<int32_t>(height) == raster->height && width && height &&
        RqTextureLevelByteSize(texture, 0) <= image.totalSize) {
        const size_t bytes = static_cast<size_t>(width) * height * 4;
        if (auto* pixels = static_cast<uint8_t*>(GlAlloc(bytes))) {
            memset(pixels, 0, bytes);
            ConvertToRgba8(pixels, image.data, width, height, texture->format);
            raster->pixels = pixels;
            ext->flags |= GL_RASTER_KEEP_CPU_COPY;
        }
    }

    // Levels are uploaded while the data holds them; a level no smaller than the one before reuses its bytes.
    uint32_t position = 0;
    for (uint32_t level = 0; image.data && level < levels; level++) {
        const uint32_t bytes = RqTextureLevelByteSize(texture, level);
        if (bytes == 0 || position > image.totalSize || image.totalSize - position < bytes)
            break;
        texture->UploadMip(level, image.data + position);
        // With levels of 32, 8 and 8 bytes the uploads start at 0, 32 and 32: after the first the
        // position moves by 32, and after the second it stays, because the third level is not
        // smaller.
        if (level + 1 < levels && RqTextureLevelByteSize(texture, level + 1) < bytes)
            position += bytes;
    }
    texture->SetMipMode(levels == 1 ? 0 : 2);
    // This link leads from the raster back to its entry; FetchTexels depends on it and
    // DetachEntryTexture clears it.
    raster->databaseEntry = &entry;
    return raster;
}

// Builds the raster from a PNG instead of a pack image. If any step fails, the texture the entry
// already has stays in use.
void TextureDatabase::LoadSourcePng(TextureDatabaseEntry& entry, const char* path)
{
    SgImage* image = SgImageReadPNG(path);
    if (!image)
        return;
    int32_t width = 0, height = 0, depth = 0, flags = 0;
    SgRaster* raster = nullptr;
    if (SgImageFindRasterFormat(image, SG_RASTER_TYPE_TEXTURE, &width, &height, &depth, &flags))
        raster = SgRasterCreate(width, height, depth, flags);
    if (raster && !SgRasterSetFromImage(raster, image)) {
        SgRasterDestroy(raster);
        raster = nullptr;
    }
    SgImageDestroy(image);
    if (!raster)
        return;
    raster->databaseEntry = &entry;
    if (entry.texture) {
        ReplaceRaster(entry.texture, raster);
    } else {
        entry.texture = SgTextureCreate(raster);
        if (!entry.texture) {
            SgRasterDestroy(raster);
            return;
        }
        SgTextureSetName(entry.texture, entry.name);
    }
}

// Loads entries from one list until it is empty or the limit is passed, and returns the texels
// loaded. List 0 is the priority list, 1 the drawn list, and any other value the normal queue.
uint32_t TextureDatabase::ProcessQueue(int32_t limit, int32_t list)
{
    uint32_t sum = 0;
    for (;;) {
        uint32_t index;
        if (list == 0) {
            if (priorityList.empty())
                break;
            index = priorityList.front();
            priorityList.erase(priorityList.begin());
        } else if (list == 1) {
            if (drawnList.empty())
                break;
            index = drawnList.front();
            drawnList.erase(drawnList.begin());
        } else {
            if (normalQueue.empty())
                break;
            index = normalQueue.back();
            normalQueue.pop_back();
        }
        sum += LoadEntry(static_cast<int32_t>(index));
        // The check follows the load, so one image can overshoot: with a limit of 10,000 and
        // images of 65,536 texels, one is loaded and 65,536 returned. A limit equal to the budget
        // means no limit.
        if (limit != budget && sum > static_cast<uint32_t>(limit))
            break;
        // A frame drawn here can change the lists, so the loop looks at them afresh each round and
        // holds nothing over from the last one.
        TextureDatabasePumpLoading();
    }
    return sum;
}

// Frees released textures, taken from the back of the list, until the target is reached or none
// are left. It returns the texels freed and leaves residentTexels to the caller.
uint32_t TextureDatabase::EvictUntil(uint32_t target)
{
    uint32_t freed = 0;
    while (freed < target && !evictableList.empty()) {
        const uint32_t index = evictableList.back();
        evictableList.pop_back();
        TextureDatabaseEntry& e = entries[index];
        // One reference means only the database holds the texture. With more, somebody still uses
        // it, so it leaves the list and counts as loaded.
        if (e.texture && e.texture->refCount == 1) {
            const uint32_t texels = TexelsOf(e.texture);
            e.texture->refCount = 0;
            SgTextureDestroyNow(e.texture);
            e.texture = nullptr;
            freed += texels;
            e.SetState(texels ? TEXDB_STATE_NONE : TEXDB_STATE_LOADED);
        } else {
            e.SetState(TEXDB_STATE_LOADED);
        }
    }
    return freed;
}

void TextureDatabase::UpdateResidency(bool force, float seconds)
{
    // At 512,000 texels per second and half a second the allowance is 256,000; with a debt of
    // -56,000 carried over, 200,000 remain.
    const int32_t allowance = static_cast<int32_t>(static_cast<float>(streamRate) * seconds);
    int32_t remaining = carriedAllowance + allowance;
    if (residentTexels > budget || force) {
        // Room is made for twice the remaining allowance beyond the budget. With 47,200,000
        // resident, a budget of 47,185,920 and 200,000 remaining, the excess is 14,080 + 400,000 =
        // 414,080.
        int64_t excess = static_cast<int64_t>(residentTexels) + 2 * static_cast<int64_t>(remaining > 0 ? remaining : 0) -
                         budget;
        for (size_t i = loaded.size(); i-- > 0 && (excess > 0 || force);) {
            const uint32_t target = force ? static_cast<uint32_t>(budget) : static_cast<uint32_t>(excess);
            const uint32_t freed = loaded[i]->EvictUntil(target);
            residentTexels -= static_cast<int32_t>(freed);
            excess -= freed;
        }
    }
    // The pass number is the list number of ProcessQueue, so the priority lists of all databases
    // come before any drawn list, and those before any normal queue. Within a pass the database
    // loaded last goes first.
    for (int32_t pass = 0; pass < 3; pass++) {
        for (size_t i = loaded.size(); i-- > 0 && (remaining > 0 || force);) {
            const uint32_t got = loaded[i]->ProcessQueue(force ? budget : remaining, pass);
            residentTexels += static_cast<int32_t>(got);
            remaining -= static_cast<int32_t>(got);
        }
    }
    for (TextureDatabase* db : loaded)
        db->RequeueDrawn();
    // An overshoot is paid back from the next frames; once paid, the allowance starts afresh.
    if (!force)
        carriedAllowance = remaining < 0 ? remaining : 0;
}

void TextureDatabase::ReleaseTextures()
{
    for (TextureDatabaseEntry& e : entries) {
        if ((e.flags & TEXDB_AFFILIATE) || !e.texture)
            continue;
        // A texture someone else still holds leaves the database with its reference dropped, so that the
        // database's own release at its destruction cannot drop that holder's reference a second time.
        if (e.texture->refCount > 1)
            SgTextureDestroy(DetachEntryTexture(e));
        else
            SgTextureDestroy(e.texture);
    }
}

// Cuts the link between an entry and its texture and returns the texture with the database's
// reference still on it, which the caller must drop. The entry must have a texture.
SgTexture* TextureDatabase::DetachEntryTexture(TextureDatabaseEntry& e)
{
    // Only these two states had their texels added to the total; a thumbnail still waiting for its
    // full image was never counted.
    if (e.State() == TEXDB_STATE_LOADED || e.State() == TEXDB_STATE_RELEASED_LOADED)
        residentTexels -= static_cast<int32_t>(TexelsOf(e.texture));
    SgTexture* texture = e.texture;
    e.texture = nullptr;
    if (texture->raster)
        texture->raster->databaseEntry = nullptr;
    return texture;
}

// Fills raster->pixels for a raster that has none, reading its image again from the source file or
// pack. Returns 1 on success and 0 if the raster is unsuitable, belongs to no loaded database, or
// no image of its exact size is found. Palette rasters and sub-rasters are refused.
int32_t TextureDatabase::FetchTexels(SgRaster* raster)
{
    if (!raster || raster->pixels || !raster->databaseEntry || raster->parent != raster ||
        (raster->depth != 32 && raster->depth != 24) || raster->width <= 0 || raster->height <= 0 ||
        (SgRasterGetFormat(raster) & (SG_RASTER_FORMAT_PAL8 | SG_RASTER_FORMAT_PAL4)))
        return 0;
    if (!GlRasterGetExt(raster))
        return 0;
    const auto width = static_cast<uint32_t>(raster->width);
    const auto height = static_cast<uint32_t>(raster->height);
    for (TextureDatabase* db : loaded) {
        const int32_t index = db->IndexOf(static_cast<const TextureDatabaseEntry*>(raster->databaseEntry));
        if (index < 0)
            continue;
        const TextureDatabaseEntry& e = db->entries[static_cast<size_t>(index)];
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        bool got = false;
        if (db->format == TEXDB_FORMAT_UNC) {
            char path[kTexDbPathSize];
            SgImage* source = db->SourcePath(path, sizeof(path), e.name) ? SgImageReadPNG(path) : nullptr;
            if (source) {
                // Sized as the raster made from it.
                if (SgImage* sized = SgImageCreateResampled(source, raster->width, raster->height)) {
                    // Copied row by row, because the stride of the resampled image may be larger
                    // than its row of texels.
                    for (uint32_t y = 0; y < height; y++)
                        memcpy(rgba.data() + static_cast<size_t>(y) * width * 4,
                               sized->pixels + static_cast<size_t>(y) * static_cast<size_t>(sized->stride),
                               static_cast<size_t>(width) * 4);
                    got = true;
                    SgImageDestroy(sized);
                }
                SgImageDestroy(source);
            }
        } else {
            TextureDatabaseImage image{};
            uint8_t* buffer = nullptr;
            if (db->ReadPackImage(index, image, buffer))
                got = ImageTexels(image, width, height, rgba.data());
            GameFree(buffer);
        }
        const std::vector<TextureDatabaseImage>& thumbnails = db->images[db->format];
        // A thumbnail serves as a last resort, and only if it is as large as the raster, since
        // ImageTexels does not scale.
        if (!got && static_cast<size_t>(index) < thumbnails.size())
            got = ImageTexels(thumbnails[static_cast<size_t>(index)], width, height, rgba.data());
        if (!got)
            return 0;
        const size_t bpp = raster->depth == 32 ? 4 : 3;
        if (static_cast<size_t>(raster->stride) < width * bpp)
            return 0;
        auto* pixels = static_cast<uint8_t*>(GlAlloc(static_cast<size_t>(raster->stride) * height));
        if (!pixels)
            return 0;
        // Clears the padding at the end of each row, which the loop below does not write.
        memset(pixels, 0, static_cast<size_t>(raster->stride) * height);
        for (uint32_t y = 0; y < height; y++) {
            uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(raster->stride);
            const uint8_t* from = rgba.data() + static_cast<size_t>(y) * width * 4;
            // A 24-bit raster takes the first three bytes of each texel and leaves out alpha.
            for (uint32_t x = 0; x < width; x++)
                memcpy(row + x * bpp, from + static_cast<size_t>(x) * 4, bpp);
        }
        // Not kept: the unlock frees them.
        raster->pixels = pixels;
        return 1;
    }
    return 0;
}
