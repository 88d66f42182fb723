#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

// Writes ".IMG" archives: an 8-byte header (version tag, entry count), 32-byte directory entries (sector offset,
// streaming size, archive size, 24-byte name) and each file's data from a 2048-byte sector boundary, padded to
// whole sectors. Files are laid out back to back in the order they are added.
class ArchiveWriter {
public:
    static constexpr uint32_t kSectorSize = 2048;

    explicit ArchiveWriter(uint32_t versionTag = 0x32524556) : m_version(versionTag) {}

    // Adds a file. `archiveSectors` is the entry's archive-size field (0: the same as the streaming size);
    // `streamingSectors` overrides the streaming size computed from the data when it is not negative.
    ArchiveWriter& Add(std::string_view name, std::vector<uint8_t> data, uint16_t archiveSectors = 0,
                       int32_t streamingSectors = -1);
    // A file of `sectors` whole sectors, each byte the low bits of (seed + index).
    ArchiveWriter& AddPattern(std::string_view name, uint32_t sectors, uint8_t seed);

    // The sector where the n-th added file's data starts.
    uint32_t SectorOf(size_t index) const;
    size_t FileCount() const { return m_files.size(); }

    std::vector<uint8_t> Build() const;

private:
    struct File {
        std::string name;
        std::vector<uint8_t> data;
        uint16_t archiveSectors;
        int32_t streamingSectors;
    };
    uint32_t DataSectorsOf(const File& f) const;
    uint32_t FirstDataSector() const;

    uint32_t m_version;
    std::vector<File> m_files;
};

// The bytes AddPattern writes for a file: byte i of the file is (seed + i) & 0xFF.
std::vector<uint8_t> PatternBytes(uint32_t size, uint8_t seed);

} // namespace testkit
