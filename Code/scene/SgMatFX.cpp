/*
 * Gives materials an optional effect (bump, environment, dual texture or UV transform) and draws
 * meshes with it. Attaching registers an engine module, which owns the record pool and two
 * pipelines, plus extension data: a record pointer on materials and an integer flag on atomics and
 * world sectors. Choosing an effect fixes the types of the record's two slots; setters, copying
 * and streaming then work by slot type. Enabling effects on an atomic or atomic sector swaps in a
 * pipeline whose callback, SgMatFXRender, looks up each mesh's record and picks a draw routine.
 */
#include "Code/scene/SgMatFX.h"
#include "Code/scene/SgRenderState.h"

#include <cstring>

#include "Code/render/EmuDraw.h"
#include "Code/render/EmuState.h"
#include "Code/render/GlInstancing.h"
#include "Code/render/SgDevice.h"
#include "Code/render/VisualQuality.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgImage.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgPipeline.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/SgWorld.h"

namespace {

constexpr int32_t kRecordsPerBlock = 128;
// Longest generated name without its terminator; SetBumpTexture sizes its buffer one larger.
constexpr size_t kMaxBumpName = 30;
constexpr int32_t kDualSrcBlend = 5;
constexpr int32_t kDualDstBlend = 6;

// Shared by all users of the module. The pool and pipelines exist while openCount is above zero.
struct MatFXModule {
    int32_t openCount;
    SgFreeList* records;
    SgPipeline* atomicPipeline;
    SgPipeline* sectorPipeline;
};

MatFXModule s_module = {};
// The three offsets stay at -1 until SgMatFXPluginAttach stores what registration returned. Code
// that uses them outside the plug-in callbacks has to check them first, because the accessors add
// the offset without testing it.
int32_t s_materialOffset = -1;
int32_t s_atomicOffset = -1;
int32_t s_sectorOffset = -1;

int32_t& FlagAt(void* object, int32_t offset) { return *reinterpret_cast<int32_t*>(static_cast<uint8_t*>(object) + offset); }

int32_t FlagAt(const void* object, int32_t offset)
{
    return *reinterpret_cast<const int32_t*>(static_cast<const uint8_t*>(object) + offset);
}

// Materials carry the extension only while an engine with this module registered is started.
bool IsOpen() { return s_module.openCount > 0 && s_materialOffset >= 0; }

// Returns a reference to the pointer inside the material's extension data, so CreateRecord can
// store a new record through it. The offset must already be valid, which IsOpen checks.
SgMatFX*& RecordOf(SgMaterial* material)
{
    return *reinterpret_cast<SgMatFX**>(reinterpret_cast<uint8_t*>(material) + s_materialOffset);
}

SgMatFX* RecordOf(const SgMaterial* material)
{
    return *reinterpret_cast<SgMatFX* const*>(reinterpret_cast<const uint8_t*>(material) + s_materialOffset);
}

void DestroyPipelines()
{
    SgPipelineDestroy(s_module.atomicPipeline);
    SgPipelineDestroy(s_module.sectorPipeline);
    s_module.atomicPipeline = s_module.sectorPipeline = nullptr;
}

// One device instancing node whose meshes are drawn by the effects callback.
SgPipeline* EffectsPipeline(SgPipeline* pipeline)
{
    // Takes over the pipeline: it comes back with the callback installed, or is destroyed and null
    // is returned, so the caller has nothing to clean up for a pipeline without an instancing
    // node.
    SgPipelineNode* node = GlPipelineInstanceNode(pipeline);
    if (!node) {
        SgPipelineDestroy(pipeline);
        return nullptr;
    }
    GlNodeSetRenderCallback(node, SgMatFXRender);
    GlNodeSetFlags(node, 1);
    return pipeline;
}

// The first open builds the pool and both pipelines; later opens just raise the count. A failure
// undoes what was built and leaves the count at zero, so a later open starts from the beginning.
void* MatFXModuleOpen(void* engine, int32_t, int32_t)
{
    if (s_module.openCount == 0) {
        s_module.records = SgFreeListCreate(sizeof(SgMatFX), kRecordsPerBlock, alignof(SgMatFX), 1, nullptr);
        if (!s_module.records)
            return nullptr;
        s_module.atomicPipeline = EffectsPipeline(GlCreateAtomicPipeline(SG_PLUGIN_MATFX, 0));
        s_module.sectorPipeline = EffectsPipeline(GlCreateSectorPipeline(SG_PLUGIN_MATFX, 0));
        if (!s_module.atomicPipeline || !s_module.sectorPipeline) {
            DestroyPipelines();
            SgFreeListDestroy(s_module.records);
            s_module.records = nullptr;
            return nullptr;
        }
    }
    s_module.openCount++;
    return engine;
}

void* MatFXModuleClose(void* engine, int32_t, int32_t)
{
    // The last close tears everything down. The test for a positive count keeps an unmatched close
    // from taking the count below zero.
    if (s_module.openCount > 0 && --s_module.openCount == 0) {
        DestroyPipelines();
        if (s_module.records)
            SgFreeListDestroy(s_module.records);
        s_module.records = nullptr;
    }
    return engine;
}

// Drops the slot's reference and nulls the pointer through the reference parameter, so a second
// release of the same slot does nothing.
void ReleaseTexture(SgTexture*& texture)
{
    if (texture)
        SgTextureDestroy(texture);
    texture = nullptr;
}

// The slot type decides which textures are held, so this must run before the type is changed or
// the record is zeroed. Frames and UV matrices are borrowed pointers and are left alone.
void ReleaseSlotTextures(SgMatFXSlot& slot)
{
    switch (slot.type) {
    case SG_MATFX_SLOT_BUMP:
        ReleaseTexture(slot.bump.bumpedTexture);
        ReleaseTexture(slot.bump.bumpTexture);
        break;
    case SG_MATFX_SLOT_ENV:
        ReleaseTexture(slot.env.texture);
        break;
    case SG_MATFX_SLOT_DUAL:
        ReleaseTexture(slot.dual.texture);
        break;
    default:
        break;
    }
}

SgTexture* AddRef(SgTexture* texture)
{
    if (texture)
        SgTextureAddRef(texture);
    return texture;
}

// Returns the material's existing record or allocates one on first use, so materials without
// effects cost just a null pointer. The module must be open, since the pool is used directly.
SgMatFX* CreateRecord(SgMaterial* material)
{
    SgMatFX*& record = RecordOf(material);
    if (record)
        return record;
    record = static_cast<SgMatFX*>(SgFreeListAlloc(s_module.records));
    if (!record) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // Pool memory is not assumed to be clear. Zeroing makes the texture pointers null, which the
    // release calls made before each assignment depend on.
    memset(record, 0, sizeof(SgMatFX));
    return record;
}

// Searches by type because a slot's position depends on the effect: the environment data is in
// slots[0] for SG_MATFX_ENV_MAP but in slots[1] for SG_MATFX_BUMP_ENV_MAP. Null means the material
// does not currently have that kind of slot.
SgMatFXSlot* SlotOfType(SgMaterial* material, uint32_t type)
{
    if (!IsOpen())
        return nullptr;
    SgMatFX* record = RecordOf(material);
    if (!record)
        return nullptr;
    if (record->slots[0].type == type)
        return &record->slots[0];
    if (record->slots[1].type == type)
        return &record->slots[1];
    return nullptr;
}

void* MaterialConstructor(void* object, int32_t offset, int32_t)
{
    *reinterpret_cast<SgMatFX**>(static_cast<uint8_t*>(object) + offset) = nullptr;
    return object;
}

void* MaterialDestructor(void* object, int32_t offset, int32_t)
{
    // Textures are released while the record can still be read, then the record goes back to the
    // pool. The reference lets the material's own pointer be cleared as well.
    auto& record = *reinterpret_cast<SgMatFX**>(static_cast<uint8_t*>(object) + offset);
    if (record) {
        ReleaseSlotTextures(record->slots[0]);
        ReleaseSlotTextures(record->slots[1]);
        SgFreeListFree(s_module.records, record);
        record = nullptr;
    }
    return object;
}

void* MaterialCopy(void* dst, const void* src, int32_t offset, int32_t)
{
    const SgMatFX* from = *reinterpret_cast<SgMatFX* const*>(static_cast<const uint8_t*>(src) + offset);
    // A source without a record leaves the destination as it is, whereas a source record whose
    // effect is none clears the destination's slots through SgMatFXMaterialSetEffects.
    if (!from)
        return dst;
    auto* material = static_cast<SgMaterial*>(dst);
    // Creates the destination record and gives its slots the types that go with the effect, so the
    // loop below can fill slot i from slot i without checking the destination's type.
    if (!SgMatFXMaterialSetEffects(material, from->effectType))
        return nullptr;
    SgMatFX* to = RecordOf(material);
    for (int32_t i = 0; i < 2; i++) {
        const SgMatFXSlot& s = from->slots[i];
        SgMatFXSlot& d = to->slots[i];
        switch (s.type) {
        case SG_MATFX_SLOT_DUAL:
            // The destination may already have had this effect, in which case SetEffects kept its
            // textures. They are released here before being overwritten.
            ReleaseTexture(d.dual.texture);
            d.dual.srcBlend = s.dual.srcBlend;
            d.dual.dstBlend = s.dual.dstBlend;
            d.dual.texture = AddRef(s.dual.texture);
            break;
        case SG_MATFX_SLOT_ENV:
            ReleaseTexture(d.env.texture);
            // The frame pointer is copied without a reference, so both materials depend on the
            // same frame staying alive. The texture, by contrast, gains a reference.
            d.env.frame = s.env.frame;
            d.env.texture = AddRef(s.env.texture);
            d.env.coefficient = s.env.coefficient;
            d.env.frameBufferAlpha = s.env.frameBufferAlpha;
            break;
        case SG_MATFX_SLOT_BUMP:
            ReleaseTexture(d.bump.bumpedTexture);
            ReleaseTexture(d.bump.bumpTexture);
            d.bump.frame = s.bump.frame;
            d.bump.bumpedTexture = AddRef(s.bump.bumpedTexture);
            d.bump.bumpTexture = AddRef(s.bump.bumpTexture);
            d.bump.factor = s.bump.factor;
            break;
        case SG_MATFX_SLOT_UV:
            d.uv = s.uv;
            break;
        default:
            break;
        }
    }
    return dst;
}

// The bumped texture's name: characters taken in turn from the two names, the longer one finishing alone.
void BumpedName(const char* a, const char* b, char* out)
{
    // Interleaves the names: "wall" and "bump" give "wbaulmlp", and "ab" and "xyz" give "axbyz".
    // The limit is tested again before the second character, so n stops at 30 and the terminator
    // still fits.
    size_t n = 0;
    while (n < kMaxBumpName && (*a || *b)) {
        if (*a)
            out[n++] = *a++;
        if (n < kMaxBumpName && *b)
            out[n++] = *b++;
    }
    out[n] = '\0';
}

SgImage* ImageOfRaster(SgRaster* raster)
{
    // The caller owns the returned image and must destroy it. A non-null result has its pixels
    // allocated and filled from the raster.
    SgImage* image = SgImageCreate(raster->width, raster->height, 32);
    if (!image)
        return nullptr;
    if (!SgImageAllocatePixels(image) || !SgImageSetFromRaster(image, raster)) {
        SgImageDestroy(image);
        return nullptr;
    }
    return image;
}

// Makes the texture the bump map is drawn with: the material's texture (or white) with the bump map's intensity as
// its alpha. Null when it cannot be made; the slot then keeps only the bump map.
SgTexture* MakeBumpedTexture(SgTexture* base, SgTexture* bumpMap, const char* name)
{
    // Whichever texture supplies the size also supplies the mipmap flags, filter and addressing of
    // the result.
    SgTexture* source = base ? base : bumpMap;
    SgImage* baseImage = nullptr;
    if (base) {
        baseImage = ImageOfRaster(base->raster);
    } else {
        // Without a base texture the colour is solid white at the bump map's size. If the pixel
        // allocation fails the image still exists with null pixels, which the check before the
        // first goto catches.
        baseImage = SgImageCreate(bumpMap->raster->width, bumpMap->raster->height, 32);
        if (baseImage && SgImageAllocatePixels(baseImage))
            memset(baseImage->pixels, 0xFF, static_cast<size_t>(baseImage->stride) * baseImage->height);
    }
    SgImage* bumpImage = ImageOfRaster(bumpMap->raster);
    // Declared ahead of the first goto because C++ does not allow a jump past an initialised
    // variable into its scope. New locals needed after this point belong here or in a nested
    // block.
    SgTexture* texture = nullptr;
    SgRaster* raster = nullptr;
    int32_t width = 0, height = 0, depth = 0, flags = 0;
    if (!baseImage || !baseImage->pixels || !bumpImage)
        goto done;
    // The bump map is brought to the base image's size before it is used as a mask. A 64x64 bump
    // map on a 256x128 base, for example, is resampled to 256x128.
    if (bumpImage->width != baseImage->width || bumpImage->height != baseImage->height) {
        SgImage* resampled = SgImageCreate(baseImage->width, baseImage->height, 32);
        if (!resampled || !SgImageAllocatePixels(resampled) || !SgImageResample(resampled, bumpImage)) {
            if (resampled)
                SgImageDestroy(resampled);
            goto done;
        }
        // The resampled image takes the place of the first one, so the cleanup at the end frees
        // exactly one bump image on either path.
        SgImageDestroy(bumpImage);
        bumpImage = resampled;
    }
    if (!SgImageMakeMask(bumpImage) || !SgImageApplyMask(baseImage, bumpImage))
        goto done;
    if (!SgImageFindRasterFormat(baseImage, SG_RASTER_TYPE_TEXTURE, &width, &height, &depth, &flags))
        goto done;
    // The format found from the image carries no wish for mipmaps, so those two bits are taken
    // over from the source raster before the new one is created.
    flags |= SgRasterGetFormat(source->raster) & (SG_RASTER_FORMAT_MIPMAP | SG_RASTER_FORMAT_AUTO_MIPMAP);
    raster = SgRasterCreate(width, height, depth, flags);
    if (!raster)
        goto done;
    if (!SgRasterSetFromImage(raster, baseImage)) {
        SgRasterDestroy(raster);
        goto done;
    }
    texture = SgTextureCreate(raster);
    // Until the texture exists the raster has no other owner and must be destroyed here. After
    // success it belongs to the texture.
    if (!texture) {
        SgRasterDestroy(raster);
        goto done;
    }
    {
        // Keeps the filter byte, and the two addressing fields only when they are equal. With
        // 0x1102 both fields are 1 and the word is kept whole; with 0x2102 they are 1 and 2, so
        // just 0x02 remains.
        const uint32_t word = source->filterAddressing;
        const uint32_t u = (word >> 8) & 0xF;
        const uint32_t v = (word >> 12) & 0xF;
        texture->filterAddressing = (word & 0xFF) | (u == v ? (u << 8 | v << 12) : 0);
    }
    // The name is the key SetBumpTexture searches for. Once the texture is in the current
    // dictionary, another material with the same pair of names can share it instead of building a
    // new one.
    SgTextureSetName(texture, name);
    if (SgTexDictionary* dictionary = SgTexDictionaryGetCurrent())
        SgTexDictionaryAddTexture(dictionary, texture);
// Reached on success and on failure. The images are scratch data in both cases, and texture is
// still null unless every step worked.
done:
    if (baseImage)
        SgImageDestroy(baseImage);
    if (bumpImage)
        SgImageDestroy(bumpImage);
    return texture;
}

// The slot keeps the bump map (its reference passes to the slot) and gains the bumped texture when one can be had.
void SetBumpTexture(SgMaterial* material, SgMatFXBumpData& bump, SgTexture* bumpMap)
{
    ReleaseTexture(bump.bumpedTexture);
    ReleaseTexture(bump.bumpTexture);
    // Takes a reference of its own, so the caller still holds the one it came with;
    // MaterialStreamRead releases its reference straight after the call.
    bump.bumpTexture = AddRef(bumpMap);
    SgTexture* base = material->texture;
    // A bump map or base without a usable raster cannot be combined. The slot is then left with
    // the bump map alone, and DrawBump falls back to a plain draw.
    if (!bumpMap->raster || bumpMap->raster->width == 0)
        return;
    if (base && (!base->raster || base->raster->width == 0))
        return;
    char name[kMaxBumpName + 1];
    // With no base texture the bump map's name is used for both parts, so "ab" becomes "aabb".
    BumpedName(base ? base->name : bumpMap->name, bumpMap->name, name);
    SgTexDictionary* dictionary = SgTexDictionaryGetCurrent();
    // A texture found in the dictionary is shared and needs an extra reference. One made below
    // arrives with its creation reference, which passes to the slot.
    if (SgTexture* found = dictionary ? SgTexDictionaryFindNamedTexture(dictionary, name) : nullptr) {
        bump.bumpedTexture = AddRef(found);
        return;
    }
    bump.bumpedTexture = MakeBumpedTexture(base, bumpMap, name);
}

// Decides which failures of a texture read count as "no texture" rather than as a broken stream.
// Other codes make the material's effect data fail to load.
bool IsToleratedTextureError(const SgError& e)
{
    return e.code == SG_ERR_NONE || e.code == 22 || e.code == SG_ERR_MISSING_ARGUMENT;
}

// has-texture, then (when set) a texture chunk. A texture that cannot be found leaves *out null and succeeds.
bool ReadTexture(SgChunkReader& r, SgTexture** out)
{
    *out = nullptr;
    int32_t has = 0;
    if (!r.Int32(&has))
        return false;
    if (!has)
        return true;
    // The texture chunk, skipping anything else before it inside this sub-chunk.
    uint32_t type = 0;
    uint32_t length = 0;
    uint32_t version = 0;
    for (;;) {
        // r.remaining counts the bytes left in this plug-in's data. Headers and bodies are checked
        // against it before they are consumed, so a bad length cannot carry the search into the
        // chunk that follows.
        if (r.remaining < kSgChunkHeaderSize) {
            SgErrorRaise(0, SG_ERR_READ);
            return false;
        }
        if (!SgStreamReadChunkHeader(r.stream, &type, &length, &version, nullptr))
            return false;
        r.remaining -= kSgChunkHeaderSize;
        if (length > r.remaining) {
            SgErrorRaise(0, SG_ERR_READ);
            return false;
        }
        if (type == SG_CHUNK_TEXTURE)
            break;
        if (!SgStreamSkip(r.stream, length))
            return false;
        r.remaining -= length;
    }
    if (!SgVersionIsSupported(version)) {
        SgErrorRaise(0, SG_ERR_BAD_VERSION);
        return false;
    }
    SgError discard;
    // Fetches any earlier error first, so that the one examined after a failed texture read is
    // judged on its own. An error that is not tolerated is put back with SgErrorSet for the
    // caller.
    SgErrorGet(&discard);
    const uint32_t before = SgStreamBytesLeft(r.stream);
    SgTexture* texture = SgTextureStreamRead(r.stream);
    if (!texture) {
        SgError e;
        SgErrorGet(&e);
        if (!IsToleratedTextureError(e)) {
            SgErrorSet(&e);
            return false;
        }
    }
    // The texture chunk must have ended where its header said.
    const uint32_t after = SgStreamBytesLeft(r.stream);
    // UINT32_MAX is treated as an unknown byte count and the check is left out. Otherwise, for a
    // length of 100, a reader that used 88 bytes has the last 12 skipped, and one that used 104 is
    // a read error.
    if (before != UINT32_MAX) {
        const uint32_t used = before - after;
        if (used > length || !SgStreamSkip(r.stream, length - used)) {
            if (texture)
                SgTextureDestroy(texture);
            SgErrorRaise(0, SG_ERR_READ);
            return false;
        }
    }
    // The whole body is charged at once, whatever part of it the texture reader used.
    r.remaining -= length;
    *out = texture;
    return true;
}

SgStream* MaterialStreamRead(SgStream* stream, int32_t length, void* object, int32_t, int32_t)
{
    auto* material = static_cast<SgMaterial*>(object);
    SgChunkReader r{stream, static_cast<uint32_t>(length)};
    // Makes sure a record exists before anything is read, because the slot loop below uses it
    // directly.
    if (!CreateRecord(material))
        return nullptr;
    uint32_t effectType = 0;
    if (!r.Int32(&effectType))
        return nullptr;
    if (effectType > SG_MATFX_UV_TRANSFORM) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    // The effect fixes the slot types before the slots are read. Each slot's type in the stream is
    // then compared with the type set here.
    SgMatFXMaterialSetEffects(material, effectType);
    SgMatFX* record = RecordOf(material);
    for (int32_t i = 0; i < 2; i++) {
        uint32_t slotType = 0;
        if (!r.Int32(&slotType))
            return nullptr;
        SgMatFXSlot& slot = record->slots[i];
        switch (slotType) {
        case SG_MATFX_SLOT_DUAL: {
            int32_t blends[2];
            SgTexture* texture = nullptr;
            if (!r.Int32(&blends[0]) || !r.Int32(&blends[1]) || !ReadTexture(r, &texture))
                return nullptr;
            // The fields are read before this test so that the stream position stays right even
            // when the slot does not fit the effect. The data is then dropped, and the texture's
            // reference with it.
            if (slot.type != SG_MATFX_SLOT_DUAL) {
                ReleaseTexture(texture);
                break;
            }
            slot.dual.srcBlend = blends[0];
            slot.dual.dstBlend = blends[1];
            ReleaseTexture(slot.dual.texture);
            slot.dual.texture = texture;
            break;
        }
        case SG_MATFX_SLOT_ENV: {
            float coefficient = 0;
            int32_t alpha = 0;
            SgTexture* texture = nullptr;
            if (!r.Real(&coefficient) || !r.Int32(&alpha) || !ReadTexture(r, &texture))
                return nullptr;
            if (slot.type != SG_MATFX_SLOT_ENV) {
                ReleaseTexture(texture);
                break;
            }
            slot.env.coefficient = coefficient;
            slot.env.frameBufferAlpha = alpha;
            // Released before assignment because the material may already have had this effect.
            // The reference obtained by ReadTexture passes straight to the slot.
            ReleaseTexture(slot.env.texture);
            slot.env.texture = texture;
            break;
        }
        case SG_MATFX_SLOT_BUMP: {
            float factor = 0;
            SgTexture* bumped = nullptr;
            SgTexture* bumpMap = nullptr;
            if (!r.Real(&factor) || !ReadTexture(r, &bumped))
                return nullptr;
            // From here two textures may be held, so a failure on the second must give back the
            // first.
            if (!ReadTexture(r, &bumpMap)) {
                ReleaseTexture(bumped);
                return nullptr;
            }
            if (slot.type != SG_MATFX_SLOT_BUMP) {
                ReleaseTexture(bumped);
                ReleaseTexture(bumpMap);
                break;
            }
            // A bumped texture from the stream is used as it is, and both references move to the
            // slot. With just a bump map, the bumped texture is found or built from the material's
            // current base texture, which must therefore be set before this runs.
            if (bumped) {
                ReleaseTexture(slot.bump.bumpedTexture);
                ReleaseTexture(slot.bump.bumpTexture);
                slot.bump.bumpedTexture = bumped;
                slot.bump.bumpTexture = bumpMap;
            } else if (bumpMap) {
                SetBumpTexture(material, slot.bump, bumpMap);
                ReleaseTexture(bumpMap);
            }
            // The sign is reversed between stream and memory: 1.5 in the stream is held as -1.5,
            // and MaterialStreamWrite negates it again.
            slot.bump.factor = -factor;
            break;
        }
        // UV slots and empty slots have no data after their type; the matrices are not streamed
        // and must be set again by the program after loading.
        default:
            break;
        }
    }
    // Bytes this layout does not know are skipped so the next sub-chunk is read from its start.
    if (r.remaining > 0 && !SgStreamSkip(stream, r.remaining))
        return nullptr;
    return stream;
}

int32_t TextureSize(const SgTexture* texture)
{
    // Four bytes for the has-texture value, then the chunk header and body if there is a texture.
    // This must agree with WriteTexture.
    return 4 + (texture ? static_cast<int32_t>(kSgChunkHeaderSize) + SgTextureStreamGetSize(texture) : 0);
}

// Must count exactly what MaterialStreamWrite emits. A dual effect without a texture takes 4 for
// the effect, 4 + 8 + 4 for the first slot and 4 for the empty second slot, 24 bytes in all.
int32_t MaterialStreamSize(const void* object, int32_t offset, int32_t)
{
    const SgMatFX* record = *reinterpret_cast<SgMatFX* const*>(static_cast<const uint8_t*>(object) + offset);
    // Zero matches the writer, which emits nothing for a material that has no effect.
    if (!record || record->effectType == SG_MATFX_NONE)
        return 0;
    int32_t size = 4;
    for (const SgMatFXSlot& slot : record->slots) {
        size += 4;
        switch (slot.type) {
        case SG_MATFX_SLOT_BUMP:
            size += 4 + TextureSize(slot.bump.bumpedTexture) + TextureSize(slot.bump.bumpTexture);
            break;
        case SG_MATFX_SLOT_ENV:
            size += 8 + TextureSize(slot.env.texture);
            break;
        case SG_MATFX_SLOT_DUAL:
            size += 8 + TextureSize(slot.dual.texture);
            break;
        default:
            break;
        }
    }
    return size;
}

bool WriteInt32(SgStream* stream, int32_t value) { return SgStreamWriteInt32(stream, &value, 4) != nullptr; }
bool WriteReal(SgStream* stream, float value) { return SgStreamWriteReal(stream, &value, 4) != nullptr; }

bool WriteTexture(SgStream* stream, const SgTexture* texture)
{
    if (!WriteInt32(stream, texture ? 1 : 0))
        return false;
    return !texture || SgTextureStreamWrite(texture, stream) != nullptr;
}

SgStream* MaterialStreamWrite(SgStream* stream, int32_t, const void* object, int32_t offset, int32_t)
{
    const SgMatFX* record = *reinterpret_cast<SgMatFX* const*>(static_cast<const uint8_t*>(object) + offset);
    if (!record || record->effectType == SG_MATFX_NONE)
        return stream;
    if (!WriteInt32(stream, static_cast<int32_t>(record->effectType)))
        return nullptr;
    // Both slots are written even when the second is unused, because the reader expects two slot
    // types.
    for (const SgMatFXSlot& slot : record->slots) {
        if (!WriteInt32(stream, static_cast<int32_t>(slot.type)))
            return nullptr;
        bool ok = true;
        switch (slot.type) {
        case SG_MATFX_SLOT_BUMP:
            ok = WriteReal(stream, -slot.bump.factor) && WriteTexture(stream, slot.bump.bumpedTexture) &&
                 WriteTexture(stream, slot.bump.bumpTexture);
            break;
        case SG_MATFX_SLOT_ENV:
            ok = WriteReal(stream, slot.env.coefficient) && WriteInt32(stream, slot.env.frameBufferAlpha) &&
                 WriteTexture(stream, slot.env.texture);
            break;
        case SG_MATFX_SLOT_DUAL:
            ok = WriteInt32(stream, slot.dual.srcBlend) && WriteInt32(stream, slot.dual.dstBlend) &&
                 WriteTexture(stream, slot.dual.texture);
            break;
        default:
            break;
        }
        if (!ok)
            return nullptr;
    }
    return stream;
}

void* FlagConstructor(void* object, int32_t offset, int32_t)
{
    FlagAt(object, offset) = 0;
    return object;
}

void* FlagDestructor(void* object, int32_t, int32_t) { return object; }

void* FlagCopy(void* dst, const void* src, int32_t offset, int32_t)
{
    // Copying can set the flag but does not clear it: a destination that already has effects
    // enabled keeps them when the source has none.
    if (FlagAt(src, offset))
        FlagAt(dst, offset) = 1;
    return dst;
}

// A clear flag has size zero, so a missing record stands for disabled when the object is loaded
// again.
int32_t FlagStreamSize(const void* object, int32_t offset, int32_t) { return FlagAt(object, offset) ? 4 : 0; }

SgStream* FlagStreamWrite(SgStream* stream, int32_t, const void* object, int32_t offset, int32_t)
{
    const int32_t flag = FlagAt(object, offset);
    return SgStreamWriteInt32(stream, &flag, 4);
}

// Reads the flag and skips what follows it inside the sub-chunk; null on a short record.
bool ReadFlag(SgStream* stream, int32_t length, int32_t* flag)
{
    if (length < 4) {
        SgErrorRaise(0, SG_ERR_READ);
        return false;
    }
    // Consumes the whole record: for a length of 12 it reads 4 bytes and skips 8, leaving the
    // stream at the next record.
    return SgStreamReadInt32(stream, flag, 4) && SgStreamSkip(stream, static_cast<uint32_t>(length - 4));
}

SgStream* AtomicStreamRead(SgStream* stream, int32_t length, void* object, int32_t offset, int32_t)
{
    int32_t flag = 0;
    if (!ReadFlag(stream, length, &flag))
        return nullptr;
    // Goes through the enable function rather than just storing the flag, so that the effects
    // pipeline is installed too. A zero flag does not disable effects that are already on.
    if (flag && !FlagAt(object, offset))
        SgMatFXAtomicEnableEffects(static_cast<SgAtomic*>(object));
    return stream;
}

SgStream* SectorStreamRead(SgStream* stream, int32_t length, void* object, int32_t offset, int32_t)
{
    int32_t flag = 0;
    if (!ReadFlag(stream, length, &flag))
        return nullptr;
    if (flag && !FlagAt(object, offset))
        SgMatFXWorldSectorEnableEffects(static_cast<SgWorldSector*>(object));
    return stream;
}

} // namespace

// Returns 1 when every registration succeeded and 0 at the first that fails. The material, atomic
// and sector offsets recorded here are what the rest of the code uses to reach its extension data.
int32_t SgMatFXPluginAttach()
{
    if (SgEngineRegisterPlugin(0, SG_PLUGIN_MATFX, MatFXModuleOpen, MatFXModuleClose) < 0)
        return 0;
    s_materialOffset =
        SgMaterialRegisterPlugin(sizeof(SgMatFX*), SG_PLUGIN_MATFX, MaterialConstructor, MaterialDestructor, MaterialCopy);
    if (s_materialOffset < 0)
        return 0;
    if (SgMaterialRegisterPluginStream(SG_PLUGIN_MATFX, MaterialStreamRead, MaterialStreamWrite, MaterialStreamSize) <
        0)
        return 0;
    s_atomicOffset = SgAtomicRegisterPlugin(sizeof(int32_t), SG_PLUGIN_MATFX, FlagConstructor, FlagDestructor, FlagCopy);
    if (s_atomicOffset < 0 ||
        SgAtomicRegisterPluginStream(SG_PLUGIN_MATFX, AtomicStreamRead, FlagStreamWrite, FlagStreamSize) < 0)
        return 0;
    s_sectorOffset =
        SgWorldSectorRegisterPlugin(sizeof(int32_t), SG_PLUGIN_MATFX, FlagConstructor, FlagDestructor, FlagCopy);
    if (s_sectorOffset < 0 ||
        SgWorldSectorRegisterPluginStream(SG_PLUGIN_MATFX, SectorStreamRead, FlagStreamWrite, FlagStreamSize) < 0)
        return 0;
    return 1;
}

SgMaterial* SgMatFXMaterialSetEffects(SgMaterial* material, uint32_t type)
{
    if (!IsOpen())
        return nullptr;
    SgMatFX* record = CreateRecord(material);
    if (!record)
        return nullptr;
    // Choosing another effect, or none, releases the textures and zeroes both slots. Choosing the
    // current effect again keeps its textures, though for the dual effect the two blend values
    // return to their defaults below. After none, the emptied record stays with the material until
    // its destructor runs.
    if (type == SG_MATFX_NONE || (record->effectType != SG_MATFX_NONE && record->effectType != type)) {
        ReleaseSlotTextures(record->slots[0]);
        ReleaseSlotTextures(record->slots[1]);
        memset(record, 0, sizeof(SgMatFX));
    }
    record->effectType = type;
    switch (type) {
    case SG_MATFX_BUMP_MAP:
        record->slots[0].type = SG_MATFX_SLOT_BUMP;
        break;
    case SG_MATFX_ENV_MAP:
        record->slots[0].type = SG_MATFX_SLOT_ENV;
        break;
    case SG_MATFX_BUMP_ENV_MAP:
        // The one effect that uses both slots; for the others slots[1] keeps its zeroed state.
        record->slots[0].type = SG_MATFX_SLOT_BUMP;
        record->slots[1].type = SG_MATFX_SLOT_ENV;
        break;
    case SG_MATFX_DUAL:
        record->slots[0].type = SG_MATFX_SLOT_DUAL;
        record->slots[0].dual.srcBlend = kDualSrcBlend;
        record->slots[0].dual.dstBlend = kDualDstBlend;
        break;
    case SG_MATFX_UV_TRANSFORM:
        record->slots[0].type = SG_MATFX_SLOT_UV;
        break;
    default:
        break;
    }
    return material;
}

uint32_t SgMatFXMaterialGetEffects(const SgMaterial* material)
{
    const SgMatFX* record = IsOpen() ? RecordOf(material) : nullptr;
    return record ? record->effectType : SG_MATFX_NONE;
}

const SgMatFX* SgMatFXMaterialGetData(const SgMaterial* material) { return IsOpen() ? RecordOf(material) : nullptr; }

// Like the other setters, this changes nothing if the material has no matching slot and returns
// the material either way, so choose the effect first. The frame is borrowed and must outlive its
// use in drawing.
SgMaterial* SgMatFXMaterialSetEnvMapFrame(SgMaterial* material, SgFrame* frame)
{
    if (SgMatFXSlot* slot = SlotOfType(material, SG_MATFX_SLOT_ENV))
        slot->env.frame = frame;
    return material;
}

SgMaterial* SgMatFXMaterialSetEnvMapCoefficient(SgMaterial* material, float coefficient)
{
    if (SgMatFXSlot* slot = SlotOfType(material, SG_MATFX_SLOT_ENV))
        slot->env.coefficient = coefficient;
    return material;
}

SgMaterial* SgMatFXMaterialSetUVTransformMatrices(SgMaterial* material, SgMatrix* base, SgMatrix* dual)
{
    if (SgMatFXSlot* slot = SlotOfType(material, SG_MATFX_SLOT_UV)) {
        // The matrices are stored as pointers, not copied: later changes to them show in the next
        // draw, and the caller must keep them alive.
        slot->uv.baseTransform = base;
        slot->uv.dualTransform = dual;
    }
    return material;
}

SgAtomic* SgMatFXAtomicEnableEffects(SgAtomic* atomic)
{
    if (!IsOpen() || s_atomicOffset < 0)
        return nullptr;
    // Replaces whatever pipeline the atomic had. The flag is stored as well, since it is what
    // copying, streaming and SgMatFXAtomicQueryEffects look at.
    atomic->pipeline = s_module.atomicPipeline;
    FlagAt(atomic, s_atomicOffset) = 1;
    return atomic;
}

SgWorldSector* SgMatFXWorldSectorEnableEffects(SgWorldSector* sector)
{
    if (!IsOpen() || s_sectorOffset < 0)
        return nullptr;
    // The cast is valid just for sectors of this type, which have a pipeline to replace. Other
    // sectors simply get the flag.
    if (sector->type == SG_SECTOR_ATOMIC)
        reinterpret_cast<SgAtomicSector*>(sector)->pipeline = s_module.sectorPipeline;
    FlagAt(sector, s_sectorOffset) = 1;
    return sector;
}

int32_t SgMatFXAtomicQueryEffects(const SgAtomic* atomic)
{
    return IsOpen() && s_atomicOffset >= 0 ? FlagAt(atomic, s_atomicOffset) : 0;
}

// Drawing

namespace {

constexpr float kDefaultColour[4] = {0, 0, 0, 1};

// The render states an effect changes, each saved the first time it changes and put back in reverse order.
struct SavedStates {
    // Room for six different states; DrawDual and DrawBump each use five. A seventh would be set
    // but not put back, so enlarge both arrays and the limit in Set together if an effect needs
    // more.
    int32_t states[6];
    intptr_t values[6];
    int32_t count = 0;

    void Set(int32_t state, intptr_t value)
    {
        // A state already in the list keeps its first saved value. If a state goes from 1 to 6 and
        // then to 5, Restore still brings back 1.
        bool saved = false;
        for (int32_t i = 0; i < count; i++)
            saved = saved || states[i] == state;
        if (!saved && count < 6) {
            intptr_t old = 0;
            // The raster state is read through a pointer-sized variable and the others through a
            // 32-bit one, so each query gets storage of the right width.
            if (state == RS_TEXTURE_RASTER) {
                SgRaster* raster = nullptr;
                SgRenderStateGet(state, &raster);
                old = reinterpret_cast<intptr_t>(raster);
            } else {
                int32_t v = 0;
                SgRenderStateGet(state, &v);
                old = v;
            }
            states[count] = state;
            values[count++] = old;
        }
        SgRenderStateSet(state, value);
    }
    void Restore()
    {
        while (count > 0) {
            count--;
            SgRenderStateSet(states[count], values[count]);
        }
    }
};

// Binds a texture's raster with its filter; false when there is nothing to bind.
bool BindTexture(SgTexture* texture, SavedStates* saved)
{
    if (!texture || !texture->raster)
        return false;
    const auto raster = reinterpret_cast<intptr_t>(texture->raster);
    if (saved)
        saved->Set(RS_TEXTURE_RASTER, raster);
    else
        SgRenderStateSet(RS_TEXTURE_RASTER, raster);
    // The low byte holds the filter; the addressing fields above it are masked off.
    SgRenderStateSet(RS_TEXTURE_FILTER, static_cast<intptr_t>(texture->filterAddressing & 0xFF));
    return true;
}

// The material's own texture when the geometry has coordinates for it, else none.
void BindBaseTexture(GlMeshInstance* mesh, uint32_t flags)
{
    SgTexture* texture = mesh->material ? mesh->material->texture : nullptr;
    // Unbinds the raster when there are no coordinates or no usable texture, so the mesh does not
    // pick up the texture of the one drawn before it.
    if (!(flags & (SG_GEOMETRY_TEXTURED | SG_GEOMETRY_TEXTURED2)) || !BindTexture(texture, nullptr))
        SgRenderStateSet(RS_TEXTURE_RASTER, 0);
}

void DrawPlain(GlMeshInstance* mesh, uint32_t flags)
{
    BindBaseTexture(mesh, flags);
    GlMeshDraw(mesh);
}

void DrawDual(GlMeshInstance* mesh, uint32_t flags, const SgMatFXDualData& dual)
{
    // The base pass goes first, and the second texture is blended over it with the material's
    // blend factors. If that texture cannot be bound, the base pass is the whole result.
    DrawPlain(mesh, flags);
    SavedStates saved;
    if (!BindTexture(dual.texture, &saved))
        return;
    saved.Set(RS_VERTEX_ALPHA, 1);
    saved.Set(RS_SRC_BLEND, dual.srcBlend);
    saved.Set(RS_DEST_BLEND, dual.dstBlend);
    // The second pass covers the same surface, whose depth the first pass has dealt with, so depth
    // writing is turned off for it.
    saved.Set(RS_DEPTH_WRITE, 0);
    GlMeshDraw(mesh);
    saved.Restore();
}

void DrawBump(GlMeshInstance* mesh, uint32_t flags, const SgMatFXBumpData& bump)
{
    SavedStates saved;
    // No bumped texture, for instance because it could not be made, means an ordinary draw with
    // the base texture.
    if (!BindTexture(bump.bumpedTexture, &saved)) {
        DrawPlain(mesh, flags);
        return;
    }
    saved.Set(RS_VERTEX_ALPHA, 1);
    saved.Set(RS_SRC_BLEND, 6);
    saved.Set(RS_DEST_BLEND, 1);
    // The bind decides alpha testing from the raster; the bump passes draw without it.
    const bool alphaTest = EmuIsEnabled(EMU_GL_ALPHA_TEST) != 0;
    if (alphaTest)
        EmuDisable(EMU_GL_ALPHA_TEST);
    GlMeshDraw(mesh);
    // Changes the blend factors for a second pass over the same mesh. The values saved before the
    // first pass are kept, so the list grows from four entries to five, with depth writing as the
    // new one.
    saved.Set(RS_SRC_BLEND, 5);
    saved.Set(RS_DEST_BLEND, 2);
    saved.Set(RS_DEPTH_WRITE, 0);
    GlMeshDraw(mesh);
    if (alphaTest)
        EmuEnable(EMU_GL_ALPHA_TEST);
    saved.Restore();
}

void DrawEnvMap(GlMeshInstance* mesh, uint32_t flags, const SgMatFXEnvData& env)
{
    if (!env.texture) {
        DrawPlain(mesh, flags);
        return;
    }
    const GlRasterExt* ext = env.texture->raster ? GlRasterGetExt(env.texture->raster) : nullptr;
    // Remembered so that the environment map is cleared below exactly when it was set. At visual
    // quality level 0, or without a device texture, the mesh is drawn without it.
    const bool setUp = GetVisualQualityLevel() != 0 && ext && ext->texture;
    if (setUp)
        EmuSetEnvMap(ext->texture, 0, env.coefficient);
    // The texture matrix is pushed and loaded with identity even when no transform follows, so
    // that the pop further down matches on every path.
    EmuMatrixMode(EMU_GL_TEXTURE);
    EmuPushMatrix();
    EmuLoadIdentity();
    SgCamera* camera = sgEngine ? sgEngine->currentCamera : nullptr;
    SgFrame* cameraFrame = camera ? SgCameraGetFrame(camera) : nullptr;
    // The effect's frame acts here as a switch for the camera transform; its own matrix is not
    // read.
    if (env.frame && cameraFrame && !EmuIsDrawingSuppressed()) {
        // Works on a copy, so the camera's frame is untouched. Its position is replaced by a fixed
        // offset, which leaves the camera's orientation as the part that matters: turning it moves
        // the reflection, moving it does not.
        SgMatrix view = *SgFrameGetWorldMatrix(cameraFrame);
        // The flags describe the matrix as it was copied, and could mark it as identity. They no
        // longer hold once the position is changed.
        view.flags = 0;
        view.pos = {0.5f, 0.5f, 0.0f};
        SgMatrix shift;
        SgMatrixSetIdentity(&shift);
        shift.flags = 0;
        // Scales by one half and shifts by one half, with y turned over: x from -1 to 1 becomes 0
        // to 1, while y from -1 to 1 becomes 1 to 0.
        shift.right = {0.5f, 0.0f, 0.0f};
        shift.up = {0.0f, -0.5f, 0.0f};
        shift.at = {0.0f, 0.0f, 1.0f};
        shift.pos = {0.5f, 0.5f, 0.0f};
        SgMatrix transform;
        SgMatrixMultiply(&transform, &view, &shift);
        GlMultSceneMatrix(&transform);
    }
    DrawPlain(mesh, flags);
    // Must come before the mode changes back, since push and pop act on the stack of the current
    // matrix mode.
    EmuPopMatrix();
    EmuMatrixMode(EMU_GL_MODELVIEW);
    if (setUp)
        EmuClearEnvMap();
}

void DrawUVTransform(GlMeshInstance* mesh, uint32_t flags, const SgMatFXUVData& uv)
{
    const SgMatrix* base = uv.baseTransform;
    // A missing or identity transform would not move the coordinates, so the texture matrix is
    // left off.
    if (!base || (base->flags & SG_MATRIX_IDENTITY)) {
        DrawPlain(mesh, flags);
        return;
    }
    EmuSetTextureMatrix(1, base);
    DrawPlain(mesh, flags);
    // Switched off again so that meshes drawn later do not inherit the transform.
    EmuSetTextureMatrix(0, nullptr);
}

} // namespace

// Render callback installed by EffectsPipeline. It walks the instanced meshes of one object, sets
// the blending and colour state for each, then hands it to the routine for its material's effect.
void SgMatFXRender(GlInstanceHeader* header, void*, uint8_t, uint32_t flags)
{
    GlMeshInstance* meshes = GlInstanceMeshes(header);
    bool colourMaterialOff = false;
    for (uint32_t i = 0; i < header->numMeshes; i++) {
        GlMeshInstance* mesh = &meshes[i];
        SgMaterial* material = mesh->material;
        // A mesh without a material counts as fully opaque, and one with alpha 0 is skipped before
        // any state is changed.
        const uint8_t alpha = material ? material->colour.alpha : 255;
        if (alpha == 0)
            continue;
        SgRenderStateSet(RS_VERTEX_ALPHA, mesh->hasTranslucentVertices || alpha != 255);
        if (GlLightingIsOn()) {
            GlSetupMaterialColours(material, flags);
        } else {
            // Done at most once per call, at the first visible mesh drawn without lighting.
            if (!colourMaterialOff) {
                EmuDisable(EMU_GL_COLOR_MATERIAL);
                colourMaterialOff = true;
            }
            // Without prelit vertex colours the mesh needs a constant colour, and opaque black is
            // used.
            if (!(flags & SG_GEOMETRY_PRELIT))
                EmuColour4v(kDefaultColour);
        }
        // Materials without a record, meshes without a material and a closed module all lead to
        // the plain draw.
        const SgMatFX* record = material && IsOpen() ? RecordOf(material) : nullptr;
        switch (record ? record->effectType : SG_MATFX_NONE) {
        // Both bump effects keep their bump data in slots[0], so they share one routine.
        case SG_MATFX_BUMP_MAP:
        case SG_MATFX_BUMP_ENV_MAP:
            DrawBump(mesh, flags, record->slots[0].bump);
            break;
        case SG_MATFX_ENV_MAP:
            DrawEnvMap(mesh, flags, record->slots[0].env);
            break;
        case SG_MATFX_DUAL:
            DrawDual(mesh, flags, record->slots[0].dual);
            break;
        case SG_MATFX_UV_TRANSFORM:
            DrawUVTransform(mesh, flags, record->slots[0].uv);
            break;
        default:
            DrawPlain(mesh, flags);
            break;
        }
    }
}
