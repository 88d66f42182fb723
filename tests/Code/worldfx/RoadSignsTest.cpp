// Road signs: line textures from the sign font, the quads of 1 to 4 lines, colours and the fade with distance.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"
#include "Code/worldfx/RoadSigns.h"
#include "testkit/GlyphAtlases.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

// One alpha is added per recorded draw, in draw order. The fade test empties it before each case,
// so its size then tells whether that case drew the sign at all.
std::vector<uint8_t> g_drawnAlphas;

// Used as an atomic's render callback: it notes the first material's alpha at the moment of the
// draw and renders nothing. The geometry must have at least one material, since index 0 is read
// unchecked.
SgAtomic* RecordDraw(SgAtomic* atomic)
{
    g_drawnAlphas.push_back(atomic->geometry->matList.materials[0]->colour.alpha);
    return atomic;
}

class RoadSignsTest : public SceneTest {
protected:
    void RegisterPlugins() override { testkit::AttachSceneObjectModules(); }
    void SetUp() override
    {
        SceneTest::SetUp();
        device = std::make_unique<testkit::SceneDevice>();
        g_drawnAlphas.clear();
    }
    // Takes things down in the reverse of the order they were made: the signs, then the font
    // atlases they were built from, then the device, and the base fixture last.
    void TearDown() override
    {
        CRoadSigns::Shutdown();
        atlases.reset();
        device.reset();
        SceneTest::TearDown();
    }
    // Kept apart from SetUp so that a test can first watch Init fail without a font. The atlases
    // have to exist before Init is called, because Init looks for the font.
    void StartWithFont()
    {
        atlases = std::make_unique<testkit::GlyphAtlasTextures>();
        ASSERT_TRUE(atlases->Ok());
        ASSERT_TRUE(CRoadSigns::Init());
    }
    static void Destroy(SgAtomic* atomic)
    {
        // The frame is fetched first because the atomic cannot be asked for it once it is
        // destroyed.
        SgFrame* frame = SgAtomicGetFrame(atomic);
        SgAtomicDestroy(atomic);
        if (frame)
            SgFrameDestroy(frame);
    }
    // The glyph number each character cell of a line texture was copied from.
    static std::vector<int> Glyphs(const SgTexture* texture)
    {
        std::vector<int> glyphs;
        const uint8_t* p = SgRasterLock(texture->raster, 0, SG_RASTER_LOCK_READ);
        // A character cell is 8 pixels wide and a pixel 4 bytes, so this reads the first byte at
        // the left edge of each cell in the top row. A 128 pixel line gives 16 numbers. It relies
        // on the test atlases storing the glyph number in that byte.
        for (int32_t x = 0; x < texture->raster->width; x += 8)
            glyphs.push_back(p[x * 4]);
        SgRasterUnlock(texture->raster);
        return glyphs;
    }

    std::unique_ptr<testkit::SceneDevice> device;
    std::unique_ptr<testkit::GlyphAtlasTextures> atlases;
};

TEST_F(RoadSignsTest, LineTexturesCopyTheFontsGlyphs)
{
    EXPECT_FALSE(CRoadSigns::Init()) << "no font";
    EXPECT_EQ(CRoadSigns::CreateSign(1, "A", nullptr, nullptr, nullptr, 2, 0, 1.0f, 1.0f), nullptr);

    StartWithFont();
    EXPECT_EQ(CRoadSigns::font->filterAddressing, 0x3301u);
    // The text has 17 characters but 16 are asked for, which gives the width of 16 x 8 = 128
    // pixels. The requested count sets the width, not the text length.
    SgTexture* line = CRoadSigns::BuildLineTexture("Ab-9?,/ ~{}|@0.&!", 16);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->raster->width, 128);
    EXPECT_EQ(line->raster->height, 16);
    EXPECT_STREQ(line->name, "Ab-9?,/ ~{") << "named by its first 10 characters";
    EXPECT_EQ(line->filterAddressing & 0xFF, 2u);
    // A, b, minus, 9, ?, comma / slash / space blank, ~, {, }, |, @, 0, ., & (the 17th character is not shown).
    EXPECT_EQ(Glyphs(line), (std::vector<int>{24, 54, 8, 20, 23, 104, 104, 104, 85, 92, 94, 91, 90, 11, 9, 2}));
    SgTextureDestroy(line);

    // A line shorter than the sign: blanks after its end.
    SgTexture* shortLine = CRoadSigns::BuildLineTexture("z", 4);
    ASSERT_NE(shortLine, nullptr);
    EXPECT_EQ(Glyphs(shortLine), (std::vector<int>{78, 104, 104, 104}));
    SgTextureDestroy(shortLine);
}

TEST_F(RoadSignsTest, ThreeLinesAreStackedInTheirSlotsWithTheirOwnTextures)
{
    StartWithFont();
    // With these sizes a line's slot is s = 1 high and its quad q = 0.95, which leaves a gap of
    // 0.05 above each line of text.
    const float w = 4.0f, h = 3.0f, s = h / 3.0f, q = 0.95f * s;
    // The second line is null and the fourth is given although the count is 3. The count decides:
    // the fourth text gets no quad and no material.
    SgAtomic* sign = CRoadSigns::CreateSign(3, "NORTH", nullptr, "Main Street", "unused", 8, 3, w, h);
    ASSERT_NE(sign, nullptr);
    ASSERT_NE(SgAtomicGetFrame(sign), nullptr);
    EXPECT_EQ(sign->base.object.flags, SG_ATOMIC_RENDER);
    const SgGeometry* g = sign->geometry;
    ASSERT_EQ(g->numVertices, 12);
    ASSERT_EQ(g->numTriangles, 6);
    ASSERT_EQ(g->matList.count, 3);
    // These are the lower edges of the quads, first line highest: 0.5, -0.5 and -1.5. The first
    // quad runs from 0.5 to 1.45, and the three slots together span -1.5 to 1.5, centred on the
    // origin.
    const float tops[3] = {s / 2, -s / 2, -1.5f * s};
    const SgV3d* v = g->morphTargets[0].vertices;
    for (int32_t j = 0; j < 3; ++j) {
        const float o = tops[j];
        const SgV3d expected[4] = {{-w / 2, o, 0}, {w / 2, o, 0}, {w / 2, o + q, 0}, {-w / 2, o + q, 0}};
        // v is 1 along the lower edge and 0 along the upper one, so the first row of the texture
        // ends up at the top of the quad.
        const SgTexCoords uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int32_t k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(v[4 * j + k].x, expected[k].x) << j << "/" << k;
            EXPECT_FLOAT_EQ(v[4 * j + k].y, expected[k].y) << j << "/" << k;
            EXPECT_FLOAT_EQ(v[4 * j + k].z, 0.0f);
            EXPECT_EQ(g->texCoords[0][4 * j + k].u, uv[k].u);
            EXPECT_EQ(g->texCoords[0][4 * j + k].v, uv[k].v);
            EXPECT_EQ(g->preLitLum[4 * j + k].red, 255);
        }
        // Line j owns vertices 4j to 4j + 3 and triangles 2j and 2j + 1. Its material is looked up
        // through matIndex, so the test does not depend on the order of the material list.
        const SgTriangle& a = g->triangles[2 * j];
        const SgTriangle& b = g->triangles[2 * j + 1];
        EXPECT_EQ(a.vertIndex[0], 4 * j);
        EXPECT_EQ(a.vertIndex[2], 4 * j + 2);
        EXPECT_EQ(b.vertIndex[2], 4 * j + 3);
        EXPECT_EQ(a.matIndex, b.matIndex);
        const SgMaterial* m = g->matList.materials[a.matIndex];
        EXPECT_EQ(m->colour.red, 255);
        EXPECT_EQ(m->colour.green, 0);
        EXPECT_FLOAT_EQ(m->surface.diffuse, 0.7f);
        EXPECT_FLOAT_EQ(m->surface.ambient, 0.3f);
        EXPECT_EQ(m->texture->raster->width, 64);
    }
    EXPECT_STREQ(g->matList.materials[g->triangles[0].matIndex]->texture->name, "NORTH");
    EXPECT_STREQ(g->matList.materials[g->triangles[2].matIndex]->texture->name, " ") << "a null line reads as a space";
    // The name keeps 10 of the 11 characters, while the texture itself shows 8, the count given to
    // CreateSign.
    EXPECT_STREQ(g->matList.materials[g->triangles[4].matIndex]->texture->name, "Main Stree");
    Destroy(sign);

    // The colours by index, and the line counts the flags cannot give.
    const uint8_t colours[4][3] = {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {255, 0, 0}};
    for (int32_t c = 0; c < 4; ++c) {
        SgAtomic* one = CRoadSigns::CreateSign(1, "X", nullptr, nullptr, nullptr, 2, c, 1.0f, 1.0f);
        ASSERT_NE(one, nullptr);
        const SgMaterial* m = one->geometry->matList.materials[0];
        EXPECT_EQ(m->colour.red, colours[c][0]);
        EXPECT_EQ(m->colour.green, colours[c][1]);
        EXPECT_EQ(m->colour.blue, colours[c][2]);
        EXPECT_EQ(m->colour.alpha, 255);
        // A single line of height 1 fills the slot from -0.5 to 0.5, so the first vertex lies at
        // minus half the height.
        EXPECT_FLOAT_EQ(one->geometry->morphTargets[0].vertices[0].y, -0.5f);
        Destroy(one);
    }
    EXPECT_EQ(CRoadSigns::CreateSign(0, "X", nullptr, nullptr, nullptr, 2, 0, 1.0f, 1.0f), nullptr);
    EXPECT_EQ(CRoadSigns::CreateSign(5, "X", nullptr, nullptr, nullptr, 2, 0, 1.0f, 1.0f), nullptr);
    // Comes last because the flag stays set until TearDown drops the device. A sign whose textures
    // cannot be made must come back as nullptr, not half built.
    device->refuseCreate = true;
    EXPECT_EQ(CRoadSigns::CreateSign(2, "A", "B", nullptr, nullptr, 2, 0, 1.0f, 1.0f), nullptr);
}

TEST_F(RoadSignsTest, SignsFadeWithTheCameraDistance)
{
    StartWithFont();
    SgAtomic* sign = CRoadSigns::CreateSign(4, "A", "B", "C", "D", 2, 0, 2.0f, 4.0f);
    ASSERT_NE(sign, nullptr);
    sign->renderCallback = RecordDraw;
    // The sign is moved off the origin so that a distance measured from the origin instead of from
    // its frame would give wrong alphas.
    const SgV3d at{100.0f, -50.0f, 10.0f};
    SgFrameTranslate(SgAtomicGetFrame(sign), &at, 0);
    // The two middle values fit 256 x (1 - d x d / 250000), cut to a whole number: 254.4 at 40 and
    // 169.9 at 290. At 39 the answer is the full 255. At exactly 500 the sign is still drawn, with
    // alpha 0; beyond that it is not drawn.
    const struct {
        SgV3d offset;
        int alpha;   // -1: not drawn
    } cases[] = {
        {{39, 0, 0}, 255}, {{0, -40, 0}, 254}, {{500, 0, 0}, 0}, {{0, 0, 500.1f}, -1},
        {{120, 160, 210}, 169},   // 290 units in three dimensions
    };
    for (const auto& c : cases) {
        g_drawnAlphas.clear();
        CRoadSigns::RenderSign(sign, CVec3(at.x + c.offset.x, at.y + c.offset.y, at.z + c.offset.z));
        if (c.alpha < 0) {
            EXPECT_TRUE(g_drawnAlphas.empty());
            continue;
        }
        ASSERT_EQ(g_drawnAlphas.size(), 1u) << c.alpha;
        EXPECT_EQ(g_drawnAlphas[0], c.alpha);
        // The callback sees the first material alone, so the other lines are checked here: the
        // four must fade together.
        for (int32_t i = 0; i < sign->geometry->matList.count; ++i)
            EXPECT_EQ(sign->geometry->matList.materials[i]->colour.alpha, g_drawnAlphas[0]);
    }
    // FadeAlpha takes the squared distance: 1521 is 39 squared, 1600 is 40 squared and 250000 is
    // 500 squared. The result -1 means do not draw, which is different from alpha 0.
    EXPECT_EQ(CRoadSigns::FadeAlpha(1521.0f), 255);
    EXPECT_EQ(CRoadSigns::FadeAlpha(1600.0f), 254);
    EXPECT_EQ(CRoadSigns::FadeAlpha(250000.0f), 0);
    EXPECT_EQ(CRoadSigns::FadeAlpha(250100.01f), -1);
    Destroy(sign);
}

} // namespace
