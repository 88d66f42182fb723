/*
 * Draws 2048 quads per run through two paths, text glyphs and screen-space sprites, and compares
 * each with the plain copy in CopyQuads. Both benchmarks call SetUpFont first, because it sets the
 * screen size as well as the font. The font, screen and batch state is static and shared, so each
 * measured run ends by flushing the batch it filled.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Code/camera/GameCamera.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/render/SceneUtils.h"
#include "bench/BenchRatio.h"
#include "testkit/FontWriter.h"

// Every glyph of the frame's text is mapped, culled and appended to the 2D quad batch, and every screen-space
// sprite to the sprite batch. Baseline: copying the same vertex and index bytes the batches end up holding.
namespace {

// Sizes the source and destination buffers as well as the work: 2048 quads are 8192 vertices and
// 12288 indices. CopyQuads must not be asked for more than this.
constexpr int32_t kGlyphs = 2048;

void SetUpFont()
{
    const std::vector<int32_t> widths = testkit::LatinFontWidths();
    // Only font slot 1 is filled, so the glyphs below must be mapped for it. The width list needs
    // at least 208 entries, each of which fits in a byte.
    for (int32_t g = 0; g < 208; ++g)
        CTextRenderer::fontWidths[1].proportional[g] = static_cast<uint8_t>(widths[static_cast<size_t>(g)]);
    CTextRenderer::ResetFontFlags();
    CTextRenderer::latinActive = 1;
    CTextRenderer::SetTextScale(1.0f);
    CTextRenderer::SetTypeface(3);
    // Copied after the setters above, so the drawing state picks up whatever they left in the
    // current one.
    CTextRenderer::drawing = CTextRenderer::current;
    renderWidth = 1280;
    renderHeight = 720;
}

// What the batches hold for n quads: 4 vertices and 6 indices each.
void CopyQuads(int32_t n, std::vector<CScreenVertex>& vertices, std::vector<uint16_t>& indices)
{
    // Static, so the buffers are allocated and zeroed on the first call only; later calls pay for
    // the copies alone.
    static std::vector<CScreenVertex> srcV(kGlyphs * 4);
    static std::vector<uint16_t> srcI(kGlyphs * 6);
    std::memcpy(vertices.data(), srcV.data(), sizeof(CScreenVertex) * 4 * static_cast<size_t>(n));
    std::memcpy(indices.data(), srcI.data(), sizeof(uint16_t) * 6 * static_cast<size_t>(n));
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(indices.data());
}

} // namespace

static void BM_GlyphQuads(benchmark::State& state)
{
    SetUpFont();
    const char* text = "The quick brown fox jumps over the lazy dog 0123456789. ";
    const size_t length = std::strlen(text);
    std::vector<CScreenVertex> vertices(kGlyphs * 4);
    std::vector<uint16_t> indices(kGlyphs * 6);
    bench::AgainstBaseline(
        state, kGlyphs,
        [&] {
            float x = 0.0f, y = 20.0f;
            for (int32_t i = 0; i < kGlyphs; ++i) {
                // The text is 56 characters long, so 2048 glyphs are 36 full passes and 32
                // characters more. The cast through uint8_t keeps a signed char from turning into
                // a large code.
                const uint16_t code = static_cast<uint8_t>(text[static_cast<size_t>(i) % length]);
                const uint16_t glyph = CTextRenderer::MapGlyph(code, 1, 1);
                CTextRenderer::DrawGlyph(glyph, x, y);
                // The width is looked up by the character's distance from the space, not by the
                // mapped glyph: 'T' is 84 and gives 52. Characters below 32 in the text would wrap
                // around to a huge index.
                x += CTextRenderer::GetCharWidth(static_cast<uint16_t>(code - 32), true);
                if (x > 1200.0f)
                    x = 0.0f, y += 18.0f;
            }
            CScreenSprite::FlushQuads();
        },
        [&] { CopyQuads(kGlyphs, vertices, indices); });
}
BENCHMARK(BM_GlyphQuads)->UseManualTime();

static void BM_SpriteBatch(benchmark::State& state)
{
    SetUpFont();
    viewNearClip = 1.0f;
    viewFarClip = 1000.0f;
    std::vector<CScreenVertex> vertices(kGlyphs * 4);
    std::vector<uint16_t> indices(kGlyphs * 6);
    bench::AgainstBaseline(
        state, kGlyphs,
        [&] {
            // x runs from -10 to 1289, so some sprites start beyond either edge of the 1280-wide
            // screen; y stays within 0 to 699. At i = 1300 x is back at -10 while y has reached
            // 600.
            for (int32_t i = 0; i < kGlyphs; ++i)
                CScreenSprite::QueueClippedQuad(200, 180, 160, 255, 255, static_cast<float>(i % 1300) - 10.0f,
                                                static_cast<float>(i % 700), 20.0f, 12.0f, 12.0f, 0.05f);
            CScreenSprite::FlushBatch();
        },
        [&] { CopyQuads(kGlyphs, vertices, indices); });
}
BENCHMARK(BM_SpriteBatch)->UseManualTime();
