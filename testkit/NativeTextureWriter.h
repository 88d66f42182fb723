#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// Native texture records of texture-dictionary streams, one struct chunk each (12-byte header, then the body).
struct NativeTexture {
    std::string name = "tex";
    std::string mask;
    uint32_t filterWord = 0x1102;
    uint32_t format = 0x0500;   // raster format flags (bits 8-15)
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t depth = 32;
    uint32_t type = 4;          // raster type
    uint32_t alpha = 0;
    uint32_t cube = 0;
    uint32_t compression = 0;   // platform 5: stored code; platform 8: must be 0; platform 9: flags byte
    uint32_t texelCode = 21;    // platform 9
    uint32_t addressU = 1, addressV = 1; // platform 13
    uint32_t sizeTable = 0;              // platform 13
    std::vector<std::vector<uint8_t>> levels;
    std::vector<uint8_t> palette;        // platform 5
    int64_t totalSizeOverride = -1;      // platform 5: the stored total size when not the sum of the levels
    int64_t dataSizeOverride = -1;       // platform 13
};

// The struct chunk of a native for platform 5, 8, 9 or 13 (any other id writes the platform-13 layout with that id).
std::vector<uint8_t> WriteNativeTexture(const NativeTexture& t, uint32_t platform);

// A texture dictionary chunk (type 22): its struct (texture count, device id 1), then per record a native texture
// chunk (type 21: the record's struct chunk and an empty extension), then the dictionary's empty extension.
struct DictionaryTexture {
    NativeTexture texture;
    uint32_t platform = 9;
};
std::vector<uint8_t> WriteTexDictionary(const std::vector<DictionaryTexture>& textures);

} // namespace testkit
