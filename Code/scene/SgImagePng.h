#pragma once

struct SgImage;

// Reads a PNG file by name into a new image: depth 8 (grey, or 8-bit palette) or 4 (palette below 8 bits) with a
// palette, or 32 (RGB with alpha 255, grey with alpha, RGBA). Null on any failure.
SgImage* SgImageReadPNG(const char* fileName);

// Largest width and height accepted.
constexpr unsigned kSgPngMaxSize = 8192;
