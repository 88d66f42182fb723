/*
 * Flips the intro and splash switches to both values and checks that each call stores its own flag
 * and hides the key window's status bar whatever the value.
 */
#include <gtest/gtest.h>

#include "OS/ui/UiView.h"
#include "appsengine/AppsEngine.h"

namespace {

TEST(LibrarySwitchesTest, EveryFlipStoresItsFlagAndHidesTheStatusBar)
{
    UiWindow window(UiRect{0, 0, 320, 240});
    window.makeKeyAndVisible();
    struct Flip {
        bool intro; // flip the intro switch, else the splash switch
        bool hidden;
    };
    for (const Flip& f : {Flip{true, true}, Flip{false, false}, Flip{false, true}, Flip{true, false}}) {
        // Reset before each flip, as a true left by the previous one would satisfy the check.
        window.statusBarHidden = false;
        if (f.intro)
            appsengine::isIntroHidden(f.hidden);
        else
            appsengine::isSplashScreenHidden(f.hidden);
        EXPECT_EQ(f.intro ? appsengine::introHiddenFlag() : appsengine::splashScreenHiddenFlag(), f.hidden);
        EXPECT_TRUE(window.statusBarHidden) << f.intro << f.hidden;
    }
    window.statusBarHidden = false;
    appsengine::showStatusBar(true); // hides it all the same
    EXPECT_TRUE(window.statusBarHidden);
    // The flips leave only the splash flag true.
    appsengine::isSplashScreenHidden(false);
}

} // namespace
