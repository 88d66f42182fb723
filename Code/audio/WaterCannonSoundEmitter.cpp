/*
 * Keeps up to four sounds going for one water-cannon jet: two at the jet's newest point and two
 * where the water lands. Update works the two pairs by separate conditions, so a splash can go on
 * after the nozzle has fallen silent. A kept pointer stays set until UpdateSound hears that the
 * sound has ended, and only then can Keep start that sound anew.
 */
#include "Code/audio/WaterCannonSoundEmitter.h"

#include "Code/audio/AudioDevice.h"
#include "Code/worldfx/WaterCannons.h"

namespace {

constexpr uint16_t kJetFlags = SOUND_EMITTER_UPDATES;   // 0x0004
constexpr float kJetDistanceScale = 2.0f;

void StopSound(CSoundInstance* sound)
{
    if (sound)
        sound->Stop();
}

} // namespace

CWaterCannonSoundEmitter::CWaterCannonSoundEmitter() { CSoundList::Get(); }

CWaterCannonSoundEmitter::~CWaterCannonSoundEmitter() { CSoundList::Get().StopEmitter(this, true); }

void CWaterCannonSoundEmitter::Init(const CWaterCannon* newJet)
{
    jet = newJet;
    active = 1;
    hitPoint = CVec3(0.0f, 0.0f, 0.0f);
}

void CWaterCannonSoundEmitter::SetHit(const CVec3& point)
{
    hitValid = 1;
    hitPoint = point;
}

// The pointer comes in by reference, so the entry made here is the one the next frame moves. If
// the list gives back null, the next call tries again.
void CWaterCannonSoundEmitter::Keep(CSoundInstance*& sound, int16_t slot, int16_t index, float volume, float speed,
                                    const CVec3& at)
{
    if (sound) {
        sound->volume = volume;
        sound->speed = speed;
        sound->SetPosition(at.x, at.y, at.z);
        return;
    }
    scratch.Init(slot, index, this, 0, kJetFlags, 0, at.x, at.y, at.z, volume, kJetDistanceScale, speed, 1.0f, 0.0f);
    scratch.AttachEntity(nullptr);
    sound = CSoundList::Get().AddSound(scratch);
}

void CWaterCannonSoundEmitter::Update()
{
    // Returning here leaves sounds that already play at their last place and level.
    if (!active || !jet || !CAudioDevice::IsBankLoaded(59, 0) || !CAudioDevice::IsBankLoaded(39, 2))
        return;
    const int32_t head = jet->head;
    if (jet->owner && jet->active[head]) {
        const CVec3& nozzle = jet->points[head];
        Keep(nozzleLoop, 0, 0, 6.0f, 1.78f, nozzle);
        Keep(nozzleLow, 2, 3, -9.0f, 0.5f, nozzle);
    } else {
        StopSound(nozzleLoop);
        StopSound(nozzleLow);
    }
    // The hit stays valid from frame to frame until ClearHit is called.
    if (hitValid) {
        Keep(hitLoop, 2, 3, -3.0f, 1.0f, hitPoint);
        Keep(hitLow, 2, 3, -9.0f, 0.5f, hitPoint);
    } else {
        StopSound(hitLoop);
        StopSound(hitLow);
    }
}

void CWaterCannonSoundEmitter::Stop()
{
    StopSound(nozzleLoop);
    StopSound(nozzleLow);
    StopSound(hitLoop);
    StopSound(hitLow);
}

void CWaterCannonSoundEmitter::UpdateSound(CSoundInstance* sound, int16_t playPosition)
{
    // A play position of -1 reports the sound's end.
    if (playPosition != -1)
        return;
    for (CSoundInstance** kept : {&nozzleLoop, &nozzleLow, &hitLoop, &hitLow})
        if (*kept == sound)
            *kept = nullptr;
}
