#include "Code/Core/DataFileLoader.h"

#include "Code/Core/FileAccess.h"
#include "Code/render/LoadingScreen.h"
#include "OS/OsThread.h"

char CDataFileLoader::cleanLineBuffer[kLineBufferSize];

namespace {
constexpr uint32_t kLoadingFrameIntervalMs = 34;
uint32_t g_lastLoadingFrameMs = 0;
bool g_loadingFrameDrawn = false;
} // namespace

const char* CDataFileLoader::NextCleanLine(OsFile* file)
{
    if (!CFileAccess::GetTextLine(file, cleanLineBuffer, kLineBufferSize))
        return nullptr;

    const uint32_t now = OsTimeMilliseconds();
    if (!g_loadingFrameDrawn || now - g_lastLoadingFrameMs >= kLoadingFrameIntervalMs) {
        g_loadingFrameDrawn = true;
        g_lastLoadingFrameMs = now;
        KeepLoadingScreenAlive();
    }

    unsigned char* line = reinterpret_cast<unsigned char*>(cleanLineBuffer);
    for (unsigned char* p = line; *p; ++p)
        if (*p < 32 || *p == ',')
            *p = ' ';
    while (*line >= 1 && *line <= 32)
        ++line;
    return reinterpret_cast<const char*>(line);
}
