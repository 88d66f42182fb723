#include "Code/render/TextureDictPool.h"
#include "Code/worldfx/EffectTextureInterim.h"
#include "Code/worldfx/WorldFxServicesInterim.h"

void CPlayerSkin::Init()
{
    const int32_t slot = CTextureDictPool::AddSlot("skin", "player", 0);
    if (slot < 0)
        return;
    CTextureDictPool::CreateDictionary(slot);
    CTextureDictPool::AddRef(slot);
}

// INTERIM: the world effects' render texture.
void CEffectTexture::Init() {}
