/*
 * Gives a vehicle its voice: each frame it turns speed, pedals, damage and surface into the pitch
 * and volume of looping sounds, and it plays one-shot events on request. Initialise copies the
 * model's settings and has to come first; Update then notices the player entering or leaving and
 * the wreck, and UpdateByType runs the routines of the audio type. Loops are held as pointers into
 * the shared sound list, which can end or reuse them, so they are checked before use and
 * UpdateSound clears them. Engine banks are shared between vehicles through a class-wide table of
 * counted slots.
 */
#include "Code/audio/VehicleSoundEmitter.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/AttributeZones.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/EventVolumeTable.h"
#include "Code/audio/WeatherSoundEmitter.h"
#include "Code/camera/GameCamera.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/input/ControlPad.h"
#include "Code/vehicles/BicycleEntity.h"
#include "Code/vehicles/BoatEntity.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Vehicle flag-word bits the audio reads and sets.
constexpr uint64_t kGearChangeMark = 1ull << 29;
// While it is set, the engine loops of cars and motorbikes run at 0.7 of their pitch and 6 dB
// lower, and nitro is silent.
constexpr uint64_t kEngineFault = 1ull << 30;

// One slot for the whole game takes the extra bank of the vehicle the player drives, so its
// contents change when the player changes vehicle. Code that plays from it first asks whether its
// own bank is the one loaded there.
constexpr int16_t kExtraBankSlot = 40;

float Ev(int32_t event) { return CEventVolumeTable::Get(event); }
int32_t Now() { return static_cast<int32_t>(CFrameClock::gameTimeMs); }

bool CameraUnderWater() { return cameraUnderwaterFactor >= 0.5f; }

// a / b, or 0 when the divisor (from handling data) is 0.
float Ratio(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// Null for a vehicle without handling data; the routines that take it from VehicleFrameInfo test
// for that and then treat the speed ratio as 0.
const CTransmission* TransmissionOf(const CVehicleEntity* v) { return v->handling ? &v->handling->transmission : nullptr; }

// Without a matrix the direction comes from the heading alone: heading 0 points along +y, and a
// heading of pi/2 along -x.
CVec3 ForwardOf(const CVehicleEntity* v)
{
    if (v->m_matrix)
        return v->m_matrix->forward;
    const float h = v->GetHeading();
    return CVec3(-std::sin(h), std::cos(h), 0.0f);
}

// The traffic engine's curves.
constexpr float kIdleFadeOut[] = {0.0f, 1.0f, 0.3f, 1.0f, 0.5f, 1.0f, 0.7f, 0.707f, 1.0001f, 0.0f};
// Laid out like kIdleFadeOut as x and y in turn with x rising; the lookup is told the number of
// pairs, five. The last x is just above 1, so a blend of exactly 1 still lies inside the curve. At
// blend 0.5 the drive loop is at 0.707 while the idle loop is still at full level, so the two
// overlap and leave no hole.
constexpr float kDriveFadeIn[] = {0.0f, 0.0f, 0.3f, 0.0f, 0.5f, 0.707f, 0.7f, 1.0f, 1.0001f, 1.0f};
constexpr float kIdlePitchDrop[] = {0.0f, 1.0f, 0.3f, 1.0f, 0.5f, 0.85f, 0.7f, 0.85f, 1.0001f, 0.85f};
// The pitch climbs by a fifth up to blend 0.7 and is back to normal at 0.85, which sounds like an
// engine being revved before a gear change.
constexpr float kDrivePitchBump[] = {0.0f, 1.0f, 0.5f, 1.0f, 0.7f, 1.2f, 0.85f, 1.0f, 1.0001f, 1.0f};

// The argument of these four curves is the speed as a share of the top speed. Idle pitch climbs
// from 0.85 to 1.2 over the first fifth: r = 0.1 gives e = 0.5 and 0.85 + 0.175 = 1.025.
float IdleSpeed(float r)
{
    const float e = r / 0.2f;
    return e < 0.0f ? 0.85f : e < 1.0f ? 0.85f + 0.35f * e : 1.2f;
}
// Decibels, from -3 at rest to 0 at a fifth of the top speed; r = 0.1 gives -1.5.
float IdleLevel(float r)
{
    const float e = r / 0.2f;
    return e < 0.0f ? -3.0f : e < 1.0f ? 3.0f * e - 3.0f : 0.0f;
}
// Starts to climb at 0.15, the same ratio at which the traffic engine falls back to idle. r =
// 0.575 gives b = 0.5 and a pitch of 0.9 + 0.3 = 1.2.
float DriveSpeed(float r)
{
    const float b = (r - 0.15f) / 0.85f;
    return b < 0.0f ? 0.9f : b < 1.0f ? 0.9f + 0.6f * b : 1.5f;
}
// Decibels again, from -4.5 to 0 over the same span as DriveSpeed; r = 0.575 gives -2.25.
float DriveLevel(float r)
{
    const float b = (r - 0.15f) / 0.85f;
    return b < 0.0f ? -4.5f : b < 1.0f ? 4.5f * b - 4.5f : 0.0f;
}

} // namespace

// The scratch record is filled anew for the sounds this emitter adds, so it must start with no
// entity attached. The calls that attach one drop it again after AddSound.
CVehicleSoundEmitter::CVehicleSoundEmitter()
{
    scratch.DropEntity();
}

CVehicleSoundEmitter::~CVehicleSoundEmitter()
{
    // Sounds that outlive the vehicle (its one-shot events, a detached part's sound) play on without it.
    for (CSoundInstance& s : CSoundList::Get().entries)
        if (s.emitter == this) {
            // Pointer and flag go together: a sound that has lost its emitter must not ask for
            // updates from an object that no longer exists.
            s.emitter = nullptr;
            s.flags = static_cast<uint16_t>(s.flags & ~SOUND_EMITTER_UPDATES);
        }
}

// Clears the state shared by all emitters. It stops no sounds and leaves the slot numbers held by
// existing emitters as they are.
void CVehicleSoundEmitter::ResetClassState()
{
    for (CEngineBankSlotEntry& e : EngineBankSlotTable)
        e = CEngineBankSlotEntry{};
    EngineBankSlotNext = 0;
    PlayerVehicleDriver = nullptr;
    RadioVehicleDriver = nullptr;
    RadioVehicleSettings = nullptr;
    HelicoptersSilenced = false;
    PlayerBicyclePedalled = OtherBicyclesPedalled = false;
}

// Models on this list are treated as having a single gear: GatherPlayerInputs folds their gears to
// 0 or 1, and UpdatePlayerEngine uses fixed volumes and pitches where others depend on the gear.
// The list is searched once, in Initialise, and the answer is kept.
bool CVehicleSoundEmitter::IsNoGearChangesModel(int32_t model)
{
    static constexpr int32_t kModels[] = {448, 457, 462, 485, 530, 539, 571, 572, 574, 583};
    return std::find(std::begin(kModels), std::end(kModels), model) != std::end(kModels);
}

// ---- binding ----

void CVehicleSoundEmitter::Initialise(CVehicleEntity* newVehicle)
{
    vehicle = newVehicle;
    for (int32_t i = 0; i < kSlots; ++i)
        slots[i] = Slot{static_cast<int16_t>(i), nullptr};
    roadNoiseSound = flatTyreSound = reverseSound = nullptr;
    hornSoundPtr = sirenSound = sirenHornSound = nullptr;
    // In these ids -1 means that nothing plays. The Play routines act on a change of id, so the id
    // and its sound pointer have to be reset together.
    skidId = roadNoiseId = flatTyreId = reverseId = -1;
    engineBankSlot = -1;
    hornVolume = -100.0f;
    // A negative smoothed value means not set yet: Smooth then jumps to its first target instead
    // of gliding there from an old value. nitroLevel and boatSmoothedSpeed use the same sign.
    smoothedLevel = -1.0f;
    smoothedVolume = -100.0f;
    boatSmoothedSpeed = -1.0f;
    partMotion = 0.0f;
    trafficBlendA = 1.0f;
    trafficBlendB = 0.0f;
    nitroLevel = -1.0f;
    revPlayPosition = prevRevPlayPosition = -1;
    engineTrouble = 0;
    playerDriving = playerPassenger = radioStopped = wreckSeen = false;
    engineState = 0;
    gear = 0;
    revCounter = 0.0f;
    misfireCounter = 0;
    misfireToggleTime = 0;
    misfireOn = false;
    scriptSilenced = false;
    hornWasOn = sirenWasOn = sirenHornWasOn = false;
    lastCrashSoundTime = 0;
    riseWindowEnd = upshiftWindowEnd = 0;
    revRestartCounter = 0;
    revPercentAtStop = 0;
    revStopTime = 0;
    revPositionAtStop = 0;
    nitroActive = false;
    rainDropCounter = 0;

    const int32_t model = vehicle->m_modelIndex;
    // A model outside the table gets the first or the last record instead of reading past the
    // ends.
    const int32_t index = std::clamp(model - kVehicleAudioFirstModel, 0, kVehicleAudioRecords - 1);
    settings = VehicleAudioSettingsTable[static_cast<size_t>(index)];
    hasSiren = vehicle->HasSiren();
    // Type 2 is tied to station 13, while type 0 gets a random one of 1..11 each time a vehicle is
    // initialised, so the station in the table does not count for it.
    if (settings.radioType == 2)
        settings.radioStation = 13;
    else if (settings.radioType == 0)
        settings.radioStation = static_cast<uint8_t>(AudioRandomInt(1, 11));
    // The base for most volumes below, in decibels. Cars, motorbikes and special models lose 1.5
    // dB in the switch; OnPlayerEnter sets the full value and OnPlayerLeave takes the 1.5 dB off
    // again.
    baseVolume = Ev(77);
    noGearChanges = IsNoGearChangesModel(model);

    const auto takeSlot = [this] {
        engineBank = settings.engineBank;
        extraBank = settings.extraBank;
        // A slot is not certain: with all of them in use engineBankSlot stays -1, and the update
        // routines that need it ask again on later frames.
        if (!initialised && engineBank != -1)
            engineBankSlot = AcquireEngineBankSlot(engineBank);
    };
    switch (settings.audioType) {
    case AUDIO_CAR:
        baseVolume -= 1.5f;
        [[fallthrough]];
    case AUDIO_BOAT:
    case AUDIO_TRAIN:
        engineBank = settings.engineBank;
        extraBank = settings.extraBank;
        if (!initialised && engineBank != 129 && engineBank != -1)
            engineBankSlot = AcquireEngineBankSlot(engineBank);
        break;
    case AUDIO_MOTORBIKE:
    case AUDIO_SPECIAL:
        baseVolume -= 1.5f;
        takeSlot();
        break;
    case AUDIO_BICYCLE:
    case AUDIO_PLANE:
        takeSlot();
        break;
    case AUDIO_HELI:
    case AUDIO_LIGHT_AIRCRAFT:
        engineBank = settings.engineBank;
        extraBank = settings.extraBank;
        break;
    // A silent type leaves before initialised is set, so Update and Terminate return at once for
    // it.
    default:
        return;
    }
    initialised = true;
}

// Stops the loops and the radio first and forgets the vehicle last. The emitter can be initialised
// again afterwards; a second call finds initialised false and does nothing.
void CVehicleSoundEmitter::Terminate()
{
    if (!initialised)
        return;
    for (Slot& s : slots)
        if (s.sound) {
            s.sound->StopAndDetach();
            s.sound = nullptr;
        }
    if (skidId != -1 || loopPair.active)
        loopPair.Stop();
    skidId = -1;
    PlayTrainBrakeLoop(-1, 1.0f, -100.0f);
    for (CSoundInstance** p : {&roadNoiseSound, &flatTyreSound, &reverseSound, &hornSoundPtr, &sirenSound,
                               &sirenHornSound})
        if (*p) {
            (*p)->StopAndDetach();
            *p = nullptr;
        }
    roadNoiseId = flatTyreId = reverseId = -1;
    if (playerDriving && (settings.radioType == 0 || settings.radioType == 2 || settings.radioType == 3))
        CAudioSystem::StopRadio(&settings, 0);
    // Must come before engineBank is cleared, because the release compares that number with the
    // table entry.
    ReleaseEngineBankSlot();
    vehicle = nullptr;
    engineBank = extraBank = -1;
    engineState = 0;
    // The class-wide pointers are cleared just when this vehicle is the player's. Removing some
    // other vehicle must leave his driver and radio alone.
    if (playerDriving) {
        playerDriving = false;
        PlayerVehicleDriver = nullptr;
        RadioVehicleDriver = nullptr;
        RadioVehicleSettings = nullptr;
    } else if (playerPassenger) {
        playerPassenger = false;
        RadioVehicleDriver = nullptr;
        RadioVehicleSettings = nullptr;
    }
    radioStopped = false;
    initialised = false;
}

// Sorts the speech class into three groups, with 2 for everything not listed and for an emitter
// without a vehicle. By the settings table a motorbike's class 25 gives 1 and a boat's class 19
// gives 2.
int32_t CVehicleSoundEmitter::GetSoundClass() const
{
    if (!initialised || !vehicle)
        return 2;
    switch (settings.speechClass) {
    case 0: case 1: case 2: case 4: case 5: case 9: case 10: case 14: case 22: case 23: case 31: case 38:
        return 0;
    case 25: case 29: case 30:
        return 1;
    default:
        return 2;
    }
}

// The flag does more than note the radio: while it is set GatherPlayerInputs reads no pedals, so
// the engine drops to idle as the player gets out, and Update does not stop the radio a second
// time. Entering or leaving clears it.
void CVehicleSoundEmitter::OnPlayerExiting()
{
    radioStopped = true;
    if (playerDriving)
        StopRadioOfVehicle();
}

// Radio types 0, 2 and 3 are the ones Update starts a radio for. The owner pointers are cleared
// for other types too, and PlayerVehicleDriver is left for OnPlayerLeave.
void CVehicleSoundEmitter::StopRadioOfVehicle()
{
    if (settings.radioType == 0 || settings.radioType == 2 || settings.radioType == 3)
        CAudioSystem::StopRadio(&settings, 0);
    RadioVehicleDriver = nullptr;
    RadioVehicleSettings = nullptr;
}

// ---- engine bank slots ----

int16_t CVehicleSoundEmitter::AcquireEngineBankSlot(int16_t bank)
{
    // A bank already in the table is shared, also when its count has dropped to 0. Its data is
    // still in the slot, so it needs no new request.
    for (CEngineBankSlotEntry& e : EngineBankSlotTable)
        if (e.bank == bank) {
            ++e.users;
            return static_cast<int16_t>(kFirstEngineBankSlot + (&e - EngineBankSlotTable));
        }
    int32_t found = -1;
    // The search for an unused slot begins after the one filled last and wraps round. A bank that
    // has just lost its last user thus tends to stay loaded for a while and can be picked up
    // again.
    for (int32_t n = 0; n < kEngineBankSlots; ++n) {
        const int32_t i = (EngineBankSlotNext + n) % kEngineBankSlots;
        if (EngineBankSlotTable[i].users <= 0) {
            found = i;
            break;
        }
    }
    // All slots have users. The caller keeps -1 and has to try again or stay silent.
    if (found < 0)
        return -1;
    EngineBankSlotNext = static_cast<int16_t>((found + 1) % kEngineBankSlots);
    const int32_t slot = kFirstEngineBankSlot + found;
    // Sounds still playing from the slot have to stop before new data is loaded over the old.
    CSoundList::Get().StopBankSlot(slot, true);
    // The stopped sounds tell their emitters nothing: every emitter lets go of them here.
    if (CEntityPools::ms_vehiclePool)
        for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i)
            if (CEntityPools::ms_vehiclePool->IsInUse(i))
                static_cast<CVehicleEntity*>(CEntityPools::ms_vehiclePool->Slot(i))->soundEmitter.DropSoundsOfBankSlot(slot);
    // This emitter is covered by hand as well, since the loop above runs only with a vehicle pool
    // and reaches only vehicles in it.
    DropSoundsOfBankSlot(slot);
    // The bank may not be there when this returns, so callers check IsBankLoaded before they start
    // a sound from the slot.
    CAudioDevice::RequestBank(bank, slot);
    // The count starts at 1 for the caller. Each acquired slot needs one release.
    EngineBankSlotTable[found] = CEngineBankSlotEntry{bank, 1};
    return static_cast<int16_t>(slot);
}

// The entry may meanwhile belong to another bank, because HoldEngineBankSlot can take a slot away
// from its users. The bank is compared first, so that the new owner's count is not lowered. At
// count 0 the bank stays listed and loaded until the slot is needed.
void CVehicleSoundEmitter::ReleaseEngineBankSlot()
{
    if (engineBankSlot >= kFirstEngineBankSlot && engineBankSlot < kFirstEngineBankSlot + kEngineBankSlots) {
        CEngineBankSlotEntry& e = EngineBankSlotTable[engineBankSlot - kFirstEngineBankSlot];
        if (e.bank == engineBank && e.users > 0)
            --e.users;
    }
    engineBankSlot = -1;
}

// Forgets the pointers without stopping anything: the caller has already stopped the sounds of the
// slot. loopPair is not touched, as it plays from slots 19 and 40 and not from engine bank slots.
void CVehicleSoundEmitter::DropSoundsOfBankSlot(int32_t bankSlot)
{
    const auto drop = [bankSlot](CSoundInstance*& p) {
        if (p && p->bankSlot == bankSlot)
            p = nullptr;
    };
    for (Slot& s : slots)
        drop(s.sound);
    drop(roadNoiseSound);
    drop(flatTyreSound);
    drop(reverseSound);
    drop(hornSoundPtr);
    drop(sirenSound);
    drop(sirenHornSound);
}

// Makes sure the vehicle the player enters has a slot even when all are taken. It does nothing for
// a vehicle that holds one already or has no engine bank.
void CVehicleSoundEmitter::HoldEngineBankSlot()
{
    if (engineBankSlot != -1 || engineBank == -1)
        return;
    engineBankSlot = AcquireEngineBankSlot(engineBank);
    if (engineBankSlot != -1)
        return;
    // The player's vehicle takes a slot from the vehicles that use the fewest.
    int32_t victim = 0;
    for (int32_t i = 1; i < kEngineBankSlots; ++i)
        if (EngineBankSlotTable[i].users < EngineBankSlotTable[0].users) {
            victim = i;
            break;
        }
    // With the count at 0 the entry counts as unused, and since the others all have users the next
    // search ends on it. The emitters that lose the slot still hold its number; they find a
    // foreign bank there on a later frame and acquire a slot again.
    EngineBankSlotTable[victim].users = 0;
    engineBankSlot = AcquireEngineBankSlot(engineBank);
}

// ---- per frame ----

void CVehicleSoundEmitter::Update()
{
    if (!initialised || !vehicle)
        return;
    // An arrested or dead player silences the radio once. radioStopped keeps this from running
    // again on the next frame and also cuts the pedals in GatherPlayerInputs.
    if (playerDriving && PlayerVehicleDriver && !radioStopped &&
        (PlayerVehicleDriver->pedState == PED_ARRESTED || !PlayerVehicleDriver->IsLiving())) {
        radioStopped = true;
        StopRadioOfVehicle();
    }
    const bool wrecked = vehicle->GetStatus() == VEHICLE_STATUS_WRECKED;
    // Runs on the frame the vehicle becomes a wreck and not on later ones. After that wreckSeen
    // makes the routines of each type stay quiet.
    if (wrecked && !wreckSeen)
        StopAllSounds();
    wreckSeen = wrecked;

    // playerDriving still holds last frame's answer here, so the two handlers below run once per
    // change.
    const bool driverIsPlayer = vehicle->driver && vehicle->driver->IsPlayerType();
    const CVehicleEntity* playerVehicle = GetPlayerVehicleForAudio();
    if (driverIsPlayer && !playerDriving)
        OnPlayerEnter();
    else if (!driverIsPlayer && playerDriving)
        OnPlayerLeave();
    // The player's vehicle for audio is this one, yet somebody else is at the wheel.
    const bool isPassengerView = playerVehicle == vehicle && !driverIsPlayer;
    // The radio starts when the player was neither driver nor passenger on the last frame.
    // Changing between the two seats keeps it going.
    if ((driverIsPlayer || isPassengerView) && !playerDriving && !playerPassenger) {
        RadioVehicleDriver = vehicle->driver;
        RadioVehicleSettings = &settings;
        if (settings.radioType == 0 || settings.radioType == 2 || settings.radioType == 3)
            CAudioSystem::StartVehicleRadio(&settings);
    }
    if (!driverIsPlayer && playerVehicle != vehicle && (playerDriving || playerPassenger))
        StopRadioOfVehicle();
    // Stored only now, because the tests above compare this frame with the last one. UpdateByType
    // needs the new values.
    playerDriving = driverIsPlayer;
    playerPassenger = isPassengerView;
    UpdateByType();
}

// The slot is shared, so this also stops sounds that another emitter plays from it.
void CVehicleSoundEmitter::StopBankSlot40() { CSoundList::Get().StopBankSlot(kExtraBankSlot, false); }

void CVehicleSoundEmitter::OnPlayerEnter()
{
    // Prepares the loops for the player's version of each type: full base volume, a held engine
    // bank slot and the extra bank in slot 40. PlayerVehicleDriver must be set before UpdateByType
    // reads the pedals through it.
    radioStopped = false;
    PlayerVehicleDriver = vehicle->driver;
    switch (settings.audioType) {
    case AUDIO_CAR:
    case AUDIO_MOTORBIKE:
        gear = 0;
        revCounter = 0.0f;
        revPlayPosition = -1;
        baseVolume = Ev(77);
        // Comes before the request below, since loops may still be running on the bank that is
        // about to be replaced.
        StopBankSlot40();
        if (engineBank != -1 && extraBank != -1) {
            HoldEngineBankSlot();
            if (!CAudioDevice::IsBankLoaded(extraBank, kExtraBankSlot))
                CAudioDevice::RequestBank(extraBank, kExtraBankSlot);
        }
        // Traffic state 1 and player state 6 are both idling, and both play sound 1 of the engine
        // bank in slot 2. That loop is kept, so the engine idles on without a gap. From other
        // states the player's engine starts over at 0.
        if (engineState == 1 && engineBankSlot != -1) {
            StopAllSlots(true, 2);
            engineState = 6;
        } else {
            StopAllSlots(true);
            engineState = 0;
        }
        break;
    case AUDIO_BICYCLE:
    case AUDIO_TRAIN:
    case AUDIO_SPECIAL:
        baseVolume = Ev(77);
        StopBankSlot40();
        // A train's wheel and motor loops are the same with and without the player, so they play
        // on.
        if (settings.audioType != AUDIO_TRAIN)
            StopAllSlots(true);
        HoldEngineBankSlot();
        if (extraBank != -1 && !CAudioDevice::IsBankLoaded(extraBank, kExtraBankSlot))
            CAudioDevice::RequestBank(extraBank, kExtraBankSlot);
        break;
    case AUDIO_BOAT:
        baseVolume = Ev(77);
        HoldEngineBankSlot();
        break;
    case AUDIO_HELI:
    case AUDIO_PLANE:
    case AUDIO_LIGHT_AIRCRAFT:
        StopAllSlots(true);
        // Slot 40 is emptied just when the bank in it has to change; with the right bank already
        // there its sounds are not cut.
        if (extraBank != -1 && !CAudioDevice::IsBankLoaded(extraBank, kExtraBankSlot)) {
            StopBankSlot40();
            CAudioDevice::RequestBank(extraBank, kExtraBankSlot);
        }
        HoldEngineBankSlot();
        // Makes the next frame take its pitch target directly. A glide from the value used before
        // would be heard as a wrong pitch for some seconds.
        smoothedLevel = -1.0f;
        smoothedVolume = -100.0f;
        break;
    default:
        break;
    }
}

// The counterpart of OnPlayerEnter, run on the first frame without the player at the wheel. It
// puts the engine states back to those of UpdateTrafficEngine; the engine bank slot is kept.
void CVehicleSoundEmitter::OnPlayerLeave()
{
    radioStopped = false;
    switch (settings.audioType) {
    case AUDIO_CAR:
    case AUDIO_MOTORBIKE:
        baseVolume = Ev(77) - 1.5f;
        // Both fades count as finished, so no old crossfade is picked up halfway.
        trafficBlendA = trafficBlendB = 1.0f;
        // The reverse of the handover on entering: an idling engine keeps its loop in slot 2 and
        // becomes traffic state 1.
        if (engineState == 6) {
            StopAllSlots(true, 2);
            engineState = 1;
        } else {
            StopAllSlots(true);
            // State 10 is an engine that already runs but has no loop yet. UpdateTrafficEngine
            // starts the loop for it without the starter sound of event 103, which state 0 would
            // play.
            if (engineState != 0)
                engineState = 10;
        }
        // The reversing sound is updated for the player alone, so it would go on unchanged if it
        // were not stopped here.
        if (reverseSound)
            reverseSound->StopAndDetach();
        reverseSound = nullptr;
        reverseId = -1;
        gear = 0;
        break;
    case AUDIO_HELI:
    case AUDIO_PLANE:
    case AUDIO_LIGHT_AIRCRAFT:
        StopAllSlots(true);
        smoothedLevel = -1.0f;
        smoothedVolume = -100.0f;
        break;
    case AUDIO_TRAIN:
        // UpdateTrain touches the brake loop only with the player driving, so leaving has to end
        // it.
        PlayTrainBrakeLoop(-1, 1.0f, -100.0f);
        break;
    case AUDIO_SPECIAL:
        baseVolume = Ev(77) - 1.5f;
        break;
    default:
        break;
    }
    PlayerVehicleDriver = nullptr;
}

// Ends the loops and, for the player, the radio, but the emitter stays initialised: the update
// routines start new loops if they run again. Helicopters that are silenced come here on every
// such frame, so it has to work with nothing playing.
void CVehicleSoundEmitter::StopAllSounds()
{
    if (playerDriving)
        StopRadioOfVehicle();
    if (settings.audioType <= AUDIO_LIGHT_AIRCRAFT || settings.audioType == AUDIO_TRAIN ||
        settings.audioType == AUDIO_SPECIAL)
        StopAllSlots(true);
    if (skidId != -1) {
        loopPair.Stop();
        skidId = -1;
    }
    for (CSoundInstance** p : {&roadNoiseSound, &flatTyreSound, &reverseSound, &hornSoundPtr, &sirenSound,
                               &sirenHornSound})
        if (*p) {
            (*p)->SetFlags(SOUND_EMITTER_UPDATES, false);
            (*p)->Stop();
            *p = nullptr;
        }
    // With the ids at -1 the next request counts as a change and starts a new sound.
    roadNoiseId = flatTyreId = reverseId = -1;
}

// ---- engine damage, nitro and moving parts ----

namespace {

constexpr uint32_t kHandlingNitro = 1u << 19;

// Runs from 0 to 1 and ignores the direction of travel; without a transmission or with a top speed
// of 0 it is 0.
float SpeedRatioOf(const VehicleFrameInfo& in)
{
    const auto* t = static_cast<const CTransmission*>(in.transmission);
    return t ? std::min(Ratio(std::fabs(in.speed), t->topSpeed), 1.0f) : 0.0f;
}

// Two loops show the damage. Slot 9 plays below 650 health while there is no engine fault, and
// slot 10 joins for cars below 390 health or with a fault. At half the top speed slot 9 has pitch
// 1.0 and -22.5 dB, before the base volume is added.
void UpdateEngineDamage(CVehicleSoundEmitter& e, const VehicleFrameInfo& in)
{
    const CVehicleEntity* v = e.vehicle;
    const float r = SpeedRatioOf(in);
    const bool fault = (v->vehicleFlags & kEngineFault) != 0;
    const bool wrecked = v->GetStatus() == VEHICLE_STATUS_WRECKED;
    if (v->health < 650.0f && !fault && !wrecked)
        e.PlaySlotSound(9, 5, 143, 28, r * 0.20000005f + 0.9f, r * 3.0f - 24.0f, 1.0f);
    else
        e.StopSlot(9, false);
    // Here the engine must be running, unlike for slot 9. At half the top speed the values are
    // 1.05 and -21 dB; a fault turns them into 0.735 and -27 dB.
    if ((v->health < 390.0f || fault) && !wrecked && e.settings.audioType == AUDIO_CAR &&
        (v->vehicleFlags & VehicleFlag::engineOn)) {
        float speed = r * 0.30000007f + 0.9f;
        float volume = r * 6.0f - 24.0f;
        if (fault) {
            speed *= 0.7f;
            volume -= 6.0f;
        }
        e.PlaySlotSound(10, 19, 138, 2, speed, volume, 2.5f);
    } else {
        e.StopSlot(10, false);
    }
}

// Plays two loops while nitro burns, which the code takes from a negative nitroTimer on a running,
// faultless car whose handling allows it. UpdatePlayerEngine reads nitroActive and nitroLevel to
// raise its pitch and volume; it runs earlier in the frame and so sees the last frame's values.
void UpdateNitro(CVehicleSoundEmitter& e, const VehicleFrameInfo& in)
{
    CVehicleEntity* v = e.vehicle;
    const auto* car = dynamic_cast<const CCarEntity*>(v);
    const bool active = car && (v->handlingFlags & kHandlingNitro) && car->nitroTimer < 0.0f &&
                        (v->vehicleFlags & VehicleFlag::engineOn) && !(v->vehicleFlags & kEngineFault);
    if (!active) {
        // Without this test the slots would be stopped anew on each frame without nitro.
        if (e.nitroActive) {
            e.StopSlot(7, false);
            e.StopSlot(8, false);
        }
        e.nitroActive = false;
        // Negative again, so the next burst starts at the pedal's level instead of climbing from
        // the old one.
        e.nitroLevel = -1.0f;
        return;
    }
    if (!e.nitroActive)
        e.OnEvent(102, 0.0f);
    // The pedal value is filled in by UpdatePlayerEngine, which therefore has to run before this
    // in UpdateByType.
    const float target = static_cast<float>(in.accelerate) / 255.0f;
    // The level follows the pedal by at most 0.075 up and 0.085 down per frame: from 0 to a full
    // pedal takes 14 frames. The first frame takes the pedal as it is.
    if (e.nitroLevel < 0.0f)
        e.nitroLevel = target;
    else
        e.nitroLevel = target > e.nitroLevel ? std::min(e.nitroLevel + 0.075f, target)
                                             : std::max(e.nitroLevel - 0.085f, target);
    e.PlaySlotSound(7, 5, 143, 10, e.nitroLevel * 0.089999974f + 0.75f, e.nitroLevel * 8.0f - 6.0f, 3.0f);
    e.PlaySlotSound(8, 19, 138, 26, e.nitroLevel * 0.19999999f + 0.8f, e.nitroLevel * 27.0f - 36.0f, 3.0f);
    e.nitroActive = true;
}

// The motor that moves a part of five models, heard while the part's angle changes. The sign of
// the change picks the volume and pitch for rising or sinking.
void UpdatePartMotor(CVehicleSoundEmitter& e)
{
    CVehicleEntity* v = e.vehicle;
    struct PartSound {
        int32_t model;
        float upVolume, upSpeed, downVolume, downSpeed;
    };
    static constexpr PartSound kParts[] = {{406, 20.0f, 1.1f, 14.0f, 0.9f},
                                           {443, 9.0f, 1.0f, 3.0f, 0.8f},
                                           {486, 6.0f, 1.1f, 2.0f, 0.9f},
                                           {530, -6.0f, 1.0f, -18.0f, 0.8f},
                                           {592, 24.0f, 1.0f, 21.0f, 0.8f}};
    const PartSound* part = nullptr;
    for (const PartSound& p : kParts)
        if (p.model == v->m_modelIndex)
            part = &p;
    const auto* car = dynamic_cast<const CCarEntity*>(v);
    if (!part || !car)
        return;
    // Both angles are widened first, so a falling angle gives a negative difference. A change of
    // 30 or more per frame is full motion.
    const float c = static_cast<float>(static_cast<int32_t>(car->partAngle) - static_cast<int32_t>(car->prevPartAngle)) /
                    30.0f;
    const float m = std::min(std::fabs(c), 1.0f);
    // Moves toward the new motion by 0.2 per frame, which rounds off start and stop. A part that
    // begins to rise by 15 per frame has m = 0.5 and passes 0.2 and 0.4 on the way; at 0.5 model
    // 406 is at 20 - 6 = 14 dB.
    e.partMotion = m > e.partMotion ? std::min(e.partMotion + 0.2f, m) : std::max(e.partMotion - 0.2f, m);
    const float level = 20.0f * AudioLog10(e.partMotion);
    const bool rising = c > 0.0f;
    const float volume = level + (rising ? part->upVolume : part->downVolume);
    const float speed = rising ? part->upSpeed : part->downSpeed;
    if (volume <= -100.0f) {
        e.StopSlot(11, false);
        return;
    }
    // Model 530's motor is in its engine bank, the others' in bank 138.
    if (part->model == 530)
        e.PlaySlotSound(11, e.engineBankSlot, e.engineBank, 2, speed, volume, 1.5f);
    else
        e.PlaySlotSound(11, 19, 138, 15, speed, volume, 1.5f);
}

// Slot 11 also belongs to UpdatePartMotor, but its table has no row for model 532, so the two do
// not meet in one vehicle.
void UpdateModel532(CVehicleSoundEmitter& e, const VehicleFrameInfo& in)
{
    if (e.vehicle->m_modelIndex != 532 || !CAudioDevice::IsBankLoaded(69, kExtraBankSlot))
        return;
    if (e.vehicle->vehicleFlags & VehicleFlag::engineOn) {
        // Full from a speed of 0.2 on: 0.1 gives x = 0.5 and about -18 dB. Reversing clamps to 0.
        const float x = std::clamp(in.speed / 0.2f, 0.0f, 1.0f);
        e.PlaySlotSound(11, kExtraBankSlot, 69, 3, 1.0f, 20.0f * AudioLog10(x) - 12.0f, 2.0f);
    } else {
        e.StopSlot(11, false);
    }
}

} // namespace

// ---- road noise, skids and rain ----

namespace {

enum SurfaceSound { kPlainSurface, kSurfaceA, kSurfaceB };

// The surface the vehicle last touched, by its audio columns: 2 or 8 make class A, 3, 4 or 6 class B.
SurfaceSound SurfaceSoundOf(const CVehicleEntity* v)
{
    const CSurfaceTable& t = CSurfaceTable::ms_table;
    const int32_t s = v->lastSurface;
    // Class A is tested first and wins if a surface has columns of both classes.
    if (t.GetAudioColumn(s, 2) || t.GetAudioColumn(s, 8))
        return kSurfaceA;
    if (t.GetAudioColumn(s, 3) || t.GetAudioColumn(s, 4) || t.GetAudioColumn(s, 6))
        return kSurfaceB;
    return kPlainSurface;
}

// The per-wheel skid states (0 none, 1 spinning, 2 sliding, 3 locked) of cars and two-wheelers; null for others.
const int32_t* SkidStatesOf(const CVehicleEntity* v, int32_t& wheels)
{
    // The class decides the wheel count, and the cast confirms the type. A vehicle that fails the
    // cast gives null, so callers test the pointer before they trust the count.
    if (v->physicsClass == 0) {
        wheels = 4;
        const auto* car = dynamic_cast<const CCarEntity*>(v);
        return car ? car->wheelState : nullptr;
    }
    if (v->physicsClass == 9) {
        wheels = 2;
        const auto* bike = dynamic_cast<const CMotorbikeEntity*>(v);
        return bike ? bike->wheelState : nullptr;
    }
    wheels = 0;
    return nullptr;
}

} // namespace

// Call it each frame with the wanted sound. A new id stops the old sound and starts the new one,
// the same id just updates pitch and volume, and -1 ends it. The reversing and flat tyre sounds
// below use the same scheme with their own id and pointer.
void CVehicleSoundEmitter::PlayRoadNoise(int16_t id, float speed, float volume)
{
    // The entry may have ended or passed to another emitter since the last frame. Writing to it
    // then would change a foreign sound.
    if (roadNoiseSound && (!roadNoiseSound->active || roadNoiseSound->emitter != this))
        roadNoiseSound = nullptr;
    if (id != roadNoiseId) {
        if (roadNoiseSound) {
            roadNoiseSound->SetFlags(SOUND_EMITTER_UPDATES, false);
            roadNoiseSound->Stop();
            roadNoiseSound = nullptr;
        }
        roadNoiseId = id;
        if (id != -1 && CAudioDevice::IsBankLoaded(138, 19)) {
            const CVec3& p = vehicle->GetPosition();
            scratch.Init(19, id, this, 0, SOUND_EMITTER_UPDATES, 0, p.x, p.y, p.z, baseVolume + volume, 3.0f, speed,
                         1.0f, 0.0f);
            scratch.eventId = -1;
            roadNoiseSound = CSoundList::Get().AddSound(scratch);
        }
    } else if (id != -1 && roadNoiseSound) {
        roadNoiseSound->volume = baseVolume + volume;
        roadNoiseSound->speed = speed;
    }
}

void CVehicleSoundEmitter::UpdateRoadNoise(const VehicleFrameInfo& info)
{
    CVehicleEntity* v = vehicle;
    // Vehicles that are neither car nor two-wheeler count as having all wheels down.
    const int32_t wheels = v->physicsClass == 0 || v->physicsClass == 9 ? v->WheelsOnGround() : 4;
    const int32_t model = v->m_modelIndex;
    // The trailers roll without a gearbox.
    const bool trailer = model == 435 || model == 450 || model == 584 || model == 591;
    if (wheels <= 0 || (!trailer && !info.transmission) || info.speed == 0.0f) {
        PlayRoadNoise(-1, 1.0f, -100.0f);
        return;
    }
    // Full level from a speed of 0.5 on. At 0.25 the level is 0.5, about -6 dB, which makes -18 dB
    // on a plain surface.
    const float level = std::min(2.0f * std::fabs(info.speed), 1.0f);
    // Distance raises the pitch: up to 72 units it is 1.25, and from there it grows without a
    // jump, to 1.75 at 144 units.
    const float d = AudioListenerOffset(v->GetPosition()).Length() / 72.0f;
    float speed = d < 1.0f ? 1.25f : d * 0.5f + 0.75f;
    int16_t id = 21;
    float base = -12.0f;
    switch (SurfaceSoundOf(v)) {
    case kSurfaceA:
        speed *= 1.3f;
        break;
    case kSurfaceB:
        id = 22;
        base = -7.5f;
        break;
    case kPlainSurface:
        break;
    }
    // The threshold keeps the logarithm away from tiny levels, for which plain silence is used.
    PlayRoadNoise(id, speed, level > 8e-5f ? base + 20.0f * std::log10(level) : -100.0f);
}

// Works like PlayRoadNoise, but on loopPair, which takes two sounds, id and id + 1. The ids used
// for skids (0, 6, 8 and 24) leave the next number free for that reason. skidId and loopPair also
// serve the train's brake loop.
void CVehicleSoundEmitter::PlaySkidLoop(int16_t id, float speed, float volume)
{
    if (id != skidId) {
        if (loopPair.active)
            loopPair.Stop();
        skidId = id;
        if (id != -1 && CAudioDevice::IsBankLoaded(138, 19)) {
            const CVec3& p = vehicle->GetPosition();
            loopPair.Init(19, id, static_cast<int16_t>(id + 1), this, 200, 1000, -1, -1);
            loopPair.Start(0, p.x, p.y, p.z, baseVolume + volume, speed, 2.5f, 1.0f);
        }
    } else if (id != -1 && loopPair.active) {
        const CVec3& p = vehicle->GetPosition();
        loopPair.SetVolumeAndPosition(p.x, p.y, p.z, baseVolume + volume, speed);
    }
}

void CVehicleSoundEmitter::UpdateSkids(const VehicleFrameInfo& info)
{
    CVehicleEntity* v = vehicle;
    int32_t n = 0;
    const int32_t* states = SkidStatesOf(v, n);
    if (!states)
        return;
    bool touching = false;
    for (int32_t w = 0; w < n; ++w)
        touching |= v->IsWheelOnGround(w);
    // A paused game, with a time scale of 0, ends the loop as well, since it would otherwise
    // screech on through the pause.
    if (!touching || CFrameClock::timeScale == 0.0f) {
        PlaySkidLoop(-1, 1.0f, -100.0f);
        return;
    }
    const float s = std::fabs(info.speed);
    // What one wheel adds in each skid state. At a speed of 0.1 a sliding wheel adds 0.075 and a
    // locked one 0.5 * 1.2 = 0.6; up to 0.04 a locked wheel adds nothing. A throttle of 0.7 makes
    // a spinning wheel add 0.375.
    const float sliding = std::min(s, 1.0f) * 0.75f;
    const float locking = s > 0.04f ? std::min(5.0f * s, 1.0f) * 1.2f : 0.0f;
    const float throttle = v->smoothedThrottle;
    const float spinning = throttle > 0.4f ? (throttle - 0.4f) / 0.6f * 0.75f : 0.0f;
    const auto* t = static_cast<const CTransmission*>(info.transmission);
    // A letter or digit: '4' for all wheels, 'F' for front and 'R' for rear. Without a
    // transmission no wheel counts as driven, so spinning is not heard.
    const uint8_t drive = t ? t->driveType : 0;
    const uint8_t type = settings.audioType;
    // A front wheel's slide is heard only with a rear wheel sliding too.
    const bool rearSliding = states[1] == 2 || (n == 4 && states[3] == 2);
    float sum = 0.0f;
    for (int32_t w = 0; w < n; ++w) {
        const int32_t state = states[w];
        if (state == 0 || !v->IsWheelOnGround(w))
            continue;
        // Even numbers are front wheels. This holds for a car's four wheels and also for a
        // two-wheeler, with 0 in front and 1 behind.
        const bool front = w == 0 || w == 2;
        if (state == 2 && front && !rearSliding)
            continue;
        const bool driven = drive == '4' || (drive == 'F' && front) || (drive == 'R' && !front);
        if (state == 3)
            sum += locking;
        else if (state == 2)
            sum += !driven && type == AUDIO_BICYCLE ? sliding * 0.2f : sliding;
        else if (state == 1 && driven)
            sum += spinning;
    }
    int16_t id = 24;
    float speed = 0.0f;
    float base = 0.0f;
    if (type == AUDIO_BICYCLE) {
        id = 0;
        speed = sum * 0.25f + 0.9f;
        base = -12.0f;
    } else {
        switch (SurfaceSoundOf(v)) {
        case kSurfaceA:
            id = 6;
            speed = sum * 0.2f + 0.9f;
            base = -12.0f;
            break;
        case kSurfaceB:
            id = 8;
            speed = sum * 0.2f + 0.9f;
            base = -9.0f;
            break;
        case kPlainSurface:
            speed = (sum * 0.125f + 0.8f) * (type == AUDIO_MOTORBIKE ? 1.2f : 1.0f);
            break;
        }
    }
    if (type == AUDIO_HELI || type == AUDIO_PLANE)
        base += 12.0f;
    // The sum is divided by all wheels of the vehicle and not by the skidding ones. A single
    // locked car wheel at a speed of 0.2 or more gives 1.2 / 4 = 0.3, about -10.5 dB.
    const float mean = sum / static_cast<float>(n);
    if (mean <= 1e-5f) {
        PlaySkidLoop(-1, speed, -100.0f);
        return;
    }
    const float volume = base + 20.0f * std::log10(mean);
    PlaySkidLoop(volume < -100.0f ? int16_t{-1} : id, speed, volume);
}

// Plays one short drop on every third call, picked from four sounds. It keeps no pointer, as the
// drops end by themselves; without rain or without its bank the counter stands still.
void CVehicleSoundEmitter::PlayRainOnRoof()
{
    const float rain = CWeatherSoundEmitter::rainLevel;
    if (!CAudioDevice::IsBankLoaded(105, 6) || !(rain > -100.0f))
        return;
    if (++rainDropCounter > 2) {
        rainDropCounter = 0;
        PlayEventSound(6, static_cast<int16_t>(AudioRandomInt(12, 15)), rain, 0.1f, 1.0f, 1.0f, 0, 0, 142, false);
    }
}

void CVehicleSoundEmitter::UpdateByType()
{
    VehicleFrameInfo info;
    info.kind = vehicle->vehicleKind;
    info.physicsClass = vehicle->physicsClass;
    info.vehicle = vehicle;
    info.transmission = TransmissionOf(vehicle);
    info.modelOffset = vehicle->m_modelIndex - kVehicleAudioFirstModel;
    // Traffic takes its speed from the drive state, scaled to the same unit: 25 becomes 0.5. Other
    // vehicles use the part of their movement along the nose, so sliding sideways does not count
    // and reversing is negative.
    if (vehicle->GetStatus() == VEHICLE_STATUS_TRAFFIC)
        info.speed = static_cast<float>(vehicle->driveState.cruiseSpeed) / 50.0f;
    else
        info.speed = CVec3::Dot(vehicle->moveSpeed, ForwardOf(vehicle));

    switch (settings.audioType) {
    case AUDIO_CAR:
    case AUDIO_MOTORBIKE:
        // A wreck makes no tyre or engine sounds; only a car's throttle is still smoothed.
        if (settings.audioType == AUDIO_CAR || !wreckSeen)
            SmoothThrottle();
        if (wreckSeen)
            break;
        UpdateRoadNoise(info);
        if (playerDriving && settings.audioType == AUDIO_CAR)
            UpdateReverseWhine(info);
        if (vehicle->GetStatus() != VEHICLE_STATUS_TRAFFIC) {
            UpdateSkids(info);
            if (settings.audioType == AUDIO_CAR)
                UpdateFlatTyre(info);
        }
        UpdateHornAndSiren();
        // Player and traffic engines use the same slots and the same engineState with different
        // states. OnPlayerEnter and OnPlayerLeave have translated them before this point.
        if (playerDriving)
            UpdatePlayerEngine(info);
        else
            UpdateTrafficEngine(info);
        if (vehicle->GetStatus() != VEHICLE_STATUS_TRAFFIC) {
            UpdateEngineDamage(*this, info);
            if (settings.audioType == AUDIO_MOTORBIKE)
                UpdateFlatTyre(info);
        }
        PlayRainOnRoof();
        if (settings.audioType == AUDIO_CAR) {
            if (vehicle->physicsClass == 0)
                UpdateNitro(*this, info);
            UpdatePartMotor(*this);
            UpdateModel532(*this, info);
        }
        // Stored after the engine update, which compares the current speed with this one to tell
        // whether the vehicle still gains speed.
        vehicle->audioPreviousSpeed = info.speed;
        break;
    case AUDIO_BICYCLE:
        if (wreckSeen)
            break;
        SmoothThrottle();
        UpdateSkids(info);
        UpdateHornAndSiren();
        UpdateBicycle(info);
        vehicle->audioPreviousSpeed = info.speed;
        break;
    case AUDIO_HELI:
    case AUDIO_PLANE:
        SmoothThrottle();
        UpdateAircraft(info);
        break;
    case AUDIO_LIGHT_AIRCRAFT:
    case AUDIO_BOAT:
        if (settings.audioType == AUDIO_BOAT)
            UpdateBoat(info);
        else
            UpdateAircraft(info);
        PlayRainOnRoof();
        {
            // The wind over a moving boat.
            const float w = std::min(std::fabs(info.speed), 0.75f) / 0.75f;
            // The kind is tested first, because the cast to a boat is unchecked. A light aircraft
            // gets level 0 here unless it is of that kind.
            const bool windOn = vehicle->vehicleKind == 5 && (static_cast<CBoatEntity*>(vehicle)->boatFlags & 1u);
            // Full wind from a speed of 0.75 on. At 0.375 the level is 0.5, which gives a boat
            // about -6 + 3 = -3 dB.
            const float level = windOn ? w : 0.0f;
            float volume = level >= 1e-5f ? 20.0f * std::log10(level) + (settings.audioType == AUDIO_BOAT ? 3.0f : 12.0f)
                                          : -100.0f;
            float speed = w * 0.19999999f + 0.8f;
            // Under water the loop drops to less than a fifth of its pitch and is raised by 6 dB.
            if (CameraUnderWater()) {
                speed *= 0.185f;
                volume += 6.0f;
            }
            PlayBoatSlotSound(6, 2, 3, speed, volume);
        }
        break;
    case AUDIO_TRAIN:
        UpdateTrain(info);
        break;
    case AUDIO_SPECIAL:
        UpdateSpecial(info);
        break;
    default:
        break;
    }
}

// ---- slot sounds ----

CSoundInstance* CVehicleSoundEmitter::LiveSlot(int32_t slot)
{
    // The list can end a sound or give its entry to another emitter, so a stored pointer is good
    // only while the entry is active and still ours. The routines below reach their slots through
    // this check.
    CSoundInstance*& p = slots[slot].sound;
    if (p && (!p->active || p->emitter != this))
        p = nullptr;
    return p;
}

// Neither stops an older sound in the slot nor checks the bank; both are the caller's duty. The
// volume has to be final, with the base volume already added where it applies.
void CVehicleSoundEmitter::StartSlot(int32_t slot, int16_t bankSlot, int16_t sound, float speed, float volume,
                                     float distanceScale, uint16_t flags, int16_t playPosition)
{
    const CVec3& p = vehicle->GetPosition();
    scratch.Init(bankSlot, sound, this, 0, flags, playPosition, p.x, p.y, p.z, volume, distanceScale, speed, 1.0f,
                 0.0f);
    // The scratch record keeps the id of an earlier event. Left at 93, the id would make
    // UpdateSound treat this loop as a detached part.
    scratch.eventId = -1;
    slots[slot].sound = CSoundList::Get().AddSound(scratch);
}

// Does nothing when the slot has no live sound, so a position recorded earlier survives such a
// call. The pointer is forgotten at once.
void CVehicleSoundEmitter::StopSlot(int32_t slot, bool record)
{
    CSoundInstance* s = LiveSlot(slot);
    if (!s)
        return;
    s->SetFlags(SOUND_EMITTER_UPDATES, false);
    s->Stop();
    slots[slot].sound = nullptr;
    // Slot 4 is the pulling engine. How far it had got and when are kept, so that SetEngineSound
    // can resume it near that point after a short break. Position 600 of length 1500 is kept as 40
    // percent.
    if (slot == 4 && record) {
        revPositionAtStop = revPlayPosition;
        revStopTime = Now();
        revPlayPosition = prevRevPlayPosition = -1;
        // Avoids a division by 0. A position of -1, reported for no sound, gives a negative share,
        // which the max below turns into 0.
        if (s->length < 1)
            revPercentAtStop = 0;
        else {
            const float f = std::min(static_cast<float>(revPositionAtStop) / static_cast<float>(s->length), 1.0f);
            revPercentAtStop = static_cast<int16_t>(std::max(f * 100.0f, 0.0f));
        }
    }
}

// One slot can be spared, such as the idle loop handed over between the player and traffic.
void CVehicleSoundEmitter::StopAllSlots(bool record, int32_t except)
{
    for (int32_t i = 0; i < kSlots; ++i)
        if (i != except)
            StopSlot(i, record);
}

// Meant to be called each frame: a live sound is adjusted, and a missing one is started as soon as
// its bank is loaded. baseVolume is added here, so callers pass relative decibels.
void CVehicleSoundEmitter::PlaySlotSound(int32_t slot, int16_t bankSlot, int16_t bank, int16_t sound, float speed,
                                         float volume, float distanceScale)
{
    if (CSoundInstance* s = LiveSlot(slot)) {
        s->volume = baseVolume + volume;
        s->speed = speed;
    } else if (CAudioDevice::IsBankLoaded(bank, bankSlot)) {
        StartSlot(slot, bankSlot, sound, speed, baseVolume + volume, distanceScale);
    }
}

// Handles slots 2, 3 and 6, each with its own bank and distance scale. Slot 6, the wind, needs no
// engine bank slot; the others are refused without one, except for light aircraft. Other slot
// numbers start nothing.
void CVehicleSoundEmitter::PlayBoatSlotSound(int32_t slot, int16_t bankSlot, int16_t sound, float speed, float volume)
{
    if (slot != 6 && settings.audioType != AUDIO_LIGHT_AIRCRAFT && engineBankSlot == -1)
        return;
    if (CSoundInstance* s = LiveSlot(slot)) {
        s->volume = baseVolume + volume;
        s->speed = speed;
        return;
    }
    if (slot == 6) {
        if (CAudioDevice::IsBankLoaded(39, 2))
            StartSlot(6, bankSlot, sound, speed, baseVolume + volume, 2.5f);
    } else if (slot == 3) {
        if (CAudioDevice::IsBankLoaded(138, 19))
            StartSlot(3, bankSlot, sound, speed, baseVolume + volume, 5.0f);
    } else if (slot == 2) {
        if (engineBankSlot != -1 && CAudioDevice::IsBankLoaded(engineBank, engineBankSlot))
            StartSlot(2, bankSlot, sound, speed, baseVolume + volume, 3.5f);
    }
}

// Slot 1 is the driving loop from sound 0 and slot 2 the idle loop from sound 1. The bank is not
// tested here, since UpdateTrafficEngine goes on only once it is loaded.
void CVehicleSoundEmitter::SetTrafficEngineSound(int32_t slot, float speed, float volume)
{
    if (slot != 1 && slot != 2)
        return;
    if (CSoundInstance* s = LiveSlot(slot)) {
        s->volume = baseVolume + volume;
        s->speed = speed;
    } else if (engineBankSlot != -1) {
        StartSlot(slot, engineBankSlot, static_cast<int16_t>(slot == 1 ? 0 : 1), speed, baseVolume + volume, 2.0f);
    }
}

// ---- traffic engine ----

void CVehicleSoundEmitter::UpdateTrafficEngine(const VehicleFrameInfo& info)
{
    if (settings.audioType != AUDIO_CAR && settings.audioType != AUDIO_MOTORBIKE)
        return;
    // Without a slot it asks again on each frame, and the vehicle stays silent until one is free.
    if (engineBankSlot == -1) {
        engineBankSlot = AcquireEngineBankSlot(engineBank);
        if (engineBankSlot == -1)
            return;
    }
    if (!CAudioDevice::IsBankLoaded(engineBank, engineBankSlot)) {
        // Two reasons lead here. The bank may still be loading, which needs patience only, or the
        // slot may now hold another bank, and then a new slot is acquired and the engine starts
        // from state 0.
        if (EngineBankSlotTable[engineBankSlot - kFirstEngineBankSlot].bank != engineBank) {
            engineBankSlot = AcquireEngineBankSlot(engineBank);
            engineState = 0;
        }
        return;
    }
    CVehicleEntity* v = vehicle;
    const bool model457 = v->m_modelIndex == 457;
    float r = 0.0f;
    // 0 for an engine that is off, 1 for idling, 2 for driving.
    int32_t kind = 0;
    if (v->vehicleFlags & VehicleFlag::engineOn) {
        const auto* t = static_cast<const CTransmission*>(info.transmission);
        r = t ? std::min(Ratio(std::fabs(info.speed), t->topSpeed), 1.0f) : 0.0f;
        if (v->GetStatus() == VEHICLE_STATUS_ABANDONED)
            r = 0.0f;
        // Two thresholds keep the sound from flickering: driving starts at 0.2 of the top speed
        // and ends below 0.15. At 0.18 the engine stays in whichever of the two it is in.
        if (engineState == 0 || engineState == 1 || engineState == 10)
            kind = r < 0.2f ? 1 : 2;
        else if (engineState == 2)
            kind = r < 0.15f ? 1 : 2;
    }
    const bool fault = (v->vehicleFlags & kEngineFault) != 0;
    const float pitchScale = fault ? 0.7f : 1.0f;
    // A towed vehicle's engine gets 6 dB more, which cancels the loss of a fault if both apply.
    const float adj = settings.engineVolumeOffset + (fault ? -6.0f : 0.0f) + (v->towed ? 6.0f : 0.0f);
    const auto idleSpeed = [&] { return (model457 ? 1.0f : IdleSpeed(r)) * pitchScale; };
    // The fades follow the state the row leads to.
    const auto idleVolume = [&](float blend, int32_t state) {
        if (model457)
            return -33.0f;
        const float fade = state == 2 ? 20.0f * AudioLog10(AudioCurveLookup(5, kIdleFadeOut, blend))
                           : blend > 0.99f ? 0.0f
                                           : 10.0f * AudioLog10(blend);
        return adj + fade + IdleLevel(r);
    };
    const auto driveVolume = [&](float blend, int32_t state) {
        float fade;
        if (state == 2)
            fade = blend > 0.99f ? 0.0f : 20.0f * AudioLog10(AudioCurveLookup(5, kDriveFadeIn, blend));
        else
            fade = 10.0f * AudioLog10(1.0f - blend);
        return adj + fade + DriveLevel(r);
    };
    // Changes a loop that is there and starts none. A faded loop that has ended is thus not
    // brought back.
    const auto update = [this](int32_t slot, float speed, float volume) {
        if (CSoundInstance* s = LiveSlot(slot)) {
            s->volume = baseVolume + volume;
            s->speed = speed;
        }
    };

    switch (engineState) {
    case 0:
    case 10:
        if (kind == 0) {
            engineState = 0;
            break;
        }
        // The starter is heard for an engine that was off. State 10, left behind by the player,
        // passes without it.
        if (engineState == 0)
            OnEvent(103, 0.0f);
        // The first loop starts at full level, as there is no other loop to fade from.
        trafficBlendA = trafficBlendB = 1.0f;
        if (kind == 2) {
            SetTrafficEngineSound(1, DriveSpeed(r) * pitchScale, adj + DriveLevel(r));
            engineState = 2;
        } else {
            SetTrafficEngineSound(2, idleSpeed(), model457 ? -33.0f : adj + IdleLevel(r));
            engineState = 1;
        }
        break;
    // Idling. trafficBlendA brings the idle loop up and trafficBlendB takes the driving loop down,
    // both by 0.1 per frame, so the change is over in about ten frames and slot 1 is then stopped.
    case 1:
        if (kind == 1) {
            trafficBlendA = std::min(trafficBlendA + 0.1f, 1.0f);
            update(2, idleSpeed(), idleVolume(trafficBlendA, 1));
            trafficBlendB = std::min(trafficBlendB + 0.1f, 1.0f);
            if (trafficBlendB < 0.99f)
                update(1, DriveSpeed(r) * pitchScale, driveVolume(trafficBlendB, 1));
            else
                StopSlot(1, false);
        } else if (kind == 2) {
            // The idle loop is not stopped here. State 2 fades it out while the new driving loop
            // comes in.
            trafficBlendB = 0.0f;
            update(2, idleSpeed() * AudioCurveLookup(5, kIdlePitchDrop, 0.0f), idleVolume(0.0f, 2));
            trafficBlendA = 0.0f;
            SetTrafficEngineSound(1, DriveSpeed(r) * pitchScale * AudioCurveLookup(5, kDrivePitchBump, 0.0f),
                                  driveVolume(0.0f, 2));
            engineState = 2;
        } else {
            StopSlot(2, false);
            StopSlot(1, false);
            engineState = 0;
        }
        break;
    case 2:
        if (kind == 2) {
            // Driving. Both blends start at 0 together and grow by 0.05 per frame, half the pace
            // of the way back to idling.
            trafficBlendA = std::min(trafficBlendA + 0.05f, 1.0f);
            const float bump = trafficBlendA > 0.99f ? 1.0f : AudioCurveLookup(5, kDrivePitchBump, trafficBlendA);
            update(1, DriveSpeed(r) * pitchScale * bump, driveVolume(trafficBlendA, 2));
            trafficBlendB = std::min(trafficBlendB + 0.05f, 1.0f);
            if (trafficBlendB < 0.99f) {
                // Marks a gear change near blend 0.7, where kDrivePitchBump has its peak.
                if (trafficBlendB > 0.65f && trafficBlendB < 0.75f)
                    v->vehicleFlags |= kGearChangeMark;
                update(2, idleSpeed() * AudioCurveLookup(5, kIdlePitchDrop, trafficBlendB),
                       idleVolume(trafficBlendB, 2));
            } else {
                StopSlot(2, false);
            }
        } else if (kind == 1) {
            trafficBlendB = 0.0f;
            update(1, DriveSpeed(r) * pitchScale, adj + DriveLevel(r));
            trafficBlendA = 0.0f;
            SetTrafficEngineSound(2, idleSpeed(), idleVolume(0.0f, 1));
            engineState = 1;
        } else {
            StopSlot(1, false);
            StopSlot(2, false);
            engineState = 0;
        }
        break;
    // A state that is not one of traffic's starts over from off on the next frame.
    default:
        engineState = 0;
        break;
    }
}

// ---- the player's engine ----

namespace {

// The driven wheels on the ground: the car's or the two-wheeler's count, every wheel for other vehicles.
int32_t DrivenWheelsOnGround(CVehicleEntity* v)
{
    if (auto* car = dynamic_cast<CCarEntity*>(v))
        return car->drivenWheelsOnGround;
    if (auto* bike = dynamic_cast<CMotorbikeEntity*>(v))
        return bike->drivenWheelsOnGround;
    return v->WheelsOnGround();
}
// True on the one frame where the count falls from some wheels to none; other kinds of vehicle
// give false.
bool DrivenWheelsJustLeftGround(CVehicleEntity* v)
{
    if (auto* car = dynamic_cast<CCarEntity*>(v))
        return car->prevDrivenWheelsOnGround > 0 && car->drivenWheelsOnGround == 0;
    if (auto* bike = dynamic_cast<CMotorbikeEntity*>(v))
        return bike->prevDrivenWheelsOnGround > 0 && bike->drivenWheelsOnGround == 0;
    return false;
}

// Adds the player's view to the frame info; speed, vehicle and transmission must be filled
// already. The pedals stay 0 with no driver, with an arrested or dead one, and after
// OnPlayerExiting.
void GatherPlayerInputs(const CVehicleSoundEmitter& e, VehicleFrameInfo& info)
{
    CVehicleEntity* v = info.vehicle;
    const CPedEntity* driver = CVehicleSoundEmitter::PlayerVehicleDriver;
    info.accelerate = info.brake = 0;
    if (driver && !e.radioStopped && driver->pedState != PED_ARRESTED && driver->IsLiving())
        if (CControlPad* pad = driver->GetControlPad()) {
            info.accelerate = std::clamp(pad->GetAccelerateValue(), 0, 255);
            info.brake = std::clamp(pad->GetBrakeValue(), 0, 255);
        }
    const auto* t = static_cast<const CTransmission*>(info.transmission);
    info.absSpeed = std::fabs(info.speed);
    info.speedRatio = t ? std::clamp(Ratio(info.absSpeed, t->topSpeed), 0.0f, 1.0f) : 0.0f;
    info.vehicleGear = v->gear;
    info.numGears = t ? t->gearCount : 0;
    // With one gear the engine code sees gear 0 or 1 of 1, so no higher gear is left to shift to.
    if (e.noGearChanges) {
        info.vehicleGear = v->gear != 0 ? 1 : 0;
        info.numGears = 1;
    }
    // Where the speed lies between the gear's down-shift speed and its maximum. With 0.2 and 0.6 a
    // speed of 0.4 gives 0.5. The gear number is limited to 5 to stay inside the table.
    info.gearFraction = 0.0f;
    if (info.vehicleGear != 0 && t) {
        const CTransmissionGear& g = t->gears[std::min(info.vehicleGear, 5)];
        info.gearFraction =
            std::clamp(Ratio(info.absSpeed - g.downShiftSpeed, g.maxSpeed - g.downShiftSpeed), 0.0f, 1.0f);
    }
    info.wheelSpin = v->driveWheelSlip;
    // Height gained per distance driven along the nose: above 0 is uphill when driving forward.
    // Standing still gives 0 instead of a division by 0.
    info.climb = info.speed != 0.0f ? v->moveSpeed.z / info.speed : 0.0f;
    info.handbrake = (v->vehicleFlags & VehicleFlag::handbrake) != 0;
    info.drivenOnGround = DrivenWheelsOnGround(v);
    info.previousSpeed = v->audioPreviousSpeed;
    info.gear1ChangeUpSpeed = t ? t->gears[1].upShiftSpeed : 0.0f;
}

constexpr float kIdleCurve[] = {0.0f, 0.0f, 0.075f, 0.7f, 0.15f, 1.1f, 0.25f, 1.25f, 1.0001f, 1.7f};
// Added to the pitch by the sound's gear, 0 to 5. Low gears sound higher, and the step down from
// one entry to the next is the drop heard on a gear change.
constexpr float kGearOffsets[] = {0.4f, 0.22f, 0.13f, 0.075f, 0.0f, -0.075f};

} // namespace

// The pedal's amount without its sign, followed by at most 0.09 up and 0.07 down per frame: 12
// frames to full and 15 back. The result lives in the vehicle and feeds the wheel spin and the
// reversing sound; vehicles that are not cars or two-wheelers are left alone.
void CVehicleSoundEmitter::SmoothThrottle()
{
    if (vehicle->physicsClass != 0 && vehicle->physicsClass != 9)
        return;
    const float target = std::fabs(vehicle->gasPedal);
    float& t = vehicle->smoothedThrottle;
    t = target > t ? std::min(t + 0.09f, target) : std::max(t - 0.07f, target);
}

void CVehicleSoundEmitter::PlayReverseSound(int16_t id, float speed, float volume)
{
    if (reverseSound && (!reverseSound->active || reverseSound->emitter != this))
        reverseSound = nullptr;
    if (id != reverseId) {
        if (reverseSound) {
            reverseSound->SetFlags(SOUND_EMITTER_UPDATES, false);
            reverseSound->Stop();
            reverseSound = nullptr;
        }
        reverseId = id;
        if (id != -1 && CAudioDevice::IsBankLoaded(138, 19)) {
            const CVec3& p = vehicle->GetPosition();
            scratch.Init(19, id, this, 0, SOUND_EMITTER_UPDATES, 0, p.x, p.y, p.z, baseVolume + volume, 1.0f, speed,
                         1.0f, 0.0f);
            scratch.eventId = -1;
            reverseSound = CSoundList::Get().AddSound(scratch);
        }
    } else if (id != -1 && reverseSound) {
        reverseSound->volume = baseVolume + volume;
        reverseSound->speed = speed;
    }
}

void CVehicleSoundEmitter::UpdateReverseWhine(VehicleFrameInfo& info)
{
    CVehicleEntity* v = vehicle;
    const auto* t = static_cast<const CTransmission*>(info.transmission);
    // Plays with the pedal in reverse (sound 19) or in gear 0 without it (sound 20), as long as
    // the engine runs.
    if ((v->vehicleFlags & VehicleFlag::engineOn) && (v->gasPedal < 0.0f || v->gear == 0)) {
        const int16_t sound = v->gasPedal < 0.0f ? 19 : 20;
        // On the frame the driven wheels lose the ground the throttle is cut to 0.4 of its value.
        // The whine is taken from it below while they are in the air.
        if (DrivenWheelsJustLeftGround(v))
            v->smoothedThrottle *= 0.4f;
        // On the ground the speed sets the level, in the air the throttle does. A level of 0.5, of
        // either sign, gives pitch 0.85 and about -12 dB.
        const float level = DrivenWheelsOnGround(v) > 0 ? (t ? Ratio(info.speed, t->reverseTopSpeed) : 0.0f)
                                                        : v->smoothedThrottle;
        const float a = std::fabs(level);
        PlayReverseSound(sound, a * 0.2f + 0.75f, a > 0.0f ? 20.0f * std::log10(a) - 6.0f : -100.0f);
    } else {
        PlayReverseSound(-1, 1.0f, -100.0f);
    }
}

// The kind is also the slot number. Kinds 1 and 2 come from the engine bank and 3 to 5 from the
// extra bank in slot 40. If the bank needed is not loaded it returns before stopping anything, so
// a sound already in the slot goes on.
void CVehicleSoundEmitter::SetEngineSound(int32_t kind, float pitch, float volume)
{
    if (engineBankSlot == -1 || kind < 1 || kind > 5)
        return;
    const bool extra = kind >= 3;
    if (extra ? !CAudioDevice::IsBankLoaded(extraBank, kExtraBankSlot)
              : !CAudioDevice::IsBankLoaded(engineBank, engineBankSlot))
        return;
    // A live sound of the kind is stopped first (kind 5 too, so that no loop is left without its slot).
    StopSlot(kind, true);
    // Indexed by kind; entry 0 is unused, as kind 0 is refused above.
    static constexpr int16_t kSounds[] = {0, 0, 1, 1, 0, 2};
    const int16_t bankSlot = extra ? kExtraBankSlot : engineBankSlot;
    if (kind != 4) {
        StartSlot(kind, bankSlot, kSounds[kind], pitch, baseVolume + volume, 2.0f);
        return;
    }
    revRestartCounter = 0;
    int16_t start = 0;
    // Kind 4 resumes near where it stopped if that was at most a second ago, and the remembered
    // share fades with time. Stopped at 60 percent and restarted after 250 ms, it begins at 0.75 *
    // 60 = 45 percent. A negative time, with the clock set back, starts at the beginning.
    const int32_t elapsed = Now() - revStopTime;
    if (elapsed >= 0 && elapsed <= 1000) {
        const float f = (1.0f - static_cast<float>(elapsed) / 1000.0f) * static_cast<float>(revPercentAtStop);
        // Never later than 80 percent, so that some of the sound is left to play. The counter at
        // 11 skips the ten-frame wait that UpdatePlayerEngine applies to a fresh start.
        if (f >= 80.0f) {
            start = 80;
            revRestartCounter = 11;
        } else if (f > 0.0f) {
            start = static_cast<int16_t>(f);
            if (f > 10.0f)
                revRestartCounter = 11;
        }
    }
    StartSlot(4, bankSlot, 0, pitch, baseVolume + volume, 2.0f, SOUND_EMITTER_UPDATES | SOUND_START_PERCENT, start);
}

// A state machine stepped once per frame: 0 off, 6 idling (slot 2), 3 pulling in gear (slot 4), 4
// revving freely (slot 1) and 5 the long rise (slot 3). The lambdas give the volumes and pitches,
// and the leaveFor ones end the listed slots, start the sounds of the next state and set
// engineState. gear is the gear of the sound, which can differ from the vehicle's.
void CVehicleSoundEmitter::UpdatePlayerEngine(VehicleFrameInfo& info)
{
    CVehicleEntity* v = vehicle;
    if (v->physicsClass != 0 && v->physicsClass != 9)
        return;
    if (engineBankSlot == -1 || !CAudioDevice::IsBankLoaded(engineBank, engineBankSlot))
        return;
    GatherPlayerInputs(*this, info);
    const VehicleFrameInfo& in = info;
    const int32_t now = Now();
    const bool fault = (v->vehicleFlags & kEngineFault) != 0;
    const bool nitro = nitroActive && nitroLevel >= 0.0f && nitroLevel <= 1.0f;
    const bool reversing = in.speed < -0.001f;
    // The engine drives the wheels: no brake or handbrake, little wheel spin and a driven wheel on
    // the ground. It also needs the extra bank, which holds the sounds of states 3 and 5, so
    // without that bank the engine only idles or revs freely.
    const bool canPull = CAudioDevice::IsBankLoaded(extraBank, kExtraBankSlot) && in.brake == 0 && !in.handbrake &&
                         in.wheelSpin <= 5.0f && in.drivenOnGround > 0;
    const bool moving = noGearChanges || in.speed >= 0.1f;
    // 150 of 255 divides a light pedal, which mostly leaves the engine idling, from a pressed one.
    const bool full = in.accelerate > 150;
    const bool notAccelerating = in.speed < in.previousSpeed + 0.001f;
    const bool zone = CAttributeZones::PlayerInHighDragZone();
    // A slope takes the strength away: the vehicle gains next to no speed on a climb above 0.2 and
    // has a higher gear left.
    const bool shift = in.vehicleGear < in.numGears && notAccelerating && in.climb > 0.2f;
    // The lowest of the sound's gear, the vehicle's gear (at least 1) and the one below the top.
    // With 4, 2 and five gears it is 2, so after a break the sound does not return in a gear
    // higher than the vehicle's.
    const auto stallGear = [&] {
        if (noGearChanges)
            return 1;
        return std::max(std::min({static_cast<int32_t>(gear), std::max(in.vehicleGear, 1), in.numGears - 1}), 0);
    };
    // Sums the decibels common to the engine volumes: -6 for a fault, the model's offset, +6 when
    // towed and up to 3 for nitro.
    const auto adj = [&](float x) {
        return x + (fault ? -6.0f : 0.0f) + settings.engineVolumeOffset + (v->towed ? 6.0f : 0.0f) +
               (nitro ? 3.0f * nitroLevel : 0.0f);
    };
    const bool model457 = v->m_modelIndex == 457;
    const auto idleVol = [&] { return adj(model457 ? -33.0f : in.speedRatio * 1.5f - 3.0f); };
    // From -2 dB in gear 0 to 0 dB in gear 5. The rise below reaches 2 dB at its highest count of
    // 150.
    const auto gearVol = [&] { return adj(noGearChanges ? -2.0f : static_cast<float>(gear) * 0.4f - 2.0f); };
    const auto riseVol = [&] { return adj(noGearChanges ? -2.0f : revCounter * 0.013333334f); };
    const auto freeVol = [&] { return adj(in.gearFraction * 4.0f - 4.0f); };
    const auto pitch = [&](int32_t kind) {
        float base = 1.0f;
        bool plain = false;
        switch (kind) {
        case 1:
            // Wheel spin raises the free revs: 5 gives 1.2 and 10 gives 1.4.
            base = in.wheelSpin <= 5.0f ? 1.0f + in.wheelSpin / 5.0f * 0.2f : 1.2f + (in.wheelSpin - 5.0f) / 5.0f * 0.2f;
            break;
        case 2:
            if (model457) {
                plain = true;
                base = 1.0f;
            } else {
                // A speed ratio of 0.15 gives 1.1 on the curve and 1.1 * 0.65 + 0.85 = 1.565.
                const float c = AudioCurveLookup(5, kIdleCurve, in.speedRatio);
                base = in.speedRatio < 0.0f ? 0.85f : in.speedRatio > 1.0f ? 1.955f : c * 0.65f + 0.85f;
            }
            break;
        case 3:
            // The count adds up to 0.325, so after 150 frames a vehicle with gears goes from 0.925
            // to 1.25.
            base = revCounter * 0.0021666666f + (noGearChanges ? 1.0f : 0.925f) + in.wheelSpin / 5.0f * 0.25f;
            break;
        case 4:
            base = 1.0f + (noGearChanges ? 0.0f : kGearOffsets[std::min<int32_t>(gear, 5)]) + in.wheelSpin / 5.0f * 0.25f;
            break;
        default:
            base = in.speedRatio * 0.5f + 0.75f;
            break;
        }
        float p = base;
        if (!plain) {
            // A climb lowers the pitch by up to 15 percent and a descent raises it as much, both
            // reached at 0.2. In reverse the speed, and with it climb, changes sign, which the
            // next step undoes.
            const float c = std::clamp(in.climb, -0.2f, 0.2f);
            float slope = c > 0.0f ? -0.15f * c / 0.2f : 0.15f * std::fabs(c) / 0.2f;
            if (reversing)
                slope = -slope;
            // Slope and lean count fully from the first gear's up-shift speed on and fade to
            // nothing at rest, where climb would be jumpy.
            const float low = std::min(Ratio(in.absSpeed, in.gear1ChangeUpSpeed), 1.0f);
            float lean = 1.0f;
            if (settings.audioType == AUDIO_MOTORBIKE)
                if (auto* bike = dynamic_cast<CMotorbikeEntity*>(v)) {
                    float sv = std::fabs(std::sin(bike->riderState.leanAngle)) * 0.12f;
                    if (bike->bikeFlags & (1u << 5))
                        sv += 0.1f;
                    lean = low * sv + 1.0f;
                }
            p = lean * (slope * low + 1.0f) * base;
        }
        if (fault)
            p *= 0.7f;
        if (nitro)
            p *= nitroLevel * 0.12f + 1.0f;
        return p;
    };
    // Adjusts a live sound only. A state that must have its sound starts it through
    // SetEngineSound.
    const auto update = [&](int32_t slot, float speed, float volume) {
        if (CSoundInstance* s = LiveSlot(slot)) {
            s->speed = speed;
            s->volume = baseVolume + volume;
        }
    };
    // Stopping with the record flag keeps slot 4's position, from which a later return to pulling
    // resumes.
    const auto stop = [&](std::initializer_list<int32_t> list) {
        for (int32_t i : list)
            StopSlot(i, true);
    };
    const auto mark = [&] { v->vehicleFlags |= kGearChangeMark; };
    // Slot 5 plays over the idle loop; both are started together, and idling ends them together
    // when the engine revs again.
    const auto leaveForIdle = [&](std::initializer_list<int32_t> list) {
        stop(list);
        SetEngineSound(5, pitch(5), idleVol());
        SetEngineSound(2, pitch(2), idleVol());
        engineState = 6;
    };
    // Callers list the slots that play in their state. An empty list means they have been stopped
    // already.
    const auto leaveForFreeRevs = [&](std::initializer_list<int32_t> list) {
        stop(list);
        SetEngineSound(1, pitch(1), freeVol());
        engineState = 4;
    };
    const auto leaveForPulling = [&] {
        gear = static_cast<uint8_t>(stallGear());
        SetEngineSound(4, pitch(4), gearVol());
        engineState = 3;
    };
    const auto leaveForRising = [&](std::initializer_list<int32_t> list) {
        mark();
        stop(list);
        SetEngineSound(3, pitch(3), riseVol());
        engineState = 5;
    };
    // Keeps slot 4 going and starts it again if its sound has ended in the meantime.
    const auto pull = [&] {
        if (LiveSlot(4))
            update(4, pitch(4), gearVol());
        else
            SetEngineSound(4, pitch(4), gearVol());
        engineState = 3;
    };

    const bool engineOn = (v->vehicleFlags & VehicleFlag::engineOn) != 0;
    // The engine went off, or is off after a stall: the loops end, and the next start goes through
    // state 0 with its starter sound.
    if (engineState != 0 && !engineOn) {
        StopAllSlots(true);
        engineState = 0;
        return;
    }
    switch (engineState) {
    case 0:
        if (!engineOn) {
            // Slot 9 is spared because UpdateEngineDamage plays it with the engine off too.
            StopAllSlots(true, 9);
            break;
        }
        OnEvent(103, 0.0f);
        if (!reversing && in.accelerate == 0) {
            // The idle loop begins silent under the starter sound, and state 6 sets its real
            // volume and pitch on the next frame.
            SetEngineSound(2, 1.0f, -100.0f);
            engineState = 6;
        } else if (!reversing && canPull && moving) {
            if (!full) {
                SetEngineSound(2, 1.0f, -100.0f);
                engineState = 6;
            } else if (shift) {
                leaveForRising({});
            } else {
                StopSlot(5, true);
                SetEngineSound(4, pitch(4), gearVol());
                engineState = 3;
            }
        } else if (!full) {
            SetEngineSound(2, pitch(2), idleVol());
            engineState = 6;
        } else {
            leaveForFreeRevs({5});
        }
        break;
    case 3:
        if (reversing || !canPull) {
            StopSlot(4, true);
            if (!full)
                leaveForIdle({});
            else
                leaveForFreeRevs({});
        } else if (in.accelerate == 0) {
            leaveForIdle({4});
        } else if (moving && full) {
            const bool upshift = in.vehicleGear < in.numGears && notAccelerating && (in.climb > 0.2f || zone);
            CSoundInstance* rev = LiveSlot(4);
            if (upshift && now <= upshiftWindowEnd) {
                mark();
                StopSlot(4, true);
                SetEngineSound(3, pitch(3), riseVol());
                riseWindowEnd = now + 2000;
                engineState = 5;
            } else if (revRestartCounter < 10) {
                // For the first ten frames after a fresh start the position is not yet used to
                // judge the end of the sound.
                ++revRestartCounter;
                pull();
            } else if (revPlayPosition >= 0 && prevRevPlayPosition >= 0 && rev &&
                       revPlayPosition > static_cast<int32_t>(rev->length) - 120) {
                // The sound is within its last 120 units of length: for a length of 3000, past
                // 2880. Its rise in pitch is used up, so the sound changes gear. Two positions in
                // a row must have been reported, so that a sound just started does not count.
                revRestartCounter = 0;
                // No higher gear is left to imitate. With five gears this needs the sound in gear
                // 4 or above and the vehicle in gear 5 or in the high-drag zone; then the endless
                // rise of state 5 takes over.
                if (gear + 2 > in.numGears && (in.vehicleGear >= in.numGears || zone)) {
                    gear = static_cast<uint8_t>(std::min(gear + 1, 5));
                    if (!noGearChanges)
                        mark();
                    StopSlot(4, true);
                    SetEngineSound(3, pitch(3), riseVol());
                    engineState = 5;
                } else {
                    // The sound goes up a gear and carries on with a lower pitch: from gear 1 to
                    // gear 2 the offset falls from 0.22 to 0.13.
                    gear = static_cast<uint8_t>(std::min(gear + 1, 5));
                    mark();
                    pull();
                }
            } else {
                pull();
            }
        } else {
            leaveForIdle({4});
        }
        break;
    // Revving freely lasts while the pedal is pressed and the wheels cannot take the power. As
    // soon as they can, the engine goes over to the rise on a slope or to pulling elsewhere.
    case 4:
        if (reversing) {
            if (!full)
                leaveForIdle({1});
            else
                update(1, pitch(1), freeVol());
        } else if (in.accelerate == 0) {
            leaveForIdle({1});
        } else if (canPull && moving && full) {
            if (shift) {
                leaveForRising({1});
            } else {
                StopSlot(1, true);
                leaveForPulling();
            }
        } else if (full) {
            update(1, pitch(1), freeVol());
        } else {
            leaveForIdle({1});
        }
        break;
    case 5:
        if (reversing) {
            StopSlot(3, true);
            revCounter = 0.0f;
            if (full)
                leaveForFreeRevs({});
            else
                leaveForIdle({});
        } else if (in.accelerate == 0 || (!full && canPull && moving)) {
            revCounter = 0.0f;
            leaveForIdle({3});
        } else if (!canPull || !moving) {
            revCounter = 0.0f;
            StopSlot(3, true);
            if (!full)
                leaveForIdle({});
            else
                leaveForFreeRevs({});
        } else if (in.speed > in.previousSpeed + 0.0015f && in.vehicleGear < in.numGears && now <= riseWindowEnd &&
                   !zone) {
            revCounter = 0.0f;
            StopSlot(3, true);
            gear = static_cast<uint8_t>(stallGear());
            SetEngineSound(4, pitch(4), gearVol());
            upshiftWindowEnd = now + 2000;
            engineState = 3;
        } else {
            // The count, and with it pitch and volume, goes up by 1 per frame to 150. A loss of
            // 0.05 or more of speed within a frame takes off 0.25 instead. Leaving the state sets
            // it to 0.
            revCounter = in.speed <= in.previousSpeed - 0.05f ? std::max(revCounter - 0.25f, 0.0f)
                                                              : std::min(revCounter + 1.0f, 150.0f);
            update(3, pitch(3), riseVol());
        }
        break;
    // Idling also covers a light pedal and a vehicle that cannot pull. A pressed pedal leaves it,
    // for free revs or, with grip and some speed, for pulling.
    case 6:
        if (reversing) {
            if (!full)
                update(2, pitch(2), idleVol());
            else
                leaveForFreeRevs({2, 5});
        } else if (in.accelerate == 0) {
            update(2, pitch(2), idleVol());
        } else if (!canPull || !moving) {
            if (full)
                leaveForFreeRevs({2, 5});
            else
                update(2, pitch(2), idleVol());
        } else if (full) {
            if (shift) {
                leaveForRising({5, 2});
            } else {
                stop({5, 2});
                leaveForPulling();
            }
        } else {
            update(2, pitch(2), idleVol());
        }
        break;
    default:
        break;
    }
}

// ---- horn, alarm and siren ----

namespace {

// The eight 44-frame horn patterns: the frames with the horn on, as inclusive ranges.
struct HornRange {
    uint8_t first, last;
};
// Frame 0 is the first of a hoot. The unlisted frames are the pauses.
constexpr HornRange kPattern0[] = {{23, 36}};
constexpr HornRange kPattern1[] = {{2, 4}, {9, 12}, {17, 20}, {31, 41}};
constexpr HornRange kPattern2[] = {{2, 11}, {16, 20}, {25, 41}};
constexpr HornRange kPattern3[] = {{2, 6}, {11, 14}, {19, 27}, {37, 41}};
constexpr HornRange kPattern4[] = {{2, 5}, {10, 14}};
constexpr HornRange kPattern5[] = {{10, 11}, {16, 17}, {22, 24}, {29, 32}};
constexpr HornRange kPattern6[] = {{2, 5}, {10, 14}, {19, 21}, {26, 28}, {34, 41}};
constexpr HornRange kPattern7[] = {{2, 5}, {10, 14}, {19, 24}, {38, 41}};
// The count must match the array, as the pointer does not carry the length.
struct HornPattern {
    const HornRange* ranges;
    int32_t count;
};
constexpr HornPattern kHornPatterns[8] = {{kPattern0, 1}, {kPattern1, 4}, {kPattern2, 3}, {kPattern3, 4},
                                          {kPattern4, 2}, {kPattern5, 4}, {kPattern6, 5}, {kPattern7, 4}};

// The mask keeps any number inside the table of eight. Pattern 4 at frame 12 is on, by its range
// 10..14, and at frame 7 it is off.
bool HornPatternOn(int32_t pattern, int32_t frame)
{
    const HornPattern& p = kHornPatterns[pattern & 7];
    for (int32_t i = 0; i < p.count; ++i)
        if (frame >= p.ranges[i].first && frame <= p.ranges[i].last)
            return true;
    return false;
}

// The sound if it is still this emitter's, else null.
CSoundInstance* Own(CSoundInstance*& p, const CSoundEmitter* e)
{
    if (p && (!p->active || p->emitter != e))
        p = nullptr;
    return p;
}
// Stops the sound only if it is still ours and forgets the pointer in either case.
void StopOwn(CSoundInstance*& p, const CSoundEmitter* e)
{
    if (Own(p, e))
        p->StopAndDetach();
    p = nullptr;
}

} // namespace

// First works out what should be heard now, then compares it with the last frame's state to start
// and stop the sounds. The siren excludes the horn and the alarm, and the alarm excludes the horn.
void CVehicleSoundEmitter::UpdateHornAndSiren()
{
    CVehicleEntity* v = vehicle;
    const int32_t now = Now();
    const uint8_t status = v->GetStatus();
    bool horn = false, siren = false, sirenHorn = false;
    // With the siren on, the horn button changes the siren to its second sound instead of hooting.
    // Model 423 has no such second sound.
    if (!wreckSeen && hasSiren && (v->vehicleFlags & VehicleFlag::sirenOn) && status != VEHICLE_STATUS_ABANDONED) {
        siren = true;
        sirenHorn = v->hornLevel != 0 && v->m_modelIndex != 423;
    } else if (v->hornTimer != 0 && v->hornTimer != 0xFFFF && status != VEHICLE_STATUS_WRECKED) {
        // The alarm hoots in 375 ms halves of a 750 ms cycle.
        if (v->hornLevel < now)
            v->hornLevel = now + 750;
        // Here hornLevel is the time at which the cycle ends. Set at 1000 it is 1750, so the alarm
        // is quiet until 1375 and hoots until 1750.
        horn = v->hornLevel < now + 375;
    } else if (!wreckSeen && v->hornLevel != 0) {
        if (status == VEHICLE_STATUS_PLAYER) {
            horn = true;
        } else {
            // For other drivers hornLevel is the number of frames left, which is not counted down
            // here. 44 is the length of a pattern, and the level turns into a frame number as 44
            // minus the rest.
            if (v->hornLevel > 44)
                v->hornLevel = 44;
            // The first frame of a hoot picks the pattern that the later frames follow.
            if (v->hornLevel == 44)
                v->hornPattern = static_cast<uint8_t>(AudioRandomInt(0, 7));
            horn = HornPatternOn(v->hornPattern, 44 - v->hornLevel);
        }
    }

    // True on the frame the horn comes on, so a held horn does not start its sound again.
    const bool first = horn && !hornWasOn;
    const bool banks = CAudioDevice::IsBankLoaded(74, 17) || CAudioDevice::IsBankLoaded(138, 19);
    const auto startHorn = [&](int16_t sound, float speed) {
        const CVec3& p = v->GetPosition();
        scratch.Init(17, sound, this, 0, SOUND_EMITTER_UPDATES, 0, p.x, p.y, p.z, hornVolume, 2.5f, speed, 0.17f, 0.0f);
        scratch.eventId = -1;
        hornSoundPtr = CSoundList::Get().AddSound(scratch);
    };
    bool skipSiren = false;
    // Horn sound 0 is struck once and then dies away, whether or not the button is still held.
    // Sounds 1 to 9 last as long as the horn is on, and higher numbers mean no horn.
    if (settings.hornSound == 0) {
        if (first) {
            if (banks) {
                StopOwn(hornSoundPtr, this);
                hornVolume = Ev(96);
                startHorn(0, 1.0f);
            } else {
                skipSiren = true;
            }
        } else {
            // Loses 1.5 dB per frame: from -10 dB it takes 60 frames to reach -100, where the
            // sound is stopped.
            hornVolume = std::max(hornVolume - 1.5f, -100.0f);
            if (Own(hornSoundPtr, this)) {
                hornSoundPtr->volume = hornVolume;
                if (hornVolume <= -100.0f)
                    StopOwn(hornSoundPtr, this);
            }
        }
    } else if (settings.hornSound <= 9) {
        if (!horn) {
            if (hornWasOn)
                StopOwn(hornSoundPtr, this);
        } else if (first) {
            if (!banks) {
                skipSiren = true;
            } else {
                // The model's engine volume offset applies to the horn too.
                hornVolume = settings.engineVolumeOffset + Ev(95);
                if (Own(hornSoundPtr, this))
                    skipSiren = true;
                else
                    startHorn(settings.hornSound, settings.hornSpeed);
            }
        }
    } else if (first) {
        skipSiren = true;
    }

    if (!skipSiren) {
        const bool sirenBank = CAudioDevice::IsBankLoaded(74, 17);
        const auto startSiren = [&](int16_t bankSlot, int16_t sound) {
            const CVec3& p = v->GetPosition();
            scratch.Init(bankSlot, sound, this, 0, SOUND_EMITTER_UPDATES, 0, p.x, p.y, p.z, Ev(97), 3.0f, 1.0f, 0.25f,
                         0.0f);
            scratch.eventId = -1;
            return CSoundList::Get().AddSound(scratch);
        };
        // The main siren was playing, and not its second sound. The two replace each other, so one
        // is stopped before the other starts.
        const bool wasMain = sirenWasOn && !sirenHornWasOn;
        const bool leaveMain = !siren || sirenHorn;
        if (leaveMain && wasMain)
            StopOwn(sirenSound, this);
        if (sirenHorn) {
            if (!sirenHornWasOn && !Own(sirenHornSound, this) && sirenBank)
                sirenHornSound = startSiren(17, 11);
        } else {
            if (siren && !wasMain && !Own(sirenSound, this) && sirenBank) {
                // This model's siren comes from slot 40 and is heard only while bank 79 is loaded
                // there.
                if (v->m_modelIndex == 423) {
                    if (CAudioDevice::IsBankLoaded(79, kExtraBankSlot))
                        sirenSound = startSiren(kExtraBankSlot, 3);
                } else {
                    sirenSound = startSiren(17, 10);
                }
            }
            if (sirenHornWasOn && Own(sirenHornSound, this))
                StopOwn(sirenHornSound, this);
        }
    }
    // Kept for the next frame, where the tests for a change need them.
    hornWasOn = horn;
    sirenWasOn = siren;
    sirenHornWasOn = sirenHorn;
}

// ---- events ----

void CVehicleSoundEmitter::PlayEventSound(int16_t bankSlot, int16_t sound, float volume, float speedVariance,
                                          float distanceScale, float speed, uint16_t flags, int16_t startPercent,
                                          int32_t eventId, bool attach)
{
    // Adds a one-shot and keeps no pointer to it, so it cannot be changed later. Unless it is
    // attached it stays where the vehicle was when it started.
    const CVec3& p = vehicle->GetPosition();
    scratch.Init(bankSlot, sound, this, 0, flags, startPercent, p.x, p.y, p.z, volume, distanceScale, speed, 1.0f,
                 speedVariance);
    scratch.eventId = eventId;
    // The sound travels with the vehicle. This suits the longer events, which would otherwise be
    // left behind.
    if (attach) {
        scratch.AttachEntity(vehicle);
        scratch.SetFlags(SOUND_FOLLOWS_ENTITY, true);
    }
    CSoundList::Get().AddSound(scratch);
    // Clears the link in the scratch record, or the next sound made from it would carry this
    // entity along.
    scratch.DropEntity();
}

// Events are dropped, not delayed, while one of the three banks is missing. value matters to event
// 99 alone.
void CVehicleSoundEmitter::OnEvent(int32_t event, float value)
{
    if (!vehicle || !CAudioDevice::IsBankLoaded(138, 19) || !CAudioDevice::IsBankLoaded(39, 2) ||
        !CAudioDevice::IsBankLoaded(27, 3))
        return;
    CSoundList& list = CSoundList::Get();
    const float typeOffset = settings.audioType == AUDIO_MOTORBIKE ? -3.0f
                             : settings.audioType == AUDIO_BICYCLE ? -6.0f
                                                                   : 0.0f;
    if (event >= 78 && event <= 83) {
        static constexpr int16_t kOpen[] = {39, 41, 40, 43, 42};
        // Classes 0 to 4 have their own sounds. Others, such as 255 in the settings table, take
        // the default, which is also the sound of class 2.
        const int16_t s = settings.doorSoundClass < 5 ? kOpen[settings.doorSoundClass] : 40;
        PlayEventSound(19, s, Ev(78), 0.02f, 1.0f, 1.0f, 0, 0, -1, false);
        return;
    }
    if (event >= 84 && event <= 89) {
        static constexpr int16_t kShut[] = {32, 34, 33, 36, 35};
        const int16_t s = settings.doorSoundClass < 5 ? kShut[settings.doorSoundClass] : 33;
        PlayEventSound(19, s, Ev(84), 0.02f, 1.0f, 1.0f, 0, 0, -1, false);
        return;
    }
    // Holds back an event that is still playing from this emitter. It works for events that pass
    // their own number as the id; those passing -1 cannot be found this way.
    const auto once = [&] { return list.IsEventPlaying(event, this) == 0; };
    switch (event) {
    case 90: PlayEventSound(3, 0, Ev(90), 0.0f, 1.0f, 1.0f, 0, 0, -1, false); break;
    case 91: PlayEventSound(2, 68, Ev(91), 0.0f, 1.0f, 1.0f, 0, 0, -1, false); break;
    case 92: PlayEventSound(2, 53, Ev(92), 0.0f, 1.0f, 1.0f, 0, 0, -1, false); break;
    case 99: {
        // A crash needs a strength of 450 and a gap of 1.5 seconds since the last one heard, so
        // that scraping along a wall does not become a volley. Full volume comes at 800; 600 gives
        // 0.75, about -2.5 dB.
        if (value < 450.0f || Now() < lastCrashSoundTime + 1500)
            return;
        const float level = std::clamp(value / 800.0f, 0.0f, 1.0f);
        if (level > 1e-5f && !CameraUnderWater()) {
            PlayEventSound(2, 66, 20.0f * AudioLog10(level) + Ev(99), 0.0f, 1.0f, 1.0f, 0, 0, -1, false);
            lastCrashSoundTime = Now();
        }
        break;
    }
    // One of three sounds in the vehicle's own engine bank, so it is heard only with that bank
    // loaded.
    case 100:
        if (engineBankSlot != -1 && CAudioDevice::IsBankLoaded(engineBank, engineBankSlot))
            PlayEventSound(engineBankSlot, static_cast<int16_t>(AudioRandomInt(3, 5)), Ev(100), 0.1f, 2.0f, 1.0f, 0,
                           0, -1, false);
        break;
    case 102:
        if (once() && CAudioDevice::IsBankLoaded(143, 5))
            PlayEventSound(5, 83, Ev(102), 0.03f, 2.0f, 0.89f, 0, 0, 102, true);
        break;
    case 103: PlayEventSound(19, 37, Ev(103), 0.05f, 2.0f, 1.0f, 0, 0, -1, false); break;
    case 107:
        if (once())
            PlayEventSound(19, 38, Ev(107) - 6.0f, 0.05f, 2.0f, 1.0f, 0, 0, 107, false);
        break;
    case 108:
        if (once())
            PlayEventSound(19, 31, Ev(108) - 3.0f, 0.05f, 2.0f, 1.0f, 0, 0, 108, false);
        break;
    case 109:
    case 110:
        if (once())
            PlayEventSound(19, 44, Ev(event), 0.05f, 2.0f, 1.0f, SOUND_START_PERCENT, 0, event, false);
        break;
    case 111:
        if (once())
            PlayEventSound(19, 38, Ev(111) - 6.0f, 0.05f, 2.0f, 1.0f, 0, 0, 111, false);
        break;
    // The two events share one sound at slightly different pitches, and either blocks the other
    // while it plays.
    case 113:
    case 114:
        if (list.IsEventPlaying(113, this) == 0 && list.IsEventPlaying(114, this) == 0 &&
            CAudioDevice::IsBankLoaded(143, 5))
            PlayEventSound(5, 70, Ev(event), 0.05f, 2.0f, event == 113 ? 0.56f : 0.5f, 0, 0, event, true);
        break;
    case 115:
        if (once() && CAudioDevice::IsBankLoaded(69, kExtraBankSlot))
            PlayEventSound(kExtraBankSlot, 4, Ev(115), 0.05f, 2.0f, 1.0f, 0, 0, 115, true);
        break;
    case 119: {
        // A repeat while the last one still sounds is lower and starts 40 percent in, which tells
        // the two apart.
        const bool again = list.IsEventPlaying(119, this) != 0;
        PlayEventSound(2, 29, Ev(119) + typeOffset, 0.06f, 1.5f, again ? 0.8f : 0.94f, SOUND_START_PERCENT,
                       static_cast<int16_t>(again ? 40 : 0), 119, false);
        break;
    }
    case 120:
        PlayEventSound(2, static_cast<int16_t>(AudioRandomInt(47, 49)), Ev(120) + typeOffset, 0.06f, 1.5f, 1.0f,
                       SOUND_START_PERCENT, 0, -1, false);
        break;
    case 121:
    case 122: {
        // Two layers start together: a fixed sound for the event, 2 dB lower, and one of nine
        // variants that begins 55 or 25 percent in.
        const float volume = Ev(event) + typeOffset;
        PlayEventSound(2, static_cast<int16_t>(event == 121 ? 33 : 31), volume - 2.0f, 0.06f, 1.5f, 1.0f,
                       SOUND_START_PERCENT, 0, -1, false);
        PlayEventSound(2, static_cast<int16_t>(AudioRandomInt(20, 28)), volume, 0.06f, 1.5f, 1.0f,
                       SOUND_START_PERCENT, static_cast<int16_t>(event == 121 ? 55 : 25), -1, false);
        break;
    }
    default:
        break;
    }
}

static float DetachedPartVolume(const CPhysicalEntity* part)
{
    const float turn = part->turnSpeed.Length();
    // The square of the turn speed is used with 10 * log10, which equals 20 * log10 of the speed
    // itself. Full volume is reached at 0.75; half of that, 0.375, gives 0.25 and about -6 dB.
    const float level = std::min(turn * turn, 0.5625f) / 0.5625f;
    return (level < 1e-10f ? -100.0f : 10.0f * std::log10(level)) + Ev(93);
}

// The emitter stays this vehicle's while the attached entity is the part. UpdateSound recognises
// the sound by its id 93 and sets the volume from the part's spin.
void CVehicleSoundEmitter::PlayDetachedPartSound(int32_t event, CObjectEntity* part)
{
    if (event != 93 || !part || !CAudioDevice::IsBankLoaded(138, 19) || !CAudioDevice::IsBankLoaded(39, 2))
        return;
    const CVec3& p = part->GetPosition();
    scratch.Init(19, 12, this, 0, SOUND_FOLLOWS_ENTITY | SOUND_EMITTER_UPDATES, 0, p.x, p.y, p.z,
                 DetachedPartVolume(part), 0.85f, 1.0f, 1.0f, 0.0f);
    scratch.eventId = 93;
    scratch.AttachEntity(part);
    CSoundList::Get().AddSound(scratch);
    scratch.DropEntity();
}

// ---- the sound list's callback ----

void CVehicleSoundEmitter::UpdateSound(CSoundInstance* sound, int16_t playPosition)
{
    if (!sound)
        return;
    // The position is left alone, as the sound follows its part by itself. At the end there is no
    // pointer to clear.
    if (sound->eventId == 93) {
        if (sound->entity && playPosition != -1)
            sound->volume = DetachedPartVolume(static_cast<const CPhysicalEntity*>(sound->entity));
        return;
    }
    // Asked before the cleanup below, which empties the slot when the sound has ended.
    const bool isRev = slots[4].sound == sound;
    // -1 reports the end of the sound. The pointer to it is dropped here, so the list may reuse
    // the entry.
    if (playPosition == -1) {
        for (CSoundInstance** p : {&roadNoiseSound, &flatTyreSound, &reverseSound, &hornSoundPtr, &sirenSound,
                                   &sirenHornSound})
            if (*p == sound)
                *p = nullptr;
        for (Slot& s : slots)
            if (s.sound == sound)
                s.sound = nullptr;
    } else if (vehicle) {
        const CVec3& p = vehicle->GetPosition();
        sound->SetPosition(p.x, p.y, p.z);
        // A helicopter's rotor layer sits at its rotor (planes keep the vehicle's position).
        if (settings.audioType == AUDIO_HELI && slots[3].sound == sound) {
            CVec3 rotor = p;
            vehicle->PartPosition(14, rotor);
            sound->SetPosition(rotor.x, rotor.y, rotor.z);
        }
    }
    // The last two positions of the pulling engine let UpdatePlayerEngine tell when the sound
    // nears its end. The end itself is stored as -1.
    if (isRev && (settings.audioType == AUDIO_CAR || settings.audioType == AUDIO_MOTORBIKE)) {
        prevRevPlayPosition = revPlayPosition;
        revPlayPosition = playPosition;
    }
}

// ---- aircraft ----

namespace {

constexpr float kRotorVolume[] = {0.0f, 0.0f, 0.15f, 0.0f, 0.38f, 0.4f, 0.63f, 0.7f, 1.0001f, 1.0f};
// The rotor's full pitch is reached at 0.63 of its speed, while the volume still grows up to full
// speed.
constexpr float kRotorPitch[] = {0.0f, 0.0f, 0.15f, 0.0f, 0.38f, 0.6f, 0.63f, 1.0f, 1.0001f, 1.0f};
constexpr float kPropThrust[] = {0.0f, 0.0f, 0.15f, 0.3f, 1.0001f, 1.0f};
// The largest change per frame: a full step of 1 takes 188 frames, so aircraft change pitch
// slowly.
constexpr float kSlowSmoothing = 0.0053333323f;

float Db(float x) { return 20.0f * AudioLog10(x); }

// From the listener to a world point (the sound list gives it in the camera's axes).
CVec3 FromListener(const CVec3& point)
{
    // The offset's x runs against the camera's right axis, hence the minus. The result is in world
    // axes and can be compared with the vehicle's directions.
    const CVec3 o = AudioListenerOffset(point);
    const CPlacementMatrix& c = CGameCamera::cameraMatrix;
    return c.right * -o.x + c.forward * o.y + c.up * o.z;
}

// With no matrix the heading serves, at right angles to ForwardOf: heading 0 gives +x.
CVec3 RightOf(const CVehicleEntity* v)
{
    if (v->m_matrix)
        return v->m_matrix->right;
    const float h = v->GetHeading();
    return CVec3(std::cos(h), std::sin(h), 0.0f);
}
float UpZ(const CVehicleEntity* v) { return v->m_matrix ? v->m_matrix->up.z : 1.0f; }

// 0 with the nose toward the listener, 1 with the tail toward it.
float Facing(const CVehicleEntity* v)
{
    // Side-on is 0.5. The aircraft loops use it to fade between a front and a rear layer.
    CVec3 d = FromListener(v->GetPosition());
    d.MakeUnit();
    return (CVec3::Dot(ForwardOf(v), d) + 1.0f) * 0.5f;
}
// The pitch for the attitude: a nose pointing up lowers it and a bank to either side raises it.
// With forward.z at 0.5 and level wings it is 0.925.
float Attitude(const CVehicleEntity* v) { return 1.0f - 0.15f * ForwardOf(v).z + 0.1f * std::fabs(RightOf(v).z); }

// The layer heard from afar: silent within 48 units, full from 128 on.
float DistantVolume(const CVehicleEntity* v, float level)
{
    // In between, the volume grows with the distance: 88 units is halfway, about 6 dB below full.
    // At 128 units both formulas give the same, so there is no jump.
    const float d = FromListener(v->GetPosition()).Length();
    if (d >= 128.0f)
        return Db(level) + 8.0f;
    if (d >= 48.0f)
        return Db((d - 48.0f) / 80.0f) + Db(level) + 8.0f;
    return -100.0f;
}

// Moves toward the target by no more than the step. A negative value counts as unset and takes the
// target at once.
void Smooth(float& value, float target, float step)
{
    if (value < 0.0f)
        value = target;
    else
        value = target > value ? std::min(value + step, target) : std::max(value - step, target);
}

// Pitch added for the pedals: 0.1 for gas and -0.05 for brake, or 0.05 with both.
float PedalBonus(float gas, float brake) { return (gas > 0.0f ? 0.1f : 0.0f) - (brake > 0.0f ? 0.05f : 0.0f); }

float RotorSpeedOf(const CVehicleEntity* v)
{
    const auto* car = dynamic_cast<const CCarEntity*>(v);
    return car ? car->rotorSpeed : 0.0f;
}
float ThrustOf(const CVehicleEntity* v)
{
    const auto* plane = dynamic_cast<const CPlaneEntity*>(v);
    return plane ? plane->enginePower : 0.0f;
}
// Set while the plane's throttle drives its engine power.
bool ThrustModel(const CVehicleEntity* v)
{
    // In other states the code takes the pedals as the measure of the engine instead.
    if (!dynamic_cast<const CPlaneEntity*>(v))
        return false;
    const int32_t status = v->GetStatus();
    return status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_PHYSICS || status == VEHICLE_STATUS_REMOTE;
}
bool EngineOn(const CVehicleEntity* v) { return (v->vehicleFlags & VehicleFlag::engineOn) != 0; }

// These models get the jet layers, and the other planes a propeller or engine sound.
bool IsJet(int32_t model) { return model == 519 || model == 520 || model == 577 || model == 592; }

// The misfire offset (dB) and speed factor of a damaged engine; with a stutter the offset comes and goes in phases.
struct Misfire {
    float offset = 0.0f;
    float factor = 1.0f;
};
// The worse the health, the deeper the cut and the lower the pitch: 400 gives -9 dB and 0.9. From
// 650 on there is no misfire.
Misfire HealthMisfire(float health, bool& stutter)
{
    stutter = true;
    if (health < 250.0f)
        return {-18.0f, 0.8f};
    if (health < 390.0f)
        return {-12.0f, 0.85f};
    if (health < 460.0f)
        return {-9.0f, 0.9f};
    if (health < 650.0f)
        return {-6.0f, 0.95f};
    stutter = false;
    return {};
}
// Switches the cut on and off at random moments, mostly 75 to 175 ms with it and 25 to 75 ms
// without, and now and then longer. The pitch factor stays during both phases. The phase lives in
// the emitter, so it carries on from frame to frame.
Misfire Stutter(CVehicleSoundEmitter& e, Misfire m, bool stutter)
{
    if (!stutter)
        return m;
    if (Now() > e.misfireToggleTime) {
        e.misfireOn = !e.misfireOn;
        const int32_t length = e.misfireOn ? (AudioRandomChance(0.95f) ? AudioRandomInt(75, 175) : AudioRandomInt(400, 410))
                                           : (AudioRandomChance(0.85f) ? AudioRandomInt(25, 75) : AudioRandomInt(175, 250));
        e.misfireToggleTime = Now() + length;
    }
    e.misfireCounter = static_cast<int16_t>(std::max(e.misfireCounter - 1, 0));
    if (!e.misfireOn)
        m.offset = 0.0f;
    return m;
}

} // namespace

// Unlike PlaySlotSound it adds no baseVolume and does not check the bank, so the caller must have
// done that. Distance scale and Doppler are fixed by slot, and slots without a row start nothing.
void CVehicleSoundEmitter::PlayAircraftSlotSound(int32_t slot, int16_t bankSlot, int16_t sound, float volume,
                                                 float speed)
{
    if (CSoundInstance* s = LiveSlot(slot)) {
        s->volume = volume;
        s->speed = speed;
        return;
    }
    float distance = 0.0f;
    float doppler = 1.0f;
    CVec3 at = vehicle->GetPosition();
    switch (slot) {
    case 1: distance = 6.0f; break;
    case 2: case 4: distance = 4.0f; break;
    case 3: distance = 1.0f; doppler = 0.4f; break;
    case 5: distance = 4.5f; break;
    case 7: distance = 50.0f; at = CVec3(0.0f, 1.0f, 0.0f); break;
    default: return;
    }
    scratch.Init(bankSlot, sound, this, 0, SOUND_EMITTER_UPDATES, 0, at.x, at.y, at.z, volume, distance, speed, doppler,
                 0.0f);
    scratch.eventId = -1;
    slots[slot].sound = CSoundList::Get().AddSound(scratch);
}

// Each lambda makes the sound of one sort of aircraft, and the end of the method picks one by
// type, model, driver and status. They share smoothedLevel as the current pitch.
void CVehicleSoundEmitter::UpdateAircraft(VehicleFrameInfo& info)
{
    CVehicleEntity* v = vehicle;
    const uint8_t type = settings.audioType;
    const int32_t status = v->GetStatus();
    const bool extraLoaded = CAudioDevice::IsBankLoaded(extraBank, kExtraBankSlot);
    const auto playerPedals = [&](float& gas, float& brake) {
        GatherPlayerInputs(*this, info);
        gas = static_cast<float>(info.accelerate) / 255.0f;
        brake = static_cast<float>(info.brake) / 255.0f;
    };

    // The rotor's layers, the same for the player's and other helicopters.
    const auto helicopter = [&](float bonus) {
        if (!extraLoaded)
            return;
        // 0.22 is full rotor speed: 0.11 gives r = 0.5. Volume and pitch are read from the two
        // rotor curves, and up to 0.15 both are 0.
        const float r = std::clamp(RotorSpeedOf(v) / 0.22f, 0.0f, 1.0f);
        const float V = AudioCurveLookup(5, kRotorVolume, r);
        float target = (1.0f + bonus) * AudioCurveLookup(5, kRotorPitch, r) * ((1.0f - UpZ(v)) * 0.1f + 1.0f);
        // Below 390 health the pitch target jitters between 0.65 and 0.85 of its value.
        if (v->health < 390.0f)
            target *= 0.75f + AudioRandomFloat(-0.1f, 0.1f);
        // During the run-up the pitch may move faster, so that it keeps pace with the rotor; at
        // flying speed it glides slowly.
        Smooth(smoothedLevel, target, r >= 0.63f ? kSlowSmoothing : 0.03f);
        const float facing = Facing(v);
        // With the nose toward the listener this layer is at full level and the next at half; with
        // the tail toward him they are at 0.33 and 1. The distant layer in slot 1 joins from 48
        // units on.
        PlayAircraftSlotSound(2, kExtraBankSlot, 0, Db(V * (1.0f - 0.67f * facing)) + 8.0f, smoothedLevel);
        PlayAircraftSlotSound(4, kExtraBankSlot, 1, Db(V * (0.5f * facing + 0.5f)) + 8.0f, smoothedLevel);
        PlayAircraftSlotSound(3, kExtraBankSlot, 3, Db(V) + 2.0f, 1.0f);
        PlayAircraftSlotSound(1, 19, 3, DistantVolume(v, V), 1.0f);
    };

    // A helicopter the physics flies (a crash or a script's).
    const auto fallingHelicopter = [&] {
        // The sounds for extra bank 12 come from bank 13 in slot 18. Until that is loaded nothing
        // changes.
        if (extraBank == 12 && !CAudioDevice::IsBankLoaded(13, 18))
            return;
        const float r = std::clamp(RotorSpeedOf(v) / 0.22f, 0.0f, 1.0f);
        const float V = AudioCurveLookup(5, kRotorVolume, r);
        float target = AudioCurveLookup(5, kRotorPitch, r) * ((1.0f - UpZ(v)) * 0.1f + 1.0f);
        if (v->health < 390.0f)
            target *= 0.75f + AudioRandomFloat(-0.1f, 0.1f);
        Smooth(smoothedLevel, target, kSlowSmoothing);
        // Under water one muffled layer replaces the others, so all slots but 1 are stopped.
        if (CameraUnderWater()) {
            StopAllSlots(false, 1);
            PlayAircraftSlotSound(1, 19, 3, Db(V) + 8.0f, 1.0f);
        } else if (extraBank == 12) {
            PlayAircraftSlotSound(2, 18, 1, Db(V) + 14.0f, smoothedLevel);
            PlayAircraftSlotSound(1, 18, 0, DistantVolume(v, V) + 6.0f, 1.0f);
        } else {
            const float facing = Facing(v);
            PlayAircraftSlotSound(2, 19, 5, Db(V * (1.0f - facing)) + 8.0f, smoothedLevel);
            PlayAircraftSlotSound(4, 19, 18, Db(V * (0.5f * facing + 0.5f)) + 8.0f, smoothedLevel);
            PlayAircraftSlotSound(3, 19, 23, Db(V) + 2.0f, 1.0f);
            PlayAircraftSlotSound(1, 19, 3, DistantVolume(v, V), 1.0f);
        }
    };

    // The propeller's layers from the extra bank.
    const auto propeller = [&](float L, float bonus, Misfire m) {
        // The misfire lowers the pitch through its factor and all four layers through its offset.
        Smooth(smoothedLevel, (bonus + Attitude(v)) * m.factor, kSlowSmoothing);
        const float facing = Facing(v);
        PlayAircraftSlotSound(2, kExtraBankSlot, 0, Db(L * (1.0f - 0.67f * facing)) + 8.0f + m.offset, smoothedLevel);
        PlayAircraftSlotSound(4, kExtraBankSlot, 1, Db(L * (0.5f * facing + 0.5f)) + 8.0f + m.offset, smoothedLevel);
        PlayAircraftSlotSound(3, 19, 17, Db(L) + 8.0f + m.offset, 1.0f);
        PlayAircraftSlotSound(1, 19, 16, DistantVolume(v, L) + m.offset, 1.0f);
    };
    // An AI plane's level: its thrust while that drives it, else its pedals.
    const auto aiLevel = [&] {
        // The ratio can exceed 1, and the users limit it. With pedals, half gas gives 0.85 and
        // none gives 0.7, so such a plane is never quiet.
        return ThrustModel(v) ? ThrustOf(v) / 0.34f : std::max(v->gasPedal, v->brakePedal) * 0.3f + 0.7f;
    };

    const auto playerPropeller = [&] {
        if (!extraLoaded)
            return;
        if (!EngineOn(v)) {
            StopAllSlots(true);
            return;
        }
        const float L = AudioCurveLookup(3, kPropThrust, std::clamp(ThrustOf(v) / 0.34f, 0.0f, 1.0f));
        // Each frame of trouble sets the count to 15, and Stutter takes 1 off, so the misfire
        // lasts some frames beyond the trouble.
        if (engineTrouble != 0)
            misfireCounter = 15;
        bool stutter = true;
        Misfire m{-12.0f, 0.8f};
        // The strong misfire applies in the air only. On the ground, or with the count used up,
        // health decides.
        if (!(misfireCounter > 0 && v->WheelsOnGround() == 0))
            m = HealthMisfire(v->health, stutter);
        m = Stutter(*this, m, stutter);
        float gas = 0.0f, brake = 0.0f;
        playerPedals(gas, brake);
        propeller(L, PedalBonus(gas, brake), m);
    };

    const auto otherPropeller = [&] {
        if (!extraLoaded)
            return;
        // The engine flag is obeyed just where the plane's own thrust is in use.
        if (ThrustModel(v) && !EngineOn(v)) {
            StopAllSlots(true);
            return;
        }
        const float L = AudioCurveLookup(3, kPropThrust, std::clamp(aiLevel(), 0.0f, 1.0f));
        bool stutter = false;
        const Misfire m = Stutter(*this, HealthMisfire(v->health, stutter), stutter);
        propeller(L, PedalBonus(v->gasPedal, v->brakePedal), m);
    };

    const auto enginePlane = [&] {
        // This version plays from the plane's engine bank and not from slot 40, so it works for
        // planes the player is not in. It needs a slot of its own and waits while the bank loads.
        if (engineBankSlot == -1) {
            engineBankSlot = AcquireEngineBankSlot(engineBank);
            if (engineBankSlot == -1)
                return;
        }
        if (!CAudioDevice::IsBankLoaded(engineBank, engineBankSlot)) {
            // The slot went to another bank, so a new one is asked for.
            if (EngineBankSlotTable[engineBankSlot - kFirstEngineBankSlot].bank != engineBank)
                engineBankSlot = AcquireEngineBankSlot(engineBank);
            engineState = 0;
            return;
        }
        if (ThrustModel(v) && !EngineOn(v)) {
            StopAllSlots(true);
            return;
        }
        const float L = AudioCurveLookup(3, kPropThrust, std::clamp(aiLevel(), 0.0f, 1.0f));
        Smooth(smoothedLevel, Attitude(v), kSlowSmoothing);
        PlayAircraftSlotSound(2, engineBankSlot, 1, Db(L) + 8.0f, smoothedLevel);
        PlayAircraftSlotSound(1, engineBankSlot, 0, DistantVolume(v, L), 1.0f);
    };

    const auto jet = [&](bool player) {
        if (player ? !EngineOn(v) : (ThrustModel(v) && !EngineOn(v))) {
            StopAllSlots(true);
            return;
        }
        float gas = v->gasPedal, brake = v->brakePedal;
        if (player)
            playerPedals(gas, brake);
        float level = player ? (ThrustModel(v) ? ThrustOf(v) / 0.34f : 0.7f) : aiLevel();
        level = std::min(level, 1.0f);
        // The lowest fifth is silent, and the rest is stretched to 0..1: 0.6 gives 0.5. The
        // player's jet never falls below 0.2, so its engine stays audible at idle.
        float a = level < 0.2f ? 0.0f : (level - 0.2f) / 0.8f;
        if (player)
            a = std::max(a, 0.2f);
        const int32_t model = v->m_modelIndex;
        const float roar = model == 592 ? -12.0f : model == 577 ? -8.0f : -100.0f;
        const float loudness = model == 577 ? 20.0f : 8.0f;
        const float afterburner = model == 577 ? 6.0f : 0.0f;
        Misfire m;
        if (player) {
            bool stutter = false;
            m = Stutter(*this, HealthMisfire(v->health, stutter), stutter);
        }
        // Here smoothedVolume is the volume of the layer in slot 5. Gas sets it at once, and
        // without gas it sinks by 1 dB per frame.
        smoothedVolume = gas > 0.0f ? afterburner : std::max(smoothedVolume - 1.0f, -100.0f);
        Smooth(smoothedLevel, ((player ? PedalBonus(gas, brake) : 0.0f) + Attitude(v)) * m.factor, kSlowSmoothing);
        const float facing = Facing(v);
        PlayAircraftSlotSound(2, 19, 10, loudness + Db((1.0f - 0.67f * facing) * a), smoothedLevel);
        PlayAircraftSlotSound(4, 19, 11, loudness + Db((0.5f * facing + 0.5f) * a), smoothedLevel);
        // In a jet the misfire's cut reaches this layer alone; the others get just its lower
        // pitch.
        PlayAircraftSlotSound(5, 19, 26, smoothedVolume + Db(a) + m.offset, 1.0f);
        PlayAircraftSlotSound(7, 19, 14, roar, 1.0f);
    };

    const auto lightAircraft = [&] {
        const float level = std::clamp(RotorSpeedOf(v) / 0.22f, 0.0f, 1.0f);
        const float a = std::max(level < 0.2f ? 0.0f : (level - 0.2f) / 0.8f, 0.2f);
        // Without the player a single layer from the common bank has to do, because slot 40 holds
        // the bank of the player's vehicle.
        if (!playerDriving) {
            if (EngineOn(v))
                PlayAircraftSlotSound(3, 19, 17, Db(a) + 8.0f, 1.0f);
            else
                StopAllSlots(true);
            return;
        }
        if (!extraLoaded)
            return;
        float gas = 0.0f, brake = 0.0f;
        playerPedals(gas, brake);
        Smooth(smoothedLevel, PedalBonus(gas, brake) + Attitude(v), kSlowSmoothing);
        const float facing = Facing(v);
        PlayAircraftSlotSound(2, kExtraBankSlot, 0, Db((1.0f - facing) * a) + 8.0f, smoothedLevel);
        PlayAircraftSlotSound(4, kExtraBankSlot, 1, Db((0.5f * facing + 0.5f) * a) + 8.0f, smoothedLevel);
        PlayAircraftSlotSound(3, 19, 17, Db(a) + 8.0f, 1.0f);
        PlayAircraftSlotSound(1, 19, 16, DistantVolume(v, std::max(level, 0.2f)), 1.0f);
    };

    // Most layers come from bank 138, so nothing is started or changed without it. A wreck stays
    // silent, as Update has stopped its sounds.
    if (CAudioDevice::IsBankLoaded(138, 19) && !wreckSeen) {
        if (type == AUDIO_HELI) {
            // The silence has to be renewed on each frame, which ends loops started in between.
            if (HelicoptersSilenced || scriptSilenced) {
                StopAllSounds();
            } else if (playerDriving) {
                float gas = 0.0f, brake = 0.0f;
                playerPedals(gas, brake);
                helicopter(PedalBonus(gas, brake));
            } else if (status == VEHICLE_STATUS_PHYSICS) {
                fallingHelicopter();
            } else {
                helicopter(0.0f);
            }
        } else if (type == AUDIO_PLANE) {
            const bool isJet = IsJet(v->m_modelIndex);
            if (playerDriving) {
                if (isJet)
                    jet(true);
                else
                    playerPropeller();
            } else if (isJet) {
                jet(false);
            } else if (ThrustModel(v) && status != VEHICLE_STATUS_PHYSICS) {
                otherPropeller();
            } else {
                enginePlane();
            }
        } else if (type == AUDIO_LIGHT_AIRCRAFT) {
            lightAircraft();
        }
    }
    if (type == AUDIO_HELI || type == AUDIO_PLANE)
        PlayRainOnRoof();
    // Model 592 has a row among the moving parts, and planes do not pass through the car branch
    // that also calls this.
    if (type == AUDIO_PLANE)
        UpdatePartMotor(*this);
}

// ---- boats, trains, bicycles and special models ----

namespace {

constexpr float kBrakeCurve[] = {0.0f, 0.0f, 0.001f, 0.0f, 0.1f, 1.0f, 1.0001f, 1.0f};
constexpr float kPedalCurve[] = {0.0f, 0.0f, 0.1f, 0.3f, 0.2f, 0.45f, 0.5f, 0.85f, 1.0001f, 1.0f};
// In decibels, unlike the other curves here. The matching pitches are in kDumperSpeed at the same
// x values.
constexpr float kDumperVolume[] = {0.0f, -100.0f, 0.05f, -24.0f, 0.2f, -8.0f, 1.0f, -5.0f};
constexpr float kDumperSpeed[] = {0.0f, 0.7f, 0.05f, 0.7f, 0.2f, 0.9f, 1.0f, 1.15f};
constexpr float kModel457Level[] = {0.0f, 0.0f, 0.05f, 0.0f, 0.1f, 0.5f, 1.0001f, 1.0f};

// The hover pad's lift value (0 for a vehicle that is not one).
float HoverLift(const CVehicleEntity* v)
{
    const auto* plane = dynamic_cast<const CPlaneEntity*>(v);
    return plane ? plane->HoverLift() : 0.0f;
}

// Pad 0's pedals (0..255).
void PadPedals(int32_t& accelerate, int32_t& brake)
{
    // Both are 0 when there is no pad.
    accelerate = brake = 0;
    if (CControlPad* pad = CControlPad::ForPlayer(0)) {
        accelerate = std::clamp(pad->GetAccelerateValue(), 0, 255);
        brake = std::clamp(pad->GetBrakeValue(), 0, 255);
    }
}

} // namespace

// True when sounds of the engine bank can be started now. Otherwise it does the next step toward
// that, acquiring a slot or replacing one that now holds another bank, and the caller tries again
// next frame.
bool CVehicleSoundEmitter::EngineBankReady()
{
    if (engineBank == -1)
        return false;
    if (engineBankSlot == -1) {
        engineBankSlot = AcquireEngineBankSlot(engineBank);
        if (engineBankSlot == -1)
            return false;
    }
    if (!CAudioDevice::IsBankLoaded(engineBank, engineBankSlot)) {
        if (EngineBankSlotTable[engineBankSlot - kFirstEngineBankSlot].bank != engineBank)
            engineBankSlot = AcquireEngineBankSlot(engineBank);
        return false;
    }
    return true;
}

void CVehicleSoundEmitter::PlayTrainSlotSound(int32_t slot, int16_t bankSlot, int16_t sound, float speed, float volume)
{
    if (engineBankSlot == -1)
        return;
    if (CSoundInstance* s = LiveSlot(slot)) {
        s->volume = baseVolume + volume;
        s->speed = speed;
        return;
    }
    if (slot == 3) {
        StartSlot(3, bankSlot, sound, speed, baseVolume + volume, 4.5f);
    } else if ((slot == 1 || slot == 2) && CAudioDevice::IsBankLoaded(engineBank, engineBankSlot)) {
        const float distance = engineBank != 133 ? 4.5f : slot == 2 ? 5.0f : 4.0f;
        StartSlot(slot, bankSlot, sound, speed, baseVolume + volume, distance);
    }
}

// The volume is final, as the caller has added baseVolume. Slot 3 picks one of four clicks with
// its own start percentage, ignores the sound given and does not cut off a click still playing.
void CVehicleSoundEmitter::PlayBicycleSlotSound(int32_t slot, int16_t bankSlot, int16_t sound, float volume,
                                                float speed)
{
    if (engineBankSlot == -1)
        return;
    if (slot == 3) {
        if (LiveSlot(3) || !CAudioDevice::IsBankLoaded(39, 2))
            return;
        static constexpr int16_t kClicks[4][2] = {{5, 38}, {7, 25}, {8, 25}, {9, 50}};
        const int32_t i = AudioRandomInt(0, 3);
        StartSlot(3, 2, kClicks[i][0], speed, volume, 1.0f, static_cast<uint16_t>(SOUND_EMITTER_UPDATES | SOUND_START_PERCENT),
                  kClicks[i][1]);
        return;
    }
    if (CSoundInstance* s = LiveSlot(slot)) {
        if (slot == 1 || slot == 2) {
            s->volume = volume;
            s->speed = speed;
        }
        return;
    }
    if (slot == 1 && CAudioDevice::IsBankLoaded(engineBank, engineBankSlot))
        StartSlot(1, bankSlot, sound, speed, volume, 2.5f);
    else if (slot == 2 && CAudioDevice::IsBankLoaded(extraBank, kExtraBankSlot))
        StartSlot(2, bankSlot, sound, speed, volume, 1.5f);
}

// The skid scheme with the train's own bank: it shares loopPair and skidId, which is possible
// because UpdateTrain makes no skid sounds.
void CVehicleSoundEmitter::PlayTrainBrakeLoop(int16_t id, float speed, float volume)
{
    if (id != skidId) {
        if (loopPair.active)
            loopPair.Stop();
        skidId = id;
        if (id != -1 && CAudioDevice::IsBankLoaded(extraBank, kExtraBankSlot)) {
            const CVec3& p = vehicle->GetPosition();
            loopPair.Init(kExtraBankSlot, id, static_cast<int16_t>(id + 1), this, 200, 1000, -1, -1);
            loopPair.Start(0, p.x, p.y, p.z, baseVolume + volume, speed, 3.5f, 1.0f);
        }
    } else if (id != -1 && loopPair.active) {
        const CVec3& p = vehicle->GetPosition();
        loopPair.SetVolumeAndPosition(p.x, p.y, p.z, baseVolume + volume, speed);
    }
}

void CVehicleSoundEmitter::UpdateBoat(const VehicleFrameInfo&)
{
    if (!EngineBankReady())
        return;
    CVehicleEntity* v = vehicle;
    if (!(v->vehicleFlags & VehicleFlag::engineOn) || wreckSeen) {
        StopSlot(2, false);
        StopSlot(3, false);
        return;
    }
    const auto* boat = dynamic_cast<const CBoatEntity*>(v);
    // Three times the propeller speed, so a third is already full.
    const float r = std::clamp(3.0f * (boat ? boat->propellerSpeed : 0.0f), 0.0f, 1.0f);
    // With the rudder out of the water the pitch rises more. On a level boat at full power it is
    // 0.6 + 0.7 = 1.3 instead of 1.0.
    const float k = boat && (boat->boatFlags & CBoatEntity::kFlagRudderInWater) ? 0.4f : 0.7f;
    const float target = std::min(1.0f - UpZ(v), 1.0f) * 0.1f + k * r + 0.6f;
    Smooth(boatSmoothedSpeed, target, 0.02f);
    smoothedVolume = 3.0f * r - 3.0f;
    // The loops for above and below water both keep playing and one is silent, so going under
    // switches them without a restart.
    if (!CameraUnderWater()) {
        PlayBoatSlotSound(2, engineBankSlot, 0, boatSmoothedSpeed, smoothedVolume);
        PlayBoatSlotSound(3, 19, 28, 1.0f, -100.0f);
    } else {
        PlayBoatSlotSound(2, engineBankSlot, 0, 1.0f, -100.0f);
        PlayBoatSlotSound(3, 19, 28, boatSmoothedSpeed, smoothedVolume + 6.0f);
    }
}

void CVehicleSoundEmitter::UpdateTrain(const VehicleFrameInfo&)
{
    auto* train = dynamic_cast<CTrainEntity*>(vehicle);
    if (!train || !EngineBankReady())
        return;
    const bool bank133 = engineBank == 133;
    const bool noDrive = (train->trainFlags & CTrainEntity::kFlagDerailed) != 0;
    const bool motor = (train->trainFlags & CTrainEntity::kFlagLead) != 0;
    const float drive = train->trackSpeed;

    // The wheels, pitched by the carriage's place from the end of the train.
    const float base = bank133 ? 10.0f : 6.0f;
    float s = 0.0f;
    float volume = -100.0f;
    if (!noDrive) {
        // Each carriage makes wheel sounds from its own track speed. At 0.5 the level is about -6
        // dB, which leaves 0 dB with the lower base. Off the rails the wheels are silent.
        s = std::fabs(drive);
        if (s > 1.0f) {
            s = 1.0f;
            volume = base;
        } else if (s >= 1e-5f) {
            volume = base + Db(s);
        }
    }
    // Counts this carriage and those behind it, up to 64, which also ends the walk in a chain that
    // closes on itself. The remainder by 5 picks the pitch: the last carriage has n = 1 and 0.96,
    // and its neighbours differ from it.
    int32_t n = 1;
    for (const CTrainEntity* c = train->carriageBehind; c && n < 64; c = c->carriageBehind)
        ++n;
    static constexpr float kPitch[] = {1.08f, 0.96f, 1.04f, 0.92f, 1.0f};
    PlayTrainSlotSound(2, engineBankSlot, 2, (0.40000004f * s + 0.8f) * kPitch[n % 5], volume);

    // Positive when the train runs the way it faces, which decides the meaning of the pedals
    // below.
    const float v = noDrive ? 0.0f : (train->IsForward() ? drive : -drive);
    const float a = std::clamp(std::fabs(v), 0.0f, 1.0f);
    int32_t accelerate = 0, brake = 0;
    if (train->GetStatus() == VEHICLE_STATUS_PLAYER)
        PadPedals(accelerate, brake);
    if (motor) {
        float motorVolume = bank133 ? 11.0f + Db(a) : 0.0f;
        if (train->GetStatus() == VEHICLE_STATUS_PLAYER) {
            // The pedal that drives the train in its present direction: the accelerator going
            // forward, and the brake, counted negative, going backward. At rest it is the
            // difference. Full pedal changes the volume by 3 dB.
            const int32_t p = v >= 0.001f ? accelerate : v <= -0.001f ? -brake : accelerate - brake;
            motorVolume += 3.0f * static_cast<float>(p) / 255.0f;
        }
        // Uphill lowers the motor's pitch and downhill raises it, for slopes up to 0.3.
        const float slope = std::clamp(ForwardOf(train).z, -0.3f, 0.3f);
        const float speed = bank133 ? (1.0f - 0.35f * slope) * (0.9f + 0.20000005f * a)
                                    : (1.0f - 0.6f * slope) * (0.8f + 0.40000004f * a);
        PlayTrainSlotSound(1, engineBankSlot, 0, speed, motorVolume);
    } else {
        StopSlot(1, false);
    }

    if (!playerDriving)
        return;
    int32_t p = 0;
    // The pedal against the direction of travel, which is the one that brakes.
    if (train->GetStatus() == VEHICLE_STATUS_PLAYER)
        p = v >= 0.001f ? brake : v <= -0.001f ? accelerate : 0;
    if (!noDrive && motor) {
        // The curve silences the brake near standstill and is full from a speed of 0.1 on. Full
        // pedal at that speed gives 0 + 9 dB.
        const float level = static_cast<float>(p) / 255.0f * AudioCurveLookup(4, kBrakeCurve, a);
        PlayTrainBrakeLoop(0, 0.32f * a + 0.68f, Db(level) + 9.0f);
    } else {
        PlayTrainBrakeLoop(-1, 1.0f, -100.0f);
    }
}

void CVehicleSoundEmitter::UpdateBicycle(const VehicleFrameInfo& info)
{
    // OnPlayerEnter already holds a slot for the player's bicycle, so only the load is awaited.
    // For other bicycles the slot may still have to be acquired.
    if (playerDriving ? engineBankSlot == -1 || !CAudioDevice::IsBankLoaded(engineBank, engineBankSlot)
                      : !EngineBankReady())
        return;
    CVehicleEntity* v = vehicle;
    const auto* bike = dynamic_cast<const CBicycleEntity*>(v);
    const auto* t = static_cast<const CTransmission*>(info.transmission);
    const float s = t ? std::clamp(Ratio(std::fabs(info.speed), t->topSpeed), 0.0f, 1.0f) : 0.0f;
    const float w = static_cast<float>(std::clamp(v->WheelsOnGround(), 0, 2));
    const float lean = bike ? bike->riderState.leanAngle : 0.0f;
    // Both wheels on the ground at top speed give 0.5, about -6 - 8 = -14 dB from the base. In the
    // air the level is 0.
    const float rollVolume = Db(0.25f * w * s) + baseVolume - 8.0f;
    PlayBicycleSlotSound(1, engineBankSlot, 0, rollVolume,
                         (0.2f * std::fabs(std::sin(lean)) + 1.0f) *
                             (0.125f * 0.099999964f * w + 0.099999964f * s + 1.05f));
    // The chain is heard while the rider pedals. When he stops, the change from the last frame
    // plays one freewheel click at the volume of the rolling wheels.
    const bool pedalling = bike && bike->pedalRate > 0.0f;
    const float pedal = pedalling ? AudioCurveLookup(5, kPedalCurve, s) : 0.0f;
    PlayBicycleSlotSound(2, engineBankSlot, 1, Db(pedal) + baseVolume - 15.0f, 0.70000005f * s + 0.4f);
    bool& pedalled = playerDriving ? PlayerBicyclePedalled : OtherBicyclesPedalled;
    if (!pedalling && pedalled)
        PlayBicycleSlotSound(3, 2, 0, rollVolume, 1.0f);
    pedalled = pedalling;
}

void CVehicleSoundEmitter::UpdateSpecial(VehicleFrameInfo& info)
{
    CVehicleEntity* v = vehicle;
    const int32_t model = v->m_modelIndex;
    const bool wrecked = v->GetStatus() == VEHICLE_STATUS_WRECKED;
    const bool engineOn = (v->vehicleFlags & VehicleFlag::engineOn) != 0;
    const auto* t = static_cast<const CTransmission*>(info.transmission);
    const float r = t ? std::min(Ratio(std::fabs(info.speed), t->topSpeed), 1.0f) : 0.0f;
    // Reading the pads also fills the pedals in the frame info. The brake counts before the gas,
    // and without the player there is no bonus.
    const auto bonus = [&] {
        if (!playerDriving)
            return 0.0f;
        GatherPlayerInputs(*this, info);
        return info.brake > 0 ? -0.05f : info.accelerate > 0 ? 0.1f : 0.0f;
    };

    // These models need no engine, so they leave before a bank is asked for.
    if (model == 435 || model == 450 || model == 584 || model == 591) {
        UpdateRoadNoise(info);
        PlayRainOnRoof();
        return;
    }
    if (!EngineBankReady())
        return;
    switch (model) {
    case 441:
    case 564:
        if (wrecked) {
            StopAllSlots(true);
            break;
        }
        // Pitch and volume come straight from the speed ratio: at 0.2 they are 0.9 and -8 dB.
        PlaySlotSound(2, engineBankSlot, engineBank, 0, AudioCurveLookup(4, kDumperSpeed, r),
                      AudioCurveLookup(4, kDumperVolume, r), 1.0f);
        break;
    case 457:
        UpdateRoadNoise(info);
        UpdateSkids(info);
        UpdateFlatTyre(info);
        UpdateHornAndSiren();
        if (engineOn && !wrecked) {
            // An abandoned vehicle counts as standing, which ends the loop below, since it needs
            // at least 0.05. At 0.1 the curve gives 0.5 and the volume is about -9 dB.
            const float e = v->GetStatus() == VEHICLE_STATUS_ABANDONED ? 0.0f : r;
            if (e >= 0.05f)
                PlaySlotSound(1, engineBankSlot, engineBank, 0, 0.35000002f * e + 0.85f,
                              Db(AudioCurveLookup(4, kModel457Level, e)) - 3.0f, 2.0f);
            else
                StopSlot(1, false);
        } else {
            StopAllSlots(true);
        }
        PlayRainOnRoof();
        if (v->GetStatus() != VEHICLE_STATUS_TRAFFIC)
            UpdateEngineDamage(*this, info);
        break;
    case 464:
    case 465:
    case 501: {
        if (wrecked) {
            StopAllSlots(true);
            break;
        }
        const bool plane = model == 464;
        // Model 464 goes by thrust, the other two by rotor speed. The floor of 0.2 below keeps
        // them audible at low power.
        const float level = std::clamp(plane ? ThrustOf(v) / 0.34f : RotorSpeedOf(v) / 0.22f, 0.0f, 1.0f);
        const float a = std::max(level < 0.2f ? 0.0f : (level - 0.2f) / 0.8f, 0.2f);
        if (plane) {
            Smooth(smoothedLevel, bonus() + Attitude(v), kSlowSmoothing);
            PlayAircraftSlotSound(2, engineBankSlot, 0, Db(a), smoothedLevel);
        } else {
            // Reaches its limit of 0.2 when the up vector has lost 0.14 of its height.
            const float tilt = std::min((1.0f - UpZ(v)) * 0.5f / 0.07f * 0.2f, 0.2f);
            Smooth(smoothedLevel, bonus() + tilt + 0.19999999f * a + 0.8f, kSlowSmoothing);
            PlayAircraftSlotSound(2, engineBankSlot, 0, Db(a) - 6.0f, smoothedLevel);
        }
        break;
    }
    case 539:
        if (engineOn && !wrecked) {
            // The lift adds up to 0.15 to the pitch, reached at 1.5 in either direction.
            const float lift = std::min(std::fabs(HoverLift(v)) / 1.5f, 1.0f) * 0.15f;
            float b = 0.0f;
            if (v->GetStatus() == VEHICLE_STATUS_PLAYER) {
                int32_t accelerate = 0, brake = 0;
                PadPedals(accelerate, brake);
                // At rest the pedal with the greater value decides, so gas raises the pitch even
                // with a little brake. On the move any brake wins over the gas.
                if (std::fabs(info.speed) < 0.001f && accelerate - brake > 0)
                    b = 0.1f;
                else if (brake > 0)
                    b = -0.05f;
                else if (accelerate > 0)
                    b = 0.1f;
            }
            const float e = std::clamp(ThrustOf(v) / 0.34f, 0.0f, 1.0f);
            Smooth(smoothedLevel, b + lift + 0.34999996f * e + 0.8f, kSlowSmoothing);
            PlaySlotSound(1, engineBankSlot, engineBank, 0, smoothedLevel, 6.0f * e - 12.0f, 3.5f);
        } else {
            StopAllSlots(true);
        }
        PlayRainOnRoof();
        UpdateHornAndSiren();
        break;
    default:
        break;
    }
}

// ---- flat tyres ----

void CVehicleSoundEmitter::PlayFlatTyreSound(int16_t id, float speed, float volume)
{
    if (flatTyreSound && (!flatTyreSound->active || flatTyreSound->emitter != this))
        flatTyreSound = nullptr;
    if (id != flatTyreId) {
        if (flatTyreSound) {
            flatTyreSound->SetFlags(SOUND_EMITTER_UPDATES, false);
            flatTyreSound->Stop();
            flatTyreSound = nullptr;
        }
        flatTyreId = id;
        if (id != -1 && CAudioDevice::IsBankLoaded(138, 19)) {
            const CVec3& p = vehicle->GetPosition();
            scratch.Init(19, id, this, 0, SOUND_EMITTER_UPDATES, 0, p.x, p.y, p.z, baseVolume + volume, 2.0f, speed,
                         1.0f, 0.0f);
            scratch.eventId = -1;
            flatTyreSound = CSoundList::Get().AddSound(scratch);
        }
    } else if (id != -1 && flatTyreSound) {
        flatTyreSound->volume = baseVolume + volume;
        flatTyreSound->speed = speed;
    }
}

// One flat tyre on the ground is enough, and more do not make it louder. Tyre state 1 counts as
// flat; a flat wheel in the air is ignored.
void CVehicleSoundEmitter::UpdateFlatTyre(const VehicleFrameInfo& info)
{
    CVehicleEntity* v = vehicle;
    bool flat = false;
    if (settings.audioType == AUDIO_MOTORBIKE || settings.audioType == AUDIO_BICYCLE) {
        if (const auto* bike = dynamic_cast<const CMotorbikeEntity*>(v))
            for (int32_t t = 0; t < 2; ++t)
                flat |= bike->tyreState[t] == 1 && v->IsWheelOnGround(t);
    } else if (settings.audioType == AUDIO_CAR || v->m_modelIndex == 457) {
        if (const auto* car = dynamic_cast<const CCarEntity*>(v))
            for (int32_t w = 0; w < 4; ++w)
                flat |= car->damageState.WheelState(w) == 1 && v->IsWheelOnGround(w);
    }
    if (!flat) {
        PlayFlatTyreSound(-1, 1.0f, -100.0f);
        return;
    }
    const auto* t = static_cast<const CTransmission*>(info.transmission);
    // Full effect from 30 percent of the top speed on, where pitch and volume stay at 1.4 and -9
    // dB. Half of that speed gives 1.2 and about -15 dB.
    const float b = t ? Ratio(std::fabs(info.speed), 0.3f * t->topSpeed) : 0.0f;
    if (b > 1.0f)
        PlayFlatTyreSound(4, 1.4f, -9.0f);
    else
        PlayFlatTyreSound(4, b * 0.4f + 1.0f, b > 0.0f ? 20.0f * std::log10(b) - 9.0f : -100.0f);
}
