/*
 * Checks how SplitNodeName strips one suffix from a node name, copies the rest into the caller's
 * buffer and returns whether the name was a damaged part.
 */
#include <gtest/gtest.h>

#include <string>

#include "Code/streaming/ModelFileLoader.h"

namespace {

TEST(SplitNodeName, SuffixRules)
{
    struct Case {
        const char* name;
        const char* base;
        bool damaged;
    } cases[] = {
        {"door_dam", "door", true},
        {"door_DAM", "door_DAM", false}, // upper case is not the damaged suffix
        {"bonnet_l0", "bonnet", false},
        {"bonnet_L0", "bonnet", false},
        {"bonnet_l1", "bonnet_l1", false},
        {"wheel", "wheel", false},
        {"_dam", "", true},
        {"", "", false},
        {"x_l0_dam", "x_l0", true}, // only one suffix is stripped
    };
    for (const Case& c : cases) {
        char base[32];
        EXPECT_EQ(SplitNodeName(c.name, base, sizeof(base)), c.damaged) << c.name;
        EXPECT_EQ(std::string(base), c.base) << c.name;
    }
}

TEST(SplitNodeName, BaseIsCutToItsBuffer)
{
    // Room for three letters and the terminator, so "longname" becomes "lon". The suffix is still
    // recognised although it lies far beyond the cut.
    char base[4];
    EXPECT_TRUE(SplitNodeName("longname_dam", base, sizeof(base)));
    EXPECT_EQ(std::string(base), "lon");
}

} // namespace
