#include "Code/frontend/ControlsScreen.h"

#include "Code/hud/TouchLayoutEditor.h"

void ControlsScreen::DoAdjustableHUD() { CTouchLayoutEditor::Toggle(); }
