#include "Code/hud/HudWidget.h"

// INTERIM: no HUD widgets yet.
bool CHudWidget::IsShown(const CHudWidget*) { return false; }
