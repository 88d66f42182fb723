#pragma once
#include <cstdint>

#include "Code/ai/Event.h"
#include "Code/ai/PedDamageInfo.h"

class CTask;
struct C2dEffect;
class CInterior;
struct CInteriorInfoPoint;

// Type id, priority and pool copy of a plain event class.
#define VRX_EVENT_PLAIN(cls, type, priority)                                                                          \
    int32_t TypeId() const override { return type; }                                                                 \
    int32_t PriorityLevel() const override { return priority; }                                                      \
    CEvent* Copy() const override { return new cls(*this); }

// Type id, priority and pool body copy of an editable event class.
#define VRX_EVENT_EDITABLE(cls, type, priority)                                                                       \
    int32_t TypeId() const override { return type; }                                                                 \
    int32_t PriorityLevel() const override { return priority; }                                                      \
    CEventEditableResponse* CopyBody() const override { return new cls(*this); }

// ---- Abstract bases ----

// Another entity a ped has noticed. It concerns living peds outside the entity's squad; against an event of its own
// type, one about a player outranks one about anybody else.
class CEventWithEntity : public CEventEditableResponse {
public:
    explicit CEventWithEntity(CWorldEntity* entity) : entity(entity) {}
    CWorldEntity* SourceEntity() const override { return entity; }
    bool ConcernsPed(CPedEntity* ped) const override;
    // Not about a member; a liked or respected ped (38, 39) also not about the ped the squad greeted last, nor for a
    // squad led by a player, nor about a member of the player's squad.
    bool ConcernsSquad(CPedSquad* squad) const override;
    bool Outranks(const CEvent& other) const override;
    bool RestartsOnRepeat() const override { return true; }
    CEventRef entity;
};

// Whether the effect is an attractor effect (type 3) among the 2D effects of the entity's model.
bool IsAttractorEffectOfEntity(const C2dEffect* effect, const CWorldEntity* entity);

// A vehicle harmed by an attacker with a weapon type.
class CEventVehicleHarmed : public CEventEditableResponse {
public:
    CEventVehicleHarmed(CWorldEntity* vehicle, CWorldEntity* attacker, int32_t weaponType)
        : vehicle(vehicle), attacker(attacker), weaponType(weaponType)
    {
    }
    int32_t PriorityLevel() const override { return 49; }
    float SoundLevel() const override { return 55.0f; }
    // Only the driver of a vehicle that has one; otherwise the occupants of the harmed vehicle.
    bool ConcernsPed(CPedEntity* ped) const override;
    // The attacker, or its driver when the attacker is a driven vehicle.
    CWorldEntity* SourceEntity() const override;
    // A player ped, or a vehicle the current player drives.
    bool IsPlayerCrime() const override;
    void ReportPlayerCrime(CPedEntity* witness) override;
    CEventRef vehicle;
    CEventRef attacker;
    int32_t weaponType;
};

// Something a squad is told about one of its peds.
class CEventAboutSquad : public CEventEditableResponse {
public:
    CEventAboutSquad(int32_t kind, CWorldEntity* ped) : kind(kind), ped(ped) {}
    // These reach squads only: a player's squad whose followers are all in the leader's area.
    bool ConcernsPed(CPedEntity*) const override { return false; }
    bool ConcernsSquad(CPedSquad* squad) const override;
    bool Outranks(const CEvent&) const override { return true; }
    CWorldEntity* SourceEntity() const override { return ped; }
    int32_t kind;
    CEventRef ped;
};

// ---- Contact events ----
// The normal of a contact points from the obstacle toward the ped; the move state is the walk move state of the ped
// whose collision raised the event (1 when it was not walking to a point).

// A vehicle touched. The forced flag makes the raised event concern the ped whatever else holds; copies drop it.
class CEventVehicleContact : public CEvent {
public:
    CEventVehicleContact(int16_t pieceId, CWorldEntity* vehicle, const CVec3& normal, const CVec3& point,
                         uint8_t moveState, int16_t forced, float impact)
        : pieceId(pieceId), forced(forced), impact(impact), other(vehicle), normal(normal), point(point),
          moveState(moveState)
    {
    }
    CEventVehicleContact(const CEventVehicleContact& o)
        : CEvent(o), pieceId(o.pieceId), forced(0), impact(o.impact), other(o.other), normal(o.normal),
          point(o.point), moveState(o.moveState)
    {
    }
    VRX_EVENT_PLAIN(CEventVehicleContact, 1, 58)
    bool ConcernsPed(CPedEntity* ped) const override;
    bool Outranks(const CEvent&) const override { return true; }
    int16_t pieceId;
    int16_t forced;
    float impact;
    CEventRef other;
    CVec3 normal;
    CVec3 point;
    uint8_t moveState;
    uint8_t spare = 0;
};

// Another ped touched; the other move state is that ped's.
class CEventPedContact : public CEvent {
public:
    CEventPedContact(int16_t pieceId, CWorldEntity* otherPed, const CVec3& normal, const CVec3& point,
                     int16_t moveState, int16_t otherMoveState, float impact)
        : pieceId(pieceId), impact(impact), other(otherPed), normal(normal), point(point), moveState(moveState),
          otherMoveState(otherMoveState)
    {
    }
    VRX_EVENT_PLAIN(CEventPedContact, 2, 60)
    bool ConcernsPed(CPedEntity* ped) const override;
    // Above every collision-class event; the default against the others.
    bool Outranks(const CEvent& other) const override;
    int16_t pieceId;
    float impact;
    CEventRef other;
    CVec3 normal;
    CVec3 point;
    int16_t moveState;
    int16_t otherMoveState;
};

// A non-player ped touched by the player.
class CEventKind3 : public CEventPedContact {
public:
    using CEventPedContact::CEventPedContact;
    VRX_EVENT_PLAIN(CEventKind3, 3, 60)
};

// The player touched a ped; received by the player.
class CEventKind4 : public CEventPedContact {
public:
    using CEventPedContact::CEventPedContact;
    VRX_EVENT_PLAIN(CEventKind4, 4, 60)
};

// An object touched.
class CEventObjectContact : public CEvent {
public:
    CEventObjectContact(int16_t pieceId, CWorldEntity* object, const CVec3& normal, const CVec3& point,
                        int16_t moveState, float impact)
        : pieceId(pieceId), moveState(moveState), impact(impact), other(object), normal(normal), point(point)
    {
    }
    VRX_EVENT_PLAIN(CEventObjectContact, 5, 57)
    bool ConcernsPed(CPedEntity* ped) const override;
    bool Outranks(const CEvent&) const override { return true; }
    // The ped walks straight into it: the horizontal normal against the ped's forward direction.
    bool IsFacing(const CPedEntity* ped) const;
    int16_t pieceId;
    int16_t moveState;
    float impact;
    CEventRef other;
    CVec3 normal;
    CVec3 point;
};

// A building touched.
class CEventBuildingContact : public CEvent {
public:
    CEventBuildingContact(int16_t pieceId, CWorldEntity* building, const CVec3& normal, const CVec3& point,
                          int16_t moveState, float impact)
        : pieceId(pieceId), moveState(moveState), impact(impact), other(building), normal(normal), point(point)
    {
    }
    VRX_EVENT_PLAIN(CEventBuildingContact, 6, 59)
    bool ConcernsPed(CPedEntity* ped) const override;
    bool Outranks(const CEvent& o) const override { return o.TypeId() != TypeId(); }
    bool RestartsOnRepeat() const override { return true; }
    // As IsFacing of the object contact, with a wider cone.
    bool IsHeadOn(const CPedEntity* ped) const;
    // Something to walk round rather than a wall: flagged so, or small by its model's bounding box.
    bool IsSmallObstacle() const;
    int16_t pieceId;
    int16_t moveState;
    float impact;
    CEventRef other;
    CVec3 normal;
    CVec3 point;
};

// ---- Table classes ----

class CEventPulledOutOfVehicle : public CEventEditableResponse {
public:
    CEventPulledOutOfVehicle(CWorldEntity* puller, CWorldEntity* vehicle, uint8_t wasDriver)
        : puller(puller), vehicle(vehicle), wasDriver(wasDriver)
    {
    }
    VRX_EVENT_EDITABLE(CEventPulledOutOfVehicle, 7, 40)
    bool ConcernsPed(CPedEntity* ped) const override;
    bool ConcernsSquad(CPedSquad* squad) const override;
    CWorldEntity* SourceEntity() const override { return puller; }
    float SoundLevel() const override { return 100.0f; }
    CEventRef puller;
    CEventRef vehicle;
    uint8_t wasDriver;
};

class CEventKind10 : public CEvent {
public:
    explicit CEventKind10(uint8_t flag);
    VRX_EVENT_PLAIN(CEventKind10, 10, 73)
    bool ConcernsPed(CPedEntity*) const override { return true; }
    uint8_t flag;
    uint32_t time;   // game time at construction; copies keep it
};

// A dead ped seen. It concerns a living ped within 20 units, or only 8 units ahead when the body's close-notice flag
// is set; never a body in water or one the ped looks at already.
class CEventDeadBody : public CEventEditableResponse {
public:
    CEventDeadBody(CWorldEntity* deadPed, uint8_t flag, int32_t value) : deadPed(deadPed), flag(flag), value(value) {}
    VRX_EVENT_EDITABLE(CEventDeadBody, 11, 15)
    bool ConcernsPed(CPedEntity* ped) const override;
    CWorldEntity* SourceEntity() const override { return deadPed; }
    float SoundLevel() const override { return 60.0f; }
    CEventRef deadPed;
    uint8_t flag;
    int32_t value;
};

class CEventVehicleComing : public CEventEditableResponse {
public:
    explicit CEventVehicleComing(CWorldEntity* vehicle) : vehicle(vehicle) {}
    VRX_EVENT_EDITABLE(CEventVehicleComing, 12, 51)
    bool ConcernsPed(CPedEntity* ped) const override;
    CWorldEntity* SourceEntity() const override;
    float SoundLevel() const override { return 100.0f; }
    CEventRef vehicle;
};

// A ped coming the way a walking ped goes: the walker's target point and its move state as the flag (1, standing,
// disables the event).
class CEventPedComing : public CEventEditableResponse {
public:
    CEventPedComing(CWorldEntity* ped, const CVec3& position, int32_t flag) : position(position), ped(ped), flag(flag)
    {
    }
    VRX_EVENT_EDITABLE(CEventPedComing, 13, 28)
    bool ConcernsPed(CPedEntity* p) const override;
    // Above every collision-class event; the default against the others.
    bool Outranks(const CEvent& other) const override;
    CWorldEntity* SourceEntity() const override { return ped; }
    CVec3 position;
    CEventRef ped;
    int32_t flag;
};

// A ped struck by a vehicle; a player at the wheel commits a crime.
class CEventKind14 : public CEvent {
public:
    CEventKind14(CWorldEntity* ped, CWorldEntity* vehicle) : ped(ped), vehicle(vehicle) {}
    VRX_EVENT_PLAIN(CEventKind14, 14, 14)
    bool ConcernsPed(CPedEntity* ped) const override;
    bool IsPlayerCrime() const override;
    void ReportPlayerCrime(CPedEntity* witness) override;
    float SoundLevel() const override { return 100.0f; }
    CEventRef ped;
    CEventRef vehicle;
};

// A shot: who fired it, where it started and ended, and whether it was silenced (then it makes no sound).
class CEventShotFired : public CEventEditableResponse {
public:
    CEventShotFired(CWorldEntity* shooter, bool silenced, const CVec3& start, const CVec3& end)
        : source(shooter), shotStart(start), shotEnd(end), silenced(silenced ? 1 : 0)
    {
    }
    VRX_EVENT_EDITABLE(CEventShotFired, 15, 35)
    CWorldEntity* SourceEntity() const override { return source; }
    float SoundLevel() const override { return silenced ? 0.0f : 160.0f; }
    bool ConcernsPed(CPedEntity* ped) const override;
    bool IsPlayerCrime() const override;
    void ReportPlayerCrime(CPedEntity*) override {}
    // A player's shot outranks a non-player's shot; other events by priority.
    bool Outranks(const CEvent& other) const override;
    bool RestartsOnRepeat() const override { return true; }
    CEventRef source;
    CVec3 shotStart;
    CVec3 shotEnd;
    uint8_t silenced;
};

// Someone got into a cop's car: the cop whose car it is, while he sits in it.
class CEventPoliceCarEntered : public CEvent {
public:
    CEventPoliceCarEntered(CWorldEntity* ped, CWorldEntity* vehicle) : ped(ped), vehicle(vehicle) {}
    VRX_EVENT_PLAIN(CEventPoliceCarEntered, 16, 38)
    bool ConcernsPed(CPedEntity* ped) const override;
    CEventRef ped;
    CEventRef vehicle;
};

// Someone boarding the vehicle the ped sits in.
class CEventVehicleBoarded : public CEventEditableResponse {
public:
    CEventVehicleBoarded(CWorldEntity* boarder, CWorldEntity* vehicle, int32_t doorId)
        : boarder(boarder), vehicle(vehicle), doorId(doorId)
    {
    }
    VRX_EVENT_EDITABLE(CEventVehicleBoarded, 17, 39)
    bool ConcernsPed(CPedEntity* ped) const override;
    CWorldEntity* SourceEntity() const override { return boarder; }
    float SoundLevel() const override { return 60.0f; }
    CEventRef boarder;
    CEventRef vehicle;
    int32_t doorId;
};

class CEventKind18 : public CEvent {
public:
    CEventKind18() = default;
    VRX_EVENT_PLAIN(CEventKind18, 18, 74)
    bool ConcernsPed(CPedEntity* ped) const override;
};

class CEventTalkPartner : public CEvent {
public:
    CEventTalkPartner(uint8_t flag, CWorldEntity* partner) : flag(flag), partner(partner) {}
    VRX_EVENT_PLAIN(CEventTalkPartner, 19, 5)
    bool ConcernsPed(CPedEntity* ped) const override;
    uint8_t flag;
    CEventRef partner;
};

// An attractive ped seen. Two peds that both run partner tasks matter only when the tasks differ.
class CEventKind20 : public CEventEditableResponse {
public:
    explicit CEventKind20(CWorldEntity* ped) : ped(ped) {}
    VRX_EVENT_EDITABLE(CEventKind20, 20, 4)
    bool ConcernsPed(CPedEntity* p) const override;
    CEventRef ped;
};

class CEventAttractiveVehicle : public CEvent {
public:
    explicit CEventAttractiveVehicle(CWorldEntity* vehicle) : vehicle(vehicle) {}
    VRX_EVENT_PLAIN(CEventAttractiveVehicle, 21, 3)
    bool ConcernsPed(CPedEntity* ped) const override;
    CEventRef vehicle;
};

class CEventKind25 : public CEvent {
public:
    explicit CEventKind25(CWorldEntity* entity) : entity(entity) {}
    VRX_EVENT_PLAIN(CEventKind25, 25, 1)
    bool ConcernsPed(CPedEntity* ped) const override;
    CEventRef entity;
};

class CEventKind26 : public CEvent {
public:
    explicit CEventKind26(CWorldEntity* entity) : entity(entity) {}
    VRX_EVENT_PLAIN(CEventKind26, 26, 2)
    bool ConcernsPed(CPedEntity* ped) const override;
    CEventRef entity;
};

// An attractor to use: the effect record and the entity carrying it (none for a script-created effect). Unless
// forced, the attractor's use chance decides, and a ped that passes it may only glance at the attractor by its look
// chance.
class CEventAttractor : public CEventEditableResponse {
public:
    CEventAttractor(const C2dEffect* effect, CWorldEntity* entity, uint8_t forced = 0)
        : effect(effect), entity(entity), forced(forced)
    {
    }
    VRX_EVENT_EDITABLE(CEventAttractor, 27, 0)
    bool ConcernsPed(CPedEntity* ped) const override;
    const C2dEffect* effect;
    CEventRef entity;
    uint8_t forced;
};

class CEventKind28 : public CEvent {
public:
    explicit CEventKind28(CWorldEntity* vehicle) : vehicle(vehicle) {}
    VRX_EVENT_PLAIN(CEventKind28, 28, 7)
    bool ConcernsPed(CPedEntity* ped) const override;
    CEventRef vehicle;
};

// A ped aiming a gun at the ped. A cop that finds it concerning reports the player each time.
class CEventKind31 : public CEventEditableResponse {
public:
    explicit CEventKind31(CWorldEntity* ped) : ped(ped) {}
    VRX_EVENT_EDITABLE(CEventKind31, 31, 50)
    bool ConcernsPed(CPedEntity* p) const override;
    bool IsPlayerCrime() const override;
    void ReportPlayerCrime(CPedEntity*) override {}
    // About a player: above a hit, a hated or a respected ped from another source.
    bool Outranks(const CEvent& other) const override;
    CWorldEntity* SourceEntity() const override { return ped; }
    CEventRef ped;
};

// The ped falls.
class CEventKind33 : public CEvent {
public:
    CEventKind33() = default;
    VRX_EVENT_PLAIN(CEventKind33, 33, 61)
    bool ConcernsPed(CPedEntity* ped) const override;
};

// The vehicle was wrecked. The first question notes in the leaving flag whether the ped is getting out.
class CEventVehicleWrecked : public CEvent {
public:
    explicit CEventVehicleWrecked(CWorldEntity* vehicle) : vehicle(vehicle) {}
    VRX_EVENT_PLAIN(CEventVehicleWrecked, 35, 72)
    bool ConcernsPed(CPedEntity* ped) const override;
    CEventRef vehicle;
    mutable uint8_t leaving = 0;
};

// Tells a ped to respond to an entity (a hated ped well seen, a chased driver, the player) with the task type the
// sender writes into the response, or with what the decision tables choose when the sender leaves it at 200. A
// posted copy keeps the response; the entity reads null once it is deleted.
class CEventKind36 : public CEventWithEntity {
public:
    explicit CEventKind36(CWorldEntity* entity) : CEventWithEntity(entity) {}
    CEventKind36(CWorldEntity* entity, int16_t response) : CEventWithEntity(entity)
    {
        responseTaskType = response;
    }
    VRX_EVENT_EDITABLE(CEventKind36, 36, 26)
};

// A disliked ped.
class CEventKind37 : public CEventWithEntity {
public:
    using CEventWithEntity::CEventWithEntity;
    VRX_EVENT_EDITABLE(CEventKind37, 37, 24)
};

// A liked ped.
class CEventKind38 : public CEventWithEntity {
public:
    using CEventWithEntity::CEventWithEntity;
    VRX_EVENT_EDITABLE(CEventKind38, 38, 22)
};

// A respected ped.
class CEventKind39 : public CEventWithEntity {
public:
    using CEventWithEntity::CEventWithEntity;
    VRX_EVENT_EDITABLE(CEventKind39, 39, 23)
};

class CEventKind41 : public CEventVehicleHarmed {
public:
    using CEventVehicleHarmed::CEventVehicleHarmed;
    VRX_EVENT_EDITABLE(CEventKind41, 41, 49)
};

class CEventKind43 : public CEventEditableResponse {
public:
    explicit CEventKind43(CWorldEntity* vehicle) : vehicle(vehicle) {}
    VRX_EVENT_EDITABLE(CEventKind43, 43, 37)
    bool ConcernsPed(CPedEntity* ped) const override;
    CWorldEntity* SourceEntity() const override;
    float SoundLevel() const override { return 55.0f; }
    CEventRef vehicle;
};

// An object in a walking ped's way; the flag is the walker's move state (1 disables the event).
class CEventKind44 : public CEventEditableResponse {
public:
    CEventKind44(CWorldEntity* entity, int32_t flag) : entity(entity), flag(flag) {}
    VRX_EVENT_EDITABLE(CEventKind44, 44, 27)
    bool ConcernsPed(CPedEntity* ped) const override;
    bool Outranks(const CEvent&) const override { return true; }
    CEventRef entity;
    int32_t flag;
};

class CEventKind45 : public CEvent {
public:
    explicit CEventKind45(CWorldEntity* entity) : entity(entity) {}
    VRX_EVENT_PLAIN(CEventKind45, 45, 18)
    bool ConcernsPed(CPedEntity* ped) const override;
    CEventRef entity;
};

// A fire on a walking ped's route: its position and strength, the radius to keep from it, and the walker's move
// state (1, standing, disables the event).
class CEventKind46 : public CEventEditableResponse {
public:
    CEventKind46(const CVec3& position, int32_t moveState, float strength)
        : position(position), strength(strength), radius(RadiusFor(strength)), moveState(moveState)
    {
    }
    CEventKind46(const CEventKind46& o)
        : CEventEditableResponse(o), position(o.position), strength(o.strength), radius(RadiusFor(o.strength)),
          moveState(o.moveState)
    {
    }
    VRX_EVENT_EDITABLE(CEventKind46, 46, 31)
    bool ConcernsPed(CPedEntity* ped) const override;
    static float RadiusFor(float strength) { return strength < 1.0f ? 1.05f : strength < 2.0f ? 1.35f : 1.85f; }
    CVec3 position;
    float strength;
    float radius;
    int32_t moveState;
};

// An event for a squad: the ped on whose behalf the squad hears it and the wrapped event, owned.
class CEventForGroup : public CEvent {
public:
    // The types that only squads answer; they rank above everything else a squad hears.
    static bool IsSquadOnlyType(int32_t type);

    CEventForGroup(CWorldEntity* sourcePed, CEvent* wrapped) : sourcePed(sourcePed), wrapped(wrapped) {}
    CEventForGroup(const CEventForGroup&) = delete;
    ~CEventForGroup() override { delete wrapped; }
    int32_t TypeId() const override { return 47; }
    int32_t PriorityLevel() const override { return 41; }
    // Null when the wrapped event cannot be copied either: a wrapper always holds an event.
    CEvent* Copy() const override;
    bool ConcernsPed(CPedEntity*) const override { return false; }
    bool ConcernsSquad(CPedSquad* squad) const override;
    float SoundLevel() const override { return 100.0f; }
    // Whether this wrapper takes the place of the squad's current one.
    bool OutranksForSquad(const CEventForGroup& other) const;
    CEventRef sourcePed;
    CEvent* wrapped;

private:
    CEventForGroup(const CEventForGroup& other, CEvent* wrappedCopy)
        : CEvent(other), sourcePed(other.sourcePed), wrapped(wrappedCopy)
    {
    }
};

// An attractor of the linked kind, posted only to the nearest ped that could use it.
class CEventKind48 : public CEventAttractor {
public:
    using CEventAttractor::CEventAttractor;
    VRX_EVENT_EDITABLE(CEventKind48, 48, 0)
};

class CEventKind50 : public CEventEditableResponse {
public:
    CEventKind50() = default;
    VRX_EVENT_EDITABLE(CEventKind50, 50, 33)
    bool ConcernsPed(CPedEntity* ped) const override;
};

class CEventKind51 : public CEventEditableResponse {
public:
    CEventKind51() = default;
    VRX_EVENT_EDITABLE(CEventKind51, 51, 34)
    bool ConcernsPed(CPedEntity* ped) const override;
};

class CEventKind52 : public CEventEditableResponse {
public:
    CEventKind52() = default;
    VRX_EVENT_EDITABLE(CEventKind52, 52, 69)
    bool ConcernsPed(CPedEntity* ped) const override;
};

class CEventKind53 : public CEventEditableResponse {
public:
    CEventKind53() = default;
    VRX_EVENT_EDITABLE(CEventKind53, 53, 68)
    bool ConcernsPed(CPedEntity* ped) const override;
};

// Reaches squads only.
class CEventKind54 : public CEventEditableResponse {
public:
    explicit CEventKind54(CWorldEntity* vehicle) : vehicle(vehicle) {}
    VRX_EVENT_EDITABLE(CEventKind54, 54, 46)
    bool ConcernsPed(CPedEntity*) const override { return false; }
    // While some follower is not seated in the vehicle, or is getting out of it.
    bool ConcernsSquad(CPedSquad* squad) const override;
    bool Outranks(const CEvent&) const override { return true; }
    bool RestartsOnRepeat() const override { return true; }
    CEventRef vehicle;
};

// Reaches squads only.
class CEventKind55 : public CEventEditableResponse {
public:
    CEventKind55() = default;
    VRX_EVENT_EDITABLE(CEventKind55, 55, 47)
    bool ConcernsPed(CPedEntity*) const override { return false; }
    // While some follower sits in the leader's vehicle or is on its way into a vehicle.
    bool ConcernsSquad(CPedSquad* squad) const override;
    bool Outranks(const CEvent&) const override { return true; }
};

// A vehicle near a walking ped's route; the flag is the walker's move state (1 disables the event).
class CEventKind56 : public CEventEditableResponse {
public:
    CEventKind56(CWorldEntity* entity, int32_t flag) : entity(entity), flag(flag) {}
    VRX_EVENT_EDITABLE(CEventKind56, 56, 29)
    bool ConcernsPed(CPedEntity* ped) const override;
    bool Outranks(const CEvent&) const override { return true; }
    CEventRef entity;
    int32_t flag;
};

// Reaches squads only.
class CEventKind57 : public CEvent {
public:
    CEventKind57() = default;
    VRX_EVENT_PLAIN(CEventKind57, 57, 48)
    bool ConcernsPed(CPedEntity*) const override { return false; }
    // While the squad answers a type-54 event.
    bool ConcernsSquad(CPedSquad* squad) const override;
    bool Outranks(const CEvent&) const override { return true; }
};

// The ped burns.
class CEventKind58 : public CEvent {
public:
    CEventKind58() = default;
    VRX_EVENT_PLAIN(CEventKind58, 58, 66)
    bool ConcernsPed(CPedEntity* ped) const override;
    float SoundLevel() const override { return 60.0f; }
};

// A fire nearby.
class CEventKind59 : public CEventEditableResponse {
public:
    explicit CEventKind59(const CVec3& position) : position(position) {}
    VRX_EVENT_EDITABLE(CEventKind59, 59, 17)
    bool ConcernsPed(CPedEntity* ped) const override;
    bool Outranks(const CEvent&) const override { return true; }
    CVec3 position;
};

// A noise made by a source: its level in dB there, and the game time and place it was made.
class CEventNoise : public CEventEditableResponse {
public:
    // Made now, at the source's current position.
    CEventNoise(CWorldEntity* source, float level);
    VRX_EVENT_EDITABLE(CEventNoise, 62, 8)
    CWorldEntity* SourceEntity() const override { return source; }
    float SoundLevel() const override { return level; }
    // Heard at 30 dB or more by a living non-player; a noise too like the one being answered is ignored.
    bool ConcernsPed(CPedEntity* ped) const override;
    bool RestartsOnRepeat() const override { return true; }
    CEventRef source;
    float level;
    int32_t time;
    CVec3 position;
};

// A hated ped, barely seen: the time and place of the sighting. A copy made while the time is -1 takes the current
// time and the entity's current position.
class CEventKind63 : public CEventWithEntity {
public:
    explicit CEventKind63(CWorldEntity* entity, int32_t time = -1, const CVec3& position = CVec3(0.0f, 0.0f, 0.0f))
        : CEventWithEntity(entity), time(time), position(position)
    {
    }
    CEventKind63(const CEventKind63& other);
    VRX_EVENT_EDITABLE(CEventKind63, 63, 25)
    // As the others of the family; a sighting of the entity the ped answers already must be 2000 ms newer and 1 unit
    // away from that one.
    bool ConcernsPed(CPedEntity* ped) const override;
    int32_t time;
    CVec3 position;
};

class CEventKind64 : public CEvent {
public:
    CEventKind64(const CVec3& first, const CVec3& second) : first(first), second(second) {}
    VRX_EVENT_PLAIN(CEventKind64, 64, 64)
    bool ConcernsPed(CPedEntity* ped) const override;
    float SoundLevel() const override { return 55.0f; }
    CVec3 first;
    CVec3 second;
};

// A ped fleeing, so that others nearby may flee too: it concerns non-players within 10 units while the fleeing ped
// answers an event with a source.
class CEventKind65 : public CEventEditableResponse {
public:
    explicit CEventKind65(CWorldEntity* ped) : ped(ped) {}
    VRX_EVENT_EDITABLE(CEventKind65, 65, 13)
    bool ConcernsPed(CPedEntity* p) const override;
    CWorldEntity* SourceEntity() const override { return ped; }
    CEventRef ped;
};

class CEventKind66 : public CEvent {
public:
    explicit CEventKind66(float value) : value(value) {}
    VRX_EVENT_PLAIN(CEventKind66, 66, 62)
    bool ConcernsPed(CPedEntity* ped) const override;
    bool Outranks(const CEvent& other) const override;
    float value;
};

// The ped a ped attacks (or arrests) went into another area: it concerns the attacker while the two stand on
// ground of different areas, or while the target goes through an entry.
class CEventKind67 : public CEvent {
public:
    explicit CEventKind67(CWorldEntity* ped) : ped(ped) {}
    VRX_EVENT_PLAIN(CEventKind67, 67, 55)
    bool ConcernsPed(CPedEntity* p) const override;
    // Above every collision-class event; the default against the others.
    bool Outranks(const CEvent& other) const override;
    CEventRef ped;
};

class CEventKind70 : public CEvent {
public:
    CEventKind70(int32_t kind, CWorldEntity* partner, uint8_t flag, float distance)
        : kind(kind), partner(partner), flag(flag), distance(distance)
    {
    }
    VRX_EVENT_PLAIN(CEventKind70, 70, 6)
    int32_t kind;
    CEventRef partner;
    uint8_t flag;
    float distance;
};

// Copies carry kind 0.
class CEventKind71 : public CEventAboutSquad {
public:
    using CEventAboutSquad::CEventAboutSquad;
    CEventKind71(const CEventKind71& other) : CEventAboutSquad(other) { kind = 0; }
    VRX_EVENT_EDITABLE(CEventKind71, 71, 44)
    // Also needs a follower without bit 5 of its second flag word.
    bool ConcernsSquad(CPedSquad* squad) const override;
};

// A cop.
class CEventKind72 : public CEventWithEntity {
public:
    using CEventWithEntity::CEventWithEntity;
    VRX_EVENT_EDITABLE(CEventKind72, 72, 21)
};

class CEventKind73 : public CEventVehicleHarmed {
public:
    using CEventVehicleHarmed::CEventVehicleHarmed;
    VRX_EVENT_EDITABLE(CEventKind73, 73, 49)
};

// The ped stands on an escalator step.
class CEventKind74 : public CEvent {
public:
    CEventKind74() = default;
    VRX_EVENT_PLAIN(CEventKind74, 74, 56)
    bool ConcernsPed(CPedEntity* ped) const override;
    bool Outranks(const CEvent& other) const override { return other.TypeId() != TypeId(); }
};

class CEventKind75 : public CEventEditableResponse {
public:
    CEventKind75(CWorldEntity* entity, float radius) : entity(entity), radius(radius) {}
    VRX_EVENT_EDITABLE(CEventKind75, 75, 20)
    // The entity, or its driver when it is a driven vehicle.
    CWorldEntity* SourceEntity() const override;
    // Peds within the radius (horizontally) of an entity that is not their own vehicle.
    bool ConcernsPed(CPedEntity* ped) const override;
    // A squad whose leader is within the radius, about a ped.
    bool ConcernsSquad(CPedSquad* squad) const override;
    CEventRef entity;
    float radius;
};

// Copies carry kind 2.
class CEventKind76 : public CEventAboutSquad {
public:
    using CEventAboutSquad::CEventAboutSquad;
    CEventKind76(const CEventKind76& other) : CEventAboutSquad(other) { kind = 2; }
    VRX_EVENT_EDITABLE(CEventKind76, 76, 45)
    bool Outranks(const CEvent&) const override { return true; }
};

// As type 67, for the squad the ped leads.
class CEventKind77 : public CEventKind67 {
public:
    using CEventKind67::CEventKind67;
    VRX_EVENT_PLAIN(CEventKind77, 77, 55)
    bool ConcernsSquad(CPedSquad* squad) const override;
    bool Outranks(const CEvent&) const override { return true; }
    bool RestartsOnRepeat() const override { return true; }
};

class CEventVehicleBurning : public CEventEditableResponse {
public:
    explicit CEventVehicleBurning(CWorldEntity* vehicle) : vehicle(vehicle) {}
    VRX_EVENT_EDITABLE(CEventVehicleBurning, 79, 54)
    // Its occupants and peds on foot within 10 units; not players, nor seated squad followers.
    bool ConcernsPed(CPedEntity* ped) const override;
    float SoundLevel() const override { return 60.0f; }
    CEventRef vehicle;
};

// The entity is tracked so that a destroyed one cannot dangle in a queued copy.
class CEventKind81 : public CEvent {
public:
    // An interior info point, its interior, the duration and whether the ped is placed on the point at once.
    CEventKind81(CInteriorInfoPoint* point, CInterior* interior, int32_t duration, uint8_t firstFlag)
        : point(point), interior(interior), duration(duration), firstFlag(firstFlag)
    {
    }
    VRX_EVENT_PLAIN(CEventKind81, 81, 9)
    bool IsStillValid(CPedEntity* ped) const override;
    CInteriorInfoPoint* point;
    CInterior* interior;
    int32_t duration;
    uint8_t firstFlag;
};

class CEventKind89 : public CEvent {
public:
    CEventKind89(CWorldEntity* entity, uint8_t flag) : entity(entity), flag(flag) {}
    VRX_EVENT_PLAIN(CEventKind89, 89, 11)
    bool IsStillValid(CPedEntity* ped) const override;
    CEventRef entity;
    uint8_t flag;
};

class CEventKind90 : public CEvent {
public:
    explicit CEventKind90(CWorldEntity* entity) : entity(entity) {}
    VRX_EVENT_PLAIN(CEventKind90, 90, 42)
    CEventRef entity;
};

class CEventKind92 : public CEvent {
public:
    CEventKind92(CWorldEntity* entity, int32_t value) : entity(entity), value(value) {}
    VRX_EVENT_PLAIN(CEventKind92, 92, 12)
    bool IsStillValid(CPedEntity* ped) const override;
    CEventRef entity;
    int32_t value;
};

// The ped's stuck watch found it hanging without ground under it.
class CEventKind93 : public CEvent {
public:
    explicit CEventKind93(CWorldEntity* ped) : ped(ped) {}
    int32_t TypeId() const override { return 93; }
    // 75 while the ped has other events waiting and is not answering one of these already, else 63.
    int32_t PriorityLevel() const override;
    CEvent* Copy() const override { return new CEventKind93(*this); }
    bool ConcernsPed(CPedEntity* p) const override;
    bool Outranks(const CEvent& other) const override;
    bool RestartsOnRepeat() const override { return true; }
    CEventRef ped;
};

class CEventKind94 : public CEvent {
public:
    explicit CEventKind94(CWorldEntity* entity) : entity(entity) {}
    VRX_EVENT_PLAIN(CEventKind94, 94, 43)
    CEventRef entity;
};


// Event type 9: a ped was hit. The dealer applies the damage into the result (or marks it handled without damage),
// picks the reaction with one of the two pickers and posts the event; copies carry the reaction and the result.
class CEventHurt : public CEventEditableResponse {
public:
    enum : uint8_t {
        HURT_FLAG_CONSTRUCTOR = 0x01,        // the flag the dealer passes
        HURT_FLAG_KNOCK_DOWN = 0x02,         // the reaction throws the ped down
        HURT_FLAG_ANIM_STARTED = 0x04,       // the dealer already started the reaction animation
        HURT_FLAG_ALWAYS = 0x08,             // set by the constructor, kept by copies
        HURT_FLAG_NO_FRIEND_INFORM = 0x10,   // not passed to nearby friends
    };
    static constexpr int32_t kAnimNone = 191;
    static constexpr int32_t kAnimRefused = 192;   // the running task refused the reaction

    CEventHurt(CWorldEntity* source, int32_t time, int32_t weaponType, int32_t bodyPart, int32_t direction,
               uint8_t flags = 0);
    VRX_EVENT_EDITABLE(CEventHurt, 9, 65)
    bool ConcernsPed(CPedEntity* ped) const override;
    bool ConcernsSquad(CPedSquad* squad) const override;
    bool IsPlayerCrime() const override;
    void ReportPlayerCrime(CPedEntity* witness) override;
    // The source; a vehicle with a driver gives the driver.
    CWorldEntity* SourceEntity() const override;
    bool Outranks(const CEvent& other) const override;
    float SoundLevel() const override { return 55.0f; }
    bool PassesToOccupants(CPedEntity* ped) const override;
    bool RestartsOnRepeat() const override { return true; }

    // Same source and same weapon type.
    bool SameAttack(const CEventHurt& other) const;
    // A fatal melee blow or a fatal head shot.
    void IsFatalBlow(bool& fatal) const;
    // Severs the body piece a fatal hit takes off.
    void Dismember(CPedEntity* ped) const;
    // Fill the reaction fields for a ped the hit killed or only hurt; with askTask the ped's running task may refuse
    // the reaction.
    void ChooseDeathReaction(CPedEntity* ped, bool askTask);
    void ChooseHitReaction(CPedEntity* ped, bool askTask);
    bool KnockDown() const { return (hurtFlags & HURT_FLAG_KNOCK_DOWN) != 0; }
    bool AnimStarted() const { return (hurtFlags & HURT_FLAG_ANIM_STARTED) != 0; }
    void SetAnimStarted() { hurtFlags |= HURT_FLAG_ANIM_STARTED; }

    CEventRef source;
    int32_t time;          // game ms of the hit, 0 when not given
    int32_t weaponType;
    int32_t bodyPart;      // 3 whole body, 9 the head, 4 to 8 other parts
    uint8_t direction;     // side hit: 0 front, 1 left, 2 back, 3 right
    uint8_t hurtFlags;
    int32_t animGroup = 0;
    int32_t animId = kAnimNone;
    float blendDelta = 8.0f;
    float animSpeed = 1.0f;
    CPedDamageResult result;

private:
    bool RefusedByCurrentTask(CPedEntity* ped) const;
    void Refuse();
};

VRX_EVENT_FITS(CEventVehicleContact);
VRX_EVENT_FITS(CEventPedContact);
VRX_EVENT_FITS(CEventKind3);
VRX_EVENT_FITS(CEventKind4);
VRX_EVENT_FITS(CEventObjectContact);
VRX_EVENT_FITS(CEventBuildingContact);
VRX_EVENT_FITS(CEventPulledOutOfVehicle);
VRX_EVENT_FITS(CEventKind10);
VRX_EVENT_FITS(CEventDeadBody);
VRX_EVENT_FITS(CEventVehicleComing);
VRX_EVENT_FITS(CEventPedComing);
VRX_EVENT_FITS(CEventKind14);
VRX_EVENT_FITS(CEventShotFired);
VRX_EVENT_FITS(CEventPoliceCarEntered);
VRX_EVENT_FITS(CEventVehicleBoarded);
VRX_EVENT_FITS(CEventKind18);
VRX_EVENT_FITS(CEventTalkPartner);
VRX_EVENT_FITS(CEventKind20);
VRX_EVENT_FITS(CEventAttractiveVehicle);
VRX_EVENT_FITS(CEventKind25);
VRX_EVENT_FITS(CEventKind26);
VRX_EVENT_FITS(CEventAttractor);
VRX_EVENT_FITS(CEventKind28);
VRX_EVENT_FITS(CEventKind31);
VRX_EVENT_FITS(CEventKind33);
VRX_EVENT_FITS(CEventVehicleWrecked);
VRX_EVENT_FITS(CEventKind36);
VRX_EVENT_FITS(CEventKind37);
VRX_EVENT_FITS(CEventKind38);
VRX_EVENT_FITS(CEventKind39);
VRX_EVENT_FITS(CEventKind41);
VRX_EVENT_FITS(CEventKind43);
VRX_EVENT_FITS(CEventKind44);
VRX_EVENT_FITS(CEventKind45);
VRX_EVENT_FITS(CEventKind46);
VRX_EVENT_FITS(CEventForGroup);
VRX_EVENT_FITS(CEventKind48);
VRX_EVENT_FITS(CEventKind50);
VRX_EVENT_FITS(CEventKind51);
VRX_EVENT_FITS(CEventKind52);
VRX_EVENT_FITS(CEventKind53);
VRX_EVENT_FITS(CEventKind54);
VRX_EVENT_FITS(CEventKind55);
VRX_EVENT_FITS(CEventKind56);
VRX_EVENT_FITS(CEventKind57);
VRX_EVENT_FITS(CEventKind58);
VRX_EVENT_FITS(CEventKind59);
VRX_EVENT_FITS(CEventNoise);
VRX_EVENT_FITS(CEventKind63);
VRX_EVENT_FITS(CEventKind64);
VRX_EVENT_FITS(CEventKind65);
VRX_EVENT_FITS(CEventKind66);
VRX_EVENT_FITS(CEventKind67);
VRX_EVENT_FITS(CEventKind70);
VRX_EVENT_FITS(CEventKind71);
VRX_EVENT_FITS(CEventKind72);
VRX_EVENT_FITS(CEventKind73);
VRX_EVENT_FITS(CEventKind74);
VRX_EVENT_FITS(CEventKind75);
VRX_EVENT_FITS(CEventKind76);
VRX_EVENT_FITS(CEventKind77);
VRX_EVENT_FITS(CEventVehicleBurning);
VRX_EVENT_FITS(CEventKind81);
VRX_EVENT_FITS(CEventKind89);
VRX_EVENT_FITS(CEventKind90);
VRX_EVENT_FITS(CEventKind92);
VRX_EVENT_FITS(CEventKind93);
VRX_EVENT_FITS(CEventKind94);
VRX_EVENT_FITS(CEventHurt);
