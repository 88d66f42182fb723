/*
 * Turns a front-end event number into one or two sounds placed around the listener. OnEvent adds
 * the caller's dB to the table volume and picks the sounds, mostly through Pair and Front, which
 * play nothing while their bank is not in its slot. Sounds that must be found, moved or timed out
 * later carry their event number as eventId; UpdateSound and IsPlaying depend on it. Some events
 * are limited by frame count, and others run until a second event or a timeout ends them.
 */
#include "Code/audio/FrontEndSoundEmitter.h"

#include "Code/Core/FrameClock.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/EventVolumeTable.h"

namespace {

constexpr int16_t kMenuSlot = 0;
constexpr int32_t kMenuBank = 59;
constexpr int16_t kHudSlot = 1;
constexpr int32_t kHudBank = 60;
constexpr int16_t kRetuneSlot = 42;
constexpr int32_t kThemeBank = 82;

} // namespace

CFrontEndSoundEmitter::CFrontEndSoundEmitter() { CSoundList::Get(); }

CFrontEndSoundEmitter::~CFrontEndSoundEmitter() { CSoundList::Get().StopEmitter(this, true); }

// Sets the counters, times and theme variant only; the ambience state and the two loop pairs are
// not touched, and no sound is stopped.
void CFrontEndSoundEmitter::Initialise(int8_t variant)
{
    lastFrameA = lastFrameB = lastRetuneFrame = 0;
    retuneBank = 28;
    retunePlays = 0;
    event16Time = event33Time = 0;
    themeVariant = variant;
}

bool CFrontEndSoundEmitter::IsPlaying(int32_t event) const { return CSoundList::Get().IsEventPlaying(event, this) != 0; }

bool CFrontEndSoundEmitter::IsThemePlaying() const { return IsPlaying(50); }

// Clears the frame limits and ends event 47. The retune bank is kept, so the cleared play count
// allows 11 more plays from the same bank.
void CFrontEndSoundEmitter::Reset()
{
    lastFrameA = lastFrameB = lastRetuneFrame = 0;
    retunePlays = 0;
    CSoundList::Get().StopEvent(47, this);
}

// A refused call leaves lastFrame alone, so an event sent on every frame still sounds on every
// fifth: after frame 100, frames 101 to 104 are refused and 105 passes.
bool CFrontEndSoundEmitter::PassesRateLimit(int32_t& lastFrame)
{
    const auto frame = static_cast<int32_t>(CFrameClock::frameCounter);
    if (frame - lastFrame < 5)
        return false;
    lastFrame = frame;
    return true;
}

CSoundInstance* CFrontEndSoundEmitter::Add(int16_t slot, int16_t sound, uint16_t flags, float x, float y, float z,
                                           float volume, float speed, float variance, int32_t eventId)
{
    scratch.Init(slot, sound, this, 0, flags, 0, x, y, z, volume, 1.0f, speed, 1.0f, variance);
    scratch.eventId = eventId;
    return CSoundList::Get().AddSound(scratch);
}

// With the default eventId of -1 the two sounds cannot be found by IsPlaying or matched by a case
// in UpdateSound, so an event that needs either must pass its number.
bool CFrontEndSoundEmitter::Pair(int16_t slot, int32_t bank, int16_t s1, int16_t s2, uint16_t flags, float volume,
                                 float speed, int32_t eventId)
{
    if (!CAudioDevice::IsBankLoaded(bank, slot))
        return false;
    Add(slot, s1, flags, -1.0f, 0.0f, 0.0f, volume, speed, 0.0f, eventId);
    Add(slot, s2, flags, 1.0f, 0.0f, 0.0f, volume, speed, 0.0f, eventId);
    return true;
}

CSoundInstance* CFrontEndSoundEmitter::Front(int16_t slot, int32_t bank, int16_t s, uint16_t flags, float volume,
                                             float speed, float variance, int32_t eventId)
{
    if (!CAudioDevice::IsBankLoaded(bank, slot))
        return nullptr;
    return Add(slot, s, flags, 0.0f, 1.0f, 0.0f, volume, speed, variance, eventId);
}

// Plays a random sound from the current bank, at most once in five frames. After 11 plays it
// changes banks, going round 28, 29, 30, 31 and back to 28.
void CFrontEndSoundEmitter::Retune(int32_t event, float volume)
{
    if (!CAudioDevice::IsBankLoaded(retuneBank, kRetuneSlot))
        return;
    const auto frame = static_cast<int32_t>(CFrameClock::frameCounter);
    if (frame - lastRetuneFrame < 5)
        return;
    if (retunePlays < 11) {
        lastRetuneFrame = frame;
        // Events 27 and 28 sit slightly left and 29 and 30 slightly right. Within each side the
        // two events start at opposite ends, and UpdateSound then takes over the position.
        const float x = event <= 28 ? -0.1f : 0.1f;
        const float y = (event == 27 || event == 29) ? -1.0f : 1.0f;
        Add(kRetuneSlot, static_cast<int16_t>(AudioRandomInt(0, 2)), 0x0007, x, y, 0.0f, volume, 1.0f, 0.03125f,
            event);
        // The bank may only be replaced when no sound from its slot is still playing. The call
        // that requests the next bank plays nothing itself, and calls stay silent until that bank
        // is loaded.
        ++retunePlays;
    } else if (CSoundList::Get().IsBankSlotPlaying(kRetuneSlot) == 0) {
        retuneBank = static_cast<uint16_t>(retuneBank >= 31 ? 28 : retuneBank + 1);
        CAudioDevice::RequestBank(retuneBank, kRetuneSlot);
        retunePlays = 0;
    }
}

void CFrontEndSoundEmitter::OnEvent(int32_t event, float db, float speed)
{
    if (event < 0 || event > 101)
        return;
    const float v = CEventVolumeTable::Get(event) + db;
    switch (event) {
    case 0:
        Pair(kMenuSlot, kMenuBank, 25, 26, 0x151B, v, speed);
        break;
    case 1:
        Pair(kHudSlot, kHudBank, 6, 7, 0x151B, v, speed);
        break;
    case 2:
        Pair(kHudSlot, kHudBank, 0, 1, 0x151B, v, speed);
        break;
    case 3:
        Pair(kHudSlot, kHudBank, 4, 5, 0x111B, v, speed);
        break;
    case 4:
        Pair(kHudSlot, kHudBank, 2, 3, 0x151B, v, speed);
        break;
    case 5:
        Front(kHudSlot, kHudBank, 8, 0x011B, v, speed);
        break;
    case 6:
    case 18:
    case 19:
    case 20:
    case 40:
        // The frame limit is shared by all events that use lastFrameA, so event 7 two frames after
        // event 6 is silent. The limit is taken before Pair checks the bank.
        if (PassesRateLimit(lastFrameA))
            Pair(kMenuSlot, kMenuBank, 27, 28, 0x111B, v, speed);
        break;
    case 7:
    case 8:
    case 9:
    case 10:
        if (PassesRateLimit(lastFrameA))
            Pair(kMenuSlot, kMenuBank, 16, 17, 0x111B, v, speed);
        break;
    case 11:
    case 32:
        Pair(kMenuSlot, kMenuBank, 14, 15, 0x151B, v, speed);
        break;
    case 12:
    case 13:
    case 43:
        if (PassesRateLimit(lastFrameB))
            Pair(kMenuSlot, kMenuBank, 18, 19, 0x151B, v, speed);
        break;
    case 14:
    case 15:
    case 17:
        // Same sounds as event 6, but about three semitones lower; the caller's speed is not used.
        if (PassesRateLimit(lastFrameA))
            Pair(kMenuSlot, kMenuBank, 27, 28, 0x111B, v, 0.841f);
        break;
    case 16:
        if (CAudioDevice::IsBankLoaded(143, 5)) {
            // One side, picked at random, plays about three semitones higher, which Pair cannot do
            // as it gives both sides one speed. UpdateSound ends the two by event16Time.
            const bool leftHigh = AudioRandomChance(0.5f);
            Add(5, 28, 0x110F, -1.0f, 0.0f, 0.0f, v, leftHigh ? 1.18921f : 1.0f, 0.0f, 16);
            Add(5, 28, 0x110F, 1.0f, 0.0f, 0.0f, v, leftHigh ? 1.0f : 1.18921f, 0.0f, 16);
            event16Time = CFrameClock::gameTimeMs;
        }
        break;
    case 27:
    case 28:
    case 29:
    case 30:
        Retune(event, v);
        break;
    case 31:
        if (!ambienceActive) {
            // The active flag follows the returned pointer, so a start that failed for want of the
            // bank can be tried again by the next event 31.
            ambienceSound = Front(kMenuSlot, kMenuBank, 8, 0x011F, v, speed);
            ambienceActive = ambienceSound ? 1 : 0;
        }
        break;
    case 33:
        if (!IsPlaying(33))
            Pair(kMenuSlot, kMenuBank, 4, 5, 0x110F, v, speed, 33);
        // The time is renewed even when the sound already plays. UpdateSound stops it once more
        // than 100 ms of game time pass without another event 33, so the sender must repeat the
        // event to hold it.
        event33Time = CFrameClock::gameTimeMs;
        break;
    case 34: {
        const bool paused = CFrameClock::IsPaused();
        // The paused and the running game have a loop each, with their own flags. The active test
        // keeps a repeated event from calling Init on a running pair, which would lose its sound
        // pointers.
        CLoopPairSound& pair = paused ? pauseLoop : gameLoop;
        if (!pair.active) {
            pair.Init(kMenuSlot, 2, 1, this, 200, 650, -1, -1);
            pair.Start(paused ? 0x015B : 0x014B, 0.0f, 1.0f, 0.0f, v, 1.0f, 1.0f, 1.0f);
        }
        break;
    }
    case 35:
        // Stops one loop per event: the pause loop if the game is paused and that loop is active,
        // otherwise the game loop. Event 36 ends the pause loop whether or not the game is paused.
        if (CFrameClock::IsPaused() && pauseLoop.active)
            pauseLoop.Stop();
        else if (gameLoop.active)
            gameLoop.Stop();
        break;
    case 36:
        if (pauseLoop.active)
            pauseLoop.Stop();
        break;
    case 37:
        Front(kMenuSlot, kMenuBank, 23, 0x011B, v, 1.0f);
        break;
    case 38:
        Front(kMenuSlot, kMenuBank, 23, 0x011B, v, 0.8909f);
        break;
    case 41:
        Front(kMenuSlot, kMenuBank, 10, 0x0003, v, speed);
        break;
    case 42:
        Front(kMenuSlot, kMenuBank, 11, 0x0003, v, speed);
        break;
    case 44:
        Pair(kMenuSlot, kMenuBank, 6, 7, 0x151B, v, speed);
        break;
    case 45:
        Pair(kMenuSlot, kMenuBank, 12, 13, 0x151B, v, speed);
        break;
    case 46:
        Front(kMenuSlot, kMenuBank, 9, 0x011B, v, 1.0f, 0.0588f);
        break;
    case 47:
        if (!IsPlaying(47))
            Front(kMenuSlot, kMenuBank, 3, 0x0103, v, speed, 0.0f, 47);
        break;
    case 48:
        CSoundList::Get().StopEvent(47, this);
        break;
    case 49:
        if (!IsPlaying(49))
            Front(kMenuSlot, kMenuBank, 24, 0x0103, v, speed, 0.0f, 49);
        break;
    case 50: {
        // Each variant owns two neighbouring sounds: variant 0 uses 0 and 1, variant 3 uses 6 and
        // 7. Both must be loaded, in slots 2 and 5, before either starts, so the theme does not
        // begin with one side missing.
        const auto left = static_cast<int16_t>(2 * themeVariant);
        const auto right = static_cast<int16_t>(2 * themeVariant + 1);
        if (CAudioDevice::IsSoundLoaded(kThemeBank, left, 2) && CAudioDevice::IsSoundLoaded(kThemeBank, right, 5) &&
            !IsPlaying(50)) {
            Add(2, left, 0x111B, -1.0f, 0.0f, 0.0f, v, speed, 0.0f, 50);
            Add(5, right, 0x111B, 1.0f, 0.0f, 0.0f, v, speed, 0.0f, 50);
        }
        break;
    }
    case 51:
        CSoundList::Get().StopEvent(50, this);
        break;
    case 101:
        if (!IsPlaying(101))
            Front(kMenuSlot, kMenuBank, 13, 0x0101, v, speed, 0.0f, 101);
        break;
    default:   // 21..26, 39, 52..100
        break;
    }
}

void CFrontEndSoundEmitter::UpdateSound(CSoundInstance* sound, int16_t playPosition)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    switch (sound->eventId) {
    case 16:
        // The unsigned difference stays right when the millisecond clock wraps round.
        if (playPosition >= 1 && now - event16Time > 1900)
            sound->StopAndDetach();
        break;
    case 27:
    case 28:
    case 29:
    case 30:
        // Sweeps the sound along z over the first 350 units of play position. Events 27 and 29 go
        // from -1 to 1 and the other two from 1 to -1; at 175 both are at 0.
        if (playPosition >= 0 && playPosition <= 350) {
            const float x = sound->eventId <= 28 ? -0.1f : 0.1f;
            const float t = 2.0f * static_cast<float>(playPosition) / 350.0f;
            const float z = (sound->eventId == 27 || sound->eventId == 29) ? t - 1.0f : 1.0f - t;
            sound->SetPosition(x, 0.0f, z);
        }
        break;
    case 33:
        if (playPosition > 0 && now - event33Time > 100)
            sound->StopAndDetach();
        break;
    default:
        break;
    }
    // The ambience sound carries no event number, so it is known by its pointer. Clearing the flag
    // lets event 31 start it again.
    if (playPosition == -1 && sound == ambienceSound) {
        ambienceSound = nullptr;
        ambienceActive = 0;
    }
}
