#pragma once
// The frame about to be shown, read back on the thread that draws, just before its swap.

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "OS/OsGLContext.h"

// The window framebuffer's pixels, width x height, four bytes a pixel, rows from the bottom up; the framebuffer bound
// before is bound again.
inline std::vector<uint8_t> ReadShownFrame(int32_t width, int32_t height)
{
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, OsGetDefaultFramebuffer());
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    return rgba;
}
