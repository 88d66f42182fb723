/*
 * Builds the controls page as a plain list whose entries depend on the input device in use. The
 * constructor does all the choosing, once; the two handlers are what the first entry runs, either
 * pushing the key bindings page or toggling the touch layout editor.
 */
#include "Code/frontend/ControlsScreen.h"

#include "Code/frontend/KeyboardControlsScreen.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/OptionScreens.h"
#include "Code/hud/TouchLayoutEditor.h"
#include "Code/input/InputDevices.h"

namespace {

constexpr int32_t kControlsDeviceTouch = 0;
constexpr int32_t kControlsDeviceGamepad = 1;
constexpr int32_t kControlsDeviceKeyboard = 2;

} // namespace

ControlsScreen::ControlsScreen() : CharArtSelectScreen("FEC_RED", true)
{
    // Read once, so a page that is already open keeps its entries when the player changes to
    // another device. A kind outside the three constants still gets the shared entries.
    const int32_t kind = CInputDevices::GetActiveDeviceKind();
    if (kind == kControlsDeviceKeyboard)
        AddItem(new FunctionSelection("FEC_KEY", OnKeyboardControls, 0));
    else
        AddItem(new FunctionSelection("FEC_ADJ", DoAdjustableHUD, 0));
    AddItem(new SettingSelection("FEC_TOU", 9));
    AddItem(new SettingSelection("FEC_STE", 3));
    AddItem(new SettingSelection("MOB_ACC", 8));
    AddItem(new SettingSelection("FEC_ILU", 15));
    if (kind == kControlsDeviceGamepad) {
        AddItem(new SettingSelection("MOB_JYX", 25));
        AddItem(new SettingSelection("MOB_JYY", 26));
    } else if (kind == kControlsDeviceKeyboard) {
        AddItem(new SettingSelection("MOB_MSX", 31));
        AddItem(new SettingSelection("MOB_MSY", 32));
    } else if (kind == kControlsDeviceTouch) {
        AddItem(new SettingSelection("MOB_BIK", 18));
        AddItem(new SettingSelection("MOB_ANA", 23));
    }
    AddItem(new SettingSelection("MOB_ATC", 35));
    AddItem(new FunctionSelection("MOB_RTD", OnRestoreDefaults, 0));
    // Applies to whichever entry was added last, so restore defaults must stay the final AddItem.
    lastItemApart = 1;
}

void ControlsScreen::OnKeyboardControls(SelectScreen*, int32_t) { MenuManager::PushScreen(new KeyboardControlsScreen(), false); }

void ControlsScreen::DoAdjustableHUD(SelectScreen*, int32_t) { CTouchLayoutEditor::Toggle(); }
