/*
 * Resolves game file names against a current directory and passes the work to the OS file layer,
 * turning its result codes into counts and flags. The location and current directory are shared
 * static state, so whoever last selected a folder decides where the next relative name leads. Text
 * lines come back without carriage returns, through a fast path when the remaining size is known
 * and a seeking path otherwise.
 */
#include "Code/Core/FileAccess.h"

#include <cstring>
#include <vector>

#include "OS/OsFile.h"

std::string CFileAccess::currentDirectory;
std::string CFileAccess::dataRoot;
int32_t CFileAccess::location = OS_FILE_DATA;

void CFileAccess::UseDataDirectory() { location = OS_FILE_DATA; }
// Only the location changes; the current directory still prefixes names. Both folder functions set
// the location back to data, so this call has to come after them.
void CFileAccess::UseUserDirectory() { location = OS_FILE_USER; }

void CFileAccess::SelectDataFolder(const char* name)
{
    // A null or empty name selects the data root itself.
    location = OS_FILE_DATA;
    currentDirectory = dataRoot;
    if (!name || !*name)
        return;
    currentDirectory += name;
    if (currentDirectory.back() != '\\')
        currentDirectory += '\\';
}

void CFileAccess::EnterSubFolder(const char* name)
{
    location = OS_FILE_DATA;
    if (!name)
        return;
    // A leading backslash restarts at the data root; otherwise the name adds to the current
    // directory. From "models\", the name "text" leads to "models\text\", while "\text" leads to
    // "text\" under the root.
    if (*name == '\\') {
        currentDirectory = dataRoot;
        ++name;
    }
    if (!*name)
        return;
    currentDirectory += name;
    if (currentDirectory.back() != '\\')
        currentDirectory += '\\';
}

std::string CFileAccess::PathOf(const char* name)
{
    // A name containing a colon counts as a full path and is used unchanged.
    if (strchr(name, ':'))
        return name;
    return currentDirectory + name;
}

OsFile* CFileAccess::Open(const char* name, const char* mode)
{
    // Append mode is refused before the observer is told. Any other mode that does not start with
    // 'w' opens for reading.
    if (!name || !mode || mode[0] == 'a')
        return nullptr;
    const std::string path = PathOf(name);
    OsFile* file = nullptr;
    const int32_t osMode = mode[0] == 'w' ? OS_FILE_WRITE : OS_FILE_READ;
    const bool opened = OsFileOpen(location, &file, path.c_str(), osMode) == OS_FILE_OK;
    if (openObserver)
        openObserver(location, path, opened);
    return opened ? file : nullptr;
}

OsFile* CFileAccess::OpenForWrite(const char* name) { return Open(name, "wb"); }

int32_t CFileAccess::ReadBlock(OsFile* file, void* buffer, int32_t length)
{
    // The result is all or nothing: a read that does not fully succeed reports 0, even if some
    // bytes reached the buffer.
    return OsFileRead(file, buffer, length) == OS_FILE_OK ? length : 0;
}

int32_t CFileAccess::ReadBytes(OsFile* file, void* buffer, int32_t length)
{
    return OsFileRead(file, buffer, length) == OS_FILE_OK ? length : 0;
}

int32_t CFileAccess::WriteBytes(OsFile* file, const void* data, int32_t length)
{
    return OsFileWrite(file, data, length) == OS_FILE_OK ? length : 0;
}

int32_t CFileAccess::SetPosition(OsFile* file, int32_t offset, int32_t origin)
{
    int64_t position;
    switch (origin) {
    case 0: position = offset; break;
    // The sum is formed in 64 bits so that adding the offset cannot overflow.
    case 1: position = static_cast<int64_t>(OsFileTell(file)) + offset; break;
    case 2: position = static_cast<int64_t>(OsFileSize(file)) + offset; break;
    default: return 0;
    }
    OsFileSeek(file, static_cast<int32_t>(position));
    return 1;
}

namespace {

// For handles whose size may still move: a block read, then a seek back to just past the newline.
int32_t GetTextLineBySeeking(OsFile* file, char* buffer, int32_t size)
{
    const uint32_t start = OsFileTell(file);
    const int32_t want = size - 1;
    const int32_t result = OsFileRead(file, buffer, want);

    if (result == OS_FILE_OK) {
        int32_t count = want;
        int32_t removed = 0;
        int32_t i = 0;
        while (i < count) {
            if (buffer[i] == '\r') {
                // The tail closes over the carriage return and i stays put, so the byte that moved
                // in is tested next.
                memmove(buffer + i, buffer + i + 1, static_cast<size_t>(count - i - 1));
                --count;
                ++removed;
                continue;
            }
            if (buffer[i] == '\n') {
                buffer[i] = '\0';
                // Removed carriage returns still count toward the file position. For "ab\r\n"
                // starting at 100, i is 2 and removed is 1, so reading resumes at 104.
                OsFileSeek(file, static_cast<int32_t>(start + static_cast<uint32_t>(i + removed + 1)));
                return 1;
            }
            ++i;
        }
        // No newline: the rest of a long line comes back as the next line.
        buffer[count] = '\0';
        return 1;
    }
    if (result != OS_FILE_END)
        return 0;

    // Fewer bytes remain than asked for: go back and take them one at a time.
    OsFileSeek(file, static_cast<int32_t>(start));
    int32_t kept = 0;
    while (kept < want) {
        char c;
        if (OsFileRead(file, &c, 1) != OS_FILE_OK)
            break;
        if (c == '\r')
            continue;
        // Here the newline stays in the line, unlike in the block read above.
        buffer[kept++] = c;
        if (c == '\n')
            break;
    }
    buffer[kept] = '\0';
    return kept > 0 ? 1 : 0;
}

} // namespace

int32_t CFileAccess::GetTextLine(OsFile* file, char* buffer, int32_t size)
{
    // The smallest usable buffer holds one character and the terminator.
    if (!file || !buffer || size < 2)
        return 0;
    const int64_t remaining = OsFileRemaining(file);
    if (remaining < 0)
        return GetTextLineBySeeking(file, buffer, size);
    const int32_t want = size - 1;
    const int32_t got = OsFileReadLine(file, buffer, want);
    if (got < 0)
        return 0;
    int32_t kept = got;
    // Carriage returns are taken out, the bytes between them moved down a run at a time.
    if (char* out = static_cast<char*>(std::memchr(buffer, '\r', static_cast<size_t>(got)))) {
        const char* const end = buffer + got;
        // For "a\rb\r\n" the runs "b" and "\n" move down in turn, leaving "ab\n" with kept at 3.
        for (const char* in = out + 1; in < end;) {
            const char* cr = static_cast<const char*>(std::memchr(in, '\r', static_cast<size_t>(end - in)));
            const char* const stop = cr ? cr : end;
            std::memmove(out, in, static_cast<size_t>(stop - in));
            out += stop - in;
            in = cr ? cr + 1 : end;
        }
        kept = static_cast<int32_t>(out - buffer);
    }
    // With size 10, "ab\r\n" comes back as "ab" when at least 9 bytes remained, but as "ab\n" when
    // fewer did, so callers must accept both forms. A blank line in the first case returns 1 with
    // an empty string; 0 means no line.
    if (remaining >= want) {
        // A full line's worth was there: the newline ends the line; without one the rest of a long line comes
        // back as the next line.
        if (kept > 0 && buffer[kept - 1] == '\n')
            --kept;
        buffer[kept] = '\0';
        return 1;
    }
    // Fewer bytes remained than asked for: the newline stays in the line, and carriage returns alone are none.
    buffer[kept] = '\0';
    return kept > 0 ? 1 : 0;
}

// The sense is reversed from the functions around it: 1 reports a failure and 0 success.
int32_t CFileAccess::Close(OsFile* file) { return OsFileClose(file) != OS_FILE_OK ? 1 : 0; }

int32_t CFileAccess::Rename(const char* from, const char* to)
{
    if (!from || !to)
        return 0;
    return OsFileRename(PathOf(from).c_str(), PathOf(to).c_str()) == OS_FILE_OK ? 1 : 0;
}

int32_t CFileAccess::Remove(const char* name)
{
    if (!name)
        return 0;
    return OsFileRemove(PathOf(name).c_str()) == OS_FILE_OK ? 1 : 0;
}

int32_t CFileAccess::ReplaceFile(const char* name, const void* data, size_t length)
{
    if (!name)
        return 0;
    return OsFileReplace(PathOf(name).c_str(), data, length) == OS_FILE_OK ? 1 : 0;
}

int32_t CFileAccess::Sync(OsFile* file) { return OsFileSync(file) == OS_FILE_OK ? 1 : 0; }

int32_t CFileAccess::GetSize(OsFile* file) { return OsFileSize(file); }

int32_t CFileAccess::GetLastError() { return 0; }

int32_t CFileAccess::ReadWholeFile(const char* name, char* buffer, int32_t maxLength)
{
    OsFile* file = Open(name, "rb");
    if (!file)
        return -1;
    int32_t length = OsFileSize(file);
    if (length > maxLength)
        length = maxLength;
    if (length < 0)
        length = 0;
    OsFileRead(file, buffer, length);
    // The terminator goes after the data, so the buffer needs room for maxLength + 1 bytes.
    buffer[length] = '\0';
    OsFileClose(file);
    return length;
}
