/*
 * Assembles the cloud save JSON by plain concatenation: the owner and keys are quoted here, while
 * each value's json goes in unchanged and so must already be valid JSON.
 */
#include "testkit/CloudSaveDataWriter.h"

#include "online/JsonText.h"

namespace testkit {

std::string JsonText(const std::string& text) { return JsonQuoted(text); }

std::string CloudSaveDataFile(const std::string& owner, const std::vector<CloudSaveValue>& values, int version)
{
    std::string out = "{\"version\":" + std::to_string(version) + ", \"ownerID\":" + JsonText(owner) +
                      ", \"saveData\":{";
    const char* separator = "";
    for (const CloudSaveValue& v : values) {
        out += separator + JsonText(v.key) + ":" + v.json;
        separator = ",";
    }
    return out + "}}";
}

} // namespace testkit
