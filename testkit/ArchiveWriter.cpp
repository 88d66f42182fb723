/*
 * Collects files in memory and lays them out as one archive when Build is called. Directory
 * offsets and SectorOf use the same rounding helpers, so they agree with where the data lands.
 * Each added file enlarges the directory and may move all data, so sector numbers are final only
 * after the last Add.
 */
#include "testkit/ArchiveWriter.h"

#include "testkit/ByteWriter.h"

namespace testkit {

std::vector<uint8_t> PatternBytes(uint32_t size, uint8_t seed)
{
    std::vector<uint8_t> out(size);
    // The cast wraps at 256: with seed 250, byte 6 is 0.
    for (uint32_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(seed + i);
    return out;
}

ArchiveWriter& ArchiveWriter::Add(std::string_view name, std::vector<uint8_t> data, uint16_t archiveSectors,
                                  int32_t streamingSectors)
{
    m_files.push_back(File{std::string(name), std::move(data), archiveSectors, streamingSectors});
    return *this;
}

ArchiveWriter& ArchiveWriter::AddPattern(std::string_view name, uint32_t sectors, uint8_t seed)
{
    return Add(name, PatternBytes(sectors * kSectorSize, seed));
}

uint32_t ArchiveWriter::DataSectorsOf(const File& f) const
{
    // Rounds up, so 2049 bytes take 2 sectors. An empty file takes none and shares its start with
    // the next.
    return static_cast<uint32_t>((f.data.size() + kSectorSize - 1) / kSectorSize);
}

uint32_t ArchiveWriter::FirstDataSector() const
{
    // 63 entries need 2024 bytes, one sector; 64 need 2056, so data starts at sector 2.
    const size_t header = 8 + 32 * m_files.size();
    return static_cast<uint32_t>((header + kSectorSize - 1) / kSectorSize);
}

uint32_t ArchiveWriter::SectorOf(size_t index) const
{
    uint32_t sector = FirstDataSector();
    for (size_t i = 0; i < index && i < m_files.size(); ++i)
        sector += DataSectorsOf(m_files[i]);
    return sector;
}

std::vector<uint8_t> ArchiveWriter::Build() const
{
    ByteWriter w;
    w.U32(m_version).U32(static_cast<uint32_t>(m_files.size()));
    uint32_t sector = FirstDataSector();
    for (const File& f : m_files) {
        const uint32_t dataSectors = DataSectorsOf(f);
        const uint32_t streaming = f.streamingSectors >= 0 ? static_cast<uint32_t>(f.streamingSectors) : dataSectors;
        w.U32(sector).U16(static_cast<uint16_t>(streaming)).U16(f.archiveSectors).FixedString(f.name, 24);
        // Advances by the real size, so an overridden streaming size cannot shift later offsets.
        sector += dataSectors;
    }
    w.Align(kSectorSize);
    for (const File& f : m_files) {
        w.Bytes(f.data);
        w.Align(kSectorSize);
    }
    return w.Take();
}

} // namespace testkit
