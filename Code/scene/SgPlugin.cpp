/*
 * Keeps, for each registry, a linked list of plug-in entries that reserve byte ranges behind an
 * object's own record and carry the callbacks that look after them. The entries come from one
 * shared free list, so the store has to be open before a plug-in is added, and closing it empties
 * the registries. Adding an entry fixes its offset and grows the registry's current size; stream,
 * always and rights callbacks are then attached by plug-in id. Construction, copying, destruction
 * and streaming walk the list and hand each callback the object with that entry's offset and size.
 */
#include "Code/scene/SgPlugin.h"

#include "Code/scene/SgMemory.h"
#include "Code/scene/SgStream.h"

namespace {

SgFreeList* s_entries = nullptr;
bool s_storeOpen = false;
// Registries that received entries while entries are single allocations (term walks them to free every entry).
SgArray* s_registries = nullptr;

// Stands in for a missing constructor or destructor; it returns the object because a null result
// from a constructor counts as failure.
void* NoopObject(void* object, int32_t, int32_t) { return object; }
void* NoopCopy(void* dst, const void*, int32_t, int32_t) { return dst; }

// Back to the state before any plug-in was added, so no pointer to a released entry remains and
// offsets start again at the base size.
void ResetRegistry(SgPluginRegistry* reg)
{
    reg->currentSize = reg->baseSize;
    reg->first = reg->last = nullptr;
}

// Runs once per live entry, so a registry with three entries is reset three times, with the same
// result each time.
void ResetOwner(void* entry, void*) { ResetRegistry(static_cast<SgPluginEntry*>(entry)->owner); }

SgPluginEntry* FindEntry(const SgPluginRegistry* reg, uint32_t pluginId)
{
    for (SgPluginEntry* e = reg->first; e; e = e->next) {
        if (e->pluginId == pluginId)
            return e;
    }
    return nullptr;
}

// Records a registry once, however many plug-ins it receives. False means the array could not be
// created or grown, and the caller then adds no entry.
bool RememberRegistry(SgPluginRegistry* reg)
{
    if (!s_registries) {
        s_registries = SgArrayCreate(sizeof(SgPluginRegistry*));
        if (!s_registries)
            return false;
    }
    for (uint32_t i = 0; i < SgArrayGetCount(s_registries); i++) {
        if (*static_cast<SgPluginRegistry**>(SgArrayGetItem(s_registries, i)) == reg)
            return true;
    }
    auto* slot = static_cast<SgPluginRegistry**>(SgArrayAppend(s_registries));
    if (!slot)
        return false;
    *slot = reg;
    return true;
}


} // namespace

int32_t SgRegistryStoreOpen()
{
    s_entries = SgFreeListCreate(sizeof(SgPluginEntry), 64, alignof(SgPluginEntry), 1, nullptr);
    s_storeOpen = s_entries != nullptr;
    return s_storeOpen ? 1 : 0;
}

void SgRegistryStoreClose()
{
    if (!s_storeOpen)
        return;
    if (s_registries) {
        for (uint32_t i = 0; i < SgArrayGetCount(s_registries); i++) {
            SgPluginRegistry* reg = *static_cast<SgPluginRegistry**>(SgArrayGetItem(s_registries, i));
            for (SgPluginEntry* e = reg->first; e;) {
                // The link has to be read before the entry that holds it is freed.
                SgPluginEntry* next = e->next;
                SgFreeListFree(s_entries, e);
                e = next;
            }
            ResetRegistry(reg);
        }
        SgArrayDestroy(s_registries);
        s_registries = nullptr;
    }
    // Must come before the free list is destroyed, because the owner pointers are read out of the
    // entries themselves.
    SgFreeListForAllUsed(s_entries, ResetOwner, nullptr);
    SgFreeListDestroy(s_entries);
    s_entries = nullptr;
    s_storeOpen = false;
}

// Returns the offset of the new extension data, or -1 on failure. An id that is already registered
// raises an error but still yields the existing offset, and its size and callbacks stay as they
// were.
int32_t SgRegistryAddPlugin(SgPluginRegistry* reg, int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                            SgPluginObjectFn destructor, SgPluginCopyFn copy)
{
    if (!s_storeOpen || size < 0)
        return -1;
    // Adding an entry changes the registry's object size, so the layout is frozen once the engine
    // is open.
    if (SgEngineIsOpen()) {
        SgErrorRaise(0, SG_ERR_PLUGIN_REFUSED);
        return -1;
    }
    if (SgMemoryIsSingleAllocations() && !RememberRegistry(reg))
        return -1;
    if (const SgPluginEntry* existing = FindEntry(reg, pluginId)) {
        SgErrorRaise(0, SG_ERR_PLUGIN_REFUSED);
        return existing->offset;
    }
    const int32_t offset = reg->currentSize;
    // The reserved size is rounded up to a multiple of 8: with a current size of 24, a request for
    // 5 bytes gets offset 24 and moves the size to 32. A size of 0 reserves nothing. The sum is
    // done in 64 bits so that the limit test below sees an overflow instead of a wrapped value.
    const int64_t newSize = static_cast<int64_t>(offset) + ((static_cast<int64_t>(size) + 7) & ~int64_t{7});
    if ((reg->maxSize && newSize > reg->maxSize) || newSize > INT32_MAX)
        return -1;
    auto* e = static_cast<SgPluginEntry*>(SgFreeListAlloc(s_entries));
    if (!e) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return -1;
    }
    *e = SgPluginEntry{};
    e->offset = offset;
    e->size = size;
    e->pluginId = pluginId;
    // No-ops replace null here so the construct, destruct and copy walks can call without testing.
    // The stream, always and rights callbacks stay null until set, and their users do test them.
    e->constructor = constructor ? constructor : NoopObject;
    e->destructor = destructor ? destructor : NoopObject;
    e->copy = copy ? copy : NoopCopy;
    e->owner = reg;
    // Appending at the tail keeps the list in registration order, which is also the order of
    // rising offsets.
    e->prev = reg->last;
    if (reg->last)
        reg->last->next = e;
    else
        reg->first = e;
    reg->last = e;
    reg->currentSize = static_cast<int32_t>(newSize);
    return offset;
}

// Replaces all three callbacks together, so a null argument clears the earlier one. The plug-in
// must already be added, otherwise the result is -1.
int32_t SgRegistrySetStreamCallbacks(SgPluginRegistry* reg, uint32_t pluginId, SgPluginStreamReadFn read,
                                     SgPluginStreamWriteFn write, SgPluginStreamSizeFn size)
{
    SgPluginEntry* e = FindEntry(reg, pluginId);
    if (!e)
        return -1;
    e->streamRead = read;
    e->streamWrite = write;
    e->streamSize = size;
    return e->offset;
}

int32_t SgRegistrySetAlwaysCallback(SgPluginRegistry* reg, uint32_t pluginId, SgPluginObjectFn always)
{
    SgPluginEntry* e = FindEntry(reg, pluginId);
    if (!e)
        return -1;
    e->always = always;
    return e->offset;
}

int32_t SgRegistrySetRightsCallback(SgPluginRegistry* reg, uint32_t pluginId, SgPluginRightsFn rights)
{
    SgPluginEntry* e = FindEntry(reg, pluginId);
    if (!e)
        return -1;
    e->rights = rights;
    return e->offset;
}

int32_t SgRegistryGetPluginOffset(const SgPluginRegistry* reg, uint32_t pluginId)
{
    const SgPluginEntry* e = FindEntry(reg, pluginId);
    // -1 marks an unknown id because 0 is a possible offset in a registry whose base size is 0.
    return e ? e->offset : -1;
}

void* SgRegistryConstruct(const SgPluginRegistry* reg, void* object)
{
    for (SgPluginEntry* e = reg->first; e; e = e->next) {
        if (!e->constructor(object, e->offset, e->size)) {
            // Undoing starts at the entry before the failing one, newest first. The failing
            // plug-in's own destructor is not called, so its constructor must release whatever it
            // had acquired.
            for (SgPluginEntry* d = e->prev; d; d = d->prev)
                d->destructor(object, d->offset, d->size);
            return nullptr;
        }
    }
    return object;
}

void* SgRegistryDestruct(const SgPluginRegistry* reg, void* object)
{
    // Last to first, so a plug-in may still rely on data of those registered before it.
    for (SgPluginEntry* e = reg->last; e; e = e->prev)
        e->destructor(object, e->offset, e->size);
    return object;
}

void* SgRegistryCopy(const SgPluginRegistry* reg, void* dst, const void* src)
{
    for (SgPluginEntry* e = reg->first; e; e = e->next)
        e->copy(dst, src, e->offset, e->size);
    return dst;
}

// Walks the sub-chunks of an extension chunk of `length` bytes; a sub-chunk that claims more than its parent holds
// is refused before anything reads it.
static SgStream* ReadSubChunks(const SgPluginRegistry* reg, SgStream* stream, void* object, uint32_t length)
{
    uint32_t remaining = length;
    while (remaining > 0) {
        uint32_t type = 0;
        uint32_t subLength = 0;
        if (remaining < kSgChunkHeaderSize) {
            SgErrorRaise(0, SG_ERR_READ);
            return nullptr;
        }
        if (!SgStreamReadChunkHeader(stream, &type, &subLength, nullptr, nullptr))
            return nullptr;
        remaining -= kSgChunkHeaderSize;
        if (subLength > remaining) {
            SgErrorRaise(0, SG_ERR_READ);
            return nullptr;
        }
        // A null object leaves the entry null, so every sub-chunk is skipped;
        // SgRegistrySkipExtension depends on this. Unknown ids and plug-ins without a read
        // callback are skipped too.
        const SgPluginEntry* e = object ? FindEntry(reg, type) : nullptr;
        if (e && e->streamRead) {
            if (!e->streamRead(stream, static_cast<int32_t>(subLength), object, e->offset, e->size))
                return nullptr;
        } else if (!SgStreamSkip(stream, subLength)) {
            return nullptr;
        }
        // The full claimed length is deducted whatever the callback did, so a read callback must
        // consume exactly that many bytes or the next header is read from the wrong place.
        remaining -= subLength;
    }
    return stream;
}

SgStream* SgRegistryReadExtension(const SgPluginRegistry* reg, SgStream* stream, void* object)
{
    uint32_t length = 0;
    uint32_t version = 0;
    if (!SgStreamFindChunk(stream, SG_CHUNK_EXTENSION, &length, &version))
        return nullptr;
    if (!SgVersionIsSupported(version)) {
        SgErrorRaise(0, SG_ERR_BAD_VERSION);
        return nullptr;
    }
    // Read callbacks take a signed length; with this cap no sub-chunk length can turn negative in
    // the cast.
    if (length > INT32_MAX) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    if (!ReadSubChunks(reg, stream, object, length))
        return nullptr;
    // These run after all sub-chunks are read, for plug-ins with no data in the stream as well,
    // which lets them fill in defaults or finish loading. A null result fails the whole read.
    for (SgPluginEntry* e = reg->first; e; e = e->next) {
        if (e->always && !e->always(object, e->offset, e->size))
            return nullptr;
    }
    return stream;
}

int32_t SgRegistryGetExtensionSize(const SgPluginRegistry* reg, const void* object)
{
    int32_t total = 0;
    for (SgPluginEntry* e = reg->first; e; e = e->next) {
        if (!e->streamSize)
            continue;
        const int32_t size = e->streamSize(object, e->offset, e->size);
        // Each plug-in with data costs its payload plus one sub-chunk header: two payloads of 16
        // and 4 bytes give 20 plus two headers. A size of zero or less adds nothing, not even a
        // header.
        if (size > 0)
            total += size + static_cast<int32_t>(kSgChunkHeaderSize);
    }
    return total;
}

SgStream* SgRegistryWriteExtension(const SgPluginRegistry* reg, SgStream* stream, const void* object)
{
    // The total goes into the header ahead of the data, so it is worked out first. An object
    // without plug-in data still gets an extension chunk, with length 0.
    const int32_t total = SgRegistryGetExtensionSize(reg, object);
    if (!SgStreamWriteChunkHeader(stream, SG_CHUNK_EXTENSION, static_cast<uint32_t>(total), SG_VERSION_CURRENT,
                                  SG_BUILD_CURRENT))
        return nullptr;
    for (SgPluginEntry* e = reg->first; e; e = e->next) {
        if (!e->streamSize || !e->streamWrite)
            continue;
        // The size callback was already asked for the total, so it must give the same answer again
        // here or the lengths in the stream disagree.
        const int32_t size = e->streamSize(object, e->offset, e->size);
        if (size <= 0)
            continue;
        if (!SgStreamWriteChunkHeader(stream, e->pluginId, static_cast<uint32_t>(size), SG_VERSION_CURRENT,
                                      SG_BUILD_CURRENT) ||
            !e->streamWrite(stream, size, object, e->offset, e->size))
            return nullptr;
    }
    return stream;
}

SgStream* SgRegistrySkipExtension(const SgPluginRegistry* reg, SgStream* stream)
{
    uint32_t length = 0;
    if (!SgStreamFindChunk(stream, SG_CHUNK_EXTENSION, &length, nullptr))
        return nullptr;
    return ReadSubChunks(reg, stream, nullptr, length);
}

int32_t SgRegistryInvokeRights(const SgPluginRegistry* reg, uint32_t pluginId, void* object, uint32_t extraData)
{
    const SgPluginEntry* e = FindEntry(reg, pluginId);
    // An unknown plug-in and one without a rights callback both give 0, which a caller cannot tell
    // from a callback that returned 0.
    if (!e || !e->rights)
        return 0;
    return e->rights(object, e->offset, e->size, extraData);
}
