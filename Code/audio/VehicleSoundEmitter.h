#pragma once
#include <array>
#include <cstdint>

#include "Code/audio/LoopPairSound.h"
#include "Code/audio/SoundList.h"

class CObjectEntity;
class CPedEntity;
class CVehicleEntity;
class CWorldEntity;

// The audio settings of a vehicle model (models 400..630): 36 bytes, little-endian.
struct CVehicleAudioSettings {
    uint8_t audioType;
    uint8_t pad1;
    int16_t extraBank;      // loaded into bank slot 40 while the player drives (-1 none)
    int16_t engineBank;     // loaded into a shared engine bank slot (-1 none)
    int16_t radioParam;     // the radio's filter mode
    float radioLevel;       // the radio's filter parameter
    float pitchStep;        // not read by the audio code
    uint8_t hornSound;      // 0 bell, 1..9 horn, 255 none
    uint8_t pad17[3];
    float hornSpeed;
    uint8_t doorSoundClass; // 0..4, 255 default
    uint8_t unused25;       // not read by the audio code
    uint8_t radioStation;
    int8_t radioType;       // 0 random station, 2 off, 3 emergency, 1 and -1 no radio
    uint8_t speechClass;
    uint8_t pad29[3];
    float engineVolumeOffset;
};
static_assert(sizeof(CVehicleAudioSettings) == 36);

enum : uint8_t {
    AUDIO_CAR = 0,
    AUDIO_MOTORBIKE = 1,
    AUDIO_BICYCLE = 2,
    AUDIO_BOAT = 3,
    AUDIO_HELI = 4,
    AUDIO_PLANE = 5,
    AUDIO_LIGHT_AIRCRAFT = 6,
    AUDIO_TRAIN = 8,
    AUDIO_SPECIAL = 9,
    AUDIO_SILENT = 10,
};

constexpr int32_t kVehicleAudioFirstModel = 400;
constexpr int32_t kVehicleAudioRecords = 231;
extern const std::array<CVehicleAudioSettings, kVehicleAudioRecords> VehicleAudioSettingsTable;

// What the per-type updates read of the vehicle each frame.
struct VehicleFrameInfo {
    int32_t kind = 0;
    int32_t physicsClass = 0;
    CVehicleEntity* vehicle = nullptr;
    const void* transmission = nullptr;   // the handling's transmission, or null
    int32_t modelOffset = 0;              // model id - 400
    float speed = 0.0f;                   // forward speed
    // Filled by the engine model of the player's vehicle.
    int32_t accelerate = 0;               // 0..255
    int32_t brake = 0;                    // 0..255
    float absSpeed = 0.0f;
    float speedRatio = 0.0f;              // of the maximum speed, 0..1
    int32_t vehicleGear = 0;
    int32_t numGears = 0;
    float gearFraction = 0.0f;
    float wheelSpin = 0.0f;
    float climb = 0.0f;
    bool handbrake = false;
    int32_t drivenOnGround = 0;
    float previousSpeed = 0.0f;
    float gear1ChangeUpSpeed = 0.0f;
};

// An entry of the shared engine bank slots 7..16: the bank loaded there and how many vehicles use it.
struct CEngineBankSlotEntry {
    int16_t bank = -1;
    int16_t users = 0;
};

// The sounds of one vehicle: engine, tyres, horn, siren, rotors and jets, and the one-shot vehicle events. Every
// vehicle embeds one; each sound goes to the shared sound list at the vehicle's position.
class CVehicleSoundEmitter : public CSoundEmitter {
public:
    static constexpr int32_t kSlots = 12;
    static constexpr int32_t kEngineBankSlots = 10;
    static constexpr int32_t kFirstEngineBankSlot = 7;

    struct Slot {
        int16_t id = 0;
        CSoundInstance* sound = nullptr;
    };

    // Class-wide state.
    inline static CPedEntity* PlayerVehicleDriver = nullptr;
    inline static CPedEntity* RadioVehicleDriver = nullptr;
    inline static const CVehicleAudioSettings* RadioVehicleSettings = nullptr;
    inline static bool HelicoptersSilenced = false;
    inline static CEngineBankSlotEntry EngineBankSlotTable[kEngineBankSlots];
    inline static int16_t EngineBankSlotNext = 0;
    // Whether the player's bicycle, and any other bicycle, was pedalled at its last update.
    inline static bool PlayerBicyclePedalled = false;
    inline static bool OtherBicyclesPedalled = false;

    CVehicleSoundEmitter();
    ~CVehicleSoundEmitter() override;

    // Every engine bank slot free, no player or radio vehicle, helicopters heard: the audio front end's start.
    static void ResetClassState();
    static const CVehicleAudioSettings* GetRadioVehicleSettings() { return RadioVehicleSettings; }
    static void SilenceHelicopters() { HelicoptersSilenced = true; }
    static void UnsilenceHelicopters() { HelicoptersSilenced = false; }
    static bool IsNoGearChangesModel(int32_t model);

    void Initialise(CVehicleEntity* newVehicle);
    void Terminate();
    void Update();
    void OnEvent(int32_t event, float value);
    void PlayDetachedPartSound(int32_t event, CObjectEntity* part);
    int32_t GetSoundClass() const;
    void OnPlayerExiting();
    void SetScriptSilenced() { scriptSilenced = true; }
    void ClearScriptSilenced() { scriptSilenced = false; }
    void UpdateSound(CSoundInstance* sound, int16_t playPosition) override;

    // The shared engine bank slot (7..16) of a bank, or -1 when all ten are in use.
    int16_t AcquireEngineBankSlot(int16_t bank);
    void ReleaseEngineBankSlot();
    void StopAllSounds();

    // Slot sounds.
    void PlaySlotSound(int32_t slot, int16_t bankSlot, int16_t bank, int16_t sound, float speed, float volume,
                       float distanceScale);
    void PlayBoatSlotSound(int32_t slot, int16_t bankSlot, int16_t sound, float speed, float volume);
    void SetTrafficEngineSound(int32_t slot, float speed, float volume);
    void StopSlot(int32_t slot, bool record);
    // The slot's live sound, or null (a sound another owner has taken since counts as ended).
    CSoundInstance* LiveSlot(int32_t slot);

    // The engine model of traffic vehicles.
    void UpdateTrafficEngine(const VehicleFrameInfo& info);
    // The engine model of the car or motorbike the player drives: the throttle smoothing, the reverse whine and the
    // five engine sound kinds (kind n in slot n).
    void SmoothThrottle();
    void UpdateReverseWhine(VehicleFrameInfo& info);
    void UpdatePlayerEngine(VehicleFrameInfo& info);
    void SetEngineSound(int32_t kind, float pitch, float volume);
    void PlayReverseSound(int16_t id, float speed, float volume);
    // The tyres rolling on the surface last touched (bank slot 19, keyed sound; id -1 stops it).
    void UpdateRoadNoise(const VehicleFrameInfo& info);
    void PlayRoadNoise(int16_t id, float speed, float volume);
    // Wheels spinning, sliding or locked: the skid loop pair on bank slot 19 (id -1 stops it).
    void UpdateSkids(const VehicleFrameInfo& info);
    void PlaySkidLoop(int16_t id, float speed, float volume);
    // Every third call while it rains, one drop on the roof at the rain's level.
    void PlayRainOnRoof();
    // The flapping of a flat tyre on the ground, faster with the speed.
    void UpdateFlatTyre(const VehicleFrameInfo& info);
    void PlayFlatTyreSound(int16_t id, float speed, float volume);
    // The horn (pressed, a traffic pattern or an alarm) and the siren's two tones.
    void UpdateHornAndSiren();
    // Helicopters, planes and jets: layers mixed by where the listener stands to the nose, a distant layer and a
    // pitch from rotor speed or thrust, attitude and the pilot's pedals; damaged engines stutter.
    void UpdateAircraft(VehicleFrameInfo& info);
    // An aircraft layer at an absolute volume (no base volume).
    void PlayAircraftSlotSound(int32_t slot, int16_t bankSlot, int16_t sound, float volume, float speed);
    // Boats, trains, bicycles and the special models.
    void UpdateBoat(const VehicleFrameInfo& info);
    void UpdateTrain(const VehicleFrameInfo& info);
    void UpdateBicycle(const VehicleFrameInfo& info);
    void UpdateSpecial(VehicleFrameInfo& info);
    void PlayTrainSlotSound(int32_t slot, int16_t bankSlot, int16_t sound, float speed, float volume);
    // The bicycle's volumes already hold the base volume; slot 3 is the one-shot free-wheel click.
    void PlayBicycleSlotSound(int32_t slot, int16_t bankSlot, int16_t sound, float volume, float speed);
    // The brake squeal's loop pair from the extra bank (id -1 stops it).
    void PlayTrainBrakeLoop(int16_t id, float speed, float volume);

    // Fields, grouped by size.
    CVehicleEntity* vehicle = nullptr;
    CSoundInstance* roadNoiseSound = nullptr;
    CSoundInstance* flatTyreSound = nullptr;
    CSoundInstance* reverseSound = nullptr;
    CSoundInstance* hornSoundPtr = nullptr;
    CSoundInstance* sirenSound = nullptr;
    CSoundInstance* sirenHornSound = nullptr;
    Slot slots[kSlots];
    CLoopPairSound loopPair;
    CVehicleAudioSettings settings{};
    float revCounter = 0.0f;
    float hornVolume = -100.0f;
    float baseVolume = 0.0f;
    float smoothedLevel = -1.0f;
    float smoothedVolume = -100.0f;
    float boatSmoothedSpeed = -1.0f;
    float partMotion = 0.0f;
    float trafficBlendA = 1.0f;
    float trafficBlendB = 0.0f;
    float nitroLevel = -1.0f;
    int32_t misfireToggleTime = 0;
    int32_t lastCrashSoundTime = 0;
    int32_t riseWindowEnd = 0;
    int32_t upshiftWindowEnd = 0;
    int32_t revStopTime = 0;
    int16_t engineTrouble = 0;   // a plane's stall time, handed over every step; non-zero makes it misfire
    int16_t misfireCounter = 0;
    int16_t engineBank = -1;
    int16_t extraBank = -1;
    int16_t engineBankSlot = -1;
    int16_t revPlayPosition = -1;
    int16_t prevRevPlayPosition = -1;
    int16_t revRestartCounter = 0;
    int16_t revPercentAtStop = 0;
    int16_t revPositionAtStop = 0;
    int16_t skidId = -1;
    int16_t roadNoiseId = -1;
    int16_t flatTyreId = -1;
    int16_t reverseId = -1;
    int16_t rainDropCounter = 0;
    bool initialised = false;
    bool playerDriving = false;
    bool playerPassenger = false;
    bool radioStopped = false;
    bool wreckSeen = false;
    uint8_t engineState = 0;
    uint8_t gear = 0;
    bool noGearChanges = false;
    bool misfireOn = false;
    bool scriptSilenced = false;
    bool hornWasOn = false;
    bool sirenWasOn = false;
    bool sirenHornWasOn = false;
    bool hasSiren = false;
    bool nitroActive = false;

private:
    void OnPlayerEnter();
    void OnPlayerLeave();
    void StopRadioOfVehicle();
    void UpdateByType();
    void HoldEngineBankSlot();
    // Holds the engine bank slot (acquired when missing); true once its bank is loaded there.
    bool EngineBankReady();
    void StopBankSlot40();
    void StopAllSlots(bool record, int32_t except = -1);
    void StartSlot(int32_t slot, int16_t bankSlot, int16_t sound, float speed, float volume, float distanceScale,
                   uint16_t flags = SOUND_EMITTER_UPDATES, int16_t playPosition = 0);
    void PlayEventSound(int16_t bankSlot, int16_t sound, float volume, float speedVariance, float distanceScale,
                        float speed, uint16_t flags, int16_t startPercent, int32_t eventId, bool attach);
    // Clears every pointer of this emitter into a sound-list entry that plays in the bank slot.
    void DropSoundsOfBankSlot(int32_t bankSlot);
};
