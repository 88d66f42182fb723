/*
 * Tests finding textures by name, counting their references, keeping them in dictionaries,
 * streaming them as chunks and building them from image files. The hook stubs write each call into
 * g_calls and answer from global pointers, so a test can compare the order of the lookup steps
 * with a list. SetUp resets those globals, and hooks are set inside the tests that use them. A
 * successful lookup by name gives the caller a reference, so a test calls SgTextureDestroy once
 * per reference held; a count of 0 live rasters on the device then shows that nothing was left
 * over.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Code/scene/SgImage.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"
#include "tests/Code/scene/SceneFixture.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneWriters.h"

namespace {

using testkit::ChunkWriter;

std::vector<std::string> g_calls;
SgTexture* g_databaseTexture = nullptr;
SgTexture* g_findTexture = nullptr;
int g_released = 0;

// Logs the name before comparing it, so a lookup that finds nothing still shows up in g_calls.
SgTexture* DatabaseLookup(const char* name)
{
    g_calls.push_back(std::string("db:") + name);
    return g_databaseTexture && strcmp(name, g_databaseTexture->name) == 0 ? g_databaseTexture : nullptr;
}

void DatabaseRelease(void*, SgTexture*) { g_released++; }

SgTexture* FindHook(const char* name)
{
    g_calls.push_back(std::string("find:") + name);
    return g_findTexture && strcmp(name, g_findTexture->name) == 0 ? g_findTexture : nullptr;
}

// Fails for names whose first seven characters are "missing"; for others it makes a texture
// without a raster, which leaves the device's raster count alone.
SgTexture* ReadHook(const char* name, const char*)
{
    g_calls.push_back(std::string("read:") + name);
    if (strncmp(name, "missing", 7) == 0)
        return nullptr;
    SgTexture* texture = SgTextureCreate(nullptr);
    SgTextureSetName(texture, name);
    return texture;
}

class SgTextureTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        device = std::make_unique<testkit::SceneDevice>();
        g_calls.clear();
        g_databaseTexture = g_findTexture = nullptr;
        g_released = 0;
    }
    void TearDown() override
    {
        device.reset();
        SceneTest::TearDown();
    }

    // The caller holds the one reference the texture starts with, and its raster counts as one in
    // device->liveRasters.
    SgTexture* Named(const char* name)
    {
        SgTexture* texture = SgTextureCreate(SgRasterCreate(4, 4, 32, SG_RASTER_TYPE_TEXTURE));
        SgTextureSetName(texture, name);
        return texture;
    }

    std::unique_ptr<testkit::SceneDevice> device;
};

TEST_F(SgTextureTest, LookupAsksTheDatabaseThenTheFindHookThenTheReadHook)
{
    SgTextureSetDatabaseHooks(DatabaseLookup, DatabaseRelease);
    SgTextureSetFindHook(FindHook);
    SgTextureSetReadHook(ReadHook);
    SgTexture* inDatabase = Named("road");
    SgTexture* found = Named("wall");
    g_databaseTexture = inDatabase;
    g_findTexture = found;

    EXPECT_EQ(SgTextureRead("road", ""), inDatabase);
    EXPECT_EQ(inDatabase->refCount, 2);
    EXPECT_EQ(SgTextureRead("wall", ""), found);
    EXPECT_EQ(found->refCount, 2);
    SgTexture* made = SgTextureRead("grass", "");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->refCount, 1);
    EXPECT_EQ(made->dictionary, SgTexDictionaryGetCurrent());   // a new texture joins the current dictionary
    EXPECT_EQ(SgTextureRead("missing", ""), nullptr);
    // Each step is asked only when the one before answered null: "road" ends at the database,
    // "wall" at the find hook, "grass" at the read hook, and "missing" passes all three.
    const std::vector<std::string> expected = {"db:road",  "db:wall",   "find:wall", "db:grass",
                                               "find:grass", "read:grass", "db:missing", "find:missing",
                                               "read:missing"};
    EXPECT_EQ(g_calls, expected);

    // Releasing a database texture's last reference hands it back to the database instead of freeing it.
    inDatabase->raster->databaseEntry = inDatabase;
    SgTextureDestroy(inDatabase);
    EXPECT_EQ(g_released, 1);   // from 2 references to 1: the database is told
    SgTextureDestroy(inDatabase);
    EXPECT_EQ(g_released, 2);
    EXPECT_EQ(inDatabase->refCount, 1);
    // Ordinary releases leave a database texture at 1 reference, so freeing it and its raster
    // takes this call; without it liveRasters would end at 1.
    SgTextureDestroyNow(inDatabase);
    SgTextureDestroy(found);
    SgTextureDestroy(found);
    EXPECT_EQ(device->liveRasters, 0);
}

TEST_F(SgTextureTest, DefaultFindSearchesTheCurrentDictionaryOrElseAll)
{
    SgTexDictionary* current = SgTexDictionaryGetCurrent();
    ASSERT_NE(current, nullptr);
    SgTexture* a = SgTexDictionaryAddTexture(current, Named("Brick"));
    EXPECT_EQ(SgTextureRead("bRICK", nullptr), a);   // case of letters ignored
    EXPECT_EQ(a->refCount, 2);
    EXPECT_EQ(SgTextureRead("bric", nullptr), nullptr);   // lengths must match

    SgTexDictionary* other = SgTexDictionaryCreate();
    SgTexture* b = SgTexDictionaryAddTexture(other, Named("metal"));
    EXPECT_EQ(SgTextureRead("metal", nullptr), nullptr);   // not in the current one
    // Made current just before it is destroyed, so that its destruction also has to clear the
    // current pointer.
    SgTexDictionarySetCurrent(other);
    SgTexDictionaryDestroy(other);   // releases b
    EXPECT_EQ(SgTexDictionaryGetCurrent(), nullptr);
    (void)b;
    EXPECT_EQ(SgTextureRead("brick", nullptr), a);   // no current dictionary: every dictionary is searched
    EXPECT_EQ(a->refCount, 3);

    // A texture outliving its dictionary is unlinked from it.
    SgTexDictionary* third = SgTexDictionaryCreate();
    // Adding a texture that is already in a dictionary moves it, and the new dictionary takes over
    // one of its 3 references. Destroying that dictionary releases one, which leaves 2.
    SgTexDictionaryAddTexture(third, a);
    EXPECT_EQ(a->dictionary, third);
    SgTexDictionaryDestroy(third);
    EXPECT_EQ(a->dictionary, nullptr);
    EXPECT_EQ(a->refCount, 2);
    // The next dictionary (in the freed one's place) keeps its textures when that texture goes at last.
    SgTexDictionary* fourth = SgTexDictionaryCreate();
    SgTexture* c = SgTexDictionaryAddTexture(fourth, Named("stone"));
    // These two calls drop the last 2 references and free the texture. A link left from the third
    // dictionary could now write into the memory of the fourth and lose "stone".
    SgTextureDestroy(a);
    SgTextureDestroy(a);
    EXPECT_EQ(SgTexDictionaryFindNamedTexture(fourth, "stone"), c);
    SgTexDictionaryDestroy(fourth);
    EXPECT_EQ(device->liveRasters, 0);
}

TEST_F(SgTextureTest, LongNamesAreCutWithTheNameError)
{
    SgTexture* texture = SgTextureCreate(nullptr);
    const std::string forty(40, 'x');
    SgTextureSetName(texture, forty.c_str());
    // 31 characters plus the terminating zero are kept; a name of exactly 31, as in the mask
    // below, raises no error.
    EXPECT_EQ(std::string(texture->name), std::string(31, 'x'));
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_NAME_TOO_LONG}));
    SgTextureSetMaskName(texture, std::string(31, 'm').c_str());
    EXPECT_EQ(TakeError(), kNoError);
    SgTextureDestroy(texture);
}

int g_mipmappingSeen = -1;
int g_autoSeen = -1;

// Samples the settings during the call, since the chunk reader puts them back before it returns
// and a test could not see them afterwards.
SgTexture* RecordingRead(const char* name, const char*)
{
    g_mipmappingSeen = SgTextureGetMipmapping();
    g_autoSeen = SgTextureGetAutoMipmapping();
    SgTexture* texture = SgTextureCreate(nullptr);
    SgTextureSetName(texture, name);
    return texture;
}

TEST_F(SgTextureTest, ChunkFilterWordSetsMipmappingWhileReading)
{
    SgTextureSetReadHook(RecordingRead);
    struct Case {
        uint32_t word;
        int mip;
        int autoMip;
        uint32_t stored;
    };
    // The addressing modes are in bits 8 to 11 for u and 12 to 15 for v. In 0x0104 v is 0, so it
    // takes u's 1 and 0x1104 is stored; 0x2302 has both and stays as it is. Bit 16 is dropped from
    // the stored word.
    const Case cases[] = {
        {0x0104, 1, 1, 0x1104},    // v addressing copied from u
        {0x10104, 1, 0, 0x1104},   // bit 16: levels are not generated
        {0x2302, 0, 0, 0x2302},
    };
    int n = 0;
    for (const Case& c : cases) {
        ChunkWriter w;
        testkit::TextureChunk(w, {c.word, "tex" + std::to_string(n++), ""});
        ReadStream stream(w.Take());
        uint32_t length = 0, version = 0;
        ASSERT_EQ(SgStreamFindChunk(stream, SG_CHUNK_TEXTURE, &length, &version), 1);
        SgTexture* texture = SgTextureStreamRead(stream);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(g_mipmappingSeen, c.mip) << std::hex << c.word;
        EXPECT_EQ(g_autoSeen, c.autoMip) << std::hex << c.word;
        EXPECT_EQ(texture->filterAddressing, c.stored);
        EXPECT_EQ(SgTextureGetMipmapping(), 0);   // restored afterwards
        EXPECT_EQ(stream.Position(), 12 + length);
        SgTextureDestroy(texture);
    }
}

TEST_F(SgTextureTest, ChunkWriteAndReadBack)
{
    SgTexture* texture = Named("abcde");
    texture->filterAddressing = 0x2206;
    // The sum is 16 + 20 + 20 + 12: the word and two 8-byte names, each behind a 12-byte header,
    // and 12 bytes after them. The outer header makes it 80 in the stream.
    ASSERT_EQ(SgTextureStreamGetSize(texture), 68);
    std::vector<uint8_t> buffer(256);
    SgMemoryArg arg = {buffer.data(), static_cast<uint32_t>(buffer.size())};
    SgStream* out = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_WRITE, &arg);
    ASSERT_NE(SgTextureStreamWrite(texture, out), nullptr);
    SgMemoryArg written = {};
    SgStreamClose(out, &written);
    ASSERT_EQ(written.length, 80u);
    uint32_t word;
    memcpy(&word, written.start + 24, 4);
    EXPECT_EQ(word, 0x12206u);   // the raster has no automatic levels
    uint32_t nameLength, maskLength;
    memcpy(&nameLength, written.start + 32, 4);
    // The name's data starts at 40, so the mask's header starts at 48 and its length field 4 bytes
    // later.
    memcpy(&maskLength, written.start + 40 + nameLength + 4, 4);
    EXPECT_EQ(nameLength, 8u);
    EXPECT_EQ(maskLength, 8u);

    std::vector<uint8_t> bytes(written.start, written.start + written.length);
    SgFree(written.start);
    SgTexDictionaryAddTexture(SgTexDictionaryGetCurrent(), texture);
    ReadStream in(bytes);
    ASSERT_EQ(SgStreamFindChunk(in, SG_CHUNK_TEXTURE, nullptr, nullptr), 1);
    EXPECT_EQ(SgTextureStreamRead(in), texture);   // found in the current dictionary
    EXPECT_EQ(texture->refCount, 2);
    EXPECT_EQ(texture->filterAddressing, 0x2206u);   // an existing texture keeps its word
    SgTextureDestroy(texture);
    SgTextureDestroy(texture);
}

// Image files served from memory for the default read hook: "<name>.img" files of 4 x 4 pixels.
SgImage* ReadImageFile(const char* fileName)
{
    // Only the start of the name is compared, so the level files of "mip" are served too, also as
    // 4 x 4 images.
    if (strncmp(fileName, "mip", 3) == 0 || strncmp(fileName, "plain", 5) == 0) {
        SgImage* image = SgImageCreate(4, 4, 32);
        SgImageAllocatePixels(image);
        memset(image->pixels, strlen(fileName) > 9 ? 0x40 : 0x80, static_cast<size_t>(image->stride) * 4);
        return image;
    }
    return nullptr;
}

// Says yes to "absent.img" too, so that name can fail only in ReadImageFile.
int32_t Exists(const char* name) { return strstr(name, ".img") != nullptr; }

TEST_F(SgTextureTest, DefaultReadHookBuildsTexturesFromImageFiles)
{
    sgEngine->fileFuncs.exists = Exists;
    ASSERT_EQ(SgImageRegisterFileFormat("img", "IMG", ReadImageFile, nullptr), 1);
    SgTexture* plain = SgTextureRead("plain", nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->name, "plain");
    EXPECT_EQ(plain->dictionary, SgTexDictionaryGetCurrent());
    ASSERT_NE(plain->raster, nullptr);
    EXPECT_EQ(plain->raster->width, 4);
    EXPECT_EQ(SgTextureRead("absent", nullptr), nullptr);

    // With mip levels that are not generated, each level comes from its own "m<level>" file.
    SgTextureSetMipmapping(1);
    SgTexture* mip = SgTextureRead("mip", nullptr);
    ASSERT_NE(mip, nullptr);
    EXPECT_EQ(SgRasterGetNumLevels(mip->raster), 3);
    uint8_t* level1 = SgRasterLock(mip->raster, 1, SG_RASTER_LOCK_READ);
    ASSERT_NE(level1, nullptr);
    // Checked before the unlock: while level 1 is locked the raster reports that level's size, 4 /
    // 2 = 2.
    EXPECT_EQ(mip->raster->width, 2);
    SgRasterUnlock(mip->raster);
    SgTextureSetMipmapping(0);
    SgTextureDestroy(mip);
    SgTextureDestroy(plain);
    EXPECT_EQ(device->liveRasters, 0);
}

} // namespace
