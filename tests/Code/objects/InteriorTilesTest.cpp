/*
 * Checks the tile grid of a single room and what is computed from it: marking, searching,
 * measuring, route points, attractor spots, door points and the furnishing seed. The rooms are
 * plain values that need neither the manager nor a world, so each case starts from a fresh one. A
 * tile (x, y) is stored at x * kGridSize + y, and tests write there directly to bypass the marking
 * rules before calling the method under test. Most results are compared as text rows with the back
 * wall on top. Route points build on marked tiles, and door points build on route points, so the
 * helpers keep to that order.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Code/Core/GameRandom.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/objects/Interior.h"

namespace {

// A bare room of the size with the fixed tiles marked.
CInterior Room(int32_t width, int32_t depth)
{
    // The size must be set before MarkFixedTiles, which does nothing for a size outside the grid.
    // A default description has no openings, windows or no-go areas, so the grid comes out
    // entirely free.
    CInterior room;
    room.info.width = static_cast<uint8_t>(width);
    room.info.depth = static_cast<uint8_t>(depth);
    room.info.height = 3;
    room.MarkFixedTiles();
    return room;
}

// The rows of the grid from the back wall down, one character per tile (value in hex).
std::vector<std::string> Rows(const CInterior& room)
{
    // The first string is the row with the largest y, so expected grids in the tests read like a
    // plan seen from above with the front wall at the bottom. The digits cover the values 0 to 11;
    // a further tile value would need a further digit.
    std::vector<std::string> rows;
    for (int32_t y = room.Depth() - 1; y >= 0; --y) {
        std::string row;
        for (int32_t x = 0; x < room.Width(); ++x)
            row += "0123456789ab"[room.GetTile(x, y)];
        rows.push_back(row);
    }
    return rows;
}

void ExpectPoint(const CVec3& actual, const CVec3& expected, const std::string& what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
}

// Writes past the rules of MarkArea, so it can also replace tiles that marking would keep. Only
// the tiles of the room itself are touched, not the remainder of the 30 x 30 grid.
void Fill(CInterior& room, uint8_t value)
{
    for (int32_t x = 0; x < room.Width(); ++x)
        for (int32_t y = 0; y < room.Depth(); ++y)
            room.tiles[x * CInterior::kGridSize + y] = value;
}

TEST(InteriorTilesTest, FixedTilesMarkOpeningsWindowsAndNoGoAreasThatFit)
{
    CInterior room;
    room.info.width = 10;
    room.info.depth = 8;
    room.info.door = 5;
    // Each pair is a start and an end that is not included. The left opening from 2 to 4 marks y =
    // 2 and y = 3 in column 0, seen as the two 8s at the start of the rows.
    room.info.leftOpening[0] = 2, room.info.leftOpening[1] = 4;
    room.info.rightWindow[0] = 1, room.info.rightWindow[1] = 3;
    room.info.backOpening[0] = 3, room.info.backOpening[1] = 5;
    // The window covers x = 4 and x = 5 on the back wall. Tile 4 already belongs to the opening
    // and stays 8, so only tile 5 becomes 9.
    room.info.backWindow[0] = 4, room.info.backWindow[1] = 6;   // its first tile is the opening's
    // The range is dropped as a whole and not cut to the wall: y = 6 and y = 7 would lie inside
    // the room but stay free as well.
    room.info.leftWindow[0] = 6, room.info.leftWindow[1] = 9;   // beyond the wall: nothing
    room.info.rightOpening[0] = 3, room.info.rightOpening[1] = 3;  // empty: nothing
    // Each row holds x, y, width and depth. Only the first fits and gives the four tiles shown as
    // b. The second starts left of the room and the third would end at x = 10, one past the last
    // column, so neither marks even its inner tiles.
    const int8_t noGo[3][4] = {{5, 2, 2, 2}, {-1, 0, 2, 2}, {9, 0, 2, 1}};
    for (int32_t i = 0; i < 3; ++i) {
        room.info.noGoX[i] = noGo[i][0];
        room.info.noGoY[i] = noGo[i][1];
        room.info.noGoWidth[i] = noGo[i][2];
        room.info.noGoDepth[i] = noGo[i][3];
    }
    // A leftover value in the corner shows that MarkFixedTiles clears the grid before it marks, so
    // calling it a second time does not pile up old tiles.
    room.tiles[0] = 7;   // cleared first
    room.MarkFixedTiles();
    EXPECT_EQ(Rows(room), (std::vector<std::string>{"0008890000",
                                                    "0000000000",
                                                    "0000000000",
                                                    "0000000000",
                                                    "80000bb000",
                                                    "80000bb009",
                                                    "0000000009",
                                                    "0000000000"}));
    // The main door marks nothing; outside the room every tile reads 1.
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{-1, 0}, {0, -1}, {10, 0}, {0, 8}, {29, 29}})
        EXPECT_EQ(room.GetTile(x, y), TILE_OUTSIDE) << x << " " << y;
}

TEST(InteriorTilesTest, ADescriptionOutsideTheGridHasNoTiles)
{
    for (const auto& [w, d] : std::vector<std::pair<int32_t, int32_t>>{{0, 5}, {5, 0}, {31, 5}, {5, 31}, {255, 255}}) {
        // A side of 0 or above 30 makes the whole description invalid, even when the other side is
        // fine. The calls that follow would all mark or find something in a valid room; here each
        // must leave the grid and the results alone.
        CInterior room = Room(w, d);
        room.info.leftWindow[0] = 0, room.info.leftWindow[1] = 3;
        room.MarkFixedTiles();
        room.MarkArea(0, 0, 2, 2, TILE_SOLID, true);
        room.MarkCorner(1, 3, TILE_RESERVED, true);
        int32_t x = -1, y = -1;
        EXPECT_FALSE(room.FindRandomTileOfValue(TILE_FREE, &x, &y));
        EXPECT_FALSE(room.FindRandomFreeArea(1, 1, &x, &y));
        EXPECT_EQ(room.MeasureFreeRun(0, 0, 2, 1), 0);
        // GetTile reports every tile of such a room as outside. The loop below therefore reads the
        // array itself to prove that nothing was written.
        EXPECT_EQ(room.GetTile(0, 0), TILE_OUTSIDE);
        for (uint8_t tile : room.tiles)
            ASSERT_EQ(tile, TILE_FREE) << w << " x " << d;
    }
    // Thirty is the largest side that still counts, and its last tile is readable.
    EXPECT_EQ(Room(30, 30).GetTile(29, 29), TILE_FREE);
}

TEST(InteriorTilesTest, MarkAreaRules)
{
    // One row per rule: the tile's value before, the value to mark, whether force is set, and the
    // value afterwards. Solid on a window turns into 10 with or without force, which keeps the
    // window known under the piece. Force replaces windows and walkways but not solid tiles, door
    // approaches or openings.
    struct Case {
        const char* what;
        uint8_t before, value;
        bool force;
        uint8_t after;
    };
    for (const Case& c : std::vector<Case>{{"free takes the value", 0, 2, false, 2},
                                           {"solid covers a window", 9, 5, false, 10},
                                           {"solid covers a window with force", 9, 5, true, 10},
                                           {"a window stays without force", 9, 2, false, 9},
                                           {"force writes over a window", 9, 2, true, 2},
                                           {"force writes over a walkway", 3, 6, true, 6},
                                           {"force keeps solid", 5, 2, true, 5},
                                           {"force keeps a door approach", 7, 2, true, 7},
                                           {"force keeps an opening", 8, 4, true, 8},
                                           {"a walkway takes a route point", 3, 4, false, 4},
                                           {"a walkway keeps other values", 3, 2, false, 3},
                                           {"other tiles stay without force", 6, 2, false, 6}}) {
        // The marked square is the middle of a 4 x 4 room. Its two opposite corners must change by
        // the rule, while the room's own corners show that nothing spills over the edge.
        CInterior room = Room(4, 4);
        Fill(room, c.before);
        room.MarkArea(1, 1, 2, 2, c.value, c.force);
        EXPECT_EQ(room.GetTile(1, 1), c.after) << c.what;
        EXPECT_EQ(room.GetTile(2, 2), c.after) << c.what;
        EXPECT_EQ(room.GetTile(0, 0), c.before) << c.what;
        EXPECT_EQ(room.GetTile(3, 3), c.before) << c.what;
    }

    // A walkway written onto a walkway ends the whole operation at that tile (x outer, y inner).
    CInterior room = Room(5, 3);
    // The walk goes through (0, 0), (0, 1), (1, 0), (1, 1) and then meets the walkway at (2, 0).
    // Everything from there on stays free, so the lower row reads 33300 and the one above it
    // 33000.
    room.tiles[2 * CInterior::kGridSize + 0] = TILE_WALKWAY;
    room.MarkArea(0, 0, 5, 2, TILE_WALKWAY, false);
    EXPECT_EQ(Rows(room), (std::vector<std::string>{"00000", "33000", "33300"}));
    // With force it does not.
    room.MarkArea(0, 0, 5, 2, TILE_WALKWAY, true);
    EXPECT_EQ(Rows(room), (std::vector<std::string>{"00000", "33333", "33333"}));

    // A rectangle leaving the room marks nothing.
    for (const auto& [x, y, w, d] : std::vector<std::array<int32_t, 4>>{{-1, 0, 2, 2}, {0, -1, 2, 2}, {4, 0, 2, 1},
                                                                         {0, 2, 1, 2}}) {
        // The rectangle is refused as a whole when any part of it leaves the room, even with
        // force. Two of the cases start outside, and two start inside and run one tile over the
        // right or back wall.
        CInterior bare = Room(5, 3);
        bare.MarkArea(x, y, w, d, TILE_RESERVED, true);
        EXPECT_EQ(Rows(bare), (std::vector<std::string>{"00000", "00000", "00000"})) << x << " " << y;
    }
}

TEST(InteriorTilesTest, MarkCornerCoversTwoLegsAndSkipsALegThatDoesNotFit)
{
    // Corners count from the back left: 0 is back left, 1 front left, 2 front right and 3 back
    // right. The length includes the corner tile, so a length of 3 marks five tiles.
    struct Case {
        int32_t corner, length;
        std::vector<std::string> rows;
    };
    for (const Case& c : std::vector<Case>{{0, 3, {"222000", "200000", "200000", "000000", "000000"}},
                                           {1, 2, {"000000", "000000", "000000", "200000", "220000"}},
                                           {2, 3, {"000000", "000000", "000002", "000002", "000222"}},
                                           {3, 2, {"000022", "000002", "000000", "000000", "000000"}},
                                           {1, 6, {"000000", "000000", "000000", "000000", "222222"}},
                                           {3, 7, {"000000", "000000", "000000", "000000", "000000"}}}) {
        CInterior room = Room(6, 5);
        // The legs are judged one by one. In the 6 x 5 room a length of 6 fits along the front
        // wall but not along the side, so only the row is marked; a length of 7 fits neither way
        // and marks nothing.
        room.MarkCorner(c.corner, c.length, TILE_RESERVED, false);
        EXPECT_EQ(Rows(room), c.rows) << c.corner << " " << c.length;
    }
    // The per-tile rule holds: force keeps an opening, a solid piece covers a window.
    CInterior room = Room(4, 3);
    room.tiles[0 * CInterior::kGridSize + 1] = TILE_OPENING;
    room.tiles[2 * CInterior::kGridSize + 0] = TILE_WINDOW;
    // From the front left corner one leg runs up column 0 and the other along the front row. The
    // opening at (0, 1) keeps its 8, yet the leg goes on behind it to (0, 2). The window at (2, 0)
    // becomes a, the solid piece over a window.
    room.MarkCorner(1, 3, TILE_SOLID, true);
    EXPECT_EQ(Rows(room), (std::vector<std::string>{"5000", "8000", "55a0"}));
}

TEST(InteriorTilesTest, MeasureFreeRunCountsFreeRowsInTheDirection)
{
    CInterior room = Room(6, 5);
    room.tiles[2 * CInterior::kGridSize + 2] = TILE_SOLID;
    struct Case {
        // Direction 0 runs toward the front wall, 1 to the right, 2 toward the back wall and 3 to
        // the left. The breadth extends across that, toward larger x or y. The result counts rows
        // from the starting tile on, up to the first that is not entirely free.
        int32_t x, y, direction, breadth, rows;
    };
    for (const Case& c : std::vector<Case>{{0, 0, 2, 2, 5},
                                           {0, 4, 0, 2, 5},
                                           {0, 0, 1, 1, 6},
                                           {5, 0, 3, 5, 3},    // the solid tile is in the fourth column
                                           {1, 0, 2, 2, 2},    // the solid tile is in the third row
                                           {2, 4, 0, 1, 2},
                                           {0, 2, 1, 1, 2},
                                           {5, 0, 2, 2, 0},    // the breadth leaves the room
                                           {6, 0, 2, 1, 0},
                                           {0, 0, 4, 1, 0}}) {
        // As an example, the run from (5, 0) to the left with breadth 5 takes whole columns.
        // Columns 5, 4 and 3 are free, and column 2 holds the solid tile at y = 2, so the answer
        // is 3. A start or breadth outside the room, or a direction beyond 3, gives 0.
        EXPECT_EQ(room.MeasureFreeRun(c.x, c.y, c.direction, c.breadth), c.rows)
            << c.x << " " << c.y << " " << c.direction << " " << c.breadth;
    }
}

TEST(InteriorTilesTest, RandomSearchesFindWhatIsThereAndGiveUpOtherwise)
{
    CInterior room = Room(8, 6);
    // With everything solid, each search has at most one right answer, so the exact tile can be
    // checked whatever the random draws are.
    Fill(room, TILE_SOLID);
    room.tiles[3 * CInterior::kGridSize + 2] = TILE_DOOR_APPROACH;
    room.tiles[5 * CInterior::kGridSize + 4] = TILE_FREE;
    room.tiles[6 * CInterior::kGridSize + 4] = TILE_WINDOW;
    GameRandomSeed(11);
    int32_t x = -1, y = -1;
    ASSERT_TRUE(room.FindRandomTileOfValue(TILE_DOOR_APPROACH, &x, &y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);
    // No tile of the value: the draws are bounded and the answer is "not found".
    x = y = -1;
    // The output values are left as they were when nothing is found, so a caller has to look at
    // the returned flag before using them.
    EXPECT_FALSE(room.FindRandomTileOfValue(TILE_ROUTE_POINT, &x, &y));
    EXPECT_EQ(x, -1);

    // A 2 x 1 area of a free tile and a window is found; a 2 x 2 one is not there; the anchor is drawn below
    // W - width and D - depth.
    int32_t found = 0;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        GameRandomSeed(seed);
        // In the 8 x 6 room the anchor's x is drawn from 0 to 5 and its y from 0 to 4. The only
        // fitting anchor, (5, 4), is the last of these 30, so a range one too short would never
        // find it. The window at (6, 4) counts as free for this search.
        if (room.FindRandomFreeArea(2, 1, &x, &y)) {
            ++found;
            EXPECT_EQ(x, 5);
            EXPECT_EQ(y, 4);
        }
    }
    // The search gives up after a bounded number of draws, so a single seed may miss the one
    // anchor. More than half of the twenty seeds must hit it.
    EXPECT_GT(found, 10);
    // The tiles behind the free one and the window are solid, so no 2 x 2 area exists. The next
    // call asks for a width of 9 in a room of 8 and is refused too.
    EXPECT_FALSE(room.FindRandomFreeArea(2, 2, &x, &y));
    EXPECT_FALSE(room.FindRandomFreeArea(9, 1, &x, &y));
}

TEST(InteriorTilesTest, TilesAndRoutePointsStandInTheWorldThroughTheRoomMatrix)
{
    // Turned a quarter to the left about z and moved.
    CInterior room = Room(4, 2);
    room.roomMatrix.right = {0.0f, 1.0f, 0.0f};
    room.roomMatrix.up = {-1.0f, 0.0f, 0.0f};
    room.roomMatrix.pos = {100.0f, 200.0f, 10.0f};
    // Whole tile coordinates are tile centres, measured from the middle of the room: x = 0 of 4 is
    // -1.5, y = 0 of 2 is -0.5, and the floor of a room 3 high is -1.5. The turn takes local
    // (-1.5, -0.5) to (0.5, -1.5), and adding the position gives 100.5 and 198.5.
    const CVec3 corner = room.TileToWorld(0.0f, 0.0f);   // local (-1.5, -0.5, -1.5)
    EXPECT_FLOAT_EQ(corner.x, 100.5f);
    EXPECT_FLOAT_EQ(corner.y, 198.5f);
    EXPECT_FLOAT_EQ(corner.z, 8.5f);

    struct Inside {
        CVec3 local;
        float margin;
        bool inside;
    };
    // The half sizes are 2, 1 and 1.5, and a point exactly on the wall still counts as inside. The
    // margin widens the box, so 2.2 is inside once 0.3 is allowed.
    for (const Inside& c : std::vector<Inside>{{{2.0f, 0.0f, 0.0f}, 0.0f, true},
                                               {{2.2f, 0.0f, 0.0f}, 0.0f, false},
                                               {{2.2f, 0.0f, 0.0f}, 0.3f, true},
                                               {{0.0f, -1.2f, 0.0f}, 0.0f, false},
                                               {{0.0f, 0.0f, 1.4f}, 0.0f, true},
                                               {{0.0f, 0.0f, 1.6f}, 0.0f, false},
                                               {{-1.9f, 0.9f, -1.4f}, 0.0f, true}}) {
        // The point is carried into the world first, so the check has to undo the room's turn and
        // shift. Comparing world coordinates directly with the half sizes would fail for every
        // point.
        const CVec3 world = room.LocalToWorld(c.local);
        EXPECT_EQ(room.IsPointInside(world, c.margin, c.margin, c.margin), c.inside)
            << c.local.x << " " << c.local.y << " " << c.local.z;
    }

    // Route points only on walkway and door-approach tiles; a walkway becomes a route point.
    room.tiles[1 * CInterior::kGridSize + 0] = TILE_WALKWAY;
    room.tiles[2 * CInterior::kGridSize + 0] = TILE_DOOR_APPROACH;
    room.tiles[3 * CInterior::kGridSize + 0] = TILE_ROUTE_POINT;
    // The four refusals have different reasons: a free tile, a tile that is already a route point,
    // an x past the right wall and a y before the front wall. None of them may add to the count
    // checked below.
    EXPECT_FALSE(room.AddRoutePoint(0, 0, 0.0f, 0.0f));
    EXPECT_FALSE(room.AddRoutePoint(3, 0, 0.0f, 0.0f));
    EXPECT_FALSE(room.AddRoutePoint(4, 0, 0.0f, 0.0f));
    EXPECT_FALSE(room.AddRoutePoint(1, -1, 0.0f, 0.0f));
    // The last two arguments are offsets within the tile, added to its coordinates. The point thus
    // stands at (1.5, 0.25), while tileX and tileY keep the whole tile (1, 0).
    ASSERT_TRUE(room.AddRoutePoint(1, 0, 0.5f, 0.25f));
    ASSERT_TRUE(room.AddRoutePoint(2, 0, 0.0f, 0.0f));
    EXPECT_EQ(room.routePointCount, 2);
    EXPECT_EQ(room.GetTile(1, 0), TILE_ROUTE_POINT);
    // A door approach keeps its value when it receives a point. This is why the same tile can be
    // used again below until the list is full, whereas a walkway tile accepts only one.
    EXPECT_EQ(room.GetTile(2, 0), TILE_DOOR_APPROACH);
    EXPECT_EQ(room.routePoints[0].tileX, 1);
    EXPECT_EQ(room.routePoints[0].tileY, 0);
    const CVec3 expected = room.TileToWorld(1.5f, 0.25f);
    EXPECT_FLOAT_EQ(room.routePoints[0].position.x, expected.x);
    EXPECT_FLOAT_EQ(room.routePoints[0].position.y, expected.y);
    // A door-approach tile may carry several; the seventeenth is refused.
    for (int32_t i = 2; i < CInterior::kMaxRoutePoints; ++i)
        EXPECT_TRUE(room.AddRoutePoint(2, 0, 0.0f, 0.0f)) << i;
    // Being full is the only reason for this refusal, as the tile has accepted every point before
    // it. The count stays at the maximum.
    EXPECT_FALSE(room.AddRoutePoint(2, 0, 0.0f, 0.0f));
    EXPECT_EQ(room.routePointCount, CInterior::kMaxRoutePoints);

    // Attractor spots stand 0.8 above the floor and face their direction turned into the world; -1 faces nowhere.
    struct Spot {
        int32_t direction;
        CVec3 facing;
    };
    // The facings are given in the world and include the room's quarter turn. Direction 0 is local
    // -y, toward the front wall, and becomes world +x; 1 is local +x and becomes world +y. This is
    // the same numbering of directions that MeasureFreeRun uses.
    const std::vector<Spot> spots = {{0, {1.0f, 0.0f, 0.0f}}, {1, {0.0f, 1.0f, 0.0f}}, {2, {-1.0f, 0.0f, 0.0f}},
                                     {3, {0.0f, -1.0f, 0.0f}}, {-1, {0.0f, 0.0f, 0.0f}}};
    int32_t marker = 0;
    for (const Spot& spot : spots) {
        ASSERT_TRUE(room.AddAttractorSpot(7, spot.direction, nullptr, 1.5f, 0.25f));
        const CInteriorInfoPoint& added = room.points[room.pointCount - 1];
        EXPECT_EQ(added.type, 7);
        EXPECT_EQ(added.inUse, 0);
        const CVec3 floor = room.TileToWorld(1.5f, 0.25f);
        ExpectPoint(added.position, CVec3(floor.x, floor.y, floor.z + 0.8f), "spot " + std::to_string(spot.direction));
        ExpectPoint(added.direction, spot.facing, "spot " + std::to_string(spot.direction));
    }
    // The test compares only the address, which is enough to see that the spot keeps the pointer
    // it was given.
    CWorldEntity* piece = reinterpret_cast<CWorldEntity*>(&marker);
    while (room.pointCount < CInterior::kMaxPoints)
        ASSERT_TRUE(room.AddAttractorSpot(1, 0, piece, 0.0f, 0.0f));
    EXPECT_EQ(room.points[CInterior::kMaxPoints - 1].furniture, piece);
    // The spot list is full at kMaxPoints, and a further spot is refused without overwriting the
    // last one.
    EXPECT_FALSE(room.AddAttractorSpot(1, 0, piece, 0.0f, 0.0f));
}

// A 10 x 8 room with a route ladder of the given points: (2, 1), (2, 6), (5, 1), (5, 6), (8, 1), (8, 6).
CInterior LadderRoom(int32_t points)
{
    CInterior room = Room(10, 8);
    room.info.height = 2;
    const int32_t ladder[6][2] = {{2, 1}, {2, 6}, {5, 1}, {5, 6}, {8, 1}, {8, 6}};
    for (int32_t i = 0; i < points; ++i) {
        // AddRoutePoint accepts only walkway and door-approach tiles, so the tile is marked before
        // the point is added.
        room.tiles[ladder[i][0] * CInterior::kGridSize + ladder[i][1]] = TILE_WALKWAY;
        EXPECT_TRUE(room.AddRoutePoint(ladder[i][0], ladder[i][1], 0.0f, 0.0f));
    }
    return room;
}

TEST(InteriorTilesTest, DoorPointsJoinEachDoorToTheRouteLadder)
{
    struct Case {
        const char* what;
        int32_t door;             // CInterior::DOOR_*
        int8_t first, end;        // the main door's x in first
        // These are indices of route points on either side of the door, or -1 where the ladder
        // does not reach. For the main door before is the neighbour at larger x: at 3.5 it lies
        // between the points 2 at x = 5 and 0 at x = 2. Beyond an end of the ladder only the
        // nearest point is left, in before.
        int32_t before, after;
        // The inner point lies a quarter tile from the ladder toward the door: 1 - 0.25 = 0.75 for
        // the main door, 8 + 0.25 = 8.25 on the right. The outer one lies a quarter tile past the
        // wall tile. Along the wall, a left opening from 3 to 5 is placed at 3.5, half a tile
        // below its middle, while a right one from 2 to 4 stands at 3 and a back one from 6 to 8
        // at 7.
        float innerX, innerY, outerX, outerY;   // tile coordinates
    };
    for (const Case& c : std::vector<Case>{
             {"main door between the first rungs", CInterior::DOOR_MAIN, 4, 0, 2, 0, 3.5f, 0.75f, 3.5f, -0.25f},
             {"main door left of the ladder", CInterior::DOOR_MAIN, 1, 0, 0, -1, 0.5f, 0.75f, 0.5f, -0.25f},
             {"main door right of the ladder", CInterior::DOOR_MAIN, 9, 0, 4, -1, 8.5f, 0.75f, 8.5f, -0.25f},
             {"left opening between the rails", CInterior::DOOR_LEFT, 3, 5, 0, 1, 1.75f, 3.5f, -0.25f, 3.5f},
             {"left opening below the front rail", CInterior::DOOR_LEFT, 0, 1, 0, -1, 1.75f, 0.0f, -0.25f, 0.0f},
             {"left opening beyond the back rail", CInterior::DOOR_LEFT, 7, 8, 1, -1, 1.75f, 7.0f, -0.25f, 7.0f},
             {"back opening near the last rung", CInterior::DOOR_BACK, 6, 8, 5, 3, 7.0f, 6.25f, 7.0f, 7.25f},
             {"back opening left of the ladder", CInterior::DOOR_BACK, 0, 2, 1, -1, 1.0f, 6.25f, 1.0f, 7.25f},
             {"back opening right of the ladder", CInterior::DOOR_BACK, 9, 10, 5, -1, 9.5f, 6.25f, 9.5f, 7.25f},
             {"right opening between the rails", CInterior::DOOR_RIGHT, 2, 4, 5, 4, 8.25f, 3.0f, 9.25f, 3.0f},
             {"right opening below the front rail", CInterior::DOOR_RIGHT, 0, 1, 4, -1, 8.25f, 0.5f, 9.25f, 0.5f},
             {"right opening beyond the back rail", CInterior::DOOR_RIGHT, 7, 8, 5, -1, 8.25f, 7.5f, 9.25f, 7.5f}}) {
        for (const int32_t points : {6, 2}) {
            CInterior room = LadderRoom(points);
            // For the main door this falls through to the right opening, but the range is not
            // written in that case: the main door is a single x in info.door and has no end.
            int8_t* range = c.door == CInterior::DOOR_LEFT   ? room.info.leftOpening
                            : c.door == CInterior::DOOR_BACK ? room.info.backOpening
                                                             : room.info.rightOpening;
            if (c.door == CInterior::DOOR_MAIN)
                room.info.door = c.first;
            else
                range[0] = c.first, range[1] = c.end;
            room.ComputeDoorPoints();
            const CInterior::DoorPoints& door = room.doors[c.door];
            const std::string what = std::string(c.what) + (points == 2 ? " (two points)" : "");
            // The outer point depends only on the door and the room, so it is checked for both
            // ladder sizes, before the two cases part.
            ExpectPoint(door.outer, room.TileToWorld(c.outerX, c.outerY), what);
            if (points == 6) {
                EXPECT_EQ(door.before, c.before) << what;
                EXPECT_EQ(door.after, c.after) << what;
                ExpectPoint(door.inner, room.TileToWorld(c.innerX, c.innerY), what);
            } else {
                // Too few points for a ladder: no links, the inner point on the door's own line at the wall.
                EXPECT_EQ(door.before, -1) << what;
                EXPECT_EQ(door.after, -1) << what;
                const bool alongX = c.door == CInterior::DOOR_MAIN || c.door == CInterior::DOOR_BACK;
                // These are the coordinates of the wall tiles in the 10 x 8 room: x = 0 or 9 and y
                // = 0 or 7. The other coordinate is taken from the outer point, so inner and outer
                // stand straight across the wall from each other.
                const float wallX = c.door == CInterior::DOOR_RIGHT ? 9.0f : 0.0f;
                const float wallY = c.door == CInterior::DOOR_BACK ? 7.0f : 0.0f;
                ExpectPoint(door.inner,
                            alongX ? room.TileToWorld(c.outerX, wallY) : room.TileToWorld(wallX, c.outerY), what);
            }
            // The other doors are absent and keep empty records.
            for (int32_t other = 0; other < CInterior::DOOR_COUNT; ++other) {
                if (other != c.door) {
                    // One door must not write into the record of another. A missing door keeps -1,
                    // so its links do not pass for route point 0.
                    EXPECT_EQ(room.doors[other].before, -1) << what << " door " << other;
                }
            }
        }
    }
}

TEST(InteriorTilesTest, FurnishSeedComesFromTheBuildingAndTheEntranceMarker)
{
    // With a marker, coordinates are cut toward zero before they are multiplied. The first case
    // gives 10 * -20 * 3 = -600 for the building, 5 * -7 * 2 = -70 for the marker and 9 as offset,
    // together -661, which wraps as an unsigned number.
    CInteriorLinkMarker marker{};
    marker.left = 5.5f, marker.top = 1.0f, marker.right = 9.0f, marker.bottom = -7.9f, marker.baseHeight = 2.0f;
    CInteriorLinkMarker origin{};
    struct Case {
        const char* what;
        CVec3 building;
        const CInteriorLinkMarker* marker;
        uint8_t offset;
        uint32_t seed;
    };
    // Without a marker the product is taken in floating point and cut afterwards: 1.5 * 1.5 gives
    // 2.25 and so 2, where cutting first would give 1. The offset is added before the limits
    // apply: -60 + 4 is still negative and becomes 0, not 4. Results too large for 32 bits are
    // held at the maximum instead of wrapping, as they do with a marker.
    for (const Case& c : std::vector<Case>{
             {"integer parts, wrapping below zero", {10.7f, -20.2f, 3.9f}, &marker, 9, static_cast<uint32_t>(-661)},
             {"the product wraps at 32 bits", {100000.0f, 100000.0f, 1.0f}, &origin, 0, 1410065408u},
             {"no marker: the float product", {1.5f, 1.5f, 1.0f}, nullptr, 0, 2u},
             {"no marker with the offset", {10.5f, 2.0f, 3.0f}, nullptr, 4, 67u},
             {"no marker, negative", {-10.0f, 2.0f, 3.0f}, nullptr, 4, 0u},
             {"no marker, beyond 32 bits", {100000.0f, 100000.0f, 1000.0f}, nullptr, 0, UINT32_MAX}}) {
        EXPECT_EQ(CInterior::FurnishSeed(c.building, c.marker, c.offset), c.seed) << c.what;
    }
    // A coordinate beyond the integer range is held to it; the same marker always gives the same seed.
    marker.left = 1e20f;
    const uint32_t far = CInterior::FurnishSeed(CVec3(1.0f, 1.0f, 1.0f), &marker, 0);
    EXPECT_EQ(far, CInterior::FurnishSeed(CVec3(1.0f, 1.0f, 1.0f), &marker, 0));
    // The unsigned casts make the multiplication wrap in a defined way, as the seed does.
    // INT32_MAX times -14 leaves 14 modulo 2 to the power of 32, so with the building's 1 the seed
    // is 15.
    EXPECT_EQ(far, 1u + static_cast<uint32_t>(INT32_MAX) * static_cast<uint32_t>(-7) * 2u);
}

} // namespace
