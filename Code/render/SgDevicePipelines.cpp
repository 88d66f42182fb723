/*
 * Connects the scene layer to the GL renderer, partly by handing calls straight on to Gl functions
 * and partly by building the pipelines and mesh hooks that the scene layer works through.
 * Immediate mode gets two pipelines of one node each: the transform node decides whether a batch
 * can be drawn, and the render node draws the batch held in the module. The destroy functions undo
 * what the create functions stored, so they must be given the same module.
 */
#include "Code/render/SgDevicePipelines.h"

#include "Code/render/EmuDraw.h"
#include "Code/render/GlInstancing.h"
#include "Code/render/SgDevice.h"
#include "Code/scene/SgMesh.h"

#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgPipeline.h"
#include "Code/scene/SgStream.h"

namespace {

// The transform step only checks the batch: the vertices are drawn as they stand, under the batch matrix.
int32_t Im3DTransformBody(SgPipelineNode*, const SgPipelineNodeParam* params)
{
    // The data pointer means something different in each node: a batch here, a render state in
    // Im3DRenderBody.
    const auto* batch = static_cast<const SgIm3DBatch*>(params->data);
    return batch && batch->vertices ? 1 : 0;
}

// Draws the module's open batch, whichever transform pipeline took it in.
int32_t Im3DRenderBody(SgPipelineNode*, const SgPipelineNodeParam* params)
{
    // Without a module the renderer gets a null batch, not an address worked out from a null
    // pointer.
    const SgIm3DModule* module = SgIm3DGetModule();
    return GlIm3DRender(module ? &module->batch : nullptr, static_cast<const SgIm3DRenderState*>(params->data));
}

SgNodeDefinition s_transformNode = {"nodeIm3DTransform.csl", {Im3DTransformBody, nullptr, nullptr, nullptr, nullptr,
                                                              nullptr, nullptr}, 0, nullptr, nullptr, 0, nullptr, 0, 0,
                                    0};
SgNodeDefinition s_renderNode = {"nodeIm3DRender.csl", {Im3DRenderBody, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                        nullptr}, 0, nullptr, nullptr, 0, nullptr, 0, 0, 0};

// Nodes can be added only between lock and unlock. If any of the three steps fails, the half-built
// pipeline is destroyed, so the caller gets either a finished pipeline or null.
SgPipeline* OneNodePipeline(SgNodeDefinition* node, uint32_t pluginId)
{
    SgPipeline* p = SgPipelineCreate();
    if (!p)
        return nullptr;
    if (!SgPipelineLock(p) || !SgPipelineLockAddNodes(p, nullptr, node, nullptr) || !SgPipelineUnlock(p)) {
        SgPipelineDestroy(p);
        return nullptr;
    }
    p->pluginId = pluginId;
    return p;
}

} // namespace

int32_t SgDeviceWorldOpen() { return GlPipelinesOpen(); }

void SgDeviceWorldClose() { GlPipelinesClose(); }

int32_t SgDeviceIm3DCreateTransformPipeline(SgIm3DModule* module)
{
    SgPipeline* p = OneNodePipeline(&s_transformNode, 1);
    if (!p)
        return 0;
    // Default and current share one pipeline, so there is only one object to destroy later.
    module->defaultTransform = module->currentTransform = p;
    return 1;
}

int32_t SgDeviceIm3DCreateRenderPipelines(SgIm3DModule* module)
{
    SgPipeline* p = OneNodePipeline(&s_renderNode, 1);
    if (!p)
        return 0;
    // The point-list slot and those after it are not touched here.
    for (int32_t slot = 0; slot < SG_IM3D_SLOT_POINT_LIST; slot++)
        module->defaultRender[slot] = module->currentRender[slot] = p;
    return 1;
}

void SgDeviceIm3DDestroyTransformPipeline(SgIm3DModule* module)
{
    SgPipelineDestroy(module->defaultTransform);
    module->defaultTransform = module->currentTransform = nullptr;
}

void SgDeviceIm3DDestroyRenderPipelines(SgIm3DModule* module)
{
    // Several slots hold this one pipeline, so it is remembered before the loop clears them and
    // destroyed once at the end.
    SgPipeline* shared = module->defaultRender[SG_IM3D_SLOT_TRI_LIST];
    for (int32_t slot = 0; slot < SG_IM3D_SLOT_COUNT; slot++) {
        // A current pipeline that differs from the default was set by someone else and stays. The
        // comparison must come before the default slot is cleared.
        if (module->currentRender[slot] == module->defaultRender[slot])
            module->currentRender[slot] = nullptr;
        module->defaultRender[slot] = nullptr;
    }
    SgPipelineDestroy(shared);
}

namespace {

void* CreateIndexBuffer(const uint16_t* indices, uint32_t count)
{
    // The emulation mesh is assembled in shared state, so leftovers of an earlier mesh are cleared
    // first.
    EmuMeshReset();
    EmuMeshSetIndices(indices, 0x1403, count);
    return EmuMeshCreate(1, 0);
}

void ReleaseDrawObject(void* object) { EmuMeshDestroy(static_cast<EmuMesh*>(object)); }

} // namespace

// The light extension, and the mesh hooks: native index buffers and geometry vertex data are emulation meshes.
int32_t SgDevicePluginAttach()
{
    SgMeshSetDeviceHooks(CreateIndexBuffer, ReleaseDrawObject);
    return GlLightPluginAttach();
}

SgStream* SgDeviceNativeDataStreamRead(SgStream* stream, int32_t length, void* object, int32_t offset, int32_t size)
{
    return GlNativeGeometryRead(stream, length, object, offset, size);
}

SgStream* SgDeviceNativeDataStreamWrite(SgStream* stream, int32_t length, const void* object, int32_t offset,
                                        int32_t size)
{
    return GlNativeGeometryWrite(stream, length, object, offset, size);
}

int32_t SgDeviceNativeDataStreamSize(const void* object, int32_t offset, int32_t size)
{
    return GlNativeGeometryGetSize(object, offset, size);
}

// World sectors register the id with empty callbacks.
SgStream* SgDeviceSectorNativeDataStreamRead(SgStream* stream, int32_t, void*, int32_t, int32_t) { return stream; }
SgStream* SgDeviceSectorNativeDataStreamWrite(SgStream* stream, int32_t, const void*, int32_t, int32_t)
{
    return stream;
}
int32_t SgDeviceSectorNativeDataStreamSize(const void*, int32_t, int32_t) { return 0; }
