#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

// Text of a data file: each line followed by the line end (CR LF by default, as the game's files have).
std::string TextLines(std::initializer_list<std::string_view> lines, std::string_view eol = "\r\n");
std::string TextLines(const std::vector<std::string>& lines, std::string_view eol = "\r\n");

} // namespace testkit
