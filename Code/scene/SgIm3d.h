#pragma once
#include <cstdint>

#include "Code/scene/SgMatrix.h"

struct SgPipeline;

// Immediate-mode 3D: caller-built vertex arrays transformed once (SgIm3DTransform), drawn any number of times as
// lists, strips or fans, then released (SgIm3DEnd). Both steps run object pipelines the device supplies.

struct SgIm3DVertex {
    SgV3d position;
    float unused[3];
    uint8_t colour[4];
    float u;
    float v;
};
static_assert(sizeof(SgIm3DVertex) == 36);

// Primitive types.
enum : int32_t {
    SG_PRIM_LINE_LIST = 1,
    SG_PRIM_POLYLINE = 2,
    SG_PRIM_TRI_LIST = 3,
    SG_PRIM_TRI_STRIP = 4,
    SG_PRIM_TRI_FAN = 5,
    SG_PRIM_POINT_LIST = 6,
};

// Render pipeline slots in module order.
enum : int32_t {
    SG_IM3D_SLOT_TRI_LIST = 0,
    SG_IM3D_SLOT_TRI_FAN = 1,
    SG_IM3D_SLOT_TRI_STRIP = 2,
    SG_IM3D_SLOT_LINE_LIST = 3,
    SG_IM3D_SLOT_POLYLINE = 4,
    SG_IM3D_SLOT_POINT_LIST = 5,
    SG_IM3D_SLOT_COUNT = 6,
};

enum : uint32_t { SG_IM3D_VERTEX_UV = 0x01, SG_IM3D_TRANSFORM_ADDED = 0x18 };
enum : int32_t { SG_ERR_IM3D_NO_BATCH = 35, SG_ERR_IM3D_PRIMITIVE = 37, SG_ERR_IM3D_TOO_MANY_VERTICES = 50 };

// What the transform pipeline receives.
struct SgIm3DBatch {
    uint16_t numVertices;
    SgIm3DVertex* vertices;
    uint32_t stride;
    uint32_t flags;
    const SgMatrix* matrix;
};

// What the render pipelines receive.
struct SgIm3DRenderState {
    SgPipeline* pipeline;
    int32_t primType;
    const uint16_t* indices;
    uint32_t numIndices;
};

struct SgIm3DModule {
    SgPipeline* currentTransform;
    SgPipeline* currentRender[SG_IM3D_SLOT_COUNT];
    SgPipeline* defaultTransform;
    SgPipeline* defaultRender[SG_IM3D_SLOT_COUNT];
    SgIm3DBatch batch;
    SgIm3DRenderState render;
};

// Engine plug-in 0x40A.
int32_t SgIm3DModuleAttach();
SgIm3DModule* SgIm3DGetModule();

// At most 65535 vertices (the count is kept in 16 bits); more raises {0, 50}.
SgIm3DVertex* SgIm3DTransform(SgIm3DVertex* vertices, uint32_t count, const SgMatrix* matrix, uint32_t flags);
int32_t SgIm3DRenderIndexedPrimitive(int32_t primType, const uint16_t* indices, int32_t count);
int32_t SgIm3DRenderPrimitive(int32_t primType);
int32_t SgIm3DEnd();
SgPipeline* SgIm3DSetTransformPipeline(SgPipeline* pipeline);
SgPipeline* SgIm3DSetRenderPipeline(SgPipeline* pipeline, int32_t primType);
