/*
 * Checks how a machine name and a tablet flag become a model, a tier and a phone flag, and how a
 * locale code becomes a language id. Detection stores its result for the getters to read, so it
 * has to run before them.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "OS/OsDevice.h"

namespace {

TEST(OsDevice, MachineNamesPickTheFirstMatchingRow)
{
    struct Case {
        const char* machine;
        bool tablet;
        int32_t model, tier, phone;
    };
    const Case cases[] = {
        {"iPad3,4", true, 14, 5, 0},    {"iPad3,2", true, 13, 3, 0},  {"iPhone10,1", false, 26, 18, 1},
        {"iPhone9,3", false, 7, 11, 1}, {"x86_64", false, 12, 2, 1},  {"iPod6,1", false, 9, 4, 1},
        {"iPad6,8", true, 20, 10, 0},   {"Linux-x86_64", true, 26, 18, 0},
    };
    for (const Case& c : cases) {
        OsDeviceDetectFrom(c.machine, c.tablet);
        EXPECT_EQ(OsDeviceModelId(), c.model) << c.machine;
        EXPECT_EQ(OsDevicePerformanceTier(), c.tier) << c.machine;
        EXPECT_EQ(OsDeviceIsPhone(), c.phone) << c.machine;
    }
}

TEST(OsDevice, HostIsATopTierDesktop)
{
    OsDeviceDetect();
    EXPECT_EQ(OsDevicePerformanceTier(), 18);
    EXPECT_EQ(OsDeviceIsPhone(), 0);
    EXPECT_NE(std::string(OsGetMachineName()), "");
    EXPECT_EQ(OsSkipKeyBindings(), -1);
}

TEST(OsDevice, LanguageFromPreferredLanguage)
{
    struct Case {
        const char* code;
        int32_t id;
    };
    // Region and encoding do not matter for "pt-BR" and "pt_BR.UTF-8", both 9. "C" and "POSIX"
    // count as English, 0, while an empty or unknown code gives 20, the same as "fi".
    const Case cases[] = {{"pt-BR", 9}, {"pt_BR.UTF-8", 9}, {"nb-NO", 19}, {"fi", 20},  {"en_US.UTF-8", 0},
                          {"de", 8},    {"ja_JP", 14},      {"C", 0},      {"POSIX", 0}, {"", 20}, {"x", 20}};
    for (const Case& c : cases)
        EXPECT_EQ(OsLanguageIdFromCode(c.code), c.id) << c.code;

    setenv("LANGUAGE", "fr_CA:en", 1);
    EXPECT_EQ(OsGetLanguage(), 7);
    // LANGUAGE is removed so that the next check reads LC_ALL alone.
    unsetenv("LANGUAGE");
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    EXPECT_EQ(OsGetLanguage(), 11);
    unsetenv("LC_ALL");
}

} // namespace
