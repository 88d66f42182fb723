/*
 * Checks how keyboard, mouse and controller input becomes pad state. Initialise builds the binding
 * table for the current language, KeyboardPass feeds platform key ids through the OS layer, and
 * UpdateKeyboard turns the bound ones into stick and button values in the pad's keyboard source.
 * Controller buttons land in the gamepad source by a fixed mapping that depends on the
 * controller's ids. All of this is static state, so the language must be set before Initialise,
 * and SetUp and TearDown both reset it to keep the tests independent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/GameController.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/MenuManager.h"
#include "Code/input/ActionBindings.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"
#include "testkit/Headless.h"

namespace {

// Platform key ids of the keys the default bindings use here.
enum Key : int32_t {
    // These ids are what the OS layer is fed, while the binding table holds codes of its own: the
    // up arrow arrives as 79 and is bound as 1019, and W arrives as 29 and is bound as the letter
    // 'W'.
    kArrowUp = 79,      // 1019
    kArrowDown = 80,    // 1020
    kPageUp = 77,       // 1017
    kLeftShift = 54,    // 1046
    kNumpad4 = 90,      // 1031
    kNumpad6 = 92,      // 1034
    kNumpad8 = 94,      // 1029
    kKeyW = 29,
    kKeyA = 42,
    kKeyY = 33,
    kKeyN = 60,
    kKeyG = 46,
    kKeyH = 47,
    kKeyF = 45,
    kKeyV = 58,
};

struct Write {
    int32_t field;   // 0..3 the sticks, 4 + n button n
    int16_t value;
};

// Fields not named stay zero, and of two writes to one field the later stands. A field of 4 or
// more indexes the buttons, so B(7) is field 11 and lands in Button[7]. The field is not
// range-checked.
CPadInputState StateWith(std::initializer_list<Write> writes)
{
    CPadInputState s{};
    for (const Write& w : writes) {
        if (w.field == 0)
            s.LeftStickX = w.value;
        else if (w.field == 1)
            s.LeftStickY = w.value;
        else if (w.field == 2)
            s.RightStickX = w.value;
        else if (w.field == 3)
            s.RightStickY = w.value;
        else
            s.Button[w.field - 4] = w.value;
    }
    return s;
}
constexpr int32_t LX = 0, LY = 1, RX = 2, RY = 3;
constexpr int32_t B(int32_t n) { return 4 + n; }

class ActionBindingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OsTimeInit();
        OsInputReset();
        CFrontEndOptions::languageIndex = 0;
        CFrontEndOptions::controlScheme = 0;
        CActionBindings::Initialise();
        CControlPad::ResetAll();
        MenuManager::CloseAll();
        CGameCamera::views[0].mode = 0;
    }
    void TearDown() override
    {
        OsInputReset();
        CFrontEndOptions::languageIndex = 0;
        CFrontEndOptions::controlScheme = 0;
        CActionBindings::Initialise();
        CControlPad::ResetAll();
        CGameCamera::views[0].mode = 0;
        // One test raises the count without opening a screen, so it is put back by hand.
        MenuManager::count = 0;
    }
    // Holds exactly these keys this frame and runs the keyboard pass into a cleared keyboard source.
    static CPadInputState KeyboardPass(std::initializer_list<int32_t> keys)
    {
        // The keys go down between two frame steps, so the second step counts them as held in the
        // new frame. The reset drops the keys of the previous call.
        OsInputReset();
        OsInputFrameAdvance(1);
        for (int32_t key : keys)
            OsKeyboardHardwareKey(key, 1, 0);
        OsInputFrameAdvance(1);
        // With the source cleared, what comes back was written by this pass alone. The axis
        // latches outlast a pass, so they are cleared too, or one row of a table could affect the
        // next.
        CControlPad::ForPlayer(0)->keyboardSource = CPadInputState{};
        CActionBindings::ClearAxisLatches();
        CActionBindings::UpdateKeyboard();
        return CControlPad::ForPlayer(0)->keyboardSource;
    }
};

// Compares the sticks and buttons 0 to 19, so a key that writes an extra field fails the test as
// much as one that writes nothing.
void ExpectState(const CPadInputState& got, const CPadInputState& want, const char* what)
{
    EXPECT_EQ(got.LeftStickX, want.LeftStickX) << what;
    EXPECT_EQ(got.LeftStickY, want.LeftStickY) << what;
    EXPECT_EQ(got.RightStickX, want.RightStickX) << what;
    EXPECT_EQ(got.RightStickY, want.RightStickY) << what;
    for (int32_t i = 0; i < 20; ++i)
        EXPECT_EQ(got.Button[i], want.Button[i]) << what << ", button " << i;
}

} // namespace

TEST_F(ActionBindingsTest, KeyboardDefaultsFollowTheLanguage)
{
    // Language 1 trades A with Q and W with Z, as on an AZERTY keyboard, and language 2 uses Z
    // where the others use Y, as on QWERTZ. A row with kNoKey checks that the slot is left
    // unbound.
    struct Case {
        int32_t language;
        int32_t action, slot, code;
    } cases[] = {
        {0, CActionBindings::PED_CYCLE_WEAPON_LEFT, 0, 'Q'},
        {1, CActionBindings::PED_CYCLE_WEAPON_LEFT, 0, 'A'},
        {0, CActionBindings::GO_FORWARD, 1, 'W'},
        {1, CActionBindings::GO_FORWARD, 1, 'Z'},
        {0, CActionBindings::GO_LEFT, 1, 'A'},
        {1, CActionBindings::GO_LEFT, 1, 'Q'},
        {1, CActionBindings::VEHICLE_STEERLEFT, 0, 'Q'},
        {1, CActionBindings::VEHICLE_LOOKLEFT, 0, 'A'},
        {0, CActionBindings::VEHICLE_RADIO_STATION_UP, 1, '4'},
        {1, CActionBindings::VEHICLE_RADIO_STATION_UP, 1, 96},
        {0, CActionBindings::TOGGLE_SUBMISSIONS, 0, '2'},
        {1, CActionBindings::TOGGLE_SUBMISSIONS, 0, 233},
        {1, CActionBindings::TOGGLE_SUBMISSIONS, 1, 1025},
        {0, CActionBindings::CONVERSATION_YES, 0, 'Y'},
        {1, CActionBindings::CONVERSATION_YES, 0, 'Y'},
        {2, CActionBindings::CONVERSATION_YES, 0, 'Z'},
        {2, CActionBindings::GO_FORWARD, 1, 'W'},
        {2, CActionBindings::PED_CYCLE_WEAPON_LEFT, 0, 'Q'},
        {0, CActionBindings::PED_FIREWEAPON_ALT, 0, '\\'},
        {0, CActionBindings::PED_FIREWEAPON_ALT, 1, CActionBindings::kNoKey},
        {0, 59, 0, 1008},
        {0, CActionBindings::VEHICLE_MOUSELOOK, 0, CActionBindings::kNoKey},
        {0, 181, 1, CActionBindings::kNoKey},
    };
    for (const Case& c : cases) {
        CFrontEndOptions::languageIndex = static_cast<int8_t>(c.language);
        CActionBindings::Initialise();
        EXPECT_EQ(CActionBindings::bindings[c.action][c.slot].code, c.code)
            << "language " << c.language << " action " << c.action << " slot " << c.slot;
    }
}

TEST_F(ActionBindingsTest, DefaultsAreRankedAndRebuiltAtEveryStart)
{
    // Order ranks the filled slots of an action from 1, and an empty slot has 0. Action 13 has one
    // key, so its second slot has no rank.
    EXPECT_EQ(CActionBindings::bindings[0][0].order, 1);
    EXPECT_EQ(CActionBindings::bindings[0][1].order, 2);
    EXPECT_EQ(CActionBindings::bindings[13][0].order, 1);
    EXPECT_EQ(CActionBindings::bindings[13][1].order, 0);
    EXPECT_EQ(CActionBindings::bindings[13][3].code, 0);

    CActionBindings::SetDefaultMouse(true, true, true, true, false);
    EXPECT_EQ(CActionBindings::GetMouseCode(CActionBindings::PED_SNIPER_ZOOM_IN), 4);
    EXPECT_EQ(CActionBindings::GetMouseCode(CActionBindings::PED_SNIPER_ZOOM_OUT), 5);
    // The mouse goes into slot 2 and is ranked after the keys: firing already has two, so the
    // mouse comes third. Mouse look has no key, so there it comes first.
    EXPECT_EQ(CActionBindings::bindings[CActionBindings::PED_FIREWEAPON][2].order, 3);
    EXPECT_EQ(CActionBindings::bindings[CActionBindings::VEHICLE_MOUSELOOK][2].order, 1);
    EXPECT_EQ(CActionBindings::mouseDefaultsSet, 1);

    // A fresh start takes the defaults again; no mouse input is installed without its flag.
    CActionBindings::bindings[4][0].code = 'K';
    CActionBindings::Initialise();
    CActionBindings::SetDefaultMouse(false, false, false, false, false);
    EXPECT_EQ(CActionBindings::bindings[4][0].code, 1019);
    EXPECT_EQ(CActionBindings::GetMouseCode(CActionBindings::PED_SNIPER_ZOOM_IN), 0);
    EXPECT_EQ(CActionBindings::mouseDefaultsSet, 0);

    CActionBindings::controllerResetRequest = 0;
    CActionBindings::SetDefaultController(32);
    EXPECT_EQ(CActionBindings::controllerResetRequest, 1);
}

TEST_F(ActionBindingsTest, RenumberingClosesGapsInOrder)
{
    // Slot 1 has no key and loses its rank. The others hold 3, 7 and 1, which sort as slot 3, slot
    // 0, slot 2 and become 1, 2 and 3.
    CActionBinding* slots = CActionBindings::bindings[60];
    slots[0] = {'J', 3};
    slots[1] = {CActionBindings::kNoKey, 2};
    slots[2] = {1, 7};
    slots[3] = {5, 1};
    CActionBindings::RenumberOrder(60);
    EXPECT_EQ(slots[0].order, 2);
    EXPECT_EQ(slots[1].order, 0);
    EXPECT_EQ(slots[2].order, 3);
    EXPECT_EQ(slots[3].order, 1);
}

TEST_F(ActionBindingsTest, KeyboardPassOnFoot)
{
    // Opposite actions cancel to neutral for looking, conversation and group commands, but not for
    // forward and back in one slot. Modes 7 and 46 act as weapon views here, 0 and 4 do not.
    // Button 10 serves twice: Page Up writes it as zoom in a weapon view, and left shift writes it
    // as jump outside one.
    struct Case {
        const char* what;
        std::vector<int32_t> keys;
        int32_t viewMode;
        uint8_t scheme;
        bool menuOpen;
        CPadInputState expected;
    } cases[] = {
        {"forward", {kArrowUp}, 0, 0, false, StateWith({{LY, -128}})},
        {"forward by its slot-1 key", {kKeyW}, 0, 0, false, StateWith({{LY, -128}})},
        {"forward and back in one slot: the later action wins", {kArrowUp, kArrowDown}, 0, 0, false,
         StateWith({{LY, 128}})},
        {"look left alone", {kNumpad4}, 0, 0, false, StateWith({{RX, -128}})},
        {"look left and right cancel", {kNumpad4, kNumpad6}, 0, 0, false, StateWith({})},
        {"conversation yes", {kKeyY}, 0, 0, false, StateWith({{B(7), 255}})},
        {"conversation yes and no cancel", {kKeyN, kKeyY}, 0, 0, false, StateWith({})},
        {"group forward and back cancel", {kKeyG, kKeyH}, 0, 0, false, StateWith({})},
        {"enter/exit", {kKeyF}, 0, 0, false, StateWith({{B(11), 255}})},
        {"enter/exit in a weapon view", {kKeyF}, 7, 0, false, StateWith({})},
        {"zoom in a weapon view", {kPageUp}, 46, 0, false, StateWith({{B(10), 255}})},
        {"zoom outside a weapon view", {kPageUp}, 4, 0, false, StateWith({})},
        {"jump outside a weapon view", {kLeftShift}, 0, 0, false, StateWith({{B(10), 255}})},
        {"camera change in any view", {kKeyV}, 51, 0, false, StateWith({{B(9), 255}})},
        {"look up without control scheme 1", {kNumpad8}, 0, 0, false, StateWith({})},
        {"look up with control scheme 1", {kNumpad8}, 0, 1, false, StateWith({{RY, 128}})},
        {"nothing while a menu is open", {kArrowUp, kKeyV, kKeyY}, 0, 0, true, StateWith({})},
    };
    for (const Case& c : cases) {
        CGameCamera::views[0].mode = c.viewMode;
        CFrontEndOptions::controlScheme = c.scheme;
        MenuManager::count = c.menuOpen ? 1 : 0;
        CPadInputState got{};
        // A braced key list cannot be made from a vector at run time, so the lengths are spelled
        // out. A row needs one to three keys, as the default branch reads three.
        switch (c.keys.size()) {
        case 1: got = KeyboardPass({c.keys[0]}); break;
        case 2: got = KeyboardPass({c.keys[0], c.keys[1]}); break;
        default: got = KeyboardPass({c.keys[0], c.keys[1], c.keys[2]}); break;
        }
        ExpectState(got, c.expected, c.what);
    }
}

TEST_F(ActionBindingsTest, KeyboardPassWhileDriving)
{
    CEntityPools::Create();
    auto* ped = new CPedEntity;
    auto* car = new CVehicleEntity;
    // Flag, vehicle and state 50 together make the player a driver. The end of the test changes
    // the state to 1 and leaves the other two, and the same key walks again.
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, 1);
    ped->SetVehicle(car);
    ped->pedState = 50;
    CPlayerRecord::ms_players[0].ped = ped;

    // W is bound both to going forward and to accelerating. In a car it gives button 12 and leaves
    // the stick at rest, where on foot it gives LeftStickY -128.
    ExpectState(KeyboardPass({kKeyW}), StateWith({{B(12), 255}}), "accelerate, not forward");
    ExpectState(KeyboardPass({kKeyA}), StateWith({{LX, -128}}), "steer left");
    ExpectState(KeyboardPass({kNumpad4, kNumpad6}), StateWith({}), "turret left and right cancel");
    ExpectState(KeyboardPass({kNumpad4}), StateWith({{RX, -128}}), "turret left");
    ExpectState(KeyboardPass({kKeyF}), StateWith({{B(11), 255}}), "enter/exit");
    CGameCamera::views[0].mode = 7;
    ExpectState(KeyboardPass({kKeyF}), StateWith({{B(11), 255}}), "enter/exit ignores the view in a vehicle");
    CGameCamera::views[0].mode = 0;

    // A locked pad is not driving: the keys act as on foot.
    CControlPad::ForPlayer(0)->disableFlags = 0x80;
    ExpectState(KeyboardPass({kKeyW}), StateWith({{LY, -128}}), "locked pad walks");
    ped->pedState = 1;
    CControlPad::ForPlayer(0)->disableFlags = 0;
    ExpectState(KeyboardPass({kKeyW}), StateWith({{LY, -128}}), "sitting but not driving walks");

    CPlayerRecord::ms_players[0].ped = nullptr;
    delete ped;
    delete car;
    CEntityPools::Destroy();
}

TEST_F(ActionBindingsTest, ControllerButtonsFollowTheFixedTable)
{
    // Indexed by controller button, which counts from 1, so entry 0 is a filler. The second model
    // differs in its first four buttons only: button 2 gives pad button 13 there and 12 on the
    // standard one.
    const int32_t standard[17] = {-1, 13, 12, 10, 11, 1, 3, 0, 2, 9, 14, 15, 8, 4, 7, 5, 6};
    const int32_t alternate[5] = {-1, 11, 13, 12, 10};
    testkit::UseHeadlessDevices();
    OsInputReset();
    OsGamepadDetect();
    OsGamepadReading readings[OS_GAMEPADS] = {};
    for (int32_t model = 0; model < 2; ++model) {
        // The controller that connects names its model.
        readings[0] = OsGamepadReading{};
        readings[0].profile = 2;
        readings[0].vendorId = model ? 13351 : 1118;
        readings[0].productId = model ? 4496 : 654;
        OsGamepadApplyPoll(readings);
        ReadGameController(0);
        // The empty reading disconnects the controller. The ids are checked after that, so they
        // must outlast the connection.
        readings[0] = OsGamepadReading{};
        OsGamepadApplyPoll(readings);
        ReadGameController(0);
        EXPECT_EQ(CActionBindings::controllerIdPair[0], model ? 13351u : 1118u);
        for (int32_t controller = 0; controller < 2; ++controller) {
            for (int32_t button = 1; button <= 16; ++button) {
                CPadInputState& source = CControlPad::ForPlayer(controller)->gamepadSource;
                source = CPadInputState{};
                CActionBindings::OnControllerButtonDown(button, controller);
                const int32_t want = model && button <= 4 ? alternate[button] : standard[button];
                // Button 12 writes only for controller 1. For controller 0 the expected state is
                // all zeros, though the table names pad button 8.
                const bool written = button != 12 || controller == 1;
                for (int32_t b = 0; b < 20; ++b)
                    EXPECT_EQ(source.Button[b], written && b == want ? 255 : 0)
                        << "model " << model << " controller " << controller << " button " << button;
                CActionBindings::OnControllerButtonUp(button, controller);
                EXPECT_EQ(source.Button[want], 0);
            }
        }
    }
    // The ids are static, and the second model's would otherwise carry its mapping into later
    // tests.
    CActionBindings::controllerIdPair[0] = CActionBindings::controllerIdPair[1] = 0;
    // Out-of-range buttons and controllers write nothing.
    CActionBindings::OnControllerButtonDown(0, 0);
    CActionBindings::OnControllerButtonDown(17, 0);
    CActionBindings::OnControllerButtonDown(1, 2);
    for (int32_t b = 0; b < 20; ++b)
        EXPECT_EQ(CControlPad::ForPlayer(0)->gamepadSource.Button[b], 0);
}

TEST_F(ActionBindingsTest, FirstNewControllerButtonIsTheLowestThatWentDown)
{
    struct Case {
        // Bit n stands for button n + 1, and only bits set now and clear before count. From 0x1 to
        // 0x5 bit 2 is new, which gives 3. Bit 16 lies past the sixteen buttons and gives 0.
        uint32_t previous, current;
        int32_t expected;
    } cases[] = {{0, 0, 0}, {0, 0x1, 1}, {0x1, 0x1, 0}, {0x1, 0x5, 3}, {0, 0x8000, 16}, {0, 0x10000, 0}};
    for (const Case& c : cases) {
        CActionBindings::previousButtonMask = c.previous;
        CActionBindings::currentButtonMask = c.current;
        EXPECT_EQ(CActionBindings::FirstNewControllerButton(), c.expected) << c.previous << " " << c.current;
    }
}
