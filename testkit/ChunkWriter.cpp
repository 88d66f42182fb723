/*
 * Writes nested chunks, each with a 12-byte header of type, length and stamp. Begin leaves the
 * length at zero and remembers its place on a stack, and End fills it in for the innermost open
 * chunk, so the two calls must pair up. The record writers are built on that pair.
 */
#include "testkit/ChunkWriter.h"

#include <cassert>

namespace testkit {

uint32_t ChunkStamp(uint32_t version, uint32_t build)
{
    // Packs the version into the upper half and the build into the lower: 0x30102 with build 5
    // gives 0x420005. Bits 6 and 7 of the version are dropped.
    return ((((version >> 8) - 0x300) & 0x3ff) << 22) | ((version & 0x3f) << 16) | (build & 0xffff);
}

uint32_t OldChunkStamp(uint32_t version) { return version >> 8; }

ChunkWriter::ChunkWriter(uint32_t version, uint32_t build) : m_stamp(ChunkStamp(version, build)) {}

ChunkWriter& ChunkWriter::SetVersion(uint32_t version, uint32_t build)
{
    // Affects only headers written from now on; chunks already begun keep their stamp.
    m_stamp = ChunkStamp(version, build);
    return *this;
}

ChunkWriter& ChunkWriter::SetRawStamp(uint32_t stamp)
{
    m_stamp = stamp;
    return *this;
}

ChunkWriter& ChunkWriter::Begin(uint32_t type) { return BeginStamped(type, m_stamp); }

ChunkWriter& ChunkWriter::BeginStamped(uint32_t type, uint32_t stamp)
{
    m_out.U32(type);
    // Remembers where the length field starts, which is why it comes after the type and before the
    // zero.
    m_open.push_back(m_out.Size());
    m_out.U32(0).U32(stamp);
    return *this;
}

ChunkWriter& ChunkWriter::End()
{
    assert(!m_open.empty() && "End without Begin");
    const size_t lengthAt = m_open.back();
    m_open.pop_back();
    // The length leaves out the chunk's own header but counts the full size of nested chunks. For
    // a chunk at 0 with 4 bytes inside, lengthAt is 4 and 16 - 12 = 4.
    m_out.PatchU32(lengthAt, static_cast<uint32_t>(m_out.Size() - (lengthAt + 8)));
    return *this;
}

ChunkWriter& ChunkWriter::Chunk(uint32_t type, const std::vector<uint8_t>& contents)
{
    return Begin(type).Bytes(contents).End();
}

ChunkWriter& ChunkWriter::Header(uint32_t type, uint32_t length) { return Header(type, length, m_stamp); }

ChunkWriter& ChunkWriter::Header(uint32_t type, uint32_t length, uint32_t stamp)
{
    // Opens nothing, so it needs no End, and the given length is written as it is even if the
    // contents differ.
    m_out.U32(type).U32(length).U32(stamp);
    return *this;
}

ChunkWriter& ChunkWriter::String(std::string_view text)
{
    // Rounds up to a multiple of 8 with room for at least one zero: 3 characters take 8 bytes, 8
    // take 16 and an empty text takes 8.
    const size_t padded = (text.size() + 8) & ~size_t{7};
    Begin(kChunkString);
    m_out.FixedString(text, padded);
    return End();
}

ChunkWriter& ChunkWriter::UnicodeString(std::string_view text)
{
    Begin(kChunkUnicodeString);
    for (char c : text)
        m_out.U16(static_cast<uint8_t>(c));
    m_out.U16(0);
    return End();
}

ChunkWriter& ChunkWriter::EmptyExtension() { return Begin(kChunkExtension).End(); }

ChunkWriter& ChunkWriter::FrameListStruct(const std::vector<FrameRecord>& frames)
{
    Begin(kChunkStruct).I32(static_cast<int32_t>(frames.size()));
    for (const FrameRecord& f : frames) {
        // Twelve floats, the parent and the flags make 56 bytes a frame, so two frames give a
        // 116-byte struct.
        for (const float* row : {f.right, f.up, f.at, f.pos})
            Floats({row[0], row[1], row[2]});
        I32(f.parent).U32(f.flags);
    }
    return End();
}

ChunkWriter& ChunkWriter::FrameList(const std::vector<FrameRecord>& frames)
{
    Begin(kChunkFrameList).FrameListStruct(frames);
    // One extension per frame, in frame order, follows the struct.
    for (size_t i = 0; i < frames.size(); i++)
        EmptyExtension();
    return End();
}

ChunkWriter& ChunkWriter::Floats(std::initializer_list<float> values)
{
    for (float v : values)
        m_out.F32(v);
    return *this;
}

std::vector<uint8_t> ChunkWriter::Take()
{
    assert(m_open.empty() && "a chunk was not ended");
    return m_out.Take();
}

std::vector<uint8_t> ChunkWriter::TakePrefix(size_t size)
{
    // Does not ask for all chunks to be ended, unlike Take, so a cut-off file can be made; a chunk
    // still open keeps length 0. A size beyond the end returns everything.
    std::vector<uint8_t> bytes = m_out.Take();
    if (size < bytes.size())
        bytes.resize(size);
    return bytes;
}

} // namespace testkit
