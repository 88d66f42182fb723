#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

// Key and text pairs of one text block; texts are 16-bit codes without the terminator.
using KtfTexts = std::vector<std::pair<std::string, std::u16string>>;

// The key hash the text files store: the complement of the usual CRC-32 of the upper-cased key.
uint32_t KtfKeyHash(const std::string& key);

// Pieces of a text file, for assembling well-formed and broken files: the 4-byte header, one block (tag, size and
// content; sizeField replaces the size written when not negative), a "TKEY" and "TDAT" pair for texts (rows
// sorted by hash, texts in key order), and the rows and data of such a pair separately.
std::vector<uint8_t> KtfHeader();
std::vector<uint8_t> KtfBlock(const char* tag, const std::vector<uint8_t>& content, int64_t sizeField = -1);
struct KtfKeysAndData {
    std::vector<uint8_t> keys;   // "TKEY" content: offset, hash per row
    std::vector<uint8_t> data;   // "TDAT" content
};
KtfKeysAndData KtfTextBlocks(const KtfTexts& texts);

// A whole text file: header, "TABL" with one entry a mission text (left out with directory off), the main "TKEY"
// and "TDAT" (in the other order with dataFirst), an unknown block and a zero-size block between them with extra
// blocks on, then each mission text at its directory offset: its 8-byte name and its own blocks.
struct KtfFile {
    KtfTexts main;
    std::vector<std::pair<std::string, KtfTexts>> missions;
    bool directory = true;
    bool dataFirst = false;
    bool extraBlocks = false;
    std::vector<uint8_t> Bytes() const;
};

} // namespace testkit
