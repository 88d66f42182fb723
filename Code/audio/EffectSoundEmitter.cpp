/*
 * Gives a particle effect its sounds: an event starts them at a position, and the per-sound
 * callback then moves them with the effect and changes their volume. Init must supply the effect
 * first, since an event without one starts nothing. For the water and crackle sounds eventId holds
 * a local state, not the audio event number, and picks the volume rule in the callback. The
 * mainLoop and secondLayer pointers block a second start, so they are cleared when a sound ends.
 */
#include "Code/audio/EffectSoundEmitter.h"

#include "Code/audio/AudioDevice.h"
#include "Code/audio/EventVolumeTable.h"
#include "Code/worldfx/FxCore.h"

namespace {

constexpr float kEffectPitch[5] = {1.16f, 1.08f, 1.0f, 0.92f, 0.84f};
constexpr int32_t kCrackleRising = 1;
constexpr int32_t kCrackleFading = 2;
constexpr int32_t kWaterMain = 3;
constexpr int32_t kWaterLayer = 4;

bool EffectStillPlays(const CFxEffectInstance* effect) { return effect && effect->ReadPlayState() == 0; }

} // namespace

CVec3 EffectWorldPosition(const CFxEffectInstance& effect)
{
    SgMatrix world{};
    effect.GetWorldMatrix(&world);
    return CVec3(world.pos.x, world.pos.y, world.pos.z);
}

CEffectSoundEmitter::CEffectSoundEmitter() { CSoundList::Get(); }

CEffectSoundEmitter::~CEffectSoundEmitter() { CSoundList::Get().StopEmitter(this, true); }

void CEffectSoundEmitter::Init(const CFxEffectInstance* owner)
{
    mainLoop = secondLayer = nullptr;
    effect = owner;
}

void CEffectSoundEmitter::Stop()
{
    CSoundList::Get().StopEmitter(this, true);
    // Detached sounds never report their end, so the pointers would be left on reused entries.
    mainLoop = secondLayer = nullptr;
    effect = nullptr;
}

void CEffectSoundEmitter::OnEvent(int32_t event, const CVec3& position)
{
    if (event >= 138 && event <= 140)
        return;
    CSoundList& list = CSoundList::Get();
    const float v = CEventVolumeTable::Get(event);
    if (event == 137) {
        if (!effect || mainLoop || secondLayer)
            return;
        scratch.Init(2, 3, this, 0, SOUND_EMITTER_UPDATES, 0, position.x, position.y, position.z, v, 2.0f, 0.75f,
                     0.6f, 0.06f);
        scratch.eventId = kWaterMain;
        mainLoop = list.AddSound(scratch);
        scratch.Init(0, 0, this, 0, SOUND_EMITTER_UPDATES, 0, position.x, position.y, position.z, v + 20.0f, 2.0f,
                     1.78f, 0.6f, 0.06f);
        scratch.eventId = kWaterLayer;
        secondLayer = list.AddSound(scratch);
        return;
    }
    if (!effect || mainLoop)
        return;
    // The counter moves before it is used and is shared, so effects started in turn differ in
    // pitch: from 0 the first gets 1.08, then 1.0, 0.92, 0.84 and 1.16.
    pitchCounter = (pitchCounter + 1) % 5;
    const float p = kEffectPitch[pitchCounter];
    scratch.Init(4, 0, this, 0, SOUND_EMITTER_UPDATES, 0, position.x, position.y, position.z, v, 2.0f, p, 1.0f,
                 0.0f);
    mainLoop = list.AddSound(scratch);
    // Without its bank the crackle layer is left out of this start. The request only helps later
    // ones, as mainLoop blocks a repeat while it is set.
    if (!CAudioDevice::IsBankLoaded(138, 19)) {
        CAudioDevice::RequestBank(138, 19);
        return;
    }
    // Starts 20 dB under its target. With v at 0 it climbs from -17 to 3 in 10 updates of 2 dB,
    // then falls by 0.75 dB per update and is stopped once it has reached -30.
    scratch.Init(19, 26, this, 0, SOUND_EMITTER_UPDATES, 0, position.x, position.y, position.z, v + 3.0f - 20.0f,
                 2.0f, p * 0.6f, 1.0f, 0.0f);
    scratch.eventId = kCrackleRising;
    scratch.userValue = v + 3.0f;
    list.AddSound(scratch);
}

void CEffectSoundEmitter::UpdateSound(CSoundInstance* sound, int16_t playPosition)
{
    if (playPosition == -1) {
        if (sound == mainLoop)
            mainLoop = nullptr;
        if (sound == secondLayer)
            secondLayer = nullptr;
        return;
    }
    if (playPosition <= 0)
        return;
    if (effect) {
        const CVec3 at = EffectWorldPosition(*effect);
        sound->SetPosition(at.x, at.y, at.z);
    }
    switch (sound->eventId) {
    case kCrackleRising:
        sound->volume += 2.0f;
        if (sound->volume >= sound->userValue) {
            sound->volume = sound->userValue;
            sound->eventId = kCrackleFading;
        }
        break;
    case kCrackleFading:
        if (sound->volume > -30.0f)
            sound->volume -= 0.75f;
        else
            sound->StopAndDetach();
        break;
    case kWaterMain:
        // Once the effect no longer plays, or is null, the main water sound fades by 1 dB per
        // update, while the layer below is cut to -100 at once.
        if (!EffectStillPlays(effect) && sound->volume > -100.0f)
            sound->volume -= 1.0f;
        break;
    case kWaterLayer:
        if (!EffectStillPlays(effect))
            sound->volume = -100.0f;
        break;
    default:
        break;
    }
}
