#pragma once
#include <cstdint>

// The world map the pause menu can show over its top screen: the radar tiles at a chosen scale with the unvisited
// parts darkened, the blips, the zone under the cursor and a legend; the player pans, zooms and places or removes
// the waypoint. Its view (scale, centre, cursor) lives in `MenuManager`; it works in the 448-unit-high map canvas.
class MapPage {
public:
    // The radar range the map shows around the world origin, the world square's half side and the scale limits.
    static constexpr float kRange = 2990.0f;
    static constexpr float kWorldHalf = 3000.0f;
    static constexpr float kMinScale = 300.0f;
    static constexpr float kMaxScale = 1100.0f;
    // Map touch widget.
    static constexpr int32_t kMapWidget = 150;

    // Called when the pause menu opens: fits the view to the screen and centres it on the player.
    static void Open();
    // Once per frame while the map is shown (dt in seconds).
    static void Update(float dt);
    // Once per frame while the map is shown.
    static void Draw();
    // The cursor from the pointer: the screen centre with a game controller (unless useTouch), else the menu's
    // active touch.
    static void UpdateCursor(bool useTouch);
    // Places or removes the waypoint at the cursor: on a tap, or on the waypoint action's release.
    static void ToggleWaypoint(bool tapped);
    // The legend of the blip icons drawn this frame, in columns from the bottom left (while the page fades in).
    static void DrawLegend();
    // The text key of a legend code (radar sprite id or negative marker kind); null for codes without text.
    static const char* LegendKey(int32_t code);

    // Accumulated update time (s), for blinking.
    inline static float mapClock = 0.0f;
    // The press of the active touch: position (pixels) and accumulated time (s); the real time of the last update.
    inline static float pressPos[2] = {0.0f, 0.0f};
    inline static float pressTime = 0.0f;
    inline static double lastTime = 0.0;
    // Pinch tracking: the last finger distance and whether it is valid.
    inline static float pinchDistance = 0.0f;
    inline static uint8_t pinchValid = 0;
    // Drag velocity in canvas units per frame.
    inline static float dragVelocity[2] = {0.0f, 0.0f};
};
