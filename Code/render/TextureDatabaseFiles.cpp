/*
 * Turns the files of a texture database into its in-memory tables: the description text becomes
 * categories and entries, the thumbnail file becomes images, and the pack becomes one offset per
 * entry. The description has to be parsed first, because thumbnail and pack records carry no names
 * and are matched to the entries purely by order. Affiliate entries have no record, so those walks
 * skip them but still keep a slot for them. A record is an 8-byte descriptor, a 4-byte length that
 * counts the next field too, a 4-byte escape value and the payload.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Code/render/GameAlloc.h"
#include "Code/render/RqShader.h"
#include "Code/render/TextureDatabase.h"
#include "OS/OsByteReader.h"
#include "OS/OsLog.h"
#include "OS/OsFile.h"

namespace {

// Indexed by format code, so the order has to follow the TEXDB_FORMAT_ values.
const char* const kFormatExtensions[TEXDB_FORMAT_COUNT] = {"unc", "dxt", "360", "ps3", "pvr", "etc"};
// Largest description or thumbnail file read whole.
constexpr int32_t kMaxFileBytes = 0x8000000;

// Copies exactly `length` characters without looking for a terminator, so it can also cut a name
// short. The caller owns the copy and releases it with GameFree; null when the allocation fails.
char* CopyText(const char* text, size_t length)
{
    char* copy = static_cast<char*>(GameMalloc(length + 1));
    if (!copy)
        return nullptr;
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

char* CopyText(const char* text) { return CopyText(text, strlen(text)); }

// Reads the record lengths of the 360 and PS3 packs, which are stored high byte first.
uint32_t Be32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

TextureDatabaseDescriptor ReadDescriptor(const uint8_t* p)
{
    return TextureDatabaseDescriptor{OsReadLE16(p), OsReadLE16(p + 2), OsReadLE16(p + 4), OsReadLE16(p + 6)};
}

// Reads a whole data file into a new buffer; null when it cannot be opened or read, or is too large.
uint8_t* ReadWholeFile(const char* path, uint32_t* outSize)
{
    OsFile* file = nullptr;
    if (OsFileOpen(OS_FILE_DATA, &file, path, OS_FILE_READ) != OS_FILE_OK || !file)
        return nullptr;
    const int32_t size = OsFileSize(file);
    uint8_t* buffer = nullptr;
    // A negative size counts as a failure, like one above the limit; an empty file is accepted.
    if (size >= 0 && size <= kMaxFileBytes) {
        // The extra byte holds the terminator set below. It also gives an empty file a real
        // buffer, so null still means failure.
        buffer = static_cast<uint8_t*>(GameMalloc(static_cast<size_t>(size) + 1));
        if (buffer && size > 0 && OsFileRead(file, buffer, size) != OS_FILE_OK) {
            GameFree(buffer);
            buffer = nullptr;
        }
    }
    OsFileClose(file);
    if (buffer) {
        buffer[size] = 0;
        *outSize = static_cast<uint32_t>(size);
    }
    return buffer;
}

// Splits a line into tokens: separated by single spaces; a token that starts with a double quote runs to the next
// double quote (the quotes are not part of it). False when a quote is not closed.
struct Tokenizer {
    // Read position inside the caller's line, which is not copied and has to outlive the
    // tokenizer.
    const char* p;

    // Next token into out (at most outSize - 1 characters); 0 at the end, -1 on a broken line.
    int32_t Next(char* out, size_t outSize)
    {
        // Runs of spaces are skipped here, so they yield no empty tokens. Only a quoted "" gives
        // an empty one.
        while (*p == ' ')
            p++;
        if (!*p)
            return 0;
        const char* start = p;
        const char* end;
        if (*p == '"') {
            start = p + 1;
            end = strchr(start, '"');
            if (!end)
                return -1;
            p = end + 1;
            // Text stuck to the closing quote is dropped up to the next space: "a b"xyz c gives
            // the tokens a b and c.
            while (*p && *p != ' ')
                p++;
        } else {
            end = p;
            while (*end && *end != ' ')
                end++;
            p = end;
        }
        const size_t length = static_cast<size_t>(end - start);
        // A token that does not fit is refused, not shortened, since a cut name would denote
        // another texture.
        if (length >= outSize)
            return -1;
        memcpy(out, start, length);
        out[length] = 0;
        return 1;
    }
};

// On a match *value points into `token` itself, so it has to be used or copied before the next
// token overwrites that buffer. Without a match it is left alone.
bool HasPrefix(const char* token, const char* key, const char** value)
{
    const size_t n = strlen(key);
    if (strncmp(token, key, n) != 0)
        return false;
    *value = token + n;
    return true;
}

// Text that does not start with a number gives 0, which the flag keys take as "off".
int32_t ToInt(const char* text) { return static_cast<int32_t>(strtol(text, nullptr, 10)); }

// Refuses null, empty names, both kinds of slash and ".." anywhere, even inside a name such as
// a..b.
bool NameIsSafe(const char* name)
{
    if (!name || !*name)
        return false;
    if (strchr(name, '/') || strchr(name, '\\') || strstr(name, ".."))
        return false;
    return true;
}

} // namespace

// The unit in which RLE data repeats or copies bytes. It has to agree with the data, because the
// decoder steps through its input by this size. Codes not listed use 4 bytes, whatever the size of
// their texels.
uint32_t TexDbBlockSize(uint32_t code)
{
    switch (code) {
    case 0x83F0:
    case 0x83F1:
    case 0x8D64:
        return 8;
    case 0x83F2:
    case 0x83F3:
    case 0x8C00:
    case 0x8C02:
        return 16;
    case 0x8C01:
    case 0x8C03:
        return 32;
    default:
        return 4;
    }
}

// Sides below the minimum of the format are raised to it, so the smallest mip levels still take
// whole blocks: a 2 x 2 level of code 0x83F0 counts as 4 x 4 / 2 = 8 bytes. An unknown code gives
// 0.
uint32_t TexDbLevelBytes(uint32_t code, uint32_t w, uint32_t h)
{
    // The caller shifts the sides per level, so the shorter side of a long image reaches 0 before
    // the last level. Raising it to at least 1 keeps those levels from counting as empty.
    auto atLeast = [](uint32_t v, uint32_t m) { return v > m ? v : m; };
    switch (code) {
    case 0x1401:
        return atLeast(w, 1) * atLeast(h, 1) * 4;
    case 0x1909:
        return atLeast(w, 1) * atLeast(h, 1);
    case 0x190A:
    case 0x8033:
    case 0x8034:
    case 0x8363:
        return atLeast(w, 1) * atLeast(h, 1) * 2;
    case 0x83F0:
    case 0x83F1:
    case 0x8D64:
        return atLeast(w, 4) * atLeast(h, 4) / 2;
    case 0x83F2:
    case 0x83F3:
        return atLeast(w, 4) * atLeast(h, 4);
    case 0x8C00:
    case 0x8C02:
        return atLeast(w, 8) * atLeast(h, 8) * 4 / 8;
    case 0x8C01:
    case 0x8C03:
        return atLeast(w, 16) * atLeast(h, 8) * 2 / 8;
    default:
        return 0;
    }
}

// Halves both sides until they are 1 x 1, holding a side at 1 once it gets there. A 256 x 64 image
// has 9 levels, set by the longer side.
uint32_t TexDbLevelCount(const TextureDatabaseDescriptor& d)
{
    if (!d.HasMips())
        return 1;
    uint32_t w = d.width, h = d.Height(), levels = 1;
    while (w + h > 2) {
        w = w >> 1 ? w >> 1 : 1;
        h = h >> 1 ? h >> 1 : 1;
        levels++;
    }
    return levels;
}

// A 4 x 4 image of code 0x1401 with mips has 3 levels: 64 + 16 + 4 = 84 bytes.
uint64_t TexDbTotalSize(const TextureDatabaseDescriptor& d)
{
    const uint32_t levels = TexDbLevelCount(d);
    uint64_t total = 0;
    for (uint32_t level = 0; level < levels; level++)
        total += TexDbLevelBytes(d.code, d.width >> level, d.Height() >> level);
    return total;
}

bool TexDbDecodeRle(const uint8_t* input, size_t inputLength, uint32_t escape, uint32_t blockSize, uint8_t* output,
                    size_t outputSize)
{
    // The input is a row of units. One that starts with the escape byte is escape, count and a
    // block to repeat; any other is a plain block. With escape 0xFF and block size 4, the bytes FF
    // 03 A B C D write A B C D three times, 12 bytes from 6. A plain block whose first byte equals
    // the escape would be read as a run, so it has to be stored as a run of one.
    size_t in = 0, out = 0;
    while (out < outputSize) {
        if (in >= inputLength)
            return false;
        if (input[in] == escape) {
            // `in` is below inputLength here, so the subtraction cannot wrap. A count of 0 writes
            // nothing but still moves the input on, so the loop ends.
            if (inputLength - in < 2 + static_cast<size_t>(blockSize))
                return false;
            const uint32_t count = input[in + 1];
            const uint8_t* unit = input + in + 2;
            for (uint32_t i = 0; i < count && out < outputSize; i++) {
                const size_t n = outputSize - out < blockSize ? outputSize - out : blockSize;
                memcpy(output + out, unit, n);
                out += n;
            }
            in += 2 + blockSize;
        } else {
            if (inputLength - in < blockSize)
                return false;
            // The last block may be cut: with 6 bytes of output and a block size of 4, the second
            // copy writes 2.
            const size_t n = outputSize - out < blockSize ? outputSize - out : blockSize;
            memcpy(output + out, input + in, n);
            out += n;
            in += blockSize;
        }
    }
    return true;
}

// Has the signature qsort expects. The subtraction gives the right sign as long as both bucket
// numbers fit in an int.
int EntryIndex::sort(const void* a, const void* b)
{
    const auto* x = static_cast<const EntryIndex*>(a);
    const auto* y = static_cast<const EntryIndex*>(b);
    return static_cast<int>(x->bucket) - static_cast<int>(y->bucket);
}

// The vectors release only their own storage here. The name, the pack handle and the buffers and
// strings the elements point to are raw pointers and are not freed by this.
TextureDatabaseData::~TextureDatabaseData() = default;

int32_t TextureDatabase::ReadDescription()
{
    char path[kTexDbPathSize];
    const int n = snprintf(path, sizeof(path), "texdb/%s/%s.txt", name, name);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(path))
        return 0;
    uint32_t size = 0;
    uint8_t* buffer = ReadWholeFile(path, &size);
    if (!buffer)
        return 0;
    const int32_t ok = ParseDescription(reinterpret_cast<const char*>(buffer), size);
    // The parser copies the texts it keeps, so nothing points into the buffer any more.
    GameFree(buffer);
    return ok;
}

// Carriage returns are dropped, so both line-ending styles parse alike. The calls after the loop
// depend on order: the default category is added only once no line has supplied one, and the
// aliases need the complete entry list.
int32_t TextureDatabase::ParseDescription(const char* text, size_t length)
{
    char line[kTexDbLineSize];
    size_t used = 0;
    bool tooLong = false;
    auto finishLine = [&]() {
        line[used] = 0;
        // Lines of fewer than two characters are ignored, blank ones included.
        if (!tooLong && used >= 2)
            ParseLine(line);
        used = 0;
        tooLong = false;
    };
    for (size_t i = 0; i < length; i++) {
        const char c = text[i];
        if (c == '\r')
            continue;
        if (c == '\n') {
            finishLine();
            continue;
        }
        // A line longer than the buffer is refused whole.
        if (used + 1 >= sizeof(line))
            tooLong = true;
        else
            line[used++] = c;
    }
    // The last line may have no newline, so it is finished here.
    finishLine();
    AddDefaultCategoryIfNone();
    AddLongNameAliases();
    return 1;
}

// The first token decides the kind of line. "cat=" starts a category, any other token with '='
// makes the line ignored, and a plain token starts an entry. Later plain tokens replace the name,
// so the last one wins. Nothing is added to the tables when the line turns out broken.
void TextureDatabase::ParseLine(const char* line)
{
    Tokenizer tokens{line};
    char token[kTexDbLineSize];
    if (tokens.Next(token, sizeof(token)) != 1)
        return;
    const char* value;
    if (HasPrefix(token, "cat=", &value)) {
        // Entries refer to a category by its position in the list, so the order of the category
        // lines matters. The 2 and 0 at the end are the default format and stream mode when the
        // line gives none.
        TextureDatabaseCategory category{nullptr, 0, 0, 0, 2, 0};
        int32_t r;
        while ((r = tokens.Next(token, sizeof(token))) == 1) {
            if (HasPrefix(token, "name=", &value)) {
                // A repeated name= replaces the earlier copy, which has to be released first.
                GameFree(category.name);
                category.name = CopyText(value);
            } else if (HasPrefix(token, "onfoot=", &value))
                category.onfoot = ToInt(value);
            else if (HasPrefix(token, "slow=", &value))
                category.slow = ToInt(value);
            else if (HasPrefix(token, "fast=", &value))
                category.fast = ToInt(value);
            else if (HasPrefix(token, "defaultformat=", &value))
                category.defaultFormat = ToInt(value);
            else if (HasPrefix(token, "defaultstream=", &value))
                category.defaultStream = ToInt(value);
        }
        if (r < 0) {
            GameFree(category.name);
            return;
        }
        categories.push_back(category);
        return;
    }
    if (strchr(token, '='))
        return;

    // Zeroing gives category 0, residency state TEXDB_STATE_NONE and no texture.
    TextureDatabaseEntry entry{};
    char entryName[kTexDbLineSize];
    // A token is at most 511 characters, and the name buffers have the same size as the token
    // buffer, so these copies fit.
    strcpy(entryName, token);
    char affiliateName[kTexDbLineSize] = "";
    entry.flags = TEXDB_MIPMAPS;
    entry.detailTile = 80;
    bool gaveFormat = false, gaveStream = false;
    // Zero clears the bit and any other number sets it, so a repeated key takes its last value.
    // Mipmaps start set and need mipmode=0 to turn off.
    auto flag = [&](uint16_t bit, const char* v) {
        if (ToInt(v) != 0)
            entry.flags |= bit;
        else
            entry.flags &= static_cast<uint16_t>(~bit);
    };
    int32_t r;
    while ((r = tokens.Next(token, sizeof(token))) == 1) {
        if (HasPrefix(token, "cat=", &value))
            entry.category = static_cast<uint8_t>(ToInt(value));
        else if (HasPrefix(token, "format=", &value)) {
            const int32_t code = ToInt(value);
            entry.SetFormatCode(static_cast<uint32_t>(code));
            if (code == 7)
                entry.SetStreamMode(1);
            gaveFormat = true;
        } else if (HasPrefix(token, "mipmode=", &value))
            flag(TEXDB_MIPMAPS, value);
        else if (HasPrefix(token, "hassibling=", &value))
            flag(TEXDB_HAS_SIBLING, value);
        else if (HasPrefix(token, "hasbias=", &value))
            flag(TEXDB_BIAS, value);
        else if (HasPrefix(token, "camnorm=", &value))
            flag(TEXDB_CAMERA_NORMALS, value);
        else if (HasPrefix(token, "forcez=", &value))
            flag(TEXDB_NO_DEPTH_WRITE, value);
        else if (HasPrefix(token, "decalz=", &value))
            flag(TEXDB_DECAL_BIAS, value);
        else if (HasPrefix(token, "noalphatest=", &value))
            flag(TEXDB_NO_ALPHA_TEST, value);
        else if (HasPrefix(token, "hasdetail=", &value)) {
            // The number is both switch and index: hasdetail=3 sets the flag and detailIndex 3,
            // while hasdetail=0 clears the flag and keeps the index. isdetail= writes the same
            // detailIndex.
            flag(TEXDB_HAS_DETAIL, value);
            if (ToInt(value) != 0)
                entry.detailIndex = static_cast<uint8_t>(ToInt(value));
        } else if (HasPrefix(token, "isdetail=", &value)) {
            flag(TEXDB_IS_DETAIL, value);
            if (ToInt(value) != 0)
                entry.detailIndex = static_cast<uint8_t>(ToInt(value));
        } else if (HasPrefix(token, "detailtile=", &value)) {
            // Zero is ignored, so the tile value stays at 80 or at what an earlier key gave.
            if (ToInt(value) != 0)
                entry.detailTile = static_cast<uint8_t>(ToInt(value));
        } else if (HasPrefix(token, "alphamode=", &value))
            entry.SetAlphaMode(static_cast<uint32_t>(ToInt(value)));
        else if (HasPrefix(token, "streammode=", &value)) {
            entry.SetStreamMode(static_cast<uint32_t>(ToInt(value)));
            gaveStream = true;
        } else if (HasPrefix(token, "width=", &value))
            entry.width = static_cast<uint16_t>(ToInt(value));
        else if (HasPrefix(token, "height=", &value))
            entry.height = static_cast<uint16_t>(ToInt(value));
        else if (HasPrefix(token, "affiliate=", &value)) {
            strcpy(affiliateName, value);
            entry.flags |= TEXDB_AFFILIATE;
        } else if (!strchr(token, '='))
            strcpy(entryName, token);
    }
    if (r < 0 || !entryName[0])
        return;
    // This waits until the whole line is read, because cat= may come after the other keys. A
    // category's defaults reach only entries on lines below it.
    if (!gaveFormat || !gaveStream) {
        // Defaults come from the entry's category; before any category line they are the category defaults.
        int32_t defaultFormat = 2, defaultStream = 0;
        if (entry.category < categories.size()) {
            defaultFormat = categories[entry.category].defaultFormat;
            defaultStream = categories[entry.category].defaultStream;
        }
        if (!gaveFormat)
            entry.SetFormatCode(static_cast<uint32_t>(defaultFormat));
        if (!gaveStream)
            entry.SetStreamMode(static_cast<uint32_t>(defaultStream));
    }
    // Detail textures get stream mode 1 even when the line gives another streammode=.
    if (entry.flags & TEXDB_IS_DETAIL)
        entry.SetStreamMode(1);
    // An empty affiliate= leaves an ordinary entry, which then needs its own record in the
    // thumbnail and pack files.
    if ((entry.flags & TEXDB_AFFILIATE) && !affiliateName[0])
        entry.flags &= static_cast<uint16_t>(~TEXDB_AFFILIATE);
    entry.name = CopyText(entryName);
    if (!entry.name)
        return;
    entry.hash = RqShaderStringHash(entry.name);
    if (entry.flags & TEXDB_AFFILIATE) {
        // An affiliate entry owns two strings. If the second copy fails, the first is released and
        // the entry is not added.
        entry.affiliate = CopyText(affiliateName);
        if (!entry.affiliate) {
            GameFree(entry.name);
            return;
        }
    }
    entries.push_back(entry);
}

void TextureDatabase::AddDefaultCategoryIfNone()
{
    if (!categories.empty())
        return;
    // The name is a heap copy, as in parsed categories, so all category names can be released
    // alike. The format 2 and stream 0 match what ParseLine assumed for entries read without a
    // category.
    categories.push_back(TextureDatabaseCategory{CopyText("Default"), 5, 5, 5, 2, 0});
}

// Gives each name of 32 or more characters a second entry under its first 31, so a shortened name
// still leads to the texture. A 40-character name gets an alias of 31 characters whose affiliate
// is the full name. Being affiliates at the end of the list, aliases need no records and do not
// disturb the record order.
void TextureDatabase::AddLongNameAliases()
{
    // The count is taken before the loop because push_back grows the list. It may also move the
    // entries, so they are reached by index and not by reference.
    const size_t count = entries.size();
    for (size_t i = 0; i < count; i++) {
        if (strlen(entries[i].name) < 32)
            continue;
        TextureDatabaseEntry alias{};
        alias.name = CopyText(entries[i].name, 31);
        // An alias of an affiliate points straight at the final name, which saves the lookup a
        // step.
        const char* target = (entries[i].flags & TEXDB_AFFILIATE) ? entries[i].affiliate : entries[i].name;
        alias.affiliate = CopyText(target);
        if (!alias.name || !alias.affiliate) {
            GameFree(alias.name);
            GameFree(alias.affiliate);
            continue;
        }
        alias.hash = RqShaderStringHash(alias.name);
        alias.flags = TEXDB_AFFILIATE;
        entries.push_back(alias);
    }
}

// Images without a decoded buffer point into the thumbnail buffers, so both are released together
// and no image data may be used afterwards. The tables are cleared, so a second call finds nothing
// to free.
void TextureDatabase::FreeImages()
{
    for (auto& table : images) {
        for (TextureDatabaseImage& image : table)
            GameFree(image.owned);
        table.clear();
    }
    for (uint8_t* buffer : thumbnailBuffers)
        GameFree(buffer);
    thumbnailBuffers.clear();
}

int32_t TextureDatabase::ReadThumbnails(int32_t fmt)
{
    if (fmt < 0 || fmt >= TEXDB_FORMAT_COUNT)
        return 0;
    char path[kTexDbPathSize];
    const int n = snprintf(path, sizeof(path), "texdb/%s/%s.%s.tmb", name, name, kFormatExtensions[fmt]);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(path))
        return 0;
    uint32_t size = 0;
    uint8_t* buffer = ReadWholeFile(path, &size);
    if (!buffer)
        return 0;
    // The buffer passes to ParseThumbnails, which keeps it on success and frees it on failure, so
    // it must not be freed here.
    return ParseThumbnails(fmt, buffer, size);
}

// Adds one image per entry, so images[fmt][i] belongs to entries[i]. It appends, so the table has
// to be empty on entry for the indexes to match, and `fmt` has to be a valid format. Any bad
// record discards the whole table.
int32_t TextureDatabase::ParseThumbnails(int32_t fmt, uint8_t* buffer, uint32_t size)
{
    std::vector<TextureDatabaseImage>& table = images[fmt];
    auto fail = [&]() {
        for (TextureDatabaseImage& image : table)
            GameFree(image.owned);
        table.clear();
        GameFree(buffer);
        return 0;
    };
    uint32_t pos = 0;
    for (const TextureDatabaseEntry& entry : entries) {
        // The slot is added before the record is checked: affiliates keep an empty one, and a
        // decoded buffer stored in it is released by fail().
        table.push_back(TextureDatabaseImage{});
        if (entry.flags & TEXDB_AFFILIATE)
            continue;
        // `pos` never passes `size`, because each record is checked against what is left, so this
        // cannot wrap.
        const uint32_t left = size - pos;
        if (left < 16)
            return fail();
        const uint8_t* head = buffer + pos;
        const uint32_t length = OsReadLE32(head + 8);
        const uint32_t escape = OsReadLE32(head + 12);
        // The length includes the 4-byte escape value, so anything below 4 is broken. Subtracting
        // on both sides keeps a huge length from wrapping past the check.
        if (length < 4 || length - 4 > left - 16)
            return fail();
        const uint32_t payloadSize = length - 4;
        const uint8_t* payload = head + 16;
        TextureDatabaseImage& image = table.back();
        image.descriptor = ReadDescriptor(head);
        const uint64_t total = TexDbTotalSize(image.descriptor);
        // Checked while still 64 bits wide, before the size is narrowed and used for an
        // allocation.
        if (total > kTexDbMaxImageBytes)
            return fail();
        image.totalSize = static_cast<uint32_t>(total);
        // An escape of 0 marks a raw payload. The image then borrows the file buffer, which is why
        // that buffer is kept.
        if (escape == 0) {
            if (payloadSize < image.totalSize)
                return fail();
            image.data = payload;
        } else {
            const uint32_t block = TexDbBlockSize(image.descriptor.code);
            // Rounded up to whole blocks with 64 bytes added; decoding stops at totalSize, so the
            // rest stays zero. A 6 x 6 image of code 0x83F0 has 18 bytes, which gives 24 + 64 =
            // 88.
            const size_t bufferSize = (image.totalSize + block - 1) / block * block + 64;
            image.owned = static_cast<uint8_t*>(GameCalloc(1, bufferSize));
            if (!image.owned ||
                !TexDbDecodeRle(payload, payloadSize, escape, block, image.owned, image.totalSize))
                return fail();
            image.data = image.owned;
        }
        // A length of 20 means 16 payload bytes, so the next record starts 32 bytes on. Payload
        // beyond the image size is skipped as well.
        pos += 16 + payloadSize;
    }
    // Records past the last entry mean the description and the thumbnails were not written together.
    if (pos < size)
        OsLogFormat("texture database \"%s\": texdb/%s/%s.%s.tmb holds more records than the %zu entries of its "
                    "description",
                    name, name, name, kFormatExtensions[fmt], entries.size());
    // Recorded only on success, so the list never holds a buffer that fail() has freed.
    thumbnailBuffers.push_back(buffer);
    return 1;
}

// The uncompressed format has no pack, so it succeeds without opening anything. For the others the
// offsets come from the .toc index when it fits the pack, and otherwise from a scan of the pack
// itself.
int32_t TextureDatabase::OpenPack(int32_t fmt)
{
    if (fmt == TEXDB_FORMAT_UNC)
        return 1;
    if (fmt < 0 || fmt >= TEXDB_FORMAT_COUNT)
        return 0;
    char path[kTexDbPathSize];
    int n = snprintf(path, sizeof(path), "texdb/%s/%s.%s.dat", name, name, kFormatExtensions[fmt]);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(path))
        return 0;
    if (OsFileOpen(OS_FILE_DATA, &pack, path, OS_FILE_READ) != OS_FILE_OK || !pack) {
        pack = nullptr;
        return 0;
    }
    const int32_t size = OsFileSize(pack);
    packSize = size > 0 ? static_cast<uint32_t>(size) : 0;

    // The index is used when it was made for a pack of this size and every offset lies inside the pack.
    n = snprintf(path, sizeof(path), "texdb/%s/%s.%s.toc", name, name, kFormatExtensions[fmt]);
    bool indexOk = false;
    uint32_t indexSize = 0;
    uint8_t* index = (n > 0 && static_cast<size_t>(n) < sizeof(path)) ? ReadWholeFile(path, &indexSize) : nullptr;
    // The index is the pack size followed by one 32-bit offset per entry, affiliates included: 3
    // entries need 4 + 12 = 16 bytes.
    if (index && indexSize >= 4 + 4 * entries.size() && OsReadLE32(index) == packSize) {
        packOffsets.resize(entries.size());
        indexOk = true;
        for (size_t i = 0; i < entries.size(); i++) {
            const uint32_t offset = OsReadLE32(index + 4 + 4 * i);
            packOffsets[i] = offset;
            if (entries[i].flags & TEXDB_AFFILIATE)
                continue;
            // Each record head takes 16 bytes. One bad offset rejects the whole index, and
            // ScanPack then overwrites the offsets filled in so far.
            if (offset == kTexDbNoOffset || offset > packSize || packSize - offset < 16)
                indexOk = false;
        }
    }
    GameFree(index);
    if (indexOk)
        return 1;
    return ScanPack(fmt) ? 1 : 0;
}

// Follows the record lengths from the start of the pack, which has to be open with packSize set.
// Affiliates keep kTexDbNoOffset. On failure the pack is closed as well, so a retry has to open it
// again.
bool TextureDatabase::ScanPack(int32_t fmt)
{
    packOffsets.assign(entries.size(), kTexDbNoOffset);
    uint32_t offset = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        if (entries[i].flags & TEXDB_AFFILIATE)
            continue;
        uint8_t head[12];
        // The bounds are tested before the seek. Only 12 bytes are read, since the escape value is
        // not needed to find the next record, but the full 16-byte head has to fit. This does not
        // prove that the payload is complete.
        if (offset > packSize || packSize - offset < 16 || OsFileSeek(pack, static_cast<int32_t>(offset)) != OS_FILE_OK ||
            OsFileRead(pack, head, sizeof(head)) != OS_FILE_OK) {
            packOffsets.clear();
            OsFileClose(pack);
            pack = nullptr;
            return false;
        }
        packOffsets[i] = offset;
        const bool bigEndian = fmt == TEXDB_FORMAT_360 || fmt == TEXDB_FORMAT_PS3;
        const uint32_t length = bigEndian ? Be32(head + 8) : OsReadLE32(head + 8);
        // The length counts the escape value, so only the 12 bytes before it are added: a record
        // at 0 with length 20 is followed by one at 32.
        const uint64_t next = static_cast<uint64_t>(offset) + length + 12;
        // Holding an overflowing offset at the maximum makes the bounds test fail for the next
        // record instead of wrapping back into the pack.
        offset = next > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(next);
    }
    return true;
}

bool TextureDatabase::SourcePath(char* out, size_t outSize, const char* entryName) const
{
    if (outSize)
        out[0] = 0;
    // Both names become part of the path, so both are checked.
    if (!NameIsSafe(name) || !NameIsSafe(entryName))
        return false;
    const int n = snprintf(out, outSize, "texdb/%s/src/%s.png", name, entryName);
    // snprintf returns the length without the terminator, so a result equal to outSize was already
    // cut. The partial path is then wiped, so that it cannot be taken for a real one.
    if (n < 0 || static_cast<size_t>(n) >= outSize) {
        if (outSize)
            out[0] = 0;
        return false;
    }
    return true;
}
