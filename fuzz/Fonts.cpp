// The font files: the input's first byte picks the font widths file or an atlas metrics file (Russian or
// Japanese rules), the rest is its content.
#include <cstdint>
#include <cstring>

#include "Code/hud/TextRenderer.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int choice = data[0] % 3;
    if (choice == 0) {
        fuzz::WriteDataFile("data/FONTS.DAT", data + 1, size - 1);
        CTextRenderer::LoadFontsDat();
        return 0;
    }
    fuzz::WriteDataFile("Textures/Fonts/fuzz.met", data + 1, size - 1);
    CTextRenderer::ResetFontFlags();
    CTextRenderer::japaneseActive = choice == 2;
    CTextRenderer::LoadAtlasMetrics("Textures\\Fonts\\fuzz.met", choice == 2 ? 1024 : 512);
    // Every width and record lookup of the atlas stays inside it.
    for (uint32_t code = 0; code < 0x10000; code += 7)
        CTextRenderer::GetAtlasGlyphWidth(static_cast<uint16_t>(code), choice == 2);
    CTextRenderer::ResetFontFlags();
    return 0;
}
