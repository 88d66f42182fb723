#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AudioEmitterFixture.h"
#include "Code/Core/AttributeZones.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/WaterCannonSoundEmitter.h"
#include "Code/audio/WeaponSoundEmitter.h"
#include "Code/audio/WeatherSoundEmitter.h"
#include "Code/peds/PedEntity.h"
#include "Code/worldfx/WaterCannons.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

constexpr float kEv141 = 3.0f;
constexpr float kEv143 = -2.0f;

// The loopback device with the weather, collision, ambience and weapon banks in their slots; outdoors, dry and calm.
class WorldAmbienceSoundTest : public AudioEmitterTest {
protected:
    void SetUp() override
    {
        AudioEmitterTest::SetUp();
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        LoadEventVolumes({{141, 3}, {143, -2}, {144, -6}, {145, -3}});
        PlaceBank(0, 59, 31);
        PlaceBank(2, 39, 5);
        PlaceBank(4, 52, 5);
        PlaceBank(5, 143, 90);
        PlaceBank(6, 105, 12);
        PlaceBank(17, 74, 14);
        currentArea = 0;
        CAttributeZones::cameraZoneFlags = 0;
        CAttributeZones::playerZoneFlags = 0;
        CWeatherSystem::rain = 0.0f;
        CWeatherSystem::wind = 0.0f;
        CWeatherSoundEmitter::ResetRain();
        CWeatherSoundEmitter::lastDropSound = 2;
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CPlayerRecord::currentPlayer = 0;
        CAudioSystem::globalWeapon = new CGlobalWeaponSoundEmitter;
        CAudioSystem::globalWeapon->Prepare();
    }
    void TearDown() override
    {
        CWeatherSoundEmitter::ResetRain();
        delete CAudioSystem::globalWeapon;
        CAudioSystem::globalWeapon = nullptr;
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        delete m_player;
        m_player = nullptr;
        CWeatherSystem::oldWeatherType = CWeatherSystem::newWeatherType = 0;
        CWeatherSystem::weatherRegion = 0;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        AudioEmitterTest::TearDown();
    }
    // The player on foot at a point.
    void PlayerAt(const CVec3& at)
    {
        if (!m_player) {
            m_player = new CPedEntity(0);
            CPlayerRecord::Get(0).ped = m_player;
        }
        m_player->SetPosition(at);
    }
    static std::vector<CSoundInstance*> WithEvent(const CSoundEmitter* emitter, int32_t event)
    {
        std::vector<CSoundInstance*> out;
        for (CSoundInstance* s : SoundsOf(emitter))
            if (s->eventId == event)
                out.push_back(s);
        return out;
    }

    CWeatherSoundEmitter weather;
    CPedEntity* m_player = nullptr;
};

// Outdoors the three wind events start by themselves at -50; indoors they fade by 0.6 dB a frame and end at -50.
TEST_F(WorldAmbienceSoundTest, WindLoopsStartOutdoorsAndFadeOutIndoors)
{
    weather.Update();
    ASSERT_EQ(WithEvent(&weather, 3).size(), 2u);
    ASSERT_EQ(WithEvent(&weather, 4).size(), 1u);
    ASSERT_EQ(WithEvent(&weather, 5).size(), 1u);
    EXPECT_EQ(WithEvent(&weather, 3)[1]->flags, 0x1025);
    EXPECT_EQ(WithEvent(&weather, 5)[0]->soundIndex, 30);
    weather.Update();
    EXPECT_EQ(SoundsOf(&weather).size(), 4u) << "playing events are not started again";

    CSoundInstance* wind = WithEvent(&weather, 4)[0];
    wind->volume = -49.0f;
    currentArea = 1;
    weather.UpdateSound(wind, 100);
    EXPECT_FLOAT_EQ(wind->volume, -49.6f);
    weather.UpdateSound(wind, 120);
    EXPECT_EQ(WithEvent(&weather, 4).size(), 0u) << "stopped once at -50";
}

// Rain above 0.2 sets a target by its amount; at 0.2 the target is -100 and the pairs fade by 0.5 dB a frame to -50,
// where they stop. Each pair swap drops one sound of 3..11, 2, 3, ...
TEST_F(WorldAmbienceSoundTest, RainFadesToItsTargetAndDropsCycleOnSwaps)
{
    CWeatherSystem::rain = 1.0f;
    weather.Update();
    EXPECT_FLOAT_EQ(CWeatherSoundEmitter::rainLevel, -49.5f);
    ASSERT_TRUE(CWeatherSoundEmitter::rainPairs[0].active);
    ASSERT_TRUE(CWeatherSoundEmitter::rainPairs[1].active);
    for (int32_t i = 0; i < 9; ++i)
        weather.Update();
    EXPECT_FLOAT_EQ(CWeatherSoundEmitter::rainLevel, -45.0f);

    // Only the first pair swaps, once a frame.
    std::vector<int16_t> drops;
    CWeatherSoundEmitter::rainPairs[1].nextSwapTime = 0xffffffffu;
    for (int32_t i = 0; i < 11; ++i) {
        CWeatherSoundEmitter::rainPairs[0].nextSwapTime = 0;
        weather.Update();
        drops.push_back(CWeatherSoundEmitter::lastDropSound);
    }
    EXPECT_EQ(drops, (std::vector<int16_t>{3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 3}));
    int32_t dropCount = 0;
    for (const CSoundInstance* s : WithEvent(&weather, -1))
        dropCount += s->flags == 0x0003 && s->bankSlot == 6 ? 1 : 0;
    EXPECT_EQ(dropCount, 11);

    // The target with rain 0.6: ev143 + 20 log10 (0.4 / 0.8).
    CWeatherSystem::rain = 0.6f;
    CWeatherSoundEmitter::rainPairs[0].nextSwapTime = 0xffffffffu;
    for (int32_t i = 0; i < 200; ++i)
        weather.Update();
    EXPECT_NEAR(CWeatherSoundEmitter::rainLevel, kEv143 + 20.0f * std::log10(0.5f), 0.5f);

    CWeatherSystem::rain = 0.2f;
    CWeatherSoundEmitter::rainLevel = -45.0f;
    CWeatherSoundEmitter::rainPairs[1].nextSwapTime = 0xffffffffu;
    int32_t frames = 0;
    while (CWeatherSoundEmitter::rainPairs[0].active && frames < 100) {
        CWeatherSoundEmitter::rainPairs[0].nextSwapTime = 0xffffffffu;
        const float before = CWeatherSoundEmitter::rainLevel;
        weather.Update();
        ++frames;
        if (CWeatherSoundEmitter::rainPairs[0].active) {
            EXPECT_FLOAT_EQ(CWeatherSoundEmitter::rainLevel, before - 0.5f);
        }
    }
    EXPECT_EQ(frames, 10);
    EXPECT_FALSE(CWeatherSoundEmitter::rainPairs[1].active);
    EXPECT_FLOAT_EQ(CWeatherSoundEmitter::rainLevel, -100.0f);
}

// The rumble of a 20-frame flash is at full volume 100 ms into the sound, a shorter flash's after 600 ms; the crack
// plays at once.
TEST_F(WorldAmbienceSoundTest, ThunderRumbleRisesByTheFlashLength)
{
    struct Case {
        uint32_t frames;
        int16_t full;
    };
    for (const Case c : {Case{20, 100}, Case{10, 600}}) {
        SCOPED_TRACE(c.frames);
        CWeatherSystem::burstLength = c.frames;
        weather.PlayThunder();
        const std::vector<CSoundInstance*> rumble = WithEvent(&weather, 1);
        const std::vector<CSoundInstance*> crack = WithEvent(&weather, 2);
        ASSERT_EQ(rumble.size(), 2u);
        ASSERT_EQ(crack.size(), 2u);
        const float level = 20.0f * std::log10(static_cast<float>(c.frames) * 0.75f / 20.0f + 0.25f);
        const float d = kEv141 + level;
        EXPECT_FLOAT_EQ(crack[0]->volume, std::min(d, 0.0f));
        EXPECT_FLOAT_EQ(rumble[0]->volume, -100.0f);
        CSoundInstance* r = rumble[0];
        weather.UpdateSound(r, static_cast<int16_t>(c.full / 2));
        EXPECT_NEAR(r->volume, d + 20.0f * std::log10(0.5f), 1e-4f);
        weather.UpdateSound(r, c.full);
        EXPECT_NEAR(r->volume, d, 1e-4f);
        // Above 0 dB it falls back to 0 over the next 200 ms.
        weather.UpdateSound(r, static_cast<int16_t>(c.full + 300));
        EXPECT_NEAR(r->volume, std::min(d, 0.0f), 1e-4f);
        List().StopAll();
        List().Update();
    }
    // Indoors no thunder.
    currentArea = 1;
    weather.PlayThunder();
    EXPECT_TRUE(WithEvent(&weather, 1).empty());
}

// The nozzle pair follows the jet's newest point while it is live; the hit pair plays at the reported hit and stops
// when the hit is cleared.
TEST_F(WorldAmbienceSoundTest, WaterCannonSoundsFollowTheJet)
{
    CWaterCannon jet;
    CWaterCannonSoundEmitter& e = jet.sound;
    e.Init(&jet);
    e.Update();
    EXPECT_EQ(e.nozzleLoop, nullptr) << "no owner, no sound";

    int owner = 0;
    jet.owner = &owner;
    jet.head = 4;
    jet.active[4] = 1;
    jet.points[4] = CVec3(1.0f, 2.0f, 3.0f);
    e.SetHit(CVec3(5.0f, 6.0f, 7.0f));
    e.Update();
    ASSERT_NE(e.nozzleLoop, nullptr);
    ASSERT_NE(e.nozzleLow, nullptr);
    ASSERT_NE(e.hitLoop, nullptr);
    ASSERT_NE(e.hitLow, nullptr);
    EXPECT_EQ(e.nozzleLoop->bankSlot, 0);
    EXPECT_FLOAT_EQ(e.nozzleLoop->speed, 1.78f);
    EXPECT_FLOAT_EQ(e.nozzleLow->volume, -9.0f);
    EXPECT_FLOAT_EQ(e.hitLoop->volume, -3.0f);
    EXPECT_FLOAT_EQ(e.hitLoop->distanceScale, 2.0f);
    EXPECT_FLOAT_EQ(e.hitLow->position.x, 5.0f);

    CSoundInstance* nozzle = e.nozzleLoop;
    jet.head = 5;
    jet.active[5] = 1;
    jet.points[5] = CVec3(1.5f, 2.0f, 3.0f);
    e.ClearHit();
    e.Update();
    EXPECT_EQ(e.nozzleLoop, nozzle) << "the playing sound is moved, not started again";
    EXPECT_FLOAT_EQ(e.nozzleLoop->position.x, 1.5f);
    // A stopped sound is forgotten once it has ended, a few list updates later.
    for (int32_t i = 0; i < 5 && e.hitLoop; ++i)
        Frame();
    EXPECT_EQ(e.hitLoop, nullptr);
    EXPECT_EQ(e.hitLow, nullptr);

    jet.active[5] = 0;
    e.Update();
    for (int32_t i = 0; i < 5 && e.nozzleLoop; ++i)
        Frame();
    EXPECT_EQ(e.nozzleLoop, nullptr) << "a jet whose newest point is gone is silent";
}

// Gunfire bursts in region 1 come from a source placed 40 to 80 units from the player and stop as soon as the player
// is within 24 units of it.
TEST_F(WorldAmbienceSoundTest, GunfireBurstsStopWhenThePlayerComesNear)
{
    CGlobalWeaponSoundEmitter& g = *CAudioSystem::globalWeapon;
    PlayerAt(CVec3(0.0f, 0.0f, 0.0f));
    CWeatherSystem::weatherRegion = 1;
    CFrameClock::frameCounter = 1;
    g.UpdateAmbience();
    EXPECT_EQ(g.ambienceState, 0) << "only on every 1024th frame";
    CFrameClock::frameCounter = 2048;
    g.UpdateAmbience();
    ASSERT_EQ(g.ambienceState, 1);
    ASSERT_NE(g.sourceEntity, nullptr);
    const float away = g.sourceEntity->GetPosition().Length2D();
    EXPECT_GE(away, 40.0f - 1e-3f);
    EXPECT_LE(away, 80.0f + 1e-3f);
    EXPECT_EQ(g.sourceEntity->GetType(), ENTITY_TYPE_NOT_POOLED);

    const int32_t shots = g.burstShots;
    CFrameClock::gameTimeMs += g.shotInterval - 1;
    g.UpdateAmbience();
    EXPECT_EQ(g.burstShots, shots) << "not before the interval";
    CFrameClock::gameTimeMs += 1;
    g.UpdateAmbience();
    EXPECT_EQ(g.burstShots, shots - 1);
    EXPECT_EQ(g.ambienceState, 1);
    EXPECT_FALSE(SoundsOf(&g).empty()) << "the shot sounds at the source";

    g.ambienceState = 1;
    g.burstShots = 5;
    PlayerAt(g.sourceEntity->GetPosition() + CVec3(20.0f, 0.0f, 0.0f));
    List().StopAll();
    List().Update();
    CFrameClock::gameTimeMs += 2000;
    g.UpdateAmbience();
    EXPECT_EQ(g.ambienceState, 0);
    EXPECT_EQ(g.burstShots, 5) << "no shot once the player is near";
    EXPECT_TRUE(SoundsOf(&g).empty());
}

// With weather type 9 the point sound plays at P1 for 5 s, 1.5 s later at P2 at 1.2 times the speed for 5 s, and
// can start again on the next 1024th frame.
TEST_F(WorldAmbienceSoundTest, PointSoundScheduleInWeatherType9)
{
    CGlobalWeaponSoundEmitter& g = *CAudioSystem::globalWeapon;
    PlayerAt(CVec3(-2683.0f, 1445.0f, 37.0f));
    CWeatherSystem::weatherRegion = 0;
    CWeatherSystem::oldWeatherType = CWeatherSystem::newWeatherType = 9;
    CFrameClock::frameCounter = 1024;
    g.UpdateAmbience();
    ASSERT_EQ(g.ambienceState, 2);
    ASSERT_NE(g.pointSound, nullptr);
    EXPECT_EQ(g.pointSound->bankSlot, 17);
    EXPECT_EQ(g.pointSound->soundIndex, 13);
    EXPECT_FLOAT_EQ(g.pointSound->position.y, 1445.0f);
    EXPECT_FLOAT_EQ(g.pointSound->speed, 1.0f);
    const uint32_t start = CFrameClock::gameTimeMs;

    // Frames of 100 ms until the P2 sound has ended: the times each state is entered.
    uint32_t stoppedP1 = 0, startedP2 = 0, stoppedP2 = 0;
    float p2Speed = 0.0f;
    for (int32_t i = 0; i < 200 && !stoppedP2; ++i) {
        Frame(100);
        const uint8_t before = g.ambienceState;
        g.UpdateAmbience();
        if (before == 2 && g.ambienceState == 3)
            stoppedP1 = CFrameClock::gameTimeMs - start;
        if (before == 3 && g.ambienceState == 4) {
            startedP2 = CFrameClock::gameTimeMs - start;
            ASSERT_NE(g.pointSound, nullptr);
            EXPECT_FLOAT_EQ(g.pointSound->position.y, 1804.0f);
            p2Speed = g.pointSound->speed;
        }
        if (before == 4 && g.ambienceState == 0)
            stoppedP2 = CFrameClock::gameTimeMs - start;
    }
    EXPECT_EQ(stoppedP1, 5100u);
    EXPECT_EQ(startedP2, 6600u);
    EXPECT_EQ(stoppedP2, 6600u + 5100u);
    EXPECT_FLOAT_EQ(p2Speed, 1.2f);

    // Again on the next 1024th frame.
    CFrameClock::frameCounter = 4094;
    Frame(100);   // frame 4095
    g.UpdateAmbience();
    EXPECT_EQ(g.ambienceState, 0);
    Frame(100);   // frame 4096
    g.UpdateAmbience();
    EXPECT_EQ(g.ambienceState, 2);
}

} // namespace
