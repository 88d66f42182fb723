#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/Core/WorldEntity.h"
#include "Code/tasks/Task.h"

class CEntityPool;

// A route of up to 8 points, each with an anim to play there (an empty anim name: none), from a pool of its own;
// `new` yields null when the pool is full.
struct CAnimRoute {
    static constexpr int32_t kMaxPoints = 8;
    static constexpr int32_t kAnimNameSize = 24;
    static constexpr int32_t kBlockNameSize = 16;
    // The saved form: the count, 8 entries of both names, then all 8 points.
    static constexpr int32_t kRecordSize = 4 + kMaxPoints * (kAnimNameSize + kBlockNameSize) + kMaxPoints * 12;

    struct Entry {
        char animName[kAnimNameSize];
        char blockName[kBlockNameSize];
    };

    int32_t count = 0;
    Entry entries[kMaxPoints] = {};
    CVec3 points[kMaxPoints];

    // Takes at most 8 entries (a negative count as none) and keeps both names of each entry terminated.
    void CopyFrom(const CAnimRoute& other);
    bool HasAnim(int32_t i) const { return entries[i].animName[0] != '\0'; }
    // Reverses the points together with their names.
    void Reverse();
    void ToRecord(uint8_t* out) const;
    void FromRecord(const uint8_t* in);

    static void* operator new(size_t) noexcept;
    static void operator delete(void* block);
};

class CAnimRoutePool {
public:
    static constexpr int32_t kCount = 64;
    static CEntityPool& Get();
};

// Type 931: walks a route like the point route and plays the anim of each point that has one before the next leg.
// After an interruption it goes back to the route by the footpath route.
class CTaskComplexPointRouteWithAnims : public CTaskComplex {
public:
    enum : uint8_t {
        ANIM_ROUTE_RESTART = 0x01,
        ANIM_ROUTE_RETURN = 0x02,   // the last child agreed to abort: go back to the route
    };
    static constexpr int32_t kEnd = -1;

    int16_t routeMode;   // 0 once, 1 there and back, 2 back and forth, 3 loop
    int16_t moveMode;
    int16_t lapCount = 0;
    int16_t index = 0;
    float endRadius;
    float endSlowDown;
    CAnimRoute* route = nullptr;   // owned; none when the pool had no room
    CVec3 abortPosition{0.0f, 0.0f, 0.0f};
    uint8_t flags = ANIM_ROUTE_RESTART;

    CTaskComplexPointRouteWithAnims(int32_t mode, const CAnimRoute* points, int32_t routeMode, float endRadius,
                                    float endSlowDown);
    ~CTaskComplexPointRouteWithAnims() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 931; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    // Type id, move mode (int16), the route record, route mode (int16), end radius, end slow-down distance.
    void WriteSave() const override;
    static CTask* ReadSave();
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    int32_t PointCount() const { return route ? route->count : 0; }
    const CVec3& Point(int32_t i) const;
    int32_t NextStepType();
    CTask* BuildChild(CPedEntity* ped, int32_t type);
    void ReverseRoute();

private:
    void ChooseStartIndex(CPedEntity* ped);
    CTask* Advance(CPedEntity* ped);
};

// Type 932: walks a ped through the door of an entry-exit: it lines up in front of the door, then walks through with
// the partial door anim. A player's controls stay held off.
class CTaskComplexGoThroughEntryExit : public CTaskComplex {
public:
    enum : uint8_t {
        DOOR_MODE = 0x01,
        SECOND_LEG = 0x02,
    };
    static constexpr int32_t kGiveUpMs = 1000;
    static constexpr uint16_t kPadDoorBit = 0x0008;

    CWorldEntity* door = nullptr;   // tracked
    CVec3 firstPoint{0.0f, 0.0f, 0.0f};
    CVec3 secondPoint{0.0f, 0.0f, 0.0f};
    CTaskTimer giveUpTimer;
    uint8_t flags;

    explicit CTaskComplexGoThroughEntryExit(CWorldEntity* doorEntity);
    CTaskComplexGoThroughEntryExit(const CVec3& first, const CVec3& second);
    ~CTaskComplexGoThroughEntryExit() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 932; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    static void HoldPlayerControls(CPedEntity* ped);
};

// Type 935: a ped reacts to a disturbance: a line, a look (or a crouch when it lies ahead), a turn to the place, a walk
// there, a look around, another line and a head scratch.
class CTaskComplexInvDisturb : public CTaskComplex {
public:
    CVec3 point;
    CWorldEntity* entity = nullptr;   // tracked

    CTaskComplexInvDisturb(const CVec3& place, CWorldEntity* source);
    ~CTaskComplexInvDisturb() override;
    CTask* Duplicate() const override { return new CTaskComplexInvDisturb(point, entity); }
    int32_t GetTypeId() const override { return 935; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override { return BuildChild(ped); }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
    // The next child by the one that finished.
    CTask* BuildChild(CPedEntity* ped);
};

static_assert(sizeof(CAnimRoute) == CAnimRoute::kRecordSize);
static_assert(sizeof(CTaskComplexPointRouteWithAnims) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexGoThroughEntryExit) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexInvDisturb) <= CEntityPools::kTaskSlotSize);
