/*
 * Writes small text files into a temporary data folder, runs the CDataFileLoader routines on them
 * and checks what arrives in the static tables and model definitions. The files refer to models by
 * name, so each test first registers its models, then writes the file, then loads it. The special
 * model tests need no file, as they look names up in the model store alone. The tables are static
 * and outlive a test: the fixture resets the ones it knows, and tests that fill ids in CPedSquad
 * or CPhysicalEntity set them back themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/WorldEntity.h"
#include "Code/ai/PedSquad.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/streaming/ObjectTuning.h"
#include "Code/streaming/PlacementFiles.h"
#include "OS/OsFile.h"
#include "testkit/LevelWriter.h"
#include "testkit/TempFolders.h"

namespace {

// Gives each test an installed temporary folder and an empty model store. Object and Vehicle
// register a named definition under an id, and Write puts a data file in place.
class ObjectDataFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        OsBundleIndexReset();
        CFileAccess::SelectDataFolder("");
        CModelDefStore::Clear();
        CVehicleWheelSets::Clear();
        CUpgradeLinkTable::Clear();
        // Setting the count to 0 is enough to empty the colour table for the next load.
        CVehicleColourTable::ms_count = 0;
    }
    void TearDown() override
    {
        CModelDefStore::Clear();
        CModelIdTable::Reset();
        CPlacementFiles::ms_trainCrossingModel = -1;
        OsBundleIndexReset();
    }
    void Write(const std::string& path, const std::string& text)
    {
        m_folders.WriteData(path, text);
        // The index is reset after every write, so that the loader's next lookup takes the new
        // file into account.
        OsBundleIndexReset();
    }
    CAtomicModelDef* Object(int32_t id, const char* name)
    {
        CAtomicModelDef* def = CModelDefStore::AddAtomic(id);
        def->SetName(name);
        return def;
    }
    CVehicleModelDef* Vehicle(int32_t id, const char* name)
    {
        CVehicleModelDef* def = CModelDefStore::AddVehicle(id);
        def->SetName(name);
        return def;
    }

    testkit::TempFolders m_folders;
};

TEST_F(ObjectDataFilesTest, ObjectDataSharesEqualRecordsAndMapsDefaultLikeLinesToTheDefaults)
{
    for (int32_t i = 0; i < 6; ++i)
        Object(600 + i, ("obj" + std::to_string(i)).c_str());
    testkit::ObjectDataLine a;
    a.model = "obj0";
    a.v[0] = 50.0f;   // not a default
    testkit::ObjectDataLine same = a;
    same.model = "obj1";
    testkit::ObjectDataLine other = a;
    other.model = "obj2";
    other.v[1] = 12.0f;
    // Value 1, value 7 and byte 1 of the default, byte 2 = 4, byte 3 = 0: default record 3 whatever else differs.
    testkit::ObjectDataLine likeDefault;
    likeDefault.model = "obj3";
    likeDefault.v[2] = 0.5f;
    // The array counts from 0 and the note above from 1: b[1] is byte 2 and b[2] is byte 3. v[2]
    // is changed as well, to show that it has no say in the match.
    likeDefault.b[1] = 4;
    likeDefault.b[2] = 0;
    testkit::ObjectDataLine unknown = a;
    unknown.model = "nosuchmodel";
    // A value no other line has: if this record were kept, "third" would get record 8 instead of 7
    // and the count would be 9.
    unknown.v[0] = 77.0f;
    testkit::ObjectDataLine third = a;
    third.model = "obj4";
    third.v[0] = 60.0f;
    third.b[3] = 1;
    third.v[4] = 0.0f;
    third.blueprint = "sparks";   // effect kind 0: the name does not count
    testkit::ObjectDataLine afterEnd = a;
    afterEnd.model = "obj5";
    std::string text = testkit::ObjectDataText({a, same, other, likeDefault, unknown, third});
    // The asterisk ends the data. The line for "obj5" comes after it, so model 605 keeps -1.
    text += "*\r\n" + testkit::ObjectDataText({afterEnd});
    Write("data/OBJECT.DAT", text);

    CDataFileLoader::LoadObjectTuning("DATA\\OBJECT.DAT");
    // The defaults fill records 0 to 4, so the first new one is 5. "obj1" has equal values and
    // shares it, while "obj2" differs in one value and gets 6.
    EXPECT_EQ(CModelDefStore::Get(600)->objectTuning, 5);
    EXPECT_EQ(CModelDefStore::Get(601)->objectTuning, 5);
    EXPECT_EQ(CModelDefStore::Get(602)->objectTuning, 6);
    EXPECT_EQ(CModelDefStore::Get(603)->objectTuning, 3);
    // The unknown model's line did not keep its record.
    EXPECT_EQ(CModelDefStore::Get(604)->objectTuning, 7);
    EXPECT_EQ(CModelDefStore::Get(605)->objectTuning, -1);
    // Field 6 of "third" is 0: the derived value reads it as 100 instead of dividing by zero.
    EXPECT_FLOAT_EQ(CObjectTuningStore::ms_records[7].derived, 60.0f * 0.008f);
    EXPECT_EQ(CObjectTuningStore::ms_count, 8);
    const CObjectTuning& r = CObjectTuningStore::ms_records[5];
    EXPECT_FLOAT_EQ(r.derived, 50.0f * 0.008f * (100.0f / 50.0f));
    EXPECT_STREQ(CObjectTuningStore::ms_records[7].effectBlueprint, "");
    // The defaults.
    uint32_t derivedBits;
    // Copies the float's bits into an integer, so the default is compared exactly and not within a
    // tolerance.
    std::memcpy(&derivedBits, &CObjectTuningStore::ms_records[0].derived, 4);
    EXPECT_EQ(derivedBits, 0x44C7FF7Eu);
    EXPECT_EQ(CObjectTuningStore::ms_records[1].byte3, 0);
    EXPECT_EQ(CObjectTuningStore::ms_records[4].byte2, 5);
}

TEST_F(ObjectDataFilesTest, ObjectDataStopsAtTheLastRecord)
{
    std::vector<testkit::ObjectDataLine> lines;
    for (int32_t i = 0; i < CObjectTuningStore::kCapacity + 10; ++i) {
        Object(700 + i, ("many" + std::to_string(i)).c_str());
        testkit::ObjectDataLine l;
        l.model = "many" + std::to_string(i);
        // A different first value on each line keeps the records from being shared, so each line
        // needs a new one.
        l.v[0] = 10.0f + static_cast<float>(i);
        lines.push_back(l);
    }
    Write("data/OBJECT.DAT", testkit::ObjectDataText(lines));
    CDataFileLoader::LoadObjectTuning("DATA\\OBJECT.DAT");
    EXPECT_EQ(CObjectTuningStore::ms_count, CObjectTuningStore::kCapacity);
    // Line i gets record 5 + i, after the five defaults. The last record, kCapacity - 1, therefore
    // goes to line kCapacity - 6, and later lines leave their models at -1.
    EXPECT_EQ(CModelDefStore::Get(700 + CObjectTuningStore::kCapacity - 6)->objectTuning, CObjectTuningStore::kCapacity - 1);
    EXPECT_EQ(CModelDefStore::Get(700 + CObjectTuningStore::kCapacity)->objectTuning, -1);
}

TEST_F(ObjectDataFilesTest, CarColoursFillTheTableAndEachVehiclesCombinations)
{
    CVehicleModelDef* car = Vehicle(400, "sedan");
    CVehicleModelDef* van = Vehicle(401, "van");
    Object(402, "lamp");
    testkit::CarColsWriter w;
    w.Colour(10, 20, 30).Colour(200, 100, 50);
    w.Car("sedan", {1, 2, 3, 4, 5, 6});
    w.Car("lamp", {1, 1});   // not a vehicle
    w.Car4("van", {1, 2, 3, 4, 5, 6, 7, 8});
    Write("data/CARCOLS.DAT", w.Text());
    CDataFileLoader::LoadCarColours();

    EXPECT_EQ(CVehicleColourTable::ms_count, 2);
    EXPECT_EQ(CVehicleColourTable::ms_colours[1][0], 200);
    // The file gives three components per colour; the fourth is filled in as 255.
    EXPECT_EQ(CVehicleColourTable::ms_colours[1][3], 255);
    ASSERT_EQ(car->combinationCount, 3);
    // The first index is the colour's place within a combination, the second is the combination.
    // The six numbers make the pairs (1,2), (3,4) and (5,6), so combination 2 is 5 and 6, with 0
    // in the two unused places.
    EXPECT_EQ(car->colours[0][2], 5);
    EXPECT_EQ(car->colours[1][2], 6);
    EXPECT_EQ(car->colours[2][2], 0);
    EXPECT_EQ(car->colours[3][2], 0);
    // "car4" opens the four-colour section.
    ASSERT_EQ(van->combinationCount, 2);
    // Eight numbers make two sets of four. The second is 5, 6, 7, 8, so its third and fourth
    // colours are 7 and 8.
    EXPECT_EQ(van->colours[2][1], 7);
    EXPECT_EQ(van->colours[3][1], 8);
}

TEST_F(ObjectDataFilesTest, CarModsClassifyAndListUpgradesLinksAndWheels)
{
    CVehicleModelDef* car = Vehicle(400, "sedan");
    Object(1000, "spl_a");
    Object(1001, "spl_b");
    Object(1010, "hydralics");
    Object(1011, "stereo");
    Object(1020, "wheel_sr1");
    Object(1021, "wheel_sr2");
    testkit::CarModsWriter w;
    w.Link("spl_a", "spl_b");
    w.Mods("sedan", {"spl_a", "nosuchpart"});
    w.Mods("spl_a", {"spl_b"});   // not a vehicle
    w.Wheels(1, {"wheel_sr1", "wheel_sr2"});
    w.Wheels(7, {"wheel_sr1"});   // no such set
    Write("data/CARMODS.DAT", w.Text());
    CDataFileLoader::LoadCarMods();

    EXPECT_EQ(CUpgradeLinkTable::FindPartner(1000), 1001);
    EXPECT_TRUE(CModelDefStore::Get(1000)->flags & CModelDef::FLAG_UPGRADE_PART);
    EXPECT_EQ(car->upgrades[0], 1000);
    // The unknown part takes up no place in the list. The hydraulics and stereo models follow the
    // listed parts although the line for "sedan" names neither.
    EXPECT_EQ(car->upgrades[1], 1010);
    EXPECT_EQ(car->upgrades[2], 1011);
    EXPECT_EQ(CVehicleWheelSets::Count(1), 2);
    EXPECT_EQ(CVehicleWheelSets::Get(1, 1), 1021);
    EXPECT_EQ(CVehicleWheelSets::Count(0), 0);
}

TEST_F(ObjectDataFilesTest, SpecialModelsAreLookedUpByName)
{
    Object(3000, "kmb_deadarm");
    Object(3001, "traincross2");
    Object(3002, "lamppost2");
    CDataFileLoader::SetUpSpecialModels();
    EXPECT_EQ(CModelIdTable::ids[CModelIdTable::DeadArm], 3000);
    EXPECT_EQ(CModelIdTable::ids[CModelIdTable::Lamppost2], 3002);
    // A missing name reads 0 in this table, while the squad props and the collision models use an
    // unset value of their own.
    EXPECT_EQ(CModelIdTable::ids[CModelIdTable::DeadLeg], 0); // no such model
    EXPECT_EQ(CPlacementFiles::ms_trainCrossingModel, 3001);
    EXPECT_EQ(CPedSquad::cigaretteModel, CPedSquad::kNoPropModel) << "no such model: unset, not model 0";

    // The squads' props, found by name in any case.
    Object(3003, "cigarette");
    Object(3004, "BeerBottle");
    // A second call picks up the models added since the first.
    CDataFileLoader::SetUpSpecialModels();
    EXPECT_EQ(CPedSquad::cigaretteModel, 3003);
    EXPECT_EQ(CPedSquad::bottleModel, 3004);
    // Set back by hand, because TearDown does not reset the squad's props.
    CPedSquad::cigaretteModel = CPedSquad::bottleModel = CPedSquad::kNoPropModel;

    // The names no model has all read 0, the player's model: it is not taken for any of them.
    Object(0, "player");
    EXPECT_EQ(CModelIdTable::ids[CModelIdTable::Package1], 0);
    EXPECT_FALSE(CWorldEntity::NeedsPrepareDraw(0, nullptr));
    EXPECT_TRUE(CWorldEntity::NeedsPrepareDraw(3002, nullptr)); // a lamp post
}

// The collision responses know four models by name; a name no model has leaves its id unset.
TEST_F(ObjectDataFilesTest, TheCollisionResponsesModelsAreLookedUpByName)
{
    Object(3010, "k_poolballcue");
    // Upper case in the store still matches, so this lookup ignores case too.
    Object(3011, "FIRE_HYDRANT");
    Object(3012, "parkingmeter");
    CDataFileLoader::SetUpSpecialModels();
    EXPECT_EQ(CPhysicalEntity::ms_cueBallModel, 3010);
    EXPECT_EQ(CPhysicalEntity::ms_fireHydrantModel, 3011);
    EXPECT_EQ(CPhysicalEntity::ms_parkingMeterModel, 3012);
    EXPECT_EQ(CPhysicalEntity::ms_parkingMeterGModel, -1);
    // TearDown leaves these ids alone, so they are put back to -1 here; otherwise later tests
    // would see models that no longer exist.
    CPhysicalEntity::ms_cueBallModel = CPhysicalEntity::ms_fireHydrantModel = -1;
    CPhysicalEntity::ms_parkingMeterModel = CPhysicalEntity::ms_parkingMeterGModel = -1;
}

} // namespace
