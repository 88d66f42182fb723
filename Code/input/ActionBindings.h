#pragma once
#include <cstdint>

// One binding slot of an action: the input code and its rank among the action's bound slots (0 empty).
struct CActionBinding {
    int32_t code;
    int32_t order;
};

// The pad's built-in key configuration: up to four inputs (two keys, a mouse input, a controller button) for each
// action slot, rebuilt from the defaults at every start and never saved; with the controller button words that the
// game-controller reader fills and the fixed controller button table.
class CActionBindings {
public:
    static constexpr int32_t kActionCount = 182;
    static constexpr int32_t kSlotCount = 4;
    static constexpr int32_t kNoKey = 1056;

    // Named actions (28 and 53 have no name).
    enum Action : int32_t {
        PED_FIREWEAPON = 0,
        PED_FIREWEAPON_ALT = 1,
        PED_CYCLE_WEAPON_RIGHT = 2,
        PED_CYCLE_WEAPON_LEFT = 3,
        GO_FORWARD = 4,
        GO_BACK = 5,
        GO_LEFT = 6,
        GO_RIGHT = 7,
        PED_SNIPER_ZOOM_IN = 8,
        PED_SNIPER_ZOOM_OUT = 9,
        VEHICLE_ENTER_EXIT = 10,
        CAMERA_CHANGE_VIEW_ALL_SITUATIONS = 11,
        PED_JUMPING = 12,
        PED_SPRINT = 13,
        PED_LOOKBEHIND = 14,
        PED_DUCK = 15,
        PED_ANSWER_PHONE = 16,
        SNEAK_ABOUT = 17,
        VEHICLE_FIREWEAPON = 18,
        VEHICLE_FIREWEAPON_ALT = 19,
        VEHICLE_STEERLEFT = 20,
        VEHICLE_STEERRIGHT = 21,
        VEHICLE_STEERUP = 22,
        VEHICLE_STEERDOWN = 23,
        VEHICLE_ACCELERATE = 24,
        VEHICLE_BRAKE = 25,
        VEHICLE_RADIO_STATION_UP = 26,
        VEHICLE_RADIO_STATION_DOWN = 27,
        VEHICLE_HORN = 29,
        TOGGLE_SUBMISSIONS = 30,
        VEHICLE_HANDBRAKE = 31,
        PED_1RST_PERSON_LOOK_LEFT = 32,
        PED_1RST_PERSON_LOOK_RIGHT = 33,
        VEHICLE_LOOKLEFT = 34,
        VEHICLE_LOOKRIGHT = 35,
        VEHICLE_LOOKBEHIND = 36,
        VEHICLE_MOUSELOOK = 37,
        VEHICLE_TURRETLEFT = 38,
        VEHICLE_TURRETRIGHT = 39,
        VEHICLE_TURRETUP = 40,
        VEHICLE_TURRETDOWN = 41,
        PED_CYCLE_TARGET_LEFT = 42,
        PED_CYCLE_TARGET_RIGHT = 43,
        PED_CENTER_CAMERA_BEHIND_PLAYER = 44,
        PED_LOCK_TARGET = 45,
        NETWORK_TALK = 46,
        CONVERSATION_YES = 47,
        CONVERSATION_NO = 48,
        GROUP_CONTROL_FWD = 49,
        GROUP_CONTROL_BWD = 50,
        PED_1RST_PERSON_LOOK_UP = 51,
        PED_1RST_PERSON_LOOK_DOWN = 52,
        TOGGLE_DPAD = 54,
        SWITCH_DEBUG_CAM_ON = 55,
        TAKE_SCREEN_SHOT = 56,
        SHOW_MOUSE_POINTER_TOGGLE = 57,
    };

    // Set when controller defaults are installed: the controller reader then clears both masks once.
    static uint8_t controllerResetRequest;
    // Controller button masks, bit n-1 = button n.
    static uint32_t previousButtonMask;
    static uint32_t currentButtonMask;
    // Per controller: bytes 0..15 buttons 1..16 down, byte 16 bit 16 of the mask.
    static uint8_t controllerButtons[2][17];
    static CActionBinding bindings[kActionCount][kSlotCount];
    // Per axis (left x, left y, right x, right y) and binding slot: two opposite inputs cancelled this frame.
    static uint8_t axisLatches[4][4];
    static uint8_t mouseDefaultsSet;
    // The id pair of the connected controller model; the pair 13351/4496 orders buttons 1 to 4 differently.
    static uint32_t controllerIdPair[2];

    // The static initialiser: zeroes the record, clears every binding and installs the keyboard defaults.
    static void Initialise();
    static void ClearAll();
    // The keyboard defaults for the front end's language.
    static void SetDefaultKeyboard();
    static void SetDefaultMouse(bool left, bool right, bool middle, bool wheelA, bool wheelB);
    static void SetDefaultController(int32_t buttonCount);
    // Makes the ranks of the action's bound slots consecutive from 1, keeping their order.
    static void RenumberOrder(int32_t action);

    static void ClearAxisLatches();
    // Writes the actions of the keys that are down into pad 0's keyboard source.
    static void UpdateKeyboard();
    static void UpdateMouse();
    // Writes into a pad source what the actions bound to the code in that slot ask for.
    static void ApplyBinding(int32_t code, int32_t slot);

    // The fixed controller button table: button 1..16 of controller 0 or 1 into that pad's game-controller source.
    static void OnControllerButtonDown(int32_t button, int32_t controller);
    static void OnControllerButtonUp(int32_t button, int32_t controller);
    // Copies the current controller mask into the controller's button bytes.
    static void CopyControllerButtons(int32_t controller);
    // The lowest button that went down since the last frame, else 0.
    static int32_t FirstNewControllerButton();
    // The action's mouse input code.
    static int32_t GetMouseCode(int32_t action);

private:
    static void InstallDefault(int32_t action, int32_t slot, int32_t code);
};
