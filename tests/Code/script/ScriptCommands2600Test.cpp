#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/NameKey.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/SaveGame.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/widgets/ShopList.h"
#include "Code/hud/TouchWidget.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptListTexts.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/worldfx/Markers.h"
#include "online/ScreenShape.h"
#include "testkit/InputFakes.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc26A = 16;   // result globals
constexpr uint16_t kSc26B = 20;
constexpr uint16_t kSc26C = 24;
constexpr uint16_t kSc26D = 28;
constexpr int32_t kSc26Unset = 0x5A5A;

// A fake widget that also reports a drag.
class DragWidget : public testkit::FakeTouchWidget {
public:
    void GetDrag(float* outX, float* outY) override
    {
        *outX = dragX;
        *outY = dragY;
    }
    float dragX = 0.0f, dragY = 0.0f;
};

// The commands of opcodes 2600 and up, run by the real block handler, with their results in globals.
class Sc26CommandsTest : public scripttest::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        savedHandler = CInputDevices::handler[CInputDevices::currentSlot];
        CInputDevices::handler[CInputDevices::currentSlot] = nullptr;
        std::memset(CScreenMessages::rememberedBriefs, 0, sizeof CScreenMessages::rememberedBriefs);
        for (int32_t i = 0; i < CWorldMarkers::kUserMarkers; ++i)
            CWorldMarkers::RemoveUserMarker(i);
    }
    void TearDown() override
    {
        for (int32_t id : usedWidgets)
            CTouchControls::DeleteWidget(id);
        CInputDevices::handler[CInputDevices::currentSlot] = savedHandler;
        CControlPad::ForPlayer(0)->disableFlags = 0;
        ScriptFixture::TearDown();
    }

    // Runs `code` (labelled "s") for one frame in a thread of its own; the result globals start as kSc26Unset.
    CScriptThread* Run(ScriptCode& code)
    {
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        for (uint16_t g : {kSc26A, kSc26B, kSc26C, kSc26D})
            std::memcpy(ScriptSpace + g, &kSc26Unset, 4);
        CScriptThread* t = StartAt(layout, file, "s");
        Frame();
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
        return t;
    }
    // The condition of the command before, as 1 or 0 in global D.
    static ScriptCode& StoreCondition(ScriptCode& code)
    {
        return code.Op(4).Global(kSc26D).Int(0).JumpIfFalse("f").Op(4).Global(kSc26D).Int(1).Label("f");
    }
    static int32_t Global(uint16_t offset)
    {
        int32_t v;
        std::memcpy(&v, ScriptSpace + offset, 4);
        return v;
    }
    static float GlobalF(uint16_t offset)
    {
        float v;
        std::memcpy(&v, ScriptSpace + offset, 4);
        return v;
    }
    template <typename W = testkit::FakeTouchWidget>
    W* Widget(int32_t id)
    {
        auto* w = new W;
        CTouchControls::widgets[id] = w;
        usedWidgets.push_back(id);
        return w;
    }

    ScriptFile file;
    ScriptFileLayout layout;
    CInputDevice* savedHandler = nullptr;
    std::vector<int32_t> usedWidgets;
};

// Opcodes above 2704 end the turn before any operand and the thread goes on after them next frame; the empty rows
// and the inline texts are passed over within the frame.
TEST_F(Sc26CommandsTest, HighOpcodesEndTheTurnAndInlineTextsAreSkipped)
{
    for (uint16_t op : {2705, 2999}) {
        SCOPED_TRACE(op);
        ScriptCode code;
        code.Label("s").Op(op).Op(4).Global(kSc26A).Int(7);
        Run(code);
        EXPECT_EQ(Global(kSc26A), kSc26Unset);
        Frame();
        EXPECT_EQ(Global(kSc26A), 7);
    }
    const std::vector<uint8_t> inlineText(128, 'Z');
    ScriptCode code;
    code.Label("s").Op(2612).Op(2616).Op(2626).Op(2702).Int(5);
    code.Op(2662).Raw(inlineText);
    code.Op(2663).Int(1).Int(2).Int(3).Raw(inlineText);
    code.Op(2664).Int(1).Int(2).Int(3).Raw(inlineText);
    code.Op(4).Global(kSc26A).Int(7);
    Run(code);
    EXPECT_EQ(Global(kSc26A), 7);
}

// Widget queries on an empty slot, an id outside 0-189, and a widget that reports everything.
TEST_F(Sc26CommandsTest, WidgetQueriesByIdAndTheReleaseRules)
{
    testkit::FakeTouchWidget* full = Widget(20);
    full->held = full->released = full->doubleTapped = full->swipedLeft = full->swipedRight = 1;
    for (uint16_t op : {2641, 2642, 2643, 2644, 2645, 2646, 2650}) {
        for (int32_t id : {20, 21, 190, -1}) {
            ScriptCode code;
            code.Label("s").Op(op).Int(id);
            if (op == 2650)
                code.Global(kSc26A);
            StoreCondition(code);
            Run(code);
            EXPECT_EQ(Global(kSc26D), id == 20 && op != 2650 ? 1 : 0) << op << " " << id;
        }
    }

    // Widget 105 is never released for the script; widget 102's release also raises the pad's flag.
    Widget(105)->released = 1;
    Widget(102)->released = 1;
    CControlPad::ForPlayer(0)->scriptReleaseFlag = 0;
    for (int32_t id : {105, 102}) {
        ScriptCode code;
        code.Label("s").Op(2642).Int(id);
        StoreCondition(code);
        Run(code);
        EXPECT_EQ(Global(kSc26D), id == 102 ? 1 : 0) << id;
    }
    EXPECT_EQ(CControlPad::ForPlayer(0)->scriptReleaseFlag, 1);
}

// The value and drag go through only while the pad is free or the widget stays live; the drag query is never true
// but writes the drag; the rectangle is written only for an existing widget.
TEST_F(Sc26CommandsTest, ValueDragAndRectangle)
{
    DragWidget* w = Widget<DragWidget>(30);
    w->value = 0.75f;
    w->dragX = 12.0f;
    w->dragY = -3.0f;
    w->layoutRect = CLayoutPosition{100.0f, 50.0f, 20.0f, 10.0f};

    ScriptCode value;
    value.Label("s").Op(2650).Int(30).Global(kSc26A);
    StoreCondition(value);
    Run(value);
    EXPECT_FLOAT_EQ(GlobalF(kSc26A), 0.75f);
    EXPECT_EQ(Global(kSc26D), 1);
    EXPECT_EQ(w->scriptUsed, 1);

    ScriptCode drag;
    drag.Label("s").Op(2651).Int(30).Global(kSc26A).Global(kSc26B);
    StoreCondition(drag);
    Run(drag);
    EXPECT_EQ(Global(kSc26A), 12);
    EXPECT_EQ(Global(kSc26B), -3);
    EXPECT_EQ(Global(kSc26D), 0);

    // Locked controls: nothing unless the widget carries the live flag.
    CControlPad::ForPlayer(0)->disableFlags = 0x0004;
    ScriptCode locked;
    locked.Label("s").Op(2654).Int(30).Float(0.25f).Op(2650).Int(30).Global(kSc26A);
    Run(locked);
    EXPECT_FLOAT_EQ(w->value, 0.75f);
    EXPECT_FLOAT_EQ(GlobalF(kSc26A), 0.0f);
    w->flags |= WF_LIVE_WHEN_LOCKED;
    Run(locked);
    EXPECT_FLOAT_EQ(w->value, 0.25f);
    EXPECT_FLOAT_EQ(GlobalF(kSc26A), 0.25f);

    for (int32_t id : {30, 31}) {
        ScriptCode rect;
        rect.Label("s").Op(2653).Int(id).Global(kSc26A).Global(kSc26B).Global(kSc26C).Global(kSc26D);
        Run(rect);
        if (id == 30) {
            EXPECT_EQ(Global(kSc26A), 100);
            EXPECT_EQ(Global(kSc26B), 50);
            EXPECT_FLOAT_EQ(GlobalF(kSc26C), 20.0f);
        } else {
            EXPECT_EQ(Global(kSc26A), kSc26Unset);
            EXPECT_EQ(Global(kSc26C), kSc26Unset);
        }
    }
}

// The selection is taken once and raises the touch point, which is then taken once; a result of -2 stays.
TEST_F(Sc26CommandsTest, Mailboxes)
{
    CScriptEngine::selectionMailbox = 3;
    CScriptEngine::touchPointX = 1.5f;
    CScriptEngine::touchPointY = 2.5f;
    CScriptEngine::touchPointWaiting = 0;
    struct Step {
        uint16_t op;
        int32_t condition;
    } steps[] = {{2647, 0}, {2648, 1}, {2648, 0}, {2647, 1}, {2647, 0}};
    for (const Step& s : steps) {
        ScriptCode code;
        code.Label("s").Op(s.op).Global(kSc26A);
        if (s.op == 2647)
            code.Global(kSc26B);
        StoreCondition(code);
        Run(code);
        EXPECT_EQ(Global(kSc26D), s.condition) << s.op;
        if (s.op == 2648)
            EXPECT_EQ(Global(kSc26A), s.condition ? 3 : -1);
        else
            EXPECT_FLOAT_EQ(GlobalF(kSc26B), s.condition ? 2.5f : 0.0f);
    }

    for (int32_t waiting : {5, -2}) {
        CScriptEngine::resultMailbox = waiting;
        for (int32_t call = 0; call < 2; ++call) {
            ScriptCode code;
            code.Label("s").Op(2649).Global(kSc26A);
            StoreCondition(code);
            Run(code);
            const bool expect = call == 0 || waiting == -2;
            EXPECT_EQ(Global(kSc26A), expect ? waiting : 0) << waiting << " " << call;
            EXPECT_EQ(Global(kSc26D), expect ? 1 : 0);
        }
    }
}

// Device help texts show by the active device and the two steering settings; a text that does not show leaves the
// remember flag alone.
TEST_F(Sc26CommandsTest, DeviceHelpByKindAndSettings)
{
    testkit::FakeInputDevice controller{1};
    testkit::FakeInputDevice keyboard{2};
    if (!CMobileSettings::rows[0].key)
        CMobileSettings::Init();
    const int32_t layoutRow = CMobileSettings::FindRow("FEC_TOU");
    const int32_t steeringRow = CMobileSettings::FindRow("FEC_STE");
    ASSERT_GE(layoutRow, 0);
    ASSERT_GE(steeringRow, 0);
    const int32_t savedLayout = CMobileSettings::rows[layoutRow].value;
    const int32_t savedSteering = CMobileSettings::rows[steeringRow].value;
    struct Case {
        uint16_t op;
        int32_t kind, layout, steering;
        bool shown;
    } cases[] = {
        {2669, 2, 0, 0, true},   {2689, 1, 0, 0, true},   {2680, 0, 0, 0, true},   {2690, 1, 0, 0, false},
        {2681, 1, 0, 0, true},   {2691, 2, 0, 0, true},   {2681, 0, 0, 0, false},  {2684, 1, 0, 0, true},
        {2694, 2, 0, 0, false},  {2685, 2, 0, 0, true},   {2695, 1, 0, 0, false},  {2682, 0, 0, 0, true},
        {2692, 0, 1, 0, false},  {2683, 0, 1, 0, true},   {2693, 1, 1, 0, false},  {2686, 0, 0, 0, true},
        {2696, 0, 0, 1, false},  {2687, 0, 0, 1, true},   {2688, 0, 0, 2, true},   {2688, 0, 0, 1, false},
    };
    for (const Case& k : cases) {
        std::memset(CScreenMessages::rememberedBriefs, 0, sizeof CScreenMessages::rememberedBriefs);
        CInputDevices::handler[CInputDevices::currentSlot] =
            k.kind == 1 ? &controller : (k.kind == 2 ? &keyboard : nullptr);
        CMobileSettings::rows[layoutRow].value = k.layout;
        CMobileSettings::rows[steeringRow].value = k.steering;
        ScriptCode code;
        code.Label("s").Op(k.op).ShortText("SC26HLP").Int(4);
        // With the remember flag set, a text that shows enters the brief history.
        CScriptEngine::printHistory = 1;
        Run(code);
        EXPECT_EQ(std::strncmp(CScreenMessages::rememberedBriefs[0].key, "SC26HLP", 7) == 0, k.shown)
            << k.op << " kind " << k.kind;
    }
    CScriptEngine::printHistory = 0;
    CInputDevices::handler[CInputDevices::currentSlot] = nullptr;
    ScriptCode hidden;
    hidden.Label("s").Op(2684).ShortText("SC26HLP").Int(0);
    Run(hidden);
    EXPECT_EQ(CScriptEngine::printHistory, 0);
    ScriptCode shown;
    shown.Label("s").Op(2680).ShortText("SC26HLP").Int(0);
    Run(shown);
    EXPECT_EQ(CScriptEngine::printHistory, 1);
    CMobileSettings::rows[layoutRow].value = savedLayout;
    CMobileSettings::rows[steeringRow].value = savedSteering;
}

// The device tests: 2635 a controller, 2660 touch (no handler); a keyboard is neither.
TEST_F(Sc26CommandsTest, ActiveDeviceTests)
{
    testkit::FakeInputDevice controller{1};
    testkit::FakeInputDevice keyboard{2};
    struct Case {
        CInputDevice* handler;
        int32_t controllerTest, touchTest;
    } cases[] = {{nullptr, 0, 1}, {&controller, 1, 0}, {&keyboard, 0, 0}};
    for (const Case& k : cases) {
        CInputDevices::handler[CInputDevices::currentSlot] = k.handler;
        for (uint16_t op : {2635, 2660}) {
            ScriptCode code;
            code.Label("s").Op(op);
            StoreCondition(code);
            Run(code);
            EXPECT_EQ(Global(kSc26D), op == 2635 ? k.controllerTest : k.touchTest) << op;
        }
    }
}

// Five beacons fit; the sixth gets -1 until one is removed.
TEST_F(Sc26CommandsTest, BeaconLimit)
{
    ScriptCode code;
    code.Label("s");
    for (int32_t i = 0; i < 5; ++i)
        code.Op(2624).Float(1.0f).Float(2.0f).Float(3.0f).Int(0).Global(kSc26A);
    code.Op(2624).Float(1.0f).Float(2.0f).Float(3.0f).Int(0).Global(kSc26B);
    code.Op(2625).Int(2).Op(2625).Int(7).Op(2625).Int(-1);
    code.Op(2624).Float(9.0f).Float(2.0f).Float(3.0f).Int(0).Global(kSc26C);
    Run(code);
    EXPECT_EQ(Global(kSc26A), 4);
    EXPECT_EQ(Global(kSc26B), -1);
    EXPECT_EQ(Global(kSc26C), 2);
    EXPECT_FLOAT_EQ(CWorldMarkers::userMarkers[2].position.x, 9.0f);
}

// The list texts: list numbers outside 1-4 are ignored, and a list takes no more than 256 rows.
TEST_F(Sc26CommandsTest, ListTextsStayInsideTheirTables)
{
    ScriptCode code;
    code.Label("s").Op(2652).Float(0.0f).Float(2.0f).ShortText("KEYA");
    code.Op(2652).Float(0.0f).Float(5.0f).ShortText("X").Op(2652).Float(0.0f).Float(0.0f).ShortText("X");
    code.Op(2652).Float(1.0f).Float(0.0f).ShortText("ROW1");
    // List numbers beyond the integer range, or not numbers, are ignored too.
    code.Op(2652).Float(0.0f).Float(-4.0e34f).ShortText("X").Op(2652).Float(0.0f).Float(4.0e34f).ShortText("X");
    code.Op(2652).Float(0.0f).Float(std::numeric_limits<float>::quiet_NaN()).ShortText("X");
    code.Op(2652).Float(1.0f).Float(0.0f).ShortText("ROW2");
    Run(code);
    EXPECT_EQ(CScriptListTexts::current, 1);
    EXPECT_EQ(CScriptListTexts::rowCount[1], 2);
    EXPECT_STREQ(CScriptListTexts::keys[1][0], "ROW1");
    EXPECT_STREQ(CScriptListTexts::keys[1][1], "ROW2");

    CScriptListTexts::rowCount[1] = CScriptListTexts::kRows;
    ScriptCode full;
    full.Label("s").Op(2652).Float(1.0f).Float(0.0f).ShortText("OVER");
    Run(full);
    EXPECT_EQ(CScriptListTexts::rowCount[1], CScriptListTexts::kRows);
    EXPECT_EQ(CScriptListTexts::rowCount[2], 0);
}

// 2665 opens the shop list in slot 156 (further right on an extra-tall screen; "IE09" higher and without icons)
// and 2666 adds a row with its price written as a number.
TEST_F(Sc26CommandsTest, ShopMenuOpensTheShopList)
{
    const float savedAspect = screenShapeAspect;
    struct Case {
        float aspect;
        const char* title;
        float x, y;
        uint32_t icons;
    } cases[] = {{2.0f, "SHOP1", 125.0f, 250.0f, 1u}, {1.9f, "SHOP1", 100.0f, 250.0f, 1u},
                 {1.5f, "IE09", 100.0f, 244.0f, 0u}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.title);
        screenShapeAspect = k.aspect;
        ScriptCode code;
        code.Label("s").Op(2665).ShortText(k.title).Op(2666).ShortText("ITEM1").Int(42);
        code.Op(2666).ShortText("ITEM2").Int(-5);
        Run(code);
        CTouchWidget* w = CTouchControls::GetWidget(156);
        ASSERT_NE(w, nullptr);
        ASSERT_STREQ(w->GetTypeTag(), "ListShop");
        const auto* list = static_cast<const CTouchShopList*>(w);
        EXPECT_STREQ(list->shopTitleKey, k.title);
        EXPECT_FLOAT_EQ(list->layoutRect.x, k.x) << k.aspect;
        EXPECT_FLOAT_EQ(list->layoutRect.y, k.y);
        EXPECT_FLOAT_EQ(list->layoutRect.halfWidth, 100.0f);
        EXPECT_FLOAT_EQ(list->layoutRect.halfHeight, 150.0f);
        EXPECT_EQ(list->showIcons, k.icons);
        ASSERT_EQ(list->rowCount, 2);
        EXPECT_STREQ(list->rows[0].text, "ITEM1");
        EXPECT_STREQ(list->rows[0].text2, "42");
        EXPECT_STREQ(list->rows[1].text2, "-5");
    }
    // A row without an open list is dropped.
    CTouchControls::DeleteWidget(156);
    ScriptCode orphan;
    orphan.Label("s").Op(2666).ShortText("ITEM3").Int(7);
    Run(orphan);
    EXPECT_EQ(CTouchControls::GetWidget(156), nullptr);
    screenShapeAspect = savedAspect;
}

// A fitted line whose text is narrower than the maximum width keeps the style's scale and takes the key.
TEST_F(Sc26CommandsTest, FittedLineKeepsTheScaleOfANarrowText)
{
    CScriptEngine::textLineCount = 0;
    const CScriptTextLine style = CScriptEngine::textLines[0];
    ScriptCode code;
    code.Label("s").Op(2672).Float(100.0f).Float(50.0f).ShortText("NOKEY").Float(600.0f);
    Run(code);
    ASSERT_EQ(CScriptEngine::textLineCount, 1);
    const CScriptTextLine& line = CScriptEngine::textLines[0];
    EXPECT_FLOAT_EQ(line.scaleX, style.scaleX);
    EXPECT_FLOAT_EQ(line.scaleY, style.scaleY);
    EXPECT_EQ(std::strncmp(line.textKey, "NOKEY", 5), 0);
    EXPECT_EQ(line.number1, -1);
}

// A fitted line is measured at the scale the line is drawn with: a text wider than the maximum width there shrinks
// both scale factors by the ratio of the widths and moves the line down by half the height lost; one that fits
// keeps them. The maximum widths are half again and half the text's drawn width.
TEST_F(Sc26CommandsTest, FittedLineIsMeasuredAtItsDrawScale)
{
    static const uint16_t kWide[] = {'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 0};
    const scripttest::OneTextRow wide(kWide, "WIDE");

    CScriptEngine::textLineCount = 0;
    const CScriptTextLine style = CScriptEngine::textLines[0];
    const float screenHeight = static_cast<float>(renderHeight);
    CTextRenderer::SetTypeface(style.font);
    CTextRenderer::SetTextScale(style.scaleY * screenHeight / 448.0f * 0.5f);
    const float drawn = CTextRenderer::MeasureWidth(kWide, 1, 0);
    ASSERT_GT(drawn, 0.0f);
    float tx = 0.0f, ty = 0.0f, tw = 100.0f, th = 1.0f;
    CScriptEngine::TransformRect43(&tx, &ty, &tw, &th);
    const float pixelsPerUnit = tw / 100.0f;
    for (const float fraction : {1.5f, 0.5f}) {
        SCOPED_TRACE(fraction);
        CScriptEngine::textLineCount = 0;
        CScriptEngine::textLines[0] = style;
        ScriptCode code;
        code.Label("s").Op(2672).Float(100.0f).Float(50.0f).ShortText("WIDE").Float(fraction * drawn / pixelsPerUnit);
        Run(code);
        ASSERT_EQ(CScriptEngine::textLineCount, 1);
        const CScriptTextLine& line = CScriptEngine::textLines[0];
        const float fit = std::fmin(fraction, 1.0f);
        EXPECT_NEAR(line.scaleY, style.scaleY * fit, 1e-3f);
        EXPECT_NEAR(line.scaleX, style.scaleX * fit, 1e-3f);
    }

    CScriptEngine::textLines[0] = style;
    CScriptEngine::textLineCount = 0;
}

// The switches and values the block sets.
TEST_F(Sc26CommandsTest, SwitchesAndValues)
{
    CHandlingData::handlingMultiplierBase = 1.5f;
    const uint32_t counter = CScriptEngine::spareCounter;
    ScriptCode code;
    code.Label("s").Op(2604).Int(0).Op(2605).Int(0).Op(2607).Int(1).Op(2615).Int(3).Op(2623).Int(7);
    code.Op(2628).Int(1).Op(2632).Int(5).Op(2629).Float(2.0f).Op(2640).Op(2640);
    Run(code);
    EXPECT_EQ(CScriptEngine::briefPass, 0);
    EXPECT_EQ(CScriptEngine::bigMessage4Pass, 0);
    EXPECT_EQ(CScriptEngine::crosshairMode, 2);
    EXPECT_EQ(CScriptEngine::vehicleLightHold, 3);
    EXPECT_EQ(CTwoPlayerGame::scriptSwitch, 1);
    EXPECT_EQ(CScriptEngine::helpOverride, 1);
    EXPECT_EQ(CFrontEndOptions::scriptOptionByte, 1);
    EXPECT_FLOAT_EQ(CHandlingData::handlingMultiplier, 3.0f);
    EXPECT_EQ(CScriptEngine::spareCounter, counter + 2);

    ScriptCode back;
    back.Label("s").Op(2604).Int(1).Op(2607).Int(0).Op(2629).Float(0.0f).Op(2628).Int(0);
    Run(back);
    EXPECT_EQ(CScriptEngine::briefPass, 1);
    EXPECT_EQ(CScriptEngine::crosshairMode, 0);
    EXPECT_FLOAT_EQ(CHandlingData::handlingMultiplier, 1.5f);
    EXPECT_EQ(CScriptEngine::helpOverride, 0);
    CHandlingData::handlingMultiplierBase = 1.0f;
    CHandlingData::handlingMultiplier = 1.0f;
    CTwoPlayerGame::scriptSwitch = 0;
    CScriptEngine::vehicleLightHold = 0;
    CFrontEndOptions::scriptOptionByte = 0;
}

// Checkpoint offers: 99 asks for none; the value offer keeps its value; the restored-mission flag is cleared on
// request.
TEST_F(Sc26CommandsTest, CheckpointOffersAndTheOneShotFlag)
{
    CSaveGame::checkpointKindWord = 7;
    CGameFlow::lastAutoSaveReason = -1;
    ScriptCode none;
    none.Label("s").Op(2671).Int(99);
    Run(none);
    EXPECT_EQ(CSaveGame::checkpointKindWord, 7);
    EXPECT_EQ(CGameFlow::lastAutoSaveReason, -1);

    ScriptCode offer;
    offer.Label("s").Op(2671).Int(1);
    Run(offer);
    EXPECT_EQ(CSaveGame::checkpointKindWord, 1);
    EXPECT_EQ(CGameFlow::lastAutoSaveReason, 0);

    ScriptCode value;
    value.Label("s").Op(2679).Float(2.5f);
    Run(value);
    EXPECT_EQ(CSaveGame::checkpointKindWord, 0);
    EXPECT_FLOAT_EQ(CSaveGame::checkpointValue, 2.5f);
    EXPECT_EQ(CGameFlow::lastAutoSaveReason, 4);

    ScriptCode plain;
    plain.Label("s").Op(2674);
    Run(plain);
    EXPECT_EQ(CGameFlow::lastAutoSaveReason, 1);

    // 2676 asks whether a load restored a mid-mission state: asked without clearing, with clearing, and again, in
    // one update; the update's end lowers the flag in any case.
    CSaveGame::missionStateRestored = 1;
    ScriptCode restored;
    restored.Label("s");
    const uint16_t results[3] = {kSc26A, kSc26B, kSc26C};
    const int32_t clears[3] = {0, 1, 0};
    for (int32_t i = 0; i < 3; ++i) {
        const std::string skip = "r" + std::to_string(i);
        restored.Op(4).Global(results[i]).Int(0).Op(2676).Int(clears[i]).JumpIfFalse(skip);
        restored.Op(4).Global(results[i]).Int(1).Label(skip);
    }
    Run(restored);
    EXPECT_EQ(Global(kSc26A), 1);
    EXPECT_EQ(Global(kSc26B), 1);
    EXPECT_EQ(Global(kSc26C), 0);
    CSaveGame::missionStateRestored = 1;
    Run(plain);
    EXPECT_EQ(CSaveGame::missionStateRestored, 0);

    // 2603 tests the options record's third option byte, the one kept in saves.
    for (const uint8_t value : {uint8_t{0}, uint8_t{1}}) {
        CFrontEndOptions::optionBytes[2] = value;
        ScriptCode code;
        code.Label("s").Op(2603);
        StoreCondition(code);
        Run(code);
        EXPECT_EQ(Global(kSc26D), value);
    }
    CFrontEndOptions::optionBytes[2] = 0;
}

class Sc26PedBoxTest : public Sc26CommandsTest, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        Sc26CommandsTest::SetUp();
    }
    void TearDown() override
    {
        Sc26CommandsTest::TearDown();
        TearDownWorld();
    }
};

// The box search takes a free population ped inside the box, edges included; mission peds, peds carrying the
// excluding flag and peds outside any side are passed over.
TEST_F(Sc26PedBoxTest, RandomPedInABox)
{
    Ped(4, CVec3(0.0f, 0.0f, 0.0f))->creatorKind = PED_CREATOR_MISSION;
    Ped(4, CVec3(1.0f, 1.0f, 0.0f))->SetPedFlag(35, true);
    Ped(4, CVec3(0.0f, 0.0f, 5.0f));
    const CPedEntity* edge = Ped(4, CVec3(2.0f, -1.0f, 1.0f));
    struct Case {
        float halfZ;
        int32_t expected;
    } cases[] = {{1.0f, CEntityPools::PedHandle(edge)}, {0.5f, -1}};
    for (const Case& k : cases) {
        ScriptCode code;
        code.Label("s").Op(2622).Float(0.0f).Float(0.0f).Float(0.0f).Float(2.0f).Float(2.0f).Float(k.halfZ);
        code.Global(kSc26A);
        Run(code);
        EXPECT_EQ(Global(kSc26A), k.expected) << k.halfZ;
    }
}

} // namespace
