/*
 * Carries the painted view layer from the UI thread to the presenting thread and blends it over
 * the frame as one textured quad. UiOverlayPaint renders the window into a private canvas, then
 * copies pixels, size and visibility into the raster globals under g_lock and raises their
 * version. OverlayHook, once installed, binds the default framebuffer and calls UiOverlayDraw,
 * which uploads the raster only when its version differs from the one in the texture. The GL names
 * are valid only with the context they were made in.
 */
#include "OS/ui/UiOverlay.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <mutex>
#include <vector>

#include "OS/OsGLContext.h"
#include "OS/ui/UiCanvas.h"
#include "OS/ui/UiView.h"

namespace {

// Shared between the painting UI thread and the presenting thread.
std::mutex g_lock;
std::vector<uint8_t> g_raster;
int32_t g_rasterWidth = 0, g_rasterHeight = 0;
bool g_rasterVisible = false;
// Raised by every paint and reset; the texture is stale while g_uploadedVersion differs from it.
uint32_t g_rasterVersion = 0;

// UI thread only.
UiCanvas g_canvas;
// Generation of the last paint. The view tree's counter starts at 1, so 0 makes the first paint go
// ahead.
uint32_t g_paintedGeneration = 0;

// Presenting thread only.
GLuint g_program = 0, g_texture = 0;
GLint g_posAttrib = -1, g_texAttrib = -1, g_samplerUniform = -1;
uint32_t g_uploadedVersion = 0;
// Size of the texture's storage; a raster of the same size is written into it without a new
// allocation.
int32_t g_textureWidth = 0, g_textureHeight = 0;

const char* kVertexShader = "attribute vec2 aPos;\n"
                            "attribute vec2 aTex;\n"
                            "varying vec2 vTex;\n"
                            "void main() { vTex = aTex; gl_Position = vec4(aPos, 0.0, 1.0); }\n";
const char* kFragmentShader = "precision mediump float;\n"
                              "varying vec2 vTex;\n"
                              "uniform sampler2D uTex;\n"
                              "void main() { gl_FragColor = texture2D(uTex, vTex); }\n";

// Gives 0 when the source does not compile, with the shader object already deleted.
GLuint Compile(GLenum kind, const char* source)
{
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        SDL_Log("overlay: shader does not compile");
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Builds the program once. On failure g_program stays 0, so the next draw tries again.
bool MakeProgram()
{
    if (g_program)
        return true;
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader), fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) {
        // GL ignores a delete of name 0, so the shader that failed needs no separate case.
        glDeleteShader(vs);
        glDeleteShader(fs);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here and go away together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        SDL_Log("overlay: program does not link");
        glDeleteProgram(p);
        return false;
    }
    g_program = p;
    g_posAttrib = glGetAttribLocation(p, "aPos");
    g_texAttrib = glGetAttribLocation(p, "aTex");
    g_samplerUniform = glGetUniformLocation(p, "uTex");
    return true;
}

void OverlayHook()
{
    int32_t w = 0, h = 0;
    {
        // Held just long enough to copy the size: UiOverlayDraw takes the same non-recursive mutex
        // and would deadlock if it were still locked.
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_rasterVisible)
            return;
        w = g_rasterWidth, h = g_rasterHeight;
    }
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    // The frame may end with another framebuffer bound; the overlay belongs on the default one,
    // and the old binding is put back afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, OsGetDefaultFramebuffer());
    UiOverlayDraw(w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
}

} // namespace

bool UiOverlayPaint(UiWindow& window, int32_t pixelWidth, int32_t pixelHeight, float scale, bool force)
{
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return false;
    // Read before painting, so a change made while the window is being painted leaves the counters
    // unequal and causes another paint.
    const uint32_t generation = UiPaintGeneration();
    const bool resized = g_canvas.width() != pixelWidth || g_canvas.height() != pixelHeight;
    if (!force && !resized && generation == g_paintedGeneration)
        return false;
    if (resized)
        g_canvas.resize(pixelWidth, pixelHeight);
    g_canvas.paintWindow(window, scale);
    g_paintedGeneration = generation;
    // The painting above runs unlocked; the presenting thread waits at most for this copy.
    std::lock_guard<std::mutex> lock(g_lock);
    g_raster = g_canvas.pixels();
    g_rasterWidth = pixelWidth;
    g_rasterHeight = pixelHeight;
    // A raster with nothing painted makes the draw return before it touches any GL state.
    g_rasterVisible = g_canvas.anythingPainted();
    ++g_rasterVersion;
    return true;
}

uint32_t UiOverlayPixel(int32_t x, int32_t y) { return g_canvas.pixel(x, y); }

void UiOverlayDraw(int32_t viewportWidth, int32_t viewportHeight)
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_rasterVisible || g_rasterWidth <= 0 || viewportWidth <= 0 || viewportHeight <= 0)
            return;
    }
    // Keep the state the renderer relies on.
    GLint program = 0, texture = 0, activeTexture = 0, arrayBuffer = 0, viewport[4] = {};
    GLint blendSrc = 0, blendDst = 0, blendSrcA = 0, blendDstA = 0;
    GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST), cull = glIsEnabled(GL_CULL_FACE),
              scissor = glIsEnabled(GL_SCISSOR_TEST), stencil = glIsEnabled(GL_STENCIL_TEST);
    GLboolean colourMask[4] = {};
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    // The 2D binding belongs to the active unit. Unit 0 is selected before the query because the
    // quad is drawn with that unit.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrc);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDst);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcA);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstA);
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);

    if (MakeProgram()) {
        if (!g_texture) {
            glGenTextures(1, &g_texture);
            glBindTexture(GL_TEXTURE_2D, g_texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // GL ES 2 samples a texture whose sides are not powers of two only with clamped edges
            // and a filter without mipmaps.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        glBindTexture(GL_TEXTURE_2D, g_texture);
        {
            // GL reads the client memory during the upload call, so the lock keeps UiOverlayPaint
            // from replacing g_raster until it returns.
            std::lock_guard<std::mutex> lock(g_lock);
            if (g_uploadedVersion != g_rasterVersion) {
                // Four bytes a pixel make each row a multiple of 4, so this alignment expects no
                // padding between rows.
                glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
                if (g_textureWidth != g_rasterWidth || g_textureHeight != g_rasterHeight)
                    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, g_rasterWidth, g_rasterHeight, 0, GL_RGBA,
                                 GL_UNSIGNED_BYTE, g_raster.data());
                else
                    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, g_rasterWidth, g_rasterHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                                    g_raster.data());
                g_textureWidth = g_rasterWidth;
                g_textureHeight = g_rasterHeight;
                g_uploadedVersion = g_rasterVersion;
            }
        }
        // Raster row 0 is the top of the screen.
        const GLfloat quad[16] = {-1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f,
                                  -1.0f, -1.0f, 0.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f};
        // With no buffer bound, the attribute pointers below are read as addresses in client
        // memory, here the quad array.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glUseProgram(g_program);
        glUniform1i(g_samplerUniform, 0);
        glViewport(0, 0, viewportWidth, viewportHeight);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_BLEND);
        // The raster is premultiplied, so its colour is added unscaled: red 0.5 at alpha 0.5 over
        // full blue gives red 0.5 and blue 0.5.
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        GLint posEnabled = 0, texEnabled = 0;
        glGetVertexAttribiv(GLuint(g_posAttrib), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &posEnabled);
        glGetVertexAttribiv(GLuint(g_texAttrib), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &texEnabled);
        glEnableVertexAttribArray(GLuint(g_posAttrib));
        glEnableVertexAttribArray(GLuint(g_texAttrib));
        // Each vertex is four floats, x, y, u, v, hence the stride of four and the texture
        // coordinates starting two floats in.
        glVertexAttribPointer(GLuint(g_posAttrib), 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), quad);
        glVertexAttribPointer(GLuint(g_texAttrib), 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), quad + 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // An array that was already enabled before the draw stays enabled.
        if (!posEnabled)
            glDisableVertexAttribArray(GLuint(g_posAttrib));
        if (!texEnabled)
            glDisableVertexAttribArray(GLuint(g_texAttrib));
    }

    glUseProgram(GLuint(program));
    // Unit 0 is still active here, so its texture is bound again before the caller's unit is
    // selected.
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glActiveTexture(GLenum(activeTexture));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBlendFuncSeparate(GLenum(blendSrc), GLenum(blendDst), GLenum(blendSrcA), GLenum(blendDstA));
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    (blend ? glEnable : glDisable)(GL_BLEND);
    (depth ? glEnable : glDisable)(GL_DEPTH_TEST);
    (cull ? glEnable : glDisable)(GL_CULL_FACE);
    (scissor ? glEnable : glDisable)(GL_SCISSOR_TEST);
    (stencil ? glEnable : glDisable)(GL_STENCIL_TEST);
}

void UiOverlayReset(bool deleteGLObjects)
{
    if (deleteGLObjects) {
        if (g_texture)
            glDeleteTextures(1, &g_texture);
        if (g_program)
            glDeleteProgram(g_program);
    }
    // Zeroed in both cases: after a lost context the old names mean nothing, and 0 makes the next
    // draw create new objects.
    g_texture = 0;
    g_program = 0;
    g_uploadedVersion = 0;
    g_textureWidth = g_textureHeight = 0;
    g_canvas.resize(0, 0);
    g_paintedGeneration = 0;
    std::lock_guard<std::mutex> lock(g_lock);
    g_raster.clear();
    g_rasterWidth = g_rasterHeight = 0;
    g_rasterVisible = false;
    // Raised rather than zeroed, so it does not fall back to a version that was uploaded earlier.
    ++g_rasterVersion;
}

void UiOverlayInstall() { OsSetOverlayHook(OverlayHook); }
