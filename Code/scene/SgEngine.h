#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "Code/scene/SgList.h"

// The scene library's engine: life cycle, the pending error record, the device hand-off and the string, memory and file
// function tables every other scene module calls through.

struct SgCamera;
struct SgWorld;
struct SgStream;
struct SgPluginRegistry;
struct OsFile;

// Header of every scene object.
struct SgObject {
    uint8_t type;
    uint8_t subtype;
    uint8_t flags;
    uint8_t privateFlags;
    void* parent;
};

enum SgObjectType : uint8_t {
    SG_OBJECT_FRAME = 0,
    SG_OBJECT_ATOMIC = 1,
    SG_OBJECT_CLUMP = 2,
    SG_OBJECT_LIGHT = 3,
    SG_OBJECT_CAMERA = 4,
    SG_OBJECT_TEXDICTIONARY = 6,
    SG_OBJECT_WORLD = 7,
    SG_OBJECT_GEOMETRY = 8,
};

// Plug-in ids of the core modules.
enum : uint32_t {
    SG_PLUGIN_VECTOR = 0x401,
    SG_PLUGIN_MATRIX = 0x402,
    SG_PLUGIN_FRAME = 0x403,
    SG_PLUGIN_STREAM = 0x404,
    SG_PLUGIN_CAMERA = 0x405,
    SG_PLUGIN_IMAGE = 0x406,
    SG_PLUGIN_RASTER = 0x407,
    SG_PLUGIN_TEXTURE = 0x408,
    SG_PLUGIN_PIPELINE = 0x409,
    SG_PLUGIN_IM3D = 0x40A,
    SG_PLUGIN_RESOURCES = 0x40B,
    SG_PLUGIN_DEVICE_RASTER = 0x40C,
    SG_PLUGIN_COUNTER = 0x40D,
    SG_PLUGIN_ERROR = 0x40F,
};

// Error record {plug-in id, code}; codes with the top bit set are the core's own and are stored with id 0.
struct SgError {
    uint32_t pluginId;
    int32_t code;
};

enum : int32_t {
    SG_ERR_NONE = static_cast<int32_t>(0x80000000),
    SG_ERR_ENGINE_NOT_INITIALISED = static_cast<int32_t>(0x80000001),
    SG_ERR_INVALID_TYPE = static_cast<int32_t>(0x80000003),
    SG_ERR_BAD_VERSION = static_cast<int32_t>(0x80000004),
    SG_ERR_IMAGE_DEPTH = static_cast<int32_t>(0x80000008),
    SG_ERR_IMAGE_CONVERT = static_cast<int32_t>(0x80000009),
    SG_ERR_IMAGE_MASK_SIZE = static_cast<int32_t>(0x8000000a),
    SG_ERR_OUT_OF_MEMORY = static_cast<int32_t>(0x80000013),
    SG_ERR_MISSING_ARGUMENT = static_cast<int32_t>(0x80000016),
    SG_ERR_PLUGIN_REFUSED = static_cast<int32_t>(0x80000017),
    SG_ERR_READ = static_cast<int32_t>(0x8000001a),
    SG_ERR_WRITE = static_cast<int32_t>(0x8000001c),
    SG_ERR_NAME_TOO_LONG = static_cast<int32_t>(0x8000001e),
    SG_ERR_END_OF_STREAM = 5,
    SG_ERR_ARENA_FULL = 12,
    SG_ERR_STREAM_ACCESS = 13,
    SG_ERR_STREAM_TYPE = 14,
    SG_ERR_NO_CAMERA = 16,
    SG_ERR_DEVICE = 24,
    SG_ERR_ZERO_VECTOR = 25,
};

// Records the error unless one is pending. `message` is logged and not stored.
void SgErrorSet(const SgError* error, const char* message = nullptr);
void SgErrorRaise(uint32_t pluginId, int32_t code, const char* message = nullptr);
// Hands back the pending error and clears the slot; an empty slot gives {0, 0x80000000}.
SgError* SgErrorGet(SgError* out);

// Device hand-off.
using SgDeviceSystemFn = int32_t (*)(int32_t message, void* out, void* in, int32_t number);
using SgRenderStateSetFn = int32_t (*)(int32_t state, intptr_t value);
using SgRenderStateGetFn = int32_t (*)(int32_t state, void* value);
using SgIm2DLineFn = int32_t (*)(void* vertices, int32_t count, int32_t vert1, int32_t vert2);
using SgIm2DTriangleFn = int32_t (*)(void* vertices, int32_t count, int32_t vert1, int32_t vert2, int32_t vert3);
using SgIm2DPrimitiveFn = int32_t (*)(int32_t primType, void* vertices, int32_t count);
using SgIm2DIndexedPrimitiveFn = int32_t (*)(int32_t primType, void* vertices, int32_t count, void* indices,
                                             int32_t indexCount);
using SgStandardFn = int32_t (*)(void* out, void* inOut, int32_t number);

struct SgDeviceRecord {
    float gamma;
    SgDeviceSystemFn system;
    float zBufferNear;
    float zBufferFar;
    SgRenderStateSetFn renderStateSet;
    SgRenderStateGetFn renderStateGet;
    SgIm2DLineFn im2DLine;
    SgIm2DTriangleFn im2DTriangle;
    SgIm2DPrimitiveFn im2DPrimitive;
    SgIm2DIndexedPrimitiveFn im2DIndexedPrimitive;
    void* reserved[3];
};

enum : int32_t {
    SG_DEVICE_OPEN = 0,
    SG_DEVICE_CLOSE = 1,
    SG_DEVICE_START = 2,
    SG_DEVICE_STOP = 3,
    SG_DEVICE_REGISTER = 4,
    SG_DEVICE_VIDEO_MODE_INFO = 6,
    SG_DEVICE_CURRENT_VIDEO_MODE = 10,
    SG_DEVICE_STANDARD_FUNCTIONS = 11,
    SG_DEVICE_AFTER_START = 17,
    SG_DEVICE_BEFORE_STOP = 18,
};

enum : int32_t {
    SG_STD_NOOP = 0,
    SG_STD_CAMERA_BEGIN_UPDATE = 1,
    SG_STD_RASTER_CREATE = 4,
    SG_STD_RASTER_DESTROY = 5,
    SG_STD_IMAGE_FROM_RASTER = 6,
    SG_STD_RASTER_FROM_IMAGE = 7,
    SG_STD_TEXTURE_SET_RASTER = 8,
    SG_STD_IMAGE_FIND_RASTER_FORMAT = 9,
    SG_STD_CAMERA_END_UPDATE = 10,
    SG_STD_RASTER_SET_CONTEXT = 11,
    SG_STD_RASTER_LOCK = 15,
    SG_STD_RASTER_UNLOCK = 16,
    SG_STD_RASTER_RENDER = 19,
    SG_STD_RASTER_SHOW = 20,
    SG_STD_CAMERA_CLEAR = 21,
    SG_STD_RASTER_LOCK_PALETTE = 23,
    SG_STD_RASTER_UNLOCK_PALETTE = 24,
    SG_STD_TEXTURE_NATIVE_SIZE = 25,
    SG_STD_TEXTURE_NATIVE_READ = 26,
    SG_STD_TEXTURE_NATIVE_WRITE = 27,
    SG_STD_RASTER_NUM_LEVELS = 28,
    SG_STD_FUNCTION_COUNT = 29,
};

struct SgVideoMode {
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t flags;   // bit 0 full screen
};

// Memory function table: the caller's four, then the free-list pair chosen by the free-list mode.
struct SgFreeList;
struct SgMemoryFunctions {
    void* (*alloc)(size_t size);
    void (*free)(void* p);
    void* (*realloc)(void* p, size_t size);
    void* (*calloc)(size_t count, size_t size);
};

struct SgStringFunctions {
    int (*sprintf)(char* out, const char* format, ...);
    int (*vsprintf)(char* out, const char* format, va_list args);
    char* (*strcpy)(char* dst, const char* src);
    char* (*strncpy)(char* dst, const char* src, size_t n);
    char* (*strcat)(char* dst, const char* src);
    char* (*strncat)(char* dst, const char* src, size_t n);
    const char* (*strrchr)(const char* s, int c);
    const char* (*strchr)(const char* s, int c);
    int (*strcmp)(const char* a, const char* b);
    int (*stricmp)(const char* a, const char* b);
    size_t (*strlen)(const char* s);
    char* (*strupr)(char* s);
    char* (*strlwr)(char* s);
    char* (*strtok)(char* s, const char* delimiters);
    int (*sscanf)(const char* s, const char* format, ...);
};

// The file function table over the platform file layer, in the engine's order.
struct SgFileFunctions {
    int32_t (*exists)(const char* name);
    OsFile* (*open)(const char* name, const char* mode);
    int32_t (*close)(OsFile* file);
    size_t (*read)(void* buffer, size_t size, size_t count, OsFile* file);
    size_t (*write)(const void* buffer, size_t size, size_t count, OsFile* file);
    char* (*readLine)(char* buffer, int32_t length, OsFile* file);
    int32_t (*noop1)(OsFile* file);
    int32_t (*endOfFile)(OsFile* file);
    int32_t (*seek)(OsFile* file, int32_t offset, int32_t origin);
    int32_t (*noop2)(OsFile* file);
    int32_t (*tell)(OsFile* file);
};

enum SgEngineState : int32_t {
    SG_ENGINE_NONE = 0,
    SG_ENGINE_INITIALISED = 1,
    SG_ENGINE_OPENED = 2,
    SG_ENGINE_STARTED = 3,
};

struct SgEngine {
    SgCamera* currentCamera;
    SgWorld* currentWorld;
    uint16_t renderFrame;
    uint16_t lightFrame;
    SgDeviceRecord device;
    SgStandardFn stdFunc[SG_STD_FUNCTION_COUNT];
    SgLink dirtyFrames;
    SgFileFunctions fileFuncs;
    SgStringFunctions stringFuncs;
    SgMemoryFunctions memoryFuncs;
    void* (*freeListAlloc)(SgFreeList* list);
    SgFreeList* (*freeListFree)(SgFreeList* list, void* entry);
    int32_t state;
    uint32_t resourceArenaSize;
    // Called with a model name when the icon texture of that model is missing, before it is looked up again.
    void (*textureRequestHook)(const char* modelName);
    // engine extension data of the registered modules follows
};

// The current engine: the static block between init and open, the heap instance from open to close.
extern SgEngine* sgEngine;
extern SgPluginRegistry sgEngineRegistry;

inline void* SgEngineData(int32_t offset) { return reinterpret_cast<uint8_t*>(sgEngine) + offset; }

// Init flags.
enum : uint32_t { SG_ENGINE_SINGLE_ALLOCATIONS = 0x1 };

int32_t SgEngineInit(const SgMemoryFunctions* memoryFuncs, uint32_t flags, uint32_t resourceArenaSize);
int32_t SgEngineOpen(void* displayParameter);
int32_t SgEngineStart();
int32_t SgEngineStop();
int32_t SgEngineClose();
int32_t SgEngineTerm();
// True while an instance is open (plug-in registration is then refused).
bool SgEngineIsOpen();

using SgPluginObjectFn = void* (*)(void* object, int32_t offset, int32_t size);
int32_t SgEngineRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn open, SgPluginObjectFn close);
int32_t SgEngineGetPluginOffset(uint32_t pluginId);

// Device pass-throughs.
int32_t SgRenderStateSet(int32_t state, intptr_t value);
int32_t SgRenderStateGet(int32_t state, void* value);
int32_t SgIm2DRenderLine(void* vertices, int32_t count, int32_t vert1, int32_t vert2);
int32_t SgIm2DRenderTriangle(void* vertices, int32_t count, int32_t vert1, int32_t vert2, int32_t vert3);
int32_t SgIm2DRenderPrimitive(int32_t primType, void* vertices, int32_t count);
int32_t SgIm2DRenderIndexedPrimitive(int32_t primType, void* vertices, int32_t count, void* indices, int32_t indexCount);
float SgDeviceGetNearDepth();
float SgDeviceGetFarDepth();
SgVideoMode* SgEngineGetVideoModeInfo(SgVideoMode* out, int32_t modeIndex);
int32_t SgEngineGetCurrentVideoMode();

// The library's own string helpers (also installed in the string table).
const char* SgStringFindLast(const char* s, int c);
int SgStringCompareNoCase(const char* a, const char* b);
char* SgStringToUpper(char* s);
char* SgStringToLower(char* s);
