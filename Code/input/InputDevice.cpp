/*
 * Holds what the input handlers share: a table that turns mapping names into ids, and neutral
 * answers for the optional operations. Every handler construction refills the one static table
 * from the constant name list, and MappingIdFromName searches it. The base constructor runs first,
 * so a derived constructor can already look names up. Construction also ends a query suspension
 * kept in CInputDevices.
 */
#include "Code/input/InputDevice.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "Code/input/InputDevices.h"

namespace {

// Indexed by mapping id, so the order must follow the enum in InputDevice.h: entry 3 is
// MAPPING_JUMP, whose id is 3. The compiler rejects surplus names, but a missing one would leave a
// null pointer at the end, which Append cannot copy.
const char* const kMappingNames[kMappingIdCount] = {
    "MAPPING_UNKNOWN",
    "MAPPING_ATTACK",
    "MAPPING_SPRINT",
    "MAPPING_JUMP",
    "MAPPING_CROUCH",
    "MAPPING_ENTER_CAR",
    "MAPPING_BRAKE",
    "MAPPING_HANDBRAKE",
    "MAPPING_ACCELERATE",
    "MAPPING_CAMERA_CLOSER",
    "MAPPING_CAMERA_FARTHER",
    "MAPPING_HORN",
    "MAPPING_RADIO_PREV_STATION",
    "MAPPING_RADIO_NEXT_STATION",
    "MAPPING_VITAL_STATS",
    "MAPPING_NEXT_WEAPON",
    "MAPPING_PREV_WEAPON",
    "MAPPING_RADAR",
    "MAPPING_PED_LOOK_BACK",
    "MAPPING_VEHICLE_LOOK_LEFT",
    "MAPPING_VEHICLE_LOOK_RIGHT",
    "MAPPING_VEHICLE_LOOK_BACK",
    "MAPPING_MISSION_START_AND_CANCEL",
    "MAPPING_MISSION_START_AND_CANCEL_VIGILANTE",
    "MAPPING_VEHICLE_STEER_X",
    "MAPPING_VEHICLE_STEER_Y",
    "MAPPING_VEHICLE_STEER_LEFT",
    "MAPPING_VEHICLE_STEER_RIGHT",
    "MAPPING_LOOK_X",
    "MAPPING_LOOK_Y",
    "MAPPING_PED_MOVE_X",
    "MAPPING_PED_MOVE_Y",
    "MAPPING_AUTO_HYDRAULICS",
    "MAPPING_SWAP_WEAPONS_AND_PURCHASE",
    "MAPPING_WEAPON_ZOOM_IN",
    "MAPPING_WEAPON_ZOOM_OUT",
    "MAPPING_ENTER_AND_EXIT_TARGETING",
    "MAPPING_VEHICLE_BOMB",
    "MAPPING_TURRET_LEFT",
    "MAPPING_TURRET_RIGHT",
    "MAPPING_MAGNET",
    "MAPPING_SKIP_CUTSCENE",
    "MAPPING_GANG_RECRUIT",
    "MAPPING_GANG_IGNORE",
    "MAPPING_GANG_FOLLOW",
    "MAPPING_GANG_HOLD_POSITION",
    "MAPPING_RHYTHM_UP",
    "MAPPING_RHYTHM_DOWN",
    "MAPPING_RHYTHM_LEFT",
    "MAPPING_RHYTHM_RIGHT",
    "MAPPING_DROP_CRANE",
    "MAPPING_DROP_ITEM",
    "MAPPING_PHONE",
    "MAPPING_NITRO",
    "MAPPING_CRANE_UP",
    "MAPPING_CRANE_DOWN",
    "MAPPING_ACCEPT",
    "MAPPING_CANCEL",
    "MAPPING_GRAB",
    "MAPPING_STINGER",
    "MAPPING_MENU_DOWN",
    "MAPPING_MENU_UP",
    "MAPPING_MENU_LEFT",
    "MAPPING_MENU_RIGHT",
    "MAPPING_MENU_ACCEPT",
    "MAPPING_MENU_BACK",
    "MAPPING_MENU_MAP",
    "MAPPING_ARCADE_BUTTON",
    "MAPPING_ARCADE_POWER_OFF",
    "MAPPING_ARCADE_RESET",
    "MAPPING_ARCADE_JOYSTICK",
    "MAPPING_GYM_ACTION",
    "MAPPING_GYM_EASIER_LEVEL",
    "MAPPING_GYM_HARDER_LEVEL",
    "MAPPING_BLACK_JACK_SPLIT",
    "MAPPING_BLACK_JACK_DOUBLE",
    "MAPPING_BLACK_JACK_HIT",
    "MAPPING_BLACK_JACK_STAND",
    "MAPPING_PLACE_BET",
    "MAPPING_REMOVE_BET",
    "MAPPING_NEXT_TARGET",
    "MAPPING_PREV_TARGET",
    "MAPPING_WAYPOINT_BLIP",
    "MAPPING_HELICOPTER_MAGNET_UP",
    "MAPPING_HELICOPTER_MAGNET_DOWN",
    "MAPPING_LOCK_HYDRAULICS",
    "MAPPING_FLIGHT_ASCEND",
    "MAPPING_FLIGHT_DESCEND",
    "MAPPING_FLIGHT_PRIMARY_ATTACK",
    "MAPPING_FLIGHT_SECONDARY_ATTACK",
    "MAPPING_FLIGHT_ALT_LEFT",
    "MAPPING_FLIGHT_ALT_RIGHT",
    "MAPPING_FLIGHT_ALT_UP",
    "MAPPING_FLIGHT_ALT_DOWN",
    "MAPPING_BASKETBALL_SHOOT",
    "MAPPING_BUNNY_HOP",
    "MAPPING_MAP_ZOOM_IN",
    "MAPPING_MAP_ZOOM_OUT",
    "HID_MAPPING_ALT_ATTACK",
    "HID_MAPPING_BLOCK",
    "HID_MAPPING_TAKE_COVER_LEFT",
    "HID_MAPPING_TAKE_COVER_RIGHT",
    "HID_MAPPING_TOGGLE_LANDING_GEAR",
    "HID_MAPPING_KISS",
    "MAPPING_DANCING_UP",
    "MAPPING_DANCING_DOWN",
    "MAPPING_DANCING_LEFT",
    "MAPPING_DANCING_RIGHT",
    "MAPPING_REPLAY",
};

bool EqualIgnoringCase(const char* a, const char* b)
{
    // toupper is defined only for unsigned char values and EOF, hence the casts of a char that may
    // be negative.
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    // The loop ends with the shorter text, so equality also needs both to end here: "MAP" against
    // "MAPPING" compares 0 with 'P' and fails.
    return *a == *b;
}

} // namespace

// Empty until the first handler is constructed; a lookup before that gives MAPPING_UNKNOWN.
CInputDevice::MappingNameTable CInputDevice::mappingNames;

CInputDevice::MappingNameTable::~MappingNameTable()
{
    std::free(rows);
    rows = nullptr;
    capacity = count = 0;
}

// Grows the storage when it is full, then fills the next row. Capacities run 4, 9, 16, 25: from 4
// rows, (4 + 1) * 4 / 3 + 3 is 6 + 3 in integer arithmetic.
void CInputDevice::MappingNameTable::Append(int32_t id, const char* name)
{
    if (count == capacity) {
        const uint32_t grown = capacity == 0 ? 4 : (count + 1) * 4 / 3 + 3;
        // A failed realloc leaves the old block valid, so the result is tested before it replaces
        // rows; the earlier rows survive.
        auto* bigger = static_cast<CMappingNameRow*>(std::realloc(rows, grown * sizeof(CMappingNameRow)));
        if (!bigger)
            return;
        rows = bigger;
        capacity = grown;
    }
    CMappingNameRow& row = rows[count++];
    row.id = id;
    // strncpy writes no terminator when the name fills the limit, so the last byte is set
    // separately. Names are cut to 127 characters.
    std::strncpy(row.name, name, sizeof row.name - 1);
    row.name[sizeof row.name - 1] = 0;
}

CInputDevice::CInputDevice()
{
    CInputDevices::suspendCount = 0;
    // Resets the count but keeps the storage for reuse. Without this, each new handler would
    // append another 109 rows.
    mappingNames.count = 0;
    for (int32_t id = 0; id < kMappingIdCount; ++id)
        mappingNames.Append(id, kMappingNames[id]);
}

// Returns the position of the first matching row, so "mapping_jump" gives 3. The result 0 also
// stands for the name MAPPING_UNKNOWN itself.
int32_t CInputDevice::MappingIdFromName(const char* name)
{
    if (!name)
        return MAPPING_UNKNOWN;
    for (uint32_t i = 0; i < mappingNames.count; ++i)
        if (EqualIgnoringCase(mappingNames.rows[i].name, name))
            return static_cast<int32_t>(i);
    return MAPPING_UNKNOWN;
}

// Neutral defaults, so a device overrides just the operations it supports. GetActionIcon leaves
// both corner arrays unwritten when it returns null.
void CInputDevice::Update(int32_t) {}
void CInputDevice::DrawActionIcon(const char*, int32_t, uint8_t, uint8_t, float, float, float) {}
CScreenSprite* CInputDevice::GetActionIcon(const char*, int32_t, float*, float*) { return nullptr; }
bool CInputDevice::IsActionAxisPositiveReleased(int32_t) const { return false; }
bool CInputDevice::IsActionAxisNegativeReleased(int32_t) const { return false; }
bool CInputDevice::IsActionAxisPositive(int32_t) const { return false; }
bool CInputDevice::IsActionAxisNegative(int32_t) const { return false; }
bool CInputDevice::IsActionOnAxis(int32_t) const { return false; }
float CInputDevice::GetActionScale(int32_t) const { return 1.0f; }
void CInputDevice::DrawDeferred() {}
void CInputDevice::ClearDeferred() {}
void CInputDevice::OnResume() {}
