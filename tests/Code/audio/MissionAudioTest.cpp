/*
 * Drives the four mission audio slots of a script sound emitter over a loopback device and checks
 * how they load, play, follow, clear and restore. A typical test asks a slot to load an id, puts
 * the matching bank or single sound by hand into the bank slot numbered 26 plus the slot, then
 * plays it and inspects the sound instance that results. Tests work on a fresh emitter, but the
 * facade and radio checks go through the shared CAudioSystem::script and have to reset it before
 * they end.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "AudioEmitterFixture.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PositionedObject.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/MissionAudio.h"
#include "Code/audio/Radio.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Line ids from 2000 run 200 to a bank: the bank is 147 + (id - 2000) / 200 and the sound is the
// remainder, so 2450 gives bank 149, sound 50.
constexpr int32_t kLine = 2000;   // bank 147, sound 0
// An id whose sound depends on the slot: bank 291 with sound 0 in slots 0 and 2, and sound 2 in
// slots 1 and 3.
constexpr int32_t kSpecial = 0xffff;

// The loopback device, a few event volumes and a fresh script emitter per test.
class MissionAudioTest : public AudioEmitterTest {
protected:
    void SetUp() override
    {
        AudioEmitterTest::SetUp();
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        // The -128 entry is there because slots 0 and 1 play it at 6.0, while slots 2 and 3 take
        // it as it stands.
        LoadEventVolumes({{kLine, -7}, {kLine + 1, -128}});
        m_emitter = new CScriptSoundEmitter;
        m_emitter->InitialiseSlots();
    }
    void TearDown() override
    {
        // Runs against the order of SetUp: the emitter goes while the entities its slots may track
        // still exist, and the entities go before the pools they were created under.
        delete m_emitter;
        for (CWorldEntity* e : m_entities)
            delete e;
        m_entities.clear();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        AudioEmitterTest::TearDown();
    }

    // One sound of `length` ms in a slot, as a single-sound load installs it.
    static void PlaceLine(int32_t bankSlot, int32_t bank, int32_t sound, int32_t lengthMs = 1000)
    {
        // The bank slot is filled directly, without the loader doing any work. Clearing it first
        // leaves exactly one sound in it, and bank and singleSound then say which line that is.
        BankSlotState& state = CAudioDevice::bankLoader->slots[bankSlot];
        state.Clear();
        // Mono 16-bit samples at 22050 Hz: the default 1000 ms gives 22050 samples, and the buffer
        // takes its size in bytes, 44100.
        const std::vector<int16_t> pcm = Ramp(22050 * lengthMs / 1000, -10000, 1);
        LoadedSound s;
        s.buffer = new CAlBuffer(pcm.data(), static_cast<uint32_t>(pcm.size() * 2), 22050, 1);
        s.rate = 22050;
        s.lengthMs = lengthMs;
        state.Append(s);
        state.bank = static_cast<int16_t>(bank);
        state.singleSound = static_cast<uint16_t>(sound);
    }
    // Loads and places the id's line in a slot, at a position unless none is given.
    void LoadLine(int32_t slot, int32_t id)
    {
        // The request has to come first, because it sets the slot's bank and sound, which
        // PlaceLine then reads back. A failed ASSERT leaves this helper but not the calling test,
        // which carries on.
        ASSERT_EQ(m_emitter->LoadSlot(slot, id), 1);
        PlaceLine(CScriptSoundEmitter::kFirstBankSlot + slot, m_emitter->GetSlotBank(slot),
                  m_emitter->GetSlotSoundIndex(slot));
        ASSERT_TRUE(m_emitter->IsSlotLoaded(slot));
    }
    std::vector<CSoundInstance*> Sounds() const { return SoundsOf(m_emitter); }
    CObjectEntity* Object(const CVec3& at)
    {
        auto* o = new CObjectEntity();
        // Kept in m_entities so that TearDown deletes it; a test that deletes an object itself has
        // to take it out of the list first.
        m_entities.push_back(o);
        o->SetPosition(at);
        return o;
    }
    // Frames until the emitter's sounds have all ended (at most five seconds).
    void PlayOut()
    {
        // 250 frames in five seconds make 20 ms a frame, so a default line of 1000 ms needs about
        // 50. The limit keeps a sound that never ends from hanging the test.
        for (int i = 0; i < 250 && !Sounds().empty(); ++i)
            Frame();
        ASSERT_TRUE(Sounds().empty());
    }

    CScriptSoundEmitter* m_emitter = nullptr;
    std::vector<CWorldEntity*> m_entities;
};

TEST_F(MissionAudioTest, AudioIdsPickTheBankAndSoundOfTheSlot)
{
    // A sound of -1 marks an id that stands for a whole bank instead of one line. Ids 2199 and
    // 2200 lie on either side of a bank border: 199 / 200 is 0 and gives bank 147, 200 / 200 is 1
    // and gives bank 148.
    struct Case {
        int32_t slot;
        int32_t id;
        int32_t bank;
        int32_t sound;
    } const cases[] = {
        {2, 1800, 352, -1}, {3, 1829, 339, -1}, {0, 1803, 291, -1}, {0, 2000, 147, 0},  {1, 2199, 147, 199},
        {2, 2200, 148, 0},  {3, 45400, 364, 0}, {0, kSpecial, 291, 0}, {1, kSpecial, 291, 2},
        {2, kSpecial, 291, 0}, {3, kSpecial, 291, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " id " << c.id);
        EXPECT_EQ(m_emitter->LoadSlot(c.slot, c.id), 1);
        EXPECT_EQ(m_emitter->GetSlotAudioId(c.slot), c.id);
        EXPECT_EQ(m_emitter->GetSlotBank(c.slot), c.bank);
        EXPECT_EQ(m_emitter->GetSlotSoundIndex(c.slot), c.sound);
        EXPECT_FALSE(m_emitter->IsSlotLoaded(c.slot)) << "nothing is in the bank slot yet";
        const int32_t bankSlot = CScriptSoundEmitter::kFirstBankSlot + c.slot;
        // A whole-bank id is met by the bank itself, a line id by a single-sound load of the same
        // bank and sound, so the two are installed differently.
        if (c.sound < 0)
            PlaceBank(bankSlot, c.bank, 3, 0);
        else
            PlaceLine(bankSlot, c.bank, c.sound);
        EXPECT_TRUE(m_emitter->IsSlotLoaded(c.slot));
        // Emptied so that a later case on the same slot does not start with this sound in place.
        EmptySlot(bankSlot);
    }

    // Ids without a line are refused and leave the slot as it was, the mended ids past the volume table too.
    ASSERT_EQ(m_emitter->LoadSlot(1, 2450), 1);
    // Several values sit right beside accepted ones: 1799 below 1800, 1999 below 2000, 45401 above
    // 45400. Others would change meaning if cut to 16 bits: -1 would become 0xffff, which is
    // kSpecial.
    for (const int32_t id : {1799, 0, -1, 1830, 1999, 45401, 0xfffe, 0x10000, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(m_emitter->LoadSlot(1, id), 0);
        EXPECT_EQ(m_emitter->GetSlotAudioId(1), 2450);
        EXPECT_EQ(m_emitter->GetSlotBank(1), 149);
        EXPECT_EQ(m_emitter->GetSlotSoundIndex(1), 50);
    }
}

TEST_F(MissionAudioTest, AWholeBankIsLoadedButNeverPlayedBySlot)
{
    ASSERT_EQ(m_emitter->LoadSlot(2, 1800), 1);
    EXPECT_FALSE(m_emitter->IsSlotLoaded(2));
    // Bank slot 28 belongs to slot 2 (26 + 2). Id 1800 needs bank 352 there, so bank 310 does not
    // count as loaded.
    PlaceBank(28, 310, 3, 0);
    EXPECT_FALSE(m_emitter->IsSlotLoaded(2)) << "another bank in the bank slot";
    PlaceBank(28, 352, 3, 0);
    EXPECT_TRUE(m_emitter->IsSlotLoaded(2));
    // The slot's sound index is -1, which names no single sound to start, so playing adds nothing
    // and the slot still reads as finished.
    m_emitter->PlaySlot(2);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_TRUE(m_emitter->HasSlotFinished(2));
}

TEST_F(MissionAudioTest, VolumeAndChannelOptionsBySlot)
{
    // The event volume is used as it is, -7 for kLine, except that -128 becomes 6.0 in slots 0 and
    // 1. The special id plays at -100 without options, even in slots 0 and 1, where a line gets
    // 0x0B00.
    struct Case {
        int32_t slot;
        int32_t id;
        float volume;
        uint16_t options;
    } const cases[] = {
        {0, kLine + 1, 6.0f, 0x0B00},  {1, kLine + 1, 6.0f, 0x0B00},  {2, kLine + 1, -128.0f, 0},
        {3, kLine + 1, -128.0f, 0},    {0, kLine, -7.0f, 0x0B00},     {3, kLine, -7.0f, 0},
        {0, kSpecial, -100.0f, 0},     {1, kSpecial, -100.0f, 0},     {2, kSpecial, -100.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " id " << c.id);
        LoadLine(c.slot, c.id);
        m_emitter->PlaySlot(c.slot);
        const std::vector<CSoundInstance*> sounds = Sounds();
        ASSERT_EQ(sounds.size(), 1u);
        const CSoundInstance* s = sounds[0];
        EXPECT_EQ(m_emitter->slots[c.slot].sound, s);
        EXPECT_EQ(s->bankSlot, 26 + c.slot);
        EXPECT_EQ(s->soundIndex, m_emitter->GetSlotSoundIndex(c.slot));
        EXPECT_EQ(s->volume, c.volume);
        // A line in slot 0 therefore carries 0x0B0F and one in slot 3 carries 0x000F.
        EXPECT_EQ(s->flags, 0x000F | c.options) << "never placed: listener-relative";
        EXPECT_EQ(s->distanceScale, 2.0f);
        EXPECT_EQ(s->speed, 1.0f);
        EXPECT_EQ(s->entity, nullptr);
        EXPECT_FALSE(m_emitter->HasSlotFinished(c.slot));
        // Clearing takes the sound off the emitter at once, but its channel may need some frames
        // to let go. The wait below matters to the next case, because a slot that still counts as
        // playing does not take a new id.
        m_emitter->ClearSlot(c.slot);
        EXPECT_TRUE(Sounds().empty());
        for (int frame = 0; frame < 10 && !m_emitter->HasSlotFinished(c.slot); ++frame)
            Frame();
        EXPECT_TRUE(m_emitter->HasSlotFinished(c.slot)) << "the stopped line has left its channel";
    }
}

TEST_F(MissionAudioTest, UnplacedSlotsPlayBeforeTheListenerAndPlacedOnesInTheWorld)
{
    // Both the origin and (-1000, -1000, -1000) stand for "no position", so setting either still
    // plays the line one unit ahead of the listener. One non-zero coordinate is enough to count as
    // placed, as (0, 0, 5) shows.
    struct Case {
        bool place;
        CVec3 at;
        bool relative;
        CVec3 played;
    } const cases[] = {
        {false, CVec3(0.0f, 0.0f, 0.0f), true, CVec3(0.0f, 1.0f, 0.0f)},
        {true, CVec3(0.0f, 0.0f, 0.0f), true, CVec3(0.0f, 1.0f, 0.0f)},
        {true, CVec3(-1000.0f, -1000.0f, -1000.0f), true, CVec3(0.0f, 1.0f, 0.0f)},
        {true, CVec3(0.0f, 0.0f, 5.0f), false, CVec3(0.0f, 0.0f, 5.0f)},
        {true, CVec3(12.0f, -3.0f, 0.0f), false, CVec3(12.0f, -3.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << " " << c.at.y << " " << c.at.z << " placed " << c.place);
        LoadLine(1, kLine);
        if (c.place)
            m_emitter->SetSlotPosition(1, c.at.x, c.at.y, c.at.z);
        // The answer is a pointer that is null for an unplaced slot, hence the ASSERT before it is
        // dereferenced.
        const CVec3* reported = m_emitter->GetSlotPosition(1);
        if (c.relative) {
            EXPECT_EQ(reported, nullptr);
        } else {
            ASSERT_NE(reported, nullptr);
            EXPECT_EQ(*reported, c.at);
        }
        m_emitter->PlaySlot(1);
        ASSERT_EQ(Sounds().size(), 1u);
        EXPECT_EQ((Sounds()[0]->flags & SOUND_LISTENER_RELATIVE) != 0, c.relative);
        EXPECT_EQ(Sounds()[0]->position, c.played);
        m_emitter->ClearSlot(1);
        EXPECT_EQ(m_emitter->GetSlotPosition(1), nullptr) << "a clear forgets the position";
        Frame();
    }

    // A new load forgets the position and the entity.
    m_emitter->SetSlotPosition(1, 4.0f, 4.0f, 4.0f);
    LoadLine(1, kLine);
    EXPECT_EQ(m_emitter->GetSlotPosition(1), nullptr);
}

TEST_F(MissionAudioTest, AnAttachedSlotFollowsItsEntityUntilPlaced)
{
    CObjectEntity* crate = Object(CVec3(3.0f, 4.0f, 0.0f));
    LoadLine(0, kLine);
    m_emitter->SetSlotPosition(0, 50.0f, 50.0f, 0.0f);
    m_emitter->AttachSlot(0, crate);
    EXPECT_EQ(m_emitter->GetSlotStoredPosition(0), CVec3(-1000.0f, -1000.0f, -1000.0f)) << "attaching unplaces";
    // Comparing addresses shows that the slot hands out the entity's own position, not a copy, so
    // the caller sees later moves through the same pointer.
    ASSERT_EQ(m_emitter->GetSlotPosition(0), &crate->GetPosition());
    m_emitter->PlaySlot(0);
    ASSERT_EQ(Sounds().size(), 1u);
    CSoundInstance* s = Sounds()[0];
    EXPECT_EQ(s->position, CVec3(3.0f, 4.0f, 0.0f));
    EXPECT_EQ(s->flags & SOUND_LISTENER_RELATIVE, 0);
    EXPECT_EQ(s->entity, nullptr) << "the sound itself follows nothing";

    // The sound has no entity of its own, so it moves only because the emitter passes the crate's
    // position on when a frame runs. The last round leaves it at (8, 4, 0).
    for (int i = 1; i <= 5; ++i) {
        crate->SetPosition(CVec3(3.0f + static_cast<float>(i), 4.0f, 0.0f));
        Frame();
        ASSERT_EQ(s->position, crate->GetPosition()) << "frame " << i;
    }
    m_emitter->SetSlotPosition(0, 20.0f, 0.0f, 0.0f);
    EXPECT_EQ(*m_emitter->GetSlotPosition(0), CVec3(20.0f, 0.0f, 0.0f));
    // The slot now reports (20, 0, 0), but a line already playing is not moved there: it keeps (8,
    // 4, 0) from the last followed frame.
    const CVec3 last = s->position;
    crate->SetPosition(CVec3(-9.0f, -9.0f, 0.0f));
    Frame();
    EXPECT_EQ(s->position, last) << "placed: the sound stays where it was";
    EXPECT_EQ(crate->CountTrackedPointers(), 0) << "placing lets go of the entity";

    // Each kind of entity attaches the same way through the facades.
    auto* ped = new CPedEntity(4);
    auto* car = new CVehicleEntity(1);
    m_entities.push_back(ped);
    m_entities.push_back(car);
    ped->SetPosition(CVec3(1.0f, 2.0f, 3.0f));
    car->GetFullMatrix().MakeIdentity();
    car->SetPosition(CVec3(4.0f, 5.0f, 6.0f));
    // The facades act on the shared CAudioSystem::script and not on m_emitter, which has already
    // let go of the crate.
    CAudioSystem::AttachMissionAudioToPed(0, ped);
    CAudioSystem::AttachMissionAudioToVehicle(1, car);
    CAudioSystem::AttachMissionAudioToObject(2, crate);
    EXPECT_EQ(*CAudioSystem::GetMissionAudioPosition(0), CVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(*CAudioSystem::GetMissionAudioPosition(1), CVec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(*CAudioSystem::GetMissionAudioPosition(2), CVec3(-9.0f, -9.0f, 0.0f));
    // The shared emitter outlives this test, so it has to release the three entities before
    // TearDown deletes them.
    CAudioSystem::script.Reset();
    for (int32_t slot = 0; slot < 3; ++slot)
        EXPECT_EQ(CAudioSystem::GetMissionAudioPosition(slot), nullptr);
    EXPECT_EQ(ped->CountTrackedPointers() + car->CountTrackedPointers() + crate->CountTrackedPointers(), 0);
}

TEST_F(MissionAudioTest, AnEntityDestroyedWhileItsLinePlaysIsNoLongerFollowed)
{
    CObjectEntity* crate = Object(CVec3(3.0f, 4.0f, 0.0f));
    LoadLine(0, kLine);
    m_emitter->AttachSlot(0, crate);
    m_emitter->PlaySlot(0);
    ASSERT_EQ(Sounds().size(), 1u);
    CSoundInstance* s = Sounds()[0];
    crate->SetPosition(CVec3(6.0f, 4.0f, 0.0f));
    Frame();
    // The crate is the sole entry, so clearing the list keeps TearDown from deleting it a second
    // time.
    m_entities.clear();
    delete crate;
    // Deleting the entity nulls the slot's tracked pointer, so the next frame has no entity to
    // read and the sound keeps its last position.
    EXPECT_EQ(m_emitter->slots[0].entity, nullptr);
    EXPECT_EQ(m_emitter->GetSlotPosition(0), nullptr);
    Frame();
    EXPECT_EQ(s->position, CVec3(6.0f, 4.0f, 0.0f)) << "the line plays on where the entity was";
    EXPECT_FALSE(m_emitter->HasSlotFinished(0));
    PlayOut();
    EXPECT_TRUE(m_emitter->HasSlotFinished(0));
}

TEST_F(MissionAudioTest, ASlotIsNotLoadedAgainWhileItPlays)
{
    // Slots 0 and 1: while their own line plays; a line that ends frees them.
    LoadLine(0, kLine);
    m_emitter->PlaySlot(0);
    // The refusal is a return of 0, and it leaves the slot's id untouched.
    EXPECT_EQ(m_emitter->LoadSlot(0, kLine + 1), 0);
    EXPECT_EQ(m_emitter->GetSlotAudioId(0), kLine);
    PlayOut();
    EXPECT_TRUE(m_emitter->HasSlotFinished(0));
    // The end of the line clears the slot's pointer to it, so no dangling sound is kept when the
    // next load comes.
    EXPECT_EQ(m_emitter->slots[0].sound, nullptr);
    EXPECT_EQ(m_emitter->LoadSlot(0, kLine + 1), 1);

    // Slots 2 and 3: while any sound of their bank slot plays, a script sound event's too.
    ASSERT_EQ(m_emitter->LoadSlot(2, 1800), 1);
    PlaceBank(28, 352, 3, 0);
    EXPECT_TRUE(m_emitter->HasSlotFinished(2));
    CDoorSoundEmitter other;
    // Another emitter plays sound 1 of bank slot 28, the one slot 2 uses. Slot 2 never started
    // that sound, yet it must not replace the bank under it.
    other.scratch.Init(28, 1, &other, 0, SOUND_EMITTER_UPDATES, 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    ASSERT_NE(List().AddSound(other.scratch), nullptr);
    EXPECT_FALSE(m_emitter->HasSlotFinished(2));
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        // A return of 1 does not mean here that the new id was taken. It is 1 while the sound
        // waits for a channel and 2 once it has one, and both times the slot keeps id 1800 and
        // bank 352.
        EXPECT_EQ(m_emitter->LoadSlot(2, 1801), frame == 0 ? 1 : 2) << "requested, then on a channel";
        EXPECT_EQ(m_emitter->GetSlotAudioId(2), 1800);
        EXPECT_EQ(m_emitter->GetSlotBank(2), 352);
        EXPECT_FALSE(m_emitter->HasSlotFinished(2));
        Frame();
    }
    EXPECT_EQ(m_emitter->LoadSlot(3, 1801), 1) << "slot 3 has its own bank slot";
    EXPECT_EQ(m_emitter->GetSlotAudioId(3), 1801);
    // The other emitter is a local object, so its sound is stopped before it goes out of scope.
    // The loop then gives the channel time to let go of the bank slot.
    List().StopEmitter(&other, true);
    for (int frame = 0; frame < 10 && !m_emitter->HasSlotFinished(2); ++frame)
        Frame();
    EXPECT_TRUE(m_emitter->HasSlotFinished(2));
    EXPECT_EQ(m_emitter->LoadSlot(2, 1801), 1);
    EXPECT_EQ(m_emitter->GetSlotAudioId(2), 1801);
    EXPECT_EQ(m_emitter->GetSlotBank(2), 310);

    // A line asked for before it is loaded plays nothing and is not remembered.
    ASSERT_EQ(m_emitter->LoadSlot(1, kLine), 1);
    m_emitter->PlaySlot(1);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_TRUE(m_emitter->HasSlotFinished(1));

    // While bank loading is suspended the request is dropped: the slot never loads until asked again.
    CAudioDevice::SuspendBankLoading();
    // The call still answers 1, so the return value alone does not promise a load. No ASSERT
    // stands between suspending and resuming, since leaving early would skip the resume.
    EXPECT_EQ(m_emitter->LoadSlot(1, kLine + 2), 1);
    EXPECT_FALSE(m_emitter->IsSlotLoaded(1));
    CAudioDevice::ResumeBankLoading();
}

TEST_F(MissionAudioTest, ASecondPlayStartsAnotherLineAndTheSlotFollowsTheNewOne)
{
    LoadLine(0, kLine);
    m_emitter->PlaySlot(0);
    Frame();
    m_emitter->PlaySlot(0);
    const std::vector<CSoundInstance*> sounds = Sounds();
    ASSERT_EQ(sounds.size(), 2u);
    CSoundInstance* second = m_emitter->slots[0].sound;
    // The order of the list is not assumed: the slot's own pointer tells which of the two sounds
    // is the newer one.
    EXPECT_TRUE(second == sounds[0] || second == sounds[1]);
    CSoundInstance* first = second == sounds[0] ? sounds[1] : sounds[0];
    // A sound that ends may clear the slot's pointer only if the slot refers to that very sound.
    // Otherwise the slot would read as finished while the second line still plays.
    first->End();
    EXPECT_EQ(m_emitter->slots[0].sound, second) << "the older line's end leaves the slot playing";
    second->End();
    EXPECT_TRUE(m_emitter->HasSlotFinished(0));
}

TEST_F(MissionAudioTest, SlotNumbersOutsideTheFourAreIgnored)
{
    LoadLine(0, kLine);
    m_emitter->SetSlotPosition(0, 1.0f, 2.0f, 3.0f);
    CObjectEntity* crate = Object(CVec3(5.0f, 5.0f, 5.0f));
    // Some values would reach a real slot if narrowed: 0x10000 cut to 16 bits is 0, the slot
    // prepared above. The checks after the loop would then find its position changed.
    for (const int32_t slot : {-1, 4, 5, 255, 0x10000, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(m_emitter->LoadSlot(slot, kLine), 0);
        EXPECT_EQ(CAudioSystem::LoadMissionAudio(slot, kLine), 0);
        // A slot out of range reads as both loaded and finished, so a caller that waits for either
        // answer does not wait forever.
        EXPECT_TRUE(m_emitter->IsSlotLoaded(slot));
        EXPECT_TRUE(m_emitter->HasSlotFinished(slot));
        m_emitter->PlaySlot(slot);
        m_emitter->SetSlotPosition(slot, 9.0f, 9.0f, 9.0f);
        m_emitter->AttachSlot(slot, crate);
        CAudioSystem::SetMissionAudioPosition(slot, CVec3(9.0f, 9.0f, 9.0f));
        CAudioSystem::AttachMissionAudioToVehicle(slot, crate);
        m_emitter->ClearSlot(slot);
        EXPECT_EQ(m_emitter->GetSlotAudioId(slot), 0);
        EXPECT_EQ(m_emitter->GetSlotPosition(slot), nullptr);
        EXPECT_EQ(CAudioSystem::GetMissionAudioPosition(slot), nullptr);
        m_emitter->RestoreSlot(slot, CVec3(9.0f, 9.0f, 9.0f), kLine, 147, 0);
    }
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(crate->CountTrackedPointers(), 0);
    EXPECT_EQ(*m_emitter->GetSlotPosition(0), CVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(m_emitter->GetSlotAudioId(0), kLine);
    for (int32_t slot = 1; slot < 4; ++slot)
        EXPECT_EQ(m_emitter->GetSlotPosition(slot), nullptr);
}

TEST_F(MissionAudioTest, ResetStopsEverySlotAndKeepsWhatWasLoaded)
{
    CObjectEntity* crate = Object(CVec3(5.0f, 5.0f, 5.0f));
    LoadLine(0, kLine);
    LoadLine(3, kLine + 1);
    m_emitter->AttachSlot(0, crate);
    m_emitter->SetSlotPosition(3, 2.0f, 2.0f, 2.0f);
    m_emitter->PlaySlot(0);
    m_emitter->PlaySlot(3);
    // Set to values that show what Reset touches: loopActive and followUpPlayed go back to 0 and
    // fadeState to 2.0, while alternateToggle and keepAliveVolume stay as they are here.
    m_emitter->loopActive = 1;
    m_emitter->followUpPlayed = 1;
    m_emitter->alternateToggle = 1;
    m_emitter->keepAliveVolume = -3.0f;
    m_emitter->fadeState = 1.0f;
    // The crate is now tracked by slot 0 and by loopEntity, so the count of 0 at the end needs
    // both to be released.
    TrackRef(m_emitter->loopEntity, crate);
    m_emitter->Reset();
    EXPECT_TRUE(Sounds().empty());
    for (int32_t slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(m_emitter->slots[slot].sound, nullptr);
        EXPECT_EQ(m_emitter->slots[slot].entity, nullptr);
        EXPECT_EQ(m_emitter->GetSlotStoredPosition(slot), CVec3(-1000.0f, -1000.0f, -1000.0f));
    }
    // The ids and sound indexes survive, in step with the lines that are still in the bank slots.
    EXPECT_EQ(m_emitter->GetSlotAudioId(0), kLine);
    EXPECT_EQ(m_emitter->GetSlotAudioId(3), kLine + 1);
    EXPECT_EQ(m_emitter->GetSlotSoundIndex(3), 1);
    EXPECT_EQ(m_emitter->loopActive, 0);
    EXPECT_EQ(m_emitter->followUpPlayed, 0);
    EXPECT_EQ(m_emitter->loopEntity, nullptr);
    EXPECT_EQ(m_emitter->fadeState, 2.0f);
    EXPECT_EQ(m_emitter->alternateToggle, 1);
    EXPECT_EQ(m_emitter->keepAliveVolume, -3.0f);
    EXPECT_EQ(crate->CountTrackedPointers(), 0);
    EXPECT_TRUE(m_emitter->IsSlotLoaded(0)) << "the bank slot keeps its line";
}

TEST_F(MissionAudioTest, ARestoredSlotKeepsItsIdAndPlaceAndPlaysWhenLoaded)
{
    // Restoring sets the slot's id, place, bank and sound but brings no sound with it, so the slot
    // reads as not loaded until bank slot 27 (26 + 1) holds sound 1 of bank 147.
    m_emitter->RestoreSlot(1, CVec3(7.0f, 8.0f, 9.0f), kLine + 1, 147, 1);
    EXPECT_EQ(m_emitter->GetSlotAudioId(1), kLine + 1);
    EXPECT_EQ(m_emitter->GetSlotBank(1), 147);
    EXPECT_EQ(m_emitter->GetSlotSoundIndex(1), 1);
    EXPECT_EQ(m_emitter->GetSlotStoredPosition(1), CVec3(7.0f, 8.0f, 9.0f));
    EXPECT_TRUE(m_emitter->HasSlotFinished(1));
    EXPECT_FALSE(m_emitter->IsSlotLoaded(1));
    PlaceLine(27, 147, 1);
    m_emitter->PlaySlot(1);
    ASSERT_EQ(Sounds().size(), 1u);
    EXPECT_EQ(Sounds()[0]->position, CVec3(7.0f, 8.0f, 9.0f));
    // No volume is passed when restoring. It is worked out from the id on playing: kLine + 1 has
    // -128, which slot 1 turns into 6.0.
    EXPECT_EQ(Sounds()[0]->volume, 6.0f);
}

// The radio ducks under mission speech of slot 0 or 1 that plays unplaced or within 15 units of the listener.
TEST_F(MissionAudioTest, TheRadioDucksUnderNearbyMissionSpeech)
{
    // Both volumes belong to the device and not to this test, so they are saved here and put back
    // at the end.
    const float music = CAudioDevice::GetMusicVolume(), effects = CAudioDevice::GetEffectsVolume();
    CAudioDevice::SetMusicVolume(1.0f);
    CAudioDevice::SetEffectsVolume(1.0f);
    CRadio::SetFilterEnabled(false);
    CObjectEntity* crate = Object(CVec3(0.0f, 10.0f, 0.0f));
    CScriptSoundEmitter& script = CAudioSystem::script;
    // The distances lie on both sides of 15: 14 and the crate at 10 duck the radio, 16 does not.
    // The other cases without ducking are a line that has ended, id 0 although its sound plays,
    // and slots 2 and 3.
    struct Case {
        int32_t slot;
        int32_t id;
        int32_t place;   // 0 unplaced, 1 at the point, 2 on the crate
        CVec3 at;
        bool ends;
        bool ducks;
    } const cases[] = {
        {0, kLine, 0, CVec3(0.0f, 0.0f, 0.0f), false, true},
        {1, kLine, 1, CVec3(0.0f, 14.0f, 0.0f), false, true},
        {1, kLine, 1, CVec3(0.0f, 0.0f, 16.0f), false, false},
        {0, kLine, 2, CVec3(0.0f, 0.0f, 0.0f), false, true},
        {0, kLine, 0, CVec3(0.0f, 0.0f, 0.0f), true, false},
        {0, 0, 0, CVec3(0.0f, 0.0f, 0.0f), false, false},
        {2, kLine, 0, CVec3(0.0f, 0.0f, 0.0f), false, false},
        {3, kSpecial, 0, CVec3(0.0f, 0.0f, 0.0f), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " id " << c.id << " place " << c.place);
        // Stops the line of the case before, which could otherwise go on ducking the radio in this
        // one.
        script.Reset();
        // Id 0 has no line: the slot is put back as a load would leave it, with the id's sound.
        if (c.id == 0)
            script.RestoreSlot(c.slot, CVec3(-1000.0f, -1000.0f, -1000.0f), 0, 147, 0);
        else
            ASSERT_EQ(script.LoadSlot(c.slot, c.id), 1);
        PlaceLine(26 + c.slot, script.GetSlotBank(c.slot), script.GetSlotSoundIndex(c.slot));
        if (c.place == 1)
            script.SetSlotPosition(c.slot, c.at.x, c.at.y, c.at.z);
        else if (c.place == 2)
            script.AttachSlot(c.slot, crate);
        script.PlaySlot(c.slot);
        // Has to hold before the End call below, which goes through the slot's sound pointer.
        ASSERT_FALSE(script.HasSlotFinished(c.slot));
        if (c.ends)
            script.slots[c.slot].sound->End();
        // Both values are static, so they are zeroed to make a case independent of the one before.
        // A single update then gives -4, or -13 when ducked, which is 9 lower.
        CRadio::duckLevel = CRadio::duckStep = 0.0f;
        EXPECT_FLOAT_EQ(CRadio::UpdateVolume(), c.ducks ? -13.0f : -4.0f);
    }
    script.Reset();
    CAudioDevice::SetMusicVolume(music);
    CAudioDevice::SetEffectsVolume(effects);
}

} // namespace
