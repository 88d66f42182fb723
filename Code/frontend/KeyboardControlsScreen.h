#pragma once
#include <cstdint>

#include "Code/frontend/SelectScreen.h"

// INTERIM: the keyboard-controls page; only its title (none), its back action and its wait-for-key flag so far,
// which list pages read to pulse the selected row.
class KeyboardControlsScreen : public SelectScreen {
public:
    KeyboardControlsScreen() : SelectScreen("", true) {}
    // The page waits for the key of the selected binding.
    inline static uint8_t waitingForKey = 0;
};
