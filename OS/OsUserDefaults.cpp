#include "OS/OsUserDefaults.h"

#include <cstdio>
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
