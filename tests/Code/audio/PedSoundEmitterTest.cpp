/*
 * Drives the ped sound emitter through its event, wind and jetpack entry points and reads back the
 * sound instances it puts in the loopback device's list. The fixture loads known event volumes and
 * places known banks, so an expected volume is the event's volume plus the caller's offset plus a
 * fixed or random adjustment, and an expected slot shows which bank was chosen. Frame advances the
 * clock and the running sounds, which held hits and fading loops need, while other tests call the
 * update methods directly to count single steps. Surface bits, player record and pools are global,
 * so SetUp and TearDown save, restore and rebuild them around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AudioEmitterFixture.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/audio/CollisionSoundEmitter.h"
#include "Code/audio/PedSoundEmitter.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// These repeat numbers from the LoadEventVolumes list in SetUp and must change together with it.
// An event missing from that list, such as 55, 56 or 62, is expected to add 0 dB.
constexpr float kEv54 = -2.0f;
constexpr float kEv60 = -1.0f;
constexpr float kEv61 = -4.0f;
constexpr float kEv69 = -5.0f;
constexpr float kEv76 = -3.0f;
constexpr float kEv119 = -7.0f;
constexpr int32_t kStepSurface = 20;
constexpr int32_t kWaterStepSurface = 39;

// The loopback device with the ped banks in their slots: bank 0 in 41, 128 in 32, 143 in 5, 39 in 2, 138 in 19 and
// bank 1 in the shared surface slot 30. Peds stand at the origin where the listener is.
class PedSoundTest : public AudioEmitterTest {
protected:
    // The base fixture and the pools come before anything that makes a ped. In each PlaceBank call
    // the last number is above the highest sound index a test expects from that slot, for example
    // 90 in slot 5, where index 88 is the highest, so a test that expects a higher index needs a
    // larger number here.
    void SetUp() override
    {
        AudioEmitterTest::SetUp();
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        LoadEventVolumes({{54, -2}, {60, -1}, {61, -4}, {69, -5}, {74, -6}, {76, -3}, {119, -7}});
        PlaceBank(41, 0, 10);
        PlaceBank(32, 128, 5);
        PlaceBank(5, 143, 90);
        PlaceBank(2, 39, 50);
        PlaceBank(19, 138, 30);
        PlaceBank(30, 1, 5);
        PlaceBank(0, 9, 2);
        // Slot 3 has to start empty because the chainsaw case in the swing test expects silence
        // until that test places bank 27 there.
        EmptySlot(3);
        // The surface table is static and SetColumns rewrites its bits, so the two records used
        // here are saved and put back in TearDown; otherwise one test's columns would leak into
        // the next.
        m_savedSurfaces[0] = CSurfaceTable::ms_table.records[kStepSurface].bits;
        m_savedSurfaces[1] = CSurfaceTable::ms_table.records[kWaterStepSurface].bits;
    }
    void TearDown() override
    {
        CSurfaceTable::ms_table.records[kStepSurface].bits = m_savedSurfaces[0];
        CSurfaceTable::ms_table.records[kWaterStepSurface].bits = m_savedSurfaces[1];
        // The player record keeps a plain pointer to a ped from m_entities, so it is cleared
        // before that ped is deleted. The entities in turn go while the pools still exist, the
        // reverse of the order in SetUp.
        CPlayerRecord::ms_players[0].ped = nullptr;
        for (CWorldEntity* e : m_entities)
            delete e;
        m_entities.clear();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        AudioEmitterTest::TearDown();
    }

    // The weapon goes into slot 0, which is made the current slot, so weaponType decides which
    // swing and hit sounds are chosen. m_spareByte carries the surface the ped stands on, which is
    // why SetColumns on kStepSurface changes a player's steps. TearDown deletes the ped, so tests
    // must not.
    CPedEntity* Ped(int32_t type = 4, int32_t weaponType = 0)
    {
        auto* p = new CPedEntity(type);
        p->currentSlot = 0;
        p->weapons[0].weaponType = static_cast<uint32_t>(weaponType);
        p->m_spareByte = kStepSurface;
        m_entities.push_back(p);
        return p;
    }
    // Type 0 alone is not enough: the ped also has to be registered as the current player's ped
    // for the surface-dependent steps and the wind to apply.
    CPedEntity* Player()
    {
        CPedEntity* p = Ped(0);
        CPlayerRecord::currentPlayer = 0;
        CPlayerRecord::ms_players[0].ped = p;
        return p;
    }
    // Only the given audio columns (1..9) of a surface.
    static void SetColumns(int32_t surface, const std::vector<int32_t>& columns)
    {
        // Column c sits at bit 41 + c, so columns 1..9 take bits 42..50 and column 3 sets bit 44.
        // The mask clears those nine bits first and leaves the rest of the record alone; an empty
        // list therefore leaves the surface without any audio column.
        uint64_t& bits = CSurfaceTable::ms_table.records[surface].bits;
        bits &= ~(0x1ffull << 42);
        for (int32_t c : columns)
            bits |= 1ull << (41 + c);
    }
    // The meaning of a, b and c depends on the event. For steps a is the surface; for hits a is
    // the collision class struck and b an event that can override the weapon; for swings and hits
    // c is the hold time in ms. The offset db is added to the event's volume, though the swing
    // test shows that event 60 ignores it.
    static void Event(CPedEntity* p, int32_t event, CWorldEntity* victim = nullptr, int32_t a = 0, int32_t b = 0,
                      int32_t c = 0, float db = 0.0f, float speed = 1.0f)
    {
        p->soundEmitter.OnEvent(event, victim, a, b, c, db, speed);
    }
    // Called between cases so that SoundsOf returns just what the next event started. It does not
    // move the clock, so times taken before it remain usable as a base.
    void ClearList()
    {
        List().StopAll();
        List().Update();
    }

    std::vector<CWorldEntity*> m_entities;
    uint64_t m_savedSurfaces[2] = {};
};

// Index and volume are drawn at random, so one pass proves little; twenty passes alternate events
// 54 and 55 and check ranges. Column 3 is set to show that a street ped still gets slot 41.
TEST_F(PedSoundTest, AStreetPedsFootstepIsQuieterFromBankZero)
{
    CPedEntity* p = Ped();
    SetColumns(kStepSurface, {3});
    for (int i = 0; i < 20; ++i) {
        Event(p, 54 + i % 2, nullptr, kStepSurface, 0, 0, 1.0f, 1.1f);
        const std::vector<CSoundInstance*> s = SoundsOf(&p->soundEmitter);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0]->bankSlot, 41);
        EXPECT_GE(s[0]->soundIndex, 1);
        EXPECT_LE(s[0]->soundIndex, 5);
        // The parts are the event's volume, the caller's +1 dB, 3 dB less for a street ped and a
        // random part of up to 3 dB either way. Event 54 gives -2 + 1 - 3 = -4, so -7..-1; event
        // 55 has no volume entry and gives -5..1.
        EXPECT_GE(s[0]->volume, (i % 2 ? 0.0f : kEv54) + 1.0f - 3.0f - 3.0f);
        EXPECT_LE(s[0]->volume, (i % 2 ? 0.0f : kEv54) + 1.0f - 3.0f + 3.0f);
        EXPECT_FLOAT_EQ(s[0]->speed, 1.1f);
        EXPECT_EQ(s[0]->flags, 0x00a0);
        EXPECT_EQ(s[0]->entity, p);
        ClearList();
    }
    p->SetPedFlag(PED_FLAG_FALLING, true);
    Event(p, 54);
    Event(p, 56);
    Event(p, 58);
    EXPECT_TRUE(SoundsOf(&p->soundEmitter).empty()) << "a falling ped makes no step or body sound";
}

TEST_F(PedSoundTest, ThePlayersFootstepFollowsTheSurfaceAndSwapsTheSharedSlot)
{
    CPedEntity* p = Player();
    CPedEntity* other = Ped();
    struct Step {
        std::vector<int32_t> columns;   // of the ped's surface
        int32_t slot30Bank;             // -1 leaves slot 30 as it is
        int16_t slot;
        int16_t lo, hi;
        int16_t start;
    };
    // Rows run in order and share the state of slot 30, so they cannot be shuffled freely. Bank 4,
    // placed by the fifth row, is still there for the last one, where column 6 must win over
    // column 3 although column 3 could play from slot 30.
    const Step steps[] = {
        {{2}, -1, 30, 0, 4, 0},   // bank 1 is in slot 30
        {{8}, -1, 30, 0, 4, 0},
        {{1, 2}, -1, 41, 1, 5, 0},   // column 1 first: the default
        {{}, -1, 41, 1, 5, 0},
        {{3}, 4, 30, 0, 3, 0},       // bank 4 has four steps
        {{6, 3}, -1, 32, 0, 4, 50},
    };
    for (const Step& st : steps) {
        SetColumns(kStepSurface, st.columns);
        if (st.slot30Bank >= 0)
            PlaceBank(30, st.slot30Bank, 5);
        Event(p, 55, nullptr, kStepSurface, 0, 0, 0.0f, 1.0f);
        const std::vector<CSoundInstance*> s = SoundsOf(&p->soundEmitter);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0]->bankSlot, st.slot);
        EXPECT_GE(s[0]->soundIndex, st.lo);
        EXPECT_LE(s[0]->soundIndex, st.hi);
        EXPECT_EQ(s[0]->playPosition, st.start);
        // Event 55 adds 0 dB and the random part is at most 3 dB down. With the street ped's
        // reduction the bound would be -6.
        EXPECT_GE(s[0]->volume, -3.0f) << "the player's steps are not lowered";
        ClearList();
    }

    // Column 3 while bank 1 sits in slot 30: what slot 30 plays stops and the default step plays.
    PlaceBank(30, 1, 5);
    // First a step is started from slot 30 through column 2, so that there is something playing
    // there when column 3 asks for a different bank in the same slot.
    SetColumns(kStepSurface, {2});
    Event(p, 54, nullptr, kStepSurface);
    CSoundInstance* onSlot30 = SoundsOf(&p->soundEmitter).at(0);
    ASSERT_EQ(onSlot30->bankSlot, 30);
    SetColumns(kStepSurface, {3});
    Event(p, 54, nullptr, kStepSurface);
    EXPECT_NE(onSlot30->stopRequested, 0);
    const std::vector<CSoundInstance*> s = SoundsOf(&p->soundEmitter);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]->bankSlot, 41);
    ClearList();

    // Column 6 of the surface the caller names (a water step) takes the soft bank; without it the default plays.
    SetColumns(kStepSurface, {});
    // The ped's own surface was just left without columns, so slot 32 can only come from the
    // surface passed with the event.
    SetColumns(kWaterStepSurface, {6});
    Event(p, 54, nullptr, kWaterStepSurface);
    EXPECT_EQ(SoundsOf(&p->soundEmitter).at(0)->bankSlot, 32);
    ClearList();
    EmptySlot(32);
    Event(p, 54, nullptr, kWaterStepSurface);
    EXPECT_EQ(SoundsOf(&p->soundEmitter).at(0)->bankSlot, 41);
    ClearList();
    Event(other, 54, nullptr, kWaterStepSurface);
    EXPECT_EQ(SoundsOf(&other->soundEmitter).at(0)->bankSlot, 41) << "a street ped ignores the surface";
}

// Events 56 to 59 map to fixed sounds 7, 8, 6 and 0 of slot 41. The second event 59 comes after
// the surface got column 6 and must move to slot 32, starting at position 50. Nothing is cleared
// in between, so s holds the sounds in the order of the calls.
TEST_F(PedSoundTest, MoveStepsAndBodySounds)
{
    CPedEntity* p = Ped();
    SetColumns(kStepSurface, {});
    Event(p, 56, nullptr, 0, 0, 0, -2.0f, 0.75f);
    Event(p, 57);
    Event(p, 58);
    Event(p, 59);
    SetColumns(kStepSurface, {6});
    Event(p, 59);
    const std::vector<CSoundInstance*> s = SoundsOf(&p->soundEmitter);
    ASSERT_EQ(s.size(), 5u);
    const int16_t sounds[] = {7, 8, 6, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s[i]->bankSlot, 41);
        EXPECT_EQ(s[i]->soundIndex, sounds[i]);
    }
    EXPECT_FLOAT_EQ(s[0]->speed, 0.75f);
    // Offset -2 dB with a random part of up to 3 dB either way gives -5..1. The 3 dB reduction of
    // a street ped's footsteps does not apply to this event.
    EXPECT_GE(s[0]->volume, -5.0f);
    EXPECT_LE(s[0]->volume, 1.0f);
    EXPECT_EQ(s[0]->flags, 0x0080);
    EXPECT_EQ(s[2]->flags, 0x00a0);
    EXPECT_FLOAT_EQ(s[3]->volume, 0.0f);
    EXPECT_EQ(s[4]->bankSlot, 32) << "soft ground";
    EXPECT_EQ(s[4]->playPosition, 50);
    EXPECT_FLOAT_EQ(s[4]->volume, 0.0f) << "never below 0 dB";
}

TEST_F(PedSoundTest, SwingsAndHitsFollowTheWeaponAndTheEvent)
{
    // A range of sound indices stands for a random pick, and lo equal to hi for a fixed sound. The
    // order of the entries is the order in which the emitter starts them.
    struct Played {
        int16_t slot, lo, hi;
        float db;   // relative to the event's volume
    };
    // An empty played list means that nothing may start. The b column overrides the weapon: weapon
    // 2 with 65 sounds like a fist swing at -6 dB, and weapon 19, silent by itself, gets a swing
    // with 67.
    const struct Case {
        const char* what;
        int32_t weapon;
        int32_t event;
        bool pedVictim;
        int32_t b;
        std::vector<Played> played;
        float speed;   // of the first sound
    } cases[] = {
        {"fist swing", 0, 60, false, 0, {{5, 87, 87, -6.0f}}, 0.84f},
        {"bat swing", 5, 60, false, 0, {{5, 86, 86, 0.0f}}, 0.67f},
        {"knife swing", 4, 60, false, 0, {{5, 88, 88, -3.0f}}, 1.0f},
        {"a rocket launcher makes no swing", 19, 60, false, 0, {}, 1.0f},
        {"but its blocked hit does", 19, 60, false, 67, {{5, 87, 87, -2.0f}}, 0.84f},
        {"the hit event overrides the weapon", 2, 60, false, 65, {{5, 87, 87, -6.0f}}, 0.84f},
        {"knuckles on a ped", 1, 61, true, 0, {{5, 44, 44, 1.0f}, {5, 40, 43, -3.0f}}, 1.0f},
        {"a fist on a ped", 0, 62, true, 0, {{5, 58, 58, -15.0f}, {5, 36, 39, -3.0f}}, 1.0f},
        {"a knife on a ped has only the body sound", 4, 61, true, 0, {{5, 81, 81, -9.0f}}, 1.0f},
        {"a dildo on a ped has no body sound", 14, 61, true, 0, {{5, 54, 54, 0.0f}}, 1.0f},
        {"a chainsaw without its bank plays nothing", 9, 61, true, 0, {}, 1.0f},
        {"event 63 with knuckles", 1, 63, true, 0, {{5, 44, 44, -15.0f}, {5, 82, 82, -6.0f}}, 1.0f},
        {"event 63 with a bat", 5, 63, true, 0, {{5, 34, 34, -10.0f}, {5, 82, 82, -6.0f}}, 1.0f},
        {"event 64", 0, 64, true, 0, {{5, 82, 82, -6.0f}}, 1.0f},
        {"event 66", 4, 66, true, 0, {{5, 58, 58, 0.0f}, {5, 36, 39, -3.0f}}, 1.0f},
        {"event 68", 0, 68, true, 0, {{5, 59, 62, -3.0f}}, 1.0f},
        {"a fist on a wall", 0, 61, false, 0, {{5, 58, 58, 0.0f}}, 1.0f},
        {"event 66 on a wall", 3, 66, false, 0, {{5, 58, 58, 0.0f}}, 1.0f},
        {"event 64 on a wall only reports the collision", 0, 64, false, 0, {}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPedEntity* attacker = Ped(4, c.weapon);
        CPedEntity* victim = Ped();
        Event(attacker, c.event, c.pedVictim ? victim : nullptr, 34, c.b, 0, -1.0f, 1.0f);
        // The -1 dB passed with the event belongs to the hit branch only, because a swing ignores
        // it. A fist swing is thus expected at -1 - 6 = -7 dB, and knuckles on a ped at -4 - 1 + 1
        // = -4 dB followed by a body sound at -4 - 1 - 3 = -8 dB.
        float base = c.event == 60 ? kEv60 : (c.event == 61 ? kEv61 : 0.0f) - 1.0f;
        // Hardness is a percentage turned into decibels: 100 changes nothing and 50 would take off
        // about 6 dB. Reading it from the class keeps the test independent of the table's actual
        // value.
        if (c.event != 60 && !c.pedVictim)   // a hit on class 34 sounds by its hardness
            base += 20.0f * AudioLog10(static_cast<float>(CCollisionSoundEmitter::Class(34).hardness) / 100.0f);
        const std::vector<CSoundInstance*> s = SoundsOf(&attacker->soundEmitter);
        // This has to be an ASSERT, since the loop below indexes c.played with the positions of s
        // and would run past its end if more sounds had started.
        ASSERT_EQ(s.size(), c.played.size());
        for (size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(s[i]->bankSlot, c.played[i].slot);
            EXPECT_GE(s[i]->soundIndex, c.played[i].lo);
            EXPECT_LE(s[i]->soundIndex, c.played[i].hi);
            EXPECT_FLOAT_EQ(s[i]->volume, base + c.played[i].db);
            EXPECT_EQ(s[i]->flags, 0x0080);
            EXPECT_EQ(s[i]->entity, attacker);
        }
        if (!s.empty()) {
            EXPECT_FLOAT_EQ(s[0]->speed, c.speed);
            EXPECT_FLOAT_EQ(s[0]->speedVariance, c.event == 60 ? 0.04f : (c.weapon == 14 ? 0.07f : 0.0588f));
        }
        ClearList();
    }

    // With bank 27 in slot 3 the chainsaw's strike on a ped plays one of its sounds 7..9.
    PlaceBank(3, 27, 10);
    // Here the victim is a ped, yet a single sound is expected: the chainsaw's strike replaces the
    // separate body sound that knuckles or a fist would add. The volume is -4 - 3 = -7 dB.
    CPedEntity* saw = Ped(4, 9);
    Event(saw, 61, Ped(), 0, 0, 0, 0.0f, 1.0f);
    const std::vector<CSoundInstance*> s = SoundsOf(&saw->soundEmitter);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]->bankSlot, 3);
    EXPECT_GE(s[0]->soundIndex, 7);
    EXPECT_LE(s[0]->soundIndex, 9);
    EXPECT_FLOAT_EQ(s[0]->volume, kEv61 - 3.0f);
}

TEST_F(PedSoundTest, AHeldHitIsSilentForItsHoldTimeThenPlaysAtFullSpeed)
{
    CPedEntity* p = Ped(4, 1);
    // A hold of 400 ms is exactly 20 frames of 20 ms. The speed must be 0 up to frame 19, at 380
    // ms, and 1 from frame 20 on. Holding by speed keeps both sounds active in the list, so the
    // pointers collected here can be read throughout.
    Event(p, 61, Ped(), 0, 0, 400);
    const std::vector<CSoundInstance*> s = SoundsOf(&p->soundEmitter);
    ASSERT_EQ(s.size(), 2u);
    for (int frame = 1; frame <= 20; ++frame) {
        Frame(20);
        for (const CSoundInstance* sound : s) {
            ASSERT_TRUE(sound->active);
            EXPECT_EQ(sound->eventId, 61);
            EXPECT_FLOAT_EQ(sound->speed, frame < 20 ? 0.0f : 1.0f) << frame;
        }
    }
    // A held swing likewise.
    CPedEntity* q = Ped(4, 0);
    // Without a hold this fist swing would have speed 0.84 and variance 0.04. Held, both are 0, so
    // no random variation can set it moving early, and it is released at speed 1 after two frames.
    // The emitter has to be called each frame for that release, hence the flag check.
    Event(q, 60, nullptr, 0, 0, 40);
    CSoundInstance* swing = SoundsOf(&q->soundEmitter).at(0);
    EXPECT_FLOAT_EQ(swing->speed, 0.0f);
    EXPECT_FLOAT_EQ(swing->speedVariance, 0.0f);
    EXPECT_NE(swing->flags & SOUND_EMITTER_UPDATES, 0);
    Frame(20);
    EXPECT_FLOAT_EQ(swing->speed, 0.0f);
    Frame(20);
    EXPECT_FLOAT_EQ(swing->speed, 1.0f);
}

// One event queues several sounds at once, and userValue holds the absolute game time at which
// each may start. With now at 1000 the three sounds of event 69 wait for 1500, 1500 and 3133. The
// clock is not advanced in this test, so now is still the right base for event 73.
TEST_F(PedSoundTest, VehicleDoorSequencesAreHeldToTheirTimes)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    CPedEntity* p = Ped();
    Event(p, 69);
    std::vector<CSoundInstance*> s = SoundsOf(&p->soundEmitter);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0]->soundIndex, 58);
    EXPECT_GE(s[1]->soundIndex, 40);
    EXPECT_LE(s[1]->soundIndex, 43);
    EXPECT_EQ(s[2]->bankSlot, 41);
    EXPECT_EQ(s[2]->soundIndex, 0);
    const float at[] = {500.0f, 500.0f, 2133.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(s[i]->userValue, static_cast<float>(now) + at[i]);
        EXPECT_FLOAT_EQ(s[i]->speed, 0.0f);
        EXPECT_FLOAT_EQ(s[i]->distanceScale, 2.0f);
        EXPECT_FLOAT_EQ(s[i]->volume, kEv69);
        EXPECT_EQ(s[i]->flags, 0x0084);
        EXPECT_EQ(s[i]->eventId, 69);
    }
    ClearList();
    // Without bank 0 in slot 41 the third sound is left out; sequence 73 has no first sound.
    EmptySlot(41);
    Event(p, 73);
    s = SoundsOf(&p->soundEmitter);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_GE(s[0]->soundIndex, 36);
    EXPECT_LE(s[0]->soundIndex, 39);
    EXPECT_FLOAT_EQ(s[0]->userValue, static_cast<float>(now) + 266.0f);
}

// Events 74 and 75 share one stroke counter, which runs 1, 2, 3, 4, 0 and round again. The strokes
// are not cleared inside the loop, so back() picks the one just started.
TEST_F(PedSoundTest, SwimStrokesCycleAndTheSwimmingLoopFades)
{
    CPedEntity* p = Ped();
    std::vector<int16_t> strokes;
    for (int i = 0; i < 6; ++i) {
        Event(p, 74 + i % 2);
        strokes.push_back(SoundsOf(&p->soundEmitter).back()->soundIndex);
        EXPECT_EQ(SoundsOf(&p->soundEmitter).back()->bankSlot, 32);
    }
    EXPECT_EQ(strokes, (std::vector<int16_t>{1, 2, 3, 4, 0, 1}));
    ClearList();

    Event(p, 76);
    std::vector<CSoundInstance*> s = SoundsOf(&p->soundEmitter);
    ASSERT_EQ(s.size(), 1u);
    CSoundInstance* loop = s[0];
    EXPECT_EQ(loop->bankSlot, 2);
    EXPECT_EQ(loop->soundIndex, 3);
    // The loop starts 20 dB under the event's volume, at -3 - 20 = -23 dB, and is faded in from
    // there.
    EXPECT_FLOAT_EQ(loop->volume, kEv76 - 20.0f);
    EXPECT_FLOAT_EQ(loop->speed, 0.75f);
    // Reported every frame, it rises 0.6 dB a frame to the event's volume and no second loop starts.
    for (int i = 0; i < 40; ++i) {
        // Each report renews the loop's time before the frame runs. Climbing 20 dB at 0.6 dB a
        // frame takes 34 frames, so 40 reach the ceiling and also show that it is not passed.
        Event(p, 76);
        Frame(20);
    }
    EXPECT_EQ(SoundsOf(&p->soundEmitter).size(), 1u);
    EXPECT_FLOAT_EQ(loop->volume, kEv76);
    // No more reports: 100 ms of grace, then 0.6 dB down a frame until it stops at the floor.
    for (int i = 0; i < 4; ++i)
        Frame(20);
    // The last report came just before the final frame of the loop above, so that frame and these
    // four make up the 100 ms.
    EXPECT_FLOAT_EQ(loop->volume, kEv76) << "100 ms after the last report";
    // The limit of 100 frames ends the test with a failed count if the loop never stops. After 33
    // steps it is 19.8 dB down and still playing; the 34th takes it to the floor.
    int frames = 0;
    while (!SoundsOf(&p->soundEmitter).empty() && frames < 100) {
        Frame(20);
        ++frames;
    }
    EXPECT_EQ(frames, 34) << "20 dB in 0.6 dB steps";
    EXPECT_EQ(p->soundEmitter.swimLoopTime, 0u);
}

// The sounds are placed at the victim's position and tied to no entity. The second event must add
// nothing while the first pair plays. The list is cleared before slot 2 is emptied, so that the
// final silence is due to the absent bank and not to sounds still running.
TEST_F(PedSoundTest, GorePlaysTwoSoundsAtTheVictimOnlyWithItsBank)
{
    CPedEntity* p = Ped();
    CPedEntity* victim = Ped();
    victim->SetPosition(CVec3(3.0f, 4.0f, 0.0f));
    Event(p, 119, victim, 0, 0, 0, -1.0f, 1.2f);
    Event(p, 119, victim, 0, 0, 0, -1.0f, 1.2f);
    const std::vector<CSoundInstance*> s = SoundsOf(&p->soundEmitter);
    ASSERT_EQ(s.size(), 2u) << "not again while they play";
    EXPECT_EQ(s[0]->soundIndex, 29);
    EXPECT_GE(s[1]->soundIndex, 47);
    EXPECT_LE(s[1]->soundIndex, 49);
    for (const CSoundInstance* g : s) {
        EXPECT_EQ(g->bankSlot, 2);
        EXPECT_EQ(g->entity, nullptr);
        EXPECT_FLOAT_EQ(g->position.x, 3.0f);
        EXPECT_FLOAT_EQ(g->position.y, 4.0f);
        EXPECT_FLOAT_EQ(g->volume, kEv119 - 1.0f);
        EXPECT_FLOAT_EQ(g->distanceScale, 1.5f);
        EXPECT_FLOAT_EQ(g->speed, 1.2f);
        EXPECT_EQ(g->flags, 0);
    }
    ClearList();
    EmptySlot(2);
    Event(p, 119, victim);
    EXPECT_TRUE(SoundsOf(&p->soundEmitter).empty());
}

TEST_F(PedSoundTest, TheWindOfAFallingPlayerRisesAndFadesAway)
{
    CPedEntity* p = Player();
    CPedSoundEmitter& e = p->soundEmitter;
    // UpdateWind is called directly, so each call is one step. The volume rises 5 dB a step from
    // its resting -100 dB and is capped at the target: from -85 dB it takes 14 steps to reach -16,
    // well within the 30 below.
    p->moveSpeed = CVec3(0.0f, 0.0f, -1.05f);   // s = 1.5 before shaping, 1 after: -16 dB
    const float rising[] = {-95.0f, -90.0f, -85.0f};
    for (float v : rising) {
        e.UpdateWind();
        EXPECT_FLOAT_EQ(e.windVolume, v);
    }
    // The wind is a twin loop: two sounds are in the list, but aAudible tells which of them is
    // heard, so volume and speed are checked on that one.
    EXPECT_EQ(SoundsOf(&e.windLoop).size(), 2u);
    EXPECT_EQ(e.windLoop.bankSlot, 5);
    EXPECT_EQ(e.windLoop.soundA, 19);
    EXPECT_EQ(e.windLoop.soundB, 20);
    for (int i = 0; i < 30; ++i)
        e.UpdateWind();
    EXPECT_FLOAT_EQ(e.windVolume, -16.0f);
    CSoundInstance* audible = e.windLoop.aAudible ? e.windLoop.playingA : e.windLoop.playingB;
    ASSERT_NE(audible, nullptr);
    EXPECT_FLOAT_EQ(audible->volume, -16.0f);
    EXPECT_FLOAT_EQ(audible->speed, 1.6f);

    // Standing still it falls 2 dB a step until below -20, then drops out and the loop stops.
    p->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    // The cut-off looks at the volume before the step. At exactly -20 dB it still falls normally
    // to -22 with the loop active, and only the following call drops it to the floor and stops
    // both sounds.
    const float falling[] = {-18.0f, -20.0f, -22.0f};
    for (float v : falling) {
        e.UpdateWind();
        EXPECT_FLOAT_EQ(e.windVolume, v);
        EXPECT_EQ(e.windLoop.active, 1);
    }
    e.UpdateWind();
    EXPECT_LE(e.windVolume, -100.0f);
    EXPECT_EQ(e.windLoop.active, 0);
    EXPECT_TRUE(SoundsOf(&e.windLoop).empty());

    // A street ped has no wind.
    CPedEntity* q = Ped();
    q->moveSpeed = CVec3(0.0f, 0.0f, -1.05f);
    q->soundEmitter.UpdateWind();
    EXPECT_FLOAT_EQ(q->soundEmitter.windVolume, -100.0f);
}

TEST_F(PedSoundTest, TheJetpacksThreeLoopsFollowThrustAndTilt)
{
    CPedEntity* p = Ped();
    CPedSoundEmitter& e = p->soundEmitter;
    e.StartJetpack();
    std::vector<CSoundInstance*> s = SoundsOf(&e);
    ASSERT_EQ(s.size(), 3u);
    // Each pair is the bank slot and the sound index. The loops start at -100 dB, inaudible, and
    // it is UpdateJetpack that brings them up.
    const int16_t loops[3][2] = {{19, 26}, {5, 10}, {0, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s[i], e.jetpackSounds[i]);
        EXPECT_EQ(s[i]->bankSlot, loops[i][0]);
        EXPECT_EQ(s[i]->soundIndex, loops[i][1]);
        EXPECT_FLOAT_EQ(s[i]->volume, -100.0f);
        EXPECT_EQ(s[i]->flags, SOUND_EMITTER_UPDATES);
        EXPECT_EQ(s[i]->entity, nullptr);
    }
    e.StartJetpack();
    EXPECT_EQ(SoundsOf(&e).size(), 3u) << "started once";

    const float tilt = 0.5f;
    const float d = std::fabs(std::sin(tilt));
    // Thrust comes first, then tilt in radians. The first loop rises 15 dB a call, so two calls
    // take it from -100 to -70 dB, while the second stays at the floor under full thrust. Tilt
    // acts through the absolute sine, about 0.479 here, which lowers the first loop's speed and
    // raises the third's.
    e.UpdateJetpack(1.0f, tilt);
    e.UpdateJetpack(1.0f, tilt);
    EXPECT_FLOAT_EQ(s[0]->volume, -70.0f);
    EXPECT_FLOAT_EQ(s[0]->speed, 1.0f - 0.07f * d);
    EXPECT_FLOAT_EQ(s[1]->volume, -100.0f);
    EXPECT_FLOAT_EQ(s[1]->speed, 0.56f);
    EXPECT_NEAR(s[2]->volume, 2.6f, 1e-5f);
    EXPECT_NEAR(s[2]->speed, (1.0f + 0.2f * d) * 0.462f, 1e-5f);
    for (int i = 0; i < 10; ++i)
        e.UpdateJetpack(1.0f, 0.0f);
    // From -70 dB four steps of 15 would pass the ceiling of -15 dB, so the further calls show
    // that it holds. With thrust gone, one call takes 5 dB off the first loop and adds 6 dB to the
    // second.
    EXPECT_FLOAT_EQ(s[0]->volume, -15.0f);
    EXPECT_NEAR(s[2]->speed, 0.71f, 1e-5f);
    e.UpdateJetpack(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(s[0]->volume, -20.0f);
    EXPECT_FLOAT_EQ(s[1]->volume, -94.0f);
    EXPECT_NEAR(s[2]->volume, 5.3f, 1e-4f);

    // The loops follow the ped.
    p->SetPosition(CVec3(2.0f, 0.0f, 0.0f));
    // The sounds have no entity to follow, so the emitter has to copy the ped's position while a
    // frame runs; setting the position alone does not move them.
    Frame(20);
    EXPECT_FLOAT_EQ(s[1]->position.x, 2.0f);

    e.StopJetpack();
    EXPECT_TRUE(SoundsOf(&e).empty());
    EXPECT_EQ(e.jetpackActive, 0);
    EXPECT_EQ(e.jetpackSounds[0], nullptr);
    // The sound pointers are null at this point, so an update after the stop has to leave them
    // alone. The restart that follows must give three sounds again and not more.
    e.UpdateJetpack(1.0f, 0.0f);
    e.StartJetpack();
    EXPECT_EQ(SoundsOf(&e).size(), 3u) << "a new flight starts them again";
    // Unlike StopJetpack, which allows a new start, Detach also clears enabled, and from then on
    // even a plain footstep event is dropped.
    e.Detach();
    EXPECT_TRUE(SoundsOf(&e).empty());
    EXPECT_EQ(e.enabled, 0);
    Event(p, 54);
    EXPECT_TRUE(SoundsOf(&e).empty()) << "a detached emitter is silent";
}

} // namespace
