/*
 * Exercises the material effects plug-in by building chunks in memory, reading them through the
 * library and checking the effect record that results, its texture reference counts and the bytes
 * written back. Textures come from a hook that paints small rasters, so no image files are needed.
 * Three fixtures differ in the modules and plug-ins they register: plain materials, scene objects,
 * and scene objects with skinning. The later tests check that enabling effects on atomics and
 * world sectors, or asking for a skin pipeline with effects, selects pipelines that draw through
 * the effects render callback.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Code/render/GlInstancing.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgMatFX.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgPipeline.h"
#include "Code/scene/SgSkin.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/SgWorld.h"
#include "tests/Code/scene/SceneFixture.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneWriters.h"

namespace {

using testkit::ChunkWriter;
using testkit::MatFXRecord;
using testkit::MaterialRecord;
using testkit::TextureRecord;

// Textures named "missingX" cannot be found; "wide" is 8 x 8, the rest 4 x 4, each pixel (r, g, b) = (x*16, y*16, 128).
SgTexture* ReadHook(const char* name, const char*)
{
    if (strncmp(name, "missing", 7) == 0)
        return nullptr;
    const int32_t size = strcmp(name, "wide") == 0 ? 8 : 4;
    SgRaster* raster = SgRasterCreate(size, size, 32, SG_RASTER_TYPE_TEXTURE);
    if (uint8_t* pixels = SgRasterLock(raster, 0, SG_RASTER_LOCK_WRITE)) {
        for (int32_t y = 0; y < size; y++)
            for (int32_t x = 0; x < size; x++) {
                // Rows are stepped by the raster's own stride, which need not equal size * 4. For
                // x = 2, y = 1 the pixel starts at stride + 8 and holds (32, 16, 128, 255).
                uint8_t* p = pixels + y * raster->stride + x * 4;
                p[0] = static_cast<uint8_t>(x * 16);
                p[1] = static_cast<uint8_t>(y * 16);
                p[2] = 128;
                p[3] = 255;
            }
        SgRasterUnlock(raster);
    }
    SgTexture* texture = SgTextureCreate(raster);
    // The name matters later: the bump test expects a generated texture name woven from the names
    // of its two sources.
    SgTextureSetName(texture, name);
    return texture;
}

class SgMatFXTest : public SceneTest {
protected:
    void RegisterPlugins() override
    {
        // The plug-in keeps its data in the material registry, so the material module is attached
        // before it.
        SgMaterialModuleAttach();
        ASSERT_EQ(SgMatFXPluginAttach(), 1);
    }
    void SetUp() override
    {
        // The base set-up comes first, and the device and the hook are added on top of it.
        // TearDown removes them in the reverse order.
        SceneTest::SetUp();
        device = std::make_unique<testkit::SceneDevice>();
        SgTextureSetReadHook(ReadHook);
    }
    void TearDown() override
    {
        // The hook is global to the library, so it is cleared here to keep it from serving
        // textures to a later test.
        SgTextureSetReadHook(nullptr);
        device.reset();
        SceneTest::TearDown();
    }

    // A material chunk whose extension carries the effects sub-chunk.
    static std::vector<uint8_t> MaterialBytes(const MatFXRecord& effects, bool textured = false)
    {
        // The chunk is built from the inside out: the effects bytes become the material's
        // extension, which MaterialChunk then wraps. With textured set, the material also names a
        // base texture, "base", which the read hook supplies.
        ChunkWriter ext;
        testkit::MatFXChunk(ext, effects);
        MaterialRecord material;
        material.textured = textured;
        material.texture.name = "base";
        material.extension = ext.Take();
        ChunkWriter w;
        testkit::MaterialChunk(w, material);
        return w.Take();
    }

    // Null means either that no material chunk was found or that the reader refused it. A material
    // that is returned belongs to the caller, who must destroy it.
    static SgMaterial* Read(const std::vector<uint8_t>& bytes)
    {
        ReadStream stream(bytes);
        if (!SgStreamFindChunk(stream, SG_CHUNK_MATERIAL, nullptr, nullptr))
            return nullptr;
        return SgMaterialStreamRead(stream);
    }

    // The material's extension chunk as the library writes it.
    static std::vector<uint8_t> WriteExtension(const SgMaterial* material)
    {
        // A null start with zero length gives the stream no buffer of its own to write into, so
        // the library supplies the memory.
        SgMemoryArg arg = {nullptr, 0};
        SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_WRITE, &arg);
        // EXPECT is used here because a fatal ASSERT can only stand in a function that returns
        // void.
        EXPECT_NE(SgRegistryWriteExtension(&sgMaterialRegistry, stream, material), nullptr);
        SgMemoryArg out = {nullptr, 0};
        // Closing hands over the buffer and its length. The bytes are copied into the vector
        // before the buffer goes back through SgFree.
        SgStreamClose(stream, &out);
        std::vector<uint8_t> bytes(out.start, out.start + out.length);
        SgFree(out.start);
        return bytes;
    }

    std::unique_ptr<testkit::SceneDevice> device;
};

TEST_F(SgMatFXTest, EffectTypesSetTheirSlotTypes)
{
    struct Case {
        uint32_t type;
        uint32_t slot0;
        uint32_t slot1;
    };
    // Only type 3 fills both slots: bump (1) in slot 0 and environment map (2) in slot 1. Types 1,
    // 2, 4 and 5 use slot 0 alone, and type 0 leaves both empty.
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 1, 2}, {4, 4, 0}, {5, 5, 0}};
    for (const Case& c : cases) {
        SgMaterial* material = SgMaterialCreate();
        EXPECT_EQ(SgMatFXMaterialGetEffects(material), 0u);
        // Success is reported by returning the material itself. Type 0 also leaves a record
        // behind, as the data pointer is required to be non-null for every case.
        ASSERT_EQ(SgMatFXMaterialSetEffects(material, c.type), material);
        const SgMatFX* fx = SgMatFXMaterialGetData(material);
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->effectType, c.type);
        EXPECT_EQ(fx->slots[0].type, c.slot0) << "type " << c.type;
        EXPECT_EQ(fx->slots[1].type, c.slot1) << "type " << c.type;
        if (c.type == SG_MATFX_DUAL) {
            EXPECT_EQ(fx->slots[0].dual.srcBlend, 5);
            EXPECT_EQ(fx->slots[0].dual.dstBlend, 6);
            // Setting the type again sets the blends again.
            SgMatFX* writable = const_cast<SgMatFX*>(fx);
            // The getter hands out a const record, so the cast is needed to spoil the blends. With
            // 2 in both, the checks below can only pass if the second call writes 5 and 6 again.
            writable->slots[0].dual.srcBlend = 2;
            writable->slots[0].dual.dstBlend = 2;
            SgMatFXMaterialSetEffects(material, SG_MATFX_DUAL);
            EXPECT_EQ(fx->slots[0].dual.srcBlend, 5);
            EXPECT_EQ(fx->slots[0].dual.dstBlend, 6);
        }
        SgMaterialDestroy(material);
    }
}

TEST_F(SgMatFXTest, ChangingTheTypeReleasesTheOldTexturesFirst)
{
    TextureRecord bumped{0x1102, "bumped", ""};
    TextureRecord bump{0x1102, "bump", ""};
    TextureRecord env{0x1102, "env", ""};
    MatFXRecord fx;
    fx.effectType = 3;
    // The fields are slot type, value, frame buffer alpha, source blend, destination blend and
    // textures. A bump slot lists the bumped texture first and the bump map second.
    fx.slots[0] = {1, 0.5f, 0, 0, 0, {&bumped, &bump}};
    fx.slots[1] = {2, 0.75f, 1, 0, 0, {&env}};
    SgMaterial* material = Read(MaterialBytes(fx));
    ASSERT_NE(material, nullptr);
    const SgMatFX* record = SgMatFXMaterialGetData(material);
    ASSERT_EQ(record->slots[0].type, SG_MATFX_SLOT_BUMP);
    SgTexture* bumpMap = record->slots[0].bump.bumpTexture;
    ASSERT_NE(bumpMap, nullptr);
    // Reading flips the sign of the bump factor: 0.5 in the chunk becomes -0.5 in the record. The
    // environment coefficient is kept as stored.
    EXPECT_FLOAT_EQ(record->slots[0].bump.factor, -0.5f);
    EXPECT_FLOAT_EQ(record->slots[1].env.coefficient, 0.75f);
    EXPECT_EQ(record->slots[1].env.frameBufferAlpha, 1);
    // Without this extra reference the texture could be freed by the type change, and reading its
    // count afterwards would touch freed memory.
    SgTextureAddRef(bumpMap);   // watch it
    ASSERT_EQ(bumpMap->refCount, 2);

    SgMatFXMaterialSetEffects(material, SG_MATFX_ENV_MAP);
    // The count falling from 2 to 1 shows that the record gave up its reference and only the one
    // taken above is left.
    EXPECT_EQ(bumpMap->refCount, 1);
    EXPECT_EQ(record->slots[0].type, SG_MATFX_SLOT_ENV);
    // The environment map sat in slot 1 under type 3 but belongs in slot 0 under type 2. Its
    // texture is not carried across, so the new slot starts with null.
    EXPECT_EQ(record->slots[0].env.texture, nullptr);
    EXPECT_EQ(record->slots[1].type, SG_MATFX_SLOT_NONE);
    // Gives back the reference the test took; the material no longer holds one.
    SgTextureDestroy(bumpMap);
    SgMaterialDestroy(material);
}

TEST_F(SgMatFXTest, ExtensionChunkSizesRoundTripPerEffectType)
{
    TextureRecord a{0x1102, "texa", ""};
    TextureRecord b{0x2206, "texb", "maskb"};
    struct Case {
        const char* name;
        MatFXRecord fx;
        int32_t size;   // the sub-chunk's body
    };
    // Fills in every field whatever the slot type, with values unlike the defaults, so that a
    // field lost or swapped on the way through shows up in the byte comparison.
    auto slot = [](uint32_t type, std::vector<const TextureRecord*> textures) {
        testkit::MatFXSlotRecord s;
        s.type = type;
        s.value = 0.25f;
        s.frameBufferAlpha = 1;
        s.srcBlend = 2;
        s.dstBlend = 3;
        s.textures = std::move(textures);
        return s;
    };
    // Body size of a record were every texture absent.
    auto Untextured = [](const MatFXRecord& fx) {
        // Four bytes for the effect type, then four for each slot's type. Bump adds a factor and
        // two has-texture flags, environment map a coefficient, an alpha flag and a has-texture
        // flag, dual two blends and a has-texture flag: 12 bytes each. A lone bump slot gives 4 +
        // 16 + 4 = 24.
        int32_t size = 4;
        for (const testkit::MatFXSlotRecord& s : fx.slots)
            size += 4 + (s.type == 1 ? 12 : (s.type == 2 || s.type == 4) ? 12 : 0);
        return size;
    };
    // The two texture chunks are written on their own only to measure them, headers included, for
    // the sums in the table.
    ChunkWriter texA;
    testkit::TextureChunk(texA, a);
    ChunkWriter texB;
    testkit::TextureChunk(texB, b);
    const int32_t ta = static_cast<int32_t>(texA.Size());
    const int32_t tb = static_cast<int32_t>(texB.Size());
    // The terms follow the order of the stream: effect type, first slot's type and values, each
    // has-texture flag with its texture chunk right after it, then the second slot. An empty
    // second slot still costs the final 4 bytes.
    const Case cases[] = {
        {"bump, no textures", {1, {slot(1, {}), {}}}, 4 + 4 + 4 + 4 + 4 + 4},
        {"bump, both textures", {1, {slot(1, {&a, &b}), {}}}, 4 + 4 + 4 + 4 + ta + 4 + tb + 4},
        {"env with texture", {2, {slot(2, {&b}), {}}}, 4 + 4 + 8 + 4 + tb + 4},
        {"env without texture", {2, {slot(2, {}), {}}}, 4 + 4 + 8 + 4 + 4},
        {"bump and env", {3, {slot(1, {&a, nullptr}), slot(2, {&b})}}, 4 + 4 + 4 + 4 + ta + 4 + 4 + 8 + 4 + tb},
        {"dual without texture", {4, {slot(4, {}), {}}}, 20 + 4},
        {"dual with texture", {4, {slot(4, {&a}), {}}}, 20 + ta + 4},
        {"uv transform", {5, {slot(5, {}), {}}}, 4 + 4 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stamped as the library stamps what it writes, so that the bytes compare.
        ChunkWriter sub;
        sub.SetRawStamp(SgChunkStampEncode(SG_VERSION_CURRENT, SG_BUILD_CURRENT));
        testkit::MatFXChunk(sub, c.fx);
        const std::vector<uint8_t> expected = sub.Take();
        // The 12 is the sub-chunk's header. This checks the test writer against the sizes in the
        // table before the library is measured against them.
        ASSERT_EQ(static_cast<int32_t>(expected.size()), c.size + 12);
        SgMaterial* material = Read(MaterialBytes(c.fx));
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(SgRegistryGetExtensionSize(&sgMaterialRegistry, material), c.size + 12);
        // The written extension chunk holds the sub-chunk that was read: byte for byte where no texture chunk is
        // inside (the texture module stamps its own chunks), and at the same size always.
        const std::vector<uint8_t> written = WriteExtension(material);
        // The library's output has one more 12-byte header, that of the enclosing extension chunk,
        // which is cut off on the next line before comparing.
        ASSERT_EQ(written.size(), expected.size() + 12);
        const std::vector<uint8_t> body(written.begin() + 12, written.end());
        // Equal sizes mean that the record holds no texture chunk, so every byte must match.
        if (c.size == Untextured(c.fx)) {
            EXPECT_EQ(body, expected);
        }
        // Reading what was written and writing it again changes nothing.
        MaterialRecord again;
        // The body goes in without its outer header because MaterialChunk writes an extension
        // header of its own.
        again.extension = body;
        ChunkWriter w;
        testkit::MaterialChunk(w, again);
        SgMaterial* reread = Read(w.Take());
        ASSERT_NE(reread, nullptr);
        // Here whole chunks can be compared even with textures inside, since both sides were
        // stamped by the library.
        EXPECT_EQ(WriteExtension(reread), written);
        SgMaterialDestroy(reread);
        SgMaterialDestroy(material);
    }
}

TEST_F(SgMatFXTest, MaterialWithoutEffectsWritesNothing)
{
    SgMaterial* material = SgMaterialCreate();
    EXPECT_EQ(SgRegistryGetExtensionSize(&sgMaterialRegistry, material), 0);
    // Choosing no effect creates a record, yet its size must still count as zero so that no empty
    // sub-chunk is written.
    SgMatFXMaterialSetEffects(material, SG_MATFX_NONE);
    EXPECT_EQ(SgRegistryGetExtensionSize(&sgMaterialRegistry, material), 0);
    SgMaterialDestroy(material);
}

TEST_F(SgMatFXTest, UnfoundSlotTextureIsToleratedButABrokenOneFailsTheMaterial)
{
    TextureRecord missing{0x1102, "missingenv", ""};
    MatFXRecord fx;
    fx.effectType = 2;
    fx.slots[0] = {2, 0.5f, 0, 0, 0, {&missing}};
    SgMaterial* material = Read(MaterialBytes(fx));
    ASSERT_NE(material, nullptr);
    // The hook returns null for any name that begins with "missing". The reader keeps the slot
    // with a null texture, and no error is left behind.
    EXPECT_EQ(SgMatFXMaterialGetData(material)->slots[0].env.texture, nullptr);
    EXPECT_EQ(TakeError(), kNoError);
    SgMaterialDestroy(material);

    // has-texture set but no texture chunk follows.
    ChunkWriter ext;
    // The values are effect type 2, slot type 2, coefficient 0.5, frame buffer alpha 0 and
    // has-texture 1. The chunk ends just where the texture chunk should begin.
    ext.Begin(testkit::kChunkMatFX).U32(2).U32(2).F32(0.5f).I32(0).I32(1).End();
    MaterialRecord record;
    record.extension = ext.Take();
    ChunkWriter w;
    testkit::MaterialChunk(w, record);
    EXPECT_EQ(Read(w.Take()), nullptr);
    // In contrast to the unfound texture above, a damaged stream costs the whole material and
    // leaves a read error.
    EXPECT_EQ(TakeError(), kReadError);
}

TEST_F(SgMatFXTest, TruncatedAndOutOfRangeRecordsFailCleanly)
{
    TextureRecord a{0x1102, "texa", ""};
    MatFXRecord fx;
    fx.effectType = 4;
    fx.slots[0] = {4, 0, 0, 5, 6, {&a}};
    ChunkWriter sub;
    testkit::MatFXChunk(sub, fx);
    const std::vector<uint8_t> whole = sub.Take();
    // Every cut of the sub-chunk's body, the header patched to the cut length.
    for (size_t cut = 0; cut + 12 < whole.size(); cut += 3) {
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + 12 + static_cast<long>(cut));
        const uint32_t length = static_cast<uint32_t>(cut);
        // The length sits at byte 4 of the 12-byte header. Patching it keeps the framing
        // consistent, so the failure has to come from the effects reader running out of body.
        memcpy(bytes.data() + 4, &length, 4);
        MaterialRecord record;
        record.extension = bytes;
        ChunkWriter w;
        testkit::MaterialChunk(w, record);
        EXPECT_EQ(Read(w.Take()), nullptr) << "cut " << cut;
        TakeError();
    }
    ChunkWriter bad;
    // Effect types run from 0 to 5, so 9 must be refused although the chunk itself is well formed.
    bad.Begin(testkit::kChunkMatFX).U32(9).U32(0).U32(0).End();
    MaterialRecord record;
    record.extension = bad.Take();
    ChunkWriter w;
    testkit::MaterialChunk(w, record);
    EXPECT_EQ(Read(w.Take()), nullptr);
    TakeError();
}

TEST_F(SgMatFXTest, BumpMapAloneBuildsTheBumpedTextureFromTheMaterialTexture)
{
    SgTexDictionary* dictionary = SgTexDictionaryCreate();
    // The dictionary has to be current before the first read, because that is where the generated
    // texture is entered and where the second material looks for it.
    SgTexDictionarySetCurrent(dictionary);
    TextureRecord bump{0x1102, "wide", ""};
    MatFXRecord fx;
    fx.effectType = 1;
    // Only the bump map is given. With no bumped texture in the chunk, one has to be made from the
    // material's own 4 x 4 texture and the 8 x 8 map.
    fx.slots[0] = {1, 2.0f, 0, 0, 0, {nullptr, &bump}};
    SgMaterial* material = Read(MaterialBytes(fx, true));
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->texture, nullptr);
    const SgMatFXBumpData& slot = SgMatFXMaterialGetData(material)->slots[0].bump;
    ASSERT_NE(slot.bumpTexture, nullptr);
    ASSERT_NE(slot.bumpedTexture, nullptr);
    EXPECT_STREQ(slot.bumpedTexture->name, "bwaisdee");   // "base" and "wide" in turn
    EXPECT_EQ(SgTexDictionaryFindNamedTexture(dictionary, "bwaisdee"), slot.bumpedTexture);
    EXPECT_EQ(slot.bumpedTexture->raster->width, 4);       // the base size; the bump map was resampled
    EXPECT_FLOAT_EQ(slot.factor, -2.0f);

    // A second material finds the same bumped texture in the dictionary.
    SgMaterial* other = Read(MaterialBytes(fx, true));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(SgMatFXMaterialGetData(other)->slots[0].bump.bumpedTexture, slot.bumpedTexture);
    // One reference for each material; being listed in the dictionary does not add to the count.
    EXPECT_EQ(slot.bumpedTexture->refCount, 2);
    SgMaterialDestroy(other);
    SgMaterialDestroy(material);
    // The dictionary stops being current before it is destroyed, so the library is not left
    // pointing at freed memory.
    SgTexDictionarySetCurrent(nullptr);
    SgTexDictionaryDestroy(dictionary);
}

TEST_F(SgMatFXTest, CopyTakesItsOwnTextureReferences)
{
    TextureRecord a{0x1102, "texa", ""};
    MatFXRecord fx;
    fx.effectType = 4;
    fx.slots[0] = {4, 0, 0, 1, 2, {&a}};
    SgMaterial* material = Read(MaterialBytes(fx));
    ASSERT_NE(material, nullptr);
    SgTexture* texture = SgMatFXMaterialGetData(material)->slots[0].dual.texture;
    ASSERT_NE(texture, nullptr);
    // The record in the first material is the only owner at this point, so any rise in the count
    // comes from the copy.
    EXPECT_EQ(texture->refCount, 1);
    SgMaterial* copy = SgMaterialCreate();
    SgRegistryCopy(&sgMaterialRegistry, copy, material);
    const SgMatFX* fxCopy = SgMatFXMaterialGetData(copy);
    ASSERT_NE(fxCopy, nullptr);
    EXPECT_EQ(fxCopy->effectType, 4u);
    EXPECT_EQ(fxCopy->slots[0].dual.texture, texture);
    EXPECT_EQ(fxCopy->slots[0].dual.srcBlend, 1);
    EXPECT_EQ(fxCopy->slots[0].dual.dstBlend, 2);
    EXPECT_EQ(texture->refCount, 2);
    SgMaterialDestroy(material);
    // Destroying the original releases only its own reference, so the copy can go on using the
    // texture until it is destroyed too.
    EXPECT_EQ(texture->refCount, 1);
    SgMaterialDestroy(copy);
}

TEST_F(SgMatFXTest, EnvMapAndUVSettersFindTheirSlot)
{
    SgMaterial* material = SgMaterialCreate();
    SgMatFXMaterialSetEffects(material, SG_MATFX_BUMP_ENV_MAP);
    SgMatFXMaterialSetEnvMapCoefficient(material, 0.3f);
    // With bump and environment map combined, the environment data is in slot 1, so the setter has
    // to search by slot type and not assume slot 0.
    EXPECT_FLOAT_EQ(SgMatFXMaterialGetData(material)->slots[1].env.coefficient, 0.3f);
    SgMatrix base;
    SgMatFXMaterialSetUVTransformMatrices(material, &base, nullptr);   // no UV slot: nothing changes
    EXPECT_EQ(SgMatFXMaterialGetData(material)->slots[0].type, SG_MATFX_SLOT_BUMP);
    SgMatFXMaterialSetEffects(material, SG_MATFX_UV_TRANSFORM);
    SgMatFXMaterialSetUVTransformMatrices(material, &base, nullptr);
    // The record keeps the caller's pointer and not a copy of the matrix, so the matrix must live
    // as long as the material uses it. The contents of base do not matter here, as only its
    // address is compared.
    EXPECT_EQ(SgMatFXMaterialGetData(material)->slots[0].uv.baseTransform, &base);
    SgMaterialDestroy(material);
}

} // namespace

namespace {

// Registers the scene object modules before the effects plug-in, which extends atomics and world
// sectors. It sets no texture hook, since these tests read no textures.
class SgMatFXObjectTest : public SceneTest {
protected:
    void RegisterPlugins() override
    {
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(SgMatFXPluginAttach(), 1);
    }
};

TEST_F(SgMatFXObjectTest, AtomicEffectsFlagTravelsInTheExtensionAndCopies)
{
    SgAtomic* atomic = SgAtomicCreate();
    ASSERT_NE(atomic, nullptr);
    EXPECT_EQ(SgMatFXAtomicQueryEffects(atomic), 0);
    EXPECT_EQ(SgRegistryGetExtensionSize(&sgAtomicRegistry, atomic), 0);
    EXPECT_EQ(SgMatFXAtomicEnableEffects(atomic), atomic);
    EXPECT_EQ(SgMatFXAtomicQueryEffects(atomic), 1);
    // The flag, and the right to render of the effects pipeline (plug-in 0x120, its id and data).
    EXPECT_EQ(SgRegistryGetExtensionSize(&sgAtomicRegistry, atomic), 12 + 4 + 12 + 8);

    SgMemoryArg arg = {nullptr, 0};
    SgStream* out = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_WRITE, &arg);
    ASSERT_NE(SgRegistryWriteExtension(&sgAtomicRegistry, out, atomic), nullptr);
    SgMemoryArg written = {nullptr, 0};
    SgStreamClose(out, &written);
    std::vector<uint8_t> bytes(written.start, written.start + written.length);
    SgFree(written.start);
    SgAtomic* read = SgAtomicCreate();
    {
        ReadStream in(bytes);
        ASSERT_NE(SgRegistryReadExtension(&sgAtomicRegistry, in, read), nullptr);
    }
    EXPECT_EQ(SgMatFXAtomicQueryEffects(read), 1);

    SgAtomic* copy = SgAtomicCreate();
    SgRegistryCopy(&sgAtomicRegistry, copy, atomic);
    EXPECT_EQ(SgMatFXAtomicQueryEffects(copy), 1);

    // A short flag record fails the read.
    ChunkWriter bad;
    // The flag is written as two bytes where the reader expects four.
    bad.Begin(testkit::kChunkExtension).Begin(testkit::kChunkMatFX).U16(1).End().End();
    SgAtomic* other = SgAtomicCreate();
    {
        ReadStream in(bad.Take());
        EXPECT_EQ(SgRegistryReadExtension(&sgAtomicRegistry, in, other), nullptr);
        TakeError();
    }
    // The failed read must leave the atomic as it was, with effects off.
    EXPECT_EQ(SgMatFXAtomicQueryEffects(other), 0);
    for (SgAtomic* a : {atomic, read, copy, other})
        SgAtomicDestroy(a);
}

TEST_F(SgMatFXObjectTest, EnablingEffectsSelectsTheEffectsPipelines)
{
    // Reaches the render callback through the private data of the pipeline's instancing node. A
    // pipeline without such a node gives null, so the comparison fails without a null dereference.
    auto renderOf = [](SgPipeline* pipeline) {
        SgPipelineNode* node = GlPipelineInstanceNode(pipeline);
        return node ? static_cast<GlNodePrivate*>(node->privateData)->render : nullptr;
    };
    SgAtomic* atomic = SgAtomicCreate();
    ASSERT_EQ(SgMatFXAtomicEnableEffects(atomic), atomic);
    ASSERT_NE(atomic->pipeline, nullptr);
    EXPECT_EQ(atomic->pipeline->pluginId, SG_PLUGIN_MATFX);
    EXPECT_EQ(renderOf(atomic->pipeline), SgMatFXRender);
    // Built on the device's own atomic instancing node.
    SgPipeline* plain = GlCreateAtomicPipeline(0, 0);
    ASSERT_NE(plain, nullptr);
    // Sharing the node definition with a plain atomic pipeline shows that the effects pipeline
    // reuses the same instancing and differs in its render callback.
    EXPECT_EQ(atomic->pipeline->nodes[0].definition, plain->nodes[0].definition);
    SgPipelineDestroy(plain);

    const SgBBox box = {{10, 10, 10}, {-10, -10, -10}};
    SgWorld* world = SgWorldCreate(&box);
    ASSERT_NE(world, nullptr);
    // The cast on the next line is valid only if the root of this new world is an atomic sector
    // and not a dividing plane.
    ASSERT_EQ(world->rootSector->type, SG_SECTOR_ATOMIC);
    auto* sector = reinterpret_cast<SgAtomicSector*>(world->rootSector);
    ASSERT_EQ(SgMatFXWorldSectorEnableEffects(world->rootSector), world->rootSector);
    ASSERT_NE(sector->pipeline, nullptr);
    // Atomics and sectors get separate pipelines, even though both draw through the same callback.
    EXPECT_NE(sector->pipeline, atomic->pipeline);
    EXPECT_EQ(sector->pipeline->pluginId, SG_PLUGIN_MATFX);
    EXPECT_EQ(renderOf(sector->pipeline), SgMatFXRender);
    SgWorldDestroy(world);
    SgAtomicDestroy(atomic);
}

// Attaches the skin plug-in as well as the effects one, because the pipeline under test combines
// the two.
class SgMatFXSkinTest : public SceneTest {
protected:
    void RegisterPlugins() override
    {
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(SgSkinPluginAttach(), 1);
        ASSERT_EQ(SgMatFXPluginAttach(), 1);
    }
};

TEST_F(SgMatFXSkinTest, SkinnedEffectsPipelineDrawsThroughTheEffectsCallback)
{
    auto renderOf = [](SgPipeline* pipeline) {
        SgPipelineNode* node = GlPipelineInstanceNode(pipeline);
        return node ? static_cast<GlNodePrivate*>(node->privateData)->render : nullptr;
    };
    SgPipeline* generic = SgSkinGetPipeline(1);
    SgPipeline* effects = SgSkinGetPipeline(2);
    ASSERT_NE(generic, nullptr);
    ASSERT_NE(effects, nullptr);
    EXPECT_EQ(renderOf(effects), SgMatFXRender);
    // The generic skin pipeline must keep the ordinary mesh renderer, which shows that the effects
    // callback is not put into every skin pipeline.
    EXPECT_EQ(renderOf(generic), GlMeshListRender);
}

} // namespace
