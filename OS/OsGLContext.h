#pragma once
#include <cstdint>

// The GL context and its one owner at a time. Under EGL a context may be current on only one thread, so the platform
// layer hands it over: a thread takes it with OsMakeGLContextCurrent (waiting for the present owner to release it) and
// gives it up with OsReleaseGLContext. The render thread owns it from its start to its end.

// Registers the window and context that the GL view created (SDL_Window*, SDL_GLContext); null, null unregisters.
// The registering thread is taken as the current owner when the context is current on it.
void OsGLContextRegister(void* window, void* context, bool currentOnCaller);
bool OsGLContextAvailable();

// Takes the context for the calling thread; returns 0, or 1 when no context exists or it cannot be made current.
int OsMakeGLContextCurrent();
// Gives the context up when the calling thread owns it.
void OsReleaseGLContext();
bool OsGLContextOwnedByCaller();

// The framebuffer the render back end binds to draw to the screen.
uint32_t OsGetDefaultFramebuffer();
void OsSetDefaultFramebuffer(uint32_t name);

// Presents the back buffer. The swap is done where the context is (the calling thread must own it); then the
// view's own present step, if one is registered, runs its part (present count, input advance).
void OsSwapBuffers();
using OsPresentHook = void (*)();
void OsSetPresentHook(OsPresentHook hook);
// Draws over the frame just before the swap, on the thread that swaps (the view layer's overlay).
using OsOverlayHook = void (*)();
void OsSetOverlayHook(OsOverlayHook hook);
