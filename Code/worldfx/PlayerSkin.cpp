/*
 * Manages the texture dictionary slot for player skins: creation takes a slot and a reference, and
 * lookups find nothing until that has succeeded.
 */
#include "Code/worldfx/PlayerSkin.h"

#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgTexture.h"

void CPlayerSkin::CreateDictionary()
{
    const int32_t slot = CTextureDictPool::AddSlot("skin", "player", 0);
    skinSlot = slot;
    if (slot < 0)
        return;
    CTextureDictPool::CreateDictionary(slot);
    CTextureDictPool::AddRef(slot);
}

void CPlayerSkin::RemoveDictionary()
{
    if (!CTextureDictPool::IsFree(skinSlot))
        CTextureDictPool::RemoveSlot(skinSlot);
    skinSlot = -1;
}

SgTexture* CPlayerSkin::FindTexture(const char* name)
{
    if (!name || !name[0] || skinSlot < 0 || !CTextureDictPool::IsCreated() || CTextureDictPool::IsFree(skinSlot))
        return nullptr;
    // The lookup changes the current dictionary, so the previous one is saved here and put back
    // after the read.
    CTextureDictPool::PushCurrent();
    CTextureDictPool::SetCurrent(skinSlot, "player");
    SgTexture* texture = SgTextureRead(name, nullptr);
    CTextureDictPool::PopCurrent();
    return texture;
}
