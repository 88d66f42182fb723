#include "OS/OsUserDefaults.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "OS/OsHostPaths.h"
#include "OS/OsLog.h"

namespace {

std::mutex g_defaultsLock;

std::string DefaultsPath() { return OsHostGetFolders().userFolder + "/UserDefaults.json"; }

// The stored object; an empty one when the file is missing or not an object.
nlohmann::json ReadDefaults()
{
    std::ifstream file(DefaultsPath(), std::ios::binary);
    if (!file)
        return nlohmann::json::object();
    std::stringstream text;
    text << file.rdbuf();
    nlohmann::json value = nlohmann::json::parse(text.str(), nullptr, false);
    return value.is_object() ? value : nlohmann::json::object();
}

void WriteDefaults(const nlohmann::json& value)
{
    if (!OsHostMakeFolders(OsHostGetFolders().userFolder)) {
        OsLogString("user defaults: no user folder");
        return;
    }
    const std::string path = DefaultsPath(), temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << value.dump();
        if (!file.flush()) {
            OsLogFormat("user defaults: cannot write %s", temporary.c_str());
            return;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        OsLogFormat("user defaults: cannot replace %s", path.c_str());
}

} // namespace

std::optional<std::vector<std::string>> OsUserDefaultsGetStringArray(const std::string& key)
{
    std::lock_guard<std::mutex> hold(g_defaultsLock);
    const nlohmann::json defaults = ReadDefaults();
    const auto found = defaults.find(key);
    if (found == defaults.end() || !found->is_array())
        return std::nullopt;
    std::vector<std::string> out;
    for (const nlohmann::json& element : *found) {
        if (!element.is_string())
            return std::nullopt;
        out.push_back(element.get<std::string>());
    }
    return out;
}

void OsUserDefaultsSetStringArray(const std::string& key, const std::vector<std::string>& value)
{
    std::lock_guard<std::mutex> hold(g_defaultsLock);
    nlohmann::json defaults = ReadDefaults();
    defaults[key] = value;
    WriteDefaults(defaults);
}

void OsUserDefaultsRemove(const std::string& key)
{
    std::lock_guard<std::mutex> hold(g_defaultsLock);
    nlohmann::json defaults = ReadDefaults();
    if (defaults.erase(key) > 0)
        WriteDefaults(defaults);
}

std::optional<std::string> OsUserDefaultsGetJson(const std::string& key)
{
    std::lock_guard<std::mutex> hold(g_defaultsLock);
    const nlohmann::json defaults = ReadDefaults();
    const auto found = defaults.find(key);
    if (found == defaults.end())
        return std::nullopt;
    return found->dump();
}

void OsUserDefaultsSetJson(const std::string& key, const std::string& jsonText)
{
    nlohmann::json value = nlohmann::json::parse(jsonText, nullptr, false);
    if (value.is_discarded()) {
        OsLogFormat("user defaults: %s is not JSON", key.c_str());
        return;
    }
    std::lock_guard<std::mutex> hold(g_defaultsLock);
    nlohmann::json defaults = ReadDefaults();
    defaults[key] = std::move(value);
    WriteDefaults(defaults);
}

namespace {

std::string PrivatePath(const std::string& name) { return OsHostGetFolders().userFolder + "/" + name + ".private"; }

} // namespace

std::string OsUserPrivateGet(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_defaultsLock);
    std::ifstream file(PrivatePath(name), std::ios::binary);
    if (!file)
        return std::string();
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void OsUserPrivateSet(const std::string& name, const std::string& value)
{
    std::lock_guard<std::mutex> lock(g_defaultsLock);
    const std::string path = PrivatePath(name);
    if (value.empty()) {
        std::remove(path.c_str());
        return;
    }
    if (!OsHostMakeFolders(OsHostGetFolders().userFolder))
        return;
    const std::string temporary = path + ".tmp";
    std::remove(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        OsLogString("user defaults: cannot write a private value");
        return;
    }
    // The creation mode is narrowed by the umask only; make sure no one else may read it.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    size_t done = 0;
    bool ok = true;
    while (ok && done < value.size()) {
        const ssize_t n = ::write(fd, value.data() + done, value.size() - done);
        if (n > 0)
            done += size_t(n);
        else
            ok = false;
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        OsLogString("user defaults: cannot write a private value");
    }
}
