/*
 * Lets the 3D scene be drawn into an offscreen target of its own size, then drawn to the screen as
 * a full-screen strip with a contrast, grade or blurred grade program. A second target sharing the
 * scene's depth holds a shadow mask, which is blended over the scene to darken it. Everything
 * works on gEmu3DTarget and appends commands to the render queue, so the order of calls is the
 * order of GPU work. In a frame, the scene is begun, a mask may be asked for, drawn and applied,
 * and the target is shown once before the end of the frame resets that. Selecting and clearing the
 * mask is put off until something needs it.
 */
#include "Code/render/Emu3DTarget.h"

#include <algorithm>
#include <climits>
#include <cmath>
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

// These defaults leave the picture unchanged: contrast multiplies by 1 and adds 0, the grade rows
// are the identity, and the blur is 0.
Emu3DTargetState gEmu3DTarget = {
    nullptr, 0, 0, nullptr, nullptr, 0, 0,
    {1, 1, 1}, {0, 0, 0},
    {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
    0.0f,
    {nullptr, nullptr, nullptr, nullptr},
    {0, 0, 0, 1},
    1.0f, 0,
    0, 0, 0, {0, 0, 0, 0},
};

// Position.xy is already in clip space and no matrix is applied. The z never becomes depth: it
// travels in Out_Z to the blurred program, which scales its sample offsets by it.
const char* const kEmu3DVertexSource =
    "precision highp float;attribute vec3 Position;attribute vec2 TexCoord0;varying mediump vec2 Out_Tex0;varying "
    "mediump float Out_Z;void main() {\tgl_Position = vec4(Position.xy, 0.0, 1.0);\tOut_Z = Position.z;\tOut_Tex0 = "
    "TexCoord0;}";

// The order must match the EMU3D_PROGRAM_ indices: contrast, grade, blurred grade, mask. The blur
// weights sum to one (0.25 + 2 x 0.175 + 2 x 0.2), so blurring keeps the brightness. The mask
// program outputs black with alpha (1 - mask) x strength: a mask of 0.25 at strength 0.5 gives
// 0.375, and white gives 0.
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

// Creates just the programs that are missing, so calling it again after the target was switched
// off and on keeps the existing ones.
void MakePrograms()
{
    Emu3DTargetState& s = gEmu3DTarget;
    for (uint32_t i = 0; i < EMU3D_PROGRAM_COUNT; i++)
        if (!s.programs[i])
            s.programs[i] = EmuCreateProgram(kEmu3DFragmentSources[i], kEmu3DVertexSource);
}

// Acts on whichever target was selected last, so the selection must be queued first. Flag 1 is
// colour, 2 depth and 4 stencil, as EmuClear maps them; depth and stencil values come from the
// shared state.
void ClearCurrent(uint32_t flags, const float* colour)
{
    RqClear(flags, colour, gEmu3DTarget.clearDepth, gEmu3DTarget.clearStencil);
}

// Restores a saved binding, which may be null. There is then no object to call Select on, so the
// tracked binding and the queued command are written by hand and must stay in step.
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

// The top edge gets v = 1, so the target's texture appears upright. All four corners carry the
// same z, which makes Out_Z constant over the strip.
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

// The mask asked for becomes the current target, cleared to white; nothing has reached it yet.
void OpenMask()
{
    Emu3DTargetState& s = gEmu3DTarget;
    s.maskPending = 0;
    if (!s.maskTarget)
        return;
    // The reach starts as an inverted rectangle, so the first draw's min and max replace it
    // outright, and a mask that no draw reached tests as empty.
    s.maskOpen = 1;
    s.maskReachesAll = 0;
    s.maskReach[0] = s.maskReach[1] = INT32_MAX;
    s.maskReach[2] = s.maskReach[3] = INT32_MIN;
    RqTargetSelect(s.maskTarget, 0);
    const float white[4] = {1, 1, 1, 1};
    // Colour only: the depth is shared with the scene's target and has to survive for the mask's
    // draws.
    ClearCurrent(1, white);
}

// Before the target changes for another reason: a mask asked for is selected and cleared first, as it was asked.
void OpenPendingMask()
{
    if (gEmu3DTarget.maskPending)
        OpenMask();
}

// out = a x b, 4 x 4 in column order.
void Multiply(const float* a, const float* b, float* out)
{
    for (int32_t c = 0; c < 4; c++)
        for (int32_t r = 0; r < 4; r++) {
            float v = 0.0f;
            for (int32_t k = 0; k < 4; k++)
                v += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = v;
        }
}

// The pixels of the whole target (its viewport since it was selected) that the positions can reach through the
// programs' transform (projection x view x object), with a margin for filtering: x0, y0, x1, y1 from the bottom left.
// A primitive crossing the near plane is cut there; the primitives are not known, so every pair of corners on either
// side of the plane is cut (a superset of the primitives' edges). False when the reach cannot be told.
bool Reach(const Emu3DTargetPositions& p, int32_t out[4])
{
    const Emu3DTargetState& s = gEmu3DTarget;
    constexpr uint32_t kMostCut = 256;
    // Positions are two or three floats, at least tightly packed. Anything else gives false, which
    // the caller treats as reaching the whole target.
    if (!p.data || p.count == 0 || (p.components != 2 && p.components != 3) || p.stride < p.components * 4)
        return false;
    const EmuMatrixStack& projection = gEmu.stacks[EMU_STACK_PROJECTION];
    const EmuMatrixStack& view = gEmu.stacks[EMU_STACK_VIEW];
    const EmuMatrixStack& object = gEmu.stacks[EMU_STACK_OBJECT];
    float viewObject[16], m[16];
    Multiply(view.entries[view.top], object.entries[object.top], viewObject);
    Multiply(projection.entries[projection.top], viewObject, m);
    struct Clip {
        double x, y, z, w;
    };
    auto corner = [&](uint32_t i) {
        // A two-component position keeps z = 0. The copy goes through memcpy because the stride
        // need not keep the floats aligned.
        float v[3] = {0, 0, 0};
        std::memcpy(v, p.data + static_cast<size_t>(i) * p.stride, p.components * 4);
        Clip c;
        c.x = double(m[0]) * v[0] + double(m[4]) * v[1] + double(m[8]) * v[2] + m[12];
        c.y = double(m[1]) * v[0] + double(m[5]) * v[1] + double(m[9]) * v[2] + m[13];
        c.z = double(m[2]) * v[0] + double(m[6]) * v[1] + double(m[10]) * v[2] + m[14];
        c.w = double(m[3]) * v[0] + double(m[7]) * v[1] + double(m[11]) * v[2] + m[15];
        return c;
    };
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    bool fine = true;
    auto widen = [&](const Clip& c) {
        // Dividing by a w near zero or below would give a meaningless position. The negated
        // comparison also catches NaN, so bad input ends as "cannot be told" and not as a
        // rectangle that is too small.
        if (!(c.w > 1e-9)) {
            fine = false;
            return;
        }
        minX = std::fmin(minX, c.x / c.w), maxX = std::fmax(maxX, c.x / c.w);
        minY = std::fmin(minY, c.y / c.w), maxY = std::fmax(maxY, c.y / c.w);
    };
    // In front of the near plane: z + w >= 0.
    bool cut = false;
    for (uint32_t i = 0; i < p.count && fine; i++) {
        const Clip c = corner(i);
        if (c.z + c.w >= 0.0)
            widen(c);
        else
            cut = true;
    }
    if (cut && fine) {
        // The cut compares pairs of corners and transforms them again each time, so its cost grows
        // with the square of the count. Larger draws give up and count as reaching everything.
        if (p.count > kMostCut)
            return false;
        for (uint32_t i = 0; i < p.count && fine; i++) {
            const Clip a = corner(i);
            const double da = a.z + a.w;
            if (da < 0.0)
                continue;
            for (uint32_t j = 0; j < p.count && fine; j++) {
                const Clip b = corner(j);
                const double db = b.z + b.w;
                if (db >= 0.0)
                    continue;
                // The distance z + w changes linearly along the edge, so t is where it hits zero.
                // With da = 3 and db = -1, t is 0.75, and 3 - 4 x 0.75 = 0.
                const double t = da / (da - db);
                widen({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
            }
        }
    }
    if (!fine)
        return false;
    // The bounds are still inverted when every corner lies behind the near plane. That is a known,
    // empty reach, hence true with a zero rectangle.
    if (minX > maxX || minY > maxY) {
        // Nothing in front of the eye.
        out[0] = out[1] = out[2] = out[3] = 0;
        return true;
    }
    // Far off the target the values are clamped first, so that they stay in range.
    auto pixel = [](double ndc, uint32_t size) { return (std::fmin(std::fmax(ndc, -4.0), 4.0) + 1.0) * 0.5 * size; };
    constexpr double kMargin = 2.0;
    const double width = s.width, height = s.height;
    // Low edges round down and high edges round up, then both are held to the target. At width
    // 640, x from -0.5 to 0.5 gives 160 and 480, widened to 158 and 482. Something wholly off to
    // the right gives 640 for both, an empty reach.
    out[0] = static_cast<int32_t>(std::fmin(std::fmax(std::floor(pixel(minX, s.width) - kMargin), 0.0), width));
    out[1] = static_cast<int32_t>(std::fmin(std::fmax(std::floor(pixel(minY, s.height) - kMargin), 0.0), height));
    out[2] = static_cast<int32_t>(std::fmax(std::fmin(std::ceil(pixel(maxX, s.width) + kMargin), width), 0.0));
    out[3] = static_cast<int32_t>(std::fmax(std::fmin(std::ceil(pixel(maxY, s.height) + kMargin), height), 0.0));
    return true;
}

// Clears the pending flag as well, so that no later call opens a mask whose target is gone. The
// mask, created against the scene target's depth, is deleted first. The stored size is left to the
// caller.
void DeleteTargets()
{
    Emu3DTargetState& s = gEmu3DTarget;
    s.maskPending = 0;
    s.maskOpen = 0;
    if (s.maskTarget)
        RqTargetDelete(s.maskTarget);
    if (s.target)
        RqTargetDelete(s.target);
    s.maskTarget = nullptr;
    s.target = nullptr;
}

} // namespace

// Creates, resizes or, with a zero dimension, removes the scene target. An unchanged size costs
// nothing. A new target is left selected and cleared to transparent black; the mask is made again
// at the new size when next asked for.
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
    // Programs and the dummy target do not depend on the size, so a resize keeps them.
    if (!existed) {
        MakePrograms();
        if (gRqCaps.adrenoWorkarounds && !s.dummyTarget)
            s.dummyTarget = RqTargetCreate(32, 32, 1, 0);
    }
    s.width = width;
    s.height = height;
    s.target = RqTargetCreate(width, height, 1, 2);
    // Zeroing the size after a failure lets the next call with the same size try again.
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

// True while the scene sits in the target and has not been drawn to the screen this frame.
int32_t Emu3DTargetIsPending() { return gEmu3DTarget.target && !gEmu3DTarget.shown ? 1 : 0; }

// Runs at most once per frame: the shown flag blocks repeats until Emu3DTargetEndFrame clears it.
// Without a target it does nothing.
void Emu3DTargetShow()
{
    Emu3DTargetState& s = gEmu3DTarget;
    if (s.shown || !s.target)
        return;
    OpenPendingMask();
    // Queued before the screen is selected, since a discard applies to the framebuffer bound at
    // that moment.
    RqAppendDiscardFramebuffer();
    RqTargetSelect(nullptr, 0);

    EmuProgramEntry* program;
    if (s.grading) {
        // Blur takes effect only together with grading; the contrast program does not read Out_Z.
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

    // The binding is saved before the target's texture replaces it in unit 0, and is put back
    // after the strip so that later draws find their own texture.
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

// Shows the target unless that was already done or Emu3DTargetMarkShown skipped it, then re-arms
// the flag for the next frame.
void Emu3DTargetEndFrame()
{
    Emu3DTargetShow();
    gEmu3DTarget.shown = 0;
}

// Makes the scene target current without clearing it, and stops tracking any open mask. When the
// dummy target exists, it is selected and cleared in between, so the switch to the scene target
// comes from there.
void Emu3DTargetBegin()
{
    Emu3DTargetState& s = gEmu3DTarget;
    OpenPendingMask();
    s.maskOpen = 0;
    if (s.dummyTarget) {
        RqTargetSelect(s.dummyTarget, 0);
        const float black[4] = {0, 0, 0, 1};
        ClearCurrent(1, black);
    }
    if (s.target)
        RqTargetSelect(s.target, 0);
}

// Counts the frame as shown without drawing the target. Later draws go straight to the screen,
// whose depth is cleared for them while its colour stays.
void Emu3DTargetMarkShown()
{
    OpenPendingMask();
    gEmu3DTarget.shown = 1;
    RqTargetSelect(nullptr, 0);
    ClearCurrent(2, gEmu3DTarget.clearColour);
}

// The later of this call and Emu3DTargetSetGrade decides which kind of program shows the target;
// the other's values stay stored but unused.
void Emu3DTargetSetContrast(float mr, float mg, float mb, float ar, float ag, float ab)
{
    Emu3DTargetState& s = gEmu3DTarget;
    s.grading = 0;
    const float mult[3] = {mr, mg, mb}, add[3] = {ar, ag, ab};
    std::memcpy(s.contrastMult, mult, sizeof(mult));
    std::memcpy(s.contrastAdd, add, sizeof(add));
}

// Each pointer must give four floats, which are copied. A row is dotted with the whole RGBA texel,
// so its fourth value is scaled by the texel's alpha: with alpha 1 it acts as an added offset.
void Emu3DTargetSetGrade(const float* red, const float* green, const float* blue)
{
    Emu3DTargetState& s = gEmu3DTarget;
    s.grading = 1;
    std::memcpy(s.redGrade, red, sizeof(s.redGrade));
    std::memcpy(s.greenGrade, green, sizeof(s.greenGrade));
    std::memcpy(s.blueGrade, blue, sizeof(s.blueGrade));
}

// In steps of 0.001 of the texture's size: a value of 2 on a target 640 wide samples 1.28 pixels
// to each side.
void Emu3DTargetSetBlur(float z) { gEmu3DTarget.blur = z; }

// The mask target is created at first use and kept until the size changes. Asking again before
// applying starts over: the mask is cleared once more when it opens.
void Emu3DTargetBeginMask()
{
    Emu3DTargetState& s = gEmu3DTarget;
    if (!s.target)
        return;
    if (!s.maskTarget)
        s.maskTarget = RqTargetCreateSharedDepth(s.width, s.height, 1, s.target);
    if (!s.maskTarget)
        return;
    // A pass that draws nothing into the mask leaves it white: it is neither selected nor cleared for that.
    s.maskPending = 1;
    s.maskOpen = 0;
}

// Blends the mask over the scene and leaves the scene target selected. A strength of 0 darkens
// nothing; 1 turns fully masked pixels black.
void Emu3DTargetApplyMask(float strength)
{
    Emu3DTargetState& s = gEmu3DTarget;
    if (!s.target || !s.maskTarget)
        return;
    // Nothing was drawn into the mask: it is white, and darkens nothing.
    if (s.maskPending) {
        // The mask never became the current target, so there is no target to switch back from.
        s.maskPending = 0;
        return;
    }
    // The mask is white beyond what its draws reached, and darkens nothing there: only that part is drawn.
    const bool bounded = s.maskOpen && !s.maskReachesAll;
    const int32_t x0 = s.maskReach[0], y0 = s.maskReach[1], x1 = s.maskReach[2], y1 = s.maskReach[3];
    s.maskOpen = 0;
    if (s.dummyTarget) {
        RqTargetSelect(s.dummyTarget, 0);
        const float black[4] = {0, 0, 0, 1};
        ClearCurrent(1, black);
    }
    RqTargetSelect(s.target, 0);
    // This test comes after the selection because the scene target must be current again even when
    // there is nothing to darken.
    if (bounded && (x0 >= x1 || y0 >= y1))
        return;

    EmuProgramEntry* program = s.programs[EMU3D_PROGRAM_MASK];
    // The mask program reads only the fourth component.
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
    if (bounded) {
        // The scissor rectangle is given from the top left.
        const uint32_t box[4] = {static_cast<uint32_t>(x0), s.height - static_cast<uint32_t>(y1),
                                 static_cast<uint32_t>(x1 - x0), static_cast<uint32_t>(y1 - y0)};
        RqAppendWords(rqTargetScissor, box, 4);
    }
    FullScreenStrip(s.blur);
    if (bounded) {
        // The all-zero box ends the scissoring; left set, it would clip later draws.
        const uint32_t off[4] = {0, 0, 0, 0};
        RqAppendWords(rqTargetScissor, off, 4);
    }

    EmuUseProgram(nullptr);
    if (gEmu.stateFlags & EMU_S_DEPTH_TEST)
        AppendWord(rqEnableDepthRead, 1);
    // The blend factors above were queued directly, so the cached blend state no longer describes
    // them and is reset.
    GlResetCachedBlend();
    AppendWord(rqEnableBlend, blendWasOn ? 1 : 0);
    SelectTexture0(previous);
}

// Without a queue no delete command can be sent, and the pointers are just dropped. Resetting the
// size lets Emu3DTargetSetSize build everything anew.
void Emu3DTargetShutdown()
{
    Emu3DTargetState& s = gEmu3DTarget;
    if (gRenderQueue) {
        DeleteTargets();
        if (s.dummyTarget)
            RqTargetDelete(s.dummyTarget);
        for (EmuProgramEntry*& program : s.programs) {
            if (program) {
                // The entry is freed after its shader is deleted, because the shader pointer is
                // read from it.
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
    s.maskPending = 0;
    s.maskOpen = 0;
}

// Has to run before a draw is queued, with that draw's matrices already in place: it opens a
// pending mask and adds the draw's reach to it. Null positions mean the reach is unknown, and from
// then on the whole mask counts until the next one opens.
void Emu3DTargetBeforeDraw(const Emu3DTargetPositions* positions)
{
    Emu3DTargetState& s = gEmu3DTarget;
    if (s.maskPending)
        OpenMask();
    if (!s.maskOpen || s.maskReachesAll)
        return;
    int32_t reach[4];
    if (!positions || !Reach(*positions, reach)) {
        s.maskReachesAll = 1;
        return;
    }
    // An empty reach must not be merged, since its zeros would pull the lower corner to 0, 0.
    if (reach[0] >= reach[2] || reach[1] >= reach[3])
        return;
    // The union is a bounding box: (10, 10, 50, 50) and (40, 20, 90, 60) give (10, 10, 90, 60).
    s.maskReach[0] = std::min(s.maskReach[0], reach[0]);
    s.maskReach[1] = std::min(s.maskReach[1], reach[1]);
    s.maskReach[2] = std::max(s.maskReach[2], reach[2]);
    s.maskReach[3] = std::max(s.maskReach[3], reach[3]);
}

// Takes screen pixels and converts them to the target's pixels. With no target they pass
// unchanged; once the target has been shown, requests are dropped until the frame ends.
void EmuViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    Emu3DTargetState& s = gEmu3DTarget;
    // The mask's reach is measured in the viewport its selection set.
    OpenPendingMask();
    if (s.maskOpen)
        s.maskReachesAll = 1;
    if (!s.target) {
        RqSetViewport(x, y, width, height);
        return;
    }
    if (s.shown)
        return;
    const uint32_t sw = static_cast<uint32_t>(OsScreenWidth());
    const uint32_t sh = static_cast<uint32_t>(OsScreenHeight());
    // The product is formed in 64 bits so that it cannot overflow, and the division rounds down:
    // 960 on a screen 1920 wide becomes 640 on a target 1280 wide. A screen size of 0 gives 0.
    auto scale = [](uint32_t v, uint32_t target, uint32_t screen) -> uint32_t {
        return screen == 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(v) * target / screen);
    };
    RqSetViewport(scale(x, s.width, sw), scale(y, s.height, sh), scale(width, s.width, sw),
                  scale(height, s.height, sh));
}

void EmuClear(uint32_t glMask)
{
    OpenPendingMask();
    // A colour clear can change the mask outside the tracked rectangle, so the whole mask must be
    // drawn. Depth and stencil clears leave its colour, and so its reach, alone.
    if (gEmu3DTarget.maskOpen && (glMask & 0x4000))
        gEmu3DTarget.maskReachesAll = 1;
    uint32_t flags = 0;
    if (glMask & 0x4000)
        flags |= 1;
    if (glMask & 0x0100)
        flags |= 2;
    if (glMask & 0x0400)
        flags |= 4;
    // Bits other than the GL colour, depth and stencil ones are ignored, and no command is queued
    // if none of the three is set.
    if (flags)
        ClearCurrent(flags, gEmu3DTarget.clearColour);
}

// Only stored; it takes effect at the next EmuClear that includes colour.
void EmuClearColour(float r, float g, float b, float a)
{
    const float colour[4] = {r, g, b, a};
    std::memcpy(gEmu3DTarget.clearColour, colour, sizeof(colour));
}

const void* EmuNoOp(const void* value) { return value; }

void EmuSetRenderSize(int32_t width, int32_t height)
{
    // Negative sizes become 0, which removes the target, instead of wrapping to huge unsigned
    // values.
    Emu3DTargetSetSize(width > 0 ? static_cast<uint32_t>(width) : 0, height > 0 ? static_cast<uint32_t>(height) : 0);
}

int32_t EmuIsRenderTargetActive() { return Emu3DTargetIsActive(); }

void EmuResolveRenderTarget(int32_t) { Emu3DTargetShow(); }

void EmuBeginShadowPass() { Emu3DTargetBeginMask(); }

void EmuEndShadowPass(float strength) { Emu3DTargetApplyMask(strength); }
