#include "OS/OsRemoteFile.h"

// INTERIM: remote file-server client; inactive until the client is built, so data reads use the local files.
int32_t OsRemoteFileFetch(char* /*outName*/, const char* /*path*/, uint32_t /*expectedHash*/)
{
    return 0;
}
