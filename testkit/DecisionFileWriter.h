#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

// One response group of a decision-file line. Weights are given as the file gives them: friend, enemy, player,
// other.
struct DecisionResponse {
    int32_t type = -1;
    float friendWeight = 0.0f;
    float enemyWeight = 0.0f;
    float playerWeight = 0.0f;
    float otherWeight = 0.0f;
    int32_t inVehicle = 0;
    int32_t onFoot = 0;
};

// A decision-file line: the event type and up to six responses (the rest are written empty).
struct DecisionLine {
    int32_t eventType = 0;
    std::vector<DecisionResponse> responses;
};

// The line as the file holds it: 80 comma-separated values.
std::string DecisionLineText(const DecisionLine& line);
// A decision file: a header line, then the lines.
std::string DecisionFileText(const std::vector<DecisionLine>& lines);
// "PedEvent.txt": one "NAME id" line per event, in row order.
std::string EventRowsText(const std::vector<std::pair<std::string, int32_t>>& events);

// "DATA\\PED.DAT": a type line, then its relation lines ("Hate" and the type names it lists).
struct PedTypeRelationsEntry {
    std::string type;
    std::vector<std::pair<std::string, std::vector<std::string>>> relations;
};
std::string PedTypesText(const std::vector<PedTypeRelationsEntry>& entries);

} // namespace testkit
