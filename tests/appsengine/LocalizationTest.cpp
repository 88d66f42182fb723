#include <gtest/gtest.h>

#include <cstdlib>
#include <atomic>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "OS/OsHostPaths.h"
#include "OS/OsUserDefaults.h"
#include "appsengine/AppsEngine.h"
#include "testkit/TempFolders.h"

namespace {

// Holds the locale variables for a test and puts them back afterwards.
class LocaleScope {
public:
    explicit LocaleScope(const char* locale)
    {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            m_saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
        if (locale)
            setenv("LANG", locale, 1);
    }
    ~LocaleScope()
    {
        for (size_t i = 0; i < m_saved.size(); i++) {
            if (m_saved[i])
                setenv(kNames[i], m_saved[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }

private:
    static constexpr const char* kNames[4] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> m_saved;
};

// A data folder with the main table, a German one and, beside the data folder, a table no code may reach.
class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = OsHostGetFolders();
        m_folders.WriteData("Localizable.strings", "/* main */\n\"Hello\" = \"Hello\";\n\"Legal\" = \"Allµrights\";\n");
        m_folders.WriteData("de.lproj/Localizable.strings", "\"Hello\" = \"Hallo\";\n");
        const std::string outside = m_folders.Root() + "/x.lproj/Localizable.strings";
        const std::string table = "\"Hello\" = \"Outside\";\n";
        testkit::WriteFile(outside, table.data(), table.size());
        m_folders.Install();
    }
    void TearDown() override
    {
        OsHostSetFolders(m_previous);
        Localization::removeStoredLanguages();
        LocaleScope none(nullptr);
        Localization::getCurrentLanguage();   // back to the main bundle of the folder in force
    }

    testkit::TempFolders m_folders;
    OsHostFolders m_previous;
};

TEST_F(LocalizationTest, TheChosenLanguagesTableAnswersAndUnknownCodesFallBackToTheMainTable)
{
    AppSetLanguage("de");
    EXPECT_EQ(Localization::getCurrentLanguage(), "de");
    EXPECT_EQ(Localization::getStringWithKey("Hello"), "Hallo");
    // A key the table lacks yields the key itself.
    EXPECT_EQ(Localization::getStringWithKey("Legal"), "Legal");

    // No folder for the code: the main table, the code still the current language. A code is never a path.
    for (const char* code : {"fr", "../x", "../../data/../x"}) {
        Localization::setCurrentLanguage(code, true);
        EXPECT_EQ(Localization::getCurrentLanguage(), code);
        EXPECT_EQ(Localization::getStringWithKey("Hello"), "Hello") << code;
    }
    // The micro sign of a table stands for a no-break space.
    EXPECT_EQ(Localization::getStringWithKey("Legal"), "All\xC2\xA0rights");
}

TEST_F(LocalizationTest, WithoutAStoredChoiceTheHostLanguagePicksTheBundleOnceAndNoLanguageMeansEnglish)
{
    Localization::removeStoredLanguages();
    {
        // No language at all: English from the main table.
        LocaleScope c("C");
        EXPECT_EQ(Localization::getCurrentLanguage(), "en");
        EXPECT_EQ(Localization::getStringWithKey("Hello"), "Hello");
    }
    {
        // The host's language is the current one, but the bundle already chosen stays.
        LocaleScope german("de_DE.UTF-8");
        EXPECT_EQ(Localization::getCurrentLanguage(), "de");
        EXPECT_EQ(Localization::getStringWithKey("Hello"), "Hello");
        // Only a choice changes it; removing the choice again keeps the bundle too.
        AppSetLanguage("de");
        Localization::removeStoredLanguages();
        EXPECT_EQ(Localization::getCurrentLanguage(), "de");
        EXPECT_EQ(Localization::getStringWithKey("Hello"), "Hallo");
    }
}

TEST_F(LocalizationTest, TheChoiceIsStoredInTheUserDefaultsAndTheLaunchRemovesIt)
{
    AppSetLanguage("de");
    EXPECT_EQ(OsUserDefaultsGetStringArray("AppleLanguages"), std::vector<std::string>{"de"});
    EXPECT_TRUE(testkit::FileExists(m_folders.UserFolder() + "/UserDefaults.json"));
    // A stored list read back (as after a restart) picks its first code.
    OsUserDefaultsSetStringArray("AppleLanguages", {"fr", "de"});
    EXPECT_EQ(Localization::getCurrentLanguage(), "fr");
    Localization::removeStoredLanguages();
    EXPECT_EQ(OsUserDefaultsGetStringArray("AppleLanguages"), std::nullopt);
    LocaleScope c("C");
    EXPECT_EQ(Localization::getCurrentLanguage(), "en");
}

TEST_F(LocalizationTest, LookupsStayWholeWhileAnotherThreadSwitchesTheLanguage)
{
    std::atomic<bool> done{false};
    std::thread game([&] {
        for (int i = 0; i < 100; i++)
            AppSetLanguage(i % 2 ? "de" : "en");
        done = true;
    });
    while (!done) {
        const std::string text = Localization::getStringWithKey("Hello");
        ASSERT_TRUE(text == "Hello" || text == "Hallo") << text;
    }
    game.join();
    EXPECT_EQ(Localization::getStringWithKey("Hello"), "Hallo");
}

TEST_F(LocalizationTest, TablesReadTheirWholeTextFormAndABrokenTableAnswersNothing)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* key;
        const char* text;
    };
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("\"\0K\0\"\0=\0\"\0\xE9\0\"\0;\0", 16);
    const std::vector<Case> cases = {
        {"comments", "// a\n\"K\" /* b */ = /* c */ \"v\"; // d\n", "K", "v"},
        {"escapes", "\"K\" = \"a\\\"b\\\\c\\nd\\U00e9\";", "K", "a\"b\\c\nd\xC3\xA9"},
        {"unquoted words", "K = value_1.2;", "K", "value_1.2"},
        {"a lone key", "\"K\";", "K", "K"},
        {"a UTF-8 mark", "\xEF\xBB\xBF\"K\" = \"v\";", "K", "v"},
        {"UTF-16 with its mark", utf16, "K", "\xC3\xA9"},
        {"an empty text", "\"K\" = \"\";", "K", "K"},
        {"a missing semicolon", "\"K\" = \"v\"\n\"L\" = \"w\";", "K", "K"},
        {"an open quote", "\"K\" = \"v;", "K", "K"},
        {"an open comment", "\"K\" = \"v\"; /*", "K", "K"},
    };
    for (const Case& c : cases) {
        m_folders.WriteData("fr.lproj/Localizable.strings", c.bytes);
        AppSetLanguage("fr");
        EXPECT_EQ(Localization::getStringWithKey(c.key), c.text) << c.what;
    }
}

} // namespace
