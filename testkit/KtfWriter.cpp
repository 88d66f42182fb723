/*
 * Builds a text file from the inside out: texts become key rows and text data, these become tagged
 * blocks, and the blocks are strung together behind the header. Numbers are written low byte
 * first. Mission offsets are worked out before the final joining, so they rely on the order in
 * which the pieces are joined.
 */
#include "testkit/KtfWriter.h"

#include <algorithm>
#include <cstring>

namespace testkit {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) { out.insert(out.end(), more.begin(), more.end()); }

} // namespace

uint32_t KtfKeyHash(const std::string& key)
{
    // There is no final inversion, so an empty key gives 0xFFFFFFFF.
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : key) {
        const uint8_t c = static_cast<uint8_t>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
        crc ^= c;
        // Zero minus the low bit is all ones or zero, so the polynomial is applied only when a 1
        // is shifted out.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

std::vector<uint8_t> KtfHeader() { return {0x04, 0x00, 0x0C, 0x00}; }

std::vector<uint8_t> KtfBlock(const char* tag, const std::vector<uint8_t>& content, int64_t sizeField)
{
    std::vector<uint8_t> out(tag, tag + 4);
    PutU32(out, sizeField >= 0 ? static_cast<uint32_t>(sizeField) : static_cast<uint32_t>(content.size()));
    Append(out, content);
    return out;
}

KtfKeysAndData KtfTextBlocks(const KtfTexts& texts)
{
    KtfKeysAndData out;
    std::vector<std::pair<uint32_t, uint32_t>> rows;   // hash, offset
    for (const auto& [key, text] : texts) {
        // The offset is taken before the text is appended: after "AB" (two codes and a zero code,
        // 6 bytes) the next text starts at 6.
        rows.emplace_back(KtfKeyHash(key), static_cast<uint32_t>(out.data.size()));
        for (char16_t c : text) {
            out.data.push_back(static_cast<uint8_t>(c));
            out.data.push_back(static_cast<uint8_t>(c >> 8));
        }
        out.data.push_back(0);
        out.data.push_back(0);
    }
    // Equal hashes keep both rows, the lower offset first.
    std::sort(rows.begin(), rows.end());
    for (const auto& [hash, offset] : rows) {
        PutU32(out.keys, offset);
        PutU32(out.keys, hash);
    }
    return out;
}

std::vector<uint8_t> KtfFile::Bytes() const
{
    auto textBlocks = [&](const KtfTexts& texts, bool extras) {
        const KtfKeysAndData kd = KtfTextBlocks(texts);
        std::vector<uint8_t> out;
        Append(out, dataFirst ? KtfBlock("TDAT", kd.data) : KtfBlock("TKEY", kd.keys));
        if (extras) {
            Append(out, KtfBlock("XTRA", {1, 2, 3, 4, 5}));
            Append(out, KtfBlock("NONE", {}));
        }
        Append(out, dataFirst ? KtfBlock("TKEY", kd.keys) : KtfBlock("TDAT", kd.data));
        return out;
    };
    std::vector<uint8_t> body = textBlocks(main, extraBlocks);
    // A block header takes 8 bytes and an entry 12, so two missions need 32 and the first mission
    // starts at 36 plus the body size.
    const size_t tableSize = directory ? 8 + 12 * missions.size() : 0;
    size_t offset = 4 + tableSize + body.size();
    std::vector<uint8_t> table, missionBytes;
    for (const auto& [name, texts] : missions) {
        char field[8] = {};
        std::memcpy(field, name.data(), std::min<size_t>(name.size(), 8));
        table.insert(table.end(), field, field + 8);
        PutU32(table, static_cast<uint32_t>(offset));
        std::vector<uint8_t> m(field, field + 8);
        Append(m, textBlocks(texts, false));
        offset += m.size();
        Append(missionBytes, m);
    }
    std::vector<uint8_t> out = KtfHeader();
    if (directory)
        Append(out, KtfBlock("TABL", table));
    Append(out, body);
    Append(out, missionBytes);
    return out;
}

} // namespace testkit
