#include "testkit/AlertBoxImages.h"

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
            uint32_t c = rest;
            if (marked && x == 0 && y == 0)
                c = AlertBoxImages::kRed;
            else if (marked && x == w - 1 && y == 0)
                c = AlertBoxImages::kGreen;
            else if (marked && x == 0 && y == h - 1)
                c = AlertBoxImages::kBlue;
            for (int i = 0; i < 4; ++i)
                rows[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(i)] = uint8_t(c >> (8 * i));
        }
    return WritePng(path, uint32_t(w), uint32_t(h), PNG_COLOR_TYPE_RGBA, 8, rows);
}

} // namespace

bool AlertBoxImages::Write(const std::string& dataFolder)
{
    return WriteMarked(dataFolder + "/AlertFill.png", 4, 4, 0xFFFFFFFFu, false) &&
           WriteMarked(dataFolder + "/AlertCorner.png", kCornerW, kCornerH, kGrey, true) &&
           WriteMarked(dataFolder + "/AlertEdge.png", kEdgeW, kEdgeH, kGrey, true) &&
           WriteMarked(dataFolder + "/AlertButton.png", kButtonW, kButtonH, 0xFF800080u, false) &&
           WriteMarked(dataFolder + "/AlertExit.png", kExitSize, kExitSize, 0xFF0000FFu, false);
}

} // namespace testkit
