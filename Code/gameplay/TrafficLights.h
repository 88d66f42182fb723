#pragma once
#include <cstdint>

class CVehicleEntity;
class CWorldEntity;

// The traffic-light bits of a navigation link's lane bits: the light type (0 none, 1 first direction, 2 second
// direction, 3 never stops), the end the light guards (set: traffic driving against the link's direction, lane
// direction -1; clear: along it) and the junction-light mark.
enum : uint16_t {
    NAVLINK_LIGHT_TYPE_SHIFT = 11,
    NAVLINK_LIGHT_TYPE_MASK = 3u << 11,
    NAVLINK_LIGHT_GUARDS_BACKWARD = 1u << 13,
    NAVLINK_JUNCTION_LIGHT = 1u << 14,
};

// Every traffic light in the world runs from the game clock alone: one 32768 ms cycle gives the state of the two
// crossing directions and of the pedestrian signals. AI drivers ask whether they must stop on their road links,
// pedestrians ask for the walk signal and the light objects draw their lamps in the state's colour.
class CTrafficLights {
public:
    // Lamp states, also the drawing codes.
    enum : int32_t { STATE_GREEN = 0, STATE_AMBER = 1, STATE_RED = 2, STATE_DARK = 3 };
    static constexpr uint32_t kCycleMs = 32768;
    static constexpr int32_t kAllGreenCheat = 37;
    // Stop ranges along a light link: the current and next links, and the third one.
    static constexpr float kStopRange = 12.0f;
    static constexpr float kThirdLinkStopRange = 6.0f;

    static bool IsTrafficLightModel(int32_t model);
    // The state of direction 1 or 2 now: the cycle, all green under the cheat, amber and dark every 512 ms in a riot.
    static int32_t LightState(int32_t direction);
    // 0 walk, 1 flashing, 2 wait.
    static int32_t PedestrianState();
    // Whether a light on the vehicle's current or next road link (or the third one, for status 3) holds it; with
    // alwaysStop every light link in range holds it whatever the phase.
    static bool ShouldStop(const CVehicleEntity* vehicle, bool alwaysStop);
    // The vehicle's next road link carries the junction-light mark and its current one does not.
    static bool IsEnteringLightJunction(const CVehicleEntity* vehicle);
    // 1 when the object's forward axis heads between 60 and 150 degrees or from 240 up to 330, else 2.
    static int32_t LightDirection(const CWorldEntity* light);
    // The lamps of a traffic-light object for this frame: coronas, the point light and glow at night, the
    // pedestrian signal. Answers the night factor the glow used (0 when nothing was drawn).
    static float DrawLights(CWorldEntity* light);
};
