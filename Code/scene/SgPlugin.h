#pragma once
#include <cstdint>

#include "Code/scene/SgEngine.h"

// Per-kind plug-in registries: modules attach extension data (with constructor, destructor, copy and stream callbacks)
// to the scene objects of one kind.

using SgPluginCopyFn = void* (*)(void* dst, const void* src, int32_t offset, int32_t size);
using SgPluginStreamReadFn = SgStream* (*)(SgStream* stream, int32_t length, void* object, int32_t offset, int32_t size);
using SgPluginStreamWriteFn = SgStream* (*)(SgStream* stream, int32_t length, const void* object, int32_t offset,
                                            int32_t size);
using SgPluginStreamSizeFn = int32_t (*)(const void* object, int32_t offset, int32_t size);
using SgPluginRightsFn = int32_t (*)(void* object, int32_t offset, int32_t size, uint32_t extraData);

struct SgPluginEntry {
    int32_t offset;
    int32_t size;
    uint32_t pluginId;
    SgPluginStreamReadFn streamRead;
    SgPluginStreamWriteFn streamWrite;
    SgPluginStreamSizeFn streamSize;
    SgPluginObjectFn always;
    SgPluginRightsFn rights;
    SgPluginObjectFn constructor;
    SgPluginObjectFn destructor;
    SgPluginCopyFn copy;
    void* reserved;
    SgPluginEntry* next;
    SgPluginEntry* prev;
    SgPluginRegistry* owner;
};

struct SgPluginRegistry {
    int32_t currentSize;   // base size plus the extension data so far
    int32_t baseSize;
    int32_t maxSize;       // 0: no limit
    SgPluginEntry* first;
    SgPluginEntry* last;
};

// A registry for objects whose own record is `baseSize` bytes.
constexpr SgPluginRegistry SgRegistryMake(int32_t baseSize, int32_t maxSize = 0)
{
    return SgPluginRegistry{baseSize, baseSize, maxSize, nullptr, nullptr};
}

// The store of registry entries, opened by engine init and closed by term.
int32_t SgRegistryStoreOpen();
void SgRegistryStoreClose();

int32_t SgRegistryAddPlugin(SgPluginRegistry* reg, int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                            SgPluginObjectFn destructor, SgPluginCopyFn copy);
int32_t SgRegistrySetStreamCallbacks(SgPluginRegistry* reg, uint32_t pluginId, SgPluginStreamReadFn read,
                                     SgPluginStreamWriteFn write, SgPluginStreamSizeFn size);
int32_t SgRegistrySetAlwaysCallback(SgPluginRegistry* reg, uint32_t pluginId, SgPluginObjectFn always);
int32_t SgRegistrySetRightsCallback(SgPluginRegistry* reg, uint32_t pluginId, SgPluginRightsFn rights);
int32_t SgRegistryGetPluginOffset(const SgPluginRegistry* reg, uint32_t pluginId);

// Constructors first to last; a failing one undoes the earlier ones and gives null.
void* SgRegistryConstruct(const SgPluginRegistry* reg, void* object);
void* SgRegistryDestruct(const SgPluginRegistry* reg, void* object);
void* SgRegistryCopy(const SgPluginRegistry* reg, void* dst, const void* src);

// The extension chunk (type 3) of an object.
SgStream* SgRegistryReadExtension(const SgPluginRegistry* reg, SgStream* stream, void* object);
SgStream* SgRegistryWriteExtension(const SgPluginRegistry* reg, SgStream* stream, const void* object);
int32_t SgRegistryGetExtensionSize(const SgPluginRegistry* reg, const void* object);
SgStream* SgRegistrySkipExtension(const SgPluginRegistry* reg, SgStream* stream);
int32_t SgRegistryInvokeRights(const SgPluginRegistry* reg, uint32_t pluginId, void* object, uint32_t extraData);
