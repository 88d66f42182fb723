#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace onlinetest {

// The URLs the modules hand to the HTTP slots to start GET and POST requests (the linker sends those calls through
// a recorder first, tests/CMakeLists.txt), in order, since the last Clear.
std::vector<std::string> StartedUrls();
void ClearStartedUrls();
// The recorded URLs whose text contains the piece.
std::vector<std::string> StartedUrlsWith(const std::string& piece);
// Success when at least one recorded URL contains the piece and every such URL is https.
::testing::AssertionResult StartedOverHttps(const std::string& piece);

} // namespace onlinetest
