#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Plain file functions over the data folder (read-only game data, looked up case-insensitively), the user
// folder (the player's files) and mounted packs. Engine names use backslashes in any letter case
// ("DATA\\VRX.DAT").

struct OsFile;

enum OsFileLocation : int32_t {
    OS_FILE_DATA = 0,   // data folder, then mounted packs
    OS_FILE_USER = 1,   // user folder
};

enum OsFileMode : int32_t {
    OS_FILE_READ = 0,            // "rb"
    OS_FILE_WRITE = 1,           // "wb": create or truncate
    OS_FILE_UPDATE = 2,          // "rb+", else created with "wb+"
    OS_FILE_READ_AHEAD = 3,      // "rb", reads filled by the read-ahead thread
    OS_FILE_PACKS_ONLY = 4,      // any mode above 3 only searches the mounted packs
};

enum OsFileResult : int32_t {
    OS_FILE_OK = 0,
    OS_FILE_OPEN_FAILED = 1,
    OS_FILE_END = 2,     // end of file, or end of the handle's window
    OS_FILE_ERROR = 3,   // short write, failed seek, read error
};

// Read-ahead slices: per handle per pass of the thread, and per step of a synchronous completion.
constexpr int32_t kOsReadAheadSlice = 61440;
constexpr int32_t kOsReadAheadCompleteSlice = 102400;
constexpr int32_t kOsReadAheadPeriodMicroseconds = 15000;

int32_t OsFileOpen(int32_t location, OsFile** outHandle, const char* name, int32_t mode);
int32_t OsFileClose(OsFile* handle);
int32_t OsFileRead(OsFile* handle, void* buffer, int32_t length);
int32_t OsFileWrite(OsFile* handle, const void* buffer, int32_t length);
int32_t OsFileSeek(OsFile* handle, int32_t offset);
uint32_t OsFileTell(OsFile* handle);
int32_t OsFileSize(OsFile* handle);
// Bytes from the position to the end of the file (or of the window), for a plain read handle; -1 for a handle
// that writes or reads ahead, whose size may still move.
int64_t OsFileRemaining(OsFile* handle);
// Reads bytes up to and including the first newline, at most length of them; the count read, or -1 on a read
// error. Stops early at the end of the file (or of the window).
int32_t OsFileReadLine(OsFile* handle, char* buffer, int32_t length);
// Narrows the handle to [base, base + length) of what it shows now; position 0 becomes base.
int32_t OsFileSetWindow(OsFile* handle, int32_t base, int32_t length);
// Renames a file of the user folder, replacing any file of the new name, and flushes the folder so that the new
// name survives a power cut; OS_FILE_OK once renamed (a folder that cannot be flushed is logged), else
// OS_FILE_ERROR with nothing renamed.
int32_t OsFileRename(const char* from, const char* to);
// Flushes what a write handle holds to the disk; OS_FILE_OK, or OS_FILE_ERROR when it did not get there.
int32_t OsFileSync(OsFile* handle);

enum OsFileAccess : int32_t {
    OS_FILE_SHARED = 0,    // the usual mode of a new file
    OS_FILE_PRIVATE = 1,   // readable and writable by the user alone (0600)
};

// Writes a whole file of the user folder so that a crash or a power cut leaves the old content or the new, never
// a part: the bytes go to "<name>.tmp" in the same folder and are flushed to the disk, that file then takes the
// name and the folder is flushed. OS_FILE_OK once the new content has the name (a folder that cannot be flushed
// after it is logged), else OS_FILE_ERROR (logged) with the old file as it was and no temporary file left. One
// writer of a name at a time.
int32_t OsFileReplace(const char* name, const void* data, size_t length, int32_t access = OS_FILE_SHARED);
// Removes a file of the user folder; OS_FILE_OK, or OS_FILE_ERROR when there was nothing to remove or it stays.
int32_t OsFileRemove(const char* name);
// Modification time in whole seconds, 0 when the name does not resolve to an existing file.
int64_t OsFileModificationTime(int32_t location, const char* name);

// The host path a name opens at, or an empty string when the name is refused (it would leave its folder).
std::string OsResolvePath(int32_t location, const char* name, int32_t mode);

// True when a name stays inside the folder it is taken relative to: not empty, no NUL byte, not absolute
// ("/...", "\\..." or a drive letter) and no ".." component (either separator).
bool OsPathIsConfined(std::string_view name);

// Case-insensitive lookup in the index of the data folder. Empty when not found.
std::string OsBundleIndexLookup(const char* directory, const char* fileName);
// Forgets the index; the next lookup lists the data folder again (also done when the data folder changes).
void OsBundleIndexReset();

// Read-ahead: the thread is started once at platform start-up and runs to the end of the process.
void OsFileStartReadAhead();
// One pass of the read-ahead thread: every listed handle gets one slice. The thread calls it every 15 ms.
void OsFileReadAheadPass();
// Reads up to one slice of the handle's pending read; 1 when nothing is pending afterwards, else 0.
int32_t OsFileServeReadAhead(OsFile* handle, int32_t slice);
// The bytes of the handle's read still to be read by the read-ahead (0 when none is pending).
int32_t OsFileReadAheadPending(OsFile* handle);
// Completes a pending read and takes the handle off the read-ahead list.
void OsFileDetachReadAhead(OsFile* handle);

// The documents folder (the host's user folder) + "/" + name; the folder itself for no name. The string lives
// until the calling thread's next call.
const char* OsDocumentsPath(const char* name);
// Deletes a file of the user folder: 0 on success, 3 when it cannot be deleted or the name leaves the folder.
int32_t OsDeleteUserFile(int32_t location, const char* name);
