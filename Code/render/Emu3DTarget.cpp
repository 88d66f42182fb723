#include "Code/render/Emu3DTarget.h"

#include <cstring>

#include "Code/render/EmuDraw.h"
#include "Code/render/EmuPrograms.h"
#include "Code/render/EmuState.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqBindings.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqShader.h"
#include "Code/render/RqTarget.h"
#include "Code/render/RqTexture.h"
#include "Code/render/SgDevice.h"
#include "OS/OsDevice.h"

Emu3DTargetState gEmu3DTarget = {
    nullptr, 0, 0, nullptr, nullptr, 0, 0,
    {1, 1, 1}, {0, 0, 0},
    {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
    0.0f,
    {nullptr, nullptr, nullptr, nullptr},
    {0, 0, 0, 1},
    1.0f, 0,
};

const char* const kEmu3DVertexSource =
    "precision highp float;attribute vec3 Position;attribute vec2 TexCoord0;varying mediump vec2 Out_Tex0;varying "
    "mediump float Out_Z;void main() {\tgl_Position = vec4(Position.xy, 0.0, 1.0);\tOut_Z = Position.z;\tOut_Tex0 = "
    "TexCoord0;}";

const char* const kEmu3DFragmentSources[EMU3D_PROGRAM_COUNT] = {
    "precision mediump float;uniform sampler2D Diffuse;varying mediump vec2 Out_Tex0;uniform mediump vec3 "
    "ContrastMult;uniform mediump vec3 ContrastAdd;void main(){\tgl_FragColor = texture2D(Diffuse, Out_Tex0);"
    "\tgl_FragColor.xyz = gl_FragColor.xyz * ContrastMult + ContrastAdd;}",

    "precision mediump float;uniform sampler2D Diffuse;varying mediump vec2 Out_Tex0;uniform mediump vec4 RedGrade;"
    "uniform mediump vec4 GreenGrade;uniform mediump vec4 BlueGrade;void main(){\tvec4 color = texture2D(Diffuse, "
    "Out_Tex0);\tgl_FragColor.x = dot(color, RedGrade);\tgl_FragColor.y = dot(color, GreenGrade);\tgl_FragColor.z = "
    "dot(color, BlueGrade);\tgl_FragColor.w = color.w;}",

    "precision mediump float;uniform sampler2D Diffuse;varying mediump vec2 Out_Tex0;varying mediump float Out_Z;"
    "uniform mediump vec4 RedGrade;uniform mediump vec4 GreenGrade;uniform mediump vec4 BlueGrade;void main(){"
    "\tvec2 dist = vec2(0.001, 0.001) * Out_Z;\tvec4 color = texture2D(Diffuse, Out_Tex0) * 0.25;"
    "\tcolor += texture2D(Diffuse, Out_Tex0 + dist) * 0.175;\tcolor += texture2D(Diffuse, Out_Tex0 - dist) * 0.175;"
    "\tcolor += texture2D(Diffuse, Out_Tex0 + vec2(dist.x, -dist.y)) * 0.2;"
    "\tcolor += texture2D(Diffuse, Out_Tex0 + vec2(-dist.x, dist.y)) * 0.2;\tgl_FragColor.x = dot(color, RedGrade);"
    "\tgl_FragColor.y = dot(color, GreenGrade);\tgl_FragColor.z = dot(color, BlueGrade);\tgl_FragColor.w = color.w;}",

    "precision mediump float;uniform sampler2D Diffuse;varying mediump vec2 Out_Tex0;uniform mediump vec4 RedGrade;"
    "void main(){\tvec4 color = texture2D(Diffuse, Out_Tex0);\tgl_FragColor = vec4(0.0, 0.0, 0.0, (1.0 - color.x) * "
    "RedGrade.w);}",
};

namespace {

void AppendWord(uint32_t id, uint32_t word) { RqAppendWords(id, &word, 1); }

void MakePrograms()
{
    Emu3DTargetState& s = gEmu3DTarget;
    for (uint32_t i = 0; i < EMU3D_PROGRAM_COUNT; i++)
        if (!s.programs[i])
            s.programs[i] = EmuCreateProgram(kEmu3DFragmentSources[i], kEmu3DVertexSource);
}

void ClearCurrent(uint32_t flags, const float* colour)
{
    RqClear(flags, colour, gEmu3DTarget.clearDepth, gEmu3DTarget.clearStencil);
}

void SelectTexture0(RqTexture* texture)
{
    if (texture) {
        texture->Select(0);
        return;
    }
    gRqBindings.currentTexture[0] = nullptr;
    RenderQueue* q = gRenderQueue;
    q->Begin(rqSelectTexture);
    q->PutPtr(nullptr);
    q->PutU32(0);
    q->Commit();
}

void FullScreenStrip(float z)
{
    EmuBegin(5);
    EmuTexCoord2(0, 1);
    EmuVertex3(-1, 1, z);
    EmuTexCoord2(1, 1);
    EmuVertex3(1, 1, z);
    EmuTexCoord2(0, 0);
    EmuVertex3(-1, -1, z);
    EmuTexCoord2(1, 0);
    EmuVertex3(1, -1, z);
    EmuEnd();
}

void DeleteTargets()
{
    Emu3DTargetState& s = gEmu3DTarget;
    if (s.maskTarget)
        RqTargetDelete(s.maskTarget);
    if (s.target)
        RqTargetDelete(s.target);
    s.maskTarget = nullptr;
    s.target = nullptr;
}

} // namespace

void Emu3DTargetSetSize(uint32_t width, uint32_t height)
{
    Emu3DTargetState& s = gEmu3DTarget;
    if (width == s.width && height == s.height)
        return;
    // Without a queue no target can be made (the frame may run before the render side starts).
    if (!gRenderQueue)
        return;
    const bool existed = s.target != nullptr;
    if (existed)
        DeleteTargets();
    if (width == 0 || height == 0) {
        s.width = 0;
        s.height = 0;
        return;
    }
    if (!existed) {
        MakePrograms();
        if (gRqCaps.adrenoWorkarounds && !s.dummyTarget)
            s.dummyTarget = RqTargetCreate(32, 32, 1, 0);
    }
    s.width = width;
    s.height = height;
    s.target = RqTargetCreate(width, height, 1, 2);
    if (!s.target) {
        s.width = 0;
        s.height = 0;
        return;
    }
    RqTargetSelect(s.target, 0);
    const float black[4] = {0, 0, 0, 0};
    ClearCurrent(1, black);
}

int32_t Emu3DTargetIsActive() { return gEmu3DTarget.target ? 1 : 0; }

int32_t Emu3DTargetIsPending() { return gEmu3DTarget.target && !gEmu3DTarget.shown ? 1 : 0; }

void Emu3DTargetShow()
{
    Emu3DTargetState& s = gEmu3DTarget;
    if (s.shown || !s.target)
        return;
    RqAppendDiscardFramebuffer();
    RqTargetSelect(nullptr, 0);

    EmuProgramEntry* program;
    if (s.grading) {
        program = s.programs[s.blur != 0.0f ? EMU3D_PROGRAM_BLURRED_GRADE : EMU3D_PROGRAM_GRADE];
        EmuSetProgramUniform(program, RQU_RED_GRADE, 4, s.redGrade);
        EmuSetProgramUniform(program, RQU_GREEN_GRADE, 4, s.greenGrade);
        EmuSetProgramUniform(program, RQU_BLUE_GRADE, 4, s.blueGrade);
    } else {
        program = s.programs[EMU3D_PROGRAM_CONTRAST];
        EmuSetProgramUniform(program, RQU_CONTRAST_MULT, 3, s.contrastMult);
        EmuSetProgramUniform(program, RQU_CONTRAST_ADD, 3, s.contrastAdd);
    }
    EmuUseProgram(program);

    AppendWord(rqEnableDepthRead, 0);
    const bool blendWasOn = gEmu.blendShadow != 0;
    if (blendWasOn)
        AppendWord(rqEnableBlend, 0);
    AppendWord(rqSetCull, 0);

    RqTexture* previous = gRqBindings.currentTexture[0];
    s.target->texture->Select(0);
    FullScreenStrip(s.blur);

    EmuUseProgram(nullptr);
    if (gEmu.stateFlags & EMU_S_DEPTH_TEST)
        AppendWord(rqEnableDepthRead, 1);
    if (blendWasOn)
        AppendWord(rqEnableBlend, 1);
    SelectTexture0(previous);
    s.shown = 1;
}

void Emu3DTargetEndFrame()
{
    Emu3DTargetShow();
    gEmu3DTarget.shown = 0;
}

void Emu3DTargetBegin()
{
    Emu3DTargetState& s = gEmu3DTarget;
    if (s.dummyTarget) {
        RqTargetSelect(s.dummyTarget, 0);
        const float black[4] = {0, 0, 0, 1};
        ClearCurrent(1, black);
    }
    if (s.target)
        RqTargetSelect(s.target, 0);
}

void Emu3DTargetMarkShown()
{
    gEmu3DTarget.shown = 1;
    RqTargetSelect(nullptr, 0);
    ClearCurrent(2, gEmu3DTarget.clearColour);
}

void Emu3DTargetSetContrast(float mr, float mg, float mb, float ar, float ag, float ab)
{
    Emu3DTargetState& s = gEmu3DTarget;
    s.grading = 0;
    const float mult[3] = {mr, mg, mb}, add[3] = {ar, ag, ab};
    std::memcpy(s.contrastMult, mult, sizeof(mult));
    std::memcpy(s.contrastAdd, add, sizeof(add));
}

void Emu3DTargetSetGrade(const float* red, const float* green, const float* blue)
{
    Emu3DTargetState& s = gEmu3DTarget;
    s.grading = 1;
    std::memcpy(s.redGrade, red, sizeof(s.redGrade));
    std::memcpy(s.greenGrade, green, sizeof(s.greenGrade));
    std::memcpy(s.blueGrade, blue, sizeof(s.blueGrade));
}

void Emu3DTargetSetBlur(float z) { gEmu3DTarget.blur = z; }

void Emu3DTargetBeginMask()
{
    Emu3DTargetState& s = gEmu3DTarget;
    if (!s.target)
        return;
    if (!s.maskTarget)
        s.maskTarget = RqTargetCreateSharedDepth(s.width, s.height, 1, s.target);
    if (!s.maskTarget)
        return;
    RqTargetSelect(s.maskTarget, 0);
    const float white[4] = {1, 1, 1, 1};
    ClearCurrent(1, white);
}

void Emu3DTargetApplyMask(float strength)
{
    Emu3DTargetState& s = gEmu3DTarget;
    if (!s.target || !s.maskTarget)
        return;
    if (s.dummyTarget) {
        RqTargetSelect(s.dummyTarget, 0);
        const float black[4] = {0, 0, 0, 1};
        ClearCurrent(1, black);
    }
    RqTargetSelect(s.target, 0);

    EmuProgramEntry* program = s.programs[EMU3D_PROGRAM_MASK];
    const float grade[4] = {strength, strength, strength, strength};
    EmuSetProgramUniform(program, RQU_RED_GRADE, 4, grade);
    EmuUseProgram(program);
    AppendWord(rqEnableDepthRead, 0);
    const bool blendWasOn = gEmu.blendShadow != 0;
    AppendWord(rqEnableBlend, 1);
    const uint32_t factors[2] = {4, 5};
    RqAppendWords(rqBlendFunc, factors, 2);
    AppendWord(rqSetCull, 0);

    RqTexture* previous = gRqBindings.currentTexture[0];
    s.maskTarget->texture->Select(0);
    FullScreenStrip(s.blur);

    EmuUseProgram(nullptr);
    if (gEmu.stateFlags & EMU_S_DEPTH_TEST)
        AppendWord(rqEnableDepthRead, 1);
    GlResetCachedBlend();
    AppendWord(rqEnableBlend, blendWasOn ? 1 : 0);
    SelectTexture0(previous);
}

void Emu3DTargetShutdown()
{
    Emu3DTargetState& s = gEmu3DTarget;
    if (gRenderQueue) {
        DeleteTargets();
        if (s.dummyTarget)
            RqTargetDelete(s.dummyTarget);
        for (EmuProgramEntry*& program : s.programs) {
            if (program) {
                RqShaderDelete(program->shader);
                GameFree(program);
            }
        }
    }
    s.target = nullptr;
    s.maskTarget = nullptr;
    s.dummyTarget = nullptr;
    for (EmuProgramEntry*& program : s.programs)
        program = nullptr;
    s.width = 0;
    s.height = 0;
    s.shown = 0;
}

void EmuViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    const Emu3DTargetState& s = gEmu3DTarget;
    if (!s.target) {
        RqSetViewport(x, y, width, height);
        return;
    }
    if (s.shown)
        return;
    const uint32_t sw = static_cast<uint32_t>(OsScreenWidth());
    const uint32_t sh = static_cast<uint32_t>(OsScreenHeight());
    auto scale = [](uint32_t v, uint32_t target, uint32_t screen) -> uint32_t {
        return screen == 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(v) * target / screen);
    };
    RqSetViewport(scale(x, s.width, sw), scale(y, s.height, sh), scale(width, s.width, sw),
                  scale(height, s.height, sh));
}

void EmuClear(uint32_t glMask)
{
    uint32_t flags = 0;
    if (glMask & 0x4000)
        flags |= 1;
    if (glMask & 0x0100)
        flags |= 2;
    if (glMask & 0x0400)
        flags |= 4;
    if (flags)
        ClearCurrent(flags, gEmu3DTarget.clearColour);
}

void EmuClearColour(float r, float g, float b, float a)
{
    const float colour[4] = {r, g, b, a};
    std::memcpy(gEmu3DTarget.clearColour, colour, sizeof(colour));
}

const void* EmuNoOp(const void* value) { return value; }

void EmuSetRenderSize(int32_t width, int32_t height)
{
    Emu3DTargetSetSize(width > 0 ? static_cast<uint32_t>(width) : 0, height > 0 ? static_cast<uint32_t>(height) : 0);
}

int32_t EmuIsRenderTargetActive() { return Emu3DTargetIsActive(); }

void EmuResolveRenderTarget(int32_t) { Emu3DTargetShow(); }

void EmuBeginShadowPass() { Emu3DTargetBeginMask(); }

void EmuEndShadowPass(float strength) { Emu3DTargetApplyMask(strength); }
