#pragma once
#include "OS/ui/UiView.h"

// A view with screen hooks for subclasses; here they do nothing.
class Screen : public UiView {
public:
    Screen() = default;
    explicit Screen(const UiRect& frame) : UiView(frame) {}

    virtual void initialize() {}
    virtual void showScreen() {}
    virtual void screenClosed() {}
    virtual void screenOpened() {}
    virtual void renderFrame() {}
    virtual void update(float dt) { (void)dt; }
    virtual void cleanUp() {}
    virtual void isScreenEnteringBackground() {}
    virtual void isScreenEnteringForeground() {}
    // True: the screen may close.
    virtual bool closeScreen() { return true; }
};
