/*
 * Runs CEntityLightEffects::Process on lamps built for the purpose and reads back what it left in
 * CCoronaRegistry and CDynamicLights. The inputs are mostly static state: clock, frame counter,
 * camera, rain and the riot cheat, which a test sets before it calls Process. Shown condenses the
 * corona of one light to a single number. Results stay in the registry between calls, so tests
 * empty it with Init before a new case, or call NewFrame where the old corona has to survive.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/EntityLightEffects.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/WeatherSystem.h"
#include "tests/Code/peds/PedTestWorld.h"

namespace {

using L = CEntityLightEffects;

// Lamps on buildings near the camera at (0, 0, 10); sprite brightness 10 so a lit light keeps its colour.
class EntityLightEffectsTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override
    {
        CModelDefStore::Clear();
        SetUpWorld();
        CCoronaRegistry::Init();
        CDynamicLights::lightCount = 0;
        savedCamera = CGameCamera::cameraMatrix.position;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 10.0f);
        savedCycle = CEnvironmentCycle::current;
        CEnvironmentCycle::current.spriteBrightness = 10.0f;
        CWeatherSystem::stormAmount = 0.0f;
        CWeatherSystem::rain = 0.0f;
        CCheatCodes::flags[CRestrictedAreas::kRiotCheat] = 0;
        currentArea = 0;
        // 22:00 is minute 1320, when the night amount is 1, so a light with kLitByNight is fully
        // lit unless a test changes the clock. CFrameClock is not set here; tests that depend on
        // it set it themselves.
        SetClock(22, 0);
    }
    void TearDown() override
    {
        CCheatCodes::flags[CRestrictedAreas::kRiotCheat] = 0;
        CCoronaRegistry::Init();
        CDynamicLights::lightCount = 0;
        CEnvironmentCycle::current = savedCycle;
        CGameCamera::cameraMatrix.position = savedCamera;
        TearDownWorld();
        CModelDefStore::Clear();
        SetClock(12, 0);
    }
    static void SetClock(int32_t hours, int32_t minutes)
    {
        CTimeOfDay::hours = static_cast<uint8_t>(hours);
        CTimeOfDay::minutes = static_cast<uint8_t>(minutes);
        CTimeOfDay::secondsInMinute = 0;
    }
    // A model of lights, each at (i, 0, 0) with the flags and flash type, red (200, 100, 50), range 100.
    int32_t LampModel(const std::vector<std::pair<uint16_t, uint8_t>>& lights, float lightRange = 0.0f)
    {
        const int32_t index = BoxModel(CVec3(-0.2f, -0.2f, 0.0f), CVec3(0.2f, 0.2f, 4.0f));
        for (size_t i = 0; i < lights.size(); ++i) {
            C2dEffect* e = CModelDefStore::NewEffect();
            e->type = 0;
            e->position = CVec3(static_cast<float>(i), 0.0f, 4.0f);
            e->SetByte(L::kColourOffset, 200);
            e->SetByte(L::kColourOffset + 1, 100);
            e->SetByte(L::kColourOffset + 2, 50);
            e->SetF32(L::kCoronaRangeOffset, 100.0f);
            e->SetF32(L::kLightRangeOffset, lightRange);
            e->SetF32(L::kCoronaSizeOffset, 2.0f);
            e->SetU16(L::kFlagsOffset, lights[i].first);
            e->SetByte(L::kFlashTypeOffset, lights[i].second);
            e->SetByte(L::kDirectionOffset + 2, 100);
            CModelDefStore::ms_models[index]->AddEffect(e);
        }
        return index;
    }
    // Coronas are looked up by the entity's address plus the index of the effect, so the same
    // light finds its own corona again on a later frame.
    static uint64_t Id(const CWorldEntity* e, int32_t i) { return reinterpret_cast<uintptr_t>(e) + static_cast<uint64_t>(i); }
    // What light i of the entity showed this frame: -1 no corona, 0 black, else the target intensity.
    static int32_t Shown(const CWorldEntity* e, int32_t i)
    {
        const CCorona* c = CCoronaRegistry::Find(Id(e, i));
        if (!c || !c->requested)
            return -1;
        // Black is kept apart from -1 because such a corona is still requested. The intensity
        // alone would not tell, as a black corona may have any intensity.
        return c->red == 0 && c->green == 0 && c->blue == 0 ? 0 : c->targetIntensity;
    }
    // Entries stay in the registry and only lose their request, as at the start of a new frame.
    // Init would discard the corona whose fading is to be checked.
    static void NewFrame()
    {
        for (CCorona& c : CCoronaRegistry::coronas)
            c.requested = false;
    }

    CVec3 savedCamera;
    CEnvironmentRecord savedCycle{};
};

TEST_F(EntityLightEffectsTest, NightAmountAndTheDayAndNightBits)
{
    // The rows fit one-hour ramps that end at 7:00 and 21:00. Minute 390 is halfway down the
    // morning ramp, (420 - 390) / 60 = 0.5, and 1230 is halfway up the evening one.
    const struct { float minutes, night; } kNight[] = {
        {0.0f, 1.0f}, {359.0f, 1.0f}, {390.0f, 0.5f}, {420.0f, 0.0f}, {720.0f, 0.0f}, {1230.0f, 0.5f}, {1260.0f, 1.0f}};
    for (const auto& row : kNight)
        EXPECT_FLOAT_EQ(L::NightAmount(row.minutes), row.night) << row.minutes;

    CBuildingEntity* lamp = Building(LampModel({{L::kLitByNight, 0}, {L::kLitByDay, 0}, {L::kLitByDay | L::kLitByNight, 0}}),
                                     CVec3(5.0f, 0.0f, 0.0f));
    // At 20:30 the night amount is 0.5, so each single bit gives 255 * 0.5, cut to 127, while a
    // light with both bits stays at 255. At noon and at 22:00 the bit that does not apply gives no
    // corona at all.
    const struct { int32_t hours, minutes, night, day, always; } kTable[] = {
        {12, 0, -1, 255, 255}, {20, 30, 127, 127, 255}, {22, 0, 255, -1, 255}};
    for (const auto& row : kTable) {
        CCoronaRegistry::Init();
        SetClock(row.hours, row.minutes);
        L::Process(lamp);
        EXPECT_EQ(Shown(lamp, 0), row.night) << row.hours << ":" << row.minutes;
        EXPECT_EQ(Shown(lamp, 1), row.day) << row.hours << ":" << row.minutes;
        EXPECT_EQ(Shown(lamp, 2), row.always) << row.hours << ":" << row.minutes;
    }
    // The lit corona: effect colour, world position, options from the flags.
    const CCorona* c = CCoronaRegistry::Find(Id(lamp, 0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->red, 200);
    EXPECT_EQ(c->blue, 50);
    EXPECT_EQ(c->position, CVec3(5.0f, 0.0f, 4.0f));
    EXPECT_FLOAT_EQ(c->pullIn, 0.8f);
}

TEST_F(EntityLightEffectsTest, OnlyAVisibleUprightUndamagedEntityOrALitVehicleShowsLights)
{
    const int32_t model = LampModel({{L::kLitByNight, 0}});
    CObjectEntity* o = Object(CVec3(5.0f, 0.0f, 0.0f));
    o->SetModelIndexOnly(model);
    L::Process(o);
    EXPECT_EQ(Shown(o, 0), 255);

    CCoronaRegistry::Init();
    o->m_flags |= ENTITY_FLAG_DAMAGED;
    L::Process(o);
    EXPECT_EQ(Shown(o, 0), -1) << "flag bit 9";
    o->m_flags &= ~ENTITY_FLAG_DAMAGED;
    o->m_flags &= ~ENTITY_FLAG_VISIBLE;
    L::Process(o);
    EXPECT_EQ(Shown(o, 0), -1) << "not visible";
    o->m_flags |= ENTITY_FLAG_VISIBLE;
    // Knocked over: up z 0.5.
    o->GetFullMatrix().up = CVec3(0.0f, 0.866f, 0.5f);
    // The flags are restored by now, so the tilt is the only thing left that can hide the light.
    // The up vector leans 60 degrees, and the vehicle below gets the same one.
    L::Process(o);
    EXPECT_EQ(Shown(o, 0), -1) << "knocked over";

    CVehicleEntity* v = Vehicle(model, CVec3(0.0f, 5.0f, 0.0f));
    v->GetFullMatrix().up = CVec3(0.0f, 0.866f, 0.5f);
    L::Process(v);
    EXPECT_EQ(Shown(v, 0), 255) << "a vehicle on its side keeps its lamps";
    CCoronaRegistry::Init();
    v->m_physicalFlags |= PHYS_FIXED_AMBIENT_LIGHT;
    L::Process(v);
    EXPECT_EQ(Shown(v, 0), -1) << "dark vehicle";
}

TEST_F(EntityLightEffectsTest, FlashTypeThreeBlinksEvery1024MsShiftedPerEffectAndFadesInPlace)
{
    CBuildingEntity* lamp = Building(LampModel({{L::kLitByNight, 3}, {L::kLitByNight, 3}}), CVec3(5.0f, 0.0f, 0.0f));
    // (t + 128 i) & 512.
    const struct { uint32_t t; bool lit0, lit1; } kTable[] = {
        {0, false, false}, {384, false, true}, {512, true, true}, {896, true, false}, {1024, false, false},
        {1536, true, true}};
    // Light 1 runs 128 ms ahead of light 0. At t = 384 it has 384 + 128 = 512 and is lit while
    // light 0 is dark; at t = 896 it has 1024, whose bit 512 is clear, and is dark again.
    for (const auto& row : kTable) {
        CCoronaRegistry::Init();
        CFrameClock::gameTimeMs = row.t;
        L::Process(lamp);
        EXPECT_EQ(Shown(lamp, 0) == 255, row.lit0) << row.t;
        EXPECT_EQ(Shown(lamp, 1) == 255, row.lit1) << row.t;
    }
    // In the dark half the corona is not requested but follows the lamp, so it fades out where it is.
    CCoronaRegistry::Init();
    CFrameClock::gameTimeMs = 512;
    L::Process(lamp);
    NewFrame();
    // The lamp is out of the grid while it moves, so the grid does not hold it under its old
    // position. The corona must then follow to (6, 1, 0) plus the light's height of 4, although
    // 1024 falls in the dark half.
    CWorldGrid::RemoveEntity(lamp);
    lamp->SetPosition(CVec3(6.0f, 1.0f, 0.0f));
    CWorldGrid::AddEntity(lamp);
    CFrameClock::gameTimeMs = 1024;
    L::Process(lamp);
    const CCorona* c = CCoronaRegistry::Find(Id(lamp, 0));
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->requested);
    EXPECT_EQ(c->position, CVec3(6.0f, 1.0f, 4.0f));
}

TEST_F(EntityLightEffectsTest, PatternsByFlashType)
{
    CFrameClock::gameTimeMs = 4096;
    // Type 10 with the rain, type 7 never, type 8 only on a closed barrier.
    CBuildingEntity* lamp = Building(LampModel({{L::kLitByNight, 10}, {L::kLitByNight, 7}, {L::kLitByNight, 8}}),
                                     CVec3(5.0f, 0.0f, 0.0f));
    L::Process(lamp);
    EXPECT_EQ(Shown(lamp, 0), -1);
    EXPECT_EQ(Shown(lamp, 1), -1);
    EXPECT_EQ(Shown(lamp, 2), -1);
    CWeatherSystem::rain = 0.5f;
    L::Process(lamp);
    ASSERT_EQ(Shown(lamp, 0), 255);
    EXPECT_EQ(CCoronaRegistry::Find(Id(lamp, 0))->red, 100) << "k = rain";
    CWeatherSystem::rain = 0.0f;

    // Crossing lights: effect 2 of a closed barrier lights while ((t >> 10) ^ 2) is odd.
    CObjectEntity* barrier = Object(CVec3(5.0f, 3.0f, 0.0f));
    barrier->SetModelIndexOnly(lamp->m_modelIndex);
    barrier->objectFlags |= L::kBarrierClosed;
    // 4096 >> 10 is 4, and 4 ^ 2 = 6 is even, so the light is dark. 5120 >> 10 is 5, and 5 ^ 2 = 7
    // is odd, so it is lit.
    for (uint32_t t : {4096u, 5120u}) {
        CCoronaRegistry::Init();
        CFrameClock::gameTimeMs = t;
        L::Process(barrier);
        EXPECT_EQ(Shown(barrier, 2), ((t >> 10) ^ 2u) & 1u ? 255 : -1) << t;
    }

    // Types 11 to 13: the 10000 ms cycle, also west of the origin (a non-negative slice).
    CBuildingEntity* strip = Building(LampModel({{L::kLitByNight, 11}}), CVec3(-500.0f, 0.0f, 0.0f));
    // The lamp's corona range is 100, so the camera has to move along with the strip to keep it
    // within reach.
    CGameCamera::cameraMatrix.position = CVec3(-500.0f, 0.0f, 10.0f);
    int32_t lit = 0, dark = 0;
    // A hundred samples cover one cycle, and those at 0 to 4400 fall in the lit part, which makes
    // 45. The sample at 0 counts as lit even if its colour is still black, because only -1 counts
    // as dark. The expected reds fit ramps of about 1111 ms: 200 * 100 / 1111 = 18 going up and
    // 200 * (4444 - 3900) / 1111 = 97.9 going down.
    for (uint32_t t = 0; t < 10000; t += 100) {
        CCoronaRegistry::Init();
        CFrameClock::gameTimeMs = t;
        L::Process(strip);
        const int32_t shown = Shown(strip, 0);
        (shown == -1 ? dark : lit) += 1;
        if (t == 100 || t == 2000 || t == 3900) {
            ASSERT_NE(shown, -1) << t;
            const int32_t red = t == 100 ? 18 : t == 2000 ? 200 : 97;   // ramp up, full, ramp down
            EXPECT_NEAR(CCoronaRegistry::Find(Id(strip, 0))->red, red, 1) << t;
        }
    }
    // Lit for the first 4444 ms of the cycle, which starts at t = 0 at this place.
    EXPECT_EQ(lit, 45);
    EXPECT_EQ(dark, 55);
}

TEST_F(EntityLightEffectsTest, DuringARiotAQuarterOfTheLampsTurnBlackAndFadeOut)
{
    std::vector<CBuildingEntity*> lamps;
    const int32_t model = LampModel({{L::kLitByNight, 0}});
    for (int32_t i = 0; i < 64; ++i) {
        lamps.push_back(Building(model, CVec3(5.0f, static_cast<float>(i % 8), 0.0f)));
        // The low two bits repeat i & 3 and the bits above hold i, so the 64 values stay within
        // one byte, up to 63 * 4 + 3 = 255. Each value of U & 3 falls to exactly 16 lamps.
        lamps.back()->m_random = static_cast<uint16_t>(i * 4 + (i & 3));
    }
    CCheatCodes::flags[CRestrictedAreas::kRiotCheat] = 1;
    CFrameClock::gameTimeMs = 0x20;   // (t ^ 8U) & 0x60 not 0: the U & 3 = 1 lamps are black too
    int32_t black = 0;
    for (CBuildingEntity* lamp : lamps) {
        CCoronaRegistry::Init();
        L::Process(lamp);
        const int32_t shown = Shown(lamp, 0);
        EXPECT_NE(shown, -1);
        const uint32_t u = lamp->m_random & 0xFFu;
        // Lamps with low bits 0 are black at any time; those with 1 depend on the clock. For lamp
        // 1, u is 5 and u * 8 is 0x28; 0x20 ^ 0x28 = 0x08 has no bit of 0x60, so it is expected to
        // stay lit.
        const bool expectBlack = (u & 3u) == 0 || ((u & 3u) == 1 && ((0x20u ^ (u * 8u)) & 0x60u) != 0);
        EXPECT_EQ(shown == 0, expectBlack) << u;
        black += shown == 0;
    }
    EXPECT_GE(black, 16);
    // A vehicle's lamps ignore the riot.
    CVehicleEntity* v = Vehicle(lamps[0]->m_modelIndex, CVec3(0.0f, 5.0f, 0.0f));
    // Lamp 0 has the random value 0, which turns a building's lamp black, so only the entity being
    // a vehicle can explain the lit result.
    v->m_random = lamps[0]->m_random;
    L::Process(v);
    EXPECT_EQ(Shown(v, 0), 255);
}

TEST_F(EntityLightEffectsTest, PointLightsAndTheOneInFourBit)
{
    CBuildingEntity* lamp =
        Building(LampModel({{L::kLitByNight | L::kPointLightA, 0}, {L::kLitByNight | L::kOneInFour, 0}}, 20.0f),
                 CVec3(5.0f, 0.0f, 0.0f));
    CFrameClock::frameCounter = 0;
    L::Process(lamp);
    // Both lights have a range of 20 and add a point light each. This is checked before the loop
    // below, which calls Process eight more times without setting lightCount back.
    ASSERT_EQ(CDynamicLights::lightCount, 2);
    const CDynamicLight& light = CDynamicLights::lights[0];
    EXPECT_EQ(light.kind, DYNAMIC_LIGHT_POINT);
    EXPECT_EQ(light.groundSpotMode, 1);
    EXPECT_FLOAT_EQ(light.radius, 20.0f);
    EXPECT_NEAR(light.red, 200.0f / 256.0f, 1e-4f);
    // The one-in-four light is requested at brightness 0 on three frames of four.
    int32_t bright = 0;
    for (uint32_t frame = 0; frame < 8; ++frame) {
        CFrameClock::frameCounter = frame;
        CCoronaRegistry::Init();
        L::Process(lamp);
        const CCorona* c = CCoronaRegistry::Find(Id(lamp, 1));
        ASSERT_NE(c, nullptr);
        // Eight frames hold two rounds of four, hence 2 bright ones. Which frames they are is left
        // open; the corona itself must exist on every frame.
        bright += c->red != 0;
    }
    EXPECT_EQ(bright, 2);
}

} // namespace
