#include "Code/render/SgDevicePipelines.h"

#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgPipeline.h"
#include "Code/scene/SgStream.h"

namespace {

SgPipeline* s_atomicPipeline = nullptr;
SgPipeline* s_sectorPipeline = nullptr;

int32_t DrawNothing(SgPipelineNode*, const SgPipelineNodeParam*) { return 1; }

SgNodeDefinition s_atomicNode = {"nodeAtomicInstance.csl", {DrawNothing, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                            nullptr}, 0, nullptr, nullptr, 0, nullptr, 0, 0, 0};
SgNodeDefinition s_sectorNode = {"nodeWorldSectorInstance.csl", {DrawNothing, nullptr, nullptr, nullptr, nullptr,
                                                                 nullptr, nullptr}, 0, nullptr, nullptr, 0, nullptr, 0,
                                 0, 0};
SgNodeDefinition s_transformNode = {"nodeIm3DTransform.csl", {DrawNothing, nullptr, nullptr, nullptr, nullptr,
                                                              nullptr, nullptr}, 0, nullptr, nullptr, 0, nullptr, 0, 0,
                                    0};
SgNodeDefinition s_renderNode = {"nodeIm3DRender.csl", {DrawNothing, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                        nullptr}, 0, nullptr, nullptr, 0, nullptr, 0, 0, 0};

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

// INTERIM: the device's default atomic and sector pipelines; their instance nodes draw nothing yet.
int32_t SgDeviceWorldOpen()
{
    s_atomicPipeline = OneNodePipeline(&s_atomicNode, 2);
    s_sectorPipeline = s_atomicPipeline ? OneNodePipeline(&s_sectorNode, 2) : nullptr;
    if (!s_sectorPipeline) {
        SgPipelineDestroy(s_atomicPipeline);
        s_atomicPipeline = nullptr;
        return 0;
    }
    SgPipelineSetDefaultAtomic(s_atomicPipeline);
    SgPipelineSetDefaultWorldSector(s_sectorPipeline);
    return 1;
}

void SgDeviceWorldClose()
{
    SgPipelineSetDefaultAtomic(nullptr);
    SgPipelineSetDefaultWorldSector(nullptr);
    SgPipelineDestroy(s_atomicPipeline);
    SgPipelineDestroy(s_sectorPipeline);
    s_atomicPipeline = s_sectorPipeline = nullptr;
}

// INTERIM: the immediate-mode transform pipeline of the device; its node does no device work yet.
int32_t SgDeviceIm3DCreateTransformPipeline(SgIm3DModule* module)
{
    SgPipeline* p = OneNodePipeline(&s_transformNode, 1);
    if (!p)
        return 0;
    module->defaultTransform = module->currentTransform = p;
    return 1;
}

// INTERIM: the immediate-mode render pipeline of the device; its node draws nothing yet.
int32_t SgDeviceIm3DCreateRenderPipelines(SgIm3DModule* module)
{
    SgPipeline* p = OneNodePipeline(&s_renderNode, 1);
    if (!p)
        return 0;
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
    SgPipeline* shared = module->defaultRender[SG_IM3D_SLOT_TRI_LIST];
    for (int32_t slot = 0; slot < SG_IM3D_SLOT_COUNT; slot++) {
        if (module->currentRender[slot] == module->defaultRender[slot])
            module->currentRender[slot] = nullptr;
        module->defaultRender[slot] = nullptr;
    }
    SgPipelineDestroy(shared);
}

// INTERIM: the device's own scene plug-ins; none are registered yet.
int32_t SgDevicePluginAttach() { return 1; }

// INTERIM: native vertex data of geometry; the data is skipped until the device keeps it.
SgStream* SgDeviceNativeDataStreamRead(SgStream* stream, int32_t length, void*, int32_t, int32_t)
{
    if (length < 0)
        return nullptr;
    return length == 0 ? stream : SgStreamSkip(stream, static_cast<uint32_t>(length));
}

SgStream* SgDeviceNativeDataStreamWrite(SgStream* stream, int32_t, const void*, int32_t, int32_t) { return stream; }
int32_t SgDeviceNativeDataStreamSize(const void*, int32_t, int32_t) { return 0; }

SgStream* SgDeviceSectorNativeDataStreamRead(SgStream* stream, int32_t, void*, int32_t, int32_t) { return stream; }
SgStream* SgDeviceSectorNativeDataStreamWrite(SgStream* stream, int32_t, const void*, int32_t, int32_t)
{
    return stream;
}
int32_t SgDeviceSectorNativeDataStreamSize(const void*, int32_t, int32_t) { return 0; }
