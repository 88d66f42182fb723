// Registration plates: random texts, plate textures copied from the glyph atlas, backgrounds and the sharing of the
// model's plate material.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Code/Core/GameRandom.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"
#include "Code/worldfx/NumberPlates.h"
#include "Code/worldfx/WeatherSystem.h"
#include "testkit/GlyphAtlases.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

// GenerateText fills the buffer with no terminator and returns 1, or returns 0 and leaves it
// untouched for a refused count such as 3. Eight characters have the form "AB12 3CD": letters at
// 0, 1, 6 and 7, digits at 2, 3 and 5, a space at 4.
TEST(NumberPlateTextTest, ShortCountsAreRefusedAndEightCharactersTakeTheirForm)
{
    char buffer[16];
    // The fill is a sentinel. '*' is neither a letter, a digit nor a space, so a byte that still
    // holds it was not written.
    std::memset(buffer, '*', sizeof(buffer));
    EXPECT_EQ(CNumberPlates::GenerateText(buffer, 3), 0);
    EXPECT_EQ(std::string(buffer, sizeof(buffer)), std::string(16, '*'));

    // A fixed seed keeps the run repeatable, since sawW and saw8 depend on which characters happen
    // to turn up in the 400 texts.
    GameRandomSeed(7);
    bool sawW = false, saw8 = false;
    for (int32_t n = 0; n < 400; ++n) {
        std::memset(buffer, '*', sizeof(buffer));
        ASSERT_EQ(CNumberPlates::GenerateText(buffer, 8), 1);
        // The length is passed explicitly because nothing ends the text; buffer[8] must still hold
        // the sentinel.
        const std::string text(buffer, 8);
        for (int32_t i : {0, 1, 6, 7}) {
            ASSERT_GE(text[i], 'A') << text;
            ASSERT_LE(text[i], 'W') << text;
            sawW = sawW || text[i] == 'W';
        }
        for (int32_t i : {2, 3, 5}) {
            ASSERT_GE(text[i], '0') << text;
            ASSERT_LE(text[i], '8') << text;
            saw8 = saw8 || text[i] == '8';
        }
        ASSERT_EQ(text[4], ' ');
        ASSERT_EQ(buffer[8], '*') << "exactly 8 characters";
    }
    // The loop's range checks would also pass if the top letter or digit were never drawn. These
    // two flags prove that 'W' and '8' are within reach.
    EXPECT_TRUE(sawW);
    EXPECT_TRUE(saw8);

    // Each further group of four is a space, a digit and two letters.
    std::memset(buffer, '*', sizeof(buffer));
    ASSERT_EQ(CNumberPlates::GenerateText(buffer, 12), 1);
    EXPECT_EQ(buffer[8], ' ');
    EXPECT_TRUE(buffer[9] >= '0' && buffer[9] <= '8');
    EXPECT_TRUE(buffer[10] >= 'A' && buffer[11] <= 'W');
    EXPECT_EQ(buffer[12], '*');
}

class NumberPlatesTest : public SceneTest {
protected:
    void RegisterPlugins() override { testkit::AttachSceneObjectModules(); }
    void SetUp() override
    {
        SceneTest::SetUp();
        device = std::make_unique<testkit::SceneDevice>();
        // The region is static and outlives a test, so it is reset here and again in TearDown; two
        // tests below change it.
        CWeatherSystem::weatherRegion = 0;
    }
    void TearDown() override
    {
        // The plates go first, while the atlases and the device they were set up from still exist.
        // Tests that have already called Shutdown run it a second time here, so it has to bear
        // repetition.
        CNumberPlates::Shutdown();
        atlases.reset();
        device.reset();
        CWeatherSystem::weatherRegion = 0;
        SceneTest::TearDown();
    }
    // Kept apart from SetUp so that the start-up test can first see Init fail without an atlas.
    void StartWithAtlases()
    {
        atlases = std::make_unique<testkit::GlyphAtlasTextures>();
        ASSERT_TRUE(atlases->Ok());
        ASSERT_TRUE(CNumberPlates::Init());
    }

    // The glyph number and the in-glyph position a plate pixel was copied from.
    static std::pair<int, int> PixelAt(SgTexture* texture, int32_t x, int32_t y)
    {
        // The test atlas marks its pixels: byte 0 is the glyph number, byte 1 is row * 16 + column
        // within the glyph. Pixel (7, 15) of a glyph therefore reads 15 * 16 + 7 = 247. Rows are
        // `stride` bytes apart and a pixel takes four bytes.
        const uint8_t* p = SgRasterLock(texture->raster, 0, SG_RASTER_LOCK_READ);
        const uint8_t* t = p + y * texture->raster->stride + x * 4;
        // Copied out before the unlock, because `t` points into the locked raster.
        std::pair<int, int> result{t[0], t[1]};
        SgRasterUnlock(texture->raster);
        return result;
    }
    // Characters are cells 8 pixels wide, so character 7 starts at x = 56. The top left pixel is
    // enough to tell which glyph it is.
    static int Glyph(SgTexture* texture, int32_t character) { return PixelAt(texture, character * 8, 0).first; }

    // A material whose texture has the name.
    static SgMaterial* Named(const char* name)
    {
        SgMaterial* m = SgMaterialCreate();
        SgTexture* t = SgTextureCreate(nullptr);
        SgTextureSetName(t, name);
        SgMaterialSetTexture(m, t);
        // The material holds its own reference to the texture, so the one from the create is given
        // up here.
        SgTextureDestroy(t);
        return m;
    }
    // An atomic of one triangle per material, in a clump.
    static SgAtomic* AddAtomic(SgClump* clump, std::initializer_list<SgMaterial*> materials)
    {
        const auto n = static_cast<int32_t>(materials.size());
        SgGeometry* g = SgGeometryCreate(3, n, 0);
        int32_t i = 0;
        for (SgMaterial* m : materials) {
            // The triangles share the same three vertices, as only their materials matter here.
            // They must be assigned before the mesh is built from them.
            SgTriangleSetVertexIndices(g, &g->triangles[i], 0, 1, 2);
            SgTriangleSetMaterial(g, &g->triangles[i++], m);
            SgMaterialDestroy(m);
        }
        SgGeometryBuildMesh(g);
        SgAtomic* a = SgAtomicCreate();
        SgAtomicSetGeometry(a, g, 0);
        SgGeometryDestroy(g);
        SgAtomicSetFrame(a, SgClumpGetFrame(clump));
        SgClumpAddAtomic(clump, a);
        return a;
    }
    static SgClump* NewClump()
    {
        SgClump* clump = SgClumpCreate();
        SgClumpSetFrame(clump, SgFrameCreate());
        return clump;
    }

    std::unique_ptr<testkit::SceneDevice> device;
    std::unique_ptr<testkit::GlyphAtlasTextures> atlases;
};

TEST_F(NumberPlatesTest, StartUpLocksTheCharacterSetAndNeedsIt)
{
    EXPECT_FALSE(CNumberPlates::Init()) << "no atlas: the plates cannot be set up";
    EXPECT_EQ(CNumberPlates::BuildPlateTexture("AB12 3CD"), nullptr);

    StartWithAtlases();
    ASSERT_NE(CNumberPlates::charSet, nullptr);
    EXPECT_NE(CNumberPlates::charSetPixels, nullptr);
    // Character set and backgrounds differ in the low byte, 1 against 2. A finished plate is
    // checked for the character set's value.
    EXPECT_EQ(CNumberPlates::charSet->filterAddressing, 0x3301u);
    for (SgTexture* b : CNumberPlates::backgrounds) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->filterAddressing, 0x3302u);
    }
    CNumberPlates::Shutdown();
    EXPECT_EQ(CNumberPlates::charSet, nullptr);
    EXPECT_EQ(CNumberPlates::charSetPixels, nullptr);
    EXPECT_EQ(CNumberPlates::backgrounds[0], nullptr);
    EXPECT_EQ(CNumberPlates::BuildPlateTexture("AB12 3CD"), nullptr);
}

TEST_F(NumberPlatesTest, PlateTextureCopiesTheGlyphsOfItsText)
{
    StartWithAtlases();
    // The text mixes capitals, lower case, digits, a space and a character without a glyph, so one
    // plate covers each kind of lookup.
    SgTexture* plate = CNumberPlates::BuildPlateTexture("Aq9? Z0x");
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->raster->width, 64);
    EXPECT_EQ(plate->raster->height, 16);
    EXPECT_STREQ(plate->name, "Aq9? Z0x");
    EXPECT_EQ(plate->filterAddressing & 0xFF, 1u);
    // A, Q (lower case reads as upper), 9, blank ("?"), blank (space), Z, 0, X.
    const int expected[8] = {0, 16, 35, 36, 36, 25, 26, 23};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(Glyph(plate, i), expected[i]) << "character " << i;
    // Whole glyphs: the last pixel of the first glyph is its (7, 15).
    EXPECT_EQ(PixelAt(plate, 7, 15), std::make_pair(0, 15 * 16 + 7));
    // x = 63 is 7 * 8 + 7, the last column of the eighth character, X.
    EXPECT_EQ(PixelAt(plate, 63, 15), std::make_pair(23, 15 * 16 + 7));
    SgTextureDestroy(plate);

    // A text shorter than the plate shows blanks after its end.
    SgTexture* shortPlate = CNumberPlates::BuildPlateTexture("K7");
    ASSERT_NE(shortPlate, nullptr);
    EXPECT_EQ(Glyph(shortPlate, 0), 10);
    EXPECT_EQ(Glyph(shortPlate, 1), 33);
    for (int32_t i = 2; i < 8; ++i)
        EXPECT_EQ(Glyph(shortPlate, i), 36);
    EXPECT_STREQ(shortPlate->name, "K7");
    SgTextureDestroy(shortPlate);

    // With the device refusing to create, the build has to return null rather than a half-made
    // texture. The device is made anew for each test, so the flag needs no reset.
    device->refuseCreate = true;
    EXPECT_EQ(CNumberPlates::BuildPlateTexture("AB12 3CD"), nullptr);
}

TEST_F(NumberPlatesTest, BackgroundsByTypeAndByWeatherRegion)
{
    StartWithAtlases();
    SgTexture* const* b = CNumberPlates::backgrounds;
    EXPECT_EQ(CNumberPlates::Background(0), b[0]);
    EXPECT_EQ(CNumberPlates::Background(2), b[2]);
    // Types 0 to 2 index the backgrounds directly and 3 is out of range. 255 is the special value
    // that leaves the choice to the weather region.
    EXPECT_EQ(CNumberPlates::Background(3), nullptr);
    const struct {
        uint16_t region;
        int expected;
    } cases[] = {{0, 0}, {1, 2}, {2, 0}, {3, 1}, {4, 1}, {5, 0}};
    for (const auto& c : cases) {
        CWeatherSystem::weatherRegion = c.region;
        EXPECT_EQ(CNumberPlates::Background(255), b[c.expected]) << "region " << c.region;
    }
}

TEST_F(NumberPlatesTest, ModelPlateAndItsSharingWithPartsAndInstances)
{
    StartWithAtlases();
    CWeatherSystem::weatherRegion = 1;   // "plateback3"
    SgClump* model = NewClump();
    // "body" is the control that must keep its texture. The plate is spelled "CarPlate" here and
    // "carplate" on the part below, so both spellings must match.
    SgAtomic* body = AddAtomic(model, {Named("body"), Named("carpback")});
    SgAtomic* rear = AddAtomic(model, {Named("CarPlate")});
    // The returned pointer is borrowed: the material belongs to the rear atomic's geometry and is
    // valid only while something still refers to it.
    SgMaterial* plate = CNumberPlates::SetupModelPlate(model, "AB12 3CD", 255);
    ASSERT_EQ(plate, rear->geometry->matList.materials[0]);
    ASSERT_NE(plate->texture, nullptr);
    EXPECT_STREQ(plate->texture->name, "AB12 3CD");
    EXPECT_EQ(plate->texture->refCount, 1) << "the material holds the plate texture";
    EXPECT_EQ(Glyph(plate->texture, 7), 3);
    // Type 255 in region 1 selects background 2. The part further down passes type 0 and gets
    // background 0 although the region is unchanged.
    EXPECT_EQ(body->geometry->matList.materials[1]->texture, CNumberPlates::backgrounds[2]);
    EXPECT_STREQ(body->geometry->matList.materials[0]->texture->name, "body");

    // A fitted part: its "carplate" becomes the model's plate material, with a reference of its own.
    SgClump* part = NewClump();
    SgAtomic* bumper = AddAtomic(part, {Named("carplate"), Named("carpback")});
    // Taken before the part shares the material, as the baseline for the count after sharing and
    // again after the part is destroyed.
    const int16_t refs = plate->refCount;
    EXPECT_EQ(CNumberPlates::ApplyToVehicle(part, plate, 0), 1);
    EXPECT_EQ(bumper->geometry->matList.materials[0], plate);
    EXPECT_EQ(plate->refCount, refs + 1);
    EXPECT_EQ(bumper->geometry->matList.materials[1]->texture, CNumberPlates::backgrounds[0]);

    // A model without a plate material changes nothing.
    SgClump* other = NewClump();
    SgAtomic* untouched = AddAtomic(other, {Named("carplate")});
    SgMaterial* own = untouched->geometry->matList.materials[0];
    EXPECT_EQ(CNumberPlates::ApplyToVehicle(other, nullptr, 0), 0);
    EXPECT_EQ(untouched->geometry->matList.materials[0], own);

    // A missing character set leaves a model its own plate texture.
    CNumberPlates::Shutdown();
    // The plate material is still found and returned, but with no texture built its old one must
    // stay.
    EXPECT_EQ(CNumberPlates::SetupModelPlate(other, "XY34 5ZW", 255), own);
    EXPECT_STREQ(own->texture->name, "carplate");

    // The part goes first, so the model still keeps `plate` alive when its count is read on the
    // next line.
    SgClumpDestroy(part);
    EXPECT_EQ(plate->refCount, refs);
    SgClumpDestroy(other);
    SgClumpDestroy(model);
}

} // namespace
