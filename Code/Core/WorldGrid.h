#pragma once
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/Core/Vec3.h"

class CWorldEntity;
class CPedEntity;
class CVehicleEntity;
class CPlacementMatrix;
struct CRectF;
struct CBoundingBox;
struct CCollisionContact;
struct CCollisionHitTriangle;
class CCollisionShape;

struct CWorldSector {
    CEntityListNode* buildings;
    CEntityDListNode* dummies;
};

struct CRepeatSector {
    CEntityDListNode* vehicles;
    CEntityDListNode* peds;
    CEntityDListNode* objects;
};

// Per-class switches of scans, in the query order.
enum : uint32_t {
    SCAN_BUILDINGS = 1 << 0,
    SCAN_VEHICLES = 1 << 1,
    SCAN_PEDS = 1 << 2,
    SCAN_OBJECTS = 1 << 3,
    SCAN_DUMMIES = 1 << 4,
    SCAN_ALL = 0x1f,
};

// The spatial index of everything placed in the world; it lists entities, the pools own them.
class CWorldGrid {
public:
    static constexpr int32_t kSectorsAcross = 120;
    static constexpr int32_t kRepeatAcross = 16;
    static constexpr int32_t kBigAcross = 30;
    static constexpr float kSectorSize = 50.0f;
    static constexpr float kBigCellSize = 200.0f;

    static CWorldSector ms_sectors[kSectorsAcross * kSectorsAcross];
    // Destroys the render object of every building and dummy linked into the sectors, except those kept.
    static void DestroyAllDrawables();
    static CRepeatSector ms_repeatSectors[kRepeatAcross * kRepeatAcross];
    static CEntityListNode* ms_bigCells[kBigAcross * kBigAcross];
    static CEntityDListNode* movingList;
    static CEntityDListNode* animatedObjectList;
    static uint16_t scanCounter;

    static uint8_t currentPlayer;
    static uint8_t firstCollisionPassDone;
    static uint8_t secondControlPass;
    static uint8_t cutsceneOnlyUpdate;
    static uint8_t secondSeparationPass;
    static uint8_t includeDeadPeds;
    static uint8_t useVehicleLineShape;
    static uint8_t includeFlaggedPeds;
    static CWorldEntity* lineTestIgnoredEntity;
    static float lineShapeInflation;
    static int32_t lineTestHitCount;
    static CVec3 confinementMax;
    static CVec3 confinementMin;

    // Unclamped cell coordinates; the sector accessors clamp, the repeat accessors mask.
    static int32_t SectorColumn(float x);
    // The index after `index` in a walk from `first` to `last` (either direction) over unclamped cell indices; past
    // `last` (last + 1 or last - 1) when the walk is done. Beyond the grid, indices 16 apart reach the same border
    // sector and the same repeat cell, so a run of such indices ends after its first 16.
    static int32_t NextCellIndex(int32_t index, int32_t first, int32_t last)
    {
        constexpr int32_t kBorder = kSectorsAcross - 1;
        if (first <= last) {
            int32_t next = index + 1;
            if (next < 0 && next - first >= kRepeatAcross)
                next = 0;
            else if (next > kBorder && next - (first > kBorder ? first : kBorder + 1) >= kRepeatAcross)
                next = last + 1;
            return next > last ? last + 1 : next;
        }
        int32_t next = index - 1;
        if (next > kBorder && first - next >= kRepeatAcross)
            next = kBorder;
        else if (next < 0 && (first < 0 ? first : -1) - next >= kRepeatAcross)
            next = last - 1;
        return next < last ? last - 1 : next;
    }
    static int32_t SectorRow(float y) { return SectorColumn(y); }
    static int32_t ClampSector(int32_t i) { return i < 0 ? 0 : (i > kSectorsAcross - 1 ? kSectorsAcross - 1 : i); }
    static CWorldSector* GetSector(int32_t col, int32_t row)
    {
        return &ms_sectors[ClampSector(row) * kSectorsAcross + ClampSector(col)];
    }
    static CRepeatSector* GetRepeatSector(int32_t col, int32_t row)
    {
        return &ms_repeatSectors[(row & 15) * kRepeatAcross + (col & 15)];
    }
    // Big-cell coordinate of an already clamped footprint coordinate.
    static int32_t BigCellCoord(float v);
    static CEntityListNode** GetBigCell(int32_t col, int32_t row) { return &ms_bigCells[row * kBigAcross + col]; }

    // Claims the value a new scan marks its entities with.
    static uint16_t ClaimScanValue();

    static void AddEntity(CWorldEntity* entity);
    static void RemoveEntity(CWorldEntity* entity);
    static void Initialise();
    static void ResetLineTestOptions();
    static void Shutdown();
    static void RemovePedsAndVehicles();
    static void ResetVisitMarks();
    static void ForgetEntity(CWorldEntity* entity);

    // Visits, once each, the entities of the chosen classes listed in the cells the rectangle covers (sector and
    // repeat lists, rows then columns, lists in query order). The visitor answers false to stop the scan.
    using Visitor = bool (*)(CWorldEntity* entity, void* user);
    static void ScanRect(const CRectF& rect, uint32_t classes, Visitor visit, void* user);
    // The same over a sphere's cells, visiting entities whose position lies strictly within the radius.
    static int32_t GatherInSphere(const CVec3& centre, float radius, uint32_t classes, CWorldEntity** out,
                                  int32_t maximum);

    // Line tests. Switches in query order: buildings, vehicles, peds, objects, dummies.
    static bool IsLineClear(const CVec3& start, const CVec3& end, bool buildings, bool vehicles, bool peds,
                            bool objects, bool dummies, bool ignoreSeeThrough = false, bool objectFilter = false);
    static bool TraceLine(const CVec3& start, const CVec3& end, CCollisionContact& point, CWorldEntity*& entity,
                          bool buildings, bool vehicles, bool peds, bool objects, bool dummies,
                          bool ignoreSeeThrough = false, bool objectFilter = false, bool ignoreShootThrough = false);
    static bool TraceVertical(const CVec3& point, CCollisionContact& out, CWorldEntity*& entity, bool buildings,
                              bool vehicles, bool peds, bool objects, bool dummies, float endHeight,
                              bool ignoreSeeThrough = false, CCollisionHitTriangle* triangle = nullptr);
    // Cells a segment passes through, in walk order; the visitor answers false to stop the walk.
    using CellVisitor = bool (*)(int32_t column, int32_t row, void* user);
    static void WalkSegmentCells(const CVec3& start, const CVec3& end, CellVisitor visit, void* user);
    // True when the line tests' object filter skips the object.
    static bool IsObjectFiltered(const CWorldEntity* object);
    // The shape line tests hit: a ped's bone spheres brought up to date from its clump, otherwise (no ped model or
    // no clump) the model's own shape; null without a model.
    static CCollisionShape* HitShape(CWorldEntity* entity);

    // Ground and ceiling.
    static float GroundHeightAt(float x, float y);
    static float GroundHeightBelow(uint8_t* found, CWorldEntity** entity, float x, float y, float z);
    static float CeilingHeightAbove(uint8_t* found, float x, float y, float z);

    // Collecting: the count stops at the maximum; a null array only counts.
    static void GatherInRadius(const CVec3& centre, float radius, bool only2D, int16_t* count, int16_t maximum,
                               CWorldEntity** out, bool buildings, bool vehicles, bool peds, bool objects,
                               bool dummies);
    static void GatherModelInRadius(int32_t model, const CVec3& centre, bool only2D, int16_t* count,
                                    int16_t maximum, CWorldEntity** out, bool buildings, bool vehicles, bool peds,
                                    bool objects, bool dummies, float radius);
    static void GatherDummyModelInRadius(int32_t model, const CVec3& centre, bool only2D, int16_t* count,
                                         int16_t maximum, CWorldEntity** out, float radius);
    static void GatherModelInBigCells(int32_t model, const CVec3& centre, bool only2D, int16_t* count,
                                      int16_t maximum, CWorldEntity** out, float radius);
    static void GatherOverlappingRadius(const CVec3& centre, float radius, bool only2D, int16_t* count,
                                        int16_t maximum, CWorldEntity** out, bool buildings, bool vehicles,
                                        bool peds, bool objects, bool dummies);
    static void GatherInBox(const CVec3& minCorner, const CVec3& maxCorner, int16_t* count, int16_t maximum,
                            CWorldEntity** out, bool buildings, bool vehicles, bool peds, bool objects,
                            bool dummies);
    static void GatherInOrientedBox(const CBoundingBox& box, const CPlacementMatrix& orientation,
                                    const CVec3& origin, int16_t* count, int16_t maximum, CWorldEntity** out,
                                    bool buildings, bool vehicles, bool peds, bool objects, bool dummies,
                                    float minX, float minY, float maxX, float maxY);
    // The entities over the rectangle whose shapes touch the shape placed by the matrix (centre: the placed shape's
    // bounding-sphere centre). staticOnly leaves the vehicle, ped and object lists out; withStatic takes the
    // building list in.
    static void CountCollidingWithShape(CCollisionShape& shape, const CPlacementMatrix& matrix, const CVec3& centre,
                                        int16_t* count, int16_t maximum, CWorldEntity** out, bool staticOnly,
                                        bool withStatic, float minX, float minY, float maxX, float maxY);
    static void GatherMissionEntitiesInBox(const CVec3& minCorner, const CVec3& maxCorner, int16_t* count,
                                           int16_t maximum, CWorldEntity** out, bool vehicles, bool peds,
                                           bool objects);

    // Searching.
    static CWorldEntity* FindNearest(int32_t model, const CVec3& centre, bool only2D, bool buildings,
                                     bool vehicles, bool peds, bool objects, bool dummies, float radius);
    static CWorldEntity* FindSphereContact(const CWorldEntity* ignore, bool buildings, bool vehicles, bool peds,
                                           bool objects, bool dummies, bool objectFilter, float x, float y,
                                           float z, float radius, CCollisionContact* contact = nullptr);
    static CVehicleEntity* FindNearestTrafficCarAhead(const CVec3& point, const CVec3& target);
    static CPedEntity* FindNearestStreetPedAhead(const CVec3& point, const CVec3& target);

    // Area operations on the entities of an area.
    static void BlastArea(const CVec3& centre, CWorldEntity* source, CWorldEntity* creator, bool flag, float radius,
                          float force, float vehicleDamageScale);
    static void SetPedsOnFireInBox(CWorldEntity* creator, float x, float y, float z, float d);
    static void SetVehiclesOnFireInBox(CWorldEntity* creator, float x, float y, float z, float d);
    static int32_t StartFireIfBurnable(float x, float y, float z, float radius);
    static void TearGasInBox(CWorldEntity* attacker, float x, float y, float z, float d);
    static int32_t SprayTagsInRadius(const CVec3& centre, CVec3* outFacing, bool spraying, float radius);
    static void DetonateRemoteBombs(CPedEntity* ped);
    static void ClearArea(const CVec3& centre, bool alsoProjectiles, float radius);
    static void ResetVehiclesInSphere(float x, float y, float z, float radius);
    static void ClearVehiclesInBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
    static void ClearPedsInBox(const CVec3& minCorner, const CVec3& maxCorner);
    static void SetVehicleFlag21ForAll(bool value);
    static void StopFlaggedVehicles();
    static void HoldBackAtRectangle(float x1, float y1, float x2, float y2);

    // The per-frame simulation step of everything on the moving list.
    static void Process();
    static void ProcessPedMinds();
    static void RemoveMarkedEntity(CWorldEntity* entity);
    static void UpdateAttachedEntities();
    static void RescueFallenPeds();
    static void RescueFallenVehicles();
    // Damping of the second separation pass, raised to the time step.
    static float dampingBase;

    // Reports and empties what Shutdown's destruction pass left behind; the messages go to ms_messageBuffer.
    static char ms_messageBuffer[256];
    static int32_t ms_overlapReports;
};
