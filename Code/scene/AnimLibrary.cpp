/*
 * Holds the animation data in fixed tables: group definitions name clips, blocks own runs of slots
 * in one clip table, and template groups bind a group's names to the clips of its block. The
 * built-in groups are filled in at program start and put back by Initialise; Load then reads the
 * first block and builds the templates. ReadAnimFile looks at a file's tag and hands it to one of
 * two readers, which both get their clip slots from BlockForFile. BuildTemplateGroups must run
 * after a block is read, and templates must go before the clips they point to. Clips found missing
 * are logged once, with the bookkeeping for that behind a mutex.
 */
#include "Code/scene/AnimLibrary.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <strings.h>

#include "Code/Core/NameKey.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/LoadingScreen.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClipUses.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/ClumpSkin.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgStream.h"
#include "Code/streaming/ResourceStreamer.h"
#include "OS/OsByteReader.h"
#include "OS/OsLog.h"

// The index into this table is the group number used everywhere else. The first kBuiltInGroupCount
// entries are the built-in groups, and AddGroupDefinition adds after them.
CAnimGroupDef CAnimLibrary::groupDefs[kGroupDefCount];
int32_t CAnimLibrary::groupCount = 0;
// Slots below blockCount are registered, which does not mean loaded: a block can have its name
// here before its file is read, or after its clips are gone.
CAnimBlock CAnimLibrary::blocks[kMaxBlocks];
int32_t CAnimLibrary::blockCount = 0;
// One table serves all blocks. A block owns the run of clipCount slots that starts at its
// firstClip, so a clip is found through its block and not by a number of its own.
CAnimClip CAnimLibrary::clips[kMaxClips];
// The first slot past the runs handed out so far. BlockForFile moves it up, and RemoveLastBlock
// moves it back.
int32_t CAnimLibrary::nextFreeClip = 0;
// Runs parallel to groupDefs, so entry i holds the templates of group i. Its length is fixed when
// Load allocates it.
CAnimTemplateGroup* CAnimLibrary::templateGroups = nullptr;
int32_t CAnimLibrary::templateGroupCount = 0;

namespace {

// Group name, then the name of the block that holds its clips. The position is the group number,
// so rows cannot be moved: kBuiltInRows and kVehicleRowsHeld follow the same order. A field holds
// 15 characters and the terminator, and "nvadaplaneanims" uses them all.
const char kBuiltInGroups[118][2][16] = {
    {"default", "ped"}, {"door", "ped"}, {"bikes", "bikes"}, {"bikev", "bikev"},
    {"bikeh", "bikeh"}, {"biked", "biked"}, {"wayfarer", "wayfarer"}, {"bmx", "bmx"},
    {"mtb", "mtb"}, {"choppa", "choppa"}, {"quad", "quad"}, {"python", "python"},
    {"pythonbad", "python"}, {"colt45", "colt45"}, {"colt_cop", "colt45"}, {"colt45pro", "colt45"},
    {"sawnoff", "colt45"}, {"sawnoffpro", "colt45"}, {"silenced", "silenced"}, {"shotgun", "shotgun"},
    {"shotgunbad", "shotgun"}, {"buddy", "buddy"}, {"buddybad", "buddy"}, {"uzi", "uzi"},
    {"uzibad", "uzi"}, {"rifle", "rifle"}, {"riflebad", "rifle"}, {"sniper", "rifle"},
    {"grenade", "grenade"}, {"flame", "flame"}, {"rocket", "rocket"}, {"spraycan", "spraycan"},
    {"goggles", "goggles"}, {"melee_1", "ped"}, {"melee_2", "fight_b"}, {"melee_3", "fight_c"},
    {"melee_4", "fight_d"}, {"bbbat_1", "baseball"}, {"gclub_1", "baseball"}, {"knife_1", "knife"},
    {"sword_1", "sword"}, {"dildo_1", "dildo"}, {"flowers_1", "flowers"}, {"csaw_1", "chainsaw"},
    {"kick_std", "fight_e"}, {"pistlwhp", "ped"}, {"medic", "medic"}, {"beach", "beach"},
    {"sunbathe", "sunbathe"}, {"playidles", "playidles"}, {"riot", "riot"}, {"strip", "strip"},
    {"gangs", "gangs"}, {"attractors", "attractors"}, {"player", "ped"}, {"fat", "fat"},
    {"muscular", "muscular"}, {"playerrocket", "ped"}, {"playerrocketf", "fat"}, {"playerrocketm", "muscular"},
    {"player2armed", "ped"}, {"player2armedf", "fat"}, {"player2armedm", "muscular"}, {"playerBBBat", "ped"},
    {"playerBBBatf", "fat"}, {"playerBBBatm", "muscular"}, {"playercsaw", "ped"}, {"playercsawf", "fat"},
    {"playercsawm", "muscular"}, {"playersneak", "ped"}, {"playerjetpack", "ped"}, {"swim", "swim"},
    {"drivebys", "drivebys"}, {"bike_dbz", "bike_dbz"}, {"cop_dbz", "cop_dvbyz"}, {"quad_dbz", "quad_dbz"},
    {"fat_tired", "fat"}, {"handsignal", "ghands"}, {"handsignalL", "ghands"}, {"lhand", "ghands"},
    {"rhand", "ghands"}, {"carry", "carry"}, {"carry05", "carry"}, {"carry105", "carry"},
    {"int_house", "int_house"}, {"int_office", "int_office"}, {"int_shop", "int_shop"}, {"stealth_kn", "knife"},
    {"stdcaramims", "ped"}, {"lowcaramims", "ped"}, {"trkcaranims", "truck"}, {"stdbikeanims", "ped"},
    {"sportbikeanims", "bikes"}, {"vespabikeanims", "bikev"}, {"harleybikeanims", "bikeh"}, {"dirtbikeanims", "biked"},
    {"wayfbikeanims", "wayfarer"}, {"bmxbikeanims", "bmx"}, {"mtbbikeanims", "mtb"}, {"choppabikeanims", "choppa"},
    {"quadbikeanims", "quad"}, {"vancaranims", "van"}, {"rustplaneanims", "rustler"}, {"coachcaranims", "coach"},
    {"buscaranims", "bus"}, {"dozercaranims", "dozer"}, {"kartcaranims", "kart"}, {"convcaranims", "ped"},
    {"mtrkcaranims", "truck"}, {"traincarranims", "coach"}, {"stdtallcaramims", "ped"}, {"hovercaranims", "vortex"},
    {"tankcaranims", "tank"}, {"bfinjcaramims", "BF_injection"}, {"learplaneanims", "shamal"}, {"harrplaneanims", "rustler"},
    {"stdcarupright", "ped"}, {"nvadaplaneanims", "nevada"},
};
// Clip names of group 0, placed by animation id: entry 49, "Gun_stand", is animation 49. A name
// may stand at several ids, as "KO_shot_front" does at 15 to 18, so those animations look for the
// same clip.
const char kDefaultGroupNames[191][24] = {
    "Walk_civi", "run_civi", "sprint_panic", "idle_stance", "roadcross", "walk_start",
    "run_stop", "run_stopR", "idle_hbhb", "idle_hbhb", "idle_tired", "idle_armed",
    "idle_chat", "idle_taxi", "Swim_Tread", "KO_shot_front", "KO_shot_front", "KO_shot_front",
    "KO_shot_front", "KO_shot_face", "KO_shot_stom", "gas_cwr", "KD_left", "KD_right",
    "KO_skid_front", "KO_spin_R", "KO_skid_back", "KO_spin_L", "SHOT_partial", "SHOT_leftP",
    "Shot_partial_B", "SHOT_rightP", "HIT_front", "HIT_L", "HIT_back", "HIT_R",
    "FLOOR_hit", "HIT_walk", "HIT_wall", "FLOOR_hit_f", "HIT_behind", "FightSH_FWD",
    "FightSH_Left", "FightSH_BWD", "FightSH_Right", "FightShF", "FightShB", "FIGHT2IDLE",
    "bomber", "Gun_stand", "GunMove_FWD", "GunMove_L", "GunMove_BWD", "GunMove_R",
    "Gun_2_Idle", "WEAPON_crouch", "GunCrouchFwd", "Crouch_Roll_L", "GunCrouchBwd", "Crouch_Roll_R",
    "CAR_sit", "CAR_Lsit", "CAR_sit_weak", "CAR_sit_pro", "CAR_sitp", "CAR_sitpLO",
    "DRIVE_L", "Drive_R", "Drive_LO_l", "Drive_LO_R", "Drive_L_weak", "Drive_R_weak",
    "Drive_L_pro", "Drive_R_pro", "Driveby_L", "Driveby_R", "DrivebyL_L", "DrivebyL_R",
    "CAR_LB", "CAR_LB_weak", "CAR_LB_pro", "DRIVE_BOAT", "DRIVE_BOAT_L", "DRIVE_BOAT_R",
    "DRIVE_BOAT_back", "Drive_L_slow", "Drive_R_slow", "Drive_L_weak_slow", "Drive_R_weak_slow", "Drive_L_pro_slow",
    "Drive_R_pro_slow", "Drive_truck", "Drive_truck_L", "Drive_truck_R", "Drive_truck_back", "Kart_drive",
    "Kart_L", "Kart_R", "Kart_LB", "BIKE_pickupR", "BIKE_pickupL", "BIKE_pullupR",
    "BIKE_pullupL", "BIKE_elbowL", "BIKE_elbowR", "BIKE_fall_off", "BIKE_fallR", "car_hookertalk",
    "CAR_crawloutRHS", "CAR_crawloutRHS", "CAR_rollout_LHS", "CAR_rollout_RHS", "Getup", "Getup",
    "Getup", "Getup_front", "JUMP_launch", "JUMP_launch_R", "JUMP_glide", "JUMP_land",
    "FALL_fall", "FALL_glide", "FALL_land", "FALL_collapse", "FALL_back", "FALL_front",
    "EV_step", "EV_dive", "CLIMB_jump", "CLIMB_idle", "CLIMB_Pull", "CLIMB_Stand",
    "CLIMB_Stand_finish", "CLIMB_jump_B", "CLIMB_jump2fall", "XPRESSscratch", "TURN_180", "Turn_L",
    "Turn_R", "ARRESTgun", "DROWN", "DUCK_cower", "handsup", "handsCOWER",
    "FUCKU", "PHONE_in", "PHONE_out", "PHONE_talk", "SEAT_down", "SEAT_up",
    "SEAT_idle", "ATM", "abseil", "walk_doorpartial", "facsurp", "facsurpm",
    "facurios", "facanger", "facanger", "facanger", "factalk", "facgum",
    "Tap_hand", "tap_handP", "Shove_Partial", "flee_lkaround_01", "endchat_01", "endchat_02",
    "endchat_03", "Smoke_in_car", "pass_Smoke_in_car", "dam_arml_frmbk", "dam_arml_frmft", "dam_arml_frmlt",
    "dam_armr_frmbk", "dam_armr_frmft", "dam_armr_frmrt", "dam_legl_frmbk", "dam_legl_frmft", "dam_legl_frmlt",
    "dam_legr_frmbk", "dam_legr_frmft", "dam_legr_frmrt", "dam_stomach_frmbk", "dam_stomach_frmft", "dam_stomach_frmlt",
    "dam_stomach_frmrt", "CAR_Dead_LHS", "CAR_Dead_RHS", "Car_tune_radio", "gang_gunstand",
};
// Animation id and flags. The rows are not strictly in id order: row 62 holds id 64 and row 64
// holds id 62. BuildTemplateGroups therefore takes the slot from the id and not from the row's
// position. The first row must keep the lowest id, as it is the base for slots.
const CAnimDescriptor kDefaultGroupDescriptors[191] = {
    {0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x1c}, {5, 0x40}, {6, 0x44}, {7, 0x44},
    {8, 0x12}, {9, 0x12}, {10, 0x16}, {11, 0x12}, {12, 0x12}, {13, 0x18}, {14, 0x6}, {15, 0x850},
    {16, 0x850}, {17, 0x850}, {18, 0x850}, {19, 0x50}, {20, 0x50}, {21, 0x56}, {22, 0x10}, {23, 0x10},
    {24, 0x10}, {25, 0x10}, {26, 0x810}, {27, 0x10}, {28, 0x418}, {29, 0x418}, {30, 0x418}, {31, 0x418},
    {32, 0x58}, {33, 0x18}, {34, 0x58}, {35, 0x18}, {36, 0x14}, {37, 0x58}, {38, 0x58}, {39, 0x814},
    {40, 0x18}, {41, 0x172}, {42, 0x1f2}, {43, 0x172}, {44, 0x1f2}, {45, 0x58}, {46, 0x58}, {47, 0x58},
    {48, 0x18}, {49, 0x2}, {50, 0x162}, {51, 0x1e2}, {52, 0x162}, {53, 0x1e2}, {54, 0x5c}, {55, 0x6},
    {56, 0x156}, {57, 0xd8}, {58, 0x156}, {59, 0xd8}, {60, 0x4}, {61, 0x4}, {64, 0x4}, {65, 0x4},
    {62, 0x4}, {63, 0x4}, {66, 0x1014}, {67, 0x1014}, {68, 0x1014}, {69, 0x1014}, {70, 0x1014}, {71, 0x1014},
    {72, 0x1014}, {73, 0x1014}, {74, 0x1014}, {75, 0x1014}, {76, 0x1014}, {77, 0x1014}, {78, 0x1014}, {79, 0x1014},
    {80, 0x1014}, {81, 0x1004}, {82, 0x1014}, {83, 0x1014}, {84, 0x1014}, {85, 0x1014}, {86, 0x1014}, {87, 0x1014},
    {88, 0x1014}, {89, 0x1014}, {90, 0x1014}, {91, 0x4}, {92, 0x1014}, {93, 0x1014}, {94, 0x1014}, {95, 0x4},
    {96, 0x1014}, {97, 0x1014}, {98, 0x1014}, {99, 0x18}, {100, 0x18}, {101, 0x18}, {102, 0x18}, {103, 0x18},
    {104, 0x18}, {105, 0x54}, {106, 0x54}, {107, 0x12}, {108, 0x18}, {109, 0x18}, {110, 0x8d4}, {111, 0x8d4},
    {112, 0x58}, {113, 0x58}, {114, 0x58}, {115, 0x858}, {116, 0x58}, {117, 0x58}, {118, 0x14}, {119, 0x58},
    {120, 0x16}, {121, 0x14}, {122, 0x58}, {123, 0x58}, {124, 0x14}, {125, 0x814}, {126, 0x58}, {127, 0x850},
    {128, 0x14}, {129, 0x16}, {130, 0x14}, {131, 0x14}, {132, 0x1c}, {133, 0x14}, {134, 0x1c}, {135, 0x218},
    {136, 0x18}, {137, 0x6}, {138, 0x6}, {139, 0x54}, {140, 0x10}, {141, 0x14}, {142, 0x50}, {143, 0x58},
    {144, 0x41c}, {145, 0x18}, {146, 0x418}, {147, 0x416}, {148, 0x1c}, {149, 0x1c}, {150, 0x1e}, {151, 0x1c},
    {152, 0x14}, {153, 0x1c}, {154, 0x8416}, {155, 0x8416}, {156, 0x8416}, {157, 0x8416}, {158, 0x8416}, {159, 0x8416},
    {160, 0x8416}, {161, 0x8416}, {162, 0x1014}, {163, 0x1014}, {164, 0x1c}, {165, 0x1c}, {166, 0x1c}, {167, 0x1c},
    {168, 0x1c}, {169, 0x41c}, {170, 0x41c}, {171, 0x18}, {172, 0x18}, {173, 0x18}, {174, 0x18}, {175, 0x18},
    {176, 0x18}, {177, 0x18}, {178, 0x18}, {179, 0x18}, {180, 0x18}, {181, 0x18}, {182, 0x18}, {183, 0x18},
    {184, 0x18}, {185, 0x18}, {186, 0x18}, {187, 0x14}, {188, 0x14}, {189, 0x1c}, {190, 0x6},
};

// A writable copy, since a definition's names can be filled in by AddGroupAnimName.
// ResetGroupDefinitions copies the constant table over it in one piece, so both must have the same
// shape.
char g_defaultNames[CAnimLibrary::kDefaultGroupAnimCount][CAnimLibrary::kAnimNameSize];

// Rows 1 to 117 of the built-in table. Rows of one role share animation ids and flags; a role's clip names are
// "<tag>_<base>" with the row's tag, so that rows reading one block bind clips of their own, except roles whose rows
// each have a block to themselves or whose names are the clips' own.
struct BuiltInRole {
    // Animation id of bases[0]; entry i has the id firstId + i.
    int32_t firstId;
    int32_t count;
    // Clip names without the row's tag. An empty string keeps a place for an id that has no clip.
    const char* const* bases;
    // Runs parallel to bases and is read with the same index, so both arrays need the same length.
    const int32_t* flags;
    // True when the row's tag and an underscore go before the base name.
    bool prefixed;
};

// The name and flag arrays below come in pairs, entry by entry. An insertion in the middle shifts
// the ids of the entries after it, because an id is the role's first id plus the position.
const char* const kDoorNames[] = {"door_lhinge", "door_rhinge"};
const int32_t kDoorFlags[] = {0x8, 0x8};

const char* const kBikeNames[] = {"ride",   "lean_l",    "lean_r",    "lean_fwd", "lean_back",
                                  "still",  "reverse",   "look_back", "hit",      "fall_off",
                                  "jump_off", "passenger", "get_off_back", "push", "wheelie"};
const int32_t kBikeFlags[] = {0x4,  0x1014, 0x1014, 0x1014, 0x1014, 0x1014, 0x1014, 0x1014,
                              0x18, 0x54,   0x18,   0x4,    0x18,   0x1014, 0x1014};

// Weapon rows may take only the first few of these: a count of 2 leaves out both reload clips, and
// a count of 1 leaves just "fire".
const char* const kWeaponNames[] = {"fire", "crouchfire", "reload", "crouchreload"};
const int32_t kWeaponFlags[] = {0x1c, 0x1c, 0x18, 0x18};
const char* const kThrowNames[] = {"throw_start", "throw_under", "throw_over"};
const int32_t kThrowFlags[] = {0x18, 0x18, 0x18};
const char* const kGogglesNames[] = {"puton"};
const int32_t kGogglesFlags[] = {0x18};

// Two rows start at offset 3, so the order matters: they get "strike_d" as their first animation,
// with id 217.
const char* const kMeleeNames[] = {"strike_a", "strike_b", "strike_c", "strike_d", "block",
                                   "hit_1",    "hit_2",    "hit_3",    "end",      "stance"};
const int32_t kMeleeFlags[] = {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x6};

const char* const kMedicNames[] = {"CPR"};
const int32_t kMedicFlags[] = {0x18};
const char* const kBeachNames[] = {"ParkSit_M_Loop", "Lay_Bac_Loop", "ParkSit_W_Loop", "bather", "SitnWait_loop_W"};
const int32_t kBeachFlags[] = {0x6, 0x6, 0x6, 0x6, 0x6};
const char* const kSunbatheNames[] = {"ParkSit_M_in",    "Lay_Bac_in",      "ParkSit_W_in",    "batherdown",
                                      "SitnWait_in_W",   "ParkSit_M_out",   "Lay_Bac_out",     "ParkSit_W_out",
                                      "batherup",        "SitnWait_out_W",  "ParkSit_M_IdleA", "ParkSit_M_IdleB",
                                      "ParkSit_M_IdleC", "ParkSit_W_IdleA", "ParkSit_W_IdleB", "ParkSit_W_IdleC"};
const int32_t kSunbatheFlags[] = {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18,
                                  0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18};
const char* const kIdleNames[] = {"stretch", "time", "shldr", "strleg"};
const int32_t kIdleFlags[] = {0x18, 0x18, 0x18, 0x18};
const char* const kRiotNames[] = {"riot_chant", "riot_punch", "riot_shout", "riot_angry",
                                  "riot_wave",  "riot_fist",  "riot_loop"};
const int32_t kRiotFlags[] = {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x6};
const char* const kStripNames[] = {"strip_a", "strip_b", "strip_c", "strip_d", "strip_e", "strip_f", "strip_loop"};
const int32_t kStripFlags[] = {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x6};
const char* const kGangNames[] = {"gang_talk_a", "gang_talk_b", "gang_talk_c", "gang_talk_d", "gang_talk_e",
                                  "gang_talk_f", "gang_talk_g", "gang_talk_h", "dealer_deal", "drugs_buy",
                                  "hndshkaa",    "Hndshkba",    "Hndshkca",    "Hndshkcb",    "Hndshkda",
                                  "Hndshkea",    "Hndshkfa",    "gang_point",  "gang_wave",   "gang_shrug",
                                  "gift_give",   "gift_get",    "box_hold",    "box_pass",    "leanIN",
                                  "leanIDLE",    "leanOUT"};
const int32_t kGangFlags[] = {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18,
                              0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x16, 0x18, 0x18, 0x6,  0x18};
const char* const kAttractorNames[] = {"att_look", "att_wait", "Stepsit_in", "Stepsit_out", "Stepsit_loop"};
const int32_t kAttractorFlags[] = {0x18, 0x6, 0x18, 0x18, 0x6};

const char* const kMoveNames[] = {"walk", "run", "sprint", "idle", "cross", "start"};
const int32_t kMoveFlags[] = {0x162, 0x162, 0x162, 0x2, 0x1c, 0x40};

const char* const kSwimNames[] = {"breast", "crawl", "dive_under", "under", "glide", "jump_out"};
const int32_t kSwimFlags[] = {0x6, 0x6, 0x18, 0x6, 0x18, 0x18};
// Left, right, front and back of the shooter, then the same four seen from the right-hand seat.
const char* const kDrivebyNames[] = {"l", "r", "fwd", "back", "rhs_r", "rhs_l", "rhs_fwd", "rhs_back"};
const int32_t kDrivebyFlags[] = {0x1014, 0x1014, 0x1014, 0x1014, 0x1014, 0x1014, 0x1014, 0x1014};
const char* const kTiredNames[] = {"fat_tired"};
const int32_t kTiredFlags[] = {0x16};
const char* const kCarryNames[] = {"pickup", "hold", "putdown"};
const int32_t kCarryFlags[] = {0x18, 0x16, 0x18};
const char* const kSignNames[] = {"a", "b", "c", "d", "e"};
const int32_t kSignFlags[] = {0x18, 0x18, 0x18, 0x18, 0x18};
const char* const kShopNames[] = {"shop_browse", "shop_pay", "shop_served"};
const int32_t kShopFlags[] = {0x18, 0x18, 0x18};
const char* const kOfficeNames[] = {"off_sit_in",  "off_sit_out", "off_type",   "off_read",  "off_drink",
                                    "off_watch",   "off_stretch", "off_yawn",   "off_phone"};
const int32_t kOfficeFlags[] = {0x18, 0x18, 0x6, 0x6, 0x6, 0x18, 0x18, 0x18, 0x18};
const char* const kHouseNames[] = {"hse_bed_in", "hse_bed_loop", "hse_bed_out", "hse_sofa_in", "hse_sofa_loop",
                                   "hse_sofa_out", "hse_chair_in", "hse_chair_out", "hse_chair_loop", "hse_point"};
const int32_t kHouseFlags[] = {0x18, 0x6, 0x18, 0x18, 0x6, 0x18, 0x18, 0x18, 0x6, 0x18};
const char* const kStealthNames[] = {"stealth_ready", "KILL_Knife_Player", "KILL_Knife_Ped_Damage",
                                     "KILL_Knife_Ped_Die"};
const int32_t kStealthFlags[] = {0x16, 0x18, 0x18, 0x18};

// The standard car group's clips by id, 351 to 390; the rear doors share the front doors' clips, and the ids
// this group has no clip for are empty.
const char* const kStdCarNames[] = {
    "CAR_align_LHS",     "CAR_align_RHS",     "CAR_alignHI_LHS",   "CAR_alignHI_RHS",   "CAR_open_LHS",
    "CAR_open_RHS",      "CAR_open_LHS",      "CAR_open_RHS",      "CAR_getin_LHS",     "CAR_getin_RHS",
    "CAR_getin_LHS",     "CAR_getin_RHS",     "",                  "CAR_pullout_LHS",   "CAR_pullout_RHS",
    "",                  "CAR_closedoor_LHS", "CAR_closedoor_RHS", "CAR_closedoor_LHS", "CAR_closedoor_RHS",
    "CAR_shuffle_RHS",   "CAR_shuffle_RHS",   "CAR_getout_LHS",    "CAR_getout_RHS",    "CAR_getout_LHS",
    "CAR_getout_RHS",    "",                  "CAR_jackedLHS",     "CAR_jackedRHS",     "CAR_close_LHS",
    "CAR_close_RHS",     "CAR_close_LHS",     "CAR_close_RHS",     "CAR_rollout_LHS",   "CAR_rollout_RHS",
    "CAR_rolldoor",      "CAR_fallout_LHS",   "CAR_fallout_RHS",   "CAR_doorlocked_LHS", "CAR_doorlocked_RHS"};
// The other vehicle groups' clips, in the same order under the row's tag, with a clip of their own where the
// standard group has none (getting in by the front entry, being pulled out of it, getting off backwards).
const char* const kVehicleNames[] = {
    "align_LHS",     "align_RHS",     "alignHI_LHS",   "alignHI_RHS",   "open_LHS",
    "open_RHS",      "open_LHS",      "open_RHS",      "getin_LHS",     "getin_RHS",
    "getin_LHS",     "getin_RHS",     "getin_front",   "pullout_LHS",   "pullout_RHS",
    "pullout_front", "closedoor_LHS", "closedoor_RHS", "closedoor_LHS", "closedoor_RHS",
    "shuffle_RHS",   "shuffle_RHS",   "getout_LHS",    "getout_RHS",    "getout_LHS",
    "getout_RHS",    "getout_back",   "jackedLHS",     "jackedRHS",     "close_LHS",
    "close_RHS",     "close_LHS",     "close_RHS",     "rollout_LHS",   "rollout_RHS",
    "rolldoor",      "fallout_LHS",   "fallout_RHS",   "doorlocked_LHS", "doorlocked_RHS"};
// Shared by kStdCar and kVehicle, so a change here reaches both. Entry 35, id 386, is the one that
// differs from 0xc.
const int32_t kVehicleFlags[] = {0xc, 0xc, 0xc, 0xc, 0xc, 0xc, 0xc, 0xc, 0xc, 0xc, 0xc,  0xc, 0xc, 0xc,
                                 0xc, 0xc, 0xc, 0xc, 0xc, 0xc, 0xc, 0xc, 0xc, 0xc, 0xc,  0xc, 0xc, 0xc,
                                 0xc, 0xc, 0xc, 0xc, 0xc, 0xc, 0xc, 0x1c, 0xc, 0xc, 0xc, 0xc};

// Takes the count from the names array alone. The flags array is not measured here, which is why
// the assertions after the roles are needed.
#define VRX_ROLE(first, names, flags, prefixed)                                                                     \
    BuiltInRole { first, static_cast<int32_t>(sizeof(names) / sizeof(names[0])), names, flags, prefixed }
// The first number is the role's first animation id. Roles that stand side by side in the id range
// must not grow into each other: kBeach has 239 to 243, kSunbathe 244 to 259 and kMedic 260.
const BuiltInRole kDoor = VRX_ROLE(192, kDoorNames, kDoorFlags, false);
const BuiltInRole kBike = VRX_ROLE(194, kBikeNames, kBikeFlags, false);
const BuiltInRole kWeapon = VRX_ROLE(224, kWeaponNames, kWeaponFlags, true);
const BuiltInRole kThrow = VRX_ROLE(228, kThrowNames, kThrowFlags, true);
// Starts at the same id as kWeapon. That causes no clash, since an id has meaning only within its
// group and a row has just one role.
const BuiltInRole kGoggles = VRX_ROLE(224, kGogglesNames, kGogglesFlags, true);
const BuiltInRole kMelee = VRX_ROLE(214, kMeleeNames, kMeleeFlags, true);
const BuiltInRole kMedic = VRX_ROLE(260, kMedicNames, kMedicFlags, false);
const BuiltInRole kBeach = VRX_ROLE(239, kBeachNames, kBeachFlags, false);
const BuiltInRole kSunbathe = VRX_ROLE(244, kSunbatheNames, kSunbatheFlags, false);
const BuiltInRole kIdles = VRX_ROLE(261, kIdleNames, kIdleFlags, false);
const BuiltInRole kRiot = VRX_ROLE(265, kRiotNames, kRiotFlags, false);
const BuiltInRole kStrip = VRX_ROLE(272, kStripNames, kStripFlags, false);
const BuiltInRole kGangs = VRX_ROLE(279, kGangNames, kGangFlags, false);
const BuiltInRole kAttractors = VRX_ROLE(306, kAttractorNames, kAttractorFlags, false);
const BuiltInRole kMove = VRX_ROLE(0, kMoveNames, kMoveFlags, true);
const BuiltInRole kSwim = VRX_ROLE(311, kSwimNames, kSwimFlags, true);
const BuiltInRole kDriveby = VRX_ROLE(231, kDrivebyNames, kDrivebyFlags, true);
// Uses id 10, which is also the id of "idle_tired" in group 0, so the same animation number can be
// asked for in either group.
const BuiltInRole kTired = VRX_ROLE(10, kTiredNames, kTiredFlags, false);
const BuiltInRole kCarry = VRX_ROLE(317, kCarryNames, kCarryFlags, true);
const BuiltInRole kSign = VRX_ROLE(320, kSignNames, kSignFlags, true);
const BuiltInRole kShop = VRX_ROLE(325, kShopNames, kShopFlags, false);
const BuiltInRole kOffice = VRX_ROLE(328, kOfficeNames, kOfficeFlags, false);
const BuiltInRole kHouse = VRX_ROLE(337, kHouseNames, kHouseFlags, false);
const BuiltInRole kStealth = VRX_ROLE(347, kStealthNames, kStealthFlags, false);
// The two vehicle roles cover the same 40 ids, 351 to 390, with the same flags. They differ in
// their names and in whether the tag is put in front.
const BuiltInRole kStdCar = VRX_ROLE(351, kStdCarNames, kVehicleFlags, false);
const BuiltInRole kVehicle = VRX_ROLE(351, kVehicleNames, kVehicleFlags, true);
#undef VRX_ROLE
// These stop the build when a flags array has another length than its names. Without them a short
// flags array would be read past its end while the built-in tables are filled. kVehicleFlags is
// checked twice because two roles use it.
static_assert(sizeof(kDoorNames) / sizeof(kDoorNames[0]) == sizeof(kDoorFlags) / sizeof(kDoorFlags[0]));
static_assert(sizeof(kBikeNames) / sizeof(kBikeNames[0]) == sizeof(kBikeFlags) / sizeof(kBikeFlags[0]));
static_assert(sizeof(kWeaponNames) / sizeof(kWeaponNames[0]) == sizeof(kWeaponFlags) / sizeof(kWeaponFlags[0]));
static_assert(sizeof(kThrowNames) / sizeof(kThrowNames[0]) == sizeof(kThrowFlags) / sizeof(kThrowFlags[0]));
static_assert(sizeof(kGogglesNames) / sizeof(kGogglesNames[0]) == sizeof(kGogglesFlags) / sizeof(kGogglesFlags[0]));
static_assert(sizeof(kMeleeNames) / sizeof(kMeleeNames[0]) == sizeof(kMeleeFlags) / sizeof(kMeleeFlags[0]));
static_assert(sizeof(kMedicNames) / sizeof(kMedicNames[0]) == sizeof(kMedicFlags) / sizeof(kMedicFlags[0]));
static_assert(sizeof(kBeachNames) / sizeof(kBeachNames[0]) == sizeof(kBeachFlags) / sizeof(kBeachFlags[0]));
static_assert(sizeof(kSunbatheNames) / sizeof(kSunbatheNames[0]) == sizeof(kSunbatheFlags) / sizeof(kSunbatheFlags[0]));
static_assert(sizeof(kIdleNames) / sizeof(kIdleNames[0]) == sizeof(kIdleFlags) / sizeof(kIdleFlags[0]));
static_assert(sizeof(kRiotNames) / sizeof(kRiotNames[0]) == sizeof(kRiotFlags) / sizeof(kRiotFlags[0]));
static_assert(sizeof(kStripNames) / sizeof(kStripNames[0]) == sizeof(kStripFlags) / sizeof(kStripFlags[0]));
static_assert(sizeof(kGangNames) / sizeof(kGangNames[0]) == sizeof(kGangFlags) / sizeof(kGangFlags[0]));
static_assert(sizeof(kAttractorNames) / sizeof(kAttractorNames[0]) == sizeof(kAttractorFlags) / sizeof(kAttractorFlags[0]));
static_assert(sizeof(kMoveNames) / sizeof(kMoveNames[0]) == sizeof(kMoveFlags) / sizeof(kMoveFlags[0]));
static_assert(sizeof(kSwimNames) / sizeof(kSwimNames[0]) == sizeof(kSwimFlags) / sizeof(kSwimFlags[0]));
static_assert(sizeof(kDrivebyNames) / sizeof(kDrivebyNames[0]) == sizeof(kDrivebyFlags) / sizeof(kDrivebyFlags[0]));
static_assert(sizeof(kTiredNames) / sizeof(kTiredNames[0]) == sizeof(kTiredFlags) / sizeof(kTiredFlags[0]));
static_assert(sizeof(kCarryNames) / sizeof(kCarryNames[0]) == sizeof(kCarryFlags) / sizeof(kCarryFlags[0]));
static_assert(sizeof(kSignNames) / sizeof(kSignNames[0]) == sizeof(kSignFlags) / sizeof(kSignFlags[0]));
static_assert(sizeof(kShopNames) / sizeof(kShopNames[0]) == sizeof(kShopFlags) / sizeof(kShopFlags[0]));
static_assert(sizeof(kOfficeNames) / sizeof(kOfficeNames[0]) == sizeof(kOfficeFlags) / sizeof(kOfficeFlags[0]));
static_assert(sizeof(kHouseNames) / sizeof(kHouseNames[0]) == sizeof(kHouseFlags) / sizeof(kHouseFlags[0]));
static_assert(sizeof(kStealthNames) / sizeof(kStealthNames[0]) == sizeof(kStealthFlags) / sizeof(kStealthFlags[0]));
static_assert(sizeof(kStdCarNames) / sizeof(kStdCarNames[0]) == sizeof(kVehicleFlags) / sizeof(kVehicleFlags[0]));
static_assert(sizeof(kVehicleNames) / sizeof(kVehicleNames[0]) == sizeof(kVehicleFlags) / sizeof(kVehicleFlags[0]));

// One row: its role, the first of the role's animations it takes and how many (bicycles ride without the last
// three, some weapons have fewer animations, the kick and pistol-whip styles only the last seven of a melee set).
struct BuiltInRow {
    // Points to one of the constant roles above, so many rows can share one set of names and
    // flags.
    const BuiltInRole* role;
    // Counted from the start of the role's arrays, and it moves the ids too: offset 3 in kMelee
    // gives a first id of 214 + 3 = 217. Offset plus count must stay within the role's count.
    int32_t offset;
    int32_t count;
};

// Entry i describes group i + 1, because group 0 has tables of its own. The table is constexpr so
// that BuiltInAnimTotal can add up its counts at compile time.
constexpr BuiltInRow kBuiltInRows[CAnimLibrary::kBuiltInGroupCount - 1] = {
    {&kDoor, 0, 2},                                                                                  // 1
    {&kBike, 0, 15}, {&kBike, 0, 15}, {&kBike, 0, 15}, {&kBike, 0, 15}, {&kBike, 0, 15},             // 2-6
    {&kBike, 0, 12}, {&kBike, 0, 12}, {&kBike, 0, 15}, {&kBike, 0, 15},                              // 7-10
    {&kWeapon, 0, 4}, {&kWeapon, 0, 4}, {&kWeapon, 0, 4}, {&kWeapon, 0, 4}, {&kWeapon, 0, 4},        // 11-15
    {&kWeapon, 0, 4}, {&kWeapon, 0, 4}, {&kWeapon, 0, 4}, {&kWeapon, 0, 4}, {&kWeapon, 0, 4},        // 16-20
    {&kWeapon, 0, 4}, {&kWeapon, 0, 4}, {&kWeapon, 0, 4}, {&kWeapon, 0, 4}, {&kWeapon, 0, 4},        // 21-25
    {&kWeapon, 0, 4}, {&kWeapon, 0, 1}, {&kThrow, 0, 3}, {&kWeapon, 0, 2}, {&kWeapon, 0, 4},         // 26-30
    {&kWeapon, 0, 2}, {&kGoggles, 0, 1},                                                             // 31-32
    {&kMelee, 0, 10}, {&kMelee, 0, 10}, {&kMelee, 0, 10}, {&kMelee, 0, 10}, {&kMelee, 0, 10},        // 33-37
    {&kMelee, 0, 10}, {&kMelee, 0, 10}, {&kMelee, 0, 10}, {&kMelee, 0, 10}, {&kMelee, 0, 10},        // 38-42
    {&kMelee, 0, 10}, {&kMelee, 3, 7}, {&kMelee, 3, 7},                                              // 43-45
    {&kMedic, 0, 1}, {&kBeach, 0, 5}, {&kSunbathe, 0, 16}, {&kIdles, 0, 4}, {&kRiot, 0, 7},          // 46-50
    {&kStrip, 0, 7}, {&kGangs, 0, 27}, {&kAttractors, 0, 5},                                         // 51-53
    {&kMove, 0, 6}, {&kMove, 0, 6}, {&kMove, 0, 6}, {&kMove, 0, 6}, {&kMove, 0, 6}, {&kMove, 0, 6},  // 54-59
    {&kMove, 0, 6}, {&kMove, 0, 6}, {&kMove, 0, 6}, {&kMove, 0, 6}, {&kMove, 0, 6}, {&kMove, 0, 6},  // 60-65
    {&kMove, 0, 6}, {&kMove, 0, 6}, {&kMove, 0, 6}, {&kMove, 0, 6}, {&kMove, 0, 6},                  // 66-70
    {&kSwim, 0, 6}, {&kDriveby, 0, 8}, {&kDriveby, 0, 4}, {&kDriveby, 0, 4}, {&kDriveby, 0, 4},      // 71-75
    {&kTired, 0, 1}, {&kSign, 0, 5}, {&kSign, 0, 5}, {&kSign, 0, 5}, {&kSign, 0, 5},                 // 76-80
    {&kCarry, 0, 3}, {&kCarry, 0, 3}, {&kCarry, 0, 3}, {&kHouse, 0, 10}, {&kOffice, 0, 9},           // 81-85
    {&kShop, 0, 3}, {&kStealth, 0, 4},                                                               // 86-87
    {&kStdCar, 0, 40}, {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, {&kVehicle, 0, 40},  // 88-92
    {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, // 93-97
    {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, // 98-102
    {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, // 103-107
    {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, // 108-112
    {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, {&kVehicle, 0, 40}, // 113-117
};

// The entry and exit ids each vehicle row (88 to 117) holds, as ranges; the others have no clip in that row.
struct HeldIds {
    // Both ends are included, and the numbers are animation ids, not positions in the names array.
    int32_t first, last;
};
// Leaves out 363, 366 and 377, which are just the three ids with an empty name in kStdCarNames.
constexpr HeldIds kCarHeld[] = {{351, 362}, {364, 365}, {367, 376}, {378, 390}};
// The car list cut off after 383, so trucks have none of the roll-out, fall-out and locked-door
// ids.
constexpr HeldIds kTruckHeld[] = {{351, 362}, {364, 365}, {367, 376}, {378, 383}};
// Used by row 91 alone. It shares no id with kMotorBikeHeld or kBicycleHeld: lining up and pulling
// out are here, getting on and off are in the rows of the single bikes.
constexpr HeldIds kBikeCommonHeld[] = {{351, 354}, {364, 366}, {387, 388}};
constexpr HeldIds kMotorBikeHeld[] = {{359, 363}, {373, 377}, {384, 385}};
// Differs from the motorbike list only in lacking 363, "getin_front".
constexpr HeldIds kBicycleHeld[] = {{359, 362}, {373, 377}, {384, 385}};
// Holds the second left and right pair of the open, get-in, close and get-out ids, which are the
// rear doors. The front-door ids have no clip in this row.
constexpr HeldIds kVanHeld[] = {{357, 358}, {361, 362}, {369, 370}, {375, 376}};
// Left-hand ids only, together with 386, "rolldoor". One-id ranges are written with first and last
// equal.
constexpr HeldIds kSmallPlaneHeld[] = {{351, 351}, {355, 355}, {359, 359}, {367, 367}, {373, 373}, {386, 386}};
constexpr HeldIds kHarrierHeld[] = {{355, 355}, {359, 359}, {367, 367}, {373, 373}, {386, 386}};
constexpr HeldIds kCoachHeld[] = {{355, 362}, {373, 376}};
constexpr HeldIds kBusHeld[] = {{355, 357}, {359, 361}, {364, 365}, {367, 367}, {369, 369},
                                {373, 375}, {378, 380}, {382, 382}};
constexpr HeldIds kDozerHeld[] = {{351, 354}, {359, 362}, {364, 365}, {373, 376}, {378, 379}};
constexpr HeldIds kKartHeld[] = {{359, 360}, {373, 374}};
constexpr HeldIds kTankHeld[] = {{351, 351}, {355, 355}, {359, 359}, {367, 367}, {373, 373}, {389, 389}};
constexpr HeldIds kJetHeld[] = {{351, 351}, {355, 355}, {359, 359}, {373, 373}};
constexpr HeldIds kBigPlaneHeld[] = {{359, 359}, {373, 373}};

// Keeps the length beside the pointer, since lists of different lengths stand in one table and a
// bare pointer would lose it.
struct HeldList {
    const HeldIds* ranges;
    int32_t count;
};
#define VRX_HELD(list) HeldList { list, static_cast<int32_t>(sizeof(list) / sizeof(list[0])) }
// Indexed by group number minus 88. The entries have to follow kBuiltInGroups from group 88 on:
// the thirteenth is for group 100, "quadbikeanims".
const HeldList kVehicleRowsHeld[CAnimLibrary::kBuiltInGroupCount - 88] = {
    VRX_HELD(kCarHeld),        VRX_HELD(kCarHeld),        VRX_HELD(kTruckHeld),      VRX_HELD(kBikeCommonHeld), // 88-91
    VRX_HELD(kMotorBikeHeld),  VRX_HELD(kMotorBikeHeld),  VRX_HELD(kMotorBikeHeld),  VRX_HELD(kMotorBikeHeld),  // 92-95
    VRX_HELD(kMotorBikeHeld),  VRX_HELD(kBicycleHeld),    VRX_HELD(kBicycleHeld),    VRX_HELD(kBicycleHeld),    // 96-99
    VRX_HELD(kMotorBikeHeld),  VRX_HELD(kVanHeld),        VRX_HELD(kSmallPlaneHeld), VRX_HELD(kCoachHeld),      // 100-103
    VRX_HELD(kBusHeld),        VRX_HELD(kDozerHeld),      VRX_HELD(kKartHeld),       VRX_HELD(kCarHeld),        // 104-107
    VRX_HELD(kTruckHeld),      VRX_HELD(kCoachHeld),      VRX_HELD(kCarHeld),        VRX_HELD(kKartHeld),       // 108-111
    VRX_HELD(kTankHeld),       VRX_HELD(kKartHeld),       VRX_HELD(kJetHeld),        VRX_HELD(kHarrierHeld),    // 112-115
    VRX_HELD(kCarHeld),        VRX_HELD(kBigPlaneHeld),                                                         // 116-117
};
#undef VRX_HELD

// Whether built-in row `row` has a clip for animation id `id`.
bool RowHoldsId(int32_t row, int32_t id)
{
    // Rows under 88 have no list, and the index below would be negative for them.
    if (row < 88)
        return true;
    const HeldList& held = kVehicleRowsHeld[row - 88];
    for (int32_t i = 0; i < held.count; ++i)
        if (id >= held.ranges[i].first && id <= held.ranges[i].last)
            return true;
    // With false, the slot still exists but its name stays empty. For example, row 106 holds 359,
    // 360, 373 and 374, and its other 36 slots are unnamed.
    return false;
}

// Has to stay constexpr, because its result is the size of the arrays that follow.
constexpr int32_t BuiltInAnimTotal()
{
    int32_t total = 0;
    // Counts the slots of unnamed ids as well, since a row reserves room for all the ids it
    // covers.
    for (const BuiltInRow& row : kBuiltInRows)
        total += row.count;
    return total;
}

// The names and descriptors of rows 1 to 117, back to back in row order; put back at every reset.
char g_builtInNames[BuiltInAnimTotal()][CAnimLibrary::kAnimNameSize];
// Runs parallel to g_builtInNames. A group's part of both arrays starts at the same index, which
// ResetGroupDefinitions works out.
CAnimDescriptor g_builtInDescriptors[BuiltInAnimTotal()];

// A row's tag: its first eight characters, which tell every row apart.
void RowClipName(char* out, const char* rowName, const char* base, bool prefixed)
{
    // The precision in the format cuts the row name to eight characters: "colt45pro" with "fire"
    // becomes "colt45pr_fire". What is too long for the field is cut by snprintf, which still ends
    // the string.
    if (!prefixed)
        std::snprintf(out, CAnimLibrary::kAnimNameSize, "%s", base);
    else
        std::snprintf(out, CAnimLibrary::kAnimNameSize, "%.8s_%s", rowName, base);
}

// At most size - 1 characters, the rest of the field zeroed.
void CopyName(char* to, const char* from, size_t size)
{
    // Looks at no more than size - 1 characters, so the source may be longer than the field. A
    // null source counts as empty.
    const size_t n = from ? strnlen(from, size - 1) : 0;
    // Skips the copy when nothing is to be copied, as memcpy must not be given a null source even
    // for zero bytes.
    if (n)
        std::memcpy(to, from, n);
    // n is at most size - 1, so at least one zero is written and the field is terminated. Clearing
    // the whole tail also removes what a longer earlier name left behind.
    std::memset(to + n, 0, size - n);
}

// The built-in rows' names and descriptors as a reset leaves them, worked out on first use.
struct BuiltInTables {
    char names[BuiltInAnimTotal()][CAnimLibrary::kAnimNameSize];
    CAnimDescriptor descriptors[BuiltInAnimTotal()];
};

// The table is built by the first call and kept until the program ends. Building on demand matters
// because the first call comes while static objects are still being set up.
const BuiltInTables& PristineBuiltIns()
{
    static const BuiltInTables* const tables = [] {
        // The parentheses zero the whole table, so names that are skipped below read as empty
        // strings.
        auto* t = new BuiltInTables();
        int32_t next = 0;
        // Starts at 1, since group 0 is not part of these tables.
        for (int32_t i = 1; i < CAnimLibrary::kBuiltInGroupCount; ++i) {
            const BuiltInRow& row = kBuiltInRows[i - 1];
            char tag[CAnimLibrary::kGroupNameSize];
            CopyName(tag, kBuiltInGroups[i][0], sizeof tag);
            // next moves on for unnamed slots too. If it did not, the names after a gap would
            // slide to a lower id.
            for (int32_t k = 0; k < row.count; ++k, ++next) {
                // Position within the role, not within the row. For row 44 it runs from 3 to 9,
                // which gives the ids 217 to 223.
                const int32_t a = row.offset + k;
                if (RowHoldsId(i, row.role->firstId + a))
                    RowClipName(t->names[next], tag, row.role->bases[a], row.role->prefixed);
                // The descriptor is written even when the id has no clip, so ids and flags stay
                // complete and a group file can later name the empty slot.
                t->descriptors[next] = {row.role->firstId + a, row.role->flags[a]};
            }
        }
        return t;
    }();
    return *tables;
}

// Its constructor fills the group table before main runs. It stands after the tables it uses
// because static objects in one source file are set up in the order of their definition.
struct BuiltInsOnStart {
    BuiltInsOnStart() { CAnimLibrary::ResetGroupDefinitions(); }
} g_builtInsOnStart;

} // namespace

// Brings all groups back to the built-in state and drops the added ones. Template groups and
// blocks are not touched, so templates built earlier remain until something else destroys them.
void CAnimLibrary::ResetGroupDefinitions()
{
    // Goes through the whole table and not just the first groupCount entries, so that a name array
    // held by a higher slot is freed too.
    for (CAnimGroupDef& def : groupDefs) {
        // Only arrays made by AddGroupDefinition may be deleted. The built-in groups point into
        // static arrays, for which delete[] would be an error.
        if (def.ownsNames)
            delete[] def.names;
        def = CAnimGroupDef{};
    }
    for (int32_t i = 0; i < kBuiltInGroupCount; ++i) {
        CAnimGroupDef& def = groupDefs[i];
        CopyName(def.name, kBuiltInGroups[i][0], kGroupNameSize);
        CopyName(def.blockName, kBuiltInGroups[i][1], kGroupNameSize);
        // With -1, group 1 gets its templates without a reference skeleton. The other built-in
        // groups have theirs matched against the skeleton of model 7.
        def.modelIndex = i == 1 ? -1 : 7;
    }
    // Undoes changes made to group 0's names through its definition.
    std::memcpy(g_defaultNames, kDefaultGroupNames, sizeof g_defaultNames);
    groupDefs[0].animCount = kDefaultGroupAnimCount;
    groupDefs[0].names = g_defaultNames;
    groupDefs[0].descriptors = kDefaultGroupDescriptors;
    // A group file may have named a row's empty slots: the rows get their own names back.
    const BuiltInTables& pristine = PristineBuiltIns();
    // Both copies come before the pointers are handed out below, so no definition ever shows names
    // from before the reset.
    std::memcpy(g_builtInNames, pristine.names, sizeof g_builtInNames);
    std::memcpy(g_builtInDescriptors, pristine.descriptors, sizeof g_builtInDescriptors);
    // Start of the next group's part in the shared arrays. Group 1 has two animations and takes
    // slots 0 and 1; group 2 has fifteen and takes 2 to 16.
    int32_t next = 0;
    for (int32_t i = 1; i < kBuiltInGroupCount; ++i) {
        const int32_t count = kBuiltInRows[i - 1].count;
        CAnimGroupDef& def = groupDefs[i];
        def.animCount = count;
        def.names = &g_builtInNames[next];
        def.descriptors = &g_builtInDescriptors[next];
        next += count;
    }
    groupCount = kBuiltInGroupCount;
}

// Adds a group whose names are still empty; the caller then calls AddGroupAnimName for each
// animation in order. The descriptors are kept by pointer and read again when templates are built,
// so they must outlive the definition. Null comes back for a negative count or a full table.
CAnimGroupDef* CAnimLibrary::AddGroupDefinition(const char* name, const char* blockName, int32_t modelIndex,
                                                int32_t count, const CAnimDescriptor* descriptors)
{
    if (count < 0)
        return nullptr;
    int32_t slot = groupCount;
    // Steps over slots that already have a name, so an occupied slot at or after groupCount is not
    // overwritten.
    while (slot < kGroupDefCount && groupDefs[slot].name[0])
        ++slot;
    if (slot >= kGroupDefCount)
        return nullptr;

    CAnimGroupDef& def = groupDefs[slot];
    // A slot with an empty name can still own an array from earlier use. It is freed here, before
    // the assignment below would lose the pointer.
    if (def.ownsNames)
        delete[] def.names;
    def = CAnimGroupDef{};
    CopyName(def.name, name, kGroupNameSize);
    CopyName(def.blockName, blockName, kGroupNameSize);
    def.modelIndex = modelIndex;
    def.animCount = count;
    def.descriptors = descriptors;
    // The parentheses zero the array, and AddGroupAnimName relies on that to find unused entries.
    // A count of 0 still makes one row.
    def.names = new char[count > 0 ? count : 1][kAnimNameSize]();
    def.ownsNames = true;
    ++groupCount;
    // Only the name of the following slot is cleared, which is enough to mark it as free for the
    // next call. The rest of that slot is cleaned up when it is taken.
    if (slot < kGroupDefCount - 1)
        groupDefs[slot + 1].name[0] = '\0';
    return &def;
}

// Puts the name into the first empty slot, so the order of the calls decides which animation gets
// which name. Names beyond the last slot are dropped without notice. On a built-in vehicle row it
// fills the gaps that row leaves.
void CAnimLibrary::AddGroupAnimName(CAnimGroupDef* def, const char* name)
{
    if (!def || !def->names)
        return;
    for (int32_t i = 0; i < def->animCount; ++i) {
        // An empty name leaves its slot looking unused, so the next call would write to the same
        // slot.
        if (!def->names[i][0]) {
            CopyName(def->names[i], name, kAnimNameSize);
            return;
        }
    }
}

// Checks against the size of the table and not against groupCount, so a slot that holds no group
// yet can be returned with an empty name.
CAnimGroupDef* CAnimLibrary::GetGroupDefinition(int32_t index)
{
    return index >= 0 && index < kGroupDefCount ? &groupDefs[index] : nullptr;
}

// The text belongs to the definition and changes when the slot is reset or used again.
const char* CAnimLibrary::GetGroupBlockName(int32_t index)
{
    const CAnimGroupDef* def = GetGroupDefinition(index);
    return def ? def->blockName : nullptr;
}

const CAnimDescriptor* CAnimLibrary::StandardDescriptors() { return kDefaultGroupDescriptors; }

namespace {
// The file each block was read from, when its reader was told.
char g_animBlockFiles[CAnimLibrary::kMaxBlocks][64];
// Waits here between SetBlockFileName and the next BlockForFile, which takes it over and clears
// it.
char g_nextAnimBlockFile[64];
// Guards the two flag arrays and the set of told clips. It is not recursive, so no function that
// locks it may be called while it is held.
std::mutex g_missingClipMutex;
// Set once a check was asked for. BuildTemplateGroups reads it to run the check again when the
// templates exist at last.
bool g_groupsGiven[CAnimLibrary::kGroupDefCount];
// Set when a group's check has run to its end, whether or not clips were missing, so the group is
// looked at only once.
bool g_groupsTold[CAnimLibrary::kGroupDefCount];
// The clips told missing at their use: group and name key (the id for a slot without a name).
std::set<uint64_t> g_clipsTold;
} // namespace

// Must be called just before the file is read, as the name goes to whichever block is read next.
// It serves only the log lines and is cut to 63 characters; null means no name.
void CAnimLibrary::SetBlockFileName(const char* fileName)
{
    std::snprintf(g_nextAnimBlockFile, sizeof g_nextAnimBlockFile, "%s", fileName ? fileName : "");
}

// Writes one log line listing the clips that a group's templates could not find. A call before the
// templates are built is remembered, and BuildTemplateGroups then makes it again.
void CAnimLibrary::CheckGroupClips(int32_t group)
{
    if (group < 0 || group >= kGroupDefCount)
        return;
    std::string missing;
    int32_t missingCount = 0;
    {
        std::lock_guard<std::mutex> lock(g_missingClipMutex);
        // Set before the test for built templates, since the early return below must still leave
        // this note.
        g_groupsGiven[group] = true;
        const CAnimTemplateGroup* built = GetTemplateGroup(group);
        // Returning here does not mark the group as told, so a later call can still do the check.
        if (g_groupsTold[group] || !built || built->numTemplates <= 0 || !built->block)
            return;
        const CAnimGroupDef& def = groupDefs[group];
        for (int32_t j = 0; j < def.animCount && j < built->numTemplates && def.names; ++j) {
            // A slot without a name expects no clip and is not counted as missing.
            if (!def.names[j][0] || built->templates[j].clip)
                continue;
            // A name several templates share is told once.
            bool seen = false;
            // Looks back for an equal name that is missing too. Four slots named "KO_shot_front"
            // without a clip count as one missing clip, not four.
            for (int32_t k = 0; k < j && !seen; ++k)
                seen = std::strncmp(def.names[k], def.names[j], kAnimNameSize) == 0 && !built->templates[k].clip;
            if (seen)
                continue;
            // Counts all missing names but lists only the first eight, to keep the line readable.
            // With eleven missing, eight are named and "3 more" is added.
            if (++missingCount <= 8)
                missing += std::string(missing.empty() ? "\"" : ", \"") + def.names[j] + '"';
        }
        // The lock ends with this block, so the log text is put together and written without
        // holding it.
        g_groupsTold[group] = true;
    }
    if (missingCount == 0)
        return;
    const CAnimGroupDef& def = groupDefs[group];
    const CAnimTemplateGroup* built = GetTemplateGroup(group);
    // The position within the blocks array gives the block's index, which is also the index of its
    // file name.
    const int32_t blockIndex = static_cast<int32_t>(built->block - blocks);
    const char* file = blockIndex >= 0 && blockIndex < kMaxBlocks ? g_animBlockFiles[blockIndex] : "";
    const int32_t more = missingCount > 8 ? missingCount - 8 : 0;
    OsLogFormat("anim group %d \"%s\": animation block \"%s\"%s%s%s has no clip %s%s%s; its peds do not play %s", group,
                def.name, built->block->name, file[0] ? " (file " : "", file, file[0] ? ")" : "", missing.c_str(),
                more ? " and " : "", more ? (std::to_string(more) + " more").c_str() : "",
                missingCount == 1 ? "it" : "them");
}

// True means the clip is missing; the log line is written only the first time. False means the
// clip is there, the group gives nothing to judge by, or its block is still to be read.
bool CAnimLibrary::TellIfClipMissing(int32_t group, int32_t animId)
{
    const CAnimGroupDef* def = GetGroupDefinition(group);
    if (!def || !def->names || !def->descriptors || def->animCount <= 0)
        return false;
    // Ids count from the group's first descriptor. In group 28, which starts at 228, animation 229
    // is slot 1. An id outside the group's range gets an empty name and is reported as unnamed.
    const int32_t slot = animId - def->descriptors[0].animId;
    const char* name = slot >= 0 && slot < def->animCount ? def->names[slot] : "";
    const int32_t blockIndex = GetBlockIndex(def->blockName);
    const CAnimBlock* block = GetBlock(blockIndex);
    const CAnimTemplateGroup* built = GetTemplateGroup(group);
    // A registered block whose clips or templates are not in place yet says nothing about the
    // clip. A block that is not registered at all does not return here and is reported as absent
    // from the data.
    if (block && (!block->loaded || !built || built->numTemplates <= 0))
        return false;   // still to be read
    if (block && name[0]) {
        const CAnimAssocTemplate* t = GetTemplate(group, animId);
        if (t && t->clip)
            return false;
    }
    // The name is the key where there is one, so ids that share a name are told once per group.
    // Without a name the id itself has to tell the slots apart.
    const uint32_t key = name[0] ? NameKeyUpperCase(name) : static_cast<uint32_t>(animId);
    {
        std::lock_guard<std::mutex> lock(g_missingClipMutex);
        // The group fills the upper 32 bits and the key the lower 32, so one set serves all
        // groups. A failed insert means the line was already written, and the answer is still
        // true.
        if (!g_clipsTold.insert(static_cast<uint64_t>(group) << 32 | key).second)
            return true;
    }
    // May be null, in which case the message says that peds go on without the clip.
    const char* lost = CAnimClipUses::Lost(group, animId);
    const std::string without = lost ? std::string("without it the player cannot ") + lost
                                     : std::string("peds go on without it");
    const char* file = block && blockIndex < kMaxBlocks ? g_animBlockFiles[blockIndex] : "";
    const std::string from = !block     ? std::string("the data has no animation block \"") + def->blockName + "\", so it"
                             : file[0] ? std::string("animation block \"") + block->name + "\" (file " + file + ")"
                                       : std::string("animation block \"") + block->name + "\"";
    if (name[0])
        OsLogFormat("anim group %d \"%s\": %s has no clip \"%s\" (animation %d); %s", group, def->name,
                    from.c_str(), name, animId, without.c_str());
    else
        OsLogFormat("anim group %d \"%s\" names no clip for animation %d; %s", group, def->name, animId,
                    without.c_str());
    return true;
}

// Blocks, clips and files

void CAnimLibrary::StaticInit()
{
    // Destroy comes first because it frees the keys and the cache entry; assigning a fresh clip
    // over them would lose both. The assignment then clears the name, which Destroy keeps.
    for (CAnimClip& clip : clips) {
        clip.Destroy();
        clip = CAnimClip();
    }
    for (CAnimBlock& block : blocks)
        block = CAnimBlock{};
}

// Starts the tables anew without freeing any clip. Keys still held by a slot are released when a
// reader next fills it, since both readers call Destroy on the slot first.
void CAnimLibrary::Initialise()
{
    nextFreeClip = 0;
    blockCount = 0;
    ResetGroupDefinitions();
    {
        std::lock_guard<std::mutex> lock(g_missingClipMutex);
        // Lets a missing clip be told again after a restart of the library.
        g_clipsTold.clear();
    }
    CAnimClipCache::Init();
}

// Reads the main block and builds the templates of the groups whose blocks are loaded. Groups have
// to be defined before this call, as the template array gets its length here. If the file cannot
// be read, the array is still made but the answer is false.
bool CAnimLibrary::Load()
{
    bool ok = false;
    if (SgStream* stream = SgStreamOpen(SG_STREAM_FILENAME, SG_STREAM_READ, "ANIM\\PED.IFP")) {
        SetBlockFileName("ANIM\\PED.IFP");
        ok = ReadAnimFile(stream, true, nullptr);
        SgStreamClose(stream, nullptr);
    }
    delete[] templateGroups;
    // Uses nothrow so that running out of memory gives null and a false result instead of an
    // exception.
    templateGroups = new (std::nothrow) CAnimTemplateGroup[static_cast<size_t>(groupCount)];
    // A count of 0 after a failed allocation keeps the loops and lookups away from the null array.
    templateGroupCount = templateGroups ? groupCount : 0;
    BuildTemplateGroups();
    return ok && templateGroups;
}

namespace {

// A reference skeleton made from a model definition; null when the model has no clump.
SgClump* MakeReferenceClump(CModelDef* def)
{
    if (!def)
        return nullptr;
    // The instance is treated as a clump further down, which holds only for these model types.
    if (!IsClumpModelType(def->GetModelType()))
        return nullptr;
    SgClump* clump = reinterpret_cast<SgClump*>(def->CreateInstance());
    // Sets up the clump's animation data before it is used for matching names to bones. The caller
    // owns the clump and has to destroy it.
    if (clump)
        AnimClumpInitialise(clump);
    return clump;
}

// Fixed-size name field to a terminated string.
void CopyField(char* to, size_t toSize, const uint8_t* from, size_t fromSize)
{
    // Leaves room for the terminator. A full 24-byte field without a zero, copied to a 24-byte
    // buffer, keeps 23 characters.
    const size_t n = fromSize < toSize - 1 ? fromSize : toSize - 1;
    size_t i = 0;
    // Stops at the first zero in the source, so leftover bytes behind a short name are not taken.
    // Unlike CopyName, it leaves the rest of the target as it was.
    for (; i < n && from[i]; ++i)
        to[i] = static_cast<char>(from[i]);
    to[i] = '\0';
}

// A short read counts as a failure, though the bytes that were there have been consumed and may
// have been written.
bool ReadBytes(SgStream* stream, void* to, uint32_t size) { return SgStreamRead(stream, to, size) == size; }

// On failure the target keeps its old value, so callers set a starting value first.
bool ReadI32(SgStream* stream, int32_t* value)
{
    uint8_t b[4];
    if (!ReadBytes(stream, b, 4))
        return false;
    *value = static_cast<int32_t>(OsReadLE32(b));
    return true;
}

inline int32_t LoadI32(const uint8_t* p) { return static_cast<int32_t>(OsReadLE32(p)); }

// Counts the stream cannot hold are refused before anything is allocated for them.
bool Fits(SgStream* stream, int64_t count, int64_t size)
{
    // Refuses negative counts here, so the readers need no separate test for them before
    // allocating.
    if (count < 0 || size < 0)
        return false;
    // The product is made in 64 bits, where two 32-bit values cannot overflow. In 32 bits a huge
    // count could wrap round to a small number and pass.
    return count * size <= static_cast<int64_t>(SgStreamBytesLeft(stream));
}

// A tagged section: header then its content, the size rounded up to 4.
struct CSection {
    // Four characters without a terminator, so it has to be compared with memcmp over 4 bytes and
    // not as a string.
    char tag[4];
    int32_t size;
};

bool ReadSectionHeader(SgStream* stream, CSection* section)
{
    uint8_t b[8];
    if (!ReadBytes(stream, b, 8))
        return false;
    std::memcpy(section->tag, b, 4);
    const int32_t size = LoadI32(b + 4);
    // The upper limit keeps the addition of 3 below from overflowing.
    if (size < 0 || size > INT32_MAX - 3)
        return false;
    // Content is padded to a multiple of 4: a size of 30 becomes 32, and 32 stays 32. Reading by
    // the unrounded size would put the next header out of step.
    section->size = (size + 3) & ~3;
    return true;
}

// The header and the whole content of a section of at least `minSize` bytes.
uint8_t* ReadSection(SgStream* stream, int32_t minSize, int32_t* size)
{
    CSection section;
    // Checks size and room before allocating. The minimum lets the callers read their fixed fields
    // without checking the length again.
    if (!ReadSectionHeader(stream, &section) || section.size < minSize || !Fits(stream, section.size, 1))
        return nullptr;
    // An empty section gets a block of one byte, so a null result always means failure. The caller
    // frees the block with GameFree.
    auto* data = static_cast<uint8_t*>(GameMalloc(section.size ? static_cast<size_t>(section.size) : 1));
    if (!data)
        return nullptr;
    if (!ReadBytes(stream, data, static_cast<uint32_t>(section.size))) {
        GameFree(data);
        return nullptr;
    }
    *size = section.size;
    return data;
}

// Reads past the 8 bytes of a header and not past its content, so the reader goes on with the
// sections nested inside.
bool SkipSectionHeader(SgStream* stream)
{
    uint8_t b[8];
    return ReadBytes(stream, b, 8);
}

void StorePacked(uint8_t* dst, const float q[4], float time, const float* t)
{
    int16_t packed[8];
    // Quantising drops the fraction, so 0.5 becomes 2048 exactly while finer values lose what is
    // below 1/4096.
    for (int i = 0; i < 4; ++i)
        packed[i] = AnimQuantise(q[i] * kAnimRotationScale);
    // The added half makes the cut round to the nearest sixtieth of a second. A time of 0.0333
    // gives 1.998, which would be cut to 1; with the half it is 2.498 and becomes 2.
    packed[4] = AnimQuantise(time * kAnimTimeScale + 0.5f);
    // Without a translation the last three values stay unset, and the copy below does not reach
    // them.
    if (t) {
        for (int i = 0; i < 3; ++i)
            packed[5 + i] = AnimQuantise(t[i] * kAnimTranslationScale);
    }
    // 16 or 10 bytes, the sizes that KeySize gives for compressed keys. Writing more would run
    // into the next key, as the keys are packed without gaps.
    std::memcpy(dst, packed, t ? 16 : 10);
}

// Writes the 20- or 32-byte layout that the sequence's accessors expect: rotation at 0, time at
// 16, translation at 20. In the source data the time comes last, so this also changes the order.
void StoreFloat(uint8_t* dst, const float q[4], float time, const float* t)
{
    std::memcpy(dst, q, 16);
    std::memcpy(dst + 16, &time, 4);
    if (t)
        std::memcpy(dst + 20, t, 12);
}

} // namespace

// Gives a name its index before any clip is read. Registering the same name again returns the
// index it already has, and -1 means the block table is full.
int32_t CAnimLibrary::RegisterBlock(const char* name)
{
    const int32_t existing = GetBlockIndex(name);
    if (existing >= 0)
        return existing;
    if (blockCount >= kMaxBlocks)
        return -1;
    CAnimBlock& block = blocks[blockCount];
    block = CAnimBlock{};
    CopyName(block.name, name, sizeof block.name);
    // Only a provisional value, as other blocks may take slots before this one is read.
    // BlockForFile sets it again at the first read.
    block.firstClip = nextFreeClip;
    // Stands for "no built-in group", being one past the last valid number.
    block.groupIndex = kBuiltInGroupCount;
    // Several groups may read one block, and the first one is kept. For "ped" that is group 0,
    // although group 1 and many later ones name it too.
    for (int32_t i = 0; i < kBuiltInGroupCount; ++i) {
        if (strcasecmp(groupDefs[i].blockName, block.name) == 0) {
            block.groupIndex = i;
            break;
        }
    }
    return blockCount++;
}

CAnimBlock* CAnimLibrary::FindBlock(const char* name) { return GetBlock(GetBlockIndex(name)); }

int32_t CAnimLibrary::GetBlockIndex(const char* name)
{
    if (!name)
        return -1;
    char key[kGroupNameSize];
    // The name asked for is cut in the same way before comparing, so a longer name still finds its
    // block.
    CopyName(key, name, sizeof key);   // names are stored cut to 15 characters
    for (int32_t i = 0; i < blockCount; ++i) {
        // Case does not matter, so the spelling in a file may differ from the one in the group
        // table.
        if (strcasecmp(blocks[i].name, key) == 0)
            return i;
    }
    return -1;
}

// An index without a block is ignored, here and in RemoveBlockRef.
void CAnimLibrary::AddBlockRef(int32_t index)
{
    if (CAnimBlock* block = GetBlock(index))
        ++block->references;
}

// Only counts. Nothing is unloaded when the number reaches 0; that decision lies with the caller.
void CAnimLibrary::RemoveBlockRef(int32_t index)
{
    if (CAnimBlock* block = GetBlock(index))
        --block->references;
}

int32_t CAnimLibrary::GetBlockRefCount(int32_t index)
{
    const CAnimBlock* block = GetBlock(index);
    // An unknown block and an unused one both give 0.
    return block ? block->references : 0;
}

// Looks up by the key of the upper-cased name, so case does not matter here either.
CAnimClip* CAnimLibrary::FindClipInBlock(const char* name, int32_t blockIndex)
{
    return FindClipInBlockByKey(NameKeyUpperCase(name), blockIndex);
}

CAnimClip* CAnimLibrary::FindClipInBlockByKey(uint32_t key, int32_t blockIndex)
{
    const CAnimBlock* block = GetBlock(blockIndex);
    if (!block)
        return nullptr;
    // Searches the block's own run of slots only, so clips of the same name in different blocks do
    // not mix. The first match is returned.
    for (int32_t i = 0; i < block->clipCount; ++i) {
        CAnimClip* clip = GetClip(block->firstClip + i);
        if (clip && clip->nameKey == key)
            return clip;
    }
    return nullptr;
}

CAnimTemplateGroup* CAnimLibrary::GetTemplateGroup(int32_t group)
{
    // Can be null for a valid group number, namely before Load has made the array or for a group
    // added after it.
    return group >= 0 && group < templateGroupCount ? &templateGroups[group] : nullptr;
}

CAnimAssocTemplate* CAnimLibrary::GetTemplate(int32_t group, int32_t id)
{
    CAnimTemplateGroup* g = GetTemplateGroup(group);
    // Tests the id against both ends of the group's range, as GetTemplate on the group is then
    // called with an id known to be inside. A group without templates fails the last test.
    if (!g || id < g->firstAnimId || id - g->firstAnimId >= g->numTemplates)
        return nullptr;
    return g->GetTemplate(id);
}

// Can be called after each block load: it builds only groups that have no templates yet and whose
// block is loaded, and leaves the others for a later call.
void CAnimLibrary::BuildTemplateGroups()
{
    // groupCount may have grown since the template array was made, so both limits are needed.
    for (int32_t i = 0; i < groupCount && i < templateGroupCount; ++i) {
        const CAnimGroupDef& def = groupDefs[i];
        const CAnimBlock* block = FindBlock(def.blockName);
        CAnimTemplateGroup& group = templateGroups[i];
        if (!block || !block->loaded || group.numTemplates > 0 || def.animCount <= 0 || !def.names)
            continue;
        SgClump* clump = def.modelIndex != -1 ? MakeReferenceClump(CModelDefStore::Get(def.modelIndex)) : nullptr;
        group.groupId = i;
        // The base for turning ids into slots. A group without descriptors counts its ids from 0.
        group.firstAnimId = def.descriptors ? def.descriptors[0].animId : 0;
        group.InitFromNames(def.blockName, clump, def.names, def.animCount);
        if (def.descriptors) {
            for (int32_t k = 0; k < def.animCount; ++k) {
                // Matches by id because descriptors may be out of order. For group 0 the
                // descriptor in row 62 has id 64, so its flags go to slot 64.
                const int32_t slot = def.descriptors[k].animId - group.firstAnimId;
                // A descriptor whose id falls outside the templates is passed over, so it cannot
                // write beyond the array.
                if (slot >= 0 && slot < group.numTemplates)
                    group.templates[slot].flags |= static_cast<uint16_t>(def.descriptors[k].flags);
            }
        }
        // Copied out so that the lock is released before CheckGroupClips, which locks the same
        // mutex. Calling it inside the block would hang.
        bool given;
        {
            std::lock_guard<std::mutex> lock(g_missingClipMutex);
            given = g_groupsGiven[i];
        }
        if (given)
            CheckGroupClips(i);
        // The skeleton was needed only while the templates were built and is made anew for each
        // group.
        if (clump) {
            // Skinned instances pass the skin release step first: their bone-frame animation goes with it.
            ReleaseClumpSkinStorage(clump);
            SgClumpDestroy(clump);
        }
    }
}

// Has to run before the block's clips are destroyed, since templates hold pointers to them.
void CAnimLibrary::DestroyTemplateGroupsOf(const CAnimBlock* block)
{
    for (int32_t i = 0; i < templateGroupCount; ++i) {
        if (templateGroups[i].block == block)
            templateGroups[i].Destroy();
    }
}

// Unloads the clips but keeps the block's name, first slot and clip count. When the file is read
// again, the clips go back into the same slots.
void CAnimLibrary::RemoveBlock(int32_t index)
{
    CAnimBlock* block = GetBlock(index);
    if (!block)
        return;
    DestroyTemplateGroupsOf(block);
    for (int32_t i = 0; i < block->clipCount; ++i)
        if (CAnimClip* clip = GetClip(block->firstClip + i))
            clip->Destroy();
    // With this cleared, BuildTemplateGroups skips the groups that use the block until it is read
    // again.
    block->loaded = 0;
    block->references = 0;
}

// Unlike RemoveBlock, this gives up the block's place in the table and its clip slots. Indexes to
// the block held elsewhere are no longer valid afterwards.
void CAnimLibrary::RemoveLastBlock()
{
    if (blockCount <= 0)
        return;
    CAnimBlock& block = blocks[--blockCount];
    DestroyTemplateGroupsOf(&block);
    nextFreeClip = block.firstClip;
    for (int32_t i = 0; i < block.clipCount; ++i)
        if (CAnimClip* clip = GetClip(block.firstClip + i))
            clip->Destroy();
    block.loaded = 0;
}

// Goes through the streamer for the whole range of animation block ids, and does not touch the
// tables here directly.
void CAnimLibrary::RemoveAllBlocks()
{
    for (int32_t i = 0; i < kAnimBlockCount; ++i)
        CResourceStreamer::RemoveResource(kFirstAnimBlockId + i);
}

// Clips are destroyed before the cache is shut down, since a clip's Destroy gives back its cache
// entry. The blocks stay registered and are only marked as not loaded.
void CAnimLibrary::Shutdown()
{
    for (int32_t i = 0; i < nextFreeClip && i < kMaxClips; ++i)
        clips[i].Destroy();
    CAnimClipCache::Shutdown();
    delete[] templateGroups;
    templateGroups = nullptr;
    templateGroupCount = 0;
    for (int32_t i = 0; i < blockCount; ++i)
        blocks[i].loaded = 0;
}

// Finds or registers the block for a file and makes sure that it has slots for count clips. Null
// means a negative count, a full table or a file too large for the block's run.
CAnimBlock* CAnimLibrary::BlockForFile(const char* name, int32_t count)
{
    if (count < 0)
        return nullptr;
    CAnimBlock* block = FindBlock(name);
    if (!block) {
        block = GetBlock(RegisterBlock(name));
        if (!block)
            return nullptr;
    }
    // The first read with clips fixes the size of the run. Later reads may bring fewer clips but
    // not more: a block first read with 10 accepts 8 and refuses 11.
    if (block->clipCount == 0) {
        // Written as a subtraction because adding a very large count to nextFreeClip could
        // overflow.
        if (count > kMaxClips - nextFreeClip)
            return nullptr;   // the clip table is full
        block->firstClip = nextFreeClip;
        block->clipCount = count;
    } else if (count > block->clipCount) {
        return nullptr;   // the file would spill into the next block's slots
    }
    block->loaded = 1;
    const int32_t index = static_cast<int32_t>(block - blocks);
    // Hands the waiting file name to this block and clears it, so it cannot be credited to the
    // next one.
    std::memcpy(g_animBlockFiles[index], g_nextAnimBlockFile, sizeof g_animBlockFiles[index]);
    g_nextAnimBlockFile[0] = '\0';
    if (block->firstClip + block->clipCount > nextFreeClip)
        nextFreeClip = block->firstClip + block->clipCount;
    return block;
}

// Reads 8 bytes, a tag and a size, and chooses the reader by the tag. The compress flag and the
// list of exceptions go only to the tagged reader, as a packed file states the layout of each
// sequence itself.
bool CAnimLibrary::ReadAnimFile(SgStream* stream, bool compress, const char (*uncompressedNames)[kUncompressedNameSize])
{
    uint8_t header[8];
    if (!stream || !ReadBytes(stream, header, 8))
        return false;
    if (std::memcmp(header, "ANP2", 4) == 0)
        return ReadPacked(stream, false);
    if (std::memcmp(header, "ANP3", 4) == 0)
        return ReadPacked(stream, true);
    // The 8 bytes already read were the outer section's header, so the tagged reader starts at the
    // first section inside it.
    return ReadTagged(stream, compress, uncompressedNames);
}

// Reads clips whose keys can be copied straight into memory. ANP3 files also give the size of each
// clip's key data, which lets all sequences share one allocation.
bool CAnimLibrary::ReadPacked(SgStream* stream, bool anp3)
{
    uint8_t nameField[24];
    int32_t count = 0;
    // The smallest space a clip takes: a 24-byte name and a count make 28, and the two further
    // fields of ANP3 make 36. A count too large for the rest of the file is refused before slots
    // are taken.
    if (!ReadBytes(stream, nameField, 24) || !ReadI32(stream, &count) || !Fits(stream, count, anp3 ? 36 : 28))
        return false;
    char blockName[24];
    CopyField(blockName, sizeof blockName, nameField, 24);
    CAnimBlock* block = BlockForFile(blockName, count);
    if (!block)
        return false;
    const int32_t blockIndex = static_cast<int32_t>(block - blocks);

    for (int32_t a = 0; a < count; ++a) {
        CAnimClip& clip = clips[block->firstClip + a];
        // The slot may still hold a clip from an earlier read, whose keys have to be freed first.
        clip.Destroy();
        int32_t numSequences = 0, dataSize = 0, fileFlags = 0;
        if (!ReadBytes(stream, nameField, 24) || !ReadI32(stream, &numSequences))
            return false;
        if (anp3 && (!ReadI32(stream, &dataSize) || !ReadI32(stream, &fileFlags)))
            return false;
        char clipName[24];
        CopyField(clipName, sizeof clipName, nameField, 24);
        clip.SetName(clipName);
        clip.blockIndex = blockIndex;
        clip.directCompressed = 0;
        // 36 is the size of a sequence header: a 24-byte name and three 4-byte fields.
        if (!Fits(stream, numSequences, 36) || (anp3 && !Fits(stream, dataSize, 1)) ||
            !clip.AllocateSequences(numSequences))
            return false;
        // Holds only for a clip without sequences, as the first sequence below sets the value
        // again from its own type.
        clip.compressed = static_cast<uint8_t>(fileFlags & 1);

        uint8_t* shared = nullptr;
        if (anp3 && numSequences > 0) {
            shared = static_cast<uint8_t*>(GameMalloc(dataSize ? static_cast<size_t>(dataSize) : 1));
            if (!shared) {
                clip.Destroy();
                return false;
            }
            // The first sequence owns the block from here on, so a failure below frees it with the clip.
            clip.sequences[0].SetNumKeys(0, false, false, shared);
        }
        // Bytes of the shared block handed out so far. It is 0 for the first sequence, whose keys
        // must stand at the start of the block because the block is freed through them.
        size_t used = 0;
        int32_t firstKnown = -1;   // key layout of the first sequence with keys of a known type: 1 compressed
        bool mixed = false;
        for (int32_t s = 0; s < numSequences; ++s) {
            CAnimSequence& seq = clip.sequences[s];
            int32_t type = 0, numKeys = 0, boneId = -1;
            if (!ReadBytes(stream, nameField, 24) || !ReadI32(stream, &type) || !ReadI32(stream, &numKeys) ||
                !ReadI32(stream, &boneId)) {
                clip.Destroy();
                return false;
            }
            char boneName[24];
            CopyField(boneName, sizeof boneName, nameField, 24);
            // Types 1 and 2 are float keys, 3 and 4 are 16-bit keys, and the even ones have a
            // translation. Other types are accepted, but as sequences without keys.
            const bool known = type >= 1 && type <= 4;
            const bool translation = type == 2 || type == 4;
            const bool compressed = type == 3 || type == 4;
            if (s == 0)
                clip.compressed = type != 1 && type != 2;
            if (known) {
                // The first known type sets the layout to compare with. Unknown types bring no
                // keys and so cannot make a clip mixed.
                if (firstKnown < 0)
                    firstKnown = compressed ? 1 : 0;
                else if (firstKnown != (compressed ? 1 : 0))
                    mixed = true;
            }
            if (!known)
                numKeys = 0;
            const size_t keySize = CAnimSequence::KeySize(translation, compressed);
            // The sequence stores its key count in 16 bits, so a larger number would be cut and no
            // longer match the block.
            if (numKeys < 0 || numKeys > INT16_MAX || !Fits(stream, numKeys, static_cast<int64_t>(keySize))) {
                clip.Destroy();
                return false;
            }
            const size_t bytes = static_cast<size_t>(numKeys) * keySize;
            // used never exceeds dataSize, so the unsigned subtraction cannot wrap. With 100 bytes
            // of data and 60 used, 4 compressed rotation keys fit, being 40 bytes, and 5 do not.
            if (anp3 && bytes > static_cast<size_t>(dataSize) - used) {
                clip.Destroy();   // more keys than the animation's key data holds
                return false;
            }
            // Keys go from the file to memory without conversion, so the layouts in the file and
            // in memory have to be the same.
            if (!seq.SetNumKeys(numKeys, translation, compressed, anp3 ? shared + used : nullptr) ||
                (bytes && !ReadBytes(stream, seq.keys, static_cast<uint32_t>(bytes)))) {
                clip.Destroy();
                return false;
            }
            if (!known)
                seq.flags &= static_cast<uint16_t>(~(ANIM_SEQ_ROTATION | ANIM_SEQ_TRANSLATION | ANIM_SEQ_COMPRESSED));
            if (anp3)
                used += bytes;
            // The name comes before the bone id, since the id takes over the low half of the
            // name's key and setting the name last would undo it.
            seq.SetName(boneName);
            if (boneId != -1)
                seq.SetBoneId(static_cast<int16_t>(boneId));
        }
        // Each sequence's keys were read in their own layout; a clip that mixes the two is played from float keys.
        if (mixed) {
            if (!clip.Decompress()) {
                clip.Destroy();
                return false;
            }
        } else if (!clip.compressed) {
            // Only float keys can be normalised here. A compressed clip skips both steps at load.
            clip.AlignQuaternions();
            clip.ComputeLength();
        }
    }
    return true;
}

// Reads nested tagged sections and converts each key, so the layout in memory can be chosen per
// clip. A file without the expected sections fails at one of the size checks.
bool CAnimLibrary::ReadTagged(SgStream* stream, bool compress, const char (*uncompressedNames)[kUncompressedNameSize])
{
    int32_t size = 0;
    uint8_t* info = ReadSection(stream, 4, &size);
    if (!info)
        return false;
    const int32_t count = LoadI32(info);
    char blockName[24];
    // The name takes up what is left of the section after the count. The minimum of 4 given to
    // ReadSection keeps this length from going negative.
    CopyField(blockName, sizeof blockName, info + 4, static_cast<size_t>(size - 4));
    GameFree(info);
    // A clip has at least three section headers of 8 bytes: its name, the container and the
    // sequence info.
    if (!Fits(stream, count, 24))
        return false;
    CAnimBlock* block = BlockForFile(blockName, count);
    if (!block)
        return false;
    const int32_t blockIndex = static_cast<int32_t>(block - blocks);

    for (int32_t a = 0; a < count; ++a) {
        CAnimClip& clip = clips[block->firstClip + a];
        clip.Destroy();
        uint8_t* nameData = ReadSection(stream, 0, &size);
        if (!nameData)
            return false;
        char clipName[24];
        CopyField(clipName, sizeof clipName, nameData, static_cast<size_t>(size));
        GameFree(nameData);
        clip.SetName(clipName);
        clip.blockIndex = blockIndex;
        clip.directCompressed = 0;

        // Decided anew for each clip, so that one exception in the list does not affect the clips
        // after it.
        bool packed = compress;
        // The list has no count and ends at an empty name.
        for (int32_t n = 0; packed && uncompressedNames && uncompressedNames[n][0]; ++n) {
            // One byte longer than a list entry, which may fill its field completely without a
            // terminator.
            char entry[kUncompressedNameSize + 1];
            CopyField(entry, sizeof entry, reinterpret_cast<const uint8_t*>(uncompressedNames[n]), kUncompressedNameSize);
            if (NameKeyUpperCase(entry) == clip.nameKey)
                packed = false;
        }

        if (!SkipSectionHeader(stream))
            return false;
        uint8_t* seqInfo = ReadSection(stream, 4, &size);
        if (!seqInfo)
            return false;
        const int32_t numSequences = LoadI32(seqInfo);
        GameFree(seqInfo);
        // Each sequence needs at least 48 bytes: two headers of 8 and the 32 bytes of content
        // demanded below.
        if (!Fits(stream, numSequences, 48) || !clip.AllocateSequences(numSequences))
            return false;
        clip.compressed = packed ? 1 : 0;

        for (int32_t s = 0; s < numSequences; ++s) {
            // Reading and converting a large file takes a while, so the loading screen gets a turn
            // for each sequence.
            KeepLoadingScreenAlive();
            CAnimSequence& seq = clip.sequences[s];
            uint8_t* seqData = nullptr;
            if (!SkipSectionHeader(stream) || !(seqData = ReadSection(stream, 32, &size))) {
                clip.Destroy();
                return false;
            }
            char boneName[28];
            CopyField(boneName, sizeof boneName, seqData, 28);
            const int32_t numKeys = LoadI32(seqData + 28);
            // Only a section of exactly 44 bytes has a bone id, in its last 4 bytes. For other
            // sizes the bone is known by name alone.
            const int32_t boneId = size == 44 ? LoadI32(seqData + 40) : -1;
            GameFree(seqData);
            seq.SetName(boneName);
            if (boneId != -1)
                seq.SetBoneId(static_cast<int16_t>(boneId));
            // With no keys there is no key section to read, and the stream already stands at the
            // next sequence.
            if (numKeys == 0)
                continue;
            CSection keyHeader;
            if (numKeys < 0 || numKeys > INT16_MAX || !ReadSectionHeader(stream, &keyHeader)) {
                clip.Destroy();
                return false;
            }
            // Bytes per key in the file, as opposed to the size in memory. KR00 has rotation and
            // time, 16 + 4 = 20; KRT0 adds 12 for the translation; KRTS has 12 more, which are
            // read but not used.
            int32_t srcSize = 0;
            bool translation = true;
            const bool krt0 = std::memcmp(keyHeader.tag, "KRT0", 4) == 0;
            if (std::memcmp(keyHeader.tag, "KRTS", 4) == 0) {
                srcSize = 44;
            } else if (krt0) {
                srcSize = 32;
            } else if (std::memcmp(keyHeader.tag, "KR00", 4) == 0) {
                srcSize = 20;
                translation = false;
            } else {
                continue;   // no keys; the key data stays unread
            }
            // The space check uses the size in the file, while the allocation uses the chosen
            // layout in memory. 100 KRT0 keys need 3200 bytes in the stream but only 1600 when
            // compressed.
            if (!Fits(stream, numKeys, srcSize) || !seq.SetNumKeys(numKeys, translation, packed)) {
                clip.Destroy();
                return false;
            }
            // Large enough for the longest of the three key forms.
            uint8_t src[44];
            for (int32_t k = 0; k < numKeys; ++k) {
                if (!ReadBytes(stream, src, static_cast<uint32_t>(srcSize))) {
                    clip.Destroy();
                    return false;
                }
                // Negating the first three components and keeping the fourth gives the conjugate,
                // which for a unit quaternion is the opposite rotation. The float and the 16-bit
                // keys are both made from this turned form.
                float q[4] = {-OsReadLEFloat(src), -OsReadLEFloat(src + 4), -OsReadLEFloat(src + 8),
                              OsReadLEFloat(src + 12)};
                float t[3] = {0.0f, 0.0f, 0.0f};
                if (translation)
                    for (int i = 0; i < 3; ++i)
                        t[i] = OsReadLEFloat(src + 16 + 4 * i);
                // In all three forms the time is the last value, at byte 16, 28 or 40.
                const float time = OsReadLEFloat(src + srcSize - 4);
                // Bounds the values to what 16 bits can hold: 32 x 1024 and 8 x 4096 are both
                // 32768. Larger ones are set to 0 instead of being kept at the limit, which would
                // leave a bone far from its place. Float clips keep their values.
                if (packed && krt0) {
                    for (float& v : t)
                        if (std::fabs(v) > 32.0f)
                            v = 0.0f;
                    for (int i = 0; i < 3; ++i)
                        if (std::isnan(q[i]) || std::fabs(q[i]) > 8.0f)
                            q[i] = 0.0f;
                }
                if (packed)
                    StorePacked(seq.KeyAt(k), q, time, translation ? t : nullptr);
                else
                    StoreFloat(seq.KeyAt(k), q, time, translation ? t : nullptr);
            }
        }
        // Runs after all sequences are read, as both steps work on the finished keys of the whole
        // clip.
        if (!clip.compressed) {
            clip.AlignQuaternions();
            clip.ComputeLength();
        }
    }
    return true;
}
