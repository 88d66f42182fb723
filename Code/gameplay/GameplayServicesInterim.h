#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/gameplay/PickupsInterim.h"
#include "Code/gameplay/WantedStateInterim.h"

struct SgCamera;
struct C2dEffect;
class CWorldEntity;
class CVehicleEntity;

// INTERIM: the lamps of traffic-light entities; none are lit yet.
class CTrafficLights {
public:
    static void UpdateLamps(CWorldEntity*) {}
};

// INTERIM: the gameplay systems the game application starts, updates, draws and shuts down. None keeps any state yet:
// the operations do nothing.

class CRespawnPoints {
public:
    static void Reset();
};

class CGarageManager {
public:
    static void Init(SgCamera* camera);
    static void Update();
    static void DrawMessages();
    static void Shutdown();
    // INTERIM: no garage exists yet, so no door model, no point inside one and nothing to release.
    static bool IsGarageDoorModel(int32_t) { return false; }
    static bool IsPointInGarage(const CVec3&) { return false; }
    static void ReleaseVehicle(CVehicleEntity*) {}
};

class CRopeManager {
public:
    static void Init();
    static void Update();
    static void Render();
    static void Shutdown();
};

class CFireRegistry {
public:
    static void Init();
    static void Update();
    static void UpdateGrid();
    static void ExtinguishAll();
    // INTERIM: fires are counted, not simulated.
    inline static int32_t entityFires = 0;
    inline static int32_t pointFires = 0;
    static void SetEntityOnFire(CWorldEntity*, CWorldEntity*, int32_t, uint32_t, float) { ++entityFires; }
    static int32_t StartFireAt(const CVec3&, uint32_t, float)
    {
        ++pointFires;
        return 1;
    }
    static int32_t CountBurningNear(float, float, float) { return 0; }
    static void ExtinguishInArea(const CVec3&, float) {}
};

class CInteriorLinkMarkers {
public:
    // INTERIM: markers made from model effects; none can be made yet, so there is nothing to find or adjust.
    static int32_t Create(const C2dEffect*, const CVec3&, const CVec3&, float, float, uint32_t) { return -1; }
    static int32_t FindNearest(const CVec3&, int32_t, float) { return -1; }
    static void Delete(int32_t) {}
    static int32_t GetLinked(int32_t) { return -1; }
    static uint32_t GetFlags(int32_t) { return 0; }
    static void SetFlags(int32_t, uint32_t) {}
    static void Update();
    static void Reset();
    static void Shutdown();
    // INTERIM: the markers' effect set-up at game start; there are no markers to set up yet.
    static void SetUp() {}
};

class CStuntJumps {
public:
    static void Update();
    static void ResetFound();
    static void ResetState();
    static void Shutdown();
};

class CPoliceSpawnAreas {
public:
    static void Update();
    static void Reset();
};

class CConversations {
public:
    static void Init();
    static void Update();
};

class CPedToPlayerConversation {
public:
    static void Update();
    static void End();
};

class CShops {
public:
    // INTERIM: the shops start; none are loaded yet.
    static void Init() {}
    static void Reset();
};

class COnscreenCounters {
public:
    static void Draw();
};

// INTERIM: the race checkpoints; none are placed yet.
class CCheckpoints {
public:
    static void Init() {}
};
