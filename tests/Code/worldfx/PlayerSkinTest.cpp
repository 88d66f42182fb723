/*
 * Follows the player's skin dictionary from creation to removal: creating it takes a named slot in
 * CTextureDictPool, lookups run with it as the current dictionary, and removing it frees the slot.
 * The slot number lives in the static skinSlot, so the fixture sets up the pool before each test
 * and clears both afterwards. A texture find hook supplies the skin and records which dictionary
 * was current when it was asked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgTexture.h"
#include "Code/worldfx/PlayerSkin.h"
#include "testkit/SceneEngine.h"

namespace {

class PlayerSkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.Ok());
        CTextureDictPool::Init();
    }
    void TearDown() override
    {
        CTextureDictPool::Shutdown();
        // Being static, the number would otherwise carry over to the next test and name a slot of
        // a pool that has been shut down.
        CPlayerSkin::skinSlot = -1;
    }

    testkit::SceneEngineScope engine{true};
};

TEST_F(PlayerSkinTest, DictionaryIsMadeReferencedAndRemovedAtShutDown)
{
    CPlayerSkin::CreateDictionary();
    const int32_t slot = CPlayerSkin::skinSlot;
    ASSERT_GE(slot, 0);
    const CTextureDictSlot* s = CTextureDictPool::GetSlot(slot);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "skin");
    EXPECT_STREQ(s->databaseName, "player");
    EXPECT_NE(s->dictionary, nullptr);
    EXPECT_EQ(s->refCount, 1);
    EXPECT_EQ(CTextureDictPool::FindSlot("skin"), slot);

    // The skin texture is read with "skin" current and the caller's dictionary name restored after.
    static SgTexture* texture;
    // Static, like the texture, so that the hook can use it without a capture.
    static std::string currentAtRead;
    texture = SgTextureCreate(nullptr);
    SgTextureSetName(texture, "skin_face");
    SgTextureSetFindHook([](const char* name) {
        currentAtRead = CTextureDictPool::CurrentName();
        return std::strcmp(name, "skin_face") == 0 ? texture : nullptr;
    });
    SgTexture* found = CPlayerSkin::FindTexture("skin_face");
    EXPECT_EQ(found, texture);
    EXPECT_EQ(currentAtRead, "skin");
    EXPECT_STREQ(CTextureDictPool::CurrentName(), "");
    // A successful lookup gives the caller a reference to release; the one from the create is
    // released separately below.
    if (found)
        SgTextureDestroy(found);
    EXPECT_EQ(CPlayerSkin::FindTexture(""), nullptr);
    EXPECT_EQ(CPlayerSkin::FindTexture(nullptr), nullptr);
    EXPECT_EQ(CPlayerSkin::FindTexture("skin_hands"), nullptr);

    // Unhooked before the texture is destroyed, so that no later lookup can hand out a dead
    // pointer.
    SgTextureSetFindHook(nullptr);
    SgTextureDestroy(texture);

    CPlayerSkin::RemoveDictionary();
    EXPECT_TRUE(CTextureDictPool::IsFree(slot));
    EXPECT_EQ(CPlayerSkin::FindTexture("skin_face"), nullptr) << "no dictionary after shut-down";
    CPlayerSkin::RemoveDictionary();   // a second shut-down frees nothing more
}

TEST_F(PlayerSkinTest, CreatingTwiceTakesTwoSlots)
{
    CPlayerSkin::CreateDictionary();
    const int32_t first = CPlayerSkin::skinSlot;
    // The second call overwrites skinSlot, so RemoveDictionary reaches only the second slot. The
    // first has to be freed through the number saved above.
    CPlayerSkin::CreateDictionary();
    const int32_t second = CPlayerSkin::skinSlot;
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_FALSE(CTextureDictPool::IsFree(first));
    EXPECT_FALSE(CTextureDictPool::IsFree(second));
    CPlayerSkin::RemoveDictionary();
    EXPECT_TRUE(CTextureDictPool::IsFree(second));
    CTextureDictPool::RemoveSlot(first);
}

} // namespace
