// The layout position table and the layout files it is read from.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FileAccess.h"
#include "Code/hud/TouchControls.h"
#include "online/ScreenShape.h"

namespace {

// The index of "RADAR" in layoutPositionNames. Inserting or removing a name before it means
// changing this number too.
constexpr int32_t kPositionRadar = 113;

struct ScaleWord {
    const char* word;
    // Half the control's width and height, in units of a screen 640 wide.
    float half;
};

// In the order they are tested: a longer word before any word it starts with.
constexpr ScaleWord kScaleWords[] = {
    {"SCALE_LARGEST_PHONE", 42.0f}, {"SCALE_LARGEST", 36.0f}, {"SCALE_LARGER", 32.0f}, {"SCALE_LARGE", 29.0f},
    {"SCALE_SMALLEST", 11.5f},      {"SCALE_SMALLER", 14.0f}, {"SCALE_MEDIUM", 24.0f}, {"SCALE_SMALL", 17.0f},
};

// The value a position holds until a layout line names it: centre at the origin, 10 units to each
// side.
CLayoutPosition InitialPositions()
{
    return CLayoutPosition{0.0f, 0.0f, 10.0f, 10.0f};
}

} // namespace

// Runs parallel to layoutPositionNames: the same index means the same position in both, so
// ENTER_CAR is entry 0 of each.
CLayoutPosition CTouchControls::layoutPositions[kLayoutPositions] = {};

// These are the names in the layout files without their WIDGET_POSITION_ prefix. The order fixes
// the indices, so a reordering here moves the entries of layoutPositions with it.
const char* const CTouchControls::layoutPositionNames[kLayoutPositions] = {
    "ENTER_CAR", "CAR_SHOOT", "ACCELERATE", "BUTTON_SPRINT_AND_SWIM", "BRAKE", "VEHICLE_STEER_LEFT",
    "VEHICLE_STEER_RIGHT", "HORN", "HORN_ALT", "PHONE", "VEHICLE_SHOOT_LEFT", "VEHICLE_SHOOT_RIGHT",
    "HANDBRAKE_AND_AIR_SHOOT", "CAM_TOGGLE", "TARGETING_AND_ATTACK", "KQ_SHOOT", "KQ_SHOOT_ALT", "SWAP_WEAPONS",
    "PLACE_BET", "REMOVE_BET", "NEGATIVE", "POSITIVE", "POOL_ENGLISH", "ARCADE_BUTTON", "ARCADE_POWER_OFF",
    "ARCADE_RESET", "ARCADE_JOYSTICK", "SKIP_CUTSCENE", "RACE_LEFT", "RACE_RIGHT", "STORE_ACCEPT", "STORE_CANCEL",
    "STORE_BUY", "STEERING_SELECTION", "TOUCH_LAYOUT_SELECTION", "THUMB_CIRCLE", "TAP_METER", "TAP_METER_BUTTON",
    "MISSION_START_AND_MISSION_CANCEL", "MISSION_CANCEL_ALT", "SCHOOL_EXIT", "SCHOOL_LEFT", "SCHOOL_RIGHT",
    "SCHOOL_START", "SCHOOL_CONTINUE", "SCHOOL_TITLE_BACKGROUND", "SCHOOL_AWARD", "SCHOOL_RESULTS",
    "SCHOOL_FRAME_ONE", "SCHOOL_FRAME_TWO", "SCHOOL_FRAME_THREE", "SCHOOL_FRAME_FOUR", "BASKETBALL_SHOOT",
    "BASKETBALL_TRICK", "GAMBLING_QUIT", "GAMBLING_CONTINUE", "BLACK_JACK_SPLIT", "BLACK_JACK_DOUBLE",
    "BLACK_JACK_HIT", "BLACK_JACK_STAND", "BLACK_JACK_REGION", "BLACK_JACK_SLIDER", "RHYTHM_UP", "RHYTHM_DOWN",
    "RHYTHM_LEFT", "RHYTHM_RIGHT", "RHYTHM_SELECT", "RHYTHM_EXIT", "PLAYER_SCORE", "OPPOSITION_SCORE",
    "GANG_REGION", "COLOR_PICKER", "COLOR_PICKER_PHONES", "WOF_FIRST_BET", "WOF_SECOND_BET", "WOF_THIRD_BET",
    "WOF_FOURTH_BET", "WOF_FIFTH_BET", "WOF_SIXTH_BET", "VIDEO_POKER_ADD_COIN", "VIDEO_POKER_REMOVE_COIN",
    "VIDEO_POKER_HOLD_FIRST_CARD", "VIDEO_POKER_HOLD_SECOND_CARD", "VIDEO_POKER_HOLD_THIRD_CARD",
    "VIDEO_POKER_HOLD_FOURTH_CARD", "VIDEO_POKER_HOLD_FIFTH_CARD", "VIDEO_POKER_HOLD_FIRST_CARD_REGION",
    "VIDEO_POKER_HOLD_SECOND_CARD_REGION", "VIDEO_POKER_HOLD_THIRD_CARD_REGION",
    "VIDEO_POKER_HOLD_FOURTH_CARD_REGION", "VIDEO_POKER_HOLD_FIFTH_CARD_REGION", "VIDEO_POKER_EXIT",
    "VIDEO_POKER_DEAL", "ITB_FIRST_HORSE", "ITB_SECOND_HORSE", "ITB_THIRD_HORSE", "ITB_FOURTH_HORSE",
    "ITB_FIFTH_HORSE", "ITB_FIRST_BET", "ITB_SECOND_BET", "ITB_THIRD_BET", "ITB_FOURTH_BET", "ITB_FIFTH_BET",
    "ITB_SIXTH_BET", "ITB_SEVENTH_BET", "ITB_EIGHTH_BET", "ITB_PLACE_BET", "ITB_EXIT", "MAP", "RESPONSE",
    "HYDRAULICS", "DRIVE", "PLAYER_INFO", "RADAR", "HELP_TEXT", "HELP_TEXT_ALT", "HELP_TEXT_ALT_SHOPS",
    "SWIPE_RADIO", "PED_MOVE", "SPRINT_AND_BASKETBALL_JUMP", "SHOOT_LOOK", "VEHICLE_STEER_ANALOG",
    "VEHICLE_FLICK", "LOOK", "MISSION_TIMERS", "RACING", "RACE_RESULTS", "HORSE_RESULTS", "WAGER", "POOL",
    "POKER_PAYOUT", "VITAL_STATS", "MINIGAME_CANCEL", "AIRPORT_LEFT", "AIRPORT_RIGHT", "TATTOO_PREVIEW",
    "SAVE_NOTIFICATION", "REPLAY",
};

void CTouchControls::ResetLayoutPositions()
{
    for (CLayoutPosition& p : layoutPositions)
        p = InitialPositions();
}

const char* CTouchControls::DefaultLayoutName(bool phone, int32_t width, int32_t height)
{
    // The casts keep the fraction: 1280 by 720 gives 1.78, where integer division would give 1.
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // Phones use entries 2 and 3, other devices 0 and 1, and the odd entry is for aspects of 1.5
    // and up. A 1024 by 768 tablet (1.33) takes entry 0, a 1280 by 720 phone entry 3.
    return kDefaultLayoutFiles[(phone ? 2 : 0) + (aspect >= 1.5f ? 1 : 0)];
}

bool CTouchControls::LoadDefaultLayout()
{
    return ReadLayoutFile(
        DefaultLayoutName(platform.deviceIsPhone() != 0, platform.screenWidth(), platform.screenHeight()), true);
}

// Lays the lines of a file over the present table and leaves unnamed positions as they were. That
// is why the user's file is read after the defaults. The result tells whether the file could be
// opened, not whether a line in it was usable.
bool CTouchControls::ReadLayoutFile(const char* name, bool isDefault)
{
    if (isDefault)
        CFileAccess::SelectDataFolder(kLayoutFolder);
    else
        CFileAccess::UseUserDirectory();
    OsFile* file = CFileAccess::Open(name, "r");
    if (file) {
        const float aspect =
            static_cast<float>(platform.screenWidth()) / static_cast<float>(platform.screenHeight());
        // The same 1.9 limit as in the layout editor, so that a size word means the same size in
        // both. 16:9 (1.78) is not wide, 19.5:9 (2.17) is.
        const bool wide = aspect > 1.9f;
        while (const char* line = CDataFileLoader::NextCleanLine(file))
            ApplyLayoutLine(line, isDefault, wide);
        CFileAccess::Close(file);
    }
    // Runs after a failed open too, so the folder chosen above does not stay selected for later
    // file access.
    CFileAccess::SelectDataFolder("");
    return file != nullptr;
}

// Takes a line in one of two forms: a centre with a size word, or a centre with two half sizes as
// numbers. A line that does not parse or names no known position changes nothing; a later line for
// the same position replaces the earlier one.
void CTouchControls::ApplyLayoutLine(const char* line, bool isDefault, bool wideScreen)
{
    if (!std::strstr(line, "PositionAndScale"))
        return;
    // Each word is read with the format's bound: a longer word is cut and then names no position.
    char keyword[256], separator[256], positionName[256], scaleName[256];
    float x = 0.0f, y = 0.0f, halfWidth = 0.0f, halfHeight = 0.0f;
    const ScaleWord* scale = nullptr;
    for (const ScaleWord& w : kScaleWords) {
        if (std::strstr(line, w.word)) {
            scale = &w;
            break;
        }
    }
    if (scale) {
        // Six fields are needed, the fifth being the lone ';' before the name. %f stops at a
        // comma, so the numbers must be parted by white space by now.
        if (std::sscanf(line, "%255s %f %f %255s %255s %255s", keyword, &x, &y, scaleName, separator,
                        positionName) != 6)
            return;
        // SCALE_MEDIUM becomes 24 * 0.85 = 20.4 on a wide screen. Half sizes given as numbers are
        // not reduced.
        halfWidth = halfHeight = wideScreen ? scale->half * 0.85f : scale->half;
    } else if (std::sscanf(line, "%255s %f %f %f %f %255s %255s", keyword, &x, &y, &halfWidth, &halfHeight,
                           separator, positionName) != 7) {
        return;
    }
    constexpr char kPrefix[] = "WIDGET_POSITION_";
    // Without the terminator this is 16, so "WIDGET_POSITION_HORN" is compared as "HORN".
    constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;
    if (strncasecmp(positionName, kPrefix, kPrefixLength) != 0)
        return;
    for (int32_t index = 0; index < kLayoutPositions; ++index) {
        if (strcasecmp(positionName + kPrefixLength, layoutPositionNames[index]) != 0)
            continue;
        // Moves default positions near a side 15 units inwards. User files are exempt because the
        // editor saves positions that already include the move; repeating it would shift a control
        // on each load.
        if (isDefault && IsTallLargeScreen()) {
            if (x < 160.0f)
                x += 15.0f;
            else if (x > 480.0f)
                x -= 15.0f;
            // Comes on top of the move above: a radar at x 60 goes to 75 and then to 90, while its
            // y grows by 15 once.
            if (index == kPositionRadar) {
                x += 15.0f;
                y += 15.0f;
            }
        }
        layoutPositions[index] = CLayoutPosition{x, y, halfWidth, halfHeight};
        return;
    }
}

namespace {

// The table starts as {0, 0, 10, 10} before any file is read.
const bool g_positionsInitialised = (CTouchControls::ResetLayoutPositions(), true);

} // namespace
