/*
 * Drives the off-screen 3-D target through sizing, viewports, clears, contrast, grade, blur and
 * mask, and judges it by the queue commands that run and the pixels that come out. The fixture
 * puts recorders in front of four queue handlers; each notes its arguments in a global and then
 * calls the real handler, so drawing still happens. A frame goes from filling the target, through
 * an optional mask, to showing it, and Emu3DTargetEndFrame makes it pending again. Commands are
 * queued, so the tests call Ran or read a pixel before they look at a recording.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Code/render/Emu3DTarget.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqShader.h"
#include "OS/OsDevice.h"
#include "tests/Code/render/EmuGLFixture.h"

namespace {

using rendertest::EmuGLTest;

// The handlers are plain functions that receive just the reader, so the recordings and the saved
// real handlers live at namespace scope.
std::vector<uint32_t> g_viewports;
RqShader* g_lastShader = nullptr;
RqHandler g_realViewport = nullptr;
RqHandler g_realSelectShader = nullptr;
RqHandler g_realClear = nullptr;
std::vector<uint32_t> g_clearFlags;
RqHandler g_realScissor = nullptr;
std::vector<std::vector<int32_t>> g_scissors;

void RecordViewport(RqReader& r)
{
    // Reading moves the reader on, so the arguments are taken from a copy and the real handler
    // still finds all four in r.
    RqReader copy = r;
    for (int i = 0; i < 4; i++)
        g_viewports.push_back(copy.U32());
    g_realViewport(r);
}

void RecordShader(RqReader& r)
{
    RqReader copy = r;
    g_lastShader = static_cast<RqShader*>(copy.Ptr());
    g_realSelectShader(r);
}

void RecordClear(RqReader& r)
{
    RqReader copy = r;
    g_clearFlags.push_back(copy.U32());
    g_realClear(r);
}

void RecordScissor(RqReader& r)
{
    RqReader copy = r;
    std::vector<int32_t> box;
    for (int i = 0; i < 4; i++)
        box.push_back(copy.I32());
    g_scissors.push_back(box);
    g_realScissor(r);
}

// Paints black over a rectangle of clip space (all matrices identity): in the mask, darkness to come.
void DarkRectangle(float x0, float y0, float x1, float y1)
{
    EmuColour4(0, 0, 0, 1);
    EmuBegin(6);
    EmuVertex3(x0, y0, 0);
    EmuVertex3(x1, y0, 0);
    EmuVertex3(x1, y1, 0);
    EmuVertex3(x0, y1, 0);
    EmuEnd();
}

class Emu3DTargetTest : public EmuGLTest {
protected:
    void SetUp() override
    {
        EmuGLTest::SetUp();
        Emu3DTargetShutdown();
        Wrap<rqTargetCreate>();
        // The real handler is saved before its slot is overwritten; the other way round the
        // recorder would call itself without end.
        g_realViewport = q->handlers[rqTargetViewport];
        q->handlers[rqTargetViewport] = RecordViewport;
        g_realSelectShader = q->handlers[rqSelectShader];
        q->handlers[rqSelectShader] = RecordShader;
        g_realClear = q->handlers[rqTargetClear];
        q->handlers[rqTargetClear] = RecordClear;
        g_realScissor = q->handlers[rqTargetScissor];
        q->handlers[rqTargetScissor] = RecordScissor;
        g_viewports.clear();
        g_clearFlags.clear();
        g_scissors.clear();
        g_lastShader = nullptr;
        // Factors of 1, offsets of 0 and no blur leave colours as they are, so the mask tests can
        // compare plain scene colours.
        Emu3DTargetSetContrast(1, 1, 1, 0, 0, 0);
        Emu3DTargetSetBlur(0);
    }
    void TearDown() override
    {
        Emu3DTargetShutdown();
        EmuGLTest::TearDown();
    }
    // Fills the 3-D target with one colour (the current target is the 3-D target).
    void FillTarget(float r, float g, float b)
    {
        EmuClearColour(r, g, b, 1);
        EmuClear(0x4000 | 0x0100);
    }
    // The screen's pixel after the target was shown.
    std::vector<uint8_t> ShownPixel()
    {
        // The read takes the screen, so the target has to be shown first. One pixel is enough
        // because the callers give the whole target one colour.
        Emu3DTargetShow();
        std::vector<uint8_t> pixel(4, 0);
        EmuReadPixels(4, 4, 1, 1, 0, 0, pixel.data());
        return pixel;
    }
    // The 3-D target's pixel (from the bottom left), read before it is shown.
    std::vector<uint8_t> TargetPixel(uint32_t x, uint32_t y)
    {
        std::vector<uint8_t> pixel(4, 0);
        // The first flush runs draws still queued; the second runs the read, which must fill the
        // local buffer before it is returned.
        RenderQueue::Flush(q);
        RqAppendReadPixels(x, y, 1, 1, pixel.data(), 4);
        RenderQueue::Flush(q);
        return pixel;
    }
    static void ExpectNear(const std::vector<uint8_t>& pixel, int r, int g, int b)
    {
        // A margin of 3 out of 255 absorbs rounding on the way through the passes.
        EXPECT_NEAR(pixel[0], r, 3);
        EXPECT_NEAR(pixel[1], g, 3);
        EXPECT_NEAR(pixel[2], b, 3);
    }
};

TEST_F(Emu3DTargetTest, SameSizeTwiceMakesOneTargetAndZeroDropsIt)
{
    Ran(rqTargetCreate);
    const uint32_t before = rendertest::g_commandCounts[rqTargetCreate];
    Emu3DTargetSetSize(48, 32);
    // Repeating the current size must keep the target, while the new width further down replaces
    // it with a second creation.
    Emu3DTargetSetSize(48, 32);
    EXPECT_EQ(Ran(rqTargetCreate), before + 1);
    EXPECT_EQ(Emu3DTargetIsActive(), 1);
    EXPECT_EQ(Emu3DTargetIsPending(), 1);
    Emu3DTargetSetSize(40, 32);
    EXPECT_EQ(Ran(rqTargetCreate), before + 2);
    EXPECT_EQ(gEmu3DTarget.width, 40u);
    // One zero dimension is enough to drop the target, though the height is still 32.
    Emu3DTargetSetSize(0, 32);
    EXPECT_EQ(Emu3DTargetIsActive(), 0);
    EXPECT_EQ(Emu3DTargetIsPending(), 0);
    EXPECT_EQ(gEmu3DTarget.width, 0u);
}

TEST_F(Emu3DTargetTest, ViewportScalesToTargetAndStopsOnceShown)
{
    const uint32_t sw = static_cast<uint32_t>(OsScreenWidth());
    const uint32_t sh = static_cast<uint32_t>(OsScreenHeight());
    // Without a target the viewport passes unchanged.
    EmuViewport(1, 2, 3, 4);
    Ran(rqTargetViewport);
    ASSERT_EQ(g_viewports.size(), 4u);
    EXPECT_EQ(g_viewports, (std::vector<uint32_t>{1, 2, 3, 4}));

    // Offsets and sizes scale alike, in whole numbers. On a 640 x 480 screen the target would be
    // 400 x 300, and the second viewport 320 * 400 / 640 = 200, 120 * 300 / 480 = 75, 100 and 150.
    Emu3DTargetSetSize(sw * 5 / 8, sh * 5 / 8);
    g_viewports.clear();
    EmuViewport(0, 0, sw, sh);
    EmuViewport(sw / 2, sh / 4, sw / 4, sh / 2);
    Ran(rqTargetViewport);
    const uint32_t tw = sw * 5 / 8, th = sh * 5 / 8;
    EXPECT_EQ(g_viewports, (std::vector<uint32_t>{0, 0, tw, th, sw / 2 * tw / sw, sh / 4 * th / sh, sw / 4 * tw / sw,
                                                  sh / 2 * th / sh}));

    Emu3DTargetShow();
    g_viewports.clear();
    EmuViewport(0, 0, sw, sh);
    Ran(rqTargetViewport);
    EXPECT_TRUE(g_viewports.empty());

    // The next frame scales again.
    Emu3DTargetEndFrame();
    Emu3DTargetBegin();
    EmuViewport(0, 0, sw, sh);
    Ran(rqTargetViewport);
    EXPECT_EQ(g_viewports, (std::vector<uint32_t>{0, 0, tw, th}));
}

TEST_F(Emu3DTargetTest, ClearMapsGlBitsToQueueFlags)
{
    // Each GL bit has its own flag: 0x4000 gives 1, 0x0100 gives 2 and 0x0400 gives 4, so 0x4500
    // adds up to 7. A mask with none of these bits must queue no clear at all.
    struct Case {
        uint32_t glMask;
        int32_t flags; // -1: nothing appended
    } cases[] = {
        {0x0400, 4}, {0x4000, 1}, {0x0100, 2}, {0x4100, 3}, {0x4500, 7}, {0x0001, -1}, {0, -1},
    };
    for (const Case& c : cases) {
        // Runs clears that are still queued, so that the recording holds only this case's.
        Ran(rqTargetClear);
        g_clearFlags.clear();
        EmuClear(c.glMask);
        Ran(rqTargetClear);
        if (c.flags < 0) {
            EXPECT_TRUE(g_clearFlags.empty()) << std::hex << c.glMask;
        } else {
            ASSERT_EQ(g_clearFlags.size(), 1u) << std::hex << c.glMask;
            EXPECT_EQ(g_clearFlags[0], static_cast<uint32_t>(c.flags)) << std::hex << c.glMask;
        }
    }
}

TEST_F(Emu3DTargetTest, ContrastPassReachesTheScreen)
{
    Emu3DTargetSetSize(32, 32);
    FillTarget(0.4f, 0.6f, 0.2f);
    // Three factors, then three offsets, in red, green, blue order; the red result 0.45 reads back
    // as 0.45 * 255 = 115.
    Emu3DTargetSetContrast(0.5f, 1.0f, 2.0f, 0.25f, 0.0f, 0.1f);
    // 0.4 x 0.5 + 0.25, 0.6, 0.2 x 2 + 0.1
    ExpectNear(ShownPixel(), 115, 153, 128);
    EXPECT_EQ(Emu3DTargetIsPending(), 0);
    EXPECT_EQ(g_lastShader, gEmu3DTarget.programs[EMU3D_PROGRAM_CONTRAST]->shader);
}

TEST_F(Emu3DTargetTest, GradeSwapsChannelsAndBlurSelectsItsProgram)
{
    // Each row weighs the input channels for one output: red takes green's 0.2 (51), green takes
    // red's 0.8 (204) and blue takes half of 0.6 (77).
    const float red[4] = {0, 1, 0, 0}, green[4] = {1, 0, 0, 0}, blue[4] = {0, 0, 0.5f, 0};
    struct Case {
        float blur;
        Emu3DProgram program;
    } cases[] = {{0.0f, EMU3D_PROGRAM_GRADE}, {2.0f, EMU3D_PROGRAM_BLURRED_GRADE}};
    for (const Case& c : cases) {
        Emu3DTargetSetSize(32, 32);
        Emu3DTargetBegin();
        FillTarget(0.8f, 0.2f, 0.6f);
        Emu3DTargetSetGrade(red, green, blue);
        Emu3DTargetSetBlur(c.blur);
        // A uniform image blurs to itself: the blur weights sum to 1.
        ExpectNear(ShownPixel(), 51, 204, 77);
        EXPECT_EQ(g_lastShader, gEmu3DTarget.programs[c.program]->shader) << c.blur;
        // A shown target stays shown until the frame ends; without this the second case would not
        // start with a pending one.
        Emu3DTargetEndFrame();
    }
}

TEST_F(Emu3DTargetTest, MaskDarkensByStrengthWhereTheMaskIsBlack)
{
    Emu3DTargetSetSize(32, 32);
    FillTarget(0.8f, 0.4f, 0.2f);
    Emu3DTargetBeginMask();
    // A white mask leaves the scene alone; paint it black to darken everything by the strength.
    EmuClearColour(0, 0, 0, 1);
    EmuClear(0x4000);
    // Strength 0.5 under a black mask leaves half of the scene: 0.8 becomes 0.4, which reads back
    // as 102.
    Emu3DTargetApplyMask(0.5f);
    ExpectNear(ShownPixel(), 102, 51, 26);
}

TEST_F(Emu3DTargetTest, WhiteMaskLeavesTheSceneAlone)
{
    Emu3DTargetSetSize(32, 32);
    FillTarget(0.8f, 0.4f, 0.2f);
    // Counted after the fill, so that its clear stays out of the comparison. The strength of 1
    // below would show any darkness left in the mask at its fullest.
    const uint32_t clears = Ran(rqTargetClear), draws = Ran(rqDrawNonIndexed), selects = Ran(rqTargetSelect);
    Emu3DTargetBeginMask();
    Emu3DTargetApplyMask(1.0f);
    // Nothing was drawn into the mask: it is neither selected, nor cleared, nor drawn over the scene.
    EXPECT_EQ(Ran(rqTargetClear), clears);
    EXPECT_EQ(Ran(rqDrawNonIndexed), draws);
    EXPECT_EQ(Ran(rqTargetSelect), selects);
    ExpectNear(ShownPixel(), 204, 102, 51);
}

// Darkness drawn into a part of the mask: the pass darkens that part, leaves the rest, and draws no more than the
// part the mask's draws reached (with a small margin); darkness it cannot place (a clear) takes the whole target.
TEST_F(Emu3DTargetTest, TheMaskPassCoversWhatItsDrawsReached)
{
    struct Case {
        const char* name;
        bool clear;                // the mask cleared black as well
        float x0, y0, x1, y1;      // the dark rectangle in clip space
        bool farDark;              // the far corner is darkened too
    } cases[] = {
        {"lower left quarter", false, -1.0f, -1.0f, 0.0f, 0.0f, false},
        {"off the target", false, 2.0f, 2.0f, 3.0f, 3.0f, false},
        {"cleared black", true, -1.0f, -1.0f, 0.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        Emu3DTargetSetSize(32, 32);
        Emu3DTargetBegin();
        // Scissor commands from earlier steps are run before the recording is emptied, so they
        // cannot count for this case.
        Ran(rqTargetScissor);
        g_scissors.clear();
        FillTarget(0.8f, 0.4f, 0.2f);
        Emu3DTargetBeginMask();
        if (c.clear) {
            EmuClearColour(0, 0, 0, 1);
            EmuClear(0x4000);
        }
        DarkRectangle(c.x0, c.y0, c.x1, c.y1);
        Emu3DTargetApplyMask(0.5f);
        // The off-target rectangle starts at x = 2, beyond clip space's -1 to 1, and so darkens
        // neither sample; the black clear darkens both.
        const bool nearDark = c.clear || c.x0 < 0.0f;
        if (nearDark)
            ExpectNear(TargetPixel(6, 6), 102, 51, 26);
        else
            ExpectNear(TargetPixel(6, 6), 204, 102, 51);
        if (c.farDark)
            ExpectNear(TargetPixel(26, 26), 102, 51, 26);
        else
            ExpectNear(TargetPixel(26, 26), 204, 102, 51);
        Ran(rqTargetScissor);
        // Two cases expect no scissor, for opposite reasons: after a clear the pass covers the
        // whole target, and with the rectangle off the target there is nothing to darken.
        if (c.clear) {
            EXPECT_TRUE(g_scissors.empty()) << c.name;
        } else if (c.x0 > 1.0f) {
            EXPECT_TRUE(g_scissors.empty()) << c.name;
        } else {
            // The lower left 16 x 16 of the 32 x 32 target, given from the top left, then the scissor off.
            ASSERT_EQ(g_scissors.size(), 2u) << c.name;
            // Clip -1 to 0 maps to pixels 0 to 16 of 32, so the exact box from the top left is x
            // 0, y 16, 16 wide and 16 high. The bounds allow up to 3 pixels of margin on the top
            // and right sides, while the box must still end at the bottom edge.
            const std::vector<int32_t>& box = g_scissors[0];
            EXPECT_EQ(box[0], 0) << c.name;
            EXPECT_GE(box[1], 13) << c.name;
            EXPECT_LE(box[1], 16) << c.name;
            EXPECT_GE(box[2], 16) << c.name;
            EXPECT_LE(box[2], 19) << c.name;
            EXPECT_EQ(box[1] + box[3], 32) << c.name;
            EXPECT_EQ(g_scissors[1], (std::vector<int32_t>{0, 0, 0, 0})) << c.name;
        }
        Emu3DTargetEndFrame();
    }
}

TEST_F(Emu3DTargetTest, MarkShownCountsAsShownUntilTheFrameEnds)
{
    Emu3DTargetSetSize(32, 32);
    // Pending and active are separate states: marking the target as shown, without
    // Emu3DTargetShow, ends the first and keeps the second.
    Emu3DTargetMarkShown();
    EXPECT_EQ(Emu3DTargetIsPending(), 0);
    EXPECT_EQ(Emu3DTargetIsActive(), 1);
    Emu3DTargetEndFrame();
    EXPECT_EQ(Emu3DTargetIsPending(), 1);
}

} // namespace
