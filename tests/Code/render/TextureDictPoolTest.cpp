/*
 * Checks the pool of texture dictionary slots: how slots are taken, found, freed and reused, how
 * clearing a slot treats its textures and its parent, and how the current slot decides which
 * databases are active. The fixture starts a fresh scene engine with the parent plug-in attached,
 * then creates the pool, whose first four slots belong to the player. Tests add slots by name and
 * database, give some a dictionary, and read the pool's state back. The last test swaps in an
 * engine without the plug-in.
 */
#include <gtest/gtest.h>

#include "Code/render/TextureDatabase.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsFile.h"
#include "testkit/TempFolders.h"
#include "testkit/TexDbWriter.h"

namespace {

class TexDictPool : public ::testing::Test {
protected:
    // The parent plug-in is attached between engine init and open, before any dictionary exists,
    // because it reserves room for the link in dictionaries made later. The pool comes last, on a
    // running engine.
    void SetUp() override
    {
        folders.Install();
        OsBundleIndexReset();
        ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
        ASSERT_EQ(AttachTexDictionaryParentPlugin(), 1);
        ASSERT_EQ(SgEngineOpen(&display), 1);
        ASSERT_EQ(SgEngineStart(), 1);
        CTextureDictPool::Init();
        ASSERT_TRUE(CTextureDictPool::IsCreated());
    }
    // Slots are emptied while the engine can still destroy their dictionaries, then pool,
    // databases and engine go in turn. The loop passes over the whole range, so RemoveSlot is also
    // called on slots that are already free.
    void TearDown() override
    {
        CTextureDictPool::RemoveUnused();
        for (int i = 0; i < CTextureDictPool::kSlotCount; i++)
            CTextureDictPool::RemoveSlot(i);
        CTextureDictPool::Shutdown();
        TextureDatabaseShutdown();
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
        OsBundleIndexReset();
    }
    TextureDatabase* MakeDb(const char* name)
    {
        testkit::TexDbWriter w(folders.DataFolder(), name);
        // A category line and no textures: the tests that use this look only at which databases
        // are active.
        w.Line("cat=0 name=c");
        EXPECT_TRUE(w.Write(TEXDB_FORMAT_DXT));
        return TextureDatabase::Load(name, TEXDB_FORMAT_DXT);
    }
    // Compares pointers, so it tells whether this very database is in the active list, not one of
    // the same name.
    static bool IsActive(TextureDatabase* db)
    {
        for (TextureDatabase* a : TextureDatabase::active)
            if (a == db)
                return true;
        return false;
    }
    testkit::TempFolders folders;
    int display = 0;
};

TEST_F(TexDictPool, SlotsAreTakenFoundAndReused)
{
    // Init fills slots 0 to 3 for the player, which is why the first added slot is 4.
    const int32_t* player = CTextureDictPool::PlayerSlots();
    EXPECT_EQ(player[0], 0);
    EXPECT_EQ(player[3], 3);
    EXPECT_STREQ(CTextureDictPool::GetSlot(2)->databaseName, "player");
    const int32_t a = CTextureDictPool::AddSlot("Generic", "txd", 1);
    const int32_t b = CTextureDictPool::AddSlot("cars", "vrx3", 0);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 5);
    // Names are matched without regard to case.
    EXPECT_EQ(CTextureDictPool::FindSlot("GENERIC"), a);
    EXPECT_EQ(CTextureDictPool::FindSlot("generic"), a);
    EXPECT_EQ(CTextureDictPool::FindSlot("nothing"), -1);
    // A name of 20 characters is too long and is refused instead of being cut short, so two long
    // names cannot end up as one.
    EXPECT_EQ(CTextureDictPool::AddSlot("a-name-of-twenty-chr", "txd", 0), -1);
    // Kept for the last check of this test: reusing the slot must change its flag byte.
    const uint8_t before = CTextureDictPool::FlagByte(a);
    CTextureDictPool::RemoveSlot(a);
    EXPECT_TRUE(CTextureDictPool::IsFree(a));
    EXPECT_EQ(CTextureDictPool::FindSlot("Generic"), -1);
    // the search goes on after the freed slot; it comes back to it only after wrapping
    EXPECT_EQ(CTextureDictPool::AddSlot("again", "txd", 0), b + 1);
    // RemoveUnused frees slots nobody references
    CTextureDictPool::AddRef(b);
    CTextureDictPool::RemoveUnused();
    EXPECT_TRUE(CTextureDictPool::IsFree(a));
    EXPECT_FALSE(CTextureDictPool::IsFree(b));
    // a full pool answers -1
    int32_t taken = 0;
    while (CTextureDictPool::AddSlot("filler", "txd", 0) >= 0)
        taken++;
    // All slots but b were free, the player's four among them, since RemoveUnused freed those as
    // well. The repeated name "filler" is no obstacle: AddSlot does not look for duplicates.
    EXPECT_EQ(taken, CTextureDictPool::kSlotCount - 1);
    // Each time a slot is taken the low seven bits go up by one, so an old value of 1 becomes 2
    // and 0x7F wraps to 0. The high bit is set while the slot is free.
    EXPECT_EQ(CTextureDictPool::FlagByte(a), (before + 1) & 0x7F);
}

TEST_F(TexDictPool, ClearGivesThePoolBackAsInitMadeIt)
{
    const int32_t a = CTextureDictPool::AddSlot("one", "txd", 0);
    const int32_t b = CTextureDictPool::AddSlot("two", "txd", 0);
    // The pool is put out of its initial state first: one slot with a dictionary, one freed, and
    // the search position moved on.
    ASSERT_NE(CTextureDictPool::CreateDictionary(b), nullptr);
    CTextureDictPool::RemoveSlot(a);
    CTextureDictPool::AddSlot("three", "txd", 0);
    // "three" does not go into the freed slot but after b. With a = 4 and b = 5 it gets 6, and the
    // end is one past it, 7.
    EXPECT_EQ(CTextureDictPool::SlotEnd(), b + 2);

    CTextureDictPool::Clear();
    ASSERT_TRUE(CTextureDictPool::IsCreated());
    const int32_t* player = CTextureDictPool::PlayerSlots();
    for (int32_t i = 0; i < 4; i++) {
        EXPECT_EQ(player[i], i);
        EXPECT_EQ(CTextureDictPool::FlagByte(i), 1);
        EXPECT_STREQ(CTextureDictPool::GetSlot(i)->databaseName, "player");
    }
    for (int32_t i = 4; i < 8; i++)
        EXPECT_EQ(CTextureDictPool::FlagByte(i), 0x80) << i;
    // Just past the player's slots, as no other slot is in use.
    EXPECT_EQ(CTextureDictPool::SlotEnd(), 4);
    EXPECT_EQ(CTextureDictPool::FindSlot("two"), -1);
    EXPECT_EQ(CTextureDictPool::FindSlot("three"), -1);
    const int32_t again = CTextureDictPool::AddSlot("four", "txd", 0);
    // The search position is reset too; without that the new slot would be 7 and not 4.
    EXPECT_EQ(again, a);
    EXPECT_EQ(CTextureDictPool::GetSlot(again)->dictionary, nullptr);
    EXPECT_EQ(CTextureDictPool::FindSlot("FOUR"), again);
}

TEST_F(TexDictPool, ClearSlotKeepsTexturesReferencedElsewhereAndFindsThroughParents)
{
    const int32_t parent = CTextureDictPool::AddSlot("parent", "txd", 0);
    const int32_t child = CTextureDictPool::AddSlot("child", "txd", 0);
    SgTexDictionary* pd = CTextureDictPool::CreateDictionary(parent);
    SgTexDictionary* cd = CTextureDictPool::CreateDictionary(child);
    ASSERT_NE(pd, nullptr);
    ASSERT_NE(cd, nullptr);
    // There are two separate links: the slot's parent index, with a reference counted on the
    // parent slot, and the dictionary's own parent pointer, which texture lookups follow. The test
    // sets up both by hand.
    CTextureDictPool::GetSlot(child)->parent = static_cast<int16_t>(parent);
    CTextureDictPool::AddRef(parent);
    TexDictionarySetParent(cd, pd);
    SgTexture* kept = SgTextureSetName(SgTextureCreate(nullptr), "kept");
    SgTexture* dropped = SgTextureSetName(SgTextureCreate(nullptr), "dropped");
    SgTexture* inParent = SgTextureSetName(SgTextureCreate(nullptr), "fromparent");
    // Adding a texture hands the creator's reference to the dictionary, so the count stays at 1.
    SgTexDictionaryAddTexture(cd, kept);
    SgTexDictionaryAddTexture(cd, dropped);
    SgTexDictionaryAddTexture(pd, inParent);

    SgTexDictionary* saved = SgTexDictionaryGetCurrent();
    SgTexDictionarySetCurrent(cd);
    SgTexture* found = SgTextureRead("fromparent", nullptr);
    EXPECT_EQ(found, inParent);
    // One reference is the parent dictionary's and one the read's, which is given back next.
    EXPECT_EQ(inParent->refCount, 2);
    SgTextureDestroy(found);
    EXPECT_EQ(SgTextureRead("nowhere", nullptr), nullptr);   // the read hook makes nothing
    // Restored before the child is cleared, so the current dictionary is not one that has been
    // destroyed.
    SgTexDictionarySetCurrent(saved);

    SgTextureAddRef(kept);   // a model holds it
    // `kept` goes from 2 to 1 and leaves the dictionary, while `dropped` loses its last reference
    // and must not be touched afterwards. The reference on the parent slot is given back too, from
    // 1 to 0.
    CTextureDictPool::ClearSlot(child);
    EXPECT_EQ(CTextureDictPool::GetSlot(child)->dictionary, nullptr);
    EXPECT_EQ(kept->refCount, 1);
    EXPECT_EQ(kept->dictionary, nullptr);
    EXPECT_EQ(CTextureDictPool::GetSlot(parent)->refCount, 0);
    SgTextureDestroy(kept);
}

TEST_F(TexDictPool, CurrentSlotSwitchesDatabasesAndSuffix)
{
    TextureDatabase* txd = MakeDb("txd");
    TextureDatabase* cars = MakeDb("cars");
    TextureDatabase* peds = MakeDb("peds");
    ASSERT_TRUE(txd && cars && peds);
    const int32_t a = CTextureDictPool::AddSlot("generic", "txd", 0);
    // The slot name differs from the database name, so the checks below can tell which is used:
    // the sibling suffix becomes "taxi", not "cars".
    const int32_t b = CTextureDictPool::AddSlot("taxi", "cars", 0);
    const int32_t c = CTextureDictPool::AddSlot("cop", "peds", 0);
    CTextureDictPool::SetCurrent(a, nullptr);
    EXPECT_EQ(CTextureDictPool::CurrentDatabase(), txd);
    CTextureDictPool::SetCurrent(b, nullptr);
    EXPECT_TRUE(IsActive(txd));   // names beginning with 't' stay active
    EXPECT_TRUE(IsActive(cars));
    EXPECT_STREQ(TextureDatabase::GetSiblingSuffix(), "taxi");
    // Remembers slot b with its name and database; the pop below makes "cars" active again and
    // turns "peds" off.
    CTextureDictPool::PushCurrent();
    CTextureDictPool::SetCurrent(c, nullptr);
    EXPECT_FALSE(IsActive(cars));
    EXPECT_TRUE(IsActive(peds));
    CTextureDictPool::SetCurrent(c, "peds");   // same database: only the name changes
    EXPECT_TRUE(IsActive(peds));
    CTextureDictPool::PopCurrent();
    EXPECT_EQ(CTextureDictPool::CurrentDatabase(), cars);
    EXPECT_FALSE(IsActive(peds));
    EXPECT_STREQ(CTextureDictPool::CurrentName(), "taxi");
    CTextureDictPool::PopCurrent();   // nothing pushed: no database current
    EXPECT_EQ(CTextureDictPool::CurrentDatabase(), nullptr);
    EXPECT_FALSE(IsActive(cars));
    EXPECT_TRUE(IsActive(txd));
}

// The parent link lives in a plug-in of the dictionaries; an engine started after one that had it, but without it,
// has dictionaries with no room for the link, and texture lookups must not look for one.
TEST_F(TexDictPool, ALaterEngineWithoutTheParentPlugInLooksUpNoParents)
{
    // Takes down what SetUp built, in the order TearDown uses. A new engine and pool follow, so
    // TearDown later finds the same state to undo.
    CTextureDictPool::Shutdown();
    TextureDatabaseShutdown();
    SgEngineStop();
    SgEngineClose();
    SgEngineTerm();
    ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
    ASSERT_EQ(SgEngineOpen(&display), 1);
    ASSERT_EQ(SgEngineStart(), 1);
    CTextureDictPool::Init();

    SgTexDictionary* d = SgTexDictionaryCreate();
    ASSERT_NE(d, nullptr);
    SgTexture* own = SgTextureSetName(SgTextureCreate(nullptr), "own");
    SgTexDictionaryAddTexture(d, own);
    SgTexDictionary* saved = SgTexDictionaryGetCurrent();
    SgTexDictionarySetCurrent(d);
    EXPECT_EQ(TexDictionaryGetParent(d), nullptr);
    // A miss in the dictionary itself is the case where a lookup would go on to the parent, so
    // this call would read the link that has no room here.
    EXPECT_EQ(SgTextureRead("elsewhere", nullptr), nullptr);
    SgTexture* found = SgTextureRead("own", nullptr);
    EXPECT_EQ(found, own);
    SgTextureDestroy(found);
    // The current dictionary is switched back before `d` is destroyed, so that it does not point
    // at freed memory.
    SgTexDictionarySetCurrent(saved);
    SgTexDictionaryDestroy(d);
}

} // namespace
