/*
 * Exercises how a group of interiors picks free spots, when a room counts the camera as inside,
 * and how a house's doors become path nodes. The spot tests share two rooms with known spots, so
 * results can be checked by address. The route tests build a two-room house beside a small
 * footpath; they call Load before expecting a route, because building one fails until then. Static
 * state such as the camera matrix, the ped switch and the interior paths outlives a test, so it is
 * put back or removed at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/GameRandom.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/objects/Interior.h"
#include "Code/objects/InteriorGroup.h"
#include "Code/objects/InteriorManager.h"
#include "tests/Code/paths/RoadFixture.h"

namespace {

// A room of the size (tiles) standing unturned with its centre at the point.
void SetRoom(CInterior& room, CInteriorGroup& group, uint8_t kind, const CVec3& centre, uint8_t width = 6,
             uint8_t depth = 6)
{
    room.info.kind = kind;
    room.info.width = width;
    room.info.depth = depth;
    room.info.height = 3;
    room.roomMatrix.pos = {centre.x, centre.y, centre.z};
    // The link goes both ways: the room knows its group, and the group is handed the room's
    // address, so the room must stay in place while the group is used.
    room.group = &group;
    group.AddInterior(&room);
}

// Appends a spot, so its index is the order of the calls; the tests name their expected spots by
// that index.
void AddSpot(CInterior& room, uint8_t type, const CVec3& at, uint8_t inUse = 0)
{
    CInteriorInfoPoint& p = room.points[room.pointCount++];
    p.type = type;
    p.position = at;
    p.inUse = inUse;
}

// Room a spans x -3 to 3 and room b x 7 to 13, which leaves a gap between them. The free spots are
// a.points[0] and b.points[0] of kind 6 and a.points[2] of kind 0; a.points[1] is taken.
class InteriorGroupSpotsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        group.Init(nullptr, 0);
        SetRoom(a, group, 3, CVec3(0, 0, 0));
        SetRoom(b, group, 4, CVec3(10, 0, 0));
        AddSpot(a, 6, CVec3(1, 0, 0));
        AddSpot(a, 6, CVec3(2, 0, 0), 1);   // taken
        AddSpot(a, 0, CVec3(-1.5f, 0, 0));
        AddSpot(b, 6, CVec3(10, 1, 0));
    }
    CInteriorGroup group;
    CInterior a, b;
};

TEST_F(InteriorGroupSpotsTest, ARandomSpotIsAFreeOneOfTheKindOverAllRooms)
{
    // The fixed seed makes the draws repeat from run to run, so seeing both free spots within 200
    // draws does not depend on luck.
    GameRandomSeed(7);
    std::vector<CInteriorInfoPoint*> seen;
    for (int32_t i = 0; i < 200; ++i) {
        CInteriorInfoPoint* spot = nullptr;
        CInterior* room = nullptr;
        ASSERT_TRUE(group.GetRandomSpot(6, &spot, &room));
        ASSERT_TRUE(spot == &a.points[0] || spot == &b.points[0]) << "free spots of kind 6 only";
        EXPECT_EQ(room, spot == &a.points[0] ? &a : &b);
        if (std::find(seen.begin(), seen.end(), spot) == seen.end())
            seen.push_back(spot);
    }
    EXPECT_EQ(seen.size(), 2u);

    // The outputs start out non-null to show that a failed search clears them; no spot has kind 9.
    CInteriorInfoPoint* spot = &a.points[0];
    CInterior* room = &a;
    EXPECT_FALSE(group.GetRandomSpot(9, &spot, &room));
    EXPECT_EQ(spot, nullptr);
    EXPECT_EQ(room, nullptr);
}

TEST_F(InteriorGroupSpotsTest, TheNearestSpotIsFreeWithinTheRadiusInTheRoomHoldingThePoint)
{
    struct Case {
        int32_t kind;
        CVec3 at;
        float radius;
        const CInteriorInfoPoint* expected;
    };
    // From the origin the spots of room a lie at distances 1, 2 (taken) and 1.5, so any kind gives
    // points[0] and kind 0 gives points[2]. With a radius of 1.0 the spot at distance 1 is
    // refused, as the comparison is strict.
    const std::vector<Case> cases = {
        {-1, CVec3(0, 0, 0), 5.0f, &a.points[0]},     // any kind: the nearest free one
        {0, CVec3(0, 0, 0), 5.0f, &a.points[2]},      // of the kind
        {6, CVec3(2, 0, 0), 5.0f, &a.points[0]},      // the taken one on the point is passed over
        {6, CVec3(0, 0, 0), 1.0f, nullptr},           // exactly at the radius is not within it
        {6, CVec3(5, 0, 0), 50.0f, nullptr},          // between the rooms: in neither
        {6, CVec3(11, 0, 0), 50.0f, &b.points[0]},    // only the room holding the point is searched
    };
    for (const Case& c : cases) {
        CInteriorInfoPoint* spot = nullptr;
        CInterior* room = nullptr;
        // No squared distance is negative, so a value left unwritten would fail the check below.
        float d2 = -1.0f;
        EXPECT_EQ(group.FindNearestSpot(c.kind, &spot, &room, &d2, c.at.x, c.at.y, c.at.z, c.radius),
                  c.expected != nullptr)
            << c.kind << " at " << c.at.x;
        EXPECT_EQ(spot, c.expected) << c.kind << " at " << c.at.x;
        if (c.expected) {
            // The distance comes back squared: from (11, 0, 0) to the spot at (10, 1, 0) it is 2,
            // not 1.41.
            EXPECT_FLOAT_EQ(d2, (c.expected->position - c.at).LengthSquared());
            EXPECT_EQ(room, c.expected == &b.points[0] ? &b : &a);
        }
    }
}

TEST(InteriorCameraTest, TheCameraIsInsideNearTheRoomOrNearTheEntryOfARoomWithADoor)
{
    const CPlacementMatrix saved = CGameCamera::cameraMatrix;
    CInteriorGroup group;
    group.Init(nullptr, 0);
    CInterior room;
    SetRoom(room, group, 2, CVec3(0, 0, 0));   // 6 x 6 x 3 about the origin
    // The entry lies well outside the room, whose widened bounds end at y -8, so the cases near
    // the entry cannot pass through the room check.
    room.entryPoint = CVec3(0, -20, 0);
    struct Case {
        CVec3 camera;
        int8_t door;
        bool inside;
    };
    // Half the height is 1.5, so z 1.6 is outside. The entry's reach is 10, measured across only:
    // y -29.9 is 9.9 away and passes, though counting z 5 would make it about 11.1. The last
    // camera is 6 and 8 off, exactly 10, which is not inside.
    for (const Case& c : std::vector<Case>{{CVec3(7.9f, 0, 0), -1, true},    // 3 + 5 across
                                           {CVec3(0, -8.1f, 0), -1, false},
                                           {CVec3(0, 0, 1.6f), -1, false},   // height not widened
                                           {CVec3(0, -29.9f, 5), 2, true},   // near the entry, any height
                                           {CVec3(0, -29.9f, 5), 0, false},  // door tile 0 has no entry
                                           {CVec3(6, -28, 0), 2, false}}) {
        CGameCamera::cameraMatrix.position = c.camera;
        room.info.door = c.door;
        EXPECT_EQ(room.IsCameraInside(), c.inside) << c.camera.x << ", " << c.camera.y << ", " << c.camera.z;
    }
    CGameCamera::cameraMatrix = saved;
}

// A house of two rooms near the footpath nodes o (100, 100) and o2 (110, 100): the lounge's main door opens onto o,
// its back opening faces the second room's left opening 1.2 units away, and the second room's right opening leads
// nowhere.
class InteriorRouteTest : public RoadFixture {
protected:
    void SetUp() override
    {
        RoadFixture::SetUp();
        o = w.AddPedNode(100, 100, 0);
        o2 = w.AddPedNode(110, 100, 0);
        w.Connect(o, o2, 10, 0, w.AddNavLink(o, o2, 1, 1));
        building.SetPosition(CVec3(100, 104, 0));
        group.Init(&building, 0);
        group.slot = 3;
        SetRoom(lounge, group, 2, CVec3(100, 104, 0));
        SetRoom(bedroom, group, 3, CVec3(100, 114, 0));
        lounge.info.door = 2;
        lounge.info.backOpening[0] = 2, lounge.info.backOpening[1] = 4;
        lounge.doors[CInterior::DOOR_MAIN].inner = CVec3(100, 102.5f, 0);
        // This outer point is 1.5 from node o, near enough for the door to join the footpath.
        lounge.doors[CInterior::DOOR_MAIN].outer = CVec3(100, 101.5f, 0);
        lounge.doors[CInterior::DOOR_BACK].inner = CVec3(100, 109, 0);
        lounge.doors[CInterior::DOOR_BACK].outer = CVec3(100, 110, 0);
        bedroom.info.leftOpening[0] = 1, bedroom.info.leftOpening[1] = 3;
        bedroom.info.rightOpening[0] = 1, bedroom.info.rightOpening[1] = 3;
        bedroom.doors[CInterior::DOOR_LEFT].inner = CVec3(102, 110, 0);
        bedroom.doors[CInterior::DOOR_LEFT].outer = CVec3(101.2f, 110, 0);
        bedroom.doors[CInterior::DOOR_RIGHT].inner = CVec3(118, 120, 0);
        // The nearest other outer point is about 21 away and o2 about 22, so this door finds no
        // partner.
        bedroom.doors[CInterior::DOOR_RIGHT].outer = CVec3(120, 120, 0);
        group.SetupKind();
    }
    void TearDown() override
    {
        // The interior's paths sit in the static road network under the group's slot, so they are
        // removed before the base fixture takes its world down.
        CRoadNetwork::RemoveInteriorPaths(group.slot);
        RoadFixture::TearDown();
    }
    // Gives the link targets sorted by raw address, so expected lists must be written in ascending
    // order. A missing node gives an empty list, just as a node without links does.
    static std::vector<CNodeAddress> Links(CNodeAddress n)
    {
        std::vector<CNodeAddress> out;
        const CRoadNode* node = CRoadNetwork::NodeAt(n);
        for (int32_t k = 0; node && k < node->LinkCount(); ++k)
            out.push_back(CRoadNetwork::LinkTargetOf(n, k));
        std::sort(out.begin(), out.end(), [](CNodeAddress x, CNodeAddress y) { return x.Raw() < y.Raw(); });
        return out;
    }

    int32_t o = -1, o2 = -1;
    CBuildingEntity building;
    CInteriorGroup group;
    CInterior lounge, bedroom;
};

TEST_F(InteriorRouteTest, DoorsJoinTheFootpathsAndEachOtherAndThoseLeadingNowhereGo)
{
    ASSERT_EQ(group.kind, CInteriorGroup::KIND_HOUSE);
    group.BuildRouteNetwork();
    EXPECT_FALSE(group.routeBuilt) << "the road area under the building is not loaded";
    // Update tries the build itself, and must fail just as quietly while the area is not loaded.
    group.Update();
    EXPECT_FALSE(group.routeBuilt);
    EXPECT_EQ(group.pedCount, 0);

    Load();
    group.BuildRouteNetwork();
    ASSERT_TRUE(group.routeBuilt);
    // The area is found through its owner entry, which holds the group's slot, 3. The assertion
    // below must come before the area number is formed, since -1 would name the area just before
    // the interior ones.
    int32_t areaSlot = -1;
    for (int32_t s = 0; s < CRoadNetwork::kInteriorSlotCount; ++s)
        if (CRoadNetwork::ms_interiorOwners[s] == 3)
            areaSlot = s;
    ASSERT_GE(areaSlot, 0);
    const auto area = static_cast<uint16_t>(CRoadNetwork::kFirstInteriorArea + areaSlot);
    auto node = [area](uint16_t i) { return CNodeAddress{area, i}; };
    // Lounge: main inner 0, outer 1; back inner 2, outer 3. Bedroom: left inner 4, outer 5; right inner 6, outer 7.
    EXPECT_EQ(Links(node(0)), (std::vector<CNodeAddress>{node(1), node(2)})) << "a room without route points";
    const std::vector<CNodeAddress> outer = Links(node(1));
    EXPECT_NE(std::find(outer.begin(), outer.end(), node(0)), outer.end());
    EXPECT_NE(std::find(outer.begin(), outer.end(), A(o)), outer.end()) << "a house door joins the footpath";
    EXPECT_EQ(Links(node(3)), (std::vector<CNodeAddress>{node(2), node(5)})) << "facing doors pair up";
    EXPECT_EQ(Links(node(5)), (std::vector<CNodeAddress>{node(3), node(4)}));
    EXPECT_TRUE(Links(node(7)).empty()) << "a door leading nowhere is removed";
    EXPECT_TRUE(Links(node(6)).empty());

    EXPECT_EQ(CNodeAddress::FromRaw(lounge.entryNode), node(0));
    EXPECT_FLOAT_EQ(lounge.entryPoint.y, 102.5f);
    // The bedroom has no main door, so its entry is the inner node of its left opening.
    EXPECT_EQ(CNodeAddress::FromRaw(bedroom.entryNode), node(4));
    EXPECT_EQ(CNodeAddress::FromRaw(lounge.outsideNode), A(o));
    // Positions are stored in eighths of a unit: y 100 becomes 800.
    EXPECT_EQ(lounge.outsideNodePosition[1], 800) << "eighths";
    // All bits set stands for no outside node, as no bedroom door reaches the footpath.
    EXPECT_EQ(bedroom.outsideNode, 0xFFFFFFFFu);
}

TEST_F(InteriorRouteTest, AGroupWithoutAMarkerOrWithPedsOffCreatesNoPeds)
{
    Load();
    const uint8_t saved = CInteriorManager::pedsEnabled;
    CInteriorLinkMarker marker{};
    // Each row withholds one condition and grants the other, so either one alone must stop the
    // peds. The route is still built, by the first Update.
    for (const auto& [withMarker, on] : std::vector<std::pair<bool, uint8_t>>{{false, 1}, {true, 0}}) {
        group.marker = withMarker ? &marker : nullptr;
        CInteriorManager::pedsEnabled = on;
        group.Update();
        EXPECT_TRUE(group.routeBuilt);
        EXPECT_FALSE(group.pedsCreated);
        EXPECT_EQ(group.pedCount, 0);
    }
    // The marker is a local, while the group lives on through TearDown, so the pointer is dropped
    // here.
    group.marker = nullptr;
    CInteriorManager::pedsEnabled = saved;
}

} // namespace
