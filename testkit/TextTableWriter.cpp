/*
 * Joins lines into one string and puts the line end after each, the last included, so no lines
 * give an empty string.
 */
#include "testkit/TextTableWriter.h"

namespace testkit {

std::string TextLines(std::initializer_list<std::string_view> lines, std::string_view eol)
{
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += eol;
    }
    return text;
}

std::string TextLines(const std::vector<std::string>& lines, std::string_view eol)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += eol;
    }
    return text;
}

} // namespace testkit
