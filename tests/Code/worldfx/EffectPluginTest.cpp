/*
 * Feeds hand-built effect chunks to C2dEffectPlugin and checks the 64-byte records that come out.
 * The fixture calls the plug-in's callbacks directly on a 16-byte buffer: Read rebuilds the block
 * there, and Count and Record look into it. Another test sends a whole model through the scene
 * library, so the effects are reached from its atomics instead. The last tests cover the bits of
 * the road sign flags and the static script effect table, which is shared state and so is reset at
 * both ends of its test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Code/render/SceneUtils.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgStream.h"
#include "Code/worldfx/2dEffectPlugin.h"
#include "Code/worldfx/ScriptEffectTable.h"
#include "testkit/ByteWriter.h"
#include "testkit/ClumpWriter.h"
#include "testkit/EffectChunkWriter.h"
#include "testkit/SceneEngine.h"

namespace {

using testkit::EffectChunkWriter;

std::vector<uint8_t> Data(size_t size, uint8_t fill = 0)
{
    return std::vector<uint8_t>(size, fill);
}

// Reads a chunk body into a stand-in geometry whose extension is its first pointer.
class EffectPluginTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scene.Ok()); }
    void TearDown() override { C2dEffectPlugin::Destruct(geometry, 0, 8); }
    // True when the stream was read and left at the chunk's end.
    bool Read(std::vector<uint8_t> body)
    {
        // The block of the previous chunk has to go before Construct starts the slot afresh, or it
        // would leak. On the first call the slot is null, from the zero initialiser of geometry.
        C2dEffectPlugin::Destruct(geometry, 0, 8);
        C2dEffectPlugin::Construct(geometry, 0, 8);
        // It has to be added before data() is taken, since push_back may move the buffer. The
        // stream's size counts it but the length given to ReadStream does not: a 52-byte chunk
        // sits in a 53-byte stream.
        body.push_back(0xAB);   // a byte after the chunk
        SgMemoryArg arg = {body.data(), static_cast<uint32_t>(body.size())};
        SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
        if (!stream)
            return false;
        const bool ok = C2dEffectPlugin::ReadStream(stream, static_cast<int32_t>(body.size() - 1), geometry, 0, 8);
        uint8_t next = 0;
        // One more byte shows where ReadStream stopped: running on would leave nothing to read,
        // and stopping early would normally yield a byte of the body instead of the marker.
        const bool atEnd = SgStreamRead(stream, &next, 1) == 1 && next == 0xAB;
        SgStreamClose(stream, nullptr);
        return ok && atEnd;
    }
    uint32_t Count() const
    {
        uint8_t* block = *reinterpret_cast<uint8_t* const*>(geometry);
        if (!block)
            return 0;
        uint32_t n;
        std::memcpy(&n, block, 4);
        return n;
    }
    // Records start 8 bytes into the block and lie 64 bytes apart, so record 2 is at block + 136.
    // The caller keeps i below Count(), which also rules out a null block.
    C2dEffect* Record(uint32_t i) const
    {
        uint8_t* block = *reinterpret_cast<uint8_t* const*>(geometry);
        return reinterpret_cast<C2dEffect*>(block + 8 + 64 * i);
    }

    testkit::SceneEngineScope scene;
    alignas(16) uint8_t geometry[16] = {};
};

TEST_F(EffectPluginTest, ReadsEachTypeBySizeAndDropsWrongSizes)
{
    // Thirteen entries go in and twelve come out. Order is kept, so what follows the dropped entry
    // moves down by one, and the first entry of type 6 becomes record 4. Types 2 and 77 still take
    // a record each.
    EffectChunkWriter w;
    w.Effect(1, 2, 3, 0, EffectChunkWriter::Light(false, "coronastar", "shad_exp", 0x0102));
    w.Effect(4, 5, 6, 0, EffectChunkWriter::Light(true, "coronastar", "", 0x0001, -10, 20, 30));
    w.Effect(0, 0, 0, 1, testkit::ByteWriter().FixedString("prt_smoke_huge_and_long1", 24).Take());
    w.Effect(0, 0, 0, 3, Data(56, 1));
    w.Effect(0, 0, 0, 3, Data(60, 1));   // a known type of another size: dropped
    w.Effect(0, 0, 0, 6, Data(40, 2));
    w.Effect(0, 0, 0, 6, Data(44, 3));
    w.Effect(0, 0, 0, 7, EffectChunkWriter::Sign(0x39, "ABCD"));
    w.Effect(0, 0, 0, 8, Data(4, 4));
    w.Effect(0, 0, 0, 9, Data(12, 5));
    w.Effect(0, 0, 0, 10, Data(40, 6));
    w.Effect(0, 0, 0, 2, Data(8, 7));    // no data of its own: skipped by its size
    w.Effect(0, 0, 0, 77, Data(12, 8));
    ASSERT_TRUE(Read(w.Body()));
    ASSERT_EQ(Count(), 12u);

    const uint8_t types[12] = {0, 0, 1, 3, 6, 6, 7, 8, 9, 10, 2, 77};
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(Record(i)->type, types[i]) << i;

    const C2dEffect& light = *Record(0);
    EXPECT_EQ(light.position, CVec3(1, 2, 3));
    EXPECT_EQ(light.data[0], 255);
    float range;
    std::memcpy(&range, light.data + 4, 4);
    EXPECT_FLOAT_EQ(range, 40.0f);
    // Offsets in a record are written as N - 16 because data begins 16 bytes in, after the
    // position and the type. Offset 38 is therefore data[22].
    EXPECT_EQ(light.data[38 - 16], 3) << "flash type";
    EXPECT_EQ(light.data[40 - 16], 2) << "flare type";
    EXPECT_EQ(light.data[36 - 16] | (light.data[37 - 16] << 8), 0x0102) << "the flags from both places";
    EXPECT_EQ(light.data[42 - 16], 7) << "shadow depth";
    const int8_t up[3] = {0, 0, 100};
    EXPECT_EQ(std::memcmp(light.data + (43 - 16), up, 3), 0) << "76 bytes: straight up";
    const int8_t given[3] = {-10, 20, 30};
    EXPECT_EQ(std::memcmp(Record(1)->data + (43 - 16), given, 3), 0);
    EXPECT_EQ(light.GetPointer(48), nullptr) << "no particle dictionary: no texture";

    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Record(2)->data)), "prt_smoke_huge_and_long1")
        << "24 characters, terminated";
    // The shorter entry was filled with 2 but reads 24 here, so this byte is the reader's default.
    // The 44-byte entry checked next brings its own 3.
    EXPECT_EQ(Record(4)->data[57 - 16], 24) << "40-byte entry-exit: second extra byte";
    EXPECT_EQ(Record(5)->data[57 - 16], 3);

    const C2dEffect& sign = *Record(6);
    const uint16_t flags = static_cast<uint16_t>(sign.data[36 - 16] | (sign.data[37 - 16] << 8));
    EXPECT_EQ(flags, 0x39);
    const auto* text = static_cast<const char*>(sign.GetPointer(40));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, 4), "ABCD");
    EXPECT_EQ(sign.GetPointer(48), nullptr);
}

TEST_F(EffectPluginTest, EmptyTruncatedAndOversizedChunks)
{
    EXPECT_TRUE(Read(EffectChunkWriter().Body()));
    EXPECT_EQ(*reinterpret_cast<uint8_t**>(geometry), nullptr) << "count 0: no block";

    // A count far beyond the chunk is capped by its length; a size past the chunk's end stops the reading.
    EffectChunkWriter w;
    // The chunk is 52 bytes: a count word and two entries of 20 header and 4 data bytes. Its
    // length allows (52 - 4) / 20 = 2 entries at most, and the second claims 4000 bytes where 4
    // are left, so one record survives. Read still returns true, so the rest was skipped.
    w.Effect(0, 0, 0, 8, Data(4));
    w.EffectWithSize(0, 0, 0, 8, 4000, Data(4));
    EXPECT_TRUE(Read(w.Body(0x7FFFFFFF)));
    EXPECT_EQ(Count(), 1u);

    // A chunk shorter than its count word.
    EXPECT_TRUE(Read({1, 0}));
    EXPECT_EQ(Count(), 0u);

    // A copied geometry starts without effects; nothing is written.
    ASSERT_TRUE(Read(w.Body(1)));
    alignas(16) uint8_t copy[16];
    // The 0xCD fill means the null below must be written by Copy. Were the source's pointer copied
    // instead, two geometries would own one block.
    std::memset(copy, 0xCD, sizeof(copy));
    C2dEffectPlugin::Copy(copy, geometry, 0, 8);
    EXPECT_EQ(*reinterpret_cast<uint8_t**>(copy), nullptr);
    EXPECT_EQ(C2dEffectPlugin::StreamSize(geometry, 0, 8), -1);
}

TEST_F(EffectPluginTest, RandomChunksAreReadWithinTheirBounds)
{
    std::mt19937 random(164);
    for (int32_t run = 0; run < 300; ++run) {
        std::vector<uint8_t> body(4 + random() % 300);
        for (uint8_t& b : body)
            b = static_cast<uint8_t>(random());
        if (run % 2) {
            // Plausible headers: small counts, types and sizes.
            body[0] = static_cast<uint8_t>(random() % 8);
            body[1] = body[2] = body[3] = 0;
        }
        // The result is ignored, since noise may be refused as well as read. Only the bound must
        // hold: each entry needs 20 header bytes, so a 100-byte chunk gives at most (100 - 4) / 20
        // = 4 records. The body is passed by value, so its size here excludes the marker.
        Read(body);
        EXPECT_LE(Count(), (body.size() - 4) / 20);
    }
}

// A model file read through the scene library with the plug-in attached: the effects arrive with the geometry that
// carries them, and the model's first atomic with effects is found.
TEST(EffectPluginStreamTest, AModelsGeometryCarriesItsEffectsThroughThePluginRegistry)
{
    // Attach has to run before any geometry is created, so it is handed to the engine scope; the
    // offset checked below shows that it took effect.
    testkit::SceneEngineScope engine(true, [] { ASSERT_TRUE(C2dEffectPlugin::Attach()); });
    ASSERT_TRUE(engine.Ok());
    ASSERT_GE(C2dEffectPlugin::offset, 0);

    EffectChunkWriter w;
    w.Effect(0.5f, -1.0f, 6.0f, 0, EffectChunkWriter::Light(true, "coronastar", "shad_exp", 0x0060, 0, 0, -100));
    w.Effect(0.0f, 0.0f, 1.0f, 1, testkit::ByteWriter().FixedString("prt_smoke_huge", 24).Take());
    testkit::ClumpRecord model;
    model.frames = {testkit::FrameRecord{}, testkit::FrameRecord{}};
    model.frames[1].parent = 0;
    model.geometries = {testkit::QuadGeometry(), testkit::QuadGeometry(2.0f)};
    // Only the second geometry carries the chunk, and its atomic also comes second, so the search
    // must pass over the plain atomic first.
    model.geometries[1].extension = testkit::ExtensionEntry(C2dEffectPlugin::kPluginId, w.Body());
    testkit::AtomicRecord plain, lamp;
    plain.frame = 0;
    plain.geometry = 0;
    lamp.frame = 1;
    lamp.geometry = 1;
    model.atomics = {plain, lamp};
    std::vector<uint8_t> bytes = testkit::ClumpFile({model});
    SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
    SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
    ASSERT_NE(stream, nullptr);
    SgClump* clump = SgStreamFindChunk(stream, SG_CHUNK_CLUMP, nullptr, nullptr) ? SgClumpStreamRead(stream) : nullptr;
    SgStreamClose(stream, nullptr);
    ASSERT_NE(clump, nullptr);

    SgAtomic* atomic = GetFirstAtomicWith2DEffects(clump);
    ASSERT_NE(atomic, nullptr);
    ASSERT_EQ(AtomicGet2dEffectCount(atomic), 2);
    const C2dEffect* light = AtomicGet2dEffect(atomic, 0);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->type, 0);
    EXPECT_EQ(light->position, CVec3(0.5f, -1.0f, 6.0f));
    EXPECT_EQ(light->data[36 - 16] | (light->data[37 - 16] << 8), 0x0060);
    EXPECT_EQ(static_cast<int8_t>(light->data[45 - 16]), -100) << "the light's own direction";
    const C2dEffect* particle = AtomicGet2dEffect(atomic, 1);
    ASSERT_NE(particle, nullptr);
    EXPECT_EQ(particle->type, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(particle->data)), "prt_smoke_huge");
    EXPECT_EQ(AtomicGet2dEffect(atomic, 2), nullptr);

    // The other atomic's geometry has none.
    int32_t withEffects = 0, without = 0;
    struct Counts {
        int32_t* with;
        int32_t* without;
    } counts{&withEffects, &without};
    SgClumpForEachAtomic(
        clump,
        [](SgAtomic* a, void* data) -> SgAtomic* {
            auto* c = static_cast<Counts*>(data);
            ++*(AtomicGet2dEffectCount(a) > 0 ? c->with : c->without);
            return a;
        },
        &counts);
    EXPECT_EQ(withEffects, 1);
    EXPECT_EQ(without, 1);

    // A clone shares the geometry and so its effects; destroying both releases the block once (ASan watches).
    SgClump* clone = SgClumpClone(clump);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(AtomicGet2dEffectCount(GetFirstAtomicWith2DEffects(clone)), 2);
    SgClumpDestroy(clone);
    SgClumpDestroy(clump);
}

TEST(RoadSignFlagsTest, LinesCharactersAndColour)
{
    // The rows fit three two-bit fields: lines in bits 0 and 1, characters in bits 2 and 3, colour
    // in bits 4 and 5. 0x39 is binary 11 10 01: colour 3, code 2 for 4 characters, 1 line. Code 0
    // gives the largest value, 4 lines or 16 characters.
    const struct {
        uint16_t flags;
        int32_t lines, chars, colour;
    } cases[] = {{0x00, 4, 16, 0}, {0x39, 1, 4, 3}, {0x02, 2, 16, 0}, {0x07, 3, 2, 0}, {0x1C, 4, 8, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(C2dEffect::RoadSignLineCount(c.flags), c.lines) << c.flags;
        EXPECT_EQ(C2dEffect::RoadSignCharsPerLine(c.flags), c.chars) << c.flags;
        EXPECT_EQ(C2dEffect::RoadSignColourIndex(c.flags), c.colour) << c.flags;
    }
}

TEST(ScriptEffectTableTest, SixtyFourSlotsResetAndIndexOf)
{
    CScriptEffectTable::Reset();
    for (int32_t i = 0; i < CScriptEffectTable::kCount; ++i)
        ASSERT_EQ(CScriptEffectTable::Allocate(2.5f), i);
    EXPECT_EQ(CScriptEffectTable::Allocate(1.0f), -1) << "the 65th";
    EXPECT_FLOAT_EQ(CScriptEffectTable::entries[5].distanceLimit, 2.5f);
    const C2dEffect* effect = &CScriptEffectTable::entries[9].effect;
    EXPECT_EQ(CScriptEffectTable::IndexOf(effect), 9);
    C2dEffect other{};
    EXPECT_EQ(CScriptEffectTable::IndexOf(&other), -1);
    CScriptEffectEntry& entry = CScriptEffectTable::entries[9];
    // The use state gets values other than its cleared ones, so a field that ResetUseState misses
    // shows up. The model id is -2 because -1 means cleared.
    entry.pairRecord.count = 2;
    entry.pairRecord.slots[1].values[4] = 7;
    entry.restricted = 1;
    entry.modelIds[0] = -2;
    entry.pedTypes[0] = 5;
    entry.taskListEntry = 3;
    EXPECT_EQ(CScriptEffectTable::GetUseState(effect), &entry.pairRecord) << "the second block";
    CScriptEffectTable::ResetUseState();
    EXPECT_EQ(entry.pairRecord.count, 0);
    EXPECT_EQ(entry.pairRecord.slots[1].values[4], -1);
    EXPECT_EQ(entry.restricted, 0) << "the first block";
    EXPECT_EQ(entry.modelIds[0], -1);
    EXPECT_EQ(entry.pedTypes[0], -1);
    EXPECT_EQ(entry.inUse, 1) << "the use state only";
    EXPECT_EQ(entry.taskListEntry, 3);
    EXPECT_FLOAT_EQ(entry.distanceLimit, 2.5f);
    // Unlike ResetUseState, this also frees the slots, so Allocate starts from 0 again. The final
    // Reset leaves the static table empty for other tests.
    CScriptEffectTable::Reset();
    EXPECT_EQ(CScriptEffectTable::entries[9].inUse, 0);
    EXPECT_FLOAT_EQ(CScriptEffectTable::entries[9].distanceLimit, -1.0f);
    EXPECT_EQ(CScriptEffectTable::Allocate(0.0f), 0);
    CScriptEffectTable::Reset();
}

} // namespace
