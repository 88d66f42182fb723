#pragma once
#include <cstdint>

// Development file-server client: lets data reads use a fresh copy fetched from a host machine.

// 1 when a local copy is to be used (its name, in the user folder, copied to `outName` when given), else 0.
int32_t OsRemoteFileFetch(char* outName, const char* path, uint32_t expectedHash);
