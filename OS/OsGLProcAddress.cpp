/*
 * Forwards a non-null name to SDL's lookup; null gives null.
 */
#include "OS/OsGLProcAddress.h"

#include <SDL2/SDL.h>

void* OsGLGetProcAddress(const char* name)
{
    if (!name)
        return nullptr;
    return SDL_GL_GetProcAddress(name);
}
