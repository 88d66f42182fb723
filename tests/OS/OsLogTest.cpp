/*
 * Checks the log sink: a callback appends the text it gets to a vector passed as the user pointer,
 * and the captured lines are compared once the sink is removed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OS/OsLog.h"

namespace {

void Collect(const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); }

TEST(OsLog, SinkReceivesEachFormattedLineUntilRemoved)
{
    std::vector<std::string> lines;
    OsLogSetSink(Collect, &lines);
    OsLogFormat("archive %s: %d entries", "gta3.img", 12);
    OsLogString("plain text");
    OsLogString(nullptr);
    // A 3000-character argument shows that formatting does not cut long lines.
    const std::string longText(3000, 'x');
    OsLogFormat("long %s end", longText.c_str());
    OsLogSetSink(nullptr, nullptr);
    OsLogString("not captured");

    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "archive gta3.img: 12 entries");
    EXPECT_EQ(lines[1], "plain text");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "long " + longText + " end");
}

} // namespace
