/*
 * Probes the GL driver once on the render thread and carries out the queue's frame commands: init,
 * pixel readback, buffer swap and framebuffer discard. The RqAppend functions write those commands
 * into gRenderQueue on the game side, and the RqExec handlers later read the fields back in the
 * same order. RqExecInit gathers the driver strings and limits, lets RqCapsProbe turn them into
 * flags in gRqCaps, and then sets the GL state that depends on those flags.
 */
#include "Code/render/RqCaps.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <cstdio>
#include <cstring>

#include "Code/render/GameAlloc.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqHandlers.h"
#include "Code/render/RqTarget.h"
#include "Code/render/RqTexture.h"
#include "OS/OsDevice.h"
#include "OS/OsLifecycle.h"
#include "OS/OsGLContext.h"
#include "OS/OsGLProcAddress.h"
#include "OS/OsLog.h"

// Zeroed at start, so each capability reads as absent and both strings as null until rqInit has
// run.
RqCaps gRqCaps = {};

namespace {

// Plain substring search: a name also matches inside a longer one, which is how "225" is found
// within a full renderer string.
bool Contains(const char* text, const char* name) { return std::strstr(text, name) != nullptr; }

char* CopyString(const char* text)
{
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(GameMalloc(length + 1));
    // The extra byte carries the terminator. When the allocation fails the caller gets null, so
    // vendor and renderer may be null even after init.
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}

const char* DriverString(GLenum name)
{
    // glGetString returns null on an error; the empty string keeps strlen and strstr valid on the
    // result.
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

void RqCapsProbe(RqCaps* caps, const char* renderer, const char* extensions, int32_t maxVertexUniformVectors,
                 int32_t performanceTier)
{
    if (!renderer)
        renderer = "";
    if (!extensions)
        extensions = "";
    // This compares the whole name, unlike the substring tests below. Any other renderer gets the
    // workarounds through the ATC extension, so that step has to come after this assignment.
    caps->adrenoWorkarounds = std::strcmp(renderer, "Adreno (TM) 320") == 0;
    caps->hasDepth24 = Contains(extensions, "GL_OES_depth24");
    caps->hasPackedDepthStencil = Contains(extensions, "GL_OES_packed_depth_stencil");
    caps->hasDepthNonlinear = Contains(extensions, "GL_NV_depth_nonlinear");
    caps->hasDxt = Contains(extensions, "GL_EXT_texture_compression_dxt1") ||
                   Contains(extensions, "GL_EXT_texture_compression_s3tc");
    caps->hasAtc = Contains(extensions, "GL_AMD_compressed_ATC_texture");
    if (caps->hasAtc)
        caps->adrenoWorkarounds = 1;
    caps->hasPvrtc = Contains(extensions, "GL_IMG_texture_compression_pvrtc");
    caps->noProprietaryCompression = !caps->hasDxt && !caps->hasAtc && !caps->hasPvrtc;
    caps->hasRgb8Rgba8 = Contains(extensions, "GL_OES_rgb8_rgba8");
    // The host's software rasteriser advertises anisotropic filtering but samples a pixel's whole footprint
    // whatever the maximum anisotropy: a long surface seen edge-on costs it seconds to minutes a draw, and the
    // frame, the picture and the input stall behind it. There the textures keep plain filtering.
    caps->hasAnisotropic =
        Contains(extensions, "GL_EXT_texture_filter_anisotropic") && !Contains(renderer, "llvmpipe");
    caps->hasQcomAlphaTest = Contains(extensions, "GL_QCOM_alpha_test");
    caps->hasBinningControl = Contains(extensions, "GL_QCOM_binning_control");
    caps->lowEndDevice = performanceTier <= 1;
    caps->lowDetail = performanceTier <= 1 || (caps->hasAtc && Contains(renderer, "225")) ||
                      (caps->hasPvrtc && Contains(renderer, "540"));
    caps->hasElementIndexUint = Contains(extensions, "GL_OES_element_index_uint");
    caps->vertexStatesSupported = 0;
    // Sets 32 vectors aside and counts three per bone: 128 vectors give (128 - 32) / 3 = 32 bones,
    // 256 give 74, and from 416 up the cap of 128 holds.
    int32_t bones = (maxVertexUniformVectors - 32) / 3;
    caps->maxBones = bones < 128 ? bones : 128;
}

void RqCapsPolygonOffset(const RqCaps* caps, float* factor, float* units)
{
    // With PVRTC excluded, the last test passes only when DXT or ATC is present. So the small
    // offset needs 24-bit depth plus one of those two; a driver with depth24 but no such
    // compression takes the large one.
    if (caps->hasDepth24 && !caps->hasPvrtc && !caps->noProprietaryCompression) {
        *factor = -0.15625f;
        *units = -0.015625f;
    } else {
        *factor = -10.0f;
        *units = -1.0f;
    }
}

void RqExecInit(RqReader&)
{
    glGetError();
    glFrontFace(GL_CCW);
    RqCaps* caps = &gRqCaps;
    // Init may run again, so the strings of the previous run are freed before being replaced.
    GameFree(caps->vendor);
    GameFree(caps->renderer);
    caps->vendor = CopyString(DriverString(GL_VENDOR));
    caps->renderer = CopyString(DriverString(GL_RENDERER));
    // The probe gets the driver's own strings rather than the copies, so a failed copy cannot
    // change the flags.
    const char* renderer = DriverString(GL_RENDERER);
    const char* extensions = DriverString(GL_EXTENSIONS);
    // Stays at 128 if the query writes nothing, which yields 32 bones.
    GLint vectors = 128;
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS, &vectors);
    RqCapsProbe(caps, renderer, extensions, vectors, OsDevicePerformanceTier());
    if (caps->hasBinningControl)
        glHint(0x8FB0, 0x8FB1);
    float factor, units;
    RqCapsPolygonOffset(caps, &factor, &units);
    glPolygonOffset(factor, units);
    RqTextureRecyclerSetBudget(RenderQueueIsSmallDevice() ? 0x100000 : 0x400000);
}

void RqExecReadPixels(RqReader& r)
{
    // All six fields are taken before any check, so a refused read still leaves the reader at the
    // end of this command.
    uint32_t x = r.U32();
    uint32_t y = r.U32();
    uint32_t width = r.U32();
    uint32_t height = r.U32();
    void* destination = r.Ptr();
    uint32_t destinationSize = r.U32();
    // Widened to 64 bits before multiplying: 65536 x 16384 x 4 is 2^32, which would wrap to 0 in
    // 32 bits and pass the size test.
    uint64_t needed = static_cast<uint64_t>(width) * height * 4;
    if (!destination || needed > destinationSize) {
        OsLogFormat("rqReadPixels: %ux%u does not fit %u bytes", width, height, destinationSize);
        return;
    }
    // RGBA rows are multiples of four bytes, so this alignment adds no padding and the data fills
    // exactly the size computed above.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE, destination);
}

void RqExecSwapBuffers(RqReader&) { OsSwapBuffers(); }

void RqExecDebugMarker(RqReader&) { glHint(GL_GENERATE_MIPMAP_HINT, GL_DONT_CARE); }

void RqExecShutdown(RqReader&)
{
    GameFree(gRqCaps.vendor);
    GameFree(gRqCaps.renderer);
    // Nulled so that a later init or second shutdown does not free the same strings again.
    gRqCaps.vendor = nullptr;
    gRqCaps.renderer = nullptr;
}

void RqExecDiscardFramebuffer(RqReader&)
{
    // Not exported by every GL library; looked up once on the render thread.
    static PFNGLDISCARDFRAMEBUFFEREXTPROC discard =
        reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(OsGLGetProcAddress("glDiscardFramebufferEXT"));
    static const GLenum kAttachments[2] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    // The window's own framebuffer (name 0 on this host) names its buffers differently from a framebuffer object.
    static const GLenum kWindowAttachments[2] = {GL_DEPTH_EXT, GL_STENCIL_EXT};
    // Called before the entry-point check, so it happens even where the driver has no discard
    // call.
    RqTargetNoteDraw();
    if (!discard)
        return;
    // The binding is asked of GL at each discard because it decides which set of names is valid.
    // Colour is in neither list, so its contents are kept.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    discard(GL_FRAMEBUFFER, 2, bound == 0 ? kWindowAttachments : kAttachments);
}

namespace {

// For commands without fields; their handlers ignore the reader.
void AppendBare(uint32_t id)
{
    RenderQueue* q = gRenderQueue;
    q->Begin(id);
    q->Commit();
}

} // namespace

void RqAppendInit() { AppendBare(rqInit); }

void RqAppendReadPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, void* destination,
                        uint32_t destinationSize)
{
    // The order and width of these fields must match the reads in RqExecReadPixels. Only the
    // pointer is queued, so the destination has to stay valid until the handler has run.
    RenderQueue* q = gRenderQueue;
    q->Begin(rqReadPixels);
    q->PutU32(x);
    q->PutU32(y);
    q->PutU32(width);
    q->PutU32(height);
    q->PutPtr(destination);
    q->PutU32(destinationSize);
    q->Commit();
}

void RqAppendSwapBuffers() { AppendBare(rqSwapBuffers); }
void RqAppendDebugMarker() { AppendBare(rqDebugMarker); }
void RqAppendShutdown() { AppendBare(rqShutdown); }
void RqAppendDiscardFramebuffer() { AppendBare(rqDiscardFramebufferEXT); }
