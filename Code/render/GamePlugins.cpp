/*
 * Attaches extra data to atomics, clumps, frames, geometries and materials, and copies, streams
 * and releases it along with them. Registration returns an offset for each kind of data, and the
 * accessors at the end add that offset to the object to find it. Small data sits inside the
 * object, while reflection and specular records come from fixed pools and are held by pointer.
 * Attach the plugins before using the accessors, which otherwise report defaults, and create the
 * pools before loading materials, which otherwise fall back to the shared default reflection or to
 * no specular data.
 */
#include "Code/render/GamePlugins.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/camera/GameCamera.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/RenderServices.h"
#include "Code/render/TextureDatabase.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"

// Shared by materials without settings of their own, so it must not be changed or given to a pool.
// The four scales are in eighths, making 8 a scale of 1.0, and 255 is full shininess.
ReflectionParams gDefaultReflectionParams = {8, 8, 8, 8, 255, 0, 0, nullptr};

namespace {

// Offsets of the data inside its host object. -1 means not registered, which At turns into a null
// pointer.
int32_t g_atomicOffset = -1;
int32_t g_clumpOffset = -1;
int32_t g_frameOffset = -1;
int32_t g_nameOffset = -1;
int32_t g_pipelineOffset = -1;
int32_t g_nightOffset = -1;
int32_t g_reflectionOffset = -1;
int32_t g_atomicReflectionOffset = -1;
int32_t g_specularOffset = -1;

// Checks the offset but not the object, so callers must pass a real object once the plugin is
// registered. It also drops const, which is how getters taking a const object can return data that
// may be written.
template <typename T> T* At(const void* object, int32_t offset)
{
    return offset < 0 ? nullptr : reinterpret_cast<T*>(static_cast<uint8_t*>(const_cast<void*>(object)) + offset);
}

// A fixed pool: one flag byte per entry (bit 7 free, a 7-bit reuse counter), searched after the last entry taken and
// wrapping once.
struct FixedPool {
    uint8_t* records = nullptr;
    uint8_t* flags = nullptr;
    int32_t count = 0;
    int32_t recordSize = 0;
    // Starting at -1 makes the first search begin at entry 0.
    int32_t last = -1;

    bool Create(int32_t n, int32_t size)
    {
        records = static_cast<uint8_t*>(GameCalloc(static_cast<size_t>(n), static_cast<size_t>(size)));
        flags = static_cast<uint8_t*>(GameMalloc(static_cast<size_t>(n)));
        // Either allocation may fail, so both are released together and the pool stays empty.
        // records being non-null therefore means the pool is usable.
        if (!records || !flags) {
            Destroy();
            return false;
        }
        // Marks all entries free with a reuse count of 0.
        std::memset(flags, 0x80, static_cast<size_t>(n));
        count = n;
        recordSize = size;
        last = -1;
        return true;
    }
    void Destroy()
    {
        GameFree(records);
        GameFree(flags);
        records = nullptr;
        flags = nullptr;
        // With a count of 0 Take finds nothing, and with records null Owns refuses any pointer, so
        // late calls on a destroyed pool do nothing.
        count = 0;
    }
    void* Take()
    {
        for (int32_t k = 1; k <= count; k++) {
            // With 4 entries and last at 2 the order is 3, 0, 1, 2, so a record just given back is
            // the last one to be reused.
            const int32_t i = (last + k) % count;
            if (flags[i] & 0x80) {
                // Adding one and masking clears the free bit and steps the counter together: 0x80
                // becomes 0x01, and after a return 0x81 becomes 0x02. The counter wraps from 127
                // to 0.
                flags[i] = static_cast<uint8_t>((flags[i] + 1) & 0x7F);
                last = i;
                // The record keeps whatever its last user left in it, so callers fill it before
                // use.
                return records + static_cast<size_t>(i) * recordSize;
            }
        }
        return nullptr;
    }
    bool Owns(const void* p) const
    {
        const uint8_t* q = static_cast<const uint8_t*>(p);
        return records && q >= records && q < records + static_cast<size_t>(count) * recordSize;
    }
    // Null and pointers from outside the pool are ignored. The record itself is not cleared.
    void Give(void* p)
    {
        if (!Owns(p))
            return;
        const int32_t i = static_cast<int32_t>((static_cast<uint8_t*>(p) - records) / recordSize);
        flags[i] |= 0x80;
    }
};

// Created and destroyed together by CreateReflectionPools and DestroyReflectionPools.
FixedPool g_reflectionPool;
FixedPool g_atomicReflectionPool;
FixedPool g_specularPool;

// Stores a scale in eighths and cuts off the rest: 1.0 becomes 8, 0.3 becomes 2, and 20.0 would be
// 160 and is held at 127. ReflectionWrite divides by 8 again, so 0.3 comes back as 0.25.
int8_t ToScaleByte(float v)
{
    const float x = std::trunc(v * 8.0f);
    return static_cast<int8_t>(std::clamp(x, -128.0f, 127.0f));
}

// Lets ReflectionRead leave a material on the shared record when its values equal the default,
// which saves a pool entry.
bool IsDefault(const ReflectionParams& p)
{
    const ReflectionParams& d = gDefaultReflectionParams;
    return p.scaleX == d.scaleX && p.scaleY == d.scaleY && p.transScaleX == d.transScaleX &&
           p.transScaleY == d.transScaleY && p.shininess == d.shininess && !p.texturePending && !p.texture;
}

// A short read counts as a failure, so the readers below never use a partly filled buffer.
bool ReadAll(SgStream* stream, void* buffer, uint32_t length) { return SgStreamRead(stream, buffer, length) == length; }

// ---- 0x253F200 atomic ----

void* AtomicConstruct(void* object, int32_t offset, int32_t)
{
    *At<GameAtomicData>(object, offset) = {-1, 0};
    return object;
}

void* AtomicCopy(void* dst, const void* src, int32_t offset, int32_t)
{
    *At<GameAtomicData>(dst, offset) = *At<GameAtomicData>(src, offset);
    return dst;
}

// ---- 0x253F201 clump ----

bool AlwaysVisible(SgClump*) { return true; }

void* ClumpConstruct(void* object, int32_t offset, int32_t)
{
    *At<GameClumpData>(object, offset) = {AlwaysVisible, 255};
    return object;
}

void* ClumpCopy(void* dst, const void* src, int32_t offset, int32_t)
{
    *At<GameClumpData>(dst, offset) = *At<GameClumpData>(src, offset);
    return dst;
}

// ---- 0x253F202 frame node id ----

void* FrameConstruct(void* object, int32_t offset, int32_t)
{
    *At<intptr_t>(object, offset) = 0;
    return object;
}

void* FrameCopy(void* dst, const void* src, int32_t offset, int32_t)
{
    *At<intptr_t>(dst, offset) = *At<intptr_t>(src, offset);
    return dst;
}

// ---- 0x253F2FE frame node name ----

void* NameConstruct(void* object, int32_t offset, int32_t)
{
    // An empty string is the unnamed state, and NameSize then reports 0.
    At<char>(object, offset)[0] = '\0';
    return object;
}

void* NameCopy(void* dst, const void* src, int32_t offset, int32_t)
{
    char* d = At<char>(dst, offset);
    std::strncpy(d, At<char>(src, offset), kGameFrameNameLength);
    // strncpy adds no terminator when the source fills the whole length, so it is written here;
    // the field is registered one byte longer to hold it.
    d[kGameFrameNameLength] = '\0';
    return dst;
}

SgStream* NameRead(SgStream* stream, int32_t length, void* object, int32_t offset, int32_t)
{
    if (length < 0)
        return nullptr;
    char* name = At<char>(object, offset);
    // For a length of 30, the first kGameFrameNameLength characters are kept and the remainder is
    // skipped below so that the stream ends up at the next chunk.
    const uint32_t keep = std::min<uint32_t>(static_cast<uint32_t>(length), kGameFrameNameLength);
    if (!ReadAll(stream, name, keep))
        return nullptr;
    // The stream holds the characters without a terminator, as NameWrite sends exactly the length
    // that NameSize gives.
    name[keep] = '\0';
    // Names are at most 23 characters: the rest of a longer one is skipped.
    if (static_cast<uint32_t>(length) > keep && !SgStreamSkip(stream, static_cast<uint32_t>(length) - keep))
        return nullptr;
    return stream;
}

SgStream* NameWrite(SgStream* stream, int32_t length, const void* object, int32_t offset, int32_t)
{
    return SgStreamWrite(stream, At<char>(object, offset), static_cast<uint32_t>(length));
}

int32_t NameSize(const void* object, int32_t offset, int32_t)
{
    return static_cast<int32_t>(std::strlen(At<char>(object, offset)));
}

// ---- 0x253F2F3 pipeline id ----

void* PipelineConstruct(void* object, int32_t offset, int32_t)
{
    *At<int32_t>(object, offset) = 0;
    return object;
}

void* PipelineCopy(void* dst, const void* src, int32_t offset, int32_t)
{
    *At<int32_t>(dst, offset) = *At<int32_t>(src, offset);
    return dst;
}

// Stores the id alone: no pipeline is attached here, which is why ReapplyGameAtomicPipeline
// exists. Data beyond the first four bytes is skipped to keep the stream in step.
SgStream* PipelineRead(SgStream* stream, int32_t length, void* object, int32_t offset, int32_t)
{
    if (length < 4)
        return nullptr;
    uint8_t bytes[4];
    if (!ReadAll(stream, bytes, 4))
        return nullptr;
    int32_t id;
    std::memcpy(&id, bytes, 4);
    *At<int32_t>(object, offset) = id;
    if (length > 4 && !SgStreamSkip(stream, static_cast<uint32_t>(length - 4)))
        return nullptr;
    return stream;
}

SgStream* PipelineWrite(SgStream* stream, int32_t, const void* object, int32_t offset, int32_t)
{
    return SgStreamWrite(stream, At<int32_t>(object, offset), 4);
}

// Id 0 stands for no game pipeline and reports a size of 0.
int32_t PipelineSize(const void* object, int32_t offset, int32_t)
{
    return *At<int32_t>(object, offset) != 0 ? 4 : 0;
}

// ---- 0x253F2F9 night colours ----

void* NightConstruct(void* object, int32_t offset, int32_t)
{
    *At<NightColourData>(object, offset) = {nullptr, nullptr, 0.0f};
    return object;
}

// The two colour arrays belong to the geometry's record and are released with it.
void* NightDestruct(void* object, int32_t offset, int32_t)
{
    NightColourData* d = At<NightColourData>(object, offset);
    GameFree(d->night);
    GameFree(d->day);
    *d = {nullptr, nullptr, 0.0f};
    return object;
}

// Copies nothing on purpose of ownership: the arrays have a single owner, and copying the pointers
// would make two geometries free the same memory.
void* NightCopy(void* dst, const void*, int32_t, int32_t) { return dst; }

SgStream* NightRead(SgStream* stream, int32_t length, void* object, int32_t offset, int32_t)
{
    auto* geometry = static_cast<SgGeometry*>(object);
    NightColourData* d = At<NightColourData>(object, offset);
    if (length < 4)
        return nullptr;
    uint8_t word[4];
    if (!ReadAll(stream, word, 4))
        return nullptr;
    uint32_t flag;
    std::memcpy(&flag, word, 4);
    const uint32_t rest = static_cast<uint32_t>(length) - 4;
    // A zero flag means no colours follow; the chunk is still read to its end and counts as a
    // success.
    if (flag == 0)
        return rest == 0 || SgStreamSkip(stream, rest) ? stream : nullptr;
    // Four bytes per vertex, worked out in 64 bits so that a large vertex count cannot wrap round
    // and pass the length check below.
    const uint64_t bytes = static_cast<uint64_t>(std::max(geometry->numVertices, 0)) * 4;
    // A payload too short for the geometry's vertices fails the read.
    if (bytes > rest || d->night)
        return nullptr;
    // A geometry with no vertices still asks for 4 bytes, so night can be non-null and mark the
    // colours as loaded.
    auto* night = static_cast<uint8_t*>(GameMalloc(bytes ? bytes : 4));
    auto* day = static_cast<uint8_t*>(GameMalloc(bytes ? bytes : 4));
    if (!night || !day || !ReadAll(stream, night, static_cast<uint32_t>(bytes))) {
        GameFree(night);
        GameFree(day);
        return nullptr;
    }
    // The day side is a copy of the prelit colours as they are now, so those have to be loaded
    // before this chunk. Without them the day side is all zero.
    if (geometry->preLitLum)
        std::memcpy(day, geometry->preLitLum, bytes);
    else
        std::memset(day, 0, bytes);
    geometry->flags |= kGeometryNightColours;
    // The record takes over both arrays only after the colours were read in full; on the earlier
    // failures they were released and the record stayed empty.
    d->night = night;
    d->day = day;
    d->blend = 1.0f;
    if (rest > bytes && !SgStreamSkip(stream, rest - static_cast<uint32_t>(bytes)))
        return nullptr;
    return stream;
}

// Writes night without checking it, so it may run only where NightSize gave a size above 0.
SgStream* NightWrite(SgStream* stream, int32_t, const void* object, int32_t offset, int32_t)
{
    const auto* geometry = static_cast<const SgGeometry*>(object);
    const NightColourData* d = At<NightColourData>(object, offset);
    const uint32_t flag = 1;
    if (!SgStreamWrite(stream, &flag, 4))
        return nullptr;
    return SgStreamWrite(stream, d->night, static_cast<uint32_t>(geometry->numVertices) * 4);
}

// The extra 4 bytes are the leading flag word: 100 vertices give 404.
int32_t NightSize(const void* object, int32_t offset, int32_t)
{
    const auto* geometry = static_cast<const SgGeometry*>(object);
    return At<NightColourData>(object, offset)->night ? geometry->numVertices * 4 + 4 : 0;
}

// ---- 0x253F2FC reflection parameters ----

void* ReflectionConstruct(void* object, int32_t offset, int32_t)
{
    *At<MaterialReflectionData>(object, offset) = {&gDefaultReflectionParams, 0};
    return object;
}

void* ReflectionDestruct(void* object, int32_t offset, int32_t)
{
    MaterialReflectionData* d = At<MaterialReflectionData>(object, offset);
    // Giving back the default record or null does nothing, so no test is needed here. The texture
    // is not released, since the record does not hold a reference to it.
    GiveReflectionParams(d->params);
    d->params = &gDefaultReflectionParams;
    return object;
}

// A record from the pool has one owner, so the copy gets its own and falls back to the default
// when the pool is empty. The pointer in dst is replaced without being given back, so dst must not
// hold a pool record yet.
void* ReflectionCopy(void* dst, const void* src, int32_t offset, int32_t)
{
    const MaterialReflectionData* s = At<MaterialReflectionData>(src, offset);
    MaterialReflectionData* d = At<MaterialReflectionData>(dst, offset);
    d->preparation = s->preparation;
    if (!s->params || s->params == &gDefaultReflectionParams) {
        d->params = s->params;
        return dst;
    }
    ReflectionParams* entry = TakeReflectionParams();
    if (entry)
        *entry = *s->params;
    d->params = entry ? entry : &gDefaultReflectionParams;
    return dst;
}

// Layout of the 32 bytes: four scales and the shininess as floats, then a texture slot of 8 bytes
// at offset 24. The 4 bytes at offset 20 are not used.
SgStream* ReflectionRead(SgStream* stream, int32_t length, void* object, int32_t offset, int32_t)
{
    if (length < 32)
        return nullptr;
    uint8_t bytes[32];
    if (!ReadAll(stream, bytes, 32))
        return nullptr;
    float values[5];
    std::memcpy(values, bytes, sizeof(values));
    uint64_t slot;
    std::memcpy(&slot, bytes + 24, 8);
    // Above 1 only the fraction counts; 1.0 itself is full shininess (the default record).
    float shininess = values[4] > 1.0f ? values[4] - std::trunc(values[4]) : values[4];
    // The slot only tells whether a texture is expected, never which one. The pointer stays null
    // and texturePending is set until a prepare function supplies the texture from the material's
    // effect.
    ReflectionParams p = {ToScaleByte(values[0]), ToScaleByte(values[1]), ToScaleByte(values[2]),
                          ToScaleByte(values[3]),
                          static_cast<uint8_t>(std::clamp(std::trunc(shininess * 255.0f), 0.0f, 255.0f)),
                          0, static_cast<uint8_t>(slot != 0 ? 1 : 0), nullptr};
    MaterialReflectionData* d = At<MaterialReflectionData>(object, offset);
    // A record from an earlier read goes back first, so reading twice does not use up a second
    // entry.
    GiveReflectionParams(d->params);
    d->params = &gDefaultReflectionParams;
    if (!IsDefault(p)) {
        // With an empty pool the values are dropped and the material keeps the default; the read
        // still succeeds.
        if (ReflectionParams* entry = TakeReflectionParams()) {
            *entry = p;
            d->params = entry;
        }
    }
    if (length > 32 && !SgStreamSkip(stream, static_cast<uint32_t>(length - 32)))
        return nullptr;
    return stream;
}

SgStream* ReflectionWrite(SgStream* stream, int32_t, const void* object, int32_t offset, int32_t)
{
    const ReflectionParams* p = At<MaterialReflectionData>(object, offset)->params;
    if (!p)
        p = &gDefaultReflectionParams;
    uint8_t bytes[32] = {};
    const float values[5] = {p->scaleX / 8.0f, p->scaleY / 8.0f, p->transScaleX / 8.0f, p->transScaleY / 8.0f,
                             p->shininess / 255.0f};
    std::memcpy(bytes, values, sizeof(values));
    // A pointer would mean nothing in a file, so a fixed marker is written for a texture that is
    // set or still pending. ReflectionRead tests it for non-zero.
    const uint64_t slot = (p->texture || p->texturePending) ? kTextureToCome : 0;
    std::memcpy(bytes + 24, &slot, 8);
    return SgStreamWrite(stream, bytes, 32);
}

int32_t ReflectionSize(const void*, int32_t, int32_t) { return 32; }

// ---- 0x253F2F4 atomic reflection data ----

void* AtomicReflectionConstruct(void* object, int32_t offset, int32_t)
{
    *At<AtomicReflectionData*>(object, offset) = nullptr;
    return object;
}

// The object holds a pointer to a pool record rather than the record itself. Give ignores null, so
// atomics that never had a record need no test.
void* AtomicReflectionDestruct(void* object, int32_t offset, int32_t)
{
    AtomicReflectionData*& d = *At<AtomicReflectionData*>(object, offset);
    g_atomicReflectionPool.Give(d);
    d = nullptr;
    return object;
}

void* AtomicReflectionCopy(void* dst, const void* src, int32_t offset, int32_t)
{
    const AtomicReflectionData* s = *At<AtomicReflectionData*>(src, offset);
    // Stays null when the source has no record or the pool is empty, and the copy then simply has
    // no reflection data.
    AtomicReflectionData* entry = nullptr;
    if (s && (entry = static_cast<AtomicReflectionData*>(g_atomicReflectionPool.Take())))
        *entry = *s;
    *At<AtomicReflectionData*>(dst, offset) = entry;
    return dst;
}

// ---- 0x253F2F6 specular data ----

void* SpecularConstruct(void* object, int32_t offset, int32_t)
{
    *At<SpecularData*>(object, offset) = nullptr;
    return object;
}

void* SpecularDestruct(void* object, int32_t offset, int32_t)
{
    SpecularData*& d = *At<SpecularData*>(object, offset);
    if (d) {
        // The record owns one texture reference, which has to go before the record returns to the
        // pool.
        if (d->texture)
            SgTextureDestroy(d->texture);
        g_specularPool.Give(d);
    }
    d = nullptr;
    return object;
}

void* SpecularCopy(void* dst, const void* src, int32_t offset, int32_t)
{
    const SpecularData* s = *At<SpecularData*>(src, offset);
    SpecularData* entry = nullptr;
    if (s && (entry = static_cast<SpecularData*>(g_specularPool.Take()))) {
        *entry = *s;
        // Both records now point at the same texture and each will release it when destroyed, so
        // the copy needs a reference of its own.
        if (entry->texture)
            entry->texture->refCount++;
    }
    *At<SpecularData*>(dst, offset) = entry;
    return dst;
}

SgStream* SpecularRead(SgStream* stream, int32_t length, void* object, int32_t offset, int32_t)
{
    if (length < 28)
        return nullptr;
    uint8_t bytes[28];
    if (!ReadAll(stream, bytes, 28))
        return nullptr;
    // The rest of the chunk is skipped before the early exits below, so that each of them leaves
    // the stream at the chunk's end.
    if (length > 28 && !SgStreamSkip(stream, static_cast<uint32_t>(length - 28)))
        return nullptr;
    float value;
    std::memcpy(&value, bytes, 4);
    char name[kSpecularNameLength + 1];
    // The stored name may fill its field without a terminator, so one is added before it is used
    // as a string.
    std::memcpy(name, bytes + 4, kSpecularNameLength);
    name[kSpecularNameLength] = '\0';
    if (TextureDatabase* db = TextureDatabase::GetByName("txd"))
        TextureDatabase::Activate(db);
    // A zero value means no specular effect. This, a missing texture and an empty pool are not
    // read errors: the material just goes without the data.
    if (value == 0.0f)
        return stream;
    SgTexture* texture = SgTextureRead(name, nullptr);
    if (!texture)
        return stream;
    // An existing record is reused after its old texture is released; otherwise one is taken from
    // the pool.
    SpecularData*& d = *At<SpecularData*>(object, offset);
    if (!d)
        d = static_cast<SpecularData*>(g_specularPool.Take());
    else if (d->texture)
        SgTextureDestroy(d->texture);
    if (!d) {
        // No record can hold the reference that SgTextureRead returned, so it is released here
        // instead of being lost.
        SgTextureDestroy(texture);
        return stream;
    }
    *d = {value, texture};
    return stream;
}

SgStream* SpecularWrite(SgStream* stream, int32_t, const void* object, int32_t offset, int32_t)
{
    const SpecularData* d = *At<SpecularData*>(object, offset);
    uint8_t bytes[28] = {};
    const float value = d ? d->value : 0.0f;
    std::memcpy(bytes, &value, 4);
    // The buffer starts out as zeros, so a shorter name is padded, and a longer one is cut to the
    // field.
    if (d && d->texture)
        std::memcpy(bytes + 4, d->texture->name, strnlen(d->texture->name, kSpecularNameLength));
    return SgStreamWrite(stream, bytes, 28);
}

int32_t SpecularSize(const void*, int32_t, int32_t) { return 28; }

SgAtomic* SetFlagsOnAtomic(SgAtomic* atomic, void* data)
{
    SetAtomicFlags(atomic, *static_cast<uint16_t*>(data));
    return atomic;
}

SgAtomic* ClearFlagsOnAtomic(SgAtomic* atomic, void* data)
{
    ClearAtomicFlags(atomic, *static_cast<uint16_t*>(data));
    return atomic;
}

} // namespace

bool CreateReflectionPools()
{
    // The first pool speaks for all three, because a failure in the others below destroys it
    // again.
    if (g_reflectionPool.records)
        return true;
    if (!g_reflectionPool.Create(4096, sizeof(ReflectionParams)))
        return false;
    if (!g_atomicReflectionPool.Create(1024, sizeof(AtomicReflectionData)) ||
        !g_specularPool.Create(4096, sizeof(SpecularData))) {
        DestroyReflectionPools();
        return false;
    }
    return true;
}

void DestroyReflectionPools()
{
    g_reflectionPool.Destroy();
    g_atomicReflectionPool.Destroy();
    g_specularPool.Destroy();
}

ReflectionParams* TakeReflectionParams() { return static_cast<ReflectionParams*>(g_reflectionPool.Take()); }

void GiveReflectionParams(ReflectionParams* params)
{
    // Callers may pass null or the shared default without checking; neither one belongs to the
    // pool.
    if (params && params != &gDefaultReflectionParams)
        g_reflectionPool.Give(params);
}

int32_t AttachGamePlugins()
{
    g_atomicOffset = SgAtomicRegisterPlugin(sizeof(GameAtomicData), GAME_PLUGIN_ATOMIC, AtomicConstruct, nullptr,
                                            AtomicCopy);
    g_frameOffset = SgFrameRegisterPlugin(sizeof(intptr_t), GAME_PLUGIN_FRAME, FrameConstruct, nullptr, FrameCopy);
    g_clumpOffset = SgClumpRegisterPlugin(sizeof(GameClumpData), GAME_PLUGIN_CLUMP, ClumpConstruct, nullptr,
                                          ClumpCopy);
    return g_atomicOffset >= 0 && g_clumpOffset >= 0 ? 1 : 0;
}

// One byte more than the longest name is reserved for the terminator. The stream callbacks are
// added only once the data has an offset.
int32_t AttachFrameNodeNamePlugin()
{
    g_nameOffset = SgFrameRegisterPlugin(kGameFrameNameLength + 1, GAME_PLUGIN_NODE_NAME, NameConstruct, nullptr,
                                         NameCopy);
    if (g_nameOffset < 0)
        return 0;
    return SgFrameRegisterPluginStream(GAME_PLUGIN_NODE_NAME, NameRead, NameWrite, NameSize) >= 0 ? 1 : 0;
}

int32_t AttachPipelineIdPlugin()
{
    g_pipelineOffset = SgAtomicRegisterPlugin(sizeof(int32_t), GAME_PLUGIN_PIPELINE_ID, PipelineConstruct, nullptr,
                                              PipelineCopy);
    if (g_pipelineOffset < 0)
        return 0;
    return SgAtomicRegisterPluginStream(GAME_PLUGIN_PIPELINE_ID, PipelineRead, PipelineWrite, PipelineSize) >= 0 ? 1
                                                                                                                  : 0;
}

// Stops at the first registration that fails and returns 0; those made before it stay in place.
// Night colours go on geometries, reflection and specular data on materials, and atomic reflection
// data on atomics.
int32_t AttachRenderPlugins()
{
    g_nightOffset = SgGeometryRegisterPlugin(sizeof(NightColourData), GAME_PLUGIN_NIGHT_COLOURS, NightConstruct,
                                             NightDestruct, NightCopy);
    if (g_nightOffset < 0 ||
        SgGeometryRegisterPluginStream(GAME_PLUGIN_NIGHT_COLOURS, NightRead, NightWrite, NightSize) < 0)
        return 0;
    g_reflectionOffset = SgMaterialRegisterPlugin(sizeof(MaterialReflectionData), GAME_PLUGIN_REFLECTION,
                                                  ReflectionConstruct, ReflectionDestruct, ReflectionCopy);
    if (g_reflectionOffset < 0 ||
        SgMaterialRegisterPluginStream(GAME_PLUGIN_REFLECTION, ReflectionRead, ReflectionWrite, ReflectionSize) < 0)
        return 0;
    g_atomicReflectionOffset =
        SgAtomicRegisterPlugin(sizeof(AtomicReflectionData*), GAME_PLUGIN_ATOMIC_REFLECTION,
                               AtomicReflectionConstruct, AtomicReflectionDestruct, AtomicReflectionCopy);
    if (g_atomicReflectionOffset < 0)
        return 0;
    g_specularOffset = SgMaterialRegisterPlugin(sizeof(SpecularData*), GAME_PLUGIN_SPECULAR, SpecularConstruct,
                                                SpecularDestruct, SpecularCopy);
    if (g_specularOffset < 0 ||
        SgMaterialRegisterPluginStream(GAME_PLUGIN_SPECULAR, SpecularRead, SpecularWrite, SpecularSize) < 0)
        return 0;
    return 1;
}

// Forwards to the node name registration on frames; no texture data is involved.
int32_t RegisterTexturePlugin() { return AttachFrameNodeNamePlugin(); }

// Forwards to the pipeline id registration on atomics; no visibility data is involved.
int32_t RegisterAtomicVisibilityPlugin() { return AttachPipelineIdPlugin(); }

// The id is narrowed to 16 bits, so it has to fit in -32768..32767. -1 is the value for no model.
void SetAtomicModelId(SgAtomic* atomic, int32_t id)
{
    if (GameAtomicData* d = At<GameAtomicData>(atomic, g_atomicOffset))
        d->modelId = static_cast<int16_t>(id);
}

int32_t GetAtomicModelId(const SgAtomic* atomic)
{
    const GameAtomicData* d = At<GameAtomicData>(atomic, g_atomicOffset);
    return d ? d->modelId : -1;
}

CModelDef* GetAtomicModelDef(const SgAtomic* atomic)
{
    const int32_t id = GetAtomicModelId(atomic);
    return id == -1 ? nullptr : CModelDefStore::Get(id);
}

void SetAtomicFlags(SgAtomic* atomic, uint16_t bits)
{
    if (GameAtomicData* d = At<GameAtomicData>(atomic, g_atomicOffset))
        d->flags |= bits;
}

// Clears the given bits and keeps the others: flags 0x6000 with bits 0x2000 leave 0x4000.
void ClearAtomicFlags(SgAtomic* atomic, uint16_t bits)
{
    if (GameAtomicData* d = At<GameAtomicData>(atomic, g_atomicOffset))
        d->flags &= static_cast<uint16_t>(~bits);
}

void SetAtomicFlagsValue(SgAtomic* atomic, uint16_t value)
{
    if (GameAtomicData* d = At<GameAtomicData>(atomic, g_atomicOffset))
        d->flags = value;
}

uint16_t GetAtomicFlags(const SgAtomic* atomic)
{
    const GameAtomicData* d = At<GameAtomicData>(atomic, g_atomicOffset);
    return d ? d->flags : 0;
}

// The alpha shares its field with the atomic flags, so storing one replaces the flag bits, and
// setting flags afterwards changes the alpha. An atomic can use the field for one purpose at a
// time.
void SetRenderObjectAlpha(SgAtomic* atomic, int32_t alpha) { SetAtomicFlagsValue(atomic, static_cast<uint16_t>(alpha)); }

int32_t GetRenderObjectAlpha(const SgAtomic* atomic) { return GetAtomicFlags(atomic); }

void SetClumpAtomicFlags(SgClump* clump, uint16_t bits) { SgClumpForEachAtomic(clump, SetFlagsOnAtomic, &bits); }

void ClearClumpAtomicFlags(SgClump* clump, uint16_t bits) { SgClumpForEachAtomic(clump, ClearFlagsOnAtomic, &bits); }

void SetFrameNodeId(SgFrame* frame, intptr_t id)
{
    if (intptr_t* d = At<intptr_t>(frame, g_frameOffset))
        *d = id;
}

intptr_t GetFrameNodeId(const SgFrame* frame)
{
    const intptr_t* d = At<intptr_t>(frame, g_frameOffset);
    return d ? *d : 0;
}

const char* GetFrameNodeName(const SgFrame* frame) { return At<char>(frame, g_nameOffset); }

// A null name clears the stored one, and a longer name is cut to kGameFrameNameLength characters.
void SetFrameNodeName(SgFrame* frame, const char* name)
{
    char* d = At<char>(frame, g_nameOffset);
    if (!d)
        return;
    std::strncpy(d, name ? name : "", kGameFrameNameLength);
    d[kGameFrameNameLength] = '\0';
}

// The definition pointer is kept in the node id of the clump's root frame and is cast back as it
// stands, so that frame's id must not be used for anything else.
CModelDef* GetClumpModelDef(const SgClump* clump)
{
    const SgFrame* root = SgClumpGetFrame(clump);
    return root ? reinterpret_cast<CModelDef*>(GetFrameNodeId(root)) : nullptr;
}

void SetClumpModelDef(SgClump* clump, CModelDef* def)
{
    if (SgFrame* root = SgClumpGetFrame(clump))
        SetFrameNodeId(root, reinterpret_cast<intptr_t>(def));
    // Only vehicles get a visibility callback of their own; other models leave the clump's
    // callback as it is.
    if (!def || def->GetModelType() != MODEL_TYPE_VEHICLE)
        return;
    if (GameClumpData* d = At<GameClumpData>(clump, g_clumpOffset)) {
        const int32_t type = static_cast<const CVehicleModelDef*>(def)->vehicleType;
        // Types 6 and 8 are tested against the view frustum alone, so they stay visible at
        // distances where the other vehicles are dropped.
        d->visible = type == 6 || type == 8 ? VehicleClumpVisible : VehicleClumpVisibleNear;
    }
}

bool VehicleClumpVisible(SgClump* clump)
{
    SgCamera* camera = GetCurrentCamera();
    SgFrame* frame = SgClumpGetFrame(clump);
    const CModelDef* def = GetClumpModelDef(clump);
    // Without a camera, frame, model or collision shape there is nothing to test, and the clump is
    // drawn rather than lost.
    if (!camera || !frame || !def || !def->colShape)
        return true;
    const CBoundingSphere& b = def->colShape->sphere;
    const SgMatrix* m = SgFrameGetWorldMatrix(frame);
    const CVec3& c = b.centre;
    SgSphere sphere;
    // Moves the centre of the collision sphere from model to world space. The radius is used as it
    // is, so the test assumes a frame without scaling.
    sphere.center = {m->right.x * c.x + m->up.x * c.y + m->at.x * c.z + m->pos.x,
                     m->right.y * c.x + m->up.y * c.y + m->at.y * c.z + m->pos.y,
                     m->right.z * c.x + m->up.z * c.y + m->at.z * c.z + m->pos.z};
    sphere.radius = b.radius;
    return SgCameraFrustumTestSphere(camera, &sphere) != 0;
}

bool VehicleClumpVisibleNear(SgClump* clump)
{
    const SgMatrix* cameraMatrix = GetCurrentCameraMatrix();
    SgFrame* frame = SgClumpGetFrame(clump);
    if (frame && cameraMatrix) {
        const SgV3d& a = cameraMatrix->pos;
        const SgV3d& c = SgFrameGetWorldMatrix(frame)->pos;
        const float dx = c.x - a.x, dy = c.y - a.y, dz = c.z - a.z;
        const float far = 150.0f * CGameCamera::lodScale;
        // Compares squared distances to avoid a square root. With a lodScale of 1, far is 150 and
        // the limit is 45000, a distance of about 212 units.
        if (dx * dx + dy * dy + dz * dz > 2.0f * far * far)
            return false;
    }
    // Inside the distance limit the frustum test still decides.
    return VehicleClumpVisible(clump);
}

void SetClumpAlpha(SgClump* clump, int32_t alpha)
{
    if (GameClumpData* d = At<GameClumpData>(clump, g_clumpOffset))
        d->alpha = alpha;
}

int32_t GetClumpAlpha(const SgClump* clump)
{
    const GameClumpData* d = At<GameClumpData>(clump, g_clumpOffset);
    return d ? d->alpha : 255;
}

// A clump without data or without a callback counts as visible.
bool IsClumpVisible(SgClump* clump)
{
    const GameClumpData* d = At<GameClumpData>(clump, g_clumpOffset);
    return !d || !d->visible || d->visible(clump);
}

int32_t GetAtomicPipelineId(const SgAtomic* atomic)
{
    const int32_t* d = At<int32_t>(atomic, g_pipelineOffset);
    return d ? *d : 0;
}

void SetAtomicPipelineId(SgAtomic* atomic, int32_t id)
{
    if (int32_t* d = At<int32_t>(atomic, g_pipelineOffset))
        *d = id;
}

NightColourData* GetNightColours(const SgGeometry* geometry) { return At<NightColourData>(geometry, g_nightOffset); }

MaterialReflectionData* GetMaterialReflection(const SgMaterial* material)
{
    return At<MaterialReflectionData>(material, g_reflectionOffset);
}

// The slot holds a pointer, so null can mean two things: the plugin is not registered, or the
// material has no specular data.
SpecularData* GetMaterialSpecular(const SgMaterial* material)
{
    SpecularData** d = At<SpecularData*>(material, g_specularOffset);
    return d ? *d : nullptr;
}

AtomicReflectionData* GetAtomicReflection(const SgAtomic* atomic)
{
    AtomicReflectionData** d = At<AtomicReflectionData*>(atomic, g_atomicReflectionOffset);
    return d ? *d : nullptr;
}
