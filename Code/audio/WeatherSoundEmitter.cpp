/*
 * Plays the weather around the listener: looping wind and side whooshes, a pair of rain loops with
 * single drops, and thunder cracks with a rumble. Update runs repeatedly, starting wind loops that
 * are missing and driving the rain level itself, while PlayThunder adds a one-off set of sounds.
 * Wind loops and rumbles start near silence and get their real volume later in UpdateSound, which
 * picks the handler by the event id that Add stored. Banks are requested on first need, so a sound
 * whose bank is not loaded is skipped for that call.
 */
#include "Code/audio/WeatherSoundEmitter.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/EventVolumeTable.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

// Together these make a direction of about unit length. The sign of x tells the sides apart, and
// UpdateWhoosh reads it back from the sound's position.
constexpr float kSideX = 0.906f;
constexpr float kSideY = 0.423f;
constexpr int16_t kWindSlot = 0;
constexpr int32_t kWindBank = 59;
constexpr int16_t kRainSlot = 6;
constexpr int32_t kRainBank = 105;
constexpr int16_t kThunderSlot = 4;
constexpr int32_t kThunderBank = 52;
constexpr float kSilent = -100.0f;
constexpr float kFadedOut = -50.0f;

// Three pairs of height and level. The last height lies just above 1, so a clamped height of
// exactly 1 still falls inside the curve.
constexpr float kWindLow[] = {0.0f, 0.0f, 0.3f, 0.4f, 1.0001f, 0.5f};
constexpr float kWindHigh[] = {0.0f, 0.5f, 0.3f, 1.0f, 1.0001f, 1.0f};
constexpr float kThunderPitch[3] = {1.15f, 1.0f, 0.85f};

bool Outdoors() { return currentArea == 0; }

// The frames of the last lightning flash and the thunder's level from them.
float FlashFrames() { return static_cast<float>(std::min(CWeatherSystem::burstLength, 20u)); }
// 20 frames or more give 0 dB; 0 frames give a factor of 0.25, about -12 dB, so the logarithm
// never sees zero.
float ThunderLevel() { return 20.0f * std::log10(FlashFrames() * 0.75f / 20.0f + 0.25f); }

// Moves by at most maxStep and lands exactly on the target: from -33 towards -32.8 with a step of
// 0.6 gives -32.8.
float WeatherStepTowards(float value, float target, float maxStep)
{
    return value + std::clamp(target - value, -maxStep, maxStep);
}

// The velocity a side whoosh reads of an entity: vehicles, peds and objects move, the rest stand.
CVec3 VelocityOf(const CWorldEntity* entity)
{
    if (!entity)
        return CVec3(0.0f, 0.0f, 0.0f);
    const uint8_t type = entity->GetType();
    if (type != ENTITY_TYPE_VEHICLE && type != ENTITY_TYPE_PED && type != ENTITY_TYPE_OBJECT)
        return CVec3(0.0f, 0.0f, 0.0f);
    return static_cast<const CPhysicalEntity*>(entity)->moveSpeed;
}

} // namespace

CWeatherSoundEmitter::CWeatherSoundEmitter() { CSoundList::Get(); }

CWeatherSoundEmitter::~CWeatherSoundEmitter() { CSoundList::Get().StopEmitter(this, true); }

// Every call refills the one scratch instance. An eventId of -1 makes UpdateSound leave the sound
// as it was started.
CSoundInstance* CWeatherSoundEmitter::Add(int16_t slot, int16_t index, uint16_t flags, int16_t playPosition, float x,
                                          float y, float volume, float speed, int32_t eventId)
{
    scratch.Init(slot, index, this, 0, flags, playPosition, x, y, 0.0f, volume, 1.0f, speed, 1.0f, 0.0f);
    scratch.eventId = eventId;
    scratch.AttachEntity(nullptr);
    return CSoundList::Get().AddSound(scratch);
}

void CWeatherSoundEmitter::StartWindLoops()
{
    const CSoundList& list = CSoundList::Get();
    for (int32_t event = 3; event <= 5; ++event) {
        // Update calls this again and again, so this test keeps a loop from being stacked on
        // itself.
        if (list.IsEventPlaying(event, this))
            continue;
        if (!CAudioDevice::IsBankLoaded(kWindBank, kWindSlot)) {
            CAudioDevice::RequestBank(kWindBank, kWindSlot);
            continue;
        }
        switch (event) {
        case 3:
            Add(kWindSlot, 0, 0x1005, 0, -kSideX, kSideY, kFadedOut, 1.0f, 3);
            // Same sound as the other side, but begun at 50 instead of 0 so that the two copies do
            // not run in step.
            Add(kWindSlot, 0, 0x1025, 50, kSideX, kSideY, kFadedOut, 1.0f, 3);
            break;
        case 4:
            Add(kWindSlot, 29, 0x1005, 0, -kSideX, kSideY, kFadedOut, 1.0f, 4);
            break;
        default:
            Add(kWindSlot, 30, 0x1025, 50, kSideX, kSideY, kFadedOut, 1.0f, 5);
            break;
        }
    }
}

void CWeatherSoundEmitter::Update()
{
    if (Outdoors())
        StartWindLoops();
    // Runs indoors too, because the rain has to fade out there rather than stay at its last level.
    UpdateRain();
}

void CWeatherSoundEmitter::UpdateRain()
{
    float target = kSilent;
    const float r = CWeatherSystem::rain;
    if (r > 0.0f && !CAttributeZones::PlayerInNoWeatherZone() && Outdoors() &&
        !CAttributeZones::CameraInNoWeatherZone()) {
        // Fading in begins at -50, which skips the inaudible half of the climb from -100.
        rainLevel = std::max(rainLevel, kFadedOut);
        // Rain of 0.6 gives 0.4 / 0.8, about 6 dB below the event volume; rain of 1 gives the full
        // event volume.
        target = CEventVolumeTable::Get(143) + 20.0f * std::log10(std::max(r - 0.2f, 0.0f) / 0.8f);
        target = std::max(target, kSilent);   // no rain above the threshold: log10 (0)
    }
    rainLevel = WeatherStepTowards(rainLevel, target, 0.5f);
    // On the way to silence the loops are stopped at -50 instead of being stepped on down to -100.
    if (target == kSilent && rainLevel <= kFadedOut) {
        ResetRain();
        return;
    }
    for (int32_t side = 0; side < 2; ++side) {
        CLoopPairSound& pair = rainPairs[side];
        const float x = side == 0 ? -kSideX : kSideX;
        if (pair.active) {
            pair.SetVolumeAndPosition(x, kSideY, 0.0f, rainLevel, 1.0f);
            if (pair.IsSwapDue()) {
                // Each swap of the loop pair also drops one single sound, stepping up to 11 and
                // then wrapping to 2, at a random level 9 to 21 dB below the rain.
                lastDropSound = static_cast<int16_t>(lastDropSound >= 11 ? 2 : lastDropSound + 1);
                const float y = AudioRandomChance(0.5f) ? kSideY : -kSideY;
                Add(kRainSlot, lastDropSound, 0x0003, 0, x, y, rainLevel - 15.0f + AudioRandomFloat(-6.0f, 6.0f), 1.0f,
                    -1);
            }
            continue;
        }
        if (!CAudioDevice::IsBankLoaded(kRainBank, kRainSlot)) {
            CAudioDevice::RequestBank(kRainBank, kRainSlot);
            return;
        }
        const bool first = side == 0;
        // The sides take sounds 0 and 1 in opposite order and with different offsets, so left and
        // right differ.
        pair.Init(kRainSlot, first ? 1 : 0, first ? 0 : 1, this, 65, 350, first ? 0 : 50, first ? 0 : 50);
        pair.Start(0x0023, x, kSideY, 0.0f, rainLevel, 1.0f, 1.0f, 1.0f);
    }
}

void CWeatherSoundEmitter::ResetRain()
{
    rainLevel = kSilent;
    for (CLoopPairSound& pair : rainPairs)
        if (pair.active)
            pair.Stop();
}

// Thunder is not queued: if the bank is still missing, this clap is lost and the request serves a
// later one.
void CWeatherSoundEmitter::PlayThunder()
{
    if (!Outdoors() || CAttributeZones::PlayerInNoWeatherZone() || CAttributeZones::CameraInNoWeatherZone())
        return;
    if (!CAudioDevice::IsBankLoaded(kThunderBank, kThunderSlot)) {
        CAudioDevice::RequestBank(kThunderBank, kThunderSlot);
        return;
    }
    const float level = ThunderLevel();
    thunderStep = static_cast<uint8_t>((thunderStep + 1) % 3);
    const float p = kThunderPitch[thunderStep];
    const float crack = std::min(CEventVolumeTable::Get(141) + level, 0.0f);
    for (int32_t side = 0; side < 2; ++side) {
        const float x = side == 0 ? -kSideX : kSideX;
        const float speed = side == 0 ? p * 0.4f * 0.8909f : p * 0.4f;
        // Event 1 starts silent because UpdateRumble sets its volume from the play position; event
        // 2 below keeps the volume given here.
        Add(kThunderSlot, 4, 0x0007, 0, x, kSideY, kSilent, speed, 1);
    }
    for (int32_t side = 0; side < 2; ++side) {
        const float x = side == 0 ? -kSideX : kSideX;
        const float speed = side == 0 ? p * 0.4f * 0.8909f : p * 0.4f;
        Add(kThunderSlot, 1, 0x0407, 0, x, kSideY, crack, speed, 2);
    }
}

// Fades in up to c + 100, then, if the peak d is above 0 dB, glides in linear gain down to 0 dB
// over the next 200. With a 10-frame flash c is 500, so position 300 is 300 / 600, about 6 dB
// below d. The position must be above zero for the logarithm, which UpdateSound ensures.
void CWeatherSoundEmitter::UpdateRumble(CSoundInstance* sound, int16_t playPosition) const
{
    const float d = CEventVolumeTable::Get(141) + ThunderLevel();
    const float c = FlashFrames() >= 20.0f ? 0.0f : 500.0f;
    const float position = static_cast<float>(playPosition);
    if (position <= c + 100.0f) {
        sound->volume = d + 20.0f * std::log10(position / (c + 100.0f));
    } else if (position <= c + 300.0f && d > 0.0f) {
        const float g = std::pow(10.0f, d / 20.0f);
        sound->volume = 20.0f * std::log10(g + (1.0f - g) * (position - c - 100.0f) / 200.0f);
    } else {
        sound->volume = std::min(d, 0.0f);
    }
}

// Camera height picks a low and a high level, and wind strength blends them: at height 150 (h =
// 0.3) the levels are 0.4 and 1.0, so wind of 0.5 gives 0.7. In a gust that aims for 21 * 0.7 - 33
// = -18.3 dB; without one, for -33 dB.
void CWeatherSoundEmitter::UpdateWind(CSoundInstance* sound)
{
    const float h = std::clamp(CGameCamera::cameraMatrix.position.z / 500.0f, 0.0f, 1.0f);
    const float lo = AudioCurveLookup(3, kWindLow, h);
    const float hi = AudioCurveLookup(3, kWindHigh, h);
    const float w = std::clamp(CWeatherSystem::wind, 0.0f, 1.0f);
    const float level = lo + (hi - lo) * w;
    // Events 4 and 5 both come through here and share the gust state, so the frame check lets the
    // gust roll and the speed step happen once per frame.
    if (windFrame != CFrameClock::frameCounter) {
        windFrame = CFrameClock::frameCounter;
        if (AudioRandomChance(0.07f))
            gustOn = gustOn ? 0 : 1;
        const float targetSpeed = 1.2f * level * (gustOn ? 1.0f : 0.0f);
        if (windSpeed < targetSpeed)
            windSpeed = std::min(windSpeed + 0.1f, targetSpeed);
        else
            windSpeed = std::max(windSpeed - 0.1f, 1.0f);
    }
    const float target = 21.0f * level * (gustOn ? 1.0f : 0.0f) - 33.0f;
    sound->volume = WeatherStepTowards(sound->volume, target, 0.6f);
    sound->speed = windSpeed;
}

// Traces a short line out to the sound's side at the player's height and boosts the loop when
// something new is passed at speed. Whatever the trace hits, even nothing, is remembered, so one
// long object sounds once but can sound again after a gap.
void CWeatherSoundEmitter::UpdateWhoosh(CSoundInstance* sound)
{
    const CPlacementMatrix& camera = CGameCamera::cameraMatrix;
    CVec3 right = camera.right;
    right.MakeUnit();
    CVec3 p = camera.position;
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    if (player)
        p.z = player->GetPosition().z;
    const int32_t side = sound->position.x < 0.0f ? 0 : 1;
    const CVec3 out = side == 0 ? right : right * -1.0f;
    const CVec3 start = p + out;
    const CVec3 end = p + out * 4.0f;

    CCollisionContact hit{};
    CWorldEntity* entity = nullptr;
    if (!CWorldGrid::TraceLine(start, end, hit, entity, true, true, false, true, true))
        entity = nullptr;
    float u = 0.0f;
    float t = 1.0f;
    if (entity && entity != lastWhooshEntity[side] && player &&
        std::fabs(player->GetPosition().z - camera.position.z) < 6.0f) {
        const CVec3 vp = player->IsInVehicle() && player->vehicle ? VelocityOf(player->vehicle) : CVec3(0, 0, 0);
        const float g = std::fabs(CVec3::Dot(vp - VelocityOf(entity), camera.forward));
        // Below this speed nothing is heard, and above it the logarithm's argument is positive, as
        // the trace is 3 long and dist stays under 6. With g = 1.3 and dist = 3, u is 20 *
        // log10(0.5) + 30, about 24 dB.
        if (g > 0.35f) {
            const float dist = (hit.point - start).Length();
            u = 20.0f * std::log10(((g - 0.35f) / 0.95f) * (1.0f - dist / 6.0f)) + 30.0f;
            t = 1.75f * g + 1.75f;
        }
    }
    const float o = CEventVolumeTable::Get(144);
    const float w = o + u;
    // A boost is added in a single call, while the plain climb to the base level takes 0.3 dB per
    // call. Afterwards the stored boost is worked off by up to 1.3 dB per call on top of the 0.3,
    // so a boost of 24 lasts about 19 calls.
    if (sound->volume < w) {
        sound->volume = std::min(sound->volume + 0.3f + u, w);
        whooshBoost[side] = u;
    } else {
        sound->volume -= 0.3f;
        if (whooshBoost[side] > 0.0f) {
            const float m = std::min(whooshBoost[side], 1.3f);
            sound->volume = std::max(sound->volume - m, o - m);
            whooshBoost[side] -= m;
        } else {
            sound->volume = std::max(sound->volume, o);
        }
    }
    sound->speed = t;
    lastWhooshEntity[side] = entity;
}

void CWeatherSoundEmitter::UpdateSound(CSoundInstance* sound, int16_t playPosition)
{
    if (playPosition <= 0)
        return;
    const int32_t event = sound->eventId;
    // Handled before the indoor test, so a rumble already playing carries on when the player goes
    // inside.
    if (event == 1) {
        UpdateRumble(sound, playPosition);
        return;
    }
    if (event < 3 || event > 5)
        return;
    if (!Outdoors()) {
        // Indoors the wind loops fade and are let go at -50, the same level at which
        // StartWindLoops starts them.
        sound->volume = std::max(sound->volume - 0.6f, kFadedOut);
        if (sound->volume <= kFadedOut)
            sound->StopAndDetach();
        return;
    }
    if (event == 3)
        UpdateWhoosh(sound);
    else
        UpdateWind(sound);
}
