#include "OS/OsFileInterim.h"

#include <cstdio>
#include <string>

#include "OS/OsHostPaths.h"

namespace OsFileInterim {

struct File {
    std::FILE* stream = nullptr;
};

namespace {

std::string HostPath(int location, const char* name)
{
    const OsHostFolders& folders = OsHostGetFolders();
    std::string path = location == 1 ? folders.userFolder : folders.dataFolder;
    path += '/';
    for (const char* p = name; *p; ++p)
        path += *p == '\\' ? '/' : *p;
    return path;
}

} // namespace

// INTERIM: OsFileOpen of the platform file layer
int Open(int location, File** out, const char* name, int mode)
{
    if (!out || !name || !*name || (mode != 0 && mode != 1))
        return 1;
    // Names stay inside their folder.
    std::string n(name);
    if (n[0] == '/' || n[0] == '\\' || n.find("..") != std::string::npos)
        return 1;
    std::FILE* f = std::fopen(HostPath(location, name).c_str(), mode == 0 ? "rb" : "wb");
    if (!f)
        return 1;
    *out = new File{f};
    return 0;
}

// INTERIM: OsFileRead of the platform file layer
int Read(File* file, void* buffer, uint32_t length)
{
    if (!file || (!buffer && length))
        return 3;
    size_t got = std::fread(buffer, 1, length, file->stream);
    if (got == length)
        return 0;
    return std::feof(file->stream) ? 2 : 3;
}

// INTERIM: OsFileSeek of the platform file layer
int Seek(File* file, uint32_t offset)
{
    if (!file)
        return 3;
    return fseeko(file->stream, static_cast<off_t>(offset), SEEK_SET) == 0 ? 0 : 3;
}

// INTERIM: OsFileSize of the platform file layer
uint32_t Size(File* file)
{
    if (!file)
        return 0;
    off_t here = ftello(file->stream);
    fseeko(file->stream, 0, SEEK_END);
    off_t size = ftello(file->stream);
    fseeko(file->stream, here, SEEK_SET);
    return size < 0 ? 0 : static_cast<uint32_t>(size);
}

// INTERIM: OsFileClose of the platform file layer
int Close(File* file)
{
    if (!file)
        return 0;
    std::fclose(file->stream);
    delete file;
    return 0;
}

} // namespace OsFileInterim
