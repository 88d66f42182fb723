#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// A program key list ("scache.txt", "scache_small.txt", "scache_small_low.txt"): one hexadecimal key per line.
// prefixed writes "0x2a" in place of "2a"; crlf ends lines with "\r\n".
std::string ShaderKeyListText(const std::vector<uint32_t>& keys, bool prefixed = false, bool crlf = false);

} // namespace testkit
