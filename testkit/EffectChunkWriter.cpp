/*
 * Packs model effects into bytes for tests. The static functions build one effect's data, Effect
 * or EffectWithSize appends it behind its header, and Body puts the count in front of everything
 * gathered so far. Body changes nothing in the writer, so more effects can follow.
 */
#include "testkit/EffectChunkWriter.h"

namespace testkit {

EffectChunkWriter& EffectChunkWriter::Effect(float x, float y, float z, uint32_t type, const std::vector<uint8_t>& data)
{
    return EffectWithSize(x, y, z, type, static_cast<uint32_t>(data.size()), data);
}

EffectChunkWriter& EffectChunkWriter::EffectWithSize(float x, float y, float z, uint32_t type, uint32_t size,
                                                     const std::vector<uint8_t>& data)
{
    // The size is written as given and not compared with the data, so a test can state a length
    // that the bytes do not have. The count goes up by one either way.
    m_effects.F32(x).F32(y).F32(z).U32(type).U32(size).Bytes(data);
    ++m_count;
    return *this;
}

std::vector<uint8_t> EffectChunkWriter::Body() const { return Body(m_count); }

std::vector<uint8_t> EffectChunkWriter::Body(uint32_t count) const
{
    ByteWriter w;
    // The count given need not match the effects held, which allows a chunk that claims more or
    // fewer.
    w.U32(count).Bytes(m_effects.Data());
    return w.Take();
}

std::vector<uint8_t> EffectChunkWriter::Light(bool withDirection, const char* corona, const char* shadow,
                                              uint16_t flags, int8_t dx, int8_t dy, int8_t dz)
{
    ByteWriter w;
    w.U8(255).U8(128).U8(64).U8(200);
    w.F32(40.0f).F32(12.0f).F32(1.5f).F32(3.0f);
    w.U8(3).U8(1).U8(2).U8(40);   // flash, reflection, flare, shadow multiplier
    // The flags are split: 0x0102 puts 0x02 here and 0x01 after the shadow depth.
    w.U8(static_cast<uint8_t>(flags & 0xFF));
    w.FixedString(corona, 24).FixedString(shadow, 24);
    w.U8(7);   // shadow depth
    w.U8(static_cast<uint8_t>(flags >> 8));
    // 75 bytes stand before this point; 3 direction bytes and 2 zeros make 80, a single zero makes
    // 76.
    if (withDirection)
        w.I8(dx).I8(dy).I8(dz).Zeros(2);
    else
        w.Zeros(1);
    return w.Take();
}

std::vector<uint8_t> EffectChunkWriter::SteadyLight(uint8_t red, uint8_t green, uint8_t blue, float coronaRange,
                                                    float coronaSize, uint16_t flags, const char* corona)
{
    ByteWriter w;
    // The field order must stay that of Light without a direction, since both describe the same 76
    // bytes.
    w.U8(red).U8(green).U8(blue).U8(255);
    w.F32(coronaRange).F32(0.0f).F32(coronaSize).F32(0.0f);
    w.U8(0).U8(0).U8(0).U8(0);   // flash, reflection, flare, shadow multiplier
    w.U8(static_cast<uint8_t>(flags & 0xFF));
    w.FixedString(corona, 24).FixedString("", 24);
    w.U8(0);   // shadow depth
    w.U8(static_cast<uint8_t>(flags >> 8));
    w.Zeros(1);
    return w.Take();
}

std::vector<uint8_t> EffectChunkWriter::Sign(uint16_t flags, const char* lines)
{
    ByteWriter w;
    // Five floats, the flags, 64 characters and two zeros: 20 + 2 + 64 + 2 = 88 bytes.
    w.F32(2.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(90.0f).U16(flags).FixedString(lines, 64).Zeros(2);
    return w.Take();
}

} // namespace testkit
