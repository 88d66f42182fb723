/*
 * Runs ReadIniFile against a temporary data folder for a missing file and for files with
 * out-of-range, absent and malformed lines. A value of 10 comes back as 3 and 0.2 as 0.5, and a
 * bad first line does not stop the second from being read.
 */
#include <gtest/gtest.h>

#include "Code/Core/FileAccess.h"
#include "Code/Core/IniFile.h"
#include "Code/paths/CarPopulation.h"
#include "Code/peds/PedPopulation.h"
#include "OS/OsFile.h"
#include "testkit/TempFolders.h"

namespace {

TEST(IniFile, ValuesAreClampedAndLimitsAlwaysSet)
{
    const struct {
        const char* contents;   // null: no file
        float v1, v2;
    } cases[] = {
        {nullptr, 1.0f, 1.0f},
        {"10\r\n0.2\r\n", 3.0f, 0.5f},
        {"1.5\n", 1.5f, 1.0f},
        {"fast\n2", 1.0f, 2.0f},
    };
    for (const auto& c : cases) {
        testkit::TempFolders folders;
        if (c.contents)
            folders.WriteData("VRX3.INI", c.contents);
        folders.Install();
        OsBundleIndexReset();
        CFileAccess::SelectDataFolder("DATA");   // the reader goes back to the data root itself
        iniValue1 = iniValue2 = 1.0f;
        // Zeroed so that 25 and 12 can only come from the call below.
        pedPopulationMax = carPopulationMax = 0;
        ReadIniFile();
        EXPECT_FLOAT_EQ(iniValue1, c.v1) << (c.contents ? c.contents : "no file");
        EXPECT_FLOAT_EQ(iniValue2, c.v2) << (c.contents ? c.contents : "no file");
        EXPECT_EQ(pedPopulationMax, 25);
        EXPECT_EQ(carPopulationMax, 12);
    }
    OsBundleIndexReset();
}

} // namespace
