/*
 * Creates, finds, loads and streams reference-counted textures and groups them in dictionaries,
 * with shared state in engine memory reached through one module offset. A request tries the
 * database lookup, then the find hook, then the read hook, which by default loads image files,
 * builds a raster, fills its levels and wraps it in a texture; a newly read texture then joins the
 * current dictionary. Attaching must come first, then the engine's open, which builds the free
 * lists and the default dictionary. Plugins have to be registered before that open, because it
 * fixes the block sizes.
 */
#include "Code/scene/SgTexture.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Code/scene/SgImage.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgPalette.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgStream.h"

SgPluginRegistry sgTextureRegistry = SgRegistryMake(sizeof(SgTexture));
SgPluginRegistry sgTexDictionaryRegistry = SgRegistryMake(sizeof(SgTexDictionary));

namespace {

constexpr int32_t kNameSize = 32;
constexpr int32_t kFileNameSize = 256;
// Bounds the per-level image arrays: levels run from 0 to 15, the same range the default mipmap
// name hook covers.
constexpr int32_t kMaxLevels = 16;

// Per-engine state, placed at s_textureOffset inside the engine's own memory. The current
// dictionary may be null, which changes how textures are found and whether new ones are filed; the
// default dictionary is the one this module creates itself and destroys on close.
struct TextureModule {
    SgLink dictionaries;
    SgFreeList* textures;
    SgFreeList* dictionaryList;
    SgTexDictionary* current;
    SgTextureReadFn readHook;
    SgTextureFindFn findHook;
    int32_t mipmapping;
    int32_t autoMipmapping;
    void* scratch;
    int32_t scratchSize;
    SgTextureMipmapGenerateFn generateHook;
    SgTextureMipmapNameFn nameHook;
    SgTextureDatabaseLookupFn databaseLookup;
    SgTextureDatabaseReleaseFn databaseRelease;
    SgTexDictionary* defaultDictionary;
};

// Negative until the module is attached, which the mipmapping switches test before they touch
// engine data.
int32_t s_textureOffset = -1;

// Does no checking, so callers need an attached module and live engine data.
TextureModule& TextureData() { return *static_cast<TextureModule*>(SgEngineData(s_textureOffset)); }

SgTexture* DefaultFind(const char* name);
SgTexture* DefaultRead(const char* name, const char* maskName);
int32_t DefaultMipmapName(char* name, char* maskName, uint8_t level, int32_t format);
SgRaster* DefaultGenerate(SgRaster* raster, SgImage* level0);

// Sets up the module state in dependency order and returns null to report failure.
// SgTexDictionaryCreate works on this same state through TextureData, so the dictionary link and
// the free lists must be ready before it is called.
void* TextureModuleOpen(void* engine, int32_t offset, int32_t)
{
    auto& m = *reinterpret_cast<TextureModule*>(static_cast<uint8_t*>(engine) + offset);
    memset(&m, 0, sizeof(m));
    SgLinkInit(&m.dictionaries);
    // Blocks are as large as the registry is now, so that plugin data fits behind the base struct.
    // A plugin added after this point would have no room in them.
    m.textures = SgFreeListCreate(static_cast<uint32_t>(sgTextureRegistry.currentSize), 128, 8, 1, nullptr);
    m.dictionaryList = SgFreeListCreate(static_cast<uint32_t>(sgTexDictionaryRegistry.currentSize), 5, 8, 1, nullptr);
    m.readHook = DefaultRead;
    m.findHook = DefaultFind;
    m.nameHook = DefaultMipmapName;
    m.generateHook = DefaultGenerate;
    if (m.textures && m.dictionaryList) {
        m.defaultDictionary = SgTexDictionaryCreate();
        m.current = m.defaultDictionary;
    }
    // Covers both causes at once: a free list that could not be created, in which case no
    // dictionary was attempted, and a dictionary that failed to construct.
    if (!m.defaultDictionary) {
        if (m.textures)
            SgFreeListDestroy(m.textures);
        if (m.dictionaryList)
            SgFreeListDestroy(m.dictionaryList);
        m.textures = m.dictionaryList = nullptr;
        return nullptr;
    }
    return engine;
}

// Tears down in reverse: destroying the default dictionary returns blocks to both free lists, so
// the lists have to go last. The dictionary pointer is already null if the application destroyed
// that dictionary earlier.
void* TextureModuleClose(void* engine, int32_t offset, int32_t)
{
    auto& m = *reinterpret_cast<TextureModule*>(static_cast<uint8_t*>(engine) + offset);
    if (m.defaultDictionary)
        SgTexDictionaryDestroy(m.defaultDictionary);
    m.defaultDictionary = nullptr;
    if (m.scratch)
        SgFree(m.scratch);
    m.scratch = nullptr;
    m.scratchSize = 0;
    if (m.textures)
        SgFreeListDestroy(m.textures);
    if (m.dictionaryList)
        SgFreeListDestroy(m.dictionaryList);
    m.textures = m.dictionaryList = nullptr;
    return engine;
}

// Copies at most size - 1 characters; a longer name records the name error and is cut.
void TextureCopyName(char* out, const char* name, size_t size)
{
    // A null name is stored as an empty one, which is how a texture without a mask is represented.
    if (!name)
        name = "";
    const size_t length = strlen(name);
    if (length >= size) {
        SgErrorRaise(0, SG_ERR_NAME_TOO_LONG);
        // With a size of 32, a name of 40 characters keeps its first 31 and the last byte becomes
        // the terminator.
        memcpy(out, name, size - 1);
        out[size - 1] = 0;
        return;
    }
    // Clears the whole buffer, not just the byte after the name, because SgTextureStreamWrite
    // writes the bytes behind the terminator as padding. Without this, leftovers of an earlier,
    // longer name would reach the stream.
    memset(out, 0, size);
    memcpy(out, name, length);
}

// Keeps the rule that the dictionary pointer is set exactly while the link is in a dictionary's
// list. That makes a repeated call harmless, and the reference count is not touched.
void LeaveDictionary(SgTexture* texture)
{
    if (texture->dictionary) {
        SgLinkRemove(&texture->inDictionary);
        texture->dictionary = nullptr;
    }
}

// Releases everything regardless of the reference count. Plugin destructors run first, while the
// raster and the dictionary link are still in place; the block goes back to the free list last.
void FreeTexture(SgTexture* texture)
{
    SgRegistryDestruct(&sgTextureRegistry, texture);
    LeaveDictionary(texture);
    if (texture->raster)
        SgRasterDestroy(texture->raster);
    texture->raster = nullptr;
    SgFreeListFree(TextureData().textures, texture);
}

// A null result means the texture has no raster or its raster has no database entry;
// SgTextureDestroy then skips the release hook.
void* DatabaseEntry(const SgTexture* texture)
{
    return texture->raster ? texture->raster->databaseEntry : nullptr;
}

// Compares without regard to case and returns the first match. Textures are added at the front of
// the list, so of two with the same name the one added last is found.
SgTexture* FindIn(SgTexDictionary* dictionary, const char* name)
{
    for (SgLink* l = dictionary->textures.next; l != &dictionary->textures; l = l->next) {
        SgTexture* texture = SG_LINK_OWNER(l, SgTexture, inDictionary);
        if (SgStringCompareNoCase(texture->name, name) == 0)
            return texture;
    }
    return nullptr;
}

// A current dictionary limits the search to itself: a name missing there is not looked up in the
// others. With no current dictionary, all dictionaries of the engine are walked.
SgTexture* DefaultFind(const char* name)
{
    TextureModule& m = TextureData();
    if (m.current)
        return FindIn(m.current, name);
    for (SgLink* l = m.dictionaries.next; l != &m.dictionaries; l = l->next) {
        if (SgTexture* texture = FindIn(SG_LINK_OWNER(l, SgTexDictionary, inEngine), name))
            return texture;
    }
    return nullptr;
}

int32_t DefaultMipmapName(char* name, char* maskName, uint8_t level, int32_t)
{
    // Level 0 keeps the plain name. The upper limit keeps the suffix at two characters, as 15
    // gives "mf", so it fits the four-byte buffer.
    if (level < 1 || level > 15)
        return 1;
    char suffix[4];
    snprintf(suffix, sizeof(suffix), "m%x", level);
    for (char* text : {name, maskName}) {
        // An empty mask name stays empty instead of turning into a bare suffix such as "m1". A
        // name with no room for the suffix within 256 bytes, terminator included, is left as it
        // is.
        if (text && text[0] && strlen(text) + strlen(suffix) < static_cast<size_t>(kFileNameSize))
            strcat(text, suffix);
    }
    return 1;
}

// The image of one texture level at the requested size (zero: the size the device suggests for the image).
SgImage* ImageForLevel(const char* name, const char* maskName, int32_t* rasterFlags, int32_t* width, int32_t* height,
                       int32_t* depth)
{
    // The extra 24 bytes leave room for a dot and an extension behind a name of full length.
    char file[kFileNameSize + 24];
    char maskFile[kFileNameSize + 24];
    snprintf(file, sizeof(file), "%s", name);
    snprintf(maskFile, sizeof(maskFile), "%s", maskName ? maskName : "");
    if (const char* extension = SgImageFindFileType(name))
        snprintf(file, sizeof(file), "%s.%s", name, extension);
    if (maskFile[0]) {
        if (const char* extension = SgImageFindFileType(maskName))
            snprintf(maskFile, sizeof(maskFile), "%s.%s", maskName, extension);
    }
    SgImage* image = SgImageReadMaskedImage(file, maskFile);
    if (!image)
        return nullptr;
    // Level 0 arrives here with zero sizes, so the device's suggestion is returned through the
    // pointers and its format flags are merged into rasterFlags for creating the raster. Higher
    // levels pass the size of their raster level and skip this, leaving the flags alone.
    if (*width == 0 || *height == 0) {
        int32_t flags = 0;
        if (!SgImageFindRasterFormat(image, *rasterFlags & 0xff, width, height, depth, &flags)) {
            SgErrorRaise(0, SG_ERR_IMAGE_CONVERT);
            SgImageDestroy(image);
            return nullptr;
        }
        *rasterFlags |= flags;
    }
    if (image->width == *width && image->height == *height)
        return image;
    // Remembered before the image is destroyed, since the resampled copy may have to be brought
    // back to a palette depth of 4 or 8 bits below.
    const int32_t sourceDepth = image->depth;
    SgImage* resampled = SgImageCreateResampled(image, *width, *height);
    SgImageDestroy(image);
    if (!resampled)
        return nullptr;
    if (sourceDepth == 4 || sourceDepth == 8) {
        if (!SgImageQuantise(&resampled, sourceDepth)) {
            SgImageDestroy(resampled);
            return nullptr;
        }
    }
    return resampled;
}

void DestroyImages(SgImage** images, int32_t count)
{
    for (int32_t i = 0; i < count; i++) {
        if (images[i])
            SgImageDestroy(images[i]);
        images[i] = nullptr;
    }
}

// Writes the level images into the raster: palettised rasters share one palette, others are gamma corrected.
bool FillLevels(SgRaster* raster, SgImage** images, int32_t count, uint8_t* palette)
{
    const int32_t format = SgRasterGetFormat(raster);
    const int32_t bits = (format & SG_RASTER_FORMAT_PAL8) ? 8 : (format & SG_RASTER_FORMAT_PAL4) ? 4 : 0;
    if (bits) {
        // Quantises all levels together so that the same palette indices mean the same colours in
        // each level.
        if (!SgImageQuantiseSet(palette, nullptr, images, count, bits))
            return false;
        // The correction is applied through the first image alone, because the colours are shared;
        // repeating it per level would correct the same palette several times.
        SgImageGammaCorrect(images[0]);
    } else {
        for (int32_t i = 0; i < count; i++)
            SgImageGammaCorrect(images[i]);
    }
    for (int32_t i = 0; i < count; i++) {
        if (!SgRasterLock(raster, static_cast<uint8_t>(i), SG_RASTER_LOCK_WRITE | SG_RASTER_LOCK_NOFETCH))
            return false;
        // The result is kept until after the unlock, so a failed copy does not leave the raster
        // locked.
        const bool filled = SgRasterSetFromImage(raster, images[i]) != nullptr;
        SgRasterUnlock(raster);
        if (!filled)
            return false;
    }
    return true;
}

// Builds a texture from image files. Level 0 decides size, depth and format; the raster is created
// from that, and only then are the other levels loaded at the sizes the raster reports. Each
// failure path frees the images and the raster made so far.
SgTexture* DefaultRead(const char* name, const char* maskName)
{
    TextureModule& m = TextureData();
    char baseName[kFileNameSize];
    char baseMask[kFileNameSize];
    TextureCopyName(baseName, name, sizeof(baseName));
    TextureCopyName(baseMask, maskName, sizeof(baseMask));
    int32_t rasterFlags = SG_RASTER_TYPE_TEXTURE;
    if (m.mipmapping) {
        rasterFlags |= SG_RASTER_FORMAT_MIPMAP;
        if (m.autoMipmapping)
            rasterFlags |= SG_RASTER_FORMAT_AUTO_MIPMAP;
    }
    char levelName[kFileNameSize];
    char levelMask[kFileNameSize];
    // The name hook edits its buffers in place, so it works on copies. The loop below copies the
    // base names afresh for each level; otherwise suffixes would pile up, as in "wallm1m2".
    memcpy(levelName, baseName, sizeof(levelName));
    memcpy(levelMask, baseMask, sizeof(levelMask));
    if (m.mipmapping && m.nameHook)
        m.nameHook(levelName, levelMask, 0, rasterFlags);

    SgImage* images[kMaxLevels] = {};
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    images[0] = ImageForLevel(levelName, levelMask, &rasterFlags, &width, &height, &depth);
    if (!images[0])
        return nullptr;
    SgRaster* raster = SgRasterCreate(width, height, depth, rasterFlags);
    if (!raster) {
        DestroyImages(images, 1);
        return nullptr;
    }
    int32_t levels = 1;
    // Asks the raster for its format instead of trusting the requested flags. Further level files
    // are read just when the raster has mipmaps that are not generated automatically; otherwise
    // one level is filled.
    const int32_t format = SgRasterGetFormat(raster);
    if ((format & SG_RASTER_FORMAT_MIPMAP) && !(format & SG_RASTER_FORMAT_AUTO_MIPMAP)) {
        levels = SgRasterGetNumLevels(raster);
        if (levels < 1 || levels > kMaxLevels) {
            DestroyImages(images, 1);
            SgRasterDestroy(raster);
            return nullptr;
        }
        for (int32_t i = 1; i < levels; i++) {
            memcpy(levelName, baseName, sizeof(levelName));
            memcpy(levelMask, baseMask, sizeof(levelMask));
            if (m.nameHook)
                m.nameHook(levelName, levelMask, static_cast<uint8_t>(i), rasterFlags);
            // While a level is locked, the raster's width, height and depth describe that level.
            // The lock serves to read them, and nothing is written yet.
            if (!SgRasterLock(raster, static_cast<uint8_t>(i), SG_RASTER_LOCK_WRITE | SG_RASTER_LOCK_NOFETCH)) {
                DestroyImages(images, i);
                SgRasterDestroy(raster);
                return nullptr;
            }
            int32_t levelWidth = raster->width;
            int32_t levelHeight = raster->height;
            int32_t levelDepth = raster->depth;
            SgRasterUnlock(raster);
            images[i] = ImageForLevel(levelName, levelMask, &rasterFlags, &levelWidth, &levelHeight, &levelDepth);
            if (!images[i]) {
                DestroyImages(images, i);
                SgRasterDestroy(raster);
                return nullptr;
            }
        }
    }
    uint8_t palette[1024];
    const bool filled = FillLevels(raster, images, levels, palette);
    DestroyImages(images, levels);
    if (!filled) {
        SgRasterDestroy(raster);
        return nullptr;
    }
    SgTexture* texture = SgTextureCreate(raster);
    if (!texture) {
        SgRasterDestroy(raster);
        return nullptr;
    }
    // Stores the base names without a level suffix, so a later search by the requested name can
    // match.
    SgTextureSetName(texture, baseName);
    SgTextureSetMaskName(texture, baseMask);
    return texture;
}

// Fills all levels of a raster by scaling down from level 0, which comes from the given image or,
// if that is null, is read back from the raster. Returns null on failure, with the raster's format
// restored either way.
SgRaster* DefaultGenerate(SgRaster* raster, SgImage* level0)
{
    const uint8_t savedFormat = raster->format;
    // The raster stores its format flags shifted down by 8 bits, hence the shift. The automatic
    // flag is off while levels are counted, locked and filled, so they are handled as ordinary
    // separate levels.
    raster->format &= static_cast<uint8_t>(~(SG_RASTER_FORMAT_AUTO_MIPMAP >> 8));
    const int32_t levels = SgRasterGetNumLevels(raster);
    SgImage* images[kMaxLevels] = {};
    bool ok = levels >= 1 && levels <= kMaxLevels;
    if (ok) {
        if (level0) {
            // Works on a same-sized copy, because FillLevels changes the images it is given and
            // DestroyImages frees them; the caller's image stays intact and stays the caller's.
            images[0] = SgImageCreateResampled(level0, level0->width, level0->height);
        } else if (SgRasterLock(raster, 0, SG_RASTER_LOCK_READ)) {
            SgImage* read = SgImageCreate(raster->width, raster->height, raster->depth);
            if (read && SgImageAllocatePixels(read) && SgImageSetFromRaster(read, raster))
                images[0] = SgImageCreateResampled(read, read->width, read->height);
            if (read)
                SgImageDestroy(read);
            SgRasterUnlock(raster);
        }
        ok = images[0] != nullptr;
    }
    for (int32_t i = 1; ok && i < levels; i++) {
        ok = SgRasterLock(raster, static_cast<uint8_t>(i), SG_RASTER_LOCK_WRITE | SG_RASTER_LOCK_NOFETCH) != nullptr;
        if (!ok)
            break;
        const int32_t w = raster->width;
        const int32_t h = raster->height;
        SgRasterUnlock(raster);
        // Each level is scaled from the one before it, so the levels must be built in ascending
        // order.
        images[i] = SgImageCreateResampled(images[i - 1], w, h);
        ok = images[i] != nullptr;
    }
    uint8_t palette[1024];
    if (ok)
        ok = FillLevels(raster, images, levels, palette);
    // A level count outside the array gives 0 here, which keeps the cleanup from running past the
    // 16 slots.
    DestroyImages(images, levels > 0 && levels <= kMaxLevels ? levels : 0);
    raster->format = savedFormat;
    return ok ? raster : nullptr;
}

} // namespace

// Must succeed before the engine opens, as the open callback already relies on the stored offset.
// A negative result is passed on and leaves the old offset in place.
int32_t SgTextureModuleAttach()
{
    const int32_t offset = SgEngineRegisterPlugin(sizeof(TextureModule), SG_PLUGIN_TEXTURE, TextureModuleOpen,
                                                  TextureModuleClose);
    if (offset >= 0)
        s_textureOffset = offset;
    return offset;
}

// Returns a texture with one reference, in no dictionary. On success it owns the raster, which is
// destroyed along with it; on failure the raster still belongs to the caller, as DefaultRead shows
// by destroying it. The raster may be null.
SgTexture* SgTextureCreate(SgRaster* raster)
{
    auto* texture = static_cast<SgTexture*>(SgFreeListAlloc(TextureData().textures));
    if (!texture) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // Clears the base struct only; the plugin data behind it is left to the constructors that run
    // at the end.
    memset(texture, 0, sizeof(SgTexture));
    SgLinkInit(&texture->inDictionary);
    texture->refCount = 1;
    texture->filterAddressing = (raster && raster->type == SG_RASTER_TYPE_CAMERA_TEXTURE) ? 0x3302 : 0x1102;
    if (raster && !SgTextureSetRaster(texture, raster)) {
        SgFreeListFree(TextureData().textures, texture);
        return nullptr;
    }
    if (!SgRegistryConstruct(&sgTextureRegistry, texture)) {
        SgFreeListFree(TextureData().textures, texture);
        return nullptr;
    }
    return texture;
}

// Drops one reference. Without a database entry, the texture is freed when the last one goes. With
// an entry and a release hook, the hook is called when the count falls from 2 to 1, and again in
// place of freeing when the last reference is dropped.
int32_t SgTextureDestroy(SgTexture* texture)
{
    TextureModule& m = TextureData();
    const int32_t old = texture->refCount--;
    void* entry = DatabaseEntry(texture);
    if (old <= 1) {
        if (entry && m.databaseRelease) {
            // The count has just fallen to 0, so it is put back to 1 before the hook receives the
            // texture: it is still alive, and its fate now lies with the hook.
            texture->refCount = 1;
            m.databaseRelease(entry, texture);
            return 1;
        }
        FreeTexture(texture);
    } else if (old == 2 && entry && m.databaseRelease) {
        m.databaseRelease(entry, texture);
    }
    return 1;
}

// Frees the texture whatever its count and without telling the database hook, so other holders are
// left with a dangling pointer. The count is raised by one while destructors and the raster
// teardown run.
int32_t SgTextureDestroyNow(SgTexture* texture)
{
    texture->refCount++;
    SgRegistryDestruct(&sgTextureRegistry, texture);
    LeaveDictionary(texture);
    if (texture->raster)
        SgRasterDestroy(texture->raster);
    texture->raster = nullptr;
    texture->refCount--;
    SgFreeListFree(TextureData().textures, texture);
    return 1;
}

SgTexture* SgTextureSetName(SgTexture* texture, const char* name)
{
    TextureCopyName(texture->name, name, kNameSize);
    return texture;
}

SgTexture* SgTextureSetMaskName(SgTexture* texture, const char* name)
{
    TextureCopyName(texture->mask, name, kNameSize);
    return texture;
}

SgTexture* SgTextureSetRaster(SgTexture* texture, SgRaster* raster)
{
    // Null detaches the raster without destroying it. Any other raster goes through the device's
    // function, and the call fails if there is none.
    if (!raster) {
        texture->raster = nullptr;
        return texture;
    }
    const SgStandardFn set = sgEngine->stdFunc[SG_STD_TEXTURE_SET_RASTER];
    if (!set || !set(texture, raster, 0))
        return nullptr;
    return texture;
}

// Returns a texture with a reference for the caller: one that was found gains a reference, a new
// one arrives with a count of 1. A null result means the name was null or no step could supply it.
SgTexture* SgTextureRead(const char* name, const char* maskName)
{
    TextureModule& m = TextureData();
    if (!name)
        return nullptr;
    if (m.databaseLookup) {
        if (SgTexture* texture = m.databaseLookup(name)) {
            texture->refCount++;
            return texture;
        }
    }
    if (m.findHook) {
        if (SgTexture* texture = m.findHook(name)) {
            texture->refCount++;
            return texture;
        }
    }
    if (!m.readHook)
        return nullptr;
    SgTexture* texture = m.readHook(name, maskName);
    // The dictionary takes no extra reference, so the new texture still has a count of 1 after
    // being added. With no current dictionary it belongs to none.
    if (texture && m.current)
        SgTexDictionaryAddTexture(m.current, texture);
    return texture;
}

void SgTextureSetFindHook(SgTextureFindFn hook) { TextureData().findHook = hook; }
SgTextureFindFn SgTextureGetFindHook() { return TextureData().findHook; }
void SgTextureSetReadHook(SgTextureReadFn hook) { TextureData().readHook = hook; }
SgTextureReadFn SgTextureGetReadHook() { return TextureData().readHook; }

void SgTextureSetDatabaseHooks(SgTextureDatabaseLookupFn lookup, SgTextureDatabaseReleaseFn release)
{
    TextureData().databaseLookup = lookup;
    TextureData().databaseRelease = release;
}

void SgTextureSetMipmapNameHook(SgTextureMipmapNameFn hook) { TextureData().nameHook = hook; }
void SgTextureSetMipmapGenerateHook(SgTextureMipmapGenerateFn hook) { TextureData().generateHook = hook; }
SgTextureMipmapGenerateFn SgTextureGetMipmapGenerateHook() { return TextureData().generateHook; }
// The switches live in the module's engine data, which exists only while the engine is open.
void SgTextureSetMipmapping(int32_t flag)
{
    if (s_textureOffset >= 0 && SgEngineIsOpen())
        TextureData().mipmapping = flag;
}
int32_t SgTextureGetMipmapping() { return (s_textureOffset >= 0 && SgEngineIsOpen()) ? TextureData().mipmapping : 0; }
void SgTextureSetAutoMipmapping(int32_t flag)
{
    if (s_textureOffset >= 0 && SgEngineIsOpen())
        TextureData().autoMipmapping = flag;
}
int32_t SgTextureGetAutoMipmapping()
{
    return (s_textureOffset >= 0 && SgEngineIsOpen()) ? TextureData().autoMipmapping : 0;
}

// Starts at the struct chunk; the texture chunk header that SgTextureStreamWrite puts in front is
// for the caller to consume.
SgTexture* SgTextureStreamRead(SgStream* stream)
{
    uint32_t length = 0;
    uint32_t version = 0;
    if (!SgStreamFindChunk(stream, SG_CHUNK_STRUCT, &length, &version)) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    if (!SgVersionIsSupported(version)) {
        SgErrorRaise(0, SG_ERR_BAD_VERSION);
        return nullptr;
    }
    uint32_t word = 0;
    if (length != 4) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    if (!SgStreamReadInt32(stream, &word, 4))
        return nullptr;
    // When the fourth hex digit is zero it is copied from the third: 0x0106 has 0x0100 shifted to
    // 0x1000 and becomes 0x1106. A word that already has that digit stays unchanged.
    if ((word & 0xf000) == 0)
        word |= (word & 0x0f00) << 4;

    TextureModule& m = TextureData();
    // The switches are module-wide and DefaultRead consults them, so they are set to suit this
    // texture and restored on both the failing and the normal path. Otherwise one streamed texture
    // would change how later ones load.
    const int32_t savedMipmapping = m.mipmapping;
    const int32_t savedAuto = m.autoMipmapping;
    const uint32_t mode = word & 0xff;
    if (mode >= 3 && mode <= 6) {
        m.mipmapping = 1;
        // Mirrors the writer, which sets bit 0x10000 when the raster's mipmaps are not automatic.
        // For example, 0x11106 has mode 6, so mipmapping is on and automatic generation off.
        m.autoMipmapping = (word & 0x10000) ? 0 : 1;
    } else {
        m.mipmapping = 0;
        m.autoMipmapping = 0;
    }
    char name[kFileNameSize];
    char mask[kFileNameSize];
    if (!SgStreamReadString(stream, name, sizeof(name)) || !SgStreamReadString(stream, mask, sizeof(mask))) {
        m.mipmapping = savedMipmapping;
        m.autoMipmapping = savedAuto;
        return nullptr;
    }
    SgTexture* texture = SgTextureRead(name, mask);
    // A count of 1 marks a texture that was just read. One that was found has gained a reference
    // and may be in use elsewhere, so its own filter and addressing are kept.
    if (texture && texture->refCount == 1)
        texture->filterAddressing = word & 0xffff;
    m.mipmapping = savedMipmapping;
    m.autoMipmapping = savedAuto;
    if (!texture) {
        // Moves past the extension data even without a texture, so the stream is positioned for
        // whatever follows.
        SgRegistrySkipExtension(&sgTextureRegistry, stream);
        return nullptr;
    }
    if (!SgRegistryReadExtension(&sgTextureRegistry, stream, texture)) {
        SgTextureDestroy(texture);
        return nullptr;
    }
    return texture;
}

namespace {

// Rounds up to a multiple of 8 with at least one byte for the terminator: 5 characters give 8, 8
// give 16, and an empty name still gives 8.
uint32_t PaddedNameLength(const char* name) { return static_cast<uint32_t>((strlen(name) + 8) & ~size_t{7}); }

} // namespace

// Must agree with what SgTextureStreamWrite emits after the texture chunk header. The 68 includes
// 4 for the flag word and 8 for each string, since a padded length equals the length rounded down
// to a multiple of 8, plus 8. A name of 10 characters therefore adds 8 here and occupies 16.
int32_t SgTextureStreamGetSize(const SgTexture* texture)
{
    return 68 + static_cast<int32_t>(strlen(texture->name) & ~size_t{7}) +
           static_cast<int32_t>(strlen(texture->mask) & ~size_t{7}) +
           SgRegistryGetExtensionSize(&sgTextureRegistry, texture);
}

const SgTexture* SgTextureStreamWrite(const SgTexture* texture, SgStream* stream)
{
    uint32_t word = texture->filterAddressing;
    if (texture->raster && !(SgRasterGetFormat(texture->raster) & SG_RASTER_FORMAT_AUTO_MIPMAP))
        word |= 0x10000;
    const uint32_t nameLength = PaddedNameLength(texture->name);
    const uint32_t maskLength = PaddedNameLength(texture->mask);
    // The chain stops at the first failed write and the function returns null; whatever was
    // written before that stays in the stream.
    if (!SgStreamWriteChunkHeader(stream, SG_CHUNK_TEXTURE, static_cast<uint32_t>(SgTextureStreamGetSize(texture)),
                                  SG_VERSION_CURRENT, SG_BUILD_CURRENT) ||
        !SgStreamWriteChunkHeader(stream, SG_CHUNK_STRUCT, 4, SG_VERSION_CURRENT, SG_BUILD_CURRENT) ||
        !SgStreamWriteInt32(stream, &word, 4) ||
        !SgStreamWriteChunkHeader(stream, SG_CHUNK_STRING, nameLength, SG_VERSION_CURRENT, SG_BUILD_CURRENT) ||
        !SgStreamWrite(stream, texture->name, nameLength) ||
        !SgStreamWriteChunkHeader(stream, SG_CHUNK_STRING, maskLength, SG_VERSION_CURRENT, SG_BUILD_CURRENT) ||
        !SgStreamWrite(stream, texture->mask, maskLength) ||
        !SgRegistryWriteExtension(&sgTextureRegistry, stream, texture))
        return nullptr;
    return texture;
}

// Links the new dictionary into the engine's list before the plugin constructors run, so a failing
// constructor requires unlinking before the block is freed. It does not become the current
// dictionary by itself.
SgTexDictionary* SgTexDictionaryCreate()
{
    TextureModule& m = TextureData();
    auto* dictionary = static_cast<SgTexDictionary*>(SgFreeListAlloc(m.dictionaryList));
    if (!dictionary) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    memset(dictionary, 0, sizeof(SgTexDictionary));
    dictionary->object.type = SG_OBJECT_TEXDICTIONARY;
    SgLinkInit(&dictionary->textures);
    SgLinkAddFront(&m.dictionaries, &dictionary->inEngine);
    if (!SgRegistryConstruct(&sgTexDictionaryRegistry, dictionary)) {
        SgLinkRemove(&dictionary->inEngine);
        SgFreeListFree(m.dictionaryList, dictionary);
        return nullptr;
    }
    return dictionary;
}

int32_t SgTexDictionaryDestroy(SgTexDictionary* dictionary)
{
    TextureModule& m = TextureData();
    // Clears the pointers to this dictionary first. No other dictionary takes its place as
    // current, and module close will not destroy the default one a second time.
    if (m.current == dictionary)
        m.current = nullptr;
    if (m.defaultDictionary == dictionary)
        m.defaultDictionary = nullptr;
    // A texture still used elsewhere outlives the dictionary, so it leaves it before its reference is released.
    while (!SgLinkIsEmpty(&dictionary->textures)) {
        SgTexture* texture = SG_LINK_OWNER(dictionary->textures.next, SgTexture, inDictionary);
        // Also what ends the loop: the list shrinks by one here even if the texture survives
        // because of other references.
        LeaveDictionary(texture);
        SgTextureDestroy(texture);
    }
    SgRegistryDestruct(&sgTexDictionaryRegistry, dictionary);
    SgLinkRemove(&dictionary->inEngine);
    SgFreeListFree(m.dictionaryList, dictionary);
    return 1;
}

// Moves the texture out of any dictionary it was in, so it is in one at most. The count is
// unchanged, although destroying the dictionary drops one reference, so adding a texture hands
// that reference over.
SgTexture* SgTexDictionaryAddTexture(SgTexDictionary* dictionary, SgTexture* texture)
{
    LeaveDictionary(texture);
    SgLinkAddFront(&dictionary->textures, &texture->inDictionary);
    texture->dictionary = dictionary;
    return texture;
}

// Hands the texture back with its count unchanged, so the reference the dictionary would have
// dropped is now the caller's to release.
SgTexture* SgTexDictionaryRemoveTexture(SgTexture* texture)
{
    LeaveDictionary(texture);
    return texture;
}

SgTexture* SgTexDictionaryFindNamedTexture(SgTexDictionary* dictionary, const char* name)
{
    return name ? FindIn(dictionary, name) : nullptr;
}

SgTexDictionary* SgTexDictionaryForEachTexture(SgTexDictionary* dictionary, SgTextureCallback callback, void* data)
{
    for (SgLink* l = dictionary->textures.next; l != &dictionary->textures;) {
        // Fetched before the callback, which may therefore remove or destroy the texture it is
        // given. Removing the following one would break the walk. A null return from the callback
        // ends it early.
        SgLink* next = l->next;
        if (!callback(SG_LINK_OWNER(l, SgTexture, inDictionary), data))
            break;
        l = next;
    }
    return dictionary;
}

// Accepts null: DefaultFind then searches all dictionaries, and newly read textures are filed in
// none.
SgTexDictionary* SgTexDictionarySetCurrent(SgTexDictionary* dictionary)
{
    TextureData().current = dictionary;
    return dictionary;
}

SgTexDictionary* SgTexDictionaryGetCurrent() { return TextureData().current; }

int32_t SgTextureRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                                SgPluginObjectFn destructor, SgPluginCopyFn copy)
{
    return SgRegistryAddPlugin(&sgTextureRegistry, size, pluginId, constructor, destructor, copy);
}

int32_t SgTextureRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                      SgPluginStreamSizeFn size)
{
    return SgRegistrySetStreamCallbacks(&sgTextureRegistry, pluginId, read, write, size);
}

int32_t SgTextureGetPluginOffset(uint32_t pluginId) { return SgRegistryGetPluginOffset(&sgTextureRegistry, pluginId); }

int32_t SgTexDictionaryRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                                      SgPluginObjectFn destructor, SgPluginCopyFn copy)
{
    return SgRegistryAddPlugin(&sgTexDictionaryRegistry, size, pluginId, constructor, destructor, copy);
}

int32_t SgTexDictionaryGetPluginOffset(uint32_t pluginId)
{
    return SgRegistryGetPluginOffset(&sgTexDictionaryRegistry, pluginId);
}
