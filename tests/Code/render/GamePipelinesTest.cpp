/*
 * Draws a small coloured quad through the building and reflective pipelines and reads pixels back
 * to see which colours each one produced; further tests check the reflection and time-of-day
 * formulas with plain numbers. The drawing tests read a clump from a stream, change its plug-in
 * data or pipeline, and call Draw again. The pipelines take part of their input from globals such
 * as the day-night factor, the mobile settings and the mirror mode, so a test that changes one has
 * to put it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Code/Core/MobileSettings.h"
#include "Code/render/EmuDraw.h"
#include "Code/render/EmuPrograms.h"
#include "Code/render/EmuState.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/GlInstancing.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqTarget.h"
#include "Code/render/SgDevice.h"
#include "Code/render/SgDeviceInternal.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgLight.h"
#include "Code/scene/SgMatFX.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/SgWorld.h"
#include "Code/worldfx/MirrorPass.h"
#include "OS/OsGLContext.h"
#include "testkit/ClumpWriter.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/render/SceneGLFixture.h"

namespace {

// The scene fixture with the game's plug-ins attached and the reflective and building pipelines created.
class GamePipelinesGLTest : public rendertest::SceneGLTest {
protected:
    // Overrides a hook of the scene fixture. The night colours, reflection data and pipeline ids
    // the tests use are plug-in data, so attaching has to succeed before any scene object is made.
    void AttachPlugins() override
    {
        ASSERT_EQ(AttachGamePlugins(), 1);
        ASSERT_EQ(AttachRenderPlugins(), 1);
        ASSERT_EQ(AttachPipelineIdPlugin(), 1);
        ASSERT_EQ(SgMatFXPluginAttach(), 1);
    }
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp returns only from that function; this wrapper stops
        // here too, before pipelines are created on a scene that is not ready.
        ASSERT_NO_FATAL_FAILURE(SceneGLTest::SetUp());
        ASSERT_EQ(CreateReflectivePipeline(), 1);
        ASSERT_EQ(CreateBuildingPipelines(), 1);
    }
    void TearDown() override
    {
        // The atomics point at the pipelines, so the objects go first, then the pipelines, and the
        // base fixture last.
        DestroyObjects();
        DestroyBuildingPipelines();
        DestroyReflectivePipeline();
        SceneGLTest::TearDown();
    }

    // An unlit, untextured quad clump with the given prelit (day) colours, read from a stream.
    void ReadPrelitQuadClump(const uint8_t day[4])
    {
        testkit::GeometryRecord g = testkit::QuadGeometry(2.0f);
        g.flags = 0x10 | 0x08;
        // The quad is untextured, so its coordinates go; the loop then appends one four-byte
        // colour for each of the four vertices.
        g.texCoords.clear();
        for (int32_t i = 0; i < 4; i++)
            g.prelit.insert(g.prelit.end(), day, day + 4);
        testkit::ClumpRecord r;
        r.geometries = {g};
        r.atomics = {testkit::AtomicRecord{}};
        ReadClump(r);
    }

    // Gives the geometry night colours as its extension reader does: a night set and a copy of the day set.
    static void GiveNightColours(SgGeometry* g, const uint8_t night[4])
    {
        NightColourData* d = GetNightColours(g);
        ASSERT_NE(d, nullptr);
        // 16 bytes are four vertices of four bytes, so this helper fits only the quad geometry.
        // The test does not free the two sets; they stay with the plug-in data.
        d->night = static_cast<uint8_t*>(GameMalloc(16));
        d->day = static_cast<uint8_t*>(GameMalloc(16));
        for (int32_t i = 0; i < 4; i++) {
            memcpy(d->night + 4 * i, night, 4);
            memcpy(d->day + 4 * i, &g->preLitLum[i], 4);
        }
        // Set last, when both colour sets are filled. This flag, not the pipeline id, is what
        // makes an atomic without a chosen pipeline count as a building.
        g->flags |= kGeometryNightColours;
    }
};

TEST_F(GamePipelinesGLTest, BuildingAtomicDrawsItsDayAndNightColours)
{
    const uint8_t red[4] = {200, 0, 0, 255};
    const uint8_t green[4] = {0, 200, 0, 255};
    ReadPrelitQuadClump(red);
    SgAtomic* atomic = GetFirstAtomic(clump);
    EXPECT_FALSE(IsBuildingPipelineAtomic(atomic));
    GiveNightColours(atomic->geometry, green);
    ASSERT_TRUE(IsBuildingPipelineAtomic(atomic));
    EXPECT_FALSE(IsReflectivePipelineAtomic(atomic));
    // Night colours are present, so the day-night pipeline is chosen and its id is recorded on the
    // atomic.
    ChooseBuildingPipeline(atomic);
    EXPECT_EQ(atomic->pipeline, GetBuildingDayNightPipeline());
    EXPECT_EQ(GetAtomicPipelineId(atomic), GAME_PIPELINE_BUILDING_DAY_NIGHT);

    const float saved = gDayNightFactor;
    // 0 draws the day set, 1 the night set, and values between blend the two. At 0.5, red 200 and
    // green 200 should both come out near 100.
    gDayNightFactor = 0.0f;
    std::vector<uint8_t> day = Draw();
    gDayNightFactor = 1.0f;
    std::vector<uint8_t> night = Draw();
    gDayNightFactor = 0.5f;
    std::vector<uint8_t> dusk = Draw();
    gDayNightFactor = saved;

    const uint8_t* d = At(day, 16, 16);
    EXPECT_NEAR(d[0], 200, 3);
    EXPECT_LT(d[1], 4);
    const uint8_t* n = At(night, 16, 16);
    EXPECT_LT(n[0], 4);
    EXPECT_NEAR(n[1], 200, 3);
    const uint8_t* h = At(dusk, 16, 16);
    EXPECT_NEAR(h[0], 100, 4);
    EXPECT_NEAR(h[1], 100, 4);
    // Outside the quad: the clear colour; the interpolation is off again after the atomic.
    EXPECT_EQ(At(day, 1, 1)[2], 90);
    EXPECT_EQ(At(night, 1, 1)[2], 90);
}

TEST_F(GamePipelinesGLTest, PlainBuildingAndReflectivePipelinesDrawPrelitColours)
{
    const uint8_t blue[4] = {10, 20, 220, 255};
    ReadPrelitQuadClump(blue);
    SgAtomic* atomic = GetFirstAtomic(clump);
    // This quad has no night colours; it counts as a building because the pipeline was set on it
    // directly.
    SetBuildingPipeline(atomic);
    EXPECT_EQ(atomic->pipeline, GetBuildingPipeline());
    EXPECT_TRUE(IsBuildingPipelineAtomic(atomic));
    std::vector<uint8_t> building = Draw();
    EXPECT_NEAR(At(building, 16, 16)[2], 220, 3);
    EXPECT_NEAR(At(building, 16, 16)[1], 20, 3);

    // Replaces the building pipeline, and the atomic then answers to the reflective check only.
    SetClumpReflectivePipeline(clump);
    EXPECT_EQ(atomic->pipeline, GetReflectivePipeline());
    EXPECT_TRUE(IsReflectivePipelineAtomic(atomic));
    EXPECT_FALSE(IsBuildingPipelineAtomic(atomic));
    std::vector<uint8_t> reflective = Draw();
    EXPECT_NEAR(At(reflective, 16, 16)[2], 220, 3);
    // Geometry flag 0x400 hides the atomic from the reflective pipeline.
    atomic->geometry->flags |= 0x400;
    std::vector<uint8_t> hidden = Draw();
    EXPECT_EQ(At(hidden, 16, 16)[2], 90);
}

TEST_F(GamePipelinesGLTest, CarReflectionsAboveOneMixInTheReflectionPassTexture)
{
    const uint8_t red[4] = {200, 0, 0, 255};
    ReadPrelitQuadClump(red);
    SetClumpReflectivePipeline(clump);
    SgAtomic* atomic = GetFirstAtomic(clump);
    MaterialReflectionData* d = GetMaterialReflection(atomic->geometry->matList.materials[0]);
    ASSERT_NE(d, nullptr);
    ReflectionParams* params = TakeReflectionParams();
    ASSERT_NE(params, nullptr);
    *params = gDefaultReflectionParams;
    // Strong enough for the mixed-in texture to show clearly in the pixel checks below.
    params->shininess = 255;
    d->params = params;
    // Filled in by hand here, in place of the preparation that PrepareReflectiveMaterial does.
    d->preparation = MATERIAL_PREP_ENV_MAP;

    // The reflection pass's texture: plain blue.
    SgRaster* pass = SgRasterCreate(2, 2, 32, SG_RASTER_TYPE_TEXTURE | 0x500);
    ASSERT_NE(pass, nullptr);
    uint8_t* texels = SgRasterLock(pass, 0, SG_RASTER_LOCK_WRITE);
    ASSERT_NE(texels, nullptr);
    for (int i = 0; i < 4; i++) {
        const uint8_t blue[4] = {0, 0, 255, 255};
        memcpy(texels + 4 * i, blue, 4);
    }
    SgRasterUnlock(pass);

    // A reference into the live settings table: each write changes what the next draw reads.
    int32_t& option = CMobileSettings::rows[CMobileSettings::kCarReflections].value;
    const int32_t savedOption = option;
    struct Case {
        const char* what;
        int32_t option;
        SgRaster* texture;
        int32_t mode;
        bool mixed;
    };
    // The mix needs all three conditions: an option above 1, a texture made by the pass, and a
    // mirror mode other than 3. Each false row breaks just one of them.
    const Case cases[] = {
        {"option 2 with the pass's texture", 2, pass, 0, true},
        {"option 3 with the pass's texture", 3, pass, 0, true},
        {"no texture made by the pass", 2, nullptr, 0, false},
        {"while the pass renders its texture", 2, pass, 3, false},
        {"reflections off", 0, pass, 0, false},
    };
    for (const Case& c : cases) {
        option = c.option;
        CMirrorPass::carReflectionColourRaster = c.texture;
        CMirrorPass::mirrorMode = c.mode;
        const std::vector<uint8_t> frame = Draw();
        const uint8_t* centre = At(frame, 16, 16);
        if (c.mixed) {
            // Red also has to fall below 190, which tells a mix from a reflection merely added on
            // top of the full 200.
            EXPECT_GT(centre[2], 30) << c.what;
            EXPECT_LT(centre[0], 190) << c.what;
        } else {
            EXPECT_LT(centre[2], 4) << c.what;
            EXPECT_NEAR(centre[0], 200, 3) << c.what;
        }
        // Bits left set would get into the shader key of whatever is drawn next.
        EXPECT_EQ(gEmu.flags & (EMU_REFLECT_MAP | EMU_SPHERE_MAP), 0u) << c.what;
    }
    option = savedOption;
    // The global must stop pointing at the raster before it is destroyed.
    CMirrorPass::carReflectionColourRaster = nullptr;
    CMirrorPass::mirrorMode = 0;
    SgRasterDestroy(pass);
}

TEST_F(GamePipelinesGLTest, AnEnvironmentTextureNamedWithALowerCaseXGivesTheWeakReflection)
{
    struct Case {
        const char* name;
        uint8_t preparation;
    };
    const Case cases[] = {
        {"xchrome", MATERIAL_PREP_ENV_MAP_X},
        {"Xchrome", MATERIAL_PREP_ENV_MAP},
        {"chrome", MATERIAL_PREP_ENV_MAP},
    };
    for (const Case& c : cases) {
        SgMaterial* material = SgMaterialCreate();
        ASSERT_NE(material, nullptr);
        // The effect has to be set first; it provides the data whose slot 0 receives the texture
        // below.
        ASSERT_EQ(SgMatFXMaterialSetEffects(material, SG_MATFX_ENV_MAP), material);
        SgTexture* env = SgTextureCreate(nullptr);
        ASSERT_NE(env, nullptr);
        SgTextureSetName(env, c.name);
        const_cast<SgMatFX*>(SgMatFXMaterialGetData(material))->slots[0].env.texture = env;
        PrepareReflectiveMaterial(material);
        // Only a lower-case x as the first letter counts, so "Xchrome" is prepared like "chrome".
        EXPECT_EQ(GetMaterialPreparation(material), c.preparation) << c.name;
        SgMaterialDestroy(material);
    }
}

} // namespace

TEST(GamePipelines, AutomaticReflectionOfSpecularOnlyMaterials)
{
    // Zeroed, so the cases in the table run without a texture.
    SgMaterial material{};
    struct Case {
        SgRGBA colour;
        float k;
        uint8_t preparation;
        int32_t option;
        bool wanted;
    };
    // The first row meets every condition and each later row spoils one. The last shows that a
    // material which already has an environment map gets no automatic one.
    const Case cases[] = {
        {{200, 10, 10, 255}, 0.0f, MATERIAL_PREP_SPECULAR, 2, true},
        {{255, 255, 250, 255}, 0.0f, MATERIAL_PREP_SPECULAR, 2, false},   // near white
        {{0, 200, 200, 255}, 0.0f, MATERIAL_PREP_SPECULAR, 2, false},     // red byte 0
        {{200, 10, 10, 255}, 0.0f, MATERIAL_PREP_SPECULAR, 1, false},     // option below 2
        {{200, 10, 10, 255}, 0.95f, MATERIAL_PREP_SPECULAR, 2, false},    // shiny enough already
        {{200, 10, 10, 255}, 0.0f, MATERIAL_PREP_SPECULAR | MATERIAL_PREP_ENV_MAP, 2, false},
    };
    for (const Case& c : cases) {
        material.colour = c.colour;
        EXPECT_EQ(WantsAutoReflection(&material, c.k, c.preparation, c.option), c.wanted)
            << int(c.colour.red) << " " << c.k << " " << int(c.preparation) << " " << c.option;
    }
    SgTexture texture{};
    strcpy(texture.name, "car_interior");
    material.colour = {200, 10, 10, 255};
    material.texture = &texture;
    // Colour, shininess and option are those of the accepted row, so only the texture's name can
    // refuse it; "body" below is accepted.
    EXPECT_FALSE(WantsAutoReflection(&material, 0.0f, MATERIAL_PREP_SPECULAR, 2));
    strcpy(texture.name, "body");
    EXPECT_TRUE(WantsAutoReflection(&material, 0.0f, MATERIAL_PREP_SPECULAR, 2));
}

TEST(GamePipelines, ReflectionStrength)
{
    // Dim mode, 'x' textures, alpha-modulated meshes, dark colours (Q above 1), pure red and bright colours.
    EXPECT_FLOAT_EQ(ReflectionStrength(0.8f, 1, 10, 10, 10, false, true), 0.05f);
    EXPECT_FLOAT_EQ(ReflectionStrength(0.8f, MATERIAL_PREP_ENV_MAP_X, 10, 10, 10, false, false), 0.1f);
    // The same dark colour does not raise the strength of an alpha-modulated mesh; 0.8 stays.
    EXPECT_FLOAT_EQ(ReflectionStrength(0.8f, 1, 10, 10, 10, true, false), 0.8f);
    // Black raises 0.5 to 1.0, while pure red and light grey below leave it at 0.5.
    EXPECT_FLOAT_EQ(ReflectionStrength(0.5f, 1, 0, 0, 0, false, false), 1.0f);
    EXPECT_FLOAT_EQ(ReflectionStrength(0.5f, 1, 255, 0, 0, false, false), 0.5f);
    EXPECT_FLOAT_EQ(ReflectionStrength(0.5f, 1, 200, 200, 200, false, false), 0.5f);
}

TEST(GamePipelines, DayNightFactorByTimeOfDay)
{
    // Minutes since midnight; 1 is full night. The morning ramp falls from 360 to 420, so 390
    // gives 1 - 30 / 60 = 0.5. The evening ramp climbs from 1200 to 1260, so 1215 gives 15 / 60 =
    // 0.25. The end points and 1439, the last minute of the day, check that the value is flat
    // outside the ramps.
    const struct {
        float minutes;
        float factor;
    } cases[] = {{0, 1}, {359, 1}, {360, 1}, {390, 0.5f}, {420, 0}, {720, 0}, {1200, 0}, {1215, 0.25f},
                 {1260, 1}, {1439, 1}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(DayNightFactorAt(c.minutes), c.factor) << c.minutes;
}
