#pragma once
#include <cstdint>

class CScreenSprite;

// Mapping ids: the actions that game code, touch widgets and the keyboard mapping file ask devices about.
enum : int32_t {
    MAPPING_UNKNOWN = 0,
    MAPPING_ATTACK = 1,
    MAPPING_SPRINT = 2,
    MAPPING_JUMP = 3,
    MAPPING_CROUCH = 4,
    MAPPING_ENTER_CAR = 5,
    MAPPING_BRAKE = 6,
    MAPPING_HANDBRAKE = 7,
    MAPPING_ACCELERATE = 8,
    MAPPING_CAMERA_CLOSER = 9,
    MAPPING_CAMERA_FARTHER = 10,
    MAPPING_HORN = 11,
    MAPPING_RADIO_PREV_STATION = 12,
    MAPPING_RADIO_NEXT_STATION = 13,
    MAPPING_VITAL_STATS = 14,
    MAPPING_NEXT_WEAPON = 15,
    MAPPING_PREV_WEAPON = 16,
    MAPPING_RADAR = 17,
    MAPPING_PED_LOOK_BACK = 18,
    MAPPING_VEHICLE_LOOK_LEFT = 19,
    MAPPING_VEHICLE_LOOK_RIGHT = 20,
    MAPPING_VEHICLE_LOOK_BACK = 21,
    MAPPING_MISSION_START_AND_CANCEL = 22,
    MAPPING_MISSION_START_AND_CANCEL_VIGILANTE = 23,
    MAPPING_VEHICLE_STEER_X = 24,
    MAPPING_VEHICLE_STEER_Y = 25,
    MAPPING_VEHICLE_STEER_LEFT = 26,
    MAPPING_VEHICLE_STEER_RIGHT = 27,
    MAPPING_LOOK_X = 28,
    MAPPING_LOOK_Y = 29,
    MAPPING_PED_MOVE_X = 30,
    MAPPING_PED_MOVE_Y = 31,
    MAPPING_AUTO_HYDRAULICS = 32,
    MAPPING_SWAP_WEAPONS_AND_PURCHASE = 33,
    MAPPING_WEAPON_ZOOM_IN = 34,
    MAPPING_WEAPON_ZOOM_OUT = 35,
    MAPPING_ENTER_AND_EXIT_TARGETING = 36,
    MAPPING_VEHICLE_BOMB = 37,
    MAPPING_TURRET_LEFT = 38,
    MAPPING_TURRET_RIGHT = 39,
    MAPPING_MAGNET = 40,
    MAPPING_SKIP_CUTSCENE = 41,
    MAPPING_GANG_RECRUIT = 42,
    MAPPING_GANG_IGNORE = 43,
    MAPPING_GANG_FOLLOW = 44,
    MAPPING_GANG_HOLD_POSITION = 45,
    MAPPING_RHYTHM_UP = 46,
    MAPPING_RHYTHM_DOWN = 47,
    MAPPING_RHYTHM_LEFT = 48,
    MAPPING_RHYTHM_RIGHT = 49,
    MAPPING_DROP_CRANE = 50,
    MAPPING_DROP_ITEM = 51,
    MAPPING_PHONE = 52,
    MAPPING_NITRO = 53,
    MAPPING_CRANE_UP = 54,
    MAPPING_CRANE_DOWN = 55,
    MAPPING_ACCEPT = 56,
    MAPPING_CANCEL = 57,
    MAPPING_GRAB = 58,
    MAPPING_STINGER = 59,
    MAPPING_MENU_DOWN = 60,
    MAPPING_MENU_UP = 61,
    MAPPING_MENU_LEFT = 62,
    MAPPING_MENU_RIGHT = 63,
    MAPPING_MENU_ACCEPT = 64,
    MAPPING_MENU_BACK = 65,
    MAPPING_MENU_MAP = 66,
    MAPPING_ARCADE_BUTTON = 67,
    MAPPING_ARCADE_POWER_OFF = 68,
    MAPPING_ARCADE_RESET = 69,
    MAPPING_ARCADE_JOYSTICK = 70,
    MAPPING_GYM_ACTION = 71,
    MAPPING_GYM_EASIER_LEVEL = 72,
    MAPPING_GYM_HARDER_LEVEL = 73,
    MAPPING_BLACK_JACK_SPLIT = 74,
    MAPPING_BLACK_JACK_DOUBLE = 75,
    MAPPING_BLACK_JACK_HIT = 76,
    MAPPING_BLACK_JACK_STAND = 77,
    MAPPING_PLACE_BET = 78,
    MAPPING_REMOVE_BET = 79,
    MAPPING_NEXT_TARGET = 80,
    MAPPING_PREV_TARGET = 81,
    MAPPING_WAYPOINT_BLIP = 82,
    MAPPING_HELICOPTER_MAGNET_UP = 83,
    MAPPING_HELICOPTER_MAGNET_DOWN = 84,
    MAPPING_LOCK_HYDRAULICS = 85,
    MAPPING_FLIGHT_ASCEND = 86,
    MAPPING_FLIGHT_DESCEND = 87,
    MAPPING_FLIGHT_PRIMARY_ATTACK = 88,
    MAPPING_FLIGHT_SECONDARY_ATTACK = 89,
    MAPPING_FLIGHT_ALT_LEFT = 90,
    MAPPING_FLIGHT_ALT_RIGHT = 91,
    MAPPING_FLIGHT_ALT_UP = 92,
    MAPPING_FLIGHT_ALT_DOWN = 93,
    MAPPING_BASKETBALL_SHOOT = 94,
    MAPPING_BUNNY_HOP = 95,
    MAPPING_MAP_ZOOM_IN = 96,
    MAPPING_MAP_ZOOM_OUT = 97,
    HID_MAPPING_ALT_ATTACK = 98,
    HID_MAPPING_BLOCK = 99,
    HID_MAPPING_TAKE_COVER_LEFT = 100,
    HID_MAPPING_TAKE_COVER_RIGHT = 101,
    HID_MAPPING_TOGGLE_LANDING_GEAR = 102,
    HID_MAPPING_KISS = 103,
    MAPPING_DANCING_UP = 104,
    MAPPING_DANCING_DOWN = 105,
    MAPPING_DANCING_LEFT = 106,
    MAPPING_DANCING_RIGHT = 107,
    MAPPING_REPLAY = 108,
};
constexpr int32_t kMappingIdCount = 109;

// Texture coordinates of one cell of a button image set.
struct CIconCellRect {
    float left, bottom, right, top;
};

// One row of the mapping name table; a row's position equals its id.
struct CMappingNameRow {
    int32_t id;
    char name[128];
};

// An input device handler: answers action queries by mapping id for the device the player uses. The operations
// keep the order in which the device registry forwards to them.
class CInputDevice {
public:
    CInputDevice();
    virtual ~CInputDevice() = default;

    CInputDevice(const CInputDevice&) = delete;
    CInputDevice& operator=(const CInputDevice&) = delete;

    virtual bool IsActionBound(int32_t action) const = 0;
    // Bound and not withheld by the handler.
    virtual bool IsActionAvailable(int32_t action) const = 0;
    // Released this frame less than 0.33 s after the previous release.
    virtual bool IsActionDoubleTapped(int32_t action) const = 0;
    virtual bool IsActionJustPressed(int32_t action) const = 0;
    // Writes the action's analog value when asked.
    virtual bool IsActionDown(int32_t action, float* value) const = 0;
    virtual bool IsActionJustReleased(int32_t action) const = 0;
    // 1 game controller, 2 keyboard.
    virtual int32_t GetDeviceKind() const = 0;
    // Once per frame, after the frame's queries.
    virtual void Update(int32_t pad);
    virtual void DrawActionIcon(const char* widgetName, int32_t action, uint8_t alpha, uint8_t negate, float x, float y,
                                float size);
    // The image set that shows the action's button, with the texture coordinates of its cell.
    virtual CScreenSprite* GetActionIcon(const char* widgetName, int32_t action, float topLeft[2],
                                         float bottomRight[2]);
    virtual bool IsActionAxisPositiveReleased(int32_t action) const;
    virtual bool IsActionAxisNegativeReleased(int32_t action) const;
    virtual bool IsActionAxisPositive(int32_t action) const;
    virtual bool IsActionAxisNegative(int32_t action) const;
    // The action is bound to an analog axis.
    virtual bool IsActionOnAxis(int32_t action) const;
    virtual float GetActionScale(int32_t action) const;
    virtual void DrawDeferred();
    virtual void ClearDeferred();
    // Input suspension has ended.
    virtual void OnResume();

    // The id whose name equals the text, ignoring case; 0 for a name in no row.
    static int32_t MappingIdFromName(const char* name);

    // The mapping name table, rebuilt by every handler construction and freed at exit.
    struct MappingNameTable {
        uint32_t capacity = 0;
        uint32_t count = 0;
        CMappingNameRow* rows = nullptr;
        ~MappingNameTable();
        void Append(int32_t id, const char* name);
    };
    static MappingNameTable mappingNames;
};
