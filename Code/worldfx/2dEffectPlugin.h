#pragma once
#include <cstdint>

struct C2dEffect;
struct SgAtomic;
struct SgGeometry;
struct SgStream;

// The model effects that come with a geometry as its extension data: a block of a count followed by the records.
class C2dEffectPlugin {
public:
    static constexpr uint32_t kPluginId = 0x253F2F8;
    inline static int32_t offset = -1;
    // The "particle" dictionary slot light textures are found in; looked up before the first read.
    inline static int32_t particleSlot = -1;
    inline static bool particleSlotKnown = false;

    static int32_t Attach();
    static void* Construct(void* object, int32_t offset, int32_t size);
    static void* Destruct(void* object, int32_t offset, int32_t size);
    static void* Copy(void* dst, const void* src, int32_t offset, int32_t size);
    static SgStream* ReadStream(SgStream* stream, int32_t length, void* object, int32_t offset, int32_t size);
    static SgStream* WriteStream(SgStream* stream, int32_t length, const void* object, int32_t offset, int32_t size);
    static int32_t StreamSize(const void* object, int32_t offset, int32_t size);

    // The geometry's effect block (a u32 count, then the records), or null.
    static uint8_t* Block(const SgGeometry* geometry);
};

int32_t AtomicGet2dEffectCount(SgAtomic* atomic);
C2dEffect* AtomicGet2dEffect(SgAtomic* atomic, int32_t index);
