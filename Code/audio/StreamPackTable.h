#pragma once
#include <cstdint>

struct OsFile;
class OsPack;

// One TRKHEAD record: a 1000-entry beat table of {time ms, kind} and 68 bytes the audio system does not read.
constexpr int32_t kBeatEntries = 1000;
constexpr int32_t kBeatRecordBytes = 8068;
constexpr int32_t kBeatKindLast = 33;

// A streamed track: a window of its pack file, read from the window start.
class CStreamSource {
public:
    CStreamSource(int32_t track, const char* packPath, uint32_t windowStart, uint32_t windowLength);
    ~CStreamSource();
    CStreamSource(const CStreamSource&) = delete;
    CStreamSource& operator=(const CStreamSource&) = delete;

    bool Open();
    void Close();
    // Reads at most the bytes left in the window; answers what the file gave (0 after a failed read).
    int32_t Read(void* buffer, uint32_t bytes);
    // Whence 0 from the window start, 1 from the current file position, 2 back from the window end; answers the
    // new position in the window.
    int32_t Seek(int32_t offset, int32_t whence);

    int32_t* beatTable = nullptr;   // the 8068-byte record, compacted; owned
    OsFile* file = nullptr;
    char* path = nullptr;
    bool open = false;
    uint32_t position = 0;
    uint32_t start = 0;
    uint32_t length = 0;
    int32_t trackId = -1;
};

// The three stream configuration files: pack names, the track lookup and the beat tables.
class CStreamPackTable {
public:
    CStreamPackTable() = default;
    ~CStreamPackTable();
    CStreamPackTable(const CStreamPackTable&) = delete;
    CStreamPackTable& operator=(const CStreamPackTable&) = delete;

    bool Load();
    // The track's MP3 data as an opened source with its beat table; null when the track cannot be opened.
    CStreamSource* OpenTrack(int32_t track);
    // The name of a pack (at most 15 characters).
    const char* PackName(uint32_t pack) const { return m_names[pack]; }

    bool loaded = false;
    uint32_t trackCount = 0;
    uint32_t packCount = 0;
    uint8_t* trackRecords = nullptr;
    uint8_t* packNames = nullptr;
    OsFile* beatFile = nullptr;
    OsPack** packReaders = nullptr;

private:
    char (*m_names)[16] = nullptr;
};

// Keeps the even entries and the entry of kind 33 that ends the table, fills the rest with {-1, 0}; a table without
// kind 33 becomes all {-1, 0}. A table whose first entry has kind 0 is kept as stored.
void CompactBeatTable(int32_t* table);
