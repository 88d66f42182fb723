/*
 * Keeps key-value settings in one JSON file and single private values in files of their own, all
 * under the user folder. Nothing is cached: a getter reads and parses the whole file, and a setter
 * reads it, changes one key and writes it all back. The public functions hold g_defaultsLock
 * around their file access, so two setters cannot lose each other's change. The helpers in the
 * unnamed namespace take no lock and rely on the caller for it.
 */
#include "OS/OsUserDefaults.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "OS/OsFile.h"
#include "OS/OsHostPaths.h"
#include "OS/OsLog.h"

namespace {

constexpr const char* kDefaultsFile = "UserDefaults.json";

std::mutex g_defaultsLock;
// Holds the full path, so a damaged file in another user folder is still reported.
std::string g_damageReported;   // the damaged file that was logged, quiet until a write replaces it

std::string DefaultsPath() { return OsHostGetFolders().userFolder + "/" + kDefaultsFile; }

void ReportDamage(const std::string& what)
{
    if (g_damageReported == DefaultsPath())
        return;
    g_damageReported = DefaultsPath();
    OsLogFormat("%s is damaged (%s); the user defaults start empty", kDefaultsFile, what.c_str());
}

// The stored object; an empty one when the file is missing, or damaged (logged).
nlohmann::json ReadDefaults()
{
    std::ifstream file(DefaultsPath(), std::ios::binary);
    if (!file)
        return nlohmann::json::object();
    std::stringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        ReportDamage("it cannot be read");
        return nlohmann::json::object();
    }
    const std::string bytes = text.str();
    // With exceptions turned off, a parse error yields a discarded value. An empty file ends up
    // there too and is logged as "not JSON, 0 bytes", while a file holding [1,2] is logged as "a
    // JSON array, not an object".
    const nlohmann::json value = nlohmann::json::parse(bytes, nullptr, false);
    if (value.is_object())
        return value;
    if (value.is_discarded())
        ReportDamage("not JSON, " + std::to_string(bytes.size()) + " bytes");
    else
        ReportDamage(std::string("a JSON ") + value.type_name() + ", not an object");
    return nlohmann::json::object();
}

void WriteDefaults(const nlohmann::json& value)
{
    if (!OsHostMakeFolders(OsHostGetFolders().userFolder)) {
        OsLogString("user defaults: no user folder");
        return;
    }
    const std::string text = value.dump();
    // The report is re-armed only after a successful replace; after a failed write the damaged
    // file is still there and stays quiet.
    if (OsFileReplace(kDefaultsFile, text.data(), text.size()) == OS_FILE_OK)
        g_damageReported.clear();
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
        // One element of another type rejects the whole array, so a caller never gets a partial
        // list.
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
    // Removing an absent key leaves the file untouched.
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
    // The result is JSON text, so a stored string comes back with its quotes, and a stored null
    // comes back as the text null, distinct from an absent key.
    return found->dump();
}

void OsUserDefaultsSetJson(const std::string& key, const std::string& jsonText)
{
    // Parsed before the lock is taken and the file is read, so bad text costs no file access and
    // leaves the stored value as it was.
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

// A file that cannot be opened and an empty file both give an empty string.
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
        // The result is ignored, since the file may not exist.
        std::remove(path.c_str());
        return;
    }
    if (!OsHostMakeFolders(OsHostGetFolders().userFolder))
        return;
    OsFileReplace((name + ".private").c_str(), value.data(), value.size(), OS_FILE_PRIVATE);
}
