/*
 * Runs touch widgets against a fake touch platform and, where a test wants one, a fake input
 * device. SetUp saves the global state that the tests change and sets known values, and TearDown
 * writes it back, so a test may alter settings, layout and handler. A test places widgets with
 * Place, can add a player or a device, and then calls Frame once for each simulated step. Only
 * making a player creates the entity pools, so TearDown takes a set ped pointer as the sign that
 * there are pools to destroy.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/InputFakes.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/hud/MobileTextures.h"

// A device handler that also serves chosen actions itself and records the icons it is asked to draw.
class IconDevice : public testkit::FakeInputDevice {
public:
    struct Icon {
        int32_t action;
        int32_t variant;
        float x, y, size;
        std::string token;
    };
    explicit IconDevice(int32_t deviceKind) : FakeInputDevice(deviceKind) {}
    bool IsActionAvailable(int32_t a) const override { return handled.count(a) != 0; }
    void DrawActionIcon(const char* token, int32_t action, uint8_t, uint8_t variant, float x, float y,
                        float size) override
    {
        // A null token is stored as an empty string, since a std::string cannot be built from
        // null. The copy also means the caller's text need not outlive the call.
        icons.push_back(Icon{action, variant, x, y, size, token ? token : ""});
    }
    // Empty at the start, so the device reports no action as available until a test adds some.
    std::set<int32_t> handled;
    std::vector<Icon> icons;
};

// Widgets on a 1280 x 896 screen (two pixels a layout unit), 0.02 s frames of the touch pass, the "mobile"
// textures the widgets load, and an optional player ped and device handler; everything is put back after.
class WidgetFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(textures.Ok());
        savedWidth = renderWidth;
        savedHeight = renderHeight;
        renderWidth = 1280;
        renderHeight = 896;
        if (!CMobileSettings::rows[0].key)
            CMobileSettings::Init();
        steerRow = CMobileSettings::FindRow("FEC_STE");
        schemeRow = CMobileSettings::FindRow("FEC_TOU");
        savedSteer = CMobileSettings::rows[steerRow].value;
        savedScheme = CMobileSettings::rows[schemeRow].value;
        // SetLayout writes into the live table, so all of it is kept for TearDown to copy back.
        std::copy(std::begin(CTouchControls::layoutPositions), std::end(CTouchControls::layoutPositions),
                  savedLayout);
        savedHandler = CInputDevices::handler[0];
        CInputDevices::handler[0] = nullptr;
        CTouchControls::touchCount = 4;
        for (CTouchSlotState& s : CTouchControls::slots)
            s = CTouchSlotState{};
        // Starts the controls' clock at the fake platform's time, so that a time left by an
        // earlier test does not show up as one long step.
        CTouchControls::now = testkit::FakeTouchPlatform::time;
        CTouchControls::frameTime = 0.0;
    }
    void TearDown() override
    {
        CTouchControls::DeleteAllWidgets();
        for (CTouchSlotState& s : CTouchControls::slots)
            s = CTouchSlotState{};
        CTouchControls::pinchOwner = nullptr;
        // The handler goes back before the device is deleted, so the global slot does not keep a
        // pointer to freed memory.
        CInputDevices::handler[0] = savedHandler;
        delete device;
        device = nullptr;
        CMobileSettings::rows[steerRow].value = savedSteer;
        CMobileSettings::rows[schemeRow].value = savedScheme;
        std::copy(std::begin(savedLayout), std::end(savedLayout), CTouchControls::layoutPositions);
        // The ped leaves the vehicle before either is deleted, and the pools go last because both
        // entities were made while they existed.
        if (ped) {
            if (vehicle) {
                ped->SetVehicle(nullptr);
                ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
                delete vehicle;
                vehicle = nullptr;
            }
            CPlayerRecord::ms_players[0].ped = nullptr;
            delete ped;
            CMatrixLinkPool::Shutdown();
            CEntityPools::Destroy();
            ped = nullptr;
        }
        renderWidth = savedWidth;
        renderHeight = savedHeight;
    }
    // The pools must exist before the ped is built. Call this once in a test: a second call would
    // create the pools again and lose the first ped.
    CPedEntity* MakePlayer()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        ped = new CPedEntity(0);
        ped->pedType = 0;
        CPlayerRecord::ms_players[0].ped = ped;
        return ped;
    }
    // The player (made when missing) seated in a new vehicle of a kind, model and flag word.
    CVehicleEntity* SeatPlayer(int32_t kind, int32_t model, uint64_t vehicleFlags)
    {
        if (!ped)
            MakePlayer();
        vehicle = new CVehicleEntity(1);
        vehicle->SetModelIndexOnly(model);
        vehicle->vehicleKind = kind;
        vehicle->vehicleFlags = vehicleFlags;
        ped->SetVehicle(vehicle);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        return vehicle;
    }
    // The reference holds until the next UseDevice or TearDown, which delete the device.
    IconDevice& UseDevice(int32_t kind)
    {
        delete device;
        device = new IconDevice(kind);
        CInputDevices::handler[0] = device;
        return *device;
    }
    // Puts a widget into its slot (the manager owns it from then on).
    template <class W>
    W* Place(int32_t id, W* widget)
    {
        CTouchControls::DeleteWidget(id);
        CTouchControls::widgets[id] = widget;
        return widget;
    }
    // Time moves first so that the touch pass sees the new time, and the widgets update after that
    // pass. At the default step a hold of one second takes 50 calls.
    static void Frame(double seconds = 0.02)
    {
        testkit::FakeTouchPlatform::time += seconds;
        CTouchControls::ProcessTouches();
        CTouchControls::UpdateAll();
        testkit::FakeTouchPlatform::Advance();
    }
    static void SetLayout(const char* name, CLayoutPosition p)
    {
        *const_cast<CLayoutPosition*>(CTouchControls::FindLayoutPosition(name)) = p;
    }

    // As a member it is built before SetUp runs and outlives TearDown, so the textures are still
    // there when the widgets are deleted.
    MobileTextures textures{"hud_car", "hydraulicCar", "hud_boat", "hud_bike", "hud_chopper", "hud_plane",
                            "hud_train", "hud_bicycle", "hud_trailer", "hud_monstertruck", "hud_drop_jetpack",
                            "hud_arrow", "ArcadeGreenReleased", "ArcadeGreenPressed", "ArcadeRedReleased",
                            "ArcadeRedPressed", "ArcadeYellowReleased", "ArcadeYellowPressed", "HoldButton",
                            "HoldButtonPressed", "punch", "shoot", "hud_spraycan", "goggles", "hud_throw",
                            "basketball_shoot", "ArcadeJoystick_Knob", "ArcadeJoystick_Knob_Teal", "sprint",
                            "hud_swim", "CornerGradient", "hud_circle", "hud_analognub", "Arrow", "lock",
                            "fadeinbox", "accelerate_solo", "hud_x", "menu_up", "menu_down", "hud_camera"};
    testkit::FakeTouchPlatform platform;
    IconDevice* device = nullptr;
    CInputDevice* savedHandler = nullptr;
    CPedEntity* ped = nullptr;
    CVehicleEntity* vehicle = nullptr;
    int32_t savedWidth = 0, savedHeight = 0;
    int32_t steerRow = 0, schemeRow = 0, savedSteer = 0, savedScheme = 0;
    CLayoutPosition savedLayout[CTouchControls::kLayoutPositions] = {};
};

// A sprite without a texture gives an empty string instead of null, so the result can be compared
// as text.
inline const char* TextureName(const CScreenSprite& s) { return s.texture ? s.texture->name : ""; }
