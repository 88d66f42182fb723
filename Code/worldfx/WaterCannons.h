#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/audio/WaterCannonSoundEmitter.h"

class CVehicleEntity;

// One water jet: a ring of points launched from a cannon's nozzle, the newest at the head.
struct CWaterCannon {
    static constexpr int32_t kPoints = 32;

    const void* owner = nullptr;   // the firing vehicle; null: the record is free
    int32_t ownerHandle = -1;      // its pool handle, for the water's source while it lives
    int16_t head = 0;
    uint32_t startTime = 0;
    CVec3 points[kPoints] = {};
    CVec3 velocities[kPoints] = {};
    uint8_t active[kPoints] = {};
    CWaterCannonSoundEmitter sound;
};

// The water jets of the vehicles that carry a water cannon (models 407 and 601).
class CWaterCannons {
public:
    static constexpr int32_t kJets = 3;

    static void Init();
    static void Update();
    static void Render();
    // The player's cannon vehicle each frame (target null), or an AI cannon vehicle aiming at a target.
    static void FireFromVehicle(CVehicleEntity* vehicle, const CVec3* target);
    // A new point at the head of the owner's jet; a free record is taken for a new owner, none when all are used.
    static void AddPoint(CVehicleEntity* owner, const CVec3& position, const CVec3& velocity);
    // Stops the jets' sounds (at exit).
    static void StopSounds();

    inline static CWaterCannon jets[kJets];

private:
    static void Reset(CWaterCannon& jet);
    static void UpdateJet(CWaterCannon& jet, int32_t index);
    static void PushPeds(CWaterCannon& jet);
    static void RenderJet(CWaterCannon& jet);
};
