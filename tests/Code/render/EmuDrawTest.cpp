/*
 * Runs the emulated fixed-function drawing layer through a real render queue and checks it by
 * reading pixels back, counting executed commands and measuring bytes written to the queue. A
 * typical test sets immediate-mode or mesh state, draws, and then calls ReadAll or
 * RenderQueue::Finish, because building and drawing happen on the render thread and results are
 * not there before it has caught up. The tests share the global emulation state, the program
 * cache, the capability flags and the fixture's target and queue, so several of them put back what
 * they change. Objects made in a test are deleted there, with the program unselected first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Code/Core/MobileSettings.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/render/EmuDraw.h"
#include "Code/render/EmuProgramGen.h"
#include "Code/render/EmuPrograms.h"
#include "Code/render/EmuState.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqBindings.h"
#include "Code/render/RqBuffer.h"
#include "Code/render/RqShader.h"
#include "Code/render/RqTarget.h"
#include "Code/render/RqTexture.h"
#include "OS/OsLog.h"
#include "testkit/ShaderKeyListWriter.h"
#include "testkit/TempFolders.h"
#include "tests/Code/render/EmuGLFixture.h"

namespace {

using rendertest::EmuGLTest;
using rendertest::HeapCopy;

// A quad over the whole target in clip space (all matrices identity), texture coordinates 0..1 from the bottom left.
void FullQuad()
{
    // Each texture coordinate comes before the vertex it belongs to. No colour or normal is given,
    // so the quad takes whatever colour the caller set last.
    EmuBegin(6);
    EmuTexCoord2(0, 0);
    EmuVertex3(-1, -1, 0);
    EmuTexCoord2(1, 0);
    EmuVertex3(1, -1, 0);
    EmuTexCoord2(1, 1);
    EmuVertex3(1, 1, 0);
    EmuTexCoord2(0, 1);
    EmuVertex3(-1, 1, 0);
    EmuEnd();
}

// 2 x 2 RGBA texture, rows from the bottom.
RqTexture* MakeTexture(const uint8_t (&texels)[16])
{
    // The caller owns the texture and has to pass it to RqTextureDelete when done.
    RqTexture* t = RqTextureCreate(0, 2, 2, 0);
    t->UploadMip(0, texels);
    return t;
}

// Bytes of an rqSelectShader written at `at` holding one record per block size given.
ptrdiff_t SelectBytes(const uint8_t* at, std::initializer_list<size_t> blocks)
{
    // Skips the 4-byte command id and the 8-byte program. Each record then adds an 8-byte header,
    // padding up to a multiple of 8, and its block rounded up to 8; a 4-byte end record closes the
    // command. The padding depends on the address, so `at` must be the real write position. With
    // `at` a multiple of 8, one 16-byte block gives 12, then 24 after header and padding, 40 after
    // the block and 44 in all; with `at` 4 past a multiple of 8 the same command takes 40.
    uintptr_t p = reinterpret_cast<uintptr_t>(at) + 4 + 8;
    for (size_t block : blocks) {
        p = ((p + 8) + 7) & ~static_cast<uintptr_t>(7);
        p += (block + 7) & ~static_cast<size_t>(7);
    }
    return static_cast<ptrdiff_t>(p + 4 - reinterpret_cast<uintptr_t>(at));
}

// Compares red, green and blue and ignores alpha. The tolerance is inclusive and applies to each
// channel separately; it takes up rounding, such as 0.5 * 255 = 127.5 being stored as 127 or 128.
bool Near(const uint8_t* texel, int r, int g, int b, int tolerance = 3)
{
    return std::abs(texel[0] - r) <= tolerance && std::abs(texel[1] - g) <= tolerance &&
           std::abs(texel[2] - b) <= tolerance;
}

// A clear that repeats a target's last one is still a clear after anything drawn since: into its colour, into its
// depth, or into the depth it shares with another target.
TEST_F(EmuGLTest, RepeatedClearsClearWhatWasDrawnSince)
{
    // A flat quad over the whole target at clip depth z (window depth (z + 1) / 2).
    auto quad = [](float z, float r, float g, float b) {
        EmuColour4(r, g, b, 1);
        EmuBegin(6);
        EmuVertex3(-1, -1, z);
        EmuVertex3(1, -1, z);
        EmuVertex3(1, 1, z);
        EmuVertex3(-1, 1, z);
        EmuEnd();
    };
    // Stops at the first wrong texel so that a bad frame gives one message and not one per texel.
    // ADD_FAILURE does not end the test, and the return leaves only the lambda, so the later steps
    // still run.
    auto expectAll = [&](int r, int g, int b, const char* what) {
        const std::vector<uint8_t> pixels = ReadAll();
        for (uint32_t i = 0; i < kSize * kSize; i++)
            if (!Near(&pixels[i * 4], r, g, b)) {
                ADD_FAILURE() << what << ": texel " << i << " is " << int(pixels[i * 4]) << ","
                              << int(pixels[i * 4 + 1]) << "," << int(pixels[i * 4 + 2]);
                return;
            }
    };
    const uint32_t on = 1, less = 1;
    EmuEnable(EMU_GL_DEPTH_TEST);
    RqAppendWords(rqDepthFunc, &less, 1);
    // GL applies the depth mask to clears as well as to draws, so depth writes have to be on for a
    // clear to reset the depth.
    RqAppendWords(rqEnableDepthWrite, &on, 1);

    Clear(1, 0, 0);
    expectAll(255, 0, 0, "first clear");
    Clear(1, 0, 0);
    expectAll(255, 0, 0, "the same clear again");
    // Leaves (0 + 1) / 2 = 0.5 in the depth buffer, which the next clear has to remove even though
    // its colour is the one already used.
    quad(0.0f, 0, 1, 0);
    expectAll(0, 255, 0, "drawn over the clear");
    Clear(1, 0, 0);
    expectAll(255, 0, 0, "cleared after the draw");
    // In front of a depth of 1 only if the draw's depth of 0.5 was cleared.
    quad(0.5f, 0, 0, 1);
    // The blue quad lies at window depth 0.75. It passes against a cleared depth of 1 but fails
    // against a left-over 0.5, in which case the target would stay red.
    expectAll(0, 0, 255, "drawn behind the first draw's depth");

    RqTarget* other = RqTargetCreateSharedDepth(kSize, kSize, 1, target);
    Clear(1, 0, 0);
    // Between the two equal clears of `target` nothing is drawn into `target` itself; only the
    // depth it shares with `other` changes to 0.5. Tracking draws for the selected target alone
    // would miss this and drop the second clear.
    RqTargetSelect(other, 0);
    quad(0.0f, 0, 1, 0);
    RqTargetSelect(target, 0);
    Clear(1, 0, 0);
    quad(0.5f, 0, 0, 1);
    expectAll(0, 0, 255, "drawn behind the depth written through the other target");
    RqTargetDelete(other);
    EmuDisable(EMU_GL_DEPTH_TEST);
}

TEST_F(EmuGLTest, TexturedQuadShowsItsTexels)
{
    Clear(0, 0, 0);
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    RqTexture* texture = MakeTexture(texels);
    texture->Select(0);
    EmuColour4(1, 1, 1, 1);
    EmuEnable(EMU_GL_TEXTURE_2D);
    FullQuad();
    std::vector<uint8_t> pixels = ReadAll();
    // The probes sit near the corners, one per texel, in array order: bottom left, bottom right,
    // top left, top right. A flipped or swapped axis would exchange at least two of the colours.
    EXPECT_TRUE(Near(Texel(pixels, 1, 1), 255, 0, 0));
    EXPECT_TRUE(Near(Texel(pixels, 30, 1), 0, 255, 0));
    EXPECT_TRUE(Near(Texel(pixels, 1, 30), 0, 0, 255));
    EXPECT_TRUE(Near(Texel(pixels, 30, 30), 255, 255, 255));
    // The constant colour modulates the texture.
    EmuColour4(0.5f, 0.5f, 0.5f, 1);
    FullQuad();
    pixels = ReadAll();
    EXPECT_TRUE(Near(Texel(pixels, 30, 30), 128, 128, 128));
    RqTextureDelete(texture);
}

TEST_F(EmuGLTest, FogMixesTowardsTheFogColourWithDistance)
{
    Clear(0, 0, 0);
    EmuColour4(1, 1, 1, 1);
    EmuSetFog(1);
    // The fog starts at 0, ends at 1000 and is pure red. The quad is white, so red stays at 255
    // throughout and only green and blue show how much fog was mixed in.
    EmuSetFogParams(0, 1000, 1, 0, 0);
    const float nearCamera[3] = {0, 0, 1};
    EmuSetCameraPosition(nearCamera);
    FullQuad();
    std::vector<uint8_t> pixels = ReadAll();
    // At distance 1 the fog amount is 1 / 1000, which takes less than one step off 255.
    EXPECT_TRUE(Near(Texel(pixels, 16, 16), 255, 255, 255)) << int(Texel(pixels, 16, 16)[1]);
    // Far away the fog amount stops at 0.9.
    const float farCamera[3] = {0, 0, 5000};
    EmuSetCameraPosition(farCamera);
    FullQuad();
    pixels = ReadAll();
    // Distance 5000 over a range of 1000 would give 5; held at 0.9, green and blue keep 255 * 0.1
    // = 25.5, hence 26. Without the limit they would be 0.
    EXPECT_TRUE(Near(Texel(pixels, 16, 16), 255, 26, 26)) << int(Texel(pixels, 16, 16)[1]);
    // Half-way: start 0, end 1000, distance 500.
    EmuSetCameraPosition(nearCamera);
    const float halfWay[3] = {0, 0, 500};
    EmuSetCameraPosition(halfWay);
    FullQuad();
    pixels = ReadAll();
    EXPECT_TRUE(Near(Texel(pixels, 16, 16), 255, 128, 128, 4)) << int(Texel(pixels, 16, 16)[1]);
}

TEST_F(EmuGLTest, AlphaTestDiscardsTransparentTexels)
{
    // Both rows have alpha 0 on the left and 255 on the right, so a probe at mid height gives the
    // same answer whichever row it samples.
    const uint8_t texels[16] = {255, 255, 255, 0, 255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 255, 255};
    RqTexture* texture = MakeTexture(texels);
    texture->Select(0);
    EmuColour4(1, 1, 1, 1);
    EmuEnable(EMU_GL_TEXTURE_2D);
    // The order matters: the loop turns the alpha test on and never off, so the pass without it
    // has to come first.
    for (bool alphaTest : {false, true}) {
        Clear(0, 0, 1);
        if (alphaTest)
            EmuEnable(EMU_GL_ALPHA_TEST);
        FullQuad();
        std::vector<uint8_t> pixels = ReadAll();
        // Without the test the transparent texel is still written as white. With it the blue clear
        // shows through, so blue is 255 in both passes and only red and green tell them apart.
        EXPECT_TRUE(Near(Texel(pixels, 1, 16), alphaTest ? 0 : 255, alphaTest ? 0 : 255, 255)) << alphaTest;
        EXPECT_TRUE(Near(Texel(pixels, 30, 16), 255, 255, 255)) << alphaTest;
    }
    RqTextureDelete(texture);
}

TEST_F(EmuGLTest, SameStateTwiceSendsNoNewUniformsAndNoNewBuild)
{
    EmuColour4(1, 1, 1, 1);
    EmuEnable(EMU_GL_LIGHTING);
    EmuEnable(EMU_GL_LIGHT0);
    const float position[4] = {0, 0, 1, 0};
    EmuLight(EMU_GL_LIGHT0, EMU_GL_POSITION, position);
    EXPECT_TRUE(EmuSelectProgram(true));
    RqShader* shader = EmuCurrentProgram();
    ASSERT_NE(shader, nullptr);
    // Uniforms wait, dirty, until the render thread has built the program and knows their locations.
    EXPECT_EQ(Ran(rqBuildShader), 1u);
    shader->CommitUniforms();

    // Selecting with unchanged state uploads the same values again; the slots have to recognise
    // them as equal and stay clean.
    EXPECT_TRUE(EmuSelectProgram(true));
    EXPECT_EQ(EmuCurrentProgram(), shader);
    // Values the program has no location for are never sent, so only the others must be clean.
    for (const RqUniformSlot& u : shader->uniforms) {
        if (u.location.load() != -1) {
            EXPECT_EQ(u.dirty, 0);
        }
    }
    for (const RqMatrixSlotData& m : shader->matrices) {
        if (m.location.load() != -1) {
            EXPECT_EQ(m.dirty, 0);
        }
    }
    // Taken directly before the commit, since anything else put in the queue would move writePtr
    // and be counted too. It also serves as the address from which SelectBytes works out the
    // padding.
    uint8_t* before = q->writePtr;
    shader->CommitUniforms();
    // Command id, the program and the end record only.
    EXPECT_EQ(q->writePtr - before, SelectBytes(before, {}));

    // One changed value travels alone: a record header and a 16-byte block.
    const float material[4] = {0.5f, 0.5f, 0.5f, 1};
    EmuMaterial(EMU_GL_FRONT_AND_BACK, EMU_GL_AMBIENT, material);
    // The material reaches the shader's slots only through a new selection; EmuMaterial alone
    // changes the emulated state. The build count below stays at 1, so a material value does not
    // call for another program.
    EXPECT_TRUE(EmuSelectProgram(true));
    before = q->writePtr;
    shader->CommitUniforms();
    EXPECT_EQ(q->writePtr - before, SelectBytes(before, {16}));
    EXPECT_EQ(Ran(rqBuildShader), 1u);
}

TEST_F(EmuGLTest, UniformSlotsFilterUnchangedValuesAndMissingUniforms)
{
    HoldRenderThread();
    RqShader* s = RqShaderCreate(HeapCopy("precision mediump float;uniform lowp float AlphaModulate;void main(){"
                                          "gl_FragColor = vec4(AlphaModulate);}"),
                                 HeapCopy("attribute vec3 Position;uniform mat4 ObjMatrix;void main(){"
                                          "gl_Position = ObjMatrix * vec4(Position,1.0);}"),
                                 7);
    // Sent before the build has run: every slot travels and the render thread applies what the program has.
    // The render thread is held on a marker queued before the program so the build cannot run first.
    uint8_t* before = q->writePtr;
    s->CommitUniforms();
    // 384 bytes is what sixteen records with an 8-byte header and a 16-byte block would take, far
    // more than the two values this program really has. Before the build nothing is known about
    // locations, so nothing can be filtered out yet.
    EXPECT_GT(q->writePtr - before, 16 * 24);
    EXPECT_EQ(s->buildState.load(), RQ_BUILD_PENDING);
    ReleaseRenderThread();
    RenderQueue::Finish(q);
    ASSERT_EQ(s->buildState.load(), RQ_BUILD_OK);
    EXPECT_EQ(s->key, 7u);
    EXPECT_EQ(s->uniforms[RQU_FOG_COLOR].location.load(), -1);
    EXPECT_GE(s->uniforms[RQU_ALPHA_MODULATE].location.load(), 0);

    const float half[1] = {0.5f};
    s->SetUniform(RQU_ALPHA_MODULATE, half, 1);
    s->SetUniform(RQU_FOG_COLOR, half, 1); // not in the program: never sent
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The identity matrix must count as unchanged here: the size expected below has room for the
    // 4-byte float only and none for a 64-byte matrix.
    s->SetMatrix(RQM_OBJ, matrix);
    before = q->writePtr;
    s->CommitUniforms();
    EXPECT_EQ(q->writePtr - before, SelectBytes(before, {4}));
    // The same 0.5 again must not travel. Changing one element of the matrix sends all 16 floats,
    // so the command holds a single block of 16 * 4 = 64 bytes.
    s->SetUniform(RQU_ALPHA_MODULATE, half, 1);
    matrix[14] = 2;
    s->SetMatrix(RQM_OBJ, matrix);
    before = q->writePtr;
    s->CommitUniforms();
    EXPECT_EQ(q->writePtr - before, SelectBytes(before, {64}));
    RqShaderDelete(s);
}

TEST_F(EmuGLTest, FailedProgramsAreReportedAndNeverDraw)
{
    const char* vertex = "attribute vec3 Position;void main(){gl_Position = vec4(Position,1.0);}";
    struct Case {
        const char* fragment;
        const char* vertex;
        uint8_t state;
    } cases[] = {
        // A float assigned to a colour does not compile.
        {"precision mediump float;void main(){lowp vec4 fcolor;fcolor = 0.0;gl_FragColor = fcolor;}", vertex,
         RQ_BUILD_FAILED},
        // A varying the vertex shader lacks does not link.
        {"precision mediump float;varying lowp vec4 Out_Color;void main(){gl_FragColor = Out_Color;}", vertex,
         RQ_BUILD_FAILED},
        // A bad alpha-test block is retried without it.
        {"precision mediump float;void main(){gl_FragColor = vec4(1.0);/*ATBEGIN*/if (nothing) { discard; }"
         "/*ATEND*/}",
         vertex, RQ_BUILD_OK},
        {"precision mediump float;void main(){gl_FragColor = vec4(1.0);}", "void main(){ broken }", RQ_BUILD_FAILED},
    };
    std::vector<RqShader*> shaders;
    uint32_t failuresBefore = RqShaderFailureCount();
    for (const Case& c : cases)
        shaders.push_back(RqShaderCreate(HeapCopy(c.fragment), HeapCopy(c.vertex), 0x123));
    // The builds run on the render thread, so buildState and the failure count mean nothing until
    // the queue has drained.
    RenderQueue::Finish(q);
    for (size_t i = 0; i < shaders.size(); i++)
        EXPECT_EQ(shaders[i]->buildState.load(), cases[i].state) << i;
    // Cases 0, 1 and 3 fail. Case 2 fails at first but succeeds on the retry, and must not be
    // counted.
    EXPECT_EQ(RqShaderFailureCount() - failuresBefore, 3u);

    // Drawing with a failed program issues no GL draw.
    uint32_t drawsBefore = RqDrawCallCount();
    EmuProgramEntry* entry = EmuCreateProgram(cases[0].fragment, vertex);
    RenderQueue::Finish(q);
    EmuUseProgram(entry);
    FullQuad();
    EmuUseProgram(nullptr);
    EmuProgramEntry* good = EmuCreateProgram(cases[2].fragment, vertex);
    EmuUseProgram(good);
    FullQuad();
    EmuUseProgram(nullptr);
    RenderQueue::Finish(q);
    // Two quads were submitted, one with the failed program and one with the good one; only the
    // second may reach GL.
    EXPECT_EQ(RqDrawCallCount() - drawsBefore, 1u);
    for (RqShader* s : shaders)
        RqShaderDelete(s);
    // The shader is reached through its entry, so it goes first. The queue is then drained before
    // the entries are freed, so that no command still waiting can refer to them.
    RqShaderDelete(entry->shader);
    RqShaderDelete(good->shader);
    RenderQueue::Finish(q);
    GameFree(entry);
    GameFree(good);
}

namespace {

// Gathers log lines that may arrive from the render thread while the test thread is running, hence
// the lock.
struct LogLines {
    std::mutex lock;
    std::vector<std::string> lines;
};

void CollectLine(const char* text, void* user)
{
    auto* log = static_cast<LogLines*>(user);
    std::lock_guard<std::mutex> hold(log->lock);
    // Stores a copy as a std::string, so the text need not outlive the call.
    log->lines.push_back(text);
}

} // namespace

TEST_F(EmuGLTest, AFailedCompileLogsItsSourceOneStatementALine)
{
    const char* fragment = "precision mediump float;void main(){lowp vec4 fcolor;if (true) {fcolor = 0.0;}"
                           "gl_FragColor = fcolor;}";
    const char* vertex = "attribute vec3 Position;void main(){gl_Position = vec4(Position,1.0);}";
    LogLines log;
    // The sink holds a pointer to the local `log`. It has to be removed before this function can
    // return, which is why the reset comes ahead of the first ASSERT; after the reset the lines
    // are read without the lock.
    OsLogSetSink(CollectLine, &log);
    RqShader* s = RqShaderCreate(HeapCopy(fragment), HeapCopy(vertex), 0x321);
    RenderQueue::Finish(q);
    OsLogSetSink(nullptr, nullptr);
    // Inside braces a statement is indented; the line that closes a block is not.
    const std::vector<std::string> statements = {
        "precision mediump float;", "void main(){",  "    lowp vec4 fcolor;", "    if (true) {",
        "    fcolor = 0.0;",        "}",              "    gl_FragColor = fcolor;", "}",
    };
    auto at = std::find(log.lines.begin(), log.lines.end(), statements[0]);
    ASSERT_NE(at, log.lines.end());
    // Guards the range copied below, which would otherwise run past the end if the source were
    // logged only in part. The expected lines are indented by one step at most: the assignment
    // inside the inner block has the same four spaces as the outer statements.
    ASSERT_GE(static_cast<size_t>(log.lines.end() - at), statements.size());
    EXPECT_EQ(std::vector<std::string>(at, at + static_cast<ptrdiff_t>(statements.size())), statements);
    RqShaderDelete(s);
    RenderQueue::Finish(q);
}

TEST_F(EmuGLTest, CompiledShadersAreSharedOnlyForTheSameText)
{
    // "xY" and "y8" leave the string hash the same: the cache must still tell the sources apart.
    const char* red = "precision mediump float;void main(){float xY = 1.0;float y8 = 0.0;"
                      "gl_FragColor = vec4(xY, 0.0, 0.0, 1.0);}";
    const char* black = "precision mediump float;void main(){float xY = 1.0;float y8 = 0.0;"
                        "gl_FragColor = vec4(y8, 0.0, 0.0, 1.0);}";
    // The character codes go from 120, 89 to 121, 56: one up, then 33 down, which cancels in a
    // hash that weights each character 33 times the next. If the hash ever changes so that the two
    // differ, this stops the test, since it would no longer exercise a collision.
    ASSERT_EQ(RqShaderStringHash(red), RqShaderStringHash(black));
    const char* vertex = "attribute vec3 Position;void main(){gl_Position = vec4(Position,1.0);}";
    // The order decides ownership: the first red program compiles the fragment shader, the black
    // one must compile its own in spite of the equal hash, and the second red one borrows from the
    // first.
    EmuProgramEntry* a = EmuCreateProgram(red, vertex);
    EmuProgramEntry* b = EmuCreateProgram(black, vertex);
    EmuProgramEntry* c = EmuCreateProgram(red, vertex);
    RenderQueue::Finish(q);
    ASSERT_EQ(b->shader->buildState.load(), RQ_BUILD_OK);
    EXPECT_NE(a->shader->fragmentShader, b->shader->fragmentShader);
    EXPECT_EQ(b->shader->ownsFragmentShader, 1);
    EXPECT_EQ(a->shader->fragmentShader, c->shader->fragmentShader);
    EXPECT_EQ(c->shader->ownsFragmentShader, 0);
    EXPECT_EQ(c->shader->vertexShader, a->shader->vertexShader);

    Clear(0, 0, 1);
    EmuUseProgram(b);
    FullQuad();
    std::vector<uint8_t> pixels = ReadAll();
    // Black on a blue clear shows that the program ran its own source; a mix-up with the colliding
    // text would give red.
    EXPECT_TRUE(Near(Texel(pixels, 16, 16), 0, 0, 0));
    // Deleting the program that compiled a shared shader leaves it working for the other.
    RqShaderDelete(a->shader);
    EmuUseProgram(c);
    FullQuad();
    pixels = ReadAll();
    EXPECT_TRUE(Near(Texel(pixels, 16, 16), 255, 0, 0));
    EmuUseProgram(nullptr);
    // The first program's shader is already deleted, so only two remain here, while all three
    // entries still have to be freed below.
    for (EmuProgramEntry* e : {b, c})
        RqShaderDelete(e->shader);
    RenderQueue::Finish(q);
    for (EmuProgramEntry* e : {a, b, c})
        GameFree(e);
}

TEST_F(EmuGLTest, ProgramCacheFindsKeysByBucketAndPrebuildsOnce)
{
    const uint32_t k1 = EMU_TEXTURE | EMU_VERTEX_COLOUR | EMU_NO_VERTEX_COLOUR;
    const uint32_t k2 = k1 | EMU_DIR_LIGHT2 | EMU_LIGHTING; // same low byte: same bucket
    const uint32_t keys[3] = {k1, k2, k1};
    EmuPrebuildPrograms(keys, 3);
    // The list names k1 twice but gives two builds. Six draws for two programs means three for
    // each newly built one.
    EXPECT_EQ(Ran(rqBuildShader), 2u);
    EXPECT_EQ(Ran(rqDrawNonIndexed), 6u);
    ASSERT_NE(EmuFindProgram(k1), nullptr);
    ASSERT_NE(EmuFindProgram(k2), nullptr);
    EXPECT_NE(EmuFindProgram(k1), EmuFindProgram(k2));
    EXPECT_EQ(EmuFindProgram(k1)->shader->buildState.load(), RQ_BUILD_OK);
    EXPECT_EQ(gEmu.blendShadow, 0);
    // Already cached: nothing is built or drawn.
    EmuPrebuildPrograms(keys, 2);
    // The counts are running totals, so equal numbers mean that the second call added nothing.
    EXPECT_EQ(Ran(rqBuildShader), 2u);
    EXPECT_EQ(Ran(rqDrawNonIndexed), 6u);
    // The immediate-mode state selects the cached program.
    EmuEnable(EMU_GL_TEXTURE_2D);
    FullQuad();
    EXPECT_EQ(Ran(rqBuildShader), 2u);
    EXPECT_EQ(EmuCurrentProgram(), EmuFindProgram(k1)->shader);
}

TEST_F(EmuGLTest, ListedKeysArePrebuiltFromTheSettingsChoiceOfFile)
{
    testkit::TempFolders folders;
    // 0x2a31 is listed twice, so four entries give three builds. The other file holds a key that
    // is not in this one, which shows which of the two was read.
    folders.WriteData("scache_small.txt", testkit::ShaderKeyListText({0x4000031, 0x2a31, 0x31, 0x2a31}));
    folders.WriteData("scache_small_low.txt", testkit::ShaderKeyListText({0x10}, true, true));
    folders.Install();
    const int32_t saved = CMobileSettings::rows[0].value;
    CMobileSettings::rows[0].value = 1;
    PrebuildListedPrograms();
    RenderQueue::Finish(q);
    for (uint32_t key : {0x4000031u, 0x2a31u, 0x31u}) {
        EmuProgramEntry* e = EmuFindProgram(key);
        ASSERT_NE(e, nullptr) << std::hex << key;
        EXPECT_EQ(e->shader->buildState.load(), RQ_BUILD_OK) << std::hex << key;
    }
    EXPECT_EQ(Ran(rqBuildShader), 3u);
    // With the setting at 1 the low list must stay untouched; setting it to 0 below makes the same
    // call load that key.
    EXPECT_EQ(EmuFindProgram(0x10), nullptr);
    CMobileSettings::rows[0].value = 0;
    PrebuildListedPrograms();
    EXPECT_NE(EmuFindProgram(0x10), nullptr);
    CMobileSettings::rows[0].value = saved;
}

TEST_F(EmuGLTest, UploadFollowsTheStateRules)
{
    // Untextured sphere map: half the coefficient.
    const float camera[3] = {0, 0, 5};
    EmuSetCameraPosition(camera);
    EmuSetEnvMap(nullptr, 0, 0.4f);
    EXPECT_TRUE(EmuSelectProgram(false));
    EXPECT_FLOAT_EQ(EmuCurrentProgram()->uniforms[RQU_ENV_MAP_COEFFICIENT].value[0], 0.2f);
    EmuClearEnvMap();

    // The first directional light's back direction is its position times -0.2.
    EmuEnable(EMU_GL_LIGHTING);
    EmuEnable(EMU_GL_LIGHT0);
    // The last component is 0, which in GL marks a directional light. The back direction then has
    // z = 10 * -0.2 = -2.
    const float position[4] = {0, 0, 10, 0};
    EmuLight(EMU_GL_LIGHT0, EMU_GL_POSITION, position);
    EXPECT_TRUE(EmuSelectProgram(true));
    const float* back = EmuCurrentProgram()->uniforms[RQU_DIR_BACK_LIGHT_DIRECTION].value;
    EXPECT_FLOAT_EQ(back[0], 0.0f);
    EXPECT_FLOAT_EQ(back[2], -2.0f);
    EXPECT_NE(EmuFindProgram(EMU_LIGHTING | EMU_DIR_LIGHT1 | EMU_VERTEX_COLOUR), nullptr);
    // A draw without normals gets no directional light.
    EXPECT_TRUE(EmuSelectProgram(false));
    // The earlier selection without normals ran before lighting was enabled, so within this test
    // the key can only come from the call just above.
    EXPECT_NE(EmuFindProgram(EMU_LIGHTING | EMU_VERTEX_COLOUR), nullptr);
}

TEST_F(EmuGLTest, DeviceAlphaTestTakesTheTestOutOfTheKey)
{
    gRqCaps.hasQcomAlphaTest = 1;
    EmuEnable(EMU_GL_TEXTURE_2D);
    EmuEnable(EMU_GL_ALPHA_TEST);
    EmuSetTextureBias(1);
    EXPECT_TRUE(EmuSelectProgram(false));
    EXPECT_NE(EmuFindProgram(EMU_TEXTURE | EMU_TEXTURE_BIAS | EMU_VERTEX_COLOUR), nullptr);
    // The device does the alpha test as separate state, so one program serves draws with and
    // without it, and the key must not carry the flag.
    EXPECT_EQ(EmuFindProgram(EMU_TEXTURE | EMU_TEXTURE_BIAS | EMU_VERTEX_COLOUR | EMU_ALPHA_TEST), nullptr);
    // A custom program switches the device test off.
    EmuProgramEntry* custom = EmuCreateProgram("precision mediump float;void main(){gl_FragColor = vec4(1.0);}",
                                               "attribute vec3 Position;void main(){gl_Position = vec4(Position,1.0);}");
    EmuUseProgram(custom);
    EXPECT_TRUE(EmuSelectProgram(false));
    EXPECT_EQ(EmuCurrentProgram(), custom->shader);
    EmuUseProgram(nullptr);
    // One command switches the test on for the first selection and one switches it off for the
    // custom program.
    EXPECT_EQ(Ran(rqSetAlphaTest), 2u);
    gRqCaps.hasQcomAlphaTest = 0;
    RqShaderDelete(custom->shader);
    RenderQueue::Finish(q);
    GameFree(custom);
}

// Eight vertices: two quads side by side over the target, white.
struct QuadMesh {
    // Vertices 0 to 3 cover the left half and 4 to 7 the right half. The edge at x = 0 is stored
    // twice, so the quads share no index and can be drawn separately.
    float vertices[8][3] = {{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-1, 1, 0},
                            {0, -1, 0},  {1, -1, 0}, {1, 1, 0}, {0, 1, 0}};
};

EmuMesh* MakeQuadMesh(const QuadMesh& quads, const void* indices, uint32_t glType, uint32_t count, int32_t noGroup)
{
    // The mesh description is collected in shared state, so it is reset first to keep out anything
    // from the previous mesh, and EmuMeshCreate comes last to turn it into a mesh. Positions are
    // three floats, hence the stride of 12 bytes. With null `indices` the mesh gets no index data.
    EmuMeshReset();
    EmuMeshSetVertices(const_cast<float*>(&quads.vertices[0][0]), sizeof(quads.vertices), 8, 12);
    EmuMeshSetAttribute(0, 3, 0x1406, 0, 0);
    if (indices)
        EmuMeshSetIndices(indices, glType, count);
    return EmuMeshCreate(noGroup, 0);
}

TEST_F(EmuGLTest, IndexedQuadsDrawOneFanPerQuad)
{
    QuadMesh quads;
    const uint16_t indices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    EmuMesh* mesh = MakeQuadMesh(quads, indices, 0x1403, 8, 0);
    ASSERT_NE(mesh->group, nullptr);
    Clear(0, 0, 0);
    EmuColour4(0, 1, 0, 1);
    uint32_t before = RqDrawCallCount();
    EmuMeshDraw(mesh, 7);
    std::vector<uint8_t> pixels = ReadAll();
    // Eight indices at four per quad make two draws. The count is read after ReadAll, when the
    // render thread has carried them out.
    EXPECT_EQ(RqDrawCallCount() - before, 2u);
    EXPECT_TRUE(Near(Texel(pixels, 3, 3), 0, 255, 0));
    EXPECT_TRUE(Near(Texel(pixels, 28, 28), 0, 255, 0));
    // A range of the second quad only.
    Clear(0, 0, 0);
    EmuMeshDrawRange(mesh, mesh, 7, 4, 4);
    pixels = ReadAll();
    EXPECT_TRUE(Near(Texel(pixels, 3, 3), 0, 0, 0));
    EXPECT_TRUE(Near(Texel(pixels, 28, 28), 0, 255, 0));
    // A range past the indices is refused.
    before = RqDrawCallCount();
    // First index 6 plus 4 makes 10, past the 8 there are. The whole range is refused rather than
    // cut short, so the draw count must not move.
    EmuMeshDrawRange(mesh, mesh, 7, 6, 4);
    RenderQueue::Finish(q);
    EXPECT_EQ(RqDrawCallCount(), before);
    EmuMeshDestroy(mesh);
}

TEST_F(EmuGLTest, BatchedMeshDrawsFromCopiesUntilItsGroupIsUploaded)
{
    QuadMesh quads;
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    EmuSetMeshBatching(1);
    EmuMesh* batched = MakeQuadMesh(quads, indices, 0x1403, 6, 0);
    EXPECT_EQ(batched->group, nullptr);
    EmuMeshDraw(batched, 4); // skipped while batching
    EXPECT_EQ(Ran(rqDrawIndexed), 0u);
    EmuSetMeshBatching(0); // small group: stays open
    EXPECT_EQ(batched->group, nullptr);
    Clear(0, 0, 0);
    EmuColour4(1, 0, 0, 1);
    EmuMeshDraw(batched, 4);
    std::vector<uint8_t> pixels = ReadAll();
    EXPECT_TRUE(Near(Texel(pixels, 3, 3), 255, 0, 0));
    // The six indices use vertices 0 to 3 only, so the right half keeps the clear colour.
    EXPECT_TRUE(Near(Texel(pixels, 28, 3), 0, 0, 0));

    // An unbatched mesh closes and uploads the open group first.
    EmuMesh* single = MakeQuadMesh(quads, indices, 0x1403, 6, 0);
    ASSERT_NE(batched->group, nullptr);
    ASSERT_NE(single->group, nullptr);
    EXPECT_NE(batched->group, single->group);
    Clear(0, 0, 0);
    EmuMeshDraw(batched, 4);
    pixels = ReadAll();
    EXPECT_TRUE(Near(Texel(pixels, 3, 3), 255, 0, 0));
    EmuMeshDestroy(batched);
    EmuMeshDestroy(single);

    // A mesh destroyed before its group is uploaded leaves nothing behind.
    EmuSetMeshBatching(1);
    EmuMesh* dropped = MakeQuadMesh(quads, indices, 0x1403, 6, 0);
    // The mesh goes while batching is still on, so closing the batch below must cope with a member
    // that no longer exists.
    EmuMeshDestroy(dropped);
    EmuSetMeshBatching(0);
}

TEST_F(EmuGLTest, WideIndicesAreNeverNarrowed)
{
    // 32-bit indices that fit 16 bits become 16-bit ones.
    QuadMesh quads;
    const uint32_t small[6] = {0, 1, 2, 0, 2, 3};
    EmuMesh* narrow = MakeQuadMesh(quads, small, 0x1405, 6, 1);
    EXPECT_EQ(narrow->wideIndices, 0);
    // The largest index is 3, so six indices are stored at 2 bytes each.
    EXPECT_EQ(narrow->indexBytes, 12u);
    EmuMeshDestroy(narrow);

    // 70000 vertices; one triangle over the right half uses indices above 65535.
    std::vector<float> vertices(70000 * 3, 0.0f);
    auto put = [&](uint32_t i, float x, float y) {
        vertices[i * 3] = x;
        vertices[i * 3 + 1] = y;
    };
    // The other vertices all stay at the origin. Were the indices cut to 16 bits, 65600 would
    // become 64, 66000 would become 464 and 69999 would become 4463, all at the origin, and both
    // triangles would collapse to nothing.
    put(3, -1, -1);
    put(65600, 1, -1);
    put(69999, 1, 1);
    put(66000, -1, 1);
    const uint32_t wide[6] = {3, 65600, 69999, 3, 69999, 66000};
    EmuMeshReset();
    EmuMeshSetVertices(vertices.data(), static_cast<uint32_t>(vertices.size() * 4), 70000, 12);
    EmuMeshSetAttribute(0, 3, 0x1406, 0, 0);
    EmuMeshSetIndices(wide, 0x1405, 6);
    EmuMesh* mesh = EmuMeshCreate(0, 0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->wideIndices, 1);
    // A mesh that keeps 32-bit indices stays out of the shared groups, even though grouping was
    // not refused when it was created.
    EXPECT_EQ(mesh->group, nullptr);
    RenderQueue::Finish(q);
    const bool driverHasWide = gRqCaps.hasElementIndexUint != 0;
    // Clearing the flag forces the path for devices without 32-bit indices even where the driver
    // has them. The opposite cannot be forced, so that pass is skipped when the driver lacks
    // support.
    for (uint8_t useExtension : {uint8_t(1), uint8_t(0)}) {
        if (useExtension && !driverHasWide)
            continue;
        gRqCaps.hasElementIndexUint = useExtension;
        Clear(0, 0, 0);
        EmuColour4(0, 0, 1, 1);
        EmuMeshDraw(mesh, 4);
        std::vector<uint8_t> pixels = ReadAll();
        EXPECT_TRUE(Near(Texel(pixels, 3, 3), 0, 0, 255)) << int(useExtension);
        EXPECT_TRUE(Near(Texel(pixels, 28, 28), 0, 0, 255)) << int(useExtension);
        // A strip over the same vertices, split into a list.
        Clear(0, 0, 0);
        EmuMeshDrawRange(mesh, mesh, 5, 0, 3);
        pixels = ReadAll();
        // The first three indices are bottom left, bottom right and top right, so only the lower
        // right triangle is filled and the upper left probe stays black.
        EXPECT_TRUE(Near(Texel(pixels, 28, 3), 0, 0, 255)) << int(useExtension);
        EXPECT_TRUE(Near(Texel(pixels, 3, 28), 0, 0, 0)) << int(useExtension);
    }
    // The flag is global, so the driver's real value goes back before anything else draws.
    gRqCaps.hasElementIndexUint = driverHasWide;
    EmuMeshDestroy(mesh);
}

TEST_F(EmuGLTest, ImmediateBatchKeepsOneFormPerArray)
{
    Clear(0, 0, 0);
    EmuBegin(4);
    const uint8_t red[4] = {255, 0, 0, 255};
    EmuColour4ub(red);
    EmuVertex3(-1, -1, 0);
    EmuColour4ub(red);
    EmuVertex3(1, -1, 0);
    EmuColour4(0, 1, 0, 1); // another form: dropped
    EmuColour4ub(red);
    EmuVertex2(1, 1); // another form: dropped
    EmuVertex3(1, 1, 0);
    // Three colours of 4 bytes and three positions of 12 bytes. The dropped calls would have added
    // 16 and 8 bytes and put the arrays out of step. The lengths have to be read before EmuEnd,
    // while the batch is still open.
    EXPECT_EQ(gEmuImmediate.arrays[EMU_ARRAY_COLOUR].length, 12u);
    EXPECT_EQ(gEmuImmediate.arrays[EMU_ARRAY_POSITION].length, 36u);
    EmuEnd();
    std::vector<uint8_t> pixels = ReadAll();
    EXPECT_TRUE(Near(Texel(pixels, 28, 3), 255, 0, 0));
    EXPECT_TRUE(Near(Texel(pixels, 3, 28), 0, 0, 0));
    EXPECT_FALSE(gEmu.stateFlags & EMU_S_IN_BATCH);
    // A line loop draws as a triangle list; a batch without positions still draws (nothing).
    EXPECT_EQ(EmuPrimitiveCode(2), RQ_TRIANGLES);
    EmuBegin(4);
    EmuEnd();
}

} // namespace
