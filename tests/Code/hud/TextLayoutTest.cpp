#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TouchControls.h"
#include "Code/render/SceneUtils.h"
#include "testkit/Im2DRecording.h"
#include "testkit/Rng.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/hud/FixedTextScreen.h"

namespace {

using testkit::Im2DCall;

std::u16string W(const char* text) { return std::u16string(text, text + std::strlen(text)); }
// The pointer is into the string's own storage. A temporary, as in P(W("~m~")), lasts until the
// end of the full expression: long enough for one call, but not for a pointer kept in a variable.
const uint16_t* P(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

struct Line {
    CQueuedLine head;
    std::u16string text;
};

// The lines in the glyph queue.
std::vector<Line> Queued()
{
    std::vector<Line> lines;
    int32_t pos = 0;
    while (pos < CTextRenderer::queueWrite) {
        Line line;
        std::memcpy(&line.head, CTextRenderer::glyphQueue + pos, sizeof(line.head));
        const auto* t = reinterpret_cast<const char16_t*>(CTextRenderer::glyphQueue + pos + sizeof(line.head));
        line.text = t;
        lines.push_back(line);
        // Must match the step the renderer takes when it queues a line: header, text and two-byte
        // terminator, rounded up to a multiple of 4. With a 48-byte header, ten characters take 48
        // + 22 = 70 bytes, which rounds to 72.
        pos = (pos + static_cast<int32_t>(sizeof(line.head) + (line.text.size() + 1) * 2) + 3) & ~3;
    }
    return lines;
}

struct Quad {
    float left, top;
    CColourRgba colour;
};

// The glyph quads of the recorded draws, in order.
std::vector<Quad> Quads(const testkit::Im2DRecording& recording)
{
    std::vector<Quad> quads;
    for (const Im2DCall* call : recording.Draws()) {
        if (call->kind != Im2DCall::Indexed)
            continue;
        // Four vertices make a glyph. The condition ignores a remainder of fewer than four, and an
        // empty draw gives no quads.
        for (size_t i = 0; i + 3 < call->vertices.size(); i += 4) {
            const testkit::Im2DVertex& v = call->vertices[i];
            float left = v.x, top = v.y;
            for (size_t k = 1; k < 4; ++k) {
                left = std::min(left, call->vertices[i + k].x);
                top = std::min(top, call->vertices[i + k].y);
            }
            quads.push_back(Quad{left, top, CColourRgba(v.r, v.g, v.b, v.a)});
        }
    }
    return quads;
}

// Every glyph 10 units wide at scale x 1 (scale y 1), left-aligned at a wrap limit of 640, on a 640 x 448
// screen, the queue empty; all restored afterwards.
class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The screen is set first, so that it cannot overwrite the single values set below.
        screen.Set();
        CTextRenderer::current.scaleX = 1.0f;
        CTextRenderer::current.colour = CColourRgba(255, 255, 255, 255);
        CTextRenderer::SetAlignment(1);
        CTextRenderer::SetWrapLimit(640.0f);
        CTextRenderer::SetCentreWidth(640.0f);
        CTextRenderer::SetRightWrapLimit(0.0f);
        CTextRenderer::SetFullJustify(0);
        CTextRenderer::SetBox(0, 0);
        CTextRenderer::SetFadeAlpha(255);
        CTextRenderer::SetShadowOffset(0);
        // Blue 3 against the text's 255 lets a test tell a shadow or outline copy from the text
        // itself.
        CTextRenderer::shadowColour = CColourRgba(1, 2, 3, 255);
        CTextRenderer::queueWrite = 0;
        CTextRenderer::queueSlot = -1;
        CTextRenderer::pendingIcon = 0;
        CTextRenderer::newLine = 0;
        CScreenSprite::quadVertexCount = CScreenSprite::quadIndexCount = 0;
    }
    void TearDown() override
    {
        // Lines that a test queued but did not draw are dropped here, so they cannot turn up in a
        // later test's draws.
        CTextRenderer::queueWrite = 0;
        CTextRenderer::queueSlot = -1;
        CTextRenderer::SetShadowOffset(0);
        // A frame's start clears these in the game: an icon token left pending stops every glyph after it.
        CTextRenderer::pendingIcon = 0;
        CTextRenderer::newLine = 0;
        screen.Restore();
    }
    FixedTextScreen screen;
    testkit::Im2DRecording recording;
};

TEST_F(TextLayoutTest, LinesWrapBreakAndAlignAsTheStateSays)
{
    struct Expect {
        float x, y;
        const char* text;
    };
    struct Case {
        const char* name;
        int32_t alignment;
        float limit;   // wrap limit, centre width or right limit by the alignment
        float x;
        const char* text;
        // A trailing space stays in the line's text. It counts in a centred width, where 20 glyphs
        // make 200 and the line starts at 320 - 100 = 220. It does not count in a right-aligned
        // one, where the other nine glyphs make 90 and the line starts at 400 - 90 = 310.
        std::vector<Expect> lines;
    };
    // Each alignment reads its limit differently. Left: a right edge, so x 100 with limit 160
    // leaves 60 units, which "AA BB " fills, while CC would reach 180. Centre: a width. Right: a
    // left edge, so x 400 with limit 300 leaves 100 units.
    const Case cases[] = {
        // The first word of a line stays on it however long.
        {"long word", 1, 120.0f, 100.0f, "ABCDEFGHIJ KL", {{100, 50, "ABCDEFGHIJ "}, {100, 68, "KL"}}},
        {"new line", 1, 640.0f, 100.0f, "A~n~B", {{100, 50, "A"}, {100, 68, "B"}}},
        {"left wrap", 1, 160.0f, 100.0f, "AA BB CC", {{100, 50, "AA BB "}, {100, 68, "CC"}}},
        // Centre width 200 at 320: lines of at most 200 units, each centred on 320.
        {"centred", 0, 200.0f, 320.0f, "AAAA BBBB CCCC DDDD EEEE",
         {{220, 50, "AAAA BBBB CCCC DDDD "}, {300, 68, "EEEE"}}},
        {"right", 2, 100.0f, 400.0f, "AAAA BBBB", {{310, 50, "AAAA BBBB"}}},
        {"right wrap", 2, 300.0f, 400.0f, "AAAA BBBB CC", {{310, 50, "AAAA BBBB "}, {380, 68, "CC"}}},
        // A colour token at the start of a wrapped word travels with it.
        {"carried colour", 1, 160.0f, 100.0f, "AAAA ~r~BBBB", {{100, 50, "AAAA ~r~"}, {100, 68, "~r~BBBB"}}},
        // An icon token moves to the next line with its word.
        {"icon", 1, 160.0f, 100.0f, "AAAA ~u~BBBB", {{100, 50, "AAAA "}, {100, 68, "~u~BBBB"}}},
        // An icon word behind a carried colour stays on the line rather than leave it empty forever.
        {"carried colour before an icon", 1, 130.0f, 100.0f, "AAAA ~r~~u~BBBB",
         {{100, 50, "AAAA ~r~"}, {100, 68, "~r~~u~BBBB"}}},
        {"star", 1, 640.0f, 100.0f, "*HIDDEN", {}},
        {"empty", 1, 640.0f, 100.0f, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing in this test draws the queue, so without this reset Queued would also return the
        // previous case's lines.
        CTextRenderer::queueWrite = 0;
        CTextRenderer::SetAlignment(c.alignment);
        CTextRenderer::SetWrapLimit(c.alignment == 1 ? c.limit : 640.0f);
        CTextRenderer::SetCentreWidth(c.alignment == 0 ? c.limit : 640.0f);
        CTextRenderer::SetRightWrapLimit(c.alignment == 2 ? c.limit : 0.0f);
        const std::u16string text = W(c.text);
        CTextRenderer::DrawString(P(text), c.x, 50.0f);
        const std::vector<Line> lines = Queued();
        // An ASSERT, because after a mismatch the loop below could index past the end of the
        // shorter list.
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_FLOAT_EQ(lines[i].head.x, c.lines[i].x) << i;
            EXPECT_FLOAT_EQ(lines[i].head.y, c.lines[i].y) << i;
            EXPECT_EQ(lines[i].text, W(c.lines[i].text)) << i;
            EXPECT_EQ(lines[i].head.gap, 0.0f);
        }
        // Counting has no hidden texts: a '*' text is one line.
        const size_t counted = c.text[0] == '*' ? 1 : c.lines.size();
        // Same text, position and limits as the draw, so a change to the wrapping that reaches
        // only one of the two paths fails here.
        EXPECT_EQ(CTextRenderer::CountLines(P(text), c.x, 50.0f), static_cast<int32_t>(counted));
    }
}

TEST_F(TextLayoutTest, ColourTokensColourTheirWordsAndTheColourIsRestored)
{
    CTextRenderer::SetTextColour(CColourRgba(10, 20, 30, 200));
    const std::u16string text = W("~r~A ~s~B");
    CTextRenderer::DrawString(P(text), 100.0f, 50.0f);
    EXPECT_EQ(CTextRenderer::current.colour.r, 10);
    EXPECT_EQ(CTextRenderer::current.colour.a, 200);
    CTextRenderer::DrawQueuedText();
    const std::vector<Quad> quads = Quads(recording);
    ASSERT_EQ(quads.size(), 2u);   // a space draws no quad
    const CColourRgba red = CHudColours::GetColour(0);
    EXPECT_EQ(quads[0].colour.r, red.r);
    EXPECT_EQ(quads[0].colour.g, red.g);
    EXPECT_EQ(quads[0].colour.b, red.b);
    EXPECT_EQ(quads[0].colour.a, 200);
    EXPECT_EQ(quads[1].colour.r, 255);
    EXPECT_EQ(quads[1].colour.g, 255);
    EXPECT_EQ(quads[1].colour.a, 200);
    EXPECT_FLOAT_EQ(quads[0].left, 100.0f);
    // The space still moves the pen: A is at 100, the space at 110 and B at 120.
    EXPECT_FLOAT_EQ(quads[1].left, 120.0f);
    EXPECT_EQ(CTextRenderer::queueWrite, 0);

    // A colour token before a word that wraps still colours the next line.
    recording.Clear();
    CTextRenderer::SetWrapLimit(160.0f);
    const std::u16string wrapped = W("AAAA ~y~BBBB");
    CTextRenderer::DrawString(P(wrapped), 100.0f, 50.0f);
    CTextRenderer::DrawQueuedText();
    const std::vector<Quad> lines = Quads(recording);
    ASSERT_EQ(lines.size(), 8u);
    // The colour token also stands at the end of the first line's text, yet the letters before it
    // keep the text colour.
    EXPECT_EQ(lines[0].colour.r, 10);
    EXPECT_EQ(lines[4].colour.r, CHudColours::GetColour(12).r);
    EXPECT_FLOAT_EQ(lines[4].top, 68.0f);
    EXPECT_EQ(CTextRenderer::current.colour.r, 10);

    // Under a fade the text is drawn in the faded colour, and the colour comes back with the fade applied to its
    // alpha once more: a text drawn after it without a new colour is fainter still.
    CTextRenderer::SetFadeAlpha(128);
    CTextRenderer::SetTextColour(CColourRgba(10, 20, 30, 200));
    const uint8_t faded = CTextRenderer::current.colour.a;
    // 128 * 200 / 255 is 100.4, and the fraction is dropped.
    EXPECT_EQ(faded, 100);
    CTextRenderer::DrawString(P(text), 100.0f, 50.0f);
    EXPECT_EQ(Queued().back().head.colour.a, faded);
    // The same sum on the faded alpha: 128 * 100 / 255 is 50.2, so 50.
    const uint8_t twice = static_cast<uint8_t>(static_cast<int32_t>(128 * faded / 255.0f));
    EXPECT_EQ(CTextRenderer::current.colour.a, twice);
    EXPECT_EQ(CTextRenderer::current.colour.r, 10);
    CTextRenderer::DrawString(P(text), 100.0f, 80.0f);
    EXPECT_EQ(Queued().back().head.colour.a, twice);
    CTextRenderer::SetFadeAlpha(255);
}

TEST_F(TextLayoutTest, FullJustifyEndsEveryLineButTheLastAtTheWrapLimit)
{
    CTextRenderer::SetFullJustify(1);
    CTextRenderer::SetWrapLimit(100.0f);
    const std::u16string text = W("AA BB CC DD EE");
    CTextRenderer::DrawString(P(text), 0.0f, 0.0f);
    const std::vector<Line> lines = Queued();
    ASSERT_EQ(lines.size(), 2u);
    // The first line is 90 wide with its trailing space, and DD would take it to 110. That leaves
    // 10 units to share out, and only the two inner spaces get a part, since no word follows the
    // trailing one on this line.
    EXPECT_EQ(lines[0].text, W("AA BB CC "));
    EXPECT_FLOAT_EQ(lines[0].head.gap, 5.0f);   // 10 short over two gaps
    EXPECT_FLOAT_EQ(lines[1].head.gap, 0.0f);
    CTextRenderer::DrawQueuedText();
    const std::vector<Quad> quads = Quads(recording);
    // Quads 0 to 5 are the first line: A at 0 and 10, a space of 10 + 5, B at 35 and 45, another
    // 15, then C at 70 and 80. Quads 6 to 9 are the second line, with plain spacing.
    ASSERT_EQ(quads.size(), 10u);
    // C C at 70 and 80: with its trailing space the line ends at 100.
    EXPECT_FLOAT_EQ(quads[4].left, 70.0f);
    EXPECT_FLOAT_EQ(quads[5].left + 10.0f + 10.0f, 100.0f);
    EXPECT_FLOAT_EQ(quads[6].left, 0.0f);
    EXPECT_FLOAT_EQ(quads[8].left, 30.0f);

    // One word over the limit has no gaps: the gap is 0.
    CTextRenderer::SetWrapLimit(30.0f);
    const std::u16string single = W("AAAAAA B");
    CTextRenderer::DrawString(P(single), 0.0f, 0.0f);
    const std::vector<Line> one = Queued();
    ASSERT_EQ(one.size(), 2u);
    // The word is 60 units against a limit of 30, and the line has no inner space to divide by, so
    // the gap cannot come from the usual division.
    EXPECT_EQ(one[0].head.gap, 0.0f);
}

TEST_F(TextLayoutTest, ShadowQueuesOneCopyAndOutlineEight)
{
    const std::u16string text = W("A");
    struct Case {
        int32_t shadow, outline;
        std::vector<std::pair<float, float>> copies;
    };
    // Copies are listed in queue order. A shadow is one copy moved by the offset on both axes; an
    // outline is the four diagonals first, then the four sides.
    const Case cases[] = {
        {2, 0, {{102, 52}}},
        {0, 1, {{101, 49}, {99, 49}, {101, 51}, {99, 51}, {101, 50}, {99, 50}, {100, 51}, {100, 49}}},
    };
    for (const Case& c : cases) {
        CTextRenderer::queueWrite = 0;
        // Just one setter is called per case, because setting a shadow drops the outline and the
        // other way round.
        if (c.shadow)
            CTextRenderer::SetShadowOffset(c.shadow);
        else
            CTextRenderer::SetOutlineSize(c.outline);
        CTextRenderer::DrawString(P(text), 100.0f, 50.0f);
        const std::vector<Line> lines = Queued();
        // The text itself is queued after its copies, so it is drawn over them. Hence the + 1 here
        // and back() below.
        ASSERT_EQ(lines.size(), c.copies.size() + 1);
        for (size_t i = 0; i < c.copies.size(); ++i) {
            EXPECT_FLOAT_EQ(lines[i].head.x, c.copies[i].first) << i;
            EXPECT_FLOAT_EQ(lines[i].head.y, c.copies[i].second) << i;
            EXPECT_EQ(lines[i].head.copy, 1);
            EXPECT_EQ(lines[i].head.colour.b, 3);
            EXPECT_EQ(lines[i].head.outlineSize, c.outline);
        }
        EXPECT_FLOAT_EQ(lines.back().head.x, 100.0f);
        EXPECT_EQ(lines.back().head.copy, 0);
        EXPECT_EQ(lines.back().head.colour.b, 255);
        EXPECT_EQ(CTextRenderer::current.copy, 0);
    }
    // Each clears the other.
    CTextRenderer::SetShadowOffset(2);
    EXPECT_EQ(CTextRenderer::current.outlineSize, 0);
    EXPECT_EQ(CTextRenderer::outlineRequest, 0);
    CTextRenderer::SetOutlineSize(3);
    EXPECT_EQ(CTextRenderer::shadowOffset, 0);

    // A frame start forgets both, the queue and its font slot.
    CTextRenderer::newLine = 1;
    CTextRenderer::pendingIcon = 4;
    // The nine lines of the outline case are still queued and an outline of 3 was just requested,
    // so the checks on both do not pass by chance.
    CTextRenderer::InitFrame();
    EXPECT_EQ(CTextRenderer::outlineRequest, 0);
    EXPECT_EQ(CTextRenderer::current.outlineSize, 0);
    EXPECT_EQ(CTextRenderer::newLine, 0);
    EXPECT_EQ(CTextRenderer::pendingIcon, 0);
    EXPECT_EQ(CTextRenderer::queueWrite, 0);
    EXPECT_EQ(CTextRenderer::queueSlot, -1);
}

TEST_F(TextLayoutTest, TouchIconTokenMeasuresTwentyAndAdvancesEighteen)
{
    CTextRenderer::SetTextScale(1.5f);
    // The icon scales with y and the letters with x. With y at 1.5 and x put back to 1, an icon
    // measures 20 x 1.5 = 30 and a letter still 10.
    CTextRenderer::current.scaleX = 1.0f;
    EXPECT_FLOAT_EQ(CTextRenderer::MeasureWidth(P(W("~m~")), 1, 0), 30.0f);
    EXPECT_FLOAT_EQ(CTextRenderer::MeasureWidth(P(W("A~m~B")), 1, 0), 50.0f);
    // With 0 as second argument the measure ends with the first word: at a space, at a token
    // behind letters, or at once for a leading space. A colour token before the word is stepped
    // over. With 1 the measure goes on past spaces and tokens.
    EXPECT_FLOAT_EQ(CTextRenderer::MeasureWidth(P(W("~r~AB CD")), 0, 0), 20.0f);
    EXPECT_FLOAT_EQ(CTextRenderer::MeasureWidth(P(W("AB~r~CD")), 0, 0), 20.0f);
    EXPECT_FLOAT_EQ(CTextRenderer::MeasureWidth(P(W(" AB")), 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(CTextRenderer::MeasureWidth(P(W("~x~A ~12~B")), 1, 0), 30.0f);

    // The attack widget draws the token's icon at the pen, 18 x scale y square.
    struct IconWidget : testkit::FakeTouchWidget {
        void DrawInlineIcon(const char* token, uint8_t, float x, float y, float size) override
        {
            ++calls;
            last = token;
            at[0] = x, at[1] = y, at[2] = size;
        }
        int32_t calls = 0;
        std::string last;
        float at[3] = {};
    };
    auto* icon = new IconWidget;
    CTouchControls::widgets[1] = icon;
    CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, 255));
    const std::u16string text = W("A~m~~widget_attack~B");
    EXPECT_FLOAT_EQ(CTextRenderer::MeasureWidth(P(text), 1, 0), 50.0f);
    CTextRenderer::DrawString(P(text), 100.0f, 50.0f);
    CTextRenderer::DrawQueuedText();
    EXPECT_EQ(icon->calls, 1);
    EXPECT_EQ(icon->last, "widget_attack");
    EXPECT_FLOAT_EQ(icon->at[0], 110.0f);
    EXPECT_FLOAT_EQ(icon->at[1], 50.0f);
    EXPECT_FLOAT_EQ(icon->at[2], 27.0f);
    // The icon's fields are read before this call; the pointer must not be used once its slot has
    // been deleted.
    CTouchControls::DeleteWidget(1);
    const std::vector<Quad> quads = Quads(recording);
    ASSERT_EQ(quads.size(), 2u);
    // B follows the drawn size, 18 x 1.5 = 27, and not the measured 30, so this text is drawn 3
    // units narrower than MeasureWidth reports.
    EXPECT_FLOAT_EQ(quads[1].left, 110.0f + 27.0f);
}

TEST_F(TextLayoutTest, QueueDrawsOnAnotherFontSlotAndWhenFull)
{
    const std::u16string text = W("AB");
    CTextRenderer::SetTypeface(0);
    CTextRenderer::DrawString(P(text), 0.0f, 0.0f);
    EXPECT_TRUE(recording.Draws().empty());
    CTextRenderer::SetTypeface(1);
    CTextRenderer::DrawString(P(text), 0.0f, 20.0f);
    // The slot-0 line was drawn first; the queue holds only the slot-1 line.
    ASSERT_EQ(Quads(recording).size(), 2u);
    EXPECT_FLOAT_EQ(Quads(recording)[0].top, 0.0f);
    ASSERT_EQ(Queued().size(), 1u);
    EXPECT_EQ(Queued()[0].head.fontSlot, 1);
    EXPECT_EQ(CTextRenderer::queueSlot, 1);

    // Lines of ten characters take 72 bytes: fourteen fit, the fifteenth draws them first.
    recording.Clear();
    CTextRenderer::queueWrite = 0;
    std::u16string lines;
    for (int32_t i = 0; i < 15; ++i)
        lines += (i ? u"~n~" : u"") + std::u16string(10, u'A');
    // 14 x 72 = 1008 leaves 16 of the 1024 bytes, too few for another line. The ~n~ tokens are not
    // stored, so each record holds just its ten letters.
    CTextRenderer::DrawString(P(lines), 0.0f, 0.0f);
    EXPECT_EQ(Quads(recording).size(), 140u);
    EXPECT_EQ(CTextRenderer::queueWrite, 72);

    // A line of 487 characters fills the queue exactly; a longer one is cut there.
    for (size_t length : {size_t(487), size_t(488), size_t(600)}) {
        CTextRenderer::queueWrite = 0;
        // 487 letters and the terminator take 976 bytes, which with a 48-byte header makes 1024.
        // At 488 the sum would be 1026, so the text is cut. A single word does not wrap, so it
        // stays one record.
        const std::u16string word(length, u'A');
        CTextRenderer::DrawString(P(word), 0.0f, 0.0f);
        ASSERT_EQ(Queued().size(), 1u) << length;
        EXPECT_EQ(Queued()[0].text.size(), 487u) << length;
        EXPECT_EQ(CTextRenderer::queueWrite, 1024) << length;
    }
}

TEST_F(TextLayoutTest, BoxAboveAndCountAgreeWithTheDrawnLines)
{
    CTextRenderer::SetWrapLimit(160.0f);
    const std::u16string text = W("AA BB CC DD");   // two lines at x 100
    EXPECT_EQ(CTextRenderer::CountLines(P(text), 100.0f, 50.0f), 2);
    const CScreenRect box = CTextRenderer::GetTextBox(P(text), 100.0f, 50.0f);
    // The box reaches 4 units past the text area on each side: 100 - 4 on the left and 160 + 4 on
    // the right. Downwards it covers two lines of 18, so 36, plus the same margin.
    EXPECT_FLOAT_EQ(box.x1, 96.0f);
    EXPECT_FLOAT_EQ(box.x2, 164.0f);
    EXPECT_FLOAT_EQ(box.y1, 46.0f);
    EXPECT_FLOAT_EQ(box.y2, 50.0f + 4.0f + 36.0f);

    CTextRenderer::SetBoxColour(CColourRgba(9, 8, 7, 255));
    CTextRenderer::SetBox(1, 0);
    CTextRenderer::DrawString(P(text), 100.0f, 50.0f);
    // The switch lasts for one text: a caller has to set it again before the next boxed one.
    EXPECT_EQ(CTextRenderer::box, 0);
    const auto draws = recording.Draws();
    // Only the box is drawn at once. The glyphs wait in the queue, so they land on top of it.
    ASSERT_EQ(draws.size(), 1u);
    float x1 = 1e9f, x2 = -1e9f, y1 = 1e9f, y2 = -1e9f;
    for (const testkit::Im2DVertex& v : draws[0]->vertices) {
        x1 = std::min(x1, v.x);
        x2 = std::max(x2, v.x);
        y1 = std::min(y1, v.y);
        y2 = std::max(y2, v.y);
    }
    EXPECT_FLOAT_EQ(x1, box.x1);
    EXPECT_FLOAT_EQ(x2, box.x2);
    EXPECT_FLOAT_EQ(y1, box.y1);
    EXPECT_FLOAT_EQ(y2, box.y2);
    EXPECT_EQ(draws[0]->vertices[0].r, 9);

    // Drawn above 200, the block of two lines starts 36 higher.
    CTextRenderer::queueWrite = 0;
    // The block ends at 200, with lines at 164 and 182, each 18 high. The height depends on where
    // the text wraps, so the wrap limit must be set before the call.
    CTextRenderer::DrawStringAbove(P(text), 100.0f, 200.0f);
    const std::vector<Line> lines = Queued();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[0].head.y, 164.0f);
    EXPECT_FLOAT_EQ(lines[1].head.y, 182.0f);
}

TEST_F(TextLayoutTest, TokensParseAndStrip)
{
    struct Case {
        const char* token;
        CColourRgba before, after;
        uint16_t letter;
        int32_t icon;
        uint8_t newLine;
        size_t length;
    };
    const CColourRgba grey(100, 200, 20, 77);
    // ~h~ brightens by half and clamps at 255: 100, 200 and 20 become 150, 255 (from 300) and 30.
    // White cannot get brighter, so it turns pale green instead. An unknown token is stepped over
    // whole, an unclosed one up to the terminator. Alpha stays as it was in all cases.
    const Case cases[] = {
        {"~g~", grey, CColourRgba(54, 104, 44, 77), 'g', 0, 0, 3},
        {"~L~", grey, grey, 0, 0, 0, 3},   // only a lower-case l is black
        {"~l~", grey, CColourRgba(0, 0, 0, 77), 'l', 0, 0, 3},
        {"~h~", grey, CColourRgba(150, 255, 30, 77), 'h', 0, 0, 3},
        {"~h~", CColourRgba(255, 255, 255, 5), CColourRgba(220, 255, 220, 5), 'h', 0, 0, 3},
        {"~n~", grey, grey, 0, 0, 1, 3},
        {"~>~", grey, grey, 0, 4, 0, 3},
        {"~1~x", grey, grey, 0, 0, 0, 3},
        {"~abc~x", grey, grey, 0, 0, 0, 5},
        {"~r", grey, grey, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        // These flags are renderer state, not results of the call. Without the reset a new line or
        // icon from one case could show up in the next.
        CTextRenderer::pendingIcon = 0;
        CTextRenderer::newLine = 0;
        const std::u16string text = W(c.token);
        CColourRgba colour = c.before;
        uint16_t letter = 0;
        const uint16_t* end = CTextRenderer::ParseToken(P(text), &colour, false, &letter);
        EXPECT_EQ(static_cast<size_t>(end - P(text)), c.length);
        EXPECT_EQ(colour.r, c.after.r);
        EXPECT_EQ(colour.g, c.after.g);
        EXPECT_EQ(colour.b, c.after.b);
        EXPECT_EQ(colour.a, c.after.a);
        EXPECT_EQ(letter, c.letter);
        EXPECT_EQ(CTextRenderer::pendingIcon, c.icon);
        EXPECT_EQ(CTextRenderer::newLine, c.newLine);
        // Parse only reports the letter and leaves the colour.
        colour = c.before;
        CTextRenderer::ParseToken(P(text), &colour, true, &letter);
        EXPECT_EQ(colour.r, c.before.r);
    }
    CTextRenderer::pendingIcon = 0;
    CTextRenderer::newLine = 0;

    std::u16string text = W("~r~Hello ~1~world~");
    // Strips in place. The std::u16string keeps its old size, with leftover units behind the new
    // terminator, so the result is read back through c_str().
    CTextRenderer::StripTokens(reinterpret_cast<uint16_t*>(text.data()));
    EXPECT_EQ(std::u16string(text.c_str()), W("Hello world"));
    std::u16string longText(300, u'B');
    CTextRenderer::StripTokens(reinterpret_cast<uint16_t*>(longText.data()));
    // The result is cut to 255 characters even when there is no token to strip.
    EXPECT_EQ(std::u16string(longText.c_str()).size(), 255u);
}

TEST_F(TextLayoutTest, AnyTextLaysOutAndDrawsWithinItsBuffers)
{
    // Token-heavy texts of every length at narrow and wide limits, every alignment, shadow and outline: each ends
    // (no line makes no progress) and nothing is read or written outside a buffer.
    const char16_t alphabet[] = u"AB ~~~rnmuhsx*12.";
    testkit::SeededRng rng(77);
    for (int32_t round = 0; round < 400; ++round) {
        std::u16string text(static_cast<size_t>(rng.Range(0, 600)), u'A');
        // The array has 18 units with its terminator, and 18 - 2 = 16 is the index of the last
        // real character, so no zero ends a text early. Three of the 17 characters are ~, which
        // makes tokens, closed or not, frequent.
        for (char16_t& c : text)
            c = alphabet[rng.Range(0, static_cast<int32_t>(std::size(alphabet)) - 2)];
        CTextRenderer::SetAlignment(rng.Range(0, 2));
        // The limit can lie left of the text's x and leave no room at all. The rule that a line
        // keeps its first word is what still moves such a text forward.
        const float limit = rng.Float(0.0f, 700.0f);
        CTextRenderer::SetWrapLimit(limit);
        CTextRenderer::SetCentreWidth(limit);
        CTextRenderer::SetRightWrapLimit(rng.Float(0.0f, 300.0f));
        CTextRenderer::SetFullJustify(rng.Range(0, 1));
        if (rng.Range(0, 1))
            CTextRenderer::SetShadowOffset(rng.Range(-2, 2));
        else
            CTextRenderer::SetOutlineSize(rng.Range(0, 2));
        CTextRenderer::SetTypeface(rng.Range(0, 1));
        CTextRenderer::DrawString(P(text), rng.Float(0.0f, 640.0f), rng.Float(0.0f, 448.0f));
        // Drawing in only some rounds lets lines pile up, so the queue is also flushed by font
        // changes and by running full.
        if (rng.Range(0, 3) == 0)
            CTextRenderer::DrawQueuedText();
        EXPECT_LE(CTextRenderer::queueWrite, CTextRenderer::kQueueBytes);
        std::u16string stripped = text;
        CTextRenderer::StripTokens(reinterpret_cast<uint16_t*>(stripped.data()));
        EXPECT_EQ(std::u16string(stripped.c_str()).find(u'~'), std::u16string::npos);
    }
    CTextRenderer::DrawQueuedText();
    recording.Clear();
}

} // namespace
