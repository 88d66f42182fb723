/*
 * Draws small RGBA images in memory and saves each as a PNG in the folder the caller names. One
 * helper paints a flat colour with optional corner markers, the other asks a function for the
 * colour of each pixel; both fill rows from the top, four bytes to a pixel. The two public writers
 * chain their images with &&, so the first failed write skips the rest and returns false, while
 * files written before it stay.
 */
#include "testkit/AlertBoxImages.h"

#include <cmath>
#include <cstdlib>
#include <png.h>
#include <vector>

#include "testkit/TexDbWriter.h"

namespace testkit {

namespace {

// RGBA rows with marker pixels in three corners (colours as 0xAABBGGRR).
bool WriteMarked(const std::string& path, int32_t w, int32_t h, uint32_t rest, bool marked)
{
    std::vector<uint8_t> rows(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The bottom-right pixel keeps this colour, which leaves the three markers as the only
            // sign of orientation.
            uint32_t c = rest;
            if (marked && x == 0 && y == 0)
                c = AlertBoxImages::kRed;
            else if (marked && x == w - 1 && y == 0)
                c = AlertBoxImages::kGreen;
            else if (marked && x == 0 && y == h - 1)
                c = AlertBoxImages::kBlue;
            // Shifting from the low byte up gives red, green, blue, alpha whatever the host's byte
            // order: kBlue, 0xFFFF0000, becomes 0, 0, 255, 255.
            for (int i = 0; i < 4; ++i)
                rows[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(i)] = uint8_t(c >> (8 * i));
        }
    return WritePng(path, uint32_t(w), uint32_t(h), PNG_COLOR_TYPE_RGBA, 8, rows);
}

// A w x h RGBA image from a colour function of the pixel.
template <typename Colour>
bool WriteDrawn(const std::string& path, int32_t w, int32_t h, Colour colour)
{
    std::vector<uint8_t> rows(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t c = colour(x, y);
            for (int i = 0; i < 4; ++i)
                rows[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(i)] = uint8_t(c >> (8 * i));
        }
    return WritePng(path, uint32_t(w), uint32_t(h), PNG_COLOR_TYPE_RGBA, 8, rows);
}

constexpr uint32_t kPanel = 0xF0281E1Eu, kRim = 0xFFE0D0D0u, kClear = 0u;

} // namespace

bool AlertBoxImages::WriteRootViewImages(const std::string& dataFolder)
{
    const std::string d = dataFolder + "/";
    // The corner: a quarter disc of radius 16 with a 2-point rim, centred on the image's bottom-right.
    const auto corner = [](int32_t x, int32_t y) {
        // Squared distances need no root: 256 is radius 16 and 196 is radius 14. Along the bottom
        // row, x = 1 gives 14.5² + 0.5² = 210.5, which is rim, and x = 2 gives 182.5, which is
        // panel. The rim is therefore two pixels thick there and meets the edge image's rim.
        const float dx = 15.5f - float(x), dy = 15.5f - float(y), r2 = dx * dx + dy * dy;
        return r2 > 256.0f ? kClear : r2 > 196.0f ? kRim : kPanel;
    };
    const auto edge = [](int32_t, int32_t y) { return y < 2 ? kRim : kPanel; };
    const auto button = [](int32_t x, int32_t y, int32_t w, int32_t h) {
        // The rim is two pixels at both sizes, so it looks half as thick on the 220 x 64 button
        // once that is scaled down.
        const bool rim = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
        return rim ? 0xFFFFC0E0u : 0xFFA03070u;
    };
    const auto exit = [](int32_t x, int32_t y, int32_t size) {
        // Everything is measured from the middle, so 24 and 48 give the same shape. For 24, c is
        // 11.5, the half-size and the disc's radius.
        const float c = float(size - 1) / 2.0f, dx = float(x) - c, dy = float(y) - c;
        if (dx * dx + dy * dy > c * c)
            return kClear;
        // Comparing absolute offsets catches both diagonals at once. At size 24 an arm covers
        // offsets that differ by less than 2.4 and ends at 6.9 from the centre.
        const bool cross = std::abs(std::abs(dx) - std::abs(dy)) < float(size) / 10.0f && std::abs(dx) < c * 0.6f;
        return cross ? 0xFFFFFFFFu : 0xFF202020u;
    };
    return WriteDrawn(d + "PopUp_BG_Fill.png", 4, 4, [](int32_t, int32_t) { return kPanel; }) &&
           WriteDrawn(d + "PopUp_BG_Corners_TL.png", 16, 16, corner) &&
           WriteDrawn(d + "PopUp_BG_Edges_T.png", 16, 16, edge) &&
           WriteDrawn(d + "QX_Purple_Button.png", 110, 32, [&](int32_t x, int32_t y) { return button(x, y, 110, 32); }) &&
           WriteDrawn(d + "QX_Purple_Button@2x.png", 220, 64,
                      [&](int32_t x, int32_t y) { return button(x, y, 220, 64); }) &&
           WriteDrawn(d + "Settings_Exit.png", 24, 24, [&](int32_t x, int32_t y) { return exit(x, y, 24); }) &&
           WriteDrawn(d + "Settings_Exit@2x.png", 48, 48, [&](int32_t x, int32_t y) { return exit(x, y, 48); });
}

bool AlertBoxImages::Write(const std::string& dataFolder)
{
    return WriteMarked(dataFolder + "/AlertFill.png", 4, 4, 0xFFFFFFFFu, false) &&
           WriteMarked(dataFolder + "/AlertCorner.png", kCornerW, kCornerH, kGrey, true) &&
           WriteMarked(dataFolder + "/AlertEdge.png", kEdgeW, kEdgeH, kGrey, true) &&
           WriteMarked(dataFolder + "/AlertButton.png", kButtonW, kButtonH, 0xFF800080u, false) &&
           WriteMarked(dataFolder + "/AlertExit.png", kExitSize, kExitSize, 0xFF0000FFu, false);
}

} // namespace testkit
