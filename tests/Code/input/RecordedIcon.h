#pragma once
#include <cstdint>

#include "testkit/Im2DRecording.h"

// The rectangle, colour and corner texture coordinates of a recorded upright textured strip: the corners come as
// top-left, top-right, bottom-left, bottom-right.
struct DrawnIcon {
    float left, top, right, bottom;
    uint8_t r, a;
    float uv[8];
};

inline DrawnIcon IconOf(const testkit::Im2DCall& call)
{
    const auto& v = call.vertices;
    DrawnIcon d{v[0].x, v[0].y, v[3].x, v[3].y, v[0].r, v[0].a, {}};
    for (int i = 0; i < 4; ++i) {
        d.uv[2 * i] = v[i].u;
        d.uv[2 * i + 1] = v[i].v;
    }
    return d;
}
