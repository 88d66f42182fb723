#pragma once
// What the input plays that save and load the game share: the worlds the game starts, counted by its own start-up
// steps, the way from the start game page to a slot of the load page, and the window losing its focus, which saves
// the game in the automatic slot.

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Code/frontend/GameScreens.h"
#include "Code/frontend/SelectScreen.h"
#include "tests/tools/InputPlayChild.h"

namespace save_game_steps {

// Worlds started (a new game, a load), counted by the game's step observer.
inline std::atomic<int32_t> g_worldStarts{0};
inline void CountWorldStarts(const char* call)
{
    if (std::strcmp(call, "InitialiseWorld()") == 0 || std::strcmp(call, "InitialiseGameStage3()") == 0)
        g_worldStarts++;
}

// From the start game page to the load page, with the slot's row selected (the key that chooses it is the play's).
inline void SelectSlotToLoad(std::vector<input_play::Step>& s, int32_t slot)
{
    using namespace input_play;
    s.push_back(SelectFlowItem("to load", "FET_LG"));
    s.push_back(Press("load", SDL_SCANCODE_RETURN));
    s.push_back(Wait("load page", [] { return Settled<LoadScreen>() != nullptr; }));
    s.push_back(SelectRow("to the slot", [slot](int32_t, SelectScreen::Selection* row) {
        auto* saved = dynamic_cast<SaveSelectScreen::SaveSelection*>(row);
        return saved && saved->slot == slot;
    }));
}

// The window loses its focus and gets it back, as when the player switches to another application and back. Both
// go into SDL's queue at once: while the application is inactive no frame runs to push the second.
inline input_play::Step SwitchAway()
{
    return {"switch away", [](int32_t frames) {
                if (frames == 0)
                    for (const Uint8 event : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}) {
                        SDL_Event e{};
                        e.type = SDL_WINDOWEVENT;
                        e.window.event = event;
                        SDL_PushEvent(&e);
                    }
                return frames >= 20;
            }};
}

} // namespace save_game_steps
