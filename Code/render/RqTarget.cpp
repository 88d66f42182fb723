/*
 * Carries render-target, clear and fixed-state requests from the writer thread to GL on the render
 * thread. The writer functions allocate the target and append commands to gRenderQueue; the RqExec
 * handlers take the operands back in the order they were put and make the GL calls. The handlers
 * share the globals below, which record what was last asked of GL, so that unchanged clear values,
 * culling switches and repeated clears can be skipped. Those records hold as long as the same
 * states are not changed elsewhere, and RqRenderStatesReset brings both sides back to one known
 * start.
 */
#include "Code/render/RqTarget.h"

#include <GLES2/gl2.h>
#include <cstdio>
#include <cstring>

#include "Code/render/GameAlloc.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqBindings.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqHandlers.h"
#include "Code/render/RqTexture.h"
#include "OS/OsDevice.h"
#include "OS/OsLifecycle.h"
#include "OS/OsGLContext.h"
#include "OS/OsGLProcAddress.h"
#include "OS/OsLog.h"

namespace {

constexpr GLenum kDepth24 = 0x81A6;       // GL_DEPTH_COMPONENT24_OES
constexpr GLenum kRgba8 = 0x8058;         // GL_RGBA8_OES
constexpr GLenum kAlphaTestQcom = 0x0BC0; // GL_ALPHA_TEST_QCOM

// Render-side state.
RqTarget* g_currentTarget = nullptr;
// -1 means not asked yet. The type is 64 bits wide so that this mark cannot collide with a 32-bit
// framebuffer name, 0 included.
int64_t g_defaultFramebuffer = -1;
uint8_t g_cullEnabled = 0;
uint32_t g_cullMode = 0;
// While set, ApplyCull keeps culling off but still records the mode asked for, so it can be
// brought back later.
uint8_t g_cullSuppressed = 0;
// The clear values start at -1, outside the usual 0 to 1, so a first ordinary clear differs from
// them and is sent to GL.
float g_clearColour[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
float g_clearDepth = -1.0f;
int32_t g_clearStencil = -1;
// The depth state as asked; the test is enabled in GL only where it can reject or write something.
bool g_depthRead = false;
bool g_depthWrite = true;
GLenum g_depthFunc = GL_LESS;
bool g_scissorOn = false;

// GL's eight comparison enums are consecutive from GL_NEVER, so code 1 gives GL_LESS, 3 gives
// GL_LEQUAL and 7 gives GL_ALWAYS. Larger codes also give GL_ALWAYS. The alpha test uses the same
// codes.
GLenum DepthFunction(uint32_t code) { return code < 8 ? GL_NEVER + code : GL_ALWAYS; }

// Code 0 and codes above 9 both come out as GL_ZERO.
GLenum BlendFactor(uint32_t code)
{
    switch (code) {
    case 1: return GL_ONE;
    case 2: return GL_SRC_COLOR;
    case 3: return GL_ONE_MINUS_SRC_COLOR;
    case 4: return GL_SRC_ALPHA;
    case 5: return GL_ONE_MINUS_SRC_ALPHA;
    case 6: return GL_DST_ALPHA;
    case 7: return GL_ONE_MINUS_DST_ALPHA;
    case 8: return GL_DST_COLOR;
    case 9: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ZERO;
    }
}

// Asks for the screen's framebuffer name once and keeps it until RqRenderStatesReset puts -1 back.
void ResolveDefaultFramebuffer()
{
    if (g_defaultFramebuffer == -1) {
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        g_defaultFramebuffer = OsGetDefaultFramebuffer();
    }
}

void SetCapability(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

// A test that passes everywhere and writes nothing leaves every pixel as it would be without it; the software
// rasteriser skips its depth work, and keeps its fast path for opaque draws, only when the test is off.
void ApplyDepthTest()
{
    // GL writes depth only while the test is enabled, so GL_ALWAYS with writing on still needs it.
    // With reading on, writing off and GL_ALWAYS, the test is switched off.
    SetCapability(GL_DEPTH_TEST, g_depthRead && (g_depthWrite || g_depthFunc != GL_ALWAYS));
}

// Mode 0 is no culling, 1 front, 2 back, 3 both. A mode above 3 switches culling on but leaves the
// face GL already had.
void ApplyCull(uint32_t mode)
{
    uint8_t want = (mode != 0 && !g_cullSuppressed) ? 1 : 0;
    if (want != g_cullEnabled) {
        if (g_cullEnabled) {
            glDisable(GL_CULL_FACE);
            g_cullEnabled = 0;
        } else {
            glEnable(GL_CULL_FACE);
            g_cullEnabled = 1;
        }
    }
    if (g_cullEnabled && mode >= 1 && mode <= 3) {
        static const GLenum kFaces[4] = {0, GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
        glCullFace(kFaces[mode]);
    }
    // Recorded even while suppressed: RqExecDisableCull passes it back in when the suppression
    // changes.
    g_cullMode = mode;
}

void AppendTargetPtr(uint32_t id, const RqTarget* target)
{
    RenderQueue* q = gRenderQueue;
    q->Begin(id);
    q->PutPtr(target);
    q->Commit();
}

// Returns before any GL object exists; the names are filled in when the render thread runs
// rqTargetCreate. Gives null if the struct cannot be allocated.
RqTarget* NewTarget(uint32_t width, uint32_t height, uint32_t hasAlpha, uint32_t depthMode, RqTarget* sharedDepth)
{
    // The zero fill matters: a target that gets no depth renderbuffer of its own keeps name 0, and
    // complete stays 0 until the render thread sets it.
    RqTarget* target = static_cast<RqTarget*>(GameCalloc(1, sizeof(RqTarget)));
    if (!target)
        return nullptr;
    RqTexture* texture = new RqTexture;
    texture->width = width;
    texture->height = height;
    texture->hasMipmaps = 0;
    texture->format = hasAlpha ? 0 : 2;
    texture->wrapS = 1;
    texture->wrapT = 1;
    // Marks the texture as the target's own, which makes its destructor delete the GL name instead
    // of handing it to the recycler.
    texture->ownerTarget = target;
    target->texture = texture;
    target->hasAlpha = hasAlpha;
    target->depthMode = depthMode;
    target->sharedDepth = sharedDepth;
    AppendTargetPtr(rqTargetCreate, target);
    return target;
}

} // namespace

// ---- Writer side ----

RqTarget* RqTargetCreate(uint32_t width, uint32_t height, uint32_t hasAlpha, uint32_t depthMode)
{
    return NewTarget(width, height, hasAlpha, depthMode, nullptr);
}

// The new target takes over the other's depth mode. Its handler reads the other's depth
// renderbuffer name, so the other must have been created earlier in the queue and still exist when
// the command runs. A null other gives a target without depth.
RqTarget* RqTargetCreateSharedDepth(uint32_t width, uint32_t height, uint32_t hasAlpha, RqTarget* other)
{
    return NewTarget(width, height, hasAlpha, other ? other->depthMode : 0, other);
}

// A null target means the screen. force queues the selection again even when the writer's record
// says it is current.
void RqTargetSelect(RqTarget* target, uint32_t force)
{
    if (target == gRqBindings.currentTarget && !force)
        return;
    gRqBindings.currentTarget = target;
    AppendTargetPtr(rqTargetSelect, target);
    // Culling is suppressed while a square target is selected: 256 x 256 sends 1, while 512 x 256
    // and the screen send 0.
    uint32_t square = target && target->texture->width == target->texture->height ? 1 : 0;
    RqAppendWords(rqDisableCull, &square, 1);
}

void RqTargetDelete(RqTarget* target)
{
    // The switch to the screen is queued ahead of the delete, so the framebuffer is no longer
    // selected when it goes. The render thread frees the struct, so the caller must not touch the
    // pointer after this call.
    if (target == gRqBindings.currentTarget) {
        AppendTargetPtr(rqTargetSelect, nullptr);
        gRqBindings.currentTarget = nullptr;
    }
    AppendTargetPtr(rqTargetDelete, target);
}

void RqSetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    const uint32_t words[4] = {x, y, width, height};
    RqAppendWords(rqTargetViewport, words, 4);
}

// The flags are 1 for colour, 2 for depth and 4 for stencil. The order of the puts must match the
// reads in RqExecTargetClear.
void RqClear(uint32_t flags, const float colour[4], float depth, uint32_t stencil)
{
    RenderQueue* q = gRenderQueue;
    q->Begin(rqTargetClear);
    q->PutU32(flags);
    for (int i = 0; i < 4; i++)
        q->PutF32(colour[i]);
    q->PutF32(depth);
    q->PutU32(stencil);
    q->Commit();
}

// ---- Render side ----

void RqRenderStatesReset()
{
    // The screen counts as selected, and its framebuffer name is asked for again at the next need.
    g_currentTarget = nullptr;
    g_defaultFramebuffer = -1;
    g_cullEnabled = 0;
    g_cullMode = 0;
    g_cullSuppressed = 0;
    for (float& c : g_clearColour)
        c = -1.0f;
    g_clearDepth = -1.0f;
    g_clearStencil = -1;
    g_depthRead = false;
    g_depthWrite = true;
    g_depthFunc = GL_LESS;
    g_scissorOn = false;
    // A context that a queue before this one drew with keeps its states: they are put back to what is recorded.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_SCISSOR_TEST);
    // The emulation layer's blend shadow starts off, and so does the depth bias.
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void RqTargetNoteDraw()
{
    // One draw drops both the colour and the depth mark, whichever it touched. Without this the
    // next identical clear would be skipped and the old picture would stay.
    if (g_currentTarget)
        g_currentTarget->cleared = 0;
}

void RqExecTargetCreate(RqReader& r)
{
    RqTarget* target = static_cast<RqTarget*>(r.Ptr());
    RqTexture* texture = target->texture;
    GLsizei w = static_cast<GLsizei>(texture->width);
    GLsizei h = static_cast<GLsizei>(texture->height);
    ResolveDefaultFramebuffer();
    GLint saved = 0;
    // The binding is saved here and put back at the end, so creating a target does not change
    // where later draws go.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved);

    if (!target->sharedDepth && target->depthMode != 0) {
        GLuint depth = 0;
        glGenRenderbuffers(1, &depth);
        target->depthRenderbuffer = depth;
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        // Mode 2 falls back to 16 bits when the driver lacks 24-bit depth.
        GLenum storage = (target->depthMode == 2 && gRqCaps.hasDepth24) ? kDepth24 : GL_DEPTH_COMPONENT16;
        glRenderbufferStorage(GL_RENDERBUFFER, storage, w, h);
    }
    GLuint colour = 0;
    glGenRenderbuffers(1, &colour);
    target->colourRenderbuffer = colour;
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, (target->hasAlpha && gRqCaps.hasRgb8Rgba8) ? kRgba8 : GL_RGB565, w, h);

    target->cleared = 0;
    target->depthShared = 0;
    // Both targets are marked, since either can now change the one depth buffer behind the other's
    // back. The other's remembered depth clear is dropped for the same reason.
    if (target->sharedDepth) {
        target->depthShared = 1;
        target->sharedDepth->depthShared = 1;
        target->sharedDepth->cleared &= ~2u;
    }
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    target->framebuffer = framebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    if (target->sharedDepth)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  target->sharedDepth->depthRenderbuffer);
    else if (target->depthMode != 0)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target->depthRenderbuffer);

    GLuint name = 0;
    glGenTextures(1, &name);
    texture->glTexture = name;
    RqBindSetupTexture(name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLenum format = target->hasAlpha ? GL_RGBA : GL_RGB;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
    // An attachment point holds one image, so the texture takes the place of the renderbuffer
    // attached above, and draws land in the texture.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);

    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    target->complete = status == GL_FRAMEBUFFER_COMPLETE ? 1 : 0;
    // This clear uses whatever clear colour GL holds at the moment, so cleared stays 0 and the
    // first requested clear is carried out.
    if (target->complete)
        glClear(GL_COLOR_BUFFER_BIT);
    else
        OsLogFormat("rqTargetCreate: %dx%d framebuffer incomplete (0x%04X)", w, h, status);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved));
}

void RqExecTargetSelect(RqReader& r)
{
    RqTarget* target = static_cast<RqTarget*>(r.Ptr());
    if (target && target->complete) {
        g_currentTarget = target;
        glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
        // Selecting resets the viewport to the whole target, so a smaller viewport has to be
        // queued after the selection.
        glViewport(0, 0, static_cast<GLsizei>(target->texture->width), static_cast<GLsizei>(target->texture->height));
        return;
    }
    // The screen, also in place of a target whose framebuffer never became complete.
    g_currentTarget = nullptr;
    ResolveDefaultFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(g_defaultFramebuffer));
    glViewport(0, 0, OsScreenWidth(), OsScreenHeight());
}

void RqExecTargetDelete(RqReader& r)
{
    RqTarget* target = static_cast<RqTarget*>(r.Ptr());
    if (!target)
        return;
    // Otherwise RqTargetNoteDraw and the clear handler would go on writing into the freed struct.
    if (g_currentTarget == target)
        g_currentTarget = nullptr;
    delete target->texture;
    GLuint framebuffer = target->framebuffer;
    GLuint colour = target->colourRenderbuffer;
    GLuint depth = target->depthRenderbuffer;
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    // A target that borrows its depth has name 0 here, which GL ignores, so the lender's
    // renderbuffer survives.
    glDeleteRenderbuffers(1, &depth);
    GameFree(target);
}

void RqExecTargetViewport(RqReader& r)
{
    GLint x = r.I32();
    GLint y = r.I32();
    GLsizei width = r.I32();
    GLsizei height = r.I32();
    // Unlike the scissor's, y goes to GL unflipped and counts up from the lower edge.
    glViewport(x, y, width, height);
}

void RqExecTargetClear(RqReader& r)
{
    uint32_t flags = r.U32();
    float colour[4];
    for (float& c : colour)
        c = r.F32();
    float depth = r.F32();
    int32_t stencil = r.I32();
    // Compared bit by bit, so 0 against -0 merely costs one more GL call.
    if (std::memcmp(colour, g_clearColour, sizeof(colour)) != 0) {
        glClearColor(colour[0], colour[1], colour[2], colour[3]);
        std::memcpy(g_clearColour, colour, sizeof(colour));
    }
    if (depth != g_clearDepth) {
        glClearDepthf(depth);
        g_clearDepth = depth;
    }
    if (stencil != g_clearStencil) {
        glClearStencil(stencil);
        g_clearStencil = stencil;
    }
    // A buffer of a target that still holds the same full clear, nothing drawn into it since, is left as it is:
    // the software rasteriser then has no pass to run for a target cleared and not drawn into frame after frame.
    RqTarget* t = g_currentTarget;
    // If a target is cleared twice with flags 3 and the same values and nothing is drawn between,
    // both bits drop the second time, mask is 0 and no clear is issued. The stencil bit is not
    // tracked and passes through, and so do all clears of the screen.
    if (t && !g_scissorOn) {
        if ((flags & 1) && (t->cleared & 1) && std::memcmp(t->clearedColour, colour, sizeof(colour)) == 0)
            flags &= ~1u;
        if ((flags & 2) && (t->cleared & 2) && t->clearedDepth == depth)
            flags &= ~2u;
    }
    GLbitfield mask = 0;
    if (flags & 1)
        mask |= GL_COLOR_BUFFER_BIT;
    if (flags & 2)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (flags & 4)
        mask |= GL_STENCIL_BUFFER_BIT;
    if (mask)
        glClear(mask);
    if (!t)
        return;
    if (g_scissorOn) {
        // Part of a buffer cleared: it no longer holds one value.
        t->cleared &= ~(flags & 3u);
        return;
    }
    // Bits dropped above are absent here, so a skipped buffer keeps the mark and value it already
    // had.
    if (flags & 1) {
        t->cleared |= 1;
        std::memcpy(t->clearedColour, colour, sizeof(colour));
    }
    if ((flags & 2) && !t->depthShared) {
        t->cleared |= 2;
        t->clearedDepth = depth;
    }
}

void RqExecTargetScissor(RqReader& r)
{
    int32_t x = r.I32();
    int32_t y = r.I32();
    int32_t width = r.I32();
    int32_t height = r.I32();
    // Four zeros switch the scissor off. The sum is taken in 64 bits so that large operands cannot
    // overflow.
    if (static_cast<int64_t>(x) + y + width + height == 0) {
        glDisable(GL_SCISSOR_TEST);
        g_scissorOn = false;
        return;
    }
    int32_t h = g_currentTarget ? static_cast<int32_t>(g_currentTarget->texture->height) : OsScreenHeight();
    // The caller's y counts down from the top and GL's counts up from the bottom: in a height of
    // 720, y 100 with height 200 becomes 720 - 100 - 200 = 420. The height is that of the target
    // selected now, so a later selection does not move the rectangle.
    glScissor(x, h - y - height, width, height);
    glEnable(GL_SCISSOR_TEST);
    g_scissorOn = true;
}

void RqExecEnableDepthRead(RqReader& r)
{
    g_depthRead = r.U32() != 0;
    ApplyDepthTest();
}

void RqExecEnableDepthWrite(RqReader& r)
{
    g_depthWrite = r.U32() != 0;
    glDepthMask(g_depthWrite ? GL_TRUE : GL_FALSE);
    ApplyDepthTest();
}

void RqExecEnableBlend(RqReader& r) { SetCapability(GL_BLEND, r.U32() != 0); }

void RqExecBlendFunc(RqReader& r)
{
    GLenum source = BlendFactor(r.U32());
    uint32_t destinationCode = r.U32();
    GLenum destination = BlendFactor(destinationCode);
    // The colour is darkened by the source while the alphas are added: 0.5 in the target and 0.25
    // from the source give 0.75. The plain call would scale the target's alpha by 1 - 0.25 to
    // 0.375.
    if (source == GL_ZERO && destinationCode == 3)
        glBlendFuncSeparate(GL_ZERO, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE);
    else
        glBlendFunc(source, destination);
}

void RqExecDepthFunc(RqReader& r)
{
    g_depthFunc = DepthFunction(r.U32());
    glDepthFunc(g_depthFunc);
    // A change to or from GL_ALWAYS can alter whether the test is needed while writing is off.
    ApplyDepthTest();
}

void RqExecSetCull(RqReader& r) { ApplyCull(r.U32()); }

void RqExecDisableCull(RqReader& r)
{
    uint8_t suppress = r.U32() != 0 ? 1 : 0;
    if (suppress == g_cullSuppressed)
        return;
    g_cullSuppressed = suppress;
    // With mode 2 recorded, suppressing disables culling, and lifting the suppression enables it
    // again with GL_BACK. With mode 0 there is nothing to redo.
    if (g_cullMode != 0)
        ApplyCull(g_cullMode);
}

void RqExecSetAlphaTest(RqReader& r)
{
    uint32_t function = r.U32();
    uint32_t referenceWord = r.U32();
    // Only the vendor's fixed-function alpha test exists on GL ES 2; without it the programs do the test.
    if (!gRqCaps.hasQcomAlphaTest)
        return;
    using AlphaFuncFn = void (*)(GLenum, GLclampf);
    // Looked up once, on the first call that gets this far, so a GL context has to be current by
    // then.
    static AlphaFuncFn alphaFunc = reinterpret_cast<AlphaFuncFn>(OsGLGetProcAddress("glAlphaFuncQCOM"));
    if (function == 0 || !alphaFunc) {
        glDisable(kAlphaTestQcom);
        return;
    }
    float reference;
    // The reference travels as the bits of a float in an integer word. Function 0 was taken above
    // as off, so it does not reach GL as GL_NEVER.
    std::memcpy(&reference, &referenceWord, sizeof(reference));
    alphaFunc(DepthFunction(function), reference);
    glEnable(kAlphaTestQcom);
}

void RqExecSetZBias(RqReader& r) { SetCapability(GL_POLYGON_OFFSET_FILL, r.U32() != 0); }

// Decides which triangles count as front faces, and with that what the cull modes 1 and 2 remove.
void RqExecSetWindingOrder(RqReader& r) { glFrontFace(r.U32() == 1 ? GL_CW : GL_CCW); }
