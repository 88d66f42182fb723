#pragma once
#include <cstdint>

// Stand-ins for the platform file functions (OsFileOpen, OsFileRead, OsFileSeek, OsFileSize, OsFileClose), used by the
// archive reader until the platform file layer lands. Own names and handle type, so they never mix with the real ones.
// Results: open 0 success, 1 failure; read 0 all bytes, 2 end of data, 3 error; seek 0 or 3.

namespace OsFileInterim {

struct File;

// INTERIM: OsFileOpen of the platform file layer (location 0 data, 1 user; mode 0 read, 1 write)
int Open(int location, File** out, const char* name, int mode);
// INTERIM: OsFileRead of the platform file layer
int Read(File* file, void* buffer, uint32_t length);
// INTERIM: OsFileSeek of the platform file layer (absolute)
int Seek(File* file, uint32_t offset);
// INTERIM: OsFileSize of the platform file layer
uint32_t Size(File* file);
// INTERIM: OsFileClose of the platform file layer
int Close(File* file);

} // namespace OsFileInterim
