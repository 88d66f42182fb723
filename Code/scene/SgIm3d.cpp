/*
 * Keeps one vertex batch in an engine data block and runs device pipelines on it. SgIm3DTransform
 * records the caller's array and transforms it, the render calls draw from it, and SgIm3DEnd
 * clears it. The module stores pointers and copies no vertices, so the array has to live until the
 * batch ends.
 */
#include "Code/scene/SgIm3d.h"

#include <cstring>

#include "Code/render/SgDevicePipelines.h"
#include "Code/scene/SgPipeline.h"

namespace {

int32_t s_offset = -1;

SgIm3DModule* Module() { return static_cast<SgIm3DModule*>(SgEngineData(s_offset)); }

// Render pipeline slot of a primitive type (-1 for none).
int32_t SlotOf(int32_t primType)
{
    switch (primType) {
    case SG_PRIM_TRI_LIST: return SG_IM3D_SLOT_TRI_LIST;
    case SG_PRIM_TRI_FAN: return SG_IM3D_SLOT_TRI_FAN;
    case SG_PRIM_TRI_STRIP: return SG_IM3D_SLOT_TRI_STRIP;
    case SG_PRIM_LINE_LIST: return SG_IM3D_SLOT_LINE_LIST;
    case SG_PRIM_POLYLINE: return SG_IM3D_SLOT_POLYLINE;
    case SG_PRIM_POINT_LIST: return SG_IM3D_SLOT_POINT_LIST;
    default: return -1;
    }
}

void* Im3dModuleOpen(void* engine, int32_t offset, int32_t)
{
    auto* m = reinterpret_cast<SgIm3DModule*>(static_cast<uint8_t*>(engine) + offset);
    // Cleared first, so that a failure part-way leaves null pipelines, not stray pointers, for the
    // destroy calls.
    memset(m, 0, sizeof(*m));
    if (!SgDeviceIm3DCreateTransformPipeline(m) || !SgDeviceIm3DCreateRenderPipelines(m)) {
        SgDeviceIm3DDestroyRenderPipelines(m);
        SgDeviceIm3DDestroyTransformPipeline(m);
        return nullptr;
    }
    return engine;
}

void* Im3dModuleClose(void* engine, int32_t offset, int32_t)
{
    auto* m = reinterpret_cast<SgIm3DModule*>(static_cast<uint8_t*>(engine) + offset);
    SgDeviceIm3DDestroyRenderPipelines(m);
    SgDeviceIm3DDestroyTransformPipeline(m);
    return engine;
}

// Shared by both render calls; null indices mean that the batch's vertices are used in order.
// Returns 1 only if a pipeline is set and succeeds.
int32_t Draw(int32_t primType, const uint16_t* indices, uint32_t count)
{
    SgIm3DModule* m = Module();
    // A non-null vertex pointer is what marks a batch as open.
    if (!m->batch.vertices) {
        SgErrorRaise(0, SG_ERR_IM3D_NO_BATCH);
        return 0;
    }
    const int32_t slot = SlotOf(primType);
    // Point lists have a pipeline slot that can be set, but they are not drawn through here.
    if (slot < 0 || slot == SG_IM3D_SLOT_POINT_LIST) {
        SgErrorRaise(0, SG_ERR_IM3D_PRIMITIVE);
        return 0;
    }
    // An incomplete last primitive is cut off: 7 indices of a triangle list become 6. Strips, fans
    // and polylines keep their count.
    if (primType == SG_PRIM_LINE_LIST)
        count -= count % 2;
    else if (primType == SG_PRIM_TRI_LIST)
        count -= count % 3;
    SgPipeline* pipeline = m->currentRender[slot];
    m->render = SgIm3DRenderState{pipeline, primType, indices, count};
    return pipeline && SgPipelineExecute(pipeline, &m->render, 0) ? 1 : 0;
}

} // namespace

int32_t SgIm3DModuleAttach()
{
    const int32_t offset =
        SgEngineRegisterPlugin(sizeof(SgIm3DModule), SG_PLUGIN_IM3D, Im3dModuleOpen, Im3dModuleClose);
    if (offset >= 0)
        s_offset = offset;
    return offset;
}

SgIm3DModule* SgIm3DGetModule() { return Module(); }

SgIm3DVertex* SgIm3DTransform(SgIm3DVertex* vertices, uint32_t count, const SgMatrix* matrix, uint32_t flags)
{
    // The count is kept in 16 bits: 65536 and more would wrap.
    if (count > 0xFFFF) {
        SgErrorRaise(0, SG_ERR_IM3D_TOO_MANY_VERTICES);
        return nullptr;
    }
    SgIm3DModule* m = Module();
    // The added flag bits are set whatever the caller passes.
    m->batch = SgIm3DBatch{static_cast<uint16_t>(count), vertices, sizeof(SgIm3DVertex), flags | SG_IM3D_TRANSFORM_ADDED,
                           matrix};
    SgPipeline* pipeline = m->currentTransform;
    if (!pipeline || !SgPipelineExecute(pipeline, &m->batch, 1))
        return nullptr;
    return vertices;
}

int32_t SgIm3DRenderIndexedPrimitive(int32_t primType, const uint16_t* indices, int32_t count)
{
    // A negative count is drawn as 0, since the cast would turn it into a huge number.
    return Draw(primType, indices, count > 0 ? static_cast<uint32_t>(count) : 0);
}

int32_t SgIm3DRenderPrimitive(int32_t primType) { return Draw(primType, nullptr, Module()->batch.numVertices); }

// Returns 0 if no batch was open. The vertices stay with the caller.
int32_t SgIm3DEnd()
{
    SgIm3DModule* m = Module();
    if (!m->batch.vertices)
        return 0;
    m->batch = SgIm3DBatch{};
    m->render = SgIm3DRenderState{};
    return 1;
}

// Null restores the default pipeline; the return value is the one now in use.
SgPipeline* SgIm3DSetTransformPipeline(SgPipeline* pipeline)
{
    SgIm3DModule* m = Module();
    m->currentTransform = pipeline ? pipeline : m->defaultTransform;
    return m->currentTransform;
}

// Works like the transform setter, but for the slot of one primitive type; an unknown type raises
// an error and changes nothing.
SgPipeline* SgIm3DSetRenderPipeline(SgPipeline* pipeline, int32_t primType)
{
    const int32_t slot = SlotOf(primType);
    if (slot < 0) {
        SgErrorRaise(0, SG_ERR_IM3D_PRIMITIVE);
        return nullptr;
    }
    SgIm3DModule* m = Module();
    m->currentRender[slot] = pipeline ? pipeline : m->defaultRender[slot];
    return m->currentRender[slot];
}
