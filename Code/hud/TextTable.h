#pragma once
#include <cstdint>

// One key row: the text inside the character data and the key's hash.
struct CTextKeyRow {
    const uint16_t* text;
    uint32_t hash;
};

// One entry of a text file's table directory: a mission text's name and the file offset of its name field.
struct CTextDirectoryEntry {
    char name[8];
    uint32_t offset;
};

// The localised text, looked up by key hash: the main text of the language file and at most one mission text (a
// named block of the same file, or the whole text of an active mission pack).
class CTextTable {
public:
    static constexpr int32_t kDirectoryEntries = 200;
    static constexpr int32_t kMaxRows = 32767;
    static constexpr int32_t kEmptyTextLength = 25;

    inline static CTextKeyRow* mainRows = nullptr;
    inline static uint32_t mainRowCount = 0;
    inline static uint16_t* mainChars = nullptr;
    inline static uint32_t mainCharCount = 0;
    inline static CTextKeyRow* missionRows = nullptr;
    inline static uint32_t missionRowCount = 0;
    inline static uint16_t* missionChars = nullptr;
    inline static uint32_t missionCharCount = 0;
    inline static uint8_t directoryPresent = 0;
    inline static uint8_t loaded = 0;
    inline static uint8_t missionTextLoaded = 0;
    inline static char missionName[8] = {};
    inline static CTextDirectoryEntry directory[kDirectoryEntries] = {};
    inline static uint16_t directoryCount = 0;
    inline static uint16_t emptyText[kEmptyTextLength] = {};

    static void LoadLanguage(bool keepMissionText);
    // Never null: a key that is missing, empty or begins with a space gives the empty text.
    static const uint16_t* Lookup(const char* key);
    static void LoadMissionText(const char* name);
    // Copies the mission text's name (empty when none) into a buffer of at least 8 bytes.
    static void GetMissionTableName(char* buffer);
    static void Unload(bool keepMissionText);
    static void LoadMissionPackText();
};

// 16-bit texts: zero-terminated 16-bit codes.
const char* AsciiToWide(const char* source, uint16_t* destination);
uint16_t* WideStrCopy(uint16_t* destination, const uint16_t* source);
uint16_t* WideStrCopyEnd(uint16_t* destination, const uint16_t* source);
void WideStrAppend(uint16_t* destination, const uint16_t* source);
int32_t WideStrLength(const uint16_t* text);
uint16_t WideStrLength16(const uint16_t* text);
void WideStrCopyBounded(uint16_t* destination, const uint16_t* source, int32_t capacity);
bool WideStrEqualN(const uint16_t* a, const uint16_t* b, int32_t count);
void AsciiToUpper(char* text);
// The text from code `start` on as 8-bit text in one static 256-byte buffer.
const char* WideToAscii(const uint16_t* text, int32_t start = 0);
