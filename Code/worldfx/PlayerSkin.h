#pragma once

// INTERIM: the player-skin texture; its dictionary slot is made, nothing is loaded or drawn yet.
class CPlayerSkin {
public:
    // The player-skin dictionary slot "skin" in database "player", empty and referenced.
    static void Init();
    static void ReleaseTexture();
    static void ReleaseRaster();
};
