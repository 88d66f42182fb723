#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/ai/PedEventQueue.h"

class CPedEntity;
class CWorldEntity;
struct CPedSquad;

// The queue of events that concern the whole world; delivered to every processed ped and squad once per frame.
class CGlobalEventQueue : public CPedEventQueue {
public:
    CGlobalEventQueue() : CPedEventQueue(nullptr) {}

    static CGlobalEventQueue* Instance();
    // Empties the global queue (shut-down and restarts).
    static void Flush();

    void DeliverToPed(CPedEntity* ped) const;
    void DeliverToSquad(CPedSquad* squad) const;
    // Power sum in dB of the stored events' levels heard at the point, of one source when given.
    float SoundLevelAt(const CWorldEntity* source, const CVec3& point) const;
};
