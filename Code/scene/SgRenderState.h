#pragma once
#include <cstdint>

// Render-state numbers of SgRenderStateSet, as the device reads them.
enum SgRenderState : int32_t {
    RS_TEXTURE_RASTER = 1,
    RS_TEXTURE_ADDRESS = 2,
    RS_PERSPECTIVE_CORRECTION = 5,
    RS_DEPTH_TEST = 6,
    RS_SHADE_MODE = 7,
    RS_DEPTH_WRITE = 8,
    RS_TEXTURE_FILTER = 9,
    RS_SRC_BLEND = 10,
    RS_DEST_BLEND = 11,
    RS_VERTEX_ALPHA = 12,
    RS_BORDER_COLOUR = 13,
    RS_FOG_ENABLE = 14,
    RS_FOG_COLOUR = 15,
    RS_FOG_TYPE = 16,
    RS_CULL_MODE = 20,
    RS_ALPHA_FUNC = 29,
    RS_ALPHA_REF = 30,
};

// Values of the blend and cull states.
enum : int32_t { BLEND_ONE = 2, BLEND_SRC_ALPHA = 5, BLEND_INV_SRC_ALPHA = 6 };
enum : int32_t { CULL_NONE = 1, CULL_BACK = 2 };
