#include "testkit/ScriptFileWriter.h"

#include <cstring>
#include <stdexcept>

#include "testkit/ByteWriter.h"

namespace testkit {

ScriptCode& ScriptCode::U16(uint16_t v)
{
    m_bytes.push_back(static_cast<uint8_t>(v));
    m_bytes.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
}

ScriptCode& ScriptCode::U32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}

ScriptCode& ScriptCode::TypeByte(uint8_t type)
{
    m_bytes.push_back(type);
    return *this;
}

ScriptCode& ScriptCode::Fixed(std::string_view text, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        m_bytes.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    return *this;
}

ScriptCode& ScriptCode::Array(uint8_t type, uint16_t base, uint16_t indexVar, bool globalIndex)
{
    return TypeByte(type).U16(base).U16(indexVar).U16(globalIndex ? 0x8000 : 0);
}

ScriptCode& ScriptCode::Op(uint16_t opcode, bool negate) { return U16(negate ? opcode | 0x8000 : opcode); }
ScriptCode& ScriptCode::End() { return TypeByte(0); }
ScriptCode& ScriptCode::Int(int32_t v) { return TypeByte(1).U32(static_cast<uint32_t>(v)); }
ScriptCode& ScriptCode::Global(uint16_t offset) { return TypeByte(2).U16(offset); }
ScriptCode& ScriptCode::Local(uint16_t index) { return TypeByte(3).U16(index); }
ScriptCode& ScriptCode::Int8(int8_t v)
{
    TypeByte(4);
    m_bytes.push_back(static_cast<uint8_t>(v));
    return *this;
}
ScriptCode& ScriptCode::Int16(int16_t v) { return TypeByte(5).U16(static_cast<uint16_t>(v)); }
ScriptCode& ScriptCode::Float(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return TypeByte(6).U32(bits);
}
ScriptCode& ScriptCode::GlobalArray(uint16_t base, uint16_t indexVar, bool globalIndex)
{
    return Array(7, base, indexVar, globalIndex);
}
ScriptCode& ScriptCode::LocalArray(uint16_t base, uint16_t indexVar, bool globalIndex)
{
    return Array(8, base, indexVar, globalIndex);
}
ScriptCode& ScriptCode::ShortText(std::string_view text) { return TypeByte(9).Fixed(text, 8); }
ScriptCode& ScriptCode::GlobalShortText(uint16_t offset) { return TypeByte(10).U16(offset); }
ScriptCode& ScriptCode::LocalShortText(uint16_t index) { return TypeByte(11).U16(index); }
ScriptCode& ScriptCode::GlobalShortTextArray(uint16_t base, uint16_t indexVar, bool globalIndex)
{
    return Array(12, base, indexVar, globalIndex);
}
ScriptCode& ScriptCode::LocalShortTextArray(uint16_t base, uint16_t indexVar, bool globalIndex)
{
    return Array(13, base, indexVar, globalIndex);
}
ScriptCode& ScriptCode::Text(std::string_view text)
{
    if (text.size() > 255)
        throw std::invalid_argument("a variable-length text holds at most 255 characters");
    TypeByte(14);
    m_bytes.push_back(static_cast<uint8_t>(text.size()));
    return Fixed(text, text.size());
}
ScriptCode& ScriptCode::LongText(std::string_view text) { return TypeByte(15).Fixed(text, 16); }
ScriptCode& ScriptCode::GlobalLongText(uint16_t offset) { return TypeByte(16).U16(offset); }
ScriptCode& ScriptCode::LocalLongText(uint16_t index) { return TypeByte(17).U16(index); }
ScriptCode& ScriptCode::GlobalLongTextArray(uint16_t base, uint16_t indexVar, bool globalIndex)
{
    return Array(18, base, indexVar, globalIndex);
}
ScriptCode& ScriptCode::LocalLongTextArray(uint16_t base, uint16_t indexVar, bool globalIndex)
{
    return Array(19, base, indexVar, globalIndex);
}
ScriptCode& ScriptCode::Raw(const std::vector<uint8_t>& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

ScriptCode& ScriptCode::Label(const std::string& name)
{
    if (!m_labels.emplace(name, static_cast<int32_t>(m_bytes.size())).second)
        throw std::invalid_argument("label defined twice: " + name);
    return *this;
}

ScriptCode& ScriptCode::LabelRef(const std::string& name)
{
    TypeByte(1);
    m_refs.emplace_back(m_bytes.size(), name);
    return U32(0);
}

int32_t ScriptCode::OffsetOf(const std::string& name) const
{
    const auto it = m_labels.find(name);
    if (it == m_labels.end())
        throw std::invalid_argument("no such label: " + name);
    return it->second;
}

std::vector<uint8_t> ScriptCode::Resolve(int32_t origin, bool negative) const
{
    std::vector<uint8_t> out = m_bytes;
    for (const auto& [at, name] : m_refs) {
        const int32_t offset = OffsetOf(name);
        const uint32_t value = static_cast<uint32_t>(negative ? -offset : origin + offset);
        for (int i = 0; i < 4; ++i)
            out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
    return out;
}

std::vector<uint8_t> ScriptCode::Bytes(int32_t origin) const { return Resolve(origin, false); }
std::vector<uint8_t> ScriptCode::RelocatableBytes() const { return Resolve(0, true); }

namespace {

// A segment header: a jump to `target` (opcode 2, a type-1 operand) and one byte the loader does not read.
void SegmentHeader(ByteWriter& w, size_t at, int32_t target)
{
    w.PatchU16(at, 2);
    w.PatchU8(at + 2, 1);
    w.PatchU32(at + 3, static_cast<uint32_t>(target));
}

} // namespace

std::vector<uint8_t> WriteScriptFile(const ScriptFile& file, ScriptFileLayout* layout)
{
    ScriptFileLayout where;
    ByteWriter w;

    // Segment 1: the global variables.
    const size_t segment1 = w.Size();
    w.Zeros(8).Zeros(file.globalBytes);

    // Segment 2: the model names.
    const size_t segment2 = w.Size();
    w.Zeros(8).U32(static_cast<uint32_t>(file.modelNames.size()));
    for (const std::string& name : file.modelNames)
        w.FixedString(name, 24);

    // Segment 3: the mission table; sizes and offsets are filled in once the code is placed.
    const size_t segment3 = w.Size();
    w.Zeros(8).U32(0).U32(0).I16(static_cast<int16_t>(file.missions.size())).I16(file.secondCount).U32(file.fifthValue);
    const size_t offsets = w.Size();
    w.Zeros(4 * file.missions.size());

    // Segment 4: the streamed-script directory.
    const size_t segment4 = w.Size();
    w.Zeros(8).U32(file.largestStreamedSize).Zeros(4);
    for (const StreamedScriptEntry& e : file.streamed)
        w.FixedString(e.name, 20).U32(e.offset).U32(e.size);

    // The target-script names, a segment the main code jumps over.
    const size_t names = w.Size();
    if (!file.targetScripts.empty()) {
        w.Zeros(8).Chars("TGTS");
        for (size_t i = 0; i < 5; ++i)
            w.FixedString(i < file.targetScripts.size() ? file.targetScripts[i] : std::string(), 8);
    }

    // The main code, then the missions.
    const size_t code = w.Size();
    w.Bytes(file.main.Bytes(static_cast<int32_t>(code)));
    const size_t mainSize = w.Size();
    uint32_t largest = 0;
    for (size_t i = 0; i < file.missions.size(); ++i) {
        where.missions.push_back(static_cast<int32_t>(w.Size()));
        w.PatchU32(offsets + 4 * i, static_cast<uint32_t>(w.Size()));
        const std::vector<uint8_t> bytes = file.missions[i].RelocatableBytes();
        largest = bytes.size() > largest ? static_cast<uint32_t>(bytes.size()) : largest;
        w.Bytes(bytes);
    }
    w.PatchU32(segment3 + 8, static_cast<uint32_t>(mainSize));
    w.PatchU32(segment3 + 12, largest);

    SegmentHeader(w, segment1, static_cast<int32_t>(segment2));
    SegmentHeader(w, segment2, static_cast<int32_t>(segment3));
    SegmentHeader(w, segment3, static_cast<int32_t>(segment4));
    SegmentHeader(w, segment4, static_cast<int32_t>(names));
    if (!file.targetScripts.empty()) {
        SegmentHeader(w, names, static_cast<int32_t>(code));
        where.targetScripts = static_cast<int32_t>(names);
    }

    where.modelNames = static_cast<int32_t>(segment2);
    where.missionTable = static_cast<int32_t>(segment3);
    where.streamedDirectory = static_cast<int32_t>(segment4);
    where.code = static_cast<int32_t>(code);
    where.mainSize = static_cast<int32_t>(mainSize);
    if (layout)
        *layout = where;
    return w.Take();
}

} // namespace testkit
