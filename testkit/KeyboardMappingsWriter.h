#pragma once
#include <string>
#include <vector>

namespace testkit {

// One line of the keyboard mapping file: key field, mapping field, negate field.
struct KeyboardMapping {
    std::string key;
    std::string mapping;
    std::string negate;
};

// The keyboard mapping file "KeyboardMappings.cfg": the two comment lines the game writes, then one line per
// mapping with its fields joined by the separator, each line ended by a line feed.
std::string KeyboardMappingsText(const std::vector<KeyboardMapping>& mappings, const std::string& separator = " ");

// The 96 default bindings of the keyboard handler, in order, as the game writes them.
std::vector<KeyboardMapping> DefaultKeyboardMappings();

} // namespace testkit
