/*
 * Looks up single values in JSON files of the data folder: texts of the information list and view
 * frames of the layouts. Both lookups share one reader that opens and parses the file anew on each
 * call, so nothing is cached.
 */
#include "OS/OsBundleInfo.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "OS/OsHostPaths.h"

namespace {

nlohmann::json ReadDataJson(const std::string& relativePath)
{
    std::ifstream file(OsHostGetFolders().dataFolder + "/" + relativePath, std::ios::binary);
    if (!file)
        return nlohmann::json();
    std::stringstream text;
    text << file.rdbuf();
    // With exceptions off, malformed text parses to a discarded value, which is no object. It and
    // a missing file both come back as null, so callers test is_object alone.
    nlohmann::json value = nlohmann::json::parse(text.str(), nullptr, false);
    return value.is_object() ? value : nlohmann::json();
}

} // namespace

std::optional<std::string> OsBundleInfoString(const std::string& key)
{
    const nlohmann::json info = ReadDataJson("Info.json");
    if (!info.is_object())
        return std::nullopt;
    const auto found = info.find(key);
    if (found == info.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

std::optional<UiRect> OsLayoutFrame(const std::string& layout, const std::string& view)
{
    const nlohmann::json frames = ReadDataJson("layouts/" + layout + ".json");
    if (!frames.is_object())
        return std::nullopt;
    const auto found = frames.find(view);
    if (found == frames.end() || !found->is_array() || found->size() != 4)
        return std::nullopt;
    for (const nlohmann::json& n : *found)
        if (!n.is_number())
            return std::nullopt;
    return UiRect{(*found)[0].get<float>(), (*found)[1].get<float>(), (*found)[2].get<float>(),
                  (*found)[3].get<float>()};
}
