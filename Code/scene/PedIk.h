#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgQuat.h"

class CWorldEntity;
class CPedEntity;

// One row of the bone limits table: angles in degrees, the allowed range of an axis is rest - below .. rest + above.
struct CIkBoneLimits {
    int32_t boneId;
    int32_t parentBoneId;
    float rest[3];
    float below[3];
    float above[3];
};

// The table row of a bone id, or null when the bone has none.
const CIkBoneLimits* IkFindBoneLimits(int32_t boneId);
// Euler angles (degrees) of a quaternion as the limits read them, and the quaternion rebuilt from such angles.
void IkQuatToAngles(const SgQuat& q, float* angles);
SgQuat IkAnglesToQuat(const float* angles);

struct CIkBoneNode {
    int32_t boneId;
    float* animated;   // the ped's interpolated keyframe of the bone: quaternion x y z w, translation x y z
    SgQuat rotation;
    SgV3d translation;
    CIkBoneNode* parent;
    CIkBoneNode* firstChild;
    CIkBoneNode* nextSibling;
    SgMatrix world;
    float minAngles[3];
    float maxAngles[3];
    float weight;
    CIkBoneNode* nextFree;

    // Ranges from a table row: rest - below .. rest + above.
    void SetLimits(const CIkBoneLimits& row);
    // Clamps the rotation's angles to the node's ranges and rebuilds it.
    void ApplyLimits();
};

// The fixed pool of 128 IK nodes behind a free list.
class CPedIkBones {
public:
    enum { kPoolSize = 128 };
    static void Reset();
    static void Release();
    static CIkBoneNode* Take();
    static void Give(CIkBoneNode* node);
    static int32_t FreeCount();

private:
    static CIkBoneNode ms_nodes[kPoolSize];
    static CIkBoneNode* ms_free;
    static int32_t ms_freeCount;
};

class CIkChain {
public:
    enum { kMaxNodes = 32 };
    CWorldEntity* ped;   // tracked
    CIkBoneNode* nodes[kMaxNodes];   // node 0 at the effector, the last next to the base
    int32_t nodeCount;
    const SgMatrix* baseMatrix;      // the ped's hierarchy matrix of the base bone
    float blend;
    int32_t effectorBone;
    SgV3d effectorOffset;
    int32_t baseBone;
    CWorldEntity* targetEntity;   // tracked
    int32_t targetBone;
    SgV3d targetOffset;
    float speed;
    SgV3d targetPosition;
    uint8_t tracking;
    uint8_t priority;
    CIkChain* next;
    CIkChain* prev;

    // Builds the chain on the ped's skeleton; false (nothing held) when the ped cannot take IK, a bone of the walk
    // has no table row or is not in the skeleton, or the node pool runs out.
    bool Build(CPedEntity* ped, int32_t effectorBone, int32_t baseBone, CWorldEntity* target, int32_t targetBone,
               const SgV3d& effectorOffset, const SgV3d& targetOffset, float speed, uint8_t priority);
    void ReleaseNodes();
    void Update();
    bool IsAimed() const;
    void SetBlend(float value) { blend = value; }
    void SetTargetEntity(CWorldEntity* entity);
    void SetTargetBoneAndOffset(int32_t bone, float x, float y, float z);
    void SetTracking(uint8_t on) { tracking = on; }

    // The effector's aimed point in world space.
    SgV3d EffectorPoint() const;
    const SgMatrix& ParentWorld(int32_t index) const;
    void UpdateWorldMatrices(int32_t fromIndex);
};

// The chains of the ped look-at and arm-pointing requests.
class CPedIkRequests {
public:
    enum { kMaxChains = 32 };
    static void Init();
    static void Shutdown();
    static void Reset();
    static CIkChain* AddChain(const char* tag, uint8_t priority, CPedEntity* ped, int32_t effectorBone, int32_t baseBone,
                              CWorldEntity* target, int32_t targetBone, float ex, float ey, float ez, float tx, float ty,
                              float tz, float speed);
    static void RemoveChain(CIkChain* chain);
    static void UpdateAll();
    static int32_t ActiveCount();
    static CIkChain* FirstActive() { return ms_active; }

    // Requests through the IK manager task in the ped's secondary slot 5: place 0 the look-at, arm + 1 the pointing.
    static bool CanLookAt(CPedEntity* ped);
    static bool RequestLookAt(const char* tag, CPedEntity* ped, CWorldEntity* target, int32_t timeMs, int32_t bone,
                              const SgV3d* offset, uint8_t useTorso, int32_t blendMs, uint8_t priority, float speed,
                              bool force);
    static bool HasLookAt(CPedEntity* ped);
    static void CancelLookAt(CPedEntity* ped, int32_t blendOutMs);
    static CWorldEntity* GetLookAtTarget(CPedEntity* ped);
    // The time is the blend-in time; the arm points until told to stop.
    static bool RequestPointArm(const char* tag, int32_t arm, CPedEntity* ped, CWorldEntity* target, int32_t bone,
                                const SgV3d* offset, int32_t blendMs, float speed, float maxDistance);
    static bool HasPointArm(int32_t arm, CPedEntity* ped);
    static void CancelPointArm(int32_t arm, CPedEntity* ped, int32_t blendOutMs);
    static bool IsPointing(CPedEntity* ped, int32_t place);
    // Arm 1 right or 2 left points at its target and is fully blended in.
    static bool IsArmOnTarget(CPedEntity* ped, int32_t arm);

private:
    static CIkChain ms_chains[kMaxChains];
    static CIkChain* ms_active;
    static CIkChain* ms_free;
    static bool ms_initialised;
};

// The world update's per-frame entry of the IK requests.
struct PedIkRequests {
    static void Update(float timeStep);
};
