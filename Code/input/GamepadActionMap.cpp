#include "Code/input/GamepadActionMap.h"

// INTERIM: the button image set named by the argument; none is loaded yet.
CGamepadActionMap::CGamepadActionMap(const char*) {}
