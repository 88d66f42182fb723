// The cloud copy of the settings: the input is two replies of the user-storage service's file download (the
// settings file as another device wrote it), split in two. Each is taken as a sync's answer, the newer of it and
// the settings in hand kept, and every value it holds read back as each kind; the settings written out again are
// JSON of one object.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OS/OsLog.h"
#include "OS/ui/UiRunLoop.h"
#include "fuzz/FuzzSupport.h"
#include "online/SaveData.h"

namespace {

void ReadBack(SaveData& data, const std::vector<uint8_t>& reply)
{
    const nlohmann::json file = nlohmann::json::parse(reply.begin(), reply.end(), nullptr, false);
    std::vector<std::string> keys = {"saveTime", "missing"};
    for (const auto& item : data.currentData().items())
        keys.push_back(item.key());
    if (file.is_object()) {
        const auto it = file.find("saveData");
        if (it != file.end() && it->is_object())
            for (const auto& item : it->items())
                keys.push_back(item.key());
    }
    for (const std::string& key : keys) {
        data.getString(key);
        data.getInt(key);
        data.getFloat(key);
        data.getBool(key);
        data.isSet(key);
    }
    const std::string text = data.getDataAsJSON();
    const nlohmann::json written = nlohmann::json::parse(text, nullptr, false);
    if (!written.is_object())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OsLogSetSink([](const char*, void*) {}, nullptr);
    const std::vector<std::vector<uint8_t>> parts = fuzz::SplitInput(data, size, 2);
    SaveData::cleanUp();
    UiRunLoopReset();
    SaveData& settings = SaveData::instance();
    for (const std::vector<uint8_t>& reply : parts) {
        settings.succeededWithFileContents(reply);
        ReadBack(settings, reply);
    }
    SaveData::cleanUp();
    UiRunLoopReset();
    return 0;
}
