#pragma once
#include <string>

// Host folders: the data folder stands in for the application bundle and the user folder for the
// documents folder. The command line ("--data DIR", "--user DIR") is the only place they are chosen;
// the engine itself takes no arguments.

struct OsHostFolders {
    std::string dataFolder;   // read-only game data
    std::string userFolder;   // settings, saves and other files the game writes
    bool help = false;        // "--help" or "-h": print the usage and start nothing
};

// The command line's usage line.
inline constexpr const char* kOsHostUsage = "usage: vrx [--data DIR] [--user DIR]";

// Parses the host command line. Returns false (and leaves `error` set) for an unknown option or a
// missing value. Folders not given get their defaults: "data" beside the executable, and
// $XDG_DATA_HOME/vrx, else ~/.local/share/vrx.
bool OsHostParseCommandLine(int argc, const char* const* argv, OsHostFolders& out, std::string& error);

// The folders in force for this process; set once at start-up (tests set them per fixture).
void OsHostSetFolders(const OsHostFolders& folders);
const OsHostFolders& OsHostGetFolders();

// Creates a folder and its missing parents; true when it exists afterwards.
bool OsHostMakeFolders(const std::string& path);

// Whether a data folder can hold a game: it must exist and have a "data" subfolder (any letter case), where the
// start-up files live. False with `error` naming the folder and what is missing.
bool OsHostCheckDataFolder(const std::string& folder, std::string& error);
