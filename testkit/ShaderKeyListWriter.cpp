#include "testkit/ShaderKeyListWriter.h"

#include <cstdio>

namespace testkit {

std::string ShaderKeyListText(const std::vector<uint32_t>& keys, bool prefixed, bool crlf)
{
    std::string text;
    char line[32];
    for (uint32_t key : keys) {
        std::snprintf(line, sizeof(line), prefixed ? "0x%x%s" : "%x%s", key, crlf ? "\r\n" : "\n");
        text += line;
    }
    return text;
}

} // namespace testkit
