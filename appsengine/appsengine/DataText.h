#pragma once

#include <cstdint>
#include <string>

// Small readers shared by the library's data files.

// The leading decimal integer after leading white space, held to 32 bits; 0 when there is none.
int32_t DataLeadingInteger(const std::string& text);

// The bytes of "<name>.xml" in the data folder; false when it cannot be opened.
bool ReadDataXml(const std::string& name, std::string& bytes);
