#pragma once
#include <cstdint>

#include "Code/scene/SgPlugin.h"

// Pixel data in main memory: 4-bit or 8-bit palettised (one index per byte) or 32-bit RGBA, with conversion, masks,
// gamma correction, resampling and reading by file name through registered formats.

struct SgImage {
    int32_t flags;
    int32_t width;
    int32_t height;
    int32_t depth;    // 4, 8 or 32
    int32_t stride;   // bytes per row
    uint8_t* pixels;
    uint8_t* palette; // 4 bytes r, g, b, a per entry; follows the rows in the pixel allocation
    // image extension data follows
};

enum : int32_t {
    SG_IMAGE_OWNS_PIXELS = 0x1,
    SG_IMAGE_GAMMA_CORRECTED = 0x2,
};

using SgImageReadFn = SgImage* (*)(const char* fileName);
using SgImageWriteFn = SgImage* (*)(SgImage* image, const char* fileName);

struct SgImageFormat {
    char lowerExtension[20];
    char upperExtension[20];
    SgImageReadFn read;
    SgImageWriteFn write;
    SgImageFormat* next;
};

extern SgPluginRegistry sgImageRegistry;

// Engine plug-in 0x406.
int32_t SgImageModuleAttach();

// Bytes per row for a width and depth: one byte per palette index, rounded up to a multiple of 4.
int32_t SgImageStrideFor(int32_t width, int32_t depth);

SgImage* SgImageCreate(int32_t width, int32_t height, int32_t depth);
int32_t SgImageDestroy(SgImage* image);
SgImage* SgImageAllocatePixels(SgImage* image);
SgImage* SgImageFreePixels(SgImage* image);

SgImage* SgImageCopy(SgImage* destination, const SgImage* source);
SgImage* SgImageMakeMask(SgImage* image);
SgImage* SgImageApplyMask(SgImage* image, const SgImage* mask);
SgImage* SgImageGammaCorrect(SgImage* image);
int32_t SgImageSetGamma(float gamma);
float SgImageGetGamma();
// The gamma and inverse gamma tables of the current gamma (256 entries each).
const uint8_t* SgImageGetGammaTable();
const uint8_t* SgImageGetInverseGammaTable();
SgImage* SgImageResample(SgImage* destination, const SgImage* source);
SgImage* SgImageCreateResampled(const SgImage* image, int32_t width, int32_t height);

// Reading by file name: the extension picks the format, the search path ("dir/;other/") the folders.
int32_t SgImageRegisterFileFormat(const char* lowerExtension, const char* upperExtension, SgImageReadFn read,
                                  SgImageWriteFn write);
const char* SgImageSetPath(const char* path);
const char* SgImageGetPath();
SgImage* SgImageRead(const char* fileName);
SgImage* SgImageReadMaskedImage(const char* fileName, const char* maskFileName);
// The extension (without the dot) of the first registered format for which name.extension exists, or null.
const char* SgImageFindFileType(const char* name);

int32_t SgImageRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                              SgPluginObjectFn destructor, SgPluginCopyFn copy);
int32_t SgImageGetPluginOffset(uint32_t pluginId);
