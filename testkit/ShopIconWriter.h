#pragma once
#include <string>
#include <vector>

namespace testkit {

// One icon line of the shop icon file: item key, texture, u left, v top, u right, v bottom, colour and the framed
// word. `fields` cuts the line after that many fields (11 writes them all).
struct ShopIconLine {
    std::string key;
    std::string texture;
    float uLeft = 0.0f, vTop = 0.0f, uRight = 1.0f, vBottom = 1.0f;
    int r = 255, g = 255, b = 255, a = 255;
    std::string framed;
    int fields = 11;
};

// The text of "ShopUVs.dat": a comment line, then one line per icon, fields separated by blanks or commas.
std::string ShopIconText(const std::vector<ShopIconLine>& lines, bool commas = false);

} // namespace testkit
