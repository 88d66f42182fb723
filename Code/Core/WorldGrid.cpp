/*
 * Holds the shared cell tables and lists of the world, turns coordinates into cell indices, and
 * runs the scans and clean-up passes that walk those cells. An entity can be listed in several
 * cells, so a scan first claims a mark from ClaimScanValue and stamps it on the entities it meets,
 * which lets later cells skip them. ScanRect carries that walk for GatherInSphere, handing
 * entities to a visitor that can stop it early. Shutdown and RemovePedsAndVehicles use the same
 * marks to collect entities into a vector first, and only then unlink and delete them. The marks
 * and the counter are shared, so a scan started inside another overwrites the outer one's stamps.
 */
#include "Code/Core/WorldGrid.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/ProjectileManager.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/OsLog.h"

CWorldSector CWorldGrid::ms_sectors[kSectorsAcross * kSectorsAcross];
CRepeatSector CWorldGrid::ms_repeatSectors[kRepeatAcross * kRepeatAcross];
CEntityListNode* CWorldGrid::ms_bigCells[kBigAcross * kBigAcross];
CEntityDListNode* CWorldGrid::movingList = nullptr;
CEntityDListNode* CWorldGrid::animatedObjectList = nullptr;
// Last mark handed out. It starts at 0, so the first scan gets 1 and 0 stays free to mean "not
// visited".
uint16_t CWorldGrid::scanCounter = 0;

uint8_t CWorldGrid::currentPlayer = 0;
uint8_t CWorldGrid::firstCollisionPassDone = 0;
uint8_t CWorldGrid::secondControlPass = 0;
uint8_t CWorldGrid::cutsceneOnlyUpdate = 0;
uint8_t CWorldGrid::secondSeparationPass = 0;
uint8_t CWorldGrid::includeDeadPeds = 0;
uint8_t CWorldGrid::useVehicleLineShape = 0;
uint8_t CWorldGrid::includeFlaggedPeds = 0;
CWorldEntity* CWorldGrid::lineTestIgnoredEntity = nullptr;
float CWorldGrid::lineShapeInflation = 0.0f;
int32_t CWorldGrid::lineTestHitCount = 0;
CVec3 CWorldGrid::confinementMax(2497.79f, -1670.40f, 13.19f);
CVec3 CWorldGrid::confinementMin(2495.85f, -1671.41f, 12.90f);
char CWorldGrid::ms_messageBuffer[256];
int32_t CWorldGrid::ms_overlapReports = 0;

int32_t CWorldGrid::SectorColumn(float x)
{
    // Sector 60 begins at coordinate 0, so the grid spans -3000 up to 3000. For example 1234 gives
    // 24.68 + 60 = 84.68, hence 84, and -20 gives 59.6, hence 59. Floor is needed because a plain
    // cast rounds toward zero and would put -0.4 into sector 0 instead of -1.
    float f = std::floor(x / kSectorSize + 60.0f);
    // Far-out or NaN coordinates land beyond the border on their side; callers clamp or mask from there.
    if (!(f >= -1000000.0f))
        return -1000000;
    // Limits the value before the cast, since converting a float outside the int32_t range is
    // undefined.
    if (f > 1000000.0f)
        return 1000000;
    return static_cast<int32_t>(f);
}

int32_t CWorldGrid::BigCellCoord(float v)
{
    // Big cells are 200 units wide and cell 15 begins at coordinate 0: -3000 gives 0, 450 gives
    // 17.25 and so 17.
    float f = v / kBigCellSize + 15.0f;
    // Written as a negated comparison so that NaN also ends in cell 0 instead of reaching the
    // cast.
    if (!(f >= 0.0f))
        return 0;
    // A coordinate of exactly 3000 gives 30, one past the last cell, so it is pulled back to 29.
    // GetBigCell does no clamping of its own and depends on this range.
    int32_t c = static_cast<int32_t>(f > 29.0f ? 29.0f : f);
    return c;
}

// Marks run from 1 to 65535 and then start again at 1. A claim ends the usefulness of the previous
// mark, so a caller must finish with one scan before beginning the next.
uint16_t CWorldGrid::ClaimScanValue()
{
    // After the wrap, an entity last stamped long ago could still carry a value about to be reused
    // and would be skipped as already visited. Clearing the marks first prevents that.
    if (scanCounter == 0xFFFF) {
        ResetVisitMarks();
        scanCounter = 1;
    } else {
        ++scanCounter;
    }
    return scanCounter;
}

// Writes 0, which ClaimScanValue never hands out. Entities listed in several cells are simply
// cleared more than once.
void CWorldGrid::ResetVisitMarks()
{
    for (CWorldSector& s : ms_sectors) {
        for (CEntityListNode* n = s.buildings; n; n = n->next)
            static_cast<CWorldEntity*>(n->item)->m_scanMark = 0;
        for (CEntityDListNode* n = s.dummies; n; n = n->next)
            static_cast<CWorldEntity*>(n->item)->m_scanMark = 0;
    }
    for (CRepeatSector& r : ms_repeatSectors)
        for (CEntityDListNode* head : {r.vehicles, r.peds, r.objects})
            for (CEntityDListNode* n = head; n; n = n->next)
                static_cast<CWorldEntity*>(n->item)->m_scanMark = 0;
}

void CWorldGrid::AddEntity(CWorldEntity* entity)
{
    // The placement is pushed to the render object before the entity is linked, so what is drawn
    // agrees with where it is listed. Entities without a render object skip this.
    if (entity->m_renderObject) {
        entity->WritePlacementToRenderObject();
        entity->SyncRenderFrame();
    }
    entity->AddToWorld();
    // Buildings, dummies and entities flagged as at rest stay off the moving list; what remains
    // must also be physical for the cast below to hold.
    if (!entity->IsBuilding() && !entity->IsDummy() && !(entity->m_flags & ENTITY_FLAG_AT_REST_MASK) &&
        entity->IsPhysical())
        static_cast<CPhysicalEntity*>(entity)->JoinMovingList();
}

void CWorldGrid::RemoveEntity(CWorldEntity* entity)
{
    // Mirrors AddEntity, but without testing the at-rest flags: a physical entity may have come to
    // rest since it was added, so the moving list is always left.
    entity->RemoveFromWorld();
    if (entity->IsPhysical())
        static_cast<CPhysicalEntity*>(entity)->LeaveMovingList();
}

// Resets the pass switches and line test options, then starts the placement files. It leaves the
// cell lists, scanCounter and lineTestHitCount as they are, so it does not empty a populated
// world.
void CWorldGrid::Initialise()
{
    firstCollisionPassDone = 0;
    secondControlPass = 0;
    cutsceneOnlyUpdate = 0;
    secondSeparationPass = 0;
    includeDeadPeds = 0;
    useVehicleLineShape = 0;
    includeFlaggedPeds = 0;
    lineTestIgnoredEntity = nullptr;
    lineShapeInflation = 0.0f;
    CPlacementFiles::Init();
}

void CWorldGrid::ResetLineTestOptions()
{
    includeDeadPeds = 0;
    useVehicleLineShape = 0;
    includeFlaggedPeds = 0;
    lineTestIgnoredEntity = nullptr;
    lineShapeInflation = 0.0f;
}

namespace {

// Appends the entity unless it already carries this mark. The caller passes one mark through all
// its loops, so an entity found in a sector and again in a pool is stored, and later deleted,
// once.
void CollectOnce(CWorldEntity* e, uint16_t mark, std::vector<CWorldEntity*>& out)
{
    if (e->m_scanMark == mark)
        return;
    e->m_scanMark = mark;
    out.push_back(e);
}

// The format must take two int32_t values, column then row, and end in a newline, because the last
// character is cut off for the log.
void Report(const char* fmt, int32_t col, int32_t row)
{
    const int n = std::snprintf(CWorldGrid::ms_messageBuffer, sizeof(CWorldGrid::ms_messageBuffer), fmt, col, row);
    // The buffer keeps its line end; the log takes the line without it.
    OsLogFormat("%.*s", n > 0 ? n - 1 : 0, CWorldGrid::ms_messageBuffer);
    ++CWorldGrid::ms_overlapReports;
}

} // namespace

void CWorldGrid::Shutdown()
{
    CPlacementFiles::Shutdown();

    // Every listed entity is collected once, in list order, before any is destroyed: an entity listed in several
    // cells (or whose footprint changed since it was linked) must not be reached again through a stale node.
    std::vector<CWorldEntity*> entities;
    // One mark serves the big cells, repeat sectors, sectors and both pools below; claiming
    // another in between would let the same entity in twice and delete it twice.
    uint16_t mark = ClaimScanValue();
    for (CEntityListNode* cell : ms_bigCells)
        for (CEntityListNode* n = cell; n; n = n->next)
            CollectOnce(static_cast<CWorldEntity*>(n->item), mark, entities);
    for (CRepeatSector& r : ms_repeatSectors)
        for (CEntityDListNode* head : {r.vehicles, r.peds, r.objects})
            for (CEntityDListNode* n = head; n; n = n->next)
                CollectOnce(static_cast<CWorldEntity*>(n->item), mark, entities);
    for (CWorldSector& s : ms_sectors) {
        for (CEntityListNode* n = s.buildings; n; n = n->next)
            CollectOnce(static_cast<CWorldEntity*>(n->item), mark, entities);
        for (CEntityDListNode* n = s.dummies; n; n = n->next)
            CollectOnce(static_cast<CWorldEntity*>(n->item), mark, entities);
    }
    // Buildings and dummies belong to the world alone: one placed wholly outside it is listed in no cell, and goes too.
    for (CEntityPool* pool : {CEntityPools::ms_buildingPool, CEntityPools::ms_dummyPool})
        for (int32_t i = 0; pool && i < pool->m_count; ++i)
            if (!(pool->m_flags[i] & 0x80))
                CollectOnce(static_cast<CWorldEntity*>(pool->Slot(i)), mark, entities);
    // Every entity goes: level-of-detail links between them must not outlive the first deletion.
    for (CWorldEntity* e : entities)
        UntrackRef(e->m_lod);
    for (CWorldEntity* e : entities) {
        // Unlinking works on the live entity, so it has to come before the delete. The loop
        // follows the vector because the cell lists change underneath it.
        e->RemoveFromWorld();
        if (e->IsPhysical())
            static_cast<CPhysicalEntity*>(e)->LeaveMovingList();
        delete e;
    }

    // Nodes that survived removal are reported and released without reading their (destroyed) entities.
    for (int32_t i = 0; i < kSectorsAcross * kSectorsAcross; ++i) {
        CWorldSector& s = ms_sectors[i];
        if (s.buildings) {
            // Undoes the row * 120 + column layout: index 365 is reported as column 5, row 3.
            Report("Building overlap list %d,%d not empty\n", i % kSectorsAcross, i / kSectorsAcross);
            FreeEntityList(s.buildings);
        }
        if (s.dummies) {
            Report("Dummy overlap list %d,%d not empty\n", i % kSectorsAcross, i / kSectorsAcross);
            FreeEntityDoubleList(s.dummies);
        }
    }
    for (int32_t i = 0; i < kRepeatAcross * kRepeatAcross; ++i) {
        CRepeatSector& r = ms_repeatSectors[i];
        if (r.vehicles) {
            Report("Vehicle overlap list %d,%d not empty\n", i % kRepeatAcross, i / kRepeatAcross);
            FreeEntityDoubleList(r.vehicles);
        }
        if (r.peds) {
            Report("Ped overlap list %d,%d not empty\n", i % kRepeatAcross, i / kRepeatAcross);
            FreeEntityDoubleList(r.peds);
        }
        if (r.objects) {
            Report("Object overlap list %d,%d not empty\n", i % kRepeatAcross, i / kRepeatAcross);
            FreeEntityDoubleList(r.objects);
        }
    }
    for (CEntityListNode*& cell : ms_bigCells)
        FreeEntityList(cell);
    FreeEntityDoubleList(movingList);
    FreeEntityDoubleList(animatedObjectList);

    for (CPlayerRecord& record : CPlayerRecord::ms_players)
        CPlayerRecord::FreeOwnedRecords(&record.playerData);
}

// Clears peds, vehicles, projectiles and the temporary and script-owned objects, while buildings
// and dummies stay listed. Unlike Shutdown, nodes left over are freed without a report.
void CWorldGrid::RemovePedsAndVehicles()
{
    if (CCutscenePlayer::stage == 2)
        CCutscenePlayer::Finish();
    CProjectileManager::RemoveAll();
    CObjectEntity::RemoveAllTemporary();
    CObjectEntity::RemoveAllScriptOwned();
    CPedSpawner::ReturnObjectsToDummies();

    // Collected once before any is deleted, as in Shutdown: no walk may reach a destroyed entity.
    std::vector<CWorldEntity*> entities;
    uint16_t mark = ClaimScanValue();
    for (CRepeatSector& r : ms_repeatSectors)
        for (CEntityDListNode* head : {r.peds, r.vehicles})
            for (CEntityDListNode* n = head; n; n = n->next)
                CollectOnce(static_cast<CWorldEntity*>(n->item), mark, entities);
    for (CWorldEntity* e : entities) {
        e->RemoveFromWorld();
        // The cast has no IsPhysical test, so the ped and vehicle lists must hold nothing but
        // physical entities.
        static_cast<CPhysicalEntity*>(e)->LeaveMovingList();
        delete e;
    }
    for (CRepeatSector& r : ms_repeatSectors) {
        FreeEntityDoubleList(r.peds);
        FreeEntityDoubleList(r.vehicles);
    }
    CPickupManager::Shutdown();
}

// Makes the other peds, vehicles and objects drop their references to this entity. It walks the
// pools rather than the cells, so holders that are not linked into the world are reached too.
void CWorldGrid::ForgetEntity(CWorldEntity* entity)
{
    // Both arrays must keep the order peds, vehicles, objects: p selects the accessor and the
    // pool, and also the ped and vehicle branches below.
    CWorldEntity* (*pools[3])(int32_t) = {CEntityPools::PedAt, CEntityPools::VehicleAt, CEntityPools::ObjectAt};
    const CEntityPool* records[3] = {CEntityPools::ms_pedPool, CEntityPools::ms_vehiclePool,
                                     CEntityPools::ms_objectPool};
    for (int32_t p = 0; p < 3; ++p) {
        if (!records[p] || !records[p]->AnyInUse())
            continue;
        for (int32_t i = records[p]->m_count - 1; i >= 0; --i) {
            CWorldEntity* e = pools[p](i);
            if (!e || e == entity)
                continue;
            static_cast<CPhysicalEntity*>(e)->RemoveTouched(entity);
            if (p == 0) {
                CPedEntity* ped = static_cast<CPedEntity*>(e);
                if (ped->groundEntity == entity) {
                    // The tracked pointer is withdrawn by its address before the field is cleared,
                    // so the entity does not keep a record of a field that no longer refers to it.
                    entity->UntrackPointer(&ped->groundEntity);
                    ped->groundEntity = nullptr;
                }
            } else if (p == 1) {
                static_cast<CVehicleEntity*>(e)->ForgetEntity(entity);
            }
        }
    }
}

namespace {

// Returns false when the visitor asked to stop, which ScanRect passes on by ending the whole scan.
// The next link is read after the visitor returns, so a visitor must not unlink or delete the
// entity it is given.
template <class Node>
bool VisitList(Node* head, uint16_t mark, CWorldGrid::Visitor visit, void* user)
{
    for (Node* n = head; n; n = n->next) {
        CWorldEntity* e = static_cast<CWorldEntity*>(n->item);
        if (e->m_scanMark == mark)
            continue;
        e->m_scanMark = mark;
        if (!visit(e, user))
            return false;
    }
    return true;
}

} // namespace

void CWorldGrid::ScanRect(const CRectF& rect, uint32_t classes, Visitor visit, void* user)
{
    uint16_t mark = ClaimScanValue();
    // The walk counts upward, so the left column and bottom row must not exceed the right and top
    // ones, or nothing is visited. An x range of -20 to 60 covers columns 59 to 61.
    const int32_t c0 = SectorColumn(rect.left), c1 = SectorColumn(rect.right);
    const int32_t r0 = SectorRow(rect.bottom), r1 = SectorRow(rect.top);
    for (int32_t row = r0; row <= r1; row = NextCellIndex(row, r0, r1))
        for (int32_t col = c0; col <= c1; col = NextCellIndex(col, c0, c1)) {
            CWorldSector* s = GetSector(col, row);
            // Repeat cells recur every 16 sectors, or 800 units: columns 68 and 84 both reach
            // repeat column 4. The visitor can therefore receive vehicles, peds and objects far
            // outside the rectangle and must test positions itself if that matters.
            CRepeatSector* r = GetRepeatSector(col, row);
            if ((classes & SCAN_BUILDINGS) && !VisitList(s->buildings, mark, visit, user))
                return;
            if ((classes & SCAN_VEHICLES) && !VisitList(r->vehicles, mark, visit, user))
                return;
            if ((classes & SCAN_PEDS) && !VisitList(r->peds, mark, visit, user))
                return;
            if ((classes & SCAN_OBJECTS) && !VisitList(r->objects, mark, visit, user))
                return;
            if ((classes & SCAN_DUMMIES) && !VisitList(s->dummies, mark, visit, user))
                return;
        }
}

namespace {

// State carried through ScanRect's user pointer; count is both the number found and the next free
// index in out.
struct SphereGather {
    CVec3 centre;
    float radiusSq;
    CWorldEntity** out;
    int32_t maximum;
    int32_t count;
};

bool GatherVisitor(CWorldEntity* e, void* user)
{
    SphereGather* g = static_cast<SphereGather*>(user);
    // Comparing squared distances avoids a square root. An entity exactly on the radius is left
    // out, and the scan goes on.
    if ((e->GetPosition() - g->centre).LengthSquared() >= g->radiusSq)
        return true;
    if (g->count >= g->maximum)
        return false;
    if (g->out)
        g->out[g->count] = e;
    ++g->count;
    // Stops the scan as soon as the limit is met: with a maximum of 3, the third match is stored
    // and no further cells are read.
    return g->count < g->maximum;
}

} // namespace

int32_t CWorldGrid::GatherInSphere(const CVec3& centre, float radius, uint32_t classes, CWorldEntity** out,
                                   int32_t maximum)
{
    SphereGather g{centre, radius * radius, out, maximum, 0};
    // Without room for a result it returns before a mark is claimed or a cell read.
    if (maximum <= 0)
        return 0;
    CRectF rect{centre.x - radius, centre.y + radius, centre.x + radius, centre.y - radius};
    ScanRect(rect, classes, GatherVisitor, &g);
    return g.count;
}

// Entities stay linked and alive; only their render objects go. No mark is used, so an entity in
// several sectors comes up once per sector and the m_renderObject test is repeated each time.
void CWorldGrid::DestroyAllDrawables()
{
    auto drop = [](void* item) {
        CWorldEntity* e = static_cast<CWorldEntity*>(item);
        if (e && e->m_renderObject && !(e->m_flags & ENTITY_FLAG_KEEP_DRAWABLE))
            e->DestroyDrawable();
    };
    for (CWorldSector& sector : ms_sectors) {
        for (CEntityListNode* n = sector.buildings; n; n = n->next)
            drop(n->item);
        for (CEntityDListNode* n = sector.dummies; n; n = n->next)
            drop(n->item);
    }
}
