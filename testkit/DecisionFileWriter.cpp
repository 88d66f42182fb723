/*
 * Turns plain structs into the text of the decision, event and ped type files. Each function
 * collects whole lines and hands them to TextLines, which makes the file's text; decision lines
 * are built by DecisionLineText first. Nothing is checked, so names and ids come out as given.
 */
#include "testkit/DecisionFileWriter.h"

#include <cstdio>

#include "testkit/TextTableWriter.h"

namespace testkit {

namespace {

// Two decimals, so finer differences are lost: 33.333 is written as 33.33.
std::string Num(float v)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(v));
    return buffer;
}

} // namespace

std::string DecisionLineText(const DecisionLine& line)
{
    // The count is fixed: 2 leading values and 6 groups of 7 fields and 6 spares, 2 + 6 x 13 = 80.
    std::string text = std::to_string(line.eventType) + ", 0";
    for (size_t k = 0; k < 6; ++k) {
        // Missing responses are written from the struct's defaults, with type -1 and zeros, to
        // keep the columns in place. A seventh response or later is dropped.
        const DecisionResponse r = k < line.responses.size() ? line.responses[k] : DecisionResponse{};
        text += ", " + std::to_string(r.type) + ", " + Num(r.friendWeight) + ", " + Num(r.enemyWeight) + ", " +
                Num(r.playerWeight) + ", " + Num(r.otherWeight) + ", " + std::to_string(r.inVehicle) + ", " +
                std::to_string(r.onFoot);
        for (int i = 0; i < 6; ++i)
            text += ", 0.00";
    }
    return text;
}

std::string DecisionFileText(const std::vector<DecisionLine>& lines)
{
    std::vector<std::string> out = {"event, unused, then per response: task, friend, enemy, player, other, "
                                    "vehicle, foot and six spare values"};
    for (const DecisionLine& line : lines)
        out.push_back(DecisionLineText(line));
    return TextLines(out);
}

std::string EventRowsText(const std::vector<std::pair<std::string, int32_t>>& events)
{
    std::vector<std::string> out;
    for (const auto& [name, id] : events)
        out.push_back(name + " " + std::to_string(id));
    return TextLines(out);
}

std::string PedTypesText(const std::vector<PedTypeRelationsEntry>& entries)
{
    std::vector<std::string> out = {"# ped types and how they feel about the others"};
    for (const PedTypeRelationsEntry& e : entries) {
        out.push_back(e.type);
        // The leading tab sets a relation line apart from a type line, which starts at the first
        // column.
        for (const auto& [keyword, types] : e.relations) {
            std::string line = "\t" + keyword;
            for (const std::string& t : types)
                line += " " + t;
            out.push_back(line);
        }
    }
    return TextLines(out);
}

} // namespace testkit
