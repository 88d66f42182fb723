// Home-screen tiles and the intro keyframe player.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "OS/AppDescription.h"
#include "OS/KeyframeManager.h"
#include "OS/MainViewController.h"
#include "OS/ui/UiRunLoop.h"
#include "appsengine/AppsEngine.h"
#include "testkit/SoundSequenceWriter.h"
#include "testkit/TempFolders.h"

namespace {

// Time in seconds as the UI clock reports it. It moves only when Advance adds to it, so animations
// and timers do not depend on the speed of the machine.
double g_now = 0.0;
double FakeNow() { return g_now; }

// The fixture is its own keyframe delegate, so a test passes itself to a player and counts the
// finish calls.
class HomeTilesTest : public ::testing::Test, public KeyFrameManagerDelegate {
protected:
    void SetUp() override
    {
        m_folders.Install();
        g_now = 10.0;
        UiSetClock(FakeNow);
        UiRunLoopReset();
        KeyframeTracksClear();
        m_window.makeKeyAndVisible();
        // The shell's sounds; no OpenAL context is current here, so requests reach the players and play nothing.
        ZVAudio::resetForTests();
        // The sound and the sequence file must both be written before the load below. The
        // sequences name "tick", which is the clip of 100 samples.
        m_folders.WriteData("tick.caf", testkit::WriteCaf(std::vector<int16_t>(100, 1000), 22050));
        m_folders.WriteData("shell.xml", testkit::WriteSoundSequences({{"Tock", 100, 0, "", {"tick"}},
                                                                       {"IntroSequence", 100, 0, "Intro", {"tick"}}}));
        ASSERT_TRUE(ZVAudio::loadAudioSequence("shell"));
    }
    // The sequence the pool's first player was last asked for.
    static std::string PoolSequence()
    {
        const std::shared_ptr<SoundData>& data = AudioManager::instance().mAudioInstances()[0]->currentSoundData();
        return data ? data->mName : "";
    }
    void TearDown() override
    {
        UiRunLoopReset();
        KeyframeTracksClear();
        UiSetClock(nullptr);
        ZVAudio::resetForTests();
    }
    void Advance(double seconds)
    {
        // Time passes in steps of 0.05 so that work started by one due callback can come due in a
        // later step. The small tolerance keeps rounding in the summed t from adding a step:
        // Advance(0.15) makes three.
        for (double t = 0.0; t < seconds - 1e-9; t += 0.05) {
            g_now += 0.05;
            UiRunLoopRunDue();
        }
    }
    std::shared_ptr<MainViewController> HomeWith(int tiles)
    {
        auto mvc = std::make_shared<MainViewController>();
        mvc->view();
        for (int i = 0; i < tiles; ++i)
            mvc->homeButtons.push_back(std::make_shared<AppDescription>("app", "icon", "splash"));
        mvc->layOutDualHomeScreen();
        return mvc;
    }
    void keyframeAnimationDidFinish() override { ++m_keyframeFinished; }

    testkit::TempFolders m_folders;
    UiWindow m_window{UiRect{0.0f, 0.0f, 1280.0f, 720.0f}};
    int m_keyframeFinished = 0;
};

TEST_F(HomeTilesTest, TilesLaidOutThreeToARow)
{
    const struct {
        int tiles;
        // Widths share 1280 after the 10 point gaps: (1280 - 10) / 2 = 635 and (1280 - 20) / 3 =
        // 420. Heights do the same with floor(tiles / 3) + 1 rows, so three tiles already count
        // two rows, (720 - 10) / 2 = 355, and six count three, (720 - 20) / 3 rounded down to 233.
        float width, height;
    } sizes[] = {{1, 1280.0f, 720.0f}, {2, 635.0f, 720.0f}, {3, 420.0f, 355.0f}, {4, 420.0f, 355.0f},
                 {6, 420.0f, 233.0f}} /* floor(6 / 3) + 1 rows */;
    for (const auto& s : sizes) {
        auto mvc = HomeWith(s.tiles);
        for (int i = 0; i < s.tiles; ++i) {
            const AppDescription& t = *mvc->homeButtons[size_t(i)];
            // The integer division and remainder happen before the conversion to float. Tile 4 of
            // six is in column 1, row 1, at x = 430 and y = 243.
            const UiRect expected{float(i % 3) * (s.width + 10.0f), float(i / 3) * (s.height + 10.0f), s.width,
                                  s.height};
            EXPECT_EQ(t.view()->frame(), expected) << s.tiles << " tiles, tile " << i;
            EXPECT_EQ(t.getPosition().x, float(i % 3));
            EXPECT_EQ(t.getPosition().y, float(i / 3));
            EXPECT_EQ(t.view()->superview(), mvc->view().get());
        }
    }
    // No tiles: the view takes the window and is black, and nothing else happens.
    auto empty = HomeWith(0);
    EXPECT_EQ(empty->view()->frame(), (UiRect{0.0f, 0.0f, 1280.0f, 720.0f}));
    EXPECT_EQ(empty->view()->backgroundColor(), UiColor::Black());
    EXPECT_TRUE(empty->view()->subviews().empty());
}

TEST_F(HomeTilesTest, OtherTilesArePushedOffScreenAwayFromTheTappedOne)
{
    auto mvc = HomeWith(4);
    AppDescription& tapped = *mvc->homeButtons[1];
    // A tile moves by one tile plus gap, 430 across and 365 down, in each direction in which it
    // differs from the tapped tile. Tile 2 goes from 860 to 1290, past the 1280 edge, and tile 3
    // goes from 365 to 730, below 720.
    mvc->pushAppsOffScreen(&tapped);
    EXPECT_EQ(tapped.view()->frame().x, 430.0f);
    EXPECT_EQ(mvc->homeButtons[0]->view()->frame().x, -430.0f); // left in the same row
    EXPECT_EQ(mvc->homeButtons[0]->view()->frame().y, 0.0f);
    EXPECT_EQ(mvc->homeButtons[2]->view()->frame().x, 860.0f + 430.0f);
    EXPECT_EQ(mvc->homeButtons[3]->view()->frame().x, -430.0f); // below and left: diagonally
    EXPECT_EQ(mvc->homeButtons[3]->view()->frame().y, 365.0f + 365.0f);
    mvc->resetApps();
    EXPECT_EQ(mvc->homeButtons[3]->view()->frame(), mvc->homeButtons[3]->defaultFrame());
}

TEST_F(HomeTilesTest, OpeningATileIsRefusedAndTheHomeScreenComesBack)
{
    auto mvc = HomeWith(3);
    AppDescription& tile = *mvc->homeButtons[0];
    tile.onTapped();
    ASSERT_NE(ZVAudio::instance()->currentSoundData(), nullptr);
    EXPECT_EQ(ZVAudio::instance()->currentSoundData()->mName, "Tock");
    EXPECT_EQ(mvc->currentDescription, &tile);
    EXPECT_TRUE(tile.animating());
    // A second tap during the tap animation is ignored.
    tile.onTapped();
    EXPECT_EQ(mvc->currentDescription, &tile);
    // Three steps in, the tile is partway through its animation and already wider than its 420
    // point place in the grid.
    Advance(0.15);
    EXPECT_GT(tile.view()->frame().width, 420.0f);
    // The grow animation ends, the intro starts and the load is refused at once: back home.
    Advance(0.7);
    EXPECT_FALSE(tile.animating());
    EXPECT_FALSE(tile.loading());
    EXPECT_FALSE(mvc->loadApp);
    EXPECT_EQ(mvc->homeButtons[1]->view()->frame(), mvc->homeButtons[1]->defaultFrame());
    EXPECT_EQ(tile.view()->frame(), tile.defaultFrame());
    // The tap started the intro player, so it is stopped here before the controller goes away.
    mvc->keyframeManager->stop();
}

TEST_F(HomeTilesTest, DelayedLoadCanBeCancelledByATap)
{
    auto mvc = HomeWith(1);
    AppDescription& tile = *mvc->homeButtons[0];
    tile.startLoad(false);
    EXPECT_TRUE(tile.loadPending());
    Advance(0.3);
    EXPECT_TRUE(tile.loadPending());
    tile.reset();
    EXPECT_FALSE(tile.loadPending());
    // Time runs on well after the cancel, so a timer that had survived reset() would get its
    // chance to fire.
    Advance(1.0);
    EXPECT_FALSE(mvc->loadApp);
}

TEST_F(HomeTilesTest, TracksEvaluateBetweenKeys)
{
    KeyframeScalarTrack linear;
    // A track without keys gives its default value at any time.
    linear.defaultValue = 7.0f;
    EXPECT_EQ(KeyframeScalarTrackEvaluate(linear, 3.0f), 7.0f);
    // A key holds its mode, time and value, and its mode governs the stretch up to the next key.
    // Time 15 is halfway from 100 to 50 and gives 75, while time 25 follows a hold key and stays
    // at 50 instead of falling to 25. Outside the keys the nearest end value applies.
    linear.keys = {{KeyframeLinear, 0.0f, 0.0f}, {KeyframeLinear, 10.0f, 100.0f}, {KeyframeHold, 20.0f, 50.0f},
                   {KeyframeLinear, 30.0f, 0.0f}};
    const float table[][2] = {{-5.0f, 0.0f},  {0.0f, 0.0f},   {2.5f, 25.0f}, {5.0f, 50.0f},
                              {10.0f, 100.0f}, {15.0f, 75.0f}, {25.0f, 50.0f}, {40.0f, 0.0f}};
    for (const auto& row : table)
        EXPECT_NEAR(KeyframeScalarTrackEvaluate(linear, row[0]), row[1], 1e-4f) << row[0];

    KeyframeSpriteTrack sprite;
    sprite.position.keys = {{KeyframeLinear, 0.0f, {0.0f, 10.0f, 0.0f}}, {KeyframeLinear, 4.0f, {8.0f, 30.0f, 4.0f}}};
    sprite.maskIndex = 3;
    KeyframeTrackList().push_back(sprite);
    KeyframeSpriteState s;
    // Time 1 is a quarter of the way to the key at 4, so x is 8 / 4 = 2 and y is 10 + 20 / 4 = 15.
    // Scale and alpha have no keys here and come out as 100.
    ASSERT_TRUE(KeyframeSpriteEvaluate(0, 1.0f, s));
    EXPECT_FLOAT_EQ(s.position[0], 2.0f);
    EXPECT_FLOAT_EQ(s.position[1], 15.0f);
    EXPECT_FLOAT_EQ(s.scale[0], 100.0f);
    EXPECT_FLOAT_EQ(s.alpha, 100.0f);
    EXPECT_EQ(s.maskIndex, 3);
    // The list holds one track, so index 1 is just past the end. Both bad indices return false.
    EXPECT_FALSE(KeyframeSpriteEvaluate(1, 0.0f, s));
    EXPECT_FALSE(KeyframeSpriteEvaluate(-1, 0.0f, s));
}

// Passed to setupData as the callback that fills the shared track list. It assigns the whole list,
// so tracks left from earlier are replaced.
void FillIntroTracks()
{
    KeyframeSpriteTrack backdrop;
    KeyframeSpriteTrack missing;
    missing.hasImage = true;
    missing.imageName = "NoSuchSprite";
    KeyframeTrackList() = {backdrop, missing};
}

TEST_F(HomeTilesTest, IntroPlayerAdvancesOneFramePerThirtiethAndStartsItsSound)
{
    auto player = std::make_shared<iosKeyframeManager>();
    player->view();
    EXPECT_FALSE(appsengine::introHiddenFlag());
    player->setupData(FillIntroTracks, this, false);
    ASSERT_EQ(player->sprites().size(), 2u);
    EXPECT_NE(player->sprites()[0], nullptr);
    EXPECT_EQ(player->sprites()[0]->frame().width, 1624.0f);
    EXPECT_EQ(player->sprites()[1], nullptr); // image missing: left out

    // The frame passes 1, 2, 3 and 4 in the updates below. The sound is asked for on the third,
    // once the frame has gone beyond 2, and the delegate hears of the end on the fourth.
    player->setAudioStartFrame(2);
    player->setAudioPath("IntroSequence");
    player->play(0.0f, 4.0f);
    // shell.xml does not define this name. Asking for it first keeps an earlier request from being
    // taken for the intro's sound.
    ZVAudio::playAudioSequence("none");
    player->update(1.0 / 30.0);
    EXPECT_NEAR(player->frame(), 1.0f, 1e-5f);
    player->update(1.0 / 30.0);
    EXPECT_EQ(PoolSequence(), "");
    player->update(1.0 / 30.0);
    EXPECT_EQ(PoolSequence(), "IntroSequence");
    EXPECT_EQ(m_keyframeFinished, 0);
    player->update(1.0 / 30.0);
    EXPECT_EQ(m_keyframeFinished, 1);

    // Played by its timer: the end frame stops it once.
    player->play(0.0f, 3.0f);
    // Three frames take about a tenth of a second, so most of this second comes after the end. The
    // count rises by just one, which shows that the player does not finish again.
    Advance(1.0);
    EXPECT_EQ(m_keyframeFinished, 2);
    player->cleanUp();
    EXPECT_EQ(KeyframeTrackCount(), 0);
}

} // namespace
