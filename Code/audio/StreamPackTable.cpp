/*
 * Turns a track number into an opened window of MP3 data inside a pack file, with the track's beat
 * table attached. Load has to succeed first; it reads the pack names and track records and leaves
 * the beat file open. OpenTrack then goes from track record to pack, works out the entry name, and
 * hands the caller a source to own. Pack readers are created on first use and kept until the table
 * is destroyed. A source has its own file handle and counts its position from the window start.
 */
#include "Code/audio/StreamPackTable.h"

#include <cstdio>
#include <cstring>

#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "Code/audio/AudioConfigFile.h"
#include "Code/render/GameAlloc.h"
#include "OS/OsFile.h"
#include "OS/OsPack.h"

namespace {

constexpr uint32_t kPackNameBytes = 16;
constexpr uint32_t kTrackRecordBytes = 12;

} // namespace

CStreamSource::CStreamSource(int32_t track, const char* packPath, uint32_t windowStart, uint32_t windowLength)
    : start(windowStart), length(windowLength), trackId(track)
{
    const size_t n = std::strlen(packPath);
    path = new char[n + 1];
    std::memcpy(path, packPath, n + 1);
}

CStreamSource::~CStreamSource()
{
    Close();
    GameFree(beatTable);
    delete[] path;
}

bool CStreamSource::Open()
{
    // A second call keeps the read position, so a decoder may open a source that OpenTrack has
    // already opened.
    if (open)
        return true;
    if (OsFileOpen(OS_FILE_DATA, &file, path, OS_FILE_READ) != OS_FILE_OK) {
        file = nullptr;
        return false;
    }
    OsFileSeek(file, static_cast<int32_t>(start));
    position = 0;
    if (length == 0)
        length = static_cast<uint32_t>(OsFileSize(file));
    open = true;
    return true;
}

void CStreamSource::Close()
{
    if (file)
        OsFileClose(file);
    file = nullptr;
    open = false;
}

int32_t CStreamSource::Read(void* buffer, uint32_t bytes)
{
    if (!open)
        return 0;
    // Seek clamps at the window start but not at its end, so position can exceed length; the
    // unsigned difference would then wrap. With length 1000 and position 1200, left is 0.
    const uint32_t left = position < length ? length - position : 0;
    const uint32_t n = bytes < left ? bytes : left;
    if (n == 0 || OsFileRead(file, buffer, static_cast<int32_t>(n)) != OS_FILE_OK)
        return 0;
    position += n;
    return static_cast<int32_t>(n);
}

int32_t CStreamSource::Seek(int32_t offset, int32_t whence)
{
    if (!open)
        return 0;
    // Signed 64-bit arithmetic lets a negative offset fall below the window start, where the clamp
    // can catch it, instead of wrapping.
    int64_t place;
    switch (whence) {
    case 0: place = static_cast<int64_t>(start) + offset; break;
    case 1: place = static_cast<int64_t>(OsFileTell(file)) + offset; break;
    // The offset counts backwards: start 4096, length 1000 and offset 128 give place 4968 and
    // position 872.
    default: place = static_cast<int64_t>(start) + length - offset; break;
    }
    if (place < start)
        place = start;
    OsFileSeek(file, static_cast<int32_t>(place));
    position = static_cast<uint32_t>(place - start);
    return static_cast<int32_t>(position);
}

CStreamPackTable::~CStreamPackTable()
{
    if (packReaders) {
        for (uint32_t i = 0; i < packCount; ++i)
            if (packReaders[i])
                OsPackDestroy(packReaders[i]);
        delete[] packReaders;
    }
    delete[] m_names;
    if (beatFile)
        CFileAccess::Close(beatFile);
    GameFree(trackRecords);
    GameFree(packNames);
}

bool CStreamPackTable::Load()
{
    uint32_t size = 0;
    packNames = AudioReadConfigFile("AUDIO\\CONFIG\\STRMPAKS.DAT", &size);
    if (!packNames)
        return false;
    // An incomplete last record is dropped: 40 bytes make 2 packs.
    packCount = size / kPackNameBytes;
    // A name is read as at most 15 characters even when its record holds no terminator.
    m_names = new char[packCount][16];
    for (uint32_t i = 0; i < packCount; ++i) {
        std::memcpy(m_names[i], packNames + i * kPackNameBytes, 15);
        m_names[i][15] = 0;
    }
    // The parentheses null every slot; OpenTrack and the destructor take null as not opened.
    packReaders = new OsPack*[packCount]();

    trackRecords = AudioReadConfigFile("AUDIO\\CONFIG\\TRAKLKUP.DAT", &size);
    if (!trackRecords)
        return false;
    trackCount = size / kTrackRecordBytes;

    beatFile = CFileAccess::Open("AUDIO/CONFIG/TRKHEAD.DAT", "rb");
    if (!beatFile) {
        CDataNeeds::LogMissing("AUDIO\\CONFIG\\TRKHEAD.DAT");
        return false;
    }
    // Set last, so OpenTrack refuses a partly loaded table; the destructor frees whatever was
    // loaded.
    loaded = true;
    return true;
}

CStreamSource* CStreamPackTable::OpenTrack(int32_t track)
{
    if (track < 0 || static_cast<uint32_t>(track) >= trackCount || !loaded)
        return nullptr;
    const uint8_t* record = trackRecords + static_cast<size_t>(track) * kTrackRecordBytes;
    const uint32_t pack = record[0];
    if (pack >= packCount)
        return nullptr;
    char path[64];
    std::snprintf(path, sizeof path, "AUDIO\\STREAMS\\%s.dqa", m_names[pack]);
    if (!packReaders[pack])
        packReaders[pack] = OsPackCreate(path);
    if (!packReaders[pack])
        return nullptr;

    // The entry number is the count of this pack's tracks whose key is not above this one's. The
    // track counts itself, so numbering starts at 1: among keys 0, 5000 and 9000, the track with
    // 5000 is Track_002.mp3.
    const uint32_t key = AudioReadU32(record + 4);
    uint32_t rank = 0;
    for (uint32_t i = 0; i < trackCount; ++i) {
        const uint8_t* other = trackRecords + static_cast<size_t>(i) * kTrackRecordBytes;
        if (other[0] == pack && AudioReadU32(other + 4) <= key)
            ++rank;
    }
    char entryName[32];
    std::snprintf(entryName, sizeof entryName, "Track_%03u.mp3", rank);
    const int32_t entry = OsPackFindEntry(packReaders[pack], entryName);
    if (entry < 0)
        return nullptr;
    const OsPackEntry& found = packReaders[pack]->entries[static_cast<size_t>(entry)];

    // The source opens its pack in the data location itself, so the shared current folder of CFileAccess is left
    // alone: this runs on the stream thread, and changing that folder here would race the game thread's opens.
    auto* source = new CStreamSource(track, path, found.offset, found.size);
    if (!source->Open()) {
        delete source;
        return nullptr;
    }

    auto* beats = static_cast<int32_t*>(GameMalloc(kBeatRecordBytes));
    // Bytes the read does not fill stay 0, and a first kind of 0 makes CompactBeatTable leave the
    // table alone.
    std::memset(beats, 0, kBeatRecordBytes);
    // The position of beatFile is shared by all tracks, so the seek and the read belong together
    // and calls must not overlap.
    CFileAccess::SetPosition(beatFile, track * kBeatRecordBytes, 0);
    CFileAccess::ReadBytes(beatFile, beats, kBeatRecordBytes);
    CompactBeatTable(beats);
    source->beatTable = beats;
    source->Seek(0, 0);
    return source;
}

void CompactBeatTable(int32_t* table)
{
    if (table[1] == 0)
        return;
    int32_t kept = 0;
    bool ended = false;
    // Compacting in place works because kept never passes i. With kind 33 at index 5, entries 0,
    // 2, 4 and 5 move to slots 0 to 3 and filling begins at slot 4.
    for (int32_t i = 0; i < kBeatEntries; ++i) {
        const int32_t time = table[2 * i], kind = table[2 * i + 1];
        if (kind == kBeatKindLast) {
            table[2 * kept] = time;
            table[2 * kept + 1] = kind;
            ++kept;
            ended = true;
            break;
        }
        if (i % 2 == 0) {
            table[2 * kept] = time;
            table[2 * kept + 1] = kind;
            ++kept;
        }
    }
    for (int32_t i = ended ? kept : 0; i < kBeatEntries; ++i) {
        table[2 * i] = -1;
        table[2 * i + 1] = 0;
    }
}
