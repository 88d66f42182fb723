#include "Code/render/DxtTranscode.h"

#include <GLES2/gl2.h>

#include "Code/render/GameAlloc.h"

// Weak, so that the compressed-format unit's own definitions replace these when it is linked in.

// INTERIM: DXT1 to ATC transcoder; leaves the blocks as they are.
__attribute__((weak)) void AtcFromDxt1(uint32_t, uint32_t, uint8_t*) {}

// INTERIM: DXT3 to ATC transcoder; leaves the blocks as they are.
__attribute__((weak)) void AtcFromDxt3(uint32_t, uint32_t, uint8_t*) {}

// INTERIM: DXT5 to ATC transcoder; leaves the blocks as they are.
__attribute__((weak)) void AtcFromDxt5(uint32_t, uint32_t, uint8_t*) {}

// INTERIM: DXT1A to ATC explicit alpha transcoder; gives zeroed blocks of the right size.
__attribute__((weak)) uint8_t* AtcExplicitFromDxt1A(uint32_t width, uint32_t height, const uint8_t*)
{
    uint64_t blocks = static_cast<uint64_t>((width + 3) / 4) * ((height + 3) / 4);
    return static_cast<uint8_t*>(GameCalloc(blocks ? blocks : 1, 16));
}

// INTERIM: software DXT upload; defines the level with undecoded (blank) texels so the texture stays complete.
__attribute__((weak)) void GlCompressedTexImage(uint32_t target, int32_t level, uint32_t, uint32_t width,
                                                 uint32_t height, uint32_t, const uint8_t*)
{
    glTexImage2D(target, level, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
}

// INTERIM: DXT decoder for CPU copies; no decoder yet, so no image.
__attribute__((weak)) uint8_t* DxtDecodeForCopy(const uint8_t*, uint32_t, uint32_t, uint32_t) { return nullptr; }
