/*
 * Lays out a home's lounge, bedroom and kitchen on a grid of Width() by Depth() tiles. The Furnish
 * methods share the tile marks, so order matters: the door approach is marked first, large
 * furniture comes before small, and clutter goes into what is left free. Placements report the
 * wall they took, and that wall then decides where the spots for peds go. Walls are numbered 0 for
 * the back row y = Depth() - 1, 1 for x = 0, 2 for y = 0 and 3 for x = Width() - 1. info.rating
 * goes into the furniture lookups and sets how much clutter appears.
 */
#include "Code/objects/Interior.h"

#include <initializer_list>

#include "Code/Core/GameRandom.h"
#include "Code/objects/FurnitureManager.h"

namespace {

// The bedroom also draws on this group, because PlaceApplianceOnTable takes both the table and the
// appliance from it.
constexpr int32_t kLounge = CFurnitureManager::GROUP_LOUNGE;
constexpr int32_t kBedroom = CFurnitureManager::GROUP_BEDROOM;
constexpr int32_t kKitchen = CFurnitureManager::GROUP_KITCHEN;
constexpr int32_t kMisc = CFurnitureManager::GROUP_MISC;

// Subgroups of the home rooms.
constexpr int32_t kLoungeSofas = 0, kLoungeChairs = 1, kLoungeTvStands = 2, kLoungeTvs = 3, kLoungeTables = 4,
                  kLoungeLamps = 5, kLoungeHifiTables = 6, kLoungeVideos = 7, kLoungeHifis = 8, kLoungeConsoles = 9;
constexpr int32_t kBedroomBeds = 0, kBedroomTables = 1, kBedroomDrawers = 2, kBedroomWardrobes = 3;
// The L unit begins the run on the x = 0 wall and the R unit the run on the opposite wall; M units
// fill the remaining places and carry the small appliances.
constexpr int32_t kKitchenUnitL = 0, kKitchenUnitM = 1, kKitchenUnitR = 2, kKitchenSinks = 3, kKitchenFridges = 4,
                  kKitchenOvens = 5, kKitchenWashers = 6, kKitchenCorners = 7, kKitchenMicrowaves = 8,
                  kKitchenToasters = 9, kKitchenTvs = 10;
constexpr int32_t kMiscPlants = 0, kMiscLights = 1, kMiscRugs = 2, kMiscPlates = 3, kMiscFood = 4, kMiscMagazines = 5,
                  kMiscClothes = 6;

// Kinds handed to AddAttractorSpot, one for each sort of place a layout offers.
constexpr uint8_t kSpotTelevision = 0;
constexpr uint8_t kSpotSeat = 1;
constexpr uint8_t kSpotWall = 2;
constexpr uint8_t kSpotBedSideA = 3;
constexpr uint8_t kSpotBedSideB = 4;
constexpr uint8_t kSpotSink = 5;

// Limits only how many worktops are remembered for appliances and clutter; middle units beyond it
// are still placed.
constexpr int32_t kMaxWorktops = 32;

} // namespace

// The result is a threshold that callers compare with fresh random draws, so a higher value means
// more clutter. Ratings below 50 give 50 to 99, ratings from 50 to 74 give 20 to 49, and higher
// ratings give 0 to 19.
int32_t CInterior::DrawClutterChance() const
{
    if (info.rating < 50)
        return GameRandomBelow(50) + 50;
    if (info.rating < 75)
        return GameRandomBelow(30) + 20;
    return GameRandomBelow(20);
}

// Looks for a free square of area by area tiles but reserves mark by mark from its first tile.
// Clothes use 2 and 1, so they need a free 2 by 2 square yet block one tile. When no square is
// free, nothing is placed or marked.
void CInterior::PlaceClutter(int32_t subgroup, int32_t area, int32_t mark)
{
    int32_t x = 0, y = 0;
    if (!FindRandomFreeArea(area, area, &x, &y))
        return;
    PlaceObject(false, CFurnitureManager::GetFurniture(kMisc, subgroup, -1, info.rating), static_cast<float>(x) + 0.5f,
                static_cast<float>(y) + 0.5f, 0.05f, 0.0f);
    MarkArea(x, y, mark, mark, TILE_RESERVED, false);
}

// The table goes first because its position decides where the appliance stands; with no room for a
// table there is no appliance either.
void CInterior::PlaceApplianceOnTable(int32_t subgroup)
{
    CFurniturePlacement at;
    if (!PlaceAgainstWall(kLounge, kLoungeHifiTables, -1, 1, -1, -1, 0, 0.0f, &at))
        return;
    // The table covers two tiles along its wall, so its middle is a whole tile along that wall and
    // half a tile out from it. A table at tile (0, 3) on wall 1 puts the appliance at (0.5, 4.0),
    // turned 90 degrees.
    const bool alongX = at.orientation == 0 || at.orientation == 2;
    PlaceObject(true, CFurnitureManager::GetFurniture(kLounge, subgroup, -1, info.rating),
                static_cast<float>(at.x) + (alongX ? 1.0f : 0.5f), static_cast<float>(at.y) + (alongX ? 0.5f : 1.0f),
                0.5f, static_cast<float>(at.orientation * 90));
}

void CInterior::PlaceCeilingLight()
{
    const CFurnitureItem* light = CFurnitureManager::GetFurniture(kMisc, kMiscLights, -1, info.rating);
    if (!light)
        return;
    // The cast drops the fraction, so the light starts on a whole tile: a light 2 wide in a room 5
    // wide gives 2.5 - 1 = 1.5 and starts at tile 1.
    const int32_t x = static_cast<int32_t>(static_cast<float>(Width()) * 0.5f - static_cast<float>(light->width) * 0.5f);
    const int32_t y = static_cast<int32_t>(static_cast<float>(Depth()) * 0.5f - static_cast<float>(light->depth) * 0.5f);
    int32_t fx = 0, fy = 0;
    PlaceFurniture(light, x, y, 0, 0, 0.0f, false, &fx, &fy);
}

void CInterior::FurnishLounge()
{
    const int32_t w = Width(), d = Depth(), door = info.door;
    // A negative door means there is none to keep clear. Door 3 makes tiles 2 and 3 of the front
    // row the approach and reserves tiles 1 and 4 on either side.
    if (door >= 0) {
        MarkArea(door - 1, 0, 2, 1, TILE_DOOR_APPROACH, false);
        MarkArea(door - 2, 0, 1, 1, TILE_RESERVED, false);
        MarkArea(door + 1, 0, 1, 1, TILE_RESERVED, false);
    }
    CFurniturePlacement at;
    // The television corner is settled before the walkways and the other corners are marked. For
    // this call at.orientation holds a corner number, not a wall.
    if (PlaceInCorner(kLounge, kLoungeTvStands, -1, 1, -1, 0, 0.0f, &at)) {
        PlaceLoungeCornerSet(at.orientation);
        MarkCorner(at.orientation, 2, TILE_RESERVED, true);
    }
    // The walkway is a ring one tile in from the walls, which leaves the outermost tiles for
    // furniture. The route points below sit on the ring's four corners.
    for (int32_t x = 1; x <= w - 2; ++x) {
        MarkArea(x, 1, 1, 1, TILE_WALKWAY, false);
        MarkArea(x, d - 2, 1, 1, TILE_WALKWAY, false);
    }
    for (int32_t y = 1; y <= d - 2; ++y) {
        MarkArea(1, y, 1, 1, TILE_WALKWAY, false);
        MarkArea(w - 2, y, 1, 1, TILE_WALKWAY, false);
    }
    AddRoutePoint(1, 1, 0.0f, 0.0f);
    AddRoutePoint(1, d - 2, 0.0f, 0.0f);
    AddRoutePoint(w - 2, 1, 0.0f, 0.0f);
    AddRoutePoint(w - 2, d - 2, 0.0f, 0.0f);
    for (int32_t corner : {0, 2, 1, 3})
        MarkCorner(corner, 2, TILE_RESERVED, false);

    // The chairs ask for the same id as the sofa, so that the seats match.
    const int32_t sofaId = CFurnitureManager::GetRandomId(kLounge, kLoungeSofas, info.rating);
    if (CWorldEntity* sofa = PlaceAgainstWall(kLounge, kLoungeSofas, sofaId, 1, -1, -1, 0, 0.0f, &at)) {
        AddSofaSpots(at.orientation, at.along, sofa);
        // The table needs the sofa's wall and position, so it must be placed before the chair loop
        // overwrites at. The second try differs only in passing 3 instead of 2.
        if (!PlaceAgainstWall(kLounge, kLoungeTables, -1, 1, at.orientation, at.along, 2, 0.0f, nullptr))
            PlaceAgainstWall(kLounge, kLoungeTables, -1, 1, at.orientation, at.along, 3, 0.0f, nullptr);
    }
    // A room of 8 by 7 tiles sums to 15 and tries three chairs; 7 by 7 sums to 14 and tries two. A
    // chair that finds no place is skipped.
    const int32_t chairs = w + d > 14 ? 3 : 2;
    for (int32_t i = 0; i < chairs; ++i)
        if (CWorldEntity* chair = PlaceAgainstWall(kLounge, kLoungeChairs, sofaId, 1, -1, -1, 0, 0.0f, &at))
            AddChairSpot(at.orientation, at.along, chair);

    PlaceApplianceOnTable(kLoungeHifis);
    PlaceAgainstWall(kLounge, kLoungeLamps, -1, 1, -1, -1, 0, 0.0f, nullptr);
    PlaceAgainstWall(kMisc, kMiscPlants, -1, 1, -1, -1, 0, 0.0f, nullptr);
    PlaceAgainstWall(kMisc, kMiscPlants, -1, 1, -1, -1, 0, 0.0f, nullptr);

    // One threshold serves all the draws below. Rugs are drawn out of 60, so any threshold of 60
    // or more always tries a rug, while the others are drawn out of 100.
    const int32_t g = DrawClutterChance();
    if (GameRandomBelow(60) < g)
        PlaceClutter(kMiscRugs, 2, 2);
    if (GameRandomBelow(100) < g)
        PlaceClutter(kMiscMagazines, 1, 1);
    if (GameRandomBelow(100) < g)
        PlaceClutter(kMiscFood, 1, 1);
    PlaceCeilingLight();

    // Runs after all the furnishing, so that only wall tiles still free or merely reserved become
    // wall spots. Their direction is the wall's own number, whereas seats use the opposite one.
    auto wallPlace = [this](int32_t x, int32_t y) { return GetTile(x, y) == TILE_FREE || GetTile(x, y) == TILE_RESERVED; };
    for (int32_t x = 0; x <= w - 2; ++x) {
        if (wallPlace(x, 0))
            AddAttractorSpot(kSpotWall, 2, nullptr, static_cast<float>(x), 0.0f);
        if (wallPlace(x, d - 1))
            AddAttractorSpot(kSpotWall, 0, nullptr, static_cast<float>(x), static_cast<float>(d - 1));
    }
    if (d >= 4)
        for (int32_t y = 1; y <= d - 3; ++y) {
            if (wallPlace(0, y))
                AddAttractorSpot(kSpotWall, 1, nullptr, 0.0f, static_cast<float>(y));
            if (wallPlace(w - 1, y))
                AddAttractorSpot(kSpotWall, 3, nullptr, static_cast<float>(w - 1), static_cast<float>(y));
        }
}

// Corners run from 0 at (0, Depth()) through 1 at the origin and 2 at (Width(), 0) to 3 at the far
// end of both axes. In a room 6 wide and 5 deep, corner 2 puts the viewing spot at (4, 1), the
// television at (5.5, 0.5) turned 225 degrees, and the video or console at (4.5, 0.5) turned 180.
void CInterior::PlaceLoungeCornerSet(int32_t corner)
{
    const float w = static_cast<float>(Width()), d = static_cast<float>(Depth());
    const float inner[4][2] = {{1.0f, d - 2.0f}, {1.0f, 1.0f}, {w - 2.0f, 1.0f}, {w - 2.0f, d - 2.0f}};
    const float centre[4][2] = {{0.5f, d - 0.5f}, {0.5f, 0.5f}, {w - 0.5f, 0.5f}, {w - 0.5f, d - 0.5f}};
    const float beside[4][2] = {{1.5f, d - 0.5f}, {0.5f, 1.5f}, {w - 1.5f, 0.5f}, {w - 0.5f, d - 1.5f}};
    // The mask keeps the index inside the four-row tables.
    const int32_t c = corner & 3;
    AddAttractorSpot(kSpotTelevision, -1, nullptr, inner[c][0], inner[c][1]);
    PlaceObject(true, CFurnitureManager::GetFurniture(kLounge, kLoungeTvs, -1, info.rating), centre[c][0],
                centre[c][1], 0.5f, static_cast<float>(c * 90 + 45));
    const int32_t subgroup = (GameRandom() & 1) ? kLoungeVideos : kLoungeConsoles;
    PlaceObject(true, CFurnitureManager::GetFurniture(kLounge, subgroup, -1, info.rating), beside[c][0], beside[c][1],
                0.5f, static_cast<float>(c * 90));
}

// The sofa is two tiles long, so it gets a seat spot at the middle of each, one row in from the
// wall and directed away from it. On wall 1 with along 3 the spots are (1, 3.5) and (1, 4.5) with
// direction 3.
void CInterior::AddSofaSpots(int32_t orientation, int32_t along, CWorldEntity* sofa)
{
    const int32_t direction = (orientation + 2) % 4;
    for (float offset : {0.5f, 1.5f}) {
        const float a = static_cast<float>(along) + offset;
        switch (orientation) {
        case 0: AddAttractorSpot(kSpotSeat, direction, sofa, a, static_cast<float>(Depth() - 2)); break;
        case 1: AddAttractorSpot(kSpotSeat, direction, sofa, 1.0f, a); break;
        case 2: AddAttractorSpot(kSpotSeat, direction, sofa, a, 1.0f); break;
        default: AddAttractorSpot(kSpotSeat, direction, sofa, static_cast<float>(Width() - 2), a); break;
        }
    }
}

// Same wall rules as AddSofaSpots, but with a single spot at the middle of the chair's first tile:
// along 4 gives 4.5.
void CInterior::AddChairSpot(int32_t orientation, int32_t along, CWorldEntity* chair)
{
    const int32_t direction = (orientation + 2) % 4;
    const float a = static_cast<float>(along) + 0.5f;
    switch (orientation) {
    case 0: AddAttractorSpot(kSpotSeat, direction, chair, a, static_cast<float>(Depth() - 2)); break;
    case 1: AddAttractorSpot(kSpotSeat, direction, chair, 1.0f, a); break;
    case 2: AddAttractorSpot(kSpotSeat, direction, chair, a, 1.0f); break;
    default: AddAttractorSpot(kSpotSeat, direction, chair, static_cast<float>(Width() - 2), a); break;
    }
}

void CInterior::FurnishBedroom()
{
    const int32_t w = Width(), d = Depth();
    // The bedside tables, wardrobe and drawers share this id so that they match; the bed is chosen
    // without it.
    const int32_t setId = CFurnitureManager::GetRandomId(kBedroom, kBedroomTables, info.rating);
    if (info.door >= 0)
        MarkArea(info.door - 1, 0, 2, 2, TILE_DOOR_APPROACH, false);

    CFurniturePlacement bed;
    if (CWorldEntity* placed = PlaceAgainstWall(kBedroom, kBedroomBeds, -1, 1, -1, -1, 0, 0.0f, &bed)) {
        const int32_t o = bed.orientation, a = bed.along;
        // One bedside table with its spot (kind, direction, tile) and the reserved tile before it.
        auto bedside = [&](int32_t along, uint8_t kind, int32_t direction, int32_t sx, int32_t sy, int32_t rx,
                           int32_t ry) {
            // Without a table this side of the bed gets neither a spot nor a reserved tile. The
            // spot is tied to the bed, not to the table.
            if (!PlaceAgainstWall(kBedroom, kBedroomTables, setId, 1, o, along, 0, 0.0f, nullptr))
                return;
            AddAttractorSpot(kind, direction, placed, static_cast<float>(sx), static_cast<float>(sy));
            MarkArea(rx, ry, 1, 1, TILE_RESERVED, false);
        };
        // The bed takes two tiles along its wall, so its neighbours are a - 1 and a + 2. A bed
        // starting at 0 has no tile before it.
        if (a > 0) {
            // Sides A and B swap between walls 0 and 1 and walls 2 and 3, so each name stays with
            // the same side of the bed however it is turned. On wall 0 with a = 3 and d = 6, side
            // A has its table at 2, its spot at (2, 4) and tile (2, 3) reserved.
            switch (o) {
            case 0: bedside(a - 1, kSpotBedSideA, 1, a - 1, d - 2, a - 1, d - 3); break;
            case 1: bedside(a - 1, kSpotBedSideA, 2, 1, a - 1, 2, a - 1); break;
            case 2: bedside(a - 1, kSpotBedSideB, 1, a - 1, 1, a - 1, 2); break;
            default: bedside(a - 1, kSpotBedSideB, 2, w - 2, a - 1, w - 3, a - 1); break;
            }
        }
        switch (o) {
        case 0: bedside(a + 2, kSpotBedSideB, 3, a + 2, d - 2, a + 2, d - 3); break;
        case 1: bedside(a + 2, kSpotBedSideB, 0, 1, a + 2, 2, a + 2); break;
        case 2: bedside(a + 2, kSpotBedSideA, 3, a + 2, 1, a + 2, 2); break;
        default: bedside(a + 2, kSpotBedSideA, 0, w - 2, a + 2, w - 3, a + 2); break;
        }
    }
    PlaceAgainstWall(kBedroom, kBedroomWardrobes, setId, 1, -1, -1, 0, 0.0f, nullptr);
    PlaceAgainstWall(kBedroom, kBedroomDrawers, setId, 1, -1, -1, 0, 0.0f, nullptr);

    // Four equal bands: hi-fi, television, both, or neither from 75 up. Each appliance brings its
    // own table, so the last but one band needs room for two.
    const int32_t u = GameRandomBelow(100);
    if (u < 25) {
        PlaceApplianceOnTable(kLoungeHifis);
    } else if (u < 50) {
        PlaceApplianceOnTable(kLoungeTvs);
    } else if (u < 75) {
        PlaceApplianceOnTable(kLoungeHifis);
        PlaceApplianceOnTable(kLoungeTvs);
    }

    const int32_t g = DrawClutterChance();
    if (GameRandomBelow(60) < g)
        PlaceClutter(kMiscRugs, 2, 2);
    if (GameRandomBelow(100) < g)
        PlaceClutter(kMiscMagazines, 1, 1);
    if (GameRandomBelow(100) < g)
        PlaceClutter(kMiscFood, 1, 1);
    if (GameRandomBelow(100) < g)
        PlaceClutter(kMiscPlates, 1, 1);
    if (GameRandomBelow(100) < g)
        PlaceClutter(kMiscClothes, 2, 1);
    PlaceCeilingLight();
}

void CInterior::FurnishKitchen()
{
    const int32_t w = Width(), d = Depth();
    if (info.door >= 0)
        MarkArea(info.door - 1, 0, 2, 1, TILE_DOOR_APPROACH, false);
    // Unlike the lounge ring, this one includes the front row y = 0, since the units line the back
    // and side walls.
    for (int32_t x = 1; x <= w - 2; ++x) {
        MarkArea(x, d - 2, 1, 1, TILE_WALKWAY, false);
        MarkArea(x, 0, 1, 1, TILE_WALKWAY, false);
    }
    for (int32_t y = 0; y <= d - 2; ++y) {
        MarkArea(1, y, 1, 1, TILE_WALKWAY, false);
        MarkArea(w - 2, y, 1, 1, TILE_WALKWAY, false);
    }
    AddRoutePoint(1, 1, 0.0f, 0.0f);
    AddRoutePoint(1, d - 2, 0.0f, 0.0f);
    AddRoutePoint(w - 2, 1, 0.0f, 0.0f);
    AddRoutePoint(w - 2, d - 2, 0.0f, 0.0f);
    // The id drawn for the left end unit is used for the units, sink and large appliances, which
    // keeps the kitchen in one set.
    PlaceKitchenUnits(CFurnitureManager::GetRandomId(kKitchen, kKitchenUnitL, info.rating));
    PlaceCeilingLight();
}

void CInterior::PlaceKitchenUnits(int32_t setId)
{
    const int32_t w = Width(), d = Depth();
    const int16_t id = static_cast<int16_t>(setId);
    // Tells whether the unit was really placed; the corner television and the worktop list depend
    // on that.
    auto unit = [&](int32_t subgroup, int32_t x, int32_t y, int32_t orientation) {
        int32_t fx = 0, fy = 0;
        return PlaceFurniture(CFurnitureManager::GetFurniture(kKitchen, subgroup, id, info.rating), x, y, 1,
                              orientation, 0.0f, false, &fx, &fy) != nullptr;
    };
    const bool leftCorner = unit(kKitchenCorners, 0, d - 1, 1);
    const bool rightCorner = unit(kKitchenCorners, w - 1, d - 1, 0);

    // Each side run starts beyond whichever reaches further, the opening or the window on that
    // wall.
    const int32_t left = info.leftOpening[1] > info.leftWindow[1] ? info.leftOpening[1] : info.leftWindow[1];
    const int32_t right = info.rightOpening[1] > info.rightWindow[1] ? info.rightOpening[1] : info.rightWindow[1];
    int32_t i = 0, j = 0;
    // With nothing on either side wall, both starts are random from 0 to d - 2. Otherwise they are
    // fixed: left 3 and right 0 with d = 6 start the left run at 3, with one worktop at y = 4, and
    // the right run at 0, with worktops tried from 1 to 4.
    if (left <= 0 && right <= 0) {
        i = GameRandomBelow(d - 1);
        j = GameRandomBelow(d - 1);
    } else {
        i = left > 0 ? left : 0;
        j = right > 0 ? right : 0;
    }
    // Reserves the tiles in front of the run's start, where no unit is meant to stand.
    if (i > 0)
        MarkArea(0, 0, 1, i, TILE_RESERVED, false);
    if (j > 0)
        MarkArea(w - 1, 0, 1, j, TILE_RESERVED, false);
    unit(kKitchenUnitL, 0, i, 1);
    unit(kKitchenUnitR, w - 1, j, 3);

    CFurniturePlacement at;
    // The sink goes where the back window begins, or anywhere along the back wall when there is
    // none.
    const int32_t sinkAt = info.backWindow[0] >= 0 ? info.backWindow[0] : -1;
    if (PlaceAgainstWall(kKitchen, kKitchenSinks, id, 1, 0, sinkAt, 0, 0.0f, &at))
        AddAttractorSpot(kSpotSink, 2, nullptr, static_cast<float>(at.along + 1), static_cast<float>(d) - 1.5f);
    for (int32_t subgroup : {kKitchenOvens, kKitchenFridges, kKitchenWashers})
        PlaceAgainstWall(kKitchen, subgroup, id, 1, -1, -1, 0, 0.0f, nullptr);

    // The worktops: where each middle unit stands and how it is turned.
    struct Worktop {
        float x, y, angle;
    };
    Worktop worktops[kMaxWorktops];
    int32_t count = 0;
    auto worktop = [&](int32_t x, int32_t y, int32_t orientation, float cx, float cy, float angle) {
        // The unit is placed before the count is tested, so a full list stops only the recording.
        // Refused units are left out, so every entry has a real surface under it.
        if (unit(kKitchenUnitM, x, y, orientation) && count < kMaxWorktops)
            worktops[count++] = Worktop{cx, cy, angle};
    };
    for (int32_t y = i + 1; y <= d - 2; ++y)
        worktop(0, y, 1, 0.5f, static_cast<float>(y) + 0.5f, 90.0f);
    if (w >= 3)
        for (int32_t x = 1; x <= w - 2; ++x)
            worktop(x, d - 1, 0, static_cast<float>(x) + 0.5f, static_cast<float>(d) - 0.5f, 0.0f);
    for (int32_t y = j + 1; y <= d - 2; ++y)
        worktop(w - 1, y, 3, static_cast<float>(w) - 0.5f, static_cast<float>(y) + 0.5f, 270.0f);

    // An odd draw picks the left corner if its unit was placed; in all other cases the television
    // goes to the right corner, or nowhere if that unit is absent.
    const bool odd = (GameRandom() & 1) != 0;
    if (leftCorner && odd)
        PlaceObject(true, CFurnitureManager::GetFurniture(kKitchen, kKitchenTvs, -1, info.rating), 0.5f,
                    static_cast<float>(d) - 0.5f, 1.05f, 45.0f);
    else if (rightCorner)
        PlaceObject(true, CFurnitureManager::GetFurniture(kKitchen, kKitchenTvs, -1, info.rating),
                    static_cast<float>(w) - 0.5f, static_cast<float>(d) - 0.5f, 1.05f, 315.0f);

    // The draws below need at least one worktop to choose from.
    if (count == 0)
        return;
    const int32_t microwave = GameRandomBelow(count);
    int32_t toaster = GameRandomBelow(count);
    // The toaster must not share the microwave's worktop. With a single worktop every draw
    // collides, so after 29 redraws the loop gives up and -1 leaves the toaster out.
    for (int32_t redraws = 0; toaster == microwave; ++redraws) {
        if (redraws == 29) {
            GameRandom();
            toaster = -1;
            break;
        }
        toaster = GameRandomBelow(count);
    }
    const int32_t g = DrawClutterChance();
    for (int32_t k = 0; k < count; ++k) {
        // The microwave's worktop stays clear of clutter, and the test comes first so that no
        // chance is drawn for it.
        if (k == microwave || GameRandomBelow(100) >= g)
            continue;
        const int32_t subgroup = (GameRandom() & 1) ? kMiscPlates : kMiscFood;
        PlaceObject(false, CFurnitureManager::GetFurniture(kMisc, subgroup, -1, info.rating), worktops[k].x,
                    worktops[k].y, 1.05f, worktops[k].angle);
    }
    PlaceObject(true, CFurnitureManager::GetFurniture(kKitchen, kKitchenMicrowaves, -1, info.rating),
                worktops[microwave].x, worktops[microwave].y, 1.05f, worktops[microwave].angle);
    if (toaster >= 0)
        PlaceObject(true, CFurnitureManager::GetFurniture(kKitchen, kKitchenToasters, -1, info.rating),
                    worktops[toaster].x, worktops[toaster].y, 1.05f, worktops[toaster].angle);
}
