/*
 * Fires weapon events at the per-ped, free-standing and global weapon sound emitters and checks
 * which sounds start, with what volume, speed and distance scale, and when they stop. Shots enter
 * through PlayFireSound, CAudioSystem::PlayWeaponSound or OnPedWeaponEvent; the resulting
 * instances are read back with SoundsOf, whose order the index checks rely on. Timed behaviour is
 * driven by setting CFrameClock or stepping Frame, so no real time passes. The sound list, the
 * clock and the global emitter are shared, so a test that fires repeatedly calls StopAll where
 * leftovers would spoil the next count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AudioEmitterFixture.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PositionedObject.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/WeaponSoundEmitter.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Must match the {145, -3} entry loaded in SetUp, because the expected levels below are built as
// this value plus a weapon's own offset.
constexpr float kEv145 = -3.0f;

// The loopback device with the weapon banks in their slots and a few event volumes; the listener sits at the
// origin looking along y, the shooters stand on the y axis.
class WeaponSoundTest : public AudioEmitterTest {
protected:
    void SetUp() override
    {
        AudioEmitterTest::SetUp();
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        // The expected volumes in the tests are sums that start from these levels: event 156 at -8
        // with a 6 dB cut gives the -14 of the knife test. Changing an entry means changing those
        // sums too.
        LoadEventVolumes({{145, -3}, {146, -1}, {147, -2}, {148, 2}, {149, -4}, {151, -5}, {153, -6}, {154, -7},
                          {156, -8}, {157, -9}, {158, -10}});
        // Every sound loops but the minigun's wind-down (63).
        PlaceBank(5, 143, 90, ~(1ull << 63));
        // The first argument is the slot that tests see as bankSlot, the second the bank id, so
        // EmptySlot(40) later takes away bank 36.
        PlaceBank(19, 138, 30);
        PlaceBank(2, 39, 50);
        PlaceBank(40, 36, 3);
        CAudioSystem::globalWeapon = new CGlobalWeaponSoundEmitter;
        CAudioSystem::globalWeapon->Prepare();
    }
    void TearDown() override
    {
        // Teardown undoes SetUp backwards: the emitter goes first, then the entities, and only
        // then the pools they were created under.
        delete CAudioSystem::globalWeapon;
        // The pointer is static and outlives the fixture, so it must not keep the deleted address.
        CAudioSystem::globalWeapon = nullptr;
        for (CWorldEntity* e : m_entities)
            delete e;
        m_entities.clear();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        AudioEmitterTest::TearDown();
    }

    // With x and z at 0 and the listener at the origin, y is the distance to the listener. The
    // fixture owns the entity, so tests must not delete it. Kind 4 is used for the helicopter
    // case.
    CVehicleEntity* Shooter(float y, int32_t kind = 0)
    {
        auto* v = new CVehicleEntity(1);
        v->vehicleKind = kind;
        v->SetPosition(CVec3(0.0f, y, 0.0f));
        m_entities.push_back(v);
        return v;
    }
    // OnPedWeaponEvent receives only an event number, so the weapon has to come from the ped: slot
    // 0 is made current and given the type.
    CPedEntity* Ped(int32_t weaponType)
    {
        auto* p = new CPedEntity(4);
        p->currentSlot = 0;
        p->weapons[0].weaponType = static_cast<uint32_t>(weaponType);
        m_entities.push_back(p);
        return p;
    }
    // Keeps order and duplicates, so one comparison checks which layers started, how many, and in
    // what sequence.
    static std::vector<int16_t> Indices(const std::vector<CSoundInstance*>& sounds)
    {
        std::vector<int16_t> out;
        for (const CSoundInstance* s : sounds)
            out.push_back(s->soundIndex);
        return out;
    }

    // Deleting a ped in TearDown also destroys the emitter inside it, so references to
    // weaponSoundEmitter are valid only within the test.
    std::vector<CWorldEntity*> m_entities;
};

TEST_F(WeaponSoundTest, GunshotLayersFollowTheListenerDistance)
{
    // w is the distance divided by the far pairs' scale of 1.25: 5 / 1.25 = 4, 10 / 1.25 = 8, 20 /
    // 1.25 = 16. Between 5 and 12 the pairs cross-fade over 7 units, so w = 8 is 3/7 of the way:
    // the 3-D pair is at about -1.6 dB and the 2-D pair at about -7.9 dB before rolloff.
    const struct {
        float y;
        float u;   // the 3-D far pair, relative to base
        // For w = 16 this is -100 + 3 = -97, so adding the event volume of -3 again gives exactly
        // -100.
        float v;   // the 2-D far pair, relative to base
    } cases[] = {
        // w = 4: inside 5 units both pairs 3 dB down, the 2-D one rolled off.
        {5.0f, -3.0f, -3.0f + AudioDistanceRolloff(4.0f)},
        // w = 8: blended.
        {10.0f, 20.0f * std::log10(0.7071f + 0.2929f * 3.0f / 7.0f),
         20.0f * std::log10(0.7071f * 4.0f / 7.0f) + AudioDistanceRolloff(8.0f)},
        // w = 16: past 12 units only the 3-D pair.
        {20.0f, 0.0f, -100.0f - kEv145},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        CWeaponSoundEmitter e;
        // One second is far beyond the 25 ms gap required between shots, so the limiter cannot
        // swallow this one.
        CFrameClock::gameTimeMs += 1000;
        CVehicleEntity* v = Shooter(c.y);
        e.PlayFireSound(22, v, 145);
        const std::vector<CSoundInstance*> s = SoundsOf(&e);
        // The loops below index by this layout: 0-1 the near sounds, 2-3 the 2-D far pair, 4-5 the
        // 3-D far pair, 6-7 the tail. It is an ASSERT because a shorter list would be read out of
        // range.
        ASSERT_EQ(Indices(s), (std::vector<int16_t>{52, 53, 6, 7, 6, 7, 8, 8}));
        EXPECT_FLOAT_EQ(s[0]->volume, kEv145);
        EXPECT_FLOAT_EQ(s[0]->distanceScale, 0.66f);
        EXPECT_FLOAT_EQ(s[1]->distanceScale, 0.9f);
        EXPECT_FLOAT_EQ(s[0]->speed, 1.41421f);
        EXPECT_EQ(s[0]->entity, v);
        for (int i = 2; i < 4; ++i) {
            EXPECT_NEAR(s[i]->volume, kEv145 + c.v, 1e-3);
            EXPECT_EQ(s[i]->flags, 0x1005);
            // The 2-D pair does not sit at the shooter: the listener looks along y, so x = -1 and
            // x = 1 are its left and right.
            EXPECT_FLOAT_EQ(s[i]->position.x, i == 2 ? -1.0f : 1.0f);
            EXPECT_FLOAT_EQ(s[i]->distanceScale, 1.25f);
            // The far pair's speed may differ from the base by about 2 %, roughly 1.386 to 1.443,
            // so only a range can be checked.
            EXPECT_NEAR(s[i]->speed, 1.41421f, 1.41421f * 0.0201f);
        }
        for (int i = 4; i < 6; ++i) {
            EXPECT_NEAR(s[i]->volume, kEv145 + c.u, 1e-3);
            EXPECT_EQ(s[i]->entity, v);
        }
        // The tail uses its own scale of 3.5, so a shooter at 10 units is rolled off as if at
        // about 2.86. It starts from -3 - 20 = -23 dB.
        const float tail = std::min(kEv145 - 20.0f + AudioDistanceRolloff(c.y / 3.5f), 0.0f);
        for (int i = 6; i < 8; ++i) {
            EXPECT_FLOAT_EQ(s[i]->volume, tail);
            EXPECT_EQ(s[i]->flags, 0x1405);
            EXPECT_EQ(s[i]->eventId, 1);
            EXPECT_FLOAT_EQ(s[i]->distanceScale, 3.5f);
        }
        // One tail copy is a few semitones up.
        EXPECT_FLOAT_EQ(s[6]->speed * s[7]->speed, 1.18921f);
        // SoundsOf selects by emitter address, and the next case's e may get the same stack
        // address, so leftovers would be counted as its own.
        List().StopAll();
    }
}

TEST_F(WeaponSoundTest, ShotLimiterSilencedPistolAndDetonator)
{
    CWeaponSoundEmitter e;
    CVehicleEntity* v = Shooter(10.0f);
    e.PlayFireSound(22, v, 145);
    const size_t first = SoundsOf(&e).size();
    CFrameClock::gameTimeMs += 24;
    e.PlayFireSound(22, v, 145);
    EXPECT_EQ(SoundsOf(&e).size(), first) << "a second shot within 25 ms makes no sound";
    // Now 25 ms after the first shot but only 1 ms after the dropped one. That this shot sounds
    // shows that a dropped shot does not restart the wait.
    CFrameClock::gameTimeMs += 1;
    e.PlayFireSound(22, v, 145);
    EXPECT_EQ(SoundsOf(&e).size(), 2 * first);
    List().StopAll();

    CFrameClock::gameTimeMs += 100;
    CWeaponSoundEmitter silenced;
    silenced.PlayFireSound(23, v, 145);
    const std::vector<CSoundInstance*> s = SoundsOf(&silenced);
    // Both far pairs are still present, but all four entries use sound 24 in place of two
    // alternating ones.
    EXPECT_EQ(Indices(s), (std::vector<int16_t>{76, 77, 24, 24, 24, 24})) << "no tail, one far sound";
    EXPECT_FLOAT_EQ(s[0]->volume, kEv145 - 7.0f);

    CWeaponSoundEmitter detonator;
    detonator.PlayFireSound(40, v, 145);
    EXPECT_EQ(Indices(SoundsOf(&detonator)), (std::vector<int16_t>{49}));
    for (const int32_t silent : {35, 36, 39, 0, 46}) {
        CWeaponSoundEmitter none;
        none.PlayFireSound(silent, v, 145);
        EXPECT_TRUE(SoundsOf(&none).empty()) << silent;
    }
}

TEST_F(WeaponSoundTest, VehicleGunShotsAlternateTheirPitchWithoutTail)
{
    CGlobalWeaponSoundEmitter& g = *CAudioSystem::globalWeapon;
    CVehicleEntity* v = Shooter(10.0f);
    // The third value returns to 1.0, which shows a cycle of two steps.
    for (const float factor : {1.0f, 1.08f, 1.0f}) {
        CFrameClock::gameTimeMs += 100;
        CAudioSystem::PlayWeaponSound(149, 30, v);
        const std::vector<CSoundInstance*> s = SoundsOf(&g);
        ASSERT_EQ(Indices(s), (std::vector<int16_t>{33, 53, 3, 4, 3, 4}));
        // 0.7937 is 2^(-4/12), four semitones down; the raised shot plays at 1.08 * 0.7937, about
        // 0.857.
        EXPECT_FLOAT_EQ(s[0]->speed, factor * 0.7937f);
        EXPECT_FLOAT_EQ(s[0]->distanceScale, 1.6f * 0.66f);
        // At these same 10 units a pistol blends both far pairs. Here the 2-D pair stays at -100
        // and the 3-D pair carries the full event volume of -4.
        EXPECT_FLOAT_EQ(s[2]->volume, -100.0f);
        EXPECT_FLOAT_EQ(s[4]->volume, -4.0f);
        EXPECT_FLOAT_EQ(s[4]->distanceScale, 2.0f);
        List().StopAll();
    }
    CAudioSystem::PlayWeaponSound(145, 22, nullptr);
    EXPECT_TRUE(SoundsOf(&g).empty()) << "nothing without an entity";
}

TEST_F(WeaponSoundTest, ReloadTable)
{
    const struct {
        int32_t type, event;
        int16_t sound;   // -1 none
        // Event volume plus the weapon's own offset: type 33 is cut by 6 dB, so -1 - 6 = -7, while
        // type 34 plays the same sound 32 uncut at -2.
        float volume;
    } cases[] = {
        {22, 146, 55, -1.0f}, {22, 147, 66, -2.0f}, {24, 147, 51, -2.0f}, {26, 146, 69, -1.0f},
        {29, 147, 85, -2.0f}, {31, 146, 31, -1.0f}, {33, 146, 32, -7.0f}, {33, 147, -1, 0.0f},
        {34, 147, 32, -2.0f}, {35, 146, -1, 0.0f},
    };
    CVehicleEntity* v = Shooter(3.0f);
    for (const auto& c : cases) {
        // Packs both keys into one number for the failure message: type 33 with event 146 shows as
        // 33146.
        SCOPED_TRACE(c.type * 1000 + c.event);
        CAudioSystem::PlayWeaponSound(c.event, c.type, v);
        const std::vector<CSoundInstance*> s = SoundsOf(CAudioSystem::globalWeapon);
        if (c.sound == -1) {
            EXPECT_TRUE(s.empty());
            continue;
        }
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0]->soundIndex, c.sound);
        EXPECT_FLOAT_EQ(s[0]->volume, c.volume);
        EXPECT_EQ(s[0]->flags, SOUND_FOLLOWS_ENTITY);
        List().StopAll();
    }
}

TEST_F(WeaponSoundTest, RocketsCycleTheirPitch)
{
    CVehicleEntity* v = Shooter(3.0f);
    // The fourth value is the first again, so the cycle has three steps. The clock is not advanced
    // between rockets, so the 25 ms shot limit does not hold them back.
    for (const float p : {1.0f, 0.92f, 1.08f, 1.0f}) {
        CAudioSystem::PlayWeaponSound(148, 19, v);
        const std::vector<CSoundInstance*> s = SoundsOf(CAudioSystem::globalWeapon);
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0]->bankSlot, 5);
        EXPECT_EQ(s[0]->soundIndex, 68);
        EXPECT_FLOAT_EQ(s[0]->speed, p);
        EXPECT_FLOAT_EQ(s[0]->volume, 2.0f - 8.0f);
        EXPECT_EQ(s[1]->bankSlot, 19);
        EXPECT_EQ(s[1]->soundIndex, 26);
        // Both layers share the cycled pitch, the second 1.25 times faster: 0.92 gives 1.15.
        EXPECT_FLOAT_EQ(s[1]->speed, p * 1.25f);
        List().StopAll();
    }
    CAudioSystem::PlayWeaponSound(148, 35, v);
    EXPECT_TRUE(SoundsOf(CAudioSystem::globalWeapon).empty()) << "only rockets";
}

TEST_F(WeaponSoundTest, MissingWeaponBankDropsTheShot)
{
    // The other slots stay filled, so an empty result means the whole shot is dropped, not just
    // the layers from slot 5.
    EmptySlot(5);
    CWeaponSoundEmitter e;
    e.PlayFireSound(22, Shooter(3.0f), 145);
    EXPECT_TRUE(SoundsOf(&e).empty());
}

TEST_F(WeaponSoundTest, FlamethrowerBurstStartsOnceAndStops300msAfterTheLastShot)
{
    CWeaponSoundEmitter e;
    CVehicleEntity* v = Shooter(3.0f);
    e.PlayFireSound(37, v, 145);
    std::vector<CSoundInstance*> s = SoundsOf(&e);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0]->soundIndex, 83);
    EXPECT_FLOAT_EQ(s[0]->volume, kEv145 - 14.0f - 6.0f);
    EXPECT_EQ(s[1]->bankSlot, 19);
    EXPECT_EQ(s[1]->eventId, 2);
    EXPECT_FLOAT_EQ(s[1]->volume, kEv145 - 14.0f - 20.0f);
    CSoundInstance* loop = s[1];
    // The loop starts at -3 - 14 - 20 = -37 and rises 2 dB a frame, so ten frames bring it exactly
    // to its ceiling of -17.
    for (int i = 0; i < 10; ++i) {
        Frame(20);
        e.PlayFireSound(37, v, 145);
    }
    EXPECT_EQ(SoundsOf(&e).size(), 2u) << "later shots keep the loop alive";
    EXPECT_FLOAT_EQ(loop->volume, kEv145 - 14.0f) << "risen 2 dB a frame to its ceiling";
    // The last shot came after the tenth frame, so 15 frames are exactly 300 ms. The limit is
    // exceeded only by the next frame, at 320 ms.
    for (int i = 0; i < 15; ++i)
        Frame(20);
    EXPECT_NE(e.flameTime, 0u) << "300 ms after the last shot the loop still runs";
    Frame(20);
    EXPECT_EQ(e.flameTime, 0u);
    // Only the loop, event 2, has to be gone; the start sound 83 may still be in the list.
    std::vector<CSoundInstance*> left = SoundsOf(&e);
    for (const CSoundInstance* x : left)
        EXPECT_NE(x->eventId, 2);
    List().StopAll();
    Frame(20);
    e.PlayFireSound(37, v, 145);
    EXPECT_EQ(SoundsOf(&e).size(), 2u) << "the next shot starts the burst again";
}

TEST_F(WeaponSoundTest, MinigunTurnsFiresAndWindsDown)
{
    CPedEntity* ped = Ped(38);
    CWeaponSoundEmitter& e = ped->weaponSoundEmitter;
    // The states seen here are 3 stopped, 0 turning, 1 firing and 2 winding down.
    EXPECT_EQ(e.minigunState, 3);
    e.OnPedWeaponEvent(151);
    EXPECT_EQ(e.minigunState, 0);
    ASSERT_EQ(Indices(SoundsOf(&e)), (std::vector<int16_t>{14}));
    e.OnPedWeaponEvent(150);
    EXPECT_EQ(e.minigunState, 1);
    std::vector<CSoundInstance*> s = SoundsOf(&e);
    // Firing keeps the turning sound 14 and adds eight layers: 15 and 16, the two far pairs, and
    // the tail 13 twice, which carries event 7.
    ASSERT_EQ(Indices(s), (std::vector<int16_t>{14, 15, 16, 11, 12, 11, 12, 13, 13}));
    EXPECT_EQ(s[1]->eventId, 6);
    EXPECT_EQ(s[7]->eventId, 7);
    for (int i = 0; i < 10; ++i) {
        Frame(20);
        e.OnPedWeaponEvent(150);
    }
    EXPECT_EQ(SoundsOf(&e).size(), 9u) << "firing on adds no layers";
    EXPECT_EQ(e.minigunState, 1);
    // 16 frames make 320 ms without a firing event, enough for the emitter to start the wind-down
    // by itself.
    for (int i = 0; i < 16; ++i)
        Frame(20);
    EXPECT_EQ(e.minigunState, 2);
    // Fetched again because the earlier vector still points at instances that have since been
    // stopped.
    s = SoundsOf(&e);
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.back()->soundIndex, 63);
    EXPECT_EQ(s.back()->eventId, 8);
    EXPECT_FLOAT_EQ(s.back()->volume, -9.0f);
    for (const CSoundInstance* x : s)
        EXPECT_TRUE(x->eventId == 7 || x->eventId == 8) << "the turning and firing layers stopped";
    EXPECT_EQ(e.spinStarted, 0);
    EXPECT_EQ(e.minigunFiring, 0);
    // State 3 is reached only when sound 63 ends, which is why SetUp leaves that sound out of the
    // loop mask. The limit of 60 frames keeps a failure from hanging the test.
    for (int i = 0; i < 60 && e.minigunState != 3; ++i)
        Frame(20);
    EXPECT_EQ(e.minigunState, 3) << "stopped once the wind-down sound ends";

    // A helicopter's gun winds down lower and farther.
    CWeaponSoundEmitter heli;
    heli.WindDownMinigun(Shooter(3.0f, 4));
    ASSERT_EQ(SoundsOf(&heli).size(), 1u);
    EXPECT_FLOAT_EQ(SoundsOf(&heli)[0]->distanceScale, 1.188f);
    EXPECT_FLOAT_EQ(SoundsOf(&heli)[0]->speed, 0.7937f);
    heli.WindDownMinigun(nullptr);
    EXPECT_EQ(heli.minigunState, 3);
}

TEST_F(WeaponSoundTest, ChainsawStateMachine)
{
    CPedEntity* ped = Ped(9);
    CWeaponSoundEmitter& e = ped->weaponSoundEmitter;
    // The states seen here are 4 off, 0 idling, 1 cutting, 2 slowing and 3 stopping.
    EXPECT_EQ(e.chainsawState, 4);
    e.OnPedWeaponEvent(155);
    EXPECT_EQ(e.chainsawState, 4) << "155 only while cutting";
    e.OnPedWeaponEvent(153);
    EXPECT_EQ(e.chainsawState, 0);
    ASSERT_EQ(Indices(SoundsOf(&e)), (std::vector<int16_t>{1}));
    e.OnPedWeaponEvent(154);
    EXPECT_EQ(e.chainsawState, 1);
    // The replaced idle loop leaves the list only after an update, so the check waits one frame.
    Frame(20);
    EXPECT_EQ(Indices(SoundsOf(&e)), (std::vector<int16_t>{0})) << "the idle loop gives way to the cutting loop";
    e.OnPedWeaponEvent(155);
    EXPECT_EQ(e.chainsawState, 2);
    // 20 frames are exactly 400 ms and the saw is still slowing; the change back comes on the
    // 21st.
    for (int i = 0; i < 20; ++i)
        Frame(20);
    EXPECT_EQ(e.chainsawState, 2);
    EXPECT_FLOAT_EQ(SoundsOf(&e)[0]->speed, 0.85f) << "slowing";
    Frame(20);
    EXPECT_EQ(e.chainsawState, 1) << "back to cutting after 400 ms";
    Frame(20);
    EXPECT_FLOAT_EQ(SoundsOf(&e)[0]->speed, 0.88f) << "and speeding up again";
    // The last event is already 440 ms old here and the loop is still speeding up, so the 300 ms
    // wait does not run from that event. These 15 frames make 320 ms since the return to cutting.
    for (int i = 0; i < 15; ++i)
        Frame(20);
    EXPECT_EQ(e.chainsawState, 3) << "300 ms without events: the stop sound";
    // Searched by event number because the cutting loop may still be in the list beside the stop
    // sound.
    CSoundInstance* stop = nullptr;
    for (CSoundInstance* x : SoundsOf(&e))
        if (x->eventId == 12)
            stop = x;
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->soundIndex, 2);
    // UpdateSound is called directly with a play position to hit the boundary exactly: 1000 ms
    // still counts as stopping, 1001 does not.
    e.UpdateSound(stop, 1000);
    EXPECT_EQ(e.chainsawState, 3);
    e.UpdateSound(stop, 1001);
    EXPECT_EQ(e.chainsawState, 0) << "after the stop sound has played a second";

    // Without bank 36 the slot is asked for and nothing plays.
    List().StopAll();
    EmptySlot(40);
    // A fresh ped starts in state 4, so staying there shows the start was refused.
    CPedEntity* other = Ped(9);
    other->weaponSoundEmitter.OnPedWeaponEvent(153);
    EXPECT_EQ(other->weaponSoundEmitter.chainsawState, 4);
    EXPECT_TRUE(SoundsOf(&other->weaponSoundEmitter).empty());
}

TEST_F(WeaponSoundTest, KnifeKillSoundsStartLater)
{
    CPedEntity* ped = Ped(4);
    CWeaponSoundEmitter& e = ped->weaponSoundEmitter;
    e.OnPedWeaponEvent(156);
    std::vector<CSoundInstance*> s = SoundsOf(&e);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0]->soundIndex, 81);
    EXPECT_FLOAT_EQ(s[0]->volume, -8.0f - 6.0f);
    EXPECT_EQ(s[1]->bankSlot, 2);
    EXPECT_EQ(s[1]->soundIndex, 47);
    // Both sounds exist from the start but are held at speed 0 until their delay has passed. t is
    // the time since the event, and the limits are exclusive: 820 is still silent and 840 plays.
    for (int t = 20; t <= 2300; t += 20) {
        Frame(20);
        EXPECT_FLOAT_EQ(s[0]->speed, t > 820 ? 0.84f : 0.0f) << t;
        EXPECT_FLOAT_EQ(s[1]->speed, t > 2200 ? 1.0f : 0.0f) << t;
    }
    CPedEntity* unarmed = Ped(0);
    unarmed->weaponSoundEmitter.OnPedWeaponEvent(156);
    EXPECT_TRUE(SoundsOf(&unarmed->weaponSoundEmitter).empty());
}

TEST_F(WeaponSoundTest, PedEmitterLifecycleAndFlameLoop)
{
    CPedEntity* ped = Ped(37);
    CWeaponSoundEmitter& e = ped->weaponSoundEmitter;
    EXPECT_EQ(e.owner, ped);
    EXPECT_EQ(e.enabled, 1);
    e.UpdateFlameLoop();
    ASSERT_NE(e.flameLoop, nullptr);
    EXPECT_EQ(e.flameLoop->soundIndex, 10);
    EXPECT_FLOAT_EQ(e.flameLoop->volume, -10.0f);
    // The weapon is switched directly, so the next UpdateFlameLoop call must notice the change,
    // stop the loop and clear its pointer.
    ped->weapons[0].weaponType = 22;
    e.UpdateFlameLoop();
    EXPECT_EQ(e.flameLoop, nullptr);
    EXPECT_TRUE(SoundsOf(&e).empty());
    // 144 and 157 lie just outside the accepted range, so both ends are checked.
    e.OnPedWeaponEvent(144);
    e.OnPedWeaponEvent(157);
    EXPECT_TRUE(SoundsOf(&e).empty()) << "events outside 145..156";
    e.OnPedWeaponEvent(146);
    EXPECT_EQ(Indices(SoundsOf(&e)), (std::vector<int16_t>{55}));
    // Detach stops what is playing as well as blocking later events; the reload sound 55 was still
    // in the list.
    e.Detach();
    EXPECT_TRUE(SoundsOf(&e).empty());
    e.OnPedWeaponEvent(147);
    EXPECT_TRUE(SoundsOf(&e).empty()) << "a detached emitter is silent";
}

} // namespace
