/*
 * Turns the library's data files into raw bytes and leading integers, answering bad input with 0
 * or false.
 */
#include "appsengine/appsengine/DataText.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "OS/OsHostPaths.h"

int32_t DataLeadingInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    // The test on value ends the loop once it passes INT32_MAX, so the 64-bit sum cannot overflow:
    // "99999999999" stops at 9999999999 and is clamped to 2147483647.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value <= INT32_MAX; i++)
        value = value * 10 + (text[i] - '0');
    value = negative ? -value : value;
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool ReadDataXml(const std::string& name, std::string& bytes)
{
    std::ifstream file(OsHostGetFolders().dataFolder + "/" + name + ".xml", std::ios::binary);
    // A failed open leaves the caller's bytes unchanged.
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}
