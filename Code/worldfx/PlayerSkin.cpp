#include "Code/worldfx/PlayerSkin.h"

#include "Code/render/TextureDictPool.h"

void CPlayerSkin::Init()
{
    const int32_t slot = CTextureDictPool::AddSlot("skin", "player", 0);
    if (slot < 0)
        return;
    CTextureDictPool::CreateDictionary(slot);
    CTextureDictPool::AddRef(slot);
}
// INTERIM: nothing loaded or drawn yet.
void CPlayerSkin::ReleaseTexture() {}
// INTERIM: nothing loaded or drawn yet.
void CPlayerSkin::ReleaseRaster() {}
