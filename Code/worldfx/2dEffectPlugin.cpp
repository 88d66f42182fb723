/*
 * Keeps a geometry's model effects in one heap block whose pointer lives in the geometry's plugin
 * memory at `offset`. Attach has to run first, since it registers the callbacks and obtains that
 * offset. ReadStream reads the whole chunk, walks its headers, lets FillRecord unpack each body by
 * type and packs the accepted records next to each other. The AtomicGet functions reach those
 * records through the atomic's geometry, and Destruct releases what the records own before it
 * frees the block.
 */
#include "Code/worldfx/2dEffectPlugin.h"

#include <cstring>
#include <vector>

#include "Code/render/TextureDictPool.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"

namespace effect_plugin_detail {

// The block: the count, four bytes of padding, then the records.
constexpr size_t kRecordsAt = 8;
constexpr uint32_t kHeaderSize = 20;   // position, type, size

// Answers a reference to the pointer stored inside the geometry, so assigning to the result
// changes the geometry itself.
uint8_t*& Slot(void* geometry, int32_t offset)
{
    return *reinterpret_cast<uint8_t**>(static_cast<uint8_t*>(geometry) + offset);
}

uint32_t BlockCount(const uint8_t* block)
{
    uint32_t n;
    std::memcpy(&n, block, 4);
    return n;
}

C2dEffect* BlockRecord(uint8_t* block, uint32_t index)
{
    return reinterpret_cast<C2dEffect*>(block + kRecordsAt + sizeof(C2dEffect) * index);
}

uint32_t U32At(const uint8_t* p)
{
    // Copied bytewise because the address may be unaligned: types without a layout accept a body
    // of any size, so a later header can start at any byte.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A text of the stream (unterminated, at most n characters) as a terminated string.
void CopyText(char* out, const uint8_t* p, size_t n)
{
    std::memcpy(out, p, n);
    out[n] = '\0';
}

// Looks a light's texture up by its 24-byte name; an empty name, a missing pool or an unknown
// particle slot gives null. ReleaseRecord later destroys the texture through the record.
SgTexture* ReadLightTexture(const uint8_t* name)
{
    char text[25];
    CopyText(text, name, 24);
    if (text[0] == '\0' || !CTextureDictPool::IsCreated() || C2dEffectPlugin::particleSlot < 0)
        return nullptr;
    // The current dictionary is saved and put back around the lookup, so reading a model leaves
    // the caller's choice of dictionary unchanged.
    CTextureDictPool::PushCurrent();
    CTextureDictPool::SetCurrent(C2dEffectPlugin::particleSlot, nullptr);
    SgTexture* texture = SgTextureRead(text, nullptr);
    CTextureDictPool::PopCurrent();
    return texture;
}

// Fills one record from its data; false when the size does not fit the type.
bool FillRecord(C2dEffect& e, uint8_t type, const uint8_t* d, uint32_t size)
{
    // The setters' offsets count from the start of the record, where `data` begins at 16; hence
    // the (56 - 16) in the direct copies. Each size check comes before any allocation or texture
    // lookup, so a refused record owns nothing.
    switch (type) {
    case 0: {
        if (size != 76 && size != 80)
            return false;
        for (int32_t i = 0; i < 4; ++i)
            e.SetByte(16 + i, d[i]);
        for (int32_t i = 0; i < 4; ++i)
            e.SetU32(20 + 4 * i, U32At(d + 4 + 4 * i));
        e.SetByte(38, d[20]);   // flash type
        e.SetByte(39, d[21]);   // reflection type
        e.SetByte(40, d[22]);   // flare type
        e.SetByte(41, d[23]);   // shadow colour multiplier
        // The 16-bit flags are split over two distant bytes: d[24] = 0x01 and d[74] = 0x02 give
        // 0x0201.
        e.SetU16(36, static_cast<uint16_t>(d[24] | (d[74] << 8)));
        e.SetByte(42, d[73]);   // shadow depth
        // The longer form carries three more bytes; the 76-byte form gets 0, 0 and 100 in their
        // place.
        if (size == 80) {
            e.SetByte(43, d[75]);
            e.SetByte(44, d[76]);
            e.SetByte(45, d[77]);
        } else {
            e.SetByte(43, 0);
            e.SetByte(44, 0);
            e.SetByte(45, 100);
        }
        e.SetPointer(48, ReadLightTexture(d + 25));
        e.SetPointer(56, ReadLightTexture(d + 49));
        return true;
    }
    case 1: {
        if (size != 24)
            return false;
        char name[25];
        CopyText(name, d, 24);
        std::memcpy(e.data, name, sizeof(name));
        return true;
    }
    case 3:
        if (size != 56)
            return false;
        for (int32_t i = 0; i < 9; ++i)
            e.SetU32(16 + 4 * i, U32At(d + 4 + 4 * i));
        e.SetByte(52, d[0]);
        e.SetByte(53, d[48]);
        e.SetByte(54, d[52]);
        e.SetByte(55, d[54]);
        std::memcpy(e.data + (56 - 16), d + 40, 7);
        e.data[63 - 16] = 0;
        return true;
    case 6:
        if (size != 40 && size != 44)
            return false;
        for (int32_t i = 0; i < 7; ++i)
            e.SetU32(16 + 4 * i, U32At(d + 4 * i));
        e.SetU16(44, static_cast<uint16_t>(d[28] | (d[29] << 8)));
        e.SetByte(46, d[30]);
        e.SetByte(47, d[31]);
        std::memcpy(e.data + (48 - 16), d + 32, 8);
        // Bytes 40 to 42 exist in the 44-byte form; the shorter one takes 0, 24 and 0.
        e.SetByte(56, size == 44 ? d[40] : 0);
        e.SetByte(57, size == 44 ? d[41] : 24);
        e.SetByte(58, size == 44 ? d[42] : 0);
        return true;
    case 7: {
        if (size != 88)
            return false;
        for (int32_t i = 0; i < 5; ++i)
            e.SetU32(16 + 4 * i, U32At(d + 4 * i));
        e.SetU16(36, static_cast<uint16_t>(d[20] | (d[21] << 8)));
        // The record owns this text block and ReleaseRecord deletes it. The pointer at 48 starts
        // as null, which the release code tests before destroying an atomic.
        uint8_t* text = new uint8_t[C2dEffect::kNameBlockSize];
        std::memcpy(text, d + 22, C2dEffect::kNameBlockSize);
        e.SetPointer(40, text);
        e.SetPointer(48, nullptr);
        return true;
    }
    case 8:
        if (size != 4)
            return false;
        e.SetU32(16, U32At(d));
        return true;
    case 9:
        if (size != 12)
            return false;
        std::memcpy(e.data, d, 8);
        e.SetByte(24, d[8]);
        return true;
    case 10:
        if (size != 40)
            return false;
        for (int32_t i = 0; i < 9; ++i)
            e.SetU32(16 + 4 * i, U32At(d + 4 * i));
        e.SetByte(52, d[36]);
        return true;
    default:
        // Such a record is still kept and counted, with its position and type.
        return true;   // no data of its own
    }
}

void ReleaseRecord(C2dEffect& e)
{
    if (e.type == 7) {
        delete[] static_cast<uint8_t*>(e.GetPointer(40));
        if (auto* atomic = static_cast<SgAtomic*>(e.GetPointer(48))) {
            // The frame is fetched while the atomic still exists, because it cannot be asked for
            // after the destroy call.
            SgFrame* frame = SgAtomicGetFrame(atomic);
            SgAtomicDestroy(atomic);
            if (frame)
                SgFrameDestroy(frame);
        }
        e.SetPointer(40, nullptr);
        e.SetPointer(48, nullptr);
    } else if (e.type == 0) {
        for (int32_t at : {48, 56})
            if (auto* texture = static_cast<SgTexture*>(e.GetPointer(at))) {
                SgTextureDestroy(texture);
                e.SetPointer(at, nullptr);
            }
    }
}

} // namespace effect_plugin_detail

using namespace effect_plugin_detail;

int32_t C2dEffectPlugin::Attach()
{
    offset = SgGeometryRegisterPlugin(sizeof(uint8_t*), kPluginId, Construct, Destruct, Copy);
    SgGeometryRegisterPluginStream(kPluginId, ReadStream, WriteStream, StreamSize);
    // Makes the next read look the particle slot up again.
    particleSlotKnown = false;
    return offset != -1;
}

void* C2dEffectPlugin::Construct(void* object, int32_t at, int32_t)
{
    Slot(object, at) = nullptr;
    return object;
}

void* C2dEffectPlugin::Copy(void* dst, const void*, int32_t at, int32_t)
{
    // The copy starts without effects instead of sharing the source's pointer; otherwise Destruct
    // would free the same block once for each geometry.
    Slot(dst, at) = nullptr;
    return dst;
}

void* C2dEffectPlugin::Destruct(void* object, int32_t at, int32_t)
{
    uint8_t*& block = Slot(object, at);
    if (!block)
        return object;
    const uint32_t n = BlockCount(block);
    for (uint32_t i = 0; i < n; ++i)
        ReleaseRecord(*BlockRecord(block, i));
    delete[] block;
    block = nullptr;
    return object;
}

SgStream* C2dEffectPlugin::ReadStream(SgStream* stream, int32_t length, void* object, int32_t at, int32_t)
{
    // Too short to hold the count, so the bytes are skipped to leave the stream at the chunk's
    // end.
    if (length < 4)
        return length == 0 || SgStreamSkip(stream, static_cast<uint32_t>(length)) ? stream : nullptr;
    std::vector<uint8_t> body(static_cast<size_t>(length));
    if (SgStreamRead(stream, body.data(), static_cast<uint32_t>(length)) != static_cast<uint32_t>(length))
        return nullptr;
    uint32_t count = U32At(body.data());
    if (count == 0)
        return stream;
    // No more records than the chunk can hold headers for.
    const uint32_t room = (static_cast<uint32_t>(length) - 4) / kHeaderSize;
    // With a length of 64 the room is 60 / 20 = 3, so a stated count of 10 becomes 3. This also
    // ties the allocation below to the chunk's real length.
    if (count > room)
        count = room;
    if (count == 0)
        return stream;
    if (!particleSlotKnown) {
        particleSlot = CTextureDictPool::IsCreated() ? CTextureDictPool::FindSlot("particle") : -1;
        // While no pool exists the slot stays unknown and a later read tries again.
        particleSlotKnown = CTextureDictPool::IsCreated();
    }
    uint8_t* block = new uint8_t[kRecordsAt + sizeof(C2dEffect) * count]();
    uint32_t stored = 0;
    size_t p = 4;
    // `p` never passes the end of the body, since each size is compared with the remainder before
    // it is added; the unsigned subtraction therefore cannot wrap.
    for (uint32_t i = 0; i < count && body.size() - p >= kHeaderSize; ++i) {
        const uint8_t* h = body.data() + p;
        const uint32_t type = U32At(h + 12);
        const uint32_t size = U32At(h + 16);
        p += kHeaderSize;
        if (size > body.size() - p)
            break;   // runs past the chunk's end
        C2dEffect& e = *BlockRecord(block, stored);
        std::memcpy(&e.position, h, 12);
        e.type = static_cast<uint8_t>(type);
        // A refused record is cleared and its place reused by the next one, so the stored records
        // have no gaps.
        if (FillRecord(e, e.type, body.data() + p, size))
            ++stored;
        else
            e = C2dEffect{};
        p += size;
    }
    // Written after the loop because the count must cover the accepted records, not the number the
    // chunk stated.
    std::memcpy(block, &stored, 4);
    if (stored == 0) {
        delete[] block;
        return stream;
    }
    Slot(object, at) = block;
    return stream;
}

SgStream* C2dEffectPlugin::WriteStream(SgStream* stream, int32_t, const void*, int32_t, int32_t) { return stream; }

int32_t C2dEffectPlugin::StreamSize(const void*, int32_t, int32_t) { return -1; }

uint8_t* C2dEffectPlugin::Block(const SgGeometry* geometry)
{
    // A negative offset means the plugin is not attached, so there is no slot to read.
    if (!geometry || offset < 0)
        return nullptr;
    return *reinterpret_cast<uint8_t* const*>(reinterpret_cast<const uint8_t*>(geometry) + offset);
}

int32_t AtomicGet2dEffectCount(SgAtomic* atomic)
{
    const uint8_t* block = atomic ? C2dEffectPlugin::Block(atomic->geometry) : nullptr;
    return block ? static_cast<int32_t>(BlockCount(block)) : 0;
}

// The answer points into the geometry's block and is valid until Destruct frees it; an index
// outside the count gives null.
C2dEffect* AtomicGet2dEffect(SgAtomic* atomic, int32_t index)
{
    uint8_t* block = atomic ? C2dEffectPlugin::Block(atomic->geometry) : nullptr;
    if (!block || index < 0 || static_cast<uint32_t>(index) >= BlockCount(block))
        return nullptr;
    return BlockRecord(block, static_cast<uint32_t>(index));
}
