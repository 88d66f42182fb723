/*
 * Keeps procedural objects standing on collision triangles near a moving position. Scan walks the
 * world sectors around the position and gives entries to nearby entities whose models
 * MarkProceduralSurfaceModel has flagged. UpdateEntry then takes pool triangles for the near
 * surfaces of such an entity, hands them to CProceduralObjects, and returns them once they are
 * far. Entries and triangles come from fixed arrays, and each record sits in either the free or
 * the used list. Init must run first; after that Update spreads the work over many calls, while
 * Refresh does it all at once.
 */
#include "Code/render/ProcSurfaceManager.h"

#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/DoubleList.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/objects/ProceduralObjects.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/ModelDef.h"
#include "Code/streaming/CollisionShape.h"

CProcSurfaceEntry CProcSurfaceManager::ms_entries[kEntryCount];
CProcSurfaceTriangle CProcSurfaceManager::ms_triangles[kTriangleCount];
CProcSurfaceEntry* CProcSurfaceManager::ms_freeEntries = nullptr;
CProcSurfaceEntry* CProcSurfaceManager::ms_activeEntries = nullptr;
CProcSurfaceTriangle* CProcSurfaceManager::ms_freeTriangles = nullptr;
CProcSurfaceTriangle* CProcSurfaceManager::ms_takenTriangles = nullptr;
// Both counters wrap from 255 to 0; as 256 divides by 32 and by 8, the rhythm does not break.
uint8_t CProcSurfaceManager::ms_rescanCounter = 0;
uint8_t CProcSurfaceManager::ms_rotationCounter = 0;
bool CProcSurfaceManager::ms_initialised = false;

namespace {

constexpr uint64_t kEntityNoProcSurfaceScan = 0x04000000;

bool IsPlantSurface(int32_t surface) { return CSurfaceTable::ms_table.GetFlagBit39(surface) != 0; }
bool IsProceduralSurface(int32_t surface) { return CSurfaceTable::ms_table.GetFlagBit40(surface) != 0; }

// The entity's placement as a matrix.
CPlacementMatrix EntityMatrix(const CWorldEntity* entity)
{
    if (entity->m_matrix)
        return *entity->m_matrix;
    CPlacementMatrix m;
    entity->m_placement.BuildMatrix(m);
    return m;
}

// Whether any of the triangle's corners, edge midpoints or centroid lies within `limit` of the position.
bool AnyPointWithin(const CVec3 v[3], const CVec3& centroid, const CVec3& position, float limit)
{
    // Samples seven points rather than the whole surface, and the comparison is strict, so a point
    // exactly at the limit is outside.
    const float limit2 = limit * limit;
    const CVec3 points[7] = {
        (v[0] + v[1]) * 0.5f, (v[1] + v[2]) * 0.5f, (v[2] + v[0]) * 0.5f, v[0], v[1], v[2], centroid,
    };
    for (const CVec3& p : points)
        if ((p - position).LengthSquared() < limit2)
            return true;
    return false;
}

// Whether a model-space box placed by the matrix touches a sphere.
bool BoxTouchesSphere(const CBoundingBox& box, const CPlacementMatrix& m, const CVec3& centre, float radius)
{
    // Moving the sphere's centre into model space keeps the box axis-aligned, so its nearest point
    // is found by clamping each coordinate. With a box from 0 to 2 on x and a local x of 5, that
    // axis adds 9, so if the others add nothing a radius of 3 still touches.
    const CVec3 local = MultiplyDirectionTransposed(centre - m.position, m);
    float d2 = 0.0f;
    const float p[3] = {local.x, local.y, local.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z};
    const float hi[3] = {box.max.x, box.max.y, box.max.z};
    for (int32_t i = 0; i < 3; ++i) {
        const float c = p[i] < lo[i] ? lo[i] : (p[i] > hi[i] ? hi[i] : p[i]);
        d2 += (p[i] - c) * (p[i] - c);
    }
    return d2 <= radius * radius;
}

} // namespace

bool CProcSurfaceManager::Init()
{
    if (ms_initialised)
        Shutdown();
    ms_freeEntries = ms_activeEntries = nullptr;
    ms_freeTriangles = ms_takenTriangles = nullptr;
    // Pushing from the last element down leaves element 0 at the head of the free list.
    for (int32_t i = kEntryCount - 1; i >= 0; --i) {
        ms_entries[i] = CProcSurfaceEntry{nullptr, nullptr, 0, nullptr, nullptr};
        DListPushFront(ms_freeEntries, &ms_entries[i]);
    }
    for (int32_t i = kTriangleCount - 1; i >= 0; --i) {
        ms_triangles[i] = CProcSurfaceTriangle{};
        ms_triangles[i].surface = CProcSurfaceTriangle::kFreeSurface;
        DListPushFront(ms_freeTriangles, &ms_triangles[i]);
    }
    ms_rescanCounter = 0;
    ms_rotationCounter = 0;
    ms_initialised = true;
    return true;
}

void CProcSurfaceManager::Shutdown()
{
    while (ms_activeEntries)
        ReleaseEntry(ms_activeEntries);
    const int32_t slot = CTextureDictPool::IsCreated() ? CTextureDictPool::FindSlot("grass_pc") : -1;
    if (slot >= 0)
        CTextureDictPool::RemoveSlot(slot);
}

// Outside the bounding sphere this is the squared gap to its surface, so a radius of 10 at
// distance 13 gives 9; otherwise it is the squared distance to the centre. kWatchLimit is compared
// with this value and is therefore a squared distance too. An entity without a shape gets twice
// the limit, so it is not watched.
float CProcSurfaceManager::DistanceValue(CWorldEntity* entity, const CVec3& position)
{
    const CCollisionShape* shape = entity->GetCollisionShape();
    if (!shape)
        return kWatchLimit * 2.0f;
    CVec3 centre;
    entity->GetBoundingSphere(centre);
    const float d = (centre - position).Length();
    const float r = shape->sphere.radius;
    return d > r ? (d - r) * (d - r) : d * d;
}

const CProcSurfaceEntry* CProcSurfaceManager::FindEntry(const CWorldEntity* entity)
{
    for (const CProcSurfaceEntry* e = ms_activeEntries; e; e = e->next)
        if (e->entity == entity)
            return e;
    return nullptr;
}

int32_t CProcSurfaceManager::CountActiveEntries()
{
    int32_t n = 0;
    for (const CProcSurfaceEntry* e = ms_activeEntries; e; e = e->next)
        ++n;
    return n;
}

int32_t CProcSurfaceManager::CountTakenTriangles()
{
    int32_t n = 0;
    for (const CProcSurfaceTriangle* t = ms_takenTriangles; t; t = t->next)
        ++n;
    return n;
}

// With no triangles the entry is still taken, with null slots: UpdateEntry ignores it, and Scan
// finds it and does not take another.
void CProcSurfaceManager::TakeEntry(CWorldEntity* entity, int32_t triangleCount)
{
    CProcSurfaceEntry* entry = ms_freeEntries;
    if (!entry)
        return;
    CProcSurfaceTriangle** slots = nullptr;
    if (triangleCount > 0) {
        slots = new CProcSurfaceTriangle*[static_cast<size_t>(triangleCount)]();
        if (!slots)
            return;
    }
    // Unlinked only once the slots exist, so a failed allocation leaves the free list whole.
    DListUnlink(ms_freeEntries, entry);
    entry->slots = slots;
    entry->triangleCount = static_cast<uint16_t>(triangleCount);
    entry->entity = entity;
    // Scan and ReleaseGoneEntries read a null entity as one that is gone, so the entry's own
    // pointer is what must be tracked.
    entity->TrackPointer(&entry->entity);
    DListPushFront(ms_activeEntries, entry);
}

// The caller must null its slot: the record goes to the head of the free list and may be handed
// out again at once. Objects come off first, while the record still describes the triangle they
// were placed on.
void CProcSurfaceManager::ReleaseTriangle(CProcSurfaceTriangle* triangle)
{
    if (triangle->flags & CProcSurfaceTriangle::FLAG_REGISTERED)
        CProceduralObjects::RemoveForTriangle(triangle);
    DListUnlink(ms_takenTriangles, triangle);
    DListPushFront(ms_freeTriangles, triangle);
    triangle->surface = CProcSurfaceTriangle::kFreeSurface;
    triangle->flags &= static_cast<uint8_t>(~0x7);
}

void CProcSurfaceManager::ReleaseEntry(CProcSurfaceEntry* entry)
{
    for (int32_t i = 0; i < entry->triangleCount; ++i) {
        if (entry->slots[i]) {
            ReleaseTriangle(entry->slots[i]);
            entry->slots[i] = nullptr;
        }
    }
    delete[] entry->slots;
    entry->slots = nullptr;
    entry->triangleCount = 0;
    if (entry->entity) {
        entry->entity->UntrackPointer(&entry->entity);
        entry->entity = nullptr;
    }
    DListUnlink(ms_activeEntries, entry);
    DListPushFront(ms_freeEntries, entry);
}

void CProcSurfaceManager::ReleaseGoneEntries()
{
    for (CProcSurfaceEntry* e = ms_activeEntries; e;) {
        // Saved first, because ReleaseEntry relinks e into the free list and e->next would then
        // lead there.
        CProcSurfaceEntry* next = e->next;
        if (!e->entity)
            ReleaseEntry(e);
        e = next;
    }
}

void CProcSurfaceManager::Update(const CVec3& position)
{
    if (!ms_initialised)
        return;
    // The first scan after Init comes on call 32. On the calls between scans, entries whose entity
    // is gone are dropped separately.
    ++ms_rescanCounter;
    if (ms_rescanCounter % 32 == 0) {
        Scan(position);
    } else {
        ReleaseGoneEntries();
        if (!ms_activeEntries) {
            ++ms_rotationCounter;
            return;
        }
    }
    // One eighth of the triangles per call: index 13 has its turn when k is 5. The counter also
    // advances on the early return above, so it keeps step with the calls.
    const int32_t k = ms_rotationCounter++ % 8;
    for (CProcSurfaceEntry* e = ms_activeEntries; e; e = e->next)
        UpdateEntry(e, position, k);
}

// A k of -1 selects all triangles, so a single call covers what Update needs eight for. The two
// counters are not touched.
void CProcSurfaceManager::Refresh(const CVec3& position)
{
    if (!ms_initialised)
        return;
    Scan(position);
    for (CProcSurfaceEntry* e = ms_activeEntries; e; e = e->next)
        UpdateEntry(e, position, -1);
}

void CProcSurfaceManager::Scan(const CVec3& position)
{
    // Releasing comes before searching so that the freed entries can be used in this same scan.
    // The null test must stand first, as DistanceValue reads the entity.
    for (CProcSurfaceEntry* e = ms_activeEntries; e;) {
        CProcSurfaceEntry* next = e->next;
        if (!e->entity || DistanceValue(e->entity, position) > kWatchLimit ||
            (e->entity->m_area != kEveryArea && e->entity->m_area != currentArea))
            ReleaseEntry(e);
        e = next;
    }
    if (!ms_freeEntries)
        return;
    const int32_t c0 = CWorldGrid::ClampSector(CWorldGrid::SectorColumn(position.x - kScanRadius));
    const int32_t c1 = CWorldGrid::ClampSector(CWorldGrid::SectorColumn(position.x + kScanRadius));
    const int32_t r0 = CWorldGrid::ClampSector(CWorldGrid::SectorRow(position.y - kScanRadius));
    const int32_t r1 = CWorldGrid::ClampSector(CWorldGrid::SectorRow(position.y + kScanRadius));
    // An entity met in more than one sector carries the stamp already, so it is considered once
    // per scan.
    const uint16_t stamp = CWorldGrid::ClaimScanValue();

    // False once no free entry is left.
    auto consider = [&position, stamp](CWorldEntity* entity) {
        if (entity->m_flags & kEntityNoProcSurfaceScan)
            return true;
        if (entity->m_scanMark == stamp)
            return true;
        entity->m_scanMark = stamp;
        if (entity->m_area != kEveryArea && entity->m_area != currentArea)
            return true;
        CModelDef* model = entity->GetModel();
        if (!model || !model->AsAtomic() || !(model->flags & CModelDef::FLAG_PROCEDURAL_SURFACE))
            return true;
        if (FindEntry(entity) || DistanceValue(entity, position) > kWatchLimit)
            return true;
        const CCollisionShape* shape = entity->GetCollisionShape();
        const int32_t count = shape && shape->data && shape->data->numTriangles > 0 ? shape->data->numTriangles : 0;
        TakeEntry(entity, count);
        // A false result ends the whole scan, since further entities could not get an entry.
        return ms_freeEntries != nullptr;
    };
    for (int32_t row = r0; row <= r1; ++row) {
        for (int32_t col = c0; col <= c1; ++col) {
            const CWorldSector* sector = CWorldGrid::GetSector(col, row);
            for (CEntityListNode* n = sector->buildings; n; n = n->next)
                if (!consider(static_cast<CWorldEntity*>(n->item)))
                    return;
            for (CEntityDListNode* n = sector->dummies; n; n = n->next)
                if (!consider(static_cast<CWorldEntity*>(n->item)))
                    return;
        }
    }
}

void CProcSurfaceManager::UpdateEntry(CProcSurfaceEntry* entry, const CVec3& position, int32_t k)
{
    CWorldEntity* entity = entry->entity;
    const CCollisionShape* shape = entity ? entity->GetCollisionShape() : nullptr;
    const CCollisionShapeData* data = shape ? shape->data : nullptr;
    // A collision shape whose triangle count no longer matches the slots is left alone, because
    // slot i stands for triangle i.
    if (!data || data->numTriangles != static_cast<int32_t>(entry->triangleCount) || !entry->slots)
        return;
    const int32_t count = entry->triangleCount;
    auto inClass = [k](int32_t i) { return k < 0 || i % 8 == k; };

    for (int32_t i = 0; i < count; ++i) {
        CProcSurfaceTriangle* t = entry->slots[i];
        if (!t || !inClass(i))
            continue;
        if ((t->flags & CProcSurfaceTriangle::FLAG_PROCEDURAL) && !(t->flags & CProcSurfaceTriangle::FLAG_REGISTERED) &&
            CProceduralObjects::PlaceOnTriangle(t) != 0)
            t->flags |= CProcSurfaceTriangle::FLAG_REGISTERED;
        // Far triangles go back before new ones are taken, so the second pass can reuse them in
        // the same call.
        if (!AnyPointWithin(t->vertices, t->centroid, position, kNearDistance)) {
            ReleaseTriangle(t);
            entry->slots[i] = nullptr;
        }
    }

    const CPlacementMatrix m = EntityMatrix(entity);
    const int32_t vertexCount = data->CountVertices();
    auto nearTriangle = [&](int32_t i) {
        // A filled slot is left alone, so a triangle is not taken twice even if two face groups
        // cover it.
        if (!inClass(i) || entry->slots[i] || !ms_freeTriangles)
            return;
        const CCollisionTriangle& tri = data->triangles[i];
        if (tri.a >= static_cast<uint32_t>(vertexCount) || tri.b >= static_cast<uint32_t>(vertexCount) ||
            tri.c >= static_cast<uint32_t>(vertexCount))
            return;
        const CVec3 v[3] = {MultiplyPoint(m, data->GetVertex(tri.a)), MultiplyPoint(m, data->GetVertex(tri.b)),
                            MultiplyPoint(m, data->GetVertex(tri.c))};
        const CVec3 centroid = (v[0] + v[1] + v[2]) * (1.0f / 3.0f);
        if (!AnyPointWithin(v, centroid, position, kNearDistance))
            return;
        // MarkProceduralSurfaceModel accepts either kind of surface, but a triangle is taken here
        // only if it is procedural and not also a plant surface.
        const bool plant = IsPlantSurface(tri.surface);
        const bool procedural = IsProceduralSurface(tri.surface);
        if (!procedural || plant)
            return;
        CProcSurfaceTriangle* t = ms_freeTriangles;
        DListUnlink(ms_freeTriangles, t);
        DListPushFront(ms_takenTriangles, t);
        for (int32_t c = 0; c < 3; ++c)
            t->vertices[c] = v[c];
        t->centroid = centroid;
        t->radius = 1.75f * (v[0] - centroid).Length();
        t->surface = tri.surface;
        t->light = tri.lighting;
        t->flags = CProcSurfaceTriangle::FLAG_PROCEDURAL;
        entry->slots[i] = t;
        if (CProceduralObjects::PlaceOnTriangle(t) != 0) {
            t->flags |= CProcSurfaceTriangle::FLAG_REGISTERED;
        } else {
            // Nothing was placed, so the record goes back to the pool; a triangle that is still
            // near is tried again on its next turn.
            ReleaseTriangle(t);
            entry->slots[i] = nullptr;
        }
    };

    const uint32_t groups = data->GetFaceGroupCount();
    if (groups == 0) {
        for (int32_t i = 0; i < count; ++i)
            nearTriangle(i);
        return;
    }
    for (uint32_t g = 0; g < groups; ++g) {
        const CCollisionFaceGroup& group = data->GetFaceGroup(g);
        if (!BoxTouchesSphere(group.box, m, position, kNearDistance))
            continue;
        // Both ends are inclusive and clamped to the slots: with a count of 40, a group of 36 to
        // 45 visits 36 to 39.
        const int32_t first = group.first < 0 ? 0 : group.first;
        const int32_t last = group.last >= count ? count - 1 : group.last;
        for (int32_t i = first; i <= last; ++i)
            nearTriangle(i);
    }
}

void MarkProceduralSurfaceModel(CModelDef* model)
{
    if (!model)
        return;
    // Cleared first, so marking again after the shape has changed also removes an outdated flag.
    // Scan ignores models without it, so marking must come before scanning.
    model->flags &= static_cast<uint16_t>(~CModelDef::FLAG_PROCEDURAL_SURFACE);
    const CCollisionShapeData* data = model->colShape ? model->colShape->data : nullptr;
    for (int32_t i = 0; data && i < data->numTriangles; ++i) {
        const int32_t s = data->triangles[i].surface;
        if (IsPlantSurface(s) || IsProceduralSurface(s)) {
            model->flags |= CModelDef::FLAG_PROCEDURAL_SURFACE;
            return;
        }
    }
}

// Nothing of its own to draw: the objects on the scanned triangles are entities of the procedural objects, drawn
// with the world.
void CProceduralGrass::Render() {}
