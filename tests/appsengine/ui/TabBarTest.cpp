/*
 * Checks a tab bar in a 320 x 480 window: where its parts sit, how a touch or a direct choice
 * changes the tab, and when a screen slides or a sound plays. TabScene builds the window, bar,
 * tabs and sound files for the tests that need them. Time comes from g_tabNow, which moves only in
 * finishSlides, so a slide can be examined at its start and again at its end. Touches go through
 * the window, as a player's would, and tap reports whether the sound followed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "OS/OsDevice.h"
#include "OS/ui/UiRunLoop.h"
#include "appsengine/appsengine/audio/ZVAudio.h"
#include "appsengine/appsengine/ui/TabBar.h"
#include "testkit/SoundSequenceWriter.h"
#include "testkit/TempFolders.h"

namespace {

// Shared by all scenes and not set back between them, so only differences in time matter.
double g_tabNow = 0.0;
double TabNow() { return g_tabNow; }

class TabScreen : public Screen {
public:
    // Counts calls, so a choice that leaves the screen unshown can be told from one that shows it.
    void showScreen() override { ++shown; }
    // False means the screen refuses to go, which keeps its tab selected.
    bool closeScreen() override { return closes; }
    int shown = 0;
    bool closes = true;
};

// The pool's first free player, its last sequence forgotten (a request for a missing sequence clears it).
ZVAudio* ClearedFreePlayer()
{
    ZVAudio* player = AudioManager::instance().getFreeInstance();
    // With the old sequence cleared, sound data found on this player later must come from the
    // action under test.
    player->playSoundInSeqence("NO_SUCH_SEQUENCE", "NAV_UP");
    return player;
}

std::shared_ptr<UiImage> ImageOf(int32_t width, int32_t height)
{
    auto image = std::make_shared<UiImage>();
    image->width = width;
    image->height = height;
    // Fills every channel with 255, an opaque white image; 80 x 40 takes 12800 bytes.
    image->rgba.assign(static_cast<size_t>(width * height * 4), 255);
    return image;
}

// A 320 x 480 screen with a tab bar of three tabs 80 x 40 on a 50-point strip: the first two with screens, the third
// without; every callback answers `answer`.
struct TabScene {
    TabScene()
    {
        folders.Install();
        UiRunLoopReset();
        UiSetClock(TabNow);
        ZVAudio::resetForTests();
        // The sequence FRONT_END names NAV_UP as its sound, so both files must be written before
        // the sequence is loaded below.
        folders.WriteData("fe.xml", testkit::WriteSoundSequences({{"FRONT_END", 100, 0, "", {"NAV_UP"}}}));
        folders.WriteData("NAV_UP.caf", testkit::WriteCaf(std::vector<int16_t>(100, 1000), 22050));
        EXPECT_TRUE(ZVAudio::loadAudioSequence("fe"));
        window.makeKeyAndVisible();
        bar = ZVTabBar::init();
        window.rootView()->addSubview(bar);
        std::vector<std::shared_ptr<ZVTabBarItem>> items;
        for (int i = 0; i < 3; ++i) {
            // Starts with an empty frame; the 80 x 40 size comes from the images set next.
            auto item = std::make_shared<ZVTabBarItem>(UiRect{});
            item->setFinishedSelectedImage(ImageOf(80, 40), ImageOf(80, 40));
            // Centres fall at x = 60, 160 and 260. The y of 0 is a placeholder that the bar
            // replaces with the strip's centre line.
            item->setCenter({60.0f + 100.0f * static_cast<float>(i), 0.0f});
            // The three callbacks share one int and read it on each call, so a test changes all
            // their answers by writing to it once.
            item->setCallBack(std::make_shared<ZVCallBack>(
                answer, [](void* target, void*) -> intptr_t { return *static_cast<int*>(target); }));
            if (i < 2)
                item->setTargetView(screens[static_cast<size_t>(i)]);
            items.push_back(item);
        }
        bar->setTabBarItems(items);
        // The strip is 50 high at the bottom of 480, which leaves 430 for a screen and puts the
        // strip's centre at 455.
        bar->setBackgroundImage(ImageOf(320, 50));
    }
    ~TabScene()
    {
        // The destructor's body runs before the members are destroyed, so the bar and window still
        // exist during these resets.
        ZVAudio::resetForTests();
        UiRunLoopReset();
        UiSetClock(nullptr);
    }
    // Whether the touch played the front-end sound on the pool's first free player.
    bool tap(int tab)
    {
        // The player must be picked before the touch; once it plays, it may no longer be the first
        // free one.
        ZVAudio* next = ClearedFreePlayer();
        // The centre serves as a window point without conversion, because the bar fills the window
        // from its origin.
        const UiPoint c = bar->tabBarItems()[static_cast<size_t>(tab)]->center();
        EXPECT_TRUE(window.touchBegan(c));
        window.touchEnded(c);
        return next->currentSoundData() &&
               next->currentSoundData()->mName == "FRONT_END";
    }
    void finishSlides()
    {
        // Several passes a second apart, so that work left by one pass can be finished in a later
        // one.
        for (int i = 0; i < 3; ++i) {
            g_tabNow += 1.0;
            UiRunLoopRunDue();
        }
    }
    // Declared first and so destroyed last: the folders outlast the window, screens and bar.
    testkit::TempFolders folders;
    UiWindow window{UiRect{0.0f, 0.0f, 320.0f, 480.0f}};
    std::shared_ptr<int> answer = std::make_shared<int>(1);
    std::vector<std::shared_ptr<TabScreen>> screens = {std::make_shared<TabScreen>(), std::make_shared<TabScreen>()};
    std::shared_ptr<ZVTabBar> bar;
};

} // namespace

TEST(TabBarTest, TheStripAndTheTabsSitOnTheBottomEdge)
{
    TabScene scene;
    EXPECT_EQ(scene.bar->frame(), (UiRect{0.0f, 0.0f, 320.0f, 480.0f}));
    EXPECT_EQ(scene.bar->containerView()->frame(), (UiRect{0.0f, 0.0f, 320.0f, 480.0f}));
    EXPECT_FLOAT_EQ(scene.bar->backgroundImageView()->center().y, 455.0f);
    for (const auto& item : scene.bar->tabBarItems()) {
        // The items were given y = 0, so this shows that the bar moved them onto the strip.
        EXPECT_FLOAT_EQ(item->center().y, 455.0f);
        EXPECT_EQ(item->frame().width, 80.0f);
        EXPECT_EQ(item->button()->frame(), (UiRect{0.0f, 0.0f, 80.0f, 40.0f}));
        EXPECT_TRUE(item->button()->exclusiveTouch);
    }
    // The last subview is the front-most, so the strip covers the container in which the screens
    // slide.
    EXPECT_EQ(scene.bar->subviews().back(), scene.bar->backgroundImageView());
    EXPECT_EQ(scene.bar->getSelectedTabbarIndex(), ZVTabBar::kNotFound);
}

TEST(TabBarTest, TouchingATabSlidesItsScreenInAndPlaysTheFrontEndSound)
{
    TabScene scene;
    EXPECT_TRUE(scene.tap(0));
    EXPECT_EQ(scene.bar->getSelectedTabbarIndex(), 0u);
    EXPECT_TRUE(scene.bar->tabBarItems()[0]->button()->isSelected());
    // The screen is told to show at once, before its slide has moved.
    EXPECT_EQ(scene.screens[0]->shown, 1);
    EXPECT_EQ(scene.screens[0]->superview(), scene.bar->containerView().get());
    EXPECT_EQ(scene.screens[0]->frame(), (UiRect{320.0f, 0.0f, 320.0f, 430.0f})); // just right of the screen
    scene.finishSlides();
    EXPECT_EQ(scene.screens[0]->frame(), (UiRect{0.0f, 0.0f, 320.0f, 430.0f}));

    // The current tab again: nothing, no sound.
    EXPECT_FALSE(scene.tap(0));
    EXPECT_EQ(scene.screens[0]->shown, 1);

    // The tab without a screen is never chosen.
    EXPECT_FALSE(scene.tap(2));
    EXPECT_EQ(scene.bar->getSelectedTabbarIndex(), 0u);

    // The outgoing screen will not close: the current tab stays.
    scene.screens[0]->closes = false;
    // The touch itself is accepted by the window, yet neither the tab nor the sound changes.
    EXPECT_FALSE(scene.tap(1));
    EXPECT_EQ(scene.bar->getSelectedTabbarIndex(), 0u);
    // The outgoing screen is asked first, so a refusal means the next screen is never told to
    // show.
    EXPECT_EQ(scene.screens[1]->shown, 0);

    scene.screens[0]->closes = true;
    EXPECT_TRUE(scene.tap(1));
    EXPECT_EQ(scene.bar->getSelectedTabbarIndex(), 1u);
    EXPECT_FALSE(scene.bar->tabBarItems()[0]->button()->isSelected());
    EXPECT_TRUE(scene.bar->tabBarItems()[1]->button()->isSelected());
    scene.finishSlides();
    EXPECT_EQ(scene.screens[1]->frame(), (UiRect{0.0f, 0.0f, 320.0f, 430.0f}));
    // The old screen leaves by a full width to the left while the new one comes in from the right.
    EXPECT_EQ(scene.screens[0]->frame(), (UiRect{-320.0f, 0.0f, 320.0f, 430.0f}));
    EXPECT_EQ(scene.bar->containerView()->subviews().front(), scene.screens[0]); // sent to the back
}

TEST(TabBarTest, CallbacksDecideAndDirectChoicesSkipTheSlide)
{
    TabScene scene;
    *scene.answer = 0;
    // An answer of 0 vetoes the choice by touch, by index and by item alike.
    EXPECT_FALSE(scene.tap(1));
    EXPECT_EQ(scene.bar->getSelectedTabbarIndex(), ZVTabBar::kNotFound);
    EXPECT_FALSE(scene.bar->setSelectedTabBarItemViaIndex(1, 7));
    scene.bar->setSelectedTabBarItem(scene.bar->tabBarItems()[1].get());
    EXPECT_EQ(scene.bar->getSelectedTabbarIndex(), ZVTabBar::kNotFound);

    *scene.answer = 1;
    // Picked before the direct choice, so that a sound started by it would be seen here.
    ZVAudio* next = ClearedFreePlayer();
    EXPECT_TRUE(scene.bar->setSelectedTabBarItemViaIndex(1, 7));
    // The second argument ends up as the tag of the chosen tab's button.
    EXPECT_EQ(scene.bar->tabBarItems()[1]->button()->tag(), 7);
    EXPECT_EQ(next->currentSoundData(), nullptr); // only a touch plays the sound

    // An odd frame makes the next result telling: a direct choice moves the origin to 0, 0 but
    // keeps the size of 100 x 90, where a touch would give 320 x 430.
    scene.screens[0]->setFrame({50.0f, 60.0f, 100.0f, 90.0f});
    scene.bar->setSelectedTabBarItem(scene.bar->tabBarItems()[0].get());
    EXPECT_EQ(scene.bar->getSelectedTabbarIndex(), 0u);
    EXPECT_EQ(scene.screens[0]->frame(), (UiRect{0.0f, 0.0f, 100.0f, 90.0f}));
    // Unlike a touch, choosing the item directly does not call showScreen.
    EXPECT_EQ(scene.screens[0]->shown, 0);
    EXPECT_EQ(scene.bar->containerView()->subviews().back(), scene.screens[0]);
    EXPECT_TRUE(scene.bar->tabBarItems()[0]->button()->isSelected());
    EXPECT_FALSE(scene.bar->tabBarItems()[1]->button()->isSelected());
}

TEST(TabBarTest, TitleInsetsDependOnTheDevice)
{
    for (const bool tablet : {true, false}) {
        OsDeviceDetectFrom("TestDevice1,1", tablet);
        // Stops here if the device was not taken up, since the insets below depend on it.
        ASSERT_EQ(OsDeviceIsPhone() == 0, tablet);
        ZVTabBarItem item(UiRect{});
        item.setTitleEdgeInsets({4.0, 1.0, 2.0, 3.0});
        EXPECT_EQ(item.titleEdgeInsets(), (ZVEdgeInsets{4.0, 1.0, 2.0, 3.0}));
        // The item reports the insets as given, but its button gets another first value: 4 becomes
        // 64 on a tablet and 30 on a phone. The other three pass unchanged.
        EXPECT_EQ(item.button()->titleEdgeInsets(), (ZVEdgeInsets{tablet ? 64.0 : 30.0, 1.0, 2.0, 3.0}));
        item.setTitle("Go", 12.0f);
        EXPECT_EQ(item.button()->text(), "Go");
        EXPECT_EQ(item.button()->textColor(), UiColor::White());
    }
    // The detected device is global and outlives the test, so it is left as a phone.
    OsDeviceDetectFrom("TestDevice1,1", false);
}

TEST(TabBarTest, TheViewControllerHoldsOneTabBar)
{
    UiWindow window{UiRect{0.0f, 0.0f, 320.0f, 480.0f}};
    window.makeKeyAndVisible();
    auto controller = std::make_shared<ZVTabBarViewController>();
    controller->init();
    // No size is passed to init, yet the view covers the whole window.
    EXPECT_EQ(controller->view()->frame(), (UiRect{0.0f, 0.0f, 320.0f, 480.0f}));
    EXPECT_EQ(controller->tabBar()->superview(), controller->view().get());
    EXPECT_TRUE(controller->shouldAutorotateToInterfaceOrientation(kUiOrientationPortrait));
    EXPECT_FALSE(controller->shouldAutorotateToInterfaceOrientation(kUiOrientationLandscapeLeft));
}
