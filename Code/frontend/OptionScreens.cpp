#include "Code/frontend/OptionScreens.h"

#include <cmath>
#include <cstring>

#include "Code/Core/MobileSettings.h"
#include "Code/Core/UsageTelemetry.h"
#include "Code/audio/AudioSystem.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/MenuInput.h"
#include "Code/frontend/MenuManager.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"

namespace {

constexpr int32_t kSettingTouchJustReleased = 0;
constexpr int32_t kSettingTouchJustPressed = 2;
constexpr int32_t kSettingTouchHeld = 3;
constexpr int32_t kSettingSteeringRow = 9;
constexpr int32_t kSettingSfxRow = 11;
constexpr int32_t kSettingMusicRow = 12;
constexpr int32_t kSettingRadioRow = 14;

void SettingSelectSound() { MenuInput::PlaySelectSound(); }

float SettingClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

} // namespace

SelectScreen::SettingSelection::SettingSelection(const char* textKey, int32_t setting)
    : textKey(textKey), setting(setting)
{
}

const uint16_t* SelectScreen::SettingSelection::GetTitle() { return CTextTable::Lookup(textKey); }

void SelectScreen::SettingSelection::Draw(SelectScreen* screen, float x, float y, float width, float height,
                                          float selected)
{
    const float c = y + height / 2.0f;
    screen->PrintText(GetTitle(), 0, 2, CColourRgba(255, 255, 255, 255), true, false, nullptr, x, c - 8.0f - selected,
                      0.6f * width, 16.0f + 2.0f * selected);
    const CMobileSettingRow& row = CMobileSettings::rows[setting];
    if (row.isSlider == 1) {
        const float range = static_cast<float>(row.maximum - row.minimum);
        const float value = range != 0.0f ? SettingClamp01(static_cast<float>(row.value - row.minimum) / range) : 0.0f;
        screen->DrawSlider(true, 255, false, x + 0.6f * width, c - 9.0f, x + width, c + 9.0f, value);
        sliderLeft = x + 0.6f * width;
        sliderRight = x + width;
        return;
    }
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
        stepAccumulator += d * dt * 20.0f;
        while (stepAccumulator > 1.0f) {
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
            const float f = span != 0.0f ? (MenuManager::touchPos[slot][0] - sliderLeft) / span : -1.0f;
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
            grabbed = 0;
        }
    } else {
        if (SelectScreen::RowActivated() || MenuInput::RightPressed()) {
            row.value = row.value >= row.maximum ? row.minimum : row.value + 1;
            SettingSelectSound();
        }
        if (MenuInput::LeftPressed()) {
            row.value = row.value <= row.minimum ? row.maximum : row.value - 1;
            SettingSelectSound();
        }
    }
    if (row.value != old)
        Applied();
}

void SelectScreen::SettingSelection::Applied()
{
    if (setting == kSettingSteeringRow)
        CTouchControls::RebuildSteeringWidgets();
    else if (setting == kSettingSfxRow || setting == kSettingMusicRow)
        CFrontEndOptions::ApplyAudioSettings();
    else if (setting == kSettingRadioRow)
        CAudioSystem::SetRadioStation(CMobileSettings::rows[setting].value);
}

void SelectScreen::SettingSelection::RestoreDefault()
{
    CMobileSettings::rows[setting].value = CMobileSettings::rows[setting].defaultValue;
    if (setting == kSettingSteeringRow)
        CTouchControls::RebuildSteeringWidgets();
}

void SelectScreen::SettingSelection::OnDeselect()
{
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
    for (const auto& c : kCounters)
        if (screen->title && std::strcmp(screen->title, c.title) == 0)
            UsageTelemetry::AddCount(c.counter, 1);
    for (uint32_t i = 0; i < screen->items.count; ++i)
        screen->items.data[i]->RestoreDefault();
}
