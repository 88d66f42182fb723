#include "Code/input/ActionBindings.h"

namespace {

CActionBindings g_bindings;

} // namespace

// INTERIM: one empty configuration record.
CActionBindings* CActionBindings::Get() { return &g_bindings; }

// INTERIM: no bindings are kept yet.
void CActionBindings::ResetAll(CActionBindings*) {}

// INTERIM: no bindings are kept yet.
void CActionBindings::InstallDefaultKeys(CActionBindings*, int32_t) {}

// INTERIM: no bindings are kept yet.
void CActionBindings::ApplyPointerOptions(CActionBindings*, const CPointerOptions*) {}

// INTERIM: no bindings are kept yet.
void CActionBindings::InstallDefaultGamepadButtons(CActionBindings*, int32_t) {}
