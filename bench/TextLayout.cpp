#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/render/SceneUtils.h"
#include "bench/BenchRatio.h"
#include "testkit/FontWriter.h"

// A 400-character wrapped, outlined string laid out, queued and drawn every frame: the line and its eight outline
// copies go through the glyph queue into the 2D quad batch. Baseline: queueing the same number of glyph quads
// straight into the batch.
namespace {

std::u16string Text()
{
    const std::string words = "The quick brown ~r~fox~s~ jumps over the lazy dog 0123456789, again and again. ";
    std::u16string text;
    while (text.size() < 400)
        text += std::u16string(words.begin(), words.end());
    text.resize(400);
    return text;
}

void SetUpState()
{
    const std::vector<int32_t> widths = testkit::LatinFontWidths();
    for (int32_t g = 0; g < 208; ++g)
        CTextRenderer::fontWidths[0].proportional[g] = static_cast<uint8_t>(widths[static_cast<size_t>(g)]);
    CTextRenderer::ResetFontFlags();
    CTextRenderer::latinActive = 1;
    renderWidth = 1280;
    renderHeight = 720;
    CTextRenderer::InitFrame();
    CTextRenderer::SetTextScale(1.0f);
    CTextRenderer::SetTypeface(0);
    CTextRenderer::SetAlignment(1);
    CTextRenderer::SetWrapLimit(1200.0f);
    CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, 255));
    CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, 255));
}

} // namespace

static void BM_OutlinedString(benchmark::State& state)
{
    SetUpState();
    const std::u16string text = Text();
    const auto* wide = reinterpret_cast<const uint16_t*>(text.c_str());
    // The glyph quads the string makes: every drawn character, nine times.
    int32_t glyphs = 0;
    for (const uint16_t* p = wide; *p; ++p) {
        if (*p == '~') {
            p += 2;
            continue;
        }
        glyphs += *p != ' ';
    }
    const int32_t quads = glyphs * 9;
    const float uv[8] = {0, 0, 0.06f, 0, 0.06f, 0.07f, 0, 0.07f};
    bench::AgainstBaseline(
        state, quads,
        [&] {
            CTextRenderer::SetOutlineSize(1);
            CTextRenderer::DrawString(wide, 20.0f, 20.0f);
            CTextRenderer::DrawQueuedText();
        },
        [&] {
            float x = 20.0f, y = 20.0f;
            for (int32_t i = 0; i < quads; ++i) {
                CScreenSprite::QueueQuad(CScreenRect{x, y + 20.0f, x + 17.0f, y}, CColourRgba(255, 255, 255, 255), uv);
                x += 9.0f;
                if (x > 1200.0f)
                    x = 20.0f, y += 18.0f;
            }
            CScreenSprite::FlushQuads();
        });
}
BENCHMARK(BM_OutlinedString)->UseManualTime();
