#pragma once
#include <cstdint>

// Compressed-texture helpers the queue's texture upload and conversion rely on.

// Render thread: DXT blocks to ATC blocks in place.
void AtcFromDxt1(uint32_t width, uint32_t height, uint8_t* blocks);
void AtcFromDxt3(uint32_t width, uint32_t height, uint8_t* blocks);
void AtcFromDxt5(uint32_t width, uint32_t height, uint8_t* blocks);
// Render thread: DXT1 with alpha to ATC explicit alpha in a new buffer (GameFree) twice the size; null on failure.
uint8_t* AtcExplicitFromDxt1A(uint32_t width, uint32_t height, const uint8_t* blocks);
// Render thread: decodes DXT data in software and uploads it when the GPU takes neither S3TC nor ATC.
void GlCompressedTexImage(uint32_t target, int32_t level, uint32_t glFormat, uint32_t width, uint32_t height,
                          uint32_t byteCount, const uint8_t* data);
// DXT blocks of queue format 7..10 to a new RGBA8888 image (GameFree); null on failure.
uint8_t* DxtDecodeForCopy(const uint8_t* blocks, uint32_t format, uint32_t width, uint32_t height);
