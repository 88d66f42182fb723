/*
 * Writes touch layout entries as text and supplies a sample set of them. Each entry takes one of
 * two line forms, chosen only by whether its scale word is empty. The sample builds its entries
 * through two small helpers, one per form, so that an entry can't mix them.
 */
#include "testkit/TouchLayoutWriter.h"

#include <cstdio>

namespace testkit {

std::string TouchLayoutText(const std::vector<TouchLayoutLine>& lines)
{
    std::string text = "; touch layout: PositionAndScale x, y, size ; name\n";
    // A formatted line has to fit in 511 characters: snprintf cuts the rest, and the line feed
    // goes with it.
    char buffer[512];
    for (const TouchLayoutLine& l : lines) {
        // The scale form drops fractions, so x = 590.7 is written as 590; the size form keeps
        // them, to six significant digits.
        if (!l.scale.empty())
            std::snprintf(buffer, sizeof buffer, "PositionAndScale %d, %d, %s ; %s\n", static_cast<int>(l.x),
                          static_cast<int>(l.y), l.scale.c_str(), l.name.c_str());
        else
            std::snprintf(buffer, sizeof buffer, "PositionAndScale %g, %g, %g, %g ; %s\n", l.x, l.y, l.halfWidth,
                          l.halfHeight, l.name.c_str());
        text += buffer;
    }
    return text;
}

std::vector<TouchLayoutLine> SampleTouchLayout()
{
    auto scaled = [](const char* name, float x, float y, const char* scale) {
        return TouchLayoutLine{std::string("WIDGET_POSITION_") + name, x, y, scale, 0.0f, 0.0f};
    };
    // The empty scale word is what makes TouchLayoutText write the half sizes.
    auto sized = [](const char* name, float x, float y, float hw, float hh) {
        return TouchLayoutLine{std::string("WIDGET_POSITION_") + name, x, y, "", hw, hh};
    };
    // The text keeps this order. PED_MOVE, VEHICLE_STEER_ANALOG and VEHICLE_FLICK share one
    // rectangle on purpose of position: all three sit at 110, 330 with half sizes 110 and 118.
    // With x and y as the centre, LOOK spans 200 to 640 across and 0 to 448 down.
    return {
        scaled("ENTER_CAR", 590, 170, "SCALE_MEDIUM"),
        scaled("TARGETING_AND_ATTACK", 575, 370, "SCALE_LARGE"),
        scaled("CAR_SHOOT", 500, 300, "SCALE_SMALL"),
        scaled("ACCELERATE", 590, 370, "SCALE_LARGE"),
        scaled("BUTTON_SPRINT_AND_SWIM", 500, 380, "SCALE_MEDIUM"),
        scaled("BRAKE", 500, 390, "SCALE_MEDIUM"),
        scaled("VEHICLE_STEER_LEFT", 50, 380, "SCALE_MEDIUM"),
        scaled("VEHICLE_STEER_RIGHT", 140, 380, "SCALE_MEDIUM"),
        scaled("HORN", 320, 410, "SCALE_SMALL"),
        scaled("PHONE", 600, 100, "SCALE_SMALL"),
        scaled("HANDBRAKE_AND_AIR_SHOOT", 420, 390, "SCALE_SMALL"),
        scaled("CAM_TOGGLE", 600, 40, "SCALE_SMALLER"),
        scaled("SWAP_WEAPONS", 520, 40, "SCALE_SMALL"),
        scaled("MISSION_START_AND_MISSION_CANCEL", 590, 250, "SCALE_MEDIUM"),
        scaled("SKIP_CUTSCENE", 600, 410, "SCALE_SMALL"),
        sized("PED_MOVE", 110, 330, 110, 118),
        sized("VEHICLE_STEER_ANALOG", 110, 330, 110, 118),
        sized("VEHICLE_FLICK", 110, 330, 110, 118),
        sized("LOOK", 420, 224, 220, 224),
        sized("RADAR", 60, 60, 50, 50),
        // The player panel lays out its clock, money, bars and weapon box on a square, kept on screen up to an
        // aspect ratio of about 2.3.
        sized("PLAYER_INFO", 565, 90, 55, 55),
        sized("HELP_TEXT", 200, 50, 180, 50),
        sized("DRIVE", 560, 360, 80, 88),
        sized("SPRINT_AND_BASKETBALL_JUMP", 500, 380, 40, 40),
        sized("HYDRAULICS", 560, 300, 40, 40),
    };
}

} // namespace testkit
