/*
 * Hands one GL context from thread to thread, using an atomic flag and the id of the thread that
 * holds it. A thread takes the flag before binding the context and unbinds before clearing it, so
 * the next taker finds it unbound. Swapping checks the same ownership, and the present hook then
 * runs whether or not a swap took place.
 */
#include "OS/OsGLContext.h"

#include <SDL2/SDL.h>
#include <atomic>
#include <pthread.h>

#include "OS/OsThread.h"
#include "OS/OsWindowWatch.h"

namespace {

SDL_Window* g_window = nullptr;
SDL_GLContext g_context = nullptr;
// g_owner has meaning only while this is true; CallerOwns tests both.
std::atomic<bool> g_owned{false};
std::atomic<pthread_t> g_owner{};
std::atomic<uint32_t> g_defaultFramebuffer{0};
std::atomic<OsPresentHook> g_presentHook{nullptr};
std::atomic<OsOverlayHook> g_overlayHook{nullptr};

bool CallerOwns() { return g_owned.load() && pthread_equal(g_owner.load(), pthread_self()); }

} // namespace

void OsGLContextRegister(void* window, void* context, bool currentOnCaller)
{
    g_window = static_cast<SDL_Window*>(window);
    g_context = static_cast<SDL_GLContext>(context);
    g_owner.store(pthread_self());
    g_owned.store(context != nullptr && currentOnCaller);
}

bool OsGLContextAvailable() { return g_context != nullptr; }

int OsMakeGLContextCurrent()
{
    if (!g_context)
        return 1;
    if (CallerOwns())
        return 0;
    for (;;) {
        bool expected = false;
        // The weak exchange may fail spuriously and writes to expected on failure, hence the fresh
        // false on each turn.
        if (g_owned.compare_exchange_weak(expected, true)) {
            g_owner.store(pthread_self());
            break;
        }
        OsSleepMicroseconds(100);
    }
    if (SDL_GL_MakeCurrent(g_window, g_context) != 0) {
        // Gives the flag back; otherwise later callers would wait in the loop above forever.
        g_owned.store(false);
        return 1;
    }
    return 0;
}

void OsReleaseGLContext()
{
    if (!CallerOwns())
        return;
    SDL_GL_MakeCurrent(g_window, nullptr);
    g_owned.store(false);
}

bool OsGLContextOwnedByCaller() { return CallerOwns(); }

uint32_t OsGetDefaultFramebuffer() { return g_defaultFramebuffer.load(); }

void OsSetDefaultFramebuffer(uint32_t name) { g_defaultFramebuffer.store(name); }

void OsSwapBuffers()
{
    if (g_window && CallerOwns()) {
        // Runs ahead of the lost-window check, so it is called even when nothing gets presented.
        if (OsOverlayHook overlay = g_overlayHook.load())
            overlay();
        // A lost window is not presented to: on a dead connection the GL library's present never ends.
        OsWindowIoScope io;
        if (!OsWindowDisplayLost() && !OsWindowLost())
            SDL_GL_SwapWindow(g_window);
    }
    if (OsPresentHook hook = g_presentHook.load())
        hook();
}

void OsSetPresentHook(OsPresentHook hook) { g_presentHook.store(hook); }

void OsSetOverlayHook(OsOverlayHook hook) { g_overlayHook.store(hook); }
