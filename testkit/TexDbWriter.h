#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// One image of a texture database record: GL texel code, size, mip chain flag and the texel data of every level.
struct TexDbImage {
    uint16_t code = 0x1401;
    uint16_t width = 0;
    uint16_t height = 0;
    bool mips = false;
    std::vector<uint8_t> data;
};

// An RGBA8888 image (one level, or a full chain when mips is set) filled with a pattern that depends on seed.
TexDbImage TexDbRgbaImage(uint16_t width, uint16_t height, bool mips, uint8_t seed);
// Bytes of all levels of an image as the record format counts them.
uint32_t TexDbImageBytes(uint16_t code, uint16_t width, uint16_t height, bool mips);

// Run-length encodes texel data in units of blockSize bytes: equal consecutive units become runs (escape, count, unit);
// a literal unit that begins with the escape byte is written as a run of 1.
std::vector<uint8_t> TexDbRleEncode(const std::vector<uint8_t>& data, uint32_t blockSize, uint8_t escape);
// One image record: descriptor, length, escape and payload (raw when escape is 0). bigEndianLength for formats 2 and 3.
std::vector<uint8_t> TexDbRecord(const TexDbImage& image, uint32_t escape, bool bigEndianLength = false);

// Writes a PNG with libpng: rows packed at the given bit depth (width * channels * depth / 8 bytes, rounded up per row),
// palette as RGB triples, trns as alpha bytes.
bool WritePng(const std::string& path, uint32_t width, uint32_t height, int colourType, int bitDepth,
              const std::vector<uint8_t>& rows, const std::vector<uint8_t>& palette = {},
              const std::vector<uint8_t>& trns = {});

// Builds a texture database under <data folder>/texdb/<name>/: the description, the thumbnail file, the pack and its
// index, and source PNGs.
class TexDbWriter {
public:
    TexDbWriter(const std::string& dataFolder, const std::string& name);

    // A raw description line (categories, or entries without images).
    void Line(const std::string& line);
    // An entry line "<name> <tokens>" with its thumbnail and full image (records follow the entry order).
    void Texture(const std::string& name, const std::string& tokens, const TexDbImage& thumbnail,
                 const TexDbImage& full);
    // An alias entry: no records.
    void Alias(const std::string& name, const std::string& target);
    // Writes "src/<entry>.png" as 8-bit RGBA.
    bool SourcePng(const std::string& entry, uint32_t width, uint32_t height, uint8_t seed);

    // Writes the files of one format: description, thumbnails and (formats 1 to 5) pack and index. escape 0 writes raw
    // payloads. indexPackSize overrides the size field of the index (a stale index); 0 omits the index.
    bool Write(int format, uint32_t escape = 0, bool withIndex = true, uint32_t indexPackSize = 0xFFFFFFFF) const;

    std::string Folder() const { return m_folder; }
    std::string PathOf(const std::string& suffix) const;

private:
    struct Entry {
        std::string line;
        bool hasRecord;
        TexDbImage thumbnail;
        TexDbImage full;
    };
    std::string m_folder;
    std::string m_name;
    std::vector<Entry> m_entries;
};

} // namespace testkit
