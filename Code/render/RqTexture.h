#pragma once
#include <cstdint>

struct RqTarget;

// A queue texture: created and configured on the writer thread through commands; its GL name belongs to the render
// thread. Formats 0..18 as RqTextureByteSize lists them.
class RqTexture {
public:
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t hasMipmaps = 0;
    uint32_t format = 0;
    uint32_t wrapS = 1;
    uint32_t wrapT = 1;
    uint32_t mipMode = 0;
    uint32_t anisotropy = 0;
    RqTarget* ownerTarget = nullptr;
    uint32_t glTexture = 0;

    // Render thread: unbinds the name everywhere and parks it in the recycler (a target's texture is deleted).
    virtual ~RqTexture();
    virtual void SetAnisotropy(uint32_t code);
    virtual void SetWrap(uint32_t s, uint32_t t);
    virtual void SetMipMode(uint32_t mode);
    // Uploads one level (RqTextureLevelByteSize bytes of data); data may be freed when the call returns.
    virtual void UploadMip(uint32_t level, const void* data);
    virtual void Select(uint32_t unit);
};

// Writer thread.
RqTexture* RqTextureCreate(uint32_t format, uint32_t width, uint32_t height, uint32_t hasMipmaps);
void RqTextureDelete(RqTexture* texture);

uint32_t RqTextureChannelCount(const RqTexture* texture);
uint32_t RqTextureFormatChannels(uint32_t format);
uint32_t RqTextureByteSize(uint32_t width, uint32_t height, uint32_t format);
uint32_t RqTextureLevelByteSize(const RqTexture* texture, uint32_t level);
// Writes width x height RGBA8888 texels for formats 0..4 and 7..10; other formats write nothing.
void ConvertToRgba8(uint8_t* destination, const uint8_t* source, uint32_t width, uint32_t height, uint32_t format);

// Render thread: parked GL texture names, reused for textures of the same or a slightly smaller byte size.
struct RqTextureRecycler {
    struct Entry {
        uint32_t size;
        uint32_t name;
    };
    using Deleter = void (*)(uint32_t name);

    uint32_t capacity = 0;
    uint32_t count = 0;
    Entry* entries = nullptr;
    uint32_t budget = 0x400000;
    uint32_t total = 0;
    Deleter deleter = nullptr;
    uint64_t randomState = 0x9E3779B97F4A7C15ULL;

    // A parked name for a texture of `size` bytes, or 0 when none fits.
    uint32_t Take(uint32_t size);
    void Give(uint32_t name, uint32_t size);
    // Deletes every parked name.
    void Clear();
    // Frees the entry array only (parked names are left to the GL context).
    void Release();

private:
    uint32_t NextRandom();
};

// The render thread's recycler.
RqTextureRecycler* RqTextureRecyclerGet();
void RqTextureRecyclerSetBudget(uint32_t bytes);

// Render thread: before each draw, binds the selected textures of units 0..2 that differ from what is bound.
void RqBindPendingTextures();
// Render thread: binds a name on the set-up unit 5.
void RqBindSetupTexture(uint32_t name);
// Render thread: back to the start state (units unknown, nothing selected, recycler emptied).
void RqTextureUnitsReset();
