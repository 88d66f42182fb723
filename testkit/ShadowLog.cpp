#include "testkit/ShadowLog.h"

std::vector<ShadowLog::StaticShadow>& ShadowLog::StaticShadows()
{
    static std::vector<StaticShadow> calls;
    return calls;
}

std::vector<ShadowLog::Decal>& ShadowLog::Decals()
{
    static std::vector<Decal> calls;
    return calls;
}

// The linker sends the game's calls of CShadowStore::UpdateStaticShadow here and the real operation's name to
// __real_.
extern "C" int32_t __real__ZN12CShadowStore18UpdateStaticShadowEmhP9SgTextureRK5CVec3shhhffffffffb(
    uint64_t key, uint8_t kind, SgTexture* texture, const CVec3& position, int16_t intensity, uint8_t red,
    uint8_t green, uint8_t blue, float frontX, float frontY, float sideX, float sideY, float depth,
    float textureScale, float drawDistance, float moveTolerance, bool keep);

extern "C" int32_t __wrap__ZN12CShadowStore18UpdateStaticShadowEmhP9SgTextureRK5CVec3shhhffffffffb(
    uint64_t key, uint8_t kind, SgTexture* texture, const CVec3& position, int16_t intensity, uint8_t red,
    uint8_t green, uint8_t blue, float frontX, float frontY, float sideX, float sideY, float depth,
    float textureScale, float drawDistance, float moveTolerance, bool keep)
{
    ShadowLog::StaticShadows().push_back({key, kind, texture, position, intensity, red, green, blue, {frontX, frontY},
                                          {sideX, sideY}, depth, textureScale, drawDistance, moveTolerance, keep});
    return __real__ZN12CShadowStore18UpdateStaticShadowEmhP9SgTextureRK5CVec3shhhffffffffb(
        key, kind, texture, position, intensity, red, green, blue, frontX, frontY, sideX, sideY, depth, textureScale,
        drawDistance, moveTolerance, keep);
}

extern "C" void __real__ZN12CShadowStore18AddPersistentDecalEhP9SgTextureRK5CVec3shhhjffffff(
    uint8_t kind, SgTexture* texture, const CVec3& position, int16_t intensity, uint8_t red, uint8_t green,
    uint8_t blue, uint32_t lifetimeMs, float frontX, float frontY, float sideX, float sideY, float depth,
    float textureScale);

extern "C" void __wrap__ZN12CShadowStore18AddPersistentDecalEhP9SgTextureRK5CVec3shhhjffffff(
    uint8_t kind, SgTexture* texture, const CVec3& position, int16_t intensity, uint8_t red, uint8_t green,
    uint8_t blue, uint32_t lifetimeMs, float frontX, float frontY, float sideX, float sideY, float depth,
    float textureScale)
{
    ShadowLog::Decals().push_back({kind, texture, position, intensity, red, green, blue, lifetimeMs, {frontX, frontY},
                                   {sideX, sideY}, depth, textureScale});
    __real__ZN12CShadowStore18AddPersistentDecalEhP9SgTextureRK5CVec3shhhjffffff(
        kind, texture, position, intensity, red, green, blue, lifetimeMs, frontX, frontY, sideX, sideY, depth,
        textureScale);
}
