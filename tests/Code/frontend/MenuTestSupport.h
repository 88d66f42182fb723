#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Code/frontend/MenuManager.h"
#include "Code/frontend/MenuScreen.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "testkit/FrontEndSoundLog.h"

// A width x height screen (at 640 x 480 a menu unit is a pixel) with `handler` as the input device of slot 0 and
// slot 0 the current one, for as long as the object lives.
class MenuTestScreen {
public:
    explicit MenuTestScreen(CInputDevice* handler, int32_t width = 640, int32_t height = 480)
        : savedWidth(renderWidth), savedHeight(renderHeight), savedHandler(CInputDevices::handler[0]),
          savedSlot(CInputDevices::currentSlot)
    {
        renderWidth = width;
        renderHeight = height;
        CInputDevices::handler[0] = handler;
        CInputDevices::currentSlot = 0;
    }
    ~MenuTestScreen()
    {
        CInputDevices::currentSlot = savedSlot;
        CInputDevices::handler[0] = savedHandler;
        renderWidth = savedWidth;
        renderHeight = savedHeight;
    }
    MenuTestScreen(const MenuTestScreen&) = delete;
    MenuTestScreen& operator=(const MenuTestScreen&) = delete;

private:
    int32_t savedWidth, savedHeight;
    CInputDevice* savedHandler;
    int32_t savedSlot;
};

// The menu's touches idle: touch navigation off, the first touch the active one and every touch up. On the way out
// touch navigation is back on with every touch up.
class IdleMenuTouches {
public:
    IdleMenuTouches()
    {
        MenuManager::touchActive = 0;
        MenuManager::activeTouch = 0;
        for (int32_t& s : MenuManager::touchState)
            s = 1;
    }
    ~IdleMenuTouches()
    {
        for (int32_t& s : MenuManager::touchState)
            s = 1;
        MenuManager::touchActive = 1;
    }
    IdleMenuTouches(const IdleMenuTouches&) = delete;
    IdleMenuTouches& operator=(const IdleMenuTouches&) = delete;
};

// One update of the screen dt seconds long with the active touch in the given state at (x, y).
inline void Touch(MenuScreen& screen, int32_t state, float x, float y, float dt = 0.0f)
{
    MenuManager::touchActive = 1;
    MenuManager::touchPos[0][0] = x;
    MenuManager::touchPos[0][1] = y;
    MenuManager::touchState[0] = state;
    screen.Update(dt);
}

// The front-end sound events raised since the last FrontEndSoundLog::Clear, in order.
inline std::vector<int32_t> Sounds() { return FrontEndSoundLog::Events(); }

// A zero-ended UTF-16 text (none for null).
inline std::u16string MenuText(const uint16_t* t)
{
    std::u16string out;
    for (; t && *t; ++t)
        out.push_back(static_cast<char16_t>(*t));
    return out;
}
