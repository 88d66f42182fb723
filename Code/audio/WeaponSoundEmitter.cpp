/*
 * Turns numbered weapon events into layered sounds and then steers those sounds while they play. A
 * ped's emitter takes events through OnPedWeaponEvent once Attach has enabled it; the global one
 * gets them in OnWeaponEvent with a weapon type and an entity. The Add helpers tag a sound with an
 * event id, which UpdateSound reads later to fade, retune or stop it. Held weapons need no release
 * event: their events renew a time stamp, and UpdateSound acts once the stamp is too old. The
 * global emitter also runs a small state machine of distant world sounds, chosen by weather
 * region.
 */
#include "Code/audio/WeaponSoundEmitter.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/EventVolumeTable.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

enum : int32_t {
    KNIFE = 4,
    CHAINSAW = 9,
    ROCKET = 19,
    ROCKET_HS = 20,
    PISTOL = 22,
    PISTOL_SILENCED = 23,
    DESERT_EAGLE = 24,
    SHOTGUN = 25,
    SAWNOFF = 26,
    SPAS12 = 27,
    MICRO_UZI = 28,
    MP5 = 29,
    AK47 = 30,
    M4 = 31,
    TEC9 = 32,
    COUNTRYRIFLE = 33,
    SNIPERRIFLE = 34,
    FTHROWER = 37,
    MINIGUN = 38,
    DETONATOR = 40,
    SPRAYCAN = 41,
    EXTINGUISHER = 42,
    CAMERA = 43,
    NIGHTVISION = 44,
    INFRARED = 45,
};

constexpr int16_t kWeaponSlot = 5;
constexpr int32_t kWeaponBank = 143;
constexpr int16_t kEffectSlot = 19;
constexpr int32_t kEffectBank = 138;
constexpr int16_t kCollisionSlot = 2;
constexpr int32_t kCollisionBank = 39;
constexpr int16_t kChainsawSlot = 40;
constexpr int32_t kChainsawBank = 36;

constexpr uint16_t kFollowFlags = SOUND_FOLLOWS_ENTITY | SOUND_EMITTER_UPDATES;   // 0x0084
// The side and tail flags hold the 0x0004 bit that asks for emitter updates, while the goggle
// flags leave it out.
constexpr uint16_t kSideFlags = 0x1005;    // listener-relative, stored with its channel
constexpr uint16_t kTailFlags = 0x1405;
constexpr uint16_t kGoggleFlags = 0x1001;

constexpr uint32_t kShotGapMs = 25;
// How long a held weapon's sound outlives its last event. It must be longer than the gap between
// two events of a held trigger, or the sound would break up.
constexpr uint32_t kLoopHoldMs = 300;

// One weapon's gunshot: two near layers and a far pair, then a tail played on both sides. A -1
// leaves a layer out, and farL decides for farR as well. The db value is added to the event's
// volume, and tailSpeed applies to the tail alone.
struct FireRow {
    int32_t type;
    int16_t near1, near2, farL, farR, tail;
    float db, speed, tailSpeed;
};
constexpr FireRow kFireTable[] = {
    {PISTOL, 52, 53, 6, 7, 8, 0.0f, 1.41421f, 1.0f},
    {PISTOL_SILENCED, 76, 77, 24, 24, -1, -7.0f, 1.0f, 1.0f},
    {DESERT_EAGLE, 52, 53, 6, 7, 8, 0.0f, 0.94387f, 1.0f},
    {SHOTGUN, 73, 74, 21, 22, 23, 0.0f, 1.0f, 1.0f},
    {SPAS12, 73, 74, 21, 22, 23, 0.0f, 1.0f, 1.0f},
    {SAWNOFF, 73, 74, 21, 22, 23, 0.0f, 0.7937f, 0.93f},
    {MICRO_UZI, 29, 30, 0, 1, 2, 0.0f, 1.0f, 1.0f},
    {MP5, 29, 30, 17, 18, 2, 0.0f, 1.0f, 1.0f},
    {AK47, 33, 53, 3, 4, 5, 0.0f, 1.0f, 1.0f},
    {M4, 33, 53, 3, 4, 5, 0.0f, 1.0f, 1.0f},
    {TEC9, 29, 30, 0, 1, 2, 0.0f, 1.25992f, 1.0f},
    {COUNTRYRIFLE, 52, 53, 26, 27, 23, 0.0f, 0.89f, 1.0f},
    {SNIPERRIFLE, 52, 53, 26, 27, 23, 0.0f, 1.0f, 1.0f},
    {DETONATOR, 49, -1, -1, -1, -1, -14.0f, 1.0f, 1.0f},
};

struct ReloadRow {
    int32_t type;
    int16_t first, second;   // events 146 and 147; -1 none
    float db;
};
constexpr ReloadRow kReloadTable[] = {
    {PISTOL, 55, 66, 0.0f},       {PISTOL_SILENCED, 55, 66, 0.0f}, {DESERT_EAGLE, 55, 51, 0.0f},
    {SHOTGUN, 71, 72, 0.0f},      {SPAS12, 71, 72, 0.0f},          {SAWNOFF, 69, 70, 0.0f},
    {MICRO_UZI, 84, 85, 0.0f},    {MP5, 84, 85, 0.0f},             {TEC9, 84, 85, 0.0f},
    {AK47, 31, 32, 0.0f},         {M4, 31, 32, 0.0f},              {COUNTRYRIFLE, 32, -1, -6.0f},
    {SNIPERRIFLE, 55, 32, 0.0f},
};

constexpr float kRocketPitch[3] = {1.08f, 1.0f, 0.92f};

// The ambience: the point sounds' bank and slot and the fixed world points.
constexpr int32_t kAmbienceBank = 59;
constexpr int16_t kAmbienceSlot = 17;
const CVec3 kAmbienceP1(-2683.0f, 1445.0f, 37.0f);
const CVec3 kAmbienceP2(-2683.0f, 1804.0f, 69.0f);
const CVec3 kAmbienceP3(2075.3f, 1925.9f, 13.0f);
const CVec3 kAmbienceP4(2085.8f, 1905.5f, 11.3f);
const CVec3 kAmbienceP5(2091.5f, 1888.9f, 11.1f);

uint32_t WeaponNow() { return CFrameClock::gameTimeMs; }

float EventVolume(int32_t event) { return CEventVolumeTable::Get(event); }

// The bank guard: false, and the bank asked for unless the front end borrows the slots, when it is not loaded.
bool BankReady(int32_t bank, int16_t slot)
{
    if (CAudioDevice::IsBankLoaded(bank, slot))
        return true;
    // The answer is false even right after the request, so the caller drops this sound and a later
    // event finds the bank.
    if (!CAudioSystem::IsFrontEndBankBorrowed())
        CAudioDevice::RequestBank(bank, slot);
    return false;
}

} // namespace

// Asking for the list here means it is made no later than this emitter, whose destructor still
// needs it.
CWeaponSoundEmitter::CWeaponSoundEmitter() { CSoundList::Get(); }

CWeaponSoundEmitter::~CWeaponSoundEmitter() { CSoundList::Get().StopEmitter(this, true); }

// The scratch record is filled anew for each sound. The event id and the entity are set after
// Init, so those of the previous sound do not carry over. A null entity puts the sound at the
// origin.
CSoundInstance* CWeaponSoundEmitter::Add(int16_t bankSlot, int16_t sound, uint16_t flags, CWorldEntity* entity,
                                         float volume, float distanceScale, float speed, float dopplerScale,
                                         float variance, int32_t eventId)
{
    const CVec3 p = entity ? entity->GetPosition() : CVec3{0.0f, 0.0f, 0.0f};
    scratch.Init(bankSlot, sound, this, 0, flags, 0, p.x, p.y, p.z, volume, distanceScale, speed, dopplerScale,
                 variance);
    scratch.eventId = eventId;
    scratch.AttachEntity(entity);
    return CSoundList::Get().AddSound(scratch);
}

// For sounds placed relative to the listener: x is -1 for the left side and 1 for the right, and
// no entity is attached.
CSoundInstance* CWeaponSoundEmitter::AddAt(int16_t bankSlot, int16_t sound, uint16_t flags, float x, float volume,
                                           float distanceScale, float speed, int32_t eventId)
{
    scratch.Init(bankSlot, sound, this, 0, flags, 0, x, 0.0f, 0.0f, volume, distanceScale, speed, 1.0f, 0.0f);
    scratch.eventId = eventId;
    scratch.AttachEntity(nullptr);
    return CSoundList::Get().AddSound(scratch);
}

void CWeaponSoundEmitter::Attach(CPedEntity* ped)
{
    owner = ped;
    Prepare();
    enabled = 1;
}

void CWeaponSoundEmitter::Detach()
{
    owner = nullptr;
    enabled = 0;
    StopSounds();
}

void CWeaponSoundEmitter::Prepare()
{
    // Minigun states: 0 spinning without fire, 1 firing, 2 winding down, 3 at rest. Chainsaw
    // states: 0 idling, 1 revving (event 154), 2 under load (event 155), 3 playing its stop sound,
    // 4 off.
    minigunState = 3;
    chainsawState = 4;
    if (!CAudioDevice::IsBankLoaded(kWeaponBank, kWeaponSlot) && !CAudioSystem::IsFrontEndBankBorrowed())
        CAudioDevice::RequestBank(kWeaponBank, kWeaponSlot);
}

void CWeaponSoundEmitter::StopSounds()
{
    CSoundList::Get().StopEmitter(this, true);
    // A detached sound reports no end: the loop is forgotten here.
    flameLoop = nullptr;
}

void CWeaponSoundEmitter::Reset()
{
    StopSounds();
    // These marks mean that a sound is already running and are otherwise cleared as UpdateSound
    // stops that sound. After StopSounds no such step follows, so a mark left set would block the
    // next start.
    spinStarted = 0;
    minigunFiring = 0;
    pitchToggle = 0;
    flameTime = 0;
    // The spray's sound is gone with the others; a kept time would hold the next spray silent.
    sprayTime = 0;
    extinguisherTime = 0;
    chainsawTime = 0;
    flameLoop = nullptr;
}

// The weapon is read from the ped when the event arrives, not when the trigger was pulled. Events
// 148, 149 and 152 lie within the range but do nothing here.
void CWeaponSoundEmitter::OnPedWeaponEvent(int32_t event)
{
    if (!enabled || !owner || event < 145 || event > 156)
        return;
    const int32_t type = owner->CurrentWeaponType();
    switch (event) {
    case 145:
    case 150:
    case 151:
        PlayFireSound(type, owner, event);
        break;
    case 146:
    case 147:
        PlayReloadSound(type, owner, event);
        break;
    case 153:
    case 154:
    case 155:
        OnChainsawEvent(owner, event);
        break;
    case 156:
        OnKnifeEvent(type, owner);
        break;
    default:
        break;
    }
}

// Can be called again and again: a running loop is left alone, and a start that failed for want of
// the bank is retried.
void CWeaponSoundEmitter::UpdateFlameLoop()
{
    if (owner && !owner->IsInVehicle() && !(owner->mind && owner->mind->SwimTask()) &&
        owner->CurrentWeaponType() == FTHROWER)
        StartFlameLoop(owner);
    else
        StopFlameLoop();
}

// Weapons with a plain gunshot are found in the table; the switch handles those with held or
// special sounds. A type found in neither makes no sound.
void CWeaponSoundEmitter::PlayFireSound(int32_t weaponType, CWorldEntity* entity, int32_t event)
{
    if (!entity)
        return;
    for (const FireRow& r : kFireTable)
        if (r.type == weaponType) {
            PlayGunshot(entity, r.near1, r.near2, r.farL, r.farR, r.tail, event, r.db, r.speed, r.tailSpeed);
            return;
        }
    switch (weaponType) {
    case FTHROWER:
        // A zero time means that no flame is sounding. Further events only renew the time: with
        // events at 1000 and 1100 ms one sound starts, and UpdateSound stops it at its first step
        // after 1400 ms and sets the time back to zero. The spray can and the extinguisher work in
        // the same way.
        if (flameTime == 0)
            PlayFlame(entity, 83, 26, event, -14.0f, 1.0f);
        flameTime = WeaponNow();
        break;
    case SPRAYCAN:
        if (sprayTime == 0)
            PlaySpray(entity, 28, event, 3, -20.0f, 1.0f);
        sprayTime = WeaponNow();
        break;
    case EXTINGUISHER:
        if (extinguisherTime == 0)
            PlaySpray(entity, 9, event, 4, -20.0f, 0.7937f);
        extinguisherTime = WeaponNow();
        break;
    case MINIGUN:
        OnMinigunEvent(entity, event);
        break;
    case CAMERA:
        PlayCameraShutter(entity, event, -14.0f);
        break;
    case NIGHTVISION:
    case INFRARED:
        PlayGoggleSound(64, event);
        break;
    default:
        break;
    }
}

void CWeaponSoundEmitter::PlayGunshot(CWorldEntity* entity, int16_t near1, int16_t near2, int16_t farL,
                                      int16_t farR, int16_t tail, int32_t event, float db, float speed,
                                      float tailSpeed)
{
    if (!BankReady(kWeaponBank, kWeaponSlot))
        return;
    const uint32_t now = WeaponNow();
    // Shots less than 25 ms after the last one are dropped, whatever the weapon: after a shot at
    // 1000 ms the next can sound at 1025. A shot lost to a missing bank returns earlier and does
    // not count.
    if (now < lastShotTime + kShotGapMs)
        return;
    lastShotTime = now;

    const float base = EventVolume(event) + db;
    float s = speed;
    float m = 1.0f;
    // Event 149 switches between two pitches from shot to shot, about 0.794 and 0.857 of the
    // weapon's speed, and carries further through the larger distance scale.
    if (event == 149) {
        pitchToggle = static_cast<uint8_t>((pitchToggle + 1) % 2);
        s = (pitchToggle ? 1.0f : 1.08f) * 0.7937f * speed;
        m = 1.6f;
    } else if (event == 152) {
        s = speed * 0.7937f;
        m = 1.8f;
    }
    // Id 6 makes UpdateSound stop the layer as soon as minigunState is no longer 1. OnMinigunEvent
    // passes these two events for its firing layers.
    const int32_t layerId = event == 150 || event == 152 ? 6 : -1;

    if (near1 != -1)
        Add(kWeaponSlot, near1, kFollowFlags, entity, base, m * 0.66f, s, 1.0f, 0.0f, layerId);
    if (near2 != -1)
        Add(kWeaponSlot, near2, kFollowFlags, entity, base, m * 0.9f, s, 1.0f, 0.0f, layerId);

    // The far pair is added twice: at the entity with volume u, and on the two sides of the
    // listener with volume v. Close by, both are heard; with growing distance the side copy fades
    // out and the sound comes from the entity alone. For events 149 and 152 the side copy stays at
    // -100.
    const float t = m * 1.25f;
    const float listenerDistance = AudioListenerOffset(entity->GetPosition()).Length();
    float u = base;
    float v = -100.0f;
    if (event != 149 && event != 152) {
        const float w = listenerDistance / t;
        // The side copy sits at the listener, so the loss over distance has to be worked into its
        // volume here.
        const float r = AudioDistanceRolloff(w);
        const float nearEdge = 5.0f / m;
        const float farEdge = 12.0f / m;
        if (w <= nearEdge) {
            u = base - 3.0f;
            v = base - 3.0f + r;
        } else if (w < farEdge) {
            // Here c falls from 1 at the near edge to 0 at the far edge. With m = 1 the edges are
            // 5 and 12, so w = 8.5 gives c = 0.5: v is about 9 dB under base, plus the rolloff,
            // and u about 1.4 dB under base. At c = 1 both formulas meet the near case's 3 dB cut,
            // so there is no jump. The strict test against the far edge keeps the logarithm from
            // reaching zero.
            const float c = (farEdge - w) / (farEdge - nearEdge);
            v = base + 20.0f * std::log10(0.7071f * c) + r;
            u = base + 20.0f * std::log10(0.7071f + 0.2929f * (1.0f - c));
        }
    }
    // One random factor of up to 2 percent for all four far layers keeps them in step with each
    // other. The near layers were added before it and keep their exact speed.
    s *= 1.0f + AudioRandomFloat(-0.02f, 0.02f);
    if (farL != -1) {
        AddAt(kWeaponSlot, farL, kSideFlags, -1.0f, v, t, s, layerId);
        AddAt(kWeaponSlot, farR, kSideFlags, 1.0f, v, t, s, layerId);
        Add(kWeaponSlot, farL, kFollowFlags, entity, u, t, s, 1.0f, 0.0f, layerId);
        Add(kWeaponSlot, farR, kFollowFlags, entity, u, t, s, 1.0f, 0.0f, layerId);
    }

    if (tail == -1 || event == 149 || event == 152)
        return;
    // One side, chosen at random, plays the tail about 19 percent faster, so the two sides differ
    // and the echo sounds wide.
    const bool leftHigh = AudioRandomChance(0.5f);
    const float tailScale = m * 3.5f;
    // The rolloff is read at the distance divided by the tail's own scale: with m = 1, a shot 35
    // units away is rated as if at 10. The result is capped at 0 dB.
    const float vol = std::min(base - 20.0f + AudioDistanceRolloff(listenerDistance / tailScale), 0.0f);
    // Id 7 lets UpdateSound fade the tail once the minigun stops firing; id 1 fades it while
    // currentArea is not 0.
    const int32_t tailId = event == 150 ? 7 : 1;
    AddAt(kWeaponSlot, tail, kTailFlags, -1.0f, vol, tailScale, leftHigh ? tailSpeed * 1.18921f : tailSpeed,
          tailId);
    AddAt(kWeaponSlot, tail, kTailFlags, 1.0f, vol, tailScale, leftHigh ? tailSpeed : tailSpeed * 1.18921f,
          tailId);
}

void CWeaponSoundEmitter::OnMinigunEvent(CWorldEntity* entity, int32_t event)
{
    switch (event) {
    case 145:
    case 150:
    case 149:
        // The layers are started once for a whole burst. The mark holds until UpdateSound stops
        // them, so later firing events only renew the state and the time.
        if (!minigunFiring) {
            PlayGunshot(entity, 15, 16, 11, 12, 13, event == 149 ? 152 : 150, 0.0f, 1.0f, 1.0f);
            minigunFiring = 1;
        }
        minigunState = 1;
        break;
    case 151:
        if (!spinStarted) {
            // Returning here leaves state and time as they were, so the next spin event tries
            // again.
            if (!BankReady(kWeaponBank, kWeaponSlot))
                return;
            Add(kWeaponSlot, 14, kFollowFlags, entity, EventVolume(151), 0.66f, 1.0f, 0.0f, 0.0f, 5);
            spinStarted = 1;
        }
        minigunState = 0;
        break;
    default:
        break;
    }
    minigunTime = WeaponNow();
}

// UpdateSound calls this for the spin sound and for each firing layer once events stop coming. The
// test for state 2 keeps several of them from starting more than one wind-down sound. When that
// sound ends, UpdateSound moves the state on to 3.
void CWeaponSoundEmitter::WindDownMinigun(CWorldEntity* entity)
{
    if (!entity) {
        minigunState = 3;
        return;
    }
    if (minigunState == 2)
        return;
    if (BankReady(kWeaponBank, kWeaponSlot)) {
        // Mounted on a vehicle of kind 4, the wind-down carries further and plays slower.
        const bool heli = entity->GetType() == ENTITY_TYPE_VEHICLE &&
                          static_cast<const CVehicleEntity*>(entity)->vehicleKind == 4;
        Add(kWeaponSlot, 63, kFollowFlags, entity, EventVolume(157), heli ? 1.188f : 0.66f, heli ? 0.7937f : 1.0f,
            1.0f, 0.0f, 8);
    }
    // Without the bank the firing layers still stop.
    minigunState = 2;
}

void CWeaponSoundEmitter::OnChainsawEvent(CPedEntity* ped, int32_t event)
{
    CSoundList& list = CSoundList::Get();
    if (!CAudioDevice::IsBankLoaded(kChainsawBank, kChainsawSlot)) {
        // The vehicle sounds use slot 40 too. What still plays from it belongs to a bank about to
        // be replaced, so it is stopped before the request.
        if (list.IsBankSlotPlaying(kChainsawSlot))
            list.StopBankSlot(kChainsawSlot, false);
        CAudioDevice::RequestBank(kChainsawBank, kChainsawSlot);
        return;
    }
    if (!ped || (ped->IsPlayerType() && ped->mind && ped->mind->IsCarrying()))
        return;
    // Each event is taken only from certain states: 153 from 0 or 4, 154 from 0, 1 or 3, and 155
    // from 1 or 2. A saw that is off must therefore idle first, then rev, and only then go under
    // load.
    switch (event) {
    case 155:
        if (chainsawState != 1 && chainsawState != 2)
            return;
        chainsawState = 2;
        break;
    case 154:
        if (chainsawState == 2 || chainsawState > 3)
            return;
        // The revving sound may still be playing from before, for instance when 154 arrives during
        // the stop sound, and must not be doubled.
        if (!list.IsEventPlaying(10, this))
            Add(kChainsawSlot, 0, kFollowFlags, ped, EventVolume(154), 1.25f, 1.0f, 0.0f, 0.0f, 10);
        chainsawState = 1;
        break;
    case 153:
        if (chainsawState != 0 && chainsawState != 4)
            return;
        if (!list.IsEventPlaying(9, this))
            Add(kChainsawSlot, 1, kFollowFlags, ped, EventVolume(153), 0.66f, 1.0f, 0.0f, 0.0f, 9);
        chainsawState = 0;
        break;
    default:
        return;
    }
    // Refused events return before this line. Idle events sent while the saw revs thus do not
    // renew the time, and after 300 ms UpdateSound plays the stop sound.
    chainsawTime = WeaponNow();
}

// Without an entity or the bank the saw goes straight to off. Otherwise state 3 keeps this from
// playing twice, and the revving sound ends at its next update because it accepts only states 1
// and 2.
void CWeaponSoundEmitter::PlayChainsawStop(CWorldEntity* entity)
{
    if (!entity || !CAudioDevice::IsBankLoaded(kChainsawBank, kChainsawSlot)) {
        chainsawState = 4;
        return;
    }
    if (chainsawState == 3)
        return;
    Add(kChainsawSlot, 2, kFollowFlags, entity, EventVolume(154), 0.66f, 1.0f, 1.0f, 0.0f, 12);
    chainsawState = 3;
}

// Both sounds are added at speed 0 and so wait at their start. UpdateSound gives them their speed
// later, measured from the start time in userValue: with an event at 10000 ms the first one runs
// after 10820 and the second after 12200. This needs the emitter-updates flag.
void CWeaponSoundEmitter::OnKnifeEvent(int32_t weaponType, CWorldEntity* entity)
{
    if (weaponType != KNIFE || !entity)
        return;
    const float now = static_cast<float>(WeaponNow());
    if (BankReady(kWeaponBank, kWeaponSlot)) {
        if (CSoundInstance* s =
                Add(kWeaponSlot, 81, kFollowFlags, entity, EventVolume(156) - 6.0f, 1.0f, 0.0f, 1.0f, 0.0f, 13))
            s->userValue = now;
    }
    if (BankReady(kCollisionBank, kCollisionSlot)) {
        if (CSoundInstance* s =
                Add(kCollisionSlot, 47, kFollowFlags, entity, EventVolume(156), 1.0f, 0.0f, 1.0f, 0.0f, 14))
            s->userValue = now;
    }
}

void CWeaponSoundEmitter::PlayFlame(CWorldEntity* entity, int16_t sound, int16_t loopSound, int32_t event, float db,
                                    float speed)
{
    if (!BankReady(kWeaponBank, kWeaponSlot))
        return;
    const float v = EventVolume(event) + db;
    Add(kWeaponSlot, sound, kFollowFlags, entity, v - 6.0f, 0.66f, speed, 1.0f, 0.02f, -1);
    if (!BankReady(kEffectBank, kEffectSlot))
        return;
    // Starts quiet and is raised by UpdateSound by 2 dB a step. For event 145, with db at -14, it
    // begins 20 dB under its ceiling and gets there in ten steps.
    Add(kEffectSlot, loopSound, kFollowFlags, entity, v - 20.0f, 2.0f, speed * 0.7937f, 1.0f, 0.0f, 2);
}

void CWeaponSoundEmitter::PlaySpray(CWorldEntity* entity, int16_t sound, int32_t event, int32_t eventId, float db,
                                    float speed)
{
    if (!BankReady(kWeaponBank, kWeaponSlot))
        return;
    Add(kWeaponSlot, sound, kFollowFlags | SOUND_START_PERCENT, entity, EventVolume(event) + db, 1.0f, speed, 1.0f,
        0.0f, eventId);
}

void CWeaponSoundEmitter::PlayCameraShutter(CWorldEntity* entity, int32_t event, float db)
{
    if (!BankReady(kWeaponBank, kWeaponSlot))
        return;
    // Keeps playing while the game is paused, and without the emitter-updates flag UpdateSound
    // does not step it.
    Add(kWeaponSlot, 45, SOUND_FOLLOWS_ENTITY | SOUND_RUNS_WHILE_PAUSED, entity, EventVolume(event) + db, 0.66f,
        1.0f, 1.0f, 0.0f, -1);
}

// Belongs to no place in the world: it plays on both sides of the listener, with one side, chosen
// at random, about 19 percent faster.
void CWeaponSoundEmitter::PlayGoggleSound(int16_t sound, int32_t event)
{
    if (!BankReady(kWeaponBank, kWeaponSlot))
        return;
    const bool leftHigh = AudioRandomChance(0.5f);
    const float v = EventVolume(event) - 9.0f;
    AddAt(kWeaponSlot, sound, kGoggleFlags, -1.0f, v, 1.0f, leftHigh ? 1.18921f : 1.0f, -1);
    AddAt(kWeaponSlot, sound, kGoggleFlags, 1.0f, v, 1.0f, leftHigh ? 1.0f : 1.18921f, -1);
}

void CWeaponSoundEmitter::PlayReloadSound(int32_t weaponType, CWorldEntity* entity, int32_t event)
{
    if (!entity || (event != 146 && event != 147))
        return;
    for (const ReloadRow& r : kReloadTable) {
        if (r.type != weaponType)
            continue;
        const int16_t sound = event == 146 ? r.first : r.second;
        // A missing sound is tested before the bank, so a weapon without a second reload sound
        // does not ask for a load.
        if (sound == -1 || !BankReady(kWeaponBank, kWeaponSlot))
            return;
        Add(kWeaponSlot, sound, SOUND_FOLLOWS_ENTITY, entity, EventVolume(event) + r.db, 0.66f, 1.0f, 1.0f, 0.0f,
            -1);
        return;
    }
}

void CWeaponSoundEmitter::StartFlameLoop(CPedEntity* ped)
{
    if (flameLoop || !BankReady(kWeaponBank, kWeaponSlot))
        return;
    flameLoop = Add(kWeaponSlot, 10, kFollowFlags, ped, EventVolume(158), 0.66f, 1.0f, 1.0f, 0.0f, -1);
}

void CWeaponSoundEmitter::StopFlameLoop()
{
    if (flameLoop)
        flameLoop->StopAndDetach();
    flameLoop = nullptr;
}

// Called for a sound as it plays, with a negative position once it has ended. The event id picks
// the rule. StopAndDetach brings no end report, so a branch that uses it must also clear the mark
// or time that would block the next start.
void CWeaponSoundEmitter::UpdateSound(CSoundInstance* sound, int16_t playPosition)
{
    if (playPosition < 0) {
        if (sound == flameLoop)
            flameLoop = nullptr;
        else if (sound->eventId == 8 && minigunState == 2)
            minigunState = 3;
        return;
    }
    const uint32_t now = WeaponNow();
    switch (sound->eventId) {
    case 1:
        if (currentArea != 0)
            sound->volume -= 1.0f;
        break;
    case 2:
        if (now > flameTime + kLoopHoldMs) {
            sound->StopAndDetach();
            flameTime = 0;
        } else {
            sound->volume = std::min(sound->volume + 2.0f, EventVolume(145) - 14.0f);
        }
        break;
    case 3:
        if (now > sprayTime + kLoopHoldMs) {
            sound->StopAndDetach();
            sprayTime = 0;
        }
        break;
    case 4:
        // The speed climbs from 0.7937 by 0.01 a step and reaches its limit of 0.85 at the sixth.
        if (now > extinguisherTime + kLoopHoldMs) {
            sound->StopAndDetach();
            extinguisherTime = 0;
        } else {
            sound->speed = std::min(sound->speed + 0.01f, 0.85f);
        }
        break;
    case 5:
        // The wind-down changes minigunState, so it must come before the test below for the spin
        // sound to stop in the same step. The spin sound lasts through states 0 and 1.
        if (now > minigunTime + kLoopHoldMs)
            WindDownMinigun(sound->entity);
        if (minigunState >= 2) {
            sound->StopAndDetach();
            spinStarted = 0;
        }
        break;
    case 6:
        if (now > minigunTime + kLoopHoldMs)
            WindDownMinigun(sound->entity);
        // A spin event sets the state to 0, which ends the firing layers at once. Clearing
        // minigunFiring lets the next burst start new ones.
        if (minigunState != 1) {
            sound->StopAndDetach();
            minigunFiring = 0;
        }
        break;
    case 7:
        if (minigunState != 1) {
            // The tail fades by 1.5 dB a step after firing ends instead of being cut off.
            sound->volume -= 1.5f;
            if (sound->volume <= -30.0f)
                sound->StopAndDetach();
        }
        break;
    case 9:
        // Idling that simply runs out switches the saw off without a stop sound. In the other case
        // another state has taken over and only this loop must go.
        if (now > chainsawTime + kLoopHoldMs) {
            chainsawState = 4;
            sound->StopAndDetach();
        } else if (chainsawState != 0) {
            sound->StopAndDetach();
        }
        break;
    case 10:
        // Revving brings the speed back to 1 by 0.03 a step, five steps up from 0.85. Under load
        // it drops to 0.85 in a single step.
        if (chainsawState == 1) {
            sound->speed = std::min(sound->speed + 0.03f, 1.0f);
            if (now > chainsawTime + kLoopHoldMs)
                PlayChainsawStop(sound->entity);
        } else if (chainsawState == 2) {
            // Load ends 400 ms after the last event 155. The time is renewed with the change
            // because it is already older than 300 ms, and the revving branch would otherwise play
            // the stop sound at its next step.
            if (now > chainsawTime + 400) {
                chainsawState = 1;
                chainsawTime = now;
            } else {
                sound->speed = std::max(sound->speed - 0.15f, 0.85f);
            }
        } else {
            sound->StopAndDetach();
        }
        break;
    case 12:
        // From this point in the stop sound the saw counts as idling, and event 153 is accepted
        // again.
        if (playPosition > 1000 && chainsawState == 3)
            chainsawState = 0;
        break;
    case 13:
        if (static_cast<float>(now) > sound->userValue + 820.0f)
            sound->speed = 0.84f;
        break;
    case 14:
        if (static_cast<float>(now) > sound->userValue + 2200.0f)
            sound->speed = 1.0f;
        break;
    default:
        // Sounds without a rule of their own begin with a short peak: one started at 6 dB goes to
        // 3.5, 1 and then 0. Those at 0 dB or below keep their level.
        if (sound->volume > 0.0f)
            sound->volume = std::max(sound->volume - 2.5f, 0.0f);
        break;
    }
}

// Takes the weapon type from the caller, so the source need not be a ped. Events 148 and 149 are
// handled here and not in OnPedWeaponEvent.
void CGlobalWeaponSoundEmitter::OnWeaponEvent(int32_t event, int32_t weaponType, CWorldEntity* entity)
{
    if (!entity)
        return;
    switch (event) {
    case 145:
    case 149:
        PlayFireSound(weaponType, entity, event);
        break;
    case 146:
    case 147:
        PlayReloadSound(weaponType, entity, event);
        break;
    case 148:
        PlayRocketLaunch(weaponType, entity);
        break;
    default:
        break;
    }
}

void CGlobalWeaponSoundEmitter::PlayRocketLaunch(int32_t weaponType, CWorldEntity* entity)
{
    if (weaponType != ROCKET && weaponType != ROCKET_HS)
        return;
    // The three pitches take turns so that successive launches differ. The step moves on even when
    // the bank is missing and nothing is heard.
    rocketPitchStep = static_cast<uint8_t>((rocketPitchStep + 1) % 3);
    const float p = kRocketPitch[rocketPitchStep];
    if (!BankReady(kWeaponBank, kWeaponSlot))
        return;
    Add(kWeaponSlot, 68, SOUND_FOLLOWS_ENTITY, entity, EventVolume(148) - 8.0f, 3.0f, p, 1.0f, 0.02f, -1);
    if (!BankReady(kEffectBank, kEffectSlot))
        return;
    Add(kEffectSlot, 26, SOUND_FOLLOWS_ENTITY, entity, EventVolume(148), 3.0f, p * 1.25f, 1.0f, 0.02f, -1);
}

CGlobalWeaponSoundEmitter::~CGlobalWeaponSoundEmitter()
{
    // The sounds go first, since one of them may still be attached to the entity deleted next.
    CSoundList::Get().StopEmitter(this, true);
    delete sourceEntity;
}

void CGlobalWeaponSoundEmitter::UpdateSound(CSoundInstance* sound, int16_t playPosition)
{
    // Only ends matter here. UpdateAmbience starts a point sound or the crowd again only after
    // these pointers are null.
    if (playPosition != -1)
        return;
    if (pointSound == sound)
        pointSound = nullptr;
    for (CSoundInstance*& c : crowd)
        if (c == sound)
            c = nullptr;
}

// Either a rifle burst of 4 to 14 quick shots or 2 to 4 slower pistol shots. The interval set here
// holds for the first shot; UpdateAmbience draws a new one after each shot while the burst goes
// on.
void CGlobalWeaponSoundEmitter::ChooseBurst()
{
    if (AudioRandomInt(0, 1) == 0) {
        burstWeapon = AK47;
        burstShots = AudioRandomInt(4, 14);
        shotInterval = static_cast<uint32_t>(AudioRandomInt(90, 350));
    } else {
        burstWeapon = PISTOL;
        burstShots = AudioRandomInt(2, 4);
        shotInterval = static_cast<uint32_t>(AudioRandomInt(500, 1200));
    }
}

// Callers must check that pointSound is null first, or the pointer to a sound still playing would
// be lost.
void CGlobalWeaponSoundEmitter::StartPointSound(const CVec3& at, float speed)
{
    scratch.Init(kAmbienceSlot, 13, this, 0, SOUND_EMITTER_UPDATES, 0, at.x, at.y, at.z, 12.0f, 60.0f, speed, 1.0f,
                 0.0f);
    scratch.eventId = -1;
    scratch.AttachEntity(nullptr);
    pointSound = CSoundList::Get().AddSound(scratch);
}

// State 0 waits and picks by weather region. State 1 fires a distant burst near the player. States
// 2 to 4 play one point sound, pause, and play a second from another place. State 5 keeps the
// three crowd sounds while the player stays near.
void CGlobalWeaponSoundEmitter::UpdateAmbience()
{
    const uint32_t now = WeaponNow();
    if (!ambienceStarted) {
        ambienceStarted = 1;
        stateTime = now;
    }
    const int32_t region = CWeatherSystem::weatherRegion;
    const CVec3 player = CPlayerRecord::GetPosition(-1);
    const bool nearCrowd = (player - kAmbienceP4).LengthSquared() <= 100.0f * 100.0f;
    switch (ambienceState) {
    case 0:
        if (region == 3) {
            // All three pointers must be null, so a crowd that was just stopped has to report its
            // end before a new one starts.
            if (nearCrowd && CAudioDevice::IsBankLoaded(kCollisionBank, kCollisionSlot) && !crowd[0] && !crowd[1] &&
                !crowd[2]) {
                const CVec3 at[3] = {kAmbienceP3, kAmbienceP4, kAmbienceP5};
                const float speeds[3] = {1.0f, 1.01f, 0.99f};
                for (int32_t i = 0; i < 3; ++i) {
                    scratch.Init(kCollisionSlot, 3, this, 0, SOUND_EMITTER_UPDATES, 0, at[i].x, at[i].y, at[i].z,
                                 -3.0f, 2.5f, speeds[i], 1.0f, 0.0f);
                    scratch.eventId = -1;
                    scratch.AttachEntity(nullptr);
                    crowd[i] = CSoundList::Get().AddSound(scratch);
                }
                ambienceState = 5;
            }
        } else if (region == 1) {
            // True on one frame in 1024, about every 17 seconds at 60 frames a second.
            if ((CFrameClock::frameCounter & 1023u) == 0) {
                // Made once, then moved for each later burst; the destructor frees it.
                if (!sourceEntity) {
                    sourceEntity = new CPhysicalEntity;
                    sourceEntity->SetType(ENTITY_TYPE_NOT_POOLED);
                }
                const float angle = AudioRandomFloat(0.0f, 6.2831855f);
                const float distance = AudioRandomFloat(40.0f, 80.0f);
                // A random point 40 to 80 units from the player in any direction, with its height
                // held to 20 at most.
                CVec3 at = player + CVec3(std::cos(angle), std::sin(angle), 0.0f) * distance;
                at.z = std::min(at.z, 20.0f);
                sourceEntity->SetPosition(at);
                ChooseBurst();
                // stateTime is not renewed here, so the first shot waits only for what is left of
                // the interval since it was last set.
                ambienceState = 1;
            }
        } else if (region != 4) {
            // The share of weather type 9 in the current blend: changing from 9 to another type at
            // interpolation 0.3 gives 0.7, and 9 on both sides gives 1. At least half is needed.
            const float weight9 = (CWeatherSystem::oldWeatherType == 9 ? 1.0f - CWeatherSystem::interpolation : 0.0f) +
                                  (CWeatherSystem::newWeatherType == 9 ? CWeatherSystem::interpolation : 0.0f);
            if ((CFrameClock::frameCounter & 1023u) == 0 && weight9 >= 0.5f &&
                (player - kAmbienceP1).LengthSquared() <= 2000.0f * 2000.0f &&
                CAudioDevice::IsBankLoaded(kAmbienceBank, 0) && !pointSound) {
                StartPointSound(kAmbienceP1, 1.0f);
                stateTime = now;
                ambienceState = 2;
            }
        }
        break;
    case 1:
        if (now < stateTime + shotInterval)
            break;
        // The burst breaks off when the player comes within 24 units, where the lack of a visible
        // shooter would show.
        if (!sourceEntity || (player - sourceEntity->GetPosition()).LengthSquared() <= 24.0f * 24.0f) {
            ambienceState = 0;
        } else {
            sourceEntity->SetType(ENTITY_TYPE_NOT_POOLED);
            CAudioSystem::PlayWeaponSound(145, burstWeapon, sourceEntity);
            if (--burstShots <= 0) {
                // After the last shot there is a 40 percent chance of another burst from the same
                // point, with a newly chosen weapon.
                if (AudioRandomInt(0, 99) >= 40)
                    ambienceState = 0;
                else
                    ChooseBurst();
            } else {
                shotInterval = static_cast<uint32_t>(burstWeapon == PISTOL ? AudioRandomInt(500, 1200)
                                                                           : AudioRandomInt(90, 450));
            }
        }
        stateTime = now;
        break;
    case 2:
        // stateTime is kept, so state 3 counts its 6.5 seconds from the start of the first sound
        // and leaves at least 1.5 seconds between the stop and the second sound. It also waits for
        // UpdateSound to clear pointSound.
        if (now > stateTime + 5000) {
            if (pointSound)
                pointSound->Stop();
            ambienceState = 3;
        }
        break;
    case 3:
        if (now > stateTime + 6500 && CAudioDevice::IsBankLoaded(kAmbienceBank, 0) && !pointSound) {
            StartPointSound(kAmbienceP2, 1.2f);
            stateTime = now;
            ambienceState = 4;
        }
        break;
    case 4:
        if (now > stateTime + 5000) {
            if (pointSound)
                pointSound->Stop();
            ambienceState = 0;
        }
        break;
    case 5:
        // Ends the crowd when the region changes or the player is more than 100 units from its
        // middle point. The pointers are left for UpdateSound to clear.
        if (region != 3 || !nearCrowd) {
            for (CSoundInstance* c : crowd)
                if (c)
                    c->Stop();
            ambienceState = 0;
        }
        break;
    default:
        ambienceState = 0;
        break;
    }
}
