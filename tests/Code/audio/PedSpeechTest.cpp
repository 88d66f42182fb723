/*
 * Tests how a ped's voice emitter accepts, refuses, loads, plays and ends spoken lines. A request
 * passes a series of gates and then takes one of six static speech slots; LoadLine imitates the
 * arrival of its data, and UpdateSpeechSlots moves the slot from requested through loaded to
 * playing, until the end of the sound or StopSpeech frees it. Slots, repeat timers, voice data and
 * several game flags are static and shared by all peds, so the fixture resets them before and
 * after each test. A test that repeats a context must also stop the line and clear the timers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "AudioEmitterFixture.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/PedConversation.h"
#include "Code/audio/PedVoiceEmitter.h"
#include "Code/audio/SpeechVoiceData.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Index in the model store under which the fixture registers its own model, so that peds with this
// m_modelIndex find their voice there.
constexpr int32_t kSpeechModel = 5100;
constexpr int16_t kGreeting = 100;
constexpr int16_t kOtherGreeting = 101;
// Loaded as the volumes of events 52 and 53 in SetUp and used again in the expected volumes, so
// the two cannot drift apart.
constexpr int16_t kEventTable52 = -4;
constexpr int16_t kEventTable53 = -7;

// Small voice data: contexts 100, 101, 21, 337 and the pain lines 340..358 use row 0 (type 0 and the player's
// type) and row 1 (the others); voice 3 of type 0 has the five lines 10..14, the other voices of row 0 line 0..1.
class PedSpeechTest : public AudioEmitterTest {
protected:
    // Reset must come before the data is filled in, and the model must be registered before the
    // first Ped call, since Setup takes the voice from it.
    void SetUp() override
    {
        AudioEmitterTest::SetUp();
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        LoadEventVolumes({{52, kEventTable52}, {53, kEventTable53}, {2005, -2}});
        CSpeechVoiceData::Reset();
        CSpeechVoiceData& data = CSpeechVoiceData::Get();
        // The listed contexts get row 0 in each of their columns, so one row of lines serves every
        // voice type. Contexts outside the list, such as 5, keep what Reset left and have no
        // lines, which the gate test relies on.
        for (SpeechContextRow& row : data.contexts) {
            const int32_t c = row.context;
            const bool used = c == kGreeting || c == kOtherGreeting || c == 21 || c == 13 || c == 337 ||
                              (c >= 340 && c <= 358);
            if (used)
                for (int16_t& r : row.rows)
                    r = 0;
        }
        for (int32_t voice = 0; voice < 209; ++voice)
            data.SetLine(0, 0, voice, 0, 1);
        // Has to follow the loop above, which gives voice 3 the range 0..1 like the others. Five
        // lines for this voice are what the repetition test counts.
        data.SetLine(0, 0, 3, 10, 14);
        for (int32_t type = 1; type < 5; ++type)
            for (int32_t voice = 0; voice < CSpeechVoiceData::kVoiceCounts[type]; ++voice)
                data.SetLine(type, 0, voice, 0, 1);
        for (int32_t variant = 0; variant < 3; ++variant)
            data.SetPainLine(0, variant, static_cast<int16_t>(20 * variant), static_cast<int16_t>(20 * variant + 3));
        CPedVoiceEmitter::ResetSpeechState();
        CPedConversation::ms_ped = PedConversation{};
        CPedConversation::ms_player = PlayerConversation{};
        // Ordinary model with voices 3 to 5, starting at 3. Tests change these fields before
        // calling Ped, because a ped reads them once in Setup.
        model.voiceType = 0;
        model.firstVoice = 3;
        model.lastVoice = 5;
        model.nextVoice = 3;
        model.pedType = 4;
        // The store gets the address of a fixture member, so TearDown has to clear the entry
        // before the fixture is destroyed.
        CModelDefStore::ms_models[kSpeechModel] = &model;
    }
    void TearDown() override
    {
        CModelDefStore::ms_models[kSpeechModel] = nullptr;
        CPlayerRecord::ms_players[0].ped = nullptr;
        for (CWorldEntity* e : m_entities)
            delete e;
        m_entities.clear();
        CPedVoiceEmitter::ResetSpeechState();
        CPedConversation::ms_ped = PedConversation{};
        CPedConversation::ms_player = PlayerConversation{};
        CSpeechVoiceData::Reset();
        // The game flags are put back here as well as in the gate test, because a failed ASSERT
        // leaves a test before its own clean-up.
        CGameCamera::cinemaBorders = false;
        CTwoPlayerGame::restartState = CTwoPlayerGame::kRestartNone;
        CResourceStreamer::SetMissingModelThisFrame(false);
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        AudioEmitterTest::TearDown();
    }

    // A ped of the speech model near the listener, its voice taken from the model.
    CPedEntity* Ped(int32_t type = 4, const CVec3& at = CVec3(0.0f, 2.0f, 0.0f))
    {
        // The model index has to be set before Setup. Each call also moves the model's nextVoice
        // on, so the order in which peds are made decides their voices. The default position is 2
        // units from the listener, well inside the 40 unit limit.
        auto* p = new CPedEntity(type);
        p->m_modelIndex = kSpeechModel;
        p->SetPosition(at);
        p->voiceEmitter.Setup(p);
        m_entities.push_back(p);
        return p;
    }
    // Speaks with event 52 and a probability of 1, so that a refusal is never due to the draw. The
    // result is -1 when refused and 0 or more when the line was accepted.
    static int16_t Say(CPedEntity* p, int16_t context, int32_t delayMs = 0, bool force = false)
    {
        return p->voiceEmitter.Speak(52, context, delayMs, force, false, false, 1.0f);
    }
    // The requested line of a speech slot placed into its bank slot as a single sound.
    static void LoadLine(int32_t slot)
    {
        // Speech slot n loads into bank slot 20 + n. The bank and the single sound number are
        // copied from the request, so that the slot update recognises the data as the line it
        // waits for. The sound is 22050 samples at 22050 Hz, which is 1000 ms, and loopStart -1
        // means that it ends by itself.
        const SpeechSlot& s = CPedVoiceEmitter::speechSlots[slot];
        BankSlotState& state = CAudioDevice::bankLoader->slots[20 + slot];
        state.Clear();
        const std::vector<int16_t> pcm = Ramp(22050, -10000, 1);
        LoadedSound sound;
        sound.buffer = new CAlBuffer(pcm.data(), 44100, 22050, 1);
        sound.rate = 22050;
        sound.lengthMs = 1000;
        sound.loopStart = -1;
        sound.loopRate = 22050;
        state.Append(sound);
        state.bank = s.bank;
        state.singleSound = static_cast<uint16_t>(s.soundIndex);
    }
    // Clears the shared repeat times so that a context can be said again at once. The times of
    // pain lines are kept per ped and are not touched; tests get round those with a new ped.
    static void ForgetTimers()
    {
        for (uint32_t& t : CPedVoiceEmitter::SpeechContextTimers)
            t = 0;
    }
    // The cast is unchecked: secondary task slot 3 must hold the face expression task, as it does
    // for a ped made by this fixture.
    static CTaskComplexFaceExpressions* Faces(CPedEntity* p)
    {
        return static_cast<CTaskComplexFaceExpressions*>(p->mind->taskManager.GetSecondary(3));
    }

    CPedModelDef model;
    std::vector<CWorldEntity*> m_entities;
};

TEST_F(PedSpeechTest, FiveLinesAreAllSaidBeforeOneRepeatsAndThenTheOldestComesBack)
{
    CPedEntity* ped = Ped();
    ASSERT_EQ(ped->voiceEmitter.voiceIndex, 3);
    std::vector<int16_t> said;
    // StopSpeech frees the slot and ForgetTimers lifts the repeat time, so the choice of line
    // depends on nothing but the record of lines already said. That record survives both calls,
    // which is what makes the sixth line equal the first. The bank is 429 plus the voice, here
    // 432.
    for (int32_t i = 0; i < 6; ++i) {
        ASSERT_GE(Say(ped, kGreeting), 0) << i;
        EXPECT_EQ(ped->voiceEmitter.bank, 429 + 3);
        said.push_back(ped->voiceEmitter.soundIndex);
        ped->voiceEmitter.StopSpeech();
        ForgetTimers();
    }
    const std::set<int16_t> firstFive(said.begin(), said.begin() + 5);
    EXPECT_EQ(firstFive, (std::set<int16_t>{10, 11, 12, 13, 14}));
    EXPECT_EQ(said[5], said[0]) << "the line spoken longest ago";
}

// The fourth ped wraps round to voice 3 because lastVoice is 5.
TEST_F(PedSpeechTest, PedsOfAModelTakeItsVoicesInTurnAndSpecialModelsTheirOwn)
{
    std::vector<int16_t> voices;
    for (int32_t i = 0; i < 4; ++i)
        voices.push_back(Ped()->voiceEmitter.voiceIndex);
    EXPECT_EQ(voices, (std::vector<int16_t>{3, 4, 5, 3}));
    model.pedType = 5;
    EXPECT_TRUE(Ped()->voiceEmitter.IsFemale());

    // A special model finds its voice by name.
    model.voiceType = 5;
    // The key is made from the upper-cased name, so "speaker" here matches the entry "SPEAKER". An
    // entry holds the name, the voice, the voice type and whether it is female; type and voice are
    // taken from it and not from the model's range.
    model.nameKey = NameKeyUpperCase("speaker");
    CSpeechVoiceData::Get().specialVoices = {{"SPEAKER", 7, 3, 1}};
    CPedEntity* special = Ped();
    EXPECT_EQ(special->voiceEmitter.voiceType, 3);
    EXPECT_EQ(special->voiceEmitter.voiceIndex, 7);
    EXPECT_TRUE(special->voiceEmitter.IsFemale());
    // A voice of -1 marks a special model that does not speak, and the emitter then stays
    // inactive, as it does for voiceType 6.
    CSpeechVoiceData::Get().specialVoices = {{"SPEAKER", -1, 3, 0}};
    EXPECT_FALSE(Ped()->voiceEmitter.active) << "a special entry without a voice";
    model.voiceType = 6;
    EXPECT_FALSE(Ped()->voiceEmitter.active);
}

TEST_F(PedSpeechTest, PainLinesCutOtherLinesButNotEachOther)
{
    struct Case {
        int16_t first, second;
        int16_t heard;   // the line afterwards
    };
    // The contexts are not equal: 342 cuts a greeting but not vice versa, 342 holds against 343,
    // and 358 gives way to 342 although it belongs to the same range. Context 13 also cuts a
    // greeting. A refused second line must leave the first one untouched.
    const Case cases[] = {
        {kGreeting, 342, 342}, {342, 343, 342},     {358, 342, 342},
        {kGreeting, kOtherGreeting, kGreeting},     {342, kGreeting, 342}, {kGreeting, 13, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        CPedEntity* ped = Ped();
        ASSERT_GE(Say(ped, c.first), 0);
        // The result is not checked because some rows expect a refusal; what matters is the
        // context the emitter is left with.
        Say(ped, c.second);
        EXPECT_EQ(ped->voiceEmitter.context, c.heard);
        EXPECT_TRUE(ped->IsSpeaking());
        ped->voiceEmitter.StopSpeech();
        ForgetTimers();
    }
}

TEST_F(PedSpeechTest, RepeatTimesAreSharedForContextsAndPerPedForPain)
{
    CPedEntity* a = Ped();
    CPedEntity* b = Ped();
    const uint32_t t = CFrameClock::gameTimeMs;
    ASSERT_GE(Say(a, 21), 0);
    const uint32_t until = CPedVoiceEmitter::SpeechContextTimers[21];
    // The repeat time of context 21 is 20 s plus a random 1..1000 ms. At t + 20000 it is therefore
    // still running whatever was drawn, and at t + 21000 it has run out whatever was drawn, so
    // both checks hold for any draw.
    EXPECT_GE(until, t + 20001);
    EXPECT_LE(until, t + 21000);
    CFrameClock::gameTimeMs = t + 20000;
    EXPECT_EQ(Say(b, 21), -1) << "nobody says it again within 20 s";
    CFrameClock::gameTimeMs = t + 21000;
    EXPECT_GE(Say(b, 21), 0);

    // A pain line waits only for the ped that said it.
    a->voiceEmitter.StopSpeech();
    b->voiceEmitter.StopSpeech();
    ASSERT_GE(Say(a, 342), 0);
    a->voiceEmitter.StopSpeech();
    EXPECT_EQ(Say(a, 342), -1);
    EXPECT_GE(Say(b, 342), 0);
    // The shared entry of 342 stays 0 although two peds have said it, which shows that the wait of
    // the first ped is kept with that ped.
    EXPECT_EQ(CPedVoiceEmitter::SpeechContextTimers[342], 0u);
}

TEST_F(PedSpeechTest, TheGatesRefuseWithMinusOne)
{
    // Each row changes one condition of a ped that could otherwise speak, so a refusal points at a
    // single gate. Several gates appear twice, once with a context that is stopped and once with
    // one that passes, such as 13 under cut-scene bars or 342 while dying.
    struct Case {
        const char* what;
        std::function<void(CPedEntity*)> set;
        int16_t context;
        bool says;
    };
    const Case cases[] = {
        {"as placed", [](CPedEntity*) {}, kGreeting, true},
        {"speech disabled", [](CPedEntity*) { CPedVoiceEmitter::DisableSpeech(); }, kGreeting, false},
        {"muted for all", [](CPedEntity* p) { p->voiceEmitter.MuteAll(false); }, kGreeting, false},
        {"cut-scene bars", [](CPedEntity*) { CGameCamera::cinemaBorders = true; }, kGreeting, false},
        {"cut-scene bars, context 13", [](CPedEntity*) { CGameCamera::cinemaBorders = true; }, 13, true},
        {"a player busted", [](CPedEntity*) { CTwoPlayerGame::restartState = CTwoPlayerGame::kRestartBusted; },
         kGreeting, false},
        {"a player wasted", [](CPedEntity*) { CTwoPlayerGame::restartState = CTwoPlayerGame::kRestartWasted; },
         kGreeting, true},
        {"muted", [](CPedEntity* p) { p->voiceEmitter.Mute(false); }, kGreeting, false},
        {"streamer busy", [](CPedEntity*) { CResourceStreamer::SetMissingModelThisFrame(true); }, kGreeting, false},
        {"streamer busy, priority context", [](CPedEntity*) { CResourceStreamer::SetMissingModelThisFrame(true); },
         13, true},
        {"40 units away", [](CPedEntity* p) { p->SetPosition(CVec3(40.0f, 0.0f, 0.0f)); }, kGreeting, true},
        {"41 units away", [](CPedEntity* p) { p->SetPosition(CVec3(41.0f, 0.0f, 0.0f)); }, kGreeting, false},
        {"dying", [](CPedEntity* p) { p->pedState = PED_DIE; }, kGreeting, false},
        {"dying, pain", [](CPedEntity* p) { p->pedState = PED_DIE; }, 342, true},
        {"a running repeat time", [](CPedEntity*) { CPedVoiceEmitter::SpeechContextTimers[kGreeting] = 200000; },
         kGreeting, false},
        {"no lines for the context", [](CPedEntity*) {}, 5, false},
        {"weather 9 too weak for 357", [](CPedEntity*) {}, 357, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The ped has to exist before set runs, because many rows change the ped or its emitter.
        CPedEntity* ped = Ped();
        c.set(ped);
        const int16_t result = Say(ped, c.context);
        EXPECT_EQ(result >= 0, c.says);
        EXPECT_EQ(ped->IsSpeaking(), c.says);
        if (!c.says) {
            EXPECT_EQ(result, -1);
        }
        // ResetSpeechState lifts the disabled speech, the mute for all and the running timer of
        // earlier rows; without it and the three flags below, one row would silence those after
        // it.
        ped->voiceEmitter.StopSpeech();
        CPedVoiceEmitter::ResetSpeechState();
        CGameCamera::cinemaBorders = false;
        CTwoPlayerGame::restartState = CTwoPlayerGame::kRestartNone;
        CResourceStreamer::SetMissingModelThisFrame(false);
    }
    CPedEntity* ped = Ped();
    ped->voiceEmitter.Mute(false);
    // The force argument gets past a mute of this ped, but not past everything: Speak still
    // refuses event 53, and a probability of 0 still fails the draw.
    EXPECT_GE(Say(ped, kGreeting, 0, true), 0) << "forced past the mute";
    EXPECT_EQ(ped->voiceEmitter.Speak(53, kOtherGreeting, 0, true, false, false, 1.0f), -1) << "event 53";
    EXPECT_EQ(ped->voiceEmitter.Speak(52, 357, 0, true, false, false, 0.0f), -1) << "the draw fails";
}

TEST_F(PedSpeechTest, FiveSlotsServeThePedsInTurnAndThePlayerHasTheSixth)
{
    std::vector<int16_t> slots;
    for (int32_t i = 0; i < 5; ++i) {
        CPedEntity* p = Ped();
        // Different pain contexts at the same moment, none of them stopped, so each ped keeps its
        // slot. With slots 0..4 taken a sixth street ped is refused, although the player's slot 5
        // is still free.
        ASSERT_GE(Say(p, static_cast<int16_t>(340 + i)), 0) << i;
        slots.push_back(p->voiceEmitter.speechSlot);
        EXPECT_EQ(CPedVoiceEmitter::speechSlots[slots.back()].state, SpeechSlot::kRequested);
    }
    EXPECT_EQ(slots, (std::vector<int16_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Say(Ped(), 345), -1) << "no slot free";

    CPedEntity* player = Ped(0);
    // Setup gave this ped an ordinary voice from the model, so the player's voice type is set by
    // hand. The first attempt fails since the ped is not yet registered as player 0.
    player->voiceEmitter.voiceType = 2;
    player->voiceEmitter.voiceIndex = 0;
    EXPECT_EQ(Say(player, kGreeting), -1) << "only player 0's ped has the player's voice";
    CPlayerRecord::ms_players[0].ped = player;
    CPlayerRecord::currentPlayer = 0;
    ASSERT_GE(Say(player, kGreeting), 0);
    EXPECT_EQ(player->voiceEmitter.speechSlot, 5);
    EXPECT_EQ(player->voiceEmitter.bank, 690);
    EXPECT_EQ(CPedVoiceEmitter::PlayerSpeaking, 1);
    // The player's voice is 3 dB above the event's volume: -4 + 3 = -1 dB.
    EXPECT_FLOAT_EQ(player->voiceEmitter.volume, kEventTable52 + 3.0f);
    player->voiceEmitter.StopSpeech();
    EXPECT_EQ(CPedVoiceEmitter::PlayerSpeaking, 0);
    EXPECT_EQ(CPedVoiceEmitter::speechSlots[5].state, SpeechSlot::kFree);
}

TEST_F(PedSpeechTest, ADelayedLineStartsOnceLoadedAndItsTimeHasCome)
{
    struct Case {
        uint32_t loadedAt;   // ms after the request
        uint32_t startsAt;
    };
    // A line starts at the later of request time plus delay and load time. With a delay of 1500
    // ms, data that arrives at 1000 waits in the loaded state until 1500, while data that arrives
    // at 2000 plays in the same update and is never seen as merely loaded.
    for (const Case& c : {Case{1000, 1500}, Case{2000, 2000}}) {
        SCOPED_TRACE(c.loadedAt);
        CPedEntity* ped = Ped();
        const uint32_t t = CFrameClock::gameTimeMs;
        ASSERT_GE(Say(ped, kGreeting, 1500), 0);
        const int16_t slot = ped->voiceEmitter.speechSlot;
        for (uint32_t ms = 0; ms <= 2500; ms += 50) {
            CFrameClock::gameTimeMs = t + ms;
            if (ms == c.loadedAt)
                LoadLine(slot);
            // The data is placed before the slots are updated, so the step at loadedAt already
            // sees it. The clock is set by hand in steps of 50 ms, which both times are multiples
            // of.
            CPedVoiceEmitter::UpdateSpeechSlots();
            const uint16_t expected = ms >= c.startsAt   ? SpeechSlot::kPlaying
                                      : ms >= c.loadedAt ? SpeechSlot::kLoaded
                                                         : SpeechSlot::kRequested;
            ASSERT_EQ(CPedVoiceEmitter::speechSlots[slot].state, expected) << ms;
        }
        ped->voiceEmitter.StopSpeech();
        ForgetTimers();
    }
}

TEST_F(PedSpeechTest, ALinePlaysAtThePedTalksAndFreesItsSlotAtTheEnd)
{
    CPedEntity* ped = Ped();
    ASSERT_GE(Say(ped, kGreeting), 0);
    const int16_t slot = ped->voiceEmitter.speechSlot;
    LoadLine(slot);
    CPedVoiceEmitter::UpdateSpeechSlots();
    const std::vector<CSoundInstance*> sounds = SoundsOf(&ped->voiceEmitter);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->bankSlot, 20 + slot);
    EXPECT_EQ(sounds[0]->flags, 0x0006);
    EXPECT_FLOAT_EQ(sounds[0]->volume, kEventTable52);
    EXPECT_FLOAT_EQ(sounds[0]->distanceScale, 2.0f);
    EXPECT_EQ(sounds[0]->position, ped->GetPosition());
    EXPECT_EQ(Faces(ped)->requestedKind, CTaskComplexFaceExpressions::kTalkKind);
    EXPECT_EQ(Faces(ped)->requestedDuration, 2800);

    // The line follows the ped, and its end frees the slot and stops the face.
    ped->SetPosition(CVec3(1.0f, 3.0f, 0.0f));
    Frame();
    EXPECT_EQ(sounds[0]->position, ped->GetPosition());
    // Gives the face task a running child, so that the end of the line has an expression to stop.
    Faces(ped)->SetChild(new CTaskSimpleFaceExpression(7, 2800));
    // The line lasts 1000 ms, and 80 frames of 20 ms allow 1600. The limit keeps the test from
    // hanging if the line never ends; the checks below would then fail.
    for (int32_t i = 0; i < 80 && ped->IsSpeaking(); ++i)
        Frame(20);
    EXPECT_FALSE(ped->IsSpeaking());
    EXPECT_EQ(CPedVoiceEmitter::speechSlots[slot].state, SpeechSlot::kFree);
    EXPECT_EQ(ped->voiceEmitter.speechSlot, -1);
    EXPECT_TRUE(Faces(ped)->stopRequested);
}

TEST_F(PedSpeechTest, MuttersAndThePlayersVehicleChangeHowALinePlays)
{
    // 337 is said quieter and leaves the face alone.
    CPedEntity* ped = Ped();
    // A marker that no talk request would leave behind, so the check after playback shows that the
    // face was not asked to do anything.
    Faces(ped)->requestedKind = -1;
    ASSERT_GE(Say(ped, 337), 0);
    EXPECT_FLOAT_EQ(ped->voiceEmitter.volume, kEventTable52 - 6.0f);
    LoadLine(ped->voiceEmitter.speechSlot);
    CPedVoiceEmitter::UpdateSpeechSlots();
    EXPECT_EQ(Faces(ped)->requestedKind, -1);
    ped->voiceEmitter.StopSpeech();

    // In the player's vehicle a line plays listener-relative at +3 dB.
    auto* car = new CVehicleEntity;
    m_entities.push_back(car);
    CPedEntity* player = Ped(0);
    CPlayerRecord::ms_players[0].ped = player;
    CPlayerRecord::currentPlayer = 0;
    player->vehicle = car;
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CPedEntity* passenger = Ped();
    passenger->vehicle = car;
    passenger->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    ASSERT_GE(Say(passenger, kOtherGreeting), 0);
    EXPECT_EQ(passenger->voiceEmitter.play2D, 1);
    LoadLine(passenger->voiceEmitter.speechSlot);
    CPedVoiceEmitter::UpdateSpeechSlots();
    const std::vector<CSoundInstance*> sounds = SoundsOf(&passenger->voiceEmitter);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->flags, 0x0307);
    // The +3 dB stands in place of the event's -4 dB and is not added to it. The position is one
    // unit in front of the listener, not the passenger's place at 2 units.
    EXPECT_FLOAT_EQ(sounds[0]->volume, 3.0f);
    EXPECT_EQ(sounds[0]->position, CVec3(0.0f, 1.0f, 0.0f));
    // The car comes before these two peds in m_entities and is deleted first in TearDown, so they
    // must not still point to it.
    player->vehicle = nullptr;
    passenger->vehicle = nullptr;
}

TEST_F(PedSpeechTest, AScriptLineTakesItsSoundFromTheAudioId)
{
    CPedEntity* ped = Ped();
    // The two refused calls leave the emitter silent, so the same ped can be used for the accepted
    // one. Script lines need event 53, the reverse of Speak, which refuses it.
    ped->voiceEmitter.SayScriptLine(53, 1800, false, false, false);
    EXPECT_FALSE(ped->IsSpeaking()) << "a whole bank is no line";
    ped->voiceEmitter.SayScriptLine(52, 2005, false, false, false);
    EXPECT_FALSE(ped->IsSpeaking()) << "event 52";
    ped->voiceEmitter.SayScriptLine(53, 2005, false, true, false);
    ASSERT_TRUE(ped->IsSpeaking());
    // Audio id 2005 resolves to bank 147, sound 5. The line belongs to no speech context, hence
    // -1, and its volume comes from event 53 although the table also has an entry of -2 for 2005.
    EXPECT_EQ(ped->voiceEmitter.bank, 147);
    EXPECT_EQ(ped->voiceEmitter.soundIndex, 5);
    EXPECT_EQ(ped->voiceEmitter.context, -1);
    EXPECT_FLOAT_EQ(ped->voiceEmitter.volume, kEventTable53);
    const SpeechSlot& slot = CPedVoiceEmitter::speechSlots[ped->voiceEmitter.speechSlot];
    EXPECT_EQ(slot.state, SpeechSlot::kRequested);
    // A script line carries no delay, so its start time is the moment of the request and it plays
    // as soon as it is loaded.
    EXPECT_EQ(slot.startTime, CFrameClock::gameTimeMs);
    LoadLine(ped->voiceEmitter.speechSlot);
    CPedVoiceEmitter::UpdateSpeechSlots();
    // The fourth argument of the accepted call marks the line as loud, and the shared flag is
    // checked once the line has started to play.
    EXPECT_EQ(CPedVoiceEmitter::LoudSpeechPlaying, 1) << "a loud line";
}

} // namespace
