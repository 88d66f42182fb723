/*
 * Answers spatial questions about the world grid: whether a line is blocked, what it hits first,
 * how high the ground is, and which entities lie in or touch a region. Line tests walk the cells
 * under a segment, while area queries walk the cells under a rectangle; both hand the entities of
 * a cell to a callback that can stop the walk. An entity can turn up in several cells, so a query
 * claims a fresh scan value and stamps it on the entities it handles. Queries therefore share the
 * entities' m_scanMark, and must not be nested inside one another's callbacks. The last two
 * searches scan the entity pools directly.
 */
#include <cmath>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgEngine.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ObjectTuning.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// The order is relied on twice: the bool arrays are filled as buildings, vehicles, peds, objects,
// dummies, and the three middle values index the repeat-sector lists by subtraction.
enum { LIST_BUILDINGS, LIST_VEHICLES, LIST_PEDS, LIST_OBJECTS, LIST_DUMMIES, LIST_COUNT };

template <class Node>
CWorldEntity* Item(Node* n)
{
    return static_cast<CWorldEntity*>(n->item);
}

// Calls f(entity, list) for every entity of the enabled lists of one cell, in class order; f answers false to stop.
template <class F>
bool ForEachInCell(int32_t col, int32_t row, const bool on[LIST_COUNT], F&& f)
{
    // Buildings and dummies hang on the sector, vehicles, peds and objects on the repeat sector.
    // Distant sectors can share one repeat sector, so callers must still test positions.
    CWorldSector* s = CWorldGrid::GetSector(col, row);
    CRepeatSector* r = CWorldGrid::GetRepeatSector(col, row);
    if (on[LIST_BUILDINGS])
        for (CEntityListNode* n = s->buildings; n; n = n->next)
            if (!f(Item(n), LIST_BUILDINGS))
                return false;
    CEntityDListNode* repeat[3] = {r->vehicles, r->peds, r->objects};
    for (int32_t l = LIST_VEHICLES; l <= LIST_OBJECTS; ++l) {
        if (!on[l])
            continue;
        // The next node is read after f returns, so f must not unlink or delete the entity it is
        // given.
        for (CEntityDListNode* n = repeat[l - LIST_VEHICLES]; n; n = n->next)
            if (!f(Item(n), l))
                return false;
    }
    if (on[LIST_DUMMIES])
        for (CEntityDListNode* n = s->dummies; n; n = n->next)
            if (!f(Item(n), LIST_DUMMIES))
                return false;
    return true;
}

// Rows ascending outside, columns ascending inside, over the cells under the world rectangle; the cells are those
// entity linking uses (sector clamped, repeat cell masked).
template <class F>
void ForEachInRect(float minX, float minY, float maxX, float maxY, const bool on[LIST_COUNT], F&& f)
{
    // A false answer from the callback ends the whole walk, not just the current cell.
    const int32_t c0 = CWorldGrid::SectorColumn(minX), c1 = CWorldGrid::SectorColumn(maxX);
    const int32_t r0 = CWorldGrid::SectorRow(minY), r1 = CWorldGrid::SectorRow(maxY);
    for (int32_t row = r0; row <= r1; row = CWorldGrid::NextCellIndex(row, r0, r1))
        for (int32_t col = c0; col <= c1; col = CWorldGrid::NextCellIndex(col, c0, c1))
            if (!ForEachInCell(col, row, on, f))
                return;
}

float ModelRadius(const CWorldEntity* e)
{
    const CCollisionShape* shape = e->GetCollisionShape();
    // Without a shape the radius is 0, and the widened tests below shrink to a test of a single
    // point.
    return shape ? shape->sphere.radius : 0.0f;
}

// The forward axis without building a matrix for entities that have none.
CVec3 Forward(const CWorldEntity* e)
{
    if (e->m_matrix)
        return e->m_matrix->forward;
    float h = e->m_placement.heading;
    // Heading 0 gives (0, 1, 0), and a quarter turn of +pi/2 gives (-1, 0, 0).
    return CVec3(-std::sin(h), std::cos(h), 0.0f);
}

float DistanceSq(const CVec3& a, const CVec3& b, bool only2D)
{
    CVec3 d = a - b;
    return only2D ? d.x * d.x + d.y * d.y : d.LengthSquared();
}

// Result array and 16-bit count of the collecting queries.
struct Collector {
    // May be null, in which case the caller learns no count.
    int16_t* count;
    // Must be above 0 before Add is called, because Add stores first and compares afterwards. The
    // gathering helpers return early otherwise.
    int16_t maximum;
    // May be null to count matches without storing them; the maximum still applies.
    CWorldEntity** out;
    int16_t n = 0;

    // False once the array is full: nothing further can be collected.
    bool Add(CWorldEntity* e)
    {
        if (out)
            out[n] = e;
        ++n;
        // With a maximum of 3, the third Add writes out[2], raises n to 3 and answers false.
        return n < maximum;
    }
    // Has to run on every path, including the early return for a maximum of 0, so that the
    // caller's count is set to 0 and not left stale.
    void Finish()
    {
        if (count)
            *count = n;
    }
};

CCollisionLine MakeLine(const CVec3& start, const CVec3& end)
{
    CCollisionLine line;
    line.Set(start, end);
    return line;
}

// Walk of one column's rows, both ends inclusive, stepping from `from` toward `to`.
bool VisitRows(int32_t col, int32_t from, int32_t to, CWorldGrid::CellVisitor visit, void* user)
{
    const bool up = from <= to;
    // The comparison follows the direction, and equal ends visit exactly one row.
    for (int32_t row = from; up ? row <= to : row >= to; row = CWorldGrid::NextCellIndex(row, from, to))
        if (!visit(col, row, user))
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Segment walk

void CWorldGrid::WalkSegmentCells(const CVec3& start, const CVec3& end, CellVisitor visit, void* user)
{
    // A segment with an undefined end point meets nothing.
    if (std::isnan(start.x) || std::isnan(start.y) || std::isnan(end.x) || std::isnan(end.y))
        return;
    // Cells are visited in order from start to end. The callback's false answer stops the walk.
    const int32_t i = SectorColumn(start.x), j = SectorRow(start.y);
    const int32_t h = SectorColumn(end.x), kEnd = SectorRow(end.y);
    // Vertical segments and those within one column end here, which keeps the slope below from
    // dividing by zero: different columns imply different x values.
    if (i == h) {
        VisitRows(i, j, kEnd, visit, user);
        return;
    }
    // One row needs no slope either; just step through the columns in the segment's direction.
    if (j == kEnd) {
        const bool up = i <= h;
        for (int32_t col = i; up ? col <= h : col >= h; col = NextCellIndex(col, i, h))
            if (!visit(col, j, user))
                return;
        return;
    }
    const float slope = (end.y - start.y) / (end.x - start.x);
    // Row in which the segment crosses a given column edge.
    auto rowAtEdge = [&](float edge) { return SectorRow(start.y + slope * (edge - start.x)); };
    // Each column is entered across the edge it shares with the previous one and left across the opposite edge;
    // the first column starts at the start's row, the last ends at the end's row.
    if (h > i) {
        // Column col spans (col - 60) to (col - 59) sector sizes. In those units, a segment from
        // (0.5, 0.5) to (2.5, 1.5) has slope 0.5. It leaves column 60 at y 0.75 and column 61 at y
        // 1.25, so column 61 covers the rows from 0.75 to 1.25. A column's exit edge is the next
        // one's entry edge, so no cell is lost between them.
        for (int32_t col = i; col <= h; ++col) {
            int32_t from = col == i ? j : rowAtEdge(static_cast<float>(col - 60) * kSectorSize);
            int32_t to = col == h ? kEnd : rowAtEdge(static_cast<float>(col - 59) * kSectorSize);
            if (!VisitRows(col, from, to, visit, user))
                return;
        }
    } else {
        // Going left swaps the edges: a column is entered across its right edge, col - 59, and
        // left across its left edge, col - 60.
        for (int32_t col = i; col >= h; --col) {
            int32_t from = col == i ? j : rowAtEdge(static_cast<float>(col - 59) * kSectorSize);
            int32_t to = col == h ? kEnd : rowAtEdge(static_cast<float>(col - 60) * kSectorSize);
            if (!VisitRows(col, from, to, visit, user))
                return;
        }
    }
}

// Picks the shape for precise hits: bone spheres refreshed from the current pose for a ped with a
// clump, otherwise the model's ordinary shape. The spheres belong to the model, not the ped, so
// use the result before asking for another ped of the same model. Null means there is nothing to
// test.
CCollisionShape* CWorldGrid::HitShape(CWorldEntity* e)
{
    CModelDef* model = e->GetModel();
    if (!model)
        return nullptr;
    // The type check must come before the cast, which is valid just for clumps.
    if (model->GetModelType() == MODEL_TYPE_PED && e->m_renderObject && e->m_renderObject->type == SG_OBJECT_CLUMP) {
        CPedModelDef* ped = static_cast<CPedModelDef*>(model);
        ped->UpdateBoneSpheres(reinterpret_cast<SgClump*>(e->m_renderObject));
        if (ped->hitSpheres)
            return ped->hitSpheres;
    }
    return model->colShape;
}

// True means the line or sphere test should skip this object. Garage doors and kind 2 are always
// tested. With a filterKind of 12, kind 3 is tested and kind 1 skipped; with 5 it is the other way
// round. Other kinds, including the default 0, are skipped. The argument must really be an object,
// because it is cast to one.
bool CWorldGrid::IsObjectFiltered(const CWorldEntity* object)
{
    if (CGarageManager::IsGarageDoorModel(object->m_modelIndex))
        return false;
    // The camera flag of the object's data record; an object without one reads 0.
    const uint8_t kind = static_cast<const CObjectEntity*>(object)->Tuning().byte3;
    if (kind == 2)
        return false;
    if (kind == 3 && CGameCamera::filterKind >= 10)
        return false;
    if (kind == 1 && CGameCamera::filterKind < 10)
        return false;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Line tests

namespace {

// State passed through the walk's void pointer. IsLineClear fills it by position, so the field
// order must match that initializer.
struct ClearTest {
    CCollisionLine line;
    bool on[LIST_COUNT];
    bool ignoreSeeThrough;
    bool objectFilter;
    uint16_t mark;
    bool blocked;
};

bool ClearCell(int32_t col, int32_t row, void* user)
{
    ClearTest* t = static_cast<ClearTest*>(user);
    ForEachInCell(col, row, t->on, [t](CWorldEntity* e, int32_t list) {
        // The mark test avoids testing an entity again when a later cell lists it too.
        if (e->m_scanMark == t->mark || !e->HasFlag(ENTITY_FLAG_USES_COLLISION))
            return true;
        e->m_scanMark = t->mark;
        if (e == CWorldGrid::lineTestIgnoredEntity)
            return true;
        if (t->objectFilter && list == LIST_OBJECTS && CWorldGrid::IsObjectFiltered(e))
            return true;
        CCollisionShape* shape = e->GetCollisionShape();
        if (!shape)
            return true;
        // One blocking entity settles the question, so the false answer ends this cell and the
        // return below ends the walk.
        if (CCollisionTests::TestLineOfSight(t->line, e->GetFullMatrix(), *shape, t->ignoreSeeThrough, false)) {
            t->blocked = true;
            return false;
        }
        return true;
    });
    return !t->blocked;
}

// Carries the nearest hit found so far from cell to cell. TraceLine fills it by position, so keep
// the field order in step with it.
struct TraceTest {
    CVec3 start, end;
    CCollisionLine line;
    bool on[LIST_COUNT];
    bool ignoreSeeThrough, ignoreShootThrough, objectFilter;
    uint16_t mark;
    // How far along the segment the nearest hit lies. It starts at 1.0, and a value still at 1.0
    // at the end means that nothing was hit.
    float best;
    // Starts as a copy of the caller's contact and is copied back only after a hit.
    CCollisionContact point;
    CWorldEntity* entity;
};

// Grows a shape for one test and puts back exactly what it had.
class ShapeInflation {
public:
    // The old box and radius are saved in the initializer list, before the body changes them. The
    // shape must have data, since the sphere count is read without a check. The bounds grow
    // together with the spheres, so the bounds still enclose the grown spheres.
    ShapeInflation(CCollisionShape& shape, float grow) : m_shape(shape), m_box(shape.box), m_radius(shape.sphere.radius)
    {
        CCollisionShapeData* d = shape.data;
        shape.box.min -= CVec3(grow, grow, grow);
        shape.box.max += CVec3(grow, grow, grow);
        shape.sphere.radius += grow;
        m_radii.resize(static_cast<size_t>(d->numSpheres > 0 ? d->numSpheres : 0));
        for (size_t k = 0; k < m_radii.size(); ++k) {
            m_radii[k] = d->spheres[k].radius;
            d->spheres[k].radius += grow;
        }
    }
    // Puts back the saved values instead of subtracting the growth, which could leave a rounding
    // error that builds up over many tests.
    ~ShapeInflation()
    {
        m_shape.box = m_box;
        m_shape.sphere.radius = m_radius;
        for (size_t k = 0; k < m_radii.size(); ++k)
            m_shape.data->spheres[k].radius = m_radii[k];
    }

private:
    CCollisionShape& m_shape;
    CBoundingBox m_box;
    float m_radius;
    std::vector<float> m_radii;
};

// Tests the line against the wheel spheres of a vehicle whose main shape has just been tested, and
// decides which of the two hits to keep.
void TraceExtraVehicleShape(TraceTest* t, CVehicleEntity* vehicle, float bestBefore)
{
    // The vehicle allocates the spheres itself: data allocated here first would be lost.
    CCollisionShape extra;
    if (!vehicle->BuildWheelSpheres(extra) || !extra.data)
        return;
    // Starts from the distance known before the main shape was tested. A wheel behind a nearer
    // body hit can then still be found and weighed below.
    float fraction = bestBefore;
    // Work on a copy, so a rejected wheel hit leaves the current result alone.
    CCollisionContact hit = t->point;
    const CPlacementMatrix& m = vehicle->GetFullMatrix();
    if (!CCollisionTests::ProcessLineOfSight(t->line, m, extra, hit, fraction, false, t->ignoreShootThrough))
        return;
    bool take = fraction < t->best;
    if (!take) {
        // A steep crossing from the side the hit lies on wins over a nearer hit elsewhere on the vehicle.
        CVec3 d = t->end - t->start;
        float dR = CVec3::Dot(d, m.right);
        float hR = CVec3::Dot(hit.point - m.position, m.right);
        float len = d.Length();
        // The signs differ when the line enters from the side the wheel is on, and a ratio above
        // 0.5 means it crosses at more than 30 degrees from the plane of the vehicle's length and
        // height. A direction of (3, 4, 0) against a right axis of (1, 0, 0) gives 3 / 5 = 0.6, so
        // a wheel on the left, with negative hR, is taken. The length check guards the division.
        take = ((dR > 0.0f && hR < 0.0f) || (dR < 0.0f && hR > 0.0f)) && len > 0.0f && std::fabs(dR) / len > 0.5f;
    }
    if (take) {
        t->best = fraction;
        t->point = hit;
        t->entity = vehicle;
    }
}

// Tests one entity and narrows the shared best hit. It reports nothing to the caller, because the
// trace goes on whatever happens here.
void TraceEntity(TraceTest* t, CWorldEntity* e, int32_t list)
{
    if (e->m_scanMark == t->mark || e == CWorldGrid::lineTestIgnoredEntity)
        return;
    const bool uses = e->HasFlag(ENTITY_FLAG_USES_COLLISION);
    const bool pedOptions = CWorldGrid::includeDeadPeds || CWorldGrid::includeFlaggedPeds;
    // An entity without collision is dropped, except a ped while one of the two ped options is on.
    if (!uses && !(list == LIST_PEDS && pedOptions))
        return;
    if (t->objectFilter && list == LIST_OBJECTS && CWorldGrid::IsObjectFiltered(e))
        return;
    e->m_scanMark = t->mark;

    CCollisionShape* shape;
    if (list == LIST_PEDS) {
        CPedEntity* ped = static_cast<CPedEntity*>(e);
        // A ped without collision passes if it is attached to something, if it is dead and dead
        // peds are wanted, or if it has flag 116 and flagged peds are wanted.
        bool tested = uses || ped->attachedTo || (CWorldGrid::includeDeadPeds && !ped->IsLiving()) ||
                      (CWorldGrid::includeFlaggedPeds && ped->HasPedFlag(116));
        if (!tested)
            return;
        shape = CWorldGrid::HitShape(e);
    } else {
        if (!uses)
            return;
        shape = e->GetCollisionShape();
    }
    if (!shape)
        return;

    const CPlacementMatrix& m = e->GetFullMatrix();
    // Kept for the wheel test, which must not be limited by the hit on the vehicle's own body.
    const float bestBefore = t->best;
    // Reset for each entity, so that only its own triangle hits are added to the total below.
    CCollisionTests::triangleHitCount = 0;
    bool hit;
    if (shape->data && CWorldGrid::lineShapeInflation > 0.0f && list != LIST_BUILDINGS) {
        // The growth rises with distance from the start: an inflation of 0.01 gives 0.5 at 50
        // units. Far targets thus become easier to hit, while buildings keep their real size.
        float grow = CWorldGrid::lineShapeInflation * (e->GetPosition() - t->start).Length();
        // Lives until the end of this block, so the shape has its own size again before anything
        // else uses it.
        ShapeInflation inflated(*shape, grow);
        hit = CCollisionTests::ProcessLineOfSight(t->line, m, *shape, t->point, t->best, t->ignoreSeeThrough,
                                                  t->ignoreShootThrough);
    } else {
        hit = CCollisionTests::ProcessLineOfSight(t->line, m, *shape, t->point, t->best, t->ignoreSeeThrough,
                                                  t->ignoreShootThrough);
    }
    if (hit) {
        t->entity = e;
        CWorldGrid::lineTestHitCount += CCollisionTests::triangleHitCount;
    }
    // Done even when the body was missed, since the line may still pass through a wheel.
    if (list == LIST_VEHICLES && CWorldGrid::useVehicleLineShape)
        TraceExtraVehicleShape(t, static_cast<CVehicleEntity*>(e), bestBefore);
}

bool TraceCell(int32_t col, int32_t row, void* user)
{
    TraceTest* t = static_cast<TraceTest*>(user);
    ForEachInCell(col, row, t->on, [t](CWorldEntity* e, int32_t list) {
        TraceEntity(t, e, list);
        return true;
    });
    // No early stop, unlike ClearCell: a later entity or cell may still hold a nearer hit.
    return true;
}

} // namespace

// Yes-or-no test that stops at the first blocker, so it is cheaper than TraceLine when the hit
// itself is not needed. A segment with a NaN x or y visits no cells and counts as clear.
bool CWorldGrid::IsLineClear(const CVec3& start, const CVec3& end, bool buildings, bool vehicles, bool peds,
                             bool objects, bool dummies, bool ignoreSeeThrough, bool objectFilter)
{
    ClearTest t{MakeLine(start, end), {buildings, vehicles, peds, objects, dummies}, ignoreSeeThrough, objectFilter,
                ClaimScanValue(), false};
    WalkSegmentCells(start, end, ClearCell, &t);
    return !t.blocked;
}

// Finds the nearest hit along the segment. On a miss, entity is null and point keeps the caller's
// contents. Resets lineTestHitCount, so read that before the next trace.
bool CWorldGrid::TraceLine(const CVec3& start, const CVec3& end, CCollisionContact& point, CWorldEntity*& entity,
                           bool buildings, bool vehicles, bool peds, bool objects, bool dummies,
                           bool ignoreSeeThrough, bool objectFilter, bool ignoreShootThrough)
{
    lineTestHitCount = 0;
    entity = nullptr;
    TraceTest t{start, end, MakeLine(start, end), {buildings, vehicles, peds, objects, dummies}, ignoreSeeThrough,
                ignoreShootThrough, objectFilter, ClaimScanValue(), 1.0f, point, nullptr};
    WalkSegmentCells(start, end, TraceCell, &t);
    if (!(t.best < 1.0f))
        return false;
    point = t.point;
    entity = t.entity;
    return true;
}

// Traces straight up or down from p to endHeight. The line stays in one cell, so no segment walk
// is needed. Unlike TraceLine, it has no object filter, shape inflation, ped options or wheel
// test, and it uses the ordinary shape for peds as well.
bool CWorldGrid::TraceVertical(const CVec3& p, CCollisionContact& out, CWorldEntity*& entity, bool buildings,
                               bool vehicles, bool peds, bool objects, bool dummies, float endHeight,
                               bool ignoreSeeThrough, CCollisionHitTriangle* triangle)
{
    lineTestHitCount = 0;
    entity = nullptr;
    const uint16_t mark = ClaimScanValue();
    const CCollisionLine line = MakeLine(p, CVec3(p.x, p.y, endHeight));
    const bool on[LIST_COUNT] = {buildings, vehicles, peds, objects, dummies};
    float best = 1.0f;
    // A working copy, so that out stays unchanged when nothing is hit.
    CCollisionContact point = out;
    CWorldEntity* hitEntity = nullptr;
    const int32_t col = SectorColumn(p.x), row = SectorRow(p.y);
    ForEachInCell(col, row, on, [&](CWorldEntity* e, int32_t) {
        if (e->m_scanMark == mark || !e->HasFlag(ENTITY_FLAG_USES_COLLISION) || e == lineTestIgnoredEntity)
            return true;
        e->m_scanMark = mark;
        CCollisionShape* shape = e->GetCollisionShape();
        if (!shape)
            return true;
        CCollisionTests::triangleHitCount = 0;
        // Each hit narrows best, so the entity stored last is the one with the nearest hit.
        if (CCollisionTests::ProcessVerticalLine(line, e->GetFullMatrix(), *shape, point, best, ignoreSeeThrough,
                                                 triangle)) {
            hitEntity = e;
            lineTestHitCount += CCollisionTests::triangleHitCount;
        }
        return true;
    });
    if (!(best < 1.0f))
        return false;
    out = point;
    entity = hitEntity;
    return true;
}

// Highest building or dummy surface between 1000 and -1000 at this spot, because the trace starts
// at the top. The answer is 20 when there is none, and the caller cannot tell that from real
// ground at 20.
float CWorldGrid::GroundHeightAt(float x, float y)
{
    CCollisionContact point{};
    CWorldEntity* entity;
    if (TraceVertical(CVec3(x, y, 1000.0f), point, entity, true, false, false, false, true, -1000.0f))
        return point.point.z;
    return 20.0f;
}

// First building surface under z; dummies are not considered here. Without a hit the height is 0,
// so use found to tell that from ground that really lies at 0. Both output pointers may be null.
float CWorldGrid::GroundHeightBelow(uint8_t* found, CWorldEntity** entity, float x, float y, float z)
{
    CCollisionContact point{};
    CWorldEntity* hit;
    bool any = TraceVertical(CVec3(x, y, z), point, hit, true, false, false, false, false, -1000.0f);
    if (found)
        *found = any ? 1 : 0;
    if (entity)
        *entity = any ? hit : nullptr;
    return any ? point.point.z : 0.0f;
}

// The same trace pointed upward to 1000, with dummies included. The fallback is 20, which may lie
// below z, so check found before relying on the height.
float CWorldGrid::CeilingHeightAbove(uint8_t* found, float x, float y, float z)
{
    CCollisionContact point{};
    CWorldEntity* hit;
    bool any = TraceVertical(CVec3(x, y, z), point, hit, true, false, false, false, true, 1000.0f);
    if (found)
        *found = any ? 1 : 0;
    return any ? point.point.z : 20.0f;
}

// ---------------------------------------------------------------------------------------------------------------
// Collecting

namespace {

// The radius queries: marks every entity met, then the caller's test.
template <class Test>
void GatherAround(const CVec3& c, float r, const bool on[LIST_COUNT], Collector& out, Test&& accept)
{
    // One fresh mark serves the whole query, so an entity listed in several cells is judged and
    // collected once.
    const uint16_t mark = CWorldGrid::ClaimScanValue();
    if (out.maximum <= 0)
        return;
    // Visits the square around the circle; rejecting entities in its corners is left to accept.
    ForEachInRect(c.x - r, c.y - r, c.x + r, c.y + r, on, [&](CWorldEntity* e, int32_t list) {
        if (e->m_scanMark == mark)
            return true;
        e->m_scanMark = mark;
        // A rejected entity continues the walk, while an accepted one passes on Add's answer,
        // which ends the walk once the array is full.
        return !accept(e, list) || out.Add(e);
    });
}

} // namespace

// Judges entities by their position, ignoring their size. With a radius of 10, an offset of (6, 7)
// gives 85 < 100 and is collected, while (8, 8) gives 128 and is not, though it lies inside the
// visited square. When the array fills up, the result holds the first matches in cell order, not
// the nearest.
void CWorldGrid::GatherInRadius(const CVec3& centre, float radius, bool only2D, int16_t* count, int16_t maximum,
                                CWorldEntity** out, bool buildings, bool vehicles, bool peds, bool objects,
                                bool dummies)
{
    Collector c{count, maximum, out};
    const bool on[LIST_COUNT] = {buildings, vehicles, peds, objects, dummies};
    const float rSq = radius * radius;
    GatherAround(centre, radius, on, c, [&](CWorldEntity* e, int32_t) {
        return DistanceSq(e->GetPosition(), centre, only2D) < rSq;
    });
    c.Finish();
}

// Same distance rule as GatherInRadius; the cheap model comparison comes first.
void CWorldGrid::GatherModelInRadius(int32_t model, const CVec3& centre, bool only2D, int16_t* count,
                                     int16_t maximum, CWorldEntity** out, bool buildings, bool vehicles, bool peds,
                                     bool objects, bool dummies, float radius)
{
    Collector c{count, maximum, out};
    const bool on[LIST_COUNT] = {buildings, vehicles, peds, objects, dummies};
    const float rSq = radius * radius;
    GatherAround(centre, radius, on, c, [&](CWorldEntity* e, int32_t) {
        return e->m_modelIndex == model && DistanceSq(e->GetPosition(), centre, only2D) < rSq;
    });
    c.Finish();
}

void CWorldGrid::GatherDummyModelInRadius(int32_t model, const CVec3& centre, bool only2D, int16_t* count,
                                          int16_t maximum, CWorldEntity** out, float radius)
{
    GatherModelInRadius(model, centre, only2D, count, maximum, out, false, false, false, false, true, radius);
}

// Searches the separate big-cell lists, which the sector walk does not reach. Marks and limits
// work as in the other queries.
void CWorldGrid::GatherModelInBigCells(int32_t model, const CVec3& centre, bool only2D, int16_t* count,
                                       int16_t maximum, CWorldEntity** out, float radius)
{
    Collector c{count, maximum, out};
    const uint16_t mark = ClaimScanValue();
    const float rSq = radius * radius;
    // The cell range is clamped to the big-cell grid: a centre near or past the border must not index outside it.
    auto cell = [](float v) {
        // Position 0 falls in cell 15.
        float f = v / kBigCellSize + 15.0f;
        // Catches negative values and also NaN, which fails every comparison. The upper bound is
        // likewise checked before the conversion, so a huge value cannot overflow the integer.
        if (!(f >= 0.0f))
            return 0;
        return f > static_cast<float>(kBigAcross - 1) ? kBigAcross - 1 : static_cast<int32_t>(f);
    };
    const int32_t c0 = cell(centre.x - radius), c1 = cell(centre.x + radius);
    const int32_t r0 = cell(centre.y - radius), r1 = cell(centre.y + radius);
    if (maximum > 0) {
        // Carries the full-array signal out through all three loops.
        bool more = true;
        for (int32_t row = r0; row <= r1 && more; ++row)
            for (int32_t col = c0; col <= c1 && more; ++col)
                for (CEntityListNode* n = *GetBigCell(col, row); n && more; n = n->next) {
                    CWorldEntity* e = Item(n);
                    if (e->m_scanMark == mark)
                        continue;
                    e->m_scanMark = mark;
                    if (e->m_modelIndex == model && DistanceSq(e->GetPosition(), centre, only2D) < rSq)
                        more = c.Add(e);
                }
    }
    c.Finish();
}

// Unlike GatherInRadius, this counts an entity's size: with a radius of 10 and a model radius of
// 3, a sphere centre up to 13 away is collected. The distance runs from the bounding sphere's
// centre, not from the entity's position.
void CWorldGrid::GatherOverlappingRadius(const CVec3& centre, float radius, bool only2D, int16_t* count,
                                         int16_t maximum, CWorldEntity** out, bool buildings, bool vehicles,
                                         bool peds, bool objects, bool dummies)
{
    Collector c{count, maximum, out};
    const bool on[LIST_COUNT] = {buildings, vehicles, peds, objects, dummies};
    GatherAround(centre, radius, on, c, [&](CWorldEntity* e, int32_t) {
        float reach = radius + ModelRadius(e);
        return DistanceSq(e->GetBoundingSphereCentre(), centre, only2D) < reach * reach;
    });
    c.Finish();
}

namespace {

// Treats the entity as a cube of its model radius around its position. For a box ending at x 10,
// an entity at 12 with radius 3 passes, as 12 - 3 = 9. Near a corner the cube may overlap where
// the sphere would not, so the test errs toward accepting.
bool InWidenedBox(const CWorldEntity* e, const CVec3& mn, const CVec3& mx)
{
    const CVec3& p = e->GetPosition();
    const float r = ModelRadius(e);
    return p.x + r >= mn.x && p.x - r <= mx.x && p.y + r >= mn.y && p.y - r <= mx.y && p.z + r >= mn.z &&
           p.z - r <= mx.z;
}

// Rectangle counterpart of GatherAround, for callers that know their bounds.
template <class Test>
void GatherRect(float minX, float minY, float maxX, float maxY, const bool on[LIST_COUNT], Collector& out,
                Test&& accept)
{
    const uint16_t mark = CWorldGrid::ClaimScanValue();
    if (out.maximum <= 0)
        return;
    ForEachInRect(minX, minY, maxX, maxY, on, [&](CWorldEntity* e, int32_t list) {
        if (e->m_scanMark == mark)
            return true;
        e->m_scanMark = mark;
        return !accept(e, list) || out.Add(e);
    });
}

} // namespace

void CWorldGrid::GatherInBox(const CVec3& mn, const CVec3& mx, int16_t* count, int16_t maximum, CWorldEntity** out,
                             bool buildings, bool vehicles, bool peds, bool objects, bool dummies)
{
    Collector c{count, maximum, out};
    const bool on[LIST_COUNT] = {buildings, vehicles, peds, objects, dummies};
    GatherRect(mn.x, mn.y, mx.x, mx.y, on, c, [&](CWorldEntity* e, int32_t) { return InWidenedBox(e, mn, mx); });
    c.Finish();
}

// The min and max values choose which cells are visited, so they must enclose the rotated box in
// world space; an entity linked just to cells outside them is missed.
void CWorldGrid::GatherInOrientedBox(const CBoundingBox& box, const CPlacementMatrix& orientation,
                                     const CVec3& origin, int16_t* count, int16_t maximum, CWorldEntity** out,
                                     bool buildings, bool vehicles, bool peds, bool objects, bool dummies,
                                     float minX, float minY, float maxX, float maxY)
{
    Collector c{count, maximum, out};
    const bool on[LIST_COUNT] = {buildings, vehicles, peds, objects, dummies};
    GatherRect(minX, minY, maxX, maxY, on, c, [&](CWorldEntity* e, int32_t) {
        CCollisionSphere s;
        // Turns the position into the box's own axes, where the box is axis-aligned and a plain
        // sphere test will do.
        s.Set(MultiplyDirectionTransposed(e->GetPosition() - origin, orientation), ModelRadius(e), 0, 0, 0);
        return CCollisionTests::SphereTouchesBox(s, box);
    });
    c.Finish();
}

// Collects entities whose shapes really intersect the given one, not just their bounds. Buildings
// take part if withStatic is set, vehicles, peds and objects unless staticOnly is set, and dummies
// not at all. With staticOnly set and withStatic clear, the result is empty.
void CWorldGrid::CountCollidingWithShape(CCollisionShape& shape, const CPlacementMatrix& matrix, const CVec3& centre,
                                         int16_t* count, int16_t maximum, CWorldEntity** out, bool staticOnly,
                                         bool withStatic, float minX, float minY, float maxX, float maxY)
{
    Collector c{count, maximum, out};
    const bool physical = !staticOnly;
    const bool on[LIST_COUNT] = {withStatic, physical, physical, physical, false};
    GatherRect(minX, minY, maxX, maxY, on, c, [&](CWorldEntity* e, int32_t) {
        CCollisionShape* other = e->GetCollisionShape();
        if (!other)
            return false;
        const float reach = shape.sphere.radius + other->sphere.radius;
        // Cheap sphere check that avoids the full shape test for distant pairs.
        if ((e->GetBoundingSphereCentre() - centre).LengthSquared() > reach * reach)
            return false;
        CCollisionContact contacts[32];
        // The call below gets null line outputs, so the shape's own lines are hidden by setting
        // their count to 0. The count must be restored after the call, since the shape belongs to
        // the caller.
        const uint8_t lines = shape.data ? shape.data->numLines : 0;
        if (shape.data)
            shape.data->numLines = 0;
        const int32_t hits =
            CCollisionTests::ShapeVsShape(matrix, shape, e->GetFullMatrix(), *other, contacts, nullptr, nullptr, false);
        if (shape.data)
            shape.data->numLines = lines;
        return hits > 0;
    });
    c.Finish();
}

void CWorldGrid::GatherMissionEntitiesInBox(const CVec3& mn, const CVec3& mx, int16_t* count, int16_t maximum,
                                            CWorldEntity** out, bool vehicles, bool peds, bool objects)
{
    Collector c{count, maximum, out};
    const bool on[LIST_COUNT] = {false, vehicles, peds, objects, false};
    GatherRect(mn.x, mn.y, mx.x, mx.y, on, c, [&](CWorldEntity* e, int32_t list) {
        // Each class keeps its origin in a different field, so the list decides the cast. With
        // just three lists enabled, the last branch must be an object.
        uint8_t owner = list == LIST_VEHICLES ? static_cast<CVehicleEntity*>(e)->creationSource
                        : list == LIST_PEDS   ? static_cast<CPedEntity*>(e)->creatorKind
                                              : static_cast<CObjectEntity*>(e)->ownerKind;
        // Origin 2 counts for all three classes, origin 6 for objects alone.
        bool mission = owner == 2 || (list == LIST_OBJECTS && owner == 6);
        return mission && InWidenedBox(e, mn, mx);
    });
    c.Finish();
}

// ---------------------------------------------------------------------------------------------------------------
// Searching

CWorldEntity* CWorldGrid::FindNearest(int32_t model, const CVec3& centre, bool only2D, bool buildings,
                                      bool vehicles, bool peds, bool objects, bool dummies, float radius)
{
    const uint16_t mark = ClaimScanValue();
    const bool on[LIST_COUNT] = {buildings, vehicles, peds, objects, dummies};
    // Starting at the radius means that only entities strictly closer are found, and at equal
    // distances the one met first stays.
    float best = radius;
    CWorldEntity* nearest = nullptr;
    ForEachInRect(centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius, on,
                  [&](CWorldEntity* e, int32_t) {
                      if (e->m_scanMark == mark)
                          return true;
                      e->m_scanMark = mark;
                      // A negative model accepts any model.
                      if (model >= 0 && e->m_modelIndex != model)
                          return true;
                      float d = std::sqrt(DistanceSq(e->GetPosition(), centre, only2D));
                      if (d < best) {
                          best = d;
                          nearest = e;
                      }
                      return true;
                  });
    return nearest;
}

// Returns the first entity in cell order that touches the sphere, which need not be the nearest.
// The contact is optional and written only on success. Null means no touch, or that the probe
// could not be allocated.
CWorldEntity* CWorldGrid::FindSphereContact(const CWorldEntity* ignore, bool buildings, bool vehicles, bool peds,
                                            bool objects, bool dummies, bool objectFilter, float x, float y, float z,
                                            float radius, CCollisionContact* contact)
{
    const uint16_t mark = ClaimScanValue();
    const bool on[LIST_COUNT] = {buildings, vehicles, peds, objects, dummies};
    const CVec3 centre(x, y, z);

    CCollisionShape probe;
    probe.AllocateData(1, 0, 0, 0, 0, false);
    if (!probe.data)
        return nullptr;
    // The probe sits at the origin of its own space; the world position comes from the matrix
    // below.
    probe.data->spheres[0].Set(CVec3(0, 0, 0), radius, 0, 0, 0);
    probe.box.Set(CVec3(-radius, -radius, -radius), CVec3(radius, radius, radius));
    probe.sphere.Set(CVec3(0, 0, 0), radius);
    CPlacementMatrix probeMatrix(CPositionedObject::Identity());
    probeMatrix.position = centre;

    CCollisionContact contacts[CCollisionTests::NUM_CONTACT_SLOTS];
    CCollisionContact lineContacts[1];
    float lineValues[1];
    CWorldEntity* found = nullptr;
    ForEachInRect(x - radius, y - radius, x + radius, y + radius, on, [&](CWorldEntity* e, int32_t list) {
        if (e->m_scanMark == mark)
            return true;
        e->m_scanMark = mark;
        if (e == ignore || !e->HasFlag(ENTITY_FLAG_USES_COLLISION))
            return true;
        if (objectFilter && list == LIST_OBJECTS && IsObjectFiltered(e))
            return true;
        CCollisionShape* shape = e->GetCollisionShape();
        if (!shape)
            return true;
        float reach = shape->sphere.radius + radius;
        // Skips the full test when the bounding spheres do not overlap.
        if (!((e->GetBoundingSphereCentre() - centre).LengthSquared() < reach * reach))
            return true;
        if (CCollisionTests::ShapeVsShape(probeMatrix, probe, e->GetFullMatrix(), *shape, contacts, lineContacts,
                                          lineValues, false) > 0) {
            found = e;
            if (contact)
                *contact = contacts[0];
            return false;
        }
        return true;
    });
    return found;
}

// Finds the car nearest to point, measured in 2D, among those that have target in front of them.
// Considered are cars of kind 0, creation source 1 and status 2 or 3. Both positions matter
// separately: target filters by direction, point ranks by distance. Null if none lies within
// 9999.9.
CVehicleEntity* CWorldGrid::FindNearestTrafficCarAhead(const CVec3& point, const CVec3& target)
{
    CVehicleEntity* nearest = nullptr;
    float best = 9999.9f;
    const int32_t n = CEntityPools::ms_vehiclePool ? CEntityPools::ms_vehiclePool->m_count : 0;
    for (int32_t i = 0; i < n; ++i) {
        CVehicleEntity* v = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i));
        if (!v || v->vehicleKind != 0 || v->creationSource != 1 || (v->GetStatus() != 2 && v->GetStatus() != 3))
            continue;
        const CVec3& pos = v->GetPosition();
        // Positive when the angle between the car's forward axis and the way to the target is
        // under 90 degrees.
        if (!(CVec3::Dot(target - pos, Forward(v)) > 0.0f))
            continue;
        float d = std::sqrt(DistanceSq(pos, point, true));
        if (d < best) {
            best = d;
            nearest = v;
        }
    }
    return nearest;
}

// Ped counterpart of the search above, limited to living random peds of type 4 or 7 to 16.
CPedEntity* CWorldGrid::FindNearestStreetPedAhead(const CVec3& point, const CVec3& target)
{
    CPedEntity* nearest = nullptr;
    float best = 9999.9f;
    const int32_t n = CEntityPools::ms_pedPool ? CEntityPools::ms_pedPool->m_count : 0;
    for (int32_t i = 0; i < n; ++i) {
        CPedEntity* p = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
        if (!p || !p->IsLiving() || p->creatorKind != PED_CREATOR_RANDOM || !(p->pedType == 4 || (p->pedType >= 7 && p->pedType <= 16)))
            continue;
        // A ped without a mind has no task to check and stays a candidate; one whose primary task
        // has type 912 is passed over.
        const CTask* primary = p->mind ? p->mind->taskManager.CurrentPrimary() : nullptr;
        if (primary && primary->GetTypeId() == 912)
            continue;
        const CVec3& pos = p->GetPosition();
        if (!(CVec3::Dot(target - pos, Forward(p)) > 0.0f))
            continue;
        float d = std::sqrt(DistanceSq(pos, point, true));
        if (d < best) {
            best = d;
            nearest = p;
        }
    }
    return nearest;
}
