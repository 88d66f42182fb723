#pragma once
#include <cstdint>

#include "Code/ai/AiTimer.h"

class CPedEntity;
class CWorldEntity;
struct C2dEffect;

// A ped's search for attractor points it could use: every 1500 ms the best effect of each kind near the ped, and an
// attractor event for the best of them unless it is the one posted last.
class CAttractorSeeker {
public:
    static constexpr int32_t kKinds = 10;
    static constexpr int32_t kShelterKind = 4;
    static constexpr int32_t kScriptKind = 7;
    static constexpr int32_t kInterval = 1500;
    static constexpr int32_t kBusyInterval = 3000;

    uint8_t enabled = 1;
    CAiTimer timer;
    const C2dEffect* lastEffect = nullptr;
    CWorldEntity* lastEntity = nullptr;
    CWorldEntity* bestEntity[kKinds] = {};
    const C2dEffect* bestEffect[kKinds] = {};
    float bestDistanceSq[kKinds] = {};

    CAttractorSeeker() { Reset(); }

    void Reset();
    void Process(CPedEntity* ped);
    const C2dEffect* LastEffect() const { return lastEffect; }
    void SetLastEffect(const C2dEffect* effect) { lastEffect = effect; }

    // The kind byte of an attractor effect and its flag byte.
    static int32_t KindOf(const C2dEffect* effect);
    static uint8_t FlagsOf(const C2dEffect* effect);

private:
    void Consider(CPedEntity* ped, const C2dEffect* effect, CWorldEntity* entity);
};
