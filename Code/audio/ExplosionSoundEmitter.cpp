/*
 * Plays an explosion as three positioned layers, which differ in sound and distance scale, plus a
 * distant pair placed beside the listener. The five sounds of one explosion share a pitch step and
 * a base volume, and the callback lowers those that start above 0 dB.
 */
#include "Code/audio/ExplosionSoundEmitter.h"

#include <algorithm>

#include "Code/audio/AudioDevice.h"
#include "Code/audio/EventVolumeTable.h"

namespace {

constexpr int16_t kExplosionSlot = 4;
constexpr int32_t kExplosionBank = 52;
constexpr float kExplosionPitch[3] = {1.12f, 1.0f, 0.88f};

} // namespace

CExplosionSoundEmitter::CExplosionSoundEmitter() { CSoundList::Get(); }

CExplosionSoundEmitter::~CExplosionSoundEmitter() { CSoundList::Get().StopEmitter(this, true); }

void CExplosionSoundEmitter::OnEvent(int32_t event, const CVec3& position, float db)
{
    if (event != 129)
        return;
    // An explosion that finds the bank missing stays silent and only requests it for later ones;
    // the pitch step does not move.
    if (!CAudioDevice::IsBankLoaded(kExplosionBank, kExplosionSlot)) {
        CAudioDevice::RequestBank(kExplosionBank, kExplosionSlot);
        return;
    }
    CSoundList& list = CSoundList::Get();
    pitchStep = static_cast<uint8_t>((pitchStep + 1) % 3);
    const float p = kExplosionPitch[pitchStep];
    const float v = CEventVolumeTable::Get(129) + db;
    const struct {
        int16_t sound;
        float distanceScale;
    } layers[] = {{4, 2.0f}, {3, 4.0f}, {2, 7.5f}};
    for (const auto& layer : layers) {
        scratch.Init(kExplosionSlot, layer.sound, this, 0, SOUND_EMITTER_UPDATES, 0, position.x, position.y,
                     position.z, v, layer.distanceScale, p, 1.0f, 0.06f);
        list.AddSound(scratch);
    }
    // The distant layer, left and right of the listener, one of the two a few semitones up.
    const float r = AudioDistanceRolloff(AudioListenerOffset(position).Length() / 12.0f);
    const bool leftHigh = AudioRandomChance(0.5f);
    constexpr uint16_t kDistantFlags = 0x1405;
    for (const float x : {-1.0f, 1.0f}) {
        const bool high = (x < 0.0f) == leftHigh;
        scratch.Init(kExplosionSlot, 1, this, 0, kDistantFlags, 0, x, 0.0f, 0.0f, v + r - 3.0f, 12.0f,
                     high ? p * 1.18921f : p, 1.0f, 0.0f);
        list.AddSound(scratch);
    }
}

void CExplosionSoundEmitter::UpdateSound(CSoundInstance* sound, int16_t playPosition)
{
    // Takes 1 dB off per update down to 0 dB, so 2.5 goes to 1.5, 0.5 and 0. Quieter sounds keep
    // their volume.
    if (playPosition > 0 && sound->volume > 0.0f)
        sound->volume = std::max(sound->volume - 1.0f, 0.0f);
}
