#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/scene/SgMatrix.h"
#include "Code/worldfx/IntrusiveList.h"

class CInteriorGroup;
class CObjectEntity;
class CPlacementMatrix;
class CWorldEntity;
struct C2dEffect;
struct CFurnitureItem;
struct CInteriorLinkMarker;
struct CPlacedFurniture;

// The room description an interior effect carries. Ranges are first tile and end tile (exclusive), -1 none.
struct CInteriorInfo {
    uint8_t kind = 0;     // 0 shop, 1 office, 2 lounge, 3 bedroom, 4 kitchen, 6 shop, 99 no furniture
    uint8_t group = 0;    // effects of one building with the same group form one interior group
    uint8_t width = 0;    // tiles along local x
    uint8_t depth = 0;    // tiles along local y
    uint8_t height = 0;   // units
    int8_t door = -1;     // tile x of the main door in the wall y = 0; it spans tiles door - 1 and door
    int8_t leftOpening[2] = {-1, -1};   // tile y range in the wall x = 0
    int8_t rightOpening[2] = {-1, -1};  // tile y range in the wall x = W - 1
    int8_t backOpening[2] = {-1, -1};   // tile x range in the wall y = D - 1
    int8_t leftWindow[2] = {-1, -1};
    int8_t rightWindow[2] = {-1, -1};
    int8_t backWindow[2] = {-1, -1};
    int8_t noGoX[3] = {-1, -1, -1};
    int8_t noGoY[3] = {-1, -1, -1};
    int8_t noGoWidth[3] = {0, 0, 0};
    int8_t noGoDepth[3] = {0, 0, 0};
    uint8_t seedOffset = 0;
    uint8_t rating = 0;   // chooses items by their rating ranges; 255 any item
    float angle = 0.0f;   // turn of the room about the vertical axis, degrees
};

// Entity flags of the building-class pieces a room places: the second marks interior furniture.
constexpr uint64_t kFurniturePieceFlag = 1ull << 16;
constexpr uint64_t kInteriorFurnitureFlag = 1ull << 22;

// The transform that applies the inner one first, then the outer one (row vectors, as the scene library keeps them).
SgMatrix InteriorCompose(const SgMatrix& outer, const SgMatrix& inner);
// The same rows as an entity's placement matrix.
CPlacementMatrix InteriorPlacementOf(const SgMatrix& m);

// Values of a room's floor tiles.
enum EInteriorTile : uint8_t {
    TILE_FREE = 0,
    TILE_OUTSIDE = 1,
    TILE_RESERVED = 2,
    TILE_WALKWAY = 3,
    TILE_ROUTE_POINT = 4,
    TILE_SOLID = 5,
    TILE_SOFT = 6,
    TILE_DOOR_APPROACH = 7,
    TILE_OPENING = 8,
    TILE_WINDOW = 9,
    TILE_COVERED_WINDOW = 10,
    TILE_NO_GO = 11,
};

// An attractor spot in a furnished interior where a ped can do something; the type says what.
struct CInteriorInfoPoint {
    uint8_t type = 0;
    uint8_t inUse = 0;   // 1 while a ped has claimed the point
    CVec3 position{0.0f, 0.0f, 0.0f};
    CVec3 direction{0.0f, 1.0f, 0.0f};    // the way a ped at the spot faces (world unit vector, or zero)
    CWorldEntity* furniture = nullptr;     // the object the point belongs to, or none
};

// Where a piece placed against a wall or in a corner ended up: its orientation, its position along the wall, its
// anchor tile and its footprint in tiles along x and y.
struct CFurniturePlacement {
    int32_t orientation = -1;
    int32_t along = -1;
    int32_t x = 0;
    int32_t y = 0;
    int32_t footX = 0;
    int32_t footY = 0;
};

// A furnished room of a procedural interior: its tiles, route points, door records, attractor spots and the furniture
// it placed.
class CInterior : public CIntrusiveListNode {
public:
    static constexpr int32_t kMaxPoints = 16;

    // Identifies the room across visits: the building position's product plus the effect's index.
    int32_t roomId = 0;
    uint32_t entryNode = 0xFFFFFFFFu;   // the route node inside the first door; area 0xFFFF none
    CVec3 entryPoint{0.0f, 0.0f, 0.0f};  // where that node stands
    // The outside footpath node found near one of the room's doors (area 0xFFFF none), its position in eighths.
    uint32_t outsideNode = 0xFFFFFFFFu;
    int16_t outsideNodePosition[3] = {0, 0, 0};
    CInteriorGroup* group = nullptr;
    uint8_t area = 0;                    // the building's area, given to every entity placed
    // The CPlacedFurniture records of every entity the room placed.
    CIntrusiveList placed;
    CInteriorInfoPoint points[kMaxPoints];
    int32_t pointCount = 0;

    static constexpr int32_t kGridSize = 30;
    static constexpr int32_t kMaxRoutePoints = 16;

    // A point of the room's internal route: its tile and where it stands in the world.
    struct RoutePoint {
        uint8_t tileX = 0;
        uint8_t tileY = 0;
        CVec3 position{0.0f, 0.0f, 0.0f};
    };

    // Where a door meets the route: the route points before and after it (-1 none), the point inside the room on the
    // route and the point in the doorway, both in the world.
    struct DoorPoints {
        int8_t before = -1;
        int8_t after = -1;
        CVec3 inner{0.0f, 0.0f, 0.0f};
        CVec3 outer{0.0f, 0.0f, 0.0f};
    };
    enum { DOOR_MAIN, DOOR_LEFT, DOOR_BACK, DOOR_RIGHT, DOOR_COUNT };

    CInteriorInfo info;
    // Room-local to world (row vectors: right, up, at, position).
    SgMatrix roomMatrix{{1.0f, 0.0f, 0.0f}, 0u, {0.0f, 1.0f, 0.0f}, 0u, {0.0f, 0.0f, 1.0f}, 0u, {0.0f, 0.0f, 0.0f}, 0u};
    uint8_t tiles[kGridSize * kGridSize] = {};   // indexed x * 30 + y
    RoutePoint routePoints[kMaxRoutePoints];
    uint8_t routePointCount = 0;
    DoorPoints doors[DOOR_COUNT];
    uint8_t shopGroup = 0;                  // the furniture group of the shop units
    uint8_t chosenItems[2] = {0, 0};        // item ids a layout keeps so that related pieces match

    // Lays the room out in the world from the building's interior effect (the group holds the building): room
    // matrix, fixed tiles, the reseed (not for kind 99), the layout of the kind, the door points, the furnished-room
    // memory and, in lounges and bedrooms, a house pickup. Answers 1.
    int32_t Furnish(const C2dEffect& effect);
    // Removes the room's pickups and every entity it placed; furniture the player carries stays as a temporary
    // object.
    void Clear();
    // The room's record of the entity, or null.
    CPlacedFurniture* FindPlacedFurniture(const CWorldEntity* entity) const;

    // Places the item as a building-class entity anchored at the tile, turned by orientation x 90 degrees: mode 1
    // stands it on the floor and marks its footprint (refused, unless forced, when the footprint leaves the room or
    // covers a used tile), mode 2 stands it without marking, mode 0 hangs it from the ceiling. The footprint goes to
    // footX and footY (0 x 0 when refused); null when refused.
    CWorldEntity* PlaceFurniture(const CFurnitureItem* item, int32_t x, int32_t y, int32_t mode, int32_t orientation,
                                 float zOffset, bool force, int32_t* footX, int32_t* footY);
    // An item of the group's subgroup (by id, or by the room's rating for -1) against a wall, at the distance from
    // it: the orientation (-1 random) names the wall the piece has its back to, the position along it (-1 random)
    // the first tile. Up to 100 attempts when either is random. Null when nothing fits.
    CWorldEntity* PlaceAgainstWall(int32_t groupId, int32_t subgroupId, int32_t itemId, int32_t mode,
                                   int32_t orientation, int32_t along, int32_t distance, float zOffset,
                                   CFurniturePlacement* out);
    // The same in a corner, the distance from the corner along the wall; up to 20 attempts for a random orientation.
    CWorldEntity* PlaceInCorner(int32_t groupId, int32_t subgroupId, int32_t itemId, int32_t mode, int32_t orientation,
                                int32_t distance, float zOffset, CFurniturePlacement* out);
    // Places the item as an object at rest at the room point (x, y from the room's corner in tiles, z above the
    // floor), turned by the angle in degrees. Remembered pieces keep their object across visits through one marker;
    // one the player took away is not placed again (null).
    CObjectEntity* PlaceObject(bool remember, const CFurnitureItem* item, float x, float y, float z, float angle);
    // The world corners around the block of solid furniture holding the record's anchor tile, grown by the ped
    // clearance radius; only shops and offices answer.
    bool GetFurnitureBlockCorners(const CPlacedFurniture* record, CVec3 corners[4]) const;

    // A room-local point in the world.
    CVec3 LocalToWorld(const CVec3& local) const;
    // The world point of local (x + 0.5 - W/2, y + 0.5 - D/2, -H/2): a tile's centre on the floor.
    CVec3 TileToWorld(float x, float y) const;
    // Whether the camera is in the room widened by 5 units across, or, for a room with a main door, within 10 units
    // (across) of its entry point.
    bool IsCameraInside() const;
    // Whether the point, taken into the room frame, lies within half the room's size plus the margins of its centre.
    bool IsPointInside(const CVec3& point, float marginX, float marginY, float marginZ) const;
    // Adds a route point on a walkway (3) or door-approach (7) tile, standing at the tile shifted by (dx, dy); a 0 or
    // 3 tile becomes 4. False when 16 exist or the tile is outside the room or of another value.
    bool AddRoutePoint(int32_t x, int32_t y, float dx, float dy);
    // The generator's seed for furnishing a room of a building at the position: with the marker the player came
    // through, int(X) x int(Y) x int(Z) + int(left) x int(bottom) x int(base height) + offset in wrapping 32-bit
    // arithmetic; without, X x Y x Z + offset truncated (a negative value gives 0). Each float is taken to an integer
    // with saturation, so that no position is out of range.
    static uint32_t FurnishSeed(const CVec3& buildingPosition, const CInteriorLinkMarker* marker, uint8_t seedOffset);
    // Adds an attractor spot at the tile (x and y may be fractional), 0.8 above the floor, facing the direction (0 -y,
    // 1 +x, 2 +y, 3 -x in the room, -1 none) and belonging to the furniture. False when 16 exist.
    bool AddAttractorSpot(uint8_t kind, int32_t direction, CWorldEntity* furniture, float x, float y);
    // The door records of the main door and the left, back and right openings from the route points the layout
    // added; a door the description lacks keeps an empty record.
    void ComputeDoorPoints();

    // The room's size in tiles; a description wider or deeper than the grid, or empty, has no tiles.
    int32_t Width() const { return HasTiles() ? info.width : 0; }
    int32_t Depth() const { return HasTiles() ? info.depth : 0; }
    bool HasTiles() const
    {
        return info.width > 0 && info.width <= kGridSize && info.depth > 0 && info.depth <= kGridSize;
    }
    bool IsTileInside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < Width() && y < Depth(); }
    // The tile value, 1 outside the room.
    uint8_t GetTile(int32_t x, int32_t y) const { return IsTileInside(x, y) ? tiles[x * kGridSize + y] : static_cast<uint8_t>(TILE_OUTSIDE); }
    // Clears the grid, then marks the openings (8), windows (9) and no-go areas (11) of the description.
    void MarkFixedTiles();
    // Writes the value into the rectangle when it lies in the room (see MarkTile for the rule per tile).
    void MarkArea(int32_t x, int32_t y, int32_t width, int32_t depth, uint8_t value, bool force);
    // The same rule along the two legs of n tiles meeting in the corner (0 back left, 1 front left, 2 front right,
    // 3 back right); a leg that does not fit is skipped, writing 3 onto a 3 ends that leg.
    void MarkCorner(int32_t corner, int32_t length, uint8_t value, bool force);
    // Rows of `breadth` free tiles from (x, y) in the direction (0 -y, 1 +x, 2 +y, 3 -x), up to the first that is not.
    int32_t MeasureFreeRun(int32_t x, int32_t y, int32_t direction, int32_t breadth) const;
    // A random tile holding the value; false (no tile) when the bounded draws find none.
    bool FindRandomTileOfValue(uint8_t value, int32_t* x, int32_t* y) const;
    // Up to 100 random anchors of a rectangle inside the room whose tiles are all 0 or 9; false when none fits.
    bool FindRandomFreeArea(int32_t width, int32_t depth, int32_t* x, int32_t* y) const;

    // The layouts of the room kinds.
    void FurnishShop();
    void FurnishOffice();
    void FurnishLounge();
    void FurnishBedroom();
    void FurnishKitchen();

    // Shop pieces: the checkout beside the door with its spots, shelf runs along the walls and down the aisles.
    void PlaceShopCounter();
    // The checkout and baskets on the side (1 left of the door, 0 right); the x of the shopkeeper's spot.
    int32_t PlaceCheckout(int32_t side);
    void PlaceShopWallUnits();
    void PlaceShopAisles();
    // A run of shelves of the unit type from the tile; how far the caller moves on.
    int32_t PlaceShelfUnit(int32_t x, int32_t y, int32_t orientation, int32_t type);
    void PlaceShelfRun(int32_t type, int32_t x, int32_t y, int32_t orientation, int32_t length);
    // A browsing spot when the shared spacing allows and the draw wants one.
    void AddBrowsingSpot(int32_t x, int32_t y, int32_t direction);

    // Office pieces: the walkway ring, desk runs and wall items along the walls, clusters of four desks. Each answers
    // how far its sweep moves on.
    void PlaceOfficeWalls();
    int32_t PlaceDeskRun(int32_t x, int32_t y, int32_t wall);
    int32_t PlaceDesk(int32_t x, int32_t y, int32_t facing);
    int32_t PlaceOfficeWallItem(int32_t x, int32_t y, int32_t facing);
    int32_t PlaceDeskCluster(int32_t x, int32_t y);
    void FinishOffice() {}

    // Home pieces: the television corner, seat spots, units and appliances, clutter and the ceiling light.
    void PlaceLoungeCornerSet(int32_t corner);
    void AddSofaSpots(int32_t orientation, int32_t along, CWorldEntity* sofa);
    void AddChairSpot(int32_t orientation, int32_t along, CWorldEntity* chair);
    void PlaceKitchenUnits(int32_t setId);
    void PlaceApplianceOnTable(int32_t subgroup);
    // The chance in 100 of each clutter piece, higher in poorer rooms.
    int32_t DrawClutterChance() const;
    void PlaceClutter(int32_t subgroup, int32_t area, int32_t mark);
    void PlaceCeilingLight();

    // The browsing-spot spacing shared by every shop of the run, and whether any office drew its water cooler.
    inline static int32_t ms_browseSpacing = 2;
    inline static bool ms_waterCoolerDrawn = false;

private:
    // A money or weapon pickup on a random free, walkway or route tile.
    void AddHousePickup();
    // One tile of a marking; false when the marking must end (a walkway written onto a walkway without force).
    bool MarkTile(int32_t x, int32_t y, uint8_t value, bool force);
};
