#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/worldfx/IntrusiveList.h"

struct CProcSurfaceTriangle;
class CWorldEntity;

// One object placed on a surface triangle near the camera.
struct CProceduralPlacement : CIntrusiveListNode {
    CWorldEntity* entity = nullptr;   // a building, or an object of owner kind 5
    CProcSurfaceTriangle* triangle = nullptr;
    uint8_t aligned = 0;   // holds a pool matrix tilted with the ground
};

// What is scattered on one surface.
struct CProceduralDefinition {
    uint8_t surface = 0;
    int32_t model = -1;   // -1: the model was not found; the definition places nothing
    float spacing = 1.0f;
    float density = 1.0f;   // 1 / spacing squared
    float minDistance2 = 0.0f;
    float rotationMin = 0.0f, rotationMax = 0.0f;   // radians
    float scaleMin = 1.0f, scaleMax = 1.0f;
    float heightScaleMin = 1.0f, heightScaleMax = 1.0f;
    float offsetMin = 0.0f, offsetMax = 0.0f;
    uint8_t align = 0;
    float grid = 0.0f;   // 0 random placement, otherwise a regular grid
    CIntrusiveList placements;
};

// Small scenery scattered on the collision triangles near the camera by surface, from "data\\procobj.dat". A
// triangle seeds its own placement, so the same triangle always gets the same objects.
class CProceduralObjects {
public:
    static constexpr int32_t kDefinitionCount = 128;
    static constexpr int32_t kPlacementCount = 512;
    static constexpr int32_t kAlignedLimit = 200;
    static constexpr float kMaxMinDistance = 80.0f;
    static constexpr float kAlignNormalZ = 0.95f;
    // The most grid points one definition's walk over one triangle looks at.
    static constexpr int32_t kMaxGridPoints = 1 << 20;
    static constexpr uint64_t kEntityFlagSurfaceBit15 = 0x100000;
    static constexpr uint64_t kEntityFlagProcedural = 0x4000000;

    // Every record free, the definitions read from "data\\procobj.dat", no aligned matrix in use.
    static void Init();
    // Every placement removed from the world and deleted; the free list is emptied (Init refills it).
    static void Shutdown();
    // The per-frame step: nothing.
    static void Update() {}
    // Populates the triangle from every definition of its surface; the number placed (8 bits).
    static uint8_t PlaceOnTriangle(CProcSurfaceTriangle* triangle);
    // Removes what was placed on the triangle.
    static void RemoveForTriangle(CProcSurfaceTriangle* triangle);

    // One data line of the file: false when it was not taken (full, too few values, or a spacing of 0 or less).
    static bool ReadDefinitionLine(const char* line);
    static int32_t PlaceOnDefinition(CProceduralDefinition& definition, CProcSurfaceTriangle* triangle);
    static bool CreateObject(CProceduralDefinition& definition, CProcSurfaceTriangle* triangle, float x, float y,
                             float z, const CVec3& normal);

    static CProceduralDefinition ms_definitions[kDefinitionCount];
    static int32_t ms_definitionCount;
    static CProceduralPlacement ms_records[kPlacementCount];
    static CIntrusiveList ms_free;
    static int32_t ms_alignedCount;

private:
    static void Unplace(CProceduralPlacement* record);
};
