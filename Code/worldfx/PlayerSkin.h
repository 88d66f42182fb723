#pragma once
#include <cstdint>

struct SgTexture;

// INTERIM: the player-skin texture; its dictionary slot is made and textures are found in it, nothing is drawn yet.
class CPlayerSkin {
public:
    // The player-skin dictionary slot "skin" in database "player", empty and referenced.
    static void Init();
    static void ReleaseTexture();
    static void ReleaseRaster();
    // INTERIM: the skin texture of that name in the "skin" dictionary, or null (also for an empty name).
    static SgTexture* FindTexture(const char* name);

    inline static int32_t skinSlot = -1;
};
