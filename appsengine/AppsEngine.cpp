#include "appsengine/AppsEngine.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "OS/AppEngineHooks.h"
#include "OS/OsDevice.h"
#include "OS/OsHostPaths.h"
#include "OS/OsLog.h"
#include "OS/OsUserDefaults.h"
#include "OS/OsUtf8.h"

namespace {

bool g_introHidden = false, g_splashHidden = false;

} // namespace

void appsengine::isIntroHidden(bool hidden)
{
    g_introHidden = hidden;
    showStatusBar(hidden && g_splashHidden);
}

void appsengine::isSplashScreenHidden(bool hidden)
{
    g_splashHidden = hidden;
    showStatusBar(hidden && g_introHidden);
}

void appsengine::showStatusBar(bool)
{
    if (UiWindow* w = UiWindow::KeyWindow())
        w->statusBarHidden = true;
}

bool appsengine::introHiddenFlag() { return g_introHidden; }
bool appsengine::splashScreenHiddenFlag() { return g_splashHidden; }

// ---- Localization ----

namespace {

// The language bundle: the folder whose string table answers lookups, and that table. The game thread swaps it
// when the player picks a language while the UI thread looks texts up, so both hold the lock.
std::mutex g_languageLock;
bool g_bundleSet = false;
std::string g_bundleFolder;
std::map<std::string, std::string> g_table;

constexpr const char* kTableName = "Localizable.strings";
constexpr const char* kLanguagesKey = "AppleLanguages";

// A table file as UTF-8: UTF-16 with its byte-order mark is converted, a UTF-8 mark dropped.
std::string TableText(const std::string& bytes)
{
    if (bytes.size() >= 2 && ((uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) ||
                              (uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF))) {
        const bool little = uint8_t(bytes[0]) == 0xFF;
        std::string out;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            uint32_t c = little ? uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8
                                : uint8_t(bytes[i]) << 8 | uint8_t(bytes[i + 1]);
            if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
                const uint32_t low = little ? uint8_t(bytes[i + 2]) | uint8_t(bytes[i + 3]) << 8
                                            : uint8_t(bytes[i + 2]) << 8 | uint8_t(bytes[i + 3]);
                if (low >= 0xDC00 && low < 0xE000) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            OsAppendUtf8(out, c);
        }
        return out;
    }
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return bytes.substr(3);
    return bytes;
}

// The text form of a string table: `"key" = "value";` entries (a lone `"key";` maps the key to itself), with
// /* */ and // comments; quoted strings take the escapes \" \\ \n \t \r and \Uxxxx. Words of letters, digits and
// _ . - : / $ may stand unquoted. False when the text is not a table.
bool ParseStringTable(const std::string& text, std::map<std::string, std::string>& out)
{
    size_t i = 0;
    auto skip = [&] {
        for (;;) {
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
                i++;
            if (text.compare(i, 2, "//") == 0) {
                i = text.find('\n', i);
                i = i == std::string::npos ? text.size() : i;
            } else if (text.compare(i, 2, "/*") == 0) {
                const size_t end = text.find("*/", i + 2);
                if (end == std::string::npos)
                    return false;
                i = end + 2;
            } else {
                return true;
            }
        }
    };
    auto token = [&](std::string& s) {
        s.clear();
        if (i < text.size() && text[i] == '"') {
            for (i++; i < text.size() && text[i] != '"'; i++) {
                if (text[i] != '\\') {
                    s += text[i];
                    continue;
                }
                if (++i >= text.size())
                    return false;
                const char e = text[i];
                if (e == 'n')
                    s += '\n';
                else if (e == 't')
                    s += '\t';
                else if (e == 'r')
                    s += '\r';
                else if (e == 'U' || e == 'u') {
                    uint32_t c = 0;
                    for (int d = 0; d < 4; d++) {
                        if (++i >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i])))
                            return false;
                        c = c * 16 + static_cast<uint32_t>(std::stoi(std::string(1, text[i]), nullptr, 16));
                    }
                    OsAppendUtf8(s, c);
                } else
                    s += e;
            }
            if (i >= text.size())
                return false;
            i++;
            return true;
        }
        const size_t start = i;
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) ||
                                   std::strchr("_.-:/$", text[i]) != nullptr))
            i++;
        s = text.substr(start, i - start);
        return i > start;
    };
    std::string key, value;
    while (skip() && i < text.size()) {
        if (!token(key) || !skip())
            return false;
        if (i < text.size() && text[i] == ';') {
            out[key] = key;
            i++;
            continue;
        }
        if (i >= text.size() || text[i] != '=')
            return false;
        i++;
        if (!skip() || !token(value) || !skip() || i >= text.size() || text[i] != ';')
            return false;
        i++;
        out[key] = value;
    }
    return i >= text.size();
}

// The string table of a bundle folder; a table that is missing or not readable answers nothing, so every key
// yields itself.
std::map<std::string, std::string> ReadBundleTable(const std::string& folder)
{
    std::ifstream file(folder + "/" + kTableName, std::ios::binary);
    if (!file)
        return {};
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::map<std::string, std::string> table;
    if (ParseStringTable(TableText(bytes.str()), table))
        return table;
    OsLogFormat("string table %s/%s is not readable", folder.c_str(), kTableName);
    return {};
}

// Makes the folder the language bundle. The table is read before the lock is taken; the caller holds none.
void UseBundle(const std::string& folder)
{
    std::map<std::string, std::string> table = ReadBundleTable(folder);
    std::lock_guard<std::mutex> hold(g_languageLock);
    g_bundleSet = true;
    g_bundleFolder = folder;
    g_table = std::move(table);
}

bool BundleSet()
{
    std::lock_guard<std::mutex> hold(g_languageLock);
    return g_bundleSet;
}

// The bundle of a language: its "<code>.lproj" folder in the application bundle, the application bundle itself
// when there is none. Codes are names, never paths.
std::string LanguageBundle(const std::string& code)
{
    const std::string main = OsHostGetFolders().dataFolder;
    const bool name = !code.empty() && code.size() <= 32 && std::all_of(code.begin(), code.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
    std::error_code error;
    if (name && std::filesystem::is_directory(main + "/" + code + ".lproj", error))
        return main + "/" + code + ".lproj";
    return main;
}

// "AppleLanguages": the stored list, else the host's preferred language ("de" from "de_DE.UTF-8"); none for the
// C and POSIX locales.
std::vector<std::string> PreferredLanguages()
{
    if (std::optional<std::vector<std::string>> stored = OsUserDefaultsGetStringArray(kLanguagesKey);
        stored && !stored->empty())
        return *stored;
    std::string locale = OsPreferredLocale();
    locale = locale.substr(0, locale.find_first_of("_.@"));
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return {};
    return {locale};
}

} // namespace

std::string AppBundleString(const std::string& key)
{
    const std::map<std::string, std::string> table = ReadBundleTable(OsHostGetFolders().dataFolder);
    const auto found = table.find(key);
    return found != table.end() ? found->second : key;
}

std::string Localization::getStringWithKey(const std::string& key)
{
    if (!BundleSet())
        getCurrentLanguage();
    std::string text;
    {
        std::lock_guard<std::mutex> hold(g_languageLock);
        const auto found = g_table.find(key);
        text = found != g_table.end() && !found->second.empty() ? found->second : key;
    }
    for (size_t at = text.find("\xC2\xB5"); at != std::string::npos; at = text.find("\xC2\xB5", at + 2))
        text[at + 1] = static_cast<char>(0xA0);
    return text;
}

std::string Localization::getCurrentLanguage()
{
    const std::vector<std::string> languages = PreferredLanguages();
    if (languages.empty()) {
        UseBundle(OsHostGetFolders().dataFolder);
        return "en";
    }
    if (!BundleSet())
        UseBundle(LanguageBundle(languages[0]));
    return languages[0];
}

void Localization::setCurrentLanguage(const std::string& code, bool)
{
    UseBundle(LanguageBundle(code));
    OsUserDefaultsSetStringArray(kLanguagesKey, {code});
    AppUpdateServiceViews();
}

void Localization::printLangauges()
{
    std::string list = "(";
    for (const std::string& code : PreferredLanguages())
        list += (list.size() > 1 ? ", " : "") + code;
    OsLogFormat("%s)\n", list.c_str());
}

void Localization::removeStoredLanguages() { OsUserDefaultsRemove(kLanguagesKey); }

void AppSetLanguage(const char* code) { Localization::setCurrentLanguage(code ? code : "", false); }
