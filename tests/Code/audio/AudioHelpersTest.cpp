/*
 * Checks the free audio helper functions one by one: random draws, curve lookup, clamped
 * logarithm, script audio ids and the choice of the player's vehicle. Expected values come from
 * tables or from replaying the same random seed, so no audio device is opened. The tests share the
 * global generator and player record, so the random test reseeds before each comparison and the
 * vehicle test undoes its own setup.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/audio/AudioDevice.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/PlayerPools.h"

namespace {

TEST(AudioHelpers, RandomDrawsComeFromTheSeededGenerator)
{
    GameRandomSeed(1234);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(AudioRandomInt(3, 3), 3);
    // Each helper takes one draw, so the three calls after the reseed must keep the order in which
    // a, unit and unit2 were drawn.
    for (uint32_t seed : {1u, 77u, 40000u}) {
        GameRandomSeed(seed);
        const int32_t a = GameRandom();
        const float unit = GameRandomUnit();
        const float unit2 = GameRandomUnit();
        GameRandomSeed(seed);
        // Both bounds are inclusive, giving a span of 10: low bits of 65535 scale to 9.99,
        // truncate to 9 and yield 7, never 8.
        EXPECT_EQ(AudioRandomInt(-2, 7), -2 + static_cast<int32_t>(static_cast<float>(a & 0xffff) / 65536.0f * 10.0f));
        EXPECT_FLOAT_EQ(AudioRandomFloat(2.0f, 6.0f), 2.0f + 4.0f * unit);
        EXPECT_EQ(AudioRandomChance(0.5f), unit2 < 0.5f);
    }
    // A certain chance draws nothing; a zero chance never comes.
    GameRandomSeed(9);
    const int32_t first = GameRandom();
    GameRandomSeed(9);
    EXPECT_TRUE(AudioRandomChance(1.0f));
    EXPECT_EQ(GameRandom(), first);
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(AudioRandomChance(0.0f));
        const int32_t n = AudioRandomInt(0, 3);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 3);
        const float f = AudioRandomFloat(-1.0f, 1.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LT(f, 1.0f);
    }
}

TEST(AudioHelpers, CurveLookupInterpolatesAndHoldsItsEnds)
{
    // Three x, y pairs: (0, 10), (10, 20), (20, 0). At x = 15 the result lies halfway from 20 down
    // to 0, so 10; outside 0 to 20 the nearest end's y holds.
    const float points[] = {0.0f, 10.0f, 10.0f, 20.0f, 20.0f, 0.0f};
    const std::pair<float, float> table[] = {{-5, 10}, {0, 10}, {5, 15}, {10, 20}, {15, 10}, {20, 0}, {25, 0}};
    for (auto [x, y] : table)
        EXPECT_FLOAT_EQ(AudioCurveLookup(3, points, x), y) << x;
}

TEST(AudioHelpers, Log10IsClampedBelowOneHundredThousandth)
{
    EXPECT_EQ(AudioLog10(0.0f), -5.0f);
    EXPECT_EQ(AudioLog10(-3.0f), -5.0f);
    EXPECT_EQ(AudioLog10(9.9e-6f), -5.0f);
    EXPECT_NEAR(AudioLog10(1e-4f), -4.0f, 1e-5f);
    EXPECT_NEAR(AudioLog10(100.0f), 2.0f, 1e-6f);
}

TEST(AudioHelpers, ScriptAudioIdsMapToBanksAndSounds)
{
    // From 2000 on, each bank covers 200 ids starting at bank 147: 2450 is 450 past the start, so
    // bank 147 + 2 and sound 50. A sound of -1 goes with ids that name a whole bank. For 0xffff
    // the variant picks the sound: 2 for 1 and 3, 0 for the others listed.
    struct Case {
        int32_t id;
        int32_t variant;
        bool valid;
        int32_t bank;
        int32_t sound;
    } const cases[] = {
        {1799, 0, false, 0, 0},    {0, 0, false, 0, 0},       {-5, 0, false, 0, 0},     {1800, 0, true, 352, -1},
        {1803, 2, true, 291, -1},  {1829, 0, true, 339, -1},  {1830, 0, false, 0, 0},   {1999, 0, false, 0, 0},
        {2000, 0, true, 147, 0},   {2199, 0, true, 147, 199}, {2450, 0, true, 149, 50}, {45400, 0, true, 364, 0},
        {45401, 0, false, 0, 0},   {0xfffe, 0, false, 0, 0},  {0x7fffffff, 0, false, 0, 0},
        {0xffff, 0, true, 291, 0}, {0xffff, 1, true, 291, 2}, {0xffff, 2, true, 291, 0}, {0xffff, 3, true, 291, 2},
        {0xffff, 4, true, 291, 0}, {0xffff, -1, true, 291, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " variant " << c.variant);
        // Marker values, which a refused id must leave untouched in both outputs.
        int32_t bank = 1234, sound = 5678;
        EXPECT_EQ(ScriptAudioIdToBankSound(c.id, &bank, &sound, c.variant), c.valid);
        EXPECT_EQ(bank, c.valid ? c.bank : 1234);
        EXPECT_EQ(sound, c.valid ? c.sound : 5678);
    }
}

TEST(AudioHelpers, PlayerVehicleIsTheDrivenOrControlledOneElseTheOneThePedSitsIn)
{
    testkit::StartPlayerPools();
    auto* ped = new CPedEntity(0);
    auto* car = new CVehicleEntity;
    auto* remote = new CVehicleEntity;
    CPlayerRecord& player = CPlayerRecord::Get(-1);
    EXPECT_EQ(GetPlayerVehicleForAudio(), nullptr) << "no player ped";
    player.ped = ped;
    EXPECT_EQ(GetPlayerVehicleForAudio(), nullptr) << "on foot";
    ped->vehicle = car;
    EXPECT_EQ(GetPlayerVehicleForAudio(), car) << "the ped's vehicle reference alone";
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    EXPECT_EQ(GetPlayerVehicleForAudio(), car) << "driving";
    // The flag and the ped's own car are still set here, so this shows that the remote vehicle
    // takes precedence.
    player.remoteVehicle = remote;
    EXPECT_EQ(GetPlayerVehicleForAudio(), remote) << "remote control";
    player.remoteVehicle = nullptr;
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    car->SetType(ENTITY_TYPE_OBJECT);
    EXPECT_EQ(GetPlayerVehicleForAudio(), nullptr) << "a reference that is no vehicle";
    car->SetType(ENTITY_TYPE_VEHICLE);
    // References are cleared before the deletes so that neither ped nor player record points at a
    // freed object, and the pools go last.
    ped->vehicle = nullptr;
    player.ped = nullptr;
    delete remote;
    delete car;
    delete ped;
    testkit::StopPlayerPools();
}

} // namespace
