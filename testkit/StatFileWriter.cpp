#include "testkit/StatFileWriter.h"

#include <cstdio>

namespace testkit {

std::string StatRateLine(int32_t index, const char* name, float value)
{
    char line[160];
    std::snprintf(line, sizeof line, "%d %s %g", index, name, static_cast<double>(value));
    return line;
}

std::string StatMessageLine(int32_t statId, const char* name, const char* direction, float threshold,
                            const char* key)
{
    char line[200];
    std::snprintf(line, sizeof line, "%d %s %s %g %s", statId, name, direction, static_cast<double>(threshold), key);
    return line;
}

} // namespace testkit
