#pragma once
#include <cstdint>

#include "Code/scene/SgEngine.h"

class RqTexture;
struct RqTarget;
struct SgRaster;
struct SgTexture;
struct SgStream;
struct SgMatrix;
struct SgIm3DBatch;
struct SgIm3DRenderState;

// The scene library's GL device: system messages, the standard functions for rasters, cameras and native textures,
// render states with their cache, immediate-mode 2D and presenting, all on the game thread over the render queue.

// The device's extension of every raster (raster plug-in 0x40C).
struct GlRasterExt {
    RqTexture* texture;          // queue texture or null
    int32_t lastFilter;
    int32_t lockCount;           // camera rasters only
    int32_t compressedFormat;    // 0 none, 1 DXT1, 3 DXT3, 5 DXT5
    uint8_t cube;
    uint8_t alpha;
    uint8_t lockedLevel;
    RqTarget* target;            // camera textures only
    uint32_t flags;              // lock bits, render hints (0x10 ... 0x400), 0x100 CPU copy kept
    int32_t savedStride;
};

constexpr uint32_t kGlRasterExtPluginId = 0x40C;

// Raster flag bits (GlRasterExt::flags).
enum : uint32_t {
    GL_RASTER_LOCKED_READ = 0x02,
    GL_RASTER_LOCKED_WRITE = 0x04,
    GL_RASTER_HINT_NO_DEPTH_WRITE = 0x10,
    GL_RASTER_HINT_CAMERA_NORMALS = 0x20,
    GL_RASTER_HINT_DETAIL = 0x40,
    GL_RASTER_HINT_TEXTURE_BIAS = 0x80,
    GL_RASTER_KEEP_CPU_COPY = 0x100,
    GL_RASTER_HINT_DECAL_BIAS = 0x200,
    GL_RASTER_HINT_NO_ALPHA_TEST = 0x400,
};

// Scene-library error codes raised by the device.
enum : int32_t {
    GL_ERR_IMAGE_DEPTH = static_cast<int32_t>(0x80000008),
    GL_ERR_FORMAT = static_cast<int32_t>(0x8000000D),
    GL_ERR_NO_LEVEL = static_cast<int32_t>(0x8000000F),
    GL_ERR_MEMORY = static_cast<int32_t>(0x80000013),
};

// Standard slots the engine header does not name.
enum : int32_t {
    GL_STD_RGBA_TO_PIXEL = 2,
    GL_STD_PIXEL_TO_RGBA = 3,
    GL_STD_SUB_RASTER = 12,
    GL_STD_CLEAR_RECT = 13,
    GL_STD_CLEAR = 14,
    GL_STD_RENDER = 17,
    GL_STD_RENDER_SCALED = 18,
    GL_STD_RENDER_FAST = 19,
};

struct GlRect {
    int32_t x, y, w, h;
};

int32_t GlDeviceSystem(int32_t message, void* out, void* in, int32_t number);
// Registers the device's raster data (raster plug-in 0x40C); 1 on success.
int32_t SgDeviceRegisterPlugin();
// The raster's device extension; null before the device has registered it.
GlRasterExt* GlRasterGetExt(SgRaster* raster);
int32_t GlPathIsAbsolute(const char* path);
// While set, every raster created keeps a CPU copy of its pixels (flag 0x100).
void GlSetKeepCpuCopies(int32_t on);

// Standard functions (out, inOut, number) as SgRaster.h lists their arguments.
int32_t GlRasterCreate(void* raster, void*, int32_t flags);
int32_t GlRasterDestroy(void*, void* raster, int32_t);
int32_t GlRasterLock(void* pixels, void* raster, int32_t mode);
int32_t GlRasterUnlock(void*, void* raster, int32_t);
int32_t GlRasterSubRaster(void* sub, void* parent, int32_t);
int32_t GlRasterGetMipLevels(void* count, void* raster, int32_t);
int32_t GlRgbaToPixel(void* value, void* rgba, int32_t format);
int32_t GlPixelToRgba(void* rgba, void* value, int32_t format);
int32_t GlImageFindRasterFormat(void* raster, void* image, int32_t flags);
int32_t GlImageGetRaster(void* image, void* raster, int32_t);
int32_t GlRasterSetImage(void* raster, void* image, int32_t);
int32_t GlTextureSetRaster(void* texture, void* raster, int32_t);
int32_t GlSetRasterContext(void*, void* raster, int32_t);
int32_t GlRasterRender(void* raster, void* position, int32_t);
int32_t GlRasterRenderScaled(void* raster, void* rect, int32_t);
int32_t GlRasterRenderFast(void* raster, void* position, int32_t);
int32_t GlRasterClear(void*, void*, int32_t pixelValue);
int32_t GlRasterClearRect(void* rect, void*, int32_t pixelValue);
int32_t GlRasterShow(void* raster, void* window, int32_t flags);
int32_t GlCameraBeginUpdate(void*, void* camera, int32_t);
int32_t GlCameraEndUpdate(void*, void* camera, int32_t);
int32_t GlCameraClear(void* camera, void* rgba, int32_t flags);
// Native textures: size (int32_t* size, texture), read (stream, SgTexture** out, length), write (stream, texture).
int32_t GlNativeTextureGetSize(void* size, void* texture, int32_t);
int32_t GlNativeTextureRead(void* stream, void* texture, int32_t length);
int32_t GlNativeTextureWrite(void* stream, void* texture, int32_t length);
// One stored texel of a platform-8 native to R, G, B, A; 0 (error 0x8000000D) for an unknown format.
int32_t GlPixelDecode(uint8_t* rgba, const uint8_t* texel, int32_t format);

// Render states.
int32_t GlRenderStateSet(int32_t state, intptr_t value);
int32_t GlRenderStateGet(int32_t state, void* value);
// 1 when the device's cached depth write is on.
int32_t GlIsDepthWriteOn();
void GlResetTextureStage();
// The cached blends become 1 with nothing queued, so the next blend change is always sent.
void GlResetCachedBlend();
// Multiplies the current emulation matrix by a scene 4 x 3 matrix widened with 0, 0, 0, 1.
void GlMultSceneMatrix(const SgMatrix* matrix);
// Presents that still wait for the queue but swap nothing.
void GlSetPresentSkip(int32_t count);
int32_t GlGetPresentSkip();

// Immediate-mode 2D (28-byte vertices: x, y, z, 4 unread bytes, R, G, B, A, u, v).
int32_t GlIm2DRenderLine(void* vertices, int32_t count, int32_t vert1, int32_t vert2);
int32_t GlIm2DRenderTriangle(void* vertices, int32_t count, int32_t vert1, int32_t vert2, int32_t vert3);
int32_t GlIm2DRenderPrimitive(int32_t primType, void* vertices, int32_t count);
int32_t GlIm2DRenderIndexedPrimitive(int32_t primType, void* vertices, int32_t count, void* indices,
                                     int32_t indexCount);

// Immediate-mode 3D: draws the transformed batch as the render state asks (types 1 to 5; another raises 37). The
// batch matrix, unless flagged identity, applies around the draw; flag 0x01 sends each vertex's u, v. 0 when nothing
// could be drawn.
int32_t GlIm3DRender(const SgIm3DBatch* batch, const SgIm3DRenderState* state);
