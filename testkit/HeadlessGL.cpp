/*
 * Opens a hidden SDL window with a GL ES context and registers both with the platform layer. A
 * failure at any step leaves m_context null, which Ok reports, and the destructor releases only
 * the window and context that were made.
 */
#include "testkit/HeadlessGL.h"

#include <SDL2/SDL.h>

#include "OS/OsGLContext.h"
#include "testkit/Headless.h"

namespace testkit {

HeadlessGL::HeadlessGL(int width, int height) : m_width(width), m_height(height)
{
    // SDL reads the driver choice from the environment when video starts, so this must come first.
    UseHeadlessDevices();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return;
    // The attributes affect windows and contexts created afterwards, so they are set before the
    // window.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL);
    if (!window)
        return;
    m_window = window;
    m_context = SDL_GL_CreateContext(window);
    if (m_context) {
        OsGLContextRegister(m_window, m_context, true);
        KeepGLDriverLoaded();
    }
}

HeadlessGL::~HeadlessGL()
{
    if (m_context) {
        // The context is released and its registration cleared before deletion, so the platform
        // layer keeps no handle to a deleted context.
        OsReleaseGLContext();
        OsGLContextRegister(nullptr, nullptr, false);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    }
    if (m_window)
        SDL_DestroyWindow(static_cast<SDL_Window*>(m_window));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace testkit
