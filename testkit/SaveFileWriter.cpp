#include "testkit/SaveFileWriter.h"

#include <cstring>

namespace testkit::savefile {

namespace {

constexpr int32_t kSumSize = 4;
constexpr uint16_t kFirstCounter = 16384;

uint32_t Crc32NoFinal(const std::string& text)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : text) {
        crc ^= c;
        for (int32_t k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

void Append(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

} // namespace

uint32_t VersionWord(int32_t version) { return Crc32NoFinal("VRXQZ" + std::to_string(version)); }

std::vector<uint8_t> Record(uint32_t versionWord, const std::string& saveName)
{
    std::vector<uint8_t> record(kRecordSize, 0);
    std::memcpy(record.data(), &versionWord, 4);
    for (size_t i = 0; i < saveName.size() && i < 23; ++i)
        record[4 + 2 * i] = static_cast<uint8_t>(saveName[i]);
    return record;
}

Value I32(int32_t v)
{
    Value out(4);
    std::memcpy(out.data(), &v, 4);
    return out;
}

std::vector<Value> EmptyBriefs() { return std::vector<Value>(20, I32(0)); }

uint32_t ByteSum(const uint8_t* bytes, size_t size)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += bytes[i];
    return sum;
}

std::vector<uint8_t> File::Data() const
{
    static constexpr char kMarker[5] = {'B', 'L', 'O', 'C', 'K'};
    std::vector<uint8_t> out;
    uint16_t counter = kFirstCounter;
    const auto value = [&](const Value& v) {
        if (syncCounters) {
            Append(out, &counter, 2);
            ++counter;
        }
        Append(out, v.data(), v.size());
    };
    Append(out, kMarker, 5);
    Append(out, record.data(), record.size());
    for (const Block& block : blocks) {
        Append(out, kMarker, 5);
        for (const Value& v : block)
            value(v);
    }
    for (const Value& v : briefs)
        value(v);
    return out;
}

std::vector<uint8_t> File::Bytes() const
{
    std::vector<uint8_t> out = Data();
    // The last piece holds the data and the sum when they fit, else it is padded whole (a piece the data filled
    // exactly needs nothing) and the sum stands alone.
    size_t rest = out.size() % kPieceSize;
    if (rest == 0 && !out.empty())
        rest = kPieceSize;
    const size_t last = kPieceSize - kSumSize;
    out.resize(out.size() + (rest <= last ? last - rest : kPieceSize - rest), 0);
    const uint32_t sum = ByteSum(out.data(), out.size());
    Append(out, &sum, 4);
    return out;
}

} // namespace testkit::savefile
