/*
 * Chooses a spoken line for a ped, has it loaded, plays it and cleans up after it. Speak and
 * SayScriptLine run their refusal checks and pick a sound and a speech slot, then FillRequest asks
 * the audio device for the sound. UpdateSpeechSlots marks the slot loaded and calls Play once the
 * start time has come; UpdateSound gives the slot back when the sound ends. Slots, line history,
 * PlayerSpeaking and the timers of ordinary contexts are shared between peds, so code that ends a
 * line must reset the slot as well as the emitter's own fields. Setup must succeed first, as it
 * sets `active`.
 */
#include "Code/audio/PedVoiceEmitter.h"

#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/EventVolumeTable.h"
#include "Code/audio/PedConversation.h"
#include "Code/audio/PlayerVoiceMood.h"
#include "Code/audio/SpeechVoiceData.h"
#include "Code/audio/VehicleSoundEmitter.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

// Squared distance from the camera: 1600 means 40 units, compared without taking a root.
constexpr float kSpeakRangeSq = 1600.0f;
constexpr int32_t kTalkMs = 2800;
constexpr int32_t kStreamerQueueLimit = 16;

uint32_t SpeechNow() { return CFrameClock::gameTimeMs; }

// These contexts are timed per ped in contextTimers, at c - 340, while the others share one table.
// Context 340 uses entry 0 and 358 uses entry 18.
bool IsPainContext(int32_t c) { return c >= 340 && c <= 358; }

// Contexts that may cut the current line.
bool SpeechMayInterrupt(int32_t c) { return c == 13 || c == 15 || (c >= 125 && c <= 127) || IsPainContext(c); }

// Contexts whose line is not cut by another.
bool SpeechUninterruptible(int32_t c) { return c == 13 || c == 15 || (c >= 125 && c <= 127) || (c >= 340 && c <= 357); }

float SpeechCameraDistSq(const CVec3& p) { return (p - CGameCamera::cameraMatrix.position).LengthSquared(); }

// The blend weight of weather type 9.
float WeatherNineWeight()
{
    // Both ends of the blend count. With type 9 only as the new weather and interpolation at 0.3
    // the weight is 0.3; with type 9 on both sides it is 1.
    float w = 0.0f;
    if (CWeatherSystem::oldWeatherType == 9)
        w += 1.0f - CWeatherSystem::interpolation;
    if (CWeatherSystem::newWeatherType == 9)
        w += CWeatherSystem::interpolation;
    return w;
}

bool SpeechRadioVehicleRuns() { return CVehicleSoundEmitter::RadioVehicleDriver != nullptr; }

// Index 0 is the newest entry, so a larger `at` means the line was said longer ago. `at` may be
// null and is left alone when nothing matches.
bool InLineHistory(uint16_t sound, uint16_t bank, int32_t* at)
{
    for (int32_t i = 0; i < CPedVoiceEmitter::kHistory; ++i) {
        const CPedVoiceEmitter::LineKey& k = CPedVoiceEmitter::SpeechLineHistory[i];
        if (k.sound == sound && k.bank == bank) {
            if (at)
                *at = i;
            return true;
        }
    }
    return false;
}

} // namespace

// Drops the conversation reservations too, so callers that must keep them save both flags first.
void SpeechSlot::Clear()
{
    state = kFree;
    emitter = nullptr;
    sound = nullptr;
    soundIndex = -1;
    bank = -1;
    // The largest possible time, so a cleared slot does not look due.
    startTime = 0xffffffffu;
    context = -1;
    voiceType = -1;
    loud = 0;
    conversationReserved = 0;
    playerConversationReserved = 0;
}

// UpdateSpeechSlots calls Play through the slot's emitter pointer, so a slot naming this object
// must be cleared before the object goes. A conversation's hold on the slot outlives the speaker
// and is put back as kReserved.
CPedVoiceEmitter::~CPedVoiceEmitter()
{
    for (SpeechSlot& s : speechSlots)
        if (s.emitter == this) {
            const uint8_t c = s.conversationReserved, p = s.playerConversationReserved;
            s.Clear();
            if (c || p) {
                s.state = SpeechSlot::kReserved;
                s.conversationReserved = c;
                s.playerConversationReserved = p;
            }
        }
    CSoundList::Get().StopEmitter(this, true);
}

// The position in this list is the voice type number tested elsewhere, such as 2 for the player.
// The match is case sensitive; a null or unknown name gives -1.
int16_t CPedVoiceEmitter::VoiceTypeFromName(const char* name)
{
    static const char* const kVoiceTypes[] = {"PED_TYPE_GEN",  "PED_TYPE_EMG", "PED_TYPE_PLAYER",
                                              "PED_TYPE_GANG", "PED_TYPE_GFD", "PED_TYPE_SPC"};
    for (int16_t i = 0; i < 6; ++i)
        if (name && std::strcmp(name, kVoiceTypes[i]) == 0)
            return i;
    return -1;
}

int16_t CPedVoiceEmitter::VoiceIndexFromName(const char* name, int16_t type)
{
    if (!name || type < 0 || type >= CSpeechVoiceData::kVoiceTypes)
        return -1;
    const auto& names = CSpeechVoiceData::Get().voiceNames[type];
    // Bounded by both the loaded list and the fixed count, since either may be the shorter.
    for (size_t i = 0; i < names.size() && i < static_cast<size_t>(CSpeechVoiceData::kVoiceCounts[type]); ++i)
        if (names[i] == name)
            return static_cast<int16_t>(i);
    return -1;
}

// `active` is set only at the very end, so each early return leaves the emitter silent: Speak,
// SayScriptLine and StopSpeech test it first.
void CPedVoiceEmitter::Setup(CPedEntity* speaker)
{
    ped = speaker;
    sound = nullptr;
    volume = -100.0f;
    context = -1;
    for (uint32_t& t : contextTimers)
        t = 0;
    female = speaking = muted = mutedAll = play2D = loud = 0;
    active = 0;
    if (!ped)
        return;
    auto* model = dynamic_cast<CPedModelDef*>(CModelDefStore::Get(ped->m_modelIndex));
    if (!model)
        return;
    voiceType = model->voiceType;
    if (voiceType > 5)
        return;
    // Type 5 only says that the voice is looked up by model name. The entry found replaces the
    // type as well as the index, which matters because ChooseLine has no lines for type 5.
    if (voiceType == 5) {
        const CSpeechVoiceData& data = CSpeechVoiceData::Get();
        const SpecialVoiceEntry* found = nullptr;
        const uint32_t key = model->nameKey;
        for (size_t i = 0; i < data.specialVoices.size() && i < CSpeechVoiceData::kSpecialVoices; ++i)
            if (NameKeyUpperCase(data.specialVoices[i].modelName.c_str()) == key) {
                found = &data.specialVoices[i];
                break;
            }
        if (!found || found->voiceIndex == -1 || found->voiceType == -1)
            return;
        voiceIndex = found->voiceIndex;
        voiceType = found->voiceType;
        female = found->female;
    } else {
        if (voiceType < 0)
            return;
        // Read before NextVoice is called, so this ped keeps the voice that was current. A model
        // with a negative index is not advanced.
        voiceIndex = model->nextVoice;
        if (voiceIndex < 0)
            return;
        model->NextVoice();
        female = (model->pedType == 5 || model->pedType == 22) ? 1 : 0;
    }
    active = 1;
}

// Speak lets these lines through while the streamer is merely busy. Each context counts for voice
// types 2 and 4.
bool CPedVoiceEmitter::IsPriorityContext(int32_t c) const
{
    return voiceType == 2 || voiceType == 4 || c == 13 || c == 15 || (c >= 48 && c <= 64) || (c >= 125 && c <= 127) ||
           (c >= 161 && c <= 171);
}

// Game time before which the context should not be said again. An unknown context gives 0, which
// means no wait.
uint32_t CPedVoiceEmitter::RepeatTime(int32_t c) const
{
    if (IsPainContext(c))
        return contextTimers[c - 340];
    if (c >= 0 && c < kContexts)
        return SpeechContextTimers[c];
    return 0;
}

void CPedVoiceEmitter::SetRepeatTime(int32_t c, uint32_t until)
{
    if (IsPainContext(c))
        contextTimers[c - 340] = until;
    else if (c >= 0 && c < kContexts)
        SpeechContextTimers[c] = until;
}

// Returns the line's offset within its range, or -1 when refused. Slot and line are chosen last
// because both steps change shared state: AllocateSpeechSlot moves the search start on and
// ChooseLine writes the history. Once ChooseLine succeeds nothing refuses any more.
int16_t CPedVoiceEmitter::Speak(int32_t event, int16_t c, int32_t delayMs, bool force, bool loudLine,
                                bool listenerRelative, float probability)
{
    if (!active || SpeechDisabled || mutedAll)
        return -1;
    if (CGameCamera::cinemaBorders && voiceType != 2 && voiceType != 4 && c != 13 && c != 15 && c != 116)
        return -1;
    if (CTwoPlayerGame::restartState == CTwoPlayerGame::kRestartBusted)
        return -1;
    // Tried on one frame in 64 only, and not while a conversation runs.
    if (c == 45 && ((CFrameClock::frameCounter & 63) != 0 || CPedConversation::IsAnyRunning()))
        return -1;
    if (c == 357 && WeatherNineWeight() < 0.5f)
        return -1;
    const bool drawn = AudioRandomChance(probability);
    if (event != kEventContext || !drawn)
        return -1;
    // `force` overrides `muted` but not `mutedAll`, which was tested at the top.
    if (muted && !force)
        return -1;
    // An interrupting context cuts the current line unless that line is itself protected. Context
    // 358 can cut others but can also be cut, since the protected range ends at 357. The old line
    // stops here, before the remaining checks, so a later refusal leaves the ped silent.
    if (SpeechMayInterrupt(c)) {
        if (speaking) {
            if (SpeechUninterruptible(context))
                return -1;
            StopSpeech();
        }
    } else if (speaking) {
        return -1;
    }
    if (!ped || (!ped->IsLiving() && !IsPainContext(c)))
        return -1;
    // Ordinary lines are refused whenever the streamer is busy. Loud, listener-relative and
    // priority lines are refused only when at least 16 requests are pending and a radio vehicle
    // has a driver.
    if (loudLine || listenerRelative || IsPriorityContext(c)) {
        if (CResourceStreamer::PendingCount() >= kStreamerQueueLimit && SpeechRadioVehicleRuns())
            return -1;
    } else if (CResourceStreamer::IsBusy()) {
        return -1;
    }
    if (IsPlayerVoice() &&
        (ped != CPlayerRecord::GetPed(0) || (PlayerSpeaking && speechSlots[kPlayerSlot].emitter != this)))
        return -1;
    if (SpeechCameraDistSq(ped->GetPosition()) > kSpeakRangeSq)
        return -1;
    int16_t slot;
    // The player voice has a fixed slot and never reaches AllocateSpeechSlot, so the repeat timer
    // is tested here instead.
    if (IsPlayerVoice()) {
        if (c < kContexts && SpeechNow() < RepeatTime(c))
            return -1;
        slot = kPlayerSlot;
    } else {
        slot = AllocateSpeechSlot(c);
        if (slot < 0)
            return -1;
    }
    const int16_t offset = ChooseLine(c);
    if (offset < 0)
        return -1;
    // Set only after a line was found, so a failed attempt starts no wait. At time 60000 with a
    // delay of 5000 and a draw of 400, the context is blocked until 65400.
    if (const SpeechContextRow* row = CSpeechVoiceData::Get().FindContext(c))
        SetRepeatTime(c, SpeechNow() + static_cast<uint32_t>(row->repeatDelay) +
                             static_cast<uint32_t>(AudioRandomInt(1, 1000)));
    loud = loudLine ? 1 : 0;
    play2D = listenerRelative ? 1 : 0;
    context = c;
    // FillRequest reads `context` and `loud` and may raise `play2D`, so all three are set before
    // it. Context 337 skips the vehicle rule and keeps its world position in the player's vehicle.
    FillRequest(slot, delayMs, CEventVolumeTable::Get(kEventContext), c != 337);
    return offset;
}

// The offsets add up: a player voice gains 3 and context 357 another 3, so the line ends 6 above
// the table value. Inside the player's own vehicle the line becomes listener-relative.
void CPedVoiceEmitter::FillRequest(int16_t slot, int32_t delayMs, float tableVolume, bool vehicleRule)
{
    volume = tableVolume;
    if (vehicleRule && ped && ped->IsInVehicle() && ped->vehicle && ped->vehicle == GetPlayerVehicleForAudio())
        play2D = 1;
    if (IsPlayerVoice()) {
        volume += 3.0f;
        PlayerSpeaking = 1;
    }
    speechSlot = slot;
    speaking = 1;
    if (context >= 0)
        volume += SpeechContextVolumeOffset(context);
    SpeechSlot& s = speechSlots[slot];
    // A reserved slot is usable like a free one. Its reservation flags are left untouched, so the
    // hold can be restored when the line ends.
    if (s.state == SpeechSlot::kFree || s.state == SpeechSlot::kReserved) {
        CAudioDevice::RequestSound(bank, soundIndex, kFirstBankSlot + slot);
        s.state = SpeechSlot::kRequested;
        s.bank = bank;
        s.soundIndex = soundIndex;
        s.emitter = this;
        // The delay runs while the sound loads, so the line starts at whichever finishes later. A
        // negative delay counts as 0.
        s.startTime = SpeechNow() + static_cast<uint32_t>(delayMs > 0 ? delayMs : 0);
        s.voiceType = voiceType;
        s.context = context;
        s.loud = loud;
    }
}

// A ped in a conversation may use only the slot reserved for it and gets -1 if that slot is no
// longer in the reserved state. Interrupting contexts skip this and look for a free slot.
int16_t CPedVoiceEmitter::AllocateSpeechSlot(int32_t c)
{
    if (!SpeechMayInterrupt(c)) {
        const PedConversation& pc = CPedConversation::ms_ped;
        if (pc.active && ped && (ped == pc.left || ped == pc.right)) {
            const int16_t slot = ped == pc.left ? pc.leftSlot : pc.rightSlot;
            return slot >= 0 && speechSlots[slot].state == SpeechSlot::kReserved ? slot : static_cast<int16_t>(-1);
        }
        const PlayerConversation& player = CPedConversation::ms_player;
        if (player.active && ped && ped == player.ped)
            return player.slot >= 0 && speechSlots[player.slot].state == SpeechSlot::kReserved
                       ? player.slot
                       : static_cast<int16_t>(-1);
    }
    // The search starts after the slot handed out last, which spreads lines over the slots.
    int16_t taken = -1;
    for (int32_t i = 0; i < kPedSlots; ++i) {
        const int32_t k = (NextSpeechSlot + i) % kPedSlots;
        if (speechSlots[k].state == SpeechSlot::kFree) {
            taken = static_cast<int16_t>(k);
            break;
        }
    }
    if (taken < 0)
        return -1;
    NextSpeechSlot = static_cast<int16_t>((taken + 1) % kPedSlots);
    // Conversation lines have already returned above, so they do not wait for the repeat timer.
    if (c < kContexts && RepeatTime(c) > SpeechNow())
        return -1;
    return taken;
}

// Stores the choice in `soundIndex` and `bank` and records it in the history. A negative row means
// this voice type has no lines for the context.
int16_t CPedVoiceEmitter::ChooseLine(int32_t c)
{
    if (c >= kContexts || c < 0 || voiceType > 5 || voiceType < 0)
        return -1;
    const CSpeechVoiceData& data = CSpeechVoiceData::Get();
    const SpeechContextRow* row = data.FindContext(c);
    if (!row || voiceType > 4)
        return -1;
    const int16_t r = row->rows[voiceType];
    if (r < 0)
        return -1;
    SpeechLineRange range;
    int32_t lineBank;
    if (IsPainContext(c)) {
        // The variant selects both the line range and the bank: 0 for the player voice, 1 for
        // female, 2 for the rest.
        const int32_t variant = voiceType == 2 ? 0 : (female ? 1 : 2);
        range = data.PainLine(r, variant);
        lineBank = CSpeechVoiceData::kPainBanks[variant];
    } else {
        if (r >= CSpeechVoiceData::kRowCounts[voiceType])
            return -1;
        lineBank = CSpeechVoiceData::kBankBases[voiceType] + voiceIndex;
        // The player's table has two columns per mood, so mood 4 reads column 8 or 9 at random. If
        // that is empty, fallback moods are tried until a range is found or mood 5 has been tried.
        if (voiceType == 2) {
            int32_t mood = GetPlayerMood();
            int32_t column = 2 * mood + AudioRandomInt(0, 1);
            range = data.Line(2, r, column);
            while (range.first < 0 && mood != 5) {
                mood = PlayerMoodFallback(mood);
                column = 2 * mood + AudioRandomInt(0, 1);
                range = data.Line(2, r, column);
            }
        } else {
            range = data.Line(voiceType, r, voiceIndex);
        }
    }
    if (range.first < 0 || range.last < range.first)
        return -1;
    const int32_t n = range.last - range.first + 1;
    const int32_t start = AudioRandomInt(0, range.last - range.first);
    int32_t winner = -1;
    int32_t furthest = -1;
    int32_t furthestAt = -1;
    for (int32_t j = 0; j < n && j < 20; ++j) {
        const int32_t candidate = range.first + (start + j) % n;
        int32_t at = -1;
        if (!InLineHistory(static_cast<uint16_t>(candidate), static_cast<uint16_t>(lineBank), &at)) {
            winner = candidate;
            break;
        }
        if (at > furthestAt) {
            furthestAt = at;
            furthest = candidate;
        }
    }
    if (winner < 0)
        winner = furthest;
    // Shifted from the end so that no entry is overwritten before it has been copied.
    for (int32_t i = kHistory - 1; i > 0; --i)
        SpeechLineHistory[i] = SpeechLineHistory[i - 1];
    SpeechLineHistory[0] = {static_cast<uint16_t>(winner), static_cast<uint16_t>(lineBank)};
    soundIndex = static_cast<int16_t>(winner);
    bank = static_cast<int16_t>(lineBank);
    return static_cast<int16_t>(winner - range.first);
}

float CPedVoiceEmitter::SpeechContextVolumeOffset(int32_t c)
{
    switch (c) {
    case 337: return -6.0f;
    case 338: return -12.0f;
    case 357: return 3.0f;
    case 354:
    case 355: {
        // The stat difference is scaled so that 1000 gives 1, then mapped from -1..1 onto low..0.
        // For context 354 a difference of 500 gives -18 * 0.5 / 2 = -4.5, and a difference of 0
        // gives -9.
        const float t = (CStatTracker::ReadValue(21) - CStatTracker::ReadValue(23)) / 1000.0f;
        const float low = c == 354 ? -18.0f : -21.0f;
        if (t > 1.0f)
            return 0.0f;
        if (t < -1.0f)
            return low;
        return low * (1.0f - t) / 2.0f;
    }
    default: return 0.0f;
    }
}

// Has no probability, distance or repeat check, unlike Speak, and does not cut a line already
// running.
void CPedVoiceEmitter::SayScriptLine(int32_t event, int32_t audioId, bool force, bool loudLine, bool listenerRelative)
{
    if (event != kEventScript || !active || SpeechDisabled || CGameCamera::cinemaBorders || (muted && !force) ||
        speaking || CResourceStreamer::IsBusy())
        return;
    int16_t slot = -1;
    if (IsPlayerVoice()) {
        if (PlayerSpeaking)
            return;
        slot = kPlayerSlot;
    } else {
        for (int32_t i = 0; i < kPedSlots; ++i) {
            const int32_t k = (NextSpeechSlot + i) % kPedSlots;
            if (speechSlots[k].state == SpeechSlot::kFree) {
                slot = static_cast<int16_t>(k);
                break;
            }
        }
        if (slot < 0)
            return;
        NextSpeechSlot = static_cast<int16_t>((slot + 1) % kPedSlots);
    }
    int32_t lineBank = -1, lineSound = -1;
    // The slot is claimed only in FillRequest, so returning here leaves it free.
    if (!ScriptAudioIdToBankSound(audioId, &lineBank, &lineSound, -1) || lineSound < 0)
        return;
    bank = static_cast<int16_t>(lineBank);
    soundIndex = static_cast<int16_t>(lineSound);
    loud = loudLine ? 1 : 0;
    play2D = listenerRelative ? 1 : 0;
    // No context means no context volume offset, and an interrupting context may cut the line.
    context = -1;
    FillRequest(slot, 0, CEventVolumeTable::Get(kEventScript), true);
}

// The two tests follow each other so that a sound can start in the same pass in which it is found
// loaded. A loaded slot without an emitter is cleared.
void CPedVoiceEmitter::UpdateSpeechSlots()
{
    for (int32_t k = 0; k < kSlots; ++k) {
        SpeechSlot& s = speechSlots[k];
        if (s.state == SpeechSlot::kRequested && CAudioDevice::IsSoundLoaded(s.bank, s.soundIndex, kFirstBankSlot + k))
            s.state = SpeechSlot::kLoaded;
        if (s.state == SpeechSlot::kLoaded && s.startTime <= SpeechNow()) {
            if (s.emitter)
                s.emitter->Play();
            else
                s.Clear();
        }
    }
    // Rebuilt from the slots on each call, so no code path has to lower it when a loud line ends.
    LoudSpeechPlaying = 0;
    for (const SpeechSlot& s : speechSlots)
        if (s.state == SpeechSlot::kPlaying && s.loud)
            LoudSpeechPlaying = 1;
}

void CPedVoiceEmitter::Face(bool talk) const
{
    if (!ped || !ped->mind)
        return;
    CTask* task = ped->mind->taskManager.GetSecondary(3);
    // The type id is checked before the cast. A ped without this task speaks with no face
    // movement.
    auto* faces = task && task->GetTypeId() == 305 ? static_cast<CTaskComplexFaceExpressions*>(task) : nullptr;
    if (!faces)
        return;
    if (talk)
        faces->SetExpression(CTaskComplexFaceExpressions::kTalkKind, kTalkMs, -1, 0);
    else
        faces->StopExpression();
}

void CPedVoiceEmitter::Play()
{
    if (!ped)
        return;
    SpeechSlot& s = speechSlots[speechSlot];
    // A listener-relative line gets a fixed offset and a fixed volume of 3. The volume worked out
    // by FillRequest applies only to lines placed at the ped, and `loud` overrides it there too.
    if (play2D) {
        scratch.Init(static_cast<int16_t>(kFirstBankSlot + speechSlot), soundIndex, this, 0, 0, 0, 0.0f, 1.0f, 0.0f,
                     3.0f, 1.0f, 1.0f, 1.0f, 0.0f);
        scratch.flags = 0x0307;
    } else {
        const CVec3 p = ped->GetPosition();
        scratch.Init(static_cast<int16_t>(kFirstBankSlot + speechSlot), soundIndex, this, 0, 0x0006, 0, p.x, p.y, p.z,
                     volume, SpeechRadioVehicleRuns() ? 3.0f : 2.0f, 1.0f, 1.0f, 0.0f);
    }
    if (loud)
        scratch.volume = 3.0f;
    CSoundInstance* entry = CSoundList::Get().AddSound(scratch);
    if (entry) {
        sound = entry;
        s.sound = entry;
        s.state = SpeechSlot::kPlaying;
        if (context != 337 && context != 338)
            Face(true);
        return;
    }
    // The sound list gave no entry, so the speaking state is undone and the ped can try again.
    s.Clear();
    speaking = 0;
    if (IsPlayerVoice())
        PlayerSpeaking = 0;
    speechSlot = -1;
}

// The hold is restored only if the conversation is still active and still gives this slot to this
// ped. StopSpeech goes by the saved flags alone.
void CPedVoiceEmitter::ReleaseSlot(int16_t slot) const
{
    if (slot < 0 || slot >= kSlots)
        return;
    SpeechSlot& s = speechSlots[slot];
    const uint8_t c = s.conversationReserved, p = s.playerConversationReserved;
    s.Clear();
    const PedConversation& pc = CPedConversation::ms_ped;
    const PlayerConversation& player = CPedConversation::ms_player;
    const bool pedReserved = pc.active && ped && ((ped == pc.left && slot == pc.leftSlot) ||
                                                  (ped == pc.right && slot == pc.rightSlot));
    const bool playerReserved = player.active && ped && ped == player.ped && slot == player.slot;
    if (pedReserved || playerReserved) {
        s.state = SpeechSlot::kReserved;
        s.conversationReserved = c;
        s.playerConversationReserved = p;
    }
}

void CPedVoiceEmitter::UpdateSound(CSoundInstance* instance, int16_t playPosition)
{
    (void)instance;
    // Position -1 marks the end of the sound. ReleaseSlot needs `speechSlot`, so the index is
    // reset only afterwards.
    if (playPosition == -1) {
        speaking = 0;
        if (IsPlayerVoice())
            PlayerSpeaking = 0;
        ReleaseSlot(speechSlot);
        sound = nullptr;
        soundIndex = -1;
        bank = -1;
        speechSlot = -1;
        loud = 0;
        Face(false);
        return;
    }
    if (speechSlot >= 0)
        speechSlots[speechSlot].state = SpeechSlot::kPlaying;
    if (!sound || !ped)
        return;
    // Losing body part 2 ends the line. A listener-relative line is not moved, as its position
    // does not follow the ped.
    if (ped->HasPedFlag(PED_FLAG_BODY_PART_REMOVED) && ped->removedBodyPart == 2) {
        sound->Stop();
    } else if (!play2D) {
        const CVec3 p = ped->GetPosition();
        sound->SetPosition(p.x, p.y, p.z);
    }
}

// Resets slot and emitter at once instead of waiting for UpdateSound. A line still loading has no
// sound to stop, so clearing its slot is what keeps it from starting.
void CPedVoiceEmitter::StopSpeech()
{
    if (!active || !speaking)
        return;
    Face(false);
    if (speechSlot >= 0 && speechSlot < kSlots) {
        SpeechSlot& s = speechSlots[speechSlot];
        if (s.state == SpeechSlot::kPlaying && sound)
            sound->StopAndDetach();
        const uint8_t c = s.conversationReserved, p = s.playerConversationReserved;
        s.Clear();
        if (c || p) {
            s.state = SpeechSlot::kReserved;
            s.conversationReserved = c;
            s.playerConversationReserved = p;
        }
    }
    sound = nullptr;
    speaking = 0;
    if (IsPlayerVoice())
        PlayerSpeaking = 0;
    speechSlot = -1;
}

void CPedVoiceEmitter::Detach()
{
    // Must come first, because it needs `active`, `ped` and `speechSlot`, which are wiped below.
    StopSpeech();
    ped = nullptr;
    active = 0;
    voiceType = voiceIndex = -1;
    speaking = muted = mutedAll = 0;
    sound = nullptr;
    soundIndex = bank = -1;
    speechSlot = -1;
    volume = -100.0f;
}

// Takes effect only on an active emitter. Without `cut` the current line plays to its end and only
// later ones are refused.
void CPedVoiceEmitter::SetMuteFlag(uint8_t& flag, bool cut)
{
    if (!active)
        return;
    flag = 1;
    if (cut)
        StopSpeech();
}

void CPedVoiceEmitter::Mute(bool cut) { SetMuteFlag(muted, cut); }

void CPedVoiceEmitter::Unmute() { muted = 0; }

void CPedVoiceEmitter::MuteAll(bool cut) { SetMuteFlag(mutedAll, cut); }

void CPedVoiceEmitter::UnmuteAll() { mutedAll = 0; }

// Looks the line up without ChooseLine, so asking changes neither the history nor the stored
// sound.
bool CPedVoiceEmitter::HasChatLines() const
{
    if (voiceType < 0 || voiceType > 3)
        return false;
    const CSpeechVoiceData& data = CSpeechVoiceData::Get();
    const SpeechContextRow* row = data.FindContext(169);
    if (!row || row->rows[voiceType] < 0 || row->rows[voiceType] >= CSpeechVoiceData::kRowCounts[voiceType])
        return false;
    return data.Line(voiceType, row->rows[voiceType], voiceIndex).first >= 0;
}

// Kinds 0..7 map to contexts 48..55, so kind 3 needs a line for context 51. Kinds 8 and 9 need no
// lookup, but voice type 4 is refused for them too.
bool CPedVoiceEmitter::CanSayResponse(int32_t kind) const
{
    if (voiceType == 4)
        return false;
    if (kind == 8 || kind == 9)
        return true;
    if (kind < 0 || kind > 7 || voiceType < 0 || voiceType > 3)
        return false;
    const CSpeechVoiceData& data = CSpeechVoiceData::Get();
    const SpeechContextRow* row = data.FindContext(48 + kind);
    if (!row || row->rows[voiceType] < 0 || row->rows[voiceType] >= CSpeechVoiceData::kRowCounts[voiceType])
        return false;
    return data.Line(voiceType, row->rows[voiceType], voiceIndex).first >= 0;
}

// Each context draws its own wait of 3 to 7 seconds, so they do not all come free together. The
// per-ped pain timers are untouched.
void CPedVoiceEmitter::ResetSpeechTimers()
{
    for (uint32_t& t : SpeechContextTimers)
        t = SpeechNow() + static_cast<uint32_t>(AudioRandomInt(3000, 7000));
    moodOverride = PlayerMoodOverride{};
}

void CPedVoiceEmitter::ResetSpeechState()
{
    for (SpeechSlot& s : speechSlots)
        s.Clear();
    for (uint32_t& t : SpeechContextTimers)
        t = 0;
    // A value pair that no real line has, so an empty history blocks nothing.
    for (LineKey& k : SpeechLineHistory)
        k = {0xffff, 0xffff};
    NextSpeechSlot = 0;
    SpeechDisabled = 0;
    PlayerSpeaking = 0;
    LoudSpeechPlaying = 0;
    moodOverride = PlayerMoodOverride{};
}

// Only moods 1, 5, 7 and 9 are kept and others are stored as -1, while the end time and the other
// three values are stored either way. A duration of 5000 at time 10000 ends at 15000.
void CPedVoiceEmitter::ForcePlayerMood(int16_t baseMood, int32_t durationMs, uint16_t gang, uint16_t fat,
                                       uint16_t stats)
{
    moodOverride.endTime = SpeechNow() + static_cast<uint32_t>(durationMs);
    const bool kept = baseMood == 1 || baseMood == 5 || baseMood == 7 || baseMood == 9;
    moodOverride.baseMood = kept ? baseMood : static_cast<int16_t>(-1);
    moodOverride.gang = gang;
    moodOverride.fat = fat;
    moodOverride.stats = stats;
}
