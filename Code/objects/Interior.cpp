/*
 * Lays out one interior room on a grid of tiles and keeps the points that movement and furniture
 * use need. Furnish drives it: it sets the room's matrix, marks the fixed tiles, seeds the random
 * generator, runs the routine for the room's kind, then derives the door points and may add a
 * pickup. The tile array is the shared state, read and written by the marking, searching and route
 * point methods. The world positions depend on roomMatrix, so it has to be set before any of them
 * is computed. Clear takes the contents away again and returns the placed records to the furniture
 * manager.
 */
#include "Code/objects/Interior.h"

#include <cmath>
#include <cstring>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/objects/FurnitureManager.h"
#include "Code/objects/InteriorGroup.h"
#include "Code/objects/InteriorManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDef.h"

namespace {

// Draws of FindRandomTileOfValue before it gives up: far more than a room of 900 tiles needs to find a value that
// covers a few of them.
constexpr int32_t kTileOfValueDraws = 2000;

// A float truncated towards zero and held to the 32-bit range (NaN 0).
uint32_t TruncatedWord(float value)
{
    // Converting a float outside the integer's range is undefined in C++, so such values are
    // caught first. NaN fails both comparisons, lands here and gives 0.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return static_cast<uint32_t>(value > 0.0f ? INT32_MAX : value < 0.0f ? INT32_MIN : 0);
    // Going through the signed type makes negative values wrap in a defined way: -3.7 becomes -3,
    // then 0xFFFFFFFD.
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

} // namespace

// Resets the grid and marks what the room's description fixes. Each step writes free tiles only,
// so the order sets the priority: openings win over windows, and both win over no-go areas.
void CInterior::MarkFixedTiles()
{
    std::memset(tiles, TILE_FREE, sizeof(tiles));
    const int32_t w = Width();
    const int32_t d = Depth();
    // Without width there is no right wall; column w - 1 would index before the array.
    if (w == 0)
        return;
    // A range along a wall: present, non-empty and within the wall's length; its free tiles take the value.
    auto wall = [this](const int8_t range[2], int32_t length, bool alongY, int32_t fixed, uint8_t value) {
        // Ranges are half open: {2, 4} marks tiles 2 and 3. A negative start means the wall has
        // none, and a range running past the wall is dropped whole rather than cut.
        if (range[0] < 0 || range[1] <= range[0] || range[1] > length)
            return;
        for (int32_t i = range[0]; i < range[1]; ++i) {
            uint8_t& tile = alongY ? tiles[fixed * kGridSize + i] : tiles[i * kGridSize + fixed];
            if (tile == TILE_FREE)
                tile = value;
        }
    };
    wall(info.leftOpening, d, true, 0, TILE_OPENING);
    wall(info.rightOpening, d, true, w - 1, TILE_OPENING);
    wall(info.backOpening, w, false, d - 1, TILE_OPENING);
    wall(info.leftWindow, d, true, 0, TILE_WINDOW);
    wall(info.rightWindow, d, true, w - 1, TILE_WINDOW);
    wall(info.backWindow, w, false, d - 1, TILE_WINDOW);
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t x = info.noGoX[i], y = info.noGoY[i], nw = info.noGoWidth[i], nd = info.noGoDepth[i];
        // An area must fit entirely or it is ignored: in a room 10 wide, x = 8 with width 3
        // reaches 11 and is skipped.
        if (x < 0 || y < 0 || nw <= 0 || x + nw > w || y + nd > d)
            continue;
        for (int32_t tx = x; tx < x + nw; ++tx)
            for (int32_t ty = y; ty < y + nd; ++ty)
                if (tiles[tx * kGridSize + ty] == TILE_FREE)
                    tiles[tx * kGridSize + ty] = TILE_NO_GO;
    }
}

// Writes one tile by priority. The coordinates are not checked here, so callers must pass tiles
// inside the room. False means one thing: an unforced walkway met an existing walkway. A tile that
// keeps its old value still answers true.
bool CInterior::MarkTile(int32_t x, int32_t y, uint8_t value, bool force)
{
    uint8_t& tile = tiles[x * kGridSize + y];
    // Comes before the force test, so a solid piece in front of a window is recorded as a covered
    // window in either mode.
    if (value == TILE_SOLID && tile == TILE_WINDOW) {
        tile = TILE_COVERED_WINDOW;
    } else if (force) {
        // Even a forced mark leaves solid tiles, door approaches and openings alone, which keeps
        // the ways in from being overwritten.
        if (tile != TILE_SOLID && tile != TILE_DOOR_APPROACH && tile != TILE_OPENING)
            tile = value;
    } else if (tile == TILE_FREE) {
        tile = value;
    } else if (tile == TILE_WALKWAY) {
        // Without force, a walkway tile yields to nothing but a route point; meeting another
        // walkway ends the caller's run.
        if (value == TILE_WALKWAY)
            return false;
        if (value == TILE_ROUTE_POINT)
            tile = value;
    }
    return true;
}

void CInterior::MarkArea(int32_t x, int32_t y, int32_t width, int32_t depth, uint8_t value, bool force)
{
    // An area that sticks out of the room is refused whole, not clipped.
    if (x < 0 || y < 0 || x + width > Width() || y + depth > Depth())
        return;
    // Goes column by column, y fastest. When MarkTile answers false the whole area ends there, and
    // tiles already marked stay marked.
    for (int32_t tx = x; tx < x + width; ++tx)
        for (int32_t ty = y; ty < y + depth; ++ty)
            if (!MarkTile(tx, ty, value, force))
                return;
}

// Marks an L along the two walls of a corner: 0 is back left, 1 front left, 2 front right, 3 back
// right. In a room 8 by 6, corner 3 with length 3 covers x 5 to 7 in row 5 and y 3 to 5 in column
// 7; the legs share tile (7, 5).
void CInterior::MarkCorner(int32_t corner, int32_t length, uint8_t value, bool force)
{
    const int32_t w = Width();
    const int32_t d = Depth();
    if (corner < 0 || corner > 3 || length <= 0)
        return;
    // The leg along x at row y, starting at x0, and the leg along y at column x, starting at y0.
    const bool left = corner <= 1;
    const bool back = corner == 0 || corner == 3;
    // Each leg is judged by its own wall, so a length too great for one can still mark the other.
    if (length <= w) {
        const int32_t x0 = left ? 0 : w - length;
        const int32_t row = back ? d - 1 : 0;
        // The marking happens in the loop condition, which ends the leg at the first tile MarkTile
        // refuses.
        for (int32_t i = 0; i < length && MarkTile(x0 + i, row, value, force); ++i) {
        }
    }
    if (length <= d) {
        const int32_t y0 = back ? d - length : 0;
        const int32_t column = left ? 0 : w - 1;
        for (int32_t i = 0; i < length && MarkTile(column, y0 + i, value, force); ++i) {
        }
    }
}

// Counts how many rows of breadth tiles are free, the starting row included, going towards -y, +x,
// +y or -x for directions 0 to 3. The row extends from (x, y) towards higher x or y. From (2, 0)
// in direction 2 with breadth 3, a taken tile at (4, 3) gives 3. Window tiles are not free and end
// the run.
int32_t CInterior::MeasureFreeRun(int32_t x, int32_t y, int32_t direction, int32_t breadth) const
{
    static constexpr int32_t kStepX[4] = {0, 1, 0, -1};
    static constexpr int32_t kStepY[4] = {-1, 0, 1, 0};
    if (direction < 0 || direction > 3)
        return 0;
    const bool acrossX = direction == 0 || direction == 2;
    int32_t count = 0;
    for (int32_t rx = x, ry = y;; rx += kStepX[direction], ry += kStepY[direction], ++count) {
        for (int32_t i = 0; i < breadth; ++i) {
            const int32_t tx = acrossX ? rx + i : rx;
            const int32_t ty = acrossX ? ry : ry + i;
            if (!IsTileInside(tx, ty) || GetTile(tx, ty) != TILE_FREE)
                return count;
        }
        // With a breadth of 0 the inner loop tests nothing; this check is what ends the walk at
        // the room's edge.
        if (!IsTileInside(rx, ry))
            return count;
    }
}

// Tries random tiles instead of collecting matches, so false does not prove that the value is
// absent: a single tile among 900 is missed in about 11 of 100 searches. On false, x and y keep
// their values.
bool CInterior::FindRandomTileOfValue(uint8_t value, int32_t* x, int32_t* y) const
{
    if (!HasTiles())
        return false;
    for (int32_t i = 0; i < kTileOfValueDraws; ++i) {
        const int32_t tx = GameRandomBelow(Width());
        const int32_t ty = GameRandomBelow(Depth());
        if (IsTileInside(tx, ty) && GetTile(tx, ty) == value) {
            *x = tx;
            *y = ty;
            return true;
        }
    }
    return false;
}

bool CInterior::FindRandomFreeArea(int32_t width, int32_t depth, int32_t* x, int32_t* y) const
{
    for (int32_t i = 0; i < 100; ++i) {
        const int32_t ax = GameRandomBelow(Width() - width);
        const int32_t ay = GameRandomBelow(Depth() - depth);
        // An area wider or deeper than the room fails here on every draw, so the search ends with
        // false.
        if (ax < 0 || ay < 0 || ax + width > Width() || ay + depth > Depth())
            continue;
        bool usable = true;
        for (int32_t tx = ax; tx < ax + width && usable; ++tx)
            for (int32_t ty = ay; ty < ay + depth && usable; ++ty)
                usable = GetTile(tx, ty) == TILE_FREE || GetTile(tx, ty) == TILE_WINDOW;
        if (usable) {
            *x = ax;
            *y = ay;
            return true;
        }
    }
    return false;
}

// The matrix's up axis is the room's y, along its depth, and its at axis is the height. The origin
// is the middle of the room, not a corner or the floor.
CVec3 CInterior::LocalToWorld(const CVec3& local) const
{
    const SgMatrix& m = roomMatrix;
    return CVec3(local.x * m.right.x + local.y * m.up.x + local.z * m.at.x + m.pos.x,
                 local.x * m.right.y + local.y * m.up.y + local.z * m.at.y + m.pos.y,
                 local.x * m.right.z + local.y * m.up.z + local.z * m.at.z + m.pos.z);
}

// Gives the middle of a tile at floor height; fractions move the point within or between tiles. In
// a room 6 by 4 and 3 high, tile (0, 0) is local (-2.5, -1.5, -1.5).
CVec3 CInterior::TileToWorld(float x, float y) const
{
    const float w = static_cast<float>(info.width);
    const float d = static_cast<float>(info.depth);
    const float h = static_cast<float>(info.height);
    return LocalToWorld(CVec3(x + 0.5f - w * 0.5f, y + 0.5f - d * 0.5f, -h * 0.5f));
}

bool CInterior::IsPointInside(const CVec3& point, float marginX, float marginY, float marginZ) const
{
    // Projecting the offset on the room's axes undoes the rotation without inverting the matrix.
    // This holds as long as the axes have unit length and are perpendicular.
    const SgMatrix& m = roomMatrix;
    const SgV3d offset{point.x - m.pos.x, point.y - m.pos.y, point.z - m.pos.z};
    const float x = SgV3dDot(offset, m.right);
    const float y = SgV3dDot(offset, m.up);
    const float z = SgV3dDot(offset, m.at);
    // The room is centred on its matrix, so half of each size is compared: width 6 with margin 5
    // accepts up to 8 units either side.
    return std::fabs(x) <= static_cast<float>(info.width) * 0.5f + marginX &&
           std::fabs(y) <= static_cast<float>(info.depth) * 0.5f + marginY &&
           std::fabs(z) <= static_cast<float>(info.height) * 0.5f + marginZ;
}

bool CInterior::IsCameraInside() const
{
    const CVec3& camera = CGameCamera::cameraMatrix.position;
    // Five units of slack around the walls, but none above the ceiling or below the floor.
    if (IsPointInside(camera, 5.0f, 5.0f, 0.0f))
        return true;
    if (info.door <= 0)
        return false;
    const float dx = camera.x - entryPoint.x;
    const float dy = camera.y - entryPoint.y;
    // Squared distance, so 100 means 10 units. Height is left out: a camera well above the entry
    // point still counts.
    return dx * dx + dy * dy < 100.0f;
}

// Accepts tiles already marked as walkway or door approach, so the walkways must be marked first.
// The offsets shift the world position, while the stored tile stays (x, y).
bool CInterior::AddRoutePoint(int32_t x, int32_t y, float dx, float dy)
{
    if (routePointCount >= kMaxRoutePoints || !IsTileInside(x, y))
        return false;
    uint8_t& tile = tiles[x * kGridSize + y];
    if (tile != TILE_WALKWAY && tile != TILE_DOOR_APPROACH)
        return false;
    RoutePoint& point = routePoints[routePointCount++];
    point.tileX = static_cast<uint8_t>(x);
    point.tileY = static_cast<uint8_t>(y);
    point.position = TileToWorld(static_cast<float>(x) + dx, static_cast<float>(y) + dy);
    // The changed mark makes a second point on this tile fail the test above. A door approach
    // keeps its mark and can take more than one point.
    if (tile == TILE_WALKWAY)
        tile = TILE_ROUTE_POINT;
    return true;
}

// Finds for each door a point at the wall, a point on the route line and the route points on
// either side. It relies on the order of routePoints: pairs from low to high x, the even index at
// the front and the odd one at the back. With fewer than 3 points there is no such line, and the
// inner point falls on the wall tile.
void CInterior::ComputeDoorPoints()
{
    const int32_t count = routePointCount;
    const float w = static_cast<float>(info.width);
    const float d = static_cast<float>(info.depth);
    auto tileX = [this](int32_t i) { return static_cast<float>(routePoints[i].tileX); };
    auto tileY = [this](int32_t i) { return static_cast<float>(routePoints[i].tileY); };
    // The middle of an opening's tile range.
    auto middle = [](const int8_t range[2]) {
        return static_cast<float>(range[1] - range[0]) * 0.5f + static_cast<float>(range[0]);
    };
    for (DoorPoints& door : doors)
        door = DoorPoints{};

    if (info.door >= 0) {
        DoorPoints& door = doors[DOOR_MAIN];
        // TileToWorld adds half a tile again: door 3 gives 2.5, which lands 3 tiles from the left
        // wall, on the border of tiles 2 and 3.
        const float line = static_cast<float>(info.door) - 0.5f;
        if (count < 3) {
            door.inner = TileToWorld(line, 0.0f);
        } else {
            int32_t found = -1;
            // Steps through the front points for the first one beyond the door. With points 0, 2
            // and 4 at x 1, 4 and 7 and the line at 2.5, before is 2 and after is 0. If none lies
            // beyond, before is the last front point and after is -1.
            for (int32_t i = 0; i < count && found < 0; i += 2)
                if (tileX(i) > line)
                    found = i;
            door.before = static_cast<int8_t>(found < 0 ? count - 2 : found);
            door.after = static_cast<int8_t>(found > 0 ? found - 2 : -1);
            door.inner = TileToWorld(line, tileY(0) - 0.25f);
        }
        // A quarter tile from the middle of the front row towards the wall, so still inside the
        // room.
        door.outer = TileToWorld(line, -0.25f);
    }
    if (info.leftOpening[0] >= 0) {
        DoorPoints& door = doors[DOOR_LEFT];
        const float line = middle(info.leftOpening) - 0.5f;
        if (count < 3) {
            door.inner = TileToWorld(0.0f, line);
        } else {
            // The left side uses the first pair. A door in front of or behind both points gets the
            // nearer one alone; a door between them gets both.
            if (line < tileY(0)) {
                door.before = 0;
            } else if (line > tileY(1)) {
                door.before = 1;
            } else {
                door.before = 0;
                door.after = 1;
            }
            door.inner = TileToWorld(tileX(0) - 0.25f, line);
        }
        door.outer = TileToWorld(-0.25f, line);
    }
    if (info.backOpening[0] >= 0) {
        DoorPoints& door = doors[DOOR_BACK];
        const float line = middle(info.backOpening);
        if (count < 3) {
            door.inner = TileToWorld(line, d - 1.0f);
        } else {
            int32_t found = -1;
            // The same search as for the main door, on the odd points at the back.
            for (int32_t i = 1; i < count && found < 0; i += 2)
                if (tileX(i) > line)
                    found = i;
            door.before = static_cast<int8_t>(found < 0 ? count - 1 : found);
            // When the first back point is found, 1 - 2 gives -1, which is also the mark for no
            // neighbour, so it needs no case of its own.
            door.after = static_cast<int8_t>(found < 0 ? -1 : found - 2);
            door.inner = TileToWorld(line, tileY(1) + 0.25f);
        }
        door.outer = TileToWorld(line, d - 1.0f + 0.25f);
    }
    if (info.rightOpening[0] >= 0) {
        DoorPoints& door = doors[DOOR_RIGHT];
        const float line = middle(info.rightOpening);
        if (count < 3) {
            door.inner = TileToWorld(w - 1.0f, line);
        } else {
            // The right side uses the last pair: l2 is its front point, l1 its back point.
            const int32_t l2 = count - 2, l1 = count - 1;
            if (line < tileY(l2)) {
                door.before = static_cast<int8_t>(l2);
            } else {
                door.before = static_cast<int8_t>(l1);
                door.after = static_cast<int8_t>(line > tileY(l1) ? -1 : l2);
            }
            door.inner = TileToWorld(tileX(l2) + 0.25f, line);
        }
        door.outer = TileToWorld(w - 1.0f + 0.25f, line);
    }
}

// The same building, entrance and offset give the same seed, which lets a room come out alike on
// each visit. Coordinates are cut to whole numbers first: a building at (10.9, 2.5, 3.1), a marker
// product of 6 and an offset of 4 give 60 + 6 + 4 = 70. The unsigned products may wrap, which is
// well defined.
uint32_t CInterior::FurnishSeed(const CVec3& buildingPosition, const CInteriorLinkMarker* marker, uint8_t seedOffset)
{
    if (marker) {
        const uint32_t building =
            TruncatedWord(buildingPosition.x) * TruncatedWord(buildingPosition.y) * TruncatedWord(buildingPosition.z);
        const uint32_t entrance =
            TruncatedWord(marker->left) * TruncatedWord(marker->bottom) * TruncatedWord(marker->baseHeight);
        return building + entrance + seedOffset;
    }
    const float product = buildingPosition.x * buildingPosition.y * buildingPosition.z + static_cast<float>(seedOffset);
    // Written as a negation so that NaN also gives 0, like a product that is zero or negative.
    if (!(product > 0.0f))
        return 0;
    // Held to the 32-bit range, because converting a larger float would be undefined.
    return product < 4294967296.0f ? static_cast<uint32_t>(product) : UINT32_MAX;
}

// Directions are numbered as in MeasureFreeRun: 0 is -y, 1 is +x, 2 is +y, 3 is -x in room axes.
// Any other number still adds the spot, with a zero direction. When the array is full nothing is
// changed.
bool CInterior::AddAttractorSpot(uint8_t kind, int32_t direction, CWorldEntity* furniture, float x, float y)
{
    if (pointCount >= kMaxPoints)
        return false;
    static constexpr float kLocal[4][2] = {{0.0f, -1.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}};
    CInteriorInfoPoint& spot = points[pointCount++];
    spot.type = kind;
    spot.inUse = 0;
    spot.furniture = furniture;
    spot.position = TileToWorld(x, y);
    // TileToWorld answers floor height; the spot sits 0.8 above it.
    spot.position.z += 0.8f;
    spot.direction = CVec3(0.0f, 0.0f, 0.0f);
    if (direction >= 0 && direction <= 3) {
        const SgMatrix& m = roomMatrix;
        const float lx = kLocal[direction][0], ly = kLocal[direction][1];
        // A direction is turned but not moved, so the matrix position stays out of it.
        spot.direction = CVec3(lx * m.right.x + ly * m.up.x, lx * m.right.y + ly * m.up.y, lx * m.right.z + ly * m.up.z);
    }
    return true;
}

int32_t CInterior::Furnish(const C2dEffect& effect)
{
    CBuildingEntity* building = group ? group->building : nullptr;

    // The angle is in degrees and turns the room about its vertical axis at the effect's position.
    const float radians = info.angle * (3.14159265f / 180.0f);
    SgMatrix local{{std::cos(radians), std::sin(radians), 0.0f}, 0u, {-std::sin(radians), std::cos(radians), 0.0f}, 0u,
                   {0.0f, 0.0f, 1.0f}, 0u, {effect.position.x, effect.position.y, effect.position.z}, 0u};
    // Without a building this identity stays, and the effect's position is taken as a world
    // position.
    SgMatrix outer{{1.0f, 0.0f, 0.0f}, 0u, {0.0f, 1.0f, 0.0f}, 0u, {0.0f, 0.0f, 1.0f}, 0u, {0.0f, 0.0f, 0.0f}, 0u};
    if (building) {
        if (const SgMatrix* drawn = building->DrawableFrameMatrix()) {
            outer = *drawn;
        } else {
            const CPlacementMatrix& m = building->GetFullMatrix();
            // The two matrix types name their axes differently: the placement's forward is up here
            // and its up is at. Copying by name would tip the room over.
            outer.right = {m.right.x, m.right.y, m.right.z};
            outer.up = {m.forward.x, m.forward.y, m.forward.z};
            outer.at = {m.up.x, m.up.y, m.up.z};
            outer.pos = {m.position.x, m.position.y, m.position.z};
        }
    }
    roomMatrix = InteriorCompose(outer, local);

    MarkFixedTiles();

    // Seeding has to come before the furnishing routine, whose random draws follow from it. Kind
    // 99 leaves the generator as it is.
    if (info.kind != 99) {
        const CVec3 position = building ? building->GetFullMatrix().position : CVec3(0.0f, 0.0f, 0.0f);
        GameRandomSeed(FurnishSeed(position, CInteriorManager::currentMarker, info.seedOffset));
    }

    // AddRoutePoint and AddAttractorSpot append at these counters, so they must be zero before the
    // routine runs or points of an earlier furnishing would remain.
    routePointCount = 0;
    pointCount = 0;
    entryNode = 0xFFFFFFFFu;
    entryPoint = CVec3(0.0f, 0.0f, 0.0f);
    outsideNode = 0xFFFFFFFFu;

    // A kind outside 0 to 4 gets no furniture here but still goes through the steps below.
    switch (info.kind) {
    case 0: FurnishShop(); break;
    case 1: FurnishOffice(); break;
    case 2: FurnishLounge(); break;
    case 3: FurnishBedroom(); break;
    case 4: FurnishKitchen(); break;
    default: break;
    }

    // Has to follow the routine, since it reads the route points laid there.
    ComputeDoorPoints();
    CInteriorManager::AddFurnishedRoom(roomId);
    if (info.kind == 2 || info.kind == 3)
        AddHousePickup();
    return 1;
}

void CInterior::AddHousePickup()
{
    // Nothing is placed until kHousePickupDelayMs of game time has passed since
    // ms_lastFurnishTime.
    if (CFrameClock::gameTimeMs - CInteriorManager::ms_lastFurnishTime < CInteriorManager::kHousePickupDelayMs)
        return;
    // Up to 100 random tiles are tried and the first walkable one gets the pickup. The room has at
    // most one from here, and none if every try fails.
    for (int32_t i = 0; i < 100; ++i) {
        const int32_t x = GameRandomBelow(info.width - 1);
        const int32_t y = GameRandomBelow(info.depth - 1);
        const uint8_t tile = GetTile(x, y);
        if (!IsTileInside(x, y) || (tile != TILE_FREE && tile != TILE_WALKWAY && tile != TILE_ROUTE_POINT))
            continue;
        const CVec3 at = TileToWorld(static_cast<float>(x), static_cast<float>(y));
        // Draws 75 to 99 choose a weapon, a quarter of the cases; the rest give money. Of the
        // weapons, 40 in 100 are 5, 40 are 22, 10 are 4 and 10 are 25, so weapon 5 comes up in a
        // tenth of all cases.
        if (GameRandomBelow(100) > 74) {
            const int32_t g = GameRandomBelow(100);
            const int32_t weapon = g < 40 ? 5 : g < 80 ? 22 : g < 90 ? 4 : 25;
            // The amount is 3 to 17 here and 10 to 49 for money.
            const uint32_t amount = static_cast<uint32_t>(GameRandomBelow(15) + 3);
            CPickupManager::CreateWeaponPickup(weapon, 3, amount, 0, nullptr, at.x, at.y, at.z + 0.5f);
        } else {
            const uint32_t amount = static_cast<uint32_t>(GameRandomBelow(40) + 10);
            CPickupManager::CreatePickup(CPickupManager::ms_models.money, 8, amount, 0, 0, nullptr, at.x, at.y, at.z);
        }
        return;
    }
}

void CInterior::Clear()
{
    const SgV3d& at = roomMatrix.pos;
    // The box is centred on the room and reaches 50 units each way, whatever the room's size.
    CPickupManager::RemoveInBox(at.x - 50.0f, at.x + 50.0f, at.y - 50.0f, at.y + 50.0f, at.z - 50.0f, at.z + 50.0f);
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    const CWorldEntity* carried = player ? player->GetCarriedObject() : nullptr;
    // Each pass unlinks the head record, so the loop ends when the list is empty.
    while (auto* record = static_cast<CPlacedFurniture*>(placed.head)) {
        CWorldEntity* entity = record->entity;
        // An object the player is carrying must outlive the room. The type is tested before the
        // cast, as the flags exist on objects only.
        if (entity && entity == carried && entity->GetType() == ENTITY_TYPE_OBJECT &&
            (static_cast<CObjectEntity*>(entity)->objectFlags & CObjectEntity::kRemembered)) {
            auto* object = static_cast<CObjectEntity*>(entity);
            // Ownership passes from the room to the temporary objects, so their count goes up as
            // well. The saved time lies 99,999,999 ms ahead, nearly 28 hours of game time.
            object->ownerKind = OBJECT_OWNER_TEMPORARY;
            object->savedWord = CFrameClock::gameTimeMs + 99999999u;
            ++CObjectEntity::temporaryCount;
        } else if (entity) {
            // The entity leaves the world grid before it is deleted, so the grid keeps no pointer
            // to freed memory.
            CWorldGrid::RemoveEntity(entity);
            delete entity;
        }
        record->entity = nullptr;
        // The record must leave the room's list before joining the free list, because both use the
        // same links in the node.
        placed.Remove(record);
        CFurnitureManager::ms_freePlaced.AddToHead(record);
    }
}
