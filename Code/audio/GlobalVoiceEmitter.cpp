/*
 * Speaks announcer lines tied to a world entity, through the speech slots shared with the other
 * voice emitters. Say checks whether a line may be spoken, picks a slot and a line and requests
 * the sound; Play later turns the filled slot into a playing sound, and UpdateSound frees the slot
 * when it ends. The speaking flag spans this whole path and blocks a second line, so each way out
 * has to clear it. Setup must run before the first line and again after Reset, because Say refuses
 * while active is 0.
 */
#include "Code/Core/FrameClock.h"
#include "Code/Core/WorldEntity.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/EventVolumeTable.h"
#include "Code/audio/PedVoiceEmitter.h"
#include "Code/audio/SpeechVoiceData.h"
#include "Code/audio/VehicleSoundEmitter.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/streaming/ResourceStreamer.h"

namespace {

constexpr float kAnnounceRangeSq = 3600.0f;
constexpr int16_t kAnnouncerType = 4;
constexpr int16_t kAnnouncerVoice = 10;

// The slot this emitter's line sits in, -1 none.
int32_t AnnouncerSlotOf(const CPedVoiceEmitter* emitter)
{
    for (int32_t k = 0; k < CPedVoiceEmitter::kSlots; ++k)
        if (CPedVoiceEmitter::speechSlots[k].emitter == emitter)
            return k;
    return -1;
}

} // namespace

CGlobalVoiceEmitter::~CGlobalVoiceEmitter() { UntrackRef(trackedEntity); }

void CGlobalVoiceEmitter::Setup()
{
    ped = nullptr;
    UntrackRef(trackedEntity);
    sound = nullptr;
    volume = -100.0f;
    context = -1;
    for (uint32_t& t : contextTimers)
        t = 0;
    loud = 0;
    speaking = 0;
    voiceType = kAnnouncerType;
    female = 0;
    active = 1;
}

// Returns the chosen line's offset, or -1 if nothing will be said. Only contexts 173 to 175 of the
// context event are accepted.
int16_t CGlobalVoiceEmitter::Say(int32_t event, int16_t c, CWorldEntity* entity, int32_t delayMs, bool force,
                                 bool loudLine, bool listenerRelative, float probability)
{
    if (!entity || !active || SpeechDisabled || mutedAll)
        return -1;
    // Setup leaves voiceType at 4, which this test exempts, so the cinema borders do not silence
    // the announcer.
    if (CGameCamera::cinemaBorders && voiceType != 2 && voiceType != 4 && c != 13 && c != 15 && c != 116)
        return -1;
    if (CTwoPlayerGame::restartState == CTwoPlayerGame::kRestartBusted)
        return -1;
    const bool drawn = AudioRandomChance(probability);
    // Force overrides muted only; mutedAll, tested above, still wins.
    if (event != kEventContext || !drawn || (muted && !force) || speaking || c < 173 || c > 175)
        return -1;
    voiceType = kAnnouncerType;
    voiceIndex = kAnnouncerVoice;
    if (CResourceStreamer::PendingCount() >= 16 && CVehicleSoundEmitter::RadioVehicleDriver)
        return -1;
    // Compares squared lengths, so 3600 means 60 units, measured from the camera to the entity.
    if ((entity->GetPosition() - CGameCamera::cameraMatrix.position).LengthSquared() > kAnnounceRangeSq)
        return -1;
    const int16_t slot = AllocateSpeechSlot(c);
    if (slot < 0)
        return -1;
    const int16_t offset = ChooseLine(c);
    if (offset < 0)
        return -1;
    // A slot and a line are both found by now. The earlier refusals leave the tracked entity,
    // speaking and speechSlot as they were, so a line refused there needs no undoing.
    RetargetRef(trackedEntity, entity);
    // The context may return after its own delay plus a random part of up to a second, so repeats
    // do not fall into a fixed rhythm.
    if (const SpeechContextRow* row = CSpeechVoiceData::Get().FindContext(c))
        SetRepeatTime(c, CFrameClock::gameTimeMs + static_cast<uint32_t>(row->repeatDelay) +
                             static_cast<uint32_t>(AudioRandomInt(1, 1000)));
    volume = CEventVolumeTable::Get(kEventContext);
    loud = loudLine ? 1 : 0;
    play2D = listenerRelative ? 1 : 0;
    speechSlot = slot;
    speaking = 1;
    context = c;
    SpeechSlot& s = speechSlots[slot];
    if (s.state == SpeechSlot::kFree || s.state == SpeechSlot::kReserved) {
        CAudioDevice::RequestSound(bank, soundIndex, kFirstBankSlot + slot);
        s.state = SpeechSlot::kRequested;
        s.bank = bank;
        s.soundIndex = soundIndex;
        s.emitter = this;
        // A negative delay counts as none; added as it is, it would put the start time before the
        // present.
        s.startTime = CFrameClock::gameTimeMs + static_cast<uint32_t>(delayMs > 0 ? delayMs : 0);
        s.voiceType = voiceType;
        s.context = context;
        s.loud = loud;
    }
    return offset;
}

// Needs the slot number that Say stored and uses it up: speechSlot is -1 afterwards, so a second
// call returns at once.
void CGlobalVoiceEmitter::Play()
{
    const int16_t slot = speechSlot;
    if (slot < 0 || slot >= kSlots)
        return;
    SpeechSlot& s = speechSlots[slot];
    if (trackedEntity) {
        if (play2D) {
            scratch.Init(static_cast<int16_t>(kFirstBankSlot + slot), soundIndex, this, 0, 0x0387, 0, 0.0f, 1.0f, 0.0f,
                         3.0f, 1.0f, 1.0f, 1.0f, 0.0f);
        } else {
            const CVec3 p = trackedEntity->GetPosition();
            scratch.Init(static_cast<int16_t>(kFirstBankSlot + slot), soundIndex, this, 0, 0x0086, 0, p.x, p.y, p.z,
                         12.0f, 3.5f, 1.0f, 1.0f, 0.0f);
        }
        if (loud)
            scratch.volume = 3.0f;
        // The entity is attached to the new sound first, and only then is the emitter's own
        // reference dropped.
        scratch.AttachEntity(trackedEntity);
        UntrackRef(trackedEntity);
        CSoundInstance* entry = CSoundList::Get().AddSound(scratch);
        if (entry) {
            sound = entry;
            s.sound = entry;
            s.state = SpeechSlot::kPlaying;
        } else {
            // The list took no sound, so no end will be reported; the slot and the speaking flag
            // must be released here or Say would stay blocked.
            s.Clear();
            speaking = 0;
        }
    } else {
        // With no tracked entity left, the line is dropped and its slot freed.
        if (sound) {
            sound->StopAndDetach();
            sound = nullptr;
        }
        s.Clear();
        speaking = 0;
    }
    speechSlot = -1;
}

void CGlobalVoiceEmitter::UpdateSound(CSoundInstance* instance, int16_t playPosition)
{
    (void)instance;
    // Play has already set speechSlot to -1, so the slot is found by its emitter pointer instead.
    const int32_t slot = AnnouncerSlotOf(this);
    if (playPosition == -1) {
        speaking = 0;
        if (slot >= 0)
            speechSlots[slot].Clear();
        sound = nullptr;
        soundIndex = bank = -1;
        speechSlot = -1;
        loud = 0;
        return;
    }
    if (slot >= 0)
        speechSlots[slot].state = SpeechSlot::kPlaying;
}

void CGlobalVoiceEmitter::Reset()
{
    const int32_t slot = AnnouncerSlotOf(this);
    // A detached sound does not report its end, so the slot and the speaking state are cleared
    // here and not left to UpdateSound.
    if (sound) {
        sound->StopAndDetach();
        sound = nullptr;
    }
    if (slot >= 0)
        speechSlots[slot].Clear();
    ped = nullptr;
    active = 0;
    voiceType = voiceIndex = -1;
    speaking = 0;
    mutedAll = 0;
    speechSlot = -1;
    volume = -100.0f;
    UntrackRef(trackedEntity);
}
