/*
 * Writes small data files into temporary folders, runs the start-up loaders on them and compares
 * the static tables they fill with values worked out from the lines. The inputs mix good lines
 * with short, oversized, unknown and surplus ones, so the checks pin down what a loader skips,
 * what keeps its default and where reading stops. The tables are static and outlive a test: the
 * fixture resets file access, animation groups, model definitions and the bundle index around its
 * tests, and a test clears other tables itself where it needs a known start. Two plain tests check
 * built-in rows and lookups without any file.
 */
#include <gtest/gtest.h>


#include <string>
#include <vector>

#include "Code/Core/DataFileLoader.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/Core/FileAccess.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedModelGroups.h"
#include "Code/peds/PedStats.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/StreamingSettings.h"
#include "Code/tasks/MeleeData.h"
#include "OS/OsFile.h"
#include "OS/OsLog.h"
#include "testkit/DecisionFileWriter.h"
#include "testkit/TempFolders.h"
#include "testkit/TextTableWriter.h"

namespace {

// GoogleTest builds a new fixture object for each test, so the folders start fresh, but the
// loaders write to static tables that survive the object. That is why the same resets run both
// before and after a test.
class DataFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folders go in before the index reset, so nothing indexed for an earlier test's
        // folders is used for this one.
        m_folders.Install();
        OsBundleIndexReset();
        CFileAccess::SelectDataFolder("");
        CAnimLibrary::ResetGroupDefinitions();
        // Tests add models under fixed ids and names. A definition left over from another test
        // would turn a name meant to be unknown into a known one.
        CModelDefStore::Clear();
    }
    // Repeats the resets so that tests outside this fixture do not inherit its animation groups,
    // models or data folder.
    void TearDown() override
    {
        CFileAccess::SelectDataFolder("");
        CAnimLibrary::ResetGroupDefinitions();
        CModelDefStore::Clear();
        OsBundleIndexReset();
    }
    // Takes a path relative to the data folder. Use this rather than the folder object directly,
    // because a file changed without the index reset may not be seen by the next load.
    void Write(const std::string& path, const std::string& text)
    {
        m_folders.WriteData(path, text);
        OsBundleIndexReset();
    }

    testkit::TempFolders m_folders;
};

// ---- DATA\PEDSTATS.DAT

TEST_F(DataFilesTest, PedStatsFillRecordsInFileOrder)
{
    // The value 77 is a marker: a field that still holds it afterwards was not written by the
    // loader, which a plain 0 could not show.
    for (CPedStats& s : CPedStats::ms_stats) {
        s = CPedStats{};
        s.value5 = 77;
    }
    // After the name a full line has ten numbers, in the order of the column comment. The short
    // COP line stops after eight of them, so value5 and byte5 are not reached.
    std::vector<std::string> lines = {
        "# name      v1   v2  b1 b2 b3 b4 v3  v4  v5 b5",
        "",
        "PLAYER      1.0  15.0 50 60 70 80 1.5 2.5 300 9",
        "COP  ,      2.0  16.0 1 2 3 4 1.0 1.0",          // too few fields: the rest keep the record's values
        "COP         2.0  16.0 257 2 3 4 1.0 1.0 -2 40",  // bytes keep their low 8 bits
        std::string(40, 'N') + " 3.0 17.0 1 1 1 1 1 1 1 1", // name longer than the field: read no further
    };
    // Four data lines above plus 50 fillers make 54 lines for 43 records, so the file runs past
    // the end of the table.
    for (int i = 0; i < 50; ++i)
        lines.push_back("FILL" + std::to_string(i) + " 0 0 0 0 0 0 0 0 0 0");
    Write("DATA/PEDSTATS.DAT", testkit::TextLines(lines));

    CDataFileLoader::LoadPedStats();

    const CPedStats& player = CPedStats::ms_stats[0];
    EXPECT_EQ(player.index, 0);
    EXPECT_STREQ(player.name, "PLAYER");
    EXPECT_FLOAT_EQ(player.value2, 15.0f);
    EXPECT_EQ(player.byte1, 50);
    EXPECT_EQ(player.byte4, 80);
    EXPECT_FLOAT_EQ(player.value4, 2.5f);
    EXPECT_EQ(player.value5, 300);
    EXPECT_EQ(player.byte5, 9);

    // Every data line takes a record, even one that does not read to its end.
    const CPedStats& shortCop = CPedStats::ms_stats[1];
    EXPECT_EQ(shortCop.index, 1);
    EXPECT_STREQ(shortCop.name, "COP");
    EXPECT_EQ(shortCop.byte4, 4);
    EXPECT_FLOAT_EQ(shortCop.value4, 1.0f);
    // Still the marker 77: the fields before the gap were stored, the ones after it were left
    // alone.
    EXPECT_EQ(shortCop.value5, 77);

    const CPedStats& cop = CPedStats::ms_stats[2];
    EXPECT_EQ(cop.index, 2);
    EXPECT_STREQ(cop.name, "COP");
    // 257 is 0x101, and its low byte is 1.
    EXPECT_EQ(cop.byte1, 1);
    EXPECT_EQ(cop.value5, -2);

    const CPedStats& longName = CPedStats::ms_stats[3];
    EXPECT_EQ(longName.index, 3);
    // 23 characters and the terminating zero are what the name takes. The next number is then
    // looked for among the remaining N characters, so reading stops there and value5 keeps its 77,
    // though the index was already set.
    EXPECT_EQ(std::string(longName.name), std::string(23, 'N'));
    EXPECT_EQ(longName.value5, 77);

    EXPECT_STREQ(CPedStats::ms_stats[4].name, "FILL0");
    // 4 records from the lines above, then fills up to the 43rd; the rest of the file is refused.
    EXPECT_STREQ(CPedStats::ms_stats[42].name, "FILL38");
    EXPECT_EQ(CPedStats::ms_stats[42].index, 42);

    // The search ignores case and returns the first match: records 1 and 2 are both called COP,
    // and the answer is 1.
    EXPECT_EQ(CPedStats::FindByName("cop"), 1);
    EXPECT_EQ(CPedStats::FindByName("NOBODY"), CPedStats::kUnknownIndex);
}

// ---- data\decision\PedEvent.txt and the default tables

TEST_F(DataFilesTest, EventIndexMapsEventsToLinePositions)
{
    // An event's row is its position among the non-empty lines. The blank line does not count, but
    // the bad lines do: A is 0, B is 1, the three bad ones are 2 to 4, and C is 5.
    std::vector<std::string> lines = {
        "EVENT_A 5",
        "",
        "EVENT_B 95",
        "EVENT_BAD 96",  // outside 0..95: skipped, keeps its position
        "EVENT_NEG -1",
        "BROKEN",        // no number: skipped
        "EVENT_C 0",
    };
    for (int i = 0; i < 40; ++i)
        lines.push_back("EVENT_X " + std::to_string(10 + i)); // positions 6..45; 41 and above have no row
    Write("data/decision/PedEvent.txt", testkit::TextLines(lines, "\n"));

    int32_t table[CDecisionTableStore::kEventCount];
    // Starts from 77 so that the 0 expected for the unlisted event 1 proves that the loader clears
    // the table itself.
    for (int32_t& v : table)
        v = 77;
    CDataFileLoader::LoadEventIndex(table, "PedEvent.txt");

    EXPECT_EQ(table[5], 0);
    EXPECT_EQ(table[95], 1);
    EXPECT_EQ(table[0], 5);
    EXPECT_EQ(table[10], 6);
    // Event 10 + i sits at position 6 + i, so event 44 has position 40, the last usable row, and
    // event 45 has position 41 and falls back to 0.
    EXPECT_EQ(table[44], 40);
    EXPECT_EQ(table[45], 0); // position 41: past the rows
    EXPECT_EQ(table[49], 0);
    EXPECT_EQ(table[1], 0);
    // The loader has to go back to the root data folder, or the next file would be looked up
    // relative to the decision folder.
    EXPECT_EQ(CFileAccess::CurrentDirectory(), "");
}

TEST_F(DataFilesTest, DecisionDefaultsFillTenSlots)
{
    Write("data/decision/PedEvent.txt", testkit::TextLines({"E0 3", "E1 7"}));
    // Eight .ped files and two .grp files make the ten slots; the group flag is expected on slots
    // 8 and 9.
    for (const char* name : {"GangMbr.ped", "Cop.ped", "R_Norm.ped", "R_Tough.ped", "R_Weak.ped", "Fireman.ped",
                             "m_empty.ped", "Indoors.ped", "RANDOM.grp", "RANDOM2.grp"})
        Write(std::string("data/decision/allowed/") + name, testkit::DecisionFileText({}));
    CDataFileLoader::LoadDecisionDefaults();

    CDecisionTableStore& store = CDecisionTableStore::Instance();
    EXPECT_EQ(store.rowOfEvent[3], 0);
    EXPECT_EQ(store.rowOfEvent[7], 1);
    for (int32_t slot = 0; slot < 10; ++slot) {
        EXPECT_EQ(store.slotInUse[slot], 1) << slot;
        EXPECT_EQ(store.slotIsGroup[slot], slot >= 8 ? 1 : 0) << slot;
    }
    EXPECT_EQ(store.slotInUse[10], 0);
    EXPECT_EQ(store.loadedCount, 10);
    // The decision files were written without any entries, so the first response is -1, the mark
    // for none.
    EXPECT_EQ(store.defaultPed.rows[0].responseTypes[0], -1);

    // A second start-up releases and reloads the same slots.
    CDataFileLoader::LoadDecisionDefaults();
    // The count stays at 10 instead of growing to 20, which shows that the second load gives its
    // slots back before filling them.
    EXPECT_EQ(store.loadedCount, 10);
}

// ---- DATA\ANIMGRP.DAT

TEST_F(DataFilesTest, AnimGroupsAddDefinitionsAfterTheBuiltInOnes)
{
    // A header names the group, its block, an unused word and the number of names that follow;
    // further lines up to "end" are passed over. The "toomany" and "negative" headers are dropped
    // on their own, without skipping to an "end", so the line after each is tried as a header
    // again.
    Write("DATA/ANIMGRP.DAT", testkit::TextLines({
                                  "# group block unused count",
                                  "gangwalk  gangs  ped  2",
                                  "walk_gang1",
                                  std::string(40, 'w'),
                                  "third_name_beyond_count",
                                  "end",
                                  "toomany gangs ped 500",     // more than the fixed descriptor table: skipped
                                  "negative gangs ped -1",     // skipped
                                  std::string(30, 'g') + " blk ped 1", // name past 15 characters: skipped
                                  "only_name",
                                  "end",
                                  "second blk ped 1",
                                  "second_anim",
                                  "end",
                              }));
    CDataFileLoader::LoadAnimGroups();

    // The 118 built-in groups plus the two accepted ones, gangwalk and second.
    ASSERT_EQ(CAnimLibrary::GroupCount(), 120);
    const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(118);
    EXPECT_STREQ(def->name, "gangwalk");
    EXPECT_STREQ(def->blockName, "gangs");
    EXPECT_EQ(def->modelIndex, 7);
    EXPECT_EQ(def->animCount, 2);
    EXPECT_STREQ(def->names[0], "walk_gang1");
    // The 40-character animation name is cut to 23 characters. A group name that is too long, in
    // contrast, drops its whole header.
    EXPECT_EQ(std::string(def->names[1]), std::string(23, 'w'));
    EXPECT_EQ(def->descriptors, CAnimLibrary::StandardDescriptors());

    const CAnimGroupDef* second = CAnimLibrary::GetGroupDefinition(119);
    EXPECT_STREQ(second->name, "second");
    EXPECT_STREQ(second->names[0], "second_anim");
    // Index 120 is inside the table but not in use: the result is a row with an empty name, not a
    // null pointer.
    EXPECT_STREQ(CAnimLibrary::GetGroupDefinition(120)->name, "");
}

TEST_F(DataFilesTest, AnimGroupsRefusedWhenTheTableIsFull)
{
    std::vector<std::string> lines;
    // With 118 rows taken and 145 in the table, 27 of these 40 groups fit: grp0 goes to row 118
    // and grp26 to row 144.
    for (int i = 0; i < 40; ++i) {
        lines.push_back("grp" + std::to_string(i) + " blk ped 1");
        lines.push_back("anim" + std::to_string(i));
        lines.push_back("end");
    }
    Write("DATA/ANIMGRP.DAT", testkit::TextLines(lines));
    CDataFileLoader::LoadAnimGroups();

    EXPECT_EQ(CAnimLibrary::GroupCount(), CAnimLibrary::kGroupDefCount);
    EXPECT_STREQ(CAnimLibrary::GetGroupDefinition(144)->name, "grp26");
    EXPECT_STREQ(CAnimLibrary::GetGroupDefinition(144)->names[0], "anim26");
}

TEST(AnimLibraryTable, BuiltInRowsAndDefaultGroup)
{
    // This test does not use the fixture, so it has to put the built-in rows back itself.
    CAnimLibrary::ResetGroupDefinitions();
    EXPECT_EQ(CAnimLibrary::GroupCount(), 118);
    const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(0);
    EXPECT_STREQ(def->name, "default");
    EXPECT_EQ(def->animCount, 191);
    EXPECT_STREQ(def->names[0], "Walk_civi");
    EXPECT_STREQ(def->names[190], "gang_gunstand");
    EXPECT_EQ(def->descriptors[0].flags, 0x162);
    EXPECT_EQ(def->descriptors[62].animId, 64); // ids 64 and 65 listed before 62 and 63
    EXPECT_EQ(def->descriptors[154].flags, 0x8416);
    EXPECT_EQ(CAnimLibrary::GetGroupDefinition(1)->modelIndex, -1);
    EXPECT_STREQ(CAnimLibrary::GetGroupBlockName(74), "cop_dvbyz");
    EXPECT_STREQ(CAnimLibrary::GetGroupDefinition(117)->name, "nvadaplaneanims");
    // The rows run from 0 to 144; the first index past the end gives null.
    EXPECT_EQ(CAnimLibrary::GetGroupDefinition(145), nullptr);
}

// ---- DATA\WEAPON.DAT

std::string GunLine(const std::string& name, int skill, int model1, const std::string& group = "colt45",
                    int loopStart = 10, int loopEnd = 25)
{
    // The animation times are frame numbers, 30 to the second: loop start, loop end and fire frame
    // for the first animation, then 3, 9 and 6 for the second, then 30 for the breakout. The 1800
    // after them is read as hexadecimal flags.
    return "$ " + name + " INSTANT_HIT 35.0 30.0 " + std::to_string(model1) + " -1 2 " + group + " 7 70 0.13 -0.04 0.05 " +
           std::to_string(skill) + " 200 1.5 1.2 " + std::to_string(loopStart) + " " + std::to_string(loopEnd) +
           " 12 3 9 6 30 1800 0.5 0.25 300.0 0.1";
}

// The weapon type a weapon model was told, 0 when none was.
uint32_t WeaponTypeOfModel(int32_t id)
{
    const CModelDef* def = CModelDefStore::Get(id);
    // The type check must come before the cast: static_cast checks nothing at run time, and a
    // definition of another kind need not have a weaponType field.
    return def && def->GetModelType() == 4 ? static_cast<const CWeaponModelDef*>(def)->weaponType : 0;
}

TEST_F(DataFilesTest, WeaponLinesFillTheirRecords)
{
    // The models must exist before the load, because reading a weapon line writes the weapon type
    // into the model's definition. Id 999, used further down, is deliberately not among them.
    for (int32_t id : {348, 342, 363, 339})
        ASSERT_NE(CModelDefStore::AddWeapon(id), nullptr);
    // The melee marker is the single byte A3. Writing it as an escape keeps it one byte whatever
    // encoding the source file is saved in.
    const std::string pound = "\xA3";
    Write("DATA/WEAPON.DAT",
          testkit::TextLines({
              "# weapon data",
              GunLine("DESERT_EAGLE", 5, 348),          // skill row unknown before any gun line: skipped
              GunLine("DESERT_EAGLE", 2, 348),          // record 24 + 36
              GunLine("desert_eagle", 1, 348),          // record 24, tells model 348
              GunLine("DESERT_EAGLE", 7, 999),          // odd skill: the previous gun line's record again
              GunLine("GRENADE", 3, 342, "null_group"), // not a gun with skill rows: own record, skill 1
              GunLine("DETONATOR", 1, 363),             // type 40 tells no model
              "$ PISTOL INSTANT_HIT 35.0",              // too few fields: skipped
              "% colt45 0.1 0.2 0.3 0.4 350 600 0 900",
              "% no_such_group 9 9 9 9 9 9 9 9",        // unknown group: skipped
              "% default 9 9 9 9 9 9 9 9",              // group 0 has no aim record: skipped
              pound + " KATANA MELEE 1.8 2.0 339 -1 1 SWORD 5 5 sword_1",
              pound + " BASEBALLBAT MELEE 1.5 1.6 334 -1 1 NOSTYLE 2 1f colt45",
              "\xC2\xA3 SHOVEL MELEE 1.5 1.6 337 -1 1 UNARMED 2 1 null", // not the one-byte marker
              "ENDWEAPONDATA",
              GunLine("PISTOL", 1, 346),
          }));
    std::vector<std::string> log;
    // A lambda passed as a plain function pointer cannot capture, so the vector travels through
    // the user pointer.
    OsLogSetSink([](const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
                 &log);
    CExplosionManager::Init(); // the start-up's reading of the weapon data
    // The sink is removed before the first ASSERT. A failed ASSERT returns from the test and
    // destroys the vector, and a sink still installed would then write through a dead pointer.
    OsLogSetSink(nullptr, nullptr);
    // The one name the game does not know is told with its line.
    ASSERT_EQ(log.size(), 1u) << log[0];
    EXPECT_NE(log[0].find("DATA\\WEAPON.DAT: line 10: anim group \"no_such_group\" is not known; the aim line is "
                          "dropped: % no_such_group"),
              std::string::npos)
        << log[0];

    // Skill 2 records lie 36 after the type, so 24 + 36 = 60.
    const CWeaponData& pro = CWeaponData::ms_records[60];
    EXPECT_EQ(pro.skillLevel, 2);
    EXPECT_EQ(pro.modelId1, 348);
    EXPECT_EQ(pro.fireType, WEAPON_FIRE_INSTANT_HIT);
    EXPECT_FLOAT_EQ(pro.targetRange, 35.0f);
    EXPECT_FLOAT_EQ(pro.weaponRange, 30.0f);

    // Record 24 as the odd-skill line left it: that line rewrote it, skill level and model included, but told
    // no model.
    const CWeaponData& standard = CWeaponData::ms_records[24];
    EXPECT_EQ(standard.skillLevel, 7);
    EXPECT_EQ(standard.clipSize, 7);
    EXPECT_EQ(standard.damage, 70);
    EXPECT_EQ(standard.statThreshold, 200);
    EXPECT_FLOAT_EQ(standard.accuracy, 1.5f);
    EXPECT_NEAR(standard.animLoopStart, 0.33333f, 1e-5);
    // A loop end is shortened by 0.006 s: 25 / 30 - 0.006 = 0.82733. Loop start and fire time are
    // not: 10 / 30 = 0.33333 and 12 / 30 = 0.4.
    EXPECT_NEAR(standard.animLoopEnd, 0.82733f, 1e-5);
    EXPECT_NEAR(standard.animFireTime, 0.4f, 1e-5);
    // The second animation ends at frame 9, so 9 / 30 - 0.006 = 0.294.
    EXPECT_NEAR(standard.anim2LoopEnd, 0.1f + 0.2f - 0.006f, 1e-5);
    EXPECT_NEAR(standard.animBreakoutTime, 1.0f, 1e-5);
    EXPECT_EQ(standard.flags, 0x1800u);
    EXPECT_FLOAT_EQ(standard.particleLifespan, 300.0f);
    EXPECT_EQ(standard.animGroup, 13);
    EXPECT_EQ(standard.aimRecordIndex, 2);
    EXPECT_EQ(WeaponTypeOfModel(348), 24u);

    EXPECT_EQ(CWeaponData::ms_records[24].modelId1, 999);
    EXPECT_EQ(WeaponTypeOfModel(999), 0u);
    // Record 49 is the skill 0 row of type 24. Neither the skill 5 line nor the skill 7 line may
    // land there.
    EXPECT_EQ(CWeaponData::ms_records[24 + 25].modelId1, -1);

    const CWeaponData& grenade = CWeaponData::ms_records[16];
    // The line says skill 3, but a weapon without skill rows is stored as skill 1 in the record of
    // its own type; record 16 + 47 = 63 stays empty.
    EXPECT_EQ(grenade.skillLevel, 1);
    EXPECT_EQ(grenade.animGroup, 0);
    EXPECT_EQ(CWeaponData::ms_records[16 + 47].modelId1, -1);
    EXPECT_EQ(WeaponTypeOfModel(342), 16u);
    EXPECT_EQ(CWeaponData::ms_records[40].modelId1, 363);
    // The detonator's record is filled as usual, but its model still has weapon type 0.
    EXPECT_EQ(WeaponTypeOfModel(363), 0u);
    EXPECT_EQ(CWeaponData::ms_records[22].modelId1, -1); // the broken line and the one after the end

    const CWeaponAimRecord& aim = CWeaponData::ms_aimRecords[2];
    // An aim line has four offsets and then four reload values, so 0.4 is the last offset, 350 the
    // first reload value and 900 the last.
    EXPECT_FLOAT_EQ(aim.crouchHeightOffset, 0.4f);
    EXPECT_EQ(aim.standReloadSound1, 350);
    EXPECT_EQ(aim.crouchReloadSound2, 900);
    // The unknown group and the default group must not have written their nines into another aim
    // record.
    for (int i = 0; i < CWeaponData::kAimRecordCount; ++i)
        if (i != 2) {
            EXPECT_EQ(CWeaponData::ms_aimRecords[i].standReloadSound1, 0) << i;
        }

    const CWeaponData& katana = CWeaponData::ms_records[8];
    EXPECT_EQ(katana.fireType, WEAPON_FIRE_MELEE);
    EXPECT_EQ(katana.fightStyle, 11);
    EXPECT_EQ(katana.fightExtra, 5);
    EXPECT_EQ(katana.flags, 5u);
    EXPECT_EQ(katana.animGroup, 40);
    EXPECT_EQ(katana.aimRecordIndex, 0);
    EXPECT_EQ(WeaponTypeOfModel(339), 8u);
    const CWeaponData& bat = CWeaponData::ms_records[5];
    EXPECT_EQ(bat.fightStyle, 4);
    // Melee flags are hexadecimal as well: "1f" is 31.
    EXPECT_EQ(bat.flags, 0x1Fu);
    // The aim record follows from the animation group, so a melee weapon using colt45 shares
    // record 2 with the pistols of that group.
    EXPECT_EQ(bat.aimRecordIndex, 2);
    EXPECT_EQ(CWeaponData::ms_records[6].modelId1, -1);
    // Record 6 was never filled, so 4 is the default fight style. It is also what the bat got from
    // the style name NOSTYLE.
    EXPECT_EQ(CWeaponData::ms_records[6].fightStyle, 4);
}

TEST(WeaponDataLookups, NamesAndRecords)
{
    // Names match without regard to case. An empty name gives 47 and an unknown one 0, so callers
    // can tell the two apart.
    EXPECT_EQ(CWeaponData::GetTypeByName("m4"), 31);
    EXPECT_EQ(CWeaponData::GetTypeByName(""), 47);
    EXPECT_EQ(CWeaponData::GetTypeByName("NOTHING"), 0);
    EXPECT_EQ(CWeaponData::FireTypeByName("AREA_EFFECT"), WEAPON_FIRE_AREA_EFFECT);
    EXPECT_EQ(CWeaponData::FireTypeByName("FIREWORK"), WEAPON_FIRE_INSTANT_HIT);
    // A gun's record is its type plus an offset for the skill: 25 for skill 0, 36 for skill 2, 47
    // for skill 3. Thus 22 + 25 = 47, 32 + 36 = 68 and 22 + 47 = 69. Combinations with no record
    // of their own, such as type 5 with skill 7, give record 47.
    EXPECT_EQ(&CWeaponData::Get(22, 0), &CWeaponData::ms_records[47]);
    EXPECT_EQ(&CWeaponData::Get(22, 3), &CWeaponData::ms_records[69]);
    EXPECT_EQ(&CWeaponData::Get(32, 2), &CWeaponData::ms_records[68]);
    EXPECT_EQ(&CWeaponData::Get(5, 7), &CWeaponData::ms_records[47]);
    EXPECT_EQ(&CWeaponData::Get(70, 3), &CWeaponData::ms_records[47]);
}

// ---- PEDGRP.DAT and CARGRP.DAT

TEST_F(DataFilesTest, PopulationGroupsTakeKnownModelsPerLine)
{
    CModelDefStore::AddPed(7)->SetName("male01");
    CModelDefStore::AddPed(9)->SetName("bfori");
    CModelDefStore::AddVehicle(400)->SetName("landstal");
    CModelDefStore::AddVehicle(401)->SetName("bravura");

    std::string many;
    for (int i = 0; i < 30; ++i)
        many += "male01 ";
    // Commas and spaces both separate names, case is ignored, and the rest of a line after # is
    // dropped, so the first line yields two models.
    Write("DATA/PEDGRP.DAT", testkit::TextLines({
                                 "MALE01, BFORI, unknown # male01 after the comment",
                                 "ghost1 ghost2",  // nothing known: still a group of its own
                                 "",               // no tokens: no group
                                 "# comment only",
                                 many,             // 21 tokens at most
                             }));
    Write("DATA/CARGRP.DAT", testkit::TextLines({
                                 "ghost",          // nothing found: the next line fills the same group
                                 "landstal bravura",
                                 many + " landstal",
                             }));
    // The fixture does not clear the group tables, so rows filled by an earlier test have to go
    // here.
    CPedModelGroups::Clear();
    CCarModelGroups::Clear();
    CDataFileLoader::LoadPedGroups();
    CDataFileLoader::LoadCarGroups();

    EXPECT_EQ(CPedModelGroups::counts[0], 2);
    EXPECT_EQ(CPedModelGroups::models[0][0], 7);
    EXPECT_EQ(CPedModelGroups::models[0][1], 9);
    // Unused places in a group hold -1.
    EXPECT_EQ(CPedModelGroups::models[0][2], -1);
    EXPECT_EQ(CPedModelGroups::counts[1], 0);
    EXPECT_EQ(CPedModelGroups::models[1][0], -1);
    EXPECT_EQ(CPedModelGroups::counts[2], 21);
    EXPECT_EQ(CPedModelGroups::models[2][20], 7);
    EXPECT_EQ(CPedModelGroups::counts[3], 0);

    // Pedestrian and car files differ on a line with no known name: there it used up group 1 with
    // a count of 0, while here the ghost line leaves group 0 free for landstal and bravura.
    EXPECT_EQ(CCarModelGroups::counts[0], 2);
    EXPECT_EQ(CCarModelGroups::groups[0].ids[1], 401);
    EXPECT_EQ(CCarModelGroups::groups[0].Count(), 2);
    EXPECT_EQ(CCarModelGroups::counts[1], 23); // 23 tokens at most: the last name is not reached
    // Id 7 is a pedestrian model. The car file takes a known name of either kind.
    EXPECT_EQ(CCarModelGroups::groups[1].ids[22], 7);
    EXPECT_EQ(CFileAccess::CurrentDirectory(), "");
}

TEST_F(DataFilesTest, PopulationGroupsStopAtTheTableEnd)
{
    CModelDefStore::AddPed(3)->SetName("m");
    // Eighty lines are enough to reach the last group of both tables; surplus lines must not be
    // written past it.
    std::vector<std::string> lines(80, "m m");
    Write("DATA/PEDGRP.DAT", testkit::TextLines(lines));
    Write("DATA/CARGRP.DAT", testkit::TextLines(lines));
    CPedModelGroups::Clear();
    CCarModelGroups::Clear();
    CDataFileLoader::LoadPedGroups();
    CDataFileLoader::LoadCarGroups();
    EXPECT_EQ(CPedModelGroups::counts[CPedModelGroups::kGroupCount - 1], 2);
    EXPECT_EQ(CCarModelGroups::counts[CCarModelGroups::kGroupCount - 1], 2);
}

// ---- stream.ini

TEST_F(DataFilesTest, StreamingSettingsTable)
{
    // Memory is given in units of 1024 bytes: 30000 becomes 30720000, and the default 25600000
    // stands for 25000. The devkit value wins wherever it stands in the file.
    const struct {
        const char* what;
        std::vector<std::string> lines;
        uint64_t budget;
        int32_t vehicles;
    } cases[] = {
        {"devkit first", {"devkit_memory 30000", "memory 20000"}, 30720000, 12},
        {"devkit last", {"memory 20000", "devkit_memory 30000"}, 30720000, 12},
        {"memory only, keys ignore case", {"MEMORY 20000", "Vehicles,15"}, 20480000, 15},
        {"comments, unknown keys and missing values", {"# memory 1", "", "fog 3", "memory", "vehicles"}, 25600000, 12},
        {"negative memory ignored", {"memory -5"}, 25600000, 12},
    };
    for (const auto& c : cases) {
        // Settings are static, so without this a value from one case would carry over into the
        // next, and the cases expecting defaults would fail.
        CStreamingSettings::ResetToDefaults();
        Write("stream.ini", testkit::TextLines(c.lines));
        EXPECT_TRUE(CDataFileLoader::LoadStreamingSettings()) << c.what;
        EXPECT_EQ(CResourceStreamer::MemoryBudget(), c.budget) << c.what;
        EXPECT_EQ(CResourceStreamer::VehicleLimit(), c.vehicles) << c.what;
        EXPECT_FALSE(CStreamingSettings::dontBuildPaths) << c.what;
    }
}

TEST_F(DataFilesTest, StreamingSettingsPostEffectsAndSwitches)
{
    CStreamingSettings::ResetToDefaults();
    // A switch such as dontbuildpaths needs no value, and a tab separates a key from its value as
    // well as a space does.
    Write("stream.ini", testkit::TextLines({"dontbuildpaths", "pe_lightchangerate 0.002", "pe_lightingbasecap\t0.5",
                                            "pe_lightingbasemult 2", "pe_leftx 1", "pe_rightx 2", "pe_topy 3",
                                            "pe_bottomy 4", "pe_bRadiosity 1"}));
    EXPECT_TRUE(CDataFileLoader::LoadStreamingSettings());
    EXPECT_TRUE(CStreamingSettings::dontBuildPaths);
    EXPECT_FLOAT_EQ(CStreamingSettings::peLightChangeRate, 0.002f);
    EXPECT_FLOAT_EQ(CStreamingSettings::peLightingBaseCap, 0.5f);
    EXPECT_FLOAT_EQ(CStreamingSettings::peLightingBaseMult, 2.0f);
    EXPECT_EQ(CStreamingSettings::peLeftX, 1);
    EXPECT_EQ(CStreamingSettings::peRightX, 2);
    EXPECT_EQ(CStreamingSettings::peTopY, 3);
    EXPECT_EQ(CStreamingSettings::peBottomY, 4);
    EXPECT_TRUE(CStreamingSettings::peRadiosity);

    CStreamingSettings::ResetToDefaults();
    EXPECT_FLOAT_EQ(CStreamingSettings::peLightChangeRate, 0.0005f);
    EXPECT_EQ(CResourceStreamer::MemoryBudget(), 25600000u);
    m_folders.WriteData("stream.ini", "");
    std::remove((m_folders.DataFolder() + "/stream.ini").c_str());
    // The file was deleted directly, so the index is reset by hand before the load that should
    // report it missing.
    OsBundleIndexReset();
    EXPECT_FALSE(CDataFileLoader::LoadStreamingSettings());
}

// ---- DATA\melee.dat

TEST_F(DataFilesTest, MeleeCombosAndLevels)
{
    // Times in this file are frames, 30 to the second, and END_COMBO closes a levels section as
    // well as a combo.
    std::vector<std::string> lines = {
        "# fight moves",
        "START_LEVELS",
        "HIGH 0.1 0.8 0.5",
        "LOW 0.2",            // partial: the rest keeps its default
        "END_COMBO",
        "START_COMBO",
        "GROUP melee_2",
        "RANGE 2.0",
        "M1 3 9 1.1 HL 20 3 9 12",
        "M2 6 12 1.2 X 300 8 0",  // damage keeps its low byte; sound 0 gives 62; no replay value
        "M3 1 2",                 // only the two times
        "M4 1 2 3 GL 1 1 1 -5",   // a replay value not above 0 leaves the combo time
        "M5 1 2 3 B 1 1 1",
        "BLOCK 15 30",
        "FLAGS 1fff3",
        "EXTRA lines are ignored",
        "END_COMBO",
        "START_COMBO",
        "GROUP no_such_group",
        "END_COMBO",
    };
    for (int i = 0; i < 14; ++i) {  // combos 3..16: the last three go past the table
        lines.push_back("START_COMBO");
        lines.push_back("GROUP melee_3");
        // A different range for each combo shows which one ended up in which record.
        lines.push_back("RANGE " + std::to_string(10 + i));
        lines.push_back("END_COMBO");
    }
    lines.push_back("START_LEVELS");
    for (int i = 0; i < 9; ++i)
        lines.push_back("L " + std::to_string(i) + " 1 1");
    lines.push_back("END_COMBO");
    lines.push_back("END_MELEE_DATA");
    // Stands after the end marker, so it must not open another combo.
    lines.push_back("START_COMBO");
    Write("DATA/melee.dat", testkit::TextLines(lines));

    CDataFileLoader::LoadMeleeData();

    const CMeleeCombo& c = CMeleeCombo::ms_combos[0];
    EXPECT_EQ(c.animGroup, 34);
    EXPECT_FLOAT_EQ(c.range, 2.0f);
    // M1 runs from frame 3 to frame 9, so 3 / 30 = 0.1 and 9 / 30 = 0.3; its replay value 12 gives
    // 0.4.
    EXPECT_FLOAT_EQ(c.moveStart[0], 0.1f);
    EXPECT_FLOAT_EQ(c.moveEnd[0], 0.3f);
    EXPECT_FLOAT_EQ(c.moveRadius[0], 1.1f);
    EXPECT_EQ(c.hitLevel[0], 4);
    EXPECT_EQ(c.damage[0], 20);
    // A first sound is stored with 60 added: 3 becomes 63, and 8 in the next move becomes 68.
    EXPECT_EQ(c.firstSound[0], 63);
    EXPECT_EQ(c.secondSound[0], 62);
    EXPECT_FLOAT_EQ(c.replayTime, 0.4f);
    EXPECT_EQ(c.hitLevel[1], 7);
    // 300 is 0x12C, and the low byte 0x2C is 44.
    EXPECT_EQ(c.damage[1], 300 & 0xFF);
    EXPECT_EQ(c.firstSound[1], 68);
    EXPECT_EQ(c.secondSound[1], 62);
    EXPECT_FLOAT_EQ(c.moveEnd[2], 2.0f / 30.0f);
    EXPECT_FLOAT_EQ(c.moveRadius[2], 1.0f);
    // M3 names no hit level and keeps the default 7, which is also what the unknown letter X gives
    // in M2.
    EXPECT_EQ(c.hitLevel[2], 7);
    EXPECT_EQ(c.firstSound[2], 0);
    EXPECT_EQ(c.hitLevel[3], 6);
    EXPECT_EQ(c.hitLevel[4], 3);
    EXPECT_FLOAT_EQ(c.blockStart, 0.5f);
    EXPECT_FLOAT_EQ(c.blockEnd, 1.0f);
    // The flags are hexadecimal and keep 16 bits, so 1fff3 loses its leading 1.
    EXPECT_EQ(c.flags, 0xFFF3);

    // The combo with the unknown group still uses up record 1 and holds default values there; the
    // melee_3 combos therefore begin at record 2.
    EXPECT_EQ(CMeleeCombo::ms_combos[1].animGroup, 33);
    EXPECT_FLOAT_EQ(CMeleeCombo::ms_combos[1].range, 1.5f);
    EXPECT_FLOAT_EQ(CMeleeCombo::ms_combos[1].moveStart[0], 100.0f);
    EXPECT_EQ(CMeleeCombo::ms_combos[2].animGroup, 35);
    // Record 12 is the last one filled: it holds the combo with i = 10, whose range is 10 + 10 =
    // 20.
    EXPECT_FLOAT_EQ(CMeleeCombo::ms_combos[12].range, 20.0f);

    EXPECT_FLOAT_EQ(CMeleeCombo::ms_levels[0][2], 0.5f);
    EXPECT_FLOAT_EQ(CMeleeCombo::ms_levels[1][0], 0.2f);
    // The LOW line had one number, so its second value is still the default 0.75.
    EXPECT_FLOAT_EQ(CMeleeCombo::ms_levels[1][1], 0.75f);
    EXPECT_FLOAT_EQ(CMeleeCombo::ms_levels[2][0], 0.0f);  // second levels section continues at record 2
    // Line i of the second section goes to record 2 + i, so record 6 holds the 4.
    EXPECT_FLOAT_EQ(CMeleeCombo::ms_levels[6][0], 4.0f);

    // Defaults come back on the next read.
    Write("DATA/melee.dat", "");
    // An empty file has nothing to store, so the values checked next can come only from the loader
    // resetting the tables before it reads.
    CDataFileLoader::LoadMeleeData();
    EXPECT_EQ(CMeleeCombo::ms_combos[0].animGroup, 33);
    EXPECT_FLOAT_EQ(CMeleeCombo::ms_levels[0][1], 0.75f);
}

} // namespace
