// The sixteen dirt levels of the vehicle grime texture and their choice by a model's dirt level.
#include <gtest/gtest.h>

#include <memory>

#include "Code/render/VehicleDirtTextures.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

// Covers the blend on its own, with no device or raster. Each value mixes white and the source in
// sixteenths, so level 15 still keeps a sixteenth of white.
TEST(VehicleDirtTexelTest, LevelsBlendFromWhiteToTheSource)
{
    // The two shares are cut to whole numbers before they are added: 255 at level 15 gives 239 +
    // 15 = 254, where one division of the sum would give 255.
    struct Case {
        uint8_t source;
        int32_t level;
        uint8_t expected;
    } cases[] = {
        {0, 0, 255}, {100, 0, 255}, {255, 0, 255},   // clean is white
        {100, 8, 177},                               // 127 + 50
        {0, 15, 15}, {255, 15, 254}, {100, 15, 108}, // 15/16 of the source plus 15
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVehicleDirtTextures::DirtyTexel(c.source, c.level), c.expected) << int(c.source) << "@" << c.level;
}

// Runs the texture set against a test scene device. The set is static state shared by the tests,
// so each test builds it through CreateFrom and TearDown clears it.
class VehicleDirtTexturesTest : public SceneTest {
protected:
    void RegisterPlugins() override { testkit::AttachSceneObjectModules(); }
    void SetUp() override
    {
        SceneTest::SetUp();
        device = std::make_unique<testkit::SceneDevice>();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, so the level textures go while the device still exists. One
        // test has already called Destroy by this point, so a second call must do no harm.
        CVehicleDirtTextures::Destroy();
        device.reset();
        SceneTest::TearDown();
    }

    // A 2 x 2 32-bit grime texture: every texel (100, 40, 255, 77).
    static SgTexture* Grime()
    {
        SgRaster* raster = SgRasterCreate(2, 2, 32, SG_RASTER_TYPE_TEXTURE | 0x0500);
        if (!raster)
            return nullptr;
        uint8_t* p = SgRasterLock(raster, 0, SG_RASTER_LOCK_WRITE);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 2; ++x) {
                // Rows are stepped by the raster's stride, which may be wider than the 8 bytes
                // that two texels take.
                uint8_t* t = p + y * raster->stride + x * 4;
                // Four different byte values, so a swapped channel or a blended alpha shows up in
                // the comparisons.
                t[0] = 100;
                t[1] = 40;
                t[2] = 255;
                t[3] = 77;
            }
        SgRasterUnlock(raster);
        SgTexture* texture = SgTextureCreate(raster);
        SgTextureSetName(texture, "vehiclegrunge256");
        return texture;
    }

    static const uint8_t* Texel(SgTexture* texture)
    {
        const uint8_t* p = SgRasterLock(texture->raster, 0, SG_RASTER_LOCK_READ);
        SgRasterUnlock(texture->raster);
        return p;
    }

    std::unique_ptr<testkit::SceneDevice> device;
};

TEST_F(VehicleDirtTexturesTest, EachLevelIsACopyWithItsOwnShade)
{
    SgTexture* source = Grime();
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(CVehicleDirtTextures::CreateFrom(source));
    EXPECT_EQ(SgTextureGetFilterMode(source), 2u);
    // Both ends of the range and its middle. The expected bytes come from DirtyTexel, whose
    // arithmetic the table test pins; here it matters that the blend reaches each colour byte.
    for (int32_t level : {0, 8, 15}) {
        SgTexture* t = CVehicleDirtTextures::Get(level);
        ASSERT_NE(t, nullptr);
        EXPECT_NE(t, source);
        EXPECT_STREQ(t->name, "vehiclegrunge256");
        const uint8_t* texel = Texel(t);
        ASSERT_NE(texel, nullptr);
        EXPECT_EQ(texel[0], CVehicleDirtTextures::DirtyTexel(100, level)) << level;
        EXPECT_EQ(texel[1], CVehicleDirtTextures::DirtyTexel(40, level)) << level;
        EXPECT_EQ(texel[2], CVehicleDirtTextures::DirtyTexel(255, level)) << level;
        EXPECT_EQ(texel[3], 77) << "alpha is kept";
    }
    // The source is untouched.
    EXPECT_EQ(Texel(source)[0], 100);
    // CreateFrom leaves the source with its caller, who still has to destroy it.
    SgTextureDestroy(source);
}

TEST_F(VehicleDirtTexturesTest, TheDirtLevelChoosesTheTextureOfEveryDirtMaterial)
{
    SgTexture* source = Grime();
    ASSERT_TRUE(CVehicleDirtTextures::CreateFrom(source));
    // Destroyed before any level is used, so the sixteen textures must not depend on the source.
    SgTextureDestroy(source);

    CVehicleModelDef model;
    SgMaterial* materials[3] = {SgMaterialCreate(), SgMaterialCreate(), SgMaterialCreate()};
    for (SgMaterial* m : materials)
        model.dirtMaterials[model.dirtMaterialCount++] = m;
    // Not entered in the model's list; its texture must stay null through every SetLevel call.
    SgMaterial* other = SgMaterialCreate();

    // Levels outside 0 to 15 are clamped to the nearer end: 16 and 200 choose 15, and -1 chooses
    // 0.
    struct Case {
        int32_t level;
        int32_t chosen;
    } cases[] = {{0, 0}, {7, 7}, {15, 15}, {16, 15}, {200, 15}, {-1, 0}};
    for (const Case& c : cases) {
        CVehicleDirtTextures::SetLevel(&model, c.level);
        for (SgMaterial* m : materials)
            EXPECT_EQ(m->texture, CVehicleDirtTextures::Get(c.chosen)) << c.level;
    }
    EXPECT_EQ(other->texture, nullptr);

    // A car's draw shows its own dirt level through its model's dirt materials.
    constexpr int32_t kCarModel = 411;
    // The hook gets only the car, so the model has to be found through the car's index in this
    // store.
    CModelDefStore::ms_models[kCarModel] = &model;
    CVehicleEntity car;
    car.m_modelIndex = kCarModel;
    CVehicleEntity::ms_drawHooks.setDirtLevel(&car, 9);
    for (SgMaterial* m : materials)
        EXPECT_EQ(m->texture, CVehicleDirtTextures::Get(9));
    // The model is a local of this test, so neither the car nor the global store may refer to it
    // after the test ends.
    car.m_modelIndex = -1;
    CModelDefStore::ms_models[kCarModel] = nullptr;

    // The materials keep their level's texture alive past Destroy.
    CVehicleDirtTextures::Destroy();
    EXPECT_EQ(CVehicleDirtTextures::Get(0), nullptr);
    EXPECT_STREQ(materials[0]->texture->name, "vehiclegrunge256");
    for (SgMaterial* m : materials)
        SgMaterialDestroy(m);
    SgMaterialDestroy(other);
}

} // namespace
