#pragma once
#include <string>
#include <vector>

namespace testkit {

// One line of a touch layout file: a position name (with its "WIDGET_POSITION_" prefix), x and y, and either a
// scale word or the two half sizes.
struct TouchLayoutLine {
    std::string name;
    float x = 0.0f, y = 0.0f;
    std::string scale;   // empty: the size form with halfWidth and halfHeight
    float halfWidth = 0.0f, halfHeight = 0.0f;
};

// The text of a layout file: a comment line, then one "PositionAndScale" line per entry; the scale form as the
// layout editor writes it ("PositionAndScale %d, %d, %s ; %s"), the size form with the two half sizes.
std::string TouchLayoutText(const std::vector<TouchLayoutLine>& lines);

// The default layout of the sample world: the positions the game's widgets use on a 4:3 screen.
std::vector<TouchLayoutLine> SampleTouchLayout();

} // namespace testkit
