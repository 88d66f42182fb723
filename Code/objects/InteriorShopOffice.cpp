/*
 * Furnishes a shop or an office interior on its tile grid, picking furniture and positions by
 * random draws. A shop gets a counter beside the door, shelves along three walls and aisles in the
 * middle; an office gets desks and smaller items along its walls, then clusters of four desks
 * inside. The steps share the grid through MarkArea, MeasureFreeRun and PlaceFurniture, so their
 * order shapes the result. Helpers that work along a wall return how many tiles the calling loop
 * moves on.
 */
#include "Code/objects/Interior.h"

#include "Code/Core/GameRandom.h"
#include "Code/objects/FurnitureManager.h"

namespace {

// Furniture groups and subgroups the shop and office layouts ask for.
constexpr int32_t kShopCheckouts = 12;
constexpr int32_t kShopBaskets = 13;
constexpr int32_t kOfficeDesks = 0;
constexpr int32_t kOfficeChairs = 1;
constexpr int32_t kOfficeWaterCoolers = 2;
constexpr int32_t kOfficeFilingCabinets = 3;
// Equal to kOfficeDesks without a clash: plants are looked up in GROUP_MISC, desks in
// GROUP_OFFICE.
constexpr int32_t kOfficePlants = 0;

constexpr uint8_t kSpotDeskSeat = 6;
constexpr uint8_t kSpotOfficeWallItem = 7;
constexpr uint8_t kSpotBrowsing = 8;
constexpr uint8_t kSpotShopkeeper = 9;
constexpr uint8_t kSpotCustomer = 10;

// A random fraction of one draw.
float ShopOfficeFraction() { return static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f; }

// The first of the three subgroups (left end, right end, middle) of a shelf unit type.
int32_t DrawShelfUnitType()
{
    // Tested from the top down: 51 and up gives type 0, 26 to 50 type 3, 11 to 25 type 6, and 10
    // or less type 9. Types are three apart because PlaceShelfRun also uses type + 1 and type + 2.
    const int32_t u = GameRandomBelow(100);
    return u > 50 ? 0 : u >= 26 ? 3 : u >= 11 ? 6 : 9;
}

} // namespace

void CInterior::FurnishShop()
{
    // Set first, because the lookups for checkout, baskets and shelves all read it.
    shopGroup = 0;
    // The room stays unfurnished if the door leaves too little wall on both sides. Door 4 in a
    // width of 9 stops here; in a width of 12 it goes on, with 8 tiles to the right for the
    // counter.
    if (info.door <= 6 && Width() - info.door <= 5)
        return;
    const int32_t w = Width(), d = Depth();
    // The wall loops start one tile in, and the corners are taken so that units of two walls do
    // not meet in one.
    MarkArea(0, 0, 1, 1, TILE_RESERVED, false);
    MarkArea(0, d - 1, 1, 1, TILE_RESERVED, false);
    MarkArea(w - 1, 0, 1, 1, TILE_RESERVED, false);
    MarkArea(w - 1, d - 1, 1, 1, TILE_RESERVED, false);
    PlaceShopCounter();
    PlaceShopWallUnits();
    PlaceShopAisles();
}

// Offers a tile as a browsing spot. The counter restarts at 0 and is raised to 1 in the same call,
// so the next tile offered is refused and the one after it can be drawn again. The counter carries
// over from wall to wall and into the aisles.
void CInterior::AddBrowsingSpot(int32_t x, int32_t y, int32_t direction)
{
    if (ms_browseSpacing > 1 && GameRandomBelow(100) > 60) {
        AddAttractorSpot(kSpotBrowsing, direction, nullptr, static_cast<float>(x), static_cast<float>(y));
        ms_browseSpacing = 0;
    }
    ++ms_browseSpacing;
}

void CInterior::PlaceShopCounter()
{
    const int32_t door = info.door;
    if (door < 0)
        return;
    MarkArea(door - 1, 0, 2, 1, TILE_DOOR_APPROACH, false);
    const int32_t right = Width() - door;
    int32_t x = 0;
    // A side needs 8 tiles to take the checkout; if both have them, one random bit decides. With
    // door 5 and width 14 the right side has 9, so the checkout starts at x 7 and the shopkeeper
    // stands at x 9.
    if (door >= 8 && right >= 8)
        x = PlaceCheckout(GameRandom() & 1);
    else if (right >= 8)
        x = PlaceCheckout(0);
    else if (door >= 8)
        x = PlaceCheckout(1);
    AddAttractorSpot(kSpotShopkeeper, 0, nullptr, static_cast<float>(x), 2.0f);
    AddAttractorSpot(kSpotCustomer, 2, nullptr, static_cast<float>(x), 0.0f);
}

// Side 1 puts the checkout left of the door and the baskets right of it; any other value mirrors
// this. Returns the x shared by the shopkeeper and customer spots.
int32_t CInterior::PlaceCheckout(int32_t side)
{
    const int32_t door = info.door;
    const CFurnitureItem* checkout = CFurnitureManager::GetFurniture(shopGroup, kShopCheckouts, -1, info.rating);
    const CFurnitureItem* baskets = CFurnitureManager::GetFurniture(shopGroup, kShopBaskets, -1, info.rating);
    const int32_t basketTurn = GameRandomBelow(4);
    int32_t fx = 0, fy = 0;
    if (side == 1) {
        PlaceFurniture(checkout, door - 5, 1, 1, 0, 0.0f, false, &fx, &fy);
        // Uses the checkout's footprint in fx, so it must come before the baskets are placed,
        // which reuses fx.
        MarkArea(door - 6, 0, fx + 1, 1, TILE_RESERVED, false);
        PlaceFurniture(baskets, door + 1, 0, 1, basketTurn, 0.0f, true, &fx, &fy);
        return door - 3;
    }
    PlaceFurniture(checkout, door + 2, 1, 1, 0, 0.0f, false, &fx, &fy);
    MarkArea(door + 2, 0, fx + 1, 1, TILE_RESERVED, false);
    PlaceFurniture(baskets, door - 2, 0, 1, basketTurn, 0.0f, true, &fx, &fy);
    return door + 4;
}

// Places one shelf unit of 2 to 4 tiles and returns its length. A run too short for two end pieces
// returns 1, so that the calling loop still advances.
int32_t CInterior::PlaceShelfUnit(int32_t x, int32_t y, int32_t orientation, int32_t type)
{
    const int32_t run = MeasureFreeRun(x, y, orientation == 0 || orientation == 2 ? 1 : 2, 1);
    if (run < 2)
        return 1;
    const int32_t e = GameRandomBelow(3);
    int32_t length = run;
    // Lengths are chosen so that no single tile is left over. With run 5 and e 2, a length of 4
    // would strand one tile, so 3 is used and 2 remain. A run of 3 is taken whole, since e 0 would
    // otherwise give a length of 1.
    if (run == 3)
        length = 3;
    else if (run >= e + 2)
        length = run == e + 3 ? e + 1 : e + 2;
    PlaceShelfRun(type, x, y, orientation, length);
    return length;
}

// Builds a unit from a first end, length - 2 middles and a last end, so length must be at least 2.
// Orientations 2 and 3 swap the two end subgroups.
void CInterior::PlaceShelfRun(int32_t type, int32_t x, int32_t y, int32_t orientation, int32_t length)
{
    const bool reversed = orientation == 2 || orientation == 3;
    const bool alongY = orientation == 1 || orientation == 3;
    const CFurnitureItem* first =
        CFurnitureManager::GetFurniture(shopGroup, reversed ? type + 1 : type, -1, info.rating);
    if (!first)
        return;
    // The first piece is drawn freely; its id then selects the middle and last pieces so that the
    // unit matches.
    const int16_t id = first->itemId;
    const CFurnitureItem* middle = CFurnitureManager::GetFurniture(shopGroup, type + 2, id, info.rating);
    const CFurnitureItem* last = CFurnitureManager::GetFurniture(shopGroup, reversed ? type : type + 1, id, info.rating);
    int32_t fx = 0, fy = 0;
    PlaceFurniture(first, x, y, 1, orientation, 0.0f, false, &fx, &fy);
    // Each step uses the footprint of the piece just placed, along y for orientations 1 and 3 and
    // along x otherwise.
    for (int32_t i = 0; i < length - 2; ++i) {
        (alongY ? y : x) += alongY ? fy : fx;
        PlaceFurniture(middle, x, y, 1, orientation, 0.0f, false, &fx, &fy);
    }
    (alongY ? y : x) += alongY ? fy : fx;
    PlaceFurniture(last, x, y, 1, orientation, 0.0f, false, &fx, &fy);
}

// Lines the back, left and right walls, drawing one shelf type per wall, then lays browsing spots
// and floor marks in front of them. The front wall is left to the counter.
void CInterior::PlaceShopWallUnits()
{
    const int32_t w = Width(), d = Depth();
    int32_t type = DrawShelfUnitType();
    for (int32_t x = 1; x < w - 1;)
        x += PlaceShelfUnit(x, d - 1, 0, type);
    type = DrawShelfUnitType();
    for (int32_t y = 1; y <= d - 2;)
        y += PlaceShelfUnit(0, y, 1, type);
    type = DrawShelfUnitType();
    for (int32_t y = 1; y <= d - 2;)
        y += PlaceShelfUnit(w - 1, y, 3, type);

    // Both ends are inclusive, and a range whose first value exceeds its second covers nothing.
    // Tiles facing an opening get no browsing spot.
    auto covers = [](const int8_t range[2], int32_t i) { return range[0] <= i && i <= range[1]; };
    for (int32_t x = 1; x <= w - 2; ++x) {
        if (!covers(info.backOpening, x))
            AddBrowsingSpot(x, d - 2, 2);
        MarkArea(x, 1, 1, 1, TILE_RESERVED, false);
    }
    for (int32_t y = 2; y <= d - 3; ++y) {
        if (!covers(info.leftOpening, y))
            AddBrowsingSpot(1, y, 3);
        if (!covers(info.rightOpening, y))
            AddBrowsingSpot(w - 2, y, 1);
    }
    // Together with the loop and the strip below, this leaves a walkway ring on rows 3 and d - 3
    // and columns 2 and w - 3, around the area the aisles fill.
    for (int32_t x = 2; x <= w - 3; ++x) {
        MarkArea(x, 2, 1, 1, TILE_RESERVED, false);
        MarkArea(x, d - 3, 1, 1, TILE_WALKWAY, false);
    }
    for (int32_t y = 3; y <= d - 4; ++y) {
        MarkArea(2, y, 1, 1, TILE_WALKWAY, false);
        MarkArea(w - 3, y, 1, 1, TILE_WALKWAY, false);
    }
    MarkArea(3, 3, w - 6, 1, TILE_WALKWAY, false);
}

// Fills columns 3 to w - 4 in a cycle of four: two shelf columns with opposite orientations, a
// browsing column and a walkway. Width 14 gives shelves at x 3 and 4, browsing at 5, walkway at 6,
// then the same from 7 to 10.
void CInterior::PlaceShopAisles()
{
    const int32_t w = Width(), d = Depth();
    if (w <= 6 || d <= 7)
        return;
    AddRoutePoint(2, 3, -0.5f, -0.5f);
    AddRoutePoint(2, d - 3, -0.5f, 0.5f);
    for (int32_t i = 0; i <= w - 7; ++i) {
        const int32_t x = i + 3;
        const int32_t type = DrawShelfUnitType();
        switch (i % 4) {
        case 0:
        case 1:
            // A first shelf column in the last place would have no partner, so it is left out;
            // this happens at width 11, where i ends at 4.
            if (i % 4 == 0 && i == w - 7)
                break;
            for (int32_t k = 0, y = 4; k < d - 7; ++k)
                y += PlaceShelfUnit(x, y, i % 4 == 0 ? 3 : 1, type);
            break;
        case 2:
            for (int32_t y = 4; y <= d - 4; ++y)
                AddBrowsingSpot(x, y, 3);
            break;
        default:
            MarkArea(x, 4, 1, d - 7, TILE_WALKWAY, false);
            AddRoutePoint(x, 3, -0.5f, -0.5f);
            AddRoutePoint(x, d - 3, -0.5f, 0.5f);
            break;
        }
    }
    AddRoutePoint(w - 3, 3, 0.5f, -0.5f);
    AddRoutePoint(w - 3, d - 3, 0.5f, 0.5f);
}

void CInterior::FurnishOffice()
{
    const int32_t w = Width(), d = Depth();
    MarkArea(0, 0, 2, 2, TILE_RESERVED, false);
    MarkArea(0, d - 2, 2, 2, TILE_RESERVED, false);
    MarkArea(w - 2, 0, 2, 2, TILE_RESERVED, false);
    MarkArea(w - 2, d - 2, 2, 2, TILE_RESERVED, false);
    // Chosen once before any desk is placed, because PlaceDesk reads both ids; all desks and
    // chairs of the room therefore match.
    chosenItems[0] = static_cast<uint8_t>(
        CFurnitureManager::GetRandomId(CFurnitureManager::GROUP_OFFICE, kOfficeDesks, info.rating));
    chosenItems[1] = static_cast<uint8_t>(
        CFurnitureManager::GetRandomId(CFurnitureManager::GROUP_OFFICE, kOfficeChairs, info.rating));
    PlaceOfficeWalls();
    // Each cluster takes 6 by 6 tiles and half the remainder centres the block. For 20 by 14 the
    // cluster origins are x 7 and 13, y 7. A depth of 7 to 11 passes the test but yields no rows.
    if (w > 11 && d > 6)
        for (int32_t i = 0; i < (w - 6) / 6; ++i)
            for (int32_t j = 0; j < (d - 6) / 6; ++j)
                PlaceDeskCluster(6 * i + ((w - 6) % 6) / 2 + 6, 6 * j + ((d - 6) % 6) / 2 + 6);
    FinishOffice();
}

void CInterior::PlaceOfficeWalls()
{
    const int32_t w = Width(), d = Depth();
    for (int32_t x = 2; x <= w - 3; ++x) {
        MarkArea(x, d - 3, 1, 1, TILE_WALKWAY, false);
        MarkArea(x, 2, 1, 1, TILE_WALKWAY, false);
    }
    for (int32_t y = 2; y <= d - 3; ++y) {
        MarkArea(2, y, 1, 1, TILE_WALKWAY, false);
        MarkArea(w - 3, y, 1, 1, TILE_WALKWAY, false);
    }
    AddRoutePoint(2, 2, 0.5f, 0.5f);
    AddRoutePoint(2, d - 3, 0.5f, -0.5f);
    AddRoutePoint(w - 3, 2, -0.5f, 0.5f);
    AddRoutePoint(w - 3, d - 3, -0.5f, -0.5f);
    MarkArea(info.door - 2, 0, 4, 2, TILE_DOOR_APPROACH, false);

    if (w > 2) {
        for (int32_t x = 1; x < w - 1;)
            x += PlaceDeskRun(x, 0, 2);
        for (int32_t x = 1; x < w - 1;)
            x += PlaceDeskRun(x, d - 1, 0);
    }
    if (d > 2) {
        for (int32_t y = 1; y <= d - 2;)
            y += PlaceDeskRun(0, y, 1);
        for (int32_t y = 1; y <= d - 2;)
            y += PlaceDeskRun(w - 1, y, 3);
    }
    // Wall items come after the desk runs and take the tiles those left free.
    for (int32_t x = 1; x < w - 1;)
        x += PlaceOfficeWallItem(x, 0, 2);
    for (int32_t x = 1; x < w - 1;)
        x += PlaceOfficeWallItem(x, d - 1, 0);
    for (int32_t y = 1; y <= d - 2;)
        y += PlaceOfficeWallItem(0, y, 1);
    for (int32_t y = 1; y <= d - 2;)
        y += PlaceOfficeWallItem(w - 1, y, 3);
}

// Tries a row of desks from one wall tile. Returns 1 if nothing is tried, otherwise the tiles used
// plus one as a gap before the next row.
int32_t CInterior::PlaceDeskRun(int32_t x, int32_t y, int32_t wall)
{
    const float d = ShopOfficeFraction();
    const float e = ShopOfficeFraction();
    int32_t n = MeasureFreeRun(x, y, wall == 1 || wall == 3 ? 2 : 1, 1);
    if (n <= 1)
        return 1;
    const float f = ShopOfficeFraction();
    // From here n counts desks, at two tiles each.
    n /= 2;
    if (n >= static_cast<int32_t>(f * 2.0f) + 2)
        n = GameRandomBelow(2) + 2;
    // Compares a draw of 0 to 99 with a limit of 30 to 69, so about half of the possible rows are
    // dropped.
    if (static_cast<int32_t>(e * 40.0f) + 30 < static_cast<int32_t>(d * 100.0f))
        return 1;
    const int32_t facing = (wall + 2) % 4;
    int32_t s = 0;
    for (int32_t k = 0; k < n; ++k) {
        // PlaceDesk takes the lowest corner of a 2 by 2 block, so the far walls (0 and 3) step
        // back one tile to stay inside the room.
        switch (wall) {
        case 0: s += PlaceDesk(x + s, y - 1, facing); break;
        case 1: s += PlaceDesk(x, y + s, facing); break;
        case 2: s += PlaceDesk(x + s, y, facing); break;
        default: s += PlaceDesk(x - 1, y + s, facing); break;
        }
    }
    return s + 1;
}

// Sets a desk, its chair and a seat spot in a 2 by 2 block. Facing 0 puts the desk at (x, y), the
// chair at (x, y + 1) and reserves (x + 1, y + 1). If the desk does not fit, no chair or spot is
// added and 1 is returned.
int32_t CInterior::PlaceDesk(int32_t x, int32_t y, int32_t facing)
{
    const int32_t orientation = (facing + 2) % 4;
    const CFurnitureItem* desk =
        CFurnitureManager::GetFurniture(CFurnitureManager::GROUP_OFFICE, kOfficeDesks, chosenItems[0], info.rating);
    int32_t fx = 0, fy = 0;
    if (!PlaceFurniture(desk, x + (facing == 1 ? 1 : 0), y + (facing == 2 ? 1 : 0), 1, orientation, 0.0f, false, &fx,
                        &fy))
        return 1;
    const CFurnitureItem* chair =
        CFurnitureManager::GetFurniture(CFurnitureManager::GROUP_OFFICE, kOfficeChairs, chosenItems[1], info.rating);
    const int32_t cx = x + (facing == 2 || facing == 3 ? 1 : 0);
    const int32_t cy = y + (facing == 0 || facing == 3 ? 1 : 0);
    CWorldEntity* seat = PlaceFurniture(chair, cx, cy, 1, orientation, 0.0f, true, &fx, &fy);
    // Indexed by orientation; moves the spot half a tile from the chair, away from the desk.
    static constexpr float kSeatShift[4][2] = {{0.0f, -0.5f}, {0.5f, 0.0f}, {0.0f, 0.5f}, {-0.5f, 0.0f}};
    AddAttractorSpot(kSpotDeskSeat, facing, seat, static_cast<float>(cx) + kSeatShift[orientation][0],
                     static_cast<float>(cy) + kSeatShift[orientation][1]);
    MarkArea(x + (facing == 0 || facing == 3 ? 1 : 0), y + (facing == 0 || facing == 1 ? 1 : 0), 1, 1, TILE_RESERVED,
             true);
    return 2;
}

int32_t CInterior::PlaceOfficeWallItem(int32_t x, int32_t y, int32_t facing)
{
    const float d = ShopOfficeFraction();
    if (MeasureFreeRun(x, y, facing == 1 || facing == 3 ? 2 : 1, 1) == 0)
        return 1;
    static constexpr int32_t kNeighbour[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    const int32_t u = static_cast<int32_t>(d * 100.0f);
    const CFurnitureItem* item = nullptr;
    int32_t orientation = facing;
    bool spot = true;
    // The flag is set even if the cooler then fails to fit. Once it is set, draws above 90 fall
    // through to the plants.
    if (u > 90 && !ms_waterCoolerDrawn) {
        item = CFurnitureManager::GetFurniture(CFurnitureManager::GROUP_OFFICE, kOfficeWaterCoolers, -1, info.rating);
        ms_waterCoolerDrawn = true;
    } else if (u < 26) {
        return 1;
    } else if (u <= 75) {
        item = CFurnitureManager::GetFurniture(CFurnitureManager::GROUP_OFFICE, kOfficeFilingCabinets, -1, info.rating);
    } else {
        item = CFurnitureManager::GetFurniture(CFurnitureManager::GROUP_MISC, kOfficePlants, -1, info.rating);
        // Five values folded into four make orientation 0 twice as likely as the others.
        orientation = GameRandomBelow(5) % 4;
        spot = false;
    }
    int32_t fx = 0, fy = 0;
    // Returning 0 keeps the caller on this tile for a fresh draw; a draw below 26 moves it on.
    if (!PlaceFurniture(item, x, y, 1, orientation, 0.0f, false, &fx, &fy))
        return 0;
    if (spot)
        AddAttractorSpot(kSpotOfficeWallItem, (facing + 2) % 4, nullptr, static_cast<float>(x + kNeighbour[facing][0]),
                         static_cast<float>(y + kNeighbour[facing][1]));
    return fx;
}

// Two pairs of desks stand back to back on rows y - 1 and y with the chairs on the outer rows, and
// a one-tile walkway surrounds them, covering x - 3 to x + 2 and y - 3 to y + 2.
int32_t CInterior::PlaceDeskCluster(int32_t x, int32_t y)
{
    PlaceDesk(x, y - 2, 2);
    PlaceDesk(x, y, 0);
    PlaceDesk(x - 2, y, 0);
    PlaceDesk(x - 2, y - 2, 2);
    MarkArea(x - 3, y - 3, 6, 1, TILE_WALKWAY, false);
    MarkArea(x - 3, y + 2, 6, 1, TILE_WALKWAY, false);
    MarkArea(x - 3, y - 2, 1, 4, TILE_WALKWAY, false);
    MarkArea(x + 2, y - 2, 1, 4, TILE_WALKWAY, false);
    return 6;
}
