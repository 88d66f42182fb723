#pragma once

// INTERIM: the keyboard and gamepad device handlers of the player slots; none is ever created yet.
class CInputDevices {
public:
    static void DetectDevices();
    static void DrawActiveHandler();
    static void TickCooldown();
};
