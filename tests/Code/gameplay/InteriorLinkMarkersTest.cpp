#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/RectTree.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/input/ControlPad.h"
#include "Code/worldfx/Markers.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "testkit/WorldEffectsLog.h"

namespace {

using Markers = CInteriorLinkMarkers;

// A marker of the given name and flags at a point, 4 wide and 2 deep, with its exit 5 north of it.
int32_t ImAdd(const char* name, uint32_t flags, int32_t area, float x, float y, float z = 0.0f, float rotation = 0.0f,
              int32_t open = 0, int32_t close = 24)
{
    return Markers::AddMarker(area, flags, 0, open, close, 2, name, x, y, z, rotation, 4.0f, 2.0f, x, y + 5.0f, z,
                              90.0f, 0u);
}

class ImMarkerTable : public ::testing::Test, public WorldFixtureBase {
protected:
    int32_t savedHours = 0;

    void SetUp() override
    {
        SetUpWorld();
        CRectTreeNode::InitPool();
        Markers::Init();
        savedHours = CTimeOfDay::hours;
        CTimeOfDay::hours = 12;
        currentArea = 0;
    }
    void TearDown() override
    {
        Markers::Shutdown();
        CTimeOfDay::hours = savedHours;
        currentArea = 0;
        TearDownWorld();
    }
    static CInteriorLinkMarker& M(int32_t index) { return *Markers::GetMarker(index); }
};

TEST_F(ImMarkerTable, InsideTestTurnsThePointAndLimitsTheHeight)
{
    const CInteriorLinkMarker& plain = M(ImAdd("plain", 0, 0, 100.0f, 100.0f, 10.0f));
    const CInteriorLinkMarker& turned = M(ImAdd("turned", 0, 0, 200.0f, 100.0f, 10.0f, 90.0f));
    EXPECT_FLOAT_EQ(plain.baseHeight, 11.0f);
    struct Case {
        float dx, dy, z;
        bool inPlain, inTurned;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 11.0f, true, true},
        {1.5f, 0.0f, 11.0f, true, false},    // along the width: only the unturned one is that wide in x
        {0.0f, 1.5f, 11.0f, false, true},    // the turned one is 4 deep in y
        {2.0f, 1.0f, 11.0f, true, false},    // the plain corner is inside
        {0.0f, 0.0f, 11.99f, true, true},
        {0.0f, 0.0f, 10.01f, true, true},
        {0.0f, 0.0f, 12.0f, false, false},   // a full unit above the base is out
        {0.0f, 0.0f, 10.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy << ", " << c.z);
        EXPECT_EQ(plain.Contains(CVec3(100.0f + c.dx, 100.0f + c.dy, c.z)), c.inPlain);
        EXPECT_EQ(turned.Contains(CVec3(200.0f + c.dx, 100.0f + c.dy, c.z)), c.inTurned);
    }
}

TEST_F(ImMarkerTable, HoursWrapPastMidnightAndRandomHoursClose)
{
    struct Case {
        int32_t open, close, hour;
        bool open_;
    };
    const Case cases[] = {
        {0, 24, 0, true}, {0, 24, 23, true}, {8, 20, 12, true}, {8, 20, 20, false},
        {8, 20, 7, false}, {20, 6, 23, true}, {20, 6, 3, true}, {20, 6, 12, false},
    };
    const int32_t index = ImAdd("hours", 0, 0, 0.0f, 0.0f);
    for (const Case& c : cases) {
        M(index).openHour = static_cast<uint8_t>(c.open);
        M(index).closeHour = static_cast<uint8_t>(c.close);
        CTimeOfDay::hours = c.hour;
        EXPECT_EQ(M(index).IsOpenNow(), c.open_) << c.open << "-" << c.close << " at " << c.hour;
    }
    // Random hours close the marker all day on an odd draw only; a switchable marker is open all day.
    const int32_t odd = Markers::AddMarker(0, 0x0400, 0, 8, 20, 2, "odd", 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1u);
    const int32_t even = Markers::AddMarker(0, 0x0400, 0, 8, 20, 2, "even", 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 2u);
    const int32_t switchable = ImAdd("sw", 0x1000, 0, 0.0f, 0.0f, 0.0f, 0.0f, 8, 20);
    EXPECT_EQ(M(odd).openHour, 0);
    EXPECT_EQ(M(odd).closeHour, 0);
    EXPECT_EQ(M(even).openHour, 8);
    EXPECT_EQ(M(switchable).openHour, 0);
    EXPECT_EQ(M(switchable).closeHour, 24);
}

TEST_F(ImMarkerTable, PairsLinkByNameAndTheSecondBecomesSwitchable)
{
    // The plain marker first: the linking one finds it when it is added.
    const int32_t inside = ImAdd("BAR1", 0x0020, 1, 1000.0f, 1000.0f);
    const int32_t outside = ImAdd("bar1", 0x0004, 0, 100.0f, 100.0f);
    EXPECT_EQ(M(outside).link, &M(inside));
    EXPECT_EQ(M(inside).link, &M(outside));
    EXPECT_EQ(M(inside).flags, 0x1800);   // switchable, not usable on foot, everything else cleared
    EXPECT_EQ(M(outside).flags, 0x4004);

    // The linking one first: linked only by LinkAll.
    const int32_t early = ImAdd("shop", 0x0004, 0, 300.0f, 100.0f);
    const int32_t late = ImAdd("SHOP", 0, 2, 2000.0f, 1000.0f);
    const int32_t alone = ImAdd("none", 0x0004, 0, 400.0f, 100.0f);
    EXPECT_EQ(M(early).link, nullptr);
    Markers::LinkAll();
    EXPECT_EQ(M(early).link, &M(late));
    EXPECT_EQ(M(late).flags, 0x1800);
    EXPECT_EQ(M(alone).link, nullptr);

    // The switchable setting enables the switchable kind, and later switchable markers start enabled.
    Markers::SetSwitchableEnabled(true);
    EXPECT_EQ(M(inside).flags, 0x5800);
    EXPECT_TRUE(M(ImAdd("later", 0x1000, 0, 0.0f, 0.0f)).flags & 0x4000);
    Markers::SetSwitchableEnabled(false);
    EXPECT_EQ(M(inside).flags, 0x1800);

    // A game restart: every marker enabled except the switchable kind; used one-shot markers go.
    Markers::SetSwitchableEnabled(true);
    Markers::SetFlagsByName("BAR1", 0x4000, false);
    EXPECT_EQ(M(outside).flags & 0x4000, 0);
    const int32_t usedOnce = ImAdd("once", 0x8000 | 0x2000, 0, 500.0f, 100.0f);
    const int32_t unusedOnce = ImAdd("twice", 0x8000, 0, 600.0f, 100.0f);
    Markers::ResetForNewGame();
    EXPECT_EQ(Markers::GetMarker(usedOnce), nullptr);
    EXPECT_NE(Markers::GetMarker(unusedOnce), nullptr);
    EXPECT_TRUE(M(outside).flags & 0x4000);
    EXPECT_FALSE(M(inside).flags & 0x4000);
    EXPECT_EQ(Markers::switchableSetting, 0);
}

TEST_F(ImMarkerTable, NearestSearchAcrossTreeCellBorders)
{
    // Leaves of the depth-4 tree are 375 units wide: borders at 0, 375, 750 ...
    const int32_t onZero = ImAdd("zero", 0, 0, 0.5f, 0.0f);
    const int32_t onBorder = ImAdd("border", 0, 0, 375.0f, 375.0f);
    const int32_t inside = ImAdd("in", 0, 1, 380.0f, 375.0f);
    struct Case {
        float x, y;
        int32_t skip;
        float radius;
        int32_t expected;
    };
    const Case cases[] = {
        {-0.5f, 0.0f, -1, 1.5f, onZero},
        {1.5f, -0.5f, -1, 1.5f, onZero},
        {374.0f, 376.0f, -1, 1.5f, onBorder},
        {376.0f, 374.0f, -1, 1.5f, onBorder},
        {379.0f, 375.0f, -1, 1.5f, inside},
        {379.0f, 375.0f, 1, 2.5f, onBorder},   // markers leading into area 1 are skipped
        {379.0f, 375.0f, 0, 1.5f, inside},
        {3.0f, 0.0f, -1, 1.0f, -1},           // the centre lies 2.5 away: beyond twice the radius
        {-100.0f, -100.0f, -1, 10.0f, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Markers::FindNearest(CVec3(c.x, c.y, 0.0f), c.skip, c.radius), c.expected)
            << c.x << ", " << c.y << " skip " << c.skip;
    Markers::RemoveByIndex(onZero);
    EXPECT_EQ(Markers::FindNearest(CVec3(-0.5f, 0.0f, 0.0f), -1, 1.5f), -1);
}

TEST_F(ImMarkerTable, AFullPoolRefusesAndAFreedSlotIsTakenAgain)
{
    for (int32_t i = 0; i < Markers::kPoolSize; ++i)
        ASSERT_EQ(ImAdd("many", 0, 0, static_cast<float>(i % 50) * 10.0f, static_cast<float>(i / 50) * 10.0f), i);
    EXPECT_EQ(ImAdd("extra", 0, 0, 0.0f, 0.0f), -1);
    Markers::RemoveByIndex(7);
    EXPECT_EQ(Markers::GetMarker(7), nullptr);
    EXPECT_EQ(ImAdd("again", 0, 0, 0.0f, 0.0f), 7);
    EXPECT_EQ(Markers::UsedCount(), Markers::kPoolSize);
}

TEST_F(ImMarkerTable, VisitedStackMapsInteriorPointsOutside)
{
    // Outside door at (100, 100) into area 1 at (1000, 1000); from there a door into area 2 at (2000, 2000).
    const int32_t interior1 = ImAdd("room", 0, 1, 1000.0f, 1000.0f, 500.0f);
    const int32_t door1 = ImAdd("room", 0x0004, 0, 100.0f, 100.0f, 10.0f);
    const int32_t interior2 = ImAdd("cellar", 0, 2, 2000.0f, 2000.0f, 800.0f);
    const int32_t door2 = ImAdd("cellar", 0x0004, 1, 1010.0f, 1000.0f, 500.0f);
    CInteriorLinkMarker* a = &M(door1);
    CInteriorLinkMarker* b = &M(door2);

    Markers::PushVisited(a);
    Markers::PushVisited(b);
    ASSERT_EQ(Markers::visitedCount, 2);
    // A point 2 east of the cellar's exit: through the cellar door, which lies (10, -5) from the room's exit, and
    // then through the outside door.
    CVec3 p = M(interior2).ExitPoint() + CVec3(2.0f, 0.0f, 0.0f);
    Markers::ToOutsidePosition(p);
    EXPECT_NEAR(p.x, 112.0f, 1e-3f);
    EXPECT_NEAR(p.y, 95.0f, 1e-3f);
    EXPECT_NEAR(p.z, 11.0f, 1e-3f);
    CVec3 q(5.0f, 6.0f, 7.0f);
    Markers::ToOutsidePositionFor(nullptr, q);
    EXPECT_FLOAT_EQ(q.x, 5.0f);
    Markers::ToOutsidePositionFor(&M(interior1), q);   // leads outside: no move
    EXPECT_FLOAT_EQ(q.x, 5.0f);

    // Leaving through the cellar's marker pops the door that led in; leaving outside empties the stack.
    Markers::PushVisited(&M(interior2));
    EXPECT_EQ(Markers::visitedCount, 1);
    Markers::PushVisited(b);
    Markers::PushVisited(&M(interior1));   // leads outside and is not the top: the stack is emptied
    EXPECT_EQ(Markers::visitedCount, 0);

    // Five nested entries: the fifth is not remembered.
    for (int32_t i = 0; i < 5; ++i)
        Markers::PushVisited(i % 2 ? b : a);
    EXPECT_EQ(Markers::visitedCount, Markers::kVisitedSize);
    EXPECT_EQ(Markers::visited[3], b);
}

TEST_F(ImMarkerTable, ARemovedMarkerIsNoLongerLinkedOrRemembered)
{
    const int32_t inside = ImAdd("BAR1", 0, 1, 1000.0f, 1000.0f);
    const int32_t outside = ImAdd("bar1", 0x0004, 0, 100.0f, 100.0f);
    Markers::PushVisited(&M(outside));
    ASSERT_EQ(M(inside).link, &M(outside));
    Markers::RemoveByIndex(outside);
    EXPECT_EQ(M(inside).link, nullptr);
    EXPECT_EQ(Markers::visitedCount, 0);
    Markers::RemoveByIndex(outside);   // already free: nothing happens
    Markers::RemoveByIndex(-1);
    Markers::RemoveByIndex(Markers::kPoolSize);
    EXPECT_EQ(Markers::UsedCount(), 1);
}

TEST_F(ImMarkerTable, SaveBlockRoundTripsAndIgnoresBadIndexes)
{
    const int32_t inside = ImAdd("BAR1", 0, 1, 1000.0f, 1000.0f);
    const int32_t outside = ImAdd("bar1", 0x0004, 0, 100.0f, 100.0f);
    const int32_t other = ImAdd("other", 0, 0, 200.0f, 100.0f);
    Markers::PushVisited(&M(outside));
    std::vector<uint8_t> block(static_cast<size_t>(Markers::Save(nullptr)));
    ASSERT_EQ(Markers::Save(block.data()), static_cast<int32_t>(block.size()));

    M(outside).flags = 0;
    M(outside).link = nullptr;
    M(other).link = &M(inside);
    Markers::ClearVisited();
    ASSERT_TRUE(Markers::Load(block.data(), static_cast<int32_t>(block.size())));
    EXPECT_EQ(M(outside).flags, 0x4004);
    EXPECT_EQ(M(outside).link, &M(inside));
    EXPECT_EQ(M(other).link, nullptr);
    ASSERT_EQ(Markers::visitedCount, 1);
    EXPECT_EQ(Markers::visited[0], &M(outside));

    // A stack entry and records naming a slot out of range or a free slot, and a link to a free slot: ignored.
    auto u16 = [](std::vector<uint8_t>& out, uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    std::vector<uint8_t> bad = {2, 0, 0, 0};
    u16(bad, 600);
    u16(bad, 40);
    for (const uint16_t v : {uint16_t(455), uint16_t(0x4000), uint16_t(0xFFFF), uint16_t(40), uint16_t(0x4000),
                             uint16_t(0xFFFF), static_cast<uint16_t>(other), uint16_t(0x4001), uint16_t(454),
                             uint16_t(0xFFFF)})
        u16(bad, v);
    ASSERT_TRUE(Markers::Load(bad.data(), static_cast<int32_t>(bad.size())));
    EXPECT_EQ(Markers::visitedCount, 0);
    EXPECT_EQ(M(other).flags, 0x4001);
    EXPECT_EQ(M(other).link, nullptr);
    EXPECT_EQ(Markers::GetMarker(40), nullptr);
    EXPECT_FALSE(Markers::Load(bad.data(), 6));   // cut short
}

TEST_F(ImMarkerTable, DrawnMarkersAreNearInViewInHoursAndOfTheRightArea)
{
    const uint16_t savedPad = CControlPad::ForPlayer(0)->disableFlags;
    const CPlacementMatrix savedCamera = CGameCamera::cameraMatrix;
    CControlPad::ForPlayer(0)->disableFlags = 0;
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
    CGameCamera::cameraMatrix.forward = CVec3(0.0f, 1.0f, 0.0f);
    CGameCamera::SetSphereTestRadius(35.0f);
    const int32_t placedBefore = MarkerLog::MarkerCount();

    const int32_t shown = ImAdd("near", 0, 1, 0.0f, 20.0f);              // unlinked, leads elsewhere: drawn
    ImAdd("far", 0, 1, 0.0f, 45.0f);                                     // 40 or more away
    ImAdd("closed", 0, 1, 5.0f, 20.0f, 0.0f, 0.0f, 20, 6);               // outside its hours
    ImAdd("here", 0, 0, -5.0f, 20.0f);                                   // unlinked and of the current area
    const int32_t off = ImAdd("off", 0, 1, 10.0f, 20.0f);
    Markers::SetFlagsByIndex(off, 0x4000, false);
    Markers::Update();
    EXPECT_EQ(MarkerLog::MarkerCount() - placedBefore, 1);
    EXPECT_EQ(MarkerLog::Last().id, static_cast<uint32_t>(shown));
    EXPECT_EQ(MarkerLog::Last().kind, 5);
    EXPECT_FLOAT_EQ(MarkerLog::Last().size, 2.0f);
    EXPECT_FLOAT_EQ(MarkerLog::Last().position.z, M(shown).baseHeight + 1.0f);
    EXPECT_EQ(MarkerLog::Last().r, 255);
    EXPECT_EQ(MarkerLog::Last().b, 0);

    // The script's switch hides them all.
    Markers::scriptDisabled = 1;
    Markers::Update();
    EXPECT_EQ(MarkerLog::MarkerCount() - placedBefore, 1);
    Markers::scriptDisabled = 0;

    CGameCamera::SetSphereTestRadius(0.0f);
    CGameCamera::cameraMatrix = savedCamera;
    CControlPad::ForPlayer(0)->disableFlags = savedPad;
}

} // namespace
