#include <cstdio>
#include <string>

#include "OS/OsHostPaths.h"

// INTERIM: process entry; stands in for the application shell's process entry until it is built.
int main(int argc, char** argv)
{
    OsHostFolders folders;
    std::string error;
    if (!OsHostParseCommandLine(argc, argv, folders, error)) {
        std::fprintf(stderr, "vrx: %s\nusage: vrx [--data DIR] [--user DIR]\n", error.c_str());
        return 2;
    }
    if (!OsHostMakeFolders(folders.userFolder)) {
        std::fprintf(stderr, "vrx: cannot create user folder %s\n", folders.userFolder.c_str());
        return 1;
    }
    OsHostSetFolders(folders);
    std::printf("vrx: data %s, user %s\n", folders.dataFolder.c_str(), folders.userFolder.c_str());
    return 0;
}
