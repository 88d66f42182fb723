/*
 * Draws the icon of a touch control inside a line of text. DrawWidgetIconInText cuts a token out
 * of the text and looks it up, ignoring case, in three constant tables and then in
 * SetDependentWidget. The place of the match decides who draws: CTouchButton with a texture named
 * here, CInputDevices with an action number, or the live touch widget itself. Nothing is stored
 * between calls, but the result also depends on the text renderer's colour, a mobile setting and
 * which widgets exist at that moment.
 */
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "Code/Core/MobileSettings.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/input/InputDevices.h"

namespace {

// The size includes the closing zero, so at most 255 characters of a token are kept.
constexpr int32_t kTokenSize = 256;

// A token whose icon is a texture named here. The action alone could not pick the picture, since
// six of the seven rows share action 1.
struct NamedIcon {
    const char* token;
    const char* texture;
    int32_t action;
};
constexpr NamedIcon kNamed[] = {
    {"widget_explicit_bicycle", "hud_bicycle", 5},
    {"widget_explicit_extinguisher", "hud_extinguisher", 1},
    {"widget_explicit_punch", "punch", 1},
    {"widget_explicit_throw", "hud_throw", 1},
    {"widget_explicit_detonator", "hud_detonator", 1},
    {"widget_explicit_shoot", "shoot", 1},
    {"widget_explicit_NVG", "goggles", 1},
};

// A token whose icon CInputDevices picks from the action number, so no texture is kept in the row.
struct ActionIcon {
    const char* token;
    int32_t action;
};
constexpr ActionIcon kActions[] = {
    {"widget_explicit_prev_weapon", 16},
    {"widget_explicit_next_weapon", 15},
    {"widget_explicit_look_back_keyboard", 21},
    {"widget_explicit_flight_ascend", 86},
    {"widget_explicit_flight_descend", 87},
    {"widget_explicit_flight_primary_attack", 88},
    {"widget_explicit_flight_secondary_attack", 89},
    {"widget_explicit_camera_zoom_in", 9},
    {"widget_explicit_camera_zoom_out", 10},
    {"widget_explicit_bunny_hop", 95},
    {"widget_explicit_accept", 56},
    {"widget_explicit_look_x", 28},
    {"widget_explicit_move_x", 30},
    {"widget_explicit_take_cover_left", 100},
    {"widget_explicit_take_cover_right", 101},
    {"widget_explicit_alt_attack", 98},
    {"widget_explicit_toggle_landing_gear", 102},
    {"widget_explicit_jump", 3},
    {"widget_explicit_crouch", 4},
};

struct WidgetIcon {
    const char* token;
    // Index into CTouchControls::widgets. 0 is a valid index, so "no match" has to be -1.
    int32_t widgetId;
};
// Tokens may share a widget, as the five widget_ped_move ones share 167. The token is passed on
// when drawing, so the widget can still tell them apart.
constexpr WidgetIcon kWidgets[] = {
    {"widget_camera", 18},
    {"widget_ped_move", 167},
    {"widget_ped_move_left", 167},
    {"widget_ped_move_right", 167},
    {"widget_ped_move_up", 167},
    {"widget_ped_move_down", 167},
    {"widget_enter_car", 0},
    {"widget_brake", 3},
    {"widget_swipe_radio_up", 166},
    {"widget_swipe_radio_down", 166},
    {"widget_phone", 8},
    {"widget_gift", 9},
    {"widget_kiss", 10},
    {"widget_attack", 1},
    {"widget_swap_weapons", 29},
    {"widget_player_info", 160},
    {"widget_gang_follow", 108},
    {"widget_look_left", 175},
    {"widget_look_right", 175},
    {"widget_gang_recruit", 106},
    {"widget_gang_hold", 109},
    {"widget_reply_yes", 110},
    {"widget_reply_no", 111},
    {"widget_black_jack_hit", 93},
    {"widget_black_jack_stand", 94},
    {"widget_black_jack_double", 92},
    {"widget_black_jack_split", 91},
    {"widget_mission_start", 69},
    {"widget_mission_cancel", 71},
    {"widget_mission_start_vigilante", 70},
    {"widget_mission_cancel_vigilante", 72},
    {"widget_minigame_start", 73},
    {"widget_minigame_cancel", 74},
    {"widget_skip_cutscene", 41},
    {"widget_gambling_continue", 90},
    {"widget_gambling_quit", 89},
    {"widget_enter_targeting", 19},
    {"widget_zoom_in", 50},
    {"widget_zoom_out", 51},
    {"widget_crane_up", 44},
    {"widget_crane_down", 45},
    {"widget_helicopter_magnet_up", 46},
    {"widget_helicopter_magnet_down", 47},
    {"widget_kq_shoot", 21},
    {"widget_purchase", 28},
    {"widget_race_left", 52},
    {"widget_race_right", 53},
    {"widget_store_buy", 57},
    {"widget_roulette_up", 58},
    {"widget_roulette_down", 59},
    {"widget_roulette_left", 60},
    {"widget_roulette_right", 61},
    {"widget_place_bet", 62},
    {"widget_remove_bet", 63},
    {"widget_store_accept", 54},
    {"widget_store_cancel", 55},
    {"widget_store_back", 56},
    {"widget_button_dive", 33},
    {"widget_grab", 66},
    {"widget_vehicle_bomb", 25},
    {"widget_nitro", 30},
    {"widget_magnet", 67},
    {"widget_drop_item", 15},
    {"widget_drop_crane", 14},
    {"widget_vehicle_shoot_left", 16},
    {"widget_vehicle_shoot_right", 17},
    {"widget_vehicle_turret_left", 26},
    {"widget_vehicle_turret_right", 27},
    {"widget_horn", 7},
    {"widget_stinger", 68},
    {"widget_rocket", 24},
    {"widget_basketball_shoot", 87},
    {"widget_arcade_button", 37},
    {"widget_arcade_power_off", 38},
    {"widget_arcade_reset", 39},
    {"widget_arcade_joystick", 40},
    {"widget_train_next_station", 42},
    {"widget_tap_meter_button", 43},
    {"widget_handbrake", 4},
    {"widget_auto_hydraulics", 13},
    {"widget_radar", 161},
    {"widget_rhythm_exit", 102},
    {"widget_air_gun", 23},
    {"widget_school_left", 76},
    {"widget_school_right", 77},
    {"widget_hydraulics", 12},
    {"widget_gym_easier", 48},
    {"widget_gym_harder", 49},
    {"widget_school_continue", 79},
    {"widget_school_exit", 75},
    {"widget_itb_exit", 149},
    {"widget_video_poker_exit", 134},
    {"widget_thumb_circle", 164},
};

// The widget of a token whose widget depends on the control scheme and the steering set; -1 for other tokens.
int32_t SetDependentWidget(const char* token)
{
    // Read on each call, so a changed setting takes effect with the next text drawn.
    const bool scheme1 = CMobileSettings::GetValue(CMobileSettings::FindRow("FEC_TOU")) == 1;
    if (strcasecmp(token, "widget_accelerate") == 0)
        return scheme1 ? 158 : 2;
    if (strcasecmp(token, "widget_button_swim") == 0)
        return scheme1 ? 168 : 34;
    if (strcasecmp(token, "widget_sprint") == 0)
        return scheme1 ? 168 : 31;
    // Here the existence of widget 5 decides, not a setting. Without it the token falls back to
    // 167, the widget that widget_ped_move also uses.
    if (strcasecmp(token, "widget_vehicle_steer_left") == 0)
        return CTouchControls::widgets[5] ? 5 : 167;
    if (strcasecmp(token, "widget_vehicle_steer_right") == 0)
        return CTouchControls::widgets[6] ? 6 : 167;
    return -1;
}

} // namespace

// Handles the first token in the text and ignores later ones. For "Press ~widget_phone~ now" the
// token is "widget_phone", kWidgets gives 8, and widgets[8] draws the icon if it exists.
void CTouchControls::DrawWidgetIconInText(const char* text, int32_t alpha, float x, float y, float size)
{
    // Pure black text gets no icon; the colour's own alpha plays no part in the test.
    const CColourRgba c = CTextRenderer::drawing.colour;
    if (!text || (c.r == 0 && c.g == 0 && c.b == 0))
        return;
    // The search finds the word itself, so an opening '~' does not become part of the token.
    const char* start = std::strstr(text, "widget");
    if (!start)
        return;
    // Without a closing '~' the token has no known end, and nothing is drawn.
    const char* end = std::strchr(start, '~');
    if (!end)
        return;
    // A token longer than the buffer is cut there, and then matches no entry.
    char token[kTokenSize];
    const size_t length = std::min(static_cast<size_t>(end - start), static_cast<size_t>(kTokenSize - 1));
    std::memcpy(token, start, length);
    // memcpy copies no terminator, and the comparisons below need one.
    token[length] = 0;
    // Keeps the low eight bits: 255 stays 255, but 256 would become 0.
    const uint8_t a = static_cast<uint8_t>(alpha);

    for (const NamedIcon& n : kNamed) {
        if (strcasecmp(token, n.token) == 0) {
            CTouchButton::DrawIconByName(n.action, n.texture, a, x, y, size);
            return;
        }
    }
    for (const ActionIcon& d : kActions) {
        if (strcasecmp(token, d.token) == 0) {
            CInputDevices::DrawActionIcon(token, d.action, a, 0, x, y, size);
            return;
        }
    }
    // Stays -1 until a table row or the set-dependent lookup gives an index.
    int32_t id = -1;
    for (const WidgetIcon& w : kWidgets) {
        if (strcasecmp(token, w.token) == 0) {
            id = w.widgetId;
            break;
        }
    }
    if (id < 0)
        id = SetDependentWidget(token);
    // A known token can still name an empty slot, for instance when SetDependentWidget returns 158
    // and no such widget is loaded. Then nothing is drawn.
    if (id >= 0 && widgets[id])
        widgets[id]->DrawInlineIcon(token, a, x, y, size);
}
