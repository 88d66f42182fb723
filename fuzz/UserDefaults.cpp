// The user defaults ("UserDefaults.json") and a private value ("Password.private"), each one part of the input:
// read for the keys the game reads, then one key set. A setting written must read back, beside what the file held.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OS/OsUserDefaults.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::vector<uint8_t>> parts = fuzz::SplitInput(data, size, 2);
    fuzz::WriteUserFile("UserDefaults.json", parts[0].data(), parts[0].size());
    fuzz::WriteUserFile("Password.private", parts[1].data(), parts[1].size());
    OsUserDefaultsGetStringArray("AppleLanguages");
    if (const std::optional<std::string> local = OsUserDefaultsGetJson("LocalData"))
        if (nlohmann::json::parse(*local, nullptr, false).is_discarded())
            __builtin_trap();
    const std::optional<std::string> remembered = OsUserDefaultsGetJson("KinhallRemPass");
    OsUserDefaultsSetJson("KinhallRemEmail", "\"player@example.test\"");
    const std::optional<std::string> email = OsUserDefaultsGetJson("KinhallRemEmail");
    if (!email || *email != "\"player@example.test\"" || OsUserDefaultsGetJson("KinhallRemPass") != remembered)
        __builtin_trap();
    if (OsUserPrivateGet("Password") != std::string(parts[1].begin(), parts[1].end()))
        __builtin_trap();
    return 0;
}
