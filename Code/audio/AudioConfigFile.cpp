/*
 * Loads a whole configuration file into one game-allocator block that the caller owns.
 */
#include "Code/audio/AudioConfigFile.h"

#include <cstddef>

#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "Code/render/GameAlloc.h"
#include "OS/OsFile.h"

uint8_t* AudioReadConfigFile(const char* name, uint32_t* outSize)
{
    OsFile* file = CFileAccess::Open(name, "rb");
    if (!file) {
        CDataNeeds::LogMissing(name);
        return nullptr;
    }
    const int32_t size = CFileAccess::GetSize(file);
    // An empty file still gets a one-byte block, so null means failure alone. On failure outSize
    // is not written.
    auto* data = static_cast<uint8_t*>(GameMalloc(size > 0 ? static_cast<size_t>(size) : 1));
    if (size > 0 && CFileAccess::ReadBytes(file, data, size) != size) {
        GameFree(data);
        CFileAccess::Close(file);
        return nullptr;
    }
    CFileAccess::Close(file);
    *outSize = size > 0 ? static_cast<uint32_t>(size) : 0;
    return data;
}
