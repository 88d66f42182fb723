/*
 * Drives a script sound emitter over a loopback audio device and checks which sounds each reported
 * event number leaves behind. A test reports an event at a point or on an entity, reads the
 * resulting sound instances back from the shared sound list, and steps frames to move the game
 * clock through loops, fades and timeouts. Sounds loop until stopped, so a case has to clear its
 * sounds before the next one counts them. Some tests also reach static audio objects that outlive
 * the fixture, and those put the changed state back themselves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AudioEmitterFixture.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PositionedObject.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/MissionAudio.h"
#include "Code/audio/TrackPlayers.h"
#include "Code/audio/VehicleSoundEmitter.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Passed as the point when the caller has none. The emitter then places the sound at the listener,
// as it also does for the origin.
const CVec3 kNone(-1000.0f, -1000.0f, -1000.0f);
// A plain world point: neither the origin nor one of the unit vectors left and right, and
// different from the default positions of Object and Ped, so a position check tells whether the
// point or the entity placed a sound.
const CVec3 kAt(3.0f, 4.0f, 0.0f);

// Table levels of the events as floats. They must stay equal to the integers SetUp loads; an event
// missing from that table is expected at level 0.
constexpr float kEv104 = -2.0f;
constexpr float kEv1021 = -3.0f;
constexpr float kEv1113 = -4.0f;
constexpr float kEv1118 = -5.0f;
constexpr float kEv1086 = -1.0f;
constexpr float kEv1160 = -7.0f;
constexpr float kEv1007 = -8.0f;
constexpr float kEv1002 = -9.0f;
constexpr float kEv118 = -6.0f;

// The loopback device with the script's banks: bank 242 held by mission-audio slot 2 (bank slot 28) and 339 by slot 3
// (bank slot 29), the fixed banks 39 (slot 2), 143 (5), 74 (17), 0 (41) and the machine loop's bank 44 in slot 40.
// Every sound loops, so sounds end only when stopped. A fresh emitter per test.
class ScriptSoundTest : public AudioEmitterTest {
protected:
    void SetUp() override
    {
        AudioEmitterTest::SetUp();
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        // The nine levels all differ, so a sound that picked up another event's level fails its
        // volume check.
        LoadEventVolumes({{104, -2},
                          {1021, -3},
                          {1113, -4},
                          {1118, -5},
                          {1086, -1},
                          {1160, -7},
                          {1007, -8},
                          {1002, -9},
                          {118, -6}});
        PlaceBank(2, 39, 90);
        PlaceBank(5, 143, 90);
        PlaceBank(17, 74, 10);
        PlaceBank(41, 0, 4);
        PlaceBank(28, 242, 12);
        PlaceBank(29, 339, 12);
        PlaceBank(40, 44, 4);
        m_script = new CScriptSoundEmitter;
        // A slot sound needs both halves to agree: the bank number recorded here and the bank
        // actually placed in the matching bank slot above.
        m_script->slots[2].bank = 242;
        m_script->slots[3].bank = 339;
    }
    void TearDown() override
    {
        // Teardown runs against the order of SetUp: the emitter goes first, then the entities
        // while their pools still exist, then the pools and the base fixture.
        delete m_script;
        for (CWorldEntity* e : m_entities)
            delete e;
        m_entities.clear();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        AudioEmitterTest::TearDown();
    }

    // Takes ownership of a new entity and hands back the same pointer with its own type. TearDown
    // deletes it through CWorldEntity, so a test must not delete it directly but go through
    // Destroy.
    template <class T> T* Keep(T* e)
    {
        m_entities.push_back(e);
        return e;
    }
    CObjectEntity* Object(const CVec3& at = CVec3(0.0f, 6.0f, 0.0f))
    {
        auto* o = Keep(new CObjectEntity());
        o->SetPosition(at);
        return o;
    }
    CPedEntity* Ped()
    {
        auto* p = Keep(new CPedEntity(4));
        p->SetPosition(CVec3(0.0f, 5.0f, 0.0f));
        return p;
    }
    // Destroys an entity made by this fixture.
    void Destroy(CWorldEntity* e)
    {
        // Taken off the list before the delete, otherwise TearDown would delete it a second time.
        std::erase(m_entities, e);
        delete e;
    }

    // Snapshot of the sounds owned by the script emitter itself. Sounds that an event forwards to
    // the door, explosion, collision, weapon or ped emitters do not appear here. Tests index the
    // result in the order the sounds were started.
    std::vector<CSoundInstance*> Sounds() const { return SoundsOf(m_script); }
    std::vector<CSoundInstance*> Sounds(int32_t event) const
    {
        std::vector<CSoundInstance*> out;
        for (CSoundInstance* s : Sounds())
            if (s->eventId == event)
                out.push_back(s);
        return out;
    }
    // Stops every sound of the emitter and lets the list end them.
    void Clear()
    {
        List().StopEmitter(m_script, true);
        // The frame also moves the game clock on, so a test that times a sound reads the clock
        // after this call, not before.
        Frame();
    }

    CScriptSoundEmitter* m_script = nullptr;
    std::vector<CWorldEntity*> m_entities;
};

// The part of an expected sound that differs between table rows. Event number, position and entity
// follow from the report itself and are checked outside the table.
struct Played {
    int16_t bankSlot;
    int16_t sound;
    int16_t start;   // percent for bank sounds
    float speed;
    float distanceScale;
    float volume;
    uint16_t flags;
};

constexpr uint16_t kSlotFlags = SOUND_KEEPS_CHANNEL | SOUND_EMITTER_UPDATES;
// Bank sounds differ from slot sounds only by the percent flag, which makes the start value a
// share of the sound's length. Both constants describe a world sound; tests add the
// listener-relative bit where it is expected.
constexpr uint16_t kBankFlags = SOUND_KEEPS_CHANNEL | SOUND_EMITTER_UPDATES | SOUND_START_PERCENT;

TEST_F(ScriptSoundTest, EventsPlayTheirRowsAtAWorldPointAndNumbersWithoutARowNothing)
{
    // One event and the sounds it must start, in starting order. An empty list means the report
    // must play nothing.
    struct Row {
        int32_t event;
        std::vector<Played> sounds;
    };
    // The volume column is the event's loaded level plus an offset of the single sound. 1007 plays
    // at its level of -8; 1135 has no level, so its two sounds at 5 and 0 show the offset belongs
    // to the sound and not to the event.
    const Row rows[] = {
        {1007, {{28, 0, 0, 1.0f, 2.0f, kEv1007, kSlotFlags}}},
        {1105, {{28, 2, 0, 1.0f, 2.0f, 0.0f, kSlotFlags}}},
        {1080, {{28, 1, 0, 1.0f, 3.0f, 0.0f, kSlotFlags}}},
        {1075, {{29, 1, 0, 0.79f, 2.0f, 0.0f, kSlotFlags}}},
        {1173, {{29, 5, 0, 0.67f, 2.0f, 0.0f, kSlotFlags}}},
        {1176, {{29, 8, 0, 0.38f, 2.0f, 0.0f, kSlotFlags}}},
        {1014, {{29, 10, 0, 1.0f, 2.0f, 0.0f, kSlotFlags}}},
        {1051, {{29, 10, 0, 1.0f, 2.0f, 0.0f, kSlotFlags}}},
        {1012, {{29, 4, 0, 1.0f, 2.0f, 0.0f, kSlotFlags}}},
        {1028, {{28, 0, 0, 1.0f, 2.0f, 0.0f, kSlotFlags}}},
        {1107, {}},
        {1081, {{28, 3, 0, 1.0f, 3.0f, 0.0f, kSlotFlags}, {28, 0, 0, 1.0f, 3.0f, 0.0f, kSlotFlags}}},
        {1108, {{28, 1, 0, 1.0f, 2.0f, 0.0f, kSlotFlags}, {28, 0, 0, 1.0f, 2.0f, 0.0f, kSlotFlags}}},
        {1128, {{28, 2, 0, 1.0f, 2.0f, 0.0f, kSlotFlags}, {28, 0, 0, 1.0f, 2.0f, 0.0f, kSlotFlags}}},
        {1002, {{2, 64, 35, 0.79f, 1.0f, kEv1002, kBankFlags}}},
        {1027, {{2, 19, 70, 1.0f, 1.0f, 0.0f, kBankFlags}}},
        {1131, {{2, 33, 0, 1.0f, 1.0f, 0.0f, kBankFlags}, {2, 50, 22, 0.79f, 1.0f, 0.0f, kBankFlags}}},
        {1039, {{5, 65, 0, 1.0f, 1.0f, 0.0f, kBankFlags}}},
        {1135, {{5, 34, 0, 1.0f, 1.0f, 5.0f, kBankFlags}, {5, 40, 0, 1.0f, 1.0f, 0.0f, kBankFlags}}},
        {1136, {{5, 82, 0, 1.0f, 1.0f, -3.0f, kBankFlags}}},
        {1132, {{5, 45, 0, 1.0f, 1.0f, 0.0f, kBankFlags}}},
        {1147, {{17, 7, 0, 1.0f, 1.0f, 0.0f, kBankFlags}}},
        {1163, {{41, 0, 0, 1.0f, 1.0f, 0.0f, kBankFlags}}},
        // Numbers without a row, the machine loop while inactive and 1157 without an entity.
        {103, {}}, {105, {}}, {999, {}}, {1003, {}}, {1004, {}}, {1013, {}}, {1015, {}}, {1160, {}}, {1191, {}},
        {2000, {}}, {-1, {}}, {0x7fff, {}}, {104, {}}, {1020, {}}, {1021, {}}, {1022, {}}, {1157, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.event);
        // Kept so that a silent event can be shown to leave the timer as it was.
        const uint32_t timer = m_script->timerMs;
        m_script->ReportSoundAt(row.event, kAt);
        const std::vector<CSoundInstance*> s = Sounds();
        // Has to be an ASSERT: the loop below uses one index for both lists, so unequal sizes must
        // end the test first.
        ASSERT_EQ(s.size(), row.sounds.size());
        for (size_t i = 0; i < s.size(); ++i) {
            const Played& want = row.sounds[i];
            EXPECT_EQ(s[i]->bankSlot, want.bankSlot);
            EXPECT_EQ(s[i]->soundIndex, want.sound);
            EXPECT_EQ(s[i]->playPosition, want.start);
            EXPECT_FLOAT_EQ(s[i]->speed, want.speed);
            EXPECT_EQ(s[i]->distanceScale, want.distanceScale);
            EXPECT_EQ(s[i]->volume, want.volume);
            EXPECT_EQ(s[i]->flags, want.flags);
            EXPECT_EQ(s[i]->eventId, row.event);
            EXPECT_EQ(s[i]->position, kAt);
            EXPECT_EQ(s[i]->entity, nullptr);
        }
        // A slot sound keeps its bank slot busy (a new load into the slot waits for it).
        for (const Played& want : row.sounds)
            EXPECT_NE(List().IsBankSlotPlaying(want.bankSlot), 0);
        // 1107 is left out because it does have a row; it is silent only while slot 2 holds bank
        // 242. For the others nothing may change, and 104 and 1020 to 1022 in particular must not
        // switch the machine loop on.
        if (row.sounds.empty() && row.event != 1107) {
            EXPECT_EQ(m_script->timerMs, timer);
            EXPECT_EQ(m_script->loopActive, 0);
        }
        Clear();
    }
    // None of the events above belongs to the alternating pair or to the fade, so both states must
    // still hold their starting values.
    EXPECT_EQ(m_script->alternateToggle, 0);
    EXPECT_EQ(m_script->fadeState, 0.0f);
}

TEST_F(ScriptSoundTest, ListenerPointsDirectionsAndEntitiesPlaceTheSounds)
{
    CObjectEntity* object = Object();
    // No point, or the origin: listener-relative straight ahead; left and right only for slot sounds.
    for (const CVec3& p : {kNone, CVec3(0.0f, 0.0f, 0.0f), CVec3(-1.0f, 0.0f, 0.0f), CVec3(1.0f, 0.0f, 0.0f)}) {
        SCOPED_TRACE(p.x);
        // True only for the two unit vectors. The origin and kNone are excluded by their x of 0
        // and -1000.
        const bool direction = p.x != 0.0f && p.x != -1000.0f;
        // One slot sound and one bank sound per point, because the two kinds treat the unit
        // vectors differently.
        m_script->ReportSoundAt(1007, p);
        m_script->ReportSoundAt(1039, p);
        const std::vector<CSoundInstance*> s = Sounds();
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0]->flags, kSlotFlags | SOUND_LISTENER_RELATIVE);
        EXPECT_EQ(s[0]->position, direction ? p : CVec3(0.0f, 1.0f, 0.0f));
        // For a bank sound (-1, 0, 0) is an ordinary world coordinate: it keeps the point but gets
        // no listener-relative flag. Only the origin and kNone move it in front of the listener.
        EXPECT_EQ(s[1]->flags, direction ? kBankFlags : kBankFlags | SOUND_LISTENER_RELATIVE);
        EXPECT_EQ(s[1]->position, direction ? p : CVec3(0.0f, 1.0f, 0.0f));
        Clear();
    }

    // An entity: a world sound that follows it, whatever the point.
    m_script->ReportSound(1007, kAt, object, 0.0f, 1.0f);
    m_script->ReportSoundOn(1039, object, 0.0f, 1.0f);
    for (CSoundInstance* s : Sounds()) {
        // Masking both bits tests two things at once: the follow bit is set and the listener bit
        // is clear.
        EXPECT_EQ(s->flags & (SOUND_FOLLOWS_ENTITY | SOUND_LISTENER_RELATIVE), SOUND_FOLLOWS_ENTITY);
        EXPECT_EQ(s->entity, object);
        EXPECT_EQ(s->position, object->GetPosition());
    }
    // Without this count the loop above would also pass with no sounds at all.
    EXPECT_EQ(Sounds().size(), 2u);
    Clear();

    // 1164 plays left and right of the listener, whatever the caller passes.
    m_script->ReportSound(1164, kAt, object, 0.0f, 1.0f);
    const std::vector<CSoundInstance*> s = Sounds();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0]->soundIndex, 0);
    EXPECT_EQ(s[0]->position, CVec3(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(s[1]->soundIndex, 1);
    EXPECT_EQ(s[1]->position, CVec3(1.0f, 0.0f, 0.0f));
    for (CSoundInstance* one : s) {
        EXPECT_EQ(one->bankSlot, 29);
        EXPECT_EQ(one->flags, kSlotFlags | SOUND_LISTENER_RELATIVE);
        // The object passed in is dropped, so the pair cannot follow it or end with it.
        EXPECT_EQ(one->entity, nullptr);
    }
}

TEST_F(ScriptSoundTest, SkippedRepeatsAndMissingBanksPlayNothing)
{
    // skipIfPlaying rows start once while their sound lasts; plain rows start every time.
    for (const auto& [event, plays] : std::vector<std::pair<int32_t, size_t>>{{1080, 1}, {1012, 1}, {1044, 1},
                                                                              {1007, 3}, {1147, 1}}) {
        SCOPED_TRACE(event);
        for (int i = 0; i < 3; ++i)
            m_script->ReportSoundAt(event, kAt);
        // Nothing ends between the three reports since the sounds loop, so the count equals the
        // number of starts: 3 for the plain 1007 and 1 for the others.
        EXPECT_EQ(Sounds().size(), plays);
        Clear();
    }
    // A random row draws from its range.
    for (int i = 0; i < 40; ++i)
        m_script->ReportSoundAt(1031, kAt);
    for (CSoundInstance* s : Sounds()) {
        EXPECT_GE(s->soundIndex, 2);
        EXPECT_LE(s->soundIndex, 6);
    }
    Clear();

    // Slot sounds need their slot's bank in its bank slot, bank sounds their fixed bank; nothing is requested.
    m_script->slots[3].bank = 340;
    m_script->ReportSoundAt(1026, kAt);
    EmptySlot(2);
    m_script->ReportSoundAt(1002, kAt);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(List().IsBankSlotPlaying(2), 0);
    // Only slots 2 and 3 are served.
    for (int32_t slot : {-1, 0, 1, 4})
        EXPECT_EQ(m_script->PlaySlotBankSound(1007, kAt, nullptr, 0, slot, false, 0.0f, 2.0f, 1.0f), nullptr);
    // Bank 345 in bank slot 28 gives 1028 and 1107 their other sounds.
    PlaceBank(28, 345, 12);
    // Slot record and bank slot change together, otherwise the mismatch rule tested above would
    // silence both events.
    m_script->slots[2].bank = 345;
    m_script->ReportSoundAt(1028, kAt);
    m_script->ReportSoundAt(1107, kAt);
    const std::vector<CSoundInstance*> s = Sounds();
    ASSERT_EQ(s.size(), 2u);
    // With bank 242 the same event 1028 plays sound 0, and 1107 plays nothing.
    EXPECT_EQ(s[0]->soundIndex, 3);
    EXPECT_EQ(s[1]->soundIndex, 4);
}

TEST_F(ScriptSoundTest, Events1100And1101AlternateTheirSounds)
{
    // Both events share one toggle, which starts at 0 and flips on each report: 0 picks sound 70
    // and 1 picks sound 69. Three reports of 1100 give 70, 69, 70 and leave it at 1, so the first
    // 1101 plays 69 and the second 70; the last 1100 finds 1 again and plays 69.
    const struct {
        int32_t event;
        int16_t sound, start;
        float speed;
    } expected[] = {{1100, 70, 62, 1.0f}, {1100, 69, 63, 1.0f}, {1100, 70, 62, 1.0f},
                    {1101, 69, 33, 0.94f}, {1101, 70, 25, 1.0f}, {1100, 69, 63, 1.0f}};
    for (const auto& e : expected) {
        m_script->ReportSoundAt(e.event, kAt);
        const std::vector<CSoundInstance*> s = Sounds();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0]->bankSlot, 2);
        EXPECT_EQ(s[0]->soundIndex, e.sound);
        EXPECT_EQ(s[0]->playPosition, e.start);
        EXPECT_FLOAT_EQ(s[0]->speed, e.speed);
        Clear();
    }
    // The toggle flips even when nothing could play.
    EmptySlot(2);
    m_script->ReportSoundAt(1100, kAt);
    // The six reports above brought the toggle back to 0, so one silent report must leave it at 1.
    EXPECT_EQ(m_script->alternateToggle, 1);
}

TEST_F(ScriptSoundTest, StopsEndTheirEventOnTheEntityOrEverywhere)
{
    CObjectEntity* a = Object();
    CObjectEntity* b = Object(CVec3(5.0f, 0.0f, 0.0f));
    // Starts the event once on each object. A failed ASSERT in here leaves only the lambda, and
    // the test goes on after the call.
    const auto playOnBoth = [&](int32_t event) {
        m_script->ReportSoundOn(event, a, 0.0f, 1.0f);
        m_script->ReportSoundOn(event, b, 0.0f, 1.0f);
        ASSERT_EQ(Sounds(event).size(), 2u);
    };
    // Rows bound to the caller's entity.
    playOnBoth(1033);
    m_script->ReportSoundOn(1034, a, 0.0f, 1.0f);
    ASSERT_EQ(Sounds(1033).size(), 1u);
    EXPECT_EQ(Sounds(1033)[0]->entity, b);
    // A report without an entity widens the stop to all entities, which ends the sound still
    // running on b.
    m_script->ReportSoundAt(1034, kNone);
    EXPECT_TRUE(Sounds(1033).empty());
    // Rows that stop on any entity.
    playOnBoth(1005);
    m_script->ReportSoundOn(1006, a, 0.0f, 1.0f);
    EXPECT_TRUE(Sounds(1005).empty());
    // Stops with a follow-up sound.
    m_script->ReportSoundAt(1081, kAt);
    // The two sounds of 1081 play at a point and belong to no entity, yet a stop reported on a
    // ends them: this row does not look at the entity.
    m_script->ReportSoundOn(1082, a, 0.0f, 1.0f);
    EXPECT_TRUE(Sounds(1081).empty());
    ASSERT_EQ(Sounds(1082).size(), 1u);
    EXPECT_EQ(Sounds(1082)[0]->soundIndex, 4);
    EXPECT_EQ(Sounds(1082)[0]->distanceScale, 3.0f);
    playOnBoth(1089);
    // This stop is bound to its entity, unlike 1082: only b loses its 1089, while the follow-up
    // sound still plays.
    m_script->ReportSoundOn(1088, b, 0.0f, 1.0f);
    ASSERT_EQ(Sounds(1089).size(), 1u);
    EXPECT_EQ(Sounds(1089)[0]->entity, a);
    ASSERT_EQ(Sounds(1088).size(), 1u);
    EXPECT_EQ(Sounds(1088)[0]->bankSlot, 29);
    EXPECT_EQ(Sounds(1088)[0]->soundIndex, 2);
}

TEST_F(ScriptSoundTest, MachineLoopRunsOnItsEntityWithTheKeepAliveAndStopSounds)
{
    CObjectEntity* crane = Object();
    // Another bank in bank slot 40 with a sound of its own: 1019 stops it (the sound keeps its emitter) and asks for
    // bank 44; nothing plays until the bank is there.
    PlaceBank(40, 36, 4);
    CSoundInstance* other = m_script->PlayBankSound(40, 36, 0, 500, kAt, nullptr, 0, 0.0f, 1.0f, 1.0f);
    ASSERT_NE(other, nullptr);
    m_script->ReportSoundOn(1019, crane, 0.0f, 1.0f);
    // Only a request at this point. The sound leaves the list with the next frame, which is why
    // the emptiness check comes after Frame.
    EXPECT_EQ(other->stopRequested, 1);
    EXPECT_EQ(other->emitter, m_script);
    EXPECT_EQ(m_script->loopActive, 1);
    EXPECT_EQ(m_script->loopEntity, crane);
    // The loop is active but bank slot 40 still holds bank 36, so this update must not start the
    // base sound.
    m_script->Update();
    Frame();
    EXPECT_TRUE(Sounds().empty());

    // The bank arrives: the base sound starts on the entity and is kept to one.
    PlaceBank(40, 44, 4);
    for (int i = 0; i < 3; ++i) {
        m_script->Update();
        Frame();
    }
    ASSERT_EQ(Sounds(1019).size(), 1u);
    const CSoundInstance* base = Sounds(1019)[0];
    EXPECT_EQ(base->bankSlot, 40);
    EXPECT_EQ(base->soundIndex, 0);
    EXPECT_EQ(base->distanceScale, 2.5f);
    EXPECT_EQ(base->entity, crane);

    // 1019 again with the bank in place stops nothing and only stores the entity.
    m_script->ReportSoundOn(1020, crane, 0.0f, 1.0f);
    m_script->ReportSoundOn(1020, crane, 0.0f, 1.0f);
    ASSERT_EQ(Sounds(1020).size(), 1u) << "one 1020 per entity";
    EXPECT_EQ(Sounds(1020)[0]->soundIndex, 1);
    m_script->ReportSoundOn(1019, crane, 0.0f, 1.0f);
    // The base sound of 1019 and the single 1020. A repeated 1019 that stopped the slot's sounds
    // would leave fewer.
    EXPECT_EQ(Sounds().size(), 2u);
    EXPECT_EQ(m_script->loopEntity, crane);

    // 1021 ends 1020 and plays the stop sound.
    m_script->ReportSoundOn(1021, crane, 0.0f, 1.0f);
    EXPECT_TRUE(Sounds(1020).empty());
    ASSERT_EQ(Sounds(1021).size(), 1u);
    EXPECT_EQ(Sounds(1021)[0]->soundIndex, 2);
    EXPECT_EQ(Sounds(1021)[0]->volume, kEv1021);
    // The stop sound loops like the rest. It has to go now, because the keep-alive part below
    // takes a 1021 sound as the sign that 104 has timed out.
    List().StopEvent(1021, m_script);

    // 104 reported every frame keeps one sound with the latest level and speed.
    for (int i = 0; i < 10; ++i) {
        // Level and speed change on each pass, so a sound that kept its first values fails. At i =
        // 3 the level is -2 - 3 = -5 and the speed 1.03.
        m_script->ReportSoundOn(104, crane, -1.0f * static_cast<float>(i), 1.0f + 0.01f * static_cast<float>(i));
        m_script->Update();
        Frame();
        ASSERT_EQ(Sounds(104).size(), 1u) << i;
        EXPECT_EQ(Sounds(104)[0]->volume, kEv104 - static_cast<float>(i));
        EXPECT_FLOAT_EQ(Sounds(104)[0]->speed, 1.0f + 0.01f * static_cast<float>(i));
    }
    EXPECT_EQ(Sounds(104)[0]->soundIndex, 1);
    EXPECT_EQ(Sounds(104)[0]->entity, crane);
    // The last pass reported first and then ran one frame of 20 ms, so the report lies one step
    // behind the clock.
    const uint32_t lastReport = CFrameClock::gameTimeMs - 20;
    // The reports stop: 300 ms later the stop sound, 12 dB down, takes its place on the entity.
    while (CFrameClock::gameTimeMs + 20 <= lastReport + 300) {
        // The loop condition looks one frame ahead, so the sound is still required at exactly 300
        // ms after the last report. The update and frame after the loop reach 320 ms, where the
        // swap must have happened.
        m_script->Update();
        Frame();
        ASSERT_EQ(Sounds(104).size(), 1u) << CFrameClock::gameTimeMs - lastReport;
        ASSERT_TRUE(Sounds(1021).empty());
    }
    m_script->Update();
    Frame();
    EXPECT_TRUE(Sounds(104).empty());
    ASSERT_EQ(Sounds(1021).size(), 1u);
    EXPECT_EQ(Sounds(1021)[0]->soundIndex, 2);
    // -3 from the table less 12 gives -15. Event 1021 reported directly plays at the full -3, so
    // the level tells a timeout from a real stop.
    EXPECT_EQ(Sounds(1021)[0]->volume, kEv1021 - 12.0f);
    EXPECT_EQ(Sounds(1021)[0]->entity, crane);
    EXPECT_EQ(Sounds(1021)[0]->distanceScale, 2.5f);
    EXPECT_EQ(m_script->timerMs, 0u);

    // 1022 ends every sound of the slot, plays the end sound and ends the loop.
    m_script->ReportSoundOn(1022, crane, 0.0f, 1.0f);
    const std::vector<CSoundInstance*> left = Sounds();
    // Before this report the base sound and the stop sound of 1021 were both running. Only the new
    // end sound may be left.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->eventId, 1022);
    EXPECT_EQ(left[0]->soundIndex, 3);
    EXPECT_EQ(m_script->loopActive, 0);
    EXPECT_EQ(m_script->loopEntity, nullptr);
    // With the loop ended, neither an update nor a 1020 may add a sound; the one counted below is
    // the end sound of 1022.
    m_script->Update();
    m_script->ReportSoundOn(1020, crane, 0.0f, 1.0f);
    EXPECT_EQ(Sounds().size(), 1u);

    // A destroyed entity is let go: the loop stops restarting on it.
    CObjectEntity* doomed = Object();
    m_script->ReportSoundOn(1019, doomed, 0.0f, 1.0f);
    m_script->Update();
    ASSERT_EQ(Sounds(1019).size(), 1u);
    Destroy(doomed);
    // Checked before the next frame or update: the delete itself must clear the pointer, otherwise
    // the following update would use a dead entity.
    EXPECT_EQ(m_script->loopEntity, nullptr);
    Frame();
    m_script->Update();
    Frame();
    EXPECT_TRUE(Sounds(1019).empty());

    // Reset ends the loop.
    m_script->ReportSoundOn(1019, crane, 0.0f, 1.0f);
    m_script->Reset();
    EXPECT_EQ(m_script->loopActive, 0);
    EXPECT_EQ(m_script->loopEntity, nullptr);
    // The same value that event 1114 sets, so a reset leaves the shared fade on its way out.
    EXPECT_EQ(m_script->fadeState, 2.0f);

    // A keep-alive sound at the listener is replaced by a stop sound at the listener too.
    Clear();
    // The loop has to be active again first, because 104 plays nothing while it is inactive. No
    // entity is given, so the sounds go to the listener.
    m_script->ReportSoundOn(1019, nullptr, 0.0f, 1.0f);
    m_script->ReportSoundAt(104, kNone);
    ASSERT_EQ(Sounds(104).size(), 1u);
    EXPECT_TRUE(Sounds(104)[0]->flags & SOUND_LISTENER_RELATIVE);
    // 16 frames are 320 ms, just past the 300 ms limit. No Update is called in between, so the
    // swap must come from the frames alone.
    for (int i = 0; i < 16; ++i)
        Frame();
    ASSERT_EQ(Sounds(1021).size(), 1u);
    EXPECT_TRUE(Sounds(1021)[0]->flags & SOUND_LISTENER_RELATIVE);
    EXPECT_EQ(Sounds(1021)[0]->position, CVec3(0.0f, 1.0f, 0.0f));
}

TEST_F(ScriptSoundTest, TimedEventsEndAfterTheirLastReport)
{
    // (event, time its sound outlives the last report, whether a report while it plays renews the time)
    const struct {
        int32_t event;
        uint32_t lifeMs;
        bool renewed;
    } rows[] = {{1042, 300, true}, {1167, 300, true}, {1177, 300, true}, {1147, 500, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.event);
        // Read anew for each row, since the earlier rows have moved the clock on.
        const uint32_t first = CFrameClock::gameTimeMs;
        m_script->ReportSoundAt(row.event, kAt);
        ASSERT_EQ(Sounds().size(), 1u);
        // 200 ms pass, less than the shortest life of 300 ms, so the second report meets a sound
        // that is still playing.
        for (int i = 0; i < 10; ++i)
            Frame();
        m_script->ReportSoundAt(row.event, kAt);
        EXPECT_EQ(Sounds().size(), 1u);
        // For 1042 the second report at 200 ms moves the end to 200 + 300 = 500 ms; without
        // renewal it would end after 300. 1147 also ends after 500 ms, counted from its first
        // report; a renewal would stretch that to 700.
        const uint32_t last = row.renewed ? CFrameClock::gameTimeMs : first;
        while (CFrameClock::gameTimeMs + 20 <= last + row.lifeMs) {
            Frame();
            ASSERT_EQ(Sounds().size(), 1u) << CFrameClock::gameTimeMs - last;
        }
        // The loop stops at the exact end of the life, where the sound is still required. This one
        // frame more must end it.
        Frame();
        EXPECT_TRUE(Sounds().empty());
        EXPECT_EQ(m_script->timerMs, 0u);
        Clear();
    }
}

TEST_F(ScriptSoundTest, Events1113And1118FadeInAndOutTogether)
{
    m_script->ReportSoundAt(1113, kAt);
    // The second report must not start another sound or restart the fade.
    m_script->ReportSoundAt(1113, kAt);
    ASSERT_EQ(Sounds().size(), 1u);
    CSoundInstance* in = Sounds()[0];
    // The fade starts 18 dB under the table level, here -4 - 18 = -22, and climbs 0.1 dB a frame,
    // so after 50 frames it stands at -17.
    EXPECT_EQ(in->volume, kEv1113 - 18.0f);
    EXPECT_EQ(in->soundIndex, 0);
    EXPECT_EQ(m_script->fadeState, 1.0f);
    for (int i = 1; i <= 50; ++i) {
        Frame();
        // The level is built up from many small float steps, so it is compared with a tolerance.
        ASSERT_NEAR(in->volume, kEv1113 - 18.0f + 0.1f * static_cast<float>(i), 1e-3f);
    }
    // 1118 joins the same fade.
    m_script->ReportSoundAt(1118, kAt);
    // at() throws on an empty list, so a missing sound fails the test here and does not lead to a
    // bad read.
    CSoundInstance* second = Sounds(1118).at(0);
    EXPECT_EQ(second->soundIndex, 1);
    for (int i = 0; i < 200; ++i)
        Frame();
    // An exact comparison, since the fade must clamp at the table level: 250 frames at 0.1 dB
    // would be 25 dB, well over the 18 dB it has to climb.
    EXPECT_EQ(in->volume, kEv1113) << "no louder than the table";
    EXPECT_EQ(second->volume, kEv1118);

    m_script->ReportSoundAt(1114, kAt);
    EXPECT_EQ(m_script->fadeState, 2.0f);
    for (int i = 1; i <= 100; ++i) {
        Frame();
        ASSERT_NEAR(in->volume, kEv1113 - 0.1f * static_cast<float>(i), 1e-3f);
    }
    // Counts from the 1114 report, including the 100 frames just run. The cap of 400 ends the loop
    // if the sounds never stop.
    int frames = 100;
    while (!Sounds().empty() && frames < 400) {
        Frame();
        ++frames;
    }
    EXPECT_TRUE(Sounds().empty()) << "both stop once 18 dB down";
    // 18 dB at 0.1 dB a frame takes 180 frames; one frame either way allows for float rounding.
    EXPECT_GE(frames, 179);
    EXPECT_LE(frames, 181);
}

TEST_F(ScriptSoundTest, Event1086FadesAfterItsTimeAndPlaysOneFollowUp)
{
    const uint32_t start = CFrameClock::gameTimeMs;
    m_script->ReportSoundAt(1086, kAt);
    ASSERT_EQ(Sounds().size(), 1u);
    CSoundInstance* sound = Sounds()[0];
    EXPECT_EQ(sound->bankSlot, 29);
    EXPECT_EQ(sound->soundIndex, 0);
    // Up to and including 4500 ms the sound must keep its level and speed exactly, so no tolerance
    // is used.
    while (CFrameClock::gameTimeMs + 20 <= start + 4500) {
        Frame();
        ASSERT_EQ(sound->volume, kEv1086);
        ASSERT_EQ(sound->speed, 1.0f);
    }
    // 15 frames run from 4520 to 4800 ms. At i = 15 the level is -1 - 1.5 = -2.5 and the speed
    // 0.985, and the follow-up is still not due.
    for (int i = 1; i <= 15; ++i) {
        Frame();
        ASSERT_NEAR(sound->volume, kEv1086 - 0.1f * static_cast<float>(i), 1e-4f);
        ASSERT_NEAR(sound->speed, 1.0f - 0.001f * static_cast<float>(i), 1e-5f);
        ASSERT_TRUE(Sounds(1160).empty()) << "the follow-up waits for 4800 ms";
    }
    // On to 5400 ms, long enough that a follow-up started again on later frames would show in the
    // count.
    for (int i = 0; i < 30; ++i)
        Frame();
    // A direct report of 1160 plays nothing, as the table test checks, so this sound can only have
    // come from the fade of 1086.
    const std::vector<CSoundInstance*> followUp = Sounds(1160);
    ASSERT_EQ(followUp.size(), 1u) << "once";
    EXPECT_EQ(followUp[0]->bankSlot, 29);
    EXPECT_GE(followUp[0]->soundIndex, 1);
    EXPECT_LE(followUp[0]->soundIndex, 3);
    // 1086 was reported at a world point, but its follow-up plays straight ahead of the listener.
    EXPECT_EQ(followUp[0]->flags, kSlotFlags | SOUND_LISTENER_RELATIVE);
    EXPECT_EQ(followUp[0]->position, CVec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(followUp[0]->volume, kEv1160);
    EXPECT_EQ(m_script->followUpPlayed, 1);

    // Down at -40 dB the sound stops.
    int frames = 0;
    // The fall to -40 dB takes roughly 400 frames at 0.1 dB each, so the cap of 1000 only matters
    // if the sound never stops.
    while (!Sounds(1086).empty() && frames < 1000) {
        Frame();
        ++frames;
    }
    EXPECT_TRUE(Sounds(1086).empty());
    // The follow-up has to outlive the sound that triggered it, and must not be played again when
    // that one stops.
    EXPECT_EQ(Sounds(1160).size(), 1u);
}

TEST_F(ScriptSoundTest, ForwardedEventsReachTheirEmitters)
{
    CObjectEntity* object = Object(CVec3(0.0f, 8.0f, 0.0f));
    // Front-end sounds, five frames apart (the front end limits its rate).
    PlaceBank(0, 59, 29);
    PlaceBank(1, 60, 9);
    // Static state, switched on for the front-end rows only and set back to 0 after them.
    CAudioSystem::active = 1;
    const struct {
        int32_t event;
        int16_t slot, first;
        float speed;
    } frontEnd[] = {{1083, 1, 6, 1.0f},  {1084, 1, 0, 1.0f},  {1085, 1, 2, 1.0f},
                    {1150, 0, 16, 1.0f}, {1058, 0, 18, 1.0f}, {1137, 0, 18, 1.12f}, {1139, 0, 18, 1.26f}};
    for (const auto& row : frontEnd) {
        SCOPED_TRACE(row.event);
        for (int i = 0; i < 5; ++i)
            Frame();
        m_script->ReportSoundAt(row.event, kAt);
        const std::vector<CSoundInstance*> s = SoundsOf(&CAudioSystem::frontEnd);
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0]->bankSlot, row.slot);
        EXPECT_EQ(s[0]->soundIndex, row.first);
        EXPECT_EQ(s[1]->soundIndex, row.first + 1);
        // 1058, 1137 and 1139 play the same pair, sounds 18 and 19, and differ only in speed.
        EXPECT_FLOAT_EQ(s[0]->speed, row.speed);
        List().StopEmitter(&CAudioSystem::frontEnd, true);
    }
    CAudioSystem::active = 0;
    EXPECT_TRUE(Sounds().empty());

    // Doors and explosions: the embedded emitters, at the entity or at the point.
    PlaceBank(31, 51, 3);
    PlaceBank(4, 52, 5);
    m_script->ReportSoundOn(1035, object, 0.0f, 1.0f);
    std::vector<CSoundInstance*> doors = SoundsOf(&m_script->doorEmitter);
    ASSERT_FALSE(doors.empty());
    for (CSoundInstance* s : doors) {
        EXPECT_EQ(s->eventId, 159);
        EXPECT_EQ(s->position, object->GetPosition());
    }
    m_script->ReportSoundAt(1036, kAt);
    doors = SoundsOf(&m_script->doorEmitter);
    // The door sounds of 1035 are gone although nothing here stopped them: a new door event
    // replaces the one before it.
    ASSERT_EQ(doors.size(), 1u);
    EXPECT_EQ(doors[0]->eventId, 160);
    EXPECT_EQ(doors[0]->position, kAt);
    m_script->ReportSoundAt(1159, kAt);
    const std::vector<CSoundInstance*> bang = SoundsOf(&m_script->explosionEmitter);
    ASSERT_FALSE(bang.empty());
    EXPECT_EQ(bang[0]->position, kAt);

    // Splashes: the collision emitter's, 6 dB down.
    m_script->ReportSoundAt(1144, kAt);
    std::vector<CSoundInstance*> splash = SoundsOf(&CAudioSystem::collision);
    ASSERT_EQ(splash.size(), 2u);
    EXPECT_EQ(splash[0]->soundIndex, 67);
    EXPECT_EQ(splash[0]->position, kAt);
    // The level comes from collision event 118 and not from 1144: -6 - 6 = -12. On an object the
    // further 12 dB bring it down to -24.
    EXPECT_EQ(splash[0]->volume, kEv118 - 6.0f);
    List().StopEmitter(&CAudioSystem::collision, true);
    m_script->ReportSoundOn(1144, object, 0.0f, 1.0f);
    splash = SoundsOf(&CAudioSystem::collision);
    ASSERT_EQ(splash.size(), 2u);
    EXPECT_EQ(splash[0]->entity, object);
    EXPECT_EQ(splash[0]->volume, kEv118 - 12.0f - 6.0f) << "an object's splash offset and the script's level";
    List().StopEmitter(&CAudioSystem::collision, true);

    // Gore on a ped (not on an object).
    CPedEntity* ped = Ped();
    m_script->ReportSoundOn(1189, object, 0.0f, 1.0f);
    m_script->ReportSoundOn(1189, ped, 0.0f, 1.0f);
    const std::vector<CSoundInstance*> gore = SoundsOf(&ped->soundEmitter);
    ASSERT_EQ(gore.size(), 2u);
    EXPECT_EQ(gore[0]->eventId, 119);

    // Helicopters and the script's ambient track.
    m_script->ReportSoundAt(1000, kNone);
    EXPECT_TRUE(CVehicleSoundEmitter::HelicoptersSilenced);
    m_script->ReportSoundAt(1001, kNone);
    EXPECT_FALSE(CVehicleSoundEmitter::HelicoptersSilenced);
    // Pairs of an event and the track it sets. The event number one higher clears the track again:
    // 1062 sets 153 and 1063 puts back -1.
    const int32_t tracks[][2] = {{1062, 153}, {1068, 150}, {1076, 141}, {1097, 145}, {1142, 160},
                                 {1181, 172}, {1183, 149}, {1185, 142}, {1187, 161}};
    for (const auto& [event, track] : tracks) {
        m_script->ReportSoundAt(event, kNone);
        EXPECT_EQ(CAmbientTrackPlayer::scriptTrack, track) << event;
        m_script->ReportSoundAt(event + 1, kNone);
        EXPECT_EQ(CAmbientTrackPlayer::scriptTrack, -1) << event + 1;
    }
    CAmbientTrackPlayer::Reset();

    // Weapon sounds through the global weapon emitter, only on an entity.
    CAudioSystem::globalWeapon = new CGlobalWeaponSoundEmitter;
    CAudioSystem::globalWeapon->Prepare();
    m_script->ReportSoundAt(1157, kAt);
    EXPECT_TRUE(SoundsOf(CAudioSystem::globalWeapon).empty());
    m_script->ReportSoundOn(1157, ped, 0.0f, 1.0f);
    const size_t fired = SoundsOf(CAudioSystem::globalWeapon).size();
    EXPECT_GT(fired, 0u);
    m_script->ReportSoundOn(1132, ped, 0.0f, 1.0f);
    // Only growth is checked, because the number of sounds per shot is the weapon emitter's own
    // affair. At a point, 1132 plays a bank sound of the script emitter instead.
    EXPECT_GT(SoundsOf(CAudioSystem::globalWeapon).size(), fired);
    EXPECT_TRUE(Sounds().empty()) << "on an entity 1132 plays no sound of its own";
    delete CAudioSystem::globalWeapon;
    CAudioSystem::globalWeapon = nullptr;
}

TEST_F(ScriptSoundTest, AudioSystemReportsReachTheScriptEmitter)
{
    CScriptSoundEmitter& script = CAudioSystem::script;
    // This test uses the audio system's own static emitter, which SetUp does not prepare, so its
    // slot gets the bank here and gives it back at the end.
    script.slots[2].bank = 242;
    CObjectEntity* crane = Object();
    CAudioSystem::ReportMissionSound(1007, kAt);
    CAudioSystem::ReportMissionSoundOnEntity(1007, crane);
    std::vector<CSoundInstance*> s = SoundsOf(&script);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0]->position, kAt);
    EXPECT_EQ(s[1]->entity, crane);
    // The rope winch's level report.
    CAudioSystem::ReportMissionSoundOnEntity(1019, crane);
    CAudioSystem::ReportMissionSoundOnEntityLevel(104, crane, -3.0f, 1.1f);
    // The reported level is added to the table level: -2 - 3 = -5.
    EXPECT_EQ(script.keepAliveVolume, kEv104 - 3.0f);
    EXPECT_EQ(script.keepAliveSpeed, 1.1f);
    // Two sounds of 1007 and one of 104. 1019 adds none, since its base sound is started by
    // Update, which is not called here.
    EXPECT_EQ(SoundsOf(&script).size(), 3u);
    // Lets go of the crane before TearDown deletes it. The sounds are stopped separately below,
    // because this emitter lives on after the test.
    script.Reset();
    EXPECT_EQ(script.loopActive, 0);
    List().StopEmitter(&script, true);
    script.slots[2].bank = 0;
}

} // namespace
