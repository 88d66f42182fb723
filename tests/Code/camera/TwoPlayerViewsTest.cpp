/*
 * Runs the two-player camera modes 48, 49, 50 and 54 one step at a time and checks the placement,
 * heading, timers and input state each step leaves behind. A base fixture builds the peds, fake
 * touch widgets, a one-row text table and the collision squares that block sight; a derived
 * fixture seats both peds in one boat for mode 49. Many tests walk a table of cases: each case
 * resets what it depends on, calls a view method and compares. Camera, pads, weapon records and
 * text table are global, so SetUp saves or resets them and TearDown puts them back before the
 * objects they point to are freed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Code/ai/GlobalEventQueue.h"
#include "testkit/ShotEvents.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/HelpWidget.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/camera/CameraWorldTest.h"
#include "tests/TestConstants.h"

namespace {

// Indices into the global model table. SetUp points both slots at models owned by the fixture, and
// TearDown nulls them before those models go away.
constexpr int32_t kTpvPlateModel = 101;
constexpr int32_t kTpvRoofModel = 102;
constexpr float kTpvPlateHalf = 0.3f;
constexpr int32_t kTpvLookArea = 175;
constexpr int32_t kTpvVehicleWeaponLeft = 16;
// Well above zero, so a timer still at 0 can be told from one stamped on this frame, and taking
// 501 ms off does not wrap the unsigned value.
constexpr uint32_t kTpvNow = 10000;
// The text row built in SetUp points straight at these characters, so the string has to outlive
// every fixture that uses it.
const std::u16string kTpvWarningText = u"BOTH PLAYERS";

// Two players on one screen over a hand-built world: player 1 at the origin, player 2 four units east, both on
// foot, the shared view (setting 2) on view 0. Plates (small horizontal squares) and a roof block lines of sight.
// The touch look area, the vehicle-weapon button and the help widget are fakes; the warning text is in the table.
class TwoPlayerViewTest : public CameraWorldTest {
protected:
    void SetUp() override
    {
        CameraWorldTest::SetUp();
        // Comes before NewPed, which writes each ped into its player record.
        ResetPlayerRecords();
        // 2.5 behind the centre and 1 high. The chase distance of mode 49 and the station height
        // of 2 in mode 50 are worked out from these numbers.
        shape.box.Set(CVec3(-1.0f, -2.5f, -0.5f), CVec3(1.0f, 2.5f, 1.0f));
        BuildSquare(plateShape, kTpvPlateHalf);
        plateModel.SetCollision(&plateShape, false);
        CModelDefStore::ms_models[kTpvPlateModel] = &plateModel;
        BuildSquare(roofShape, 30.0f);
        roofModel.SetCollision(&roofShape, false);
        CModelDefStore::ms_models[kTpvRoofModel] = &roofModel;

        first = NewPed(0, CVec3(0.0f, 0.0f, 0.0f));
        second = NewPed(1, CVec3(4.0f, 0.0f, 0.0f));

        CTwoPlayerGame::twoPlayerViewSetting = 2;
        CTwoPlayerGame::twoPlayerWarningTime = 0;
        CTwoPlayerGame::twoPlayerWarningCount = 0;
        CInputDevices::currentSlot = 0;
        // The pads are shared by the whole process. Both states are kept for TearDown and then
        // zeroed, so a test sees just the stick movement it sets itself.
        for (int32_t i = 0; i < 2; ++i) {
            savedPads[i][0] = CControlPad::ForPlayer(i)->currentState;
            savedPads[i][1] = CControlPad::ForPlayer(i)->previousState;
            CControlPad::ForPlayer(i)->currentState = CPadInputState{};
            CControlPad::ForPlayer(i)->previousState = CPadInputState{};
        }
        // The whole table is copied, because the gunner fixture edits the rifle and bat records in
        // place.
        std::memcpy(savedWeapons, CWeaponData::ms_records, sizeof savedWeapons);
        CGlobalEventQueue::Flush();

        // The fixture owns these widgets; the global table only borrows the pointers.
        look = new testkit::FakeTouchWidget;
        weaponButton = new testkit::FakeTouchWidget;
        help = new CHelpWidget(nullptr, CLayoutPosition{320.0f, 100.0f, 200.0f, 40.0f});
        CTouchControls::widgets[kTpvLookArea] = look;
        CTouchControls::widgets[kTpvVehicleWeaponLeft] = weaponButton;
        CTouchControls::widgets[CHelpWidget::kWidgetId] = help;
        savedRows = CTextTable::mainRows;
        savedRowCount = CTextTable::mainRowCount;
        // The cast is needed because char16_t and uint16_t are distinct types even where their
        // size is the same.
        textRow = CTextKeyRow{reinterpret_cast<const uint16_t*>(kTpvWarningText.c_str()), NameKeyUpperCase("WRN2_2P")};
        // Row pointer and row count have to change together, here and in TearDown, or a lookup
        // would run past the single row.
        CTextTable::mainRows = &textRow;
        CTextTable::mainRowCount = 1;

        // Tests move time by writing this value themselves, so a time limit can be hit to the
        // millisecond.
        CFrameClock::gameTimeMs = kTpvNow;
        view().mode = 48;
        view().fov = 70.0f;
        view().heading = 0.0f;
        view().headingSpeed = 0.0f;
        view().resetPending = false;
        CGameCamera::SetEntity(view().targetEntity, first);
    }
    void TearDown() override
    {
        // textRow is a member of the fixture, so the global table must stop pointing at it before
        // the fixture is destroyed.
        CTextTable::mainRows = savedRows;
        CTextTable::mainRowCount = savedRowCount;
        // The slots are emptied before the deletes, so the table at no point holds a freed widget.
        CTouchControls::widgets[kTpvLookArea] = nullptr;
        CTouchControls::widgets[kTpvVehicleWeaponLeft] = nullptr;
        CTouchControls::widgets[CHelpWidget::kWidgetId] = nullptr;
        delete look;
        delete weaponButton;
        delete help;
        std::memcpy(CWeaponData::ms_records, savedWeapons, sizeof savedWeapons);
        CGlobalEventQueue::Flush();
        for (int32_t i = 0; i < 2; ++i) {
            CControlPad::ForPlayer(i)->currentState = savedPads[i][0];
            CControlPad::ForPlayer(i)->previousState = savedPads[i][1];
        }
        CTwoPlayerGame::twoPlayerViewSetting = 2;
        CTwoPlayerGame::twoPlayerWarningTime = 0;
        CTwoPlayerGame::twoPlayerWarningCount = 0;
        CInputDevices::currentSlot = 0;
        CGameCamera::pad = nullptr;
        CGameCamera::shakeStrength = 0.0f;
        CGameCamera::shakeStartTime = 0;
        // Runs while the peds and vehicles still exist, since view 0 may still refer to one of
        // them.
        CGameCamera::Init();
        // The seat links are cut from both ends, here and in the loop below, before their objects
        // are deleted. The driver and passenger 0 are the two seats SeatIn can fill.
        for (CPedEntity* p : {first, second}) {
            p->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
            p->SetVehicle(nullptr);
        }
        for (CVehicleEntity* v : vehicles) {
            v->driver = nullptr;
            v->passengers[0] = nullptr;
            delete v;
        }
        // The records hold the ped pointers stored by NewPed, so they are reset before the peds
        // are deleted.
        ResetPlayerRecords();
        delete first;
        delete second;
        // The buildings refer to the two models by index, so they leave the world before the model
        // slots are nulled and the shape data is freed.
        RemovePlates();
        CModelDefStore::ms_models[kTpvPlateModel] = nullptr;
        CModelDefStore::ms_models[kTpvRoofModel] = nullptr;
        plateShape.RemoveData();
        roofShape.RemoveData();
        CameraWorldTest::TearDown();
    }

    // Gives a reference to the live global view, so what a test writes through it is what the next
    // step reads.
    static CCameraView& view() { return CGameCamera::views[0]; }

    // A horizontal square of the half size, facing up.
    static void BuildSquare(CCollisionShape& s, float half)
    {
        // The 4 and 2 must match the vertices and triangles filled in below.
        s.AllocateData(0, 0, 0, 4, 2, false);
        CVec3* q = s.data->vertices;
        q[0] = CVec3(-half, -half, 0.0f);
        q[1] = CVec3(half, -half, 0.0f);
        q[2] = CVec3(half, half, 0.0f);
        q[3] = CVec3(-half, half, 0.0f);
        // The two triangles share the diagonal from corner 0 to corner 2. Both run
        // counter-clockwise seen from above, which makes them face up.
        s.data->triangles[0] = CCollisionTriangle{0, 1, 2, 0, 0};
        s.data->triangles[1] = CCollisionTriangle{0, 2, 3, 0, 0};
        // The square itself has no thickness, so the box is given 0.1 either way in height.
        s.box.Set(CVec3(-half, -half, -0.1f), CVec3(half, half, 0.1f));
        s.box.Normalise();
        // The radius must reach the corners, which lie at 1.414 times the half size: for 0.3 the
        // corners are at 0.424 and the sphere reaches 0.45.
        s.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), half * 1.5f);
        s.flags |= COLSHAPE_NOT_EMPTY;
    }
    // The index is both the ped type and the player number. The record only borrows the ped; the
    // fixture deletes it through first and second.
    CPedEntity* NewPed(int32_t index, const CVec3& at)
    {
        CPedEntity* p = Place<CPedEntity>(at.x, at.y, at.z);
        p->pedType = static_cast<uint8_t>(index);
        p->EnsureMatrix();
        p->SetPosition(at);
        p->SetPedFlag(PED_FLAG_ON_GROUND, true);
        CPlayerRecord::ms_players[index].ped = p;
        return p;
    }
    // A vehicle of the given kind facing north (+y) at the point.
    CVehicleEntity* NewVehicle(const CVec3& at, int32_t kind = 0)
    {
        CVehicleEntity* v = Place<CVehicleEntity>(at.x, at.y, at.z);
        // Has to come before the next line, which dereferences the matrix.
        v->EnsureMatrix();
        v->m_matrix->SetHeadingRotation(0.0f);
        v->SetPosition(at);
        v->vehicleKind = kind;
        // Being on this list is what gets the vehicle unseated and deleted in TearDown, so tests
        // do not free it themselves.
        vehicles.push_back(v);
        return v;
    }
    // Links ped and vehicle both ways. It does not undo an earlier seat, so a test that changes
    // seats has to clear or overwrite the old ones.
    static void SeatIn(CPedEntity* p, CVehicleEntity* v, bool driving)
    {
        p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        p->SetVehicle(v);
        if (driving)
            v->driver = p;
        else
            v->passengers[0] = p;
    }
    CWorldEntity* AddBuilding(int32_t modelIndex, const CVec3& at)
    {
        TestBuilding* b = Place<TestBuilding>(at.x, at.y, at.z);
        b->SetModelIndexOnly(modelIndex);
        b->m_flags |= ENTITY_FLAG_USES_COLLISION;
        // Added once the model and collision flag are in place. The grid then knows the building
        // until RemovePlates takes it out.
        CWorldGrid::AddEntity(b);
        plates.push_back(b);
        return b;
    }
    // A plate across the line from the shared placement at the heading to player 1, near the camera, too small to
    // touch the lines of the headings 0.15 either side.
    void BlockHeading(float heading)
    {
        CVec3 source, direction, middle;
        // 30 degrees down, the pitch the shared view itself uses, so the placement computed next
        // is the one the probe will test. The view keeps this pitch after the call.
        view().pitch = -0.5235988f;
        view().TwoPlayerPlacement(source, direction, middle, heading);
        // The sight lines of different headings all end at player 1 and are furthest apart at the
        // camera. A plate 5 percent of the way along therefore blocks one heading without reaching
        // its neighbours.
        const CVec3 at = source + (first->GetPosition() - source) * 0.05f;
        // With the plate moved by 0.1, the line crosses it at (-0.1, 0) from its centre. That is
        // well inside one triangle instead of on the diagonal the two share.
        AddBuilding(kTpvPlateModel, at + CVec3(0.1f, 0.0f, 0.0f));
    }
    // A wide roof one unit above both players: no heading sees them.
    void AddRoof() { AddBuilding(kTpvRoofModel, CVec3(2.0f, 0.0f, 1.0f)); }
    // Also called between cases, so that blockers from one case do not hide the players in the
    // next. It does nothing when the list is empty.
    void RemovePlates()
    {
        for (CWorldEntity* e : plates) {
            // The grid still points at the building, so it is taken out before the delete.
            CWorldGrid::RemoveEntity(e);
            delete e;
        }
        plates.clear();
    }
    // The shared view from a fresh heading of 0 with no turn under way.
    void RestartSharedView(float speed = 0.0f)
    {
        view().heading = 0.0f;
        view().headingSpeed = speed;
        view().resetPending = false;
        // Zero lies 10000 ms before kTpvNow, so a turn hold left by an earlier case has long run
        // out.
        bothSeenTime = 0;
        turnHoldTime = 0;
    }
    // Giving both players the same velocity makes the pair move as one. Only the speed is set; the
    // positions stay where they are.
    void SetWalking(const CVec3& each)
    {
        first->moveSpeed = each;
        second->moveSpeed = each;
    }
    // An entry whose first character is zero counts as free, so this is the number of messages now
    // holding text.
    int32_t HelpCount() const
    {
        int32_t n = 0;
        for (const HelpMessage& m : help->messages)
            if (m.messageText[0])
                ++n;
        return n;
    }
    // Measured counter-clockwise from +x seen from above: a point straight south of the centre
    // gives -pi/2.
    static float AngleAround(const CVec3& p, const CVec3& centre) { return std::atan2(p.y - centre.y, p.x - centre.x); }

    // The models keep pointers to these shapes, so both live as long as the fixture.
    CCollisionShape plateShape;
    CAtomicModelDef plateModel;
    CCollisionShape roofShape;
    CAtomicModelDef roofModel;
    CPedEntity* first = nullptr;
    CPedEntity* second = nullptr;
    std::vector<CVehicleEntity*> vehicles;
    std::vector<CWorldEntity*> plates;
    // Indexed by player, then 0 for the current state and 1 for the previous one.
    CPadInputState savedPads[2][2] = {};
    CWeaponData savedWeapons[CWeaponData::kRecordCount];
    testkit::FakeTouchWidget* look = nullptr;
    testkit::FakeTouchWidget* weaponButton = nullptr;
    CHelpWidget* help = nullptr;
    CTextKeyRow* savedRows = nullptr;
    uint32_t savedRowCount = 0;
    CTextKeyRow textRow{};
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Mode 48

TEST_F(TwoPlayerViewTest, TheSharedViewProbesHeadingsNearestFirstAndTakesTheFirstThatSeesBoth)
{
    // Lists the first count headings in probe order. (i + 1) / 2 is an integer division, so i = 0
    // to 4 gives 0, 1, 1, 2, 2 steps of 0.15, positive for odd i: 0, 0.15, -0.15, 0.3, -0.3.
    // Twenty entries end at +1.5, which leaves -1.5 as the probe that succeeds.
    auto blockedUpTo = [](int32_t count) {
        std::vector<float> out;
        for (int32_t i = 0; i < count; ++i) {
            const float k = static_cast<float>((i + 1) / 2) * 0.15f;
            out.push_back(i % 2 == 1 ? k : -k);
        }
        return out;
    };
    struct Case {
        const char* what;
        std::vector<float> blocked;
        float heading;   // taken at once on a reset frame
        bool turnedOff;  // a placement off the heading holds turning
    };
    const Case cases[] = {
        {"the current heading sees both", {}, 0.0f, false},
        {"+0.15 comes second", {0.0f}, 0.15f, true},
        {"-0.15 before +0.3", {0.0f, 0.15f}, -0.15f, true},
        {"+0.3 before -0.3", {0.0f, 0.15f, -0.15f}, 0.3f, true},
        {"the last probe is -1.5", blockedUpTo(20), -1.5f, true},
    };
    for (const Case& c : cases) {
        RemovePlates();
        for (float h : c.blocked)
            BlockHeading(h);
        RestartSharedView();
        // Set after RestartSharedView, which clears it.
        view().resetPending = true;
        view().ProcessTwoPlayerView();
        EXPECT_NEAR(view().heading, c.heading, 1e-5f) << c.what;
        // Seeing both players from a probed heading counts as seeing them, even when the current
        // heading was blocked.
        EXPECT_EQ(bothSeenTime, kTpvNow) << c.what;
        EXPECT_EQ(turnHoldTime, c.turnedOff ? kTpvNow : 0u) << c.what;
        EXPECT_EQ(CTwoPlayerGame::twoPlayerWarningCount, 0) << c.what;
    }
}

TEST_F(TwoPlayerViewTest, TheSharedViewStopsAfterTwentyOneProbesAndKeepsItsHeading)
{
    // +1.65, the next probe, would see both.
    for (int32_t i = 0; i < 21; ++i) {
        const float k = static_cast<float>((i + 1) / 2) * 0.15f;
        BlockHeading(i % 2 == 1 ? k : -k);
    }
    RestartSharedView();
    view().resetPending = true;
    // Recent enough to stay under the half second after which a lost view pulls in, yet different
    // from now, so a wrongly refreshed timer would show.
    bothSeenTime = kTpvNow - 100;
    view().ProcessTwoPlayerView();
    EXPECT_NEAR(view().heading, 0.0f, 1e-6f);
    EXPECT_EQ(bothSeenTime, kTpvNow - 100);
    EXPECT_EQ(turnHoldTime, kTpvNow);
    // Placed at the heading, looking 30 degrees down with a level up, at its field of view.
    EXPECT_NEAR(view().front.z, -0.5f, 1e-5f);
    EXPECT_NEAR(view().up.z, std::cos(0.5235988f), 1e-5f);
    // The horizontal cross product of up and front. It is zero when both lie in one vertical
    // plane.
    EXPECT_NEAR(view().up.x * view().front.y - view().up.y * view().front.x, 0.0f, 1e-5f) << "no roll";
    EXPECT_FLOAT_EQ(view().fov, 70.0f);
    EXPECT_FALSE(view().resetPending);
}

TEST_F(TwoPlayerViewTest, ATurnThatWouldLoseAPlayerIsRefused)
{
    struct Case {
        const char* what;
        CVec3 walking;    // each player's velocity
        float lookX;      // the look area's value, read for both players
        float blocked;    // a heading the turn's probe meets (999: none)
        float speedBefore;
        float speedAfter;
        bool held;
    };
    // Walking north turns the view towards -pi/2 at the limit 0.02 a step; the look input -64 for both players
    // gives x = 128, a turn of 128^2 x 0.007^2 x 70/80 x 0.0714286 = 0.050176.
    const Case cases[] = {
        {"motion towards a blocked heading: refused, its way stopped", {0, 0.5f, 0}, 0.0f, -0.15f, -0.05f, 0.0f,
         true},
        {"motion refused: a turn the other way keeps going", {0, 0.5f, 0}, 0.0f, -0.15f, 0.05f, 0.04f, true},
        {"motion towards a clear heading", {0, 0.5f, 0}, 0.0f, 999.0f, -0.05f, 0.8f * -0.05f + 0.2f * -0.02f, false},
        {"sticks towards a blocked heading: refused", {0, 0, 0}, -64.0f, 0.15f, 0.05f, 0.0f, true},
        {"sticks towards a clear heading", {0, 0, 0}, -64.0f, 999.0f, 0.0f, 0.2f * 0.050176f, false},
        {"sticks inside the dead band do not probe", {0, 0, 0}, -20.0f, 0.15f, 0.0f, 0.2f * 0.0049f, false},
    };
    for (const Case& c : cases) {
        RemovePlates();
        // 999 is stored and compared without any arithmetic, so the exact float comparison holds.
        if (c.blocked != 999.0f)
            BlockHeading(c.blocked);
        RestartSharedView(c.speedBefore);
        SetWalking(c.walking);
        look->held = c.lookX != 0.0f;
        look->valueX = c.lookX;
        view().ProcessTwoPlayerView();
        EXPECT_NEAR(view().headingSpeed, c.speedAfter, 1e-5f) << c.what;
        // The heading starts at 0 and moves by one step of the new speed, so both end at the same
        // number.
        EXPECT_NEAR(view().heading, c.speedAfter, 1e-5f) << c.what;
        EXPECT_EQ(turnHoldTime, c.held ? kTpvNow : 0u) << c.what;
        // Look input is read for both players, so the view has to leave the slot on player 1 when
        // it is done.
        EXPECT_EQ(CInputDevices::currentSlot, 0) << c.what;
    }
}

TEST_F(TwoPlayerViewTest, ARefusedTurnHoldsMotionAndStickTurningForASecond)
{
    // Walking north turns the view towards negative headings, so its probe meets this plate.
    BlockHeading(-0.15f);
    RestartSharedView();
    SetWalking(CVec3(0.0f, 0.5f, 0.0f));
    view().ProcessTwoPlayerView();
    ASSERT_EQ(turnHoldTime, kTpvNow);
    ASSERT_EQ(view().headingSpeed, 0.0f);

    // Walking south and looking right now ask for turns towards clear headings.
    SetWalking(CVec3(0.0f, -0.5f, 0.0f));
    look->held = 1;
    look->valueX = -64.0f;
    // The last millisecond of the hold. The hold ends when a full 1000 ms have passed, not one
    // later.
    CFrameClock::gameTimeMs = kTpvNow + 999;
    view().ProcessTwoPlayerView();
    EXPECT_EQ(view().headingSpeed, 0.0f) << "held";
    EXPECT_EQ(view().heading, 0.0f);

    CFrameClock::gameTimeMs = kTpvNow + 1000;
    view().ProcessTwoPlayerView();
    EXPECT_NEAR(view().headingSpeed, 0.2f * (0.02f + 0.050176f), 1e-5f) << "both turns resume";
    // Neither the held frame nor the resumed one stamped the timer again, so asking for a turn
    // during a hold does not extend it.
    EXPECT_EQ(turnHoldTime, kTpvNow);
}

TEST_F(TwoPlayerViewTest, ALostViewPullsInAfterHalfASecondAndWarnsSixTimesAMinuteApart)
{
    // The roof stays for the whole test, so both players are never seen and bothSeenTime is not
    // refreshed by any of the steps.
    AddRoof();
    RestartSharedView();
    struct Case {
        const char* what;
        uint32_t seenAgo;
        bool pulled;
    };
    const Case cases[] = {
        {"500 ms after both were seen: not yet", 500, false},
        {"501 ms: pulled in before the roof", 501, true},
    };
    for (const Case& c : cases) {
        bothSeenTime = kTpvNow - c.seenAgo;
        CTwoPlayerGame::twoPlayerWarningCount = 0;
        CTwoPlayerGame::twoPlayerWarningTime = 0;
        help->Clear(true);
        view().ProcessTwoPlayerView();
        // Stamped in both cases, because every probe fails on either side of the half second.
        EXPECT_EQ(turnHoldTime, kTpvNow) << c.what;
        if (c.pulled) {
            // The roof lies at height 1, and the camera is brought down to it.
            EXPECT_NEAR(view().source.z, 1.0f, 1e-3f) << c.what;
            EXPECT_EQ(CGameCamera::cameraCollisionIndex, 5) << c.what;
        } else {
            EXPECT_GT(view().source.z, 5.0f) << c.what;
        }
        EXPECT_EQ(CTwoPlayerGame::twoPlayerWarningCount, c.pulled ? 1 : 0) << c.what;
        EXPECT_EQ(HelpCount(), c.pulled ? 1 : 0) << c.what;
    }
    // The stored time is the one the next warning has to wait for, not the time of the last. The
    // steps below build on it, so a mismatch ends the test here.
    ASSERT_EQ(CTwoPlayerGame::twoPlayerWarningTime, kTpvNow + 60000);
    std::u16string shown;
    for (const uint16_t* ch = help->messages[0].messageText; *ch; ++ch)
        shown.push_back(static_cast<char16_t>(*ch));
    EXPECT_EQ(shown, kTpvWarningText);

    // The next warning comes once the minute has passed, up to six in all.
    struct Step {
        uint32_t at;
        int32_t count;
    };
    // The clock must be past the stored time, not equal to it. The second warning at +60001 moves
    // the limit to +120001, so +120000 still shows 2 and +120002 shows 3. After the sixth, an hour
    // of waiting brings no more.
    const Step steps[] = {
        {kTpvNow + 60000, 1},          {kTpvNow + 60001, 2},          {kTpvNow + 120000, 2},
        {kTpvNow + 120002, 3},         {kTpvNow + 180003, 4},         {kTpvNow + 240004, 5},
        {kTpvNow + 300005, 6},         {kTpvNow + 360006, 6},         {kTpvNow + 3600000, 6},
    };
    for (const Step& s : steps) {
        help->Clear(true);
        CFrameClock::gameTimeMs = s.at;
        view().ProcessTwoPlayerView();
        EXPECT_EQ(CTwoPlayerGame::twoPlayerWarningCount, s.count) << "at " << s.at;
    }
}

TEST_F(TwoPlayerViewTest, TheFollowSettingsFollowOnePlayerAndLeaveTheTargetOnPlayerOne)
{
    // Thirty units from player 1, twice the 15 allowed for the camera below, so a camera that
    // passes for one player cannot pass for the other.
    second->SetPosition(CVec3(30.0f, 0.0f, 0.0f));
    CVehicleEntity* car = NewVehicle(CVec3(30.0f, 20.0f, 0.0f));
    struct Case {
        const char* what;
        int32_t setting;
        bool secondInCar;
        CVec3 followed;
    };
    const Case cases[] = {
        {"setting 0 follows player 1 on foot", 0, false, CVec3(0.0f, 0.0f, 0.0f)},
        {"setting 1 follows player 2 on foot", 1, false, CVec3(30.0f, 0.0f, 0.0f)},
        {"setting 1 follows player 2's car", 1, true, CVec3(30.0f, 20.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        // Nothing takes player 2 out again between cases, so the case with the car has to stay
        // last.
        if (c.secondInCar)
            SeatIn(second, car, true);
        CTwoPlayerGame::twoPlayerViewSetting = c.setting;
        view().resetPending = true;
        view().ProcessTwoPlayerView();
        EXPECT_EQ(view().targetEntity, first) << c.what;
        EXPECT_FALSE(view().resetPending) << c.what;
        const CVec3 off = view().target - c.followed;
        // Only the horizontal distance is compared, so the height of the point looked at is left
        // open.
        EXPECT_LT(std::sqrt(off.x * off.x + off.y * off.y), 1.0f) << c.what << ": looks at the followed player";
        EXPECT_LT((view().source - c.followed).Length(), 15.0f) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Mode 49

class TwoPlayerGunnerTest : public TwoPlayerViewTest {
protected:
    void SetUp() override
    {
        // The base fixture creates the peds that are seated next and makes the copy of the weapon
        // records edited below.
        TwoPlayerViewTest::SetUp();
        boat = NewVehicle(CVec3(0.0f, 0.0f, 0.0f), 5);
        SeatIn(first, boat, true);
        SeatIn(second, boat, false);
        view().mode = 49;
        CGameCamera::SetEntity(view().targetEntity, boat);
        // The boat faces north and the camera stands 7 south of it, which seen from the boat is
        // the angle -pi/2 given as the heading.
        view().source = CVec3(0.0f, -7.0f, 3.0f);
        view().pitch = -0.3f;
        view().heading = -kPi / 2.0f;
        // The gunner's rifle.
        CWeaponData& rifle = CWeaponData::Get(kRifle, 1);
        rifle.fireType = WEAPON_FIRE_INSTANT_HIT;
        rifle.weaponRange = 50.0f;
        CWeaponData::Get(kBat, 1).fireType = WEAPON_FIRE_MELEE;
        // Both players are armed, because a test swaps the seats and either of them can become the
        // gunner.
        Arm(second, kRifle);
        Arm(first, kRifle);
    }
    static constexpr int32_t kRifle = 33;
    static constexpr int32_t kBat = 5;
    static void Arm(CPedEntity* p, int32_t type)
    {
        p->currentSlot = 5;
        // A new instance replaces the old one, so a weapon left firing by an earlier case is ready
        // again.
        p->weapons[5] = CWeaponInstance(type, 100);
    }
    // One step of the view with the clock left alone, so two calls in a row fall on the same
    // millisecond.
    void Frame() { view().ProcessGunnerView(); }
    CVehicleEntity* boat = nullptr;
};

TEST_F(TwoPlayerGunnerTest, TheGunnerIsThePlayerWhoDoesNotDriveAndThePadsComeBackToPlayerOne)
{
    struct Case {
        const char* what;
        bool firstDrives;
        int32_t stickPad;
        bool moves;
    };
    const Case cases[] = {
        {"player 1 drives: player 2's stick aims", true, 1, true},
        {"player 1 drives: player 1's stick does not", true, 0, false},
        {"player 2 drives: player 1's stick aims", false, 0, true},
    };
    for (const Case& c : cases) {
        boat->driver = c.firstDrives ? first : second;
        boat->passengers[0] = c.firstDrives ? second : first;
        for (int32_t i = 0; i < 2; ++i)
            CControlPad::ForPlayer(i)->currentState = CPadInputState{};
        CControlPad::ForPlayer(c.stickPad)->currentState.LeftStickX = 128;
        // The crosshair starts at its resting point, so no drift home is mixed into the result and
        // any sideways movement comes from a stick.
        view().gunnerAimX = 0.0f;
        view().gunnerAimY = -0.4f;
        Frame();
        // A full stick moves the crosshair by about 0.037 in a step, clear of the 0.01 threshold.
        EXPECT_EQ(view().gunnerAimX > 0.01f, c.moves) << c.what;
        EXPECT_EQ(CInputDevices::currentSlot, 0) << c.what;
        EXPECT_EQ(CGameCamera::pad, CControlPad::ForPlayer(0)) << c.what;
    }
}

TEST_F(TwoPlayerGunnerTest, WithNoInputTheCrosshairReturnsToRestAboveTheCentre)
{
    view().gunnerAimX = 0.5f;
    view().gunnerAimY = 0.5f;
    Frame();
    // 0.002 along the line to (0, -0.4).
    const float d = std::sqrt(0.5f * 0.5f + 0.9f * 0.9f);
    // The 0.002 is the length of the whole step, shared between the axes in the ratio 0.5 to 0.9.
    // The crosshair therefore goes home in a straight line instead of finishing one axis first.
    EXPECT_NEAR(view().gunnerAimX, 0.5f - 0.002f * 0.5f / d, 1e-6f);
    EXPECT_NEAR(view().gunnerAimY, 0.5f - 0.002f * 0.9f / d, 1e-6f);
    // The way home is about 1.03 long, some 515 steps. The final step lands exactly on the resting
    // point, which is why the checks after the loop can ask for equality.
    for (int32_t i = 0; i < 600; ++i)
        Frame();
    EXPECT_EQ(view().gunnerAimX, 0.0f);
    EXPECT_EQ(view().gunnerAimY, -0.4f);
}

TEST_F(TwoPlayerGunnerTest, TheCrosshairStopsAtItsLimitsAndItsSideExcessTurnsTheViewRoundTheVehicle)
{
    // Player 1 drives the boat in this fixture, so pad 1 aims.
    CControlPad* gunnerPad = CControlPad::ForPlayer(1);
    // Held right at the limit: 128^2 x 0.000036 x 0.0714286 x 70/80 past it, and the stick keeps it from resting.
    const float excess = 0.03686401f;
    struct Case {
        const char* what;
        int16_t stickX;
        float turn;   // radians, clockwise seen from above
    };
    const Case cases[] = {{"held right", 128, excess}, {"held left", -128, -excess}, {"no input", 0, 0.0f}};
    for (const Case& c : cases) {
        gunnerPad->currentState.LeftStickX = c.stickX;
        // Each case turns the view, so the camera and its heading go back together to the place
        // due south.
        view().source = CVec3(0.0f, -7.0f, 3.0f);
        view().heading = -kPi / 2.0f;
        // Starting on the limit makes the whole stick step excess, so all of it goes into turning
        // the view.
        view().gunnerAimX = c.stickX >= 0 ? 0.9f : -0.9f;
        view().gunnerAimY = -0.4f;
        Frame();
        // Without input the crosshair drifts towards its rest, so it is not expected to stay on
        // the limit.
        if (c.stickX != 0) {
            EXPECT_EQ(view().gunnerAimX, c.stickX > 0 ? 0.9f : -0.9f) << c.what;
        }
        const CVec3 T = view().target;
        EXPECT_NEAR(AngleAround(view().source, T), -kPi / 2.0f - c.turn, 1e-4f) << c.what;
        // A zero horizontal cross product means the view direction lies along the line between
        // camera and vehicle.
        EXPECT_NEAR(view().front.x * (view().source.y - T.y) - view().front.y * (view().source.x - T.x), 0.0f, 1e-4f)
            << c.what << ": still looks at the vehicle";
    }

    // Up past the limit tilts the view by half the excess a step.
    gunnerPad->currentState = CPadInputState{};
    view().gunnerAimX = 0.0f;
    // 0.05 past the limit of -0.9, so the pitch changes by 0.025. With x at 0, the rest step that
    // follows is purely vertical.
    view().gunnerAimY = -0.95f;
    view().pitch = -0.3f;
    Frame();
    EXPECT_NEAR(view().pitch, -0.3f + 0.025f, 1e-6f);
    EXPECT_NEAR(view().gunnerAimY, -0.9f + 0.002f, 1e-6f) << "at the limit, then a rest step";
}

TEST_F(TwoPlayerGunnerTest, TheChaseStandsBehindTheVehicleAtItsSize)
{
    // The box: 2.5 behind the centre and 1 high: E = 5.5 + 0.9, the look-at point 0.9 up.
    view().source = CVec3(0.0f, -20.0f, 3.0f);
    Frame();
    const CCameraView& v = view();
    EXPECT_NEAR(v.target.z, 0.9f, 1e-6f);
    EXPECT_NEAR(std::hypot(v.source.x, v.source.y), 6.4f + 2.0f, 1e-4f) << "brought in to E + 2";
    // The horizontal distance is the full 8.4, not shortened by the pitch, and the height is added
    // on top: 0.9 + 8.4 x 0.2955 = 3.38.
    EXPECT_NEAR(v.source.z, 0.9f - 8.4f * std::sin(-0.3f), 1e-4f);
    EXPECT_FALSE(v.resetPending);
    EXPECT_FLOAT_EQ(v.fov, 70.0f);

    // Without a vehicle target nothing changes.
    CGameCamera::SetEntity(view().targetEntity, first);
    view().source = CVec3(1.0f, 2.0f, 3.0f);
    Frame();
    EXPECT_EQ(view().source, CVec3(1.0f, 2.0f, 3.0f));
}

TEST_F(TwoPlayerGunnerTest, ShotsLeaveByTheSideTheCrosshairPointsTo)
{
    struct Case {
        const char* what;
        float heading;
        CVec3 aim;
        int32_t side;
    };
    // Sides are quarter turns counter-clockwise from the vehicle's nose: 0 ahead, 1 left, 2
    // behind, 3 right, parted by the diagonals. At (-10.1, 10) the aim is just past 45 degrees and
    // counts as left; at (-9.9, 10) it is still ahead. The heading comes off first, so facing east
    // makes north side 1.
    const Case cases[] = {
        {"ahead", 0.0f, CVec3(0.0f, 10.0f, 0.0f), 0},
        {"left", 0.0f, CVec3(-10.0f, 0.0f, 0.0f), 1},
        {"behind", 0.0f, CVec3(0.0f, -10.0f, 0.0f), 2},
        {"right", 0.0f, CVec3(10.0f, 0.0f, 0.0f), 3},
        {"just left of the front-left diagonal", 0.0f, CVec3(-10.1f, 10.0f, 0.0f), 1},
        {"just ahead of it", 0.0f, CVec3(-9.9f, 10.0f, 0.0f), 0},
        {"vehicle facing east: north is to its left", -kPi / 2.0f, CVec3(0.0f, 10.0f, 0.0f), 1},
        {"vehicle facing south, the aim north-east: behind", kPi, CVec3(3.0f, 10.0f, 0.0f), 2},
        {"vehicle facing south, the aim east: to its left", kPi - 0.01f, CVec3(10.0f, 0.0f, 0.0f), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCameraView::GunnerFiringSide(CVec3(0.0f, 0.0f, 5.0f), c.aim, c.heading), c.side) << c.what;
}

TEST_F(TwoPlayerGunnerTest, TheGunnerFiresOnceWhileTheWeaponIsReadyWithARecoilFloor)
{
    struct Case {
        const char* what;
        int32_t kind;
        int32_t weapon;
        bool pressed;
        int32_t shots;
    };
    const Case cases[] = {
        {"a boat lets no drive-by: the view fires", 5, kRifle, true, 1},
        {"nothing pressed", 5, kRifle, false, 0},
        {"a melee weapon", 5, kBat, true, 0},
        {"a car allows the ordinary drive-by", 0, kRifle, true, 0},
    };
    for (const Case& c : cases) {
        boat->vehicleKind = c.kind;
        // Arms the gunner afresh, since a shot in an earlier case would leave the slot firing and
        // block this one.
        Arm(second, c.weapon);
        weaponButton->longPressed = c.pressed ? 1 : 0;
        // Emptied so that the count below covers this case alone.
        CGlobalEventQueue::Flush();
        // With no shake running, the recoil has to raise the strength to its floor of 0.03 and
        // stamp the start time.
        CGameCamera::shakeStrength = 0.0f;
        CGameCamera::shakeStartTime = 0;
        Frame();
        Frame();   // the slot is firing now: no second shot
        EXPECT_EQ(testkit::CountShotsFired(), c.shots) << c.what;
        EXPECT_FLOAT_EQ(CGameCamera::shakeStrength, c.shots ? 0.03f : 0.0f) << c.what;
        EXPECT_EQ(CGameCamera::shakeStartTime, c.shots ? kTpvNow : 0u) << c.what;
        EXPECT_EQ(CInputDevices::currentSlot, 0) << c.what;
    }
    // A stronger shake running is left alone.
    boat->vehicleKind = 5;
    Arm(second, kRifle);
    weaponButton->longPressed = 1;
    CGameCamera::shakeStrength = 0.5f;
    CGameCamera::shakeStartTime = kTpvNow - 100;
    Frame();
    EXPECT_FLOAT_EQ(CGameCamera::shakeStrength, 0.5f);
}

// ---------------------------------------------------------------------------------------------------------------
// Mode 50

TEST_F(TwoPlayerViewTest, TheTwoVehicleViewSwingsRoundThePairFromBehindOneToBehindTheOther)
{
    CVehicleEntity* a = NewVehicle(CVec3(0.0f, 0.0f, 0.0f));
    CVehicleEntity* b = NewVehicle(CVec3(0.0f, 20.0f, 0.0f));
    SeatIn(first, a, true);
    SeatIn(second, b, true);
    view().mode = 50;
    CCameraView& v = view();

    // Halfway: 0.75 x 20 off the stations' midpoint (0, 10, 2) to the side, looking along the side direction.
    const CVec3 m = CVec3(-1.0f, 0.0f, -0.1f) * (1.0f / std::sqrt(1.01f));
    v.swingBlend = 0.5f;
    v.ProcessTwoVehicleView();
    const CVec3 expected = CVec3(0.0f, 10.0f, 2.0f) - m * 15.0f;
    EXPECT_NEAR((v.source - expected).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR((v.front - m).Length(), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(v.fov, 80.0f);
    EXPECT_EQ(v.target, b->GetPosition()) << "rear player 1 looks at player 2";
    // The blend moves after the camera is placed: the position above still belongs to 0.5, while
    // the value left for the next step is 0.46.
    EXPECT_NEAR(v.swingBlend, 0.5f - 0.04f, 1e-6f);

    // At 0: on the station 6 behind player 1's vehicle and its height + 1, looking past it at player 2's.
    v.swingBlend = 0.0f;
    v.ProcessTwoVehicleView();
    EXPECT_NEAR((v.source - CVec3(0.0f, -6.0f, 2.0f)).Length(), 0.0f, 1e-5f);
    // From the station (0, -6, 2) to player 2's vehicle at (0, 20, 0) is (0, 26, -2), whose length
    // is the square root of 676 + 4.
    EXPECT_NEAR((v.front - CVec3(0.0f, 26.0f, -2.0f) * (1.0f / std::sqrt(680.0f))).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR(v.up.x * v.front.y - v.up.y * v.front.x, 0.0f, 1e-5f) << "level";
    // Already at its end, so it stays at 0 and does not step below it.
    EXPECT_EQ(v.swingBlend, 0.0f);

    // The rear player falling back faster than the other hands the rear over, and the swing starts.
    struct Case {
        const char* what;
        CVec3 rearSpeed;
        CVec3 otherSpeed;
        bool swaps;
    };
    const Case cases[] = {
        {"backing at 0.2", {0, -0.2f, 0}, {0, 0, 0}, true},
        {"backing at 0.1 is not enough", {0, -0.1f, 0}, {0, 0, 0}, false},
        {"the other backing faster", {0, -0.2f, 0}, {0, -0.3f, 0}, true},
        {"the other coming back at 0.25", {0, -0.2f, 0}, {0, 0.25f, 0}, false},
    };
    for (const Case& c : cases) {
        // A swap in the case before changes the rear player and starts the blend, so both are set
        // back.
        v.rearPlayer = 0;
        v.swingBlend = 0.0f;
        a->moveSpeed = c.rearSpeed;
        b->moveSpeed = c.otherSpeed;
        v.ProcessTwoVehicleView();
        EXPECT_EQ(v.rearPlayer, c.swaps ? 1 : 0) << c.what;
        // After a swap the blend heads for 1 and takes its first step in the same call.
        EXPECT_NEAR(v.swingBlend, c.swaps ? 0.04f : 0.0f, 1e-6f) << c.what;
    }
    // The far end of the swing: player 2 is the rear player, the camera is 6 beyond the vehicle at
    // 20, thus at 26, and it looks back at player 1's.
    v.rearPlayer = 1;
    v.swingBlend = 1.0f;
    a->moveSpeed = b->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    v.ProcessTwoVehicleView();
    EXPECT_EQ(v.swingBlend, 1.0f);
    EXPECT_EQ(v.target, a->GetPosition());
    EXPECT_NEAR((v.source - CVec3(0.0f, 26.0f, 2.0f)).Length(), 0.0f, 1e-5f) << "behind player 2's vehicle";
}

// ---------------------------------------------------------------------------------------------------------------
// Mode 54

TEST_F(TwoPlayerViewTest, TheOverheadViewLooksSteeplyNorthFromFurtherTheMorePlayersDrive)
{
    second->SetPosition(CVec3(1.0f, 0.0f, 0.0f));
    view().mode = 54;
    // The value the zoom settles at with both on foot, so the step does not change it and the
    // distances below are exact.
    view().zoomFactor = 0.45f;
    view().Process();
    const CCameraView& v = view();
    // L = 30 x 0.45 = 13.5 over the middle (0.5, 0, 0).
    EXPECT_NEAR(v.source.x, 0.5f, 1e-5f);
    // The view leans 0.4 radians from straight down. 13.5 x sin 0.4 = 5.26 is the way south of the
    // middle, and 13.5 x cos 0.4 = 12.43 the height.
    EXPECT_NEAR(v.source.y, -5.26f, 5e-3f);
    EXPECT_NEAR(v.source.z, 12.43f, 5e-3f);
    EXPECT_NEAR(v.front.y, 0.38941833f, 1e-6f);
    EXPECT_NEAR(v.front.z, -0.921061f, 1e-6f);
    EXPECT_NEAR(CVec3::Dot(v.front, v.up), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(v.fov, 80.0f);
    // The point looked at lies ahead on the view line: the players' middle.
    EXPECT_NEAR((v.target - CVec3(0.5f, 0.0f, 0.0f)).Length(), 0.0f, 1e-5f);
    // A switch into the view blends towards target - source, so it ends looking down the view line; a target at
    // the source would leave a zero vector there and the view looking sideways along +x.
    {
        // The clock and the zoom are put back at the end of this block, so the zoom cases start as
        // if no switch had happened.
        const uint32_t now = CFrameClock::gameTimeMs;
        const float zoom = view().zoomFactor;
        CGameCamera::followingPlayer = false;
        CGameCamera::SetTransitionTiming(100, 0, 100);
        CGameCamera::StartViewTransition(54);
        view().Process();
        // 200 ms covers both spans of 100 ms given above, so the blend has reached its end and
        // only the final direction is compared.
        CFrameClock::gameTimeMs = CGameCamera::transitionStartTime + 200;
        CVec3 source, front, up;
        float fov = 0.0f;
        CGameCamera::BlendTransition(source, front, up, fov);
        EXPECT_NEAR(front.x, 0.0f, 1e-4f);
        EXPECT_NEAR(front.y, 0.38941833f, 1e-4f);
        EXPECT_NEAR(front.z, -0.921061f, 1e-4f);
        CGameCamera::EndTransition();
        CFrameClock::gameTimeMs = now;
        view().zoomFactor = zoom;
    }

    struct Case {
        const char* what;
        int32_t inVehicles;
        float from;
        float after;
    };
    // The zoom moves 0.005 a step towards its goal. From 0.998 a full step would pass 1, so the
    // goal itself is taken.
    const Case cases[] = {
        {"both on foot: towards 0.45", 0, 0.75f, 0.745f},
        {"one driving: 0.75", 1, 0.75f, 0.75f},
        {"both driving: towards 1", 2, 0.75f, 0.755f},
        {"taken when within a step", 2, 0.998f, 1.0f},
    };
    CVehicleEntity* car = NewVehicle(CVec3(0.0f, 0.0f, 0.0f));
    CVehicleEntity* other = NewVehicle(CVec3(1.0f, 0.0f, 0.0f));
    for (const Case& c : cases) {
        // Only the flags are cleared; vehicle pointers and driver seats from an earlier case stay,
        // so a player on foot is told by the flag.
        first->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        second->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        if (c.inVehicles >= 1)
            SeatIn(first, car, true);
        if (c.inVehicles >= 2)
            SeatIn(second, other, true);
        view().zoomFactor = c.from;
        view().ProcessTwoPlayerOverheadView();
        EXPECT_NEAR(view().zoomFactor, c.after, 1e-6f) << c.what;
    }
    // A new view starts at 0.75.
    view().Construct();
    EXPECT_EQ(view().zoomFactor, 0.75f);
}
