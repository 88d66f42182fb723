#pragma once
#include <cstdint>

#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/Task.h"

class CPedEntity;
class CPolicePed;
class CVehicleEntity;
struct CAnimBlendAssociation;

// Type 1100: the officer holds the suspect at gunpoint ("ARRESTgun"), keeps facing it and aims at it. It never ends
// by itself; its parent or an event ends it.
class CTaskSimpleArrestPed : public CTaskSimple {
public:
    CPedEntity* target = nullptr;   // tracked: the suspect
    uint8_t animDone = 0;
    CAnimBlendAssociation* anim = nullptr;   // not owned

    explicit CTaskSimpleArrestPed(CPedEntity* suspect);
    ~CTaskSimpleArrestPed() override;
    CTask* Duplicate() const override { return new CTaskSimpleArrestPed(target); }
    int32_t GetTypeId() const override { return 1100; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;

    static void AnimDeleted(CAnimBlendAssociation* association, void* task);
};

// Type 1101: gets the officer to the suspect whatever it does: pulls it out of its vehicle or attacks the vehicle,
// fights it down, runs up to it and holds it at gunpoint.
class CTaskComplexArrestPed : public CTaskComplex {
public:
    CPedEntity* target = nullptr;   // tracked: the suspect
    uint8_t restart = 0;
    CVehicleEntity* lockedVehicle = nullptr;   // tracked: found closed to the officer at a door

    explicit CTaskComplexArrestPed(CPedEntity* suspect);
    ~CTaskComplexArrestPed() override;
    CTask* Duplicate() const override { return new CTaskComplexArrestPed(target); }
    int32_t GetTypeId() const override { return 1101; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    CTask* BuildChild(int32_t type, CPedEntity* ped);
    // Within 2.0 up or down and 3.0 in the ground plane.
    bool SuspectNear(const CPedEntity* ped) const;
    // Holds a suspect lying down and answers the gunpoint step, or answers the run up to it.
    int32_t CloseInOnLyingSuspect(const CPedEntity* ped);
};

// Type 1103: an officer on foot picks the nearest player, joins the pursuers of the wanted record and arrests the
// player; once no longer a pursuer it goes back toward its car or stops.
class CTaskComplexPoliceChasePlayer : public CTaskComplex {
public:
    enum : uint8_t {
        CHASE_HOLD_GROUND = 0x01,   // bits 0 and 1: the player is in a no-police zone and this officer holds
        CHASE_IN_NO_POLICE_ZONE = 0x02,
        CHASE_PLAYER_FOUND = 0x04,
    };

    uint8_t flags = CHASE_PLAYER_FOUND;
    CPedEntity* officer = nullptr;   // the ped running the task; only compared and dropped from the pursuers
    CPedEntity* player = nullptr;    // tracked

    CTaskComplexPoliceChasePlayer() = default;
    ~CTaskComplexPoliceChasePlayer() override;
    CTask* Duplicate() const override { return new CTaskComplexPoliceChasePlayer; }
    int32_t GetTypeId() const override { return 1103; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity* ped) override;

    CTask* BuildChild(int32_t type, CPedEntity* ped);
    // The player to pursue: the nearer of the two (player 1 on a tie), one in a fast vehicle left out; false when
    // none is found or the wanted record takes no further pursuer.
    bool FindPlayer(CPedEntity* ped);
    // Whether the officer still pursues, after the no-police-zone and health rules.
    bool StillPursuing(CPedEntity* ped);
    void ChooseWeapon(CPedEntity* ped);
};

// Type 1106: a crew member of a police vehicle: sits in it, pursues the target by car, leaves it to chase on foot,
// patrols near it and gets back in when the target drives off.
class CTaskComplexPoliceCarCrew : public CTaskComplex {
public:
    enum : uint8_t {
        CREW_ALONE = 0x01,
        CREW_LEAVE_NEXT = 0x02,
        CREW_FIRST_STOP = 0x04,
        CREW_TARGET_WAS_IN_VEHICLE = 0x08,
    };

    CVehicleEntity* vehicle = nullptr;   // tracked
    CPedEntity* partner = nullptr;       // tracked
    CPedEntity* target = nullptr;        // tracked
    CTaskTimer exitTimer;
    CTaskTimer patrolTimer;
    uint8_t flags;

    CTaskComplexPoliceCarCrew(CVehicleEntity* crewVehicle, CPedEntity* crewPartner, CPedEntity* pursued, bool alone);
    ~CTaskComplexPoliceCarCrew() override;
    CTask* Duplicate() const override
    {
        return new CTaskComplexPoliceCarCrew(vehicle, partner, target, (flags & CREW_ALONE) != 0);
    }
    int32_t GetTypeId() const override { return 1106; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    CTask* BuildChild(int32_t type, CPedEntity* ped);
    // The target sits in a vehicle other than the crew's that is farther than 10 units or moving off.
    bool TargetDrivesOff(const CPedEntity* ped) const;
    // The target is a player while the script has switched the police response off: the crew gives up at once.
    bool ChasesPlayerAgainstTheScript() const;
};

// Type 1104: the police roam that runs an owned task as its idle activity.
class CTaskComplexPolicePatrolWithTask : public CTaskComplexRoamCop {
public:
    CTaskComplexPolicePatrolWithTask(int32_t mode, uint8_t compassDirection, CTask* owned);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1104; }
};

// Type 1105: an officer goes after a criminal ped that is not a player, together with its partner: drives after it,
// forces it out of a stopped vehicle and fights it on foot, then takes the next criminal or goes back to the car.
class CTaskComplexPoliceTackleCriminal : public CTaskComplex {
public:
    static constexpr float kStopCountdown = 3.0f;

    CPedEntity* criminal = nullptr;   // tracked
    CPedEntity* officer = nullptr;    // tracked
    float stopCountdown = kStopCountdown;
    uint8_t recklessOnly;
    uint8_t targetFinished = 0;
    uint8_t leftCar = 0;
    uint8_t savedDrivingStyle = 0;
    uint8_t savedMission = 0;
    uint8_t savedCruiseSpeed = 0;
    uint8_t settingsSaved = 0;

    CTaskComplexPoliceTackleCriminal(CPedEntity* target, bool reckless);
    ~CTaskComplexPoliceTackleCriminal() override;
    CTask* Duplicate() const override { return new CTaskComplexPoliceTackleCriminal(criminal, false); }
    int32_t GetTypeId() const override { return 1105; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // Without force, a child of the type already running is kept.
    CTask* BuildChild(int32_t type, CPedEntity* ped, bool force);
    // The nearer living criminal of the officer's list (any living one while there is no current criminal).
    CPedEntity* ChooseNewTarget(CPedEntity* ped) const;
    // The last living criminal of the list other than the current one.
    CPedEntity* LastOtherCriminal(CPedEntity* ped) const;
    bool SwitchTarget(CPedEntity* ped, CPedEntity* next);
    // Orders the criminal and the other occupants of its vehicle out (or to flee with it when it is sound).
    void StopOrder(CPedEntity* ped);
};

static_assert(sizeof(CTaskSimpleArrestPed) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexArrestPed) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexPoliceChasePlayer) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexPoliceCarCrew) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexPolicePatrolWithTask) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexPoliceTackleCriminal) <= CEntityPools::kTaskSlotSize);
