#pragma once
#include <cstdint>

// INTERIM: on-demand data packages; nothing is ever missing yet.
class CDataPackages {
public:
    static bool NeedsDownload();
    static bool Update();

    // 0 idle; non-zero once a download ended (4 asks the player differently). The download page puts it back to 0
    // for a retry and notes the time (ms).
    inline static int32_t downloadState = 0;
    inline static uint32_t retryTimeMs = 0;
};
