/*
 * Finds out which data packages are on the device, steps through fetching the missing ones and
 * mounts them all at the end. Update is the driver: it shows the progress, waits while a download
 * runs or its end is unanswered, and otherwise starts the next package through StartDownload. The
 * download thread reports back only through atomics, and screens and thread records are handled on
 * the caller's side. ExamineTable has to run before Update can find a package, since packageCount
 * is 0 until then.
 */
#include "Code/frontend/DataPackages.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "Code/audio/AudioSystem.h"
#include "Code/frontend/FlowScreens.h"
#include "Code/frontend/GameScreens.h"
#include "Code/frontend/MenuManager.h"
#include "Code/render/TextureDatabase.h"
#include "OS/OsPack.h"
#include "OS/OsShellBridges.h"
#include "OS/OsThread.h"

// This platform ships its data inside the application.
bool CDataPackages::NeedsDownload() { return false; }

void CDataPackages::ExamineTable()
{
    // Totals start afresh on each call, but a downloaded flag once set is not cleared here.
    packageCount = kPackageCount;
    totalMB = 0;
    missingMB = 0;
    presentMB = 0;
    for (Package& p : packages) {
        char value[64];
        std::snprintf(value, sizeof value, "%s;%d", p.file, p.size);
        if (OsSendCustomCommand("IsDownloaded", value) & 1)
            p.downloaded = 1;
        // Counted in whole megabytes, rounded up: 76764085 bytes are 73 and a bit, so 74. The
        // twelve packages come to 2529.
        const auto mb = static_cast<uint32_t>(SizeMB(p.size));
        totalMB += mb;
        if (p.downloaded) {
            presentMB += mb;
        } else {
            missingMB += mb;
            someMissing = 1;
        }
    }
}

const char* CDataPackages::GetPackageName(int32_t index)
{
    if (packageCount == 0)
        ExamineTable();
    if (index < 0 || index >= packageCount)
        return nullptr;
    return packages[index].file;
}

void CDataPackages::MountAll(bool reloadTextures)
{
    // GetPackageName examines the table if need be and returns null past its end, which stops the
    // loop.
    for (int32_t i = 0; const char* name = GetPackageName(i); ++i) {
        OsPack* pack = OsPackCreate(name);
        // A pack of that name is mounted already: this reader stays ours.
        if (pack && !OsPackRegister(pack))
            OsPackDestroy(pack);
    }
    if (!reloadTextures)
        return;
    for (const char* name : {"mobile", "txd", "vrx3", "vrx_int", "cutscene"})
        TextureDatabase::Load(name, TEXDB_FORMAT_AUTO);
    for (const char* name : {"player", "menu"})
        TextureDatabase::Load(name, TEXDB_FORMAT_PVR);
}

bool CDataPackages::Update()
{
    // The thread only works the percentage out; the page is the game thread's to write.
    if (const int32_t percent = threadPercent.load(); percent >= 0)
        SetProgress(percent, false);
    // The state stays non-zero until the download page resets it, so no further package starts
    // before the player has answered.
    if (downloadState != 0) {
        ReapThread();
        OsGetCustomState("GetNetworkState", "");
        return true;
    }
    if (currentPackage != -1)
        return true;
    for (int32_t i = 0; i < packageCount; ++i) {
        if (packages[i].downloaded)
            continue;
        // Set before the thread exists, because the thread's last act is to write -1; a store made
        // after that would leave a package current for good.
        currentPackage = i;
        if (!StartDownload(i) || currentPackage != -1)
            return true;
        break;
    }
    ReapThread();
    SetProgress(100, true);
    someMissing = 0;
    MountAll(true);
    CAudioSystem::Initialise();
    return false;
}

bool CDataPackages::StartDownload(int32_t index)
{
    OsSendCustomCommand("Download", packages[index].file);
    // The shell may never say the download began; the page then offers a retry.
    bool begun = false;
    // Blocks the caller for up to about 2 s: 200 polls, 10 ms apart.
    for (int32_t poll = 0; poll < kDownloadStatePolls && !begun; ++poll) {
        begun = OsGetCustomState("GetDownloadState", "") != 0;
        if (!begun)
            OsSleepMicroseconds(kDownloadStatePollMicroseconds);
    }
    // Also leaves downloadThread null, so the test below catches both a download that never began
    // and a thread that was not created.
    ReapThread();
    if (begun)
        downloadThread = OsThreadCreate(DownloadThread, reinterpret_cast<void*>(static_cast<intptr_t>(index)), 1,
                                        "DownloadThread", 0, 1);
    if (!downloadThread) {
        currentPackage = -1;
        downloadState = 3;
        return false;
    }
    return true;
}

void CDataPackages::DownloadThread(void* index)
{
    const int32_t sizeMB = SizeMB(packages[reinterpret_cast<intptr_t>(index)].size);
    const uint32_t present = presentMB, total = totalMB;
    threadProgressMB = 0;
    // A timed count: for a 74 MB package, eight steps take the counter to 80. With nothing
    // present, that is 80 * 100 / 2529, or 3 percent. The cap at 100 is there because the counter
    // can overshoot the size.
    while (threadProgressMB < sizeMB) {
        OsSleepMicroseconds(kThreadStepMicroseconds);
        threadProgressMB += kThreadStepMB;
        const uint32_t done = present + static_cast<uint32_t>(threadProgressMB.load());
        threadPercent = total == 0 ? 0 : static_cast<int32_t>(std::min<uint32_t>(100, done * 100 / total));
    }
    // Stored before the package is cleared. The other way round there would be a moment with state
    // 0 and no current package, the pair in which Update picks a download.
    downloadState = 3;
    currentPackage = -1;
}

void CDataPackages::ReapThread()
{
    if (!downloadThread)
        return;
    OsThreadJoin(downloadThread);
    OsThreadDestroy(downloadThread);
    downloadThread = nullptr;
}

void CDataPackages::SetProgress(int32_t percent, bool finished)
{
    // A percentage skipped here is not lost: threadPercent keeps its value and Update passes it on
    // again at its next step.
    if (MenuManager::pending)
        return;
    if (!finished) {
        if (MenuManager::count > 0)
            if (auto* page = dynamic_cast<DownloadScreen*>(MenuManager::screens[0]))
                page->progress = percent;
        return;
    }
    // The download page leaves for the start menu.
    MenuManager::PopScreen(false, true);
    MenuManager::PushScreen(new MainMenuScreen(false, false), true);
}
