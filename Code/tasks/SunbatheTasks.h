#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CObjectEntity;
struct CAnimBlock;

// Type 417: lies or sits in the sun on a towel or a bench, now and then shifting about, and gets up when its time is
// over, when the weather or the hour turns, or when the local player races past in a vehicle. The pose anims stream
// in the "beach" and "sunbathe" blocks, which the task references while it runs.
class CTaskComplexSunbathe : public CTaskComplex {
public:
    int32_t lieDownFirst;   // 1: begins with the lie-down anim; 0: begins in the pose
    uint8_t posed = 0;
    uint8_t beachBlockHeld = 0;
    uint8_t sunbatheBlockHeld = 0;
    uint8_t aborting = 0;
    CTaskTimer timer;        // how long the ped stays posed
    int32_t pose = 0;        // 0..4, chosen by MakeFirstChild
    CAnimBlock* beachBlock;
    CAnimBlock* sunbatheBlock;
    int32_t beachBlockIndex;
    int32_t sunbatheBlockIndex;
    CObjectEntity* towel = nullptr;   // tracked

    // The towel's owner kind while the ped lies on it (held: the population keeps it) and after (temporary).
    static constexpr uint8_t kTowelInUse = 5;
    static constexpr uint8_t kTowelFree = 3;

    CTaskComplexSunbathe(CObjectEntity* onTowel, int32_t lieDown);
    ~CTaskComplexSunbathe() override;
    CTask* Duplicate() const override { return new CTaskComplexSunbathe(towel, lieDownFirst); }
    int32_t GetTypeId() const override { return 417; }
    // Contact events never end it; other requests go to the child, and its agreement ends the task.
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
    // The running child when it already has the type, else a new child of the type.
    CTask* BuildChild(int32_t type);

    // Hours 10 to 17 in dry, bright weather.
    static bool IsSunbathingWeather();
    // The local player's ped sits in a vehicle that moves faster than 0.2 per step.
    static bool IsPlayerPassing();

private:
    bool BeachLoaded() const;
    bool SunbatheLoaded() const;
    void StartPosedPeriod();
    // The posed period's time left (ms); only meaningful while the timer is active.
    int32_t TimeLeft() const;
};

static_assert(sizeof(CTaskComplexSunbathe) <= CEntityPools::kTaskSlotSize);
