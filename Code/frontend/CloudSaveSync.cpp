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
constexpr const char kRecordFileName[] = "vrxcloudsave.set";
constexpr uint32_t kSignInRefreshMs = 5000;
constexpr double kRestartSeconds = 30.0;

uint8_t g_signedIn = 0;
uint32_t g_signedInTime = 0;
bool g_signedInAsked = false;
double g_lastStart = 0.0;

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

void RefreshSignedIn()
{
    const uint32_t now = OsTimeMilliseconds();
    if (g_signedInAsked && now - g_signedInTime <= kSignInRefreshMs)
        return;
    g_signedIn = AppIsSignedIn() ? 1 : 0;
    g_signedInTime = now;
    g_signedInAsked = true;
}

// Puts a downloaded save in place of the slot's file. It is written under a temporary name first and replaces the
// slot's file only when its byte sum checks, so that a damaged or cut-off download leaves the local save as it was.
void StoreDownload(int32_t slot, const uint8_t* data, int32_t size)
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
    const bool written = CFileAccess::WriteBytes(file, data, size) == size;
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

void WriteRecordFile()
{
    CFileAccess::UseUserDirectory();
    if (OsFile* file = CFileAccess::Open(kRecordFileName, "wb")) {
        CFileAccess::WriteBytes(file, cloudSaveRecords, static_cast<int32_t>(sizeof cloudSaveRecords));
        CFileAccess::Close(file);
    }
    CFileAccess::SelectDataFolder("");
}

// Starts the download of a cloud file; the next state once the storage took it.
int32_t StepFetch(int32_t index, int32_t next)
{
    return cloudStartGet(kCloudFileNames[index]) ? next : CloudSaveSyncState;
}

// Takes the finished download of a cloud file: into its slot when it holds anything, then the file's last-modified
// query (next), or straight on to the next file when nothing came (noBuffer).
int32_t StepDownloaded(int32_t index, int32_t next, int32_t noBuffer)
{
    if (cloudIsBusy())
        return CloudSaveSyncState;
    const uint8_t* buffer = cloudGetBuffer();
    if (!buffer)
        return noBuffer;
    const int32_t size = cloudGetBufferSize();
    if (size >= 1)
        StoreDownload(kCloudSaveFirstSlot + index, buffer, size);
    cloudFreeBuffer();
    cloudStartHead(kCloudFileNames[index]);
    return next;
}

// Keeps the storage's record of a cloud file once its query is done.
int32_t StepRecord(int32_t index, int32_t next)
{
    if (cloudIsBusy())
        return CloudSaveSyncState;
    if (const CloudTrackedFile* tracked = cloudFindTrackedFile(kCloudFileNames[index])) {
        std::memcpy(&cloudSaveRecords[index], tracked, sizeof(CloudTrackedFile));
        WriteRecordFile();
        KeepSaveStreamState keep;
        CSaveGame::ScanSlots();
    }
    return next;
}

} // namespace

bool CloudSaveIsAvailable()
{
    RefreshSignedIn();
    return g_signedIn != 0;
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
    if (now - g_lastStart < kRestartSeconds)
        return;
    RefreshSignedIn();
    if (g_signedIn && !cloudGetBuffer() && CloudSaveSyncState == 9) {
        CloudSaveSyncState = 1;
        g_lastStart = now;
    }
}

void CloudSaveSync()
{
    RefreshSignedIn();
    if (!g_signedIn)
        return;
    switch (CloudSaveSyncState) {
    case 0: CloudSaveSyncState = 1; break;
    case 1: CloudSaveSyncState = StepFetch(0, 2); break;
    case 2: CloudSaveSyncState = StepDownloaded(0, 4, 5); break;
    case 4: CloudSaveSyncState = StepRecord(0, 5); break;
    case 5: CloudSaveSyncState = StepFetch(1, 6); break;
    case 6: CloudSaveSyncState = StepDownloaded(1, 8, 9); break;
    case 8: CloudSaveSyncState = StepRecord(1, 9); break;
    default: break;
    }
}
