#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CWorldEntity;
struct CWeaponData;

// How the aim-and-fire task uses the gun.
enum AimFirePattern : int8_t {
    AIMFIRE_AIM_ONLY = 0,          // never fires; ends with the duration
    AIMFIRE_ONE_BURST = 1,         // ends as soon as the burst is over
    AIMFIRE_BURST_THEN_AIM = 2,
    AIMFIRE_REPEATED_BURSTS = 3,   // a random delay apart
    AIMFIRE_UNTIL_RELOAD = 4,
    AIMFIRE_CONTINUOUS = 5,
    AIMFIRE_FINISH = 6,            // stops the gun and ends when it has stopped
};

// Type 1020: the leaf through which armed peds not under player control shoot. It animates nothing itself: it keeps
// a use-gun task in secondary slot 0 and commands it every frame with the target and a command chosen by the fire
// pattern, turning the ped to the target; when it ends the gun task runs out on its own keep-alive.
class CTaskSimpleAimAndFire : public CTaskSimple {
public:
    static constexpr uint32_t kBurstUnderWay = 0xFFFFFFFFu;
    // A delay drawn with an accuracy of 0: no further burst comes.
    static constexpr uint32_t kNoFurtherBurst = 0xFFFFFFFEu;

    uint8_t finished = 0;
    CWorldEntity* targetEntity = nullptr;   // tracked
    CVec3 targetPoint;                      // x = y = 0 is no point
    CVec3 offset;                           // kept, copied and saved only
    int32_t duration;                       // ms left, -1 no limit
    int16_t burstLength;
    int8_t firePattern;
    float rateFactor = 1.0f;                // divides the delay between bursts
    uint32_t nextBurstTime = 0;             // game ms; 0 not chosen yet
    uint8_t firstStep = 1;
    uint8_t aimBlocked = 0;                 // the gun task's flag, for the owning tasks
    uint8_t snapArms = 0;                   // handed to a new gun task once

    CTaskSimpleAimAndFire(CWorldEntity* target, const CVec3* point, const CVec3* pointOffset, int32_t pattern,
                          int32_t burst, int32_t durationMs);
    ~CTaskSimpleAimAndFire() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1020; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    // Type id, target kind and handle (vehicles and peds), target point, offset.
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;

    // The task of a save record, read after its type id: one burst, no duration limit.
    static CTask* ReadSave();
    // The burst of a repeated-bursts pattern for a clip and an accuracy: shorter for poorer shots, drawn at random.
    static int32_t ShortenedBurst(int32_t clipSize, int32_t accuracy);
    // The game time of the next burst after a drawn delay; kNoFurtherBurst for an accuracy of 0.
    static uint32_t DrawNextBurstTime(uint32_t now, const CWeaponData& weapon, float rate, int32_t accuracy);

private:
    void Tidy(CPedEntity* ped);
};

static_assert(sizeof(CTaskSimpleAimAndFire) <= CEntityPools::kTaskSlotSize);
