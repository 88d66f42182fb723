#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;
class CPedEntity;

// INTERIM: the event base of the events Parts: only its type; events are not pooled yet.
class CEvent {
public:
    CEvent() = default;
    virtual ~CEvent() = default;
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;
    virtual int32_t GetEventType() const = 0;
};

// INTERIM: event type 36, posted when every ped turns on the player: a source entity and a 16-bit value.
class CEventKind36 : public CEvent {
public:
    CEventKind36(CWorldEntity* source, int16_t value) : source(source), value(value) {}
    int32_t GetEventType() const override { return 36; }
    CWorldEntity* source;
    int16_t value;
};

// INTERIM: the result record of a hit: health and armour lost and whether the hit killed the ped.
struct CPedDamageResult {
    float healthLost = 0.0f;
    float armourLost = 0.0f;
    uint8_t killed = 0;
};

// INTERIM: event type 9, a hit on a ped: source, time, weapon type, body part, direction quadrant and a flag, the
// result of the damage, the first-hand flag of an editable event (0 on copies handed on to others), and the
// knock-down animation the hit asks for (anim id -1 none, its blend delta and speed, and whether it was started).
class CEventHurt : public CEvent {
public:
    CEventHurt(CWorldEntity* source, uint32_t time, int32_t weaponType, int32_t bodyPart, int32_t direction,
               uint8_t flag = 0)
        : source(source), time(time), weaponType(weaponType), bodyPart(bodyPart), direction(direction), flag(flag)
    {
    }
    int32_t GetEventType() const override { return 9; }
    // INTERIM: every hit concerns a living ped.
    bool ConcernsPed(const CPedEntity* ped) const;
    // Set when the damage the event reports was not applied to the ped.
    bool damageNotApplied = false;
    CWorldEntity* source;
    uint32_t time;
    int32_t weaponType;
    int32_t bodyPart;
    int32_t direction;
    uint8_t flag;
    CPedDamageResult result;
    uint8_t isFirstHand = 1;
    int32_t animId = -1;
    float animBlendDelta = 0.0f;
    float animSpeed = 1.0f;
    uint8_t animStarted = 0;
};

// INTERIM: event type 62, a noise of a level in dB made by a source entity at a point.
class CEventNoise : public CEvent {
public:
    CEventNoise(CWorldEntity* source, const CVec3& point, float level) : source(source), point(point), level(level) {}
    int32_t GetEventType() const override { return 62; }
    CWorldEntity* source;
    CVec3 point;
    float level;
};

// INTERIM: event type 66, the ped is in water, with a float value.
class CEventKind66 : public CEvent {
public:
    explicit CEventKind66(float value) : value(value) {}
    int32_t GetEventType() const override { return 66; }
    float value;
};

// INTERIM: event type 41, a vehicle harmed by an attacker's weapon: the vehicle, attacker and weapon type.
class CEventVehicleDamagedByWeapon : public CEvent {
public:
    CEventVehicleDamagedByWeapon(CWorldEntity* vehicle, CWorldEntity* attacker, int32_t weaponType)
        : vehicle(vehicle), attacker(attacker), weaponType(weaponType)
    {
    }
    int32_t GetEventType() const override { return 41; }
    CWorldEntity* vehicle;
    CWorldEntity* attacker;
    int32_t weaponType;
};

// INTERIM: event type 35, the vehicle the ped is in was wrecked.
class CEventVehicleWrecked : public CEvent {
public:
    explicit CEventVehicleWrecked(CWorldEntity* vehicle) : vehicle(vehicle) {}
    int32_t GetEventType() const override { return 35; }
    CWorldEntity* vehicle;
};
