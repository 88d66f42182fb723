#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Code/Core/GameApp.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/render/Emu3DTarget.h"
#include "Code/render/EmuDraw.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqTarget.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/SgDeviceInternal.h"
#include "Code/render/TextureDatabase.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsFile.h"
#include "online/ScreenShape.h"
#include "testkit/SampleWorld.h"
#include "testkit/SceneEngine.h"
#include "testkit/TempFolders.h"
#include "testkit/TexDbWriter.h"
#include "tests/Code/render/RenderGLFixture.h"

// The loading screen drawn on the headless GL context into a screen-sized target and read back: the splash picture's
// place at each screen shape and the bar along the bottom. The pictures are the sample world's: four horizontal bands
// of known colours, so the part of a picture on screen can be told.
namespace {

using Rgb = std::array<int, 3>;

bool Near(const Rgb& a, const Rgb& b) { return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) <= 12; }

class LoadingScreenGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rendertest::StartQueue());
        savedCaps = gRqCaps;
        folders.Install();
        OsBundleIndexReset();
        scene = new testkit::SceneEngineScope;
        ASSERT_TRUE(scene->Ok());
        CTextureDictPool::Init();
        testkit::TexDbWriter w(folders.DataFolder(), "menu");
        w.Line("cat=0 name=world");
        const std::vector<uint8_t> splash = testkit::SampleSplashPixels();
        testkit::TexDbImage image;
        image.width = image.height = testkit::kSampleSplashSize;
        image.data = splash;
        for (int n = 1; n <= 6; n++)
            w.Texture("mobilesc" + std::to_string(n), "cat=0 width=32 height=32", image, image);
        ASSERT_TRUE(w.Write(TEXDB_FORMAT_UNC));
        ASSERT_NE(TextureDatabase::Load("menu", TEXDB_FORMAT_UNC), nullptr);
        savedWidth = renderWidth;
        savedHeight = renderHeight;
        savedAspect = screenShapeAspect;
        CLoadingProgress::splashIndex = -1;
        CLoadingProgress::stepCount = -1;
        CLoadingProgress::percent = 0.0f;
    }
    void TearDown() override
    {
        Emu3DTargetSetSize(0, 0);
        CLoadingProgress::End();
        CLoadingProgress::splashIndex = -1;
        CLoadingProgress::stepTotal = CLoadingProgress::kDefaultTotal;
        CLoadingProgress::stepCount = -1;
        CLoadingProgress::percent = 0.0f;
        UseScreen(0, 0);
        renderWidth = savedWidth;
        renderHeight = savedHeight;
        screenShapeAspect = savedAspect;
        CTextureDictPool::Shutdown();
        TextureDatabaseShutdown();
        delete scene;
        rendertest::StopQueue();
        gRqCaps = savedCaps;
        OsBundleIndexReset();
    }

    // A main camera over a w x h screen target (none for 0 x 0).
    void UseScreen(uint32_t w, uint32_t h)
    {
        if (CGameApp::mainCamera) {
            sgEngine->currentCamera = nullptr;
            SgCameraDestroy(CGameApp::mainCamera);
            CGameApp::mainCamera = nullptr;
        }
        gGlDevice.cameraRaster = nullptr;
        if (screen)
            SgRasterDestroy(screen);
        screen = nullptr;
        if (target)
            RqTargetDelete(target);
        target = nullptr;
        width = w;
        height = h;
        if (!w)
            return;
        target = RqTargetCreate(w, h, 1, 1);
        RqTargetSelect(target, 0);
        screen = SgRasterCreate(static_cast<int32_t>(w), static_cast<int32_t>(h), 0, 2);
        CGameApp::mainCamera = SgCameraCreate();
        CGameApp::mainCamera->frameBuffer = screen;
        renderWidth = static_cast<int32_t>(w);
        renderHeight = static_cast<int32_t>(h);
    }
    // A presented frame leaves the window's framebuffer bound: the next frame is drawn into the screen target again.
    void AimAtScreen() { RqTargetSelect(target, 0); }
    // The screen after the last frame, rows from the top.
    std::vector<uint8_t> Pixels()
    {
        RenderQueue::Flush(gRenderQueue);
        RqTargetSelect(target, 0);
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        EmuReadPixels(0, 0, width, height, 0, 0, pixels.data());
        RenderQueue::Flush(gRenderQueue);
        std::vector<uint8_t> out(pixels.size());
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t i = 0; i < width * 4; ++i)
                out[(static_cast<size_t>(y) * width) * 4 + i] = pixels[(static_cast<size_t>(height - 1 - y) * width) * 4 + i];
        return out;
    }
    Rgb At(const std::vector<uint8_t>& pixels, int x, int y) const
    {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    static int32_t Picture()
    {
        int32_t n = -1;
        const SgTexture* t = CLoadingProgress::splash[1].texture;
        if (!t || std::sscanf(t->name, "mobilesc%d", &n) != 1)
            return -1;
        return n;
    }
    // Checks the picture in the rectangle (left, top)-(right, bottom) in pixels: each band's middle row where it is
    // on screen in the band's colour, black beside the picture; rows from `barTop` down are left out.
    void ExpectPicture(const std::vector<uint8_t>& pixels, float left, float top, float right, float bottom,
                       float barTop)
    {
        const int xs[3] = {static_cast<int>(left) + 3, static_cast<int>((left + right) / 2), static_cast<int>(right) - 4};
        for (int band = 0; band < 4; band++) {
            const int y = static_cast<int>(top + (bottom - top) * (static_cast<float>(band) + 0.5f) / 4.0f);
            if (y < 1 || static_cast<float>(y) >= barTop - 2.0f)
                continue;
            const Rgb want = {testkit::kSampleSplashBands[band][0], testkit::kSampleSplashBands[band][1],
                              testkit::kSampleSplashBands[band][2]};
            for (int x : xs) {
                if (x < 0 || x >= static_cast<int>(width))
                    continue;
                const Rgb got = At(pixels, x, y);
                EXPECT_TRUE(Near(got, want)) << "band " << band << " at (" << x << ", " << y << "): " << got[0] << " "
                                             << got[1] << " " << got[2];
            }
            if (left > 3.0f) {
                EXPECT_TRUE(Near(At(pixels, static_cast<int>(left) - 3, y), Rgb{0, 0, 0})) << "left of the picture";
                EXPECT_TRUE(Near(At(pixels, static_cast<int>(right) + 2, y), Rgb{0, 0, 0})) << "right of the picture";
            }
        }
    }

    testkit::TempFolders folders;
    testkit::SceneEngineScope* scene = nullptr;
    RqCaps savedCaps{};
    RqTarget* target = nullptr;
    SgRaster* screen = nullptr;
    uint32_t width = 0, height = 0;
    int32_t savedWidth = 0, savedHeight = 0;
    float savedAspect = 0.0f;
};

// Outside 4:3 .. 17:9 the picture is a 4:3 one at full height in the middle; between them it fills the width and is
// cropped by the picture's anchor (top, middle or bottom), moved by its shift on an extra-tall screen.
TEST_F(LoadingScreenGLTest, TheSplashIsPlacedByTheScreenShape)
{
    struct Shape {
        uint32_t w, h;
        float deviceAspect;
    };
    const Shape shapes[] = {{320, 240, 1.3333f}, {384, 216, 1.78f}, {432, 200, 2.16f}, {384, 216, 2.16f}};
    constexpr float kAnchor[6] = {0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.5f};
    constexpr float kShift[6] = {-250.0f, -250.0f, 100.0f, 100.0f, 200.0f, 100.0f};
    for (const Shape& s : shapes) {
        UseScreen(s.w, s.h);
        screenShapeAspect = s.deviceAspect;
        const float w = static_cast<float>(s.w), h = static_cast<float>(s.h);
        const float barTop = h - 14.0f * h / 448.0f - 2.0f;
        const bool letterbox = w / h < 1.3333334f || w / h > 1.8888888f;
        // Each picture in turn for the cropped shapes: the choice is random.
        bool seen[6] = {};
        for (int tries = 0; tries < 200; tries++) {
            SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h) + " on a " + std::to_string(s.deviceAspect) +
                         " device");
            std::srand(static_cast<unsigned>(tries + 1));
            CLoadingProgress::Begin(false, true);
            const int32_t n = Picture();
            ASSERT_GE(n, 1);
            ASSERT_LE(n, 6);
            ASSERT_EQ(CLoadingProgress::splashIndex, 1);
            const std::vector<uint8_t> pixels = Pixels();
            if (!seen[n - 1]) {
                seen[n - 1] = true;
                if (letterbox) {
                    ExpectPicture(pixels, w / 2.0f - 2.0f * h / 3.0f, 0.0f, w / 2.0f + 2.0f * h / 3.0f, h, barTop);
                } else {
                    const float e = h - 0.75f * w;
                    const float shift = s.deviceAspect >= 2.0f ? kShift[n - 1] : 0.0f;
                    const float top = kAnchor[n - 1] * e + shift, bottom = h + (kAnchor[n - 1] - 1.0f) * e + shift;
                    ExpectPicture(pixels, 0.0f, top, w, bottom, barTop);
                    if (top > 2.0f) {
                        EXPECT_TRUE(Near(At(pixels, static_cast<int>(w / 2), 1), Rgb{0, 0, 0})) << "above the picture";
                    }
                }
            }
            CLoadingProgress::End();
            if (letterbox || (seen[0] && seen[2] && seen[4]))
                break;
        }
        if (!letterbox) {
            EXPECT_TRUE(seen[0] && seen[2] && seen[4]) << "the top, middle and bottom anchors were not all drawn";
        }
    }
}

// The first frame shows no bar; the next ones a bar filled to the percentage in HUD colour 5 (the rest at half
// brightness) inside a black border, 10 / 448 of the height above the bottom; above 100 % none.
TEST_F(LoadingScreenGLTest, TheBarFollowsThePercentageAfterTheFirstFrame)
{
    UseScreen(448, 336);
    screenShapeAspect = 1.3333f;
    const CColourRgba c = CHudColours::GetColour(5);
    const Rgb full = {c.r, c.g, c.b}, half = {c.r / 2, c.g / 2, c.b / 2};
    // With s = 336 / 448 = 0.75: the bar from x 7 to 7 + 433, y 325 to 325 + 7.
    const int y = 328;
    CLoadingProgress::Begin(false, true);
    const Rgb splashBottom = {testkit::kSampleSplashBands[3][0], testkit::kSampleSplashBands[3][1],
                              testkit::kSampleSplashBands[3][2]};
    {
        const std::vector<uint8_t> pixels = Pixels();
        EXPECT_TRUE(Near(At(pixels, 100, y), splashBottom)) << "the first frame shows a bar";
    }
    CLoadingProgress::percent = 50.0f;
    CLoadingProgress::Render();
    {
        const std::vector<uint8_t> pixels = Pixels();
        EXPECT_TRUE(Near(At(pixels, 100, y), full));
        EXPECT_TRUE(Near(At(pixels, 210, y), full));
        EXPECT_TRUE(Near(At(pixels, 230, y), half));
        EXPECT_TRUE(Near(At(pixels, 430, y), half));
        EXPECT_TRUE(Near(At(pixels, 6, y), Rgb{0, 0, 0})) << "the border";
        EXPECT_TRUE(Near(At(pixels, 100, 324), Rgb{0, 0, 0})) << "the border";
        EXPECT_TRUE(Near(At(pixels, 100, 320), splashBottom)) << "above the bar";
    }
    // Step 143 of 140 is beyond the bar.
    CLoadingProgress::stepCount = 141;
    CLoadingProgress::Advance();
    {
        const std::vector<uint8_t> pixels = Pixels();
        EXPECT_TRUE(Near(At(pixels, 100, y), splashBottom)) << "a bar beyond 100 %";
    }
}

// A single loading frame keeps nothing: no splash texture and no "loadscs" dictionary slot; a screen that ends
// removes both, and a missing picture leaves a black screen.
TEST_F(LoadingScreenGLTest, WhileTheGameDrawsIntoItsScaled3DViewTheLoadingFrameGoesToTheScreen)
{
    UseScreen(320, 240);
    Emu3DTargetSetSize(160, 120);
    ASSERT_EQ(Emu3DTargetIsActive(), 1);
    CLoadingProgress::Begin(true, true);
    // The 3-D view keeps its black: nothing of the splash was drawn into it.
    RenderQueue::Flush(gRenderQueue);
    RqTargetSelect(gEmu3DTarget.target, 1);
    std::vector<uint8_t> view(160 * 120 * 4, 0xEE);
    RqAppendReadPixels(0, 0, 160, 120, view.data(), static_cast<uint32_t>(view.size()));
    RenderQueue::Flush(gRenderQueue);
    for (size_t i = 0; i < view.size(); i += 4)
        ASSERT_TRUE(view[i] == 0 && view[i + 1] == 0 && view[i + 2] == 0) << "pixel " << i / 4;
}

TEST_F(LoadingScreenGLTest, EndReleasesTheSplashAndItsDictionary)
{
    UseScreen(320, 240);
    CLoadingProgress::Begin(true, true);
    EXPECT_EQ(CLoadingProgress::active.load(), 0);
    EXPECT_EQ(CLoadingProgress::splash[1].texture, nullptr);
    EXPECT_EQ(CTextureDictPool::FindSlot("loadscs"), -1);
    {
        const std::vector<uint8_t> pixels = Pixels();
        EXPECT_TRUE(Near(At(pixels, 160, 30), Rgb{testkit::kSampleSplashBands[0][0], testkit::kSampleSplashBands[0][1],
                                                  testkit::kSampleSplashBands[0][2]}))
            << "the single frame shows the splash";
    }

    CLoadingProgress::Begin(false, true);
    EXPECT_NE(CLoadingProgress::splash[1].texture, nullptr);
    const int32_t slot = CTextureDictPool::FindSlot("loadscs");
    ASSERT_GE(slot, 0);
    EXPECT_STREQ(CTextureDictPool::GetSlot(slot)->databaseName, "txd");
    CLoadingProgress::Advance();
    CLoadingProgress::Advance();
    EXPECT_EQ(CTextureDictPool::FindSlot("loadscs"), slot) << "one slot for the whole screen";
    CLoadingProgress::End();
    EXPECT_EQ(CLoadingProgress::splash[1].texture, nullptr);
    EXPECT_EQ(CTextureDictPool::FindSlot("loadscs"), -1);

    // Without the pictures the screen is black, and the slot is still added only once.
    TextureDatabaseShutdown();
    CLoadingProgress::Begin(false, true);
    const int32_t again = CTextureDictPool::FindSlot("loadscs");
    const int32_t slotEnd = CTextureDictPool::SlotEnd();
    AimAtScreen();
    CLoadingProgress::Render();
    EXPECT_EQ(CLoadingProgress::splash[1].texture, nullptr);
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_TRUE(Near(At(pixels, 160, 100), Rgb{0, 0, 0})) << "a missing picture leaves the screen black";
    EXPECT_GE(again, 0);
    EXPECT_EQ(CTextureDictPool::FindSlot("loadscs"), again);
    EXPECT_EQ(CTextureDictPool::SlotEnd(), slotEnd) << "a second slot for the missing picture";
    CLoadingProgress::End();
    EXPECT_EQ(CTextureDictPool::FindSlot("loadscs"), -1);
}

} // namespace
