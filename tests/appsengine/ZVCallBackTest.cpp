/*
 * Checks a callback that binds a target object to one of its methods, and that a bare Screen
 * accepts its whole run of hooks. Opener is the target: its methods differ in result type and
 * value, and two of them record what reached them, so the tests can compare both the returned
 * number and the effect on the target.
 */
#include <gtest/gtest.h>

#include <string>

#include "appsengine/appsengine/Screen.h"
#include "appsengine/appsengine/ZVCallBack.h"

namespace {

struct Opener {
    std::string heard;
    int calls = 0;
    bool accept(std::string* s)
    {
        heard = *s;
        ++calls;
        return true;
    }
    bool refuse(std::string*) { return false; }
    void note(std::string* s)
    {
        heard = *s;
        ++calls;
    }
};

TEST(ZVCallBackTest, CallbackReturnsTheActionsResultWidened)
{
    auto opener = std::make_shared<Opener>();
    std::weak_ptr<Opener> watch = opener;
    std::string arg = "closed";
    struct Case {
        ZVCallBack::Selector selector;
        intptr_t result;
    };
    // True widens to 1 and false to 0; a method without a result gives 0 as well, so a caller
    // cannot tell it from a refusal.
    for (const Case& c : {Case{ZVCallBack::action(&Opener::accept), 1}, Case{ZVCallBack::action(&Opener::refuse), 0},
                          Case{ZVCallBack::action(&Opener::note), 0}}) {
        auto cb = ZVCallBack::callBackWithNotifier(opener, c.selector);
        EXPECT_EQ(cb->callback(&arg), c.result);
        EXPECT_EQ(cb->callback(&arg), c.result); // any number of times
    }
    // Two of the three methods count, and each was called twice: 2 * 2 = 4.
    EXPECT_EQ(opener->calls, 4);
    EXPECT_EQ(opener->heard, "closed");

    // The callback keeps its target alive until it goes.
    auto held = ZVCallBack::callBackWithNotifier(opener, ZVCallBack::action(&Opener::note));
    // The callbacks made in the loop are gone by now, so after this reset only the held callback
    // can keep the target alive.
    opener.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(held->callback(&arg), 0);
    held.reset();
    EXPECT_TRUE(watch.expired());

    // A callback without target or action answers 0 and does not fail.
    EXPECT_EQ(ZVCallBack().callback(&arg), 0);
}

TEST(ScreenTest, HooksDoNothingAndTheScreenMayClose)
{
    auto screen = std::make_shared<Screen>(UiRect{0, 0, 320, 240});
    screen->initialize();
    screen->showScreen();
    screen->screenOpened();
    screen->update(0.016f);
    screen->renderFrame();
    screen->isScreenEnteringBackground();
    screen->isScreenEnteringForeground();
    screen->screenClosed();
    screen->cleanUp();
    // The base class agrees to close; its hooks above must also be callable without any set-up of
    // their own.
    EXPECT_TRUE(screen->closeScreen());
    EXPECT_EQ(screen->frame().width, 320.0f);
}

} // namespace
