/*
 * Runs the credits roll against a fake skip button, a settable game clock and the menu manager's
 * globals. Start records the clock and marks the roll as running; an open or pending menu hides it
 * and makes CheckSkip ignore a release, while the recorded start time is kept. The fixture resets
 * these globals after each test.
 */
#include <gtest/gtest.h>

#include "Code/Core/FrameClock.h"
#include "Code/frontend/CreditsRoll.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/MenuScreen.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"

namespace {

// The skip button; the test sets its release.
class SkipWidget : public CTouchWidget {
public:
    SkipWidget() : CTouchWidget(nullptr, {0.0f, 0.0f, 10.0f, 10.0f}, 0, 0) {}
    const char* GetTypeTag() const override { return "BTN"; }
    // Answers from the test's flag, so a release needs no touch input and lasts until the flag is
    // cleared.
    bool IsReleased() override { return released; }
    bool released = false;
};

class CreditsRollTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        skip = new SkipWidget;
        CTouchControls::widgets[CCreditsRoll::kSkipWidget] = skip;
    }
    void TearDown() override
    {
        // The slot is cleared before the button is deleted, and pending is dropped while the
        // screen it points to, a member of this fixture, still exists.
        CTouchControls::widgets[CCreditsRoll::kSkipWidget] = nullptr;
        delete skip;
        CCreditsRoll::running = 0;
        CCreditsRoll::startTime = 0;
        MenuManager::count = 0;
        MenuManager::pending = nullptr;
        CFrameClock::gameTimeMs = 0;
    }
    SkipWidget* skip = nullptr;
    // A screen waiting to enter; never drawn.
    struct WaitingScreen : MenuScreen {
        WaitingScreen() : MenuScreen(true) {}
        void Draw(int32_t) override {}
    } waiting;
};

TEST_F(CreditsRollTest, ReleasingTheSkipWidgetEndsTheRollOnlyWithoutAMenu)
{
    struct Case {
        const char* what;
        int32_t screens;
        uint8_t pending;
        bool released;
        bool stillRunning;
    } cases[] = {
        {"no release", 0, 0, false, true},
        {"released", 0, 0, true, false},
        {"released under an open menu", 1, 0, true, true},
        {"released with a menu pending", 0, 1, true, true},
    };
    for (const Case& c : cases) {
        CFrameClock::gameTimeMs = 1000;
        // Starting again per case makes the cases independent: the second one ends with a stopped
        // roll.
        CCreditsRoll::Start();
        MenuManager::count = static_cast<uint32_t>(c.screens);
        MenuManager::pending = c.pending ? &waiting : nullptr;
        skip->released = c.released;
        EXPECT_EQ(CCreditsRoll::IsShown(), c.screens == 0 && c.pending == 0) << c.what;
        CCreditsRoll::CheckSkip();
        EXPECT_EQ(CCreditsRoll::IsRunning(), c.stillRunning) << c.what;
        EXPECT_EQ(CCreditsRoll::startTime, 1000u) << c.what << ": the roll keeps its clock under a menu";
    }
    // A stopped roll ignores the widget and stays stopped.
    MenuManager::count = 0;
    MenuManager::pending = nullptr;
    CCreditsRoll::Stop();
    skip->released = true;
    CCreditsRoll::CheckSkip();
    EXPECT_FALSE(CCreditsRoll::IsRunning());
    EXPECT_FALSE(CCreditsRoll::IsShown());
}

TEST_F(CreditsRollTest, StartingAgainRestartsTheScroll)
{
    CFrameClock::gameTimeMs = 5000;
    CCreditsRoll::Start();
    EXPECT_EQ(CCreditsRoll::startTime, 5000u);
    CFrameClock::gameTimeMs = 9000;
    // A second Start without a Stop replaces 5000 by 9000, so the scroll begins anew.
    CCreditsRoll::Start();
    EXPECT_TRUE(CCreditsRoll::IsRunning());
    EXPECT_EQ(CCreditsRoll::startTime, 9000u);
}

} // namespace
