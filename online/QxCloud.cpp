#include "online/QxCloud.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "OS/OsLog.h"
#include "online/QxAuth.h"
#include "online/QxHttp.h"
#include "online/QxMem.h"
#include "online/QxUtil.h"

namespace {

constexpr int32_t kCloudSlot = 0;
constexpr int32_t kUrlSize = 1024;

struct cloudContext {
    int32_t State;
    int32_t Result;
    char Path[128];
    char ContentType[32];
    uint8_t* Buffer;
    int32_t BufferSize;
    char PublicLocation[256];
    CloudTrackedFile TrackedFiles[kCloudTrackedFileCount];
    bool Exists;
};

cloudContext* CloudCtx = nullptr;
int32_t g_lastUploadResult = 0;
// The game thread's starts and queries and the UI thread's step hand over under this lock.
std::recursive_mutex g_lock;

void CloudCopyText(char* out, const char* text, size_t capacity)
{
    const size_t n = text ? strnlen(text, capacity - 1) : 0;
    if (n)
        std::memcpy(out, text, n);
    out[n] = '\0';
}

CloudTrackedFile* FindTracked(const char* path)
{
    if (!CloudCtx || !path)
        return nullptr;
    for (CloudTrackedFile& f : CloudCtx->TrackedFiles)
        if (f.Path[0] && std::strcmp(f.Path, path) == 0)
            return &f;
    return nullptr;
}

void CloudFreeBufferLocked()
{
    if (!CloudCtx)
        return;
    CloudCtx->Buffer = static_cast<uint8_t*>(qxmemFree(CloudCtx->Buffer));
    CloudCtx->BufferSize = 0;
}

// Member URL of the path in the signed-in account's folder, or the title file's URL for a "titles:" path; the
// ticket follows when there is one. 1, or 0 when it does not fit.
int32_t CloudBuildUrl(char* url, const char* path, char** ticket, const char* suffix)
{
    const char* id = ticket ? ticket[AUTH_RSP_VeltraxId] : "";
    if (!utilBuildCloudUrl(url, kUrlSize, id ? id : "", "qx", path))
        return 0;
    const char* end = url + kUrlSize;
    char* p = url + std::strlen(url);
    if (suffix && !(p = utilAppend(p, end, suffix)))
        return 0;
    if (!ticket)
        return 1;
    if (!(p = utilAppend(p, end, "?ticket=")))
        return 0;
    return utilUrlEncode(p, end, ticket[AUTH_RSP_Ticket] ? ticket[AUTH_RSP_Ticket] : "") ? 1 : 0;
}

// The ticket, or null with the failed flag.
char** CloudTicket(bool* failed)
{
    uint8_t f = 0;
    char** ticket = authGetTicket(&f);
    *failed = !ticket && f;
    return ticket;
}

int32_t StartTransfer(const char* path, int32_t state, bool refuseWithBuffer)
{
    if (!CloudCtx || !path || CloudCtx->State != 0)
        return 0;
    if (refuseWithBuffer && CloudCtx->Buffer)
        return 0;
    CloudCopyText(CloudCtx->Path, path, sizeof CloudCtx->Path);
    CloudCtx->Result = 0;
    CloudCtx->State = state;
    return 1;
}

int32_t StartSend(const char* path, const char* contentType, const void* data, int32_t size, int32_t state)
{
    if (!CloudCtx || !path || CloudCtx->State != 0 || CloudCtx->Buffer || size < 0 || (!data && size > 0))
        return 0;
    auto* copy = static_cast<uint8_t*>(qxmemAlloc(size > 0 ? size : 1));
    if (!copy)
        return 0;
    if (size > 0)
        std::memcpy(copy, data, size_t(size));
    CloudCopyText(CloudCtx->Path, path, sizeof CloudCtx->Path);
    CloudCopyText(CloudCtx->ContentType, contentType, sizeof CloudCtx->ContentType);
    CloudCtx->Buffer = copy;
    CloudCtx->BufferSize = size;
    CloudCtx->Result = 0;
    CloudCtx->State = state;
    return 1;
}

// Sends the held data as a multipart upload; the next state when the slot took it, else the current one.
int32_t SendUpload(bool isPublic)
{
    const int32_t failState = isPublic ? 9 : 6;
    bool failed = false;
    char** ticket = CloudTicket(&failed);
    if (!ticket) {
        if (failed) {
            CloudCtx->Result = isPublic ? -1 : -2;
            return failState;
        }
        return CloudCtx->State;
    }
    if (!isPublic)
        g_lastUploadResult = 0;
    char dir[128];
    utilDirName(dir, CloudCtx->Path);
    char url[kUrlSize];
    char publish[300];
    std::snprintf(publish, sizeof publish, "publish/%s", ticket[AUTH_RSP_VeltraxId] ? ticket[AUTH_RSP_VeltraxId] : "");
    if (!CloudBuildUrl(url, dir, ticket, isPublic ? publish : nullptr)) {
        CloudCtx->Result = -2;
        return failState;
    }
    auto* body = static_cast<char*>(qxmemAlloc(CloudCtx->BufferSize + 512));
    if (!body) {
        CloudCtx->Result = -1;
        return failState;
    }
    char boundary[48];
    std::memcpy(boundary, "----", 4);
    utilSha1Hex(boundary + 4, CloudCtx->Buffer, CloudCtx->BufferSize);
    const int32_t length = cloudBuildMultipartBody(body, boundary, CloudCtx->Path, CloudCtx->ContentType, CloudCtx->Buffer,
                                                   CloudCtx->BufferSize);
    char header[96];
    std::snprintf(header, sizeof header, "%s%s", isPublic ? "Content-Type: multipart/form-data, boundary="
                                                          : "Content-Type:multipart/form-data, boundary=",
                  boundary);
    const int32_t took = httpStartPost(url, body, header, length, kCloudSlot, false);
    qxmemFree(body);
    if (!took)
        return CloudCtx->State;
    return isPublic ? 8 : 5;
}

// Sends a head of the member file; the next state when the slot took it.
int32_t SendHead(int32_t next)
{
    bool failed = false;
    char** ticket = CloudTicket(&failed);
    if (!ticket) {
        if (failed) {
            CloudCtx->Result = -2;
            return 0;
        }
        return CloudCtx->State;
    }
    char url[kUrlSize];
    if (!CloudBuildUrl(url, CloudCtx->Path, ticket, nullptr)) {
        CloudCtx->Result = -2;
        return 0;
    }
    return httpStartHead(url, kCloudSlot) ? next : CloudCtx->State;
}

int32_t SendGet()
{
    char url[kUrlSize];
    if (std::strncmp(CloudCtx->Path, "titles:", 7) == 0) {
        if (!CloudBuildUrl(url, CloudCtx->Path, nullptr, nullptr)) {
            CloudCtx->Result = -2;
            return 0;
        }
        return httpStartGet(url, nullptr, kCloudSlot) ? 2 : 1;
    }
    bool failed = false;
    char** ticket = CloudTicket(&failed);
    if (!ticket) {
        if (failed) {
            CloudCtx->Result = -2;
            return 0;
        }
        return 1;
    }
    if (!CloudBuildUrl(url, CloudCtx->Path, ticket, nullptr)) {
        CloudCtx->Result = -2;
        return 0;
    }
    return httpStartGet(url, nullptr, kCloudSlot) ? 2 : 1;
}

void StoreStamp(CloudTrackedFile* file)
{
    const char* stamp = httpGetLastModified(kCloudSlot);
    CloudCopyText(file->LastModified, stamp, sizeof file->LastModified);
}

int32_t WaitGet()
{
    int32_t length = 0;
    int32_t status = 0;
    const char* reply = httpGetResponse(&length, &status, kCloudSlot);
    if (!reply)
        return 2;
    if (status >= 200 && status <= 299) {
        auto* buffer = static_cast<uint8_t*>(qxmemAlloc(length + 1));
        if (buffer) {
            std::memcpy(buffer, reply, size_t(length));
            buffer[length] = 0;
            CloudCtx->Buffer = buffer;
            CloudCtx->BufferSize = length;
            if (CloudTrackedFile* file = FindTracked(CloudCtx->Path))
                StoreStamp(file);
        } else {
            CloudCtx->Result = -1;
        }
    } else {
        CloudCtx->Result = -2;
    }
    httpRelease(kCloudSlot);
    return 3;
}

int32_t WaitUpload()
{
    int32_t status = 0;
    if (!httpGetResponse(nullptr, &status, kCloudSlot))
        return 5;
    if (status >= 200 && status <= 299) {
        g_lastUploadResult = 1;
        CloudCtx->Result = 0;
    } else {
        g_lastUploadResult = -1;
        CloudCtx->Result = -2;
    }
    httpRelease(kCloudSlot);
    return 6;
}

int32_t WaitPublicUpload()
{
    int32_t status = 0;
    if (!httpGetResponse(nullptr, &status, kCloudSlot))
        return 8;
    if (status >= 200 && status <= 299)
        CloudCopyText(CloudCtx->PublicLocation, httpGetLocation(kCloudSlot), sizeof CloudCtx->PublicLocation);
    else
        CloudCtx->Result = -2;
    httpRelease(kCloudSlot);
    return 9;
}

int32_t WaitHead()
{
    int32_t status = 0;
    if (!httpGetResponse(nullptr, &status, kCloudSlot))
        return 11;
    if (status == 200) {
        if (CloudTrackedFile* file = FindTracked(CloudCtx->Path)) {
            const char* stamp = httpGetLastModified(kCloudSlot);
            char seen[64] = {};
            CloudCopyText(seen, stamp, sizeof seen);
            if (file->LastModified[0] && std::strcmp(file->LastModified, seen) != 0)
                file->Changed = 1;
            std::memcpy(file->LastModified, seen, sizeof seen);
        }
    } else {
        CloudCtx->Result = -2;
    }
    httpRelease(kCloudSlot);
    return 12;
}

int32_t WaitExists()
{
    int32_t status = 0;
    if (!httpGetResponse(nullptr, &status, kCloudSlot))
        return 14;
    if (status >= 200 && status <= 299) {
        CloudCtx->Result = 0;
        CloudCtx->Exists = true;
    } else if (status == 404) {
        CloudCtx->Result = 0;
        CloudCtx->Exists = false;
    } else {
        CloudCtx->Result = -2;
        CloudCtx->Exists = false;
    }
    httpRelease(kCloudSlot);
    return 15;
}

} // namespace

int32_t cloudBuildMultipartBody(char* out, const char* boundary, const char* path, const char* contentType,
                                const uint8_t* data, int32_t size)
{
    char fileName[128];
    utilFileName(fileName, path);
    char* p = out;
    auto put = [&p](const char* text) {
        const size_t n = std::strlen(text);
        std::memcpy(p, text, n);
        p += n;
    };
    put("--");
    put(boundary);
    put("\r\nContent-Disposition: form-data; name=\"fileToUpload\"; filename=\"");
    put(fileName);
    put("\"\r\nContent-Type: ");
    put(contentType);
    put("\r\n\r\n");
    if (size > 0) {
        std::memcpy(p, data, size_t(size));
        p += size;
    }
    put("\r\n--");
    put(boundary);
    put("--\r\n");
    return int32_t(p - out);
}

int32_t cloudInit()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (CloudCtx)
        return 0;
    CloudCtx = static_cast<cloudContext*>(qxmemAlloc(int32_t(sizeof(cloudContext))));
    if (!CloudCtx)
        return 0;
    std::memset(CloudCtx, 0, sizeof(cloudContext));
    // A new session has made no upload yet, whatever the one before it ended with.
    g_lastUploadResult = 0;
    // The cloud-save synchroniser's two save files.
    CloudCopyText(CloudCtx->TrackedFiles[0].Path, "SaveGame0.save", sizeof CloudCtx->TrackedFiles[0].Path);
    CloudCopyText(CloudCtx->TrackedFiles[1].Path, "SaveGame1.save", sizeof CloudCtx->TrackedFiles[1].Path);
    return 1;
}

void cloudShutdown()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (!CloudCtx)
        return;
    CloudFreeBufferLocked();
    CloudCtx = static_cast<cloudContext*>(qxmemFree(CloudCtx));
}

void cloudUpdate()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (!CloudCtx)
        return;
    switch (CloudCtx->State) {
    case 1: CloudCtx->State = SendGet(); break;
    case 2: CloudCtx->State = WaitGet(); break;
    case 4: CloudCtx->State = SendUpload(false); break;
    case 5: CloudCtx->State = WaitUpload(); break;
    case 7: CloudCtx->State = SendUpload(true); break;
    case 8: CloudCtx->State = WaitPublicUpload(); break;
    case 6:
    case 9:
        CloudFreeBufferLocked();
        CloudCtx->State = 0;
        break;
    case 10: CloudCtx->State = SendHead(11); break;
    case 11: CloudCtx->State = WaitHead(); break;
    case 13: CloudCtx->State = SendHead(14); break;
    case 14: CloudCtx->State = WaitExists(); break;
    default: CloudCtx->State = 0; break;
    }
}

bool cloudIsBusy()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return CloudCtx && CloudCtx->State != 0;
}

int32_t cloudGetResult()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return CloudCtx ? CloudCtx->Result : 0;
}

int32_t cloudGetLastResult()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return g_lastUploadResult;
}

int32_t cloudStartGet(const char* path)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return StartTransfer(path, 1, true);
}

int32_t cloudStartExistsCheck(const char* path)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return StartTransfer(path, 13, true);
}

int32_t cloudStartHead(const char* path)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (!CloudCtx || CloudCtx->State != 0)
        return 0;
    if (CloudCtx->Buffer) {
        OsLogString("*** cloud buffer not free. waiting...\n");
        return 0;
    }
    return StartTransfer(path, 10, false);
}

int32_t cloudStartUpload(const char* path, const char* contentType, const void* data, int32_t size)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return StartSend(path, contentType, data, size, 4);
}

int32_t cloudStartPublicUpload(const char* path, const char* contentType, const void* data, int32_t size)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return StartSend(path, contentType, data, size, 7);
}

const uint8_t* cloudGetBuffer()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return CloudCtx ? CloudCtx->Buffer : nullptr;
}

int32_t cloudGetBufferSize()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return CloudCtx ? CloudCtx->BufferSize : 0;
}

void cloudFreeBuffer()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    CloudFreeBufferLocked();
}

bool cloudGetFileExists()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return CloudCtx && CloudCtx->Exists;
}

const char* cloudGetPublicLocation()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return CloudCtx ? CloudCtx->PublicLocation : "";
}

const CloudTrackedFile* cloudFindTrackedFile(const char* path)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return FindTracked(path);
}

bool cloudIsTrackedFileChanged(const char* path)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    const CloudTrackedFile* file = FindTracked(path);
    return file && file->Changed;
}

void cloudClearTrackedFileChanged(const char* path)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (CloudTrackedFile* file = FindTracked(path))
        file->Changed = 0;
}

void cloudMarkMemberFileChanged(const char* text)
{
    if (!text || std::strlen(text) >= 256)
        return;
    char id[256];
    char rest[256];
    if (!utilMatchMemberPath(text, "/members/qx/", id, rest))
        return;
    uint8_t failed = 0;
    char** ticket = authGetTicket(&failed);
    if (!ticket || !ticket[AUTH_RSP_VeltraxId] || std::strcmp(id, ticket[AUTH_RSP_VeltraxId]) != 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (CloudTrackedFile* file = FindTracked(rest))
        file->Changed = 1;
}

void cloudTrackGameFile(const char* path)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (!CloudCtx || !path)
        return;
    CloudTrackedFile& file = CloudCtx->TrackedFiles[2];
    if (std::strncmp(file.Path, path, sizeof file.Path - 1) == 0)
        return;
    std::memset(&file, 0, sizeof file);
    CloudCopyText(file.Path, path, sizeof file.Path);
}
