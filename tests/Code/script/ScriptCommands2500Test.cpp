#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/NameKey.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/HelpWidget.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/MenuBoxes.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/ParkedCarSpawners.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/PostProcessing.h"
#include "Code/worldfx/ScriptEffectTable.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"
#include "Code/audio/PedVoiceEmitter.h"

namespace {

using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc25A = 16;   // result globals
constexpr uint16_t kSc25B = 20;
constexpr uint16_t kSc25C = 24;

// The commands of opcodes 2500 to 2599, run by the real block handler, with their results in globals.
class Sc25CommandsTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        CScriptThread::opcodeBlocks[25] = savedBlock;
        carModel = BoxModel(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
    }
    void TearDown() override
    {
        ScriptFixture::TearDown();
        TearDownWorld();
    }

    // Runs `code` (labelled "s") for one frame in a thread of its own.
    void Run(ScriptCode& code, int32_t frames = 1)
    {
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        std::memset(ScriptSpace + kSc25A, 0, 12);
        StartAt(layout, file, "s");
        for (int32_t i = 0; i < frames; ++i)
            Frame();
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
    }
    // The condition of the command(s) before, as 1 or 0 in global A.
    static ScriptCode& StoreCondition(ScriptCode& code, const std::string& tag)
    {
        return code.JumpIfFalse(tag).Op(4).Global(kSc25A).Int(1).Label(tag);
    }
    bool Test(ScriptCode& code)
    {
        StoreCondition(code, "f");
        Run(code);
        return Global(kSc25A) != 0;
    }
    static int32_t Global(uint16_t offset)
    {
        int32_t v;
        std::memcpy(&v, ScriptSpace + offset, 4);
        return v;
    }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    CVehicleEntity* Car() { return Vehicle(carModel, CVec3(5.0f, 0.0f, 3.0f)); }

    ScriptFile file;
    ScriptFileLayout layout;
    int32_t carModel = 0;
};

// The opcodes without a case end the thread's turn before any operand and the next frame goes on after them; the
// rows without an effect read nothing and the thread goes on.
TEST_F(Sc25CommandsTest, GapsEndTheTurnAndEmptyRowsGoOn)
{
    for (uint16_t gap : {2509, 2510, 2527}) {
        SCOPED_TRACE(gap);
        ScriptCode code;
        code.Label("s").Op(gap).Op(4).Global(kSc25A).Int(7);
        Run(code);
        EXPECT_EQ(Global(kSc25A), 0);
        Frame();
        EXPECT_EQ(Global(kSc25A), 7);
    }
    ScriptCode empty;
    empty.Label("s");
    for (uint16_t op : {2502, 2515, 2524, 2538, 2547, 2553, 2560, 2564, 2565, 2573})
        empty.Op(op);
    empty.Op(2520).Int(99).Op(4).Global(kSc25A).Int(7);
    Run(empty);
    EXPECT_EQ(Global(kSc25A), 7);
}

// A parked spot with a plate: an underscore and the short text's end become spaces, 8 characters in all; with
// every spot used the result is -1 and no plate is recorded.
TEST_F(Sc25CommandsTest, ParkedSpotWithPlate)
{
    CParkedCarSpawners::Init();
    ScriptCode code;
    code.Label("s")
        .Op(2530).Float(10.0f).Float(20.0f).Float(5.0f).Float(90.0f).Int(411).Int(1).Int(2).Int(0).Int(0).Int(0)
        .Int(0).Int(0).ShortText("AB_CD").Global(kSc25A);
    Run(code);
    const int32_t spot = Global(kSc25A);
    ASSERT_GE(spot, 0);
    EXPECT_EQ(CParkedCarSpawners::spots[spot].model, 411);
    EXPECT_EQ(CParkedCarSpawners::spots[spot].z, static_cast<int16_t>((5.0f + 0.015f) * 8.0f));
    char plate[CParkedCarSpawners::kPlateTextSize];
    ASSERT_EQ(CParkedCarSpawners::FindPlateText(spot, plate), 0);
    EXPECT_STREQ(plate, "AB CD   ");

    for (CParkedCarSpawner& s : CParkedCarSpawners::spots)
        s.inUse = 1;
    ScriptCode full;
    full.Label("s")
        .Op(2530).Float(10.0f).Float(20.0f).Float(5.0f).Float(90.0f).Int(411).Int(1).Int(2).Int(0).Int(0).Int(0)
        .Int(0).Int(0).ShortText("FULL").Global(kSc25A);
    Run(full);
    EXPECT_EQ(Global(kSc25A), -1);
    EXPECT_EQ(CParkedCarSpawners::plateCount, 1);
    CParkedCarSpawners::Init();
}

// Vehicle flag bits and script bytes: 2581 answers true once after the bit was set; a stale handle touches nothing.
TEST_F(Sc25CommandsTest, VehicleFlagsAndScriptBytes)
{
    CVehicleEntity* car = Car();
    ScriptCode set;
    set.Label("s")
        .Op(2500).Int(Handle(car)).Int(3)
        .Op(2593).Int(Handle(car)).Int(1)
        .Op(2511).Int(Handle(car)).Int(5)
        .Op(2577).Int(Handle(car)).Int(12).Int(300)
        .Op(2578).Int(Handle(car)).Global(kSc25B).Global(kSc25C)
        .Op(2577).Int(Handle(car) + 1).Int(1).Int(1);
    Run(set);
    EXPECT_TRUE(car->HasVehicleFlag(1ull << 54)) << "the low bit of the operand";
    EXPECT_TRUE(car->HasVehicleFlag(1ull << 57));
    EXPECT_EQ(car->scriptFlagWord, 1u << 9);
    EXPECT_EQ(Global(kSc25B), 12);
    EXPECT_EQ(Global(kSc25C), 300 & 0xFF);

    car->scriptFlagWord |= 1u << 6;
    ScriptCode door;
    door.Label("s").Op(2531).Int(Handle(car));
    EXPECT_TRUE(Test(door));

    car->SetVehicleFlag(1ull << 56, true);
    for (bool expected : {true, false}) {
        ScriptCode once;
        once.Label("s").Op(2581).Int(Handle(car));
        EXPECT_EQ(Test(once), expected);
    }
}

// A car whose handling flags carry 0x02 gets its movable part put back to 0; other cars and vehicles keep theirs.
TEST_F(Sc25CommandsTest, MovablePartResetByTheHandlingFlag)
{
    constexpr int32_t kCarModel = 400;
    CVehicleModelDef def;
    def.vehicleType = 0;
    CModelDefStore::ms_models[kCarModel] = &def;
    auto* car = new CCarEntity(kCarModel, 1, false);
    CCarHandling* const ownHandling = car->handling;
    CCarHandling handling{};
    car->handling = &handling;
    const struct {
        int32_t kind;
        uint32_t flags;
        uint16_t after;
    } cases[] = {{0, 0x2u, 0}, {0, 0x4u, 900}, {9, 0x2u, 900}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        car->vehicleKind = c.kind;
        handling.handlingFlags = c.flags;
        car->partAngle = 900;
        ScriptCode code;
        code.Label("s").Op(2558).Int(Handle(car));
        Run(code);
        EXPECT_EQ(car->partAngle, c.after) << c.flags;
    }
    car->vehicleKind = 0;
    car->handling = ownHandling;
    delete car;
    CModelDefStore::ms_models[kCarModel] = nullptr;
}

// Statistics take a float amount: a float statistic adds it, an integer statistic its whole part.
TEST_F(Sc25CommandsTest, StatisticsTakeFloatAmounts)
{
    const float floatBefore = CStatTracker::ReadValue(3);
    const float intBefore = CStatTracker::ReadValue(134);
    ScriptCode code;
    code.Label("s").Op(2576).Int(3).Float(1.5f).Op(2576).Int(134).Float(1.5f).Op(2591).Int(134).Float(2.5f);
    Run(code);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(3), floatBefore + 1.5f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(134), intBefore + 3.0f);
    CStatTracker::WriteValue(3, floatBefore);
    CStatTracker::WriteValue(134, intBefore);
}

// The language of the options: 0 to 4 as they are, any other as 0.
TEST_F(Sc25CommandsTest, LanguageAnswersZeroToFour)
{
    const uint8_t saved = CFrontEndOptions::languageIndex;
    const struct {
        uint8_t language;
        int32_t answer;
    } kCases[] = {{0, 0}, {2, 2}, {4, 4}, {5, 0}, {9, 0}, {200, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.language);
        CFrontEndOptions::languageIndex = c.language;
        ScriptCode code;
        code.Label("s").Op(2555).Global(kSc25A);
        Run(code);
        EXPECT_EQ(Global(kSc25A), c.answer);
    }
    CFrontEndOptions::languageIndex = saved;
}


// 2575 is true once after the language changed, then false until it changes again.
TEST_F(Sc25CommandsTest, LanguageChangeIsToldOnce)
{
    const int8_t savedLanguage = CFrontEndOptions::languageIndex;
    const uint8_t savedReported = CFrontEndOptions::reportedLanguage;
    CFrontEndOptions::languageIndex = 0;
    CFrontEndOptions::reportedLanguage = 0;
    auto asks = [this] {
        ScriptCode code;
        code.Label("s").Op(2575);
        return Test(code);
    };
    EXPECT_FALSE(asks());
    CFrontEndOptions::languageIndex = 3;
    EXPECT_TRUE(asks());
    EXPECT_FALSE(asks());
    CFrontEndOptions::languageIndex = 0;
    EXPECT_TRUE(asks());
    CFrontEndOptions::languageIndex = savedLanguage;
    CFrontEndOptions::reportedLanguage = savedReported;
}
// 2568 measures the key's text with its number filled in, in the help text's style.
TEST_F(Sc25CommandsTest, TextWidthWithTheNumberFilledIn)
{
    static const uint16_t kText[] = {'W', '~', '1', '~', 0};
    const scripttest::OneTextRow row(kText, "NUM");

    ScriptCode code;
    code.Label("s").Op(2568).ShortText("NUM").Int(88888).Global(kSc25A).Op(2568).ShortText("NUM").Int(1)
        .Global(kSc25B);
    Run(code);
    static const uint16_t kFilled[] = {'W', '8', '8', '8', '8', '8', 0};
    CHelpWidget::ApplyMeasureStyle();
    EXPECT_EQ(Global(kSc25A), static_cast<int32_t>(CTextRenderer::MeasureWidth(kFilled, 1, 0)));
    EXPECT_GT(Global(kSc25A), Global(kSc25B)) << "five digits are wider than one";
}

// Operands that index fixed tables: help lines 1-10 and the 64 script effect entries; others change nothing.
TEST_F(Sc25CommandsTest, IndexesOutsideTheirTablesAreIgnored)
{
    // A help box with its record 0 on show and two queued behind it.
    CTouchControls::DeleteWidget(CHelpWidget::kWidgetId);
    CHelpWidget* help = new CHelpWidget(nullptr, {0.0f, 0.0f, 10.0f, 10.0f});
    CTouchControls::widgets[CHelpWidget::kWidgetId] = help;
    static const uint16_t kShown[] = {'a', 0}, kNext[] = {'b', 0}, kLast[] = {'c', 0};
    help->AddMessage(kShown, false, 0, 0, 0.0f, 0.0f);
    help->AddMessage(kNext, false, 0, 0, 0.0f, 0.0f);
    help->AddMessage(kLast, true, 0, 0, 0.0f, 0.0f);
    for (CScriptEffectEntry& e : CScriptEffectTable::entries)
        e.flagByte = 0;
    ScriptCode code;
    code.Label("s")
        .Op(2574).Int(0).Op(2574).Int(11).Op(2574).Int(-5).Op(2574).Int(10)
        .Op(2583).Int(-1).Int(1).Op(2583).Int(64).Int(1).Op(2583).Int(63).Int(1).Op(2583).Int(0).Int(1)
        .Op(2583).Int(0).Int(0);
    Run(code);
    // Line 10 is the empty last record: the three texts are still there.
    EXPECT_EQ(help->CountMessages(), 3);
    // Line 2 takes the first queued text out; line 1 ends the shown one with its closing fade.
    ScriptCode lines;
    lines.Label("s").Op(2574).Int(2).Op(2574).Int(1);
    Run(lines);
    EXPECT_EQ(help->messages[1].messageText[0], 'c');
    EXPECT_EQ(help->messages[1].duration, CHelpWidget::kLongSeconds);
    EXPECT_EQ(help->messages[2].messageText[0], 0);
    EXPECT_EQ(help->messages[0].messageText[0], 'a');
    EXPECT_EQ(help->messages[0].duration, CHelpWidget::kEndingSeconds);
    CTouchControls::DeleteWidget(CHelpWidget::kWidgetId);
    EXPECT_EQ(CScriptEffectTable::entries[63].flagByte, 0x08);
    EXPECT_EQ(CScriptEffectTable::entries[0].flagByte, 0);
    for (int32_t i = 1; i < 63; ++i)
        EXPECT_EQ(CScriptEffectTable::entries[i].flagByte, 0) << i;
}

// Switches of other systems, and the ones mission cleanup puts back.
TEST_F(Sc25CommandsTest, SwitchesAndTheirCleanup)
{
    CAttributeZones::restrictedAreaOff = 0;
    CObjectEntity::westMissileSitesHeld = 0;
    ScriptCode code;
    code.Label("s").Op(2596).Int(1).Op(2532).Int(0).Op(2540).Int(1).Op(2542).Int(3).Op(2549).Int(2).Op(2580).Int(1);
    Run(code);
    EXPECT_EQ(CAttributeZones::restrictedAreaOff, 1);
    EXPECT_EQ(CObjectEntity::westMissileSitesHeld, 1) << "stored as on = 0";
    EXPECT_TRUE(scriptFixedViewAvoidance);
    EXPECT_EQ(CHudDisplay::keepTimersWithStyle4, 3);
    EXPECT_EQ(CPedVoiceEmitter::SpeechDisabled, 1) << "no ped speaks";
    EXPECT_EQ(CGarageManager::respraysDisabled, 1);

    ScriptCode on;
    on.Label("s").Op(2532).Int(1);
    Run(on);
    EXPECT_EQ(CObjectEntity::westMissileSitesHeld, 0);
    CMissionCleanupList::Process();
    EXPECT_EQ(CAttributeZones::restrictedAreaOff, 0);
    EXPECT_EQ(CObjectEntity::westMissileSitesHeld, 1);
    EXPECT_FALSE(scriptFixedViewAvoidance);
    EXPECT_EQ(CHudDisplay::keepTimersWithStyle4, 0);
    EXPECT_EQ(CGarageManager::respraysDisabled, 0);
    CPedVoiceEmitter::EnableSpeech();
    CObjectEntity::westMissileSitesHeld = 0;
}

// The script entry of the camera's vehicle tuning serves its model unless an earlier entry does; 2544 resets it.
TEST_F(Sc25CommandsTest, CameraTuningEntryForAModel)
{
    CVehicleEntity* car = Car();
    car->m_modelIndex = 420;
    CVehicleEntity* special = Car();
    special->m_modelIndex = 501;
    ScriptCode code;
    code.Label("s").Op(2543).Int(420).Float(2.0f).Float(3.0f).Float(0.5f).Op(2543).Int(501).Float(9.0f).Float(9.0f)
        .Float(9.0f);
    Run(code);
    CGameCamera::ChooseVehicleTuning(special);
    EXPECT_FLOAT_EQ(CGameCamera::vehicleTuningC, 0.17899f) << "the first entry serves 501";
    ScriptCode again;
    again.Label("s").Op(2543).Int(420).Float(2.0f).Float(3.0f).Float(0.5f);
    Run(again);
    CGameCamera::ChooseVehicleTuning(car);
    EXPECT_FLOAT_EQ(CGameCamera::vehicleTuningA, 2.0f);
    EXPECT_FLOAT_EQ(CGameCamera::vehicleTuningB, 3.0f);
    EXPECT_FLOAT_EQ(CGameCamera::vehicleTuningC, 0.5f);

    ScriptCode reset;
    reset.Label("s").Op(2544);
    Run(reset);
    CGameCamera::ChooseVehicleTuning(car);
    EXPECT_FLOAT_EQ(CGameCamera::vehicleTuningA, 1.0f);
    EXPECT_FLOAT_EQ(CGameCamera::vehicleTuningC, 0.0f);
    EXPECT_EQ(CGameCamera::vehicleTuning[4].model, -1);
}

// The photo flash hides the HUD for two frames (the player's frame counts them down), then the flag drops.
TEST_F(Sc25CommandsTest, PhotoFlashLastsTwoFrames)
{
    ScriptCode code;
    code.Label("s").Op(2590).Int(5);
    Run(code);
    EXPECT_EQ(CPostProcessing::flashSetting, 1);
    EXPECT_EQ(CWeaponData::photoFlash, 1);
    CPostProcessing::Render();
    EXPECT_EQ(CWeaponData::photoFlash, 1) << "the post-effect pass only reads it";
    CWeaponInstance::CountDownCameraFlash();
    EXPECT_EQ(CWeaponData::photoFlash, 1);
    CWeaponInstance::CountDownCameraFlash();
    EXPECT_EQ(CWeaponData::photoFlash, 0);
    CPostProcessing::flashSetting = 0;
}

// Two peds touching: a ped in a vehicle stands for it; the contact list asked is the first vehicle's for two
// vehicles, the ped's for one ped and one vehicle, and the second ped's for two peds on foot.
TEST_F(Sc25CommandsTest, PedsTouchingThroughTheirVehicles)
{
    CPedEntity* a = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* b = Ped(4, CVec3(1.0f, 0.0f, 3.0f));
    CVehicleEntity* carA = Car();
    CVehicleEntity* carB = Car();
    const auto seat = [](CPedEntity* ped, CVehicleEntity* vehicle) {
        ped->SetVehicle(vehicle);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, vehicle != nullptr);
    };
    const auto touch = [](CPhysicalEntity* who, CWorldEntity* what) {
        who->m_physicalFlags |= PHYS_KEEP_TOUCHED_LIST;
        who->m_touched[0] = what;
        who->m_touchedCount = 1;
    };
    const struct {
        bool aInCar, bInCar;
        int32_t toucher;   // 0 a's entity touched b's, 1 b's touched a's
        bool expected;
    } kCases[] = {
        {false, false, 1, true}, {false, false, 0, false},
        {true, true, 0, true},   {true, true, 1, false},
        {true, false, 1, true},  {true, false, 0, false},
        {false, true, 0, true},  {false, true, 1, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.aInCar << c.bInCar << c.toucher);
        for (CPhysicalEntity* e : {static_cast<CPhysicalEntity*>(a), static_cast<CPhysicalEntity*>(b),
                                   static_cast<CPhysicalEntity*>(carA), static_cast<CPhysicalEntity*>(carB)})
            e->m_touchedCount = 0;
        seat(a, c.aInCar ? carA : nullptr);
        seat(b, c.bInCar ? carB : nullptr);
        CPhysicalEntity* ea = c.aInCar ? static_cast<CPhysicalEntity*>(carA) : a;
        CPhysicalEntity* eb = c.bInCar ? static_cast<CPhysicalEntity*>(carB) : b;
        if (c.toucher == 0)
            touch(ea, eb);
        else
            touch(eb, ea);
        ScriptCode code;
        code.Label("s").Op(2587).Int(Handle(a)).Int(Handle(b));
        EXPECT_EQ(Test(code), c.expected);
    }
    seat(a, nullptr);
    seat(b, nullptr);
}

// Flag bits of objects and peds in the rows' order, and the state byte 2512 reads by vehicle kind.
TEST_F(Sc25CommandsTest, EntityFlagBitsAndVehicleStates)
{
    auto* object = Keep(new CObjectEntity);
    const int32_t handle = CEntityPools::ObjectHandle(object);
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    const uint64_t before = object->m_flags;
    const uint32_t objectFlagsBefore = object->objectFlags;
    ScriptCode code;
    code.Label("s")
        .Op(2506).Int(handle).Int(1).Int(0).Int(1).Int(0).Int(3)
        .Op(2570).Int(handle).Int(1)
        .Op(2548).Int(Handle(ped)).Int(1).Op(2550).Int(Handle(ped)).Int(2).Op(2599).Int(Handle(ped)).Int(-1);
    Run(code);
    const uint64_t high = 1ull << 32;
    EXPECT_EQ(object->m_flags ^ before, (high << 18) | (high << 23) | (high << 21));
    EXPECT_EQ(object->objectFlags ^ objectFlagsBefore, CObjectEntity::kAttractorsEnabled) << "2570: bit 24";
    EXPECT_TRUE(ped->HasPedFlag(64 + 47));
    EXPECT_TRUE(ped->HasPedFlag(64 + 49));
    EXPECT_TRUE(ped->HasPedFlag(64 + 51));

    const struct {
        int32_t kind;
        uint8_t a, b;
        bool expected;
    } kCases[] = {{0, 4, 0, true}, {0, 0, 4, false}, {9, 0, 4, true}, {9, 4, 0, false}, {5, 4, 4, false}};
    CVehicleEntity* car = Car();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kind);
        car->vehicleKind = c.kind;
        car->stateByteA = c.a;
        car->stateByteB = c.b;
        ScriptCode test;
        test.Label("s").Op(2512).Int(Handle(car));
        EXPECT_EQ(Test(test), c.expected);
    }
}

// A menu's grid colour goes to the first or second colour byte; an absent menu leaves the colours as they are.
TEST_F(Sc25CommandsTest, MenuColourToVehicle)
{
    CMenuBoxes::RemoveAll();
    const int32_t menu = CMenuBoxes::Create(1, "TITLE", 2, false, false, 0, 10.0f, 10.0f, 20.0f);
    ASSERT_GE(menu, 0);
    CVehicleEntity* car = Car();
    car->colours[0] = car->colours[1] = 250;
    const int32_t colour = CMenuBoxes::GetGridColour(menu, 1);
    ScriptCode code;
    code.Label("s").Op(2594).Int(menu).Int(Handle(car)).Int(2).Int(1).Op(2594).Int(1 - menu).Int(Handle(car)).Int(1)
        .Int(1);
    Run(code);
    EXPECT_EQ(car->colours[1], static_cast<uint8_t>(colour));
    EXPECT_EQ(car->colours[0], 250) << "no menu, no colour";
    CMenuBoxes::RemoveAll();
}

// Streaming around a point takes any coordinates and heading a script gives, under any field of view (a wide one
// spreads the view's corners far out): far-out, infinite and NaN ones stream nothing in and the thread goes on.
TEST_F(Sc25CommandsTest, LoadAroundTakesFarOutAndNonFiniteCoordinates)
{
    SgCamera* saved = CGameCamera::sceneCamera;
    SgCamera wideCamera{};
    wideCamera.viewWindow = {8.0e15f, 6.0e15f};
    SgCamera* wide = &wideCamera;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float points[][4] = {
        {-2.4024e18f, 3.0e18f, 10.0f, 45.0f}, {3.0e38f, -3.0e38f, 0.0f, 0.0f}, {1.0e9f, 20.0f, 0.0f, 1.0e30f},
        {nan, 0.0f, 0.0f, 0.0f},          {0.0f, inf, 0.0f, 90.0f},      {10.0f, 10.0f, 0.0f, nan},
        {100.0f, -200.0f, 10.0f, 30.0f},
    };
    for (SgCamera* camera : {saved, wide}) {
        CGameCamera::sceneCamera = camera;
        for (const auto& p : points) {
            SCOPED_TRACE(testing::Message() << (camera == wide ? "wide " : "") << p[0] << " " << p[1] << " " << p[2]
                                            << " " << p[3]);
            ScriptCode code;
            code.Label("s").Op(2571).Float(p[0]).Float(p[1]).Float(p[2]).Float(p[3]).Op(4).Global(kSc25A).Int(7);
            Run(code);
            EXPECT_EQ(Global(kSc25A), 7);
        }
    }
    CGameCamera::sceneCamera = saved;
}

} // namespace
