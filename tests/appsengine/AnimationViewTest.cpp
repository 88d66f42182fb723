// The frame-animation view playing testkit-written animations whose frames are sub-images of one packed image.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "OS/OsDevice.h"
#include "OS/OsLog.h"
#include "OS/ui/UiRunLoop.h"
#include "appsengine/appsengine/AnimationView.h"
#include "appsengine/appsengine/ImageCache.h"
#include "appsengine/appsengine/MathHelper.h"
#include "appsengine/appsengine/ZVImage.h"
#include "testkit/FrameAnimationWriter.h"
#include "testkit/PackedImageWriter.h"
#include "testkit/TempFolders.h"
#include "testkit/TexDbWriter.h"

namespace {

using Attrs = std::vector<std::pair<std::string, std::string>>;

void AnimViewLogSink(const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); }

std::vector<std::string> g_heardCues;
void RecordCue(const std::string& sequence) { g_heardCues.push_back(sequence); }

uint32_t g_randomValue = 0;
uint32_t FixedRandom() { return g_randomValue; }

class RecordingDelegate : public AnimationViewDelegate {
public:
    void animationFinished(AnimationView*) override { finished++; }
    bool answersFinishedRepeating() const override { return answersRepeating; }
    bool finishedRepeating(AnimationView*) override
    {
        repeatingCalls++;
        return hold;
    }
    int finished = 0, repeatingCalls = 0;
    bool answersRepeating = false, hold = false;
};

class AnimationViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        UiRunLoopReset();
        ImageCache::resetForTests();
        AnimationView::cleanUpAllAnimations();
        AnimationView::setCuePlayer(RecordCue);
        g_heardCues.clear();
        OsDeviceDetectFrom("test", true);
        // 16 frames f0000..f0015 of 4 x 4 in a 64 x 8 packed image, trimmed to 3 x 2 at offset (1, 2) of 5 x 6.
        ASSERT_TRUE(testkit::WritePng(m_folders.DataFolder() + "/pack/sheet.png", 64, 8, 6, 8,
                                      std::vector<uint8_t>(64 * 8 * 4, 255)));
        std::vector<testkit::PackedImageRecord> records;
        for (int32_t i = 0; i < 16; i++)
            records.push_back({Frame(i) + ".png", {{i * 4, 4, 3, 2, "pack/sheet.png", 1, 2, 5, 6}}});
        m_folders.WriteData("sheet.json", testkit::WritePackedImageDescription(records));
        for (const char* category : {"default", "base", "alt"})
            ImageCache::instance().loadPackedImageFile("sheet", category);
        m_view = std::make_shared<AnimationView>(UiRect{10.0f, 20.0f, 200.0f, 100.0f});
        m_view->initialize();
    }
    void TearDown() override
    {
        OsLogSetSink(nullptr, nullptr);
        m_view->cleanUp();
        AnimationView::setCuePlayer(nullptr);
        MathHelper::setRandomSource(nullptr);
        AnimationView::cleanUpAllAnimations();
        ImageCache::resetForTests();
        OsDeviceDetectFrom("test", true);
    }
    static std::string Frame(int32_t i)
    {
        std::string n = std::to_string(i);
        return "f" + std::string(4 - n.size(), '0') + n;
    }
    // Loads one animation of `frames` frames named f0000 on.
    void Add(const std::string& name, int32_t frames, Attrs extra, const testkit::AnimationFileRecord& rest = {})
    {
        Attrs attrs{{"numberOfFrames", std::to_string(frames)}};
        bool stem = false;
        for (const auto& attr : extra)
            stem = stem || attr.first == "fileName";
        if (!stem)
            attrs.push_back({"fileName", "f"});
        attrs.insert(attrs.end(), extra.begin(), extra.end());
        testkit::AnimationFileRecord record{{name, attrs}};
        record.insert(record.end(), rest.begin(), rest.end());
        m_folders.WriteData(name + ".xml", testkit::WriteAnimationFile({record}));
        m_view->addAnimations(name);
        ASSERT_NE(AnimationView::getAnimations().count(name), 0u);
    }
    // The frame the view shows now (from the image name), -1 for none.
    int32_t Shown() const
    {
        const auto& image = m_view->currentImage();
        return image ? std::stoi(image->mPath.substr(1)) : -1;
    }
    // One display tick: the elapsed time, then a render; the frame shown at it, or -1.
    int32_t Tick(float dt)
    {
        m_view->updateAnimation(dt);
        const bool due = m_view->mAnimation_State() == AnimationView::kFrameDue;
        m_view->renderFrame();
        return due ? Shown() : -1;
    }
    // The frames shown (the first one at the start's render) until the delegate has heard `ends` ends.
    std::vector<int32_t> PlayUntil(RecordingDelegate& delegate, int ends, float dt = 1.0f)
    {
        std::vector<int32_t> shown;
        m_view->renderFrame();
        shown.push_back(Shown());
        for (int i = 0; i < 1000 && delegate.finished < ends; i++)
            if (const int32_t f = Tick(dt); f >= 0)
                shown.push_back(f);
        return shown;
    }

    testkit::TempFolders m_folders;
    std::shared_ptr<AnimationView> m_view;
};

TEST_F(AnimationViewTest, WorkedSequences)
{
    struct Case {
        const char* name;
        Attrs attrs;
        int ends;
        std::vector<int32_t> shown;
    };
    const Attrs loop{{"speed", "0.8"}, {"startLoopFrame", "2"}, {"endLoopFrame", "5"}};
    auto with = [&loop](Attrs more) {
        more.insert(more.begin(), loop.begin(), loop.end());
        return more;
    };
    const std::vector<Case> cases = {
        {"jump", with({{"repeatCount", "3"}}), 1, {0, 1, 2, 3, 4, 2, 3, 4, 2, 3, 4, 5, 6, 7}},
        {"swing", with({{"repeatCount", "3"}, {"multiDurectionLoop", "YES"}}), 1, {0, 1, 2, 3, 4, 5, 4, 3, 2, 3, 4, 5, 6, 7}},
        {"back", with({{"repeatCount", "2"}, {"reverseEnding", "1"}}), 1, {0, 1, 2, 3, 4, 2, 3, 4, 2, 1, 0}},
        {"forever", with({{"repeatCount", "-1"}}), 3,
         {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0}},
    };
    for (const Case& c : cases) {
        Add(c.name, 8, c.attrs);
        auto delegate = std::make_shared<RecordingDelegate>();
        m_view->playAnimation(c.name, delegate);
        EXPECT_EQ(PlayUntil(*delegate, c.ends), c.shown) << c.name;
        EXPECT_EQ(delegate->finished, c.ends) << c.name;
    }
    // After the end the view goes idle at the next render and shows nothing more.
    Add("once", 3, {{"speed", "0.3"}, {"repeatCount", "-5"}});
    auto delegate = std::make_shared<RecordingDelegate>();
    m_view->playAnimation("once", delegate);
    EXPECT_EQ(PlayUntil(*delegate, 1), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(m_view->mAnimation_State(), AnimationView::kIdle); // the end's render
    EXPECT_FALSE(m_view->isPlaying());
    EXPECT_EQ(Tick(1.0f), -1);
}

TEST_F(AnimationViewTest, PacingAndRandomSpeed)
{
    Add("ten", 10, {{"speed", "1.0"}, {"repeatCount", "-5"}});
    m_view->playAnimation("ten", std::make_shared<RecordingDelegate>());
    EXPECT_EQ(Shown(), -1);
    m_view->renderFrame(); // the first frame needs no elapsed time
    EXPECT_EQ(Shown(), 0);
    EXPECT_EQ(Tick(0.05f), -1);
    EXPECT_EQ(Tick(0.05f), -1);
    EXPECT_EQ(Tick(0.01f), -1); // 0.1 s gathered is not more than the interval
    EXPECT_EQ(Tick(0.0f), 1);
    // A long stall makes one frame due per update, not several.
    EXPECT_EQ(Tick(0.0f), -1);
    EXPECT_EQ(Tick(5.0f), -1);
    for (int32_t f = 2; f < 6; f++)
        EXPECT_EQ(Tick(0.0f), f);

    // Speed 0 draws the pass time between the minimum and maximum at each start.
    Add("random", 4, {{"speed", "0"}, {"minSpeed", "0.5"}, {"maxSpeed", "1.5"}});
    MathHelper::setRandomSource(FixedRandom);
    for (const auto& [r, speed] : std::vector<std::pair<uint32_t, float>>{{0, 0.5f}, {50, 1.0f}, {199, 1.49f}}) {
        g_randomValue = r;
        m_view->playAnimation("random", nullptr);
        EXPECT_NEAR(m_view->mSpeed(), speed, 1e-5f) << r;
    }
}

TEST_F(AnimationViewTest, ChangeAnimation)
{
    Add("walk", 8, {{"speed", "0.8"}, {"repeatCount", "-1"}});
    Add("run", 2, {{"speed", "0.8"}, {"repeatCount", "-1"}});
    auto first = std::make_shared<RecordingDelegate>();
    auto second = std::make_shared<RecordingDelegate>();
    m_view->playAnimation("walk", first);
    m_view->renderFrame();
    while (m_view->mCurrentFrame() < 3)
        Tick(1.0f);
    while (m_view->mAnimation_State() != AnimationView::kFrameDue)
        m_view->updateAnimation(1.0f);
    m_view->changeAnimation("walk", second); // the current name: nothing
    EXPECT_EQ(m_view->mDelegate(), first);
    EXPECT_EQ(m_view->mCurrentFrame(), 3);
    m_view->changeAnimation("run", second);
    EXPECT_EQ(m_view->mCurrentAnimation()->mName, "run");
    EXPECT_EQ(m_view->mDelegate(), second);
    EXPECT_EQ(m_view->mCurrentFrame(), 3); // the frame number carries over
    m_view->renderFrame();
    EXPECT_EQ(Shown(), 1); // frame 3 of a 2-frame animation
    EXPECT_EQ(m_view->mCurrentFrame(), 2);
    // Not playing: the new animation starts from its first frame.
    m_view->stopAnimation();
    m_view->renderFrame();
    m_view->changeAnimation("walk", first);
    EXPECT_EQ(m_view->mCurrentFrame(), 0);
    EXPECT_EQ(m_view->mAnimation_State(), AnimationView::kFrameDue);
}

TEST_F(AnimationViewTest, EndAnimationAndCues)
{
    const Attrs attrs{{"speed", "0.8"}, {"startLoopFrame", "2"}, {"endLoopFrame", "5"}, {"repeatCount", "3"}};
    const testkit::AnimationFileRecord cues{{"AudioData", {}}, {"tick", {{"frame", "3"}, {"type", "TICK"}}},
                                            {"late", {{"frame", "6"}, {"type", "LATE"}}}};
    Add("clock", 8, attrs, cues);
    auto delegate = std::make_shared<RecordingDelegate>();
    m_view->playAnimation("clock", delegate);
    PlayUntil(*delegate, 1);
    // A cue plays in every pass and not after the last one.
    EXPECT_EQ(g_heardCues, (std::vector<std::string>{"TICK", "TICK", "TICK"}));

    g_heardCues.clear();
    delegate = std::make_shared<RecordingDelegate>();
    m_view->playAnimation("clock", delegate);
    std::vector<int32_t> shown;
    m_view->renderFrame();
    shown.push_back(Shown());
    while (shown.size() < 6) // 0 1 2 3 4 2: the second pass has begun
        if (const int32_t f = Tick(1.0f); f >= 0)
            shown.push_back(f);
    m_view->endAnimation();
    for (int i = 0; i < 100 && delegate->finished == 0; i++)
        if (const int32_t f = Tick(1.0f); f >= 0)
            shown.push_back(f);
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2, 3, 4, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(g_heardCues, std::vector<std::string>{"TICK"}); // the second pass's cue is cut at once
}

TEST_F(AnimationViewTest, FinishedRepeatingHoldsTheNextFrame)
{
    // The tick at which each frame shows, with a delegate that holds and one that does not.
    auto ticks = [this](bool hold) {
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->answersRepeating = true;
        delegate->hold = hold;
        m_view->playAnimation("hold", delegate);
        m_view->renderFrame();
        std::vector<int> at(8, -1);
        at[0] = 0;
        for (int i = 1; i < 200 && delegate->finished == 0; i++)
            if (const int32_t f = Tick(0.25f); f >= 0)
                at[size_t(f)] = i;
        EXPECT_EQ(delegate->repeatingCalls, 1);
        return at;
    };
    Add("hold", 8, {{"speed", "1.0"}, {"startLoopFrame", "2"}, {"endLoopFrame", "5"}, {"repeatCount", "1"}});
    const std::vector<int> unheld = ticks(false), held = ticks(true);
    for (size_t f = 0; f < 5; f++)
        EXPECT_EQ(held[f], unheld[f]) << f;
    // Frame 5 comes one frame interval later: where frame 6 came without the hold.
    EXPECT_EQ(held[5], unheld[6]);
    EXPECT_GT(held[5], unheld[5]);
}

TEST_F(AnimationViewTest, FramesArePackedSubImages)
{
    Add("spin", 4, {{"speed", "0.4"}});
    m_view->playAnimation("spin", nullptr);
    m_view->renderFrame();
    Tick(1.0f);
    const int32_t f = Tick(1.0f);
    ASSERT_EQ(f, 1);
    const std::shared_ptr<UiImage> packed = ImageCache::instance().mPackedImageCache().at("pack/sheet.png");
    // The packed image itself, moved and clipped to the sub-image in the untrimmed frame.
    EXPECT_EQ(m_view->renderLayer()->image(), packed);
    EXPECT_EQ(m_view->renderLayer()->frame(), (UiRect{-4.0f, -4.0f, 64.0f, 8.0f}));
    EXPECT_EQ(m_view->offsetLayer()->frame(), (UiRect{1.0f, 2.0f, 3.0f, 2.0f}));
    EXPECT_TRUE(m_view->offsetLayer()->clipsToBounds());
    EXPECT_EQ(m_view->frame(), (UiRect{10.0f, 20.0f, 5.0f, 6.0f}));
    // A frame the cache lacks is logged and shows nothing; playback goes on.
    std::vector<std::string> log;
    OsLogSetSink(AnimViewLogSink, &log);
    Add("gap", 2, {{"speed", "0.2"}, {"fileName", "none"}});
    m_view->playAnimation("gap", nullptr);
    m_view->renderFrame();
    EXPECT_EQ(m_view->renderLayer()->image(), nullptr);
    EXPECT_EQ(m_view->renderLayer()->frame(), UiRect{});
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Failed to load image: 0 : 0 (gap, default)");
    EXPECT_EQ(m_view->mAnimation_State(), AnimationView::kWaiting);
    // stopAnimation empties the shown images and drops the animation without telling anyone.
    m_view->stopAnimation();
    EXPECT_EQ(m_view->mCurrentAnimation(), nullptr);
    EXPECT_EQ(m_view->getLayer(0)->renderLayer()->image(), nullptr);
}

// A tinted extra layer colours only the sprite's shape: its tint is masked by the packed image, so where the sprite
// is opaque half the tint lies over it and where it is clear nothing is painted.
TEST_F(AnimationViewTest, ATintColoursOnlyTheSpritesShape)
{
    auto packed = std::make_shared<UiImage>();
    packed->width = 4;
    packed->height = 1;
    packed->rgba = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0};   // black on the left, clear on the right
    auto image = std::make_shared<cachedImage>(UiRect{0.0f, 0.0f, 4.0f, 1.0f}, packed);
    image->mWidth = 4;
    image->mHeight = 1;
    AnimationLayer* layer = m_view->getLayer(0);
    ASSERT_NE(layer, nullptr);
    layer->setColour({1.0f, 0.0f, 0.0f, 1.0f});
    layer->displayImage(image);
    const std::shared_ptr<UiImage> shown = ZVImage::createImageFromUIView(layer, 1.0f);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->width, 4);
    auto pixel = [&](int32_t x) {
        const uint8_t* p = &shown->rgba[static_cast<size_t>(x) * 4];
        return std::vector<int32_t>{p[0], p[1], p[2], p[3]};
    };
    for (int32_t x : {0, 1}) {
        const std::vector<int32_t> p = pixel(x);
        EXPECT_NEAR(p[0], 128, 2) << x;
        EXPECT_EQ(p[1], 0) << x;
        EXPECT_EQ(p[3], 255) << x;
    }
    for (int32_t x : {2, 3})
        EXPECT_EQ(pixel(x)[3], 0) << x << ": the tint stays off the clear pixels";

    // Without an image the tint loses its mask and colour.
    layer->displayImage(nullptr);
    const auto* tint = dynamic_cast<const UiMaskedView*>(layer->colouredLayer().get());
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->maskImage(), nullptr);
}

TEST_F(AnimationViewTest, Placement)
{
    std::vector<std::string> log;
    OsLogSetSink(AnimViewLogSink, &log);
    // Not-a-number positions and bounds are refused with four lines each.
    const UiRect before = m_view->frame();
    m_view->setPosition({std::nan(""), 3.0});
    m_view->setBounds({0.0, 0.0, 5.0, std::nan("")});
    m_view->getLayer(0)->setPosition({1.0, std::nan("")});
    EXPECT_EQ(m_view->frame(), before);
    ASSERT_EQ(log.size(), 12u);
    EXPECT_EQ(log[0], "WARNING: NAN in animation position!");
    EXPECT_EQ(log[1], "Offending vector: (nan, 3.000000)");
    EXPECT_EQ(log[2], "Callstack:");
    EXPECT_EQ(log[4], "WARNING: NAN in animation bounds!");
    EXPECT_EQ(log[5], "Offending rect: (0.000000, 0.000000, 5.000000, nan)");
    EXPECT_EQ(log[8], "WARNING: NAN in animation position!");
    m_view->setPosition({50.0, 60.0});
    EXPECT_EQ(m_view->frame(), (UiRect{-50.0f, 10.0f, 200.0f, 100.0f}));
    m_view->setFrame({10.0f, 20.0f, 200.0f, 100.0f});

    // The extra layer of variant 1 sits at the base layer position.
    m_view->setMPrefixes(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"base", "alt"}));
    Add("layered", 2, {{"speed", "0.2"}, {"layerOffset", "101,40"}, {"defaultLayer", "f"}});
    m_view->setMCurrentPrefix(1);
    for (const auto& [tablet, x, y] : std::vector<std::tuple<bool, float, float>>{{false, 99, 39}, {true, 100, 39}}) {
        OsDeviceDetectFrom("test", tablet);
        m_view->playAnimation("layered", nullptr);
        m_view->renderFrame();
        const AnimationLayer* layer = m_view->getLayer(0);
        EXPECT_EQ(layer->position().x, x) << tablet;
        EXPECT_EQ(layer->position().y, y) << tablet;
        ASSERT_NE(layer->currentImage(), nullptr);
        EXPECT_EQ(layer->frame().width, 5.0f);
    }

    // Transform points: mirrored by orientation 4 within the view, then moved by the frame origin.
    OsDeviceDetectFrom("test", true);
    m_view->setFrame({10.0f, 20.0f, 200.0f, 100.0f});
    const testkit::AnimationFileRecord points{{"Transforms", {}}, {"hand", {{"position", "30,5"}}}};
    Add("mirror", 2, {{"speed", "0.2"}, {"orientation", "4"}}, points);
    Add("plain", 2, {{"speed", "0.2"}}, points);
    m_view->playAnimation("mirror", nullptr);
    EXPECT_EQ(m_view->getTransform("hand"), (Point2d{180.0, 25.0}));
    m_view->playAnimation("plain", nullptr);
    EXPECT_EQ(m_view->getTransform("hand", 3.0f), (Point2d{40.0, 25.0}));
    m_view->setMViewScale(2.0f);
    OsDeviceDetectFrom("test", false); // halved on a phone
    EXPECT_EQ(m_view->getTransform("hand"), (Point2d{40.0, 25.0}));
    log.clear();
    EXPECT_EQ(m_view->getTransform("foot"), (Point2d{}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Animation transfrom foot doesnt exist for animation plain!"), std::string::npos);
    m_view->playAnimation("layered", nullptr); // no transform table: (0, 0), no failure
    EXPECT_EQ(m_view->getTransform("hand"), (Point2d{}));
    EXPECT_EQ(log.size(), 1u);
}

} // namespace
