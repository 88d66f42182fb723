/*
 * Loads small effect definition files made in memory, plays the effects through gFxCore or its
 * front end CFxSystem, and checks particle counts, timing, placement and the triangles handed to
 * the batch. FxCoreTest sets up the engine, folders, textures and core; FxRenderTest adds helpers
 * for single particles, and FxSystemTest shuts the core down again so that CFxSystem::Init starts
 * it. Particles come from one fixed pool and hang in lists on the shared blueprints, so many tests
 * end by checking that free and live ones add up to the pool. A draw observer catches each batch,
 * which makes drawing testable without a screen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/SineTable.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/camera/GameCamera.h"
#include "Code/worldfx/RenderScratchBuffer.h"
#include "Code/worldfx/ShadowStore.h"
#include "testkit/WaterFileWriter.h"
#include "Code/render/GamePipelines.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"
#include "OS/OsFile.h"
#include "testkit/EffectsFileWriter.h"
#include "testkit/SceneEngine.h"
#include "testkit/TempFolders.h"

using testkit::FxConstantModifier;
using testkit::FxEmitterDef;
using testkit::FxModifierDef;
using testkit::FxSystemDef;

namespace {

// "smoke" is a texture of its own, every other name the same one; each with a raster the batch can tell apart.
SgTexture* g_texture = nullptr;
// These are made in SetUp and destroyed in TearDown. ReadAnyTexture only hands them out, so
// definitions must not be read before SetUp has filled both.
SgTexture* g_smokeTexture = nullptr;
SgRaster g_rasters[2] = {};   // never drawn: only told apart

// This stands in for the texture reader while the fixture runs. A request with a mask gets
// nothing, and each successful one adds a reference, so every holder has one of its own to give
// up.
SgTexture* ReadAnyTexture(const char* name, const char* mask)
{
    if (mask)
        return nullptr;
    SgTexture* t = std::string(name) == "smoke" ? g_smokeTexture : g_texture;
    ++t->refCount;
    return t;
}

// What the particle batch draws.
struct Drawn {
    std::vector<SgIm3DVertex> vertices;
    const SgRaster* raster;
};
std::vector<Drawn> g_drawn;

// The vertices are copied because the batch reuses their storage. After a flush or the next draw,
// the pointer would show other triangles.
void RecordDraw(const SgIm3DVertex* vertices, int32_t count, const SgRaster* raster)
{
    g_drawn.push_back({std::vector<SgIm3DVertex>(vertices, vertices + count), raster});
}

// A system of one emitter: a constant rate, a life and the given extra modifiers (emission ones first).
FxSystemDef System(const std::string& name, int playMode, float length, float rate, float life,
                   std::vector<FxModifierDef> emission = {}, std::vector<FxModifierDef> movement = {})
{
    FxSystemDef s;
    s.name = name;
    s.playMode = playMode;
    s.length = length;
    // Culling at 200 and fading from 500 to 600 lie far beyond where the tests put their effects,
    // so neither disturbs the counts unless a test lowers them.
    s.cullDistance = 200.0f;
    FxEmitterDef e;
    e.fadeStart = 500.0f;
    e.fadeEnd = 600.0f;
    e.modifiers.push_back(FxConstantModifier("FX_INFO_EMRATE_DATA:", 1, rate));
    FxModifierDef lifeModifier = FxConstantModifier("FX_INFO_EMLIFE_DATA:", 2, life);
    // The second life channel is set to 0 so that particles live exactly the given life. The tests
    // that count steps until a particle is gone depend on this.
    lifeModifier.channels[1].keys[0].second = 0.0f;
    e.modifiers.push_back(lifeModifier);
    for (const FxModifierDef& m : emission)
        e.modifiers.push_back(m);
    for (const FxModifierDef& m : movement)
        e.modifiers.push_back(m);
    s.emitters = {e};
    return s;
}

// Each value becomes a channel with a single key at time 0, so it holds over the whole run. An
// empty list gives a modifier with no channels, as used for floating, underwater and heat haze.
FxModifierDef Constant(const char* label, std::vector<float> values)
{
    FxModifierDef m;
    m.label = label;
    for (float v : values) {
        testkit::FxChannelDef c;
        c.keys = {{0.0f, v}};
        m.channels.push_back(c);
    }
    return m;
}

// The saved fields hold the global settings that SetUp overwrites. TearDown puts them back, since
// the hook, the option row and the effects quality are shared by the whole test program.
class FxCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_engine.Ok());
        m_folders.Install();
        OsBundleIndexReset();
        CFileAccess::SelectDataFolder("");
        m_savedHook = SgTextureGetReadHook();
        SgTextureSetReadHook(ReadAnyTexture);
        m_savedVisual = CMobileSettings::rows[CMobileSettings::kVisualQuality].value;
        // Visual quality 2 and effects quality 2 give the full emission rate, so a rate of 10 over
        // 0.1 s makes one particle. Lower values scale it down, which the emission and quality
        // tests check on purpose.
        CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 2;
        m_savedQuality = CFxSystem::GetEffectsQuality();
        CFxSystem::SetEffectsQuality(2);
        CWeatherSystem::wind = 0.0f;
        CWeatherSystem::rain = 0.0f;
        testkit::ClearWater();
        // A fixed seed makes the random choices the same in each run, so the ranges checked for
        // quality thinning and loop pauses don't fail by chance.
        GameRandomSeed(7);
        InitSineTable();
        g_drawn.clear();
        CFxParticleBatch::ms_drawObserver = RecordDraw;
        g_texture = SgTextureCreate(nullptr);
        g_smokeTexture = SgTextureCreate(nullptr);
        g_texture->raster = &g_rasters[0];
        g_smokeTexture->raster = &g_rasters[1];
        // The core is started last, with the read hook, the folders, the sine table and both
        // textures already in place.
        ASSERT_EQ(gFxCore.Init(), 1);
    }
    void TearDown() override
    {
        // The core goes first, while the textures its emitters refer to still exist.
        gFxCore.Shutdown();
        for (SgTexture* t : {g_texture, g_smokeTexture}) {
            // The rasters are elements of a static array, so the texture must let go of its raster
            // before it is destroyed. Otherwise the destroy would reach an object it doesn't own.
            t->raster = nullptr;
            SgTextureDestroy(t);
        }
        CFxParticleBatch::ms_drawObserver = nullptr;
        gDayNightFactor = 0.0f;
        SgTextureSetReadHook(m_savedHook);
        CMobileSettings::rows[CMobileSettings::kVisualQuality].value = m_savedVisual;
        CFxSystem::SetEffectsQuality(m_savedQuality);
        testkit::ClearWater();
    }
    // Writes the definitions as a data file and reads them back through the normal file code.
    // Blueprints add up over calls: the emission test loads twice and still makes effects from the
    // first file.
    void Load(const std::vector<FxSystemDef>& systems)
    {
        m_folders.WriteData("models/effects.fxp", testkit::WriteEffectsFile(systems));
        // The file has just been written, so the index of known files is reset before the open
        // looks it up.
        OsBundleIndexReset();
        OsFile* file = CFileAccess::Open("models\\effects.fxp", "r");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(gFxCore.ReadDefinitions(file), 1);
        CFileAccess::Close(file);
    }
    // Forces creation, because without a camera the view volume is empty and a bounded blueprint
    // would be refused.
    static CFxEffectInstance* Make(const char* name, const CVec3& at = CVec3(0.0f, 0.0f, 0.0f))
    {
        return gFxCore.CreateEffectByName(name, at, nullptr, true);
    }
    // Compares addresses only and doesn't read the effect, so it may be asked about one that has
    // been destroyed. The cast from list node to effect needs the links to be the first member of
    // CFxEffectInstance.
    static bool Alive(const CFxEffectInstance* effect)
    {
        for (CIntrusiveListNode* n = gFxCore.effects.head; n; n = n->next) {
            if (reinterpret_cast<const CFxEffectInstance*>(n) == effect)
                return true;
        }
        return false;
    }
    // Particle lists belong to the blueprint's emitters and are shared by all instances of that
    // blueprint, so particles are counted by the effect they name. The effect must still be alive,
    // as its blueprint is read.
    static int32_t ParticlesOf(const CFxEffectInstance* effect)
    {
        int32_t count = 0;
        for (int32_t i = 0; i < effect->blueprint->primitiveCount; ++i) {
            for (CIntrusiveListNode* n = effect->blueprint->emitters[i]->particles.head; n; n = n->next)
                count += reinterpret_cast<CFxParticle*>(n)->effect == effect ? 1 : 0;
        }
        return count;
    }
    // Each particle is either free or live. A sum below the pool size means one was lost, and a
    // sum above means one is in two lists.
    static void ExpectAllAccounted()
    {
        EXPECT_EQ(gFxCore.freeParticles.GetCount() + gFxCore.LiveParticleCount(), CFxCore::kParticleCount);
    }

    testkit::SceneEngineScope m_engine;
    testkit::TempFolders m_folders;
    SgTextureReadFn m_savedHook = nullptr;
    int32_t m_savedVisual = 0;
    int32_t m_savedQuality = 0;
};

TEST_F(FxCoreTest, CreationByNameAndTheViewVolume)
{
    FxSystemDef bounded = System("bounded", 1, 1.0f, 10.0f, 1.0f);
    // The fourth value is the radius of the bounding sphere. With it at 2 the instance gets a
    // sphere and can be tested against the view; "plain" leaves it unset and is made without
    // force.
    bounded.sphere[3] = 2.0f;
    Load({System("plain", 1, 1.0f, 10.0f, 1.0f), bounded});
    EXPECT_EQ(gFxCore.CreateEffectByName("nothing", CVec3(0, 0, 0), nullptr, true), nullptr);
    // The view volume is empty until a camera sets it: a bounded blueprint is made only when forced.
    EXPECT_EQ(gFxCore.CreateEffectByName("bounded", CVec3(50, 0, 0), nullptr, false), nullptr);
    // The name is given in capitals although the file has it in lower case, so the lookup must
    // ignore case.
    CFxEffectInstance* forced = gFxCore.CreateEffectByName("BOUNDED", CVec3(50, 0, 0), nullptr, true);
    ASSERT_NE(forced, nullptr);
    EXPECT_NE(forced->sphere, nullptr);
    CFxEffectInstance* plain = gFxCore.CreateEffectByName("plain", CVec3(50, 0, 0), nullptr, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->ReadPlayState(), 1) << "made stopped";
    EXPECT_EQ(gFxCore.effects.head, &plain->links) << "newest first";

    struct Case {
        int quality;
        uint16_t rate;
    };
    // The rate scale is in thousandths, and an effect takes it when it is made. A later quality
    // change would not show in an existing effect's rateScale, so each case makes a new one.
    for (const Case& c : {Case{0, 500}, Case{1, 750}, Case{2, 1000}}) {
        CFxSystem::SetEffectsQuality(c.quality);
        CFxEffectInstance* e = Make("plain");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->rateScale, c.rate) << c.quality;
    }
}

TEST_F(FxCoreTest, PlayModesOverTime)
{
    FxSystemDef paused = System("paused", 2, 1.0f, 10.0f, 0.2f);
    paused.loopPauseMin = 1.0f;
    paused.loopPauseMax = 2.0f;
    Load({System("once", 0, 1.0f, 10.0f, 0.5f), System("hold", 1, 1.0f, 10.0f, 0.5f), paused});
    const float dt = 0.1f;

    // Mode 0 with auto-destroy: gone after its length plus its last particle's life, never earlier.
    CFxEffectInstance* once = Make("once");
    once->StartAndAutoDestroy();
    float t = 0.0f;
    // The time limit keeps a failure from looping for ever. The expected end is 1 s of length plus
    // 0.5 s of life, with up to 0.5 s more allowed for the steps of 0.1 s.
    while (Alive(once) && t < 10.0f) {
        gFxCore.Update(nullptr, dt);
        t += dt;
        if (Alive(once))
            ExpectAllAccounted();
    }
    EXPECT_GE(t, 1.0f + 0.5f - 1e-3f);
    EXPECT_LE(t, 1.0f + 0.5f + 0.5f);

    // Mode 1 holds its time at the length and keeps emitting.
    CFxEffectInstance* hold = Make("hold");
    hold->StartPlaying();
    // Thirty steps are 3 s, three times the length. The time must stop at 1.0 while the state
    // stays 0, which is playing.
    for (int i = 0; i < 30; ++i)
        gFxCore.Update(nullptr, dt);
    EXPECT_FLOAT_EQ(hold->time, 1.0f);
    EXPECT_EQ(hold->ReadPlayState(), 0);
    const int32_t before = ParticlesOf(hold);
    EXPECT_GT(before, 0);

    // Mode 2 with loop pauses: nothing is emitted in the pause, time restarts near 0 after it.
    CFxEffectInstance* loop = Make("paused");
    loop->StartPlaying();
    // The pause is drawn when the effect starts. The checks below need the drawn length, because
    // time runs on through the pause: with a pause of 1.4 the restart comes near 2.4.
    EXPECT_GE(loop->loopPause, 1.0f);
    EXPECT_LT(loop->loopPause, 2.0f);
    const float pause = loop->loopPause;
    bool sawPause = false, restarted = false;
    int32_t previousCount = 0;
    // The longest cycle is 1 s plus a pause below 2 s, so 50 steps of 0.1 s are sure to contain
    // one restart.
    for (int i = 0; i < 50 && !restarted; ++i) {
        const float previous = loop->time;
        gFxCore.Update(nullptr, dt);
        const int32_t count = ParticlesOf(loop);
        // Asking for the previous time to be past 1.0 leaves out the step that enters the pause.
        // From then on the count can only fall.
        if ((loop->flags & CFxEffectInstance::kInLoopPause) && previous > 1.0f) {
            sawPause = true;
            EXPECT_LE(count, previousCount) << "no emission in the pause";
            // Particles of 0.2 s are gone a little into the pause.
            if (loop->time > 1.0f + 0.3f) {
                EXPECT_EQ(count, 0);
            }
        }
        // Time going backwards is the sign of a restart. The new time must be within one step of
        // 0, and the old one within one step of the length plus the pause.
        if (loop->time < previous) {
            restarted = true;
            EXPECT_LT(loop->time, dt + 1e-4f);
            EXPECT_NEAR(previous, 1.0f + pause, dt + 1e-4f);
            EXPECT_FALSE(loop->flags & CFxEffectInstance::kInLoopPause);
        }
        previousCount = count;
    }
    EXPECT_TRUE(sawPause);
    EXPECT_TRUE(restarted);
    ExpectAllAccounted();
}

TEST_F(FxCoreTest, CullingStopsTimeAndModeThreeRestartsWhenTheCameraComesBack)
{
    FxSystemDef near = System("near", 3, 0.5f, 10.0f, 0.1f);
    // A cull distance of 10 lets a move from x = 5 to x = 20 take the effect out of range, since
    // the camera position is the origin.
    near.cullDistance = 10.0f;
    FxSystemDef keep = System("keep", 1, 5.0f, 4.0f, 0.1f);
    keep.cullDistance = 10.0f;
    Load({near, keep});
    const float dt = 0.1f;

    // The camera is at the origin without a camera; the effect moves instead.
    CFxEffectInstance* e = Make("near", CVec3(5, 0, 0));
    e->StartPlaying();
    for (int i = 0; i < 10; ++i)
        gFxCore.Update(nullptr, dt);
    EXPECT_EQ(e->ReadPlayState(), 1) << "mode 3 stops at its end";
    // Mode 3 restarts only on a change from culled to visible. Five more updates in range must
    // leave it stopped.
    for (int i = 0; i < 5; ++i)
        gFxCore.Update(nullptr, dt);
    EXPECT_EQ(e->ReadPlayState(), 1) << "staying inside does not restart";
    e->SetLocalPosition(CVec3(20, 0, 0));
    gFxCore.Update(nullptr, dt);
    EXPECT_EQ(e->ReadPlayState(), 1);
    e->SetLocalPosition(CVec3(5, 0, 0));
    gFxCore.Update(nullptr, dt);
    EXPECT_EQ(e->ReadPlayState(), 0) << "back within the cull distance from outside it";
    // The update that restarts the effect leaves its time at 0; the first step forward comes with
    // the next one.
    EXPECT_FLOAT_EQ(e->time, 0.0f);

    // A culled effect holds its time and emission, then catches up with a step 0.25 s longer.
    CFxEffectInstance* k = Make("keep", CVec3(20, 0, 0));
    k->StartPlaying();
    for (int i = 0; i < 3; ++i)
        gFxCore.Update(nullptr, dt);
    // Three updates have passed, but both the effect's clock and the emitter's accumulator are
    // still at their starting values.
    EXPECT_EQ(k->time, 0.0f);
    EXPECT_EQ(k->emitters[0]->accumulator, 0.0f);
    EXPECT_EQ(ParticlesOf(k), 0);
    EXPECT_TRUE(k->flags & CFxEffectInstance::kCulled);
    k->SetLocalPosition(CVec3(5, 0, 0));
    gFxCore.Update(nullptr, dt);
    // The extra 0.25 s goes to emission alone: the effect's own time moves by the plain step of
    // 0.1 s.
    EXPECT_NEAR(k->time, dt, 1e-5f);
    // Rate 4 over 0.35 s: 1.4 particles, one made and 0.4 kept.
    EXPECT_EQ(ParticlesOf(k), 1);
    EXPECT_NEAR(k->emitters[0]->accumulator, 0.4f, 1e-3f);
    EXPECT_FALSE(k->flags & CFxEffectInstance::kCulled);
}

TEST_F(FxCoreTest, ParticlePoolStaysAccounted)
{
    Load({System("flood", 1, 1.0f, 20000.0f, 5.0f), System("thief", 1, 1.0f, 2000.0f, 5.0f)});
    CFxEffectInstance* flood = Make("flood");
    flood->StartPlaying();
    // One step asks for 20000 x 0.1 = 2000 particles, enough to empty the pool. Their life of 5 s
    // keeps them in use for the rest of the test.
    gFxCore.Update(nullptr, 0.1f);
    EXPECT_EQ(gFxCore.freeParticles.GetCount(), 0) << "exhausted";
    ExpectAllAccounted();

    // Without the steal flag nothing is taken; with it the thief takes particles of the flood.
    CFxEffectInstance* thief = Make("thief");
    thief->StartPlaying();
    gFxCore.Update(nullptr, 0.01f);
    EXPECT_EQ(ParticlesOf(thief), 0);
    // The flag marks an effect that may take particles from others. The flood doesn't carry it, so
    // its particles can be taken.
    thief->SetMayStealParticles(1);
    gFxCore.Update(nullptr, 0.01f);
    EXPECT_GT(ParticlesOf(thief), 0);
    ExpectAllAccounted();

    // When every effect holding particles may steal itself, the search gives up.
    gFxCore.DestroyEffect(flood);
    ExpectAllAccounted();
    EXPECT_EQ(gFxCore.effects.GetCount(), 1);
    while (gFxCore.TakeParticle()) {
    }
    EXPECT_FALSE(gFxCore.StealParticle());
    // Particles taken by hand are given back before the totals are read.
    for (int32_t i = 0; i < CFxCore::kParticleCount; ++i) {
        // A particle taken by hand is in neither the free list nor an emitter's list. Those not
        // found in the thief's list are exactly the ones to give back; releasing a listed one
        // would put it in two lists.
        CFxParticle& p = gFxCore.particles[i];
        bool listed = false;
        for (CIntrusiveListNode* n = thief->blueprint->emitters[0]->particles.head; n && !listed; n = n->next)
            listed = n == &p.links;
        if (!listed)
            gFxCore.ReleaseParticle(&p);
    }
    ExpectAllAccounted();
    gFxCore.DestroyAllEffects();
    EXPECT_EQ(gFxCore.freeParticles.GetCount(), CFxCore::kParticleCount);
}

TEST_F(FxCoreTest, MarkForDestructionWaitsForTheParticles)
{
    Load({System("smoke", 1, 1.0f, 10.0f, 1.0f)});
    CFxEffectInstance* e = Make("smoke");
    e->StartPlaying();
    // Five steps at rate 10 leave particles up to about half a second old. The newest has nearly
    // its full second left, which sets how long the marked effect must survive.
    for (int i = 0; i < 5; ++i)
        gFxCore.Update(nullptr, 0.1f);
    ASSERT_GT(ParticlesOf(e), 0);
    e->MarkForDestruction();
    int frames = 0;
    // The limit of 40 steps is four times the expected wait, so an effect that doesn't go away
    // fails the check instead of hanging the test.
    while (Alive(e) && frames < 40) {
        gFxCore.Update(nullptr, 0.1f);
        ++frames;
    }
    EXPECT_FALSE(Alive(e));
    EXPECT_GE(frames, 9) << "the last particle lives about 1 s";
    ExpectAllAccounted();
}

// A playing effect of a sounding blueprint hands its event to its own sound emitter each frame (a fire asks for its
// loop, which takes the next pitch step); a stopped one, or one of another name, stays silent.
TEST_F(FxCoreTest, SoundingBlueprintsDriveTheirSoundEmitterWhilePlaying)
{
    Load({System("FIRE_MED", 1, 1.0f, 10.0f, 1.0f), System("plain", 1, 1.0f, 10.0f, 1.0f)});
    CFxEffectInstance* fire = Make("fire_med");
    CFxEffectInstance* plain = Make("plain");
    ASSERT_NE(fire, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(fire->soundEmitter.effect, fire) << "bound at creation";
    // The counter is shared by all sound emitters and keeps its value between tests, so the checks
    // compare with where it stood here, not with 0.
    const int32_t pitch = CEffectSoundEmitter::pitchCounter;
    gFxCore.Update(nullptr, 0.02f);
    EXPECT_EQ(CEffectSoundEmitter::pitchCounter, pitch) << "stopped: silent";
    plain->StartPlaying();
    gFxCore.Update(nullptr, 0.02f);
    EXPECT_EQ(CEffectSoundEmitter::pitchCounter, pitch) << "not a sounding name";
    fire->StartPlaying();
    gFxCore.Update(nullptr, 0.02f);
    // Five pitch steps follow each other in a ring. A rise of exactly one shows that a single
    // update asked for the loop once.
    EXPECT_EQ(CEffectSoundEmitter::pitchCounter, (pitch + 1) % 5) << "event 131 asked for the fire's loop";
    gFxCore.DestroyEffect(fire);
    gFxCore.DestroyEffect(plain);
}

TEST_F(FxCoreTest, EmissionTable)
{
    // The first value is the spawn radius. Minus 2 puts particles on the surface of a sphere of
    // radius 2.
    FxModifierDef onSphere = Constant("FX_INFO_EMSIZE_DATA:", {-2.0f, 0, 0, 0, 0, 0, 0});
    // The first two values bound the wind: 0 lies below 0.5 and blocks emission, 0.75 lies inside
    // and lets it through.
    FxModifierDef windy = Constant("FX_INFO_EMWEATHER_DATA:", {0.5f, 1.0f, 0.0f, 2.0f});
    Load({System("half", 1, 10.0f, 5.0f, 5.0f), System("sphere", 1, 10.0f, 100.0f, 5.0f, {onSphere}),
          System("windy", 1, 10.0f, 100.0f, 5.0f, {windy}), System("brief", 1, 10.0f, 10.0f, 0.0f),
          System("floats", 1, 10.0f, 10.0f, 5.0f, {}, {Constant("FX_INFO_FLOAT_DATA:", {})}),
          System("under", 1, 10.0f, 10.0f, 5.0f, {}, {Constant("FX_INFO_UNDERWATER_DATA:", {})})});
    FxSystemDef faded = System("faded", 1, 10.0f, 100.0f, 5.0f);
    faded.emitters[0].fadeStart = 5.0f;
    faded.emitters[0].fadeEnd = 10.0f;
    // The blueprints of the first file stay available, so "half", "sphere" and the others can
    // still be made after this second load.
    Load({faded});
    const float dt = 0.1f;

    // 0.5 per frame: a particle every second frame.
    CFxEffectInstance* half = Make("half");
    half->StartPlaying();
    std::vector<int32_t> counts;
    for (int i = 0; i < 6; ++i) {
        gFxCore.Update(nullptr, dt);
        counts.push_back(ParticlesOf(half));
    }
    // The accumulator gains 0.5 per step and gives out whole particles only: 0.5, then 1.0 with
    // one made, then 0.5 again. With a life of 5 s none dies in these six steps, so the counts
    // never fall.
    EXPECT_EQ(counts, (std::vector<int32_t>{0, 1, 1, 2, 2, 3}));
    gFxCore.DestroyEffect(half);

    // Effects quality 0 and "MOB_VS" 0: a quarter of the rate.
    CFxSystem::SetEffectsQuality(0);
    CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 0;
    // The effect is made after the qualities are lowered because its rate scale is fixed at
    // creation. Effects quality 0 halves the rate, and visual quality 0 halves it again.
    CFxEffectInstance* quarter = Make("sphere");
    quarter->StartPlaying();
    gFxCore.Update(nullptr, dt);
    EXPECT_EQ(ParticlesOf(quarter), 2) << "100 x 0.1 x 0.25";
    // Of the 2.5 particles due, two were made and the half is carried to the next step, so low
    // rates lose nothing to rounding.
    EXPECT_NEAR(quarter->emitters[0]->accumulator, 0.5f, 1e-3f);
    CFxSystem::SetEffectsQuality(2);
    CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 2;
    gFxCore.DestroyEffect(quarter);

    // A negative spawn radius: exactly on the sphere around the effect.
    CFxEffectInstance* sphere = Make("sphere", CVec3(3, 4, 5));
    sphere->StartPlaying();
    gFxCore.Update(nullptr, dt);
    ASSERT_GT(ParticlesOf(sphere), 0);
    for (CIntrusiveListNode* n = sphere->blueprint->emitters[0]->particles.head; n; n = n->next) {
        const CFxParticle* p = reinterpret_cast<const CFxParticle*>(n);
        EXPECT_NEAR((p->position - CVec3(3, 4, 5)).Length(), 2.0f, 1e-3f);
    }
    gFxCore.DestroyEffect(sphere);

    // Beyond the fade end nothing is added.
    CFxEffectInstance* far = Make("faded", CVec3(50, 0, 0));
    far->StartPlaying();
    gFxCore.Update(nullptr, dt);
    EXPECT_EQ(far->emitters[0]->accumulator, 0.0f);
    gFxCore.DestroyEffect(far);

    // The weather window: nothing outside it, the count kept.
    CFxEffectInstance* w = Make("windy");
    w->StartPlaying();
    CWeatherSystem::wind = 0.0f;
    gFxCore.Update(nullptr, dt);
    EXPECT_EQ(ParticlesOf(w), 0);
    // The blocked step still adds 100 x 0.1 = 10 to the accumulator. When the wind rises, these
    // ten come out together with the ten of the next step, hence 20.
    EXPECT_NEAR(w->emitters[0]->accumulator, 10.0f, 1e-3f);
    CWeatherSystem::wind = 0.75f;
    gFxCore.Update(nullptr, dt);
    EXPECT_EQ(ParticlesOf(w), 20);
    CWeatherSystem::wind = 0.0f;
    gFxCore.DestroyEffect(w);

    // Life 0 dies on the first update.
    CFxEffectInstance* brief = Make("brief");
    brief->StartPlaying();
    // Each step makes 10 x 0.1 = 1 particle, and each update removes the one from the step before.
    // More than one left would mean that life 0 outlived an update.
    for (int i = 0; i < 4; ++i)
        gFxCore.Update(nullptr, dt);
    EXPECT_EQ(ParticlesOf(brief), 1) << "only the one born this frame";
    gFxCore.DestroyEffect(brief);

    // FLOAT lifts to the water; UNDERWATER above water dies at once.
    testkit::SetFlatWater(3.0f);
    CFxEffectInstance* floats = Make("floats", CVec3(0, 0, 1));
    floats->StartPlaying();
    gFxCore.Update(nullptr, dt);
    gFxCore.Update(nullptr, dt);
    ASSERT_GT(ParticlesOf(floats), 0);
    for (CIntrusiveListNode* n = floats->blueprint->emitters[0]->particles.head; n; n = n->next) {
        const CFxParticle* p = reinterpret_cast<const CFxParticle*>(n);
        // A particle made in this very update hasn't been moved yet and still stands at the
        // effect's height of 1. Only those with some age have been lifted to the water at 3.
        if (p->age > 0.0f) {
            EXPECT_FLOAT_EQ(p->position.z, 3.0f);
        }
    }
    CFxEffectInstance* under = Make("under", CVec3(0, 0, 5));
    under->StartPlaying();
    gFxCore.Update(nullptr, dt);
    gFxCore.Update(nullptr, dt);
    EXPECT_LE(ParticlesOf(under), 1) << "only the newest, not moved yet";
    // The effect at height 1 is below the water at 3, so both particles from its two updates live
    // on. The one at height 5 above is out of the water and loses its particles at their first
    // move.
    CFxEffectInstance* deep = Make("under", CVec3(0, 0, 1));
    deep->StartPlaying();
    gFxCore.Update(nullptr, dt);
    gFxCore.Update(nullptr, dt);
    EXPECT_EQ(ParticlesOf(deep), 2);
    ExpectAllAccounted();
}

TEST_F(FxCoreTest, SingleParticlesByQualityAndLight)
{
    // Rate 0 keeps the emitter from making particles of its own, so every particle counted here
    // comes from EmitParticle.
    Load({System("prt", 1, 1.0f, 0.0f, 5.0f)});
    CFxEffectInstance* e = Make("prt");
    const CFxParticleParams params(0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    struct Case {
        int quality;
        int low, high;
    };
    // Quality thins single particles at random. Of 400 calls quality 0 keeps about half and
    // quality 1 about three quarters, checked with 50 either way, while quality 2 must keep them
    // all.
    for (const Case& c : {Case{0, 150, 250}, Case{1, 250, 350}, Case{2, 400, 400}}) {
        SCOPED_TRACE(c.quality);
        CFxSystem::SetEffectsQuality(c.quality);
        for (int i = 0; i < 400; ++i)
            e->EmitParticle(CVec3(1, 2, 3), CVec3(0, 0, 1), params, 0, 0.0f, -1.0f, 1.0f, 0.6f);
        const int32_t made = ParticlesOf(e);
        EXPECT_GE(made, c.low);
        EXPECT_LE(made, c.high);
        gFxCore.DestroyAllEffects();
        // The old pointer is dead after DestroyAllEffects, so the effect is made anew. Its
        // particle count then starts at 0 for the next case.
        e = Make("prt");
    }
    // A fixed angle of 90 is stored in steps of two degrees as 45, a colour of 1.0 as 127, and the
    // brightness in hundredths: 1 - 0.6 + 0.2 = 0.6 gives 60.
    e->EmitParticle(CVec3(1, 2, 3), CVec3(0, 0, 1), params, 0, 0.0f, 90.0f, 0.2f, 0.6f);
    ASSERT_EQ(ParticlesOf(e), 1);
    const CFxParticle* p = reinterpret_cast<const CFxParticle*>(e->blueprint->emitters[0]->particles.head);
    EXPECT_NEAR(p->brightness, 60, 1) << "1 - 0.6 + 0.2";
    EXPECT_EQ(p->fixedAngle, 45);
    EXPECT_EQ(p->red, 127);
    EXPECT_NEAR((p->position - CVec3(1, 2, 3)).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR(p->velocity.z, 1.0f, 1e-4f);
    e->SetEmitterEnabled(0, 0);
    e->EmitParticle(CVec3(1, 2, 3), CVec3(0, 0, 1), params, 0, 0.0f, -1.0f, 1.0f, 0.6f);
    EXPECT_EQ(ParticlesOf(e), 1) << "a disabled emitter takes none";
}

// --- Drawing ------------------------------------------------------------------------------------------------------

class FxRenderTest : public FxCoreTest {
protected:
    // Returns the head of the list, which is the newest particle. The effect's blueprint must have
    // at least one, as the head isn't checked; with several the others are out of reach here.
    static CFxParticle& Only(CFxEffectInstance* effect)
    {
        return *reinterpret_cast<CFxParticle*>(effect->blueprint->emitters[0]->particles.head);
    }
    // Gives the particle no velocity, so it stays where it is put. An angle of -1 means no fixed
    // angle, and the time offset makes it start with that age.
    static void Emit(CFxEffectInstance* effect, const CVec3& at, float fixedAngle = -1.0f, float timeOffset = 0.0f,
                     const CFxParticleParams& params = CFxParticleParams())
    {
        effect->EmitParticle(at, CVec3(0, 0, 0), params, 0, timeOffset, fixedAngle, 1.0f, 0.6f);
    }
};

TEST_F(FxRenderTest, DefaultQuadFacesTheCameraInTheParticleColourAndBrightness)
{
    Load({System("plain", 1, 1.0f, 0.0f, 5.0f), System("stream", 1, 10.0f, 10.0f, 5.0f)});
    CFxEffectInstance* e = Make("plain");
    // Emitted at brightness 1.0, this particle keeps its full red of 255 although the factor below
    // is set to night. The green of 0.5 shows that the channels are kept apart.
    Emit(e, CVec3(1, 2, 10), -1.0f, 0.0f, CFxParticleParams(1.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f));
    gDayNightFactor = 1.0f;
    gFxCore.Render(nullptr);
    ASSERT_EQ(g_drawn.size(), 1u);
    const std::vector<SgIm3DVertex>& v = g_drawn[0].vertices;
    // A quad is two separate triangles, so one particle adds six vertices.
    ASSERT_EQ(v.size(), 6u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const SgIm3DVertex& x : v) {
        minX = std::min(minX, x.position.x);
        maxX = std::max(maxX, x.position.x);
        minY = std::min(minY, x.position.y);
        maxY = std::max(maxY, x.position.y);
        EXPECT_FLOAT_EQ(x.position.z, 10.0f) << "faces the camera looking along z";
        EXPECT_EQ(x.colour[0], 255);
        EXPECT_EQ(x.colour[1], 127);
        EXPECT_EQ(x.colour[3], 255);
    }
    EXPECT_NEAR(maxX - minX, 0.1f, 1e-5f);
    EXPECT_NEAR(maxY - minY, 0.1f, 1e-5f);
    // The two edges add up to twice the centre, so 2.0 means that the quad is centred on the
    // particle's x of 1.
    EXPECT_NEAR(minX + maxX, 2.0f, 1e-5f);
    EXPECT_EQ(g_drawn[0].raster, &g_rasters[0]);
    gFxCore.DestroyEffect(e);

    // Continuous emission gives 1.2: the scene brightness, 0.4 at night and 1 by day.
    CFxEffectInstance* stream = Make("stream", CVec3(0, 0, 10));
    stream->StartPlaying();
    gFxCore.Update(nullptr, 0.1f);
    ASSERT_EQ(ParticlesOf(stream), 1);
    // The same particle is drawn twice with only the factor changed, so the light is applied when
    // drawing and isn't stored in the particle. At night 0.4 x 255 = 102.
    for (float night : {1.0f, 0.0f}) {
        gDayNightFactor = night;
        g_drawn.clear();
        gFxCore.Render(nullptr);
        ASSERT_EQ(g_drawn.size(), 1u);
        EXPECT_EQ(g_drawn[0].vertices[0].colour[0], night > 0.5f ? 102 : 255);
        EXPECT_EQ(g_drawn[0].vertices[0].colour[3], 255) << "alpha is not lit";
    }
}

// The size varies by the particle's first random byte in width and its second in height.
TEST_F(FxRenderTest, SizeVariationFollowsTheFirstTwoRandomBytes)
{
    // The four values are width, height and the variation of each. A byte b adds (b / 255 - 0.5) x
    // variation, so 51 in width gives 1 - 0.3 = 0.7 and 204 in height gives 1 + 0.3 x 2 = 1.6.
    Load({System("varied", 1, 1.0f, 0.0f, 5.0f, {}, {Constant("FX_INFO_SIZE_DATA:", {1.0f, 1.0f, 1.0f, 2.0f})})});
    struct Case {
        uint8_t random[3];
        float width, height;
    } cases[] = {
        {{255, 0, 128}, 1.5f, 0.0f},
        {{0, 255, 0}, 0.5f, 2.0f},
        {{51, 204, 255}, 0.7f, 1.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.random[0]) << " " << int(c.random[1]) << " " << int(c.random[2]));
        g_drawn.clear();
        CFxEffectInstance* e = Make("varied");
        Emit(e, CVec3(0, 0, 10));
        // The bytes are set after emission, which fills them at random, and before drawing, which
        // reads them. The third byte differs between the cases to show that it has no part in the
        // size.
        std::copy(std::begin(c.random), std::end(c.random), Only(e).random);
        gFxCore.Render(nullptr);
        ASSERT_EQ(g_drawn.size(), 1u);
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const SgIm3DVertex& v : g_drawn[0].vertices) {
            minX = std::min(minX, v.position.x);
            maxX = std::max(maxX, v.position.x);
            minY = std::min(minY, v.position.y);
            maxY = std::max(maxY, v.position.y);
        }
        EXPECT_NEAR(maxX - minX, c.width, 1e-4f);
        EXPECT_NEAR(maxY - minY, c.height, 1e-4f);
        gFxCore.DestroyEffect(e);
    }
}

TEST_F(FxRenderTest, TheBatchFlushesWhenFullAndOnTextureChanges)
{
    FxModifierDef animation;
    animation.label = "FX_INFO_ANIMTEX_DATA:";
    animation.channels.resize(1);
    // The number runs from 1 to 4 over the life and its fraction is dropped: at age 0.7 it is 1 +
    // 3 x 0.7 = 3.1, so 3. Numbers count from 1, which makes textures[1] the second texture.
    animation.channels[0].keys = {{0.0f, 1.0f}, {1.0f, 4.0f}};
    FxSystemDef animated = System("animated", 1, 1.0f, 0.0f, 1.0f, {}, {animation});
    animated.emitters[0].textures[1] = "smoke";
    Load({System("many", 1, 1.0f, 0.0f, 5.0f), animated});

    CFxEffectInstance* many = Make("many");
    for (int i = 0; i < 400; ++i)
        Emit(many, CVec3(0, 0, 10));
    gFxCore.Render(nullptr);
    ASSERT_EQ(g_drawn.size(), 2u);
    // 2043 vertices are 681 triangles. That is 340 quads and a half, so a flush can fall between
    // the two triangles of one particle; the other 357 of the 2400 vertices go in the second
    // batch.
    EXPECT_EQ(g_drawn[0].vertices.size(), 2043u) << "drawn before a triangle once 2042 are held";
    EXPECT_EQ(g_drawn[0].vertices.size() + g_drawn[1].vertices.size(), 2400u);
    gFxCore.DestroyEffect(many);

    // Ages 0.7, 0.4 and 0 give numbers 3 (no texture 3: texture 1), 2 and 1; drawn newest first.
    g_drawn.clear();
    CFxEffectInstance* e = Make("animated");
    for (float offset : {0.7f, 0.4f, 0.0f})
        Emit(e, CVec3(0, 0, 10), -1.0f, offset);
    gFxCore.Render(nullptr);
    const SgRaster* first = &g_rasters[0];
    const SgRaster* second = &g_rasters[1];
    // Neighbours in draw order use different rasters, so each change forces a flush and one raster
    // is drawn twice. Particles are not sorted by texture to save batches.
    ASSERT_EQ(g_drawn.size(), 3u);
    EXPECT_EQ(g_drawn[0].raster, first);
    EXPECT_EQ(g_drawn[1].raster, second);
    EXPECT_EQ(g_drawn[2].raster, first);
    for (const Drawn& d : g_drawn)
        EXPECT_EQ(d.vertices.size(), 6u);
}

// The particle batch writes its triangles into the vertices of the world effects' shared batch, leaving that batch's
// own counts as they are.
TEST_F(FxRenderTest, TheTrianglesAreWrittenIntoTheSharedBatchsVertices)
{
    // The observer is a plain function pointer, so the lambda can't capture anything. A static
    // variable carries the address out, and it is cleared before the render because it outlives
    // the test.
    static const SgIm3DVertex* drawnFrom = nullptr;
    CFxParticleBatch::ms_drawObserver = [](const SgIm3DVertex* vertices, int32_t, const SgRaster*) {
        drawnFrom = vertices;
    };
    Load({System("plain", 1, 1.0f, 0.0f, 5.0f)});
    CFxEffectInstance* e = Make("plain");
    Emit(e, CVec3(1, 2, 10));
    // Clearing first sets both counts to 0, so a batch that raised them would be seen in the
    // checks below.
    RenderScratchBuffer.Clear();
    drawnFrom = nullptr;
    gFxCore.Render(nullptr);
    EXPECT_EQ(drawnFrom, static_cast<const SgIm3DVertex*>(RenderScratchBuffer.vertices));
    EXPECT_FLOAT_EQ(RenderScratchBuffer.vertices[0].position.z, 10.0f);
    EXPECT_EQ(RenderScratchBuffer.vertexCount, 0);
    EXPECT_EQ(RenderScratchBuffer.indexCount, 0);
}

TEST_F(FxRenderTest, ParticlesFillingTheViewFadeAndAreCut)
{
    Load({System("big", 1, 1.0f, 0.0f, 5.0f, {}, {Constant("FX_INFO_SIZE_DATA:", {2.0f, 2.0f, 0.0f, 0.0f})}),
          System("hazy", 1, 1.0f, 0.0f, 5.0f, {}, {Constant("FX_INFO_HEATHAZE_DATA:", {})})});
    struct Case {
        float distanceSquared;
        int alpha;   // -1: not drawn
    };
    // A 2 x 2 particle: area over squared distance 4.4, 4, 3, 2 and 0.04.
    for (const Case& c : {Case{0.9f, -1}, Case{1.0f, 0}, Case{4.0f / 3.0f, 127}, Case{2.0f, 255}, Case{100.0f, 255}}) {
        SCOPED_TRACE(c.distanceSquared);
        g_drawn.clear();
        CFxEffectInstance* e = Make("big");
        // The cases are given as squared distances, so the root turns them into a depth along the
        // view.
        Emit(e, CVec3(0, 0, std::sqrt(c.distanceSquared)));
        gFxCore.Render(nullptr);
        if (c.alpha < 0) {
            EXPECT_TRUE(g_drawn.empty());
        } else {
            ASSERT_EQ(g_drawn.size(), 1u);
            EXPECT_NEAR(g_drawn[0].vertices[0].colour[3], c.alpha, 1);
        }
        gFxCore.DestroyEffect(e);
    }
    g_drawn.clear();
    Emit(Make("hazy"), CVec3(0, 0, 10));
    gFxCore.Render(nullptr);
    EXPECT_TRUE(g_drawn.empty()) << "heat haze is not drawn";
}

TEST_F(FxRenderTest, FixedAngleAndRestingTrail)
{
    Load({System("turning", 1, 1.0f, 0.0f, 5.0f, {},
                 {Constant("FX_INFO_ROTSPEED_DATA:", {100.0f, 200.0f, 0.0f, 0.0f}),
                  Constant("FX_INFO_SIZE_DATA:", {0.1f, 0.2f, 0.0f, 0.0f})}),
          System("trail", 1, 1.0f, 0.0f, 5.0f, {}, {Constant("FX_INFO_TRAIL_DATA:", {1.0f, 0.0f})})});
    // A fixed angle of 90 degrees turns the quad a quarter: width along y, height along -x.
    CFxEffectInstance* turning = Make("turning");
    Emit(turning, CVec3(0, 0, 10), 90.0f);
    // The update gives the rotation speed of 100 to 200 a chance to turn the particle. The fixed
    // angle must still read 90 afterwards.
    gFxCore.Update(nullptr, 0.5f);
    gFxCore.Render(nullptr);
    EXPECT_FLOAT_EQ(Only(turning).rotation, 90.0f) << "whatever the rotation speed";
    ASSERT_EQ(g_drawn.size(), 1u);
    const SgV3d& a = g_drawn[0].vertices[0].position;
    // The first corner lies half the height of 0.2 along -x and half the width of 0.1 along y.
    // Without the turn the two numbers would change places.
    EXPECT_NEAR(a.x, -0.1f, 1e-4f);
    EXPECT_NEAR(a.y, 0.05f, 1e-4f);

    // A trail at rest lies along (0, 0, 1) with no length.
    gFxCore.DestroyEffect(turning);
    g_drawn.clear();
    CFxEffectInstance* trail = Make("trail");
    Emit(trail, CVec3(0, 5, 0));
    gFxCore.Render(nullptr);
    ASSERT_EQ(g_drawn.size(), 1u);
    float minX = 1e9f, maxX = -1e9f;
    // With no length to the trail, all corners share the particle's y and z. Only the width of 0.1
    // in x is left, so the quad has no area along the motion.
    for (const SgIm3DVertex& v : g_drawn[0].vertices) {
        EXPECT_FLOAT_EQ(v.position.z, 0.0f);
        EXPECT_FLOAT_EQ(v.position.y, 5.0f);
        minX = std::min(minX, v.position.x);
        maxX = std::max(maxX, v.position.x);
    }
    EXPECT_NEAR(maxX - minX, 0.1f, 1e-5f);
}

} // namespace

// --- Front end ------------------------------------------------------------------------------------------------------

namespace {

// The front end brings up gFxCore by itself, so tests write their definitions first and then call
// CFxSystem::Init, the reverse of FxCoreTest, where the core already runs when Load is called.
class FxSystemTest : public FxCoreTest {
protected:
    void SetUp() override
    {
        FxCoreTest::SetUp();
        gFxCore.Shutdown();   // the front end starts the core itself
    }
    // The front end is shut down before the base class destroys the textures. The base then shuts
    // the core down once more, so the core has to bear a second Shutdown.
    void TearDown() override
    {
        CFxSystem::Shutdown();
        FxCoreTest::TearDown();
    }
    // Only writes the file. CFxSystem::Init reads it, so a call after Init would leave that run's
    // blueprints unchanged.
    void WriteDefinitions(const std::vector<FxSystemDef>& systems)
    {
        m_folders.WriteData("models/effects.fxp", testkit::WriteEffectsFile(systems));
        OsBundleIndexReset();
    }
};

TEST_F(FxSystemTest, InitMakesTheSeventeenAndResetMakesThemAgain)
{
    std::vector<FxSystemDef> systems;
    for (const char* name : CFxSystem::kPreCreatedNames)
        systems.push_back(System(name, 1, 1.0f, 10.0f, 1.0f));
    // "fire" is added besides the names made at Init, so the attached effects below can be told
    // from those by count alone.
    systems.push_back(System("fire", 1, 1.0f, 10.0f, 1.0f));
    WriteDefinitions(systems);
    EXPECT_EQ(CFxSystem::Init(), 1);
    EXPECT_EQ(gFxCore.effects.GetCount(), CFxSystem::FX_PRECREATED_COUNT);
    EXPECT_EQ(gFxCore.windStrength, &CWeatherSystem::wind);
    EXPECT_EQ(gFxCore.windDirection, &CWeatherSystem::windVector);
    for (int32_t i = 0; i < CFxSystem::FX_PRECREATED_COUNT; ++i) {
        CFxEffectInstance* e = CFxSystem::preCreatedEffects[i];
        ASSERT_NE(e, nullptr) << CFxSystem::kPreCreatedNames[i];
        EXPECT_EQ(e->ReadPlayState(), 1) << "never started";
    }
    // The effects made at Init stand ready for single particles and are not playing. Ten updates
    // at an emission rate of 10 must therefore leave no particle.
    for (int i = 0; i < 10; ++i)
        CFxSystem::Update();
    EXPECT_EQ(gFxCore.LiveParticleCount(), 0);

    // Attached effects start at once; both of an entity's are marked on detach and live while their particles do.
    CWorldEntity* owner = reinterpret_cast<CWorldEntity*>(&systems);
    CWorldEntity* other = reinterpret_cast<CWorldEntity*>(&owner);
    CFxSystem::AttachEffectToEntity(owner, "fire", CVec3(1, 0, 0), nullptr);
    CFxSystem::AttachEffectToEntity(owner, "fire", CVec3(2, 0, 0), nullptr);
    CFxSystem::AttachEffectToEntity(other, "fire", CVec3(3, 0, 0), nullptr);
    CFxSystem::AttachEffectToEntity(other, "no such effect", CVec3(3, 0, 0), nullptr);
    // The fourth call named an unknown effect and left no record behind.
    ASSERT_EQ(CFxSystem::attachedEffects.GetCount(), 3);
    // New records go to the head of the list, so the tail is the first one attached.
    CFxEffectInstance* first = reinterpret_cast<CFxSystem::CFxAttachedEffect*>(CFxSystem::attachedEffects.tail)->effect;
    EXPECT_EQ(first->ReadPlayState(), 0);
    for (int i = 0; i < 5; ++i)
        gFxCore.Update(nullptr, 0.1f);
    EXPECT_GT(ParticlesOf(first), 0);
    CFxSystem::DetachEffectsOfEntity(owner);
    // Both effects of the owner leave the list at once, but live on with killState 2 until their
    // particles are gone. The other owner's effect stays attached.
    EXPECT_EQ(CFxSystem::attachedEffects.GetCount(), 1);
    EXPECT_EQ(first->killState, 2);
    EXPECT_TRUE(Alive(first));
    // Twenty steps are 2 s, longer than the particle life of 1 s. Afterwards the effects made at
    // Init and the other owner's fire remain.
    for (int i = 0; i < 20; ++i)
        gFxCore.Update(nullptr, 0.1f);
    EXPECT_FALSE(Alive(first));
    EXPECT_EQ(gFxCore.effects.GetCount(), CFxSystem::FX_PRECREATED_COUNT + 1);

    CFxSystem::Reset();
    EXPECT_EQ(CFxSystem::attachedEffects.GetCount(), 0);
    EXPECT_EQ(gFxCore.effects.GetCount(), CFxSystem::FX_PRECREATED_COUNT);
    // Reset makes these effects anew, so the array is read again here; pointers kept from before
    // it may no longer be used.
    for (CFxEffectInstance* e : CFxSystem::preCreatedEffects)
        EXPECT_TRUE(Alive(e));
    ExpectAllAccounted();
}

TEST_F(FxSystemTest, AMissingFileLeavesTheGameWithoutEffects)
{
    EXPECT_EQ(CFxSystem::Init(), 1);
    EXPECT_EQ(gFxCore.blueprints.GetCount(), 0);
    EXPECT_EQ(gFxCore.CreateEffectByName("prt_blood", CVec3(0, 0, 0), nullptr, true), nullptr);
    for (CFxEffectInstance* e : CFxSystem::preCreatedEffects)
        EXPECT_EQ(e, nullptr);
    // With an array full of null effects the frame calls must still run through, which is what a
    // game without the file does each frame.
    CFxSystem::Update();
    CFxSystem::Render();
    EXPECT_EQ(gFxCore.freeParticles.GetCount(), CFxCore::kParticleCount);
}

TEST_F(FxSystemTest, BloodKeepsItsRangeAndItsPoolPacing)
{
    WriteDefinitions({System("prt_blood", 1, 1.0f, 0.0f, 1.0f)});
    ASSERT_EQ(CFxSystem::Init(), 1);
    CFxEffectInstance* blood = CFxSystem::preCreatedEffects[CFxSystem::FX_BLOOD];
    ASSERT_NE(blood, nullptr);
    // The fixture doesn't restore the camera position, so each test that moves it saves it and
    // puts it back.
    const CVec3 savedCamera = CGameCamera::cameraMatrix.position;
    CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);

    // With the decals cleared, pools fill the table from entry 0 on, which is why the loop can use
    // its own count as an index.
    CShadowStore::ClearPersistentDecals();
    const auto decalsInUse = [] {
        int32_t n = 0;
        for (const CPersistentDecal& d : CShadowStore::decals)
            n += d.kind != 0 ? 1 : 0;
        return n;
    };
    CFxSystem::EmitBlood(CVec3(25.1f, 0, 0), CVec3(0, 0, 1), 5, 1.0f);
    EXPECT_EQ(CFxSystem::bloodCounter, 0) << "beyond 25 units nothing happens";
    EXPECT_EQ(ParticlesOf(blood), 0);
    EXPECT_EQ(decalsInUse(), 0);

    // Counter values 2 and 10 add a large pool, 5 and 13 a small one.
    int32_t pools = 0;
    for (int32_t call = 1; call <= 16; ++call) {
        SCOPED_TRACE(call);
        CFxSystem::EmitBlood(CVec3(3, 0, 0), CVec3(0, 0, 1), 2, 1.0f);
        EXPECT_EQ(CFxSystem::bloodCounter, call);
        EXPECT_EQ(ParticlesOf(blood), 2 * call);
        // The pacing repeats every eight calls: a remainder of 2 gives a large pool and 5 a small
        // one. Sixteen calls thus make pools at 2, 5, 10 and 13.
        const bool large = call % 8 == 2, small = call % 8 == 5;
        EXPECT_EQ(decalsInUse(), pools + (large || small ? 1 : 0));
        if (large || small) {
            const CPersistentDecal& d = CShadowStore::decals[pools++];
            EXPECT_EQ(d.kind, 1);
            EXPECT_EQ(d.texture, CShadowStore::textures[CShadowStore::TEX_BLOODPOOL]);
            EXPECT_EQ(d.intensity, 255);
            EXPECT_EQ(d.red, 200);
            // The size is given as half extents along two axes at right angles. The negative sign
            // in side keeps the texture the same way round for both sizes.
            EXPECT_FLOAT_EQ(d.front[0], large ? 0.2f : 0.1f);
            EXPECT_FLOAT_EQ(d.side[1], large ? -0.2f : -0.1f);
            EXPECT_FLOAT_EQ(d.depth, 4.0f);
            // Both lifetimes are a base plus a random part below 4096: 8000 for a large pool and
            // 2000 for a small one.
            EXPECT_GE(d.lifetime, large ? 8000u : 2000u);
            EXPECT_LT(d.lifetime, large ? 12096u : 6096u);
            EXPECT_NEAR(d.position.z, 1.5f, 1e-5f) << "position + direction x 0.5 + 1 up";
        }
    }
    EXPECT_EQ(pools, 4);
    const CFxParticle& p = *reinterpret_cast<const CFxParticle*>(blood->blueprint->emitters[0]->particles.head);
    EXPECT_EQ(p.red, 127);
    EXPECT_EQ(p.green, 0);
    EXPECT_NEAR(p.life, 0.8f, 1e-5f);
    CGameCamera::cameraMatrix.position = savedCamera;
}

TEST_F(FxSystemTest, BulletImpactsBySurfaceClassAndDebrisThroughItsFourEmitters)
{
    FxSystemDef debris = System("prt_cardebris", 1, 1.0f, 0.0f, 1.0f);
    debris.emitters.assign(4, debris.emitters[0]);
    WriteDefinitions({System("prt_blood", 1, 1.0f, 0.0f, 1.0f), System("prt_sand", 1, 1.0f, 0.0f, 1.0f),
                      System("prt_smokeII_3_expand", 1, 1.0f, 0.0f, 1.0f), System("prt_spark", 1, 1.0f, 0.0f, 1.0f),
                      debris});
    ASSERT_EQ(CFxSystem::Init(), 1);
    const CVec3 savedCamera = CGameCamera::cameraMatrix.position;
    CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
    const uint32_t savedFrame = CFrameClock::frameCounter;
    // Sparks farther than 15 units show on even frames only. The first impact of each case is 100
    // units away, so an odd frame would give no sparks there.
    CFrameClock::frameCounter = 2;   // even: sparks beyond 15 units show
    CFxEffectInstance* mud = CFxSystem::preCreatedEffects[CFxSystem::FX_BLOOD];
    CFxEffectInstance* sand = CFxSystem::preCreatedEffects[CFxSystem::FX_SAND];
    CFxEffectInstance* smoke = CFxSystem::preCreatedEffects[CFxSystem::FX_SMOKE_EXPAND];
    CFxEffectInstance* spark = CFxSystem::preCreatedEffects[CFxSystem::FX_SPARK];
    ASSERT_TRUE(mud && sand && smoke && spark);
    CSurfaceTable::Record saved[5];
    for (int32_t s = 1; s <= 5; ++s) {
        saved[s - 1] = CSurfaceTable::ms_table.records[s];
        // The class sits in the bits from 8 up, and the other bits are cleared. Surfaces 1 to 5
        // thus stand for classes 0 to 4, and the real records are put back after the cases.
        CSurfaceTable::ms_table.records[s].bits = static_cast<uint64_t>(s - 1) << 8;   // surface s: class s - 1
    }
    struct Case {
        int32_t bulletClass, count;
        int32_t sparks, smokePuffs, sandPuffs, mudParticles;
        int32_t alpha, red;   // of the newest puff
    };
    // More hits give fewer but denser puffs. Class 1 makes two puffs of alpha 38 for 4 hits and
    // one of 76 for 8, which is 0.3 and 0.6 of the full 127.
    const Case cases[] = {
        {0, 4, 0, 0, 0, 0, -1, -1},  {1, 4, 4, 2, 0, 0, 38, 255}, {1, 8, 8, 1, 0, 0, 76, 255},
        {2, 4, 0, 0, 4, 0, 38, 206}, {2, 8, 0, 0, 2, 0, 76, 206}, {4, 4, 0, 0, 4, 0, 38, 153},
        {3, 8, 0, 0, 0, 4, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bulletClass) + " x" + std::to_string(c.count));
        // The far impact comes first, so that the mud count can be checked at 0 before the near
        // one adds to it. The near one also adds puffs and sparks, but only mud is counted after
        // it.
        CFxSystem::AddBulletImpact(CVec3(100, 0, 0), CVec3(0, 0, 1), c.bulletClass + 1, c.count, 1.0f);
        EXPECT_EQ(ParticlesOf(spark), c.sparks);
        EXPECT_EQ(ParticlesOf(smoke), c.smokePuffs);
        EXPECT_EQ(ParticlesOf(sand), c.sandPuffs);
        EXPECT_EQ(ParticlesOf(mud), 0) << "mud is only within 25 units";
        CFxEffectInstance* puffs = c.smokePuffs ? smoke : (c.sandPuffs ? sand : nullptr);
        if (puffs) {
            const CFxParticle& p = *reinterpret_cast<const CFxParticle*>(puffs->blueprint->emitters[0]->particles.head);
            EXPECT_EQ(p.alpha, c.alpha);
            EXPECT_EQ(p.red, c.red);
        }
        CFxSystem::AddBulletImpact(CVec3(10, 0, 0), CVec3(0, 0, 1), c.bulletClass + 1, c.count, 1.0f);
        EXPECT_EQ(ParticlesOf(mud), c.mudParticles);
        for (CFxEffectInstance* e : {mud, sand, smoke, spark}) {
            // FreeParticleOf gives back one particle per call and ends the loop when the effect
            // has none left, so the next case counts from 0.
            while (e->blueprint->emitters[0]->FreeParticleOf(e)) {
            }
        }
    }
    // Surface 2 is class 1, which makes smoke at 100 units. At 151 the distance alone stops it.
    CFxSystem::AddBulletImpact(CVec3(151, 0, 0), CVec3(0, 0, 1), 2, 4, 1.0f);
    EXPECT_EQ(ParticlesOf(smoke), 0) << "beyond 150 units";
    for (int32_t s = 1; s <= 5; ++s)
        CSurfaceTable::ms_table.records[s] = saved[s - 1];

    // Six bits of debris go to emitters 0, 1, 2, 3, 0, 1.
    CFxEffectInstance* bits = CFxSystem::preCreatedEffects[CFxSystem::FX_CARDEBRIS];
    ASSERT_NE(bits, nullptr);
    // The emitter index is static and carries on between calls, so it is set to 0 to make the
    // shares below predictable.
    CFxSystem::debrisEmitter = 0;
    const uint8_t colour[4] = {255, 0, 0, 255};
    CFxSystem::EmitCarDebris(CVec3(5, 0, 0), colour, 6, 0.5f);
    const int32_t expected[4] = {2, 2, 1, 1};
    for (int32_t e = 0; e < 4; ++e)
        EXPECT_EQ(bits->blueprint->emitters[e]->particles.GetCount(), expected[e]) << e;
    EXPECT_EQ(CFxSystem::debrisEmitter, 2) << "kept for the next call";
    CFxSystem::EmitCarDebris(CVec3(30, 0, 0), colour, 6, 0.5f);
    EXPECT_EQ(CFxSystem::debrisEmitter, 2) << "beyond 25 units nothing happens";
    CGameCamera::cameraMatrix.position = savedCamera;
    CFrameClock::frameCounter = savedFrame;
}

TEST_F(FxSystemTest, OneShotsActWithinTwentyFiveUnitsAndGoWhenDone)
{
    // None of the effects made at Init is in this file, so the effect list starts empty and the
    // counts below are of one-shots alone.
    WriteDefinitions({System("water_hydrant", 0, 1.0f, 10.0f, 0.5f), System("water_splash_big", 0, 0.5f, 10.0f, 0.2f)});
    ASSERT_EQ(CFxSystem::Init(), 1);
    const CVec3 savedCamera = CGameCamera::cameraMatrix.position;
    CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
    CFxSystem::CreateWaterHydrant(CVec3(26, 0, 0));
    EXPECT_EQ(gFxCore.effects.GetCount(), 0) << "beyond 25 units";
    CFxSystem::CreateSmallWaterSplash(CVec3(1, 0, 0));
    EXPECT_EQ(gFxCore.effects.GetCount(), 0) << "no such blueprint";
    CFxSystem::CreateWaterHydrant(CVec3(5, 0, 0));
    CFxSystem::CreateBigWaterSplash(CVec3(5, 0, 0));
    ASSERT_EQ(gFxCore.effects.GetCount(), 2);
    for (CIntrusiveListNode* n = gFxCore.effects.head; n; n = n->next) {
        const CFxEffectInstance* e = reinterpret_cast<const CFxEffectInstance*>(n);
        EXPECT_EQ(e->ReadPlayState(), 0);
        // A killState of 1 marks an effect that goes when it has played to its end, unlike 2,
        // which stops it early and waits for its particles.
        EXPECT_EQ(e->killState, 1);
    }
    // The longer one needs 1 s of length and 0.5 s of life, so 3 s are enough for both to go by
    // themselves.
    for (int i = 0; i < 30; ++i)
        gFxCore.Update(nullptr, 0.1f);
    EXPECT_EQ(gFxCore.effects.GetCount(), 0);
    ExpectAllAccounted();
    CGameCamera::cameraMatrix.position = savedCamera;
}

TEST_F(FxSystemTest, SparksKeepTheirRangesAndTrailAlongTheMotion)
{
    WriteDefinitions({System("prt_spark", 1, 1.0f, 0.0f, 1.0f), System("prt_spark_2", 1, 1.0f, 0.0f, 1.0f)});
    ASSERT_EQ(CFxSystem::Init(), 1);
    const CVec3 savedCamera = CGameCamera::cameraMatrix.position;
    const uint32_t savedFrame = CFrameClock::frameCounter;
    const float savedStep = CFrameClock::timeStep;
    CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
    // The trail offset is motion x step x f, so a step of 1 makes the expected offsets equal to
    // the factors. The fixture doesn't restore the step, and the test does so at its end.
    CFrameClock::timeStep = 1.0f;
    CFxEffectInstance* first = CFxSystem::preCreatedEffects[CFxSystem::FX_SPARK];
    CFxEffectInstance* second = CFxSystem::preCreatedEffects[CFxSystem::FX_SPARK_2];
    ASSERT_TRUE(first && second);
    struct Case {
        float x;
        uint32_t frame;
        int32_t made;
    } cases[] = {{10.0f, 1, 4}, {14.9f, 3, 4}, {20.0f, 1, 0}, {20.0f, 2, 4}, {149.0f, 4, 4}, {151.0f, 4, 0}};
    for (const Case& c : cases) {
        CFrameClock::frameCounter = c.frame;
        CFxSystem::EmitSparks(CVec3(c.x, 0, 0), CVec3(0, 0, 1), 4, 1, 2.0f, CVec3(0, 0, 0), 0.0f, 1.0f);
        EXPECT_EQ(ParticlesOf(first), c.made) << c.x << " on frame " << c.frame;
        // Empties the effect between cases, so c.made is the count of this call alone.
        while (first->blueprint->emitters[0]->FreeParticleOf(first)) {
        }
    }
    // The second kind; no spread: every spark flies along the direction at the speed, back along the motion by the
    // step x f for f = 1, 0.75, 0.5, 0.25, living 0.8 of the life.
    CFrameClock::frameCounter = 0;
    // The fourth argument picks the effect: 1 used prt_spark above, and 0 uses prt_spark_2. With a
    // motion of 1 along y, the four sparks start at y = -1, -0.75, -0.5 and -0.25.
    CFxSystem::EmitSparks(CVec3(5, 0, 0), CVec3(0, 0, 1), 4, 0, 2.0f, CVec3(0, 1, 0), 0.0f, 0.5f);
    EXPECT_EQ(ParticlesOf(first), 0);
    ASSERT_EQ(ParticlesOf(second), 4);
    std::vector<float> trail;
    for (CIntrusiveListNode* n = second->blueprint->emitters[0]->particles.head; n; n = n->next) {
        const CFxParticle* p = reinterpret_cast<const CFxParticle*>(n);
        EXPECT_EQ(p->velocity, CVec3(0, 0, 2));
        EXPECT_NEAR(p->life, 0.4f, 1e-5f);
        EXPECT_NEAR(p->position.x, 5.0f, 1e-5f);
        trail.push_back(p->position.y);
    }
    // The list runs from newest to oldest, so the values are sorted to compare the set of offsets
    // and not the order of emission.
    std::sort(trail.begin(), trail.end());
    const float expected[4] = {-1.0f, -0.75f, -0.5f, -0.25f};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(trail[i], expected[i], 1e-5f) << i;
    CGameCamera::cameraMatrix.position = savedCamera;
    CFrameClock::frameCounter = savedFrame;
    CFrameClock::timeStep = savedStep;
}

TEST_F(FxSystemTest, PlacedOneShotsPointAlongTheirDirectionAndOwnTheirPlacement)
{
    WriteDefinitions({System("tank_fire", 0, 0.5f, 10.0f, 0.2f), System("gunflash", 0, 0.1f, 10.0f, 0.1f),
                      System("gunsmoke", 0, 0.5f, 10.0f, 0.3f), System("water_splash", 0, 0.5f, 10.0f, 0.2f)});
    ASSERT_EQ(CFxSystem::Init(), 1);
    const CVec3 savedCamera = CGameCamera::cameraMatrix.position;
    CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
    // Looks effects up by blueprint, since instances carry no name of their own to compare here.
    // The result holds pointers into the live list and is good only until the next update.
    auto named = [](const char* name) {
        std::vector<const CFxEffectInstance*> out;
        for (CIntrusiveListNode* n = gFxCore.effects.head; n; n = n->next) {
            const CFxEffectInstance* e = reinterpret_cast<const CFxEffectInstance*>(n);
            if (e->blueprint == gFxCore.HasBlueprint(name))
                out.push_back(e);
        }
        return out;
    };

    CFxSystem::CreateTankFire(CVec3(26, 0, 0), CVec3(1, 0, 0));
    CFxSystem::AddMuzzleEffect(nullptr, CVec3(0, 26, 0), CVec3(1, 0, 0), true);
    // This one lies 26 units straight up, so height counts toward the distance like the other
    // axes.
    CFxSystem::AddWaterSplash(CVec3(0, 0, 26));
    EXPECT_EQ(gFxCore.effects.GetCount(), 0) << "beyond 25 units";

    // The direction has length 2, yet the placement's up axis must come out as 1: it is made unit
    // on the way.
    CFxSystem::CreateTankFire(CVec3(5, 0, 0), CVec3(0, 2, 0));
    const std::vector<const CFxEffectInstance*> tank = named("tank_fire");
    ASSERT_EQ(tank.size(), 1u);
    EXPECT_EQ(tank[0]->ReadPlayState(), 0);
    EXPECT_EQ(tank[0]->killState, 1) << "goes when done";
    // The effect outlives the call, while the scratch matrix is handed back at its end. The effect
    // therefore needs a placement of its own.
    ASSERT_TRUE(tank[0]->flags & CFxEffectInstance::kOwnsParent) << "a copy of the scratch placement";
    EXPECT_NEAR(tank[0]->parent->up.y, 1.0f, 1e-6f);
    EXPECT_NEAR(tank[0]->parent->pos.x, 5.0f, 1e-6f);
    EXPECT_EQ(gFxCore.matrixIndex, 0) << "the scratch matrix is given back";

    // The flash only with its flag; the smoke always.
    CFxSystem::AddMuzzleEffect(nullptr, CVec3(1, 0, 0), CVec3(0, 0, 1), false);
    EXPECT_EQ(named("gunflash").size(), 0u);
    EXPECT_EQ(named("gunsmoke").size(), 1u);
    CFxSystem::AddMuzzleEffect(nullptr, CVec3(1, 0, 0), CVec3(0, 0, 1), true);
    EXPECT_EQ(named("gunflash").size(), 1u);
    EXPECT_EQ(named("gunsmoke").size(), 2u);
    // Both smokes exist by now, one from each call, and the loop checks that each points along its
    // direction with or without a flash.
    for (const CFxEffectInstance* e : named("gunsmoke"))
        EXPECT_NEAR(e->parent->up.z, 1.0f, 1e-6f);
    CFxSystem::AddWaterSplash(CVec3(0, 3, 0));
    EXPECT_EQ(named("water_splash").size(), 1u);
    EXPECT_EQ(gFxCore.matrixIndex, 0);
    // The longest of these plays 0.5 s with particles of 0.3 s, so 3 s are ample for all of them
    // to go and return their particles.
    for (int i = 0; i < 30; ++i)
        gFxCore.Update(nullptr, 0.1f);
    EXPECT_EQ(gFxCore.effects.GetCount(), 0);
    ExpectAllAccounted();
    CGameCamera::cameraMatrix.position = savedCamera;
}

} // namespace
