/*
 * Turns the events of one ped into sounds and keeps its wind and jetpack loops. Attach has to come
 * first, since events are ignored without a ped. OnEvent passes an event to a method that checks
 * for the bank and adds its sounds at the ped; what cannot play for want of a bank is dropped, not
 * queued. UpdateSound later works on the playing sounds: it releases those held at speed 0, fades
 * the swim loop and moves the jetpack sounds. Wind and jetpack are driven by their own calls and
 * not by events.
 */
#include "Code/audio/PedSoundEmitter.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WorldEntity.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/CollisionSoundEmitter.h"
#include "Code/audio/EventVolumeTable.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int16_t kPedStepSlot = 41;      // bank 0: the default steps and body sounds
constexpr int32_t kPedStepBank = 0;
constexpr int16_t kPedSoftSlot = 32;      // bank 128: soft ground and swimming
constexpr int32_t kPedSoftBank = 128;
constexpr int16_t kPedSurfaceSlot = 30;   // the surface step banks share it
constexpr int16_t kPedWeaponSlot = 5;
constexpr int32_t kPedWeaponBank = 143;
constexpr int16_t kPedCollisionSlot = 2;
constexpr int32_t kPedCollisionBank = 39;
constexpr int16_t kPedChainsawSlot = 3;
constexpr int32_t kPedChainsawBank = 27;

constexpr uint16_t kPedFollow = SOUND_FOLLOWS_ENTITY;                               // 0x0080
constexpr uint16_t kPedFollowPercent = SOUND_FOLLOWS_ENTITY | SOUND_START_PERCENT;  // 0x00a0
constexpr uint16_t kPedFollowHeld = SOUND_FOLLOWS_ENTITY | SOUND_EMITTER_UPDATES;   // 0x0084
constexpr float kPedVariance = 0.0588f;

constexpr uint32_t kPedSwimLoopGraceMs = 100;
// Decibels per update. Crossing the 20 dB between the swim loop's start and full level takes about
// 34 updates.
constexpr float kPedSwimLoopStep = 0.6f;

uint32_t PedNow() { return CFrameClock::gameTimeMs; }

float PedTable(int32_t event) { return CEventVolumeTable::Get(event); }

float PedRandomDb(int32_t lo, int32_t hi) { return static_cast<float>(AudioRandomInt(lo, hi)); }

// The bank guard: false, and the bank asked for, when it is not loaded.
bool PedBankReady(int32_t bank, int16_t slot)
{
    if (CAudioDevice::IsBankLoaded(bank, slot))
        return true;
    CAudioDevice::RequestBank(bank, slot);
    return false;
}

// As PedBankReady, but nothing is asked for while the front end borrows the slots.
bool PedBorrowedBankReady(int32_t bank, int16_t slot)
{
    if (CAudioDevice::IsBankLoaded(bank, slot))
        return true;
    if (!CAudioSystem::IsFrontEndBankBorrowed())
        CAudioDevice::RequestBank(bank, slot);
    return false;
}

bool PedAudioColumn(int32_t surface, int32_t column)
{
    return CSurfaceTable::ms_table.GetAudioColumn(surface, column) != 0;
}

// A swing's sound, its offset in dB from the table volume of event 60, and its speed. One
// recording serves several weapons at different speeds, such as 86 at 0.84 and at 0.67.
struct PedSwingRow {
    int16_t sound;   // -1 none
    float db, speed;
};

PedSwingRow PedSwingFor(int32_t type)
{
    switch (type) {
    case 2: case 15: return {47, 0.0f, 1.0f};
    case 3: case 7: return {86, 0.0f, 0.84f};
    case 4: case 8: return {88, -3.0f, 1.0f};
    case 5: case 6: return {86, 0.0f, 0.67f};
    case 10: case 11: case 12: case 13: return {86, -6.0f, 0.84f};
    case 19: case 20: case 21: case 35: case 36: return {-1, 0.0f, 1.0f};
    // Types above 45 are silent, while those up to 45 without a case, such as 1 or 9, share sound
    // 87.
    default: return type > 45 ? PedSwingRow{-1, 0.0f, 1.0f} : PedSwingRow{87, -6.0f, 0.84f};
    }
}

// The sound a weapon type makes on a hit and the random spread of its speed.
struct PedWeaponHit {
    int16_t sound;   // -1 none
    float variance;
};

PedWeaponHit PedHitSoundFor(int32_t type)
{
    switch (type) {
    case 0: case 44: case 45: return {58, kPedVariance};
    case 2: return {48, kPedVariance};
    case 3: return {35, kPedVariance};
    case 4: return {57, 0.03f};
    case 5: return {34, kPedVariance};
    case 6: return {75, kPedVariance};
    case 7: return {67, kPedVariance};
    case 8: return {56, kPedVariance};
    case 10: case 11: case 12: case 13: return {50, kPedVariance};
    case 14: return {54, 0.07f};
    case 15: return {46, kPedVariance};
    default:
        if (type == 1 || (type >= 16 && type <= 18) || (type >= 22 && type <= 34) || (type >= 37 && type <= 43))
            return {44, kPedVariance};
        // Left over here are 9, 19 to 21, 35, 36 and everything above 45, which have no hit sound
        // of their own.
        return {-1, kPedVariance};
    }
}

// The weapon sound's offset and the body sound of a hit on a ped.
struct PedHitPair {
    bool weapon = false;
    float weaponDb = 0.0f;
    int16_t body = -1;        // -1 none
    int16_t bodySlot = kPedWeaponSlot;
    float bodyDb = 0.0f;
};

// Events 61 and 62 (62 takes the body sounds 36..39), and 63 for the weapon types it shares with them.
PedHitPair PedStrikeOnPed(int32_t type, int16_t bodyLo)
{
    // Draws one of four neighbouring body sounds: 40 gives 40 to 43, 36 gives 36 to 39.
    const auto body = [bodyLo] { return static_cast<int16_t>(AudioRandomInt(bodyLo, bodyLo + 3)); };
    switch (type) {
    case 1: return {true, 1.0f, body(), kPedWeaponSlot, -3.0f};
    case 5: return {true, -10.0f, body(), kPedWeaponSlot, -3.0f};
    case 14: return {true, 0.0f, -1, kPedWeaponSlot, 0.0f};
    case 4: case 8: return {false, 0.0f, 81, kPedWeaponSlot, -9.0f};
    case 9:
        // The sounds of type 9 lie in another bank and so need another bank slot. That bank is not
        // asked for here, and without it the strike is silent.
        if (CAudioDevice::IsBankLoaded(kPedChainsawBank, kPedChainsawSlot))
            return {false, 0.0f, static_cast<int16_t>(AudioRandomInt(7, 9)), kPedChainsawSlot, -3.0f};
        return {};
    default: return {true, -15.0f, body(), kPedWeaponSlot, -3.0f};
    }
}

CVec3 PedSoundPosition(const CPedEntity* p) { return p->GetPosition(); }

} // namespace

// Touching the list here makes it exist before this constructor ends, so a static emitter is
// destroyed before the list that its destructor uses.
CPedSoundEmitter::CPedSoundEmitter() { CSoundList::Get(); }

CPedSoundEmitter::~CPedSoundEmitter() { CSoundList::Get().StopEmitter(this, true); }

// The common way to start a sound that follows the ped. The scratch entry is shared by all sounds,
// so the event id and the entity are set anew each time; an id of -1 leaves the sound out of the
// per-event rules in UpdateSound.
CSoundInstance* CPedSoundEmitter::Add(int16_t bankSlot, int16_t sound, uint16_t flags, int16_t playPosition,
                                      float volume, float distanceScale, float speed, float variance, int32_t eventId)
{
    const CVec3 p = PedSoundPosition(ped);
    scratch.Init(bankSlot, sound, this, 0, flags, playPosition, p.x, p.y, p.z, volume, distanceScale, speed, 1.0f,
                 variance);
    scratch.eventId = eventId;
    scratch.AttachEntity(ped);
    return CSoundList::Get().AddSound(scratch);
}

// Delays a sound that has already been added: speed 0 keeps it at its start until UpdateSound sets
// the speed to 1. With the clock at 10000 and a hold of 150, that happens from 10150 on. The event
// id must lie in 60 to 73, or the sound would never be released. A hold of 0 or less leaves the
// sound as it is.
void CPedSoundEmitter::Hold(CSoundInstance* sound, int32_t holdMs, int32_t eventId)
{
    if (!sound || holdMs <= 0)
        return;
    sound->speed = 0.0f;
    // Without this a random spread could move the speed away from 0.
    sound->speedVariance = 0.0f;
    sound->userValue = static_cast<float>(PedNow() + static_cast<uint32_t>(holdMs));
    sound->eventId = eventId;
    sound->flags = static_cast<uint16_t>(sound->flags | SOUND_EMITTER_UPDATES);
}

void CPedSoundEmitter::Attach(CPedEntity* newPed)
{
    ped = newPed;
    swimStrokeCounter = 0;
    swimLoopTime = 0;
    jetpackActive = 0;
    // The pointers are only forgotten here, not stopped, so an emitter in use has to go through
    // Detach before it gets another ped.
    for (CSoundInstance*& s : jetpackSounds)
        s = nullptr;
    jetpackVolumes[0] = jetpackVolumes[1] = -100.0f;
    windVolume = -100.0f;
    enabled = 1;
}

void CPedSoundEmitter::Detach()
{
    enabled = 0;
    ped = nullptr;
    for (CSoundInstance*& s : jetpackSounds) {
        if (s)
            s->StopAndDetach();
        s = nullptr;
    }
    CSoundList::Get().StopEmitter(this, true);
    // The wind loop is an emitter of its own, so it is stopped separately from the sounds of this
    // one.
    if (windLoop.active)
        windLoop.Stop();
}

// The meaning of the plain numbers depends on the event. For footsteps a is the surface, for hits
// it is the victim's collision class; b is the coming hit event of a swing, and c the hold time in
// milliseconds of swings and hits.
void CPedSoundEmitter::OnEvent(int32_t event, CWorldEntity* victim, int32_t a, int32_t b, int32_t c,
                               float volumeOffset, float speed)
{
    if (!enabled || !ped)
        return;
    switch (event) {
    case 54:
    case 55:
        PlayFootstep(a, volumeOffset, speed, PedTable(event));
        break;
    case 56:
    case 57:
        PlayMoveStep(event, volumeOffset, speed);
        break;
    case 58:
    case 59:
        PlayBodySound(event);
        break;
    case 60:
        PlaySwingSound(b, c);
        break;
    case 61: case 62: case 63: case 64: case 65: case 66: case 67: case 68:
        PlayHitSound(event, victim, a, c, volumeOffset);
        break;
    case 69: case 70: case 71: case 72: case 73:
        PlayVehicleDoorSequence(event);
        break;
    case 74:
    case 75:
        PlaySwimStroke(event);
        break;
    case 76:
        PlaySwimLoop();
        break;
    case 119:
        PlayGore(victim, volumeOffset, speed);
        break;
    default:
        break;
    }
}

void CPedSoundEmitter::PlayFootstep(int32_t surface, float volumeOffset, float speed, float tableVolume)
{
    if (ped->HasPedFlag(PED_FLAG_FALLING))
        return;
    float volume = tableVolume + volumeOffset + PedRandomDb(-3, 3);
    int16_t slot = kPedStepSlot;
    int16_t sound = -1;
    int16_t start = 0;
    // Other peds are 3 dB quieter and get the default steps only, so their steps do not change
    // which bank the shared surface slot holds.
    if (ped != CPlayerRecord::GetPed(-1)) {
        volume -= 3.0f;
    } else {
        const int32_t own = ped->StandingSurface();
        const auto flag = [own](int32_t column) { return PedAudioColumn(own, column); };
        // The first matching column wins, so the order of the tests is a priority: with columns 1
        // and 4 both set, the bank stays -1 and the default step plays. The surface passed in
        // counts for column 6 only; the rest is read from the surface the ped stands on.
        int32_t bank = -1;
        if (PedAudioColumn(surface, 6) || flag(6)) {
            if (CAudioDevice::IsBankLoaded(kPedSoftBank, kPedSoftSlot)) {
                slot = kPedSoftSlot;
                sound = static_cast<int16_t>(AudioRandomInt(0, 4));
                // Starts halfway through the sound, as the flags make this a percentage.
                // PlaySwimStroke plays the same sounds from the beginning.
                start = 50;
            } else {
                CAudioDevice::RequestBank(kPedSoftBank, kPedSoftSlot);
            }
        } else if (flag(1)) {
            // the default
        } else if (flag(2) || flag(8)) {
            bank = 1;
        } else if (flag(3)) {
            bank = 4;
        } else if (flag(4)) {
            bank = 2;
        } else if (flag(5)) {
            bank = 6;
        } else if (flag(9)) {
            bank = 5;
        } else if (flag(7)) {
            bank = 3;
        }
        if (bank >= 0) {
            if (CAudioDevice::IsBankLoaded(bank, kPedSurfaceSlot)) {
                slot = kPedSurfaceSlot;
                // Bank 4 is drawn from four sounds, the others from five.
                sound = static_cast<int16_t>(AudioRandomInt(0, bank == 4 ? 3 : 4));
            } else {
                // The slot is about to be refilled, so sounds still using the old bank are stopped
                // before the new one is requested.
                CSoundList::Get().StopBankSlot(kPedSurfaceSlot, false);
                CAudioDevice::RequestBank(bank, kPedSurfaceSlot);
            }
        }
    }
    // Other peds, plain surfaces and surfaces whose bank is still loading all arrive here with -1,
    // so a step is still heard while its own bank is on the way.
    if (sound < 0) {
        if (!PedBankReady(kPedStepBank, kPedStepSlot))
            return;
        sound = static_cast<int16_t>(AudioRandomInt(1, 5));
    }
    Add(slot, sound, kPedFollowPercent, start, volume, 1.0f, speed, kPedVariance, -1);
}

void CPedSoundEmitter::PlayMoveStep(int32_t event, float volumeOffset, float speed)
{
    if (ped->HasPedFlag(PED_FLAG_FALLING))
        return;
    const float volume = PedTable(event) + volumeOffset + PedRandomDb(-3, 3);
    if (!PedBankReady(kPedStepBank, kPedStepSlot))
        return;
    Add(kPedStepSlot, event == 56 ? 7 : 8, kPedFollow, 0, volume, 1.0f, speed, kPedVariance, -1);
}

void CPedSoundEmitter::PlayBodySound(int32_t event)
{
    if (ped->HasPedFlag(PED_FLAG_FALLING))
        return;
    // On such ground there is no fallback to the default bank: the sound is skipped until the soft
    // bank is in.
    if (PedAudioColumn(ped->StandingSurface(), 6)) {
        if (!PedBankReady(kPedSoftBank, kPedSoftSlot))
            return;
        // The level is raised to at least 0 dB here, so a table entry of -6 plays at 0.
        Add(kPedSoftSlot, static_cast<int16_t>(AudioRandomInt(0, 4)), kPedFollowPercent, 50,
            std::max(PedTable(event), 0.0f), 1.0f, 1.0f, kPedVariance, -1);
        return;
    }
    if (!PedBankReady(kPedStepBank, kPedStepSlot))
        return;
    Add(kPedStepSlot, event == 58 ? 6 : 0, kPedFollowPercent, 0, PedTable(event), 1.0f, 1.0f, kPedVariance, -1);
}

void CPedSoundEmitter::PlaySwingSound(int32_t hitEvent, int32_t holdMs)
{
    if (!PedBorrowedBankReady(kPedWeaponBank, kPedWeaponSlot))
        return;
    PedSwingRow row = PedSwingFor(ped->CurrentWeaponType());
    // A swing that leads to one of these hits uses sound 87 whatever the weapon, even for types
    // without a swing sound. Hits 67 and 68 make it 4 dB louder than 64 to 66.
    if (hitEvent >= 64 && hitEvent <= 66)
        row = {87, -6.0f, 0.84f};
    else if (hitEvent == 67 || hitEvent == 68)
        row = {87, -2.0f, 0.84f};
    if (row.sound < 0)
        return;
    CSoundInstance* s = Add(kPedWeaponSlot, row.sound, kPedFollow, 0, PedTable(60) + row.db, 1.0f, row.speed, 0.04f, 60);
    Hold(s, holdMs, 60);
}

void CPedSoundEmitter::PlayHitSound(int32_t event, CWorldEntity* victim, int32_t victimClass, int32_t holdMs,
                                    float volumeOffset)
{
    if (!PedBorrowedBankReady(kPedWeaponBank, kPedWeaponSlot))
        return;
    const float v = PedTable(event) + volumeOffset;
    const PedWeaponHit w = PedHitSoundFor(ped->CurrentWeaponType());
    // Both tables use -1 for no sound, which is dropped here. What does play is held for the same
    // time as the other sounds of the hit, so that they start together.
    const auto play = [&](int16_t slot, int16_t sound, float volume, float variance) {
        if (sound < 0)
            return;
        Hold(Add(slot, sound, kPedFollow, 0, volume, 1.0f, 1.0f, variance, event), holdMs, event);
    };

    // A hit on a ped has up to two layers, the weapon and the body. The event picks the pair, and
    // each layer has its own offset from the common level.
    if (victim && victim->GetType() == ENTITY_TYPE_PED) {
        const int32_t type = ped->CurrentWeaponType();
        PedHitPair pair;
        int16_t weaponSound = w.sound;
        switch (event) {
        case 61: pair = PedStrikeOnPed(type, 40); break;
        case 62: pair = PedStrikeOnPed(type, 36); break;
        case 63:
            // These four types sound as in event 61. The others share body sound 82, with the
            // weapon 15 dB down, or 10 for type 5.
            if (type == 14 || type == 4 || type == 8 || type == 9)
                pair = PedStrikeOnPed(type, 40);
            else
                pair = {true, type == 5 ? -10.0f : -15.0f, 82, kPedWeaponSlot, -6.0f};
            break;
        case 64: pair = {false, 0.0f, 82, kPedWeaponSlot, -6.0f}; break;
        case 65:
        case 67:
        case 66:
            // These events replace the weapon's own sound with 58, even for types that have none.
            weaponSound = 58;
            pair = {true, 0.0f, static_cast<int16_t>(AudioRandomInt(event == 66 ? 36 : 40, event == 66 ? 39 : 43)),
                    kPedWeaponSlot, -3.0f};
            break;
        // Of the events OnEvent sends here, only 68 is left: a body sound without a weapon layer.
        default: pair = {false, 0.0f, static_cast<int16_t>(AudioRandomInt(59, 62)), kPedWeaponSlot, -3.0f}; break;
        }
        // A weapon's spread belongs to its own recording. In event 65, type 14 plays 58 with the
        // usual spread and not with its own 0.07.
        if (pair.weapon)
            play(kPedWeaponSlot, weaponSound, v + pair.weaponDb, weaponSound == w.sound ? w.variance : kPedVariance);
        play(pair.bodySlot, pair.body, v + pair.bodyDb, kPedVariance);
        return;
    }

    // Against anything but a ped the hit is also a collision of the fist (class 62) with the victim's class.
    CAudioSystem::ReportCollision(ped, victim, 62, static_cast<uint8_t>(victimClass), PedSoundPosition(ped), nullptr,
                                  true, 1.0f, 1.0f, false);
    const float hardness = static_cast<float>(CCollisionSoundEmitter::Class(victimClass).hardness);
    // Harder victims sound louder: a hardness of 100 leaves the level alone, and 50 takes about 6
    // dB off.
    const float hard = v + 20.0f * AudioLog10(hardness / 100.0f);
    // Events 64 and 68 add nothing of their own against such a victim; only the collision reported
    // above is heard.
    if (event == 61 || event == 62 || event == 63)
        play(kPedWeaponSlot, w.sound, hard, w.variance);
    else if (event == 65 || event == 66 || event == 67)
        play(kPedWeaponSlot, 58, hard, kPedVariance);
}

void CPedSoundEmitter::PlayVehicleDoorSequence(int32_t event)
{
    if (!PedBorrowedBankReady(kPedWeaponBank, kPedWeaponSlot))
        return;
    // One timed sequence: an optional first sound, one of four body sounds from secondLo up, and
    // sound 0 of the step bank, each with its delay from now in milliseconds. Event 69 plays 58
    // and one of 40 to 43 after 500 ms, then the last sound after 2133 ms.
    struct Row {
        int16_t first;
        uint32_t firstMs;
        int16_t secondLo;
        uint32_t secondMs;
        uint32_t thirdMs;
    };
    static constexpr Row kRows[] = {
        {58, 500, 40, 500, 2133}, {50, 933, 36, 933, 2633}, {-1, 0, 40, 900, 2800},
        {58, 33, 40, 33, 366},    {-1, 0, 36, 266, 833},
    };
    // The index is only in range for events 69 to 73, which are the ones OnEvent passes on.
    const Row& r = kRows[event - 69];
    const float volume = PedTable(event);
    const uint32_t now = PedNow();
    // All sounds of the sequence are added at once at speed 0, each with its own release time in
    // userValue. UpdateSound lets them go when the time comes, so no timer is needed here.
    const auto held = [&](int16_t slot, int16_t sound, uint32_t at) {
        if (CSoundInstance* s = Add(slot, sound, kPedFollowHeld, 0, volume, 2.0f, 0.0f, 0.0f, event))
            s->userValue = static_cast<float>(now + at);
    };
    if (r.first >= 0)
        held(kPedWeaponSlot, r.first, r.firstMs);
    held(kPedWeaponSlot, static_cast<int16_t>(AudioRandomInt(r.secondLo, r.secondLo + 3)), r.secondMs);
    // If the step bank is missing only the last sound is lost; the earlier ones are already
    // waiting.
    if (CAudioDevice::IsBankLoaded(kPedStepBank, kPedStepSlot))
        held(kPedStepSlot, 0, r.thirdMs);
    else
        CAudioDevice::RequestBank(kPedStepBank, kPedStepSlot);
}

void CPedSoundEmitter::PlaySwimStroke(int32_t event)
{
    if (!PedBankReady(kPedSoftBank, kPedSoftSlot))
        return;
    // Strokes go through the sounds in turn, so neighbouring strokes differ. The counter moves
    // before it is used, which makes the order after Attach 1, 2, 3, 4, 0.
    if (++swimStrokeCounter > 4)
        swimStrokeCounter = 0;
    Add(kPedSoftSlot, static_cast<int16_t>(swimStrokeCounter), kPedFollow, 0, PedTable(event), 1.0f, 1.0f, kPedVariance, -1);
}

// Has to be called again and again while the ped swims. Each call that finds or starts the loop
// renews swimLoopTime, and UpdateSound fades the loop out once the calls stop for more than 100
// ms.
void CPedSoundEmitter::PlaySwimLoop()
{
    if (!CSoundList::Get().IsEventPlayingOn(76, this, ped)) {
        if (!PedBorrowedBankReady(kPedCollisionBank, kPedCollisionSlot))
            return;
        // Starts 20 dB below full level, and UpdateSound brings it up from there.
        Add(kPedCollisionSlot, 3, kPedFollowHeld, 0, PedTable(76) - 20.0f, 1.0f, 0.75f, 0.0f, 76);
    }
    swimLoopTime = PedNow();
}

void CPedSoundEmitter::PlayGore(CWorldEntity* victim, float volumeOffset, float speed)
{
    if (!CAudioDevice::IsBankLoaded(kPedCollisionBank, kPedCollisionSlot))
        return;
    const CVec3 p = victim ? victim->GetPosition() : PedSoundPosition(ped);
    const float volume = PedTable(119) + volumeOffset;
    const auto play = [&](int16_t sound, int32_t eventId) {
        scratch.Init(kPedCollisionSlot, sound, this, 0, 0, 0, p.x, p.y, p.z, volume, 1.5f, speed, 1.0f, 0.06f);
        scratch.eventId = eventId;
        // With no entity attached, the sound stays where the hit took place.
        scratch.AttachEntity(nullptr);
        CSoundList::Get().AddSound(scratch);
    };
    // The two layers carry different event ids, so each is limited to one at a time for this
    // emitter, and one can start again while the other still sounds.
    if (!CSoundList::Get().IsEventPlaying(119, this))
        play(29, 119);
    if (!CSoundList::Get().IsEventPlaying(121, this))
        play(static_cast<int16_t>(AudioRandomInt(47, 49)), 121);
}

void CPedSoundEmitter::UpdateSound(CSoundInstance* sound, int16_t playPosition)
{
    // Jetpack sounds carry event id -1, so they are recognised by pointer before the event rules
    // are tried. They are not attached to the ped, which is why their position is set here.
    for (CSoundInstance*& loop : jetpackSounds) {
        if (loop != sound)
            continue;
        if (playPosition == -1) {
            // A pointer kept after the end would let UpdateJetpack write to a sound that is over.
            loop = nullptr;
        } else if (ped) {
            const CVec3 p = PedSoundPosition(ped);
            sound->SetPosition(p.x, p.y, p.z);
        }
        return;
    }
    if (playPosition < 0)
        return;
    const uint32_t now = PedNow();
    if (sound->eventId >= 60 && sound->eventId <= 73) {
        if (now >= static_cast<uint32_t>(sound->userValue))
            sound->speed = 1.0f;
    } else if (sound->eventId == 76) {
        const float full = PedTable(76);
        // With a full level of -5 dB, the loop rises from -25 to -5 while event 76 keeps coming.
        // Afterwards it sinks by the same steps and is stopped on reaching -25.
        if (now > swimLoopTime + kPedSwimLoopGraceMs) {
            sound->volume -= kPedSwimLoopStep;
            if (sound->volume <= full - 20.0f) {
                sound->StopAndDetach();
                swimLoopTime = 0;
            }
        } else {
            sound->volume = std::min(sound->volume + kPedSwimLoopStep, full);
        }
    }
}

void CPedSoundEmitter::UpdateWind()
{
    if (!enabled || !ped || !ped->IsPlayerType())
        return;
    CVehicleEntity* vehicle = ped->vehicle;
    const bool onFoot = !ped->attachedTo && !ped->IsInVehicle();
    // The wind is built from a target level c in dB, a playback speed s, and the weights e and f
    // of two parachute animations, each from 0 to 1. The start value of -100 stands for silence.
    float c = -100.0f;
    float s = 1.0f;
    float e = 0.0f;
    float f = 0.0f;

    if (ped->pedState == PED_DRIVING && vehicle &&
        (vehicle->physicsClass == 9 || (vehicle->physicsClass == 0 && vehicle->HasBothExtras()))) {
        const float v = vehicle->moveSpeed.Length();
        // A vehicle at rest keeps the silent level, which also keeps zero out of the logarithm.
        if (v > 0.0f) {
            const float m = std::min(v, 1.0f);
            s = 0.8f + 0.4f * m;
            const CModelDef* def = CModelDefStore::Get(vehicle->m_modelIndex);
            const bool quiet = def && def->GetModelType() == MODEL_TYPE_VEHICLE &&
                               static_cast<const CVehicleModelDef*>(def)->vehicleClass == 2;
            // At a speed of 0.5 the usual level is -10 - 6 = -16 dB and the playback speed 0.8 +
            // 0.2 = 1.0. Vehicle class 2 is 7 dB quieter.
            c = (quiet ? -17.0f : -10.0f) + 20.0f * AudioLog10(m);
        }
    }

    if (onFoot) {
        float speed = ped->moveSpeed.Length() / 0.7f;
        if (ped->mind && ped->mind->IsUsingParachute()) {
            const auto blend = [this](const char* name) {
                const SgClump* clump = ped->GetClump();
                const CAnimBlendAssociation* assoc = clump ? AnimClumpFindAssociationByName(clump, name) : nullptr;
                // A missing clump or an animation that is not running counts as weight 0.
                return assoc ? std::clamp(assoc->blendAmount, 0.0f, 1.0f) : 0.0f;
            };
            e = blend("FALL_SkyDive_accel");
            f = blend("Para_decel");
            c = -7.0f;
        } else {
            // Without a parachute the lower half of the range is cut off. A move speed of 0.525
            // gives 0.75, which becomes 0.5 here and a level of about -22 dB; at 0.35 or less the
            // result is 0.
            speed = speed < 0.5f ? 0.0f : (speed - 0.5f) * 2.0f;
            c = -16.0f;
        }
        const float k = std::clamp(speed, 0.0f, 1.0f);
        s = 0.8f + 0.8f * k;
        c += 20.0f * AudioLog10(k);
    }

    const float target = c + 4.0f * e - 6.0f * f;
    // Below -20 dB the level jumps straight to its target. Otherwise it rises by at most 5 dB and
    // falls by at most 2 dB a call: from -30 towards -10 it goes -25, -20, -15, -10. The slow fall
    // keeps a short drop in speed from cutting the wind off.
    if (target < -20.0f && windVolume < -20.0f)
        windVolume = target;
    else if (target > windVolume)
        windVolume = std::min(windVolume + 5.0f, target);
    else
        windVolume = std::max(windVolume - 2.0f, target);

    // At full silence the loop is stopped and not kept running unheard; PlayWind starts it afresh
    // when the level comes back.
    if (windVolume <= -100.0f) {
        if (windLoop.active)
            windLoop.Stop();
        return;
    }
    PlayWind(s * (1.0f + 0.5f * e));
}

void CPedSoundEmitter::PlayWind(float speed)
{
    const CVec3 p = PedSoundPosition(ped);
    if (windLoop.active) {
        windLoop.SetVolumeAndPosition(p.x, p.y, p.z, windVolume, speed);
        return;
    }
    // Init has to come before Start. It pairs sounds 19 and 20, swapped at intervals of 200 to
    // 1000 ms, each with a random starting point.
    windLoop.Init(kPedWeaponSlot, 19, 20, this, 200, 1000, -1, -1);
    windLoop.Start(0, p.x, p.y, p.z, windVolume, speed, 2.0f, 1.0f);
}

void CPedSoundEmitter::StartJetpack()
{
    // A leftover pointer blocks the start as well, so sounds still playing are not overwritten and
    // lost.
    if (!ped || jetpackActive || jetpackSounds[0] || jetpackSounds[1] || jetpackSounds[2])
        return;
    jetpackActive = 1;
    // Entries 0 to 2 are the levels in dB of the sounds with the same index; entry 3 is a speed
    // factor for the third sound.
    jetpackVolumes[0] = jetpackVolumes[1] = -100.0f;
    jetpackVolumes[2] = 2.0f;
    jetpackVolumes[3] = 0.4f;
    const CVec3 p = PedSoundPosition(ped);
    const auto start = [&](int16_t slot, int16_t sound) {
        // The sounds start silent, and UpdateJetpack sets their real levels. The updates flag is
        // what lets UpdateSound move them with the ped.
        scratch.Init(slot, sound, this, 0, SOUND_EMITTER_UPDATES, 0, p.x, p.y, p.z, -100.0f, 1.0f, 1.0f, 1.0f, 0.0f);
        scratch.eventId = -1;
        scratch.AttachEntity(nullptr);
        return CSoundList::Get().AddSound(scratch);
    };
    jetpackSounds[0] = start(19, 26);
    jetpackSounds[1] = start(kPedWeaponSlot, 10);
    jetpackSounds[2] = start(0, 0);
}

void CPedSoundEmitter::UpdateJetpack(float thrust, float tilt)
{
    if (!jetpackActive || !jetpackSounds[0] || !jetpackSounds[1] || !jetpackSounds[2])
        return;
    float& a = jetpackVolumes[0];
    float& b = jetpackVolumes[1];
    float& c = jetpackVolumes[2];
    float& factor = jetpackVolumes[3];
    // Thrust crossfades the first two sounds in steps per call. Full thrust lifts the first from
    // -100 to its cap of -15 in six calls, while the second sinks from -17 to -100 in twelve. The
    // third goes up by 0.3 dB a call, and its speed factor climbs from 0.4 to 0.71 in about ten.
    if (thrust > 0.5f) {
        a = std::min(a + 15.0f, -15.0f);
        b = std::max(b - 7.1f, -100.0f);
        c = std::min(c + 0.3f, 11.0f);
        factor = std::min(factor + 0.031f, 0.71f);
    } else {
        a = std::max(a - 5.0f, -100.0f);
        b = std::min(b + 6.0f, -17.0f);
        c = std::max(c - 0.3f, 2.0f);
        factor = std::max(factor - 0.031f, 0.4f);
    }
    // The tilt is in radians and its direction does not matter. At a right angle d is 1, which
    // slows the first sound to 0.93 and makes the third 20 percent faster.
    const float d = std::fabs(std::sin(tilt));
    jetpackSounds[0]->volume = a;
    jetpackSounds[0]->speed = 1.0f - 0.07f * d;
    jetpackSounds[1]->volume = b;
    jetpackSounds[1]->speed = 0.56f;
    jetpackSounds[2]->volume = c;
    jetpackSounds[2]->speed = (1.0f + 0.2f * d) * factor;
}

void CPedSoundEmitter::StopJetpack()
{
    for (CSoundInstance*& s : jetpackSounds) {
        if (s)
            s->StopAndDetach();
        // StartJetpack refuses to run while a pointer is set, so all of them are cleared here.
        s = nullptr;
    }
    jetpackActive = 0;
}
