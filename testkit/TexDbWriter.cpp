/*
 * Builds texture database files for tests, from single image records up to a whole folder.
 * TexDbWriter collects entries in order through Line, Texture and Alias, and Write turns the list
 * into the files of one format; it changes no entries, so it can be called again for another
 * format. Each image passes through TexDbRecord, which run-length encodes the texels on request.
 * Entry order matters, because the description, the records and the index must agree on it.
 */
#include "testkit/TexDbWriter.h"

#include <png.h>

#include <algorithm>
#include <cstdio>

#include "testkit/ByteWriter.h"
#include "testkit/TempFolders.h"

namespace testkit {

namespace {

// Indexed by the format number that Write receives.
const char* const kExtensions[6] = {"unc", "dxt", "360", "ps3", "pvr", "etc"};

// Bytes of one level. Sides are raised to a minimum but not rounded to a multiple, so a 2x2 level
// of 0x83F0 counts as 4x4 and takes 8 bytes. An unknown code gives 0.
uint32_t LevelBytes(uint16_t code, uint32_t w, uint32_t h)
{
    auto at = [](uint32_t v, uint32_t m) { return v < m ? m : v; };
    switch (code) {
    case 0x1401: return at(w, 1) * at(h, 1) * 4;
    case 0x1909: return at(w, 1) * at(h, 1);
    case 0x190A: case 0x8033: case 0x8034: case 0x8363: return at(w, 1) * at(h, 1) * 2;
    case 0x83F0: case 0x83F1: case 0x8D64: return at(w, 4) * at(h, 4) / 2;
    case 0x83F2: case 0x83F3: return at(w, 4) * at(h, 4);
    case 0x8C00: case 0x8C02: return at(w, 8) * at(h, 8) / 2;
    case 0x8C01: case 0x8C03: return at(w, 16) * at(h, 8) / 4;
    default: return 0;
    }
}

// The unit in which a payload is run-length encoded, in bytes; an unlisted code falls back to 4.
uint32_t BlockSize(uint16_t code)
{
    switch (code) {
    case 0x83F0: case 0x83F1: case 0x8D64: return 8;
    case 0x83F2: case 0x83F3: case 0x8C00: case 0x8C02: return 16;
    case 0x8C01: case 0x8C03: return 32;
    default: return 4;
    }
}

} // namespace

uint32_t TexDbImageBytes(uint16_t code, uint16_t width, uint16_t height, bool mips)
{
    uint32_t w = width, h = height, total = LevelBytes(code, w, h), level = 1;
    if (!mips)
        return total;
    // w and h only decide when the chain ends, at 1x1. The level sizes come from the shifted
    // original sides, which may reach 0 and are then raised by LevelBytes. A 4x2 image of 0x1401
    // gives 32 + 8 + 4 = 44 bytes.
    while (w + h > 2) {
        w = w > 1 ? w >> 1 : 1;
        h = h > 1 ? h >> 1 : 1;
        total += LevelBytes(code, width >> level, height >> level);
        level++;
    }
    return total;
}

TexDbImage TexDbRgbaImage(uint16_t width, uint16_t height, bool mips, uint8_t seed)
{
    TexDbImage image;
    image.code = 0x1401;
    image.width = width;
    image.height = height;
    image.mips = mips;
    image.data.resize(TexDbImageBytes(0x1401, width, height, mips));
    // Each texel adds 7 and each channel 50, modulo 256. With seed 10, byte 6 is 10 + 7 + 100 =
    // 117. Neighbouring texels always differ, so encoding this pattern finds no run longer than 1.
    for (size_t i = 0; i < image.data.size(); i++)
        image.data[i] = static_cast<uint8_t>(seed + (i / 4) * 7 + (i % 4) * 50);
    return image;
}

// With units of 1 byte and escape 9, the data 5 5 5 9 7 becomes 9 3 5, 9 1 9, 7. blockSize must
// not be 0, as it divides the size.
std::vector<uint8_t> TexDbRleEncode(const std::vector<uint8_t>& data, uint32_t blockSize, uint8_t escape)
{
    std::vector<uint8_t> out;
    size_t units = (data.size() + blockSize - 1) / blockSize;
    std::vector<uint8_t> padded = data;
    // Fills the last unit with zeros: 10 bytes in units of 4 become 12, so decoded data can be
    // longer than the input.
    padded.resize(units * blockSize, 0);
    for (size_t u = 0; u < units;) {
        const uint8_t* unit = &padded[u * blockSize];
        size_t run = 1;
        // The count has to fit one byte, so 300 equal units become a run of 255 and one of 45.
        while (u + run < units && run < 255 &&
               std::equal(unit, unit + blockSize, &padded[(u + run) * blockSize]))
            run++;
        if (run > 1 || unit[0] == escape) {
            out.push_back(escape);
            out.push_back(static_cast<uint8_t>(run));
        }
        out.insert(out.end(), unit, unit + blockSize);
        u += run;
    }
    return out;
}

std::vector<uint8_t> TexDbRecord(const TexDbImage& image, uint32_t escape, bool bigEndianLength)
{
    // An escape of 256 or more leaves the payload raw, yet its value still goes into the record.
    std::vector<uint8_t> payload =
        escape && escape < 256 ? TexDbRleEncode(image.data, BlockSize(image.code), static_cast<uint8_t>(escape))
                               : image.data;
    ByteWriter w;
    // The top bit of the height field carries the mip flag, so the height must stay below 32768. A
    // height of 64 with mips is stored as 0x8040.
    w.U16(0).U16(image.code).U16(image.width).U16(static_cast<uint16_t>(image.height | (image.mips ? 0x8000 : 0)));
    // Counts the escape word and the payload as stored, after encoding. This is the only field
    // whose byte order bigEndianLength changes.
    const uint32_t length = static_cast<uint32_t>(payload.size() + 4);
    if (bigEndianLength)
        w.U8(length >> 24).U8(length >> 16).U8(length >> 8).U8(length);
    else
        w.U32(length);
    w.U32(escape).Bytes(payload);
    return w.Take();
}

bool WritePng(const std::string& path, uint32_t width, uint32_t height, int colourType, int bitDepth,
              const std::vector<uint8_t>& rows, const std::vector<uint8_t>& palette, const std::vector<uint8_t>& trns)
{
    WriteFile(path, "", 0);   // creates the parent folders
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is null if either create call failed, so setjmp never sees a null png. libpng reports
    // errors by jumping back here, which makes a failure in a later call return false as well.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    // Leftover bytes that do not fill a triple are ignored: 7 bytes give 2 colours.
    for (size_t i = 0; i + 2 < palette.size(); i += 3)
        colours.push_back(png_color{palette[i], palette[i + 1], palette[i + 2]});
    if (!colours.empty())
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    if (!trns.empty())
        png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
    png_write_info(png, info);
    const int channels = colourType == 0 || colourType == 3 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
    // Rounds each row up to whole bytes: 10 pixels of one 1-bit channel take 2 bytes.
    const size_t stride = (static_cast<size_t>(width) * channels * bitDepth + 7) / 8;
    // Too few rows would make the loop below read past the end of the vector.
    if (rows.size() < stride * height) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    for (uint32_t y = 0; y < height; y++)
        png_write_row(png, rows.data() + y * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return true;
}

TexDbWriter::TexDbWriter(const std::string& dataFolder, const std::string& name)
    : m_folder(dataFolder + "/texdb/" + name), m_name(name)
{
}

std::string TexDbWriter::PathOf(const std::string& suffix) const { return m_folder + "/" + m_name + suffix; }

void TexDbWriter::Line(const std::string& line) { m_entries.push_back(Entry{line, false, {}, {}}); }

void TexDbWriter::Texture(const std::string& name, const std::string& tokens, const TexDbImage& thumbnail,
                          const TexDbImage& full)
{
    m_entries.push_back(Entry{tokens.empty() ? name : name + " " + tokens, true, thumbnail, full});
}

void TexDbWriter::Alias(const std::string& name, const std::string& target)
{
    m_entries.push_back(Entry{name + " affiliate=" + target, false, {}, {}});
}

// Writes the PNG at once, independent of Write, and adds no entry to the list.
bool TexDbWriter::SourcePng(const std::string& entry, uint32_t width, uint32_t height, uint8_t seed)
{
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rows.size(); i++)
        rows[i] = static_cast<uint8_t>(seed + i * 3);
    return WritePng(m_folder + "/src/" + entry + ".png", width, height, PNG_COLOR_TYPE_RGBA, 8, rows);
}

bool TexDbWriter::Write(int format, uint32_t escape, bool withIndex, uint32_t indexPackSize) const
{
    if (format < 0 || format > 5)
        return false;
    std::string text;
    for (const Entry& e : m_entries)
        text += e.line + "\n";
    WriteFile(PathOf(".txt"), text.data(), text.size());

    const bool bigEndian = format == 2 || format == 3;
    ByteWriter thumbnails, pack, index;
    // Reserves the first word for the pack size, which is patched in when the index is written.
    index.U32(0);
    for (const Entry& e : m_entries) {
        // rfind from position 0 matches only at the start of the line. Category lines get no index
        // slot.
        const bool isEntry = e.line.rfind("cat=", 0) != 0;
        if (!isEntry)
            continue;
        if (!e.hasRecord) {
            // Marks an entry without a record, so that later entries keep their position in the
            // index.
            index.U32(0xFFFFFFFF);
            continue;
        }
        thumbnails.Bytes(TexDbRecord(e.thumbnail, escape));
        // Taken before the record is appended, so it is the offset where the record starts: 0 for
        // the first, the first record's size for the second.
        index.U32(static_cast<uint32_t>(pack.Size()));
        pack.Bytes(TexDbRecord(e.full, escape, bigEndian));
    }
    // The reader appends an alias for every name of 32 or more characters; the index covers them too.
    for (const Entry& e : m_entries) {
        if (e.line.rfind("cat=", 0) == 0)
            continue;
        // Without a space find returns npos, and the whole line counts as the name. A name of
        // exactly 32 characters already gets the extra slot.
        const size_t nameLength = std::min(e.line.find(' '), e.line.size());
        if (nameLength >= 32)
            index.U32(0xFFFFFFFF);
    }
    const std::string ext = kExtensions[format];
    WriteFile(PathOf("." + ext + ".tmb"), thumbnails.Data().data(), thumbnails.Size());
    // Format 0 ends with the description and the thumbnails; its pack and index are not written.
    if (format == 0)
        return true;
    WriteFile(PathOf("." + ext + ".dat"), pack.Data().data(), pack.Size());
    if (withIndex) {
        // The default 0xFFFFFFFF selects the real pack size.
        index.PatchU32(0, indexPackSize == 0xFFFFFFFF ? static_cast<uint32_t>(pack.Size()) : indexPackSize);
        WriteFile(PathOf("." + ext + ".toc"), index.Data().data(), index.Size());
    }
    return true;
}

} // namespace testkit
