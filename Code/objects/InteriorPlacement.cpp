/*
 * Puts furniture into a room, both fixed pieces on the tile grid and loose objects at free
 * positions. PlaceAgainstWall and PlaceInCorner choose an item and a tile and hand both to
 * PlaceFurniture, which tests the tiles, creates the entity and marks the tiles it covers;
 * PlaceObject skips the grid and consults the manager's furnishing memory instead. Each placed
 * piece takes a record from the shared free list into the room's placed list, through which it is
 * found again. The marked tiles later serve GetFurnitureBlockCorners, which outlines pieces
 * standing together. The room's info, roomMatrix and area have to be set beforehand.
 */
#include "Code/objects/Interior.h"

#include <cmath>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedGeometry.h"
#include "Code/objects/FurnitureManager.h"
#include "Code/objects/InteriorManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"

namespace {

SgMatrix RoomIdentity()
{
    return SgMatrix{{1.0f, 0.0f, 0.0f}, 0u, {0.0f, 1.0f, 0.0f}, 0u, {0.0f, 0.0f, 1.0f}, 0u, {0.0f, 0.0f, 0.0f}, 0u};
}

// A turn about z by the cosine and sine, then a move to the position.
SgMatrix TurnAndMoveInRoom(float c, float s, const SgV3d& position)
{
    SgMatrix m = RoomIdentity();
    m.right = {c, s, 0.0f};
    m.up = {-s, c, 0.0f};
    m.pos = position;
    return m;
}

// Each of the quarter turns exactly.
constexpr float kRoomQuarterCos[4] = {1.0f, 0.0f, -1.0f, 0.0f};
// Indexed by orientation: 1 turns the piece's x axis onto the room's y axis and its y axis onto
// minus x. A table is used because std::cos of a float quarter turn is not exactly 0.
constexpr float kRoomQuarterSin[4] = {0.0f, 1.0f, 0.0f, -1.0f};

// The placed-furniture record back on the manager's free list, its entity cleared.
void FreePlacedRecord(CPlacedFurniture* record)
{
    // The entity is not deleted here, and the record must already be out of the room's list, since
    // both lists use the same links.
    record->entity = nullptr;
    CFurnitureManager::ms_freePlaced.AddToHead(record);
}

} // namespace

// Applies inner first, then outer. The three axes are only turned; the position is turned and then
// moved by the outer position.
SgMatrix InteriorCompose(const SgMatrix& outer, const SgMatrix& inner)
{
    auto turn = [&outer](const SgV3d& v) {
        return SgV3dAdd(SgV3dAdd(SgV3dScale(outer.right, v.x), SgV3dScale(outer.up, v.y)), SgV3dScale(outer.at, v.z));
    };
    SgMatrix m = RoomIdentity();
    m.right = turn(inner.right);
    m.up = turn(inner.up);
    m.at = turn(inner.at);
    m.pos = SgV3dAdd(turn(inner.pos), outer.pos);
    return m;
}

CPlacementMatrix InteriorPlacementOf(const SgMatrix& m)
{
    CPlacementMatrix p;
    p.right = CVec3(m.right.x, m.right.y, m.right.z);
    // The names shift between the two types: the y axis is up in SgMatrix but forward here, and
    // the z axis is at there but up here.
    p.forward = CVec3(m.up.x, m.up.y, m.up.z);
    p.up = CVec3(m.at.x, m.at.y, m.at.z);
    p.position = CVec3(m.pos.x, m.pos.y, m.pos.z);
    p.rightW = p.forwardW = p.upW = p.positionW = 0.0f;
    return p;
}

CPlacedFurniture* CInterior::FindPlacedFurniture(const CWorldEntity* entity) const
{
    // A null entity finds nothing instead of matching a record whose entity is null.
    for (CIntrusiveListNode* node = placed.head; node && entity; node = node->next)
        if (static_cast<CPlacedFurniture*>(node)->entity == entity)
            return static_cast<CPlacedFurniture*>(node);
    return nullptr;
}

CWorldEntity* CInterior::PlaceFurniture(const CFurnitureItem* item, int32_t x, int32_t y, int32_t mode,
                                        int32_t orientation, float zOffset, bool force, int32_t* footX, int32_t* footY)
{
    *footX = 0;
    *footY = 0;
    // Without a free record nothing is placed, so a piece cannot end up in the world without the
    // room knowing of it. The footprint then stays 0 by 0.
    if (!item || CFurnitureManager::ms_freePlaced.GetCount() == 0)
        return nullptr;
    // Keeps the index into the quarter-turn tables within 0 to 3; 5 becomes 1.
    orientation &= 3;
    const bool turned = orientation == 1 || orientation == 3;
    // The footprint in room tiles: a piece 3 wide and 1 deep covers 1 by 3 when turned by a
    // quarter.
    const int32_t fx = turned ? item->depth : item->width;
    const int32_t fy = turned ? item->width : item->depth;
    const bool fits = x >= 0 && y >= 0 && x + fx <= Width() && y + fy <= Depth();
    // Only mode 1 claims floor tiles, so only it is tested; force skips the test but not the
    // marking below.
    if (mode == 1 && !force) {
        if (!fits)
            return nullptr;
        for (int32_t tx = x; tx < x + fx; ++tx)
            for (int32_t ty = y; ty < y + fy; ++ty) {
                const uint8_t tile = GetTile(tx, ty);
                // A window tile is accepted only for an item with flagA; any other tile that is
                // not free refuses the piece.
                if (tile != TILE_FREE && !(tile == TILE_WINDOW && item->flagA))
                    return nullptr;
            }
    }

    // Jitter about the middle of the piece's own footprint.
    SgMatrix jitter = RoomIdentity();
    if (item->rotationSpread > 0) {
        const int32_t s = item->rotationSpread;
        // Whole degrees from -s to s - 1: a spread of 10 gives -10 to 9.
        const float radians = static_cast<float>(GameRandomBelow(2 * s) - s) * (3.14159265f / 180.0f);
        const float c = std::cos(radians), sn = std::sin(radians);
        // The piece's origin is the centre of its first tile, so the middle of a width of 3 lies
        // 1.0 away. The move p - R*p then keeps that middle in place while the piece turns.
        const float px = static_cast<float>(item->width) * 0.5f - 0.5f;
        const float py = static_cast<float>(item->depth) * 0.5f - 0.5f;
        jitter = TurnAndMoveInRoom(c, sn, {px - (c * px - sn * py), py - (sn * px + c * py), 0.0f});
    }

    const float w = static_cast<float>(info.width), d = static_cast<float>(info.depth), h = static_cast<float>(info.height);
    // Turning about the first tile swings the piece out of its footprint, so the origin moves to
    // the corner that brings it back. For a piece 3 wide and 2 deep at orientation 1, the
    // footprint is 2 by 3 and the origin sits at x + 1, y.
    const int32_t ox = orientation == 1 || orientation == 2 ? fx - 1 : 0;
    const int32_t oy = orientation == 2 || orientation == 3 ? fy - 1 : 0;
    SgV3d at{0.0f, 0.0f, 0.0f};
    if (mode == 0 || mode == 1 || mode == 2) {
        // Room space has its origin in the middle of the room, tile positions at a corner: in a
        // room 10 wide, tile 0 has its centre at 0.5 - 5 = -4.5.
        at.x = static_cast<float>(x + ox) + 0.5f - w * 0.5f;
        at.y = static_cast<float>(y + oy) + 0.5f - d * 0.5f;
        // Mode 0 measures zOffset down from the ceiling, modes 1 and 2 up from the floor.
        at.z = mode == 0 ? h * 0.5f - zOffset : zOffset - h * 0.5f;
    }
    const SgMatrix placement = TurnAndMoveInRoom(kRoomQuarterCos[orientation], kRoomQuarterSin[orientation], at);
    // Read from the inside out: the jitter acts in the piece's own frame, then the quarter turn
    // and tile position, and the room's matrix last.
    const SgMatrix matrix = InteriorCompose(roomMatrix, InteriorCompose(placement, jitter));

    CBuildingEntity* entity = new CBuildingEntity;
    if (!entity)
        return nullptr;
    auto* record = static_cast<CPlacedFurniture*>(CFurnitureManager::ms_freePlaced.PopHead());
    entity->SetModelIndexOnly(item->modelId);
    entity->AdoptMatrix(InteriorPlacementOf(matrix));
    entity->m_area = area;
    entity->m_flags |= kFurniturePieceFlag | kInteriorFurnitureFlag;
    CWorldGrid::AddEntity(entity);
    record->entity = entity;
    record->tileX = static_cast<int16_t>(x);
    record->tileY = static_cast<int16_t>(y);
    placed.AddToHead(record);

    // A forced piece that reaches outside the room marks nothing, which keeps the tile index
    // within the room.
    if (mode == 1 && fits) {
        for (int32_t tx = x; tx < x + fx; ++tx)
            for (int32_t ty = y; ty < y + fy; ++ty) {
                uint8_t& tile = tiles[tx * kGridSize + ty];
                // These tiles keep their meaning under a piece; only a forced placement gets here
                // with them.
                if (tile == TILE_SOLID || tile == TILE_DOOR_APPROACH || tile == TILE_OPENING)
                    continue;
                // Only TILE_SOLID joins the blocks of GetFurnitureBlockCorners, so soft tiles and
                // covered windows stay out of them.
                if (item->flagB)
                    tile = TILE_SOFT;
                else
                    tile = tile == TILE_WINDOW ? TILE_COVERED_WINDOW : TILE_SOLID;
            }
    }
    *footX = fx;
    *footY = fy;
    return entity;
}

// The item is picked once and the attempts vary only the wall and the position along it.
// Orientation 1 stands at the low x wall, 3 at high x, 2 at low y and 0 at high y, with the item's
// depth pointing away from the wall. In a room 8 wide, a piece 2 deep at orientation 3 and
// distance 0 gets x = 6.
CWorldEntity* CInterior::PlaceAgainstWall(int32_t groupId, int32_t subgroupId, int32_t itemId, int32_t mode,
                                          int32_t orientation, int32_t along, int32_t distance, float zOffset,
                                          CFurniturePlacement* out)
{
    const CFurnitureItem* item =
        CFurnitureManager::GetFurniture(groupId, subgroupId, static_cast<int16_t>(itemId), info.rating);
    if (!item)
        return nullptr;
    // With wall and position both given, another attempt would test the same tiles, so one is
    // enough.
    const int32_t attempts = orientation == -1 || along == -1 ? 100 : 1;
    for (int32_t attempt = 0; attempt < attempts; ++attempt) {
        const int32_t o = orientation == -1 ? GameRandomBelow(4) : orientation;
        int32_t x, y, position;
        if (o == 1 || o == 3) {
            position = along == -1 ? GameRandomBelow(Depth() - item->width) : along;
            y = position;
            x = o == 1 ? distance : Width() - distance - item->depth;
        } else {
            position = along == -1 ? GameRandomBelow(Width() - item->width) : along;
            x = position;
            y = o == 2 ? distance : Depth() - distance - item->depth;
        }
        int32_t fx = 0, fy = 0;
        if (CWorldEntity* entity = PlaceFurniture(item, x, y, mode, o, zOffset, false, &fx, &fy)) {
            if (out)
                *out = CFurniturePlacement{o, position, x, y, fx, fy};
            return entity;
        }
    }
    return nullptr;
}

CWorldEntity* CInterior::PlaceInCorner(int32_t groupId, int32_t subgroupId, int32_t itemId, int32_t mode,
                                       int32_t orientation, int32_t distance, float zOffset, CFurniturePlacement* out)
{
    const CFurnitureItem* item =
        CFurnitureManager::GetFurniture(groupId, subgroupId, static_cast<int16_t>(itemId), info.rating);
    if (!item)
        return nullptr;
    const int32_t attempts = orientation == -1 ? 20 : 1;
    for (int32_t attempt = 0; attempt < attempts; ++attempt) {
        const int32_t o = orientation == -1 ? GameRandomBelow(4) : orientation;
        int32_t x, y;
        // The orientation chooses the corner, and distance counts only from the wall behind the
        // piece. In a room 8 by 6, a piece 3 wide and 2 deep at distance 0 goes to (0, 4), (0, 0),
        // (5, 0) and (6, 3) for orientations 0 to 3.
        switch (o & 3) {
        case 0: x = 0, y = Depth() - distance - item->depth; break;
        case 1: x = distance, y = 0; break;
        case 2: x = Width() - item->width, y = distance; break;
        default: x = Width() - distance - item->depth, y = Depth() - item->width; break;
        }
        int32_t fx = 0, fy = 0;
        if (CWorldEntity* entity = PlaceFurniture(item, x, y, mode, o, zOffset, false, &fx, &fy)) {
            // The second value is the distance here, whereas PlaceAgainstWall stores the position
            // along the wall.
            if (out)
                *out = CFurniturePlacement{o, distance, x, y, fx, fy};
            return entity;
        }
    }
    return nullptr;
}

CObjectEntity* CInterior::PlaceObject(bool remember, const CFurnitureItem* item, float x, float y, float z, float angle)
{
    if (!item || CFurnitureManager::ms_freePlaced.GetCount() == 0)
        return nullptr;
    const CModelDef* def = CModelDefStore::Get(item->modelId);
    // Lifts the object so that the bottom of its collision box, not its origin, rests at height z.
    // With a box bottom of -0.5, a room height of 4 and z = 1, the local z is 1 - 2 + 0.5 = -0.5,
    // and the box bottom lies at -1, one unit above the floor at -2.
    const float bottom = def && def->colShape ? def->colShape->box.min.z : 0.0f;
    const CVec3 local(x - static_cast<float>(info.width) * 0.5f, y - static_cast<float>(info.depth) * 0.5f,
                      z - static_cast<float>(info.height) * 0.5f - bottom);
    const float radians = angle * (3.14159265f / 180.0f);
    const SgMatrix placement = TurnAndMoveInRoom(std::cos(radians), std::sin(radians), {local.x, local.y, local.z});

    CObjectEntity* object = CObjectEntity::Create(item->modelId);
    if (!object)
        return nullptr;
    // Taken only once the object exists, so a failed creation costs no record.
    auto* record = static_cast<CPlacedFurniture*>(CFurnitureManager::ms_freePlaced.PopHead());
    object->AdoptMatrix(InteriorPlacementOf(InteriorCompose(roomMatrix, placement)));
    object->m_area = area;
    object->m_flags |= kFurniturePieceFlag;
    object->ownerKind = OBJECT_OWNER_HELD;
    object->SetAtRest(true);
    CWorldGrid::AddEntity(object);
    record->entity = object;
    // The fraction is dropped: an object at x = 2.7 is recorded on tile 2. The tile itself is not
    // marked.
    record->tileX = static_cast<int16_t>(x);
    record->tileY = static_cast<int16_t>(y);
    placed.AddToHead(record);

    if (!remember)
        return object;
    object->objectFlags |= CObjectEntity::kRemembered;
    // The first furnishing records its objects, later ones look them up. The room may therefore be
    // listed as furnished only after its objects are placed.
    if (!CInteriorManager::WasFurnished(roomId)) {
        CInteriorManager::RememberObject(object, item->modelId, roomId, local);
        return object;
    }
    const int32_t index = CInteriorManager::FindRememberedObject(roomId, item->modelId, local.x, local.y, local.z);
    if (index < 0)
        return object;
    CRememberedObject& memory = CInteriorManager::ms_remembered[index];
    if (!memory.taken) {
        // The record now points to this visit's object, which lets SetFurnitureTaken find it by
        // pointer.
        memory.object = object;
        return object;
    }
    // The player carried this piece away on an earlier visit.
    CWorldGrid::RemoveEntity(object);
    delete object;
    // The record leaves the room's list before it joins the free list, and its pointer to the
    // deleted object is cleared on the way.
    placed.Remove(record);
    FreePlacedRecord(record);
    return nullptr;
}

bool CInterior::GetFurnitureBlockCorners(const CPlacedFurniture* record, CVec3 corners[4]) const
{
    if (!record || (info.kind != 0 && info.kind != 1 && info.kind != 6))
        return false;
    int32_t minX = record->tileX, maxX = record->tileX, minY = record->tileY, maxY = record->tileY;
    // A flood fill over solid tiles that share an edge, so pieces standing side by side give one
    // common block. A record on any other kind of tile keeps just its own tile.
    if (GetTile(record->tileX, record->tileY) == TILE_SOLID) {
        bool seen[kGridSize * kGridSize] = {};
        int16_t stack[kGridSize * kGridSize];
        int32_t top = 0;
        stack[top++] = static_cast<int16_t>(record->tileX * kGridSize + record->tileY);
        seen[stack[0]] = true;
        while (top > 0) {
            const int32_t index = stack[--top];
            const int32_t tx = index / kGridSize, ty = index % kGridSize;
            minX = tx < minX ? tx : minX;
            maxX = tx > maxX ? tx : maxX;
            minY = ty < minY ? ty : minY;
            maxY = ty > maxY ? ty : maxY;
            static constexpr int32_t kStep[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& step : kStep) {
                const int32_t nx = tx + step[0], ny = ty + step[1];
                // The tile is asked first, so seen is read only for a solid neighbour. Tiles are
                // marked when pushed, so each enters the stack at most once and it cannot
                // overflow.
                if (GetTile(nx, ny) != TILE_SOLID || seen[nx * kGridSize + ny])
                    continue;
                seen[nx * kGridSize + ny] = true;
                stack[top++] = static_cast<int16_t>(nx * kGridSize + ny);
            }
        }
    }
    const float m = CPedGeometry::OutlineMargin;
    // Tile numbers stand for tile centres, hence the half tile on each side. Solid tiles (2,3),
    // (3,3) and (3,4) give 1.5 to 3.5 by 2.5 to 4.5, each side widened by the margin.
    const float left = static_cast<float>(minX) - 0.5f - m, right = static_cast<float>(maxX) + 0.5f + m;
    const float front = static_cast<float>(minY) - 0.5f - m, back = static_cast<float>(maxY) + 0.5f + m;
    // The order runs around the rectangle, so neighbouring entries share an edge.
    corners[0] = TileToWorld(left, back);
    corners[1] = TileToWorld(left, front);
    corners[2] = TileToWorld(right, front);
    corners[3] = TileToWorld(right, back);
    return true;
}
