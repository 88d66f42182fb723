#pragma once
// The X window of a game run in a child process, told to the parent (X11's headers come in with it).

// The test framework (through ChildGame.h) comes before X11's macros, None and Bool among them.
#include "tests/tools/ChildGame.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <string>

#include "OS/EAGLView.h"
#include "OS/IOSViewController.h"

namespace child_game {

// Reports the X window the game's view is drawn in, as "window" and its id, when it has one.
inline void ReportWindow(IOSViewController* vc)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (vc && vc->view() && SDL_GetWindowWMInfo(static_cast<SDL_Window*>(vc->view()->window()), &info) &&
        info.subsystem == SDL_SYSWM_X11)
        Report("window " + std::to_string(static_cast<unsigned long>(info.info.x11.window)));
}

} // namespace child_game
