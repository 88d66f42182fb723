/*
 * Drives the GL-style state calls and checks the state they leave in gEmu, the shader key derived
 * from it, and the bytes that buffer calls add to the render queue. Most checks read the writer's
 * side directly; those on values the render thread sets wait with Finish first. The tests count on
 * the fixture's fresh state, and within a test later steps build on what earlier ones left enabled
 * or on a matrix stack.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Code/frontend/FrontEndOptions.h"
#include "Code/render/EmuState.h"
#include "Code/render/RqBindings.h"
#include "Code/render/RqBuffer.h"
#include "tests/Code/render/EmuGLFixture.h"

namespace {

using rendertest::EmuGLTest;

TEST_F(EmuGLTest, KeyFinalisationFollowsTheStateRules)
{
    // Cleared here so that the alpha modulation part further down starts without per-vertex
    // colours.
    gEmu.stateFlags &= ~EMU_S_VERTEX_COLOURS;
    EmuEnable(EMU_GL_LIGHTING);
    EmuFlags k = EmuFinaliseKey();
    EXPECT_TRUE(k & EMU_VERTEX_COLOUR);
    EXPECT_FALSE(k & EMU_COLOUR_EMISSIVE);
    // With lighting on, colour material switches the colour source from vertex colours to
    // emissive.
    EmuEnable(EMU_GL_COLOR_MATERIAL);
    k = EmuFinaliseKey();
    EXPECT_FALSE(k & EMU_VERTEX_COLOUR);
    EXPECT_TRUE(k & EMU_COLOUR_EMISSIVE);
    EXPECT_EQ(gEmu.flags & (EMU_VERTEX_COLOUR | EMU_COLOUR_EMISSIVE), 0u); // the word itself is left alone

    EmuDisable(EMU_GL_LIGHTING);
    EmuSetTextureBias(1);
    // Colour material is still enabled, but without lighting the key goes back to vertex colours.
    EXPECT_EQ(EmuFinaliseKey(), EMU_VERTEX_COLOUR); // no texture: no bias
    EmuSetCameraNormals(1);
    EXPECT_EQ(EmuFinaliseKey(), EMU_VERTEX_COLOUR); // camera normals only with the alpha test
    EmuEnable(EMU_GL_TEXTURE_2D);
    EmuSetReflectionPass(1);
    // The texture would now allow the bias set earlier; it is the reflection pass that keeps it
    // out of the key.
    EXPECT_EQ(EmuFinaliseKey(), EMU_TEXTURE | EMU_VERTEX_COLOUR | EMU_REFLECTION_PASS);

    // Alpha modulation turns blending on and needs per-vertex colours to stay in the key.
    EmuSetReflectionPass(0);
    EmuSetTextureBias(0);
    EmuSetAlphaModulate(0.5f);
    // A second call before any end: the calls nest, so it takes two ends to switch modulation off.
    EmuSetAlphaModulate(0.25f);
    // The bit is set in gEmu.flags all the same; only the finalised key leaves it out while there
    // are no vertex colours.
    EXPECT_FALSE(EmuFinaliseKey() & EMU_ALPHA_MODULATE);
    EXPECT_EQ(gEmu.blendShadow, 1);
    gEmu.stateFlags |= EMU_S_VERTEX_COLOURS;
    EXPECT_TRUE(EmuFinaliseKey() & EMU_ALPHA_MODULATE);
    EmuEndAlphaModulate();
    EXPECT_TRUE(gEmu.flags & EMU_ALPHA_MODULATE);
    EmuEndAlphaModulate();
    EXPECT_FALSE(gEmu.flags & EMU_ALPHA_MODULATE);
}

TEST_F(EmuGLTest, CapabilitiesAnswerFromTheirWords)
{
    // LIGHT0 + 7 is the last light that is accepted; LIGHT0 + 8 is tried separately below.
    struct Case {
        uint32_t code;
    } codes[] = {{EMU_GL_LIGHTING}, {EMU_GL_COLOR_MATERIAL}, {EMU_GL_DEPTH_TEST}, {EMU_GL_ALPHA_TEST},
                 {EMU_GL_BLEND},    {EMU_GL_TEXTURE_2D},     {EMU_GL_LIGHT0 + 7}};
    for (const Case& c : codes) {
        // Holds only because the fixture starts from fresh state and no code in the list has been
        // enabled yet.
        EXPECT_EQ(EmuIsEnabled(c.code), 0) << std::hex << c.code;
        EmuEnable(c.code);
        EXPECT_EQ(EmuIsEnabled(c.code), 1) << std::hex << c.code;
        EmuDisable(c.code);
        EXPECT_EQ(EmuIsEnabled(c.code), 0) << std::hex << c.code;
    }
    // The call is accepted but nothing is recorded, so the query still answers 0.
    EmuEnable(EMU_GL_NORMALIZE);
    EXPECT_EQ(EmuIsEnabled(EMU_GL_NORMALIZE), 0);
    EmuEnable(EMU_GL_LIGHT0 + 8);
    EXPECT_EQ(EmuIsEnabled(EMU_GL_LIGHT0 + 8), 0);
}

TEST_F(EmuGLTest, LightListsFollowTheVisualQuality)
{
    EmuEnable(EMU_GL_LIGHTING);
    // One light more than the key has directional bits for, so the lists have to leave one out.
    for (uint32_t i = 0; i < 4; i++)
        EmuEnable(EMU_GL_LIGHT0 + i);
    // The quality level is a static shared with other tests and is put back once the lists have
    // been checked.
    const int32_t saved = CFrontEndOptions::visualQualityLevel;
    const uint32_t dir = EMU_DIR_LIGHT1 | EMU_DIR_LIGHT2 | EMU_DIR_LIGHT3;
    CFrontEndOptions::visualQualityLevel = 2;
    EmuRebuildLightLists(true);
    EXPECT_EQ(gEmu.flags & dir, dir);
    // Rebuilding also clears the changed mark.
    EXPECT_FALSE(gEmu.stateFlags & EMU_S_LIGHTS_CHANGED);
    CFrontEndOptions::visualQualityLevel = 0;
    EmuRebuildLightLists(true);
    // At quality 0 the same four lights give only two directional bits.
    EXPECT_EQ(gEmu.flags & dir, EMU_DIR_LIGHT1 | EMU_DIR_LIGHT2);
    EmuRebuildLightLists(false);
    // With false, no directional bit stays although the lights are still enabled.
    EXPECT_EQ(gEmu.flags & dir, 0u);
    CFrontEndOptions::visualQualityLevel = saved;

    // A move from directional to point changes the lists; a colour change does not.
    const float white[4] = {1, 1, 1, 1}, point[4] = {0, 0, 1, 1};
    // Cleared by hand so that the checks below see only what each EmuLight call does.
    gEmu.stateFlags &= ~EMU_S_LIGHTS_CHANGED;
    EmuLight(EMU_GL_LIGHT0, EMU_GL_DIFFUSE, white);
    EXPECT_FALSE(gEmu.stateFlags & EMU_S_LIGHTS_CHANGED);
    const float twice[4] = {2, 2, 2, 2};
    EmuLight(EMU_GL_LIGHT0, EMU_GL_DIFFUSE, twice);
    EXPECT_FALSE(gEmu.stateFlags & EMU_S_LIGHTS_CHANGED);
    // An input of 2 is stored as 3.0: scaled by 1.5 and not clamped to 1. The global ambient below
    // has the same ratio, 0.5 to 0.75.
    EXPECT_FLOAT_EQ(gEmu.lights[0].diffuse[0], 3.0f);
    // The fourth component of 1 makes this a point light; a directional light has 0 there.
    EmuLight(EMU_GL_LIGHT0, EMU_GL_POSITION, point);
    EXPECT_TRUE(gEmu.stateFlags & EMU_S_LIGHTS_CHANGED);

    // Material: the back face is ignored; ambient scaled for the global ambient.
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    gEmu.materialChanged = 0;
    EmuMaterial(EMU_GL_BACK, EMU_GL_AMBIENT, grey);
    EXPECT_EQ(gEmu.materialChanged, 0);
    // Still the default ambient of 0.2, so the call for the back face wrote nothing.
    EXPECT_FLOAT_EQ(gEmu.materialAmbient[0], 0.2f);
    EmuMaterial(EMU_GL_FRONT_AND_BACK, EMU_GL_AMBIENT_AND_DIFFUSE, grey);
    EXPECT_EQ(gEmu.materialChanged, 1);
    EXPECT_FLOAT_EQ(gEmu.materialDiffuse[0], 0.5f);
    EmuLightModelAmbient(EMU_GL_LIGHT_MODEL_AMBIENT, grey);
    EXPECT_FLOAT_EQ(gEmu.globalAmbient[0], 0.75f);
}

TEST_F(EmuGLTest, MatrixStacksComposeAndGuardTheirEnds)
{
    EmuMatrixMode(EMU_GL_MODELVIEW);
    EmuTranslate(1, 2, 3);
    EmuScalef(2, 2, 2);
    float m[16];
    EmuGetMatrix(EMU_GL_MODELVIEW_MATRIX, m);
    // The scale acts after the translation: the translation column is scaled too.
    EXPECT_FLOAT_EQ(m[0], 2);
    // Elements 12 to 14 hold the translation: 1 * 2 = 2 and 3 * 2 = 6. With glScalef they would
    // have stayed 1 and 3.
    EXPECT_FLOAT_EQ(m[12], 2);
    EXPECT_FLOAT_EQ(m[14], 6);

    // A light position is stored in eye space.
    EmuLoadIdentity();
    EmuTranslate(0, 0, 5);
    const float position[4] = {1, 0, 0, 1};
    // The modelview matrix in force at the call is applied: (1, 0, 0) moved by 5 along z is stored
    // as (1, 0, 5).
    EmuLight(EMU_GL_LIGHT0, EMU_GL_POSITION, position);
    EXPECT_FLOAT_EQ(gEmu.lights[0].position[0], 1);
    EXPECT_FLOAT_EQ(gEmu.lights[0].position[2], 5);

    EmuMatrixMode(EMU_GL_PROJECTION);
    EmuOrtho(0, 2, 0, 2, -1, 1);
    EmuGetMatrix(EMU_GL_PROJECTION_MATRIX, m);
    // The scale is 2 / (2 - 0) = 1 and the offset is -(2 + 0) / (2 - 0) = -1.
    EXPECT_FLOAT_EQ(m[0], 1);
    EXPECT_FLOAT_EQ(m[12], -1);
    EmuLoadIdentity();
    EmuFrustum(-1, 1, -1, 1, 1, 3);
    EmuGetMatrix(EMU_GL_PROJECTION_MATRIX, m);
    // With near 1 and far 3, element 10 is -(3 + 1) / (3 - 1) = -2 and element 14 is -2 * 3 * 1 /
    // (3 - 1) = -3. The -1 in element 11 puts -z into w.
    EXPECT_FLOAT_EQ(m[10], -2);
    EXPECT_FLOAT_EQ(m[11], -1);
    EXPECT_FLOAT_EQ(m[14], -3);

    // Push-load keeps 15 floats and forces the last row of a scene matrix.
    float scene[16];
    // Each element differs from its neighbours, so a replaced one shows: elements 3 and 15 go in
    // as 4 and 16 and come back as 0 and 1, while element 13 keeps its 14.
    for (int i = 0; i < 16; i++)
        scene[i] = static_cast<float>(i + 1);
    EmuMatrixMode(EMU_GL_VIEW);
    EmuPushLoadMatrix(scene);
    EmuGetMatrix(EMU_GL_VIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[3], 0);
    EXPECT_FLOAT_EQ(m[13], 14);
    EXPECT_FLOAT_EQ(m[15], 1);
    EmuPopMatrix();

    // Eight entries: the eighth push and the pop past the bottom are refused.
    EmuMatrixMode(EMU_GL_MODELVIEW);
    // Seven of the nine pushes succeed and take top from 0 to 7; the other two are counted as
    // overflows.
    for (int i = 0; i < 9; i++)
        EmuPushMatrix();
    EXPECT_EQ(gEmu.stacks[EMU_STACK_OBJECT].top, 7);
    EXPECT_EQ(gEmu.stackOverflows, 2u);
    // Seven of the ten pops bring top back to 0 and three are counted as underflows. The bottom
    // entry keeps the translation by 5 made earlier.
    for (int i = 0; i < 10; i++)
        EmuPopMatrix();
    EXPECT_EQ(gEmu.stacks[EMU_STACK_OBJECT].top, 0);
    EXPECT_EQ(gEmu.stackUnderflows, 3u);
    EmuGetMatrix(EMU_GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[14], 5);
}

TEST_F(EmuGLTest, BufferCommandsAreFilteredOnTheWriterSide)
{
    RqVertexBuffer* vb = RqVertexBufferCreate(nullptr, 0);
    uint8_t* before = q->writePtr;
    RqVertexBufferSelect(vb);
    // The new buffer is already the selected one, so selecting it again queues nothing. Comparing
    // writePtr shows this without waiting for the render thread.
    EXPECT_EQ(q->writePtr, before);
    RqVertexBufferSelect(nullptr);
    RqVertexBufferSelect(vb);
    // Selecting null and then the buffer again are two real changes, at 12 bytes per command.
    EXPECT_EQ(q->writePtr - before, 2 * 12);

    RqVertexAttrib description[kRqAttribCount] = {};
    description[0] = {1, 0, {}, 3, 12, 0, 0};
    RqSetVertexDescription(description);
    before = q->writePtr;
    RqSetVertexDescription(description);
    EXPECT_EQ(q->writePtr, before);
    RqVertexBufferSelect(nullptr); // the source changed: the same description is sent again
    before = q->writePtr;
    RqSetVertexDescription(description);
    EXPECT_EQ(q->writePtr - before, 4 + 4 + 140);

    // Six index bytes travel as a size word of 8 and two zero bytes.
    RqIndexBuffer* ib = RqIndexBufferCreate(nullptr, 0);
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    before = q->writePtr;
    RqIndexBufferUpdate(ib, six, 6);
    uint32_t size;
    std::memcpy(&size, before + 12, 4);
    EXPECT_EQ(size, 8u);
    // The data starts after 12 bytes of command and the 4-byte size, rounded up to a multiple of
    // 8. With before at 0x1004, 0x1014 + 7 = 0x101B is masked to 0x1018.
    const uint8_t* block = reinterpret_cast<const uint8_t*>((reinterpret_cast<uintptr_t>(before) + 16 + 7) & ~7ull);
    EXPECT_EQ(std::memcmp(block, six, 6), 0);
    EXPECT_EQ(block[6], 0);
    EXPECT_EQ(block[7], 0);
    RenderQueue::Finish(q);
    // The stored size is the padded one, and it is read only after the render thread has run the
    // update.
    EXPECT_EQ(ib->size, 8u);
    EXPECT_NE(vb->glBuffer, 0u);
    RqIndexBufferDelete(ib);
    RqVertexBufferDelete(vb);
    // Deleting a selected buffer also clears the selection, so no binding points at a freed
    // buffer.
    EXPECT_EQ(gRqBindings.currentIndexBuffer, nullptr);
    EXPECT_EQ(gRqBindings.currentVertexBuffer, nullptr);

    // Primitive code 6 draws nothing.
    uint32_t draws = RqDrawCallCount();
    RqDrawNonIndexed(nullptr, 6, 0, 3);
    RenderQueue::Finish(q);
    EXPECT_EQ(RqDrawCallCount(), draws);
}

} // namespace
