#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/tasks/Task.h"

class CWorldEntity;

// Type 912, the roam family: what an ordinary ped does when nothing else claims it. The ped walks from footpath node
// to footpath node in a compass direction, may turn at junctions, waits or looks before road crossings, scratches its
// head at dead ends and crowded nodes, and first leaves a vehicle it sits in. A roam never ends by itself.
class CTaskComplexRoam : public CTaskComplex {
public:
    enum : uint8_t {
        ROAM_HABITS = 0x01,             // random turns at junctions, waits at road crossings
        ROAM_DIRECTION_CHANGED = 0x02,
        ROAM_PATH_COPIED = 0x04,
        ROAM_CROWDED_AHEAD = 0x08,      // scratch the head at the next step
    };
    enum VariantKind : int32_t {
        KIND_NORMAL = 0,
        KIND_COP = 1,
        KIND_MEDIC = 2,
        KIND_CRIMINAL = 3,
        KIND_TIMED = 4,
        KIND_SHOP = 5,
        KIND_FLEE = 6,
        KIND_PROSTITUTE = 7,
    };
    static constexpr float kNodeRadius = 0.5f;

    int32_t moveMode;   // 4 walk, 6 run, 7 sprint; 1 stands
    uint8_t direction;  // compass 0..7, clockwise from +y
    float nodeRadius;
    CNodeAddress previousNode;
    CNodeAddress nextNode;
    int32_t lastTurnFrame = 0;
    uint8_t flags;      // bits 4-7 belong to the variants

    CTaskComplexRoam(int32_t mode, uint8_t compassDirection, bool habits, float radius);

    // The roam for the ped's type, walking in a random direction.
    static CTaskComplexRoam* CreateForPed(const CPedEntity* ped);

    int32_t GetTypeId() const override { return 912; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    virtual int32_t GetVariantKind() const = 0;
    // The variant's look around, every frame from the supervision.
    virtual void ScanSurroundings(CPedEntity* ped) = 0;
    // A random turn at the junction ahead, drawn at most once a frame.
    virtual void MaybeTurnAtJunction(CPedEntity* ped);
    // One node on along the footpaths: the next node becomes the previous one and the link best matching the
    // direction gives the new next node (the current node itself when it has none) and its compass sector.
    virtual void StepToNextNode(CPedEntity* ped, int32_t heading, CNodeAddress* previous, CNodeAddress* next,
                                uint8_t* sectorOut);

    // A direction from outside: the walk restarts from the nearest node.
    void SetDirection(uint8_t compassDirection);
    // Takes over another roam's nodes and direction; the running go-to is retargeted.
    void CopyTarget(const CTaskComplexRoam& other);
    // Squared distance from the entity to the nearer of the two nodes (999999.0 for a missing one).
    float RouteDistanceSquared(const CWorldEntity* entity) const;

    bool IsNodeCrowded(CPedEntity* ped, CNodeAddress node) const;
    // Stops the go-to short of a crowded next node and notes whether the node after it is crowded too.
    void CheckCrowdedNode(CPedEntity* ped);
    // The point a go-to aims for: the node spread by the ped's seed, 1.0 up.
    static CVec3 GoToPoint(const CPedEntity* ped, CNodeAddress node);
    // The children by type: 900, 225, 227, 421, 704, 719, and 244 the dead-end list.
    CTask* BuildChild(CPedEntity* ped, int32_t type);

    bool HasHabits() const { return (flags & ROAM_HABITS) != 0; }
};

// Kind 0: ped types without a variant of their own.
class CTaskComplexRoamNormal : public CTaskComplexRoam {
public:
    CTaskTimer scanTimer;
    int32_t nextScanTime = 0;   // game ms

    CTaskComplexRoamNormal(int32_t mode, uint8_t compassDirection, bool habits, float radius)
        : CTaskComplexRoam(mode, compassDirection, habits, radius)
    {
    }
    CTask* Duplicate() const override;
    int32_t GetVariantKind() const override { return KIND_NORMAL; }
    void ScanSurroundings(CPedEntity* ped) override;
    void SetNextScanTime(int32_t ms) { nextScanTime = ms; }

    // The scans of a walking ped (the prostitute's roam runs them too); each answers whether it posted an event.
    // A squad with followers near the roam's next node.
    static bool ScanForGroups(CTaskComplexRoam* roam, CPedEntity* ped);
    // A roaming ped to chat with: both get a talk-partner event and stop scanning for a while.
    static bool ScanForChatPartner(CTaskComplexRoam* roam, CPedEntity* ped);
    // A costly, sound car close ahead.
    static bool ScanForAttractiveVehicle(CPedEntity* ped);
    // Every 50 ms from the next-scan time on: the three scans until one fires, which postpones the next by 100 s.
    static bool RunScans(CTaskComplexRoam* roam, CTaskTimer& timer, int32_t nextScanTime, CPedEntity* ped);
    // The ped's current primary task, when it is a roam of the kind, scans again only after 100 s.
    static void PostponeScans(CPedEntity* ped, int32_t kind);
};

// Kind 1: police officers; a patrol gives it a task to run instead of roaming.
class CTaskComplexRoamCop : public CTaskComplexRoam {
public:
    CTask* heldTask = nullptr;   // owned
    CTaskTimer scanTimer;
    int32_t nextCriminalScan = 0;
    CPedEntity* lastCriminal = nullptr;   // tracked: the ped last reported, skipped by the next scans
    CTaskTimer pursuitCooldown;

    CTaskComplexRoamCop(int32_t mode, uint8_t compassDirection, bool habits, float radius)
        : CTaskComplexRoam(mode, compassDirection, habits, radius)
    {
    }
    ~CTaskComplexRoamCop() override;
    CTask* Duplicate() const override;
    int32_t GetVariantKind() const override { return KIND_COP; }
    void ScanSurroundings(CPedEntity* ped) override;
    // An officer (ped type 6) chases the wanted player instead of roaming, and runs its held task between chases.
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // A sounding car alarm near the cop, or the player in a police vehicle, makes the player wanted.
    void CheckPlayerVehicle(CPedEntity* ped);
    // A criminal or gang member roaming close ahead is reported; true when one was.
    bool ScanForCriminals(CPedEntity* ped);
};

// Kind 2: medics; they look at nothing.
class CTaskComplexRoamMedic : public CTaskComplexRoam {
public:
    CTaskComplexRoamMedic(int32_t mode, uint8_t compassDirection, bool habits, float radius)
        : CTaskComplexRoam(mode, compassDirection, habits, radius)
    {
    }
    CTask* Duplicate() const override;
    int32_t GetVariantKind() const override { return KIND_MEDIC; }
    void ScanSurroundings(CPedEntity*) override {}
};

// Kind 3: criminals.
class CTaskComplexRoamCriminal : public CTaskComplexRoam {
public:
    CTaskTimer scanTimer;
    int32_t nextLookTime = 0;

    CTaskComplexRoamCriminal(int32_t mode, uint8_t compassDirection, bool habits, float radius)
        : CTaskComplexRoam(mode, compassDirection, habits, radius)
    {
    }
    CTask* Duplicate() const override;
    int32_t GetVariantKind() const override { return KIND_CRIMINAL; }
    void ScanSurroundings(CPedEntity* ped) override { ScanForVehicles(ped); }
    // Now and then a criminal eyes the nearest vehicle fit to get away in.
    void ScanForVehicles(CPedEntity* ped);
};

// Kind 4: a roam whose owner (gang and squad code) ends it once its time is up.
class CTaskComplexRoamTimed : public CTaskComplexRoam {
public:
    CTaskTimer timer;
    int32_t duration;   // ms

    // The timer starts at once.
    CTaskComplexRoamTimed(int32_t mode, uint8_t compassDirection, int32_t durationMs, bool habits, float radius);
    CTask* Duplicate() const override;
    int32_t GetVariantKind() const override { return KIND_TIMED; }
    void ScanSurroundings(CPedEntity*) override {}
    bool IsTimeUp();
};

// Kind 6: the roam of fleeing peds: no crossings, no random turns.
class CTaskComplexRoamFlee : public CTaskComplexRoam {
public:
    CTaskComplexRoamFlee(int32_t mode, uint8_t compassDirection, float radius)
        : CTaskComplexRoam(mode, compassDirection, false, radius)
    {
    }
    CTask* Duplicate() const override;
    int32_t GetVariantKind() const override { return KIND_FLEE; }
    void ScanSurroundings(CPedEntity*) override {}
};

// Kind 7: prostitutes.
class CTaskComplexRoamProstitute : public CTaskComplexRoam {
public:
    CTaskTimer scanTimer;
    int32_t nextScanTime = 0;
    int32_t nextCopCheck = 0;   // game ms of the next look for a client

    CTaskComplexRoamProstitute(int32_t mode, uint8_t compassDirection, bool habits, float radius)
        : CTaskComplexRoam(mode, compassDirection, habits, radius)
    {
    }
    CTask* Duplicate() const override;
    int32_t GetVariantKind() const override { return KIND_PROSTITUTE; }
    void ScanSurroundings(CPedEntity* ped) override;
    // A slow player car near a prostitute with no police around; true when a client was found.
    bool ScanForClient(CPedEntity* ped);
};

static_assert(sizeof(CTaskComplexRoamNormal) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexRoamCop) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexRoamCriminal) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexRoamTimed) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexRoamProstitute) <= CEntityPools::kTaskSlotSize);
