#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/worldfx/IntrusiveList.h"

class CObjectEntity;

// One kind of swimming creature: its model's id variable, group size and the numbers that steer it.
struct CWaterCreatureType {
    const int16_t* model;
    uint8_t minCount, maxCount;
    float minDepth;
    float groupSpacing;
    float spreadMin;
    float followRange;   // the largest spread, and the distance a follower keeps to within 5 times
    float minSpeed, maxSpeed;
    float maxTurn;
    float randomTurnChance;
    float probeDistance;
};

// A live creature: a leader wanders, the rest of its group follows it at an offset.
struct CWaterCreature {
    CIntrusiveListNode node;
    CObjectEntity* object = nullptr;
    uint8_t type = 0;
    uint8_t removeFlag = 0;
    int8_t burst = 0;
    uint16_t burstElapsed = 0;
    uint16_t burstDuration = 0;
    float speed = 0.0f;
    float burstSpeed = 0.0f;
    CWaterCreature* leader = nullptr;
    CVec3 leaderOffset{0.0f, 0.0f, 0.0f};
    float targetHeading = 0.0f;
    uint8_t blocked = 0;

    const CWaterCreatureType& Type() const;
    // Makes the creature's object near the point (a leader at a drawn height under the water level); false when the
    // ambient budget or the pool is used up, or the water is too shallow for the type.
    bool Create(uint8_t typeIndex, const CVec3& point, CWaterCreature* groupLeader, float waterLevel, float depth);
    void Update(float dt);
    static CWaterCreature* FromNode(CIntrusiveListNode* n) { return reinterpret_cast<CWaterCreature*>(n); }
};

// Fish, jellyfish, turtles and dolphins spawned in groups around a swimming player and removed far from the camera.
class CWaterCreatures {
public:
    static constexpr int32_t kRecordCount = 128;
    static constexpr int32_t kTypeCount = 7;
    static constexpr float kRemoveDistance = 60.0f;
    static const CWaterCreatureType types[kTypeCount];

    inline static CWaterCreature records[kRecordCount];
    inline static CIntrusiveList freeList;
    inline static CIntrusiveList activeList;
    inline static uint32_t lastSpawnTime = 0;

    static void Init();
    static void RemoveAll();
    // dt in seconds.
    static void Update(float dt);
    // Removes up to count followers whose object is out of view; answers how many.
    static int32_t FreeUnseen(int32_t count);
    // Flags the creature's whole group for removal when none of it is within 60 of the camera.
    static void TryRemoveGroup(CWaterCreature* creature);

private:
    static void TrySpawn();
    static void Free(CWaterCreature* creature);
};
