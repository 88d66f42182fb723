#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct OsFile;

// The game's file interface: a current directory inside the data folder, or the user folder, and block and
// text-line reads over the platform's file handles. Directories are separated by backslashes; a name that
// holds a colon is a complete path and gets no directory prefix.
class CFileAccess {
public:
    // Told every name Open is asked for, with its location (0 data folder, 1 user folder) and whether it opened;
    // tests put a recorder here.
    using OpenObserver = void (*)(int32_t location, const std::string& path, bool opened);
    inline static OpenObserver openObserver = nullptr;

    static void UseDataDirectory();
    static void UseUserDirectory();
    static void SelectDataFolder(const char* name);
    static void EnterSubFolder(const char* name);

    // Null for a missing file, and for append modes ("a..."), which are not supported.
    static OsFile* Open(const char* name, const char* mode);
    static OsFile* OpenForWrite(const char* name);
    static int32_t ReadBlock(OsFile* file, void* buffer, int32_t length);
    static int32_t ReadBytes(OsFile* file, void* buffer, int32_t length);
    static int32_t WriteBytes(OsFile* file, const void* data, int32_t length);
    // Origin 0 start, 1 current position, 2 end; 1 when a seek was issued, 0 for any other origin.
    static int32_t SetPosition(OsFile* file, int32_t offset, int32_t origin);
    // Reads a line of at most size - 1 characters (carriage returns removed); 0 at end of file or on error.
    static int32_t GetTextLine(OsFile* file, char* buffer, int32_t size);
    // 0, or 1 when a write that was still buffered failed.
    static int32_t Close(OsFile* file);
    // Files are written only in the user folder: these rename (replacing the target) and remove files there, by
    // names under the current directory; 1 on success, else 0.
    static int32_t Rename(const char* from, const char* to);
    static int32_t Remove(const char* name);
    // Writes a whole file of the user folder, by name under the current directory, so that a crash or a power cut
    // leaves the old content or the new, never a part of it; 1 on success, else 0 with the old file as it was.
    static int32_t ReplaceFile(const char* name, const void* data, size_t length);
    // Flushes a written file's data to the disk (before it is renamed into place); 1 on success, else 0.
    static int32_t Sync(OsFile* file);
    static int32_t GetSize(OsFile* file);
    static int32_t GetLastError();
    // Reads at most maxLength bytes and a terminating zero (the buffer holds maxLength + 1); -1 when it does
    // not open.
    static int32_t ReadWholeFile(const char* name, char* buffer, int32_t maxLength);

    static const std::string& CurrentDirectory() { return currentDirectory; }
    static int32_t Location() { return location; }

private:
    static std::string PathOf(const char* name);

    static std::string currentDirectory;   // ends in a backslash unless empty
    static std::string dataRoot;           // stays empty: the platform resolves names in the data folder
    static int32_t location;               // 0 data folder, 1 user folder
};
