#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/CameraMath.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PoliceTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "tests/Code/camera/CameraWorldTest.h"

namespace {

const uint16_t kBustedText[] = {'B', 'U', 'S', 'T', 'E', 'D', 0};

// A seed whose first draw lies above (or not) the first threshold and whose second lies above (or not) the second;
// the generator is left seeded with it.
uint32_t BustedSeed(bool firstAbove, float firstThreshold, bool secondAbove = false, float secondThreshold = 2.0f)
{
    for (uint32_t seed = 1;; ++seed) {
        GameRandomSeed(seed);
        const float a = GameRandomUnit();
        const float b = GameRandomUnit();
        if ((a > firstThreshold) == firstAbove && (b > secondThreshold) == secondAbove) {
            GameRandomSeed(seed);
            return seed;
        }
    }
}

// The arrested player's ped at (0, 0, 1) as the view's target in mode 32, an officer at (0, 6, 1) who holds it at
// gunpoint (recorded or scanned as each test needs), the "BUSTED" text and no street furniture.
class BustedViewTest : public CameraWorldTest {
protected:
    void SetUp() override
    {
        CameraWorldTest::SetUp();
        SgCameraSetNearClip(camera, 0.3f);
        ResetPlayerRecords();
        CModelIdTable::Reset();
        CScreenMessages::Init();
        bustedRow = {kBustedText, NameKeyUpperCase("BUSTED")};
        CTextTable::mainRows = &bustedRow;
        CTextTable::mainRowCount = 1;
        player = Own(new CPedEntity(0));
        player->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
        CPlayerRecord::ms_players[0].ped = player;
        officer = Own(new CPedEntity(6));
        officer->SetPosition(CVec3(0.0f, 6.0f, 1.0f));
        officer->mind->taskManager.AssignPrimary(new CTaskSimpleArrestPed(player), 3);
        CGameCamera::SetEntity(view().targetEntity, player);
        view().mode = 32;
        view().resetPending = true;
        view().source = CVec3(3.0f, -4.0f, 2.0f);
        view().front = CVec3(0.0f, 1.0f, 0.0f);
        view().up = CVec3(0.0f, 0.0f, 1.0f);
        bustedShotKind = 0;
    }
    void TearDown() override
    {
        CGameCamera::ReleaseEntity(bustedArrester);
        for (CWorldEntity*& e : player->mind->pedScanner.entities)
            CGameCamera::ReleaseEntity(e);
        CPlayerRecord::ms_players[0].arrestingOfficer = nullptr;
        CGameCamera::Init();
        ResetPlayerRecords();
        CScreenMessages::Init();
        CTextTable::mainRows = nullptr;
        CTextTable::mainRowCount = 0;
        CModelIdTable::Reset();
        for (CWorldEntity* e : owned)
            delete e;
        bustedShotKind = 0;
        CameraWorldTest::TearDown();
    }
    template <class T>
    T* Own(T* e)
    {
        e->SetModelIndexOnly(kModel);
        e->EnsureMatrix();
        owned.push_back(e);
        return e;
    }
    static CCameraView& view() { return CGameCamera::views[0]; }
    void RecordOfficer() { CPlayerRecord::ms_players[0].arrestingOfficer = officer; }
    void ScanOfficer(int32_t slot, CPedEntity* ped) { CGameCamera::SetEntity(player->mind->pedScanner.entities[slot], ped); }
    // An upright street lamp at (x, 0, 0), its box top at z = 1.
    void AddLamp(float x)
    {
        CModelIdTable::ids[CModelIdTable::Lamppost2] = kModel;
        TestObject* lamp = Place<TestObject>(x, 0.0f, 0.0f);
        lamp->GetFullMatrix();
        lamp->m_flags |= 0x4;
        CWorldGrid::AddEntity(lamp);
        added.push_back(lamp);
    }
    // A later frame of the given kind from (0, -10, 1), looking at the player.
    void StartLaterFrame(int32_t kind)
    {
        bustedShotKind = kind;
        view().resetPending = false;
        view().source = CVec3(0.0f, -10.0f, 1.0f);
        view().front = CVec3(0.0f, 1.0f, 0.0f);
        view().up = CVec3(0.0f, 0.0f, 1.0f);
    }
    static void ExpectAt(const CVec3& v, const CVec3& expected, const char* what)
    {
        EXPECT_NEAR(v.x, expected.x, 1e-4f) << what;
        EXPECT_NEAR(v.y, expected.y, 1e-4f) << what;
        EXPECT_NEAR(v.z, expected.z, 1e-4f) << what;
    }

    CTextKeyRow bustedRow{};
    CPedEntity* player = nullptr;
    CPedEntity* officer = nullptr;
    std::vector<CWorldEntity*> owned;
};

TEST_F(BustedViewTest, KindOrderByTargetOfficerAndDraws)
{
    CVehicleEntity* car = Own(new CVehicleEntity);
    car->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    CPedEntity* driver = Own(new CPedEntity(0));
    driver->SetPosition(CVec3(0.0f, 2.0f, 1.0f));
    struct Case {
        const char* what;
        bool vehicle;
        bool officerDrawAbove;   // above 0.65 (vehicle) or 0.5 (ped)
        bool headShotGivesUp;    // the head shot's own draw above 0.65
        bool lamp;
        int32_t lowest, highest;
    };
    const Case cases[] = {
        {"ped, officer first, head shot gives up", false, true, true, false, 2, 2},
        {"ped, officer later, head shot gives up", false, false, true, false, 3, 7},
        {"ped, officer first, head shot placed", false, true, false, false, 1, 1},
        {"ped, officer later, head shot placed", false, false, false, false, 1, 1},
        {"vehicle, officer first", true, true, false, true, 2, 2},
        {"vehicle, officer later, a lamp", true, false, false, true, 8, 8},
        {"vehicle, officer later, no lamp", true, false, false, false, 3, 7},
    };
    RecordOfficer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CModelIdTable::Reset();
        if (c.lamp)
            AddLamp(20.0f);
        CGameCamera::SetEntity(view().targetEntity, c.vehicle ? static_cast<CWorldEntity*>(car) : player);
        car->driver = c.vehicle ? driver : nullptr;
        player->m_flags |= ENTITY_FLAG_VISIBLE;
        BustedSeed(c.officerDrawAbove, c.vehicle ? 0.65f : 0.5f, c.headShotGivesUp, 0.65f);
        view().resetPending = true;
        EXPECT_TRUE(view().ProcessBustedView());
        EXPECT_GE(bustedShotKind, c.lowest);
        EXPECT_LE(bustedShotKind, c.highest);
        EXPECT_FALSE(view().resetPending);
        if (bustedShotKind == 1) {
            EXPECT_FLOAT_EQ(view().fov, 100.0f);
            EXPECT_EQ(player->m_flags & ENTITY_FLAG_VISIBLE, 0u) << "the head shot hides the arrested player";
            continue;
        }
        EXPECT_FLOAT_EQ(view().fov, 45.0f);
        EXPECT_EQ(bustedArrester, bustedShotKind == 8 ? nullptr : officer);
        // Looking at the player's driver in the car, at the player on foot.
        const CVec3 look = c.vehicle ? driver->GetPosition() : player->GetPosition();
        ExpectAt(view().front, CameraMath::Unit(look - view().source), "front");
        ExpectAt(view().target, look, "target");
        EXPECT_NEAR(view().up.Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(CVec3::Dot(view().up, view().front), 0.0f, 1e-5f);
    }
    car->driver = nullptr;
}

TEST_F(BustedViewTest, WithNoOfficerTheLampDecidesAndWithoutOneTheFirstFrameIsTriedAgain)
{
    // No officer recorded and none in the scanner: kinds 1, 3 and 2 fail and nothing else is placed.
    const CVec3 before = view().source;
    EXPECT_TRUE(view().ProcessBustedView());
    EXPECT_EQ(bustedShotKind, 0);
    EXPECT_TRUE(view().resetPending);
    ExpectAt(view().source, before, "the previous placement is kept");
    ExpectAt(view().front, CVec3(0.0f, 1.0f, 0.0f), "front kept");
    EXPECT_FLOAT_EQ(view().fov, 45.0f);

    // The next frame tries again and the street lamp is taken.
    AddLamp(20.0f);
    EXPECT_TRUE(view().ProcessBustedView());
    EXPECT_EQ(bustedShotKind, 8);
    EXPECT_FALSE(view().resetPending);
    EXPECT_EQ(bustedArrester, nullptr);
    ExpectAt(view().source, CVec3(20.0f, 0.0f, 1.0f), "from the lamp top");
    ExpectAt(view().front, CVec3(-1.0f, 0.0f, 0.0f), "towards the player");
}

TEST_F(BustedViewTest, OfficersAreFoundInTheScannerByTheirArrestOfThePlayer)
{
    // Slot 0 holds an officer arresting someone else; slot 1 the one holding the player.
    CPedEntity* other = Own(new CPedEntity(6));
    other->SetPosition(CVec3(5.0f, 0.0f, 1.0f));
    other->mind->taskManager.AssignPrimary(new CTaskSimpleArrestPed(officer), 3);
    ScanOfficer(0, other);
    ScanOfficer(1, officer);
    // Kind 1 fails without a recorded officer; kind 3 takes the scanned one, and splits evenly into 3 to 7.
    GameRandomSeed(5);
    int32_t counts[8] = {};
    for (int32_t i = 0; i < 1000; ++i) {
        view().resetPending = true;
        view().ProcessBustedView();
        ASSERT_GE(bustedShotKind, 3);
        ASSERT_LE(bustedShotKind, 7);
        ASSERT_EQ(bustedArrester, officer);
        ++counts[bustedShotKind];
    }
    for (int32_t kind = 3; kind <= 7; ++kind) {
        EXPECT_GT(counts[kind], 150) << kind;
        EXPECT_LT(counts[kind], 250) << kind;
    }
    // The officer destroyed: the tracked reference is cleared.
    owned.erase(std::find(owned.begin(), owned.end(), officer));
    delete officer;
    officer = nullptr;
    EXPECT_EQ(bustedArrester, nullptr);
}

TEST_F(BustedViewTest, BustedShowsOnceForFiveSecondsInStyleTwoWhenTheSlotIsFree)
{
    const uint16_t other[] = {'X', 0};
    struct Case {
        bool slotTaken;
        const uint16_t* expected;
        int32_t duration;
    };
    const Case cases[] = {{false, kBustedText, 5000}, {true, other, 1234}};
    for (const Case& c : cases) {
        CScreenMessages::Init();
        if (c.slotTaken)
            CScreenMessages::ShowBigMessage(other, 1234, 2);
        view().resetPending = true;
        view().ProcessBustedView();
        EXPECT_EQ(CScreenMessages::bigMessages[2][0].text, c.expected) << c.slotTaken;
        EXPECT_EQ(CScreenMessages::bigMessages[2][0].duration, c.duration) << c.slotTaken;
        EXPECT_EQ(CScreenMessages::bigMessages[2][1].text, nullptr) << "shown, not queued";
    }
}

TEST_F(BustedViewTest, SlidesAndRisesBySideAndKind)
{
    // The ground at z = 0. From (0, -10, 1) looking along +y at the player, right is +x.
    AddSquare(CVec3(1, 0, 0), CVec3(0, 1, 0), CVec3(0, -10, 0));
    CFrameClock::timeStep = 2.0f;
    struct Case {
        int32_t kind;
        CVec3 expected;
    };
    const Case cases[] = {
        {4, CVec3(0.2f, -10.0f, 0.7f)},
        {5, CVec3(0.2f, -10.0f, 1.1f)},
        {6, CVec3(-0.2f, -10.0f, 0.7f)},
        {7, CVec3(-0.2f, -10.0f, 1.1f)},
        {3, CVec3(0.0f, -10.0f, 1.0f)},   // the still shot holds
    };
    for (const Case& c : cases) {
        StartLaterFrame(c.kind);
        EXPECT_TRUE(view().ProcessBustedView());
        ExpectAt(view().source, c.expected, std::to_string(c.kind).c_str());
        EXPECT_FLOAT_EQ(view().fov, 45.0f);
        ExpectAt(view().front, CameraMath::Unit(player->GetPosition() - view().source), "looks at the player");
    }
    CFrameClock::timeStep = 1.0f;
}

TEST_F(BustedViewTest, ABlockedSlideOrDriftHolds)
{
    // A wall at x = 0.7 beside the camera's right.
    AddSquare(CVec3(0, 1, 0), CVec3(0, 0, 1), CVec3(0.7f, -10, 1));
    struct Case {
        int32_t kind;
        CVec3 expected;
        CVec3 front;
    };
    const float h = 0.70710678f;
    const Case cases[] = {
        {4, CVec3(0.0f, -10.0f, 1.0f), CVec3(0, 1, 0)},
        // Away from the wall: slides (no ground below) and looks at the player from there.
        {6, CVec3(-0.1f, -10.0f, 1.0f), CameraMath::Unit(CVec3(0.1f, 10.0f, 0.0f))},
        // The drift goes ahead and right; blocked, the view keeps that direction as its front.
        {8, CVec3(0.0f, -10.0f, 1.0f), CVec3(h, h, 0)},
    };
    for (const Case& c : cases) {
        StartLaterFrame(c.kind);
        EXPECT_TRUE(view().ProcessBustedView());
        ExpectAt(view().source, c.expected, std::to_string(c.kind).c_str());
        ExpectAt(view().front, c.front, std::to_string(c.kind).c_str());
    }
    // Without the wall the drift moves along that direction.
    CGameCamera::Init();
    CGameCamera::SetEntity(view().targetEntity, player);
    CWorldGrid::RemoveEntity(added.back());
    StartLaterFrame(8);
    view().ProcessBustedView();
    ExpectAt(view().source, CVec3(0.1f * h, -10.0f + 0.1f * h, 1.0f), "drift");
}

TEST_F(BustedViewTest, OverTheShoulderNeverRisesFasterThanItsLimit)
{
    StartLaterFrame(2);
    CGameCamera::SetEntity(bustedArrester, officer);
    // The officer climbs far above; the shot follows at 0.1 a time step at most.
    float z = view().source.z;
    for (const float step : {1.0f, 1.0f, 2.5f, 0.5f}) {
        CFrameClock::timeStep = step;
        officer->SetPosition(officer->GetPosition() + CVec3(0.0f, 0.0f, 10.0f));
        EXPECT_TRUE(view().ProcessBustedView());
        EXPECT_NEAR(view().source.z, z + 0.1f * step, 1e-4f) << step;
        z = view().source.z;
        EXPECT_FLOAT_EQ(view().fov, 45.0f);
    }
    // Going down is not limited: level with the player the shot stands at the officer's height.
    officer->SetPosition(CVec3(0.0f, 6.0f, 1.0f));
    view().ProcessBustedView();
    EXPECT_NEAR(view().source.z, 1.0f, 1e-4f);
    // Without an officer the shot holds.
    CGameCamera::ReleaseEntity(bustedArrester);
    const CVec3 held = view().source;
    view().ProcessBustedView();
    ExpectAt(view().source, held, "held");
    CFrameClock::timeStep = 1.0f;
}

TEST_F(BustedViewTest, OnlyPedsAndVehiclesAreShownAndTheModeRunsIt)
{
    TestObject* thing = Place<TestObject>(0.0f, 0.0f, 0.0f);
    owned.push_back(thing);
    CGameCamera::SetEntity(view().targetEntity, thing);
    const CVec3 before = view().source;
    view().fov = 70.0f;
    EXPECT_FALSE(view().ProcessBustedView());
    ExpectAt(view().source, before, "nothing placed");
    EXPECT_FLOAT_EQ(view().fov, 70.0f);
    EXPECT_EQ(CScreenMessages::bigMessages[2][0].text, nullptr);

    // Mode 32 in the view dispatch runs the busted view.
    CGameCamera::SetEntity(view().targetEntity, player);
    AddLamp(20.0f);
    view().Process();
    EXPECT_EQ(bustedShotKind, 8);
    ExpectAt(view().source, CVec3(20.0f, 0.0f, 1.0f), "from the lamp");
}

} // namespace
