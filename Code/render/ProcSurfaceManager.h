#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CModelDef;
class CWorldEntity;

// One collision triangle near the camera whose surface asks for procedural objects, in world space.
struct CProcSurfaceTriangle {
    enum : uint8_t {
        FLAG_PLANT = 0x1,
        FLAG_PROCEDURAL = 0x2,
        FLAG_REGISTERED = 0x4,   // the procedural-object system holds it
    };
    static constexpr uint8_t kFreeSurface = 254;

    CVec3 vertices[3];
    CVec3 centroid;
    float radius;
    uint8_t surface;
    uint8_t light;
    uint8_t flags;
    CProcSurfaceTriangle* prev;
    CProcSurfaceTriangle* next;
};

// A watched entity: one triangle slot per triangle of its collision shape.
struct CProcSurfaceEntry {
    CWorldEntity* entity;          // tracked: cleared when the entity goes
    CProcSurfaceTriangle** slots;
    uint16_t triangleCount;
    CProcSurfaceEntry* prev;
    CProcSurfaceEntry* next;
};

// Keeps track of the collision triangles near the camera whose surface asks for procedural objects and hands them to
// the procedural-object system as they come within range, taking them back when they leave it.
class CProcSurfaceManager {
public:
    static constexpr int32_t kEntryCount = 40;
    static constexpr int32_t kTriangleCount = 256;
    static constexpr float kNearDistance = 100.0f;
    static constexpr float kScanRadius = 340.0f;
    static constexpr float kWatchLimit = 115600.0f;   // 340 squared
    static constexpr int32_t kEveryArea = 13;

    // Builds both free lists (releasing anything still held); true.
    static bool Init();
    // Per world update: the entity scan every 32nd call, one class of triangles in eight per call.
    static void Update(const CVec3& position);
    // A full rescan and an update of every triangle.
    static void Refresh(const CVec3& position);
    static void Scan(const CVec3& position);
    // Releases every entry and frees the texture dictionary slot "grass_pc".
    static void Shutdown();

    // The squared distance from the position to the surface of the entity's collision sphere (0 inside it is the
    // squared distance to the centre); above the watch limit for an entity without a shape.
    static float DistanceValue(CWorldEntity* entity, const CVec3& position);
    static const CProcSurfaceEntry* FindEntry(const CWorldEntity* entity);
    static int32_t CountActiveEntries();
    static int32_t CountTakenTriangles();

private:
    static void TakeEntry(CWorldEntity* entity, int32_t triangleCount);
    static void ReleaseEntry(CProcSurfaceEntry* entry);
    static void ReleaseTriangle(CProcSurfaceTriangle* triangle);
    static void ReleaseGoneEntries();
    // Class k in 0..7, or -1 for every triangle.
    static void UpdateEntry(CProcSurfaceEntry* entry, const CVec3& position, int32_t k);

    static CProcSurfaceEntry ms_entries[kEntryCount];
    static CProcSurfaceTriangle ms_triangles[kTriangleCount];
    static CProcSurfaceEntry* ms_freeEntries;
    static CProcSurfaceEntry* ms_activeEntries;
    static CProcSurfaceTriangle* ms_freeTriangles;
    static CProcSurfaceTriangle* ms_takenTriangles;
    static uint8_t ms_rescanCounter;
    static uint8_t ms_rotationCounter;
    static bool ms_initialised;
};

// Sets the model's procedural-surface flag when a triangle of its collision shape has a plant or procedural-object
// surface, clears it otherwise.
void MarkProceduralSurfaceModel(CModelDef* model);

// The game application's names for the surface scan; drawing belongs to the procedural objects.
class CProceduralGrass {
public:
    static void Update(const CVec3& cameraPosition) { CProcSurfaceManager::Update(cameraPosition); }
    static void Render();
    static void Shutdown() { CProcSurfaceManager::Shutdown(); }
};
