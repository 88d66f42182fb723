/*
 * Turns a loaded vehicle clump into a model definition that can be cloned, given extras and
 * recoloured for drawing. SetClump claims a CVehicleStructure from a fixed pool, sets callbacks
 * and node ids, then lets SetUpParts strip helper frames and extras out of the clump into that
 * record; CreateInstance later clones the clump and adds up to two extras back. Colour, light and
 * remap changes are written straight into materials by PrepareMaterials and logged in one
 * process-wide list. SetCurrentColours, SetVehicleLightStates and ms_currentRemap must therefore
 * be set before PrepareMaterials, and RestoreMaterials must run before the next vehicle is
 * prepared.
 */
#include "Code/scene/VehicleModelDef.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/ModelRenderCallbacks.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMatFX.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgQuat.h"
#include "Code/scene/SgTexture.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/NumberPlates.h"
#include "Code/worldfx/WeatherSystem.h"
#include "OS/OsLog.h"

namespace {
// Indices into CCheatCodes::flags. ChooseColours tests black first, so black wins when both flags
// are on.
constexpr int32_t kCheatAllCarsBlack = 39;
constexpr int32_t kCheatAllCarsPink = 40;
} // namespace

// Only the first ms_counts[set] ids of a row are valid; Get checks the count, so older ids left
// behind it are never returned.
int16_t CVehicleWheelSets::ms_ids[kSetCount][kPerSet] = {};
int32_t CVehicleWheelSets::ms_counts[kSetCount] = {};
// The two ids of a pair have equal standing: FindPartner matches on either one and returns the
// other.
int16_t CUpgradeLinkTable::ms_pairs[kCapacity][2] = {};
int32_t CUpgradeLinkTable::ms_count = 0;
// Rows are looked up by the indices in currentColours. PrepareAtomicMaterials takes the first
// three bytes as red, green and blue and keeps the material's own alpha.
uint8_t CVehicleColourTable::ms_colours[kCapacity][4] = {};
int32_t CVehicleColourTable::ms_count = 0;

// AddUpgrade looks for -1 to find a free slot, so a slot left at 0 would count as taken.
CVehicleModelDef::CVehicleModelDef()
{
    for (int16_t& u : upgrades)
        u = -1;
}

void CVehicleModelDef::Init()
{
    CClumpModelDef::Init();
    // With type -1 FrameTable returns null, so no node ids are assigned and SetUpParts leaves the
    // clump alone until a real type is set.
    vehicleType = -1;
    wheelModelId = -1;
    bikeSteering = 999.99f;
    // The colour and upgrade lists are filled by the data files after the definition is made; a definition made
    // again (the store refilled for a new game) starts them empty, or the files' lines would pile up.
    combinationCount = 0;
    lastCombination = 0;
    // Back to -1, the free mark AddUpgrade searches for.
    for (int16_t& u : upgrades)
        u = -1;
}

// The four values are rows of CVehicleColourTable, not colours. They stay in the shared
// definition, so they have to be set again for each vehicle before its materials are prepared.
void CVehicleModelDef::SetCurrentColours(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4)
{
    currentColours[0] = c1;
    currentColours[1] = c2;
    currentColours[2] = c3;
    currentColours[3] = c4;
}

// Picks a combination by moving `step` places on from the last one handed out, wrapping at the
// end. With 5 combinations, a last pick of 3 and a step of 4, (4 + 3) % 5 gives combination 2. The
// step must not be negative, because % would then be able to give a negative index.
void CVehicleModelDef::ChooseColours(uint8_t* c1, uint8_t* c2, uint8_t* c3, uint8_t* c4, int32_t step)
{
    // The empty test also keeps the % below from dividing by zero.
    if (combinationCount == 0 || CCheatCodes::flags[kCheatAllCarsBlack]) {
        *c1 = *c2 = *c3 = *c4 = 0;
        return;
    }
    if (CCheatCodes::flags[kCheatAllCarsPink]) {
        *c1 = *c2 = *c3 = *c4 = 126;
        return;
    }
    int32_t pick = (step + lastCombination) % combinationCount;
    // With a single combination there is nothing else to move to, so the comparison is skipped.
    if (combinationCount >= 2) {
        // The player's own car keeps its look unique among new cars of its model.
        const CVehicleEntity* player = CPlayerRecord::GetVehicle(CPlayerRecord::currentPlayer, false);
        // Only a player vehicle of this same model counts, and all four slots must match. A clash
        // moves on by another step: with 4 combinations, pick 3 and step 2, the result is (3 + 2)
        // % 4 = 1.
        if (player && CModelDefStore::Get(player->m_modelIndex) == this && player->colours[0] == colours[0][pick] &&
            player->colours[1] == colours[1][pick] && player->colours[2] == colours[2][pick] &&
            player->colours[3] == colours[3][pick])
            pick = (pick + step) % combinationCount;
    }
    // Stores the pick after any skip, so the next call carries on from the combination really
    // used.
    lastCombination = static_cast<uint8_t>(pick);
    *c1 = colours[0][pick];
    *c2 = colours[1][pick];
    *c3 = colours[2][pick];
    *c4 = colours[3][pick];
}

// Stored slot first: colours[slot][combination]. When the list is full nothing is written and
// false is returned.
bool CVehicleModelDef::AddColourCombination(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4)
{
    if (combinationCount >= kMaxCombinations)
        return false;
    colours[0][combinationCount] = c1;
    colours[1][combinationCount] = c2;
    colours[2][combinationCount] = c3;
    colours[3][combinationCount] = c4;
    ++combinationCount;
    return true;
}

// Takes the first slot holding -1. The same id can be added twice, since the list is not searched
// for it; false means no slot was free.
bool CVehicleModelDef::AddUpgrade(int16_t modelId)
{
    for (int16_t& u : upgrades) {
        if (u == -1) {
            u = modelId;
            return true;
        }
    }
    return false;
}

int32_t CVehicleModelDef::CountRemaps() const
{
    int32_t n = 0;
    for (const char* r : remaps)
        n += r != nullptr;
    return n;
}

// The name is copied into this definition's own buffer, cut to fit if too long, and remaps[i]
// points at that buffer. The caller's string need not outlive the call, but a byte copy of the
// definition would still point into this one.
bool CVehicleModelDef::AddRemap(const char* name)
{
    for (int32_t i = 0; i < kMaxRemaps; ++i) {
        if (!remaps[i]) {
            std::snprintf(remapNames[i], sizeof(remapNames[i]), "%s", name);
            remaps[i] = remapNames[i];
            return true;
        }
    }
    return false;
}

// Null clears the text. The whole buffer is zeroed first so no tail of a longer earlier text
// remains, and strnlen bounds the copy; a text that fills the buffer is stored without a closing
// zero.
void CVehicleModelDef::SetPlateText(const char* text)
{
    std::memset(plateText, 0, sizeof(plateText));
    if (text)
        std::memcpy(plateText, text, strnlen(text, sizeof(plateText)));
}

// An empty plate text is reported as null, so callers need one test only.
const char* CVehicleModelDef::GetPlateText() const { return plateText[0] != '\0' ? plateText : nullptr; }

// Chooses an extra from three packed 4-bit numbers, lowest group first, where 15 marks an unused
// group. For numbers 0xF21 the groups are 1, 2 and 15. With r = 0.6, kinds 1 and 2 compute 0.6 * 2
// = 1.2, position 1, extra 2; kind 3 computes 0.6 * 3 = 1.8, k = 1, extra 1. r must lie in [0, 1).
int32_t CVehicleModelDef::PickExtraByRule(int32_t kind, uint32_t numbers, float r)
{
    int32_t groups[3];
    int32_t highest = -1;
    // Zero groups above the highest non-zero one are not counted, while a zero below it is a real
    // choice of extra 0. So 0x021 offers extras 1 and 2, and 0x020 offers 0 and 2.
    for (int32_t i = 0; i < 3; ++i) {
        groups[i] = static_cast<int32_t>((numbers >> (4 * i)) & 15);
        if (groups[i] != 0)
            highest = i;
    }
    // c is used below as the length of a run starting at group 0, so groups of 15 belong above the
    // groups in use.
    int32_t c = 0;
    for (int32_t i = 0; i <= highest; ++i)
        c += groups[i] != 15;
    switch (kind) {
    case 1:
    case 2: {
        // If no group counts, as with numbers 0, position 0 is used and the first group is
        // returned.
        const int32_t position = c == 0 ? 0 : static_cast<int32_t>(r * static_cast<float>(c));
        return groups[position < 3 ? position : 2];
    }
    case 3: {
        // One more outcome than there are numbers: k = 0 means no extra, with a chance of 1 in c +
        // 1. With c = 2 and r = 0.2, k is 0 and the result is -1.
        const int32_t k = static_cast<int32_t>(r * static_cast<float>(c + 1));
        return k == 0 ? -1 : groups[k - 1 < 3 ? k - 1 : 2];
    }
    // Ignores the numbers and gives 0 to 4. The model may hold fewer extras than that, so
    // CreateInstance checks the result against extraCount.
    case 4: return static_cast<int32_t>(r * 5.0f);
    default: return -1;
    }
}

// Resetting the counts is enough, as ids at or beyond the count can't be read through Get.
void CVehicleWheelSets::Clear()
{
    for (int32_t& c : ms_counts)
        c = 0;
}

// Refuses a set number out of range or a full set and changes nothing in either case.
bool CVehicleWheelSets::Add(int32_t set, int16_t modelId)
{
    if (set < 0 || set >= kSetCount || ms_counts[set] >= kPerSet)
        return false;
    ms_ids[set][ms_counts[set]++] = modelId;
    return true;
}

int32_t CVehicleWheelSets::Count(int32_t set) { return set >= 0 && set < kSetCount ? ms_counts[set] : 0; }

// -1 answers both a bad set and an index past the count, so callers can pass unchecked numbers.
int16_t CVehicleWheelSets::Get(int32_t set, int32_t index)
{
    return set >= 0 && set < kSetCount && index >= 0 && index < ms_counts[set] ? ms_ids[set][index] : -1;
}

void CUpgradeLinkTable::Clear() { ms_count = 0; }

bool CUpgradeLinkTable::Add(int16_t a, int16_t b)
{
    if (ms_count >= kCapacity)
        return false;
    ms_pairs[ms_count][0] = a;
    ms_pairs[ms_count][1] = b;
    ++ms_count;
    return true;
}

// Searches from the newest pair back, so a later pair overrides an earlier one with the same id.
// With (10, 20) and then (10, 30) stored, 10 gives 30, while 20 still gives 10. An id without a
// pair gives -1.
int16_t CUpgradeLinkTable::FindPartner(int16_t id)
{
    for (int32_t i = ms_count - 1; i >= 0; --i) {
        if (ms_pairs[i][0] == id)
            return ms_pairs[i][1];
        if (ms_pairs[i][1] == id)
            return ms_pairs[i][0];
    }
    return -1;
}

// ---- Frame tables

namespace {

// Part frame flags of the frame tables.
enum : uint32_t {
    // Set on the dummy, extra and upgrade entries of the tables. SetUpParts finds those by name
    // among frames with node id 0, and the remaining entries by node id.
    PART_NOT_A_FRAME = 0x1,
    // The frame may hold an intact and a damaged atomic. SetUpParts gathers both onto the frame
    // and, if both exist, sets its bit in swapMask.
    PART_OK_AND_DAMAGED = 0x2,
    PART_WHEEL = 0x4,
    PART_DUMMY = 0x8,
    PART_DOOR = 0x10,
    PART_EXTRA = 0x200,
    // The one frame whose atomic serves as the source for the model's other wheels, which carry
    // PART_WHEEL instead.
    PART_MODEL_WHEEL = 0x10000,
    PART_UPGRADE = 0x20000,
    // ApplyPartFlags turns this bit into ATOMIC_DETAIL (8192 is 0x2000), which ClearDetailFlags
    // takes off the clump's atomics again later in SetClump.
    PART_NO_LASTING_EFFECT = 0x40000,
    // As with wheels, this frame supplies the atomic and the PART_BOGIE frame receives a copy.
    PART_MODEL_BOGIE = 0x100000,
    PART_BOGIE = 0x200000,
};

// Game flags of vehicle part atomics.
enum : uint16_t {
    // This flag and the next come from "_ok" and "_dam" in frame names, set by SetRenderCallbacks
    // and read when SetUpParts pairs the two states.
    ATOMIC_PART_OK = 0x1,
    ATOMIC_PART_DAMAGED = 0x2,
    // Makes PrepareAtomicMaterials turn each material whose alpha is not 255 into zero colour with
    // zero alpha.
    ATOMIC_FORCE_BLACK_ALPHA = 0x1000,
    ATOMIC_DETAIL = 0x2000,
};

constexpr uint32_t kHandlingDoubleRearWheels = 1u << 29;
constexpr uint32_t kHandlingNoDoors = 1u << 9;   // bikes and the like: seats from the back-seat dummy
constexpr const char* kDirtTextureName = "vehiclegrunge256";

// Entries are name, number, flags. For dummies the number is an index into
// CVehicleStructure::dummies, not a node id, which is why it may repeat numbers used by parts.
// GetPassengerPlaces relies on ped_backseat being 5.
#define VEHICLE_DUMMIES_CAR                                                                                           \
    {"ped_frontseat", 4, 0x9}, {"ped_backseat", 5, 0x9}, {"headlights", 0, 0x9}, {"taillights", 1, 0x9},             \
        {"headlights2", 2, 0x9}, {"taillights2", 3, 0x9}, {"exhaust", 6, 0x9}, {"engine", 7, 0x9},                    \
        {"petrolcap", 8, 0x9}, {"hookup", 9, 0x9}, {"ped_arm", 10, 0x9}, {"miscpos_c", 11, 0x9},                      \
        {"miscpos_d", 12, 0x9}, {"miscpos_a", 13, 0x9}, {"miscpos_b", 14, 0x9}
// The number is unused for extras: they are stored in the order found. A model with only extra1
// and extra3 has them at indices 0 and 1, and the extra rules count by those indices.
#define VEHICLE_EXTRAS                                                                                                \
    {"extra1", 0, 0x601}, {"extra2", 0, 0x601}, {"extra3", 0, 0x601}, {"extra4", 0, 0x601}, {"extra5", 0, 0x601},     \
        {"extra6", 0, 0x601}
// Node 1 is the body that CreateInstance hangs extras on, and GetWheelPosition relies on nodes 2,
// 4, 5 and 7. Only wheel_rf_dummy has 0x10000, so it must hold the wheel atomic that the others
// copy.
#define VEHICLE_CHASSIS_AND_WHEELS                                                                                    \
    {"chassis", 1, 0x0}, {"wheel_rf_dummy", 2, 0x10040}, {"wheel_rm_dummy", 3, 0x44}, {"wheel_rb_dummy", 4, 0x44},    \
        {"wheel_lf_dummy", 5, 0x24}, {"wheel_lm_dummy", 6, 0x24}, {"wheel_lb_dummy", 7, 0x24}
// These lack the 0x8000 that the car table's own door entries carry, so ApplyPartFlags does not
// give truck doors atomic flag 0x8000.
#define VEHICLE_TRUCK_DOORS                                                                                           \
    {"door_rf_dummy", 8, 0x5052}, {"door_rr_dummy", 9, 0x3152}, {"door_lf_dummy", 10, 0x5032},                        \
        {"door_lr_dummy", 11, 0x3132}
#define VEHICLE_CAR_BODY                                                                                              \
    {"bump_front_dummy", 12, 0x82}, {"bump_rear_dummy", 13, 0x102}, {"wing_rf_dummy", 14, 0x2},                       \
        {"wing_lf_dummy", 15, 0x2}, {"bonnet_dummy", 16, 0x2}
// Slots 10 to 12 differ from the car dummies: 10 is bargrip here and ped_arm there. Code reading
// them must know the vehicle type.
#define VEHICLE_DUMMIES_BIKE                                                                                          \
    {"ped_frontseat", 4, 0x9}, {"ped_backseat", 5, 0x9}, {"headlights", 0, 0x9}, {"taillights", 1, 0x9},             \
        {"headlights2", 2, 0x9}, {"taillights2", 3, 0x9}, {"exhaust", 6, 0x9}, {"engine", 7, 0x9},                    \
        {"petrolcap", 8, 0x9}, {"hookup", 9, 0x9}, {"bargrip", 10, 0x9}, {"miscpos_a", 11, 0x9},                      \
        {"miscpos_b", 12, 0x9}

// The null name ends the table; the loops in SetUpParts have no other stop.
const CFrameTableEntry kCarFrames[] = {
    VEHICLE_CHASSIS_AND_WHEELS,
    {"door_rf_dummy", 8, 0xD052}, {"door_rr_dummy", 9, 0xB152}, {"door_lf_dummy", 10, 0xD032},
    {"door_lr_dummy", 11, 0xB132},
    VEHICLE_CAR_BODY,
    {"boot_dummy", 17, 0x8102}, {"windscreen_dummy", 18, 0xC82}, {"exhaust_ok", 19, 0x102},
    {"misc_a", 20, 0x0}, {"misc_b", 21, 0x0}, {"misc_c", 22, 0x0}, {"misc_d", 23, 0x0}, {"misc_e", 24, 0x0},
    VEHICLE_DUMMIES_CAR,
    VEHICLE_EXTRAS,
    {"ug_bonnet", 0, 0x20001}, {"ug_bonnet_left", 1, 0x20001}, {"ug_bonnet_right", 2, 0x20001},
    {"ug_bonnet_dam", 3, 0x20001}, {"ug_bonnet_left_dam", 4, 0x20001}, {"ug_bonnet_right_dam", 5, 0x20001},
    {"ug_spoiler", 6, 0x20001}, {"ug_spoiler_dam", 7, 0x20001}, {"ug_wing_left", 8, 0x20001},
    {"ug_wing_right", 9, 0x20001}, {"ug_frontbullbar", 10, 0x20001}, {"ug_backbullbar", 11, 0x20001},
    {"ug_lights", 12, 0x20001}, {"ug_lights_dam", 13, 0x20001}, {"ug_roof", 14, 0x20001}, {"ug_nitro", 15, 0x20001},
    {nullptr, 0, 0},
};

const CFrameTableEntry kMonsterTruckFrames[] = {
    VEHICLE_CHASSIS_AND_WHEELS,
    VEHICLE_TRUCK_DOORS,
    VEHICLE_CAR_BODY,
    {"boot_dummy", 17, 0x102}, {"windscreen_dummy", 18, 0xC82},
    {"transmission_f", 19, 0x0}, {"transmission_r", 20, 0x0}, {"loadbay", 21, 0x2}, {"misc_a", 22, 0x2},
    VEHICLE_DUMMIES_CAR,
    VEHICLE_EXTRAS,
    {nullptr, 0, 0},
};

const CFrameTableEntry kQuadFrames[] = {
    VEHICLE_CHASSIS_AND_WHEELS,
    VEHICLE_TRUCK_DOORS,
    {"body_front_dummy", 12, 0x82}, {"body_rear_dummy", 13, 0x102}, {"suspension_rf", 14, 0x82},
    {"suspension_lf", 15, 0x82}, {"rear_axle", 16, 0x102}, {"handlebars", 17, 0x82}, {"misc_a", 18, 0x2},
    {"misc_b", 19, 0x2},
    VEHICLE_DUMMIES_CAR,
    VEHICLE_EXTRAS,
    {nullptr, 0, 0},
};

// SetRenderCallbacks matches the names moving_rotor and moving_rotor2 exactly for this type, so
// renaming an entry's frame also changes how it is drawn.
const CFrameTableEntry kHeliFrames[] = {
    VEHICLE_CHASSIS_AND_WHEELS,
    {"door_rf_dummy", 8, 0x404052}, {"door_rr_dummy", 9, 0x402152}, {"door_lf_dummy", 10, 0x404032},
    {"door_lr_dummy", 11, 0x402132},
    {"static_rotor", 12, 0x40402}, {"moving_rotor", 13, 0x40402}, {"static_rotor2", 14, 0x40042},
    {"moving_rotor2", 15, 0x40442}, {"rudder", 16, 0x102}, {"elevators", 17, 0x102},
    {"misc_a", 18, 0x2}, {"misc_b", 19, 0x2}, {"misc_c", 20, 0x2}, {"misc_d", 21, 0x2},
    VEHICLE_DUMMIES_CAR,
    VEHICLE_EXTRAS,
    {nullptr, 0, 0},
};

const CFrameTableEntry kPlaneFrames[] = {
    VEHICLE_CHASSIS_AND_WHEELS,
    {"door_rf_dummy", 8, 0x400412}, {"door_rr_dummy", 9, 0x400412}, {"door_lf_dummy", 10, 0x400412},
    {"door_lr_dummy", 11, 0x400412},
    {"static_prop", 12, 0x40482}, {"moving_prop", 13, 0x40482}, {"static_prop2", 14, 0x40482},
    {"moving_prop2", 15, 0x40482}, {"rudder", 16, 0x102}, {"elevator_l", 17, 0x102}, {"elevator_r", 18, 0x102},
    {"aileron_l", 19, 0x2}, {"aileron_r", 20, 0x2}, {"gear_l", 21, 0x0}, {"gear_r", 22, 0x0}, {"misc_a", 23, 0x0},
    {"misc_b", 24, 0x0},
    {"ped_frontseat", 4, 0x9}, {"ped_backseat", 5, 0x9}, {"headlights", 0, 0x9}, {"taillights", 1, 0x9},
    {"headlights2", 2, 0x9}, {"taillights2", 3, 0x9}, {"exhaust", 6, 0x9}, {"engine", 7, 0x9},
    {"petrolcap", 8, 0x9}, {"aileron_pos", 9, 0x9}, {"elevator_pos", 10, 0x9}, {"rudder_pos", 11, 0x9},
    {"wingtip_pos", 12, 0x9}, {"miscpos_a", 13, 0x9}, {"miscpos_b", 14, 0x9},
    VEHICLE_EXTRAS,
    {nullptr, 0, 0},
};

// Node 1 is a moving part here, not a body, and CreateInstance hangs a boat's extras on the root
// frame instead. No entry has a wheel flag, so no wheel copies are made.
const CFrameTableEntry kBoatFrames[] = {
    {"boat_moving_hi", 1, 0x0}, {"boat_rudder_hi", 3, 0x0}, {"boat_flap_left", 4, 0x0}, {"boat_flap_right", 5, 0x0},
    {"boat_rearflap_left", 6, 0x0}, {"boat_rearflap_right", 7, 0x0}, {"static_prop", 8, 0x40100},
    {"moving_prop", 9, 0x40500}, {"static_prop2", 10, 0x40100}, {"moving_prop2", 11, 0x40500},
    {"windscreen_hi_ok", 2, 0xC00}, {"ped_frontseat", 0, 0x9},
    VEHICLE_EXTRAS,
    {nullptr, 0, 0},
};

// The two doors lack the 0x10 door bit, and the entry dummies that have it are skipped when doors
// are counted, so a train's doorCount stays 0.
const CFrameTableEntry kTrainFrames[] = {
    {"door_lf_dummy", 1, 0x22}, {"door_rf_dummy", 2, 0x42}, {"wheel_rf1_dummy", 3, 0x10040},
    {"wheel_rf2_dummy", 4, 0x44}, {"wheel_rf3_dummy", 5, 0x44}, {"wheel_rb1_dummy", 6, 0x44},
    {"wheel_rb2_dummy", 7, 0x44}, {"wheel_rb3_dummy", 8, 0x44}, {"wheel_lf1_dummy", 9, 0x24},
    {"wheel_lf2_dummy", 10, 0x24}, {"wheel_lf3_dummy", 11, 0x24}, {"wheel_lb1_dummy", 12, 0x24},
    {"wheel_lb2_dummy", 13, 0x24}, {"wheel_lb3_dummy", 14, 0x24}, {"bogie_front", 15, 0x100000},
    {"bogie_rear", 16, 0x200000},
    {"ped_frontseat", 4, 0x9}, {"ped_backseat", 5, 0x9}, {"headlights", 0, 0x9}, {"taillights", 1, 0x9},
    {"headlights2", 2, 0x9}, {"taillights2", 3, 0x9}, {"exhaust", 6, 0x9}, {"engine", 7, 0x9},
    {"ped_left_entry", 9, 0x19}, {"ped_mid_entry", 10, 0x19}, {"ped_right_entry", 11, 0x19},
    {nullptr, 0, 0},
};

const CFrameTableEntry kType7Frames[] = {
    {"chassis_dummy", 1, 0x2}, {"toprotor", 2, 0x400}, {"backrotor", 3, 0x400}, {"tail", 4, 0x0},
    {"topknot", 5, 0x0}, {"skid_left", 6, 0x0}, {"skid_right", 7, 0x0},
    {nullptr, 0, 0},
};

// Dummy slots 0 to 2 are lights at the tail and sides here, while in the car table they are
// headlights, taillights and headlights2.
const CFrameTableEntry kFloatPlaneFrames[] = {
    {"wheel_front_dummy", 2, 0x0}, {"wheel_rear_dummy", 3, 0x0}, {"propeller", 4, 0x480},
    {"light_tailplane", 0, 0x9}, {"light_left", 1, 0x9}, {"light_right", 2, 0x9},
    {nullptr, 0, 0},
};

// No entry has a door bit, so doorCount is 0 and GetPassengerPlaces decides by the ped_backseat
// dummy. The two wheels keep their own atomics, as neither has a wheel flag.
const CFrameTableEntry kBikeFrames[] = {
    {"chassis_dummy", 1, 0x0}, {"forks_front", 2, 0x0}, {"forks_rear", 3, 0x0}, {"wheel_front", 4, 0x0},
    {"wheel_rear", 5, 0x0}, {"mudguard", 6, 0x0}, {"handlebars", 7, 0x0}, {"misc_a", 8, 0x0}, {"misc_b", 9, 0x0},
    VEHICLE_DUMMIES_BIKE,
    VEHICLE_EXTRAS,
    {nullptr, 0, 0},
};

// Ids part from the bike table after node 5: handlebars are 6 here and 7 there.
const CFrameTableEntry kBmxFrames[] = {
    {"chassis_dummy", 1, 0x0}, {"forks_front", 2, 0x0}, {"forks_rear", 3, 0x0}, {"wheel_front", 4, 0x0},
    {"wheel_rear", 5, 0x0}, {"handlebars", 6, 0x0}, {"chainset", 7, 0x0}, {"pedal_r", 8, 0x0}, {"pedal_l", 9, 0x0},
    VEHICLE_DUMMIES_BIKE,
    VEHICLE_EXTRAS,
    {nullptr, 0, 0},
};

const CFrameTableEntry kTrailerFrames[] = {
    VEHICLE_CHASSIS_AND_WHEELS,
    VEHICLE_TRUCK_DOORS,
    VEHICLE_CAR_BODY,
    {"boot_dummy", 17, 0x102}, {"windscreen_dummy", 18, 0xC82}, {"exhaust_ok", 19, 0x102},
    {"misc_a", 20, 0x2}, {"misc_b", 21, 0x2}, {"misc_c", 22, 0x2},
    VEHICLE_DUMMIES_CAR,
    VEHICLE_EXTRAS,
    {nullptr, 0, 0},
};

#undef VEHICLE_DUMMIES_CAR
#undef VEHICLE_EXTRAS
#undef VEHICLE_CHASSIS_AND_WHEELS
#undef VEHICLE_TRUCK_DOORS
#undef VEHICLE_CAR_BODY
#undef VEHICLE_DUMMIES_BIKE

// Indexed by vehicleType, so the order is fixed. SetRenderCallbacks, CreateInstance and
// GetPassengerPlaces compare against the same numbers, such as 5 for boats and 11 for trailers.
const CFrameTableEntry* const kFrameTables[12] = {
    kCarFrames,  kMonsterTruckFrames, kQuadFrames, kHeliFrames, kPlaneFrames, kBoatFrames,
    kTrainFrames, kType7Frames,       kFloatPlaneFrames, kBikeFrames, kBmxFrames, kTrailerFrames,
};

// ---- Frame and atomic helpers

SgAtomic* AsAtomic(SgFrameObject* object)
{
    // The cast depends on the frame object being the first part of SgAtomic; the type check keeps
    // cameras, lights and other frame objects out.
    return object->object.type == SG_OBJECT_ATOMIC ? reinterpret_cast<SgAtomic*>(object) : nullptr;
}

// The atomics hanging directly from a frame, in its object-list order; at most `maximum`.
int32_t FrameAtomics(SgFrame* frame, SgAtomic** out, int32_t maximum)
{
    int32_t n = 0;
    // The list is circular and ends at the frame's own link, so an empty list stops at once.
    // Objects that are not atomics don't count towards the maximum.
    for (SgLink* l = frame->objects.next; l != &frame->objects && n < maximum; l = l->next)
        if (SgAtomic* a = AsAtomic(SG_LINK_OWNER(l, SgFrameObject, inFrame)))
            out[n++] = a;
    return n;
}

// Calls `f` for every atomic hanging directly from the frame; `f` may move or destroy the atomic it is given.
template <typename F>
void ForEachFrameAtomic(SgFrame* frame, const F& f)
{
    for (SgLink* l = frame->objects.next; l != &frame->objects;) {
        // Read before the call, because `f` may unlink or free the atomic that holds `l`. `f` must
        // leave the following object in place.
        SgLink* next = l->next;
        if (SgAtomic* a = AsAtomic(SG_LINK_OWNER(l, SgFrameObject, inFrame)))
            f(a);
        l = next;
    }
}

SgAtomic* FirstFrameAtomic(SgFrame* frame)
{
    SgAtomic* atomic = nullptr;
    FrameAtomics(frame, &atomic, 1);
    return atomic;
}

// Depth-first below `frame` (not the frame itself).
template <typename Match>
SgFrame* SearchBelow(SgFrame* frame, const Match& match)
{
    // A frame is tested before its children and children before its next sibling, and the first
    // match ends the search. A null frame finds nothing.
    for (SgFrame* child = frame ? frame->child : nullptr; child; child = child->next) {
        if (match(child))
            return child;
        if (SgFrame* found = SearchBelow(child, match))
            return found;
    }
    return nullptr;
}

// Unlike SearchBelow, this includes the frame itself.
bool SubtreeHoldsAtomics(SgFrame* frame)
{
    if (FirstFrameAtomic(frame))
        return true;
    for (SgFrame* child = frame->child; child; child = child->next)
        if (SubtreeHoldsAtomics(child))
            return true;
    return false;
}

// Only the atomics change frame; nothing here folds in the matrices of the sub-frames they leave.
// The `from != onto` test keeps atomics already on the target from being moved onto it again.
void MoveAtomicsOnto(SgFrame* from, SgFrame* onto)
{
    for (SgFrame* child = from->child; child; child = child->next)
        MoveAtomicsOnto(child, onto);
    if (from != onto)
        ForEachFrameAtomic(from, [onto](SgAtomic* a) { SgAtomicSetFrame(a, onto); });
}

// Every atomic below the frame moves onto it and the sub-frames go.
void FlattenFrame(SgFrame* frame)
{
    // Must come first, since the sub-frames are destroyed next and atomics still on them would
    // lose their frame.
    MoveAtomicsOnto(frame, frame);
    while (SgFrame* child = frame->child) {
        // Unlinked before it is destroyed, so frame->child advances and the loop ends.
        SgFrameRemoveChild(child);
        SgFrameDestroyHierarchy(child);
    }
}

// The frame's position carried through its ancestors below the root.
SgV3d PositionBelowRoot(SgFrame* frame, SgFrame* root)
{
    SgV3d p = SgFrameGetMatrix(frame)->pos;
    // The root's own matrix is left out, so the result is in the clump's space wherever the root
    // stands. A frame at (0, 1, 0) under an unrotated parent at (2, 0, 0) gives (2, 1, 0).
    for (SgFrame* f = SgFrameGetParent(frame); f && f != root; f = SgFrameGetParent(f)) {
        const SgMatrix* m = SgFrameGetMatrix(f);
        p = {m->right.x * p.x + m->up.x * p.y + m->at.x * p.z + m->pos.x,
             m->right.y * p.x + m->up.y * p.y + m->at.y * p.z + m->pos.y,
             m->right.z * p.x + m->up.z * p.y + m->at.z * p.z + m->pos.z};
    }
    return p;
}

CVec3 ToVec(const SgV3d& v) { return CVec3(v.x, v.y, v.z); }

// A copy of `atomic` on `frame`, added to the clump.
SgAtomic* AddAtomicCopy(SgClump* clump, SgAtomic* atomic, SgFrame* frame)
{
    // If the clone fails, neither the frame nor the clump has been touched.
    SgAtomic* copy = SgAtomicClone(atomic);
    if (!copy)
        return nullptr;
    SgAtomicSetFrame(copy, frame);
    SgClumpAddAtomic(clump, copy);
    copy->renderCallback = RenderAtomicPlain;
    return copy;
}

// Any alpha other than 255 counts. An atomic without geometry has no materials and gives false.
bool HasAlphaMaterial(const SgAtomic* atomic)
{
    const SgGeometry* g = atomic->geometry;
    for (int32_t i = 0; g && i < g->matList.count; ++i)
        if (g->matList.materials[i]->colour.alpha != 255)
            return true;
    return false;
}

bool TextureNamed(const SgMaterial* material, const char* name)
{
    return material && material->texture && std::strcmp(material->texture->name, name) == 0;
}

// Both effects use an env slot, which is why EnvData can search for one after this test.
bool IsEnvMapped(const SgMaterial* material)
{
    const uint32_t effects = SgMatFXMaterialGetEffects(material);
    return effects == SG_MATFX_ENV_MAP || effects == SG_MATFX_BUMP_ENV_MAP;
}

// The env slot of a material's effects record.
SgMatFXEnvData* EnvData(SgMaterial* material)
{
    // The record lives in the material's own extension data; the read accessor hands it out const.
    SgMatFX* fx = const_cast<SgMatFX*>(SgMatFXMaterialGetData(material));
    if (!fx)
        return nullptr;
    // The env data may sit in any slot, depending on which other effect shares the record, so the
    // slot types are compared.
    for (SgMatFXSlot& slot : fx->slots)
        if (slot.type == SG_MATFX_SLOT_ENV)
            return &slot.env;
    return nullptr;
}

bool IsRaining() { return CWeatherSystem::Category() == 2; }

// r in [0, 1) from the engine's generator.
float RandomUnit() { return GameRandomUnit(); }

// The process-wide record of material values PrepareMaterials changed.
struct MaterialChange {
    void* address;
    uint32_t size;
    // Holds the old value as raw bytes, so only types that can be copied with memcpy may go
    // through ChangeValue.
    uint8_t old[16];
};
constexpr int32_t kMaxMaterialChanges = 1024;
MaterialChange g_changes[kMaxMaterialChanges];
// Shared by all models. Entries pile up over PrepareMaterials calls until RestoreMaterials empties
// the list.
int32_t g_changeCount = 0;

// Records the old value and writes the new one; nothing changes when the record is full.
template <typename T>
void ChangeValue(T* address, const T& value)
{
    // The largest value must fit in `old`; a bigger type stops the build instead of overrunning
    // the record.
    static_assert(sizeof(T) <= sizeof(MaterialChange::old));
    // A change that can't be logged could not be undone, so it isn't made.
    if (g_changeCount >= kMaxMaterialChanges)
        return;
    MaterialChange& c = g_changes[g_changeCount++];
    c.address = address;
    c.size = sizeof(T);
    std::memcpy(c.old, address, sizeof(T));
    *address = value;
}

bool ColourIs(const SgRGBA& c, uint8_t r, uint8_t g, uint8_t b) { return c.red == r && c.green == g && c.blue == b; }

} // namespace

// ---- Structure pool

CVehicleStructure CVehicleStructurePool::ms_records[kCapacity];
// 0x80 marks a free slot. Every slot has to be listed, because one left out would be 0 and count
// as in use until Create runs.
uint8_t CVehicleStructurePool::ms_flags[kCapacity] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
};
// -1 makes the first search begin at slot 0.
int32_t CVehicleStructurePool::ms_lastTaken = -1;

// The values double as "absent" marks: GetPassengerPlaces reads a back seat at the origin as no
// seat, and an upgrade keeps parent id -1 if its frame wasn't found. Extras are only forgotten,
// not destroyed, so DeleteSceneObject must have freed them before.
void CVehicleStructure::Reset()
{
    for (CVec3& d : dummies)
        d = CVec3(0.0f, 0.0f, 0.0f);
    for (CVehicleUpgradePosition& u : upgrades)
        u = CVehicleUpgradePosition{CVec3(0.0f, 0.0f, 0.0f), {0.0f, 0.0f, 0.0f, 1.0f}, -1};
    for (int32_t i = 0; i < kMaxExtras; ++i) {
        extras[i] = nullptr;
        damagedExtras[i] = nullptr;
    }
    extraCount = 0;
    swapMask = 0;
}

// Marks the slots free without looking at their contents; Take resets a record when it hands it
// out. Pointers to records given out earlier must no longer be used.
void CVehicleStructurePool::Create()
{
    for (uint8_t& f : ms_flags)
        f = 0x80;
    ms_lastTaken = -1;
}

CVehicleStructure* CVehicleStructurePool::Take()
{
    for (int32_t n = 0; n < kCapacity; ++n) {
        // Starts after the last slot taken and wraps, ending at that slot itself, so each slot is
        // tried once.
        const int32_t i = (ms_lastTaken + 1 + n) % kCapacity;
        if (ms_flags[i] & 0x80) {
            // Clears the free bit and counts the use in the low seven bits. A fresh 0x80 becomes
            // 1; given back it is 0x81, and the next take makes it 2. The count wraps to 0 after
            // 127.
            ms_flags[i] = static_cast<uint8_t>((ms_flags[i] + 1) & 0x7F);
            ms_lastTaken = i;
            ms_records[i].Reset();
            return &ms_records[i];
        }
    }
    return nullptr;
}

void CVehicleStructurePool::Give(CVehicleStructure* record)
{
    // The slot number comes from the pointer's distance to the array start; a result outside the
    // array is ignored.
    const int32_t i = static_cast<int32_t>(record - ms_records);
    if (i < 0 || i >= kCapacity)
        return;
    // Keeps the use count in the lower bits.
    ms_flags[i] |= 0x80;
    // The next search starts at the freed slot when it lies below the last one taken.
    if (i <= ms_lastTaken)
        ms_lastTaken = i - 1;
}

int32_t CVehicleStructurePool::CountUsed()
{
    int32_t n = 0;
    for (uint8_t f : ms_flags)
        n += (f & 0x80) == 0;
    return n;
}

// ---- Shared textures

SgTexture* CVehicleSharedTextures::white = nullptr;
SgTexture* CVehicleSharedTextures::lights = nullptr;
SgTexture* CVehicleSharedTextures::lightsOn = nullptr;
SgFrame* CVehicleSharedTextures::envMapFrame = nullptr;

// Creates the frame on first use. If creation fails, null is returned and the next call tries
// again.
SgFrame* CVehicleSharedTextures::EnsureEnvMapFrame()
{
    if (!envMapFrame) {
        envMapFrame = SgFrameCreate();
        if (envMapFrame) {
            const SgV3d axis = {1.0f, 0.0f, 0.0f};
            SgFrameRotate(envMapFrame, &axis, 60.0f, SG_COMBINE_REPLACE);
        }
    }
    return envMapFrame;
}

// The pointers are cleared so a second call does nothing and EnsureEnvMapFrame can build a new
// frame. CreateInstance takes a separate reference for each material it gives the white texture
// to, so this releases only the one held here.
void ReleaseVehicleSharedTextures()
{
    if (CVehicleSharedTextures::white) {
        SgTextureDestroy(CVehicleSharedTextures::white);
        CVehicleSharedTextures::white = nullptr;
    }
    if (CVehicleSharedTextures::envMapFrame) {
        SgFrameDestroy(CVehicleSharedTextures::envMapFrame);
        CVehicleSharedTextures::envMapFrame = nullptr;
    }
}

void ReleaseVehicleLightTextures()
{
    // Walks over the addresses of the two pointers so that clearing *t reaches the static members
    // and not a copy.
    for (SgTexture** t : {&CVehicleSharedTextures::lights, &CVehicleSharedTextures::lightsOn}) {
        if (*t) {
            SgTextureDestroy(*t);
            *t = nullptr;
        }
    }
}

// ---- CVehicleModelDef: clump set-up

uint8_t CVehicleModelDef::ms_forcedExtras[2] = {kNoForcedExtra, kNoForcedExtra};
// The indices last chosen by CreateInstance, whether or not they could be attached; -1 is stored
// as 255.
uint8_t CVehicleModelDef::ms_lastExtras[2] = {255, 255};
int32_t CVehicleModelDef::ms_largestDirtCount = 0;
// Used by PrepareAtomicMaterials for textures whose name begins with "remap"; null leaves them as
// they are.
SgTexture* CVehicleModelDef::ms_currentRemap = nullptr;
uint8_t CVehicleModelDef::ms_lightsOn[4] = {};

// Returns null for the -1 set by Init and for types above 11, which callers take as a vehicle
// without parts to set up.
const CFrameTableEntry* CVehicleModelDef::FrameTable(int32_t type)
{
    return type >= 0 && type < 12 ? kFrameTables[type] : nullptr;
}

// The order of the steps matters. Callbacks and the ok and damaged flags come from frame names, so
// they must be set before SetUpParts moves atomics onto parent frames. Node ids must also exist by
// then, as parts are found through them. Detail flags are cleared and dirt materials collected
// afterwards, since SetUpParts sets the flags and fills in the extras.
void CVehicleModelDef::SetClump(SgClump* clump)
{
    if (!clump) {
        CClumpModelDef::SetClump(nullptr);
        return;
    }
    // Taken before the clump is stored, so a refusal leaves the definition as it was; the refused
    // clump is neither kept nor destroyed here.
    CVehicleStructure* record = CVehicleStructurePool::Take();
    if (!record) {
        OsLogFormat("vehicle model %s refused: all %d vehicle structures are in use", name,
                     CVehicleStructurePool::kCapacity);
        return;
    }
    structure = record;
    CClumpModelDef::SetClump(clump);
    SetRenderCallbacks();
    if (const CFrameTableEntry* table = FrameTable(vehicleType))
        AssignFrameNodeIds(table);
    SetClumpReflectivePipeline(clump);
    // CreateInstance hands this frame to materials without creating it, so it has to exist before
    // the first instance.
    CVehicleSharedTextures::EnsureEnvMapFrame();
    SetUpParts();
    ClearDetailFlags();
    CollectDirtMaterials();
    plateMaterial = nullptr;
    std::memset(plateText, 0, sizeof(plateText));
    plateType = 255;
    // Eight characters and a closing zero.
    char text[9] = {};
    CNumberPlates::GenerateText(text, 8);
    if (SgMaterial* plate = CNumberPlates::SetupModelPlate(clump, text, plateType))
        plateMaterial = plate;
}

void CVehicleModelDef::SetRenderCallbacks()
{
    struct Set {
        int32_t type;
        SgAtomicCallback lowDetail, alpha, opaque;
        bool windscreenIsAlpha;
    };
    SgClump* clump = GetClump();
    if (!clump)
        return;
    // The fallback for types without a case below. The type is carried along because the callback
    // has no captures and sees only this struct.
    Set set = {vehicleType, RenderVehicleLowDetail, RenderVehicleAlpha, RenderVehicleOpaque, true};
    switch (vehicleType) {
    case 4:
    case 8: set = {vehicleType, RenderLargeLowDetail, RenderType48Alpha, RenderType48Opaque, false}; break;
    case 5: set = {vehicleType, RenderBoatLowDetail, RenderBoatAlpha, RenderBoatOpaque, false}; break;
    case 6: set = {vehicleType, RenderLargeLowDetail, RenderType6Alpha, RenderType6Opaque, false}; break;
    default: break;
    }
    SgClumpForEachAtomic(
        clump,
        [](SgAtomic* atomic, void* data) -> SgAtomic* {
            // The first matching test wins: rotors and the boat hull by exact name, then "_vlo",
            // then alpha. A "windscreen_vlo" frame thus gets the low-detail callback and not the
            // alpha one.
            const Set& s = *static_cast<const Set*>(data);
            SgFrame* frame = SgAtomicGetFrame(atomic);
            const char* frameName = frame ? FrameGetNodeName(frame) : nullptr;
            // An empty name stands in for a missing one, so the string tests below need no null
            // checks.
            const char* n = frameName ? frameName : "";
            SgAtomicCallback cb = nullptr;
            // Compared in full, because a prefix test would also accept moving_rotor2.
            if (s.type == 3 && std::strcmp(n, "moving_rotor") == 0)
                cb = RenderRotor;
            else if (s.type == 3 && std::strcmp(n, "moving_rotor2") == 0)
                cb = RenderRotor2;
            else if (s.type == 5 && std::strcmp(n, "boat_hi") == 0)
                cb = RenderBoatOpaque;
            else if (std::strstr(n, "_vlo"))
                cb = s.lowDetail;
            else if (HasAlphaMaterial(atomic) || (s.windscreenIsAlpha && std::strncmp(n, "windscreen", 10) == 0))
                cb = s.alpha;
            else
                cb = s.opaque;
            atomic->renderCallback = cb;
            // Tested before "_ok", so a name containing both counts as damaged.
            if (std::strstr(n, "_dam")) {
                // Clears SG_ATOMIC_RENDER as well, so damaged parts start hidden and
                // PrepareMaterials passes over them.
                atomic->base.object.flags = 0;
                SetAtomicFlags(atomic, ATOMIC_PART_DAMAGED);
            } else if (std::strstr(n, "_ok")) {
                SetAtomicFlags(atomic, ATOMIC_PART_OK);
            }
            return atomic;
        },
        &set);
}

// Translates a table entry's flags into atomic flags. door_rf_dummy of the car table, 0xD052,
// gives 128 for 0x1000, 8 for 0x40, 0x8000 because 0x4000 is set too, and 512 for 0x4000: 0x8288
// in all. Only atomics directly on the frame are reached, so split parts are flattened first.
void CVehicleModelDef::ApplyPartFlags(SgFrame* frame, uint32_t f)
{
    const uint32_t modelFlags = HandlingModelFlags(handlingIndex);
    uint16_t bits = 0;
    if (f & 0x1000)
        bits |= 128;
    if (f & 0x400000)
        bits |= 1024;
    if (f & 0x40000)
        bits |= 8192;
    // At most one of these four bits is set, in this order. An entry with both 0x100 and a side
    // bit, such as door_rr_dummy, gets 32 only if bit 0 of the model flags is set; otherwise its
    // side decides, here 8 for 0x40.
    if (f & 0x80)
        bits |= 16;
    else if ((f & 0x100) && (!(f & 0x60) || (modelFlags & 1)))
        bits |= 32;
    else if (f & 0x20)
        bits |= 4;
    else if (f & 0x40)
        bits |= 8;
    // Entries with 0x2000 or 0x4000 pass at once, while boot_dummy (0x8102) needs the top bit of
    // the model flags.
    if ((f & 0x8000) && ((f & 0x6000) || (modelFlags & 0x80000000u)))
        bits |= 0x8000;
    if (f & 0x2000)
        bits |= 256;
    else if (f & 0x4000)
        bits |= 512;
    if (f & 0x400)
        bits |= 0x40;
    if (bits)
        ForEachFrameAtomic(frame, [bits](SgAtomic* a) { SetAtomicFlags(a, bits); });
}

// Works in two passes. The first takes dummies and extras out of the clump, records upgrade
// positions and finds the wheel and bogie to copy; the second counts doors, pairs intact and
// damaged parts, applies flags and places the copies. Node ids and the ok and damaged flags must
// already be set.
void CVehicleModelDef::SetUpParts()
{
    SgClump* clump = GetClump();
    const CFrameTableEntry* table = FrameTable(vehicleType);
    // Reset before the early return, so a type without a table has no doors left over from an
    // earlier clump.
    doorCount = 0;
    if (!clump || !table || !structure)
        return;
    SgFrame* root = SgClumpGetFrame(clump);
    SgAtomic* modelWheel = nullptr;
    SgAtomic* modelBogie = nullptr;

    for (const CFrameTableEntry* e = table; e->name; ++e) {
        if (e->flags & (PART_DUMMY | PART_EXTRA | PART_UPGRADE)) {
            const char* entryName = e->name;
            SgFrame* frame = SearchBelow(root, [entryName](SgFrame* f) {
                const char* n = FrameGetNodeName(f);
                // Frames that already have a node id are table parts, so a part is not taken for a
                // dummy of the same name. Case is ignored.
                return FrameGetNodeId(f) == 0 && n && strcasecmp(n, entryName) == 0;
            });
            if (!frame)
                continue;
            if (e->flags & PART_DUMMY) {
                // Stored relative to the root, as the frame is normally destroyed just below and
                // its parents can't be asked later.
                if (e->nodeId < CVehicleStructure::kDummyCount)
                    structure->dummies[e->nodeId] = ToVec(PositionBelowRoot(frame, root));
                // A dummy frame carries nothing to draw; one that does is kept rather than leave atomics behind.
                if (!SubtreeHoldsAtomics(frame)) {
                    SgFrameRemoveChild(frame);
                    SgFrameDestroyHierarchy(frame);
                }
            } else if (e->flags & PART_UPGRADE) {
                if (e->nodeId < CVehicleStructure::kUpgradeCount) {
                    CVehicleUpgradePosition& u = structure->upgrades[e->nodeId];
                    const SgMatrix* m = SgFrameGetMatrix(frame);
                    // Relative to the frame's parent, unlike the dummies, so it means something
                    // only together with parentNodeId.
                    u.position = ToVec(m->pos);
                    SgQuat q = {0.0f, 0.0f, 0.0f, 1.0f};
                    SgQuatFromMatrix(&q, m);
                    u.rotation[0] = q.x;
                    u.rotation[1] = q.y;
                    u.rotation[2] = q.z;
                    u.rotation[3] = q.w;
                    // The root's node id slot holds the clump's definition, not an id.
                    SgFrame* parent = SgFrameGetParent(frame);
                    // -1 means no parent, 0 the root, and other values the node id of the parent
                    // part.
                    u.parentNodeId = !parent ? -1 : (parent == root ? 0 : FrameGetNodeId(parent));
                }
            } else if (structure->extraCount < CVehicleStructure::kMaxExtras) {
                // Only atomics directly on the frame can become the extra. A frame without one is
                // passed over and stays in the clump.
                SgAtomic* atomics[2] = {};
                const int32_t n = FrameAtomics(frame, atomics, 2);
                if (n == 0)
                    continue;
                SgAtomic* extra = atomics[0];
                SgAtomic* damaged = nullptr;
                // With two atomics, flag 0x400 on the first one's geometry marks it as the damaged
                // version and the second as the extra. Without that flag the first is the extra
                // and no damaged version is kept.
                if (n == 2 && atomics[0]->geometry && (atomics[0]->geometry->flags & 0x400)) {
                    extra = atomics[1];
                    damaged = atomics[0];
                }
                // Nothing of the clump may stay below a frame that leaves it.
                FlattenFrame(frame);
                // Atomics the extra does not use are not kept.
                ForEachFrameAtomic(frame, [clump, extra, damaged](SgAtomic* a) {
                    // Taken out of the clump before a possible destroy, so the clump's list never
                    // points at a freed atomic.
                    SgClumpRemoveAtomic(clump, a);
                    if (a != extra && a != damaged)
                        SgAtomicDestroy(a);
                });
                ApplyPartFlags(frame, e->flags);
                // The frame is detached but kept, still holding the extra's atomics and its local
                // matrix. From here on DeleteSceneObject is responsible for freeing it.
                SgFrameRemoveChild(frame);
                structure->extras[structure->extraCount] = extra;
                structure->damagedExtras[structure->extraCount] = damaged;
                ++structure->extraCount;
            }
        }
        if (e->flags & (PART_MODEL_WHEEL | PART_MODEL_BOGIE)) {
            SgFrame* frame = FindFrameByNodeId(clump, static_cast<int32_t>(e->nodeId));
            if (!frame)
                continue;
            // Looks on the frame itself first and then below it. If there is no atomic, the
            // pointer stays null and the second pass makes no copies.
            SgAtomic* found = FirstFrameAtomic(frame);
            if (!found) {
                SearchBelow(frame, [&found](SgFrame* f) {
                    found = FirstFrameAtomic(f);
                    return found != nullptr;
                });
            }
            (e->flags & PART_MODEL_WHEEL ? modelWheel : modelBogie) = found;
        }
    }

    const bool twinWheels = (HandlingModelFlags(handlingIndex) & kHandlingDoubleRearWheels) != 0;
    for (const CFrameTableEntry* e = table; e->name; ++e) {
        if (e->flags & (PART_DUMMY | PART_EXTRA | PART_UPGRADE))
            continue;
        const int32_t nodeId = static_cast<int32_t>(e->nodeId);
        SgFrame* frame = FindFrameByNodeId(clump, nodeId);
        if (!frame)
            continue;
        // Counts only doors whose frame exists in this clump, so a two-door car and a four-door
        // car can share one table.
        if (e->flags & PART_DOOR)
            ++doorCount;
        if (e->flags & PART_OK_AND_DAMAGED) {
            // Brings both states onto this frame, where the search below and ApplyPartFlags can
            // see them.
            FlattenFrame(frame);
            SgAtomic* ok = nullptr;
            SgAtomic* damaged = nullptr;
            ForEachFrameAtomic(frame, [&ok, &damaged](SgAtomic* a) {
                const uint16_t f = GetAtomicFlags(a);
                if ((f & ATOMIC_PART_OK) && !ok)
                    ok = a;
                if ((f & ATOMIC_PART_DAMAGED) && !damaged)
                    damaged = a;
            });
            if (ok && damaged) {
                // Both states must be drawn the same way; the damaged atomic's own name or
                // materials could have given it another callback.
                damaged->renderCallback = ok->renderCallback ? ok->renderCallback : SgAtomicRender;
                // One bit per node: a pair on node 16 sets 0x10000.
                structure->swapMask |= 1u << (nodeId % 32);
            }
        }
        ApplyPartFlags(frame, e->flags);
        if ((e->flags & (PART_WHEEL | PART_MODEL_WHEEL)) && modelWheel) {
            if (e->flags & PART_MODEL_WHEEL) {
                // This frame keeps the original wheel; the other wheel frames receive clones of
                // it.
                FlattenFrame(frame);
                modelWheel->renderCallback = RenderAtomicPlain;
            } else {
                AddAtomicCopy(clump, modelWheel, frame);
            }
            // In the car-like tables nodes 2 and 5 are the front wheels, so only middle and rear
            // wheels are doubled. The second wheel gets a child frame offset by -0.2875 along the
            // wheel frame's x axis and so follows its movement.
            if (nodeId != 2 && nodeId != 5 && twinWheels) {
                if (SgFrame* twin = SgFrameCreate()) {
                    const SgV3d offset = {-0.2875f, 0.0f, 0.0f};
                    SgFrameTranslate(twin, &offset, SG_COMBINE_REPLACE);
                    SgFrameAddChild(frame, twin);
                    AddAtomicCopy(clump, modelWheel, twin);
                }
            }
        } else if ((e->flags & PART_BOGIE) && modelBogie) {
            AddAtomicCopy(clump, modelBogie, frame);
        }
    }
}

// Reaches the clump's atomics only; extras have already left it by the time SetClump calls this.
void CVehicleModelDef::ClearDetailFlags()
{
    if (SgClump* clump = GetClump()) {
        uint16_t bits = ATOMIC_DETAIL;
        SgClumpForEachAtomic(clump, ClearAtomicFlagsCb, &bits);
    }
}

// Gathers pointers to materials using the dirt texture. They are borrowed from the geometries and
// are valid only as long as the clump and extras live. Materials beyond kMaxDirtMaterials are left
// out.
void CVehicleModelDef::CollectDirtMaterials()
{
    dirtMaterialCount = 0;
    auto collect = [this](SgAtomic* atomic) {
        const SgGeometry* g = atomic ? atomic->geometry : nullptr;
        for (int32_t i = 0; g && i < g->matList.count; ++i) {
            SgMaterial* m = g->matList.materials[i];
            if (TextureNamed(m, kDirtTextureName) && dirtMaterialCount < kMaxDirtMaterials)
                dirtMaterials[dirtMaterialCount++] = m;
        }
    };
    if (SgClump* clump = GetClump()) {
        for (SgLink* l = clump->atomics.next; l != &clump->atomics; l = l->next)
            collect(SG_LINK_OWNER(l, SgAtomic, inClump));
    }
    // Extras are no longer in the clump's list and need a walk of their own.
    if (structure) {
        for (int32_t i = 0; i < structure->extraCount; ++i) {
            collect(structure->extras[i]);
            collect(structure->damagedExtras[i]);
        }
    }
    if (dirtMaterialCount > ms_largestDirtCount)
        ms_largestDirtCount = dirtMaterialCount;
    for (uint8_t& c : currentColours)
        c = 255;
}

// Extras are not part of the clump, so the base class would not free them. They go first, then the
// record returns to the pool, then the base deletes the clump.
void CVehicleModelDef::DeleteSceneObject()
{
    if (structure) {
        for (int32_t i = 0; i < structure->extraCount; ++i) {
            // Fetched while the atomic still exists, as the frame can't be reached through it
            // afterwards.
            SgFrame* frame = structure->extras[i] ? SgAtomicGetFrame(structure->extras[i]) : nullptr;
            if (structure->damagedExtras[i])
                SgAtomicDestroy(structure->damagedExtras[i]);
            if (structure->extras[i])
                SgAtomicDestroy(structure->extras[i]);
            if (frame)
                SgFrameDestroyHierarchy(frame);
        }
        CVehicleStructurePool::Give(structure);
        structure = nullptr;
    }
    dirtMaterialCount = 0;
    plateMaterial = nullptr;
    CClumpModelDef::DeleteSceneObject();
}

SgObject* CVehicleModelDef::CreateInstance()
{
    SgClump* clone = reinterpret_cast<SgClump*>(CClumpModelDef::CreateInstance());
    if (!clone)
        return nullptr;
    if (structure && structure->extraCount > 0) {
        SgFrame* target = SgClumpGetFrame(clone);
        // These types have a body at node 1, so extras move with it. If the frame is missing, the
        // root is used.
        if (vehicleType == 9 || vehicleType == 10 || vehicleType <= 4) {
            if (SgFrame* body = FindFrameByNodeId(clone, 1))
                target = body;
        }
        // Braces evaluate left to right, so the first extra draws its random numbers before the
        // second.
        const int32_t chosen[2] = {ChooseFirstExtra(), ChooseSecondExtra()};
        for (int32_t k = 0; k < 2; ++k) {
            ms_lastExtras[k] = static_cast<uint8_t>(chosen[k]);
            const int32_t i = chosen[k];
            // A rule can name an extra this model lacks, such as index 4 on a model with two; it
            // is then left out.
            if (i < 0 || i >= structure->extraCount || !structure->extras[i] || !target)
                continue;
            // The intact and damaged clones share one new frame that copies the extra's local
            // matrix; the stored extra stays untouched for later instances.
            SgFrame* frame = SgFrameCreate();
            if (!frame)
                continue;
            if (SgFrame* source = SgAtomicGetFrame(structure->extras[i]))
                SgFrameTransform(frame, SgFrameGetMatrix(source), SG_COMBINE_REPLACE);
            SgFrameAddChild(target, frame);
            for (SgAtomic* part : {structure->extras[i], structure->damagedExtras[i]}) {
                if (!part)
                    continue;
                if (SgAtomic* copy = SgAtomicClone(part)) {
                    SgAtomicSetFrame(copy, frame);
                    SgClumpAddAtomic(clone, copy);
                }
            }
        }
    } else {
        ms_lastExtras[0] = ms_lastExtras[1] = 255;
    }
    SgFrame* envFrame = CVehicleSharedTextures::envMapFrame;
    for (SgLink* l = clone->atomics.next; l != &clone->atomics; l = l->next) {
        SgGeometry* g = SG_LINK_OWNER(l, SgAtomic, inClump)->geometry;
        for (int32_t i = 0; g && i < g->matList.count; ++i) {
            SgMaterial* m = g->matList.materials[i];
            if (!IsEnvMapped(m))
                continue;
            SgMatFXMaterialSetEnvMapFrame(m, envFrame);
            SgMatFXEnvData* env = EnvData(m);
            if (env && !env->texture && CVehicleSharedTextures::white) {
                // The material now holds the texture too, so it needs its own reference before the
                // pointer is stored.
                SgTextureAddRef(CVehicleSharedTextures::white);
                env->texture = CVehicleSharedTextures::white;
            }
            SgMatFXMaterialSetEnvMapCoefficient(m, 0.25f);
        }
    }
    return reinterpret_cast<SgObject*>(clone);
}

// ---- Extras

bool CVehicleModelDef::RuleApplies(uint32_t kind) { return kind != 0 && (kind != 2 || IsRaining()); }

// Lists the extras that no active rule names. Bits 0-11 hold the first rule's numbers and 12-15
// its kind; bits 16-27 and 28-31 do the same for the second. Rules 0x1F21 with 4 extras exclude 1
// and 2, so `out` gets 0 and 3 and the result is 2. An unused group must be 15, since 0 would
// exclude extra 0. `out` needs room for up to 16 entries.
int32_t CVehicleModelDef::ListFreeExtras(uint32_t rules, int32_t count, int32_t* out)
{
    const uint32_t kind1 = (rules >> 12) & 15;
    const uint32_t kind2 = (rules >> 28) & 15;
    // Kind 4 draws from the extras without regard to the numbers, so none can be called free.
    if (kind1 == 4)
        return 0;
    bool excluded[16] = {};
    auto exclude = [&excluded](uint32_t numbers) {
        for (int32_t g = 0; g < 3; ++g)
            excluded[(numbers >> (4 * g)) & 15] = true;
    };
    if (RuleApplies(kind1))
        exclude(rules & 0xFFF);
    if (rules > 0x0FFFFFFF && RuleApplies(kind2))
        exclude((rules >> 16) & 0xFFF);
    int32_t n = 0;
    for (int32_t i = 0; i < count && i < 16; ++i)
        if (!excluded[i])
            out[n++] = i;
    return n;
}

int32_t CVehicleModelDef::RandomFreeExtra() const
{
    // The product truncates to 0, 1 or 2 and only 2 is above 1, so about one call in three gives
    // no extra.
    if (static_cast<int32_t>(RandomUnit() * 3.0f) > 1)
        return -1;
    int32_t free[16];
    const int32_t n = ListFreeExtras(extraRules, structure ? structure->extraCount : 0, free);
    if (n == 0)
        return -1;
    const int32_t pick = static_cast<int32_t>(RandomUnit() * static_cast<float>(n));
    return free[pick < n ? pick : n - 1];
}

int32_t CVehicleModelDef::ChooseFirstExtra()
{
    if (ms_forcedExtras[0] != kNoForcedExtra) {
        const int32_t forced = ms_forcedExtras[0];
        // A forced extra is used once; clearing it returns the next instance to the rules. 255
        // forces no extra at all.
        ms_forcedExtras[0] = kNoForcedExtra;
        return forced == 255 ? -1 : forced;
    }
    const uint32_t kind = (extraRules >> 12) & 15;
    if (kind != 0) {
        // Kind 2 applies only while it rains; otherwise the choice falls through to the free
        // extras.
        if (RuleApplies(kind))
            return PickExtraByRule(static_cast<int32_t>(kind), extraRules & 0xFFF, RandomUnit());
    }
    return RandomFreeExtra();
}

int32_t CVehicleModelDef::ChooseSecondExtra()
{
    if (ms_forcedExtras[1] != kNoForcedExtra) {
        const int32_t forced = ms_forcedExtras[1];
        ms_forcedExtras[1] = kNoForcedExtra;
        return forced == 255 ? -1 : forced;
    }
    const uint32_t kind2 = (extraRules >> 28) & 15;
    if (kind2 != 0) {
        if (RuleApplies(kind2))
            return PickExtraByRule(static_cast<int32_t>(kind2), (extraRules >> 16) & 0xFFF, RandomUnit());
    }
    const uint32_t kind1 = (extraRules >> 12) & 15;
    // If the first rule did not apply, ChooseFirstExtra has already drawn from the free list, and
    // a second draw could pick the same extra again. With an active first rule its numbers are
    // excluded from the list.
    if (kind1 == 0 || (kind1 == 2 && !IsRaining()))
        return -1;
    return RandomFreeExtra();
}

// ---- Queries

bool CVehicleModelDef::GetWheelPosition(int32_t wheel, CVec3* out, uint32_t flags)
{
    // In the car-like tables these are left front, left rear, right front and right rear.
    static const int32_t kWheelNodes[4] = {5, 7, 2, 4};
    SgClump* clump = GetClump();
    if (!clump || wheel < 0 || wheel > 3)
        return false;
    SgFrame* frame = FindFrameByNodeId(clump, kWheelNodes[wheel]);
    if (!frame)
        return false;
    // For type 4, unless bit 0 of flags is set, the matrix is carried through all ancestors
    // including the root. Other cases return the position relative to the wheel frame's parent.
    if (vehicleType == 4 && !(flags & 1)) {
        SgMatrix m = *SgFrameGetMatrix(frame);
        for (SgFrame* f = SgFrameGetParent(frame); f; f = SgFrameGetParent(f)) {
            SgMatrix combined;
            SgMatrixMultiply(&combined, &m, SgFrameGetMatrix(f));
            m = combined;
        }
        *out = ToVec(m.pos);
    } else {
        *out = ToVec(SgFrameGetMatrix(frame)->pos);
    }
    return true;
}

// The position is relative to the frame's own parent. On false `out` is left unchanged.
bool CVehicleModelDef::GetFramePosition(CVec3* out, int32_t nodeId)
{
    SgClump* clump = GetClump();
    SgFrame* frame = clump ? FindFrameByNodeId(clump, nodeId) : nullptr;
    if (!frame)
        return false;
    *out = ToVec(SgFrameGetMatrix(frame)->pos);
    return true;
}

void CVehicleModelDef::SetEnvMapCoefficient(float value)
{
    SgClump* clump = GetClump();
    if (!clump)
        return;
    // Rounds down to thousandths: 0.2567 becomes 256.7, then 256, then 0.256.
    const float coefficient = std::floor(value * 1000.0f) / 1000.0f;
    for (SgLink* l = clump->atomics.next; l != &clump->atomics; l = l->next) {
        SgGeometry* g = SG_LINK_OWNER(l, SgAtomic, inClump)->geometry;
        for (int32_t i = 0; g && i < g->matList.count; ++i)
            if (IsEnvMapped(g->matList.materials[i]))
                SgMatFXMaterialSetEnvMapCoefficient(g->matList.materials[i], coefficient);
    }
}

// Counts seats besides the driver's, mainly from the doors: 4 doors give 3 places. With the
// no-doors handling flag, 4 gives (4 - 2) / 2 = 1. Unknown ids and models that are not vehicles
// give 0.
int32_t CVehicleModelDef::GetPassengerPlaces(int32_t modelId)
{
    CModelDef* base = CModelDefStore::Get(modelId);
    if (!base || base->GetModelType() != MODEL_TYPE_VEHICLE)
        return 0;
    const auto* def = static_cast<const CVehicleModelDef*>(base);
    if (def->vehicleType == 5 || def->vehicleType == 11)
        return 0;
    const bool noDoors = (HandlingModelFlags(def->handlingIndex) & kHandlingNoDoors) != 0;
    int32_t d = def->doorCount;
    if (modelId == 407 || modelId == 508)
        d = 2;
    else if (modelId == 425)
        d = 1;
    if (d > 0) {
        if (noDoors)
            return (d - 2) / 2;
        return modelId == 431 || modelId == 437 ? 8 : d - 1;
    }
    if (def->vehicleType == 2 || def->vehicleType == 9 || def->vehicleType == 10 || noDoors) {
        if (!def->structure)
            return 0;
        // Slot 5 is ped_backseat in the tables of these types. Reset leaves it at the origin, so a
        // position of exactly zero means the model has no such dummy.
        const CVec3& seat = def->structure->dummies[5];
        return seat.x != 0.0f || seat.y != 0.0f || seat.z != 0.0f ? 1 : 0;
    }
    return modelId == 441 || modelId == 564 ? 0 : 1;
}

// ---- Materials

void CVehicleModelDef::PrepareMaterials(SgClump* clump)
{
    if (!clump)
        return;
    for (SgLink* l = clump->atomics.next; l != &clump->atomics; l = l->next) {
        SgAtomic* atomic = SG_LINK_OWNER(l, SgAtomic, inClump);
        // Hidden atomics are not drawn, so preparing them would only use up room in the change
        // list.
        if (atomic->base.object.flags & SG_ATOMIC_RENDER)
            PrepareAtomicMaterials(atomic);
    }
}

// Uses a material's colour as a key that says what the material is for, then overwrites it. A
// second call before RestoreMaterials would no longer see the keys, so each prepared vehicle must
// be restored before the next one.
void CVehicleModelDef::PrepareAtomicMaterials(SgAtomic* atomic)
{
    SgGeometry* g = atomic ? atomic->geometry : nullptr;
    if (!g)
        return;
    if (GetAtomicFlags(atomic) & ATOMIC_FORCE_BLACK_ALPHA) {
        for (int32_t i = 0; i < g->matList.count; ++i) {
            SgMaterial* m = g->matList.materials[i];
            if (m->colour.alpha != 255)
                ChangeValue(&m->colour, SgRGBA{0, 0, 0, 0});
        }
    }
    for (int32_t i = 0; i < g->matList.count; ++i) {
        SgMaterial* m = g->matList.materials[i];
        if (ms_currentRemap && m->texture && std::strncmp(m->texture->name, "remap", 5) == 0)
            ChangeValue(&m->texture, ms_currentRemap);
        if (m->texture && m->texture == CVehicleSharedTextures::lights && CVehicleSharedTextures::lights) {
            // The colour picks one of four lamps. A material with the light texture but another
            // colour is left as it is.
            int32_t light = -1;
            if (ColourIs(m->colour, 255, 175, 0))
                light = 0;
            else if (ColourIs(m->colour, 0, 255, 200))
                light = 1;
            else if (ColourIs(m->colour, 185, 255, 0))
                light = 2;
            else if (ColourIs(m->colour, 255, 60, 0))
                light = 3;
            if (light < 0)
                continue;
            // White lets the texture show in its own colours in place of the key; alpha is kept.
            ChangeValue(&m->colour, SgRGBA{255, 255, 255, m->colour.alpha});
            if (ms_lightsOn[light]) {
                ChangeValue(&m->texture, CVehicleSharedTextures::lightsOn);
                ChangeValue(&m->surface, SgSurfaceProperties{5.0f, 0.0f, 1.0f});
            }
            continue;
        }
        // The key colour picks the paint slot: (60, 255, 0) is slot 0. With currentColours[0] at
        // 5, the material gets the first three bytes of colour row 5.
        int32_t slot = -1;
        if (ColourIs(m->colour, 60, 255, 0))
            slot = 0;
        else if (ColourIs(m->colour, 255, 0, 175))
            slot = 1;
        else if (ColourIs(m->colour, 0, 255, 255))
            slot = 2;
        else if (ColourIs(m->colour, 255, 0, 255))
            slot = 3;
        if (slot < 0)
            continue;
        const uint8_t index = currentColours[slot];
        // An index past the table leaves the key colour in place instead of reading beyond the
        // rows.
        if (index >= CVehicleColourTable::kCapacity)
            continue;
        const uint8_t* c = CVehicleColourTable::ms_colours[index];
        ChangeValue(&m->colour, SgRGBA{c[0], c[1], c[2], m->colour.alpha});
    }
}

// Writes through the stored addresses, so it must run while the changed materials still exist.
// Without changes it does nothing.
void CVehicleModelDef::RestoreMaterials()
{
    // Backwards, so a value changed twice gets its first value back.
    for (int32_t i = g_changeCount - 1; i >= 0; --i)
        std::memcpy(g_changes[i].address, g_changes[i].old, g_changes[i].size);
    g_changeCount = 0;
}

void SetVehicleLightStates(const CVehicleEntity* vehicle)
{
    const uint32_t word = vehicle ? vehicle->lightBits : 0;
    // Maps lamp number to bit: lamp 0 reads bit 1, lamp 1 bit 0, lamp 2 bit 3 and lamp 3 bit 2. A
    // word of 0x2 lights lamp 0 only, and a null vehicle turns all four off.
    static const int32_t kBits[4] = {1, 0, 3, 2};
    for (int32_t i = 0; i < 4; ++i)
        CVehicleModelDef::ms_lightsOn[i] = static_cast<uint8_t>((word >> kBits[i]) & 1);
}

// Hides atomics that have any of the given flags and shows the others. With ATOMIC_PART_DAMAGED as
// the mask, intact parts appear and damaged ones vanish. `bits` must point at a uint16_t.
SgAtomic* ShowAtomicWithoutFlagsCb(SgAtomic* atomic, void* bits)
{
    const uint16_t mask = *static_cast<const uint16_t*>(bits);
    if (GetAtomicFlags(atomic) & mask)
        atomic->base.object.flags &= static_cast<uint8_t>(~SG_ATOMIC_RENDER);
    else
        atomic->base.object.flags |= SG_ATOMIC_RENDER;
    return atomic;
}

// Adapts ClearAtomicFlags to the clump walk; `bits` must point at a uint16_t that lives until the
// walk ends.
SgAtomic* ClearAtomicFlagsCb(SgAtomic* atomic, void* bits)
{
    ClearAtomicFlags(atomic, *static_cast<const uint16_t*>(bits));
    return atomic;
}
