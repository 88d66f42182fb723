#include "OS/OsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "OS/OsFileFaults.h"
#include "OS/OsHostPaths.h"
#include "OS/OsLog.h"
#include "OS/OsPack.h"
#include "OS/OsRemoteFile.h"
#include "OS/OsThread.h"

struct OsFile {
    FILE* stream = nullptr;
    uint8_t readAhead = 0;
    uint8_t writes = 0;               // opened for writing or update
    uint8_t* pendingDest = nullptr;   // null when no read is pending
    int32_t pendingLength = 0;
    OsFile* next = nullptr;           // read-ahead list
    int32_t windowLength = -1;        // -1: no window
    int32_t windowBase = 0;
    int64_t position = -1;            // stream position as the line reads left it; -1 unknown
    int64_t readSize = -1;            // a read handle's file size, asked once; -1 not yet
    std::string path;                 // a writing handle's host path
};

namespace {

// ---- read-ahead list and its one recursive lock --------------------------------------------------

OsMutex* g_readAheadMutex = nullptr;
std::once_flag g_readAheadMutexOnce;
OsFile* g_readAheadList = nullptr;
std::atomic<bool> g_readAheadStarted{false};

OsMutex* ReadAheadMutex()
{
    std::call_once(g_readAheadMutexOnce, [] { g_readAheadMutex = OsMutexCreate("ReadAhead"); });
    return g_readAheadMutex;
}

// Reads through the handle's window: a read past the window's end delivers what remains and answers 2.
int32_t RawRead(OsFile* h, void* buffer, int32_t length)
{
    h->position = -1;
    if (length < 0)
        return OS_FILE_ERROR;
    if (h->windowLength >= 0) {
        const int64_t p = static_cast<int64_t>(ftello(h->stream)) - h->windowBase;
        if (p + length > h->windowLength) {
            const int64_t remain = h->windowLength - p;
            if (remain > 0)
                fread(buffer, 1, static_cast<size_t>(remain), h->stream);
            return OS_FILE_END;
        }
    }
    if (length == 0)
        return OS_FILE_OK;
    const size_t got = fread(buffer, 1, static_cast<size_t>(length), h->stream);
    if (got == static_cast<size_t>(length))
        return OS_FILE_OK;
    return feof(h->stream) ? OS_FILE_END : OS_FILE_ERROR;
}

// Line reads keep the position themselves: asking the stream costs a system call each time.
int64_t StreamPosition(OsFile* h)
{
    if (h->position < 0)
        h->position = static_cast<int64_t>(ftello(h->stream));
    return h->position;
}

void CompletePending(OsFile* h)
{
    if (!h->readAhead)
        return;
    OsMutexLockGuard lock(ReadAheadMutex());
    while (!OsFileServeReadAhead(h, kOsReadAheadCompleteSlice)) {
    }
}

void ReadAheadThread(void*)
{
    for (;;) {
        OsFileReadAheadPass();
        OsSleepMicroseconds(kOsReadAheadPeriodMicroseconds);
    }
}

// ---- data folder index ---------------------------------------------------------------------------

struct BundleDirectory {
    std::string path;                     // relative to the data folder, "/"-joined; empty for the top level
    std::vector<std::string> names;       // last path components
    std::vector<std::string> fullPaths;   // host paths
    std::unordered_map<std::string, size_t> byName;   // folded name -> its first file
};

struct BundleIndex {
    bool built = false;
    std::string root;
    BundleDirectory top;
    std::vector<BundleDirectory> directories;   // every directory below the top, at any depth
    std::unordered_map<std::string, size_t> byPath;   // folded path -> its first directory
};

BundleIndex g_bundle;
std::mutex g_bundleMutex;

constexpr int kMaxBundleDepth = 32;

// Names match ignoring the case of ASCII letters: the key both sides are looked up by.
std::string Folded(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

void OsBundleIndexBuild(BundleDirectory& record, const std::string& relativePath, int depth)
{
    namespace fs = std::filesystem;
    record.path = relativePath;
    const fs::path dir = relativePath.empty() ? fs::path(g_bundle.root) : fs::path(g_bundle.root) / relativePath;
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec))
        entries.push_back(*it);
    // Listing order is the file system's; sort so that "first match" is the same on every run.
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });

    for (const fs::directory_entry& e : entries) {
        const std::string name = e.path().filename().string();
        std::error_code sec;
        if (e.is_symlink(sec) ? false : e.is_directory(sec)) {
            if (depth >= kMaxBundleDepth)
                continue;
            const std::string childPath = relativePath.empty() ? name : relativePath + "/" + name;
            BundleDirectory child;
            OsBundleIndexBuild(child, childPath, depth + 1);
            g_bundle.directories.push_back(std::move(child));
        } else if (e.is_regular_file(sec)) {
            record.byName.emplace(Folded(name), record.names.size());   // the first of equal names is kept
            record.names.push_back(name);
            record.fullPaths.push_back(e.path().string());
        }
    }
}

void EnsureBundleIndex()
{
    const std::string& root = OsHostGetFolders().dataFolder;
    if (g_bundle.built && g_bundle.root == root)
        return;
    g_bundle = BundleIndex{};
    g_bundle.root = root;
    g_bundle.built = true;
    if (!root.empty())
        OsBundleIndexBuild(g_bundle.top, std::string(), 0);
    for (size_t i = 0; i < g_bundle.directories.size(); ++i)
        g_bundle.byPath.emplace(Folded(g_bundle.directories[i].path), i);
}

const std::string* FindInRecord(const BundleDirectory& record, const std::string& foldedName)
{
    const auto found = record.byName.find(foldedName);
    return found == record.byName.end() ? nullptr : &record.fullPaths[found->second];
}

std::string JoinFolder(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

} // namespace

// ---- paths ---------------------------------------------------------------------------------------

bool OsPathIsConfined(std::string_view name)
{
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return false;
    if (name[0] == '/' || name[0] == '\\')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::string OsBundleIndexLookup(const char* directory, const char* fileName)
{
    if (!directory || !fileName)
        return std::string();
    std::lock_guard<std::mutex> lock(g_bundleMutex);
    EnsureBundleIndex();

    const BundleDirectory* record = &g_bundle.top;
    if (const auto d = g_bundle.byPath.find(Folded(directory)); d != g_bundle.byPath.end())
        record = &g_bundle.directories[d->second];
    const std::string name = Folded(fileName);
    if (const std::string* found = FindInRecord(*record, name))
        return *found;
    if (record != &g_bundle.top)
        if (const std::string* found = FindInRecord(g_bundle.top, name))
            return *found;
    return std::string();
}

void OsBundleIndexReset()
{
    std::lock_guard<std::mutex> lock(g_bundleMutex);
    g_bundle = BundleIndex{};
}

std::string OsResolvePath(int32_t location, const char* name, int32_t mode)
{
    if (!name)
        return std::string();
    std::string copy(name);
    while (!copy.empty() && copy.back() == ' ')
        copy.pop_back();
    if (!OsPathIsConfined(copy))
        return std::string();

    if (location == OS_FILE_USER || mode == OS_FILE_WRITE || mode == OS_FILE_UPDATE)
        return JoinFolder(OsHostGetFolders().userFolder, copy);

    std::replace(copy.begin(), copy.end(), '\\', '/');
    const size_t slash = copy.size() > 1 ? copy.rfind('/') : std::string::npos;
    std::string directory, fileName;
    if (slash != std::string::npos && slash >= 1) {
        directory = copy.substr(0, slash);
        fileName = copy.substr(slash + 1);
    } else {
        fileName = copy;
    }
    std::string found = OsBundleIndexLookup(directory.c_str(), fileName.c_str());
    if (!found.empty())
        return found;
    // Not in the index (e.g. written after it was built): the name as given, inside the data folder.
    return JoinFolder(OsHostGetFolders().dataFolder, copy);
}

// ---- handles -------------------------------------------------------------------------------------

int32_t OsFileOpen(int32_t location, OsFile** outHandle, const char* name, int32_t mode)
{
    if (!outHandle || !name || mode < 0)
        return OS_FILE_OPEN_FAILED;

    char remoteName[640];
    if (location == OS_FILE_DATA && (mode == OS_FILE_READ || mode == OS_FILE_READ_AHEAD) &&
        OsRemoteFileFetch(remoteName, name, 0)) {
        name = remoteName;
        location = OS_FILE_USER;
    }

    FILE* stream = nullptr;
    std::string path;
    if (mode <= OS_FILE_READ_AHEAD) {
        path = OsResolvePath(location, name, mode);
        if (!path.empty()) {
            switch (mode) {
            case OS_FILE_READ:
            case OS_FILE_READ_AHEAD:
                // fopen accepts a directory for reading on this host; only regular files are data (asked of the
                // open file: the path is not looked up twice).
                stream = fopen(path.c_str(), "rb");
                if (stream) {
                    struct stat st;
                    if (fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode)) {
                        fclose(stream);
                        stream = nullptr;
                    }
                }
                break;
            case OS_FILE_WRITE:
                stream = fopen(path.c_str(), "wb");
                break;
            case OS_FILE_UPDATE:
                stream = fopen(path.c_str(), "rb+");
                if (!stream)
                    stream = fopen(path.c_str(), "wb+");
                break;
            }
        }
    }

    if (stream) {
        OsFile* h = new OsFile();
        h->stream = stream;
        h->writes = mode == OS_FILE_WRITE || mode == OS_FILE_UPDATE;
        if (h->writes)
            h->path = std::move(path);
        if (mode == OS_FILE_READ_AHEAD) {
            h->readAhead = 1;
            OsMutexLockGuard lock(ReadAheadMutex());
            h->next = g_readAheadList;
            g_readAheadList = h;
        }
        *outHandle = h;
        return OS_FILE_OK;
    }

    if (mode == OS_FILE_WRITE || mode == OS_FILE_UPDATE || location == OS_FILE_USER)
        return OS_FILE_OPEN_FAILED;
    if (OsFile* h = OsPackOpenFile(name, mode)) {
        *outHandle = h;
        return OS_FILE_OK;
    }
    return OS_FILE_OPEN_FAILED;
}

int32_t OsFileClose(OsFile* handle)
{
    if (!handle)
        return OS_FILE_OK;
    OsFileDetachReadAhead(handle);
    // A write that was still buffered fails here.
    const bool closed = fclose(handle->stream) == 0;
    delete handle;
    return closed ? OS_FILE_OK : OS_FILE_ERROR;
}

int32_t OsFileRead(OsFile* handle, void* buffer, int32_t length)
{
    if (!handle)
        return OS_FILE_ERROR;
    if (handle->readAhead) {
        if (length < 0)
            return OS_FILE_ERROR;
        OsMutexLockGuard lock(ReadAheadMutex());
        CompletePending(handle);
        if (length > 0) {
            handle->pendingDest = static_cast<uint8_t*>(buffer);
            handle->pendingLength = length;
        }
        return OS_FILE_OK;
    }
    return RawRead(handle, buffer, length);
}

int32_t OsFileWrite(OsFile* handle, const void* buffer, int32_t length)
{
    if (!handle || length < 0)
        return OS_FILE_ERROR;
    CompletePending(handle);
    handle->position = -1;
    if (length == 0)
        return OS_FILE_OK;
    const size_t put = fwrite(buffer, 1, static_cast<size_t>(length), handle->stream);
    return put == static_cast<size_t>(length) ? OS_FILE_OK : OS_FILE_ERROR;
}

int32_t OsFileSeek(OsFile* handle, int32_t offset)
{
    if (!handle)
        return OS_FILE_ERROR;
    CompletePending(handle);
    handle->position = -1;
    const int64_t target = static_cast<int64_t>(handle->windowBase) + offset;
    if (target < 0 || fseeko(handle->stream, static_cast<off_t>(target), SEEK_SET) != 0)
        return OS_FILE_ERROR;
    return OS_FILE_OK;
}

uint32_t OsFileTell(OsFile* handle)
{
    if (!handle)
        return 0;
    CompletePending(handle);
    return static_cast<uint32_t>(static_cast<int64_t>(ftello(handle->stream)) - handle->windowBase);
}

int32_t OsFileSize(OsFile* handle)
{
    if (!handle)
        return 0;
    CompletePending(handle);
    if (handle->windowLength >= 0)
        return handle->windowLength;
    if (!handle->readAhead && !handle->writes) {
        // A plain read handle does not change its file: the size is asked of the file once, and the stream keeps
        // its position and what it has buffered.
        if (handle->readSize < 0) {
            struct stat st {};
            if (fstat(fileno(handle->stream), &st) != 0)
                return 0;
            handle->readSize = static_cast<int64_t>(st.st_size);
        }
        return static_cast<int32_t>(std::min<int64_t>(handle->readSize, INT32_MAX));
    }
    const off_t pos = ftello(handle->stream);
    fseeko(handle->stream, 0, SEEK_END);
    const off_t size = ftello(handle->stream);
    fseeko(handle->stream, pos, SEEK_SET);
    return static_cast<int32_t>(std::min<off_t>(size, INT32_MAX));
}

int64_t OsFileRemaining(OsFile* handle)
{
    if (!handle || handle->readAhead || handle->writes)
        return -1;
    const int64_t pos = StreamPosition(handle);
    if (pos < 0)
        return -1;
    if (handle->readSize < 0) {
        // A plain read handle does not change its file: the size is asked once.
        struct stat st {};
        if (fstat(fileno(handle->stream), &st) != 0)
            return -1;
        handle->readSize = static_cast<int64_t>(st.st_size);
    }
    int64_t remaining = handle->readSize - pos;
    if (handle->windowLength >= 0)
        remaining = std::min<int64_t>(remaining, handle->windowLength - (pos - handle->windowBase));
    return std::max<int64_t>(remaining, 0);
}

int32_t OsFileReadLine(OsFile* handle, char* buffer, int32_t length)
{
    if (!handle || !buffer || length < 0)
        return -1;
    CompletePending(handle);
    const int64_t start = StreamPosition(handle);
    int64_t limit = length;
    if (handle->windowLength >= 0)
        limit = std::min<int64_t>(limit, std::max<int64_t>(handle->windowLength - (start - handle->windowBase), 0));
    const int32_t most = static_cast<int32_t>(limit);
    int32_t count = 0;
    bool failed = false;
    if (most > 0) {
        // fgets takes up to most - 1 bytes through the stream's buffer and ends them with a NUL. The line may hold
        // NULs itself, so its length is read from the newlines laid under it: the first newline found is either
        // the line's own last byte (the NUL right after it) or the first one left just past the NUL.
        std::memset(buffer, '\n', static_cast<size_t>(most));
        if (fgets(buffer, most, handle->stream)) {
            const char* nl = static_cast<const char*>(std::memchr(buffer, '\n', static_cast<size_t>(most)));
            if (!nl) {
                // most - 1 bytes and no newline: the line's last byte can still come.
                count = most - 1;
                const int c = getc(handle->stream);
                if (c != EOF)
                    buffer[count++] = static_cast<char>(c);
                else
                    failed = ferror(handle->stream) != 0;
            } else {
                const int32_t at = static_cast<int32_t>(nl - buffer);
                count = at + 1 < most && buffer[at + 1] == '\0' ? at + 1 : at - 1;
            }
        } else {
            failed = ferror(handle->stream) != 0;
        }
    }
    if (failed) {
        handle->position = -1;
        return -1;
    }
    if (start >= 0)
        handle->position = start + count;
    return count;
}

int32_t OsFileSetWindow(OsFile* handle, int32_t base, int32_t length)
{
    if (!handle)
        return OS_FILE_ERROR;
    const int32_t result = OsFileSeek(handle, base);
    handle->windowLength = length;
    handle->windowBase = static_cast<int32_t>(static_cast<int64_t>(handle->windowBase) + base);
    return result;
}

// ---- durable writes ------------------------------------------------------------------------------

namespace {

std::mutex g_faultMutex;
OsFileFaultHook g_faultHook;

// The injected fault for a call; none without a hook.
OsFileFault FaultFor(OsFileStep step, const std::string& path, uint64_t written = 0, size_t length = 0)
{
    OsFileFaultHook hook;
    {
        std::lock_guard<std::mutex> lock(g_faultMutex);
        hook = g_faultHook;
    }
    return hook ? hook(step, path, written, length) : OsFileFault{};
}

bool Failed(const OsFileFault& fault)
{
    if (fault.error == 0)
        return false;
    errno = fault.error;
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A file system that cannot flush a descriptor of this kind has nothing to flush.
bool Flushed(int result) { return result == 0 || errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP; }

bool SyncDescriptor(int fd, const std::string& path)
{
    if (Failed(FaultFor(OsFileStep::SyncFile, path)))
        return false;
    return Flushed(::fsync(fd));
}

bool SyncFolder(const std::string& path)
{
    const std::string folder = FolderOf(path);
    if (Failed(FaultFor(OsFileStep::SyncFolder, folder)))
        return false;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = Flushed(::fsync(fd));
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

// Once renamed, the file answers to its new name: a folder that cannot be flushed after it only leaves unknown
// whether the name survives a power cut, which is logged, and the rename counts as done.
bool RenameAndSync(const std::string& source, const std::string& target)
{
    if (Failed(FaultFor(OsFileStep::Rename, target)) || std::rename(source.c_str(), target.c_str()) != 0)
        return false;
    if (!SyncFolder(target) || (FolderOf(source) != FolderOf(target) && !SyncFolder(source)))
        OsLogFormat("%s: renamed, but its folder cannot be flushed (%s)", target.c_str(), std::strerror(errno));
    return true;
}

bool WriteAll(int fd, const std::string& path, const uint8_t* data, size_t length)
{
    size_t done = 0;
    while (done < length) {
        const OsFileFault fault = FaultFor(OsFileStep::Write, path, done, length - done);
        if (Failed(fault))
            return false;
        const size_t want = std::min(length - done, fault.limit);
        const ssize_t n = ::write(fd, data + done, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

void OsFileSetFaultHook(OsFileFaultHook hook)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_faultHook = std::move(hook);
}

int32_t OsFileRename(const char* from, const char* to)
{
    const std::string source = OsResolvePath(OS_FILE_USER, from, OS_FILE_WRITE);
    const std::string target = OsResolvePath(OS_FILE_USER, to, OS_FILE_WRITE);
    if (source.empty() || target.empty())
        return OS_FILE_ERROR;
    return RenameAndSync(source, target) ? OS_FILE_OK : OS_FILE_ERROR;
}

int32_t OsFileSync(OsFile* handle)
{
    if (!handle || !handle->stream)
        return OS_FILE_ERROR;
    CompletePending(handle);
    if (fflush(handle->stream) != 0)
        return OS_FILE_ERROR;
    return SyncDescriptor(fileno(handle->stream), handle->path) ? OS_FILE_OK : OS_FILE_ERROR;
}

int32_t OsFileReplace(const char* name, const void* data, size_t length, int32_t access)
{
    const std::string path = OsResolvePath(OS_FILE_USER, name, OS_FILE_WRITE);
    if (path.empty() || (length > 0 && !data))
        return OS_FILE_ERROR;
    const std::string temporary = path + ".tmp";
    const bool restricted = access == OS_FILE_PRIVATE;
    // A private file is made afresh, so that nothing of an older temporary file's mode or links carries over.
    if (restricted)
        ::unlink(temporary.c_str());
    int fd = -1;
    if (!Failed(FaultFor(OsFileStep::Open, temporary)))
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                    restricted ? S_IRUSR | S_IWUSR : S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
    if (fd < 0) {
        OsLogFormat("%s: cannot create %s.tmp (%s)", name, name, std::strerror(errno));
        return OS_FILE_ERROR;
    }
    // The creation mode is narrowed by the umask only; make sure no one else may read a private file.
    bool ok = !restricted || ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ok = ok && WriteAll(fd, temporary, static_cast<const uint8_t*>(data), length);
    ok = ok && SyncDescriptor(fd, temporary);
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && (Failed(FaultFor(OsFileStep::Rename, path)) || std::rename(temporary.c_str(), path.c_str()) != 0)) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        OsLogFormat("%s: cannot write (%s); the old file is kept", name, std::strerror(error));
        return OS_FILE_ERROR;
    }
    // The new content is in place and read back from now on: only its surviving a power cut is unknown.
    if (!SyncFolder(path))
        OsLogFormat("%s: written, but its folder cannot be flushed (%s)", name, std::strerror(errno));
    return OS_FILE_OK;
}

int32_t OsFileRemove(const char* name)
{
    const std::string path = OsResolvePath(OS_FILE_USER, name, OS_FILE_WRITE);
    if (path.empty())
        return OS_FILE_ERROR;
    return remove(path.c_str()) == 0 ? OS_FILE_OK : OS_FILE_ERROR;
}

int64_t OsFileModificationTime(int32_t location, const char* name)
{
    const std::string path = OsResolvePath(location, name, OS_FILE_READ);
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<int64_t>(st.st_mtime);
}

// ---- read-ahead ----------------------------------------------------------------------------------

void OsFileStartReadAhead()
{
    ReadAheadMutex();
    if (g_readAheadStarted.exchange(true))
        return;
    OsThread* thread = OsThreadCreate(ReadAheadThread, nullptr, 0, "ReadAhead", 0, 1);
    if (!thread) {
        g_readAheadStarted = false;
        return;
    }
    OsThreadDestroy(thread);   // detached: it runs to the end of the process
}

void OsFileReadAheadPass()
{
    OsMutexLockGuard lock(ReadAheadMutex());
    for (OsFile* h = g_readAheadList; h; h = h->next)
        OsFileServeReadAhead(h, kOsReadAheadSlice);
}

int32_t OsFileServeReadAhead(OsFile* handle, int32_t slice)
{
    OsMutexLockGuard lock(ReadAheadMutex());
    if (!handle->pendingDest)
        return 1;
    if (handle->pendingLength <= slice) {
        RawRead(handle, handle->pendingDest, handle->pendingLength);
        handle->pendingDest = nullptr;
        handle->pendingLength = 0;
        return 1;
    }
    RawRead(handle, handle->pendingDest, slice);
    handle->pendingDest += slice;
    handle->pendingLength -= slice;
    return 0;
}

int32_t OsFileReadAheadPending(OsFile* handle)
{
    if (!handle)
        return 0;
    OsMutexLockGuard lock(ReadAheadMutex());
    return handle->pendingDest ? handle->pendingLength : 0;
}

void OsFileDetachReadAhead(OsFile* handle)
{
    if (!handle || !handle->readAhead)
        return;
    OsMutexLockGuard lock(ReadAheadMutex());
    CompletePending(handle);
    for (OsFile** link = &g_readAheadList; *link; link = &(*link)->next) {
        if (*link == handle) {
            *link = handle->next;
            break;
        }
    }
    handle->next = nullptr;
}
