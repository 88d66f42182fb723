#include "Code/streaming/ModelFileLoader.h"

#include <cstring>

bool SplitNodeName(const char* name, char* outBase, size_t baseSize)
{
    if (!outBase || baseSize == 0)
        return false;
    outBase[0] = '\0';
    if (!name)
        return false;
    size_t len = std::strlen(name);
    bool damaged = false;
    if (len >= 4 && std::strcmp(name + len - 4, "_dam") == 0) {
        damaged = true;
        len -= 4;
    } else if (len >= 3 && name[len - 3] == '_' && (name[len - 2] == 'l' || name[len - 2] == 'L') && name[len - 1] == '0') {
        len -= 3;
    }
    if (len >= baseSize)
        len = baseSize - 1;
    std::memcpy(outBase, name, len);
    outBase[len] = '\0';
    return damaged;
}
