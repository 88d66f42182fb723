/*
 * Calls the weather's per-frame rain step with chosen rain, wind and camera settings and inspects
 * the particles it leaves in the pre-created splash and sand effects. Mist and sand go into the
 * same effect, so a test that checks one of them keeps the other switched off. The fixture starts
 * from calm, dry open air with the camera over the slab, and saves the camera and quality settings
 * it changes. Emission is partly random, so drift is checked by ranges, while splash counts and
 * mist levels are exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/MobileSettings.h"
#include "Code/camera/GameCamera.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/WeatherSystem.h"
#include "testkit/FxTestEffects.h"
#include "tests/Code/peds/PedTestWorld.h"

namespace {

// Rain splashes, mist and sand around a camera 8 above a ground slab (top at 2, 30 each way from the origin), with
// the pre-created effects loaded at the full effects quality.
class RainEffectsTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        Ground(2.0f);
        fx = std::make_unique<testkit::FxTestEffects>(testkit::FxTestEffects::PreCreatedNames());
        ASSERT_TRUE(fx->Ok());
        testkit::FxTestEffects::MakePreCreated();
        CWeatherSystem::Init();
        CWeatherSystem::underwaterness = 0.0f;
        CWeatherSystem::rain = 0.0f;
        CWeatherSystem::rainMist = 0.0f;
        CWeatherSystem::wind = 0.0f;
        // The vector sets the direction and speed of the drift, while the separate wind strength
        // decides whether sand blows. That strength is 0 here, so mist can be tested without sand.
        CWeatherSystem::windVector = CVec3(0.5f, -0.25f, 0.0f);
        CAttributeZones::cameraZoneFlags = 0;
        CAttributeZones::playerZoneFlags = 0;
        currentArea = 0;
        savedMatrix = CGameCamera::cameraMatrix;
        savedHeading = CGameCamera::viewHeading;
        savedView = CGameCamera::ActiveView();
        savedQuality = CMobileSettings::rows[CMobileSettings::kVisualQuality].value;
        // At the lowest quality the sand is thinned, so the counts below assume this setting
        // unless a case changes it.
        CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 3;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 10.0f);
        CGameCamera::cameraMatrix.forward = CVec3(0.0f, 1.0f, 0.0f);
        CGameCamera::viewHeading = 0.0f;
        CGameCamera::ActiveView().mode = 4;
        CGameCamera::ActiveView().lookSide = 3;
        player = Ped(0, CVec3(0.0f, 0.0f, 2.0f));
        CPlayerRecord::ms_players[0].ped = player;
    }
    // The player record and the effects are let go before the world is torn down, so neither
    // outlives what it was built on.
    void TearDown() override
    {
        CPlayerRecord::ms_players[0].ped = nullptr;
        player->vehicle = nullptr;
        fx.reset();
        CWeatherSystem::Init();
        CWeatherSystem::rain = CWeatherSystem::rainMist = CWeatherSystem::wind = 0.0f;
        CWeatherSystem::windVector = CVec3(0.0f, 0.0f, 0.0f);
        CAttributeZones::cameraZoneFlags = CAttributeZones::playerZoneFlags = 0;
        currentArea = 0;
        CGameCamera::cameraMatrix = savedMatrix;
        CGameCamera::viewHeading = savedHeading;
        CGameCamera::ActiveView() = savedView;
        CMobileSettings::rows[CMobileSettings::kVisualQuality].value = savedQuality;
        TearDownWorld();
    }
    static std::vector<const CFxParticle*> Splashes()
    {
        return testkit::FxTestEffects::ParticlesOf(CFxSystem::PreCreated(CFxSystem::FX_SPLASH));
    }
    // Holds both rain mist and blown sand; only their colour and speed tell them apart.
    static std::vector<const CFxParticle*> Drift()
    {
        return testkit::FxTestEffects::ParticlesOf(CFxSystem::PreCreated(CFxSystem::FX_SAND2));
    }
    // Truncates instead of rounding, as the expected particle bytes do: 0.25 gives 63 (from 63.75)
    // and 0.02 gives 5.
    static uint8_t Byte(float factor) { return static_cast<uint8_t>(factor * 255.0f); }

    std::unique_ptr<testkit::FxTestEffects> fx;
    CPedEntity* player = nullptr;
    CPlacementMatrix savedMatrix;
    float savedHeading = 0.0f;
    CCameraView savedView;
    int32_t savedQuality = 0;
};

TEST_F(RainEffectsTest, SplashesLandOnTheGroundByTheRain)
{
    struct Case {
        float rain;
        size_t particles;   // int(rain x 5) places of int(rain x 2) + 15
    } cases[] = {{1.0f, 5 * 17}, {0.5f, 2 * 16}, {0.25f, 1 * 15}, {0.15f, 0}, {0.1f, 0}};
    for (const Case& c : cases) {
        // Without this the splashes of the case before would be counted again.
        CFxSystem::Reset();
        CWeatherSystem::rain = c.rain;
        CWeatherSystem::rainMist = 0.0f;
        CWeatherSystem::AddRainEffects();
        const std::vector<const CFxParticle*> splashes = Splashes();
        ASSERT_EQ(splashes.size(), c.particles) << c.rain;
        for (const CFxParticle* p : splashes) {
            // The slab's top at 2 plus a lift of 0.1.
            EXPECT_NEAR(p->position.z, 2.1f, 1e-3f);
            // A place lies up to 20 from the camera and its particles up to 15 further along x and
            // y, whose diagonal is 15 x sqrt(2): about 41.2 in all.
            EXPECT_LT(std::hypot(p->position.x, p->position.y), 20.0f + 15.0f * std::sqrt(2.0f));
            EXPECT_EQ(p->velocity, CVec3(0.0f, 0.0f, 0.0f));
            EXPECT_EQ(p->alpha, Byte(0.25f));
            EXPECT_EQ(p->sizeFactor, Byte(0.02f));
            EXPECT_EQ(p->rotationFactor, 0);
        }
    }
    // Without ground under the places nothing splashes.
    CFxSystem::Reset();
    // The slab ends 30 from the origin, so no place near this camera has ground below it.
    CGameCamera::cameraMatrix.position = CVec3(300.0f, 300.0f, 10.0f);
    CWeatherSystem::rain = 1.0f;
    CWeatherSystem::AddRainEffects();
    EXPECT_TRUE(Splashes().empty());
}

TEST_F(RainEffectsTest, NothingOutsideTheOpenAir)
{
    CVehicleEntity* car = Keep(new CVehicleEntity);   // no handling: covered
    // The setters are lambdas without captures, since only those convert to a plain function
    // pointer; that is why player and car are passed in.
    struct Case {
        const char* what;
        void (*set)(CPedEntity*, CVehicleEntity*);
        bool shows;
    } cases[] = {
        {"in the open", [](CPedEntity*, CVehicleEntity*) {}, true},
        {"camera in a no-weather zone", [](CPedEntity*, CVehicleEntity*) { CAttributeZones::cameraZoneFlags = 0x08; },
         false},
        {"player in a no-weather zone", [](CPedEntity*, CVehicleEntity*) { CAttributeZones::playerZoneFlags = 0x08; },
         false},
        {"under water", [](CPedEntity*, CVehicleEntity*) { CWeatherSystem::underwaterness = 0.5f; }, false},
        {"an interior is current", [](CPedEntity*, CVehicleEntity*) { currentArea = 1; }, false},
        {"the player stands in an interior", [](CPedEntity* p, CVehicleEntity*) { p->m_area = 3; },
         false},
        {"camera above 900", [](CPedEntity*, CVehicleEntity*) { CGameCamera::cameraMatrix.position.z = 901.0f; },
         false},
        {"covered car seen from its seat looking aside",
         [](CPedEntity* p, CVehicleEntity* v) {
             p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
             p->vehicle = v;
             // Shelter needs the covered car, this view mode and a sideways look together. The two
             // cases after this one each leave out one of the last two, and the effects show
             // again.
             CGameCamera::ActiveView().mode = 16;
             CGameCamera::ActiveView().lookSide = 1;
         },
         false},
        {"covered car seen from its seat looking ahead",
         [](CPedEntity* p, CVehicleEntity* v) {
             p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
             p->vehicle = v;
             CGameCamera::ActiveView().mode = 16;
         },
         true},
        {"covered car looking aside from another view",
         [](CPedEntity* p, CVehicleEntity* v) {
             p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
             p->vehicle = v;
             CGameCamera::ActiveView().lookSide = 1;
         },
         true},
    };
    for (const Case& c : cases) {
        CFxSystem::Reset();
        // Applied after the reset and before the weather values, so a case changes only the one
        // condition it names.
        c.set(player, car);
        CWeatherSystem::rain = 1.0f;
        // Halfway to the target of 0.2 that full rain sets, so the level must move if the step
        // runs at all.
        CWeatherSystem::rainMist = 0.1f;
        CWeatherSystem::wind = 1.2f;
        // Drift appears in only about one frame of three, so a single frame could miss it.
        for (int32_t frame = 0; frame < 6; ++frame)
            CWeatherSystem::AddRainEffects();
        EXPECT_EQ(!Splashes().empty(), c.shows) << c.what;
        EXPECT_EQ(!Drift().empty(), c.shows) << c.what;
        // When the effects are blocked the mist level is left exactly as it was; it neither rises
        // nor fades.
        EXPECT_EQ(CWeatherSystem::rainMist != 0.1f, c.shows) << c.what;

        // All cases share one fixture, so whatever any setter changes must be undone here or it
        // would block the later cases too.
        CAttributeZones::cameraZoneFlags = CAttributeZones::playerZoneFlags = 0;
        CWeatherSystem::underwaterness = 0.0f;
        currentArea = 0;
        player->m_area = 0;
        CGameCamera::cameraMatrix.position.z = 10.0f;
        player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        player->vehicle = nullptr;
        CGameCamera::ActiveView().mode = 4;
        CGameCamera::ActiveView().lookSide = 3;
    }
}

TEST_F(RainEffectsTest, MistFollowsTheRainAndFadesOut)
{
    CGameCamera::cameraMatrix.position = CVec3(300.0f, 300.0f, 10.0f);   // no ground: no splashes
    CWeatherSystem::rain = 1.0f;
    CWeatherSystem::AddRainEffects();
    EXPECT_FLOAT_EQ(CWeatherSystem::rainMist, 0.0025f);
    // With the call above this makes 100 frames. At 0.0025 a frame the target of 0.2 is reached
    // after 80, and the other 20 check that the level stops there.
    for (int32_t frame = 1; frame < 100; ++frame)
        CWeatherSystem::AddRainEffects();
    EXPECT_FLOAT_EQ(CWeatherSystem::rainMist, 0.2f) << "rain x 0.2";
    const std::vector<const CFxParticle*> mist = Drift();
    // One in three of 100 frames is about 33; the wide bounds allow for chance.
    EXPECT_GT(mist.size(), 15u) << "one frame in three";
    EXPECT_LT(mist.size(), 55u);
    for (const CFxParticle* p : mist) {
        EXPECT_EQ(p->red, Byte(0.9f));
        EXPECT_EQ(p->blue, 255);
        // Taken from windVector, (0.5, -0.25) x 15, even though the wind strength is 0.
        EXPECT_EQ(p->velocity, CVec3(7.5f, -3.75f, 0.0f)) << "the wind x 15";
        // From 2 below the camera's height of 10 to 5 above it.
        EXPECT_GE(p->position.z, 8.0f);
        EXPECT_LT(p->position.z, 15.0f);
        EXPECT_GE(p->position.y, 300.0f + 10.0f - 20.0f) << "ten ahead";
        EXPECT_LT(p->position.y, 300.0f + 10.0f + 20.0f);
    }

    // Light rain: the mist fades by 0.0025 a frame and, once gone, nothing more is emitted.
    CWeatherSystem::rain = 0.05f;   // mist target 0.01
    // One step above the target of 0.05 x 0.2 = 0.01, so a single frame must land on the target
    // and not pass it.
    CWeatherSystem::rainMist = 0.0125f;
    CWeatherSystem::AddRainEffects();
    EXPECT_FLOAT_EQ(CWeatherSystem::rainMist, 0.01f);
    CWeatherSystem::rain = 0.0f;
    CWeatherSystem::AddRainEffects();
    EXPECT_FLOAT_EQ(CWeatherSystem::rainMist, 0.0075f);
    // 0.0075 is three steps of 0.0025, but float rounding can leave a tiny rest, which the fourth
    // frame removes. The level must end at exactly 0.
    for (int32_t frame = 0; frame < 4; ++frame)   // three steps and the rounding left of them
        CWeatherSystem::AddRainEffects();
    EXPECT_EQ(CWeatherSystem::rainMist, 0.0f);
    CFxSystem::Reset();
    // If emission went on at one frame in three, about ten particles would show up here.
    for (int32_t frame = 0; frame < 30; ++frame)
        CWeatherSystem::AddRainEffects();
    EXPECT_TRUE(Drift().empty());
    EXPECT_FLOAT_EQ(CWeatherSystem::rainMist, 0.0f);
}

TEST_F(RainEffectsTest, SandBlowsAboveWindOnePointZeroOneAndThinsOnTheLowestQuality)
{
    struct Case {
        float wind;
        int32_t quality;
        size_t low, high;   // of 300 frames: one in three, halved by the random bit at quality 0
    } cases[] = {{1.0f, 3, 0, 0}, {1.01f, 3, 0, 0}, {1.2f, 3, 70, 130}, {1.2f, 0, 30, 70}};
    for (const Case& c : cases) {
        CFxSystem::Reset();
        // Rain stays at the fixture's 0, so no mist joins the sand in the shared effect and each
        // particle must have the sand's colour.
        CWeatherSystem::wind = c.wind;
        CMobileSettings::rows[CMobileSettings::kVisualQuality].value = c.quality;
        for (int32_t frame = 0; frame < 300; ++frame)
            CWeatherSystem::AddRainEffects();
        const std::vector<const CFxParticle*> sand = Drift();
        EXPECT_GE(sand.size(), c.low) << c.wind << " " << c.quality;
        EXPECT_LE(sand.size(), c.high) << c.wind << " " << c.quality;
        for (const CFxParticle* p : sand) {
            EXPECT_EQ(p->red, Byte(0.67f));
            EXPECT_EQ(p->green, Byte(0.65f));
            EXPECT_EQ(p->blue, Byte(0.55f));
            EXPECT_EQ(p->alpha, Byte(0.25f));
            // windVector again, (0.5, -0.25) x 25; the wind strength of 1.2 does not enter the
            // speed.
            EXPECT_EQ(p->velocity, CVec3(12.5f, -6.25f, 0.0f)) << "the wind x 25";
        }
        EXPECT_TRUE(Splashes().empty());
    }
}

} // namespace
