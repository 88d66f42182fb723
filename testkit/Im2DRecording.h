#pragma once
#include <cstdint>
#include <vector>

namespace testkit {

// A screen-space vertex as the im2d primitives receive it.
struct Im2DVertex {
    float x, y, z, recipW;
    uint8_t r, g, b, a;
    float u, v;
};
static_assert(sizeof(Im2DVertex) == 28);

// One device call: a render state, or a drawn primitive with copies of its vertices and indices.
struct Im2DCall {
    enum Kind { State, Primitive, Indexed, Triangle } kind;
    int32_t state = 0;   // the state number, or the primitive type
    intptr_t value = 0;
    std::vector<Im2DVertex> vertices;
    std::vector<uint16_t> indices;
};

// Records the render states and im2d primitives the scene library hands to its device, in place of the device's
// own functions, for as long as the object lives. Without a current camera the library refuses render states, so a
// stand-in camera is made current meanwhile.
class Im2DRecording {
public:
    Im2DRecording();
    ~Im2DRecording();
    Im2DRecording(const Im2DRecording&) = delete;
    Im2DRecording& operator=(const Im2DRecording&) = delete;

    std::vector<Im2DCall> calls;

    void Clear() { calls.clear(); }
    // The drawing calls only, in order.
    std::vector<const Im2DCall*> Draws() const;
    // The values a state was set to, in order.
    std::vector<intptr_t> StateValues(int32_t state) const;

private:
    void* m_saved[5] = {};
    void* m_savedCamera = nullptr;
    alignas(16) unsigned char m_camera[1024] = {};
};

} // namespace testkit
