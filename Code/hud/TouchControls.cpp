/*
 * Keeps the table of on-screen touch widgets and turns finger input into calls on them. Init loads
 * layout positions and texture names, and CreateWidgets then builds one object per table row. The
 * control-scheme and steering sets are rebuilt apart, as they follow a setting and the player's
 * steering mode. ProcessTouches, run once a frame, hands each finger to a widget as press,
 * release, swipe or pinch and then counts down how long widgets stay enabled. Game code must
 * therefore keep asking about a widget through the query methods to keep it enabled. UpdateAll and
 * DrawPass walk the same table.
 */
#include "Code/hud/TouchControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Code/Core/DataNeeds.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/frontend/MenuManager.h"
#include "Code/hud/HelpWidget.h"
#include "Code/hud/TouchWidget.h"
#include "Code/hud/widgets/ActionWidgets.h"
#include "Code/hud/widgets/ButtonWidgets.h"
#include "Code/hud/widgets/ChoiceWidgets.h"
#include "Code/hud/widgets/GaugeWidgets.h"
#include "Code/hud/widgets/HudWidgets.h"
#include "Code/hud/widgets/ListWidgets.h"
#include "Code/hud/widgets/PanelWidgets.h"
#include "Code/hud/widgets/RegionWidgets.h"
#include "Code/hud/widgets/ReplayWidget.h"
#include "Code/hud/widgets/ShopList.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDatabase.h"
#include "OS/OsDevice.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"

// Entries are matched by position, so their order has to follow the member order of
// CTouchPlatform. Touch, clock and screen reads below go through this table instead of calling the
// OS functions directly.
CTouchPlatform CTouchControls::platform = {OsTouchSlotCount, OsTouchGetState, OsTouchGetPosition, OsKeyGetState,
                                           OsTimeSeconds,    OsDeviceIsPhone, OsScreenWidth,      OsScreenHeight};

namespace {

// Index of the setting that RebuildControlSchemeWidgets reads: value 0 builds widgets 2, 34 and
// 31, value 1 builds 158 and 168, and another value builds none of them.
constexpr int32_t kRowControlScheme = 9;   // "FEC_TOU"

// How a row of the widget table is built.
enum WidgetKind : uint8_t {
    K_BUTTON,   // CTouchButton: style, flags, action
    K_REGION,   // CTouchRegion: flags, action
    K_LOOK,
    K_MOVE,
    K_STEER,
    K_CLASS,          // a widget class of its own, made by CreateClassWidget
    K_HELP,
    K_REPLAY,
    K_INFO_FRAME,
    K_PLAYER_INFO,
    K_RADAR,
};

// Fixed rects given directly instead of a layout position.
constexpr const char* kRectSmall = "#small";   // {0, 0, 10, 10}
constexpr const char* kRectCentre = "#centre"; // {320, 224, 30, 30}
constexpr const char* kRectNone = "#none";     // no layout entry: {0, 0, 10, 10}

// One widget to build. The id is also its slot in CTouchControls::widgets, so two rows with one id
// would fight over a slot. Ids absent here, such as 32 or 151 to 156, are ignored by CreateWidget.
struct WidgetRow {
    int16_t id;
    // Picks the constructor in CreateWidget, and with it which of the later fields are used at
    // all.
    WidgetKind kind;
    const char* tag;
    const char* texture;   // the up texture of a later class that takes two; else from the name table
    // A layout position name, matched exactly by PositionOf, or one of the kRect constants,
    // matched by pointer.
    const char* position;
    // Passed on for K_BUTTON rows only.
    uint32_t style;
    // Starting WF_ bits of the widget. SetWidgetFlags and ClearWidgetFlags may change them later,
    // and CreateWidgets clears WF_LATE_DRAW on slots 80 to 86.
    uint32_t flags;
    // The input action tied to the widget. ServedByDevice treats 0 or less as no action.
    int32_t action;
};

// The widgets CreateWidgets makes, and the control-scheme and steering sets, in id order.
constexpr WidgetRow kRows[] = {
    {0, K_CLASS, "BTN EC", nullptr, "ENTER_CAR", 0, 0, 5},
    {1, K_CLASS, "BTN ATK", nullptr, "TARGETING_AND_ATTACK", 0, 0, 1},
    {2, K_BUTTON, "BTN", nullptr, "ACCELERATE", 1, 0x40, 8},
    {3, K_BUTTON, "BTN", nullptr, "BRAKE", 1, 0x40, 6},
    {4, K_BUTTON, "BTN", nullptr, "HANDBRAKE_AND_AIR_SHOOT", 1, 0x40, 7},
    {5, K_BUTTON, "BTN", nullptr, "VEHICLE_STEER_LEFT", 1, 0x40, 26},
    {6, K_BUTTON, "BTN", nullptr, "VEHICLE_STEER_RIGHT", 1, 0x40, 27},
    {7, K_BUTTON, "BTN", nullptr, "HORN", 1, 0, 11},
    {8, K_BUTTON, "BTN", nullptr, "PHONE", 1, 0, 52},
    {9, K_BUTTON, "BTN", nullptr, "PHONE", 1, 0x800, 14},
    {10, K_BUTTON, "BTN", nullptr, "PHONE", 1, 0, 103},
    {11, K_BUTTON, "BTN", nullptr, "CAR_SHOOT", 1, 0, 1},
    {12, K_CLASS, "Hydraulics", nullptr, "HYDRAULICS", 0, 0, 85},
    {13, K_CLASS, "Auto Hydraulics", nullptr, "CAR_SHOOT", 0, 0, 0},
    {14, K_CLASS, "BTN DROP", nullptr, "ENTER_CAR", 0, 0x400 | 0x800, 50},
    {15, K_CLASS, "BTN DROP", nullptr, "TARGETING_AND_ATTACK", 0, 0x400 | 0x800, 51},
    {16, K_CLASS, "BTN VEH SHOOT", nullptr, "VEHICLE_SHOOT_LEFT", 0, 0, 19},
    {17, K_CLASS, "BTN VEH SHOOT", nullptr, "VEHICLE_SHOOT_RIGHT", 0, 0, 20},
    {18, K_BUTTON, "BTN", nullptr, "CAM_TOGGLE", 1, 0, 9},
    {19, K_CLASS, "TGT", nullptr, "TARGETING_AND_ATTACK", 0, 0, 0},
    {20, K_CLASS, "TGT", nullptr, "TARGETING_AND_ATTACK", 0, 0, 0},
    {21, K_CLASS, "KQ Shoot", nullptr, "KQ_SHOOT", 0, 0, 0},
    {22, K_CLASS, "KQ Shoot", nullptr, "KQ_SHOOT_ALT", 0, 0, 0},
    {23, K_BUTTON, "BTN", nullptr, "HANDBRAKE_AND_AIR_SHOOT", 1, 0, 88},
    {24, K_CLASS, "RKT", nullptr, "CAR_SHOOT", 0, 0, 0},
    {25, K_BUTTON, "BTN", nullptr, "MISSION_START_AND_MISSION_CANCEL", 1, 0xc00, 37},
    {26, K_BUTTON, "BTN", nullptr, "VEHICLE_SHOOT_LEFT", 1, 0, 38},
    {27, K_BUTTON, "BTN", nullptr, "VEHICLE_SHOOT_RIGHT", 1, 0, 39},
    {28, K_BUTTON, "BTN", nullptr, "MISSION_START_AND_MISSION_CANCEL", 1, 0xc00, 33},
    {29, K_CLASS, "BTN SW", nullptr, "SWAP_WEAPONS", 0, 0, 0},
    {30, K_BUTTON, "BTN", nullptr, "CAR_SHOOT", 1, 0, 53},
    {31, K_CLASS, "BTN SPRINT", nullptr, "BUTTON_SPRINT_AND_SWIM", 0, 0x40, 2},
    {33, K_BUTTON, "BTN", nullptr, "KQ_SHOOT", 1, 0x40, 1},
    {34, K_CLASS, "BTN SWIM", nullptr, "BUTTON_SPRINT_AND_SWIM", 0, 0x40, 2},
    {35, K_CLASS, "Pool English", nullptr, "POOL_ENGLISH", 0, 0, 0},
    {36, K_CLASS, "Pool BIH", nullptr, kRectCentre, 0, 0, 0},
    {37, K_CLASS, "BTN AN", "ArcadeGreenReleased", "ARCADE_BUTTON", 0, 0x1c14, 67},
    {38, K_CLASS, "BTN AN", "ArcadeButton_ExitUp", "ARCADE_POWER_OFF", 0, 0x3c14, 68},
    {39, K_CLASS, "BTN AN", "ArcadeButton_ResetUp", "ARCADE_RESET", 0, 0x1c14, 69},
    {40, K_CLASS, "STICK", nullptr, "ARCADE_JOYSTICK", 0, 0x1c14, 70},
    {41, K_CLASS, "BT Skip", nullptr, "SKIP_CUTSCENE", 0, 0, 0},
    {42, K_BUTTON, "BTN", nullptr, "MISSION_START_AND_MISSION_CANCEL", 1, 0xc04, 56},
    {43, K_BUTTON, "BTN", nullptr, "TAP_METER_BUTTON", 1, 0xc04, 71},
    {44, K_BUTTON, "BTN", nullptr, "CAR_SHOOT", 1, 0x4, 54},
    {45, K_BUTTON, "BTN", nullptr, "HANDBRAKE_AND_AIR_SHOOT", 1, 0x4, 55},
    {46, K_BUTTON, "BTN", nullptr, "CAR_SHOOT", 1, 0xc04, 83},
    {47, K_BUTTON, "BTN", nullptr, "HANDBRAKE_AND_AIR_SHOOT", 1, 0xc04, 84},
    {48, K_BUTTON, "BTN", nullptr, "BLACK_JACK_DOUBLE", 1, 0xc04, 72},
    {49, K_BUTTON, "BTN", nullptr, "BLACK_JACK_HIT", 1, 0xc04, 73},
    {50, K_CLASS, "BT Zoom", nullptr, "VEHICLE_STEER_LEFT", 0, 0, 34},
    {51, K_CLASS, "BT Zoom", nullptr, "VEHICLE_STEER_RIGHT", 0, 0, 35},
    {52, K_BUTTON, "BTN", nullptr, "RACE_LEFT", 1, 0xc04, 62},
    {53, K_BUTTON, "BTN", nullptr, "RACE_RIGHT", 1, 0xc04, 63},
    {54, K_BUTTON, "BTN", nullptr, "STORE_ACCEPT", 1, 0xc04, 56},
    {55, K_BUTTON, "BTN", nullptr, "STORE_CANCEL", 1, 0x2c04, 57},
    {56, K_BUTTON, "BTN", nullptr, "STORE_CANCEL", 1, 0x2c04, 57},
    {57, K_BUTTON, "BTN", nullptr, "STORE_BUY", 1, 0xc04, 56},
    {58, K_BUTTON, "BTN", nullptr, kRectSmall, 1, 0x414, 61},
    {59, K_BUTTON, "BTN", nullptr, kRectSmall, 1, 0x414, 60},
    {60, K_BUTTON, "BTN", nullptr, kRectSmall, 1, 0x414, 62},
    {61, K_BUTTON, "BTN", nullptr, kRectSmall, 1, 0x414, 63},
    {62, K_BUTTON, "BTN", nullptr, "PLACE_BET", 1, 0xc04, 78},
    {63, K_BUTTON, "BTN", nullptr, "REMOVE_BET", 1, 0xc04, 79},
    {64, K_CLASS, "Steering Selection", nullptr, "STEERING_SELECTION", 0, 0, 0},
    {65, K_CLASS, "Touch Layout Selection", nullptr, "TOUCH_LAYOUT_SELECTION", 0, 0, 0},
    {66, K_BUTTON, "BTN", nullptr, "MISSION_START_AND_MISSION_CANCEL", 1, 0xc00, 58},
    {67, K_BUTTON, "BTN", nullptr, "HANDBRAKE_AND_AIR_SHOOT", 1, 0xc00, 40},
    {68, K_BUTTON, "BTN", nullptr, "MISSION_START_AND_MISSION_CANCEL", 1, 0xc00, 59},
    {69, K_CLASS, "BT Start", nullptr, "MISSION_START_AND_MISSION_CANCEL", 0, 0, 22},
    {70, K_CLASS, "BT Start", nullptr, "MISSION_START_AND_MISSION_CANCEL", 0, 0, 23},
    {71, K_CLASS, "BT Cancel", nullptr, "MISSION_START_AND_MISSION_CANCEL", 0, 0, 22},
    {72, K_CLASS, "BT Cancel", nullptr, "MISSION_START_AND_MISSION_CANCEL", 0, 0, 23},
    {73, K_BUTTON, "BTN", nullptr, "ENTER_CAR", 1, 0xc80, 22},
    {74, K_BUTTON, "BTN", nullptr, "MINIGAME_CANCEL", 1, 0x2c14, 22},
    {75, K_CLASS, "BTN SCHOOL", nullptr, "SCHOOL_EXIT", 0, 0x3c14, 65},
    {76, K_CLASS, "BTN SCHOOL", nullptr, "SCHOOL_LEFT", 0, 0x1414, 62},
    {77, K_CLASS, "BTN SCHOOL", nullptr, "SCHOOL_RIGHT", 0, 0x1414, 63},
    {78, K_CLASS, "BTN SCHOOL", nullptr, "SCHOOL_START", 0, 0x1c14, 64},
    {79, K_BUTTON, "BTN", nullptr, "SCHOOL_CONTINUE", 1, 0xc14, 56},
    {80, K_INFO_FRAME, "InfoFrame", nullptr, "SCHOOL_TITLE_BACKGROUND", 0, 0, 0},
    {81, K_INFO_FRAME, "InfoFrame", nullptr, "SCHOOL_AWARD", 0, 0, 0},
    {82, K_INFO_FRAME, "InfoFrame", nullptr, "SCHOOL_RESULTS", 0, 0, 0},
    {83, K_INFO_FRAME, "InfoFrame", nullptr, "SCHOOL_FRAME_ONE", 0, 0, 0},
    {84, K_INFO_FRAME, "InfoFrame", nullptr, "SCHOOL_FRAME_TWO", 0, 0, 0},
    {85, K_INFO_FRAME, "InfoFrame", nullptr, "SCHOOL_FRAME_THREE", 0, 0, 0},
    {86, K_INFO_FRAME, "InfoFrame", nullptr, "SCHOOL_FRAME_FOUR", 0, 0, 0},
    {87, K_CLASS, "Basketball Shoot", nullptr, "BASKETBALL_SHOOT", 0, 0, 0},
    {88, K_BUTTON, "BTN", nullptr, "BASKETBALL_TRICK", 1, 0x4, 3},
    {89, K_BUTTON, "BTN", nullptr, "GAMBLING_QUIT", 1, 0x2c14, 57},
    {90, K_BUTTON, "BTN", nullptr, "GAMBLING_CONTINUE", 1, 0xc14, 56},
    {91, K_BUTTON, "BTN", nullptr, "BLACK_JACK_SPLIT", 1, 0xc04, 74},
    {92, K_BUTTON, "BTN", nullptr, "BLACK_JACK_DOUBLE", 1, 0xc04, 75},
    {93, K_BUTTON, "BTN", nullptr, "BLACK_JACK_HIT", 1, 0xc04, 76},
    {94, K_BUTTON, "BTN", nullptr, "BLACK_JACK_STAND", 1, 0xc04, 77},
    {95, K_REGION, "RGN", nullptr, "BLACK_JACK_REGION", 0, 0x4, 0},
    {97, K_BUTTON, "BTN", nullptr, "RHYTHM_UP", 1, 0x4, 46},
    {98, K_BUTTON, "BTN", nullptr, "RHYTHM_DOWN", 1, 0x4, 47},
    {99, K_BUTTON, "BTN", nullptr, "RHYTHM_LEFT", 1, 0x4, 48},
    {100, K_BUTTON, "BTN", nullptr, "RHYTHM_RIGHT", 1, 0x4, 49},
    {102, K_BUTTON, "BTN", nullptr, "RHYTHM_EXIT", 1, 0x2c04, 22},
    {103, K_INFO_FRAME, "InfoFrame", nullptr, "PLAYER_SCORE", 0, 0, 0},
    {104, K_INFO_FRAME, "InfoFrame", nullptr, "OPPOSITION_SCORE", 0, 0, 0},
    {105, K_CLASS, "Gang", nullptr, "GANG_REGION", 0, 0, 0},
    {106, K_BUTTON, "BTN", nullptr, kRectSmall, 1, 0xc04, 42},
    {107, K_BUTTON, "BTN", nullptr, kRectSmall, 1, 0xc04, 43},
    {108, K_BUTTON, "BTN", nullptr, kRectSmall, 1, 0xc04, 44},
    {109, K_BUTTON, "BTN", nullptr, kRectSmall, 1, 0xc04, 45},
    {110, K_BUTTON, "BTN", nullptr, "POSITIVE", 1, 0x2c04, 42},
    {111, K_BUTTON, "BTN", nullptr, "NEGATIVE", 1, 0xc04, 43},
    {112, K_CLASS, "Color Pick", nullptr, "COLOR_PICKER", 0, 0, 0},
    {115, K_BUTTON, "BTN", nullptr, "WOF_FIRST_BET", 0, 0x4, 0},
    {116, K_BUTTON, "BTN", nullptr, "WOF_SECOND_BET", 0, 0x4, 0},
    {117, K_BUTTON, "BTN", nullptr, "WOF_THIRD_BET", 0, 0x4, 0},
    {118, K_BUTTON, "BTN", nullptr, "WOF_FOURTH_BET", 0, 0x4, 0},
    {119, K_BUTTON, "BTN", nullptr, "WOF_FIFTH_BET", 0, 0x4, 0},
    {120, K_BUTTON, "BTN", nullptr, "WOF_SIXTH_BET", 0, 0x4, 0},
    {121, K_CLASS, "BTN AN", "ArrowRight", "VIDEO_POKER_ADD_COIN", 0, 0x1c14, 56},
    {122, K_CLASS, "BTN AN", "ArrowLeft", "VIDEO_POKER_REMOVE_COIN", 0, 0x1c14, 56},
    {123, K_CLASS, "BTN AN", "PokerButton", "VIDEO_POKER_DEAL", 0, 0x1c14, 56},
    {124, K_CLASS, "BTN AN", "HoldButton", "VIDEO_POKER_HOLD_FIRST_CARD", 0, 0x1c14, 56},
    {125, K_CLASS, "BTN AN", "HoldButton", "VIDEO_POKER_HOLD_SECOND_CARD", 0, 0x1c14, 56},
    {126, K_CLASS, "BTN AN", "HoldButton", "VIDEO_POKER_HOLD_THIRD_CARD", 0, 0x1c14, 56},
    {127, K_CLASS, "BTN AN", "HoldButton", "VIDEO_POKER_HOLD_FOURTH_CARD", 0, 0x1c14, 56},
    {128, K_CLASS, "BTN AN", "HoldButton", "VIDEO_POKER_HOLD_FIFTH_CARD", 0, 0x1c14, 56},
    {129, K_REGION, "RGN", nullptr, "VIDEO_POKER_HOLD_FIRST_CARD_REGION", 0, 0x1014, 0},
    {130, K_REGION, "RGN", nullptr, "VIDEO_POKER_HOLD_SECOND_CARD_REGION", 0, 0x1014, 0},
    {131, K_REGION, "RGN", nullptr, "VIDEO_POKER_HOLD_THIRD_CARD_REGION", 0, 0x1014, 0},
    {132, K_REGION, "RGN", nullptr, "VIDEO_POKER_HOLD_FOURTH_CARD_REGION", 0, 0x1014, 0},
    {133, K_REGION, "RGN", nullptr, "VIDEO_POKER_HOLD_FIFTH_CARD_REGION", 0, 0x1014, 0},
    {134, K_CLASS, "BTN AN", "PokerButton", "VIDEO_POKER_EXIT", 0, 0x3c14, 56},
    {135, K_REGION, "RGN", nullptr, "ITB_FIRST_HORSE", 0, 0x1014, 0},
    {136, K_REGION, "RGN", nullptr, "ITB_SECOND_HORSE", 0, 0x1014, 0},
    {137, K_REGION, "RGN", nullptr, "ITB_THIRD_HORSE", 0, 0x1014, 0},
    {138, K_REGION, "RGN", nullptr, "ITB_FOURTH_HORSE", 0, 0x1014, 0},
    {139, K_REGION, "RGN", nullptr, "ITB_FIFTH_HORSE", 0, 0x1014, 0},
    {140, K_REGION, "RGN", nullptr, "ITB_FIRST_BET", 0, 0x1014, 0},
    {141, K_REGION, "RGN", nullptr, "ITB_SECOND_BET", 0, 0x1014, 0},
    {142, K_REGION, "RGN", nullptr, "ITB_THIRD_BET", 0, 0x1014, 0},
    {143, K_REGION, "RGN", nullptr, "ITB_FOURTH_BET", 0, 0x1014, 0},
    {144, K_REGION, "RGN", nullptr, "ITB_FIFTH_BET", 0, 0x1014, 0},
    {145, K_REGION, "RGN", nullptr, "ITB_SIXTH_BET", 0, 0x1014, 0},
    {146, K_REGION, "RGN", nullptr, "ITB_SEVENTH_BET", 0, 0x1014, 0},
    {147, K_REGION, "RGN", nullptr, "ITB_EIGHTH_BET", 0, 0x1014, 0},
    {148, K_REGION, "RGN", nullptr, "ITB_PLACE_BET", 0, 0x1014, 0},
    {149, K_CLASS, "BTN AN", nullptr, "ITB_EXIT", 0, 0x3c14, 57},
    {150, K_CLASS, "Map", nullptr, "MAP", 0, 0x4, 0},
    {157, K_CLASS, "Response", nullptr, "RESPONSE", 0, 0, 0},
    {158, K_CLASS, "Drive Hybrid", nullptr, "DRIVE", 0, 0, 0},
    {159, K_REPLAY, "Replay", nullptr, "REPLAY", 0, 0, 0},
    {160, K_PLAYER_INFO, "PlayerInfo", nullptr, "PLAYER_INFO", 0, 0, 0},
    {161, K_RADAR, "Radar", nullptr, "RADAR", 0, 0, 0},
    {162, K_HELP, "Help", nullptr, "HELP_TEXT", 0, 0, 0},
    {163, K_CLASS, "Tap", nullptr, "TAP_METER", 0, 0x2 | 0x4, 0},
    {164, K_CLASS, "Circle", nullptr, "THUMB_CIRCLE", 0, 0x2 | 0x4, 71},
    {166, K_CLASS, "Radio", nullptr, "SWIPE_RADIO", 0, 0, 0},
    {167, K_MOVE, "Move", nullptr, "PED_MOVE", 0, 0, 0},
    {168, K_CLASS, "Sprint", nullptr, "SPRINT_AND_BASKETBALL_JUMP", 0, 0, 0},
    {169, K_CLASS, "BB Jump", nullptr, "SPRINT_AND_BASKETBALL_JUMP", 0, 0, 0},
    {172, K_STEER, "Steer", nullptr, "VEHICLE_STEER_ANALOG", 0, 0, 0},
    {173, K_CLASS, "Flick Steer", nullptr, "VEHICLE_FLICK", 0, 0, 0},
    {174, K_REGION, "RGN", nullptr, "PLAYER_INFO", 0, 0, 0},
    {175, K_LOOK, "Look", nullptr, "LOOK", 0, 0, 0},
    {176, K_CLASS, "Timers", nullptr, "MISSION_TIMERS", 0, 0, 0},
    {177, K_CLASS, "Race", nullptr, "RACING", 0, 0, 0},
    {178, K_CLASS, "Race Results", nullptr, "RACE_RESULTS", 0, 0, 0},
    {179, K_CLASS, "Horse Results", nullptr, "HORSE_RESULTS", 0, 0, 0},
    {180, K_CLASS, "Wager", nullptr, "WAGER", 0, 0, 0},
    {181, K_CLASS, "Pool", nullptr, "POOL", 0, 0, 0},
    {182, K_INFO_FRAME, "InfoFrame", nullptr, "POKER_PAYOUT", 0, 0, 0},
    {183, K_CLASS, "Vital Stats", nullptr, "VITAL_STATS", 0, 0, 0},
    {184, K_CLASS, "Rte Spin", nullptr, kRectNone, 0, 0, 0},
    {185, K_REGION, "RGN", nullptr, "AIRPORT_LEFT", 0, 0x4, 62},
    {186, K_REGION, "RGN", nullptr, "AIRPORT_RIGHT", 0, 0x4, 63},
    {187, K_BUTTON, "BTN", nullptr, "TARGETING_AND_ATTACK", 1, 0xc00, 1},
    {188, K_REGION, "RGN", nullptr, "TATTOO_PREVIEW", 0, 0, 0},
    {189, K_CLASS, "Save Notify", nullptr, "SAVE_NOTIFICATION", 0, 0, 0},
};

// The default texture names Init writes into the name table.
struct TextureName {
    // Slot in textureNames, the same number as the widget id.
    int16_t id;
    const char* name;
};
// Ids without an entry keep an empty name, which CreateWidget turns into a null texture.
constexpr TextureName kTextureNames[] = {
    {0, "hud_car"}, {1, "punch"}, {2, "accelerate"}, {3, "brake"}, {4, "handbrake"}, {5, "hud_left"},
    {6, "hud_right"}, {7, "horn"}, {8, "hud_Cellphone"}, {9, "Gift"}, {10, "kiss"}, {11, "shoot"},
    {12, "fadeinbox"}, {13, "menu_up"}, {14, "crane_release"}, {15, "drop_item"}, {16, "leftshoot"},
    {17, "shoot"}, {18, "cam-toggle"}, {19, "hud_lockon"}, {20, "hud_lockon"}, {21, "shoot"}, {22, "shoot"},
    {23, "shoot"}, {24, "hud_rockets"}, {25, "hud_detonator"}, {26, "hud_tank_left"}, {27, "hud_tank_right"},
    {28, "hud_buy"}, {29, "hud_swapgun"}, {30, "hud_nitro"}, {31, "hud_circle"}, {32, "hud_crouch"},
    {33, "hud_dive"}, {34, "hud_circle"}, {37, "ArcadeGreenReleased"}, {38, "ArcadeButton_ExitUp"},
    {39, "ArcadeButton_ResetUp"}, {40, "ArcadeJoystick_Knob"}, {41, "hud_right"}, {42, "hud_right"},
    {43, "crane_up"}, {44, "crane_up"}, {45, "crane_down"}, {46, "crane_up"}, {47, "crane_down"},
    {48, "hud_left"}, {49, "hud_right"}, {50, "hud_plus"}, {51, "hud_minus"}, {52, "hud_left"},
    {53, "hud_right"}, {54, "hud_check"}, {55, "hud_drop_jetpack"}, {56, "menu_back"}, {57, "StoreBuy"},
    {58, "menu_up"}, {59, "menu_down"}, {60, "hud_left"}, {61, "hud_right"}, {62, "hud_plus"},
    {63, "hud_minus"}, {64, "DialogBox"}, {65, "DialogBox"}, {66, "StopHand"}, {67, "hud_magnet"},
    {68, "hud_stinger"}, {69, "mission_start"}, {70, "mission_start"}, {71, "hud_x"}, {72, "hud_x"},
    {73, "mission_start"}, {74, "hud_drop_jetpack"}, {76, "TVArrow_Left"}, {77, "TVArrow_Right"},
    {79, "hud_right"}, {87, "basketball_shoot"}, {88, "basketball_trick"}, {89, "hud_x"}, {90, "hud_check"},
    {91, "BJSplit"}, {92, "BJDouble"}, {93, "BJHit"}, {94, "BJStand"}, {97, "YellowArrow"}, {98, "BlueArrow"},
    {99, "RedArrow"}, {100, "GreenArrow"}, {102, "hud_drop_jetpack"}, {105, "GangBackground"},
    {106, "FistBump"}, {107, "hud_x"}, {108, "LetsGoHand"}, {109, "StopHand"}, {110, "Yes"}, {111, "No"},
    {159, "circle"}, {164, "hud_circle"}, {167, "hud_circle"}, {172, "hud_circle"}, {187, "hud_parachute"},
};

// The adjustable widgets and their layout positions.
constexpr int16_t kAdjustable[49][2] = {
    {0, 0},   {14, 0},  {73, 0},  {1, 14},  {15, 14}, {19, 14}, {20, 14}, {21, 15}, {33, 15},  {22, 16},
    {29, 17}, {25, 38}, {28, 38}, {42, 38}, {68, 38}, {69, 38}, {71, 38}, {70, 38}, {72, 38},  {66, 38},
    {2, 2},   {3, 4},   {4, 12},  {23, 12}, {45, 12}, {47, 12}, {67, 12}, {50, 5},  {5, 5},    {51, 6},
    {6, 6},   {7, 7},   {18, 13}, {16, 10}, {26, 10}, {17, 11}, {27, 11}, {11, 1},  {13, 1},   {12, 110},
    {24, 1},  {30, 1},  {44, 1},  {46, 1},  {34, 3},  {31, 3},  {8, 9},   {9, 9},   {10, 9},
};

// CreateWidgets skips these ids and leaves them to RebuildControlSchemeWidgets. The list has to
// match the ids created there: one missing here would be built whatever the setting says.
bool IsControlSchemeId(int32_t id) { return id == 2 || id == 31 || id == 34 || id == 158 || id == 168; }
// The same arrangement for RebuildSteeringWidgets. Exactly one steering mode's widgets should
// exist at a time, so the general loop must not create these.
bool IsSteeringId(int32_t id) { return id == 5 || id == 6 || id == 172 || id == 173; }

// The pressed textures and captions of the caption and school buttons.
struct CaptionRow {
    // Matches WidgetRow::id.
    int16_t id;
    // Texture for the held state, or null when the widget has none of its own.
    const char* pressed;
    // Text key of the caption, not the text itself. Null means no caption.
    const char* caption;
};
constexpr CaptionRow kCaptions[] = {
    {37, "ArcadeGreenPressed", nullptr},      {38, "ArcadeButton_ExitDown", nullptr},
    {39, "ArcadeButton_ResetDown", nullptr},  {75, nullptr, "EXIT"},
    {78, nullptr, "START"},                   {121, "ArrowRightPressed", nullptr},
    {122, "ArrowLeftPressed", nullptr},       {123, "PokerButtonPressed", "VP21"},
    {124, "HoldButtonPressed", "VP19"},       {125, "HoldButtonPressed", "VP19"},
    {126, "HoldButtonPressed", "VP19"},       {127, "HoldButtonPressed", "VP19"},
    {128, "HoldButtonPressed", "VP19"},       {134, "PokerButtonPressed", "EXIT"},
    {149, nullptr, "EXIT"},
};

// Returns a pointer into the constant table, or null when the id has no entry. School buttons 76
// and 77 have none, so they are built with a null caption key while 75 and 78 get one.
const CaptionRow* CaptionOf(int32_t id)
{
    for (const CaptionRow& r : kCaptions)
        if (r.id == id)
            return &r;
    return nullptr;
}

// The widgets with a class of their own, by id.
CTouchWidget* CreateClassWidget(const WidgetRow& row, const char* texture, const CLayoutPosition& layout)
{
    // A missing entry and an entry with a null field end the same way, as a null pointer handed to
    // the constructor.
    const CaptionRow* caption = CaptionOf(row.id);
    const char* pressed = caption ? caption->pressed : nullptr;
    const char* key = caption ? caption->caption : nullptr;
    // Row flags and action reach a widget only where the case passes them on. Editing the flags of
    // row 31, for example, changes nothing because CSprintButton is given just the texture and
    // layout, while 75 to 78 receive both values.
    switch (row.id) {
    case 0: return new CTouchEnterExitButton(texture, layout);
    case 1: return new CTouchAttackButton(texture, layout);
    case 64: return new CTouchSteeringChoice(layout);
    case 65: return new CTouchLayoutChoice(layout);
    case 105: return new CTouchGangPanel(layout);
    case 35: return new CTouchPoolEnglishRegion(layout);
    case 36: return new CTouchCueBallRegion(layout);
    case 112: return new CTouchColourPicker(layout);
    case 166: return new CTouchRadioRegion(layout);
    case 168: return new CTouchSprintRegion(layout);
    case 24: return new CTouchRocketButton(texture, layout);
    case 40: return new CTouchArcadeJoystick(texture, layout);
    case 87: return new CTouchBasketballShootButton(texture, layout);
    case 157: return new CTouchResponseRegion(layout);
    case 158: return new CTouchDriveHybridRegion(layout);
    case 169: return new CTouchBasketballJumpRegion(layout);
    case 176: return new CTouchTimersPanel(layout);
    case 177: return new CTouchRacePanel(layout);
    case 178: return new CTouchRaceResultsPanel(layout);
    case 179: return new CTouchHorseResults(layout);
    case 180: return new CTouchWagerPanel(layout);
    case 181: return new CTouchPoolPanel(layout);
    // Built without a layout, so the position in row 184 plays no part.
    case 184: return new CTouchRouletteSpin();
    case 189: return new CTouchSaveNotice(layout);
    case 12: return new CHydraulicsButton(texture, layout);
    case 14:
    case 15: return new CDropButton(texture, layout, row.action);
    case 31: return new CSprintButton(texture, layout);
    case 34: return new CSwimButton(texture, layout);
    case 150: return new CMapTouchWidget(layout);
    case 163: return new CTapMeterWidget(layout);
    case 164: return new CThumbCircleWidget(texture, layout);
    case 173: return new CFlickSteerRegion(layout);
    case 183: return new CVitalStatsWidget(layout);
    case 13: return new CTouchAutoHydraulicsButton(texture, layout);
    case 16:
    case 17: return new CTouchVehicleLookButton(texture, layout, row.action);
    case 19:
    case 20: return new CTouchTargetButton(texture, layout);
    case 21:
    case 22: return new CTouchShootButton(texture, layout);
    case 29: return new CTouchSwapWeaponButton(texture, layout);
    case 37: return new CTouchArcadeButton(texture, pressed, layout, 0, row.flags, key, row.action);
    case 41: return new CTouchSkipButton(texture, layout);
    case 50:
    case 51: return new CTouchZoomButton(texture, layout, row.action);
    case 69:
    case 70: return new CTouchMissionStartButton(texture, layout, row.action);
    case 71:
    case 72: return new CTouchMissionCancelButton(texture, layout, row.action);
    case 75:
    case 76:
    case 77:
    case 78: return new CTouchSchoolButton(texture, layout, key, row.flags, row.action);
    default: break;
    }
    // The remaining caption buttons share one constructor call. The range 121 to 128 covers the
    // poker coin, deal and hold buttons, and 134 and 149 are exit buttons outside it.
    if (row.id == 38 || row.id == 39 || (row.id >= 121 && row.id <= 128) || row.id == 134 || row.id == 149)
        return new CTouchCaptionButton(texture, pressed, layout, 0, row.flags, key, row.action);
    // CreateWidget stores this null, which leaves the slot empty. A new K_CLASS row therefore
    // needs a case above, or its widget silently never appears.
    return nullptr;
}

// Linear search, which is fine for building widgets but not meant for per-frame lookups. Null
// tells CreateWidget that the id is not built from the table.
const WidgetRow* RowOf(int32_t id)
{
    for (const WidgetRow& r : kRows)
        if (r.id == id)
            return &r;
    return nullptr;
}

// Gives a copy of the rect, so a widget does not follow later changes to layoutPositions.
// ApplyLayout is what carries those over to existing widgets.
CLayoutPosition PositionOf(const char* name)
{
    // Compares pointers, not characters. Rows must use the kRect constants themselves, because an
    // equal string literal typed into a row need not have the same address.
    if (name == kRectCentre)
        return CLayoutPosition{320.0f, 224.0f, 30.0f, 30.0f};
    if (name == kRectSmall || name == kRectNone)
        return CLayoutPosition{0.0f, 0.0f, 10.0f, 10.0f};
    for (int32_t i = 0; i < CTouchControls::kLayoutPositions; ++i)
        if (std::strcmp(CTouchControls::layoutPositionNames[i], name) == 0)
            return CTouchControls::layoutPositions[i];
    // An unknown name is not an error: the widget still exists, as a small rect at the origin.
    return CLayoutPosition{0.0f, 0.0f, 10.0f, 10.0f};
}

// Guards each table access made with a caller's id. The upper bound is exclusive.
bool ValidId(int32_t id) { return id >= 0 && id < CTouchControls::kWidgetSlots; }

// Any set bit in disableFlags counts as locked, whatever its cause.
bool PadLocked() { return CControlPad::ForPlayer(0)->disableFlags != 0; }

// The widget a query may ask about: null for an empty slot or a bad id, or, when guarded, while pad 0 is locked
// for a widget that is not live when locked. Frames > 0 keep it enabled that long; 0 with `enableNow` enables it
// for this frame only.
CTouchWidget* Asked(int32_t id, int32_t frames, bool guarded, bool enableNow)
{
    if (!ValidId(id))
        return nullptr;
    CTouchWidget* w = CTouchControls::widgets[id];
    if (!w)
        return nullptr;
    // Returns before the enabling below, so asking about a widget while the pad is locked does not
    // keep it on screen either.
    if (guarded && PadLocked() && !(w->flags & WF_LIVE_WHEN_LOCKED))
        return nullptr;
    if (frames > 0) {
        w->isEnabled = 1;
        // A shorter request never cuts a longer one: with 5 frames left, asking for 2 leaves 5,
        // and asking for 8 raises it to 8.
        w->enableFrames = std::max(w->enableFrames, frames);
    } else if (enableNow) {
        // enableFrames stays as it is. If it is 0, the countdown at the end of the next
        // ProcessTouches switches the widget off again, so the caller has to ask every frame.
        w->isEnabled = 1;
    }
    return w;
}

// The two platform states that mean a finger is on the screen. ProcessTouches also treats 2 on its
// own as a fresh touch when it resets the movement delta.
bool SlotStateDown(int32_t state) { return state == 2 || state == 3; }

// Left squared because callers only compare distances, which spares the square root.
float DistanceSquared(CVec2 a, CVec2 b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

CVec2 RectCentre(const CWidgetRect& r) { return CVec2((r.left + r.right) * 0.5f, (r.bottom + r.top) * 0.5f); }

// Whether the device handler of player 0, or else of player 1, serves the widget's action itself.
bool ServedByDevice(const CTouchWidget& w)
{
    if (w.actionId <= 0)
        return false;
    if (CInputDevices::IsActionAvailable(w.actionId))
        return true;
    // IsActionAvailable takes no player argument, so the slot is switched to player 1 for one
    // call. It has to go back to 0 before returning, since the first check here relies on slot 0
    // being current.
    CInputDevices::currentSlot = 1;
    const bool served = CInputDevices::IsActionAvailable(w.actionId);
    CInputDevices::currentSlot = 0;
    return served;
}

// A texture database the widgets make searchable, nested: only one that was not already active is deactivated
// again when the outermost user is done.
struct WidgetDatabase {
    const char* name;
    // Users inside a Push at the moment. Activation happens on 0 to 1 and deactivation on 1 to 0.
    int32_t depth = 0;
    // Recorded by the outermost Push alone. An inner Push would always find the database active
    // and spoil the answer.
    bool wasActive = false;
};
WidgetDatabase g_mobile{"mobile"};
WidgetDatabase g_txd{"txd"};

// CreateWidgets shows the nesting: it raises the mobile depth to 1, RebuildControlSchemeWidgets
// takes it to 2 and back to 1, and the database stays active for the steering widgets that follow.
void Push(WidgetDatabase& d)
{
    if (d.depth++ > 0)
        return;
    TextureDatabase* db = TextureDatabase::GetByName(d.name);
    d.wasActive = std::find(TextureDatabase::active.begin(), TextureDatabase::active.end(), db) !=
                  TextureDatabase::active.end();
    TextureDatabase::Activate(db);
}

// A Pop without a matching Push does nothing, so the depth cannot go below zero.
void Pop(WidgetDatabase& d)
{
    if (d.depth == 0 || --d.depth > 0)
        return;
    // A database that someone else had active before the outermost Push is left active for them.
    if (!d.wasActive)
        TextureDatabase::Deactivate(TextureDatabase::GetByName(d.name));
}

} // namespace

// ---- Life cycle and layout ----

void CTouchControls::Init()
{
    // The platform may report more fingers than there are slots. The smaller count bounds the
    // per-finger loops in ProcessTouches.
    touchCount = std::min(platform.touchSlotCount(), kTouchSlots);
    // Positions are set up in layers: reset values first, then the default layout for this device,
    // then the adjustable file. The later reads must stay after the reset or it would wipe them.
    ResetLayoutPositions();
    // The widgets are made and the keyboard and controllers play through them all the same; a missing default file
    // only leaves them all in one corner, which is told once.
    if (!LoadDefaultLayout() && !layoutMissingTold) {
        // Init may run more than once, and the flag keeps the same message from being logged each
        // time.
        layoutMissingTold = 1;
        const std::string path = std::string(kLayoutFolder) + "\\" +
                                 DefaultLayoutName(platform.deviceIsPhone() != 0, platform.screenWidth(),
                                                   platform.screenHeight());
        CDataNeeds::LogMissing(path.c_str());
    }
    ReadLayoutFile("Adjustable.cfg", false);
    // The clearing also supplies the terminators. The copy below writes at most kTextureNameSize -
    // 1 characters, and strncpy adds no zero when a name fills that length, so the last byte must
    // already be 0.
    std::memset(textureNames, 0, sizeof textureNames);
    for (const TextureName& t : kTextureNames)
        std::strncpy(textureNames[t.id], t.name, kTextureNameSize - 1);
}

// Builds the widget of one table row and puts it in its slot, replacing what was there. Init must
// have run before, because texture names and positions come from the tables it fills. Callers
// activate the mobile textures around the call so that the constructor can find its texture.
void CTouchControls::CreateWidget(int32_t id)
{
    const WidgetRow* row = RowOf(id);
    if (!row)
        return;
    const char* position = row->position;
    // The colour picker is the one widget with a separate position for phones.
    if (id == 112 && platform.deviceIsPhone())
        position = "COLOR_PICKER_PHONES";
    const CLayoutPosition layout = PositionOf(position);
    // A texture in the row wins over the name table, so changing textureNames has no effect on
    // rows such as 37 or 121 to 128.
    const char* texture = row->texture ? row->texture : textureNames[id];
    // An empty name becomes null, so constructors see a single form of having no texture.
    if (!texture[0])
        texture = nullptr;
    CTouchWidget* w = nullptr;
    switch (row->kind) {
    case K_BUTTON: w = new CTouchButton(texture, layout, row->style, row->flags, row->action); break;
    case K_REGION: w = new CTouchRegion(texture, layout, row->flags, row->action); break;
    case K_LOOK: w = new CTouchLookRegion(layout); break;
    case K_MOVE: w = new CTouchMoveRegion(texture, layout); break;
    case K_STEER: w = new CTouchSteerRegion(texture, layout); break;
    case K_HELP: w = new CHelpWidget(texture, layout); break;
    case K_REPLAY: w = new CReplayWidget(layout); break;
    case K_INFO_FRAME: w = new CInfoFrameWidget(layout); break;
    case K_PLAYER_INFO:
        w = new CPlayerInfoWidget(layout);
        // A second pointer to the same object, without ownership. DeleteWidget clears it when this
        // widget goes away.
        CControlPad::hudWidget = static_cast<CPlayerInfoWidget*>(w);
        break;
    case K_RADAR: w = new CRadarWidget(layout); break;
    case K_CLASS: w = CreateClassWidget(*row, texture, layout); break;
    }
    // The old widget lives until the new one is fully constructed. When CreateWidgets calls this
    // the slot is already empty, and deleting null does nothing.
    delete widgets[id];
    widgets[id] = w;
}

// Rebuilds the whole set from nothing, including slots filled by CreateListWidget and
// CreateShopList, which are emptied and not refilled. The adjustments after the loop belong to
// this method alone, so a single CreateWidget call for one of those ids would lose them.
void CTouchControls::CreateWidgets()
{
    DeleteAllWidgets();
    ActivateMobileTextures();
    for (const WidgetRow& row : kRows)
        if (!IsControlSchemeId(row.id) && !IsSteeringId(row.id))
            CreateWidget(row.id);
    // Without WF_LATE_DRAW these info frames are drawn in pass 0 with the ordinary widgets.
    for (int32_t id = 80; id <= 86; ++id) {
        if (widgets[id])
            widgets[id]->flags &= ~WF_LATE_DRAW;
    }
    if (widgets[80])
        widgets[80]->fadeRate = 9999.0f;
    for (int32_t id = 75; id <= 78; ++id) {
        if (CTouchWidget* w = widgets[id]) {
            w->fadeRate = 9999.0f;
            // The exit and start buttons 75 and 78 get 1.75, the two arrows 76 and 77 get 3.0.
            w->hitScale = (id == 75 || id == 78) ? 1.75f : 3.0f;
        }
    }
    for (int32_t id : {121, 122, 123, 124, 125, 126, 127, 128, 134})
        if (widgets[id])
            widgets[id]->fadeRate = 9999.9f;
    if (widgets[109])
        widgets[109]->AttachGlow("hud_ticks", 0, CColourRgba(255, 255, 255, 255), 0);
    // Both calls come after the general loop, which skipped their ids. The steering call creates
    // nothing while there is no player ped; UpdateAll repeats it each frame until one exists.
    RebuildControlSchemeWidgets();
    RebuildSteeringWidgets();
    controlsBuilt = 1;
    // Matches the activation at the top. The nested pairs inside the rebuild calls have already
    // been closed.
    DeactivateMobileTextures();
}

// Ids out of range and empty slots are accepted and do nothing.
void CTouchControls::DeleteWidget(int32_t widgetId)
{
    if (!ValidId(widgetId))
        return;
    CTouchWidget* w = widgets[widgetId];
    // The slot and the hudWidget pointer are cleared before the delete, so code reached from the
    // destructor cannot find the dying widget through either of them.
    widgets[widgetId] = nullptr;
    if (w && w == CControlPad::hudWidget)
        CControlPad::hudWidget = nullptr;
    delete w;
}

// Tap rings are not in the widget table and need their own call.
void CTouchControls::DeleteAllWidgets()
{
    for (int32_t id = 0; id < kWidgetSlots; ++id)
        DeleteWidget(id);
    controlsBuilt = 0;
    CTapFeedbackRing::DeleteAll();
}

// Always deletes and remakes the set, so call it when the setting changes and not every frame.
void CTouchControls::RebuildControlSchemeWidgets()
{
    for (int32_t id : {2, 32, 34, 31, 158, 168})
        DeleteWidget(id);
    ActivateMobileTextures();
    // Widget 2 belongs to scheme 0 as a plain button, while in scheme 1 the drive region 158
    // stands in its place.
    switch (CMobileSettings::GetValue(kRowControlScheme)) {
    case 0:
        CreateWidget(2);
        CreateWidget(34);
        CreateWidget(31);
        break;
    case 1:
        CreateWidget(158);
        CreateWidget(168);
        break;
    default: break;
    }
    DeactivateMobileTextures();
}

// Cheap enough to run every frame: it returns early when the widget that marks the current mode
// already exists. Mode 0 is marked by 172, mode 1 by 5 and mode 2 by 173. Going from mode 1 to 0,
// slot 172 is empty, so 5 and 6 are deleted and 172 is created.
void CTouchControls::RebuildSteeringWidgets()
{
    // The steering mode is not asked for until there is a player ped, so before that no steering
    // widget is made or replaced.
    if (!CPlayerRecord::GetPed(-1))
        return;
    const int32_t mode = CControlPad::ForPlayer(0)->GetSteeringMode();
    // A mode outside 0 to 2 leaves the present widgets alone. Without this test it would fall into
    // the last branch below and be handled as mode 1.
    if ((mode == 1 && widgets[5]) || (mode == 0 && widgets[172]) || (mode == 2 && widgets[173]) || mode < 0 ||
        mode > 2)
        return;
    ActivateMobileTextures();
    for (int32_t id : {5, 6, 172, 173})
        DeleteWidget(id);
    if (mode == 0) {
        CreateWidget(172);
    } else if (mode == 2) {
        CreateWidget(173);
    } else {
        CreateWidget(5);
        CreateWidget(6);
    }
    DeactivateMobileTextures();
}

// Copies the current positions into widgets that already exist. Several widgets share one
// position: 0, 14 and 73 all take position 0, so moving it moves the three together. Empty slots
// are skipped; a widget made later looks up its position by name instead.
void CTouchControls::ApplyLayout()
{
    for (const auto& pair : kAdjustable)
        if (CTouchWidget* w = widgets[pair[0]])
            w->layoutRect = layoutPositions[pair[1]];
}

// For widgets that also need the txd textures, such as lists. Close it with
// DeactivateWidgetTextures, not with the mobile-only call, or the txd depth stays raised.
void CTouchControls::ActivateWidgetTextures()
{
    Push(g_mobile);
    Push(g_txd);
}

// Undoes the activation in reverse order.
void CTouchControls::DeactivateWidgetTextures()
{
    Pop(g_txd);
    Pop(g_mobile);
}

void CTouchControls::ActivateMobileTextures() { Push(g_mobile); }
void CTouchControls::DeactivateMobileTextures() { Pop(g_mobile); }

// ---- Per frame ----

void CTouchControls::ProcessTouches()
{
    // A finger counts as swiping after 1.5% of the render width: at 1280 pixels that is 19.2
    // pixels. Worked out every frame because the width can change.
    swipeThreshold = 0.015f * static_cast<float>(renderWidth);
    const double t = platform.timeSeconds();
    // Needs the previous value of now, so it has to come before the assignment.
    frameTime = t - now;
    now = t;

    // State 1 means not down.
    int32_t states[kTouchSlots] = {1, 1, 1, 1};
    for (int32_t i = 0; i < touchCount; ++i) {
        CTouchSlotState& s = slots[i];
        states[i] = platform.touchGetState(i, 0);
        int32_t x = 0, y = 0;
        platform.touchGetPosition(i, &x, &y, nullptr);
        const CVec2 p(static_cast<float>(x), static_cast<float>(y));
        // A stored position of exactly 0, 0 is read as having no earlier position. Subtracting it
        // would give a huge delta, the full distance from the screen corner.
        const bool wasZero = s.current.x == 0.0f && s.current.y == 0.0f;
        // State 2 also forces a zero delta, so a new finger does not inherit the jump from where
        // the last one in this slot was lifted.
        if (wasZero || states[i] == 2 || (x == 0 && y == 0))
            s.delta = CVec2(0.0f, 0.0f);
        else
            s.delta = CVec2(p.x - s.current.x, p.y - s.current.y);
        s.current = p;
    }

    // Releases are handled for all slots before any press, so a widget let go by one finger hears
    // the end before another finger can begin on it in the same frame.
    for (int32_t i = 0; i < touchCount; ++i) {
        CTouchSlotState& s = slots[i];
        // Release and swipe results last for one frame: they are cleared here even for slots where
        // nothing happened.
        s.released = nullptr;
        s.swiped = nullptr;
        // Goes on only for a finger that was down last frame and is now lifted.
        if (SlotStateDown(states[i]) || !s.active)
            continue;
        for (CTouchWidget* w : widgets) {
            // The owner is found by walking the table and comparing, so its pointer is not
            // followed unless the widget is still there. An owner that was disabled while held
            // gets neither the end nor the swipe call.
            if (!w || !w->isEnabled || w != s.owner)
                continue;
            // A release counts if the finger is still on the widget under the wider hit test, or
            // anywhere at all with WF_RELEASE_ANYWHERE. Sliding off an ordinary button before
            // lifting cancels it.
            if (w->HitTest(s.current, true) || (w->flags & WF_RELEASE_ANYWHERE)) {
                s.released = w;
                w->OnTouchEnd();
                if (!(w->flags & WF_PASS_THROUGH))
                    break;
            }
        }
        for (CTouchWidget* w : widgets) {
            if (!w || !w->isEnabled || w != s.owner)
                continue;
            // Each axis is tested by itself, not the straight distance. With a threshold of 19.2,
            // moving 15 right and 15 down is no swipe, while 20 right alone is one. The finger may
            // have left the widget, so a swipe can be reported without a release.
            if (std::fabs(s.current.x - s.begin.x) > swipeThreshold ||
                std::fabs(s.current.y - s.begin.y) > swipeThreshold) {
                s.swiped = w;
                w->OnSwipeBegin();
                if (!(w->flags & WF_PASS_THROUGH))
                    break;
            }
        }
        s.owner = nullptr;
        s.active = 0;
    }

    // A press is a finger that is down in a slot not yet marked active, so a held finger starts a
    // touch once.
    for (int32_t i = 0; i < touchCount; ++i) {
        CTouchSlotState& s = slots[i];
        if (!SlotStateDown(states[i]) || s.active)
            continue;
        s.begin = s.current;
        CTouchWidget* taken = nullptr;
        // Lower slots get the first chance. A WF_PASS_THROUGH widget takes the touch but lets the
        // search continue, so a later widget can take it as well, and the last one to do so
        // becomes the owner.
        for (CTouchWidget* w : widgets) {
            if (!w || !w->isEnabled || !w->HitTest(s.current, false))
                continue;
            taken = w;
            s.owner = w;
            w->touchIndex = i;
            w->OnTouchBegin();
            if (!(w->flags & WF_PASS_THROUGH))
                break;
        }
        // Second chance for buttons: when nothing was hit, or the last taker is not such a button
        // itself, the buttons are tried again with the wider hit test and compared by distance to
        // the centre.
        if (!taken || !taken->AcceptsNearestTouch()) {
            // A squared distance, so buttons whose centre is about 316 pixels or more from the
            // finger are left out.
            float best = 99999.9f;
            for (CTouchWidget* w : widgets) {
                if (!w || !w->isEnabled || !w->AcceptsNearestTouch() || !w->HitTest(s.current, true))
                    continue;
                const float d = DistanceSquared(s.current, RectCentre(w->screenRect));
                if (d < best) {
                    best = d;
                    s.owner = w;
                    w->touchIndex = i;
                    w->OnTouchBegin();
                }
            }
        }
        // Set even when no widget took the touch. A finger that lands on empty screen and slides
        // onto a button therefore does not press it.
        s.active = 1;
    }

    // Uses the active marks just updated above, so it must stay after the release and press loops.
    if (CountTouches() >= 2) {
        // The pinch is decided once, when the second finger arrives, and is not looked for again
        // until fewer than two fingers remain.
        if (!pinchStarted) {
            for (CTouchWidget* w : widgets) {
                if (!w || !w->isEnabled || !w->HitTest(slots[0].current, false) ||
                    !w->HitTest(slots[1].current, false))
                    continue;
                // Both fingers must belong to this widget. If it lies under both but one finger is
                // owned by a button on top, owned is 1 and there is no pinch.
                int32_t owned = 0;
                for (const CTouchSlotState& s : slots)
                    owned += s.owner == w ? 1 : 0;
                if (owned == 2) {
                    pinchOwner = w;
                    w->OnPinchBegin();
                } else {
                    pinchOwner = nullptr;
                }
                if (!(w->flags & WF_PASS_THROUGH))
                    break;
            }
            pinchStarted = 1;
        }
    } else {
        pinchOwner = nullptr;
        pinchStarted = 0;
    }

    // Has to come last: the hit tests above rely on widgets enabled since the previous call. From
    // here on, a widget whose time has run out stays off until something asks for it again.
    for (CTouchWidget* w : widgets) {
        if (!w)
            continue;
        // A request for 1 frame ends here at the next call, and a request for 3 survives two calls
        // and ends at the third.
        w->enableFrames = std::max(w->enableFrames - 1, 0);
        if (w->enableFrames == 0)
            w->isEnabled = 0;
    }
}

// Steering comes first, so that a changed mode already has its widgets when the updates run.
void CTouchControls::UpdateAll()
{
    RebuildSteeringWidgets();
    // Switches off widgets that were enabled before the pad was locked; Asked already refuses new
    // requests for them.
    if (PadLocked()) {
        for (CTouchWidget* w : widgets)
            if (w && !(w->flags & WF_LIVE_WHEN_LOCKED))
                w->isEnabled = 0;
    }
    // Disabled widgets are updated too.
    for (CTouchWidget* w : widgets)
        if (w)
            w->Update();
    CTapFeedbackRing::UpdateAll();
}

// Pass 0 draws the widgets without WF_LATE_DRAW and any other pass those with it, so both passes
// are needed to show everything.
void CTouchControls::DrawPass(int32_t pass)
{
    if (CWeaponData::photoFlash || MenuManager::IsOpen())
        return;
    for (CTouchWidget* w : widgets) {
        if (!w)
            continue;
        // A widget whose action a keyboard or controller provides is left out, unless
        // WF_DRAW_WITH_DEVICE asks for it to be shown anyway.
        if (ServedByDevice(*w) && !(w->flags & WF_DRAW_WITH_DEVICE))
            continue;
        if (((w->flags & WF_LATE_DRAW) != 0) == (pass != 0))
            w->Draw();
        w->wasEnabled = w->isEnabled;
    }
    // Rings are drawn after the loop, and so on top of the ordinary widgets, and in this pass only
    // so they do not appear twice.
    if (pass == 0) {
        CTapFeedbackRing::DrawAll();
        CTouchProgressRing::DrawAll();
    }
}

// Runs from the highest slot down, so that low slots end up on top. They are also the ones tried
// first for a touch.
void CTouchControls::DrawDebugAll(bool all)
{
    for (int32_t id = kWidgetSlots - 1; id >= 0; --id)
        if (CTouchWidget* w = widgets[id]; w && (all || w->isEnabled))
            w->DrawDebug();
}

// ---- Touch slots ----

bool CTouchControls::IsTouchDown(int32_t slot) { return SlotStateDown(platform.touchGetState(slot, 0)); }

// The position stored by the last ProcessTouches. A bad slot gives 0, 0, which cannot be told
// apart from a finger in the corner.
CVec2 CTouchControls::GetTouchPosition(int32_t slot)
{
    return slot >= 0 && slot < kTouchSlots ? slots[slot].current : CVec2(0.0f, 0.0f);
}

// Movement between the last two ProcessTouches calls, zero for a new finger or a bad slot.
CVec2 CTouchControls::GetTouchDelta(int32_t slot)
{
    return slot >= 0 && slot < kTouchSlots ? slots[slot].delta : CVec2(0.0f, 0.0f);
}

// Counts the marks ProcessTouches keeps, while IsTouchDown asks the platform directly. The two can
// differ between a finger landing and the next ProcessTouches.
int32_t CTouchControls::CountTouches()
{
    int32_t n = 0;
    for (const CTouchSlotState& s : slots)
        n += s.active ? 1 : 0;
    return n;
}

// Plain access: it neither enables the widget nor looks at the pad lock, unlike the queries that
// go through Asked.
CTouchWidget* CTouchControls::GetWidget(int32_t widgetId) { return ValidId(widgetId) ? widgets[widgetId] : nullptr; }

// Points into the live table, so the contents change when a layout is loaded again. Null tells an
// unknown name from a real position, which PositionOf does not do.
const CLayoutPosition* CTouchControls::FindLayoutPosition(const char* name)
{
    for (int32_t i = 0; i < kLayoutPositions; ++i)
        if (std::strcmp(layoutPositionNames[i], name) == 0)
            return &layoutPositions[i];
    return nullptr;
}

// ---- Queries and setters ----

bool CTouchControls::IsWidgetTouched(int32_t widgetId, CVec2* outVector, int32_t frames)
{
    // With frames at 0 the query only reads. With frames above 0 it also keeps the widget enabled,
    // so a caller that polls each frame keeps it on screen by asking.
    CTouchWidget* w = Asked(widgetId, frames, true, false);
    return w && w->IsTouched(outVector);
}

// The unnamed second argument is ignored.
bool CTouchControls::IsWidgetReleased(int32_t widgetId, const void*, int32_t frames)
{
    CTouchWidget* w = Asked(widgetId, frames, true, false);
    return w && w->IsReleased();
}

// The unnamed second argument is ignored here as well.
bool CTouchControls::IsWidgetPinched(int32_t widgetId, int32_t, int32_t frames)
{
    CTouchWidget* w = Asked(widgetId, frames, true, false);
    return w && w->IsPinched();
}

bool CTouchControls::IsWidgetSwipedLeft(int32_t widgetId, int32_t frames)
{
    CTouchWidget* w = Asked(widgetId, frames, true, false);
    return w && w->IsSwipedLeft();
}

bool CTouchControls::IsWidgetSwipedRight(int32_t widgetId, int32_t frames)
{
    CTouchWidget* w = Asked(widgetId, frames, true, false);
    return w && w->IsSwipedRight();
}

bool CTouchControls::IsWidgetLongPressed(int32_t widgetId, int32_t frames)
{
    CTouchWidget* w = Asked(widgetId, frames, true, false);
    return w && w->IsLongPressed();
}

bool CTouchControls::IsWidgetDoubleTapped(int32_t widgetId, int32_t feedback, int32_t frames)
{
    CTouchWidget* w = Asked(widgetId, frames, true, false);
    if (!w || !w->IsDoubleTapped())
        return false;
    // The ring answers a finger tap, so it is left out when the action is bound on an input device
    // and the tap may have come from there.
    if (feedback && !(w->actionId > 0 && CInputDevices::IsActionBound(w->actionId))) {
        // The mask keeps the index inside the array provided kTouchSlots is a power of two. With 4
        // slots, an index of -1 becomes 3.
        const CVec2 p = slots[w->touchIndex & (kTouchSlots - 1)].current;
        CTapFeedbackRing::Create(p.x, p.y, "hud_circle");
    }
    return true;
}

// Reading the value also enables the widget for the frame. The result is 0 for a missing widget
// and for one blocked by the pad lock, so 0 alone does not prove that the widget is at rest.
float CTouchControls::GetWidgetValue(int32_t widgetId)
{
    CTouchWidget* w = Asked(widgetId, 0, true, true);
    return w ? w->GetValue() : 0.0f;
}

void CTouchControls::GetWidgetDrag(int32_t widgetId, float* outX, float* outY)
{
    // On these early exits the outputs are not written, so callers should set them beforehand.
    if (!outX || !outY || !ValidId(widgetId) || !widgets[widgetId])
        return;
    CTouchWidget* w = widgets[widgetId];
    if (PadLocked() && !(w->flags & WF_LIVE_WHEN_LOCKED)) {
        *outX = 0.0f;
        *outY = 0.0f;
    }
    w->isEnabled = 1;
    w->GetDrag(outX, outY);
}

// Setting a value shows the widget as well, so gauges have to be set again every frame to stay
// visible. While the pad is locked the value is dropped for widgets without WF_LIVE_WHEN_LOCKED.
void CTouchControls::SetWidgetValue(int32_t widgetId, float value)
{
    if (CTouchWidget* w = Asked(widgetId, 0, true, true))
        w->SetValue(value);
}

void CTouchControls::SetWidgetParams2(int32_t widgetId, float a, float b)
{
    if (CTouchWidget* w = Asked(widgetId, 0, true, true))
        w->SetParams2(a, b);
}

void CTouchControls::SetWidgetParams3(int32_t widgetId, float a, float b, float c)
{
    if (CTouchWidget* w = Asked(widgetId, 0, true, true))
        w->SetParams3(a, b, c);
}

void CTouchControls::SetWidgetIntPair(int32_t widgetId, int32_t a, int32_t b)
{
    if (CTouchWidget* w = Asked(widgetId, 0, true, true))
        w->SetIntPair(a, b);
}

void CTouchControls::SetWidgetInfoText(int32_t widgetId, const char* key, bool show, bool percent, bool time,
                                       bool number, int32_t style, float value)
{
    // Not guarded by the pad lock, so the text arrives even while the player's controls are
    // disabled.
    if (CTouchWidget* w = Asked(widgetId, 0, false, true))
        w->SetInfoText(key, show, percent, time, number, style, value);
}

void CTouchControls::SetWidgetResultRow(int32_t widgetId, int32_t row, int32_t value, int32_t value2,
                                        int32_t value3, const char* key, const char* text2)
{
    // Unguarded like SetWidgetInfoText, so result rows can be filled in while the pad is locked.
    if (CTouchWidget* w = Asked(widgetId, 0, false, true))
        w->SetResultRow(row, value, value2, value3, key, text2);
}

// Leaves the enabled state alone, so the selection can be prepared before the widget is shown.
void CTouchControls::SetWidgetSelection(int32_t widgetId, int32_t index)
{
    if (CTouchWidget* w = GetWidget(widgetId))
        w->SetSelection(index);
}

void CTouchControls::SetWidgetTexture(int32_t widgetId, const char* name)
{
    if (CTouchWidget* w = GetWidget(widgetId))
        w->SetTexture(w->sprite, name, true);
}

// Adds bits to those already set. The change belongs to this widget object and is lost when it is
// rebuilt, which then starts from its row or constructor again.
void CTouchControls::SetWidgetFlags(int32_t widgetId, uint32_t bits)
{
    if (CTouchWidget* w = GetWidget(widgetId))
        w->flags |= bits;
}

void CTouchControls::ClearWidgetFlags(int32_t widgetId, uint32_t bits)
{
    if (CTouchWidget* w = GetWidget(widgetId))
        w->flags &= ~bits;
}

// buttonStyle exists in CTouchButton only, and AcceptsNearestTouch serves as the type test before
// the cast. A class that returns true there must derive from CTouchButton. Other widgets are left
// unchanged.
void CTouchControls::SetButtonStyleBits(int32_t widgetId, uint32_t bits)
{
    if (CTouchWidget* w = GetWidget(widgetId); w && w->AcceptsNearestTouch())
        static_cast<CTouchButton*>(w)->buttonStyle |= bits;
}

// Relies on the same type test as SetButtonStyleBits.
void CTouchControls::ClearButtonStyleBits(int32_t widgetId, uint32_t bits)
{
    if (CTouchWidget* w = GetWidget(widgetId); w && w->AcceptsNearestTouch())
        static_cast<CTouchButton*>(w)->buttonStyle &= ~bits;
}

int32_t CTouchControls::GetWidgetLayoutRect(int32_t widgetId, float* x, float* y, float* halfWidth,
                                            float* halfHeight)
{
    const CTouchWidget* w = GetWidget(widgetId);
    // Returns 0 and leaves the four outputs unwritten when there is no such widget.
    if (!w)
        return 0;
    *x = w->layoutRect.x;
    *y = w->layoutRect.y;
    *halfWidth = w->layoutRect.halfWidth;
    *halfHeight = w->layoutRect.halfHeight;
    return 1;
}

// Takes an index into layoutPositions, not a widget id; kAdjustable holds the link between the
// two. A bad index leaves the outputs unwritten.
void CTouchControls::GetLayoutPosition(int32_t index, float* x, float* y, float* halfWidth, float* halfHeight)
{
    if (index < 0 || index >= kLayoutPositions)
        return;
    *x = layoutPositions[index].x;
    *y = layoutPositions[index].y;
    *halfWidth = layoutPositions[index].halfWidth;
    *halfHeight = layoutPositions[index].halfHeight;
}

// Forgets earlier taps, so that one from before the call cannot pair up with the next one.
void CTouchControls::ResetTapHistory(int32_t widgetId)
{
    if (CTouchWidget* w = GetWidget(widgetId))
        std::fill(std::begin(w->tapTimes), std::end(w->tapTimes), 0.0f);
}

// Looks at the enabled state as it is now, so the answer depends on the moment: after
// ProcessTouches, widgets that nobody has asked for again are already off.
bool CTouchControls::IsConfirmKeyWidgetEnabled()
{
    for (const CTouchWidget* w : widgets)
        if (w && w->isEnabled && (w->flags & WF_CONFIRM_KEY))
            return true;
    return false;
}

// Works like IsConfirmKeyWidgetEnabled, with WF_SHARED_TOUCH as the flag.
bool CTouchControls::AnySlideInWidgetEnabled()
{
    for (const CTouchWidget* w : widgets)
        if (w && w->isEnabled && (w->flags & WF_SHARED_TOUCH))
            return true;
    return false;
}

void CTouchControls::CreateListWidget(const char* const* items, int32_t itemCount, int32_t widgetId, bool sort,
                                     bool textKeys, bool numbered)
{
    // Slots 151 to 156 have no row in the widget table and are filled on demand. The check keeps a
    // list from replacing a table widget.
    if (widgetId < 151 || widgetId > 156)
        return;
    DeleteWidget(widgetId);
    // Position and half sizes, so slot 152 spans x from 260 to 380 and the other lists 220 to 420,
    // all of them y from 20 to 420.
    const CLayoutPosition rect{320.0f, 220.0f, widgetId == 152 ? 60.0f : 100.0f, 200.0f};
    // Needed around the constructor, which is given a texture name and not a loaded texture.
    ActivateWidgetTextures();
    widgets[widgetId] = new CTouchListText(textureNames[widgetId][0] ? textureNames[widgetId] : nullptr, rect, items,
                                           itemCount, sort, textKeys, numbered);
    DeactivateWidgetTextures();
}

// Always uses slot 156, which CreateListWidget can fill too, so whichever is called last replaces
// the other.
void CTouchControls::CreateShopList(const char* titleKey, const char* textureName, const CLayoutPosition& layout,
                                   const char* const* items, int32_t itemCount, bool showIcons)
{
    DeleteWidget(156);
    ActivateWidgetTextures();
    widgets[156] = new CTouchShopList(titleKey, textureName, layout, items, itemCount, showIcons);
    DeactivateWidgetTextures();
}

// The name is stored in a table beside the widgets, so deleting a widget does not clear it. Text
// longer than the buffer is cut and still terminated, and null stores an empty name.
void CTouchControls::SetWidgetName(int32_t widgetId, const char* text)
{
    if (!GetWidget(widgetId))
        return;
    std::snprintf(widgetNames[widgetId], sizeof widgetNames[widgetId], "%s", text ? text : "");
}

