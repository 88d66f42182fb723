/*
 * Draws atomics and world sectors through one-node pipelines that copy scene meshes into
 * interleaved vertex blocks and emulated GL meshes, kept as resource entries. A node body compares
 * the entry's serial number with that of the mesh list, reuses or rebuilds the entry, then runs
 * the node's lighting callback followed by its render callback. Lighting works through one
 * file-wide state: the lighting callback fills it, the per-mesh material setup reads it, and the
 * body switches lighting off after the object. GlPipelinesOpen builds the default pipelines and
 * starts that state; GlPipelinesClose takes both down again.
 */
#include "Code/render/GlInstancing.h"
#include "Code/scene/SgRenderState.h"

#include <algorithm>
#include <cstring>

#include "Code/render/EmuDraw.h"
#include "Code/render/EmuState.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/SgDevice.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgLight.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgMesh.h"
#include "Code/scene/SgPipeline.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/SgWorld.h"

namespace {

constexpr uint32_t kGlFloat = 0x1406;
constexpr uint32_t kGlUByte = 0x1401;
constexpr uint32_t kGlUShort = 0x1403;

// The order gives the slot numbers passed to EmuMeshSetAttribute (normal is 2, global colour 3),
// so inserting or moving a name shifts the slots behind it.
enum : uint32_t { ATTR_POSITION = 0, ATTR_TEXCOORD0, ATTR_NORMAL, ATTR_GLOBAL_COLOR, ATTR_BONE_WEIGHT,
                  ATTR_BONE_INDICES, ATTR_COLOR2, ATTR_COUNT };

constexpr uint32_t kLightPluginId = 0x505;
// Bits of a light's object flags: without the first a light is passed over for atomics, without
// the second for world sectors.
constexpr uint8_t kLightLightsAtomics = 1;
constexpr uint8_t kLightLightsWorld = 2;

// Counts node inits against node terms; the mode table is filled when it leaves zero.
int32_t s_nodeOpens = 0;
// Indexed by scene primitive masked with 7, hence eight entries although five primitives are
// mapped.
uint32_t s_modeTable[8];

// Both switches are file-wide and stay as set until the next call of their setter; GlMeshDraw
// tests them for each mesh.
bool s_skipBlended = false;
bool s_skipOpaque = false;

// The "ByUs" bytes mark GL switches that this code turned on itself. Only those are turned off
// again, so a switch that was already on elsewhere keeps its setting.
struct LightingState {
    uint8_t lightingByUs;
    uint8_t colourMaterialByUs;
    uint8_t lightByUs[8];
    // Slots claimed for the current object. GlSetupGlobalLights clears it per object, while
    // lightByUs carries over so that a light left on can be found and disabled later.
    uint8_t slotUsed[8];
    // Sum of the global lights that are not directional; it reaches the device multiplied into the
    // material's ambient colour.
    float ambient[3];
    uint8_t ambientSeen;
    uint8_t wasLighting;
    uint8_t wasColourMaterial;
    uint8_t wasLight[8];
    uint8_t open;
};
LightingState s_light;
const float kBlack[4] = {0, 0, 0, 1};
const float kWhite[4] = {1, 1, 1, 1};

// Byte offset of the extension inside a light; negative until the plugin is registered, which
// GlLightGetExt turns into null.
int32_t s_lightExtOffset = -1;

SgPipeline* s_atomicPipeline = nullptr;
SgPipeline* s_sectorPipeline = nullptr;

GlNodePrivate* Private(SgPipelineNode* node) { return static_cast<GlNodePrivate*>(node->privateData); }

// Matrix widened to 4 x 4, column order.
void ToFloat16(const SgMatrix* m, float* out)
{
    // The four scene vectors follow each other, each widened by 0 and the position by 1, so the
    // translation lands in out[12] to out[14].
    const float v[16] = {m->right.x, m->right.y, m->right.z, 0, m->up.x, m->up.y, m->up.z, 0,
                         m->at.x,    m->at.y,    m->at.z,    0, m->pos.x, m->pos.y, m->pos.z, 1};
    memcpy(out, v, sizeof(v));
}

// Instance data

void DestroyInstance(SgResourceEntry* entry)
{
    // Runs as the destroy callback of the entry, also for an instance whose creation stopped
    // halfway: records not reached hold null pointers because the block was zeroed. A nativeMesh
    // is left alone, as it belongs to the geometry.
    auto* header = static_cast<GlInstanceHeader*>(SgResourceData(entry));
    GlMeshInstance* meshes = GlInstanceMeshes(header);
    for (uint32_t i = 0; i < header->numMeshes; i++) {
        EmuMeshDestroy(meshes[i].mesh);
        meshes[i].mesh = nullptr;
        GameFree(meshes[i].indices);
        meshes[i].indices = nullptr;
    }
    // The owner's slot is cleared so that the node bodies see an empty slot and build anew instead
    // of following a pointer to a dead entry.
    if (entry->ownerSlot)
        *entry->ownerSlot = nullptr;
}

// Allocates the header and one record per mesh as a single block, works out which vertices each
// mesh needs and lets the instance callback build its vertex data. Returns null on failure, with
// the entry already released. vertexLimit is the number of vertices the object has.
GlInstanceHeader* InstanceDataCreate(void* object, SgMeshHeader* meshHeader, SgResourceEntry** slot,
                                     GlInstanceFn instance, int32_t vertexLimit)
{
    const uint32_t count = meshHeader->numMeshes;
    const uint32_t size = sizeof(GlInstanceHeader) + count * sizeof(GlMeshInstance);
    SgResourceEntry* entry = SgResourceAlloc(size, object, slot, DestroyInstance);
    if (!entry)
        return nullptr;
    auto* header = static_cast<GlInstanceHeader*>(SgResourceData(entry));
    // The zeroes matter: skipped meshes, cleanup after a failure and the translucency mark all
    // rely on fields that start empty.
    memset(header, 0, size);
    // This copy is what the node bodies later compare to notice that the mesh list has changed.
    header->serialNum = meshHeader->serialNum;
    header->numMeshes = static_cast<uint16_t>(count);
    GlMeshInstance* records = GlInstanceMeshes(header);
    SgMesh* meshes = SgMeshHeaderGetMeshes(meshHeader);
    // The low byte of the flags selects the primitive, so all meshes of one header share a mode.
    const uint32_t mode = s_modeTable[SgMeshFlagsToPrimitive(meshHeader->flags & 0xFF) & 7];
    uint32_t running = 0;
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; i++) {
        GlMeshInstance& r = records[i];
        const SgMesh& m = meshes[i];
        r.primitiveMode = mode;
        r.material = m.material;
        // Unindexed meshes own consecutive runs of vertices. Meshes of 30 and 12 get firstVertex 0
        // and 30 and bring running to 42, which must not exceed vertexLimit.
        if (meshHeader->flags & 0x100) {
            r.vertexCount = m.numIndices;
            r.firstVertex = running;
            running += m.numIndices;
            ok = running <= static_cast<uint32_t>(vertexLimit);
        } else if (m.indices) {
            // An empty mesh keeps a zeroed record without any mesh, which GlMeshDraw passes over;
            // the instance callback is not called for it.
            if (m.numIndices == 0)
                continue;
            // Starting from the opposite extremes lets the first index set both bounds.
            uint16_t lo = 0xFFFF;
            uint16_t hi = 0;
            for (uint32_t k = 0; k < m.numIndices; k++) {
                lo = std::min(lo, m.indices[k]);
                hi = std::max(hi, m.indices[k]);
            }
            // Indices from a file may point past the vertices: refuse rather than read out of bounds.
            if (hi >= vertexLimit) {
                // Leaves by the common failure path below, which also frees the index copies of
                // earlier meshes.
                ok = false;
                break;
            }
            // Just the span of vertices in use is copied. Indices from 40 to 55 give firstVertex
            // 40 and vertexCount 16, and the loop below turns index 43 into 3.
            r.vertexCount = hi - lo + 1u;
            r.firstVertex = lo;
            r.indices = static_cast<uint16_t*>(GameMalloc(m.numIndices * sizeof(uint16_t)));
            if (!r.indices) {
                ok = false;
                break;
            }
            for (uint32_t k = 0; k < m.numIndices; k++)
                r.indices[k] = static_cast<uint16_t>(m.indices[k] - lo);
            r.numIndices = m.numIndices;
        } else {
            // Without indices in memory the mesh is a range of the header's shared index buffer.
            // vertexCount stays 0, so the instance callbacks here build no vertex block for it.
            r.indexMesh = static_cast<EmuMesh*>(meshHeader->indexBuffer);
            r.firstIndex = m.indexOffset;
            r.rangeCount = m.numIndices;
        }
        ok = instance(object, header, &r, 0) != 0;
    }
    // Freeing the entry covers all records built so far; a partly filled instance is never
    // returned.
    if (!ok) {
        SgResourceFree(entry);
        return nullptr;
    }
    return header;
}

// Vertex blocks

void PutV3(uint8_t* at, const SgV3d& v) { memcpy(at, &v, 12); }

// Writes the mesh's vertices into the interleaved block, blending two morph targets where they
// differ. lockBits choose the parts: 0x02 positions, 0x04 normals, 0x08 colours, and 0x10 shifted
// by the set number for texture coordinates. A part whose source array is missing keeps the zeroes
// of the block.
void FillAtomicVertices(SgAtomic* atomic, GlMeshInstance* r, const GlVertexLayout& l, uint8_t* block, uint32_t lockBits)
{
    SgGeometry* g = atomic->geometry;
    const SgInterpolator& in = atomic->interpolator;
    // Needs at least one morph target, or the clamp range would be inverted; AtomicBody returns
    // early for geometry without one.
    const int32_t last = g->numMorphTargets - 1;
    const int32_t s = std::clamp<int32_t>(in.startMorphTarget, 0, last);
    const int32_t e = std::clamp<int32_t>(in.endMorphTarget, 0, last);
    const SgMorphTarget& a = g->morphTargets[s];
    const SgMorphTarget& b = g->morphTargets[e];
    // Fraction of the way from the start to the end target: position 0.25 with recipTime 2 gives
    // 0.5, the midpoint.
    const float f = in.position * in.recipTime;
    for (uint32_t i = 0; i < r->vertexCount; i++) {
        const uint32_t v = r->firstVertex + i;
        uint8_t* out = block + i * l.stride;
        if ((lockBits & 0x02) && a.vertices) {
            SgV3d p = a.vertices[v];
            // If both ends are the same target, or the end target has no positions, the start
            // target is used unblended.
            if (s != e && b.vertices) {
                const SgV3d& q = b.vertices[v];
                p = {p.x + f * (q.x - p.x), p.y + f * (q.y - p.y), p.z + f * (q.z - p.z)};
            }
            PutV3(out, p);
        }
        // Offset 0 belongs to the position, so it can stand for "no normals in this layout".
        if (l.normalOffset && (lockBits & 0x04) && a.normals) {
            SgV3d n = a.normals[v];
            if (s != e && b.normals) {
                const SgV3d& q = b.normals[v];
                n = {n.x + f * (q.x - n.x), n.y + f * (q.y - n.y), n.z + f * (q.z - n.z)};
            }
            PutV3(out + l.normalOffset, n);
        }
        if (l.colourOffset && (lockBits & 0x08) && g->preLitLum) {
            const SgRGBA& c = g->preLitLum[v];
            memcpy(out + l.colourOffset, &c, 4);
            // One vertex below full alpha marks the whole mesh, which makes GlMeshBeginDraw treat
            // it as translucent.
            if (c.alpha != 255)
                r->hasTranslucentVertices = 1;
        }
        // The sets lie one after another, 8 bytes each, so set 1 begins at texOffset + 8.
        for (int32_t t = 0; t < l.texSets; t++) {
            if ((lockBits & (0x10u << t)) && g->texCoords[t])
                memcpy(out + l.texOffset + 8 * t, &g->texCoords[t][v], 8);
        }
    }
}

// Describes the block and creates the mesh from that description. If creation fails the block is
// freed here and r->mesh is null, so callers have nothing to clean up and just pass the 0 on.
int32_t CreateMesh(GlMeshInstance* r, const GlVertexLayout& l, uint8_t* block, int32_t reinstance)
{
    GlDescribeMesh(r, l, block);
    r->mesh = EmuMeshCreate(reinstance ? 1 : 0, 1);
    if (!r->mesh) {
        GameFree(block);
        return 0;
    }
    return 1;
}

// Lighting

int32_t TakeSlot(const SgLight* light)
{
    // A light with deviceByte set gets slot 0 without a check for use; others take the first free
    // slot from 1 to 7, or -1 when all seven are claimed. Nothing is reserved until EnableSlot
    // runs.
    if (light->deviceByte)
        return 0;
    for (int32_t i = 1; i < 8; i++) {
        if (!s_light.slotUsed[i])
            return i;
    }
    return -1;
}

void EnableSlot(int32_t slot)
{
    // The slot is claimed even if its GL light is already on. lightByUs is set only when the light
    // was off before, so a light enabled elsewhere is not disabled later.
    s_light.slotUsed[slot] = 1;
    if (!gEmu.lights[slot].enabled) {
        EmuEnable(EMU_GL_LIGHT0 + slot);
        s_light.lightByUs[slot] = 1;
    }
}

} // namespace

// Lays out position, normal, colour and texture sets in that order. Normals, colours and two sets
// give normalOffset 12, colourOffset 24, texOffset 28 and a stride of 44. An offset of 0 means the
// part is absent.
GlVertexLayout GlMakeVertexLayout(uint32_t flags, int32_t texSets)
{
    GlVertexLayout l{};
    l.stride = 12;
    if (flags & SG_GEOMETRY_NORMALS) {
        l.normalOffset = l.stride;
        l.stride += 12;
    }
    if (flags & SG_GEOMETRY_PRELIT) {
        l.colourOffset = l.stride;
        l.stride += 4;
    }
    l.texOffset = l.stride;
    l.texSets = texSets;
    l.stride += 8 * static_cast<uint32_t>(texSets);
    return l;
}

// On reinstancing the old mesh is destroyed before the new block is allocated, so after a null
// return the record has no mesh at all. The zeroed memory gives parts without source data a
// defined value.
uint8_t* GlNewVertexBlock(GlMeshInstance* r, uint32_t stride, int32_t reinstance)
{
    r->stride = stride;
    r->vertexBytes = stride * r->vertexCount;
    if (reinstance) {
        EmuMeshDestroy(r->mesh);
        r->mesh = nullptr;
    }
    return static_cast<uint8_t*>(GameCalloc(1, r->vertexBytes));
}

void GlDescribeMesh(GlMeshInstance* r, const GlVertexLayout& l, uint8_t* block)
{
    // The description goes through calls that name no mesh, so it is shared state: start from a
    // reset and create the mesh before describing another.
    EmuMeshReset();
    if (r->indices)
        EmuMeshSetIndices(r->indices, kGlUShort, r->numIndices);
    EmuMeshSetVertices(block, r->vertexBytes, r->vertexCount, r->stride);
    EmuMeshSetAttribute(ATTR_POSITION, 3, kGlFloat, 0, 0);
    if (l.normalOffset)
        EmuMeshSetAttribute(ATTR_NORMAL, 3, kGlFloat, 0, l.normalOffset);
    if (l.colourOffset)
        EmuMeshSetAttribute(ATTR_GLOBAL_COLOR, 4, kGlUByte, 1, l.colourOffset);
    // Just the first texture set becomes an attribute, even when the block holds more.
    if (l.texSets > 0)
        EmuMeshSetAttribute(ATTR_TEXCOORD0, 2, kGlFloat, 0, l.texOffset);
}

// Node

void GlNodeSetFlags(SgPipelineNode* node, uint32_t flags) { Private(node)->flags = flags; }
// The init functions assign the whole private block, so callbacks set before init would be lost.
// This one must not be null: InstanceDataCreate calls it without a test.
void GlNodeSetInstanceCallback(SgPipelineNode* node, GlInstanceFn callback) { Private(node)->instance = callback; }
void GlNodeSetReinstanceCallback(SgPipelineNode* node, GlReinstanceFn callback)
{
    // May be null; AtomicBody then draws a matching instance without looking for changed vertices.
    Private(node)->reinstance = callback;
}
void GlNodeSetLightingCallback(SgPipelineNode* node, GlLightingFn callback) { Private(node)->lighting = callback; }
// With a null callback RenderInstanced returns before the lighting callback as well.
void GlNodeSetRenderCallback(SgPipelineNode* node, GlRenderFn callback) { Private(node)->render = callback; }
GlReinstanceFn GlNodeGetReinstanceCallback(SgPipelineNode* node) { return Private(node)->reinstance; }

int32_t GlNodeOpen()
{
    // The node inits call this before any instance is built, so InstanceDataCreate finds the table
    // filled.
    if (s_nodeOpens++ == 0) {
        // Scene primitive (1 line list ... 5 fan) to GL mode.
        const uint32_t table[8] = {0, 1, 3, 4, 5, 6, 0, 0};
        memcpy(s_modeTable, table, sizeof(table));
    }
    return 1;
}

void GlNodeClose()
{
    // Surplus closes are ignored, which keeps the count from going negative and the next open from
    // missing the table setup.
    if (s_nodeOpens > 0)
        s_nodeOpens--;
}

int32_t GlAtomicNodeInit(SgPipelineNode* node)
{
    GlNodeOpen();
    *Private(node) = {0, GlAtomicInstance, GlAtomicReinstance, GlAtomicLighting, GlMeshListRender};
    return 1;
}

int32_t GlSectorNodeInit(SgPipelineNode* node)
{
    // Sectors get no reinstance callback, as SectorBody rebuilds an instance only when the mesh
    // serial number changes.
    GlNodeOpen();
    *Private(node) = {1, GlSectorInstance, nullptr, GlSectorLighting, GlMeshListRender};
    return 1;
}

namespace {

int32_t NodeTerm(SgPipelineNode*)
{
    // Balances the GlNodeOpen made by the node's init.
    GlNodeClose();
    return 1;
}

void RenderInstanced(GlNodePrivate* p, GlInstanceHeader* header, void* object, const SgMatrix* matrix, uint8_t type,
                     uint32_t flags)
{
    if (!p->render)
        return;
    // Lights are set before the object's matrix is pushed: GL transforms light positions by the
    // matrix current at the call, and these are in world space.
    if (p->lighting)
        p->lighting(object);
    // A missing or identity matrix leaves the current one in place and saves the push and pop.
    if (!matrix || (matrix->flags & SG_MATRIX_IDENTITY)) {
        p->render(header, object, type, flags);
    } else {
        float m[16];
        ToFloat16(matrix, m);
        EmuPushLoadMatrix(m);
        p->render(header, object, type, flags);
        EmuPopMatrix();
    }
}

void LightingOff()
{
    // Lighting that was on before this code touched it stays on.
    if (s_light.lightingByUs) {
        EmuDisable(EMU_GL_LIGHTING);
        s_light.lightingByUs = 0;
    }
}

// Returns 1 when the atomic was drawn or has nothing to draw, 0 when its instance could not be
// built or refreshed.
int32_t AtomicBody(SgPipelineNode* self, const SgPipelineNodeParam* params)
{
    auto* atomic = static_cast<SgAtomic*>(params->data);
    GlNodePrivate* p = Private(self);
    SgGeometry* g = atomic->geometry;
    if (!g || g->numVertices <= 0 || !g->mesh || g->mesh->numMeshes == 0 || g->numMorphTargets <= 0)
        return 1;
    // Geometry with one morph target looks the same for all its atomics, so they share the
    // instance kept in the geometry. With several targets the vertices depend on the atomic's own
    // interpolator, so each atomic keeps its own.
    SgResourceEntry** slot = g->numMorphTargets == 1 ? &g->instance : &atomic->instance;
    GlInstanceHeader* header = nullptr;
    if (*slot) {
        header = static_cast<GlInstanceHeader*>(SgResourceData(*slot));
        if (header->serialNum == g->mesh->serialNum) {
            // A failed refresh may have left records without a mesh, so the whole entry is dropped
            // and a later draw starts from an empty slot.
            if (p->reinstance && !p->reinstance(atomic, header, p->instance)) {
                SgResourceFree(*slot);
                return 0;
            }
            SgResourceUse(*slot);
        } else {
            // A different serial number means the stored ranges and indices describe an older mesh
            // list.
            SgResourceFree(*slot);
            header = nullptr;
        }
    }
    if (!header) {
        header = InstanceDataCreate(atomic, g->mesh, slot, p->instance, g->numVertices);
        if (!header)
            return 0;
        // The new instance already contains the current vertices; leaving the lock bits set would
        // refill it on the next draw.
        g->lockedSinceInstance = 0;
    }
    const SgMatrix* matrix = nullptr;
    if (SgFrame* frame = SgAtomicGetFrame(atomic))
        matrix = SgFrameGetWorldMatrix(frame);
    RenderInstanced(p, header, atomic, matrix, 1, g->flags);
    // Only the lighting switch is reset here. Light slots and colour material may stay on and are
    // put right by the next setup or by GlLightingClose.
    LightingOff();
    return 1;
}

// Follows the path of AtomicBody without a refresh step. Sector vertices need no object matrix,
// and the format flags come from the world, or are 0 without one.
int32_t SectorBody(SgPipelineNode* self, const SgPipelineNodeParam* params)
{
    auto* sector = static_cast<SgAtomicSector*>(params->data);
    GlNodePrivate* p = Private(self);
    if (sector->numVertices == 0 || !sector->mesh || sector->mesh->numMeshes == 0)
        return 1;
    SgWorld* world = SgWorldSectorGetWorld(reinterpret_cast<SgWorldSector*>(sector));
    GlInstanceHeader* header = nullptr;
    if (sector->instance) {
        header = static_cast<GlInstanceHeader*>(SgResourceData(sector->instance));
        if (header->serialNum == sector->mesh->serialNum) {
            SgResourceUse(sector->instance);
        } else {
            SgResourceFree(sector->instance);
            header = nullptr;
        }
    }
    if (!header) {
        header = InstanceDataCreate(sector, sector->mesh, &sector->instance, p->instance, sector->numVertices);
        if (!header)
            return 0;
    }
    RenderInstanced(p, header, sector, nullptr, 255, world ? world->flags : 0);
    LightingOff();
    return 1;
}

// The definitions are static and shared by all pipelines made from them; what differs per node
// lives in private data of the size given here.
SgNodeDefinition s_atomicNode = {"nodeAtomicInstance.csl",
                                 {AtomicBody, nullptr, nullptr, GlAtomicNodeInit, NodeTerm, nullptr, nullptr},
                                 0, nullptr, nullptr, 0, nullptr, sizeof(GlNodePrivate), 0, 0};
SgNodeDefinition s_sectorNode = {"nodeWorldSectorInstance.csl",
                                 {SectorBody, nullptr, nullptr, GlSectorNodeInit, NodeTerm, nullptr, nullptr},
                                 0, nullptr, nullptr, 0, nullptr, sizeof(GlNodePrivate), 0, 0};

SgPipeline* OneNodePipeline(SgNodeDefinition* node, uint32_t pluginId, uint32_t pluginData)
{
    SgPipeline* p = SgPipelineCreate();
    if (!p)
        return nullptr;
    // The steps depend on each other and stop at the first failure, after which the half-made
    // pipeline is destroyed.
    if (!SgPipelineLock(p) || !SgPipelineLockAddNodes(p, nullptr, node, nullptr) || !SgPipelineUnlock(p)) {
        SgPipelineDestroy(p);
        return nullptr;
    }
    p->pluginId = pluginId;
    p->pluginData = pluginData;
    return p;
}

} // namespace

// Each call makes a separate pipeline, so callbacks changed on its node do not affect the default
// one.
SgPipeline* GlCreateAtomicPipeline(uint32_t pluginId, uint32_t pluginData)
{
    return OneNodePipeline(&s_atomicNode, pluginId, pluginData);
}

SgPipeline* GlCreateSectorPipeline(uint32_t pluginId, uint32_t pluginData)
{
    return OneNodePipeline(&s_sectorNode, pluginId, pluginData);
}

SgPipelineNode* GlPipelineInstanceNode(SgPipeline* pipeline)
{
    // Null for a missing pipeline or one without nodes, so the result needs a test before it goes
    // to the setters.
    return pipeline && pipeline->numNodes > 0 ? &pipeline->nodes[0] : nullptr;
}

// Instancing callbacks

int32_t GlAtomicInstance(void* object, GlInstanceHeader*, GlMeshInstance* r, int32_t reinstance)
{
    auto* atomic = static_cast<SgAtomic*>(object);
    SgGeometry* g = atomic->geometry;
    // On a refresh, an unchanged geometry keeps its present mesh.
    if (reinstance && (g->lockedSinceInstance & SG_GEOMETRY_LOCK_ALL) == 0)
        return 1;
    if (g->flags & SG_GEOMETRY_NATIVE) {
        // Native geometry brings its own finished mesh. The record merely borrows it, and no
        // vertex block is made.
        r->nativeMesh = static_cast<EmuMesh*>(g->drawObject);
        return 1;
    }
    // An empty range is success with nothing to build; a range running past the geometry's
    // vertices is a failure.
    if (r->vertexCount == 0 || r->firstVertex + r->vertexCount > static_cast<uint32_t>(g->numVertices))
        return r->vertexCount == 0 ? 1 : 0;
    // The clamp keeps the later loop over the sets inside the texCoords array.
    const GlVertexLayout l = GlMakeVertexLayout(g->flags, std::clamp(g->numTexCoordSets, 0, SG_MAX_TEXCOORD_SETS));
    uint8_t* block = GlNewVertexBlock(r, l.stride, reinstance);
    if (!block)
        return 0;
    // Refilling every part is always correct; the lock bits only say what changed.
    r->hasTranslucentVertices = 0;
    FillAtomicVertices(atomic, r, l, block, 0xFFFFFFFFu);
    return CreateMesh(r, l, block, reinstance);
}

int32_t GlAtomicReinstance(void* object, GlInstanceHeader* header, GlInstanceFn instance)
{
    auto* atomic = static_cast<SgAtomic*>(object);
    SgGeometry* g = atomic->geometry;
    // No lock since the last build means the stored vertices are current.
    if (g->lockedSinceInstance == 0)
        return 1;
    GlMeshInstance* meshes = GlInstanceMeshes(header);
    for (uint32_t i = 0; i < header->numMeshes; i++) {
        if (!instance(object, header, &meshes[i], 1))
            return 0;
    }
    // Cleared after the last mesh succeeds; clearing it earlier would make the instance callback
    // skip the remaining meshes.
    g->lockedSinceInstance = 0;
    return 1;
}

int32_t GlSectorInstance(void* object, GlInstanceHeader*, GlMeshInstance* r, int32_t)
{
    auto* sector = static_cast<SgAtomicSector*>(object);
    SgWorld* world = SgWorldSectorGetWorld(reinterpret_cast<SgWorldSector*>(sector));
    const uint32_t flags = world ? world->flags : 0;
    if (flags & SG_WORLD_NATIVE)
        return 1;
    if (r->vertexCount == 0 || r->firstVertex + r->vertexCount > sector->numVertices)
        return r->vertexCount == 0 ? 1 : 0;
    // The two-set flag wins if both are present.
    const int32_t sets = (flags & SG_GEOMETRY_TEXTURED2) ? 2 : (flags & SG_GEOMETRY_TEXTURED) ? 1 : 0;
    const GlVertexLayout l = GlMakeVertexLayout(flags, sets);
    uint8_t* block = GlNewVertexBlock(r, l.stride, 0);
    if (!block)
        return 0;
    const SgRGBA mc = r->material ? r->material->colour : SgRGBA{255, 255, 255, 255};
    // A white material would leave the colours unchanged, so the multiplication is skipped.
    const bool modulate = (flags & SG_GEOMETRY_MODULATE_MATERIAL_COLOUR) &&
                          !(mc.red == 255 && mc.green == 255 && mc.blue == 255 && mc.alpha == 255);
    for (uint32_t i = 0; i < r->vertexCount; i++) {
        const uint32_t v = r->firstVertex + i;
        uint8_t* out = block + i * l.stride;
        if (sector->vertices)
            PutV3(out, sector->vertices[v]);
        if (l.normalOffset && sector->normals)
            PutV3(out + l.normalOffset, sector->normals[v]);
        if (l.colourOffset && sector->preLitLum) {
            SgRGBA c = sector->preLitLum[v];
            if (modulate) {
                // Adding 1 lets 255 act as exactly one: 256 * c / 256 is c. Material red 128 with
                // vertex red 200 gives 129 * 200 / 256 = 100. The product is baked into the block,
                // so a later change of the material colour does not show until the instance is
                // rebuilt.
                c.red = static_cast<uint8_t>((mc.red + 1) * c.red / 256);
                c.green = static_cast<uint8_t>((mc.green + 1) * c.green / 256);
                c.blue = static_cast<uint8_t>((mc.blue + 1) * c.blue / 256);
                c.alpha = static_cast<uint8_t>((mc.alpha + 1) * c.alpha / 256);
            }
            memcpy(out + l.colourOffset, &c, 4);
            // Tested after the multiplication, so a translucent material marks the mesh too.
            if (c.alpha != 255)
                r->hasTranslucentVertices = 1;
        }
        for (int32_t t = 0; t < sets; t++) {
            if (sector->texCoords[t])
                memcpy(out + l.texOffset + 8 * t, &sector->texCoords[t][v], 8);
        }
    }
    return CreateMesh(r, l, block, 0);
}

// Lighting

int32_t GlLightingOpen()
{
    // Starts from a blank state, dropping any earlier record of switches turned on here; call
    // GlLightingClose first if it is already open.
    s_light = LightingState{};
    s_light.wasLighting = static_cast<uint8_t>(EmuIsEnabled(EMU_GL_LIGHTING));
    s_light.wasColourMaterial = (gEmu.stateFlags & EMU_S_COLOUR_MATERIAL) ? 1 : 0;
    for (int32_t i = 0; i < 8; i++)
        s_light.wasLight[i] = gEmu.lights[i].enabled;
    s_light.open = 1;
    return 1;
}

void GlLightingClose()
{
    // Undoes the lights, lighting and colour material that this code enabled, then forgets the
    // state. The marks must be read before they are reset.
    for (int32_t i = 0; i < 8; i++) {
        if (s_light.lightByUs[i])
            EmuDisable(EMU_GL_LIGHT0 + i);
    }
    LightingOff();
    if (s_light.colourMaterialByUs)
        EmuDisable(EMU_GL_COLOR_MATERIAL);
    s_light = LightingState{};
}

// Starts the lighting of one object: resets ambient and slots, then takes the world's global
// lights that carry lightFlag. Must run before GlSetupLocalLight for the same object, as it frees
// all slots. Returns 1 if a matching light exists.
int32_t GlSetupGlobalLights(void* worldObject, uint8_t lightFlag)
{
    auto* world = static_cast<SgWorld*>(worldObject);
    s_light.ambient[0] = s_light.ambient[1] = s_light.ambient[2] = 0;
    s_light.ambientSeen = 0;
    memset(s_light.slotUsed, 0, sizeof(s_light.slotUsed));
    bool found = false;
    for (SgLink* l = world->globalLights.next; l != &world->globalLights; l = l->next) {
        SgLight* light = SG_LINK_OWNER(l, SgLight, inWorld);
        if (!(light->base.object.flags & lightFlag))
            continue;
        // Set before a slot is sought, so a directional light that finds none still counts.
        found = true;
        if (SgLightGetType(light) == SG_LIGHT_DIRECTIONAL) {
            const int32_t slot = TakeSlot(light);
            if (slot < 0)
                continue;
            // A fourth component of 0 makes it a directional light in GL. The vector points
            // towards the light, hence the negated "at" axis; without a frame it is (0, 0, 1).
            float position[4] = {0, 0, 1, 0};
            if (SgFrame* frame = SgLightGetFrame(light)) {
                const SgV3d& at = SgFrameGetWorldMatrix(frame)->at;
                position[0] = -at.x;
                position[1] = -at.y;
                position[2] = -at.z;
            }
            const float diffuse[4] = {light->colour.red, light->colour.green, light->colour.blue, 1};
            EmuLight(EMU_GL_LIGHT0 + slot, EMU_GL_POSITION, position);
            // The light itself adds no ambient, because ambient comes from the summed colour in
            // the material.
            EmuLight(EMU_GL_LIGHT0 + slot, EMU_GL_AMBIENT, kBlack);
            EmuLight(EMU_GL_LIGHT0 + slot, EMU_GL_DIFFUSE, diffuse);
            // In GL a cutoff of 180 means no cone, which clears what a spot light may have left in
            // the slot.
            EmuLightScalar(EMU_GL_LIGHT0 + slot, EMU_GL_SPOT_CUTOFF, 180);
            EnableSlot(slot);
        } else {
            // Other global lights take no slot; their colours add up without a limit.
            s_light.ambient[0] += light->colour.red;
            s_light.ambient[1] += light->colour.green;
            s_light.ambient[2] += light->colour.blue;
            s_light.ambientSeen = 1;
        }
    }
    // Lights still on from an earlier object but not claimed by this one would shine on it, so
    // they go off. Local lights come afterwards and can enable a slot again.
    for (int32_t i = 0; i < 8; i++) {
        if (!s_light.slotUsed[i] && s_light.lightByUs[i]) {
            EmuDisable(EMU_GL_LIGHT0 + i);
            s_light.lightByUs[i] = 0;
        }
    }
    return found ? 1 : 0;
}

void GlSetupLocalLight(SgLight* light)
{
    // The attenuation below divides by the radius. A light that finds no free slot is dropped as
    // well.
    if (light->radius == 0.0f)
        return;
    const int32_t slot = TakeSlot(light);
    if (slot < 0)
        return;
    const uint32_t id = EMU_GL_LIGHT0 + slot;
    const GlLightExt* ext = GlLightGetExt(light);
    // Used without the light plugin; the same values that LightExtConstruct gives a new light.
    const float values[4] = {5.0f, 1.0f, 0.0f, 5.0f};
    const float* x = ext ? ext->values : values;
    const float diffuse[4] = {light->colour.red, light->colour.green, light->colour.blue, 1};
    EmuLight(id, EMU_GL_DIFFUSE, diffuse);
    const SgMatrix* m = SgLightGetFrame(light) ? SgFrameGetWorldMatrix(SgLightGetFrame(light)) : nullptr;
    const float position[4] = {m ? m->pos.x : 0, m ? m->pos.y : 0, m ? m->pos.z : 0, 1};
    EmuLight(id, EMU_GL_POSITION, position);
    EmuLightScalar(id, EMU_GL_CONSTANT_ATTENUATION, x[1]);
    // Scaled so that the falloff follows the radius. With the default values and radius 10 the
    // linear term is 0 and the quadratic 5 / 100 = 0.05; at distance 10 the divisor is 1 + 0.05 *
    // 100 = 6.
    EmuLightScalar(id, EMU_GL_LINEAR_ATTENUATION, x[2] / light->radius);
    EmuLightScalar(id, EMU_GL_QUADRATIC_ATTENUATION, x[3] / (light->radius * light->radius));
    const int32_t type = SgLightGetType(light);
    if (type == SG_LIGHT_SPOT || type == SG_LIGHT_SOFT_SPOT) {
        const float direction[4] = {m ? m->at.x : 0, m ? m->at.y : 0, m ? m->at.z : 1, 0};
        EmuLight(id, EMU_GL_SPOT_DIRECTION, direction);
        // Converts radians to the degrees GL expects: 0.5 becomes about 28.6.
        EmuLightScalar(id, EMU_GL_SPOT_CUTOFF, SgLightGetConeAngle(light) * 57.29578f);
        // A hard spot uses exponent 0, which keeps the cone evenly bright; a soft one fades
        // towards the edge.
        EmuLightScalar(id, EMU_GL_SPOT_EXPONENT, type == SG_LIGHT_SOFT_SPOT ? x[0] : 0.0f);
    } else {
        EmuLightScalar(id, EMU_GL_SPOT_CUTOFF, 180);
    }
    EnableSlot(slot);
}

void GlSetLightingEnabled(int32_t found)
{
    if (found) {
        // The ambient colour is already multiplied into the material, so the model ambient acts as
        // a switch: white lets it through, black blocks it.
        EmuLightModelAmbient(EMU_GL_LIGHT_MODEL_AMBIENT, s_light.ambientSeen ? kWhite : kBlack);
        if (!s_light.lightingByUs && !EmuIsEnabled(EMU_GL_LIGHTING)) {
            EmuEnable(EMU_GL_LIGHTING);
            s_light.lightingByUs = 1;
        }
    } else {
        LightingOff();
    }
}

// Reports lighting switched on by this code; it stays 0 when lighting was already on from
// elsewhere.
int32_t GlLightingIsOn() { return s_light.lightingByUs; }

void GlAtomicLighting(void* object)
{
    auto* atomic = static_cast<SgAtomic*>(object);
    // The lights are those of the world the camera renders: the game never adds its models' clumps to a world.
    SgWorld* world = sgEngine->currentWorld;
    // Without a current world, or without bit 0x20 in the geometry flags, the atomic is drawn
    // unlit.
    if (!world || !(atomic->geometry->flags & 0x20)) {
        GlSetLightingEnabled(0);
        return;
    }
    int32_t found = GlSetupGlobalLights(world, kLightLightsAtomics);
    // A new mark per atomic. A light reached through several sectors carries it after the first
    // visit and is not set up twice.
    const uint16_t mark = ++sgEngine->lightFrame;
    const SgSphere* sphere = SgAtomicGetWorldBoundingSphere(atomic);
    // Walks the sectors the atomic is tied to and the lights tied to each of them.
    for (SgLink* t = atomic->sectorTies.next; t != &atomic->sectorTies; t = t->next) {
        SgTie* tie = SG_LINK_OWNER(t, SgTie, inObject);
        SgAtomicSector* sector = tie->sector;
        for (SgLink* l = sector->lights.next; l != &sector->lights; l = l->next) {
            auto* light = static_cast<SgLight*>(SG_LINK_OWNER(l, SgTie, inSector)->object);
            if (!(light->base.object.flags & kLightLightsAtomics) || light->lightFrame == mark)
                continue;
            light->lightFrame = mark;
            const SgFrame* frame = SgLightGetFrame(light);
            if (!frame || !sphere)
                continue;
            const SgV3d& p = frame->ltm.pos;
            const float dx = sphere->center.x - p.x, dy = sphere->center.y - p.y, dz = sphere->center.z - p.z;
            const float reach = sphere->radius + light->radius;
            // Compares squares to avoid a root. Sphere radius 2 and light radius 10 reach 12, so a
            // light at distance 11 counts (121 < 144); one exactly at 12 does not.
            if (dx * dx + dy * dy + dz * dz < reach * reach) {
                GlSetupLocalLight(light);
                found = 1;
            }
        }
    }
    GlSetLightingEnabled(found);
}

void GlSectorLighting(void* object)
{
    auto* sector = static_cast<SgAtomicSector*>(object);
    SgWorld* world = SgWorldSectorGetWorld(reinterpret_cast<SgWorldSector*>(sector));
    int32_t found = 0;
    if (world && (world->flags & 0x20)) {
        found = GlSetupGlobalLights(world, kLightLightsWorld);
        // These lights are taken without a distance test, and one sector's list needs no visit
        // mark.
        for (SgLink* l = sector->lights.next; l != &sector->lights; l = l->next) {
            auto* light = static_cast<SgLight*>(SG_LINK_OWNER(l, SgTie, inSector)->object);
            if (light->base.object.flags & kLightLightsWorld) {
                GlSetupLocalLight(light);
                found = 1;
            }
        }
    }
    GlSetLightingEnabled(found);
}

// Drawing

void GlSetupMaterialColours(const SgMaterial* material, uint32_t flags)
{
    // A mesh without material counts as white with full diffuse and ambient.
    const SgRGBA c = material ? material->colour : SgRGBA{255, 255, 255, 255};
    const float kd = material ? material->surface.diffuse : 1.0f;
    const float ka = material ? material->surface.ambient : 1.0f;
    const float* amb = s_light.ambient;
    float diffuse[4];
    float ambient[4];
    const bool white = c.red == 255 && c.green == 255 && c.blue == 255 && c.alpha == 255;
    if ((flags & SG_GEOMETRY_MODULATE_MATERIAL_COLOUR) && !white) {
        const float a = c.alpha / 255.0f;
        const float rgb[3] = {static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue)};
        for (int32_t i = 0; i < 3; i++) {
            // Scales the 0 to 255 colour by the surface factor: red 128 with diffuse 0.5 gives
            // about 0.25.
            diffuse[i] = kd * rgb[i] / 255.0f;
            ambient[i] = amb[i] * ka * rgb[i] / 255.0f;
        }
        diffuse[3] = ambient[3] = a;
    } else {
        // Unmodulated or white materials pass on just the surface factors, with alpha 1 whatever
        // the material's alpha.
        for (int32_t i = 0; i < 3; i++) {
            diffuse[i] = kd;
            ambient[i] = ka == 1.0f ? amb[i] : amb[i] * ka;
        }
        diffuse[3] = ambient[3] = 1;
    }
    EmuMaterial(EMU_GL_FRONT_AND_BACK, EMU_GL_DIFFUSE, diffuse);
    EmuMaterial(EMU_GL_FRONT_AND_BACK, EMU_GL_AMBIENT, ambient);
    if (flags & SG_GEOMETRY_PRELIT) {
        // Colour material lets the vertex colours feed the material. The mark is set only if it
        // was off, so later code knows whether to undo it.
        if (!(gEmu.stateFlags & EMU_S_COLOUR_MATERIAL)) {
            EmuEnable(EMU_GL_COLOR_MATERIAL);
            s_light.colourMaterialByUs = 1;
        }
    } else {
        // An earlier prelit mesh may have left colour material on, which would override the
        // colours set above.
        if (s_light.colourMaterialByUs) {
            EmuDisable(EMU_GL_COLOR_MATERIAL);
            s_light.colourMaterialByUs = 0;
        }
        EmuMaterial(EMU_GL_FRONT_AND_BACK, EMU_GL_EMISSION, kBlack);
    }
}

int32_t GlMeshBeginDraw(GlMeshInstance* r, uint32_t flags, int32_t* modulated)
{
    *modulated = 0;
    // Prepares alpha, material and colour for one mesh. A return of 0 means a fully transparent
    // material: skip the mesh, nothing was begun. If *modulated comes back 1, the caller has to
    // call EmuEndAlphaModulate after drawing.
    const uint8_t a = r->material ? r->material->colour.alpha : 255;
    if (r->hasTranslucentVertices || a != 255) {
        if (a == 0)
            return 0;
        // Material alpha 128 gives about 0.5; an opaque material with translucent vertices gives 1
        // and still turns vertex alpha on below.
        EmuSetAlphaModulate(a / 255.0f);
        *modulated = 1;
    }
    GlRenderStateSet(RS_VERTEX_ALPHA, *modulated);
    if (s_light.lightingByUs) {
        GlSetupMaterialColours(r->material, flags);
    } else {
        if (s_light.colourMaterialByUs) {
            EmuDisable(EMU_GL_COLOR_MATERIAL);
            s_light.colourMaterialByUs = 0;
        }
        // The vertex layout has no colour then, so a constant one is supplied.
        if (!(flags & SG_GEOMETRY_PRELIT))
            EmuColour4v(kBlack);
    }
    return 1;
}

int32_t GlMeshSetTexture(GlMeshInstance* r, uint32_t flags)
{
    // Returns 0 if the mesh should not be drawn because bit 1 of its raster's extension flags is
    // set; otherwise 1 with the texture state in place.
    SgTexture* texture = r->material ? r->material->texture : nullptr;
    if ((flags & (SG_GEOMETRY_TEXTURED | SG_GEOMETRY_TEXTURED2)) && texture) {
        SgRaster* raster = texture->raster;
        const GlRasterExt* ext = raster ? GlRasterGetExt(raster) : nullptr;
        if (ext && (ext->flags & 1))
            return 0;
        GlRenderStateSet(RS_TEXTURE_RASTER, reinterpret_cast<intptr_t>(raster));
        GlRenderStateSet(RS_TEXTURE_FILTER, static_cast<intptr_t>(texture->filterAddressing & 0xFF));
    } else {
        // Clears the raster, as the previous mesh's texture would otherwise stay bound.
        GlRenderStateSet(RS_TEXTURE_RASTER, 0);
    }
    return 1;
}

void GlMeshListRender(GlInstanceHeader* header, void*, uint8_t, uint32_t flags)
{
    GlMeshInstance* meshes = GlInstanceMeshes(header);
    for (uint32_t i = 0; i < header->numMeshes; i++) {
        GlMeshInstance* r = &meshes[i];
        int32_t modulated = 0;
        if (!GlMeshBeginDraw(r, flags, &modulated))
            continue;
        if (GlMeshSetTexture(r, flags))
            GlMeshDraw(r);
        // Runs even when the texture step prevented the draw, so the modulation does not leak into
        // the next mesh.
        if (modulated)
            EmuEndAlphaModulate();
    }
}

void GlSkipBlendedMeshes(int32_t on) { s_skipBlended = on != 0; }
void GlSkipOpaqueMeshes(int32_t on) { s_skipOpaque = on != 0; }

void GlMeshDraw(GlMeshInstance* r)
{
    // Reads the blend state as it stands now, after GlMeshBeginDraw has set it for this mesh. With
    // both skip switches on nothing is drawn.
    const bool blending = gEmu.blendShadow != 0;
    if ((s_skipBlended && blending) || (s_skipOpaque && !blending))
        return;
    // A record without a native mesh uses its own, if it has one. A native mesh is drawn by index
    // range when the header has an index buffer, otherwise whole.
    if (!r->nativeMesh) {
        if (r->mesh)
            EmuMeshDraw(r->mesh, r->primitiveMode);
    } else if (r->indexMesh) {
        EmuMeshDrawRange(r->nativeMesh, r->indexMesh, r->primitiveMode, r->firstIndex, r->rangeCount);
    } else {
        EmuMeshDraw(r->nativeMesh, r->primitiveMode);
    }
}

// Default pipelines

int32_t GlPipelinesOpen()
{
    s_atomicPipeline = OneNodePipeline(&s_atomicNode, 2, 0);
    s_sectorPipeline = s_atomicPipeline ? OneNodePipeline(&s_sectorNode, 2, 0) : nullptr;
    // Covers both failures, since the sector pipeline is not attempted without the atomic one. The
    // defaults are set only once both exist.
    if (!s_sectorPipeline) {
        SgPipelineDestroy(s_atomicPipeline);
        s_atomicPipeline = nullptr;
        return 0;
    }
    SgPipelineSetDefaultAtomic(s_atomicPipeline);
    SgPipelineSetDefaultWorldSector(s_sectorPipeline);
    GlLightingOpen();
    return 1;
}

void GlPipelinesClose()
{
    GlLightingClose();
    // The defaults are withdrawn before the pipelines are destroyed, so none of them refers to a
    // dead pipeline.
    SgPipelineSetDefaultAtomic(nullptr);
    SgPipelineSetDefaultWorldSector(nullptr);
    SgPipelineDestroy(s_atomicPipeline);
    SgPipelineDestroy(s_sectorPipeline);
    s_atomicPipeline = s_sectorPipeline = nullptr;
}

// Light extension

namespace {

void* LightExtConstruct(void* object, int32_t offset, int32_t)
{
    // The extension lives inside the light's own memory at the registered offset, so it needs no
    // allocation, and no destructor is registered.
    auto* ext = reinterpret_cast<GlLightExt*>(static_cast<uint8_t*>(object) + offset);
    *ext = GlLightExt{{5.0f, 1.0f, 0.0f, 5.0f}};
    return object;
}

void* LightExtCopy(void* dst, const void* src, int32_t offset, int32_t)
{
    memcpy(static_cast<uint8_t*>(dst) + offset, static_cast<const uint8_t*>(src) + offset, sizeof(GlLightExt));
    return dst;
}

} // namespace

GlLightExt* GlLightGetExt(SgLight* light)
{
    // Callers have to handle null, as GlSetupLocalLight does by falling back to the default
    // values.
    if (s_lightExtOffset < 0 || !light)
        return nullptr;
    return reinterpret_cast<GlLightExt*>(reinterpret_cast<uint8_t*>(light) + s_lightExtOffset);
}

int32_t GlLightPluginAttach()
{
    // A failed registration leaves a negative offset, and lights then work with the defaults.
    s_lightExtOffset = SgLightRegisterPlugin(sizeof(GlLightExt), kLightPluginId, LightExtConstruct, nullptr,
                                             LightExtCopy);
    return s_lightExtOffset >= 0 ? 1 : 0;
}
