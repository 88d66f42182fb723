#pragma once
#include <cstdint>

class CHudWidget;

// One snapshot of a pad: four stick axes (-128..128) and twenty buttons (0 or 255).
struct CPadInputState {
    int16_t LeftStickX, LeftStickY, RightStickX, RightStickY;
    int16_t Button[20];
};
static_assert(sizeof(CPadInputState) == 48);

// INTERIM: the control pad of the input devices subsystem; only the game-controller source state it merges.
class CControlPad {
public:
    CPadInputState currentState{};    // this frame's merged state
    CPadInputState previousState{};   // last frame's merged state
    CPadInputState gamepadSource;
    uint16_t controlsDisabled = 0;   // non-zero while any controls-disabled flag is set
    // INTERIM: the player whose pad the input code reads (0 or 1).
    inline static int32_t activePlayer = 0;

    // INTERIM: the pad layer's screen-touch flag, this frame and the previous one; nothing sets it yet.
    inline static uint8_t screenTouched = 0;
    inline static uint8_t screenTouchedPrevious = 0;
    // Set while a redraw made during loading runs a frame.
    static uint8_t redrawOnly;
    // The HUD widget the pad layer holds, if any.
    static CHudWidget* hudWidget;

    static CControlPad* ForPlayer(int32_t player);
    // INTERIM: clears both players' pad records and the pad-layer globals.
    static void ClearAll();
    // INTERIM: clears the pad's states and latches.
    void ResetState(int32_t keepFirst, int32_t keepSecond);
    // INTERIM: the per-frame pad update.
    static void UpdateAll();
    // INTERIM: any button or stick input on this pad this frame.
    bool HasAnyInput() const;
    // INTERIM: any game-controller button went down this frame.
    static bool AnyControllerButtonPressed();

    // INTERIM: the requests the player code reads, kept as set: enter/exit asked for (the last mode asked about is
    // kept), vehicle weapon fire, the drop-jetpack button's release, the invert-look setting and the last rumble.
    uint8_t enterRequested = 0;
    int32_t lastEnterMode = -1;
    uint8_t vehicleFire = 0;
    uint8_t dropJetpackReleased = 0;
    int32_t rumbleMs = 0;
    int32_t rumbleStrength = 0;
    inline static uint8_t invertLook = 0;
    bool IsEnterVehicleRequested(int32_t enable, const void* vehicle, int32_t mode, const void* point);
    int32_t GetVehicleFire(int32_t, int32_t) const { return controlsDisabled ? 0 : vehicleFire; }
    // Sticks in -128..128; 0 while controls are disabled.
    int32_t GetVehicleSteerX() const { return controlsDisabled ? 0 : gamepadSource.LeftStickX; }
    int32_t GetVehicleSteerY() const { return controlsDisabled ? 0 : gamepadSource.LeftStickY; }
    int32_t GetPedMoveX() const { return controlsDisabled ? 0 : gamepadSource.LeftStickX; }
    void StartRumble(int32_t durationMs, int32_t strength, int32_t)
    {
        rumbleMs = durationMs;
        rumbleStrength = strength;
    }
};
