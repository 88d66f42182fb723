#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

// One entry of an index file, written exactly as given (offsets and sizes may be made wrong on purpose).
struct PackIndexEntry {
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string name;
};

// An index file ("%s.idx" beside a pack): u32 count, then per entry u32 offset, u32 size, u16 name length, name.
std::vector<uint8_t> BuildPackIndex(const std::vector<PackIndexEntry>& entries);

// A pack of entries stored back to back, with the index describing them in the order given.
struct IndexedPack {
    std::vector<uint8_t> pack;
    std::vector<uint8_t> index;
    std::vector<PackIndexEntry> entries;
};
IndexedPack BuildIndexedPack(const std::vector<std::pair<std::string, std::string>>& files);

// A zip archive whose entries are stored (or claim another method), with local headers, a central
// directory and its end record.
class ZipWriter {
public:
    enum Descriptor { NoDescriptor, DescriptorWithoutSignature, DescriptorWithSignature };
    struct Options {
        uint16_t method = 0;   // 0 stored; anything else is written as given, the bytes left as they are
        Descriptor descriptor = NoDescriptor;
        std::string extra;     // extra-field bytes of the local header
    };

    ZipWriter& Add(std::string_view name, std::string_view data) { return Add(name, data, Options()); }
    ZipWriter& Add(std::string_view name, std::string_view data, const Options& options);
    // Local header offset of the most recently added entry's data.
    uint32_t LastDataOffset() const { return m_lastDataOffset; }
    std::vector<uint8_t> Finish();

private:
    struct Central {
        std::string name;
        uint32_t crc, size, headerOffset;
        uint16_t method, flags;
    };
    std::vector<uint8_t> m_bytes;
    std::vector<Central> m_central;
    uint32_t m_lastDataOffset = 0;
};

} // namespace testkit
