/*
 * Checks the readers of the level's text files: object, vehicle and effect lines, the level file's
 * commands and the mapping of file names. Single lines go straight to their reader, which returns
 * the model's id or -1 when it refuses the line, while whole files are written to a temporary
 * folder and loaded by name. The results are read back from the model, dictionary and effect
 * stores, which are static and must be empty at the start. Effect fields are checked at their byte
 * offsets in the record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FileAccess.h"
#include "Code/render/TextureDatabase.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/vehicles/HandlingData.h"
#include "OS/OsFile.h"
#include "testkit/LevelWriter.h"
#include "testkit/TempFolders.h"
#include "testkit/WorldTeardown.h"

namespace {

// Vehicle and effect lines need texture dictionaries, so the scene engine is started for each
// test. The order is fixed: init, attach the plugin, open, start.
class LevelFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        OsBundleIndexReset();
        CFileAccess::SelectDataFolder("");
        // A failed assertion in SetUp makes the framework skip the test body, so no test runs on a
        // half-started engine. TearDown still runs.
        ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
        ASSERT_EQ(AttachTexDictionaryParentPlugin(), 1);
        ASSERT_EQ(SgEngineOpen(&m_display), 1);
        ASSERT_EQ(SgEngineStart(), 1);
        CTextureDictPool::Init();
        CModelDefStore::Clear();
    }
    void TearDown() override
    {
        // The models and dictionaries go while the engine is still running; then it is stopped,
        // closed and ended, the reverse of the start.
        testkit::ClearModelsAndDictionaries();
        TextureDatabaseShutdown();
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
        OsBundleIndexReset();
        CHandlingData::RestoreNames();
    }
    void Write(const std::string& path, const std::string& text)
    {
        m_folders.WriteData(path, text);
        OsBundleIndexReset();
    }

    testkit::TempFolders m_folders;
    // The engine gets the address of this member as its display, so it has to live as long as the
    // engine is open.
    int m_display = 0;
};

TEST_F(LevelFileTest, IdeLineTable)
{
    // One row per line form. The reader is a plain function pointer, so one loop can run all of
    // them; a row with id -1 expects a refusal, and its last two numbers are not looked at.
    struct Case {
        const char* what;
        int32_t (*reader)(const char*);
        const char* line;
        int32_t id;          // -1: rejected
        int32_t modelType;
        float drawDistance;
    };
    // After id, name and dictionary, an object line gives either distance and flags, or a mesh
    // count first. In "1 300 0" the 1 is a count and 300 the distance; with count 2, "250 80 4"
    // holds two distances, and the first is expected.
    const Case cases[] = {
        {"plain object", CDataFileLoader::LoadObject, "100 lamp generic 150 0", 100, 1, 150.0f},
        {"mesh count 1", CDataFileLoader::LoadObject, "101 wall generic 1 300 0", 101, 1, 300.0f},
        {"mesh count 2", CDataFileLoader::LoadObject, "102 wall2 generic 2 250 80 4", 102, 1, 250.0f},
        {"damageable", CDataFileLoader::LoadObject, "103 glass generic 150 4096", 103, 1, 150.0f},
        {"short object", CDataFileLoader::LoadObject, "104 short generic", -1, 0, 0.0f},
        {"id out of range", CDataFileLoader::LoadObject, "20000 far generic 150 0", -1, 0, 0.0f},
        {"negative id", CDataFileLoader::LoadObject, "-5 neg generic 150 0", -1, 0, 0.0f},
        {"timed", CDataFileLoader::LoadTimedObject, "110 sign_nt generic 120 0 20 6", 110, 3, 120.0f},
        {"weapon", CDataFileLoader::LoadWeaponObject, "120 bat weapons null 1 50", 120, 4, 50.0f},
        {"hierarchy", CDataFileLoader::LoadClumpObject, "130 cutobj cuttxd", 130, 5, 2000.0f},
        {"short hierarchy", CDataFileLoader::LoadClumpObject, "131 cutobj", -1, 0, 0.0f},
        {"animated", CDataFileLoader::LoadAnimatedClumpObject, "140 door doors doorani 90 8", 140, 5, 90.0f},
        {"short animated", CDataFileLoader::LoadAnimatedClumpObject, "141 door doors doorani 90", -1, 0, 0.0f},
        {"ped", CDataFileLoader::LoadPedObject,
         "150 wmyst ped CIVMALE STAT_X man 1fff 0 null 1 9 PED_TYPE_GEN V1 V2", 150, 7, 2000.0f},
        {"ped, radios at the integer ends", CDataFileLoader::LoadPedObject,
         "151 wmyst2 ped CIVMALE STAT_X man 1fff 0 null 2147483647 -1 PED_TYPE_GEN V1 V2", 151, 7, 2000.0f},
        {"over-long name", CDataFileLoader::LoadObject,
         "160 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa generic 150 0", 160, 1, 150.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.reader(c.line), c.id);
        // A refused line has no model to look up, so the row ends here.
        if (c.id < 0)
            continue;
        CModelDef* def = CModelDefStore::Get(c.id);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->GetModelType(), c.modelType);
        EXPECT_FLOAT_EQ(def->drawDistance, c.drawDistance);
    }
    EXPECT_NE(CModelDefStore::Get(103)->AsDamageable(), nullptr);
    EXPECT_EQ(CModelDefStore::Get(100)->AsDamageable(), nullptr);
    // The over-long name is cut to 21 characters, and the line is still accepted.
    EXPECT_EQ(std::strlen(CModelDefStore::Get(160)->name), 21u);
    auto* timed = static_cast<CTimedModelDef*>(CModelDefStore::Get(110));
    // The last two numbers of the timed line are the hours: on at 20, off at 6, so the span runs
    // over midnight.
    EXPECT_EQ(timed->timeInfo.hourOn, 20);
    EXPECT_EQ(timed->timeInfo.hourOff, 6);
    // Mesh count 2 "... 250 80 4": flags 4 set 0x0002.
    EXPECT_TRUE(CModelDefStore::Get(102)->flags & 0x0002);
    const auto* ped = static_cast<CPedModelDef*>(CModelDefStore::Get(150));
    EXPECT_EQ(ped->raceCode, 2);
    // Names looked up: the ped type and voice type; the stats name no record has gives 16, the voices -1.
    EXPECT_EQ(ped->pedType, 4u);
    EXPECT_EQ(ped->voiceType, 0);
    EXPECT_EQ(ped->pedStats, 16u);
    EXPECT_EQ(ped->firstVoice, -1);
    // The line gives 9, and the stored byte is one higher.
    EXPECT_EQ(ped->radio2, 10);
    // Stored one up in a byte: the largest number wraps to 0 like -1 does.
    const auto* radios = static_cast<CPedModelDef*>(CModelDefStore::Get(151));
    // 2147483647 plus one has a low byte of 0, and -1 plus one is 0 as well.
    EXPECT_EQ(radios->radio1, 0);
    EXPECT_EQ(radios->radio2, 0);
    // Animated flags 8: 0x0002 | 0x0004 | 0x0040, and its own animation.
    EXPECT_EQ(CModelDefStore::Get(140)->flags, 0x0002 | 0x0004 | 0x0040 | 0x0100);
}

TEST_F(LevelFileTest, ObjectFlagsMapping)
{
    struct Case {
        uint32_t file;
        uint16_t expectedBits;   // of the mask below
        int32_t kind;
    };
    // With no flags at all 0x0040 is set, and 0x200000 takes it away. 0x8 gives all that 0x4 gives
    // plus 0x0004, so 0x0042 becomes 0x0046. Rows with two flags joined expect a single kind from
    // the pair.
    const Case cases[] = {
        {0x0, 0x0040, 0},     {0x4, 0x0042, 0},        {0x8, 0x0046, 0},         {0x200000, 0x0000, 0},
        {0x1, 0x0140, 0},     {0x200 | 0x400, 0x0040, 5}, {0x800 | 0x2000, 0x0040, 1}, {0x8000, 0x0440, 0},
        {0x100000 | 0x400000, 0x0040, 11}, {0x80000 | 0x4000, 0x0040, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The same id is used for each row, so the expected bits hold only if the definition
        // starts without the flags of the row before.
        CAtomicModelDef* def = CModelDefStore::AddAtomic(1);
        ASSERT_NE(def, nullptr);
        CDataFileLoader::ApplyObjectFlags(def, c.file);
        // Only the bits in the mask 0x0556 are compared; a difference in another bit does not fail
        // the row.
        EXPECT_EQ(def->flags & 0x0556, c.expectedBits & 0x0556);
        EXPECT_EQ(def->SpecialKind(), c.kind);
    }
}

TEST_F(LevelFileTest, VehicleLines)
{
    // Row 4 is the handling index the car is expected to get. The name is static and restored in
    // TearDown.
    CHandlingData::SetName(4, "LANDSTAL");
    testkit::IdeCar car;
    car.id = 400;
    car.name = "landstal";
    car.handling = "LANDSTAL";
    car.gameName = "LAND_STAL";
    car.wheelModel = 489;
    car.frontWheelScale = 0.8f;
    car.extraRules = 0x3021;
    // The bike and the odd one start as copies of the car, so only the fields set below differ.
    testkit::IdeCar bike = car;
    bike.id = 401;
    bike.type = "bike";
    bike.handling = "LANDSTALX";   // exact comparison: unknown
    bike.vehicleClass = "ignore";
    bike.wheelModel = 30;
    testkit::IdeCar odd = car;
    odd.id = 402;
    odd.type = "hovercraft";
    odd.vehicleClass = "unknown";
    Write("DATA/CARS.IDE", testkit::IdeWriter().Car(car).Car(bike).Car(odd).Text());
    CDataFileLoader::LoadObjectDefs("DATA\\CARS.IDE");

    auto* v = static_cast<CVehicleModelDef*>(CModelDefStore::Get(400));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->vehicleType, 0);
    EXPECT_EQ(v->handlingIndex, 4);
    // The underscore becomes a blank and the name is cut to 8 characters. The length is given
    // because the field may have no room for a closing zero.
    EXPECT_EQ(std::string(v->displayNameKey, 8), "LAND STA");
    EXPECT_EQ(v->wheelModelId, 489);
    EXPECT_FLOAT_EQ(v->frontWheelScale, 0.8f);
    EXPECT_EQ(v->extraRules, 0x3021u);
    EXPECT_EQ(v->frequency, 10);
    const CTextureDictSlot* slot = CTextureDictPool::GetSlot(v->texDictSlot);
    ASSERT_NE(slot, nullptr);
    // A vehicle's own dictionary is linked to the shared one named "vehicle".
    EXPECT_EQ(slot->parent, CTextureDictPool::FindSlot("vehicle"));

    auto* b = static_cast<CVehicleModelDef*>(CModelDefStore::Get(401));
    EXPECT_EQ(b->vehicleType, 9);
    // For a bike the wheel model column holds the steering angle, so 30 arrives here as a float.
    EXPECT_FLOAT_EQ(b->bikeSteering, 30.0f);
    // 210 is the index for a name that is not found. LANDSTALX does not match LANDSTAL here,
    // although the handling file's own lines accept a prefix.
    EXPECT_EQ(b->handlingIndex, 210);
    // 255 is what -1 leaves in an unsigned byte.
    EXPECT_EQ(b->vehicleClass, 255);
    EXPECT_EQ(b->frequency, 0);   // "ignore" stores no frequency

    auto* o = static_cast<CVehicleModelDef*>(CModelDefStore::Get(402));
    // An unknown vehicle type is stored as -1, and the model is still created.
    EXPECT_EQ(o->vehicleType, -1);
    EXPECT_EQ(o->frequency, 0);
}

TEST_F(LevelFileTest, EffectsAreRefusedPastTheStoreAndForUnknownModels)
{
    CDataFileLoader::LoadObject("100 lamp generic 150 0");
    // Model 999 does not exist, so the line is refused and takes no place in the store; the loop
    // below can still fill it to its full capacity.
    EXPECT_EQ(CDataFileLoader::Load2dEffect("999 0 0 0 1 fire"), -1);
    for (int32_t i = 0; i < CModelDefStore::kEffectCapacity; ++i)
        ASSERT_EQ(CDataFileLoader::Load2dEffect("100 1 2 3 8 7"), 100) << i;
    // The same line that was just accepted is refused once the store is full, and the count stays
    // at the capacity.
    EXPECT_EQ(CDataFileLoader::Load2dEffect("100 1 2 3 8 7"), -1);
    EXPECT_EQ(CModelDefStore::EffectCount(), CModelDefStore::kEffectCapacity);
    // The line reads model, position, type 8 and then the value 7, which lands at offset 16, the
    // first byte of the type's own data.
    EXPECT_EQ(CModelDefStore::GetEffectStore()[0].GetU32(16), 7u);
}

// Light textures are looked up while the particle dictionary is current.
std::string g_dictionaryAtLookup;
// Created by the test that uses it and set back to null there, so no later lookup can return a
// destroyed texture.
SgTexture* g_lightTexture = nullptr;
SgTexture* FindLightTexture(const char*)
{
    // The hook ignores the name it is asked for. It notes which dictionary is current at that
    // moment and returns one texture for both of the light's names.
    g_dictionaryAtLookup = CTextureDictPool::CurrentName();
    return g_lightTexture;
}

TEST_F(LevelFileTest, EffectLinesOfEveryType)
{
    CTextureDictPool::AddSlot("particle", "txd", 1);
    // "generic" is made current before the load, so the test can see that the loader switches to
    // "particle" for the lookup and back again afterwards.
    CTextureDictPool::SetCurrent(CTextureDictPool::AddSlot("generic", "txd", 0), nullptr);
    g_lightTexture = SgTextureCreate(nullptr);
    // The hook is a global setting, so the one in place is kept and put back right after the load.
    const SgTextureFindFn savedHook = SgTextureGetFindHook();
    SgTextureSetFindHook(FindLightTexture);
    // The object comes first in the file, as effects for unknown models are refused.
    Write("DATA/FX.IDE", testkit::IdeWriter()
                             .Object(100, "lamp", "generic", 150, 0)
                             .Effect(100, 1, 2, 3, 0,
                                     "255, 128, 64, 200, \"coronastar\", \"shad_exp\", 100, 1.5, 2.5, 0.5, 1, 2, 3, 4, "
                                     "6, 7, 8, 9, 10")
                             .Effect(100, 0, 0, 0, 3, "5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, SCRIPTBRAIN")
                             .Effect(100, 0, 0, 0, 5, "1, 2.9, 3, -1, 7.5, 6, 7")
                             .Effect(100, 0, 0, 0, 6, "1, 2, 3, 4, 5, 6, 7, 300, 9, LONGNAME12, 11")
                             .Effect(100, 0, 0, 0, 7, "1, 2, 3, 4, 5, 16, ROUTE_66, WEST")
                             .Effect(100, 0, 0, 0, 10, "1, 2, 3, 4, 5, 6, 7, 8, 9.5, 5")
                             .Text());
    CDataFileLoader::LoadObjectDefs("DATA\\FX.IDE");
    SgTextureSetFindHook(savedHook);
    ASSERT_EQ(CModelDefStore::EffectCount(), 6);
    const C2dEffect* fx = CModelDefStore::GetEffectStore();
    // Offsets in these checks count from the start of the record, and the type's data begins at
    // byte 16, so offset 52 is data[36].
    auto byte = [](const C2dEffect& e, int32_t offset) { return int32_t(e.data[offset - 16]); };
    // Copied out with memcpy, because reading a float through a cast byte pointer would break the
    // aliasing rules.
    auto f32 = [](const C2dEffect& e, int32_t offset) {
        float v;
        std::memcpy(&v, e.data + (offset - 16), 4);
        return v;
    };
    auto u16 = [](const C2dEffect& e, int32_t offset) {
        uint16_t v;
        std::memcpy(&v, e.data + (offset - 16), 2);
        return int32_t(v);
    };
    auto text = [](const C2dEffect& e, int32_t offset, size_t n) {
        return std::string(reinterpret_cast<const char*>(e.data + (offset - 16)), n);
    };

    // Light: colour, four floats, four bytes out of order, flags (bit 1 cleared by bit 2), four bytes, textures.
    const C2dEffect& light = fx[0];
    EXPECT_EQ(light.type, 0);
    EXPECT_FLOAT_EQ(light.position.z, 3);
    EXPECT_EQ(byte(light, 16), 255);
    EXPECT_EQ(byte(light, 19), 200);
    EXPECT_FLOAT_EQ(f32(light, 20), 100);
    EXPECT_FLOAT_EQ(f32(light, 32), 0.5f);
    // The numbers 1, 2 and 4 of the line go to bytes 41, 38 and 40, so file order and record order
    // differ.
    EXPECT_EQ(byte(light, 41), 1);
    EXPECT_EQ(byte(light, 38), 2);
    EXPECT_EQ(byte(light, 40), 4);
    // The file's 6 has bits 1 and 2 set, 2 + 4; with bit 1 cleared 4 remains.
    EXPECT_EQ(u16(light, 36), 4);
    EXPECT_EQ(byte(light, 42), 7);
    EXPECT_EQ(byte(light, 45), 10);
    // Two pointers 8 bytes apart, for the corona and the shadow texture. Both are the same texture
    // because the hook returns only one.
    EXPECT_EQ(light.GetPointer(48), g_lightTexture);
    EXPECT_EQ(light.GetPointer(56), g_lightTexture);
    EXPECT_EQ(g_dictionaryAtLookup, "particle");
    EXPECT_STREQ(CTextureDictPool::CurrentName(), "generic");

    const C2dEffect& attractor = fx[1];
    // The first number of the line is stored behind the nine floats: 5 at byte 52, while 1 to 9
    // fill bytes 16 to 51.
    EXPECT_EQ(byte(attractor, 52), 5);
    EXPECT_FLOAT_EQ(f32(attractor, 16), 1);
    EXPECT_FLOAT_EQ(f32(attractor, 48), 9);
    EXPECT_EQ(byte(attractor, 53), 10);
    EXPECT_EQ(byte(attractor, 54), 11);
    // The script name is cut to 7 characters, which leaves the eighth byte for the closing zero.
    EXPECT_STREQ(reinterpret_cast<const char*>(attractor.data + 40), "SCRIPTB");

    // Type 5, a short line: floats truncated to bytes, the fourth kept whole; missing values take the defaults.
    const C2dEffect& five = fx[2];
    EXPECT_EQ(byte(five, 16), 1);
    // 2.9 is cut to 2, not rounded to 3.
    EXPECT_EQ(byte(five, 18), 2);
    // -1 becomes 255 in its byte.
    EXPECT_EQ(byte(five, 20), 255);
    EXPECT_FLOAT_EQ(f32(five, 48), 7.5f);
    EXPECT_EQ(byte(five, 21), 6);
    EXPECT_EQ(byte(five, 46), 7);
    EXPECT_EQ(byte(five, 17), 255);
    // The line ends after 7, so this byte and byte 45 below show defaults: 50 and 255.
    EXPECT_EQ(byte(five, 47), 50);
    EXPECT_EQ(byte(five, 45), 255);

    const C2dEffect& six = fx[3];
    EXPECT_FLOAT_EQ(f32(six, 40), 7);
    // 300 does not fit in a byte; it is kept whole in 16 bits.
    EXPECT_EQ(u16(six, 44), 300);
    EXPECT_EQ(byte(six, 46), 9);
    EXPECT_EQ(byte(six, 47), 11);
    // All 8 bytes are used for the name with no closing zero, so it is compared by length and not
    // as a C string.
    EXPECT_EQ(text(six, 48, 8), "LONGNAME");

    // Type 7: the four words in a block of their own, missing ones a single blank.
    const C2dEffect& seven = fx[4];
    EXPECT_FLOAT_EQ(f32(seven, 32), 5);
    EXPECT_EQ(u16(seven, 36), 16);
    const char* block = static_cast<const char*>(seven.GetPointer(40));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "ROUTE_66");
    // The block holds four rows of 16 bytes, one for each word; the line gave two, so rows 2 and 3
    // hold the blank.
    EXPECT_STREQ(block + 16, "WEST");
    EXPECT_STREQ(block + 32, " ");
    EXPECT_STREQ(block + 48, " ");
    EXPECT_EQ(seven.GetPointer(48), nullptr);

    const C2dEffect& ten = fx[5];
    EXPECT_FLOAT_EQ(f32(ten, 48), 9.5f);
    // The 5 at the end of the line is expected to read back as 1.
    EXPECT_EQ(byte(ten, 52), 1);

    // The store gives back the textures and the block; the texture keeps only the reference made here.
    CModelDefStore::ReleaseEffects();
    // The two references held by the light must be gone, or the count would stay above 1 and the
    // texture would not be free to destroy.
    EXPECT_EQ(g_lightTexture->refCount, 1);
    SgTextureDestroy(g_lightTexture);
    g_lightTexture = nullptr;
}

// Floats stored as bytes may be past the integer range or not numbers at all; those store 0, the rest truncate.
TEST_F(LevelFileTest, EffectFloatsPastTheIntegerRangeStoreZeroBytes)
{
    CDataFileLoader::LoadObject("100 lamp generic 150 0");
    // The three values after the leading 1 are the ones checked; they go to bytes 18, 19 and 20.
    // Here all of them are out of range or not a number.
    ASSERT_EQ(CDataFileLoader::Load2dEffect("100 0 0 0 5 1 1e30 -3e9 nan 2"), 100);
    ASSERT_EQ(CDataFileLoader::Load2dEffect("100 0 0 0 5 1 -inf 300.7 2147483520 2"), 100);
    const C2dEffect* fx = CModelDefStore::GetEffectStore();
    // 300.7 is cut to 300, or 0x12C, whose low byte is 44. 2147483520 is 0x7FFFFF80, still within
    // the integer range, so its low byte 128 is kept.
    const int32_t expected[2][3] = {{0, 0, 0}, {0, 44, 128}};
    for (int32_t i = 0; i < 2; ++i) {
        for (int32_t j = 0; j < 3; ++j)
            EXPECT_EQ(fx[i].data[18 + j - 16], expected[i][j]) << i << "," << j;
    }
}

TEST_F(LevelFileTest, LevelFileCommandsAndExit)
{
    Write("DATA/A.IDE", testkit::IdeWriter().Object(100, "lamp", "generic", 150, 0).Text());
    Write("DATA/B.IDE", testkit::IdeWriter().Object(101, "late", "generic", 150, 0).Text());
    // Reading stops at a line that merely starts with EXIT, so EXITING is enough and B.IDE is
    // never loaded.
    Write("DATA/VRX.DAT", testkit::LevelFileWriter()
                              .Comment("level")
                              .Ide("DATA\\A.IDE")
                              .Ide("..\\outside.IDE")
                              .Raw("EXITING")
                              .Ide("DATA\\B.IDE")
                              .Text());
    CDataFileLoader::LoadLevelFile("DATA\\VRX.DAT");
    EXPECT_NE(CModelDefStore::Get(100), nullptr);
    EXPECT_EQ(CModelDefStore::Get(101), nullptr);   // after the EXIT prefix
}

TEST_F(LevelFileTest, ArchiveNamesAndDataFolderNames)
{
    // One buffer serves all the calls, so each result is compared before the next call can
    // overwrite it.
    char buffer[64];
    // A null result means that this archive has no name to open, unlike an unmapped name such as
    // PATHS.IMG, which comes back unchanged.
    EXPECT_EQ(CDataFileLoader::MapArchiveName("MODELS\\VRX_INT.IMG", buffer, sizeof(buffer)), nullptr);
    EXPECT_STREQ(CDataFileLoader::MapArchiveName("MODELS\\GTA3.IMG", buffer, sizeof(buffer)), "TEXDB\\GTA3.IMG");
    EXPECT_STREQ(CDataFileLoader::MapArchiveName("DATA\\SCRIPT\\SCRIPT.IMG", buffer, sizeof(buffer)),
                 "DATA\\SCRIPT\\SCRIPTV1.IMG");
    EXPECT_STREQ(CDataFileLoader::MapArchiveName("DATA\\PATHS.IMG", buffer, sizeof(buffer)), "DATA\\PATHS.IMG");
    EXPECT_TRUE(CDataFileLoader::IsDataFolderName("DATA\\MAPS\\A.IDE"));
    // Only a folder named exactly ".." leads upwards; "..x" is an ordinary name and is accepted.
    EXPECT_TRUE(CDataFileLoader::IsDataFolderName("DATA\\..x\\A.IDE"));
    EXPECT_FALSE(CDataFileLoader::IsDataFolderName("DATA\\..\\..\\etc"));
    // A drive letter, a leading backslash and an empty name are refused as well, since none of
    // them names a file below the data folder.
    EXPECT_FALSE(CDataFileLoader::IsDataFolderName("C:\\x.ide"));
    EXPECT_FALSE(CDataFileLoader::IsDataFolderName("\\abs.ide"));
    EXPECT_FALSE(CDataFileLoader::IsDataFolderName(""));
}

} // namespace
