/*
 * Writes two kinds of archive in memory: a plain pack with a separate index, and a zip.
 * BuildIndexedPack notes each entry's place while joining the contents and passes the list to
 * BuildPackIndex. ZipWriter collects local entries through Add, remembering what the central
 * directory needs, and Finish puts that directory and the end record after them.
 */
#include "testkit/PackWriter.h"

#include <zlib.h>

#include "testkit/ByteWriter.h"

namespace testkit {

std::vector<uint8_t> BuildPackIndex(const std::vector<PackIndexEntry>& entries)
{
    ByteWriter w;
    w.U32(static_cast<uint32_t>(entries.size()));
    for (const PackIndexEntry& e : entries)
        w.U32(e.offset).U32(e.size).U16(static_cast<uint16_t>(e.name.size())).Chars(e.name);
    return w.Take();
}

IndexedPack BuildIndexedPack(const std::vector<std::pair<std::string, std::string>>& files)
{
    IndexedPack out;
    ByteWriter data;
    for (const auto& [name, contents] : files) {
        // The offset is the pack's size before the contents are added: "abc" and "de" get offsets
        // 0 and 3.
        out.entries.push_back(PackIndexEntry{static_cast<uint32_t>(data.Size()),
                                             static_cast<uint32_t>(contents.size()), name});
        data.Chars(contents);
    }
    out.pack = data.Take();
    out.index = BuildPackIndex(out.entries);
    return out;
}

ZipWriter& ZipWriter::Add(std::string_view name, std::string_view data, const Options& options)
{
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    // Flag bit 3 announces a data descriptor after the data. The local header carries the checksum
    // and sizes even then.
    const uint16_t flags = options.descriptor == NoDescriptor ? 0 : 8;
    const uint32_t headerOffset = static_cast<uint32_t>(m_bytes.size());
    ByteWriter w;
    w.U32(0x04034B50).U16(10).U16(flags).U16(options.method).U16(0).U16(0);
    w.U32(crc).U32(static_cast<uint32_t>(data.size())).U32(static_cast<uint32_t>(data.size()));
    w.U16(static_cast<uint16_t>(name.size())).U16(static_cast<uint16_t>(options.extra.size()));
    w.Chars(name).Chars(options.extra);
    // Must be read before the data is appended. The fixed header is 30 bytes, so a first entry
    // named "a.txt" without extra bytes has its data at 35.
    m_lastDataOffset = headerOffset + static_cast<uint32_t>(w.Size());
    w.Chars(data);
    if (options.descriptor == DescriptorWithSignature)
        w.U32(0x08074B50);
    if (options.descriptor != NoDescriptor)
        w.U32(crc).U32(static_cast<uint32_t>(data.size())).U32(static_cast<uint32_t>(data.size()));
    const std::vector<uint8_t>& b = w.Data();
    m_bytes.insert(m_bytes.end(), b.begin(), b.end());
    m_central.push_back(Central{std::string(name), crc, static_cast<uint32_t>(data.size()), headerOffset,
                                options.method, flags});
    return *this;
}

std::vector<uint8_t> ZipWriter::Finish()
{
    ByteWriter w;
    // Works on a copy, so the writer keeps its entries and more can be added before another
    // Finish.
    w.Bytes(m_bytes);
    const uint32_t centralStart = static_cast<uint32_t>(w.Size());
    for (const Central& c : m_central) {
        w.U32(0x02014B50).U16(20).U16(10).U16(c.flags).U16(c.method).U16(0).U16(0);
        w.U32(c.crc).U32(c.size).U32(c.size);
        // The extra length is 0 here, as the extra bytes go in the local header alone.
        w.U16(static_cast<uint16_t>(c.name.size())).U16(0).U16(0).U16(0).U16(0).U32(0).U32(c.headerOffset);
        w.Chars(c.name);
    }
    // Measured before the end record is written, which must not count towards the directory.
    const uint32_t centralSize = static_cast<uint32_t>(w.Size()) - centralStart;
    w.U32(0x06054B50).U16(0).U16(0).U16(static_cast<uint16_t>(m_central.size()))
        .U16(static_cast<uint16_t>(m_central.size())).U32(centralSize).U32(centralStart).U16(0);
    return w.Take();
}

} // namespace testkit
