#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/render/EmuDraw.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqTarget.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/SgDeviceInternal.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgRenderState.h"
#include "testkit/SceneEngine.h"
#include "tests/Code/render/RenderGLFixture.h"

// The GL device on the shared headless context with a 32 x 32 screen cleared to black, the scene library started and
// a camera current, so that 2D drawing runs exactly as in a frame's 2D pass.
class Screen2DGLFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rendertest::StartQueue());
        savedCaps = gRqCaps;
        scene = new testkit::SceneEngineScope;
        ASSERT_TRUE(scene->Ok());
        target = RqTargetCreate(kSize, kSize, 1, 1);
        RqTargetSelect(target, 0);
        screen = SgRasterCreate(kSize, kSize, 0, 2);
        gGlDevice.cameraRaster = screen;
        camera = SgCameraCreate();
        sgEngine->currentCamera = camera;
        savedWidth = renderWidth;
        savedHeight = renderHeight;
        renderWidth = renderHeight = kSize;
        SgRenderStateSet(RS_DEPTH_TEST, 0);
        SgRenderStateSet(RS_VERTEX_ALPHA, 0);
        const float black[4] = {0, 0, 0, 1};
        RqClear(3, black, 1.0f, 0);
        CScreenSprite::BeginFrame();
        // As at a frame's start: no icon token pending from earlier text.
        CTextRenderer::pendingIcon = 0;
    }
    void TearDown() override
    {
        renderWidth = savedWidth;
        renderHeight = savedHeight;
        sgEngine->currentCamera = nullptr;
        SgCameraDestroy(camera);
        gGlDevice.cameraRaster = nullptr;
        SgRasterDestroy(screen);
        delete scene;
        RqTargetDelete(target);
        rendertest::StopQueue();
        gRqCaps = savedCaps;
    }
    // Every pixel of the screen, rows from the top.
    std::vector<uint8_t> Pixels() const
    {
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EmuReadPixels(0, 0, kSize, kSize, 0, 0, pixels.data());
        std::vector<uint8_t> out(pixels.size());
        for (uint32_t y = 0; y < kSize; ++y)
            for (uint32_t i = 0; i < kSize * 4; ++i)
                out[y * kSize * 4 + i] = pixels[(kSize - 1 - y) * kSize * 4 + i];
        return out;
    }
    // One channel of every pixel, rows from the top of the screen.
    std::vector<uint8_t> Channel(int channel) const
    {
        const std::vector<uint8_t> pixels = Pixels();
        std::vector<uint8_t> out(kSize * kSize);
        for (uint32_t i = 0; i < kSize * kSize; ++i)
            out[i] = pixels[i * 4 + static_cast<uint32_t>(channel)];
        return out;
    }
    // The colour of a pixel, y from the top of the screen.
    std::array<int, 3> Pixel(int x, int y) const
    {
        const std::vector<uint8_t> pixels = Pixels();
        const uint8_t* p = &pixels[(static_cast<uint32_t>(y) * kSize + static_cast<uint32_t>(x)) * 4];
        return {p[0], p[1], p[2]};
    }

    static constexpr uint32_t kSize = 32;
    RqCaps savedCaps{};
    testkit::SceneEngineScope* scene = nullptr;
    RqTarget* target = nullptr;
    SgRaster* screen = nullptr;
    SgCamera* camera = nullptr;
    int32_t savedWidth = 0, savedHeight = 0;
};
