#pragma once
// Driving the start menu from a test's game-thread hook, as a player would.

#include <cstring>

#include "Code/frontend/FlowScreens.h"
#include "Code/frontend/MenuManager.h"

// On the game thread after a front-end frame: once the start menu is on the stack, its play item is chosen, on the
// first frame it can be (so every run starts its game after the same frames). With no usable save in the user
// folder a new game starts.
inline void ChooseStartMenuPlay()
{
    auto* menu = dynamic_cast<MainMenuScreen*>(MenuManager::Top());
    if (!menu || MenuManager::pending)
        return;
    for (uint32_t i = 0; i < menu->itemCount; ++i)
        if (std::strcmp(menu->items[i].titleKey, "FEP_STG") == 0) {
            menu->items[i].handler();
            return;
        }
}
