/*
 * Checks how the player's voice mood is computed and overridden, and how speech slots are
 * reserved, used and given back by chats, player conversations and the announcer. The code under
 * test works on static state: the frame clock, the stats, the voice data, the mood override, the
 * speech slots and the two conversation records. The fixture therefore builds that state before a
 * test and clears it afterwards. The mood tests set inputs and read GetPlayerMood, while the slot
 * tests start a conversation or a line and follow the slot's state through to its release.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "AudioEmitterFixture.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/PedConversation.h"
#include "Code/audio/PedVoiceEmitter.h"
#include "Code/audio/PlayerVoiceMood.h"
#include "Code/audio/SpeechVoiceData.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"

namespace {

// The player at the listener with a wanted state and no stats; voice data where chat (169), greetings (165, 166)
// and the announcer's contexts (173..175) have lines for every voice, and context 100 only in the player's mood-5
// columns.
class VoiceMoodTest : public AudioEmitterTest {
protected:
    // The base fixture and the entity pools come first, because the peds are created further down.
    // The player is the first ped made and goes through Ped() like the others, so it is also in
    // m_entities.
    void SetUp() override
    {
        AudioEmitterTest::SetUp();
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        LoadEventVolumes({{52, -4}});
        CStatTracker::Init();
        CSpeechVoiceData::Reset();
        CSpeechVoiceData& data = CSpeechVoiceData::Get();
        for (SpeechContextRow& row : data.contexts)
            if ((row.context >= 161 && row.context <= 175) || row.context == 100)
                for (int16_t& r : row.rows)
                    r = row.context == 100 ? 1 : 0;
        for (int32_t type = 0; type < 5; ++type)
            for (int32_t voice = 0; voice < CSpeechVoiceData::kVoiceCounts[type]; ++voice)
                data.SetLine(type, 0, voice, 0, 3);
        // In row 1 of type 2 a mood has two columns side by side, so mood 5 owns 2 * 5 = 10 and
        // 11. Each column gets a single line, 40 or 41, so the line chosen tells which column was
        // used.
        data.SetLine(2, 1, 10, 40, 40);
        data.SetLine(2, 1, 11, 41, 41);
        CPedVoiceEmitter::ResetSpeechState();
        CPedConversation::ms_ped = PedConversation{};
        CPedConversation::ms_player = PlayerConversation{};
        CScriptEngine::missionPassedTime = 0;
        player = Ped(0);
        player->playerData = &CPlayerRecord::ms_players[0].playerData;
        player->playerData->wanted = &wanted;
        player->playerData->squadIndex = -1;
        player->playerData->outfit = nullptr;
        CPlayerRecord::ms_players[0].ped = player;
        CPlayerRecord::currentPlayer = 0;
    }
    // Undoes SetUp roughly in reverse. The peds are deleted while the entity pools still exist,
    // and the base fixture is torn down last.
    void TearDown() override
    {
        CAudioSystem::globalVoice.Reset();
        // The player record is static and outlives the fixture, so it must not keep pointers to
        // the wanted member or to an outfit that was local to a test body.
        player->playerData->wanted = nullptr;
        player->playerData->outfit = nullptr;
        player->playerData = nullptr;
        CPlayerRecord::ms_players[0].ped = nullptr;
        for (CWorldEntity* e : m_entities)
            delete e;
        m_entities.clear();
        CPedVoiceEmitter::ResetSpeechState();
        CPedConversation::ms_ped = PedConversation{};
        CPedConversation::ms_player = PlayerConversation{};
        CSpeechVoiceData::Reset();
        CScriptEngine::missionPassedTime = 0;
        CStatTracker::Init();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        AudioEmitterTest::TearDown();
    }
    // A ped at the listener with an active voice of type 0.
    CPedEntity* Ped(int32_t type = 4, int16_t voice = 0, const CVec3& at = CVec3(0.0f, 2.0f, 0.0f))
    {
        auto* p = new CPedEntity(type);
        p->SetPosition(at);
        CPedVoiceEmitter& v = p->voiceEmitter;
        // The emitter is filled in by hand. Peds that are to chat with each other need different
        // voice indices, since a shared voice is refused.
        v.ped = p;
        v.active = 1;
        v.voiceType = 0;
        v.voiceIndex = voice;
        m_entities.push_back(p);
        return p;
    }

    CWantedState wanted;
    CPedEntity* player = nullptr;
    std::vector<CWorldEntity*> m_entities;
};

TEST_F(VoiceMoodTest, TheMoodFollowsTheWantedLevelAMissionPassAndTheFlags)
{
    // The clock starts well above the longest pass age in the table, so now - 180000 stays
    // positive in unsigned arithmetic.
    CFrameClock::gameTimeMs = 500000;
    const uint32_t now = CFrameClock::gameTimeMs;
    struct Case {
        const char* what;
        int32_t level;
        uint32_t passedAgo;   // 0: no pass
        uint16_t gang;        // override, 0xffff none
        float fat, muscle, stat66, stat14;
        int32_t mood;
    };
    // With the gang flag a mood is one lower: 7 becomes 6, 1 becomes 0 and 9 becomes 8. The rows
    // also fix the precedence. A recent pass still wins at wanted level 1, and the gang flag is
    // tested before fat. Several rows sit next to a limit: muscle 399 leaves fat 600 at mood 3,
    // while 400 brings back 5.
    const Case cases[] = {
        {"calm", 0, 0, 0xffff, 0, 0, 0, 0, 5},
        {"wanted 4", 4, 0, 0xffff, 0, 0, 0, 0, 7},
        {"wanted 4 with the gang", 4, 0, 1, 0, 0, 0, 0, 6},
        {"wanted 2", 2, 0, 0xffff, 0, 0, 0, 0, 1},
        {"wanted 3 with the gang", 3, 0, 1, 0, 0, 0, 0, 0},
        {"a pass a minute ago", 1, 60000, 0xffff, 0, 0, 0, 0, 9},
        {"a pass a minute ago with the gang", 0, 60000, 1, 0, 0, 0, 0, 8},
        {"a pass 180 s ago", 0, 180000, 0xffff, 0, 0, 0, 0, 5},
        {"fat", 0, 0, 0xffff, 600, 399, 0, 0, 3},
        {"fat but strong", 0, 0, 0xffff, 600, 400, 0, 0, 5},
        {"respected and rich", 0, 0, 0xffff, 0, 0, 650, 10000, 2},
        {"gang before fat", 0, 0, 1, 700, 0, 0, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wanted.level = c.level;
        CScriptEngine::missionPassedTime = c.passedAgo ? now - c.passedAgo : 0;
        CStatTracker::WriteValue(21, c.fat);
        CStatTracker::WriteValue(23, c.muscle);
        CStatTracker::WriteValue(66, c.stat66);
        CStatTracker::WriteValue(14, c.stat14);
        // The clock stands still during the loop, so a 1000 ms override from one row would still
        // hold in the next unless it is dropped here.
        CPedVoiceEmitter::moodOverride = PlayerMoodOverride{};
        // Base mood -1 and flags of 0xffff leave those parts computed, so only the gang flag is
        // forced.
        if (c.gang != 0xffff)
            CPedVoiceEmitter::ForcePlayerMood(-1, 1000, c.gang, 0xffff, 0xffff);
        EXPECT_EQ(GetPlayerMood(), c.mood);
    }
    CPedVoiceEmitter::moodOverride = PlayerMoodOverride{};
    // The last row left fat at 700 with no muscle, which would give mood 3 once the gang override
    // is gone.
    CStatTracker::WriteValue(21, 0.0f);
    CScriptEngine::missionPassedTime = now + 1000;
    EXPECT_EQ(GetPlayerMood(), 5) << "a pass time ahead of the clock";
    // GetPlayerMood itself writes the corrected time, so this check depends on the call above
    // having run.
    EXPECT_EQ(CScriptEngine::missionPassedTime, now) << "is set back to now";
    CPlayerRecord::ms_players[0].ped = nullptr;
    EXPECT_EQ(GetPlayerMood(), 5) << "no player";
}

TEST_F(VoiceMoodTest, AForcedMoodOverridesTheSetValuesUntilItEnds)
{
    wanted.level = 4;
    // Base mood 3 is no mood: the base stays computed (7), the gang flag is forced.
    CPedVoiceEmitter::ForcePlayerMood(3, 5000, 1, 0xffff, 0xffff);
    EXPECT_EQ(CPedVoiceEmitter::moodOverride.baseMood, -1);
    EXPECT_EQ(GetPlayerMood(), 6);
    // A new call replaces the earlier override as a whole: the gang flag forced to 1 before is now
    // 0, so the result is 9 and not 8.
    CPedVoiceEmitter::ForcePlayerMood(9, 5000, 0, 0xffff, 0xffff);
    EXPECT_EQ(GetPlayerMood(), 9);
    // The clock lands exactly on the end of the 5000 ms, which shows that the end time no longer
    // belongs to the override.
    CFrameClock::gameTimeMs += 5000;
    EXPECT_EQ(GetPlayerMood(), 7) << "the override has ended";
    // The base is forced to 5 and the fourth argument sets the fat flag, which turns 5 into 3 just
    // as the fat row of the mood table does.
    CPedVoiceEmitter::ForcePlayerMood(5, 5000, 0xffff, 1, 0xffff);
    EXPECT_EQ(GetPlayerMood(), 3);
    CPedVoiceEmitter::ResetSpeechTimers();
    EXPECT_EQ(GetPlayerMood(), 7) << "the timers' reset ends it";
}

TEST_F(VoiceMoodTest, GangClothesAndAGangGroupGiveTheGangMoods)
{
    COutfit outfit{};
    outfit.Clear();
    player->playerData->outfit = &outfit;
    player->SetPosition(CVec3(1670.0f, -1137.0f, 0.0f));   // gang clothes count in the first home region only
    EXPECT_FALSE(IsPlayerInGangClothes());
    // Each garment is tried alone after a Clear, so any one of these is enough. The keys are built
    // from upper-cased names, so the letter case used here does not matter.
    for (const auto& [part, name] : std::vector<std::pair<int32_t, const char*>>{
             {0, "hoodyagreen"}, {2, "DENIMSGANG"}, {16, "capgangup"}, {15, "bandblack3"}}) {
        SCOPED_TRACE(name);
        outfit.Clear();
        outfit.textureKeys[part] = NameKeyUpperCase(name);
        EXPECT_TRUE(IsPlayerInGangClothes());
        EXPECT_EQ(GetPlayerMood(), 4);
    }
    outfit.Clear();
    outfit.textureKeys[15] = NameKeyUpperCase("hockey");
    EXPECT_FALSE(IsPlayerInGangClothes()) << "a hat texture on the wrong part";
    // The hat texture stays on part 15, showing that a part that does not count does not spoil one
    // that does.
    outfit.textureKeys[0] = NameKeyUpperCase("hoodyagreen");
    EXPECT_TRUE(IsPlayerInGangClothes());
    // The outfit is left as it was, so only the change of position can turn the answer to false.
    for (const CVec3& elsewhere : {CVec3(-1810.0f, 884.0f, 0.0f), CVec3(2161.0f, 2140.0f, 0.0f)}) {
        player->SetPosition(elsewhere);
        EXPECT_FALSE(IsPlayerInGangClothes())
            << "home region " << CRestrictedAreas::GetRegionOfPoint(elsewhere.x, elsewhere.y);
    }
}

TEST_F(VoiceMoodTest, ThePlayersColumnFallsBackToMoodFiveWhenItsMoodHasNoLines)
{
    player->voiceEmitter.voiceType = 2;
    wanted.level = 4;   // mood 7 -> 1 -> 5
    std::set<int16_t> lines;
    // The choice between the two columns varies from call to call, so one call could show only one
    // line. Twenty calls make it very likely that both turn up.
    for (int32_t i = 0; i < 20; ++i) {
        ASSERT_GE(player->voiceEmitter.ChooseLine(100), 0) << i;
        lines.insert(player->voiceEmitter.soundIndex);
    }
    EXPECT_EQ(lines, (std::set<int16_t>{40, 41})) << "the two mood-5 columns";
    EXPECT_EQ(player->voiceEmitter.bank, 690);
}

TEST_F(VoiceMoodTest, AChatReservesTwoSlotsAndWritesItsLineScript)
{
    CPedEntity* a = Ped(4, 1);
    CPedEntity* b = Ped(5, 1);
    EXPECT_FALSE(CPedConversation::StartPedConversation(a, b)) << "the same voice";
    EXPECT_EQ(CPedVoiceEmitter::speechSlots[0].state, SpeechSlot::kFree);

    b->voiceEmitter.voiceIndex = 2;
    // Slot 1 is taken by hand so that the chat has to skip it and reserve 0 and 2, which proves
    // that the two slots need not be neighbours.
    CPedVoiceEmitter::speechSlots[1].state = SpeechSlot::kRequested;
    std::set<int32_t> exchanges;
    // The number of exchanges differs from chat to chat, and 60 runs are meant to meet each of 1,
    // 2 and 3.
    for (int32_t i = 0; i < 60; ++i) {
        ASSERT_TRUE(CPedConversation::StartPedConversation(a, b));
        const PedConversation& chat = CPedConversation::ms_ped;
        EXPECT_EQ(chat.leftSlot, 0);
        EXPECT_EQ(chat.rightSlot, 2) << "the first two free";
        EXPECT_EQ(CPedVoiceEmitter::speechSlots[0].state, SpeechSlot::kReserved);
        EXPECT_EQ(CPedVoiceEmitter::speechSlots[2].conversationReserved, 1);
        EXPECT_EQ(chat.lines[0], 165) << "to a woman";
        EXPECT_EQ(chat.lines[1], 166);
        exchanges.insert(chat.exchanges);
        // Two greeting lines plus two lines per exchange: 3 exchanges use entries 0 to 7. Entries
        // from used onwards must be zero.
        const int32_t used = 2 + 2 * chat.exchanges;
        for (int32_t l = 2; l < CPedConversation::kLines; ++l)
            EXPECT_EQ(chat.lines[l] != 0, l < used) << l;
        if (chat.exchanges == 2) {
            EXPECT_EQ(chat.lines[2], 169);
        }
        if (chat.exchanges == 1) {
            EXPECT_EQ(chat.lines[3], 164);
        }
        EXPECT_FALSE(CPedConversation::StartPedConversation(a, b)) << "one chat at a time";
        // Ending the chat gives back its slots, without which the next round could not start.
        CPedConversation::EndPedConversation();
        EXPECT_EQ(CPedVoiceEmitter::speechSlots[0].state, SpeechSlot::kFree);
        EXPECT_EQ(CPedVoiceEmitter::speechSlots[0].conversationReserved, 0);
    }
    EXPECT_EQ(exchanges, (std::set<int32_t>{1, 2, 3}));

    // During the chat its peds speak through their slots, and a line's end gives the slot back.
    ASSERT_TRUE(CPedConversation::StartPedConversation(a, b));
    ASSERT_GE(b->voiceEmitter.Speak(52, 169, 0, false, false, false, 1.0f), 0);
    EXPECT_EQ(b->voiceEmitter.speechSlot, 2);
    b->voiceEmitter.StopSpeech();
    // The chat still holds the slot, so stopping the line returns it to reserved and not to free.
    EXPECT_EQ(CPedVoiceEmitter::speechSlots[2].state, SpeechSlot::kReserved);
    CPedConversation::EndPedConversation();
    // No chat or emitter owns slot 1, so nothing but this line releases it.
    CPedVoiceEmitter::speechSlots[1].Clear();

    // Far from the camera or without chat lines, no chat.
    b->SetPosition(CVec3(0.0f, 41.0f, 0.0f));
    EXPECT_FALSE(CPedConversation::StartPedConversation(a, b));
    // b is brought back near first, so that the next refusal comes from its voice type and not
    // from the distance.
    b->SetPosition(CVec3(0.0f, 2.0f, 0.0f));
    b->voiceEmitter.voiceType = 4;
    EXPECT_FALSE(CPedConversation::StartPedConversation(a, b));
}

TEST_F(VoiceMoodTest, APlayerConversationHoldsOneSlotUntilItEnds)
{
    CPedEntity* ped = Ped(4, 1);
    player->voiceEmitter.Mute(false);
    EXPECT_FALSE(CPedConversation::StartPlayerConversation(ped)) << "the player is muted";
    player->voiceEmitter.Unmute();
    ASSERT_TRUE(CPedConversation::StartPlayerConversation(ped));
    const int16_t slot = CPedConversation::ms_player.slot;
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(CPedVoiceEmitter::speechSlots[slot].playerConversationReserved, 1);
    // The second ped has voice 3 against voice 1, so a shared voice cannot be the reason for the
    // refusal.
    EXPECT_FALSE(CPedConversation::StartPedConversation(ped, Ped(4, 3))) << "a conversation runs";
    ASSERT_GE(ped->voiceEmitter.Speak(52, 165, 0, false, false, false, 1.0f), 0);
    EXPECT_EQ(ped->voiceEmitter.speechSlot, slot);
    // Ending the conversation drops only the reservation. The requested line keeps its slot, and
    // since nothing reserves it any longer, StopSpeech below sets it to free.
    CPedConversation::EndPlayerConversation();
    EXPECT_EQ(CPedVoiceEmitter::speechSlots[slot].state, SpeechSlot::kRequested) << "the line goes on";
    EXPECT_EQ(CPedVoiceEmitter::speechSlots[slot].playerConversationReserved, 0);
    ped->voiceEmitter.StopSpeech();
    EXPECT_EQ(CPedVoiceEmitter::speechSlots[slot].state, SpeechSlot::kFree);
}

TEST_F(VoiceMoodTest, TheAnnouncerSpeaksOnlyItsContextsAboutANearEntity)
{
    CGlobalVoiceEmitter& voice = CAudioSystem::globalVoice;
    voice.Setup();
    CPedEntity* suspect = Ped(4, 0, CVec3(0.0f, 61.0f, 0.0f));
    EXPECT_EQ(CAudioSystem::SayGlobalVoice(52, 173, suspect), -1) << "61 units away";
    suspect->SetPosition(CVec3(0.0f, 59.0f, 0.0f));
    EXPECT_EQ(CAudioSystem::SayGlobalVoice(52, 100, suspect), -1) << "not its context";
    EXPECT_EQ(CAudioSystem::SayGlobalVoice(52, 173, nullptr), -1) << "no entity";
    ASSERT_GE(CAudioSystem::SayGlobalVoice(52, 173, suspect), 0);
    EXPECT_EQ(voice.bank, 411 + 10) << "type 4, voice 10";
    EXPECT_EQ(voice.GetVoiceType(), -1);
    EXPECT_EQ(voice.GetVoiceIndex(), -1);
    // Context 174 is one of the announcer's own and the entity is near, so the line already under
    // way is what blocks it.
    EXPECT_EQ(CAudioSystem::SayGlobalVoice(52, 174, suspect), -1) << "while speaking";

    // The index is copied because the emitter's speechSlot goes back to -1 once the sound starts,
    // while the slot itself stays in use until the sound ends.
    const int16_t slot = voice.speechSlot;
    const SpeechSlot& s = CPedVoiceEmitter::speechSlots[slot];
    // Stands in for the bank loader: speech slot n reads its sound from loader slot 20 + n, which
    // is filled by hand here.
    BankSlotState& state = CAudioDevice::bankLoader->slots[20 + slot];
    state.Clear();
    // 22050 samples of 16 bits are 44100 bytes, and at a rate of 22050 they last the 1000 ms set
    // below.
    const std::vector<int16_t> pcm = Ramp(22050, -10000, 1);
    LoadedSound sound;
    sound.buffer = new CAlBuffer(pcm.data(), 44100, 22050, 1);
    sound.rate = 22050;
    sound.lengthMs = 1000;
    sound.loopStart = -1;
    sound.loopRate = 22050;
    state.Append(sound);
    // Bank and sound index must equal what the speech slot asked for, so that UpdateSpeechSlots
    // finds its line loaded and starts it.
    state.bank = s.bank;
    state.singleSound = static_cast<uint16_t>(s.soundIndex);
    CPedVoiceEmitter::UpdateSpeechSlots();
    const std::vector<CSoundInstance*> sounds = SoundsOf(&voice);
    // An ASSERT, because the checks after it index sounds[0].
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->flags, 0x0086);
    EXPECT_FLOAT_EQ(sounds[0]->volume, 12.0f);
    EXPECT_FLOAT_EQ(sounds[0]->distanceScale, 3.5f);
    EXPECT_EQ(sounds[0]->entity, suspect);
    EXPECT_EQ(s.state, SpeechSlot::kPlaying);
    EXPECT_EQ(voice.speechSlot, -1);
    // 80 frames of 20 add up to 1600, more than the sound's length of 1000, and the limit keeps
    // the loop from running forever if the speech does not end.
    for (int32_t i = 0; i < 80 && voice.IsSpeaking(); ++i)
        Frame(20);
    EXPECT_FALSE(voice.IsSpeaking());
    EXPECT_EQ(s.state, SpeechSlot::kFree);
}

} // namespace
