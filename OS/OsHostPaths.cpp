/*
 * Turns the command line and environment into the data and user folders, keeps the chosen pair for
 * the process, and creates or checks folders on disk. Parsing only fills the caller's struct:
 * nothing is in force until it is passed to OsHostSetFolders, and no folder is created or tested
 * on the way.
 */
#include "OS/OsHostPaths.h"

#include <cerrno>
#include <dirent.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

OsHostFolders g_folders;

std::string ExecutableFolder(const char* argv0)
{
    char buf[PATH_MAX];
    // readlink writes no terminator, so one byte is held back for it. argv[0] serves only when the
    // link cannot be read.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    std::string path;
    if (n > 0) {
        buf[n] = '\0';
        path = buf;
    } else if (argv0) {
        path = argv0;
    }
    // "/opt/game/vrx" gives "/opt/game"; a bare "vrx" gives ".".
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string DefaultUserFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg)
        return std::string(xdg) + "/vrx";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/vrx";
}

} // namespace

bool OsHostParseCommandLine(int argc, const char* const* argv, OsHostFolders& out, std::string& error)
{
    out = {};
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string* target = nullptr;
        // Parsing goes on after help, so a later bad option still fails.
        if (arg == "--help" || arg == "-h") {
            out.help = true;
            continue;
        }
        if (arg == "--data")
            target = &out.dataFolder;
        else if (arg == "--user")
            target = &out.userFolder;
        else {
            error = "unknown option: " + std::string(arg);
            return false;
        }
        // An empty value counts as missing. Anything else is taken as the folder, even "--help",
        // and a repeated option keeps its last value.
        if (i + 1 >= argc || argv[i + 1][0] == '\0') {
            error = "missing folder after " + std::string(arg);
            return false;
        }
        *target = argv[++i];
    }
    if (out.dataFolder.empty())
        out.dataFolder = ExecutableFolder(argc > 0 ? argv[0] : nullptr) + "/data";
    if (out.userFolder.empty())
        out.userFolder = DefaultUserFolder();
    return true;
}

void OsHostSetFolders(const OsHostFolders& folders) { g_folders = folders; }

const OsHostFolders& OsHostGetFolders() { return g_folders; }

bool OsHostMakeFolders(const std::string& path)
{
    if (path.empty())
        return false;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 steps over a leading slash: "/a/b" makes "/a", then "/a/b" once
        // find returns npos.
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty())
            continue;
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is also reported for a plain file, so the full path must still prove to be a folder.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool OsHostCheckDataFolder(const std::string& folder, std::string& error)
{
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "data folder " + folder + " does not exist";
        return false;
    }
    DIR* dir = opendir(folder.c_str());
    bool found = false;
    for (struct dirent* e = dir ? readdir(dir) : nullptr; e && !found; e = readdir(dir)) {
        if (strcasecmp(e->d_name, "data") != 0)
            continue;
        const std::string sub = folder + "/" + e->d_name;
        // A plain file named "data" does not end the scan, since "Data" may exist beside it.
        found = stat(sub.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (dir)
        closedir(dir);
    if (!found)
        error = "data folder " + folder + " has no data/ subfolder";
    return found;
}
