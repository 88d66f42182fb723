/*
 * Checks what the radar and the altimeter show for a player in a plane, at heights, positions and
 * frame numbers chosen by hand. The fixture builds the global tables and pools, puts a fake touch
 * widget in slot 161 and seats the ped of player 0 in a vehicle. A test then moves the vehicle,
 * calls a radar or HUD entry point and reads CRadarMap's static fields or the recorded draw calls.
 * Since that state is global, TearDown puts it back for the next test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/SineTable.h"
#include "Code/Core/TrackedRef.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TouchControls.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/Im2DRecording.h"
#include "testkit/TouchFakes.h"

// The player flying: the radar's range by height, the altimeter and the runway blip.
namespace {

class RadarFlight : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitSineTable();
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CRadarMap::Init();
        savedFrame = CFrameClock::frameCounter;
        savedWidth = renderWidth;
        savedHeight = renderHeight;
        renderWidth = 640;
        renderHeight = 448;
        CScreenSprite::BeginFrame();
        widget = new testkit::FakeTouchWidget;
        // The altimeter levels expected below depend on this rect: 125 and 275 are its centre 200
        // less and plus 75.
        widget->screenRect = CWidgetRect{100.0f, 300.0f, 300.0f, 100.0f};
        widget->colour.a = 255;
        CTouchControls::widgets[161] = widget;

        plane = new CVehicleEntity(1);
        plane->SetModelIndexOnly(520);
        plane->vehicleKind = 4;
        pilot = new CPedEntity(0);
        pilot->pedType = 0;
        pilot->SetVehicle(plane);
        pilot->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        CPlayerRecord::ms_players[0].ped = pilot;
    }
    void TearDown() override
    {
        CTouchControls::DeleteWidget(161);
        CRadarMap::Init();
        // These statics outlive the test, so the view returns to range 350 and angle 0, whose sine
        // and cosine are 0 and 1.
        CRadarMap::radarCentre = CVec2(0.0f, 0.0f);
        CRadarMap::radarRange = 350.0f;
        CRadarMap::radarAngle = 0.0f;
        CRadarMap::radarSin = 0.0f;
        CRadarMap::radarCos = 1.0f;
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        // The pilot lets go of the plane before either is deleted, and both go before the pools
        // that SetUp created ahead of them.
        pilot->SetVehicle(nullptr);
        delete pilot;
        delete plane;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        CFrameClock::frameCounter = savedFrame;
        renderWidth = savedWidth;
        renderHeight = savedHeight;
    }
    // Moves the plane alone. The pilot's own position is not touched, so a test's height reaches
    // the radar through the vehicle.
    void FlyTo(float x, float y, float z) { plane->GetFullMatrix().position = CVec3(x, y, z); }

    testkit::FakeTouchWidget* widget = nullptr;
    CVehicleEntity* plane = nullptr;
    CPedEntity* pilot = nullptr;
    uint32_t savedFrame = 0;
    int32_t savedWidth = 0, savedHeight = 0;
};

TEST_F(RadarFlight, TheRangeWidensWithHeight)
{
    struct Case {
        // The range is flat at 340 up to 60, then grows by 1 for every 12 of height until 350 at
        // 180. For 120 that gives 340 + 60 / 12 = 345, and for 179 about 349.917.
        float z, range;
    } cases[] = {{0.0f, 340.0f}, {59.0f, 340.0f}, {120.0f, 345.0f}, {179.0f, 350.0f - 1.0f / 0.6f * 10.0f * 0.005f},
                 {180.0f, 350.0f}, {900.0f, 350.0f}};
    for (const Case& c : cases) {
        FlyTo(0.0f, 0.0f, c.z);
        CRadarMap::Update();
        EXPECT_NEAR(CRadarMap::radarRange, c.range, 1e-3f) << c.z;
    }
}

TEST_F(RadarFlight, TheRunwayBlipFollowsTheNearestRunwayAndGoesWhenThePlayerLands)
{
    CFrameClock::frameCounter = 4;
    // About 99 units from the expected runway at (1478, 1461).
    FlyTo(1400.0f, 1400.0f, 100.0f);
    CRadarMap::UpdateRunwayBlip();
    int32_t index = CRadarMap::GetBlipIndex(CRadarMap::runwayBlip);
    ASSERT_GE(index, 0);
    EXPECT_EQ(CRadarMap::runwayIndex, 2);
    EXPECT_EQ(CRadarMap::blips[index].Type(), BLIP_RUNWAY);
    EXPECT_EQ(CRadarMap::blips[index].Display(), 2);
    EXPECT_EQ(CRadarMap::blips[index].position, CVec3(1478.0f, 1461.0f, 0.0f));
    const int32_t first = CRadarMap::runwayBlip;

    // Only frames with bit 2 of the counter look for a nearer runway.
    FlyTo(-1300.0f, 100.0f, 100.0f);
    CFrameClock::frameCounter = 3;
    CRadarMap::UpdateRunwayBlip();
    EXPECT_EQ(CRadarMap::runwayBlip, first);
    CFrameClock::frameCounter = 12;
    CRadarMap::UpdateRunwayBlip();
    EXPECT_EQ(CRadarMap::runwayIndex, 1);
    // The old handle must stop resolving even if the new blip landed in the same slot.
    EXPECT_EQ(CRadarMap::GetBlipIndex(first), -1);
    index = CRadarMap::GetBlipIndex(CRadarMap::runwayBlip);
    ASSERT_GE(index, 0);
    EXPECT_EQ(CRadarMap::blips[index].position, CVec3(-1373.0f, 120.0f, 0.0f));

    // Out of the plane the blip goes.
    const int32_t second = CRadarMap::runwayBlip;
    // The pilot still points at the plane here, so the cleared flag alone has to end the blip.
    pilot->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    CRadarMap::UpdateRunwayBlip();
    EXPECT_EQ(CRadarMap::runwayBlip, 0);
    EXPECT_EQ(CRadarMap::GetBlipIndex(second), -1);
}

TEST_F(RadarFlight, TheAltimeterSwitchesToItsLongScaleAbove200)
{
    // Widget centre (200, 200), half sizes 100: the column runs from y 125 to 275.
    struct Case {
        // The level is the lower edge of the grey quad. At 100 it is 275 - 75 = 200; at 201 the
        // divisor becomes 950 and it drops back to about 243.3.
        float z, level;
    } cases[] = {{100.0f, 275.0f - 150.0f * 100.0f / 200.0f},
                 {200.0f, 125.0f},
                 {201.0f, 275.0f - 150.0f * 201.0f / 950.0f},
                 {950.0f, 125.0f}};
    for (const Case& c : cases) {
        FlyTo(0.0f, 0.0f, c.z);
        testkit::Im2DRecording calls;
        CHudDisplay::DrawRadar();
        const testkit::Im2DCall* grey = nullptr;
        for (const testkit::Im2DCall* d : calls.Draws())
            if (d->kind == testkit::Im2DCall::Primitive && d->vertices.size() == 4 && d->vertices[0].r == 96 &&
                d->vertices[0].g == 96)
                grey = d;
        ASSERT_NE(grey, nullptr) << c.z;
        // The quad hangs from the column's top, so its smallest y stays 125 and its largest is the
        // level. At 200 and 950 both are 125 and the quad has no height.
        float low = 1e9f, high = -1e9f;
        for (const auto& v : grey->vertices) {
            low = std::min(low, v.y);
            high = std::max(high, v.y);
        }
        EXPECT_FLOAT_EQ(low, 125.0f) << c.z;
        EXPECT_NEAR(high, c.level, 1e-3f) << c.z;
    }
}

} // namespace
