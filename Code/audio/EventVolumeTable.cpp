/*
 * Loads the event volume file into one heap array of signed bytes and frees it again; a load drops
 * the old table first, so a failed one leaves no table.
 */
#include "Code/audio/EventVolumeTable.h"

#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "OS/OsFile.h"
#include "OS/OsLog.h"

namespace {

constexpr const char* kFileName = "AUDIO\\CONFIG\\EVENTVOL.DAT";

} // namespace

bool CEventVolumeTable::Load()
{
    Free();
    OsFile* file = CFileAccess::Open(kFileName, "rb");
    if (!file) {
        CDataNeeds::LogMissing(kFileName);
        return false;
    }
    table = new int8_t[kSize];
    const int32_t read = CFileAccess::ReadBytes(file, table, kSize);
    CFileAccess::Close(file);
    // A short file is rejected whole, because Get checks an index against kSize and not against
    // the bytes read.
    if (read != kSize) {
        OsLogFormat("%s: holds fewer than the %d event volumes; the game data stage stops", kFileName, kSize);
        Free();
        return false;
    }
    return true;
}

void CEventVolumeTable::Free()
{
    delete[] table;
    table = nullptr;
}
