#pragma once
#include <cstdint>

#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgList.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgPlugin.h"

struct SgAtomic;
struct SgCamera;
struct SgClump;
struct SgLight;
struct SgMeshHeader;
struct SgPipeline;
struct SgResourceEntry;

// The world: lights, cameras and clumps over a tree of sectors. Atomics and local lights in a world are tied to every
// sector their bounds reach; a camera in a world lists the sectors inside its frustum each time its frame changes.

enum : int32_t { SG_SECTOR_ATOMIC = -1, SG_SECTOR_PLANE_X = 0, SG_SECTOR_PLANE_Y = 4, SG_SECTOR_PLANE_Z = 8 };

struct SgWorldSector {
    int32_t type;
};

struct SgSectorPolygon {
    uint16_t matIndex;   // relative to the sector's material window base
    uint16_t vertIndex[3];
};

struct SgAtomicSector {
    int32_t type;        // -1
    SgSectorPolygon* polygons;
    SgV3d* vertices;
    SgV3d* normals;
    SgTexCoords* texCoords[SG_MAX_TEXCOORD_SETS];
    SgRGBA* preLitLum;
    SgResourceEntry* instance;
    SgLink collisionAtomics;
    SgLink otherAtomics;
    SgLink lights;
    SgBBox boundingBox;
    SgBBox tightBoundingBox;
    SgMeshHeader* mesh;
    SgPipeline* pipeline;
    uint16_t matListWindowBase;
    uint16_t numVertices;
    uint16_t numPolygons;
    // sector extension data follows
};

struct SgPlaneSector {
    int32_t type;        // split axis as the byte offset of the component: 0 x, 4 y, 8 z
    float value;
    SgWorldSector* left;   // below the plane
    SgWorldSector* right;
    float leftValue;       // highest extent of the left subtree along the axis
    float rightValue;      // lowest extent of the right subtree
};

struct SgWorld;
using SgWorldSectorCallback = SgAtomicSector* (*)(SgAtomicSector* sector);

struct SgWorld {
    SgObject object;     // type 7
    uint32_t flags;
    int32_t renderOrder; // 2: visible sectors back to front
    SgMaterialList matList;
    SgWorldSector* rootSector;
    int32_t numTexCoordSets;
    int32_t numClumps;
    SgLink* currentClumpLink;
    SgLink clumps;
    SgLink localLights;
    SgLink globalLights;
    SgV3d origin;
    SgBBox boundingBox;
    SgWorldSectorCallback renderCallback;
    SgPipeline* pipeline;
    // world extension data follows
};

enum : uint32_t { SG_WORLD_TRISTRIP = 0x01, SG_WORLD_NATIVE = 0x01000000 };
constexpr int32_t SG_WORLD_RENDER_BACK_TO_FRONT = 2;
enum : int32_t { SG_ERR_CLUMP_IN_WORLD = 3 };

// A tie between a sector and an atomic or a light.
struct SgTie {
    SgLink inSector;
    void* object;
    SgLink inObject;
    SgAtomicSector* sector;
};

extern SgPluginRegistry sgWorldRegistry;
extern SgPluginRegistry sgWorldSectorRegistry;

// Registers the scene-object modules and plug-ins in order; 1 on success. Call once between engine init and open.
int32_t SgWorldPluginAttach();

SgWorld* SgWorldCreate(const SgBBox* boundingBox);
int32_t SgWorldDestroy(SgWorld* world);
SgWorld* SgWorldAddCamera(SgWorld* world, SgCamera* camera);
SgWorld* SgWorldRemoveCamera(SgWorld* world, SgCamera* camera);
SgWorld* SgWorldAddLight(SgWorld* world, SgLight* light);
SgWorld* SgWorldRemoveLight(SgWorld* world, SgLight* light);
SgWorld* SgWorldAddClump(SgWorld* world, SgClump* clump);
SgWorld* SgWorldBuildSectorMeshes(SgWorld* world);
SgWorld* SgAtomicGetWorld(const SgAtomic* atomic);
SgWorld* SgClumpGetWorld(const SgClump* clump);
SgWorld* SgLightGetWorld(const SgLight* light);
SgWorld* SgCameraGetWorld(const SgCamera* camera);
SgWorld* SgWorldSectorGetWorld(const SgWorldSector* sector);

// The sectors a camera in a world saw at its last frame change.
int32_t SgCameraGetNumVisibleSectors(const SgCamera* camera);
SgAtomicSector* SgCameraGetVisibleSector(const SgCamera* camera, int32_t index);
// Ties of an atomic or light (for queries and tests).
int32_t SgAtomicGetNumTies(const SgAtomic* atomic);
int32_t SgLightGetNumTies(const SgLight* light);
int32_t SgSectorGetNumTies(const SgAtomicSector* sector, int32_t list);   // 0 collision, 1 other, 2 lights

int32_t SgWorldRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                              SgPluginObjectFn destructor, SgPluginCopyFn copy);
int32_t SgWorldRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                    SgPluginStreamSizeFn size);
int32_t SgWorldSectorRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                                    SgPluginObjectFn destructor, SgPluginCopyFn copy);
int32_t SgWorldSectorRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                          SgPluginStreamSizeFn size);
