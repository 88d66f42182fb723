#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;
class CFxEffectInstance;

// One fire: at a point or on a vehicle, ped or object.
class CFireInstance {
public:
    enum : uint8_t {
        FIRE_ACTIVE = 0x01,
        FIRE_SCRIPTED = 0x02,   // never expires by time; owned by a script handle
        FIRE_STARTED = 0x04,
        FIRE_DOUSED = 0x08,     // being doused this frame
        FIRE_UNSPREAD = 0x10,   // clear on fires started by spreading; a scripted fire with it is never reused
    };

    uint8_t fireFlags = 0;
    uint16_t handleGeneration = 1;
    CVec3 position{0.0f, 0.0f, 0.0f};
    CWorldEntity* entity = nullptr;    // tracked
    CWorldEntity* creator = nullptr;   // tracked
    uint32_t endTime = 0;              // game ms at which the current strength band ends
    float strength = 1.0f;             // also the effect size, at most 3 by growth and merging
    int8_t spreadCount = 100;          // generations that may still spread from this fire
    uint8_t visibleDistance = 60;      // beyond this 2-D distance from the camera the fire burns down
    CFxEffectInstance* effect = nullptr;

    bool IsActive() const { return (fireFlags & FIRE_ACTIVE) != 0; }
    bool IsScripted() const { return (fireFlags & FIRE_SCRIPTED) != 0; }

    // The record as at start: flags 0x14, generation 1, strength 1, spread count 100, visible distance 60.
    void Reset();
    // Stops the fire: its effect is let go and the burning vehicle or ped loses its fire pointer.
    void PutOut();
    // Replaces the effect by the one of the current strength ("fire", "fire_med", "fire_large").
    void CreateEffect();
    // One frame of an active fire.
    void Update();

private:
    void FollowEntity(float step);
    void IgniteSurroundings(float step);
    void TryMerge(uint32_t now);
    void Burn(uint32_t now);
    void SetEffectPosition(const CVec3& at);
};

// The world's fires: 60 records, the spread limit and the 32 x 32 spread cells.
class CFireRegistry {
public:
    static constexpr int32_t kFires = 60;
    static constexpr int32_t kCellSide = 32;
    static constexpr int32_t kSpreadActiveLimit = 25;

    inline static CFireInstance fires[kFires] = {};
    // New fires take at most this spread count; a script command sets it, the mission cleanup sets 99999.
    inline static int32_t spreadLimit = 999999;
    inline static uint8_t spreadCells[kCellSide * kCellSide] = {};
    // The game time of the last update, for the riot fires' 500 ms beat.
    inline static uint32_t lastUpdateTime = 0;

    static void Init();
    static void Update();
    static void AgeSpreadCells();

    static CFireInstance* StartFireAt(CWorldEntity* creator, uint32_t lifetimeMs, int32_t spreadCount, float x,
                                      float y, float z);
    static CFireInstance* SetEntityOnFire(CWorldEntity* entity, CWorldEntity* creator, uint32_t lifetimeMs,
                                          int32_t spreadCount);
    // A fire with no creator at the point for 7000 ms, the strength taken as its spread count; true when it started.
    static bool StartFireNear(const CVec3& point, float strength);
    // A fire owned by a script at the point or on the entity; the result is its script handle (-1 when every record
    // is a script's own).
    static int32_t StartScriptFire(const CVec3& point, CWorldEntity* entity, int32_t spreadCount, int32_t strength);
    static CFireInstance* FindFreeSlot(bool reuse);
    static bool SpreadFireNear(int32_t spreadCount, bool scripted, float x, float y, float z, float depth);

    static void ExtinguishAll();
    static void ExtinguishInSphere(float x, float y, float z, float radius);
    // Water on the fires strictly within the radius; true when any was in range. The source is what the water comes
    // from (null: none known): a fire truck's water douses 24 times as fast.
    static bool DouseInSphere(float x, float y, float z, float radius, float amount, const CWorldEntity* source);

    static bool IsScriptFireOut(int32_t index);
    static void RemoveScriptFire(int32_t index);
    static void RemoveAllScriptFires();
    static void ClearScriptFlags();
    static CVec3 GetFire(int32_t index);

    static int32_t CountNonScriptFires();
    static int32_t CountFiresNear(float x, float y, float radius);
    static int32_t CountFiresInBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
    static int32_t CountActiveFires();
    static int32_t CountFreeRecords();

    // The nearest active fire (flag bit 0) in 2-D, fires on peds ignored; optionally skipping scripted fires (bit 1)
    // and fires being doused (bit 3).
    static CFireInstance* ClosestActiveFire(const CVec3& point, bool skipScripted, bool skipDoused = false);

    // The spread cell of a world point, the coordinates wrapped into 0..31 on both axes.
    static int32_t SpreadCellOf(float x, float y);

private:
    static void StartRiotFire(uint32_t now);
    static void PlaceGlows();
};
