/*
 * Loads texts from .KTF files into row and character blocks and finds them by the hash of their
 * key. ReadTextBlocks builds a complete set or nothing, and the loaders hand its arrays over to
 * CTextTable, which frees them in Unload or FreeMission. The main language text and one mission
 * text are held side by side; a mission table or a mission pack fills the same mission fields.
 * LoadMissionText depends on the directory that LoadLanguage read earlier from the language file.
 * Lookup returns pointers into the character blocks, so they stay valid only until that block is
 * freed. The functions at the end copy, compare and convert zero-terminated 16-bit texts.
 */
#include "Code/hud/ScreenMessages.h"
#include "Code/Core/DataNeeds.h"
#include "Code/hud/TextTable.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/NameKey.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/SaveGame.h"
#include "Code/hud/HudDisplay.h"
#include "Code/script/ScriptEngine.h"
#include "OS/OsFile.h"

namespace {

// Indexed by CFrontEndOptions::languageIndex, so the order matters: index 5 opens RUSSIAN.KTF.
const char* const kLanguageFiles[7] = {"AMERICAN.KTF", "FRENCH.KTF",  "GERMAN.KTF",  "ITALIAN.KTF",
                                       "SPANISH.KTF",  "RUSSIAN.KTF", "JAPANESE.KTF"};

// Builds the value byte by byte, low byte first, so neither the host's byte order nor the
// alignment of p matters: 10 02 00 00 (hex) gives 0x210. The casts keep the shift by 24 out of the
// sign bit of int.
uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

const char* LanguageFile()
{
    // An index of 7 or more falls back to the first file instead of reading past the array.
    const uint8_t language = CFrontEndOptions::languageIndex;
    return kLanguageFiles[language < 7 ? language : 0];
}

// A key block and a character block as read from a file, with the rows already pointing into the characters.
struct TextBlocks {
    // There is no destructor, so copying the struct only copies the pointers. Exactly one holder
    // may free the arrays, or pass them on to CTextTable.
    CTextKeyRow* rows = nullptr;
    uint32_t rowCount = 0;
    uint16_t* chars = nullptr;
    uint32_t charCount = 0;
};

// Resetting the struct makes a second call harmless, as delete[] accepts null.
void Free(TextBlocks& t)
{
    delete[] t.rows;
    delete[] t.chars;
    t = TextBlocks{};
}

// Reads blocks from the file's current position until both a "TKEY" and a "TDAT" block are in; a "TABL" fills the
// directory when one is given, every other block is skipped by its size. Every size and offset is checked against
// the file and the blocks: anything that does not fit fails the whole text, with nothing kept.
bool ReadTextBlocks(OsFile* file, TextBlocks& out, bool takeDirectory)
{
    const int64_t fileSize = CFileAccess::GetSize(file);
    // Reading starts wherever the caller left the file: after the 4-byte file header, or after the
    // 8-byte name in front of a mission table. From here on the position is counted along by hand.
    int64_t position = OsFileTell(file);
    std::vector<uint8_t> keys;
    TextBlocks t;
    uint32_t dataBytes = 0;
    bool haveKeys = false, haveData = false;
    auto fail = [&] {
        Free(t);
        return false;
    };
    while (!(haveKeys && haveData)) {
        uint8_t header[8];
        if (position + 8 > fileSize || CFileAccess::ReadBytes(file, header, 8) != 8)
            return fail();
        position += 8;
        const uint32_t size = U32(header + 4);
        // The sum is 64-bit, so a huge size cannot wrap round and pass. Later casts of size and
        // position to int32_t rely on this check against the file size.
        if (position + size > fileSize)
            return fail();
        const int32_t length = static_cast<int32_t>(size);
        if (std::memcmp(header, "TABL", 4) == 0 && takeDirectory) {
            // An entry is 12 bytes, an 8-byte name and a 4-byte offset. A size of 30 gives 2
            // entries, and the seek after the loop skips the 6 bytes left over.
            const uint32_t entries = size / 12;
            if (entries > static_cast<uint32_t>(CTextTable::kDirectoryEntries))
                return fail();
            uint8_t raw[CTextTable::kDirectoryEntries * 12];
            if (entries && CFileAccess::ReadBytes(file, raw, static_cast<int32_t>(entries * 12)) == 0)
                return fail();
            for (uint32_t i = 0; i < entries; ++i) {
                std::memcpy(CTextTable::directory[i].name, raw + i * 12, 8);
                CTextTable::directory[i].offset = U32(raw + i * 12 + 8);
            }
            CTextTable::directoryCount = static_cast<uint16_t>(entries);
            CTextTable::directoryPresent = 1;
            CFileAccess::SetPosition(file, static_cast<int32_t>(position + size), 0);
        } else if (std::memcmp(header, "TKEY", 4) == 0) {
            const uint32_t rows = size / 8;
            if (rows > static_cast<uint32_t>(CTextTable::kMaxRows))
                return fail();
            keys.assign(size, 0);
            if (size && CFileAccess::ReadBytes(file, keys.data(), length) == 0)
                return fail();
            // The loop runs until both blocks are in, so a second TKEY can turn up before the
            // first TDAT; the later one replaces the earlier. The same holds for TDAT.
            delete[] t.rows;
            t.rows = new (std::nothrow) CTextKeyRow[rows ? rows : 1];
            if (!t.rows)
                return fail();
            t.rowCount = rows;
            haveKeys = true;
        } else if (std::memcmp(header, "TDAT", 4) == 0) {
            delete[] t.chars;
            t.charCount = size / 2;
            // One code more than the block holds, for a zero of our own after the data.
            t.chars = new (std::nothrow) uint16_t[t.charCount + 1];
            if (!t.chars)
                return fail();
            std::vector<uint8_t> bytes(size);
            if (size && CFileAccess::ReadBytes(file, bytes.data(), length) == 0)
                return fail();
            for (uint32_t i = 0; i < t.charCount; ++i)
                t.chars[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
            t.chars[t.charCount] = 0;
            dataBytes = size;
            haveData = true;
        } else if (size) {
            CFileAccess::SetPosition(file, static_cast<int32_t>(position + size), 0);
        }
        position += size;
    }
    // Texts end inside the data: its last code is a zero, and every row starts at a code in it.
    if (t.rowCount && (t.charCount == 0 || t.chars[t.charCount - 1] != 0))
        return fail();
    for (uint32_t i = 0; i < t.rowCount; ++i) {
        const uint32_t offset = U32(&keys[i * 8]);
        // Offsets count bytes, hence the test for even ones. With 5 data bytes charCount is 2, and
        // offset 4 still passes: it lands on the extra zero and gives an empty text.
        if ((offset & 1) || offset >= dataBytes)
            return fail();
        t.rows[i].text = t.chars + offset / 2;
        t.rows[i].hash = U32(&keys[i * 8 + 4]);
    }
    // Ownership of both arrays moves to the caller here; t must not be freed after this.
    out = t;
    return true;
}

// Every text pointer into the mission characters dangles after this. All its callers clear the
// screen messages first.
void FreeMission()
{
    delete[] CTextTable::missionRows;
    delete[] CTextTable::missionChars;
    CTextTable::missionRows = nullptr;
    CTextTable::missionChars = nullptr;
    CTextTable::missionRowCount = 0;
    CTextTable::missionCharCount = 0;
    CTextTable::missionTextLoaded = 0;
    std::memset(CTextTable::missionName, 0, sizeof(CTextTable::missionName));
}

void SetMissionName(const char* name)
{
    std::memset(CTextTable::missionName, 0, sizeof(CTextTable::missionName));
    std::strncpy(CTextTable::missionName, name, sizeof(CTextTable::missionName) - 1);
}

// Binary search that needs the rows in ascending order of unsigned hash. With no rows hi starts at
// -1, so the loop is skipped and the result is null.
const uint16_t* Search(const CTextKeyRow* rows, uint32_t count, uint32_t hash)
{
    int16_t lo = 0, hi = static_cast<int16_t>(static_cast<int32_t>(count) - 1);
    while (lo <= hi) {
        const int16_t mid = static_cast<int16_t>((lo + hi) / 2);
        if (rows[mid].hash == hash)
            return rows[mid].text;
        if (rows[mid].hash < hash)
            lo = static_cast<int16_t>(mid + 1);
        else
            hi = static_cast<int16_t>(mid - 1);
    }
    return nullptr;
}

} // namespace

void CTextTable::LoadLanguage(bool keepMissionText)
{
    // Set again only by a TABL block. While it is 0, Lookup searches the mission rows only if a
    // mission pack is active.
    directoryPresent = 0;
    Unload(keepMissionText);
    CFileAccess::SelectDataFolder("TEXT");
    if (OsFile* file = CFileAccess::Open(LanguageFile(), "rb")) {
        uint8_t header[4];
        TextBlocks t;
        if (CFileAccess::ReadBytes(file, header, 4) == 4 && ReadTextBlocks(file, t, true)) {
            mainRows = t.rows;
            mainRowCount = t.rowCount;
            mainChars = t.chars;
            mainCharCount = t.charCount;
            loaded = 1;
        } else {
            // A TABL block may have filled the directory before a later block failed, and
            // ReadTextBlocks does not undo that.
            directoryPresent = 0;
            directoryCount = 0;
        }
        CFileAccess::Close(file);
    } else {
        CDataNeeds::LogMissing((std::string("TEXT\\") + LanguageFile()).c_str());
    }
    CFileAccess::SelectDataFolder("");
    if (keepMissionText)
        return;
    // Unload has just dropped the mission text, so an active pack needs its own loaded again. The
    // loop ends only once that text is in or activeMissionPack is 0.
    while (CScriptEngine::activeMissionPack != 0 && !missionTextLoaded) {
        if (!CFrontEndOptions::CheckMissionPack())
            continue;
        CFrameClock::BeginLongOperation();
        LoadMissionPackText();
        // LoadMissionPackText switches to the user directory and returns from several places
        // without selecting a data folder again, so it is done here for all of them.
        CFileAccess::SelectDataFolder("");
        CFrameClock::EndLongOperation();
        // A pack whose files open but whose text does not load would be asked for forever: it counts as missing.
        if (!missionTextLoaded)
            CFrontEndOptions::DropMissionPack();
    }
}

const uint16_t* CTextTable::Lookup(const char* key)
{
    // A null key, an empty one or one starting with a space is never hashed and gets the empty
    // text.
    if (key && key[0] != '\0' && key[0] != ' ') {
        const uint32_t hash = NameKeyUpperCase(key);
        // The main text wins when both tables hold the same hash.
        if (const uint16_t* text = Search(mainRows, mainRowCount, hash))
            return text;
        if (missionTextLoaded && (CScriptEngine::activeMissionPack != 0 || directoryPresent))
            if (const uint16_t* text = Search(missionRows, missionRowCount, hash))
                return text;
    }
    // The buffer is shared by all failed lookups and cleared each time, so anything a caller wrote
    // into it does not show up in the next one. The result is never null.
    std::memset(emptyText, 0, sizeof(emptyText));
    return emptyText;
}

void CTextTable::LoadMissionText(const char* name)
{
    // An active pack keeps its text in the same mission fields, which a mission table must not
    // replace.
    if (CScriptEngine::activeMissionPack != 0)
        return;
    CScreenMessages::ClearAll(true);
    // The old mission text goes before the new one is looked for, so a null or unknown name, or a
    // failed read, leaves no mission text at all.
    FreeMission();
    if (!name)
        return;
    const size_t length = std::strlen(name);
    const CTextDirectoryEntry* entry = nullptr;
    // A name too long for missionName matches nothing. strnlen is needed because a name of 8
    // letters fills its field with no terminator.
    for (uint16_t i = 0; i < directoryCount && length < sizeof(missionName); ++i)
        if (strnlen(directory[i].name, 8) == length && std::memcmp(directory[i].name, name, length) == 0) {
            entry = &directory[i];
            break;
        }
    if (!entry)
        return;
    CFileAccess::SelectDataFolder("TEXT");
    CFrameClock::BeginLongOperation();
    TextBlocks t;
    bool ok = false;
    if (OsFile* file = CFileAccess::Open(LanguageFile(), "rb")) {
        char entryName[8];
        // The order counts: range check, seek, then the 8-byte name, which puts the file at the
        // table's first block. An entry with offset 0x400 has its blocks from 0x408.
        ok = static_cast<int64_t>(entry->offset) + 8 <= CFileAccess::GetSize(file) &&
             CFileAccess::SetPosition(file, static_cast<int32_t>(entry->offset), 0) &&
             CFileAccess::ReadBytes(file, entryName, 8) == 8 && ReadTextBlocks(file, t, false);
        CFileAccess::Close(file);
    }
    CFrameClock::EndLongOperation();
    CFileAccess::SelectDataFolder("");
    if (!ok)
        return;
    missionRows = t.rows;
    missionRowCount = t.rowCount;
    missionChars = t.chars;
    missionCharCount = t.charCount;
    SetMissionName(name);
    CSaveGame::pendingMissionText[0] = '\0';
    missionTextLoaded = 1;
}

void CTextTable::LoadMissionPackText()
{
    CScreenMessages::ClearAll(true);
    CFileAccess::SelectDataFolder("");
    FreeMission();
    CFileAccess::UseUserDirectory();
    char path[64];
    std::snprintf(path, sizeof(path), "MPACK//MPACK%d//TEXT.KTF", CScriptEngine::activeMissionPack);
    OsFile* file = CFileAccess::Open(path, "rb");
    if (!file)
        return;
    uint8_t header[4];
    TextBlocks t;
    const bool ok = CFileAccess::ReadBytes(file, header, 4) == 4 && ReadTextBlocks(file, t, false);
    CFileAccess::Close(file);
    if (!ok)
        return;
    missionRows = t.rows;
    missionRowCount = t.rowCount;
    missionChars = t.chars;
    missionCharCount = t.charCount;
    SetMissionName("MPNAME");
    missionTextLoaded = 1;
}

// Copies the whole array, zeros included, so buffer must have room for sizeof(missionName) bytes.
// It is an empty string while no mission text is loaded.
void CTextTable::GetMissionTableName(char* buffer)
{
    std::memcpy(buffer, missionName, sizeof(missionName));
}

void CTextTable::Unload(bool keepMissionText)
{
    CScreenMessages::ClearAll(false);
    delete[] mainRows;
    delete[] mainChars;
    mainRows = nullptr;
    mainChars = nullptr;
    mainRowCount = 0;
    mainCharCount = 0;
    loaded = 0;
    if (!keepMissionText)
        FreeMission();
}

// ---- 16-bit texts ------------------------------------------------------------------------------------------------

const char* AsciiToWide(const char* source, uint16_t* destination)
{
    // A null source leaves the destination untouched, without even a terminator.
    if (!source)
        return source;
    size_t i = 0;
    // Going through uint8_t stops sign extension where char is signed: byte 0xE9 becomes 0x00E9,
    // not 0xFFE9.
    for (; source[i]; ++i)
        destination[i] = static_cast<uint8_t>(source[i]);
    destination[i] = 0;
    return source;
}

uint16_t* WideStrCopy(uint16_t* destination, const uint16_t* source)
{
    WideStrCopyEnd(destination, source);
    return destination;
}

// Returns the position of the terminator, so that more text can be written there: copying "AB"
// returns destination + 2. The destination must have room for the source and its zero.
uint16_t* WideStrCopyEnd(uint16_t* destination, const uint16_t* source)
{
    while ((*destination = *source) != 0) {
        ++destination;
        ++source;
    }
    return destination;
}

// The two texts must not be the same one: the first code copied overwrites the terminator that
// should end the copy.
void WideStrAppend(uint16_t* destination, const uint16_t* source)
{
    WideStrCopyEnd(destination + WideStrLength(destination), source);
}

int32_t WideStrLength(const uint16_t* text)
{
    int32_t n = 0;
    while (text[n])
        ++n;
    return n;
}

uint16_t WideStrLength16(const uint16_t* text) { return static_cast<uint16_t>(WideStrLength(text)); }

// Capacity counts codes, terminator included: "HELLO" with capacity 4 gives "HEL". A null source
// fills the whole capacity with zeros, and a capacity of 0 or less writes nothing.
void WideStrCopyBounded(uint16_t* destination, const uint16_t* source, int32_t capacity)
{
    if (capacity < 2) {
        if (capacity == 1)
            destination[0] = 0;
        return;
    }
    int32_t i = 0;
    for (; i < capacity - 1; ++i) {
        destination[i] = source ? source[i] : 0;
        if (source && source[i] == 0)
            return;
    }
    destination[i] = 0;
}

bool WideStrEqualN(const uint16_t* a, const uint16_t* b, int32_t count)
{
    if (count <= 0)
        return true;
    // Both texts are measured to their ends, so they must be terminated even when count is small.
    // Different lengths are fine only if both reach count: "ABC" and "ABCD" are equal for 3 but
    // not for 4.
    const int32_t la = WideStrLength(a), lb = WideStrLength(b);
    if (la != lb && (la < count || lb < count))
        return false;
    for (int32_t i = 0; i < count && i < la; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

void AsciiToUpper(char* text)
{
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z')
            *text = static_cast<char>(*text - 'a' + 'A');
}

const char* WideToAscii(const uint16_t* text, int32_t start)
{
    // Shared by all calls: the next one overwrites the earlier result, so copy it if it has to
    // last.
    static char buffer[256];
    buffer[0] = '\0';
    if (!text)
        return buffer;
    // A start past the end of the text gives an empty string, not the memory after it.
    const uint16_t* p = text;
    for (int32_t i = 0; i < start && *p; ++i)
        ++p;
    int32_t n = 0;
    for (; *p && n < 255; ++p) {
        const uint16_t c = *p;
        uint8_t byte;
        // The ranges are tested in rising order, so each test needs only its upper bound, and each
        // range has its own offset. Code 0x85 fails the first two tests, passes the third and
        // becomes 0x85 + 0x42 = 0xC7. Codes above 0xCF become '#'.
        if (c <= 0x7F)
            byte = static_cast<uint8_t>(c);
        else if (c <= 0x83)
            byte = static_cast<uint8_t>(c + 0x40);
        else if (c <= 0x8D)
            byte = static_cast<uint8_t>(c + 0x42);
        else if (c <= 0x91)
            byte = static_cast<uint8_t>(c + 0x44);
        else if (c <= 0x95)
            byte = static_cast<uint8_t>(c + 0x47);
        else if (c <= 0x9A)
            byte = static_cast<uint8_t>(c + 0x49);
        else if (c <= 0xA4)
            byte = static_cast<uint8_t>(c + 0x4B);
        else if (c <= 0xA8)
            byte = static_cast<uint8_t>(c + 0x4D);
        else if (c <= 0xCC)
            byte = static_cast<uint8_t>((c + 0x50) & 0xFF);
        else if (c == 0xCD)
            byte = 0xD1;
        else if (c == 0xCE)
            byte = 0xF1;
        else if (c == 0xCF)
            byte = 0xBF;
        else
            byte = 0x23;
        buffer[n++] = static_cast<char>(byte);
    }
    // The loop stops at 255 characters, which leaves the last byte for this terminator; longer
    // texts are cut off.
    buffer[n] = '\0';
    return buffer;
}
