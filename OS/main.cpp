#include <cstdio>
#include <string>

#include "Code/Core/GameThread.h"
#include "OS/IOSViewController.h"
#include "OS/MainHooks.h"
#include "OS/OsCloud.h"
#include "OS/OsHostPaths.h"
#include "OS/OsInput.h"
#include "OS/OsShellBridges.h"
#include "OS/OsUserMusic.h"
#include "OS/QXAppDelegate.h"

// The process entry: host folders from the command line, the engine's entry points, the process-wide shell
// objects, then the application with QXAppDelegate until quit (window close, SIGINT or SIGTERM, the window lost) or
// the end of the game thread.
int main(int argc, char** argv)
{
    OsHostFolders folders;
    std::string error;
    if (!OsHostParseCommandLine(argc, argv, folders, error)) {
        std::fprintf(stderr, "vrx: %s\n%s\n", error.c_str(), kOsHostUsage);
        return 2;
    }
    if (folders.help) {
        std::printf("%s\n  --data DIR  the game's data folder (default: data beside the program)\n"
                    "  --user DIR  settings and saves (default: $XDG_DATA_HOME/vrx, else ~/.local/share/vrx)\n",
                    kOsHostUsage);
        return 0;
    }
    if (!OsHostCheckDataFolder(folders.dataFolder, error)) {
        std::fprintf(stderr, "vrx: %s\n", error.c_str());
        return 1;
    }
    if (!OsHostMakeFolders(folders.userFolder)) {
        std::fprintf(stderr, "vrx: cannot create user folder %s\n", folders.userFolder.c_str());
        return 1;
    }
    OsHostSetFolders(folders);
    std::printf("vrx: data %s, user %s\n", folders.dataFolder.c_str(), folders.userFolder.c_str());

    EngineInstallEntry();

    // User music through the system player; the store link; no motion manager on this host (tilt reads level).
    OsUserMusicSetMode(0);
    OsSetStoreAppId(kAppStoreId);
    MainCustomCommand customCommand;
    MainStatEvent statEvent;
    OsSetCustomCommandHook(&customCommand);
    OsSetStatEventHook(&statEvent);
    OsCloudSetContainerName("QZCloudSave");
    OsUserMusicSetPlaylist("VRXQZ");

    int status = 0;
    {
        QXAppDelegate app;
        status = OsApplicationMain(app);
    }
    // The hooks live on this stack: no engine thread may reach them past here.
    OsSetStatEventHook(nullptr);
    OsSetCustomCommandHook(nullptr);
    return status;
}
