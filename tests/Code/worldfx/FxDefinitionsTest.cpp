/*
 * Checks how effect definition text becomes blueprints, and how the modifiers and key tracks in
 * them then act on particles. Most tests build a definition in memory, write it as text to a
 * temporary data folder and open it through CFileAccess; the core then reads it into its blueprint
 * list and pool. The results are inspected as stored fields, evaluated tracks or applied emission,
 * movement and render values. Textures come from a fake read hook that logs its requests in
 * globals, so the hook must be in place before a definition is read. Tracks, the pool and the
 * ground bounce are also tested on objects built by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/Core/NameKey.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgTexture.h"
#include "Code/worldfx/FxModifiers.h"
#include "Code/worldfx/WeatherSystem.h"
#include "OS/OsFile.h"
#include "testkit/EffectsFileWriter.h"
#include "testkit/SceneEngine.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/TempFolders.h"

using testkit::FxChannelDef;
using testkit::FxConstantModifier;
using testkit::FxEmitterDef;
using testkit::FxModifierDef;
using testkit::FxSystemDef;

namespace {

// Textures the fake reader knows: "spark" with its mask "sparkm", "smoke" and "glow" only without a mask.
SgTexture* g_spark = nullptr;
SgTexture* g_smoke = nullptr;
SgTexture* g_glow = nullptr;
// One entry for each request in the form name/mask, with "-" for a null mask, so that tests can
// count how often and in which way a texture was asked for.
std::vector<std::string> g_reads;
// Name of the dictionary that was current at the latest texture read; it is the only way to see
// the state in the middle of a load, since the load puts the old one back.
std::string g_dictionaryAtRead;

// A read adds a reference; the test keeps the one of creation until the end.
SgTexture* Held(SgTexture* texture)
{
    ++texture->refCount;
    return texture;
}

// Stands in for the real texture reader. A hit returns the shared texture with one more reference,
// a miss returns null, and both are logged first, so failed attempts can be counted too.
SgTexture* ReadTexture(const char* name, const char* mask)
{
    g_reads.push_back(std::string(name) + "/" + (mask ? mask : "-"));
    g_dictionaryAtRead = CTextureDictPool::CurrentName();
    const std::string n = name;
    if (n == "spark" && (!mask || std::strcmp(mask, "sparkm") == 0))
        return Held(g_spark);
    // A masked request other than spark with sparkm finds nothing, even for smoke and glow. These
    // two are found only when the mask is null.
    if (mask)
        return nullptr;
    if (n == "smoke")
        return Held(g_smoke);
    if (n == "glow")
        return Held(g_glow);
    return nullptr;
}

// Gives each test an empty core with a ready pool, a private data folder and the fake texture
// reader. Tests read definitions through Read and look up the result with Find.
class FxDefinitionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_engine.Ok());
        m_folders.Install();
        OsBundleIndexReset();
        CFileAccess::SelectDataFolder("");
        // The hook is global, so the previous one is kept here and put back in TearDown; otherwise
        // later tests would still reach the fake reader and its destroyed textures.
        m_savedHook = SgTextureGetReadHook();
        SgTextureSetReadHook(ReadTexture);
        g_reads.clear();
        g_spark = SgTextureCreate(nullptr);
        g_smoke = SgTextureCreate(nullptr);
        g_glow = SgTextureCreate(nullptr);
        // Definitions are allocated from this pool, so it has to be initialised before the first
        // Read.
        m_core.pool.Init();
    }
    void TearDown() override
    {
        // The core goes first because its emitters still point to the textures that are destroyed
        // next.
        m_core.Shutdown();
        for (SgTexture* t : {g_spark, g_smoke, g_glow})
            SgTextureDestroy(t);
        SgTextureSetReadHook(m_savedHook);
    }
    // Writes the text as the effects file and parses it. The result is that of ReadDefinitions, 1
    // for success and 0 for a rejected file; -1 means that the file did not open, so it cannot be
    // mistaken for a rejection.
    int32_t Read(const std::string& text)
    {
        m_folders.WriteData("models/effects.fxp", text);
        OsBundleIndexReset();
        OsFile* file = CFileAccess::Open("models\\effects.fxp", "r");
        // EXPECT is used because a fatal gtest assertion can only stand in a function that returns
        // void; the check for null below does the early return instead.
        EXPECT_NE(file, nullptr);
        if (!file)
            return -1;
        const int32_t result = m_core.ReadDefinitions(file);
        CFileAccess::Close(file);
        return result;
    }
    // The key is made from the upper-cased name, so the case of the argument does not matter:
    // "Fx_Probe" finds the system written as "fx_probe".
    CFxEffectBlueprint* Find(const char* name) { return m_core.FindBlueprint(NameKeyUpperCase(name)); }

    // Members are destroyed in reverse order, so the engine, declared first, outlives the folders
    // and the core.
    testkit::SceneEngineScope m_engine;
    testkit::TempFolders m_folders;
    CFxCore m_core;
    SgTextureReadFn m_savedHook = nullptr;
};

// A small valid system to put beside the one under test. Placed after it, it is found only if the
// reader stopped at the right line; placed before it, it shows whether a later failure also drops
// what was already read.
FxSystemDef Tail()
{
    FxSystemDef tail;
    tail.name = "tail";
    tail.version = 109;
    return tail;
}

// Writes the same system in five format versions and compares what is stored. The last line of
// each case matters as much as the fields: a reader that takes one line too many or too few for a
// version would lose the tail system.
TEST_F(FxDefinitionsTest, VersionsDecideWhichLinesAreReadAndWhatIsStored)
{
    struct Case {
        int version;
        bool identity;
        float radius;
        bool pauses, sphere, extraTextures;
        int sizeChannels;
    };
    // The rows fix the thresholds from both sides: pauses are kept at 106 but not at 105, and size
    // has two channels at 104 but four at 105. A sphere needs both a version that has it and a
    // radius other than 0, which is why 105 with radius 0 expects none.
    const Case cases[] = {
        {100, true, 4.0f, false, false, false, 2},
        {104, false, 4.0f, false, true, true, 2},
        {105, true, 0.0f, false, false, true, 4},
        {106, false, 4.0f, true, true, true, 4},
        {109, true, 4.0f, true, true, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        FxSystemDef s;
        s.version = c.version;
        s.name = "fx_probe";
        s.length = 1.5f;
        s.loopPauseMin = 0.5f;
        s.loopPauseMax = 1.25f;
        s.playMode = 3;
        s.cullDistance = 12.5f;
        s.sphere[0] = 1.0f;
        s.sphere[1] = 2.0f;
        s.sphere[2] = 3.0f;
        s.sphere[3] = c.radius;
        FxEmitterDef e;
        // An identity matrix is left at the writer's default and must be stored as a null pointer;
        // only a different one takes twelve stored values.
        if (!c.identity) {
            const float m[12] = {0.5f, 0, 0, 0, -0.25f, 0, 0, 0, 1, 0.125f, 2.0f, -3.0f};
            std::memcpy(e.matrix, m, sizeof(m));
        }
        e.textures[1] = "smoke";
        e.textures[2] = "NULL";
        e.textures[3] = "glow";
        e.alphaBlending = 1;
        e.srcBlend = 4;
        e.dstBlend = 5;
        e.fadeStart = 10.5f;
        e.fadeEnd = 2000.0f;
        // The channel count must be the one that the reader expects for this version, or the lines
        // after it would be read out of step.
        FxModifierDef size = FxConstantModifier("FX_INFO_SIZE_DATA:", c.sizeChannels, 0.25f);
        // Set to 0 because the other modifier keeps 1; the two checks below then show that the
        // value comes from the file and belongs to the right modifier.
        size.timeBase = 0;
        e.modifiers = {FxConstantModifier("FX_INFO_EMRATE_DATA:", 1, 20.0f), size};
        // The same emitter twice shows that the second one is read as completely as the first.
        s.emitters = {e, e};
        // List, pool and read log start empty for each version, so that the counts below belong to
        // this case alone.
        m_core.pool.Shutdown();
        m_core.blueprints.Clear();
        m_core.pool.Init();
        g_reads.clear();
        ASSERT_EQ(Read(testkit::WriteEffectsFile({s, Tail()})), 1);

        ASSERT_EQ(m_core.blueprints.GetCount(), 2);
        // Newest first: the tail system heads the list, which shows the probe's lines were all consumed.
        EXPECT_EQ(reinterpret_cast<CFxEffectBlueprint*>(m_core.blueprints.head), Find("TAIL"));
        const CFxEffectBlueprint* b = Find("Fx_Probe");
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->length, 1.5f);
        EXPECT_FLOAT_EQ(b->loopPauseMin, c.pauses ? 0.5f : 0.0f);
        EXPECT_FLOAT_EQ(b->loopPauseMax, c.pauses ? 1.25f : 0.0f);
        EXPECT_EQ(b->playMode, 3);
        // Distances are stored in steps of 1/256: 12.5 x 256 = 3200.
        EXPECT_EQ(b->cullDistance, 3200);
        ASSERT_EQ(b->sphere != nullptr, c.sphere);
        if (b->sphere) {
            EXPECT_FLOAT_EQ(b->sphere->z, 3.0f);
            EXPECT_FLOAT_EQ(b->sphere->radius, 4.0f);
            EXPECT_EQ(b->sphere->rejectingPlane, 0);
        }
        ASSERT_EQ(b->primitiveCount, 2);
        for (int i = 0; i < 2; ++i) {
            const CFxEmitterBlueprint* em = b->emitters[i];
            EXPECT_EQ(em->textures[0], g_spark);
            EXPECT_EQ(em->textures[1], c.extraTextures ? g_smoke : nullptr);
            EXPECT_EQ(em->textures[2], nullptr);
            EXPECT_EQ(em->textures[3], c.extraTextures ? g_glow : nullptr);
            EXPECT_EQ(em->alphaBlending, 1);
            EXPECT_EQ(em->srcBlend, 4);
            EXPECT_EQ(em->dstBlend, 5);
            // Fade distances are stored in steps of 1/64: 10.5 x 64 = 672, while 2000 x 64 =
            // 128000 no longer fits in 16 bits.
            EXPECT_EQ(em->fadeStart, 672);
            EXPECT_EQ(em->fadeEnd, 65535);   // saturated
            if (c.identity) {
                EXPECT_EQ(em->matrix, nullptr);
            } else {
                ASSERT_NE(em->matrix, nullptr);
                // Each entry is scaled by 32767 and cut towards zero: 0.5 gives 16383.5 and so
                // 16383, -0.25 gives -8191, and 0.125 gives 4095. The entries 2.0 and -3.0 lie
                // outside the range and stop at the limits of int16_t instead of wrapping.
                const int16_t expected[12] = {16383, 0, 0, 0, -8191, 0, 0, 0, 32767, 4095, 32767, -32768};
                for (int k = 0; k < 12; ++k)
                    EXPECT_EQ(em->matrix[k], expected[k]) << k;
            }
            ASSERT_EQ(em->modifiers.count, 2);
            const CFxModifier* sizeModifier = em->modifiers.modifiers[1];
            EXPECT_EQ(sizeModifier->typeId, 0x4002);
            EXPECT_EQ(sizeModifier->timeBase, 0);
            EXPECT_EQ(sizeModifier->track->channelCount, c.sizeChannels);
            float out[4] = {};
            sizeModifier->track->Evaluate(0.3f, out);
            // The last channel is checked because it holds 0.25 only if all channels before it
            // were read too. With one key the time passed in has no influence.
            EXPECT_FLOAT_EQ(out[c.sizeChannels - 1], 0.25f);
            EXPECT_EQ(em->modifiers.modifiers[0]->timeBase, 1);
        }
        // Texture 1 tries its mask first; the others are looked up only from version 102, "NULL" never.
        EXPECT_EQ(std::count(g_reads.begin(), g_reads.end(), "spark/sparkm"), 3);
        // Each of the two probe emitters asks for smoke once. The spark count above is 3 because
        // the tail's emitter asks for it as well.
        EXPECT_EQ(std::count(g_reads.begin(), g_reads.end(), "smoke/-"), c.extraTextures ? 2 : 0);
        EXPECT_EQ(std::count(g_reads.begin(), g_reads.end(), "NULL/-") +
                      std::count(g_reads.begin(), g_reads.end(), "NULL/NULLm"),
                  0);
    }
}

// Checks that a modifier list stays in file order and is split by two indices into emission,
// movement and render modifiers, then that each kind stores its values with its own precision and
// limits.
TEST_F(FxDefinitionsTest, ModifierListsKeepFileOrderGroupIndicesAndEncodings)
{
    struct Case {
        std::vector<std::string> labels;
        int firstMovement, firstRender;
    };
    // With rate, noise, float and colour, entry 0 is emission, 1 and 2 are movement and 3 is
    // render, hence 1 and 3. An empty group still gets a valid index: two emission modifiers alone
    // give 2 and 2, which equals the count, so the later loops have nothing to do.
    const Case cases[] = {
        {{}, 0, 0},
        {{"FX_INFO_EMRATE_DATA:", "FX_INFO_EMLIFE_DATA:"}, 2, 2},
        {{"FX_INFO_EMRATE_DATA:", "FX_INFO_NOISE_DATA:", "FX_INFO_FLOAT_DATA:", "FX_INFO_COLOUR_DATA:"}, 1, 3},
        {{"FX_INFO_COLOUR_DATA:", "FX_INFO_SMOKE_DATA:"}, 0, 0},
        {{"FX_INFO_EMSIZE_DATA:", "FX_INFO_SMOKE_DATA:"}, 1, 1},
        {{"FX_INFO_WIND_DATA:", "FX_INFO_HEATHAZE_DATA:", "FX_INFO_SELFLIT_DATA:"}, 0, 1},
    };
    for (const Case& c : cases) {
        FxSystemDef s;
        s.emitters[0].modifiers.clear();
        for (const std::string& label : c.labels) {
            // The kind supplies the number of channels to write, so the table above only has to
            // name labels.
            const CFxModifierKind* kind = FindFxModifierKind(label.c_str());
            ASSERT_NE(kind, nullptr) << label;
            s.emitters[0].modifiers.push_back(FxConstantModifier(label, kind->channels, 1.0f));
        }
        // A fresh core for each row makes the head of its list the one system just read.
        CFxCore core;
        core.pool.Init();
        m_folders.WriteData("models/effects.fxp", testkit::WriteEffectsFile({s}));
        OsBundleIndexReset();
        OsFile* file = CFileAccess::Open("models\\effects.fxp", "r");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(core.ReadDefinitions(file), 1);
        CFileAccess::Close(file);
        const CFxModifierList& list = reinterpret_cast<CFxEffectBlueprint*>(core.blueprints.head)->emitters[0]->modifiers;
        ASSERT_EQ(list.count, static_cast<int32_t>(c.labels.size()));
        EXPECT_EQ(list.firstMovement, c.firstMovement);
        EXPECT_EQ(list.firstRender, c.firstRender);
        for (size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ(list.modifiers[i]->typeId, FindFxModifierKind(c.labels[i].c_str())->typeId);
        core.Shutdown();
    }

    // Values are stored in the kind's encoding and saturate at its range.
    FxSystemDef s;
    FxModifierDef colour = FxConstantModifier("FX_INFO_COLOUR_DATA:", 4, 0.0f);
    // Steps of 1/256 without a sign: 128.5 is exact, 300 stops at 65535 / 256 (just under 256),
    // and -5 becomes 0.
    const float colours[4] = {128.5f, 300.0f, -5.0f, 255.0f};
    for (int i = 0; i < 4; ++i)
        colour.channels[i].keys = {{0.0f, colours[i]}};
    FxModifierDef force = FxConstantModifier("FX_INFO_FORCE_DATA:", 3, 0.0f);
    // Steps of 1/1000 in a signed 16-bit value: -1.2345 becomes -1234.5 and is cut to -1234, while
    // 40 and -40 would need 40000 and stop at 32.767 and -32.768.
    const float forces[3] = {-1.2345f, 40.0f, -40.0f};
    for (int i = 0; i < 3; ++i)
        force.channels[i].keys = {{0.0f, forces[i]}};
    FxModifierDef rect = FxConstantModifier("FX_INFO_SPRITERECT_DATA:", 4, 0.0f);
    // Steps of 1/128 in a signed 16-bit value: 300 would need 38400 and stops at 32767 / 128, and
    // -1/128 is the smallest negative value that survives.
    const float rects[4] = {0.5f, -0.75f, 300.0f, -1.0f / 128.0f};
    for (int i = 0; i < 4; ++i)
        rect.channels[i].keys = {{0.0f, rects[i]}};
    // A float track keeps its value as it is, so 123.456 comes back without rounding to a step.
    FxModifierDef rate = FxConstantModifier("FX_INFO_EMRATE_DATA:", 1, 123.456f);
    // The order here decides the indices 0 to 3 used in the checks below.
    s.emitters[0].modifiers = {rate, force, colour, rect};
    ASSERT_EQ(Read(testkit::WriteEffectsFile({s})), 1);
    const CFxModifierList& list = Find("fx_test")->emitters[0]->modifiers;
    float out[9] = {};
    list.modifiers[0]->track->Evaluate(0.0f, out);
    EXPECT_FLOAT_EQ(out[0], 123.456f);
    list.modifiers[1]->track->Evaluate(0.0f, out);
    EXPECT_FLOAT_EQ(out[0], -1.234f);
    EXPECT_FLOAT_EQ(out[1], 32.767f);
    EXPECT_FLOAT_EQ(out[2], -32.768f);
    list.modifiers[2]->track->Evaluate(0.0f, out);
    EXPECT_FLOAT_EQ(out[0], 128.5f);
    EXPECT_FLOAT_EQ(out[1], 65535.0f / 256.0f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
    EXPECT_FLOAT_EQ(out[3], 255.0f);
    list.modifiers[3]->track->Evaluate(0.0f, out);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], -0.75f);
    EXPECT_FLOAT_EQ(out[2], 32767.0f / 128.0f);
    EXPECT_FLOAT_EQ(out[3], -1.0f / 128.0f);
}

// Tries all 16-bit ids, so that a kind added or lost by mistake changes the count, and checks that
// each new modifier agrees with the kind table in channels and track type.
TEST(FxModifierTest, CreateKnowsExactlyTheThirtyTwoKinds)
{
    CFxMemoryPool pool;
    pool.Init();
    int known = 0;
    // The counter is wider than the id: a uint16_t would wrap from 0xFFFF to 0 and the loop would
    // not end.
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
        CFxModifier* m = CFxModifier::Create(nullptr, static_cast<uint16_t>(id), 109, pool);
        if (!m)
            continue;
        ++known;
        EXPECT_EQ(m->typeId, id);
        EXPECT_EQ(m->timeBase, 1);
        EXPECT_EQ(m->track->channelCount, FindFxModifierKind(static_cast<uint16_t>(id))->channels);
        // A kind without channels has no channel array at all, so code that walks the channels
        // must go by the count.
        EXPECT_EQ(m->track->channels == nullptr, m->track->channelCount == 0);
        // The track is of the kind's encoding.
        const CFxKeyTrack& track = *m->track;
        // typeid is applied to a reference to the track, which yields the type of the actual
        // object and not that of the base class.
        switch (FindFxModifierKind(static_cast<uint16_t>(id))->encoding) {
        case CFxKeyEncoding::Float: EXPECT_EQ(typeid(track), typeid(CFxKeyTrackFloat)); break;
        case CFxKeyEncoding::Unsigned256: EXPECT_EQ(typeid(track), typeid(CFxKeyTrackUnsigned256)); break;
        case CFxKeyEncoding::Fixed1000: EXPECT_EQ(typeid(track), typeid(CFxKeyTrackFixed1000)); break;
        case CFxKeyEncoding::Fixed128: EXPECT_EQ(typeid(track), typeid(CFxKeyTrackFixed128)); break;
        }
    }
    EXPECT_EQ(known, 32);
    // Size is the kind whose layout depends on the file version: two channels up to 104, four from
    // 105.
    EXPECT_EQ(CFxModifier::Create(nullptr, 0x4002, 104, pool)->track->channelCount, 2);
    EXPECT_EQ(CFxModifier::Create(nullptr, 0x4002, 105, pool)->track->channelCount, 4);
    pool.Shutdown();
}

// A track of one channel built by hand in the given encoding.
struct HandTrack {
    std::unique_ptr<CFxKeyTrack> track;
    // There is room for eight keys, which callers must not exceed; the longest list in these tests
    // has three.
    uint16_t times[8] = {};
    float floats[8] = {};
    int16_t fixed[8] = {};
    // The track points to this member and to the arrays above, so a HandTrack has to stay where it
    // was built for as long as its track is used.
    void* channel = nullptr;

    HandTrack(CFxKeyEncoding encoding, bool loop, std::vector<std::pair<float, float>> keys)
    {
        const float scale = encoding == CFxKeyEncoding::Float         ? 1.0f
                            : encoding == CFxKeyEncoding::Unsigned256 ? 256.0f
                            : encoding == CFxKeyEncoding::Fixed1000   ? 1000.0f
                                                                      : 128.0f;
        for (size_t i = 0; i < keys.size(); ++i) {
            // Key times are whole steps of 1/256 of a second, so 0.5 is stored as 128.
            times[i] = static_cast<uint16_t>(keys[i].first * 256.0f);
            floats[i] = keys[i].second;
            // The scaled value has to fit in int16_t, which limits Fixed1000 keys to about 32.7.
            // For a Float track this array is filled but not used.
            fixed[i] = static_cast<int16_t>(keys[i].second * scale);
        }
        channel = encoding == CFxKeyEncoding::Float ? static_cast<void*>(floats) : static_cast<void*>(fixed);
        switch (encoding) {
        case CFxKeyEncoding::Float: track = std::make_unique<CFxKeyTrackFloat>(); break;
        case CFxKeyEncoding::Unsigned256: track = std::make_unique<CFxKeyTrackUnsigned256>(); break;
        case CFxKeyEncoding::Fixed1000: track = std::make_unique<CFxKeyTrackFixed1000>(); break;
        case CFxKeyEncoding::Fixed128: track = std::make_unique<CFxKeyTrackFixed128>(); break;
        }
        track->loop = loop ? 1 : 0;
        track->keyCount = static_cast<int8_t>(keys.size());
        track->channelCount = 1;
        track->keyTimes = times;
        track->channels = &channel;
    }
    float At(float t) const
    {
        float v = 0.0f;
        track->Evaluate(t, &v);
        return v;
    }
};

// Runs one table through all four encodings, since finding and blending keys must give the same
// result however the values are stored.
TEST(FxKeyTrackTest, EvaluationPerEncoding)
{
    const CFxKeyEncoding encodings[] = {CFxKeyEncoding::Float, CFxKeyEncoding::Unsigned256, CFxKeyEncoding::Fixed1000,
                                        CFxKeyEncoding::Fixed128};
    struct Case {
        const char* what;
        bool loop;
        std::vector<std::pair<float, float>> keys;
        float t, expected;
    };
    // Looping wraps the time at the last key: with a last time of 2, t = 3 becomes 1 and lies
    // halfway from 2 to 6, so 4. Below the first key the first segment is extended backwards: from
    // 2 at time 1 with slope 2, t = 0.5 gives 1. Past the last key the value just holds.
    const Case cases[] = {
        {"one key", false, {{0.5f, 3.0f}}, 7.0f, 3.0f},
        {"one key, looped", true, {{0.5f, 3.0f}}, 0.0f, 3.0f},
        {"looped t = 3 as t = 1", true, {{0.0f, 2.0f}, {2.0f, 6.0f}}, 3.0f, 4.0f},
        {"looped, exact multiple", true, {{0.0f, 2.0f}, {2.0f, 6.0f}}, 4.0f, 2.0f},
        {"inside", false, {{0.0f, 2.0f}, {1.0f, 4.0f}, {2.0f, 3.0f}}, 1.5f, 3.5f},
        {"past the end holds", false, {{0.0f, 2.0f}, {2.0f, 6.0f}}, 9.0f, 6.0f},
        {"below the first key extends", false, {{1.0f, 2.0f}, {2.0f, 4.0f}}, 0.5f, 1.0f},
        {"equal times give the later value", false, {{1.0f, 2.0f}, {1.0f, 5.0f}, {2.0f, 7.0f}}, 0.5f, 5.0f},
        {"looped with last time 0", true, {{0.0f, 2.0f}, {0.0f, 5.0f}}, 1.0f, 2.0f},
    };
    for (CFxKeyEncoding encoding : encodings) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " encoding " + std::to_string(static_cast<int>(encoding)));
            HandTrack h(encoding, c.loop, c.keys);
            const float got = h.At(c.t);
            // Keys at equal times and a loop of length 0 would both divide by zero if not treated
            // apart; an infinite or undefined result is caught here.
            EXPECT_TRUE(std::isfinite(got));
            // The tolerance leaves room for the coarsest step, 1/128 or about 0.008.
            EXPECT_NEAR(got, c.expected, 0.02f);
        }
    }
}

// Integrate sums the value over the interval that ends at the given time and reaches back by the
// span, so an end of 1.5 with a span of 1 covers 0.5 to 1.5.
TEST(FxKeyTrackTest, IntegrationOverAnInterval)
{
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> keys;
        float end, span, expected;
    };
    // Across a key, 0.5 to 1 averages 7.5 and adds 3.75, and 1 to 1.5 at 10 adds 5. The two cases
    // around the last key differ: an interval that starts after it uses the last value throughout,
    // but one that only runs past it stops counting there, so 0.5 to 1 at an average of 7 gives
    // 3.5.
    const Case cases[] = {
        {"one key: value x span", {{0.0f, 10.0f}}, 5.0f, 0.5f, 5.0f},
        {"constant rate", {{0.0f, 10.0f}, {2.0f, 10.0f}}, 1.0f, 0.1f, 1.0f},
        {"across a key", {{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 10.0f}}, 1.5f, 1.0f, 3.75f + 5.0f},
        {"start after the last key: last value x span", {{0.0f, 4.0f}, {1.0f, 8.0f}}, 3.0f, 0.5f, 4.0f},
        {"after the last key adds nothing", {{0.0f, 4.0f}, {1.0f, 8.0f}}, 1.5f, 1.0f, 3.5f},
        {"before the first key the first value holds", {{1.0f, 2.0f}, {2.0f, 2.0f}}, 1.5f, 1.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandTrack h(CFxKeyEncoding::Float, false, c.keys);
        EXPECT_NEAR(h.track->Integrate(0, c.end, c.span), c.expected, 1e-4f);
    }
}

// A file that fails anywhere must leave the core as it was. In most cases a valid system comes
// before the broken one, so a reader that kept what it had so far would be noticed.
TEST_F(FxDefinitionsTest, MalformedFilesFailAndKeepNothing)
{
    struct Case {
        const char* what;
        std::string text;
    };
    std::vector<Case> cases;
    {
        FxSystemDef s;
        // One more than the eight primitives that a system may have; the pool test below loads
        // exactly eight.
        s.emitters.assign(9, FxEmitterDef{});
        cases.push_back({"nine primitives", testkit::WriteEffectsFile({Tail(), s})});
    }
    {
        FxSystemDef s;
        FxModifierDef m = FxConstantModifier("FX_INFO_BOGUS_DATA:", 1, 1.0f);
        s.emitters[0].modifiers = {m};
        cases.push_back({"unknown label", testkit::WriteEffectsFile({Tail(), s})});
    }
    {
        FxSystemDef s;
        FxModifierDef m = FxConstantModifier("FX_INFO_FORCE_DATA:", 3, 1.0f);
        // All channels of a track share one array of key times, so a channel with two keys after
        // one with a single key cannot be stored.
        m.channels[2].keys = {{0.0f, 1.0f}, {1.0f, 2.0f}};
        s.emitters[0].modifiers = {m};
        cases.push_back({"later channel with more keys", testkit::WriteEffectsFile({Tail(), s})});
    }
    {
        FxSystemDef s;
        FxModifierDef m = FxConstantModifier("FX_INFO_NOISE_DATA:", 1, 1.0f);
        // The key count is held in an int8_t, which ends at 127.
        m.channels[0].keys.assign(128, {0.0f, 1.0f});
        s.emitters[0].modifiers = {m};
        cases.push_back({"128 keys", testkit::WriteEffectsFile({Tail(), s})});
    }
    {
        FxSystemDef s;
        s.name = std::string(40, 'n');
        cases.push_back({"40-character name", testkit::WriteEffectsFile({Tail(), s})});
    }
    {
        FxSystemDef s;
        s.emitters[0].textures[0] = std::string(32, 't');
        cases.push_back({"32-character texture name", testkit::WriteEffectsFile({Tail(), s})});
    }
    {
        std::string text = testkit::WriteEffectsFile({Tail()});
        // 21 is the length of the label being replaced; the colon is part of it.
        text.replace(text.find("FX_PRIM_EMITTER_DATA:"), 21, "FX_PRIM_PARTICLE_DATA:");
        cases.push_back({"primitive header", text});
    }
    {
        // Cut inside the second system at every line.
        FxSystemDef s;
        s.emitters[0].modifiers = {FxConstantModifier("FX_INFO_EMRATE_DATA:", 1, 3.0f),
                                   FxConstantModifier("FX_INFO_COLOUR_DATA:", 4, 9.0f)};
        const std::string whole = testkit::WriteEffectsFile({Tail(), s});
        // The last system header belongs to the second system, so the first cut falls directly
        // after that line and the first system stays whole in each text.
        size_t cut = whole.find('\n', whole.rfind("FX_SYSTEM_DATA:")) + 1;
        const size_t last = whole.find("TXDNAME", cut);
        // The loop below relies on this: with no match, last would be the largest size_t, and cut
        // would wrap to 0 at the end of the text and go round for ever.
        ASSERT_NE(last, std::string::npos);
        for (; cut <= last; cut = whole.find('\n', cut) + 1)
            cases.push_back({"truncated", whole.substr(0, cut)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t usedBefore = m_core.pool.used;
        // The result must be 0 and not -1, which shows that the file was opened and then rejected.
        EXPECT_EQ(Read(c.text), 0);
        EXPECT_EQ(m_core.blueprints.GetCount(), 0);
        // A failed read gives back what it took from the pool; otherwise repeated failures would
        // use it up.
        EXPECT_EQ(m_core.pool.used, usedBefore);
    }
    // The same core still reads a sound file afterwards.
    EXPECT_EQ(Read(testkit::WriteEffectsFile({Tail()})), 1);
    EXPECT_NE(Find("tail"), nullptr);
}

// Loads the same text with a pool that is too small and then with one of normal size, which shows
// that the failure came from the memory and not from the definition.
TEST_F(FxDefinitionsTest, APoolTooSmallFailsTheLoad)
{
    FxSystemDef s;
    s.emitters.assign(8, FxEmitterDef{});
    for (FxEmitterDef& e : s.emitters)
        e.modifiers = {FxConstantModifier("FX_INFO_FLAT_DATA:", 9, 1.0f)};
    const std::string text = testkit::WriteEffectsFile({s});
    // Eight emitters with a nine-channel modifier each need more than 512 bytes, as the check
    // after the successful load confirms.
    m_core.pool.Init(512);
    EXPECT_EQ(Read(text), 0);
    EXPECT_EQ(m_core.blueprints.GetCount(), 0);
    EXPECT_EQ(m_core.pool.used, 0);
    m_core.pool.Init();
    EXPECT_EQ(Read(text), 1);
    EXPECT_GT(m_core.pool.used, 512);
    EXPECT_LE(m_core.pool.used, CFxMemoryPool::kSize);
}

// The file is read with the "fx" dictionary current and referenced; the saved dictionary state comes back after a
// load and after a file that does not open.
TEST_F(FxDefinitionsTest, LoadFileReadsWithTheEffectsDictionaryCurrent)
{
    CTextureDictPool::Init();
    // Set again after Init, so that the reads go to the fake whatever Init does with the hook.
    SgTextureSetReadHook(ReadTexture);
    const std::string before = CTextureDictPool::CurrentName();
    // Cleared so that the name found after the load can only come from a read during it.
    g_dictionaryAtRead.clear();
    m_folders.WriteData("models/effects.fxp", testkit::WriteEffectsFile({Tail()}));
    OsBundleIndexReset();
    EXPECT_EQ(m_core.LoadFile("models\\effects.fxp"), 1);
    EXPECT_EQ(g_dictionaryAtRead, "fx");
    EXPECT_EQ(CTextureDictPool::CurrentName(), before);
    // Fatal, because the slot is used as an index in the checks that follow.
    ASSERT_GE(m_core.txdSlot, 0);
    EXPECT_EQ(CTextureDictPool::FindSlot("fx"), m_core.txdSlot);
    EXPECT_EQ(CTextureDictPool::GetSlot(m_core.txdSlot)->refCount, 1);
    EXPECT_STREQ(CTextureDictPool::GetSlot(m_core.txdSlot)->databaseName, "txd");
    ASSERT_NE(Find("tail"), nullptr);
    EXPECT_EQ(Find("tail")->emitters[0]->textures[0], g_spark);

    // A second core keeps the failed load apart from the blueprints and the slot that the first
    // one holds.
    CFxCore missing;
    missing.pool.Init();
    EXPECT_EQ(missing.LoadFile("models\\none.fxp"), 0);
    EXPECT_EQ(missing.blueprints.GetCount(), 0);
    EXPECT_EQ(CTextureDictPool::CurrentName(), before);
    missing.Shutdown();
    CTextureDictPool::Shutdown();

    char name[64];
    // The ending .fxp gives way to PC.txd. A name as short as "fx" has nothing left once the
    // ending is cut, so only PC.txd remains.
    CFxCore::TextureFileName("models\\effects.fxp", name, static_cast<int32_t>(sizeof(name)));
    EXPECT_STREQ(name, "models\\effectsPC.txd");
    CFxCore::TextureFileName("fx", name, static_cast<int32_t>(sizeof(name)));
    EXPECT_STREQ(name, "PC.txd");
}

// Follows a pool of 64 bytes until it is full: 3 bytes, then 4 aligned to offset 4, which makes 8,
// then 56, which makes exactly 64. The next byte is refused with null and the used count does not
// move.
TEST(FxMemoryPoolTest, BumpsAlignedAndRefusesPastTheEnd)
{
    CFxMemoryPool pool;
    pool.Init(64);
    uint8_t* a = static_cast<uint8_t*>(pool.Allocate(3, 1));
    uint8_t* b = static_cast<uint8_t*>(pool.Allocate(4, 4));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b - a, 4);
    // Allocated memory comes back as zeros.
    EXPECT_EQ(a[0] | a[1] | a[2], 0);
    EXPECT_NE(pool.Allocate(56, 1), nullptr);
    EXPECT_EQ(pool.Allocate(1, 1), nullptr);
    EXPECT_EQ(pool.used, 64);
    pool.Shutdown();
}

} // namespace

namespace {

// A modifier whose channels hold one constant key each.
FxModifierDef Constant(const char* label, std::vector<float> values)
{
    // The number of values becomes the number of channels, so it must match what the kind has in
    // the version being written.
    FxModifierDef m;
    m.label = label;
    for (float v : values) {
        FxChannelDef c;
        c.keys = {{0.0f, v}};
        m.channels.push_back(c);
    }
    return m;
}

// Adds a shortcut from a set of modifiers to the loaded list, so that the tests below apply
// modifiers that went through the file format.
class FxModifierApplyTest : public FxDefinitionsTest {
protected:
    // Returns the list of the first emitter of a newly loaded system. The reference points into
    // the core's current blueprint, so use it before the next call, which clears the list.
    const CFxModifierList& List(std::vector<FxModifierDef> modifiers, int version = 109)
    {
        FxSystemDef s;
        s.version = version;
        s.name = "apply" + std::to_string(m_loaded++);
        s.emitters[0].modifiers = std::move(modifiers);
        // Once the list is cleared, its head is the system read next. The pool is not reset here,
        // so several loads in one test share its space.
        m_core.blueprints.Clear();
        EXPECT_EQ(Read(testkit::WriteEffectsFile({s})), 1);
        return reinterpret_cast<CFxEffectBlueprint*>(m_core.blueprints.head)->emitters[0]->modifiers;
    }
    int m_loaded = 0;
};

TEST_F(FxModifierApplyTest, AnEmitterWithoutModifiersUsesTheDefaults)
{
    const CFxModifierList& list = List({});
    CFxEmissionInfo e;
    // Stale values like this one are set before each apply call; the defaults must overwrite them,
    // since the same info can be used again.
    e.speed = 9.0f;
    list.ApplyEmission(0, e, 0.5f, 0.25f, 2.0f);
    // The default rate is 10 particles per second: over a step of 0.25 that gives 2.5.
    EXPECT_FLOAT_EQ(e.count, 2.5f);
    EXPECT_EQ(e.direction.x, 0.0f);
    EXPECT_EQ(e.direction.z, 1.0f);
    EXPECT_EQ(e.coneMin, 0.0f);
    EXPECT_EQ(e.coneMax, 0.0f);
    EXPECT_EQ(e.speed, 0.0f);
    EXPECT_EQ(e.life, 1.0f);
    CFxRenderInfo r;
    r.width = 3.0f;
    r.colour[2] = 7;
    list.ApplyRender(r, 0.5f, 0.5f, 2.0f);
    EXPECT_FLOAT_EQ(r.width, 0.1f);
    EXPECT_FLOAT_EQ(r.height, 0.1f);
    for (uint8_t c : r.colour)
        EXPECT_EQ(c, 255);
    EXPECT_EQ(r.colourMode, 0);
    EXPECT_EQ(r.smoke, -1);
    CFxMovementInfo m;
    m.rotationSpeed[2] = 5.0f;
    m.floatOnWater = 1;
    // Velocity is carried from step to step, so unlike rotation speed and floating it must not be
    // reset.
    m.velocity = CVec3(1, 2, 3);
    list.ApplyMovement(m, 0.5f, 0.5f, 0.1f, 2.0f);
    EXPECT_EQ(m.rotationSpeed[2], 0.0f);
    EXPECT_EQ(m.floatOnWater, 0);
    EXPECT_EQ(m.velocity.y, 2.0f);
}

TEST_F(FxModifierApplyTest, MovementKinds)
{
    // The weather values are static and shared with other tests, so they are saved here and
    // restored after the table.
    const float savedWind = CWeatherSystem::wind;
    const CVec3 savedVector = CWeatherSystem::windVector;
    // For the WIND row: strength 2 x wind 0.5 x step 0.1 gives 0.1 along x.
    CWeatherSystem::wind = 0.5f;
    CWeatherSystem::windVector = CVec3(1.0f, 0.0f, 0.0f);
    struct Case {
        const char* what;
        FxModifierDef modifier;
        CVec3 position, velocity, expected;
        float dt;
    };
    // FORCE adds force x step: 1 + 1 x 0.5 = 1.5. The attractors add strength x step towards their
    // target, 2 x 0.1 = 0.2 for the point, and leave the velocity alone at a distance of 0.05. The
    // line pulls towards its nearest point: from (5, 2, 0) that is straight down y, and from (-4,
    // 0, 0) it is the end at the origin, so the pull is along x.
    const Case cases[] = {
        {"FORCE", Constant("FX_INFO_FORCE_DATA:", {1, 2, 3}), {0, 0, 0}, {1, 1, 1}, {1.5f, 2, 2.5f}, 0.5f},
        {"FRICTION 1", Constant("FX_INFO_FRICTION_DATA:", {1}), {0, 0, 0}, {3, -4, 5}, {3, -4, 5}, 0.7f},
        {"FRICTION 0.5", Constant("FX_INFO_FRICTION_DATA:", {0.5f}), {0, 0, 0}, {4, 0, 2}, {2, 0, 1}, 0.02f},
        {"ATTRACTPT far", Constant("FX_INFO_ATTRACTPT_DATA:", {10, 0, 0, 2}), {0, 0, 0}, {0, 0, 0}, {0.2f, 0, 0},
         0.1f},
        {"ATTRACTPT near", Constant("FX_INFO_ATTRACTPT_DATA:", {10, 0, 0, 2}), {9.95f, 0, 0}, {0, 1, 0}, {0, 1, 0},
         0.1f},
        {"ATTRACTLINE far", Constant("FX_INFO_ATTRACTLINE_DATA:", {0, 0, 0, 10, 0, 0, 3}), {5, 2, 0}, {0, 0, 0},
         {0, -0.3f, 0}, 0.1f},
        {"ATTRACTLINE past the end", Constant("FX_INFO_ATTRACTLINE_DATA:", {0, 0, 0, 10, 0, 0, 3}), {-4, 0, 0},
         {0, 0, 0}, {0.3f, 0, 0}, 0.1f},
        {"ATTRACTLINE near", Constant("FX_INFO_ATTRACTLINE_DATA:", {0, 0, 0, 10, 0, 0, 3}), {5, 0.05f, 0},
         {0, 0, 1}, {0, 0, 1}, 0.1f},
        {"WIND", Constant("FX_INFO_WIND_DATA:", {2}), {0, 0, 0}, {0, 0, 0}, {0.1f, 0, 0}, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CFxModifierList& list = List({c.modifier});
        CFxMovementInfo m;
        m.position = c.position;
        m.velocity = c.velocity;
        list.ApplyMovement(m, 0.0f, 0.5f, c.dt, 2.0f);
        EXPECT_NEAR(m.velocity.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(m.velocity.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(m.velocity.z, c.expected.z, 1e-4f);
    }
    CWeatherSystem::wind = savedWind;
    CWeatherSystem::windVector = savedVector;

    // NOISE turns the velocity but keeps its speed.
    const CFxModifierList& noise = List({Constant("FX_INFO_NOISE_DATA:", {20})});
    CFxMovementInfo m;
    m.velocity = CVec3(3, 0, 4);
    // Collected over twenty steps, because a single turn may be too small to count; the speed is
    // checked after each one.
    bool turned = false;
    for (int i = 0; i < 20; ++i) {
        const CVec3 before = m.velocity;
        noise.ApplyMovement(m, 0.0f, 0.5f, 0.1f, 2.0f);
        EXPECT_NEAR(m.velocity.Length(), 5.0f, 1e-3f);
        turned = turned || (m.velocity - before).Length() > 0.01f;
    }
    EXPECT_TRUE(turned);
}

// One render info is used throughout, so each call also has to replace what the call before it
// left behind.
TEST_F(FxModifierApplyTest, RenderKinds)
{
    CFxRenderInfo r;
    // A direction of almost no length cannot be used as one, so the particle takes its direction
    // from its velocity; the unit vector below switches this off again.
    List({Constant("FX_INFO_DIR_DATA:", {0, 0, 0.0005f})}).ApplyRender(r, 0, 0.5f, 2.0f);
    EXPECT_EQ(r.directionFlag, 1);
    EXPECT_EQ(r.directionFromVelocity, 1);
    List({Constant("FX_INFO_DIR_DATA:", {0, 0, 1})}).ApplyRender(r, 0, 0.5f, 2.0f);
    EXPECT_EQ(r.directionFlag, 1);
    EXPECT_EQ(r.directionFromVelocity, 0);

    // The seven values are pairs of minimum and maximum for the first three colour components,
    // followed by a single fourth component. The minima land in colour and the maxima in rangeMax.
    List({Constant("FX_INFO_COLOURRANGE_DATA:", {10, 20, 30, 40, 50, 60, 70})}).ApplyRender(r, 0, 0.5f, 2.0f);
    EXPECT_EQ(r.colourMode, 1);
    EXPECT_EQ(r.colour[0], 10);
    EXPECT_EQ(r.colour[1], 30);
    EXPECT_EQ(r.colour[2], 50);
    EXPECT_EQ(r.colour[3], 70);
    EXPECT_EQ(r.rangeMax[0], 20);
    EXPECT_EQ(r.rangeMax[2], 60);

    // The fifth value is not a colour component but the brightness variation.
    List({Constant("FX_INFO_COLOURBRIGHT_DATA:", {1, 2, 3, 4, 5})}).ApplyRender(r, 0, 0.5f, 2.0f);
    EXPECT_EQ(r.colourMode, 2);
    EXPECT_EQ(r.colour[3], 4);
    EXPECT_EQ(r.brightnessVariation, 5);

    // Smoke values from 128 up come out negative, so 100 stays on one side of the limit and 128
    // and 200 fall on the other.
    for (const float smoke : {100.0f, 128.0f, 200.0f}) {
        List({Constant("FX_INFO_SMOKE_DATA:", {smoke, 1, 2, 3, 4, 5, 6, 7})}).ApplyRender(r, 0, 0.5f, 2.0f);
        EXPECT_EQ(r.smoke < 0, smoke >= 128.0f) << smoke;
        EXPECT_FLOAT_EQ(r.smokeLife, 7.0f);
    }

    // In version 104 size has no variation channels, so both variations must be 0.
    List({Constant("FX_INFO_SIZE_DATA:", {2, 3})}, 104).ApplyRender(r, 0, 0.5f, 2.0f);
    EXPECT_FLOAT_EQ(r.width, 2.0f);
    EXPECT_FLOAT_EQ(r.height, 3.0f);
    EXPECT_EQ(r.widthVariation, 0.0f);
    EXPECT_EQ(r.heightVariation, 0.0f);
}

TEST_F(FxModifierApplyTest, EmissionRateIntegratesTheStepAndWrapsWithTheEffect)
{
    FxModifierDef rate;
    rate.label = "FX_INFO_EMRATE_DATA:";
    FxChannelDef ramp;
    ramp.keys = {{0.0f, 0.0f}, {2.0f, 40.0f}};   // 20 x t particles per second
    rate.channels = {ramp};
    const CFxModifierList& list = List({rate});
    CFxEmissionInfo e;
    // The step covers 0.9 to 1.0, where the rate rises from 18 to 20; the average of 19 x 0.1
    // gives 1.9.
    list.ApplyEmission(0, e, 1.0f, 0.1f, 2.0f);
    EXPECT_NEAR(e.count, 1.9f, 1e-4f);
    // The step from 1.95 over the end to 0.05: the last 0.05 s of the cycle and the first.
    list.ApplyEmission(0, e, 0.05f, 0.1f, 2.0f);
    // The rate averages 39.5 from 1.95 to 2.0 and 0.5 from 0 to 0.05, so the two parts add up to
    // 2.0.
    EXPECT_NEAR(e.count, 0.05f * 39.5f + 0.05f * 0.5f, 1e-4f);
    // A frozen effect takes the rate at its time times the step.
    list.ApplyEmission(1, e, 1.0f, 0.1f, 2.0f);
    // 20 x 0.1 = 2.0, and not the 1.9 that the integral gave for the same time and step.
    EXPECT_NEAR(e.count, 2.0f, 1e-4f);
}

} // namespace

namespace {

// GROUNDCOLLIDE bounces a particle whose step crosses the ground under it, and leaves one that stays above alone.
TEST(FxGroundCollideTest, BouncesOnlyWhenTheStepCrossesTheGround)
{
    testkit::TaskTestWorld world;
    ASSERT_TRUE(world.Ok());
    world.AddGround(0.0f);
    CFxMemoryPool pool;
    pool.Init(4096);
    // Created directly and not read from a file, so the track has channels but no keys yet; they
    // are filled in below.
    CFxModifier* modifier = CFxModifier::Create(nullptr, 0x2020, 109, pool);
    ASSERT_NE(modifier, nullptr);
    uint16_t times[1] = {0};
    int16_t values[3][1] = {{1000}, {500}, {0}};   // reflection 1, damping 0.5, no scatter
    modifier->track->keyCount = 1;
    // The track gets pointers to these local arrays, so they must live as long as the list is
    // applied.
    modifier->track->keyTimes = times;
    for (int i = 0; i < 3; ++i)
        modifier->track->channels[i] = values[i];
    CFxModifier* modifiers[1] = {modifier};
    CFxModifierList list;
    list.count = 1;
    list.modifiers = modifiers;
    // The single modifier is a movement one: that group begins at 0, and the render group begins
    // behind it at 1 and is empty.
    list.firstMovement = 0;
    list.firstRender = 1;

    CFxMovementInfo m;
    // The step would end at 0.5 - 10 x 0.1 = -0.5, below the ground at 0. The particle is put on
    // the ground, its z velocity turns from -10 to 10, and the damping halves both components to 1
    // and 5.
    m.position = CVec3(1.0f, 1.0f, 0.5f);
    m.velocity = CVec3(2.0f, 0.0f, -10.0f);
    list.ApplyMovement(m, 0.0f, 0.5f, 0.1f, 2.0f);
    EXPECT_NEAR(m.velocity.x, 1.0f, 1e-3f);
    EXPECT_NEAR(m.velocity.z, 5.0f, 1e-3f);
    EXPECT_NEAR(m.position.z, 0.0f, 1e-3f);

    // This step would end at 2 - 1 = 1, still above the ground. The position also stays at 2,
    // because applying the movement modifiers does not itself advance the particle.
    m.position = CVec3(1.0f, 1.0f, 2.0f);
    m.velocity = CVec3(2.0f, 0.0f, -10.0f);
    list.ApplyMovement(m, 0.0f, 0.5f, 0.1f, 2.0f);
    EXPECT_EQ(m.velocity.z, -10.0f);
    EXPECT_EQ(m.position.z, 2.0f);
    pool.Shutdown();
}

} // namespace
