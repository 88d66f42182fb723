/*
 * Replaces four function pointers of the engine's device record, so that 2D draws and render state
 * changes are stored instead of reaching the device. The replacements are plain functions and find
 * the active recording through g_current. Calls of all kinds go into one list, which keeps their
 * order, so a test can tell which states were set before a draw. The engine must exist before
 * construction and until destruction.
 */
#include "testkit/Im2DRecording.h"

#include <cstring>

#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"

namespace testkit {

namespace {

Im2DRecording* g_current = nullptr;

// Copies vertices and indices, because the caller may reuse its buffers after the draw returns.
// The vertices must be laid out as Im2DVertex. A null pointer or a count of zero or less leaves
// that list empty, but the call is still recorded.
void Add(Im2DCall::Kind kind, int32_t state, void* vertices, int32_t count, const uint16_t* indices,
         int32_t indexCount)
{
    if (!g_current)
        return;
    Im2DCall call{kind, state, 0, {}, {}};
    if (vertices && count > 0) {
        call.vertices.resize(static_cast<size_t>(count));
        std::memcpy(call.vertices.data(), vertices, sizeof(Im2DVertex) * static_cast<size_t>(count));
    }
    if (indices && indexCount > 0)
        call.indices.assign(indices, indices + indexCount);
    g_current->calls.push_back(std::move(call));
}

// Returns 1 as the draw replacements do, so callers see success although nothing reached a device.
int32_t RecordState(int32_t state, intptr_t value)
{
    if (g_current)
        g_current->calls.push_back(Im2DCall{Im2DCall::State, state, value, {}, {}});
    return 1;
}

// Stores the whole vertex array and the three corners as indices, so the corners are looked up as
// vertices[indices[0]] and so on. The state field is 3 here, while the other draws keep their
// primitive type in it.
int32_t RecordTriangle(void* vertices, int32_t count, int32_t v1, int32_t v2, int32_t v3)
{
    const uint16_t indices[3] = {static_cast<uint16_t>(v1), static_cast<uint16_t>(v2), static_cast<uint16_t>(v3)};
    Add(Im2DCall::Triangle, 3, vertices, count, indices, 3);
    return 1;
}

int32_t RecordPrimitive(int32_t type, void* vertices, int32_t count)
{
    Add(Im2DCall::Primitive, type, vertices, count, nullptr, 0);
    return 1;
}

int32_t RecordIndexed(int32_t type, void* vertices, int32_t count, void* indices, int32_t indexCount)
{
    Add(Im2DCall::Indexed, type, vertices, count, static_cast<const uint16_t*>(indices), indexCount);
    return 1;
}

} // namespace

Im2DRecording::Im2DRecording()
{
    static_assert(sizeof(SgCamera) <= sizeof(m_camera));
    SgDeviceRecord& d = sgEngine->device;
    m_saved[0] = reinterpret_cast<void*>(d.renderStateSet);
    m_saved[1] = reinterpret_cast<void*>(d.im2DTriangle);
    m_saved[2] = reinterpret_cast<void*>(d.im2DPrimitive);
    m_saved[3] = reinterpret_cast<void*>(d.im2DIndexedPrimitive);
    d.renderStateSet = RecordState;
    d.im2DTriangle = RecordTriangle;
    d.im2DPrimitive = RecordPrimitive;
    d.im2DIndexedPrimitive = RecordIndexed;
    m_savedCamera = sgEngine->currentCamera;
    // Gives code that needs a current camera a non-null one, backed by the recording's own
    // storage; a camera already current is kept. The size assertion above ensures that a whole
    // SgCamera fits in that storage.
    if (!sgEngine->currentCamera)
        sgEngine->currentCamera = reinterpret_cast<SgCamera*>(m_camera);
    g_current = this;
}

// Restores the camera as well as the functions, since the current one may point into this object.
Im2DRecording::~Im2DRecording()
{
    SgDeviceRecord& d = sgEngine->device;
    d.renderStateSet = reinterpret_cast<SgRenderStateSetFn>(m_saved[0]);
    d.im2DTriangle = reinterpret_cast<SgIm2DTriangleFn>(m_saved[1]);
    d.im2DPrimitive = reinterpret_cast<SgIm2DPrimitiveFn>(m_saved[2]);
    d.im2DIndexedPrimitive = reinterpret_cast<SgIm2DIndexedPrimitiveFn>(m_saved[3]);
    sgEngine->currentCamera = static_cast<SgCamera*>(m_savedCamera);
    g_current = nullptr;
}

// The pointers refer to elements of calls, so they hold only until another call is recorded or the
// list is changed.
std::vector<const Im2DCall*> Im2DRecording::Draws() const
{
    std::vector<const Im2DCall*> out;
    for (const Im2DCall& c : calls)
        if (c.kind != Im2DCall::State)
            out.push_back(&c);
    return out;
}

// Gives every value set for the state in call order, repeats included; the last entry is the one
// in force at the end.
std::vector<intptr_t> Im2DRecording::StateValues(int32_t state) const
{
    std::vector<intptr_t> out;
    for (const Im2DCall& c : calls)
        if (c.kind == Im2DCall::State && c.state == state)
            out.push_back(c.value);
    return out;
}

} // namespace testkit
