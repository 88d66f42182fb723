#include "Code/hud/ScriptMenus.h"

// INTERIM: no script menus yet.
void CScriptMenus::Init() {}
