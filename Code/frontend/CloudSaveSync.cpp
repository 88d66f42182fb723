#include "Code/frontend/CloudSaveSync.h"

#include <cstdio>
#include <cstring>

#include "Code/Core/FileAccess.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "OS/AppEngineHooks.h"
#include "OS/OsThread.h"

int32_t CloudSaveSyncState = 0;
CloudTrackedFile cloudSaveRecords[kCloudSaveFiles] = {};

namespace {

constexpr const char* kCloudFileNames[kCloudSaveFiles] = {"SaveGame0.save", "SaveGame1.save"};
constexpr const char kCloudRecordFileName[] = "vrxcloudsave.set";
constexpr uint32_t kCloudSignInRefreshMs = 5000;
constexpr double kCloudRestartSeconds = 30.0;

uint8_t g_cloudSignedIn = 0;
uint32_t g_cloudSignedInTime = 0;
bool g_cloudSignedInAsked = false;
double g_cloudLastStart = 0.0;

// Slot checks and scans go through the save stream and leave the last checked file as the load file: a load the
// menus requested meanwhile, and a save's error code, must find theirs as they left them.
class KeepSaveStreamState {
public:
    KeepSaveStreamState() : m_errorCode(CSerialStream::saveErrorCode), m_failed(CSerialStream::failed)
    {
        std::memcpy(m_loadName, CSaveGame::loadFileName, sizeof m_loadName);
    }
    ~KeepSaveStreamState()
    {
        std::memcpy(CSaveGame::loadFileName, m_loadName, sizeof m_loadName);
        CSerialStream::saveErrorCode = m_errorCode;
        CSerialStream::failed = m_failed;
    }
    KeepSaveStreamState(const KeepSaveStreamState&) = delete;
    KeepSaveStreamState& operator=(const KeepSaveStreamState&) = delete;

private:
    char m_loadName[CSaveGame::kNameSize];
    int32_t m_errorCode;
    bool m_failed;
};

void RefreshCloudSignedIn()
{
    const uint32_t now = OsTimeMilliseconds();
    if (g_cloudSignedInAsked && now - g_cloudSignedInTime <= kCloudSignInRefreshMs)
        return;
    g_cloudSignedIn = AppIsSignedIn() ? 1 : 0;
    g_cloudSignedInTime = now;
    g_cloudSignedInAsked = true;
}

// Puts a downloaded save in place of the slot's file. It is written under a temporary name first and replaces the
// slot's file only when its byte sum checks, so that a damaged or cut-off download leaves the local save as it was.
void StoreCloudDownload(int32_t slot, const uint8_t* data, int32_t size)
{
    char name[CSaveGame::kNameSize];
    CSaveGame::BuildSlotFileName(slot, name);
    char temporary[CSaveGame::kNameSize + 8];
    std::snprintf(temporary, sizeof temporary, "%s.dl", name);

    CFileAccess::UseUserDirectory();
    OsFile* file = CFileAccess::Open(temporary, "wb");
    if (!file) {
        CFileAccess::SelectDataFolder("");
        return;
    }
    const bool written = CFileAccess::WriteBytes(file, data, size) == size && CFileAccess::Sync(file) != 0;
    const bool closed = CFileAccess::Close(file) == 0;

    bool replaced = false;
    if (written && closed) {
        bool whole = false;
        {
            KeepSaveStreamState keep;
            whole = CSaveGame::VerifyFile(slot, temporary);
        }
        CFileAccess::UseUserDirectory();
        replaced = whole && CFileAccess::Rename(temporary, name);
    }
    if (!replaced) {
        CFileAccess::UseUserDirectory();
        CFileAccess::Remove(temporary);
    }
    CFileAccess::SelectDataFolder("");
}

void WriteCloudRecordFile()
{
    CFileAccess::UseUserDirectory();
    CFileAccess::ReplaceFile(kCloudRecordFileName, cloudSaveRecords, sizeof cloudSaveRecords);
    CFileAccess::SelectDataFolder("");
}

// Starts the download of a cloud file; the next state once the storage took it.
int32_t CloudStepFetch(int32_t index, int32_t next)
{
    return cloudStartGet(kCloudFileNames[index]) ? next : CloudSaveSyncState;
}

// Takes the finished download of a cloud file: into its slot when it holds anything, then the file's last-modified
// query (next), or straight on to the next file when nothing came (noBuffer).
int32_t CloudStepDownloaded(int32_t index, int32_t next, int32_t noBuffer)
{
    if (cloudIsBusy())
        return CloudSaveSyncState;
    const uint8_t* buffer = cloudGetBuffer();
    if (!buffer)
        return noBuffer;
    const int32_t size = cloudGetBufferSize();
    if (size >= 1)
        StoreCloudDownload(kCloudSaveFirstSlot + index, buffer, size);
    cloudFreeBuffer();
    cloudStartHead(kCloudFileNames[index]);
    return next;
}

// Keeps the storage's record of a cloud file once its query is done.
int32_t CloudStepRecord(int32_t index, int32_t next)
{
    if (cloudIsBusy())
        return CloudSaveSyncState;
    if (const CloudTrackedFile* tracked = cloudFindTrackedFile(kCloudFileNames[index])) {
        std::memcpy(&cloudSaveRecords[index], tracked, sizeof(CloudTrackedFile));
        WriteCloudRecordFile();
        KeepSaveStreamState keep;
        CSaveGame::ScanSlots();
    }
    return next;
}

} // namespace

bool CloudSaveIsAvailable()
{
    RefreshCloudSignedIn();
    return g_cloudSignedIn != 0;
}

void CloudSaveUpload(int32_t index, const void* data, int32_t size)
{
    if (index < 0 || index >= kCloudSaveFiles)
        return;
    cloudStartUpload(kCloudFileNames[index], "multipart/form-data", data, size);
}

void CloudSaveRestart()
{
    const double now = AppGetUnixTimeSeconds();
    if (now - g_cloudLastStart < kCloudRestartSeconds)
        return;
    RefreshCloudSignedIn();
    if (g_cloudSignedIn && !cloudGetBuffer() && CloudSaveSyncState == 9) {
        CloudSaveSyncState = 1;
        g_cloudLastStart = now;
    }
}

void CloudSaveSync()
{
    RefreshCloudSignedIn();
    if (!g_cloudSignedIn)
        return;
    switch (CloudSaveSyncState) {
    case 0: CloudSaveSyncState = 1; break;
    case 1: CloudSaveSyncState = CloudStepFetch(0, 2); break;
    case 2: CloudSaveSyncState = CloudStepDownloaded(0, 4, 5); break;
    case 4: CloudSaveSyncState = CloudStepRecord(0, 5); break;
    case 5: CloudSaveSyncState = CloudStepFetch(1, 6); break;
    case 6: CloudSaveSyncState = CloudStepDownloaded(1, 8, 9); break;
    case 8: CloudSaveSyncState = CloudStepRecord(1, 9); break;
    default: break;
    }
}
