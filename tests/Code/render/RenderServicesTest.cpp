#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Code/Core/MobileSettings.h"
#include "Code/render/EmuPrograms.h"
#include "Code/render/EmuState.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/RenderServices.h"
#include "Code/render/RqShader.h"
#include "Code/render/SceneCamera.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgMaterial.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "testkit/TempFolders.h"
#include "tests/Code/render/SceneGLFixture.h"

namespace {

struct Rgb {
    int r, g, b;
};

// The GL device with the game's plug-ins attached, drawing into the fixture's 32 x 32 camera raster.
class RenderServicesTest : public rendertest::SceneGLTest {
protected:
    void AttachPlugins() override
    {
        ASSERT_EQ(AttachGamePlugins(), 1);
        ASSERT_EQ(CRenderPlugins::Attach(), 1);
        ASSERT_EQ(AttachPipelineIdPlugin(), 1);
    }
    void TearDown() override
    {
        // The fixture's camera goes without DestroyCamera.
        SetCurrentCamera(nullptr);
        ReleaseRenderPluginBuffers();
        SceneGLTest::TearDown();
    }

    // A square of the colour from (-1, -1) to (1, 1) on the world plane z = 0, the camera 3 units in front of it.
    std::vector<uint8_t> DrawSquare(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        SgIm3DVertex v[6] = {};
        const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 6; i++) {
            v[i].position = {corners[i][0], corners[i][1], 0};
            v[i].colour[0] = r;
            v[i].colour[1] = g;
            v[i].colour[2] = b;
            v[i].colour[3] = a;
        }
        GlRenderStateSet(1, 0);
        EXPECT_NE(SgIm3DTransform(v, 6, nullptr, 0), nullptr);
        EXPECT_EQ(SgIm3DRenderPrimitive(SG_PRIM_TRI_LIST), 1);
        SgIm3DEnd();
        return End();
    }
    static Rgb Centre(const std::vector<uint8_t>& p)
    {
        const uint8_t* q = At(p, kSize / 2, kSize / 2);
        return {q[0], q[1], q[2]};
    }
    static bool Near(Rgb c, int r, int g, int b, int tolerance = 4)
    {
        return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
    }
};

TEST_F(RenderServicesTest, ColourCycleFogTintsGeometryByItsDistanceFromTheCurrentCamera)
{
    // The camera's position reaches the emulation through the render glue.
    SetCurrentCamera(camera);
    EXPECT_EQ(gEmu.cameraPosition[2], 3.0f);

    CEnvironmentRecord record = CEnvironmentCycle::current;
    record.skyBottom[0] = 0;
    record.skyBottom[1] = 0;
    record.skyBottom[2] = 255;
    struct Case {
        float fogStart, farClip;
        Rgb expected;
    };
    // Fog is reckoned at the vertices, all d from the camera: half-way from d - 2 to d + 2, closer than 10 to 20;
    // beyond the far clip it stops at 0.9.
    const float d = std::sqrt(11.0f);
    const Case cases[] = {{d - 2, d + 2, {128, 128, 255}}, {10, 20, {255, 255, 255}}, {0.1f, 2, {26, 26, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fogStart);
        record.fogStart = c.fogStart;
        record.farClip = c.farClip;
        Begin();
        EmuSetFog(1);
        EmuSetFog(&record);
        const Rgb centre = Centre(DrawSquare(255, 255, 255, 255));
        EmuSetFog(0);
        EXPECT_TRUE(Near(centre, c.expected.r, c.expected.g, c.expected.b)) << centre.r << "," << centre.g << ","
                                                                            << centre.b;
    }

    // Values already sent are not sent again; a null record changes nothing.
    ASSERT_EQ(gEmu.fogChanged, 0);
    EmuSetFog(&record);
    EXPECT_EQ(gEmu.fogChanged, 0);
    EmuSetFog(static_cast<const CEnvironmentRecord*>(nullptr));
    EXPECT_EQ(gEmu.fogStart, 0.1f);
    EXPECT_EQ(gEmu.fogEnd, 2.0f);
    record.skyBottom[0] = 255;
    EmuSetFog(&record);
    EXPECT_EQ(gEmu.fogChanged, 1);
    EXPECT_EQ(gEmu.fogColour[0], 1.0f);
}

TEST_F(RenderServicesTest, AlphaStatesBlendTheEffectsPassOverTheScene)
{
    Begin();
    SetDefaultRenderStates();
    RenderAlphaStates();
    const int32_t expected[][2] = {{6, 1}, {8, 0}, {10, 5}, {11, 6}, {12, 1}};
    for (const auto& [state, value] : expected) {
        int32_t got = -1;
        ASSERT_EQ(SgRenderStateGet(state, &got), 1) << state;
        EXPECT_EQ(got, value) << "state " << state;
    }
    // Half-transparent red over the dark blue clear mixes; under the default states it covers it.
    GlRenderStateSet(6, 0);
    EXPECT_TRUE(Near(Centre(DrawSquare(255, 0, 0, 128)), 128, 0, 45));
    Begin();
    SetDefaultRenderStates();
    GlRenderStateSet(6, 0);
    EXPECT_TRUE(Near(Centre(DrawSquare(255, 0, 0, 128)), 255, 0, 0));
}

TEST_F(RenderServicesTest, CurrentCameraIsTheUpdatingOneElseTheOneRemembered)
{
    EXPECT_EQ(GetCurrentCamera(), nullptr);
    EXPECT_EQ(GetCurrentCameraMatrix(), nullptr);

    SgCamera* remembered = CreateSceneCamera(8, 8, false);
    ASSERT_NE(remembered, nullptr);
    SgMatrix m = rendertest::Facing(7, -1);
    SgFrameTransform(SgCameraGetFrame(remembered), &m, 0);
    SetCurrentCamera(remembered);
    EXPECT_EQ(gEmu.cameraPosition[2], 7.0f);
    ASSERT_EQ(GetCurrentCamera(), remembered);
    ASSERT_NE(GetCurrentCameraMatrix(), nullptr);
    // The matrix is the one it had when it was made current.
    m.pos.z = 9;
    SgFrameTransform(SgCameraGetFrame(remembered), &m, 0);
    EXPECT_EQ(GetCurrentCameraMatrix()->pos.z, 7.0f);

    // While another camera updates, the render code measures from that one.
    Begin();
    EXPECT_EQ(GetCurrentCamera(), camera);
    EXPECT_EQ(GetCurrentCameraMatrix()->pos.z, 3.0f);
    End();
    EXPECT_EQ(GetCurrentCamera(), remembered);

    // Destroying the remembered camera forgets it.
    DestroyCamera(remembered);
    EXPECT_EQ(GetCurrentCamera(), nullptr);
    EXPECT_EQ(GetCurrentCameraMatrix(), nullptr);
}

TEST_F(RenderServicesTest, PluginShutdownFreesThePoolsAndTheNextEngineAttachesAgain)
{
    ASSERT_EQ(CreateReflectivePipeline(), 1);
    ASSERT_EQ(CreateBuildingPipelines(), 1);
    SgMaterial* material = SgMaterialCreate();
    MaterialReflectionData* d = GetMaterialReflection(material);
    ASSERT_NE(d, nullptr);
    d->params = TakeReflectionParams();
    ASSERT_NE(d->params, nullptr);

    CRenderPlugins::Shutdown();
    EXPECT_EQ(GetReflectivePipeline(), nullptr);
    EXPECT_EQ(TakeReflectionParams(), nullptr);
    // A material outliving the pools gives nothing back on its way out.
    SgMaterialDestroy(material);
    CRenderPlugins::Shutdown();

    // The engine's shut-down takes what is left; the pipelines can be made again.
    ReleaseRenderPluginBuffers();
    EXPECT_EQ(GetBuildingPipeline(), nullptr);
    EXPECT_EQ(GetBuildingDayNightPipeline(), nullptr);
    ASSERT_EQ(CreateReflectivePipeline(), 1);
    ReleaseRenderPluginBuffers();

    // A new engine attaches the plug-ins again, and its pipelines get fresh pools.
    SceneGLTest::TearDown();
    ASSERT_NO_FATAL_FAILURE(SceneGLTest::SetUp());
    ASSERT_EQ(CreateReflectivePipeline(), 1);
    material = SgMaterialCreate();
    d = GetMaterialReflection(material);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->params, &gDefaultReflectionParams);
    d->params = TakeReflectionParams();
    EXPECT_NE(d->params, nullptr);
    SgMaterialDestroy(material);
}

TEST_F(RenderServicesTest, KeyListPrebuildsTheListedKeysOfTheQualityChoiceOfFile)
{
    testkit::TempFolders folders;
    // A line without hexadecimal digits (or an empty one) reads as key 0.
    folders.WriteData("scache_small.txt", std::string("2a\nzz\n0x31\r\n\n"));
    folders.WriteData("scache_small_low.txt", std::string("10\n"));
    folders.Install();
    const int32_t saved = CMobileSettings::rows[0].value;
    struct Case {
        int32_t quality;
        std::vector<uint32_t> built, notBuilt;
    };
    const Case cases[] = {{2, {0x2a, 0x31, 0}, {0x10}}, {0, {0x10}, {0x2a, 0x31, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        EmuProgramCacheReset();
        CMobileSettings::rows[0].value = c.quality;
        ShaderCache::LoadKeyList();
        RenderQueue::Finish(gRenderQueue);
        for (uint32_t key : c.built) {
            const EmuProgramEntry* e = EmuFindProgram(key);
            ASSERT_NE(e, nullptr) << std::hex << key;
            EXPECT_EQ(e->shader->buildState.load(), RQ_BUILD_OK) << std::hex << key;
        }
        for (uint32_t key : c.notBuilt)
            EXPECT_EQ(EmuFindProgram(key), nullptr) << std::hex << key;
    }

    // Without a list there is nothing to pre-build.
    testkit::TempFolders empty;
    empty.Install();
    EmuProgramCacheReset();
    CMobileSettings::rows[0].value = 1;
    ShaderCache::LoadKeyList();
    for (uint32_t key : {0x2au, 0x31u, 0x10u, 0u})
        EXPECT_EQ(EmuFindProgram(key), nullptr) << std::hex << key;
    CMobileSettings::rows[0].value = saved;
}

} // namespace
