#include <gtest/gtest.h>

#include "Code/Core/FrameClock.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/hud/widgets/ReplayWidget.h"

namespace {

class ReplayWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CReplayWidget::replayArmed = 0;
        CFrameClock::userPause = 0;
        CFrameClock::codePause = 0;
        widget = new CReplayWidget(CLayoutPosition{600.0f, 40.0f, 20.0f, 20.0f});
        other = new CReplayWidget(CLayoutPosition{600.0f, 100.0f, 20.0f, 20.0f});
    }
    void TearDown() override
    {
        delete widget;
        delete other;
        CReplayWidget::replayArmed = 0;
        CFrameClock::userPause = 0;
        CFrameClock::codePause = 0;
        CFrontEndOptions::screenRecording = 0;
    }
    static bool UserPaused() { return CFrameClock::userPause.load() != 0; }

    CReplayWidget* widget = nullptr;
    CReplayWidget* other = nullptr;
};

TEST_F(ReplayWidgetTest, ConstructedAsARedRoundButtonOfItsAction)
{
    EXPECT_STREQ(widget->GetTypeTag(), "Replay");
    EXPECT_EQ(widget->flags, WF_SQUARE | WF_DRAW_WITH_DEVICE);
    EXPECT_EQ(widget->actionId, 108);
    EXPECT_EQ(widget->colour.r, 255);
    EXPECT_EQ(widget->colour.g + widget->colour.b + widget->colour.a, 0);
    EXPECT_EQ(widget->hitScale, 4.0f);
    EXPECT_EQ(widget->textureSwapped, 0);
    EXPECT_EQ(widget->secondSprite.texture, nullptr);
}

// The press cycle with recording on: flash and arm, back to the circle on the next update, pause on the second tap,
// the pause ended by the next update. The armed state is shared by every instance.
TEST_F(ReplayWidgetTest, RecordingOnFlashesArmsThenPausesForOneFrame)
{
    CFrontEndOptions::screenRecording = 1;
    widget->OnTouchEnd();
    EXPECT_EQ(CReplayWidget::replayArmed, 1);
    EXPECT_EQ(widget->flashing, 1);
    EXPECT_EQ(widget->textureSwapped, 1);
    EXPECT_FALSE(UserPaused());

    widget->Update();
    EXPECT_EQ(widget->flashing, 0);
    EXPECT_EQ(widget->textureSwapped, 0);
    EXPECT_EQ(CReplayWidget::replayArmed, 1) << "the armed state survives the frame";

    // Another instance finds the widget armed: its tap starts the pause.
    other->OnTouchEnd();
    EXPECT_TRUE(UserPaused());
    EXPECT_EQ(other->pausedGame, 1);
    EXPECT_EQ(CReplayWidget::replayArmed, 0);
    EXPECT_EQ(widget->pausedGame, 0);

    // Only the instance that paused the game ends the pause.
    widget->Update();
    EXPECT_TRUE(UserPaused());
    other->Update();
    EXPECT_FALSE(UserPaused());
    EXPECT_EQ(other->pausedGame, 0);
}

TEST_F(ReplayWidgetTest, TapsWithRecordingOffOrHiddenOnlyEndAPause)
{
    struct Case {
        const char* name;
        uint8_t recording;
        uint8_t hide;
    };
    for (const Case& c : {Case{"recording off", 0, 0}, Case{"hidden", 1, 1}}) {
        SCOPED_TRACE(c.name);
        CFrontEndOptions::screenRecording = c.recording;
        widget->hidden[1] = c.hide;
        widget->OnTouchEnd();
        widget->OnTouchEnd();
        EXPECT_EQ(CReplayWidget::replayArmed, 0);
        EXPECT_EQ(widget->flashing, 0);
        EXPECT_FALSE(UserPaused());

        // A tap while the game is paused (by the user or by code) ends the user pause and nothing else.
        CFrameClock::Pause();
        widget->pausedGame = 1;
        widget->OnTouchEnd();
        EXPECT_FALSE(UserPaused());
        EXPECT_EQ(widget->pausedGame, 0);
        CFrameClock::codePause = 1;
        widget->OnTouchEnd();
        EXPECT_EQ(CReplayWidget::replayArmed, 0);
        EXPECT_EQ(widget->flashing, 0);
        CFrameClock::codePause = 0;
        widget->hidden[1] = 0;
    }
}

TEST_F(ReplayWidgetTest, ATapWhilePausedEndsThePauseWithoutArming)
{
    CFrontEndOptions::screenRecording = 1;
    CFrameClock::Pause();
    widget->OnTouchEnd();
    EXPECT_FALSE(UserPaused());
    EXPECT_EQ(CReplayWidget::replayArmed, 0);
    EXPECT_EQ(widget->flashing, 0);
}

} // namespace
