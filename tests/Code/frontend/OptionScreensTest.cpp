#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/UsageTelemetry.h"
#include "Code/audio/Radio.h"
#include "Code/frontend/ControlsScreen.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/OptionScreens.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "OS/OsFile.h"
#include "appsengine/AppsEngine.h"
#include "testkit/FrontEndSoundLog.h"
#include "testkit/Im2DRecording.h"
#include "testkit/InputFakes.h"
#include "testkit/KtfWriter.h"
#include "testkit/TempFolders.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/frontend/MenuTestSupport.h"
#include "tests/Code/hud/MobileTextures.h"

struct CVehicleAudioSettings;

namespace optionscreens {

// The calls the option pages make of the audio front end, the touch controls and the shell, in order ("update" for
// CAudioSystem::Update). Each call still goes on to the real operation.
std::vector<std::string> calls;

void Record(const std::string& call)
{
    if (call != "update" || calls.empty() || calls.back() != "update")
        calls.push_back(call);
}

} // namespace optionscreens

// The linker sends the game's calls here (tests/CMakeLists.txt) and the real operations' names to __real_.
extern "C" {
void __real__ZN12CAudioSystem15SetRadioStationEi(int32_t station);
void __real__ZN12CAudioSystem16PlayRadioStationEii(int32_t station, int32_t flags);
void __real__ZN12CAudioSystem9StopRadioEP21CVehicleAudioSettingsi(CVehicleAudioSettings* settings, int32_t wait);
void __real__ZN12CAudioSystem6UpdateEv();
float __real__ZN12CAudioSystem14SetMusicVolumeEi(int32_t level);
float __real__ZN12CAudioSystem16SetEffectsVolumeEi(int32_t level);
void __real__ZN14CTouchControls22RebuildSteeringWidgetsEv();
void __real__ZN14CTouchControls27RebuildControlSchemeWidgetsEv();
void __real__Z22OsShowCustomControllerv();

void __wrap__ZN12CAudioSystem15SetRadioStationEi(int32_t station)
{
    optionscreens::Record("station " + std::to_string(station));
    __real__ZN12CAudioSystem15SetRadioStationEi(station);
}
void __wrap__ZN12CAudioSystem16PlayRadioStationEii(int32_t station, int32_t flags)
{
    optionscreens::Record("play " + std::to_string(station) + " " + std::to_string(flags));
    __real__ZN12CAudioSystem16PlayRadioStationEii(station, flags);
}
void __wrap__ZN12CAudioSystem9StopRadioEP21CVehicleAudioSettingsi(CVehicleAudioSettings* settings, int32_t wait)
{
    optionscreens::Record(std::string("stop ") + (settings ? "settings " : "") + std::to_string(wait));
    __real__ZN12CAudioSystem9StopRadioEP21CVehicleAudioSettingsi(settings, wait);
}
void __wrap__ZN12CAudioSystem6UpdateEv()
{
    optionscreens::Record("update");
    __real__ZN12CAudioSystem6UpdateEv();
}
float __wrap__ZN12CAudioSystem14SetMusicVolumeEi(int32_t level)
{
    optionscreens::Record("music " + std::to_string(level));
    return __real__ZN12CAudioSystem14SetMusicVolumeEi(level);
}
float __wrap__ZN12CAudioSystem16SetEffectsVolumeEi(int32_t level)
{
    optionscreens::Record("effects " + std::to_string(level));
    return __real__ZN12CAudioSystem16SetEffectsVolumeEi(level);
}
void __wrap__ZN14CTouchControls22RebuildSteeringWidgetsEv()
{
    optionscreens::Record("steering");
    __real__ZN14CTouchControls22RebuildSteeringWidgetsEv();
}
void __wrap__ZN14CTouchControls27RebuildControlSchemeWidgetsEv()
{
    optionscreens::Record("scheme");
    __real__ZN14CTouchControls27RebuildControlSchemeWidgetsEv();
}
void __wrap__Z22OsShowCustomControllerv()
{
    optionscreens::Record("account screens");
    __real__Z22OsShowCustomControllerv();
}
}

namespace {

using optionscreens::calls;
using Strings = std::vector<std::string>;

constexpr int32_t kSelectSound = 1;

// The calls other than the audio updates.
Strings CallsBut(const char* skipped)
{
    Strings out;
    for (const std::string& c : calls)
        if (c != skipped)
            out.push_back(c);
    return out;
}

// The caption keys of a page's rows and the option rows they edit (-1 for a function row).
struct PageRow {
    std::string key;
    int32_t setting;
    bool operator==(const PageRow&) const = default;
};

std::vector<PageRow> Rows(const SelectScreen& page)
{
    std::vector<PageRow> out;
    for (uint32_t i = 0; i < page.items.count; ++i) {
        const SelectScreen::Selection* row = page.items.data[i];
        if (auto* f = dynamic_cast<const SelectScreen::FunctionSelection*>(row))
            out.push_back({f->textKey, -1});
        else if (auto* s = dynamic_cast<const SelectScreen::SettingSelection*>(row))
            out.push_back({s->textKey, s->setting});
    }
    return out;
}

// A 640 x 480 screen (menu units are pixels; the pages' rows start at x 245, 375 units wide, 40 high), a keyboard
// with the menu keys bound, the option rows at their defaults, a temporary user folder and the calls recorded.
class OptionScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(logos.Ok());
        folders.Install();
        CFileAccess::SelectDataFolder("");
        device.bound = {MAPPING_MENU_LEFT, MAPPING_MENU_RIGHT, MAPPING_MENU_ACCEPT};
        testkit::FakeTouchPlatform::time = 10.0;
        testkit::FakeTouchPlatform::key0 = 1;
        CMobileSettings::Init();
        CFrontEndOptions::languageIndex = 0;
        UsageTelemetry::Reset();
        FrontEndSoundLog::Clear();
        calls.clear();
    }
    void TearDown() override
    {
        MenuManager::CloseAll();
        CMobileSettings::Init();
        CTextTable::Unload(false);
        CFrontEndOptions::languageIndex = 0;
        Localization::removeStoredLanguages();
        OsBundleIndexReset();
        CFileAccess::SelectDataFolder("");
    }

    // One frame of the page with the key released this frame.
    void Key(SelectScreen& page, int32_t action)
    {
        device.released = {action};
        page.Update(0.0f);
        device.released.clear();
    }
    static CMobileSettingRow& Row(int32_t setting) { return CMobileSettings::rows[setting]; }

    MobileTextures logos{{"radio_playback", "radio_R1", "radio_R2", "radio_R3", "radio_R4", "radio_R5", "radio_R6",
                          "radio_R7", "radio_R8", "radio_R9", "radio_R10", "radio_TPLAYER"},
                         "txd"};
    testkit::TempFolders folders;
    testkit::FakeTouchPlatform platform;
    testkit::FakeInputDevice device{2};
    MenuTestScreen menuScreen{&device};
    IdleMenuTouches idleTouches;
};

// Each page has its title, a back action and its rows in order; the restore row stands apart at the bottom.
TEST_F(OptionScreensTest, PagesListTheirRows)
{
    GameOptionsScreen game;
    DisplayScreen display;
    AudioScreen audio;
    LanguageScreen language;
    struct Case {
        const SelectScreen& page;
        const char* title;
        std::vector<PageRow> rows;
        uint8_t apart;
    } cases[] = {
        {game, "FEH_LOA", {{"MOB_TRA", 4}, {"MOB_TAR", 6}, {"MOB_CAM", 10}, {"MOB_SCI", -1}, {"MOB_RTD", -1}}, 1},
        {display, "FEH_DIS", {{"FED_BRI", 16}, {"MOB_SUB", 24}, {"MOB_RTD", -1}}, 1},
        {audio,
         "FEH_AUD",
         {{"FEA_SFX", 11}, {"FEA_MUS", 12}, {"FEA_ART", 13}, {"FEA_RSS", 14}, {"FEA_RSS", 14}, {"MOB_RTD", -1}},
         1},
        {language,
         "FEH_LAN",
         {{"FEL_ENG", -1}, {"FEL_FRE", -1}, {"FEL_ITA", -1}, {"FEL_GER", -1}, {"FEL_SPA", -1}, {"FEL_JPN", -1},
          {"FEL_RUS", -1}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_STREQ(c.page.title, c.title);
        EXPECT_EQ(c.page.hasBack, 1);
        EXPECT_EQ(c.page.lastItemApart, c.apart);
        EXPECT_TRUE(Rows(c.page) == c.rows);
    }
    EXPECT_NE(dynamic_cast<AudioScreen::RadioStationSelection*>(audio.items.data[4]), nullptr);
    for (int32_t i = 0; i < AudioScreen::RadioStationSelection::kLogoCount; ++i)
        EXPECT_NE(static_cast<AudioScreen::RadioStationSelection*>(audio.items.data[4])->logos[i], nullptr) << i;
}

// Holding right moves a slider 20 steps a second, the first step once more than 0.05 s has built up, with one
// sound at the start; a touch grabs the drawn slider only strictly inside its track and drags the value.
TEST_F(OptionScreensTest, SliderHoldAndTouchGrab)
{
    DisplayScreen page;
    page.alpha = 1.0f;
    CMobileSettingRow& brightness = Row(16);
    brightness.value = 0;
    device.down = {{MAPPING_MENU_RIGHT, 1.0f}};
    // Frames of 1/64 s: 20/64 of a step each.
    struct Step {
        int32_t frames;
        int32_t value;
    } steps[] = {{3, 0}, {1, 1}, {60, 19}, {4, 21}};
    for (const Step& s : steps) {
        for (int32_t i = 0; i < s.frames; ++i)
            page.Update(1.0f / 64.0f);
        EXPECT_EQ(brightness.value, s.value) << "after " << s.frames << " more frames";
    }
    EXPECT_EQ(Sounds(), std::vector<int32_t>{kSelectSound});
    brightness.value = 99;
    page.Update(0.25f);
    EXPECT_EQ(brightness.value, 100) << "the slider stops at its maximum";
    device.down.clear();
    EXPECT_TRUE(CallsBut("update").empty()) << "the brightness needs no handover";

    // The drawn track runs from 245 + 0.6 x 375 to 245 + 375.
    {
        testkit::Im2DRecording rec;
        page.Draw(0);
    }
    auto* slider = static_cast<SelectScreen::SettingSelection*>(page.items.data[0]);
    EXPECT_FLOAT_EQ(slider->sliderLeft, 470.0f);
    EXPECT_FLOAT_EQ(slider->sliderRight, 620.0f);
    FrontEndSoundLog::Clear();
    brightness.value = 10;
    for (float x : {470.0f, 620.0f}) {
        Touch(page, 2, x, 90.0f);
        EXPECT_EQ(slider->grabbed, 0) << x;
        Touch(page, 3, x - 30.0f, 90.0f);
        EXPECT_EQ(brightness.value, 10) << "a touch that did not grab moves nothing";
        Touch(page, 1, x, 90.0f);
    }
    Touch(page, 2, 545.0f, 90.0f);
    EXPECT_EQ(slider->grabbed, 1);
    Touch(page, 3, 582.5f, 90.0f);
    EXPECT_EQ(brightness.value, 75);
    Touch(page, 3, 700.0f, 90.0f);
    EXPECT_EQ(brightness.value, 100) << "a drag past the track holds the end";
    Touch(page, 0, 600.0f, 90.0f);
    EXPECT_EQ(brightness.value, 100) << "the release moves nothing";
    EXPECT_EQ(slider->grabbed, 0);
    EXPECT_EQ(Sounds(), (std::vector<int32_t>{1, 1})) << "a sound on the grab and one on the release";
}

// A list row at its maximum goes to its minimum on right and back on left, with a sound each; the changed row is
// handed over at once: the steering mode rebuilds the steering widgets, the volumes go to the audio, the station
// to the radio; other rows need nothing.
TEST_F(OptionScreensTest, ListRowsWrapAndApplyAtOnce)
{
    AudioScreen audio;
    GameOptionsScreen game;
    ControlsScreen controls;
    struct Case {
        SelectScreen& page;
        int32_t index;
        int32_t setting;
        Strings rightCalls, leftCalls;
    } cases[] = {
        {audio, 3, 14, {"station 1"}, {"station 13"}},
        {audio, 2, 13, {}, {}},
        {game, 2, 10, {}, {}},
        {game, 0, 4, {}, {}},
        {controls, 1, 9, {"scheme", "steering"}, {"scheme", "steering"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.setting);
        CMobileSettingRow& row = Row(c.setting);
        ASSERT_EQ(row.isSlider, 0);
        c.page.selected = c.index;
        row.value = row.maximum;
        calls.clear();
        FrontEndSoundLog::Clear();
        Key(c.page, MAPPING_MENU_RIGHT);
        EXPECT_EQ(row.value, row.minimum);
        EXPECT_EQ(CallsBut("update"), c.rightCalls);
        calls.clear();
        Key(c.page, MAPPING_MENU_LEFT);
        EXPECT_EQ(row.value, row.maximum);
        EXPECT_EQ(CallsBut("update"), c.leftCalls);
        Key(c.page, MAPPING_MENU_ACCEPT);
        EXPECT_EQ(row.value, row.minimum) << "accept steps on like right";
        EXPECT_EQ(Sounds(), (std::vector<int32_t>{1, 1, 1}));
    }

    // The touch layout row rebuilds the control-scheme widgets at once: the hybrid drive pedal and the combined
    // sprint for "MOB_ADA", the accelerate, swim and sprint buttons for "MOB_CLA".
    controls.selected = 1;
    for (const int32_t layout : {1, 0}) {
        SCOPED_TRACE(layout);
        Row(9).value = 1 - layout;
        Key(controls, MAPPING_MENU_RIGHT);
        ASSERT_EQ(Row(9).value, layout);
        EXPECT_EQ(CTouchControls::GetWidget(158) != nullptr, layout == 1);
        EXPECT_EQ(CTouchControls::GetWidget(168) != nullptr, layout == 1);
        for (int32_t id : {2, 31, 34})
            EXPECT_EQ(CTouchControls::GetWidget(id) != nullptr, layout == 0) << id;
    }
    CTouchControls::DeleteAllWidgets();

    // A slider's change hands both volumes over.
    Row(11).value = 40;
    audio.selected = 0;
    calls.clear();
    device.down = {{MAPPING_MENU_RIGHT, 1.0f}};
    audio.Update(0.1f);
    device.down.clear();
    EXPECT_EQ(Row(11).value, 41);
    EXPECT_EQ(CallsBut("update"), (Strings{"music 80", "effects 41"}));
}

// The audio page starts the chosen station and hands it to the radio; "off" starts nothing. Back stops the radio,
// sounds event 35 and hands the volumes over again. The menu pauses the game, and the station the page started
// stops there and then (it does not play on when the game resumes).
TEST_F(OptionScreensTest, AudioPageStartsAndStopsTheRadio)
{
    Row(14).value = 5;
    {
        AudioScreen page;
        EXPECT_EQ(calls, (Strings{"play 5 0", "update", "stop 0", "update", "station 5"}));
    }
    calls.clear();
    Row(14).value = 13;
    {
        AudioScreen page;
        EXPECT_TRUE(calls.empty());
    }

    MenuManager::PushScreen(new DisplayScreen(), true);
    MenuManager::PushScreen(new AudioScreen(), true);
    calls.clear();
    FrontEndSoundLog::Clear();
    Row(12).value = 30;
    CFrameClock::Pause();
    CRadio::state = 2;   // the page's station playing
    MenuManager::Top()->Back();
    EXPECT_EQ(CallsBut("update"), (Strings{"stop 1", "music 30", "effects 80"}));
    EXPECT_EQ(Sounds(), std::vector<int32_t>{35});
    EXPECT_EQ(CRadio::state, 3) << "the station plays on under the paused game";
    CRadio::state = CRadio::kIdle;
    CFrameClock::Unpause();
}

// The logo strip: the logo of the chosen station at full alpha with a shine and a frame, the others at 140; "no
// station" (13) highlights none.
TEST_F(OptionScreensTest, LogoStripDraw)
{
    AudioScreen page;
    page.alpha = 1.0f;
    auto* strip = static_cast<AudioScreen::RadioStationSelection*>(page.items.data[4]);
    // Row 4: y 230, 375 x 40: logos of e = 377 / 12 from L = 244, T = 250 - e / 2.
    const float e = 377.0f / 12.0f, left = 244.0f, top = 250.0f - e / 2.0f;
    for (int32_t value : {5, 13}) {
        SCOPED_TRACE(value);
        Row(14).value = value;
        testkit::Im2DRecording rec;
        page.Draw(0);
        EXPECT_FLOAT_EQ(strip->stripLeft, left);
        EXPECT_FLOAT_EQ(strip->stripTop, top);
        EXPECT_FLOAT_EQ(strip->stripRight, left + 12.0f * e);
        EXPECT_FLOAT_EQ(strip->stripBottom, top + e);
        std::vector<int32_t> logoAlphas(12, -1);
        int32_t shines = 0, frames = 0;
        for (const testkit::Im2DCall* d : rec.Draws()) {
            if (d->vertices.size() != 4)
                continue;
            const testkit::Im2DVertex* v = d->vertices.data();
            if (v[0].y < top - 0.01f || v[3].y > top + e + 0.01f || v[0].x < left - 0.01f)
                continue;
            const float w = v[1].x - v[0].x, h = v[2].y - v[0].y;
            const int32_t i = static_cast<int32_t>(std::lround((v[0].x - left) / e));
            if (i < 0 || i >= 12)
                continue;
            if (std::fabs(w - e) < 0.01f && std::fabs(h - e) < 0.01f) {
                if (v[0].r == 255 && v[2].a == v[0].a) {
                    logoAlphas[i] = v[0].a;
                } else {
                    EXPECT_EQ(v[0].a, 0);
                    EXPECT_EQ(v[2].r, 240);
                    EXPECT_EQ(v[2].a, 96);
                    EXPECT_EQ(i, value - 1);
                    ++shines;
                }
            } else if (v[0].a == 128 && (std::fabs(w) <= 1.0f || std::fabs(h - 0.75f) < 0.01f)) {
                ++frames;
            }
        }
        std::vector<int32_t> expected(12, 140);
        if (value <= 12)
            expected[value - 1] = 255;
        EXPECT_EQ(logoAlphas, expected);
        EXPECT_EQ(shines, value <= 12 ? 1 : 0);
        EXPECT_EQ(frames, value <= 12 ? 4 : 0);
    }
}

// A release on the strip selects the station under it at once, without a sound; the strip's right edge belongs to
// the last logo (12), not to "no station". A release off the strip or on the chosen logo changes nothing; keys
// work as on the station row.
TEST_F(OptionScreensTest, LogoStripRelease)
{
    AudioScreen page;
    auto* strip = static_cast<AudioScreen::RadioStationSelection*>(page.items.data[4]);
    {
        testkit::Im2DRecording rec;
        page.Draw(0);
    }
    const float l = strip->stripLeft, r = strip->stripRight, t = strip->stripTop, b = strip->stripBottom;
    const float e = (r - l) / 12.0f;
    struct Case {
        float x, y;
        int32_t before, after;
    } cases[] = {
        {l, t, 7, 1},
        {l + 0.5f * e, b, 7, 1},
        {l + 4.5f * e, (t + b) / 2.0f, 1, 5},
        {r - 0.01f, t, 1, 12},
        {r, b, 1, 12},
        {l - 0.5f, t, 1, 1},
        {r + 0.5f, t, 1, 1},
        {l + e, t - 0.5f, 1, 1},
        {l + e, b + 0.5f, 1, 1},
        {l + 2.5f * e, t, 3, 3},
    };
    MenuManager::touchActive = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        Row(14).value = c.before;
        calls.clear();
        FrontEndSoundLog::Clear();
        MenuManager::touchState[0] = 0;
        MenuManager::touchPos[0][0] = c.x;
        MenuManager::touchPos[0][1] = c.y;
        strip->HandleInput(&page, 0.0f);
        EXPECT_EQ(Row(14).value, c.after);
        EXPECT_EQ(calls, c.after != c.before ? Strings{"station " + std::to_string(c.after)} : Strings{});
        EXPECT_TRUE(Sounds().empty());
    }

    MenuManager::touchActive = 0;
    MenuManager::touchState[0] = 1;
    page.selected = 4;
    Row(14).value = 13;
    calls.clear();
    Key(page, MAPPING_MENU_RIGHT);
    EXPECT_EQ(Row(14).value, 1);
    EXPECT_EQ(CallsBut("update"), Strings{"station 1"});
}

// Restore sets every row of the page to its default and counts the page's usage counter; on the audio page the
// volumes and the station are handed over at once.
TEST_F(OptionScreensTest, RestoreDefaultsByPage)
{
    GameOptionsScreen game;
    DisplayScreen display;
    AudioScreen audio;
    ControlsScreen controls;
    struct Case {
        SelectScreen& page;
        int32_t counter;
        Strings handover;
    } cases[] = {
        {game, 25, {}},
        {display, 24, {}},
        {audio, 23, {"music 80", "effects 80", "station 1"}},
        {controls, 26, {"scheme", "steering"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.page.title);
        std::vector<int32_t> settings;
        for (const PageRow& r : Rows(c.page))
            if (r.setting >= 0) {
                CMobileSettingRow& row = Row(r.setting);
                row.value = row.defaultValue == row.minimum ? row.maximum : row.minimum;
                settings.push_back(r.setting);
            }
        calls.clear();
        UsageTelemetry::Reset();
        c.page.selected = static_cast<int32_t>(c.page.items.count) - 1;
        Key(c.page, MAPPING_MENU_ACCEPT);
        for (int32_t s : settings)
            EXPECT_EQ(Row(s).value, Row(s).defaultValue) << s;
        EXPECT_EQ(CallsBut("update"), c.handover);
        for (int32_t i = 22; i <= 26; ++i)
            EXPECT_EQ(UsageTelemetry::State().usageCounters[i], i == c.counter ? 1 : 0) << i;
    }
}

// The account row counts counter 22 and brings up the account service's screens.
TEST_F(OptionScreensTest, AccountRowShowsTheAccountScreens)
{
    GameOptionsScreen game;
    game.selected = 3;
    Key(game, MAPPING_MENU_ACCEPT);
    EXPECT_EQ(UsageTelemetry::State().usageCounters[22], 1);
    EXPECT_EQ(CallsBut("update"), Strings{"account screens"});
    EXPECT_EQ(Sounds(), std::vector<int32_t>{1});
}

// Each language row sets the language option to its language, tells the shell its code and switches the text:
// the open page shows its captions in the new language at once and stays open.
TEST_F(OptionScreensTest, LanguageRowsSwitchTheTextAtOnce)
{
    testkit::KtfFile english, french;
    english.main = {{"FEH_LAN", u"Language"}, {"FEL_FRE", u"French"}};
    french.main = {{"FEH_LAN", u"Langue"}, {"FEL_FRE", u"Fran\u00e7ais"}};
    folders.WriteData("TEXT/AMERICAN.KTF", english.Bytes());
    folders.WriteData("TEXT/FRENCH.KTF", french.Bytes());
    OsBundleIndexReset();
    CTextTable::LoadLanguage(false);
    auto* page = new LanguageScreen();
    MenuManager::PushScreen(page, true);
    ASSERT_EQ(MenuText(page->items.data[1]->GetTitle()), u"French");

    struct Case {
        int32_t row;
        int32_t language;
        const char* code;
    } cases[] = {{1, 1, "fr"}, {2, 3, "it"}, {3, 2, "de"}, {4, 4, "es"}, {5, 6, "ja"}, {6, 5, "ru"}, {0, 0, "en"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        page->selected = c.row;
        Key(*page, MAPPING_MENU_ACCEPT);
        EXPECT_EQ(Row(CMobileSettings::kLanguage).value, c.language);
        EXPECT_EQ(Localization::getCurrentLanguage(), c.code);
        EXPECT_EQ(CFrontEndOptions::languageIndex, c.language);
        EXPECT_EQ(MenuManager::Top(), page);
        if (c.language == 1) {
            EXPECT_EQ(MenuText(CTextTable::Lookup(page->title)), u"Langue");
            EXPECT_EQ(MenuText(page->items.data[1]->GetTitle()), u"Fran\u00e7ais");
        }
    }
    EXPECT_EQ(MenuText(page->items.data[1]->GetTitle()), u"French");
}

} // namespace
