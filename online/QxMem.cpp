/*
 * Forwards to malloc and free; size 0 still gets one byte, and a negative size yields null.
 */
#include "online/QxMem.h"

#include <cstdlib>

#include "OS/OsLog.h"

void* qxmemAlloc(int32_t size)
{
    void* p = size >= 0 ? std::malloc(size > 0 ? size_t(size) : 1) : nullptr;
    if (!p)
        OsLogFormat("*** WARNING:qxmemAlloc failed: %d bytes\n", size);
    return p;
}

void* qxmemFree(void* p)
{
    std::free(p);
    return nullptr;
}
