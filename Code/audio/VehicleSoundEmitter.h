#pragma once
#include <cstdint>

class CObjectEntity;
class CVehicleSoundEmitter;

// What the emitter reports to an observer: the seam tests use to see a vehicle's sound emitter at work.
struct CVehicleSoundObserver {
    void (*constructed)(CVehicleSoundEmitter* emitter) = nullptr;
    void (*destroyed)(CVehicleSoundEmitter* emitter) = nullptr;
    void (*event)(CVehicleSoundEmitter* emitter, int32_t event, float value) = nullptr;
    void (*playerLeft)(CVehicleSoundEmitter* emitter) = nullptr;
    void (*objectEvent)(CVehicleSoundEmitter* emitter, int32_t event, const CObjectEntity* object) = nullptr;
};

// INTERIM: the vehicle sound emitter (engine, horn, siren and event sounds); no sound is made yet, each call is
// reported to the observer when one is set.
class CVehicleSoundEmitter {
public:
    inline static CVehicleSoundObserver ms_observer{};

    CVehicleSoundEmitter()
    {
        if (ms_observer.constructed)
            ms_observer.constructed(this);
    }
    ~CVehicleSoundEmitter()
    {
        if (ms_observer.destroyed)
            ms_observer.destroyed(this);
    }
    CVehicleSoundEmitter(const CVehicleSoundEmitter&) = delete;
    CVehicleSoundEmitter& operator=(const CVehicleSoundEmitter&) = delete;

    // INTERIM: a vehicle sound event (splash 99, rail joint 100 and the others): none plays.
    void OnEvent(int32_t event, float value)
    {
        if (ms_observer.event)
            ms_observer.event(this, event, value);
    }
    // INTERIM: a vehicle sound event at an object the vehicle threw off (93: the bonnet), its volume set by the
    // object's speed: none plays.
    void OnObjectEvent(int32_t event, const CObjectEntity* object)
    {
        if (ms_observer.objectEvent)
            ms_observer.objectEvent(this, event, object);
    }
    // INTERIM: binds the emitter to its vehicle and releases it; nothing plays yet.
    const void* owner = nullptr;
    void Init(const void* vehicle) { owner = vehicle; }
    void Shutdown() { owner = nullptr; }
    // INTERIM: the vehicle's sound class (0 cars, 1 and 2 the other kinds), kept as set.
    int32_t soundClass = 0;
    int32_t GetSoundClass() const { return soundClass; }
    // INTERIM: the player left the wheel: the player's radio would stop.
    void PlayerLeft()
    {
        if (ms_observer.playerLeft)
            ms_observer.playerLeft(this);
    }
    // INTERIM: the milliseconds of flight a plane's flight model handed over last; kept as set, nothing plays.
    uint32_t flightSoundMs = 0;
    // INTERIM: the per-step update of the vehicle's engine and road sounds; the steps are counted, nothing plays.
    int32_t updates = 0;
    void Update() { ++updates; }
    // INTERIM: the script flag byte of the emitter, kept as set; no sound reads it yet.
    uint8_t scriptFlag = 0;
    void SetScriptFlag() { scriptFlag = 1; }
    void ClearScriptFlag() { scriptFlag = 0; }
};
