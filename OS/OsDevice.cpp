/*
 * Turns the machine name and the locale environment variables into small numbers and strings that
 * callers can query. Detection writes tier, model id and phone flag into file-level variables, and
 * the getters just return them, so until a detection call has run they give the initial values.
 * Language and country are not stored: each call reads the environment again. Numeric language ids
 * come from the first two letters of the locale, while the string functions cut the text at its
 * separators.
 */
#include "OS/OsDevice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/utsname.h>

namespace {

struct DeviceRow {
    const char* prefix;
    int32_t modelId;
    int32_t tier;
};

// Rows are tried from the top and the first matching prefix wins, so exact names must stay above
// the shorter prefix that covers them. "iPad3,2" stops at its own row with model 13, tier 3;
// "iPad3,4" passes those rows and falls to "iPad3," with model 14, tier 5.
const DeviceRow kDeviceTable[] = {
    {"iPhone2,1", 0, 0}, {"iPhone3,", 1, 1},  {"iPhone4,1", 2, 2}, {"iPhone5", 3, 4},   {"iPhone6", 4, 6},
    {"iPhone7", 5, 7},   {"iPhone8", 6, 9},   {"iPhone9", 7, 11},  {"iPod4,", 8, 1},    {"iPod5,", 9, 4},
    {"iPod6,", 9, 4},    {"iPod7,", 10, 7},   {"iPad1,", 11, 1},   {"iPad2,", 12, 2},   {"iPad3,1", 13, 3},
    {"iPad3,2", 13, 3},  {"iPad3,3", 13, 3},  {"iPad3,", 14, 5},   {"iPad4,1", 15, 6},  {"iPad4,2", 15, 6},
    {"iPad4,3", 15, 6},  {"iPad4,4", 17, 6},  {"iPad4,5", 17, 6},  {"iPad4,6", 17, 6},  {"iPad4,7", 18, 6},
    {"iPad4,8", 18, 6},  {"iPad4,9", 18, 6},  {"iPad5,1", 19, 7},  {"iPad5,2", 19, 7},  {"iPad5,3", 16, 8},
    {"iPad5,4", 16, 8},  {"iPad6,3", 21, 10}, {"iPad6,4", 21, 10}, {"iPad6,7", 20, 10}, {"iPad6,8", 20, 10},
    {"", 0, 0},
};

struct LanguageRow {
    const char* code;
    int32_t id;
};

const LanguageRow kLanguages[] = {
    {"en", 0},  {"es", 5},  {"fr", 7},  {"de", 8},  {"pt", 9},  {"it", 10}, {"ru", 11}, {"zh", 12},
    {"ar", 13}, {"ja", 14}, {"ko", 15}, {"sv", 18}, {"no", 19}, {"nb", 19}, {"nn", 19},
};

int32_t g_tier = 18;
int32_t g_isPhone = 1;
int32_t g_modelId = 26;
char g_machineName[160] = "";

// The host's preferred language as a locale string: LANGUAGE's first entry, else LC_ALL, LC_MESSAGES, LANG.
const char* HostPreferredLanguage()
{
    // The buffer is reused, so a pointer returned from the LANGUAGE branch shows new text after
    // the next call; copy it to keep it.
    static char first[32];
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        size_t n = std::strcspn(list, ":");
        // Entries longer than 31 characters are cut to leave room for the terminator.
        if (n >= sizeof first)
            n = sizeof first - 1;
        std::memcpy(first, list, n);
        first[n] = '\0';
        return first;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v)
            return v;
    }
    return "";
}

} // namespace

void OsDeviceDetectFrom(const char* machineName, bool tabletIdiom)
{
    // Defaults go in first, so a null or unmatched name leaves tier 18 and model 26 rather than
    // values from an earlier call.
    g_tier = 18;
    g_modelId = 26;
    g_isPhone = tabletIdiom ? 0 : 1;
    if (!machineName)
        return;
    // Whole-string comparison: "Linux-x86_64" does not match here.
    if (std::strcmp(machineName, "i386") == 0 || std::strcmp(machineName, "x86_64") == 0) {
        g_tier = 2;
        g_modelId = 12;
        return;
    }
    for (const DeviceRow& row : kDeviceTable) {
        size_t n = std::strlen(row.prefix);
        // The empty prefix ends the table. Compared over zero characters it would match every
        // name, so the loop must stop before the comparison.
        if (n == 0)
            break;
        if (std::strncmp(machineName, row.prefix, n) == 0) {
            g_modelId = row.modelId;
            g_tier = row.tier;
            return;
        }
    }
}

void OsDeviceDetect()
{
    // The host names itself by system and architecture, so it is neither a table row nor the simulator: a
    // desktop-class device keeps the top tier, and a desktop screen lays out like a tablet, not a phone.
    utsname u{};
    uname(&u);
    std::snprintf(g_machineName, sizeof g_machineName, "%s-%s", u.sysname, u.machine);
    OsDeviceDetectFrom(g_machineName, true);
}

int32_t OsDevicePerformanceTier() { return g_tier; }
int32_t OsDeviceIsPhone() { return g_isPhone; }
int32_t OsDeviceModelId() { return g_modelId; }

const char* OsGetMachineName()
{
    // Fills the name on first use if detection has not done so, without touching tier, model or
    // phone flag.
    if (!g_machineName[0]) {
        utsname u{};
        uname(&u);
        std::snprintf(g_machineName, sizeof g_machineName, "%s-%s", u.sysname, u.machine);
    }
    return g_machineName;
}

int32_t OsLanguageIdFromCode(const char* preferredLanguage)
{
    char code[3] = {};
    if (preferredLanguage) {
        code[0] = preferredLanguage[0];
        // The second character is read only when the first is not the terminator, so an empty
        // string is not read past its end.
        code[1] = code[0] ? preferredLanguage[1] : '\0';
    }
    // The host's "C" and "POSIX" locales name no language: they read as English.
    if ((code[0] == 'C' && (code[1] == '\0' || code[1] == '.')) || std::strncmp(preferredLanguage ? preferredLanguage : "", "POSIX", 5) == 0)
        return 0;
    // Matching is case-sensitive and ignores the region: "pt_BR.UTF-8" becomes "pt" and gives 9.
    // Null, empty and unlisted codes end at 20.
    for (const LanguageRow& row : kLanguages)
        if (std::strcmp(code, row.code) == 0)
            return row.id;
    return 20;
}

int32_t OsGetLanguage()
{
    const char* preferred = HostPreferredLanguage();
    char code[3] = {preferred[0], preferred[0] ? preferred[1] : '\0', '\0'};
    std::printf("LANGUAGE %s\n", code);
    // With no language set, "C" is passed instead of the empty string, giving 0 (English) rather
    // than 20.
    return OsLanguageIdFromCode(*preferred ? preferred : "C");
}

const char* OsPreferredLocale() { return HostPreferredLanguage(); }

namespace {

// The first of LC_ALL, LC_MESSAGES and LANG that is set, or null.
const char* HostLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v)
            return v;
    }
    return nullptr;
}

} // namespace

std::string OsPreferredLanguage()
{
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        // "pt_BR.UTF-8:en" is cut at the dot and becomes "pt-BR".
        std::string first(list, std::strcspn(list, ":.@"));
        for (char& c : first)
            if (c == '_')
                c = '-';
        return first;
    }
    const char* locale = HostLocale();
    if (!locale)
        return std::string();
    const std::string language(locale, std::strcspn(locale, "_.@"));
    return language == "C" || language == "POSIX" ? std::string() : language;
}

std::string OsLocaleCountry()
{
    const char* locale = HostLocale();
    if (!locale)
        return std::string();
    const size_t language = std::strcspn(locale, "_.@");
    // A country exists only if the language part ended at an underscore. "en_GB.UTF-8" stops at
    // index 2 and yields "GB"; "C.UTF-8" stops at the dot and yields nothing.
    if (locale[language] != '_')
        return std::string();
    return std::string(locale + language + 1, std::strcspn(locale + language + 1, ".@"));
}

void OsSetPreferredResolution(int32_t, int32_t) {}

int32_t OsSkipKeyBindings() { return -1; }
