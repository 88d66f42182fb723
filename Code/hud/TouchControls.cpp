#include "Code/hud/TouchControls.h"

// INTERIM: no widgets exist yet.
bool CTouchControls::AnyPauseBlockingWidget() { return false; }

// INTERIM: no widgets exist yet.
bool CTouchControls::IsPauseTapped() { return false; }
