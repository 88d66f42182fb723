#include "testkit/CloudSaveDataWriter.h"

#include <cstdio>

namespace testkit {

std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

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
