/*
 * Holds the emulated OpenGL ES 1.1 fixed-function state in one record, gEmu, and derives from it
 * the key that picks a draw's shader program. Setters store values and raise changed marks when
 * something differs, while depth-test and blend switches also append words to the render queue
 * straight away. Choices that shape the program are bits in gEmu.flags; other switches sit in
 * stateFlags. Before a draw, EmuRebuildLightLists must run ahead of EmuFinaliseKey, because the
 * key depends on the directional-light bits it sets. EmuStateInit comes before everything else, as
 * it replaces zeroed matrices and lights with usable defaults.
 */
#include "Code/render/EmuState.h"

#include <cstdio>
#include <cstring>

#include "Code/render/Emu3DTarget.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqTexture.h"
#include "Code/render/SgDevice.h"
#include "Code/render/VisualQuality.h"
#include "Code/scene/SgMatrix.h"
#include "OS/OsLog.h"

EmuState gEmu;

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void AppendWord(uint32_t id, uint32_t word) { RqAppendWords(id, &word, 1); }

// Queues a blend word only when the request differs from blendShadow, so repeated calls add
// nothing to the queue. This holds only while blending is switched through here; a word appended
// elsewhere would leave the shadow stale.
void SetBlendShadow(bool on)
{
    if (on && !gEmu.blendShadow) {
        AppendWord(rqEnableBlend, 1);
        gEmu.blendShadow = 1;
    } else if (!on && gEmu.blendShadow) {
        AppendWord(rqEnableBlend, 0);
        gEmu.blendShadow = 0;
    }
}

void SetBit(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

// Accepts 0x4000 to 0x4007, so 0x4003 gives lights[3]. Other codes give null, which callers use to
// ignore codes they do not know.
EmuLightRecord* LightOf(uint32_t code)
{
    if (code < EMU_GL_LIGHT0 || code >= EMU_GL_LIGHT0 + 8)
        return nullptr;
    return &gEmu.lights[code - EMU_GL_LIGHT0];
}

EmuMatrixStack& CurrentStack() { return gEmu.stacks[gEmu.currentStack]; }

// For callers about to write: the entry is marked changed before they touch it. Code that only
// reads should index the stack itself, as EmuGetMatrix does.
float* Top()
{
    EmuMatrixStack& s = CurrentStack();
    s.changed[s.top] = 1;
    return s.entries[s.top];
}

// out = a x b, column order.
void Multiply(float* out, const float* a, const float* b)
{
    // The product is built in a temporary because EmuMultMatrix passes the same matrix as out and
    // a; writing directly would overwrite inputs still needed.
    float r[16];
    for (int c = 0; c < 4; c++)
        for (int row = 0; row < 4; row++)
            r[c * 4 + row] = a[0 * 4 + row] * b[c * 4 + 0] + a[1 * 4 + row] * b[c * 4 + 1] +
                             a[2 * 4 + row] * b[c * 4 + 2] + a[3 * 4 + row] * b[c * 4 + 3];
    std::memcpy(out, r, sizeof(r));
}

// Copies n floats when they differ; true when they did.
bool Assign(float* stored, const float* values, int n, float scale = 1.0f)
{
    // The scaled value is what gets compared and stored, so repeating a call with the same input
    // reports no change: 0.5 at scale 1.5 is held as 0.75 and compared as 0.75.
    bool changed = false;
    for (int i = 0; i < n; i++) {
        float v = values[i] * scale;
        if (stored[i] != v) {
            stored[i] = v;
            changed = true;
        }
    }
    return changed;
}

bool PushSlot()
{
    EmuMatrixStack& s = CurrentStack();
    // With a depth of 8, top runs from 0 to 7, and a push at 7 is refused. The counter is shared
    // by all four stacks, so only the first refusal is logged while later ones are still counted.
    if (s.top + 1 >= kEmuStackDepth) {
        if (gEmu.stackOverflows++ == 0)
            OsLogFormat("Emu: matrix stack %u overflow; push ignored", gEmu.currentStack);
        return false;
    }
    s.top++;
    return true;
}

} // namespace

void EmuStateInit()
{
    std::memset(&gEmu, 0, sizeof(gEmu));
    for (EmuLightRecord& l : gEmu.lights) {
        // Position w is 0, so a light starts as directional along +z. The 180 degree cutoff below
        // means no cone once it is given a real position.
        const float ambient[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1}, position[4] = {0, 0, 1, 0},
                    spot[4] = {0, 0, -1, 0};
        std::memcpy(l.ambient, ambient, 16);
        std::memcpy(l.diffuse, white, 16);
        std::memcpy(l.specular, ambient, 16);
        std::memcpy(l.position, position, 16);
        std::memcpy(l.spotDirection, spot, 16);
        l.spotCutoff = 180.0f;
        l.constantAttenuation = 1.0f;
    }
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f}, black[4] = {0, 0, 0, 1};
    std::memcpy(gEmu.globalAmbient, ambient, 16);
    std::memcpy(gEmu.materialAmbient, ambient, 16);
    std::memcpy(gEmu.materialDiffuse, diffuse, 16);
    std::memcpy(gEmu.materialSpecular, black, 16);
    std::memcpy(gEmu.materialEmission, black, 16);
    // Every level of every stack starts as identity and marked changed, so a stack is usable
    // before anything is loaded into it.
    for (EmuMatrixStack& s : gEmu.stacks)
        for (int i = 0; i < kEmuStackDepth; i++) {
            std::memcpy(s.entries[i], kIdentity, 64);
            s.changed[i] = 1;
        }
}

void EmuEnable(uint32_t code)
{
    switch (code) {
    case EMU_GL_LIGHTING:
        gEmu.flags |= EMU_LIGHTING;
        // The directional-light bits depend on whether lighting is on, so the lists have to be
        // rebuilt even though no light has changed.
        gEmu.stateFlags |= EMU_S_LIGHTS_CHANGED;
        return;
    case EMU_GL_COLOR_MATERIAL: gEmu.stateFlags |= EMU_S_COLOUR_MATERIAL; return;
    case EMU_GL_DEPTH_TEST:
        // Unlike blending, the depth test has no shadow check: each call appends a word, even when
        // the state is already set.
        AppendWord(rqEnableDepthRead, 1);
        gEmu.stateFlags |= EMU_S_DEPTH_TEST;
        return;
    case EMU_GL_ALPHA_TEST: gEmu.flags |= EMU_ALPHA_TEST; return;
    case EMU_GL_BLEND:
        SetBlendShadow(true);
        gEmu.stateFlags |= EMU_S_BLEND;
        return;
    case EMU_GL_TEXTURE_2D: gEmu.flags |= EMU_TEXTURE; return;
    default: break;
    }
    if (EmuLightRecord* l = LightOf(code)) {
        // Only a real off-to-on switch marks the light's data. This also picks up values EmuLight
        // stored while the light was off, since it does not mark disabled lights.
        if (!l->enabled)
            l->changed = 1;
        l->enabled = 1;
        gEmu.stateFlags |= EMU_S_LIGHTS_CHANGED;
    }
}

void EmuDisable(uint32_t code)
{
    switch (code) {
    case EMU_GL_LIGHTING:
        gEmu.flags &= ~EMU_LIGHTING;
        gEmu.stateFlags |= EMU_S_LIGHTS_CHANGED;
        return;
    case EMU_GL_COLOR_MATERIAL: gEmu.stateFlags &= ~EMU_S_COLOUR_MATERIAL; return;
    case EMU_GL_DEPTH_TEST:
        AppendWord(rqEnableDepthRead, 0);
        gEmu.stateFlags &= ~EMU_S_DEPTH_TEST;
        return;
    case EMU_GL_ALPHA_TEST: gEmu.flags &= ~EMU_ALPHA_TEST; return;
    case EMU_GL_BLEND:
        // EMU_S_BLEND records what the caller asked for and blendShadow what was last queued. They
        // can differ, because EmuFinaliseKey may turn blending on without touching EMU_S_BLEND.
        SetBlendShadow(false);
        gEmu.stateFlags &= ~EMU_S_BLEND;
        return;
    case EMU_GL_TEXTURE_2D: gEmu.flags &= ~EMU_TEXTURE; return;
    default: break;
    }
    if (EmuLightRecord* l = LightOf(code)) {
        if (l->enabled)
            l->changed = 1;
        l->enabled = 0;
        gEmu.stateFlags |= EMU_S_LIGHTS_CHANGED;
    }
}

int32_t EmuIsEnabled(uint32_t code)
{
    switch (code) {
    case EMU_GL_LIGHTING: return (gEmu.flags & EMU_LIGHTING) ? 1 : 0;
    case EMU_GL_ALPHA_TEST: return (gEmu.flags & EMU_ALPHA_TEST) ? 1 : 0;
    case EMU_GL_TEXTURE_2D: return (gEmu.flags & EMU_TEXTURE) ? 1 : 0;
    case EMU_GL_COLOR_MATERIAL: return (gEmu.stateFlags & EMU_S_COLOUR_MATERIAL) ? 1 : 0;
    case EMU_GL_DEPTH_TEST: return (gEmu.stateFlags & EMU_S_DEPTH_TEST) ? 1 : 0;
    // Answers from the last queued value, so it also returns 1 after EmuFinaliseKey has forced
    // blending on for alpha modulation.
    case EMU_GL_BLEND: return gEmu.blendShadow ? 1 : 0;
    default: break;
    }
    if (const EmuLightRecord* l = LightOf(code))
        return l->enabled ? 1 : 0;
    return 0;
}

// The result doubles as the first index into lightLists. A zero position w means directional
// whatever the cutoff; otherwise a cutoff of 180 or more is a point light and a smaller one, such
// as 45, a spot.
EmuLightKind EmuLightKindOf(const EmuLightRecord* l)
{
    if (l->position[3] == 0.0f)
        return EMU_LIGHT_DIRECTIONAL;
    return l->spotCutoff >= 180.0f ? EMU_LIGHT_POINT : EMU_LIGHT_SPOT;
}

void EmuLight(uint32_t light, uint32_t parameter, const float* values)
{
    EmuLightRecord* l = LightOf(light);
    if (!l)
        return;
    // The kind is derived from position and cutoff, both of which this call may alter, so it is
    // taken before the switch and compared again afterwards.
    EmuLightKind before = EmuLightKindOf(l);
    bool changed = false;
    switch (parameter) {
    case EMU_GL_AMBIENT: changed = Assign(l->ambient, values, 4); break;
    // The factor covers alpha too: (0.4, 0.4, 0.4, 1) is stored as (0.6, 0.6, 0.6, 1.5).
    case EMU_GL_DIFFUSE: changed = Assign(l->diffuse, values, 4, 1.5f); break;
    case EMU_GL_SPECULAR: changed = Assign(l->specular, values, 4); break;
    case EMU_GL_POSITION: {
        // The object stack's top as it stands now is applied, whichever stack is selected; later
        // matrix changes do not move the light. Under a translation of (0, 0, -5), (1, 2, 3, 1)
        // becomes (1, 2, -2, 1), while (1, 2, 3, 0) is unaffected because w cancels the
        // translation.
        const float* m = gEmu.stacks[EMU_STACK_OBJECT].entries[gEmu.stacks[EMU_STACK_OBJECT].top];
        float p[4];
        for (int row = 0; row < 4; row++)
            p[row] = m[row] * values[0] + m[4 + row] * values[1] + m[8 + row] * values[2] + m[12 + row] * values[3];
        changed = Assign(l->position, p, 4);
        break;
    }
    case EMU_GL_SPOT_DIRECTION: changed = Assign(l->spotDirection, values, 4); break;
    case EMU_GL_SPOT_EXPONENT: changed = Assign(&l->spotExponent, values, 1); break;
    case EMU_GL_SPOT_CUTOFF: changed = Assign(&l->spotCutoff, values, 1); break;
    case EMU_GL_CONSTANT_ATTENUATION: changed = Assign(&l->constantAttenuation, values, 1); break;
    case EMU_GL_LINEAR_ATTENUATION: changed = Assign(&l->linearAttenuation, values, 1); break;
    case EMU_GL_QUADRATIC_ATTENUATION: changed = Assign(&l->quadraticAttenuation, values, 1); break;
    default: return;
    }
    if (!changed)
        return;
    // A disabled light keeps the new value unmarked, since enabling it marks it. For an enabled
    // one, a change of kind, such as w going from 0 to 1, moves it to another list and so calls
    // for a rebuild.
    if (l->enabled) {
        l->changed = 1;
        if (EmuLightKindOf(l) != before)
            gEmu.stateFlags |= EMU_S_LIGHTS_CHANGED;
    }
}

void EmuLightScalar(uint32_t light, uint32_t parameter, float value)
{
    // Only parameters made of a single float pass. A colour or position code would make EmuLight
    // read four floats from the address of one.
    if (parameter >= EMU_GL_SPOT_EXPONENT && parameter <= EMU_GL_QUADRATIC_ATTENUATION)
        EmuLight(light, parameter, &value);
}

void EmuLightModelAmbient(uint32_t parameter, const float* rgba)
{
    if (parameter != EMU_GL_LIGHT_MODEL_AMBIENT)
        return;
    if (Assign(gEmu.globalAmbient, rgba, 4, 1.5f))
        gEmu.globalAmbientChanged = 1;
}

void EmuMaterial(uint32_t face, uint32_t parameter, const float* values)
{
    // There is a single material, so any face code other than back writes to it.
    if (face == EMU_GL_BACK)
        return;
    bool changed = false;
    switch (parameter) {
    case EMU_GL_AMBIENT: changed = Assign(gEmu.materialAmbient, values, 4); break;
    case EMU_GL_DIFFUSE: changed = Assign(gEmu.materialDiffuse, values, 4); break;
    case EMU_GL_SPECULAR: changed = Assign(gEmu.materialSpecular, values, 4); break;
    case EMU_GL_EMISSION: changed = Assign(gEmu.materialEmission, values, 4); break;
    case EMU_GL_SHININESS: changed = Assign(&gEmu.materialShininess, values, 1); break;
    case EMU_GL_AMBIENT_AND_DIFFUSE:
        changed = Assign(gEmu.materialAmbient, values, 4);
        // The |= runs the second copy regardless; a short-circuiting || would skip the diffuse
        // colour whenever the ambient one had changed.
        changed |= Assign(gEmu.materialDiffuse, values, 4);
        break;
    default: return;
    }
    if (changed)
        gEmu.materialChanged = 1;
}

void EmuMatrixMode(uint32_t mode)
{
    // The four mode codes are consecutive and match the EmuStack order, so 0x1702 selects stack 2,
    // the texture stack. Any other code leaves the selection as it was.
    if (mode >= EMU_GL_MODELVIEW && mode <= EMU_GL_VIEW)
        gEmu.currentStack = mode - EMU_GL_MODELVIEW;
}

void EmuPushMatrix()
{
    EmuMatrixStack& s = CurrentStack();
    if (!PushSlot())
        return;
    std::memcpy(s.entries[s.top], s.entries[s.top - 1], 64);
    s.changed[s.top] = 1;
}

void EmuPushLoadMatrix(const float* matrix)
{
    EmuMatrixStack& s = CurrentStack();
    if (!PushSlot())
        return;
    float* top = s.entries[s.top];
    // Only 15 floats are read, and the bottom row is then forced to 0, 0, 0, 1. The source's
    // fourth component in each column is therefore ignored and may hold anything.
    std::memcpy(top, matrix, 15 * sizeof(float));
    top[3] = top[7] = top[11] = 0.0f;
    top[15] = 1.0f;
    s.changed[s.top] = 1;
}

void EmuPopMatrix()
{
    EmuMatrixStack& s = CurrentStack();
    // Level 0 cannot be popped, so a stack always has a valid top. As with overflow, only the
    // first refusal is logged.
    if (s.top <= 0) {
        if (gEmu.stackUnderflows++ == 0)
            OsLogFormat("Emu: matrix stack %u underflow; pop ignored", gEmu.currentStack);
        return;
    }
    s.top--;
    // The uncovered matrix has not changed itself, but it is now the current one in place of the
    // popped matrix, so it must count as new.
    s.changed[s.top] = 1;
}

void EmuLoadIdentity() { std::memcpy(Top(), kIdentity, 64); }

// The new matrix goes on the right, so the transform given last is the first to act on a vertex.
void EmuMultMatrix(const float* m)
{
    float* top = Top();
    Multiply(top, top, m);
}

void EmuTranslate(float x, float y, float z)
{
    // Equivalent to multiplying by a translation matrix on the right, which alters only the fourth
    // column. If the top scales x by 2, translating x by 3 adds 6 to m[12].
    float* m = Top();
    for (int row = 0; row < 4; row++)
        m[12 + row] += x * m[row] + y * m[4 + row] + z * m[8 + row];
}

void EmuScalef(float x, float y, float z)
{
    float* m = Top();
    for (int c = 0; c < 4; c++) {
        m[c * 4 + 0] *= x;
        m[c * 4 + 1] *= y;
        m[c * 4 + 2] *= z;
    }
}

void EmuScale(double x, double y, double z)
{
    EmuScalef(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void EmuFrustum(float l, float r, float b, float t, float n, float f)
{
    // An empty range would divide by zero, so the call is dropped and the current matrix stays as
    // it was.
    if (r == l || t == b || f == n)
        return;
    float m[16] = {};
    m[0] = 2 * n / (r - l);
    m[5] = 2 * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    // Depth maps to -1 at the near plane and 1 at the far one. With n = 1 and f = 3, m[10] is -2
    // and m[14] is -3: z = -1 gives -1 over w = 1, and z = -3 gives 3 over w = 3.
    m[10] = -(f + n) / (f - n);
    m[11] = -1;
    m[14] = -2 * f * n / (f - n);
    EmuMultMatrix(m);
}

void EmuOrtho(float l, float r, float b, float t, float n, float f)
{
    if (r == l || t == b || f == n)
        return;
    float m[16] = {};
    // For l = 0 and r = 800, m[0] is 0.0025 and m[12] is -1, so x = 0 lands on -1 and x = 800 on
    // 1.
    m[0] = 2 / (r - l);
    m[5] = 2 / (t - b);
    m[10] = -2 / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    m[15] = 1;
    EmuMultMatrix(m);
}

void EmuGetMatrix(uint32_t code, float* out)
{
    // An unknown code returns with out untouched, so the caller cannot tell from the call itself
    // that nothing was written.
    uint32_t stack;
    switch (code) {
    case EMU_GL_MODELVIEW_MATRIX: stack = EMU_STACK_OBJECT; break;
    case EMU_GL_PROJECTION_MATRIX: stack = EMU_STACK_PROJECTION; break;
    case EMU_GL_VIEW_MATRIX: stack = EMU_STACK_VIEW; break;
    default: return;
    }
    const EmuMatrixStack& s = gEmu.stacks[stack];
    std::memcpy(out, s.entries[s.top], 64);
}

// Calls nest by count but share one value. After setting 0.5, then 0.2, then ending once, the
// effect is still on, with 0.2.
void EmuSetAlphaModulate(float value)
{
    gEmu.alphaModulate = value;
    gEmu.flags |= EMU_ALPHA_MODULATE;
    gEmu.alphaModulateCount++;
}

void EmuEndAlphaModulate()
{
    if (--gEmu.alphaModulateCount <= 0)
        gEmu.flags &= ~EMU_ALPHA_MODULATE;
}

void EmuSetColourInterp(int32_t on, float factor)
{
    SetBit(gEmu.flags, EMU_COLOUR_INTERP, on != 0);
    if (on)
        gEmu.colourInterp = factor;
}

void EmuSetWater(int32_t on) { SetBit(gEmu.flags, EMU_WATER, on != 0); }

void EmuSetWaterSpecs(float x)
{
    gEmu.waterSpecs[0] = x;
    gEmu.waterSpecs[1] = 0.011111111f;
    gEmu.waterSpecs[2] = 0.65f;
}

void EmuSetTextureMatrix(int32_t on, const SgMatrix* placement)
{
    if (!on || !placement) {
        gEmu.flags &= ~EMU_TEXTURE_MATRIX;
        return;
    }
    gEmu.flags |= EMU_TEXTURE_MATRIX;
    // Writes to the texture stack's current top whichever stack is selected, replacing what it
    // held. The offset goes in the third column, so a coordinate (u, v, 1, 0) yields u * right + v
    // * up + pos in x and y.
    EmuMatrixStack& s = gEmu.stacks[EMU_STACK_TEXTURE];
    float* m = s.entries[s.top];
    std::memcpy(m, kIdentity, 64);
    m[0] = placement->right.x;
    m[1] = placement->right.y;
    m[4] = placement->up.x;
    m[5] = placement->up.y;
    m[8] = placement->pos.x;
    m[9] = placement->pos.y;
    s.changed[s.top] = 1;
}

void EmuSetEnvMap(RqTexture* texture, uint32_t kind, float coefficient)
{
    if (kind == 0) {
        gEmu.flags |= EMU_SPHERE_MAP;
        gEmu.envMapCoefficient = coefficient;
    } else if (kind == 1) {
        gEmu.flags |= EMU_REFLECT_MAP;
        // Zero stays zero; anything else is clamped to 0.01..0.32 and then scaled, so 0.5 becomes
        // 0.32 and is stored as 0.448. The sphere-map branch stores its coefficient as given.
        if (coefficient != 0.0f) {
            float c = coefficient < 0.01f ? 0.01f : (coefficient > 0.32f ? 0.32f : coefficient);
            coefficient = c * 1.4f;
        }
        gEmu.envMapCoefficient = coefficient;
    }
    if (texture) {
        texture->Select(1);
        texture->SetWrap(0, 0);
    }
}

void EmuClearEnvMap() { gEmu.flags &= ~(EMU_SPHERE_MAP | EMU_REFLECT_MAP); }

void EmuSetDetailTexture(RqTexture* texture, uint32_t tiling)
{
    if (!texture) {
        gEmu.flags &= ~EMU_DETAIL_TEXTURE;
        return;
    }
    gEmu.flags |= EMU_DETAIL_TEXTURE;
    texture->Select(1);
    texture->SetWrap(0, 0);
    // Tiling arrives in tenths: 25 means 2.5.
    gEmu.detailTiling = static_cast<float>(tiling) / 10.0f;
}

void EmuSetReflectionPass(int32_t on) { SetBit(gEmu.flags, EMU_REFLECTION_PASS, on != 0); }
void EmuSetCameraNormals(int32_t on) { SetBit(gEmu.flags, EMU_CAMERA_NORMALS, on != 0); }
void EmuSetTextureBias(int32_t on) { SetBit(gEmu.flags, EMU_TEXTURE_BIAS, on != 0); }
void EmuSetFog(int32_t on) { SetBit(gEmu.flags, EMU_FOG, on != 0); }
void EmuSetBrighten(int32_t on) { SetBit(gEmu.flags, EMU_BRIGHTEN, on != 0); }

void EmuSetFogParams(float start, float end, float r, float g, float b)
{
    if (start != gEmu.fogStart || end != gEmu.fogEnd) {
        gEmu.fogStart = start;
        gEmu.fogEnd = end;
        // The reciprocal is computed once here: 100 to 300 gives 0.005. Equal ends give 0 instead
        // of a division by zero.
        gEmu.fogScale = end != start ? 1.0f / (end - start) : 0.0f;
        gEmu.fogChanged = 1;
    }
    const float rgb[3] = {r, g, b};
    if (Assign(gEmu.fogColour, rgb, 3))
        gEmu.fogChanged = 1;
}

void EmuSetCameraPosition(const float* xyz)
{
    if (Assign(gEmu.cameraPosition, xyz, 3))
        gEmu.cameraChanged = 1;
}

void EmuRebuildLightLists(bool drawHasNormals)
{
    const uint32_t dirBits = EMU_DIR_LIGHT1 | EMU_DIR_LIGHT2 | EMU_DIR_LIGHT3;
    // A draw without normals cannot be lit, so it loses the directional bits, but the existing
    // lists are kept.
    if (!(gEmu.flags & EMU_LIGHTING) || !drawHasNormals) {
        gEmu.flags &= ~dirBits;
    } else {
        uint32_t counts[3] = {0, 0, 0};
        // Lists are refilled from empty, leaving null after the last light of each kind. Eight
        // slots per kind are enough even if all eight lights share one.
        std::memset(gEmu.lightLists, 0, sizeof(gEmu.lightLists));
        for (EmuLightRecord& l : gEmu.lights) {
            if (!l.enabled)
                continue;
            uint32_t kind = EmuLightKindOf(&l);
            gEmu.lightLists[kind][counts[kind]++] = &l;
        }
        uint32_t n = counts[EMU_LIGHT_DIRECTIONAL];
        EmuLightRecord** list = gEmu.lightLists[EMU_LIGHT_DIRECTIONAL];
        gEmu.flags &= ~dirBits;
        if (n >= 1) {
            gEmu.flags |= EMU_DIR_LIGHT1;
            // A light may have taken over a position another one held, so its data counts as
            // changed even if its values are the same.
            list[0]->changed = 1;
        }
        if (n >= 2) {
            gEmu.flags |= EMU_DIR_LIGHT2;
            list[1]->changed = 1;
        }
        // The third light also needs a quality level above 0. Four directional lights at level 0
        // set two bits, although the list still holds all four.
        if (n >= 3 && GetVisualQualityLevel() > 0) {
            gEmu.flags |= EMU_DIR_LIGHT3;
            list[2]->changed = 1;
        }
    }
    // After a draw without normals the request stays pending, so the next draw with normals can
    // still rebuild the lists.
    if (drawHasNormals)
        gEmu.stateFlags &= ~EMU_S_LIGHTS_CHANGED;
}

EmuFlags EmuFinaliseKey()
{
    // Bits are removed from a copy, so an option suppressed for this draw comes back by itself
    // when the conditions change.
    EmuFlags k = gEmu.flags;
    // This has to be settled first, because a surviving camera-normals bit is what protects alpha
    // testing in the next step.
    if ((k & EMU_CAMERA_NORMALS) && !(k & EMU_ALPHA_TEST))
        k &= ~EMU_CAMERA_NORMALS;
    bool shown = Emu3DTargetIsActive() && !Emu3DTargetIsPending();
    if ((!GlIsDepthWriteOn() || shown) && !(k & EMU_CAMERA_NORMALS))
        k &= ~EMU_ALPHA_TEST;
    if (!(k & EMU_DIR_LIGHT1))
        k &= ~EMU_BACK_LIGHT;
    if (!(k & EMU_TEXTURE))
        k &= ~(EMU_TEXTURE_BIAS | EMU_DETAIL_TEXTURE | EMU_TEXCOORD_FIXED);
    // The environment and detail textures are both selected with Select(1), and the environment
    // map takes precedence.
    if (k & (EMU_SPHERE_MAP | EMU_REFLECT_MAP))
        k &= ~EMU_DETAIL_TEXTURE;
    if (k & EMU_ALPHA_MODULATE) {
        // Blending is queued even if the next test then drops the bit because the draw has no
        // vertex colours.
        SetBlendShadow(true);
        if (!(gEmu.stateFlags & EMU_S_VERTEX_COLOURS))
            k &= ~EMU_ALPHA_MODULATE;
    }
    // Exactly one of these two bits ends up set, replacing whatever the flags held: emissive when
    // lighting and colour material are both on, vertex colour otherwise.
    k &= ~(EMU_COLOUR_EMISSIVE | EMU_VERTEX_COLOUR);
    if ((k & EMU_LIGHTING) && (gEmu.stateFlags & EMU_S_COLOUR_MATERIAL))
        k |= EMU_COLOUR_EMISSIVE;
    else
        k |= EMU_VERTEX_COLOUR;
    // Runs last so that nothing above can put a stripped bit back. Blending queued for alpha
    // modulation stays queued.
    if (k & EMU_REFLECTION_PASS)
        k &= ~(EMU_REFLECT_MAP | EMU_DETAIL_TEXTURE | EMU_BACK_LIGHT | EMU_TEXTURE_BIAS | EMU_CAMERA_NORMALS |
               EMU_SPHERE_MAP | EMU_ALPHA_MODULATE);
    return k;
}
