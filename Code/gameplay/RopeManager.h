#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;
class CPhysicalEntity;
class CObjectEntity;

// One hanging rope: 32 points from the top (0) to the end (31) under gravity at a fixed spacing, held at the top by
// its owner, with a hook object at the end that can carry a vehicle, a ped or an object.
struct CRope {
    static constexpr int32_t kPoints = 32;

    // Bits of `flags`.
    static constexpr uint8_t kTopHeld = 0x01;      // the owner held the top this frame
    static constexpr uint8_t kGroundClamp = 0x04;  // points stay above the ground

    CVec3 points[kPoints];
    CVec3 velocities[kPoints];   // per point, units per time step
    uintptr_t id;                // the owner's address, or 100-355 for script ropes
    float groundHeight;
    float totalLength;
    float segmentLength;
    CWorldEntity* owner;         // tracked
    CObjectEntity* hook;         // tracked
    CPhysicalEntity* held;       // tracked
    float extension;             // 0.01-0.9
    uint32_t releaseTime;        // game ms after which an unheld top falls
    uint8_t fixedCount;          // points 0..fixedCount move with the top
    uint8_t type;                // 0 unused, 1-8
    uint8_t regrabDelay;         // frames before the hook picks up again
    uint8_t flags;
};

// Up to eight ropes: crane and helicopter cables with a magnet, a harness or a wrecking ball at the end, and plain
// ropes let down by scripts and vehicles. Owners hold their rope every frame with AttachRope.
class CRopeManager {
public:
    static constexpr int32_t kRopes = 8;
    static constexpr int32_t kRegrabFrames = 60;
    static constexpr uint32_t kScriptRopeFallMs = 4000;
    static constexpr float kRemoveBelowZ = -50.0f;

    // Entity flags: the two of an entity a hook carries, and the one of a hook object.
    static constexpr uint64_t kCarriedByRope = 1ull << 48;
    static constexpr uint64_t kTurnedByRope = 1ull << 49;
    static constexpr uint64_t kRopeHook = 1ull << 60;
    // A burned body: a hook lets go of an entity with this flag (set by the fires).
    static constexpr uint64_t kLetGoFlag = 1ull << 61;

    inline static CRope ropes[kRopes] = {};
    // Which crane the pad drives: 0 none, 1-4 (set by script commands).
    inline static int32_t craneMode = 0;
    // The crane-control switches that gate the pad's lowering, raising and dropping.
    inline static uint8_t craneLowerOn = 0;
    inline static uint8_t craneRaiseOn = 0;
    inline static uint8_t craneDropOn = 0;
    // The script ropes made so far (modulo 256): the next one's id is 100 + this.
    inline static uint8_t scriptRopeCounter = 0;

    // All ropes unused and crane mode 0; touches no entity.
    static void Init();
    // Every used rope removed: its load let go, its hook taken out of the world and destroyed.
    static void RemoveAll();
    // Holds (or creates) the rope of the id with its top at (x, y, z): 1, or 0 when all eight are in use.
    static int32_t AttachRope(uintptr_t id, int32_t type, bool timedRelease, int32_t fixedCount, bool groundClamp,
                              CWorldEntity* owner, uint32_t releaseDelayMs, float x, float y, float z);
    // A plain rope for the script that falls after 4000 ms: its id, or -1 when all eight are in use.
    static int32_t CreateScriptRope(const CVec3& point);
    static void CreateHook(int32_t rope);
    static void SetTopVelocity(uintptr_t id, float vx, float vy, float vz);
    // The point at a fraction (0..0.999) down the rope and the velocity there; false when no rope has the id.
    static bool GetRopePoint(uintptr_t id, CVec3& position, CVec3* velocity, float fraction);
    // The index of the used rope with the id, or -1.
    static int32_t FindRopeForEntity(uintptr_t id);
    static bool IsEntityHeld(const CWorldEntity* entity);
    static void ReleaseAttached(int32_t rope);
    static void RemoveRope(int32_t rope);
    // The length of the rope with the id (10, 20, 50 or 68); 0 when no rope has it.
    static float TotalLength(uintptr_t id);

    // What Query answers about a rope: its extension; and the extension's share of the rope's length less the whole
    // segments wound in (extension x 32 of them), which owners add below the point they hold the top at.
    static constexpr int32_t kQueryExtraLength = 0;
    static constexpr int32_t kQueryLength = 1;
    static float Query(int32_t rope, int32_t what);

    static void UpdateAll();
    static void UpdateRope(int32_t rope);
    // Moves the free points towards the target within the free length; true when the rope is taut.
    static bool PullEndTowards(int32_t rope, const CVec3& target);
    static void DrawAll();
    static void DrawRope(int32_t rope);

    // The rope the pad winds: types 1-3 always, types 4-7 by the crane mode.
    static bool IsDrivenByPad(const CRope& rope);
    // The share of a pull that goes to the owner for what the hook carries.
    static float DragWeight(const CPhysicalEntity* held);
    // The highest point of the entity: its position raised by its collision box's top along its up axis.
    static CVec3 TopPointOf(CWorldEntity* entity);

private:
    static void Wind(CRope& rope);
    static void FollowHook(CRope& rope);
    static bool ShouldLetGo(const CRope& rope);
    static void PickUp(CRope& rope);
    static void Take(CRope& rope, CPhysicalEntity* entity, const CVec3& point);
};
