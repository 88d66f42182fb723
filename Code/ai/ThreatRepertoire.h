#pragma once
#include <cstdint>

class CEvent;
class CPedEntity;
class CTask;
class CTaskComplexSmartFleeEntity;
class CVehicleEntity;
class CWorldEntity;

// The responses the threat and vehicle-occupant builders share. A builder that needs a target gets null for a
// target it cannot use (none, or not a ped where a ped is needed).
namespace threat {

constexpr int32_t kFlag2EscapePolice = 64 + 43;
constexpr int32_t kPedTypePolice = 6;

CVehicleEntity* AsVehicle(CWorldEntity* e);
// The event's chosen response type; 200 for an event without one.
int32_t ChosenType(const CEvent& event);
// The vehicle the ped sits in, or null.
CVehicleEntity* SeatOf(const CPedEntity* me);

// Types 258, 261 and 262: the nearest-attractor walk in move state 4, 6 or 7.
CTask* Wander(int32_t type);
bool IsWander(int32_t type);
// Null when the ped already crouches.
CTask* Crouch(const CPedEntity* me, int32_t ms);
CTask* CrouchLong();
CTask* Flee(CWorldEntity* t, uint8_t k = 0, float distance = 60.0f);
CTaskComplexSmartFleeEntity* SmartFlee(CWorldEntity* t, uint8_t k = 0, float distance = 60.0f);
CTask* SmartFleeMode4(CWorldEntity* t);
CTask* Escape(CWorldEntity* t);
// The ped's escape-from-police flag.
bool EscapesPolice(const CPedEntity* me);
// The flag set and the target a police ped.
bool EscapesFrom(const CPedEntity* me, CWorldEntity* t);
CTask* EscapeOrSmartFlee(const CPedEntity* me, CWorldEntity* t);
// Only for the driver of the vehicle the ped sits in.
CTask* DriveAway(const CPedEntity* me);
CTask* Attack(CWorldEntity* t, int32_t durationMs = -1);
CTask* SeekAndAttack(CWorldEntity* t);
CTask* Tackle(CWorldEntity* t, bool reckless);
// A ped that is no mission ped holds a melee weapon against a target ped that does not.
bool Outgunned(const CPedEntity* me, CWorldEntity* t);
bool IsPlayerPed(CWorldEntity* t);
// The script task list named by the ped's mind when its entry has steps.
CTask* ScriptTaskList(const CPedEntity* me);
void Say178(CPedEntity* me);

} // namespace threat
