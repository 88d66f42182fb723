#pragma once
#include <cstdint>

#include "Code/Core/PhysicalEntity.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/render/GamePipelines.h"
#include "Code/streaming/ObjectTuning.h"

// What bullets share about the things they strike.

// A hit record's piece on a vehicle that is one of its four tyres.
inline bool IsTyrePiece(int32_t piece) { return piece >= 13 && piece <= 16; }

// Wakes a resting or frozen object that gives way to shots (not immovable, damage multiplier below 99.9, uproot
// limit at most 0); true when the object then moves.
inline bool WakeObjectForShot(CObjectEntity* object)
{
    const CObjectTuning& tuning = object->Tuning();
    if ((object->m_physicalFlags & PHYS_FIXED) || tuning.value7 >= 99.9f)
        return false;
    if (object->HasFlag(ENTITY_FLAG_AT_REST_MASK) && tuning.value6 <= 0.0f) {
        object->SetAtRest(false);
        object->JoinMovingList();
    }
    return !object->HasFlag(ENTITY_FLAG_AT_REST_MASK);
}

// The brightness of impact particles from a hit's lighting byte (day in the low four bits, night in the high),
// by the day and night balance.
inline float ShotImpactBrightness(uint8_t lighting)
{
    const float n = gDayNightFactor;
    return n * (static_cast<float>(lighting >> 4) * 0.5f / 15.0f) +
           (1.0f - n) * (static_cast<float>(lighting & 15) * 0.5f / 15.0f);
}
