#include "Code/input/KeyboardActionMap.h"

// INTERIM: the key name table and the button image set; none is built yet.
CKeyboardActionMap::CKeyboardActionMap(const char*) {}
