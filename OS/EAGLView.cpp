/*
 * Owns the SDL window and GL context, tracks their size and turns SDL pointer events into touches.
 * The window comes first through initWithSize, then createContext and setContext; setFramebuffer
 * creates the framebuffer state on demand and shows one black frame. Drawing may belong to another
 * thread, so binding and presenting check that the caller holds the context. Sizes are kept in
 * landscape, in pixels for the framebuffer and divided by contentScale for the physical size.
 */
#include "OS/EAGLView.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <utility>

#include "OS/IOSAppDelegate.h"
#include "OS/IOSViewController.h"
#include "OS/OsGLContext.h"
#include "OS/OsInput.h"
#include "OS/OsMoviePlayer.h"
#include "OS/OsThread.h"
#include "OS/OsWindowWatch.h"
#include "OS/ui/UiView.h"

EAGLView::~EAGLView()
{
    // The context is released and its registration cleared before it is deleted, so the registry
    // never names a dead context; the window it draws to goes last.
    if (m_context) {
        OsReleaseGLContext();
        OsGLContextRegister(nullptr, nullptr, false);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    }
    // A window on a lost display connection is left to the process's end: destroying it would wait for an answer.
    if (m_window && !OsWindowDisplayLost())
        SDL_DestroyWindow(static_cast<SDL_Window*>(m_window));
}

bool EAGLView::initWithSize(int32_t width, int32_t height)
{
    // SDL would otherwise synthesise mouse events from touches and touches from the mouse, and one
    // press could arrive twice in handleTouchEvent.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The context comes through EGL on X11 as well (SDL would take GLX there): its window surface sizes itself
    // through a request whose failure it checks, so a window destroyed from outside cannot size it from garbage.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 6);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    // The moon is drawn through the screen's alpha.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* w = SDL_CreateWindow("vrx", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w) {
        SDL_Log("Failed to create window: %s", SDL_GetError());
        return false;
    }
    m_window = w;
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    // Pixels per window unit: a 1280 wide window with a 2560 wide drawable gives 2.0. A zero width
    // falls back to 1.0, which keeps the later divisions valid.
    contentScale = ww > 0 && dw > 0 ? float(dw) / float(ww) : 1.0f;
    UiSetMainScreenScale(double(contentScale));
    SDL_Log("EAGL width %d height %d contentsScale %f", ww, wh, double(contentScale));
    return true;
}

void* EAGLView::createContext(bool wantES3)
{
    if (!m_window)
        return nullptr;
    const int versions[3] = {3, 2, 1};
    // Tries ES 3.0, 2.0 and 1.0 in falling order, starting at 2.0 when ES 3 is not wanted. The
    // result is not stored here; the caller hands it to setContext.
    for (int i = wantES3 ? 0 : 1; i < 3; ++i) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, versions[i]);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        if (SDL_GLContext c = SDL_GL_CreateContext(static_cast<SDL_Window*>(m_window)))
            return c;
    }
    return nullptr;
}

void EAGLView::setContext(void* context)
{
    m_context = context;
    // The last argument tells the registry whether the calling thread already has this context
    // current.
    OsGLContextRegister(m_window, m_context, m_context && SDL_GL_GetCurrentContext() == m_context);
}

void EAGLView::createFramebuffer()
{
    if (!m_context || m_haveFramebuffer)
        return;
    // Returning here leaves m_haveFramebuffer false, so a later setFramebuffer tries again.
    if (OsMakeGLContextCurrent() != 0)
        return;
    // The window's own framebuffer carries the colour, depth and stencil buffers asked for at context creation.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_window), &w, &h);
    // Width is the longer side whatever the window's shape: 1080 by 1920 is kept as 1920 by 1080.
    if (w < h)
        std::swap(w, h);
    framebufferWidth = w;
    framebufferHeight = h;
    defaultFramebuffer = 0;
    physicalWidth = int32_t(float(w) / contentScale);
    physicalHeight = int32_t(float(h) / contentScale);
    SDL_Log("physicalWidth %d physicalHeight %d", physicalWidth, physicalHeight);
    if (IOSViewController* vc = IOSViewController::Instance()) {
        // The controller's physical size is portrait while its screen size is landscape. A 1920 by
        // 1080 drawable at scale 2.0 gives physWidth 540 and physHeight 960, but screenWidth 1920
        // and screenHeight 1080.
        vc->physWidth = physicalHeight;
        vc->physHeight = physicalWidth;
        vc->contentScale = contentScale;
        vc->screenWidth = framebufferWidth;
        vc->screenHeight = framebufferHeight;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        SDL_Log("Failed to make complete framebuffer object %x", status);
    m_haveFramebuffer = true;
}

void EAGLView::deleteFramebuffer()
{
    if (!m_context)
        return;
    SDL_Log("deleting frame/render/depth buffers");
    // Framebuffer 0 belongs to the window, so there is no GL object to free and clearing the flag
    // is enough.
    m_haveFramebuffer = false;
}

void EAGLView::setFramebuffer()
{
    if (!m_context)
        return;
    if (!OsGLContextOwnedByCaller())
        return; // another thread draws; it binds the framebuffer itself
    if (!m_haveFramebuffer)
        createFramebuffer();
    else if (m_firstClearPresented)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer);
    glViewport(0, 0, framebufferWidth, framebufferHeight);
    glScissor(0, 0, framebufferWidth, framebufferHeight);
    // Happens once in the view's life; the flag is not lowered when the framebuffer state is
    // dropped.
    if (!m_firstClearPresented) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_window));
        m_firstClearPresented = true;
    }
}

bool EAGLView::presentFramebuffer()
{
    // False means nothing was swapped: there is no context, the app is inactive or another thread
    // holds the context.
    if (!m_context || !OsIsAppActive() || !OsGLContextOwnedByCaller())
        return false;
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_window));
    return true;
}

void EAGLView::layoutSubviews()
{
    IOSViewController* vc = IOSViewController::Instance();
    const IOSMoviePlayer& movie = OsMoviePlayer();
    // While a movie is showing or being stopped, or a custom view is up, the old sizes stay in
    // force.
    if (movie.request_StopMovie.load() || movie.IsMovieShowing() || (vc && vc->showingCustomView))
        return;
    deleteFramebuffer();
    // Sizes follow the window even while another thread holds the context.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_window), &w, &h);
    if (w < h)
        std::swap(w, h);
    framebufferWidth = w;
    framebufferHeight = h;
    physicalWidth = int32_t(float(w) / contentScale);
    physicalHeight = int32_t(float(h) / contentScale);
    if (vc) {
        vc->physWidth = physicalHeight;
        vc->physHeight = physicalWidth;
        vc->screenWidth = framebufferWidth;
        vc->screenHeight = framebufferHeight;
    }
    m_haveFramebuffer = true;
}

namespace {

// A touch begun while a movie plays is also the movie's (skip, or show its text).
void MovieTouchBegan()
{
    if (OsMoviePlayer().MovieState() != MOVIE_STATE_PLAYING)
        return;
    if (IOSViewController* vc = IOSViewController::Instance())
        vc->IsTouch();
}

} // namespace

bool EAGLView::handleTouchEvent(const SDL_Event& e)
{
    const double now = OsSystemUptime();
    switch (e.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_window), &w, &h);
        // Phases are 2 for a touch that begins, 3 for one that moves and 0 for one that ends. SDL
        // gives finger positions as fractions of the window, so x = 0.5 on a 1920 wide drawable
        // becomes 960.
        const int32_t phase = e.type == SDL_FINGERDOWN ? 2 : e.type == SDL_FINGERMOTION ? 3 : 0;
        OsTouchEvent(phase, e.tfinger.x * float(w), e.tfinger.y * float(h), now, e.tfinger.pressure);
        if (phase == 2)
            MovieTouchBegan();
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Other buttons and mouse events made from touches are swallowed: true reports them as
        // handled although nothing is passed on.
        if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID)
            return true;
        m_mouseDown = e.type == SDL_MOUSEBUTTONDOWN;
        // Mouse positions come in window units, unlike fingers, and need contentScale to become
        // pixels.
        OsTouchEvent(m_mouseDown ? 2 : 0, float(e.button.x) * contentScale, float(e.button.y) * contentScale, now,
                     0.0f);
        if (m_mouseDown)
            MovieTouchBegan();
        return true;
    case SDL_MOUSEMOTION:
        // Relative motion is reported with or without a button held, and a drag sends a touch move
        // as well.
        if (e.motion.which != SDL_TOUCH_MOUSEID)
            OsPointerMotion(float(e.motion.xrel) * contentScale, float(e.motion.yrel) * contentScale);
        if (m_mouseDown && e.motion.which != SDL_TOUCH_MOUSEID)
            OsTouchEvent(3, float(e.motion.x) * contentScale, float(e.motion.y) * contentScale, now, 0.0f);
        return true;
    default:
        return false;
    }
}
