#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Code/hud/HelpWidget.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TouchControls.h"
#include "Code/render/SceneUtils.h"
#include "bench/BenchRatio.h"
#include "testkit/FontWriter.h"

// The help box's standard layout with a 399-character text that does not fit at the starting scale: every frame it
// shrinks the text in small steps until it fits, then queues the box and the text. Baseline: one line count of the
// same text at the starting scale.
namespace {

constexpr int32_t kFramesPerBatch = 20;

std::vector<uint16_t> Text()
{
    const std::string words = "Press the button to jump over the fence, then run to the marker before time runs out. ";
    std::string text;
    while (text.size() < 399)
        text += words;
    text.resize(399);
    std::vector<uint16_t> wide(text.begin(), text.end());
    wide.push_back(0);
    return wide;
}

int32_t PositionIndex(const char* name)
{
    for (int32_t i = 0; i < CTouchControls::kLayoutPositions; ++i)
        if (std::strcmp(CTouchControls::layoutPositionNames[i], name) == 0)
            return i;
    return 0;
}

void SetUpScreen()
{
    const std::vector<int32_t> widths = testkit::LatinFontWidths();
    for (CFontWidths& font : CTextRenderer::fontWidths)
        for (int32_t g = 0; g < 208; ++g)
            font.proportional[g] = static_cast<uint8_t>(widths[static_cast<size_t>(g)]);
    CTextRenderer::ResetFontFlags();
    CTextRenderer::latinActive = 1;
    renderWidth = 1280;
    renderHeight = 720;
    CTextRenderer::InitFrame();
    // The standard box: 400 x 80 at the top; the panel's half height of 40 sets the starting scale.
    CTouchControls::layoutPositions[PositionIndex("HELP_TEXT_ALT")] = {320.0f, 100.0f, 200.0f, 40.0f};
    CTouchControls::layoutPositions[PositionIndex("HELP_TEXT")] = {320.0f, 60.0f, 150.0f, 40.0f};
}

void EndFrame()
{
    CTextRenderer::queueWrite = 0;
    CTextRenderer::queueSlot = -1;
    CScreenSprite::FlushQuads();
}

} // namespace

static void BM_HelpStandardFit(benchmark::State& state)
{
    SetUpScreen();
    const std::vector<uint16_t> text = Text();
    auto* help = new CHelpWidget(nullptr, CLayoutPosition{320.0f, 100.0f, 200.0f, 40.0f});
    CTouchControls::widgets[CHelpWidget::kWidgetId] = help;
    help->AddMessage(text.data(), true, 0, 0, 0.0f, 0.0f);
    // Fade the box in, then hold the frame clock so the message stays up.
    CTouchControls::frameTime = 0.1;
    for (int32_t i = 0; i < 5; ++i) {
        help->Update();
        help->Process();
        EndFrame();
    }
    CTouchControls::frameTime = 0.0;

    // The baseline's text state: the box's starting scale and wrap.
    help->Update();
    help->Process();
    EndFrame();
    const CWidgetRect area = help->textArea;
    CTextRenderer::SetTextScale(1.0f);
    const float s0 = help->lineUnit / CTextRenderer::GetLineHeight() * 0.75f;

    int32_t lines = 0;
    bench::AgainstBaseline(
        state, kFramesPerBatch,
        [&] {
            for (int32_t i = 0; i < kFramesPerBatch; ++i) {
                help->Update();
                help->Process();
                EndFrame();
            }
        },
        [&] {
            CTextRenderer::SetTextScale(s0);
            CTextRenderer::SetWrapLimit(area.right);
            for (int32_t i = 0; i < kFramesPerBatch; ++i)
                lines += CTextRenderer::CountLines(text.data(), area.left, area.top);
        });
    benchmark::DoNotOptimize(lines);
    // How far the box shrinks the text each frame: the 2 % steps from the starting scale.
    help->Update();
    help->Process();
    state.counters["fit steps"] = std::round(std::log(CTextRenderer::current.scaleY / s0) / std::log(0.98f));
    EndFrame();
    if (help->state != CHelpWidget::HelpShowing)
        state.SkipWithError("the help box is not showing its text");
    CTouchControls::DeleteAllWidgets();
}
BENCHMARK(BM_HelpStandardFit)->UseManualTime();
