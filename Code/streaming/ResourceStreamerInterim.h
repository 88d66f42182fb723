#pragma once
#include <cstdint>

class CWorldEntity;
struct CDrawnEntityLink;

// INTERIM: the streamer's list of entities holding drawables and model unloading; nothing is tracked or evicted.
struct CResourceStreamer {
    static CDrawnEntityLink* RegisterDrawnEntity(CWorldEntity*) { return nullptr; }
    static void ReleaseDrawnEntity(CDrawnEntityLink*) {}
    static void RemoveResource(int32_t) {}
};
