/*
 * Checks how a scroll view turns its offset into a page number and what it does when touches begin
 * and end. The touch test loads a sound sequence from temporary files first, because the end of a
 * touch is observed through the audio player that picks the sound up. Audio and run loop are
 * shared by the whole process, so that test resets both before and after itself.
 */
#include <gtest/gtest.h>

#include "OS/ui/UiRunLoop.h"
#include "appsengine/appsengine/ZVScrollView.h"
#include "appsengine/appsengine/audio/ZVAudio.h"
#include "testkit/SoundSequenceWriter.h"
#include "testkit/TempFolders.h"

namespace {

struct TouchLog : ZVScrollViewDelegate {
    ZVScrollView* view = nullptr;
    size_t touches = 0;
    void zvScrollViewTouchedsBegan(ZVScrollView* v, const std::vector<UiPoint>& t, const void*) override
    {
        view = v;
        touches = t.size();
    }
};

TEST(ZVScrollViewTest, PageRoundsTheOffsetInFrameWidths)
{
    ZVScrollView view(UiRect{0, 0, 320, 200});
    struct Case {
        float offset;
        int32_t page;
    };
    // Halves round away from zero: 470 / 320 is about 1.47 and gives 1, 480 / 320 = 1.5 gives 2,
    // and -160 / 320 = -0.5 gives -1.
    for (const Case& c : {Case{0, 0}, Case{470, 1}, Case{480, 2}, Case{159, 0}, Case{160, 1}, Case{-160, -1}}) {
        view.setContentOffset({c.offset, 0});
        EXPECT_EQ(view.getPage(), c.page) << c.offset;
    }
}

TEST(ZVScrollViewTest, TouchStartGoesToTheDelegateAndTouchEndPlaysTheNavigationSound)
{
    testkit::TempFolders folders;
    folders.Install();
    UiRunLoopReset();
    ZVAudio::resetForTests();
    // The sequence refers to its sound by the name NAV_UP, so the matching file is written beside
    // it.
    folders.WriteData("fe.xml", testkit::WriteSoundSequences({{"FRONT_END", 100, 0, "", {"NAV_UP"}}}));
    folders.WriteData("NAV_UP.caf", testkit::WriteCaf(std::vector<int16_t>(100, 1000), 22050));
    ASSERT_TRUE(ZVAudio::loadAudioSequence("fe"));

    ZVScrollView view(UiRect{0, 0, 320, 200});
    auto log = std::make_shared<TouchLog>();
    view.setMDelegate(log);
    view.touchesBegan({{1, 2}, {3, 4}}, nullptr);
    EXPECT_EQ(log->view, &view);
    EXPECT_EQ(log->touches, 2u);

    // Taken before the touch ends, while nothing plays, so the sound is expected to start on this
    // very player.
    ZVAudio* player = AudioManager::instance().getFreeInstance();
    ASSERT_NE(player, nullptr);
    view.touchesEnded({{1, 2}}, nullptr);
    ASSERT_NE(player->currentSoundData(), nullptr);
    // The name is that of the sequence, not that of the sound file within it.
    EXPECT_EQ(player->currentSoundData()->mName, "FRONT_END");
    ZVAudio::resetForTests();
    UiRunLoopReset();
}

} // namespace
