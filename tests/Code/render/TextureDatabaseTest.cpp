/*
 * Drives the texture databases through small packs written to a temporary data folder, and checks
 * texture sizes, reference counts, entry states and texel totals after each step. The fixture
 * brings up the GL context, render queue and scene library, then resets the static limits and
 * counters, which would otherwise leak from one test into the next. A typical test writes a pack,
 * loads and activates it, looks textures up to get thumbnails, and calls UpdateResidency to stream
 * full images or evict released ones. The last two tests need none of that: they check the loading
 * pump against a fake clock, and the limit tables.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Code/Core/GameSteps.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqTexture.h"
#include "Code/render/SgDevice.h"
#include "Code/render/TextureDatabase.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsFile.h"
#include "OS/OsGLContext.h"
#include "testkit/HeadlessGL.h"
#include "testkit/SceneEngine.h"
#include "testkit/TempFolders.h"
#include "testkit/TexDbWriter.h"

// The databases on a running render queue and scene library: lookups, thumbnails, streaming under the texel budget,
// releases and eviction. Time is handed to UpdateResidency directly.
namespace {

// The first call makes the 64 x 64 context and later calls return the same one. It is never
// deleted, so no GL teardown runs during static destruction at exit.
testkit::HeadlessGL& SharedGL()
{
    static testkit::HeadlessGL* gl = new testkit::HeadlessGL(64, 64);
    return *gl;
}

// Whatever a test changes in TextureDatabase's static members outlives the fixture object, so a
// new static limit or counter must be reset in SetUp as well.
class TexDbRuntime : public ::testing::Test {
protected:
    // The order matters: context, render queue, data folders, then the scene library. An ASSERT
    // that fails here skips the test body, yet gtest still calls TearDown, which therefore has to
    // cope with a half-built fixture.
    void SetUp() override
    {
        ASSERT_TRUE(SharedGL().Ok());
        // The context is made current once and let go again before the render queue starts, so
        // this thread is not holding it at that point.
        OsMakeGLContextCurrent();
        OsReleaseGLContext();
        ASSERT_TRUE(RenderQueue::Start());
        RqAppendInit();
        RenderQueue::Flush(gRenderQueue);
        folders.Install();
        OsBundleIndexReset();
        scene = new testkit::SceneEngineScope;
        ASSERT_TRUE(scene->Ok());
        // A million texels is far above the 64 of a usual test image, so neither limit is felt
        // until a test lowers it. The two counters start at zero because the tests compare them
        // with exact totals.
        TextureDatabase::budget = 1000000;
        TextureDatabase::streamRate = 1000000;
        TextureDatabase::residentTexels = 0;
        TextureDatabase::carriedAllowance = 0;
    }
    // Databases go first, while the scene library and the render queue still exist to free their
    // textures. The queue is flushed before it stops, so commands queued by those releases are
    // carried out. A null scene or queue, left by a failed SetUp, is passed over.
    void TearDown() override
    {
        TextureDatabaseShutdown();
        delete scene;
        if (gRenderQueue) {
            RenderQueue::Flush(gRenderQueue);
            RenderQueue::Stop();
        }
        OsMakeGLContextCurrent();
        OsBundleIndexReset();
    }

    // A database of `count` textures "t0".."tN": 2 x 2 thumbnails, 8 x 8 full images (64 texels).
    TextureDatabase* Make(const char* name, int count, const std::string& extra = "", int format = TEXDB_FORMAT_DXT)
    {
        testkit::TexDbWriter w(folders.DataFolder(), name);
        // These defaults cover textures written with an empty `extra`: they are queued on lookup
        // instead of being loaded at once.
        w.Line("cat=0 name=all defaultformat=1 defaultstream=0");
        // The full image is seeded with the texture's index, so the textures of one database
        // differ in content.
        for (int i = 0; i < count; i++)
            w.Texture("t" + std::to_string(i), extra, testkit::TexDbRgbaImage(2, 2, false, 1),
                      testkit::TexDbRgbaImage(8, 8, false, static_cast<uint8_t>(i)));
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed write is
        // recorded and the load is still tried; the caller may then receive null.
        EXPECT_TRUE(w.Write(format, 0x99));
        return TextureDatabase::Load(name, format);
    }

    // The raster's back pointer leads to the entry. ReleaseTextures clears it, after which this
    // gives null.
    static TextureDatabaseEntry* EntryOf(SgTexture* t) { return static_cast<TextureDatabaseEntry*>(t->raster->databaseEntry); }
    // Reads the device texture and not the raster: a raster can already state the full 8 x 8 size
    // while a 2 x 2 thumbnail is bound. A width of 2 therefore means thumbnail, and 8 means full
    // image.
    static uint32_t Width(SgTexture* t) { return GlRasterGetExt(t->raster)->texture->width; }

    testkit::TempFolders folders;
    testkit::SceneEngineScope* scene = nullptr;
};

// Both databases hold a texture named "shared", so the pointer that comes back tells which
// database answered.
TEST_F(TexDbRuntime, LookupsFollowActiveDatabasesAliasesSiblingsAndCompareNames)
{
    testkit::TexDbWriter a(folders.DataFolder(), "first");
    a.Texture("shared", "format=1 streammode=0 hassibling=1", testkit::TexDbRgbaImage(2, 2, false, 1), testkit::TexDbRgbaImage(4, 4, false, 1));
    a.Texture("shared_night", "format=1 streammode=0", testkit::TexDbRgbaImage(2, 2, false, 2), testkit::TexDbRgbaImage(4, 4, false, 2));
    a.Texture("AB", "format=1 streammode=0", testkit::TexDbRgbaImage(2, 2, false, 3), testkit::TexDbRgbaImage(4, 4, false, 3));
    a.Alias("other", "shared");
    // Two aliases that name each other: resolving either has to end in a null result instead of
    // going round forever.
    a.Alias("loop1", "loop2");
    a.Alias("loop2", "loop1");
    ASSERT_TRUE(a.Write(TEXDB_FORMAT_DXT));
    testkit::TexDbWriter b(folders.DataFolder(), "second");
    b.Texture("shared", "format=1 streammode=0", testkit::TexDbRgbaImage(2, 2, false, 4), testkit::TexDbRgbaImage(4, 4, false, 4));
    ASSERT_TRUE(b.Write(TEXDB_FORMAT_DXT));
    TextureDatabase* first = TextureDatabase::Load("first", TEXDB_FORMAT_DXT);
    TextureDatabase* second = TextureDatabase::Load("second", TEXDB_FORMAT_DXT);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Loading a name twice gives the database already loaded, not a second copy with its own
    // textures.
    EXPECT_EQ(TextureDatabase::Load("first", TEXDB_FORMAT_DXT), first);
    EXPECT_EQ(TextureDatabase::GetByName("second"), second);
    // A name with a path in it is refused even though "first" itself exists; a database that is
    // not there gives null in the same way.
    EXPECT_EQ(TextureDatabase::Load("../first", TEXDB_FORMAT_DXT), nullptr);
    EXPECT_EQ(TextureDatabase::Load("absent", TEXDB_FORMAT_DXT), nullptr);

    EXPECT_EQ(TextureDatabase::LookupTexture("shared"), nullptr);   // nothing active
    TextureDatabase::Activate(first);
    SgTexture* fromFirst = TextureDatabase::LookupTexture("shared");
    ASSERT_NE(fromFirst, nullptr);
    EXPECT_EQ(TextureDatabase::LookupTexture("other"), fromFirst);
    EXPECT_EQ(TextureDatabase::LookupTexture("loop1"), nullptr);
    // "B!" has the hash of "AB": the names decide.
    EXPECT_EQ(TextureDatabase::LookupTexture("B!"), nullptr);
    EXPECT_NE(TextureDatabase::LookupTexture("AB"), nullptr);

    // The database activated last is searched first, so "shared" now comes from `second`.
    // Activating `first` again must not move it ahead.
    TextureDatabase::Activate(second);
    TextureDatabase::Activate(first);   // already active: the order stays
    SgTexture* fromSecond = TextureDatabase::LookupTexture("shared");
    EXPECT_NE(fromSecond, fromFirst);
    // Entries lie in one contiguous array, so an address within its bounds proves that the texture
    // belongs to `second`.
    EXPECT_TRUE(EntryOf(fromSecond) >= second->entries.data() &&
                EntryOf(fromSecond) < second->entries.data() + second->entries.size());
    // With `second` out of the search, the very same texture object comes back: deactivating a
    // database does not make the others rebuild theirs.
    TextureDatabase::Deactivate(second);
    EXPECT_EQ(TextureDatabase::LookupTexture("shared"), fromFirst);
    // "shared" is marked hassibling=1, so lookup joins its name and the suffix with an underscore,
    // giving "shared_night", and prefers that texture where it exists.
    TextureDatabase::SetSiblingSuffix("night");
    SgTexture* night = TextureDatabase::LookupTexture("shared");
    ASSERT_NE(night, nullptr);
    EXPECT_STREQ(night->name, "shared_night");
    TextureDatabase::SetSiblingSuffix("");
}

// Follows one entry through its states: queued, loaded, released while loaded, and loaded again.
TEST_F(TexDbRuntime, ThumbnailFirstThenStreamedInFull)
{
    TextureDatabase* db = Make("world", 1, "mipmode=0");
    ASSERT_NE(db, nullptr);
    TextureDatabase::Activate(db);
    SgTexture* t = SgTextureRead("t0", nullptr);
    ASSERT_NE(t, nullptr);
    // One reference belongs to the database and one to this read.
    EXPECT_EQ(t->refCount, 2);
    EXPECT_EQ(Width(t), 2u);
    EXPECT_EQ(EntryOf(t)->State(), TEXDB_STATE_QUEUED);
    // 1000000 texels a second for 0.1 s allows 100000, so the single 64-texel image streams in
    // with one call.
    TextureDatabase::UpdateResidency(false, 0.1f);
    EXPECT_EQ(EntryOf(t)->State(), TEXDB_STATE_LOADED);
    EXPECT_EQ(Width(t), 8u);
    EXPECT_EQ(TextureDatabase::residentTexels, 64);
    // The count goes from 2 to 1. The database's own reference keeps `t` alive, which is why it
    // can still be examined below.
    SgTextureDestroy(t);
    EXPECT_EQ(t->refCount, 1);
    EXPECT_EQ(EntryOf(t)->State(), TEXDB_STATE_RELEASED_LOADED);
    // looked up again before eviction: loaded, out of the evictable list
    EXPECT_EQ(TextureDatabase::LookupTexture("t0"), t);
    EXPECT_EQ(EntryOf(t)->State(), TEXDB_STATE_LOADED);
    EXPECT_TRUE(db->evictableList.empty());
}

// The game's shut-down releases the database's textures and then deletes it: a texture still held elsewhere
// keeps that holder's reference, one held by the database alone is freed.
TEST_F(TexDbRuntime, ShutDownReleaseThenDeleteDropsTheDatabasesReferenceOnce)
{
    TextureDatabase* db = Make("world", 2, "mipmode=0");
    ASSERT_NE(db, nullptr);
    TextureDatabase::Activate(db);
    // Both textures start with two references, the database's and the reader's. Giving `dropped`
    // back leaves it with the database's alone, while `held` keeps both.
    SgTexture* held = SgTextureRead("t0", nullptr);
    SgTexture* dropped = SgTextureRead("t1", nullptr);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(dropped, nullptr);
    TextureDatabase::UpdateResidency(false, 0.1f);
    SgTextureDestroy(dropped);
    ASSERT_EQ(held->refCount, 2);
    EXPECT_EQ(TextureDatabase::residentTexels, 128);

    // The database gives up its references: `held` goes from 2 to 1 and `dropped` from 1 to 0,
    // which frees it and takes its 64 texels off the total of 128.
    db->ReleaseTextures();
    EXPECT_EQ(held->refCount, 1);
    // With the back pointer cleared, a texture that outlives the database no longer points into
    // its entries.
    EXPECT_EQ(held->raster->databaseEntry, nullptr);
    EXPECT_EQ(TextureDatabase::residentTexels, 64);
    TextureDatabase::Deactivate(db);
    // Deleting takes the 64 texels still counted for `held` off the total, but must not release it
    // a second time: that would free a texture the test still owns.
    delete db;
    EXPECT_EQ(TextureDatabase::residentTexels, 0);
    ASSERT_EQ(held->refCount, 1);
    EXPECT_EQ(Width(held), 8u);
    SgTextureDestroy(held);
}

// The allowance is a running balance: each update adds rate times seconds, and each loaded image
// takes its texels off. The four images make 256 texels in all.
TEST_F(TexDbRuntime, AllowanceIsCarriedAndRepaid)
{
    TextureDatabase* db = Make("carry", 4);
    TextureDatabase::Activate(db);
    for (int i = 0; i < 4; i++)
        ASSERT_NE(TextureDatabase::LookupTexture(("t" + std::to_string(i)).c_str()), nullptr);
    // Lowered after the lookups, which only queue the images; 100 texels a second keeps the sums
    // below small.
    TextureDatabase::streamRate = 100;
    // 50 texels allowed: one 64-texel image crosses the limit and is still loaded; 14 are owed.
    TextureDatabase::UpdateResidency(false, 0.5f);
    EXPECT_EQ(TextureDatabase::residentTexels, 64);
    // 50 - 64 = -14. Loading goes on while the balance is positive and does not ask whether the
    // next image fits; otherwise an image larger than one frame's allowance would never load.
    EXPECT_EQ(TextureDatabase::carriedAllowance, -14);
    TextureDatabase::UpdateResidency(false, 0.1f);   // 10 more: still owing, nothing loads
    EXPECT_EQ(TextureDatabase::residentTexels, 64);
    EXPECT_EQ(TextureDatabase::carriedAllowance, -4);
    TextureDatabase::UpdateResidency(false, 1.5f);   // 146: two fit, the third crosses the limit
    // -4 + 150 = 146, then 82, 18 and -46 after three images. With the one loaded earlier that
    // makes 4 x 64 = 256.
    EXPECT_EQ(TextureDatabase::residentTexels, 256);
    EXPECT_EQ(TextureDatabase::carriedAllowance, -46);
    TextureDatabase::UpdateResidency(false, 1.0f);   // repaid with 54 left over: nothing owed afterwards
    // -46 + 100 = 54, but the queues are empty and the surplus is dropped. Idle time does not
    // build up credit that a later update could spend in one burst.
    EXPECT_EQ(TextureDatabase::carriedAllowance, 0);
    TextureDatabase::UpdateResidency(false, 0.01f);
    EXPECT_EQ(TextureDatabase::carriedAllowance, 0);
    for (const TextureDatabaseEntry& e : db->entries)
        EXPECT_EQ(e.State(), TEXDB_STATE_LOADED);
}

// The budget limits what may stay, but a texture referenced outside the database is kept even when
// the total remains above it.
TEST_F(TexDbRuntime, EvictionKeepsReferencedTexturesAndFreesReleasedOnes)
{
    TextureDatabase* db = Make("evict", 3);
    TextureDatabase::Activate(db);
    SgTexture* t[3];
    for (int i = 0; i < 3; i++)
        t[i] = SgTextureRead(("t" + std::to_string(i)).c_str(), nullptr);
    // Passing true loads everything queued whatever the allowance: zero seconds grant no texels,
    // yet all 3 x 64 = 192 arrive.
    TextureDatabase::UpdateResidency(true, 0.0f);
    EXPECT_EQ(TextureDatabase::residentTexels, 192);
    TextureDatabase::budget = 100;
    // The entries are fetched beforehand because eviction frees t[0], and EntryOf would then read
    // through a dead texture.
    TextureDatabaseEntry* e0 = EntryOf(t[0]);
    TextureDatabaseEntry* e1 = EntryOf(t[1]);
    SgTextureDestroy(t[0]);   // released: only the database holds it
    SgTextureDestroy(t[1]);
    SgTextureAddRef(t[1]);    // referenced again from elsewhere while waiting for eviction
    // Adding a reference does not take t[1] off the list, so both are still waiting. The extra
    // reference is noticed when eviction reaches the entry.
    ASSERT_EQ(db->evictableList.size(), 2u);
    // With no streaming allowance, the change in the texel total comes from eviction alone.
    TextureDatabase::streamRate = 0;
    TextureDatabase::UpdateResidency(false, 0.1f);
    EXPECT_EQ(e0->State(), TEXDB_STATE_NONE);
    EXPECT_EQ(e0->texture, nullptr);
    // Still referenced, so the entry goes back to loaded with its texture untouched.
    EXPECT_EQ(e1->State(), TEXDB_STATE_LOADED);
    EXPECT_EQ(e1->texture, t[1]);
    // 192 - 64 = 128, still over the budget of 100: t[1] is in use and t[2] was never released, so
    // nothing more can go.
    EXPECT_EQ(TextureDatabase::residentTexels, 128);
    // Evicted entries start again from their thumbnail.
    SgTexture* again = TextureDatabase::LookupTexture("t0");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Width(again), 2u);
    EXPECT_EQ(EntryOf(again)->State(), TEXDB_STATE_QUEUED);
    // These return the reference added to t[1] and the one from reading t[2]; the database's own
    // go at shut-down.
    SgTextureDestroy(t[1]);
    SgTextureDestroy(t[2]);
}

// Covers the ways an entry can be scheduled: streammode 0 waits in the normal queue, 2 goes ahead
// of it, and 1 is loaded in full by the lookup itself.
TEST_F(TexDbRuntime, ReleaseWhileQueuedDrawnFirstAndPriority)
{
    testkit::TexDbWriter w(folders.DataFolder(), "queues");
    for (const char* n : {"a", "b", "c"})
        w.Texture(n, "format=1 streammode=0", testkit::TexDbRgbaImage(2, 2, false, 1), testkit::TexDbRgbaImage(8, 8, false, 2));
    w.Texture("urgent", "format=1 streammode=2", testkit::TexDbRgbaImage(2, 2, false, 1), testkit::TexDbRgbaImage(8, 8, false, 2));
    w.Texture("now", "format=1 streammode=1", testkit::TexDbRgbaImage(2, 2, false, 1), testkit::TexDbRgbaImage(8, 8, false, 2));
    // isdetail counts from one: the value 2 puts the texture at index 1, which makes the table two
    // long.
    w.Texture("detail", "format=1 streammode=0 isdetail=2", testkit::TexDbRgbaImage(2, 2, false, 1), testkit::TexDbRgbaImage(4, 4, false, 2));
    ASSERT_TRUE(w.Write(TEXDB_FORMAT_DXT));
    TextureDatabase* db = TextureDatabase::Load("queues", TEXDB_FORMAT_DXT);
    ASSERT_NE(db, nullptr);
    // the detail texture is loaded in full and held by the table
    ASSERT_EQ(TextureDatabase::detailTextures.size(), 2u);
    ASSERT_NE(TextureDatabase::detailTextures[1], nullptr);
    // One reference is the database's and one the table's, so the texture stays in use without any
    // lookup.
    EXPECT_EQ(TextureDatabase::detailTextures[1]->refCount, 2);
    EXPECT_EQ(Width(TextureDatabase::detailTextures[1]), 4u);
    // 4 x 4 = 16 texels, counted by Load itself, before the database is activated.
    EXPECT_EQ(TextureDatabase::residentTexels, 16);
    TextureDatabase::Activate(db);

    SgTexture* now = TextureDatabase::LookupTexture("now");
    EXPECT_EQ(EntryOf(now)->State(), TEXDB_STATE_LOADED);
    EXPECT_EQ(Width(now), 8u);
    // Read through SgTextureRead so that there is a reference to give back below, which is what
    // triggers the release.
    SgTexture* a = SgTextureRead("a", nullptr);
    SgTexture* b = TextureDatabase::LookupTexture("b");
    SgTexture* c = TextureDatabase::LookupTexture("c");
    SgTexture* urgent = TextureDatabase::LookupTexture("urgent");
    EXPECT_EQ(EntryOf(urgent)->State(), TEXDB_STATE_PRIORITY);
    SgTextureDestroy(a);   // released while queued: keeps the thumbnail, leaves the queue
    EXPECT_EQ(EntryOf(a)->State(), TEXDB_STATE_RELEASED_QUEUED);
    // The queue held a, b and c; without a, two are left.
    EXPECT_EQ(db->normalQueue.size(), 2u);
    // Drawing a queued texture raises it to priority and records it in the drawn list, apart from
    // entries such as "urgent" that have priority from their stream mode.
    TextureDatabase::NoteDrawn(EntryOf(b));
    EXPECT_EQ(EntryOf(b)->State(), TEXDB_STATE_PRIORITY);
    ASSERT_EQ(db->drawnList.size(), 1u);

    // 100 texels: the priority entry (64), then the drawn one crosses the limit; the normal queue waits.
    TextureDatabase::streamRate = 100;
    // 100 - 64 = 36 after "urgent", and 36 - 64 = -28 after b, so c gets nothing in this update.
    TextureDatabase::UpdateResidency(false, 1.0f);
    EXPECT_EQ(EntryOf(urgent)->State(), TEXDB_STATE_LOADED);
    EXPECT_EQ(EntryOf(b)->State(), TEXDB_STATE_LOADED);
    EXPECT_EQ(EntryOf(c)->State(), TEXDB_STATE_QUEUED);
    EXPECT_EQ(EntryOf(a)->State(), TEXDB_STATE_RELEASED_QUEUED);
    EXPECT_EQ(Width(a), 2u);
    // looked up again: queued again
    EXPECT_EQ(TextureDatabase::LookupTexture("a"), a);
    EXPECT_EQ(EntryOf(a)->State(), TEXDB_STATE_QUEUED);
    // The forced update ignores the 28 texels still owed and empties the queue.
    TextureDatabase::UpdateResidency(true, 0.0f);
    EXPECT_EQ(EntryOf(a)->State(), TEXDB_STATE_LOADED);
    EXPECT_EQ(EntryOf(c)->State(), TEXDB_STATE_LOADED);
}

// Two failures with different results: a missing source image makes the lookup return null, while
// a damaged pack record still gives a texture, but an empty one.
TEST_F(TexDbRuntime, SourcePngsAndBrokenPacks)
{
    testkit::TexDbWriter w(folders.DataFolder(), "srcdb");
    w.Texture("brick", "format=1 streammode=1", testkit::TexDbRgbaImage(2, 2, false, 1), testkit::TexDbRgbaImage(4, 4, false, 1));
    w.Texture("gone", "format=1 streammode=1", testkit::TexDbRgbaImage(2, 2, false, 1), testkit::TexDbRgbaImage(4, 4, false, 1));
    ASSERT_TRUE(w.Write(TEXDB_FORMAT_UNC));
    // Only "brick" gets a source image. Its 12 x 20 size differs from the 4 x 4 image in the pack,
    // so the result shows which one was used.
    ASSERT_TRUE(w.SourcePng("brick", 12, 20, 5));
    TextureDatabase* db = TextureDatabase::Load("srcdb", TEXDB_FORMAT_UNC);
    ASSERT_NE(db, nullptr);
    TextureDatabase::Activate(db);
    SgTexture* brick = TextureDatabase::LookupTexture("brick");
    ASSERT_NE(brick, nullptr);
    // Each side is brought down to a power of two: 12 becomes 8 and 20 becomes 16.
    EXPECT_EQ(Width(brick), 8u);
    EXPECT_EQ(GlRasterGetExt(brick->raster)->texture->height, 16u);
    EXPECT_EQ(TextureDatabase::LookupTexture("gone"), nullptr);   // no source image

    // A pack whose records lie: the entry gets an empty image, nothing is read out of bounds.
    testkit::TexDbWriter p(folders.DataFolder(), "liar");
    p.Texture("x", "format=1 streammode=1", testkit::TexDbRgbaImage(2, 2, false, 1), testkit::TexDbRgbaImage(8, 8, false, 1));
    ASSERT_TRUE(p.Write(TEXDB_FORMAT_DXT));
    std::vector<uint8_t> dat = testkit::ReadFile(p.PathOf(".dxt.dat"));
    dat[8] = 0xFF;   // L far beyond the pack
    testkit::WriteFile(p.PathOf(".dxt.dat"), dat.data(), dat.size());
    // Loading still succeeds, because the bad length matters only once the image itself is read.
    TextureDatabase* liar = TextureDatabase::Load("liar", TEXDB_FORMAT_DXT);
    ASSERT_NE(liar, nullptr);
    TextureDatabase::Activate(liar);
    SgTexture* x = TextureDatabase::LookupTexture("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(Width(x), 0u);
}

// Format-7 entries keep an RGBA copy of their full image as the raster's pixels: a read lock returns it, and the
// raster keeps its size across the lock.
TEST_F(TexDbRuntime, FormatSevenImagesAreReadBackThroughTheirRaster)
{
    testkit::TexDbWriter w(folders.DataFolder(), "copies");
    // One image serves all three textures, so differences between them come from format and stream
    // mode alone.
    const testkit::TexDbImage full = testkit::TexDbRgbaImage(8, 8, false, 3);
    w.Texture("kept", "format=7 streammode=1 width=8 height=8", testkit::TexDbRgbaImage(2, 2, false, 1), full);
    w.Texture("streamed", "format=7 streammode=0 width=8 height=8", testkit::TexDbRgbaImage(2, 2, false, 1), full);
    w.Texture("plain", "format=1 streammode=1 width=8 height=8", testkit::TexDbRgbaImage(2, 2, false, 1), full);
    ASSERT_TRUE(w.Write(TEXDB_FORMAT_DXT, 0x99));
    TextureDatabase* db = TextureDatabase::Load("copies", TEXDB_FORMAT_DXT);
    ASSERT_NE(db, nullptr);
    TextureDatabase::Activate(db);

    // Copies 8 x 8 x 4 = 256 bytes out before unlocking, since the pointer belongs to the lock. A
    // refused lock gives an empty vector, which fails the comparison instead of reading through
    // null.
    auto readBack = [](SgTexture* t) {
        std::vector<uint8_t> pixels;
        if (uint8_t* p = SgRasterLock(t->raster, 0, SG_RASTER_LOCK_READ)) {
            pixels.assign(p, p + 8 * 8 * 4);
            SgRasterUnlock(t->raster);
        }
        return pixels;
    };
    SgTexture* kept = TextureDatabase::LookupTexture("kept");
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(GlRasterGetExt(kept->raster)->flags & GL_RASTER_KEEP_CPU_COPY);
    EXPECT_EQ(readBack(kept), full.data);
    // The size is checked between two reads: the first unlock must neither discard the copy nor
    // alter the raster. A row takes 8 x 4 = 32 bytes.
    EXPECT_EQ(kept->raster->width, 8);
    EXPECT_EQ(kept->raster->stride, 32);
    EXPECT_EQ(readBack(kept), full.data);

    // Its thumbnail is smaller than the raster: no copy until the full image streams in.
    SgTexture* streamed = TextureDatabase::LookupTexture("streamed");
    ASSERT_NE(streamed, nullptr);
    EXPECT_FALSE(GlRasterGetExt(streamed->raster)->flags & GL_RASTER_KEEP_CPU_COPY);
    EXPECT_EQ(streamed->raster->pixels, nullptr);
    TextureDatabase::UpdateResidency(true, 0.1f);
    EXPECT_EQ(readBack(streamed), full.data);

    // Same image, size and stream mode as "kept" but format 1, which shows that the format decides
    // whether a copy is held.
    SgTexture* plain = TextureDatabase::LookupTexture("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(GlRasterGetExt(plain->raster)->flags & GL_RASTER_KEEP_CPU_COPY);
    EXPECT_EQ(plain->raster->pixels, nullptr);
}

// Ordinary entries keep no texel copy: a read lock fetches the entry's full image (its pack record, its source
// image, or a thumbnail of the raster's size) in the raster's layout, and a raster locked while its full image
// streams in stays the texture's raster with its texels, taking over the new device texture.
TEST_F(TexDbRuntime, ReadLocksOfOrdinaryEntriesReturnTheirTexelsAndOutliveTheSwap)
{
    const testkit::TexDbImage full = testkit::TexDbRgbaImage(8, 8, false, 3);
    // Used as both thumbnail and full image of "small", so that its thumbnail already has the
    // raster's 8 x 8 size.
    const testkit::TexDbImage same = testkit::TexDbRgbaImage(8, 8, false, 9);
    testkit::TexDbWriter w(folders.DataFolder(), "locks");
    w.Texture("streamed", "format=1 streammode=0 alphamode=2 mipmode=0 width=8 height=8",
              testkit::TexDbRgbaImage(2, 2, false, 1), full);
    w.Texture("whole", "format=1 streammode=1 alphamode=2 mipmode=0 width=8 height=8",
              testkit::TexDbRgbaImage(2, 2, false, 1), full);
    // Without an alpha mode the raster is 24 bits deep, so a lock gives 8 x 8 x 3 = 192 bytes
    // where the others give 256.
    w.Texture("opaque", "format=1 streammode=0 mipmode=0 width=8 height=8", testkit::TexDbRgbaImage(2, 2, false, 1),
              full);
    w.Texture("small", "format=1 streammode=0 alphamode=2 mipmode=0 width=8 height=8", same, same);
    ASSERT_TRUE(w.Write(TEXDB_FORMAT_DXT, 0x99));
    ASSERT_TRUE(w.Write(TEXDB_FORMAT_UNC));
    // Seeded with 5 where the pack's image uses 3, so texels from the source image cannot be
    // mistaken for those of the pack.
    std::vector<uint8_t> rows = testkit::TexDbRgbaImage(8, 8, false, 5).data;
    ASSERT_TRUE(testkit::WritePng(w.Folder() + "/src/opaque.png", 8, 8, 6 /* RGBA */, 8, rows));

    // Drops the fourth byte of each pixel, turning 256 bytes of RGBA into the 192 of a 24-bit
    // raster.
    auto rgb = [](const std::vector<uint8_t>& rgba) {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < rgba.size(); i += 4)
            out.insert(out.end(), rgba.begin() + static_cast<ptrdiff_t>(i), rgba.begin() + static_cast<ptrdiff_t>(i) + 3);
        return out;
    };
    auto readBack = [](SgTexture* t, size_t bytes) {
        std::vector<uint8_t> pixels;
        if (uint8_t* p = SgRasterLock(t->raster, 0, SG_RASTER_LOCK_READ)) {
            pixels.assign(p, p + bytes);
            SgRasterUnlock(t->raster);
        }
        return pixels;
    };

    TextureDatabase* db = TextureDatabase::Load("locks", TEXDB_FORMAT_DXT);
    ASSERT_NE(db, nullptr);
    TextureDatabase::Activate(db);
    SgTexture* streamed = SgTextureRead("streamed", nullptr);
    ASSERT_NE(streamed, nullptr);
    SgRaster* raster = streamed->raster;
    EXPECT_EQ(Width(streamed), 2u);   // still the thumbnail
    // The device still has the 2 x 2 thumbnail, but the raster is 8 x 8, so the lock must supply
    // 256 bytes of the full image.
    uint8_t* held = SgRasterLock(raster, 0, SG_RASTER_LOCK_READ);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(held, held + 256), full.data);
    // Held for the game: the full image streams in under the lock.
    TextureDatabase::UpdateResidency(true, 0.1f);
    EXPECT_EQ(EntryOf(streamed)->State(), TEXDB_STATE_LOADED);
    // The caller holds both the raster and the pixel pointer, so neither may be replaced; only the
    // device texture beneath them changes, from 2 to 8 wide.
    EXPECT_EQ(streamed->raster, raster);
    EXPECT_EQ(raster->pixels, held);
    EXPECT_EQ(Width(streamed), 8u);
    EXPECT_EQ(std::vector<uint8_t>(held, held + 256), full.data);
    EXPECT_STREQ(EntryOf(streamed)->name, "streamed");
    SgRasterUnlock(raster);
    // A new lock after the swap has to fetch the same texels again.
    EXPECT_EQ(readBack(streamed, 256), full.data);
    EXPECT_EQ(raster->width, 8);
    EXPECT_EQ(raster->stride, 32);

    SgTexture* whole = TextureDatabase::LookupTexture("whole");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(readBack(whole, 256), full.data);
    SgTexture* opaque = TextureDatabase::LookupTexture("opaque");
    ASSERT_NE(opaque, nullptr);
    ASSERT_EQ(opaque->raster->depth, 24);
    EXPECT_EQ(readBack(opaque, 192), rgb(full.data));
    // The reader's reference is given back before the shut-down. Texture pointers from the first
    // database are not used after it: `opaque` is looked up anew.
    SgTextureDestroy(streamed);

    // The source-image format: the source image where there is one, else a thumbnail of the raster's size.
    TextureDatabaseShutdown();
    TextureDatabase* unc = TextureDatabase::Load("locks", TEXDB_FORMAT_UNC);
    ASSERT_NE(unc, nullptr);
    TextureDatabase::Activate(unc);
    opaque = TextureDatabase::LookupTexture("opaque");
    ASSERT_NE(opaque, nullptr);
    TextureDatabase::UpdateResidency(true, 0.1f);
    ASSERT_EQ(opaque->raster->width, 8);
    // The length comes from the raster's own stride, and the expected bytes follow its depth, so
    // the check holds for 24-bit and 32-bit rasters alike.
    EXPECT_EQ(readBack(opaque, static_cast<size_t>(opaque->raster->stride) * 8),
              opaque->raster->depth == 24 ? rgb(rows) : rows);
    // It has no source image, but its thumbnail matches the raster's size and can stand for the
    // full image.
    SgTexture* small = TextureDatabase::LookupTexture("small");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(readBack(small, 256), same.data);
    SgTexture* whole2 = TextureDatabase::LookupTexture("whole");   // no source image: nothing to read
    EXPECT_EQ(whole2, nullptr);
}

// Each step's name with the value of loadingFrame at the moment of the call; the mark is already
// cleared again when the pump returns.
std::vector<std::pair<std::string, bool>> g_pumpSteps;
uint32_t g_pumpNow = 0;

// The loading pump draws at most every 34 ms: the loading screen while it is up, else a game frame with the
// loading-frame mark set, so that the frame's binds do not count as drawn.
TEST(TexDbPump, DrawsTheLoadingScreenOrAGameFrameWithTheLoadingFrameMark)
{
    g_pumpSteps.clear();
    gameStepObserver = [](const char* call) { g_pumpSteps.emplace_back(call, TextureDatabase::loadingFrame); };
    TextureDatabaseSetPumpClock([] { return g_pumpNow; });
    const uint8_t savedActive = CLoadingProgress::active;

    CLoadingProgress::active = 0;
    // 1000 is noted; 1033 is 33 ms later and too early; 1034 makes exactly 34 and draws. The
    // refused call must not move the noted time, or only 1 ms would have passed at 1034.
    g_pumpNow = 1000;
    TextureDatabasePumpLoading();   // the first call only notes the time
    g_pumpNow = 1033;
    TextureDatabasePumpLoading();
    EXPECT_TRUE(g_pumpSteps.empty());
    g_pumpNow = 1034;
    TextureDatabasePumpLoading();
    ASSERT_EQ(g_pumpSteps.size(), 2u);
    EXPECT_EQ(g_pumpSteps[0].first, "CGameLoadingFrame()");
    EXPECT_EQ(g_pumpSteps[1].first, "CGameApp::RedrawWhileLoading()");
    EXPECT_TRUE(g_pumpSteps[1].second);
    EXPECT_FALSE(TextureDatabase::loadingFrame);

    g_pumpSteps.clear();
    CLoadingProgress::active = 1;
    // 34 ms after the last drawing at 1034, the earliest moment at which the pump draws again.
    g_pumpNow = 1068;
    TextureDatabasePumpLoading();
    ASSERT_FALSE(g_pumpSteps.empty());
    EXPECT_EQ(g_pumpSteps[0].first, "CLoadingProgress::Render()");
    EXPECT_FALSE(g_pumpSteps[0].second);

    // The flag, the clock and the observer are global, so they are put back for the tests that
    // follow.
    CLoadingProgress::active = savedActive;
    TextureDatabaseSetPumpClock(nullptr);
    gameStepObserver = nullptr;
}

// The first three budget calls share one floor of 0xF00000, even with 9 as second argument; the
// last gives three times as much, 0x2D00000. Of the rates, the one with both flags set is lowest
// and the one with neither is highest.
TEST(TexDbLimits, BudgetsAndRates)
{
    EXPECT_EQ(TexDbBudgetFor(1, 0), 0xF00000);
    EXPECT_EQ(TexDbBudgetFor(2, 0), 0xF00000);
    EXPECT_EQ(TexDbBudgetFor(5, 9), 0xF00000);
    EXPECT_EQ(TexDbBudgetFor(18, 26), 0x2D00000);
    EXPECT_EQ(TexDbStreamRateFor(true, true), 225280);
    EXPECT_EQ(TexDbStreamRateFor(false, true), 512000);
    EXPECT_EQ(TexDbStreamRateFor(false, false), 768000);
}

} // namespace
