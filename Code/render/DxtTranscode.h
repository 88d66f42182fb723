#pragma once
#include <cstdint>

class RqTexture;

// S3TC block decoding, DXT to ATC transcoding and the choice between uploading DXT data as it is, as ATC or decoded.

// GL enumerants of the block formats and 16-bit texel types.
enum : uint32_t {
    GL_FMT_DXT1 = 0x83F0,
    GL_FMT_DXT1A = 0x83F1,
    GL_FMT_DXT3 = 0x83F2,
    GL_FMT_DXT5 = 0x83F3,
    GL_FMT_ATC_RGB = 0x8C92,
    GL_FMT_ATC_EXPLICIT = 0x8C93,
    GL_FMT_ATC_INTERPOLATED = 0x87EE,
    GL_TYPE_565 = 0x8363,
    GL_TYPE_5551 = 0x8034,
    GL_TYPE_4444 = 0x8033,
    GL_TYPE_UBYTE = 0x1401,
};

// How DXT data reaches the GPU: 4 undecided, 0 unchanged (S3TC), 1 transcoded to ATC, 3 decoded to 16-bit texels.
enum : int32_t { GL_DXT_NATIVE = 0, GL_DXT_ATC = 1, GL_DXT_DECODE = 3, GL_DXT_UNDECIDED = 4 };
// Settles the choice from the capability flags at its first use; it stays fixed afterwards.
int32_t GlCompressionChoice();
// Back to undecided (tests that vary the capability flags).
void GlCompressionChoiceReset();

// Bytes of DXT data for a width x height level (ceil(w / 4) x ceil(h / 4) blocks); 0 for other formats.
uint32_t DxtByteSize(uint32_t glFormat, uint32_t width, uint32_t height);

// New buffers (GameFree) of width x height texels, or null for a format other than the four DXT formats.
uint16_t* DxtDecodeTo16(uint32_t glFormat, uint32_t width, uint32_t height, const uint8_t* blocks, uint32_t* texelType);
uint8_t* DxtDecodeToRgba(uint32_t glFormat, uint32_t width, uint32_t height, const uint8_t* blocks,
                         uint32_t* texelType);

// Game thread: DXT to ATC in place; 0 for a format that is not DXT.
int32_t DxtToAtc(uint32_t glFormat, uint32_t width, uint32_t height, uint8_t* blocks, uint32_t* atcFormat);

// Render thread: DXT blocks to ATC blocks in place.
void AtcFromDxt1(uint32_t width, uint32_t height, uint8_t* blocks);
void AtcFromDxt3(uint32_t width, uint32_t height, uint8_t* blocks);
void AtcFromDxt5(uint32_t width, uint32_t height, uint8_t* blocks);
// Render thread: DXT1 with alpha to ATC explicit alpha in a new buffer (GameFree) twice the size; null on failure.
uint8_t* AtcExplicitFromDxt1A(uint32_t width, uint32_t height, const uint8_t* blocks);
// Render thread: uploads a DXT level when the GPU takes neither S3TC nor ATC (decoded to 16-bit texels).
void GlCompressedTexImage(uint32_t target, int32_t level, uint32_t glFormat, uint32_t width, uint32_t height,
                          uint32_t byteCount, const uint8_t* data);
// DXT blocks of queue format 7..10 to a new RGBA8888 image (GameFree); null on failure.
uint8_t* DxtDecodeForCopy(const uint8_t* blocks, uint32_t format, uint32_t width, uint32_t height);

// Game thread: uploads one DXT level to the queue texture in *slot, creating it (format by the choice) when there is
// none. The data may be rewritten in place (ATC).
void GlCompressedUpload(RqTexture** slot, uint32_t level, uint32_t glFormat, uint32_t width, uint32_t height,
                        uint32_t byteCount, uint8_t* data, uint32_t autoMipmaps);
