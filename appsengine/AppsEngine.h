#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "OS/ui/UiView.h"
#include "appsengine/appsengine/audio/ZVAudio.h"
#include "appsengine/appsengine/ui/AlertBox.h"

// The apps-engine UI library as the application shell uses it: alert boxes, the intro flag, localised texts and
// the library's sound sequences.

// Process-wide switches flipped as the intro animation and the online service's splash screen come and go; every flip
// hides the status bar.
class appsengine {
public:
    static void isIntroHidden(bool hidden);
    static void isSplashScreenHidden(bool hidden);
    // Hides the key window's status bar, whatever the argument.
    static void showStatusBar(bool show);
    // The stored flags.
    static bool introHiddenFlag();
    static bool splashScreenHiddenFlag();
};

// Localised texts from per-language string tables in the application bundle (the data folder): the folder
// "<code>.lproj" holds a language's table "Localizable.strings", the bundle itself the main one. The language choice is
// the user defaults' "AppleLanguages" list; without one, the host's preferred language answers.
class Localization {
public:
    // The text for the key from the language bundle's table, each micro sign turned into a no-break space; an unknown
    // key yields the key itself.
    static std::string getStringWithKey(const std::string& key);
    // The current language code ("en" when no language is known, which also makes the bundle the main one).
    static std::string getCurrentLanguage();
    // Makes the code the current language; the flag is not used.
    static void setCurrentLanguage(const std::string& code, bool flag);
    // Logs the stored "AppleLanguages" list.
    static void printLangauges();
    // Removes the stored "AppleLanguages" list (the shell does so at every launch); the bundle in use stays.
    static void removeStoredLanguages();
};

// The face of the application bundle's font, the one the alert boxes and the online service's screens draw in.
inline constexpr UiFontFace kAppBundleFontFace = UiFontFace::SansBold;

// The text for the key from the application bundle's own string table, whatever the language; the key itself when the
// table has no such key (an empty text stays empty).
std::string AppBundleString(const std::string& key);

// The engine's language choice: setCurrentLanguage with the code.
void AppSetLanguage(const char* code);
