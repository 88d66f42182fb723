/*
 * Checks the front-end options through static state: the constructor's start-up values, the
 * settings file written and read back, damaged or older files, and the language switch. The
 * fixture puts the user and data folders in temporary places and resets the statics around each
 * test, since those outlive a test body. Settings tests set running values, build or save a file
 * as raw bytes, load it, and then compare the rows, camera, effects and audio state with what the
 * file held. The language test writes small text files, changes the language row and follows the
 * change into the text table and the platform language.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Code/Core/MobileSettings.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/Radio.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/hud/TextTable.h"
#include "Code/script/ScriptEngine.h"
#include "Code/worldfx/FxSystem.h"
#include "OS/OsFile.h"
#include "OS/OsLog.h"
#include "appsengine/AppsEngine.h"
#include "testkit/KtfWriter.h"
#include "testkit/TempFolders.h"

namespace {

// Offset of the first row value: version at 0, camera sensitivity at 4, seen flag at 8, two option
// bytes at 9 and 10, effects quality at 11, row count at 15. Rows follow at 4 bytes each, so row 4
// starts at 19 + 16 = 35.
constexpr size_t kRowsAt = 19;

int32_t Row(const char* key) { return CMobileSettings::FindRow(key); }

// Grows the buffer when the value would pass its end and never shrinks it; a gap is filled with
// zeros. The copy goes through memcpy because offsets such as 11 and 15 are not aligned for an
// int32_t.
void PutI32(std::vector<uint8_t>& bytes, size_t at, int32_t v)
{
    if (bytes.size() < at + 4)
        bytes.resize(at + 4);
    std::memcpy(bytes.data() + at, &v, 4);
}

// The options in a temporary user folder, with the rows at their table defaults and the language English.
class FrontEndOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        CMobileSettings::Init();
        CMobileSettings::loaded = 0;
        CFrontEndOptions::languageIndex = 0;
        CFrontEndOptions::reportedLanguage = 0;
        CFrontEndOptions::settingsSeenFlag = 0;
        CScriptEngine::activeMissionPack = 0;
        CTextTable::Unload(false);
    }
    // The options live in statics shared with later tests, so values the tests change are put back
    // here. The sensitivity of 0.0025 and effects quality of 2 are the same ones the constructor
    // test expects at start-up.
    void TearDown() override
    {
        CTextTable::Unload(false);
        CMobileSettings::Init();
        CMobileSettings::loaded = 0;
        CFrontEndOptions::languageIndex = 0;
        CFrontEndOptions::reportedLanguage = 0;
        CFrontEndOptions::settingsSeenFlag = 0;
        CGameCamera::lookSensitivity = 0.0025f;
        CFxSystem::SetEffectsQuality(2);
        OsBundleIndexReset();
    }
    std::vector<uint8_t> SettingsFile() const { return testkit::ReadFile(folders.UserFolder() + "/vrx_qz.set"); }
    void WriteSettingsFile(const std::vector<uint8_t>& bytes) const { folders.WriteUser("vrx_qz.set", bytes); }
    // A version-8 file with every row at `value` of its own row (clamped to the row's range) and `count` rows.
    static std::vector<uint8_t> File(int32_t version, int32_t count)
    {
        std::vector<uint8_t> bytes;
        PutI32(bytes, 0, version);
        const float sensitivity = 0.005f;
        // Makes room for the fields before the row count, so the writes by index and offset below
        // stay in bounds; PutI32 then grows the buffer for the count and each row.
        bytes.resize(15);
        std::memcpy(bytes.data() + 4, &sensitivity, 4);
        // A seen value of 7 can only come from the file: tests start from 0, and a load that does
        // not reach this byte leaves 1.
        bytes[8] = 7;
        bytes[9] = bytes[10] = 1;
        PutI32(bytes, 11, 1);
        PutI32(bytes, 15, count);
        // A row in the table gets its own minimum. Indexes from kRowCount on have no table entry
        // to read, so they get 1000 + i, for example 1037 at index 37.
        for (int32_t i = 0; i < count; ++i)
            PutI32(bytes, kRowsAt + 4 * static_cast<size_t>(i), i < CMobileSettings::kRowCount
                                                                    ? CMobileSettings::rows[i].minimum
                                                                    : 1000 + i);
        return bytes;
    }

    testkit::TempFolders folders;
};

TEST_F(FrontEndOptionsTest, TheConstructorSetsTheStartUpValues)
{
    // These fields are moved off their start-up values first, so the checks below pass because the
    // constructor wrote them and not because they already held the right value.
    CFrontEndOptions::hudFlag = CFrontEndOptions::showHud = 0;
    CFrontEndOptions::optionBytes[0] = 0;
    CFrontEndOptions::optionBytes[1] = 5;
    CFrontEndOptions::musicVolume = CFrontEndOptions::effectsVolume = 3;
    CFrontEndOptions::languageIndex = 4;
    CFrontEndOptions::reportedLanguage = 4;
    CFxSystem::SetEffectsQuality(0);
    CGameCamera::lookSensitivity = 1.0f;
    CGameCamera::drawDistanceMultiplier = 0.5f;
    CAudioDevice::SetMusicVolume(0.0f);
    CAudioDevice::SetEffectsVolume(0.0f);
    CAudioSystem::SetRadioFilterEnabled(false);
    CAudioSystem::SetRadioArtOption(0);
    CFrontEndOptions::controlScheme = CFrontEndOptions::fadePersistence = CFrontEndOptions::screenRecording = 1;
    CFrontEndOptions::scriptOptionByte = 1;
    CFrontEndOptions::subtitles = 0;
    {
        // Only the construction matters, because the options are static. The object is gone before
        // the checks, so the values must also outlast it.
        CFrontEndOptions options;
    }
    // The fields other subsystems read: the control scheme, the fade persistence, subtitles on, no screen
    // recording and the script's byte down.
    EXPECT_EQ(CFrontEndOptions::controlScheme, 0);
    EXPECT_EQ(CFrontEndOptions::fadePersistence, 0);
    EXPECT_EQ(CFrontEndOptions::subtitles, 1);
    EXPECT_EQ(CFrontEndOptions::screenRecording, 0);
    EXPECT_EQ(CFrontEndOptions::scriptOptionByte, 0);
    EXPECT_EQ(CFrontEndOptions::hudFlag, 1);
    EXPECT_EQ(CFrontEndOptions::showHud, 1);
    EXPECT_EQ(CFrontEndOptions::drawDistanceDefault, 1.25f);
    const uint8_t optionBytes[4] = {1, 0, 0, 1};
    EXPECT_EQ(std::memcmp(CFrontEndOptions::optionBytes, optionBytes, 4), 0);
    EXPECT_EQ(CFrontEndOptions::radioArtOption, 1);
    EXPECT_EQ(CFrontEndOptions::radioOption2, 1);
    EXPECT_EQ(CFrontEndOptions::musicVolume, 64);
    EXPECT_EQ(CFrontEndOptions::effectsVolume, 64);
    EXPECT_EQ(CFrontEndOptions::radioFilterOption, 1);
    // The station is held to a range, not to one value.
    EXPECT_GE(CFrontEndOptions::radioStation, 1);
    EXPECT_LE(CFrontEndOptions::radioStation, 13);
    EXPECT_EQ(CFrontEndOptions::languageIndex, 0);
    EXPECT_EQ(CFrontEndOptions::reportedLanguage, 0);
    EXPECT_EQ(CFxSystem::GetEffectsQuality(), 2);
    EXPECT_EQ(CGameCamera::lookSensitivity, 0.0025f);
    EXPECT_EQ(CGameCamera::drawDistanceMultiplier, 1.25f);
    // The option volume of 64 is full scale for the device, which gives 1.0; the round trip test
    // relies on the same scale for its fractions.
    EXPECT_EQ(CAudioDevice::musicVolume, 1.0f);
    EXPECT_EQ(CAudioDevice::effectsVolume, 1.0f);
    EXPECT_TRUE(CRadio::filterEnabled);
    EXPECT_TRUE(CRadio::autoRetune);
}

// Saving writes the 167 bytes in file order; loading them back reproduces every row, reads both option bytes as 0,
// marks the rows loaded and hands the audio rows over as they stand.
TEST_F(FrontEndOptionsTest, SettingsRoundTripThroughTheUserFolder)
{
    for (int32_t i = 0; i < CMobileSettings::kRowCount; ++i)
        if (!CMobileSettings::rows[i].deviceManaged)
            CMobileSettings::rows[i].value = CMobileSettings::rows[i].maximum;
    // Language 0 is the one already current, so loading the file does not switch the text. The
    // volumes are picked to scale exactly: 32 / 64 = 0.5 and 16 / 64 = 0.25.
    CMobileSettings::rows[Row("FEH_LAN")].value = 0;
    CMobileSettings::rows[Row("FEA_MUS")].value = 32;
    CMobileSettings::rows[Row("FEA_SFX")].value = 16;
    CFrontEndOptions::settingsSeenFlag = 1;
    CGameCamera::lookSensitivity = 0.004f;
    CFxSystem::SetEffectsQuality(1);
    std::vector<int32_t> saved;
    // Device-managed rows are copied too, so that an index into saved matches the row index; the
    // comparison after the load skips them.
    for (const CMobileSettingRow& row : CMobileSettings::rows)
        saved.push_back(row.value);
    CFrontEndOptions::SaveSettings();

    const std::vector<uint8_t> bytes = SettingsFile();
    // 19 bytes of fixed fields and 37 rows of 4 bytes: 19 + 148 = 167.
    ASSERT_EQ(bytes.size(), 167u);
    int32_t version, quality, count;
    float sensitivity;
    std::memcpy(&version, bytes.data(), 4);
    std::memcpy(&sensitivity, bytes.data() + 4, 4);
    std::memcpy(&quality, bytes.data() + 11, 4);
    std::memcpy(&count, bytes.data() + 15, 4);
    EXPECT_EQ(version, 8);
    EXPECT_EQ(sensitivity, 0.004f);
    EXPECT_EQ(bytes[8], 1);
    EXPECT_EQ(bytes[9], 0);
    EXPECT_EQ(bytes[10], 0);
    EXPECT_EQ(quality, 1);
    EXPECT_EQ(count, 37);

    // The running values change; a stored option byte of 1 still reads back as 0.
    std::vector<uint8_t> edited = bytes;
    edited[9] = edited[10] = 1;
    WriteSettingsFile(edited);
    // Rows, sensitivity, quality and seen flag are all moved away from the stored values, so each
    // one has to come back from the file.
    CMobileSettings::Init();
    CGameCamera::lookSensitivity = 0.0f;
    CFxSystem::SetEffectsQuality(0);
    CFrontEndOptions::settingsSeenFlag = 0;
    CFrontEndOptions::LoadSettings();
    for (int32_t i = 0; i < CMobileSettings::kRowCount; ++i) {
        if (!CMobileSettings::rows[i].deviceManaged) {
            EXPECT_EQ(CMobileSettings::rows[i].value, saved[static_cast<size_t>(i)]) << CMobileSettings::rows[i].key;
        }
    }
    EXPECT_EQ(CMobileSettings::loaded, 1);
    EXPECT_EQ(CGameCamera::lookSensitivity, 0.004f);
    EXPECT_EQ(CFxSystem::GetEffectsQuality(), 1);
    EXPECT_EQ(CFrontEndOptions::settingsSeenFlag, 1);
    EXPECT_EQ(CAudioDevice::musicVolume, 0.5f);
    EXPECT_EQ(CAudioDevice::effectsVolume, 0.25f);
    EXPECT_FALSE(CRadio::filterEnabled);
    EXPECT_TRUE(CRadio::autoRetune);
    CFrontEndOptions::SaveSettings();
    // Compared with the first save and not with the edited file: the option bytes of 1 were read
    // as 0 and are written as 0 again.
    EXPECT_EQ(SettingsFile(), bytes) << "saved again, byte for byte";
}

// Files that are older, short or hostile: a version-7 file only marks the settings seen; a short file takes the
// fields it holds whole, and a field it ends inside keeps its running value; a row count above 37 stores no value
// beyond the rows and a language of 7 is not taken. A file that ends early says so in one line.
TEST_F(FrontEndOptionsTest, OlderShortAndHostileFilesKeepTheRunningValues)
{
    const int32_t music = Row("FEA_MUS"), language = Row("FEH_LAN");
    constexpr int32_t kFifthRow = 4;   // "MOB_TRA": 0..2, 2 at start
    ASSERT_FALSE(CMobileSettings::rows[kFifthRow].deviceManaged);
    // The row's start value must differ from its minimum, which is what the file holds, or a row
    // that was read could not be told from one left alone.
    ASSERT_NE(CMobileSettings::rows[kFifthRow].value, CMobileSettings::rows[kFifthRow].minimum);
    // Running values whose bytes differ from the file's in the part a cut keeps: half of a field would show.
    constexpr float kSensitivity = 0.003f;
    // The file stores quality 1, and a cut at byte 13 leaves its two low bytes. Copied over this
    // value they would give 0x00020001, which is neither the running value nor the stored one.
    constexpr int32_t kQuality = 0x00020000;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        float sensitivity;
        uint8_t seen;
        int32_t quality;
        bool rowsRead;
        const char* logged;   // null: nothing
    };
    // Shortens a complete version-8 file. A size of 41 ends two bytes into row 5, which starts at
    // 39, so row 4 at 35 to 38 is the last whole one.
    const auto cut = [](size_t size) {
        std::vector<uint8_t> bytes = File(8, 37);
        bytes.resize(size);
        return bytes;
    };
    std::vector<uint8_t> hostile = File(8, 1000);
    // The language codes run from 0 to 6, so 7 is the first index past them. The file itself is
    // complete at 4019 bytes, so no line about a cut is expected.
    PutI32(hostile, kRowsAt + 4 * static_cast<size_t>(language), 7);
    const std::vector<Case> cases = {
        {"version 7", File(7, 37), kSensitivity, 1, kQuality, false, nullptr},
        {"too short for a version", {8, 0}, kSensitivity, 1, kQuality, false,
         "vrx_qz.set is cut short at byte 2 (in the version); it is ignored"},
        {"cut inside the sensitivity", cut(6), kSensitivity, 1, kQuality, false,
         "vrx_qz.set is cut short at byte 6 (in the camera sensitivity); the later settings keep their running values"},
        {"cut inside the quality", cut(13), 0.005f, 7, kQuality, false,
         "vrx_qz.set is cut short at byte 13 (in the effects quality); the later settings keep their running values"},
        {"five rows and half of the sixth", cut(kRowsAt + 4 * 5 + 2), 0.005f, 7, 1, true,
         "vrx_qz.set is cut short at byte 41 (in row 5); the later settings keep their running values"},
        {"1000 rows, language 7", hostile, 0.005f, 7, 1, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // LoadSettings leaves alone what it does not reach, so each case must start from the same
        // running values or it would see those of the case before.
        CMobileSettings::Init();
        CMobileSettings::rows[music].value = 50;
        CGameCamera::lookSensitivity = kSensitivity;
        CFxSystem::SetEffectsQuality(kQuality);
        CFrontEndOptions::settingsSeenFlag = 0;
        CFrontEndOptions::languageIndex = 0;
        const int32_t before = CMobileSettings::rows[kFifthRow].value;
        WriteSettingsFile(c.bytes);
        std::vector<std::string> lines;
        OsLogSetSink([](const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
                     &lines);
        CFrontEndOptions::LoadSettings();
        // The sink holds a pointer to the local vector, so it is removed before that vector goes
        // out of scope.
        OsLogSetSink(nullptr, nullptr);
        EXPECT_EQ(CGameCamera::lookSensitivity, c.sensitivity);
        EXPECT_EQ(CFrontEndOptions::settingsSeenFlag, c.seen);
        EXPECT_EQ(CFxSystem::GetEffectsQuality(), c.quality);
        EXPECT_EQ(CFrontEndOptions::languageIndex, 0);
        EXPECT_EQ(CMobileSettings::rows[kFifthRow].value,
                  c.rowsRead ? CMobileSettings::rows[kFifthRow].minimum : before);
        // Row 12 ("FEA_MUS") lies beyond the short file's end.
        EXPECT_EQ(CMobileSettings::rows[music].value, c.rowsRead && c.bytes.size() > 100 ? 0 : 50);
        // The whole list is compared, so an extra or repeated line fails as well as a missing one.
        EXPECT_EQ(lines, c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
    }
}

// The language row becomes the current language: the same language reloads nothing; another reloads the main and
// the mission text in it. The platform hears the language's code, and a change is reported once.
TEST_F(FrontEndOptionsTest, LanguageSwitchesReloadTheTextAndAreReportedOnce)
{
    testkit::KtfFile russian, french;
    russian.main = {{"HELLO", u"privet"}};
    russian.missions = {{"INTRO", {{"BOTH", u"missiya"}}}};
    french.main = {{"HELLO", u"bonjour"}};
    french.missions = {{"INTRO", {{"BOTH", u"mission fr"}}}};
    folders.WriteData("TEXT/RUSSIAN.KTF", russian.Bytes());
    folders.WriteData("TEXT/FRENCH.KTF", french.Bytes());
    // The reset comes after the two files are written, so the bundle index cannot be one built
    // before they existed.
    OsBundleIndexReset();
    const auto text = [](const char* key) {
        std::u16string out;
        // The result is dereferenced at once, so this relies on Lookup giving terminated text even
        // for a key that is not loaded; the check for an empty string below uses that.
        for (const uint16_t* t = CTextTable::Lookup(key); *t; ++t)
            out.push_back(static_cast<char16_t>(*t));
        return out;
    };

    CMobileSettings::rows[CMobileSettings::kLanguage].value = 5;
    CFrontEndOptions::ApplyLanguage();
    EXPECT_EQ(CFrontEndOptions::languageIndex, 5);
    CTextTable::LoadMissionText("INTRO");
    EXPECT_EQ(text("HELLO"), u"privet");
    // Asking uses up the change: the first call reports it and the second finds nothing new, so
    // the order of these two checks matters.
    EXPECT_TRUE(CFrontEndOptions::HasLanguageChanged());
    EXPECT_FALSE(CFrontEndOptions::HasLanguageChanged());

    // The same language again: the text is not reloaded.
    CTextTable::Unload(true);
    CFrontEndOptions::ApplyLanguage();
    EXPECT_EQ(text("HELLO"), u"") << "nothing was reloaded";
    CTextTable::LoadLanguage(true);

    CMobileSettings::rows[CMobileSettings::kLanguage].value = 1;
    CFrontEndOptions::ApplyLanguage();
    EXPECT_EQ(CFrontEndOptions::languageIndex, 1);
    EXPECT_EQ(text("HELLO"), u"bonjour");
    // The test does not ask for INTRO again after the switch, so ApplyLanguage itself must bring
    // the mission text back.
    EXPECT_EQ(text("BOTH"), u"mission fr") << "the mission text came back in French";
    EXPECT_TRUE(CFrontEndOptions::HasLanguageChanged());
    EXPECT_FALSE(CFrontEndOptions::HasLanguageChanged());

    const char* const codes[7] = {"en", "fr", "de", "it", "es", "ru", "ja"};
    for (int8_t i = 0; i < 7; ++i) {
        CFrontEndOptions::languageIndex = i;
        CFrontEndOptions::SetPlatformLanguage();
        EXPECT_EQ(Localization::getCurrentLanguage(), codes[i]);
    }
    // The loop above ended on index 6, so "ja" is still set, and an index of -1 must leave it
    // there.
    CFrontEndOptions::languageIndex = -1;
    CFrontEndOptions::SetPlatformLanguage();
    EXPECT_EQ(Localization::getCurrentLanguage(), "ja") << "no language, no change";
    // The fixture does not reset the platform language, so the test clears what it stored itself.
    Localization::removeStoredLanguages();
}

} // namespace
