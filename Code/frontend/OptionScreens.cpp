/*
 * Builds the option pages and the rows that edit the player option table CMobileSettings::rows. A
 * row holds just an index into that table, so drawing, input and restoring work on the same shared
 * value, and two rows may show one setting. Input changes the value and then calls Applied, which
 * passes it on to the touch controls or the audio. Draw stores where the slider or the logo strip
 * stands, and HandleInput tests touches against that, so a touch takes effect only after a first
 * draw. Restoring defaults goes another way: the rows are reset first and the audio page applies
 * them afterwards.
 */
#include "Code/frontend/OptionScreens.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Code/Core/MobileSettings.h"
#include "Code/Core/UsageTelemetry.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/MenuInput.h"
#include "Code/frontend/MenuManager.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/render/TextureDatabase.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsShellBridges.h"
#include "appsengine/AppsEngine.h"

namespace {

constexpr int32_t kSettingTouchJustReleased = 0;
constexpr int32_t kSettingTouchJustPressed = 2;
constexpr int32_t kSettingTouchHeld = 3;
// "FEC_TOU", the touch layout: the control-scheme widgets follow it (the steering widgets are rebuilt with them).
constexpr int32_t kSettingTouchLayoutRow = 9;
constexpr int32_t kSettingSfxRow = 11;
constexpr int32_t kSettingMusicRow = 12;
constexpr int32_t kSettingRadioRow = 14;
constexpr int32_t kSettingArtRow = 13;
// A value of the radio row, not a row number: stations 1 to 12 have logos and 13 is the radio
// switched off.
constexpr int32_t kSettingOffStation = 13;
constexpr int32_t kAccountCounter = 22;
constexpr int32_t kRadioOffSound = 35;

void SettingSelectSound() { MenuInput::PlaySelectSound(); }

float SettingClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

} // namespace

SelectScreen::SettingSelection::SettingSelection(const char* textKey, int32_t setting)
    : textKey(textKey), setting(setting)
{
}

const uint16_t* SelectScreen::SettingSelection::GetTitle() { return CTextTable::Lookup(textKey); }

// The title takes the left 60 percent of the row and the slider or value the right 40. A selected
// row grows around its middle: with selected = 1 the text starts at c - 9 and is 18 high, so its
// centre stays at c.
void SelectScreen::SettingSelection::Draw(SelectScreen* screen, float x, float y, float width, float height,
                                          float selected)
{
    const float c = y + height / 2.0f;
    screen->PrintText(GetTitle(), 0, 2, CColourRgba(255, 255, 255, 255), true, false, nullptr, x, c - 8.0f - selected,
                      0.6f * width, 16.0f + 2.0f * selected);
    const CMobileSettingRow& row = CMobileSettings::rows[setting];
    if (row.isSlider == 1) {
        // A row whose limits are equal has a range of 0; the slider is then drawn empty and the
        // division is left out. With limits 0 and 100, a value of 25 fills a quarter.
        const float range = static_cast<float>(row.maximum - row.minimum);
        const float value = range != 0.0f ? SettingClamp01(static_cast<float>(row.value - row.minimum) / range) : 0.0f;
        screen->DrawSlider(true, 255, false, x + 0.6f * width, c - 9.0f, x + width, c + 9.0f, value);
        // HandleInput turns a touch position into a value with these two edges, so they must match
        // the slider just drawn.
        sliderLeft = x + 0.6f * width;
        sliderRight = x + width;
        return;
    }
    // A value outside the row's limits, or one without a label, shows the title alone. The labels
    // start at the minimum: with minimum 1, value 2 reads label 1.
    if (row.isSlider != 0 || row.value < row.minimum || row.value > row.maximum)
        return;
    const int32_t index = row.value - row.minimum;
    if (!row.labels || index >= row.labelCount)
        return;
    screen->PrintText(CTextTable::Lookup(row.labels[index]), 2, 2, CColourRgba(240, 240, 240, 255), true, false,
                      nullptr, x + 0.6f * width, c - 8.0f - selected, 0.4f * width, 16.0f + 2.0f * selected);
}

void SelectScreen::SettingSelection::HandleInput(SelectScreen*, float dt)
{
    CMobileSettingRow& row = CMobileSettings::rows[setting];
    const int32_t old = row.value;
    if (row.isSlider == 1) {
        float d = 0.0f;
        if (MenuInput::LeftHeld())
            d = -1.0f;
        if (MenuInput::RightHeld())
            d = 1.0f;
        if (d != 0.0f && stepAccumulator == 0.0f)
            SettingSelectSound();
        // Held input gathers 20 steps a second whatever the frame rate. A frame of 0.06 s adds
        // 1.2, which makes one step and leaves 0.2 for the next frame.
        stepAccumulator += d * dt * 20.0f;
        while (stepAccumulator > 1.0f) {
            // At the limit the value stays, but the share is still taken off below. That ends the
            // loop and keeps steps from piling up behind the limit.
            if (row.value < row.maximum)
                ++row.value;
            stepAccumulator -= 1.0f;
        }
        while (stepAccumulator < -1.0f) {
            if (row.value > row.minimum)
                --row.value;
            stepAccumulator += 1.0f;
        }
        if (MenuManager::touchActive) {
            const int32_t slot = MenuManager::activeTouch;
            const int32_t state = MenuManager::touchState[slot];
            const float span = sliderRight - sliderLeft;
            // Before the first draw both edges are 0, so the span is 0 and f becomes -1, which
            // cannot grab the slider.
            const float f = span != 0.0f ? (MenuManager::touchPos[slot][0] - sliderLeft) / span : -1.0f;
            // The slider is grabbed only by a touch that begins inside it. Once grabbed it follows
            // the finger past its ends, where SettingClamp01 holds the value at the limit.
            if (state == kSettingTouchJustPressed && f > 0.0f && f < 1.0f) {
                grabbed = 1;
                SettingSelectSound();
            }
            if (grabbed) {
                if (state == kSettingTouchJustReleased)
                    OnDeselect();
                else if (state == kSettingTouchHeld)
                    row.value = row.minimum + static_cast<int32_t>(SettingClamp01(f) * static_cast<float>(row.maximum - row.minimum));
            }
        } else {
            // With no touch active the grab is dropped silently, without the sound OnDeselect
            // plays.
            grabbed = 0;
        }
    } else {
        if (SelectScreen::RowActivated() || MenuInput::RightPressed()) {
            // Steps round the list: with limits 0 and 2, accepting at 2 goes to 0. Comparing with
            // >= also brings a value above the range back to the minimum.
            row.value = row.value >= row.maximum ? row.minimum : row.value + 1;
            SettingSelectSound();
        }
        if (MenuInput::LeftPressed()) {
            row.value = row.value <= row.minimum ? row.maximum : row.value - 1;
            SettingSelectSound();
        }
    }
    // Compared with the value at the start of the pass, so holding a slider at its limit does not
    // apply the setting again each frame.
    if (row.value != old)
        Applied();
}

namespace {

void RebuildTouchLayout()
{
    CTouchControls::RebuildControlSchemeWidgets();
    CTouchControls::RebuildSteeringWidgets();
}

} // namespace

// Called after the table holds the new value, since the calls without an argument can find it only
// there. A setting that matches no branch is merely stored.
void SelectScreen::SettingSelection::Applied()
{
    if (setting == kSettingTouchLayoutRow)
        RebuildTouchLayout();
    else if (setting == kSettingSfxRow || setting == kSettingMusicRow)
        CFrontEndOptions::ApplyAudioSettings();
    else if (setting == kSettingRadioRow)
        CAudioSystem::SetRadioStation(CMobileSettings::rows[setting].value);
    else if (setting == kSettingArtRow)
        CAudioDevice::ApplySettingValue(CMobileSettings::rows[setting].value);
}

// Does not go through Applied. The touch layout is rebuilt here, while the audio rows are applied
// together by AudioScreen::OnRestoreDefaults once the whole page has been reset.
void SelectScreen::SettingSelection::RestoreDefault()
{
    CMobileSettings::rows[setting].value = CMobileSettings::rows[setting].defaultValue;
    if (setting == kSettingTouchLayoutRow)
        RebuildTouchLayout();
}

void SelectScreen::SettingSelection::OnDeselect()
{
    // Ends a drag, both when the finger lifts and when the row loses the selection. Without a grab
    // it does nothing, so no sound is heard for an ordinary change of row.
    if (!grabbed)
        return;
    grabbed = 0;
    SettingSelectSound();
}

void SelectScreen::OnRestoreDefaults(SelectScreen* screen, int32_t)
{
    static constexpr struct {
        const char* title;
        int32_t counter;
    } kCounters[] = {{"FEH_LOA", 25}, {"FEC_RED", 26}, {"FEH_DIS", 24}, {"FEH_AUD", 23}};
    // The page is known by its title key; a page with another title, or none, is restored without
    // being counted.
    for (const auto& c : kCounters)
        if (screen->title && std::strcmp(screen->title, c.title) == 0)
            UsageTelemetry::AddCount(c.counter, 1);
    for (uint32_t i = 0; i < screen->items.count; ++i)
        screen->items.data[i]->RestoreDefault();
}

void SelectScreen::OnKinhall(SelectScreen*, int32_t)
{
    UsageTelemetry::AddCount(kAccountCounter, 1);
    OsShowCustomController();
}

// ---- GameOptionsScreen, DisplayScreen ----

GameOptionsScreen::GameOptionsScreen() : CharArtSelectScreen("FEH_LOA", true)
{
    // The second argument is the index into CMobileSettings::rows. It has to follow the order of
    // that table, as nothing here checks it against the text key.
    AddItem(new SettingSelection("MOB_TRA", 4));
    AddItem(new SettingSelection("MOB_TAR", 6));
    AddItem(new SettingSelection("MOB_CAM", 10));
    AddItem(new FunctionSelection("MOB_SCI", OnKinhall, 0));
    AddItem(new FunctionSelection("MOB_RTD", OnRestoreDefaults, 0));
    lastItemApart = 1;
}

DisplayScreen::DisplayScreen() : CharArtSelectScreen("FEH_DIS", true)
{
    AddItem(new SettingSelection("FED_BRI", 16));
    AddItem(new SettingSelection("MOB_SUB", 24));
    AddItem(new FunctionSelection("MOB_RTD", OnRestoreDefaults, 0));
    lastItemApart = 1;
}

// ---- AudioScreen ----

namespace {

// The logos' names after "radio_", in station order (1..12).
constexpr const char* kStationTags[AudioScreen::RadioStationSelection::kLogoCount] = {
    "playback", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "R10", "TPLAYER"};

void AudioRadioOffSound() { CAudioSystem::PlayFrontEndSound(kRadioOffSound, 0.0f, 1.0f); }

} // namespace

AudioScreen::RadioStationSelection::RadioStationSelection() : SettingSelection("FEA_RSS", kSettingRadioRow)
{
    TextureDatabase* db = TextureDatabase::GetByName("txd");
    // Remembers whether the database was active already, so that the constructor can leave the
    // active set as it found it.
    bool wasActive = false;
    for (TextureDatabase* a : TextureDatabase::active)
        wasActive = wasActive || a == db;
    TextureDatabase::Activate(db);
    for (int32_t i = 0; i < kLogoCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "radio_%s", kStationTags[i]);
        // A logo that is not found stays null; Draw leaves its place in the strip empty and the
        // destructor passes over it.
        logos[i] = MenuScreen::TakeTexture(name);
    }
    // Switched off again only if it was switched on here; otherwise whoever activated it earlier
    // would lose its textures.
    if (db && !wasActive)
        TextureDatabase::Deactivate(db);
}

AudioScreen::RadioStationSelection::~RadioStationSelection()
{
    for (SgTexture*& t : logos) {
        if (t)
            SgTextureDestroy(t);
        t = nullptr;
    }
}

void AudioScreen::RadioStationSelection::Draw(SelectScreen* screen, float x, float y, float width, float height,
                                              float)
{
    // The logos are square, with the side limited by the width or the height, whichever is
    // smaller. Width 358 and height 40 give min(30, 42) = 30, and the 360 wide strip starts one
    // unit left of x.
    float e = (width + 2.0f) / 12.0f;
    if (height + 2.0f < e)
        e = height + 2.0f;
    const float left = x + width / 2.0f - 6.0f * e;
    const float top = y + height / 2.0f - e / 2.0f;
    stripLeft = left;
    stripTop = top;
    stripRight = left + 12.0f * e;
    stripBottom = top + e;
    // Stations count from 1 and logos from 0. With the radio off the value is 13, chosen becomes
    // 12, and no logo is highlighted.
    const int32_t chosen = CMobileSettings::rows[setting].value - 1;
    for (int32_t i = 0; i < kLogoCount; ++i) {
        const float l = left + static_cast<float>(i) * e, r = l + e;
        if (logos[i])
            screen->DrawTexturedRect(logos[i], CColourRgba(255, 255, 255, i == chosen ? 255 : 140), false, l, top, r,
                                     top + e);
        if (i != chosen)
            continue;
        const CColourRgba clear(0, 0, 0, 0), glow(240, 240, 240, 96);
        const CColourRgba shine[4] = {clear, clear, glow, glow};
        screen->DrawGradientRect(shine, l, top, r, top + e);
        const CColourRgba edge(255, 255, 255, 128);
        const CColourRgba frame[4] = {edge, edge, edge, edge};
        // The horizontal edges stop one unit short of each side, where the vertical edges run the
        // full height, so the half-transparent corners are not drawn twice.
        screen->DrawGradientRect(frame, l + 1.0f, top, r - 1.0f, top + 0.75f);
        screen->DrawGradientRect(frame, l + 1.0f, top + e - 0.75f, r - 1.0f, top + e);
        screen->DrawGradientRect(frame, l, top, l + 1.0f, top + e);
        screen->DrawGradientRect(frame, r - 1.0f, top, r, top + e);
    }
}

void AudioScreen::RadioStationSelection::HandleInput(SelectScreen* screen, float dt)
{
    const int32_t slot = MenuManager::activeTouch;
    // The strip answers to the release of a touch. In other passes the row behaves like an
    // ordinary list over the same setting, keys included.
    if (MenuManager::touchState[slot] != kSettingTouchJustReleased) {
        SettingSelection::HandleInput(screen, dt);
        return;
    }
    const float tx = MenuManager::touchPos[slot][0], ty = MenuManager::touchPos[slot][1];
    // The last test turns the touch away while the strip has no width, as before the first draw,
    // and so guards the division below.
    if (tx < stripLeft || tx > stripRight || ty < stripTop || ty > stripBottom || stripRight <= stripLeft)
        return;
    // The strip's right edge belongs to the last logo, not to "no station".
    int32_t n = static_cast<int32_t>((tx - stripLeft) * 12.0f / (stripRight - stripLeft)) + 1;
    if (n > kLogoCount)
        n = kLogoCount;
    CMobileSettingRow& row = CMobileSettings::rows[setting];
    if (n == row.value)
        return;
    row.value = n;
    // This path does not reach Applied in the base class, so the new station is handed to the
    // audio here.
    CAudioSystem::SetRadioStation(n);
}

AudioScreen::AudioScreen() : CharArtSelectScreen("FEH_AUD", true)
{
    AddItem(new SettingSelection("FEA_SFX", kSettingSfxRow));
    AddItem(new SettingSelection("FEA_MUS", kSettingMusicRow));
    AddItem(new SettingSelection("FEA_ART", kSettingArtRow));
    // This row and the logo strip below it edit the same table entry, so a choice made in one
    // shows in the other at the next draw.
    AddItem(new SettingSelection("FEA_RSS", kSettingRadioRow));
    AddItem(new RadioStationSelection());
    // Inside this class the name means AudioScreen::OnRestoreDefaults, which hides the
    // SelectScreen one and applies the audio as well.
    AddItem(new FunctionSelection("MOB_RTD", OnRestoreDefaults, 0));
    lastItemApart = 1;
    const int32_t station = CMobileSettings::rows[kSettingRadioRow].value;
    // With the radio off there is no station to start, and the page opens without touching the
    // radio.
    if (station < kSettingOffStation) {
        CAudioSystem::PlayRadioStation(station, 0);
        CAudioSystem::Update();
        CAudioSystem::StopRadio(nullptr, 0);
        CAudioSystem::Update();
        CAudioSystem::SetRadioStation(station);
    }
}

void AudioScreen::Draw(int32_t stackIndex)
{
    CharArtSelectScreen::Draw(stackIndex);
    const float left = GetListLeft(), right = GetListRight();
    PrintText(CTextTable::Lookup("MOB_CSH"), 0, 2, CColourRgba(255, 255, 255, 255), true, true, nullptr, left, 290.0f,
              right - left, 16.0f);
}

void AudioScreen::Back()
{
    // What follows this call uses static functions alone and no member of the screen.
    MenuScreen::Back();
    // The game is paused under the menu, where only a stop with the wait flag ends the station the page started.
    CAudioSystem::StopRadio(nullptr, 1);
    AudioRadioOffSound();
    CFrontEndOptions::ApplyAudioSettings();
}

void AudioScreen::OnRestoreDefaults(SelectScreen* screen, int32_t arg)
{
    // The rows must hold their defaults before the two calls below, which take the volumes and the
    // station from the table.
    SelectScreen::OnRestoreDefaults(screen, arg);
    CFrontEndOptions::ApplyAudioSettings();
    CAudioSystem::SetRadioStation(CMobileSettings::rows[kSettingRadioRow].value);
}

// ---- LanguageScreen ----

namespace {

void SelectLanguage(int32_t index, const char* code)
{
    // The index and the code have to name the same language: the index is kept in the option
    // table, the code goes to the application. ApplyLanguage comes last, when both are set.
    CMobileSettings::rows[CMobileSettings::kLanguage].value = index;
    AppSetLanguage(code);
    CFrontEndOptions::ApplyLanguage();
}

} // namespace

// The order on the page is not the order of the stored numbers: Italian stands third but is stored
// as 3, and German stands fourth but is stored as 2. Moving a row here does not change what a
// stored number means.
LanguageScreen::LanguageScreen() : CharArtSelectScreen("FEH_LAN", true)
{
    AddItem(new FunctionSelection("FEL_ENG", English, 0));
    AddItem(new FunctionSelection("FEL_FRE", French, 0));
    AddItem(new FunctionSelection("FEL_ITA", Italian, 0));
    AddItem(new FunctionSelection("FEL_GER", German, 0));
    AddItem(new FunctionSelection("FEL_SPA", Spanish, 0));
    AddItem(new FunctionSelection("FEL_JPN", Japenese, 0));
    AddItem(new FunctionSelection("FEL_RUS", Russian, 0));
}

void LanguageScreen::English(SelectScreen*, int32_t) { SelectLanguage(0, "en"); }
void LanguageScreen::French(SelectScreen*, int32_t) { SelectLanguage(1, "fr"); }
void LanguageScreen::German(SelectScreen*, int32_t) { SelectLanguage(2, "de"); }
void LanguageScreen::Italian(SelectScreen*, int32_t) { SelectLanguage(3, "it"); }
void LanguageScreen::Spanish(SelectScreen*, int32_t) { SelectLanguage(4, "es"); }
void LanguageScreen::Russian(SelectScreen*, int32_t) { SelectLanguage(5, "ru"); }
void LanguageScreen::Japenese(SelectScreen*, int32_t) { SelectLanguage(6, "ja"); }
