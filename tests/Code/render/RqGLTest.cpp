/*
 * Queues render commands from the test thread and checks what they leave in GL state, textures and
 * framebuffer pixels. SetUp gives the GL context up to a newly started queue and TearDown takes it
 * back, so in between the tests make their GL calls inside OnRenderThread. Commands run later than
 * they are queued, so a test calls RenderQueue::Finish, directly or through a helper, before it
 * looks at values the render thread wrote. Filtering done on the queueing side shows in the commit
 * pointer and in gRqBindings.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <cstring>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "Code/render/RenderQueue.h"
#include "Code/render/RqBindings.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqTarget.h"
#include "Code/render/RqTexture.h"
#include "OS/OsGLContext.h"
#include "testkit/HeadlessGL.h"
#include "tests/Code/render/RenderGLFixture.h"

// The queue on a real GL ES 2.0 context: the render thread owns it; checks read back through rqReadPixels or run on
// the render thread in place of the debug marker's handler.
namespace {

// A single slot shared by both threads: the test thread fills it before queueing the marker and
// empties it only after Finish, so the two never touch it at the same time.
std::function<void()> g_onRenderThread;

using rendertest::SharedGL;
// Takes nothing from the reader, as the marker is queued without arguments. An empty slot would
// make std::function throw on the render thread, so markers should be queued through
// OnRenderThread.
void RunHook(RqReader&) { g_onRenderThread(); }

class RqGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SharedGL().Ok());
        OsMakeGLContextCurrent();
        // A GL context can be current in only one thread at a time, so this thread must let go of
        // it before the render thread can take it.
        OsReleaseGLContext();
        ASSERT_TRUE(RenderQueue::Start());
        q = gRenderQueue;
        // The hook has to be in place before the first marker is queued.
        q->handlers[rqDebugMarker] = RunHook;
        RqAppendInit();
        RenderQueue::Flush(q);
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp, when there may be no queue to stop.
        if (gRenderQueue) {
            RenderQueue::Flush(gRenderQueue);
            RenderQueue::Stop();
        }
        OsMakeGLContextCurrent();
    }

    // Runs fn on the render thread and waits for it. The marker takes its place behind the
    // commands already queued, so fn sees their effects. Because of the wait, fn may capture the
    // caller's locals by reference and the caller may read them straight after.
    void OnRenderThread(std::function<void()> fn)
    {
        g_onRenderThread = std::move(fn);
        RqAppendDebugMarker();
        RenderQueue::Finish(q);
        // Drops the captures, which may refer to locals that are about to go out of scope.
        g_onRenderThread = nullptr;
    }

    // RGBA of one texel of the bound framebuffer, y measured from the bottom as GL does.
    std::vector<uint8_t> ReadAll(uint32_t w, uint32_t h)
    {
        // The filler 0x11 is neither 0 nor 255, the values the callers look for, so a read that
        // delivers nothing fails their checks.
        std::vector<uint8_t> pixels(w * h * 4, 0x11);
        RqAppendReadPixels(0, 0, w, h, pixels.data(), static_cast<uint32_t>(pixels.size()));
        // The queued command holds a pointer into the vector, so it must have run before the
        // vector is handed on.
        RenderQueue::Finish(q);
        return pixels;
    }

    // Reads a texture's level 0 through a temporary framebuffer on the render thread.
    std::vector<uint8_t> ReadTexture(const RqTexture* texture, uint32_t w, uint32_t h)
    {
        // If the framebuffer turns out incomplete, nothing is read and the result stays all zero,
        // which the callers see as a mismatch.
        std::vector<uint8_t> pixels(w * h * 4, 0);
        OnRenderThread([&] {
            // The binding is saved and put back because the queue skips selecting a target it
            // believes is already selected, and so would not repair a changed one.
            GLint saved = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved);
            GLuint fb = 0;
            glGenFramebuffers(1, &fb);
            glBindFramebuffer(GL_FRAMEBUFFER, fb);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->glTexture, 0);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
                glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            glBindFramebuffer(GL_FRAMEBUFFER, saved);
            glDeleteFramebuffers(1, &fb);
        });
        return pixels;
    }

    RenderQueue* q = nullptr;
};

// Points at the four RGBA bytes of a texel inside the vector, so it is valid only while the vector
// lives. There is no range check. With w = 64, texel (10, 36) starts at byte (36 * 64 + 10) * 4 =
// 9256.
const uint8_t* Texel(const std::vector<uint8_t>& pixels, uint32_t w, uint32_t x, uint32_t y)
{
    return &pixels[(y * w + x) * 4];
}

TEST_F(RqGLTest, InitProbesTheDriver)
{
    ASSERT_NE(gRqCaps.vendor, nullptr);
    ASSERT_NE(gRqCaps.renderer, nullptr);
    EXPECT_GT(std::strlen(gRqCaps.renderer), 0u);
    // GL ES 2.0 guarantees at least 128 vertex uniform vectors, which the probe turns into 32
    // bones; 128 is its upper cap.
    EXPECT_GE(gRqCaps.maxBones, 32);
    EXPECT_LE(gRqCaps.maxBones, 128);
    // The budget is 4 MiB, counted in bytes like the recycler's total.
    EXPECT_EQ(RqTextureRecyclerGet()->budget, 0x400000u);
    GLint front = 0;
    OnRenderThread([&] { glGetIntegerv(GL_FRONT_FACE, &front); });
    EXPECT_EQ(front, GL_CCW);
    RqAppendShutdown();
    RenderQueue::Finish(q);
    EXPECT_EQ(gRqCaps.vendor, nullptr);
}

TEST_F(RqGLTest, ScissorFromTheTopAndClearAreSeenByReadBack)
{
    RqTarget* target = RqTargetCreate(64, 64, 1, 1);
    RqTargetSelect(target, 0);
    // Completeness is found out on the render thread, so the field means nothing until the queue
    // has run.
    RenderQueue::Finish(q);
    ASSERT_EQ(target->complete, 1u);
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    RqClear(3, red, 1.0f, 0);
    // Left, top, width and height: columns 10 to 25, and rows 20 to 27 from the top. In GL's
    // bottom-up rows the box starts at 64 - 20 - 8 = 36.
    const uint32_t box[4] = {10, 20, 16, 8};
    RqAppendWords(rqTargetScissor, box, 4);
    RqClear(1, green, 1.0f, 0);
    // An all-zero box switches the scissor off rather than clipping everything away.
    const uint32_t off[4] = {0, 0, 0, 0};
    RqAppendWords(rqTargetScissor, off, 4);
    std::vector<uint8_t> pixels = ReadAll(64, 64);
    // Top-down rows 20..27 are GL rows 36..43.
    struct Probe {
        uint32_t x, y;
        bool green;
    };
    // Two opposite corners inside the box, then a texel just past each of its four sides, then one
    // far away. Without the flip from top to bottom the green would lie in GL rows 20 to 27 and
    // both corners would stay red.
    const Probe probes[] = {{10, 36, true}, {25, 43, true}, {9, 40, false},  {26, 40, false},
                            {12, 35, false}, {12, 44, false}, {40, 10, false}};
    for (const Probe& p : probes) {
        const uint8_t* t = Texel(pixels, 64, p.x, p.y);
        EXPECT_EQ(t[0], p.green ? 0 : 255) << p.x << "," << p.y;
        EXPECT_EQ(t[1], p.green ? 255 : 0) << p.x << "," << p.y;
    }
    // Scissor off: a full clear reaches everything again.
    RqClear(1, red, 1.0f, 0);
    pixels = ReadAll(64, 64);
    EXPECT_EQ(Texel(pixels, 64, 12, 40)[0], 255);
    RqTargetDelete(target);
}

TEST_F(RqGLTest, ReadBackThatDoesNotFitTheDestinationReadsNothing)
{
    const float blue[4] = {0, 0, 1, 1};
    RqClear(1, blue, 1.0f, 0);
    // The read needs 8 * 8 * 4 = 256 bytes but is told of 64. The further 64 bytes behind those
    // catch a write that runs past the stated size.
    std::vector<uint8_t> small(4 * 4 * 4 + 64, 0x33);
    RqAppendReadPixels(0, 0, 8, 8, small.data(), 4 * 4 * 4);
    RenderQueue::Finish(q);
    for (uint8_t b : small)
        ASSERT_EQ(b, 0x33);
}

TEST_F(RqGLTest, TargetSelectionIsFilteredAndSquareTargetsSuppressCulling)
{
    RqTarget* square = RqTargetCreate(32, 32, 1, 2);
    RqTarget* wide = RqTargetCreateSharedDepth(64, 32, 0, square);
    EXPECT_EQ(wide->depthMode, 2u);
    RqTargetSelect(square, 0);
    // An unmoved commit pointer shows that selecting the same target again queues no command at
    // all. Nothing else may be queued between the two readings.
    uint8_t* commit = q->commitPtr.load();
    RqTargetSelect(square, 0);
    EXPECT_EQ(q->commitPtr.load(), commit);
    const uint32_t back = 2;
    RqAppendWords(rqSetCull, &back, 1);
    GLboolean cull = GL_TRUE;
    GLint face = 0;
    OnRenderThread([&] { cull = glIsEnabled(GL_CULL_FACE); });
    // The request for culling is held back, not lost: once the screen is selected below, GL culls
    // back faces without a second rqSetCull.
    EXPECT_EQ(cull, GL_FALSE);
    RqTargetSelect(nullptr, 0);
    OnRenderThread([&] {
        cull = glIsEnabled(GL_CULL_FACE);
        glGetIntegerv(GL_CULL_FACE_MODE, &face);
    });
    EXPECT_EQ(cull, GL_TRUE);
    EXPECT_EQ(face, GL_BACK);
    RqTargetSelect(wide, 0);
    RenderQueue::Finish(q);
    EXPECT_EQ(wide->complete, 1u);
    // Deleting the selected target selects the screen first.
    RqTargetDelete(wide);
    EXPECT_EQ(gRqBindings.currentTarget, nullptr);
    RqTargetDelete(square);
    GLint bound = -1;
    OnRenderThread([&] { glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound); });
    // The screen's framebuffer need not have the name 0 on every platform, so the name is asked
    // for.
    EXPECT_EQ(bound, static_cast<GLint>(OsGetDefaultFramebuffer()));
}

TEST_F(RqGLTest, StateCommandsReachGL)
{
    struct Command {
        uint32_t id;
        uint32_t words[2];
        uint32_t count;
    };
    // The depth function 9 lies beyond the eight GL comparisons and ends up as GL_ALWAYS. Together
    // with depth writes switched off by the last command, that leaves the depth test with nothing
    // to do.
    const Command commands[] = {{rqEnableDepthRead, {1}, 1}, {rqEnableBlend, {1}, 1}, {rqBlendFunc, {0, 3}, 2},
                                {rqDepthFunc, {9}, 1},       {rqSetWindingOrder, {2}, 1}, {rqSetZBias, {1}, 1},
                                {rqEnableDepthWrite, {0}, 1}};
    for (const Command& c : commands)
        RqAppendWords(c.id, c.words, c.count);
    // Apart from depthTest, these start at values that the checks below refuse, so a callback that
    // never ran could not pass.
    GLint depthFunc = 0, front = 0, srcAlpha = 0, dstAlpha = 0, dstRgb = 0;
    GLboolean depthTest = 0, blend = 0, offset = 0, depthMask = 1;
    OnRenderThread([&] {
        depthTest = glIsEnabled(GL_DEPTH_TEST);
        blend = glIsEnabled(GL_BLEND);
        offset = glIsEnabled(GL_POLYGON_OFFSET_FILL);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
        glGetIntegerv(GL_FRONT_FACE, &front);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
        glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
    });
    // A test that passes everywhere and writes nothing is left off in GL.
    EXPECT_FALSE(depthTest);
    EXPECT_TRUE(blend);
    EXPECT_TRUE(offset);
    EXPECT_FALSE(depthMask);
    EXPECT_EQ(depthFunc, GL_ALWAYS);
    EXPECT_EQ(front, GL_CCW);
    // Alpha is blended with factors of its own: the destination factor is GL_ONE for alpha but
    // GL_ONE_MINUS_SRC_COLOR for colour.
    EXPECT_EQ(srcAlpha, GL_ONE);
    EXPECT_EQ(dstAlpha, GL_ONE);
    EXPECT_EQ(dstRgb, GL_ONE_MINUS_SRC_COLOR);
}

// The depth test is on in GL exactly when it is asked for and can reject a pixel or write depth, whatever order the
// three commands come in.
TEST_F(RqGLTest, DepthTestIsOnOnlyWhereItCanChangeAPixel)
{
    struct Step {
        uint32_t id, word;
        bool on;   // GL_DEPTH_TEST after the step
    };
    // State carries over from step to step, so the order matters. Function 7 keeps the test on
    // while writes are on (step 1) and loses it when they go off (step 2); function 3 can reject
    // pixels and brings it back (step 3). In step 8 function 1 could reject too, but the test is
    // not asked for.
    const Step steps[] = {
        {rqEnableDepthRead, 1, true},  {rqDepthFunc, 7, true},        {rqEnableDepthWrite, 0, false},
        {rqDepthFunc, 3, true},        {rqDepthFunc, 7, false},       {rqEnableDepthWrite, 1, true},
        {rqEnableDepthWrite, 0, false}, {rqEnableDepthRead, 0, false}, {rqDepthFunc, 1, false},
        {rqEnableDepthRead, 1, true},  {rqDepthFunc, 9, false},       {rqEnableDepthRead, 1, false},
    };
    for (size_t i = 0; i < std::size(steps); i++) {
        RqAppendWords(steps[i].id, &steps[i].word, 1);
        GLboolean on = GL_FALSE, mask = GL_TRUE;
        GLint func = 0;
        OnRenderThread([&] {
            on = glIsEnabled(GL_DEPTH_TEST);
            glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
            glGetIntegerv(GL_DEPTH_FUNC, &func);
        });
        EXPECT_EQ(on == GL_TRUE, steps[i].on) << "step " << i;
        // GL's eight comparison constants are consecutive from GL_NEVER, so word 3 is GL_LEQUAL.
        // The function reaches GL even while the test is off, as in step 8.
        if (steps[i].id == rqDepthFunc) {
            EXPECT_EQ(func, static_cast<GLint>(steps[i].word < 8 ? GL_NEVER + steps[i].word : GL_ALWAYS)) << i;
        }
        // The write mask likewise follows its command whether or not the test is on.
        if (steps[i].id == rqEnableDepthWrite) {
            EXPECT_EQ(mask == GL_TRUE, steps[i].word != 0) << "step " << i;
        }
    }

    // What is drawn is what the test asked for gives: a pass-everywhere test without writes leaves the depth buffer
    // as it was, so a later test against it still rejects what lies behind.
    RqTarget* target = RqTargetCreate(4, 4, 1, 2);
    RqTargetSelect(target, 0);
    const float black[4] = {0, 0, 0, 1};
    // Colour and depth are cleared together: the draws below are measured against the depth of
    // 0.25.
    RqClear(3, black, 0.25f, 0);
    const uint32_t always = 7, less = 1, off = 0, on = 1;
    RqAppendWords(rqEnableDepthRead, &on, 1);
    RqAppendWords(rqDepthFunc, &always, 1);
    RqAppendWords(rqEnableDepthWrite, &off, 1);
    std::vector<uint8_t> first, second;
    // Covers the whole target with one colour at clip depth z, using a throwaway program, and
    // reads the target back. The GL calls go past the queue but leave the depth state alone, so
    // the draw is judged by what the queued commands have set up.
    auto drawAt = [&](float z, const float* colour, std::vector<uint8_t>& out) {
        OnRenderThread([&] {
            const char* vs = "attribute vec4 p;void main(){gl_Position=p;}";
            const char* fs = "precision mediump float;uniform vec4 c;void main(){gl_FragColor=c;}";
            GLuint program = glCreateProgram();
            for (auto [type, text] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
                GLuint shader = glCreateShader(type);
                glShaderSource(shader, 1, &text, nullptr);
                glCompileShader(shader);
                glAttachShader(program, shader);
                // An attached shader is only marked for deletion here; it goes when the program is
                // deleted.
                glDeleteShader(shader);
            }
            // Attribute locations take effect at link time, so this must come before
            // glLinkProgram.
            glBindAttribLocation(program, 0, "p");
            glLinkProgram(program);
            glUseProgram(program);
            glUniform4fv(glGetUniformLocation(program, "c"), 1, colour);
            GLint buffer = 0;
            glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
            // With a buffer bound, GL would take the quad pointer below as an offset into that
            // buffer. The old binding is put back after the draw.
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            const float quad[] = {-1, -1, z, 1, 1, -1, z, 1, -1, 1, z, 1, 1, 1, z, 1};
            glDisable(GL_BLEND);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, quad);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            glDisableVertexAttribArray(0);
            glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(buffer));
            glUseProgram(0);
            glDeleteProgram(program);
        });
        out = ReadAll(4, 4);
    };
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    drawAt(0.5f, red, first);            // behind the cleared depth of 0.25: drawn, nothing written
    RqAppendWords(rqDepthFunc, &less, 1);
    drawAt(0.0f, green, second);         // depth 0.5 in window space: behind 0.25, rejected
    // Clip depth 0.5 is 0.75 in window space. Had the first draw written it, the second at 0.5
    // would pass the less-than test and turn the target green; red in both results shows that the
    // buffer still held 0.25.
    for (size_t i = 0; i < first.size(); i += 4) {
        EXPECT_EQ(first[i], 255) << i;
        EXPECT_EQ(first[i + 1], 0) << i;
        EXPECT_EQ(second[i], 255) << i;
        EXPECT_EQ(second[i + 1], 0) << i;
    }
    RqTargetSelect(nullptr, 0);
    RqTargetDelete(target);
    RenderQueue::Finish(q);
}

TEST_F(RqGLTest, TexturesOfEveryFormatAreCreatedAndUploadedLevelByLevel)
{
    // Holds 16 x 16 texels of four bytes; the smaller levels use the same buffer.
    std::vector<uint8_t> zeros(16 * 16 * 4, 0);
    std::vector<RqTexture*> textures;
    for (uint32_t format = 0; format < 19; format++) {
        RqTexture* t = RqTextureCreate(format, 16, 16, 1);
        // Five levels, 16, 8, 4, 2 and 1 texels wide, make the chain complete.
        for (uint32_t level = 0; level < 5; level++)
            t->UploadMip(level, zeros.data());
        t->SetMipMode(0);
        t->SetWrap(0, 0);
        t->SetAnisotropy(1);
        t->Select(0);
        textures.push_back(t);
    }
    RenderQueue::Finish(q);
    for (RqTexture* t : textures) {
        EXPECT_NE(t->glTexture, 0u) << t->format;
        // Asking for mip mode 0 on these textures leaves 2 in the field, not 0.
        EXPECT_EQ(t->mipMode, 2u);
        RqTextureDelete(t);
    }
    RenderQueue::Finish(q);
}

TEST_F(RqGLTest, UploadedTexelsArriveInlineAndByReference)
{
    // 4 x 4 RGBA inline.
    std::vector<uint8_t> small(4 * 4 * 4);
    // The values wrap at 256, but as 5 is odd all 64 bytes differ, so a swapped texel or channel
    // shows up.
    for (size_t i = 0; i < small.size(); i++)
        small[i] = static_cast<uint8_t>(i * 5);
    RqTexture* a = RqTextureCreate(0, 4, 4, 0);
    a->UploadMip(0, small.data());
    EXPECT_EQ(ReadTexture(a, 4, 4), small);

    // 1024 x 512 RGBA is twice the ring: it must go by reference.
    const uint32_t w = 1024, h = 512;
    std::vector<uint8_t> big(w * h * 4);
    // Each texel's base value is its number times 13, wrapped at 256, plus the channel: texel 20
    // gives 4, 5, 6, 7.
    for (size_t i = 0; i < big.size(); i++)
        big[i] = static_cast<uint8_t>((i >> 2) * 13 + (i & 3));
    RqTexture* b = RqTextureCreate(0, w, h, 0);
    // The queue refers to this memory instead of copying it, so big must stay alive and unchanged
    // until the Finish inside ReadTexture.
    b->UploadMip(0, big.data());
    std::vector<uint8_t> back = ReadTexture(b, w, h);
    EXPECT_TRUE(back == big);
    RqTextureDelete(a);
    RqTextureDelete(b);
    RenderQueue::Finish(q);
}

TEST_F(RqGLTest, RowsOfAnOddWidthAreReadWithoutPadding)
{
    // 3 x 2 RGB 5:6:5, six bytes a row: red, green, blue over white, black, yellow.
    const uint16_t texels[] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0xFFE0};
    std::vector<uint8_t> bytes(sizeof(texels));
    std::memcpy(bytes.data(), texels, sizeof(texels));
    RqTexture* t = RqTextureCreate(2, 3, 2, 0);
    t->UploadMip(0, bytes.data());
    const std::vector<uint8_t> back = ReadTexture(t, 3, 2);
    // Each channel is either empty or full, and a full 5-bit or 6-bit value widens to exactly 255,
    // so no tolerance is needed.
    const uint8_t expected[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 0}};
    for (uint32_t i = 0; i < 6; ++i)
        for (uint32_t c = 0; c < 3; ++c)
            EXPECT_EQ(Texel(back, 3, i % 3, i / 3)[c], expected[i][c]) << "texel " << i << " channel " << c;
    RqTextureDelete(t);
    RenderQueue::Finish(q);
}

TEST_F(RqGLTest, DeletedNamesAreRecycledForTheSameSizeAndUnboundFirst)
{
    RqTexture* a = RqTextureCreate(0, 32, 32, 0);
    a->Select(1);
    RenderQueue::Finish(q);
    // The name is kept by value because the texture object is gone after the deletion.
    uint32_t name = a->glTexture;
    // Unit 1 must really hold the texture in GL, or the zero read back after the deletion would
    // prove nothing.
    OnRenderThread([] { RqBindPendingTextures(); });
    RqTextureDelete(a);
    GLint boundOnUnit1 = -1;
    OnRenderThread([&] {
        glActiveTexture(GL_TEXTURE1);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundOnUnit1);
    });
    EXPECT_EQ(boundOnUnit1, 0);
    EXPECT_EQ(gRqBindings.currentTexture[1], nullptr);
    EXPECT_EQ(RqTextureRecyclerGet()->count, 1u);
    EXPECT_EQ(RqTextureRecyclerGet()->total, 32u * 32u * 4u);
    RqTexture* b = RqTextureCreate(0, 32, 32, 0);
    RenderQueue::Finish(q);
    // The new texture has the same size and format, so it takes over the old GL name and the
    // recycler is empty again.
    EXPECT_EQ(b->glTexture, name);
    EXPECT_EQ(RqTextureRecyclerGet()->count, 0u);
    RqTextureDelete(b);
    // Deleting the second texture hands its name to the recycler once more; the cleanup then
    // empties the recycler, bytes included.
    RqAppendWords(rqCleanup, nullptr, 0);
    RenderQueue::Finish(q);
    EXPECT_EQ(RqTextureRecyclerGet()->count, 0u);
    EXPECT_EQ(RqTextureRecyclerGet()->total, 0u);
}

TEST_F(RqGLTest, SwapAndDiscardRunOnTheRenderThread)
{
    RqAppendDiscardFramebuffer();
    RqAppendSwapBuffers();
    RenderQueue::Finish(q);
    GLenum error = GL_NO_ERROR;
    // GL keeps an error until it is asked for, so one raised by either command is still there to
    // be found.
    OnRenderThread([&] { error = glGetError(); });
    EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
