#pragma once
#include <cstdint>

struct SgImage;
struct SgFreeList;

// Palette quantiser: a sparse colour histogram over red, green, blue and alpha at 5 bits per channel (a 16-way tree
// of five levels), reduced to 16 or 256 entries by a four-channel variance-minimising median cut.

struct SgQuantiserBox {
    uint8_t minimum[4];   // r, g, b, a in 5-bit units, inclusive
    uint8_t maximum[4];   // exclusive
};

struct SgQuantiserNode;

struct SgQuantiser {
    SgQuantiserBox* boxes;   // 256
    float* variances;        // 256
    SgQuantiserNode* root;
    SgFreeList* nodes;
};

int32_t SgQuantiserInit(SgQuantiser* quantiser);
void SgQuantiserAddImage(SgQuantiser* quantiser, const SgImage* image, float weight);
// Fills paletteSize RGBA entries; gives the number of entries produced.
int32_t SgQuantiserBuildPalette(SgQuantiser* quantiser, uint8_t* palette, int32_t paletteSize);
// Writes each source pixel's palette index, one byte per pixel (two per byte with pack and depth 4).
void SgQuantiserMapImage(uint8_t* pixels, int32_t stride, int32_t depth, int32_t pack, SgQuantiser* quantiser,
                         const SgImage* source);
void SgQuantiserFree(SgQuantiser* quantiser);

// Quantises a set of images (mip levels) to one palette of 2^bits entries written to `palette`, replacing each image
// by a palettised one whose palette points at it; images other than `keep` are destroyed. 1 on success.
int32_t SgImageQuantiseSet(uint8_t* palette, SgImage* keep, SgImage** images, int32_t count, int32_t bits);
// The same for one image; the new image carries its own copy of the palette.
int32_t SgImageQuantise(SgImage** image, int32_t bits);
