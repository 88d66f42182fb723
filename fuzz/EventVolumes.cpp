// The event volume table ("AUDIO\\CONFIG\\EVENTVOL.DAT"): loaded only from a file of at least the table's size,
// else left empty; every event's volume is read back.
#include <cstdint>

#include "Code/Core/FileAccess.h"
#include "Code/audio/EventVolumeTable.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::DataFolder();
    CFileAccess::SelectDataFolder("");
    fuzz::WriteDataFile("AUDIO/CONFIG/EVENTVOL.DAT", data, size);
    const bool loaded = CEventVolumeTable::Load();
    if (loaded != (size >= static_cast<size_t>(CEventVolumeTable::kSize)) || loaded != CEventVolumeTable::IsLoaded())
        __builtin_trap();
    float sum = 0.0f;
    for (int32_t e = -1; e <= CEventVolumeTable::kSize; e++)
        sum += CEventVolumeTable::Get(e);
    if (!(sum >= -128.0f * CEventVolumeTable::kSize && sum <= 127.0f * CEventVolumeTable::kSize))
        __builtin_trap();
    CEventVolumeTable::Free();
    return 0;
}
