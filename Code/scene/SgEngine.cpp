/*
 * Runs the engine through its states (none, initialised, opened, started) and forwards render
 * calls to the device's function table. Before opening and after closing, the global engine
 * pointer names a static engine block; opening copies that into a heap block with room for plug-in
 * data, and closing copies it back. Init, open, start, stop, close and term are meant to be called
 * in that order, and most of them refuse when the state does not match. Failures go into a single
 * error record that keeps the first error until it is read.
 */
#include "Code/scene/SgEngine.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Code/render/SgDevice.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgImage.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgPipeline.h"
#include "Code/scene/SgPlugin.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsLog.h"

namespace {

SgEngine s_static;
int32_t s_openInstances = 0;
SgError s_error = {0, SG_ERR_NONE};
int32_t s_counterOpens = 0;

int Sprintf(char* out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = vsprintf(out, format, args);
    va_end(args);
    return n;
}

int Sscanf(const char* s, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = vsscanf(s, format, args);
    va_end(args);
    return n;
}

// C++ overloads strchr, so this wrapper gives the table one function with a definite signature.
const char* Strchr(const char* s, int c) { return strchr(s, c); }

// Filled by position, so the order here must match the order of the fields in SgStringFunctions.
const SgStringFunctions kStringFunctions = {
    Sprintf, vsprintf, strcpy, strncpy, strcat, strncat, SgStringFindLast, Strchr, strcmp, SgStringCompareNoCase,
    strlen, SgStringToUpper, SgStringToLower, strtok, Sscanf,
};

void* ErrorModuleOpen(void* engine, int32_t, int32_t)
{
    s_error = SgError{0, SG_ERR_NONE};
    return engine;
}

void* CounterOpen(void* engine, int32_t, int32_t)
{
    s_counterOpens++;
    return engine;
}

void* CounterClose(void* engine, int32_t, int32_t)
{
    s_counterOpens--;
    return engine;
}

int32_t DeviceMessage(int32_t message, void* out, void* in, int32_t number)
{
    // A missing device function answers 0, the same as a failed message, so callers need just one
    // check.
    return sgEngine->device.system ? sgEngine->device.system(message, out, in, number) : 0;
}

int32_t RegisterCoreModules()
{
    // Braced initialisers are evaluated from left to right, so the modules register in the order
    // written. All of them are attempted, and the results are checked afterwards.
    const int32_t offsets[] = {
        SgEngineRegisterPlugin(0, SG_PLUGIN_ERROR, ErrorModuleOpen, nullptr),
        SgVectorModuleAttach(),
        SgEngineRegisterPlugin(0, SG_PLUGIN_COUNTER, CounterOpen, CounterClose),
        SgMatrixModuleAttach(),
        SgFrameModuleAttach(),
        SgStreamModuleAttach(),
        SgCameraModuleAttach(),
        SgImageModuleAttach(),
        SgRasterModuleAttach(),
        SgTextureModuleAttach(),
        SgPipelineModuleAttach(),
        SgIm3DModuleAttach(),
        SgResourceModuleAttach(),
    };
    for (int32_t offset : offsets) {
        // An offset of 0 or more means success; only negative values are failures.
        if (offset < 0)
            return 0;
    }
    return 1;
}

} // namespace

SgEngine* sgEngine = &s_static;
SgPluginRegistry sgEngineRegistry = SgRegistryMake(sizeof(SgEngine));

// Error record

void SgErrorSet(const SgError* error, const char* message)
{
    if (message)
        OsLogFormat("scene: %s", message);
    // Later errors are dropped while one is pending, so the record names the root failure and not
    // its consequences. The message above is logged in either case.
    if (s_error.pluginId != 0 || s_error.code != SG_ERR_NONE)
        return;
    // A code that shares a bit with SG_ERR_NONE is stored with plug-in 0, whatever plug-in the
    // caller gave.
    s_error.pluginId = (error->code & SG_ERR_NONE) ? 0 : error->pluginId;
    s_error.code = error->code;
}

void SgErrorRaise(uint32_t pluginId, int32_t code, const char* message)
{
    const SgError error = {pluginId, code};
    SgErrorSet(&error, message);
}

SgError* SgErrorGet(SgError* out)
{
    *out = s_error;
    // Reading clears the record, which lets the next error be stored.
    s_error = SgError{0, SG_ERR_NONE};
    return out;
}

// Strings

const char* SgStringFindLast(const char* s, int c)
{
    const char* found = nullptr;
    for (; *s; s++) {
        if (*s == static_cast<char>(c))
            found = s;
    }
    // For c == 0 the answer is the terminator, where s stands after the loop. Searching "a/b/c"
    // for a slash gives the one at index 3, and a character that does not occur gives null.
    return c == 0 ? s : found;
}

int SgStringCompareNoCase(const char* a, const char* b)
{
    // A null string compares as equal to everything, so callers that care have to test for null
    // themselves.
    if (!a || !b)
        return 0;
    for (;; a++, b++) {
        // Folds ASCII letters only; other bytes compare as unsigned values. "Abc" against "abD"
        // matches twice, then gives 99 - 100 = -1.
        const int ca = (*a >= 'A' && *a <= 'Z') ? *a + ('a' - 'A') : static_cast<unsigned char>(*a);
        const int cb = (*b >= 'A' && *b <= 'Z') ? *b + ('a' - 'A') : static_cast<unsigned char>(*b);
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

char* SgStringToUpper(char* s)
{
    if (!s)
        return nullptr;
    // Changes the string in place, so it must be writable. Only ASCII letters move, by 32: 'g'
    // (103) becomes 'G' (71).
    for (char* p = s; *p; p++) {
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - ('a' - 'A'));
    }
    return s;
}

char* SgStringToLower(char* s)
{
    if (!s)
        return nullptr;
    for (char* p = s; *p; p++) {
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p + ('a' - 'A'));
    }
    return s;
}

// Life cycle

int32_t SgEngineInit(const SgMemoryFunctions* memoryFuncs, uint32_t flags, uint32_t resourceArenaSize)
{
    // An open instance keeps the engine pointer where it is.
    if (s_static.state != SG_ENGINE_NONE)
        return 0;
    sgEngine = &s_static;
    // The allocation mode and the function tables are set before memory opens, and memory before
    // the registry store; each failure below closes what was opened, in reverse order.
    SgMemorySetSingleAllocations((flags & SG_ENGINE_SINGLE_ALLOCATIONS) != 0);
    s_static.resourceArenaSize = resourceArenaSize;
    s_static.stringFuncs = kStringFunctions;
    s_static.device.system = GlDeviceSystem;
    if (!SgMemoryOpen(memoryFuncs))
        return 0;
    SgStreamInstallFileFunctions(&s_static.fileFuncs);
    if (!SgRegistryStoreOpen()) {
        SgMemoryClose();
        return 0;
    }
    if (!RegisterCoreModules() || !SgDeviceRegisterPlugin()) {
        SgRegistryStoreClose();
        SgMemoryClose();
        return 0;
    }
    s_static.state = SG_ENGINE_INITIALISED;
    return 1;
}

int32_t SgEngineOpen(void* displayParameter)
{
    // The instance starts as a copy of the static block, so an opened engine has a different state
    // and a second open is refused here.
    if (sgEngine->state != SG_ENGINE_INITIALISED) {
        SgErrorRaise(0, SG_ERR_ENGINE_NOT_INITIALISED);
        return 0;
    }
    if (!displayParameter) {
        SgErrorRaise(0, SG_ERR_MISSING_ARGUMENT);
        return 0;
    }
    // Sized for the engine struct plus the registered plug-in data, so engine plug-ins have to be
    // registered before this point.
    auto* instance = static_cast<SgEngine*>(SgMalloc(static_cast<size_t>(sgEngineRegistry.currentSize)));
    if (!instance) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return 0;
    }
    memset(instance, 0, static_cast<size_t>(sgEngineRegistry.currentSize));
    // The static block has no room for plug-in data, so only the struct is copied and the rest
    // stays zero.
    memcpy(instance, &s_static, sizeof(SgEngine));
    // The pointer moves before the first message, since DeviceMessage goes through it.
    sgEngine = instance;

    if (!DeviceMessage(SG_DEVICE_REGISTER, &instance->device, &instance->memoryFuncs, 0))
        SgErrorRaise(0, SG_ERR_DEVICE);
    if (!DeviceMessage(SG_DEVICE_OPEN, nullptr, displayParameter, 0)) {
        SgErrorRaise(0, SG_ERR_DEVICE);
        // Keeps what the device registration wrote into the block and moves the pointer back
        // before the instance is freed. The state is still initialised, so opening can be tried
        // again.
        memcpy(&s_static, instance, sizeof(SgEngine));
        sgEngine = &s_static;
        SgFree(instance);
        return 0;
    }
    if (!DeviceMessage(SG_DEVICE_STANDARD_FUNCTIONS, instance->stdFunc, nullptr, SG_STD_FUNCTION_COUNT))
        SgErrorRaise(0, SG_ERR_DEVICE);
    s_openInstances++;
    instance->state = SG_ENGINE_OPENED;
    return 1;
}

int32_t SgEngineStart()
{
    if (sgEngine->state != SG_ENGINE_OPENED)
        return 0;
    if (!DeviceMessage(SG_DEVICE_START, nullptr, nullptr, 0)) {
        SgErrorRaise(0, SG_ERR_DEVICE);
        return 0;
    }
    // Runs the open functions of the modules, after the device has started. If they fail, the
    // device is stopped again and the state stays opened.
    if (!SgRegistryConstruct(&sgEngineRegistry, sgEngine)) {
        if (!DeviceMessage(SG_DEVICE_STOP, nullptr, nullptr, 0))
            SgErrorRaise(0, SG_ERR_DEVICE);
        return 0;
    }
    SgImageSetGamma(sgEngine->device.gamma);
    DeviceMessage(SG_DEVICE_AFTER_START, nullptr, nullptr, 0);
    sgEngine->state = SG_ENGINE_STARTED;
    return 1;
}

int32_t SgEngineStop()
{
    if (sgEngine->state != SG_ENGINE_STARTED)
        return 0;
    DeviceMessage(SG_DEVICE_BEFORE_STOP, nullptr, nullptr, 0);
    // Modules close while the device is still running, the reverse of the order in SgEngineStart.
    SgRegistryDestruct(&sgEngineRegistry, sgEngine);
    if (!DeviceMessage(SG_DEVICE_STOP, nullptr, nullptr, 0)) {
        SgErrorRaise(0, SG_ERR_DEVICE);
        return 0;
    }
    sgEngine->state = SG_ENGINE_OPENED;
    return 1;
}

int32_t SgEngineClose()
{
    if (sgEngine->state != SG_ENGINE_OPENED)
        return 0;
    const int32_t result = DeviceMessage(SG_DEVICE_CLOSE, nullptr, nullptr, 0);
    if (!result) {
        SgErrorRaise(0, SG_ERR_DEVICE);
        return 0;
    }
    SgEngine* instance = sgEngine;
    // Saves the struct but not the plug-in data, which is freed with the instance. The copied
    // state still says opened, hence the assignment below.
    memcpy(&s_static, instance, sizeof(SgEngine));
    sgEngine = &s_static;
    SgFree(instance);
    s_openInstances--;
    s_static.state = SG_ENGINE_INITIALISED;
    return result;
}

int32_t SgEngineTerm()
{
    // An open instance still uses the registry and the memory functions, so it has to be closed
    // first.
    if (s_openInstances > 0)
        return 0;
    SgRegistryStoreClose();
    SgMemoryClose();
    s_static.state = SG_ENGINE_NONE;
    return 1;
}

int32_t SgEngineRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn open, SgPluginObjectFn close)
{
    // The returned offset locates the plug-in's data from the start of the engine block; open and
    // close run from SgEngineStart and SgEngineStop.
    return SgRegistryAddPlugin(&sgEngineRegistry, size, pluginId, open, close, nullptr);
}

int32_t SgEngineGetPluginOffset(uint32_t pluginId)
{
    return SgRegistryGetPluginOffset(&sgEngineRegistry, pluginId);
}

bool SgEngineIsOpen() { return s_openInstances > 0; }

// Device pass-throughs

int32_t SgRenderStateSet(int32_t state, intptr_t value)
{
    // Setting a render state needs a current camera, while reading one below does not.
    if (!sgEngine->currentCamera) {
        SgErrorRaise(0, SG_ERR_NO_CAMERA);
        return 0;
    }
    return sgEngine->device.renderStateSet ? sgEngine->device.renderStateSet(state, value) : 0;
}

int32_t SgRenderStateGet(int32_t state, void* value)
{
    return sgEngine->device.renderStateGet ? sgEngine->device.renderStateGet(state, value) : 0;
}

int32_t SgIm2DRenderLine(void* vertices, int32_t count, int32_t vert1, int32_t vert2)
{
    // This and the other immediate-mode calls answer 0 if the device has not supplied the
    // function.
    return sgEngine->device.im2DLine ? sgEngine->device.im2DLine(vertices, count, vert1, vert2) : 0;
}

int32_t SgIm2DRenderTriangle(void* vertices, int32_t count, int32_t vert1, int32_t vert2, int32_t vert3)
{
    return sgEngine->device.im2DTriangle ? sgEngine->device.im2DTriangle(vertices, count, vert1, vert2, vert3) : 0;
}

int32_t SgIm2DRenderPrimitive(int32_t primType, void* vertices, int32_t count)
{
    return sgEngine->device.im2DPrimitive ? sgEngine->device.im2DPrimitive(primType, vertices, count) : 0;
}

int32_t SgIm2DRenderIndexedPrimitive(int32_t primType, void* vertices, int32_t count, void* indices, int32_t indexCount)
{
    return sgEngine->device.im2DIndexedPrimitive
               ? sgEngine->device.im2DIndexedPrimitive(primType, vertices, count, indices, indexCount)
               : 0;
}

float SgDeviceGetNearDepth() { return sgEngine->device.zBufferNear; }
float SgDeviceGetFarDepth() { return sgEngine->device.zBufferFar; }

SgVideoMode* SgEngineGetVideoModeInfo(SgVideoMode* out, int32_t modeIndex)
{
    if (!DeviceMessage(SG_DEVICE_VIDEO_MODE_INFO, out, nullptr, modeIndex)) {
        SgErrorRaise(0, SG_ERR_DEVICE);
        return nullptr;
    }
    return out;
}

int32_t SgEngineGetCurrentVideoMode()
{
    // Passed as the output of the message; -1 is also the answer on failure, so it never stands
    // for a valid mode here.
    int32_t mode = -1;
    if (!DeviceMessage(SG_DEVICE_CURRENT_VIDEO_MODE, &mode, nullptr, 0)) {
        SgErrorRaise(0, SG_ERR_DEVICE);
        return -1;
    }
    return mode;
}
