/*
 * Reads the directory at the front of an archive and keeps its entries in a list that can be
 * searched by name or by key. ReadArchiveDirectoryFile loads and checks the whole table, then
 * passes parsed entries one by one to a callback; ReadFile is the caller that appends them to a
 * CArchiveDirectory. The list has a fixed capacity and either owns its array or borrows one from
 * its creator.
 */
#include "Code/streaming/ArchiveDirectory.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/Core/NameKey.h"
#include "Code/streaming/ArchiveReader.h"
#include "OS/OsByteReader.h"
#include "OS/OsLog.h"

namespace {


} // namespace

CArchiveDirectoryEntry ParseArchiveDirectoryEntry(std::span<const uint8_t, kArchiveEntrySize> bytes)
{
    CArchiveDirectoryEntry e;
    e.offset = OsReadLE32(&bytes[0]);
    e.streamingSize = OsReadLE16(&bytes[4]);
    e.archiveSize = OsReadLE16(&bytes[6]);
    std::memcpy(e.name, &bytes[8], sizeof(e.name));
    e.name[sizeof(e.name) - 1] = '\0';
    return e;
}

bool ReadArchiveDirectoryFile(const char* fileName, void (*onEntry)(const CArchiveDirectoryEntry&, void*), void* user,
                              uint32_t* outFileSectors)
{
    OsFile* file = fileName ? CFileAccess::Open(fileName, "rb") : nullptr;
    if (!file)
        return false;

    const int32_t fileSize = CFileAccess::GetSize(file);
    uint8_t header[kArchiveHeaderSize];
    bool ok = fileSize >= int32_t(kArchiveHeaderSize) &&
              CFileAccess::ReadBlock(file, header, kArchiveHeaderSize) == int32_t(kArchiveHeaderSize);
    // The header bytes are only meaningful after a full read, so a failed one gives a count of 0.
    // The short-circuit in the next test also keeps a file under 8 bytes from wrapping the
    // unsigned subtraction. A file of 104 bytes has room for (104 - 8) / 32 = 3 entries.
    const uint32_t count = ok ? OsReadLE32(&header[4]) : 0;
    // The count must fit in what the file holds after its header.
    ok = ok && count <= (uint32_t(fileSize) - kArchiveHeaderSize) / kArchiveEntrySize;
    std::vector<uint8_t> entries;
    if (ok && count) {
        entries.resize(size_t(count) * kArchiveEntrySize);
        const int32_t length = static_cast<int32_t>(entries.size());
        ok = CFileAccess::ReadBlock(file, entries.data(), length) == length;
    }
    // The file is closed here, before the result is judged, so success and failure share one close
    // and no callback runs while it is open.
    CFileAccess::Close(file);
    if (!ok) {
        OsLogFormat("Archive %s: bad directory", fileName);
        return false;
    }
    // Rounds up to whole sectors: 2049 bytes give 2. The sum is made in 64 bits so that it cannot
    // overflow for a large file.
    if (outFileSectors)
        *outFileSectors = static_cast<uint32_t>((uint64_t(fileSize) + kArchiveSectorSize - 1) / kArchiveSectorSize);
    for (uint32_t i = 0; i < count; ++i) {
        std::span<const uint8_t, kArchiveEntrySize> bytes(entries.data() + size_t(i) * kArchiveEntrySize,
                                                          kArchiveEntrySize);
        onEntry(ParseArchiveDirectoryEntry(bytes), user);
    }
    return true;
}

CArchiveDirectory::CArchiveDirectory(int32_t capacity)
    : m_entries(capacity > 0 ? new CArchiveDirectoryEntry[capacity] : nullptr),
      m_capacity(capacity > 0 ? capacity : 0),
      m_ownsEntries(true)
{
}

// The borrowed array must outlive this object, since the destructor leaves it alone. Null storage
// gives capacity 0, which makes AddEntry drop whatever it is given.
CArchiveDirectory::CArchiveDirectory(int32_t capacity, CArchiveDirectoryEntry* storage)
    : m_entries(storage), m_capacity(storage && capacity > 0 ? capacity : 0), m_ownsEntries(false)
{
}

CArchiveDirectory::~CArchiveDirectory()
{
    if (m_ownsEntries)
        delete[] m_entries;
}

void CArchiveDirectory::AddEntry(const CArchiveDirectoryEntry& entry)
{
    // A full list drops the entry with a log line only, so ReadFile still answers true.
    if (m_count >= m_capacity) {
        OsLogString("Too many objects without modelinfo structures");
        return;
    }
    m_entries[m_count++] = entry;
}

bool CArchiveDirectory::ReadFile(const char* fileName)
{
    // The lambda captures nothing, so it converts to a plain function pointer; the object travels
    // in the user argument. Entries are appended to those already held.
    return ReadArchiveDirectoryFile(
        fileName, [](const CArchiveDirectoryEntry& e, void* self) { static_cast<CArchiveDirectory*>(self)->AddEntry(e); },
        this);
}

bool CArchiveDirectory::FindByName(const char* name, uint32_t* outOffset, uint32_t* outSize) const
{
    if (!name)
        return false;
    // Case is ignored and the extension is part of the name. With duplicate names the first entry
    // wins, and the outputs stay untouched when nothing matches.
    for (int32_t i = 0; i < m_count; ++i) {
        if (strcasecmp(m_entries[i].name, name) == 0) {
            if (outOffset)
                *outOffset = m_entries[i].offset;
            if (outSize)
                *outSize = m_entries[i].streamingSize;
            return true;
        }
    }
    return false;
}

bool CArchiveDirectory::FindByKey(uint32_t nameKey, uint32_t* outOffset, uint32_t* outSize) const
{
    // The key is worked out anew for each entry, so nameKey must come from the same
    // NameKeyUpperCase rule. Two names with equal keys cannot be told apart; the earlier one is
    // returned.
    for (int32_t i = 0; i < m_count; ++i) {
        if (NameKeyUpperCase(m_entries[i].name) == nameKey) {
            if (outOffset)
                *outOffset = m_entries[i].offset;
            if (outSize)
                *outSize = m_entries[i].streamingSize;
            return true;
        }
    }
    return false;
}
