#pragma once
#include <cstdint>

// Cloud user storage: files of the signed-in account's cloud folder and the title's published files, one request at
// a time on HTTP slot 0, and the "Last-Modified" stamps of three tracked files. The module steps on the UI thread;
// the game thread may start requests and read results, buffers and tracked files at the same time.

#pragma pack(push, 1)
struct CloudTrackedFile {
    uint8_t Changed;        // 1 when the server's copy changed since the stamp was taken
    char Path[128];         // compared exactly with request paths
    char LastModified[64];  // "Last-Modified" last seen; empty when none
};
#pragma pack(pop)
static_assert(sizeof(CloudTrackedFile) == 193, "tracked-file records are copied byte for byte");

constexpr int32_t kCloudTrackedFileCount = 3;

int32_t cloudInit();
void cloudShutdown();
void cloudUpdate();
bool cloudIsBusy();
int32_t cloudGetResult();
// 1 after a successful upload, -1 after a failed one, 0 while one is on its way (and before the first).
int32_t cloudGetLastResult();
int32_t cloudStartGet(const char* path);
int32_t cloudStartExistsCheck(const char* path);
int32_t cloudStartHead(const char* path);
int32_t cloudStartUpload(const char* path, const char* contentType, const void* data, int32_t size);
int32_t cloudStartPublicUpload(const char* path, const char* contentType, const void* data, int32_t size);
// The downloaded body with a zero byte after it (the size does not count it), or null.
const uint8_t* cloudGetBuffer();
int32_t cloudGetBufferSize();
void cloudFreeBuffer();
bool cloudGetFileExists();
const char* cloudGetPublicLocation();
const CloudTrackedFile* cloudFindTrackedFile(const char* path);
bool cloudIsTrackedFileChanged(const char* path);
void cloudClearTrackedFileChanged(const char* path);
// A "vos.cloud.file.changed" value: "/members/qx/<account id>/<path>".
void cloudMarkMemberFileChanged(const char* text);
// Enters the path (127 characters at most) into tracked record 2, the root view's game file; its stamp and flag
// start empty when the path changes.
void cloudTrackGameFile(const char* path);

// The multipart form body of an upload: writes it to out (which holds at least size + 512 bytes for paths and
// content types within the record's limits) and returns its length.
int32_t cloudBuildMultipartBody(char* out, const char* boundary, const char* path, const char* contentType,
                                const uint8_t* data, int32_t size);
