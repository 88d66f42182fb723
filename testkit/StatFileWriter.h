#pragma once
#include <cstdint>
#include <string>

namespace testkit {

// One line of the attribute-rate file "DATA\\AR_STATS.DAT": "<index> <name> <value>".
std::string StatRateLine(int32_t index, const char* name, float value);
// One line of the threshold-message file "DATA\\STATDISP.DAT": "<stat id> <name> <direction> <threshold> <key>",
// the direction being "lessthan" or "morethan".
std::string StatMessageLine(int32_t statId, const char* name, const char* direction, float threshold,
                            const char* key);

} // namespace testkit
