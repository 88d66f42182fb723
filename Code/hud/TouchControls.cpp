#include "Code/hud/TouchControls.h"

// INTERIM: no widgets exist yet.
bool CTouchControls::AnyPauseBlockingWidget() { return false; }

// INTERIM: no widgets exist yet.
bool CTouchControls::IsPauseTapped() { return false; }

// INTERIM: no widgets exist yet.
void CTouchControls::Update() {}
// INTERIM: no widgets exist yet.
void CTouchControls::UpdateWidgets() {}
// INTERIM: no widgets exist yet.
void CTouchControls::DrawPass(int32_t) {}
// INTERIM: no widgets exist yet.
void CTouchControls::DeleteAll() {}
// INTERIM: no widgets exist yet.
bool CTouchControls::IsWidgetTouched(int32_t, CVec2*, int32_t) { return false; }
