#include "testkit/ShopIconWriter.h"

#include <cstdio>

namespace testkit {

std::string ShopIconText(const std::vector<ShopIconLine>& lines, bool commas)
{
    std::string text = "; item texture uLeft vTop uRight vBottom red green blue alpha framed\n";
    const char* gap = commas ? ", " : " ";
    for (const ShopIconLine& l : lines) {
        char number[32];
        std::vector<std::string> fields = {l.key, l.texture};
        for (float f : {l.uLeft, l.vTop, l.uRight, l.vBottom}) {
            std::snprintf(number, sizeof number, "%g", f);
            fields.push_back(number);
        }
        for (int c : {l.r, l.g, l.b, l.a})
            fields.push_back(std::to_string(c));
        fields.push_back(l.framed);
        std::string line;
        for (int i = 0; i < l.fields && i < static_cast<int>(fields.size()); ++i)
            line += (i ? gap : "") + fields[static_cast<size_t>(i)];
        text += line + "\n";
    }
    return text;
}

} // namespace testkit
