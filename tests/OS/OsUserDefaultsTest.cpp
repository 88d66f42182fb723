/*
 * Writes defaults files into temporary folders, reads and changes them through the OsUserDefaults
 * calls, and collects what is logged meanwhile through a sink. The sink points at a local vector,
 * so it is removed before that vector goes out of scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OS/OsLog.h"
#include "OS/OsUserDefaults.h"
#include "testkit/TempFolders.h"

namespace {

void CaptureLine(const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); }

// A damaged defaults file reads as empty defaults, says so in one line naming the file and what was wrong, and is
// replaced by the next change.
TEST(OsUserDefaultsTest, ADamagedFileIsLoggedOnceAndReadAsEmpty)
{
    struct Case {
        const char* bytes;
        const char* what;
    };
    // The first text lacks its closing bracket and brace; the last is valid JSON with the wrong
    // type at the top.
    const Case cases[] = {
        {"{\"AppleLanguages\": [\"fr\"", "not JSON, 24 bytes"},
        {"", "not JSON, 0 bytes"},
        {"[\"fr\"]", "a JSON array, not an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        testkit::TempFolders folders;
        folders.Install();
        folders.WriteUser("UserDefaults.json", std::string(c.bytes));
        std::vector<std::string> lines;
        OsLogSetSink(CaptureLine, &lines);
        EXPECT_EQ(OsUserDefaultsGetStringArray("AppleLanguages"), std::nullopt);
        EXPECT_EQ(OsUserDefaultsGetJson("AppleLanguages"), std::nullopt);
        // The first change replaces the damaged file; the second must keep the value the first one
        // stored.
        OsUserDefaultsSetJson("AutoSignIn", "true");
        OsUserDefaultsSetJson("Email", "\"a@b.c\"");
        OsLogSetSink(nullptr, nullptr);
        // One line for two reads and two changes: the damage is not reported again at each access.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("UserDefaults.json"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.what), std::string::npos) << lines[0];
        EXPECT_EQ(OsUserDefaultsGetJson("AutoSignIn"), "true");
        EXPECT_EQ(OsUserDefaultsGetJson("Email"), "\"a@b.c\"");
    }

    // A missing file is no damage.
    testkit::TempFolders folders;
    folders.Install();
    std::vector<std::string> lines;
    OsLogSetSink(CaptureLine, &lines);
    EXPECT_EQ(OsUserDefaultsGetJson("AutoSignIn"), std::nullopt);
    OsLogSetSink(nullptr, nullptr);
    // Nothing may be logged here, although the read finds no value either.
    EXPECT_TRUE(lines.empty());
}

} // namespace
