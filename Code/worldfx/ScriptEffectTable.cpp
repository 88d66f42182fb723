#include "Code/worldfx/ScriptEffectTable.h"

namespace {

// The use state starts reset with the program.
struct UseStateOnStart {
    UseStateOnStart() { CScriptEffectTable::ResetUseState(); }
} g_useStateOnStart;

} // namespace
