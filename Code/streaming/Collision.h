#pragma once
#include <cstdint>

#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/Vec3.h"
#include "Code/streaming/CollisionShape.h"

// The triangle a vertical line test hit, in world space; kept per wheel or foot and re-tested cheaply.
struct CCollisionHitTriangle {
    CVec3 vertices[3];
    uint8_t valid;
    uint8_t lighting;
};

class CWorldEntity;

// One record of a camera sweep's obstacle list. A header (kind 0) names the entity whose hits follow; a triangle hit by
// the reversed capsule keeps its index bit-inverted (values above 32766).
struct CSweepObstacle {
    enum : uint8_t { KIND_ENTITY = 0, KIND_TRIANGLE = 1, KIND_SPHERE = 2, KIND_BOX = 3 };
    uint8_t kind;
    CWorldEntity* entity;
    uint16_t triangle;
    uint16_t sphere;
    uint16_t box;
};

// Collision tests over the primitives of CCollisionShape. Tests of one query share a best-so-far value (a fraction
// along the line from 1 down, or a squared distance from 1e24 down) and write a contact only when they improve it.
class CCollisionTests {
public:
    enum { NUM_CONTACT_SLOTS = 32, MAX_CONTACTS = 31 };
    enum { MAX_SPHERES_A = 128, MAX_SPHERES_B = 128, MAX_LINES_A = 16, MAX_BOXES = 64, MAX_TRIANGLES = 599 };

    static void Init();
    static void Shutdown();
    static void Update() {}

    // Yes-or-no tests
    static bool SphereTouchesBox(const CCollisionSphere& sphere, const CBoundingBox& box);
    static bool SphereTouchesTriangle(const CCollisionSphere& sphere, const CVec3* vertices, const CCollisionTriangle& tri);
    static bool LineTouchesSphere(const CCollisionLine& line, const CCollisionSphere& sphere);
    static bool LineTouchesBox(const CCollisionLine& line, const CBoundingBox& box);
    static bool LineTouchesTriangle(const CCollisionLine& line, const CVec3* vertices, const CCollisionTriangle& tri,
                                    const CCollisionTrianglePlane& plane);
    static bool PointInSphere(const CCollisionSphere& sphere, const CVec3& point);
    // The line from the origin along a unit direction against the sphere: false when it misses, else both crossings
    // (the near one may lie behind the origin).
    static bool RayHitsSphere(const CCollisionSphere& sphere, const CVec3& origin, const CVec3& dir, CVec3& nearPoint,
                              CVec3& farPoint);
    static bool SpheresOverlap(const CCollisionSphere& a, const CCollisionSphere& b);
    static bool SegmentsCross2D(const CVec3& p1, const CVec3& d1, const CVec3& p2, const CVec3& d2);

    // Contact tests
    static bool ProcessSphereSphere(const CCollisionSphere& a, const CCollisionSphere& b, CCollisionContact& contact,
                                    float& bestDistSq);
    static bool ProcessSphereBox(const CCollisionSphere& sphere, const CCollisionBox& box, CCollisionContact& contact,
                                 float& bestDistSq);
    static bool ProcessSphereTriangle(const CCollisionSphere& sphere, const CVec3* vertices, const CCollisionTriangle& tri,
                                      const CCollisionTrianglePlane& plane, CCollisionContact& contact, float& bestDistSq);
    static bool ProcessLineSphere(const CCollisionLine& line, const CCollisionSphere& sphere, CCollisionContact& contact,
                                  float& bestFraction);
    static bool ProcessLineBox(const CCollisionLine& line, const CCollisionBox& box, CCollisionContact& contact,
                               float& bestFraction);
    static bool ProcessLineTriangle(const CCollisionLine& line, const CVec3* vertices, const CCollisionTriangle& tri,
                                    const CCollisionTrianglePlane& plane, CCollisionContact& contact, float& bestFraction,
                                    CCollisionHitTriangle* hit = nullptr);

    // Shape-level tests; lines are in world space, shapes in the model space of their matrix.
    static bool TestLineOfSight(const CCollisionLine& line, const CPlacementMatrix& matrix, CCollisionShape& shape,
                                bool skipA, bool skipB);
    static bool ProcessLineOfSight(const CCollisionLine& line, const CPlacementMatrix& matrix, CCollisionShape& shape,
                                   CCollisionContact& contact, float& bestFraction, bool skipA, bool skipB);
    static bool ProcessVerticalLine(const CCollisionLine& line, const CPlacementMatrix& matrix, CCollisionShape& shape,
                                    CCollisionContact& contact, float& bestFraction, bool skipA,
                                    CCollisionHitTriangle* hit);
    // Triangles that gave a nearer hit in the line tests since the caller last zeroed it.
    static int32_t triangleHitCount;
    static bool RecheckVerticalTriangle(const CVec3& point, CVec3& out, CCollisionHitTriangle& hit, float bottomHeight);
    // contacts: 32 slots; lineContacts and lineValues: one per line (or disc) of shape A. Returns 0 to 31.
    static int32_t ShapeVsShape(const CPlacementMatrix& matrixA, CCollisionShape& shapeA,
                                const CPlacementMatrix& matrixB, CCollisionShape& shapeB, CCollisionContact* contacts,
                                CCollisionContact* lineContacts, float* lineValues, bool separateContacts);

    // Distances
    static float DistanceToSegment(const CVec3& start, const CVec3& end, const CVec3& point);
    static float DistanceSqToSegment(const CVec3& start, const CVec3& end, const CVec3& point);
    static float DistanceToLine(const CVec3& pointOnLine, const CVec3& direction, const CVec3& point);
    static float DistanceToLine2D(float lx, float ly, float dx, float dy, float px, float py);
    static float ProjectOnLine2D(float lx, float ly, float dx, float dy, float px, float py);
    static bool LineSphereIntersections(const CCollisionSphere& sphere, const CVec3& point, const CVec3& unitDir,
                                        CVec3& out1, CVec3& out2);
    static bool ClipSegmentToSphere(const CCollisionSphere& sphere, const CVec3& start, const CVec3& end, CVec3& entry,
                                    CVec3& exit);

    // Camera sweeps: a sphere swept from a start towards a target (a capsule) against the world.
    enum { MAX_SWEEP_RECORDS = 99, MAX_HIDDEN_ENTITIES = 32, SWEEP_VEHICLE_MEMORY = 30 };
    static constexpr float kSweepTolerance = 0.001f;
    static constexpr float kPedHideRadius = 1.0f;
    // The vehicle speed match: a vehicle whose squared speed difference from the player's reaches it is not swept.
    // Camera tests use the slow value; a look from a fast mover the fast one.
    static constexpr float kSlowSpeedMatch = 0.01f;
    static constexpr float kFastSpeedMatch = 1.0f;
    inline static float sweepSpeedMatch = kSlowSpeedMatch;
    static uint8_t sweepBuildings, sweepVehicles, sweepObjects, hidePeds;
    // The entity the sweeps pass through; none: the one the player's task refers to.
    static CWorldEntity* sweepIgnoredEntity;
    static CWorldEntity* sweepRememberedVehicle;
    static int32_t sweepRememberedCount;
    // The sphere radius used at the last clear fraction.
    static float sweepRadius;
    static int32_t sweepSectorMinX, sweepSectorMinY, sweepSectorMaxX, sweepSectorMaxY;

    static bool SweepCameraSphere(const CCollisionSphere& start, const CVec3& target, float& fraction,
                                  float lowestFraction);
    static bool GatherSweepObstacles(const CCollisionSphere& start, const CVec3& end);
    static bool SweepEntity(const CCollisionSphere& start, const CVec3& end, CWorldEntity* entity);
    static bool SweepBuildingsInSector(int32_t x, int32_t y, const CCollisionSphere& bounds,
                                       const CCollisionSphere& start, const CVec3& end);
    static bool SweepVehiclesInSector(int32_t x, int32_t y, const CCollisionSphere& bounds,
                                      const CCollisionSphere& start, const CVec3& end, const CVec3* playerSpeed);
    static bool SweepObjectsInSector(int32_t x, int32_t y, const CCollisionSphere& bounds,
                                     const CCollisionSphere& start, const CVec3& end);
    // count: records of input (terminator excluded); output gets at most MAX_SWEEP_RECORDS records and a terminator.
    static bool RetestSweepObstacles(const CCollisionSphere& start, const CVec3& displacement, int32_t count,
                                     const CSweepObstacle* input, int32_t& outCount, CSweepObstacle* output);
    static bool CapsuleTouchesSphere(const CCollisionSphere& start, const CCollisionSphere& end,
                                     const CCollisionSphere& sphere);
    static bool CapsuleTouchesTriangle(const CCollisionSphere& start, const CCollisionSphere& end,
                                       const CCollisionTriangle& tri, const CCollisionTrianglePlane& plane,
                                       const CVec3* vertices);
    static bool PointInTrianglePlane(const CVec3& point, const CVec3& normal, const CVec3& a, const CVec3& b,
                                     const CVec3& c);
    static float SegmentDistanceSq(const CVec3& start, const CVec3& direction, const CVec3& edgeStart,
                                   const CVec3& edgeEnd, float lengthSq);
    static bool HidePedsNearCamera(const CVec3& position, const CVec3& direction);
    static bool HidePedsInSector(int32_t x, int32_t y, const CVec3& position, const CVec3& direction);
    static void UnhidePeds();
    // The current obstacle list and its record count (terminator excluded).
    static const CSweepObstacle* SweepObstacles();
    static int32_t SweepObstacleCount();
};
