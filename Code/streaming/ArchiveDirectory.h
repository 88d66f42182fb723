#pragma once
#include <cstdint>
#include <span>

// One 32-byte directory entry of an ".IMG" archive.
struct CArchiveDirectoryEntry {
    uint32_t offset = 0;        // sector offset of the file in the archive
    uint16_t streamingSize = 0; // sectors
    uint16_t archiveSize = 0;   // sectors; 0 means the same as the streaming size
    char name[24] = {};         // with extension, always NUL-terminated
};

constexpr uint32_t kArchiveHeaderSize = 8;
constexpr uint32_t kArchiveEntrySize = 32;

// Reads one entry from 32 bytes, forcing the name's last byte to 0.
CArchiveDirectoryEntry ParseArchiveDirectoryEntry(std::span<const uint8_t, kArchiveEntrySize> bytes);

// A searchable list of archive directory entries: for files no resource id claims, and the cutscene and outfit
// archives.
class CArchiveDirectory {
public:
    CArchiveDirectory() = default;
    explicit CArchiveDirectory(int32_t capacity);
    CArchiveDirectory(int32_t capacity, CArchiveDirectoryEntry* storage);
    ~CArchiveDirectory();
    CArchiveDirectory(const CArchiveDirectory&) = delete;
    CArchiveDirectory& operator=(const CArchiveDirectory&) = delete;

    void AddEntry(const CArchiveDirectoryEntry& entry);
    // Opens an archive of the data folder and adds each of its entries; false when it cannot be read.
    bool ReadFile(const char* fileName);
    bool FindByName(const char* name, uint32_t* outOffset, uint32_t* outSize) const;
    bool FindByKey(uint32_t nameKey, uint32_t* outOffset, uint32_t* outSize) const;

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    const CArchiveDirectoryEntry& Entry(int32_t i) const { return m_entries[i]; }

private:
    CArchiveDirectoryEntry* m_entries = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    bool m_ownsEntries = false;
};

// Reads the header and every entry of an archive of the data folder. Calls `onEntry(entry, user)` for each entry in
// file order; answers false when the file does not open, is shorter than its header or than the count says.
// `outFileSectors` (optional) gets the file's length in whole sectors before the first entry is handed over.
bool ReadArchiveDirectoryFile(const char* fileName, void (*onEntry)(const CArchiveDirectoryEntry&, void*), void* user,
                              uint32_t* outFileSectors = nullptr);
