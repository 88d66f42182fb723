#pragma once
#include <atomic>
#include <cstdint>

struct OsThread;

// The downloadable data packages: which of them the shell has on the device, the download of the missing ones one
// at a time with the download page's progress, and mounting them all once the last is in. The game thread drives
// it; the download thread only counts and leaves its results in the atomics below.
class CDataPackages {
public:
    static constexpr int32_t kPackageCount = 12;
    // How often and how far apart the start of a download asks the shell whether it began.
    static constexpr int32_t kDownloadStatePolls = 200;
    static constexpr int32_t kDownloadStatePollMicroseconds = 10000;
    // The thread's step: this many megabytes every this many microseconds.
    static constexpr int32_t kThreadStepMB = 10;
    static constexpr int32_t kThreadStepMicroseconds = 5000;

    struct Package {
        const char* file;
        int32_t size;
        uint8_t downloaded;
    };
    inline static Package packages[kPackageCount] = {
        {"And1.obb", 76764085, 0},   {"And1a.obb", 99239783, 0},  {"And1b.obb", 75994179, 0},
        {"And1c.obb", 358311889, 0}, {"And1d.obb", 139343365, 0}, {"And2.obb", 431986390, 0},
        {"And3.obb", 282472530, 0},  {"And4.obb", 12910728, 0},   {"And5.obb", 91029904, 0},
        {"And6.obb", 283521186, 0},  {"And7.obb", 305115115, 0},  {"And8.obb", 490539079, 0},
    };

    // 0 until the table is first examined, then 12.
    inline static int32_t packageCount = 0;
    inline static uint32_t totalMB = 0;
    inline static uint32_t missingMB = 0;
    inline static uint32_t presentMB = 0;
    inline static uint8_t someMissing = 0;
    // The package being downloaded, -1 none.
    inline static std::atomic<int32_t> currentPackage = -1;
    // 0 idle; non-zero once a download ended (4 asks the player differently). The download page puts it back to 0
    // for a retry and notes the time (ms).
    inline static std::atomic<int32_t> downloadState = 0;
    inline static uint32_t retryTimeMs = 0;
    // The download thread's counter, and the page's percentage it last worked out (-1 none yet).
    inline static std::atomic<int32_t> threadProgressMB = 0;
    inline static std::atomic<int32_t> threadPercent = -1;
    inline static OsThread* downloadThread = nullptr;

    static int32_t SizeMB(int32_t size) { return (size >> 20) + 1; }

    static bool NeedsDownload();
    // Asks the shell which packages it has and totals their sizes.
    static void ExamineTable();
    // Null past the table; examines it first when that was not done yet.
    static const char* GetPackageName(int32_t index);
    static void MountAll(bool reloadTextures);
    // One front-end idle step while a download is pending; false once everything is in and mounted.
    static bool Update();
    // False when the shell never reported the download as started (downloadState is then 3 and no package is
    // current, so the page asks whether to retry).
    static bool StartDownload(int32_t index);
    static void SetProgress(int32_t percent, bool finished);

private:
    static void DownloadThread(void* index);
    // Waits for an ended download thread and frees its record.
    static void ReapThread();
};
