#include "Code/scene/AnimLibrary.h"

#include <cstring>

CAnimGroupDef CAnimLibrary::groupDefs[kGroupDefCount];
int32_t CAnimLibrary::groupCount = 0;

namespace {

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

char g_defaultNames[CAnimLibrary::kDefaultGroupAnimCount][CAnimLibrary::kAnimNameSize];

void CopyName(char* to, const char* from, size_t size)
{
    std::strncpy(to, from ? from : "", size - 1);
    to[size - 1] = '\0';
}

struct BuiltInsOnStart {
    BuiltInsOnStart() { CAnimLibrary::ResetGroupDefinitions(); }
} g_builtInsOnStart;

} // namespace

void CAnimLibrary::ResetGroupDefinitions()
{
    for (CAnimGroupDef& def : groupDefs) {
        if (def.ownsNames)
            delete[] def.names;
        def = CAnimGroupDef{};
    }
    for (int32_t i = 0; i < kBuiltInGroupCount; ++i) {
        CAnimGroupDef& def = groupDefs[i];
        CopyName(def.name, kBuiltInGroups[i][0], kGroupNameSize);
        CopyName(def.blockName, kBuiltInGroups[i][1], kGroupNameSize);
        def.modelIndex = i == 1 ? -1 : 7;
    }
    std::memcpy(g_defaultNames, kDefaultGroupNames, sizeof g_defaultNames);
    groupDefs[0].animCount = kDefaultGroupAnimCount;
    groupDefs[0].names = g_defaultNames;
    groupDefs[0].descriptors = kDefaultGroupDescriptors;
    groupCount = kBuiltInGroupCount;
}

CAnimGroupDef* CAnimLibrary::AddGroupDefinition(const char* name, const char* blockName, int32_t modelIndex,
                                                int32_t count, const CAnimDescriptor* descriptors)
{
    if (count < 0)
        return nullptr;
    int32_t slot = groupCount;
    while (slot < kGroupDefCount && groupDefs[slot].name[0])
        ++slot;
    if (slot >= kGroupDefCount)
        return nullptr;

    CAnimGroupDef& def = groupDefs[slot];
    if (def.ownsNames)
        delete[] def.names;
    def = CAnimGroupDef{};
    CopyName(def.name, name, kGroupNameSize);
    CopyName(def.blockName, blockName, kGroupNameSize);
    def.modelIndex = modelIndex;
    def.animCount = count;
    def.descriptors = descriptors;
    def.names = new char[count > 0 ? count : 1][kAnimNameSize]();
    def.ownsNames = true;
    ++groupCount;
    if (slot < kGroupDefCount - 1)
        groupDefs[slot + 1].name[0] = '\0';
    return &def;
}

void CAnimLibrary::AddGroupAnimName(CAnimGroupDef* def, const char* name)
{
    if (!def || !def->names)
        return;
    for (int32_t i = 0; i < def->animCount; ++i) {
        if (!def->names[i][0]) {
            CopyName(def->names[i], name, kAnimNameSize);
            return;
        }
    }
}

CAnimGroupDef* CAnimLibrary::GetGroupDefinition(int32_t index)
{
    return index >= 0 && index < kGroupDefCount ? &groupDefs[index] : nullptr;
}

const char* CAnimLibrary::GetGroupBlockName(int32_t index)
{
    const CAnimGroupDef* def = GetGroupDefinition(index);
    return def ? def->blockName : nullptr;
}

const CAnimDescriptor* CAnimLibrary::StandardDescriptors() { return kDefaultGroupDescriptors; }
