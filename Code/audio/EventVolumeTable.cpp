#include "Code/audio/EventVolumeTable.h"

#include "Code/Core/FileAccess.h"
#include "OS/OsFile.h"

bool CEventVolumeTable::Load()
{
    Free();
    OsFile* file = CFileAccess::Open("AUDIO\\CONFIG\\EVENTVOL.DAT", "rb");
    if (!file)
        return false;
    table = new int8_t[kSize];
    const int32_t read = CFileAccess::ReadBytes(file, table, kSize);
    CFileAccess::Close(file);
    if (read != kSize) {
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
