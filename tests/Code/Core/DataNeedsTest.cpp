#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "Code/Core/DataNeeds.h"

namespace {

TEST(DataNeedsTest, FindMatchesEveryRowByItsPathWithoutRegardToCaseOrSlashes)
{
    for (const CDataNeeds::Need& need : CDataNeeds::All()) {
        const std::string path = CDataNeeds::Path(need);
        std::string folded = path;
        for (char& c : folded)
            c = c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Rows may share a name; the first row of that path is found.
        const CDataNeeds::Need* found = CDataNeeds::Find(path.c_str());
        ASSERT_NE(found, nullptr) << path;
        EXPECT_EQ(CDataNeeds::Path(*found), path);
        EXPECT_EQ(CDataNeeds::Find(folded.c_str()), found) << folded;
    }
}

TEST(DataNeedsTest, FindRefusesPartsAndExtensionsOfAPath)
{
    // A layout file is listed with its folder: its bare name, a longer name and a cut one name no row.
    for (const char* name : {"TouchDefaultTablet4x3.cfg", "data\\TouchDefaultTablet4x3.cfgx", "data\\TouchDefault",
                             "data\\", "data", "", "DATA\\HANDLING.CF", "DATA\\HANDLING.CFG2", "xDATA\\HANDLING.CFG"})
        EXPECT_EQ(CDataNeeds::Find(name), nullptr) << name;
    EXPECT_NE(CDataNeeds::Find("data/touchdefaulttablet4x3.CFG"), nullptr);
    EXPECT_EQ(CDataNeeds::Find(nullptr), nullptr);
}

} // namespace
