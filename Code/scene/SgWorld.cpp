/*
 * Builds and tears down worlds, each a tree of splitting planes with atomic sectors as leaves, and
 * keeps track of which objects reach which sectors. SgWorldPluginAttach reserves an extension
 * block in cameras, atomics, clumps and lights and must run before such objects are created.
 * Adding an object to a world records the world in that block and marks the object's frame dirty.
 * The hooked sync functions then walk the tree, tying atomics and local lights to sectors or
 * listing the sectors a camera sees. Each tie sits in two lists, so either end can drop it.
 */
#include "Code/scene/SgWorld.h"

#include <cstring>
#include <initializer_list>

#include "Code/render/SgDevicePipelines.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgLight.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgMesh.h"
#include "Code/scene/SgPipeline.h"

// currentSize starts at the bare struct size and grows with registered plug-ins. SgWorldCreate
// allocates that many bytes, so a plug-in added later has no room in worlds that already exist.
SgPluginRegistry sgWorldRegistry = SgRegistryMake(sizeof(SgWorld));
SgPluginRegistry sgWorldSectorRegistry = SgRegistryMake(sizeof(SgAtomicSector));

namespace {

constexpr uint32_t kPluginWorldSector = 0x50A;
constexpr uint32_t kPluginWorldModule = 0x507;
constexpr uint32_t kPluginCounter = 0x50B;
constexpr uint32_t kPluginWorld = 0x509;
// Slots in the fixed stacks of the tree walks. Popping a plane and pushing both children adds one
// entry net, so 64 slots hold a path of 63 nested planes.
constexpr int32_t kStackDepth = 64;
constexpr int32_t kVisibleGrowth = 50;

// Record of one live world. SgWorldCreate links it into WorldModule::worlds, which is what lets
// SgWorldSectorGetWorld search all worlds for a sector.
struct WorldListEntry {
    SgWorld* world;
    // Size of the world's allocation, plug-in data included, as it was when the world was created.
    int32_t recordSize;
    SgLink link;
};

struct WorldModule {
    SgFreeList* entries;
    SgLink worlds;
};

// Pools for SgTie records, one for atomics and one for lights. A tie must go back to the pool it
// came from.
struct EngineExt {
    SgFreeList* atomicTies;
    SgFreeList* lightTies;
};

struct CameraExt {
    // The camera owns this array but not the sectors it points to. The first count entries are
    // valid, and count never exceeds capacity.
    SgAtomicSector** sectors;
    int32_t capacity;
    int32_t count;
    SgWorld* world;
    // The hooks found on the camera at construction. The replacements call them, so earlier
    // behaviour is chained rather than lost.
    SgCameraCallback savedBegin;
    SgCameraCallback savedEnd;
    SgFrameObjectSyncFn savedSync;
};

struct AtomicExt {
    // Set through the atomic's clump by SgWorldAddClump. While it is null, AtomicTieSync makes no
    // ties.
    SgWorld* world;
    SgFrameObjectSyncFn savedSync;
};

struct ClumpExt {
    // Non-null exactly while the clump is linked in that world's clumps list. SgWorldAddClump
    // relies on this to refuse a second insertion.
    SgWorld* world;
};

struct LightExt {
    SgWorld* world;
    SgFrameObjectSyncFn savedSync;
};

// Byte offsets of the extension blocks, with -1 meaning not registered. They are shared by all
// objects of a kind and set in SgWorldPluginAttach.
int32_t s_moduleOffset = -1;
int32_t s_engineExt = -1;
int32_t s_cameraExt = -1;
int32_t s_atomicExt = -1;
int32_t s_clumpExt = -1;
int32_t s_lightExt = -1;
int32_t s_sectorOpens = 0;
int32_t s_counterOpens = 0;

// Finds an extension block by adding its byte offset to the object's address. The offset must be a
// registered one, as -1 would point before the object. Const is dropped so that the getters and
// the mutating code can share the accessors.
template <typename T>
T* Ext(const void* object, int32_t offset)
{
    return reinterpret_cast<T*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(object)) + offset);
}

CameraExt* CamExt(const SgCamera* c) { return Ext<CameraExt>(c, s_cameraExt); }
AtomicExt* AtExt(const SgAtomic* a) { return Ext<AtomicExt>(a, s_atomicExt); }
ClumpExt* ClExt(const SgClump* c) { return Ext<ClumpExt>(c, s_clumpExt); }
LightExt* LiExt(const SgLight* l) { return Ext<LightExt>(l, s_lightExt); }
WorldModule* WorldData() { return static_cast<WorldModule*>(SgEngineData(s_moduleOffset)); }
// The offsets are kept from the last attach, but the registries forget every plug-in when the engine terminates:
// the public getters must not read a later engine's objects (opened without this module) at the old offsets.
bool Registered(int32_t offset, int32_t (*lookup)(uint32_t)) { return offset >= 0 && lookup(kPluginWorld) == offset; }
// Null before the engine extension is registered. The atomic and light destructors check for this
// and then unlink ties without returning them to a pool.
EngineExt* Engine() { return s_engineExt >= 0 ? static_cast<EngineExt*>(SgEngineData(s_engineExt)) : nullptr; }

// Tests one bit of the type: 0x81 counts as local, 0x01 does not. Local lights are tied to the
// sectors around them, while the others just go on the world's globalLights list.
bool IsLocal(const SgLight* light) { return (SgLightGetType(light) & 0x80) != 0; }

// Reads the coordinate a plane splits on. An offset that is neither the X nor the Y constant
// selects z.
float Component(const SgV3d& v, int32_t axisOffset)
{
    return axisOffset == SG_SECTOR_PLANE_X ? v.x : axisOffset == SG_SECTOR_PLANE_Y ? v.y : v.z;
}

// Modules

void* SectorOpen(void* engine, int32_t, int32_t) { return s_sectorOpens++, engine; }
void* SectorClose(void* engine, int32_t, int32_t) { return s_sectorOpens--, engine; }
void* CounterOpen(void* engine, int32_t, int32_t) { return s_counterOpens++, engine; }
void* CounterClose(void* engine, int32_t, int32_t) { return s_counterOpens--, engine; }

// Sets up the pool and the list of worlds, then the device side. A null return reports failure,
// and whatever was acquired by then has been released.
void* WorldModuleOpen(void* engine, int32_t offset, int32_t)
{
    auto* m = reinterpret_cast<WorldModule*>(static_cast<uint8_t*>(engine) + offset);
    m->entries = SgFreeListCreate(sizeof(WorldListEntry), 8, 8, 1, nullptr);
    if (!m->entries)
        return nullptr;
    SgLinkInit(&m->worlds);
    if (!SgDeviceWorldOpen()) {
        SgFreeListDestroy(m->entries);
        // Cleared so that WorldModuleClose, if it runs after this failure, does not destroy the
        // pool a second time.
        m->entries = nullptr;
        return nullptr;
    }
    return engine;
}

void* WorldModuleClose(void* engine, int32_t offset, int32_t)
{
    auto* m = reinterpret_cast<WorldModule*>(static_cast<uint8_t*>(engine) + offset);
    SgDeviceWorldClose();
    if (m->entries)
        SgFreeListDestroy(m->entries);
    m->entries = nullptr;
    return engine;
}

// Opens both tie pools or neither: if the second fails, the first is destroyed and both pointers
// end up null.
void* EngineExtOpen(void* engine, int32_t offset, int32_t)
{
    auto* e = reinterpret_cast<EngineExt*>(static_cast<uint8_t*>(engine) + offset);
    e->atomicTies = SgFreeListCreate(sizeof(SgTie), 256, 8, 1, nullptr);
    e->lightTies = e->atomicTies ? SgFreeListCreate(sizeof(SgTie), 32, 8, 1, nullptr) : nullptr;
    if (!e->lightTies) {
        if (e->atomicTies)
            SgFreeListDestroy(e->atomicTies);
        e->atomicTies = nullptr;
        return nullptr;
    }
    // Starts at 1 so that a new atomic, which is stamped with the counter minus one, begins at 0
    // instead of wrapping round.
    static_cast<SgEngine*>(engine)->renderFrame = 1;
    return engine;
}

void* EngineExtClose(void* engine, int32_t offset, int32_t)
{
    auto* e = reinterpret_cast<EngineExt*>(static_cast<uint8_t*>(engine) + offset);
    if (e->atomicTies)
        SgFreeListDestroy(e->atomicTies);
    if (e->lightTies)
        SgFreeListDestroy(e->lightTies);
    *e = EngineExt{};
    return engine;
}

// Ties

void FreeTies(SgLink* objectTies, SgFreeList* list)
{
    // Takes the first tie until none is left, because each removal changes the list being walked.
    // Both links must be undone before the record goes back to the pool, or the sector's list
    // would run through freed memory. With a null pool the ties are unlinked and nothing more.
    while (!SgLinkIsEmpty(objectTies)) {
        SgTie* tie = SG_LINK_OWNER(objectTies->next, SgTie, inObject);
        SgLinkRemove(&tie->inSector);
        SgLinkRemove(&tie->inObject);
        if (list)
            SgFreeListFree(list, tie);
    }
}

// Records that one object reaches one sector. An object may have many ties and so may a sector,
// hence a separate record with a link for each side. If no record can be had, neither list is
// touched.
bool Tie(SgFreeList* list, SgLink* sectorList, SgLink* objectTies, void* object, SgAtomicSector* sector)
{
    auto* tie = static_cast<SgTie*>(list ? SgFreeListAlloc(list) : nullptr);
    if (!tie)
        return false;
    tie->object = object;
    tie->sector = sector;
    SgLinkAddFront(sectorList, &tie->inSector);
    SgLinkAddFront(objectTies, &tie->inObject);
    return true;
}

// Visits every atomic sector the box reaches.
template <typename Fn>
void QueryBox(SgWorldSector* root, const SgBBox& box, Fn&& hit)
{
    // Depth-first walk with an explicit stack. Only the planes are tested, not the leaf's own
    // bounding box, so a world with a single root sector reports that sector for any box.
    SgWorldSector* stack[kStackDepth];
    int32_t top = 0;
    stack[top++] = root;
    while (top > 0) {
        SgWorldSector* s = stack[--top];
        if (!s)
            continue;
        if (s->type == SG_SECTOR_ATOMIC) {
            hit(reinterpret_cast<SgAtomicSector*>(s));
            continue;
        }
        auto* plane = reinterpret_cast<SgPlaneSector*>(s);
        // The two sides have separate limits, so they may overlap. With leftValue 10 and
        // rightValue 8, a box from 7 to 9 goes both ways (7 < 10, 9 > 8), while one from 10 to 12
        // goes right alone, since 10 < 10 is false.
        const bool left = Component(box.inf, plane->type) < plane->leftValue;
        const bool right = Component(box.sup, plane->type) > plane->rightValue;
        // right pushed first so the left child is visited first
        if (right && top < kStackDepth)
            stack[top++] = plane->right;
        if (left && top < kStackDepth)
            stack[top++] = plane->left;
    }
}

// Box around a sphere, with the upper corner first to match the member order of SgBBox. It is
// larger than the sphere, so queries may return sectors the sphere itself misses.
SgBBox SphereBox(const SgV3d& c, float r)
{
    return SgBBox{{c.x + r, c.y + r, c.z + r}, {c.x - r, c.y - r, c.z - r}};
}

// Replaces the atomic's sync hook and rebuilds its sector ties. The earlier hook runs first, and a
// null from it stops the work with the old ties still in place.
SgFrameObject* AtomicTieSync(SgFrameObject* object)
{
    auto* atomic = reinterpret_cast<SgAtomic*>(object);
    AtomicExt* ext = AtExt(atomic);
    if (ext->savedSync && !ext->savedSync(object))
        return nullptr;
    SgWorld* world = ext->world;
    if (!world)
        return object;
    SgFreeList* list = Engine()->atomicTies;
    // The old ties must go before the query, otherwise each sync would tie the atomic to the same
    // sectors again.
    FreeTies(&atomic->sectorTies, list);
    const SgSphere* sphere = SgAtomicGetWorldBoundingSphere(atomic);
    // Read at this moment to choose the sector list, so changing the flag on an atomic takes
    // effect at its next sync.
    const bool collision = (atomic->base.object.flags & SG_ATOMIC_COLLISION_TEST) != 0;
    QueryBox(world->rootSector, SphereBox(sphere->center, sphere->radius), [&](SgAtomicSector* sector) {
        Tie(list, collision ? &sector->collisionAtomics : &sector->otherAtomics, &atomic->sectorTies, atomic, sector);
    });
    return object;
}

// Counterpart of AtomicTieSync for lights. A failure of the earlier hook raises an error but still
// returns the object, where the atomic version returns null.
SgFrameObject* LightTieSync(SgFrameObject* object)
{
    auto* light = reinterpret_cast<SgLight*>(object);
    LightExt* ext = LiExt(light);
    if (ext->savedSync && !ext->savedSync(object)) {
        SgErrorRaise(0, SG_ERR_MISSING_ARGUMENT);
        return object;
    }
    SgFrame* frame = SgLightGetFrame(light);
    // Lights that are not local live on the world's global list and need no ties. A light without
    // a frame has no position to query with.
    if (!ext->world || !IsLocal(light) || !frame)
        return object;
    SgFreeList* list = Engine()->lightTies;
    FreeTies(&light->sectorTies, list);
    const SgV3d position = SgFrameGetWorldMatrix(frame)->pos;
    QueryBox(ext->world->rootSector, SphereBox(position, light->radius), [&](SgAtomicSector* sector) {
        Tie(list, &sector->lights, &light->sectorTies, light, sector);
    });
    return object;
}

// Visible sectors

bool SectorInFrustum(const SgCamera* camera, const SgAtomicSector* sector)
{
    // Rejects a sector as soon as its box lies wholly outside one plane. A box can pass all the
    // planes and still miss the frustum near an edge, so the test may keep too much but does not
    // drop a visible sector.
    for (const SgFrustumPlane& plane : camera->frustumPlanes) {
        // Picks the corner reaching furthest to the inner side, as the closest flags follow the
        // signs of the normal. With normal (1,0,0) and distance 10, a box from x 12 to 20 gives 12
        // - 10 = 2 and is rejected, while one from 8 to 20 gives -2 and stays.
        const SgV3d corner = {plane.closestX ? sector->boundingBox.inf.x : sector->boundingBox.sup.x,
                              plane.closestY ? sector->boundingBox.inf.y : sector->boundingBox.sup.y,
                              plane.closestZ ? sector->boundingBox.inf.z : sector->boundingBox.sup.z};
        if (SgV3dDot(plane.normal, corner) - plane.distance > 0.0f)
            return false;
    }
    return true;
}

bool AppendVisible(CameraExt* ext, SgAtomicSector* sector)
{
    // Capacity grows in steps of 50: 0, 50, 100. The array is kept between syncs, so a camera that
    // sees a similar number of sectors soon stops reallocating.
    if (ext->count == ext->capacity) {
        const int32_t grown = ext->capacity + kVisibleGrowth;
        const size_t bytes = sizeof(SgAtomicSector*) * static_cast<size_t>(grown);
        // Held in a local until checked, so a failed allocation leaves the old array and its
        // contents in ext.
        auto* array = static_cast<SgAtomicSector**>(SgRealloc(ext->sectors, bytes));
        if (!array) {
            SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
            return false;
        }
        ext->sectors = array;
        ext->capacity = grown;
    }
    ext->sectors[ext->count++] = sector;
    return true;
}

// Replaces the camera's sync hook and refills its list of visible sectors. The earlier hook goes
// first, and if it returns null the previous list stays as it was.
SgFrameObject* CameraVisibleSync(SgFrameObject* object)
{
    auto* camera = reinterpret_cast<SgCamera*>(object);
    CameraExt* ext = CamExt(camera);
    if (ext->savedSync && !ext->savedSync(object))
        return nullptr;
    SgWorld* world = ext->world;
    if (!world)
        return object;
    // Empties the list but keeps the allocation for reuse.
    ext->count = 0;
    const SgBBox& box = camera->frustumBoundBox;
    SgFrame* frame = SgCameraGetFrame(camera);
    const SgV3d eye = frame ? SgFrameGetWorldMatrix(frame)->pos : SgV3d{0, 0, 0};
    SgWorldSector* stack[kStackDepth];
    int32_t top = 0;
    stack[top++] = world->rootSector;
    while (top > 0) {
        SgWorldSector* s = stack[--top];
        if (!s)
            continue;
        if (s->type == SG_SECTOR_ATOMIC) {
            auto* sector = reinterpret_cast<SgAtomicSector*>(s);
            // When the list cannot grow, the walk stops and the sectors found so far remain
            // usable.
            if (SectorInFrustum(camera, sector) && !AppendVisible(ext, sector))
                break;
            continue;
        }
        auto* plane = reinterpret_cast<SgPlaneSector*>(s);
        const bool below = Component(box.inf, plane->type) < plane->leftValue;
        const bool above = Component(box.sup, plane->type) > plane->rightValue;
        // Order matters just when both sides are reached. With plane value 5 and the eye at 7, the
        // right child is near and the left is far, so back to front visits left first.
        if (below && above) {
            const bool cameraRight = Component(eye, plane->type) > plane->value;
            SgWorldSector* nearSide = cameraRight ? plane->right : plane->left;
            SgWorldSector* farSide = cameraRight ? plane->left : plane->right;
            SgWorldSector* first = world->renderOrder == SG_WORLD_RENDER_BACK_TO_FRONT ? farSide : nearSide;
            SgWorldSector* second = first == nearSide ? farSide : nearSide;
            if (top + 2 <= kStackDepth) {
                // The stack returns the last entry first, so the child to visit first is pushed
                // second.
                stack[top++] = second;
                stack[top++] = first;
            }
        } else if (below) {
            // A single push needs no bound check, because the pop at the top of the loop has just
            // freed a slot.
            stack[top++] = plane->left;
        } else {
            // Also taken when the box falls in a gap between the two limits. The frustum test on
            // each leaf still decides what is listed.
            stack[top++] = plane->right;
        }
    }
    return object;
}

// Publishes the camera's world before calling the earlier hook, so that hook and later sector
// rendering can read currentWorld. The new frame number also marks everything stamped before as
// not yet drawn in this frame.
SgCamera* CameraBegin(SgCamera* camera)
{
    CameraExt* ext = CamExt(camera);
    sgEngine->currentWorld = ext->world;
    sgEngine->renderFrame++;
    return ext->savedBegin ? ext->savedBegin(camera) : camera;
}

SgCamera* CameraEnd(SgCamera* camera)
{
    CameraExt* ext = CamExt(camera);
    // Cleared before the earlier hook runs, so that hook sees no current world.
    sgEngine->currentWorld = nullptr;
    return ext->savedEnd ? ext->savedEnd(camera) : camera;
}

// Extension callbacks

void* CameraConstruct(void* object, int32_t, int32_t)
{
    auto* camera = static_cast<SgCamera*>(object);
    CameraExt* ext = CamExt(camera);
    *ext = CameraExt{nullptr, 0, 0, nullptr, camera->beginUpdate, camera->endUpdate, camera->base.sync};
    // Installed after the old hooks were saved in ext. The other way round, CameraBegin would find
    // itself in savedBegin and call itself without end.
    camera->beginUpdate = CameraBegin;
    camera->endUpdate = CameraEnd;
    camera->base.sync = CameraVisibleSync;
    return object;
}

void* CameraDestruct(void* object, int32_t, int32_t)
{
    auto* camera = static_cast<SgCamera*>(object);
    CameraExt* ext = CamExt(camera);
    if (ext->sectors)
        SgFree(ext->sectors);
    ext->sectors = nullptr;
    ext->capacity = ext->count = 0;
    camera->beginUpdate = ext->savedBegin;
    camera->endUpdate = ext->savedEnd;
    camera->base.sync = ext->savedSync;
    return object;
}

void* CameraCopy(void* dst, const void* src, int32_t, int32_t)
{
    auto* camera = static_cast<SgCamera*>(dst);
    CameraExt* ext = CamExt(camera);
    // The copy starts with no array of its own. Sharing the source's pointer would make both
    // cameras free it in CameraDestruct.
    ext->sectors = nullptr;
    ext->capacity = ext->count = 0;
    ext->world = CamExt(static_cast<const SgCamera*>(src))->world;
    if (ext->world) {
        // The copied camera has a world but an empty list, and marking its frame dirty gets
        // CameraVisibleSync to fill it.
        if (SgFrame* frame = SgCameraGetFrame(camera))
            SgFrameMarkDirty(frame);
    }
    return dst;
}

void* WorldAtomicConstruct(void* object, int32_t, int32_t)
{
    auto* atomic = static_cast<SgAtomic*>(object);
    AtomicExt* ext = AtExt(atomic);
    ext->world = nullptr;
    ext->savedSync = atomic->base.sync;
    atomic->base.sync = AtomicTieSync;
    // One behind the engine's counter, so the new atomic does not look as if it was drawn in the
    // current frame. The value is cut to 16 bits, so a counter of 65537 gives 0.
    atomic->renderFrame = static_cast<uint16_t>(sgEngine->renderFrame - 1);
    return object;
}

void* AtomicDestruct(void* object, int32_t, int32_t)
{
    auto* atomic = static_cast<SgAtomic*>(object);
    EngineExt* engine = Engine();
    FreeTies(&atomic->sectorTies, engine ? engine->atomicTies : nullptr);
    atomic->base.sync = AtExt(atomic)->savedSync;
    return object;
}

// A copied atomic does not inherit the world. It gets one when its clump is added, which for a
// copied clump happens in ClumpCopy.
void* WorldAtomicCopy(void* dst, const void*, int32_t, int32_t) { return dst; }

void* ClumpConstruct(void* object, int32_t, int32_t)
{
    ClExt(static_cast<SgClump*>(object))->world = nullptr;
    return object;
}

// A clump destroyed while in a world leaves the world's clump list.
void* ClumpDestruct(void* object, int32_t, int32_t)
{
    auto* clump = static_cast<SgClump*>(object);
    ClumpExt* ext = ClExt(clump);
    if (ext->world) {
        // The world's clump cursor may rest on this clump. It is moved on before the unlink so
        // that it does not point into a destroyed object.
        if (ext->world->currentClumpLink == &clump->inWorld)
            ext->world->currentClumpLink = clump->inWorld.next;
        SgLinkRemove(&clump->inWorld);
        ext->world->numClumps--;
        ext->world = nullptr;
    }
    return object;
}

void* ClumpCopy(void* dst, const void* src, int32_t, int32_t)
{
    auto* clump = static_cast<SgClump*>(dst);
    // Must be null before the call below, since SgWorldAddClump refuses a clump that already has a
    // world.
    ClExt(clump)->world = nullptr;
    if (SgWorld* world = ClExt(static_cast<const SgClump*>(src))->world)
        SgWorldAddClump(world, clump);
    return dst;
}

// Puts the light on one of the world's two lists. A local light also has its frame marked dirty so
// that LightTieSync ties it to sectors. The caller sets the world in LightExt.
void LinkLight(SgWorld* world, SgLight* light)
{
    if (IsLocal(light)) {
        if (SgFrame* frame = SgLightGetFrame(light))
            SgFrameMarkDirty(frame);
        SgLinkAddFront(&world->localLights, &light->inWorld);
    } else {
        SgLinkAddFront(&world->globalLights, &light->inWorld);
    }
}

void UnlinkLight(SgLight* light)
{
    // A null next means the light is on no list. Resetting both pointers afterwards keeps that
    // test true and makes a repeated call do nothing.
    if (light->inWorld.next)
        SgLinkRemove(&light->inWorld);
    light->inWorld.next = light->inWorld.prev = nullptr;
}

void* LightConstruct(void* object, int32_t, int32_t)
{
    auto* light = static_cast<SgLight*>(object);
    LightExt* ext = LiExt(light);
    ext->world = nullptr;
    ext->savedSync = light->base.sync;
    light->base.sync = LightTieSync;
    return object;
}

// A light destroyed while in a world leaves the world's light list too.
void* LightDestruct(void* object, int32_t, int32_t)
{
    auto* light = static_cast<SgLight*>(object);
    EngineExt* engine = Engine();
    FreeTies(&light->sectorTies, engine ? engine->lightTies : nullptr);
    UnlinkLight(light);
    LiExt(light)->world = nullptr;
    return object;
}

void* LightCopy(void* dst, const void* src, int32_t, int32_t)
{
    auto* light = static_cast<SgLight*>(dst);
    LightExt* ext = LiExt(light);
    ext->world = LiExt(static_cast<const SgLight*>(src))->world;
    if (ext->world)
        LinkLight(ext->world, light);
    return dst;
}

// Sector tree destruction

void DestroySector(SgWorldSector* root)
{
    SgWorldSector* stack[kStackDepth];
    int32_t top = 0;
    stack[top++] = root;
    EngineExt* engine = Engine();
    while (top > 0) {
        SgWorldSector* s = stack[--top];
        if (!s)
            continue;
        if (s->type != SG_SECTOR_ATOMIC) {
            auto* plane = reinterpret_cast<SgPlaneSector*>(s);
            if (top + 2 <= kStackDepth) {
                // The children are read from the plane, so they have to be pushed before it is
                // freed.
                stack[top++] = plane->right;
                stack[top++] = plane->left;
            }
            SgFree(plane);
            continue;
        }
        auto* sector = reinterpret_cast<SgAtomicSector*>(s);
        if (sector->instance)
            SgResourceFree(sector->instance);
        if (sector->mesh)
            SgMeshHeaderDestroy(sector->mesh);
        for (SgLink* list : {&sector->collisionAtomics, &sector->otherAtomics, &sector->lights}) {
            while (!SgLinkIsEmpty(list)) {
                // Ties are found here through their sector link, where FreeTies goes through the
                // object link. Both links are removed, so surviving objects keep no tie to a freed
                // sector.
                SgTie* tie = SG_LINK_OWNER(list->next, SgTie, inSector);
                SgLinkRemove(&tie->inSector);
                SgLinkRemove(&tie->inObject);
                SgFreeList* freeList = list == &sector->lights ? engine->lightTies : engine->atomicTies;
                SgFreeListFree(freeList, tie);
            }
        }
        // Plug-in destructors run while the vertex and polygon arrays still exist, so they can
        // read them.
        SgRegistryDestruct(&sgWorldSectorRegistry, sector);
        SgFree(sector->polygons);
        SgFree(sector->vertices);
        SgFree(sector->normals);
        SgFree(sector->preLitLum);
        for (SgTexCoords* t : sector->texCoords)
            SgFree(t);
        SgFree(sector);
    }
}

// Compares addresses, before looking at the type, so plane sectors are found as well as atomic
// ones.
bool ContainsSector(const SgWorldSector* root, const SgWorldSector* target)
{
    const SgWorldSector* stack[kStackDepth];
    int32_t top = 0;
    stack[top++] = root;
    while (top > 0) {
        const SgWorldSector* s = stack[--top];
        if (!s)
            continue;
        if (s == target)
            return true;
        if (s->type != SG_SECTOR_ATOMIC && top + 2 <= kStackDepth) {
            const auto* plane = reinterpret_cast<const SgPlaneSector*>(s);
            stack[top++] = plane->right;
            stack[top++] = plane->left;
        }
    }
    return false;
}

// Render callback given to new worlds. It uses the sector's own pipeline, then the one of the
// current world, then the default. An empty sector counts as success without drawing anything, and
// null means failure.
SgAtomicSector* DefaultSectorRender(SgAtomicSector* sector)
{
    if (sector->numPolygons == 0)
        return sector;
    SgPipeline* pipeline = sector->pipeline;
    if (!pipeline && sgEngine->currentWorld)
        pipeline = sgEngine->currentWorld->pipeline;
    if (!pipeline)
        pipeline = SgPipelineGetDefaultWorldSector();
    return pipeline && SgPipelineExecute(pipeline, sector, 1) ? sector : nullptr;
}

} // namespace

int32_t SgWorldPluginAttach()
{
    // A braced list is evaluated from left to right, so the modules attach before the extensions
    // that build on them, and native data plug-ins are registered before their stream callbacks.
    // All steps run even if one fails; the loop afterwards looks for a negative result.
    const int32_t steps[] = {
        SgMaterialModuleAttach(),
        SgMeshModuleAttach(),
        SgGeometryModuleAttach(),
        SgAtomicClumpModuleAttach(),
        SgLightModuleAttach(),
        SgEngineRegisterPlugin(0, kPluginWorldSector, SectorOpen, SectorClose),
        s_moduleOffset = SgEngineRegisterPlugin(sizeof(WorldModule), kPluginWorldModule, WorldModuleOpen,
                                                WorldModuleClose),
        SgEngineRegisterPlugin(0, kPluginCounter, CounterOpen, CounterClose),
        s_engineExt = SgEngineRegisterPlugin(sizeof(EngineExt), kPluginWorld, EngineExtOpen, EngineExtClose),
        s_cameraExt = SgCameraRegisterPlugin(sizeof(CameraExt), kPluginWorld, CameraConstruct, CameraDestruct,
                                             CameraCopy),
        s_atomicExt = SgAtomicRegisterPlugin(sizeof(AtomicExt), kPluginWorld, WorldAtomicConstruct, AtomicDestruct,
                                             WorldAtomicCopy),
        s_clumpExt = SgClumpRegisterPlugin(sizeof(ClumpExt), kPluginWorld, ClumpConstruct, ClumpDestruct, ClumpCopy),
        s_lightExt = SgLightRegisterPlugin(sizeof(LightExt), kPluginWorld, LightConstruct, LightDestruct, LightCopy),
        SgMeshGeometryPluginAttach(),
        SgMeshSectorPluginAttach(),
        SgGeometryRegisterPlugin(0, SG_PLUGIN_NATIVE_DATA, nullptr, nullptr, nullptr),
        SgGeometryRegisterPluginStream(SG_PLUGIN_NATIVE_DATA, SgDeviceNativeDataStreamRead,
                                       SgDeviceNativeDataStreamWrite, SgDeviceNativeDataStreamSize),
        SgWorldSectorRegisterPlugin(0, SG_PLUGIN_NATIVE_DATA, nullptr, nullptr, nullptr),
        SgWorldSectorRegisterPluginStream(SG_PLUGIN_NATIVE_DATA, SgDeviceSectorNativeDataStreamRead,
                                          SgDeviceSectorNativeDataStreamWrite, SgDeviceSectorNativeDataStreamSize),
        SgRightToRenderRegister(&sgAtomicRegistry),
        SgRightToRenderRegister(&sgWorldRegistry),
        SgRightToRenderRegister(&sgWorldSectorRegistry),
        SgClumpMembershipAttach(),
        SgDevicePluginAttach() ? 0 : -1,
    };
    for (int32_t step : steps) {
        if (step < 0)
            return 0;
    }
    return 1;
}

// Makes a world whose tree is one empty atomic sector covering the whole box, which must not be
// null. Returns null on failure with everything released again.
SgWorld* SgWorldCreate(const SgBBox* box)
{
    auto* world = static_cast<SgWorld*>(SgMalloc(static_cast<size_t>(sgWorldRegistry.currentSize)));
    if (!world) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // The zeroing covers the plug-in area too, so extension blocks start from zero before their
    // constructors run.
    memset(world, 0, static_cast<size_t>(sgWorldRegistry.currentSize));
    world->object.type = SG_OBJECT_WORLD;
    world->renderOrder = SG_WORLD_RENDER_BACK_TO_FRONT;
    SgMaterialListInit(&world->matList);
    auto* sector = static_cast<SgAtomicSector*>(SgMalloc(static_cast<size_t>(sgWorldSectorRegistry.currentSize)));
    if (!sector) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        SgFree(world);
        return nullptr;
    }
    memset(sector, 0, static_cast<size_t>(sgWorldSectorRegistry.currentSize));
    sector->type = SG_SECTOR_ATOMIC;
    SgLinkInit(&sector->collisionAtomics);
    SgLinkInit(&sector->otherAtomics);
    SgLinkInit(&sector->lights);
    sector->boundingBox = *box;
    sector->tightBoundingBox = *box;
    world->rootSector = reinterpret_cast<SgWorldSector*>(sector);
    world->boundingBox = *box;
    SgLinkInit(&world->clumps);
    SgLinkInit(&world->localLights);
    SgLinkInit(&world->globalLights);
    // The cursor rests on the list head, meaning it points at no clump.
    world->currentClumpLink = &world->clumps;
    world->renderCallback = DefaultSectorRender;

    // Allocated before any plug-in constructor runs, so up to here a failure can be undone with
    // plain frees. Once the constructors have run, SgWorldDestroy does the undoing.
    auto* entry = static_cast<WorldListEntry*>(SgFreeListAlloc(WorldData()->entries));
    if (!entry) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        SgFree(sector);
        SgFree(world);
        return nullptr;
    }
    entry->world = world;
    entry->recordSize = sgWorldRegistry.currentSize;
    SgLinkAddFront(&WorldData()->worlds, &entry->link);
    SgRegistryConstruct(&sgWorldRegistry, world);
    SgRegistryConstruct(&sgWorldSectorRegistry, sector);
    if (!SgWorldBuildSectorMeshes(world)) {
        SgWorldDestroy(world);
        return nullptr;
    }
    return world;
}

// Detaches the world's clumps and lights without destroying them, then frees the tree and the
// world. Returns 0 for null and 1 otherwise.
int32_t SgWorldDestroy(SgWorld* world)
{
    if (!world)
        return 0;
    WorldModule* m = WorldData();
    for (SgLink* l = m->worlds.next; l != &m->worlds; l = l->next) {
        WorldListEntry* entry = SG_LINK_OWNER(l, WorldListEntry, link);
        if (entry->world == world) {
            // The world leaves the search list first, so SgWorldSectorGetWorld cannot reach a tree
            // that is being freed. The loop ends here because l lies inside the entry just
            // released.
            SgLinkRemove(&entry->link);
            SgFreeListFree(m->entries, entry);
            break;
        }
    }
    // Clumps, lights and cameras still in the world forget it.
    while (!SgLinkIsEmpty(&world->clumps)) {
        SgClump* clump = SG_LINK_OWNER(world->clumps.next, SgClump, inWorld);
        SgLinkRemove(&clump->inWorld);
        ClExt(clump)->world = nullptr;
        SgClumpForEachAtomic(clump, [](SgAtomic* a, void*) {
            // Clearing the world as well makes a later AtomicTieSync return early instead of
            // querying the freed tree.
            FreeTies(&a->sectorTies, Engine()->atomicTies);
            AtExt(a)->world = nullptr;
            return a;
        }, nullptr);
    }
    for (SgLink* list : {&world->localLights, &world->globalLights}) {
        while (!SgLinkIsEmpty(list)) {
            SgLight* light = SG_LINK_OWNER(list->next, SgLight, inWorld);
            FreeTies(&light->sectorTies, Engine()->lightTies);
            UnlinkLight(light);
            LiExt(light)->world = nullptr;
        }
    }
    SgMaterialListDeinit(&world->matList);
    DestroySector(world->rootSector);
    SgRegistryDestruct(&sgWorldRegistry, world);
    SgFree(world);
    return 1;
}

// Sets the world and nothing more; the visible list is filled when the dirty frame brings
// CameraVisibleSync to run. Until then the list holds what it held before.
SgWorld* SgWorldAddCamera(SgWorld* world, SgCamera* camera)
{
    if (SgFrame* frame = SgCameraGetFrame(camera))
        SgFrameMarkDirty(frame);
    CamExt(camera)->world = world;
    return world;
}

// Returns null if the camera is null or in no world. The list is dropped because it points into
// the sectors of the world being left.
SgWorld* SgWorldRemoveCamera(SgWorld* world, SgCamera* camera)
{
    if (!camera || s_cameraExt < 0)
        return nullptr;
    CameraExt* ext = CamExt(camera);
    if (!ext->world)
        return nullptr;
    if (ext->sectors)
        SgFree(ext->sectors);
    ext->sectors = nullptr;
    ext->capacity = ext->count = 0;
    ext->world = nullptr;
    return world;
}

SgWorld* SgWorldAddLight(SgWorld* world, SgLight* light)
{
    // A light has one inWorld link, so it must leave its old list before joining another. This
    // also covers adding it twice to the same world.
    if (LiExt(light)->world)
        SgWorldRemoveLight(LiExt(light)->world, light);
    LiExt(light)->world = world;
    LinkLight(world, light);
    return world;
}

SgWorld* SgWorldRemoveLight(SgWorld* world, SgLight* light)
{
    LiExt(light)->world = nullptr;
    FreeTies(&light->sectorTies, Engine()->lightTies);
    UnlinkLight(light);
    return world;
}

// Adds the clump with all its atomics, lights and cameras. A clump that is already in a world,
// even this one, raises an error and nothing is changed.
SgWorld* SgWorldAddClump(SgWorld* world, SgClump* clump)
{
    if (ClExt(clump)->world) {
        SgErrorRaise(0, SG_ERR_CLUMP_IN_WORLD);
        return nullptr;
    }
    SgLinkAddFront(&world->clumps, &clump->inWorld);
    world->numClumps++;
    ClExt(clump)->world = world;
    SgClumpForEachAtomic(clump, [](SgAtomic* a, void* w) {
        AtExt(a)->world = static_cast<SgWorld*>(w);
        if (SgFrame* frame = SgAtomicGetFrame(a))
            SgFrameMarkDirty(frame);
        return a;
    }, world);
    SgClumpForEachLight(clump, [](SgLight* l, void* w) {
        auto* target = static_cast<SgWorld*>(w);
        // Same steps as SgWorldAddLight: a light that was in a world on its own is moved, not
        // linked twice.
        if (LiExt(l)->world)
            SgWorldRemoveLight(LiExt(l)->world, l);
        LiExt(l)->world = target;
        LinkLight(target, l);
        return l;
    }, world);
    SgClumpForEachCamera(clump, [](SgCamera* c, void* w) {
        SgWorldAddCamera(static_cast<SgWorld*>(w), c);
        return c;
    }, world);
    // The flags of the root's matrix are recomputed first, then the root is marked dirty so that
    // the clump's objects sync in their new world.
    if (SgFrame* root = SgClumpGetFrame(clump)) {
        SgMatrixUpdateFlags(&root->modelling, nullptr);
        SgFrameMarkDirty(root);
    }
    return world;
}

// Builds a mesh for each atomic sector that lacks one, so it can be called again after sectors are
// added. On failure it returns null and leaves the meshes already built in their sectors.
SgWorld* SgWorldBuildSectorMeshes(SgWorld* world)
{
    SgWorldSector* stack[kStackDepth];
    int32_t top = 0;
    stack[top++] = world->rootSector;
    while (top > 0) {
        SgWorldSector* s = stack[--top];
        if (!s)
            continue;
        if (s->type != SG_SECTOR_ATOMIC) {
            auto* plane = reinterpret_cast<SgPlaneSector*>(s);
            if (top + 2 > kStackDepth)
                return nullptr;
            stack[top++] = plane->right;
            stack[top++] = plane->left;
            continue;
        }
        auto* sector = reinterpret_cast<SgAtomicSector*>(s);
        if (sector->mesh)
            continue;
        SgTriangleList* list = SgTriangleListCreate(sector->numPolygons);
        if (!list)
            return nullptr;
        for (uint32_t i = 0; i < sector->numPolygons; i++) {
            const SgSectorPolygon& p = sector->polygons[i];
            // Polygon material indices are relative to the sector's window. With a base of 4,
            // matIndex 2 means entry 6 of the world's list; if that list holds 6 materials, 6 < 6
            // is false and the triangle gets no material.
            const int32_t index = sector->matListWindowBase + p.matIndex;
            SgMaterial* material = index < world->matList.count ? SgMaterialListGetMaterial(&world->matList, index)
                                                                 : nullptr;
            if (!SgTriangleListAdd(list, material, p.vertIndex[0], p.vertIndex[1], p.vertIndex[2])) {
                SgTriangleListDestroy(list);
                return nullptr;
            }
        }
        sector->mesh = SgMeshHeaderBuild(list, world->flags & SG_WORLD_TRISTRIP);
        if (!sector->mesh) {
            // The list is destroyed here just when the build fails. After success it is not
            // touched again, as the mesh builder has taken it over.
            SgTriangleListDestroy(list);
            return nullptr;
        }
    }
    return world;
}

SgWorld* SgAtomicGetWorld(const SgAtomic* atomic)
{
    return Registered(s_atomicExt, SgAtomicGetPluginOffset) ? AtExt(atomic)->world : nullptr;
}
SgWorld* SgClumpGetWorld(const SgClump* clump)
{
    return Registered(s_clumpExt, SgClumpGetPluginOffset) ? ClExt(clump)->world : nullptr;
}
SgWorld* SgLightGetWorld(const SgLight* light)
{
    return Registered(s_lightExt, SgLightGetPluginOffset) ? LiExt(light)->world : nullptr;
}
SgWorld* SgCameraGetWorld(const SgCamera* camera)
{
    return Registered(s_cameraExt, SgCameraGetPluginOffset) ? CamExt(camera)->world : nullptr;
}

SgWorld* SgWorldSectorGetWorld(const SgWorldSector* sector)
{
    // Sectors store no pointer to their world, so each tree is searched in turn. The cost grows
    // with the total number of sectors, which makes this unsuitable for inner loops.
    WorldModule* m = WorldData();
    for (SgLink* l = m->worlds.next; l != &m->worlds; l = l->next) {
        SgWorld* world = SG_LINK_OWNER(l, WorldListEntry, link)->world;
        if (ContainsSector(world->rootSector, sector))
            return world;
    }
    return nullptr;
}

int32_t SgCameraGetNumVisibleSectors(const SgCamera* camera) { return CamExt(camera)->count; }

SgAtomicSector* SgCameraGetVisibleSector(const SgCamera* camera, int32_t index)
{
    const CameraExt* ext = CamExt(camera);
    // Gives null for an index outside 0 to count - 1. The list dates from the last
    // CameraVisibleSync, and the next one may reorder or replace it.
    return index >= 0 && index < ext->count ? ext->sectors[index] : nullptr;
}

// The lists are circular with the head as end marker, so the walk stops on returning to it. The
// head is not counted, and an empty list gives 0.
static int32_t CountLinks(const SgLink* head)
{
    int32_t n = 0;
    for (const SgLink* l = head->next; l != head; l = l->next)
        n++;
    return n;
}

int32_t SgAtomicGetNumTies(const SgAtomic* atomic) { return CountLinks(&atomic->sectorTies); }
int32_t SgLightGetNumTies(const SgLight* light) { return CountLinks(&light->sectorTies); }

int32_t SgSectorGetNumTies(const SgAtomicSector* sector, int32_t list)
{
    // 0 selects the collision atomics, 1 the other atomics, and any other value the lights.
    return CountLinks(list == 0 ? &sector->collisionAtomics : list == 1 ? &sector->otherAtomics : &sector->lights);
}

int32_t SgWorldRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                              SgPluginObjectFn destructor, SgPluginCopyFn copy)
{
    // Returns the registry's result, with a negative value meaning failure as in
    // SgWorldPluginAttach.
    return SgRegistryAddPlugin(&sgWorldRegistry, size, pluginId, constructor, destructor, copy);
}

int32_t SgWorldRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                    SgPluginStreamSizeFn size)
{
    return SgRegistrySetStreamCallbacks(&sgWorldRegistry, pluginId, read, write, size);
}

int32_t SgWorldSectorRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                                    SgPluginObjectFn destructor, SgPluginCopyFn copy)
{
    return SgRegistryAddPlugin(&sgWorldSectorRegistry, size, pluginId, constructor, destructor, copy);
}

int32_t SgWorldSectorRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                          SgPluginStreamSizeFn size)
{
    return SgRegistrySetStreamCallbacks(&sgWorldSectorRegistry, pluginId, read, write, size);
}
