#include "Code/render/SgDevice.h"

#include <cstring>

namespace {

const SgMemoryFunctions* s_memoryFuncs = nullptr;
intptr_t s_renderStates[64];

int32_t StdNoop(void*, void*, int32_t) { return 0; }

// INTERIM: device record of the GL device (gamma 1.0, depth range 0..1, no immediate 2D functions)
const SgDeviceRecord s_record = {
    1.0f, SgDeviceSystem, 0.0f, 1.0f, SgDeviceRenderStateSet, SgDeviceRenderStateGet,
    nullptr, nullptr, nullptr, nullptr, {nullptr, nullptr, nullptr},
};

} // namespace

const SgDeviceRecord* SgDeviceGetRecord() { return &s_record; }

// INTERIM: system messages of the GL device; start and stop do no device work and the standard functions all answer 0
int32_t SgDeviceSystem(int32_t message, void* out, void* in, int32_t number)
{
    switch (message) {
    case SG_DEVICE_OPEN:
    case SG_DEVICE_CLOSE:
    case SG_DEVICE_START:
    case SG_DEVICE_STOP:
    case 7:
    case 8:
    case 9:
    case SG_DEVICE_BEFORE_STOP:
        return 1;
    case SG_DEVICE_REGISTER:
        memcpy(out, &s_record, sizeof(s_record));
        s_memoryFuncs = static_cast<const SgMemoryFunctions*>(in);
        return 1;
    case SG_DEVICE_VIDEO_MODE_INFO: {
        if (number != 0)
            return 0;
        auto* mode = static_cast<SgVideoMode*>(out);
        *mode = SgVideoMode{640, 480, 32, 1};
        return 1;
    }
    case SG_DEVICE_CURRENT_VIDEO_MODE:
    case 15:
        *static_cast<int32_t*>(out) = 0;
        return 1;
    case SG_DEVICE_STANDARD_FUNCTIONS: {
        auto* table = static_cast<SgStandardFn*>(out);
        for (int32_t i = 0; i < number; i++)
            table[i] = StdNoop;
        return 1;
    }
    case 19:
        *static_cast<int32_t*>(out) = 2048;
        return 1;
    case 22:
        *static_cast<int16_t*>(out) = 2;
        return 1;
    default:
        return 0;
    }
}

// INTERIM: render states of the GL device, remembered only
int32_t SgDeviceRenderStateSet(int32_t state, intptr_t value)
{
    if (state < 0 || state >= 64)
        return 0;
    s_renderStates[state] = value;
    return 1;
}

// INTERIM: render states of the GL device, remembered only
int32_t SgDeviceRenderStateGet(int32_t state, void* value)
{
    if (state < 0 || state >= 64)
        return 0;
    *static_cast<intptr_t*>(value) = s_renderStates[state];
    return 1;
}

// INTERIM: device raster data registration (needs the raster registry)
int32_t SgDeviceRegisterPlugin() { return 1; }

// INTERIM: the GL device's cached depth-write state (on until the device's render states are built)
int32_t GlIsDepthWriteOn() { return 1; }
